/*
 * These GoogleTest cases check how a CFileMediaInfo combines its own fields with the audio and
 * video tracks it owns. Duration and bit rate are read through the file but come from the tracks,
 * so the cases change a track and then ask the file again. A filled sample file is written to a
 * dictionary form, read back, copied and compared, with track parent pointers checked along the
 * way. The last cases feed in damaged forms and convert typed time references using the first
 * audio track's rate.
 */
#include "CAudioData.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CQFUniversalTimeIntervalMetadataItem.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CVideoTrackMediaInfo.h"
#include "StoredForms.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The count is whole seconds times the rate cut to an integer, so 10 seconds at 44100 gives 441000
// samples. A fractional rate would lose its fraction in the product, and the track would come out
// slightly shorter than asked.
void sSetAudioSeconds(CAudioTrackMediaInfo& track, UInt64 seconds, Float32 rate)
{
    track.getDuration().setSampleRate(rate);
    track.getDuration().setSampleCount(seconds * (UInt64) rate);
}

void sSetVideoSeconds(CVideoTrackMediaInfo& track, UInt64 seconds, Float32 rate)
{
    track.getDuration().setFrameRate(rate);
    track.getDuration().setFrameCount(seconds * (UInt64) rate);
}

// Two audio tracks and one video track with settings, metadata and an overview.
std::unique_ptr<CFileMediaInfo> sFilledFile()
{
    auto file = std::make_unique<CFileMediaInfo>(nullptr);
    file->setFilename(CString("Takes/Rain on tin.aif"));
    file->setFileTypeID('AIFF');
    const UInt8 settings[] = {2, 0, 1};
    file->setFileSettings(CData(settings, 3));
    file->setString('TIT2', CString("Rain"));
    // This stored number stays separate from the sum of the track bit rates that getBitRate
    // reports once tracks exist.
    file->setBitRate(77);

    CAudioTrackMediaInfo* first = file->addAudioTrackMediaInfo();
    first->setCodecTypeID('NONE');
    first->setBitDepth(16);
    sSetAudioSeconds(*first, 4, 48000.0f);
    const Float32 samples[] = {0.5f, -0.25f};
    // The samples and the block end with this function, yet tests read the overview from the
    // returned file, so they rely on the overview holding its own data.
    CAudioData block(const_cast<Float32*>(samples), sizeof(samples), sizeof(samples), 1, 1);
    CAudioTrackMediaInfo* second = file->addAudioTrackMediaInfo();
    second->updateWaveformOverview(block);
    second->setPeakValue(0.5f);
    CVideoTrackMediaInfo* video = file->addVideoTrackMediaInfo();
    video->setFrameSize(640, 480);
    video->setFrameRate(25.0f);
    return file;
}

} // namespace

