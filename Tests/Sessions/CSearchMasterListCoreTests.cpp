/*
 * Drives a CSearchMasterListCore over the test database and a test session, and checks both the
 * rows it keeps and the events it sends to a recording outline. A typical test fills the database
 * and the session, calls list() so that the rows exist, clears mOutline.mHeard, makes one change
 * and compares mOutline.kinds() with an exact sequence. Rows are found by heading kind (0, 2, 4, 6
 * or 8) and a path of child indices, so a path can mean another row after a change. A library made
 * by sAddLibrary reaches an existing list only when its event is sent separately, while sAddSet
 * announces the set itself. Changes to the session are measured by mDirtyCount, which tests reset
 * by hand.
 */
#include "CSearchMasterListCore.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CImageX.h"
#include "SearchMasterListFixtures.h"

#include <gtest/gtest.h>

using namespace SearchMasterListFixtures;

namespace {

// What the list can tell its outline. The order within an expected sequence matters, since kinds()
// returns the events as they were heard.
constexpr OSType kReload = CSearchMasterListCore::kReloadChildrenKind;
constexpr OSType kRedisplay = CSearchMasterListCore::kRedisplayKind;
constexpr OSType kEditName = CSearchMasterListCore::kEditNameKind;
constexpr OSType kExpand = CSearchMasterListCore::kExpandKind;
constexpr OSType kSelect = CSearchMasterListCore::kSelectKind;
constexpr OSType kShow = CSearchMasterListCore::kShowAssetsKind;
constexpr OSType kRefresh = CSearchMasterListCore::kRefreshAssetsKind;

using CSearchMasterListCoreTests = SearchMasterListTest;

} // namespace

// All content is in place before list() is first used, so the rows come from building the list and
// not from events. That is why the last check can ask for an outline that heard nothing.
TEST_F(CSearchMasterListCoreTests, BuildsFiveHeadingsOverTheDatabaseAndTheSession)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    CMediaAssetLibrary* doors = sAddChild(foley, "Doors");
    sAddChild(doors, "Creaks");
    sAddLibrary("Ambience");
    CMediaAssetSet* picks = sAddSet("Picks");
    sAddSet("Loud", picks);
    sAddSmartSet("Long");
    // Added to the array directly: addBin() would also send an event and mark the session
    // modified.
    mSession.mBins.add(new CMediaAssetBin(CString("Second")));
    mSession.mRecentSearches.add(new CMediaAssetRecentSearch(CString("door")));

    const CSMLItem::Items& top = list().getTopLevelItems();
    ASSERT_EQ(top.getCount(), 5u);
    const char* const texts[] = {"Libraries", "Sets", "Smart Sets", "Bins", "Recent Searches"};
    for (UInt32 i = 0; i < 5; i++) {
        // Heading kinds are even: i from 0 to 4 gives 0, 2, 4, 6 and 8, the same numbers that
        // heading() and row() take below.
        EXPECT_EQ(top[i]->getItemType(), i * 2);
        EXPECT_EQ(displayText(*top[i], 0), texts[i]);
        EXPECT_TRUE(top[i]->isOpened());
        EXPECT_TRUE(list().isHeading(*top[i]));
        EXPECT_EQ(list().getItemTextStyle(*top[i]), CSMLItem::kTextBold);
        EXPECT_FALSE(list().isItemCommentEditable(*top[i]));
        EXPECT_EQ(list().getItemObject(*top[i]), nullptr);
    }
    ASSERT_EQ(heading(0).getChildren().getCount(), 2u);
    EXPECT_EQ(list().getItemObject(row(0, {0})), foley);
    EXPECT_EQ(list().getItemObject(row(0, {0, 0})), doors);
    EXPECT_EQ(row(0, {0, 0, 0}).getItemType(), CSMLItem::kKindLibrary);
    EXPECT_EQ(list().getItemObject(row(2, {0})), picks);
    EXPECT_EQ(row(2, {0, 0}).getItemType(), CSMLItem::kKindSet);
    ASSERT_EQ(heading(4).getChildren().getCount(), 1u);
    EXPECT_EQ(row(4, {0}).getItemType(), CSMLItem::kKindSmartSet);
    EXPECT_FALSE(list().hasChildren(row(4, {0})));
    ASSERT_EQ(heading(6).getChildren().getCount(), 2u);
    EXPECT_EQ(row(8, {0}).getItemType(), CSMLItem::kKindRecentSearch);

    // Content rows start closed; collections start searchable; the current bin is marked.
    for (CSMLItem* item : {&row(0, {0}), &row(2, {0}), &row(4, {0})}) {
        EXPECT_FALSE(item->isOpened());
        EXPECT_EQ(list().getItemSpecialCellType(*item), CSMLItem::kSpecialIncluded);
    }
    // The marks for current and other bins appear here because there are two bins; a single bin
    // has kSpecialNone.
    EXPECT_EQ(list().getItemSpecialCellType(row(6, {0})), CSMLItem::kSpecialCurrentBin);
    EXPECT_EQ(list().getItemSpecialCellType(row(6, {1})), CSMLItem::kSpecialOtherBin);
    EXPECT_EQ(list().getItemSpecialCellType(row(8, {0})), CSMLItem::kSpecialNone);
    EXPECT_TRUE(mOutline.mHeard.empty());
}

TEST_F(CSearchMasterListCoreTests, RowsShowTheirTextsButtonsAndToolTips)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddAssets(foley, 2);
    sAddAssets(sAddChild(foley, "Doors"), 3);
    sAddAssets(sAddLibrary("Archive", false), 1);
    // The inner call gives Foley a third asset of its own. With the 3 in Doors its row counts 6,
    // and its own count is 3. Picks holds this one asset and its child Loud the first two, so
    // Picks counts 3 in all and 1 alone.
    CMediaAssetSet* picks = sAddSet("Picks", nullptr, sAddAssets(foley, 1));
    sAddSet("Loud", picks, {foley->getMediaAssets()[0], foley->getMediaAssets()[1]});
    CMediaAssetSet* smart = sAddSmartSet("Long");
    smart->addMediaAssets(sArray({foley->getMediaAssets()[0]}));
    mSession.mCurrentBin->setName(CString("Keep"));
    mSession.mCurrentBin->addMediaAssets(sArray({foley->getMediaAssets()[0]}));
    mSession.mRecentSearches.add(new CMediaAssetRecentSearch(CString("door")));

    // In the cases flags 0 ask for the name with a count that includes the children, 4 for the
    // count of the row's own assets, 1 for the name to edit and 2 for the long text with hints. A
    // recent search keeps its count even with flag 1. A null mText stands for Foley's long text,
    // which is put together in the loop.
    struct SCase {
        UInt32 mHeading;
        std::vector<UInt32> mPath;
        UInt32 mFlags;
        const char* mText;
        UInt32 mButton1;
        UInt32 mButton2;
    };
    const char* const refresh = " Click circle arrows to refresh the Library if files have been added in the Finder";
    const SCase cases[] = {
        {0, {0}, 0, "Foley (6)", 0, 1},
        {0, {0}, 4, "Foley (3)", 0, 1},
        {0, {0}, 1, "Foley", 0, 1},
        {0, {0}, 2, nullptr, 0, 1},
        {0, {0, 0}, 0, "Doors (3)", 0, 1},
        {0, {1}, 0, "Archive (1)", 0, 0},
        {0, {1}, 2, "Archive (1)   (offline)", 0, 0},
        {2, {0}, 0, "Picks (3)", 0, 0},
        {2, {0}, 4, "Picks (1)", 0, 0},
        {2, {0}, 1, "Picks", 0, 0},
        {2, {0, 0}, 2, "Loud (2)", 0, 0},
        {4, {0}, 0, "Long (1)", 0, 0},
        {4, {0}, 1, "Long", 0, 0},
        {6, {0}, 0, "Keep (1)", 0, 2},
        {6, {0}, 1, "Keep", 0, 2},
        {6, {0}, 2, "Keep (1) Click \"-\" to clear this Bin.", 0, 2},
        {8, {0}, 0, "door (0)", 0, 4},
        {8, {0}, 1, "door (0)", 0, 4},
        {8, {0}, 2, "door (0) Click \"X\" to remove this Search.", 0, 4},
    };
    for (const SCase& test : cases) {
        CSMLItem* item = &heading(test.mHeading);
        for (UInt32 index : test.mPath)
            item = item->getChildren()[index];
        const CImageX* icon = nullptr;
        // 99 is no expected button, so a call that leaves one of the two unset fails the
        // comparison. The icon starts as null in each round for the same reason.
        UInt32 button1 = 99;
        UInt32 button2 = 99;
        std::string text = sUTF8(list().getItemDisplayValue(*item, test.mFlags, icon, button1, button2));
        std::string expected = (test.mText != nullptr) ? test.mText : std::string("Foley (6)") + refresh;
        EXPECT_EQ(text, expected) << test.mHeading << " flags " << test.mFlags;
        EXPECT_EQ(button1, test.mButton1) << expected;
        EXPECT_EQ(button2, test.mButton2) << expected;
        EXPECT_NE(icon, nullptr) << expected;
    }

    // Several bins: a radio cell, the clear button only when the bin holds assets, and a remove button.
    list().newMediaAssetBin();
    const CImageX* icon = nullptr;
    UInt32 button1 = 99;
    UInt32 button2 = 99;
    EXPECT_EQ(sUTF8(list().getItemDisplayValue(row(6, {0}), 2, icon, button1, button2)),
            "Keep (1) Click \"-\" to clear this Bin.  Click \"X\" to remove this Bin.");
    EXPECT_EQ(button1, CSMLItem::kButtonClearBin);
    EXPECT_EQ(button2, CSMLItem::kButtonRemoveBin);
    list().getItemDisplayValue(row(6, {1}), 0, icon, button1, button2);
    EXPECT_EQ(button1, CSMLItem::kButtonNone);
    EXPECT_EQ(button2, CSMLItem::kButtonRemoveBin);
    // A heading has no icon and no buttons.
    list().getItemDisplayValue(heading(0), 0, icon, button1, button2);
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(button1 + button2, 0u);
}

