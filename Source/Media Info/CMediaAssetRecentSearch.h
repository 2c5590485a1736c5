// A recent search of a search session: its text and the assets it found, which live in libraries.
//
// Dictionary form: the collection's (asset references), "uniqueID", "searchString" and "comment".

#pragma once

#include "CMediaAssetCollection.h"

struct CMediaAssetRecentSearchInternals;

class CMediaAssetRecentSearch : public CMediaAssetCollection {
public:
    // Empty, with a new ID.
    explicit CMediaAssetRecentSearch(const CString& searchString);
    // A missing "uniqueID" stays empty.
    CMediaAssetRecentSearch(const CDictionaryX& dictionary, ResolverProc resolverProc, void* resolverUserData);
    ~CMediaAssetRecentSearch() override;

    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;

    const CString& getUniqueID() const;
    const CString& getSearchString() const;
    const CString& getComment() const;
    void setComment(const CString& comment);
    // The search text, with " (count)" when asked.
    CString getDisplayName(bool withCount) const;

private:
    CMediaAssetRecentSearchInternals* mInternals;
};
