/*
 * Holds a tree of libraries, each standing for a folder and owning its assets, and finds assets
 * again from stored references. A library reads its location first, then its children, whose
 * folders lie inside its own, and then its assets. A reference consists of a path of folder names
 * and an asset number: the path leads to a library, whose sorted index finds the number. Changing
 * the asset list through the overrides here makes that index stale, and the next lookup by number
 * makes it anew. The modified mark travels from a library up to the root.
 */
#include "CMediaAssetLibrary.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMultiFileMediaInfo.h"
#include "CParallelRuns.h"
#include "CString.h"
#include "CURLCFImplementation.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const CString kNameKey("name");
const CString kLocationBookmarkDataKey("locationBookmarkData");
const CString kLocationPathKey("locationPath");
const CString kLocationAliasKey("locationAlias");
const CString kChildLibrariesKey("childLibraries");
const CString kMediaAssetsKey("mediaAssets");
// Holds a library's full asset dictionaries; the older key for a plain collection's references is
// a different one, "objects2".
const CString kLegacyMediaAssetsKey("objects");
const CString kLibraryNameKey("libraryName");
const CString kObjectIDKey("objectID");
const CString kLibraryLocationPathKey("libraryLocationPath");
const CString kFolderSeparator("\\");
const CString kNameSeparator("/");
const CString kTab("\t");

constexpr UInt32 kCDTrackItemID = 'DBdt';
constexpr UInt64 kAssetsPerRun = 512;

// A folder object without a URL means "no folder". sHasURL tells it from a real folder, which may
// have a URL and still be missing on disk.
const CFolderX& sNoFolder()
{
    static const CFolderX sFolder{CURLCFImplementation()};
    return sFolder;
}

bool sHasURL(const CFolderX& folder)
{
    return folder.getURL().getCFURLRef() != nullptr;
}

// A path from another system's file: it names no folder here.
bool sIsHFSPath(const CString& path)
{
    // Disk:Sounds:Kicks is caught, and so is a Windows path such as C:\Sounds. A path that starts
    // with a slash, such as /Volumes/A:B, passes, because a colon may occur inside a name there.
    return path.contains(CString(":")) && !path.hasPrefix(kNameSeparator);
}

// An empty result, for an asset without files, makes findMatchingMediaAsset go on to the CD track
// text.
CString sGetFirstFilename(const CDictionaryX& assetDictionary)
{
    CMultiFileMediaInfo info(assetDictionary, 0);
    return (info.getFileMediaInfoCount() > 0) ? info.getFileMediaInfoAtIndex(0)->getFilename() : CString();
}

// A child's folder is one level inside its parent's: a stored name that would name the parent itself, climb out of
// it or be cut short by the file system never becomes a folder.
bool sIsChildFolderName(const CString& folderName)
{
    if (folderName.isEmpty() || folderName.equals(CString::mPeriod, 0) || folderName.equals(CString(".."), 0))
        return false;
    // File system calls take a name as text that ends at the first zero character, so anything
    // after it would be dropped and another folder named.
    for (UInt32 index = 0; index < folderName.getLength(); index++)
        if (folderName.getCharacterAtIndex(index) == 0)
            return false;
    return true;
}

void sLogRefusedChild(const CMediaAssetLibrary& parent, const CDictionaryX& child, const CString& folderName)
{
    // The parent is still being constructed when this is called, but its name and folder name, all
    // that the tree path needs, are already set.
    CLogServices::logErrorText(CString("Database - refused the library \"") + child.getString(kNameKey, CString()) +
            CString("\" in \"") + parent.getTreePath(nullptr, true, CString()) + CString("\": its folder name \"") +
            folderName + CString("\" names no folder inside its parent's; the rest of the database is kept."));
}

CArrayX sGetAssetDictionaries(const CDictionaryX& dictionary)
{
    CArrayX assets = dictionary.getArray(kMediaAssetsKey);
    if (assets.getCount() == 0)
        assets = dictionary.getArray(kLegacyMediaAssetsKey);
    // Any other item type counts as no assets, so the callers can read every entry as a
    // dictionary.
    return (assets.getItemType() == CArrayX::kItemTypeDictionary) ? assets : CArrayX();
}

} // namespace