TEST_F(CSearchMasterListCoreTests, RowsAnswerToolTipsCommentsLocationsAndStyles)
{
    // Foley lies over a folder whose path the test knows, so its location can be compared. A set
    // has no folder and answers with an empty location.
    CFolderX folder = sNewFolder("Foley");
    CMediaAssetLibrary* foley = CDatabase::addMediaAssetLibrary(sLibraryForm("Foley", folder.getPath()), 0);
    sAddLibrary("Archive", false);
    CMediaAssetSet* picks = sAddSet("Picks");
    CMediaAssetSet* smart = sAddSmartSet("Long");
    mSession.mRecentSearches.add(new CMediaAssetRecentSearch(CString("door")));

    struct SCase {
        CSMLItem* mItem;
        const char* mToolTip;
        bool mNameEditable;
    };
    // The name of a heading or a recent search cannot be edited, and neither has a tool tip for
    // the special cell. The bin row has its tool tip even while it is the only bin.
    const SCase cases[] = {
        {&heading(0), "", false},
        {&row(0, {0}), "Toggle including this Library in new searches.", true},
        {&row(2, {0}), "Toggle including this Set in new searches.", true},
        {&row(4, {0}), "Toggle including this Smart Set in new searches.", true},
        {&row(6, {0}), "Set the current Bin.", true},
        {&row(8, {0}), "", false},
    };
    for (const SCase& test : cases) {
        EXPECT_EQ(sUTF8(list().getItemSpecialCellToolTip(*test.mItem)), test.mToolTip);
        EXPECT_EQ(list().isItemNameEditable(*test.mItem), test.mNameEditable) << test.mToolTip;
    }

    EXPECT_EQ(sUTF8(list().getItemLocation(row(0, {0}))), sUTF8(folder.getPath()));
    EXPECT_EQ(sUTF8(list().getItemLocation(row(2, {0}))), "");
    EXPECT_EQ(list().getItemTextStyle(row(0, {0})), CSMLItem::kTextPlain);
    EXPECT_EQ(list().getItemTextStyle(row(0, {1})), CSMLItem::kTextGrey);
    EXPECT_EQ(list().getItemTextStyle(row(2, {0})), CSMLItem::kTextPlain);

    // Library and set comments are their 'LCom' and 'SCom' values, each announced to everyone.
    list().setItemComment(row(0, {0}), CString("field recordings"));
    list().setItemComment(row(2, {0}), CString("best"));
    list().setItemComment(row(4, {0}), CString("long ones"));
    EXPECT_EQ(sUTF8(foley->getString('LCom')), "field recordings");
    EXPECT_EQ(sUTF8(picks->getString('SCom')), "best");
    EXPECT_EQ(sUTF8(smart->getString('SCom')), "long ones");
    EXPECT_EQ(sUTF8(list().getItemComment(row(2, {0}))), "best");
    // Library and set comments went to the database. Only the bin's and the recent search's
    // comments belong to the session, so from here exactly two changes are counted.
    mSession.mDirtyCount = 0;
    list().setItemComment(row(6, {0}), CString("keepers"));
    list().setItemComment(row(8, {0}), CString("tried"));
    EXPECT_EQ(sUTF8(mSession.mCurrentBin->getComment()), "keepers");
    EXPECT_EQ(sUTF8(mSession.mRecentSearches[0]->getComment()), "tried");
    EXPECT_EQ(mSession.mDirtyCount, 2u);
    // A heading stands for no collection: setting its comment does nothing and its comment stays
    // empty.
    list().setItemComment(heading(0), CString("ignored"));
    EXPECT_EQ(sUTF8(list().getItemComment(heading(0))), "");
}

TEST_F(CSearchMasterListCoreTests, RowsOfAClassShareTheIconTheApplicationHandsOver)
{
    sAddSet("Picks");
    sAddLibrary("Foley");
    // The test only compares these bytes with the icon's data, so they need not form a whole
    // picture.
    const UInt8 bytes[] = {0x89, 'P', 'N', 'G'};
    CSearchMasterListCore::setSetImage(CImageX(CData(bytes, sizeof(bytes)), CImageX::kImageTypePNG));
    const CImageX* icon = nullptr;
    UInt32 button1 = 0;
    UInt32 button2 = 0;
    list().getItemDisplayValue(row(2, {0}), 0, icon, button1, button2);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getData(), CData(bytes, sizeof(bytes)));
    // File icons are not available here: a library row holds an empty image.
    list().getItemDisplayValue(row(0, {0}), 0, icon, button1, button2);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->getData().isEmpty());
    // The set image is static and would outlast this test, so an image made from no raster takes
    // its place for the tests that follow.
    CSearchMasterListCore::setSetImage(CImageX(static_cast<const Host::CRasterImage*>(nullptr)));
}

namespace {

// An event the list hears, what is set up before it, and what the outline hears then.
struct SEventCase {
    const char* mName;
    std::function<void(SearchMasterListTest&)> mPrepare;
    std::function<void()> mSend;
    std::vector<OSType> mHeard;
};

} // namespace

class CSearchMasterListCoreEventTests : public SearchMasterListTest {
public:
    // Each case starts with nothing selected, but rows opened or added by earlier cases stay. What
    // the outline hears during the preparation is dropped, so mHeard covers mSend alone.
    void run(const SEventCase& test)
    {
        list().setSelectedItems(CSMLItem::Items());
        if (test.mPrepare)
            test.mPrepare(*this);
        mOutline.mHeard.clear();
        test.mSend();
        EXPECT_EQ(mOutline.kinds(), test.mHeard) << test.mName;
    }
};

