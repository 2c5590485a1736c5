/*
 * Treats a folder as a value around a shared, reference-counted path, and takes its name, parent,
 * order, equality and hash from the path's text without asking the disk. Copies share the
 * internals until setFilesystemPath gives one of them a new path. A static object registers the
 * texts of the two folder errors.
 */
#include "CFolder.h"

#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "TReferenceCountable.h"

struct CFolderInternals : public TCopyOnWriteReferenceCountable<CFolderInternals> {
    CFolderInternals(const CFilesystemPath& filesystemPath) : mFilesystemPath(filesystemPath) {}

    CFilesystemPath mFilesystemPath;
};

namespace {

// Before main, so that reports made while other units initialise find their texts.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CFolder::registerErrorMessages(); }
} sErrorMessagesRegistration;

} // namespace

CFolder::CFolder(const CFilesystemPath& filesystemPath) : mInternals(new CFolderInternals(filesystemPath))
{
}

CFolder::CFolder(const CFolder& other) : mInternals(other.mInternals->addReference())
{
}

CFolder::~CFolder()
{
    mInternals->removeReference();
}

const CFilesystemPath& CFolder::getFilesystemPath() const
{
    return mInternals->mFilesystemPath;
}

CString CFolder::getName() const
{
    return mInternals->mFilesystemPath.getLastComponent();
}

CFolder CFolder::getParentFolder() const
{
    // Only the text is cut, "/a/b" to "/a"; whether such a folder exists is not checked.
    return CFolder(mInternals->mFilesystemPath.getPathByDeletingLastComponent());
}

SInt32 CFolder::compareByName(const CFolder& other) const
{
    return getName().compareTo(other.getName(), CString::kCompareDefault);
}

bool CFolder::operator==(const CFolder& other) const
{
    // Whole paths count here, unlike in compareByName: "/a/x" and "/b/x" are unequal, though their
    // names compare as 0.
    return mInternals->mFilesystemPath == other.mInternals->mFilesystemPath;
}

void CFolder::hashInto(CHasher& hasher) const
{
    mInternals->mFilesystemPath.hashInto(hasher);
}

void CFolder::logAsError(const CString& prefix) const
{
    CLogServices::logErrorText(
            prefix + CString("Folder: ") + mInternals->mFilesystemPath.getPath(CFilesystemPath::kStylePOSIX));
}

void CFolder::registerErrorMessages()
{
    CErrorRegistry::registerMessage(kFolderDoesNotExistError, CString("Folder Does Not Exist"));
    CErrorRegistry::registerMessage(kFolderAlreadyExistsError, CString("Folder Already Exists"));
}

void CFolder::setFilesystemPath(const CFilesystemPath& filesystemPath)
{
    // Internals that may be written to come first; assigning straight away would also move the
    // copies that share the old ones.
    mInternals = mInternals->prepareForWrite();
    mInternals->mFilesystemPath = filesystemPath;
}
