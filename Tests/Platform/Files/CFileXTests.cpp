/*
 * Puts CFileX to work on files in folders made per test: a file is written, opened in some mode,
 * changed or read, and then the returned error, the position, the bytes on disk and the log caught
 * by SLogRecorder are compared with what is expected. A recorder is made before the call whose
 * reports count, and its static functions then read what was logged. Written bytes are looked at
 * on disk after close(), because a stream may hold them back until then. Several tests repeat
 * their steps in the buffered read mode and in the locked one, which reads through a descriptor,
 * so that both ways must give the same results.
 */
#include "CFileX.h"

#include "CData.h"
#include "CFolderX.h"
#include "CString.h"
#include "FilesTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FilesTestSupport;

namespace {

// The test's own name for its folder keeps its file apart from those of other tests. Calling this
// again with the same name writes the same path, which the line tests rely on for one case after
// another. The log texts expected further down quote the fixed name file.bin.
std::string sMakeFile(const char* test, const std::string& bytes)
{
    std::string path = makeTestFolder(test) + "/file.bin";
    writeFile(path, bytes);
    return path;
}

} // namespace

TEST(CFileXTests, TemporaryFilesGoWithTheirObjectUnlessClosed)
{
    std::string folder = makeTestFolder("CFileXTemporary");
    for (UInt32 mode :
            std::initializer_list<UInt32>{CFileX::kOpenModeTemporaryWrite, CFileX::kOpenModeTemporaryReadWriteNew,
                                          CFileX::kOpenModeTemporaryReadWrite}) {
        std::string path = folder + "/abandoned";
        {
            // The block ends the object without close(), and the destructor must then delete the
            // file. The second block differs only in calling close(), which marks the file as
            // complete and lets it outlive its object.
            CFileX file(makeFileURL(path), 0);
            ASSERT_EQ(file.open(mode), kNoError);
            ASSERT_EQ(file.write("data", 4), kNoError);
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << mode;

        path = folder + "/completed";
        {
            CFileX file(makeFileURL(path), 0);
            ASSERT_EQ(file.open(mode), kNoError);
            ASSERT_EQ(file.write("data", 4), kNoError);
            EXPECT_EQ(file.close(), kNoError);
        }
        EXPECT_TRUE(std::filesystem::exists(path)) << mode;
        // The next mode must start without the file, so that what exists after its block is its
        // own work.
        std::filesystem::remove(path);
    }
}

TEST(CFileXTests, ReopeningForOtherAccessReopensTheStream)
{
    std::string path = sMakeFile("CFileXReopen", "abcdef");
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    // No close() comes between the two modes, so open() itself has to replace the reading stream.
    // The new one also truncates: "abcdef" becomes "xy", where a mere rewind and write would have
    // left "xycdef".
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    EXPECT_EQ(file.write("xy", 2), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(readFile(path), "xy");

    // The same access only rewinds: nothing is truncated again.
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.write("abc", 3), kNoError);
    // The temporary and the plain write mode count as the same access, so the open stream is kept
    // and goes back to position 0. "z" then covers only the first byte of "abc", which leaves
    // "zbc"; a fresh truncating stream would leave "z".
    ASSERT_EQ(file.open(CFileX::kOpenModeTemporaryWrite), kNoError);
    ASSERT_EQ(file.write("z", 1), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(readFile(path), "zbc");

    // A stream kept from appending would add instead of rewriting.
    ASSERT_EQ(file.open(CFileX::kOpenModeReadAppend), kNoError);
    // Going from append to write must give a new, truncating stream. With the file at "zbc", the
    // append stream would have ended in "zbcq" and a rewind alone in "qbc".
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.write("q", 1), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(readFile(path), "q");
}

TEST(CFileXTests, NewDescriptorFilesRefuseExistingOnesAndHaveNoPermissions)
{
    std::string folder = makeTestFolder("CFileXNew");
    std::string path = folder + "/new";
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeReadWriteNew), kNoError);
    ASSERT_EQ(file.write("abc", 3), kNoError);
    // The file can still be read and written here although its mode is 0, because permissions are
    // checked when a file is opened and not at each access through the open descriptor. Position 1
    // of "abc" leaves "bc" for the two bytes.
    ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 1), kNoError);
    char bytes[2];
    EXPECT_EQ(file.readData(bytes, 2), kNoError);
    EXPECT_EQ(std::string(bytes, 2), "bc");
    file.close();
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask 07777 takes in the set-user, set-group and sticky bits as well as the nine
    // permission bits, so the comparison proves that none of them is set.
    EXPECT_EQ(status.st_mode & 07777, 0U);

    SLogRecorder recorder;
    CFileX again(makeFileURL(path), 0);
    // The file left by the first object is what makes this fail, with the system's own code passed
    // on. It is also reported just once.
    EXPECT_EQ(again.open(CFileX::kOpenModeReadWriteNew), makePOSIXError(EEXIST));
    EXPECT_EQ(SLogRecorder::countErrors("when opening, in open()"), 1U);
}

