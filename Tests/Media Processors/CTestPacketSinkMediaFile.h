// A media file type for pipeline tests and benchmarks, 'TPKT', for codecs that have no WAVE or AIFF form: it
// encodes its one track through the track's codec into packets in memory and writes no file. On completion the
// packets, with the codec's cookie, are handed to sCompleted. Registered from its static initialiser.

#pragma once

#include "CAudioCodec.h"
#include "CAudioTrackMediaInfo.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "../Host Adapters/SPacketStream.h"

#include <memory>

class CTestPacketSinkMediaFile : public CMediaFile {
public:
    static constexpr UInt32 kFileTypeID = 'TPKT';

    using CMediaFile::CMediaFile;

    static CMediaFile* sCreate(const CFileX& file, const CFileMediaInfo& info)
    {
        return new CTestPacketSinkMediaFile(file, info);
    }
    static void sGetExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
    {
        extensions.add(new CString("tpkt"));
    }
    static void sRegister()
    {
        CMediaFileRegistry::registerWriteMediaFile(kFileTypeID, CString("Test Packet Sink"), sGetExtensions, sCreate,
                                                   nullptr);
    }

    static inline std::unique_ptr<SPacketStream> sCompleted;
    // Benchmarks clear it: then the packets are counted, not kept.
    static inline bool sKeepsPackets = true;

protected:
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override
    {
        mStream->mKeepsPackets = sKeepsPackets;
        codec.setEncodeCallbacks(mStream->getEncodeCallbacks());
        TPtrArray<CAudioTrackMediaInfo*> forms =
                codec.getEncodingAudioTrackMediaInfos(*getFileMediaInfo().getAudioTrackMediaInfoAtIndex(track));
        if (!forms.isEmpty())
            codec.setEncodingAudioTrackMediaInfo(*forms[0]);
        return CMediaFile::prepareForWrite(track, codec);
    }
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override
    {
        return codec.encode(audioData, getFileMediaInfo().getAudioTrackMediaInfoAtIndex(track)->getDuration());
    }
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override
    {
        SError error = codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(track)->getDuration());
        mStream->mCookie = codec.getEncodingSettings();
        sCompleted = std::move(mStream);
        return error;
    }

private:
    std::unique_ptr<SPacketStream> mStream = std::make_unique<SPacketStream>();
};

inline const bool sIsTestPacketSinkTypeAnnounced =
        (CMediaFileRegistry::registerFileType(CTestPacketSinkMediaFile::kFileTypeID,
                                              CTestPacketSinkMediaFile::sRegister, nullptr),
         true);
