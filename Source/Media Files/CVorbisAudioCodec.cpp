/*
 * Decodes and encodes Ogg Vorbis through libvorbisfile, libvorbis and libogg, with the codec
 * itself as data source and sink. The decoder library reaches the codec's read, seek and
 * getPosition through C callbacks. Identification and setup each open a short-lived decoder, while
 * the first decode opens the one kept until destruction; they share the codec's single stream
 * position, so identification and setup belong before decoding. Encoding sets itself up on the
 * first block from settings given earlier, then pushes samples through analysis, packets and pages
 * to write, and performFinishEncode drains the rest.
 */
#include "CVorbisAudioCodec.h"

#include "ByteLayout.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMediaFile.h"
#include "CMetadataValueStorage.h"
#include "MediaFormatSettingsUI.h"
#include "SMPUReadRequest.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <sys/random.h>

#include <cstring>
#include <vector>

namespace {

// Vorbis fixes the order of six channels, L C R Ls Rs LFE; the pipeline reorders others into it and out of it.
constexpr UInt16 kSixChannelMap = 0x0306;

// The encoder's libraries' state, made together by the first block.
struct SVorbisEncoder {
    ogg_stream_state mStream;
    ogg_page mPage;
    ogg_packet mPacket;
    vorbis_info mInfo;
    vorbis_comment mComment;
    vorbis_dsp_state mAnalysis;
    vorbis_block mBlock;
    // The set-up's result: anything but 0 leaves the analysis unusable.
    SError mSetupError = kNoError;
    // Tells the destructor how far set-up got: while false, only mInfo has been initialised and
    // only it may be cleared.
    bool mHasAnalysis = false;
};

SError sVorbisError(long result)
{
    return makeError('Vorb', (UInt32) result);
}

}

struct CVorbisAudioCodecInternals {
    ~CVorbisAudioCodecInternals()
    {
        // An unopened mDecoder holds indeterminate bytes and must not be passed to ov_clear, hence
        // the flag.
        if (mIsDecoderOpen)
            ov_clear(&mDecoder);
        if (mEncoder != nullptr) {
            // The block and the analysis state refer to mInfo, so vorbis_info_clear comes last. It
            // runs even after a failed set-up, because sSetUpEncoder initialises mInfo before
            // anything can fail.
            if (mEncoder->mHasAnalysis) {
                ogg_stream_clear(&mEncoder->mStream);
                vorbis_block_clear(&mEncoder->mBlock);
                vorbis_dsp_clear(&mEncoder->mAnalysis);
                vorbis_comment_clear(&mEncoder->mComment);
            }
            vorbis_info_clear(&mEncoder->mInfo);
            delete mEncoder;
        }
    }

    SVorbisAudioCodecSettings mSettings;
    OggVorbis_File mDecoder;
    bool mIsDecoderOpen = false;
    SVorbisEncoder* mEncoder = nullptr;
    SInt64 mDecodePosition = 0;
    // Set on meeting a link of another layout than the track's, until the next seek.
    bool mIsInForeignLink = false;
};

// Used in both directions: setupForDecode maps comment names to these item IDs, and sSetUpEncoder
// asks for each ID's text and writes it under the name. A new row therefore affects reading and
// writing alike.
const CVorbisAudioCodec::SCommentField CVorbisAudioCodec::kCommentFields[17] = {
    {"ALBUM", 'VoAl'},        {"ARTIST", 'VoAr'},      {"COMMENT", 'VoCo'},     {"CONTACT", 'VoCn'},
    {"COPYRIGHT", 'VoCp'},    {"DATE", 'VoDa'},        {"DESCRIPTION", 'VoDe'}, {"ENCODER", 'VoEn'},
    {"GENRE", 'VoGe'},        {"ISRC", 'VoIS'},        {"LICENSE", 'VoLi'},     {"LOCATION", 'VoLo'},
    {"ORGANIZATION", 'VoOr'}, {"PERFORMER", 'VoPe'},   {"TITLE", 'VoTi'},       {"TRACKNUMBER", 'VoTr'},
    {"VERSION", 'VoVe'},
};

