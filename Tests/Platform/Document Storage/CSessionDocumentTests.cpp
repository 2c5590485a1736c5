/*
 * Runs document saving and reading against real files in temporary folders, with a settable clock
 * behind the temporary names. A small session class passes its file, a store callback and itself
 * to the write call, and keeps the archive it read so that later checks can still query it. The
 * tests compare whole file bytes, folder listings, permissions, the modified flag and the
 * recent-items list after each outcome. The failing save runs in a child process, because it
 * lowers a limit that holds for the whole process.
 */
#include "CSessionDocument.h"

#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CReadArchive.h"
#include "CRecentItemsRegistry.h"
#include "CSession.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "CWriteArchive.h"
#include "DocumentStorageTestSupport.h"
#include "STemporaryFolder.h"
#include "SUniversalTime.h"
#include "TestUniversalTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace DocumentStorageTestSupport;

namespace {

// A session whose document holds one text, or, when asked, far more data than a small file-size limit lets
// through.
class CTextSession : public CSession {
public:
    using CSession::CSession;

    SError handleEvent(const CEvent& event) override { return CEvent::kNotHandledError; }
    // The archive stays in mArchive after the call, so text() can still read from it once the file
    // has been replaced. Reading is finished only on success; a failed read returns its error with
    // the step name kept for the tests.
    SError readFromFile() override
    {
        CString failedStep;
        SError error = CSessionDocument::openForReading(getFile(), mArchive, failedStep);
        mFailedStep = failedStep;
        if (error == kNoError)
            CSessionDocument::finishReading(*this);
        return error;
    }
    // Passes this twice: as the session being saved and as the user data that sStore casts back.
    SError writeToFile() override
    {
        CString failedStep;
        SError error = CSessionDocument::write(*this, sStore, this, failedStep);
        mFailedStep = failedStep;
        return error;
    }
    CString getFileExtension() const override { return CString("snsf"); }

    // Looks the text up in the archive at each call instead of caching it, which is how the tests
    // notice whether a save disturbed an archive that was already read. Without an archive the
    // result is empty.
    std::string text() const
    {
        return mArchive ? std::string(mArchive->mArchive.getRootDictionary()->getString(CString("text"), CString()).getCString())
                        : std::string();
    }

    std::string mText = "new";
    bool mIsLarge = false;
    CString mFailedStep;
    std::unique_ptr<SSessionReadArchive> mArchive;

private:
    static void sStore(CDictionaryX& root, const CDocumentContext& context, void* userData)
    {
        const auto& session = *static_cast<const CTextSession*>(userData);
        root.setString(CString("text"), CString(session.mText.c_str()));
        // The large variant adds 40 blocks of 4096 bytes, 163840 in all, well over the 65536-byte
        // limit set by the failing save.
        for (UInt32 i = 0; session.mIsLarge && (i < 40); i++)
            root.setData(CString(i), CData((UInt32) 4096));
    }
};

std::string sText(const CString& text)
{
    return std::string(text.getCString());
}

CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

// The bytes of an archive holding the one text, as a session saves it.
std::string sDocument(const std::string& text)
{
    CData data;
    {
        // The block ends the archive's life before the bytes are taken. The reference width must
        // be the one sessions save with, or the comparison with a saved file would fail on equal
        // content.
        CWriteArchive archive(data, 0, CSessionDocument::kReferenceWidthCode);
        archive.open();
        archive.getRootDictionary()->setString(CString("text"), CString(text.c_str()));
        archive.close();
    }
    return sBytes(data);
}

std::vector<std::string> sNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Registers the recent-items category for one test and clears it on leaving the scope, so that
// entries do not carry over into the next test.
struct SRecentDocuments {
    SRecentDocuments() { CRecentItemsRegistry::registerCategory(CSessionDocument::kRecentItemsCategory, CString("Docs")); }
    ~SRecentDocuments() { CRecentItemsRegistry::clearCategory(CSessionDocument::kRecentItemsCategory); }

    static std::string first()
    {
        return (CRecentItemsRegistry::getItemCount(CSessionDocument::kRecentItemsCategory) == 0) ? std::string() :
                sText(CRecentItemsRegistry::getItemNameAtIndex(CSessionDocument::kRecentItemsCategory, 0));
    }
};

} // namespace

TEST(CSessionDocumentTests, TheTemporaryNameCountsUpFromTheWholeSecondsWhileTaken)
{
    STemporaryFolder folder;
    CFileX document = sFileAt(folder.mPath + "/Session.snsf");
    // The fraction is dropped: 1000.75 gives the suffix 1000.
    TestClock::setUniversalTime(1000.75);
    struct SCase {
        const char* mTaken;
        const char* mChosen;
    } cases[] = {{nullptr, ".tempSave"}, {".tempSave", ".tempSave1000"}, {".tempSave1000", ".tempSave1001"},
                 {".tempSave1001", ".tempSave1002"}};
    // The files made by earlier rounds stay, so the cases depend on their order. By the third
    // round both .tempSave and .tempSave1000 are taken, and the count moves on to 1001.
    for (const SCase& testCase : cases) {
        if (testCase.mTaken != nullptr)
            sSave("taken", folder.mPath + "/" + testCase.mTaken);
        EXPECT_EQ(sText(CSessionDocument::chooseTemporaryFile(document).getName()), testCase.mChosen);
    }

    // A link that names nothing still holds its name.
    STemporaryFolder other;
    // An existence check that follows links would report this name as free, since the target is
    // missing.
    ASSERT_EQ(symlink((other.mPath + "/nowhere").c_str(), (other.mPath + "/.tempSave").c_str()), 0);
    EXPECT_EQ(sText(CSessionDocument::chooseTemporaryFile(sFileAt(other.mPath + "/S.snsf")).getName()),
              ".tempSave1000");
}

