/*
 * Reads and writes FLAC audio, native or in Ogg, by running libFLAC's stream decoder and encoder
 * over callbacks that go through the codec's own read, write and seek. Identification and
 * description each use a short-lived decoder; decode makes one on its first call and keeps it,
 * handing out a block a call. libFLAC delivers results by calling back, so client records carry
 * the target buffer, durations and errors between callbacks and methods. The first performEncode
 * makes the encoder from the settings and metadata set by then, and performFinishEncode must
 * follow to write what is still buffered.
 */
#include "CFLACAudioCodec.h"

#include "ByteLayout.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMetadataValueStorage.h"
#include "MediaFormatSettingsUI.h"
#include "SMPUReadRequest.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr UInt32 kVorbisCommentMetadataType = 4;
// Answers for when libFLAC tells only that something failed and no callback recorded a cause. The
// numbers are libFLAC's own status values, so the texts registered below fit them.
constexpr SError kDecoderAbortError = makeError('FLD2', 2);
constexpr SError kDecoderSeekError = makeError('FLD3', 1);
constexpr SError kEncoderWriteError = makeError('FLE3', 1);
// FLAC fixes the order of six channels as WAVE's, L R C LFE Ls Rs; the pipeline reorders others into it.
constexpr UInt16 kSixChannelMap = 0x0106;

// What the decoder callbacks share with the method running the decoder. libFLAC keeps the record's
// address, so it must live as long as its decoder: a local for a decoder used within one method,
// the internals' member for the one decode keeps.
struct SFLACDecoderClientData {
    explicit SFLACDecoderClientData(CFLACAudioCodec* codec) : mCodec(codec) {}

    CFLACAudioCodec* mCodec;
    // Only the decoder of decode logs stream errors.
    bool mIsDecoding = false;
    SError mLastError = kNoError;
    // Where the write callback puts the samples. decode sets it before each step that can yield
    // audio; it may stay null while only metadata is read, as no audio frame is delivered then.
    CAudioData* mAudioData = nullptr;
    CMetadataValueStorage* mMetadata = nullptr;
    CTimeInfo mDuration;
    UInt8 mBitsPerSample = 0;
    Float32 mSampleRate = 0.0f;
    UInt32 mChannels = 0;
    // Index of the next frame to deliver: decode stamps each block with it, then moves it on by
    // the block's frame count.
    UInt64 mDecodePosition = 0;
};

struct SFLACEncoderClientData {
    explicit SFLACEncoderClientData(CFLACAudioCodec* codec) : mCodec(codec) {}

    CFLACAudioCodec* mCodec;
    // The caller's duration, set anew by each performEncode and performFinishEncode because the
    // reference belongs to that call; null while the encoder is being initialised.
    CTimeInfo* mTrackDuration = nullptr;
    UInt64 mBytesWritten = 0;
    // The file's own failure (a full disk), which the library only knows as a failed callback.
    SError mFileError = kNoError;
};

}

struct CFLACAudioCodecInternals {
    // An encoder and its comment block are still here when performFinishEncode was not reached.
    // The encoder goes first, since it points to the block.
    ~CFLACAudioCodecInternals()
    {
        if (mDecoder != nullptr)
            FLAC__stream_decoder_delete(mDecoder);
        if (mEncoder != nullptr)
            FLAC__stream_encoder_delete(mEncoder);
        if (mComments != nullptr)
            FLAC__metadata_object_delete(mComments);
    }

    bool mIsOgg = false;
    FLAC__StreamDecoder* mDecoder = nullptr;
    SFLACDecoderClientData mDecoderClientData{nullptr};
    std::vector<FLAC__int32> mSamples;
    CFLACAudioCodecEncodingSettings mSettings;
    FLAC__StreamEncoder* mEncoder = nullptr;
    SFLACEncoderClientData mEncoderClientData{nullptr};
    // libFLAC keeps pointers to its metadata blocks until the encoder finishes.
    FLAC__StreamMetadata* mComments = nullptr;
};

// Serves both directions: setupForDecode maps comment names to item IDs through it, and
// sMakeComments writes the fields in this order. Some IDs differ only in case ('FLCo' is COMMENT,
// 'FLCO' is COMPOSER; 'FLCN' is CONDUCTOR, 'FLCn' is CONTACT), so a change of case moves a value
// to another field.
const CFLACAudioCodec::SCommentField CFLACAudioCodec::kCommentFields[20] = {
    {"ALBUM", 'FLAl'},       {"ARTIST", 'FLAr'},    {"COMMENT", 'FLCo'},     {"COMPOSER", 'FLCO'},
    {"CONDUCTOR", 'FLCN'},   {"CONTACT", 'FLCn'},   {"COPYRIGHT", 'FLCp'},   {"DATE", 'FLDa'},
    {"DESCRIPTION", 'FLDe'}, {"ENCODER", 'FLEn'},   {"GENRE", 'FLGe'},       {"ISRC", 'FLIS'},
    {"LICENSE", 'FLLi'},     {"LOCATION", 'FLLo'},  {"ORGANIZATION", 'FLOr'}, {"PERFORMER", 'FLPe'},
    {"TITLE", 'FLTi'},       {"TRACKNUMBER", 'FLTr'}, {"VERSION", 'FLVe'},   {"YEAR", 'FLYe'},
};