// The cases run in table order over one list and build on each other. The fourth, for example,
// opens Foley, which makes Doors visible while Creaks stays hidden below the closed Doors.
TEST_F(CSearchMasterListCoreEventTests, EventsReachTheOutlineByTheRules)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    CMediaAssetLibrary* doors = sAddChild(foley, "Doors");
    CMediaAssetLibrary* creaks = sAddChild(doors, "Creaks");
    sAddAssets(creaks, 2);
    CMediaAssetSet* picks = sAddSet("Picks");
    CMediaAssetSet* loud = sAddSet("Loud", picks);
    CMediaAssetSet* smart = sAddSmartSet("Long");
    // Set by the first case and used by the one that removes a selected library, where it is row
    // (0, {1}). Those two cases must keep their order.
    CMediaAssetLibrary* added = nullptr;
    // Its events carry another sender, so the list must not react to them, not even when they name
    // a bin of mSession.
    CMasterListTestSession other;

    // A new row under an opened parent gives a reload and an expand, under a closed one only a
    // redisplay of that parent. Changes to hidden rows are silent unless a selected closed row
    // above them shows their assets; then kShow follows. A second bin adds a redisplay, because
    // the bin rows' special cells change once there are several. A new recent search is also
    // selected, hence kSelect and kShow.
    const SEventCase cases[] = {
        {"a library below the opened heading", nullptr,
                [&] { sSendCollectionEvent('LiAD', added = sAddLibrary("Ambience")); }, {kReload, kExpand}},
        {"a library below a collapsed parent", nullptr,
                [&] { sSendCollectionEvent('LiAD', sAddChild(foley, "Windows")); }, {kRedisplay}},
        {"a library below a collapsed selected parent", [&](SearchMasterListTest&) { select({&row(0, {0})}); },
                [&] { sSendCollectionEvent('LiAD', sAddChild(foley, "Gates")); }, {kRedisplay, kShow}},
        {"a library below an opened parent",
                [&](SearchMasterListTest&) { list().setContainerOpened(row(0, {0}), true); },
                [&] { sSendCollectionEvent('LiAD', sAddChild(foley, "Floors")); }, {kReload, kExpand}},
        {"a visible library changed", nullptr, [&] { sSendCollectionEvent('LiUp', foley); }, {kReload}},
        {"a hidden library changed", nullptr, [&] { sSendCollectionEvent('LiUp', creaks); }, {}},
        {"a hidden library changed below a selected parent",
                [&](SearchMasterListTest&) { select({&row(0, {0, 0})}); },
                [&] { sSendCollectionEvent('LiUp', creaks); }, {kShow}},
        {"a library without a row changed", nullptr,
                [&] {
                    // This library is in the database but was never announced as added, so the
                    // list has no row for it and its update has no effect.
                    CDictionaryX form = sLibraryForm("Loose", CString("/nonexistent/Loose"));
                    sSendCollectionEvent('LiUp', CDatabase::addMediaAssetLibrary(form, 0));
                }, {}},
        {"a selected library removed", [&](SearchMasterListTest&) { select({&row(0, {1})}); },
                [&] { CDatabase::removeMediaAssetLibrary(added); }, {kReload, kShow, kReload, kReload}},
        {"a set added", nullptr, [&] { sAddSet("Quiet"); }, {kReload, kExpand}},
        {"a child set added below a collapsed set", nullptr, [&] { sAddSet("Louder", picks); }, {kRedisplay}},
        {"a hidden set changed", nullptr, [&] { CDatabase::addMediaAssetsToSet(CMediaAssetArray(), loud); }, {}},
        {"a smart set changed", nullptr, [&] { sSendCollectionEvent('SeUp', smart); }, {kReload}},
        {"a selected smart set changed", [&](SearchMasterListTest&) { select({&row(4, {0})}); },
                [&] { sSendCollectionEvent('SeUp', smart); }, {kReload, kShow}},
        {"a hidden set removed", nullptr, [&] { CDatabase::removeMediaAssetSet(loud); }, {}},
        {"a bin added", nullptr, [&] { mSession.addBin(CString("More")); }, {kReload, kExpand, kRedisplay}},
        {"a bin added to another session", nullptr, [&] { other.addBin(CString("Elsewhere")); }, {}},
        {"a bin's assets changed", nullptr,
                [&] { mSession.send('SS02', 'MABi', mSession.mBins[0]); }, {kRedisplay}},
        {"a selected bin's assets changed", [&](SearchMasterListTest&) { select({&row(6, {0})}); },
                [&] { mSession.send('SS02', 'MABi', mSession.mBins[0]); }, {kRedisplay, kShow}},
        {"another session's bin changed", nullptr,
                [&] { mSession.send('SS02', 'MABi', mSession.mBins[0], &other); }, {}},
        {"a recent search added", nullptr,
                [&] { mSession.addRecentSearch(CString("door"), sArray(sAddAssets(foley, 1))); },
                {kReload, kExpand, kSelect, kShow}},
        {"a selected recent search changed", [&](SearchMasterListTest&) { select({&row(8, {0})}); },
                [&] { mSession.send('SS04', 'MARS', mSession.mRecentSearches[0]); }, {kRedisplay, kShow}},
    };
    for (const SEventCase& test : cases)
        run(test);

    // The new branch, the new library's rows and the smart set's row all are in place.
    EXPECT_EQ(heading(0).getChildren().getCount(), 1u);
    EXPECT_EQ(row(0, {0}).getChildren().getCount(), 4u);
    EXPECT_EQ(heading(2).getChildren().getCount(), 2u);
    // Loud was removed, so Louder is the only child set of Picks. The second bin is "More"; the
    // one added to the other session did not come in.
    EXPECT_EQ(row(2, {0}).getChildren().getCount(), 1u);
    EXPECT_EQ(heading(6).getChildren().getCount(), 2u);
    EXPECT_EQ(list().getSelectedItems().getCount(), 1u);
    EXPECT_EQ(list().getSelectedItems()[0], &row(8, {0}));
    EXPECT_EQ(mOutline.shownAssets().size(), 1u);

    // Kinds the list did not register for are not handled.
    CEvent unknown('XXXX');
    EXPECT_EQ(list().handleEvent(unknown), CEvent::kNotHandledError);
    // Class and kind must both match: 'LiAD' is a kind the list knows, but here it comes with a
    // foreign event class.
    CEvent otherClass('Othr', 'LiAD');
    EXPECT_EQ(list().handleEvent(otherClass), CEvent::kNotHandledError);
}

// What a selected row shows depends on whether it is opened: closed, it stands for its whole
// subtree; opened, only for its own assets, since its children can then be selected themselves.
TEST_F(CSearchMasterListCoreTests, AClosedLibraryShowsItsSubTreeAndOpeningItNarrowsToItsOwn)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> own = sAddAssets(foley, 2);
    CMediaAssetLibrary* doors = sAddChild(foley, "Doors");
    std::vector<CMediaAsset*> doorAssets = sAddAssets(doors, 2);
    std::vector<CMediaAsset*> creakAssets = sAddAssets(sAddChild(doors, "Creaks"), 1);
    // A set over assets already shown adds only the others, once.
    sAddSet("Picks", nullptr, {own[0], creakAssets[0], doorAssets[1], doorAssets[1]});
    CMediaAssetSet* nested = sAddSet("Nested", nullptr, {own[1]});
    sAddSet("Inner", nested, {doorAssets[0], own[1]});

    select({&row(0, {0})});
    // The subtree is shown parent first: Foley's own assets, then those of Doors, then those of
    // Creaks.
    EXPECT_EQ(mOutline.shownAssets(), sJoined({own, doorAssets, creakAssets}));
    mOutline.mHeard.clear();
    list().setContainerOpened(row(0, {0}), true);
    EXPECT_EQ(mOutline.kinds(), std::vector<OSType>{kShow});
    EXPECT_EQ(mOutline.shownAssets(), own);
    // Setting the same state again changes nothing.
    mOutline.mHeard.clear();
    // Reset so that the next check can tell a repeated state from a change: only a real change of
    // the opened state marks the session modified.
    mSession.mDirtyCount = 0;
    list().setContainerOpened(row(0, {0}), true);
    EXPECT_TRUE(mOutline.mHeard.empty());
    EXPECT_EQ(mSession.mDirtyCount, 0u);

    // A closed set brings its own and its child sets' assets; opened only its own.
    select({&row(2, {1}), &row(0, {0, 0})});
    EXPECT_EQ(mOutline.shownAssets(), sJoined({{own[1], doorAssets[0]}, doorAssets, creakAssets}));
    list().setContainerOpened(row(2, {1}), true);
    EXPECT_EQ(mOutline.shownAssets(), sJoined({{own[1]}, doorAssets, creakAssets}));
    EXPECT_GT(mSession.mDirtyCount, 0u);
    EXPECT_EQ(list().getSelectedMediaAssetLibraries().getCount(), 1u);
    EXPECT_EQ(list().getSelectedMediaAssetLibraries()[0], doors);
    EXPECT_EQ(list().getSelectedMediaAssetSets()[0], nested);

    // Removing the library of a selected row drops the row from the selection and shows what is left.
    CDatabase::removeMediaAssetLibrary(foley);
    EXPECT_EQ(list().getSelectedItems().getCount(), 1u);
    EXPECT_TRUE(mOutline.shownAssets().empty());
}

// The search scope is gathered from marked libraries in tree order, then sets, then smart sets,
// and an asset already in it is not added again. The expected vectors therefore check the order as
// well as the content.
TEST_F(CSearchMasterListCoreTests, SearchableAssetsAreTheLibrariesThenTheSetsNotYetIn)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> own = sAddAssets(foley, 2);
    CMediaAssetLibrary* doors = sAddChild(foley, "Doors");
    std::vector<CMediaAsset*> doorAssets = sAddAssets(doors, 2);
    std::vector<CMediaAsset*> archive = sAddAssets(sAddLibrary("Archive"), 2);
    CMediaAssetSet* picks = sAddSet("Picks", nullptr, {own[0], doorAssets[1]});
    sAddSet("Inner", picks, {archive[1], own[1]});
    CMediaAssetSet* smart = sAddSmartSet("Long");
    // Emptied first, so that the smart set holds exactly the two assets added next.
    smart->removeAllMediaAssets();
    smart->addMediaAssets(sArray({archive[0], own[0]}));

    // While all rows are marked the sets add nothing, because each of their assets is already in
    // through a library.
    EXPECT_EQ(sAssets(list().getSearchableMediaAssets()), sJoined({own, doorAssets, archive}));

    // A row's mark counts for that collection alone: the children of an unsearchable row are still searched.
    list().setItemSpecialCellValue(row(0, {1}), false);
    list().setItemSpecialCellValue(row(0, {0}), false);
    // This must come after Foley is unmarked: marking a row also marks the rows below it, so the
    // call before has just taken Doors out. Now only doorAssets come from libraries. Picks adds
    // own[0], Inner archive[1] and own[1], and the smart set archive[0], since its own[0] is
    // already in.
    list().setItemSpecialCellValue(row(0, {0, 0}), true);
    EXPECT_EQ(sAssets(list().getSearchableMediaAssets()), sJoined({doorAssets, {own[0], archive[1], own[1], archive[0]}}));
    // Takes the child set Inner out as well. Only the smart set is left after the libraries, and
    // own[0] now comes in through it, behind archive[0].
    list().setItemSpecialCellValue(row(2, {0}), false);
    EXPECT_EQ(sAssets(list().getSearchableMediaAssets()), sJoined({doorAssets, {archive[0], own[0]}}));
    // Inner is searched though its parent Picks is not. Its two assets come before those of the
    // smart set.
    list().setItemSpecialCellValue(row(2, {0, 0}), true);
    EXPECT_EQ(sAssets(list().getSearchableMediaAssets()), sJoined({doorAssets, {archive[1], own[1], archive[0], own[0]}}));
    list().setItemSpecialCellValue(row(4, {0}), false);
    list().setItemSpecialCellValue(row(2, {0, 0}), false);
    EXPECT_TRUE(sAssets(list().getSearchableMediaAssets()) == doorAssets);
}

