/*
 * Checks how a search window controller is built from a document's settings and the stored
 * preferences, and how it writes both back. Most tests follow one path: fill the settings or
 * preferences, call make() to construct the controller, then read its views, the session's dirty
 * flag or the saved file. What should be restored has to be stored before make(). Tests that build
 * one window after another in a loop reset mController and run the event loop between rounds. The
 * tests of bad input feed cut, mistyped and random settings through the same path.
 */
#include "SSearchWindowFixture.h"

#include "CArrayX.h"
#include "CEvent.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetProcessor.h"
#include "COpenWithApplicationsRegistry.h"
#include "CRegionSpotter.h"
#include "LayoutViews.h"
#include "QFImageButtons.h"
#include "RegionSpotterProgressWindow.h"
#include "QFSearchField.h"
#include "QFSplitView.h"
#include "StringsTable.h"

#include <sys/stat.h>

#include <cmath>
#include <random>

using namespace SearchWindowFixtures;

namespace {

using SearchWindowConstructionTests = SSearchWindowFixture;

CDictionaryX sSettingsWith(const char* key, const char* text)
{
    CDictionaryX settings;
    settings.setString(CString(key), CString(text));
    return settings;
}

// A zero has to be passed as 0U. A plain 0 converts equally well to a null const char* and to
// UInt32, so the call would be ambiguous, while 2 or 3 fits this overload alone.
CDictionaryX sSettingsWith(const char* key, UInt32 number)
{
    CDictionaryX settings;
    settings.setUInt32(CString(key), number);
    return settings;
}

std::string sCurrentTab(SearchWindowController& controller)
{
    return controller.getTabView().currentWidget()->objectName().toStdString();
}

std::vector<std::string> sKeys(const CDictionaryX& dictionary)
{
    std::vector<std::string> keys;
    for (const CString& key : dictionary.getKeys())
        keys.push_back(sUTF8(key));
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// The choice is a static function of the settings, so it can be tested without a window. A stored
// name decides before the numbered keys do, and with none of them the answer is assetInfo.
TEST(SearchWindowTabTests, DocumentsSelectTheirTab)
{
    struct SCase {
        CDictionaryX mSettings;
        const char* mTab;
    };
    // A name that is not one of the three tabs still gives an answer: videoPreview leads to
    // assetInfo, and an unknown name such as somethingElse leads to process, not to the assetInfo
    // that an empty dictionary gives.
    std::vector<SCase> cases = {
            {sSettingsWith("infoProcessingTabSelected", "assetInfo"), "assetInfo"},
            {sSettingsWith("infoProcessingTabSelected", "videoPreview"), "assetInfo"},
            {sSettingsWith("infoProcessingTabSelected", "copy"), "copy"},
            {sSettingsWith("infoProcessingTabSelected", "process"), "process"},
            {sSettingsWith("infoProcessingTabSelected", "somethingElse"), "process"},
            {sSettingsWith("infoProcessingTabDisplayed2", 2), "copy"},
            {sSettingsWith("infoProcessingTabDisplayed2", 3), "process"},
            {sSettingsWith("infoProcessingTabDisplayed2", 0U), "assetInfo"},
            {CDictionaryX(), "assetInfo"},
    };
    // The position in this array is the stored number. The two numbered keys count differently: 2
    // is copy under infoProcessingTabDisplayed2 but assetInfo here, where copy is 4, and 3 as well
    // as 5 give process.
    const char* olderTabs[] = {"assetInfo", "assetInfo", "assetInfo", "process", "copy", "process", "assetInfo"};
    for (UInt32 index = 0; index <= 6; index++)
        cases.push_back({sSettingsWith("infoProcessingTabDisplayed", index), olderTabs[index]});
    // A selected tab's name wins over the older numbers.
    CDictionaryX both = sSettingsWith("infoProcessingTabSelected", "copy");
    both.setUInt32(CString("infoProcessingTabDisplayed2"), 3);
    cases.push_back({both, "copy"});
    // A number where a name belongs is no name.
    cases.push_back({sSettingsWith("infoProcessingTabSelected", 3), "assetInfo"});
    for (const SCase& test : cases)
        EXPECT_STREQ(SearchWindowController::sTabToSelect(test.mSettings), test.mTab) << sKeys(test.mSettings)[0];
}

// Without a document the window takes its sort from the preferences, so these are set before
// make(). Taking them over must leave the session clean, or an untouched new window would count as
// changed.
TEST_F(SearchWindowConstructionTests, AnUntitledWindowStartsOnTheMediaInfosWithTheStoredSort)
{
    CPreferences::set(SearchWindowController::kSortTypePref, (UInt32) 'Dura');
    CPreferences::set(SearchWindowController::kSortOrderPref, (UInt32) QFMediaAssetsOutlineView::kSortOrderDescending);
    SearchWindowController& controller = make();

    EXPECT_TRUE(controller.isWindowLoaded());
    EXPECT_EQ(sCurrentTab(controller), "assetInfo");
    EXPECT_EQ(controller.getTabView().count(), 3);
    EXPECT_TRUE(controller.getSearchField().text().isEmpty());
    EXPECT_FALSE(session().isDirty());
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    list().currentOutSortType(sortType, sortOrder);
    EXPECT_EQ(sortType, (UInt32) 'Dura');
    EXPECT_EQ(sortOrder, (UInt32) QFMediaAssetsOutlineView::kSortOrderDescending);
    EXPECT_EQ(list().options(), SearchWindowController::kAssetListOptions);
    EXPECT_EQ(list().contextualMenu(), &controller.getProContextualMenu());
    EXPECT_TRUE(controller.getAddToCurrentBinButton().isAddingToBin());
    EXPECT_FALSE(controller.getRemoveFromCurrentBinButton().isAddingToBin());
    EXPECT_EQ(controller.getStatus().getText(), "0 assets");
}

TEST_F(SearchWindowConstructionTests, ADocumentRestoresItsTextTabAndSort)
{
    CDictionaryX settings = sSettingsWith("searchText", "door -metal");
    settings.setString(CString("infoProcessingTabSelected"), CString("copy"));
    settings.setUInt32(CString("mediaFileBrowserSortProperty"), 'FlNm');
    settings.setUInt32(CString("mediaFileBrowserSortOrder"), QFMediaAssetsOutlineView::kSortOrderDescending);
    // Starts at 1 so that the kNoError checked below must have been written by make().
    SError error = 1;
    SearchWindowController& controller = make(makeDocument(settings), &error);

    EXPECT_EQ(error, kNoError);
    EXPECT_EQ(controller.getSearchField().text().toStdString(), "door -metal");
    EXPECT_EQ(sCurrentTab(controller), "copy");
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    list().currentOutSortType(sortType, sortOrder);
    EXPECT_EQ(sortType, (UInt32) 'FlNm');
    EXPECT_EQ(sortOrder, (UInt32) QFMediaAssetsOutlineView::kSortOrderDescending);
    EXPECT_FALSE(session().isDirty());
    // A change of tab is a change of the document.
    controller.getTabView().setCurrentIndex(0);
    EXPECT_TRUE(session().isDirty());
}

// A save writes the state of the window rather than the dictionary it was opened with. The
// document starts with the older tab number 4 and an unknown key; after the save the tab is stored
// by name, as copy, and neither old key is left.
TEST_F(SearchWindowConstructionTests, SavingWritesTheWindowsKeysAndNoOlderOnes)
{
    CDictionaryX settings = sSettingsWith("infoProcessingTabDisplayed", 4);
    settings.setString(CString("unknownKey"), CString("x"));
    std::string path = makeDocument(settings);
    SearchWindowController& controller = make(path);
    EXPECT_EQ(sCurrentTab(controller), "copy");
    controller.getSearchField().setText(QStringLiteral("rain"));

    ASSERT_TRUE(controller.saveAndReturnSuccess());
    CSearchSession reread(sFileAtPath(path));
    ASSERT_EQ(reread.readFromFile(), kNoError);
    CDictionaryX saved = reread.getSettings();
    // Empty selection and no opened rows: neither array.
    EXPECT_EQ(sKeys(saved), (std::vector<std::string>{"infoProcessingTabSelected", "masterListSettings",
            "mediaAssetAudioWaveformViewSettings", "mediaFileBrowserSortOrder", "mediaFileBrowserSortProperty",
            "mediaInfoViewSettings", "proConvertSettingsViewSettings", "searchText"}));
    EXPECT_EQ(sUTF8(saved.getString(CString("searchText"), CString())), "rain");
    EXPECT_EQ(sUTF8(saved.getString(CString("infoProcessingTabSelected"), CString())), "copy");
    EXPECT_FALSE(session().isDirty());

    // A selection and an opened file of two tracks write both arrays.
    show({kTwoTrackAsset, 6}, {6});
    // Both rows are expanded, so the file with two tracks is opened whichever of the two rows the
    // sort gives it.
    list().expand(list().model()->index(0, 0));
    list().expand(list().model()->index(1, 0));
    ASSERT_TRUE(controller.saveAndReturnSuccess());
    CSearchSession again(sFileAtPath(path));
    ASSERT_EQ(again.readFromFile(), kNoError);
    std::vector<std::string> keys = sKeys(again.getSettings());
    EXPECT_EQ(keys.size(), 10U);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "mediaFileBrowserSelected"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "mediaFileBrowserExpandedItems2"), keys.end());
}

