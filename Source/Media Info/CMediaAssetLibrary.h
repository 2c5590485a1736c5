// A library: a folder imported into the database, owning and numbering the assets found in it. The folder is the
// base of its assets' file names; its availability tells whether that folder can be reached now. Numbers are
// taken from any thread.
//
// Dictionary form read: "name" and "locationPath" (the folder's POSIX path). An asset reference, which identifies
// an asset across documents: "libraryName" (the folder's name) and "objectID" (UInt64, the asset's number).

#pragma once

#include "CMediaAssetCollection.h"

class CFolderX;
class CString;
struct CMediaAssetLibraryInternals;

class CMediaAssetLibrary : public CMediaAssetCollection {
public:
    CMediaAssetLibrary(CMediaAssetLibrary* parent, const CDictionaryX& dictionary, UInt32 mode);
    ~CMediaAssetLibrary() override;

    // Marks the parent too.
    void setModified(bool modified) override;

    CMediaAssetLibrary* getParent() const;
    const CString& getName() const;
    // The name, with the count followed by " (", the number of assets and ")".
    CString getDisplayName(bool withCount) const;
    const CFolderX& getFolder() const;
    // 1 when the folder exists, else 0, as of the last update.
    UInt32 getAvailability() const;
    void updateAvailability();
    // The next number, from 1 up; never the same twice.
    UInt32 takeNextAssetNumber();

    CDictionaryX getMediaAssetReference(const CMediaAsset* mediaAsset) const;
    CDictionaryX getMediaAssetReference(const CMediaAsset* mediaAsset, const CDocumentContext& documentContext) const;

private:
    CMediaAssetLibraryInternals* mInternals;
};