TEST(CFileXTests, TheTemporaryReadWriteModeTruncatesAndReadsBackWhatItWrote)
{
    std::string path = sMakeFile("CFileXReadWrite", "older and longer contents");
    // umask() can only tell the current mask by setting another, so a throwaway value goes in and
    // the real one is put back at once. The permissions expected at the end are worked out from
    // it.
    mode_t mask = ::umask(022);
    ::umask(mask);
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeTemporaryReadWrite), kNoError);
    ASSERT_EQ(file.write("page one", 8), kNoError);
    // One object writes and reads the same file here, and setPos() stands between the two in both
    // directions, as a C stream needs when it changes from writing to reading or back. Offset 5 of
    // "page one" is the start of "one".
    ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 5), kNoError);
    char bytes[3] = {};
    ASSERT_EQ(file.readData(bytes, 3), kNoError);
    EXPECT_EQ(std::string(bytes, 3), "one");
    ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 0), kNoError);
    ASSERT_EQ(file.write("PAGE", 4), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    // The older text was 25 bytes long. Only eight remain, so opening truncated the file, and the
    // later write at 0 changed four bytes in place without cutting off " one".
    EXPECT_EQ(readFile(path), "PAGE one");

    std::string created = makeTestFolder("CFileXReadWrite") + "/new";
    CFileX newFile(makeFileURL(created), 0);
    ASSERT_EQ(newFile.open(CFileX::kOpenModeTemporaryReadWrite), kNoError);
    EXPECT_EQ(newFile.close(), kNoError);
    struct stat status {};
    ASSERT_EQ(::stat(created.c_str(), &status), 0);
    // A new file gets read and write for everybody less what the mask takes away: with a mask of
    // 022 that is 0644. This differs from kOpenModeReadWriteNew, which leaves no permissions.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST(CFileXTests, TheUnlockedReadModeMapsWithoutTheLock)
{
    std::string path = sMakeFile("CFileXUnlocked", "0123456789");
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeReadUnlocked), kNoError);
    // flock() locks belong to the open file description, not to the process, so a second open() in
    // the same process can tell whether the first holds one. LOCK_NB makes the call return at once
    // instead of waiting; 0 means that the exclusive lock was free.
    int other = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    SError error = kNoError;
    const void* bytes = file.map(0, 10, &error);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), 10), "0123456789");
}

TEST(CFileXTests, UnknownModesReadUnderAnExclusiveLock)
{
    std::string path = sMakeFile("CFileXLocked", "0123456789");
    // The number 11 stands for a mode open() does not know, and it has to behave as
    // kOpenModeReadLocked does, lock and refused writing included.
    for (UInt32 mode : std::initializer_list<UInt32>{CFileX::kOpenModeReadLocked, 11U}) {
        CFileX file(makeFileURL(path), 0);
        ASSERT_EQ(file.open(mode), kNoError);
        int other = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
        // errno has to be read directly after the failed flock(), before close() or another call
        // can change it. EWOULDBLOCK tells a lock held elsewhere from a bad descriptor, which
        // would also give -1.
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(other);

        SLogRecorder recorder;
        // The system refuses this write, since the descriptor was opened for reading, and its
        // EBADF comes back. The buffered read mode gives kFileXUnableToWriteError instead, so
        // callers cannot expect one code for both.
        EXPECT_EQ(file.write("x", 1), makePOSIXError(EBADF));
        EXPECT_EQ(SLogRecorder::countErrors("when writing data file \"file.bin\", in write()"), 1U);
    }
}

TEST(CFileXTests, ReadingToTheEndGivesEndOfDataWithoutAReport)
{
    std::string path = sMakeFile("CFileXReadEnd", "0123456789");
    for (UInt32 mode : std::initializer_list<UInt32>{CFileX::kOpenModeRead, CFileX::kOpenModeReadLocked}) {
        SLogRecorder recorder;
        CFileX file(makeFileURL(path), 0);
        ASSERT_EQ(file.open(mode), kNoError);
        char bytes[10];
        // Taking exactly the ten bytes there are is no error. The end counts only once a read
        // wants more than is left, as the one-byte read after it does.
        EXPECT_EQ(file.readData(bytes, 10), kNoError) << mode;
        EXPECT_EQ(std::string(bytes, 10), "0123456789");
        EXPECT_EQ(file.readData(bytes, 1), kEndOfDataError) << mode;
        ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 6), kNoError);
        // From position 6 four bytes are left and eight are asked for, so a read that could be met
        // in part also returns kEndOfDataError. This form of readData(), which fills the caller's
        // memory, leaves it to the caller whether the end is worth a report.
        EXPECT_EQ(file.readData(bytes, 8), kEndOfDataError) << mode;
        EXPECT_TRUE(SLogRecorder::getErrors().empty()) << mode;
    }
}

