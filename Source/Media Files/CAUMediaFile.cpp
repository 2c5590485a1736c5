/*
 * Reads and writes AU sound files around a fixed big-endian header. Identification and reading
 * share one header parser, which yields the encoding and the byte range of the audio; the codec
 * then takes its bytes through callbacks on that range. Writing puts down a header with a zero
 * data size, lets the codec append and count the audio, and patches the size at completion. Static
 * initialization announces the file type, and the registration callback adds the identifier, the
 * creators and the codecs.
 */
#include "CAUMediaFile.h"

#include "ByteLayout.h"
#include "CAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CAUMediaFileSettings.h"
#include "CMediaFileRegistry.h"
#include "SMediaFileAudioBytes.h"

#include <memory>

namespace {

using SBytes = std::vector<UInt8>;

// The 24 bytes of fields plus 4 zero bytes of annotation, which prepareForWrite writes as its last
// field.
constexpr UInt32 kHeaderSize = 28;
// The fields before the annotation; data may start right after them.
constexpr UInt32 kLeastDataOffset = 24;
constexpr UInt32 kDataSizeOffset = 8;
constexpr UInt32 kUnknownDataSize = 0xFFFFFFFF;

struct SEncoding {
    UInt32 mEncoding;
    UInt32 mCodecID;
    UInt8 mBits;
};

// Maps the header's encoding numbers to codec and bit depth, in both directions. A codec added
// here must also be accepted by sIsAUCodec and offered in sRegister.
constexpr SEncoding kEncodings[] = {
    {1, 'ulaw', 16}, {2, 'NONE', 8}, {3, 'NONE', 16}, {4, 'NONE', 24}, {5, 'NONE', 32}, {27, 'alaw', 16},
};

const SEncoding* sFindEncoding(UInt32 encoding)
{
    for (const SEncoding& entry : kEncodings)
        if (entry.mEncoding == encoding)
            return &entry;
    return nullptr;
}

// The bit depth decides only among the 'NONE' entries; 'ulaw' and 'alaw' match by codec alone. So
// 'NONE' with 24 bits gives 4, and 'alaw' gives 27 at any depth. 0 means no match, as no entry
// uses it.
UInt32 sGetEncoding(UInt32 codecID, UInt8 bits)
{
    for (const SEncoding& entry : kEncodings)
        if ((entry.mCodecID == codecID) && ((codecID != 'NONE') || (entry.mBits == bits)))
            return entry.mEncoding;
    return 0;
}

struct SHeader {
    UInt64 mDataStart;
    UInt64 mDataSize;
    const SEncoding* mEncoding;
    UInt32 mChannels;
    UInt32 mSampleRate;
};

// False refuses the file. The data run to the end of the file when the size is unknown or too large.
bool sReadHeader(CMediaFileBytes& bytes, SHeader& header)
{
    UInt8 fields[kLeastDataOffset];
    if (!bytes.read(0, fields, sizeof(fields)) || (Host::getFourCharCode(fields) != '.snd'))
        return false;
    header.mDataStart = Host::getBigEndian32(fields + 4);
    header.mDataSize = Host::getBigEndian32(fields + 8);
    header.mEncoding = sFindEncoding(Host::getBigEndian32(fields + 12));
    header.mSampleRate = Host::getBigEndian32(fields + 16);
    // Only the low 16 bits are kept, which is what the UInt16 cast in sIdentifyFromBytes can hold.
    header.mChannels = Host::getBigEndian32(fields + 20) & 0xFFFF;
    if ((header.mDataStart < kLeastDataOffset) || (header.mDataStart > bytes.getSize()) ||
        (header.mEncoding == nullptr) || (header.mSampleRate == 0) || ((header.mChannels & 0xFF) == 0))
        return false;
    // Cannot wrap below zero, because a data start past the end of the file was refused above.
    UInt64 available = bytes.getSize() - header.mDataStart;
    // An unknown size is a legal value and not noted as a repair. In a file of 1000 bytes with
    // data at 28, a stored size of 2000 is noted and cut to 972.
    if ((header.mDataSize != kUnknownDataSize) && (header.mDataSize > available))
        bytes.noteRepairedSize('data', header.mDataSize, available);
    if ((header.mDataSize == kUnknownDataSize) || (header.mDataSize > available))
        header.mDataSize = available;
    return true;
}

}

// MARK: Internals

// The audio's bytes, without codec data.
CAUMediaFile::CAUMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new SMediaFileAudioBytes(*this))
{
}

CAUMediaFile::~CAUMediaFile()
{
    delete mInternals;
}

// MARK: Identification

bool CAUMediaFile::sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;
    CMediaFileBytes bytes(reader, 0);
    return sIdentifyFromBytes(bytes, info, markup);
}

bool CAUMediaFile::sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    bytes.logRepairsAs("AU Media File");
    SHeader header;
    if (!sReadHeader(bytes, header))
        return false;

    // Cleared only once the header is accepted, so a file refused by its header leaves the
    // caller's info as it was. A decoder failure further down leaves it without tracks.
    info.removeAllTrackMediaInfos();
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setChannels((UInt16) header.mChannels);
    track.setBigEndian(true);
    track.setOffsetBinary(false);
    track.setSampleRate((Float32) header.mSampleRate);
    track.setCodecTypeID(header.mEncoding->mCodecID);
    track.setBitDepth(header.mEncoding->mBits);
    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder(header.mEncoding->mCodecID));
    // The range below keeps a pointer to this empty vector, so it must live as long as the range.
    std::vector<UInt8> noCodecData;
    SMediaFileDataRange range{bytes.getSource(), header.mDataStart, header.mDataSize, 0, UINT64_MAX, &noCodecData};
    // The callbacks go in before setupForDecode, which is asked for the duration and bit rate and
    // may need the audio bytes for them.
    if (decoder != nullptr)
        decoder->setDecodeCallbacks(range.getCallbacks());
    if ((decoder == nullptr) ||
        (decoder->setupForDecode(track, CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate, nullptr) != kNoError)) {
        info.removeAllTrackMediaInfos();
        return false;
    }
    info.setFileTypeID('.snd');
    return true;
}

