/*
 * Builds the two shared sets of list columns, one for search and one for conversion, from constant
 * tables plus whole families of registry items. At launch sSetupMetadata runs the media start-up,
 * takes the registry from CDatabase and fills both sets through sAdd and sAddItemsOfFamilies. The
 * sets are function-local statics, so the launch code and later callers reach the same objects
 * through the getters. Table rows go in before the family items, because an item already present
 * keeps its first flags and width.
 */
#include "MediaAssetsColumnSettings.h"

#include "CDatabase.h"
#include "Database/CDatabaseUI.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CMetadataItemViewInfo.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"

#include <initializer_list>

namespace {

constexpr UInt16 kDefaultColumnWidth = 100;

// Which family a row of the tables is given.
enum EFamily : UInt8 { kNoFamily, kDatabaseFamily, kProToolsFamily };

// One table row, its flags in the order addViewInfo takes them. {'FlTy', false, true, false, 132}
// is displayed and 132 wide, but neither searchable nor searched.
struct SDefaultColumn {
    UInt32 mItemID;
    bool mIsSearchable;
    bool mIsDisplayed;
    bool mIsSearched;
    UInt16 mWidth;
    // Rows that leave this out, such as those of kConvertColumns, get kNoFamily, which
    // SFamilies::get turns into null.
    EFamily mFamily = kNoFamily;
};

// Rows that are not displayed, such as 'FIda', are listed too, so that they have a place and a
// width once they are shown.
constexpr SDefaultColumn kConvertColumns[] = {
    {'FlNm', true, true, false, 225},   {'FlTy', false, true, false, 132},  {'ACdc', false, true, false, 167},
    {'ABts', false, true, false, 72},   {'ARte', false, true, false, 97},   {'AChn', false, true, false, 72},
    {'AChm', false, true, false, 72},   {'FlFS', false, true, false, 88},   {'LFNm', true, true, false, 225},
    {'LPth', true, true, false, 225},   {'Dura', false, true, false, 91},   {'BtRt', false, true, false, 103},
    {'APek', false, true, false, 80},   {'ARMS', false, true, false, 80},   {'VCdc', false, true, false, 134},
    {'VSze', false, true, false, 83},   {'VRte', false, true, false, 80},   {'FIda', false, false, false, 100},
    {'FIrs', false, false, false, 123}, {'FlCD', false, false, false, 158}, {'FlMD', false, false, false, 158},
    {'FlFC', false, false, false, 140}, {'VWid', false, false, false, 90},  {'VHei', false, false, false, 95},
};

// Rows name a family by its enum value, since a constexpr table cannot hold pointers that come
// from the registry at run time. The user fields after 'DBu3' are added by the loop in
// sAddSearchColumnSettings.
constexpr SDefaultColumn kSearchColumns[] = {
    {'FlNm', true, true, true, 225},
    {'FlTy', false, true, false, 132},
    {'Dura', false, true, false, 91},
    {'BtRt', false, true, false, 103},
    {'FlFS', false, true, false, 88},
    {'DBdt', false, true, false, 120, kDatabaseFamily},
    {'ACdc', false, true, false, 167},
    {'ABts', false, true, false, 72},
    {'ARte', false, true, false, 97},
    {'AChn', false, true, false, 72},
    {'AChm', false, true, false, 72},
    {'APek', false, true, false, 80},
    {'ARMS', false, true, false, 80},
    {'VCdc', false, true, false, 134},
    {'VSze', false, true, false, 83},
    {'VRte', false, true, false, 80},
    {'DBu1', true, true, true, 200, kDatabaseFamily},
    {'DBu2', true, true, true, 200, kDatabaseFamily},
    {'DBu3', true, true, true, 200, kDatabaseFamily},
    {'MAAd', false, true, false, 100, kDatabaseFamily},
    {'LNam', true, false, false, 200},
    {'LPth', true, false, false, 225},
    {'FIda', false, false, false, 100},
    {'FIrs', false, false, false, 123},
    {'FlCD', false, false, false, 158},
    {'FlMD', false, false, false, 158},
    {'DBdi', false, false, false, 100, kDatabaseFamily},
    {'DBtr', false, false, false, 55, kDatabaseFamily},
    {'DBin', false, false, false, 55, kDatabaseFamily},
    {'FlFC', true, false, true, 140},
    {'FlPT', true, false, true, 140, kProToolsFamily},
    {'VWid', false, false, false, 90},
    {'VHei', false, false, false, 95},
};

// The user fields after the first three: 'DBu4' to 'DBu9', then 'DBuA' to 'DBuU'.
constexpr char kOtherUserFieldSuffixes[] = "456789ABCDEFGHIJKLMNOPQRSTU";

const SMetadataFamily* sFamilyOfItem(const CQFMetadataRegistry& registry, UInt32 itemID)
{
    // Asking for the family of an unknown item stops the program.
    return (registry.getItem(itemID) != nullptr) ? registry.getFamilyOfItem(itemID) : nullptr;
}

// The family pointers, looked up once per fill so that sAdd needs no lookup for each row.
struct SFamilies {
    const SMetadataFamily* mDatabase;
    const SMetadataFamily* mProTools;

