/*
 * Sends each folder import call to a procedure picked at the moment of the call, from one of two
 * process-wide records that start out empty. When neither record has the procedure, the call does
 * nothing.
 */
#include "FolderImportInterface.h"

#include "CArray.h"

namespace {

// The interface's procedure where it set one, else the headless form's.
template <typename T> T sChoose(T SFolderImportInterface::*member)
{
    // The choice is made for each member separately, so a partly filled interface record is
    // completed from the headless one.
    T proc = SFolderImportInterface::sGet().*member;

    return (proc != nullptr) ? proc : SFolderImportInterface::sGetHeadless().*member;
}

} // namespace

SFolderImportInterface& SFolderImportInterface::sGet()
{
    static SFolderImportInterface sInterface;
    return sInterface;
}

SFolderImportInterface& SFolderImportInterface::sGetHeadless()
{
    static SFolderImportInterface sInterface;
    return sInterface;
}

void cancelFolderImport()
{
    if (auto proc = sChoose(&SFolderImportInterface::mCancelFolderImport))
        proc();
}

void addFolderImport(CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>& files)
{
    if (auto proc = sChoose(&SFolderImportInterface::mAddFolderImport))
        proc(library, mode, files);
}

void startFolderImport()
{
    if (auto proc = sChoose(&SFolderImportInterface::mStartFolderImport))
        proc();
}
