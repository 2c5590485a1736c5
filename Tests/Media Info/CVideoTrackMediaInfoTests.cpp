/*
 * Checks a video track's numbers against their texts, and the track against its stored dictionary
 * form. A track is built empty or from a form, sFormOf() writes it back, and equality or the
 * form's keys show what survived. A negative size or rate stands for an unknown value and gives
 * the empty text; parsing an empty width or height text gives -1 again.
 */
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CVideoTrackMediaInfo.h"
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

TEST(CVideoTrackMediaInfoTests, StartsWithoutAKnownRate)
{
    CVideoTrackMediaInfo track(nullptr);
    EXPECT_EQ(track.getTypeID(), 'CVMI');
    EXPECT_EQ(track.getFrameWidth(), 0.0f);
    EXPECT_EQ(track.getFrameHeight(), 0.0f);
    EXPECT_EQ(track.getFrameRate(), -1.0f);
    EXPECT_EQ(track.getCodecTypeID(), 0u);
    EXPECT_EQ(sUTF8(track.getFrameSizeAsString(false)), "0 x 0");
    EXPECT_EQ(sUTF8(track.getFrameRateAsString(true)), "");
}

TEST(CVideoTrackMediaInfoTests, WritesAndParsesItsTexts)
{
    struct SSizeCase {
        Float32 mWidth;
        Float32 mHeight;
        const char* mWidthText;
        const char* mSizeText;
    };
    // One negative side empties the combined text, while the width text still says 720. The
    // singular "1 pixel" appears only in the text of a single side.
    const SSizeCase sizes[] = {
            {1, 1, "1 pixel", "1 x 1 pixels"},
            {640, 480, "640 pixels", "640 x 480 pixels"},
            {-1, 480, "", ""},
            {720, -1, "720 pixels", ""},
    };
    CVideoTrackMediaInfo track(nullptr);
    for (const SSizeCase& testCase : sizes) {
        track.setFrameSize(testCase.mWidth, testCase.mHeight);
        EXPECT_EQ(sUTF8(track.getFrameWidthAsString(true)), testCase.mWidthText);
        EXPECT_EQ(sUTF8(track.getFrameSizeAsString(true)), testCase.mSizeText);
        EXPECT_EQ(CVideoTrackMediaInfo::sParseFrameWidth(track.getFrameWidthAsString(false)), testCase.mWidth);
    }
    track.setFrameHeight(480);
    EXPECT_EQ(sUTF8(track.getFrameHeightAsString(false)), "480");
    EXPECT_EQ(CVideoTrackMediaInfo::sParseFrameHeight(CString()), -1.0f);
    EXPECT_EQ(CVideoTrackMediaInfo::sParseFrameHeight(CString("576 pixels")), 576.0f);

    struct SRateCase {
        Float32 mRate;
        const char* mText;
    };
    // Rates are written with at most two decimals and no trailing zeros: 23.976 becomes 23.98, and
    // 25 stays 25.
    const SRateCase rates[] = {{25, "25"}, {29.97f, "29.97"}, {23.976f, "23.98"}, {-1, ""}};
    for (const SRateCase& testCase : rates) {
        track.setFrameRate(testCase.mRate);
        EXPECT_EQ(sUTF8(track.getFrameRateAsString(false)), testCase.mText);
    }
    EXPECT_EQ(sUTF8(CVideoTrackMediaInfo::sGetFrameRateAsString(true, 25)), "25 fps");
    EXPECT_FLOAT_EQ(CVideoTrackMediaInfo::sParseFrameRate(CString("29.97 fps")), 29.97f);
    // Text without a number parses as 0, not as the -1 of an unknown rate.
    EXPECT_EQ(CVideoTrackMediaInfo::sParseFrameRate(CString("fps")), 0.0f);
}

TEST(CVideoTrackMediaInfoTests, ReadsOldFixedPointSizes)
{
    struct SCase {
        Float32 mStored;
        Float32 mRead;
    };
    // Large values are taken as multiples of 65536: 41943040 / 65536 = 640. A plain 640 is kept,
    // and so are the unknown -1 and 1.0e30, which is beyond any 32-bit integer.
    const SCase cases[] = {{41943040, 640}, {31457280, 480}, {640, 640}, {0, 0}, {-1, -1}, {1.0e30f, 1.0e30f}};
    for (const SCase& testCase : cases) {
        CDictionaryX form;
        form.setFloat32("frameWidth", testCase.mStored);
        form.setFloat32("frameHeight", testCase.mStored);
        CVideoTrackMediaInfo track(nullptr, form);
        EXPECT_EQ(track.getFrameWidth(), testCase.mRead) << testCase.mStored;
        EXPECT_EQ(track.getFrameHeight(), testCase.mRead) << testCase.mStored;
    }

    CVideoTrackMediaInfo keyless(nullptr, CDictionaryX());
    EXPECT_EQ(keyless.getFrameRate(), -1.0f);
    // Empty codec settings are left out of the form, not written as empty data.
    EXPECT_FALSE(sFormOf(keyless).containsKey("codecSettings"));
}

TEST(CVideoTrackMediaInfoTests, RoundTripsAndCompares)
{
    const UInt8 bytes[] = {1, 2};
    CVideoTrackMediaInfo track(nullptr);
    track.setCodecTypeID('avc1');
    track.setCodecSettings(CData(bytes, 2));
    track.setFrameSize(1920, 1080);
    track.setFrameRate(29.97f);
    track.setBitRate(500000);
    // The duration has a frame rate of its own, 25 here against the track's 29.97, so the form has
    // to keep the two apart.
    track.getDuration().setFrameRate(25.0f);
    track.getDuration().setFrameCount(300);
    track.setString('TIT2', CString("Clip"));

    CDictionaryX form = sFormOf(track);
    EXPECT_EQ(form.getData("codecSettings"), CData(bytes, 2));
    CVideoTrackMediaInfo read(nullptr, form);
    EXPECT_TRUE(read == track);
    EXPECT_TRUE(read.isSameFormat(track));

    // No object lies at this address; it is a marker to compare and must not be dereferenced.
    // Assignment keeps the target's own parent.
    auto* parent = reinterpret_cast<CFileMediaInfo*>(0x20);
    CVideoTrackMediaInfo target(parent);
    target = track;
    EXPECT_TRUE(target == track);
    EXPECT_EQ(target.getParentFileMediaInfo(), parent);
    // The target held settings from track, so this shows that assignment clears what the source
    // lacks.
    target = CVideoTrackMediaInfo(nullptr);
    EXPECT_FALSE(sFormOf(target).containsKey("codecSettings"));

    std::unique_ptr<CVideoTrackMediaInfo> copy(track.copy());
    EXPECT_TRUE(*copy == track);
    EXPECT_EQ(copy->getParentFileMediaInfo(), nullptr);
    // The format ignores the media-info part; equality does not.
    copy->setBitRate(1);
    EXPECT_TRUE(copy->isSameFormat(track));
    EXPECT_FALSE(*copy == track);
    copy->setCodecSettings(CData());
    EXPECT_FALSE(copy->isSameFormat(track));

    // There are no expected values: each damaged form only has to be read, formatted and written
    // back without a crash.
    for (const SDamagedForm& damaged : sDamagedForms(form)) {
        SCOPED_TRACE(damaged.mDescription);
        CVideoTrackMediaInfo damagedTrack(nullptr, damaged.mForm);
        damagedTrack.getFrameSizeAsString(true);
        sFormOf(damagedTrack);
    }
}
