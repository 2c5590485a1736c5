// The base of every audio decoder and encoder. A codec never sees a file or a container: its media file hands it a
// record of callbacks over the encoded bytes of one track, positioned and bounded by the file, and then pulls PCM
// blocks (decode) or pushes them (encode, finishEncode).
//
// Errors of the callbacks come back unchanged. The base's setupForDecode and decode answer 'Core' '!imp'; calling
// a stream operation whose callback record or procedure is missing is a programming error (fatal path). The
// operations on encoding settings are statics here because codecs and the format menus share them.

#pragma once

#include "CArray.h"
#include "CString.h"

#include <cstdio>

class CAudioData;
class CAudioTrackMediaInfo;
class CData;
class CMetadataValueStorage;
class CTimeInfo;
struct CAudioCodecEncodingSettings;
struct CAudioCodecInternals;
struct SAudioPacketLocationInfo;
struct SMPUReadRequest;

// One packet of a format that stores packet sizes: the media model's packet location record.
using SAudioPacketInfo = SAudioPacketLocationInfo;

// Filled by a media file's track-level preparation for reading; what a file's codecs do not use stays null.
struct SAudioCodecDecodeCallbacks {
    using GetSizeProc = UInt64 (*)(void* userData);
    using GetMagicCookieProc = CData (*)(void* userData);
    using GetPacketTableProc = TPtrArray<SAudioPacketInfo*> (*)(void* userData);
    // whence 0 from the start of the data, 1 from the current position, 2 back from the end.
    using SeekProc = SError (*)(void* userData, SInt32 whence, SInt64 offset);
    using GetPositionProc = UInt64 (*)(void* userData);
    // Up to the block's capacity from the current position; 'OSSt' -39 when no byte remains.
    using ReadProc = SError (*)(void* userData, CAudioData& audioData);

    GetSizeProc getSizeProc;
    GetMagicCookieProc getMagicCookieProc;
    GetPacketTableProc getPacketTableProc;
    SeekProc seekProc;
    GetPositionProc getPositionProc;
    ReadProc readProc;
    void* mUserData;
};

// Filled by a media file's track-level preparation for writing.
struct SAudioCodecEncodeCallbacks {
    using WriteProc = SError (*)(void* userData, const CAudioData& audioData);
    // The item's value in the metadata being written; empty when absent.
    using GetMetadataStringProc = CString (*)(void* userData, UInt32 itemID);

    SAudioCodecDecodeCallbacks::SeekProc seekProc;
    SAudioCodecDecodeCallbacks::GetPositionProc getPositionProc;
    SAudioCodecDecodeCallbacks::ReadProc readProc;
    WriteProc writeProc;
    GetMetadataStringProc getMetadataStringProc;
    void* mUserData;
};

class CAudioCodec {
public:
    // What setupForDecode fills.
    enum : UInt32 {
        kInfoBitDepth = 1,
        kInfoSampleRate = 2,
        kInfoChannels = 4,
        kInfoDuration = 8,
        kInfoBitRate = 16,
        kInfoMetadata = 32,
    };

    CAudioCodec();
    CAudioCodec(const CAudioCodec&) = delete;
    CAudioCodec& operator=(const CAudioCodec&) = delete;
    virtual ~CAudioCodec();

