// The database's folder import, library upkeep and asset removal, against a scripted interface.

#include "CDatabase.h"

#include "AssetCollectionFixtures.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CPreferences.h"
#include "DatabaseInterface.h"
#include "FolderImportInterface.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

using namespace AssetCollectionFixtures;

namespace {

std::string sPathOf(const CFolderX& folder)
{
    return sUTF8(folder.getPath());
}

bool sExists(const std::string& path)
{
    struct stat status;
    // lstat looks at the name itself and does not follow it, so a symbolic link counts as existing
    // even when its target does not.
    return ::lstat(path.c_str(), &status) == 0;
}

void sWriteFile(const std::string& path)
{
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << "RIFF";
}

std::string sTrashPath(const std::string& name)
{
    // XDG_DATA_HOME must be set in the environment, because a std::string may not be built from
    // the null that getenv returns otherwise.
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/" + name;
}

// What the scripted interface was asked and what it answers.
struct SScript {
    // One call of mAddFolderImport. The file names are copied as text, so the record stays
    // readable after the caller's file objects are gone.
    struct SImport {
        CMediaAssetLibrary* mLibrary;
        UInt32 mOptions;
        std::vector<std::string> mFiles;
    };

    bool mConfirm = true;
    bool mSuppress = false;
    // 0 keep, 1 trash, 2 cancel.
    UInt32 mFilesAnswer = 1;
    bool mRemoveNow = false;
    // Answers to the library name question, used from the front, one for each question. Once the
    // list is empty the answer is cancel, so an unexpected question stops an import instead of
    // letting it go on.
    std::vector<UInt32> mNameAnswers;
    std::vector<std::string> mProposedNames;
    std::vector<bool> mMergeOffered;
    CFolderX mReconnectFolder;

    // The removal questions in the order they were asked, which lets a test check both which ones
    // appeared and their sequence.
    std::vector<std::string> mQuestions;
    std::vector<SImport> mImports;
    int mCancels = 0;
    int mStarts = 0;
    UInt32 mRemoveNowCount = 0;

    // The one script shared by the tests and the interface functions. The lambdas below capture
    // nothing and reach their answers and records through it.
    static SScript& sGet()
    {
        static SScript sScript;
        return sScript;
    }

    // Starts from a blank script and blank interfaces, then fills in the scripted functions. A
    // test has to set its answers after this call, since the call puts every answer back to its
    // default.
    static void sInstall()
    {
        sGet() = SScript();
        SDatabaseInterface& interface = SDatabaseInterface::sGet();
        interface = SDatabaseInterface();
        interface.mConfirmRemoveMediaAssets = [](const CMediaAssetArray&, bool* suppress) {
            sGet().mQuestions.push_back("confirm");
            *suppress = sGet().mSuppress;
            return sGet().mConfirm;
        };
        // One number drives two results: 1 moves the files and goes on, 0 keeps the files and goes
        // on, and 2 returns false, which cancels the removal.
        interface.mAskMoveFilesToTrash = [](const CMediaAssetArray&, bool* move) {
            sGet().mQuestions.push_back("trash");
            *move = sGet().mFilesAnswer == 1;
            return sGet().mFilesAnswer < 2;
        };
        interface.mAskRemoveFilesNow = [](UInt32 count) {
            sGet().mQuestions.push_back("remove now");
            sGet().mRemoveNowCount = count;
            return sGet().mRemoveNow;
        };
        // Records the proposed name and whether merging was offered before it answers, so a
        // cancelled question leaves its trace too. The name itself is left as proposed.
        interface.mAskLibraryNameChoice = [](CString* name, bool allowMerge) {
            SScript& script = sGet();
            script.mProposedNames.push_back(sUTF8(*name));
            script.mMergeOffered.push_back(allowMerge);
            if (script.mNameAnswers.empty())
                return (UInt32) SDatabaseInterface::kLibraryNameCancel;
            UInt32 answer = script.mNameAnswers.front();
            script.mNameAnswers.erase(script.mNameAnswers.begin());
            return answer;
        };
        interface.mChooseReconnectFolder = [](CMediaAssetLibrary*, CFolderX* folder) {
            *folder = sGet().mReconnectFolder;
            return true;
        };
        SFolderImportInterface& folderImport = SFolderImportInterface::sGet();
        folderImport = SFolderImportInterface();
        folderImport.mCancelFolderImport = [] { sGet().mCancels++; };
        folderImport.mAddFolderImport = [](CMediaAssetLibrary* library, UInt32 options,
                const TPtrArray<CFileX*>& files) {
            // Starts with an empty file list, which stays empty for a whole-folder import and is
            // filled with names for listed files.
            SImport import{library, options, {}};
            for (CFileX* file : files)
                import.mFiles.push_back(sUTF8(file->getName()));
            sGet().mImports.push_back(import);
        };
        folderImport.mStartFolderImport = [] { sGet().mStarts++; };
    }
};

// Counts the library, asset and set events sent while it exists. It unregisters in its destructor,
// so its scope decides which events a test sees.
class SKindRecorder : public CEventHandler {
public:
    SKindRecorder()
    {
        // A handler key is the event class in the upper 32 bits and the kind in the lower 32.
        for (OSType kind : {'LiAD', 'LiRm', 'LiUp', 'AsRm', 'AsUp', 'SeUp'})
            CEvent::registerHandler(((UInt64) 'Cust' << 32) | kind, this);
    }
    ~SKindRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        // Only events that carry a library add to mLibraries, so the two lists can differ in
        // length and an index in one does not match the other.
        if (event.hasParameter('MALi'))
            mLibraries.push_back(static_cast<const CMediaAssetLibrary*>(event.getObjectParameter('MALi')));
        return kNoError;
    }