// MARK: Settings

namespace {

// Both rates are inclusive, so neighbouring rows share a boundary: 9000 Hz falls in the first row,
// with 6000 to 42000 bits per second.
struct SBitRateRange {
    Float32 mFirstRate;
    Float32 mLastRate;
    UInt32 mMinimum;
    UInt32 mMaximum;
};

// Per channel; the first row that holds the rate wins.
constexpr SBitRateRange kBitRateRanges[] = {
    {8000, 9000, 6000, 42000},     {9000, 15000, 8000, 50000},    {15000, 19000, 12000, 100000},
    {19000, 26000, 15000, 90000},  {26000, 40000, 20000, 190000}, {40000, 50000, 22500, 250000},
};

constexpr UInt32 kMenuBitRates[] = {6000,   8000,   12000,  15000,  16000,  20000,  22500,  24000,
                                    30000,  32000,  40000,  42000,  45000,  48000,  50000,  56000,
                                    64000,  80000,  84000,  90000,  96000,  100000, 112000, 128000,
                                    144000, 160000, 180000, 190000, 192000, 200000, 224000, 250000};

const SBitRateRange* sGetBitRateRange(Float32 sampleRate)
{
    for (const SBitRateRange& range : kBitRateRanges)
        if ((sampleRate >= range.mFirstRate) && (sampleRate <= range.mLastRate))
            return &range;
    return nullptr;
}

// Built once on first use and never freed, so item pointers handed out by sGetBitRateMenuItems
// stay valid for the life of the program.
const TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>& sGetMenuItems()
{
    static const TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>* sItems = [] {
        auto* items = new TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>(true);
        for (UInt32 bitRate : kMenuBitRates)
            items->add(new CVorbisAudioCodecBitRangeMenuItem{
                    bitRate, CString((Float64) bitRate / 1000.0, 0, (bitRate % 1000 != 0) ? 1 : 0) +
                                     CString(" kbps")});
        return items;
    }();
    return *sItems;
}

Float32 sGetFloat32(const UInt8* bytes)
{
    UInt32 bits = Host::getBigEndian32(bytes);
    Float32 value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}

// Accepts two layouts, told apart by the first byte. Layout 2 needs 20 bytes: flags in bytes 1 to
// 3, then average, minimum, maximum and quality as big-endian words at 4, 8, 12 and 16. Layout 1
// needs 12 bytes, with the quality flag at 1, the average at 4 and the quality at 8, and leaves
// the limits at their defaults. Empty, short or unknown data yields default settings; the size is
// tested before a byte is read.
SVorbisAudioCodecSettings CVorbisAudioCodec::sGetSettings(const CData& data)
{
    SVorbisAudioCodecSettings settings;
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt64 size = data.getSize();
    if ((size >= 20) && (bytes[0] == 2)) {
        settings.mAverageBitrateMinimumEnabled = bytes[1] == 1;
        settings.mAverageBitrateMaximumEnabled = bytes[2] == 1;
        settings.mEncodeBasedOnQuality = bytes[3] != 0;
        settings.mAverageBitrate = Host::getBigEndian32(bytes + 4);
        settings.mAverageBitrateMinimum = Host::getBigEndian32(bytes + 8);
        settings.mAverageBitrateMaximum = Host::getBigEndian32(bytes + 12);
        settings.mQuality = sGetFloat32(bytes + 16);
    } else if ((size >= 12) && (bytes[0] == 1)) {
        settings.mEncodeBasedOnQuality = bytes[1] != 0;
        settings.mAverageBitrate = Host::getBigEndian32(bytes + 4);
        settings.mQuality = sGetFloat32(bytes + 8);
    }
    return settings;
}

// Writes layout 2 only, so settings read from layout 1 change layout once they are stored again.
// The offsets must stay in step with sGetSettings.
CData CVorbisAudioCodec::sMakeSettingsData(const SVorbisAudioCodecSettings& settings)
{
    UInt8 bytes[20] = {2, settings.mAverageBitrateMinimumEnabled, settings.mAverageBitrateMaximumEnabled,
                       settings.mEncodeBasedOnQuality};
    Host::putBigEndian32(bytes + 4, settings.mAverageBitrate);
    Host::putBigEndian32(bytes + 8, settings.mAverageBitrateMinimum);
    Host::putBigEndian32(bytes + 12, settings.mAverageBitrateMaximum);
    UInt32 quality;
    std::memcpy(&quality, &settings.mQuality, 4);
    Host::putBigEndian32(bytes + 16, quality);

    return CData(bytes, 20);
}

// A rate of 0 counts as unknown and offers the whole list; a rate outside the table offers
// nothing. Otherwise the table's limits are multiplied by the channel count: stereo at 44100 Hz
// allows 45000 to 500000, so the menu runs from 45 to 250 kbps. The items are those of the shared
// list, so the caller must not delete them.
TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> CVorbisAudioCodec::sGetBitRateMenuItems(
        const CAudioTrackMediaInfo& format)
{
    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> items;
    Float32 sampleRate = format.getSampleRate(false);
    const SBitRateRange* range = sGetBitRateRange(sampleRate);
    if ((sampleRate != 0.0f) && (range == nullptr))
        return items;

    UInt32 channels = format.getChannels() & 0xFF;
    UInt32 factor = (channels != 0) ? channels : 1;
    // With a rate of 0 range is null, and the first half of the test keeps it from being
    // dereferenced.
    for (CVorbisAudioCodecBitRangeMenuItem* item : sGetMenuItems())
        if ((sampleRate == 0.0f) || ((item->mBitRate >= range->mMinimum * factor) &&
                                     (item->mBitRate <= range->mMaximum * factor)))
            items.add(item);
    return items;
}

// Clamps the average bit rate to what the sample rate and channel count allow: 32000 for stereo at
// 44100 Hz is 16000 per channel, under 22500, and becomes 45000. A rate outside the table forces
// quality-based encoding; a rate of 0 leaves the settings untouched.
void sVorbisMakeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info)
{
    SVorbisAudioCodecSettings vorbis = CVorbisAudioCodec::sGetSettings(info.getCodecSettings());
    Float32 sampleRate = info.getSampleRate(false);
    if (sampleRate == 0.0f)
        return;

    const SBitRateRange* range = sGetBitRateRange(sampleRate);
    if (range == nullptr)
        vorbis.mEncodeBasedOnQuality = true;
    else {
        UInt32 channels = info.getChannels() & 0xFF;
        UInt32 factor = (channels != 0) ? channels : 1;
        if (vorbis.mAverageBitrate / factor < range->mMinimum)
            vorbis.mAverageBitrate = range->mMinimum * factor;
        else if (range->mMaximum < vorbis.mAverageBitrate / factor)
            vorbis.mAverageBitrate = range->mMaximum * factor;
    }
    info.setCodecSettings(CVorbisAudioCodec::sMakeSettingsData(vorbis));
}

void sInitVorbisAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    if (settings->mCodecID != CVorbisAudioCodec::kCodecID)
        return;

    settings->mSettingsProc = sVorbisAudioCodecSettingsProc;
    settings->mAllowsUnchangedSampleRate = true;
    settings->mAllowsOtherSampleRate = false;
    settings->mAllowsPullUpPullDownSampleRates = false;
    settings->mAllowsHighSampleRates = true;
    settings->mAllowsUnchangedBits = false;
    settings->mAllowsUnchangedChannels = true;
    settings->mMakeLegalProc = sVorbisMakeLegal;
    CAudioCodec::addStandardSampleRates(*settings, true);
    CAudioCodec::addBits(*settings, 32, CString("n/a"));
    CAudioCodec::addMonoStereoChannelMaps(*settings);
}

// MARK: Registration

namespace {

CAudioCodec* sCreateVorbisAudioCodec(UInt32 codecID)
{
    return new CVorbisAudioCodec;
}

void sVorbisReady()
{
    sGetMenuItems();
}

const bool sIsRegistered = (CAudioCodecRegistry::registerAudioCodec(CVorbisAudioCodec::kCodecID, CString("Vorbis"),
                                                                    sCreateVorbisAudioCodec, sVorbisReady,
                                                                    sInitVorbisAudioCodecEncodingSettings),
                            true);

// MARK: Decoder

CVorbisAudioCodec& sCodec(void* dataSource)
{
    return *static_cast<CVorbisAudioCodec*>(dataSource);
}

// Serves as the library's fread. The request is capped to 32 bits, and the answer is a byte count,
// which equals the item count because libvorbisfile asks for items of one byte. A failed read
// answers 0, as the end of data does.
size_t sRead(void* buffer, size_t size, size_t count, void* dataSource)
{
    CAudioData audioData(buffer, (UInt32) std::min<size_t>(size * count, UINT32_MAX), 0, 0, 0);
    return (sCodec(dataSource).read(audioData) == kNoError) ? audioData.getUsedByteCount() : 0;
}

// The C library's end-relative offset counts forward; the callbacks' counts back from the end.
int sSeek(void* dataSource, ogg_int64_t offset, int whence)
{
    SInt32 mode = (whence == SEEK_CUR) ? 1 : (whence == SEEK_END) ? 2 : 0;
    return (sCodec(dataSource).seek(mode, (mode == 2) ? -offset : offset) == kNoError) ? 0 : -1;
}

// Called by ov_clear. The stream belongs to the codec and has to outlive a temporary decoder, so
// nothing is closed.
int sClose(void* dataSource)
{
    return 0;
}

long sTell(void* dataSource)
{
    return (long) sCodec(dataSource).getPosition();
}

// Rewinds first, because the library parses headers from wherever the data source stands. After a
// failure the library has already released its own state, so callers call ov_clear only after
// success.
SError sOpen(CVorbisAudioCodec& codec, OggVorbis_File& file)
{
    SError error = codec.seek(0, 0);
    if (error != kNoError)
        return error;
    int result = ov_open_callbacks(&codec, &file, nullptr, 0, {sRead, sSeek, sClose, sTell});

    return (result == 0) ? kNoError : sVorbisError(result);
}

// libvorbisfile leaves a chained stream at the start of its last link once it has opened it.
SError sOpenAtStart(CVorbisAudioCodec& codec, OggVorbis_File& file)
{
    SError error = sOpen(codec, file);
    if (error != kNoError)
        return error;
    int result = ov_raw_seek(&file, 0);
    // The file is open at this point, but decode won't mark it as open after an error, so it has
    // to be released here.
    if (result != 0)
        ov_clear(&file);

    return (result == 0) ? kNoError : sVorbisError(result);
}

CAudioTrackMediaInfo& sForm(UInt32 index)
{
    static thread_local CAudioTrackMediaInfo sForms[4] = {
            CAudioTrackMediaInfo(nullptr), CAudioTrackMediaInfo(nullptr), CAudioTrackMediaInfo(nullptr),
            CAudioTrackMediaInfo(nullptr)};
    return sForms[index];
}

void sSetForm(CAudioTrackMediaInfo& form, const CAudioTrackMediaInfo& track, UInt32 codecID, UInt8 bits,
              bool isBigEndian)
{
    form.setCodecTypeID(codecID);
    form.setBitDepth(bits);
    form.setSampleRate(track.getSampleRate(false));
    form.setChannels(track.getChannels());
    form.setInterleaved(true);
    form.setBigEndian(isBigEndian);
    // 8-bit samples are unsigned, matching decode, which asks ov_read for unsigned 8-bit and
    // signed 16-bit output.
    form.setOffsetBinary(bits == 8);
}

// Whether the link the decoder read from has the track's channels and rate: the blocks carry no other layout.
bool sIsTrackLayout(OggVorbis_File& decoder, int link, const CAudioTrackMediaInfo& format)
{
    const vorbis_info* info = ov_info(&decoder, link);
    return (info != nullptr) && ((UInt32) info->channels == format.getChannelCount()) &&
           ((Float32) info->rate == format.getSampleRate(false));
}

// The frames before the link are delivered first; the error comes with the next block then.
SError sFoundForeignLink(CVorbisAudioCodecInternals& internals, bool isBlockEmpty)
{
    // If the block already holds 300 frames, they go out without an error and the flag makes the
    // next decode fail; an empty block fails at once. The samples just read from the other link
    // are dropped.
    internals.mIsInForeignLink = true;
    return isBlockEmpty ? kMediaFileCouldNotReadAudioTrackError : kNoError;
}

}