TEST(CFileXTests, ReadLoopsCoverTheWholeFile)
{
    std::string contents;
    for (int i = 0; i < 10000; i++)
        contents += (char) (i * 7);
    std::string path = sMakeFile("CFileXReadLoop", contents);
    for (UInt32 mode : std::initializer_list<UInt32>{CFileX::kOpenModeRead, CFileX::kOpenModeReadLocked}) {
        CFileX file(makeFileURL(path), 0);
        ASSERT_EQ(file.open(mode), kNoError);
        std::string read;
        for (UInt64 remaining = file.getSize(); remaining > 0;) {
            // Each round asks for no more than is left, so the end of the file is reached without
            // an error: 10000 bytes come as 4096, 4096 and 1808.
            UInt64 count = std::min<UInt64>(remaining, 4096);
            SError error = kNoError;
            CData data = file.readData(count, &error);
            ASSERT_EQ(error, kNoError);
            read.append(static_cast<const char*>(data.getBytePtr()), data.getSize());
            remaining -= count;
        }
        EXPECT_EQ(read, contents) << mode;
        EXPECT_EQ(file.getPos(), 10000U);

        SLogRecorder recorder;
        SError error = kNoError;
        // The form that returns a CData does report the end, unlike the one that fills a buffer.
        // It gives an empty object, so the error is what tells the caller why no bytes came.
        EXPECT_TRUE(file.readData(1, &error).isEmpty());
        EXPECT_EQ(error, kEndOfDataError);
        EXPECT_EQ(SLogRecorder::countErrors("when reading data file"), 1U);
    }
}

// The read mode's own buffer against the file's bytes: reads of every size around the buffer's and the header's,
// seeks back into the buffer, ahead of it, from the end and past it, and reads that meet the end.
TEST(CFileXTests, BufferedReadsGiveTheFileBytesAtEveryPosition)
{
    std::string contents;
    // The product alone would repeat every 256 bytes. The shifted index changes from one such
    // block to the next, so a read from the wrong block shows up as different bytes.
    for (int i = 0; i < 20000; i++)
        contents += (char) ((i * 131) ^ (i >> 8));
    std::string path = sMakeFile("CFileXBufferedRead", contents);
    const UInt64 size = contents.size();
    const UInt64 lengths[] = {1, 7, 24, 511, 512, 513, 1000, 4095, 4096, 4097, 9000};
    // The fixed seed gives the same seeks and lengths on each run, so a failure printed with its
    // step number can be repeated.
    std::mt19937 random(7);
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    SLogRecorder recorder;
    // A model of the file's position, kept by plain arithmetic beside the object. It is compared
    // before and after each read, so a mistake shows in the step that makes it.
    UInt64 position = 0;
    for (int step = 0; step < 3000; step++) {
        // Offsets run from -100 to 20099 for the 20000 bytes, which is 100 beyond either end. The
        // cases clamp them at the start, as a seek before it is refused, but let them go past the
        // end, which is allowed.
        SInt64 offset = (SInt64) (random() % (size + 200)) - 100;
        switch (random() % 4) {
            case 0:
                position = (UInt64) std::max<SInt64>(offset, 0);
                ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, position), kNoError);
                break;
            case 1:
                // Dividing by 8 keeps relative moves between -12 and 2512 bytes, so many of them
                // land near the last read. The lower limit is the way back to the start.
                offset = std::max<SInt64>(offset / 8, -(SInt64) position);
                position += offset;
                ASSERT_EQ(file.setPos(CFileX::kPositionFromCurrent, (UInt64) offset), kNoError);
                break;
            case 2:
                // The sign is turned round so that most seeks from the end go backwards into the
                // file. An offset of 100 puts the position at 20100, from where the read must give
                // nothing.
                offset = std::max<SInt64>(-offset, -(SInt64) size);
                position = size + offset;
                ASSERT_EQ(file.setPos(CFileX::kPositionFromEnd, (UInt64) offset), kNoError);
                break;
            // Without a seek the read goes on where the last one stopped, which tests runs of
            // reads across the buffer's edges.
            default:
                break;
        }
        ASSERT_EQ(file.getPos(), position) << step;
        UInt64 length = lengths[random() % std::size(lengths)];
        std::string bytes(length, '\0');
        SError error = file.readData(bytes.data(), length);
        // At the end a read gives what is there and still returns kEndOfDataError: at 19990 with
        // 24 asked for, ten bytes arrive and the position becomes 20000. From beyond the end
        // nothing arrives and the position stays.
        UInt64 expected = (position < size) ? std::min(length, size - position) : 0;
        ASSERT_EQ(error, (expected == length) ? kNoError : kEndOfDataError) << step;
        // substr() throws for a start beyond the string, so the start is held at the size when the
        // position has gone past the end.
        ASSERT_EQ(bytes.substr(0, expected), contents.substr(std::min(position, size), expected)) << step;
        position += expected;
        ASSERT_EQ(file.getPos(), position) << step;
    }
    EXPECT_TRUE(SLogRecorder::getErrors().empty());

    // Before the start is refused and leaves the position; reopening rewinds; the file cannot be written.
    ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 100), kNoError);
    // The offset is unsigned in the signature but is taken as signed, so the cast value means 101
    // back from 100, one byte before the start.
    EXPECT_NE(file.setPos(CFileX::kPositionFromCurrent, (UInt64) -101), kNoError);
    EXPECT_EQ(file.getPos(), 100U);
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    char byte = 0;
    EXPECT_EQ(file.readData(&byte, 1), kNoError);
    EXPECT_EQ(byte, contents[0]);
    // A read of no bytes succeeds even with a null pointer, and the position stays at 1, where the
    // one-byte read left it.
    EXPECT_EQ(file.readData(nullptr, 0), kNoError);
    EXPECT_EQ(file.getPos(), 1U);
    EXPECT_EQ(file.write("x", 1), kFileXUnableToWriteError);
    EXPECT_EQ(readFile(path), contents);
}

