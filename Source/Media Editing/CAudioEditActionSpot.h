// Sends a range of the working file (a region, the selection or the entire content, on the selected channels) to
// a workstation session through the region spotter, follows its progress events and ends when it has finished.
// Nothing of the content changes and no result flag is set. Deleting the action deletes, and so cancels, the
// spotter.

#pragma once

#include "CAudioEditAction.h"

class CRegion;
struct CAudioEditActionSpotInternals;
struct SRegionSpotterUIInfo;

class CAudioEditActionSpot : public CAudioEditAction {
public:
    // Range kind 5 with a region (spotted under its name), else 1 or 3 (spotted as "Region"). The interface info
    // is the spotter's window and must outlive the action.
    CAudioEditActionSpot(UInt32 rangeKind, UInt32 destinationApp, UInt32 trackDestination, CRegion* region,
                         SAudioEditActionContext* context, SRegionSpotterUIInfo* spotterUIInfo);
    ~CAudioEditActionSpot() override;

    // The spotter's 'RSp1', 'RSp2' and 'RSp3'.
    SError handleEvent(const CEvent& event) override;

private:
    CAudioEditActionSpotInternals* mInternals;
};
