#include "CMP4MediaFile.h"

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CByteSource.h"
#include "CMP4MediaFileSettings.h"
#include "CMediaFileWritingStop.h"
#include "SMP4Fixtures.h"
#include "SUniversalTime.h"
#include "TestUniversalTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <tuple>

namespace {

using SFixtures = SCodecStreamFixtures;
using SMP4 = SMP4Fixtures;

// Stands in for the platform's AAC and Apple Lossless codecs: a decoder only keeps its callbacks; the encoder
// writes one packet per block, of a quarter of the block's frames in bytes, and answers the cookie and delay set.
class CStandInCodec : public CAudioCodec {
public:
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override
    {
        // One static object serves all calls. It is reset and refilled each time, so a list
        // returned earlier shows the values of the latest call.
        static CAudioTrackMediaInfo* sInfo = new CAudioTrackMediaInfo(nullptr);
        *sInfo = CAudioTrackMediaInfo(nullptr);
        sInfo->setCodecTypeID('NONE');
        sInfo->setBitDepth(16);
        sInfo->setSampleRate(track.getSampleRate(false));
        sInfo->setChannels(track.getChannels());
        return TPtrArray<CAudioTrackMediaInfo*>(sInfo);
    }
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override
    {
        UInt32 frames = audioData.getFrameCount();
        // A block of 1024 frames becomes 256 bytes and one of 1000 becomes 250. The minimum of one
        // byte keeps a block of fewer than four frames from giving an empty packet. The fill value
        // counts up from packet to packet and wraps after 255, so neighbouring packets differ in
        // content.
        std::vector<UInt8> packet(std::max<UInt32>(frames / 4, 1), (UInt8) sPacketsWritten++);
        CAudioData block(packet.data(), (UInt32) packet.size(), (UInt32) packet.size(), 1, frames);
        // Only the track's duration is advanced; encodedDuration is left as the caller passed it.
        trackDuration.addSampleCount(frames);
        return write(block);
    }
    CData getEncodingSettings() override { return sCookie; }
    UInt32 getEncoderDelay() override { return sDelay; }

    // These are static because the registry creates the codec and a test never holds the instance
    // that encodes. Their values last from one test to the next, so a test that depends on the
    // cookie has to set it first.
    static inline CData sCookie;
    static inline UInt32 sDelay = 0;
    static inline UInt32 sPacketsWritten = 0;
};

CAudioCodec* sCreateStandIn(UInt32)
{
    return new CStandInCodec;
}

// The lambda runs while the namespace's variables are initialized, which puts both codecs in the
// registry without any test having to ask for it. The bool exists only to give that call a place.
const bool sIsRegistered = [] {
    CAudioCodecRegistry::registerAudioCodec('mp4a', CString("AAC Low Complexity"), sCreateStandIn, nullptr,
                                            sInitializeAppleLosslessEncodingSettings);
    CAudioCodecRegistry::registerAudioCodec('alac', CString("Apple Lossless"), sCreateStandIn, nullptr,
                                            sInitializeAppleLosslessEncodingSettings);
    return true;
}();

// Ties a file on disk to a scope: the constructor writes the bytes and the destructor removes the
// file. An instance must therefore outlive any reader that still takes data from it.
struct STestFile {
    explicit STestFile(const char* name, const SBytes& bytes) : mFile(SFixtures::sTestFile(name))
    {
        SFixtures::sWriteBytes(mFile, bytes);
    }
    ~STestFile() { mFile.remove(); }

    CFileX mFile;
};

// The file is gone when this returns, so callers can use the media info in the result but cannot
// open a reader on it. sDecoderViews() keeps its own file for that.
SFixtures::SIdentified sIdentifyBytes(const SBytes& bytes)
{
    STestFile file("identify.m4a", bytes);
    return SFixtures::sIdentify(file.mFile);
}

// The packet table and the cookie that track's decoder is given, the frames it drops, and the bytes it reads at
// each packet's place (the first few) and from the end.
struct SDecoderView {
    std::vector<SAudioPacketLocationInfo> mPackets;
    SBytes mCookie;
    TOptional<UInt32> mFramesToDrop;
    UInt64 mDataSize = 0;
    // Holds one entry for each of the first four packets at most, then one for the read from the
    // end. A track of three packets thus gives four entries. A seek or read that fails leaves an
    // empty entry instead of stopping the view.
    std::vector<SBytes> mPacketBytes;

    // The packets are compared by their three fields as tuples. std::equal is given both ends, so
    // tables of different length are unequal and neither is read past its end.
    bool operator==(const SDecoderView& other) const
    {
        auto fields = [](const SAudioPacketLocationInfo& packet) {
            return std::make_tuple(packet.mFrameCount, packet.mByteCount, packet.mByteOffset);
        };
        return std::equal(mPackets.begin(), mPackets.end(), other.mPackets.begin(), other.mPackets.end(),
                          [&](const auto& one, const auto& two) { return fields(one) == fields(two); }) &&
               (mCookie == other.mCookie) && (mFramesToDrop == other.mFramesToDrop) &&
               (mDataSize == other.mDataSize) && (mPacketBytes == other.mPacketBytes);
    }
};

// Gives the bytes, or an empty list when the seek or the read fails. A read of zero bytes also
// ends as an empty list, so the two cases look alike to a caller.
SBytes sReadAt(CAudioCodec& codec, SInt32 whence, SInt64 offset, UInt32 count)
{
    // At least one byte is allocated so that the block has a real buffer even for a count of zero;
    // the resize below brings the list back to the count.
    SBytes bytes(std::max<UInt32>(count, 1));
    CAudioData block(bytes.data(), count, 0, 0, 0);
    if ((codec.seek(whence, offset) != kNoError) || (codec.read(block) != kNoError))
        return SBytes();
    bytes.resize(count);
    return bytes;
}

// Copies everything out of the codec, so a view stays valid after the codec and its reader are
// destroyed. Both ways of decoding use it, which makes their results comparable.
SDecoderView sDecoderView(CAudioCodec& codec)
{
    SDecoderView view;
    for (SAudioPacketInfo* packet : codec.getPacketTable())
        view.mPackets.push_back(*packet);
    // The cookie stays in a named variable because the start pointer below points into it until
    // the bytes are copied.
    CData cookie = codec.getMagicCookie();
    const auto* start = static_cast<const UInt8*>(cookie.getBytePtr());
    view.mCookie.assign(start, start + cookie.getSize());
    view.mFramesToDrop = codec.getFramesToDrop();
    view.mDataSize = codec.getDataSize();
    for (size_t index = 0; index < std::min<size_t>(view.mPackets.size(), 4); index++)
        view.mPacketBytes.push_back(sReadAt(codec, 0, (SInt64) view.mPackets[index].mByteOffset,
                                            view.mPackets[index].mByteCount));
    // This entry is added whatever the number of packets, so even views with empty tables compare
    // something read through the codec.
    view.mPacketBytes.push_back(sReadAt(codec, 2, 4, 4));
    return view;
}

// Goes the whole way of a reader: identify, create from the media info, prepare, then take each
// track's codec. A file that is not identified gives an empty list. Identification runs again
// here, so a test that counts log lines sees the warnings of that pass as well.
std::vector<SDecoderView> sDecoderViews(const SBytes& bytes)
{
    STestFile file("decode.m4a", bytes);
    SFixtures::SIdentified identified = SFixtures::sIdentify(file.mFile);
    std::vector<SDecoderView> views;
    if (!identified.mIsIdentified)
        return views;
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file.mFile, *identified.mInfo));
    // EXPECT is used because gtest's ASSERT macros return without a value and so work only in
    // functions returning void.
    EXPECT_EQ(reader->prepareForRead(), kNoError);
    // The number of tracks is not asked for; the first index without a codec ends the loop.
    for (UInt32 track = 0; reader->getAudioCodec(track) != nullptr; track++)
        views.push_back(sDecoderView(*reader->getAudioCodec(track)));
    return views;
}

// The same from the bytes in memory.
std::vector<SDecoderView> sDecoderViewsInMemory(const SBytes& bytes)
{
    CMP4SoundTracks tracks;
    std::vector<SDecoderView> views;
    if (tracks.read(CByteSource(bytes.data(), bytes.size())) != kNoError)
        return views;
    for (UInt32 track = 0; track < tracks.getCount(); track++) {
        CStandInCodec codec;
        tracks.setUpDecoding(track, codec);
        views.push_back(sDecoderView(codec));
    }
    return views;
}

} // namespace

