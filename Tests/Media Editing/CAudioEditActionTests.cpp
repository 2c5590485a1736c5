/*
 * Tests the edit action in two ways. The first tests let it run: a stage pumps passes on a
 * controlled clock, each pass calls the action's step, and the end arrives at a listener as 'AEA1'
 * for success or 'AEA2' for failure, where the action is deleted during delivery. The copy, paste
 * and delete tests skip the loop and call the action's services directly on a context with a small
 * file, comparing exact samples and times. The last tests join both through a sheet whose answer
 * sets the next step or fails the action.
 */
#include "CAudioEditAction.h"
#include "CAudioEditActionUI.h"
#include "CClipboard.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CArrayX.h"
#include "ProgramRunner.h"
#include "SEditActionFixtures.h"
#include "SEditHarness.h"
#include "SPasteFixtures.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace EditActionFixtures;
using namespace EditHarness;

namespace {

// The stage with a listener that deletes the action as the session does, inside the delivery.
struct SActionStage {
    // With the clock stopped, time is what the steps add through advance() plus the stage's own
    // 0.05 seconds a pass, so the pass counts in the tests can be worked out.
    SActionStage()
    {
        mContext.mContext.mEventHandler = &mListener;
        mStage.mClock.stop();
    }
    void start(FTestStep step)
    {
        mAction = new CTestAction(&mContext.mContext, std::move(step));
        // Clearing the pointer after the delete keeps the destructor from deleting twice and lets
        // a test check that the action is gone.
        mListener.mAction = [this](const CEvent&) {
            delete mAction;
            mAction = nullptr;
        };
    }
    // Covers a test that leaves before the action ended. The body runs before the members are
    // destroyed, so the context and the interface still exist here.
    ~SActionStage() { delete mAction; }

    // Has to come first: the interface and the listener below are built on it.
    SJobStage mStage{0.05};
    SScriptedEditUI mUI{mStage};
    SEditListener mListener{mStage};
    SEditContext mContext;
    CTestAction* mAction = nullptr;
};

// A step that takes the given seconds of the clock a call and finishes after the calls.
FTestStep sTimedStep(SJobStage& stage, double seconds, int calls, int* counter)
{
    // The step keeps a reference to the stage and a pointer to the counter, so both must outlive
    // the action.
    return [&stage, seconds, calls, counter](SAudioEditActionStepInfo& info, UInt32& status) {
        stage.mClock.advance(seconds);
        info.mDoneCount++;
        info.mTotalCount = (UInt64) calls;
        // Until the last call the status stays as it came in, which asks for another call. With
        // calls = 8 the eighth one finishes.
        if (++*counter >= calls)
            status = CAudioEditAction::kStatusFinished;
        return kNoError;
    };
}

} // namespace

TEST(CAudioEditActionTests, ShowsTheProgressSheetAfterTheFirstSecondThenEveryPass)
{
    SActionStage stage;
    int calls = 0;
    stage.start(sTimedStep(stage.mStage, 0.3, 8, &calls));
    ASSERT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 20));
    // A call outlasts a pass: the sheet from the pass that ends past the first second, then after every pass.
    std::vector<SEditRequest> shows = stage.mUI.of("progress");
    // Three calls take 0.9 seconds by themselves and four take 1.2, so the first sheet shows a
    // count of 4. The eighth call ends the action without a sheet, which leaves 4, 5, 6 and 7.
    ASSERT_EQ(shows.size(), 4u);
    EXPECT_EQ(shows[0].mCurrent, 4);
    EXPECT_EQ(shows[3].mCurrent, 7);
    for (size_t index = 1; index < shows.size(); index++)
        EXPECT_EQ(shows[index].mPass, shows[index - 1].mPass + 1);
    EXPECT_EQ(shows[0].mText, "Testing...");
    EXPECT_EQ(stage.mListener.of('AEA1').size(), 1u);
    // The deleted action hid the sheet it showed.
    EXPECT_EQ(stage.mUI.of("hide").size(), 1u);
}