namespace {

// Reads the file of these bytes line by line: the lines, then the end.
void sExpectLines(const char* name, const std::string& bytes, const std::vector<std::string>& lines)
{
    std::string path = sMakeFile(name, bytes);
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    for (const std::string& line : lines) {
        // Starting from 1 shows that readLine() sets the error on success too, instead of leaving
        // what the caller had in it.
        SError error = 1;
        EXPECT_EQ(getUTF8(file.readLine(&error)), line) << name;
        EXPECT_EQ(error, kNoError);
    }
    SError error = kNoError;
    // An empty line gives empty text as well, so kEndOfDataError is the only thing that tells the
    // end from it. A loop over lines has to test the error and not the text.
    EXPECT_TRUE(file.readLine(&error).isEmpty());
    EXPECT_EQ(error, kEndOfDataError);
}

} // namespace

TEST(CFileXTests, ReadLineTakesEveryLineEndAndTheRunAfterIt)
{
    // A whole run of CR and LF characters ends one line, so blank lines between others vanish:
    // "a\r\n\r\nb" is two lines, while a run at the very start gives one empty line. The text
    // stops at a NUL, and the rest of that line is skipped, so the eight bytes with a NUL inside
    // give "ab" and "ef". That case needs its length spelled out, as a literal would end at the
    // NUL.
    struct SCase { std::string mBytes; std::vector<std::string> mLines; } cases[] = {
            {"a\r\n\r\nb", {"a", "b"}},
            {"a\nb\rc\r\n", {"a", "b", "c"}},
            {"\r\n\r\nx", {"", "x"}},
            {std::string("ab\0cd\nef", 8), {"ab", "ef"}},
            {std::string(1500, 'z') + "\n" + "tail", {std::string(1500, 'z'), "tail"}},
            {"", {}},
    };
    for (const SCase& testCase : cases)
        sExpectLines("CFileXReadLine", testCase.mBytes, testCase.mLines);
}

TEST(CFileXTests, ReadLineDecodesEachWholeLineOnce)
{
    std::string euros;
    for (int i = 0; i < 1000; i++)
        euros += "\xE2\x82\xAC";
    // The encoding is chosen for a line as a whole, after its end has been found. In the second
    // Latin 1 case the line starts with C3 A9, which alone would be valid UTF-8, but the lone E9
    // behind 1500 letters turns the whole line to Latin 1, and the two first bytes become two
    // characters. The 1023 letters put the two bytes of the next character at offsets 1023 and
    // 1024, on both sides of a 1024-byte boundary.
    struct SCase { std::string mBytes; std::vector<std::string> mLines; } cases[] = {
            // Valid UTF-8 stays UTF-8, also where a character straddles the reading chunks.
            {euros + "\r\n" + euros, {euros, euros}},
            {std::string(1023, 'a') + "\xC3\xA9\n", {std::string(1023, 'a') + "\xC3\xA9"}},
            // Anything else is ISO Latin 1, the whole line, wherever its odd byte is.
            {"Caf\xE9\nnext", {"Caf\xC3\xA9", "next"}},
            {"\xC3\xA9" + std::string(1500, 'b') + "\xE9\n",
                    {"\xC3\x83\xC2\xA9" + std::string(1500, 'b') + "\xC3\xA9"}},
            {"\xFF", {"\xC3\xBF"}},
            // The NUL ends the text of its line, also of a line longer than a chunk.
            {std::string("x\0", 2) + std::string(1500, 'y') + "\nz", {"x", "z"}},
            {"\n\nz", {"", "z"}},
    };
    for (const SCase& testCase : cases)
        sExpectLines("CFileXReadLineText", testCase.mBytes, testCase.mLines);
}