TEST(CMP4MediaFileTests, PacketsFollowTheChunksOfTheTables)
{
    SMP4::STrack track;
    track.mTimeToSample = {{30, 1024}};
    // Each entry holds for its first chunk and those after it until the next entry. Chunks 1 and 2
    // thus have 10 samples each and chunks 3 and 4 have 5 each, which makes the 30 samples that
    // the time table and the size count also state.
    track.mSampleToChunk = {{1, 10, 1}, {3, 5, 1}};
    track.mUniformSize = 7;
    track.mSizes.clear();
    // With one size for all samples the list of sizes is empty, so the count has to be given on
    // its own.
    track.mSizeCount = 30;
    track.mChunkOffsets = {1000, 2000, 3000, 4000};
    std::vector<SDecoderView> views = sDecoderViews(SMP4::sFile({track}));
    ASSERT_EQ(views.size(), 1u);
    ASSERT_EQ(views[0].mPackets.size(), 30u);
    for (UInt32 index = 0; index < 30; index++) {
        // Index 12 lies in the second chunk: 1000 * (1 + 1) = 2000, third place, so 2000 + 14.
        // Index 27 lies in the fourth: 3000 + 1000 * (7 / 5) = 4000, third place again, so 4000 +
        // 14. The integer divisions pick the chunk.
        UInt64 chunkStart = (index < 20) ? 1000 * (1 + index / 10) : 3000 + 1000 * ((index - 20) / 5);
        UInt32 inChunk = (index < 20) ? index % 10 : (index - 20) % 5;
        EXPECT_EQ(views[0].mPackets[index].mByteOffset, chunkStart + 7 * inChunk) << index;
        EXPECT_EQ(views[0].mPackets[index].mByteCount, 7u);
        EXPECT_EQ(views[0].mPackets[index].mFrameCount, 1024u);
    }
    EXPECT_EQ(views[0].mCookie, SMP4::sESDescriptor(SMP4::SDescriptor()));

    track.mIs64Bit = true;
    // These offsets need more than 32 bits; cut to 32, the second would be 0x1000. The test file
    // ends long before them, so only the table is checked and not the bytes read there.
    track.mChunkOffsets = {0x100000000ULL, 0x100001000ULL, 0x100002000ULL, 0x100003000ULL};
    views = sDecoderViews(SMP4::sFile({track}));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].mPackets[12].mByteOffset, 0x100001000ULL + 14);
}

TEST(CMP4MediaFileTests, DescriptorsGiveTheFormat)
{
    // The fields from the codec type on are compared only for entries that are to be identified;
    // the others carry zeros there.
    struct SCase {
        const char* mName;
        SMP4::SDescriptor mDescriptor;
        UInt16 mEntryChannels;
        bool mIsIdentified;
        UInt32 mCodecTypeID;
        Float32 mSampleRate;
        UInt16 mChannels;
        UInt32 mBitRate;
    };
    // Starts from the default descriptor and applies one change, so an entry differs from the
    // accepted "stereo" case only in what its name says.
    auto with = [](auto change) {
        SMP4::SDescriptor descriptor;
        change(descriptor);
        return descriptor;
    };
    // With channel configuration 0 the expected count is the 1 of the sample entry. With an
    // average bit rate of 0 the maximum, 256000, is taken instead. Object type 23 leads to 'aacl'
    // and frequency index 3 to 48000 Hz. The last four entries must be refused as a whole, not
    // read with a guessed format.
    const SCase kCases[] = {
            {"stereo", SMP4::SDescriptor(), 2, true, 'mp4a', 44100.0f, 2, 128000},
            {"5.1", with([](auto& d) { d.mChannelConfiguration = 6; }), 6, true, 'mp4a', 44100.0f, 0x0406, 128000},
            {"config 0", with([](auto& d) { d.mChannelConfiguration = 0; }), 1, true, 'mp4a', 44100.0f, 1, 128000},
            {"maximum rate", with([](auto& d) { d.mAverageBitRate = 0; d.mMaximumBitRate = 256000; }), 2, true,
             'mp4a', 44100.0f, 2, 256000},
            {"long lengths", with([](auto& d) { d.mLongLengths = true; }), 2, true, 'mp4a', 44100.0f, 2, 128000},
            {"low delay", with([](auto& d) { d.mObjectType = 23; d.mFrequencyIndex = 3; }), 2, true, 'aacl',
             48000.0f, 2, 128000},
            {"HE-AAC", with([](auto& d) { d.mObjectType = 5; }), 2, false, 0, 0, 0, 0},
            {"frequency 15", with([](auto& d) { d.mFrequencyIndex = 15; }), 2, false, 0, 0, 0, 0},
            {"configuration 8", with([](auto& d) { d.mChannelConfiguration = 8; }), 2, false, 0, 0, 0, 0},
            {"info past the end", with([](auto& d) { d.mInfoLengthExtra = 100; }), 2, false, 0, 0, 0, 0},
    };
    for (const SCase& entry : kCases) {
        SMP4::STrack track;
        track.mCodecAtom = SMP4::sESDS(SMP4::sESDescriptor(entry.mDescriptor));
        track.mChannels = entry.mEntryChannels;
        SFixtures::SIdentified identified = sIdentifyBytes(SMP4::sFile({track}));
        ASSERT_EQ(identified.mIsIdentified, entry.mIsIdentified) << entry.mName;
        // A refused file has no track to ask, so the checks below must not run for it.
        if (!entry.mIsIdentified)
            continue;
        EXPECT_EQ(identified.mInfo->getFileTypeID(), (UInt32) 'MP4 ');
        EXPECT_EQ(identified.getTrack().getCodecTypeID(), entry.mCodecTypeID) << entry.mName;
        EXPECT_EQ(identified.getTrack().getSampleRate(false), entry.mSampleRate) << entry.mName;
        EXPECT_EQ(identified.getTrack().getChannels(), entry.mChannels) << entry.mName;
        EXPECT_EQ(identified.getTrack().getBitRate(), entry.mBitRate) << entry.mName;
        EXPECT_EQ(identified.getTrack().getBitDepth(), 16) << entry.mName;
        // The default track has three samples of 1024 frames, and 3 * 1024 = 3072.
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), 3072u) << entry.mName;
    }
}

TEST(CMP4MediaFileTests, ShortESDSHeaderIsLogged)
{
    // The recorder has to exist before the file is identified, or the line searched for below
    // would not be recorded.
    SLogRecorder recorder;
    SMP4::STrack track;
    // The size field says 8, which covers just the size and the type. The eight bytes after it are
    // present in the entry but lie outside the atom, so they must not be taken for the rest of its
    // header, which needs 12.
    track.mCodecAtom = SBytes{0, 0, 0, 8, 'e', 's', 'd', 's', 0, 0, 0, 0, 3, 2, 1, 0};
    EXPECT_FALSE(sIdentifyBytes(SMP4::sFile({track})).mIsIdentified);
    EXPECT_NE(SFixtures::sLoggedLine("MP4 Media File - esdsAtomHeader->mSize: 8, sizeof(SMP4esdsAtomHeader: 12"), "");
}

TEST(CMP4MediaFileTests, DurationsFallBackFromSamplesToTrackToMovie)
{
    SMP4::STrack track;
    // The tables are emptied together. Samples without chunks or without a sample-to-chunk table
    // would contradict each other and leave the track out, while a track without any samples is
    // still identified.
    track.mTimeToSample = {};
    track.mSizes = {};
    track.mSampleToChunk = {};
    track.mChunkOffsets = {};
    track.mTrackDuration = 88200;
    // The track's duration counts in the movie's timescale: 88200 / 44100 gives 2 seconds. The
    // movie's own 132300, or 3 seconds, must not be taken while the track states a duration.
    SFixtures::SIdentified identified = sIdentifyBytes(SMP4::sFile({track}, {}, 44100, 132300));
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_FLOAT_EQ(identified.getTrack().getDuration().getSecondCount(), 2.0f);
    // With the track's duration at zero as well, the movie's is the last one left: 132300 / 44100
    // = 3 seconds.
    track.mTrackDuration = 0;
    identified = sIdentifyBytes(SMP4::sFile({track}, {}, 44100, 132300));
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_FLOAT_EQ(identified.getTrack().getDuration().getSecondCount(), 3.0f);
    // Without a timescale nothing is divided: no duration at all.
    identified = sIdentifyBytes(SMP4::sFile({track}, {}, 0, 132300));
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_FLOAT_EQ(identified.getTrack().getDuration().getSecondCount(), 0.0f);
}