// The list keeps the gathered scope between calls, so each way of changing it must make the list
// gather it again: announced changes in the database, the marks of rows and a restored heading
// state. Each step below takes one of these ways and compares the whole scope.
TEST_F(CSearchMasterListCoreTests, SearchableAssetsFollowTheDatabaseAndTheMarksButNotTheBins)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> own = sAddAssets(foley, 2);
    CMediaAssetLibrary* archive = sAddLibrary("Archive");
    std::vector<CMediaAsset*> old = sAddAssets(archive, 2);
    CMediaAssetSet* picks = sAddSet("Picks");
    auto searchable = [this] { return sAssets(list().getSearchableMediaAssets()); };
    EXPECT_EQ(searchable(), sJoined({own, old}));

    // The scope is kept between searches: a library's new assets join it when the library's update is announced.
    std::vector<CMediaAsset*> more = sAddAssets(foley, 1);
    EXPECT_EQ(searchable(), sJoined({own, old}));
    CDatabase::postLibraryUpdated(foley);
    EXPECT_EQ(searchable(), sJoined({own, more, old}));

    // Added and removed libraries.
    CMediaAssetLibrary* takes = sAddLibrary("Takes");
    // The new library is in the database with its assets, but the scope stays as it was until the
    // added event is sent.
    std::vector<CMediaAsset*> fresh = sAddAssets(takes, 2);
    EXPECT_EQ(searchable(), sJoined({own, more, old}));
    sSendCollectionEvent(CDatabase::kLibraryAddedKind, takes);
    EXPECT_EQ(searchable(), sJoined({own, more, old, fresh}));
    // Unlike adding, the removal needs no separate event from the test: the scope drops the
    // archive's assets at once.
    CDatabase::removeMediaAssetLibrary(archive);
    EXPECT_EQ(searchable(), sJoined({own, more, fresh}));
    // Kept while both Foley and Takes are marked, and restored at the end, after Foley has been
    // unmarked.
    CDictionaryX allMarked = list().getHeadingState(CSMLItem::kKindLibrariesHeading);

    // An unmarked library's assets come in through a searchable set, as the set's contents change.
    list().setItemSpecialCellValue(row(CSMLItem::kKindLibrariesHeading, {0}), false);
    EXPECT_EQ(searchable(), fresh);
    CDatabase::addMediaAssetsToSet(sArray({own[1]}), picks);
    EXPECT_EQ(searchable(), sJoined({fresh, {own[1]}}));
    CDatabase::removeMediaAssetsFromSets(sArray({own[1]}), TPtrArray<CMediaAssetSet*>(picks));
    EXPECT_EQ(searchable(), fresh);
    CDatabase::addMediaAssetsToSet(sArray({own[0]}), picks);
    EXPECT_EQ(searchable(), sJoined({fresh, {own[0]}}));
    CDatabase::removeMediaAssetSet(picks);
    EXPECT_EQ(searchable(), fresh);

    // Assets removed from the database leave it.
    CDatabase::removeMediaAssets(sArray({fresh[0]}), false);
    EXPECT_EQ(searchable(), std::vector<CMediaAsset*>({fresh[1]}));

    // Bins are no part of it: a new bin, filled, made current and emptied leaves it as it was.
    CMediaAssetBin* bin = mSession.addBin(CString("Keep"));
    // The bin holds own[0], which is outside the scope at this point, so it would show up below if
    // bins were searched.
    bin->addMediaAssets(sArray({own[0], fresh[1]}));
    list().setItemSpecialCellValue(row(CSMLItem::kKindBinsHeading, {1}), true);
    mSession.removeMediaAssetsFromBins(sArray({own[0]}), TPtrArray<CMediaAssetBin*>(bin));
    EXPECT_EQ(searchable(), std::vector<CMediaAsset*>({fresh[1]}));

    // A restored heading state marks its rows again.
    list().setHeadingState(CSMLItem::kKindLibrariesHeading, allMarked);
    // Foley is marked again and brings its three assets. Takes brings only fresh[1], because
    // fresh[0] has left the database.
    EXPECT_EQ(searchable(), sJoined({own, more, {fresh[1]}}));
}

TEST_F(CSearchMasterListCoreTests, TheSpecialCellMarksARowAndEveryRowBelowIt)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddChild(sAddChild(foley, "Doors"), "Creaks");
    sAddSet("Inner", sAddSet("Picks"));
    // The rows must exist before the counter is reset and the marks are changed, so that only the
    // two calls below are counted.
    list();
    mSession.mDirtyCount = 0;
    list().setItemSpecialCellValue(row(0, {0}), false);
    ASSERT_EQ(mOutline.kinds(), std::vector<OSType>{kRedisplay});
    // The redisplay names the rows below the changed one, at every depth, but not the row itself.
    EXPECT_EQ(mOutline.mHeard[0].mItems, (std::vector<CSMLItem*>{&row(0, {0, 0}), &row(0, {0, 0, 0})}));
    for (CSMLItem* item : {&row(0, {0}), &row(0, {0, 0}), &row(0, {0, 0, 0})})
        EXPECT_EQ(item->getSpecialCellType(), CSMLItem::kSpecialExcluded);
    list().setItemSpecialCellValue(row(2, {0}), false);
    EXPECT_EQ(row(2, {0, 0}).getSpecialCellType(), CSMLItem::kSpecialExcluded);
    // Two calls, two counts: the number of rows a call marks makes no difference to the session.
    EXPECT_EQ(mSession.mDirtyCount, 2u);

    // Making another bin current marks it, redisplays the bin rows and refreshes the shown assets.
    CMediaAssetBin* second = mSession.addBin(CString("Second"));
    mOutline.mHeard.clear();
    list().setItemSpecialCellValue(row(6, {1}), true);
    EXPECT_EQ(mSession.mCurrentBin, second);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kRedisplay, kRefresh}));
    EXPECT_EQ(row(6, {0}).getSpecialCellType(), CSMLItem::kSpecialOtherBin);
    EXPECT_EQ(row(6, {1}).getSpecialCellType(), CSMLItem::kSpecialCurrentBin);
}

// Library and set names live in the database, whose event leads the list to reload. A bin's name
// lives in the session, which is marked modified instead, and the bins heading is reloaded.
TEST_F(CSearchMasterListCoreTests, RenamingGoesToTheCollectionAndIsAnnounced)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    CMediaAssetSet* picks = sAddSet("Picks");
    CMediaAssetSet* smart = sAddSmartSet("Long");
    list();
    list().setItemName(row(0, {0}), CString("Field"));
    list().setItemName(row(2, {0}), CString("Best"));
    list().setItemName(row(4, {0}), CString("Longest"));
    EXPECT_EQ(sUTF8(foley->getName()), "Field");
    EXPECT_EQ(sUTF8(picks->getName()), "Best");
    EXPECT_EQ(sUTF8(smart->getName()), "Longest");
    // Each 'LiUp' or 'SeUp' comes back to the list, which reloads the visible row's parent.
    ASSERT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kReload, kReload}));
    // The reloaded item is the heading above the renamed row, not the row itself.
    EXPECT_EQ(mOutline.mHeard[0].mItem, &heading(0));
    EXPECT_EQ(mOutline.mHeard[2].mItem, &heading(4));

    mOutline.mHeard.clear();
    mSession.mDirtyCount = 0;
    list().setItemName(row(6, {0}), CString("Keep"));
    EXPECT_EQ(sUTF8(mSession.mCurrentBin->getName()), "Keep");
    EXPECT_EQ(mSession.mDirtyCount, 1u);
    ASSERT_EQ(mOutline.kinds(), std::vector<OSType>{kReload});
    EXPECT_EQ(mOutline.mHeard[0].mItem, &heading(6));
    mOutline.mHeard.clear();
    // A heading has no collection to rename, so the outline hears nothing.
    list().setItemName(heading(0), CString("Nothing"));
    EXPECT_TRUE(mOutline.mHeard.empty());
}

