// A session window on a test session whose writes succeed or fail on script, with scripted alerts and panels, two
// screens (1920 by 1080 at (0, 0), 1280 by 1024 at (1920, 0), wholly free), a delegate that records what it hears, and frame
// preferences of the fixture's own.

#pragma once

#include "CEvent.h"
#include "CFileX.h"
#include "CSession.h"
#include "CURLCFImplementation.h"
#include "QFWindow.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "ScreenList.h"
#include "SessionWindowController.h"
#include "SessionWindowControllerDelegate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Takes the path both as text for the URL and as raw bytes, so a name such as "bad\xFF.snsf",
// which is not valid UTF-8, can still be opened.
inline CFileX sFileAt(const std::string& path)
{
    // The path's own bytes reach the file system, whatever their text.
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// The way back from sFileAt(), used to log and compare paths as plain strings.
inline std::string sPathOf(const CFileX& file)
{
    return file.getURL().getFilesystemPath().getCString().getBytes();
}

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file.
inline std::string sReadAll(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Session, controller and delegate all hold a reference to one script, so their entries land in a
// single log whose order can be checked. It has to outlive the three of them.
struct SSessionScript {
    static constexpr const char* kDocument = "SNSF test document, whole and readable";

    bool mWriteSucceeds = true;
    // The path of each attempted write, failed ones included.
    std::vector<std::string> mWrites;
    std::vector<std::string> mLog;
};

class STestSession : public CSession {
public:
    STestSession(SSessionScript& script) : mScript(script) {}
    STestSession(SSessionScript& script, const CFileX& file) : CSession(file), mScript(script) {}

    SError handleEvent(const CEvent& event) override { return CEvent::kNotHandledError; }
    // Only the whole document reads.
    SError readFromFile() override
    {
        // Compares the full contents, so a truncated, altered or missing document gives the same
        // read error.
        return (sReadAll(sPathOf(getFile())) == SSessionScript::kDocument) ? kNoError : makeError('TsRd', 1);
    }
    SError writeToFile() override
    {
        // Noted before the outcome is decided, so a save that is scripted to fail still counts as
        // one write and leaves the file untouched.
        mScript.mWrites.push_back(sPathOf(getFile()));
        if (!mScript.mWriteSucceeds)
            return makeError('TsWr', 1);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when the method returns.
        std::ofstream(sPathOf(getFile()), std::ios::binary) << SSessionScript::kDocument;
        return kNoError;
    }
    CString getFileExtension() const override { return CString("snsf"); }

private:
    SSessionScript& mScript;
};

// Logs the hooks the base class calls, in the order they come. The prefs argument must point to
// four entries: X, Y, width and height.
class STestWindowController : public SessionWindowController {
public:
    STestWindowController(std::unique_ptr<CSession> session, SSessionScript& script, const SFloat32Pref* prefs) :
            SessionWindowController("TestSessionWindow", std::move(session), prefs[0], prefs[1], prefs[2], prefs[3]),
            mScript(script) {}

    using SessionWindowController::doClose;

protected:
    bool saveAndReturnSuccess() override
    {
        mScript.mLog.push_back("save");
        // The log entry comes first, so "save" shows that a save was tried, not that it worked.
        return getSession().writeToFile() == kNoError;
    }
    void finalizeSubviewSetup() override
    {
        // Records whether the window was already visible, which lets a test check that setup
        // happens before the window is shown.
        mScript.mLog.push_back(getWindow().isVisible() ? "finalize shown" : "finalize hidden");
    }
    void pauseActivity() override { mScript.mLog.push_back("pause"); }
    void resumeActivity() override { mScript.mLog.push_back("resume"); }

private:
    SSessionScript& mScript;
};

struct SRecordingDelegate : SessionWindowControllerDelegate {
    explicit SRecordingDelegate(SSessionScript& script) : mScript(script) {}

    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController& controller) override
    {
        QWidget& window = controller.getWindow();
        mScript.mLog.push_back(window.isVisible() ? "adjust shown" : "adjust hidden");
        // Taken before the optional move below, so it keeps the frame the controller had restored.
        mAdjustedFrom = QRect(window.pos(), window.size());
        if (mAdjustTo.has_value())
            window.move(*mAdjustTo);
    }
    void sessionWindowControllerClose(SessionWindowController& controller) override
    {
        mScript.mLog.push_back("close");
        // May destroy the controller while its own call is still running, so the controller
        // argument must not be used after this line and the log entry is made before it.
        if (mDropOnClose != nullptr)
            mDropOnClose->reset();
    }
    void sessionWindowControllerCancelledClose(SessionWindowController& controller) override
    {
        mScript.mLog.push_back("cancelled");
    }

    SSessionScript& mScript;
    // Without a value the window stays where the controller put it.
    std::optional<QPoint> mAdjustTo;
    // The outer frame's origin and the client size the delegate was given.
    QRect mAdjustedFrom;
    std::shared_ptr<STestWindowController>* mDropOnClose = nullptr;
};

class SSessionWindowFixture : public testing::Test {
protected:
    SSessionWindowFixture()
    {
        // The counter gives each test in the process its own preference keys, "test1WindowX" and
        // so on, so no frame stored by one test is restored in another.
        static int sCount = 0;
        std::string prefix = "test" + std::to_string(++sCount) + "Window";
        const char* names[] = {"X", "Y", "Width", "Height"};
        for (const char* name : names)
            mKeys.push_back(prefix + name);
        // All keys are in place before c_str() is taken, since a growing vector could move the
        // strings. NAN stands for no stored place because 0 is a valid coordinate; for a size 0
        // can serve.
        mPrefs = {SFloat32Pref(mKeys[0].c_str(), NAN), SFloat32Pref(mKeys[1].c_str(), NAN),
                  SFloat32Pref(mKeys[2].c_str(), 0.0F), SFloat32Pref(mKeys[3].c_str(), 0.0F)};
        ScreenList::setScreenFramesForTesting({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    }
    ~SSessionWindowFixture() override
    {
        // Dropped by hand so that the pass of the event loop below still happens with the test
        // screens in place.
        mController.reset();
        // Windows dropped with their controllers go on the next pass.
        QTest::qWait(0);
        ScreenList::restorePlatformScreens();
    }

    // Untitled for an empty path.
    std::shared_ptr<STestWindowController> make(const std::string& path = std::string(), SError* error = nullptr)
    {
        std::unique_ptr<CSession> session = path.empty() ? std::make_unique<STestSession>(mScript) :
                std::make_unique<STestSession>(mScript, sFileAt(path));
        SError readError = kNoError;
        // A failed read comes back through readError and the controller is used all the same, so a
        // test can inspect it. Assigning to mController releases the previous one only after the
        // new one was created.
        mController = SessionWindowController::create<STestWindowController>(&readError, std::move(session), mScript,
                mPrefs.data());
        if (error != nullptr)
            *error = readError;
        mController->setDelegate(&mDelegate);
        return mController;
    }

    // Writes the one text that STestSession accepts, replacing a file of the same name.
    std::string makeDocument(const char* name)
    {
        std::string path = mFolder.mPath + "/" + name;
        std::ofstream(path, std::ios::binary) << SSessionScript::kDocument;
        return path;
    }

    // The index is 0 to 3 for X, Y, width and height. With nothing stored the default of the
    // preference comes back, NAN or 0.
    Float32 stored(int index) const { return CPreferences::getFloat32(mPrefs[(size_t) index], CString()); }
    void store(int index, Float32 value) const { CPreferences::set(mPrefs[(size_t) index], value); }
    // Runs the loop until every scripted answer was given and its consequences ran.
    void settle()
    {
        // True at once if nothing was scripted. An answer that no alert or panel asks for stays
        // pending and fails the expectation. The extra pass is needed because an answer can be
        // taken before its effects have run.
        EXPECT_TRUE(sRunLoopUntil([this] { return (mAlerts.mScript.mPending == 0) && (mPanels.mScript.mPending == 0); }));
        QTest::qWait(0);
    }

    SInstalledColorRegistry mColors;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
    STemporaryFolder mFolder{"SessionWindow"};
    SSessionScript mScript;
    // Declared after mScript, to which it refers, and before mController, which therefore goes
    // first.
    SRecordingDelegate mDelegate{mScript};
    std::vector<std::string> mKeys;
    std::vector<SFloat32Pref> mPrefs;
    std::shared_ptr<STestWindowController> mController;
};
