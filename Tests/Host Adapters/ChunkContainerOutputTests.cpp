// The bytes the WAVE and AIFF writers store, for every form and codec they offer, pinned by their SHA-256 digests:
// a change to the chunk code that moves one stored byte shows here. The fields the clock fills are zeroed before
// hashing and the identifier counters are set before each write, so the digests do not depend on when or after
// what the test runs. Here, where the platform's A-law, u-law and IMA4 codecs are registered; the audio they make
// is not hashed (it is the codec library's, not the container's), so they stay with the small forms.

#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "CAIFFMediaFile.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CBroadcastExtensionMetadataItems.h"
#include "CDVIIntelIMAADPCMAudioCodec.h"
#include "CData.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CWAVEMediaFile.h"
#include "CWAVEMediaFileSettings.h"
#include "ProToolsMetadata.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;

// Large forms come from a hole of zeros after the written frames; only the ends of such a file are hashed.
constexpr UInt64 kLargeHole = 0xFFFF0000ULL;
// One MiB from each end, which is enough only as long as the headers and the trailing chunks fit
// in it.
constexpr std::streamoff kHashedEnd = 1024 * 1024;

// One file to write and the digest its bytes must have. The name is also the file's name in the
// temporary folder, and mIsLarge adds the hole of zeros after the audio.
struct SOutputCase {
    const char* mName;
    UInt32 mFileType;
    // Passed on only for types other than 'AIFF', whose cases leave it 0. The small WAVE cases set
    // it as well, so their digests cover a file written with the setting but without the hole.
    UInt32 mLargeFormat;
    UInt32 mCodecID;
    // Decides the size of the test samples for 'NONE' only; the other codecs are fed 16-bit
    // integers or floats whatever it says.
    UInt8 mBits;
    bool mIsLarge;
    const char* mDigest;
};

// Must name the same file as sFile does for the same name: the writer and the removal go through
// sFile, while the streams and sha256sum need this path.
std::string sPath(const std::string& name)
{
    return std::string(CFolderX::getTemporaryFolder()->getPath().getCString().getBytes()) + "/" + name;
}

CFileX sFile(const std::string& name)
{
    return CFileX(*CFolderX::getTemporaryFolder(), CString(name.c_str()), 0);
}

// Two things hang on this answer: these codecs are fed floats in sMakeSamples, and
// sZeroPlatformAudio takes their audio out of the digest.
bool sIsPlatformCodec(UInt32 codecID)
{
    return (codecID == 'alaw') || (codecID == 'ulaw') || (codecID == 'ima4');
}

// Little-endian frames as the encoders take them; 16-bit for the compressed codecs.
// In the format each codec takes: the platform's codecs encode from 32-bit floats, the others from integers.
SBytes sMakeSamples(const SOutputCase& testCase, UInt16 channels, UInt32 frames)
{
    bool isFloat = sIsPlatformCodec(testCase.mCodecID);
    // Gives 4 for the platform's codecs, mBits / 8 for PCM (24 bits are 3 bytes) and 2 for the IMA
    // codec.
    UInt32 bytesPerSample = isFloat ? 4 : ((testCase.mCodecID == 'NONE') ? testCase.mBits / 8 : 2);
    SBytes bytes((size_t) frames * channels * bytesPerSample);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++) {
            // The channel number shifts the phase, so the two channels differ and a swap of them
            // changes the digest. A peak of 0.7 stays clear of full scale at every sample size.
            Float64 value = std::sin((frame * 0.031) + channel) * 0.7;
            // Samples are interleaved: in 16-bit stereo, channel 1 of frame 1 starts at (1 * 2 +
            // 1) * 2 = 6.
            size_t at = ((size_t) frame * channels + channel) * bytesPerSample;
            if (isFloat) {
                auto sample = (Float32) value;
                std::memcpy(bytes.data() + at, &sample, 4);
                continue;
            }
            // Full scale is 2 to the power of the sample's bits less one: 32768 for 2 bytes,
            // 8388608 for 3. The 64-bit types keep the 4-byte case from overflowing, and a
            // negative value keeps its two's complement bytes when shifted: -2 is stored as FE FF.
            auto sample = (SInt64) (value * (Float64) (1ULL << (8 * bytesPerSample - 1)));
            for (UInt32 index = 0; index < bytesPerSample; index++)
                bytes[at + index] = (UInt8) (sample >> (8 * index));
        }
    return bytes;
}