CVorbisAudioCodec::CVorbisAudioCodec() : mInternals(new CVorbisAudioCodecInternals)
{
}

CVorbisAudioCodec::~CVorbisAudioCodec()
{
    delete mInternals;
}

UInt32 CVorbisAudioCodec::canIDStream()
{
    OggVorbis_File file;
    if (sOpen(*this, file) != kNoError)
        return 0;
    ov_clear(&file);

    return kCodecID;
}

TPtrArray<CAudioTrackMediaInfo*> CVorbisAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track)
{
    sSetForm(sForm(0), track, 'fPCM', 32, false);
    sSetForm(sForm(1), track, 'NONE', 8, true);
    sSetForm(sForm(2), track, 'NONE', 16, true);
    sSetForm(sForm(3), track, 'NONE', 16, false);
    TPtrArray<CAudioTrackMediaInfo*> forms;
    for (UInt32 index = 0; index < 4; index++)
        forms.add(&sForm(index));
    return forms;
}

// Fills only the fields asked for in infoFlags, from a temporary decoder. The pointers from
// ov_info and ov_comment belong to that decoder, so ov_clear comes after their last use.
SError CVorbisAudioCodec::setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags,
                                         CMetadataValueStorage* metadata)
{
    OggVorbis_File file;
    SError error = sOpen(*this, file);
    if (error != kNoError)
        return error;

    // The track takes the first link's layout and comments: decoding starts there.
    const vorbis_info* info = ov_info(&file, 0);
    if ((infoFlags & kInfoBitDepth) != 0)
        track.setBitDepth(32);
    if ((infoFlags & kInfoSampleRate) != 0)
        track.setSampleRate((Float32) info->rate);
    if ((infoFlags & kInfoChannels) != 0)
        track.setChannels((info->channels == 6) ? kSixChannelMap : (UInt16) (info->channels & 0xFF));
    // With -1 the library adds up the links of the chain; a negative code, given when it can't
    // tell, becomes 0. The sum is expressed at the track's rate, which is why the rate is set
    // first.
    if ((infoFlags & kInfoDuration) != 0)
        track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, (UInt64) std::max<ogg_int64_t>(ov_pcm_total(&file, -1), 0),
                                        track.getSampleRate(false));
    if ((infoFlags & kInfoBitRate) != 0)
        track.setBitRate((UInt32) std::max<long>(ov_bitrate(&file, -1), 0));
    const vorbis_comment* comments = ov_comment(&file, 0);
    if (((infoFlags & kInfoMetadata) != 0) && (metadata != nullptr) && (comments != nullptr))
        CVorbisCommentReader::sReadComments(
                "Vorbis Audio Codec", kCommentFields, (UInt32) std::max(comments->comments, 0),
                [&](UInt32 index) {
                    return std::string_view(comments->user_comments[index],
                                            (size_t) std::max(comments->comment_lengths[index], 0));
                },
                *metadata);
    ov_clear(&file);

    return kNoError;
}

