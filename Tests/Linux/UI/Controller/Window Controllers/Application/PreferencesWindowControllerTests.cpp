/*
 * Drives the preferences window from stored values to controls and back. Tables of keys, defaults
 * and getters let one loop cover each kind of control, and the fixture starts each test with no
 * stored preferences and one controller made on demand. A test stores values, shows the window,
 * acts on its controls and ends it by Cancel or OK, then compares the store, the file's bytes, the
 * write count and the messages sent. Some owners keep their values in memory beside the store, so
 * setup and teardown have to put those back in a set order.
 */
#include "Application/PreferencesWindowController.h"

#include "CAudioDisplaySettings.h"
#include "CData.h"
#include "CDatabase.h"
#include "CDictionary.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaStartUp.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CMetadataItemViewInfoConfigurator.h"
#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "CNotificationCenter.h"
#include "CPreferences.h"
#include "CPreferencesStore.h"
#include "CQFMetadataRegistry.h"
#include "CSplitAudioFileRegistry.h"
#include "DatabaseInterface.h"
#include "MediaAssetsColumnSettings.h"
#include "MediaInfosPreferences.h"
#include "NamingOptionsViewController.h"
#include "NotificationObserver.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFOutlineView.h"
#include "QFTableView.h"
#include "QFWindow.h"
#include "../../SRecordingAlerts.h"
#include "SUIFixtures.h"
#include "StringsTable.h"
#include "Split Files/SplitAudioFileExtensionSetsViewController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using C = PreferencesWindowController;
using BoxGetter = QCheckBox* (C::*)() const;
using PopUpGetter = QComboBox* (C::*)() const;

// Stored as a Float64 in seconds, while the slider counts milliseconds: 0.73 here is 730 there.
constexpr const char* kReadAheadKey = "coreAudioPlayerOutputUnitReadAheadBufferTimeSecs";
constexpr const char* kSampleRateKey = "converterInternalProcessingSampleRate";

// One check box with its stored key. The getter is a member pointer, called as
// (controller().*box.mBox)(), so that the tests can loop over the boxes without naming them.
struct SBox {
    const char* mKey;
    // What the box shows when the stored value is absent or of another type: 1 is ticked, 0 is
    // not.
    UInt32 mDefault;
    BoxGetter mBox;
};

// The keys are the stored names and must match the controller's letter for letter, odd spellings
// included. With a corrected spelling here the tests would store under a key that the window does
// not read.
const SBox kBoxes[] = {
        {"importerImportFinderCommentFlag", 1, &C::getGeneralImportSpotlightCommentsCheckBox},
        {"mediaFileBrowserDisplayHelp", 1, &C::getGeneralDisplayHelpInAssetListCheckBox},
        {"converterSilent", 0, &C::getGeneralProcessingLogErrorsAndContinueProcessingCheckBox},
        {"converterProcessingInfoInFinderCommen", 0,
         &C::getGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox},
        {"converterAutoBoundOutputFormat", 1, &C::getGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox},
        {"databaseAnalyzeAssetsInBackground", 1, &C::getDatabaseAnalyzeAssetsCheckBox},
        {"convertAnalyzeImportedAssetsInBackground", 1, &C::getConvertAnalyzeImportedAssetsCheckBox},
        {"convertDisplaySaveAlert", 1, &C::getConvertDisplayAlertForUnsavedChangesCheckBox},
};

void sStoreUInt32(const char* key, UInt32 value)
{
    CPreferences::set(SUInt32Pref(key, 0), value);
}

// The owner of the time units keeps them in memory once read: they are set through it.
void sStoreTimeUnits(const char*, UInt32 value)
{
    CAudioDisplaySettings::setDefaultHUnits(value);
}

// One pop-up whose stored value is the index of its item. The count bounds the loops over the
// items and also yields values past the end, such as mCount + 3.
struct SPopUp {
    const char* mKey;
    UInt32 mDefault;
    int mCount;
    PopUpGetter mPopUp;
    // Entries that leave this out write straight to the store. The time units need their own
    // function, because a value written behind their owner's back would not be noticed once it had
    // read the old one.
    void (*mStore)(const char* key, UInt32 value) = sStoreUInt32;
};

const SPopUp kPopUps[] = {
        {"importerErrorReportingMode", 2, 3, &C::getGeneralImportErrorReportingPopUpButton},
        {"timeReferenceUnits", 0, 9, &C::getGeneralDisplayTimeReferencePopUpButton, sStoreTimeUnits},
        {"mediaFileBrowserDoubleClickAction", 1, 4, &C::getGeneralEditingDoubleClickInAssetListPopUpButton},
        {"dataBrowserDoubleClickAction", 1, 2, &C::getGeneralEditingDoubleClickInOtherListsPopUpButton},
        {"converterMakeFIlenamesConformToProtools", 0, 3, &C::getGeneralProcessingSplitFilesNamingPopUpButton},
};

// In the order of the pop-up's items: item 1 is 48000 and item 6, the last, is -20. The tests
// index this by item up to kSampleRateItemCount, so a new item needs its rate here too.
const float kRates[] = {44100.0F, 48000.0F, 88200.0F, 96000.0F, 176400.0F, 192000.0F, -20.0F};

std::string sPreferencesPath()
{
    return Host::CPreferencesStore::getDomainPath(std::string());
}