// Short calls: passes of 15 ms keep the main loop free, and the sheet is refreshed twelve times a second.
TEST(CAudioEditActionTests, ShortStepsRunInShortPassesAndRefreshTheSheetTwelveTimesASecond)
{
    SActionStage stage;
    int calls = 0;
    stage.start(sTimedStep(stage.mStage, 0.005, 600, &calls));
    ASSERT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 1000));
    // Three calls a pass, and a pass of the test's loop lasts 65 ms: the first sheet after about 16 passes, then
    // at the end of the first pass at or past each twelfth of a second by the clock: one or two passes apart,
    // twelve a second over the run rather than one every second pass.
    const double kPass = 0.065;
    // 600 calls at three a pass make 200 passes. Fewer would mean that a pass held the main loop
    // for longer than 15 ms.
    EXPECT_GE(stage.mStage.mPasses, 200);
    std::vector<SEditRequest> shows = stage.mUI.of("progress");
    // A loose lower bound: 200 passes of 65 ms last 13 seconds, which at twelve a second leaves
    // room for over a hundred sheets. It also keeps front(), back() and the division below valid.
    ASSERT_GE(shows.size(), 20u);
    // 16 passes of three calls give 48; the bounds allow 15 to 18 passes.
    EXPECT_GE(shows.front().mCurrent, 45);
    EXPECT_LE(shows.front().mCurrent, 54);
    for (size_t index = 1; index < shows.size(); index++) {
        // A twelfth of a second is about 83 ms, or 1.28 passes, so the gap between sheets
        // alternates between one and two passes.
        EXPECT_GE(shows[index].mPass, shows[index - 1].mPass + 1) << index;
        EXPECT_LE(shows[index].mPass, shows[index - 1].mPass + 2) << index;
    }
    double span = (shows.back().mPass - shows.front().mPass) * kPass;
    // The mean gap hides the alternation. The tolerance lets the whole span be off by one pass, as
    // a sheet can only fall at the end of a pass.
    EXPECT_NEAR(span / (double) (shows.size() - 1), 1.0 / 12.0, kPass / (double) (shows.size() - 1));
}

TEST(CAudioEditActionTests, AnActionDoneWithinOneSecondNeverShowsTheSheet)
{
    SActionStage stage;
    int calls = 0;
    // Three calls of 0.3 seconds stay under the one-second limit.
    stage.start(sTimedStep(stage.mStage, 0.3, 3, &calls));
    ASSERT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 5));
    EXPECT_TRUE(stage.mUI.of("progress").empty());
    // A sheet that was not shown must not be hidden either.
    EXPECT_TRUE(stage.mUI.of("hide").empty());
    EXPECT_EQ(stage.mListener.of('AEA1').size(), 1u);
}

TEST(CAudioEditActionTests, WaitingHidesTheSheetAndParksUntilACompletionSetsTheNextStep)
{
    SActionStage stage;
    int waits = 0;
    stage.start([&](SAudioEditActionStepInfo&, UInt32& status) {
        // Goes past the first second in one call, so the wait begins at a time when a sheet would
        // be due.
        stage.mStage.mClock.advance(1.5);
        waits++;
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    });
    stage.mStage.pump();
    stage.mStage.pump();
    stage.mStage.pump();
    // Three passes but one call: a waiting action is not stepped again until something sets a new
    // step.
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(stage.mListener.hasEnded());
    // Setting a step from outside wakes the parked action, as a sheet's or a job's completion
    // would.
    stage.mAction->setStepProc([](SAudioEditActionContext*, SAudioEditActionStepInfo& info, void*, UInt32& status) {
        info.mSamplesChanged = true;
        info.mContentSaved = true;
        status = CAudioEditAction::kStatusFinished;
        return kNoError;
    }, CString("Next"), nullptr);
    ASSERT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 3));
    std::vector<SEditEvent> ends = stage.mListener.of('AEA1');
    ASSERT_EQ(ends.size(), 1u);
    // Only the flags that were set are sent: changed samples as EAc1 and saved content as EAc7.
    EXPECT_EQ(ends[0].mFlags, (std::vector<std::string>{"EAc1", "EAc7"}));
}

TEST(CAudioEditActionTests, CancellingTheProgressSheetEndsWithAEA2)
{
    SActionStage stage;
    stage.mUI.cancelProgressAtNextShow();
    // This step does not finish by itself, so the cancelled sheet is the one way to end within the
    // ten passes.
    stage.start([&](SAudioEditActionStepInfo&, UInt32&) {
        stage.mStage.mClock.advance(0.5);
        return kNoError;
    });
    ASSERT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 10));
    EXPECT_EQ(stage.mListener.of('AEA2').size(), 1u);
    // The listener deleted the action while the end event was being delivered.
    EXPECT_EQ(stage.mAction, nullptr);
}

