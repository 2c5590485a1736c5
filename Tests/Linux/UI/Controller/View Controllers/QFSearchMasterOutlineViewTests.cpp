/*
 * Drives a live outline view of libraries, sets, smart sets, bins and recent searches, and checks
 * what it shows, stores and passes on. A recording listener stands in for the search window and
 * turns messages into text lines, while a fixture owns the search session, builds the view on
 * first use and finds rows through the list core. Tests fill the database and session, open the
 * headings so that rows have indexes, then select, click, drop or run commands and compare the
 * heard lines, the model and the stored state. The visual state preference is shared by all tests
 * here, so the fixture removes it before and after each one. A second fixture adds drag payloads
 * and asks the view both to validate and to accept each drop.
 */
#include "../../../../Sessions/SearchMasterListFixtures.h"

#include "CMediaAssetBin.h"
#include "CMediaAssetRecentSearch.h"
#include "CPreferences.h"
#include "CSearchSession.h"
#include "ImageAndTextCells.h"
#include "OutlineViewModel.h"
#include "QFSearchMasterOutlineView.h"
#include "QFSearchMasterOutlineViewListener.h"
#include "StringsTable.h"
#include "XPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

using namespace SearchMasterListFixtures;

namespace {

const SPref kVisualStatePref(QFSearchMasterOutlineView::kVisualStatePreference);

// What the search window heard, as one line per message.
class CRecordingListener : public QFSearchMasterOutlineViewListener {
public:
    void qfSearchMasterOutlineViewShowMediaAssets(QFSearchMasterOutlineView&, const CMediaAssetArray& assets) override
    {
        // Only the number of assets is kept, so an expected line such as "show 3" tells how many
        // were shown but not which ones.
        mHeard.push_back("show " + std::to_string(assets.getCount()));
    }
    void qfSearchMasterOutlineViewUpdateShownMediaAssets(QFSearchMasterOutlineView&) override
    {
        mHeard.push_back("update shown");
    }
    // The one question among the messages: it answers with what the test put in mSelectedAssets
    // and records nothing, so comparisons of mHeard are not disturbed by how often the view asks.
    CMediaAssetArray qfSearchMasterOutlineViewGetSelectedMediaAssets(QFSearchMasterOutlineView&) override
    {
        return mSelectedAssets;
    }
    void qfSearchMasterOutlineViewUpdateMediaAssetLibraries(QFSearchMasterOutlineView&,
                                                            const TPtrArray<CMediaAssetLibrary*>& libraries) override
    {
        mHeard.push_back("update libraries " + names(libraries));
    }
    void qfSearchMasterOutlineViewReconnectMediaAssetLibrary(QFSearchMasterOutlineView&,
                                                             CMediaAssetLibrary* library) override
    {
        mHeard.push_back("reconnect " + sUTF8(library->getName()));
    }
    void qfSearchMasterOutlineViewRemoveMediaAssetLibraries(QFSearchMasterOutlineView&,
                                                            const TPtrArray<CMediaAssetLibrary*>& libraries) override
    {
        mHeard.push_back("remove libraries " + names(libraries));
    }
    void qfSearchMasterOutlineViewNewMediaAssetSet(QFSearchMasterOutlineView&) override { mHeard.push_back("new set"); }
    void qfSearchMasterOutlineViewNewMediaAssetSmartSet(QFSearchMasterOutlineView&) override
    {
        mHeard.push_back("new smart set");
    }
    void qfSearchMasterOutlineViewEditMediaAssetSmartSet(QFSearchMasterOutlineView&, CMediaAssetSet* set) override
    {
        mHeard.push_back("edit smart set " + sUTF8(set->getName()));
    }
    void qfSearchMasterOutlineViewRemoveMediaAssetSets(QFSearchMasterOutlineView&,
                                                       const TPtrArray<CMediaAssetSet*>& sets) override
    {
        mHeard.push_back("remove sets " + names(sets));
    }
    void qfSearchMasterOutlineViewUIChanged(QFSearchMasterOutlineView&) override { mHeard.push_back("ui changed"); }

    // Joins the names with commas in the order the view passed them, so two sets give
    // "Picks,Quiet" and an empty array gives an empty text. The order is therefore part of what a
    // test compares.
    template <typename T> static std::string names(const TPtrArray<T*>& objects)
    {
        std::string text;
        for (T* object : objects)
            text += (text.empty() ? "" : ",") + sUTF8(object->getName());
        return text;
    }

    // Oldest message first. Tests either clear it before the step they check, or look only at
    // back(), which needs at least one message to have arrived.
    std::vector<std::string> mHeard;
    // Set by a test before it validates or runs the asset removal command. It starts empty, which
    // stands for no asset being selected in the search window.
    CMediaAssetArray mSelectedAssets;
};

// The view is built by the first call of view(), not by SetUp, so a test can still write the
// preference or fill the database first and have the view start from that.
class QFSearchMasterOutlineViewTests : public SearchMasterListTest {
protected:
    void SetUp() override
    {
        SearchMasterListTest::SetUp();
        // A width or sort left behind by an earlier run would override the defaults that the tests
        // expect. It has to go before the first view() call, because the view takes up its stored
        // state during setup.
        CPreferences::remove(kVisualStatePref);
    }

    void TearDown() override
    {
        // The view was handed a plain pointer to the session, so it is destroyed first. The
        // preference is removed only after that, so nothing the view may write while closing stays
        // behind, and the base fixture is torn down last.
        mView.reset();
        mSearchSession.reset();
        CPreferences::remove(kVisualStatePref);
        SearchMasterListTest::TearDown();
    }

    // The settings count only in the call that creates the view; later calls return the existing
    // one and ignore the argument. A test that needs special settings must therefore pass them
    // before anything else calls view(), core(), topRow() or childRow().
    QFSearchMasterOutlineView& view(const CDictionaryX& settings = CDictionaryX())
    {
        if (!mView) {
            mView = std::make_unique<QFSearchMasterOutlineView>();
            // The listener is attached before the setup, so messages sent during the setup are
            // recorded too. Tests that compare the whole of mHeard clear it first.
            mView->setListener(&mListener);
            mView->setupWithSearchSession(mSearchSession.get(), settings);
        }
        return *mView;
    }
    CSearchMasterListCore& core() { return *view().searchMasterListCore(); }

    // Heading kinds are the even numbers 0, 2, 4, 6 and 8 for libraries, sets, smart sets, bins
    // and recent searches, and half the kind is the position: kind 6 is the top-level item at
    // index 3.
    CSMLItem* topRow(UInt32 headingKind) { return core().getTopLevelItems()[headingKind / 2]; }
    // The index counts the heading's direct children in the list's current order, so the same
    // numbers can name another row after one is added or removed. Nested rows are reached through
    // getChildren() of the result.
    CSMLItem* childRow(UInt32 headingKind, UInt32 index) { return topRow(headingKind)->getChildren()[index]; }

