/*
 * Exercises CFile both as a value that holds a path and as the means to act on what lies there:
 * names, renaming, removal, size, permissions, locking, dates, aliases and comments. The tests
 * prepare files with the fixture's helpers or system calls, act through CFile, and often check the
 * outcome from outside, by the path or the file's contents. Queries that return no error give 0,
 * false or empty text for a missing file. A reported failure adds two texts to the SLogRecorder,
 * an error line and a path line. The last test checks the wording that CErrorRegistry gives to
 * POSIX errors.
 */
#include "FilesTestSupport.h"

#include "CErrorRegistry.h"
#include "SUniversalTime.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

UInt32 sGetHash(const CFile& file)
{
    // A fresh hasher for each file makes the value depend on that file alone, so two results can
    // be compared.
    CHasher hasher;
    file.hashInto(hasher);

    return hasher.getValue();
}

// Tests run as root in CI, and the superuser may write whatever the mode says.
bool sIsSuperuser()
{
    return geteuid() == 0;
}

} // namespace

using CFileTests = CFilesTest;

TEST_F(CFileTests, NamesItsPathAndParent)
{
    CFile file(CFilesystemPath(CString("/music/take.1.wav")));
    EXPECT_EQ(sUTF8(file.getName()), "take.1.wav");
    // Only the last extension goes, so the ".1" stays.
    EXPECT_EQ(sUTF8(file.getNameWithoutExtension()), "take.1");
    EXPECT_EQ(sPOSIX(file.getParentFolder()), "/music");
    EXPECT_EQ(sUTF8(file.getParentFolder().getName()), "music");

    CFile copy(file);
    CFile sameName(CFilesystemPath(CString("/other/take.1.wav")));
    EXPECT_TRUE(copy == file);
    EXPECT_EQ(sGetHash(copy), sGetHash(file));
    // Equality takes the whole path, while compareByName() looks at the name alone: these two
    // files are unequal and still compare as 0.
    EXPECT_FALSE(sameName == file);
    EXPECT_EQ(file.compareByName(sameName), 0);
    // "take" sorts before "zebra" although the folder "/a" sorts before "/music", so folders play
    // no part.
    EXPECT_EQ(file.compareByName(CFile(CFilesystemPath(CString("/a/zebra.wav")))), -1);
    EXPECT_EQ(CFile(CFilesystemPath(CString("/a/zebra.wav"))).compareByName(file), 1);
}

TEST_F(CFileTests, ReportsFailuresWithThePathLine)
{
    CFile file = getFile("missing.wav");
    SLogRecorder recorder;
    // An empty file has size 0 as well; only the log tells that this one could not be asked.
    EXPECT_EQ(file.getSize(), 0U);
    EXPECT_EQ(file.remove(), makePOSIXError(ENOENT));
    EXPECT_EQ(file.setPermissions(0644), makePOSIXError(ENOENT));
    EXPECT_EQ(file.setLocked(true), makePOSIXError(ENOENT));

    std::vector<std::string> texts = sRecordedErrorTexts();
    ASSERT_EQ(texts.size(), 8U);
    // Entry i describes texts 2i and 2i + 1, so the order must be that of the four calls above.
    // setLocked() fails already on reading the present flags, before it changes any.
    const char* whens[] = {"getting size", "removing file", "setting permissions", "getting flags when setting locked"};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_NE(texts[2 * i].find("CFile-POSIX.cpp - error \"No such file or directory\""), std::string::npos)
                << texts[2 * i];
        EXPECT_NE(texts[2 * i].find(std::string(" when ") + whens[i] + ", in "), std::string::npos) << texts[2 * i];
        EXPECT_EQ(texts[2 * i + 1], "    File: " + getPath("missing.wav"));
    }
}

TEST_F(CFileTests, RenamesWithinItsFolder)
{
    sWriteFile(getPath("b.wav"), "12345");
    CFile file = getFile("b.wav");
    // A rename changes only the object it is called on: this copy keeps the old path and from then
    // on names a file that is gone.
    CFile before(file);
    ASSERT_EQ(file.rename(CString("c.wav")), kNoError);
    EXPECT_EQ(sUTF8(file.getName()), "c.wav");
    EXPECT_EQ(sPOSIX(file), getPath("c.wav"));
    EXPECT_EQ(sPOSIX(before), getPath("b.wav"));
    EXPECT_FALSE(before.doesExist());
    EXPECT_EQ(file.getSize(), 5U);

    SLogRecorder recorder;
    // After a failed rename the object must keep its old name, or it would point at a file that
    // was never made.
    EXPECT_EQ(before.rename(CString("d.wav")), makePOSIXError(ENOENT));
    EXPECT_EQ(sUTF8(before.getName()), "b.wav");
    ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
    EXPECT_NE(sRecordedErrorTexts()[0].find(" when renaming file, in rename()"), std::string::npos);
}

