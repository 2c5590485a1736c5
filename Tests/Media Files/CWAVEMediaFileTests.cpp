/*
 * Drives the WAVE writer and reader through the media file registry and checks the results on
 * three levels: raw bytes at fixed offsets, values read back, and what outside programs such as
 * sox, ffprobe, ffmpeg and python3 make of the same files. The usual path is sMakeSamples() for
 * deterministic audio, sWrite() to produce a named file, then sReadBytes() for its layout or
 * sRead() for its decoded content. Metadata travels in a CMediaAsset that sWrite() hands to the
 * writer. Files share one temporary folder under fixed names, and a later write replaces an
 * earlier file, so bytes needed afterwards are read into memory first.
 */
#include "CWAVEMediaFile.h"

#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDVIIntelIMAADPCMAudioCodec.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CWAVEMediaFileSettings.h"
#include "ProgramRunner.h"
#include "SMPUReadRequest.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;

// Gives the path as text for standard streams and command lines. sFile() builds the CFileX for the
// same name, and both must stay on the same folder, or bytes would be inspected in one file while
// the registry wrote another.
std::string sPath(const std::string& name)
{
    return std::string(CFolderX::getTemporaryFolder()->getPath().getCString().getBytes()) + "/" + name;
}

CFileX sFile(const std::string& name)
{
    return CFileX(*CFolderX::getTemporaryFolder(), CString(name.c_str()), 0);
}

// Reads to the end of the stream in one go. A file that cannot be opened gives an empty vector and
// no error, so a missing output first shows in the caller's checks.
SBytes sReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return SBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Truncates whatever stood under the path, so a shorter test file leaves no tail of the earlier
// one. The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before a reader opens the file.
void sWriteBytes(const std::string& path, const SBytes& bytes)
{
    std::ofstream(path, std::ios::binary).write((const char*) bytes.data(), (std::streamsize) bytes.size());
}

// Assembles a little-endian value byte by byte, which also works at unaligned offsets such as 78,
// where the data size of a plain file stands. There is no range check: offset + 3 must lie inside
// the vector.
UInt32 sGet32(const SBytes& bytes, size_t offset)
{
    return (UInt32) bytes[offset] | ((UInt32) bytes[offset + 1] << 8) | ((UInt32) bytes[offset + 2] << 16) |
           ((UInt32) bytes[offset + 3] << 24);
}

// Takes a counted slice, so NUL bytes stay in the text instead of ending it. The caller guarantees
// that offset + count lies within the bytes.
std::string sText(const SBytes& bytes, size_t offset, size_t count)
{
    return std::string((const char*) bytes.data() + offset, count);
}

// Tests fill this with positional braces, as in {'NONE', 24, 6, 48000.0f}, so the order of the
// members is part of its use. The defaults describe 16-bit stereo PCM at 44100 Hz.
struct SFormat {
    UInt32 mCodecID = 'NONE';
    UInt8 mBits = 16;
    UInt16 mChannels = 2;
    Float32 mSampleRate = 44100.0f;
};

// Bytes of frames as the encoder takes them: native little-endian, 8-bit signed.
SBytes sMakeSamples(const SFormat& format, UInt32 frames)
{
    // Only PCM takes its sample width from mBits. For a compressed codec the caller still supplies
    // decoded 16-bit samples, so the width is 2 bytes whatever mBits says.
    UInt32 bytesPerSample = (format.mCodecID == 'NONE') ? format.mBits / 8 : 2;
    SBytes bytes((size_t) frames * format.mChannels * bytesPerSample);
    // The fixed seed makes each call with the same arguments return the same bytes. Tests rely on
    // that when they call it once for writing and compare sizes or contents later.
    std::mt19937 random(7);
    for (size_t index = 0; index < bytes.size(); index++)
        bytes[index] = (UInt8) random();
    // IMA ADPCM is lossy and follows a smooth signal far better than noise, so compressed formats
    // get a sine of amplitude 10000 in place of the random bytes. The channel number shifts the
    // phase by one radian, so swapped channels would be noticed.
    if (format.mCodecID != 'NONE') {
        auto* samples = reinterpret_cast<SInt16*>(bytes.data());
        for (UInt32 frame = 0; frame < frames; frame++)
            for (UInt16 channel = 0; channel < format.mChannels; channel++)
                samples[(frame * format.mChannels) + channel] = (SInt16) (10000.0 * std::sin(frame * 0.05 + channel));
    }
    return bytes;
}

std::unique_ptr<CFileMediaInfo> sMakeInfo(const SFormat& format, const CData& settings = CData())
{
    // Describes the file to be written: its type, the writer's settings blob and a single audio
    // track. The track pointer belongs to the info, and the caller owns only the returned object.
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID('WAVE');
    info->setFileSettings(settings);
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setCodecTypeID(format.mCodecID);
    track->setBitDepth(format.mBits);
    track->setChannels(format.mChannels);
    track->setSampleRate(format.mSampleRate);
    return info;
}

// Also filled with positional braces, in the order settings, asset, hole, file type, metadata, so
// a new member belongs at the end. The two pointers are not owned here, and what they point to
// must live until sWrite() returns.
struct SWriteOptions {
    CData mSettings;
    CMediaAsset* mAsset = nullptr;
    UInt64 mHoleBytes = 0;
    UInt32 mFileType = 'WAVE';
    // The asset's own values when not given.
    const CMetadataValueProvider* mMetadata = nullptr;
};

// Writes the samples through the registry's WAVE writer; the name index of the result.
UInt32 sWrite(const std::string& name, const SFormat& format, const SBytes& samples,
              const SWriteOptions& options = SWriteOptions())
{
    sStartMediaFileRegistry();
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(options.mFileType);
    std::unique_ptr<CFileMediaInfo> info = sMakeInfo(format, options.mSettings);
    // sMakeInfo() sets 'WAVE', so the type is replaced here for callers that ask for 'BWF ' or
    // 'AIFF'. This has to happen before the registry creates the writer from the info.
    info->setFileTypeID(options.mFileType);
    std::unique_ptr<CMediaFile> file(CMediaFileRegistry::createWriteMediaFile(*writeInfo, sFile(name), *info));
    // An EXPECT with an early return stands in for ASSERT, because GoogleTest's ASSERT macros can
    // only be used in functions returning void and this one returns the name index.
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return 0;
    // Metadata values come from mMetadata when given, otherwise from the asset itself, while
    // markup comes with the asset. Without an asset the last argument is 0, the case that
    // WriteOptionsZeroWriteOnlyTheBroadcastExtension examines.
    file->setMediaAsset(options.mAsset, (options.mMetadata != nullptr) ? options.mMetadata : options.mAsset,
                        (options.mAsset != nullptr) ? 3 : 0);
    EXPECT_EQ(file->prepareForWrite(), kNoError);
    // Feeds the audio in pieces of at most 6000 bytes, so the writer has to continue where the
    // last block ended. For example, 5000 frames of 16-bit stereo are 20000 bytes and arrive as
    // 6000, 6000, 6000 and 2000. Empty samples make no call at all.
    for (size_t start = 0; start < samples.size(); start += 6000) {
        UInt32 count = (UInt32) std::min<size_t>(6000, samples.size() - start);
        UInt32 bytesPerFrame = format.mChannels * ((format.mCodecID == 'NONE') ? format.mBits / 8 : 2);
        CAudioData block(const_cast<UInt8*>(samples.data()) + start, count, count, count / bytesPerFrame,
                         count / bytesPerFrame);
        EXPECT_EQ(file->writeAudioData(0, block), kNoError);
    }
    // The hole enlarges the audio data without writing gigabytes of it. The static_cast is
    // unchecked, so a hole may only be asked for with a file type whose writer is a
    // CWAVEMediaFile; an 'AIFF' write has to leave mHoleBytes at 0.
    if (options.mHoleBytes != 0) {
        EXPECT_EQ(static_cast<CWAVEMediaFile&>(*file).addDataHoleForTesting(options.mHoleBytes), kNoError);
    }
    // completeWriting() reports which of the possible file names suits the finished form.
    // LargeDataPromotesTheForm expects 1 for a file that became Wave64 and 0 otherwise.
    UInt32 nameIndex = 0;
    EXPECT_EQ(file->completeWriting(nameIndex), kNoError);
    return nameIndex;
}

// Carries everything sRead() learns. It is an out parameter because sRead() uses ASSERT macros and
// must return void. getTrack() is meaningful only after a successful identification, since a
// refused file has no audio track to return.
struct SReadResult {
    bool mIsIdentified = false;
    std::unique_ptr<CFileMediaInfo> mInfo = std::make_unique<CFileMediaInfo>(nullptr);
    CMediaFileMetadata mMarkup;
    SBytes mSamples;
    CAudioTrackMediaInfo* getTrack() const { return mInfo->getAudioTrackMediaInfoAtIndex(0); }
};

// Identifies the file and reads all its audio, or from a frame on to the end.
void sRead(const std::string& name, SReadResult& result, TOptional<UInt64> fromFrame = TOptional<UInt64>())
{
    sStartMediaFileRegistry();
    // Identification fills the info and the markup, and the same info is then passed on to create
    // the reader. A refused file returns here with no samples, which lets tests of bad input check
    // mIsIdentified alone.
    result.mIsIdentified = CMediaFileRegistry::canIDFile(sFile(name), *result.mInfo, result.mMarkup);
    if (!result.mIsIdentified)
        return;
    std::unique_ptr<CMediaFile> file(CMediaFileRegistry::createReadMediaFile(sFile(name), *result.mInfo));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->prepareForRead(), kNoError);
    // Only the first read carries the seek request. It is reset to the default right after that
    // read, so the following blocks continue from the new position instead of seeking to the same
    // frame again.
    SMPUReadRequest request = SMPUReadRequest::getDefault();
    if (fromFrame.hasValue())
        request = {SMPUReadRequest::kModeSeek,
                   CTimeInfo(CTimeInfo::kFormatSamples, *fromFrame, result.getTrack()->getSampleRate(false))};
    for (;;) {
        CAudioData block(16384);
        SError error = file->readAudioData(0, block, request);
        request = SMPUReadRequest::getDefault();
        // The end of the audio is the one error that ends the loop normally; any other fails the
        // test. The check precedes the copy, so nothing is taken from the block that reported the
        // end.
        if (error == kEndOfDataError)
            break;
        ASSERT_EQ(error, kNoError);
        const UInt8* bytes = static_cast<const UInt8*>(block.getBytes());
        result.mSamples.insert(result.mSamples.end(), bytes, bytes + block.getUsedByteCount());
    }
}

// Builds an asset whose file info holds one track with the given channel value. That value may be
// a layout such as 0x0106 rather than a plain count. The caller owns the result and has to put it
// into a smart pointer.
CMediaAsset* sMakeAsset(UInt16 channelMap)
{
    auto asset = new CMediaAsset(nullptr);
    CFileMediaInfo* fileInfo = new CFileMediaInfo(nullptr);
    CAudioTrackMediaInfo* track = fileInfo->addAudioTrackMediaInfo();
    track->setChannels(channelMap);
    track->setSampleRate(44100.0f);
    asset->addFileMediaInfo(fileInfo);
    return asset;
}