TEST(CAudioEditActionTests, SendsEveryFlagInOrder)
{
    SActionStage stage;
    stage.start([](SAudioEditActionStepInfo& info, UInt32& status) {
        info.mSamplesChanged = info.mDurationChanged = info.mSampleRateChanged = info.mMetaInfoChanged = true;
        info.mResetPlayback = info.mSelectionChanged = info.mContentSaved = true;
        status = CAudioEditAction::kStatusFinished;
        return kNoError;
    });
    ASSERT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 3));
    // Seven flags give seven parameters, in a fixed order that the comparison depends on.
    EXPECT_EQ(stage.mListener.of('AEA1')[0].mFlags,
              (std::vector<std::string>{"EAc1", "EAc2", "EAc3", "EAc4", "EAc5", "EAc6", "EAc7"}));
}

// Each of these ends the action inside a call of its own; the listener deletes it there.
TEST(CAudioEditActionTests, EndsInsideItsOwnCallsTouchNothingDeleted)
{
    struct SCase {
        const char* mName;
        OSType mEnd;
        // Makes the step from the address of the stage's pointer instead of the action itself,
        // since the action does not exist when the table is built.
        FTestStep (*mStep)(CTestAction** action);
    };
    const SCase cases[] = {
            {"immediate completion", 'AEA1', [](CTestAction**) -> FTestStep {
                return [](SAudioEditActionStepInfo&, UInt32& status) {
                    status = CAudioEditAction::kStatusFinished;
                    return kNoError;
                };
            }},
            {"failure inside a step", 'AEA2', [](CTestAction** action) -> FTestStep {
                return [action](SAudioEditActionStepInfo&, UInt32& status) {
                    (*action)->finishWithFailure();
                    // The listener has deleted the action by now and set the pointer to null, so
                    // nothing may go through *action again. Waiting also keeps the step from
                    // reporting a second end.
                    status = CAudioEditAction::kStatusWaiting;
                    return kNoError;
                };
            }},
            {"error result", 'AEA2', [](CTestAction**) -> FTestStep {
                // A result other than kNoError ends the action as a failure, without the step
                // setting a status.
                return [](SAudioEditActionStepInfo&, UInt32&) { return CAudioEditAction::kNoEditInfoError; };
            }},
            {"completion inside the sheet's call", 'AEA1', [](CTestAction** action) -> FTestStep {
                // The next step is set while the current one is still running, as when a sheet
                // answers at once. The waiting status returned afterwards must not park the action
                // over the step it has just been given.
                return [action](SAudioEditActionStepInfo&, UInt32& status) {
                    (*action)->setStepProc([](SAudioEditActionContext*, SAudioEditActionStepInfo&, void*,
                                              UInt32& next) {
                        next = CAudioEditAction::kStatusFinished;
                        return kNoError;
                    }, CString(), nullptr);
                    status = CAudioEditAction::kStatusWaiting;
                    return kNoError;
                };
            }},
    };
    for (const SCase& testCase : cases) {
        SActionStage stage;
        stage.start(FTestStep());
        // The empty step from start() is replaced before any pass is pumped, so it is not called.
        stage.mAction->mStep = testCase.mStep(&stage.mAction);
        EXPECT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 5)) << testCase.mName;
        // Counts events of every kind: an action that reported both a failure and a completion
        // would show up here as 2.
        ASSERT_EQ(stage.mListener.mEvents.size(), 1u) << testCase.mName;
        EXPECT_EQ(stage.mListener.mEvents[0].mKind, testCase.mEnd) << testCase.mName;
        EXPECT_EQ(stage.mAction, nullptr) << testCase.mName;
    }
}

// MARK: Copy and paste