TEST_F(CFileTests, RefusesNamesThatLeaveTheFolder)
{
    // The folder has to exist: otherwise "sub/x" could fail for want of it, and not because the
    // name holds a separator.
    std::filesystem::create_directory(getPath("sub"));
    sWriteFile(getPath("b.wav"), "x");
    CFile file = getFile("b.wav");
    // Given as units with a length, since a C string would end at the zero and leave the harmless
    // name "a".
    static const UInt16 sUnitsWithNUL[] = {'a', 0, 'b'};
    const CString names[] = {CString("sub/x"), CString("../x"), CString("/x"), CString(".."), CString("."),
            CString(""), CString(sUnitsWithNUL, 3, CString::kEncodingUTF16Native)};
    // Makes sure the zero survived the conversion; without it the last case would test an ordinary
    // name.
    ASSERT_EQ(names[6].getLength(), 3U);
    for (const CString& name : names) {
        SLogRecorder recorder;
        EXPECT_EQ(file.rename(name), makePOSIXError(EINVAL)) << sUTF8(name);
        EXPECT_EQ(sRecordedErrorTexts().size(), 2U) << sUTF8(name);
        EXPECT_EQ(sPOSIX(file), getPath("b.wav"));
        EXPECT_TRUE(file.doesExist());
    }
    EXPECT_TRUE(std::filesystem::is_empty(getPath("sub")));
}

TEST_F(CFileTests, ChecksExistenceAndSize)
{
    sWriteFile(getPath("five"), "12345");
    std::filesystem::create_directory(getPath("folder"));
    EXPECT_TRUE(getFile("five").doesExist());
    // Whatever lies at the path counts as existing, a folder too.
    EXPECT_TRUE(getFile("folder").doesExist());
    EXPECT_FALSE(getFile("none").doesExist());
    EXPECT_EQ(getFile("five").getSize(), 5U);

    ASSERT_EQ(getFile("five").remove(), kNoError);
    EXPECT_FALSE(std::filesystem::exists(getPath("five")));
}

TEST_F(CFileTests, GivesAndSetsPermissions)
{
    sWriteFile(getPath("f"), "");
    CFile file = getFile("f");
    ASSERT_EQ(file.setPermissions(0644), kNoError);
    // The value is the whole mode, file type included: 0x8000 marks a regular file and 0x1A4 is
    // octal 0644.
    EXPECT_EQ(file.getPermissions(), 0x81A4);
    EXPECT_EQ(getFile("none").getPermissions(), 0);
}

TEST_F(CFileTests, LocksByClearingWritePermissions)
{
    sWriteFile(getPath("f"), "data");
    CFile file = getFile("f");
    ASSERT_EQ(file.setPermissions(0764), kNoError);
    EXPECT_FALSE(file.isLocked());

    ASSERT_EQ(file.setLocked(true), kNoError);
    EXPECT_TRUE(file.isLocked());
    // Locking clears the write bits of owner, group and others: 0764 without 0222 is 0544. The
    // mask 07777 drops the file type.
    EXPECT_EQ(file.getPermissions() & 07777, 0544);
    ASSERT_EQ(file.setLocked(true), kNoError);
    EXPECT_EQ(file.getPermissions() & 07777, 0544);

    ASSERT_EQ(file.setLocked(false), kNoError);
    EXPECT_FALSE(file.isLocked());
    // Unlocking gives the write bit back to the owner alone, so a lock and unlock do not restore
    // the mode: the file began with 0764 and ends with 0744.
    EXPECT_EQ(file.getPermissions() & 07777, 0744);
    EXPECT_FALSE(getFile("none").isLocked());
}

TEST_F(CFileTests, RefusesToChangeALockedFileEvenForTheSuperuser)
{
    sWriteFile(getPath("f"), "data");
    CFile file = getFile("f");
    ASSERT_EQ(file.setLocked(true), kNoError);

    SLogRecorder recorder;
    // For renaming and removing, the kernel looks at the folder's permissions and not at the
    // file's, so EPERM here is CFile's own refusal of a locked file.
    EXPECT_EQ(file.rename(CString("g")), makePOSIXError(EPERM));
    EXPECT_EQ(file.remove(), makePOSIXError(EPERM));
    EXPECT_EQ(sRecordedErrorTexts().size(), 4U);
    EXPECT_TRUE(file.doesExist());
    EXPECT_EQ(sPOSIX(file), getPath("f"));
    EXPECT_EQ(sReadFile(getPath("f")), "data");
    // Shows that the mode alone would not have stopped the superuser, so the lock has to be
    // checked before the system is asked.
    if (sIsSuperuser()) {
        EXPECT_EQ(::access(getPath("f").c_str(), W_OK), 0) << "the kernel would have let the superuser write";
    }
}

