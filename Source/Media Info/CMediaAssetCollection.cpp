/*
 * Keeps an ordered list of assets together with a table that counts how often each occurs in it.
 * The list gives order and repeats, the table answers questions of membership, and every change
 * must reach both. Changes end in the virtual setModified, so that a derived class can pass the
 * mark on. Owned assets are deleted only after they have left the list and the table.
 */
#include "CMediaAssetCollection.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CParallelRuns.h"
#include "CString.h"
#include "TPointerCounts.h"

#include <unordered_set>
#include <vector>

namespace {

const CString& sLegacyKey()
{
    static const CString sKey("metaData");
    return sKey;
}

const CString kMediaAssetsKey("mediaAssets");
const CString kLegacyMediaAssetsKey("objects2");
constexpr UInt64 kReferencesPerRun = 1024;

} // namespace

// The count of an asset in the table must equal its number of entries in the list, because
// membership is asked of the table alone.
struct CMediaAssetCollectionInternals {
    explicit CMediaAssetCollectionInternals(bool ownsAssets) : mOwnsAssets(ownsAssets) {}

    // Does not look for an earlier entry. A caller that wants one entry per asset checks first;
    // the constructor does not, so an asset listed twice gets two entries and the count 2.
    void append(CMediaAsset* mediaAsset)
    {
        mAssets.add(mediaAsset);
        mCounts.add(mediaAsset);
    }

    // The array owns nothing: the collection deletes owned assets itself, after they left every list.
    void dispose(CMediaAsset* mediaAsset) const
    {
        if (mOwnsAssets)
            delete mediaAsset;
    }

    bool mOwnsAssets;
    bool mModified = false;
    CMediaAssetArray mAssets;
    // Membership without a scan (a library holds up to millions of assets), with the number of occurrences.
    TPointerCounts<CMediaAsset> mCounts;
};

CMediaAssetCollection::CMediaAssetCollection(const CDictionaryX& dictionary, bool ownsAssets,
        ResolverProc resolverProc, void* resolverUserData) :
        CMetadataObject(dictionary, sLegacyKey(), CString()), mInternals(new CMediaAssetCollectionInternals(ownsAssets))
{
    // A library passes no resolver: it reads its assets itself, after its folder and its children.
    if (resolverProc == nullptr)
        return;

    CArrayX references = dictionary.getArray(kMediaAssetsKey);
    if (references.getCount() == 0)
        references = dictionary.getArray(kLegacyMediaAssetsKey);
    // Anything but an array of dictionaries is passed over and leaves the collection without
    // assets.
    if (references.getItemType() != CArrayX::kItemTypeDictionary)
        return;
    // A database's sets refer to a million assets: they are resolved side by side and added in their order.
    std::vector<CMediaAsset*> resolved(references.getCount());
    // The vector has its full size beforehand and each run writes only its own slots, so the
    // results need no lock and keep the positions of their references. A reference that leads to
    // no asset leaves a null, which is dropped below.
    CParallelRuns::run(resolved.size(), kReferencesPerRun, [&](UInt64 start, UInt64 end) {
        for (UInt64 i = start; i < end; i++)
            resolved[i] = resolverProc(references.getDictionaryAtIndex((UInt32) i), resolverUserData);
    });
    // Appending directly keeps the repeats and leaves the modified flag false; addMediaAsset would
    // do neither.
    for (CMediaAsset* mediaAsset : resolved)
        if (mediaAsset != nullptr)
            mInternals->append(mediaAsset);
}

CMediaAssetCollection::~CMediaAssetCollection()
{
    // This second list keeps the pointers at hand while the collection's own list and table are
    // emptied. The loop below disposes of every entry, so an owning collection must hold each
    // asset once, as addMediaAsset and addMediaAssets ensure.
    CMediaAssetArray assets = getMediaAssets();
    mInternals->mAssets.removeAll();
    mInternals->mCounts.removeAll();
    for (CMediaAsset* mediaAsset : assets)
        mInternals->dispose(mediaAsset);
    delete mInternals;
}

CMediaAssetCollection* CMediaAssetCollection::copy() const
{
    auto* copy = new CMediaAssetCollection(CDictionaryX(), false);
    copy->assign(*this);
    return copy;
}