    // Replaces the selection row by row, so the view sees one change for the clearing and one for
    // each added row. The parents must be open already, since a row without an index fails the
    // assertion. That assertion leaves only this helper, and the calling test runs on.
    void selectRows(std::initializer_list<CSMLItem*> items)
    {
        view().selectionModel()->clearSelection();
        for (CSMLItem* item : items) {
            QModelIndex index = view().indexForItem(item);
            ASSERT_TRUE(index.isValid());
            view().selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Opened, and laid out as before the next paint: the layout asks for the row's children, which then have
    // indexes.
    void expandRow(CSMLItem* item)
    {
        QModelIndex index = view().indexForItem(item);
        view().expand(index);
        // The returned index is not needed; the call is made because QTreeView carries out a
        // pending layout before it can answer.
        view().indexBelow(index);
    }

    // Every heading opened, so that every row has an index.
    void expandAll()
    {
        // Opens the five headings only. Rows nested deeper, such as a child library, still need
        // their own expandRow call on the parent.
        for (UInt32 heading = 0; heading < 10; heading += 2)
            expandRow(topRow(heading));
    }

    // Returns "+" or "-" for enabled or disabled, followed by the title the view gave the item,
    // for example "-Remove Bins". The item is new for each call and has no text, so a bare "+"
    // means the command is enabled and the view left its title alone.
    std::string columnTitle(const char* action)
    {
        QAction item;
        item.setObjectName(action);
        bool enabled = view().validateMenuItem(item);
        return std::string(enabled ? "+" : "-") + item.text().toStdString();
    }

    std::unique_ptr<CSearchSession> mSearchSession = std::make_unique<CSearchSession>();
    CRecordingListener mListener;
    std::unique_ptr<QFSearchMasterOutlineView> mView;
};

// A negative width or order and a sort type of 0 leave their key out altogether, which is how a
// test states that a value is missing. For example (150, 'SPCL', -1) stores a width and a sort
// type but no order.
CDictionaryX sVisualState(int nameWidth, UInt32 sortType, int sortOrder)
{
    CDictionaryX state;
    if (nameWidth >= 0)
        state.setUInt16(CString("nameColumnWidth"), (UInt16) nameWidth);
    if (sortType != 0)
        state.setUInt32(CString("sortType"), sortType);
    if (sortOrder >= 0)
        state.setUInt16(CString("sortOrder"), (UInt16) sortOrder);
    return state;
}

// Wraps the state the way the view's saved settings hold it, one level down under "visualState".
// The preference, in contrast, holds the state dictionary itself.
CDictionaryX sSettingsWith(const CDictionaryX& visualState)
{
    CDictionaryX settings;
    settings.setDictionary(CString("visualState"), visualState);
    return settings;
}

// Looks the title up in the same table the view uses, so expectations built with it follow the
// shipped wording and need no change when a text is reworded.
std::string sLocalized(const char* key)
{
    return StringsTable::get(QFSearchMasterOutlineView::kStringsTable).getString(std::string(key));
}

} // namespace

TEST_F(QFSearchMasterOutlineViewTests, WidthsAndSortComeFromTheSessionThenThePreferenceThenTheDefaults)
{
    // An empty mPreference or mSession means that this source does not exist at all, which is
    // different from a dictionary that lacks some keys.
    struct SCase {
        const char* mName;
        std::optional<CDictionaryX> mPreference;
        std::optional<CDictionaryX> mSession;
        double mNameWidth;
        const char* mSortKey;
        bool mAscending;
    };
    CDictionaryX damaged;
    damaged.setString(CString("nameColumnWidth"), CString("wide"));
    // Wrong type and huge at once: ten mebibytes of text where a small number belongs. The view
    // has to fall back to ascending order without choking on the size.
    damaged.setString(CString("sortOrder"), CString(std::string(10 * 1024 * 1024, 'x').c_str()));
    // The right type but a value that names no column, so the sort must fall back to the name
    // column. The four characters in quotes are a single integer constant, not a string.
    damaged.setUInt32(CString("sortType"), 'ABCD');
    // In "per key" the session holds only the order 0, while the preference gives width 150 and
    // 'SPCL'. The result is 150, "special", descending: each key falls back by itself, and a
    // session state with gaps does not hide the whole preference.
    const SCase cases[] = {
        {"defaults", std::nullopt, std::nullopt, 103, "name", true},
        {"the preference", sVisualState(150, 'COMM', 0), std::nullopt, 150, "comment", false},
        {"the session wins", sVisualState(150, 'COMM', 0), sVisualState(120, 'PATH', 1), 120, "location", true},
        {"per key", sVisualState(150, 'SPCL', -1), sVisualState(-1, 0, 0), 150, "special", false},
        {"damaged", std::nullopt, damaged, 103, "name", true},
    };
    for (const SCase& test : cases) {
        // The preference outlives the loop pass, so a case without one has to remove what the case
        // before it stored.
        if (test.mPreference)
            sSetDictionaryXPref(kVisualStatePref, *test.mPreference);
        else
            CPreferences::remove(kVisualStatePref);
        // A view of its own for each case, because the sources are read at setup and the fixture's
        // view() would keep the result of the first case.
        QFSearchMasterOutlineView list;
        list.setupWithSearchSession(mSearchSession.get(), test.mSession ? sSettingsWith(*test.mSession)
                                                                        : CDictionaryX());
        const std::vector<TableColumn>& columns = list.getTableColumns().getColumns();
        EXPECT_EQ(columns[0].mWidth, test.mNameWidth) << test.mName;
        // Just the name width is part of the stored state built here; these two columns keep 100
        // whatever the session or the preference says.
        EXPECT_EQ(columns[2].mWidth, 100.0) << test.mName;
        EXPECT_EQ(columns[3].mWidth, 100.0) << test.mName;
        // The assertion on the size protects the two lines after it, which read the first
        // descriptor.
        ASSERT_EQ(list.getTableColumns().getSortDescriptors().size(), 1u) << test.mName;
        EXPECT_EQ(list.getTableColumns().getSortDescriptors()[0].mKey, test.mSortKey) << test.mName;
        EXPECT_EQ(list.getTableColumns().getSortDescriptors()[0].mAscending, test.mAscending) << test.mName;
    }
}

TEST_F(QFSearchMasterOutlineViewTests, TheSavedStateNamesTheSortBothWaysAndCarriesTheHeadings)
{
    struct SCase {
        const char* mKey;
        bool mAscending;
        UInt32 mSortType;
        UInt16 mSortOrder;
    };
    // The same table is used in both directions: the key and direction are set on the view and
    // must come out as type and order, 1 for ascending and 0 for descending, and those must give
    // the same key and direction when read back.
    const SCase cases[] = {{"name", true, 'NAME', 1}, {"special", false, 'SPCL', 0}, {"comment", true, 'COMM', 1},
                           {"location", false, 'PATH', 0}};
    for (const SCase& test : cases) {
        // A fractional width is stored as a whole number: 140.4 is expected back as 140.
        view().getTableColumns().setColumnWidth(0, 140.4);
        view().getTableColumns().setSortDescriptors({{test.mKey, test.mAscending}});
        CDictionaryX settings = view().uiSettings();
        CDictionaryX state = settings.getDictionary(CString("visualState"));
        EXPECT_EQ(state.getUInt16(CString("nameColumnWidth"), 0), 140);
        EXPECT_EQ(state.getUInt32(CString("sortType"), 0), test.mSortType) << test.mKey;
        // The default of 9 is neither of the two valid orders, so a missing key cannot pass for a
        // stored 0, which means descending.
        EXPECT_EQ(state.getUInt16(CString("sortOrder"), 9), test.mSortOrder) << test.mKey;
        for (const char* heading : {"libraries", "sets", "smartSets", "bins", "recentSearches"})
            EXPECT_TRUE(settings.containsKey(CString(heading))) << heading;
        // Read back, the same sort.
        QFSearchMasterOutlineView again;
        // The complete settings go into a second view, headings included, just as a reopened
        // window would receive them.
        again.setupWithSearchSession(mSearchSession.get(), settings);
        EXPECT_EQ(again.getTableColumns().getSortDescriptors()[0].mKey, test.mKey);
        EXPECT_EQ(again.getTableColumns().getSortDescriptors()[0].mAscending, test.mAscending);
        view().saveVisualStateToPreferences();
        // The preference is read without the settings around it: its dictionary is the visual
        // state, so "sortType" lies at the top level here.
        EXPECT_EQ(sGetDictionaryXPref(kVisualStatePref, CString()).getUInt32(CString("sortType"), 0), test.mSortType);
    }
}

TEST_F(QFSearchMasterOutlineViewTests, TheListsEventsBecomeOutlineOperations)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 2);
    sAddSet("Picks", nullptr, assets);
    // 'SMC1' for the root: the five headings.
    // The headings keep their order under any sort.
    ASSERT_EQ(view().model()->rowCount(), 5);
    // Model rows and heading kinds count differently, hence heading * 2: model row 3 must be the
    // item of kind 6.
    for (int heading = 0; heading < 5; heading++)
        EXPECT_EQ(view().itemForIndex(view().model()->index(heading, 0)), topRow(heading * 2));
    // With a plain descending name sort the headings would change places if they took part in
    // sorting; the loop after this shows that they do not.
    view().getTableColumns().setSortDescriptors({{"name", false}});
    for (int heading = 0; heading < 5; heading++)
        EXPECT_EQ(view().itemForIndex(view().model()->index(heading, 0)), topRow(heading * 2));
    // Headings are never selected.
    view().selectionModel()->select(view().model()->index(1, 0), QItemSelectionModel::Select);
    // The selection model was asked directly, without a mouse or keyboard, so the refusal has to
    // hold for selections made by code as well.
    EXPECT_TRUE(view().selectedItems().isEmpty());
    // 'SMC4' expands, 'SMC5' selects the list's selection, 'SMC6' shows its assets.
    view().expand(view().indexForItem(topRow(2)));
    // Expanding and the setup may have sent messages already; from here the log must hold exactly
    // one.
    mListener.mHeard.clear();
    CSMLItem::Items selection;
    selection.add(childRow(2, 0));
    // Setting the selection in the list core is enough to show the assets: "show 2" is expected
    // before the select event is handled, and the 2 are the assets of "Picks".
    core().setSelectedItems(selection);
    EXPECT_EQ(mListener.mHeard, std::vector<std::string>({"show 2"}));
    CEvent select(CSearchMasterListCore::kSelectKind);
    // This event carries no items. The view takes the selection from the core and copies it to the
    // outline, which is why the core had to be given its selection first.
    view().handleEvent(select);
    ASSERT_EQ(view().selectedItems().size(), 1);
    EXPECT_EQ(view().itemForIndex(view().selectedItems()[0]), childRow(2, 0));
    // 'SMC7' refreshes the shown assets.
    mListener.mHeard.clear();
    EXPECT_EQ(view().handleEvent(CEvent(CSearchMasterListCore::kRefreshAssetsKind)), kNoError);
    EXPECT_EQ(mListener.mHeard, std::vector<std::string>({"update shown"}));
    // 'SMC1' for a row not in the outline changes nothing; unknown kinds answer 0 too.
    EXPECT_EQ(view().handleEvent(CEvent('XXXX')), kNoError);
}

