/*
 * Tests CTimeInfo, a time held as a count of samples, a count of frames or Float32 seconds,
 * together with a sample rate and a frame rate. The cases go from writing and reading texts to
 * unit conversion, arithmetic and comparison, and on to the two dictionary forms. Much of the data
 * sits where precision or range runs out: counts that a Float32 cannot hold, labels that
 * drop-frame timecode skips, rates that are infinite or not a number. The last tests tell which
 * times can be converted and which conversions abort the program.
 */
#include "CData.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CTimeInfo.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

// The rate is in samples per second, so a count equal to the rate makes one second.
CTimeInfo sSamples(UInt64 count, Float32 rate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, rate);
}

CTimeInfo sFrames(UInt64 count, Float32 rate)
{
    return CTimeInfo(CTimeInfo::kFormatFrames, count, rate);
}

} // namespace

TEST(CTimeInfoTests, WritesTheFieldForms)
{
    struct SCase {
        Float32 mSeconds;
        UInt32 mFormat;
        const char* mText;
    };
    // 3725.25 s is 3600 + 2 * 60 + 5.25, hence 1:02:05.25. The low byte of the code picks the
    // fields, 0x1000 adds the unit and 0x100 rounds to the last field shown instead of cutting:
    // 5400 s is 1.5 hours, which gives 1 with code 4 and 2 with 0x104. The codes 13 and 0x40
    // select no form and give an empty text.
    const SCase cases[] = {
            {3725.25f, 6, "1:02:05.25"},
            {3725.25f, 0x1006, "1:02:05.25s"},
            {3725.25f, 0x106, "1:02:05"},
            {3725.25f, 5, "1:02"},
            {3725.25f, 0x105, "1:02"},
            {3725.25f, 9, "3725.25"},
            {3725.25f, 3, "0:01:02:05.25"},
            {5.25f, 9, "05.25"},
            {5.25f, 10, "0h00m05.25s"},
            {5.25f, 11, "0m05.25s"},
            {5.25f, 12, "05.25s"},
            {5.25f, 0x10A, "0h00m05s"},
            {90000.0f, 12, "1d01h00m00.00s"},
            {90000.0f, 0, "1"},
            {90000.0f, 0x1001, "1:01h"},
            {5400.0f, 4, "1"},
            {5400.0f, 0x104, "2"},
            {90.0f, 0x1007, "1m"},
            {90.0f, 0x107, "2"},
            // A total is rounded to what is shown before it is split, so a carry reaches the minutes.
            {119.6f, 0x108, "2:00"},
            {59.999f, 8, "1:00.00"},
            {59.6f, 0x10A, "0h01m00s"},
            {3599.996f, 6, "1:00:00.00"},
            {0.0f, 8, "0:00.00"},
            {1.0f, 13, ""},
            {1.0f, 0x40, ""},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sUTF8(CTimeInfo(testCase.mSeconds).getTimeString(testCase.mFormat)), testCase.mText)
                << testCase.mSeconds << " in 0x" << std::hex << testCase.mFormat;
}

TEST(CTimeInfoTests, WritesCountsAndTimecodes)
{
    struct SCase {
        CTimeInfo mTime;
        UInt32 mFormat;
        const char* mText;
    };
    // The half second in 3661.5 s is 12 frames at 24 per second (48), 12.5 cut to 12 at 25 (49)
    // and 15 at 30 (51). As a Float32, 0.04 lies just under 1/25 s, yet it must show frame 1. Code
    // 50 runs at 30000/1001 frames per second: 60 s is frame 1798, labelled 59;28, and 60.06 s is
    // frame 1800, labelled 1:00;02 because two labels are skipped there.
    const SCase cases[] = {
            {sSamples(48000, 48000), 16, "48000"},
            {sSamples(48000, 48000), 0x1010, "48000 samples"},
            {sFrames(250, 25), 0x1020, "250 frames"},
            {CTimeInfo(3661.5f), 48, "01:01:01:12"},
            {CTimeInfo(3661.5f), 49, "01:01:01:12"},
            {CTimeInfo(3661.5f), 51, "01:01:01:15"},
            {CTimeInfo(0.04f), 49, "00:00:00:01"},
            {CTimeInfo(360000.0f), 51, "100:00:00:00"},
            // Drop-frame labels follow the published drop-frame rule.
            {CTimeInfo(600.0f), 50, "00:10:00;00"},
            {CTimeInfo(3600.0f), 50, "01:00:00;00"},
            {CTimeInfo(60.0f), 50, "00:00:59;28"},
            {CTimeInfo(60.06f), 50, "00:01:00;02"},
            {CTimeInfo(0.0f), 50, "00:00:00;00"},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sUTF8(testCase.mTime.getTimeString(testCase.mFormat)), testCase.mText)
                << "format 0x" << std::hex << testCase.mFormat;
}