namespace {

// A selection and what the list should answer for it. An index of 9 stands for the child library
// "Doors" and 99 for the heading itself; other indices are children of the heading. In the cases
// mRemoveKind is 0 as soon as a library is selected, 1 for a mixture, 2, 4 and 6 for several sets,
// bins or searches, 3, 5 and 7 for a single one, and 8 when there is nothing to remove from. A
// smart set beside one set leaves the answer at 3.
struct SSelectionCase {
    const char* mName;
    // The rows to select: heading kind and child index.
    std::vector<std::pair<UInt32, UInt32>> mRows;
    // Menu-bar actions 0 to 17 and contextual actions 0 to 23 ('1' enabled, 'p' enabled and plural, '0' disabled,
    // 'q' disabled and plural), then the remove kind and its answer for one asset.
    const char* mMenuBar;
    const char* mContextual;
    UInt32 mRemoveKind;
    bool mCanRemove;
};

// One character for each action, so the position in a string is the number of the action. The
// contextual strings of the two bins, for instance, differ at positions 16 and 18: the current bin
// holds an asset and the other is empty.
std::string sEnabling(bool enabled, bool plural)
{
    return enabled ? (plural ? "p" : "1") : (plural ? "q" : "0");
}

} // namespace

TEST_F(CSearchMasterListCoreTests, EnablingFollowsTheSelection)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddAssets(foley, 1);
    sAddChild(foley, "Doors");
    sAddLibrary("Archive");
    sAddSet("Picks");
    sAddSet("Quiet");
    sAddSmartSet("Long");
    sAddSmartSet("Short");
    // The current bin holds an asset and the bin "Empty" does not, which is what separates the two
    // single-bin cases.
    mSession.mCurrentBin->addMediaAssets(foley->getMediaAssets());
    mSession.mBins.add(new CMediaAssetBin(CString("Empty")));
    mSession.mRecentSearches.add(new CMediaAssetRecentSearch(CString("door")));
    mSession.mRecentSearches.add(new CMediaAssetRecentSearch(CString("rain")));
    list();
    const UInt32 L = 0, S = 2, M = 4, B = 6, R = 8;
    // Row (0, 9) is the child library "Doors".
    const SSelectionCase cases[] = {
        {"nothing", {}, "000011000011110001", "000010000100001101010001", 8, false},
        {"one library", {{L, 0}}, "111111000011110001", "111110000100001101010001", 0, true},
        {"one child library", {{L, 9}}, "101111000011110001", "111110000100001101010001", 0, true},
        {"two libraries", {{L, 0}, {L, 1}}, "p00p11000011110001", "pqqppqqqqpqqqqppqpqpqqqp", 0, true},
        {"one set", {{S, 0}}, "000011011111110001", "000011111100001101010001", 3, true},
        {"two sets", {{S, 0}, {S, 1}}, "00001100pp11110001", "qqqqpqqpppqqqqppqpqpqqqp", 2, true},
        {"one smart set", {{M, 0}}, "000011111111110001", "000010000111111101010001", 8, false},
        {"a set and a smart set", {{S, 0}, {M, 0}}, "00001100pp11110001", "qqqqpqqqqpqqqqppqpqpqqqp", 3, true},
        {"the current bin", {{B, 0}}, "000011000011111101", "000010000100001111111101", 5, true},
        {"the empty bin", {{B, 1}}, "000011000011111101", "000010000100001101011101", 5, true},
        {"both bins", {{B, 0}, {B, 1}}, "000011000011110q01", "qqqqpqqqqpqqqqppqpqpqqqp", 4, true},
        {"one recent search", {{R, 0}}, "000011000011110011", "000010000100001101010011", 7, true},
        {"two recent searches", {{R, 0}, {R, 1}}, "0000110000111100p1", "qqqqpqqqqpqqqqppqpqpqqpp", 6, true},
        {"a set and a bin", {{S, 0}, {B, 0}}, "000011000011110001", "qqqqpqqqqpqqqqppqpqpqqqp", 1, true},
        {"a bin and a recent search", {{B, 1}, {R, 0}}, "000011000011110001", "qqqqpqqqqpqqqqppqpqpqqqp", 1, true},
        {"a library and a bin", {{L, 0}, {B, 0}}, "000011000011110001", "qqqqpqqqqpqqqqppqpqpqqqp", 0, true},
        {"the heading", {{L, 99}}, "000011000011110001", "000010000100001101010001", 8, false},
    };
    for (const SSelectionCase& test : cases) {
        CSMLItem::Items selection;
        // 99 and 9 are looked at before the index is used as a path, since no heading here has
        // that many children.
        for (auto [kind, index] : test.mRows)
            selection.add((index == 99) ? &heading(kind) : (index == 9) ? &row(0, {0, 0}) : &row(kind, {index}));
        list().setSelectedItems(selection);
        std::string menuBar;
        for (UInt32 action = 0; action < 18; action++) {
            // Starts as true here and as false in the contextual loop. The expected strings hold
            // singular menu-bar actions and plural contextual ones, so in both loops the call has
            // to set the value itself.
            bool plural = true;
            bool enabled = list().isMenuBarActionEnabled(action, plural);
            menuBar += sEnabling(enabled, plural);
        }
        std::string contextual;
        for (UInt32 action = 0; action < 24; action++) {
            bool plural = false;
            bool enabled = list().isContextualActionEnabled(action, plural);
            contextual += sEnabling(enabled, plural);
        }
        EXPECT_EQ(menuBar, test.mMenuBar) << test.mName;
        EXPECT_EQ(contextual, test.mContextual) << test.mName;
        // The kind must be written even when the answer is false: with nothing selected it is 8,
        // not the 99 set here.
        UInt32 kind = 99;
        EXPECT_EQ(list().getRemoveMediaAssetsKind(1, kind), test.mCanRemove) << test.mName;
        EXPECT_EQ(kind, test.mRemoveKind) << test.mName;
        // Without an asset nothing can be removed, whatever is selected.
        EXPECT_FALSE(list().getRemoveMediaAssetsKind(0, kind)) << test.mName;
        bool plural = false;
        // One past the last action of each kind: an unknown menu-bar action counts as enabled and
        // singular, an unknown contextual one as disabled.
        EXPECT_TRUE(list().isMenuBarActionEnabled(18, plural));
        EXPECT_FALSE(plural);
        EXPECT_FALSE(list().isContextualActionEnabled(24, plural));
    }
}

// The results are -1, 0 or 1 as in a usual comparison. The columns compared are 0 for the name, 1
// for the special cell, 2 for the comment and 3 for the location; column 4 finds the two libraries
// equal.
TEST_F(CSearchMasterListCoreTests, RowsSortByNumbersInTheirNamesAndSpecialCells)
{
    CMediaAssetLibrary* take2 = sAddLibrary("Take 2");
    CMediaAssetLibrary* take10 = sAddLibrary("take 10");
    take2->setString('LCom', CString("b"));
    take10->setString('LCom', CString("A"));
    mSession.mCurrentBin->setName(CString("Bin 2"));
    mSession.mBins.add(new CMediaAssetBin(CString("Bin 10")));
    mSession.mRecentSearches.add(new CMediaAssetRecentSearch(CString("door")));
    CSMLItem& two = row(0, {0});
    CSMLItem& ten = row(0, {1});
    EXPECT_EQ(list().compareItems(0, two, ten, true), -1);
    EXPECT_EQ(list().compareItems(0, two, ten, false), 1);
    EXPECT_EQ(list().compareItems(0, ten, ten, true), 0);
    EXPECT_EQ(list().compareItems(2, two, ten, true), 1);
    // Which folder path sorts first is not fixed by the test, so the expected result is worked out
    // from the paths themselves.
    EXPECT_EQ(list().compareItems(3, two, ten, true), (sUTF8(take2->getFolderPath()) < sUTF8(take10->getFolderPath())) ? -1 : 1);
    EXPECT_EQ(list().compareItems(4, two, ten, true), 0);
    // "Bin 10" comes after "Bin 2" because the numbers 10 and 2 are compared; plain text order
    // would put it first.
    EXPECT_EQ(list().compareItems(0, row(6, {1}), row(6, {0}), true), 1);

    // The special column: included before excluded, the current bin before the others, in both directions.
    list().setItemSpecialCellValue(ten, false);
    for (bool ascending : {true, false}) {
        EXPECT_EQ(list().compareItems(1, two, ten, ascending), -1);
        EXPECT_EQ(list().compareItems(1, ten, two, ascending), 1);
        EXPECT_EQ(list().compareItems(1, row(6, {0}), row(6, {1}), ascending), -1);
        EXPECT_EQ(list().compareItems(1, row(6, {1}), row(6, {0}), ascending), 1);
        EXPECT_EQ(list().compareItems(1, two, row(6, {1}), ascending), 0);
        EXPECT_EQ(list().compareItems(1, row(8, {0}), two, ascending), 0);
        // A heading comes first whatever it is compared with.
        for (UInt32 column = 0; column < 5; column++) {
            EXPECT_EQ(list().compareItems(column, heading(0), two, ascending), -1);
            EXPECT_EQ(list().compareItems(column, heading(6), heading(0), ascending), -1);
        }
    }
}

