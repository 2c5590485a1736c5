// The editor window's commands: each edit command's session action, undo name and effect on playback, the undo
// list, and the selection commands and keys in whole samples.

#include "SAudioEditWindowFixture.h"

#include "CAudioEditActionCommitChanges.h"
#include "CAudioOutput.h"
#include "CMediaAssetArray.h"
#include "ProgramRunner.h"
#include "SEnvironmentScope.h"
#include "SProgramHome.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <iterator>

using namespace AudioEditWindowFixture;

namespace {

using Command = void (AudioEditWindowController::*)();

class AudioEditWindowControllerCommandsTests : public SAudioEditWindowTest {
protected:
    AudioEditWindowControllerCommandsTests() { Host::CAudioOutput::setNullTestMode(&mOutputMode); }
    ~AudioEditWindowControllerCommandsTests() override
    {
        closeController();
        Host::CAudioOutput::setNullTestMode(nullptr);
    }

    // The transport that played goes with its timers before the main loop does.
    void closeController()
    {
        mController.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A silent stereo document of that many frames at the rate.
    AudioEditWindowController* openSilence(UInt64 frames, Float32 rate)
    {
        auto session = std::make_unique<CAudioEditSession>();
        CEditMediaFile& silent = *session->getAudioEditActionContext()->mEditMediaFile;
        silent.setSampleRate(rate);
        EXPECT_EQ(silent.insertSilence(0, frames), kNoError);
        return open(std::move(session));
    }
    // As a drag in the strips selects: on both channels, the moving edge not chosen yet.
    void select(UInt64 start, UInt64 duration)
    {
        mController->audioWaveformViewSelectionChanged(*mController->getAudioWaveformView(), samples(start),
                                                       samples(duration), 3, 2);
    }
    UInt64 start() const { return CTimeInfo::sampleCountAt(settings().mSelectionStartTime, file().getSampleRate()); }
    UInt64 duration() const { return CTimeInfo::sampleCountAt(settings().mSelectionDuration, file().getSampleRate()); }
    UInt64 playHead() const
    {
        return CTimeInfo::sampleCountAt(settings().mPlayHeadCurrentTime, file().getSampleRate());
    }
    // The start field shows a mark that only a refresh of the selection replaces.
    void markFields() { mController->getSelectionStartTextField()->setText(QStringLiteral("stale")); }
    bool wasRefreshed() const { return mController->getSelectionStartTextField()->text() != QStringLiteral("stale"); }
    // The working file's frames, read once the transport's reader has let go of it.
    std::vector<Float32> frames()
    {
        mController->getPlaybackControlsUIHelper()->setMediaAssets(CMediaAssetArray());
        return sFrames(file());
    }
    std::string undoName() const { return (session().getUndoName() != nullptr) ? sText(*session().getUndoName()) : ""; }

    // A device rate other than the 44.1 kHz takes': playing goes through a rate converter, which the transport's
    // reader thread must have let go of before the window moves the play head.
    Host::CAudioOutput::SNullTestMode mOutputMode = {{48000.0, 'lpcm', 1 | 8 | 32, 4, 1, 4, 2, 32, 0}, nullptr,
                                                     nullptr, 4 * 48000};
    SEnvironmentScope mEnvironment{{{"SONARIUM_AUDIO_OUTPUT", "null"}}};
};

// Each row: a command, its undo name ("" for none), whether it stops playback and the sheet it asks through. Each
// runs on a selection with a region on it, while playing, and starts its action at once.
TEST_F(AudioEditWindowControllerCommandsTests, EachCommandStartsItsActionUnderItsUndoName)
{
    using C = AudioEditWindowController;
    struct SRow {
        const char* mAction;
        Command mCommand;
        const char* mUndoName;
        bool mStopsPlayback;
        // The sheet its action then asks through, and that sheet's cancel.
        const char* mSheet;
        UInt32 mCancel;
    };
    const char* kFormat = "AudioEditActionUI.fileFormat";
    const char* kLoop = "AudioEditActionLoopPropertiesUI";
    const char* kRegion = "AudioEditActionRegionPropertiesUI";
    const char* kMarker = "AudioEditActionMarkerPropertiesUI";
    const SRow rows[] = {
            {"createNewAudioEditSessionFromSelection", &C::createNewAudioEditSessionFromSelection, "",
             false, nullptr, 0},
            {"commitChangesToOriginalFile", &C::commitChangesToOriginalFile, "", true, kFormat, 0},
            {"export", &C::exportContent, "", true, "AudioEditActionExportUI.savePanel", 1},
            {"exportRegions", &C::exportRegions, "", true, "AudioEditActionExportRegionsUI", 1},
            {"cut", &C::cut, "Cut", true, nullptr, 0},
            {"copy", &C::copy, "", false, nullptr, 0},
            {"paste", &C::paste, "Paste", true, nullptr, 0},
            {"pasteToBeginning", &C::pasteToBeginning, "Paste to Beginning", true, nullptr, 0},
            {"pasteToEnd", &C::pasteToEnd, "Paste to End", true, nullptr, 0},
            {"deleteAudioSamples", &C::deleteAudioSamples, "Delete", true, nullptr, 0},
            {"deleteMetaInfo", &C::deleteMetaInfo, "Delete Region", true, nullptr, 0},
            {"selectionMakeLoop", &C::selectionMakeLoop, "Make Loop", false, kLoop, 1},
            {"selectionMakeRegion", &C::selectionMakeRegion, "Make Region", false, kRegion, 1},
            {"selectionMakeSilence", &C::selectionMakeSilence, "Make Silence", true, nullptr, 0},
            {"selectionMark", &C::selectionMark, "Mark", false, kMarker, 1},
            {"selectionCrop", &C::selectionCrop, "Crop", true, nullptr, 0},
            {"actionAddRemoveChannels", &C::actionAddRemoveChannels, "Add/Remove Channels",
             true, "AudioEditActionAddRemoveChannelsUI", 1},
            {"actionApplyGainToSelection", &C::actionApplyGainToSelection, "Apply Gain",
             true, "AudioEditActionApplyGainUI", 1},
            {"actionApplyGainToEntireContent", &C::actionApplyGainToEntireContent, "Apply Gain To Entire Content",
             true, "AudioEditActionApplyGainUI", 1},
            {"actionAutoRegionSelection", &C::actionAutoRegionSelection, "Auto Region",
             true, "AudioEditActionAutoRegionUI", 1},
            {"actionAutoRegionEntireContent", &C::actionAutoRegionEntireContent, "Auto Region Entire Content",
             true, "AudioEditActionAutoRegionUI", 1},
            {"actionAutoTrim", &C::actionAutoTrim, "Auto Trim", true, "AudioEditActionAutoTrimUI", 1},
            {"actionChangeSampleRate", &C::actionChangeSampleRate, "Change Sample Rate",
             true, "AudioEditActionChangeSampleRateUI", 1},
            {"actionFindPeakInSelection", &C::actionFindPeakInSelection, "Find Peak", false, nullptr, 0},
            {"actionFindPeakInEntireContent", &C::actionFindPeakInEntireContent, "Find Peak in Entire Content",
             false, nullptr, 0},
            {"actionInsertSilence", &C::actionInsertSilence, "Insert Silence",
             true, "AudioEditActionInsertSilenceUI", 1},
            {"actionInvertSelection", &C::actionInvertSelection, "Invert", true, nullptr, 0},
            {"actionInvertEntireContent", &C::actionInvertEntireContent, "Invert Entire Content", true, nullptr, 0},
            {"actionNormalizeSelection", &C::actionNormalizeSelection, "Normalize",
             true, "AudioEditActionNormalizeUI", 1},
            {"actionNormalizeEntireContent", &C::actionNormalizeEntireContent, "Normalize Entire Content",
             true, "AudioEditActionNormalizeUI", 1},
            {"actionRemoveDCFromSelection", &C::actionRemoveDCFromSelection, "Remove DC",
             true, "AudioEditActionRemoveDCOffsetUI", 1},
            {"actionRemoveDCFromEntireContent", &C::actionRemoveDCFromEntireContent, "Remove DC from Entire Content",
             true, "AudioEditActionRemoveDCOffsetUI", 1},
            {"actionResample", &C::actionResample, "Resample", true, "AudioEditActionResampleUI", 1},
            {"actionReverseSelection", &C::actionReverseSelection, "Reverse", true, nullptr, 0},
            {"actionReverseEntireContent", &C::actionReverseEntireContent, "Reverse Entire Content", true, nullptr, 0},
            {"actionSwapChannelsInSelection", &C::actionSwapChannelsInSelection, "Swap Channels", true, nullptr, 0},
            {"actionSwapChannelsInEntireContent", &C::actionSwapChannelsInEntireContent,
             "Swap Channels in Entire Content", true, nullptr, 0},
    };
    ASSERT_EQ(std::size(rows), 37U);
    std::string wave = path("x.wav");
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wave, "synth", "1", "pinknoise"}), 0);
    for (bool byName : {false, true}) {
        for (const SRow& row : rows) {
            SCOPED_TRACE(std::string(row.mAction) + (byName ? " by name" : ""));
            AudioEditWindowController* controller = openFile(wave, false);
            ASSERT_NE(controller, nullptr);
            select(1000, 4000);
            auto* region = new CRegion;
            region->mStartTime = samples(1000);
            region->mDuration = samples(4000);
            session().getMediaFileMetadata()->addRegion(region);
            settings().mDisplayRegions = true;
            PlaybackControlsUIHelper& helper = *controller->getPlaybackControlsUIHelper();
            controller->resetPlayback();
            helper.play();
            ASSERT_TRUE(helper.isActive());
            EXPECT_TRUE(controller->respondsToAction(QString::fromLatin1(row.mAction)));
            if (byName)
                EXPECT_TRUE(controller->performAction(QString::fromLatin1(row.mAction)));
            else
                (controller->*row.mCommand)();
            EXPECT_TRUE(session().hasRunningAction());
            EXPECT_EQ(undoName(), row.mUndoName);
            EXPECT_EQ(helper.isActive(), !row.mStopsPlayback);
            if (row.mSheet != nullptr)
                mUI.script({row.mCancel});
            EXPECT_TRUE(settle());
            if (row.mSheet != nullptr) {
                ASSERT_FALSE(mUI.of("ask").empty());
                EXPECT_EQ(mUI.of("ask").back().mKey, row.mSheet);
            }
            closeController();
        }
    }
}