namespace {

// An action over the context that never runs a step: the services are called directly.
std::unique_ptr<CTestAction> sQuietAction(SEditContext& context)
{
    // The action holds a pointer into the context, so the context must outlive it.
    return std::make_unique<CTestAction>(&context.mContext, [](SAudioEditActionStepInfo&, UInt32& status) {
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    });
}

// Takes the same path as a real copy: the range first, then the markup inside it, then the samples
// in steps, and last the packed data. It uses EXPECT because gtest's ASSERT macros need a function
// that returns void.
CData sCopy(SEditContext& context, UInt32 rangeKind)
{
    auto action = sQuietAction(context);
    action->setRange(rangeKind);
    action->extractSelectionMetaInfo();
    UInt32 status = 0;
    // The limit of 100 calls keeps a copy that does not finish from hanging the test.
    for (int call = 0; (status != CAudioEditAction::kStatusFinished) && (call < 100); call++)
        EXPECT_EQ(action->copySamplesStep(status), kNoError);
    CData data;
    EXPECT_EQ(action->copyToCData(data), kNoError);
    CData again;
    // Packing a second time must give identical bytes, which shows that the first call did not use
    // up or change what was copied.
    EXPECT_EQ(action->copyToCData(again), kNoError);
    EXPECT_TRUE(data == again);
    return data;
}

// What python's plistlib reads: the keys, the numbers, the samples as hex and the marker times.
std::string sReadWithPlistlib(const CData& data)
{
    STemporaryFolder folder("editinfo");
    std::string path = folder.mPath + "/info.plist";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before python opens it.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data.getBytePtr()), data.getSize());
    std::string output;
    // An outside reader proves that the data is a real property list and not just something the
    // action itself can read back. The first line printed has the keys, rate, channel count,
    // bitmap and hex samples; the second has the markup's keys and the marker times, or a whole
    // marker if it has no time.
    int status = sRunProgram({"python3", "-c",
            "import plistlib,sys\n"
            "d=plistlib.load(open(sys.argv[1],'rb'))\n"
            "print(sorted(d.keys()), repr(d['sampleRate']), d['channelCount'], d['channelBitmap'], d['samples'].hex())\n"
            "m=d.get('metaInfo',{})\n"
            "print(sorted(m.keys()), [x.get('time', x) for x in m.get('markers', [])])\n", path}, &output);
    EXPECT_EQ(status, 0);
    return output;
}

void sFill(SEditContext& context, const std::vector<Float32>& samples)
{
    // The samples are interleaved. A failed ASSERT here leaves this helper but not the test that
    // called it.
    ASSERT_EQ(sInsertFrames(*context.mFile, samples, 0), kNoError);
}

} // namespace

TEST(CAudioEditActionTests, EditInfoIsABinaryPropertyListOfBigEndianFloats)
{
    SEditContext context;
    sFill(context, {0.5f, -0.25f, 1.0f, 0.0f, -1.0f, 0.125f});
    std::string read = sReadWithPlistlib(sCopy(context, CAudioEditAction::kRangeAll));
    // Six floats on two channels make three frames. 0.5 is 3f000000 with its high byte first,
    // whatever the machine's own byte order. Without markup there is no metaInfo key, hence the
    // two empty lists.
    EXPECT_EQ(read, "['channelBitmap', 'channelCount', 'sampleRate', 'samples'] 44100.0 2 3 "
                    "3f000000be8000003f80000000000000bf8000003e000000\n[] []\n");
}

TEST(CAudioEditActionTests, EditInfoKeepsTheMarkupInsideTheRangeRelativeToIt)
{
    SEditContext context;
    sFill(context, std::vector<Float32>(20, 0.25f));
    for (UInt64 frame : {2, 3, 6}) {
        auto* marker = new CMarker;
        marker->mTime = context.samples(frame);
        context.mMetadata.addMarker(marker);
    }
    // Frames 2 to 5: the markers on the edges stay out.
    context.mSettings.mSelectionStartTime = context.samples(2);
    context.mSettings.mSelectionDuration = context.samples(4);
    std::string read = sReadWithPlistlib(sCopy(context, CAudioEditAction::kRangeSelection));
    ASSERT_NE(read.find("\n['markers'] "), std::string::npos) << read;
    // The marker at 3 is stored relative to the range's start: 3 - 2 = 1.
    EXPECT_NE(read.find("'sampleCount': 1"), std::string::npos) << read;
    // The marker at 6 lies on the range's end and would have become 6 - 2 = 4.
    EXPECT_EQ(read.find("'sampleCount': 4"), std::string::npos) << read;
}

TEST(CAudioEditActionTests, EditInfoOfOneChannelHoldsOnlyItAndSilenceAsZeros)
{
    SEditContext context;
    sFill(context, {0.5f, -0.25f, 1.0f, 0.0f});
    // Two silent frames between the two filled ones make a file of four frames. The copy has to
    // write them out as zeros rather than skip them.
    ASSERT_EQ(context.mFile->insertSilence(1, 2), kNoError);
    context.mSettings.mSelectionStartTime = context.samples(0);
    context.mSettings.mSelectionDuration = context.samples(4);
    context.mSettings.mSelectionChannelCount = 1;
    context.mSettings.mSelectionChannelBitmap = 2;
    std::string read = sReadWithPlistlib(sCopy(context, CAudioEditAction::kRangeSelectionChannels));
    // Bitmap 2 is the second channel alone: -0.25 is be800000, followed by two silent frames and
    // the stored 0.0. The bitmap is kept as 2, not moved down to 1.
    EXPECT_NE(read.find(" 44100.0 1 2 be800000000000000000000000000000\n"), std::string::npos) << read;
}