// The frame is expressed at 44100 Hz, the rate sMakeAsset() gives its track. The marker is created
// with new and handed to the metadata, and nothing here deletes it.
void sAddMarker(CMediaAsset& asset, const char* name, UInt64 frame)
{
    auto marker = new CMarker;
    marker->mName = CString(name);
    marker->mTime = CTimeInfo(CTimeInfo::kFormatSamples, frame, 44100.0f);
    asset.getMediaFileMetadata().addMarker(marker);
}

// Returns the names in stored order, so one comparison with a literal list checks the count, the
// order and the text together.
std::vector<std::string> sMarkerNames(const CMediaFileMetadata& markup)
{
    std::vector<std::string> names;
    for (UInt32 index = 0; index < markup.getMarkers().getCount(); index++)
        names.push_back(markup.getMarkers().getItemAt(index)->mName.getCString().getBytes());
    return names;
}

// Where the data chunk of a Wave64 file starts, found by its GUID in the head of the file.
size_t sWave64DataHeaderOffset(const SBytes& head)
{
    // Matching eight bytes of the GUID instead of the four letters keeps the word "data" elsewhere
    // in the head from being taken for the chunk. If nothing matches, search() returns the end,
    // the EXPECT fails and the returned offset equals the size of the head.
    static const UInt8 kDataGUIDStart[] = {'d', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11};
    size_t offset = (size_t) (std::search(head.begin(), head.end(), std::begin(kDataGUIDStart),
                                          std::end(kDataGUIDStart)) - head.begin());
    EXPECT_LT(offset, head.size());
    return offset;
}

// A Wave64 file with a marker chunk, as our writer makes one past 4 GiB, with the data cut to its first real
// frames: the sparse file's head and tail joined and the sizes patched.
SBytes sSmallWave64WithMarkup()
{
    SFormat format;
    SBytes samples = sMakeSamples(format, 1000);
    CWAVEMediaFileSettings settings;
    settings.mLargeFileFormat = 'WV64';
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    sAddMarker(*asset, "Hit", 10);
    // Together with the 4000 bytes of real audio this exceeds 0xFFFF0000, the largest data size
    // that LargeDataPromotesTheForm still finds in a plain file. The writer therefore produces a
    // Wave64 file.
    UInt64 hole = 0xFFFF0000ULL;
    sWrite("wave64 seed.wav", format, samples, SWriteOptions{settings.getData(), asset.get(), hole});
    std::ifstream stream(sPath("wave64 seed.wav"), std::ios::binary);
    SBytes head(512);
    stream.read((char*) head.data(), (std::streamsize) head.size());
    size_t dataHeader = sWave64DataHeaderOffset(head);
    // A Wave64 chunk header is a 16-byte GUID followed by a 64-bit size, 24 bytes in all, so the
    // audio begins that far behind the start of the GUID.
    size_t dataStart = dataHeader + 24;
    SBytes seed(head.begin(), head.begin() + (SInt64) dataStart);
    seed.insert(seed.end(), samples.begin(), samples.end());
    // Wave64 chunks start on 8-byte boundaries, so the shortened audio is filled up with zeros
    // before the tail follows. With audio from byte 144, 144 + 4000 = 4144 is already a multiple
    // of 8 and nothing is added.
    seed.resize((seed.size() + 7) / 8 * 8, 0);
    // The same rounding finds the first chunk behind the audio in the sparse file, this time with
    // the hole counted in. Everything from there to the end of the file is the tail with the
    // marker chunks.
    UInt64 tailStart = (dataStart + samples.size() + hole + 7) / 8 * 8;
    stream.clear();
    stream.seekg((std::streamoff) tailStart);
    seed.insert(seed.end(), std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    stream.close();
    // The sparse file has an apparent size of about 4 GiB, so it is removed as soon as its head
    // and tail are in memory.
    sFile("wave64 seed.wav").remove();
    auto put64 = [&seed](size_t offset, UInt64 value) {
        for (UInt32 index = 0; index < 8; index++)
            seed[offset + index] = (UInt8) (value >> (8 * index));
    };
    // Wave64 sizes count their own headers. The file size at offset 16 is therefore the whole
    // vector, and the data size is the samples plus the 24 header bytes, here 4024. Both still
    // hold the values of the large file until they are patched.
    put64(16, seed.size());
    put64(dataHeader + 16, samples.size() + 24);
    return seed;
}

// The bytes run from 1 to 24, so a shifted, reversed or shortened value differs from the expected
// one at some position.
SBytes sProductionUMID()
{
    SBytes umid(24);
    for (size_t index = 0; index < umid.size(); index++)
        umid[index] = (UInt8) (index + 1);
    return umid;
}

// An asset with every production value: bext fields, Pro Tools comment, umid, omfi, stamp, a region, tags.
std::unique_ptr<CMediaAsset> sMakeProductionAsset()
{
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    asset->setString('BEDe', CString("T\xC3\xBCr zu"));
    asset->setString('BEOr', CString("Recorder"));
    asset->setString('BEOD', CString("2004-05-06"));
    asset->setString('BEOT', CString("07:08:09"));
    // Two seconds at 44100 Hz is frame 88200, the time reference the tests expect to find in the
    // bext chunk and to read back as 'BETR'.
    asset->setFloat64('BETS', 2.0);
    asset->setString('FlPT', CString("Comment"));
    asset->setString('TIT2', CString("Title"));
    asset->setString('IKEY', CString("Keys"));
    SBytes umid = sProductionUMID();
    asset->setData('umid', CData(umid.data(), 24));
    asset->setData('omfi', CData("omf", 3));
    asset->setUInt64('PTUt', 88200);
    auto region = new CRegion;
    region->mName = CString("Caf\xC3\xA9 \xCE\xA9");
    region->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 100, 44100.0f);
    region->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 200, 44100.0f);
    region->mSynchPoint = CTimeInfo(CTimeInfo::kFormatSamples, 150, 44100.0f);
    // The value lies between 2^31 (2147483648) and 2^32, so going through a signed 32-bit number
    // would turn it negative. Its final 1 would be lost in a 32-bit float, whose steps are 256
    // apart at this size.
    region->mUserTimeStamp = CTimeInfo(CTimeInfo::kFormatSamples, 4128000001ULL, 44100.0f);
    asset->getMediaFileMetadata().addRegion(region);
    return asset;
}

// Starts the registry for tests that go to CMediaFileRegistry directly. sWrite() and sRead() start
// it again on each call, so starting it repeatedly must stay harmless.
class CWAVEMediaFileTests : public testing::Test {
protected:
    void SetUp() override { sStartMediaFileRegistry(); }
};

} // namespace