// Opens the decoder on the first call, then fills the block until it is full, the stream ends or a
// link with another layout begins. The library may deliver fewer samples than asked for, hence the
// loops. 'NONE' output goes through ov_read straight into the block; other formats go through
// ov_read_float.
SError CVorbisAudioCodec::decode(CAudioData& audioData, const SMPUReadRequest& request)
{
    CVorbisAudioCodecInternals& internals = *mInternals;
    if (!internals.mIsDecoderOpen) {
        SError error = sOpenAtStart(*this, internals.mDecoder);
        if (error != kNoError)
            return error;
        internals.mIsDecoderOpen = true;
    }

    const CAudioTrackMediaInfo& format = getAudioTrackMediaInfo();
    // The seek takes a frame index over the whole chain, and it is the only way out of the
    // foreign-link state. Without one, decoding continues after the last delivered frame.
    if (request.mMode == SMPUReadRequest::kModeSeek) {
        internals.mDecodePosition = (SInt64) request.mTime.getSampleCount();
        internals.mIsInForeignLink = false;
        int result = ov_pcm_seek(&internals.mDecoder, internals.mDecodePosition);
        if (result != 0)
            return sVorbisError(result);
    }
    audioData.getTimeInfo().setSampleRate(format.getSampleRate(false));
    audioData.getTimeInfo().setSampleCount((UInt64) internals.mDecodePosition);
    audioData.clear();
    if (internals.mIsInForeignLink)
        return kMediaFileCouldNotReadAudioTrackError;

    UInt32 channels = std::max<UInt32>(format.getChannelCount(), 1);
    int stream = 0;
    if (format.getCodecTypeID() == 'NONE') {
        UInt32 sampleBytes = (format.getBitDepth() == 16) ? 2 : 1;
        UInt32 frameBytes = sampleBytes * channels;
        // The space is rounded down to whole frames: 16-bit stereo has 4-byte frames, so 4098 free
        // bytes ask for at most 4096, and the last 2 stay unused.
        while (audioData.getByteCapacity() - audioData.getUsedByteCount() >= frameBytes) {
            UInt32 used = audioData.getUsedByteCount();
            int space = (int) std::min<UInt32>(audioData.getByteCapacity() - used, INT32_MAX) / (int) frameBytes *
                        (int) frameBytes;
            long result = ov_read(&internals.mDecoder, static_cast<char*>(audioData.getBytes()) + used, space,
                                  format.isBigEndian() ? 1 : 0, (int) sampleBytes, (sampleBytes == 2) ? 1 : 0,
                                  &stream);
            if (result < 0)
                return sVorbisError(result);
            // The end is reported only for an empty block; a partly filled one is delivered first
            // and the next call reports the end.
            if (result == 0)
                return (used == 0) ? kEndOfDataError : kNoError;
            // Checked before counting, since result is laid out in the link's own channels. Bytes
            // written by a rejected read stay outside the used count.
            if (!sIsTrackLayout(internals.mDecoder, stream, format))
                return sFoundForeignLink(internals, used == 0);
            UInt32 frames = (UInt32) result / frameBytes;
            audioData.setUsedByteCount(used + (UInt32) result);
            audioData.setPacketCount(audioData.getPacketCount() + frames);
            audioData.setFrameCount(audioData.getFrameCount() + frames);
            internals.mDecodePosition += frames;
        }
        return kNoError;
    }

    UInt32 wanted = audioData.getByteCapacity() / 4 / channels;
    while (wanted > 0) {
        float** pcm = nullptr;
        long result = ov_read_float(&internals.mDecoder, &pcm, (int) std::min<UInt32>(wanted, INT32_MAX), &stream);
        // A hole is an interruption in the data, not the end: neither the position nor wanted
        // changes, and the loop asks again.
        if (result == OV_HOLE) {
            CLogServices::logWarning(CString("Found a hole at sample ") + CString(internals.mDecodePosition),
                                     CString::mEmpty, __FILE__, "decode", __LINE__);
            continue;
        }
        if (result < 0)
            return sVorbisError(result);
        if (result == 0)
            return (audioData.getFrameCount() == 0) ? kEndOfDataError : kNoError;
        if (!sIsTrackLayout(internals.mDecoder, stream, format))
            return sFoundForeignLink(internals, audioData.getFrameCount() == 0);
        internals.mDecodePosition += result;
        // pcm points at one array per channel inside the decoder, valid only until its next call,
        // so the samples are interleaved into the block now.
        audioData.appendInterleaved32(reinterpret_cast<void* const*>(pcm), channels, (UInt32) result);
        wanted -= (UInt32) result;
    }
    return kNoError;
}