// MARK: Settings

namespace {

struct SPreset {
    bool mLooseMidSideStereo;
    bool mExhaustiveModelSearch;
    bool mMidSideStereo;
    UInt32 mBlockSize;
    UInt32 mMaxLPCOrder;
    UInt32 mMaxResidualPartitionOrder;
    UInt32 mMinResidualPartitionOrder;
};

// Indexed by compression level, 0 to 8. The values follow SPreset's member order, in which the
// maximum partition order comes before the minimum: level 5 is mid-side stereo, blocks of 4608,
// LPC order up to 8 and partition orders 3 to 3; level 8 has LPC order 12 and partition orders 0
// to 6.
constexpr SPreset kPresets[] = {
    {false, false, false, 1152, 0, 2, 2},  {true, false, false, 1152, 0, 2, 2},  {false, false, true, 1152, 0, 3, 0},
    {false, false, false, 4608, 6, 3, 3},  {true, false, false, 4608, 8, 3, 3},  {false, false, true, 4608, 8, 3, 3},
    {false, false, true, 4608, 8, 4, 0},   {false, true, true, 4608, 8, 6, 0},   {false, true, true, 4608, 12, 6, 0},
};

constexpr UInt32 kSettingsVersion = 1;
// Version, three flags and the level take bytes 0-4, bytes 5-7 are filler, and four big-endian
// UInt32 values start at byte 8: 8 + 4 * 4 = 24.
constexpr UInt32 kSettingsSize = 24;

}

CFLACAudioCodecEncodingSettings::CFLACAudioCodecEncodingSettings() : mCompressionLevel(5)
{
    applyCompressionLevel(5);
}

// Starts from the level 5 defaults, so a blob that is too short or of another version gives those
// and not a mixture. Otherwise the values are taken as they stand, and one that libFLAC's
// initialisation refuses shows up in performEncode as an 'FLE1' error.
CFLACAudioCodecEncodingSettings::CFLACAudioCodecEncodingSettings(const CData& data) :
    CFLACAudioCodecEncodingSettings()
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    if ((data.getSize() < kSettingsSize) || (bytes[0] != kSettingsVersion))
        return;

    mLooseMidSideStereo = bytes[1] == 1;
    mExhaustiveModelSearch = bytes[2] == 1;
    mMidSideStereo = bytes[3] == 1;
    mCompressionLevel = bytes[4];
    mBlockSize = Host::getBigEndian32(bytes + 8);
    mMaxLPCOrder = Host::getBigEndian32(bytes + 12);
    mMaxResidualPartitionOrder = Host::getBigEndian32(bytes + 16);
    mMinResidualPartitionOrder = Host::getBigEndian32(bytes + 20);
}

// Copies the preset's values but leaves mCompressionLevel to the caller, as the level is stored
// beside the values and not derived from them. A level outside 0 to 8 changes nothing.
void CFLACAudioCodecEncodingSettings::applyCompressionLevel(SInt32 level)
{
    if ((level < 0) || (level > 8))
        return;

    const SPreset& preset = kPresets[level];
    mLooseMidSideStereo = preset.mLooseMidSideStereo;
    mExhaustiveModelSearch = preset.mExhaustiveModelSearch;
    mMidSideStereo = preset.mMidSideStereo;
    mBlockSize = preset.mBlockSize;
    mMaxLPCOrder = preset.mMaxLPCOrder;
    mMaxResidualPartitionOrder = preset.mMaxResidualPartitionOrder;
    mMinResidualPartitionOrder = preset.mMinResidualPartitionOrder;
}

CData sMakeFLACAudioCodecSettingsData(const CFLACAudioCodecEncodingSettings& settings)
{
    // Bytes the initialiser doesn't name are zero, so the filler is written as zeros and equal
    // settings give equal blobs.
    UInt8 bytes[kSettingsSize] = {(UInt8) kSettingsVersion, settings.mLooseMidSideStereo,
                                  settings.mExhaustiveModelSearch, settings.mMidSideStereo,
                                  (UInt8) settings.mCompressionLevel};
    Host::putBigEndian32(bytes + 8, settings.mBlockSize);
    Host::putBigEndian32(bytes + 12, settings.mMaxLPCOrder);
    Host::putBigEndian32(bytes + 16, settings.mMaxResidualPartitionOrder);
    Host::putBigEndian32(bytes + 20, settings.mMinResidualPartitionOrder);

    return CData(bytes, kSettingsSize);
}

