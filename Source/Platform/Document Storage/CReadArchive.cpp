/*
 * Joins an archive, the implementation that reads its root and the dictionary handed to callers in
 * one internals object. The constructors pass on the source, open lets the archive fill the root
 * implementation, and getRootDictionary returns a pointer that dies with this object.
 */
#include "CReadArchive.h"

#include "CArchive.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryX.h"

struct CReadArchiveInternals {
    template <typename... T> explicit CReadArchiveInternals(const T&... source) :
            mArchive(source...), mRootImplementation(new CDictionaryArchiveImplementation(mArchive)),
            mRoot(mRootImplementation)
    {
    }

    // Must stay first: members are initialised in declaration order, and the root implementation
    // is constructed from this archive.
    CArchive mArchive;
    // Owned by the root dictionary, which goes before the archive its implementation refers to.
    CDictionaryArchiveImplementation* mRootImplementation;
    CDictionaryX mRoot;
};

CReadArchive::CReadArchive(const CFileX& file, bool isLocked) : mInternals(new CReadArchiveInternals(file, isLocked))
{
}

CReadArchive::CReadArchive(const CData& data) : mInternals(new CReadArchiveInternals(data))
{
}

CReadArchive::CReadArchive(const UInt8* bytes, UInt64 size) : mInternals(new CReadArchiveInternals(bytes, size))
{
}

CReadArchive::~CReadArchive()
{
    delete mInternals;
}

SError CReadArchive::open()
{
    return mInternals->mArchive.openReadArchive(*mInternals->mRootImplementation);
}

CDictionaryX* CReadArchive::getRootDictionary() const
{
    return &mInternals->mRoot;
}

UInt64 CReadArchive::getDecodedByteCount() const
{
    return mInternals->mArchive.getDecodedByteCount();
}
