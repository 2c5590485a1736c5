/*
 * Checks what a search window does once it is open: how searches become recent searches, and how
 * the buttons and the status line follow the assets that are shown and selected. Most tests either
 * fill the search field and call newSearch(), or call show() to put numbered assets and a
 * selection into the list. Messages from the views are sent by calling the controller's methods
 * directly with the view as sender. The session, the master list and the asset list have to agree,
 * so several tests check more than one of them.
 */
#include "SSearchWindowFixture.h"

#include "CAudioDisplaySettings.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetRecentSearch.h"
#include "CMetadataItemViewInfo.h"
#include "CSearchMasterListCore.h"
#include "CTimeInfo.h"
#include "LocalizedFormat.h"
#include "QFImageButtons.h"
#include "QFSearchField.h"
#include "SLogRecorder.h"
#include "StringsTable.h"

#include <QPushButton>

using namespace SearchWindowFixtures;

namespace {

// Adds helpers that turn asset numbers into arrays and read the window's texts. status() goes
// through mController, so make() has to come first.
class SearchWindowSearchingTests : public SSearchWindowFixture {
protected:
    CMediaAssetArray assets(std::initializer_list<int> numbers)
    {
        CMediaAssetArray array;
        for (int i : numbers)
            array.add(mAssets[(UInt32) i]);
        return array;
    }
    std::string status() { return mController->getStatus().getText(); }
    std::string table(const char* key) { return StringsTable::get("SearchWindow").getString(std::string(key)); }
};

} // namespace

// Both ways of searching stop at an empty field before they record anything: no recent search is
// added and the document stays unchanged.
TEST_F(SearchWindowSearchingTests, AnEmptySearchDoesNothing)
{
    SearchWindowController& controller = make();
    controller.newSearch();
    controller.searchInDisplayedAssets();
    EXPECT_EQ(session().getRecentSearchCount(), 0U);
    EXPECT_FALSE(session().isDirty());
}

TEST_F(SearchWindowSearchingTests, ASearchBecomesTheRecentSearchThatIsShown)
{
    SearchWindowController& controller = make();
    controller.getSearchField().setText(QStringLiteral("door"));
    // Made before the search, so that it is there to receive the message logged when the search
    // starts.
    SLogRecorder log;
    controller.newSearch();

    ASSERT_EQ(session().getRecentSearchCount(), 1U);
    CMediaAssetRecentSearch* recent = session().getRecentSearchAtIndex(0);
    EXPECT_EQ(sUTF8(recent->getSearchString()), "door");
    std::vector<std::string> found = sNames(recent->getMediaAssets());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"door_0.wav", "door_12.wav", "door_18.wav", "door_24.wav",
                                                "door_6.wav"}));
    std::vector<std::string> shown = sNames(list().allMediaAssets());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, found);
    const CSMLItem::Items& selected = controller.getSearchMasterOutlineView().searchMasterListCore()->getSelectedItems();
    ASSERT_EQ(selected.getCount(), 1U);
    EXPECT_EQ(controller.getSearchMasterOutlineView().searchMasterListCore()->getItemObject(*selected[0]), recent);
    EXPECT_EQ(SLogRecorder::countMessages("Media Asset Search Engine - Starting search.  String: \"door\""), 1U);
    EXPECT_EQ(SLogRecorder::countMessages("\t5 assets matched."), 1U);
    EXPECT_EQ(status(), LocalizedFormat::format(CString(table("statusMultipleAssetsFormat").c_str()),
                                                {CString("5")}).getCString().getBytes());

    // Searching what is shown narrows it, as a second recent search.
    controller.getSearchField().setText(QStringLiteral("_1"));
    // Of the five names shown, only door_12.wav and door_18.wav contain _1, so these two are left.
    // The result becomes an entry of its own and the first search stays in the list.
    controller.searchInDisplayedAssets();
    ASSERT_EQ(session().getRecentSearchCount(), 2U);
    found = sNames(session().getRecentSearchAtIndex(1)->getMediaAssets());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"door_12.wav", "door_18.wav"}));
}