// While an action runs, commands start nothing and the selection keys change nothing.
TEST_F(AudioEditWindowControllerCommandsTests, NothingStartsOrMovesWhileAnActionRuns)
{
    AudioEditWindowController* controller = openWithFrames();
    select(1000, 4000);
    controller->actionInvertEntireContent();
    ASSERT_TRUE(session().hasRunningAction());
    markFields();
    for (Command command : {&AudioEditWindowController::cut, &AudioEditWindowController::selectAll,
                            &AudioEditWindowController::resetSelection, &AudioEditWindowController::editUndo,
                            &AudioEditWindowController::extendSelectionLater,
                            &AudioEditWindowController::movePlayheadEarlier,
                            &AudioEditWindowController::movePlayheadLater,
                            &AudioEditWindowController::selectNextRegion})
        (controller->*command)();
    EXPECT_EQ(undoName(), "Invert Entire Content");
    EXPECT_EQ(start(), 1000U);
    EXPECT_EQ(duration(), 4000U);
    EXPECT_FALSE(wasRefreshed());
    EXPECT_EQ(mStage.mLog.countWarnings("while another one runs"), 0U);
    EXPECT_TRUE(settle());
}

TEST_F(AudioEditWindowControllerCommandsTests, InvertWithoutASelectionInvertsEverythingUnderInvert)
{
    AudioEditWindowController* controller = openWithFrames(2000);
    std::vector<Float32> before = frames();
    select(100, 0);
    controller->actionInvertSelection();
    EXPECT_EQ(undoName(), "Invert");
    ASSERT_TRUE(settle());
    std::vector<Float32> after = frames();
    ASSERT_EQ(after.size(), before.size());
    for (size_t index = 0; index < after.size(); index++)
        ASSERT_EQ(after[index], -before[index]) << index;
    EXPECT_EQ(undoName(), "Invert");
}

