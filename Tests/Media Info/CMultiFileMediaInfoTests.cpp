/*
 * Checks how a CMultiFileMediaInfo answers for the media files it holds, and that it survives
 * being written, read, copied and assigned. With one file the getters reach that file's tracks by
 * index; with several, the files count together as the channels of one track. Metadata values come
 * from the record itself or else from its first file, apart from some that are summed over the
 * files. The helpers build stored forms and markers and compare whole groups of getters at once,
 * including the fixed answers given when there is no track.
 */
#include "CMultiFileMediaInfo.h"

#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CMediaFileMetadata.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CVideoTrackMediaInfo.h"
#include "FatalPathExpectations.h"
#include "FileMediaInfoFixtures.h"
#include "MarkupExpectations.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

CDictionaryX sFormOfRecord(const CMultiFileMediaInfo& info)
{
    CDocumentContext context;
    return info.getAsDictionary(context);
}

// Made with new and never deleted by the callers, which pass it straight to addMarker.
CMarker* sNewMarker(const char* name)
{
    auto* marker = new CMarker;
    marker->mName = CString(name);
    return marker;
}

// The stored form of a markup with a single marker. The test of older forms uses it both as the
// record's own markup and merged into the entry of a file.
CDictionaryX sMarkersForm(const char* name)
{
    CMediaFileMetadata markup;
    markup.addMarker(sNewMarker(name));
    CDocumentContext context;
    return markup.getAsDictionary(context);
}

// The expected answers of the four channel getters for one index. Without such a track they are
// 0xFFFD and empty texts, though the map can still have a value.
struct SAnswers {
    UInt16 mChannelCount;
    std::string mChannels;
    UInt16 mChannelMap;
    std::string mChannelMapName;
};

void sExpectChannels(const CMultiFileMediaInfo& info, SInt32 index, const SAnswers& answers)
{
    // Puts the index into each failure message, since the same checks run for several indexes.
    SCOPED_TRACE(index);
    EXPECT_EQ(info.getAudioChannelCount(index), answers.mChannelCount);
    EXPECT_EQ(info.getAudioChannelsAsString(index), CString(answers.mChannels.c_str()));
    EXPECT_EQ(info.getAudioChannelMap(index), answers.mChannelMap);
    EXPECT_EQ(info.getAudioChannelMapName(index), CString(answers.mChannelMapName.c_str()));
}

// Expects the answers for a missing track: 253 for the bit depth, -40 for the sample rate, -1 for
// levels and frame values, 0 for codecs and an empty text from each text getter. The video getters
// are checked as well, so the index must have neither an audio nor a video track.
void sExpectNoAudioTrack(const CMultiFileMediaInfo& info, SInt32 index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(info.getAudioCodecTypeID(index), 0u);
    EXPECT_EQ(info.getAudioBitDepth(index), 253);
    EXPECT_EQ(info.getAudioSampleRate(index), -40.0f);
    EXPECT_EQ(info.getAudioPeakValue(index), -1.0f);
    EXPECT_EQ(info.getAudioRMSValue(index), -1.0f);
    using FText = std::function<CString(const CMultiFileMediaInfo&, SInt32)>;
    // Pointers to member functions go into std::function with the record as first argument, so one
    // loop can call the ten text getters.
    const FText texts[] = {
        &CMultiFileMediaInfo::getAudioBitDepthAsString, &CMultiFileMediaInfo::getAudioSampleRateAsString,
        &CMultiFileMediaInfo::getAudioPeakValueAsPercentString, &CMultiFileMediaInfo::getAudioPeakValueAsDecibelString,
        &CMultiFileMediaInfo::getAudioRMSValueAsPercentString, &CMultiFileMediaInfo::getAudioRMSValueAsDecibelString,
        &CMultiFileMediaInfo::getVideoFrameWidthAsString, &CMultiFileMediaInfo::getVideoFrameHeightAsString,
        &CMultiFileMediaInfo::getVideoFrameSizeAsString, &CMultiFileMediaInfo::getVideoFrameRateAsString,
    };
    for (const FText& text : texts)
        EXPECT_TRUE(text(info, index).isEmpty());
    EXPECT_EQ(info.getVideoCodecTypeID(index), 0u);
    EXPECT_EQ(info.getVideoFrameWidth(index), -1.0f);
    EXPECT_EQ(info.getVideoFrameHeight(index), -1.0f);
    EXPECT_EQ(info.getVideoFrameRate(index), -1.0f);
}

} // namespace