    // The codec ID when the codec recognises its format from the bytes, else 0.
    virtual UInt32 canIDStream();
    // The PCM forms the decoder can deliver for the encoded track, preferred first; the infos belong to the codec
    // class.
    virtual TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track);
    virtual void setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info);
    virtual SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata);
    virtual SError decode(CAudioData& audioData, const SMPUReadRequest& request);
    // The PCM forms the encoder accepts for the target track; the infos belong to the codec class.
    virtual TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) = 0;
    virtual void setEncodingSettings(const CData& settings);
    // The packets written so far.
    virtual UInt32 getEncodingParameter();
    // Frames the encoder put before the first input frame (a container states them so players skip them); 0 here.
    virtual UInt32 getEncoderDelay();
    virtual CData getEncodingSettings();
    virtual SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration,
                                 CTimeInfo& trackDuration) = 0;
    virtual SError performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration);

    // Each keeps a copy, replacing an earlier one.
    void setDecodeCallbacks(const SAudioCodecDecodeCallbacks& callbacks);
    void setEncodeCallbacks(const SAudioCodecEncodeCallbacks& callbacks);
    // Frames before the track's first that the file states (an edit list's media time, 0 when it states none): a
    // decoder drops them in place of its own delay. Without them the decoder keeps its own.
    void setFramesToDrop(UInt32 frames);
    TOptional<UInt32> getFramesToDrop() const;
    void setEncodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info);
    // The PCM format exchanged with the codec: the chosen decoded form, or the encoder's input form.
    const CAudioTrackMediaInfo& getAudioTrackMediaInfo() const;

    // The writer's side: counts the frames handed over, at the track format's rate, and encodes.
    SError encode(const CAudioData& audioData, CTimeInfo& trackDuration);
    SError finishEncode(CTimeInfo& trackDuration);

    // The stream as the callbacks show it. seek, getPosition and read use the decode record when one is set,
    // else the encode record.
    UInt64 getDataSize() const;
    CData getMagicCookie() const;
    TPtrArray<SAudioPacketInfo*> getPacketTable() const;
    SError seek(SInt32 whence, SInt64 offset);
    UInt64 getPosition() const;
    SError read(CAudioData& audioData);
    SError write(const CAudioData& audioData);
    CString getMetadataString(UInt32 itemID) const;

    // A C library stream over the operations above, for libraries that read or write C streams. The caller closes
    // it; closing leaves the codec and its callbacks as they are. A failed seek answers -1 with errno EIO.
    FILE* openFileStream();

    // Encoding settings. The lists read in ascending order: bits by value, channel maps by channel count and then
    // arrangement, sample rates by value. An index past a list is a programming error; the missing values 253,
    // 0xFFFD and -40.0 answer a name that no entry has.
    static void addBits(CAudioCodecEncodingSettings& settings, UInt8 bits,
                        const TOptional<CString>& name = TOptional<CString>());
    static void addStandardBits(CAudioCodecEncodingSettings& settings);
    static void addChannelMap(CAudioCodecEncodingSettings& settings, UInt16 channelMap,
                              const TOptional<CString>& name = TOptional<CString>());
    static void addMonoStereoChannelMaps(CAudioCodecEncodingSettings& settings);
    static void addMultichannelChannelMaps(CAudioCodecEncodingSettings& settings);
    static void addSampleRate(CAudioCodecEncodingSettings& settings, Float32 sampleRate,
                              const TOptional<CString>& name = TOptional<CString>());
    // 8000 to 48000 Hz, and 88200 to 192000 Hz when high.
    static void addStandardSampleRates(CAudioCodecEncodingSettings& settings, bool high);
    // Every capability flag, the standard and high rates, the standard bits, mono, stereo and multichannel: the
    // choices of the formats that store any PCM.
    static void addAllPCMChoices(CAudioCodecEncodingSettings& settings);

    static UInt32 getBitsCount(const CAudioCodecEncodingSettings& settings);
    static UInt32 getChannelMapCount(const CAudioCodecEncodingSettings& settings);
    static UInt32 getSampleRateCount(const CAudioCodecEncodingSettings& settings);
    static UInt8 getBitsAtIndex(const CAudioCodecEncodingSettings& settings, UInt32 index, CString* name = nullptr);
    static UInt16 getChannelMapAtIndex(const CAudioCodecEncodingSettings& settings, UInt32 index,
                                       CString* name = nullptr);
    static Float32 getSampleRateAtIndex(const CAudioCodecEncodingSettings& settings, UInt32 index,
                                        CString* name = nullptr);
    static UInt8 getBitsForName(const CAudioCodecEncodingSettings& settings, const CString& name);
    static UInt16 getChannelMapForName(const CAudioCodecEncodingSettings& settings, const CString& name);
    static Float32 getSampleRateForName(const CAudioCodecEncodingSettings& settings, const CString& name);

    // Through the settings' procedures, which must be set.
    static bool isLegal(const CAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& info);
    static void makeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info);
    // The procedures of new settings: the bit depth and the sample rate must be entries; repair clamps the depth
    // to the ends of the list and caps rates above 65536 Hz at 48000 Hz unless extended rates are allowed.
    static bool sDefaultIsLegal(const CAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& info);
    static void sDefaultMakeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info);

private:
    CAudioCodecInternals* mInternals;
};