    int count(OSType kind) const { return (int) std::count(mKinds.begin(), mKinds.end(), kind); }

    std::vector<OSType> mKinds;
    std::vector<const CMediaAssetLibrary*> mLibraries;
};

// Imports the folders, in the order given, with no files.
void sImportFolders(std::initializer_list<CFolderX> given)
{
    TPtrArray<CFolderX*> folders(true);
    for (const CFolderX& folder : given)
        folders.add(new CFolderX(folder));
    TPtrArray<CFileX*> files;
    CDatabase::importFoldersAndFiles(folders, files);
}

class CDatabaseImportTests : public testing::Test {
protected:
    // The preference is set to 1 for each test because removals read it and the suppression box
    // writes 0 to it, which would otherwise carry over into the next test.
    void SetUp() override
    {
        SScript::sInstall();
        CPreferences::set(CDatabase::kConfirmRemoveAssetsPref, 1);
        mFolder = sNewFolder("Library");
        mLibrary = CDatabase::addMediaAssetLibrary(sLibraryForm("Library", mFolder.getPath()), 0);
    }

    // The sets go before the libraries whose assets they hold. Then both interfaces are blanked,
    // so that no scripted answer outlives the test.
    void TearDown() override
    {
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
        SDatabaseInterface::sGet() = SDatabaseInterface();
        SFolderImportInterface::sGet() = SFolderImportInterface();
    }

    // An asset of the library with one file of that name, written first when asked.
    CMediaAsset* addAsset(const char* name, bool isPresent = true)
    {
        if (isPresent)
            sWriteFile(sPathOf(mFolder) + "/" + name);
        // Constructing the asset already enters it in mLibrary, so callers may ignore the returned
        // pointer and must not delete it. Without the file on disk, the asset exists only as an
        // entry.
        return new CMediaAsset(mLibrary, sAssetForm(0, name), 0);
    }

    CFolderX mFolder;
    CMediaAssetLibrary* mLibrary = nullptr;
};

} // namespace