// Every change of a value is a change the database must save.
void CMediaAssetCollection::setArray(UInt32 itemID, const CArrayX& value)
{
    CMetadataObject::setArray(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setData(UInt32 itemID, const CData& value)
{
    CMetadataObject::setData(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    CMetadataObject::setDictionary(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setFloat32(UInt32 itemID, const Float32& value)
{
    CMetadataObject::setFloat32(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setFloat64(UInt32 itemID, const Float64& value)
{
    CMetadataObject::setFloat64(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setSInt8(UInt32 itemID, const SInt8& value)
{
    CMetadataObject::setSInt8(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setSInt16(UInt32 itemID, const SInt16& value)
{
    CMetadataObject::setSInt16(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setSInt32(UInt32 itemID, const SInt32& value)
{
    CMetadataObject::setSInt32(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setSInt64(UInt32 itemID, const SInt64& value)
{
    CMetadataObject::setSInt64(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setUInt8(UInt32 itemID, const UInt8& value)
{
    CMetadataObject::setUInt8(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setUInt16(UInt32 itemID, const UInt16& value)
{
    CMetadataObject::setUInt16(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setUInt32(UInt32 itemID, const UInt32& value)
{
    CMetadataObject::setUInt32(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setUInt64(UInt32 itemID, const UInt64& value)
{
    CMetadataObject::setUInt64(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::setString(UInt32 itemID, const CString& value)
{
    CMetadataObject::setString(itemID, value);
    setModified(true);
}

void CMediaAssetCollection::removeValue(UInt32 itemID)
{
    CMetadataObject::removeValue(itemID);
    setModified(true);
}

void CMediaAssetCollection::removeAllValues()
{
    CMetadataObject::removeAllValues();
    setModified(true);
}

CDictionaryX CMediaAssetCollection::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMetadataObject::getAsDictionary(documentContext);
    if (mInternals->mAssets.getCount() == 0)
        return dictionary;

    CArrayX assets = documentContext.createArray();
    // A repeated asset is written once per entry, in list order, so that reading the dictionary
    // back restores both order and repeats.
    for (CMediaAsset* mediaAsset : mInternals->mAssets)
        assets += mInternals->mOwnsAssets ? mediaAsset->getAsDictionary(documentContext) :
                mediaAsset->getMediaAssetReference(documentContext);
    dictionary.setArray(kMediaAssetsKey, assets);
    return dictionary;
}

bool CMediaAssetCollection::isModified() const
{
    return mInternals->mModified;
}

// The other methods here call this instead of setting the flag themselves, because a library
// overrides it to tell its parent as well.
void CMediaAssetCollection::setModified(bool modified)
{
    mInternals->mModified = modified;
}

void CMediaAssetCollection::addMediaAsset(CMediaAsset* mediaAsset)
{
    AssertNotNil(mediaAsset);

    // An asset already held keeps its place in the list; the collection is marked modified all the
    // same.
    if (mInternals->mCounts.getCount(mediaAsset) == 0)
        mInternals->append(mediaAsset);
    setModified(true);
}

void CMediaAssetCollection::addMediaAssets(const CMediaAssetArray& mediaAssets)
{
    // A search files up to a million assets at once: one lookup each, and the table and list sized once.
    CMediaAssetCollectionInternals& internals = *mInternals;
    // An upper bound: assets already held, or given twice, take no new entry.
    UInt32 count = internals.mAssets.getCount() + mediaAssets.getCount();
    internals.mCounts.reserve(count);
    internals.mAssets.reserve(count);
    CMediaAsset* const* assets = mediaAssets.getMediaAssets();
    constexpr UInt32 kAhead = 16;
    for (UInt32 i = 0; i < mediaAssets.getCount(); i++) {
        // Lookups in a large table spend much of their time waiting for memory, so the place for
        // the asset 16 steps ahead is requested now. The test keeps the last rounds from reading
        // past the end: with 20 assets, only rounds 0 to 3 look ahead.
        if (i + kAhead < mediaAssets.getCount())
            internals.mCounts.prefetch(assets[i + kAhead]);
        // One lookup both tests and counts. It also catches repeats within the given array, since
        // the first of them is in the table by the time the second is tried.
        if (internals.mCounts.addIfAbsent(assets[i]))
            internals.mAssets.add(assets[i]);
    }
    setModified(true);
}

void CMediaAssetCollection::removeMediaAsset(CMediaAsset* mediaAsset)
{
    AssertNotNil(mediaAsset);

    if (mInternals->mCounts.removeOne(mediaAsset)) {
        mInternals->mAssets.remove(mediaAsset);
        // An asset listed twice survives the first removal with the count 1, as the list still
        // points at it. The second removal brings the count to 0 and deletes the asset when owned,
        // after which the caller's pointer must not be used.
        if (mInternals->mCounts.getCount(mediaAsset) == 0)
            mInternals->dispose(mediaAsset);
    }
    setModified(true);
}

void CMediaAssetCollection::removeMediaAssets(const CMediaAssetArray& mediaAssets)
{
    // The set turns the test of each entry into one lookup, so the work grows with the sum of the
    // two lists instead of their product.
    std::unordered_set<const CMediaAsset*> removed(mediaAssets.begin(), mediaAssets.end());
    removeWhere([](const CMediaAsset* mediaAsset, void* userData) {
        return static_cast<std::unordered_set<const CMediaAsset*>*>(userData)->count(mediaAsset) != 0;
    }, &removed);
}

void CMediaAssetCollection::removeAllMediaAssets()
{
    removeWhere([](const CMediaAsset*, void*) { return true; }, nullptr);
}

// One pass over the list however many go: removing one by one would scan it for each.
void CMediaAssetCollection::removeWhere(bool (*isRemoved)(const CMediaAsset* mediaAsset, void* userData),
        void* userData)
{
    // Both lists keep the order of the original. The test must give the same answer for every
    // entry of one asset, because the counts are cleared per asset and not per entry.
    CMediaAssetArray kept;
    CMediaAssetArray gone;
    for (CMediaAsset* mediaAsset : mInternals->mAssets)
        (isRemoved(mediaAsset, userData) ? gone : kept).add(mediaAsset);
    if (gone.getCount() > 0) {
        mInternals->mAssets = kept;
        // The list no longer holds these assets when the first is deleted. An asset that was
        // listed twice comes up twice here: the first removeEvery clears its whole count and
        // answers true, the second finds nothing, so the asset is deleted once.
        for (CMediaAsset* mediaAsset : gone)
            if (mInternals->mCounts.removeEvery(mediaAsset))
                mInternals->dispose(mediaAsset);
    }
    setModified(true);
}

bool CMediaAssetCollection::ownsMediaAssets() const
{
    return mInternals->mOwnsAssets;
}

bool CMediaAssetCollection::containsMediaAsset(const CMediaAsset* mediaAsset) const
{
    return mInternals->mCounts.getCount(mediaAsset) != 0;
}

UInt32 CMediaAssetCollection::getMediaAssetCount() const
{
    return mInternals->mAssets.getCount();
}

bool CMediaAssetCollection::holdsRepeatedMediaAssets() const
{
    // The table counts distinct assets and the list counts entries: A, B, A gives 2 against 3, so
    // something repeats.
    return mInternals->mCounts.getItemCount() != mInternals->mAssets.getCount();
}

// Shared, not copied: the list itself owns nothing, and a change on either side copies it first.
CMediaAssetArray CMediaAssetCollection::getMediaAssets() const
{
    return mInternals->mAssets;
}

void CMediaAssetCollection::assign(const CMediaAssetCollection& other)
{
    // Ownership is not taken over, and the assets held before are let go without being deleted.
    // Assigning a collection to itself copies nothing but still marks it modified.
    if (this != &other) {
        mInternals->mAssets = other.mInternals->mAssets;
        mInternals->mCounts = other.mInternals->mCounts;
        CMetadataObject::operator=(other);
    }
    setModified(true);
}

CString CMediaAssetCollection::sGetDisplayName(const CString& name, bool withCount, UInt32 count)
{
    return withCount ? name + CString::make(" (%u)", count) : name;
}

TArray<CString> CMediaAssetCollection::sGetPathComponents(const CString& path, const CString& separator)
{
    static const CString sTab("\t");
    // A tab lets a component contain the separator: split at a backslash, "Loops\A" gives Loops
    // and A, but with a tab in front of a further name, "Loops\A" stays one component.
    return path.components(path.contains(sTab) ? sTab : separator, true);
}