// MARK: Encoder

namespace {

CString sGetEncoderName()
{
    // Programs without an application object (tools, tests) have no name to give.
    CMacOSApplication* application = CMacOSApplication::getApplication();

    return (application != nullptr) ? application->getApplicationNameAndVersion() : CString::mEmpty;
}

// A serial of its own per stream: files made in the same second must not share one.
int sMakeSerial()
{
    UInt32 serial = 0;
    while (getrandom(&serial, sizeof(serial), 0) != (ssize_t) sizeof(serial))
        ;
    return (int) serial;
}

// Every completed page, header then body; with flush, also a page not yet full. Stops after the last page.
SError sWritePages(CVorbisAudioCodec& codec, SVorbisEncoder& encoder, bool flush)
{
    while ((flush ? ogg_stream_flush(&encoder.mStream, &encoder.mPage) :
                    ogg_stream_pageout(&encoder.mStream, &encoder.mPage)) != 0) {
        ogg_page& page = encoder.mPage;
        // Both parts must be written before the loop takes another page, which may reuse the
        // memory behind them. A failed header write skips the body.
        CAudioData header(page.header, (UInt32) page.header_len, (UInt32) page.header_len, 0, 0);
        CAudioData body(page.body, (UInt32) page.body_len, (UInt32) page.body_len, 0, 0);
        SError error = codec.write(header);
        error = (error != kNoError) ? error : codec.write(body);
        if (error != kNoError)
            return error;
        if (ogg_page_eos(&page) != 0)
            break;
    }
    return kNoError;
}

// Hands every block the analysis has ready to the bit-rate manager and writes the pages of its packets.
SError sWriteAnalysedBlocks(CVorbisAudioCodec& codec, SVorbisEncoder& encoder)
{
    // The steps follow libvorbis's fixed order: a block is analysed, given to the bit-rate
    // manager, and comes back as packets when the manager releases them. Packets collect in the
    // stream until a page is complete, so a call may well write nothing.
    while (vorbis_analysis_blockout(&encoder.mAnalysis, &encoder.mBlock) == 1) {
        vorbis_analysis(&encoder.mBlock, nullptr);
        vorbis_bitrate_addblock(&encoder.mBlock);
        while (vorbis_bitrate_flushpacket(&encoder.mAnalysis, &encoder.mPacket) == 1) {
            ogg_stream_packetin(&encoder.mStream, &encoder.mPacket);
            SError error = sWritePages(codec, encoder, false);
            if (error != kNoError)
                return error;
        }
    }
    return kNoError;
}

SError sSetUpEncoder(CVorbisAudioCodec& codec, const SVorbisAudioCodecSettings& settings, SVorbisEncoder& encoder)
{
    const CAudioTrackMediaInfo& format = codec.getAudioTrackMediaInfo();
    long channels = format.getChannelCount();
    long rate = (long) format.getSampleRate(false);
    vorbis_info_init(&encoder.mInfo);
    // A limit of -1 tells libvorbis that it isn't set: with an average of 128000 and just a
    // maximum of 192000 enabled, it gets 192000, 128000 and -1. Rates or bit rates it has no mode
    // for make it fail.
    int result = settings.mEncodeBasedOnQuality ?
                         vorbis_encode_init_vbr(&encoder.mInfo, channels, rate, settings.mQuality) :
                         vorbis_encode_init(&encoder.mInfo, channels, rate,
                                            settings.mAverageBitrateMaximumEnabled ?
                                                    (long) settings.mAverageBitrateMaximum : -1,
                                            (long) settings.mAverageBitrate,
                                            settings.mAverageBitrateMinimumEnabled ?
                                                    (long) settings.mAverageBitrateMinimum : -1);
    if (result != 0)
        return sVorbisError(result);

    vorbis_comment_init(&encoder.mComment);
    vorbis_comment_add_tag(&encoder.mComment, "ENCODER", sGetEncoderName().getCString());
    for (const CVorbisAudioCodec::SCommentField& field : CVorbisAudioCodec::kCommentFields) {
        // ENCODER has just been written with this program's name, so the track's own value is
        // skipped to avoid a second one.
        if (field.mItemID == 'VoEn')
            continue;
        CString value = codec.getMetadataString(field.mItemID);
        if (!value.isEmpty())
            vorbis_comment_add_tag(&encoder.mComment, field.mName, value.getCString());
    }
    vorbis_analysis_init(&encoder.mAnalysis, &encoder.mInfo);
    vorbis_block_init(&encoder.mAnalysis, &encoder.mBlock);
    ogg_stream_init(&encoder.mStream, sMakeSerial());
    // Set before the headers are written, so that the destructor still releases the library's
    // states after a failed write.
    encoder.mHasAnalysis = true;

    ogg_packet headers[3];
    vorbis_analysis_headerout(&encoder.mAnalysis, &encoder.mComment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& header : headers)
        ogg_stream_packetin(&encoder.mStream, &header);
    // Flushing ends the header pages here, as Ogg Vorbis needs the audio to begin on a fresh page.
    return sWritePages(codec, encoder, true);
}

}

