/*
 * Takes AudioRapidConvertWindowController through complete runs, from source files or folders to
 * converted files on disk. A test typically writes WAVs, adds them to a controller, hands over
 * settings and calls start(), or lets startRequest lead up to that point. Nothing is finished when
 * start() returns: import comes first, then processing, and both advance as the test pumps events
 * until mDelegate has noted the end in mFinished. Stopping, cancelling and having nothing to
 * import must reach that same single notice. The tests on stored settings need no run and use the
 * controller's two static preference functions.
 */
#include "Audio Convert/AudioConvertImportProgressSheets.h"
#include "Rapid Convert/AudioRapidConvertProcessProgressWindow.h"
#include "Rapid Convert/AudioRapidConvertSettingsWindow.h"
#include "CAIFFMediaFileSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "FatalPathExpectations.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "SRapidConvertFixture.h"
#include "XPreferences.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using I = CMediaAssetImporter;
using P = CMediaAssetProcessor;

// The count is asserted because index 0 is read right after it. A failed ASSERT leaves only this
// helper, so the calling test carries on.
void sExpectAIFFDefaults(const CMediaAssetProcessSettings& settings)
{
    EXPECT_EQ(settings.mFileMediaInfo.getFileTypeID(), (UInt32) 'AIFF');
    EXPECT_TRUE(settings.mFileMediaInfo.getFileSettings() == CAIFFMediaFileSettings(CData()).getData());
    ASSERT_EQ(settings.mFileMediaInfo.getAudioTrackMediaInfoCount(), 1U);
    const CAudioTrackMediaInfo& track = *settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track.getCodecTypeID(), (UInt32) 'NONE');
    EXPECT_EQ(track.getBitDepth(), 0);
    EXPECT_EQ(track.getSampleRate(false), 0.0f);
    EXPECT_EQ(track.getChannels(), 0);
    EXPECT_TRUE(track.isBigEndian());
}

void sStore(const CMediaAssetProcessSettings& settings)
{
    AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(&settings);
}

// The assets' first file names, in the order given.
std::vector<std::string> sNames(const CMediaAssetArray& assets)
{
    std::vector<std::string> names;
    for (CMediaAsset* asset : assets)
        names.push_back(JobHarness::sText(asset->getFilenamesAsString()));
    return names;
}

class AudioRapidConvertWindowControllerTests : public SRapidConvertFixture {
protected:
    // A skip raised in SetUp keeps the test body from running, so without sox every test of this
    // fixture is skipped, including those that never call it.
    void SetUp() override
    {
        if (!sHasProgram("sox"))
            GTEST_SKIP() << "sox is not installed";
    }
};

} // namespace

TEST_F(AudioRapidConvertWindowControllerTests, ThePreferenceGivesAIFFDefaultsUnlessItNamesAType)
{
    // Absent.
    CMediaAssetProcessSettings absent;
    // This case has to come before the first sStore, while no settings are stored.
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&absent);
    sExpectAIFFDefaults(absent);

    // Stored without a type: the rest kept, the output made AIFF, its first track reset.
    CMediaAssetProcessSettings untyped;
    // The naming option is the marker for "the rest kept". The track gets a codec and bit depth
    // unlike the expected defaults, so a track left as stored would show.
    untyped.mNamingOption = 3;
    CAudioTrackMediaInfo* track = untyped.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('sowt');
    track->setBitDepth(24);
    sStore(untyped);
    CMediaAssetProcessSettings read;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&read);
    sExpectAIFFDefaults(read);
    EXPECT_EQ(read.mNamingOption, 3);

    // Stored with a type: used as it is.
    CMediaAssetProcessSettings typed;
    typed.mFileMediaInfo.setFileTypeID('WAVE');
    typed.mFileMediaInfo.addAudioTrackMediaInfo()->setBitDepth(24);
    sStore(typed);
    CMediaAssetProcessSettings kept;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&kept);
    // The whole object is compared, so neither the file type nor the 24-bit track may be replaced
    // by AIFF defaults.
    EXPECT_TRUE(kept == typed);

    // An empty dictionary is no stored settings.
    sSetDictionaryXPref(kRapidConvertSettingsPref, CDictionaryX());
    CMediaAssetProcessSettings empty;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&empty);
    // 'WAVE' settings were stored until the empty dictionary replaced them, so getting AIFF here
    // shows that nothing of the earlier value is used.
    sExpectAIFFDefaults(empty);
}