TEST_F(CDatabaseImportTests, RemovalAsksAsTheUserWantsAndCancelRemovesNothing)
{
    struct SCase {
        const char* mName;
        UInt32 mConfirmPref;
        bool mConfirm;
        bool mIsPresent;
        UInt32 mFilesAnswer;
        std::vector<std::string> mQuestions;
        bool mIsRemoved;
        bool mIsFileKept;
    };
    // The file question depends on there being files, and it follows the confirmation when both
    // are asked. In the last row the user confirms but answers 2 about the files: both questions
    // are recorded, and asset, set membership and file all stay as they were.
    const SCase cases[] = {
            {"not asked, no files", 0, true, false, 1, {}, true, true},
            {"not asked, files present", 0, true, true, 1, {"trash"}, true, false},
            {"declined", 1, false, true, 1, {"confirm"}, false, true},
            {"confirmed, files kept", 1, true, true, 0, {"confirm", "trash"}, true, true},
            {"cancelled at the files", 1, true, true, 2, {"confirm", "trash"}, false, true},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // Each row needs an empty question list and default answers, so the script is installed
        // again before the row's own values are set.
        SScript::sInstall();
        SScript::sGet().mConfirm = testCase.mConfirm;
        SScript::sGet().mFilesAnswer = testCase.mFilesAnswer;
        CPreferences::set(CDatabase::kConfirmRemoveAssetsPref, testCase.mConfirmPref);
        CMediaAsset* asset = addAsset("Case.wav", testCase.mIsPresent);
        // The set holds the asset too, so the row also shows that a removal reaches the sets and
        // that a cancelled one leaves them alone.
        CMediaAssetSet* set = CDatabase::createMediaAssetSet(CString("Set"), nullptr, CMediaAssetArray(asset, false));
        SKindRecorder recorder;
        CDatabase::removeMediaAssets(CMediaAssetArray(asset, false), true);
        EXPECT_EQ(SScript::sGet().mQuestions, testCase.mQuestions);
        EXPECT_EQ(mLibrary->containsMediaAsset(asset), !testCase.mIsRemoved);
        EXPECT_EQ(set->getMediaAssetCount(), testCase.mIsRemoved ? 0u : 1u);
        EXPECT_EQ(recorder.count('AsRm'), testCase.mIsRemoved ? 1 : 0);
        EXPECT_EQ(recorder.count('LiUp'), testCase.mIsRemoved ? 1 : 0);
        // The file is expected only if the row wrote it and the removal kept it. In the first row
        // no file was written, so the result is false although the row says kept.
        EXPECT_EQ(sExists(sPathOf(mFolder) + "/Case.wav"), testCase.mIsPresent && testCase.mIsFileKept);
        ::unlink((sPathOf(mFolder) + "/Case.wav").c_str());
        ::unlink(sTrashPath("Case.wav").c_str());
        ::unlink((std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/info/Case.wav.trashinfo").c_str());
        // The next row builds "Case.wav" and "Set" anew and checks exact counts, so nothing of
        // this row may remain in the library, the sets, the folder or the Trash.
        CDatabase::removeAllMediaAssetSets();
        mLibrary->removeAllMediaAssets();
    }
}

TEST_F(CDatabaseImportTests, TheSuppressionBoxTurnsTheQuestionOff)
{
    SScript::sGet().mSuppress = true;
    CDatabase::removeMediaAssets(CMediaAssetArray(addAsset("a.wav", false), false), true);
    // The ticked box is stored as 0 in the preference, and that is what keeps the second removal
    // from asking.
    EXPECT_EQ(CPreferences::getUInt32(CDatabase::kConfirmRemoveAssetsPref, CString()), 0u);
    CDatabase::removeMediaAssets(CMediaAssetArray(addAsset("b.wav", false), false), true);
    // Two removals, one question. Neither asset has a file on disk, so the Trash question does not
    // come up either.
    EXPECT_EQ(SScript::sGet().mQuestions, std::vector<std::string>{"confirm"});
    EXPECT_EQ(mLibrary->getMediaAssetCount(), 0u);
}

TEST_F(CDatabaseImportTests, TheTrashTakesExactlyTheAssetsFilesAndNothingOutsideTheLibrary)
{
    CMediaAsset* kick = addAsset("Kick.wav");
    CMediaAsset* loop = addAsset("Loop.sd2");
    // A Sound Designer II file keeps its resource fork in its AppleDouble companion.
    sWriteFile(sPathOf(mFolder) + "/._Loop.sd2");
    // The file lies beside the library folder, and the asset's name "../victim.wav" leads to it.
    std::string victim = sPathOf(mFolder.getParentFolder()) + "/victim.wav";
    sWriteFile(victim);
    CMediaAsset* escaping = new CMediaAsset(mLibrary, sAssetForm(0, "../victim.wav"), 0);
    // The asset must really find the outside file. If it counted as missing, the file would be
    // left alone for that reason and the test would show nothing.
    ASSERT_EQ(escaping->getAvailability(), CMediaAsset::kAvailabilityPresent);
    addAsset("Stays.wav");

    CMediaAssetArray removed;
    for (CMediaAsset* asset : {kick, loop, escaping})
        removed.add(asset);
    CDatabase::removeMediaAssets(removed, false);
    // Only "Stays.wav" is left. The asset that points outside loses its entry like the others,
    // although its file is not touched.
    EXPECT_EQ(mLibrary->getMediaAssetCount(), 1u);
    // The companion "._Loop.sd2" is no asset of its own, yet it must go to the Trash along with
    // "Loop.sd2".
    for (const char* name : {"Kick.wav", "Loop.sd2", "._Loop.sd2"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(sExists(sPathOf(mFolder) + "/" + name));
        EXPECT_TRUE(sExists(sTrashPath(name)));
    }
    EXPECT_TRUE(sExists(victim));
    EXPECT_FALSE(sExists(sTrashPath("victim.wav")));
    EXPECT_TRUE(sExists(sPathOf(mFolder) + "/Stays.wav"));
}

TEST_F(CDatabaseImportTests, FilesTheTrashRefusesAreDeletedOnlyWhenTheUserAgrees)
{
    // A Trash that is a link is refused.
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    // Whatever is there has to go first, since symlink fails when the name is already taken.
    std::filesystem::remove_all(trash);
    ASSERT_EQ(::symlink("/nonexistent/Trash", trash.c_str()), 0);
    // The asset leaves the library in both passes; the answer decides only about the file. The
    // first pass leaves "Refused.wav" on disk, and the second writes it again and sees it deleted.
    for (bool agrees : {false, true}) {
        SCOPED_TRACE(agrees);
        SScript::sGet().mRemoveNow = agrees;
        addAsset("Refused.wav");
        CDatabase::removeMediaAssets(mLibrary->getMediaAssets(), false);
        EXPECT_EQ(SScript::sGet().mRemoveNowCount, 1u);
        EXPECT_EQ(sExists(sPathOf(mFolder) + "/Refused.wav"), !agrees);
        EXPECT_EQ(mLibrary->getMediaAssetCount(), 0u);
    }
    ::unlink(trash.c_str());
}

TEST_F(CDatabaseImportTests, FilesGoToTheLibraryOfTheirFolderOneGroupAtATime)
{
    CFolderX a = sNewFolder("A");
    CFolderX b = sNewFolder("B");
    // One answer for each library the import has to make: A and B are two folders without a
    // library, so two questions are expected.
    SScript::sGet().mNameAnswers = {SDatabaseInterface::kLibraryNameNew, SDatabaseInterface::kLibraryNameNew};
    TPtrArray<CFileX*> files(true);
    for (const char* name : {"a1.wav", "a2.wav"})
        files.add(new CFileX(a, CString(name), 0));
    files.add(new CFileX(b, CString("b1.wav"), 0));
    TPtrArray<CFolderX*> folders;
    SKindRecorder recorder;
    CDatabase::importFoldersAndFiles(folders, files);

    const std::vector<SScript::SImport>& imports = SScript::sGet().mImports;
    ASSERT_EQ(imports.size(), 2u);
    // The three files become two imports: a1 and a2 share a folder and travel together, b1 goes
    // alone.
    EXPECT_EQ(imports[0].mOptions, SFolderImportInterface::kModeListedFiles);
    EXPECT_EQ(imports[0].mFiles, (std::vector<std::string>{"a1.wav", "a2.wav"}));
    EXPECT_EQ(imports[0].mLibrary->getFolder(), a);
    EXPECT_EQ(imports[1].mOptions, SFolderImportInterface::kModeListedFiles);
    EXPECT_EQ(imports[1].mFiles, std::vector<std::string>{"b1.wav"});
    EXPECT_EQ(imports[1].mLibrary->getFolder(), b);
    EXPECT_EQ(SScript::sGet().mProposedNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(SScript::sGet().mMergeOffered, (std::vector<bool>{false, false}));
    EXPECT_EQ(recorder.count('LiAD'), 2);
    // The import is started once, after both groups are queued, and not once for each group.
    EXPECT_EQ(SScript::sGet().mStarts, 1);
}

TEST_F(CDatabaseImportTests, AFolderUnderALibraryBecomesAChildWithoutADialog)
{
    CFolderX sub = sNewFolder("Sub", &mFolder);
    CFolderX zed = sNewFolder("Zed", &mFolder);
    SKindRecorder recorder;
    // Given in reverse order of name, so that the order checked below can only come from sorting.
    sImportFolders({zed, sub});

    // The parent library already covers both folders, so no name has to be asked for.
    EXPECT_TRUE(SScript::sGet().mProposedNames.empty());
    ASSERT_EQ(mLibrary->getChildCount(), 2u);
    const std::vector<SScript::SImport>& imports = SScript::sGet().mImports;
    ASSERT_EQ(imports.size(), 2u);
    // In order of their names.
    EXPECT_EQ(imports[0].mLibrary->getName(), CString("Sub"));
    EXPECT_EQ(imports[0].mLibrary->getFolder(), sub);
    EXPECT_EQ(imports[0].mLibrary->getParent(), mLibrary);
    EXPECT_EQ(imports[0].mOptions, SFolderImportInterface::kModeWholeFolder);
    EXPECT_TRUE(imports[0].mFiles.empty());
    EXPECT_EQ(imports[1].mLibrary->getName(), CString("Zed"));
    EXPECT_EQ(recorder.count('LiAD'), 2);

    // Known now: the same libraries, no 'LiAD'.
    CMediaAssetLibrary* subLibrary = imports[0].mLibrary;
    // The reference imports stays bound to the script's list, so it sees the cleared and refilled
    // list. The library pointer had to be copied out before this.
    SScript::sGet().mImports.clear();
    sImportFolders({zed, sub});
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[0].mLibrary, subLibrary);
    EXPECT_EQ(mLibrary->getChildCount(), 2u);
    // The count runs on from the first import, so 2 means that the second one announced nothing.
    EXPECT_EQ(recorder.count('LiAD'), 2);
}

TEST_F(CDatabaseImportTests, CancellingTheNameResetsTheImportAndKeepsWhatWasMade)
{
    CFolderX first = sNewFolder("First");
    CFolderX second = sNewFolder("Second");
    // The folders are handled in order of name, so "First" gets the first answer and "Second" the
    // cancel, although they are given the other way round.
    SScript::sGet().mNameAnswers = {SDatabaseInterface::kLibraryNameNew, SDatabaseInterface::kLibraryNameCancel};
    SKindRecorder recorder;
    sImportFolders({second, first});
    // The library of the fixture plus the one made for "First" before the cancel.
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 2u);
    EXPECT_NE(CDatabase::findMediaAssetLibraryForFolder(first), nullptr);
    EXPECT_EQ(CDatabase::findMediaAssetLibraryForFolder(second), nullptr);
    EXPECT_EQ(SScript::sGet().mCancels, 1);
    EXPECT_EQ(SScript::sGet().mStarts, 0);
    // The library for "First" stays in the database, but the cancelled import sends no 'LiAD' for
    // it.
    EXPECT_EQ(recorder.count('LiAD'), 0);
}

TEST_F(CDatabaseImportTests, TheReplaceAnswerRemovesTheLibraryOfThatName)
{
    CFolderX other = sNewFolder("Other");
    // The user types the name of the existing library.
    SDatabaseInterface::sGet().mAskLibraryNameChoice = [](CString* name, bool) {
        *name = CString("Library");
        return (UInt32) SDatabaseInterface::kLibraryNameReplace;
    };
    // Gives the old library an asset, so that the replacement also has to announce a removed
    // asset.
    addAsset("old.wav", false);
    SKindRecorder recorder;
    sImportFolders({other});
    EXPECT_EQ(recorder.count('LiRm'), 1);
    EXPECT_EQ(recorder.count('AsRm'), 1);
    // Still one library: the old one is gone and the new one has its name but the other folder.
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 1u);
    CMediaAssetLibrary* made = CDatabase::getMediaAssetLibraryAtIndex(0);
    EXPECT_EQ(made->getName(), CString("Library"));
    EXPECT_EQ(made->getFolder(), other);
    EXPECT_EQ(recorder.count('LiAD'), 1);
}

TEST_F(CDatabaseImportTests, ALibraryMadeByTheSameImportIsNeverReplaced)
{
    CFolderX first = sNewFolder("Dup");
    CFolderX second = sNewFolder("Dup");
    // The second answer asks to replace "Dup", but the only library of that name was made moments
    // before by this same import, so both must remain.
    SScript::sGet().mNameAnswers = {SDatabaseInterface::kLibraryNameNew, SDatabaseInterface::kLibraryNameReplace};
    SKindRecorder recorder;
    sImportFolders({first, second});
    EXPECT_EQ(recorder.count('LiRm'), 0);
    EXPECT_EQ(recorder.count('LiAD'), 2);
    const std::vector<SScript::SImport>& imports = SScript::sGet().mImports;
    ASSERT_EQ(imports.size(), 2u);
    // The two names are equal: either may come first.
    std::vector<CMediaAssetLibrary*> queued{imports[0].mLibrary, imports[1].mLibrary};
    // Looks each folder up in the database instead of relying on the order. Together with the last
    // check, this shows two libraries, one for each folder.
    for (const CFolderX& folder : {first, second})
        EXPECT_NE(std::find(queued.begin(), queued.end(), CDatabase::findMediaAssetLibraryForFolder(folder)),
                queued.end());
    EXPECT_NE(queued[0], queued[1]);
}

TEST_F(CDatabaseImportTests, UpdatingLibrariesRefreshesTheirAssetsAndImportsTheFoldersThatAreThere)
{
    // The file is there when the asset is made and is deleted behind its back, so its absence
    // shows only once the library is updated.
    CMediaAsset* asset = addAsset("Gone.wav");
    ::unlink((sPathOf(mFolder) + "/Gone.wav").c_str());
    CMediaAssetLibrary* away = CDatabase::addMediaAssetLibrary(sLibraryForm("Away", CString("/nonexistent/Away")), 0);
    SKindRecorder recorder;
    CDatabase::updateMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>(mLibrary));
    EXPECT_EQ(asset->getAvailability(), CMediaAsset::kAvailabilityMissing);
    EXPECT_EQ(recorder.count('AsUp'), 1);
    CDatabase::updateMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>(away));
    const std::vector<SScript::SImport>& imports = SScript::sGet().mImports;
    // The library whose folder does not exist queues no import, so the only entry comes from the
    // first update.
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].mLibrary, mLibrary);
    EXPECT_EQ(imports[0].mOptions, SFolderImportInterface::kModeWholeFolder);
    // Both updates start the import, even the second one, which queued nothing.
    EXPECT_EQ(SScript::sGet().mStarts, 2);
}