const CString CMediaAssetLibrary::mFolderNameKey("folderName");

// The folder's name and path are kept ready beside it, so mFolder must be changed through
// setFolder alone, or the three would disagree.
struct CMediaAssetLibraryInternals {
    CMediaAssetLibraryInternals(CMediaAssetLibrary* parent, const CDictionaryX& dictionary) :
            mParent(parent), mFolder(sNoFolder()), mName(dictionary.getString(kNameKey, CString())) {}

    // Null for a root. The parent is not owned; a library that is deleted takes itself out of its
    // parent's list.
    CMediaAssetLibrary* mParent;
    UInt32 mAvailability = 0;
    CFolderX mFolder;
    CString mName;
    // Of the folder, or stored: asked for by every reference that is resolved or written.
    CString mFolderName;
    CString mFolderPath;
    CMediaAssetLibrary::Libraries mChildren;
    // Starts at 1, because 0 stands for an asset without a number. It is atomic because assets may
    // ask for their numbers on any thread.
    std::atomic<UInt32> mNextAssetNumber{1};
    // What a library without a folder here writes back: the stored location as it was read.
    CString mStoredFolderName;
    CString mStoredPath;
    CData mStoredBookmarkData;
    // Assets by number, for references: made on first use after the assets changed, by the first of the threads
    // that resolve a database's references side by side. Equal numbers stay in the library's order, so the first
    // of them is the one found.
    std::vector<std::pair<UInt32, CMediaAsset*>> mAssetsByNumber;
    // Becomes true only after the index is complete; the methods that change the asset list set it
    // back.
    std::atomic<bool> mIsIndexed = false;
    std::mutex mIndexLock;

    void setFolder(const CFolderX& folder)
    {
        mFolder = folder;
        bool hasURL = sHasURL(mFolder);
        // The stored name must already be in place when a library without a folder gets here, so
        // readLocation fills it in first.
        mFolderName = hasURL ? mFolder.getName() : mStoredFolderName;
        // A library made before its location is set has no folder yet: asking one without a URL for its path
        // reports an error, which the interface shows as an alert in the middle of an import.
        mFolderPath = hasURL ? mFolder.getPath() : CString("unknown path");
    }
};

CMediaAssetLibrary::CMediaAssetLibrary(CMediaAssetLibrary* parent, const CDictionaryX& dictionary, UInt32 mode) :
        CMediaAssetCollection(dictionary, true), mInternals(new CMediaAssetLibraryInternals(parent, dictionary))
{
    readLocation(dictionary, mode);
    // There are no children or assets yet, so this checks only the library's own folder; an asset
    // read later checks its files itself.
    updateAvailability();

    CArrayX children = dictionary.getArray(kChildLibrariesKey);
    if (children.getItemType() == CArrayX::kItemTypeDictionary)
        for (UInt32 i = 0; i < children.getCount(); i++) {
            CDictionaryX child = children.getDictionaryAtIndex(i);
            CString folderName = child.getString(CMediaAssetLibrary::mFolderNameKey, CString());
            if (!sIsChildFolderName(folderName)) {
                sLogRefusedChild(*this, child, folderName);
                continue;
            }
            // Two entries with one folder name would claim the same folder. The first becomes the
            // child, and the second only adds the assets which that child lacks.
            CMediaAssetLibrary* existing = findChildByFolderName(folderName);
            if (existing != nullptr)
                existing->mergeMediaAssets(child, mode);
            else
                addChildLibrary(child, mode);
        }
    addMediaAssetsFromDictionary(dictionary, mode, false);
    // Adding children and assets has set the flag along the way, though nothing differs from what
    // was stored. A child added to a finished tree is marked again by addChildLibrary after this.
    setModified(false);
}

// The children go first, while the assets they may point at through their parent are still here.
CMediaAssetLibrary::~CMediaAssetLibrary()
{
    if (mInternals->mParent != nullptr) {
        // Leaving the parent's list first keeps it from pointing at a deleted library.
        mInternals->mParent->mInternals->mChildren.remove(this);
        mInternals->mParent->setModified(true);
    }
    Libraries children;
    children.addFrom(mInternals->mChildren);
    for (CMediaAssetLibrary* child : children) {
        // Without a parent, the child skips the step above and does not touch the list or the flag
        // of a library that is itself going away.
        child->mInternals->mParent = nullptr;
        delete child;
    }
    // The assets are deleted after this, by the base's destructor. Their own destructors must
    // therefore not ask this library for anything.
    delete mInternals;
}

