// The convert window over real sessions: what it restores from a document's settings and writes back, the status
// line through an import, closing with and without the save question, the remove command and keys, drops, the
// processing pane's changes and a real conversion of two dropped files to FLAC.

#include "SConvertWindowFixture.h"

#include "Audio Convert/AudioConvertImportProgressSheets.h"
#include "CArrayX.h"
#include "CAudioOutput.h"
#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CVideoTrackMediaInfo.h"
#include "LayoutViews.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "Metadata Import/MetadataImporterController.h"
#include "PlaybackControlsUIHelper.h"
#include "ProgramRunner.h"
#include "QFSplitView.h"
#include "SEnvironmentScope.h"
#include "StringsTable.h"
#include "WindowSheets.h"
#include "../../../../../Media Info/FileMediaInfoFixtures.h"
#include "../../../../../Media Processors/SPipelineFixtures.h"
#include "../../../../../Sessions/SessionTestSupport.h"

#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace ConvertWindowFixture;
using SessionTestSupport::sWitnessRootKeys;

namespace {

// Looks texts up in the window's own strings table, so the checks on alerts do not depend on the
// wording.
std::string sTableText(const char* key)
{
    return StringsTable::get(AudioConvertWindowController::kStringsTable).getString(std::string(key));
}

class AudioConvertWindowControllerTests : public SConvertWindowTest {
protected:
    // The window over an untitled session holding the settings.
    AudioConvertWindowController* openWithSettings(const CDictionaryX& settings)
    {
        auto session = std::make_unique<CAudioConvertSession>();
        // The settings go in before the controller is made, since the session is moved into it on
        // the next line and the window restores its state from them.
        session->setSettings(settings);
        mController = AudioConvertWindowController::audioConvertWindowController(
                AudioConvertWindowController::kNibName, std::move(session), nullptr);
        mController->setAudioConvertDelegate(&mDelegate);
        mController->getWindow();
        return mController.get();
    }
    // The list reports type and order together through its two arguments; the order is dropped
    // here.
    UInt32 sortType() const
    {
        UInt32 type = 0;
        UInt32 order = 0;
        list().currentOutSortType(type, order);
        return type;
    }
    // Three files: one in A, two in B.
    void importThree()
    {
        writeWAVE("A", "a1.wav");
        writeWAVE("B", "b1.wav");
        writeWAVE("B", "b2.wav");
        // Drops the two folders instead of the three files, so the importer has to find the files
        // inside them.
        dropPaths({mFolder.mPath + "/A", mFolder.mPath + "/B"});
    }
    void saveTo(const std::string& path)
    {
        // The panel's answer is queued before the command runs, because the save asks for a path
        // on the way.
        mPanels.scriptOK(path);
        mController->performAction(QStringLiteral("saveSession"));
        // Saving is awaited by watching for the file. The outcome of the wait is not passed on, so
        // a caller that needs the document asserts that it exists.
        mStage.pumpUntil([&] { return std::filesystem::exists(path); }, 200);
    }
};

TEST_F(AudioConvertWindowControllerTests, OlderSortCodesBecomeMetadataItemIDs)
{
    // The short codes are one character padded on the left with three spaces: '   3' becomes
    // 'Dura'. A code without an entry, such as '   7', an item ID such as 'FlNm' and zero come
    // back unchanged.
    const std::pair<UInt32, UInt32> cases[] = {
            {'   0', 'ARte'}, {'   1', 'AChn'}, {'   2', 'ABts'}, {'   3', 'Dura'}, {'   4', 'BtRt'},
            {'   5', 'FlTy'}, {'   6', 'ACdc'}, {'   B', 'FlNm'}, {'   V', 'APek'}, {'   W', 'ARMS'},
            {'   7', '   7'}, {'FlNm', 'FlNm'}, {0, 0},
    };
    for (const auto& [stored, itemID] : cases)
        EXPECT_EQ(AudioConvertWindowController::sSortTypeFromStored(stored), itemID) << stored;
}

TEST_F(AudioConvertWindowControllerTests, TheTabComesFromTheNewerKeyThenTheOlderOnes)
{
    // A null mSelected or mDisplayedKey means that the key is absent from the settings, which is a
    // different case from a key holding an unknown value.
    struct SCase {
        const char* mSelected;
        const char* mDisplayedKey;
        UInt32 mDisplayed;
        const char* mTab;
    };
    // The newer key wins whenever it is present: "assetInfo" beats an older value of 3. An unknown
    // name such as "other" gives "process", while "videoPreview" gives "assetInfo". Without the
    // newer key, 3 under either older spelling means "process" and 4 means "assetInfo". With no
    // key at all the result is "assetInfo".
    const SCase cases[] = {
            {"videoPreview", nullptr, 0, "assetInfo"}, {"assetInfo", nullptr, 0, "assetInfo"},
            {"process", nullptr, 0, "process"}, {"other", nullptr, 0, "process"},
            {nullptr, "infoProcessingTabDisplayed", 3, "process"}, {nullptr, "infoProcessingTabDisplayed", 4, "assetInfo"},
            {nullptr, "Info Processing Tab Displayed", 3, "process"}, {nullptr, nullptr, 0, "assetInfo"},
            {"assetInfo", "infoProcessingTabDisplayed", 3, "assetInfo"},
    };
    for (const SCase& testCase : cases) {
        CDictionaryX settings;
        if (testCase.mSelected != nullptr)
            settings.setString(CString("infoProcessingTabSelected"), CString(testCase.mSelected));
        if (testCase.mDisplayedKey != nullptr)
            settings.setUInt32(CString(testCase.mDisplayedKey), testCase.mDisplayed);
        EXPECT_EQ(AudioConvertWindowController::sTabIdentifierFromSettings(settings), testCase.mTab)
                << (testCase.mSelected ? testCase.mSelected : "-") << " " << testCase.mDisplayed;
    }
    // The cases above call only the static function; this one checks that a window being opened
    // really follows the result.
    CDictionaryX process;
    process.setUInt32(CString("infoProcessingTabDisplayed"), 3);
    openWithSettings(process);
    EXPECT_EQ(mController->selectedTabIdentifier(), "process");
    EXPECT_EQ(mController->getTabView()->count(), 2);
}

TEST_F(AudioConvertWindowControllerTests, TheSortColumnIsTheFirstNonZeroOfTheKeysThenThePreference)
{
    struct SCase {
        const char* mName;
        UInt32 mNewer;
        UInt32 mOlder;
        UInt32 mPreference;
        UInt32 mSortType;
    };
    // The first non-zero value is taken and then translated: with 0 under the newer key and '   3'
    // under the older one the list sorts by 'Dura'. In the third case 'ARte' is found before the
    // preference 'FlNm' is reached.
    const SCase cases[] = {
            {"older code", 0, '   3', 0, 'Dura'},
            {"newer first", 'FlNm', '   3', 0, 'FlNm'},
            {"zero falls through", 0, 'ARte', 'FlNm', 'ARte'},
            {"preference", 0, 0, 'FlNm', 'FlNm'},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // Written for every case, zero included, so that the preference of one case cannot decide
        // the next.
        CPreferences::set(AudioConvertWindowController::kSortTypePref, testCase.mPreference);
        CDictionaryX settings;
        // Both branches store the newer key, so a zero is tested as a stored value and not as an
        // absent key. The older key is left out when it is zero.
        if (testCase.mNewer != 0)
            settings.setUInt32(CString("mediaFileBrowserSortProperty"), testCase.mNewer);
        else
            settings.setUInt32(CString("mediaFileBrowserSortProperty"), 0);
        if (testCase.mOlder != 0)
            settings.setUInt32(CString("File Data Browser Sort Property"), testCase.mOlder);
        openWithSettings(settings);
        EXPECT_EQ(sortType(), testCase.mSortType);
        // The window goes before the next case writes its preference and opens its own.
        mController.reset();
    }
}

TEST_F(AudioConvertWindowControllerTests, AnUntitledSessionOpensOnTheInfoTabUnmodified)
{
    open();
    EXPECT_EQ(mController->selectedTabIdentifier(), "assetInfo");
    // Restoring the tab, the sort column and the selection must not count as an edit, or a window
    // just opened would already have unsaved changes.
    EXPECT_FALSE(mController->getAudioConvertSession().isDirty());
    EXPECT_EQ(statusText(), "0 files");
    EXPECT_FALSE(mController->getProcessButton()->isEnabled());
    EXPECT_FALSE(mController->getWaveformEditButton()->isEnabled());
    EXPECT_EQ(list().options(), 3U);
}

TEST_F(AudioConvertWindowControllerTests, AnImportShowsTheAddedCountAndEndsWithTheFileCount)
{
    open();
    std::vector<std::string> texts;
    // Records a text only when it differs from the last one recorded, so repeated notifications
    // with the same text do not disturb the comparison of the final two entries.
    mController->getStatus()->addObserver(Status::kKeyText, [&](const Status& status) {
        if (texts.empty() || (texts.back() != status.getText()))
            texts.push_back(status.getText());
    });
    importThree();
    // Counts that arrive within one refresh are shown once, so how many partial counts a busy machine shows
    // varies; each one shown must be a partial count, and the import must end on the whole count.
    ASSERT_GE(texts.size(), 2U);
    // The assertion above guarantees two entries, without which end() - 2 would lie before the
    // start. A run may give "1 file added", "3 files added", "3 files"; the last two are fixed and
    // the loop checks those before them.
    std::vector<std::string> ending(texts.end() - 2, texts.end());
    EXPECT_EQ(ending, (std::vector<std::string>{"3 files added", "3 files"}));
    for (auto text = texts.begin(); text != texts.end() - 2; ++text)
        EXPECT_TRUE((*text == "1 file added") || (*text == "2 files added")) << *text;
    // The added count keeps its value after the import has ended and the status line has gone back
    // to the file total.
    EXPECT_EQ(mController->getImportingAssetsAddedCount(), 3U);
    EXPECT_EQ(list().allMediaAssets().getCount(), 3U);
    EXPECT_TRUE(mController->getAudioConvertSession().isDirty());
    EXPECT_TRUE(mController->getProcessButton()->isEnabled());
}

TEST_F(AudioConvertWindowControllerTests, TheStatusLineCountsTheSelectionElseTheSessionsFiles)
{
    open();
    EXPECT_EQ(statusText(), "0 files");
    writeWAVE("A", "a1.wav");
    dropPaths({mFolder.mPath + "/A"});
    EXPECT_EQ(statusText(), "1 file");
    writeWAVE("B", "b1.wav");
    writeWAVE("B", "b2.wav");
    dropPaths({mFolder.mPath + "/B"});
    EXPECT_EQ(statusText(), "3 files");
    // Any selection replaces the total, and clearing it brings the total back, so the order
    // matters: the last case returns from "2 files selected" to "3 files".
    const std::pair<std::vector<int>, const char*> cases[] = {
            {{0}, "1 file selected"}, {{0, 2}, "2 files selected"}, {{}, "3 files"}};
    for (const auto& [rows, text] : cases) {
        selectRows(rows);
        EXPECT_EQ(statusText(), text);
    }
    // The last case left nothing selected, so the button is off here; one selected row turns it
    // on.
    EXPECT_TRUE(mController->getWaveformEditButton()->isEnabled() == false);
    selectRows({1});
    EXPECT_TRUE(mController->getWaveformEditButton()->isEnabled());
}

TEST_F(AudioConvertWindowControllerTests, SavingWritesTheWindowsKeysAndReopeningRestoresThem)
{
    open();
    importThree();
    selectRows({1});
    // Picks the tab that an untitled session does not open on, so finding it again after reopening
    // proves that it was stored.
    mController->selectTabWithIdentifier("process");
    std::string document = documentPath();
    saveTo(document);
    ASSERT_TRUE(std::filesystem::exists(document));
    std::string keys = sWitnessRootKeys(document);
    // Only the names of the root keys are searched, not their values; the values are checked by
    // reopening the document below.
    for (const char* key : {"mediaFileBrowserSortProperty", "mediaFileBrowserSortOrder", "mediaFileBrowserSelected",
                            "infoProcessingTabSelected", "mediaInfoViewSettings",
                            "mediaAssetAudioWaveformViewSettings", "proConvertSettingsViewSettings"})
        EXPECT_NE(keys.find(key), std::string::npos) << key << " in " << keys;
    // Keys that a save must leave out. The older tab and sort keys among them are still read from
    // existing settings, as the tests above show, but only the newer ones are written.
    for (const char* key : {"mediaFileBrowserExpandedItems2", "File List Selected", "infoProcessingTabDisplayed",
                            "File Data Browser Sort Property"})
        EXPECT_EQ(keys.find(key), std::string::npos) << key << " in " << keys;
    UInt32 type = 0;
    UInt32 order = 0;
    list().currentOutSortType(type, order);
    // The name is kept instead of the asset pointer, because the assets of this window do not
    // carry over to the reopened one.
    CString selectedName = list().selectedMediaAssets().getItemAt(0)->getFileMediaInfoAtIndex(0)->getFilename();

    // Closes the first window before opening the document, so that the state compared below has to
    // come from the file.
    mController.reset();
    ASSERT_NE(open(document), nullptr);
    EXPECT_EQ(list().allMediaAssets().getCount(), 3U);
    // An assertion and not an expectation, because the next check takes the first selected asset.
    ASSERT_EQ(list().selectedMediaAssets().getCount(), 1U);
    EXPECT_EQ(sText(list().selectedMediaAssets().getItemAt(0)->getFileMediaInfoAtIndex(0)->getFilename()),
              sText(selectedName));
    EXPECT_EQ(mController->selectedTabIdentifier(), "process");
    UInt32 reopenedType = 0;
    UInt32 reopenedOrder = 0;
    list().currentOutSortType(reopenedType, reopenedOrder);
    EXPECT_EQ(reopenedType, type);
    EXPECT_EQ(reopenedOrder, order);
    EXPECT_FALSE(mController->getAudioConvertSession().isDirty());
}

TEST_F(AudioConvertWindowControllerTests, SavingWithoutSelectionWritesNoSelectionKey)
{
    open();
    importThree();
    selectRows({});
    std::string document = documentPath();
    saveTo(document);
    std::string keys = sWitnessRootKeys(document);
    // A key that must be present shows that the list of keys was really read; with an empty string
    // the two absences below would pass for nothing.
    EXPECT_NE(keys.find("infoProcessingTabSelected"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("mediaFileBrowserSelected"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("mediaFileBrowserExpandedItems2"), std::string::npos) << keys;
}

TEST_F(AudioConvertWindowControllerTests, ClosingAnEditedWindowAsksOnlyWhenThePreferenceIsOne)
{
    // The preference value doubles as the expected number of questions: 0 gives no alert and 1
    // gives exactly one.
    for (UInt32 displaySaveAlert : {0U, 1U}) {
        CPreferences::set(CAudioConvertSession::kDisplaySaveAlertPref, displaySaveAlert);
        mAlerts.mRequests.clear();
        open();
        // The edit is simulated by setting the flag directly, so no file needs to be imported.
        mController->getAudioConvertSession().setDirty(true);
        // The question's third button: close without saving.
        mAlerts.script(2);
        mController->performAction(QStringLiteral("closeWindow"));
        mStage.pump();
        EXPECT_EQ(mAlerts.mRequests.size(), displaySaveAlert) << displaySaveAlert;
        // Neither way of closing may write the document, whether the question was skipped or
        // answered with its third button.
        EXPECT_FALSE(std::filesystem::exists(documentPath()));
        EXPECT_EQ(list().allMediaAssets().getCount(), 0U);
        mController.reset();
    }
}

TEST_F(AudioConvertWindowControllerTests, ADocumentThatCannotBeReadGivesTheErrorAndNoWindow)
{
    std::string document = documentPath("bad.sncf");
    // One content opens like a binary property list but has no body, the other does not even open
    // like one. Both have to be refused with an error.
    for (const std::string& bytes : {std::string("bplist00\x01\x02", 8), std::string(300, '\x5a')}) {
        ImportFixtures::sWrite(document, bytes);
        SError error = kNoError;
        EXPECT_EQ(open(document, &error), nullptr);
        EXPECT_NE(error, kNoError);
        // Reads the file back to check that the failed opening left its bytes as they were.
        std::ifstream stream(document, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()), bytes);
    }
}

TEST_F(AudioConvertWindowControllerTests, WrongTypesUnderTheWindowsKeysGiveTheDefaults)
{
    CDictionaryX settings;
    settings.setString(CString("mediaFileBrowserSortProperty"), CString("FlNm"));
    settings.setString(CString("mediaFileBrowserSelected"), CString("row"));
    // A number under the tab key is treated like an unknown name and not like an absent key, so
    // the window opens on "process" although empty settings would give "assetInfo".
    settings.setUInt32(CString("infoProcessingTabSelected"), 7);
    settings.setString(CString("mediaInfoViewSettings"), CString("none"));
    // Opens once with empty settings to learn the default sort type, so that the test does not
    // have to name it.
    openWithSettings(CDictionaryX());
    UInt32 defaultSortType = sortType();
    openWithSettings(settings);
    EXPECT_EQ(sortType(), defaultSortType);
    EXPECT_EQ(mController->selectedTabIdentifier(), "process");
    EXPECT_EQ(list().selectedMediaAssets().getCount(), 0U);
}

TEST_F(AudioConvertWindowControllerTests, RemovingAsksWithTheKeysOfTheCountAndTheFirstButtonRemoves)
{
    open();
    importThree();
    // mAnswer is the index of the button pressed in the alert, and -1 says that no alert is
    // expected. mLeft is the number of files after the case.
    struct SCase {
        std::vector<int> mRows;
        UInt32 mModifiers;
        int mAnswer;
        const char* mMessageKey;
        UInt32 mLeft;
    };
    // The cases build on each other, so their order matters. Starting from three files, the second
    // button (1) keeps all three twice, the first button (0) removes one and leaves 2, and the
    // Command key removes another without asking and leaves 1.
    const SCase cases[] = {
            {{0}, 0, 1, "confirmRemoveAssetMessageTextKey", 3},
            {{0, 1}, 0, 1, "confirmRemoveAssetsMessageTextKey", 3},
            {{0}, 0, 0, "confirmRemoveAssetMessageTextKey", 2},
            {{0}, KeyMap::kCommandKeyMask, -1, nullptr, 1},
    };
    for (const SCase& testCase : cases) {
        mAlerts.mRequests.clear();
        // The answer has to be queued before the key is sent, because the alert is answered while
        // keyDown runs.
        if (testCase.mAnswer >= 0)
            mAlerts.script(testCase.mAnswer);
        selectRows(testCase.mRows);
        mController->keyDown({KeyMap::kDeleteKeyCode, "\x7f", testCase.mModifiers, false});
        if (testCase.mMessageKey != nullptr) {
            ASSERT_EQ(mAlerts.mRequests.size(), 1U);
            EXPECT_EQ(sText(mAlerts.mRequests[0].mMessageText), sTableText(testCase.mMessageKey));
            EXPECT_EQ(mAlerts.mRequests[0].mStyle, SAlertRequest::kStyleCritical);
        } else {
            EXPECT_TRUE(mAlerts.mRequests.empty());
        }
        // The list and the session are counted separately, since a removal that reached only one
        // of them would leave the window showing something other than what is saved.
        EXPECT_EQ(list().allMediaAssets().getCount(), testCase.mLeft);
        EXPECT_EQ(mController->getAudioConvertSession().getMediaAssets().getCount(), testCase.mLeft);
    }
}

TEST_F(AudioConvertWindowControllerTests, TheThreeDeleteKeysRemoveAtOnceWithCommand)
{
    open();
    importThree();
    // The first event is known by its key code. The other two carry an unknown code, so they can
    // only be recognised by their characters: the single character 0x7f and a character of three
    // bytes.
    const SKeyEvent keys[] = {{KeyMap::kDeleteKeyCode, "\b", KeyMap::kCommandKeyMask, false},
                              {KeyMap::kUnknownKeyCode, "\x7f", KeyMap::kCommandKeyMask, false},
                              {KeyMap::kUnknownKeyCode, "\xef\x9c\xa8", KeyMap::kCommandKeyMask, false}};
    UInt32 left = 3;
    for (const SKeyEvent& key : keys) {
        selectRows({0});
        mController->keyDown(key);
        // The count is lowered before the comparison, so the three passes expect 2, 1 and 0.
        EXPECT_EQ(list().allMediaAssets().getCount(), --left);
    }
    EXPECT_TRUE(mAlerts.mRequests.empty());
}

TEST_F(AudioConvertWindowControllerTests, DropsHandTheSentURLForOneFileAndFileURLsOtherwise)
{
    open();
    QMimeData one;
    // The name holds an encoded space, so the check below shows that a single URL is handed on
    // with its encoding intact.
    one.setUrls({QUrl(QStringLiteral("file:///tmp/a%20b.wav"))});
    std::vector<QUrl> urls = AudioConvertWindowController::sURLsOfDrop(one);
    ASSERT_EQ(urls.size(), 1U);
    EXPECT_EQ(urls[0].toString(QUrl::FullyEncoded).toStdString(), "file:///tmp/a%20b.wav");

    QMimeData three;
    three.setUrls({QUrl::fromLocalFile("/tmp/1.wav"), QUrl::fromLocalFile("/tmp/2.wav"),
                   QUrl::fromLocalFile("/tmp/3.wav")});
    EXPECT_EQ(AudioConvertWindowController::sURLsOfDrop(three).size(), 3U);

    QMimeData none;
    // A URL that does not point to a local file is dropped from the result, which leaves an empty
    // list and not an error.
    none.setUrls({QUrl(QStringLiteral("https://example.org/a.wav"))});
    EXPECT_TRUE(AudioConvertWindowController::sURLsOfDrop(none).empty());

    // A drag that starts in the window's own list is refused, so its rows cannot be dropped back
    // as an import. Qt reports no source widget for a drag from another application, which is what
    // the null stands for.
    EXPECT_FALSE(mController->draggingEntered(list().viewport()));
    EXPECT_TRUE(mController->draggingEntered(nullptr));
    mDelegate.mImports = false;
    // The delegate is called even when no usable URL is left, and receives an empty list.
    mController->performDragOperation(none);
    ASSERT_EQ(mDelegate.mReceived.size(), 1U);
    EXPECT_TRUE(mDelegate.mReceived[0].empty());
}

TEST_F(AudioConvertWindowControllerTests, ProcessingPaneChangesStoreTheLastSettingsOnlyForSettingCodes)
{
    open();
    // Code 0 marks the session as changed but leaves the preference alone; 1 and 2 do both.
    for (UInt32 item : {0U, 1U, 2U}) {
        // The preference and the dirty flag are cleared on each pass, so what is found afterwards
        // comes from this code and not from the one before.
        CPreferences::remove(CAudioConvertSession::kLastProcessSettingsPref);
        mController->getAudioConvertSession().setDirty(false);
        mController->mediaAssetProcessSettingsViewControllerItemChanged(
                *mController->getMediaAssetProcessSettingsViewController(), item);
        EXPECT_EQ(CPreferences::contains(CAudioConvertSession::kLastProcessSettingsPref, CString()), item != 0)
                << item;
        EXPECT_TRUE(mController->getAudioConvertSession().isDirty());
    }
}

TEST_F(AudioConvertWindowControllerTests, CommandsAreEnabledByWhatTheyWorkOn)
{
    open();
    EXPECT_FALSE(mController->isCommandEnabled(QStringLiteral("importMetadata")));
    EXPECT_FALSE(mController->isCommandEnabled(QStringLiteral("removeAssetsFromSession")));
    EXPECT_TRUE(mController->isCommandEnabled(QStringLiteral("importFilesFolders")));
    QAction csv;
    // The menu item is recognised by its object name; the action has no text or connection here.
    csv.setObjectName(QStringLiteral("exportAssetListAsCSV"));
    EXPECT_FALSE(mController->validateMenuItem(csv));
    // Starting the processing without files has to be a quiet no-op, even when it is called
    // directly and not through the disabled button.
    mController->process();
    EXPECT_FALSE(mController->getAudioConvertSession().isProcessing());

    importThree();
    EXPECT_TRUE(mController->isCommandEnabled(QStringLiteral("importMetadata")));
    EXPECT_TRUE(mController->validateMenuItem(csv));
    selectRows({0});
    EXPECT_TRUE(mController->isCommandEnabled(QStringLiteral("removeAssetsFromSession")));
    EXPECT_TRUE(mController->isCommandEnabled(QStringLiteral("revealInFinder")));
    // Deletes the file behind the list's back: the asset stays listed, and only updateAvailability
    // makes it notice.
    std::filesystem::remove(mFolder.mPath + "/A/a1.wav");
    list().allMediaAssets().getItemAt(0)->updateAvailability();
    for (CMediaAsset* asset : list().allMediaAssets())
        asset->updateAvailability();
    selectRows({0});
    // Which file stands in row 0 depends on the sort order, so the expected state is taken from
    // the selected asset itself instead of assuming that it is the deleted one.
    bool anyPresent = list().selectedMediaAssets().getItemAt(0)->getAvailability() == CMediaAsset::kAvailabilityPresent;
    EXPECT_EQ(mController->isCommandEnabled(QStringLiteral("revealInFinder")), anyPresent);
}

TEST_F(AudioConvertWindowControllerTests, TwoDroppedFilesConvertToFLACBehindTheProcessorSheet)
{
    MediaAssetProcessorUIPrompts::install();
    open();
    mController->getWindow().show();
    std::string first = writeWAVE("in", "one.wav");
    std::string second = writeWAVE("in", "two.wav", 1);
    dropPaths({first, second});
    ASSERT_EQ(list().allMediaAssets().getCount(), 2U);

    std::string output = mFolder.make("out");
    CMediaAssetProcessSettings& settings = mController->getAudioConvertSession().getProcessSettings();
    settings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'FLAC', 'FLAC', 16, 0, 44100.0F});
    // The option and the folder are set together, so that the files go to the folder made above,
    // where the search below looks for them.
    settings.mDestFolderOption = 1;
    settings.mDestFolder = ImportFixtures::sFolder(output);
    // The settings were changed in the session directly and not through the pane, so the window is
    // told to refresh before its button is checked.
    mController->updateUI();
    ASSERT_TRUE(mController->getProcessButton()->isEnabled());

