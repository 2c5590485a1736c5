// A window's Process or Copy button enabled only when its job can start, and, while it cannot, a tool tip that
// says why: the first of the conditions that hold it back, in the order a user can act on them.

#pragma once

class QAbstractButton;

struct SJobButtonConditions {
    bool mIsJobRunning = false;
    bool mHasAssets = false;
    bool mIsPlaying = false;
    bool mHasDestination = false;
};

namespace JobButtonReasons {

enum class EJob { kProcess, kCopy };

// The key of the reason in the strings table "JobButtons"; null when the job can start.
const char* getReasonKey(const SJobButtonConditions& conditions, EJob job);
void apply(QAbstractButton& button, const SJobButtonConditions& conditions, EJob job);

} // namespace JobButtonReasons