TEST_F(CWAVEMediaFileTests, GoldenHeaderOf16BitStereo)
{
    SFormat format;
    SBytes samples = sMakeSamples(format, 100);
    sWrite("golden.wav", format, samples);
    SBytes bytes = sReadBytes(sPath("golden.wav"));
    // The 82 bytes are the 12-byte RIFF header, a JUNK chunk of 8 + 28, a format chunk of 8 + 18
    // and the 8-byte data header. The audio ends the file: with no asset, no further chunk
    // follows.
    ASSERT_EQ(bytes.size(), 82u + samples.size());
    EXPECT_EQ(sText(bytes, 0, 4), "RIFF");
    EXPECT_EQ(sGet32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(sText(bytes, 8, 8), "WAVEJUNK");
    // 28 bytes is the size of a ds64 body without a table. The reserve lets a file that outgrows
    // RIFF become RF64 by rewriting its head, without moving the audio; LargeDataPromotesTheForm
    // finds "ds64" at the same offset 12.
    EXPECT_EQ(sGet32(bytes, 16), 28u);
    EXPECT_EQ(sText(bytes, 48, 4), "fmt ");
    EXPECT_EQ(sGet32(bytes, 52), 18u);
    // In little-endian order: tag 1 for PCM, 2 channels, 0xAC44 = 44100 Hz, 0x2B110 = 176400 bytes
    // per second, 4 bytes per frame, 16 bits and an extension size of 0. The byte rate must equal
    // 44100 x 4.
    const SBytes expected = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
    EXPECT_EQ(SBytes(bytes.begin() + 56, bytes.begin() + 74), expected);
    EXPECT_EQ(sText(bytes, 74, 4), "data");
    EXPECT_EQ(sGet32(bytes, 78), samples.size());
}

TEST_F(CWAVEMediaFileTests, GoldenHeaderOfTheWave64Reserve)
{
    CWAVEMediaFileSettings settings;
    settings.mLargeFileFormat = 'WV64';
    SWriteOptions options;
    options.mSettings = settings.getData();
    sWrite("golden64.wav", SFormat(), sMakeSamples(SFormat(), 10), options);
    SBytes bytes = sReadBytes(sPath("golden64.wav"));
    // The larger reserve puts the format body at 64, just behind a 40-byte Wave64 file header and
    // a 24-byte chunk header. The second JUNK (82 + 8 + 30 = 120) leads up to the place of the
    // data GUID.
    EXPECT_EQ(sGet32(bytes, 16), 36u);
    EXPECT_EQ(sText(bytes, 56, 4), "fmt ");
    EXPECT_EQ(sText(bytes, 82, 4), "JUNK");
    EXPECT_EQ(sGet32(bytes, 86), 30u);
    // This 16-byte chunk and the 8-byte data header behind it cover bytes 120 to 144, exactly the
    // 24 bytes of a Wave64 chunk header. The audio thus starts at 144 in either form, which is
    // also a multiple of 8.
    EXPECT_EQ(sText(bytes, 120, 4), "JUNK");
    EXPECT_EQ(sGet32(bytes, 124), 8u);
    EXPECT_EQ(sText(bytes, 136, 4), "data");
}

TEST_F(CWAVEMediaFileTests, GoldenHeaderOfIMA)
{
    SFormat format{CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, 2, 44100.0f};
    sWrite("goldenima.wav", format, sMakeSamples(format, 1000));
    SBytes bytes = sReadBytes(sPath("goldenima.wav"));
    EXPECT_EQ(sText(bytes, 48, 4), "fmt ");
    EXPECT_EQ(sGet32(bytes, 52), 20u);
    // The last fields differ from PCM: 0xAEA7 = 44711 bytes per second, blocks of 0x200 = 512
    // bytes, 4 bits per sample, and 2 extension bytes holding 0x1F9 = 505 frames per block.
    const SBytes expected = {0x11, 0, 2, 0, 0x44, 0xAC, 0, 0, 0xA7, 0xAE, 0, 0, 0, 2, 4, 0, 2, 0, 0xF9, 1};
    EXPECT_EQ(SBytes(bytes.begin() + 56, bytes.begin() + 76), expected);
    EXPECT_EQ(sText(bytes, 76, 4), "data");
    // 1000 frames need two blocks of 505 frames, so the data is 2 x 512 = 1024 bytes, with the
    // last block only partly used. The exact count is kept in the fact chunk behind the data.
    EXPECT_EQ(sGet32(bytes, 80), 1024u);
    EXPECT_EQ(sText(bytes, 84 + 1024, 4), "fact");
    EXPECT_EQ(sGet32(bytes, 84 + 1024 + 8), 1000u);
}

TEST_F(CWAVEMediaFileTests, IMAByteRateIsThatOfTheBlocks)
{
    // Rate x block align / frames per block, rounded down (505 frames in 256 bytes a channel).
    struct SCase {
        UInt16 mChannels;
        Float32 mSampleRate;
        UInt32 mByteRate;
    };
    // Mono at 44100 Hz gives 44100 x 256 / 505 = 22355.6, stored as 22355. Stereo doubles the
    // block to 512 bytes and gives 44711, not twice 22355, so the rounding has to come after the
    // multiplication.
    for (const SCase& testCase : {SCase{1, 44100.0f, 22355}, SCase{2, 44100.0f, 44711}, SCase{1, 8000.0f, 4055}}) {
        SFormat format{CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, testCase.mChannels, testCase.mSampleRate};
        sWrite("imarate.wav", format, sMakeSamples(format, 1000));
        SBytes bytes = sReadBytes(sPath("imarate.wav"));
        EXPECT_EQ(sGet32(bytes, 56 + 8), testCase.mByteRate) << testCase.mChannels << " " << testCase.mSampleRate;
    }
}

TEST_F(CWAVEMediaFileTests, PCMRoundTrips)
{
    struct SCase {
        UInt8 mBits;
        UInt16 mChannels;
        UInt32 mFrames;
    };
    // The table crosses the four PCM depths with mono and stereo. 1001 frames of 8-bit mono and
    // 333 frames of 24-bit mono (999 bytes) give odd data sizes, the cases that need a pad byte.
    for (const SCase& testCase : {SCase{8, 1, 1001}, SCase{8, 2, 500}, SCase{16, 1, 777}, SCase{16, 2, 5000},
                                  SCase{24, 1, 333}, SCase{24, 2, 4000}, SCase{32, 1, 100}, SCase{32, 2, 3000}}) {
        SFormat format{'NONE', testCase.mBits, testCase.mChannels, 48000.0f};
        SBytes samples = sMakeSamples(format, testCase.mFrames);
        std::string name = "pcm" + std::to_string(testCase.mBits) + "_" + std::to_string(testCase.mChannels) + ".wav";
        sWrite(name, format, samples);
        SReadResult result;
        sRead(name, result);
        ASSERT_TRUE(result.mIsIdentified) << name;
        EXPECT_EQ(result.mInfo->getFileTypeID(), 'WAVE');
        CAudioTrackMediaInfo& track = *result.getTrack();
        EXPECT_EQ(track.getCodecTypeID(), 'NONE');
        EXPECT_EQ(track.getBitDepth(), testCase.mBits);
        EXPECT_EQ(track.getChannels(), testCase.mChannels);
        EXPECT_EQ(track.getSampleRate(false), 48000.0f);
        EXPECT_EQ(track.getDuration().getSampleCount(), testCase.mFrames);
        // Only 8-bit tracks are reported as offset binary. The samples still have to come back
        // byte for byte as they were handed to the writer, so this flag is what tells a caller how
        // to interpret them.
        EXPECT_EQ(track.isOffsetBinary(), testCase.mBits == 8);
        EXPECT_EQ(result.mSamples, samples) << name;
        // An odd data size is followed by its pad byte.
        SBytes bytes = sReadBytes(sPath(name));
        EXPECT_EQ(bytes.size(), 82u + samples.size() + (samples.size() & 1)) << name;
    }
}

TEST_F(CWAVEMediaFileTests, ExtensibleFiveOneRoundTrips)
{
    CWAVEMediaFileSettings settings;
    settings.mIsExtensible = true;
    // The asset's track carries the layout value 0x0106, while the format below says plainly 6,
    // because sWrite() and sMakeSamples() multiply by it to get the bytes per frame. Reading has
    // to return the layout value.
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(0x0106));
    SWriteOptions options{settings.getData(), asset.get(), 0};
    SFormat format{'NONE', 24, 6, 48000.0f};
    SBytes samples = sMakeSamples(format, 700);
    sWrite("surround.wav", format, samples, options);
    SBytes bytes = sReadBytes(sPath("surround.wav"));
    // An extensible format body is 40 bytes: 16 basic bytes, a 2-byte extension size and 22 bytes
    // of extension. The channel mask follows the 2-byte valid-bits field, at 16 + 2 + 2 = 20, and
    // 0x3F sets one bit for each of the six channels.
    EXPECT_EQ(sGet32(bytes, 52), 40u);
    EXPECT_EQ(sGet32(bytes, 56 + 20), 0x3Fu);
    SReadResult result;
    sRead("surround.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(result.getTrack()->getChannels(), 0x0106);
    EXPECT_EQ(result.mSamples, samples);
    // The mask's six channels are the 5.1 layout for the witnesses too.
    std::string probe, channels;
    // A program that is absent or fails gives a nonzero result, and then its comparison is
    // skipped. The test still stands on the checks made before.
    if (sRunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=channels,channel_layout", "-of", "csv=p=0",
                     sPath("surround.wav")}, &probe) == 0) {
        EXPECT_EQ(probe, "6,5.1\n");
    }
    if (sRunProgram({"sox", "--i", "-c", sPath("surround.wav")}, &channels) == 0) {
        EXPECT_EQ(channels, "6\n");
    }
}

TEST_F(CWAVEMediaFileTests, IMAOfThousandFramesReadsThousand)
{
    SFormat format{CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, 1, 44100.0f};
    sWrite("ima.wav", format, sMakeSamples(format, 1000));
    SReadResult result;
    sRead("ima.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    // The two blocks written could decode to 1010 frames. The reader has to stop at the count in
    // the fact chunk, so the track lasts 1000 frames and yields 2000 bytes of 16-bit mono.
    EXPECT_EQ(result.getTrack()->getDuration().getSampleCount(), 1000u);
    EXPECT_EQ(result.mSamples.size(), 2000u);
}

TEST_F(CWAVEMediaFileTests, MarkersAndLoopsRoundTrip)
{
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    sAddMarker(*asset, "Hit", 10);
    sAddMarker(*asset, "Kick", 20);
    sAddMarker(*asset, "Café Ω", 30);
    // The four loops differ only in their type. kTypeNone has no counterpart after reading: it is
    // expected to come back as kTypeForward, as the last entry of expectedTypes says.
    for (SInt32 type : {CLoop::kTypeForward, CLoop::kTypeBackward, CLoop::kTypeForwardBackward, CLoop::kTypeNone}) {
        auto loop = new CLoop;
        loop->mType = type;
        loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 1000, 44100.0f);
        loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 500, 44100.0f);
        loop->mPlayCount = 3;
        asset->getMediaFileMetadata().addLoop(loop);
    }
    SWriteOptions options{CData(), asset.get(), 0};
    sWrite("markers.wav", SFormat(), sMakeSamples(SFormat(), 2000), options);

    SBytes bytes = sReadBytes(sPath("markers.wav"));
    std::string text((const char*) bytes.data(), bytes.size());
    size_t smpl = text.find("smpl");
    ASSERT_NE(smpl, std::string::npos);
    // Behind the 8-byte chunk header come 36 fixed bytes and then the first loop, whose start and
    // end stand 8 and 12 bytes in. The end is written as start plus duration, 1000 + 500 = 1500.
    EXPECT_EQ(sGet32(bytes, smpl + 8 + 36 + 8), 1000u);
    EXPECT_EQ(sGet32(bytes, smpl + 8 + 36 + 12), 1500u);
    size_t hit = text.find("labl");
    ASSERT_NE(hit, std::string::npos);
    // A label's size covers the 4-byte cue ID, the name and its NUL: "Hit" gives 4 + 3 + 1 = 8, so
    // the next record starts 16 bytes on. "Kick" gives 9, which is padded to 10, so the third
    // record follows 18 bytes later. The stored size stays 9 because padding is not counted.
    EXPECT_EQ(sGet32(bytes, hit + 4), 8u);
    EXPECT_EQ(sText(bytes, hit + 16, 4), "labl");
    EXPECT_EQ(sGet32(bytes, hit + 20), 9u);
    EXPECT_EQ(sText(bytes, hit + 16 + 18, 4), "labl");

    SReadResult result;
    sRead("markers.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(sMarkerNames(result.mMarkup), (std::vector<std::string>{"Hit", "Kick", "Café Ω"}));
    EXPECT_EQ(result.mMarkup.getMarkers().getItemAt(2)->mTime.getSampleCount(), 30u);
    const TPtrArray<CLoop*>& loops = result.mMarkup.getLoops();
    ASSERT_EQ(loops.getCount(), 4u);
    const SInt32 expectedTypes[] = {CLoop::kTypeForward, CLoop::kTypeBackward, CLoop::kTypeForwardBackward,
                                    CLoop::kTypeForward};
    for (UInt32 index = 0; index < 4; index++) {
        EXPECT_EQ(loops.getItemAt(index)->mType, expectedTypes[index]);
        EXPECT_EQ(loops.getItemAt(index)->mStartTime.getSampleCount(), 1000u);
        EXPECT_EQ(loops.getItemAt(index)->mDuration.getSampleCount(), 500u);
        EXPECT_EQ(loops.getItemAt(index)->mPlayCount, 3u);
    }
}

TEST_F(CWAVEMediaFileTests, MarkersAreWrittenInTheStandardLayout)
{
    if (sRunProgram({"python3", "--version"}) != 0)
        GTEST_SKIP() << "python3 is not installed";
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    sAddMarker(*asset, "Hit", 10);
    sAddMarker(*asset, "Kick", 20);
    sAddMarker(*asset, "Café Ω", 30);
    sWrite("standard markers.wav", SFormat(), sMakeSamples(SFormat(), 100), SWriteOptions{CData(), asset.get(), 0});
    // Cue IDs, adtl lists and their labels, as a reader of the RIFF layout finds them.
    const char* kScript = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
out = []
pos = 12
while pos + 8 <= len(data):
    code, size = struct.unpack_from('<4sI', data, pos)
    body = data[pos + 8:pos + 8 + size]
    if code == b'cue ':
        count = struct.unpack_from('<I', body)[0]
        out.append(b'cue ' + b' '.join(b'%d' % struct.unpack_from('<I', body, 4 + 24 * i) for i in range(count)))
    if code.lower() == b'list' and body[:4] == b'adtl':
        out.append(code + b' adtl')
        at = 4
        while at + 8 <= len(body):
            record, length = struct.unpack_from('<4sI', body, at)
            if record == b'labl':
                name = body[at + 12:at + 8 + length].rstrip(b'\x00')
                out.append(b'labl %d ' % struct.unpack_from('<I', body, at + 8) + name)
            at += 8 + length + (length & 1)
    pos += 8 + size + (size & 1)
sys.stdout.buffer.write(b'\n'.join(out) + b'\n')
)";
    std::string output;
    ASSERT_EQ(sRunProgram({"python3", "-c", kScript, sPath("standard markers.wav")}, &output), 0);
    EXPECT_EQ(output, "cue 1 2 3\nLIST adtl\nlabl 1 Hit\nlabl 2 Kick\nlabl 3 Café Ω\n");
}

