/*
 * Pins down how column settings for metadata items are read from preferences, merged with
 * defaults, saved again and edited through configurators. Most tests follow the same path:
 * dictionaries may be stored under one shared preference key, a CMetadataItemViewInfos is built on
 * that key, items are added with their defaults, and the resulting state is checked. The
 * configurator tests go one layer further and build a tree of rows on top of the view infos, whose
 * edits stay pending until applied. Order matters, since the saved dictionaries must be in the
 * preferences before the view infos are constructed.
 */
#include "CMetadataItemViewInfo.h"

#include "CDictionary.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItemViewInfoConfigurator.h"
#include "CMetadataRegistry.h"
#include "CPreferences.h"
#include "CStringMetadataItem.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by the fixture, sStore() and each set of view infos, so whatever one test leaves here
// would be read by the next one.
const SPref kPref("testColumnSettings");
constexpr UInt32 kShown = CMetadataItem::kMetadataItemFlagDisplayable;

// The second string is the long title, such as "Duration (Media)", which the configurators show
// for an item that belongs to no family group.
std::unique_ptr<CMetadataItem> sItem(UInt32 itemID, const char* name, const char* family = "Tags",
                                     UInt32 flags = kShown)
{
    return std::make_unique<CStringMetadataItem>(itemID, CString(name),
                                                 CString(name) + CString(" (") + CString(family) + CString(")"), flags);
}

// Holds nothing but the type ID, so each key a test does not set afterwards really is missing from
// the saved dictionary.
CDictionary sSaved(UInt32 itemID)
{
    CDictionary saved;
    saved.set(CString("typeID"), itemID);
    return saved;
}

// Replaces the whole saved array. Call it before constructing the view infos, because their
// constructor does the reading.
void sStore(const std::vector<CDictionary>& dictionaries)
{
    TNArray<CDictionary> array;
    for (const CDictionary& dictionary : dictionaries)
        array.add(dictionary);
    CPreferences::set(kPref, array);
}

// The bytes are copied into the std::string before temporaries of the expression end, so the
// result can be kept and compared freely.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

// The rows of the configurators: titles, groups with their children in brackets.
std::string sRows(const CMetadataItemViewInfoConfigurators& configurators)
{
    std::string rows;
    for (const CMetadataItemViewInfoConfigurator* configurator : configurators) {
        // The separator depends on what has been collected at this level only; the recursive call
        // below starts with its own empty string.
        rows += (rows.empty() ? "" : ", ") + sText(configurator->getTitle());
        if (!configurator->getChildren().isEmpty())
            rows += " [" + sRows(configurator->getChildren()) + "]";
    }
    return rows;
}

// The view infos refer to the items passed to them instead of copying them, so the items live in
// the fixture and outlast the locals of a test body.
class CMetadataItemViewInfoTests : public testing::Test {
protected:
    // Tests write to this key through sStore() and save(); without the removal their settings
    // would override the defaults of later tests.
    void SetUp() override { CPreferences::remove(kPref); }

    const SMetadataFamily mTags{'TAGS', CString("Tags"), 1};
    const SMetadataFamily mFiles{'FILE', CString("Files"), 32};
    std::unique_ptr<CMetadataItem> mName = sItem('FlNm', "Name", "Files");
    std::unique_ptr<CMetadataItem> mTitle = sItem('TIT2', "Title");
    std::unique_ptr<CMetadataItem> mArtist = sItem('TPE1', "Artist");
    // Lower case on purpose: a plain byte comparison would sort "album" after "Artist" and
    // "Title".
    std::unique_ptr<CMetadataItem> mAlbum = sItem('TALB', "album");
};

} // namespace