TEST_F(SearchWindowSearchingTests, WithNoSearchedItemsASearchFindsNothingButIsRecorded)
{
    SearchWindowController& controller = make();
    // Only the items that were on are remembered, so that the restore does not switch on others.
    std::vector<CMetadataItemViewInfo*> searched;
    for (CMetadataItemViewInfo* info : getSearchColumnSettings()->getViewInfos()) {
        if (info->isSearched()) {
            searched.push_back(info);
            info->setSearched(false);
        }
    }
    controller.getSearchField().setText(QStringLiteral("door"));
    controller.newSearch();
    // Restored straight after the search and before the first ASSERT, which would leave the test
    // on failure and skip this.
    for (CMetadataItemViewInfo* info : searched)
        info->setSearched(true);

    ASSERT_EQ(session().getRecentSearchCount(), 1U);
    EXPECT_EQ(session().getRecentSearchAtIndex(0)->getMediaAssets().getCount(), 0U);
    EXPECT_EQ(list().allMediaAssets().getCount(), 0U);
}

// The two buttons take turns. Adding is offered as long as at least one selected asset is missing
// from the current bin; removing takes its place once all of them are in it.
TEST_F(SearchWindowSearchingTests, TheBinButtonsFollowTheSelection)
{
    SearchWindowController& controller = make();
    session().addMediaAssetsToCurrentBin(assets({0, 6}));
    show({0, 6, 12}, {0, 6, 12});
    EXPECT_FALSE(controller.getAddToCurrentBinButton().isHidden());
    EXPECT_TRUE(controller.getAddToCurrentBinButton().isEnabled());
    EXPECT_TRUE(controller.getRemoveFromCurrentBinButton().isHidden());

    QTest::mouseClick(&controller.getAddToCurrentBinButton(), Qt::LeftButton);
    EXPECT_TRUE(session().getCurrentBin()->containsMediaAsset(mAssets[12]));
    EXPECT_TRUE(controller.getAddToCurrentBinButton().isHidden());
    EXPECT_FALSE(controller.getRemoveFromCurrentBinButton().isHidden());
    EXPECT_TRUE(controller.qfMediaAssetsOutlineViewIsMediaAssetInBin(list(), *mAssets[6]));

    QTest::mouseClick(&controller.getRemoveFromCurrentBinButton(), Qt::LeftButton);
    EXPECT_EQ(session().getCurrentBin()->getMediaAssets().getCount(), 0U);
    EXPECT_FALSE(controller.getAddToCurrentBinButton().isHidden());
    EXPECT_TRUE(controller.getRemoveFromCurrentBinButton().isHidden());

    // Nothing selected: nothing to add, no new set.
    select({});
    EXPECT_FALSE(controller.getAddToCurrentBinButton().isEnabled());
    EXPECT_FALSE(controller.getNewSetButton().isEnabled());
    // The bin check box of one row.
    controller.mediaAssetsAddedToCurrentBin(list(), assets({12}));
    // These calls carry their assets as an argument, so they work although nothing is selected.
    EXPECT_TRUE(session().getCurrentBin()->containsMediaAsset(mAssets[12]));
    controller.mediaAssetsRemovedFromCurrentBin(list(), assets({12}));
    EXPECT_FALSE(session().getCurrentBin()->containsMediaAsset(mAssets[12]));
}

TEST_F(SearchWindowSearchingTests, TheWaveformEditButtonNeedsAnEditableSelectedAsset)
{
    SearchWindowController& controller = make();
    struct SCase {
        std::initializer_list<int> mSelected;
        bool mEnabled;
    };
    // One editable asset is enough: the protected one alone leaves the button off, but together
    // with asset 0 it is on. The initializer lists own no elements; those live as long as this
    // array because it is initialised in place, and a std::vector filled from the same braces
    // would hold dangling lists.
    const SCase cases[] = {{{}, false}, {{kProtectedAsset}, false}, {{kOfflineAsset}, false},
                           {{kProtectedAsset, 0}, true}, {{6}, true}};
    for (const SCase& test : cases) {
        show({0, kOfflineAsset, kProtectedAsset, 6}, test.mSelected);
        EXPECT_EQ(controller.getWaveformEditButton().isEnabled(), test.mEnabled);
    }
}