void sAddMarkup(CMediaAsset& asset)
{
    CMediaFileMetadata& markup = asset.getMediaFileMetadata();
    // All positions here, and those of the loops and the region below, lie inside the 2000 frames
    // that sWrite stores.
    for (UInt64 frame : {10, 250, 900}) {
        auto marker = new CMarker;
        marker->mName = CString("Marker ") + CString((UInt32) frame);
        marker->mTime = CTimeInfo(CTimeInfo::kFormatSamples, frame, 44100.0f);
        markup.addMarker(marker);
    }
    // The two loops differ in nothing but their type, so a writer that mixes the types up changes
    // the digest.
    for (SInt32 type : {CLoop::kTypeForward, CLoop::kTypeForwardBackward}) {
        auto loop = new CLoop;
        loop->mType = type;
        loop->mName = CString("Loop");
        loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 100, 44100.0f);
        loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 400, 44100.0f);
        loop->mPlayCount = 2;
        markup.addLoop(loop);
    }
    auto region = new CRegion;
    // A name outside ASCII, given as UTF-8, brings the text encoding of stored names into the
    // digest.
    region->mName = CString("Caf\xC3\xA9");
    region->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 50, 44100.0f);
    region->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 300, 44100.0f);
    markup.addRegion(region);
}

// Every value is a constant, the date and time strings included. A value taken from the clock or
// the machine would change the digests from run to run.
std::unique_ptr<CMediaAsset> sMakeAsset()
{
    auto asset = std::make_unique<CMediaAsset>(nullptr);
    CFileMediaInfo* fileInfo = new CFileMediaInfo(nullptr);
    CAudioTrackMediaInfo* track = fileInfo->addAudioTrackMediaInfo();
    track->setChannels(2);
    track->setSampleRate(44100.0f);
    asset->addFileMediaInfo(fileInfo);
    asset->setString('BEDe', CString("Description"));
    asset->setString('BEOr', CString("Recorder"));
    asset->setString('BEOD', CString("2004-05-06"));
    asset->setString('BEOT', CString("07:08:09"));
    asset->setString('FlPT', CString("Comment"));
    asset->setString('TIT2', CString("Title"));
    asset->setString('IKEY', CString("Keys"));
    // The bytes run from 1 to 24, all different, so one that is lost, moved or swapped shows in
    // the digest.
    SBytes umid(24);
    for (size_t index = 0; index < umid.size(); index++)
        umid[index] = (UInt8) (index + 1);
    asset->setData('umid', CData(umid.data(), 24));
    asset->setData('omfi', CData("omf", 3));
    asset->setUInt64('PTUt', 88200);
    sAddMarkup(*asset);
    return asset;
}

// The order matters: the asset is set before prepareForWrite, the audio follows, then the hole,
// and completeWriting comes last. A failed ASSERT returns from this function only; the loop in the
// test goes on and hashes whatever was written.
void sWrite(const std::string& name, const SOutputCase& testCase)
{
    sSetProToolsIdentifierCounter(1);
    sSetBroadcastExtensionReferenceCounter(1);
    const UInt16 channels = 2;
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID(testCase.mFileType);
    if (testCase.mFileType != 'AIFF') {
        CWAVEMediaFileSettings settings;
        settings.mLargeFileFormat = testCase.mLargeFormat;
        info->setFileSettings(settings.getData());
    }
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setCodecTypeID(testCase.mCodecID);
    track->setBitDepth(testCase.mBits);
    track->setChannels(channels);
    track->setSampleRate(44100.0f);
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(testCase.mFileType);
    ASSERT_NE(writeInfo, nullptr);
    std::unique_ptr<CMediaFile> file(CMediaFileRegistry::createWriteMediaFile(*writeInfo, sFile(name), *info));
    ASSERT_NE(file, nullptr);
    std::unique_ptr<CMediaAsset> asset = sMakeAsset();
    file->setMediaAsset(asset.get(), asset.get(), 3);
    ASSERT_EQ(file->prepareForWrite(), kNoError);
    SBytes samples = sMakeSamples(testCase, channels, 2000);
    UInt32 bytesPerFrame = (UInt32) (samples.size() / 2000);
    // The audio goes out in two blocks of 1000 frames, so the writer has to carry on where the
    // first one ended. For 16-bit stereo these are 4000 of 8000 bytes each; the minimum would
    // shorten a last block that is not full.
    for (size_t start = 0; start < samples.size(); start += 1000 * bytesPerFrame) {
        UInt32 count = (UInt32) std::min<size_t>(1000 * bytesPerFrame, samples.size() - start);
        CAudioData block(samples.data() + start, count, count, count / bytesPerFrame, count / bytesPerFrame);
        ASSERT_EQ(file->writeAudioData(0, block), kNoError);
    }
    // The hole must be in place before completeWriting, so that the finished file accounts for it.
    // It is 65536 bytes short of 4 GiB. The cast to a reference throws for any other class, so
    // only cases that create a CWAVEMediaFile may be large.
    if (testCase.mIsLarge) {
        auto& wave = dynamic_cast<CWAVEMediaFile&>(*file);
        ASSERT_EQ(wave.addDataHoleForTesting(kLargeHole), kNoError);
    }
    UInt32 nameIndex = 0;
    ASSERT_EQ(file->completeWriting(nameIndex), kNoError);
}