TEST(CFileMediaInfoTests, TakesTheLongestTrackAsItsDuration)
{
    CFileMediaInfo file(nullptr);
    EXPECT_EQ(file.getTypeID(), 'CFMI');
    EXPECT_EQ(file.getDuration().getSecondCount(), 0.0f);

    CAudioTrackMediaInfo* audio = file.addAudioTrackMediaInfo();
    CVideoTrackMediaInfo* video = file.addVideoTrackMediaInfo();
    EXPECT_EQ(audio->getParentFileMediaInfo(), &file);
    EXPECT_EQ(video->getParentFileMediaInfo(), &file);
    sSetAudioSeconds(*audio, 10, 44100.0f);
    sSetVideoSeconds(*video, 12, 25.0f);
    // The video is longer, 12 seconds against 10, so the file takes over its frame count and rate
    // instead of converting them to samples.
    EXPECT_EQ(file.getDuration().getType(), CTimeInfo::kTypeFrames);
    EXPECT_EQ(file.getDuration().getFrameCount(), 300u);
    EXPECT_EQ(file.getDuration().getFrameRate(), 25.0f);

    // Among equals the audio track wins.
    sSetVideoSeconds(*video, 10, 25.0f);
    EXPECT_EQ(file.getDuration().getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(file.getDuration().getSampleCount(), 441000u);
    EXPECT_EQ(file.getDuration().getSampleRate(), 44100.0f);

    CFileMediaInfo twoTracks(nullptr);
    sSetAudioSeconds(*twoTracks.addAudioTrackMediaInfo(), 5, 44100.0f);
    sSetAudioSeconds(*twoTracks.addAudioTrackMediaInfo(), 7, 22050.0f);
    // Lengths have to be compared in seconds, not in samples: the 7 second track has only 154350
    // samples, while the 5 second one has 220500.
    EXPECT_EQ(twoTracks.getDuration().getSampleCount(), 7u * 22050);
    EXPECT_EQ(twoTracks.getDuration().getSampleRate(), 22050.0f);

    // A track length in seconds without a rate is taken as it stands.
    CFileMediaInfo seconds(nullptr);
    seconds.addAudioTrackMediaInfo()->getDuration().setSecondCount(3.0f);
    EXPECT_EQ(seconds.getDuration().getSecondCount(), 3.0f);
}

TEST(CFileMediaInfoTests, SumsTheTrackBitRates)
{
    CFileMediaInfo file(nullptr);
    file.setBitRate(12345);
    file.addAudioTrackMediaInfo()->setBitRate(8000);
    file.addVideoTrackMediaInfo()->setBitRate(500000);
    // With tracks present the sum 8000 + 500000 replaces the 12345 set on the file.
    EXPECT_EQ(file.getBitRate(), 508000u);
    EXPECT_EQ(std::string(file.getBitRateAsString(false).getCString()), "508000");
    // The form keeps the stored value.
    EXPECT_EQ(sFormOf(file).getUInt32("bitRate", 0), 12345u);
}

TEST(CFileMediaInfoTests, WritesOnlyWhatItHas)
{
    CFileMediaInfo file(nullptr);
    CDictionaryX form = sFormOf(file);
    EXPECT_FALSE(form.containsKey("fileSettings"));
    EXPECT_FALSE(form.containsKey("audioTracks"));
    EXPECT_FALSE(form.containsKey("videoTracks"));
    // File name and type are written even though nothing set them, while empty settings and track
    // lists leave no key at all.
    EXPECT_TRUE(form.containsKey("filename"));
    EXPECT_TRUE(form.containsKey("fileTypeID"));

    CFileMediaInfo read(nullptr, form, 0);
    EXPECT_EQ(read.getAudioTrackMediaInfoCount(), 0u);
    EXPECT_EQ(read.getVideoTrackMediaInfoCount(), 0u);
    EXPECT_TRUE(read.getFileSettings().isEmpty());

    // An index equal to the count is the first invalid one: 0 without tracks, and 1 once a single
    // video track exists.
    EXPECT_FATAL_IN(file.getAudioTrackMediaInfoAtIndex(0), "getAt");
    file.addVideoTrackMediaInfo();
    EXPECT_FATAL_IN(file.getVideoTrackMediaInfoAtIndex(1), "getAt");
}

TEST(CFileMediaInfoTests, RoundTripsFilesWithTracks)
{
    auto file = sFilledFile();
    CDictionaryX form = sFormOf(*file);
    EXPECT_EQ(form.getArray("audioTracks").getCount(), 2u);
    EXPECT_EQ(form.getArray("videoTracks").getCount(), 1u);

    CFileMediaInfo read(nullptr, form, 0);
    EXPECT_TRUE(read == *file);
    EXPECT_EQ(read.getFileTypeID(), 'AIFF');
    EXPECT_EQ(read.getFileSettings(), file->getFileSettings());
    EXPECT_EQ(std::string(read.getFilename().getCString()), "Takes/Rain on tin.aif");
    ASSERT_EQ(read.getAudioTrackMediaInfoCount(), 2u);
    // Tracks built from a form must point to the file that was read, not to the one that was
    // written.
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(1)->getParentFileMediaInfo(), &read);
    EXPECT_EQ(read.getVideoTrackMediaInfoAtIndex(0)->getParentFileMediaInfo(), &read);
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(1)->getWaveformOverview()->getData(),
              file->getAudioTrackMediaInfoAtIndex(1)->getWaveformOverview()->getData());
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(1)->getWaveformOverview()->getBlockCount(), 1u);

    // One bit depth changed from 16 to 24 in a single track is enough to make the files unequal,
    // so equality reaches into track fields.
    read.getAudioTrackMediaInfoAtIndex(0)->setBitDepth(24);
    EXPECT_FALSE(read == *file);
}

TEST(CFileMediaInfoTests, CopiesTracksForTheCopy)
{
    auto file = sFilledFile();
    // The caller owns the object copy() returns, hence the unique_ptr.
    std::unique_ptr<CFileMediaInfo> copy(file->copy());
    ASSERT_EQ(copy->getAudioTrackMediaInfoCount(), 2u);
    for (UInt32 index = 0; index < 2; index++) {
        EXPECT_EQ(copy->getAudioTrackMediaInfoAtIndex(index)->getParentFileMediaInfo(), copy.get());
        // Different pointers show that the tracks were duplicated rather than shared, and the
        // original's tracks must keep their old parent.
        EXPECT_NE(copy->getAudioTrackMediaInfoAtIndex(index), file->getAudioTrackMediaInfoAtIndex(index));
        EXPECT_EQ(file->getAudioTrackMediaInfoAtIndex(index)->getParentFileMediaInfo(), file.get());
    }
    EXPECT_EQ(copy->getVideoTrackMediaInfoAtIndex(0)->getParentFileMediaInfo(), copy.get());
    EXPECT_TRUE(*copy == *file);

    // Assigning a file without settings or tracks clears them.
    *copy = CFileMediaInfo(nullptr);
    EXPECT_EQ(copy->getAudioTrackMediaInfoCount(), 0u);
    EXPECT_EQ(copy->getVideoTrackMediaInfoCount(), 0u);
    EXPECT_TRUE(copy->getFileSettings().isEmpty());

    file->removeAllTrackMediaInfos();
    EXPECT_EQ(file->getAudioTrackMediaInfoCount(), 0u);
    EXPECT_EQ(file->getVideoTrackMediaInfoCount(), 0u);
}

