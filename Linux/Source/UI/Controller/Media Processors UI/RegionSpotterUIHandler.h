// What the windows that spot regions adopt: showing and hiding the spotter's progress sheet. The job's interface
// record points at it (mHandler); the spotter argument is opaque and unused.

#pragma once

class CRegionSpotter;
struct SRegionSpotterUIInfo;

class RegionSpotterUIHandler {
public:
    virtual ~RegionSpotterUIHandler() = default;

    virtual void regionSpotterShowSheet(CRegionSpotter* spotter) = 0;
    virtual void regionSpotterHideSheet(CRegionSpotter* spotter) = 0;

    // The record's handler; null for none.
    static RegionSpotterUIHandler* getHandler(const SRegionSpotterUIInfo& info);
};
