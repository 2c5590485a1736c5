/*
 * Derives a button's enabled state and its tool tip from a single reason key, so the two cannot
 * contradict each other; a null key means enabled.
 */
#include "JobButtonReasons.h"

#include "CString.h"
#include "StringsTable.h"

#include <QAbstractButton>

namespace JobButtonReasons {

const char* getReasonKey(const SJobButtonConditions& conditions, EJob job)
{
    // The order decides what is shown: with a job running and no assets, the tool tip names the
    // running job.
    if (conditions.mIsJobRunning)
        return "jobRunningToolTip";
    if (!conditions.mHasAssets)
        return "noAssetsToolTip";
    if (conditions.mIsPlaying)
        return "playingToolTip";
    if (!conditions.mHasDestination)
        return (job == EJob::kProcess) ? "processNoDestinationToolTip" : "copyNoDestinationToolTip";
    return nullptr;
}

void apply(QAbstractButton& button, const SJobButtonConditions& conditions, EJob job)
{
    const char* key = getReasonKey(conditions, job);
    button.setEnabled(key == nullptr);
    CString reason = (key != nullptr) ? StringsTable::getLocalizedString(CString("JobButtons"), CString(key)) : CString();
    button.setToolTip(QString::fromUtf8(reason.getCString().getBytes()));
}

} // namespace JobButtonReasons
