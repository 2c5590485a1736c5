// The names of file types and video codecs as the media-info items show them. The media model does not link the
// file types: the media-file registry installs its look-ups during static initialisation, and until then, or in
// a program without file types, every file type is "Unknown" and every video codec has the empty name.

#pragma once

#include "BasicTypes.h"

class CString;

class CMediaFileTypeNames {
public:
    using GetFileTypeNameProc = const CString& (*)(UInt32 fileTypeID);
    // Over every file type.
    using GetVideoCodecNameProc = const CString& (*)(UInt32 codecID);

    static const CString& getFileTypeName(UInt32 fileTypeID);
    static const CString& getVideoCodecName(UInt32 codecID);
    // Called once at start-up, before any other thread runs.
    static void setProcs(GetFileTypeNameProc fileTypeNameProc, GetVideoCodecNameProc videoCodecNameProc);
};