TEST(CMP4MediaFileTests, EditListDropsThePrimingFrames)
{
    SMP4::STrack track;
    track.mTimeToSample = {{2, 1024}, {1, 500}};
    track.mEditMediaTime = 1024;
    SBytes bytes = SMP4::sFile({track});
    SFixtures::SIdentified identified = sIdentifyBytes(bytes);
    ASSERT_TRUE(identified.mIsIdentified);
    // The samples hold 1024 + 1024 + 500 = 2548 frames, and the edit starts 1024 frames in, which
    // leaves 1524 to be heard.
    EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), 1524u);
    std::vector<SDecoderView> views = sDecoderViews(bytes);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].mFramesToDrop, TOptional<UInt32>(1024));
    ASSERT_EQ(views[0].mPackets.size(), 3u);
    // The first packet stays in the table although it counts no frames, so the decoder can still
    // be fed its bytes. The frame counts then add up to the track's duration: 0 + 1024 + 500 =
    // 1524.
    EXPECT_EQ(views[0].mPackets[0].mFrameCount, 0u);
    EXPECT_EQ(views[0].mPackets[1].mFrameCount, 1024u);
    EXPECT_EQ(views[0].mPackets[2].mFrameCount, 500u);
    // An empty edit (media time -1) changes nothing, nor does no edit list: the decoder is told to drop nothing,
    // where it would otherwise guess its own priming.
    for (std::optional<SInt64> mediaTime : {std::optional<SInt64>(-1), std::optional<SInt64>()}) {
        track.mEditMediaTime = mediaTime;
        identified = sIdentifyBytes(SMP4::sFile({track}));
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), 2548u);
        views = sDecoderViews(SMP4::sFile({track}));
        ASSERT_EQ(views.size(), 1u);
        // A set optional holding 0 is not equal to an unset one, so this tells "drop nothing" from
        // "nothing was said".
        EXPECT_EQ(views[0].mFramesToDrop, TOptional<UInt32>(0));
    }
}

TEST(CMP4MediaFileTests, AppleLosslessTrackAndItsCookie)
{
    SMP4::STrack track;
    track.mFormat = 'alac';
    track.mCodecAtom = SMP4::sALACAtom(24, 2, 96000);
    track.mTimeToSample = {{2, 4096}, {1, 100}};
    track.mSampleSize = 24;
    SBytes bytes = SMP4::sFile({track}, SBytes(1000, 1), 1000, 0);
    SFixtures::SIdentified identified = sIdentifyBytes(bytes);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_EQ(identified.getTrack().getCodecTypeID(), (UInt32) 'alac');
    EXPECT_EQ(identified.getTrack().getBitDepth(), 24);
    EXPECT_EQ(identified.getTrack().getSampleRate(false), 96000.0f);
    // Two packets of 4096 frames and a last one of 100 make 8292.
    EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), 8292u);
    Float64 seconds = identified.getTrack().getDuration().getSecondCount();
    // No bit rate is stated for this track, so the expected one comes from the size of the whole
    // file, its atoms included, over the duration of 8292 / 96000 seconds.
    EXPECT_EQ(identified.getTrack().getBitRate(), (UInt32) (8.0 * (Float64) bytes.size() / seconds));
    std::vector<SDecoderView> views = sDecoderViews(bytes);
    ASSERT_EQ(views.size(), 1u);
    // The cookie is more than the codec's atom: a 12-byte 'frma' naming the format stands before
    // it and an eight-byte terminator after it.
    EXPECT_EQ(views[0].mCookie, SMP4::sJoin({{0, 0, 0, 12, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c'},
                                             SMP4::sALACAtom(24, 2, 96000), {0, 0, 0, 8, 0, 0, 0, 0}}));
}

TEST(CMP4MediaFileTests, EachSoundTrackHasItsOwnCookieAndPackets)
{
    SMP4::STrack first;
    SMP4::STrack video;
    // The video track stands between the two sound tracks, so the index of a sound track differs
    // from its place in the movie: the third track must answer to index 1.
    video.mHandler = 'vide';
    video.mFormat = 'avc1';
    SMP4::STrack second;
    SMP4::SDescriptor descriptor;
    descriptor.mFrequencyIndex = 3;
    second.mCodecAtom = SMP4::sESDS(SMP4::sESDescriptor(descriptor));
    second.mTimeToSample = {{2, 1024}};
    second.mSizes = {20, 21};
    second.mSampleToChunk = {{1, 2, 1}};
    second.mChunkOffsets = {500};
    SBytes bytes = SMP4::sFile({first, video, second});
    SFixtures::SIdentified identified = sIdentifyBytes(bytes);
    ASSERT_TRUE(identified.mIsIdentified);
    ASSERT_EQ(identified.mInfo->getAudioTrackMediaInfoCount(), 2u);
    EXPECT_EQ(identified.mInfo->getAudioTrackMediaInfoAtIndex(1)->getSampleRate(false), 48000.0f);
    std::vector<SDecoderView> views = sDecoderViews(bytes);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].mPackets.size(), 3u);
    ASSERT_EQ(views[1].mPackets.size(), 2u);
    // Both samples are in the one chunk at 500, so the second follows the 20 bytes of the first at
    // 520. The first track's tables must play no part in this.
    EXPECT_EQ(views[1].mPackets[1].mByteOffset, 520u);
    EXPECT_EQ(views[1].mCookie, SMP4::sESDescriptor(descriptor));
}

TEST(CMP4MediaFileTests, TablesThatDisagreeLeaveTheTrackOut)
{
    // Each change breaks one thing in a track that is accepted by default. The time table still
    // counts three samples where only two sizes are left, the size count claims 1000 entries, or
    // two sample-to-chunk entries name the same first chunk.
    auto cases = std::vector<std::pair<const char*, std::function<void(SMP4::STrack&)>>>{
            {"sizes for fewer samples", [](SMP4::STrack& t) { t.mSizes = {10, 11}; }},
            {"size count past the atom", [](SMP4::STrack& t) { t.mSizeCount = 1000; }},
            {"chunks not rising", [](SMP4::STrack& t) { t.mSampleToChunk = {{2, 1, 1}, {2, 2, 1}}; }},
            {"no chunks", [](SMP4::STrack& t) { t.mChunkOffsets = {}; }},
            {"no sample-to-chunk", [](SMP4::STrack& t) { t.mSampleToChunk = {}; }},
            {"other format", [](SMP4::STrack& t) { t.mFormat = 'twos'; }},
            {"ALAC atom past the entry", [](SMP4::STrack& t) {
                 t.mFormat = 'alac';
                 t.mCodecAtom = SMP4::sALACAtom(16, 2, 44100);
                 // Sizes are stored with the highest byte first, so byte 3 is the lowest one and
                 // the atom now claims 200 bytes, more than its sample entry holds.
                 t.mCodecAtom[3] = 200;
             }},
            {"ALAC at no sample rate", [](SMP4::STrack& t) {
                 t.mFormat = 'alac';
                 t.mCodecAtom = SMP4::sALACAtom(16, 2, 0);
             }},
    };
    for (const auto& [name, change] : cases) {
        // A fresh track for each case keeps the changes from adding up, so a refusal can be traced
        // to the one change named.
        SMP4::STrack track;
        change(track);
        EXPECT_FALSE(sIdentifyBytes(SMP4::sFile({track})).mIsIdentified) << name;
    }
    // An empty 'moov' has no track, and below it a file type alone has no movie; neither is
    // enough.
    EXPECT_FALSE(sIdentifyBytes(SMP4::sJoin({SMP4::sAtom('moov', {}), SMP4::sFileType()})).mIsIdentified);
    EXPECT_FALSE(sIdentifyBytes(SMP4::sFileType()).mIsIdentified);
}

// MARK: Fragments

namespace {

// Makes a fragment's 'moof' for the fragment's start and the start of its 'mdat' data; its size must not depend
// on them.
using SFragmentMaker = std::function<SBytes(UInt64 moofStart, UInt64 dataStart)>;

// The movie of the track with the track defaults in its 'mvex', then each fragment's 'moof' and an 'mdat' of that
// many bytes; the start of each fragment's data goes to the list.
SBytes sFragmentedFile(const SMP4::STrack& track, const std::vector<std::array<UInt32, 3>>& trackDefaults,
                       const std::vector<std::pair<SFragmentMaker, UInt32>>& fragments,
                       std::vector<UInt64>* dataStarts = nullptr)
{
    // The movie comes first, with 64 bytes of its own audio and a duration of zero, so a duration
    // found by the tests has to come from the samples.
    SBytes bytes = SMP4::sFile({track}, SBytes(64, 0x5A), 44100, 0, SMP4::sMovieExtends(trackDefaults));
    for (const auto& [make, audioBytes] : fragments) {
        UInt64 start = bytes.size();
        // The maker is called once with a provisional data start just to learn the size of its
        // 'moof'. The data begins after that and the eight bytes of the 'mdat' header. The second
        // call writes the real offset, which is why the size must not depend on the arguments.
        UInt64 dataStart = start + make(start, 0).size() + 8;
        bytes = SMP4::sJoin({bytes, make(start, dataStart), SMP4::sAtom('mdat', SBytes(audioBytes, 0x33))});
        if (dataStarts != nullptr)
            dataStarts->push_back(dataStart);
    }
    return bytes;
}

// One fragment of track 1 from its own start: samples of the sizes (the count may claim others) and the track's
// default duration.
SBytes sPlainFragment(UInt64 moofStart, UInt64 dataStart, const std::vector<std::vector<UInt32>>& sizes,
                      UInt32 count)
{
    // The run's offset is counted from the start of the 'moof', hence the difference of the two
    // positions. The run lists sizes but no durations, so these come from the track's defaults. A
    // count above the number of sizes makes a run that claims more than its atom holds.
    return SMP4::sFragment({SMP4::sJoin({SMP4::sTrackFragmentHeader(0x20000, 1),
                                         SMP4::sRun(0x201, count, (SInt32) (dataStart - moofStart), sizes)})});
}

} // namespace

