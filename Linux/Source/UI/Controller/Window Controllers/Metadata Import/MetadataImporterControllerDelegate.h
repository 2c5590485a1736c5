// Told once at the end of every metadata import run, however it ended, with the assets whose metadata changed.
// The message comes on a pass of its own, so the delegate may delete the controller in it.

#pragma once

class CMediaAssetArray;
class MetadataImporterController;

class MetadataImporterControllerDelegate {
public:
    virtual ~MetadataImporterControllerDelegate() = default;

    virtual void metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController& controller,
            const CMediaAssetArray& modifiedMediaAssets) = 0;
};
