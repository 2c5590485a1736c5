/*
 * Exercises CFileReader on real files, a pipe and a sparse file of over 3 GiB: reading,
 * positioning, locking, whole-file reads and memory maps. Most tests write a file with
 * sWriteFile(), open a reader on it buffered or unbuffered, and compare bytes, position and error;
 * where both forms must agree, a loop runs the same steps over each. Calls that should fail run
 * under an SLogRecorder made after the setup, and each reported failure adds two texts to it, the
 * error line and then the file line.
 */
#include "FilesTestSupport.h"

#include "CData.h"
#include "CFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// True when another open of the file can take an exclusive lock at once.
bool sCanLock(const std::string& path)
{
    // flock() locks belong to the open file description, so this separate open competes with a
    // reader's lock even within the same process.
    int descriptor = ::open(path.c_str(), O_RDONLY);
    // LOCK_NB makes a held lock fail at once instead of blocking the test. A lock won here goes
    // again with the close below, so the probe leaves nothing behind.
    bool canLock = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);

    return canLock;
}

std::string sRead(CFileReader& reader, UInt64 length, SError& error)
{
    // The result has the requested length even when the read comes up short, so its size says
    // nothing about how much was read; only error does.
    std::string bytes(length, '\0');
    error = reader.readData(bytes.data(), length);

    return bytes;
}

} // namespace

using CFileReaderTests = CFilesTest;

TEST_F(CFileReaderTests, EndsAtTheEndOfTheFileWithoutAReport)
{
    sWriteFile(getPath("ten"), "0123456789");
    for (bool buffered : {false, true}) {
        CFileReader reader(getFile("ten"));
        ASSERT_EQ(reader.open(buffered), kNoError);
        SLogRecorder recorder;
        SError error;
        EXPECT_EQ(sRead(reader, 10, error), "0123456789");
        EXPECT_EQ(error, kNoError);
        // Reading exactly ten of ten bytes is no error. The end shows only once a byte beyond it
        // is asked for.
        sRead(reader, 1, error);
        EXPECT_EQ(error, kEndOfDataError) << buffered;
        EXPECT_EQ(error, makeOSStatusError(-39));

        // From position 7 only three of the four bytes asked for exist, so a read that is partly
        // satisfied also counts as the end of data.
        ASSERT_EQ(reader.setPos(0, 7), kNoError);
        sRead(reader, 4, error);
        EXPECT_EQ(error, kEndOfDataError);
        // Unlike use while closed, running out of data is returned to the caller but not logged.
        EXPECT_TRUE(SLogRecorder::getErrors().empty()) << buffered;
    }
}

TEST_F(CFileReaderTests, PositionsFromStartCurrentAndEnd)
{
    sWriteFile(getPath("ten"), "0123456789");
    struct SCase {
        // Whence 0 counts from the start, 1 from the current position and 2 from the end: in a
        // file of ten bytes, {1, 2} leads from 5 to 7 and {2, -1} leads to 9.
        UInt32 mWhence;
        SInt64 mOffset;
        UInt64 mPosition;
    };
    // Each from position 5; an unknown whence counts from the start.
    const SCase cases[] = {{0, 3, 3}, {1, 2, 7}, {1, -5, 0}, {2, -1, 9}, {2, 0, 10}, {7, 4, 4}};
    for (bool buffered : {false, true}) {
        CFileReader reader(getFile("ten"));
        ASSERT_EQ(reader.open(buffered), kNoError);
        for (const SCase& testCase : cases) {
            // Goes back to 5 each time, since the cases with whence 1 would otherwise depend on
            // where the case before them ended.
            ASSERT_EQ(reader.setPos(0, 5), kNoError);
            EXPECT_EQ(reader.setPos(testCase.mWhence, testCase.mOffset), kNoError);
            EXPECT_EQ(reader.getPos(), testCase.mPosition) << testCase.mWhence << " " << testCase.mOffset;
        }
        SLogRecorder recorder;
        EXPECT_EQ(reader.setPos(0, -1), makePOSIXError(EINVAL));
        ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
        EXPECT_NE(sRecordedErrorTexts()[0].find(" when setting position, in setPos()"), std::string::npos);
    }
}