TEST(CAudioEditActionTests, EditInfoCopiesOnlyChannelsTheFileHas)
{
    SEditContext context(1);
    sFill(context, {0.5f, -0.25f});
    context.mSettings.mSelectionStartTime = context.samples(0);
    context.mSettings.mSelectionDuration = context.samples(2);
    // Asks for two channels of a mono file. The copied count and bitmap must both shrink to 1, so
    // that they agree with the samples.
    context.mSettings.mSelectionChannelCount = 2;
    context.mSettings.mSelectionChannelBitmap = 3;
    std::string read = sReadWithPlistlib(sCopy(context, CAudioEditAction::kRangeSelectionChannels));
    EXPECT_NE(read.find(" 44100.0 1 1 3f000000be800000\n"), std::string::npos) << read;
}

TEST(CAudioEditActionTests, UnreadableEditInfoIsRefused)
{
    struct SCase {
        const char* mName;
        std::function<void(CDictionaryX&)> mChange;
    };
    // Each case breaks one entry of a valid dictionary. 65 is one more than the bits of the 64-bit
    // channel bitmap, and 65537 would turn into a valid 1 if it were cut to 16 bits before the
    // check. NaN needs care because every ordered comparison with it is false. Ten bytes are not a
    // whole number of frames, as a frame of two floats takes 8.
    const SCase cases[] = {
            {"count 0", [](CDictionaryX& d) { d.setUInt16(CString("channelCount"), 0); }},
            {"count 65", [](CDictionaryX& d) { d.setUInt16(CString("channelCount"), 65); }},
            {"count 65537", [](CDictionaryX& d) { d.setUInt32(CString("channelCount"), 65537); }},
            {"count missing", [](CDictionaryX& d) { d.removeKey(CString("channelCount")); }},
            {"rate 0", [](CDictionaryX& d) { d.setFloat32(CString("sampleRate"), 0.0f); }},
            {"rate NaN", [](CDictionaryX& d) { d.setFloat64(CString("sampleRate"), std::nan("")); }},
            {"rate -1", [](CDictionaryX& d) { d.setFloat32(CString("sampleRate"), -1.0f); }},
            {"rate inf", [](CDictionaryX& d) {
                d.setFloat64(CString("sampleRate"), std::numeric_limits<Float64>::infinity());
            }},
            {"10 bytes at 2 channels", [](CDictionaryX& d) { d.setData(CString("samples"), CData(10u)); }},
    };
    for (const SCase& testCase : cases) {
        CDictionaryX dictionary;
        dictionary.setFloat32(CString("sampleRate"), 44100.0f);
        dictionary.setUInt16(CString("channelCount"), 2);
        dictionary.setUInt64(CString("channelBitmap"), 3);
        // The valid base: 16 bytes are two frames of two channels.
        dictionary.setData(CString("samples"), CData(16u));
        testCase.mChange(dictionary);
        CAudioEditAction action;
        // Taking the data in succeeds even with bad contents; the refusal comes from the getters
        // below.
        EXPECT_EQ(action.setEditInfoFromCData(dictionary.getBinaryPropertyListData()), kNoError);
        UInt64 frames = 0;
        // Asked without a place for the frame count and then with one, since the check must not
        // depend on which results the caller wants.
        EXPECT_EQ(action.getEditInfoFormat(nullptr, nullptr, nullptr, nullptr), CAudioEditAction::kNoEditInfoError)
                << testCase.mName;
        EXPECT_EQ(action.getEditInfoFormat(nullptr, nullptr, nullptr, &frames), CAudioEditAction::kNoEditInfoError)
                << testCase.mName;
        EXPECT_EQ(action.getEditInfoSamples(nullptr, nullptr, nullptr, nullptr, nullptr),
                  CAudioEditAction::kNoEditInfoError) << testCase.mName;
    }
    // An action that was given no data at all answers with the same error.
    CAudioEditAction nothingRead;
    EXPECT_EQ(nothingRead.getEditInfoFormat(nullptr, nullptr, nullptr, nullptr), CAudioEditAction::kNoEditInfoError);
    CAudioEditAction garbage;
    garbage.setEditInfoFromCData(CData("not a property list", 19));
    EXPECT_EQ(garbage.getEditInfoFormat(nullptr, nullptr, nullptr, nullptr), CAudioEditAction::kNoEditInfoError);
}

