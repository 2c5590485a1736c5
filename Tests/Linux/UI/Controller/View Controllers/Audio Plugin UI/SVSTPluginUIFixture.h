// The VST interface's tests: the test effects (Tests/Plugins/VST) loaded through the real loader and edited as the
// settings window edits them, through the plug-in's editor slot, into a plug-in container at the top of a window
// of a chosen size. Each effect records what it is asked into a file of the test's own when asked to.

#pragma once

#include "Audio Plugin UI/TQFAudioPluginUIUnit.h"
#include "Audio Plugin UI/VSTAudioPluginGenericUIParameterView.h"
#include "Audio Plugin UI/VSTAudioPluginGenericUIViewController.h"

#include "CBundle.h"
#include "CDictionaryX.h"
#include "CRunLoop.h"
#include "CTimeInfo.h"
#include "CVSTAudioPlugin.h"
#include "PluginContainerView.h"
#include "SPluginUIInfo.h"
#include "SUIFixtures.h"
#include "SVSTEffectRecord.h"
#include "VSTTestPaths.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using TVSTPluginUIUnit = TQFAudioPluginUIUnit<CVSTAudioPlugin, VSTAudioPluginGenericUIViewController>;

// The test effects' own opcode: index 0 sets the answer to "hasCockosViewAsConfig", 1 the editor rectangle's
// answer, 2 the rectangle (the pointer to four 16-bit values, or null for none), 3 the editor-open answer.
inline constexpr int32_t kVSTTestConfigure = 0x7E58;
enum : int32_t { kConfigureCanDo = 0, kConfigureRectAnswer, kConfigureRect, kConfigureEditOpenAnswer };

// A plug-in being edited in a window of that size, the container across its top. The editing ends with the holder,
// unless the test ended it first.
struct SVSTPluginEditor {
    SVSTPluginEditor(CVSTAudioPlugin& plugin, QSize windowSize) : mPlugin(plugin)
    {
        mWindow->resize(windowSize);
        mContainer->resize(windowSize.width(), 1);
        mContainer->awakeFromNib();
        EXPECT_EQ(mPlugin.beginEditing(mInfo), kNoError);
        mIsEditing = true;
    }
    ~SVSTPluginEditor()
    {
        if (mIsEditing)
            close();
    }
    SVSTPluginEditor(const SVSTPluginEditor&) = delete;
    SVSTPluginEditor& operator=(const SVSTPluginEditor&) = delete;

    void close()
    {
        EXPECT_EQ(mPlugin.endEditing(mInfo, true), kNoError);
        mIsEditing = false;
    }
    VSTAudioPluginGenericUIViewController* find() const
    {
        return TVSTPluginUIUnit::sFindViewControllerForPlugin(mPlugin);
    }
    VSTAudioPluginGenericUIParameterView& getRow(size_t index) const { return *find()->getParameterViews().at(index); }

    CVSTAudioPlugin& mPlugin;
    SInstalledColorRegistry mColors;
    std::unique_ptr<QWidget> mWindow = std::make_unique<QWidget>();
    PluginContainerView* mContainer = new PluginContainerView(mWindow.get());
    SPluginUIInfo mInfo{44100.0f, CTimeInfo::kFormatHoursMinutesSeconds, mContainer};
    bool mIsEditing = false;
};

struct SVSTPluginUIFixture : public ::testing::Test {
    void TearDown() override
    {
        mEditors.clear();
        mPlugins.clear();
        for (CVSTInfoRecord& record : mRecords)
            delete record.mBundle;
        mRecords.clear();
        unsetenv("SONARIUM_VST_RECORD");
        Host::CRunLoop::useMonotonicClock();
    }

    // Loaded, so that the test can configure it before its editor opens; with a record of what it is asked from
    // now on when asked.
    CVSTAudioPlugin& makePlugin(const std::string& kind, bool isRecorded = true)
    {
        unsetenv("SONARIUM_VST_RECORD");
        if (isRecorded) {
            mRecordPath = std::filesystem::path(std::getenv("TMPDIR")) / (kind + "-ui-record.txt");
            std::filesystem::remove(mRecordPath);
            setenv("SONARIUM_VST_RECORD", mRecordPath.c_str(), 1);
        }
        return makePluginAt(std::string(SONARIUM_VST_TEST_EFFECTS) + "/" + kind + ".so", kind);
    }
    CVSTAudioPlugin& makePluginAt(const std::string& path, const std::string& name)
    {
        mRecords.push_back(CVSTInfoRecord{CString(name.c_str()), Host::CBundle::create(path)});
        auto& plugin = *mPlugins.emplace_back(
                std::make_unique<CVSTAudioPlugin>(&mRecords.back(), mRecords.back().mBundle, CDictionaryX()));
        EXPECT_EQ(plugin.openWithSettings(), kNoError);
        return plugin;
    }
    SVSTPluginEditor& edit(CVSTAudioPlugin& plugin, QSize windowSize = QSize(300, 200))
    {
        return *mEditors.emplace_back(std::make_unique<SVSTPluginEditor>(plugin, windowSize));
    }

    // The dispatcher calls of that opcode the effect got, as "opcode index value option", in order.
    std::vector<std::string> getDispatches(int opcode) const
    {
        std::vector<std::string> found;
        for (const std::string& dispatch : sReadVSTDispatches(mRecordPath))
            if (std::stoi(dispatch) == opcode)
                found.push_back(dispatch);
        return found;
    }
    void forgetRecord() const { std::filesystem::remove(mRecordPath); }

    std::filesystem::path mRecordPath;
    std::deque<CVSTInfoRecord> mRecords;
    // The editors go first: they end the editing of plug-ins that must still be there.
    std::vector<std::unique_ptr<CVSTAudioPlugin>> mPlugins;
    std::vector<std::unique_ptr<SVSTPluginEditor>> mEditors;
};
