// What the convert window's tests share: the engine started, the window's preferences cleared around each test, a
// folder of the test's own with WAVE files written byte by byte, a delegate that records what it hears and
// imports received URLs into the window's session, scripted alerts and panels, and the job stage's loop.

#pragma once

#include "Audio Convert/AudioConvertWindowController.h"
#include "Audio Convert/AudioConvertWindowControllerDelegate.h"

#include "CAudioConvertSession.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaStartUp.h"
#include "CPreferences.h"
#include "CURLCFImplementation.h"
#include "MediaAssetsColumnSettings.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFWindow.h"
#include "SAlertClicks.h"
#include "SJobHarness.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "Status.h"
#include "CArray.h"
#include "../../../../../Media Processors/ImportFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>

#include <memory>
#include <string>
#include <vector>

namespace ConvertWindowFixture {

inline std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

inline CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// Records the delegate's messages; received file URLs are imported as the application does (folders, then files).
struct SRecordingConvertDelegate : AudioConvertWindowControllerDelegate {
    void audioConvertWindowControllerReceivedURLs(AudioConvertWindowController& controller,
                                                  const std::vector<QUrl>& urls) override
    {
        mReceived.push_back(urls);
        if (!mImports)
            return;
        TPtrArray<CFolderX*> folders(true);
        TPtrArray<CFileX*> files(true);
        for (const QUrl& url : urls) {
            std::string path = url.toLocalFile().toStdString();
            if (QFileInfo(url.toLocalFile()).isDir())
                folders.add(new CFolderX(ImportFixtures::sFolder(path)));
            else
                files.add(new CFileX(sFileAt(path)));
        }
        CAudioConvertSession& session = controller.getAudioConvertSession();
        if (folders.getCount() > 0)
            session.addFolders(folders);
        if (files.getCount() > 0)
            session.addFiles(files);
        session.startImport();
    }
    bool audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(AudioConvertWindowController& controller,
                                                                     const CMediaAssetArray& mediaAssets) override
    {
        mOpened.push_back(mediaAssets.getCount());
        return mOpenAnswer;
    }

    bool mImports = true;
    bool mOpenAnswer = false;
    std::vector<std::vector<QUrl>> mReceived;
    std::vector<UInt32> mOpened;
};

class SConvertWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CMediaStartUp::run();
        // As the application does at launch.
        static bool sAreExtensionsSet = [] {
            CAudioConvertSession::setSessionFileExtension(CString("sncf"));
            sSetupMetadata();
            return true;
        }();
        (void) sAreExtensionsSet;
    }

    SConvertWindowTest()
    {
        clearPreferences();
        // The status line shows the window's own texts, not the background analysis's.
        CPreferences::set(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, 0U);
        // Where processing settings send their outputs by default.
        if (!CFolderX::getDesktopFolder()->doesExist())
            CFolderX(*CFolderX::getDesktopFolder()).create();
    }
    ~SConvertWindowTest() override
    {
        mController.reset();
        clearPreferences();
    }

    static void clearPreferences()
    {
        using C = AudioConvertWindowController;
        for (const SPref* pref : std::initializer_list<const SPref*>{&C::kWindowXPref, &C::kWindowYPref,
                     &C::kWindowWidthPref, &C::kWindowHeightPref, &C::kTopHSeparatorPosPref, &C::kHSeparatorPosPref,
                     &C::kHSeparatorOpenedPosPref, &C::kDisplayedColumnsPref, &C::kSortTypePref, &C::kSortOrderPref,
                     &CAudioConvertSession::kDisplaySaveAlertPref, &CAudioConvertSession::kLastProcessSettingsPref,
                     &CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref})
            CPreferences::remove(*pref);
    }

    // A WAVE of a short ramp in a folder of the test's folder; the path.
    std::string writeWAVE(const std::string& folder, const std::string& name, uint16_t channels = 2,
                          uint32_t frames = 4410)
    {
        std::string path = mFolder.make(folder) + "/" + name;
        ImportFixtures::sWrite(path, ImportFixtures::sMakeWAVE(channels, 44100, 16, frames));
        return path;
    }
    std::string documentPath(const char* name = "convert.sncf") const { return mFolder.mPath + "/" + name; }

    // The window over a new session (on the document when one is named), built; null when the read failed.
    AudioConvertWindowController* open(const std::string& document = std::string(), SError* outError = nullptr)
    {
        auto session = document.empty() ? std::make_unique<CAudioConvertSession>() :
                std::make_unique<CAudioConvertSession>(sFileAt(document));
        SError error = kNoError;
        mController = AudioConvertWindowController::audioConvertWindowController(
                AudioConvertWindowController::kNibName, std::move(session), &error);
        if (outError != nullptr)
            *outError = error;
        if (mController == nullptr)
            return nullptr;
        mController->setAudioConvertDelegate(&mDelegate);
        mController->getWindow();
        return mController.get();
    }

    void dropPaths(const std::vector<std::string>& paths)
    {
        std::vector<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        mDelegate.audioConvertWindowControllerReceivedURLs(*mController, urls);
        waitForImport();
    }
    void waitForImport()
    {
        CAudioConvertSession& session = mController->getAudioConvertSession();
        EXPECT_TRUE(mStage.pumpUntil([&] { return !session.isImporting(); }));
        mStage.pump();
    }

    QFMediaAssetsOutlineView& list() const { return *mController->getMediaAssetsOutlineView(); }
    std::string statusText() const { return mController->getStatus()->getText(); }
    void selectRows(const std::vector<int>& rows)
    {
        list().clearSelection();
        for (int row : rows)
            list().selectionModel()->select(list().model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    SInstalledColorRegistry mColors;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
    JobHarness::SJobStage mStage;
    STemporaryFolder mFolder{"convert-window"};
    SRecordingConvertDelegate mDelegate;
    std::shared_ptr<AudioConvertWindowController> mController;
};

} // namespace ConvertWindowFixture