void CMediaAssetLibrary::readLocation(const CDictionaryX& dictionary, UInt32 mode)
{
    CMediaAssetLibraryInternals& internals = *mInternals;
    CString folderName = dictionary.getString(CMediaAssetLibrary::mFolderNameKey, CString());
    CFolderX folder = sNoFolder();
    // A child with a folder name depends on its parent: if the parent has no folder, neither has
    // the child, whatever location is stored with it. A root, or a child without a folder name,
    // reads its own stored location.
    if ((internals.mParent != nullptr) && !folderName.isEmpty()) {
        const CFolderX& parentFolder = internals.mParent->getFolder();
        // A slash separates folders in a path, and macOS keeps a slash shown in a name as a colon.
        // Drums/Loops thus becomes Drums:Loops and remains a single folder name.
        if (sHasURL(parentFolder))
            folder = CFolderX(parentFolder, folderName.replacingSubStrings(kNameSeparator, CString(":")));
    } else
        folder = sGetLocationFromDictionary(dictionary, (mode & kModeResolveBookmark) != 0);
    // Kept even when a folder was found, because getAsDictionary writes the stored bookmark back
    // whenever the folder is out of reach.
    internals.mStoredBookmarkData = dictionary.getData(kLocationBookmarkDataKey);
    if (!sHasURL(folder)) {
        internals.mStoredFolderName = folderName;
        internals.mStoredPath = dictionary.getString(kLocationPathKey, CString());
    }
    internals.setFolder(folder);
}

// A merge matches each asset against those added before it, so it reads them in turn. A library read whole reads
// its assets side by side, and they join it in their order. Noting each number once its asset joined comes to the
// same as noting the stored number first: a stored number is kept, and a number taken is past all noted before.
void CMediaAssetLibrary::addMediaAssetsFromDictionary(const CDictionaryX& dictionary, UInt32 mode, bool onlyNew)
{
    CArrayX assets = sGetAssetDictionaries(dictionary);
    UInt32 count = assets.getCount();
    if (onlyNew) {
        for (UInt32 i = 0; i < count; i++) {
            CDictionaryX assetDictionary = assets.getDictionaryAtIndex(i);
            noteAssetNumber(CMediaAsset::sGetNumberFromDictionary(assetDictionary));
            // The constructor puts the new asset into this library, which then owns it, so the
            // pointer is not kept here. The next entry is compared with it as well, and an asset
            // listed twice under one number is added once.
            if (findMatchingMediaAsset(assetDictionary) == nullptr)
                new CMediaAsset(this, assetDictionary, mode);
        }
        return;
    }

    std::vector<std::unique_ptr<CMediaAsset>> read(count);
    CParallelRuns::run(count, kAssetsPerRun, [&](UInt64 start, UInt64 end) {
        for (UInt64 i = start; i < end; i++)
            read[i].reset(CMediaAsset::sReadForLibrary(this, assets.getDictionaryAtIndex((UInt32) i), mode));
    });
    // The vector owns the assets until they have joined; release then gives each one up, as the
    // library deletes it from there on. Joining happens on one thread because the list and its
    // counts have no lock.
    for (std::unique_ptr<CMediaAsset>& asset : read) {
        asset->joinLibrary();
        noteAssetNumber(asset.release()->getNumber());
    }
}

// Moves the next number past the given one: with 5 as the next, 9 makes it 10 and 3 changes
// nothing. A failed exchange loads the current value and the test runs again, so a higher number
// noted by another thread is not lowered. The largest number is left out because adding 1 to it
// would wrap around to 0.
void CMediaAssetLibrary::noteAssetNumber(UInt32 number)
{
    std::atomic<UInt32>& next = mInternals->mNextAssetNumber;
    UInt32 current = next.load();
    while ((number >= current) && (number != 0xFFFFFFFF) && !next.compare_exchange_weak(current, number + 1)) {
    }
}