TEST(CMultiFileMediaInfoTests, WithoutFilesEveryGetterGivesItsNoTrackAnswer)
{
    CMultiFileMediaInfo info;
    EXPECT_EQ(info.getTypeID(), (UInt32) 'MeIn');
    sExpectNoAudioTrack(info, -1);
    sExpectNoAudioTrack(info, 0);
    sExpectChannels(info, 0, {0xFFFD, "", 0, ""});
    EXPECT_EQ(info.getFilenamesAsString(), CString("**needs to be ripped from CD**"));
    EXPECT_EQ(info.getDuration(), CTimeInfo());
    EXPECT_EQ(info.getBitRate(), 0u);

    // Without a track the getter still gives an object, never null.
    CAudioWaveformOverview* overview = info.getAudioWaveformOverview(-1);
    ASSERT_NE(overview, nullptr);
    // Another record and another index give the same pointer, so this overview is shared and does
    // not belong to a record. The temporary record is gone after this statement; only the
    // addresses are compared.
    EXPECT_EQ(CMultiFileMediaInfo().getAudioWaveformOverview(3), overview);
}

TEST(CMultiFileMediaInfoTests, TrackIndexesReachTheFirstFilesTracks)
{
    CMultiFileMediaInfo info;
    // One second long with two channels; this first audio track keeps the fixture's 48000 sample
    // rate.
    CFileMediaInfo* file = newWaveFile("Two tracks.mov", 1, 2);
    // Each add call returns the new track, which is filled in through the pointer.
    CAudioTrackMediaInfo* second = file->addAudioTrackMediaInfo();
    second->setSampleRate(96000.0f);
    second->setBitDepth(16);
    second->setPeakValue(0.5f);
    CVideoTrackMediaInfo* video = file->addVideoTrackMediaInfo();
    video->setFrameSize(640, 480);
    video->setFrameRate(25.0f);
    info.addFileMediaInfo(file);

    // Index 2 is past the two audio tracks and the one video track, so the whole group of missing
    // answers holds.
    sExpectNoAudioTrack(info, 2);
    // Index -1 is no audio track but does reach the first video track, as the frame width below
    // shows. So sExpectNoAudioTrack cannot be used for it here.
    EXPECT_EQ(info.getAudioBitDepth(-1), 253);
    EXPECT_EQ(info.getAudioSampleRate(-1), -40.0f);
    sExpectChannels(info, -1, {0xFFFD, "", 0, ""});
    EXPECT_EQ(info.getAudioSampleRate(0), 48000.0f);
    EXPECT_EQ(info.getAudioBitDepth(1), 16);
    EXPECT_EQ(info.getAudioSampleRate(1), 96000.0f);
    EXPECT_EQ(info.getAudioSampleRateAsString(1), CString("96.000 kHz"));
    EXPECT_EQ(info.getAudioPeakValue(1), 0.5f);
    EXPECT_EQ(info.getAudioCodecTypeID(0), (UInt32) 'NONE');
    // The pointers are equal because the record holds the added file itself and not a copy of it.
    EXPECT_EQ(info.getAudioWaveformOverview(1), file->getAudioTrackMediaInfoAtIndex(1)->getWaveformOverview());
    // A real track has its own overview, different from the shared one given for index -1.
    EXPECT_NE(info.getAudioWaveformOverview(1), info.getAudioWaveformOverview(-1));
    // With a single file the channel answers come from its track, here two channels with a named
    // layout.
    sExpectChannels(info, 0, {2, "Stereo", 2, "Stereo - L R"});

    // Unlike the audio getters, the video getters take -1 as the first track: -1 and 0 both reach
    // the 640 x 480 one.
    EXPECT_EQ(info.getVideoFrameWidth(-1), 640.0f);
    EXPECT_EQ(info.getVideoFrameHeight(0), 480.0f);
    EXPECT_EQ(info.getVideoFrameRate(0), 25.0f);
    EXPECT_EQ(info.getVideoFrameSizeAsString(0), CString("640 x 480"));
    EXPECT_EQ(info.getVideoFrameWidth(1), -1.0f);
}

