// What the database windows' tests share: a real database emptied around each test, the folder import's
// procedures installed as the program's entry installs them, scripted alerts and library-name answers, and
// sox-made WAVE files.

#pragma once

#include "CArray.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaStartUp.h"
#include "CURLCFImplementation.h"
#include "CPreferences.h"
#include "AlertService.h"
#include "CMediaAssetImporter.h"
#include "DatabaseInterface.h"
#include "Database/ImportUpdateFoldersFilesToDatabaseUI.h"
#include "FolderImportInterface.h"
#include "ProgramRunner.h"
#include "SAlertClicks.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Answers each application-modal alert with the next scripted button (the first when none is left).
class SScriptedImportAlerts : public AlertService {
public:
    SScriptedImportAlerts() { AlertService::setCurrent(this); }
    ~SScriptedImportAlerts() override { AlertService::setCurrent(nullptr); }

    SAlertAnswer runAppModal(const SAlertRequest& request) override
    {
        mRequests.push_back(request);
        int button = 0;
        if (!mButtons.empty()) {
            button = mButtons.front();
            mButtons.erase(mButtons.begin());
        }
        return {button, false};
    }
    void beginSheet(const SAlertRequest& request, QWidget*, Completion completion) override
    {
        mRequests.push_back(request);
        completion({0, false});
    }

    std::vector<int> mButtons;
    std::vector<SAlertRequest> mRequests;
};

class SDatabaseWindowsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    SDatabaseWindowsTest()
    {
        sEmptyDatabase();
        SFolderImportInterface& folderImport = SFolderImportInterface::sGet();
        folderImport.mCancelFolderImport = ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset;
        folderImport.mAddFolderImport = ImportUpdateFoldersFilesToDatabaseUI::addMediaAssetLibrary;
        folderImport.mStartFolderImport = ImportUpdateFoldersFilesToDatabaseUI::start;
        SDatabaseInterface::sGet().mAskLibraryNameChoice = [](CString*, bool) {
            return (UInt32) SDatabaseInterface::kLibraryNameNew;
        };
        CPreferences::set(kImporterDecodeFilenameFlagPref, 1);
        CPreferences::set(kImporterImportFinderCommentFlagPref, 1);
        // The analysis that an import restarts would change assets after the save the tests look at.
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
    }
    ~SDatabaseWindowsTest() override
    {
        ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset();
        EXPECT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
        SFolderImportInterface::sGet() = SFolderImportInterface();
        SDatabaseInterface::sGet().mAskLibraryNameChoice = nullptr;
        CPreferences::set(kImporterDecodeFilenameFlagPref, 1);
        CPreferences::set(kImporterImportFinderCommentFlagPref, 1);
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, CDatabase::kAnalyzeInBackgroundPref.mDefaultValue);
        sEmptyDatabase();
    }

    static void sEmptyDatabase()
    {
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
    }

    // A top-level library of a folder of that name.
    CMediaAssetLibrary* addLibrary(const char* name)
    {
        CDictionaryX form;
        form.setString(CString("name"), CString(name));
        form.setString(CString("locationPath"), CString(mFolder.make(name).c_str()));
        return CDatabase::addMediaAssetLibrary(form, 0);
    }

    // A short 16-bit stereo file at 44.1 kHz, made by sox.
    void wave(const std::string& relativePath, const char* seconds = "0.25") const
    {
        std::string path = mFolder.mPath + "/" + relativePath;
        ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth", seconds, "sine",
                               "440"}),
                  0);
    }

    CFolderX folder(const std::string& relativePath) const
    {
        return CFolderX(CURLCFImplementation(CString((mFolder.mPath + "/" + relativePath).c_str()), true, 0));
    }

    // Imports the folders as the database does, and runs the loop until the import has ended.
    void importFolders(const std::vector<std::string>& relativePaths)
    {
        TPtrArray<CFolderX*> folders(true);
        for (const std::string& relativePath : relativePaths)
            folders.add(new CFolderX(folder(relativePath)));
        TPtrArray<CFileX*> files;
        CDatabase::importFoldersAndFiles(folders, files);
        ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    }

    SInstalledColorRegistry mColors;
    SScriptedImportAlerts mAlerts;
    STemporaryFolder mFolder;
};