TEST_F(CFileReaderTests, ReportsUseWhileClosed)
{
    sWriteFile(getPath("f"), "x");
    CFileReader reader(getFile("f"));
    SLogRecorder recorder;
    char byte;
    EXPECT_EQ(reader.readData(&byte, 1), kFileIsNotOpenError);
    EXPECT_EQ(reader.setPos(0, 0), kFileIsNotOpenError);
    // getPos() has no error to return, so a closed reader gives 0 and the failure shows only in
    // the log.
    EXPECT_EQ(reader.getPos(), 0U);
    std::vector<std::string> texts = sRecordedErrorTexts();
    // Three failing calls at two texts each: the error lines stand at 0, 2 and 4, the file lines
    // at 1, 3 and 5.
    ASSERT_EQ(texts.size(), 6U);
    EXPECT_NE(texts[0].find("CFileReader-POSIX.cpp - error \"Is Not Open\" when reading data"), std::string::npos);
    EXPECT_NE(texts[4].find(" when getting position"), std::string::npos);
    EXPECT_EQ(texts[5], "    File: " + getPath("f"));
    // Closing a reader that is not open is no error, however often it is done.
    EXPECT_EQ(reader.close(), kNoError);
    EXPECT_EQ(reader.close(), kNoError);
}

TEST_F(CFileReaderTests, OpeningRewindsOrTakesItsOwnState)
{
    sWriteFile(getPath("ten"), "0123456789");
    CFileReader reader(getFile("ten"));
    ASSERT_EQ(reader.open(false), kNoError);
    SError error;
    sRead(reader, 4, error);
    ASSERT_EQ(reader.open(false), kNoError);
    EXPECT_EQ(reader.getPos(), 0U);

    // A copy shares the descriptor and its position until it opens anew.
    sRead(reader, 2, error);
    // The reader stands at 2 here, so the copy reads on with "23" and thereby moves both to 4.
    CFileReader copy(reader);
    EXPECT_EQ(sRead(copy, 2, error), "23");
    EXPECT_EQ(reader.getPos(), 4U);
    // The copy now has a handle of its own: it reads from 0 while the reader stays at 4 and goes
    // on with "456".
    ASSERT_EQ(copy.open(true), kNoError);
    EXPECT_EQ(sRead(copy, 3, error), "012");
    EXPECT_EQ(sRead(reader, 3, error), "456");

    // Changing form closes the other handle.
    ASSERT_EQ(reader.open(true), kNoError);
    EXPECT_EQ(sRead(reader, 2, error), "01");
}

TEST_F(CFileReaderTests, HoldsAnExclusiveLockWhileOpenUnbuffered)
{
    sWriteFile(getPath("f"), "x");
    CFileReader reader(getFile("f"));
    ASSERT_EQ(reader.open(true), kNoError);
    // The buffered form takes no lock, so the same reader has to take one when it is reopened
    // unbuffered below.
    EXPECT_TRUE(sCanLock(getPath("f")));
    ASSERT_EQ(reader.open(false), kNoError);
    EXPECT_FALSE(sCanLock(getPath("f")));
    reader.close();
    EXPECT_TRUE(sCanLock(getPath("f")));
}