TEST(CTimeInfoTests, ReadsTexts)
{
    struct SCase {
        const char* mText;
        UInt32 mFormat;
        Float32 mSeconds;
        size_t mErrors;
    };
    // Fields count from the right, so 1:30 is 90 s, but unit letters win over position: 1h30m is
    // 5400 s. In a timecode the last field is frames, so 12 at 25 per second is 0.48 s. The
    // drop-frame label for ten minutes is frame 17982, and 17982 * 1001 / 30000 is 599.9994 s.
    // Five fields are refused. Oversized hours stop at 1e12, which makes 3.6e15 s, with the sign
    // kept.
    const SCase cases[] = {
            {"1:30", 6, 90.0f, 0},
            {"1h30m", 11, 5400.0f, 0},
            {"1d01h00m00.00s", 12, 90000.0f, 0},
            {"0h00m05.25s", 10, 5.25f, 0},
            {"1:02:05.25s", 6, 3725.25f, 0},
            {"0:01:02:05.25", 3, 3725.25f, 0},
            {"1:2:3:4:5", 6, 0.0f, 1},
            {"00:00:01:12", 48, 1.5f, 0},
            {"01:01:01:15", 51, 3661.5f, 0},
            {"12", 49, 0.48f, 0},
            {"00:10:00;00", 50, 599.9994f, 0},
            {"00;10;00;00", 50, 599.9994f, 0},
            {"00:01:00;02", 50, 60.06f, 0},
            {"00;01;00;02", 50, 60.06f, 0},
            {"01:00:00;00", 50, 3599.9964f, 0},
            {"1;2;3;4;5", 50, 0.0f, 1},
            // Fields beyond any shown time are taken at the largest one.
            {"99999999999999999999:00:00:00", 48, 3.6e15f, 0},
            {"-99999999999999999999:00:00:00", 51, -3.6e15f, 0},
            {"99999999999999999999;00;00;00", 50, 3.5999964e15f, 0},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mText);
        SLogRecorder log;
        // Starts at 7 so that a refused text, which sets 0, differs from a value left untouched.
        CTimeInfo time(7.0f);
        time.setTimeFromString(CString(testCase.mText), testCase.mFormat);
        EXPECT_EQ(time.getType(), CTimeInfo::kTypeSeconds);
        // Compared with a small tolerance, as expected values such as 599.9994 have no exact
        // Float32.
        EXPECT_FLOAT_EQ(time.getSecondCount(), testCase.mSeconds);
        std::vector<std::string> errors = SLogRecorder::getErrors();
        // Stops here on a wrong count, since the check below reads the first error.
        ASSERT_EQ(errors.size(), testCase.mErrors);
        if (testCase.mErrors > 0) {
            EXPECT_NE(errors[0].find("CTimeInfo.cpp - error \"Domain: 'Core', Error: 'Parm'\" when converting to "
                    "seconds, in setTimeFromString()"), std::string::npos) << errors[0];
        }
    }
}