TEST(CFileXTests, MappingStaysInsideTheFile)
{
    std::string contents(40, 'm');
    contents[39] = 'e';
    std::string path = sMakeFile("CFileXMap", contents);
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    SError error = kNoError;
    SLogRecorder recorder;
    // The file is open, yet map() answers that it is not: mapping needs a descriptor, and the
    // buffered read mode has none to give.
    EXPECT_EQ(file.map(0, 100, &error), nullptr);
    EXPECT_EQ(error, kFileXIsNotOpenError);
    EXPECT_EQ(SLogRecorder::countErrors("when mapping data file \"file.bin\", in map()"), 1U);

    ASSERT_EQ(file.open(CFileX::kOpenModeReadLocked), kNoError);
    // More is asked for than the file has. The call still succeeds, but only the 40 bytes of the
    // file may be looked at, so the length passed in is no measure of what can be used.
    const void* bytes = file.map(0, 100, &error);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(error, kNoError);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), 40), contents);

    // Offset 40 is the end itself, so there is no byte to map, and 4096 lies well beyond it. Both
    // must fail instead of giving a pointer. Only the domain is compared, which leaves open which
    // system error it is.
    EXPECT_EQ(file.map(40, 10, &error), nullptr);
    EXPECT_EQ(getErrorDomain(error), (OSType) 'Posx');
    EXPECT_EQ(file.map(4096, 10, &error), nullptr);
    EXPECT_EQ(getErrorDomain(error), (OSType) 'Posx');
}

TEST(CFileXTests, PositionsCountFromTheChosenOrigin)
{
    std::string path = sMakeFile("CFileXSetPos", "0123456789");
    // Each byte of the file is the digit of its own offset, so mByte gives both the expected
    // position and the byte read there. From the current position 4, an offset of 2 leads to '6';
    // -1 from the end leads to '9'. The origin 7 is none of the named ones and counts from the
    // start.
    struct SCase { UInt32 mOrigin; UInt64 mOffset; char mByte; } cases[] = {
            {CFileX::kPositionFromStart, 3, '3'},
            {CFileX::kPositionFromCurrent, 2, '6'},
            {CFileX::kPositionFromEnd, (UInt64) -1, '9'},
            {7, 1, '1'},
    };
    for (UInt32 mode : std::initializer_list<UInt32>{CFileX::kOpenModeRead, CFileX::kOpenModeReadLocked}) {
        CFileX file(makeFileURL(path), 0);
        ASSERT_EQ(file.open(mode), kNoError);
        ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 4), kNoError);
        for (const SCase& testCase : cases) {
            if (testCase.mOrigin == CFileX::kPositionFromCurrent) {
                // The relative case needs a known starting point, and this keeps it independent of
                // where the read of the case before it stopped.
                ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 4), kNoError);
            }
            ASSERT_EQ(file.setPos(testCase.mOrigin, testCase.mOffset), kNoError);
            EXPECT_EQ(file.getPos(), (UInt64) (testCase.mByte - '0'));
            char byte = 0;
            EXPECT_EQ(file.readData(&byte, 1), kNoError);
            EXPECT_EQ(byte, testCase.mByte) << mode << " " << testCase.mOrigin;
        }
    }
}

TEST(CFileXTests, ClosedFilesReportThatTheyAreNotOpen)
{
    std::string path = sMakeFile("CFileXClosed", "x");
    CFileX file(makeFileURL(path), 0);
    SLogRecorder recorder;
    char byte;
    EXPECT_EQ(file.readData(&byte, 1), kFileXIsNotOpenError);
    EXPECT_EQ(file.write(&byte, 1), kFileXIsNotOpenError);
    EXPECT_EQ(file.setPos(0, 0), kFileXIsNotOpenError);
    EXPECT_EQ(file.setSize(0), kFileXIsNotOpenError);
    // getPos() has no way to return an error, so a closed file gives 0, just as an open one at its
    // start does. Only the log tells them apart, and that is why five reports are expected for the
    // five calls.
    EXPECT_EQ(file.getPos(), 0U);
    ASSERT_EQ(SLogRecorder::getErrors().size(), 5U);
    EXPECT_NE(SLogRecorder::getErrors()[0].find(
            "CFileX.cpp - error \"Is Not Open\" when reading data file \"file.bin\", in readData(), line: "),
            std::string::npos) << SLogRecorder::getErrors()[0];
    EXPECT_NE(SLogRecorder::getErrors()[4].find("when getting position file"), std::string::npos);
    ASSERT_EQ(SLogRecorder::getMessages().size(), 5U);
    // Each error comes with a message that holds the full path, while the error's own text has the
    // bare file name.
    EXPECT_NE(SLogRecorder::getMessages()[0].find(" " "   File: " + path), std::string::npos);
}

