/*
 * Lists folders and replaces files through the host workspace. The three listing methods share
 * sList, which reads all items first and then sorts them into the arrays it was given, adding to
 * what these already hold. Paths cross to the host as POSIX strings, and its error numbers come
 * back under the 'NSEr' code. Failures are logged here with the item concerned before the caller
 * gets an error.
 */
#include "CFilesystem.h"

#include "CWorkspace.h"
#include "FilesystemReporting.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string sGetPOSIXPath(const CFilesystemPath& path)
{
    return std::string(path.getPath(CFilesystemPath::kStylePOSIX).getCString());
}

// Names that are not valid UTF-8 cannot be named by a path of ours; they are passed over like unreadable items.
TOptional<CString> sGetName(const std::string& bytes)
{
    // Converting to CString and back must give the same bytes. If it does not, a path built from
    // the name would point to some other item or to none.
    CString name(bytes.c_str(), -1, CString::kEncodingUTF8);
    if (std::strcmp(name.getCString(), bytes.c_str()) != 0)
        return TOptional<CString>();

    return TOptional<CString>(name);
}

// The caller's arrays change only when the whole listing has been read.
SError sList(const CFolder& folder, TNArray<CFolder>* folders, TNArray<CFile>* files)
{
    std::vector<Host::CWorkspace::SFolderItem> items;
    int32_t errorCode = 0;
    if (!Host::CWorkspace::getFolderContents(sGetPOSIXPath(folder.getFilesystemPath()), items, &errorCode))
        return makeError('NSEr', (UInt32) errorCode);

    for (const Host::CWorkspace::SFolderItem& item : items) {
        TOptional<CString> name = sGetName(item.mName);
        if (!name.hasValue())
            continue;
        CFilesystemPath path = folder.getFilesystemPath().getPathByAppendingComponent(*name);
        // A null array means that kind is not wanted: with folders null, a directory fails both
        // tests and is dropped.
        if (item.mIsDirectory && (folders != nullptr))
            folders->add(CFolder(path));
        else if (!item.mIsDirectory && (files != nullptr))
            files->add(CFile(path));
    }

    return kNoError;
}

} // namespace

SError CFilesystem::getFolders(const CFolder& folder, TNArray<CFolder>& folders)
{
    SError error = sList(folder, &folders, nullptr);

    return (error != kNoError) ? LogItemErrorCode(error, CString("getting folders"), folder) : kNoError;
}

SError CFilesystem::getFiles(const CFolder& folder, TNArray<CFile>& files)
{
    SError error = sList(folder, nullptr, &files);

    return (error != kNoError) ? LogItemErrorCode(error, CString("getting files"), folder) : kNoError;
}

SError CFilesystem::getFoldersFiles(const CFolder& folder, TNArray<CFolder>& folders, TNArray<CFile>& files)
{
    SError error = sList(folder, &folders, &files);

    return (error != kNoError) ? LogItemErrorCode(error, CString("getting folders and files"), folder) : kNoError;
}

SError CFilesystem::replace(const CFile& replacementFile, const CFile& replacedFile)
{
    // Both change: the replacement moves, the replaced file goes.
    int32_t errorCode = 0;
    // A lock on either file stops the replacement with EPERM before the host is called, so neither
    // file has been touched.
    SError error = (replacementFile.isLocked() || replacedFile.isLocked()) ? makePOSIXError(EPERM) : kNoError;
    if ((error == kNoError) &&
            !Host::CWorkspace::replaceItem(sGetPOSIXPath(replacedFile.getFilesystemPath()),
                    sGetPOSIXPath(replacementFile.getFilesystemPath()), &errorCode))
        error = makeError('NSEr', (UInt32) errorCode);
    if (error == kNoError)
        return kNoError;

    LogItemErrorCode(error, CString("replacing file"), replacementFile);
    // The error is logged against the replacement, so the other file of the pair is added as an
    // indented line below it.
    replacedFile.logAsError(CString::mSpaceX4);

    return error;
}