TEST_F(CWAVEMediaFileTests, MarkersOfTheByteReversedLayoutStillRead)
{
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    sAddMarker(*asset, "Hit", 10);
    sAddMarker(*asset, "Kick", 20);
    sAddMarker(*asset, "Café Ω", 30);
    sWrite("reversed markers.wav", SFormat(), sMakeSamples(SFormat(), 100), SWriteOptions{CData(), asset.get(), 0});
    // The layout as files of ours once had it: a lower-case 'list' and every cue ID byte-reversed.
    SBytes bytes = sReadBytes(sPath("reversed markers.wav"));
    std::string text((const char*) bytes.data(), bytes.size());
    size_t cue = text.find("cue ");
    size_t list = text.find("adtl");
    ASSERT_NE(cue, std::string::npos);
    ASSERT_NE(list, std::string::npos);
    // The count stands 8 bytes behind the chunk code and the 24-byte cue points start at 12. Only
    // the first four bytes of each point, its ID, are turned round; positions stay as they are.
    for (UInt32 index = 0; index < sGet32(bytes, cue + 8); index++)
        std::reverse(bytes.begin() + (SInt64) (cue + 12 + (24 * index)),
                     bytes.begin() + (SInt64) (cue + 16 + (24 * index)));
    // The search found the list type "adtl", so the chunk code lies 8 bytes before it and the
    // chunk size 4 bytes before it.
    std::memcpy(bytes.data() + list - 8, "list", 4);
    // The label IDs must be reversed along with those of the cue points, since reading joins a
    // name to its position by that ID. Steps use the size plus its pad byte, or the walk would
    // miss the record after "Kick".
    for (size_t record = list + 4; record + 12 <= list - 4 + sGet32(bytes, list - 4);) {
        UInt32 size = sGet32(bytes, record + 4);
        std::reverse(bytes.begin() + (SInt64) (record + 8), bytes.begin() + (SInt64) (record + 12));
        record += 8 + size + (size & 1);
    }
    sWriteBytes(sPath("reversed markers.wav"), bytes);
    SReadResult result;
    sRead("reversed markers.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(sMarkerNames(result.mMarkup), (std::vector<std::string>{"Hit", "Kick", "Café Ω"}));
    ASSERT_EQ(result.mMarkup.getMarkers().getCount(), 3u);
    EXPECT_EQ(result.mMarkup.getMarkers().getItemAt(1)->mTime.getSampleCount(), 20u);
}

TEST_F(CWAVEMediaFileTests, SettingsBlobs)
{
    auto blob = [](SBytes bytes) { return CData(bytes.data(), (UInt32) bytes.size()); };
    // The extra parentheses keep this from being parsed as the declaration of a function. An empty
    // blob has to give the defaults checked below.
    CWAVEMediaFileSettings empty((CData()));
    EXPECT_EQ(empty.getExtensions()[0], CString("wav"));
    EXPECT_EQ(empty.mLargeFileFormat, 'RF64');
    EXPECT_EQ(empty.mID3TagVersionIndex, 1u);
    // The first byte of a blob is its layout number. Here a 32-bit little-endian length of 3
    // follows at byte 3 and the extension text "abc" stands behind it. This layout leaves
    // mIsExtensible false and the large file format at RF64.
    SBytes v3 = {3, 4, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    CWAVEMediaFileSettings third(blob(v3));
    EXPECT_FALSE(third.mIsExtensible);
    EXPECT_EQ(third.mLargeFileFormat, 'RF64');
    EXPECT_EQ(third.getExtensions()[0], CString("abc"));
    SBytes v4 = {4, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_TRUE(CWAVEMediaFileSettings(blob(v4)).mIsExtensible);
    // The first two layouts are recognised by fixed sizes, 514 and 515 bytes. In this one a length
    // of 2 stands at byte 2 and the characters are two bytes wide, 'x' at 4 and 'y' at 6, which
    // must read back as "xy".
    SBytes v1(514, 0);
    v1[0] = 1;
    v1[1] = 4;
    v1[2] = 2;
    v1[4] = 'x';
    v1[6] = 'y';
    EXPECT_EQ(CWAVEMediaFileSettings(blob(v1)).getExtensions()[0], CString("xy"));
    SBytes v2(515, 0);
    v2[0] = 2;
    v2[1] = 1;
    v2[2] = 0;
    // The expected index 0 differs from the default of 1, so a blob that was rejected and replaced
    // by defaults would not pass.
    EXPECT_EQ(CWAVEMediaFileSettings(blob(v2)).mID3TagVersionIndex, 0u);
    EXPECT_EQ(CWAVEMediaFileSettings(blob(v2)).getExtensions()[0], CString("wave"));
    CWAVEMediaFileSettings fifth;
    fifth.mIsExtensible = true;
    fifth.mExtensionIndex = 2;
    fifth.mLargeFileFormat = 'WV64';
    // getData() and the constructor must be inverses. With Wave64 as the large format a second
    // extension, "w64", appears at index 1, the index that sWrite() returns for a file that became
    // Wave64.
    CWAVEMediaFileSettings copy(fifth.getData());
    EXPECT_TRUE(copy.mIsExtensible);
    EXPECT_EQ(copy.getExtensions().getCount(), 2u);
    EXPECT_EQ(copy.getExtensions()[1], CString("w64"));
    // Size and version that match no layout give the defaults.
    SBytes bad = {5, 1, 2, 0};
    EXPECT_FALSE(CWAVEMediaFileSettings(blob(bad)).mIsExtensible);
}

TEST_F(CWAVEMediaFileTests, LargeDataPromotesTheForm)
{
    // Sparse files: the hole makes the size, the real frames come first and last.
    struct SCase {
        UInt64 mHole;
        UInt32 mLargeFormat;
        UInt32 mExpectedForm;
    };
    SFormat format;
    SBytes samples = sMakeSamples(format, 1000);
    // Hole and samples together make exactly 0xFFFF0000 = 4294901760 bytes, the largest data size
    // expected to stay a plain WAVE. One more frame of 4 bytes has to switch the file to the
    // chosen large format.
    const UInt64 exact = 0xFFFF0000ULL - samples.size();
    for (const SCase& testCase : {SCase{exact, 'RF64', 'WAVE'}, SCase{exact + 4, 'RF64', 'RF64'},
                                  SCase{exact + 4, 'WV64', 'WV64'}}) {
        CWAVEMediaFileSettings settings;
        settings.mLargeFileFormat = testCase.mLargeFormat;
        std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
        sAddMarker(*asset, "Far", 1000);
        SWriteOptions options{settings.getData(), asset.get(), testCase.mHole};
        UInt32 nameIndex = sWrite("large.wav", format, samples, options);
        EXPECT_EQ(nameIndex, (testCase.mExpectedForm == 'WV64') ? 1u : 0u);
        SReadResult result;
        // Starts ten frames before the end, so only 40 bytes are read from a file of 4 GiB. It
        // also proves that seeking works beyond 32-bit byte offsets in the promoted forms.
        sRead("large.wav", result, TOptional<UInt64>(((testCase.mHole + samples.size()) / 4) - 10));
        ASSERT_TRUE(result.mIsIdentified);
        EXPECT_EQ(result.mInfo->getFileTypeID(), testCase.mExpectedForm);
        EXPECT_EQ(result.getTrack()->getDuration().getSampleCount(), (testCase.mHole + samples.size()) / 4);
        EXPECT_EQ(result.mSamples.size(), 40u);
        EXPECT_EQ(sMarkerNames(result.mMarkup), std::vector<std::string>{"Far"});
        SBytes head(48);
        std::ifstream(sPath("large.wav"), std::ios::binary).read((char*) head.data(), 48);
        UInt64 fileSize = sFile("large.wav").getSize();
        if (testCase.mExpectedForm == 'RF64') {
            EXPECT_EQ(sText(head, 0, 4), "RF64");
            EXPECT_EQ(sText(head, 12, 4), "ds64");
            // In the ds64 chunk the 64-bit RIFF size follows the 8-byte chunk header, at 20. It is
            // put together from two 32-bit halves and, like the field it replaces, leaves out the
            // first 8 bytes of the file.
            EXPECT_EQ(sGet32(head, 20) | ((UInt64) sGet32(head, 24) << 32), fileSize - 8);
        }
        // The witnesses count the same frames from the headers alone, but take a Wave64's data to the end of the
        // file, the chunks after it included (as they do with their own Wave64 files); sox knows Wave64 by its
        // extension.
        UInt64 frameCount = (testCase.mHole + samples.size()) / 4;
        if (testCase.mExpectedForm == 'WV64') {
            SBytes wave64Head(512);
            std::ifstream(sPath("large.wav"), std::ios::binary).read((char*) wave64Head.data(), 512);
            frameCount = (fileSize - sWave64DataHeaderOffset(wave64Head) - 24) / 4;
        }
        std::string frames = std::to_string(frameCount) + "\n";
        std::string probe, soxFrames;
        if (sRunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0",
                         sPath("large.wav")}, &probe) == 0) {
            EXPECT_EQ(probe, frames);
        }
        // The symbolic link gives the same sparse file a second name with the extension sox needs,
        // without copying 4 GiB. It has to be removed afterwards, because creating a link over an
        // existing name fails.
        std::string soxPath = sPath((testCase.mExpectedForm == 'WV64') ? "large.w64" : "large.wav");
        if (soxPath != sPath("large.wav"))
            std::filesystem::create_symlink(sPath("large.wav"), soxPath);
        if (sRunProgram({"sox", "--i", "-s", soxPath}, &soxFrames) == 0) {
            EXPECT_EQ(soxFrames, frames);
        }
        if (soxPath != sPath("large.wav"))
            std::filesystem::remove(soxPath);
        // Each pass reuses the name, and the apparent size is about 4 GiB, so the file goes at
        // once. The link is removed before it, so it never dangles.
        sFile("large.wav").remove();
    }
}

TEST_F(CWAVEMediaFileTests, TrailingChunksThatWouldWrapPromote)
{
    SFormat format;
    SBytes samples = sMakeSamples(format, 100);
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    // The 31-letter name makes a label record of 8 + 4 + 31 + 1 = 44 bytes and each cue point adds
    // 24, so 40000 markers need about 2.7 MB behind the audio.
    for (UInt32 index = 0; index < 40000; index++)
        sAddMarker(*asset, "Marker with a long name to fill", index);
    // The audio is 64 bytes below the limit and would not promote the file by itself. Only 65600
    // bytes remain up to 2^32, far fewer than the markers need, so the writer must include the
    // trailing chunks in its decision or the 32-bit RIFF size would wrap.
    SWriteOptions options{CData(), asset.get(), 0xFFFF0000ULL - 64 - samples.size()};
    sWrite("wrap.wav", format, samples, options);
    SBytes head(48);
    std::ifstream(sPath("wrap.wav"), std::ios::binary).read((char*) head.data(), 48);
    EXPECT_EQ(sText(head, 0, 4), "RF64");
    EXPECT_EQ(sGet32(head, 20) | ((UInt64) sGet32(head, 24) << 32), sFile("wrap.wav").getSize() - 8);
    sFile("wrap.wav").remove();
}

TEST_F(CWAVEMediaFileTests, TolerantReading)
{
    SFormat format;
    SBytes samples = sMakeSamples(format, 100);
    sWrite("base.wav", format, samples);
    SBytes bytes = sReadBytes(sPath("base.wav"));
    auto set32 = [](SBytes& target, size_t offset, UInt32 value) {
        for (UInt32 index = 0; index < 4; index++)
            target[offset + index] = (UInt8) (value >> (8 * index));
    };
    struct SCase {
        const char* mName;
        UInt32 mDataSize;
        const char* mWarning;
    };
    // One warning for the file, not one for each reading.
    for (const SCase& testCase :
         {SCase{"past.wav", 100000, "WAVE Media File - Size repaired in past.wav: 'data' : 100000 (should be 400)"},
          SCase{"recording.wav", 0xFFFFFFFF, "'data' : 4294967295 (should be 400)"}}) {
        SBytes copy = bytes;
        // Offset 78 is the data size in the head that GoldenHeaderOf16BitStereo pins down. The
        // real audio is 100 x 4 = 400 bytes, which the reader has to find from the file's length
        // in both cases.
        set32(copy, 78, testCase.mDataSize);
        sWriteBytes(sPath(testCase.mName), copy);
        // The recorder has to exist before sRead(), because identifying and opening the file both
        // happen in there and the warning is counted over the two together.
        SLogRecorder recorder;
        SReadResult result;
        sRead(testCase.mName, result);
        ASSERT_TRUE(result.mIsIdentified) << testCase.mName;
        EXPECT_EQ(result.mSamples, samples);
        ASSERT_EQ(SLogRecorder::getWarnings().size(), 1u) << testCase.mName;
        EXPECT_NE(SLogRecorder::getWarnings()[0].find(testCase.mWarning), std::string::npos)
                << SLogRecorder::getWarnings()[0];
    }

    // A 16-byte format chunk, an odd LIST, a cue chunk first and an unknown chunk.
    SBytes crafted = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // Appends one chunk with its little-endian size and pads an odd body. The pad byte is not
    // counted in the chunk's size, but it is part of the file and therefore of the RIFF size set
    // at the end.
    auto chunk = [&](const char* id, SBytes body) {
        crafted.insert(crafted.end(), id, id + 4);
        SBytes size(4);
        set32(size, 0, (UInt32) body.size());
        crafted.insert(crafted.end(), size.begin(), size.end());
        crafted.insert(crafted.end(), body.begin(), body.end());
        if (body.size() & 1)
            crafted.push_back(0);
    };
    // One cue point whose ID is the bytes 0, 0, 0, 1, the same order as in the ltxt record below,
    // so the two match. Its last field places it at frame 5, where the region must start.
    SBytes cue = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
    chunk("cue ", cue);
    // The bits per sample are 0 here. The expected depth of 16 agrees with the other fields: 4
    // bytes per frame over 2 channels is 2 bytes per sample.
    chunk("fmt ", {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 0, 0});
    chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 1, 0, 0, 0, 'x'});
    chunk("abcd", {1, 2});
    // The record is 21 bytes long: 20 fixed bytes, among them the ID, a length of 10 and the
    // purpose 'rgn ', then the single letter R. No NUL lies within that size, so the name has to
    // be ended by the record's length; the final 0 is padding.
    SBytes list = {'a', 'd', 't', 'l', 'l', 't', 'x', 't', 21, 0, 0, 0, 0, 0, 0, 1, 10, 0, 0, 0, 'r', 'g', 'n', ' ',
                   0, 0, 0, 0, 0, 0, 0, 0, 'R', 0};
    chunk("LIST", list);
    chunk("data", samples);
    // Set last, because the vector has grown with each chunk. The eight bytes of the RIFF code and
    // its size do not count.
    set32(crafted, 4, (UInt32) crafted.size() - 8);
    sWriteBytes(sPath("crafted.wav"), crafted);
    SLogRecorder recorder;
    SReadResult result;
    sRead("crafted.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(result.getTrack()->getBitDepth(), 16);
    EXPECT_EQ(result.mSamples, samples);
    ASSERT_EQ(result.mMarkup.getRegions().getCount(), 1u);
    EXPECT_EQ(result.mMarkup.getRegions().getItemAt(0)->mName, CString("R"));
    EXPECT_EQ(result.mMarkup.getRegions().getItemAt(0)->mStartTime.getSampleCount(), 5u);
    bool isLogged = false;
    for (const std::string& line : SLogRecorder::getMessages())
        isLogged = isLogged || (line.find("WAVE Media File - Unknown chunk: abcd") != std::string::npos);
    EXPECT_TRUE(isLogged);
}

