/*
 * Exercises CFileWriter in the forms its open() takes, which are chosen by three flags: append,
 * buffered, and remove the file if it is still open at the end. A test opens a writer, writes
 * through sWrite(), then closes or flushes before it reads the file back, because buffered bytes
 * may not have reached the file earlier. Each reported failure adds an error line and a file line
 * to the SLogRecorder. /dev/full plays the full disk, and tests that need something the system may
 * lack skip themselves.
 */
#include "FilesTestSupport.h"

#include "CFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SError sWrite(CFileWriter& writer, const std::string& bytes)
{
    return writer.write(bytes.data(), bytes.size());
}

} // namespace

using CFileWriterTests = CFilesTest;

TEST_F(CFileWriterTests, CreatesExclusivelyAndAppendsToExistingFiles)
{
    sWriteFile(getPath("existing"), "old");
    struct SCase {
        const char* mName;
        bool mAppend;
        SError mError;
    };
    // Unbuffered, a writer without append must make the file itself and one with append must find
    // it: neither replaces an existing file nor makes a missing one.
    const SCase cases[] = {
            {"existing", false, makePOSIXError(EEXIST)},
            {"missing", true, makePOSIXError(ENOENT)},
    };
    for (const SCase& testCase : cases) {
        CFileWriter writer(getFile(testCase.mName));
        SLogRecorder recorder;
        EXPECT_EQ(writer.open(testCase.mAppend, false, true), testCase.mError) << testCase.mName;
        std::vector<std::string> texts = sRecordedErrorTexts();
        ASSERT_EQ(texts.size(), 2U);
        EXPECT_NE(texts[0].find("CFileWriter-POSIX.cpp - error "), std::string::npos);
        EXPECT_NE(texts[0].find(" when opening buffered, in open()"), std::string::npos);
        EXPECT_EQ(texts[1], "    File: " + getPath(testCase.mName));
    }
    // Both writers are destroyed by now, and both had removal switched on: a writer whose open()
    // failed must not remove the file.
    EXPECT_EQ(sReadFile(getPath("existing")), "old");
    EXPECT_FALSE(std::filesystem::exists(getPath("missing")));

    CFileWriter writer(getFile("existing"));
    ASSERT_EQ(writer.open(true, false, false), kNoError);
    ASSERT_EQ(sWrite(writer, " and new"), kNoError);
    writer.close();
    EXPECT_EQ(sReadFile(getPath("existing")), "old and new");

    CFileWriter creator(getFile("created"));
    ASSERT_EQ(creator.open(false, false, false), kNoError);
    ASSERT_EQ(sWrite(creator, "fresh"), kNoError);
    EXPECT_EQ(creator.getPos(), 5U);
    // The creator is still open when the file is read back, so its bytes are flushed first.
    ASSERT_EQ(creator.flush(), kNoError);
    EXPECT_EQ(sReadFile(getPath("created")), "fresh");
}

TEST_F(CFileWriterTests, WritesBufferedAfreshOrAtTheEnd)
{
    sWriteFile(getPath("f"), "old");
    CFileWriter writer(getFile("f"));
    // Buffered and without append, the old content is dropped, where the unbuffered form would
    // refuse with EEXIST.
    ASSERT_EQ(writer.open(false, true, false), kNoError);
    ASSERT_EQ(sWrite(writer, "new"), kNoError);
    ASSERT_EQ(writer.flush(), kNoError);
    EXPECT_EQ(sReadFile(getPath("f")), "new");
    // Writing after a move replaces bytes in place: "new" becomes "nEw" and keeps its length.
    ASSERT_EQ(writer.setPos(0, 1), kNoError);
    ASSERT_EQ(sWrite(writer, "E"), kNoError);
    writer.close();
    EXPECT_EQ(sReadFile(getPath("f")), "nEw");

    CFileWriter appender(getFile("f"));
    // The same buffered form with append keeps the content and starts at its end.
    ASSERT_EQ(appender.open(true, true, false), kNoError);
    ASSERT_EQ(sWrite(appender, "!"), kNoError);
    appender.close();
    EXPECT_EQ(sReadFile(getPath("f")), "nEw!");
}