// The list was laid out while Recent Searches was empty, as in a new window: the first search opens the heading,
// shows its row selected alone and its assets; choosing the library row again shows the library's.
TEST_F(QFSearchMasterOutlineViewTests, TheFirstSearchShowsItsRowSelectedAndTheLibraryRowShowsItsAssetsAgain)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 3);
    expandRow(topRow(0));
    // The index is taken while the heading is still empty and is used again after the search was
    // added. That works because the new row goes below the heading and the top-level rows stay
    // where they are.
    QModelIndex recentSearches = view().indexForItem(topRow(8));
    EXPECT_FALSE(view().model()->hasChildren(recentSearches));
    selectRows({childRow(0, 0)});
    ASSERT_EQ(mListener.mHeard.back(), "show 3");

    // One of the three assets goes into the search, so "show 1" cannot be confused with the
    // library's "show 3".
    mSearchSession->addRecentSearch(CString("door"), sArray({assets[1]}));
    EXPECT_TRUE(view().model()->hasChildren(recentSearches));
    EXPECT_TRUE(view().isExpanded(recentSearches));
    // The library row was selected before, so a size of one shows that the new row replaced it and
    // was not added to the selection.
    ASSERT_EQ(view().selectedItems().size(), 1);
    EXPECT_EQ(view().itemForIndex(view().selectedItems()[0]), childRow(8, 0));
    EXPECT_EQ(mListener.mHeard.back(), "show 1");

    // Going back to a row that was selected earlier has to report its assets again; the view may
    // not treat it as already shown.
    selectRows({childRow(0, 0)});
    EXPECT_EQ(mListener.mHeard.back(), "show 3");
}

TEST_F(QFSearchMasterOutlineViewTests, CellsShowTheListsValuesMarksAndToolTips)
{
    // The name holds a line break and a format placeholder. Both must reach the cell unchanged,
    // with the asset count in brackets after them, so the name may not be used as a format string
    // itself.
    CMediaAssetLibrary* foley = sAddLibrary("Line\nbreak %@");
    sAddAssets(foley, 1);
    // Searches and bins have to exist before expandAll, because the rows looked up later need
    // indexes.
    mSearchSession->addRecentSearch(CString("door"), CMediaAssetArray());
    mSearchSession->addBin(CString("Other"));
    expandAll();
    QModelIndex library = view().indexForItem(childRow(0, 0));
    EXPECT_EQ(library.data().toString().toStdString(), "Line\nbreak %@ (1)");
    QModelIndex special = library.siblingAtColumn(1);
    EXPECT_EQ(special.data(), QVariant(1));
    EXPECT_EQ(view().toolTipForIndex(special).toStdString(), sLocalized("specialIsSearchedToolTip"));
    // Changed through the core, not by a click. The same index then gives 0 and the other tool
    // tip, so the cell reads the list's current value each time.
    core().setItemSpecialCellValue(*childRow(0, 0), false);
    EXPECT_EQ(special.data(), QVariant(0));
    EXPECT_EQ(view().toolTipForIndex(special).toStdString(), sLocalized("specialCanBeSearchedToolTip"));
    QModelIndex bin = view().indexForItem(childRow(6, 0)).siblingAtColumn(1);
    // Adding "Other" does not make it current: the bin the session started with still carries the
    // mark.
    EXPECT_EQ(bin.data(), QVariant(1));
    EXPECT_EQ(view().toolTipForIndex(bin).toStdString(), sLocalized("specialIsCurrentToolTip"));
    QModelIndex search = view().indexForItem(childRow(8, 0)).siblingAtColumn(1);
    // An invalid QVariant means that the cell has no value at all, unlike the 0 of a mark that is
    // switched off. The tool tip is empty for the same rows.
    EXPECT_FALSE(search.data().isValid());
    EXPECT_TRUE(view().toolTipForIndex(search).isEmpty());
    // Check boxes, radio buttons and the empty cell.
    EXPECT_NE(view().specialCellForItem(*childRow(0, 0)), view().specialCellForItem(*childRow(6, 0)));
    EXPECT_NE(view().specialCellForItem(*childRow(8, 0)), view().specialCellForItem(*childRow(6, 0)));
    EXPECT_NE(view().specialCellForItem(*childRow(8, 0)), view().specialCellForItem(*childRow(0, 0)));
    // Headings are bold; the text colour follows the grey bit.
    EXPECT_EQ(view().fontForItem(*topRow(0)).bold(), (core().getItemTextStyle(*topRow(0)) & 1) != 0);
    // Bit 1 of the style stands for bold and bit 2 for grey. Both checks compare the view with the
    // core's answer and assume no particular style for headings.
    EXPECT_EQ(view().textColorForItem(*topRow(0)) == QColor(Qt::gray), (core().getItemTextStyle(*topRow(0)) & 2) != 0);
}