// Gives the rows a mixture of opened, unmarked and selected states, checks the stored form,
// restores it in a second list and then feeds that list unusual and damaged states.
TEST_F(CSearchMasterListCoreTests, HeadingStatesRoundTrip)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddChild(sAddChild(foley, "Doors"), "Creaks");
    sAddLibrary("Archive");
    CMediaAssetSet* picks = sAddSet("Picks");
    sAddSet("Inner", picks);
    sAddSmartSet("Long");
    mSession.mRecentSearches.add(new CMediaAssetRecentSearch(CString("door")));

    list().setContainerOpened(row(0, {0}), true);
    // Closes the whole Sets heading, so its state must lack the "containerOpened" key, which the
    // Libraries heading has.
    list().setContainerOpened(heading(2), false);
    // Unmarks Creaks below Doors too. Foley stays marked, so only its own entry has the
    // "searchable" key.
    list().setItemSpecialCellValue(row(0, {0, 0}), false);
    list().setItemSpecialCellValue(row(0, {1}), false);
    list().setItemSpecialCellValue(row(4, {0}), false);
    select({&row(0, {0, 0, 0}), &row(2, {0, 0}), &row(6, {0})});
    CDictionaryX libraries = list().getHeadingState(0);
    CDictionaryX sets = list().getHeadingState(2);
    CDictionaryX smartSets = list().getHeadingState(4);
    CDictionaryX bins = list().getHeadingState(6);
    // 1 and 10 are not kinds of headings, and the answer is an empty dictionary.
    EXPECT_EQ(list().getHeadingState(1).getCount(), 0u);
    EXPECT_EQ(list().getHeadingState(10).getCount(), 0u);

    // The shape: keys present only when true, children in order, names and IDs.
    EXPECT_TRUE(libraries.getBool(CString("containerOpened"), false));
    EXPECT_FALSE(libraries.containsKey(CString("selected")));
    CDictionaryX foleyState = libraries.getArray(CString("array")).getDictionaryAtIndex(0);
    EXPECT_EQ(sUTF8(foleyState.getString(CString("name"), CString())), "Foley");
    EXPECT_TRUE(foleyState.containsKey(CString("searchable")));
    CDictionaryX doorsState = foleyState.getArray(CString("array")).getDictionaryAtIndex(0);
    EXPECT_FALSE(doorsState.containsKey(CString("searchable")));
    EXPECT_FALSE(doorsState.containsKey(CString("containerOpened")));
    EXPECT_TRUE(doorsState.getArray(CString("array")).getDictionaryAtIndex(0).containsKey(CString("selected")));
    EXPECT_FALSE(sets.containsKey(CString("containerOpened")));
    // Sets and bins are stored with their unique ID, whereas the library entry above was read by
    // its name.
    EXPECT_EQ(sUTF8(sets.getArray(CString("array")).getDictionaryAtIndex(0).getString(CString("uniqueID"), CString())),
            sUTF8(picks->getUniqueID()));
    EXPECT_EQ(sUTF8(bins.getArray(CString("array")).getDictionaryAtIndex(0).getString(CString("uniqueID"), CString())),
            sUTF8(mSession.mCurrentBin->getUniqueID()));

    // A second window over the same collections gets the same state back, through property-list bytes.
    COutlineRecorder outline;
    // It shares the database and the session with the first list but has its own rows, selection
    // and outline, so states can differ between the two until they are restored.
    CSearchMasterListCore restored(outline, mSession);
    UInt32 kinds[] = {0, 2, 4};
    CDictionaryX states[] = {libraries, sets, smartSets};
    for (UInt32 i = 0; i < 3; i++)
        restored.setHeadingState(kinds[i], CDictionaryX(states[i].getBinaryPropertyListData()));
    for (UInt32 i = 0; i < 3; i++)
        EXPECT_EQ(restored.getHeadingState(kinds[i]).getBinaryPropertyListData(),
                list().getHeadingState(kinds[i]).getBinaryPropertyListData()) << kinds[i];
    // Bins match no dictionary entry: their rows keep their state, and the restore sends nothing.
    restored.setHeadingState(6, bins);
    // Creaks and Inner are selected again. The default bin was selected in the first list too, but
    // bin entries are not matched, so the count is 2 and not 3.
    EXPECT_EQ(restored.getSelectedItems().getCount(), 2u);
    EXPECT_TRUE(outline.mHeard.empty());
    bool plural = false;
    // With two rows selected this action is disabled and plural, so enabling follows a restored
    // selection as it does one made by setSelectedItems().
    EXPECT_FALSE(restored.isContextualActionEnabled(7, plural));
    EXPECT_TRUE(plural);

    // A present key counts as true whatever its value; damaged entries restore nothing and break nothing.
    CDictionaryX odd;
    // Stored as false, yet the heading is opened below: the key's presence counts, not its value.
    // The same goes for the 0 under "searchable" and the text "no" under "selected".
    odd.setBool(CString("containerOpened"), false);
    CArrayX children;
    CDictionaryX archiveState;
    archiveState.setString(CString("name"), CString("Archive"));
    archiveState.setUInt32(CString("searchable"), 0);
    archiveState.setString(CString("selected"), CString("no"));
    children += archiveState;
    odd.setArray(CString("array"), children);
    restored.setHeadingState(0, odd);
    EXPECT_TRUE(restored.getTopLevelItems()[0]->isOpened());
    // The state names only Archive, as its first entry, while Archive is the second row. The entry
    // finds its row by name and not by position. The earlier restore had unmarked this row, so
    // being included now is the work of this state.
    CSMLItem& archive = *restored.getTopLevelItems()[0]->getChildren()[1];
    EXPECT_EQ(archive.getSpecialCellType(), CSMLItem::kSpecialIncluded);
    EXPECT_TRUE(restored.getSelectedItems().contains(&archive));
    CDictionaryX damaged;
    // The array holds texts where dictionaries are expected, and none of them may be taken for a
    // row.
    CArrayX strings;
    strings += CString("Foley");
    damaged.setArray(CString("array"), strings);
    damaged.setString(CString("name"), CString("Foley"));
    restored.setHeadingState(2, damaged);
    // 7 is no heading kind, so the state is ignored.
    restored.setHeadingState(7, damaged);
    EXPECT_FALSE(restored.getTopLevelItems()[1]->isOpened());
}

// Creating a set or a bin sends the usual events for an added row first and kEditName last,
// because the outline needs the row in place and visible before it can edit the name.
TEST_F(CSearchMasterListCoreTests, NewSetsAndBinsGetTheirNamesEdited)
{
    CMediaAssetSet* picks = sAddSet("Picks");
    list();
    list().newMediaAssetSet(&row(2, {0}));
    ASSERT_EQ(picks->getChildCount(), 1u);
    // Picks is closed, so adding the child only redisplays it. kExpand for Picks then brings the
    // new row into view for editing.
    ASSERT_EQ(mOutline.kinds(), (std::vector<OSType>{kRedisplay, kExpand, kEditName}));
    EXPECT_EQ(mOutline.mHeard[1].mItems, std::vector<CSMLItem*>{&row(2, {0})});
    EXPECT_EQ(mOutline.mHeard[2].mItem, &row(2, {0, 0}));
    EXPECT_EQ(list().getItemObject(row(2, {0, 0})), picks->getChildAtIndex(0));

    mOutline.mHeard.clear();
    // Without a parent row the set goes to the top level, so the heading is reloaded. The database
    // then counts 2 sets, Picks and the new one; the child made above is not counted.
    list().newMediaAssetSet(nullptr);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 2u);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kExpand, kEditName}));
    EXPECT_EQ(mOutline.mHeard[2].mItem, &row(2, {1}));

    // Duplicates are announced once each, after all are made.
    mOutline.mHeard.clear();
    CSMLItem::Items both;
    both.add(&row(2, {0}));
    both.add(&row(2, {1}));
    list().duplicateMediaAssetSets(both);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 4u);
    // The copies follow the two existing sets in the order given, so index 2 is the copy of Picks.
    EXPECT_EQ(sUTF8(CDatabase::getMediaAssetSetAtIndex(2)->getName()), "Picks copy");
    EXPECT_EQ(heading(2).getChildren().getCount(), 4u);
    // One reload and expand for each of the two duplicates, and no kEditName, unlike with a new
    // set.
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kExpand, kReload, kExpand}));

    mOutline.mHeard.clear();
    list().newMediaAssetBin();
    ASSERT_EQ(mSession.getBinCount(), 2u);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kExpand, kRedisplay, kEditName}));
    EXPECT_EQ(mOutline.mHeard.back().mItem, &row(6, {1}));
    // Both bin rows are redisplayed, since with a second bin the first one also needs its mark.
    // The new bin does not become the current one.
    EXPECT_EQ(mOutline.mHeard[2].mItems.size(), 2u);
    EXPECT_EQ(row(6, {0}).getSpecialCellType(), CSMLItem::kSpecialCurrentBin);
}

