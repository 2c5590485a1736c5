/*
 * Decides whether a settings tree is kept in memory or in an archive. Each constructor fills one
 * of three fields: an owned root dictionary, a read archive or a write archive. The other methods
 * test the archive pointers to find the root or to choose the kind of a new container.
 */
#include "CDocumentContext.h"

#include "CArchive.h"
#include "CArrayArchiveImplementation.h"
#include "CArrayX.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryX.h"
#include "CReadArchive.h"
#include "CWriteArchive.h"

#include <memory>

struct CDocumentContextInternals {
    // Only this root is owned; the archive pointers below are borrowed and are not deleted with
    // the context.
    std::unique_ptr<CDictionaryX> mRoot;
    CReadArchive* mReadArchive = nullptr;
    CWriteArchive* mWriteArchive = nullptr;
};

CDocumentContext::CDocumentContext() : mInternals(new CDocumentContextInternals)
{
    mInternals->mRoot = std::make_unique<CDictionaryX>();
}

// A copy of every level, so that the context's changes never reach the caller's containers.
CDocumentContext::CDocumentContext(const CDictionaryX& dictionary) : mInternals(new CDocumentContextInternals)
{
    mInternals->mRoot = std::make_unique<CDictionaryX>(CDictionaryCFImplementation::createDeepCopy(dictionary));
}

CDocumentContext::CDocumentContext(CReadArchive& archive) : mInternals(new CDocumentContextInternals)
{
    mInternals->mReadArchive = &archive;
}

CDocumentContext::CDocumentContext(CWriteArchive& archive) : mInternals(new CDocumentContextInternals)
{
    mInternals->mWriteArchive = &archive;
}

CDocumentContext::~CDocumentContext()
{
    delete mInternals;
}

// The pointer stays owned by the context or its archive, so callers must not delete it.
CDictionaryX* CDocumentContext::getRootDictionary() const
{
    if (mInternals->mReadArchive != nullptr)
        return mInternals->mReadArchive->getRootDictionary();
    if (mInternals->mWriteArchive != nullptr)
        return mInternals->mWriteArchive->getRootDictionary();

    return mInternals->mRoot.get();
}

CArrayX CDocumentContext::createArray() const
{
    if (mInternals->mWriteArchive == nullptr)
        return CArrayX();

    return CArrayX(new CArrayArchiveImplementation(mInternals->mWriteArchive->getArchive()),
            CArrayX::kItemTypeReference);
}

CDictionaryX CDocumentContext::createDictionary() const
{
    if (mInternals->mWriteArchive == nullptr)
        return CDictionaryX();

    // The returned handle owns the new implementation, which is bound to the write archive.
    return CDictionaryX(new CDictionaryArchiveImplementation(mInternals->mWriteArchive->getArchive()));
}