TEST_F(AudioRapidConvertWindowControllerTests, NullSettingsAreAProgrammingError)
{
    // Null is refused in both directions rather than read as "no settings": a caller must pass an
    // object to fill or to store.
    EXPECT_FATAL_IN(AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(nullptr),
                    "getMediaAssetProcessSettingsFromPreferences");
    EXPECT_FATAL_IN(AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(nullptr),
                    "setMediaAssetProcessSettingsToPreferences");
}

// Files are grouped by folder in order of first appearance. Given A/one, B/two and A/three, the
// libraries are A then B, and three.wav joins the library A already has.
TEST_F(AudioRapidConvertWindowControllerTests, FilesOfTwoFoldersMakeTwoLibrariesOfOnlyTheFilesGiven)
{
    for (const char* name : {"A/one.wav", "B/two.wav", "A/three.wav", "A/not given.wav"})
        makeWAV(name);
    std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
    CFileX one = fileAt("A/one.wav"), two = fileAt("B/two.wav"), three = fileAt("A/three.wav");
    TPtrArray<CFileX*> files;
    files.add(&one).add(&two).add(&three);
    controller->addFiles(files);
    // The libraries exist as soon as the files are added; their assets arrive only with the import
    // that start() begins.
    ASSERT_EQ(controller->getLibraries().getCount(), 2U);
    EXPECT_TRUE(controller->getLibraries()[0]->getFolder() == folderAt(path("A")));
    EXPECT_TRUE(controller->getLibraries()[1]->getFolder() == folderAt(path("B")));

    CMediaAssetProcessSettings settings = requestSettings();
    controller->setMediaAssetProcessSettings(&settings);
    controller->start();
    // Waits for the import alone, since processing may still be under way when the libraries are
    // examined. The end of the run is awaited at the bottom.
    ASSERT_TRUE(mStage.pumpUntil([&controller] { return !controller->getMediaAssetImporter().isRunning(); }));
    // Mode 0: the given files only, no subfolder listing.
    EXPECT_EQ(sNames(controller->getLibraries()[0]->getAllMediaAssets()),
              (std::vector<std::string>{"one.wav", "three.wav"}));
    EXPECT_EQ(sNames(controller->getLibraries()[1]->getAllMediaAssets()), (std::vector<std::string>{"two.wav"}));
    EXPECT_EQ(controller->getLibraries()[0]->getChildCount(), 0U);
    ASSERT_TRUE(pumpUntilFinished());
}

TEST_F(AudioRapidConvertWindowControllerTests, FoldersAreListedWithTheirSubfoldersAndGatheredInOrder)
{
    // b.wav is written before a.wav, so the order expected below differs from the order of
    // creation.
    for (const char* name : {"Takes/b.wav", "Takes/a.wav", "Takes/Sub/c.wav", "Other/d.wav"})
        makeWAV(name);
    std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
    CFolderX takes = folderAt(path("Takes")), other = folderAt(path("Other"));
    TPtrArray<CFolderX*> folders;
    // An empty list of folders is accepted and adds no library.
    controller->addFolders(folders);
    EXPECT_EQ(controller->getLibraries().getCount(), 0U);
    folders.add(&takes).add(&other);
    controller->addFolders(folders);
    ASSERT_EQ(controller->getLibraries().getCount(), 2U);

    CMediaAssetProcessSettings settings = requestSettings();
    controller->setMediaAssetProcessSettings(&settings);
    controller->start();
    ASSERT_TRUE(pumpUntilFinished());
    ASSERT_EQ(controller->getLibraries()[0]->getChildCount(), 1U);
    // Each library's own assets, then its children's; then the next library.
    CMediaAssetArray gathered;
    for (CMediaAssetLibrary* library : controller->getLibraries())
        gathered.addFrom(library->getAllMediaAssets());
    EXPECT_EQ(sNames(gathered), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "d.wav"}));
    // Every one was converted beside its source.
    for (const char* output : {"Takes/a.aif", "Takes/b.aif", "Takes/Sub/c.aif", "Other/d.aif"})
        EXPECT_TRUE(std::filesystem::exists(path(output))) << output;
    // Two folders and four files still make one run, with one notice of its end.
    EXPECT_EQ(mDelegate.mFinished.size(), 1U);
}