TEST_F(CWAVEMediaFileTests, AZeroDataSizeTakesTheAudioBehindIt)
{
    if (sRunProgram({"sox", "--version"}) != 0)
        GTEST_SKIP() << "sox is not installed";
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sPath("unclosed.wav"), "synth", "0.1",
                           "sine", "440"}), 0);
    SBytes made = sReadBytes(sPath("unclosed.wav"));
    size_t dataHeader = std::string((const char*) made.data(), made.size()).find("data");
    ASSERT_NE(dataHeader, std::string::npos);
    const SBytes audio(made.begin() + (SInt64) dataHeader + 8, made.end());
    // 0.1 seconds at 44100 Hz is 4410 frames of 4 bytes, 17640 in all. The assertion also shows
    // that the audio is the file's last chunk, so everything behind it may be taken as audio.
    ASSERT_EQ(audio.size(), 4410u * 4u);
    // As a recorder stopped before closing leaves it; a partial frame behind the audio is not a frame.
    struct SCase {
        const char* mName;
        size_t mExtraBytes;
        bool mIsCutAfterTheHeader;
    };
    // The complete file, the same with 3 stray bytes, which are less than one 4-byte frame, and a
    // file that ends right after the data header. The last has no audio to recover and must be
    // refused, not read as an empty track.
    for (const SCase& testCase : {SCase{"unclosed.wav", 0, false}, SCase{"unclosed partial.wav", 3, false},
                                  SCase{"unclosed cut.wav", 0, true}}) {
        SBytes bytes = testCase.mIsCutAfterTheHeader ? SBytes(made.begin(), made.begin() + (SInt64) dataHeader + 8) :
                                                       made;
        bytes.insert(bytes.end(), testCase.mExtraBytes, 0x55);
        // Clears the data size only, leaving the audio in place. The first case overwrites the
        // file sox made, which is possible because its bytes are already held in memory.
        std::memset(bytes.data() + dataHeader + 4, 0, 4);
        sWriteBytes(sPath(testCase.mName), bytes);
        SLogRecorder recorder;
        SReadResult result;
        sRead(testCase.mName, result);
        if (testCase.mIsCutAfterTheHeader) {
            EXPECT_FALSE(result.mIsIdentified);
            continue;
        }
        ASSERT_TRUE(result.mIsIdentified) << testCase.mName;
        EXPECT_EQ(result.getTrack()->getDuration().getSampleCount(), 4410u) << testCase.mName;
        EXPECT_EQ(result.mSamples, audio) << testCase.mName;
        ASSERT_EQ(SLogRecorder::getWarnings().size(), 1u) << testCase.mName;
        EXPECT_NE(SLogRecorder::getWarnings()[0].find("'data' : 0 (should be 17640)"), std::string::npos)
                << SLogRecorder::getWarnings()[0];
    }
}

TEST_F(CWAVEMediaFileTests, UnreadableFormatsAreRefused)
{
    SFormat format;
    sWrite("tag.wav", format, sMakeSamples(format, 10));
    SBytes bytes = sReadBytes(sPath("tag.wav"));
    struct SCase {
        UInt16 mTag;
        bool mIsIdentified;
    };
    for (const SCase& testCase : {SCase{2, false}, SCase{0x31, false}, SCase{0x50, false}}) {
        SBytes copy = bytes;
        // Bytes 56 and 57 are the format tag, the first field of the format body; the rest of the
        // file remains a valid PCM file. The refusal therefore depends on the tag alone.
        copy[56] = (UInt8) testCase.mTag;
        copy[57] = (UInt8) (testCase.mTag >> 8);
        sWriteBytes(sPath("tag.wav"), copy);
        SLogRecorder recorder;
        SReadResult result;
        sRead("tag.wav", result);
        EXPECT_EQ(result.mIsIdentified, testCase.mIsIdentified) << testCase.mTag;
        // A refused file must leave no track behind in the info, or a caller that looks at the
        // count would find a half-described file.
        EXPECT_EQ(result.mInfo->getAudioTrackMediaInfoCount(), 0u);
    }
}

