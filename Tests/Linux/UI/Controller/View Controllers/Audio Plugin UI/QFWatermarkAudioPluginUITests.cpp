/*
 * Opens real watermark editors and works their menu, level slider, interval field and import panel
 * as a user would, then checks what the plug-in received and what the editor shows. Two copies of
 * the settings matter: the view controller's own and the one the plug-in returns, which can differ
 * after an edit. The fixture holds each opened editor until the test ends, so a test that loops
 * has several open at once. In the import tests the panel's answer has to be scripted before the
 * import is started.
 */
#include "SWatermarkUIFixture.h"

#include "SLogRecorder.h"
#include "ValueSlider.h"

#include <string>

namespace {

using WatermarkUITest = SWatermarkUIFixture;
using WatermarkImportTest = SWatermarkImportFixture;

// Kept in the order of the plug-in's sound indices: the tests use one index both here and in
// sBuiltInWatermark, so 3 has to mean Synth in both.
const std::vector<QString> kBuiltInTitles = {QStringLiteral("Beep"), QStringLiteral("Bwink"),
                                             QStringLiteral("Doink"), QStringLiteral("Synth"),
                                             QStringLiteral("Ting")};

// Separators become "-", so a single comparison checks the items, their order and where the
// separator stands.
std::vector<QString> sTitles(const PopUpButton& button)
{
    std::vector<QString> titles;
    for (const QAction* item : button.getPopUpMenu().actions())
        titles.push_back(item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

// The five built-in sounds, a separator and the import item; choosing one hands it to the plug-in.
TEST_F(WatermarkUITest, TheMenuOffersTheBuiltInSoundsAndTheImport)
{
    for (UInt32 index = 0; index < 5; index++) {
        SCOPED_TRACE(index);
        QFWatermarkAudioPluginUIViewController& viewController = openEditor(sBuiltInWatermark(index));
        PopUpButton& button = *viewController.getWatermarkPopUpButton();
        std::vector<QString> titles = kBuiltInTitles;
        titles.insert(titles.end(), {QStringLiteral("-"), QStringLiteral("Import…")});
        EXPECT_EQ(sTitles(button), titles);
        EXPECT_EQ(sSelectedTitle(button), kBuiltInTitles[index]);
        // Never the sound already selected, so the choice has to change something: index 3 (Synth)
        // gives (3 + 2) % 5 = 0, Beep.
        UInt32 chosen = (index + 2) % 5;
        sChooseTitled(button, kBuiltInTitles[chosen]);
        // Read right after the item's trigger with no pass of the event loop between, so the
        // hand-over must be complete when the trigger returns.
        const CQFWatermarkAudioPluginSettings handed = viewController.plugin().getPluginSettings();
        EXPECT_TRUE(handed.mIsUsingBuiltIn);
        EXPECT_TRUE(handed.mSoundName.equals(CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(chosen),
                                             0));
        // The name alone is not enough; the sound's audio must be handed over with it.
        EXPECT_FALSE(handed.mAudioData.isEmpty());
        EXPECT_EQ(sSelectedTitle(button), kBuiltInTitles[chosen]);
    }
}

// Settings without a sound name open with the first built-in sound.
TEST_F(WatermarkUITest, AnEmptySoundNameOpensWithBeep)
{
    CDictionaryX dictionary;
    QFWatermarkAudioPluginUIViewController& viewController =
            openEditor(makePlugin(CQFWatermarkAudioPluginSettings(dictionary)));
    EXPECT_EQ(sSelectedTitle(*viewController.getWatermarkPopUpButton()), QStringLiteral("Beep"));
}

// The level in decibels against full scale.
TEST_F(WatermarkUITest, TheLevelIsShownInDecibels)
{
    struct SCase {
        Float32 mLevel;
        const char* mText;
    };
    // The text is 20 * log10(level): 0.5 gives -6.02, shown with one decimal, and 0 has no finite
    // logarithm, hence the infinity sign.
    const SCase cases[] = {{0.0f, "-∞dB"}, {0.5f, "-6.0dB"}, {1.0f, "0.0dB"}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mText);
        CQFWatermarkAudioPluginSettings settings = sBuiltInWatermark(0);
        settings.mLevel = testCase.mLevel;
        QFWatermarkAudioPluginUIViewController& viewController = openEditor(settings);
        EXPECT_EQ(viewController.getLevelTextField()->text(), QString::fromUtf8(testCase.mText));
        // An exact comparison works because 0, 0.5 and 1 have exact binary values as float and as
        // double.
        EXPECT_EQ(viewController.getLevelSlider()->getDoubleValue(), testCase.mLevel);
    }
}

// A level the slider takes is handed over and shown.
TEST_F(WatermarkUITest, TheSliderSetsTheLevel)
{
    QFWatermarkAudioPluginUIViewController& viewController = openEditor(sBuiltInWatermark(0));
    ValueSlider& slider = *viewController.getLevelSlider();
    // Home takes the slider to its minimum, which must be level 0; the opening level is not set
    // here.
    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(viewController.plugin().getPluginSettings().mLevel, 0.0f);
    EXPECT_EQ(viewController.getLevelTextField()->text(), QString::fromUtf8("-∞dB"));
}

// An interval of 0 is handed as it is; the plug-in keeps its shortest interval, and the field shows the copy's 0
// until the settings are read again.
TEST_F(WatermarkUITest, AZeroIntervalIsHandedAndCorrectedByThePlugin)
{
    QFWatermarkAudioPluginUIViewController& viewController = openEditor(sBuiltInWatermark(0));
    sEnter(*viewController.getIntervalTextField(), "0:00:00");
    EXPECT_EQ(viewController.getPluginSettings().mInterval.getSecondCount(), 0.0f);
    EXPECT_FLOAT_EQ(viewController.plugin().getPluginSettings().mInterval.getSecondCount(), 0.01f);
    EXPECT_EQ(viewController.getIntervalTextField()->text(), getTimeText(CTimeInfo(0.0f)));
    // Called by hand to make the controller read the plug-in's settings again; until then its own
    // copy still holds the 0 that was typed.
    viewController.pluginSettingsDidUpdate();
    EXPECT_EQ(viewController.getIntervalTextField()->text(), getTimeText(CTimeInfo(0.01f)));
}

// An imported sound file is named in the menu between the separator and the import item, and selected.
TEST_F(WatermarkImportTest, AnImportedFileIsNamedAndSelected)
{
    std::string path = mFolder.mPath + "/Chime.wav";
    sWriteFile(path, sWAVEBytes());
    // Opens with Bwink, so the later selection of Chime.wav can only come from the import.
    QFWatermarkAudioPluginUIViewController& viewController = openEditor(sBuiltInWatermark(1));
    // Has to come before importScripted, which runs the event loop until no scripted answer is
    // pending.
    mPanels.scriptOK(path);
    importScripted(viewController);
    // Stops the test here if no panel was asked for, since the next lines index the first request.
    ASSERT_EQ(mPanels.mRequests.size(), 1U);
    EXPECT_EQ(mPanels.mRequests[0].mTitle, "Import Watermark Sound");
    EXPECT_EQ(mPanels.mRequests[0].mPrompt, "Import");
    EXPECT_FALSE(mPanels.mRequests[0].mAllowsMultipleSelection);
    // No extension filter: the panel lets the user pick any file, so one that is no sound has to
    // be turned down after the choice.
    EXPECT_TRUE(mPanels.mRequests[0].mAllowedExtensions.empty());
    std::vector<QString> titles = kBuiltInTitles;
    titles.insert(titles.end(), {QStringLiteral("-"), QStringLiteral("Chime.wav"), QStringLiteral("Import…")});
    PopUpButton& button = *viewController.getWatermarkPopUpButton();
    EXPECT_EQ(sTitles(button), titles);
    EXPECT_EQ(sSelectedTitle(button), QStringLiteral("Chime.wav"));
    const CQFWatermarkAudioPluginSettings handed = viewController.plugin().getPluginSettings();
    EXPECT_FALSE(handed.mIsUsingBuiltIn);
    EXPECT_FALSE(handed.mAudioData.isEmpty());
}

// A file that is no sound gives one error naming it and keeps the previous sound; a cancelled panel changes
// nothing.
TEST_F(WatermarkImportTest, AnUnreadableFileOrACancelKeepsThePreviousSound)
{
    std::string path = mFolder.mPath + "/Notes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // import reads it.
    std::ofstream(path) << "these are no samples\n";
    for (bool isCancelled : {false, true}) {
        SCOPED_TRACE(isCancelled);
        QFWatermarkAudioPluginUIViewController& viewController = openEditor(sBuiltInWatermark(3));
        // Taken before the import, so that the whole stored state can be compared afterwards, not
        // only the selected title.
        CDictionaryX before = viewController.plugin().getSettings();
        if (isCancelled)
            mPanels.scriptCancel();
        else
            mPanels.scriptOK(path);
        // A new recorder for each pass: the cancelled pass expects no errors although the pass
        // before it logged one.
        SLogRecorder log;
        importScripted(viewController);
        // Together the two counts demand exactly one error, and that it names the file; a second,
        // more general error would fail the first check.
        EXPECT_EQ(SLogRecorder::getErrors().size(), isCancelled ? 0U : 1U);
        EXPECT_EQ(SLogRecorder::countErrors("Notes.txt"), isCancelled ? 0U : 1U);
        EXPECT_EQ(sSelectedTitle(*viewController.getWatermarkPopUpButton()), QStringLiteral("Synth"));
        // Five sounds, the separator and the import item; a successful import would have made it
        // eight.
        EXPECT_EQ(sTitles(*viewController.getWatermarkPopUpButton()).size(), 7U);
        EXPECT_TRUE(viewController.plugin().getSettings() == before);
        EXPECT_TRUE(viewController.getPluginSettings().mIsUsingBuiltIn);
    }
}

} // namespace