// Copy needs an asset and a destination folder that exists. Process depends on mDestFolderOption
// as well: with 0 the folder is not looked at, with 1 it has to exist, and with 2 the button is
// off even for an existing one.
TEST_F(SearchWindowSearchingTests, CopyAndProcessNeedAssetsAndADestination)
{
    SearchWindowController& controller = make();
    CMediaAssetCopierSettings& copySettings = session().getCopySettings();
    CMediaAssetProcessSettings& processSettings = session().getProcessSettings();
    CFolderX existing = sNewFolder("Destination");
    CFolderX missing(existing, CString("missing"));
    struct SCase {
        std::initializer_list<int> mShown;
        std::initializer_list<int> mSelected;
        const CFolderX* mCopyDestination;
        SInt32 mProcessOption;
        const CFolderX* mProcessDestination;
        bool mCopy;
        bool mProcess;
    };
    // In the third case one asset is selected, the copy folder exists and the option is 1 with a
    // missing folder, so Copy is on and Process off. The last case has both folders but no assets,
    // and both buttons are off.
    const SCase cases[] = {
            {{0, 6}, {}, &existing, 0, &missing, true, true},
            {{0, 6}, {}, &missing, 1, &existing, false, true},
            {{0, 6}, {6}, &existing, 1, &missing, true, false},
            {{0, 6}, {}, &existing, 2, &existing, true, false},
            {{}, {}, &existing, 0, &existing, false, false},
    };
    for (const SCase& test : cases) {
        // The settings are written straight into their fields, so they are set before show(); the
        // buttons are read only after the list and the selection have changed.
        copySettings.mDestFolder = *test.mCopyDestination;
        processSettings.mDestFolderOption = test.mProcessOption;
        processSettings.mDestFolder = *test.mProcessDestination;
        show(test.mShown, test.mSelected);
        EXPECT_EQ(controller.getCopyButton().isEnabled(), test.mCopy);
        EXPECT_EQ(controller.getProcessButton().isEnabled(), test.mProcess);
        EXPECT_EQ(controller.getPlaybackControlsUIHelper().isEnabled(), test.mShown.size() > 0);
    }

    // A lone track row leaves no asset to act on.
    processSettings.mDestFolderOption = 0;
    show({kTwoTrackAsset});
    list().expand(list().model()->index(0, 0));
    // As a view asks: the count first, which loads the container's rows.
    QModelIndex container = list().model()->index(0, 0);
    list().model()->rowCount(container);
    QModelIndex track = list().model()->index(0, 0, container);
    ASSERT_TRUE(track.isValid());
    // Replaces the selection by the track's row, so the container itself is not selected. An empty
    // selection left the buttons on in the first case above; a selection without an asset has to
    // turn them off.
    list().selectionModel()->select(track, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(controller.getCopyButton().isEnabled());
    EXPECT_FALSE(controller.getProcessButton().isEnabled());
    EXPECT_FALSE(controller.getPlaybackControlsUIHelper().isEnabled());
}

TEST_F(SearchWindowSearchingTests, TheStatusLineCountsAssets)
{
    make();
    auto format = [this](const char* key, const char* number) {
        return std::string(LocalizedFormat::format(CString(table(key).c_str()), {CString(number)}).getCString().getBytes());
    };
    struct SCase {
        std::initializer_list<int> mShown;
        std::initializer_list<int> mSelected;
        std::string mStatus;
    };
    // A selection changes what is counted: with three assets shown and one selected the line
    // speaks of the one. One asset has a text of its own in both forms, while 0 goes through the
    // format for several.
    const SCase cases[] = {{{}, {}, format("statusMultipleAssetsFormat", "0")},
                           {{0}, {}, table("status1AssetText")},
                           {{0, 6, 12}, {}, format("statusMultipleAssetsFormat", "3")},
                           {{0, 6, 12}, {6}, table("status1AssetSelectedText")},
                           {{0, 6, 12}, {0, 6, 12}, format("statusMultipleAssetsSelectedFormat", "3")}};
    for (const SCase& test : cases) {
        show(test.mShown, test.mSelected);
        EXPECT_EQ(status(), test.mStatus);
        EXPECT_FALSE(mController->getStatus().getPhase().has_value());
    }
}

// The phase string decides where the progress goes. The first call passes an empty one and its
// place, 2 of 5, appears in the status line; the second passes Analyzing and has to leave that
// line as it was.
TEST_F(SearchWindowSearchingTests, PlaybackShowsItsPlaceInTheDefaultTimeUnits)
{
    SearchWindowController& controller = make();
    CTimeInfo current(1.5F);
    CTimeInfo total(62.25F);
    controller.playbackControlsUIHelperContinuingWithPhaseString(controller.getPlaybackControlsUIHelper(), CString(), 2,
            5, CString("door_6.wav"), current, total, current, total);
    // The time texts depend on the default units, so they are built with the same flags here
    // instead of being written out.
    UInt32 flags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
    CString expected = LocalizedFormat::format(CString(table("playbackControlsUIHelperStatusFormat").c_str()),
            {CString("2"), CString("5"), CString("door_6.wav"), current.getTimeString(flags), total.getTimeString(flags)});
    EXPECT_EQ(status(), expected.getCString().getBytes());
    EXPECT_NE(status().find("door_6.wav"), std::string::npos);
    // An analysis phase goes to its sheet, not to the status line.
    controller.playbackControlsUIHelperContinuingWithPhaseString(controller.getPlaybackControlsUIHelper(),
            CString("Analyzing"), 1, 5, CString("rain_1.wav"), current, total, current, total);
    EXPECT_EQ(status(), expected.getCString().getBytes());
}

TEST_F(SearchWindowSearchingTests, TheListsMessagesMarkTheDocumentAndAskBeforeRemoving)
{
    SearchWindowController& controller = make();
    QFSearchMasterOutlineView& master = controller.getSearchMasterOutlineView();
    struct SCase {
        const char* mName;
        std::function<void()> mSend;
    };
    const SCase dirtying[] = {
            {"ui changed", [&] { controller.qfSearchMasterOutlineViewUIChanged(master); }},
            {"container", [&] { controller.qfMediaAssetsOutlineViewContainerOpenedOrClosed(list()); }},
            {"selection", [&] { controller.qfMediaAssetsOutlineViewSelectionChanged(list()); }},
            {"metadata", [&] { controller.qfMediaAssetsOutlineViewMetadataUpdated(list()); }},
    };
    for (const SCase& test : dirtying) {
        // Cleared before each message, since the flag set by one would hide that the next did not
        // set it.
        session().setDirty(false);
        test.mSend();
        EXPECT_TRUE(session().isDirty()) << test.mName;
    }

    show({0, 6}, {6});
    EXPECT_EQ(sNames(controller.qfSearchMasterOutlineViewGetSelectedMediaAssets(master)),
              std::vector<std::string>{"door_6.wav"});
    TPtrArray<CMediaAssetLibrary*> libraries;
    libraries.add(mLibraries[1]);
    TPtrArray<CMediaAssetSet*> sets;
    sets.add(mSet);
    // Cancel keeps them; the first button removes them.
    mAlerts.script(1);
    // An answer is scripted before each call because the question is asked inside it. Answer 1
    // must leave both counts at 2, and answer 0 takes each down to 1.
    controller.qfSearchMasterOutlineViewRemoveMediaAssetLibraries(master, libraries);
    mAlerts.script(1);
    controller.qfSearchMasterOutlineViewRemoveMediaAssetSets(master, sets);
    // Two requests show that each removal did ask; without this check a call that did nothing
    // would pass for a cancelled one.
    EXPECT_EQ(mAlerts.mRequests.size(), 2U);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 2U);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 2U);
    mAlerts.script(0);
    controller.qfSearchMasterOutlineViewRemoveMediaAssetLibraries(master, libraries);
    mAlerts.script(0);
    controller.qfSearchMasterOutlineViewRemoveMediaAssetSets(master, sets);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 1U);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 1U);
}