TEST_F(CWAVEMediaFileTests, FuzzedFilesAreReadSafely)
{
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    sAddMarker(*asset, "Hit", 10);
    auto loop = new CLoop;
    loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 5, 44100.0f);
    loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 5, 44100.0f);
    asset->getMediaFileMetadata().addLoop(loop);
    std::vector<SBytes> seeds;
    SFormat ima{CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, 2, 44100.0f};
    // The seeds cover separate paths: PCM with markers and a loop, IMA blocks, Wave64, and below a
    // file with the production chunks. Each is read into memory before the next write reuses the
    // name.
    sWrite("seed.wav", SFormat(), sMakeSamples(SFormat(), 600), SWriteOptions{CData(), asset.get(), 0});
    seeds.push_back(sReadBytes(sPath("seed.wav")));
    sWrite("seed.wav", ima, sMakeSamples(ima, 600));
    seeds.push_back(sReadBytes(sPath("seed.wav")));
    seeds.push_back(sSmallWave64WithMarkup());
    // The unchanged Wave64 seed is read first, because it was assembled by hand. If it were not
    // valid, its mutations would be turned away early and exercise little of the reader.
    sWriteBytes(sPath("fuzz.wav"), seeds.back());
    SReadResult wave64;
    sRead("fuzz.wav", wave64);
    EXPECT_EQ(wave64.mInfo->getFileTypeID(), (UInt32) 'WV64');
    EXPECT_EQ(wave64.mSamples.size(), 4000u);
    EXPECT_EQ(sMarkerNames(wave64.mMarkup), std::vector<std::string>{"Hit"});
    // Every metadata chunk, an SNDM record appended.
    std::unique_ptr<CMediaAsset> production = sMakeProductionAsset();
    sWrite("seed.wav", SFormat(), sMakeSamples(SFormat(), 600), SWriteOptions{CData(), production.get(), 0, 'BWF '});
    SBytes seed = sReadBytes(sPath("seed.wav"));
    // The chunk's size is little-endian, but the record inside it is big-endian: a length of 16
    // that counts itself, a four-byte code, the text length 4 and the text "door".
    const UInt8 soundminer[] = {'S', 'N', 'D', 'M', 16, 0, 0, 0, 0, 0, 0, 16, 0xA9, 'k', 'w', 'd', 0, 4, 0, 0, 'd',
                                'o', 'o', 'r'};
    seed.insert(seed.end(), std::begin(soundminer), std::end(soundminer));
    // The RIFF size has to grow with the appended chunk, or the chunk would lie outside the form.
    // Copying the integer directly relies on a little-endian machine.
    UInt32 riffSize = (UInt32) seed.size() - 8;
    std::memcpy(seed.data() + 4, &riffSize, 4);
    seeds.push_back(seed);
    // Small RF64 and Wave64 seeds from ffmpeg, when it is there.
    sWriteBytes(sPath("seed.raw"), sMakeSamples(SFormat(), 600));
    for (const char* form : {"rf64", "w64"}) {
        std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2",
                                            "-i", sPath("seed.raw")};
        if (std::string(form) == "rf64")
            command.insert(command.end(), {"-rf64", "always", sPath("seed.rf64.wav")});
        else
            command.insert(command.end(), {"-f", "w64", sPath("seed.rf64.wav")});
        if (sRunProgram(command) == 0)
            seeds.push_back(sReadBytes(sPath("seed.rf64.wav")));
    }
    // The fixed seed repeats the same mutations on each run. The number of seeds depends on
    // whether ffmpeg is present, though, so a failing round reproduces only where the same seeds
    // exist.
    std::mt19937 random(11);
    for (UInt32 round = 0; round < 800; round++) {
        SBytes bytes = seeds[round % seeds.size()];
        switch (random() % 5) {
            case 4: {
                // The size of a metadata chunk, or a byte of its body.
                std::string text((const char*) bytes.data(), bytes.size());
                const char* codes[] = {"bext", "umid", "minf", "regn", "omfi", "anno", "ID3 ", "SNDM"};
                size_t at = text.find(codes[random() % 8]);
                // 23 and 601 are each one byte short of a full body: the umid of the production
                // asset has 24 bytes and its bext chunk 602. When the chosen code is not in the
                // seed, the file is read unchanged.
                static const UInt32 kChunkSizes[] = {0, 1, 10, 23, 601, 0xFFFFFFFF, 95};
                UInt32 value = kChunkSizes[random() % 7];
                if ((at != std::string::npos) && (at + 8 <= bytes.size()) && ((random() % 2) == 0))
                    std::memcpy(bytes.data() + at + 4, &value, 4);
                else if ((at != std::string::npos) && (at + 12 < bytes.size()))
                    bytes[at + 8 + random() % std::min<size_t>(bytes.size() - at - 8, 700)] = (UInt8) random();
                break;
            }
            case 0:
                for (UInt32 flips = 0; flips < 8; flips++)
                    bytes[random() % bytes.size()] ^= (UInt8) (1 << (random() % 8));
                break;
            case 1:
                // The new length is always smaller than the old one and may be 0, so an empty file
                // is among the inputs.
                bytes.resize(random() % bytes.size());
                break;
            default: {
                static const UInt32 kSizes[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 3};
                // Overwrites an aligned 32-bit word within the first 200 bytes, where the headers
                // are. The values include the largest signed and unsigned numbers, which make a
                // sum of offset and size overflow if it is computed in 32 bits.
                size_t offset = (random() % (std::min<size_t>(bytes.size(), 200) / 4)) * 4;
                UInt32 value = kSizes[random() % 5];
                if (offset + 4 <= bytes.size())
                    std::memcpy(bytes.data() + offset, &value, 4);
                break;
            }
        }
        sWriteBytes(sPath("fuzz.wav"), bytes);
        SReadResult result;
        // Nothing is compared: refusing the file is as good as reading it. The assertions in
        // sRead() still apply, so a file that was identified must open and must end its audio with
        // kEndOfDataError and no other error.
        sRead("fuzz.wav", result);
    }
}

TEST_F(CWAVEMediaFileTests, WitnessesReadWhatWeWrite)
{
    if (sRunProgram({"sox", "--version"}) != 0)
        GTEST_SKIP() << "sox is not installed";
    struct SCase {
        SFormat mFormat;
        const char* mName;
    };
    for (const SCase& testCase : {SCase{{'NONE', 8, 1, 22050.0f}, "w8.wav"}, SCase{{'NONE', 16, 2, 44100.0f}, "w16.wav"},
                                  SCase{{'NONE', 24, 2, 48000.0f}, "w24.wav"}, SCase{{'NONE', 32, 1, 96000.0f}, "w32.wav"},
                                  SCase{{CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, 2, 44100.0f}, "wima.wav"}}) {
        const SFormat& format = testCase.mFormat;
        SBytes samples = sMakeSamples(format, 1000);
        sWrite(testCase.mName, format, samples);
        std::string rate, channels, samplesText, bits;
        sRunProgram({"sox", "--i", "-r", sPath(testCase.mName)}, &rate);
        sRunProgram({"sox", "--i", "-c", sPath(testCase.mName)}, &channels);
        sRunProgram({"sox", "--i", "-s", sPath(testCase.mName)}, &samplesText);
        EXPECT_EQ(std::stoul(rate), (unsigned long) format.mSampleRate) << testCase.mName;
        EXPECT_EQ(std::stoul(channels), format.mChannels) << testCase.mName;
        // sox counts the IMA file's whole blocks, not its 'fact' count.
        EXPECT_EQ(std::stoul(samplesText), (format.mCodecID == 'NONE') ? 1000u : 1010u) << testCase.mName;
        std::string probe;
        sRunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels", "-of", "csv=p=0",
                     sPath(testCase.mName)}, &probe);
        EXPECT_EQ(probe, std::to_string((int) format.mSampleRate) + "," + std::to_string(format.mChannels) + "\n");
        std::string info;
        sRunProgram({"mediainfo", "--Inform=Audio;%SamplingRate%,%Channel(s)%", sPath(testCase.mName)}, &info);
        EXPECT_EQ(info, std::to_string((int) format.mSampleRate) + "," + std::to_string(format.mChannels) + "\n");
        if (format.mCodecID == 'NONE') {
            std::string raw;
            sRunProgram({"sox", sPath(testCase.mName), "-t", "raw", "-"}, &raw);
            // Without output options sox keeps the encoding of its input, so the raw output can be
            // compared directly with the bytes given to the writer, for each PCM depth.
            EXPECT_TRUE(SBytes(raw.begin(), raw.end()) == samples) << testCase.mName;
        }
    }
}

TEST_F(CWAVEMediaFileTests, WeReadWhatOthersWrite)
{
    if ((sRunProgram({"sox", "--version"}) != 0) || (sRunProgram({"ffmpeg", "-version"}) != 0))
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    struct SCase {
        std::vector<std::string> mArguments;
        const char* mName;
        UInt32 mCodecID;
        UInt32 mForm;
    };
    const std::string source = sPath("source.raw");
    // A signal within +-30000, where the IMA decoders agree.
    SBytes samples = sMakeSamples(SFormat{CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, 2, 44100.0f}, 3000);
    sWriteBytes(source, samples);
    // sox options apply to the file name that follows them, so these describe the headerless input
    // and each case's own arguments describe the output. -D turns off dithering, which would
    // otherwise make conversions differ from one another.
    std::vector<std::string> raw = {"-D", "-t", "raw", "-r", "44100", "-c", "2", "-e", "signed", "-b", "16", source};
    const SCase cases[] = {
        {{"-b", "8", "-e", "unsigned"}, "sox8.wav", 'NONE', 'WAVE'},
        {{"-b", "16"}, "sox16.wav", 'NONE', 'WAVE'},
        {{"-b", "24"}, "sox24.wav", 'NONE', 'WAVE'},
        {{"-b", "32"}, "sox32.wav", 'NONE', 'WAVE'},
        {{"-e", "floating-point", "-b", "32"}, "soxfloat.wav", 'fl32', 'WAVE'},
        {{"-e", "ima-adpcm"}, "soxima.wav", CDVIIntelIMAADPCMAudioCodec::kCodecID, 'WAVE'},
    };
    for (const SCase& testCase : cases) {
        std::vector<std::string> arguments = {"sox"};
        arguments.insert(arguments.end(), raw.begin(), raw.end());
        arguments.insert(arguments.end(), testCase.mArguments.begin(), testCase.mArguments.end());
        arguments.push_back(sPath(testCase.mName));
        ASSERT_EQ(sRunProgram(arguments), 0);
        SReadResult result;
        sRead(testCase.mName, result);
        ASSERT_TRUE(result.mIsIdentified) << testCase.mName;
        EXPECT_EQ(result.getTrack()->getCodecTypeID(), testCase.mCodecID) << testCase.mName;
        std::string decoded;
        sRunProgram({"sox", "-D", sPath(testCase.mName), "-t", "raw", "-e", "signed", "-b", "16", "-"}, &decoded);
        if (testCase.mCodecID == CDVIIntelIMAADPCMAudioCodec::kCodecID) {
            // The 'fact' count of frames, decoded as sox decodes them.
            ASSERT_EQ(result.mSamples.size(), 3000u * 4u) << testCase.mName;
            const auto* ours = reinterpret_cast<const SInt16*>(result.mSamples.data());
            const auto* theirs = reinterpret_cast<const SInt16*>(decoded.data());
            int difference = 0;
            for (size_t index = 0; index < 3000u * 2u; index++)
                difference = std::max(difference, std::abs(ours[index] - theirs[index]));
            EXPECT_EQ(difference, 0) << testCase.mName;
        } else if (testCase.mCodecID == 'NONE') {
            std::string ours;
            sWriteBytes(sPath("ours.raw"), result.mSamples);
            UInt8 bits = result.getTrack()->getBitDepth();
            // Both sides are brought to 16-bit signed by the same program before they are
            // compared. The 8-bit samples are declared unsigned, in line with the reader reporting
            // such tracks as offset binary.
            sRunProgram({"sox", "-D", "-t", "raw", "-r", "44100", "-c", "2", "-e", (bits == 8) ? "unsigned" : "signed", "-b",
                         std::to_string(bits), sPath("ours.raw"), "-t", "raw", "-e", "signed", "-b", "16", "-"},
                        &ours);
            EXPECT_TRUE(ours == decoded) << testCase.mName << " " << ours.size() << " " << decoded.size();
        }
    }
    // ffmpeg's IMA blocks are 512 x C bytes of 1017 frames.
    ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", source,
                           "-c:a", "adpcm_ima_wav", sPath("ffima.wav")}), 0);
    SReadResult imaResult;
    sRead("ffima.wav", imaResult);
    ASSERT_TRUE(imaResult.mIsIdentified);
    std::string soxDecoded;
    sRunProgram({"sox", "-D", sPath("ffima.wav"), "-t", "raw", "-e", "signed", "-b", "16", "-"}, &soxDecoded);
    // The reader may deliver as few frames as were encoded or as many as the blocks hold. sox's
    // output is the upper bound, which also keeps the comparison below from running past its end.
    ASSERT_GE(imaResult.mSamples.size(), 3000u * 4u);
    ASSERT_LE(imaResult.mSamples.size(), soxDecoded.size());
    EXPECT_TRUE(std::equal(imaResult.mSamples.begin(), imaResult.mSamples.end(), (const UInt8*) soxDecoded.data()));

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-rf64", "always", sPath("ff.rf64.wav")},
          std::vector<std::string>{"-f", "w64", sPath("ff.w64")}}) {
        std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2",
                                            "-i", source};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ASSERT_EQ(sRunProgram(command), 0);
        // sRead() takes a name within the temporary folder, while ffmpeg needed the full path, so
        // the part behind the last slash is used.
        std::string name = arguments.back().substr(arguments.back().rfind('/') + 1);
        SReadResult result;
        sRead(name, result);
        ASSERT_TRUE(result.mIsIdentified) << name;
        EXPECT_EQ(result.mSamples, samples) << name;
    }
}