// Empty for a missing file.
std::string sFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The domain as a new process finds it: no file (nor one set aside), nothing in memory.
void sForgetPreferences()
{
    Host::CPreferencesStore::forgetDomains();
    std::filesystem::path path(sPreferencesPath());
    // The overloads that take an error code do not throw, so a directory that does not exist yet
    // simply gives no entries.
    std::error_code error;
    // The paths are collected first and removed afterwards, so that the directory does not change
    // while it is being walked.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test: it takes the file itself and also the same name with ".corrupt" after it.
        if (entry.path().filename().string().rfind(path.filename().string(), 0) == 0)
            files.push_back(entry.path());
    }
    for (const auto& file : files)
        std::filesystem::remove(file, error);
}

// The default of 77 is a value no test stores, so getting it back means that no integer could be
// read under the key.
UInt32 sStoredUInt32(const char* key, UInt32 absent = 77)
{
    return CPreferences::getUInt32(SUInt32Pref(key, absent), CString());
}

// Present as an integer: two defaults read alike.
bool sHoldsInteger(const char* key)
{
    // Presence alone would also accept a string under the key. An unreadable value gives 77 and
    // then 78, which differ, while a stored 1 gives 1 both times.
    return CPreferences::contains(SPref(key), CString()) && (sStoredUInt32(key, 77) == sStoredUInt32(key, 78));
}

float sStoredFloat32(const char* key, float absent = 1.0F)
{
    return CPreferences::getFloat32(SFloat32Pref(key, absent), CString());
}

// The records keep the key texts, which must outlive them.
const char* sTitleKey(int number)
{
    // Built once and never changed afterwards, so the pointers handed out stay valid until the
    // program ends. Entry 0 is there only so that the column numbers, which start at 1, can serve
    // as indexes.
    static std::vector<std::string> sKeys = [] {
        std::vector<std::string> keys;
        for (int n = 0; n <= C::kUserColumnCount; n++)
            keys.push_back("databaseUser" + std::to_string(n) + "Title");
        return keys;
    }();
    return sKeys[number].c_str();
}

CMetadataItem& sUserItem(int number)
{
    // The registry hands out its items read-only; their names are the user's to change.
    return *const_cast<CMetadataItem*>(
            CDatabase::getMetadataRegistry()->getItem(getDatabaseUserFieldItemID((UInt32) number)));
}

std::string sString(const CString& text)
{
    // The bytes are copied into the result within this one expression, so nothing points into what
    // getCString() returned once it is over.
    return text.getCString().getBytes();
}

// What Cancel must leave as it was, besides the preferences file.
struct SStoredState {
    std::string mSearchColumns;
    std::string mConvertColumns;
    std::vector<std::string> mNamingOptions;
    bool mIsSpacesDisallowed;
    std::vector<std::string> mExtensionSets;

    // Compares every field, so a field added here counts at once, but sStoredState() has to fill
    // it as well.
    bool operator==(const SStoredState& other) const = default;
};

// Writes one word per column in list order: a column with ID 12 that is displayed but not searched
// becomes "12d- ". A changed order therefore shows up as a difference just as a changed state
// does.
std::string sColumnStates(const CMetadataItemViewInfos& viewInfos)
{
    std::string states;
    for (const CMetadataItemViewInfo* info : viewInfos.getViewInfos())
        states += std::to_string(info->getMetadataItem().getItemID()) + (info->isDisplayed() ? "d" : "-") +
                (info->isSearched() ? "s" : "-") + " ";
    return states;
}

// Asks the owners of the values rather than the file, so it also catches an edit that reached
// memory without being written.
SStoredState sStoredState()
{
    SStoredState state{sColumnStates(*getSearchColumnSettings()), sColumnStates(*getConvertColumnSettings()), {},
                       CNamingOptionsRegistry::isSpacesDisallowed(), {}};
    // The options handed out here belong to the caller, so each is deleted once its name has been
    // taken.
    for (CNamingOption* option : CNamingOptionsRegistry::copyNamingOptions()) {
        state.mNamingOptions.push_back(sString(option->getName()));
        delete option;
    }
    for (UInt32 index = 0; index < CSplitAudioFileRegistry::getExtensionSetCount(0); index++)
        state.mExtensionSets.push_back(sString(CSplitAudioFileRegistry::getExtensionsAsString(
                *CSplitAudioFileRegistry::getExtensionSetAtIndex(index, nullptr, 0))));
    return state;
}

// The two events OK broadcasts.
class SEventRecorder : public CEventHandler {
public:
    SEventRecorder()
    {
        // An event is registered under 64 bits, the class 'Cust' in the upper half and the kind in
        // the lower. handleEvent() records only the kind.
        for (UInt32 kind : {(UInt32) 'ACSa', (UInt32) 'SeSa'})
            CEvent::registerHandler(((UInt64) 'Cust' << 32) | kind, this);
    }
    // The registrations hold this object's address, so they must end with it. The tests make a new
    // recorder for each showing.
    ~SEventRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // Order and repeats are both kept, so a test can compare the whole sequence and notice an
        // event sent twice.
        mKinds.push_back(event.getKind());
        return kNoError;
    }

    std::vector<UInt32> mKinds;
};

// The notifications by which the three list and pane classes hear of new preferences.
class SNotificationCounter : public NotificationObserver {
public:
    SNotificationCounter()
    {
        registerNotificationObserverForNotificationCenter(
                CNotificationCenter::mStandard, MediaInfosPreferences::getPreferencesWereUpdatedNotificationName());
        registerNotificationObserverForNotificationCenter(
                CNotificationCenter::mStandard, CString(QFMediaAssetsOutlineView::kPreferencesWereUpdatedNotification));
    }

    void handleNotificationWithName(const CString& name, const void*, const CDictionary&) override
    {
        // A name seen for the first time starts from 0. Reading a name that was never posted gives
        // 0 as well, so a missing notification fails as a wrong count.
        mCounts[sString(name)]++;
    }

    std::map<std::string, int> mCounts;
};