TEST(CFileXTests, FullDisksFailWritesInsteadOfLosingData)
{
    struct SCase {
        UInt32 mMode;
        size_t mSize;
        // Part of the one report expected. It also tells which call must notice the loss, write()
        // or close().
        const char* mFailure;
    };
    // A descriptor writes at once, and so does a stream given more than its buffer holds; the loss of what a stream
    // still buffers shows as it closes.
    const SCase cases[] = {{CFileX::kOpenModeAppendLocked, 1 << 20, "when writing data file \"full\""},
                           {CFileX::kOpenModeWrite, 1 << 20, "when writing data file \"full\""},
                           {CFileX::kOpenModeWrite, 3, "when closing file \"full\", in close()"}};
    for (const SCase& testCase : cases) {
        SLogRecorder recorder;
        // On Linux this device can be opened as usual and fails each write with ENOSPC, so a full
        // disk can be had without filling one.
        CFileX file(makeFileURL("/dev/full"), 0);
        ASSERT_EQ(file.open(testCase.mMode), kNoError);
        std::string data(testCase.mSize, 'f');
        SError writeError = file.write(data.data(), data.size());
        SError closeError = file.close();
        // The first error of the two calls counts. With three bytes write() still returns
        // kNoError, as they only went into the buffer, so a caller that ignores the result of
        // close() would miss the loss.
        EXPECT_EQ((writeError != kNoError) ? writeError : closeError, makePOSIXError(ENOSPC)) << testCase.mFailure;
        EXPECT_EQ(SLogRecorder::countErrors(testCase.mFailure), 1U) << testCase.mFailure;
    }
}

TEST(CFileXTests, WritesOfEverySizeArriveWholeAndInPlace)
{
    // Pieces smaller and larger than what the stream buffers, and a patch of the head as the media writers make.
    std::string path = sMakeFile("CFileXWritePieces", "");
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeTemporaryWrite), kNoError);
    std::string expected;
    UInt32 piece = 0;
    // The sizes bring the total to 4, 5 and then 16385, just past 16384, and go on to pieces far
    // larger. Each has its own letter, so pieces that are lost, repeated or swapped change the
    // result.
    for (size_t size : {4, 1, 16380, 300000, 7, 1 << 20, 65536, 3}) {
        std::string bytes(size, (char) ('a' + piece++));
        ASSERT_EQ(file.write(bytes.data(), bytes.size()), kNoError);
        expected += bytes;
        // The position has to count the bytes still in the stream's buffer and not just those that
        // reached the file.
        EXPECT_EQ(file.getPos(), expected.size());
    }
    ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, 0), kNoError);
    ASSERT_EQ(file.write("HEAD", 4), kNoError);
    expected.replace(0, 4, "HEAD");
    // The patch leaves the position at 4. Without the way back to the end, "!" would overwrite the
    // fifth byte instead of being added.
    ASSERT_EQ(file.setPos(CFileX::kPositionFromStart, expected.size()), kNoError);
    ASSERT_EQ(file.write("!", 1), kNoError);
    expected += "!";
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(readFile(path), expected);
}

// Whether the kernel copies the bytes (a locked read has a descriptor to give) or a buffer does (a buffered read has
// none), they arrive whole behind what the stream still buffered, and both positions move on by them.
TEST(CFileXTests, WriteFromCopiesAnotherFilesBytesInPlace)
{
    std::string bytes(3 * 1048576 + 10, 0);
    for (size_t index = 0; index < bytes.size(); index++)
        bytes[index] = (char) ((index * 7) ^ (index >> 11));
    std::string sourcePath = sMakeFile("CFileXWriteFrom", bytes);
    std::string targetPath = makeTestFolder("CFileXWriteFromTarget") + "/out.bin";
    for (UInt32 mode : std::initializer_list<UInt32>{CFileX::kOpenModeReadLocked, CFileX::kOpenModeRead}) {
        CFileX source(makeFileURL(sourcePath), 0);
        ASSERT_EQ(source.open(mode), kNoError);
        // Starting at 7 shows that the copy begins at the source's position. With 3145728 bytes
        // copied, the source stands 3 before its end and the target, behind its four bytes of
        // head, at 3145732.
        ASSERT_EQ(source.setPos(CFileX::kPositionFromStart, 7), kNoError);
        CFileX target(makeFileURL(targetPath), 0);
        ASSERT_EQ(target.open(CFileX::kOpenModeTemporaryWrite), kNoError);
        ASSERT_EQ(target.write("HEAD", 4), kNoError);
        ASSERT_EQ(target.writeFrom(source, bytes.size() - 10), kNoError) << mode;
        EXPECT_EQ(source.getPos(), bytes.size() - 3) << mode;
        EXPECT_EQ(target.getPos(), bytes.size() - 6) << mode;
        ASSERT_EQ(target.write("!", 1), kNoError);
        EXPECT_EQ(target.close(), kNoError);
        EXPECT_EQ(readFile(targetPath), "HEAD" + bytes.substr(7, bytes.size() - 10) + "!") << mode;

        ASSERT_EQ(target.open(CFileX::kOpenModeTemporaryWrite), kNoError);
        // The source has three bytes left from the copy before, so four cannot be had. The target
        // then goes out of scope unclosed in a temporary mode, which deletes it before the next
        // round.
        EXPECT_EQ(target.writeFrom(source, 4), kEndOfDataError) << mode;
    }
}

