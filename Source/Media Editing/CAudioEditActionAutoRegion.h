// Finds the sounds between silences in a range of the working file, over all its channels, and turns them into
// regions (and fades, as the settings ask) of the edited markup. The settings come from the preference
// "autoRegionSettings", are confirmed in their sheet and stored back; the detection is the auto-region output unit,
// fed from the working file one buffer per step call and told where the range starts.

#pragma once

#include "CAudioEditAction.h"

struct CAudioEditActionAutoRegionInternals;

class CAudioEditActionAutoRegion : public CAudioEditAction {
public:
    // Range kind 0 (the selection) or 2 (the entire content).
    CAudioEditActionAutoRegion(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionAutoRegion() override;

private:
    CAudioEditActionAutoRegionInternals* mInternals;
};