// Undo goes one step back and keeps a redo; revert goes back to before the first edit in one step.
TEST_F(AudioEditWindowControllerCommandsTests, UndoRedoAndRevert)
{
    AudioEditWindowController* controller = openWithFrames(2000);
    std::vector<Float32> original = frames();
    controller->editUndo();
    controller->editRedo();
    controller->revertToOriginalFile();
    EXPECT_EQ(frames(), original);

    controller->actionInvertEntireContent();
    ASSERT_TRUE(settle());
    std::vector<Float32> inverted = frames();
    select(0, 500);
    controller->deleteAudioSamples();
    ASSERT_TRUE(settle());
    std::vector<Float32> deleted = frames();
    EXPECT_EQ(file().getDuration().getSampleCount(), 1500U);

    session().setDirty(false);
    markFields();
    controller->editUndo();
    EXPECT_EQ(frames(), inverted);
    EXPECT_EQ(undoName(), "Invert Entire Content");
    ASSERT_NE(session().getRedoName(), nullptr);
    EXPECT_EQ(sText(*session().getRedoName()), "Delete");
    EXPECT_EQ(sText(controller->getDurationTextField()->text()), sText(session().getDurationString()));
    EXPECT_TRUE(wasRefreshed());
    EXPECT_TRUE(session().isDirty());

    controller->editRedo();
    EXPECT_EQ(frames(), deleted);
    EXPECT_EQ(undoName(), "Delete");
    EXPECT_EQ(session().getRedoName(), nullptr);

    controller->revertToOriginalFile();
    EXPECT_EQ(frames(), original);
    EXPECT_EQ(session().getUndoName(), nullptr);
    EXPECT_EQ(sText(controller->getDurationTextField()->text()), sText(session().getDurationString()));
}

