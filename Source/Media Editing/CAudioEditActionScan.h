// Two actions that scan the working file's samples in place, one mapped window at a time, without a pipeline.
// Auto trim finds the first and the last loud frame (a sample at or above the threshold on any channel; NaN counts
// as loud), cuts the quiet head and tail while keeping a pre-roll and a post-roll, and can lay fades over the new
// ends; its settings come from the preference "autoTrimSettings", are confirmed in its sheet and stored back. Find
// peak selects the first sample of greatest magnitude on the range's channels and brings it into view.

#pragma once

#include "CAudioEditAction.h"

struct CAudioEditActionAutoTrimInternals;
struct CAudioEditActionFindPeakInternals;

class CAudioEditActionAutoTrim : public CAudioEditAction {
public:
    explicit CAudioEditActionAutoTrim(SAudioEditActionContext* context);
    ~CAudioEditActionAutoTrim() override;

private:
    CAudioEditActionAutoTrimInternals* mInternals;
};

class CAudioEditActionFindPeak : public CAudioEditAction {
public:
    // Range kind 1 (the selection on its channels) or 2 (the entire content).
    CAudioEditActionFindPeak(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionFindPeak() override;

private:
    CAudioEditActionFindPeakInternals* mInternals;
};
