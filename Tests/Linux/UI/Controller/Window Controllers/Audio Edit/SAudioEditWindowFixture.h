// What the editor window's tests share: the engine started as the application starts it, the window's preferences
// cleared around each test, the edit stage (its loop and a scripted edit interface), scripted alerts and panels,
// a delegate that records what the window tells the application, and sessions made from frames or from files.

#pragma once

#include "Audio Edit/AudioEditWindowController.h"
#include "Audio Edit/AudioEditWindowControllerDelegate.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditSession.h"
#include "CFileX.h"
#include "CMediaFileMetadata.h"
#include "CMediaStartUp.h"
#include "CPreferences.h"
#include "CURLCFImplementation.h"
#include "QFWindow.h"
#include "SEditHarness.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "SessionWindowControllerDelegate.h"
#include "../../../View/SWaveformFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace AudioEditWindowFixture {

using EditHarness::sFrames;

inline std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

inline std::string sText(const QString& text)
{
    return text.toStdString();
}

inline CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// Interleaved stereo frames rising from -0.5 to 0.5.
inline std::vector<Float32> sStereoRamp(UInt64 frames)
{
    std::vector<Float32> samples((size_t) (2 * frames));
    for (size_t index = 0; index < samples.size(); index++)
        samples[index] = (Float32) (index / 2) / (Float32) frames - 0.5F;
    return samples;
}

// The waveform colours, the strips' registry too.
struct SEditWindowColors : SWaveformColors {
    SEditWindowColors() { QFAudioWaveformView::setColorRegistry(&mRegistry); }
    ~SEditWindowColors() { QFAudioWaveformView::setColorRegistry(nullptr); }
};

struct SRecordingEditDelegate : SessionWindowControllerDelegate, AudioEditWindowControllerDelegate {
    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController&) override {}
    void sessionWindowControllerClose(SessionWindowController&) override { mCloses++; }
    void sessionWindowControllerCancelledClose(SessionWindowController&) override { mCancelledCloses++; }
    void audioEditWindowControllerCreateAudioEditSessionWithData(AudioEditWindowController&,
                                                                 const CData& data) override
    {
        mDataSizes.push_back(data.getSize());
    }

    int mCloses = 0;
    int mCancelledCloses = 0;
    std::vector<UInt64> mDataSizes;
};

class SAudioEditWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CMediaStartUp::run();
        CAudioEditSession::sFileExtension = CString("snef");
    }

    SAudioEditWindowTest() { clearPreferences(); }
    ~SAudioEditWindowTest() override
    {
        mController.reset();
        clearPreferences();
    }

    static void clearPreferences()
    {
        using C = AudioEditWindowController;
        for (const SPref* pref : std::initializer_list<const SPref*>{&C::kWindowXPref, &C::kWindowYPref,
                                                                     &C::kWindowWidthPref, &C::kWindowHeightPref})
            CPreferences::remove(*pref);
    }

    // The window over the session; null when its document could not be read.
    AudioEditWindowController* open(std::unique_ptr<CAudioEditSession> session, SError* outError = nullptr)
    {
        SError error = kNoError;
        mController = AudioEditWindowController::audioEditWindowController(AudioEditWindowController::kNibName,
                                                                           std::move(session), &error);
        if (outError != nullptr)
            *outError = error;
        if (mController == nullptr)
            return nullptr;
        mController->setDelegate(&mDelegate);
        mController->setAudioEditDelegate(&mDelegate);
        return mController.get();
    }
    // A new document holding a stereo ramp of that many frames at 44100 Hz.
    AudioEditWindowController* openWithFrames(UInt64 frames = 44100)
    {
        auto session = std::make_unique<CAudioEditSession>();
        CEditMediaFile& file = *session->getAudioEditActionContext()->mEditMediaFile;
        EXPECT_EQ(sInsertFrames(file, sStereoRamp(frames), 0), kNoError);
        return open(std::move(session));
    }
    // A session importing the file (or reading the document), run until its first action ended.
    AudioEditWindowController* openFile(const std::string& path, bool isSessionFile)
    {
        AudioEditWindowController* controller = open(std::make_unique<CAudioEditSession>(sFileAt(path),
                                                                                         isSessionFile));
        settle();
        return controller;
    }
    bool settle()
    {
        return mStage.pumpUntil([this] {
            return (mController == nullptr) || !session().hasRunningAction();
        });
    }

    CAudioEditSession& session() const { return mController->getAudioEditSession(); }
    CAudioDisplaySettings& settings() const { return *session().getAudioDisplaySettings(); }
    CEditMediaFile& file() const { return *session().getAudioEditActionContext()->mEditMediaFile; }
    CTimeInfo samples(UInt64 count) const { return CTimeInfo::samples(count, file().getSampleRate()); }
    std::string path(const char* name) const { return mFolder.mPath + "/" + name; }

    SEditWindowColors mColors;
    SInstalledColorRegistry mWindowColors;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
    JobHarness::SJobStage mStage;
    EditHarness::SScriptedEditUI mUI{mStage};
    STemporaryFolder mFolder{"edit-window"};
    SRecordingEditDelegate mDelegate;
    std::shared_ptr<AudioEditWindowController> mController;
};

} // namespace AudioEditWindowFixture