TEST_F(CFileReaderTests, WaitsForTheLockOfAnotherHolder)
{
    sWriteFile(getPath("f"), "x");
    int holder = ::open(getPath("f").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::atomic<bool> isOpen(false);
    std::thread thread([&] {
        CFileReader reader(getFile("f"));
        // Blocks inside open() until the holder lets go. The flag is atomic because the test's own
        // thread reads it meanwhile.
        isOpen = reader.open(false) == kNoError;
    });
    // The reader cannot have the lock while the holder keeps it; then it gets it.
    EXPECT_FALSE(isOpen);
    ::close(holder);
    // Joining has to wait until the holder is closed: before that the thread is stuck in open(),
    // and the test would hang.
    thread.join();
    EXPECT_TRUE(isOpen);
}

TEST_F(CFileReaderTests, ReadsWholeFiles)
{
    // The explicit length keeps the zero byte and the "b" after it; a plain literal would end at
    // the zero.
    sWriteFile(getPath("f"), std::string("a\0b", 3));
    SError error;
    CData data = CFileReader::readFileData(getFile("f"), error);
    EXPECT_EQ(error, kNoError);
    ASSERT_EQ(data.getSize(), 3U);
    EXPECT_EQ(std::memcmp(data.getBytePtr(), "a\0b", 3), 0);

    sWriteFile(getPath("empty"), "");
    // An empty file gives the same empty data as a missing one, so callers must tell the two apart
    // by error.
    data = CFileReader::readFileData(getFile("empty"), error);
    EXPECT_EQ(error, kNoError);
    EXPECT_TRUE(data.isEmpty());

    SLogRecorder recorder;
    data = CFileReader::readFileData(getFile("none"), error);
    EXPECT_EQ(error, makePOSIXError(ENOENT));
    EXPECT_TRUE(data.isEmpty());
    ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
    EXPECT_NE(sRecordedErrorTexts()[0].find(" when opening buffered, in open()"), std::string::npos);

    CFileReader reader(getFile("f"));
    ASSERT_EQ(reader.open(false), kNoError);
    // Asking for five of three bytes gives no data at all, not the three that exist.
    data = reader.readData(5, error);
    EXPECT_EQ(error, kEndOfDataError);
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(CFileReaderTests, ReadsOnAcrossShortReads)
{
    // A pipe hands over what its writer has written so far, so one read gives fewer bytes than asked.
    ASSERT_EQ(::mkfifo(getPath("pipe").c_str(), 0600), 0);
    std::string expected;
    // Makes 6890 digits and 2000 commas, 8890 bytes in all, which the writer sends in 1270 pieces
    // of seven.
    for (int i = 0; i < 2000; i++)
        expected += std::to_string(i) + ",";
    // The writer needs a thread of its own, as opening one end of a named pipe blocks until the
    // other end is opened too.
    std::thread writer([&] {
        int descriptor = ::open(getPath("pipe").c_str(), O_WRONLY);
        for (size_t done = 0; done < expected.size(); done += 7)
            (void) !::write(descriptor, expected.data() + done, std::min<size_t>(7, expected.size() - done));
        ::close(descriptor);
    });
    CFileReader reader(getFile("pipe"));
    ASSERT_EQ(reader.open(false), kNoError);
    SError error;
    EXPECT_EQ(sRead(reader, expected.size(), error), expected);
    EXPECT_EQ(error, kNoError);
    // Everything has been read by now, so this read waits for the writer to close its end and then
    // finds the end of data.
    sRead(reader, 1, error);
    EXPECT_EQ(error, kEndOfDataError);
    writer.join();
}

TEST_F(CFileReaderTests, ReadsFilesBeyondWhatOneReadMoves)
{
    // Linux moves a little less than 2 GiB in one read() at most, so readData() has to read on at
    // least once to get this far.
    constexpr UInt64 kSize = (3ULL << 30) + 1;
    // Sparse: its holes read back as zeros and take no room.
    int descriptor = ::open(getPath("big").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(descriptor, 0);
    bool isMade = (::ftruncate(descriptor, (off_t) kSize) == 0) && (::pwrite(descriptor, "x", 1, kSize - 1) == 1);
    ::close(descriptor);
    if (!isMade)
        GTEST_SKIP() << "no room for a sparse 3 GiB file";

    // The buffer is one small block of memory seen many times over, so that it costs neither memory nor page
    // faults: only its last byte is checked, and every byte the block takes last comes from the file's end.
    constexpr UInt64 kBlockSize = 1 << 21;
    // Rounds up to whole blocks: 3 GiB are 1536 blocks of 2 MiB, and the one byte more makes it
    // 1537.
    constexpr UInt64 kBufferSize = (kSize + kBlockSize - 1) / kBlockSize * kBlockSize;
    int block = ::memfd_create("block", 0);
    ASSERT_EQ(::ftruncate(block, kBlockSize), 0);
    // Reserves one unbroken range of addresses with no access first, so that MAP_FIXED below
    // replaces pages of this range and no other mapping.
    char* buffer = (char*) ::mmap(nullptr, kBufferSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(buffer, MAP_FAILED);
    // Each window shows the same 2 MiB, so buffer[kSize - 1], the first byte of the last window,
    // is the same memory as buffer[0]. The mappings keep the block alive after its descriptor is
    // closed.
    for (UInt64 offset = 0; offset < kBufferSize; offset += kBlockSize)
        ASSERT_NE(::mmap(buffer + offset, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, block, 0),
                MAP_FAILED);
    ::close(block);
    CFileReader reader(getFile("big"));
    ASSERT_EQ(reader.open(false), kNoError);
    EXPECT_EQ(reader.readData(buffer, kSize), kNoError);
    EXPECT_EQ(buffer[kSize - 1], 'x');
    EXPECT_EQ(reader.getPos(), kSize);
    char byte;
    EXPECT_EQ(reader.readData(&byte, 1), kEndOfDataError);
    ::munmap(buffer, kBufferSize);
}

TEST_F(CFileReaderTests, MapsPartsOfTheFile)
{
    long pageSize = ::sysconf(_SC_PAGESIZE);
    std::string contents;
    // Two whole pages and ten bytes. A page size is a power of two and no multiple of 26, so each
    // page starts with another letter and a map at the wrong page would show.
    for (long i = 0; i < 2 * pageSize + 10; i++)
        contents += (char) ('a' + i % 26);
    sWriteFile(getPath("f"), contents);
    CFileReader reader(getFile("f"));
    ASSERT_EQ(reader.open(false), kNoError);

    SError error;
    // A length beyond the end is cut to what the file has, so ~0 maps all of it.
    CFileMemoryMap whole = reader.getFileMemoryMap(0, ~0ULL, error);
    ASSERT_EQ(error, kNoError);
    ASSERT_EQ(whole.getLength(), contents.size());
    EXPECT_EQ(std::string((const char*) whole.getBytes(), contents.size()), contents);

    CFileMemoryMap part = reader.getFileMemoryMap((UInt64) pageSize, 5, error);
    ASSERT_EQ(error, kNoError);
    EXPECT_EQ(std::string((const char*) part.getBytes(), 5), contents.substr((size_t) pageSize, 5));
    CFileMemoryMap tail = reader.getFileMemoryMap(2 * (UInt64) pageSize, 100, error);
    EXPECT_EQ(tail.getLength(), 10U);

    // The bytes outlive the reader.
    CFileMemoryMap copy(part);
    // Neither closing the reader nor destroying a copy of it may unmap what part and copy still
    // hold.
    reader.close();
    { CFileReader gone(reader); }
    EXPECT_EQ(std::string((const char*) copy.getBytes(), 5), contents.substr((size_t) pageSize, 5));
}

TEST_F(CFileReaderTests, RefusesMapsItCannotMake)
{
    sWriteFile(getPath("f"), "0123456789");
    sWriteFile(getPath("empty"), "");
    struct SCase {
        const char* mName;
        bool mBuffered;
        UInt64 mOffset;
        SError mError;
    };
    // Mapping needs the unbuffered form, an offset on a page boundary and at least one byte there.
    // Offset 1 is off the boundary; 1 << 20 is on one but far beyond the ten bytes.
    const SCase cases[] = {
            {"f", true, 0, kFileIsNotOpenError},
            {"f", false, 1, makePOSIXError(EINVAL)},
            {"f", false, 1ULL << 20, makePOSIXError(EINVAL)},
            {"empty", false, 0, makePOSIXError(EINVAL)},
    };
    for (const SCase& testCase : cases) {
        CFileReader reader(getFile(testCase.mName));
        // Opening succeeds in each case, so the errors below come from the mapping alone.
        ASSERT_EQ(reader.open(testCase.mBuffered), kNoError);
        SLogRecorder recorder;
        SError error;
        CFileMemoryMap map = reader.getFileMemoryMap(testCase.mOffset, 4, error);
        EXPECT_EQ(error, testCase.mError) << testCase.mName << " " << testCase.mOffset;
        EXPECT_EQ(map.getBytes(), nullptr);
        EXPECT_EQ(map.getLength(), 0U);
        ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
        EXPECT_NE(sRecordedErrorTexts()[0].find(" when mapping data"), std::string::npos);
    }
}