// Brings a format within what FLAC can hold: 4 to 32 bits, a rate that fits the 20-bit field of
// the stream information (2^20 - 1 = 1048575), and 8 channels. A depth of 0 is left alone, while 1
// to 3 become 4. The low byte of the channel code is its channel count, as in 0x0106 for six, so
// the mask compares counts whatever the layout.
void sMakeLegalFLACFormat(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info)
{
    UInt8 bits = info.getBitDepth();
    if ((bits != 0) && (bits <= 3))
        info.setBitDepth(4);
    else if (bits > 32)
        info.setBitDepth(32);
    if (info.getSampleRate(false) > 1048575.0f)
        info.setSampleRate(1048575.0f);
    if ((info.getChannels() & 0xFF) > 8)
        info.setChannels(8);
}

void sInitFLACAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    if (settings->mCodecID != CFLACAudioCodec::kCodecID)
        return;

    settings->mSettingsProc = sFLACAudioCodecSettingsProc;
    settings->mAllowsUnchangedSampleRate = true;
    settings->mAllowsOtherSampleRate = false;
    settings->mAllowsPullUpPullDownSampleRates = false;
    settings->mAllowsHighSampleRates = true;
    settings->mAllowsUnchangedBits = true;
    settings->mAllowsUnchangedChannels = true;
    // The unchanged choices let through whatever rate, depth or channels the source has, beyond
    // the lists below, so this function is needed to bring such a format within FLAC's limits.
    settings->mMakeLegalProc = sMakeLegalFLACFormat;
    for (Float32 rate : {8000.0f, 16000.0f, 22050.0f, 24000.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f})
        CAudioCodec::addSampleRate(*settings, rate);
    for (UInt8 bits : {8, 16, 24})
        CAudioCodec::addBits(*settings, bits);
    CAudioCodec::addMonoStereoChannelMaps(*settings);
}

// MARK: Registration