TEST_F(AudioRapidConvertWindowControllerTests, ARunOverThreeWAVsGivesAIFFsOfTheSourcesFormats)
{
    struct SSource {
        const char *mName, *mRate, *mBits, *mChannels;
    };
    // 8-bit sources are left out: their output (offset-binary AIFC) is one sox cannot read.
    const SSource sources[] = {{"in/low.wav", "22050", "16", "1"},
                               {"in/mid.wav", "44100", "24", "2"},
                               {"in/high.wav", "96000", "32", "2"}};
    TPtrArray<CFileX*> files(true);
    for (const SSource& source : sources) {
        makeWAV(source.mName, source.mRate, source.mBits, source.mChannels);
        files.add(new CFileX(fileAt(source.mName)));
    }
    std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
    // Kept only to compare addresses once the run is over. The controller may be gone by then, so
    // this pointer must not be dereferenced.
    AudioRapidConvertWindowController* run = controller.get();
    controller->addFiles(files);
    CMediaAssetProcessSettings settings = requestSettings();
    controller->setMediaAssetProcessSettings(&settings);
    controller->start();
    // The import sheet and the progress window are both there as soon as start() returns, before
    // any event has been pumped.
    ASSERT_NE(controller->getActiveImportProgressSheet(), nullptr);
    EXPECT_TRUE(controller->getProcessProgressWindow().isVisible());
    // The shell drops the controller when told; the job whose event ended the run goes with it.
    mDelegate.mDropsController = true;
    // The test gives up its own reference, leaving the one in mDelegate, so the controller can
    // really go when the delegate drops it at the end of the run.
    controller.reset();
    ASSERT_TRUE(pumpUntilFinished());
    EXPECT_EQ(mDelegate.mFinished, (std::vector<AudioRapidConvertWindowController*>{run}));
    EXPECT_EQ(mDelegate.mController, nullptr);
    // Tearing the controller down from within its own last event must not log an error either.
    EXPECT_EQ(SLogRecorder::getErrors(), std::vector<std::string>());

    for (const SSource& source : sources) {
        // Swaps the last three characters of the name: "in/low.wav" has 10, so 3 are replaced from
        // position 7, giving "in/low.aif".
        std::string output = path(std::string(source.mName).replace(std::string(source.mName).size() - 3, 3, "aif"));
        SCOPED_TRACE(output);
        ASSERT_TRUE(std::filesystem::exists(output));
        std::string rate, bits, channels, type;
        // sox --i prints one property of the file followed by a newline, which is why the expected
        // texts below end in one.
        ASSERT_EQ(sRunProgram({"sox", "--i", "-r", output}, &rate), 0) << rate;
        ASSERT_EQ(sRunProgram({"sox", "--i", "-b", output}, &bits), 0);
        ASSERT_EQ(sRunProgram({"sox", "--i", "-c", output}, &channels), 0);
        ASSERT_EQ(sRunProgram({"sox", "--i", "-t", output}, &type), 0);
        EXPECT_EQ(rate, std::string(source.mRate) + "\n");
        EXPECT_EQ(bits, std::string(source.mBits) + "\n");
        EXPECT_EQ(channels, std::string(source.mChannels) + "\n");
        EXPECT_EQ(type, "aiff\n");
    }
}

