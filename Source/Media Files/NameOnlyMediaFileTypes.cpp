// File types known by name only, so that media info, the database and the interface can name assets of these
// types: none of them is identified, read or written. DSD files are recorded as a type without even a name, so
// their assets show "Unknown".

#include "CMediaFileRegistry.h"

namespace {

bool sIdentifyNothing(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    return false;
}

CMediaFile* sCreateNothing(const CFileX& file, const CFileMediaInfo& info)
{
    return nullptr;
}

void sRegisterAMR()
{
    CString name("AMR (Narrowband)");
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(name, 4, sIdentifyNothing);
    CMediaFileRegistry::addIDExtension(idInfo, CString("amr"));
    CMediaFileRegistry::registerReadMediaFile('samr', name, sCreateNothing);
}

void sRegisterMovie()
{
    CMediaFileRegistry::registerReadMediaFile('MooV', CString("Quicktime Movie"), sCreateNothing);
}

void sRegisterNothing() {}

const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('samr', sRegisterAMR, nullptr),
                           CMediaFileRegistry::registerFileType('MooV', sRegisterMovie, nullptr),
                           CMediaFileRegistry::registerFileType('DSD ', sRegisterNothing, nullptr), true);

}
