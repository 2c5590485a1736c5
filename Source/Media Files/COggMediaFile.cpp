#include "COggMediaFile.h"

#include "CAudioCodecEncodingSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CFLACAudioCodec.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "COggMediaFileSettings.h"
#include "CVorbisAudioCodec.h"

#include <cstring>

COggMediaFile::COggMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CCodecStreamMediaFile(file, fileMediaInfo, "Ogg Media File", true)
{
}

bool COggMediaFile::sIsOggFile(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    CFileX reader(file);
    char signature[4];
    if ((reader.open(CFileX::kOpenModeRead) != kNoError) || (reader.readData(signature, 4) != kNoError) ||
        (std::memcmp(signature, "OggS", 4) != 0))
        return false;

    return sIdentify(file, info, {CVorbisAudioCodec::kCodecID, CFLACAudioCodec::kCodecID}, true, kFileTypeID);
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
    return sIsOggCodec(info) ? new COggMediaFile(file, info) : nullptr;
}

void sGetOggExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(COggMediaFileSettings(fileSettings).getExtension()));
}

void sRegisterOggMediaFile()
{
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("Ogg"), 3, COggMediaFile::sIsOggFile);
    CMediaFileRegistry::addIDExtension(idInfo, CString("ogg"));
    CMediaFileRegistry::registerReadMediaFile(COggMediaFile::kFileTypeID, CString("Ogg"), sCreateOggMediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
            COggMediaFile::kFileTypeID, CString("Ogg"), sGetOggExtensions, sCreateOggMediaFile, nullptr);
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, CVorbisAudioCodec::kCodecID, true);
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, CFLACAudioCodec::kCodecID, false);
}

const bool sIsAnnounced =
        (CMediaFileRegistry::registerFileType(COggMediaFile::kFileTypeID, sRegisterOggMediaFile, nullptr), true);

}