TEST(CMultiFileMediaInfoTests, SeveralFilesCountAsTheChannelsOfOneTrack)
{
    CMultiFileMediaInfo info;
    info.addFileMediaInfo(newWaveFile("Rain.L.wav", 1));
    info.addFileMediaInfo(newWaveFile("Rain.R.wav", 1));
    EXPECT_EQ(info.getFilenamesAsString(), CString("Rain.L.wav, Rain.R.wav"));
    // Two mono files make two channels and a map of 2, but the layout name stays empty where a
    // single stereo file gives "Stereo - L R".
    sExpectChannels(info, 0, {2, "Stereo", 2, ""});
    // For several files -1 and 0 both mean the whole, and index 1 is already past the end.
    sExpectChannels(info, -1, {2, "Stereo", 2, ""});
    sExpectChannels(info, 1, {0xFFFD, "", 0, ""});
}

TEST(CMultiFileMediaInfoTests, ASplitAssetKeepsItsLayoutThroughFormsAndCopies)
{
    CMultiFileMediaInfo info;
    // Setting the map works while the record is still empty. It has to wait for the files only in
    // its effect: the count of 6 comes from the six files added below.
    info.setAudioChannelMap(0, 0x0106);
    for (const char* name : {"L", "R", "C", "LFE", "Ls", "Rs"})
        info.addFileMediaInfo(newWaveFile(name, 1));
    CDictionaryX form = sFormOfRecord(info);
    EXPECT_EQ(form.getUInt16(CString("audioChannelMap"), 0), 0x0106);

    CMultiFileMediaInfo readBack(form, 0);
    CMultiFileMediaInfo assigned;
    assigned = info;
    // The original, the one read from the form and the assigned one must give the same answers.
    for (const CMultiFileMediaInfo* record : {&info, &readBack, &assigned}) {
        sExpectChannels(*record, 0, {6, "6", 0x0106, "5.1 - L R C LFE Ls Rs"});
        // Past the end the count and the texts are those of a missing track, but the stored map is
        // still returned.
        sExpectChannels(*record, 3, {0xFFFD, "", 0x0106, ""});
    }

    // Without a map, nothing is written.
    EXPECT_FALSE(sFormOfRecord(CMultiFileMediaInfo()).containsKey(CString("audioChannelMap")));
}

TEST(CMultiFileMediaInfoTests, AOneFileFormIgnoresAStoredChannelMap)
{
    CMultiFileMediaInfo info;
    info.addFileMediaInfo(newWaveFile("Stereo.wav", 1, 2));
    CDictionaryX form = sFormOfRecord(info);
    // Puts a map for several files into a form with one file. The reader has to pass over it, and
    // the answers come from the stereo track.
    form.setUInt16(CString("audioChannelMap"), 0x0106);
    sExpectChannels(CMultiFileMediaInfo(form, 0), 0, {2, "Stereo", 2, "Stereo - L R"});
}

TEST(CMultiFileMediaInfoTests, AChannelMapIsSetOnlyOnTheWholeOfSeveralFiles)
{
    CMultiFileMediaInfo oneFile;
    oneFile.addFileMediaInfo(newWaveFile("Mono.wav", 1));
    // With one file the layout belongs to its track, so even index 0 is refused.
    EXPECT_FATAL_IN(oneFile.setAudioChannelMap(0, 2), "setAudioChannelMap");
    CMultiFileMediaInfo none;
    // An empty record accepts a map for index 0, as the split asset test relies on, but not for
    // index 1.
    EXPECT_FATAL_IN(none.setAudioChannelMap(1, 2), "setAudioChannelMap");
    EXPECT_FATAL_IN(none.getFileMediaInfoAtIndex(0), "getFileMediaInfoAtIndex");
}