TEST_F(AudioRapidConvertWindowControllerTests, CancelInTheSettingsWindowImportsNothing)
{
    makeWAV("A/one.wav");
    // The second argument asks for the settings window first, so the run waits for a click on
    // Process or Cancel.
    std::shared_ptr<AudioRapidConvertWindowController> controller = startRequest({"A/one.wav"}, true);
    AudioRapidConvertSettingsWindow& window = controller->getSettingsWindow();
    // getWindow() gives the window the request is currently using: the settings window here, the
    // progress window once Process is clicked.
    EXPECT_EQ(&controller->getWindow(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(controller->getProcessProgressWindow().isVisible());
    // The pane edits the controller's own settings.
    EXPECT_EQ(window.getMediaAssetProcessSettingsViewController().getView()->parentWidget(),
              window.settingsParentView());
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    // Told on the next pass, not inside the click.
    EXPECT_TRUE(mDelegate.mFinished.empty());
    ASSERT_TRUE(pumpUntilFinished());
    EXPECT_EQ(mDelegate.mFinished.size(), 1U);
    // The library was made when the file was added, but it stays empty because no import began.
    EXPECT_EQ(controller->getLibraries()[0]->getAllMediaAssets().getCount(), 0U);
    EXPECT_EQ(controller->getActiveImportProgressSheet(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("A/one.aif")));
}

TEST_F(AudioRapidConvertWindowControllerTests, ProcessInTheSettingsWindowRunsWithTheEditsUnsaved)
{
    makeWAV("A/one.wav");
    std::filesystem::create_directories(path("out"));
    std::shared_ptr<AudioRapidConvertWindowController> controller = startRequest({"A/one.wav"}, true);
    EXPECT_FALSE(controller->getMediaAssetImporter().isRunning());
    // What the pane's destination controls write.
    controller->getMediaAssetProcessSettings().mDestFolderOption = 1;
    // With the option set to 1 the output goes to this folder, so one.aif is expected in "out" and
    // not beside its source.
    controller->getMediaAssetProcessSettings().mDestFolder = folderAt(path("out"));
    QTest::mouseClick(controller->getSettingsWindow().processButton(), Qt::LeftButton);
    EXPECT_FALSE(controller->getSettingsWindow().isVisible());
    // The switch of windows happens inside the click, before any further events are pumped.
    EXPECT_EQ(&controller->getWindow(), &controller->getProcessProgressWindow());
    ASSERT_TRUE(pumpUntilFinished());
    EXPECT_EQ(mDelegate.mFinished.size(), 1U);
    EXPECT_TRUE(std::filesystem::exists(path("out/one.aif")));
    EXPECT_FALSE(std::filesystem::exists(path("A/one.aif")));
    // The edits hold for this run only: processing must not write them to the stored preference.
    EXPECT_FALSE(CPreferences::contains(kRapidConvertSettingsPref, CString::mEmpty));
}

TEST_F(AudioRapidConvertWindowControllerTests, StopWhileImportingProcessesNothing)
{
    // Twenty files give the import enough to do that it is still going when Stop is clicked
    // straight after start().
    for (int index = 0; index < 20; index++)
        makeWAV("many/take " + std::to_string(index) + ".wav");
    std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
    CFolderX many = folderAt(path("many"));
    controller->addFolders(TPtrArray<CFolderX*>(&many));
    CMediaAssetProcessSettings settings = requestSettings();
    controller->setMediaAssetProcessSettings(&settings);
    controller->start();
    AudioRapidConvertImportProgressSheet* sheet = controller->getActiveImportProgressSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    QTest::mouseClick(sheet->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(pumpUntilFinished());
    // The extra passes give a late event the chance to start processing or to report the end a
    // second time; the checks below would catch either.
    for (int pass = 0; pass < 50; pass++)
        mStage.pump();
    EXPECT_EQ(mDelegate.mFinished.size(), 1U);
    // An empty message means that no progress text ever reached the window.
    EXPECT_TRUE(controller->getProcessProgressWindow().messageTextField()->text().isEmpty());
    for (const auto& entry : std::filesystem::directory_iterator(path("many")))
        EXPECT_EQ(entry.path().extension(), ".wav") << entry.path();
}

TEST_F(AudioRapidConvertWindowControllerTests, StopWhileProcessingHidesTheWindow)
{
    makeWAV("long/long.wav", "96000", "24", "2", "60");
    std::shared_ptr<AudioRapidConvertWindowController> controller = startRequest({"long/long.wav"});
    // Waits for processing to begin, so that the clicks below act on a running job and not on the
    // import.
    ASSERT_TRUE(mStage.pumpUntil([&controller] { return controller->getMediaAssetProcessor().isProcessing(); }));
    // The sheet can still be reached after the import; it is hidden, not discarded.
    EXPECT_FALSE(controller->getActiveImportProgressSheet()->isVisible());
    AudioRapidConvertProcessProgressWindow& window = controller->getProcessProgressWindow();
    EXPECT_TRUE(window.isVisible());
    // Pause and Resume are clicked in turn, and each click must change the Pause button at once,
    // without waiting for the job.
    QTest::mouseClick(window.pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(window.pauseButton()->isHidden());
    QTest::mouseClick(window.resumeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.pauseButton()->isHidden());
    QTest::mouseClick(window.stopButton(), Qt::LeftButton);
    // The window goes within the click, whereas the delegate is told only as events are pumped.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(pumpUntilFinished());
    EXPECT_EQ(mDelegate.mFinished.size(), 1U);
    // Dropping the controller ends the suspended job and keeps nothing half-written.
    mDelegate.mController.reset();
    // The delegate's reference was let go just before and this is the test's own. The output is
    // looked for only after both, since teardown is what ends the job.
    controller.reset();
    EXPECT_FALSE(std::filesystem::exists(path("long/long.aif")));
}

TEST_F(AudioRapidConvertWindowControllerTests, AnImportOfNothingEndsTheRunAndOtherEventsAreNotHandled)
{
    std::filesystem::create_directories(path("empty"));
    std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
    CFolderX empty = folderAt(path("empty"));
    // A folder without files still gives a library, so the run starts, finds no assets and has to
    // end by itself without processing.
    controller->addFolders(TPtrArray<CFolderX*>(&empty));
    CMediaAssetProcessSettings settings = requestSettings();
    controller->setMediaAssetProcessSettings(&settings);
    controller->start();
    ASSERT_TRUE(pumpUntilFinished());
    EXPECT_EQ(mDelegate.mFinished.size(), 1U);
    EXPECT_FALSE(controller->getProcessProgressWindow().isVisible());

    // Importer and processor kinds that the controller leaves alone, plus one unknown code. The
    // cast is needed because a braced list must have a single element type and a multi-character
    // literal is an int.
    for (OSType kind : {I::kStartedKind, I::kLibraryEndedKind, P::kKindItemStarted, P::kKindItemDone, (OSType) 'Xyz1'}) {
        CEvent event(kind);
        EXPECT_EQ(controller->handleEvent(&event), CEvent::kNotHandledError) << kind;
    }
}

TEST_F(AudioRapidConvertWindowControllerTests, TheDetailsGrowAndShrinkTheWindowBy240)
{
    // No files are added: the heights depend only on the details view, not on any asset.
    std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
    CMediaAssetProcessSettings settings = requestSettings();
    controller->setMediaAssetProcessSettings(&settings);
    AudioRapidConvertProcessProgressWindow& window = controller->getProcessProgressWindow();
    // Read before start(), while the window still has its details open. Starting shuts them, which
    // takes 240 off this height.
    int opened = window.height();
    controller->start();
    int closed = window.height();
    EXPECT_EQ(closed, opened - 240);
    EXPECT_FALSE(window.detailsDisclosureTriangle()->isChecked());
    controller->processToggleDetails(1);
    EXPECT_EQ(window.height(), closed + 240);
    EXPECT_FALSE(window.detailsView()->isHidden());
    controller->processToggleDetails(0);
    // Must return to exactly the first shut height; an error of even one pixel would add up with
    // repeated toggling.
    EXPECT_EQ(window.height(), closed);
    // The triangle itself.
    QTest::mouseClick(window.detailsDisclosureTriangle(), Qt::LeftButton);
    EXPECT_EQ(window.height(), closed + 240);
    QTest::mouseClick(window.detailsDisclosureTriangle(), Qt::LeftButton);
    EXPECT_EQ(window.height(), closed);
    // Pumped last, because the end of a run hides the progress window and the checks above are
    // made while it is up.
    ASSERT_TRUE(pumpUntilFinished());
}

TEST_F(AudioRapidConvertWindowControllerTests, AnOddNameIsConvertedAndAFileThatIsGoneEndsTheRunAllTheSame)
{
    // The line break becomes an underscore in the output's name, while the space and the semicolon
    // are kept.
    makeWAV("odd/take\nnew; line.wav");
    // The folder exists but its file does not, so what the run meets is a missing file, not a
    // missing folder.
    std::filesystem::create_directories(path("gone"));
    std::shared_ptr<AudioRapidConvertWindowController> controller =
            startRequest({"odd/take\nnew; line.wav", "gone/never made.wav"});
    ASSERT_TRUE(pumpUntilFinished());
    EXPECT_EQ(mDelegate.mFinished.size(), 1U);
    // The output's name takes no line break.
    EXPECT_TRUE(std::filesystem::exists(path("odd/take_new; line.aif")));
    EXPECT_FALSE(std::filesystem::exists(path("gone/never made.aif")));
    EXPECT_FALSE(controller->getProcessProgressWindow().isVisible());
}

namespace {

// The program's interface as a run sees it: it notes the window each question names and chooses the folder.
struct SWindowRecordingInterface : CMediaAssetProcessorUIInterface {
    // The interface is one static setting, so only one such object should live at a time. The
    // destructor clears it, leaving no pointer to a destroyed object.
    SWindowRecordingInterface() { CMediaAssetProcessorUI::setInterface(this); }
    ~SWindowRecordingInterface() override { CMediaAssetProcessorUI::setInterface(nullptr); }

    // Each question is answered before the call returns, so the job never waits for a person. Here
    // the answer is to skip the asset.
    void showAlert(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                   const SMediaAssetProcessorPrompt&) override
    {
        mWindows.push_back(info.mWindow);
        job.skipAsset();
    }
    void showFormatNotSupported(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, CMediaAsset&,
                                CFileMediaInfo&) override
    {
        mWindows.push_back(info.mWindow);
        job.replyToFormatNotSupported(CMediaAssetProcessor::kAnswerSkip);
    }
    // Replies with mFolder, which the test must therefore set before the run starts.
    void showChooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) override
    {
        mWindows.push_back(info.mWindow);
        job.replyToChooseFolder(false, mFolder);
    }
    // Progress sheets ask nothing, so they are neither recorded nor answered.
    void showProgressSheet(const SMediaAssetProcessorUIInfo&) override {}
    void hideProgressSheet(const SMediaAssetProcessorUIInfo&) override {}

    CFolderX mFolder;
    std::vector<void*> mWindows;
};

} // namespace

TEST_F(AudioRapidConvertWindowControllerTests, ARunAsksOnItsProgressWindow)
{
    makeWAV("A/one.wav");
    std::filesystem::create_directories(path("chosen"));
    // Installed before the controller is made, so it is in place by the time the run has a
    // question.
    SWindowRecordingInterface interface;
    interface.mFolder = folderAt(path("chosen"));
    std::shared_ptr<AudioRapidConvertWindowController> controller = makeController();
    CFileX one = fileAt("A/one.wav");
    controller->addFiles(TPtrArray<CFileX*>(&one));
    // The plain request's settings name a folder still to be chosen.
    CMediaAssetProcessSettings settings;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&settings);
    // This folder is never created, so the run cannot use it and has to ask for another. Finding
    // the output in "chosen" shows that the reply was used.
    settings.mDestFolder = folderAt(path("gone"));
    controller->setMediaAssetProcessSettings(&settings);
    controller->start();
    ASSERT_TRUE(pumpUntilFinished());
    // Exactly one entry is expected, so the run asks once. The cast matters because the recorded
    // pointers are void*: converting from the QWidget base gives the address to compare, whatever
    // the derived class's layout.
    EXPECT_EQ(interface.mWindows,
              (std::vector<void*>{static_cast<QWidget*>(&controller->getProcessProgressWindow())}));
    EXPECT_TRUE(std::filesystem::exists(path("chosen/one.aif")));
}