// The whole file, or the ends of a large one with its size.
SBytes sHashedBytes(const std::string& path, bool isLarge)
{
    std::ifstream stream(path, std::ios::binary);
    if (!isLarge)
        return SBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    stream.seekg(0, std::ios::end);
    std::streamoff size = stream.tellg();
    // Laid out as the first MiB, the last MiB and 8 bytes for the size. The file must hold at
    // least one MiB, or the second seek would go before its start.
    SBytes bytes(2 * kHashedEnd + 8);
    stream.seekg(0);
    stream.read((char*) bytes.data(), kHashedEnd);
    stream.seekg(size - kHashedEnd);
    stream.read((char*) bytes.data() + kHashedEnd, kHashedEnd);
    // The size goes in as little-endian bytes because the middle is not read: a hole of the wrong
    // length could leave both ends unchanged.
    for (UInt32 index = 0; index < 8; index++)
        bytes[2 * kHashedEnd + index] = (UInt8) ((UInt64) size >> (8 * index));
    return bytes;
}

// Reads four bytes without a bounds check, so callers have to make sure that at + 4 is within the
// bytes.
bool sIsCodeAt(const SBytes& bytes, size_t at, const char* code)
{
    return std::equal(code, code + 4, bytes.begin() + (SInt64) at);
}

// The fields the clock fills zeroed: the body of 'minf' (a creation time) and the time of day in the originator
// reference of 'bext' (Wave64's GUID header is 24 bytes).
void sZeroClockFields(SBytes& bytes)
{
    static const UInt8 kWave64GUIDTail[] = {0xF3, 0xAC, 0xD3, 0x11};
    // In 'bext' the description takes 256 bytes and the originator 32; the time starts 17 bytes
    // into the reference that follows, at 305 in the body.
    constexpr size_t kReferenceTime = 256 + 32 + 17;
    // Looks at every offset instead of walking the chunks, which also works on the joined ends of
    // a large file, where the chunk sizes lead nowhere. The bound leaves room for the 24 bytes
    // that the 'minf' case touches.
    for (size_t at = 0; at + 24 <= bytes.size(); at++) {
        if (sIsCodeAt(bytes, at, "minf"))
            std::fill(bytes.begin() + (SInt64) at + 8, bytes.begin() + (SInt64) at + 24, 0);
        bool isWave64 = std::equal(std::begin(kWave64GUIDTail), std::end(kWave64GUIDTail),
                                   bytes.begin() + (SInt64) at + 4);
        // Counted from the code, the time is at 8 + 305 = 313, or at 24 + 305 = 329 behind a GUID
        // header. Both lie beyond what the loop bound covers, hence the check of its own before
        // the six digits are cleared.
        size_t time = at + (isWave64 ? 24 : 8) + kReferenceTime;
        if (sIsCodeAt(bytes, at, "bext") && (time + 6 <= bytes.size()))
            std::fill(bytes.begin() + (SInt64) time, bytes.begin() + (SInt64) time + 6, 0);
    }
}