TEST(CFileXTests, SetSizeCutsWhatTheStreamStillBuffers)
{
    std::string path = sMakeFile("CFileXSetSize", "");
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.writeString(CString("abcdef"), CString::kEncodingUTF8), kNoError);
    // The six bytes may still be in the stream here. They have to be written out before the file
    // is cut, or close() would add them afterwards and the file would grow past two bytes again.
    EXPECT_EQ(file.setSize(2), kNoError);
    EXPECT_EQ(file.getSize(), 2U);
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(readFile(path), "ab");

    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    // The two UTF-8 bytes are one character, which UTF-16BE stores as 00 E9 with no byte order
    // mark before it. With "!" that makes three bytes, and the first is a NUL, hence the explicit
    // length in the comparison.
    ASSERT_EQ(file.writeString(CString("\xC3\xA9"), CString::kEncodingUTF16BE), kNoError);
    ASSERT_EQ(file.writeData(CData("!", 1)), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(readFile(path), std::string("\0\xE9!", 3));
}

TEST(CFileXTests, AssignmentTakesTheLocationOnlyWhileClosed)
{
    std::string folder = makeTestFolder("CFileXAssign");
    writeFile(folder + "/a", "A");
    writeFile(folder + "/b", "B");
    CFileX a(makeFileURL(folder + "/a"), 0);
    CFileX b(makeFileURL(folder + "/b"), 0);
    ASSERT_EQ(a.open(CFileX::kOpenModeRead), kNoError);
    SLogRecorder recorder;
    // An open file keeps its location and the refusal goes to the log. The same assignment is
    // taken once close() has been called.
    a = b;
    EXPECT_EQ(getUTF8(a.getName()), "a");
    EXPECT_EQ(SLogRecorder::countErrors("\"File Is Open\" when copying file object file \"a\", in operator=()"), 1U);
    a.close();
    a = b;
    EXPECT_TRUE(a == b);

    CFileX copy(b);
    EXPECT_TRUE(copy == b);
    EXPECT_FALSE(copy.isOpen());
}

// A file object converts its location to a path once; its name, what it opens and what its copies open must still
// follow the location through copies, assignment and renaming.
TEST(CFileXTests, NamesAndOpeningFollowTheLocation)
{
    std::string folder = makeTestFolder("CFileXNames");
    // The size is asked for while the file is closed, so it comes from the location and not from a
    // stream. Closing at the end matters for the calls below, as an open file refuses assignment.
    auto readAll = [](CFileX& file) {
        std::string bytes(file.getSize(), '\0');
        EXPECT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
        EXPECT_EQ(file.readData(bytes.data(), bytes.size()), kNoError);
        file.close();
        return bytes;
    };
    // The names hold what a conversion between URL and path could damage: characters outside
    // ASCII, a percent sign, # and ?, which have a meaning in URLs, and a blank in front. Each
    // file's text carries its name, so reading it shows which file was really opened.
    for (const std::string name : {"plain.wav", "Caf\xC3\xA9 \xCE\xA9 take 2.au", "100% #1?.aif", " lead", "x"}) {
        SCOPED_TRACE(name);
        writeFile(folder + "/" + name, "of " + name);
        CFileX file(makeFileURL(folder + "/" + name), 0);
        EXPECT_EQ(getUTF8(file.getName()), name);
        EXPECT_EQ(getUTF8(file.getName()), getUTF8(file.getURL().getFilesystemLastPathComponent()));
        CFileX copy(file);
        EXPECT_EQ(readAll(copy), "of " + name);
        EXPECT_EQ(getUTF8(copy.getName()), name);
    }

    CFileX file(makeFileURL(folder + "/plain.wav"), 0);
    CFileX other(makeFileURL(folder + "/x"), 0);
    // Reading first makes the object work out its path before the location changes. If assignment
    // kept that path, the next read would give "of plain.wav" under the name "x".
    EXPECT_EQ(readAll(file), "of plain.wav");
    file = other;
    EXPECT_EQ(getUTF8(file.getName()), "x");
    EXPECT_EQ(readAll(file), "of x");
    ASSERT_EQ(file.rename(CString("renamed")), kNoError);
    EXPECT_EQ(getUTF8(file.getName()), "renamed");
    // Renaming moves the file on disk and the object's location together, so the text written
    // under the old name is found under the new one.
    EXPECT_EQ(readAll(file), "of x");
    CFileX copy(file);
    EXPECT_EQ(getUTF8(copy.getName()), "renamed");
}