    bool sawSheet = false;
    QTest::mouseClick(mController->getProcessButton(), Qt::LeftButton);
    CAudioConvertSession& session = mController->getAudioConvertSession();
    // A limit of 120 seconds ends the loop if the conversion hangs; the check of isProcessing
    // after it then fails instead of the test running on.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (session.isProcessing() && (std::chrono::steady_clock::now() < end)) {
        // The sheet is up only during the conversion, so its visibility is sampled on every pass
        // and remembered once seen.
        sawSheet = sawSheet || mController->getMediaAssetProcessorProgressWindow()->isVisible();
        mStage.pump();
        QApplication::processEvents();
    }
    EXPECT_FALSE(session.isProcessing());
    EXPECT_TRUE(sawSheet);
    EXPECT_FALSE(mController->getMediaAssetProcessorProgressWindow()->isVisible());
    int written = 0;
    // The search goes into subfolders, so the files count wherever they land below the output
    // folder. Exactly two are expected, one for each file dropped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output)) {
        if (entry.path().extension() != ".flac")
            continue;
        written++;
        // flac -t decodes the whole file without writing anything and exits with 0 only if that
        // works, so this checks the audio data and not just that a file exists.
        EXPECT_EQ(sRunProgram({"flac", "-t", "-s", entry.path().string()}), 0) << entry.path();
    }
    EXPECT_EQ(written, 2);
}