// The audio the platform's codecs make zeroed: it is the codec library's, not the container's.
// Two channels of 2000 frames in the small forms: a byte a sample, or IMA4 packets of 34 bytes a 64 frames.
void sZeroPlatformAudio(SBytes& bytes, const SOutputCase& testCase)
{
    if (!sIsPlatformCodec(testCase.mCodecID))
        return;
    bool isAIFF = testCase.mFileType == 'AIFF';
    const char* code = isAIFF ? "SSND" : "data";
    size_t at = 0;
    // Takes the first match, so the code must not occur earlier in the file, for example in a text
    // that sMakeAsset sets.
    while ((at + 4 <= bytes.size()) && !sIsCodeAt(bytes, at, code))
        at++;
    // An AIFF sound chunk has two more 4-byte fields, offset and block size, between its header
    // and the audio.
    size_t start = at + (isAIFF ? 16 : 8);
    // For IMA4, 2000 frames round up to 32 packets, which makes 2 * 34 * 32 = 2176 bytes; A-law
    // and u-law take 4000.
    size_t size = (testCase.mCodecID == 'ima4') ? 2 * 34 * ((2000 + 63) / 64) : 2 * 2000;
    // Both ends are clamped to the size, so when the code is not found nothing is cleared.
    std::fill(bytes.begin() + (SInt64) std::min(start, bytes.size()),
              bytes.begin() + (SInt64) std::min(start + size, bytes.size()), 0);
}

std::string sDigest(const SBytes& bytes)
{
    std::string path = sPath("container output.bin");
    // The stream is a temporary that is closed at the end of this statement, so all bytes are in
    // the file before sha256sum opens it.
    std::ofstream(path, std::ios::binary).write((const char*) bytes.data(), (std::streamsize) bytes.size());
    std::string output;
    EXPECT_EQ(sRunProgram({"sha256sum", path}, &output), 0);
    sFile("container output.bin").remove();
    // The tool prints the digest, then spaces and the path; only the part before the first space
    // is kept.
    return output.substr(0, output.find(' '));
}

// Not one of the platform's codecs, so its encoded audio stays in the digest, and a change to this
// encoder shows here too.
constexpr UInt32 kIMA = CDVIIntelIMAADPCMAudioCodec::kCodecID;

