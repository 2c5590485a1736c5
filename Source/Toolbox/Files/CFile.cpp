/*
 * Answers questions about a file's name, parent, order, equality and hash from the text of its
 * path, without asking the disk. The path sits in reference-counted internals: copying takes a
 * reference and the destructor gives it back. The path changes only through setFilesystemPath,
 * which first asks for internals it may write to. A static object registers the texts for this
 * class's error codes and for some system ones.
 */
#include "CFile.h"

#include "CErrorRegistry.h"
#include "CFolder.h"
#include "CLogServices.h"
#include "TReferenceCountable.h"

#include <iterator>

struct CFileInternals : public TCopyOnWriteReferenceCountable<CFileInternals> {
    CFileInternals(const CFilesystemPath& filesystemPath) : mFilesystemPath(filesystemPath) {}

    CFilesystemPath mFilesystemPath;
};

namespace {

// Before main, so that reports made while other units initialise find their texts.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CFile::registerErrorMessages(); }
} sErrorMessagesRegistration;

} // namespace

CFile::CFile(const CFilesystemPath& filesystemPath) : mInternals(new CFileInternals(filesystemPath))
{
}

CFile::CFile(const CFile& other) : mInternals(other.mInternals->addReference())
{
}

CFile::~CFile()
{
    mInternals->removeReference();
}

const CFilesystemPath& CFile::getFilesystemPath() const
{
    // The reference points into the internals, so a caller must not keep it beyond this object's
    // life or across a change of its path.
    return mInternals->mFilesystemPath;
}

CString CFile::getName() const
{
    return mInternals->mFilesystemPath.getLastComponent();
}

CString CFile::getNameWithoutExtension() const
{
    return mInternals->mFilesystemPath.getLastComponentByDeletingExtension();
}

CFolder CFile::getParentFolder() const
{
    return CFolder(mInternals->mFilesystemPath.getPathByDeletingLastComponent());
}

SInt32 CFile::compareByName(const CFile& other) const
{
    return getName().compareTo(other.getName(), CString::kCompareDefault);
}

bool CFile::operator==(const CFile& other) const
{
    return mInternals->mFilesystemPath == other.mInternals->mFilesystemPath;
}

void CFile::hashInto(CHasher& hasher) const
{
    mInternals->mFilesystemPath.hashInto(hasher);
}

void CFile::logAsError(const CString& prefix) const
{
    // A name may hold a line break.
    CLogServices::logErrorText(prefix + CString("File: ") +
            CLogServices::getValueText(mInternals->mFilesystemPath.getPath(CFilesystemPath::kStylePOSIX)));
}

void CFile::registerErrorMessages()
{
    static const char* sTexts[] = {"File Does Not Exist", "File Is Open", "Is Not Open", "Is Not Found",
            "Unable to reveal in Finder", "Unable to read", "Unable to write"};
    // Codes count from 1 and the array from 0: text 0 belongs to kFileDoesNotExistError (1), text
    // 6 to kFileUnableToWriteError (7). A new text must therefore take the same place as its
    // constant in the header.
    for (UInt32 i = 0; i < std::size(sTexts); i++)
        CErrorRegistry::registerMessage(makeError('FILE', i + 1), CString(sTexts[i]));
    // What a user can do something about; the system's own text follows each.
    static const struct {
        int mCode;
        const char* mText;
    } sPOSIXTexts[] = {
            {ENOSPC, "The disk is full"},
            {EDQUOT, "The disk space allowed to this user is used up"},
            {EROFS, "The disk is read-only"},
            {EACCES, "The folder or the file is read-only, or closed to this user"},
    };
    for (const auto& text : sPOSIXTexts)
        CErrorRegistry::registerMessage(makePOSIXError(text.mCode), CString(text.mText));
}

void CFile::setFilesystemPath(const CFilesystemPath& filesystemPath)
{
    // The pointer must be replaced before the assignment: copies may share the old internals, and
    // writing to those would change their path as well.
    mInternals = mInternals->prepareForWrite();
    mInternals->mFilesystemPath = filesystemPath;
}