TEST_F(CWAVEMediaFileTests, INFOValuesRoundTrip)
{
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    asset->setString('INAM', CString("Tür"));
    asset->setString('IART', CString("Kick"));
    sWrite("info.wav", SFormat(), sMakeSamples(SFormat(), 100), SWriteOptions{CData(), asset.get(), 0});
    SReadResult result;
    sRead("info.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(result.mInfo->getString('INAM'), CString("Tür"));
    EXPECT_EQ(result.mInfo->getString('IART'), CString("Kick"));
    // Read back and written again, a value keeps its length: it ends at its NUL.
    EXPECT_EQ(result.mInfo->getString('INAM').getLength(), 3u);
    std::string title;
    if (sRunProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0",
                     sPath("info.wav")}, &title) == 0) {
        EXPECT_EQ(title, "Tür\n");
    }
}

TEST_F(CWAVEMediaFileTests, MarkupWritingUpdatesTheOverview)
{
    for (UInt8 bits : {8, 16}) {
        SFormat format{'NONE', bits, 1, 44100.0f};
        std::unique_ptr<CFileMediaInfo> info = sMakeInfo(format);
        // Uses the registry directly instead of sWrite(), because the waveform overview has to be
        // examined in the writer object, which sWrite() destroys before it returns.
        std::unique_ptr<CMediaFile> file(CMediaFileRegistry::createWriteMediaFile(
                *CMediaFileRegistry::getWriteFileInfoForID('WAVE'), sFile("overview.wav"), *info));
        std::unique_ptr<CMediaAsset> asset(sMakeAsset(1));
        file->setMediaAsset(asset.get(), nullptr, 3);
        ASSERT_EQ(file->prepareForWrite(), kNoError);
        SBytes samples = sMakeSamples(format, 44100);
        SBytes original = samples;
        CAudioData block(samples.data(), (UInt32) samples.size(), (UInt32) samples.size(), 44100, 44100);
        ASSERT_EQ(file->writeAudioData(0, block), kNoError);
        EXPECT_GT(file->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getWaveformOverview()->getBlockCount(), 0u);
        // The overview is computed while the block is written, and the caller's buffer must come
        // out of that unchanged, for 8-bit samples as well as for 16-bit ones.
        EXPECT_EQ(samples, original);
        UInt32 nameIndex = 0;
        EXPECT_EQ(file->completeWriting(nameIndex), kNoError);

        // The overview is written behind its 28-byte header.
        CAudioWaveformOverview& overview =
                *file->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getWaveformOverview();
        UInt32 samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount;
        overview.getFormatInfo(samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount);
        UInt32 count = overview.getData().getSize();
        SBytes bytes = sReadBytes(sPath("overview.wav"));
        size_t at = std::string((const char*) bytes.data(), bytes.size()).find("ovwf");
        ASSERT_NE(at, std::string::npos);
        // The first value is the chunk's size: the overview data plus seven 32-bit header fields,
        // 28 bytes. The third counts 4 bytes less. The data therefore starts at 4 + 4 + 28 = 36
        // behind the chunk code, where it is compared below.
        const UInt32 header[] = {count + 28, 1,           count + 24,     1, samplesPerBlock,
                                 bitsPerValue, valuesPerBlock, blockCount};
        for (size_t index = 0; index < std::size(header); index++)
            EXPECT_EQ(sGet32(bytes, at + 4 + 4 * index), header[index]) << index;
        EXPECT_EQ(std::memcmp(bytes.data() + at + 36, overview.getData().getBytePtr(), count), 0);
    }
}

TEST_F(CWAVEMediaFileTests, CommentAndCreationTimeChunks)
{
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    // A description in a plain 'WAVE' file gets no bext chunk. It goes into the anno chunk and
    // comes back as 'FlPT', so the value changes its ID on the way.
    asset->setString('BEDe', CString("Odd"));
    sWrite("comment.wav", SFormat(), sMakeSamples(SFormat(), 10), SWriteOptions{CData(), asset.get(), 0});
    SBytes bytes = sReadBytes(sPath("comment.wav"));
    std::string text((const char*) bytes.data(), bytes.size());
    size_t anno = text.find("anno");
    ASSERT_NE(anno, std::string::npos);
    EXPECT_EQ(sGet32(bytes, anno + 4), 3u);
    // The size is 3, and the fourth byte is the pad byte. The NUL is appended as a character
    // because a string literal given to std::string would end before it.
    EXPECT_EQ(text.substr(anno + 8, 4), std::string("Odd") + '\0');
    EXPECT_EQ(text.find("bext"), std::string::npos);
    size_t minf = text.find("minf");
    ASSERT_NE(minf, std::string::npos);
    EXPECT_EQ(sGet32(bytes, minf + 4), 16u);
    UInt64 units = 0;
    std::memcpy(&units, bytes.data() + minf + 8, 8);
    // 100-ns units since 1601: 11644473600 s before 1970.
    Float64 seconds = (Float64) units / 10000000.0 - 11644473600.0;
    // The stamp is taken while the file is written, so it can only be compared with the present
    // within a tolerance, here two minutes. A wrong epoch or unit would miss by far more.
    EXPECT_NEAR(seconds, (Float64) std::time(nullptr), 120.0);
    SReadResult result;
    sRead("comment.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(result.mInfo->getString('FlPT'), CString("Odd"));
    EXPECT_EQ(result.mInfo->getData('minf').getSize(), 16u);
}

TEST_F(CWAVEMediaFileTests, ProductionMetadataRoundTrips)
{
    std::unique_ptr<CMediaAsset> asset = sMakeProductionAsset();
    SBytes umid = sProductionUMID();
    SWriteOptions options{CData(), asset.get(), 0, 'BWF '};
    sWrite("production.wav", SFormat(), sMakeSamples(SFormat(), 1000), options);

    SBytes bytes = sReadBytes(sPath("production.wav"));
    std::string text((const char*) bytes.data(), bytes.size());
    size_t bext = text.find("bext");
    ASSERT_NE(bext, std::string::npos);
    // The 602 bytes are the fixed part of the bext body: 256 + 32 + 32 + 10 + 8 for the texts, 8
    // for the time reference, 2 for the version, 64 and 190 for the rest. The first five add up to
    // 338, where the time reference starts.
    EXPECT_EQ(sGet32(bytes, bext + 4), 602u);
    // Time reference 88200 little-endian at byte 338 of the body.
    EXPECT_EQ(sGet32(bytes, bext + 8 + 338), 88200u);
    EXPECT_LT(text.find("ID3 "), text.find("LIST"));
    for (const char* code : {"umid", "minf", "regn", "omfi", "anno"})
        EXPECT_NE(text.find(code), std::string::npos) << code;

    SReadResult result;
    sRead("production.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    const CFileMediaInfo& info = *result.mInfo;
    EXPECT_EQ(info.getFileTypeID(), (UInt32) 'BWF ');
    EXPECT_EQ(info.getString('BEDe'), CString("T\xC3\xBCr zu"));
    EXPECT_EQ(info.getString('BEOr'), CString("Recorder"));
    EXPECT_EQ(info.getString('BEOD'), CString("2004-05-06"));
    EXPECT_EQ(info.getString('BEOT'), CString("07:08:09"));
    // The asset was given 2.0 seconds as 'BETS', and the reader returns the frame count as 'BETR':
    // 2 x 44100 = 88200.
    EXPECT_EQ(info.getUInt64('BETR'), 88200u);
    EXPECT_EQ(info.getString('FlPT'), CString("Comment"));
    EXPECT_EQ(info.getString('TIT2'), CString("Title"));
    EXPECT_EQ(info.getString('IKEY'), CString("Keys"));
    EXPECT_EQ(info.getData('umid'), CData(umid.data(), 24));
    EXPECT_EQ(info.getData('omfi'), CData("omf", 3));
    EXPECT_EQ(info.getData('minf').getSize(), 16u);
    EXPECT_EQ(info.getUInt64('PTUt'), 88200u);
    ASSERT_EQ(result.mMarkup.getRegions().getCount(), 1u);
    const CRegion& read = *result.mMarkup.getRegions().getItemAt(0);
    EXPECT_EQ(read.mName, CString("Caf\xC3\xA9 \xCE\xA9"));
    EXPECT_EQ(read.mStartTime.getSampleCount(), 100u);
    EXPECT_EQ(read.mDuration.getSampleCount(), 200u);
    EXPECT_EQ(read.mSynchPoint.getSampleCount(), 150u);
    EXPECT_EQ(read.mUserTimeStamp.getSampleCount(), 4128000001u);

    std::string probed;
    if (sRunProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=comment,encoded_by,time_reference",
                     "-of", "csv=p=0", sPath("production.wav")}, &probed) == 0) {
        EXPECT_NE(probed.find("Recorder"), std::string::npos) << probed;
        EXPECT_NE(probed.find("88200"), std::string::npos) << probed;
    }
}

TEST_F(CWAVEMediaFileTests, WriteOptionsZeroWriteOnlyTheBroadcastExtension)
{
    // With a null asset sWrite() passes 0 as the write options and no metadata source. The bext
    // chunk still has to appear, since it is what marks the file as 'BWF '.
    SWriteOptions options{CData(), nullptr, 0, 'BWF '};
    sWrite("plain.wav", SFormat(), sMakeSamples(SFormat(), 100), options);
    SBytes bytes = sReadBytes(sPath("plain.wav"));
    std::string text((const char*) bytes.data(), bytes.size());
    EXPECT_NE(text.find("bext"), std::string::npos);
    for (const char* code : {"umid", "minf", "regn", "omfi", "anno", "ID3 ", "LIST"})
        EXPECT_EQ(text.find(code), std::string::npos) << code;
}

