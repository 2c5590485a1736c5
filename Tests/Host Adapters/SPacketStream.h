// A track's encoded bytes in memory behind codec callbacks, as a media file hands them over: every write appends
// one entry to the packet table (frames, bytes, offset), and the magic cookie is whatever the test sets. A stream
// that keeps no packets only counts their bytes, as a null muxer would, for benchmarks of what comes before it.

#pragma once

#include "../Media Files/SMemoryCodecStream.h"

#include <memory>

struct SPacketStream : SMemoryCodecStream {
    std::vector<std::unique_ptr<SAudioPacketInfo>> mPackets;
    CData mCookie;
    bool mKeepsPackets = true;
    UInt64 mByteCount = 0;

    SAudioCodecDecodeCallbacks getDecodeCallbacks()
    {
        SAudioCodecDecodeCallbacks callbacks = SMemoryCodecStream::getDecodeCallbacks();
        callbacks.getMagicCookieProc = sGetCookie;
        callbacks.getPacketTableProc = sGetPacketTable;
        mPosition = 0;
        return callbacks;
    }

    SAudioCodecEncodeCallbacks getEncodeCallbacks()
    {
        SAudioCodecEncodeCallbacks callbacks = SMemoryCodecStream::getEncodeCallbacks();
        callbacks.writeProc = sAppend;
        return callbacks;
    }

    UInt64 getFrameCount() const
    {
        UInt64 frames = 0;
        for (const auto& packet : mPackets)
            frames += packet->mFrameCount;
        return frames;
    }

private:
    // The callbacks' user data is the memory stream this one starts with.
    static SPacketStream& sStream(void* userData)
    {
        return *static_cast<SPacketStream*>(static_cast<SMemoryCodecStream*>(userData));
    }

    static CData sGetCookie(void* userData) { return sStream(userData).mCookie; }

    static TPtrArray<SAudioPacketInfo*> sGetPacketTable(void* userData)
    {
        TPtrArray<SAudioPacketInfo*> table;
        for (const auto& packet : sStream(userData).mPackets)
            table.add(packet.get());
        return table;
    }

    static SError sAppend(void* userData, const CAudioData& audioData)
    {
        SPacketStream& stream = sStream(userData);
        stream.mByteCount += audioData.getUsedByteCount();
        if (!stream.mKeepsPackets)
            return kNoError;

        const UInt8* bytes = static_cast<const UInt8*>(audioData.getBytes());
        stream.mPackets.push_back(std::make_unique<SAudioPacketInfo>(
                SAudioPacketInfo{audioData.getFrameCount(), audioData.getUsedByteCount(), stream.mBytes.size()}));
        stream.mBytes.insert(stream.mBytes.end(), bytes, bytes + audioData.getUsedByteCount());
        return kNoError;
    }
};