TEST_F(SearchWindowConstructionTests, AFailingWriteAnswersNo)
{
    SearchWindowController& controller = make(mFolder.mPath + "/missing folder/Search.sonarium-search");
    EXPECT_FALSE(controller.saveAndReturnSuccess());
}

// A stored 0 means something different for each position. For the left width it is not used and
// the pane gets 215, as if nothing were stored; for the bottom height it means collapsed. So the
// third case, 300 and 0, opens with a left pane of 300 and the bottom pane closed.
TEST_F(SearchWindowConstructionTests, TheSplitPositionsComeFromThePreferences)
{
    struct SCase {
        Float32 mHBarPos;
        Float32 mVBarPos;
        Float32 mVBarOpenedPos;
        double mLeftWidth;
        bool mBottomCollapsed;
        double mBottomHeight;
    };
    // NaN: not stored. A negative height: the nib's.
    const SCase cases[] = {
            {NAN, NAN, NAN, 215.0, false, -1.0},
            {0.0F, NAN, NAN, 215.0, false, -1.0},
            {300.0F, 0.0F, NAN, 300.0, true, 0.0},
            {NAN, 180.0F, 180.0F, 215.0, false, 180.0},
    };
    for (const SCase& test : cases) {
        // The window stores heights itself once it is laid out, as the checks below show, so the
        // last round's values have to go before this round's are set.
        sClearPreferences();
        for (auto [pref, value] : {std::pair{&SearchWindowController::kHBarPosPref, test.mHBarPos},
                                   std::pair{&SearchWindowController::kVBarPosPref, test.mVBarPos},
                                   std::pair{&SearchWindowController::kVBarOpenedPosPref, test.mVBarOpenedPos}})
            if (!std::isnan(value))
                CPreferences::set(*pref, value);
        SearchWindowController& controller = make();
        double nibHeight = controller.getHorizontalBottomSplitSubviewInitialDimension();
        EXPECT_GT(nibHeight, 0.0);
        controller.showWindow();
        QTest::qWait(0);
        EXPECT_DOUBLE_EQ(controller.getVerticalSplitView().getSubviewAtPosition(0)->getDimension(), test.mLeftWidth);
        QFSplitSubview& bottom = controller.getHorizontalBottomSplitSubview();
        EXPECT_EQ(bottom.isCollapsed(), test.mBottomCollapsed);
        if (!test.mBottomCollapsed)
            EXPECT_DOUBLE_EQ(bottom.getDimension(), (test.mBottomHeight < 0.0) ? nibHeight : test.mBottomHeight);
        // The stored heights after the first layout: the opened one only above 0.
        Float32 stored = CPreferences::getFloat32(SearchWindowController::kVBarPosPref, CString());
        EXPECT_FLOAT_EQ(stored, test.mBottomCollapsed ? 0.0F : (Float32) bottom.getDimension());
        // A missing preference reads as NaN here. A window that opens collapsed has to leave the
        // opened height alone, since a 0 stored there would give no height to reopen to.
        Float32 opened = CPreferences::getFloat32(SearchWindowController::kVBarOpenedPosPref, CString());
        if (test.mBottomCollapsed)
            EXPECT_TRUE(std::isnan(opened));
        else
            EXPECT_FLOAT_EQ(opened, (Float32) bottom.getDimension());
        // The old window goes first and its queued events run, so that it can't write a height
        // into the next round's preferences.
        mController.reset();
        QTest::qWait(0);
    }
}

