// A bin: a named scratch collection of a search session, filled by hand with assets that live in libraries.
//
// Dictionary form: the collection's (asset references), "uniqueID", "name" and "comment".

#pragma once

#include "CMediaAssetCollection.h"

struct CMediaAssetBinInternals;

class CMediaAssetBin : public CMediaAssetCollection {
public:
    // Empty, with a new ID.
    explicit CMediaAssetBin(const CString& name);
    // A missing "uniqueID" stays empty.
    CMediaAssetBin(const CDictionaryX& dictionary, ResolverProc resolverProc, void* resolverUserData);
    ~CMediaAssetBin() override;

    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;

    const CString& getUniqueID() const;
    const CString& getName() const;
    // Leaves the modified flag alone, as setComment does.
    void setName(const CString& name);
    const CString& getComment() const;
    // Leaves the modified flag alone.
    void setComment(const CString& comment);
    // The name, with " (count)" when asked.
    CString getDisplayName(bool withCount) const;

private:
    CMediaAssetBinInternals* mInternals;
};