TEST(CTimeInfoTests, TextsReadBackToTheSameText)
{
    struct SCase {
        const char* mText;
        UInt32 mFormat;
    };
    // The way leads through Float32 seconds, which can land slightly below the start of a frame;
    // cutting there would show the label before. 00:09:59;29 is the last frame before a tenth
    // minute, where no labels are skipped.
    const SCase cases[] = {
            {"00:10:00;00", 50}, {"00:01:00;02", 50}, {"00:00:59;28", 50}, {"01:00:00;00", 50},
            {"00:09:59;29", 50}, {"00:00:00:01", 49}, {"01:01:01:15", 51}, {"1d01h00m00.00s", 12},
            {"1:02:05.25", 6},
    };
    for (const SCase& testCase : cases) {
        CTimeInfo time;
        time.setTimeFromString(CString(testCase.mText), testCase.mFormat);
        EXPECT_EQ(sUTF8(time.getTimeString(testCase.mFormat)), testCase.mText);
    }

    // A dropped label reads as the first label of its minute.
    CTimeInfo dropped;
    // Plain arithmetic would make this 1800 - 2 = 1798, which is the label 00:00:59;28 of the
    // minute before. It has to be taken as frame 1800 instead.
    dropped.setTimeFromString(CString("00:01:00;00"), 50);
    EXPECT_EQ(sUTF8(dropped.getTimeString(50)), "00:01:00;02");
}