TEST(CMultiFileMediaInfoTests, ValuesComeFromTheRecordElseItsFirstFile)
{
    CMultiFileMediaInfo info;
    EXPECT_FALSE(info.hasValue('TIT2'));
    CFileMediaInfo* first = newWaveFile("First.wav", 1);
    first->setString('TIT2', CString("From the file"));
    // This item is summed over the files, 100 + 200 = 300, while 'TIT2' and 'BETS' are taken from
    // the first file.
    first->setUInt64('FIda', 100);
    first->setFloat64('BETS', 2.5);
    CFileMediaInfo* second = newWaveFile("Second.wav", 1);
    second->setUInt64('FIda', 200);
    second->setString('TIT2', CString("Second file"));
    info.addFileMediaInfo(first);
    info.addFileMediaInfo(second);

    EXPECT_TRUE(info.hasValue('TIT2'));
    EXPECT_EQ(info.getString('TIT2'), CString("From the file"));
    EXPECT_EQ(info.getFloat64('BETS'), 2.5);
    EXPECT_EQ(info.getUInt64('FIda'), 300u);
    // A value set on the record itself does not change the sum.
    info.setUInt64('FIda', 5);
    EXPECT_EQ(info.getUInt64('FIda'), 300u);
    // Gives 0 because no file holds a value for it.
    EXPECT_EQ(info.getUInt64('FIrs'), 0u);
    info.setString('TIT2', CString("Own"));
    EXPECT_EQ(info.getString('TIT2'), CString("Own"));
    // Reading a text item as an array gives an empty array.
    EXPECT_TRUE(info.getArray('TIT2').getCount() == 0);

    // Has to remove the value from the files as well as from the record; otherwise the first
    // file's title would show through again.
    info.removeValue('TIT2');
    EXPECT_FALSE(info.hasValue('TIT2'));
    EXPECT_FALSE(first->hasValue('TIT2'));
    EXPECT_FALSE(second->hasValue('TIT2'));
}

TEST(CMultiFileMediaInfoTests, DurationAndBitRateFollowTheCurrentFiles)
{
    CMultiFileMediaInfo info;
    info.addFileMediaInfo(newWaveFile("Long.wav", 10));
    info.addFileMediaInfo(newWaveFile("Short.wav", 3));
    // The duration is that of the longest file, 10 and not 10 + 3, while the bit rate below is the
    // sum of both.
    EXPECT_EQ(info.getDuration().getSecondCount(), 10.0f);
    EXPECT_EQ(info.getBitRate(),
            info.getFileMediaInfoAtIndex(0)->getBitRate() + info.getFileMediaInfoAtIndex(1)->getBitRate());

    // Files are swapped after the duration was asked once, so a value kept from the first answer
    // would show up as 10 instead of 5.
    info.removeAllFileMediaInfos();
    info.addFileMediaInfo(newWaveFile("Replaced.wav", 5));
    EXPECT_EQ(info.getDuration().getSecondCount(), 5.0f);
    info.removeAllFileMediaInfos();
    EXPECT_EQ(info.getDuration().getSecondCount(), 0.0f);
}

TEST(CMultiFileMediaInfoTests, OlderFormsKeptTheMarkupInTheFirstFile)
{
    CMultiFileMediaInfo info;
    info.addFileMediaInfo(newWaveFile("Old.aif", 1));
    info.addFileMediaInfo(newWaveFile("Other.aif", 1));
    CDictionaryX form = sFormOfRecord(info);
    // The record has markup of its own next to the one in the files, so the test can show how the
    // two are joined.
    form.setDictionary(CString("mediaFileMetadata"), sMarkersForm("New"));
    CArrayX files = form.getArray(CString("fileInfos"));
    CArrayX olderFiles;
    for (UInt32 i = 0; i < files.getCount(); i++) {
        CDictionaryX file = files.getDictionaryAtIndex(i);
        // Merges the marker into the file's entry, where older forms kept it. The second file gets
        // one too, which must not be read.
        file.addFrom(sMarkersForm(i == 0 ? "Old" : "Ignored"));
        // Settings stored with a file are dropped on reading; the last check expects them empty.
        file.setData(CString("fileSettings"), CData("\x01\x02", 2));
        olderFiles += file;
    }
    form.setArray(CString("fileInfos"), olderFiles);

    CMultiFileMediaInfo readBack(form, 0);
    const TPtrArray<CMarker*>& markers = readBack.getMediaFileMetadata().getMarkers();
    // Stops the test when the count is wrong, because the next lines index into the array.
    ASSERT_EQ(markers.getCount(), 2u);
    // The record's own markers come first and those of the first file are appended.
    EXPECT_EQ(markers[0]->mName, CString("New"));
    EXPECT_EQ(markers[1]->mName, CString("Old"));
    ASSERT_EQ(readBack.getFileMediaInfoCount(), 2u);
    for (UInt32 i = 0; i < 2; i++)
        EXPECT_EQ(readBack.getFileMediaInfoAtIndex(i)->getFileSettings().getSize(), 0u);
}