TEST_F(QFSearchMasterOutlineViewTests, RowButtonsShowTheirImagesAndAct)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 2);
    mSearchSession->addMediaAssetsToCurrentBin(sArray(assets));
    mSearchSession->addBin(CString("Other"));
    mSearchSession->addRecentSearch(CString("door"), CMediaAssetArray());
    view();
    // One cell serves all rows. prepareNameCell loads it with the images and actions of a single
    // row, so it must be called again before the buttons of another row are read or pressed.
    ImageAndTextAndButtonAndButtonCell& cell = view().nameCell();
    // The button actions take the cell as its base class; this reference is what a click would
    // pass them.
    TextFieldCell& anyCell = cell;

    view().prepareNameCell(cell, childRow(0, 0));
    EXPECT_FALSE(cell.getButton(0).hasImage());
    EXPECT_TRUE(cell.getButton(1).hasImage());
    cell.getButton(1).mAction(anyCell);
    EXPECT_EQ(mListener.mHeard.back(), "update libraries Foley");

    view().prepareNameCell(cell, childRow(6, 0));
    EXPECT_TRUE(cell.getButton(0).hasImage());
    EXPECT_TRUE(cell.getButton(1).hasImage());
    // The first button of a bin empties it. The current bin held the two assets added above and
    // must have none afterwards.
    cell.getButton(0).mAction(anyCell);
    EXPECT_EQ(mSearchSession->getCurrentBin()->getMediaAssets().getCount(), 0u);
    // Prepared again because the bin has changed: now that it is empty, its first button has no
    // image, while the second one, which removes the bin, stays.
    view().prepareNameCell(cell, childRow(6, 0));
    EXPECT_FALSE(cell.getButton(0).hasImage());
    cell.getButton(1).mAction(anyCell);
    // Two bins existed, the starting one and "Other", so one is left. The bin row prepared before
    // is gone, and the cell must not be used for it again.
    EXPECT_EQ(mSearchSession->getBinCount(), 1u);

    view().prepareNameCell(cell, childRow(8, 0));
    ASSERT_TRUE(cell.getButton(1).hasImage());
    cell.getButton(1).mAction(anyCell);
    EXPECT_EQ(mSearchSession->getRecentSearchCount(), 0u);

    view().prepareNameCell(cell, topRow(2));
    EXPECT_FALSE(cell.getButton(0).hasImage());
    EXPECT_FALSE(cell.getButton(1).hasImage());
    // The search row prepared just before had an action on this button. A heading must clear it,
    // or a press would act on a row that no longer exists.
    EXPECT_FALSE(cell.getButton(1).mAction);
}

TEST_F(QFSearchMasterOutlineViewTests, WhichColumnMayBeEdited)
{
    sAddAssets(sAddLibrary("Foley"), 1);
    mSearchSession->addBin(CString("Other"));
    mSearchSession->addRecentSearch(CString("door"), CMediaAssetArray());
    // getItemDisplayValue fills in an icon and two button values besides the text. They are needed
    // for the call only, which makes the failure message name the row.
    const CImageX* icon = nullptr;
    UInt32 b1 = 0;
    UInt32 b2 = 0;
    expandAll();
    const std::vector<TableColumn>& columns = view().getTableColumns().getColumns();
    // Name, special, comment, location.
    struct SCase {
        CSMLItem* mItem;
        const char* mEditable;
    };
    // One digit per column in the order given above. For a library "1110" means that name, special
    // and comment can be edited but not the location; for a recent search only the comment can,
    // and for a heading nothing.
    const SCase cases[] = {{childRow(0, 0), "1110"}, {topRow(0), "0000"}, {childRow(6, 0), "1110"},
                           {childRow(8, 0), "0010"}};
    for (const SCase& test : cases) {
        std::string editable;
        for (const TableColumn& column : columns)
            editable += view().outlineViewShouldEditTableColumn(view(), &column, view().indexForItem(test.mItem)) ?
                                "1" : "0";
        EXPECT_EQ(editable, test.mEditable) << sUTF8(core().getItemDisplayValue(*test.mItem, 1, icon, b1, b2));
    }
    // With no column there is nothing to edit, so the answer is no even for a library row, whose
    // cells are mostly editable.
    EXPECT_FALSE(view().outlineViewShouldEditTableColumn(view(), nullptr, view().indexForItem(childRow(0, 0))));
    // Right after back-tabbing in, no edit starts.
    QFocusEvent backtab(QEvent::FocusIn, Qt::BacktabFocusReason);
    // Sent directly, so the test depends neither on a visible window nor on real focus.
    QCoreApplication::sendEvent(&view(), &backtab);
    // The first question after the back-tab is refused and uses up the block, so the identical
    // second question is allowed. Asking once more than needed, for example in a log line, would
    // change the result.
    EXPECT_FALSE(view().outlineViewShouldEditTableColumn(view(), &columns[2], view().indexForItem(childRow(0, 0))));
    EXPECT_TRUE(view().outlineViewShouldEditTableColumn(view(), &columns[2], view().indexForItem(childRow(0, 0))));
}

TEST_F(QFSearchMasterOutlineViewTests, MenuBarCommandsFollowTheListWithTheirTitles)
{
    sAddLibrary("Foley");
    sAddLibrary("Archive");
    sAddSet("Picks");
    sAddSet("Quiet");
    sAddSmartSet("Long");
    mSearchSession->addBin(CString("Other"));
    mSearchSession->addRecentSearch(CString("door"), CMediaAssetArray());
    mSearchSession->addRecentSearch(CString("rain"), CMediaAssetArray());
    expandAll();
    struct SCase {
        const char* mName;
        // Pairs of heading kind and child index, as childRow takes them: {6, 1} is the second bin.
        std::vector<std::pair<UInt32, UInt32>> mRows;
        const char* mAction;
        const char* mExpected;
    };
    // The first sign is the expected enabled state and the rest the title. Plural follows the
    // number of rows even when the command is disabled: both of the two bins give "-Remove Bins",
    // as they cannot all be removed, while one of them gives "+Remove Bin". A set together with a
    // smart set counts as "Sets".
    const SCase cases[] = {
        {"one library", {{0, 0}}, "mbUpdateLibrary", "+Update Library"},
        {"two libraries", {{0, 0}, {0, 1}}, "mbUpdateLibrary", "+Update Libraries"},
        {"two libraries", {{0, 0}, {0, 1}}, "mbRemoveLibrary", "+Remove Libraries"},
        {"a set", {{2, 0}}, "mbRemoveLibrary", "-Remove Library"},
        {"a set", {{2, 0}}, "mbDuplicateSet", "+Duplicate Set"},
        {"a set and a smart set", {{2, 0}, {4, 0}}, "mbRemoveSet", "+Remove Sets"},
        {"two bins", {{6, 0}, {6, 1}}, "mbRemoveBin", "-Remove Bins"},
        {"one of two bins", {{6, 1}}, "mbRemoveBin", "+Remove Bin"},
        {"two searches", {{8, 0}, {8, 1}}, "mbRemoveRecentSearch", "+Remove Recent Searches"},
        {"two searches", {{8, 0}, {8, 1}}, "cmRemoveRecentSearch", "+Remove Recent Searches"},
        {"one set", {{2, 0}}, "cmDuplicateRegularSet", "+Duplicate Set"},
        {"two sets", {{2, 0}, {2, 1}}, "cmRemoveRegularSet", "+Remove Sets"},
        {"a smart set", {{4, 0}}, "cmDuplicateSmartSet", "+Duplicate Smart Set"},
        {"a smart set", {{4, 0}}, "cmRemoveSmartSet", "+Remove Smart Set"},
        {"nothing", {}, "mbNewBin", "+"},
        {"nothing", {}, "noSuchAction", "-"},
    };
    for (const SCase& test : cases) {
        QItemSelection selection;
        for (auto [heading, index] : test.mRows) {
            QModelIndex row = view().indexForItem(childRow(heading, index));
            selection.select(row, row);
        }
        // The rows go in as a single change, so the view never sees a half-built selection. An
        // empty selection with ClearAndSelect clears it, which the "nothing" cases rely on.
        view().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_EQ(columnTitle(test.mAction), test.mExpected) << test.mName << " " << test.mAction;
    }
}