TEST(CFileMediaInfoTests, ComparesNamesWithCaseAndCurrentDurations)
{
    CFileMediaInfo first(nullptr);
    CFileMediaInfo second(nullptr);
    first.setFilename(CString("Rain.aif"));
    second.setFilename(CString("rain.aif"));
    EXPECT_FALSE(first == second);
    second.setFilename(CString("Rain.aif"));
    EXPECT_TRUE(first == second);

    // A duration computed earlier does not decide: both are computed as they are now.
    sSetAudioSeconds(*first.addAudioTrackMediaInfo(), 2, 44100.0f);
    sSetAudioSeconds(*second.addAudioTrackMediaInfo(), 3, 44100.0f);
    // The result is dropped on purpose: the call computes 2 seconds, which the next line makes
    // outdated by setting 3, the length of the other file's track.
    first.getDuration();
    sSetAudioSeconds(*first.getAudioTrackMediaInfoAtIndex(0), 3, 44100.0f);
    EXPECT_TRUE(first == second);
    sSetAudioSeconds(*second.getAudioTrackMediaInfoAtIndex(0), 4, 44100.0f);
    EXPECT_FALSE(first == second);
}

TEST(CFileMediaInfoTests, ReadsDamagedFormsWithDefaults)
{
    CDictionaryX valid = sFormOf(*sFilledFile());
    for (const SDamagedForm& damaged : sDamagedForms(valid)) {
        SCOPED_TRACE(damaged.mDescription);
        CFileMediaInfo file(nullptr, damaged.mForm, 0);
        // The results are ignored because only getting through these calls matters here; the trace
        // names the damaged variant if something fails.
        file.getDuration().getSecondCount();
        file.getBitRate();
        sFormOf(file);
        for (UInt32 index = 0; index < file.getAudioTrackMediaInfoCount(); index++)
            file.getAudioTrackMediaInfoAtIndex(index)->getFormatDescription(true, true, true, true, true, true);
    }

    CDictionaryX form(valid);
    // Values of the wrong type count as missing for their own key only: the audio tracks and name
    // come back empty while the video track survives.
    form.setString("audioTracks", CString("x"));
    form.setData("filename", CData());
    CFileMediaInfo file(nullptr, form, 0);
    EXPECT_EQ(file.getAudioTrackMediaInfoCount(), 0u);
    EXPECT_EQ(file.getVideoTrackMediaInfoCount(), 1u);
    EXPECT_TRUE(file.getFilename().isEmpty());
}

// Time references kept as seconds and samples count samples at the rate of the record's first audio track.
TEST(CFileMediaInfoTests, GivesTimeReferencesTheirSampleRate)
{
    // The default units are shared by the whole process, so they are put back at the end. EXPECT
    // checks let the test run on to that line; a failing ASSERT would return before it.
    UInt32 savedUnits = CAudioDisplaySettings::getDefaultHUnits();
    CAudioDisplaySettings::setDefaultHUnits(4);
    CQFUniversalTimeIntervalMetadataItem item('BETS', 'BETR', CString("Time Reference"), CString("Time Reference"), 6);

    CAudioTrackMediaInfo track(nullptr);
    track.setSampleRate(48000.0f);
    item.setValueFromString(CString("96000"), track);
    // 96000 samples at 48000 per second make 2 seconds.
    EXPECT_EQ(track.getFloat64('BETS'), 2.0);

    CFileMediaInfo file(nullptr);
    item.setValueFromString(CString("88200"), file);
    // A file without tracks falls back to 44100, since 88200 / 44100 is 2.
    EXPECT_EQ(file.getFloat64('BETS'), 2.0);
    file.addAudioTrackMediaInfo()->setSampleRate(22050.0f);
    file.addAudioTrackMediaInfo()->setSampleRate(96000.0f);
    item.setValueFromString(CString("88200"), file);
    // The first track's 22050 decides and gives 88200 / 22050 = 4; the second track's 96000 would
    // give less than 1.
    EXPECT_EQ(file.getFloat64('BETS'), 4.0);
    // With this value gone, the text has to be worked out from the seconds: 1.0 times 22050.
    file.removeValue('BETR');
    file.setFloat64('BETS', 1.0);
    EXPECT_EQ(item.getValueAsString(file, false), CString("22050"));
    CAudioDisplaySettings::setDefaultHUnits(savedUnits);
}