namespace {

// Registers one text per status, both ends included; libFLAC's tables are indexed by the status
// itself. Ranges start at 1 where 0 is the status for success. 'FLD7' starts at 0, because there 0
// already is an error (lost sync). The upper ends must stay within the library's tables.
void sRegisterStatusTexts(UInt32 domain, const char* const* texts, UInt32 first, UInt32 last)
{
    for (UInt32 code = first; code <= last; code++)
        CErrorRegistry::registerMessage(makeError(domain, code), CString(texts[code]));
}

void sRegisterFLACErrors()
{
    sRegisterStatusTexts('FLD1', FLAC__StreamDecoderInitStatusString, 1, 5);
    sRegisterStatusTexts('FLD2', FLAC__StreamDecoderReadStatusString, 1, 2);
    sRegisterStatusTexts('FLD3', FLAC__StreamDecoderSeekStatusString, 1, 2);
    sRegisterStatusTexts('FLD4', FLAC__StreamDecoderTellStatusString, 1, 2);
    sRegisterStatusTexts('FLD5', FLAC__StreamDecoderLengthStatusString, 1, 2);
    sRegisterStatusTexts('FLD6', FLAC__StreamDecoderWriteStatusString, 1, 1);
    sRegisterStatusTexts('FLD7', FLAC__StreamDecoderErrorStatusString, 0, 3);
    sRegisterStatusTexts('FLE1', FLAC__StreamEncoderInitStatusString, 1, 13);
    sRegisterStatusTexts('FLE2', FLAC__StreamEncoderReadStatusString, 1, 3);
    sRegisterStatusTexts('FLE3', FLAC__StreamEncoderWriteStatusString, 1, 1);
    sRegisterStatusTexts('FLE4', FLAC__StreamEncoderSeekStatusString, 1, 2);
    sRegisterStatusTexts('FLE5', FLAC__StreamEncoderTellStatusString, 1, 2);
}

CAudioCodec* sCreateFLACAudioCodec(UInt32 codecID)
{
    return new CFLACAudioCodec;
}

bool sRegisterFLACAudioCodec()
{
    CAudioCodecRegistry::registerAudioCodec(CFLACAudioCodec::kCodecID, CString("FLAC"), sCreateFLACAudioCodec,
                                            nullptr, sInitFLACAudioCodecEncodingSettings);
    return true;
}

// Initialising this constant is what registers everything, before main runs. The comma operator
// puts the error texts in first, then the codec, whose result becomes the value.
const bool sIsRegistered = (sRegisterFLACErrors(), sRegisterFLACAudioCodec());

// MARK: Decoder callbacks

SFLACDecoderClientData& sDecoderClient(void* clientData)
{
    return *static_cast<SFLACDecoderClientData*>(clientData);
}

// Bytes that arrived count first: a short read is passed on as success, even with an error, and
// the error is looked at only once a read brings nothing. Clipping the request to 32 bits is
// harmless, since libFLAC asks again for what it still needs.
FLAC__StreamDecoderReadStatus sDecoderReadCallback(const FLAC__StreamDecoder* decoder, FLAC__byte buffer[],
                                                   size_t* bytes, void* clientData)
{
    CAudioData audioData(buffer, (UInt32) std::min<size_t>(*bytes, UINT32_MAX), 0, 0, 0);
    SError error = sDecoderClient(clientData).mCodec->read(audioData);
    *bytes = audioData.getUsedByteCount();
    if (*bytes > 0)
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;

    return (error == kEndOfDataError) ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM :
                                        FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__StreamDecoderSeekStatus sDecoderSeekCallback(const FLAC__StreamDecoder* decoder, FLAC__uint64 offset,
                                                   void* clientData)
{
    return (sDecoderClient(clientData).mCodec->seek(0, (SInt64) offset) == kNoError) ?
                   FLAC__STREAM_DECODER_SEEK_STATUS_OK :
                   FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus sDecoderTellCallback(const FLAC__StreamDecoder* decoder, FLAC__uint64* offset,
                                                   void* clientData)
{
    *offset = sDecoderClient(clientData).mCodec->getPosition();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus sDecoderLengthCallback(const FLAC__StreamDecoder* decoder, FLAC__uint64* length,
                                                       void* clientData)
{
    *length = sDecoderClient(clientData).mCodec->getDataSize();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool sDecoderEofCallback(const FLAC__StreamDecoder* decoder, void* clientData)
{
    const CFLACAudioCodec& codec = *sDecoderClient(clientData).mCodec;
    return codec.getPosition() == codec.getDataSize();
}

// Runs inside decode's calls into libFLAC and replaces the buffer's content with one frame, so
// each such call must deliver at most one. Samples are packed in whole bytes: at 20 bits each
// takes (20 + 7) / 8 = 3 bytes, so a stereo frame of 4608 needs 4608 * 2 * 3 = 27648 bytes and is
// packed as 24-bit.
FLAC__StreamDecoderWriteStatus sDecoderWriteCallback(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* clientData)
{
    CAudioData& audioData = *sDecoderClient(clientData).mAudioData;
    UInt32 bits = frame->header.bits_per_sample;
    UInt32 channels = frame->header.channels;
    UInt32 frames = frame->header.blocksize;
    audioData.setByteCapacity(frames * channels * ((bits + 7) / 8), false);
    audioData.clear();
    audioData.appendPackedInterleaved(const_cast<SInt32* const*>(buffer), channels, frames, (bits + 7) / 8 * 8);

    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void sDecoderMetadataCallback(const FLAC__StreamDecoder* decoder, const FLAC__StreamMetadata* block,
                              void* clientData)
{
    SFLACDecoderClientData& client = sDecoderClient(clientData);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
        const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
        client.mBitsPerSample = (UInt8) info.bits_per_sample;
        client.mSampleRate = (Float32) info.sample_rate;
        client.mChannels = info.channels;
        // Without a rate the samples can't be turned into time, so the duration keeps its initial
        // value. A total of 0 samples is FLAC's way of saying that the length is unknown.
        if (info.sample_rate > 0)
            client.mDuration = CTimeInfo(CTimeInfo::kFormatSamples, info.total_samples, client.mSampleRate);
    } else if ((block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) && (client.mMetadata != nullptr)) {
        const FLAC__StreamMetadata_VorbisComment& comments = block->data.vorbis_comment;
        CVorbisCommentReader::sReadComments(
                "FLAC Audio Codec", CFLACAudioCodec::kCommentFields, comments.num_comments,
                [&](UInt32 index) {
                    const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[index];
                    // The view points into libFLAC's block, which is there only during this
                    // callback. The length is passed along, so the text needs no terminator.
                    return std::string_view((const char*) entry.entry, entry.length);
                },
                *client.mMetadata);
    }
}

void sDecoderErrorFunc(const FLAC__StreamDecoder* decoder, FLAC__StreamDecoderErrorStatus status, void* clientData)
{
    SFLACDecoderClientData& client = sDecoderClient(clientData);
    if (client.mIsDecoding)
        CLogServices::logWarning(CString("FLAC Audio Codec - Decoder encountered error ") +
                                         CString(FLAC__StreamDecoderErrorStatusString[status]) +
                                         CString(" at byte offset ") + CString(client.mCodec->getPosition()),
                                 CString::mEmpty, __FILE__, "sDecoderErrorFunc", __LINE__);
    // libFLAC calls this and then tries to go on, so an error here need not end the decoding. It
    // is kept for the case that the decoder stops later, when it says more than the general abort
    // error.
    client.mLastError = makeError('FLD7', (UInt32) status);
}

// A new decoder, initialised over the callbacks and read to the end of its metadata; null with the error.
FLAC__StreamDecoder* sMakeDecoder(bool isOgg, SFLACDecoderClientData& client, bool withComments, SError& error)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // By default libFLAC passes on only the stream information block; comments have to be asked
    // for before initialisation.
    if (withComments)
        FLAC__stream_decoder_set_metadata_respond(decoder, (FLAC__MetadataType) kVorbisCommentMetadataType);
    // Both functions have the same signature, so the container makes no difference to the
    // callbacks.
    auto init = isOgg ? FLAC__stream_decoder_init_ogg_stream : FLAC__stream_decoder_init_stream;
    FLAC__StreamDecoderInitStatus status =
            init(decoder, sDecoderReadCallback, sDecoderSeekCallback, sDecoderTellCallback, sDecoderLengthCallback,
                 sDecoderEofCallback, sDecoderWriteCallback, sDecoderMetadataCallback, sDecoderErrorFunc, &client);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        error = makeError('FLD1', (UInt32) status);
    else if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder))
        // A stream without a recorded error stopped for a reason libFLAC keeps to itself.
        error = (client.mLastError != kNoError) ? client.mLastError : kDecoderAbortError;
    else
        return decoder;

    // Reached on failure only. A decoder that was returned belongs to the caller, which has to
    // delete it or, as decode does, leave it to the internals' destructor.
    FLAC__stream_decoder_delete(decoder);
    return nullptr;
}

// What decode answers when the decoder stopped in none of the states that let reading go on: never 0, so that
// the reader cannot call again forever.
SError sGetStopError(const SFLACDecoderClientData& client)
{
    return (client.mLastError != kNoError) ? client.mLastError : kDecoderAbortError;
}

// MARK: Encoder callbacks

SFLACEncoderClientData& sEncoderClient(void* clientData)
{
    return *static_cast<SFLACEncoderClientData*>(clientData);
}

// Needed for Ogg only: to complete the header at the end, libFLAC reads back the pages it wrote,
// changes them and writes them again. The native encoder is set up without it.
FLAC__StreamEncoderReadStatus sEncoderReadCallback(const FLAC__StreamEncoder* encoder, FLAC__byte buffer[],
                                                   size_t* bytes, void* clientData)
{
    CAudioData audioData(buffer, (UInt32) std::min<size_t>(*bytes, UINT32_MAX), 0, 0, 0);
    SError error = sEncoderClient(clientData).mCodec->read(audioData);
    *bytes = audioData.getUsedByteCount();
    if (*bytes > 0)
        return FLAC__STREAM_ENCODER_READ_STATUS_CONTINUE;

    return (error == kEndOfDataError) ? FLAC__STREAM_ENCODER_READ_STATUS_END_OF_STREAM :
                                        FLAC__STREAM_ENCODER_READ_STATUS_ABORT;
}

SError sGetEncoderError(const SFLACEncoderClientData& client)
{
    return (client.mFileError != kNoError) ? client.mFileError : kEncoderWriteError;
}

FLAC__StreamEncoderWriteStatus sEncoderWriteCallback(const FLAC__StreamEncoder* encoder, const FLAC__byte buffer[],
                                                     size_t bytes, uint32_t samples, uint32_t currentFrame,
                                                     void* clientData)
{
    SFLACEncoderClientData& client = sEncoderClient(clientData);
    CAudioData audioData(const_cast<FLAC__byte*>(buffer), (UInt32) bytes, (UInt32) bytes, 0, 0);
    // The codec's own error is kept here because libFLAC passes on no more than a failure;
    // sGetEncoderError then prefers it to the general write error.
    client.mFileError = client.mCodec->write(audioData);
    if (client.mFileError != kNoError)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;

    // The samples are counted per channel and are 0 for metadata, so writing the header doesn't
    // lengthen the track.
    if (client.mTrackDuration != nullptr)
        client.mTrackDuration->addSampleCount(samples);
    client.mBytesWritten += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus sEncoderSeekCallback(const FLAC__StreamEncoder* encoder, FLAC__uint64 offset,
                                                   void* clientData)
{
    // Moving a stream writes out what it buffers, so a full disk may show here first.
    SFLACEncoderClientData& client = sEncoderClient(clientData);
    client.mFileError = client.mCodec->seek(0, (SInt64) offset);
    return (client.mFileError == kNoError) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK :
                                             FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus sEncoderTellCallback(const FLAC__StreamEncoder* encoder, FLAC__uint64* offset,
                                                   void* clientData)
{
    *offset = sEncoderClient(clientData).mCodec->getPosition();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

CString sGetEncoderName()
{
    // Programs without an application object (tools, tests) have no name to give.
    CMacOSApplication* application = CMacOSApplication::getApplication();

    return (application != nullptr) ? application->getApplicationNameAndVersion() : CString::mEmpty;
}

void sAppendComment(FLAC__StreamMetadata* comments, const char* name, const CString& value)
{
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    // Making the entry fails for a name or value that Vorbis comments don't allow, and the field
    // is then left out. Passing false for the copy hands the entry's memory to the block, which
    // frees it when deleted; freeing it here as well would free it twice.
    if (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, value.getCString()))
        FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, false);
}

// The comment block of the fields that have values, in table order, ENCODER last.
FLAC__StreamMetadata* sMakeComments(const CFLACAudioCodec& codec)
{
    FLAC__StreamMetadata* comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    for (const CFLACAudioCodec::SCommentField& field : CFLACAudioCodec::kCommentFields) {
        // The encoder named in the source's metadata did not make this stream, so that value is
        // passed over and this program's name goes in below.
        if (field.mItemID == 'FLEn')
            continue;
        CString value = codec.getMetadataString(field.mItemID);
        if (!value.isEmpty())
            sAppendComment(comments, field.mName, value);
    }
    sAppendComment(comments, "ENCODER", sGetEncoderName());

    return comments;
}

void sLogEncoderFailure(const CString& text)
{
    CLogServices::logMessage(text + CString(" in ") + CString("performEncode") + CString("()"));
}

}

// MARK: CFLACAudioCodec

CString CFLACAudioCodec::getLibraryVersion()
{
    // A variable of the library, not a macro, so it names the libFLAC that is linked in.
    return CString(FLAC__VERSION_STRING);
}

CFLACAudioCodec::CFLACAudioCodec() : mInternals(new CFLACAudioCodecInternals)
{
    // The records start with a null codec, as the internals are made without knowing their owner.
    // decode and performEncode build them anew for each decoder or encoder, again with this codec.
    mInternals->mDecoderClientData.mCodec = this;
    mInternals->mEncoderClientData.mCodec = this;
}

CFLACAudioCodec::~CFLACAudioCodec()
{
    delete mInternals;
}

// Has to be set before the stream is identified, decoded or encoded: the container is chosen when
// a decoder or encoder is made, and one that exists keeps its own.
void CFLACAudioCodec::setOggFLAC(bool isOgg)
{
    mInternals->mIsOgg = isOgg;
}

UInt32 CFLACAudioCodec::canIDStream()
{
    if (!startsAsFLAC() || (seek(0, 0) != kNoError))
        return 0;

    SFLACDecoderClientData client(this);
    SError error = kNoError;
    FLAC__StreamDecoder* decoder = sMakeDecoder(mInternals->mIsOgg, client, false, error);
    if (decoder != nullptr) {
        FLAC__stream_decoder_finish(decoder);
        FLAC__stream_decoder_delete(decoder);
    }

    // The verdict rests on the duration and not on whether a decoder came back: a stream with good
    // stream information but damaged metadata after it is still recognised, while one that states
    // no length is not.
    return (client.mDuration.getSecondCount() > 0.0f) ? (UInt32) kCodecID : 0;
}

// Only a stream with its stream information, so beginning with its marker (after an ID3 tag, which libFLAC skips),
// or an Ogg page, can be ours. Asked first because libFLAC looks for frames through the whole of anything else.
bool CFLACAudioCodec::startsAsFLAC()
{
    char start[4] = {};
    CAudioData audioData(start, sizeof(start), 0, 0, 0);
    // The stream may stand anywhere, so it is moved to the start first. This leaves it four bytes
    // in, which is why canIDStream moves it back before making its decoder.
    if ((seek(0, 0) != kNoError) || (read(audioData) != kNoError) || (audioData.getUsedByteCount() < sizeof(start)))
        return false;
    if (mInternals->mIsOgg)
        return std::memcmp(start, "OggS", 4) == 0;
    // These marks only rule streams out. An ID3 tag may also precede other formats, and Ogg pages
    // may carry other codecs, so canIDStream still has the decoder read the metadata. Three bytes
    // are compared for ID3 because the fourth is the tag's version.
    return (std::memcmp(start, "fLaC", 4) == 0) || (std::memcmp(start, "ID3", 3) == 0);
}

TPtrArray<CAudioTrackMediaInfo*> CFLACAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track)
{
    // The array returned points to this object, one per thread and shared by all codecs on it, so
    // the result holds only until the next call on the same thread.
    static thread_local CAudioTrackMediaInfo sInfo(nullptr);
    sInfo.setCodecTypeID('NONE');
    sInfo.setBitDepth(track.getBitDepth());
    sInfo.setSampleRate(track.getSampleRate(false));
    sInfo.setChannels(track.getChannels());
    sInfo.setBigEndian(false);
    sInfo.setOffsetBinary(false);

    return TPtrArray<CAudioTrackMediaInfo*>(&sInfo);
}

SError CFLACAudioCodec::setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata)
{
    SError error = seek(0, 0);
    if (error != kNoError)
        return error;

    SFLACDecoderClientData client(this);
    client.mMetadata = ((infoFlags & kInfoMetadata) != 0) ? metadata : nullptr;
    FLAC__StreamDecoder* decoder = sMakeDecoder(mInternals->mIsOgg, client, true, error);
    if (decoder == nullptr)
        return error;

    if ((infoFlags & kInfoBitDepth) != 0)
        track.setBitDepth(client.mBitsPerSample);
    if ((infoFlags & kInfoSampleRate) != 0)
        track.setSampleRate(client.mSampleRate);
    if ((infoFlags & kInfoChannels) != 0)
        track.setChannels((UInt16) client.mChannels);
    if ((infoFlags & kInfoDuration) != 0)
        track.getDuration() = client.mDuration;
    // Read after the duration was set above, so the rate uses the new one when both are asked for,
    // else the one the track already had. The average covers the whole stream with its metadata:
    // 5292000 bytes over 60 seconds give 5292000 * 8 / 60 = 705600 bits per second.
    Float32 seconds = track.getDuration().getSecondCount();
    if (((infoFlags & kInfoBitRate) != 0) && (seconds != 0.0f))
        track.setBitRate((UInt32) ((Float64) getDataSize() * 8.0 / seconds));
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);

    return kNoError;
}

