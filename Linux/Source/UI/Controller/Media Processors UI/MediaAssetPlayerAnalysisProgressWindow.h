// The sheet that shows the asset player's level analysis before normalized playback, fed by the window that
// shows the playback controls from their progress messages.

#pragma once

#include "JobProgressWindow.h"

class CTimeInfo;

class MediaAssetPlayerAnalysisProgressWindow : public JobProgressWindow {
public:
    explicit MediaAssetPlayerAnalysisProgressWindow(QWidget* parent = nullptr);

    // "Analyzing file 2 of 5..." (the player counts from 1), the asset's name, and both bars in seconds.
    void updateUIWithCurrentAssetIndex(UInt32 currentAssetIndex, UInt32 totalAssetsCount,
                                       const CString& currentAssetName, const CTimeInfo& currentAssetTime,
                                       const CTimeInfo& totalAssetTime, const CTimeInfo& currentOverallTime,
                                       const CTimeInfo& totalOverallTime);
    void playbackAnalysisDidPause() { didPause(); }
    void playbackAnalysisDidResume() { didResume(); }
};