TEST(CMultiFileMediaInfoTests, FormsRoundTripWithFilesMarkupAndValues)
{
    CMultiFileMediaInfo info;
    CFileMediaInfo* file = newWaveFile("Folder 12/Sound 012345.wav", 2, 2);
    file->addVideoTrackMediaInfo()->setFrameRate(30.0f);
    info.addFileMediaInfo(file);
    info.addFileMediaInfo(newWaveFile("Second.wav", 1));
    info.setString('TIT2', CString("Thunder"));
    info.setBitRate(1411200);
    info.getMediaFileMetadata().addMarker(sNewMarker("Hit"));
    info.getMediaFileMetadata().addRegion(new CRegion);
    CDictionaryX form = sFormOfRecord(info);
    for (const char* key : {"metadataMapInfo", "bitRate", "duration", "mediaFileMetadata", "fileInfos"})
        EXPECT_TRUE(form.containsKey(CString(key))) << key;
    // The list of files is left out of the form when there are none.
    EXPECT_FALSE(sFormOfRecord(CMultiFileMediaInfo()).containsKey(CString("fileInfos")));

    CMultiFileMediaInfo readBack(form, 0);
    EXPECT_TRUE(readBack == info);
    // The markup is compared by itself, in addition to the equality above.
    expectSameMarkup(readBack.getMediaFileMetadata(), info.getMediaFileMetadata());
    EXPECT_EQ(readBack.getFilenamesAsString(), CString("Folder 12/Sound 012345.wav, Second.wav"));

    CMultiFileMediaInfo* copied = info.copy();
    EXPECT_TRUE(*copied == info);
    expectSameMarkup(copied->getMediaFileMetadata(), info.getMediaFileMetadata());
    // The copy has file objects of its own, so renaming one of them makes the records differ
    // without touching the original.
    EXPECT_NE(copied->getFileMediaInfoAtIndex(0), info.getFileMediaInfoAtIndex(0));
    copied->getFileMediaInfoAtIndex(1)->setFilename(CString("Changed.wav"));
    EXPECT_FALSE(*copied == info);
    // The caller owns what copy() returns.
    delete copied;

    CMultiFileMediaInfo& itself = readBack;
    // Assigning a record to itself must keep its files and values; dropping the old files before
    // copying would lose them here.
    readBack = itself;
    EXPECT_TRUE(readBack == info);
}

TEST(CMultiFileMediaInfoTests, DamagedFormsReadWithoutFailing)
{
    // The record gets a map, two files, a text and a marker, so that there is something of each
    // kind in the form to be damaged.
    CMultiFileMediaInfo info;
    info.setAudioChannelMap(0, 0x0206);
    info.addFileMediaInfo(newWaveFile("A.wav", 1));
    info.addFileMediaInfo(newWaveFile("B.wav", 1));
    info.setString('TIT2', CString("Thunder"));
    info.getMediaFileMetadata().addMarker(sNewMarker("Hit"));
    for (const SDamagedForm& damaged : sDamagedForms(sFormOfRecord(info))) {
        SCOPED_TRACE(damaged.mDescription);
        CMultiFileMediaInfo readBack(damaged.mForm, 0);
        // The results are dropped on purpose: the test is that reading, asking and writing again
        // get to the end for each damaged form.
        readBack.getDuration();
        readBack.getAudioChannelsAsString(0);
        sFormOfRecord(readBack);
    }
}