TEST(CMP4MediaFileTests, FragmentsAddTheirSamplesToTheTable)
{
    struct SCase {
        const char* mName;
        std::vector<std::array<UInt32, 3>> mTrackDefaults;
        SFragmentMaker mMake;
        UInt32 mAudioBytes;
        // Of track 1: frames, bytes and where from the start of the fragment's data.
        std::vector<std::array<UInt32, 3>> mPackets;
    };
    // The packets of each case are listed for one fragment, with offsets from the start of its
    // data. In the first case the sizes 10, 11 and 12 give the offsets 0, 10 and 21 and fill 33
    // bytes.
    const SCase kCases[] = {
            {"offsets from the fragment, each sample's duration and size", {{1, 0, 0}},
             [](UInt64 moof, UInt64 data) {
                 SBytes run = SMP4::sRun(0x301, 3, (SInt32) (data - moof), {{1024, 10}, {1024, 11}, {500, 12}});
                 return SMP4::sFragment({SMP4::sJoin({SMP4::sTrackFragmentHeader(0x20000, 1), run})});
             },
             33, {{1024, 10, 0}, {1024, 11, 10}, {500, 12, 21}}},
            {"a base offset and the fragment's defaults; a run after a run", {{1, 0, 0}},
             [](UInt64 moof, UInt64 data) {
                 // The base offset is the place of the data itself, so the first run starts at 0.
                 // The second run has no offset and goes on where the first one ended: two samples
                 // of 7 bytes put it at 14.
                 return SMP4::sFragment({SMP4::sJoin({SMP4::sTrackFragmentHeader(0x19, 1, data, 1024, 7),
                                                      SMP4::sRun(0x1, 2, 0, {}), SMP4::sRun(0, 1, 0, {})})});
             },
             21, {{1024, 7, 0}, {1024, 7, 7}, {1024, 7, 14}}},
            {"the track's defaults; sample flags and composition offsets passed over", {{1, 2048, 9}},
             [](UInt64 moof, UInt64 data) {
                 // The values listed are flags and composition offsets, not durations or sizes.
                 // Taking 5 or 7 for a size would be wrong; both samples have the track's default
                 // of 2048 frames and 9 bytes.
                 SBytes run = SMP4::sRun(0xC05, 2, (SInt32) (data - moof), {{0, 5}, {0, 7}});
                 return SMP4::sFragment({SMP4::sJoin({SMP4::sTrackFragmentHeader(0x20000, 1), run})});
             },
             18, {{2048, 9, 0}, {2048, 9, 9}}},
            {"another track's fragment first, whose data ours follows", {{1, 1024, 4}, {2, 1, 6}},
             [](UInt64 moof, UInt64 data) {
                 // The two samples of track 2 take 6 bytes each, the first 12 of the data. The run
                 // of track 1 states no offset and follows them, so its samples of 4 bytes lie at
                 // 12 and 16 and the data ends at 20.
                 SBytes other = SMP4::sRun(0x1, 2, (SInt32) (data - moof), {});
                 return SMP4::sFragment({SMP4::sJoin({SMP4::sTrackFragmentHeader(0, 2), other}),
                                         SMP4::sJoin({SMP4::sTrackFragmentHeader(0, 1), SMP4::sRun(0, 2, 0, {})})});
             },
             20, {{1024, 4, 12}, {1024, 4, 16}}},
    };
    for (const SCase& entry : kCases) {
        std::vector<UInt64> dataStarts;
        // The same fragment is put in twice, so the second copy shows that the offsets are counted
        // anew for each fragment.
        SBytes bytes = sFragmentedFile(SMP4::sFragmentedTrack(), entry.mTrackDefaults,
                                       {{entry.mMake, entry.mAudioBytes}, {entry.mMake, entry.mAudioBytes}},
                                       &dataStarts);
        UInt64 frames = 0;
        // The factor of 2 stands for the two copies of the fragment.
        for (const auto& packet : entry.mPackets)
            frames += 2 * packet[0];
        SFixtures::SIdentified identified = sIdentifyBytes(bytes);
        ASSERT_TRUE(identified.mIsIdentified) << entry.mName;
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), frames) << entry.mName;
        std::vector<SDecoderView> views = sDecoderViews(bytes);
        ASSERT_EQ(views.size(), 1u) << entry.mName;
        ASSERT_EQ(views[0].mPackets.size(), 2 * entry.mPackets.size()) << entry.mName;
        for (size_t index = 0; index < views[0].mPackets.size(); index++) {
            // The remainder picks the packet within the fragment and the quotient below picks the
            // fragment. With three packets each, index 4 is the second packet of the second
            // fragment.
            const auto& expected = entry.mPackets[index % entry.mPackets.size()];
            const SAudioPacketLocationInfo& packet = views[0].mPackets[index];
            EXPECT_EQ(packet.mFrameCount, expected[0]) << entry.mName << " " << index;
            EXPECT_EQ(packet.mByteCount, expected[1]) << entry.mName << " " << index;
            EXPECT_EQ(packet.mByteOffset, dataStarts[index / entry.mPackets.size()] + expected[2])
                    << entry.mName << " " << index;
        }
    }

    // Samples of the movie's own tables come first.
    std::vector<UInt64> dataStarts;
    // Here the movie has its own three samples. The fragment's single sample of 5 bytes comes
    // fourth, and 4 * 1024 frames make the 4096 checked below.
    SBytes bytes = sFragmentedFile(SMP4::STrack(), {{1, 1024, 0}},
                                   {{[](UInt64 moof, UInt64 data) { return sPlainFragment(moof, data, {{5}}, 1); }, 5}},
                                   &dataStarts);
    std::vector<SDecoderView> views = sDecoderViews(bytes);
    ASSERT_EQ(views.size(), 1u);
    ASSERT_EQ(views[0].mPackets.size(), 4u);
    EXPECT_EQ(views[0].mPackets[2].mByteCount, 12u);
    EXPECT_EQ(views[0].mPackets[3].mByteOffset, dataStarts[0]);
    EXPECT_EQ(sIdentifyBytes(bytes).getTrack().getDuration().getSampleCount(), 4096u);
}