TEST_F(QFSearchMasterOutlineViewTests, CommandsReachTheListenerAndTheList)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddAssets(foley, 1);
    sAddChild(foley, "Doors");
    CMediaAssetSet* picks = sAddSet("Picks");
    sAddSmartSet("Long");
    expandAll();
    // A regular and a smart set are selected together, yet the listener is told to remove "Picks"
    // alone. The smart set is passed on only when no regular set is selected with it, as the next
    // step shows.
    selectRows({childRow(2, 0), childRow(4, 0)});
    view().performAction("mbRemoveSet");
    EXPECT_EQ(mListener.mHeard.back(), "remove sets Picks");
    selectRows({childRow(4, 0)});
    view().performAction("mbRemoveSet");
    EXPECT_EQ(mListener.mHeard.back(), "remove sets Long");
    view().performAction("mbEditSmartSet");
    EXPECT_EQ(mListener.mHeard.back(), "edit smart set Long");
    // A child library reconnects from the contextual menu only.
    expandRow(childRow(0, 0));
    // Reached through its parent's children, since childRow stops one level below the heading. The
    // parent had to be expanded first, or the row would have no index.
    selectRows({childRow(0, 0)->getChildren()[0]});
    EXPECT_EQ(columnTitle("mbReconnectLibrary")[0], '-');
    EXPECT_EQ(columnTitle("cmReconnectLibrary")[0], '+');
    view().runAction("cmReconnectLibrary");
    EXPECT_EQ(mListener.mHeard.back(), "reconnect Doors");
    // New sets and bins start their name edits; duplicates are the list's.
    selectRows({childRow(2, 0)});
    view().runAction("cmDuplicateRegularSet");
    // "Picks", "Long" and the duplicate make three: the database counts regular and smart sets
    // together. The listener plays no part, as the list makes the duplicate itself.
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 3u);
    view().runAction("cmNewBin");
    // A session starts with one bin, so a single new one makes two.
    EXPECT_EQ(mSearchSession->getBinCount(), 2u);
    mListener.mHeard.clear();
    view().performAction("mbNewSet");
    view().performAction("mbNewSmartSet");
    // For a new set the view only tells the listener, so no set is made here; new bins are made by
    // the list, as seen above.
    EXPECT_EQ(mListener.mHeard, std::vector<std::string>({"new set", "new smart set"}));
    // The duplicate must not have moved or replaced the original, which is still the first set in
    // the database.
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0), picks);
}

TEST_F(QFSearchMasterOutlineViewTests, RemovingAssetsIsTitledByWhereTheyGo)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 2);
    sAddSet("Picks", nullptr, assets);
    sAddSet("Quiet", nullptr, assets);
    sAddSmartSet("Long");
    mSearchSession->addMediaAssetsToCurrentBin(sArray(assets));
    mSearchSession->addBin(CString("Other"));
    mSearchSession->addRecentSearch(CString("door"), sArray(assets));
    mSearchSession->addRecentSearch(CString("rain"), sArray(assets));
    expandAll();
    struct SCase {
        std::vector<std::pair<UInt32, UInt32>> mRows;
        size_t mAssetCount;
        // A sign for the enabled state followed by the key of the title in the strings table, not
        // the title itself.
        const char* mExpected;
    };
    // The title depends on where the assets would leave from. A library in the selection means the
    // database, a set with a bin means collections, and several rows of one kind take that kind's
    // plural. The asset count picks Asset or Assets separately, so two sets and one asset would
    // still mix both forms. A smart set alone disables the command, and so do zero assets.
    const SCase cases[] = {
        {{{0, 0}, {6, 0}}, 2, "+removeMediaAssetsFromDatabase"},
        {{{2, 0}, {6, 0}}, 1, "+removeMediaAssetFromCollections"},
        {{{2, 0}, {2, 1}}, 2, "+removeMediaAssetsFromSets"},
        {{{2, 0}}, 1, "+removeMediaAssetFromSet"},
        {{{6, 0}, {6, 1}}, 1, "+removeMediaAssetFromBins"},
        {{{6, 0}}, 2, "+removeMediaAssetsFromBin"},
        {{{8, 0}, {8, 1}}, 2, "+removeMediaAssetsFromRecentSearches"},
        {{{8, 0}}, 1, "+removeMediaAssetFromRecentSearch"},
        {{{4, 0}}, 1, "-removeMediaAsset"},
        {{{2, 0}}, 0, "-removeMediaAssetFromSet"},
    };
    for (const SCase& test : cases) {
        QItemSelection selection;
        for (auto [heading, index] : test.mRows) {
            QModelIndex row = view().indexForItem(childRow(heading, index));
            selection.select(row, row);
        }
        view().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Takes the first mAssetCount assets; 0 gives an empty selection. The view asks the
        // listener for them during validation, so they must be set before columnTitle is called.
        mListener.mSelectedAssets = sArray(std::vector<CMediaAsset*>(assets.begin(), assets.begin() + test.mAssetCount));
        std::string expected = test.mExpected;
        // Splits the expected text: "+removeMediaAssetFromSet" becomes "+" and the localized title
        // for "removeMediaAssetFromSet".
        EXPECT_EQ(columnTitle("removeAsset"), expected.substr(0, 1) + sLocalized(expected.c_str() + 1)) << expected;
    }
    // From one bin: the assets leave it.
    selectRows({childRow(6, 0)});
    mListener.mSelectedAssets = sArray({assets[0]});
    view().performAction("removeAsset");
    // The bin held both assets and one was selected, so exactly the other one stays.
    EXPECT_EQ(mSearchSession->getCurrentBin()->getMediaAssets().getCount(), 1u);
}

TEST_F(QFSearchMasterOutlineViewTests, DoubleClicksAndContextualMenus)
{
    sAddSet("Picks");
    sAddSet("Quiet");
    sAddSmartSet("Long");
    mSearchSession->addBin(CString("Other"));
    expandAll();
    view().doubleClick(view().indexForItem(childRow(4, 0)));
    EXPECT_EQ(mListener.mHeard.back(), "edit smart set Long");
    size_t heard = mListener.mHeard.size();
    // An invalid index is what a double click on empty space gives. It must add no message, hence
    // the comparison with the count taken before.
    view().doubleClick(QModelIndex());
    EXPECT_EQ(mListener.mHeard.size(), heard);

    // A right click on an unselected bin while two sets are selected: the bin alone, the bin menu.
    selectRows({childRow(2, 0), childRow(2, 1)});
    QMenu* menu = view().menuForTableColumnItem(nullptr, view().indexForItem(childRow(6, 1)));
    EXPECT_EQ(menu, view().contextualMenu(QFSearchMasterOutlineView::kBinMenu));
    // The right click replaced the two selected sets with the clicked bin, so the menu's commands
    // cannot act on rows the user did not point at.
    ASSERT_EQ(view().selectedItems().size(), 1);
    EXPECT_EQ(view().itemForIndex(view().selectedItems()[0]), childRow(6, 1));
    // On a selected row: the selection keeps that row's type.
    selectRows({childRow(2, 0), childRow(4, 0)});
    EXPECT_EQ(view().menuForTableColumnItem(nullptr, view().indexForItem(childRow(2, 0))),
            view().contextualMenu(QFSearchMasterOutlineView::kSetMenu));
    // The smart set has dropped out, because the set menu's commands apply to regular sets only.
    EXPECT_EQ(view().selectedItems().size(), 1);
    // A heading or empty space: nothing selected, the master menu.
    EXPECT_EQ(view().menuForTableColumnItem(nullptr, view().indexForItem(topRow(2))),
            view().contextualMenu(QFSearchMasterOutlineView::kMasterMenu));
    EXPECT_TRUE(view().selectedItems().isEmpty());
    EXPECT_EQ(view().menuForTableColumnItem(nullptr, QModelIndex()),
            view().contextualMenu(QFSearchMasterOutlineView::kMasterMenu));
    // Every menu item has a shipped title.
    for (int which = 0; which < 6; which++)
        for (QAction* item : view().contextualMenu((QFSearchMasterOutlineView::EContextualMenu) which)->actions())
            if (!item->isSeparator())
                EXPECT_TRUE(StringsTable::get(QFSearchMasterOutlineView::kStringsTable)
                                    .hasKey(item->objectName().toStdString()))
                        << item->objectName().toStdString();
}