// When stored bytes change on purpose, the new digest can be taken from the failure message. Large
// cases keep to PCM and kIMA, because sZeroPlatformAudio counts on the sizes of the small forms.
const SOutputCase kCases[] = {
    {"pcm8.wav", 'WAVE', 'RF64', 'NONE', 8, false,
     "8baf8cdc1136dd392a6ee0303c5a51668f645a8a89eef2fe8345fd28e2d709e2"},
    {"pcm16.wav", 'WAVE', 'RF64', 'NONE', 16, false,
     "b2c6b62c5431b10be992689c289073d311e6760ed3742d91a2c78499c81d508b"},
    {"pcm24.wav", 'WAVE', 'RF64', 'NONE', 24, false,
     "10db56faa20da195ffbc7958497a7058fec8bfd115d40d1dcf01214cf4cd4a74"},
    {"pcm32.wav", 'WAVE', 'RF64', 'NONE', 32, false,
     "52ca0462591d169ba7b1fed66d3f24b5731e5facd101c268522f818dd9836455"},
    {"alaw.wav", 'WAVE', 'RF64', 'alaw', 16, false,
     "43cb9eeac9a38536f1b416c6703f36503929f6c5b19fa71a4b63219ba99bb40b"},
    {"ulaw.wav", 'WAVE', 'RF64', 'ulaw', 16, false,
     "5fbf691b4f56c3c9e5bde25a3547ede6ab5c8c8749f50f00de2912e170d472cb"},
    {"ima.wav", 'WAVE', 'RF64', kIMA, 16, false,
     "5861d965516f22ef880ca086da591ebe172aea7db1e384bc1e63ed1fc55b0eed"},
    {"pcm8 bwf.wav", 'BWF ', 'RF64', 'NONE', 8, false,
     "c67a6e59540c1bdb90427ff43f301b0dd5e97adb976bee966a4fe752fa169727"},
    {"pcm16 bwf.wav", 'BWF ', 'RF64', 'NONE', 16, false,
     "cf940a7e2dd261d8930c09505e29873445555e09182a831748c3b5719b1f957c"},
    {"pcm24 bwf.wav", 'BWF ', 'RF64', 'NONE', 24, false,
     "3ea253db9274931416499b5a57339e0b2aa7659b86165a78d399d8f47c263a02"},
    {"pcm32 bwf.wav", 'BWF ', 'RF64', 'NONE', 32, false,
     "fa70076ffbfa383becc9558ea8b2ac2e85631e401497e003939590668e6813f8"},
    {"alaw bwf.wav", 'BWF ', 'RF64', 'alaw', 16, false,
     "4f680319aee2de4ba9c71b04ea2c1e0f3a8f19f92538139ded8123eaec0d1605"},
    {"ulaw bwf.wav", 'BWF ', 'RF64', 'ulaw', 16, false,
     "37dceada1b93c98ee4ec19c1c6c9b0c05f8fb5e949bce8c45cdaf468bfcb08c2"},
    {"ima bwf.wav", 'BWF ', 'RF64', kIMA, 16, false,
     "b05f05c2773467abed819020de1f320df214f72d8d1efc5df5b6bef3ba85aec5"},
    {"pcm16 rf64.wav", 'WAVE', 'RF64', 'NONE', 16, true,
     "26a498694fd3059f39a9b32b96ffee5803e0255cd8ecb3dc953d164fd7466bca"},
    {"pcm24 rf64 bwf.wav", 'BWF ', 'RF64', 'NONE', 24, true,
     "f47059f050c514b6652bccf294335b056c5925160332e58e5f6597b3d224bd42"},
    {"ima rf64.wav", 'WAVE', 'RF64', kIMA, 16, true,
     "00f4af46f6d94924f2add007ec1edf4437e23557205b0619b99a8e4a92257978"},
    {"pcm16 w64.wav", 'WAVE', 'WV64', 'NONE', 16, true,
     "81b553acea34d6c1f73150ff5b823eef77c7c647b5039071d5ce265d66142fa4"},
    {"pcm24 w64 bwf.wav", 'BWF ', 'WV64', 'NONE', 24, true,
     "09ecba5fd904d93d7265231f40614d4f69996b47e7f092ef6cf95d71cb942c5b"},
    {"ima w64.wav", 'WAVE', 'WV64', kIMA, 16, true,
     "c5b09a9bdf6abe80139fa741ca4de7b33f65a071596b5bca6a5b952a5e8fbbc8"},
    {"pcm16.aif", 'AIFF', 0, 'NONE', 16, false,
     "7b754b7433021328eb78b1a8b605fbb17269eb11b371409271b4c154fd691e56"},
    {"pcm24.aif", 'AIFF', 0, 'NONE', 24, false,
     "46c1f025c874c1291932eb59206e9eedaa5dc1c6a6f18a0b545a493179467a99"},
    {"pcm32.aif", 'AIFF', 0, 'NONE', 32, false,
     "d328b5d535ab56e7d47d7b9d4ef2d624350a049475381dc6d6e877970857d3b7"},
    {"pcm8.aifc", 'AIFF', 0, 'NONE', 8, false,
     "53e8bf7b9e53f2eb60fdce700a0c967a8d38029df1b1d49577e4be8c19db354c"},
    {"alaw.aifc", 'AIFF', 0, 'alaw', 16, false,
     "21f31b7c1fb86fbe6db4fdac395034669afefaaa162922fb902bda3fc06eee02"},
    {"ulaw.aifc", 'AIFF', 0, 'ulaw', 16, false,
     "fa2f140a2943db5559d28080c40b4eb596aab0b045f22982eef1fcd25cf10b68"},
    {"ima4.aifc", 'AIFF', 0, 'ima4', 16, false,
     "389b0b8f1f94dbc1a585dd9854cc126fb8e11b206b630e028a910625d0635b2b"},
};

class ChunkContainerOutputTests : public testing::Test {
protected:
    // The registry must be filled before sWrite asks it for a writer by file type.
    void SetUp() override { sStartMediaFileRegistry(); }
};

} // namespace

TEST_F(ChunkContainerOutputTests, EveryFormAndCodecKeepsItsBytes)
{
    std::string version;
    // Without the tool no digest can be made, so the test is skipped, not failed.
    if (sRunProgram({"sha256sum", "--version"}, &version) != 0)
        GTEST_SKIP() << "sha256sum is not installed";
    for (const SOutputCase& testCase : kCases) {
        sWrite(testCase.mName, testCase);
        SBytes bytes = sHashedBytes(sPath(testCase.mName), testCase.mIsLarge);
        sZeroClockFields(bytes);
        sZeroPlatformAudio(bytes, testCase);
        std::string digest = sDigest(bytes);
        // An expectation, not an assertion: one run reports every form that changed, and the file
        // is still removed before the next case is written.
        EXPECT_EQ(digest, testCase.mDigest) << testCase.mName;
        sFile(testCase.mName).remove();
    }
}