TEST(CMP4MediaFileTests, AFragmentThatDoesNotParseEndsTheTableThereWithOneWarning)
{
    auto fragment = [](std::vector<std::vector<UInt32>> sizes, UInt32 count) {
        // The sizes and the count are captured by value because the maker is called later, when
        // the arguments of this call no longer exist.
        return [sizes, count](UInt64 moof, UInt64 data) { return sPlainFragment(moof, data, sizes, count); };
    };
    const struct {
        const char* mName;
        SFragmentMaker mSecond;
        // Of the second fragment's samples, those that stay.
        UInt32 mSamplesKept;
        // Where the file is cut, after the start of the second fragment's data.
        std::optional<UInt32> mCut;
    } kCases[] = {
            {"a run past its atom", fragment({{10}, {11}, {12}}, 4), 0, {}},
            {"a sample past the end of the file", fragment({{10}, {100000}, {12}}, 3), 1, {}},
            {"a sample of no bytes", fragment({{10}, {0}, {12}}, 3), 1, {}},
            {"no track fragment header",
             [](UInt64 moof, UInt64 data) {
                 // Without the track fragment header the run belongs to no known track, so none of
                 // its samples can be kept.
                 return SMP4::sFragment({SMP4::sRun(0x201, 1, (SInt32) (data - moof), {{10}})});
             },
             0, {}},
            {"cut inside its data", fragment({{10}, {11}, {12}}, 3), 1, 15},
    };
    for (const auto& entry : kCases) {
        std::vector<UInt64> dataStarts;
        SBytes bytes = sFragmentedFile(SMP4::sFragmentedTrack(), {{1, 1024, 0}},
                                       {{fragment({{10}, {11}, {12}}, 3), 33}, {entry.mSecond, 33}}, &dataStarts);
        if (entry.mCut.has_value())
            bytes.resize(dataStarts[1] + *entry.mCut);
        // A new recorder for each case lets the expected counts start from zero.
        SLogRecorder recorder;
        SFixtures::SIdentified identified = sIdentifyBytes(bytes);
        ASSERT_TRUE(identified.mIsIdentified) << entry.mName;
        // The first fragment is intact and always gives its three samples, so the table must not
        // lose what was read before the fault.
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), 1024u * (3 + entry.mSamplesKept))
                << entry.mName;
        EXPECT_EQ(SLogRecorder::countWarnings("does not parse"), 1u) << entry.mName;
        // Only the cut file also has an 'mdat' that claims more bytes than are left, so only there
        // a second kind of warning appears.
        EXPECT_EQ(SLogRecorder::countWarnings("MP4 Media File - Atom 'mdat'"), entry.mCut.has_value() ? 1u : 0u)
                << entry.mName;
        std::vector<SDecoderView> views = sDecoderViews(bytes);
        ASSERT_EQ(views.size(), 1u) << entry.mName;
        EXPECT_EQ(views[0].mPackets.size(), 3u + entry.mSamplesKept) << entry.mName;
        // The views identify the file once more; preparing to read names no fault.
        EXPECT_EQ(SLogRecorder::countWarnings("does not parse"), 2u) << entry.mName;
    }

    // With no sample of the movie read, there is no sound track.
    SBytes bytes = sFragmentedFile(SMP4::sFragmentedTrack(), {{1, 1024, 0}}, {{fragment({{10}, {11}}, 3), 21}});
    EXPECT_FALSE(sIdentifyBytes(bytes).mIsIdentified);
    bytes = SMP4::sFile({SMP4::sFragmentedTrack()}, SBytes(64, 0x5A), 44100, 0, SMP4::sMovieExtends({{1, 1024, 0}}));
    EXPECT_FALSE(sIdentifyBytes(bytes).mIsIdentified);
}

TEST(CMP4MediaFileTests, EachCutSizeIsLoggedOnceWithBothSizes)
{
    SBytes bytes = SMP4::sFile({SMP4::STrack()});
    std::optional<size_t> mdat = SMP4::sFindAtom(bytes, {'mdat'});
    std::optional<size_t> stco = SMP4::sFindAtom(bytes, {'moov', 'trak', 'mdia', 'minf', 'stbl', 'stco'});
    ASSERT_TRUE(mdat.has_value() && stco.has_value());
    // 'mdat' claims 1000 bytes more than the file holds, 'stco' 4 bytes more than 'stbl'.
    UInt64 mdatSize = SMP4::sGet(bytes, *mdat, 4);
    UInt64 stcoSize = SMP4::sGet(bytes, *stco, 4);
    for (UInt32 index = 0; index < 4; index++) {
        // The size is stored with its highest byte first: index 0 shifts by 24 bits and index 3 by
        // none.
        bytes[*mdat + index] = (UInt8) ((mdatSize + 1000) >> (24 - (8 * index)));
        bytes[*stco + index] = (UInt8) ((stcoSize + 4) >> (24 - (8 * index)));
    }
    SLogRecorder recorder;
    ASSERT_TRUE(sIdentifyBytes(bytes).mIsIdentified);
    // Both atoms are the last in what holds them, 'mdat' in the file and 'stco' in 'stbl'. Cutting
    // the claim therefore gives back the size that was right before the change, and the tables
    // stay readable.
    std::string mdatLine = "MP4 Media File - Atom 'mdat' at byte " + std::to_string(*mdat) + ": size " +
                           std::to_string(mdatSize + 1000) + " past its end, cut to " + std::to_string(mdatSize);
    std::string stcoLine = "MP4 Media File - Atom 'stco' at byte " + std::to_string(*stco) + ": size " +
                           std::to_string(stcoSize + 4) + " past its end, cut to " + std::to_string(stcoSize);
    EXPECT_EQ(SLogRecorder::countWarnings(mdatLine), 1u);
    EXPECT_EQ(SLogRecorder::countWarnings(stcoLine), 1u);
    EXPECT_EQ(SLogRecorder::countWarnings("MP4 Media File - Atom"), 2u);
    // The views identify the file once more; preparing to read logs nothing.
    EXPECT_EQ(sDecoderViews(bytes).size(), 1u);
    EXPECT_EQ(SLogRecorder::countWarnings("MP4 Media File - Atom"), 4u);
}

TEST(CMP4MediaFileTests, FileSettingsGiveTheExtension)
{
    TPtrArray<CString*> extensions(true);
    // The registry has to be started before a file kind can be looked up by its ID.
    sStartMediaFileRegistry();
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('MP4 ');
    ASSERT_NE(writeInfo, nullptr);
    EXPECT_EQ(CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(*writeInfo)->mCodecID, (UInt32) 'mp4a');
    EXPECT_EQ(CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*writeInfo), 2u);
}

// MARK: Writing

namespace {

// The outcome of one write and the bytes of the file it left. The bytes are empty when writing
// failed and no file remained, which the failure tests rely on.
struct SWritten {
    SError mError = kNoError;
    SBytes mBytes;

    // The offset counts from behind the atom's eight-byte header, so in an atom with version and
    // flags the first real field is at 4. A count of 8 reads two neighbouring 32-bit fields as one
    // number, the first in the upper half. A missing atom fails the test and gives 0 instead of
    // reading elsewhere.
    UInt64 field(std::initializer_list<UInt32> path, size_t offset, UInt32 count) const
    {
        std::optional<size_t> atom = SMP4::sFindAtom(mBytes, path);
        EXPECT_TRUE(atom.has_value());
        return atom.has_value() ? SMP4::sGet(mBytes, *atom + 8 + offset, count) : 0;
    }
    bool has(std::initializer_list<UInt32> path) const { return SMP4::sFindAtom(mBytes, path).has_value(); }
};

// 16-bit stereo frames in blocks of the first count; the stand-in makes one packet of each block.
SWritten sWriteFile(UInt32 codecID, UInt32 blockFrames, UInt32 frames, Float32 sampleRate = 44100.0f,
                    UInt32 writeOptions = 0, const CMetadataValueProvider* metadata = nullptr)
{
    CFileX file = SFixtures::sTestFile("written.m4a");
    SFixtures::SWriteJob job('MP4 ', codecID);
    job.mSampleRate = sampleRate;
    job.mWriteOptions = writeOptions;
    job.mMetadata = metadata;
    // A frame is two channels of two bytes, so 1024 frames are a block of 4096 bytes. If the
    // frames do not divide evenly, the last block is shorter: 3048 frames in blocks of 1024 end
    // with one of 1000.
    job.mBlockBytes = blockFrames * 4;
    SWritten written;
    written.mError = SFixtures::sWrite(job, file, SBytes(frames * 4, 0));
    // The bytes are read even after a failure, so that a file left behind by mistake would show up
    // in the result.
    written.mBytes = SFixtures::sReadBytes(file);
    file.remove();
    return written;
}

// A macro because it has to expand to several elements of a braced path, to which a test then adds
// the last atom.
#define SAMPLE_TABLE 'moov', 'trak', 'mdia', 'minf', 'stbl'

// Counts the hidden files, those whose names begin with a dot, in the temporary folder. Tests
// compare the counts before and after writing, so files already there do not matter.
size_t sTemporaryFileCount()
{
    size_t count = 0;
    std::string path = CFolderX::getPrivateTemporaryFolder()->getPath().getCString().getBytes();
    for (const auto& entry : std::filesystem::directory_iterator(path))
        count += (entry.path().filename().string().rfind(".", 0) == 0) ? 1 : 0;
    return count;
}

const SBytes kESDescriptor = SMP4::sESDescriptor(SMP4::SDescriptor());

} // namespace