// Holds what the tests share: the colour registry, the recorded alerts and a single controller
// that can be shown again and again. Some values outlive a test in their owners' memory, so the
// constructor notes them and the destructor puts them back.
class PreferencesWindowTest : public testing::Test {
protected:
    // Repeating the tests in one process runs this again, and the static flag below keeps the
    // metadata setup to a single time.
    static void SetUpTestSuite()
    {
        CMediaStartUp::run();
        // As the application does at launch.
        static bool sIsSetUp = (sSetupMetadata(), true);
        (void) sIsSetUp;
    }

    // The initialisers read both values before the body clears the preferences, so what is noted
    // is the state from before the test.
    PreferencesWindowTest() : mTimeUnits(CAudioDisplaySettings::getDefaultHUnits()),
            mIsSpacesDisallowed(CNamingOptionsRegistry::isSpacesDisallowed())
    {
        sForgetPreferences();
    }
    // The owners that keep their values in memory get them back as the next test expects them.
    ~PreferencesWindowTest() override
    {
        // The order matters. The controller goes before the values it works on are reset, the
        // preferences are cleared after the two setters so that nothing they may store is left,
        // and the extension sets are loaded last, from the cleared store.
        mController.reset();
        CAudioDisplaySettings::setDefaultHUnits(mTimeUnits);
        CNamingOptionsRegistry::setSpacesDisallowed(mIsSpacesDisallowed ? 1 : 0);
        sForgetPreferences();
        CSplitAudioFileRegistry::loadExtensionSets();
    }

    // Made at the first call, so a test can store values, damaged ones included, before any
    // controller exists. Later calls give the same object, and showWindow() has to read the stored
    // values afresh each time.
    C& controller()
    {
        if (mController == nullptr)
            mController = std::make_unique<SRNPreferencesWindowController>();
        return *mController;
    }

    // Once the window runs modally, the step acts on it (on a later loop pass, as a person would).
    void whenModal(std::function<void(C&)> step)
    {
        // Must be set up before runModal(), which does not return until the window is closed. The
        // timer then fires inside the modal loop and looks every 5 ms whether this window is the
        // modal one.
        auto* timer = new QTimer();
        timer->setInterval(5);
        C* shown = &controller();
        QObject::connect(timer, &QTimer::timeout, [timer, shown, step] {
            if (QApplication::activeModalWidget() != &shown->getWindow())
                return;
            // Stopped before the step runs, because a step may itself process events, as the wait
            // for an active window does, and would otherwise be entered again. The timer is in the
            // middle of its own signal here, so it is deleted later and not at once.
            timer->stop();
            timer->deleteLater();
            step(*shown);
        });
        timer->start();
    }

    // An OK without any edits, which stores the current value of the controls. It does not run
    // modally, so no step has to be waiting.
    void showAndSave()
    {
        controller().showWindow();
        controller().closeWindowAndSaveChanges();
    }

    // The column outline shown on its tab, with its rows laid out.
    QFOutlineView& showOutline(QFOutlineView* outline)
    {
        controller().showWindow();
        // The outline's parent is its tab page. Rows on a page that is not shown have no usable
        // position, so a click sent to them would miss.
        controller().getTabView()->setCurrentWidget(outline->parentWidget());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&controller().getWindow()));
        return *outline;
    }

    // Scrolls first, because the rectangle of a row outside the view lies outside the viewport and
    // the click would not land on it. The click goes to the middle of the cell, where the box is
    // expected.
    static void clickBox(QFOutlineView& outline, int row, const char* column)
    {
        QModelIndex cell = outline.model()->index(row, outline.getTableColumns().getIndexOfColumn(column));
        outline.scrollTo(cell);
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, Qt::NoModifier, outline.visualRect(cell).center());
    }

    const UInt32 mTimeUnits;
    const bool mIsSpacesDisallowed;
    SInstalledColorRegistry mColors;
    SRecordingAlerts mAlerts;
    // Declared last, so that it would also be destroyed before the colours and alerts it uses.
    std::unique_ptr<C> mController;
};

// Controls, kind by kind

TEST_F(PreferencesWindowTest, CheckBoxesShowOneAsOnAndStoreOneOrZero)
{
    for (const SBox& box : kBoxes) {
        // Only exactly 1 counts as on. A stored 7 shows the box unticked, so the click ticks it
        // and stores 1, just as from 0, while from 1 the click stores 0.
        for (UInt32 stored : {1U, 0U, 7U}) {
            SCOPED_TRACE(std::string(box.mKey) + " " + std::to_string(stored));
            sStoreUInt32(box.mKey, stored);
            controller().showWindow();
            QCheckBox& checkBox = *(controller().*box.mBox)();
            EXPECT_EQ(checkBox.isChecked(), stored == 1);
            checkBox.click();
            controller().closeWindowAndSaveChanges();
            EXPECT_EQ(sStoredUInt32(box.mKey), (stored == 1) ? 0U : 1U);
        }
    }
}

TEST_F(PreferencesWindowTest, PopUpsShowAndStoreTheirItemIndex)
{
    for (const SPopUp& popUp : kPopUps) {
        for (int index = 0; index < popUp.mCount; index++) {
            SCOPED_TRACE(std::string(popUp.mKey) + " " + std::to_string(index));
            popUp.mStore(popUp.mKey, (UInt32) index);
            controller().showWindow();
            QComboBox& button = *(controller().*popUp.mPopUp)();
            EXPECT_EQ(button.count(), popUp.mCount);
            EXPECT_EQ(button.currentIndex(), index);
            // Mirrors the index, so each item is both shown and chosen: with three items 0 becomes
            // 2, 2 becomes 0, and the middle one is saved unchanged.
            int other = popUp.mCount - 1 - index;
            button.setCurrentIndex(other);
            controller().closeWindowAndSaveChanges();
            EXPECT_EQ(sStoredUInt32(popUp.mKey), (UInt32) other);
        }
        // An index past the items shows the default.
        popUp.mStore(popUp.mKey, (UInt32) popUp.mCount + 3);
        controller().showWindow();
        EXPECT_EQ((controller().*popUp.mPopUp)()->currentIndex(), (int) popUp.mDefault) << popUp.mKey;
        controller().closeWindow();
    }
}