SError CFLACAudioCodec::decode(CAudioData& audioData, const SMPUReadRequest& request)
{
    CFLACAudioCodecInternals& internals = *mInternals;
    SFLACDecoderClientData& client = internals.mDecoderClientData;
    if (internals.mDecoder == nullptr) {
        // Assigning clears errors and position but keeps the record's address, which libFLAC holds
        // from initialisation on. It must come before sMakeDecoder, whose callbacks already use
        // the record.
        client = SFLACDecoderClientData(this);
        client.mIsDecoding = true;
        // Identification and description leave the stream wherever their decoders stopped.
        SError error = seek(0, 0);
        if (error != kNoError)
            return error;
        internals.mDecoder = sMakeDecoder(internals.mIsOgg, client, false, error);
        if (internals.mDecoder == nullptr)
            return error;
    }

    client.mAudioData = &audioData;
    audioData.clear();
    Float32 sampleRate = getAudioTrackMediaInfo().getSampleRate(false);
    if (request.mMode == SMPUReadRequest::kModeSeek) {
        client.mDecodePosition = request.mTime.getSampleCount();
        // libFLAC calls the write callback from within the seek. With blocks of 4608, a seek to
        // 10000 lands in the frame covering 9216 to 13823 and delivers the 3824 frames from 10000
        // on; the position then moves to 13824, where the next block starts.
        if (!FLAC__stream_decoder_seek_absolute(internals.mDecoder, client.mDecodePosition))
            return (client.mLastError != kNoError) ? client.mLastError : kDecoderSeekError;
    }
    audioData.getTimeInfo().setSampleRate(sampleRate);
    audioData.getTimeInfo().setSampleCount(client.mDecodePosition);

    // A seek delivers the frame it lands in, from the target on: that frame is this block.
    if (audioData.getFrameCount() == 0)
        FLAC__stream_decoder_process_single(internals.mDecoder);
    // The state decides, not the result of the step above. Frames delivered on reaching the end
    // still count as a good block, and the next call, which brings none, answers kEndOfDataError.
    // The two other good states mean that libFLAC is ready for another frame; anything else is a
    // stop.
    switch (FLAC__stream_decoder_get_state(internals.mDecoder)) {
        case FLAC__STREAM_DECODER_END_OF_STREAM:
            if (audioData.getFrameCount() == 0)
                return kEndOfDataError;
            [[fallthrough]];
        case FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC:
        case FLAC__STREAM_DECODER_READ_FRAME:
            client.mDecodePosition += audioData.getFrameCount();
            return kNoError;
        default:
            return sGetStopError(client);
    }
}