TEST(CMP4MediaFileTests, TablesOfAWrittenAACFile)
{
    CStandInCodec::sCookie = CData(kESDescriptor.data(), (UInt32) kESDescriptor.size());
    CStandInCodec::sDelay = 0;
    SLogRecorder recorder;
    SWritten written = sWriteFile('mp4a', 1024, 3048);
    ASSERT_EQ(written.mError, kNoError);
    EXPECT_NE(SFixtures::sLoggedLine("MP4 Media File - Creating (AAC Low Complexity, 44100Hz, 16 bits, 2 channels)"), "");
    // 'stts' {2, 1024}, {1, 1000}; 'stsc' one entry per block; 'stsz' the three sizes.
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stts'}, 4, 4), 2u);
    // Equal durations next to each other share an entry: 3048 frames are two packets of 1024 and
    // one of 1000, so two entries describe three packets.
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stts'}, 8, 8), (2ULL << 32) | 1024);
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stts'}, 16, 8), (1ULL << 32) | 1000);
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsc'}, 4, 4), 3u);
    for (UInt32 block = 0; block < 3; block++) {
        // An entry has 12 bytes: the chunk, counted from 1, its samples and the sample
        // description. Chunks with the same number of samples are still listed one by one.
        EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsc'}, 8 + 12 * block, 8), ((UInt64) (block + 1) << 32) | 1);
        EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsc'}, 16 + 12 * block, 4), 1u);
    }
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsz'}, 8, 4), 3u);
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsz'}, 12, 4), 256u);
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsz'}, 20, 4), 250u);
    // Each chunk offset is where its packet lies in the file.
    std::optional<size_t> mdat = SMP4::sFindAtom(written.mBytes, {'mdat'});
    ASSERT_TRUE(mdat.has_value());
    EXPECT_EQ(SMP4::sGet(written.mBytes, *mdat, 4), 8u + 256 + 256 + 250);
    for (UInt32 chunk = 0; chunk < 3; chunk++) {
        UInt64 offset = written.field({SAMPLE_TABLE, 'stco'}, 8 + 4 * chunk, 4);
        // Offsets count from the start of the file, not from 'mdat'. The third packet lies at 8 +
        // 2 * 256 = 520 bytes after the start of that atom.
        EXPECT_EQ(offset, *mdat + 8 + 256 * chunk);
        EXPECT_EQ(written.mBytes.at(offset), written.mBytes.at(*mdat + 8 + 256 * chunk));
    }
    // 'ftyp' of 28 bytes, then 'moov' ending with 'trak', then 'mdat'.
    EXPECT_EQ(SMP4::sGet(written.mBytes, 0, 8), (28ULL << 32) | 'ftyp');
    EXPECT_EQ(SMP4::sGet(written.mBytes, 28 + 4, 4), (UInt64) 'moov');
    EXPECT_FALSE(written.has({'moov', 'udta'}));
    // The timescale equals the sample rate, so the movie's duration is the plain number of input
    // frames.
    EXPECT_EQ(written.field({'moov', 'mvhd'}, 12, 8), (44100ULL << 32) | 3048);
    // The edit list starts at the encoder's delay and runs the input's frames.
    EXPECT_EQ(written.field({'moov', 'trak', 'edts', 'elst'}, 4, 4), 1u);
    // The upper half is the length, 3048 frames. The lower half is the start in the media, which
    // is 0 because the delay was set to 0 above.
    EXPECT_EQ(written.field({'moov', 'trak', 'edts', 'elst'}, 8, 8), 3048ULL << 32);
    EXPECT_EQ(written.field({'moov', 'trak', 'edts', 'elst'}, 16, 4), 0x00010000u);
}

TEST(CMP4MediaFileTests, SampleEntryOfAppleLossless)
{
    const struct {
        Float32 mSampleRate;
        // The field holds 16 whole bits and 16 fraction bits. 48000 is 0xBB80 and fits. 96000
        // needs 17 bits and does not, so 0xAC44, which is 44100, is written in its place, while
        // the configuration in the codec atom carries the real rate.
        UInt32 mWrittenRate;
    } kCases[] = {{96000.0f, 0xAC440000}, {48000.0f, 0xBB800000}};
    SBytes configuration = SMP4::sALACConfiguration(16, 2, 96000);
    for (const auto& entry : kCases) {
        CStandInCodec::sCookie = CData(configuration.data(), (UInt32) configuration.size());
        SWritten written = sWriteFile('alac', 4096, 5000, entry.mSampleRate);
        ASSERT_EQ(written.mError, kNoError);
        // The first 8 bytes are version, flags and the number of entries; the rate lies 32 bytes
        // into the entry. The codec atom follows at 36 and is itself 36 bytes long.
        EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsd'}, 8 + 32, 4), entry.mWrittenRate);
        EXPECT_EQ(written.field({SAMPLE_TABLE, 'stsd'}, 8 + 36, 8), (36ULL << 32) | 'alac');
        // The edit list skips an encoder's delay; the lossless track is written without one.
        EXPECT_FALSE(written.has({'moov', 'trak', 'edts'}));
    }
}

TEST(CMP4MediaFileTests, CookiesBecomeTheCodecAtom)
{
    SBytes configuration = SMP4::sALACConfiguration(24, 1, 48000);
    SBytes alacAtom = SMP4::sALACAtom(24, 1, 48000);
    SBytes frma = {0, 0, 0, 12, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c'};
    SBytes aacFRMA = {0, 0, 0, 12, 'f', 'r', 'm', 'a', 'm', 'p', '4', 'a'};
    SBytes esds = SMP4::sESDS(kESDescriptor);
    SBytes terminator = {0, 0, 0, 8, 0, 0, 0, 0};
    SBytes past = SMP4::sJoin({frma, alacAtom});
    // After the 12 bytes of 'frma' comes the size of the inner atom, whose lowest byte is at 15.
    // It now claims 200 bytes, more than the cookie has.
    past[15] = 200;
    // A cookie may be the bare configuration or descriptor, or a chain of atoms around it. Both
    // forms must lead to the same codec atom in the file. One that is too short, overruns or lacks
    // its 'esds' must give an error instead of a file with a broken sample entry.
    const struct {
        const char* mName;
        UInt32 mCodecID;
        SBytes mCookie;
        SError mError;
        SBytes mCodecAtom;
    } kCases[] = {
            {"bare configuration", 'alac', configuration, kNoError, alacAtom},
            {"container form", 'alac', SMP4::sJoin({frma, alacAtom, terminator}), kNoError, alacAtom},
            {"short configuration", 'alac', SBytes(configuration.begin(), configuration.begin() + 20),
             kParameterError, {}},
            {"inner atom past the cookie", 'alac', past, kParameterError, {}},
            {"ES descriptor", 'mp4a', kESDescriptor, kNoError, esds},
            {"AAC container form", 'mp4a', SMP4::sJoin({aacFRMA, SMP4::sAtom('mp4a', SBytes(28, 0)), esds, terminator}),
             kNoError, esds},
            {"AAC container without esds", 'mp4a', SMP4::sJoin({aacFRMA, SMP4::sAtom('mp4a', SBytes(28, 0))}),
             kParameterError, {}},
    };
    for (const auto& entry : kCases) {
        CStandInCodec::sCookie = CData(entry.mCookie.data(), (UInt32) entry.mCookie.size());
        size_t temporaryFiles = sTemporaryFileCount();
        SWritten written = sWriteFile(entry.mCodecID, 4096, 5000);
        ASSERT_EQ(written.mError, entry.mError) << entry.mName;
        EXPECT_EQ(sTemporaryFileCount(), temporaryFiles) << entry.mName;
        if (entry.mError != kNoError) {
            // After a refused cookie neither the target file nor, by the count above, a hidden one
            // may remain.
            EXPECT_TRUE(written.mBytes.empty()) << entry.mName;
            continue;
        }
        std::optional<size_t> stsd = SMP4::sFindAtom(written.mBytes, {SAMPLE_TABLE, 'stsd'});
        ASSERT_TRUE(stsd.has_value());
        // Skips the 16 bytes before the first entry (header, version and flags, number of entries)
        // and the entry's 36 fixed bytes, to arrive at the codec atom.
        size_t start = *stsd + 16 + 36;
        EXPECT_EQ(SBytes(written.mBytes.begin() + (long) start,
                         written.mBytes.begin() + (long) (start + entry.mCodecAtom.size())),
                  entry.mCodecAtom)
                << entry.mName;
    }
}

TEST(CMP4MediaFileTests, MetadataOptionAddsTheItemList)
{
    CStandInCodec::sCookie = CData(kESDescriptor.data(), (UInt32) kESDescriptor.size());
    CFileMediaInfo metadata(nullptr);
    metadata.setString('M4Ti', CString("Blue"));
    // Both are passed: the option asks for metadata and the provider supplies the values.
    SWritten written = sWriteFile('mp4a', 1024, 2048, 44100.0f, CMediaFile::kWriteOptionMetadata, &metadata);
    ASSERT_EQ(written.mError, kNoError);
    EXPECT_TRUE(written.has({'moov', 'udta', 'meta', 'hdlr'}));
    // These two atom names are written as numbers because their first byte, 0xA9, is not an ASCII
    // character.
    EXPECT_TRUE(written.has({'moov', 'udta', 'meta', 'ilst', 0xA9746F6F}));
    EXPECT_TRUE(written.has({'moov', 'udta', 'meta', 'ilst', 0xA96E616D}));
    // The chunk offsets still point at the packets.
    std::optional<size_t> mdat = SMP4::sFindAtom(written.mBytes, {'mdat'});
    ASSERT_TRUE(mdat.has_value());
    // The item list makes the 'moov' in front of the audio larger, so the offsets are right only
    // if they take its final size into account.
    EXPECT_EQ(written.field({SAMPLE_TABLE, 'stco'}, 8, 4), *mdat + 8);
    STestFile file("metadata.m4a", written.mBytes);
    SFixtures::SIdentified identified = SFixtures::sIdentify(file.mFile);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_EQ(identified.mInfo->getString('M4Ti'), CString("Blue"));
    EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), 2048u);
}