TEST_F(PreferencesWindowTest, TheOtherListsChoiceIsStoredForOutlinesAndTablesAlike)
{
    // The default is 1, so starting with 0 makes the first save a real change and the second a
    // change back.
    for (int action : {0, 1}) {
        controller().showWindow();
        controller().getGeneralEditingDoubleClickInOtherListsPopUpButton()->setCurrentIndex(action);
        controller().closeWindowAndSaveChanges();
        EXPECT_EQ(QFOutlineView::getOutlineDoubleClickAction(), (UInt32) action);
        EXPECT_EQ(QFTableView::getTableDoubleClickAction(), (UInt32) action);
        EXPECT_EQ(sStoredUInt32("dataBrowserDoubleClickAction"), (UInt32) action);
    }
}

TEST_F(PreferencesWindowTest, TheReadAheadTimeShowsInMillisecondsAndAsSeconds)
{
    // Values at 0.05 and 2.0 are shown as they are, but 0.01 and 5.0 give the default of 250 and
    // not the nearest end. NaN compares false with every limit, so it needs to be caught on its
    // own or by a test for being inside the range.
    const struct {
        double mStored;
        int mSlider;
        const char* mText;
    } cases[] = {
            {0.25, 250, "0.25s"}, {1.5, 1500, "1.50s"}, {0.05, 50, "0.05s"}, {2.0, 2000, "2.00s"},
            // Outside the slider's range: the default.
            {5.0, 250, "0.25s"}, {0.01, 250, "0.25s"}, {-1.0, 250, "0.25s"},
            {std::numeric_limits<double>::quiet_NaN(), 250, "0.25s"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.mStored);
        CPreferences::set(SFloat64Pref(kReadAheadKey, 0.0), testCase.mStored);
        controller().showWindow();
        EXPECT_EQ(controller().getGeneralPlaybackReadAheadBufferSizeSlider()->value(), testCase.mSlider);
        EXPECT_EQ(controller().getGeneralPlaybackReadAheadBufferSizeTextField()->text().toStdString(), testCase.mText);
        controller().closeWindow();
    }

    controller().showWindow();
    // The text has to follow the slider at once, before anything is saved. The OK then divides by
    // 1000, so 730 is stored as 0.73.
    controller().getGeneralPlaybackReadAheadBufferSizeSlider()->setValue(730);
    EXPECT_EQ(controller().getGeneralPlaybackReadAheadBufferSizeTextField()->text(), QStringLiteral("0.73s"));
    controller().closeWindowAndSaveChanges();
    EXPECT_DOUBLE_EQ(CPreferences::getFloat64(SFloat64Pref(kReadAheadKey, 0.0), CString()), 0.73);
}

TEST_F(PreferencesWindowTest, EachProcessingSampleRateSelectsItsItem)
{
    QComboBox& popUp = *controller().getGeneralProcessingSampleRatePopUpButton();
    ASSERT_EQ(popUp.count(), C::kSampleRateItemCount);
    // Each round puts a rate in the store and shows the window again, so the selection has to be
    // worked out anew from the value. Closing without saving leaves the stored rate alone.
    for (int item = 0; item < C::kSampleRateItemCount; item++) {
        CPreferences::set(SFloat32Pref(kSampleRateKey, 0.0F), kRates[item]);
        controller().showWindow();
        EXPECT_EQ(popUp.currentIndex(), item);
        controller().closeWindow();
    }
}

TEST_F(PreferencesWindowTest, TheSampleRateIsStoredOnlyWhenChosen)
{
    const struct {
        float mStored;
        std::vector<Qt::Key> mKeys;
        float mExpected;
    } cases[] = {
            // A rate the pop-up cannot show is kept while the pop-up is left alone.
            {22050.0F, {}, 22050.0F},
            {22050.0F, {Qt::Key_Home, Qt::Key_Down}, 48000.0F},
            // Choosing the last item, which the pop-up showed already.
            {22050.0F, {Qt::Key_Up, Qt::Key_Down}, -20.0F},
            {96000.0F, {}, 96000.0F},
            {96000.0F, {Qt::Key_End}, -20.0F},
    };
    // The rate 22050 has no item, so the last one is shown. Home and Down then lead to item 1,
    // 48000, while Up and Down come back to the last item and must store -20 although the index
    // ends where it began.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.mStored);
        CPreferences::set(SFloat32Pref(kSampleRateKey, 0.0F), testCase.mStored);
        controller().showWindow();
        QComboBox& popUp = *controller().getGeneralProcessingSampleRatePopUpButton();
        // Keys are used because they count as the user's choice: a combo box emits activated for
        // them, whereas setCurrentIndex() reports only a changed index.
        for (Qt::Key key : testCase.mKeys)
            QTest::keyClick(&popUp, key);
        controller().closeWindowAndSaveChanges();
        EXPECT_EQ(sStoredFloat32(kSampleRateKey), testCase.mExpected);
    }
}