TEST_F(CFileTests, GivesDatesSinceTheReferenceDate)
{
    sWriteFile(getPath("f"), "x");
    // 1000 seconds after 1 January 2001 00:00 UTC.
    struct timespec times[2] = {{978307200 + 1000, 500000000}, {978307200 + 1000, 500000000}};
    // Sets the access time from the first entry and the modification time from the second.
    // 978307200 is the reference date in Unix time, so 1000 seconds and the half from the
    // nanoseconds remain.
    ASSERT_EQ(::utimensat(AT_FDCWD, getPath("f").c_str(), times, 0), 0);
    CFile file = getFile("f");
    EXPECT_DOUBLE_EQ(file.getModificationDate(), 1000.5);

    // The birth time, where kept, is now; else the modification time stands in.
    Float64 creationDate = file.getCreationDate();
    Float64 now = SUniversalTime::getCurrent();
    EXPECT_TRUE((creationDate == 1000.5) || ((creationDate > now - 600) && (creationDate <= now + 1))) << creationDate;

    SLogRecorder recorder;
    // 0.0 is also the reference date itself, so only the log marks it as a failure.
    EXPECT_EQ(getFile("none").getModificationDate(), 0.0);
    EXPECT_EQ(getFile("none").getCreationDate(), 0.0);
    std::vector<std::string> texts = sRecordedErrorTexts();
    ASSERT_EQ(texts.size(), 4U);
    EXPECT_NE(texts[0].find(" when getting modification date"), std::string::npos);
    EXPECT_NE(texts[2].find(" when getting creation date"), std::string::npos);
}

TEST_F(CFileTests, KnowsHiddenFilesAndAliases)
{
    sWriteFile(getPath(".hidden"), "");
    sWriteFile(getPath("shown"), "");
    ASSERT_EQ(::symlink(getPath("shown").c_str(), getPath("alias").c_str()), 0);
    EXPECT_TRUE(getFile(".hidden").isHidden());
    EXPECT_FALSE(getFile("shown").isHidden());
    // A leading dot is not enough: where no file exists, the answer is false.
    EXPECT_FALSE(getFile(".none").isHidden());
    // The link itself is looked at and not its target, which is an ordinary file.
    EXPECT_TRUE(getFile("alias").isAliasFile());
    EXPECT_FALSE(getFile("shown").isAliasFile());
    EXPECT_FALSE(getFile("none").isAliasFile());
}

TEST_F(CFileTests, KeepsFinderCommentsLiterally)
{
    sWriteFile(getPath("a \"quoted\" \\ name"), "");
    CFile file = getFile("a \"quoted\" \\ name");
    // Tries an attribute of its own first. Only ENOTSUP skips the test; after any other failure it
    // runs on and shows the error there.
    if ((::setxattr(getPath("a \"quoted\" \\ name").c_str(), "user.probe", "", 0, 0) != 0) && (errno == ENOTSUP))
        GTEST_SKIP() << "the filesystem keeps no extended attributes";

    EXPECT_EQ(sUTF8(file.getFinderComment()), "");
    // Quotes, backslashes, a decomposed accent and script text have to come back byte for byte:
    // nothing may be escaped, normalized or taken as syntax.
    const std::string comments[] = {"say \"hello\" \\ end", "\\\"", "éte\u0301 ♪", "\"); do shell script \"x"};
    for (const std::string& comment : comments) {
        ASSERT_EQ(file.setFinderComment(sText(comment)), kNoError);
        EXPECT_EQ(sUTF8(file.getFinderComment()), comment);
    }
    ASSERT_EQ(file.setFinderComment(CString::mEmpty), kNoError);
    EXPECT_EQ(sUTF8(file.getFinderComment()), "");

    // The setter returns the error of a missing file, while the getter can only give empty text.
    EXPECT_EQ(getFile("none").setFinderComment(CString("x")), makePOSIXError(ENOENT));
    EXPECT_EQ(sUTF8(getFile("none").getFinderComment()), "");
}

// A name may hold a line break: the path line stays one line.
TEST_F(CFileTests, ReportsANameWithALineBreakOnOneLine)
{
    CFile file = getFile("Take 1\n*** ERROR ***.wav");
    SLogRecorder recorder;
    EXPECT_EQ(file.remove(), makePOSIXError(ENOENT));
    std::vector<std::string> texts = sRecordedErrorTexts();
    ASSERT_EQ(texts.size(), 2U);
    // The break appears as a backslash and an "n", so that a name cannot begin a log line that
    // reads like an entry of its own.
    EXPECT_EQ(texts[1], "    File: " + getPath("Take 1\\n*** ERROR ***.wav"));
}

// The causes a user can do something about read as a sentence, with the system's own words after it.
TEST(CFileErrorTextTests, SayWhyAFileCannotBeWritten)
{
    struct SCase {
        int mCode;
        const char* mExpected;
    };
    // EISDIR has no sentence of its own, so the system's words stand alone and without brackets.
    const SCase cases[] = {
            {ENOSPC, "The disk is full (No space left on device)"},
            {EDQUOT, "The disk space allowed to this user is used up (Disk quota exceeded)"},
            {EROFS, "The disk is read-only (Read-only file system)"},
            {EACCES, "The folder or the file is read-only, or closed to this user (Permission denied)"},
            {EISDIR, "Is a directory"},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sUTF8(CErrorRegistry::getMessage(makePOSIXError(testCase.mCode))), testCase.mExpected);
}