TEST(CAudioEditActionTests, AnEmptyClipboardHasNoEditInfo)
{
    CData other("x", 1);
    // The clipboard is not empty here, but what it holds is of another type, which must count as
    // having no edit info.
    ASSERT_EQ(CClipboard::putDataOnClipboard(other, CString("org.sonarium.other"), CClipboard::mClipboardName),
              kNoError);
    CAudioEditAction action;
    EXPECT_EQ(action.pasteFromClipboard(), CAudioEditAction::kEmptyClipboardError);
}

TEST(CAudioEditActionTests, CopiedAudioReadsBackThroughTheClipboard)
{
    SEditContext context;
    sFill(context, {0.5f, -0.25f, 1.0f, 0.0f, -1.0f, 0.125f});
    {
        // The copying action is gone before the paste begins, so the samples read below can only
        // have come through the clipboard.
        auto action = sQuietAction(context);
        action->setRange(CAudioEditAction::kRangeAll);
        UInt32 status = 0;
        // Three frames fit in a single step, so no loop is needed.
        ASSERT_EQ(action->copySamplesStep(status), kNoError);
        ASSERT_EQ(action->copyToClipboard(), kNoError);
    }
    CAudioEditAction action;
    ASSERT_EQ(action.pasteFromClipboard(), kNoError);
    Float32 rate = 0;
    UInt16 channels = 0;
    UInt64 bitmap = 0, frames = 0;
    ASSERT_EQ(action.getEditInfoFormat(&rate, &channels, &bitmap, &frames), kNoError);
    EXPECT_EQ(rate, 44100.0f);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bitmap, 3u);
    EXPECT_EQ(frames, 3u);
    const Float32* samples = nullptr;
    UInt64 bytes = 0;
    ASSERT_EQ(action.getEditInfoSamples(&samples, &bytes, nullptr, nullptr, nullptr), kNoError);
    // The length is in bytes: 24 / 4 = 6 floats. They compare equal as ordinary floats, so the
    // stored byte order has been undone on reading.
    EXPECT_EQ(std::vector<Float32>(samples, samples + bytes / 4),
              (std::vector<Float32>{0.5f, -0.25f, 1.0f, 0.0f, -1.0f, 0.125f}));
}

namespace {

// Pastes an info of the given channels and samples into the context's file at 0.
void sPaste(SEditContext& context, UInt16 channels, UInt64 bitmap, const std::vector<Float32>& samples,
            int* calls = nullptr)
{
    CDictionaryX dictionary = PasteFixtures::sEditInfo(channels, bitmap, samples);
    auto action = sQuietAction(context);
    ASSERT_EQ(action->setEditInfoFromCData(dictionary.getBinaryPropertyListData()), kNoError);
    // The paste takes its target channels from the step info, so these must be set before the
    // first step.
    action->getStepInfo().mChannelCount = channels;
    action->getStepInfo().mChannelBitmap = bitmap;
    // Order matters: the steps write into the storage opened here, and the frames enter the file
    // only with insertWrittenSamples() after the last step.
    ASSERT_EQ(context.mFile->prepareForWrite(), kNoError);
    UInt32 status = 0;
    int count = 0;
    // Stops a paste that does not finish; an ordinary one ends long before 1000 calls.
    while ((status != CAudioEditAction::kStatusFinished) && (count < 1000)) {
        ASSERT_EQ(action->pasteSamplesStep(status), kNoError);
        count++;
    }
    if (calls != nullptr)
        *calls = count;
    ASSERT_EQ(context.mFile->insertWrittenSamples(0), kNoError);
}

} // namespace

TEST(CAudioEditActionTests, PastingTwoChannelsIntoTheFirstAndThirdOfFourZerosTheOthers)
{
    SEditContext context(4);
    sPaste(context, 2, 0b101, {0.5f, -0.5f, 0.25f, -0.25f});
    // The bits of 0b101 are channels one and three. The first pasted frame {0.5, -0.5} becomes
    // {0.5, 0, -0.5, 0}.
    EXPECT_EQ(sFrames(*context.mFile), (std::vector<Float32>{0.5f, 0, -0.5f, 0, 0.25f, 0, -0.25f, 0}));
}