TEST_F(PreferencesWindowTest, TheThirtyTitlesComeFromTheUserItemsAndAnEmptiedOneIsStoredEmpty)
{
    // The names are changed in the metadata registry and not in the preferences, which shows that
    // the text fields are filled from the items.
    for (int number = 1; number <= C::kUserColumnCount; number++)
        sUserItem(number).setName(CString::make("Take %d", number));
    controller().showWindow();
    for (int number = 1; number <= C::kUserColumnCount; number++)
        EXPECT_EQ(controller().getDatabaseMetadataColumnTitleTextField(number)->text(),
                  QStringLiteral("Take %1").arg(number));
    controller().getDatabaseMetadataColumnTitleTextField(5)->clear();
    controller().getDatabaseMetadataColumnTitleTextField(30)->setText(QStringLiteral("Mic position"));
    controller().closeWindowAndSaveChanges();

    // The default "unset" tells a title stored as empty from one not stored at all. The item
    // itself must have lost its name too, and column 6, which was not edited, is stored with the
    // name it had.
    EXPECT_EQ(sString(CPreferences::getString(SStringPref(sTitleKey(5), CString("unset")), CString())), "");
    EXPECT_TRUE(sUserItem(5).getName(CMetadataItem::kNameStylePlain).isEmpty());
    EXPECT_EQ(sString(CPreferences::getString(SStringPref(sTitleKey(30), CString("unset")), CString())),
              "Mic position");
    EXPECT_EQ(sString(CPreferences::getString(SStringPref(sTitleKey(6), CString("unset")), CString())), "Take 6");
    // The registry is shared by the whole process, so the default names are put back, or later
    // tests would meet these.
    for (int number = 1; number <= C::kUserColumnCount; number++) {
        UInt32 itemID = getDatabaseUserFieldItemID((UInt32) number);
        sUserItem(number).setName(getDefaultDatabaseUserFieldTitle(itemID));
    }
}

// Cancel and OK

