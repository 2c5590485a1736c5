/*
 * Exercises a byte container whose copies share storage until one of them is written to. Besides
 * owning its bytes, it can borrow a caller's array or hold bytes kept alive by a shared owner, and
 * the tests check when each form moves to storage of its own. The rest covers Base64, editing by
 * position and count, conversion of text in several encodings, and the calls that abort. Small
 * helpers turn data and text into std::string for comparison.
 */
#include "CData.h"
#include "CString.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

namespace {

// Passes the length along, so zero bytes inside the string are kept. The argument is often a
// temporary, so the result has to own a copy of the bytes.
CData sData(const std::string& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

// Empty data has a null byte pointer, so it is mapped to an empty string without using the
// pointer.
std::string sBytes(const CData& data)
{
    return data.isEmpty() ? std::string() : std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
}

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

} // namespace

// Three bytes become four characters, so 54 bytes fill one line of 72. When wrapping, each line
// ends in a line break, including the last, but empty data yields no line at all. With 55 zero
// bytes the one left over becomes AA== on a second line.
TEST(CDataTests, EncodesBase64)
{
    struct SCase {
        std::string mBytes;
        bool mWrap;
        std::string mText;
    };
    const std::string line(72, 'A');
    const SCase cases[] = {
            {"", false, ""},
            {"", true, ""},
            {"abc", false, "YWJj"},
            {"\xFF", false, "/w=="},
            {"AB", false, "QUI="},
            {std::string(54, '\0'), true, line + "\n"},
            {std::string(55, '\0'), true, line + "\nAA==\n"},
            {std::string(55, '\0'), false, line + "AA=="},
            {std::string(108, '\0'), true, line + "\n" + line + "\n"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(sUTF8(sData(testCase.mBytes).getBase64String(testCase.mWrap)), testCase.mText)
                << testCase.mBytes.size() << " bytes";
}

// Padding is optional. Each character gives six bits and incomplete bytes are dropped: QUI carries
// 18 bits and yields two bytes, while Q alone has too few for one. The characters - and . both
// stand for 62, and _ and , both for 63.
TEST(CDataTests, DecodesBase64)
{
    struct SCase {
        const char* mText;
        std::string mBytes;
    };
    const SCase cases[] = {
            {"", ""},
            {"YWJj", "abc"},
            {"/w==", "\xFF"},
            {"QUI", "AB"},
            {"QUI=", "AB"},
            {"QQ", "A"},
            {"Q", ""},                          // one character left over makes no byte
            {"-_8=", "\xFB\xFF"},               // the URL-safe characters
            {".,8=", "\xFB\xFF"},
            {"YWJjZA==", "abcd"},
            {"\xC3\xA9\xC3\xA9", std::string(3, '\0')},   // bytes outside ASCII decode as 0
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(sBytes(CData(CString(testCase.mText))), testCase.mBytes) << testCase.mText;

    // Line breaks are not skipped.
    EXPECT_NE(sBytes(CData(CString("YWJj\nYWJj"))), "abcabc");
    EXPECT_TRUE(CData(CString::mEmpty) == CData::mEmpty);
}

// Uses unwrapped text because the decoder does not skip line breaks. The fixed seed repeats the
// same bytes on each run, and the sizes cover all three remainders of a division by 3.
TEST(CDataTests, Base64RoundTrips)
{
    std::mt19937 random(7);
    for (UInt32 size = 0; size < 300; size++) {
        std::string bytes(size, '\0');
        for (auto& byte : bytes)
            byte = (char) random();
        EXPECT_EQ(sBytes(CData(sData(bytes).getBase64String(false))), bytes) << size;
    }
}

TEST(CDataTests, Constructs)
{
    EXPECT_EQ(sBytes(CData(3U)), std::string(3, '\0'));
    EXPECT_EQ(sBytes(CData(nullptr, 2, true)), std::string(2, '\0'));
    // The type of the argument decides the meaning: an unsigned 32-bit number is a size to fill
    // with zeros, a UInt8 is the single byte to store.
    EXPECT_EQ(sBytes(CData((UInt8) 7)), "\x07");
    EXPECT_EQ(sBytes(CData::mZeroByte), std::string(1, '\0'));
    EXPECT_EQ(CData::mEmpty.getSize(), 0U);
    EXPECT_EQ(CData::mEmpty.getBytePtr(), nullptr);
    EXPECT_EQ(CData(0U).getBytePtr(), nullptr);

    CData data = sData("ab");
    // Assigning an object to itself must not release the bytes before they are taken over.
    data = data;
    EXPECT_EQ(sBytes(data), "ab");

    // Storage that can be had; what cannot is none (the image decoders' tests take that path).
    TOptional<CData> zeros = CData::createZeroFilled(5);
    ASSERT_TRUE(zeros.hasValue());
    EXPECT_EQ(sBytes(*zeros), std::string(5, '\0'));
    // Size 0 counts as success: the optional has a value, and that value is empty data.
    ASSERT_TRUE(CData::createZeroFilled(0).hasValue());
    EXPECT_TRUE(CData::createZeroFilled(0)->isEmpty());
}

TEST(CDataTests, CopiesOnWrite)
{
    CData first = sData("abc");
    CData second(first);
    EXPECT_EQ(first.getBytePtr(), second.getBytePtr());

    second.appendBytes("d", 1);
    EXPECT_EQ(sBytes(first), "abc");
    EXPECT_EQ(sBytes(second), "abcd");

    CData third(first);
    // Asking for the mutable pointer is what separates the copy, before anything is written. A
    // pointer fetched earlier with getBytePtr may therefore point to the other holder's storage.
    static_cast<char*>(third.getMutableBytePtr())[0] = 'x';
    EXPECT_EQ(sBytes(first), "abc");
    EXPECT_EQ(sBytes(third), "xbc");

    CData fourth(first);
    fourth.setSize(1);
    fourth.replaceBytes(0, 1, "z", 1);
    EXPECT_EQ(sBytes(first), "abc");
    EXPECT_EQ(sBytes(fourth), "z");
}

TEST(CDataTests, BorrowsBytesUntilTheLengthChanges)
{
    char bytes[] = {'a', 'b', 'c', 'd'};
    // With false as the last argument the bytes are not copied, so the array must outlive the
    // object for as long as it borrows.
    CData borrowed(bytes, 4, false);
    EXPECT_EQ(borrowed.getBytePtr(), bytes);
    // A sole borrower gets the caller's array itself, so writing through this pointer changes the
    // array.
    EXPECT_EQ(borrowed.getMutableBytePtr(), bytes);

    CData shared(borrowed);
    // Once two objects share the borrowed bytes, the writer moves to its own copy and the array
    // stays as it was.
    static_cast<char*>(shared.getMutableBytePtr())[0] = 'x';
    EXPECT_EQ(std::string(bytes, 4), "abcd");

    // Two bytes give way to one, so the length drops from 4 to 3. That change makes the object
    // leave the array, which keeps abcd.
    borrowed.replaceBytes(1, 2, "z", 1);
    EXPECT_EQ(sBytes(borrowed), "azd");
    EXPECT_EQ(std::string(bytes, 4), "abcd");

    CData grown(bytes, 4, false);
    grown.appendBytes("e", 1);
    EXPECT_NE(grown.getBytePtr(), bytes);
    EXPECT_EQ(sBytes(grown), "abcde");

    CData shrunk(bytes, 4, false);
    shrunk.setSize(2);
    EXPECT_NE(shrunk.getBytePtr(), bytes);
    EXPECT_EQ(sBytes(shrunk), "ab");
    EXPECT_EQ(std::string(bytes, 4), "abcd");
}

// The arguments are a position, the number of bytes to remove there, and the bytes to put in their
// place. A count of 0 inserts, and a position equal to the size appends.
TEST(CDataTests, ReplacesBytes)
{
    struct SCase {
        UInt32 mPosition;
        UInt32 mCount;
        std::string mBytes;
        std::string mResult;
    };
    const SCase cases[] = {
            {1, 2, "xyz", "axyzd"},
            {1, 2, "x", "axd"},
            {0, 0, "z", "zabcd"},
            {4, 0, "e", "abcde"},
            {0, 4, "", ""},
            {2, 2, "", "ab"},
            {0, 4, "wxyz", "wxyz"},
    };
    for (const auto& testCase : cases) {
        CData data = sData("abcd");
        data.replaceBytes(testCase.mPosition, testCase.mCount, testCase.mBytes.data(),
                (UInt32) testCase.mBytes.size());
        EXPECT_EQ(sBytes(data), testCase.mResult) << testCase.mPosition << ", " << testCase.mCount;
    }

    CData empty;
    empty.replaceBytes(0, 0, "ab", 2);
    EXPECT_EQ(sBytes(empty), "ab");
}

TEST(CDataTests, TakesItsOwnBytesAsSource)
{
    CData data = sData("abcd");
    // The source lies inside the buffer being changed: the a is replaced by the bcd that follows
    // it. The source must stay readable while the tail moves or the storage is replaced.
    data.replaceBytes(0, 1, static_cast<const char*>(data.getBytePtr()) + 1, 3);
    EXPECT_EQ(sBytes(data), "bcdbcd");

    CData doubled = sData("ab");
    for (int i = 0; i < 12; i++)
        doubled.appendData(doubled);
    // Each pass doubles the size, so 2 bytes grow to 2 * 4096 = 8192.
    EXPECT_EQ(doubled.getSize(), 2U << 12);
    std::string expected;
    for (int i = 0; i < (1 << 12); i++)
        expected += "ab";
    EXPECT_EQ(sBytes(doubled), expected);
}

TEST(CDataTests, ChangesSizeAndCopiesOut)
{
    CData data = sData("ab");
    // The returned pointer is the start of all the data, not of the added part, so the new bytes
    // are at 2 and 3.
    char* bytes = static_cast<char*>(data.extendBy(2));
    bytes[2] = 'c';
    bytes[3] = 'd';
    EXPECT_EQ(sBytes(data), "abcd");
    data.setSize(3);
    EXPECT_EQ(sBytes(data), "abc");
    data.setSize(0);
    EXPECT_EQ(data.getBytePtr(), nullptr);
    // A null source is accepted when the count is 0; with a count of 1 it aborts, as a later test
    // shows.
    data.appendBytes(nullptr, 0);
    EXPECT_EQ(data.getSize(), 0U);

    char buffer[4] = {};
    sData("wxyz").copyBytes(buffer, 1);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    sData("wxyz").copyBytes(buffer, 0, 2);
    EXPECT_EQ(std::string(buffer, 2), "wx");
    // An offset equal to the size copies nothing and is allowed. One past it aborts.
    sData("wxyz").copyBytes(buffer, 4);

    // Small pieces up to a megabyte keep every byte in order.
    CData pieces;
    std::string expected;
    for (UInt32 i = 0; expected.size() < (1 << 20); i++) {
        // Lengths cycle through 1 to 7 and letters through 26, so the pattern repeats only after
        // 182 pieces and a lost or swapped piece shows up.
        std::string piece(i % 7 + 1, (char) ('a' + i % 26));
        pieces.appendBytes(piece.data(), (UInt32) piece.size());
        expected += piece;
    }
    EXPECT_EQ(sBytes(pieces), expected);
}

TEST(CDataTests, ComparesAndConcatenates)
{
    EXPECT_EQ(sBytes(sData("ab") + sData("cd")), "abcd");
    EXPECT_EQ(sBytes(CData() + sData("cd")), "cd");
    EXPECT_EQ(sBytes(sData("ab") + CData()), "ab");

    char bytes[] = {'a', 'b'};
    // Equality goes by size and content; whether the bytes are borrowed or owned does not matter.
    EXPECT_TRUE(CData(bytes, 2, false) == sData("ab"));
    EXPECT_FALSE(sData("ab") == sData("abc"));
    EXPECT_FALSE(sData("ab") == sData("ac"));
    EXPECT_TRUE(CData() == CData::mEmpty);
}

// Each statement runs in a child process that must die by SIGABRT, so the test program itself
// carries on. The empty pattern accepts any error output.
TEST(CDataTests, StopsOnBrokenPreconditions)
{
    const auto aborted = testing::KilledBySignal(SIGABRT);
    char buffer[8];
    EXPECT_EXIT(sData("ab").copyBytes(nullptr, 0), aborted, "");
    // Offset and count are checked together: 1 + 2 runs past the 2 bytes available.
    EXPECT_EXIT(sData("ab").copyBytes(buffer, 1, 2), aborted, "");
    EXPECT_EXIT(sData("ab").copyBytes(buffer, 3), aborted, "");
    EXPECT_EXIT(CData().appendBytes(nullptr, 1), aborted, "");
    // Unlike appendBytes, replaceBytes rejects a null source even when no bytes are to be
    // inserted.
    EXPECT_EXIT(sData("ab").replaceBytes(0, 1, nullptr, 0), aborted, "");
    EXPECT_EXIT(sData("ab").replaceBytes(1, 2, "x", 1), aborted, "");
}

// The platform-order forms of UTF-16 and UTF-32 start with a byte-order mark, while the BE and LE
// forms have none. The expected bytes assume a little-endian machine. Strings with zero bytes are
// given an explicit length, since they would otherwise end at the first zero.
TEST(CDataTests, ConvertsTextToAndFromItsExternalRepresentation)
{
    struct SCase {
        const char* mText;
        UInt32 mEncoding;
        UInt8 mLossByte;
        std::string mBytes;
    };
    const SCase cases[] = {
            {"abc", CString::kEncodingUTF8, 0, "abc"},
            {"\xC3\xA9", CString::kEncodingUTF8, 0, "\xC3\xA9"},
            {"\xC3\xA9", CString::kEncodingMacRoman, 0, "\x8E"},
            {"\xC3\xA9", CString::kEncodingISOLatin1, 0, "\xE9"},
            {"\xC3\xA9", CString::kEncodingUTF16, 0, std::string("\xFF\xFE\xE9\0", 4)},
            {"\xC3\xA9", CString::kEncodingUTF16Native, 0, std::string("\xFF\xFE\xE9\0", 4)},
            {"\xC3\xA9", CString::kEncodingUTF16BE, 0, std::string("\0\xE9", 2)},
            {"\xC3\xA9", CString::kEncodingUTF16LE, 0, std::string("\xE9\0", 2)},
            {"\xC3\xA9", CString::kEncodingUTF32Native, 0, std::string("\xFF\xFE\0\0\xE9\0\0\0", 8)},
            {"\xC3\xA9", CString::kEncodingUTF32BE, 0, std::string("\0\0\0\xE9", 4)},
            {"a\xE2\x82\xAC", CString::kEncodingISOLatin1, '?', "a?"},
            {"", CString::kEncodingUTF8, 0, ""},
    };
    for (const auto& testCase : cases) {
        CData data = CString(testCase.mText).getData(testCase.mEncoding, testCase.mLossByte);
        EXPECT_EQ(sBytes(data), testCase.mBytes) << testCase.mText << " in " << testCase.mEncoding;
        // A loss byte of 0 means that nothing is substituted, so the text must come back
        // unchanged. The euro sign replaced by ? cannot.
        if (testCase.mLossByte == 0) {
            EXPECT_EQ(sUTF8(CString(data, testCase.mEncoding)), testCase.mText) << testCase.mEncoding;
        }
    }

    // A byte-order mark decides the order of the platform-order forms.
    EXPECT_EQ(sUTF8(CString(sData(std::string("\xFE\xFF\0A", 4)), CString::kEncodingUTF16)), "A");
    // The literal is split because A is a hexadecimal digit and would otherwise be read as part of
    // the \xFE escape.
    EXPECT_EQ(sUTF8(CString(sData(std::string("\xFF\xFE" "A\0", 4)), CString::kEncodingUTF16)), "A");
}

TEST(CDataTests, ReportsTextWithoutExternalRepresentation)
{
    SLogRecorder log;

    // Latin-1 has no euro sign and no loss byte is given, so the conversion fails as a whole: the
    // result is empty and one error is logged.
    EXPECT_TRUE(CString("\xE2\x82\xAC").getData(CString::kEncodingISOLatin1, 0) == CData::mEmpty);
    std::vector<std::string> errors = SLogRecorder::getErrors();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("when creating external representation, in getData()"), std::string::npos)
            << errors[0];

    // 0xFF never occurs in valid UTF-8. The valid a before it is not kept, and the error adds to
    // the one already recorded, making two.
    EXPECT_TRUE(CString(sData("a\xFF"), CString::kEncodingUTF8).isEmpty());
    errors = SLogRecorder::getErrors();
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_NE(errors[1].find("CString-Apple.cpp - error"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("when creating CFStringRef from external representation, in CString()"),
            std::string::npos) << errors[1];
}

TEST(CDataTests, HoldsOwnedBytesReadOnly)
{
    auto owner = std::make_shared<const std::string>("abcd");
    CData held(owner, owner->data(), 4);
    std::weak_ptr<const std::string> watched = owner;
    owner.reset();
    // The local owner is gone, so it is the data object that keeps the string alive.
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(sBytes(held), "abcd");

    // Even a sole holder writes to a copy.
    CData shared(held);
    const void* kept = held.getBytePtr();
    static_cast<char*>(held.getMutableBytePtr())[0] = 'x';
    EXPECT_NE(held.getBytePtr(), kept);
    EXPECT_EQ(sBytes(held), "xbcd");
    EXPECT_EQ(sBytes(shared), "abcd");
    // held has moved to its own copy, so shared is now the last holder of the string. Appending
    // makes it copy as well and let go, after which the weak pointer has expired.
    shared.appendBytes("e", 1);
    EXPECT_EQ(sBytes(shared), "abcde");
    EXPECT_TRUE(watched.expired());

    // A null byte pointer gives empty data, whatever size is passed.
    EXPECT_TRUE(CData(std::make_shared<int>(0), nullptr, 4).isEmpty());
}

TEST(CDataTests, ReservesWithoutChangingTheBytes)
{
    CData data("ab", 2);
    CData shared(data);
    // Reserving changes the capacity but not the size, and must leave the other holder's bytes
    // intact.
    data.reserve(1000);
    const void* bytes = data.getBytePtr();
    for (int i = 0; i < 998; i++)
        data.appendBytes("c", 1);
    // The 2 bytes present plus 998 appended exactly fill the 1000 reserved, so the storage must
    // not have moved.
    EXPECT_EQ(data.getBytePtr(), bytes);
    EXPECT_EQ(data.getSize(), 1000U);
    EXPECT_EQ(sBytes(shared), "ab");
    // Reserving less than the current size does not shorten the data.
    data.reserve(1);
    EXPECT_EQ(data.getSize(), 1000U);
}