    const SMetadataFamily* get(EFamily family) const
    {
        return (family == kDatabaseFamily) ? mDatabase : (family == kProToolsFamily) ? mProTools : nullptr;
    }
};

void sAdd(CMetadataItemViewInfos& viewInfos, const CQFMetadataRegistry& registry, const SDefaultColumn& column,
          const SFamilies& families)
{
    const CMetadataItem* item = registry.getItem(column.mItemID);
    if (item != nullptr)
        viewInfos.addViewInfo(*item, column.mIsSearchable, column.mIsDisplayed, column.mIsSearched, column.mWidth,
                              families.get(column.mFamily));
}

// Passes each family along with its items, but no flags or widths; those are left to
// addViewInfosForItems.
void sAddItemsOfFamilies(CMetadataItemViewInfos& viewInfos, const CQFMetadataRegistry& registry, UInt32 mask)
{
    for (const SMetadataFamily* family : registry.getFamilies(mask, 0))
        viewInfos.addViewInfosForItems(
                registry.getItemsOfFamily(family->mFamilyID, 0, CMetadataItem::kNameStylePlain), family);
}

} // namespace

CMetadataItemViewInfos* getSearchColumnSettings()
{
    static const SPref sPref("searchColumnSettings");
    // The constructor takes the key, so sPref comes first; statics are destroyed in reverse order,
    // so the key also outlives the set.
    static CMetadataItemViewInfos sViewInfos(sPref);
    return &sViewInfos;
}

CMetadataItemViewInfos* getConvertColumnSettings()
{
    static const SPref sPref("convertColumnSettings");
    static CMetadataItemViewInfos sViewInfos(sPref);
    return &sViewInfos;
}

void sAddConvertColumnSettings(CMetadataItemViewInfos& viewInfos, const CQFMetadataRegistry& registry)
{
    // No row of kConvertColumns names a family, so both pointers can stay null.
    SFamilies families{nullptr, nullptr};
    for (const SDefaultColumn& column : kConvertColumns)
        sAdd(viewInfos, registry, column, families);
    sAddItemsOfFamilies(viewInfos, registry, CMetadataRegistry::kFamilyMaskFileFormatTags);
}

void sAddSearchColumnSettings(CMetadataItemViewInfos& viewInfos, const CQFMetadataRegistry& registry)
{
    // One known item stands for each family: rows marked kDatabaseFamily get the family of 'DBu1',
    // rows marked kProToolsFamily that of 'FlPT'.
    SFamilies families{sFamilyOfItem(registry, 'DBu1'), sFamilyOfItem(registry, 'FlPT')};
    for (const SDefaultColumn& column : kSearchColumns)
        sAdd(viewInfos, registry, column, families);
    for (const char* suffix = kOtherUserFieldSuffixes; *suffix != 0; suffix++) {
        // Swaps the last character of the code: 'DBu0' is 0x44427530, the mask leaves 0x44427500,
        // and '4' (0x34) makes it 0x44427534, which is 'DBu4'.
        UInt32 itemID = ('DBu0' & ~0xFFU) | (UInt8) *suffix;
        sAdd(viewInfos, registry, {itemID, true, false, false, CDatabaseUI::getDefaultColumnWidth(itemID), kDatabaseFamily},
             families);
    }
    sAddItemsOfFamilies(viewInfos, registry, CMetadataRegistry::kFamilyMaskFileFormatTags);
    // Catalogue items join the search set but not the convert set.
    sAddItemsOfFamilies(viewInfos, registry, CMetadataRegistry::kFamilyMaskCatalogues);
}

void sSetupMetadata()
{
    // The media start-up registers the media-info metadata, once per run.
    CMediaStartUp::run();
    // Fetched after the start-up, so the items registered there can be found; it is dereferenced
    // at once and must not be null.
    const CQFMetadataRegistry& registry = *CDatabase::getMetadataRegistry();
    // Set before the columns are added, as the family items come without a width of their own.
    sSetSharedDefaultColumnWidth(kDefaultColumnWidth);
    sAddConvertColumnSettings(*getConvertColumnSettings(), registry);
    sAddSearchColumnSettings(*getSearchColumnSettings(), registry);
}