// Make Loop, Make Region and Mark hand their new item to its properties sheet: Cancel makes nothing, OK keeps the
// item under the command's undo name.
TEST_F(AudioEditWindowControllerCommandsTests, MarkupCommandsKeepTheirItemOnlyWhenTheSheetSaysOK)
{
    AudioEditWindowController* controller = openWithFrames();
    select(100, 1000);
    auto counts = [this] {
        const CMediaFileMetadata& metadata = *session().getMediaFileMetadata();
        return std::vector<UInt32>{metadata.getMarkers().getCount(), metadata.getLoops().getCount(),
                                   metadata.getRegions().getCount()};
    };
    const Command commands[] = {&AudioEditWindowController::selectionMark,
                                &AudioEditWindowController::selectionMakeLoop,
                                &AudioEditWindowController::selectionMakeRegion};
    for (Command command : commands) {
        mUI.script({1});
        (controller->*command)();
        EXPECT_TRUE(session().hasRunningAction());
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(counts(), (std::vector<UInt32>{0, 0, 0}));
    EXPECT_EQ(undoName(), "");
    for (Command command : commands) {
        mUI.script({0});
        (controller->*command)();
        ASSERT_TRUE(settle());
    }
    // Marking a selection marks both its edges.
    EXPECT_EQ(counts(), (std::vector<UInt32>{2, 1, 1}));
    EXPECT_EQ(undoName(), "Make Region");
}

TEST_F(AudioEditWindowControllerCommandsTests, SelectAllAndResetSelection)
{
    AudioEditWindowController* controller = openWithFrames(3000);
    session().setSelection(samples(10), samples(20), 1, 2);
    markFields();
    controller->selectAll();
    EXPECT_EQ(start(), 0U);
    EXPECT_EQ(duration(), 3000U);
    EXPECT_EQ(settings().mSelectionChannelCount, 2U);
    EXPECT_EQ(playHead(), 0U);
    EXPECT_TRUE(wasRefreshed());

    markFields();
    controller->resetSelection();
    EXPECT_EQ(duration(), 0U);
    EXPECT_EQ(start(), 0U);
    EXPECT_TRUE(wasRefreshed());
    EXPECT_TRUE(controller->getSelectionStartTextField()->text().isEmpty());
}

// Three steps later and two earlier from a caret leave one sample at the caret; the next step earlier then grows
// the selection on the other side.
TEST_F(AudioEditWindowControllerCommandsTests, KeyboardExtensionShrinksFromTheEdgeItChose)
{
    AudioEditWindowController* controller = openWithFrames(1000);
    select(500, 0);
    for (int press = 0; press < 3; press++)
        controller->extendSelectionLater();
    EXPECT_EQ(start(), 500U);
    EXPECT_EQ(duration(), 3U);
    EXPECT_EQ(controller->getSelectionAnchorSetting(), 1U);
    controller->extendSelectionEarlier();
    controller->extendSelectionEarlier();
    EXPECT_EQ(start(), 500U);
    EXPECT_EQ(duration(), 1U);
    EXPECT_EQ(playHead(), 500U);
    controller->extendSelectionEarlier();
    controller->extendSelectionEarlier();
    EXPECT_EQ(start(), 499U);
    EXPECT_EQ(duration(), 1U);
    EXPECT_EQ(controller->getSelectionAnchorSetting(), 2U);
    EXPECT_EQ(playHead(), 499U);
}

// Each row: a selection, a key, the selection after it and whether the fields were refreshed.
TEST_F(AudioEditWindowControllerCommandsTests, CaretAndExtensionRulesAtTheEdgesOfTheFile)
{
    using C = AudioEditWindowController;
    struct SRow {
        const char* mWhat;
        UInt64 mStart, mDuration;
        UInt32 mKeysBefore;
        Command mCommand;
        UInt64 mNewStart, mNewDuration;
        bool mRefreshed;
    };
    const SRow rows[] = {
            {"left on a caret at 0", 0, 0, 0, &C::movePlayheadEarlier, 0, 0, false},
            {"left on a caret", 10, 0, 0, &C::movePlayheadEarlier, 9, 0, true},
            {"left on a selection", 10, 5, 0, &C::movePlayheadEarlier, 10, 0, true},
            {"right on the last sample", 999, 0, 0, &C::movePlayheadLater, 999, 0, false},
            {"right past the end", 1000, 0, 0, &C::movePlayheadLater, 1000, 0, false},
            {"right before the last sample", 998, 0, 0, &C::movePlayheadLater, 999, 0, true},
            {"right on a selection", 10, 5, 0, &C::movePlayheadLater, 15, 0, true},
            {"earlier at 0, start edge chosen", 0, 0, 1, &C::extendSelectionEarlier, 0, 0, true},
            {"later reaching the end", 900, 100, 0, &C::extendSelectionLater, 900, 100, true},
    };
    AudioEditWindowController* controller = openWithFrames(1000);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.mWhat);
        select(row.mStart, row.mDuration);
        for (UInt32 key = 0; key < row.mKeysBefore; key++)
            (controller->*row.mCommand)();
        markFields();
        (controller->*row.mCommand)();
        EXPECT_EQ(start(), row.mNewStart);
        EXPECT_EQ(duration(), row.mNewDuration);
        EXPECT_EQ(wasRefreshed(), row.mRefreshed);
    }
    // Once a caret, the next press moves it by one sample.
    select(10, 5);
    controller->movePlayheadLater();
    controller->movePlayheadLater();
    EXPECT_EQ(start(), 16U);
}

