// The encoded bytes of a track in memory behind codec callbacks, as a media file would hand them over, with a
// record of the seeks and reads a codec makes. Reads deliver at most mReadLimit bytes, to play a stream that
// answers short.

#pragma once

#include "CAudioCodec.h"
#include "CAudioData.h"
#include "CData.h"
#include "CMetadataValueProvider.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

struct SMemoryCodecStream {
    std::vector<UInt8> mBytes;
    UInt64 mPosition = 0;
    UInt32 mReadLimit = UINT32_MAX;
    // Reads after this many fail with a read error, to play a stream that dies.
    UInt32 mReadFailAfter = UINT32_MAX;
    // Answered by the next write instead of writing.
    SError mWriteError = kNoError;
    std::vector<UInt64> mSeekTargets;
    UInt32 mReadCount = 0;
    // What the encoder's metadata procedure answers from; none gives empty texts.
    const CMetadataValueProvider* mMetadata = nullptr;

    explicit SMemoryCodecStream(UInt64 size = 0) : mBytes(size)
    {
        for (UInt64 index = 0; index < size; index++)
            mBytes[index] = (UInt8) (index * 7);
    }

    SAudioCodecDecodeCallbacks getDecodeCallbacks()
    {
        return {sGetSize, nullptr, nullptr, sSeek, sGetPosition, sRead, this};
    }

    SAudioCodecEncodeCallbacks getEncodeCallbacks()
    {
        return {sSeek, sGetPosition, sRead, sWrite, sGetMetadataString, this};
    }

private:
    static SMemoryCodecStream& sStream(void* userData) { return *static_cast<SMemoryCodecStream*>(userData); }

    static UInt64 sGetSize(void* userData) { return sStream(userData).mBytes.size(); }

    static UInt64 sGetPosition(void* userData) { return sStream(userData).mPosition; }

    static CString sGetMetadataString(void* userData, UInt32 itemID)
    {
        const CMetadataValueProvider* metadata = sStream(userData).mMetadata;
        return (metadata != nullptr) ? metadata->getString(itemID) : CString();
    }

    // Past either end is refused and moves nothing.
    static SError sSeek(void* userData, SInt32 whence, SInt64 offset)
    {
        SMemoryCodecStream& stream = sStream(userData);
        SInt64 size = (SInt64) stream.mBytes.size();
        SInt64 target = (whence == 0) ? offset : (whence == 1) ? (SInt64) stream.mPosition + offset : size - offset;
        if ((target < 0) || (target > size))
            return makePOSIXError(EINVAL);

        stream.mPosition = (UInt64) target;
        stream.mSeekTargets.push_back(stream.mPosition);
        return kNoError;
    }

    static SError sRead(void* userData, CAudioData& audioData)
    {
        SMemoryCodecStream& stream = sStream(userData);
        if (stream.mReadCount++ >= stream.mReadFailAfter)
            return makePOSIXError(EIO);
        UInt64 count = std::min<UInt64>({audioData.getByteCapacity(), stream.mReadLimit,
                                         stream.mBytes.size() - stream.mPosition});
        if (count == 0)
            return kEndOfDataError;

        std::memcpy(audioData.getBytes(), stream.mBytes.data() + stream.mPosition, count);
        audioData.setUsedByteCount((UInt32) count);
        stream.mPosition += count;
        return kNoError;
    }

    static SError sWrite(void* userData, const CAudioData& audioData)
    {
        SMemoryCodecStream& stream = sStream(userData);
        if (stream.mWriteError != kNoError)
            return stream.mWriteError;

        const UInt8* bytes = static_cast<const UInt8*>(audioData.getBytes());
        UInt64 end = stream.mPosition + audioData.getUsedByteCount();
        stream.mBytes.resize(std::max<UInt64>(stream.mBytes.size(), end));
        std::copy(bytes, bytes + audioData.getUsedByteCount(), stream.mBytes.begin() + (SInt64) stream.mPosition);
        stream.mPosition = end;
        return kNoError;
    }
};