TEST_F(CDatabaseImportTests, ReconnectingMovesTheLibraryAndAnnouncesItAndItsChildren)
{
    CFolderX moved = sNewFolder("Moved");
    CFolderX movedChild = sNewFolder("Child", &moved);
    // The child has an empty path and only a folder name, so its folder follows from that of its
    // parent and moves along with it.
    CDictionaryX childForm = sLibraryForm("Child", CString());
    childForm.setString(CString("folderName"), CString("Child"));
    CMediaAssetLibrary* child = mLibrary->addChildLibrary(childForm, 0);
    SScript::sGet().mReconnectFolder = moved;
    SKindRecorder recorder;
    CDatabase::reconnectMediaAssetLibrary(mLibrary);
    EXPECT_EQ(mLibrary->getFolder(), moved);
    EXPECT_EQ(child->getFolder(), movedChild);
    // One event for each library, the parent before its child.
    EXPECT_EQ(recorder.mLibraries, (std::vector<const CMediaAssetLibrary*>{mLibrary, child}));

    // Nothing chosen, nothing changed.
    SDatabaseInterface::sGet().mChooseReconnectFolder = nullptr;
    CDatabase::reconnectMediaAssetLibrary(mLibrary);
    EXPECT_EQ(mLibrary->getFolder(), moved);
}

