// A library: a folder imported into the database, owning and numbering the assets found in it, with one child
// library per imported subfolder. The folder is the base of its assets' file names; its availability tells
// whether that folder can be reached now. Numbers are taken from any thread. Deleting a library takes it out of
// its parent and deletes its children and assets with it.
//
// Dictionary form: the collection's (full asset dictionaries; older: "objects"), "name", "folderName" (the
// folder's last path component), for a top-level library "locationBookmarkData" and "locationPath" (older
// files: "locationAlias"), and "childLibraries". A stored path that names no folder here (an HFS path, one
// holding ':' and not starting with '/') leaves the library without a folder and is written back unchanged.
//
// An asset reference: "libraryName" (the tree path by folder names, joined by a backslash), "objectID" (UInt64,
// the asset's number; 0 names nothing) and "libraryLocationPath" (the top-level folder's POSIX path), which
// tells apart top-level folders of the same name. A unique key: the same tree path, a tab, and the asset's first
// file name or, without files, its CD track text ('DBdt').

#pragma once

#include "CMediaAssetCollection.h"

class CFolderX;
class CString;
template <typename T> class TPtrArray;
struct CMediaAssetLibraryInternals;

class CMediaAssetLibrary : public CMediaAssetCollection {
public:
    using Libraries = TPtrArray<CMediaAssetLibrary*>;
    using FilterProc = bool (*)(const CMediaAsset* mediaAsset, void* userData);

    enum : UInt32 {
        // Read from a database file: the assets' tracks leave their stored codec settings unread.
        kModeFromDatabase = 1,
        // Resolve the stored bookmark (or alias) before the path.
        kModeResolveBookmark = 2,
    };

    // The mode passes on to the children and the assets. A child is not added to the parent here: see
    // addChildLibrary.
    CMediaAssetLibrary(CMediaAssetLibrary* parent, const CDictionaryX& dictionary, UInt32 mode);
    ~CMediaAssetLibrary() override;

    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    // Marks every ancestor too, and so does a reset.
    void setModified(bool modified) override;
    void addMediaAsset(CMediaAsset* mediaAsset) override;
    void addMediaAssets(const CMediaAssetArray& mediaAssets) override;
    void removeMediaAsset(CMediaAsset* mediaAsset) override;
    void removeMediaAssets(const CMediaAssetArray& mediaAssets) override;
    void removeAllMediaAssets() override;

    CMediaAssetLibrary* getParent() const;
    CMediaAssetLibrary* getRootLibrary() const;
    // Kept for callers that name the top of the tree so.
    CMediaAssetLibrary* getTopLibrary() const { return getRootLibrary(); }
    UInt32 getChildCount() const;
    // Past the end is a programming error.
    CMediaAssetLibrary* getChildAtIndex(UInt32 index) const;
    const CString& getName() const;
    void setName(const CString& name);
    // The name, with the count of assets when asked: "Foley (12)".
    CString getDisplayName(bool withCount, bool countDescendants) const;
    // The components (names when asked and not empty, else folder names) from below stopAt (the top for null)
    // down to this library, joined by the separator: "/" for names and a backslash for folders when empty.
    CString getTreePath(const CMediaAssetLibrary* stopAt, bool useNames, const CString& separator) const;

    // Without a folder here (see above), none.
    const CFolderX& getFolder() const;
    // The folder's last path component, or the stored one.
    const CString& getFolderName() const;
    // The folder's path, as getFolder().getPath() gives it.
    const CString& getFolderPath() const;
    // Re-roots the children whose folder (by folder name, else by name) exists below the new folder.
    void setLocation(const CFolderX& folder);
    // 1 when the folder exists, else 0, as of the last update.
    UInt32 getAvailability() const;
    // This library, its descendants and the assets of each.
    void updateAvailability();
    // The next number, from 1 up; never the same twice.
    UInt32 takeNextAssetNumber();

    // Own assets, then each child's, depth first; those the filter accepts when one is given.
    CMediaAssetArray getAllMediaAssets(FilterProc filterProc = nullptr, void* userData = nullptr) const;
    UInt32 getTotalMediaAssetCount() const;
    CMediaAssetLibrary* addChildLibrary(const CDictionaryX& dictionary, UInt32 mode);
    // Case-sensitive.
    CMediaAssetLibrary* findChildByFolderName(const CString& folderName) const;
    CMediaAssetLibrary* findLibraryForFolder(const CFolderX& folder);
    // Components select children by name; with firstIsSelf the first must be this library's name.
    CMediaAssetLibrary* findDescendantByNamePath(const CString& path, bool firstIsSelf, const CString& separator);
    // Adds the dictionary's assets that match none held (by number, first file name or CD track text).
    void mergeMediaAssets(const CDictionaryX& dictionary, UInt32 mode);
    CMediaAsset* findMatchingMediaAsset(const CDictionaryX& assetDictionary) const;
    CMediaAsset* findMediaAssetByNumber(UInt32 number) const;

    CDictionaryX getMediaAssetReference(const CMediaAsset* mediaAsset) const;
    CDictionaryX getMediaAssetReference(const CMediaAsset* mediaAsset, const CDocumentContext& documentContext) const;

    // Over top-level libraries. Tree paths are split at tabs when they hold one, else at backslashes; among the
    // top-level libraries of that folder name, the one at locationPath when it is given, else the first below
    // which the walk succeeds.
    static CMediaAssetLibrary* findLibraryByName(const CString& name, const Libraries& libraries);
    static CMediaAssetLibrary* findLibraryByTreePath(const CString& path, const Libraries& libraries,
            const CString& locationPath);
    static CMediaAsset* resolveMediaAssetReference(const CDictionaryX& reference, const Libraries& libraries);
    // A resolver for collections over a Libraries list.
    static CMediaAsset* sResolveMediaAssetReference(const CDictionaryX& reference, void* libraries);
    // Logs and gives null for a key that does not have two tab-separated fields.
    static CMediaAsset* getMediaAssetByUniqueKey(const CString& key, const Libraries& libraries);
    static CFolderX sGetLocationFromDictionary(const CDictionaryX& dictionary, bool resolveBookmark);
    static CString sGetFolderNameFromDictionary(const CDictionaryX& dictionary);
    // The dictionary key of the library's folder name, which a child made in its folder is given.
    static const CString mFolderNameKey;
    static bool sCheckMediaAssetFilename(const CMediaAsset* mediaAsset, void* name);
    static bool sCheckMediaAssetCDTrackIndex(const CMediaAsset* mediaAsset, void* text);

private:
    void readLocation(const CDictionaryX& dictionary, UInt32 mode);
    void addMediaAssetsFromDictionary(const CDictionaryX& dictionary, UInt32 mode, bool onlyNew);
    void noteAssetNumber(UInt32 number);
    CMediaAssetLibrary* findChildByName(const CString& name) const;

    CMediaAssetLibraryInternals* mInternals;
};
