/*
 * Answers name look-ups by forwarding them to two installed function pointers, with a fixed text
 * as the answer while a pointer is null.
 */
#include "CMediaFileTypeNames.h"

#include "CString.h"

namespace {

// Constant-initialised, so a registration during static initialisation finds them ready.
CMediaFileTypeNames::GetFileTypeNameProc sFileTypeNameProc = nullptr;
CMediaFileTypeNames::GetVideoCodecNameProc sVideoCodecNameProc = nullptr;

}

const CString& CMediaFileTypeNames::getFileTypeName(UInt32 fileTypeID)
{
    // The look-up returns a reference, so the fallback needs storage that outlives the call.
    static const CString sUnknownName("Unknown");

    return (sFileTypeNameProc != nullptr) ? sFileTypeNameProc(fileTypeID) : sUnknownName;
}

const CString& CMediaFileTypeNames::getVideoCodecName(UInt32 codecID)
{
    return (sVideoCodecNameProc != nullptr) ? sVideoCodecNameProc(codecID) : CString::mEmpty;
}

void CMediaFileTypeNames::setProcs(GetFileTypeNameProc fileTypeNameProc, GetVideoCodecNameProc videoCodecNameProc)
{
    // Passing null brings the fallback names back.
    sFileTypeNameProc = fileTypeNameProc;
    sVideoCodecNameProc = videoCodecNameProc;
}
