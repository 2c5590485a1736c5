/*
 * Runs the session's spot action from startSpot() to its end and checks what the receiving program
 * would have got. SSpotStage fills a session with known audio and stands in for the receiver
 * through mTransport: each 'Sd2a' event is answered at once, and its file is decoded by sox and
 * stored in mSpotted. A test sets a selection or region, starts the spot, pumps with settle(),
 * then compares names, lengths and sample values. The two channels hold different constants, so
 * one sample tells which channel was sent. SWaitingSpotterUI serves the case where the spotter
 * stays stuck on an alert.
 */
#include "CAudioEditSession.h"
#include "CFolderX.h"
#include "CMediaFileMetadata.h"
#include "CMediaStartUp.h"
#include "CPreferences.h"
#include "CRegionSpotter.h"
#include "ProgramRunner.h"
#include "RegionSpotterUI.h"
#include "SEditHarness.h"
#include "../Media Processors/SRecordingAETransport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace EditHarness;

namespace {

namespace fs = std::filesystem;

std::string sTemporaryPath()
{
    return sText(CFolderX::getTemporaryFolder()->getPath());
}

const auto sPathOfURL = SRecordingAETransport::sPathOfURL;
const auto sValue = SRecordingAETransport::sValue;

// One region Pro Tools got: the name sent, the file's samples (16-bit, first channel) and its length.
struct SSpotted {
    std::string mName;
    // Frames between the event's 'Star' and 'Stop' values, kept apart from the decoded samples so
    // that a test can check one against the other.
    int32_t mLength;
    std::vector<int16_t> mSamples;
};

// The spotter's window: records its alerts and never dismisses them.
class SWaitingSpotterUI : public CRegionSpotterUIInterface {
public:
    // The interface is one global slot: it is set here and cleared in the destructor, so two of
    // these objects must not overlap.
    SWaitingSpotterUI() { RegionSpotterUI::setInterface(this); }
    ~SWaitingSpotterUI() override { RegionSpotterUI::setInterface(nullptr); }

    void retainObjects(const SRegionSpotterUIInfo&) override {}
    void releaseObjects(const SRegionSpotterUIInfo&) override {}
    void hideSheet(const SRegionSpotterUIInfo&) override {}
    // Only the prompt's key is kept. The spotter passed in gets no answer, which leaves it waiting
    // for as long as the test runs.
    void showAlert(const SRegionSpotterUIInfo&, CRegionSpotter&, const SRegionSpotterPrompt& prompt) override
    {
        mPrompts.push_back(sText(prompt.mKey));
    }

    std::vector<std::string> mPrompts;
};

// Two seconds of stereo, 0.25 on the left and -0.5 on the right; Pro Tools takes each file it is sent.
struct SSpotStage : SEditSessionStage {
    // passStep is the clock time in seconds that each pass adds; 0.0 makes a clock that stands
    // still.
    explicit SSpotStage(double passStep = 0.05) : SEditSessionStage(sNewSession, passStep)
    {
        // The WAVE writer.
        CMediaStartUp::run();
        std::vector<Float32> samples;
        for (int frame = 0; frame < 88200; frame++)
            samples.insert(samples.end(), {0.25f, -0.5f});
        EXPECT_EQ(sInsertFrames(file(), samples, 0), kNoError);
        // Remembers what the temporary folder holds once the audio is in place, so that the
        // destructor deletes just the files that turn up later.
        for (const auto& entry : fs::directory_iterator(sTemporaryPath()))
            mBefore.insert(entry.path().string());
        // Plays the receiving program. An 'Sd2a' event is recorded and answered with 0; any other
        // event gets mOtherStatus, which a test can set to make those requests fail.
        mTransport.mReply = [this](const Host::SAEDescriptor& event, Host::SAEDesc*) {
            if (event.mEventClass != 'Sd2a')
                return mOtherStatus;
            fs::path path = sPathOfURL(event.findParameter('FILE')->mBytes);
            // The region is a record nested in the event, with its own 'Name', 'Star' and 'Stop'
            // parameters.
            const Host::SAEDescriptor& region = *event.findParameter('Rgn ');
            const Host::SAEDescriptor* name = region.findParameter('Name');
            std::string raw;
            // The file is read while the event is being answered, so the test does not depend on
            // it still existing after the spot. sox writes headerless signed 16-bit samples, two
            // bytes each, hence the division by 2 below.
            EXPECT_EQ(sRunProgram({"sox", path.string(), "-t", "s16", "-"}, &raw), 0);
            std::vector<int16_t> values(raw.size() / 2);
            std::memcpy(values.data(), raw.data(), values.size() * 2);
            mSpotted.push_back({std::string(name->mBytes.begin(), name->mBytes.end()),
                                sValue(region, 'Stop') - sValue(region, 'Star'), values});
            return 0;
        };
    }
    ~SSpotStage()
    {
        // Spares directories and the files recorded in mBefore.
        for (const auto& entry : fs::directory_iterator(sTemporaryPath()))
            if (entry.is_regular_file() && (mBefore.count(entry.path().string()) == 0))
                fs::remove(entry.path());
        // Both preferences outlive the stage, so they are removed to keep one test's spot from
        // steering the next.
        CPreferences::remove(CRegionSpotter::kProToolsWillCopyFilesPref);
        CPreferences::remove(CRegionSpotter::getProToolsFileStorageFolderPathPref());
    }

