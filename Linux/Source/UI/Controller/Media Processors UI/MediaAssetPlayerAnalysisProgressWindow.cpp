/*
 * Turns the player's analysis figures into one SJobProgress and passes it to the base window.
 * Nothing is kept between calls, so each update has to bring the complete set of values.
 */
#include "MediaAssetPlayerAnalysisProgressWindow.h"

#include "CTimeInfo.h"

MediaAssetPlayerAnalysisProgressWindow::MediaAssetPlayerAnalysisProgressWindow(QWidget* parent) :
        JobProgressWindow(parent, "MediaAssetPlayerUI", false)
{
}

// The index is shown as it comes in, without adding one, so callers must count from 1. Each bar
// takes its maximum and its value from getSecondCount, which keeps both in the same unit.
void MediaAssetPlayerAnalysisProgressWindow::updateUIWithCurrentAssetIndex(UInt32 currentAssetIndex,
        UInt32 totalAssetsCount, const CString& currentAssetName, const CTimeInfo& currentAssetTime,
        const CTimeInfo& totalAssetTime, const CTimeInfo& currentOverallTime, const CTimeInfo& totalOverallTime)
{
    SJobProgress progress;
    // A literal, as the analysis always wrote it.
    progress.mMessage = CString("Analyzing file ") + CString(currentAssetIndex) + CString(" of ") +
            CString(totalAssetsCount) + CString("...");
    progress.mSourceNames = currentAssetName;
    progress.mAssetMaximum = totalAssetTime.getSecondCount();
    progress.mAssetValue = currentAssetTime.getSecondCount();
    progress.mOverallMaximum = totalOverallTime.getSecondCount();
    progress.mOverallValue = currentOverallTime.getSecondCount();
    // The overall bar becomes determinate with the first update, whatever the count.
    progress.mAssetCount = 1;
    updateUIProgress(progress);
}
