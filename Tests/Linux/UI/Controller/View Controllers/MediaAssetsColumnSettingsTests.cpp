/*
 * Builds the column sets of the search and convert lists from the metadata registry and checks
 * each row's item, flags and width against tables written out here. The tests use one preference
 * key, cleared around each of them, so a set starts from its defaults unless a test stores
 * settings before building it. The leading rows are compared exactly. The rows behind them depend
 * on what the registry holds and are checked by family mask and default width. The last test uses
 * the shared sets instead and shows that a change to one does not reach the other.
 */
#include "MediaAssetsColumnSettings.h"

#include "CDatabase.h"
#include "CDictionary.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const SPref kPref("testAssetListColumnSettings");

// One row of an expected table. The fields stand in the order the brace lists fill them, so a new
// field in the middle would shift the values of each table below.
struct SExpectedColumn {
    UInt32 mItemID;
    bool mIsSearchable;
    bool mIsDisplayed;
    bool mIsSearched;
    UInt16 mWidth;
};

// Unpacks the four characters from the highest byte down, so 'FlNm' (0x466C4E6D) gives "FlNm" and
// a failed comparison prints readable codes instead of numbers.
std::string sCode(UInt32 itemID)
{
    return {(char) (itemID >> 24), (char) (itemID >> 16), (char) (itemID >> 8), (char) itemID};
}

// Compares only the leading rows, so a set may hold more than the table lists. A fatal failure
// here leaves this helper alone, and the calling test runs on.
void sExpectRows(const CMetadataItemViewInfos& viewInfos, const std::vector<SExpectedColumn>& expected)
{
    const TPtrArray<CMetadataItemViewInfo*>& rows = viewInfos.getViewInfos();
    // Guards the indexing below: with fewer rows than expected the loop would read past the end of
    // the array.
    ASSERT_GE(rows.getCount(), expected.size());
    for (size_t index = 0; index < expected.size(); index++) {
        const CMetadataItemViewInfo& row = *rows[(UInt32) index];
        const SExpectedColumn& column = expected[index];
        SCOPED_TRACE(std::to_string(index) + " " + sCode(column.mItemID));
        EXPECT_EQ(sCode(row.getMetadataItem().getItemID()), sCode(column.mItemID));
        EXPECT_EQ(row.isSearchable(), column.mIsSearchable);
        EXPECT_EQ(row.isDisplayed(), column.mIsDisplayed);
        EXPECT_EQ(row.isSearched(), column.mIsSearched);
        EXPECT_EQ(row.getWidth(), column.mWidth);
    }
}

// Makes one entry in the stored form: a dictionary for each column, keyed by its item ID. The flag
// is a number, 0 for hidden and 1 for shown.
CDictionary sStored(UInt32 itemID, UInt32 isDisplayed, UInt32 width)
{
    CDictionary stored;
    stored.set(CString("typeID"), itemID);
    stored.set(CString("isDisplayed"), isDisplayed);
    stored.set(CString("width"), width);
    return stored;
}

class MediaAssetsColumnSettingsTests : public testing::Test {
protected:
    // Runs once, before the first fixture is constructed, and so before mRegistry is bound.
    static void SetUpTestSuite() { CMediaStartUp::run(); }
    void SetUp() override
    {
        // Stored settings change widths and visibility, so what an earlier run left behind would
        // break the default tables.
        CPreferences::remove(kPref);
        // Fixes the width of columns that have none of their own, which is why 'MAAd' and the tag
        // rows are expected at 100.
        sSetSharedDefaultColumnWidth(100);
    }
    void TearDown() override { CPreferences::remove(kPref); }

    // Settings under kPref must be stored before this call, because the set returned already
    // reflects them.
    std::unique_ptr<CMetadataItemViewInfos> makeSearchSettings()
    {
        auto viewInfos = std::make_unique<CMetadataItemViewInfos>(kPref);
        sAddSearchColumnSettings(*viewInfos, mRegistry);
        return viewInfos;
    }

    const CQFMetadataRegistry& mRegistry = *CDatabase::getMetadataRegistry();
};

} // namespace