TEST_F(CDatabaseImportTests, AnUnsetInterfaceAnswersAsACancellingUser)
{
    SDatabaseInterface::sGet() = SDatabaseInterface();
    CString name("x");
    EXPECT_EQ(SDatabaseInterface::askLibraryNameChoice(&name, true), (UInt32) SDatabaseInterface::kLibraryNameCancel);
    // The flag starts as true, so the false expected below is the functions' own answer and not a
    // value copied from the flag.
    bool flag = true;
    EXPECT_FALSE(SDatabaseInterface::confirmRemoveMediaAssets(CMediaAssetArray(), &flag));
    EXPECT_FALSE(SDatabaseInterface::askMoveFilesToTrash(CMediaAssetArray(), &flag));
    EXPECT_FALSE(SDatabaseInterface::askRemoveFilesNow(1));
    CFolderX folder;
    EXPECT_FALSE(SDatabaseInterface::chooseReconnectFolder(mLibrary, &folder));
    CMediaAsset* asset = addAsset("Kept.wav");
    // The fixture's preference asks for confirmation, the unset interface declines, and the asset
    // stays in its library.
    CDatabase::removeMediaAssets(CMediaAssetArray(asset, false), true);
    EXPECT_TRUE(mLibrary->containsMediaAsset(asset));
}