TEST_F(AudioEditWindowControllerCommandsTests, RegionNavigationNeedsShownRegions)
{
    AudioEditWindowController* controller = openWithFrames(10000);
    settings().mDisplayRegions = true;
    select(5, 0);
    markFields();
    controller->selectNextRegion();
    controller->selectPreviousRegion();
    EXPECT_FALSE(wasRefreshed());

    auto* region = new CRegion;
    region->mStartTime = samples(2000);
    region->mDuration = samples(300);
    session().getMediaFileMetadata()->addRegion(region);
    settings().mDisplayRegions = false;
    controller->selectNextRegion();
    EXPECT_FALSE(wasRefreshed());
    EXPECT_EQ(start(), 5U);

    settings().mDisplayRegions = true;
    for (Command command : {&AudioEditWindowController::selectNextRegion, &AudioEditWindowController::selectNextRegion,
                            &AudioEditWindowController::selectPreviousRegion}) {
        markFields();
        (controller->*command)();
        EXPECT_EQ(start(), 2000U);
        EXPECT_EQ(duration(), 300U);
        EXPECT_TRUE(wasRefreshed());
    }
}

// Single samples at 10 s, 10 min and 3 h, at 48 and 192 kHz: the steps count samples, not seconds.
TEST_F(AudioEditWindowControllerCommandsTests, StepsMoveOneSampleFarIntoLongFiles)
{
    for (Float32 rate : {48000.0F, 192000.0F}) {
        const UInt64 rateCount = (UInt64) rate;
        AudioEditWindowController* controller = openSilence(3 * 3600 * rateCount + rateCount, rate);
        for (UInt64 seconds : {10U, 600U, 3U * 3600U}) {
            UInt64 caret = seconds * rateCount;
            SCOPED_TRACE(std::to_string(rateCount) + " Hz at " + std::to_string(seconds) + " s");
            select(caret, 0);
            controller->movePlayheadLater();
            EXPECT_EQ(start(), caret + 1);
            controller->movePlayheadEarlier();
            controller->movePlayheadEarlier();
            EXPECT_EQ(start(), caret - 1);
            EXPECT_EQ(playHead(), caret - 1);
            controller->movePlayheadLater();
            controller->extendSelectionLater();
            EXPECT_EQ(start(), caret);
            EXPECT_EQ(duration(), 1U);
            controller->extendSelectionEarlier();
            controller->extendSelectionEarlier();
            EXPECT_EQ(start(), caret - 1);
            EXPECT_EQ(duration(), 1U);
        }
        mController.reset();
    }
}