namespace {

// Fails the chunk-offset rewrite, or claims 4 GiB of encoded audio.
class CFailingMP4MediaFile : public CMP4MediaFile {
public:
    CFailingMP4MediaFile(const CFileX& file, const CFileMediaInfo& info, bool isHuge) :
        CMP4MediaFile(file, info), mIsHuge(isHuge)
    {
    }

protected:
    // 1 << 32 is one more than the largest 32-bit number, so a size limit is tested without
    // writing any such amount of data.
    UInt64 getEncodedSize() const override { return mIsHuge ? (1ULL << 32) : CMP4MediaFile::getEncodedSize(); }
    SError rewriteChunkOffsets(CAtom& stco, UInt64 position) override
    {
        // In the huge case the rewrite is left as it is, so the size alone can cause the failure;
        // in the other case the rewrite fails at once.
        return mIsHuge ? CMP4MediaFile::rewriteChunkOffsets(stco, position) : kFileXUnableToWriteError;
    }

private:
    bool mIsHuge;
};

std::unique_ptr<CFileMediaInfo> sStereoAAC()
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    CAudioTrackMediaInfo& track = *info->addAudioTrackMediaInfo();
    track.setCodecTypeID('mp4a');
    track.setBitDepth(16);
    track.setChannels(2);
    track.setSampleRate(44100.0f);
    return info;
}

// Runs the order a writer needs, prepare, write, complete, and returns the first error met. The
// writer is local, so it is already destroyed when the caller looks for leftover files.
SError sWriteFailing(const CFileX& file, bool isHuge)
{
    sStartMediaFileRegistry();
    std::unique_ptr<CFileMediaInfo> info = sStereoAAC();
    CFailingMP4MediaFile writer(file, *info, isHuge);
    SError error = writer.prepareForWrite();
    SBytes samples(4096, 0);
    // 4096 bytes are 1024 frames of 16-bit stereo.
    CAudioData block(samples.data(), 4096, 4096, 1024, 1024);
    if (error == kNoError)
        error = writer.writeAudioData(0, block);
    UInt32 nameIndex = 0;
    return (error != kNoError) ? error : writer.completeWriting(nameIndex);
}

} // namespace

TEST(CMP4MediaFileTests, FailuresLeaveNoFileBehind)
{
    CStandInCodec::sCookie = CData(kESDescriptor.data(), (UInt32) kESDescriptor.size());
    for (bool isHuge : {false, true}) {
        CFileX file = SFixtures::sTestFile("failing.m4a");
        size_t temporaryFiles = sTemporaryFileCount();
        SError error = sWriteFailing(file, isHuge);
        // The expected errors differ, which shows that each run failed at the place meant for it
        // and not earlier.
        EXPECT_EQ(error, isHuge ? kMediaFileExceedsMaximumSizeError : kFileXUnableToWriteError);
        EXPECT_FALSE(file.doesExist()) << isHuge;
        EXPECT_EQ(sTemporaryFileCount(), temporaryFiles) << isHuge;
    }
}

namespace {

// Answers the writing's stop on this thread: yes at the ask of that number (from 1), never for 0.
struct SStopAtAsk {
    // The callback gets this object's address, so the object must stay where it is, and the
    // writing must run on the same thread. The destructor takes the callback away again, or later
    // writing on this thread would ask a dead object.
    explicit SStopAtAsk(int stopAt) : mStopAt(stopAt) { CMediaFileWritingStop::setOnThisThread(sAsk, this); }
    ~SStopAtAsk() { CMediaFileWritingStop::setOnThisThread(nullptr, nullptr); }

    static bool sAsk(void* userData)
    {
        auto& stop = *static_cast<SStopAtAsk*>(userData);
        // The count is raised before it is compared, so the first ask is number 1 and a mStopAt of
        // 0 never matches. Asks after the matching one would be answered with no.
        return ++stop.mAsked == stop.mStopAt;
    }

    int mStopAt;
    int mAsked = 0;
};

} // namespace

// A file of gigabytes takes seconds to copy behind its movie: a stopped job must not wait for that, so the copy asks
// before each of its pieces, and a stop leaves no file and no hidden one.
TEST(CMP4MediaFileTests, AStopBetweenThePiecesOfTheAudiosCopyEndsTheFinishing)
{
    CStandInCodec::sCookie = CData(kESDescriptor.data(), (UInt32) kESDescriptor.size());
    // The stand-in makes a byte of every four frames: a little over 2.5 MiB, three pieces of the copy.
    constexpr UInt32 kFrames = 10 * 1024 * 1024 + 4096;
    // mAsked is the number of asks expected: three without a stop, otherwise as many as the number
    // of the stopping ask, since nothing may be asked or copied after a yes. A stop at 3 comes
    // before the last piece.
    struct SCase {
        int mStopAt;
        SError mError;
        int mAsked;
    } cases[] = {{0, kNoError, 3}, {1, kMediaFileWritingStoppedError, 1}, {2, kMediaFileWritingStoppedError, 2},
                 {3, kMediaFileWritingStoppedError, 3}};
    for (const SCase& testCase : cases) {
        size_t temporaryFiles = sTemporaryFileCount();
        // Lives until the end of the round, so its count can still be read after the write has
        // returned.
        SStopAtAsk stop(testCase.mStopAt);
        SWritten written = sWriteFile('mp4a', 4096, kFrames);
        EXPECT_EQ(written.mError, testCase.mError) << testCase.mStopAt;
        EXPECT_EQ(stop.mAsked, testCase.mAsked) << testCase.mStopAt;
        EXPECT_EQ(sTemporaryFileCount(), temporaryFiles) << testCase.mStopAt;
        if (testCase.mError != kNoError) {
            EXPECT_TRUE(written.mBytes.empty()) << testCase.mStopAt;
            continue;
        }
        std::optional<size_t> mdat = SMP4::sFindAtom(written.mBytes, {'mdat'});
        ASSERT_TRUE(mdat.has_value());
        // The audio is the last thing in the file: 10489856 / 4 = 2622464 bytes behind the eight
        // of the 'mdat' header. A piece that was lost or copied twice would change the size.
        EXPECT_EQ(written.mBytes.size(), *mdat + 8 + kFrames / 4);
    }
}

TEST(CMP4MediaFileTests, WritersOfOneTickBothFinish)
{
    CStandInCodec::sCookie = CData(kESDescriptor.data(), (UInt32) kESDescriptor.size());
    // Files already under the names of the next few thousand clock values are left as they are.
    constexpr Float64 kNow = 1.8e10;
    std::vector<CFileX> planted;
    // Steps from one Float64 value to the next, about 4 microseconds at this size. The second
    // argument of nextafter only gives the direction. The loop ends at 3000 files, not at a time.
    for (Float64 time = kNow; planted.size() < 3000; time = std::nextafter(time, 2 * kNow)) {
        CString name = CString(".") + CString((UInt64) (time * 1000000000.0));
        // Neighbouring clock values could round to the same name. Skipping a repeated one keeps
        // the 3000 files distinct.
        if (!planted.empty() && (planted.back().getName() == name))
            continue;
        planted.emplace_back(*CFolderX::getPrivateTemporaryFolder(), name, 0);
        SFixtures::sWriteBytes(planted.back(), {1, 2, 3});
    }
    sStartMediaFileRegistry();
    std::vector<std::unique_ptr<CMediaFile>> writers;
    std::vector<CFileX> files = {SFixtures::sTestFile("tick-1.m4a"), SFixtures::sTestFile("tick-2.m4a")};
    for (const CFileX& file : files) {
        std::unique_ptr<CFileMediaInfo> info = sStereoAAC();
        // The clock is put back to the same value before each writer is made, so both start from
        // one tick and would choose the same hidden name if the clock alone decided it.
        TestClock::setUniversalTime(kNow);
        writers.emplace_back(CMediaFileRegistry::createWriteMediaFile(
                *CMediaFileRegistry::getWriteFileInfoForID('MP4 '), file, *info));
        ASSERT_EQ(writers.back()->prepareForWrite(), kNoError);
    }
    SBytes samples(4096, 0);
    // Both writers were prepared before either one writes, and both write before either one
    // finishes. If they shared a hidden file, their data would mix here.
    for (auto& writer : writers) {
        CAudioData block(samples.data(), 4096, 4096, 1024, 1024);
        EXPECT_EQ(writer->writeAudioData(0, block), kNoError);
    }
    for (auto& writer : writers) {
        UInt32 nameIndex = 0;
        EXPECT_EQ(writer->completeWriting(nameIndex), kNoError);
    }
    for (const CFileX& file : files) {
        EXPECT_TRUE(SFixtures::sIdentify(file).mIsIdentified);
        // The loop holds the files as const, so the removal is done on a copy.
        CFileX(file).remove();
    }
    // Puts the clock back to the present for the tests that follow. Its count starts 978307200
    // seconds after that of std::time, hence the subtraction.
    TestClock::setUniversalTime(std::time(nullptr) - 978307200.0);
    for (CFileX& file : planted) {
        // The planted content must be unchanged, which shows that a writer passes over a taken
        // name and does not overwrite the file.
        EXPECT_EQ(SFixtures::sReadBytes(file), (SBytes{1, 2, 3}));
        file.remove();
    }
}