TEST_F(QFSearchMasterOutlineViewTests, EveryCommandAnswersAsTheListsCodeForIt)
{
    // The position in this array is the code the core uses for the command, so the order must
    // match the core's. Sorting or inserting names would compare a command with the answer for
    // another one.
    const char* const menuBar[] = {"mbUpdateLibrary", "mbReconnectLibrary", "mbRenameLibrary", "mbRemoveLibrary",
            "mbNewSet", "mbNewSmartSet", "mbEditSmartSet", "mbRenameSet", "mbDuplicateSet", "mbRemoveSet", "mbNewBin",
            "mbShowCurrentBin", "mbEmptyCurrentBin", "mbEmptyAllBins", "mbRenameBin", "mbRemoveBin",
            "mbRemoveRecentSearch", "mbRemoveAllRecentSearches"};
    // Numbered separately from 0 in the core. In the loop below these follow the 18 menu bar
    // commands, so code 20 is entry 2, "cmRenameLibrary".
    const char* const contextual[] = {"cmUpdateLibrary", "cmReconnectLibrary", "cmRenameLibrary", "cmRemoveLibrary",
            "cmNewRegularSet", "cmNewChildRegularSet", "cmRenameRegularSet", "cmDuplicateRegularSet",
            "cmRemoveRegularSet", "cmNewSmartSet", "cmEditSmartSet", "cmRenameSmartSet", "cmDuplicateSmartSet",
            "cmRemoveSmartSet", "cmNewBin", "cmShowCurrentBin", "cmShowBin", "cmEmptyCurrentBin", "cmEmptyBin",
            "cmEmptyAllBins", "cmRenameBin", "cmRemoveBin", "cmRemoveRecentSearch", "cmRemoveAllRecentSearches"};
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 1);
    sAddLibrary("Archive");
    sAddSet("Picks");
    sAddSet("Quiet");
    sAddSmartSet("Long");
    sAddSmartSet("Short");
    mSearchSession->addMediaAssetsToCurrentBin(sArray(assets));
    mSearchSession->addBin(CString("Other"));
    mSearchSession->addRecentSearch(CString("door"), CMediaAssetArray());
    mSearchSession->addRecentSearch(CString("rain"), CMediaAssetArray());
    expandAll();
    // Nothing, one and two rows of each kind, and two mixtures across headings, since enabling
    // depends on both the number and the kind of the rows.
    const std::vector<std::vector<std::pair<UInt32, UInt32>>> selections = {{}, {{0, 0}}, {{0, 0}, {0, 1}},
            {{2, 0}}, {{2, 0}, {2, 1}}, {{4, 0}}, {{4, 0}, {4, 1}}, {{2, 0}, {4, 0}}, {{6, 0}}, {{6, 0}, {6, 1}},
            {{8, 0}}, {{8, 0}, {8, 1}}, {{0, 0}, {6, 0}}};
    for (const auto& rows : selections) {
        QItemSelection selection;
        for (auto [heading, index] : rows) {
            QModelIndex row = view().indexForItem(childRow(heading, index));
            selection.select(row, row);
        }
        view().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Ensures that the core received the selection made in the outline; otherwise both sides
        // below would be answering for the wrong rows.
        ASSERT_EQ(core().getSelectedItems().getCount(), rows.size());
        // 42 is the 18 menu bar commands plus the 24 contextual ones; adding a command to either
        // array means changing this bound too, and for the menu bar also the 18 used below.
        for (UInt32 code = 0; code < 42; code++) {
            bool isMenuBar = code < 18;
            const char* action = isMenuBar ? menuBar[code] : contextual[code - 18];
            bool plural = false;
            bool enabled = isMenuBar ? core().isMenuBarActionEnabled(code, plural)
                                     : core().isContextualActionEnabled(code - 18, plural);
            QAction item;
            item.setObjectName(action);
            // A marker text: if it is still there after validation, the view has set no title for
            // this command, and the plural check is skipped.
            item.setText("unchanged");
            EXPECT_EQ(view().validateMenuItem(item), enabled) << action << " over " << rows.size() << " rows";
            // Titles that have two forms follow the list's plural answer.
            std::string title = item.text().toStdString();
            if (title != "unchanged")
                EXPECT_EQ(title.back() == 's' || title.find("Libraries") != std::string::npos ||
                                  title.find("Searches") != std::string::npos, plural) << action << " " << title;
        }
    }
}

namespace {

// Builds the payload the view expects: eight bytes per object holding its address as a number, in
// the machine's byte order, so two objects make 16 bytes. The addresses are never followed here,
// which lets tests pass objects that are gone or were never assets.
std::unique_ptr<QMimeData> sDrag(const char* type, const std::vector<const void*>& objects)
{
    std::vector<UInt64> identities;
    for (const void* object : objects)
        identities.push_back((UInt64) reinterpret_cast<uintptr_t>(object));
    auto drag = std::make_unique<QMimeData>();
    // QByteArray copies the bytes, so the vector may go out of scope when the function returns.
    drag->setData(QString::fromLatin1(type),
            QByteArray(reinterpret_cast<const char*>(identities.data()), (int) (identities.size() * 8)));
    return drag;
}

} // namespace

class QFSearchMasterOutlineViewDropTests : public QFSearchMasterOutlineViewTests {
protected:
    // Drops and drags refer to rows through the data source's records, not through list items or
    // model indexes; this gives the record for an item.
    SOutlineViewDataSourceItem* record(CSMLItem* item)
    {
        return view().dataSource().outlineViewDataSourceItemForItem(item, nullptr);
    }
    // The row of a set, anywhere below the sets heading.
    CSMLItem* rowOf(const CMediaAssetSet* set, CSMLItem* below = nullptr)
    {
        // Searches depth first by the set a row stands for, not by its position, so a set is still
        // found after a move has put it under another parent. Without a start row it begins at the
        // sets heading.
        for (CSMLItem* item : (below != nullptr ? below : topRow(2))->getChildren()) {
            if (core().getItemObject(*item) == set)
                return item;
            if (CSMLItem* found = rowOf(set, item))
                return found;
        }
        return nullptr;
    }
    // Runs a drop as the view does, first validation and then acceptance, and requires both to
    // agree. An index of -1 means onto the row itself, 0 or more a place between its children, and
    // a null row the empty area.
    bool drop(const QMimeData& drag, CSMLItem* onto, int index = -1)
    {
        // Opens all levels, not only the headings as the fixture's own expandAll does, so nested
        // sets have rows too.
        view().QTreeView::expandAll();
        SOutlineViewDataSourceItem* container = (onto != nullptr) ? record(onto) : nullptr;
        // A row without a record would become a null container and turn the drop into one on the
        // empty area; this catches it.
        EXPECT_EQ(container == nullptr, onto == nullptr);
        bool valid = view().validateDrop(view().dataSource(), drag, container, index, nullptr) != Qt::IgnoreAction;
        bool accepted = view().acceptDrop(view().dataSource(), drag, container, index, nullptr);
        EXPECT_EQ(valid, accepted);
        return accepted;
    }
};