// The first argument is the divider: 0 closes and opens the middle pane, 1 the bottom pane. A
// divider that does not exist, here 2, is answered with false and the others with true.
TEST_F(SearchWindowConstructionTests, TheDividerDoubleClicksOpenAndCloseThePanes)
{
    SearchWindowController& controller = make();
    controller.showWindow();
    QTest::qWait(0);
    QFSplitSubview& middle = controller.getHorizontalMiddleSplitSubview();
    QFSplitSubview& bottom = controller.getHorizontalBottomSplitSubview();
    double nibHeight = controller.getHorizontalBottomSplitSubviewInitialDimension();

    EXPECT_TRUE(controller.horizontalSplitViewDividerDoubleClicked(0, false));
    EXPECT_TRUE(middle.isCollapsed());
    EXPECT_TRUE(controller.horizontalSplitViewDividerDoubleClicked(0, false));
    EXPECT_FALSE(middle.isCollapsed());

    EXPECT_TRUE(controller.horizontalSplitViewDividerDoubleClicked(1, false));
    EXPECT_TRUE(bottom.isCollapsed());
    // Closing the pane stores 0, the value from which a later window opens with it collapsed.
    EXPECT_FLOAT_EQ(CPreferences::getFloat32(SearchWindowController::kVBarPosPref, CString()), 0.0F);
    // Option brings the nib's height back, even from collapsed.
    EXPECT_TRUE(controller.horizontalSplitViewDividerDoubleClicked(1, true));
    EXPECT_FALSE(bottom.isCollapsed());
    EXPECT_DOUBLE_EQ(bottom.getDimension(), nibHeight);
    EXPECT_FLOAT_EQ(CPreferences::getFloat32(SearchWindowController::kVBarPosPref, CString()), (Float32) nibHeight);
    EXPECT_FLOAT_EQ(CPreferences::getFloat32(SearchWindowController::kVBarOpenedPosPref, CString()),
                    (Float32) nibHeight);
    EXPECT_FALSE(controller.horizontalSplitViewDividerDoubleClicked(2, false));
}