CDictionaryX CMediaAssetLibrary::getAsDictionary(const CDocumentContext& documentContext) const
{
    const CMediaAssetLibraryInternals& internals = *mInternals;
    CDictionaryX dictionary = CMediaAssetCollection::getAsDictionary(documentContext);
    bool hasFolder = sHasURL(internals.mFolder);
    dictionary.setString(kNameKey, internals.mName);
    dictionary.setString(CMediaAssetLibrary::mFolderNameKey, getFolderName());
    // Only a root writes a location; a child's folder follows from its parent's folder and its own
    // folder name.
    if (internals.mParent == nullptr) {
        // A folder that is not there has no bookmark; the stored one may still find it later.
        dictionary.setData(kLocationBookmarkDataKey, (hasFolder && (internals.mAvailability != 0)) ?
                internals.mFolder.getURL().getFilesystemBookmarkData() : internals.mStoredBookmarkData);
        dictionary.setString(kLocationPathKey, hasFolder ? internals.mFolder.getPath() : internals.mStoredPath);
    }
    if (internals.mChildren.getCount() > 0) {
        CArrayX children = documentContext.createArray();
        for (CMediaAssetLibrary* child : internals.mChildren)
            children += child->getAsDictionary(documentContext);
        dictionary.setArray(kChildLibrariesKey, children);
    }
    return dictionary;
}

// A change anywhere in the tree thus shows in the root's flag. False travels upwards too, and
// neither value reaches the children.
void CMediaAssetLibrary::setModified(bool modified)
{
    CMediaAssetCollection::setModified(modified);
    if (mInternals->mParent != nullptr)
        mInternals->mParent->setModified(modified);
}

CMediaAssetLibrary* CMediaAssetLibrary::getParent() const
{
    return mInternals->mParent;
}

CMediaAssetLibrary* CMediaAssetLibrary::getRootLibrary() const
{
    const CMediaAssetLibrary* library = this;
    while (library->getParent() != nullptr)
        library = library->getParent();
    return const_cast<CMediaAssetLibrary*>(library);
}

UInt32 CMediaAssetLibrary::getChildCount() const
{
    return mInternals->mChildren.getCount();
}

CMediaAssetLibrary* CMediaAssetLibrary::getChildAtIndex(UInt32 index) const
{
    AssertFailUnless(index < mInternals->mChildren.getCount());
    return mInternals->mChildren[index];
}

const CString& CMediaAssetLibrary::getName() const
{
    return mInternals->mName;
}

void CMediaAssetLibrary::setName(const CString& name)
{
    mInternals->mName = name;
    setModified(true);
}

CString CMediaAssetLibrary::getDisplayName(bool withCount, bool countDescendants) const
{
    // A library named Drums with 3 assets of its own and 4 further down shows "Drums (7)" when
    // descendants count, else "Drums (3)".
    return sGetDisplayName(mInternals->mName, withCount,
            countDescendants ? getTotalMediaAssetCount() : getMediaAssetCount());
}

CString CMediaAssetLibrary::getTreePath(const CMediaAssetLibrary* stopAt, bool useNames,
        const CString& separator) const
{
    // An empty separator selects the default: a slash between names, a backslash between folder
    // names.
    const CString& joiner = !separator.isEmpty() ? separator : (useNames ? kNameSeparator : kFolderSeparator);
    auto component = [useNames](const CMediaAssetLibrary* library) {
        return (useNames && !library->getName().isEmpty()) ? library->getName() : library->getFolderName();
    };

    // The path grows from this library towards the root, with each ancestor put in front. For
    // Kicks inside Drums inside Sounds, the folder names give Sounds\Drums\Kicks, and stopping at
    // Sounds gives Drums\Kicks. A library asked to stop at itself still returns its own component.
    CString path = component(this);
    if (this == stopAt)
        return path;
    for (const CMediaAssetLibrary* ancestor = getParent(); (ancestor != nullptr) && (ancestor != stopAt);
            ancestor = ancestor->getParent())
        path = component(ancestor) + joiner + path;
    return path;
}

const CFolderX& CMediaAssetLibrary::getFolder() const
{
    return mInternals->mFolder;
}

const CString& CMediaAssetLibrary::getFolderName() const
{
    return mInternals->mFolderName;
}

