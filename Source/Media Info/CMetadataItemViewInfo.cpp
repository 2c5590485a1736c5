/*
 * Carries column settings between a preference and the view infos that hold them in memory. The
 * set's constructor only files the stored dictionaries by type ID. addViewInfo then looks its item
 * up there, picks stored or given values, and enters one new object in the owning list, the lookup
 * by item and its family's list. Setters on a view info change memory alone, so a change lasts
 * beyond the set only through save.
 */
#include "CMetadataItemViewInfo.h"

#include "CDictionary.h"
#include "CLogServices.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "CPreferences.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The stored format's spelling, shared by cleaning, reading and writing: with a changed key,
// settings already stored count as missing.
const CString kTypeIDKey("typeID");
const CString kIsDisplayedKey("isDisplayed");
const CString kIsSearchedKey("isSearched");
const CString kWidthKey("width");

// False for a missing key too, so a true result means the value is both there and readable as a
// number.
bool sIsInteger(const CDictionary& dictionary, const CString& key)
{
    if (!dictionary.contains(key))
        return false;
    switch (dictionary.getValue(key).mType) {
        case SDictionaryValue::kSInt8:
        case SDictionaryValue::kSInt16:
        case SDictionaryValue::kSInt32:
        case SDictionaryValue::kSInt64:
        case SDictionaryValue::kUInt8:
        case SDictionaryValue::kUInt16:
        case SDictionaryValue::kUInt32:
        case SDictionaryValue::kUInt64:
            return true;
        default:
            return false;
    }
}

// A hand-edited or damaged preference must not stop the program: its values that are no integers are dropped.
bool sRemoveValuesThatAreNoIntegers(CDictionary& dictionary)
{
    bool removedAny = false;
    for (const CString* key : {&kTypeIDKey, &kIsDisplayedKey, &kIsSearchedKey, &kWidthKey}) {
        // The test for presence keeps a merely missing key from counting as damage, since
        // sIsInteger is false for it as well.
        if (dictionary.contains(*key) && !sIsInteger(dictionary, *key)) {
            dictionary.remove(*key);
            removedAny = true;
        }
    }

    return removedAny;
}

// The default stands in only for a missing or non-integer value. A stored 2 gives false even where
// the default is true.
bool sGetFlag(const CDictionary& dictionary, const CString& key, bool defaultValue)
{
    return sIsInteger(dictionary, key) ? (dictionary.getSInt64(key, 0) == 1) : defaultValue;
}

} // namespace

struct CMetadataItemViewInfoInternals {
    // A reference, so the item must outlive its view info.
    const CMetadataItem& mItem;
    bool mIsSearchable;
    bool mIsDisplayed;
    bool mIsSearched;
    UInt16 mWidth;
};

// Tests each value itself, so it also takes a dictionary that did not pass through the set's
// cleaning.
CMetadataItemViewInfo::CMetadataItemViewInfo(const CMetadataItem& item, bool isSearchable, const CDictionary& saved,
                                             bool defaultSearched) :
    CMetadataItemViewInfo(item, isSearchable, sGetFlag(saved, kIsDisplayedKey, false),
                          sGetFlag(saved, kIsSearchedKey, defaultSearched),
                          sIsInteger(saved, kWidthKey) ? saved.getUInt16(kWidthKey, 0) : 0)
{
}

// The braces fill the internals by position: the three flags must keep the struct's order, as a
// swap would still compile.
CMetadataItemViewInfo::CMetadataItemViewInfo(const CMetadataItem& item, bool isSearchable, bool isDisplayed,
                                             bool isSearched, UInt16 width) :
    mInternals(new CMetadataItemViewInfoInternals{item, isSearchable, isDisplayed, isSearched, width})
{
}

CMetadataItemViewInfo::~CMetadataItemViewInfo()
{
    delete mInternals;
}

const CMetadataItem& CMetadataItemViewInfo::getMetadataItem() const
{
    return mInternals->mItem;
}

bool CMetadataItemViewInfo::isSearchable() const
{
    return mInternals->mIsSearchable;
}

