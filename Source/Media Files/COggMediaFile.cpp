/*
 * Ties Ogg streams to the media file registry and leaves the audio itself to the codecs.
 * Identification first checks the four signature bytes, then passes the file or byte source with
 * the codec list to the inherited sIdentify. Creation, for reading and writing alike, accepts only
 * a first track of one of those codecs. A static initialiser at the end announces the type, with a
 * callback that enters the details.
 */
#include "COggMediaFile.h"

#include "CAudioCodecEncodingSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CFLACAudioCodec.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "COggMediaFileSettings.h"
#include "CMediaFileBytes.h"
#include "CVorbisAudioCodec.h"
#include "MediaFormatSettingsUI.h"

#include <cstring>

COggMediaFile::COggMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CCodecStreamMediaFile(file, fileMediaInfo, "Ogg Media File", true)
{
}

namespace {

constexpr std::initializer_list<UInt32> kOggCodecIDs = {CVorbisAudioCodec::kCodecID, CFLACAudioCodec::kCodecID};

bool sHasSignature(const char* bytes)
{
    // Compares exactly four bytes and needs no terminator, so callers must have filled all four
    // first.
    return std::memcmp(bytes, "OggS", 4) == 0;
}

}

bool COggMediaFile::sIsOggFile(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    CFileX reader(file);
    char signature[4];
    // The order matters: the signature is looked at only after the read has succeeded, as the
    // array is uninitialised until then.
    if ((reader.open(CFileX::kOpenModeRead) != kNoError) || (reader.readData(signature, 4) != kNoError) ||
        !sHasSignature(signature))
        return false;

    return sIdentify(file, info, kOggCodecIDs, true, kFileTypeID);
}

bool COggMediaFile::sIsOggFile(const CByteSource& source, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    char signature[4];
    UInt64 filePosition = UINT64_MAX;
    // The size test comes first, so a source under 4 bytes is refused without a read.
    if ((source.getSize() < 4) || (source.read(0, signature, 4, filePosition) != kNoError) ||
        !sHasSignature(signature))
        return false;

    return sIdentify(source, info, kOggCodecIDs, true, kFileTypeID);
}

namespace {

bool sIsOggCodec(const CFileMediaInfo& info)
{
    if (info.getAudioTrackMediaInfoCount() == 0)
        return false;
    UInt32 codecID = info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID();

    return (codecID == CVorbisAudioCodec::kCodecID) || (codecID == CFLACAudioCodec::kCodecID);
}

CMediaFile* sCreateOggMediaFile(const CFileX& file, const CFileMediaInfo& info)
{
    // A null result declines the file: no audio track, or a first track of another codec.
    return sIsOggCodec(info) ? new COggMediaFile(file, info) : nullptr;
}

void sGetOggExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(COggMediaFileSettings(fileSettings).getExtension()));
}

void sRegisterOggMediaFile()
{
    // The callback's parameter type selects which sIsOggFile overload is registered.
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("Ogg"), 3, COggMediaFile::sIsOggFile);
    CMediaFileRegistry::addIDExtension(idInfo, CString("ogg"));
    CMediaFileRegistry::registerReadMediaFile(COggMediaFile::kFileTypeID, CString("Ogg"), sCreateOggMediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
            COggMediaFile::kFileTypeID, CString("Ogg"), sGetOggExtensions, sCreateOggMediaFile,
            sOggMediaFileSettingsProc);
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, CVorbisAudioCodec::kCodecID, true);
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, CFLACAudioCodec::kCodecID, false);
}

// The comma operator drops the call's result and yields true; the constant exists so that the
// registration runs during static initialisation.
const bool sIsAnnounced =
        (CMediaFileRegistry::registerFileType(COggMediaFile::kFileTypeID, sRegisterOggMediaFile, nullptr), true);

}