// Compares what the outline hears for a selected and an unselected bin: kShow when the selection's
// assets change, kRefresh when only the state of assets shown elsewhere may have changed.
TEST_F(CSearchMasterListCoreTests, BinsAreShownEmptiedAndRemoved)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 3);
    // Kept because mCurrentBin moves on when this bin is removed near the end.
    CMediaAssetBin* first = mSession.mCurrentBin;
    first->addMediaAssets(sArray({assets[0], assets[1]}));
    auto* second = new CMediaAssetBin(CString("Second"));
    second->addMediaAssets(sArray({assets[2]}));
    mSession.mBins.add(second);
    mSession.mBins.add(new CMediaAssetBin(CString("Third")));
    list();

    list().selectCurrentMediaAssetBin();
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kSelect, kShow}));
    EXPECT_EQ(mOutline.shownAssets(), (std::vector<CMediaAsset*>{assets[0], assets[1]}));
    bool plural = false;
    EXPECT_TRUE(list().isContextualActionEnabled(16, plural));

    // Emptying the selected bin updates what is shown; an unselected one only refreshes it.
    mOutline.mHeard.clear();
    list().emptyMediaAssetBin(second);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kRedisplay, kRefresh}));
    EXPECT_EQ(second->getMediaAssetCount(), 0u);
    mOutline.mHeard.clear();
    // With the heading closed the bin has no visible row, so emptying it sends no redisplay. It is
    // still selected, so the shown assets are updated all the same.
    list().setContainerOpened(heading(6), false);
    list().emptyMediaAssetBin(first);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kShow}));
    EXPECT_TRUE(mOutline.shownAssets().empty());
    list().setContainerOpened(heading(6), true);
    // The bins are filled again directly, without events, so what is heard next comes from
    // emptying them.
    first->addMediaAssets(sArray({assets[0]}));
    second->addMediaAssets(sArray({assets[1]}));
    mOutline.mHeard.clear();
    mSession.mDirtyCount = 0;
    list().emptyAllMediaAssetBins();
    // There are three bins, but the shown assets are updated once, after all redisplays. Two of
    // the bins hold assets, and the session is marked modified twice.
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kRedisplay, kRedisplay, kRedisplay, kShow}));
    EXPECT_EQ(mSession.mDirtyCount, 2u);
    EXPECT_EQ(first->getMediaAssetCount() + second->getMediaAssetCount(), 0u);

    // Removing an unselected bin refreshes; removing the selected current one updates the selection.
    mOutline.mHeard.clear();
    list().removeMediaAssetBins(TPtrArray<CMediaAssetBin*>(second));
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kRedisplay, kRefresh}));
    EXPECT_EQ(mSession.getBinCount(), 2u);
    mOutline.mHeard.clear();
    // The same bin given twice is removed once, so one bin remains of the two. "Second" is already
    // gone, so removeBin() finds "Third" next to the removed bin and makes it current.
    TPtrArray<CMediaAssetBin*> twice(first);
    twice.add(first);
    list().removeMediaAssetBins(twice);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kRedisplay, kShow}));
    ASSERT_EQ(mSession.getBinCount(), 1u);
    EXPECT_TRUE(list().getSelectedItems().isEmpty());
    // With one bin: no radio cell, no remove button, and it cannot be removed.
    EXPECT_EQ(row(6, {0}).getSpecialCellType(), CSMLItem::kSpecialNone);
    // The mark of the current bin is kept even though no special cell shows it while there is one
    // bin.
    EXPECT_EQ(row(6, {0}).isMarked(), true);
    select({&row(6, {0})});
    EXPECT_FALSE(list().isMenuBarActionEnabled(15, plural));
    EXPECT_FALSE(list().isContextualActionEnabled(21, plural));
}

TEST_F(CSearchMasterListCoreTests, RecentSearchesAreRemoved)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    list();
    // Each addRecentSearch() makes the list select the new search, so after these three calls the
    // selection is "wind".
    CMediaAssetRecentSearch* door = mSession.addRecentSearch(CString("door"), sArray(sAddAssets(foley, 1)));
    mSession.addRecentSearch(CString("rain"), CMediaAssetArray());
    CMediaAssetRecentSearch* wind = mSession.addRecentSearch(CString("wind"), CMediaAssetArray());
    mOutline.mHeard.clear();
    // Removing nothing still reloads the heading once.
    list().removeRecentSearches(TPtrArray<CMediaAssetRecentSearch*>());
    EXPECT_EQ(mOutline.kinds(), std::vector<OSType>{kReload});
    mOutline.mHeard.clear();
    // "door" is no longer selected, so its row goes without any change to the shown assets. "wind"
    // below is selected, and its removal brings kShow.
    list().removeRecentSearches(TPtrArray<CMediaAssetRecentSearch*>(door));
    EXPECT_EQ(mOutline.kinds(), std::vector<OSType>{kReload});
    mOutline.mHeard.clear();
    list().removeRecentSearches(TPtrArray<CMediaAssetRecentSearch*>(wind));
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kShow}));
    EXPECT_EQ(mSession.getRecentSearchCount(), 1u);
    // "snow" becomes the selected row, which is why removing all searches updates the shown assets
    // as well.
    mSession.addRecentSearch(CString("snow"), CMediaAssetArray());
    mOutline.mHeard.clear();
    list().removeAllRecentSearches();
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kShow}));
    EXPECT_EQ(mSession.getRecentSearchCount(), 0u);
    EXPECT_TRUE(heading(8).getChildren().isEmpty());
}

// Removed by the session itself, not through the list: the row goes while the search still lives, and with a
// selected one its assets leave the outline; another session's removal changes nothing.
TEST_F(CSearchMasterListCoreTests, ARecentSearchRemovedByItsSessionTakesItsRowAlong)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    list();
    // "rain" is added last and is therefore the selected search; "door" is the unselected one that
    // is removed first.
    CMediaAssetRecentSearch* door = mSession.addRecentSearch(CString("door"), sArray(sAddAssets(foley, 1)));
    CMediaAssetRecentSearch* rain = mSession.addRecentSearch(CString("rain"), sArray(sAddAssets(foley, 2)));
    CMasterListTestSession other;
    mOutline.mHeard.clear();
    // The event names a search of mSession but has the other session as its sender, so no row may
    // go.
    mSession.send('SS05', 'MARS', door, &other);
    EXPECT_TRUE(mOutline.kinds().empty());
    EXPECT_EQ(heading(8).getChildren().getCount(), 2u);

    mSession.removeRecentSearch(door);
    EXPECT_EQ(mOutline.kinds(), std::vector<OSType>{kReload});
    ASSERT_EQ(heading(8).getChildren().getCount(), 1u);
    EXPECT_EQ(list().getItemObject(row(8, {0})), rain);
    // "rain" moves up from index 1 to 0 and stays selected.
    EXPECT_EQ(list().getSelectedItems().getCount(), 1u);

    mOutline.mHeard.clear();
    mSession.removeRecentSearch(rain);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kShow}));
    EXPECT_TRUE(mOutline.shownAssets().empty());
    EXPECT_TRUE(heading(8).getChildren().isEmpty());
    EXPECT_TRUE(list().getSelectedItems().isEmpty());
    bool plural = false;
    // Action 16 is the menu-bar action that a selected recent search enables, so it must be off
    // once the last one is gone.
    EXPECT_FALSE(list().isMenuBarActionEnabled(16, plural));
}

// Removed by the session itself: the row goes while the bin still lives, the new current bin is marked, and a
// selected bin's assets leave the outline; another session's removal changes nothing.
TEST_F(CSearchMasterListCoreTests, ABinRemovedByItsSessionTakesItsRowAlong)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    CMediaAssetBin* first = mSession.mCurrentBin;
    first->addMediaAssets(sArray(sAddAssets(foley, 2)));
    // Added before list() is used, so its row comes from building the list, not from the event.
    CMediaAssetBin* second = mSession.addBin(CString("Second"));
    list();
    select({&row(6, {0})});
    CMasterListTestSession other;
    mOutline.mHeard.clear();
    mSession.send('SS06', 'MABi', first, &other);
    EXPECT_TRUE(mOutline.kinds().empty());
    EXPECT_EQ(heading(6).getChildren().getCount(), 2u);

    // removeBin() makes "Second" current before it sends the event, so the list can mark the
    // remaining row while it handles the removal.
    mSession.removeBin(first);
    ASSERT_EQ(heading(6).getChildren().getCount(), 1u);
    EXPECT_EQ(list().getItemObject(row(6, {0})), second);
    EXPECT_TRUE(row(6, {0}).isMarked());
    EXPECT_TRUE(list().getSelectedItems().isEmpty());
    EXPECT_TRUE(mOutline.shownAssets().empty());
}

