// What starts a spotting job for a RegionSpotterUIController: the search and convert windows for their selected
// assets, the editor for its file or its selection. The destination application is 1 (Logic) or 2 (Pro Tools);
// the track destination 3 (Logic marquee), 0 (Pro Tools single track) or 1 (Pro Tools multiple mono tracks).

#pragma once

class RegionSpotterUIController;

class RegionSpotterUIControllerDelegate {
public:
    virtual ~RegionSpotterUIControllerDelegate() = default;

    virtual void regionSpotterUIControllerStartMediaAssetListRegionSpotter(RegionSpotterUIController& controller,
                                                                         int destinationApp, int trackDestination) = 0;
    virtual void regionSpotterUIControllerStartEditMediaFileRegionSpotter(RegionSpotterUIController& controller,
                                                                        int destinationApp, int trackDestination) = 0;
    virtual void regionSpotterUIControllerStartEditMediaFileSelectionRegionSpotter(
            RegionSpotterUIController& controller, int destinationApp, int trackDestination) = 0;
};
