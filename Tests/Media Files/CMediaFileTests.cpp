/*
 * Tests how CMediaFile drives a format through preparation, reading and completion. CTestMediaFile
 * overrides the track-level steps, notes each track it is asked for and fails a chosen one, so the
 * tests can see how far the base class got and what state it kept. sMakeInfo builds the track
 * descriptions from codec IDs; 'NONE' stands for a track whose codec is found, 'XXXX' for one
 * whose codec is not. The plain base class is tested at the end for what it refuses by itself.
 */
#include "CMediaFile.h"

#include "CAudioCodec.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CFolderX.h"
#include "CVideoTrackMediaInfo.h"
#include "FatalPathExpectations.h"
#include "SMPUReadRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A format that records the track-level calls and can be told to fail one track's preparation or completion.
class CTestMediaFile : public CMediaFile {
public:
    using CMediaFile::CMediaFile;
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::readAudioData;

    // Filled by preparation and completion alike, including the track that fails.
    std::vector<UInt32> mPreparedTracks;
    // While unset, the recorded steps succeed. Tests may set it after a successful preparation to
    // make just the completion fail.
    TOptional<UInt32> mFailingTrack;
    CTimeInfo mLastRequestTime;

protected:
    // Declaring this overload hides the base class's prepareForRead() without arguments; the using
    // declarations above bring such overloads back for the tests. The base version is not called,
    // since it refuses.
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override { return record(track); }
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override
    {
        SError error = record(track);
        // Writing, unlike reading, continues into the base step, but not for a track that was told
        // to fail.
        return (error != kNoError) ? error : CMediaFile::prepareForWrite(track, codec);
    }
    SError readAudioData(UInt32 track, CAudioCodec& codec, CAudioData& audioData,
                         const SMPUReadRequest& request) override
    {
        // Keeps the time as it arrives here, after the public readAudioData has passed it on. No
        // audio is filled in.
        mLastRequestTime = request.mTime;
        return kNoError;
    }
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override { return record(track); }

private:
    SError record(UInt32 track)
    {
        mPreparedTracks.push_back(track);
        return (mFailingTrack.hasValue() && (*mFailingTrack == track)) ? kFileXUnableToWriteError : kNoError;
    }
};

// Callers dereference the returned pointer inside a declaration, so the info lives only until that
// declaration ends.
std::unique_ptr<CFileMediaInfo> sMakeInfo(const std::vector<UInt32>& codecs)
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    for (UInt32 codec : codecs) {
        CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
        track->setCodecTypeID(codec);
        track->setSampleRate(48000.0f);
        track->setBitDepth(16);
        track->setChannels(2);
    }
    return info;
}

CFileX sTestFile()
{
    return CFileX(*CFolderX::getTemporaryFolder(), CString("media file test.raw"), 0);
}

} // namespace

TEST(CMediaFileTests, AFileWithoutAudioTracksPreparesWithoutCodecs)
{
    // With no tracks there is nothing to look up or prepare, which counts as success; asking for
    // codec 0 then gives null.
    CTestMediaFile reader(sTestFile(), *sMakeInfo({}));
    EXPECT_EQ(reader.prepareForRead(), kNoError);
    EXPECT_EQ(reader.getAudioCodec(0), nullptr);

    CTestMediaFile writer(sTestFile(), *sMakeInfo({}));
    EXPECT_EQ(writer.prepareForWrite(), kNoError);
    EXPECT_TRUE(writer.isWriting());
    UInt32 nameIndex = 0;
    EXPECT_EQ(writer.completeWriting(nameIndex), kNoError);
    EXPECT_FALSE(writer.isWriting());
}

TEST(CMediaFileTests, ATrackWithoutCodecStopsThePreparation)
{
    CTestMediaFile reader(sTestFile(), *sMakeInfo({'NONE', 'XXXX'}));
    EXPECT_EQ(reader.prepareForRead(), kMediaFileUnknownAudioCodecError);
    // Codecs are found for the tracks before the first track is prepared: track 0 has its codec,
    // yet no preparation was recorded when track 1 failed.
    EXPECT_NE(reader.getAudioCodec(0), nullptr);
    EXPECT_TRUE(reader.mPreparedTracks.empty());

    CTestMediaFile writer(sTestFile(), *sMakeInfo({'XXXX'}));
    EXPECT_EQ(writer.prepareForWrite(), kMediaFileUnknownAudioCodecError);
}