// MARK: Reading

SError CAUMediaFile::prepareForRead()
{
    // The test after the assertion still returns an error where assertions do not stop the
    // program.
    AssertFailIf(isWriting());
    if (isWriting())
        return kParameterError;
    SError error = open(CFileX::kOpenModeRead);
    if (error != kNoError)
        return error;

    // The header is parsed again from the opened file, so the range does not depend on what
    // identification found earlier.
    CMediaFileBytes bytes(*this, 0);
    SHeader header;
    if (!sReadHeader(bytes, header))
        return kMediaFileCouldNotReadAudioTrackError;
    // Set before the base class goes on, since the per-track overload hands the codec callbacks on
    // this range.
    mInternals->setRange(header.mDataStart, header.mDataSize);

    return CMediaFile::prepareForRead();
}

SError CAUMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return prepareDecodingForRead(track, codec, mInternals->mDataRange.getCallbacks());
}

// MARK: Writing

SError CAUMediaFile::prepareForWrite()
{
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    logCreating("AU");
    SError error = open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;

    // Seven 4-byte fields, 28 bytes in all, matching kHeaderSize. The first zero is the data size
    // at offset 8, patched by completeWriting; the last is the annotation.
    Host::SPayloadBuilder header(Host::EByteOrder::kBigEndian);
    header.fourCharCode('.snd').u32(kHeaderSize).u32(0);
    header.u32(sGetEncoding(track.getCodecTypeID(), track.getBitDepth()));
    // Adding 0.5 before the cast rounds to the nearest whole rate, as the field holds no fraction:
    // 44099.6 becomes 44100.
    header.u32((UInt32) ((Float64) track.getSampleRate(false) + 0.5)).u32(track.getChannelCount()).u32(0);
    error = write(header.mBytes.data(), header.mBytes.size());
    if (error != kNoError)
        return error;

    // Comes after the header write, so that audio bytes land behind the header.
    return CMediaFile::prepareForWrite();
}

SError CAUMediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    // The count kept here is the one completeWriting stores in the header.
    return prepareCountedEncodingForWrite(track, codec, mInternals->mWrittenDataSize);
}

SError CAUMediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return codec.encode(audioData, getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

SError CAUMediaFile::addDataHoleForTesting(UInt64 byteCount)
{
    return mInternals->addDataHole(*this, byteCount);
}

SError CAUMediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    return codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

SError CAUMediaFile::completeWriting(UInt32& nameIndex)
{
    // The base class finishes first: the count must be final before it is stored, and the seek
    // below moves the write position away from the end of the audio.
    SError error = CMediaFile::completeWriting(nameIndex);
    if (error != kNoError)
        return error;
    // A count too large for the field becomes the unknown size: 5,000,000,000 bytes are stored as
    // 0xFFFFFFFF, which sReadHeader takes as running to the end of the file.
    UInt32 size = (UInt32) std::min<UInt64>(mInternals->mWrittenDataSize, kUnknownDataSize);
    SBytes field = Host::SPayloadBuilder(Host::EByteOrder::kBigEndian).u32(size).mBytes;
    error = setPos(CFileX::kPositionFromStart, kDataSizeOffset);
    // Each step runs only if the one before succeeded, so the file is closed here only with its
    // size patched.
    error = (error != kNoError) ? error : write(field.data(), field.size());
    return (error != kNoError) ? error : close();
}

// MARK: Registration

namespace {

bool sIsAUCodec(UInt32 codecID)
{
    return (codecID == 'NONE') || (codecID == 'alaw') || (codecID == 'ulaw');
}

CMediaFile* sCreateForRead(const CFileX& file, const CFileMediaInfo& info)
{
    if ((info.getAudioTrackMediaInfoCount() == 0) || !sIsAUCodec(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()))
        return nullptr;
    return new CAUMediaFile(file, info);
}

CMediaFile* sCreateForWrite(const CFileX& file, const CFileMediaInfo& info)
{
    if ((info.getAudioTrackMediaInfoCount() == 0) || !sIsAUCodec(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()))
        return nullptr;
    auto mediaFile = new CAUMediaFile(file, info);
    // Changes the new object's own info, not the caller's const one. Samples must be big-endian
    // and signed, since the header has no field to say otherwise.
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    track.setBigEndian(true);
    track.setOffsetBinary(false);
    return mediaFile;
}

void sGetExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(CAUMediaFileSettings(fileSettings).getExtension()));
}

void sRegister()
{
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("AU"), 4, CAUMediaFile::sIdentify);
    CMediaFileRegistry::addIDExtension(idInfo, CString("au"));
    CMediaFileRegistry::registerReadMediaFile('.snd', CString("AU"), sCreateForRead);
    CMediaFileWriteInfo* writeInfo =
            CMediaFileRegistry::registerWriteMediaFile('.snd', CString("AU"), sGetExtensions, sCreateForWrite, nullptr);
    writeInfo->mSupportsForcedSampleRate = true;
    CAudioCodecEncodingSettings* pcm = CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'NONE', true);
    if (pcm != nullptr)
        CAudioCodec::addAllPCMChoices(*pcm);
    for (UInt32 codecID : {(UInt32) 'alaw', (UInt32) 'ulaw'})
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, codecID, false);
}

// The comma expression runs registerFileType during static initialization and then yields true;
// the constant exists only for that call.
const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('.snd', sRegister, nullptr), true);

}