TEST_F(SearchWindowSearchingTests, ASearchAfterARemovedRecentSearchIsShownToo)
{
    SearchWindowController& controller = make();
    controller.getSearchField().setText(QStringLiteral("door"));
    controller.newSearch();
    // Through the master list, which owns the recent searches' rows.
    ASSERT_TRUE(controller.performAction(QStringLiteral("mbRemoveAllRecentSearches")));
    EXPECT_EQ(session().getRecentSearchCount(), 0U);
    controller.getSearchField().setText(QStringLiteral("rain"));
    controller.newSearch();
    ASSERT_EQ(session().getRecentSearchCount(), 1U);
    EXPECT_EQ(list().allMediaAssets().getCount(), 5U);
}

// A recent search removed by the session itself, not through the master list: its row goes before it does, so that
// what the list draws afterwards reads no freed search; a selected one takes its assets out of the asset list.
TEST_F(SearchWindowSearchingTests, ARecentSearchRemovedByTheSessionLeavesTheMasterList)
{
    SearchWindowController& controller = make();
    controller.showWindow();
    QFSearchMasterOutlineView& master = controller.getSearchMasterOutlineView();
    // Each search selects its own entry, so after the loop wind is selected and shown and the
    // other two are not.
    for (const char* text : {"door", "rain", "wind"}) {
        controller.getSearchField().setText(QString::fromUtf8(text));
        controller.newSearch();
    }
    ASSERT_EQ(session().getRecentSearchCount(), 3U);
    // The texts the outline draws under the recent searches' heading, each read from its row.
    QModelIndex heading = master.indexForItem(master.searchMasterListCore()->getTopLevelItems()[4]);
    auto drawn = [&] {
        std::vector<std::string> texts;
        for (int row = 0; row < master.model()->rowCount(heading); row++)
            texts.push_back(master.model()->index(row, 0, heading).data().toString().toStdString());
        // The picture is thrown away; making it runs the drawing code over the rows that are left,
        // which would touch a removed search still held by a row.
        master.viewport()->grab();
        return texts;
    };
    std::vector<std::string> texts = drawn();
    ASSERT_EQ(texts.size(), 3U);

    // One not selected: the shown search stays.
    session().removeRecentSearch(session().getRecentSearchAtIndex(0));
    // texts still holds the first drawing, so its entries 1 and 2 are the rows that moved up by
    // one.
    EXPECT_EQ(drawn(), (std::vector<std::string>{texts[1], texts[2]}));
    EXPECT_EQ(master.searchMasterListCore()->getSelectedItems().getCount(), 1U);
    EXPECT_EQ(list().allMediaAssets().getCount(), 5U);

    // The selected one: nothing is selected or shown any more.
    session().removeRecentSearch(session().getRecentSearchAtIndex(1));
    // With the first entry gone, index 1 was wind, the selected one; what is left is the entry
    // that stood in the middle.
    EXPECT_EQ(drawn(), (std::vector<std::string>{texts[1]}));
    EXPECT_TRUE(master.searchMasterListCore()->getSelectedItems().isEmpty());
    EXPECT_EQ(list().allMediaAssets().getCount(), 0U);
    EXPECT_TRUE(controller.performAction(QStringLiteral("mbRemoveAllRecentSearches")));
    EXPECT_TRUE(drawn().empty());
}