TEST(CAudioEditActionTests, PastingManyBuffersKeepsEveryFrame)
{
    SEditContext context(2);
    // Each sample has its own value, an integer over a power of two that Float32 holds exactly, so
    // a lost, repeated or swapped frame breaks the comparison.
    std::vector<Float32> samples(2 * 5000);
    for (size_t index = 0; index < samples.size(); index++)
        samples[index] = (Float32) index / 16384.0f;
    int calls = 0;
    sPaste(context, 2, 0b11, samples, &calls);
    EXPECT_EQ(sFrames(*context.mFile), samples);
    // 5000 frames in three calls: the number depends on how many frames the paste moves at a time,
    // so a new buffer size changes it.
    EXPECT_EQ(calls, 3);
}

TEST(CAudioEditActionTests, PastingAnEmptySamplesBlockCompletesAtOnce)
{
    // Tried with all channels and with one of two, where the samples have to be spread over the
    // file's channels. The popcount keeps the channel count in step with the bitmap: 2 and 1.
    for (UInt64 bitmap : {0b11ULL, 0b10ULL}) {
        SEditContext context(2);
        int calls = 0;
        sPaste(context, (UInt16) std::popcount(bitmap), bitmap, {}, &calls);
        EXPECT_EQ(calls, 1);
        // Inserting after a paste that wrote nothing must succeed and leave the file empty.
        EXPECT_EQ(context.mFile->getDuration().getSampleCount(), 0u);
    }
}

// MARK: Deleting

TEST(CAudioEditActionTests, DeletingARangeUpdatesTheMarkupThePlayHeadAndTheView)
{
    SEditContext context(1);
    sFill(context, std::vector<Float32>(100, 0.5f));
    auto marker = [&](UInt64 frame) {
        auto* item = new CMarker;
        item->mTime = context.samples(frame);
        context.mMetadata.addMarker(item);
    };
    marker(5);
    marker(10);
    marker(15);
    marker(20);
    marker(60);
    auto* region = new CRegion;
    // Frames 12 to 15, wholly inside the deleted range, so the region goes.
    region->mStartTime = context.samples(12);
    region->mDuration = context.samples(3);
    context.mMetadata.addRegion(region);
    context.mSettings.mPlayHeadCurrentTime = context.samples(14);
    context.mSettings.mViewWindowStartTime = context.samples(50);
    context.mSettings.mViewWindowDuration = context.samples(50);
    auto action = sQuietAction(context);
    // Deletes frames 10 to 19. The three flags turn on the updates of the markup, the play head
    // and the view that are checked below.
    ASSERT_EQ(action->deleteSamples(context.samples(10), context.samples(10), &context.mContext, true, true, true),
              kNoError);
    std::vector<UInt64> times;
    for (CMarker* item : context.mMetadata.getMarkers())
        times.push_back(item->mTime.getSampleCount());
    // At the start stays; inside goes; at the end and after move back.
    EXPECT_EQ(times, (std::vector<UInt64>{5, 10, 10, 50}));
    EXPECT_EQ(context.mMetadata.getRegions().getCount(), 0u);
    // The play head stood at 14, inside the deleted range, and lands on its start.
    EXPECT_EQ(context.mSettings.mPlayHeadCurrentTime.getSampleCount(), 10u);
    // The view moves back by the deleted length, 50 - 10 = 40, and keeps its width, since 40 + 50
    // just fits the 90 frames left.
    EXPECT_EQ(context.mSettings.mViewWindowStartTime.getSampleCount(), 40u);
    EXPECT_EQ(context.mSettings.mViewWindowDuration.getSampleCount(), 50u);
    EXPECT_EQ(context.mFile->getDuration().getSampleCount(), 90u);
}

TEST(CAudioEditActionTests, AViewLongerThanTheShortenedFileStartsAtZero)
{
    SEditContext context(1);
    sFill(context, std::vector<Float32>(100, 0.5f));
    context.mSettings.mViewWindowStartTime = context.samples(10);
    context.mSettings.mViewWindowDuration = context.samples(95);
    auto action = sQuietAction(context);
    ASSERT_EQ(action->deleteSamples(context.samples(0), context.samples(20), &context.mContext, true, true, false),
              kNoError);
    EXPECT_EQ(context.mSettings.mViewWindowStartTime.getSampleCount(), 0u);
    // 100 - 20 leaves 80 frames, fewer than the view's 95, so the view is cut to the whole file.
    EXPECT_EQ(context.mSettings.mViewWindowDuration.getSampleCount(), 80u);
}

