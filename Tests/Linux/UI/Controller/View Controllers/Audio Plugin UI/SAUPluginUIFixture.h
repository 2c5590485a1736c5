// The effect family's interface tests: real LV2 plug-ins (the test bundles, swh's when installed) edited as the
// settings window edits them, through the plug-in's editor slot, into a plug-in container at the top of a window
// of a chosen size, so that the width and height the container allows are known. Alerts are held until the test
// dismisses them, as a user leaves a sheet on screen.

#pragma once

#include "Audio Plugin UI/AUPluginSettingsViewManager.h"
#include "Audio Plugin UI/TQFAudioPluginUIUnit.h"

#include "AlertService.h"
#include "AudioUnitGenericView.h"
#include "CAUAudioPlugin.h"
#include "CDictionaryX.h"
#include "CTimeInfo.h"
#include "LV2TestBundles.h"
#include "PluginContainerView.h"
#include "SPluginRegistration.h"
#include "SPluginUIInfo.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QScrollArea>

#include <memory>
#include <string>
#include <vector>

using TAUPluginUIUnit = TQFAudioPluginUIUnit<CAUAudioPlugin, AUPluginSettingsViewManager>;

inline constexpr const char* kAUAmpName = "Steve Harris: Simple amplifier";
inline constexpr const char* kAUGateName = "Steve Harris: Gate";
inline constexpr const char* kAUControlsName = "Sonarium Tests: Controls";
// The test bundle's rows, in port order.
enum : int { kBypassRow = 0, kModeRow, kStepsRow, kFrequencyRow };

inline const Host::CAudioComponent* sAUComponent(const char* name)
{
    sUseLV2TestBundles();
    return sFindLV2Component(name, true);
}

inline void sRegisterAUPluginName(const char* name)
{
    sRegisterPluginName('AuUn', name);
}

// Sheets kept on screen until dismissed, the first one first.
struct SHeldAlerts : AlertService {
    SHeldAlerts() { AlertService::setCurrent(this); }
    ~SHeldAlerts() override { AlertService::setCurrent(nullptr); }

    SAlertAnswer runAppModal(const SAlertRequest& request) override
    {
        mShown.push_back(request);
        return SAlertAnswer{0, false};
    }
    void beginSheet(const SAlertRequest& request, QWidget*, Completion completion) override
    {
        mShown.push_back(request);
        mOnScreen.push_back(std::move(completion));
    }
    void dismiss()
    {
        ASSERT_FALSE(mOnScreen.empty());
        Completion completion = std::move(mOnScreen.front());
        mOnScreen.erase(mOnScreen.begin());
        completion(SAlertAnswer{0, false});
    }

    std::vector<SAlertRequest> mShown;
    std::vector<Completion> mOnScreen;
};

// A plug-in being edited in a window of that size, the container across its top. The editing ends with the
// holder, unless the test ended it first.
struct SAUPluginEditor {
    SAUPluginEditor(CAUAudioPlugin& plugin, QSize windowSize) : mPlugin(plugin)
    {
        mWindow->resize(windowSize);
        mContainer->awakeFromNib();
        EXPECT_EQ(mPlugin.beginEditing(mInfo), kNoError);
        mIsEditing = true;
    }
    ~SAUPluginEditor()
    {
        if (mIsEditing)
            close();
    }
    SAUPluginEditor(const SAUPluginEditor&) = delete;
    SAUPluginEditor& operator=(const SAUPluginEditor&) = delete;

    void close()
    {
        EXPECT_EQ(mPlugin.endEditing(mInfo, true), kNoError);
        mIsEditing = false;
    }
    AUPluginSettingsViewManager* find() const { return TAUPluginUIUnit::sFindViewControllerForPlugin(mPlugin); }
    AudioUnitGenericView& getView() const { return *find()->getView(); }

    CAUAudioPlugin& mPlugin;
    SInstalledColorRegistry mColors;
    std::unique_ptr<QWidget> mWindow = std::make_unique<QWidget>();
    PluginContainerView* mContainer = new PluginContainerView(mWindow.get());
    SPluginUIInfo mInfo{44100.0f, CTimeInfo::kFormatHoursMinutesSeconds, mContainer};
    bool mIsEditing = false;
};

struct SAUPluginUIFixture : public ::testing::Test {
    // Null, the test skipped, when the plug-in is not installed.
    CAUAudioPlugin* makePlugin(const char* name)
    {
        const Host::CAudioComponent* component = sAUComponent(name);
        if (component == nullptr)
            return nullptr;
        return mPlugins.emplace_back(std::make_unique<CAUAudioPlugin>(*component, CString(name), CDictionaryX()))
                .get();
    }
    SAUPluginEditor& edit(CAUAudioPlugin& plugin, QSize windowSize = QSize(300, 200))
    {
        return *mEditors.emplace_back(std::make_unique<SAUPluginEditor>(plugin, windowSize));
    }

    // The editors go first: they end the editing of plug-ins that must still be there.
    std::vector<std::unique_ptr<CAUAudioPlugin>> mPlugins;
    std::vector<std::unique_ptr<SAUPluginEditor>> mEditors;
};