TEST_F(CWAVEMediaFileTests, WitnessesReadOurProductionChunks)
{
    std::unique_ptr<CMediaAsset> asset = sMakeProductionAsset();
    SWriteOptions options{CData(), asset.get(), 0, 'BWF '};
    sWrite("witness.wav", SFormat(), sMakeSamples(SFormat(), 1000), options);
    // Unpacks the bext body by its field widths, independently of our own reader. It also checks
    // what the reader does not show: the originator reference is "US", 15 spaces and 15 digits,
    // the unused fields are zero, and the last byte of the description is 0.
    const char* script =
            "import struct, sys\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "at = data.find(b'bext') + 8\n"
            "f = struct.unpack('<256s32s32s10s8sQH64s190s', data[at:at + 602])\n"
            "print(f[0].rstrip(b'\\0').decode(), f[1].rstrip(b'\\0').decode(), f[2][:17] == b'US' + b' ' * 15,\n"
            "      f[2][17:].isdigit(), f[3].decode(), f[4].decode(), f[5], f[6], f[7] == bytes(64),\n"
            "      f[8] == bytes(190), f[0][255], sep='|')\n";
    std::string fields;
    if (sRunProgram({"/usr/bin/python3", "-c", script, sPath("witness.wav")}, &fields) == 0) {
        EXPECT_EQ(fields, "T\xC3\xBCr zu|Recorder|True|True|2004-05-06|07:08:09|88200|0|True|True|0\n");
    }
    std::string title;
    if (sRunProgram({"/usr/bin/python3", "-c", "import sys, mutagen.wave; print(mutagen.wave.WAVE(sys.argv[1])['TIT2'])",
                     sPath("witness.wav")}, &title) == 0) {
        EXPECT_EQ(title, "Title\n");
    }
    std::string shown;
    if (sRunProgram({"mediainfo", "-f", sPath("witness.wav")}, &shown) == 0) {
        // It takes the UTF-8 description as Latin 1; the time reference shows as the delay.
        EXPECT_NE(shown.find("r zu"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Recorder"), std::string::npos) << shown;
        // The time reference of 88200 frames at 44100 Hz is shown as exactly two seconds.
        EXPECT_NE(shown.find("2 s 0 ms"), std::string::npos) << shown;
    }
}

TEST_F(CWAVEMediaFileTests, WeReadProductionChunksOfOthers)
{
    sWriteBytes(sPath("others.raw"), sMakeSamples(SFormat(), 4410));
    if (sRunProgram({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", sPath("others.raw"),
                     "-write_bext", "1", "-metadata", "description=Door slam", "-metadata", "originator=Field rig",
                     "-metadata", "origination_date=2010-01-02", "-metadata", "origination_time=03:04:05",
                     "-metadata", "time_reference=441000", "-metadata", "coding_history=A=PCM,F=44100",
                     sPath("others.wav")}) != 0)
        GTEST_SKIP() << "ffmpeg is not available";
    SReadResult result;
    sRead("others.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(result.mInfo->getFileTypeID(), (UInt32) 'BWF ');
    EXPECT_EQ(result.mInfo->getString('BEDe'), CString("Door slam"));
    EXPECT_EQ(result.mInfo->getString('BEOr'), CString("Field rig"));
    EXPECT_EQ(result.mInfo->getString('BEOD'), CString("2010-01-02"));
    EXPECT_EQ(result.mInfo->getString('BEOT'), CString("03:04:05"));
    EXPECT_EQ(result.mInfo->getUInt64('BETR'), 441000u);
    // The file stores only the frame count. Seconds are derived from it with the file's sample
    // rate: 441000 / 44100 = 10.
    EXPECT_EQ(result.mInfo->getFloat64('BETS'), 10.0);

    // An ID3 chunk that mutagen adds to a file of sox.
    if (sRunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sPath("tagged.wav"), "trim", "0", "0.1"}) != 0)
        GTEST_SKIP() << "sox is not available";
    if (sRunProgram({"/usr/bin/python3", "-c",
                     "import sys, mutagen.wave, mutagen.id3\n"
                     "f = mutagen.wave.WAVE(sys.argv[1])\nf.add_tags()\n"
                     "f.tags.add(mutagen.id3.TIT2(encoding=3, text='Gr\u00f6\u00dfe'))\nf.save()\n",
                     sPath("tagged.wav")}) != 0)
        GTEST_SKIP() << "mutagen is not available";
    SReadResult tagged;
    sRead("tagged.wav", tagged);
    ASSERT_TRUE(tagged.mIsIdentified);
    // The literal is split before the "e" because a hexadecimal escape takes as many hex digits as
    // follow, and \x9Fe would be read as a single, oversized character.
    EXPECT_EQ(tagged.mInfo->getString('TIT2'), CString("Gr\xC3\xB6\xC3\x9F" "e"));
}

TEST_F(CWAVEMediaFileTests, BroadcastWave64KeepsItsChunksAligned)
{
    std::unique_ptr<CMediaAsset> asset(sMakeAsset(2));
    asset->setString('BEDe', CString("Aligned"));
    sAddMarker(*asset, "Hit", 1);
    CWAVEMediaFileSettings settings;
    settings.mLargeFileFormat = 'WV64';
    // Three frames are 12 bytes, so the data comes to 0xFFFF0004: 4 bytes above the limit, which
    // promotes the file, and 4 bytes off an 8-byte boundary. The chunk behind the audio can only
    // be found if writer and reader pad alike.
    SWriteOptions options{settings.getData(), asset.get(), 0xFFFF0000ULL - 8, 'BWF '};
    sWrite("aligned.wav", SFormat(), sMakeSamples(SFormat(), 3), options);
    SReadResult result;
    // The hole is sparse; only the last frames are read.
    sRead("aligned.wav", result, TOptional<UInt64>((options.mHoleBytes + 12) / 4 - 2));
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(result.mInfo->getFileTypeID(), (UInt32) 'BW64');
    EXPECT_EQ(result.mInfo->getString('BEDe'), CString("Aligned"));
    EXPECT_EQ(sMarkerNames(result.mMarkup), (std::vector<std::string>{"Hit"}));
}

TEST_F(CWAVEMediaFileTests, ProductionMetadataSurvivesBroadcastWaveToAIFFAndBack)
{
    std::unique_ptr<CMediaAsset> asset = sMakeProductionAsset();
    SBytes samples = sMakeSamples(SFormat(), 1000);
    sWrite("trip.wav", SFormat(), samples, SWriteOptions{CData(), asset.get(), 0, 'BWF '});
    SReadResult first;
    sRead("trip.wav", first);
    ASSERT_TRUE(first.mIsIdentified);

    // Each leg writes what the previous one read: its values and its markup.
    auto writeAgain = [&](const SReadResult& from, const char* name, UInt32 fileType, SReadResult& to) {
        std::unique_ptr<CMediaAsset> next(sMakeAsset(2));
        // The markup goes in through the asset and the values through the previous file's info as
        // mMetadata. The new asset has no values of its own, so whatever arrives must have been in
        // the file read before.
        next->getMediaFileMetadata() = from.mMarkup;
        sWrite(name, SFormat(), samples, SWriteOptions{CData(), next.get(), 0, fileType, from.mInfo.get()});
        sRead(name, to);
        ASSERT_TRUE(to.mIsIdentified);
    };
    SReadResult aiff, last;
    writeAgain(first, "trip.aif", 'AIFF', aiff);
    EXPECT_EQ(aiff.mInfo->getFileTypeID(), (UInt32) 'AIFF');
    writeAgain(aiff, "trip again.wav", 'BWF ', last);
    EXPECT_EQ(last.mSamples, samples);

    const CFileMediaInfo& before = *first.mInfo;
    const CFileMediaInfo& after = *last.mInfo;
    for (UInt32 itemID : {'BEDe', 'BEOr', 'BEOD', 'BEOT', 'FlPT', 'TIT2'}) {
        // Equality alone would also hold if both sides had lost the value, so it must be non-empty
        // too. The fixed 88200 for 'BETR' below guards the numbers in the same way.
        EXPECT_FALSE(after.getString(itemID).isEmpty());
        EXPECT_EQ(after.getString(itemID), before.getString(itemID))
                << CString(itemID, CString::EOSTypeForm::kQuoted).getCString().getBytes();
    }
    for (UInt32 itemID : {'BETR', 'PTUt', 'PTOt'})
        EXPECT_EQ(after.getUInt64(itemID), before.getUInt64(itemID));
    EXPECT_EQ(after.getUInt64('BETR'), 88200u);
    EXPECT_EQ(after.getData('umid'), CData(sProductionUMID().data(), 24));
    EXPECT_EQ(after.getData('omfi'), before.getData('omfi'));
    ASSERT_EQ(last.mMarkup.getRegions().getCount(), 1u);
    const CRegion& region = *last.mMarkup.getRegions().getItemAt(0);
    const CRegion& original = *first.mMarkup.getRegions().getItemAt(0);
    EXPECT_EQ(region.mName, original.mName);
    EXPECT_EQ(region.mStartTime.getSampleCount(), original.mStartTime.getSampleCount());
    EXPECT_EQ(region.mDuration.getSampleCount(), original.mDuration.getSampleCount());
    EXPECT_EQ(region.mSynchPoint.getSampleCount(), original.mSynchPoint.getSampleCount());
    EXPECT_EQ(region.mUserTimeStamp.getSampleCount(), original.mUserTimeStamp.getSampleCount());
    EXPECT_EQ(region.mOriginalTimeStamp.getSampleCount(), original.mOriginalTimeStamp.getSampleCount());
}

TEST_F(CWAVEMediaFileTests, OpeningForReadingTakesOnlyTheFormatAndTheAudio)
{
    // 10 MiB of metadata chunks and an unknown one before the data, read once at identification.
    auto chunk = [](const char* code, const SBytes& body) {
        SBytes bytes(code, code + 4);
        for (UInt32 index = 0; index < 4; index++)
            bytes.push_back((UInt8) (body.size() >> (8 * index)));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    const SBytes format = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    const SBytes audio = sMakeSamples(SFormat(), 1000);
    SBytes body(SBytes{'W', 'A', 'V', 'E'});
    for (const SBytes& part : {chunk("fmt ", format), chunk("abcd", SBytes(6, 0)), chunk("bext", SBytes(5 << 20, 0)),
                               chunk("umid", SBytes(5 << 20, 0)), chunk("data", audio)})
        body.insert(body.end(), part.begin(), part.end());
    // The same helper builds the outer form: its body starts with 'WAVE' and its size covers all
    // the chunks inside.
    sWriteBytes(sPath("metadata first.wav"), chunk("RIFF", body));

    SLogRecorder recorder;
    SReadResult result;
    sRead("metadata first.wav", result);
    ASSERT_TRUE(result.mIsIdentified);
    EXPECT_EQ(result.mSamples, audio);
    // Identification walks the whole chunk list and logs the unknown one. If opening the file
    // walked it again, the message would appear twice, so the count shows that the metadata is not
    // gone through a second time.
    EXPECT_EQ(SLogRecorder::countMessages("WAVE Media File - Unknown chunk: abcd"), 1u);
}