const CString& CMediaAssetLibrary::getFolderPath() const
{
    return mInternals->mFolderPath;
}

void CMediaAssetLibrary::setLocation(const CFolderX& folder)
{
    mInternals->setFolder(folder);
    setModified(true);
    for (CMediaAssetLibrary* child : mInternals->mChildren) {
        // A child is looked for under its folder name and then under its display name. When
        // neither exists in the new folder, the child and everything below it keep their former
        // location.
        CFolderX candidate(folder, child->getFolderName());
        if (!candidate.doesExist())
            candidate = CFolderX(folder, child->getName());
        if (candidate.doesExist())
            child->setLocation(candidate);
    }
    // Goes over the whole subtree, so the children that were not moved are checked again as well.
    updateAvailability();
}

UInt32 CMediaAssetLibrary::getAvailability() const
{
    return mInternals->mAvailability;
}

void CMediaAssetLibrary::updateAvailability()
{
    // Set before the children and assets are updated, so that whatever they ask of this library is
    // already current.
    mInternals->mAvailability = (sHasURL(mInternals->mFolder) && mInternals->mFolder.doesExist()) ? 1 : 0;
    for (CMediaAssetLibrary* child : mInternals->mChildren)
        child->updateAvailability();
    for (CMediaAsset* mediaAsset : getMediaAssets())
        mediaAsset->updateAvailability();
}

UInt32 CMediaAssetLibrary::takeNextAssetNumber()
{
    // Returns the value from before the increment, so the first asset of a new library gets 1 and
    // two threads cannot get the same number.
    return mInternals->mNextAssetNumber.fetch_add(1);
}

CMediaAssetArray CMediaAssetLibrary::getAllMediaAssets(FilterProc filterProc, void* userData) const
{
    // The library's own assets come first, then those of each child with its descendants, in the
    // order of the children. A null filter takes them all.
    CMediaAssetArray assets = getMediaAssets().getAllMatching(filterProc, userData);
    for (CMediaAssetLibrary* child : mInternals->mChildren)
        assets.addFrom(child->getAllMediaAssets(filterProc, userData));
    return assets;
}

UInt32 CMediaAssetLibrary::getTotalMediaAssetCount() const
{
    UInt32 count = getMediaAssetCount();
    for (CMediaAssetLibrary* child : mInternals->mChildren)
        count += child->getTotalMediaAssetCount();
    return count;
}

CMediaAssetLibrary* CMediaAssetLibrary::addChildLibrary(const CDictionaryX& dictionary, UInt32 mode)
{
    auto* child = new CMediaAssetLibrary(this, dictionary, mode);
    // The child is listed only when complete, so a search from the parent cannot meet it half
    // read. It knows its parent from the start, which its folder depends on.
    mInternals->mChildren.add(child);
    setModified(true);
    return child;
}

CMediaAssetLibrary* CMediaAssetLibrary::findChildByFolderName(const CString& folderName) const
{
    for (CMediaAssetLibrary* child : mInternals->mChildren)
        if (child->getFolderName() == folderName)
            return child;
    return nullptr;
}

// Names need not differ between children; the first in order is returned.
CMediaAssetLibrary* CMediaAssetLibrary::findChildByName(const CString& name) const
{
    for (CMediaAssetLibrary* child : mInternals->mChildren)
        if (child->getName() == name)
            return child;
    return nullptr;
}