    std::set<std::string> mBefore;
    SRecordingAETransport mTransport;
    std::vector<SSpotted> mSpotted;
    // The answer to every other event.
    int32_t mOtherStatus = 0;
    int mWindowObject = 0;
    // The address of a plain int fills both object pointers; the tests need a non-null value
    // there, not a real window.
    SRegionSpotterUIInfo mSpotterUIInfo{&mWindowObject, &mWindowObject};
};

} // namespace

TEST(CAudioEditActionSpotTests, ARegionGoesUnderItsNameOnTheSelectedChannels)
{
    SSpotStage stage;
    auto* region = new CRegion;
    region->mName = CString("Kick");
    region->mStartTime = stage.samples(1000);
    region->mDuration = stage.samples(20000);
    stage.mSession->getMediaFileMetadata()->addRegion(region);
    // An empty selection at 0 with a count of 1 and bitmap 0x2 picks the second channel alone. The
    // range comes from the region, 1000 to 21000, not from this selection.
    stage.mSession->setSelection(stage.samples(0), stage.samples(0), 1, 0x2);
    stage.mSession->startSpot(kRegionSpotterDestinationProTools, 0, region, &stage.mSpotterUIInfo, true);
    // Has to be asked before settle(), while the action is still running.
    EXPECT_FALSE(stage.mSession->isRunningActionUndoable());
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.mSpotted.size(), 1u);
    EXPECT_EQ(stage.mSpotted[0].mName, "Kick");
    EXPECT_EQ(stage.mSpotted[0].mLength, 20000);
    ASSERT_EQ(stage.mSpotted[0].mSamples.size(), 20000u);
    // The right channel: -0.5 * 32768 = -16384. The left one would give 8192.
    EXPECT_EQ(stage.mSpotted[0].mSamples[0], -16384);
    std::vector<SEditEvent> ends = stage.mWindow.of(CAudioEditAction::kFinishedKind);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].mFlags.empty());
    // A spot leaves the audio as it was, so no undo entry may appear.
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
}

TEST(CAudioEditActionSpotTests, WithoutARegionTheSelectionOrTheEntireContentGoesAsRegion)
{
    // mSelectionOnly is the last argument of startSpot(). The selection counts just when that is
    // true and its length is not 0; the other two cases send all 88200 frames.
    struct SCase {
        const char* mName;
        UInt64 mSelection;
        bool mSelectionOnly;
        int32_t mLength;
    };
    for (const SCase& test : {SCase{"selection", 30000, true, 30000}, SCase{"empty selection", 0, true, 88200},
                              SCase{"entire content asked", 30000, false, 88200}}) {
        SCOPED_TRACE(test.mName);
        SSpotStage stage;
        stage.mSession->setSelection(stage.samples(5000), stage.samples(test.mSelection), 0xFFFF, 0);
        stage.mSession->startSpot(kRegionSpotterDestinationProTools, 0, nullptr, &stage.mSpotterUIInfo,
                                 test.mSelectionOnly);
        ASSERT_TRUE(stage.settle());
        // One mono file per channel.
        ASSERT_EQ(stage.mSpotted.size(), 2u);
        for (const SSpotted& spotted : stage.mSpotted) {
            // The name used when no region is passed.
            EXPECT_EQ(spotted.mName, "Region");
            EXPECT_EQ(spotted.mLength, test.mLength);
        }
        // 0.25 * 32768 = 8192, so the first file is the left channel, and reading the last sample
        // shows that the audio reaches the file's end.
        EXPECT_EQ(stage.mSpotted[0].mSamples.back(), 8192);
        EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFinishedKind).size(), 1u);
    }
}

TEST(CAudioEditActionSpotTests, AFrozenClockStillEnds)
{
    // No time passes between passes, so the action must reach its end by the work done and not by
    // elapsed seconds. The large pass limit below bounds the test if it does not.
    SSpotStage stage(0.0);
    stage.mSession->selectAll();
    stage.mSession->startSpot(kRegionSpotterDestinationProTools, 0, nullptr, &stage.mSpotterUIInfo, false);
    ASSERT_TRUE(stage.settle(100000));
    EXPECT_EQ(stage.mSpotted.size(), 2u);
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFinishedKind).size(), 1u);
}

TEST(CAudioEditActionSpotTests, CancellingTheProgressSheetAfterASecondEndsIt)
{
    // Declared before the stage and so destroyed after it: the interface stays registered while
    // the session is torn down.
    SWaitingSpotterUI spotterUI;
    SSpotStage stage(0.25);
    stage.mOtherStatus = -1;
    // Logic cannot be asked its rate: the spotter waits on its alert.
    stage.mUI.cancelProgressAtNextShow();
    stage.mSession->startSpot(kRegionSpotterDestinationLogic, 0, nullptr, &stage.mSpotterUIInfo, false);
    ASSERT_TRUE(stage.settle(100));
    std::vector<SEditRequest> sheets = stage.mUI.of("progress");
    ASSERT_FALSE(sheets.empty());
    EXPECT_EQ(sheets[0].mText, "Preparing audio...");
    // Passes of 0.25 seconds need four to fill the first second, before which no sheet may show.
    EXPECT_GE(sheets[0].mPass, 4);
    // A cancelled spot is reported as a failure, with a single end event.
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 1u);
    EXPECT_FALSE(spotterUI.mPrompts.empty());
    EXPECT_TRUE(stage.mSpotted.empty());
}