TEST(CMP4MediaFileTests, BytesInMemoryAreIdentifiedAndDecodedAsTheirFileIs)
{
    SMP4::STrack alac;
    alac.mFormat = 'alac';
    alac.mCodecAtom = SMP4::sALACAtom(16, 2, 44100);
    alac.mEditMediaTime = 10;
    SFragmentMaker fragment = [](UInt64 moof, UInt64 data) {
        // The fragment's defaults give each sample 1024 frames and 10 bytes, so two samples fill
        // the 20 bytes of data. The values in the run are flags and composition offsets and must
        // not replace them.
        return SMP4::sFragment({SMP4::sJoin({SMP4::sTrackFragmentHeader(0x18, 1, 0, 1024, 10),
                                             SMP4::sRun(0xC05, 2, (SInt32) (data - moof), {{0, 5}, {0, 7}})})});
    };
    SBytes aac = SMP4::sFile({SMP4::STrack()}, SBytes(64, 1));
    // The last two cases are damaged or incomplete on purpose: both ways must agree on refusing or
    // accepting them as well.
    struct { const char* mName; SBytes mBytes; } cases[] = {
        {"AAC", aac},
        {"Apple Lossless with an edit list", SMP4::sFile({alac})},
        {"two tracks", SMP4::sFile({SMP4::STrack(), alac})},
        {"fragments", sFragmentedFile(SMP4::sFragmentedTrack(), {{1, 1024, 0}}, {{fragment, 20}, {fragment, 20}})},
        {"cut short", SBytes(aac.begin(), aac.end() - 40)},
        {"no movie", SMP4::sAtom('ftyp', {'M', '4', 'A', ' '})},
    };
    for (const auto& test : cases) {
        SFixtures::SIdentified fromFile = sIdentifyBytes(test.mBytes);
        CFileMediaInfo fromMemory(nullptr);
        CMediaFileMetadata markup;
        EXPECT_EQ(CMP4MediaFile::sIsMP4File(CByteSource(test.mBytes.data(), test.mBytes.size()), fromMemory, markup),
                  fromFile.mIsIdentified) << test.mName;
        // An ASSERT, because the loop below uses the same index on both infos and must not run if
        // their numbers of tracks differ.
        ASSERT_EQ(fromMemory.getAudioTrackMediaInfoCount(), fromFile.mInfo->getAudioTrackMediaInfoCount())
                << test.mName;
        for (UInt32 track = 0; track < fromMemory.getAudioTrackMediaInfoCount(); track++) {
            CAudioTrackMediaInfo& memory = *fromMemory.getAudioTrackMediaInfoAtIndex(track);
            CAudioTrackMediaInfo& file = *fromFile.mInfo->getAudioTrackMediaInfoAtIndex(track);
            EXPECT_EQ(memory.getCodecTypeID(), file.getCodecTypeID()) << test.mName;
            EXPECT_EQ(memory.getSampleRate(false), file.getSampleRate(false)) << test.mName;
            EXPECT_EQ(memory.getChannels(), file.getChannels()) << test.mName;
            EXPECT_EQ(memory.getDuration().getSampleCount(), file.getDuration().getSampleCount()) << test.mName;
        }
        // The views from memory are made for refused bytes too, so that path also has to get
        // through them. They are compared only where the file gives something to compare with.
        std::vector<SDecoderView> views = sDecoderViewsInMemory(test.mBytes);
        if (fromFile.mIsIdentified)
            EXPECT_TRUE(views == sDecoderViews(test.mBytes)) << test.mName;
    }
}

TEST(CMP4MediaFileTests, MutatedFilesNeverReadOutsideTheirBytes)
{
    SMP4::STrack aac;
    SMP4::STrack alac;
    alac.mFormat = 'alac';
    alac.mCodecAtom = SMP4::sALACAtom(16, 2, 44100);
    alac.mEditMediaTime = 10;
    SBytes ilst = SMP4::sAtom('udta', SMP4::sAtom('meta', SMP4::sJoin({{0, 0, 0, 0},
            SMP4::sAtom('ilst', SMP4::sAtom('trkn', SMP4::sAtom('data', {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 9, 0, 0})))})));
    SMP4::STrack hugeSample;
    // A sample size of all ones, nearly 4 GiB, reaches the places where sizes and offsets are
    // added up.
    hugeSample.mSizes[0] = 0xFFFFFFFF;
    SFragmentMaker fragment = [](UInt64 moof, UInt64 data) {
        return SMP4::sFragment({SMP4::sJoin({SMP4::sTrackFragmentHeader(0x18, 1, 0, 1024, 10),
                                             SMP4::sRun(0xC05, 2, (SInt32) (data - moof), {{0, 5}, {0, 7}})})});
    };
    std::vector<SBytes> seeds = {SMP4::sFile({aac}, SBytes(64, 1), 44100, 0, ilst), SMP4::sFile({alac}),
                                 SMP4::sFile({hugeSample}),
                                 sFragmentedFile(SMP4::sFragmentedTrack(), {{1, 1024, 0}},
                                                 {{fragment, 20}, {fragment, 20}})};
    // The fixed seed makes the same mutants on every run, so a failure can be repeated.
    std::mt19937 random(20241217);
    // One file is overwritten for all mutants and removed at the end of the test.
    STestFile file("fuzz.m4a", {});
    UInt32 runs = 0;
    for (const SBytes& seed : seeds) {
        std::vector<SBytes> mutants;
        // Cut at every atom boundary (every 4 bytes covers them), flipped bytes, counts and sizes of all ones.
        for (size_t cut = 0; cut < seed.size(); cut += 4)
            mutants.emplace_back(seed.begin(), seed.begin() + (long) cut);
        for (UInt32 round = 0; round < 300; round++) {
            SBytes mutant = seed;
            // The position stays at least five bytes before the end, so filling four bytes from it
            // never leaves the mutant.
            size_t at = random() % (mutant.size() - 4);
            // Every third round writes four bytes of ones, as a huge size or count would look. The
            // others change one byte, and since the mask is between 1 and 255 it always changes.
            if (round % 3 == 0)
                std::fill(mutant.begin() + (long) at, mutant.begin() + (long) at + 4, 0xFF);
            else
                mutant[at] ^= (UInt8) (1 + random() % 255);
            mutants.push_back(mutant);
        }
        for (const SBytes& mutant : mutants) {
            SFixtures::sWriteBytes(file.mFile, mutant);
            SFixtures::SIdentified identified = SFixtures::sIdentify(file.mFile);
            if (identified.mIsIdentified) {
                std::unique_ptr<CMediaFile> reader(
                        CMediaFileRegistry::createReadMediaFile(file.mFile, *identified.mInfo));
                // A mutant may be refused at any step, and nothing is expected of the result. What
                // matters is that each step it reaches, up to the packet table of every track,
                // gets through the damaged bytes.
                if ((reader != nullptr) && (reader->prepareForRead() == kNoError))
                    for (UInt32 track = 0; reader->getAudioCodec(track) != nullptr; track++)
                        reader->getAudioCodec(track)->getPacketTable();
            }
            runs++;
        }
    }
    // Four seeds with 300 rounds each make 1200, and the cuts add more. The check fails if the
    // loops ever stop covering that much.
    EXPECT_GT(runs, 1200u);
}