CMediaAssetLibrary* CMediaAssetLibrary::findLibraryForFolder(const CFolderX& folder)
{
    // A library without a folder matches nothing itself, but its children are still searched.
    if (sHasURL(mInternals->mFolder) && (mInternals->mFolder == folder))
        return this;
    for (CMediaAssetLibrary* child : mInternals->mChildren) {
        CMediaAssetLibrary* found = child->findLibraryForFolder(folder);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

CMediaAssetLibrary* CMediaAssetLibrary::findDescendantByNamePath(const CString& path, bool firstIsSelf,
        const CString& separator)
{
    TArray<CString> components = sGetPathComponents(path, separator);
    UInt32 start = 0;
    if (firstIsSelf) {
        // The library Sounds given Sounds/Drums skips the first component and looks for Drums
        // among its children; a library of any other name gives up here.
        if ((components.getCount() == 0) || (components[0] != getName()))
            return nullptr;
        start = 1;
    }
    CMediaAssetLibrary* library = this;
    // Stops at the first component that no child is named after, so an incomplete match gives null
    // and not the nearest ancestor.
    for (UInt32 i = start; (library != nullptr) && (i < components.getCount()); i++)
        library = library->findChildByName(components[i]);
    return library;
}

void CMediaAssetLibrary::mergeMediaAssets(const CDictionaryX& dictionary, UInt32 mode)
{
    addMediaAssetsFromDictionary(dictionary, mode, true);
}

CMediaAsset* CMediaAssetLibrary::findMatchingMediaAsset(const CDictionaryX& assetDictionary) const
{
    UInt32 number = CMediaAsset::sGetNumberFromDictionary(assetDictionary);
    // A stored number decides alone. When no asset here has it, file names are not compared, so
    // two sounds with one file name but different numbers both stay.
    if (number != 0)
        return findMediaAssetByNumber(number);

    CMediaAssetArray assets = getMediaAssets();
    CString filename = sGetFirstFilename(assetDictionary);
    if (!filename.isEmpty())
        return assets.getFirstMatching(sCheckMediaAssetFilename, &filename);
    CString cdTrack = CMediaAsset::sGetCDTrackFromDictionary(assetDictionary);
    if (!cdTrack.isEmpty())
        return assets.getFirstMatching(sCheckMediaAssetCDTrackIndex, &cdTrack);
    return nullptr;
}

// Sets resolve their references one by one: a scan for each would be quadratic in a large library.
CMediaAsset* CMediaAssetLibrary::findMediaAssetByNumber(UInt32 number) const
{
    CMediaAssetLibraryInternals& internals = *mInternals;
    auto isBefore = [](const std::pair<UInt32, CMediaAsset*>& entry, UInt32 other) { return entry.first < other; };
    std::vector<std::pair<UInt32, CMediaAsset*>>& index = internals.mAssetsByNumber;
    // A thread that sees true here also sees the finished index, because this load pairs with the
    // release store below, and it needs no lock. Threads that see false wait for the lock, and the
    // second test keeps them from building the index again.
    if (!internals.mIsIndexed.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(internals.mIndexLock);
        if (!internals.mIsIndexed.load(std::memory_order_relaxed)) {
            CMediaAssetArray assets = getMediaAssets();
            index.clear();
            index.reserve(assets.getCount());
            // Asking for the number also gives one to an asset that has none yet, so the index
            // covers every asset in the list.
            for (CMediaAsset* mediaAsset : assets)
                index.emplace_back(mediaAsset->getNumber(), mediaAsset);
            std::stable_sort(index.begin(), index.end(),
                    [](const auto& entry, const auto& other) { return entry.first < other.first; });
            internals.mIsIndexed.store(true, std::memory_order_release);
        }
    }
    // Finds the first entry that is not below the number. With 2, 5, 5, 9 in the index, 5 leads to
    // the first 5, 6 leads to 9 and so gives null, and 10 leads to the end.
    auto found = std::lower_bound(index.begin(), index.end(), number, isBefore);
    return ((number == 0) || (found == index.end()) || (found->first != number)) ? nullptr : found->second;
}

void CMediaAssetLibrary::addMediaAsset(CMediaAsset* mediaAsset)
{
    // The index does not contain the asset about to be added, so the next lookup has to build a
    // new one.
    mInternals->mIsIndexed = false;
    CMediaAssetCollection::addMediaAsset(mediaAsset);
}

void CMediaAssetLibrary::addMediaAssets(const CMediaAssetArray& mediaAssets)
{
    mInternals->mIsIndexed = false;
    CMediaAssetCollection::addMediaAssets(mediaAssets);
}

void CMediaAssetLibrary::removeMediaAsset(CMediaAsset* mediaAsset)
{
    // The index holds plain pointers, and the library deletes the assets it removes, so an old
    // index would lead to deleted assets. The lock covers only the building of the index: the list
    // must not change while another thread looks something up.
    mInternals->mIsIndexed = false;
    CMediaAssetCollection::removeMediaAsset(mediaAsset);
}

void CMediaAssetLibrary::removeMediaAssets(const CMediaAssetArray& mediaAssets)
{
    mInternals->mIsIndexed = false;
    CMediaAssetCollection::removeMediaAssets(mediaAssets);
}

void CMediaAssetLibrary::removeAllMediaAssets()
{
    mInternals->mIsIndexed = false;
    CMediaAssetCollection::removeAllMediaAssets();
}

CDictionaryX CMediaAssetLibrary::getMediaAssetReference(const CMediaAsset* mediaAsset) const
{
    CDocumentContext documentContext;
    return getMediaAssetReference(mediaAsset, documentContext);
}

CDictionaryX CMediaAssetLibrary::getMediaAssetReference(const CMediaAsset* mediaAsset,
        const CDocumentContext& documentContext) const
{
    AssertNotNil(mediaAsset);

    CDictionaryX reference = documentContext.createDictionary();
    // Folder names are used because setName changes only the display name, which leaves references
    // valid. Asset 17 in Drums inside Sounds is written as the path Sounds\Drums and the number
    // 17.
    reference.setString(kLibraryNameKey, getTreePath(nullptr, false, kFolderSeparator));
    reference.setUInt64(kObjectIDKey, mediaAsset->getNumber());
    const CMediaAssetLibrary* root = getRootLibrary();
    // The location tells apart top-level libraries with the same folder name. Without a folder the
    // path would be the text "unknown path", so none is written.
    if (sHasURL(root->getFolder()))
        reference.setString(kLibraryLocationPathKey, root->getFolderPath());
    return reference;
}

CMediaAssetLibrary* CMediaAssetLibrary::findLibraryByName(const CString& name, const Libraries& libraries)
{
    for (CMediaAssetLibrary* library : libraries)
        if (library->getName() == name)
            return library;
    return nullptr;
}

namespace {

// Visits the libraries named by the components of a tree path, one below each top-level library of that folder
// name, until the visitor accepts one. With a location, only the top-level library there counts, unless none is
// there (a database moved to another computer).
template <typename Visit> CMediaAssetLibrary* sVisitTreePath(const TArray<CString>& components,
        const CMediaAssetLibrary::Libraries& libraries, const CString& locationPath, Visit visit)
{
    if (components.getCount() == 0)
        return nullptr;
    bool locationFound = false;
    // All top-level libraries are checked before any is visited, since the one at the stored
    // location may come last in the list.
    for (CMediaAssetLibrary* top : libraries)
        locationFound = locationFound || (!locationPath.isEmpty() && (top->getFolderPath() == locationPath));
    for (CMediaAssetLibrary* top : libraries) {
        if ((top->getFolderName() != components[0]) || (locationFound && (top->getFolderPath() != locationPath)))
            continue;
        CMediaAssetLibrary* library = top;
        // The first component is the top-level library itself, so the descent starts with the
        // second.
        for (UInt32 i = 1; (library != nullptr) && (i < components.getCount()); i++)
            library = library->findChildByFolderName(components[i]);
        // When the visitor refuses, the search goes on with the next top-level library of that
        // folder name, so an asset missing from one can still be found in another.
        if ((library != nullptr) && visit(library))
            return library;
    }
    return nullptr;
}

} // namespace

CMediaAssetLibrary* CMediaAssetLibrary::findLibraryByTreePath(const CString& path, const Libraries& libraries,
        const CString& locationPath)
{
    // The visitor accepts whatever it is given, so the first library that exists at the path is
    // the result.
    return sVisitTreePath(sGetPathComponents(path, kFolderSeparator), libraries, locationPath,
            [](CMediaAssetLibrary*) { return true; });
}

CMediaAsset* CMediaAssetLibrary::resolveMediaAssetReference(const CDictionaryX& reference,
        const Libraries& libraries)
{
    UInt32 number = (UInt32) reference.getUInt64(kObjectIDKey, 0);
    CMediaAsset* found = nullptr;
    // 0 marks a reference without a number, which names no asset.
    if (number == 0)
        return nullptr;

    TArray<CString> components = sGetPathComponents(reference.getString(kLibraryNameKey, CString()), kFolderSeparator);
    // The visit returns the library, but the asset is what is wanted, so the visitor passes it out
    // through the captured variable. It accepts a library only if the number exists there.
    sVisitTreePath(components, libraries, reference.getString(kLibraryLocationPathKey, CString()),
            [&](CMediaAssetLibrary* library) {
                found = library->findMediaAssetByNumber(number);
                return found != nullptr;
            });
    return found;
}

// Has the form a collection expects of its resolver. The pointer must lead to a list of libraries
// that stays unchanged while the references are resolved, since several threads read it at once.
CMediaAsset* CMediaAssetLibrary::sResolveMediaAssetReference(const CDictionaryX& reference, void* libraries)
{
    return resolveMediaAssetReference(reference, *static_cast<const Libraries*>(libraries));
}

CMediaAsset* CMediaAssetLibrary::getMediaAssetByUniqueKey(const CString& key, const Libraries& libraries)
{
    // A key is a tree path, a tab and a file name or CD track text, such as Sounds\Drums, a tab
    // and kick.wav. The split at the tab leaves none in the path, which is therefore split at its
    // backslashes.
    TArray<CString> fields = key.components(kTab, true);
    if (fields.getCount() != 2) {
        CLogServices::logError(CString("Key '") + key + CString("' does not have 2 fields"), CString(), __FILE__,
                __func__, __LINE__);
        return nullptr;
    }

    CString name = fields[1];
    CMediaAsset* found = nullptr;
    sVisitTreePath(sGetPathComponents(fields[0], kFolderSeparator), libraries, CString(),
            [&](CMediaAssetLibrary* library) {
                CMediaAssetArray assets = library->getMediaAssets();
                // Both comparisons are made in one library before the next is tried, so a CD track
                // in the first library wins over a file name in a later one.
                found = assets.getFirstMatching(sCheckMediaAssetFilename, &name);
                if (found == nullptr)
                    found = assets.getFirstMatching(sCheckMediaAssetCDTrackIndex, &name);
                return found != nullptr;
            });
    return found;
}

CFolderX CMediaAssetLibrary::sGetLocationFromDictionary(const CDictionaryX& dictionary, bool resolveBookmark)
{
    if (resolveBookmark) {
        // A bookmark can still find a folder that was moved or renamed, which a path cannot, so it
        // is tried first. The alias is used only when no bookmark is stored.
        CData bookmark = dictionary.getData(kLocationBookmarkDataKey);
        CURLCFImplementation url = !bookmark.isEmpty() ?
                CURLCFImplementation::getFilesystemURLFromBookmarkData(bookmark, false) :
                CURLCFImplementation::getFilesystemURLFromAliasData(dictionary.getData(kLocationAliasKey), false);
        CFolderX folder(url);
        // A result that does not exist on disk is dropped, and the stored path below gets its
        // turn.
        if (sHasURL(folder) && folder.doesExist())
            return folder;
    }

    CString path = dictionary.getString(kLocationPathKey, CString());
    if (path.isEmpty() || sIsHFSPath(path))
        return sNoFolder();
    // Not checked for existence: a folder on a disk that is not connected keeps its path, and
    // updateAvailability reports it as missing.
    return CFolderX(CURLCFImplementation(path, true, 0));
}

CString CMediaAssetLibrary::sGetFolderNameFromDictionary(const CDictionaryX& dictionary)
{
    return dictionary.getString(CMediaAssetLibrary::mFolderNameKey, CString());
}

bool CMediaAssetLibrary::sCheckMediaAssetFilename(const CMediaAsset* mediaAsset, void* name)
{
    AssertNotNil(name);
    // Only the first file counts, just as a stored asset is matched by its first file name. The
    // count is tested first because an asset without files has no entry 0.
    return (mediaAsset->getFileMediaInfoCount() > 0) &&
            (mediaAsset->getFileMediaInfoAtIndex(0)->getFilename() == *static_cast<const CString*>(name));
}

bool CMediaAssetLibrary::sCheckMediaAssetCDTrackIndex(const CMediaAsset* mediaAsset, void* text)
{
    AssertNotNil(text);
    // The pointer must lead to a CString, as both callers here ensure by passing the address of
    // one that outlives the search.
    return mediaAsset->getString(kCDTrackItemID) == *static_cast<const CString*>(text);
}