TEST(CSessionDocumentTests, SavingReplacesTheDocumentWithItsPermissionsAndLeavesTheLeftoverAlone)
{
    SRecentDocuments recent;
    STemporaryFolder folder;
    std::string path = folder.mPath + "/Session.snsf";
    sSave(sDocument("old"), path);
    // 0640 differs from the mode a new file usually gets, so a replacement that did not carry the
    // permissions over would show below.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    sSave("a killed save", folder.mPath + "/.tempSave");
    TestClock::setUniversalTime(5000.0);

    CTextSession session(sFileAt(path));
    ASSERT_EQ(session.readFromFile(), kNoError);
    EXPECT_EQ(session.text(), "old");
    session.setDirty(true);
    session.mText = "saved";
    ASSERT_EQ(session.writeToFile(), kNoError);

    EXPECT_EQ(sLoad(path), sDocument("saved"));
    EXPECT_EQ(sLoad(folder.mPath + "/.tempSave"), "a killed save");
    // The listing also proves that the save's own temporary file is gone, while the leftover
    // .tempSave remains.
    EXPECT_EQ(sNames(folder.mPath), (std::vector<std::string>{".tempSave", "Session.snsf"}));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The archive read before goes on reading the old bytes.
    EXPECT_EQ(session.text(), "old");
    EXPECT_FALSE(session.isDirty());
    EXPECT_TRUE(session.getFile().doesExist());
    EXPECT_EQ(SRecentDocuments::first(), "Session.snsf");
}

TEST(CSessionDocumentTests, ANewDocumentIsWrittenInPlace)
{
    SRecentDocuments recent;
    STemporaryFolder folder;
    std::string path = folder.mPath + "/New.sncf";
    CTextSession session(sFileAt(path));
    session.setDirty(true);
    ASSERT_EQ(session.writeToFile(), kNoError);
    // With no earlier document to protect, the folder must end up holding the new file alone.
    EXPECT_EQ(sNames(folder.mPath), (std::vector<std::string>{"New.sncf"}));
    EXPECT_EQ(sLoad(path), sDocument("new"));
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(SRecentDocuments::first(), "New.sncf");
}

// Exits with 0 when the save failed at the close and left the document, the folder and the flag as they were.
void sSaveBeyondTheFileSizeLimit(const std::string& path, const std::string& folder)
{
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    CTextSession session(sFileAt(path));
    session.setDirty(true);
    session.mIsLarge = true;
    SError error = session.writeToFile();
    bool isKept = (sLoad(path) == sDocument("old")) && (sNames(folder).size() == 1);
    // Leaves at once without running destructors or exit handlers, as this is a child of the test
    // process. The exit code is the one result the parent sees, so all conditions are folded into
    // it.
    _exit(((error != kNoError) && isKept && session.isDirty() && (sText(session.mFailedStep) == "closing archive")) ?
            0 : 1);
}

TEST(CSessionDocumentTests, AFailedSaveLeavesTheDocumentAndTheModifiedFlag)
{
    STemporaryFolder folder;
    std::string path = folder.mPath + "/Session.snsf";
    sSave(sDocument("old"), path);
    // The writes stop at a file-size limit, as on a full disk.
    EXPECT_EXIT(sSaveBeyondTheFileSizeLimit(path, folder.mPath), testing::ExitedWithCode(0), "");
}

TEST(CSessionDocumentTests, ReadingNamesWhatFailed)
{
    SRecentDocuments recent;
    STemporaryFolder folder;
    struct SCase {
        const char* mBytes;
        SError mError;
        const char* mStep;
    } cases[] = {{nullptr, kSessionFileDoesNotExistError, "reading from file"},
                 {"not an archive, but long enough to look like one at first", 0, "opening read archive"}};
    // The missing-file case must come first, because the second case creates the file at the same
    // path. An mError of 0 means that any error will do.
    for (const SCase& testCase : cases) {
        std::string path = folder.mPath + "/Broken.snsf";
        if (testCase.mBytes != nullptr)
            sSave(testCase.mBytes, path);
        CTextSession session(sFileAt(path));
        // Set beforehand so that a failed read which cleared the flag would be caught.
        session.setDirty(true);
        SError error = session.readFromFile();
        EXPECT_NE(error, kNoError);
        if (testCase.mError != 0) {
            EXPECT_EQ(error, testCase.mError);
        }
        EXPECT_EQ(sText(session.mFailedStep), testCase.mStep);
        EXPECT_TRUE(session.isDirty());
        EXPECT_EQ(SRecentDocuments::first(), "");
    }
}

TEST(CSessionDocumentTests, TwoSessionsReadOneDocumentAtOnce)
{
    STemporaryFolder folder;
    std::string path = folder.mPath + "/Shared.snsf";
    sSave(sDocument("shared"), path);
    CTextSession first(sFileAt(path)), second(sFileAt(path));
    ASSERT_EQ(first.readFromFile(), kNoError);
    ASSERT_EQ(second.readFromFile(), kNoError);
    EXPECT_EQ(second.text(), "shared");
    // The first one's save leaves what the second one read as it was.
    first.mText = "changed";
    // The save replaces the file while both archives are in use; each must go on giving the old
    // text, the saving session's own included.
    ASSERT_EQ(first.writeToFile(), kNoError);
    EXPECT_EQ(second.text(), "shared");
    EXPECT_EQ(first.text(), "shared");
}
