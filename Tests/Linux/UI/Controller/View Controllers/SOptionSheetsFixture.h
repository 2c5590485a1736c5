// What the tests of the processing pane's option windows share: settings whose output track has a chosen rate,
// the time format the windows then use, and a window run modally and answered by a click, as the pane runs them.

#pragma once

#include "../UI Helpers/SSettingsControlsFixture.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaAssetProcessSettings.h"
#include "Format Settings/FormatSettingsWindow.h"
#include "SUIFixtures.h"
#include "SettingsControlGroups.h"
#include "WindowAdditions.h"

#include <QTimer>

#include <functional>

struct SOptionSheets : SSettingsControls {
    static CMediaAssetProcessSettings sSettings(Float32 rate = 48000.0F)
    {
        CMediaAssetProcessSettings settings;
        CFileMediaInfo& output = settings.mFileMediaInfo;
        CAudioTrackMediaInfo* track = (output.getAudioTrackMediaInfoCount() > 0) ?
                output.getAudioTrackMediaInfoAtIndex(0) : output.addAudioTrackMediaInfo();
        track->setSampleRate(rate);
        return settings;
    }
    static STimeFormat sFormat(const CMediaAssetProcessSettings& settings)
    {
        return STimeFormat::forSettings(settings);
    }

    // The window run as the pane runs it, the changes made once it shows, then OK or Cancel clicked; the code.
    static int sRun(FormatSettingsWindow& window, const std::function<void()>& changes, bool isOK)
    {
        QTimer::singleShot(0, &window, [&window, changes, isOK] {
            if (changes)
                changes();
            QTest::mouseClick(isOK ? window.getOKButton() : window.getCancelButton(), Qt::LeftButton);
        });
        return NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(window);
    }
};
