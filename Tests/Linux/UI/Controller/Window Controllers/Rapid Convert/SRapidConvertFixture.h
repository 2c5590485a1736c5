// What the rapid-convert tests share: WAVs made by sox in folders of the test, a delegate that records the
// controller's messages (and drops the controller as the shell does, when asked), and the main loop of the job
// harness with the media engine started.

#pragma once

#include "Rapid Convert/AudioRapidConvertWindowController.h"
#include "Rapid Convert/AudioRapidConvertWindowControllerDelegate.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaStartUp.h"
#include "CPreferences.h"
#include "SJobHarness.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "../../../../../Media Processors/SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline const SPref kRapidConvertSettingsPref("rapidConvertProcessSettings");

struct SRecordingRapidDelegate : AudioRapidConvertWindowControllerDelegate {
    void audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController& controller) override
    {
        mFinished.push_back(&controller);
        if (mDropsController)
            mController.reset();
    }

    std::shared_ptr<AudioRapidConvertWindowController> mController;
    std::vector<AudioRapidConvertWindowController*> mFinished;
    bool mDropsController = false;
};

class SRapidConvertFixture : public testing::Test {
protected:
    SRapidConvertFixture()
    {
        CMediaStartUp::run();
        CPreferences::remove(kRapidConvertSettingsPref);
    }
    ~SRapidConvertFixture() override { CPreferences::remove(kRapidConvertSettingsPref); }

    std::string path(const std::string& name) const { return mFolder.mPath + "/" + name; }

    // A sox-made WAV: 16-bit unless told, stereo 44.1 kHz of a sine.
    void makeWAV(const std::string& name, const char* rate = "44100", const char* bits = "16",
                 const char* channels = "2", const char* seconds = "0.3")
    {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        ASSERT_EQ(sRunProgram({"sox", "-n", "-b", bits, "-r", rate, "-c", channels, path(name), "synth", seconds,
                               "sine", "440"}),
                  0);
    }

    static CFolderX folderAt(const std::string& folderPath)
    {
        return CFolderX(CURLCFImplementation(CString(folderPath.c_str()), true, 0));
    }
    CFileX fileAt(const std::string& name) const
    {
        std::filesystem::path full(path(name));
        return CFileX(folderAt(full.parent_path().string()), CString(full.filename().string().c_str()), 0);
    }

    // A plain request's settings, writing beside the sources: the default destination is a folder still to be
    // chosen, which a run without an interface to ask through takes as cancelled.
    static CMediaAssetProcessSettings requestSettings()
    {
        CMediaAssetProcessSettings settings;
        AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&settings);
        settings.mDestFolderOption = 0;
        return settings;
    }

    // A controller made as the shell makes one, its delegate the recorder.
    std::shared_ptr<AudioRapidConvertWindowController> makeController()
    {
        mDelegate.mController = AudioRapidConvertWindowController::create();
        mDelegate.mController->setDelegate(&mDelegate);
        return mDelegate.mController;
    }

    // A request over the files (names under the test's folder) with the plain request's settings, started.
    std::shared_ptr<AudioRapidConvertWindowController> startRequest(const std::vector<std::string>& names,
                                                                    bool presentSettings = false)
    {
        std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
        TPtrArray<CFileX*> files(true);
        for (const std::string& name : names)
            files.add(new CFileX(fileAt(name)));
        controller->addFiles(files);
        CMediaAssetProcessSettings settings = requestSettings();
        controller->setMediaAssetProcessSettings(&settings);
        controller->setPresentSettingsToUser(presentSettings);
        controller->start();
        return controller;
    }

    // Until the delegate was told, then a few passes more to show nothing else comes.
    bool pumpUntilFinished()
    {
        bool finished = mStage.pumpUntil([this] { return !mDelegate.mFinished.empty(); });
        for (int pass = 0; pass < 5; pass++)
            mStage.pump();
        return finished;
    }

    SInstalledColorRegistry mColors;
    JobHarness::SJobStage mStage;
    STemporaryFolder mFolder{"RapidConvert"};
    SRecordingRapidDelegate mDelegate;
};
