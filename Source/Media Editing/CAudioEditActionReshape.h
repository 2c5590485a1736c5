// Three actions that rework the working file's frames directly, without a pipeline: reversing a range (read block
// by block from its end, written in that order and spliced in over the range once all is written), inserting
// silence at the selection start (its duration asked for and remembered in the preference "insertSilenceSettings")
// and cropping to the selection. A failure after the content changed is undone by the session's discard of the
// action's undo state.

#pragma once

#include "CAudioEditAction.h"

struct CAudioEditActionReverseInternals;
struct CAudioEditActionInsertSilenceInternals;

class CAudioEditActionReverse : public CAudioEditAction {
public:
    // Range kind 0 (the selection on all channels) or 2 (the entire content).
    CAudioEditActionReverse(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionReverse() override;

private:
    CAudioEditActionReverseInternals* mInternals;
};

class CAudioEditActionInsertSilence : public CAudioEditAction {
public:
    // Offered when the preference holds no duration, and by the sheet's reset.
    static const CTimeInfo kDefaultDuration;

    explicit CAudioEditActionInsertSilence(SAudioEditActionContext* context);
    ~CAudioEditActionInsertSilence() override;

private:
    CAudioEditActionInsertSilenceInternals* mInternals;
};

// "Crop": keeps only the selection.
class CAudioEditActionTrimTo : public CAudioEditAction {
public:
    explicit CAudioEditActionTrimTo(SAudioEditActionContext* context);

    // Deletes the tail (its sample count before the end) and then the head (its sample count from 0), each only
    // when not empty, with the markup, the view window and the view notices; the first error is the answer.
    static SError trimEnds(CAudioEditAction& action, SAudioEditActionContext* context, UInt64 head, UInt64 tail);
    // Makes the head's deletion fail, so that a change left half made can be tested.
    static void setFailingHeadDeletionForTesting(bool fails);
};
