/*
 * Checks how CMediaInfo turns bit rates into text and back, how equality, assignment and copying
 * treat its own fields beside the metadata values, and how it is stored in a dictionary and
 * rebuilt from it. The two tables of CMediaInfoBitrateInfo are tested for size, order and names.
 * The tests share no state, and sUTF8() turns texts into std::string so that a failure prints
 * readable text.
 */
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMediaInfo.h"
#include "CMediaInfoBitrateInfo.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

} // namespace

TEST(CMediaInfoTests, WritesBitRates)
{
    struct SCase {
        UInt32 mBitRate;
        const char* mText;
    };
    // A unit takes over just above its own size: 1024 is still shown in bps, while 1025 / 1024 =
    // 1.00098 becomes "1.00 Kibps". In the same way 1048576 stays at 1024.00 Kibps, and one more
    // bit moves it to Mibps.
    const SCase cases[] = {
            {0, "0 bps"},
            {1024, "1024 bps"},
            {1025, "1.00 Kibps"},
            {1048576, "1024.00 Kibps"},
            {1048577, "1.00 Mibps"},
            {320000, "312.50 Kibps"},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sUTF8(CMediaInfo::sGetBitRateAsString(testCase.mBitRate, true)), testCase.mText);
    EXPECT_EQ(sUTF8(CMediaInfo::sGetBitRateAsString(1048577, false)), "1048577");

    CMediaInfo info;
    info.setBitRate(1025);
    EXPECT_EQ(sUTF8(info.getBitRateAsString(true)), "1.00 Kibps");
}

// "kbps" and "Mbps" are the thousands the menus mean; the binary units read back the texts written above.
TEST(CMediaInfoTests, ParsesBitRates)
{
    struct SCase {
        const char* mText;
        UInt32 mBitRate;
    };
    // A text without a unit counts as plain bits per second. Text without a number and negative
    // rates give 0, and 99999999 Mbps, about 10^14, is held at the largest UInt32 instead of
    // wrapping round.
    const SCase cases[] = {
            {"128 kbps", 128000},
            {"1.5 Mbps", 1500000},
            {"2 Kibps", 2048},
            {"312.50 Kibps", 320000},
            {"1.00 Mibps", 1048576},
            {"1024 bps", 1024},
            {"96", 96},
            {"fast", 0},
            {"-5 kbps", 0},
            {"99999999 Mbps", UINT32_MAX},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(CMediaInfo::sParseBitRate(CString(testCase.mText)), testCase.mBitRate) << testCase.mText;
}

TEST(CMediaInfoTests, KeepsTheChoiceTablesInOrder)
{
    const TPtrArray<CMediaInfoBitrateInfo*>& constant = CMediaInfoBitrateInfo::sGetConstantBitRateInfos();
    const TPtrArray<CMediaInfoBitrateInfo*>& ranges = CMediaInfoBitrateInfo::sGetBitRateRangeInfos();
    // The counts are asserted because the checks below index the last entries, 22 and 20,
    // directly.
    ASSERT_EQ(constant.getCount(), 23u);
    ASSERT_EQ(ranges.getCount(), 21u);
    EXPECT_EQ(constant[0]->mBitRate, 8000u);
    EXPECT_EQ(sUTF8(constant[0]->mName), "8 kbps");
    EXPECT_EQ(constant[22]->mBitRate, 320000u);
    EXPECT_EQ(ranges[0]->mBitRate, 16000u);
    EXPECT_EQ(sUTF8(ranges[0]->mName), "16 kbps - 18 kbps");
    EXPECT_EQ(sUTF8(ranges[20]->mName), "320 kbps - 381 kbps");

    // Every constant choice is named by its thousands, and every range by its lower bound first.
    for (CMediaInfoBitrateInfo* info : constant)
        EXPECT_EQ(sUTF8(info->mName), std::to_string(info->mBitRate / 1000) + " kbps");
    for (UInt32 index = 0; index < ranges.getCount(); index++) {
        EXPECT_EQ(sUTF8(ranges[index]->mName).find(std::to_string(ranges[index]->mBitRate / 1000) + " kbps - "), 0u);
        if (index > 0) {
            EXPECT_GT(ranges[index]->mBitRate, ranges[index - 1]->mBitRate);
        }
    }
    // A second call has to return the same table object, not an equal copy.
    EXPECT_EQ(&CMediaInfoBitrateInfo::sGetConstantBitRateInfos(), &constant);
}

TEST(CMediaInfoTests, ComparesMetadataAloneOrAllFields)
{
    CMediaInfo first;
    CMediaInfo second;
    first.setString('TIT2', CString("Rain"));
    second.setString('TIT2', CString("Rain"));
    first.setBitRate(128000);
    second.setBitRate(256000);

    // Through the base class references the comparison covers the metadata values alone, so the
    // differing bit rates do not count.
    const CMetadataObject& firstObject = first;
    const CMetadataObject& secondObject = second;
    EXPECT_TRUE(firstObject == secondObject);
    EXPECT_FALSE(first == second);

    second.setBitRate(128000);
    EXPECT_TRUE(first == second);
    // getDuration() gives access to the object's own duration, so this changes second itself and
    // breaks the equality just shown.
    second.getDuration().setSecondCount(2.0f);
    EXPECT_FALSE(first == second);

    // The virtual assignment takes the values only.
    CMediaInfo target;
    // The cast selects the base class assignment. The bit rate of target therefore stays at its
    // initial 0, although secondObject holds 128000.
    static_cast<CMetadataObject&>(target) = secondObject;
    EXPECT_EQ(target.getBitRate(), 0u);
    EXPECT_EQ(sUTF8(target.getString('TIT2')), "Rain");
    target = second;
    EXPECT_TRUE(target == second);

    std::unique_ptr<CMediaInfo> copy(second.copy());
    EXPECT_EQ(copy->getTypeID(), 'MeIn');
    EXPECT_TRUE(*copy == second);
}

TEST(CMediaInfoTests, WritesAndReadsItsForm)
{
    CMediaInfo info;
    info.setBitRate(96000);
    info.getDuration().setSampleRate(48000.0f);
    info.getDuration().setSampleCount(96000);
    info.setString('TIT2', CString("Wind"));

    CDictionaryX form = sFormOf(info);
    EXPECT_EQ(form.getUInt32("bitRate", 0), 96000u);
    EXPECT_EQ(CTimeInfo(form.getDictionary("duration")).getSampleCount(), 96000u);
    EXPECT_TRUE(form.containsKey("metadataMapInfo"));
    EXPECT_TRUE(CMediaInfo(form) == info);

    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    CMediaInfo empty{CDictionaryX()};
    EXPECT_EQ(empty.getBitRate(), 0u);
    EXPECT_EQ(empty.getDuration().getSecondCount(), 0.0f);

    // Older documents kept the values two levels down under "metaData".
    CDictionaryX values;
    values.setString("TIT2", CString("Old"));
    CDictionaryX inner;
    inner.setDictionary("metaData", values);
    CDictionaryX legacy;
    legacy.setDictionary("metaData", inner);
    EXPECT_EQ(sUTF8(CMediaInfo(legacy).getString('TIT2')), "Old");
}