TEST_F(CMetadataItemViewInfoTests, ASavedDictionaryOverridesTheDefaults)
{
    CDictionary name = sSaved('FlNm');
    // Each saved value is the opposite of the default given below, or differs from it, so a
    // passing check cannot come from the default.
    name.set(CString("isDisplayed"), (UInt32) 0);
    name.set(CString("isSearched"), (UInt32) 1);
    name.set(CString("width"), (UInt32) 300);
    CDictionary title = sSaved('TIT2');
    title.set(CString("isDisplayed"), (UInt32) 2);
    sStore({name, title});

    CMetadataItemViewInfos viewInfos(kPref);
    // After the item come searchable, displayed, searched, width and family. Searchable is not
    // among the saved keys and is taken from the call.
    viewInfos.addViewInfo(*mName, true, true, false, 120, &mFiles);
    viewInfos.addViewInfo(*mTitle, false, true, true, 120, &mTags);
    viewInfos.addViewInfo(*mArtist, true, true, false, 80, &mTags);
    const CMetadataItemViewInfo* nameInfo = viewInfos.getViewInfoForTypeID('FlNm');
    ASSERT_NE(nameInfo, nullptr);
    EXPECT_FALSE(nameInfo->isDisplayed());
    EXPECT_TRUE(nameInfo->isSearched());
    EXPECT_EQ(nameInfo->getWidth(), 300);
    EXPECT_TRUE(nameInfo->isSearchable());
    // Only 1 is true; a missing "isSearched" takes the given state, a missing "width" is 0.
    const CMetadataItemViewInfo* titleInfo = viewInfos.getViewInfoForTypeID('TIT2');
    EXPECT_FALSE(titleInfo->isDisplayed());
    EXPECT_TRUE(titleInfo->isSearched());
    EXPECT_EQ(titleInfo->getWidth(), 0);
    EXPECT_FALSE(titleInfo->isSearchable());
    // Without a saved dictionary the defaults hold.
    const CMetadataItemViewInfo* artistInfo = viewInfos.getViewInfoForTypeID('TPE1');
    EXPECT_TRUE(artistInfo->isDisplayed());
    EXPECT_FALSE(artistInfo->isSearched());
    EXPECT_EQ(artistInfo->getWidth(), 80);
    // Looking up an item that was not added gives null, even though the fixture owns such an item.
    EXPECT_EQ(viewInfos.getViewInfoForTypeID('TALB'), nullptr);
}

TEST_F(CMetadataItemViewInfoTests, ValuesThatAreNoNumbersCountAsMissingWithOneWarning)
{
    CDictionary wide = sSaved('FlNm');
    wide.set(CString("isDisplayed"), (UInt32) 1);
    wide.set(CString("width"), CString("wide"));
    CDictionary damaged = sSaved('TIT2');
    damaged.set(CString("isSearched"), CString("yes"));
    // A double is not accepted in place of an integer: Title ends up not displayed although the
    // value is 1.0 and the default passed below is true.
    damaged.set(CString("isDisplayed"), 1.0);
    CDictionary noID;
    noID.set(CString("typeID"), CString("TPE1"));
    noID.set(CString("width"), (UInt32) 10);
    sStore({wide, damaged, noID});
    // Created before the view infos, because the count below covers what their constructor logs.
    // Four bad values in three dictionaries give a single warning.
    SLogRecorder log;

    CMetadataItemViewInfos viewInfos(kPref);
    EXPECT_EQ(SLogRecorder::getWarnings().size(), 1u);
    viewInfos.addViewInfo(*mName, true, false, true, 120, &mFiles);
    viewInfos.addViewInfo(*mTitle, true, true, false, 120, &mTags);
    viewInfos.addViewInfo(*mArtist, true, true, false, 120, &mTags);
    EXPECT_TRUE(viewInfos.getViewInfoForTypeID('FlNm')->isDisplayed());
    EXPECT_EQ(viewInfos.getViewInfoForTypeID('FlNm')->getWidth(), 0);
    EXPECT_TRUE(viewInfos.getViewInfoForTypeID('FlNm')->isSearched());
    EXPECT_FALSE(viewInfos.getViewInfoForTypeID('TIT2')->isDisplayed());
    EXPECT_FALSE(viewInfos.getViewInfoForTypeID('TIT2')->isSearched());
    // A type ID that is no number files the dictionary under 0, which no item has.
    EXPECT_EQ(viewInfos.getViewInfoForTypeID('TPE1')->getWidth(), 120);
}

TEST_F(CMetadataItemViewInfoTests, TheFirstAdditionWins)
{
    CMetadataItemViewInfos viewInfos(kPref);
    viewInfos.addViewInfo(*mTitle, true, true, false, 100, &mTags);
    // Everything but the item differs from the first call. The ignored addition must not register
    // its family either, so the family count stays 1.
    viewInfos.addViewInfo(*mTitle, false, false, true, 200, &mFiles);
    ASSERT_EQ(viewInfos.getViewInfos().getCount(), 1u);
    EXPECT_EQ(viewInfos.getViewInfoForTypeID('TIT2')->getWidth(), 100);
    ASSERT_EQ(viewInfos.getFamilyCount(), 1u);
    EXPECT_EQ(viewInfos.getFamilyIDAtIndex(0), (UInt32) 'TAGS');
    EXPECT_EQ(sText(viewInfos.getFamilyTitle('TAGS')), "Tags");
    EXPECT_EQ(sText(viewInfos.getFamilyTitle('FILE')), "");
}