// Each row: units, a typed start and the start the window then holds in a second of 44100 samples, selected from
// 1000 for 400 before. The window refuses no text: what the parser makes of it, limited to the file, is the start;
// only a wrong number of fields is logged. The samples never change.
TEST_F(AudioEditWindowControllerCommandsTests, TypedStartsTakeTheParsersValueWithinTheFile)
{
    struct SRow {
        SInt32 mUnits;
        std::string mText;
        UInt64 mStart;
        size_t mErrors;
    };
    const SInt32 kSeconds = 2;
    const SInt32 kSamples = 4;
    const std::string kDigits(10000, '9');
    const SRow rows[] = {
            {kSeconds, "0.5", 22050, 0},  {kSeconds, "1:2:3:4:5", 0, 1}, {kSeconds, "-1", 0, 0},
            {kSeconds, "abc", 0, 0},      {kSeconds, kDigits, 44099, 0}, {kSeconds, "\xff\xfe" "5", 0, 0},
            {kSamples, "22050", 22050, 0}, {kSamples, "-1", 0, 0},        {kSamples, "abc", 0, 0},
            {kSamples, kDigits, 44099, 0},
    };
    AudioEditWindowController* controller = openWithFrames();
    std::vector<Float32> before = frames();
    QLineEdit* field = controller->getSelectionStartTextField();
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.mText.substr(0, 12) + " in units " + std::to_string(row.mUnits));
        settings().mHUnits = row.mUnits;
        select(1000, 400);
        mStage.mLog.clear();
        // Text that is not UTF-8 reaches the field as Qt decodes it, as a paste would bring it.
        field->setText(QString::fromUtf8(row.mText.data(), (qsizetype) row.mText.size()));
        Q_EMIT field->editingFinished();
        EXPECT_EQ(start(), row.mStart);
        EXPECT_EQ(mStage.mLog.countErrors("setTimeFromString"), row.mErrors);
        EXPECT_FALSE(session().hasRunningAction());
    }
    EXPECT_EQ(frames(), before);
}