TEST_F(MediaAssetsColumnSettingsTests, TheConvertWindowsTableComesFirstInItsOrder)
{
    CMetadataItemViewInfos viewInfos(kPref);
    sAddConvertColumnSettings(viewInfos, mRegistry);

    sExpectRows(viewInfos, {
        {'FlNm', true, true, false, 225},   {'FlTy', false, true, false, 132},  {'ACdc', false, true, false, 167},
        {'ABts', false, true, false, 72},   {'ARte', false, true, false, 97},   {'AChn', false, true, false, 72},
        {'AChm', false, true, false, 72},   {'FlFS', false, true, false, 88},   {'LFNm', true, true, false, 225},
        {'LPth', true, true, false, 225},   {'Dura', false, true, false, 91},   {'BtRt', false, true, false, 103},
        {'APek', false, true, false, 80},   {'ARMS', false, true, false, 80},   {'VCdc', false, true, false, 134},
        {'VSze', false, true, false, 83},   {'VRte', false, true, false, 80},   {'FIda', false, false, false, 100},
        {'FIrs', false, false, false, 123}, {'FlCD', false, false, false, 158}, {'FlMD', false, false, false, 158},
        {'FlFC', false, false, false, 140}, {'VWid', false, false, false, 90},  {'VHei', false, false, false, 95},
    });
    const TPtrArray<CMetadataItemViewInfo*>& rows = viewInfos.getViewInfos();
    ASSERT_GT(rows.getCount(), 24U) << "the tag families follow";
    // The table above has 24 rows, indexes 0 to 23, so the tag items start at 24.
    for (UInt32 index = 24; index < rows.getCount(); index++) {
        const CMetadataItemViewInfo& row = *rows[index];
        const SMetadataFamily* family = mRegistry.getFamilyOfItem(row.getMetadataItem().getItemID());
        EXPECT_TRUE(row.isSearchable() && row.isDisplayed() && !row.isSearched() && (row.getWidth() == 100));
        EXPECT_TRUE((family->mMask & CMetadataRegistry::kFamilyMaskFileFormatTags) != 0);
    }
}

TEST_F(MediaAssetsColumnSettingsTests, AFirstRunShowsTheSearchColumnsInOrderThenTagsAndLibraries)
{
    std::unique_ptr<CMetadataItemViewInfos> viewInfos = makeSearchSettings();

    std::vector<SExpectedColumn> expected = {
        {'FlNm', true, true, true, 225},    {'FlTy', false, true, false, 132},  {'Dura', false, true, false, 91},
        {'BtRt', false, true, false, 103},  {'FlFS', false, true, false, 88},   {'DBdt', false, true, false, 120},
        {'ACdc', false, true, false, 167},  {'ABts', false, true, false, 72},   {'ARte', false, true, false, 97},
        {'AChn', false, true, false, 72},   {'AChm', false, true, false, 72},   {'APek', false, true, false, 80},
        {'ARMS', false, true, false, 80},   {'VCdc', false, true, false, 134},  {'VSze', false, true, false, 83},
        {'VRte', false, true, false, 80},   {'DBu1', true, true, true, 200},    {'DBu2', true, true, true, 200},
        {'DBu3', true, true, true, 200},    {'MAAd', false, true, false, 100},  {'LNam', true, false, false, 200},
        {'LPth', true, false, false, 225},  {'FIda', false, false, false, 100}, {'FIrs', false, false, false, 123},
        {'FlCD', false, false, false, 158}, {'FlMD', false, false, false, 158}, {'DBdi', false, false, false, 100},
        {'DBtr', false, false, false, 55},  {'DBin', false, false, false, 55},  {'FlFC', true, false, true, 140},
        {'FlPT', true, false, true, 140},   {'VWid', false, false, false, 90},  {'VHei', false, false, false, 95},
    };
    // Adds the 27 columns from 'DBu4' to 'DBuU' behind the 33 listed, 60 in all. The mask clears
    // the last character of 'DBu0' and the suffix takes its place: '4' gives 'DBu4'. The first
    // three are in the table above because they are displayed and searched.
    for (char suffix : std::string("456789ABCDEFGHIJKLMNOPQRSTU"))
        expected.push_back({(UInt32) (('DBu0' & ~0xFFU) | (UInt8) suffix), true, false, false, 200});
    sExpectRows(*viewInfos, expected);

    const TPtrArray<CMetadataItemViewInfo*>& rows = viewInfos->getViewInfos();
    ASSERT_GT(rows.getCount(), expected.size());
    bool sawCatalogue = false;
    for (UInt32 index = (UInt32) expected.size(); index < rows.getCount(); index++) {
        const CMetadataItemViewInfo& row = *rows[index];
        UInt32 mask = mRegistry.getFamilyOfItem(row.getMetadataItem().getItemID())->mMask;
        // A row without the tags bit has to be a catalogue row, as the mask check below admits
        // just these two kinds. The flag then proves that at least one such row was met.
        sawCatalogue |= (mask & CMetadataRegistry::kFamilyMaskFileFormatTags) == 0;
        EXPECT_TRUE(row.isDisplayed() && (row.getWidth() == 100)) << sCode(row.getMetadataItem().getItemID());
        EXPECT_TRUE((mask & (CMetadataRegistry::kFamilyMaskFileFormatTags | CMetadataRegistry::kFamilyMaskCatalogues)));
    }
    EXPECT_TRUE(sawCatalogue) << "the external libraries' items come after the tags";
}