TEST(CFileXTests, ProtectedFilesHideTheirName)
{
    // The last argument hides the name, also in the log, and 0 below shows it. The names come from
    // the location alone, so nothing has to exist at this path.
    CFileX file(makeFileURL("/secret/name.wav"), 1);
    EXPECT_EQ(getUTF8(file.getName()), "PROTECTED FILE");
    EXPECT_EQ(getUTF8(file.getNameWithoutExtension()), "PROTECTED FILE");
    SLogRecorder recorder;
    file.logDescription();
    ASSERT_EQ(SLogRecorder::getMessages().size(), 1U);
    EXPECT_NE(SLogRecorder::getMessages()[0].find("    File: File uses FSRef (PROTECTED FILE)"), std::string::npos);

    CFileX plain(makeFileURL("/secret/name.wav"), 0);
    EXPECT_EQ(getUTF8(plain.getName()), "name.wav");
    EXPECT_EQ(getUTF8(plain.getNameWithoutExtension()), "name");
}

TEST(CFileXTests, FilesWithoutALocationTouchNothing)
{
    CFileX file(CURLCFImplementation(), 0);
    SLogRecorder recorder;
    // Asking whether it exists is a fair question without a location, so the answer is no and
    // nothing is logged. Opening and removing cannot be carried out and return an error.
    EXPECT_FALSE(file.doesExist());
    EXPECT_TRUE(SLogRecorder::getErrors().empty());
    EXPECT_EQ(file.open(CFileX::kOpenModeWrite), kURLHasNoURLError);
    EXPECT_EQ(file.remove(), kURLHasNoURLError);
    EXPECT_FALSE(file.isOpen());

    // A folder without a location gives its files the fallback text, which must not become a file here.
    CFileX inNowhere(CFolderX(CURLCFImplementation()), CString("x"), 0);
    EXPECT_EQ(inNowhere.open(CFileX::kOpenModeWrite), kURLHasNoURLError);
    // These are relative paths, so they look in the working directory, where a file would appear
    // if the fallback text were taken for a path.
    EXPECT_FALSE(std::filesystem::exists("unknown path"));
    EXPECT_FALSE(std::filesystem::exists("unknown path/x"));
}

TEST(CFileXTests, RemovingDeletesTheFile)
{
    std::string path = sMakeFile("CFileXRemove", "x");
    CFileX file(makeFileURL(path), 0);
    EXPECT_TRUE(file.doesExist());
    EXPECT_EQ(file.remove(), kNoError);
    EXPECT_FALSE(file.doesExist());
    SLogRecorder recorder;
    // The object keeps its location after the file is gone, so it can try again and gets the
    // system's ENOENT.
    EXPECT_EQ(file.remove(), makePOSIXError(ENOENT));
    EXPECT_EQ(SLogRecorder::countErrors("when removing file file \"file.bin\", in remove()"), 1U);
}

TEST(CFileXDeathTest, DataReadsBeyondWhatABufferHoldsAreProgrammingErrors)
{
    std::string path = sMakeFile("CFileXHugeRead", "x");
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    SError error = kNoError;
    // The fatal report goes to standard output; the signal is what counts here.
    EXPECT_EXIT(file.readData((UInt64) 1 << 32, &error), testing::KilledBySignal(SIGABRT), "");
}

TEST(CFileXTests, ReadLineReadsToTheEndOfAFileThatGrowsWhileItIsRead)
{
    std::string path = sMakeFile("CFileXGrowingLines", "a\nb\n");
    CFileX file(makeFileURL(path), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    SError error = 1;
    EXPECT_EQ(getUTF8(file.readLine(&error)), "a");
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next read. readLine() may by then have buffered all it found at first, and must ask the
    // file again instead of trusting an earlier size.
    std::ofstream(path, std::ios::binary | std::ios::app) << "c\n";
    EXPECT_EQ(getUTF8(file.readLine(&error)), "b");
    EXPECT_EQ(getUTF8(file.readLine(&error)), "c");
    EXPECT_EQ(error, kNoError);
    EXPECT_TRUE(file.readLine(&error).isEmpty());
    EXPECT_EQ(error, kEndOfDataError);
    std::ofstream(path, std::ios::binary | std::ios::app) << "d";
    // Reporting the end is not final: once the file has grown, the same object reads on. The last
    // line needs no line end to count.
    EXPECT_EQ(getUTF8(file.readLine(&error)), "d");
    // Opened again, a shorter file is read to its own end.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "e\n";
    // The file shrinks from seven bytes to two. Opening again must drop both the buffered bytes
    // and the old position, or remains of the former lines would follow "e".
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    EXPECT_EQ(getUTF8(file.readLine(&error)), "e");
    EXPECT_TRUE(file.readLine(&error).isEmpty());
    EXPECT_EQ(error, kEndOfDataError);
}
