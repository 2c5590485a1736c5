/*
 * Ties an archive to a root dictionary whose implementation streams into it, and forwards the
 * public calls to the two. A caller opens the archive, sets values in the root and closes it; the
 * destructor frees both.
 */
#include "CWriteArchive.h"

#include "CArchive.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryX.h"

struct CWriteArchiveInternals {
    // One template serves both destinations, a file and a byte buffer. The initialisers depend on
    // the member order: archive, then implementation, then root.
    template <typename T> CWriteArchiveInternals(T& destination, UInt32 options, UInt32 widthCode) :
            mArchive(destination, options, widthCode),
            mRootImplementation(new CDictionaryArchiveImplementation(mArchive)), mRoot(mRootImplementation)
    {
    }

    CArchive mArchive;
    // Owned by the root dictionary, which goes before the archive its implementation refers to.
    CDictionaryArchiveImplementation* mRootImplementation;
    CDictionaryX mRoot;
};

CWriteArchive::CWriteArchive(const CFileX& file, UInt32 options, UInt32 widthCode) :
        mInternals(new CWriteArchiveInternals(file, options, widthCode))
{
}

CWriteArchive::CWriteArchive(CData& data, UInt32 options, UInt32 widthCode) :
        mInternals(new CWriteArchiveInternals(data, options, widthCode))
{
}

CWriteArchive::~CWriteArchive()
{
    delete mInternals;
}

SError CWriteArchive::open()
{
    return mInternals->mArchive.openWriteArchive();
}

CDictionaryX* CWriteArchive::getRootDictionary() const
{
    return &mInternals->mRoot;
}

SError CWriteArchive::beginRootData(const CString& key, UInt64 length)
{
    // Goes to the implementation directly, because the entry is announced by its length before its
    // bytes exist.
    return mInternals->mRootImplementation->beginData(key, length);
}

SError CWriteArchive::close()
{
    // The root is passed in here because it is written last, after the objects it refers to.
    return mInternals->mArchive.closeWriteArchive(mInternals->mRoot);
}

CArchive& CWriteArchive::getArchive() const
{
    return mInternals->mArchive;
}