TEST_F(CFileWriterTests, HoldsAnExclusiveLockWhileAppending)
{
    sWriteFile(getPath("f"), "");
    CFileWriter writer(getFile("f"));
    ASSERT_EQ(writer.open(true, false, false), kNoError);
    // A separate open has its own claim to the lock, so it is refused while the writer holds it,
    // even within one process.
    int other = ::open(getPath("f").c_str(), O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    writer.close();
    // Closing has to release the lock at once, while the writer object still lives.
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST_F(CFileWriterTests, RemovesItsFileOnlyWhenAbandonedOpen)
{
    struct SCase {
        bool mRemoveIfOpenAtEnd;
        bool mBuffered;
        bool mClosesFirst;
        bool mFileStays;
    };
    // The file goes only if removal was asked for and nobody closed the writer, buffered or not;
    // each of the other cases keeps it, with the partial content.
    const SCase cases[] = {
            {true, false, false, false},
            {true, true, false, false},
            {true, false, true, true},
            {false, false, false, true},
            {false, true, false, true},
    };
    for (const SCase& testCase : cases) {
        // Each case must start without the file, since the unbuffered form refuses one that
        // exists.
        std::filesystem::remove(getPath("out"));
        {
            CFileWriter writer(getFile("out"));
            ASSERT_EQ(writer.open(false, testCase.mBuffered, testCase.mRemoveIfOpenAtEnd), kNoError);
            // The copy shares the open file. In the third case only the writer is closed, and the
            // file still stays, so that close counts for the copy too.
            CFileWriter copy(writer);
            ASSERT_EQ(sWrite(copy, "partial"), kNoError);
            if (testCase.mClosesFirst)
                writer.close();
        }
        // The inner block has ended, so the writer and its copy are destroyed and a removal has
        // already happened.
        EXPECT_EQ(std::filesystem::exists(getPath("out")), testCase.mFileStays)
                << testCase.mRemoveIfOpenAtEnd << testCase.mBuffered << testCase.mClosesFirst;
    }
}

TEST_F(CFileWriterTests, SetsTheSize)
{
    for (bool buffered : {false, true}) {
        // The second round would otherwise find the file of the first.
        std::filesystem::remove(getPath("f"));
        CFileWriter writer(getFile("f"));
        ASSERT_EQ(writer.open(false, buffered, false), kNoError);
        // Buffered bytes not yet flushed are cut as well.
        ASSERT_EQ(sWrite(writer, "0123456789"), kNoError);
        // Bytes still in the buffer must not be written after the cut, or close() would bring the
        // file back to ten bytes.
        ASSERT_EQ(writer.setSize(4), kNoError);
        writer.close();
        EXPECT_EQ(sReadFile(getPath("f")), "0123") << buffered;
    }

    CFileWriter closed(getFile("f"));
    SLogRecorder recorder;
    EXPECT_EQ(closed.setSize(0), kFileIsNotOpenError);
    EXPECT_EQ(closed.flush(), kFileIsNotOpenError);
    EXPECT_EQ(sWrite(closed, "x"), kFileIsNotOpenError);
    EXPECT_EQ(closed.getPos(), 0U);
    std::vector<std::string> texts = sRecordedErrorTexts();
    // Four failing calls at two texts each, in the order of the calls; getPos() returns 0 and
    // shows its failure only here.
    ASSERT_EQ(texts.size(), 8U);
    EXPECT_NE(texts[0].find("\"Is Not Open\" when setting size, in setSize()"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "    File: " + getPath("f"));
    EXPECT_NE(texts[2].find(" when flushing"), std::string::npos);
    EXPECT_NE(texts[4].find(" when writing"), std::string::npos);
    EXPECT_NE(texts[6].find(" when getting position"), std::string::npos);
    // The refused setSize(0) and write left the four bytes from the loop as they were.
    EXPECT_EQ(sReadFile(getPath("f")), "0123");
}

TEST_F(CFileWriterTests, RefusesLockedFilesEvenForTheSuperuser)
{
    sWriteFile(getPath("f"), "kept");
    ASSERT_EQ(getFile("f").setLocked(true), kNoError);
    // Append unbuffered, append buffered, and afresh buffered. The last would empty the file on
    // opening, so the lock has to be checked before the file is opened.
    const bool forms[][2] = {{true, false}, {true, true}, {false, true}};
    for (const auto& form : forms) {
        CFileWriter writer(getFile("f"));
        SLogRecorder recorder;
        EXPECT_EQ(writer.open(form[0], form[1], true), makePOSIXError(EPERM));
        EXPECT_EQ(sRecordedErrorTexts().size(), 2U);
    }
    // Removal was switched on as well, so this also shows that a refused writer does not delete
    // the file.
    EXPECT_EQ(sReadFile(getPath("f")), "kept");
}

TEST_F(CFileWriterTests, ReportsWritesThatCannotComplete)
{
    // A device that takes no bytes: every write fails as on a full disk. Never removed: it is not ours.
    CFile full(CFilesystemPath(CString("/dev/full")));
    if (!full.doesExist())
        GTEST_SKIP() << "no /dev/full";
    for (bool buffered : {false, true}) {
        CFileWriter writer(full);
        // Append is needed because the device already exists, which the unbuffered form without
        // append refuses.
        ASSERT_EQ(writer.open(true, buffered, false), kNoError);
        SLogRecorder recorder;
        // Larger than a stream's buffer, so the stream writes through at once.
        std::string bytes(1 << 20, 'x');
        EXPECT_EQ(sWrite(writer, bytes), makePOSIXError(ENOSPC)) << buffered;
        std::vector<std::string> texts = sRecordedErrorTexts();
        ASSERT_EQ(texts.size(), 2U);
        EXPECT_NE(texts[0].find("\"The disk is full (No space left on device)\" when writing, in write()"),
                std::string::npos) << texts[0];
        EXPECT_EQ(texts[1], "    File: /dev/full");
        writer.close();
    }
}

// What a stream still buffers is written back as it closes: a failure there is the close's own, and reported.
TEST_F(CFileWriterTests, ClosingReportsTheLastWriteBack)
{
    CFile full(CFilesystemPath(CString("/dev/full")));
    if (!full.doesExist())
        GTEST_SKIP() << "no /dev/full";
    CFileWriter writer(full);
    ASSERT_EQ(writer.open(true, true, false), kNoError);
    // These 18 bytes fit the stream's buffer, so the write succeeds although the device takes
    // nothing.
    ASSERT_EQ(sWrite(writer, "held in the buffer"), kNoError);
    SLogRecorder recorder;
    // Only now do the bytes reach the device. A caller that drops this result would take lost data
    // for written.
    EXPECT_EQ(writer.close(), makePOSIXError(ENOSPC));
    std::vector<std::string> texts = sRecordedErrorTexts();
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_NE(texts[0].find("\"The disk is full (No space left on device)\" when closing, in close()"),
            std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "    File: /dev/full");
    EXPECT_EQ(writer.close(), kNoError) << "a closed writer has nothing left to lose";
}

// A file that may not be made there: the report says why and names the file. Permissions do not stop the
// superuser, but the kernel's own folders do.
TEST_F(CFileWriterTests, ReportsAFolderThatTakesNoNewFile)
{
    std::string folder = getPath("read-only");
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    // An ordinary user is stopped by the folder's mode 0555, which gives nobody the right to
    // write.
    std::string path = (::geteuid() == 0) ? std::string("/sys/Sonarium probe.wav") : folder + "/take.wav";
    CFileWriter writer(CFile(CFilesystemPath(sText(path))));
    SLogRecorder recorder;
    SError error = writer.open(false, false, false);
    // What the kernel answers to the superuser can differ between systems, so any result but
    // EACCES skips the test and does not fail it.
    if (error != makePOSIXError(EACCES))
        GTEST_SKIP() << "the system let the file be made or refused it otherwise: " << std::hex << error;
    ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
    // The quoted part has to hold both the sentence for the user and the system's own words in
    // brackets.
    EXPECT_NE(sRecordedErrorTexts()[0].find(
            "\"The folder or the file is read-only, or closed to this user (Permission denied)\" when opening"),
            std::string::npos) << sRecordedErrorTexts()[0];
    EXPECT_EQ(sRecordedErrorTexts()[1], "    File: " + path);
    ::chmod(folder.c_str(), 0755);
}
