/*
 * Works on one shared stream position and one current header, which its steps hand on to each
 * other. The constructor does the whole analysis and, when it succeeds, leaves the position at the
 * first audio frame, so readFrame can follow at once. Each successful readFrame leaves the
 * position after the bytes it read. seekToSample only estimates a byte position, and the next
 * readFrame searches for a header from there. Stored offsets count from the end of the ID3v2 tag,
 * so the tag's size is added before an absolute seek.
 */
#include "CMPEGAudioStreamScanner.h"

#include "ByteLayout.h"
#include "CAudioData.h"
#include "CData.h"
#include "ID3Tag.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kSeekTableSize = 100;
// Counted from the end of the ID3v2 tag; a candidate exactly at the limit is still tested.
constexpr UInt64 kFirstFrameSearchLimit = 64 * 1024;
// "Xing" or "Info", flags, frames, bytes, the table of 100 bytes and the quality: the fields a tag frame may have.
constexpr UInt32 kTagFieldsSize = 120;
// After the flagged fields: an encoder's extension, whose bytes 21 to 23 hold the delay and the padding.
constexpr UInt32 kEncoderExtensionSize = 24;
// Three bytes hold two values of 12 bits each, the delay first.
constexpr UInt32 kEncoderDelayOffset = 21;

// These are the raw bit values of the header, so the layers run backwards; version value 1 is
// reserved and has no name here.
enum : UInt32 { kVersion25 = 0, kVersion2 = 2, kVersion1 = 3 };
enum : UInt32 { kLayerIII = 1, kLayerII = 2, kLayerI = 3 };
enum : UInt32 { kFlagFrames = 1, kFlagBytes = 2, kFlagTable = 4, kFlagQuality = 8 };

// Raw header values: the two rates are table indexes, not rates. The all-zero state stands for a
// header that is not valid, because layer 0 does not exist; it yields a bit rate and a frame size
// of 0.
struct SHeaderFields {
    UInt32 mVersion = 0;
    UInt32 mLayer = 0;
    UInt32 mBitRate = 0;
    UInt32 mSampleRate = 0;
};

// The comparison demands that the top 11 bits, the sync pattern, are all set. Bit rate index 0
// means a rate the header does not state, so no frame length could be computed from it; index 15,
// sample rate index 3, layer 0 and version 1 are reserved. For example, 0xFFFB9064 passes with
// version 3, layer 1, bit rate index 9 and sample rate index 0.
bool sIsValidHeader(UInt32 header)
{
    UInt32 version = (header >> 19) & 3;
    UInt32 layer = (header >> 17) & 3;
    UInt32 bitRate = (header >> 12) & 15;
    UInt32 sampleRate = (header >> 10) & 3;
    return (header >= 0xFFE00000) && (layer != 0) && (version != 1) && (bitRate != 0) && (bitRate != 15) &&
           (sampleRate != 3);
}

SHeaderFields sGetFields(UInt32 header)
{
    if (!sIsValidHeader(header))
        return {};
    return {(header >> 19) & 3, (header >> 17) & 3, (header >> 12) & 15, (header >> 10) & 3};
}

UInt32 sGetSampleRate(UInt32 version, UInt32 index)
{
    static const UInt32 kRates[3] = {44100, 48000, 32000};
    if ((index > 2) || (version == 1) || (version > 3))
        return 0;
    // MPEG-2 halves the MPEG-1 rate and MPEG 2.5 quarters it: index 0 gives 44100, 22050 or 11025.
    return kRates[index] >> ((version == kVersion1) ? 0 : (version == kVersion2) ? 1 : 2);
}