// The order of the kinds matters: 'RSp1' to 'RSp3' come last and in sequence, so that the sheet
// begun for the spotter is also ended before its visibility is checked.
TEST_F(SearchWindowConstructionTests, EveryEventKindIsHandledOrPassedOn)
{
    SearchWindowController& controller = make();
    show({0, 6, 12});
    CMediaAssetArray removed;
    removed.add(mAssets[6]);
    CString text("Starting");
    const OSType handled[] = {'AsUp', 'AsRm', 'OWAA', 'SeSa', 'Cpy1', 'Cpy2', 'Cpy3', 'Pro1', 'Pro3', 'Pro5', 'RSp1',
                              'RSp2', 'RSp3'};
    for (OSType kind : handled) {
        CEvent event(kind);
        event.setObjectParameter(CMediaAssetArray::kAssetsParameter, &removed);
        event.setObjectParameter('InSt', &text);
        EXPECT_EQ(controller.handleEvent(&event), kNoError) << std::string((const char*) &kind, 4);
    }
    // 'AsRm' took its asset out of the list; the spotter's sheet was begun and ended.
    EXPECT_EQ(sNames(list().allMediaAssets()), (std::vector<std::string>{"door_0.wav", "door_12.wav"}));
    EXPECT_FALSE(controller.getRegionSpotterProgressWindow().isVisible());
    // Kinds the window does not know have to be told apart from handled ones, so that the event
    // can be passed on. 'Pro4' belongs here although 'Pro3' and 'Pro5' are handled.
    for (OSType kind : {(OSType) 'Pro4', (OSType) 'Xxxx'}) {
        CEvent event(kind);
        EXPECT_EQ(controller.handleEvent(&event), CEvent::kNotHandledError);
    }
    CEvent modified(CSession::kDirtyChangedEventKind);
    UInt32 one = 1;
    modified.setParameter(CSession::kDirtyParameter, 'magn', sizeof(one), &one);
    EXPECT_EQ(controller.handleEvent(&modified), kNoError);
    EXPECT_TRUE(controller.getWindow().isWindowModified());
}