TEST_F(CMetadataItemViewInfoTests, ItemsAreAddedWhenShownOrEditedOnTheirOwn)
{
    // Editable alone is not enough to be added, whereas the custom editor flag of the next item
    // is, even without the displayable flag.
    std::unique_ptr<CMetadataItem> hidden = sItem('Hide', "Hidden", "Tags", CMetadataItem::kMetadataItemFlagEditable);
    std::unique_ptr<CMetadataItem> picture = sItem('Pict', "Picture", "Tags",
                                                   CMetadataItem::kMetadataItemFlagCustomEditor);
    TPtrArray<const CMetadataItem*> items;
    items.add(mTitle.get()).add(hidden.get()).add(picture.get());
    CMetadataItemViewInfos viewInfos(kPref);
    viewInfos.addViewInfosForItems(items, &mTags);
    ASSERT_EQ(viewInfos.getViewInfos().getCount(), 2u);
    EXPECT_EQ(viewInfos.getViewInfoForTypeID('Hide'), nullptr);
    const CMetadataItemViewInfo* pictureInfo = viewInfos.getViewInfoForTypeID('Pict');
    ASSERT_NE(pictureInfo, nullptr);
    EXPECT_TRUE(pictureInfo->isSearchable());
    EXPECT_TRUE(pictureInfo->isDisplayed());
    EXPECT_FALSE(pictureInfo->isSearched());
    EXPECT_EQ(pictureInfo->getWidth(), sGetSharedDefaultColumnWidth());
}

TEST_F(CMetadataItemViewInfoTests, SavingWritesEveryViewInfoInTheOrderAdded)
{
    CMetadataItemViewInfos viewInfos(kPref);
    viewInfos.addViewInfo(*mTitle, true, true, true, 100, &mTags);
    viewInfos.addViewInfo(*mName, true, false, false, 300, nullptr);
    viewInfos.addViewInfo(*mArtist, true, true, true, 50, &mTags);
    // The lookup returns the stored view info itself, so the change from 50 to 75 is what save()
    // writes.
    viewInfos.getViewInfoForTypeID('TPE1')->setWidth(75);
    viewInfos.save();

    TArray<CDictionary> saved = CPreferences::getArrayOfDictionaries(kPref, CString::mEmpty);
    ASSERT_EQ(saved.getCount(), 3u);
    // Columns are type ID, displayed, searched and width. Name has no family and is saved like the
    // others.
    UInt32 expected[][4] = {{'TIT2', 1, 1, 100}, {'FlNm', 0, 0, 300}, {'TPE1', 1, 1, 75}};
    for (UInt32 index = 0; index < 3; index++) {
        EXPECT_EQ(saved[index].getKeyCount(), 4u);
        EXPECT_EQ(saved[index].getUInt32(CString("typeID"), 0), expected[index][0]);
        // The fallback 9 is neither 0 nor 1, so a key that was not written fails the check instead
        // of passing as false.
        EXPECT_EQ(saved[index].getUInt32(CString("isDisplayed"), 9), expected[index][1]);
        EXPECT_EQ(saved[index].getUInt32(CString("isSearched"), 9), expected[index][2]);
        EXPECT_EQ(saved[index].getUInt32(CString("width"), 0), expected[index][3]);
    }
    // Searched items come back in the order added and as the very pointers passed in; Name is left
    // out.
    TPtrArray<const CMetadataItem*> searched = viewInfos.getSearchedItems();
    ASSERT_EQ(searched.getCount(), 2u);
    EXPECT_EQ(searched[0], mTitle.get());
    EXPECT_EQ(searched[1], mArtist.get());

    // A new set reads what was saved.
    CMetadataItemViewInfos reread(kPref);
    reread.addViewInfo(*mArtist, true, false, false, 10, &mTags);
    EXPECT_EQ(reread.getViewInfoForTypeID('TPE1')->getWidth(), 75);
}

TEST_F(CMetadataItemViewInfoTests, ConfiguratorsGroupFamiliesAndSortByTitle)
{
    // Added without a family below, so it becomes a top-level row beside the groups and needs its
    // long title to tell where it belongs.
    std::unique_ptr<CMetadataItem> loose = sItem('Lose', "Duration", "Media");
    CMetadataItemViewInfos viewInfos(kPref);
    viewInfos.addViewInfo(*mTitle, true, true, false, 100, &mTags);
    viewInfos.addViewInfo(*loose, true, true, false, 100, nullptr);
    viewInfos.addViewInfo(*mArtist, true, false, false, 100, &mTags);
    viewInfos.addViewInfo(*mName, false, true, false, 100, &mFiles);
    viewInfos.addViewInfo(*mAlbum, true, true, false, 100, &mTags);

    CMetadataItemViewInfoConfigurators configurators(viewInfos);
    EXPECT_EQ(sRows(configurators), "Duration (Media), Files [Name], Tags [album, Artist, Title]");
    // Rows are indexed after sorting: 1 is Files, whose only child is not searchable, and 2 is
    // Tags, whose children all are.
    EXPECT_FALSE(configurators[1]->isSearchable());
    EXPECT_TRUE(configurators[2]->isSearchable());
}