// Kilobits per second.
UInt32 sGetBitRate(UInt32 version, UInt32 layer, UInt32 index)
{
    static const UInt16 kRates[5][15] = {
            {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
            {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
            {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
            {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
            {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    };
    if ((index > 14) || (layer == 0) || (layer > 3) || (version == 1) || (version > 3))
        return 0;
    size_t row = (version == kVersion1) ? (size_t) (kLayerI - layer) : (layer == kLayerI) ? 3 : 4;
    return kRates[row][index];
}

UInt32 sGetSamplesPerFrame(UInt32 version, UInt32 layer)
{
    switch (layer) {
        case kLayerI: return 384;
        case kLayerII: return 1152;
        case kLayerIII: return (version == kVersion1) ? 1152 : 576;
        default: return 0;
    }
}

// In Layer III this block follows the 4 header bytes, and the marker of a tag frame comes right
// after it, so a wrong size here would hide the tag.
UInt32 sGetSideInformationSize(UInt32 version, bool isSingleChannel)
{
    if (version == kVersion1)
        return isSingleChannel ? 17 : 32;
    return isSingleChannel ? 9 : 17;
}

// The ID3 readers' byte access over the stream's callbacks.
struct SID3Stream {
    // A reference, not a copy: the callbacks must live as long as this object, which is itself the
    // user data of the three functions below.
    const SMPEGAudioStreamCallbacks& mCallbacks;

    static UInt64 sGetSize(void* userData) { return sGet(userData).getSizeProc(sGet(userData).mUserData); }

    static SError sSeek(void* userData, UInt32 origin, UInt64 offset)
    {
        return sGet(userData).seekProc(sGet(userData).mUserData, (SInt32) origin, (SInt64) offset);
    }

    static SError sRead(void* userData, void* buffer, UInt64 count)
    {
        const SMPEGAudioStreamCallbacks& callbacks = sGet(userData);
        UInt8* bytes = static_cast<UInt8*>(buffer);
        // The callback may deliver less than was asked, so the loop goes on until the full count
        // is there. Blocks are limited to 1 MiB, which keeps the chunk within 32 bits, and an
        // empty block ends the loop as end of data instead of repeating for ever.
        for (UInt64 done = 0; done < count;) {
            UInt32 chunk = (UInt32) std::min<UInt64>(count - done, 1 << 20);
            CAudioData block(bytes + done, chunk, 0, 0, 0);
            SError error = callbacks.readProc(callbacks.mUserData, block);
            if (error != kNoError)
                return error;
            if (block.getUsedByteCount() == 0)
                return kEndOfDataError;
            done += block.getUsedByteCount();
        }
        return kNoError;
    }

private:
    static const SMPEGAudioStreamCallbacks& sGet(void* userData)
    {
        return static_cast<SID3Stream*>(userData)->mCallbacks;
    }
};

}

// The state behind the scanner. mHeader and mFields belong together and describe the header read
// last, while mFirst keeps the kind of the first frame for comparison. The callbacks are copied,
// but whatever their user data points to must outlive the scanner.
struct CMPEGAudioStreamScannerInternals {
    explicit CMPEGAudioStreamScannerInternals(const SMPEGAudioStreamCallbacks& callbacks) : mCallbacks(callbacks) {}

    // Origin 0 counts from the start of the stream, 1 from the current position.
    SError seek(SInt32 whence, SInt64 offset) { return mCallbacks.seekProc(mCallbacks.mUserData, whence, offset); }
    UInt64 getPosition() const { return mCallbacks.getPositionProc(mCallbacks.mUserData); }
    SError read(CAudioData& block) { return mCallbacks.readProc(mCallbacks.mUserData, block); }

    SError readHeader();
    SError findFrame();
    // The bit rate is left out, since it may change from frame to frame within one stream.
    bool isFirstFrameKind() const
    {
        return (mFields.mVersion == mFirst.mVersion) && (mFields.mLayer == mFirst.mLayer) &&
               (mFields.mSampleRate == mFirst.mSampleRate);
    }
    SError findFirstFrame();
    void readTagFrame(UInt64 framePosition);
    void countFrames();
    UInt32 getSamplesPerFrame() const { return sGetSamplesPerFrame(mFields.mVersion, mFields.mLayer); }

    SMPEGAudioStreamCallbacks mCallbacks;
    UInt8 mHeaderBytes[4] = {};
    // Laid over mHeaderBytes, which must therefore be declared before it.
    CAudioData mHeaderBuffer{mHeaderBytes, 4, 0, 0, 0};
    SHeaderFields mFirst;
    bool mHasFirstFrame = false;
    UInt32 mHeader = 0;
    SHeaderFields mFields;
    UInt64 mTagSize = 0;
    // First the size of the whole stream, then without the ID3v2 tag, and finally the byte count
    // of a tag frame if that states one.
    UInt64 mDataSize = 0;
    UInt32 mFrameCount = 0;
    bool mHasFrameCount = false;
    UInt64 mTotalSamples = 0;
    UInt32 mSeekTableSize = 0;
    // Byte offsets from the end of the ID3v2 tag, one for each hundredth of the samples.
    UInt64 mSeekTable[kSeekTableSize] = {};
    // From the end of the tag: the first frame, and the first frame of audio (after a tag frame).
    UInt64 mFirstFrameOffset = 0;
    UInt64 mAudioOffset = 0;
    bool mHasEncoderDelay = false;
    UInt32 mEncoderDelay = 0;
    UInt32 mEncoderPadding = 0;
};

// Peeks: after a successful read the position is back at the header's first byte. The old header
// is cleared first, so a failure leaves none behind.
SError CMPEGAudioStreamScannerInternals::readHeader()
{
    mHeader = 0;
    mFields = {};
    mHeaderBuffer.setUsedByteCount(0);
    SError error = read(mHeaderBuffer);
    UInt32 count = mHeaderBuffer.getUsedByteCount();
    if ((error == kNoError) && (count < 4))
        error = kEndOfDataError;
    // Bytes from a short or failed read are taken back too. The read's own error outranks one from
    // this seek.
    if (count > 0) {
        SError seekError = seek(1, -(SInt64) count);
        if (error == kNoError)
            error = seekError;
    }
    if (error != kNoError)
        return error;

    mHeader = Host::getBigEndian32(mHeaderBytes);
    mFields = sGetFields(mHeader);
    return kNoError;
}

// Advances byte by byte from the current position and stops on the header it finds, without moving
// past it. Fewer than 4 remaining bytes end the search through readHeader's error.
SError CMPEGAudioStreamScannerInternals::findFrame()
{
    while (true) {
        SError error = readHeader();
        if ((error != kNoError) || sIsValidHeader(mHeader))
            return error;
        error = seek(1, 1);
        if (error != kNoError)
            return error;
    }
}

// A header counts when the next frame's header agrees with it, or when the data ends at the frame's end.
SError CMPEGAudioStreamScannerInternals::findFirstFrame()
{
    while (true) {
        UInt64 position = getPosition();
        if (position - mTagSize > kFirstFrameSearchLimit)
            return kEndOfDataError;
        SError error = readHeader();
        if (error != kNoError)
            return error;
        if (sIsValidHeader(mHeader)) {
            SHeaderFields fields = mFields;
            UInt32 header = mHeader;
            SError nextError = seek(1, CMPEGAudioStreamScanner::sGetFrameLength(header));
            if (nextError == kNoError)
                nextError = readHeader();
            // Any error on the way to the next header counts as agreement, so a stream of a single
            // frame is accepted. A next header that is not valid has layer 0 and so never agrees.
            bool agrees = (nextError != kNoError) || ((mFields.mVersion == fields.mVersion) &&
                                                      (mFields.mLayer == fields.mLayer) &&
                                                      (mFields.mSampleRate == fields.mSampleRate));
            error = seek(0, (SInt64) position);
            if (error != kNoError)
                return error;
            // readHeader has overwritten both with the next frame's values; the caller needs the
            // candidate's.
            mHeader = header;
            mFields = fields;
            if (agrees)
                return kNoError;
        }
        error = seek(1, 1);
        if (error != kNoError)
            return error;
    }
}

// Expects the position at the first frame and its header in mHeader. Without a recognised marker
// it changes none of the stored results, so the first frame counts as audio. The position is left
// wherever the read ended; the constructor seeks again afterwards.
void CMPEGAudioStreamScannerInternals::readTagFrame(UInt64 framePosition)
{
    bool isSingleChannel = ((mHeader >> 6) & 3) == 3;
    UInt8 bytes[kTagFieldsSize + kEncoderExtensionSize];
    CAudioData block(bytes, sizeof(bytes), 0, 0, 0);
    if ((seek(1, 4 + sGetSideInformationSize(mFields.mVersion, isSingleChannel)) != kNoError) ||
        (read(block) != kNoError) || (block.getUsedByteCount() < kTagFieldsSize))
        return;

    bool isXing = std::memcmp(bytes, "Xing", 4) == 0;
    if (!isXing && (std::memcmp(bytes, "Info", 4) != 0))
        return;

    UInt32 flags = Host::getBigEndian32(bytes + 4);
    // A field is present only if its flag is set, so the offset grows just by the fields found.
    // With all four flags it runs 8, 12, 16, 116, 120, and the 24 bytes of the extension then end
    // exactly at the buffer's 144.
    UInt32 offset = 8;
    if (flags & kFlagFrames) {
        mFrameCount = Host::getBigEndian32(bytes + offset);
        mHasFrameCount = true;
        offset += 4;
    }
    if (flags & kFlagBytes) {
        mDataSize = Host::getBigEndian32(bytes + offset);
        offset += 4;
    }
    if (flags & kFlagTable) {
        if (isXing) {
            // Table bytes are fractions of 256, so with 1000000 data bytes an entry of 128 becomes
            // offset 500000. The byte count has to be read before this, because it is the factor.
            for (UInt32 index = 0; index < kSeekTableSize; index++)
                mSeekTable[index] = (mDataSize * bytes[offset + index]) >> 8;
            mSeekTableSize = kSeekTableSize;
        }
        // The table of an "Info" frame is not used but still takes up its room before the
        // following fields.
        offset += kSeekTableSize;
    }
    if (flags & kFlagQuality)
        offset += 4;
    const UInt8* extension = bytes + offset;
    // The number of bytes really read is tested before the comparison, since only the first 120
    // are assured by the check above.
    if ((offset + kEncoderExtensionSize <= block.getUsedByteCount()) &&
        ((std::memcmp(extension, "LAME", 4) == 0) || (std::memcmp(extension, "Lavf", 4) == 0) ||
         (std::memcmp(extension, "Lavc", 4) == 0))) {
        const UInt8* delay = extension + kEncoderDelayOffset;
        // The middle byte is shared, its high half ending the delay and its low half starting the
        // padding: 0x24, 0x04, 0x50 give a delay of 0x240 = 576 and a padding of 0x450 = 1104.
        mEncoderDelay = ((UInt32) delay[0] << 4) | (delay[1] >> 4);
        mEncoderPadding = ((UInt32) (delay[1] & 0x0F) << 8) | delay[2];
        mHasEncoderDelay = true;
    }
    mAudioOffset = framePosition + CMPEGAudioStreamScanner::sGetFrameLength(mHeader);
}

// Walks from header to header by computed frame length, one small read per frame, so its time
// grows with the stream. It starts at the first audio frame and stops at the first place without a
// valid header, such as a trailing tag. Both the position and the current header are changed
// afterwards.
void CMPEGAudioStreamScannerInternals::countFrames()
{
    UInt64 end = mTagSize + mDataSize;
    mFrameCount = 0;
    if ((seek(0, (SInt64) (mTagSize + mAudioOffset)) != kNoError) || (readHeader() != kNoError) ||
        !sIsValidHeader(mHeader))
        return;

    mFrameCount = 1;
    while (true) {
        UInt64 position = getPosition();
        UInt64 remaining = (end > position) ? end - position : 0;
        // The last step is cut to the end of the data, so an incomplete final frame, whose header
        // was read, stays counted without a seek past the end.
        UInt64 step = std::min<UInt64>(CMPEGAudioStreamScanner::sGetFrameLength(mHeader), remaining);
        if ((step == 0) || (seek(1, (SInt64) step) != kNoError) || (readHeader() != kNoError) ||
            !sIsValidHeader(mHeader))
            break;
        mFrameCount++;
    }
}

// An early return leaves the remaining results at their defaults. Until mHasFirstFrame is set,
// seekToSample and readFrame answer with kEndOfDataError.
CMPEGAudioStreamScanner::CMPEGAudioStreamScanner(const SMPEGAudioStreamCallbacks& callbacks) :
    mInternals(new CMPEGAudioStreamScannerInternals(callbacks))
{
    CMPEGAudioStreamScannerInternals& internals = *mInternals;
    internals.mDataSize = internals.mCallbacks.getSizeProc(internals.mCallbacks.mUserData);
    if (internals.seek(0, 0) != kNoError)
        return;

    internals.mTagSize = sReadID3v2TagData(callbacks).getSize();
    // The minimum keeps the unsigned size from wrapping when the tag claims more than the stream
    // holds.
    internals.mDataSize -= std::min(internals.mDataSize, internals.mTagSize);
    if ((internals.seek(0, (SInt64) internals.mTagSize) != kNoError) || (internals.findFirstFrame() != kNoError))
        return;

    internals.mFirst = internals.mFields;
    internals.mHasFirstFrame = true;
    // findFirstFrame has restored the position to the frame's start, so the position gives the
    // offset directly. Both offsets stay equal unless a tag frame moves the audio offset on.
    internals.mFirstFrameOffset = internals.mAudioOffset = internals.getPosition() - internals.mTagSize;
    UInt32 firstHeader = internals.mHeader;
    if (internals.mFields.mLayer == kLayerIII)
        internals.readTagFrame(internals.mFirstFrameOffset);
    // A stated count saves the walk through the stream. Either way the position must return to the
    // first audio frame, because the tag reader and the counter have moved it.
    if (internals.mHasFrameCount) {
        if (internals.seek(0, (SInt64) (internals.mTagSize + internals.mAudioOffset)) != kNoError)
            return;
    } else {
        internals.countFrames();
        if ((internals.seek(0, (SInt64) (internals.mTagSize + internals.mAudioOffset)) != kNoError) ||
            (internals.readHeader() != kNoError))
            return;
    }
    // The first frame's header answers for the stream, also when the tag frame is all there is.
    internals.mHeader = firstHeader;
    internals.mFields = sGetFields(firstHeader);
    // Needs the fields restored just above, as the samples per frame come from them: 1000 frames
    // of MPEG-1 Layer III make 1152000.
    internals.mTotalSamples = (UInt64) internals.mFrameCount * internals.getSamplesPerFrame();
}

CMPEGAudioStreamScanner::~CMPEGAudioStreamScanner()
{
    delete mInternals;
}

bool CMPEGAudioStreamScanner::isValid() const
{
    return sIsValidHeader(mInternals->mHeader);
}

bool CMPEGAudioStreamScanner::hasSeekTable() const
{
    return mInternals->mSeekTableSize == kSeekTableSize;
}

UInt32 CMPEGAudioStreamScanner::getFrameCount() const
{
    return mInternals->mFrameCount;
}

UInt32 CMPEGAudioStreamScanner::getSamplesPerFrame() const
{
    return mInternals->getSamplesPerFrame();
}

// Empty fields read as MPEG 2.5 with index 0, so the result has a meaning only while isValid
// answers true.
Float32 CMPEGAudioStreamScanner::getSampleRate() const
{
    return (Float32) sGetSampleRate(mInternals->mFields.mVersion, mInternals->mFields.mSampleRate);
}

UInt32 CMPEGAudioStreamScanner::getChannelMode() const
{
    return (mInternals->mHeader >> 6) & 3;
}

UInt32 CMPEGAudioStreamScanner::getBitRate() const
{
    const SHeaderFields& fields = mInternals->mFields;
    return sGetBitRate(fields.mVersion, fields.mLayer, fields.mBitRate) * 1000;
}

UInt64 CMPEGAudioStreamScanner::getTagSize() const
{
    return mInternals->mTagSize;
}

UInt64 CMPEGAudioStreamScanner::getDataSize() const
{
    return mInternals->mDataSize;
}

UInt64 CMPEGAudioStreamScanner::getTotalSamples() const
{
    return mInternals->mTotalSamples;
}

bool CMPEGAudioStreamScanner::hasEncoderDelay() const
{
    return mInternals->mHasEncoderDelay;
}

UInt32 CMPEGAudioStreamScanner::getEncoderDelay() const
{
    return mInternals->mEncoderDelay;
}

UInt32 CMPEGAudioStreamScanner::getEncoderPadding() const
{
    return mInternals->mEncoderPadding;
}

// The result is an estimate that may fall inside a frame; readFrame then finds the next header.
// With a total of 1152000, sample 576000 takes table entry 50 or, without a table, half of the
// data size.
SError CMPEGAudioStreamScanner::seekToSample(const UInt64& sample)
{
    CMPEGAudioStreamScannerInternals& internals = *mInternals;
    // A stream without frames has no total to divide by.
    if (!internals.mHasFirstFrame || (internals.mTotalSamples == 0))
        return kEndOfDataError;

    UInt64 offset;
    if (hasSeekTable()) {
        // The product is formed in 128 bits so that it cannot overflow, and the index is limited
        // to the last entry for samples at or past the end.
        unsigned __int128 index = ((unsigned __int128) kSeekTableSize * sample) / internals.mTotalSamples;
        offset = internals.mSeekTable[std::min<UInt64>((UInt64) index, kSeekTableSize - 1)];
    } else
        offset = (UInt64) (((unsigned __int128) internals.mDataSize * sample) / internals.mTotalSamples);
    // The tag frame is not audio.
    offset = std::max(offset, internals.mAudioOffset);
    return internals.seek(0, (SInt64) (internals.mTagSize + offset));
}

// Skips to a header of the first frame's kind and reads that frame whole, header included. The
// block is resized to the frame's length, and its frame count is the nominal one even if fewer
// bytes arrive.
SError CMPEGAudioStreamScanner::readFrame(CAudioData& block)
{
    CMPEGAudioStreamScannerInternals& internals = *mInternals;
    if (!internals.mHasFirstFrame)
        return kEndOfDataError;

    SError error = internals.findFrame();
    while ((error == kNoError) && !internals.isFirstFrameKind()) {
        error = internals.seek(1, 1);
        if (error == kNoError)
            error = internals.findFrame();
    }
    if (error != kNoError)
        return error;

    block.setByteCapacity(sGetFrameLength(internals.mHeader), true);
    block.setUsedByteCount(0);
    error = internals.read(block);
    if (error != kNoError)
        return error;

    block.setPacketCount(1);
    block.setFrameCount(internals.getSamplesPerFrame());
    return kNoError;
}

// Example: 128000 bits per second at 44100 Hz in MPEG-1 Layer III give 144 * 128000 / 44100 = 417
// bytes, or 418 with the padding bit set.
UInt32 CMPEGAudioStreamScanner::sGetFrameLength(UInt32 header)
{
    SHeaderFields fields = sGetFields(header);
    UInt32 sampleRate = sGetSampleRate(fields.mVersion, fields.mSampleRate);
    UInt32 bitRate = sGetBitRate(fields.mVersion, fields.mLayer, fields.mBitRate) * 1000;
    if ((sampleRate == 0) || (bitRate == 0))
        return 0;

    bool isLayerI = fields.mLayer == kLayerI;
    // The coefficient is the samples per frame divided by 8 bits and by the slot size: 1152 / 8 =
    // 144, 576 / 8 = 72 and 384 / 32 = 12.
    UInt32 coefficient = isLayerI                                                      ? 12
                         : ((fields.mLayer == kLayerIII) && (fields.mVersion != kVersion1)) ? 72
                                                                                         : 144;
    UInt32 slot = isLayerI ? 4 : 1;
    return slot * ((coefficient * bitRate / sampleRate) + ((header >> 9) & 1));
}

CData CMPEGAudioStreamScanner::sReadID3v1TagData(const SMPEGAudioStreamCallbacks& callbacks)
{
    SID3Stream stream{callbacks};
    // The leading colons pick the free function; without them the call would look to this class's
    // member of the same name.
    return ::sReadID3v1TagData(SID3Stream::sGetSize, SID3Stream::sSeek, SID3Stream::sRead, &stream);
}

CData CMPEGAudioStreamScanner::sReadID3v2TagData(const SMPEGAudioStreamCallbacks& callbacks)
{
    SID3Stream stream{callbacks};
    return ::sReadID3v2TagData(SID3Stream::sGetSize, SID3Stream::sSeek, SID3Stream::sRead, &stream);
}