TEST_F(MediaAssetsColumnSettingsTests, StoredSettingsHideAndWidenColumnsInTheSameOrder)
{
    TNArray<CDictionary> stored;
    // Stored in the opposite order to the columns, with 'FlTy' before 'FlNm', to show that the
    // entries change a column's state but not its place.
    stored.add(sStored('FlTy', 0, 132));
    stored.add(sStored('FlNm', 1, 300));
    stored.add(sStored('ZZZZ', 1, 80));
    CPreferences::set(kPref, stored);

    std::unique_ptr<CMetadataItemViewInfos> viewInfos = makeSearchSettings();

    // 'FlNm' grows from 225 to 300 and 'FlTy' is hidden at its usual width. 'Dura' has no entry
    // and keeps its defaults.
    sExpectRows(*viewInfos, {{'FlNm', true, true, true, 300}, {'FlTy', false, false, false, 132},
                             {'Dura', false, true, false, 91}});
    EXPECT_EQ(viewInfos->getViewInfoForTypeID('ZZZZ'), nullptr) << "an entry of no added item makes no view info";
}

TEST_F(MediaAssetsColumnSettingsTests, AnItemMetTwiceKeepsItsFirstViewInfo)
{
    std::unique_ptr<CMetadataItemViewInfos> viewInfos = makeSearchSettings();
    UInt32 count = viewInfos->getViewInfos().getCount();
    // Kept as a pointer so that the later comparison notices a replaced object, even one with
    // equal contents.
    CMetadataItemViewInfo* first = viewInfos->getViewInfoForTypeID('FlNm');

    sAddSearchColumnSettings(*viewInfos, mRegistry);

    EXPECT_EQ(viewInfos->getViewInfos().getCount(), count);
    EXPECT_EQ(viewInfos->getViewInfoForTypeID('FlNm'), first);
    // An insert reports false for an ID already in the set, so a duplicate row fails even if the
    // count were right.
    std::set<UInt32> itemIDs;
    for (const CMetadataItemViewInfo* row : viewInfos->getViewInfos())
        EXPECT_TRUE(itemIDs.insert(row->getMetadataItem().getItemID()).second);
}

TEST_F(MediaAssetsColumnSettingsTests, TheSharedSetsAreMadeOnceAndApart)
{
    // Comes before the getters, whose shared sets the rest of the test dereferences without a null
    // check.
    sSetupMetadata();

    CMetadataItemViewInfos* search = getSearchColumnSettings();
    CMetadataItemViewInfos* convert = getConvertColumnSettings();
    EXPECT_EQ(getSearchColumnSettings(), search);
    EXPECT_EQ(getConvertColumnSettings(), convert);
    ASSERT_NE(search, convert);
    EXPECT_EQ(sGetSharedDefaultColumnWidth(), 100);

    // Read before the search width changes, so the check holds whatever width the convert set has
    // at this point.
    UInt16 convertWidth = convert->getViewInfoForTypeID('FlNm')->getWidth();
    search->getViewInfoForTypeID('FlNm')->setWidth(400);
    EXPECT_EQ(convert->getViewInfoForTypeID('FlNm')->getWidth(), convertWidth);
    EXPECT_EQ(search->getViewInfoForTypeID('FlNm')->getWidth(), 400);
    EXPECT_NE(search->getViewInfoForTypeID('DBu1'), nullptr);
    EXPECT_EQ(convert->getViewInfoForTypeID('DBu1'), nullptr);
}