// MARK: Bad input

TEST_F(SearchWindowConstructionTests, ADocumentCutInHalfOpensNoWindow)
{
    std::string path = makeDocument(sSettingsWith("searchText", "door"));
    std::string whole = sReadFile(path);
    // The stream is a temporary that closes at the end of this statement, so the half is in the
    // file before the next line reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    std::string half = sReadFile(path);
    SError error = kNoError;
    SearchWindowController& controller = make(path, &error);

    EXPECT_NE(error, kNoError);
    EXPECT_FALSE(controller.isWindowLoaded());
    // The controller is destroyed before the file is compared, so that a write during its
    // destruction would be caught: a document that could not be read must not be overwritten.
    mController.reset();
    EXPECT_EQ(sReadFile(path), half);
}

// The keys hold types other than those the window expects. The string "3" under
// infoProcessingTabDisplayed2, for instance, gives assetInfo where the number 3 would give
// process. The document still opens without an error, and falling back to defaults does not mark
// it as changed.
TEST_F(SearchWindowConstructionTests, SettingsOfTheWrongTypesReadAsDefaults)
{
    CDictionaryX settings;
    settings.setUInt32(CString("searchText"), 5);
    settings.setString(CString("masterListSettings"), CString("x"));
    settings.setString(CString("mediaFileBrowserSortProperty"), CString("FlNm"));
    settings.setString(CString("mediaFileBrowserExpandedItems2"), CString("x"));
    settings.setUInt32(CString("mediaFileBrowserSelected"), 3);
    settings.setString(CString("infoProcessingTabDisplayed2"), CString("3"));
    settings.setUInt32(CString("mediaInfoViewSettings"), 1);
    settings.setString(CString("mediaAssetAudioWaveformViewSettings"), CString("x"));
    SError error = 1;
    SearchWindowController& controller = make(makeDocument(settings), &error);

    EXPECT_EQ(error, kNoError);
    EXPECT_TRUE(controller.getSearchField().text().isEmpty());
    EXPECT_EQ(sCurrentTab(controller), "assetInfo");
    EXPECT_FALSE(session().isDirty());
}