TEST_F(QFSearchMasterOutlineViewDropTests, SetsMoveButNeverIntoTheirOwnSubtree)
{
    CMediaAssetSet* a = sAddSet("A");
    CMediaAssetSet* child = sAddSet("Child", a);
    CMediaAssetSet* grandchild = sAddSet("Grandchild", child);
    CMediaAssetSet* sibling = sAddSet("Sibling");
    view();
    // The payload can be used for several drops because it names the set by identity, which a move
    // does not change.
    std::unique_ptr<QMimeData> dragA = sDrag(QFSearchMasterOutlineView::kMediaAssetSetsType, {a});
    EXPECT_FALSE(drop(*dragA, rowOf(a)));
    // Accepting this would make "A" a descendant of its own grandchild, a loop cut off from the
    // top level. The check has to go through all levels, not only the direct children.
    EXPECT_FALSE(drop(*dragA, rowOf(grandchild)));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(grandchild->getParent(), child);
    EXPECT_TRUE(drop(*dragA, rowOf(sibling)));
    EXPECT_EQ(a->getParent(), sibling);
    // The subtree moves as a whole: "Child" keeps "A" as its parent although "A" has a new one.
    EXPECT_EQ(child->getParent(), a);
    // Back to the top level through the empty area.
    EXPECT_TRUE(drop(*dragA, nullptr));
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(QFSearchMasterOutlineViewDropTests, DragsHoldRegularSetsOnly)
{
    sAddSet("Picks");
    sAddSmartSet("Long");
    expandAll();
    QMimeData pasteboard;
    SOutlineViewDataSourceItem set = *record(childRow(2, 0));
    SOutlineViewDataSourceItem mixed[] = {set, *record(childRow(6, 0))};
    // One bin among the rows refuses the whole drag; the set is not written on its own.
    EXPECT_FALSE(view().writeItems(view().dataSource(), mixed, 2, pasteboard));
    SOutlineViewDataSourceItem smart = *record(childRow(4, 0));
    EXPECT_FALSE(view().writeItems(view().dataSource(), &smart, 1, pasteboard));
    ASSERT_TRUE(view().writeItems(view().dataSource(), &set, 1, pasteboard));
    EXPECT_EQ(pasteboard.formats(), QStringList({"'MASe'"}));
    // One set is one identity of eight bytes, the same layout that sDrag builds.
    EXPECT_EQ(pasteboard.data("'MASe'").size(), 8);
}

TEST_F(QFSearchMasterOutlineViewDropTests, AssetsGoOntoRegularSetsOnlyAndNamesOfNothingAreRefused)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 3);
    CMediaAsset* removed = assets[2];
    // The pointer is kept after the removal, but only as an identity for the stale drag below; the
    // test never reads the object again.
    CDatabase::removeMediaAssets(sArray({removed}), false);
    CMediaAssetSet* picks = sAddSet("Picks");
    CMediaAssetSet* smart = sAddSmartSet("Long");
    mSearchSession->addBin(CString("Other"));
    expandAll();
    std::unique_ptr<QMimeData> drag = sDrag(QFSearchMasterOutlineView::kMediaAssetsType, {assets[0], assets[1]});
    // The same set accepts this drag at the end of the test. Here it is refused only because index
    // 0 means a place between rows, and assets have no position in the outline.
    EXPECT_FALSE(drop(*drag, childRow(2, 0), 0)) << "between rows";
    EXPECT_FALSE(drop(*drag, nullptr, 1)) << "between top-level rows";
    EXPECT_FALSE(drop(*drag, childRow(4, 0))) << "a smart set";
    EXPECT_FALSE(drop(*drag, childRow(6, 0))) << "a bin";
    EXPECT_FALSE(drop(*drag, topRow(2))) << "a heading";
    EXPECT_EQ(smart->getMediaAssets().getCount(), 0u);
    // Onto the empty area the name is asked; the headless answer makes no set.
    UInt32 sets = CDatabase::getMediaAssetSetCount();
    // The result is not compared, since what matters is that no set is left behind; drop itself
    // still checks that validation and acceptance agree.
    drop(*drag, nullptr);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), sets);
    // An identity of nothing alive is refused, and so is a drag of nothing but such names.
    int notAnAsset = 0;
    // Two kinds of false identity: an asset that was removed, and the address of a local number
    // that never was one.
    std::unique_ptr<QMimeData> stale = sDrag(QFSearchMasterOutlineView::kMediaAssetsType, {removed, &notAnAsset});
    EXPECT_FALSE(drop(*stale, childRow(2, 0)));
    EXPECT_EQ(picks->getMediaAssets().getCount(), 0u);
    // The valid drag is accepted on the very row that refused the stale one, so the refusal came
    // from the payload and not from the target.
    EXPECT_TRUE(drop(*drag, childRow(2, 0)));
    EXPECT_EQ(picks->getMediaAssets().getCount(), 2u);
}

TEST_F(QFSearchMasterOutlineViewDropTests, DropsFromAnotherProcessAreRefused)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 1);
    CMediaAssetSet* picks = sAddSet("Picks");
    expandAll();
    // The view is never shown here, so it gets a size of its own to give the row a place for the
    // event position.
    view().resize(400, 300);
    std::unique_ptr<QMimeData> drag = sDrag(QFSearchMasterOutlineView::kMediaAssetsType, {assets[0]});
    QPoint onPicks = view().visualRect(view().indexForItem(childRow(2, 0))).center();
    // Events made here have no drag source, as a drag from another program has none.
    QDragEnterEvent enter(onPicks, Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, where a scroll area receives its drag events.
    QCoreApplication::sendEvent(view().viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent dropped(QPointF(onPicks), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    // The drop is sent although the enter event was refused, so the view has to check the source
    // again and cannot rely on the earlier answer. The payload itself is valid, and only the
    // missing source speaks against it.
    QCoreApplication::sendEvent(view().viewport(), &dropped);
    EXPECT_FALSE(dropped.isAccepted());
    EXPECT_EQ(picks->getMediaAssets().getCount(), 0u);
}

TEST_F(QFSearchMasterOutlineViewDropTests, RandomPayloadsAreRefusedAndTouchNothing)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddAssets(foley, 2);
    CMediaAssetSet* picks = sAddSet("Picks");
    sAddSet("Quiet");
    expandAll();
    // A fixed start value gives the same payloads in each run, so a failing round can be repeated.
    // It must not be zero, because the shifts and exclusive ors below would then give zero
    // forever.
    UInt64 state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int round = 0; round < 500; round++) {
        QByteArray bytes;
        // Lengths run from 0 to 40 bytes, so there are empty payloads, whole identities and broken
        // ones: 24 bytes would be three identities, 23 would cut the last one short.
        int length = (int) (next() % 41);
        for (int i = 0; i < length; i++)
            bytes.append((char) next());
        QMimeData drag;
        drag.setData((round % 2) ? "'MeAs'" : "'MASe'", bytes);
        // Each third round drops on the empty area, the others on a set. Round 4 puts 'MASe' on
        // the first set, round 5 puts 'MeAs' on the second, and round 6 drops 'MASe' on nothing.
        CSMLItem* onto = (round % 3 == 0) ? nullptr : childRow(2, (UInt32) (round % 2));
        EXPECT_FALSE(drop(drag, onto)) << round;
    }
    EXPECT_EQ(picks->getMediaAssets().getCount(), 0u);
    EXPECT_EQ(picks->getParent(), nullptr);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 2u);
}

TEST_F(QFSearchMasterOutlineViewTests, DamagedSettingsGiveTheDefaults)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddAssets(foley, 1);
    // Each entry has the wrong type: a text where the visual state dictionary belongs, and a
    // number for each heading.
    CDictionaryX settings;
    settings.setString(CString("visualState"), CString("not a dictionary"));
    for (const char* heading : {"libraries", "sets", "smartSets", "bins", "recentSearches"})
        settings.setUInt32(CString(heading), 7);
    // A negative width leaves that key out, so 103 is the default. The sort type names no column,
    // and the order is neither 0 nor 1.
    sSetDictionaryXPref(kVisualStatePref, sVisualState(-1, 'ZZZZ', 7));
    // Must be the first use of the view in this test, since later calls would ignore these
    // settings.
    view(settings);
    EXPECT_EQ(view().getTableColumns().getColumns()[0].mWidth, 103.0);
    EXPECT_EQ(view().getTableColumns().getSortDescriptors()[0].mKey, "name");
    // "sortOrder" 7 is not 1: descending, as the list's own encoding has it.
    EXPECT_FALSE(view().getTableColumns().getSortDescriptors()[0].mAscending);
    ASSERT_EQ(view().model()->rowCount(), 5);
    // The damaged heading entry costs only its stored state; the library itself still appears.
    EXPECT_EQ(topRow(0)->getChildren().getCount(), 1u);
}

