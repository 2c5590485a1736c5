// Five actions that change the samples of a range of the working file without changing its length, each by running
// the range through a built-in plug-in: invert (the range's channels change sign), swap channels (the two lowest
// channels of the range), remove DC offset (an offset confirmed in its sheet, kept in "removeDCOffsetSettings"),
// normalize (the gain that brings the range's peak or RMS level to a target confirmed in its sheet, kept in
// "normalizeSettings"; the levels are measured first when they are not known) and make silence (zeros on the
// range's channels; on all channels a silence piece replaces the range without touching a sample).

#pragma once

#include "CAudioEditAction.h"

struct CAudioEditActionInvertInternals;
struct CAudioEditActionSwapChannelsInternals;
struct CAudioEditActionRemoveDCOffsetInternals;
struct CAudioEditActionNormalizeInternals;
struct CAudioEditActionMakeSilenceInternals;

class CAudioEditActionInvert : public CAudioEditAction {
public:
    // Range kind 1 (the selection on its channels) or 2 (the entire content); the same for each member.
    CAudioEditActionInvert(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionInvert() override;

private:
    CAudioEditActionInvertInternals* mInternals;
};

class CAudioEditActionSwapChannels : public CAudioEditAction {
public:
    CAudioEditActionSwapChannels(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionSwapChannels() override;

private:
    CAudioEditActionSwapChannelsInternals* mInternals;
};

class CAudioEditActionRemoveDCOffset : public CAudioEditAction {
public:
    CAudioEditActionRemoveDCOffset(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionRemoveDCOffset() override;

private:
    CAudioEditActionRemoveDCOffsetInternals* mInternals;
};

class CAudioEditActionNormalize : public CAudioEditAction {
public:
    // The entire content's known levels, or -1.0 (then the range is measured first). A level that is not above
    // 0.0 by the chosen method (silence) defines no gain: the action fails and nothing changes.
    CAudioEditActionNormalize(UInt32 rangeKind, SAudioEditActionContext* context, Float32 peak, Float32 rms);
    ~CAudioEditActionNormalize() override;

private:
    CAudioEditActionNormalizeInternals* mInternals;
};

class CAudioEditActionMakeSilence : public CAudioEditAction {
public:
    CAudioEditActionMakeSilence(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionMakeSilence() override;

private:
    CAudioEditActionMakeSilenceInternals* mInternals;
};