TEST_F(AudioConvertWindowControllerTests, TheImportSheetShowsFromTheStartToTheEndOfAnImport)
{
    open();
    mController->getWindow().show();
    importThree();
    // The import above has already finished, so the sheet starts out hidden; the events below are
    // then sent by hand to see the steps one at a time.
    AudioConvertAudioVideoImportProgressSheet& sheet = *mController->getActiveImportProgressSheet();
    EXPECT_FALSE(sheet.isVisible());

    CEvent started(CMediaAssetImporter::kStartedKind);
    EXPECT_EQ(mController->handleEvent(&started), kNoError);
    EXPECT_TRUE(sheet.isVisible());
    // The start of an import sets back the count, which was 3 from the import above.
    EXPECT_EQ(mController->getImportingAssetsAddedCount(), 0U);
    EXPECT_EQ(sheet.totalFilesProcessedTextField()->text().toStdString(), "0");
    CEvent finished(CMediaAssetImporter::kFinishedKind);
    EXPECT_EQ(mController->handleEvent(&finished), kNoError);
    EXPECT_FALSE(sheet.isVisible());
    // The status line gives the session's files and not the added count, which is 0 after this
    // empty import.
    EXPECT_EQ(statusText(), "3 files");

    EXPECT_EQ(mController->handleEvent(&started), kNoError);
    // Stopping has to close the sheet by itself, because no finished event is sent after this
    // start.
    mController->performAction(QStringLiteral("importStop"));
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(AudioConvertWindowControllerTests, TheImportSheetShowsTheChannelsAndVideoOfTheFilesTheImporterSends)
{
    open();
    mController->getWindow().show();
    AudioConvertAudioVideoImportProgressSheet& sheet = *mController->getActiveImportProgressSheet();
    CEvent started(CMediaAssetImporter::kStartedKind);
    // The sheet belongs to an import, so the start is sent before any file event.
    EXPECT_EQ(mController->handleEvent(&started), kNoError);

    CMediaAsset mono(nullptr);
    mono.addFileMediaInfo(newWaveFile("take.L.wav", 2, 1));
    mono.addFileMediaInfo(newWaveFile("take.R.wav", 2, 1));
    CMediaAsset movie(nullptr);
    CFileMediaInfo* file = newWaveFile("clip.mov", 2, 2);
    movie.addFileMediaInfo(file);
    CVideoTrackMediaInfo* video = file->addVideoTrackMediaInfo();
    video->setFrameSize(640.0F, 480.0F);
    video->setFrameRate(25.0F);
    CMediaAsset sound(nullptr);
    sound.addFileMediaInfo(newWaveFile("take.wav", 2, 2));
    // All three assets come to two channels: one by adding two mono files, the others by a single
    // stereo file.
    const std::string twoChannels = sText(CAudioTrackMediaInfo::sGetChannelsAsString(2, true));
    struct SCase {
        CMediaAsset* mAsset;
        const char* mCount;
        std::string mChannels;
        const char* mFrameSize;
        const char* mFrameRate;
    };
    // Two mono files are one asset of two channels; a video track fills the video fields, audio alone empties them.
    const SCase cases[] = {{&mono, "1", twoChannels, "", ""},
                           {&movie, "2", twoChannels, "640 x 480", "25 fps"},
                           {&sound, "3", twoChannels, "", ""}};
    UInt32 count = 0;
    for (const SCase& testCase : cases) {
        CEvent event(CMediaAssetImporter::kFileKind);
        // The name is left empty, so the texts checked below have to come from the asset.
        event.setStringParameter(CMediaAssetImporter::kFilenameParameter, CString());
        event.setObjectParameter(CMediaAssetImporter::kAssetParameter, testCase.mAsset);
        count++;
        event.setParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(count), &count);
        EXPECT_EQ(mController->handleEvent(&event), kNoError);
        // At most once per display refresh: the loop's clock goes on while the sheet waits for its turn.
        EXPECT_TRUE(mStage.pumpUntil(
                [&] { return sheet.totalFilesProcessedTextField()->text().toStdString() == testCase.mCount; }));
        EXPECT_EQ(sheet.audioChannelsTextField()->text().toStdString(), testCase.mChannels) << testCase.mCount;
        EXPECT_EQ(sheet.videoFrameSizeTextField()->text().toStdString(), testCase.mFrameSize) << testCase.mCount;
        EXPECT_EQ(sheet.videoFramerateTextField()->text().toStdString(), testCase.mFrameRate) << testCase.mCount;
    }
    // Makes sure that the texts for one and two channels differ, since otherwise the mono case
    // would pass without any adding up.
    EXPECT_NE(twoChannels, sText(CAudioTrackMediaInfo::sGetChannelsAsString(1, true)));
    CEvent finished(CMediaAssetImporter::kFinishedKind);
    EXPECT_EQ(mController->handleEvent(&finished), kNoError);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(AudioConvertWindowControllerTests, ProcessIsOffWhileTheTransportPlays)
{
    Host::CAudioOutput::SNullTestMode mode = {{48000.0, 'lpcm', 1 | 8 | 32, 4, 1, 4, 2, 32, 0}, nullptr, nullptr,
                                              4 * 48000};
    // The mode is passed by address and lives in this function, so it has to be taken out again
    // before the function returns. It is set before the window opens, so that no real output
    // device is needed.
    Host::CAudioOutput::setNullTestMode(&mode);
    SEnvironmentScope output({{"SONARIUM_AUDIO_OUTPUT", "null"}});
    open();
    writeWAVE("A", "a.wav");
    writeWAVE("A", "b.wav");
    dropPaths({mFolder.mPath + "/A"});
    selectRows({0});
    mController->updateUI();
    EXPECT_TRUE(mController->getProcessButton()->isEnabled());

    PlaybackControlsUIHelper& transport = *mController->getPlaybackControlsUIHelper();
    transport.play();
    // Without a running transport the check below would say nothing about playback, so the test
    // stops here if it did not start.
    ASSERT_TRUE(transport.isActive());
    // Each change of the transport is followed by a refresh, so the button is checked against the
    // current state and does not depend on when the window would refresh by itself.
    mController->updateUI();
    EXPECT_FALSE(mController->getProcessButton()->isEnabled());
    transport.stop();
    mController->updateUI();
    EXPECT_TRUE(mController->getProcessButton()->isEnabled());
    // The player and the window go, with their timers, while the null output is still there.
    mStage.pump();
    mController.reset();
    for (int pass = 0; pass < 10; pass++) {
        // Objects passed to deleteLater are not reliably deleted by processing events alone, so
        // their deletion is sent explicitly. Deleting one object may schedule others, hence the
        // repeated passes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mStage.pump();
    }
    Host::CAudioOutput::setNullTestMode(nullptr);
}

TEST_F(AudioConvertWindowControllerTests, EventsOfOtherKindsGoToTheBase)
{
    open();
    CEvent other('Zzzz');
    // An unknown kind has to come back as not handled, so that a caller can tell it from an event
    // that was processed.
    EXPECT_EQ(mController->handleEvent(&other), CEvent::kNotHandledError);
    CEvent dirty(CSession::kDirtyChangedEventKind);
    // The value is sent as four raw bytes, with 1 standing for a session that has changes. The
    // window's modified mark follows the event; the session's own flag is not set here.
    UInt32 on = 1;
    dirty.setParameter(CSession::kDirtyParameter, 'magn', sizeof(on), &on);
    EXPECT_EQ(mController->handleEvent(&dirty), kNoError);
    EXPECT_TRUE(mController->getWindow().isWindowModified());
}

TEST_F(AudioConvertWindowControllerTests, TheMetadataImporterMarksTheSessionOnlyForChangedAssets)
{
    open();
    importThree();
    // The import has marked the session as changed, so the flag is cleared first to show what the
    // importer's report does.
    mController->getAudioConvertSession().setDirty(false);
    MetadataImporterController importer;
    // An importer that finishes without changing anything passes an empty array, and the session
    // must stay unmodified.
    mController->metadataImporterControllerFinishedWithModifiedMediaAssets(importer, CMediaAssetArray());
    EXPECT_FALSE(mController->getAudioConvertSession().isDirty());
    mController->metadataImporterControllerFinishedWithModifiedMediaAssets(importer, list().allMediaAssets());
    EXPECT_TRUE(mController->getAudioConvertSession().isDirty());
}

TEST_F(AudioConvertWindowControllerTests, DividerDoubleClicksTogglePanesAndStoreTheirHeights)
{
    using C = AudioConvertWindowController;
    open();
    // A fixed size followed by a new layout gives the panes known room, so a reopened pane has a
    // height above zero to store.
    mController->getWindow().resize(980, 900);
    mController->getSplitView()->adjustSubviews();
    // A single click returns true and stores nothing; a preference that was not stored reads as
    // NaN, which is why isnan is used. The double-clicks below return false.
    EXPECT_TRUE(mController->handleDividerClick(0, 1, false));
    EXPECT_TRUE(std::isnan(CPreferences::getFloat32(C::kTopHSeparatorPosPref, CString())));

    EXPECT_FALSE(mController->handleDividerClick(0, 2, false));
    EXPECT_TRUE(mController->getMiddleSplitSubview()->isCollapsed());
    // A collapsed pane is stored as height 0, and the next double-click on the same divider
    // replaces it with the height of the reopened pane.
    EXPECT_EQ(CPreferences::getFloat32(C::kTopHSeparatorPosPref, CString()), 0.0F);
    EXPECT_FALSE(mController->handleDividerClick(0, 2, false));
    EXPECT_FALSE(mController->getMiddleSplitSubview()->isCollapsed());
    EXPECT_GT(CPreferences::getFloat32(C::kTopHSeparatorPosPref, CString()), 0.0F);

    EXPECT_FALSE(mController->handleDividerClick(1, 2, false));
    EXPECT_TRUE(mController->getBottomSplitSubview()->isCollapsed());
    EXPECT_EQ(CPreferences::getFloat32(C::kHSeparatorPosPref, CString()), 0.0F);
    // With the last argument true the bottom pane comes back at its initial height, which is then
    // stored both as the current and as the opened position.
    EXPECT_FALSE(mController->handleDividerClick(1, 2, true));
    EXPECT_FALSE(mController->getBottomSplitSubview()->isCollapsed());
    // The preference holds a Float32, so the dimension is cast to the same type to make the exact
    // comparison valid.
    auto initial = (Float32) mController->getBottomSplitSubviewInitialDimension();
    EXPECT_EQ(CPreferences::getFloat32(C::kHSeparatorPosPref, CString()), initial);
    EXPECT_EQ(CPreferences::getFloat32(C::kHSeparatorOpenedPosPref, CString()), initial);
}

TEST_F(AudioConvertWindowControllerTests, AStoredZeroSeparatorStartsWithTheTabsCollapsed)
{
    // NAN stands for no stored value: the preference is removed in that pass. Since NaN does not
    // equal 0, the expression below expects open tabs then, and collapsed ones only for a stored
    // 0.
    for (Float32 stored : {0.0F, NAN}) {
        if (std::isnan(stored))
            CPreferences::remove(AudioConvertWindowController::kHSeparatorPosPref);
        else
            CPreferences::set(AudioConvertWindowController::kHSeparatorPosPref, stored);
        open();
        mController->showWindow();
        EXPECT_EQ(mController->getBottomSplitSubview()->isCollapsed(), stored == 0.0F) << stored;
        mController.reset();
    }
}

TEST_F(AudioConvertWindowControllerTests, ImportedAssetsAreInsertedOnceAsRowsKeepingTheSelection)
{
    open();
    writeWAVE("A", "m.wav");
    dropPaths({mFolder.mPath + "/A"});
    selectRows({0});
    // The asset itself is remembered and not its row, because m.wav moves from row 0 to row 1 when
    // a.wav is inserted before it.
    CMediaAsset* selected = list().selectedMediaAssets().getItemAt(0);
    int resets = 0;
    int insertions = 0;
    // The counters live in this test only: the connections go with it, before the window's teardown clears the
    // list.
    QObject counting;
    QObject::connect(list().model(), &QAbstractItemModel::modelReset, &counting, [&] { resets++; });
    // A layout change is counted as a reset too, since either one would mean that the list was
    // rebuilt or rearranged instead of taking in new rows.
    QObject::connect(list().model(), &QAbstractItemModel::layoutChanged, &counting, [&] { resets++; });
    QObject::connect(list().model(), &QAbstractItemModel::rowsInserted, &counting, [&] { insertions++; });

    writeWAVE("B", "a.wav");
    writeWAVE("B", "z.wav");
    dropPaths({mFolder.mPath + "/B"});
    EXPECT_EQ(resets, 0);
    // The two files may arrive in one insertion or in several, so only the lower bound is fixed.
    EXPECT_GE(insertions, 1);
    EXPECT_EQ(list().model()->rowCount(), 3);
    ASSERT_EQ(list().selectedMediaAssets().getCount(), 1U);
    EXPECT_EQ(list().selectedMediaAssets().getItemAt(0), selected);
    // Sorted by name: a, m, z.
    std::vector<std::string> names;
    for (int row = 0; row < 3; row++)
        names.push_back(sText(list().mediaAssetForIndex(list().model()->index(row, 0))
                                      ->getFileMediaInfoAtIndex(0)->getFilename()));
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "m.wav", "z.wav"}));

    // The second library sent again: nothing new is listed or counted.
    const TPtrArray<CMediaAssetLibrary*>& libraries = mController->getAudioConvertSession().getLibraries();
    // The two folders were dropped one after the other and gave one library each; index 1 is the
    // one from folder B.
    ASSERT_EQ(libraries.getCount(), 2U);
    CEvent again(CMediaAssetImporter::kExistingLibraryEndedKind);
    again.setObjectParameter(CMediaAssetImporter::kLibraryParameter, libraries.getItemAt(1));
    // The event claims two files, both of them listed already, so a count taken from the event
    // would give 4 where 2 is expected.
    UInt32 count = 2;
    again.setParameter(CMediaAssetImporter::kAssetCountParameter, 'magn', sizeof(count), &count);
    EXPECT_EQ(mController->handleEvent(&again), kNoError);
    mStage.pump();
    EXPECT_EQ(list().model()->rowCount(), 3);
    EXPECT_EQ(list().allMediaAssets().getCount(), 3U);
    EXPECT_EQ(mController->getImportingAssetsAddedCount(), 2U);
    // No finished event follows the library sent by hand, so the line stays at the added count and
    // does not return to "3 files".
    EXPECT_EQ(statusText(), "2 files added");
}

} // namespace