TEST_F(CMetadataItemViewInfoTests, CheckStatesOfGroups)
{
    // The state of a group is 0 when no child is set, 1 when some are and 2 when all are. The
    // mixed cases put the unset child first, in the middle and last, so no single position can
    // decide the result.
    struct SCase {
        bool mFlags[3];
        UInt32 mState;
    };
    const SCase cases[] = {
        {{true, false, true}, 1}, {{false, true, true}, 1}, {{true, true, true}, 2}, {{false, false, false}, 0},
        {{true, true, false}, 1},
    };
    for (const SCase& testCase : cases) {
        CMetadataItemViewInfos viewInfos(kPref);
        // One flag drives both displayed and searched, so the same expected state serves for both.
        // The items are added in title order, which makes child 1 the Artist with mFlags[1].
        viewInfos.addViewInfo(*mAlbum, true, testCase.mFlags[0], testCase.mFlags[0], 100, &mTags);
        viewInfos.addViewInfo(*mArtist, true, testCase.mFlags[1], testCase.mFlags[1], 100, &mTags);
        viewInfos.addViewInfo(*mTitle, true, testCase.mFlags[2], testCase.mFlags[2], 100, &mTags);
        CMetadataItemViewInfoConfigurators configurators(viewInfos);
        ASSERT_EQ(configurators.getCount(), 1u);
        EXPECT_EQ(configurators[0]->getDisplayedState(), testCase.mState);
        EXPECT_EQ(configurators[0]->getSearchedState(), testCase.mState);
        EXPECT_EQ(configurators.isAnyItemSearched(), testCase.mState != 0);
        // A row without children is either 2 or 0, as it cannot be partly set.
        EXPECT_EQ(configurators[0]->getChildren()[1]->getDisplayedState(), testCase.mFlags[1] ? 2u : 0u);
    }
}

TEST_F(CMetadataItemViewInfoTests, PendingStatesReachTheViewInfosOnlyWhenApplied)
{
    CMetadataItemViewInfos viewInfos(kPref);
    viewInfos.addViewInfo(*mAlbum, true, true, false, 100, &mTags);
    viewInfos.addViewInfo(*mArtist, true, false, false, 100, &mTags);
    viewInfos.addViewInfo(*mTitle, true, true, false, 100, &mTags);
    CMetadataItemViewInfoConfigurators configurators(viewInfos);
    // The reference is used again after loading and applying, which relies on both updating the
    // existing configurators in place.
    CMetadataItemViewInfoConfigurator& group = *configurators[0];
    EXPECT_EQ(group.getDisplayedState(), 1u);

    // Setting a group sets all its children, which takes the state from 1 (two of three displayed)
    // to 2.
    group.setDisplayed(true);
    group.setSearched(true);
    EXPECT_EQ(group.getDisplayedState(), 2u);
    EXPECT_FALSE(viewInfos.getViewInfoForTypeID('TPE1')->isDisplayed());
    // Reloading drops the pending displayed and searched changes alike, as the view infos were
    // never touched.
    configurators.loadFromViewInfos();
    EXPECT_EQ(group.getDisplayedState(), 1u);
    EXPECT_FALSE(configurators.isAnyItemSearched());

    group.setDisplayed(true);
    // Child 0 is album, the first by title. With one of three searched, the group state at the end
    // is 1.
    group.getChildren()[0]->setSearched(true);
    configurators.applyToViewInfos();
    // Multi-character constants have type int, so the casts give the list the UInt32 elements that
    // the loop variable and the lookup use.
    for (UInt32 itemID : {(UInt32) 'TALB', (UInt32) 'TPE1', (UInt32) 'TIT2'})
        EXPECT_TRUE(viewInfos.getViewInfoForTypeID(itemID)->isDisplayed());
    EXPECT_TRUE(viewInfos.getViewInfoForTypeID('TALB')->isSearched());
    EXPECT_FALSE(viewInfos.getViewInfoForTypeID('TPE1')->isSearched());
    EXPECT_EQ(group.getSearchedState(), 1u);
}
