/*
 * Connects native FLAC files to the media file registry, leaving the reading and writing to
 * CCodecStreamMediaFile. Both identification overloads pass sIdentify the FLAC codec as the one
 * candidate. A static initializer hands the registry sRegisterFLACMediaFile, which in turn
 * registers the identifier, the creator and the settings.
 */
#include "CFLACMediaFile.h"

#include "CAudioTrackMediaInfo.h"
#include "CFLACAudioCodec.h"
#include "CFLACMediaFileSettings.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "MediaFormatSettingsUI.h"

CFLACMediaFile::CFLACMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CCodecStreamMediaFile(file, fileMediaInfo, "FLAC Media File", false)
{
}

bool CFLACMediaFile::sIsFLACFile(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    return sIdentify(file, info, {CFLACAudioCodec::kCodecID}, false, kFileTypeID);
}

bool CFLACMediaFile::sIsFLACFile(const CByteSource& source, CFileMediaInfo& info,
                                 CMediaFileMetadata& markup)
{
    return sIdentify(source, info, {CFLACAudioCodec::kCodecID}, false, kFileTypeID);
}

namespace {

CMediaFile* sCreateFLACMediaFile(const CFileX& file, const CFileMediaInfo& info)
{
    // The count is tested first because && stops there: an info without audio tracks has no track
    // 0 to ask for its codec type. The same creator serves reading and writing, so a track of
    // another codec gives null in both cases.
    bool isFLAC = (info.getAudioTrackMediaInfoCount() != 0) &&
                  (info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == CFLACAudioCodec::kCodecID);

    return isFLAC ? new CFLACMediaFile(file, info) : nullptr;
}

void sGetFLACExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(CFLACMediaFileSettings(fileSettings).getExtension()));
}

void sRegisterFLACMediaFile()
{
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("FLAC"), 3, CFLACMediaFile::sIsFLACFile);
    CMediaFileRegistry::addIDExtension(idInfo, CString("flac"));
    CMediaFileRegistry::registerReadMediaFile(CFLACMediaFile::kFileTypeID, CString("FLAC"), sCreateFLACMediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
            CFLACMediaFile::kFileTypeID, CString("FLAC"), sGetFLACExtensions, sCreateFLACMediaFile,
            sFLACMediaFileSettingsProc);
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, CFLACAudioCodec::kCodecID, true);
}

// The comma operator makes the constant true whatever the call returns; it exists so that the call
// runs during static initialization.
const bool sIsAnnounced =
        (CMediaFileRegistry::registerFileType(CFLACMediaFile::kFileTypeID, sRegisterFLACMediaFile, nullptr), true);

}