TEST(CTimeInfoTests, ReadsCountsAndLeavesOtherCodesAlone)
{
    CTimeInfo samples = sSamples(10, 44100);
    // Only the count is replaced. The text carries no rate, so the old one stays.
    samples.setTimeFromString(CString("88200"), 16);
    EXPECT_EQ(samples.getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(samples.getSampleCount(), 88200u);
    EXPECT_EQ(samples.getSampleRate(), 44100.0f);

    CTimeInfo frames(1.0f);
    frames.setFrameRate(25);
    // The type changes from seconds to frames, and the frame rate set before gives 50 / 25 = 2 s.
    frames.setTimeFromString(CString("50"), 32);
    EXPECT_EQ(frames.getType(), CTimeInfo::kTypeFrames);
    EXPECT_EQ(frames.getSecondCount(), 2.0f);

    // These codes can be written but not read back, or are unknown. The value stays at 7 instead
    // of going to 0, as it does for a malformed text.
    for (UInt32 format : {0u, 1u, 2u, 4u, 5u, 7u, 13u, 52u}) {
        CTimeInfo time(7.0f);
        time.setTimeFromString(CString("1:30"), format);
        EXPECT_EQ(time.getSecondCount(), 7.0f) << format;
    }
}

TEST(CTimeInfoTests, ConvertsBetweenUnits)
{
    CTimeInfo samples = sSamples(48000, 48000);
    EXPECT_EQ(samples.getSecondCount(), 1.0f);
    samples.setFrameRate(25);
    EXPECT_EQ(samples.getFrameCount(), 25u);
    // A new sample rate rescales the count and keeps the duration: 48000 * 96000 / 48000 is 96000,
    // still one second.
    samples.setSampleRate(96000);
    EXPECT_EQ(samples.getSampleCount(), 96000u);
    EXPECT_EQ(samples.getSecondCount(), 1.0f);

    // Rate changes are exact, also far beyond the precision of a Float32.
    CTimeInfo hour = sSamples(158760000, 44100);
    // An hour at 44100 is 158760000 samples and at 48000 it is 172800000. A Float32 holds each
    // integer only up to 16777216, so the rescaling cannot go through Float32 seconds.
    hour.setSampleRate(48000);
    EXPECT_EQ(hour.getSampleCount(), 172800000u);
    CTimeInfo odd = sSamples(1, 3);
    // 1 * 2 / 3 is 0.67, which is rounded to 1 and not cut to 0.
    odd.setSampleRate(2);
    EXPECT_EQ(odd.getSampleCount(), 1u);

    CTimeInfo seconds(2.5f);
    seconds.setSampleRate(44100);
    EXPECT_EQ(seconds.getSampleCount(), 110250u);
    // Asking for the count, 2.5 * 44100, converts a result but leaves the time itself in seconds.
    EXPECT_EQ(seconds.getType(), CTimeInfo::kTypeSeconds);
    // Zero seconds is zero samples at any rate, so this needs no rate. One second without a rate
    // aborts, as the death tests show.
    EXPECT_EQ(CTimeInfo(0.0f).getSampleCount(), 0u);

    CTimeInfo added(1.0f);
    added.setSampleRate(1000);
    // Adding in another unit first converts the time to that unit: 1 s at 1000 is 1000 samples,
    // plus 500.
    added.addSampleCount(500);
    EXPECT_EQ(added.getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(added.getSampleCount(), 1500u);
    // 1500 - 2000 stops at 0; the count is unsigned and would otherwise wrap to a huge value.
    added.addSampleCount(-2000);
    EXPECT_EQ(added.getSampleCount(), 0u);
    added.addSecondCount(0.25f);
    EXPECT_EQ(added.getType(), CTimeInfo::kTypeSeconds);
    EXPECT_EQ(added.getSecondCount(), 0.25f);
    added.setFrameRate(24);
    // 0.25 s at 24 frames per second is 6 frames, plus 18 makes 24.
    added.addFrameCount(18);
    EXPECT_EQ(added.getFrameCount(), 24u);
}

TEST(CTimeInfoTests, AddsInItsOwnUnit)
{
    struct SCase {
        const char* mName;
        CTimeInfo mResult;
        CTimeInfo mExpected;
    };
    CTimeInfo framesAt25 = sFrames(10, 25);
    // The result takes type and rate from the left operand. 48000 samples at 48000 are one second,
    // which is 44100 samples at the left one's rate, so the sum is 88200. Ten frames at 25 plus
    // one second are 35 frames.
    const SCase cases[] = {
            {"2 s + 48000 samples at 48000", CTimeInfo(2.0f) + sSamples(48000, 48000), CTimeInfo(3.0f)},
            {"48000 samples + 1 s", sSamples(48000, 48000) + CTimeInfo::mOneSecond, sSamples(96000, 48000)},
            {"96000 samples - 1 s", sSamples(96000, 48000) - CTimeInfo::mOneSecond, sSamples(48000, 48000)},
            {"44100 at 44100 + 48000 at 48000", sSamples(44100, 44100) + sSamples(48000, 48000),
                    sSamples(88200, 44100)},
            {"frames + 1 s", framesAt25 + CTimeInfo::mOneSecond, sFrames(35, 25)},
            {"1 min - 1 s", CTimeInfo::mOneMinute - CTimeInfo::mOneSecond, CTimeInfo(59.0f)},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        const CTimeInfo& result = testCase.mResult;
        const CTimeInfo& expected = testCase.mExpected;
        EXPECT_EQ(result.getType(), expected.getType());
        // Also shows that a time in seconds does not take over the sample rate of what is added to
        // it.
        EXPECT_EQ(result.getSampleRate(), expected.getSampleRate());
        EXPECT_EQ(result.getFrameRate(), expected.getFrameRate());
        // Compares the count in the result's own unit, which avoids a conversion that could round.
        switch (expected.getType()) {
            case CTimeInfo::kTypeSamples:   EXPECT_EQ(result.getSampleCount(), expected.getSampleCount()); break;
            case CTimeInfo::kTypeFrames:    EXPECT_EQ(result.getFrameCount(), expected.getFrameCount()); break;
            default:                        EXPECT_EQ(result.getSecondCount(), expected.getSecondCount()); break;
        }
    }
}

TEST(CTimeInfoTests, Compares)
{
    // Different units are compared by duration, so this pair is equal although one holds a count
    // and the other seconds.
    EXPECT_TRUE(sSamples(48000, 48000) == CTimeInfo::mOneSecond);
    // 16777216 and 16777217 become the same Float32, so two counts at one rate must be compared as
    // integers.
    EXPECT_TRUE(sSamples(16777216, 44100) < sSamples(16777217, 44100));
    EXPECT_TRUE(sSamples(16777217, 44100) > sSamples(16777216, 44100));
    EXPECT_TRUE(sSamples(16777216, 44100) != sSamples(16777217, 44100));
    EXPECT_TRUE(sFrames(25, 25) == sSamples(44100, 44100));
    EXPECT_TRUE(CTimeInfo::mOneMinute <= CTimeInfo(60.0f));
    EXPECT_TRUE(CTimeInfo::mOneHour >= CTimeInfo::mOneMinute);
    EXPECT_TRUE(CTimeInfo::mZero < CTimeInfo::mOneSecond);

    EXPECT_TRUE(CTimeInfo::rangesOverlap(CTimeInfo(0.0f), CTimeInfo(2.0f), CTimeInfo(1.0f), CTimeInfo(2.0f)));
    // Ranges that only touch do not overlap: the first ends at 1 s, where the second begins.
    EXPECT_FALSE(CTimeInfo::rangesOverlap(CTimeInfo(0.0f), CTimeInfo(1.0f), CTimeInfo(1.0f), CTimeInfo(2.0f)));
    EXPECT_FALSE(CTimeInfo::rangesOverlap(CTimeInfo(3.0f), CTimeInfo(1.0f), CTimeInfo(1.0f), CTimeInfo(2.0f)));
}

TEST(CTimeInfoTests, CopiesAreIndependent)
{
    CTimeInfo fromConstant(CTimeInfo::mOneHour);
    // The named constants are shared by all code that uses them, so changing a copy must leave
    // them as they are.
    fromConstant.addSecondCount(1.0f);
    EXPECT_EQ(fromConstant.getSecondCount(), 3601.0f);
    EXPECT_EQ(CTimeInfo::mOneHour.getSecondCount(), 3600.0f);
    CTimeInfo assignedConstant(5.0f);
    assignedConstant = CTimeInfo::mOneMinute;
    assignedConstant.setSecondCount(1.0f);
    EXPECT_EQ(CTimeInfo::mOneMinute.getSecondCount(), 60.0f);
    EXPECT_EQ(CTimeInfo::mZero.getSecondCount(), 0.0f);

    CTimeInfo original = sSamples(100, 1000);
    CTimeInfo copy(original);
    copy.setSampleCount(5);
    EXPECT_EQ(original.getSampleCount(), 100u);
    CTimeInfo assigned;
    assigned = original;
    // Assigning a time to itself must keep its value; the checks below find the count and rate
    // still there.
    assigned = assigned;
    // Changes the type of the source as well, which must not reach the copy made before.
    original.setSecondCount(3.0f);
    EXPECT_EQ(assigned.getSampleCount(), 100u);
    EXPECT_EQ(assigned.getSampleRate(), 1000.0f);
    // With code 7 the constructor takes neither samples nor frames, drops the count of 100 and
    // gives zero seconds.
    EXPECT_EQ(CTimeInfo(7, 100, 1000).getType(), CTimeInfo::kTypeSeconds);
    EXPECT_EQ(CTimeInfo(7, 100, 1000).getSecondCount(), 0.0f);
}

TEST(CTimeInfoTests, KeepsItsDictionaryForm)
{
    // The count needs more than 32 bits, so a store through a 32-bit integer or a Float32 would
    // change it.
    CTimeInfo samples = sSamples(123456789012LL, 96000);
    samples.setFrameRate(30);
    CDictionary dictionary = samples.getCDictionary();
    // The type, the count in the time's own unit and the two rates.
    EXPECT_EQ(dictionary.getKeyCount(), 4u);
    EXPECT_EQ(dictionary.getValue(CString("usingType")).mType, SDictionaryValue::kUInt8);
    // Type 0 stands for samples. The fallback of 9 shows that the key is there and not merely
    // missing.
    EXPECT_EQ(dictionary.getUInt8(CString("usingType"), 9), 0);
    EXPECT_EQ(dictionary.getValue(CString("sampleCount")).mType, SDictionaryValue::kSInt64);
    EXPECT_EQ(dictionary.getSInt64(CString("sampleCount"), 0), 123456789012LL);
    EXPECT_EQ(dictionary.getValue(CString("sampleRate")).mType, SDictionaryValue::kFloat32);
    EXPECT_EQ(dictionary.getFloat32(CString("frameRate"), 0), 30.0f);
    CTimeInfo read(dictionary);
    EXPECT_EQ(read.getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(read.getSampleCount(), 123456789012u);
    EXPECT_EQ(read.getFrameRate(), 30.0f);

    CDictionary seconds = CTimeInfo(1.5f).getCDictionary();
    EXPECT_EQ(seconds.getValue(CString("secondCount")).mType, SDictionaryValue::kFloat32);
    // Only the count of the time's own type is written, so a reader has to look at the type first.
    EXPECT_FALSE(seconds.contains(CString("sampleCount")));
    EXPECT_EQ(CTimeInfo(seconds).getSecondCount(), 1.5f);

    CDictionary frames = sFrames(48, 24).getCDictionary();
    EXPECT_EQ(frames.getSInt64(CString("frameCount"), 0), 48);
    EXPECT_EQ(CTimeInfo(frames).getSecondCount(), 2.0f);

    // Absent keys: a seconds value of 0; an unknown type keeps every count at 0.
    EXPECT_EQ(CTimeInfo(CDictionary()).getType(), CTimeInfo::kTypeSeconds);
    CDictionary unknown;
    // A type without a meaning: the reader must not fall back to secondCount, though the key is
    // present.
    unknown.set(CString("usingType"), (UInt8) 7);
    unknown.set(CString("secondCount"), 5.0f);
    CTimeInfo unknownTime(unknown);
    EXPECT_EQ(unknownTime.getSecondCount(), 0.0f);
    // No count belongs to the unknown type, so only the type and the two rates are written back.
    EXPECT_EQ(unknownTime.getCDictionary().getKeyCount(), 3u);
}

TEST(CTimeInfoTests, KeepsItsPropertyListDictionaryForm)
{
    // 2 to the power of 40 does not fit in 32 bits, so the property list has to keep the full
    // 64-bit number.
    CTimeInfo samples = sSamples(1ULL << 40, 44100);
    samples.setFrameRate(25);
    const CTimeInfo times[] = {samples, sFrames(90, 30), CTimeInfo(12.75f)};
    for (const CTimeInfo& time : times) {
        CDictionaryX dictionary = time.getDictionary();
        EXPECT_EQ(dictionary.getCount(), 4u);
        EXPECT_EQ(dictionary.getUInt8(CString("usingType"), 9), time.getType());
        // Through a document's bytes, as settings are kept.
        CTimeInfo read(CDictionaryX(dictionary.getBinaryPropertyListData()));
        EXPECT_EQ(read.getType(), time.getType());
        EXPECT_EQ(read.getSampleRate(), time.getSampleRate());
        EXPECT_EQ(read.getFrameRate(), time.getFrameRate());
        // Equality looks at the duration, so a time that came back in another unit would pass;
        // that is why type and rates are checked on their own above.
        EXPECT_TRUE(read == time);
        // Both dictionary forms must describe the same time.
        EXPECT_TRUE(CTimeInfo(time.getCDictionary()) == read);
    }
    EXPECT_EQ(CTimeInfo(samples.getDictionary()).getSampleCount(), 1ULL << 40);
    EXPECT_EQ(samples.getDictionary().getSInt64(CString("sampleCount"), 0), 1LL << 40);
    EXPECT_EQ(CTimeInfo(CDictionaryX()).getType(), CTimeInfo::kTypeSeconds);
}

// Documents and pasted data bring any Float32 as a rate: one that no count can be rescaled by exactly still converts.
TEST(CTimeInfoTests, RatesBeyondEveryCountConvertWithoutHarm)
{
    const Float32 infinity = std::numeric_limits<Float32>::infinity();
    const Float32 notANumber = std::numeric_limits<Float32>::quiet_NaN();
    struct SCase {
        Float32 mFrom;
        Float32 mTo;
        UInt64 mCount;
    };
    // 1000 samples at 8e23 last almost no time, so at 44100 none are left; the other way round the
    // count passes 64 bits and stops at the largest value. Infinite rates act alike, and a rate
    // that is not a number gives 0. The last two pairs halve a rate of about 2 to the 64th and of
    // 2 to the 32nd, past what 64-bit and 32-bit integers hold, and must still give 500.
    for (const SCase& entry : {SCase{8e23f, 44100, 0}, SCase{44100, 8e23f, ~0ULL}, SCase{infinity, 44100, 0},
                               SCase{44100, infinity, ~0ULL}, SCase{notANumber, 44100, 0},
                               SCase{44100, notANumber, 0}, SCase{1.8446744e19f, 1.8446744e19f / 2, 500},
                               SCase{4294967296.0f, 2147483648.0f, 500}}) {
        CTimeInfo time = sSamples(1000, entry.mFrom);
        time.setSampleRate(entry.mTo);
        EXPECT_EQ(time.getSampleCount(), entry.mCount) << entry.mFrom << " to " << entry.mTo;
        // The static conversion has to agree with setSampleRate() in these extreme cases too.
        EXPECT_EQ(CTimeInfo::sampleCountAt(sSamples(1000, entry.mFrom), entry.mTo), entry.mCount) << entry.mFrom;
    }
    CTimeInfo sum = sSamples(10, 44100);
    // At 44100 the added time comes to 0 samples, so the sum stays at 10.
    sum += sSamples(1000, 8e23f);
    EXPECT_EQ(sum.getSampleCount(), 10u);
    EXPECT_EQ(sUTF8(CTimeInfo(notANumber).getTimeString(CTimeInfo::kFormatHoursMinutesSeconds)), "0:00:00.00");
    // One sample at this rate would last 1e30 s. The text stops at 1e15 s, which is 11574074074
    // whole days.
    EXPECT_EQ(sUTF8(sSamples(1, 1e-30f).getTimeString(CTimeInfo::kFormatDays)), "11574074074");
    // Only asks that an infinite time gives some text in each of these forms.
    for (UInt32 format : {0u, 3u, 9u, 12u, 48u, 50u, 0x100u})
        EXPECT_FALSE(CTimeInfo(infinity).getTimeString(format).isEmpty()) << format;
}

TEST(CTimeInfoTests, TellsTheTimesThatCanBeConverted)
{
    const Float32 infinity = std::numeric_limits<Float32>::infinity();
    const Float32 notANumber = std::numeric_limits<Float32>::quiet_NaN();
    CTimeInfo framed = sFrames(3, 25);
    // Frames that carry a valid sample rate as well; both rates have to pass for the time to be
    // usable.
    framed.setSampleRate(48000);
    CTimeInfo secondsAtRate(2.0f);
    secondsAtRate.setSampleRate(44100);
    // Rates below 1 and the maximum itself are accepted. Seconds need no rate, so 1.5 s without
    // one is usable.
    for (const CTimeInfo& time : {sSamples(5, 44100), sSamples(5, 0.5f), sSamples(5, CTimeInfo::kMaximumRate),
                                  framed, CTimeInfo(1.5f), secondsAtRate, CTimeInfo::mZero})
        EXPECT_TRUE(time.isUsable()) << sUTF8(time.getTimeString(CTimeInfo::kFormatSeconds));
    CTimeInfo badFrameRate = sSamples(5, 44100);
    // The samples and their rate are fine. A negative frame rate spoils the time all the same,
    // though its own unit does not need it.
    badFrameRate.setFrameRate(-25);
    CTimeInfo badSampleRate(1.0f);
    badSampleRate.setSampleRate(notANumber);
    // A rate of 0 counts as bad only where the time's own count depends on it, as for the samples
    // and frames here.
    for (const CTimeInfo& time : {sSamples(5, 8e23f), sSamples(5, 0), sSamples(5, -44100), sSamples(5, infinity),
                                  sSamples(5, notANumber), sFrames(5, 0), sFrames(5, 1e30f), badFrameRate,
                                  badSampleRate, CTimeInfo(infinity), CTimeInfo(notANumber)})
        EXPECT_FALSE(time.isUsable()) << time.getSampleRate() << " " << time.getFrameRate();
    EXPECT_TRUE(CTimeInfo::isUsableRate(192000));
    // As a rate by itself 0 is refused, although a time in seconds may have its rates unset.
    EXPECT_FALSE(CTimeInfo::isUsableRate(0));
    EXPECT_FALSE(CTimeInfo::isUsableRate(8e23f));
}

TEST(CTimeInfoDeathTests, ConversionsThatNeedARateOfZeroAreProgrammingErrors)
{
    // Each statement runs in a child process, which must die by SIGABRT. A count cannot become
    // seconds at a rate of 0, and one second cannot become a count, so a caller that holds foreign
    // data has to ask isUsable() first.
    EXPECT_EXIT(sSamples(10, 0).getSecondCount(), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(sFrames(10, 0).getSampleCount(), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(CTimeInfo(1.0f).getSampleCount(), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(CTimeInfo(1.0f).getFrameCount(), testing::KilledBySignal(SIGABRT), "");
    // The seconds have to be turned into samples at the left operand's rate, which is 0.
    EXPECT_EXIT(sSamples(1, 0) + CTimeInfo::mOneSecond, testing::KilledBySignal(SIGABRT), "");
}