TPtrArray<CAudioTrackMediaInfo*> CFLACAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track)
{
    static thread_local CAudioTrackMediaInfo sInfo(nullptr);
    sInfo.setCodecTypeID('NONE');
    sInfo.setBitDepth(track.getBitDepth());
    sInfo.setSampleRate(track.getSampleRate(false));
    // Asking for this layout makes the caller deliver six channels in FLAC's order; other channel
    // counts keep the track's own layout. Interleaving is required because performEncode hands
    // libFLAC a single buffer.
    sInfo.setChannels((track.getChannelCount() == 6) ? kSixChannelMap : track.getChannels());
    sInfo.setInterleaved(true);
    sInfo.setBigEndian(false);
    sInfo.setOffsetBinary(false);

    return TPtrArray<CAudioTrackMediaInfo*>(&sInfo);
}

void CFLACAudioCodec::setEncodingSettings(const CData& settings)
{
    // Takes effect when the next encoder is made: performEncode reads the settings on its first
    // call only, and libFLAC accepts no changes after initialisation.
    mInternals->mSettings = CFLACAudioCodecEncodingSettings(settings);
}

SError CFLACAudioCodec::performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration,
                                      CTimeInfo& trackDuration)
{
    CFLACAudioCodecInternals& internals = *mInternals;
    const CAudioTrackMediaInfo& format = getAudioTrackMediaInfo();
    UInt32 channels = format.getChannelCount();
    UInt32 bits = format.getBitDepth();
    if (internals.mEncoder == nullptr) {
        const CFLACAudioCodecEncodingSettings& settings = internals.mSettings;
        // Has to be ready before initialisation, during which libFLAC already writes the stream's
        // start through the callbacks. It also clears a file error left by an earlier encoder.
        internals.mEncoderClientData = SFLACEncoderClientData(this);
        FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_verify(encoder, false);
        FLAC__stream_encoder_set_do_mid_side_stereo(encoder, settings.mMidSideStereo);
        FLAC__stream_encoder_set_loose_mid_side_stereo(encoder, settings.mLooseMidSideStereo);
        FLAC__stream_encoder_set_channels(encoder, channels);
        FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
        FLAC__stream_encoder_set_sample_rate(encoder, (UInt32) format.getSampleRate(false));
        FLAC__stream_encoder_set_blocksize(encoder, settings.mBlockSize);
        FLAC__stream_encoder_set_max_lpc_order(encoder, settings.mMaxLPCOrder);
        FLAC__stream_encoder_set_do_exhaustive_model_search(encoder, settings.mExhaustiveModelSearch);
        FLAC__stream_encoder_set_min_residual_partition_order(encoder, settings.mMinResidualPartitionOrder);
        FLAC__stream_encoder_set_max_residual_partition_order(encoder, settings.mMaxResidualPartitionOrder);

        internals.mComments = sMakeComments(*this);
        FLAC__stream_encoder_set_metadata(encoder, &internals.mComments, 1);
        void* clientData = &internals.mEncoderClientData;
        FLAC__StreamEncoderInitStatus status =
                internals.mIsOgg ? FLAC__stream_encoder_init_ogg_stream(encoder, sEncoderReadCallback,
                                                                        sEncoderWriteCallback, sEncoderSeekCallback,
                                                                        sEncoderTellCallback, nullptr, clientData) :
                                   FLAC__stream_encoder_init_stream(encoder, sEncoderWriteCallback,
                                                                    sEncoderSeekCallback, sEncoderTellCallback,
                                                                    nullptr, clientData);
        // Everything made here is released, and the comment pointer cleared so that the destructor
        // doesn't free the block again. mEncoder is still null, so a further call would start from
        // the beginning.
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            sLogEncoderFailure(CString("FLAC__stream_encoder_init_ogg_stream()/FLAC__stream_encoder_init_stream() "
                                       "returned ") +
                               CString((UInt32) status));
            // This status only says that the encoder itself failed; the reason is in its state,
            // which has to be read before the encoder is deleted.
            if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR)
                sLogEncoderFailure(CString("FLAC__stream_encoder_get_state() returned ") +
                                   CString((UInt32) FLAC__stream_encoder_get_state(encoder)));
            FLAC__stream_encoder_delete(encoder);
            FLAC__metadata_object_delete(internals.mComments);
            internals.mComments = nullptr;
            return makeError('FLE1', (UInt32) status);
        }
        internals.mEncoder = encoder;
    }

    internals.mEncoderClientData.mTrackDuration = &trackDuration;
    // Frames in the buffer, from the bytes one frame takes: 16-bit stereo has 2 * (16 / 8) = 4, so
    // 4096 bytes are 1024 frames. The lower bound of 1 keeps the divisor from being zero.
    UInt32 frames = audioData.getUsedByteCount() / std::max<UInt32>(channels * (bits / 8), 1);
    internals.mSamples.resize((size_t) frames * channels);
    // libFLAC takes each sample as a 32-bit integer, whatever the stream's depth.
    audioData.unpackToInt32(internals.mSamples.data(), bits);
    // libFLAC gathers samples until it has more than a block, so a call may write nothing and
    // trackDuration lags behind the audio given. With blocks of 4608 and 1024 frames a call, the
    // first four calls (4096 frames) write no audio; the fifth, at 5120, writes one frame, adds
    // 4608 to the duration and leaves 512 waiting.
    if (FLAC__stream_encoder_process_interleaved(internals.mEncoder, internals.mSamples.data(), frames))
        return kNoError;

    sLogEncoderFailure(CString("FLAC__stream_encoder_process_interleaved() failed with ") +
                       CString((UInt32) FLAC__stream_encoder_get_state(internals.mEncoder)));
    return sGetEncoderError(internals.mEncoderClientData);
}

SError CFLACAudioCodec::performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration)
{
    CFLACAudioCodecInternals& internals = *mInternals;
    // Without an encoder no audio was taken in, so there is nothing to finish and nothing is
    // written.
    if (internals.mEncoder == nullptr)
        return kNoError;

    internals.mEncoderClientData.mTrackDuration = &trackDuration;
    // The last frame and the stream's header are written here.
    bool isFinished = FLAC__stream_encoder_finish(internals.mEncoder);
    // Done whether or not finishing worked, and before the comment block goes, as the encoder
    // points to it. The cleared pointers keep the destructor from freeing either again and let a
    // later performEncode start a new stream. The error below comes from the client record, which
    // outlives the encoder.
    FLAC__stream_encoder_delete(internals.mEncoder);
    internals.mEncoder = nullptr;
    FLAC__metadata_object_delete(internals.mComments);
    internals.mComments = nullptr;

    return isFinished ? kNoError : sGetEncoderError(internals.mEncoderClientData);
}