TEST(CMediaFileTests, TracksArePreparedInOrderUntilTheFirstError)
{
    CTestMediaFile reader(sTestFile(), *sMakeInfo({'NONE', 'NONE', 'NONE'}));
    reader.mFailingTrack.setValue(1);
    EXPECT_EQ(reader.prepareForRead(), kFileXUnableToWriteError);
    // Track 1 is listed because it is recorded before it fails; track 2 is not reached.
    EXPECT_EQ(reader.mPreparedTracks, (std::vector<UInt32>{0, 1}));
}

TEST(CMediaFileTests, ASecondPreparationIsRefusedAndChangesNothing)
{
    CTestMediaFile file(sTestFile(), *sMakeInfo({'NONE'}));
    ASSERT_EQ(file.prepareForRead(), kNoError);
    // Kept to compare addresses: a refused second call must not replace the codec that callers may
    // already hold.
    CAudioCodec* codec = file.getAudioCodec(0);
    EXPECT_EQ(file.prepareForRead(), kMediaFileIllegalActionError);
    EXPECT_EQ(file.prepareForWrite(), kMediaFileIllegalActionError);
    EXPECT_EQ(file.getAudioCodec(0), codec);
    EXPECT_EQ(file.getAudioCodec(1), nullptr);
    EXPECT_FALSE(file.isWriting());
}

TEST(CMediaFileTests, AFailedCompletionLeavesTheFileWriting)
{
    CTestMediaFile file(sTestFile(), *sMakeInfo({'NONE'}));
    ASSERT_EQ(file.prepareForWrite(), kNoError);
    // Set after the preparation, which uses the same recording step and would otherwise fail
    // first.
    file.mFailingTrack.setValue(0);
    UInt32 nameIndex = 0;
    EXPECT_EQ(file.completeWriting(nameIndex), kFileXUnableToWriteError);
    EXPECT_TRUE(file.isWriting());
}

TEST(CMediaFileTests, ASeekRequestIsDeliveredAtTheTracksRate)
{
    CTestMediaFile file(sTestFile(), *sMakeInfo({'NONE'}));
    ASSERT_EQ(file.prepareForRead(), kNoError);
    CAudioData block(1024);
    // Sample 44100 at 44100 Hz is one second in. The track runs at 48000 Hz, so the format must
    // receive sample 48000 for the same moment.
    SMPUReadRequest request{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 44100, 44100.0f)};
    EXPECT_EQ(file.readAudioData(0, block, request), kNoError);
    EXPECT_EQ(file.mLastRequestTime.getSampleRate(), 48000.0f);
    EXPECT_EQ(file.mLastRequestTime.getSampleCount(), 48000u);
}

TEST(CMediaFileTests, TheBaseRefusesWhatAFormatMustSupply)
{
    CMediaFile file(sTestFile(), *sMakeInfo({'NONE'}));
    EXPECT_EQ(file.readVideoData(), kMediaFileIllegalActionError);
    EXPECT_EQ(file.writeVideoData(), kMediaFileIllegalActionError);
    // The codec of 'NONE' is found, so this is not the unknown-codec error: the refusal comes from
    // the track step that a format has to override.
    EXPECT_EQ(file.prepareForRead(), kMediaFileIllegalActionError);
}

TEST(CMediaFileTests, BrokenPreconditionsTakeTheFatalPath)
{
    // One audio track, no video track and no preparation: the calls below all lack something they
    // require.
    CMediaFile file(sTestFile(), *sMakeInfo({'NONE'}));
    CAudioData block(16);
    UInt32 nameIndex = 0;
    EXPECT_FATAL_IN(file.writeAudioData(0, block), "writeAudioData");
    EXPECT_FATAL_IN(file.completeWriting(nameIndex), "completeWriting");
    EXPECT_FATAL_IN(file.getDecodingVideoTrackMediaInfos(0), "getDecodingVideoTrackMediaInfos");
}