// Each key of each round gets a number, a string, an array, a dictionary or nothing. Whatever
// comes of it, the window has to open and be able to save itself again.
TEST_F(SearchWindowConstructionTests, RandomSettingsNeverBreakConstruction)
{
    const char* keys[] = {"masterListSettings", "searchText", "mediaFileBrowserSortProperty",
                          "mediaFileBrowserSortOrder", "mediaFileBrowserExpandedItems2", "mediaFileBrowserExpandedItems",
                          "mediaFileBrowserSelected", "infoProcessingTabSelected", "infoProcessingTabDisplayed2",
                          "infoProcessingTabDisplayed", "mediaInfoViewSettings", "mediaAssetAudioWaveformViewSettings",
                          "proConvertSettingsViewSettings"};
    // The fixed seed makes each run draw the same sequence, so a failing round can be repeated.
    // The draws are shared by the keys in order: adding a key or a draw changes the settings from
    // that point on.
    std::mt19937 random(20261219);
    for (int round = 0; round < 12; round++) {
        CDictionaryX settings;
        for (const char* key : keys) {
            switch (random() % 5) {
                case 0:
                    settings.setUInt32(CString(key), (UInt32) random());
                    break;
                case 1:
                    settings.setString(CString(key), CString(std::to_string(random()).c_str()));
                    break;
                case 2: {
                    CArrayX array;
                    array += sSettingsWith("x", (UInt32) random());
                    settings.setArray(CString(key), array);
                    break;
                }
                case 3:
                    settings.setDictionary(CString(key), sSettingsWith("y", "z"));
                    break;
                default:
                    break;
            }
        }
        SError error = 1;
        SearchWindowController& controller = make(makeDocument(settings), &error);
        EXPECT_EQ(error, kNoError);
        EXPECT_TRUE(controller.isWindowLoaded());
        EXPECT_TRUE(controller.saveAndReturnSuccess());
        mController.reset();
        QTest::qWait(0);
    }
}

// The pane reports what changed by an item number. The three known items mark the document as
// changed; 7 is none of them and must leave it clean.
TEST_F(SearchWindowConstructionTests, TheProcessingPaneSitsInTheProcessTabAndMarksTheDocument)
{
    SearchWindowController& controller = make();
    MediaAssetProcessSettingsViewController& pane = controller.getMediaAssetProcessSettingsViewController();
    EXPECT_TRUE(controller.getMediaAssetProcessSettingsParentView().isAncestorOf(pane.getView()));
    struct SCase {
        UInt32 mItem;
        bool mDirty;
    };
    for (const SCase& test : {SCase{MediaAssetProcessSettingsViewController::kItemDisplayState, true},
                              SCase{MediaAssetProcessSettingsViewController::kItemSettings, true},
                              SCase{MediaAssetProcessSettingsViewController::kItemAudioChain, true}, SCase{7, false}}) {
        // Both traces of the last round are removed first; otherwise a call that did nothing would
        // pass on what the round before left behind.
        session().setDirty(false);
        CPreferences::remove(CSearchSession::kLastProcessSettingsPref);
        controller.mediaAssetProcessSettingsViewControllerItemChanged(pane, test.mItem);
        EXPECT_EQ(session().isDirty(), test.mDirty) << test.mItem;
        // What playback with settings uses is kept as the last settings.
        EXPECT_EQ(CPreferences::contains(CSearchSession::kLastProcessSettingsPref, CString()),
                  (test.mItem == 1) || (test.mItem == 2)) << test.mItem;
    }
    CPreferences::remove(CSearchSession::kLastProcessSettingsPref);
    // The pane's display state is the document's.
    std::string path = makeDocument(CDictionaryX());
    SearchWindowController& saved = make(path);
    ASSERT_TRUE(saved.saveAndReturnSuccess());
    CSearchSession reread(sFileAtPath(path));
    ASSERT_EQ(reread.readFromFile(), kNoError);
    CDictionaryX paneSettings = reread.getSettings().getDictionary(CString("proConvertSettingsViewSettings"));
    EXPECT_TRUE(paneSettings.containsKey(CString("tabSelected")));
}