TEST_F(PreferencesWindowTest, CancelAfterChangingEveryControlLeavesEverythingStoredAsItWas)
{
    // A first OK stores every value, so that the file holds them all.
    showAndSave();
    // The edits below remove the first extension set, so there has to be one.
    ASSERT_GT(CSplitAudioFileRegistry::getExtensionSetCount(0), 0U);
    const std::string before = sFileBytes(sPreferencesPath());
    ASSERT_FALSE(before.empty());
    const SStoredState stored = sStoredState();

    const struct {
        const char* mName;
        std::function<void(C&)> mEnd;
    } endings[] = {
            {"the Cancel button", [](C& window) { QTest::mouseClick(window.getCancelButton(), Qt::LeftButton); }},
            {"Escape", [](C& window) { QTest::keyClick(&window.getWindow(), Qt::Key_Escape); }},
            {"the close box", [](C& window) { window.getWindow().close(); }},
            // A shortcut reaches only the active window: the window is made so first, as the user's click on it
            // does (when the platform never says it is, the run is ended another way and the case fails).
            {"Ctrl+W", [](C& window) {
                window.getWindow().activateWindow();
                if (!QTest::qWaitForWindowActive(&window.getWindow(), 60000)) {
                    ADD_FAILURE() << "the window never became active";
                    window.closeWindow();
                    return;
                }
                QTest::keyClick(&window.getWindow(), Qt::Key_W, Qt::ControlModifier);
            }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.mName);
        // The count must stand still as well as the bytes: a write that put back the same content
        // would leave the file equal but still be a write.
        unsigned long writes = Host::CPreferencesStore::getWriteCount();
        // The ending is captured by reference, which holds because runModal() below returns only
        // after the step has run, within the same round of the loop.
        whenModal([&ending](C& window) {
            for (const SBox& box : kBoxes)
                (window.*box.mBox)()->click();
            for (const SPopUp& popUp : kPopUps) {
                QComboBox& button = *(window.*popUp.mPopUp)();
                // Steps to the next item and wraps at the end. With at least two items in each
                // pop-up the new index differs from the old one.
                button.setCurrentIndex((button.currentIndex() + 1) % button.count());
            }
            window.getGeneralPlaybackReadAheadBufferSizeSlider()->setValue(900);
            // Pressed as a key and not set as an index, since only a user's choice makes the rate
            // one that would be stored.
            QTest::keyClick(window.getGeneralProcessingSampleRatePopUpButton(), Qt::Key_Home);
            for (int number = 1; number <= C::kUserColumnCount; number++)
                window.getDatabaseMetadataColumnTitleTextField(number)->setText(QStringLiteral("Changed"));
            for (QFOutlineView* outline : {window.getSearchOutlineView(), window.getConvertOutlineView()}) {
                QAbstractItemModel& model = *outline->model();
                for (const char* column : {C::kDisplayedColumn, C::kSearchedColumn})
                    model.setData(model.index(0, outline->getTableColumns().getIndexOfColumn(column)), false);
            }
            window.getGeneralNamingOptionsViewController().getView()->findChild<QCheckBox*>(
                    QStringLiteral("disallowSpacesCheckBox"))->click();
            SplitAudioFileExtensionSetsViewController& sets =
                    window.getGeneralSplitAudioFileExtensionSetsViewController();
            sets.getTableView()->selectRow(0, false);
            sets.removeExtensionSet();
            EXPECT_NE(sStoredState(), SStoredState()) << "the edits reached the panes";
            ending.mEnd(window);
            // Each way ends the run at once; one that did not is a failure, never a run left waiting.
            if (window.getWindow().isVisible()) {
                ADD_FAILURE() << "the window is still up";
                window.closeWindow();
            }
        });
        // Blocks until the step has closed the window. After that the file, the write count and
        // the owners' values are all held against what was noted before the first ending, so a
        // leak from one ending also fails the later ones.
        controller().runModal();
        EXPECT_FALSE(controller().getWindow().isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(Host::CPreferencesStore::getWriteCount(), writes);
        EXPECT_EQ(sFileBytes(sPreferencesPath()), before);
        EXPECT_TRUE(sStoredState() == stored);
    }
}

TEST_F(PreferencesWindowTest, OKWritesThePreferencesOnceAndTellsTheProgramEvenWithoutChanges)
{
    // The second showing follows a save and changes nothing, yet it has to write and report just
    // as the first did. The recorder and the counter are new each time, so the counts do not add
    // up.
    for (int showing = 0; showing < 2; showing++) {
        SCOPED_TRACE(showing);
        SEventRecorder events;
        SNotificationCounter notifications;
        unsigned long writes = Host::CPreferencesStore::getWriteCount();
        whenModal([](C& window) { QTest::mouseClick(window.getOkButton(), Qt::LeftButton); });
        controller().runModal();
        // Exactly one more write, however many values the window stores: they have to go out
        // together.
        EXPECT_EQ(Host::CPreferencesStore::getWriteCount(), writes + 1);
        EXPECT_EQ(events.mKinds, (std::vector<UInt32>{'ACSa', 'SeSa'}));
        // The waveform pane and the media-info area share one notification; the asset list has its own.
        EXPECT_EQ(notifications.mCounts[sString(MediaInfosPreferences::getPreferencesWereUpdatedNotificationName())],
                  2);
        EXPECT_EQ(notifications.mCounts[QFMediaAssetsOutlineView::kPreferencesWereUpdatedNotification], 1);
        EXPECT_FALSE(controller().getWindow().isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Every value went into that one write.
    for (const SBox& box : kBoxes)
        EXPECT_TRUE(sHoldsInteger(box.mKey)) << box.mKey;
    for (const SPopUp& popUp : kPopUps)
        EXPECT_TRUE(sHoldsInteger(popUp.mKey)) << popUp.mKey;
}

TEST_F(PreferencesWindowTest, TheHostedPanesKeepTheirEditsOnOKOnly)
{
    // Stores the extension sets once, so that the reload at the end finds them in the preferences.
    showAndSave();
    UInt32 sets = CSplitAudioFileRegistry::getExtensionSetCount(0);
    ASSERT_GT(sets, 0U);
    bool spaces = CNamingOptionsRegistry::isSpacesDisallowed();
    controller().showWindow();
    SplitAudioFileExtensionSetsViewController& pane =
            controller().getGeneralSplitAudioFileExtensionSetsViewController();
    pane.getTableView()->selectRow(0, false);
    pane.removeExtensionSet();
    controller().getGeneralNamingOptionsViewController().getView()->findChild<QCheckBox*>(
            QStringLiteral("disallowSpacesCheckBox"))->click();
    controller().closeWindowAndSaveChanges();

    // Loading again replaces what is in memory with what was stored, so the missing set proves
    // that the removal was saved and not just made in the pane.
    CSplitAudioFileRegistry::loadExtensionSets();
    EXPECT_EQ(CSplitAudioFileRegistry::getExtensionSetCount(0), sets - 1);
    EXPECT_EQ(CNamingOptionsRegistry::isSpacesDisallowed(), !spaces);
}

TEST_F(PreferencesWindowTest, TheCloseItemIsTheWindowsOwnWithItsTitle)
{
    QAction close;
    // The item is recognised by its object name. It has no text at first, and validation gives it
    // the title, whereas an item with another name is refused.
    close.setObjectName(QString::fromLatin1(C::kCloseWindowAction));
    EXPECT_TRUE(controller().validateMenuItem(close));
    EXPECT_EQ(close.text(), QStringLiteral("Close Preferences"));
    QAction other;
    other.setObjectName(QStringLiteral("saveSession"));
    EXPECT_FALSE(controller().validateMenuItem(other));
    EXPECT_TRUE(controller().getWindow().validateMenuItem(close));
}

// The column outlines

TEST_F(PreferencesWindowTest, ColumnOutlinesShowFamiliesCollapsedAndClicksSetTheStates)
{
    // Both outlines go through the same steps. Each has its own list of configurators, whose order
    // is also the order of the top rows, so one index serves for the model and the list.
    for (QFOutlineView* view : {controller().getSearchOutlineView(), controller().getConvertOutlineView()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        QFOutlineView& outline = showOutline(view);
        CMetadataItemViewInfoConfigurators& rows = (view == controller().getSearchOutlineView()) ?
                *controller().getSearchMetadataItemViewInfoConfigurators() :
                *controller().getConvertMetadataItemViewInfoConfigurators();
        QAbstractItemModel& model = *outline.model();
        ASSERT_EQ(model.rowCount(), (int) rows.getCount());
        // Families hold their columns and start collapsed; columns of no family are rows of their own.
        int group = -1;
        for (UInt32 index = 0; index < rows.getCount(); index++) {
            bool isGroup = !rows[index]->getChildren().isEmpty();
            EXPECT_EQ(model.hasChildren(model.index((int) index, 0)), isGroup) << index;
            EXPECT_FALSE(outline.isExpanded(model.index((int) index, 0))) << index;
            // Remembers the first family for the clicks below. The assertion after the loop stops
            // the test if there is none.
            if (isGroup && (group < 0))
                group = (int) index;
        }
        ASSERT_GE(group, 0);

        // A click on the displayed box of a family sets every column of it; Space on its row clears them.
        CMetadataItemViewInfoConfigurator& family = *rows[(UInt32) group];
        // A click on a family with all columns displayed clears them. From none or a mixed state
        // it sets them all.
        UInt32 expected = (family.getDisplayedState() == CMetadataItemViewInfoConfigurator::kStateAll) ?
                CMetadataItemViewInfoConfigurator::kStateNone : CMetadataItemViewInfoConfigurator::kStateAll;
        clickBox(outline, group, C::kDisplayedColumn);
        EXPECT_EQ(family.getDisplayedState(), expected);
        for (const CMetadataItemViewInfoConfigurator* child : family.getChildren())
            EXPECT_EQ(child->getDisplayedState(), expected);
        outline.setCurrentIndex(model.index(group, 0));
        QTest::keyClick(&outline, Qt::Key_Space);
        // The starting state depends on the columns' settings, so Space is only required to leave
        // the state the click had produced.
        EXPECT_NE(family.getDisplayedState(), expected);

        // A row that cannot be searched has no searched box: a click there changes nothing.
        for (UInt32 index = 0; index < rows.getCount(); index++) {
            // Rows with a searched box are passed over, since a click there would rightly change
            // them.
            if (rows[index]->isSearchable())
                continue;
            UInt32 state = rows[index]->getSearchedState();
            clickBox(outline, (int) index, C::kSearchedColumn);
            EXPECT_EQ(rows[index]->getSearchedState(), state);
        }
        // Outside the box, no click.
        QModelIndex name = model.index(group, outline.getTableColumns().getIndexOfColumn(C::kNameColumn));
        outline.scrollTo(name);
        UInt32 state = family.getDisplayedState();
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, Qt::NoModifier, outline.visualRect(name).center());
        EXPECT_EQ(family.getDisplayedState(), state);
        // Ends without saving, so the clicks made in this outline are dropped before the next one
        // is shown.
        controller().closeWindow();
    }
    EXPECT_TRUE(mAlerts.getShown().empty());
}

TEST_F(PreferencesWindowTest, UntickingTheLastSearchedColumnAlertsAndDisablesOKUntilOneIsSearched)
{
    QFOutlineView& outline = showOutline(controller().getSearchOutlineView());
    CMetadataItemViewInfoConfigurators& rows = *controller().getSearchMetadataItemViewInfoConfigurators();
    ASSERT_TRUE(rows.isAnyItemSearched());
    EXPECT_TRUE(controller().getOkButton()->isEnabled());
    TOptional<int> searchable;
    for (UInt32 index = 0; index < rows.getCount(); index++) {
        // Keeps the first row that can be searched, to tick it again at the end.
        if (rows[index]->isSearchable() && !searchable.hasValue())
            searchable = TOptional<int>((int) index);
        // A mixed family takes two clicks: on, then off.
        while (rows[index]->getSearchedState() != CMetadataItemViewInfoConfigurator::kStateNone)
            clickBox(outline, (int) index, C::kSearchedColumn);
    }
    ASSERT_TRUE(searchable.hasValue());
    EXPECT_FALSE(rows.isAnyItemSearched());
    // Many boxes were unticked but only the last one left nothing searched, so there must be one
    // alert and not one per click. Its single button leaves nothing to choose.
    std::vector<SAlertRequest> shown = mAlerts.getShown();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(sString(shown[0].mMessageText), "At least one column must be searched.");
    EXPECT_EQ(shown[0].mButtonTitles.size(), 1U);
    EXPECT_FALSE(controller().getOkButton()->isEnabled());

    // OK does nothing meanwhile.
    unsigned long writes = Host::CPreferencesStore::getWriteCount();
    // The call goes past the disabled button straight to the method, which has to refuse by
    // itself: the window stays up and nothing is written.
    controller().closeWindowAndSaveChanges();
    EXPECT_TRUE(controller().getWindow().isVisible());
    EXPECT_EQ(Host::CPreferencesStore::getWriteCount(), writes);

    // One searched row is enough to enable OK again, and doing so must not bring a second alert.
    clickBox(outline, *searchable, C::kSearchedColumn);
    EXPECT_TRUE(controller().getOkButton()->isEnabled());
    EXPECT_EQ(mAlerts.getShown().size(), 1U);
    // Checked after the alert, so that its texts have been looked up too. A missing key starts
    // with the name of its table and a colon, so only those of this window's table fail here.
    for (const std::string& missing : StringsTable::getMissingShippedKeys())
        EXPECT_NE(missing.rfind(std::string(C::kStringsTable) + ":", 0), 0U) << missing;
    controller().closeWindow();
    // Cancel put the stored states back.
    EXPECT_TRUE(rows.isAnyItemSearched());
}

// Damaged preferences

// Every key of the window holding a value of another type, then synchronised: the file's bytes.
std::string sWriteWrongTypes(bool withLargeValue)
{
    // One batch around all the values, so that they reach the file together when it ends, and the
    // bytes read afterwards hold them all.
    CPreferences::beginBatch();
    for (const SBox& box : kBoxes)
        CPreferences::set(SStringPref(box.mKey, CString()), CString("yes"));
    for (const SPopUp& popUp : kPopUps)
        CPreferences::set(SStringPref(popUp.mKey, CString()), CString("second"));
    CPreferences::set(SStringPref(kReadAheadKey, CString()), CString("fast"));
    CPreferences::set(SStringPref(kSampleRateKey, CString()), CString("high"));
    CPreferences::set(SUInt32Pref("rapidConvertProcessSettings", 0), 3U);
    for (int number = 1; number <= C::kUserColumnCount; number++)
        CPreferences::set(SUInt32Pref(sTitleKey(number), 0), (UInt32) number);
    // Ten megabytes under a key of its own give a file that is very large but still well formed,
    // unlike the random bytes of the same size.
    if (withLargeValue)
        CPreferences::set(SPref("padding"), CData(10U * 1024U * 1024U));
    CPreferences::endBatch();
    return sFileBytes(sPreferencesPath());
}

std::string sWriteOutOfRange()
{
    CPreferences::beginBatch();
    // Writes the time units directly too, without their owner, because what is wanted here is a
    // file with bad values and not a bad value in memory.
    for (const SPopUp& popUp : kPopUps)
        sStoreUInt32(popUp.mKey, (UInt32) popUp.mCount + 4);
    CPreferences::set(SFloat64Pref(kReadAheadKey, 0.0), 30.0);
    CPreferences::set(SFloat32Pref(kSampleRateKey, 0.0F), std::numeric_limits<float>::quiet_NaN());
    CPreferences::endBatch();
    return sFileBytes(sPreferencesPath());
}

std::string sRandomBytes(size_t size)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = (char) (random() & 0xFF);
    return bytes;
}

TEST_F(PreferencesWindowTest, DamagedPreferencesShowTheDefaultsCancelKeepsTheFileAndOKWritesSoundValues)
{
    // The damaged files are made by the store itself and kept as bytes. Forgetting the preferences
    // between them keeps the values of one from ending up in the next.
    const std::string wrongTypes = sWriteWrongTypes(false);
    sForgetPreferences();
    const std::string large = sWriteWrongTypes(true);
    sForgetPreferences();
    const std::string outOfRange = sWriteOutOfRange();
    sForgetPreferences();
    ASSERT_FALSE(wrongTypes.empty());
    ASSERT_GT(large.size(), 10U * 1024U * 1024U);
    const struct {
        const char* mName;
        std::string mBytes;
        // Not a property list: the store sets it aside whole and starts afresh.
        bool mIsSetAside;
    } cases[] = {
            {"wrong types", wrongTypes, false},
            {"out of range", outOfRange, false},
            {"10 MB", large, false},
            {"truncated", wrongTypes.substr(0, wrongTypes.size() / 2), true},
            {"random bytes", sRandomBytes(4096), true},
            {"10 MB of random bytes", sRandomBytes(10U * 1024U * 1024U), true},
    };
    const std::string path = sPreferencesPath();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // The owner of the time units read them before: units out of range there stand for damaged ones.
        CAudioDisplaySettings::setDefaultHUnits(40);
        // The file is about to be replaced without the store's knowledge, so its memory has to go
        // first, or it would answer from there and never read the new bytes.
        sForgetPreferences();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary and closes at the end of this statement, so the whole content
        // is on disk before the window reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << testCase.mBytes;
        unsigned long writes = Host::CPreferencesStore::getWriteCount();

        controller().showWindow();
        for (const SBox& box : kBoxes)
            EXPECT_EQ((controller().*box.mBox)()->isChecked(), box.mDefault == 1) << box.mKey;
        for (const SPopUp& popUp : kPopUps)
            EXPECT_EQ((controller().*popUp.mPopUp)()->currentIndex(), (int) popUp.mDefault) << popUp.mKey;
        EXPECT_EQ(controller().getGeneralPlaybackReadAheadBufferSizeSlider()->value(), 250);
        // Index 6 is the last item, shown for a rate that is absent, of another type or not a
        // number.
        EXPECT_EQ(controller().getGeneralProcessingSampleRatePopUpButton()->currentIndex(), 6);

        controller().closeWindow();
        EXPECT_EQ(Host::CPreferencesStore::getWriteCount(), writes);
        // After Cancel the original bytes must still exist, either in place or whole under the
        // name the store moved them to. The plain comparison keeps a failure from printing ten
        // megabytes.
        EXPECT_TRUE(sFileBytes(testCase.mIsSetAside ? path + ".corrupt" : path) == testCase.mBytes);

        // The second showing ends with OK, which has to replace each bad value by the default just
        // seen in its control.
        controller().showWindow();
        controller().closeWindowAndSaveChanges();
        for (const SBox& box : kBoxes) {
            EXPECT_TRUE(sHoldsInteger(box.mKey)) << box.mKey;
            EXPECT_EQ(sStoredUInt32(box.mKey), box.mDefault) << box.mKey;
        }
        for (const SPopUp& popUp : kPopUps) {
            EXPECT_TRUE(sHoldsInteger(popUp.mKey)) << popUp.mKey;
            EXPECT_EQ(sStoredUInt32(popUp.mKey), popUp.mDefault) << popUp.mKey;
        }
        // The default of 9.0 is not the expected 0.25, so a value that was never stored would fail
        // here.
        EXPECT_DOUBLE_EQ(CPreferences::getFloat64(SFloat64Pref(kReadAheadKey, 9.0), CString()), 0.25);
        // Absent stays absent; a rate that was no number becomes "no fixed rate".
        EXPECT_EQ(sStoredFloat32(kSampleRateKey, 1.0F), testCase.mIsSetAside ? 1.0F : -20.0F);
        // Read with a second default: an absent rate gives back 1 and then 2, a stored one gives
        // -20 both times. After a file was set aside there was no rate, and since none was chosen
        // OK stores none.
        EXPECT_EQ(sStoredFloat32(kSampleRateKey, 2.0F), testCase.mIsSetAside ? 2.0F : -20.0F);
        for (int number = 1; number <= C::kUserColumnCount; number++) {
            // The default is a text no title has, so a title that was not stored, or still holds a
            // number, cannot pass for the item's name.
            CString stored = CPreferences::getString(SStringPref(sTitleKey(number), CString("\x01")), CString());
            EXPECT_EQ(sString(stored), sString(sUserItem(number).getName(CMetadataItem::kNameStylePlain)));
        }
    }
}

} // namespace