bool CMetadataItemViewInfo::isDisplayed() const
{
    return mInternals->mIsDisplayed;
}

void CMetadataItemViewInfo::setDisplayed(bool isDisplayed)
{
    mInternals->mIsDisplayed = isDisplayed;
}

bool CMetadataItemViewInfo::isSearched() const
{
    return mInternals->mIsSearched;
}

void CMetadataItemViewInfo::setSearched(bool isSearched)
{
    mInternals->mIsSearched = isSearched;
}

UInt16 CMetadataItemViewInfo::getWidth() const
{
    return mInternals->mWidth;
}

void CMetadataItemViewInfo::setWidth(UInt16 width)
{
    mInternals->mWidth = width;
}

CDictionary CMetadataItemViewInfo::getDictionary() const
{
    CDictionary dictionary;
    dictionary.set(kTypeIDKey, mInternals->mItem.getItemID());
    // Flags go out as integers, the form sIsInteger accepts on the next read.
    dictionary.set(kIsDisplayedKey, (UInt32) (mInternals->mIsDisplayed ? 1 : 0));
    dictionary.set(kIsSearchedKey, (UInt32) (mInternals->mIsSearched ? 1 : 0));
    dictionary.set(kWidthKey, mInternals->mWidth);

    return dictionary;
}

struct SFamilyViewInfos {
    UInt32 mFamilyID;
    CString mTitle;
    // Borrowed pointers; the set's own list deletes the view infos.
    TPtrArray<CMetadataItemViewInfo*> mViewInfos;
};

struct CMetadataItemViewInfosInternals {
    explicit CMetadataItemViewInfosInternals(const SPref& pref) : mPref(pref) {}

    const SPref& mPref;
    // Entries for items that are never added stay here and are not part of what save writes.
    std::unordered_map<UInt32, CDictionary> mSavedSettings;
    // The true makes this list the owner; the two containers below refer to the same objects.
    TPtrArray<CMetadataItemViewInfo*> mViewInfos{true};
    std::unordered_map<UInt32, CMetadataItemViewInfo*> mViewInfosByItem;
    // A vector, since the families are reported in the order first used.
    std::vector<SFamilyViewInfos> mViewInfosByFamily;
};

CMetadataItemViewInfos::CMetadataItemViewInfos(const SPref& pref) :
    mInternals(new CMetadataItemViewInfosInternals(pref))
{
    bool isDamaged = false;
    for (CDictionary saved : CPreferences::getArrayOfDictionaries(pref, CString::mEmpty)) {
        // The cleaning call stands left of the || so that it runs for each dictionary; the other
        // way round, the first damaged one would end the cleaning.
        isDamaged = sRemoveValuesThatAreNoIntegers(saved) || isDamaged;
        // Of two dictionaries with the same type ID the later wins. Those without a usable one all
        // land under 0.
        mInternals->mSavedSettings[saved.getUInt32(kTypeIDKey, 0)] = saved;
    }
    // Nothing is written back here, so each new set warns again until the stored array is
    // replaced, as save does.
    if (isDamaged)
        CLogServices::logWarning(CString("Column settings hold values that are not numbers; they take their defaults"),
                                 CString("reading \"") + CString(pref.mKeyString) + CString("\""), __FILE__, __func__,
                                 __LINE__);
}

CMetadataItemViewInfos::~CMetadataItemViewInfos()
{
    delete mInternals;
}