TEST_F(QFSearchMasterOutlineViewTests, ClickedRowButtonsActOnTheirOwnRow)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    mSearchSession->addMediaAssetsToCurrentBin(sArray(sAddAssets(foley, 2)));
    mSearchSession->addBin(CString("Other"));
    mSearchSession->addRecentSearch(CString("door"), CMediaAssetArray());
    mSearchSession->addRecentSearch(CString("rain"), CMediaAssetArray());
    view().resize(400, 500);
    view().show();
    // Clicks need real geometry, so the window must be on screen before rectangles are taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    expandAll();
    int nameColumn = view().getTableColumns().getIndexOfColumn(QFSearchMasterOutlineView::kNameColumn);
    ASSERT_GE(nameColumn, 0);
    // Where a user clicks a row's first or second button.
    auto click = [&](CSMLItem* item, int button) {
        ImageAndTextAndButtonAndButtonCell& cell = view().nameCell();
        // The button rectangles belong to the row the shared cell was last prepared for, so this
        // comes before they are read. A row without that button would fail the width check below.
        view().prepareNameCell(cell, item);
        QRect frame = view().visualRect(view().indexForItem(item, nameColumn));
        Host::SRect bounds{(double) frame.x(), (double) frame.y(), (double) frame.width(), (double) frame.height()};
        Host::SRect rect = (button == 0) ? cell.button1RectForBounds(bounds) : cell.button2RectForBounds(bounds);
        ASSERT_GT(rect.mWidth, 0.0);
        QPoint center((int) (rect.mX + rect.mWidth / 2), (int) (rect.mY + rect.mHeight / 2));
        // A real click on the viewport makes the view find the row and button from the position
        // alone; the prepared cell only served to work out where to click.
        QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, center);
        // Waits longer than the double click time, so that the next click counts as a new one and
        // not as the second half of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    };

    auto nameOf = [this](const CSMLItem& item) {
        const CImageX* icon = nullptr;
        UInt32 button1 = 0;
        UInt32 button2 = 0;
        return sUTF8(core().getItemDisplayValue(item, 0, icon, button1, button2));
    };
    // Taken before the click, because the items are looked up by position and the removal changes
    // the list.
    std::string kept = nameOf(*childRow(8, 0));
    click(childRow(8, 1), 1);
    ASSERT_EQ(mSearchSession->getRecentSearchCount(), 1u);
    // The first search is still there, so the button removed the clicked second row and not the
    // first or the last prepared one.
    EXPECT_EQ(nameOf(*childRow(8, 0)), kept);

    click(childRow(6, 0), 0);
    EXPECT_EQ(mSearchSession->getCurrentBin()->getMediaAssets().getCount(), 0u);
    click(childRow(0, 0), 1);
    EXPECT_EQ(mListener.mHeard.back(), "update libraries Foley");
}

// A click on a heading's disclosure triangle opens the heading and a second one closes it, as the arrow keys do.
TEST_F(QFSearchMasterOutlineViewTests, AClickOnADisclosureTriangleOpensAndClosesTheRow)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddSet("Picks", nullptr, sAddAssets(foley, 1));
    QFSearchMasterOutlineView& list = view();
    list.resize(300, 400);
    list.show();
    QModelIndex sets = list.indexForItem(topRow(2));
    ASSERT_TRUE(sets.isValid());
    // Whether the heading starts open is not assumed; the two clicks are checked against the state
    // found here.
    bool wasExpanded = list.isExpanded(sets);
    QRect row = list.visualRect(sets);
    // The triangle lies in the indentation left of the row's rectangle, so half an indentation to
    // the left hits its middle: with an indentation of 20, that is 10 pixels before the text cell.
    QPoint triangle(row.left() - list.indentation() / 2, row.center().y());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, triangle);
    EXPECT_NE(list.isExpanded(sets), wasExpanded);
    // The core keeps its own opened state, and it has to follow the click as well, not just the
    // tree view.
    EXPECT_NE(core().isContainerOpened(*topRow(2)), wasExpanded);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, triangle);
    EXPECT_EQ(list.isExpanded(sets), wasExpanded);
}

TEST_F(QFSearchMasterOutlineViewTests, WithoutAStoredWidthTheNameColumnWidensToTheNamesUpToHalfTheList)
{
    struct SCase {
        const char* mName;
        std::string mLibraryName;
        std::optional<CDictionaryX> mPreference;
        // 0: as wide as the names; -1: half the list; else that width.
        int mExpected;
    };
    // The stored width in the last case equals the default of 103. The names would need more, so
    // the result shows that a stored value switches off the fitting even when it is no different
    // from the default.
    const SCase cases[] = {
        {"names", "Doors Favorites Collected", std::nullopt, 0},
        {"a name longer than half the list", std::string(200, 'W'), std::nullopt, -1},
        {"a stored width", "Doors Favorites Collected", sVisualState(103, 'NAME', 1), 103},
    };
    for (const SCase& test : cases) {
        // The library of the case before would otherwise still count among the names to be fitted.
        sEmptyDatabase();
        sAddLibrary(test.mLibraryName);
        if (test.mPreference)
            sSetDictionaryXPref(kVisualStatePref, *test.mPreference);
        else
            CPreferences::remove(kVisualStatePref);
        QFSearchMasterOutlineView list;
        list.setupWithSearchSession(mSearchSession.get(), CDictionaryX());
        list.resize(600, 300);
        list.show();
        // Done by hand because expandAll works on the fixture's view, and this test uses a list of
        // its own. Names under closed headings would not be measured.
        for (UInt32 heading = 0; heading < 10; heading += 2)
            list.expand(list.indexForItem(list.searchMasterListCore()->getTopLevelItems()[heading / 2]));
        // Two passes, since work that is queued while the first one runs may be left for the
        // second.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        int shown = list.header()->sectionSize(0);
        if (test.mExpected == 0) {
            EXPECT_GT(shown, 103) << test.mName;
            // The cast is needed because QTreeView makes sizeHintForColumn protected, while it is
            // public in QAbstractItemView. The call still reaches the tree view's version.
            EXPECT_GE(shown, static_cast<QAbstractItemView&>(list).sizeHintForColumn(0)) << test.mName;
            EXPECT_LE(shown, list.viewport()->width() / 2) << test.mName;
        } else if (test.mExpected < 0) {
            // Two hundred wide letters need far more than half of the list, so the width stops at
            // exactly half the viewport, rounded down.
            EXPECT_EQ(shown, list.viewport()->width() / 2) << test.mName;
        } else {
            EXPECT_EQ(shown, test.mExpected) << test.mName;
        }
        // A fit is not the user's resize: the preference is left as it was.
        EXPECT_EQ(sGetDictionaryXPref(kVisualStatePref, CString()).containsKey(CString("nameColumnWidth")),
                test.mPreference.has_value()) << test.mName;
    }
}

TEST_F(QFSearchMasterOutlineViewTests, AUserResizeEndsTheFitAndIsStored)
{
    sAddLibrary("Doors Favorites Collected");
    QFSearchMasterOutlineView& list = view();
    list.resize(600, 300);
    list.show();
    QCoreApplication::processEvents();
    // The fitted width must be above 120, or setting 120 would not be a real change and the checks
    // below would prove little.
    ASSERT_GT(list.header()->sectionSize(0), 120);
    // Changing the section through the header stands for the user dragging its edge; the view has
    // to tell this from the changes it makes itself while fitting.
    list.header()->resizeSection(0, 120);
    // A new name and a wider list would both fit the names again.
    sAddLibrary("Another Rather Long Library Name For The List");
    list.resize(700, 300);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.header()->sectionSize(0), 120);
    // No save was asked for, so the resize alone must have written the width to the preference.
    EXPECT_EQ(sGetDictionaryXPref(kVisualStatePref, CString()).getUInt16(CString("nameColumnWidth"), 0), 120);
}

// A name column wider than its text leaves room between the text and the row's buttons: a click there selects the
// row, as a click on the text does.
TEST_F(QFSearchMasterOutlineViewTests, AClickBesideAWideNameSelectsTheRow)
{
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    sAddAssets(foley, 1);
    QFSearchMasterOutlineView& list = view();
    list.resize(600, 400);
    list.show();
    // Far wider than "Foley (1)" needs, which creates the gap that the click below aims at.
    list.header()->resizeSection(0, 400);
    expandRow(topRow(0));
    QModelIndex library = list.indexForItem(childRow(0, 0));
    ASSERT_TRUE(library.isValid());
    QRect cell = list.visualRect(library);
    // The middle of the cell lies past the short text and before the buttons: a cell that starts
    // at 40 and is 360 wide is clicked at 220.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + cell.width() / 2,
                                                                               cell.center().y()));
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.itemForIndex(list.selectedItems()[0]), childRow(0, 0));
}