TPtrArray<CAudioTrackMediaInfo*> CVorbisAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track)
{
    static thread_local CAudioTrackMediaInfo sInfo(nullptr);
    sSetForm(sInfo, track, 'fPCM', 32, false);
    if (track.getChannelCount() == 6)
        sInfo.setChannels(kSixChannelMap);

    return TPtrArray<CAudioTrackMediaInfo*>(&sInfo);
}

// Has to come before the first performEncode, which hands the settings to the encoder; later
// changes have no effect on it.
void CVorbisAudioCodec::setEncodingSettings(const CData& settings)
{
    mInternals->mSettings = sGetSettings(settings);
}

SError CVorbisAudioCodec::performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration,
                                        CTimeInfo& trackDuration)
{
    CVorbisAudioCodecInternals& internals = *mInternals;
    if (internals.mEncoder == nullptr) {
        internals.mEncoder = new SVorbisEncoder;
        // The result is kept, so a failed set-up isn't retried: later blocks and
        // performFinishEncode give the same error. mEncoder is assigned first so that the
        // destructor can release a half-made encoder.
        internals.mEncoder->mSetupError = sSetUpEncoder(*this, internals.mSettings, *internals.mEncoder);
    }
    SVorbisEncoder& encoder = *internals.mEncoder;
    if (encoder.mSetupError != kNoError)
        return encoder.mSetupError;

    UInt32 channels = getAudioTrackMediaInfo().getChannelCount();
    // Limits the count to whole frames of 4-byte samples really present: 4096 bytes of stereo hold
    // 512, even if the block claims more.
    UInt32 frames = std::min<UInt32>(audioData.getFrameCount(), audioData.getUsedByteCount() / 4 / channels);
    float** buffers = vorbis_analysis_buffer(&encoder.mAnalysis, (int) frames);
    audioData.deinterleave32(reinterpret_cast<void**>(buffers), channels);
    vorbis_analysis_wrote(&encoder.mAnalysis, (int) frames);

    return sWriteAnalysedBlocks(*this, encoder);
}

SError CVorbisAudioCodec::performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration)
{
    SVorbisEncoder* encoder = mInternals->mEncoder;
    // Without a single block nothing was set up, so not even the headers are written.
    if (encoder == nullptr)
        return kNoError;
    if (encoder->mSetupError != kNoError)
        return encoder->mSetupError;

    // A count of 0 marks the end of the stream. The analysis then gives up its remaining blocks,
    // the last packet carries the end mark, and libogg completes the final page without a flush.
    vorbis_analysis_wrote(&encoder->mAnalysis, 0);
    return sWriteAnalysedBlocks(*this, *encoder);
}