TEST(CAudioEditActionTests, AFailedDeleteChangesNothing)
{
    SEditContext context(1);
    sFill(context, std::vector<Float32>(10, 0.5f));
    auto* item = new CMarker;
    item->mTime = context.samples(8);
    context.mMetadata.addMarker(item);
    auto action = sQuietAction(context);
    // The range starts at 20 in a file of 10 frames. The delete has to fail before it touches the
    // markup, or the marker at 8 would no longer match the audio.
    EXPECT_NE(action->deleteSamples(context.samples(20), context.samples(5), &context.mContext, true, true, true),
              kNoError);
    EXPECT_EQ(item->mTime.getSampleCount(), 8u);
    EXPECT_EQ(context.mFile->getDuration().getSampleCount(), 10u);
}

// MARK: Sheets

namespace {

// Asks a sheet in its first step; the answer finishes or fails the action.
FTestStep sAskingStep(CTestAction** action)
{
    // Reads the action through the pointer's address when the step runs, so the step can be made
    // before the action is assigned.
    return [action](SAudioEditActionStepInfo&, UInt32& status) {
        CAudioEditActionUI::showSheet((*action)->getContext()->mUIInfo, CString("AudioEditActionTestUI"),
                                      [](void* userData, UInt32 answer) {
            // The callback captures nothing, so the action travels as user data. It must still
            // exist when the answer arrives.
            auto* self = static_cast<CTestAction*>(userData);
            // 0 finishes the action by way of one more step; any other answer fails it.
            if (answer != 0) {
                self->finishWithFailure();
                return;
            }
            self->setStepProc([](SAudioEditActionContext*, SAudioEditActionStepInfo&, void*, UInt32& next) {
                next = CAudioEditAction::kStatusFinished;
                return kNoError;
            }, CString(), nullptr);
        }, *action);
        // Parks the action until the sheet's answer sets a step or ends it.
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    };
}

} // namespace

TEST(CAudioEditActionTests, ASheetAnswersThroughItsCompletion)
{
    for (UInt32 answer : {0u, 1u}) {
        SActionStage stage;
        stage.mUI.script({answer});
        stage.start(FTestStep());
        stage.mAction->mStep = sAskingStep(&stage.mAction);
        ASSERT_TRUE(stage.mStage.pumpUntil([&] { return stage.mListener.hasEnded(); }, 10));
        // The scripted answer decides the end: 0 gives 'AEA1' and 1 gives 'AEA2'.
        EXPECT_EQ(stage.mListener.mEvents[0].mKind, (answer == 0) ? 'AEA1' : 'AEA2');
        ASSERT_EQ(stage.mUI.of("ask").size(), 1u);
        EXPECT_EQ(stage.mUI.of("ask")[0].mKey, "AudioEditActionTestUI");
    }
}

TEST(CAudioEditActionTests, WithoutAnInterfaceASheetIsCancelledOnTheNextPass)
{
    // Built by hand instead of with SActionStage, which would install a scripted interface.
    SJobStage stage;
    SEditListener listener(stage);
    SEditContext context;
    context.mContext.mEventHandler = &listener;
    CTestAction* action = new CTestAction(&context.mContext, FTestStep());
    action->mStep = sAskingStep(&action);
    listener.mAction = [&](const CEvent&) {
        delete action;
        action = nullptr;
    };
    ASSERT_TRUE(stage.pumpUntil([&] { return listener.hasEnded(); }, 5));
    // With nobody to show the sheet, its completion gets a cancelling answer, and the step's
    // callback turns that into a failure.
    EXPECT_EQ(listener.mEvents[0].mKind, CAudioEditAction::kFailedKind);
    EXPECT_EQ(action, nullptr);

    // An action that goes while its cancel waits is not touched.
    action = new CTestAction(&context.mContext, FTestStep());
    action->mStep = sAskingStep(&action);
    // One pass runs the step and asks for the sheet. The action is deleted before the cancel
    // arrives, and the two passes that follow give the cancel time to do so.
    stage.pump();
    delete action;
    action = nullptr;
    stage.pump();
    stage.pump();
    // Still the one event of the first action: the late cancel reported nothing for the deleted
    // one.
    EXPECT_EQ(listener.mEvents.size(), 1u);
}