// Without a library in the selection, assets leave only the selected collections. With one, they
// leave the database and with it every set.
TEST_F(CSearchMasterListCoreTests, AssetsLeaveTheSelectedCollectionsOrTheDatabase)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 3);
    CMediaAssetSet* picks = sAddSet("Picks", nullptr, assets);
    // Holds the same assets but is not selected until the end, which shows how far each removal
    // reaches.
    CMediaAssetSet* other = sAddSet("Other", nullptr, assets);
    mSession.mCurrentBin->addMediaAssets(sArray(assets));
    list();
    // Added after list(), so the search gets its row through the session's event.
    CMediaAssetRecentSearch* search = mSession.addRecentSearch(CString("door"), sArray(assets));

    select({&row(2, {0}), &row(6, {0}), &row(8, {0})});
    mOutline.mHeard.clear();
    list().removeMediaAssetsFromSelection(sArray({assets[0]}));
    EXPECT_EQ(picks->getMediaAssetCount(), 2u);
    EXPECT_EQ(other->getMediaAssetCount(), 3u);
    EXPECT_EQ(mSession.mCurrentBin->getMediaAssetCount(), 2u);
    EXPECT_EQ(search->getMediaAssetCount(), 2u);
    // 'SeUp', 'SS02' and 'SS04' for selected rows: each shows the selection anew.
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kShow, kRedisplay, kShow, kRedisplay, kShow}));
    EXPECT_EQ(mOutline.shownAssets(), (std::vector<CMediaAsset*>{assets[1], assets[2]}));

    // With a library selected the database asks first; declined, nothing goes.
    static UInt32 sAsked;
    static bool sConfirm;
    sAsked = 0;
    sConfirm = false;
    SDatabaseInterface::sGet().mConfirmRemoveMediaAssets = [](const CMediaAssetArray&, bool* suppress) {
        sAsked++;
        *suppress = false;
        return sConfirm;
    };
    // One library in the selection is enough to turn the removal into one from the database,
    // although a set is selected too.
    select({&row(0, {0}), &row(2, {0})});
    list().removeMediaAssetsFromSelection(sArray({assets[1]}));
    EXPECT_EQ(sAsked, 1u);
    EXPECT_EQ(foley->getMediaAssetCount(), 3u);
    EXPECT_EQ(picks->getMediaAssetCount(), 2u);
    sConfirm = true;
    list().removeMediaAssetsFromSelection(sArray({assets[1]}));
    EXPECT_EQ(sAsked, 2u);
    EXPECT_EQ(foley->getMediaAssetCount(), 2u);
    // "Other" is not selected, yet it loses the asset, because the asset is gone from the
    // database. It still had all three after the removal from the selection.
    EXPECT_EQ(other->getMediaAssetCount(), 2u);
}

// The outline may change the bins, the selection and the opened rows from inside an event. The
// list must not go on with rows or bins that such a call has removed.
TEST_F(CSearchMasterListCoreTests, TheOutlineMayCallBackWhileItHearsTheList)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 2);
    sAddChild(foley, "Doors");
    mSession.mCurrentBin->addMediaAssets(sArray(assets));
    for (const char* name : {"Second", "Third"}) {
        auto* bin = new CMediaAssetBin(CString(name));
        bin->addMediaAssets(sArray(assets));
        mSession.mBins.add(bin);
    }
    list();

    // While it redisplays the first bin the outline removes the others, then it selects what it is told of.
    UInt32 calls = 0;
    mOutline.mOnEvent = [&](const CEvent& event) {
        // The counter rises only for redisplays, since the left side is tested first. Removing
        // bins sends redisplays of its own; by then the count is no longer 0, so the handler does
        // not start the removal again.
        if ((event.getKind() == kRedisplay) && (calls++ == 0)) {
            // Both bins are collected before the first one goes, because the indices in mBins
            // shift with each removal.
            TPtrArray<CMediaAssetBin*> others(mSession.mBins[1]);
            others.add(mSession.mBins[2]);
            list().removeMediaAssetBins(others);
        }
        if (event.getKind() == kShow) {
            EXPECT_LE(list().getSelectedItems().getCount(), 1u);
        }
    };
    // The third bin is selected and is one of those the outline removes while the list is still
    // emptying, so the selection must end up empty.
    select({&row(6, {2})});
    list().emptyAllMediaAssetBins();
    EXPECT_EQ(mSession.getBinCount(), 1u);
    EXPECT_TRUE(list().getSelectedItems().isEmpty());

    // Hearing a reload, the outline selects rows and collapses them; the list goes on with its own arrays.
    bool isFirstReload = true;
    mOutline.mOnEvent = [&](const CEvent& event) {
        if ((event.getKind() == kReload) && isFirstReload) {
            // Cleared before the calls below, so that a reload they cause does not enter this
            // branch again.
            isFirstReload = false;
            auto* items = static_cast<CSMLItem::Items*>(event.getObjectParameter(CSearchMasterListCore::kItemsParameter));
            list().setSelectedItems(*items);
            for (CSMLItem* item : *items)
                list().setContainerOpened(*item, false);
            // The list's own changes do not reach the array the outline was given.
            list().removeMediaAssetBins(TPtrArray<CMediaAssetBin*>());
        }
    };
    sSendCollectionEvent('LiAD', sAddLibrary("Ambience"));
    EXPECT_EQ(heading(0).getChildren().getCount(), 2u);
    // The handler refers to local variables of this test, while mOutline belongs to the fixture
    // and outlives them. It is taken out here, and the removal that follows runs without
    // callbacks.
    mOutline.mOnEvent = nullptr;
    CDatabase::removeMediaAssetLibrary(foley);
    EXPECT_EQ(heading(0).getChildren().getCount(), 1u);
}

TEST_F(CSearchMasterListCoreTests, ALibraryWhoseParentHasNoRowBringsTheWholeBranch)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    list();
    // Attic, Boxes and Letters are added after the rows were built and are not announced. The
    // event then names the middle one, so the list must go up to Foley, the nearest library with a
    // row, and bring in everything below it.
    CMediaAssetLibrary* attic = sAddChild(foley, "Attic");
    CMediaAssetLibrary* boxes = sAddChild(attic, "Boxes");
    sAddChild(boxes, "Letters");
    sSendCollectionEvent('LiAD', boxes);
    ASSERT_EQ(row(0, {0}).getChildren().getCount(), 1u);
    EXPECT_EQ(list().getItemObject(row(0, {0, 0})), attic);
    EXPECT_EQ(list().getItemObject(row(0, {0, 0, 0})), boxes);
    EXPECT_EQ(row(0, {0, 0, 0, 0}).getItemType(), CSMLItem::kKindLibrary);
    // The branch hangs below a collapsed row: only that row is redisplayed.
    ASSERT_EQ(mOutline.kinds(), std::vector<OSType>{kRedisplay});
    EXPECT_EQ(mOutline.mHeard[0].mItems, std::vector<CSMLItem*>{&row(0, {0})});
    // The same event again finds the rows in place.
    sSendCollectionEvent('LiAD', attic);
    EXPECT_EQ(row(0, {0}).getChildren().getCount(), 1u);

    // A top-level library whose rows are missing altogether gets them under the heading.
    CMediaAssetLibrary* archive = sAddLibrary("Archive");
    // Neither Archive nor Tapes has a row when the event for Tapes comes. The rows are added under
    // the opened heading, hence a reload and an expand and not just a redisplay.
    CMediaAssetLibrary* tapes = sAddChild(archive, "Tapes");
    mOutline.mHeard.clear();
    sSendCollectionEvent('LiAD', tapes);
    EXPECT_EQ(list().getItemObject(row(0, {1, 0})), tapes);
    EXPECT_EQ(mOutline.kinds(), (std::vector<OSType>{kReload, kExpand}));
    EXPECT_EQ(mOutline.mHeard[0].mItem, &heading(0));
}

// A stored search may list an asset twice: selected alone it still shows the asset once, in its first place.
TEST_F(CSearchMasterListCoreTests, ALoneSearchListingAnAssetTwiceShowsItOnce)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 2);
    list();
    // The search is made from its stored form, as a list of references in the order 1, 0, 1.
    CDictionaryX stored;
    stored.setArray(CString("mediaAssets"), sArrayOf({assets[1]->getMediaAssetReference(),
            assets[0]->getMediaAssetReference(), assets[1]->getMediaAssetReference()}));
    TPtrArray<CMediaAssetLibrary*> libraries(foley);
    auto* twice = new CMediaAssetRecentSearch(stored, CMediaAssetLibrary::sResolveMediaAssetReference, &libraries);
    // The search itself keeps all three entries, so it is the list that leaves out the repeated
    // asset when it shows them.
    ASSERT_EQ(twice->getMediaAssetCount(), 3u);
    mSession.mRecentSearches.add(twice);
    // The search went into the array directly, so its added event is sent by hand. The list
    // selects the new row, which makes it the only selection.
    mSession.send('SS03', 'MARS', twice);
    EXPECT_EQ(mOutline.shownAssets(), (std::vector<CMediaAsset*>{assets[1], assets[0]}));
}