void CMetadataItemViewInfos::addViewInfo(const CMetadataItem& item, bool isSearchable, bool isDisplayed,
                                         bool isSearched, UInt16 width, const SMetadataFamily* family)
{
    UInt32 itemID = item.getItemID();
    // Checked before anything is made: a second view info would put two dictionaries for one item
    // into the saved array. A repeat under another family is not filed there either.
    if (mInternals->mViewInfosByItem.contains(itemID))
        return;

    auto saved = mInternals->mSavedSettings.find(itemID);
    // A saved dictionary displaces the given display state and width entirely: an item added with
    // width 80 whose dictionary lacks a width gets 0. An empty dictionary would hide the column,
    // so it counts as none saved.
    auto* viewInfo = ((saved != mInternals->mSavedSettings.end()) && (saved->second.getKeyCount() > 0)) ?
            new CMetadataItemViewInfo(item, isSearchable, saved->second, isSearched) :
            new CMetadataItemViewInfo(item, isSearchable, isDisplayed, isSearched, width);
    mInternals->mViewInfos.add(viewInfo);
    mInternals->mViewInfosByItem[itemID] = viewInfo;

    UInt32 familyID = (family != nullptr) ? family->mFamilyID : kNoFamilyID;
    std::vector<SFamilyViewInfos>& families = mInternals->mViewInfosByFamily;
    auto filed = std::find_if(families.begin(), families.end(),
                              [&](const SFamilyViewInfos& entry) { return entry.mFamilyID == familyID; });
    // Inserting may move the vector's elements, so the iterator is taken anew from insert.
    if (filed == families.end())
        filed = families.insert(families.end(), SFamilyViewInfos{familyID, CString::mEmpty, {}});
    filed->mViewInfos.add(viewInfo);
    // The first name that is not empty stays the title; later ones for the same family ID are
    // ignored.
    if ((family != nullptr) && filed->mTitle.isEmpty())
        filed->mTitle = family->mName;
}

void CMetadataItemViewInfos::addViewInfosForItems(const TPtrArray<const CMetadataItem*>& items,
                                                  const SMetadataFamily* family)
{
    for (const CMetadataItem* item : items) {
        // Other items get no view info, so lookups give null for them and save leaves them out.
        if (item->isDisplayable() || item->hasCustomEditor())
            addViewInfo(*item, true, true, false, sGetSharedDefaultColumnWidth(), family);
    }
}

const TPtrArray<CMetadataItemViewInfo*>& CMetadataItemViewInfos::getViewInfos() const
{
    return mInternals->mViewInfos;
}

// The pointer stays the set's property and is valid until the set is destroyed, as view infos are
// never removed.
CMetadataItemViewInfo* CMetadataItemViewInfos::getViewInfoForTypeID(UInt32 itemID) const
{
    auto found = mInternals->mViewInfosByItem.find(itemID);

    return (found != mInternals->mViewInfosByItem.end()) ? found->second : nullptr;
}

UInt32 CMetadataItemViewInfos::getFamilyCount() const
{
    return (UInt32) mInternals->mViewInfosByFamily.size();
}

UInt32 CMetadataItemViewInfos::getFamilyIDAtIndex(UInt32 index) const
{
    // An index at or past getFamilyCount throws std::out_of_range.
    return mInternals->mViewInfosByFamily.at(index).mFamilyID;
}

// Do not hold the reference across addViewInfo: a new family can move the entries.
const TPtrArray<CMetadataItemViewInfo*>& CMetadataItemViewInfos::getViewInfosOfFamilyAtIndex(UInt32 index) const
{
    return mInternals->mViewInfosByFamily.at(index).mViewInfos;
}

CString CMetadataItemViewInfos::getFamilyTitle(UInt32 familyID) const
{
    for (const SFamilyViewInfos& entry : mInternals->mViewInfosByFamily) {
        if (entry.mFamilyID == familyID)
            return entry.mTitle;
    }

    return CString::mEmpty;
}

TPtrArray<const CMetadataItem*> CMetadataItemViewInfos::getSearchedItems() const
{
    TPtrArray<const CMetadataItem*> items;
    for (const CMetadataItemViewInfo* viewInfo : mInternals->mViewInfos) {
        if (viewInfo->isSearched())
            items.add(&viewInfo->getMetadataItem());
    }

    return items;
}

// Writes items still at their defaults too. From then on their dictionaries hold all four keys, so
// defaults given to addViewInfo in a later run no longer reach them.
void CMetadataItemViewInfos::save() const
{
    TNArray<CDictionary> dictionaries;
    for (const CMetadataItemViewInfo* viewInfo : mInternals->mViewInfos)
        dictionaries.add(viewInfo->getDictionary());
    CPreferences::set(mInternals->mPref, dictionaries);
}