// Typing what the field already shows changes nothing: the selection and the edge the keys chose stay.
TEST_F(AudioEditWindowControllerCommandsTests, TypingTheShownTextKeepsTheChosenEdge)
{
    AudioEditWindowController* controller = openWithFrames();
    select(1000, 0);
    controller->extendSelectionLater();
    UInt32 anchor = controller->getSelectionAnchorSetting();
    ASSERT_NE(anchor, 0U);
    for (QLineEdit* field : {controller->getSelectionStartTextField(), controller->getSelectionEndTextField(),
                             controller->getSelectionDurationTextField()}) {
        Q_EMIT field->editingFinished();
        EXPECT_EQ(controller->getSelectionAnchorSetting(), anchor);
    }
    EXPECT_EQ(start(), 1000U);
    EXPECT_EQ(duration(), 1U);
}

// Each row: the editor copied from (its rate and channels) and what pasting over one channel of another stereo
// 44.1 kHz editor asks: another rate only tells, a shorter copy asks and is cancelled. Nothing changes either way.
TEST_F(AudioEditWindowControllerCommandsTests, APasteFromAnotherKindOfEditorChangesNothingWhenRefused)
{
    struct SRow {
        const char* mRate;
        const char* mChannels;
        const char* mKind;
        const char* mKey;
    };
    const SRow rows[] = {
            {"48000", "2", "alert", "AudioEditActionPasteUI.pasteNotSameSampleRate"},
            {"44100", "1", "ask", "AudioEditActionPasteUI.pasteLengthTooShort"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(std::string(row.mRate) + " Hz, " + row.mChannels + " channels");
        std::string source = path("source.wav");
        ASSERT_EQ(sRunProgram({"sox", "-n", "-r", row.mRate, "-b", "16", "-c", row.mChannels, source, "synth",
                               "0.1", "sine", "440"}), 0);
        ASSERT_NE(openFile(source, false), nullptr);
        session().setSelection(samples(0), samples(500), 0xFFFF, 0);
        mController->copy();
        ASSERT_TRUE(settle());
        closeController();

        AudioEditWindowController* controller = openWithFrames(4000);
        std::vector<Float32> before = frames();
        session().setSelection(samples(100), samples(1000), 1, 1);
        mUI.script({1});
        controller->paste();
        ASSERT_TRUE(settle());
        std::vector<EditHarness::SEditRequest> asked = mUI.of(row.mKind);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().mKey, row.mKey);
        EXPECT_EQ(frames(), before);
        EXPECT_EQ(undoName(), "");
        closeController();
    }
}

// A commit whose files cannot be put in place (as in a folder that cannot be written) reports one error and
// keeps the edit: the window's samples, its undo list and its document as they were.
TEST_F(AudioEditWindowControllerCommandsTests, AFailedCommitKeepsTheEdit)
{
    std::string take = path("take.wav");
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", take, "synth", "0.1", "sine", "440"}),
              0);
    std::string original = sReadFile(take);
    AudioEditWindowController* controller = openFile(take, false);
    ASSERT_NE(controller, nullptr);
    controller->actionInvertEntireContent();
    ASSERT_TRUE(settle());
    std::vector<Float32> inverted = frames();
    mStage.mLog.clear();
    CAudioEditActionCommitChanges::setFailingSwapForTesting(1);
    mUI.script({0});
    controller->commitChangesToOriginalFile();
    bool settled = settle();
    CAudioEditActionCommitChanges::setFailingSwapForTesting(0);
    ASSERT_TRUE(settled);
    EXPECT_EQ(mStage.mLog.getErrors().size(), 1U);
    EXPECT_EQ(sReadFile(take), original);
    EXPECT_EQ(frames(), inverted);
    EXPECT_EQ(undoName(), "Invert Entire Content");
    EXPECT_TRUE(session().isDirty());
    EXPECT_EQ(mDelegate.mCloses, 0);
}

} // namespace
