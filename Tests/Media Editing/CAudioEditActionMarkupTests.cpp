/*
 * Checks how an edit session changes its markup, that is fades, loops, markers and regions: which
 * item a selection denotes, deleting it, editing one through its property sheet, and the default
 * names that new items get. A test scripts the sheet's answer first, where 0 confirms, 1 cancels
 * and 2 removes the item, then starts the action and settles the stage before it looks at the
 * markup, the end events and the undo name. The undo state is saved when the action starts and
 * dropped again if the sheet is cancelled. The sources of default names are shared between
 * sessions, so SPropertiesStage resets them around each test that uses it.
 */
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionDeleteMetaInfo.h"
#include "CAudioEditActionProperties.h"
#include "CAudioEditSession.h"
#include "CDefaultMarkerNames.h"
#include "CMediaFileMetadata.h"
#include "SEditHarness.h"

#include <gtest/gtest.h>

using namespace EditHarness;

namespace {

// An action that ends sends one of these two kinds, so counting them shows both how it ended and
// that it ended only once.
constexpr OSType kAEA1 = CAudioEditAction::kFinishedKind;
constexpr OSType kAEA2 = CAudioEditAction::kFailedKind;

// A fade of 1-2 s on the left channel, a loop and a region of 1-2 s and a marker at 1 s.
void sAddMarkup(CMediaFileMetadata& markup)
{
    // The items are created with new and handed to the markup; nothing in these tests deletes them
    // afterwards.
    auto* fade = new CFade;
    fade->mType = CFade::kTypeLinearIn;
    fade->mStartTime = CTimeInfo(1.0f);
    fade->mDuration = CTimeInfo(1.0f);
    // Bit 0 is the left channel. The fade is the only item here with channels of its own, which is
    // why the cases below find it with channel bitmap 1 but not with 3.
    fade->mChannelBitmap = 1;
    fade->mChannelCount = 1;
    markup.addFade(fade);
    auto* loop = new CLoop;
    loop->mStartTime = CTimeInfo(1.0f);
    loop->mDuration = CTimeInfo(1.0f);
    markup.addLoop(loop);
    auto* marker = new CMarker;
    marker->mTime = CTimeInfo(1.0f);
    markup.addMarker(marker);
    auto* region = new CRegion;
    region->mStartTime = CTimeInfo(1.0f);
    region->mDuration = CTimeInfo(1.0f);
    markup.addRegion(region);
}

// Returns the kind that the selection denotes, or an empty text for none.
std::string sFound(const CAudioDisplaySettings& settings, const CMediaFileMetadata& markup)
{
    // Both results start out wrong on purpose, so a search that leaves either of them unwritten
    // fails the comparison instead of passing by luck.
    bool found = true;
    CString kind("stale");
    CAudioEditActionDeleteMetaInfo::findMetaInfoAtSelection(settings, markup, found, kind);
    EXPECT_EQ(found, !kind.isEmpty());
    return sText(kind);
}

// Flags of the latest finished action. When none has finished, the placeholder keeps a failure
// distinct from an action that finished with no flags. An earlier success still shows through
// after a later failure, so check the event counts as well.
std::vector<std::string> sFlags(const SEditListener& listener)
{
    std::vector<SEditEvent> ends = listener.of(kAEA1);
    return ends.empty() ? std::vector<std::string>{"(failed)"} : ends.back().mFlags;
}

} // namespace

TEST(CAudioEditActionMarkupTests, TheSelectionDenotesTheFirstShownKindOfExactlyItsSpan)
{
    struct SCase {
        const char* mName;
        float mStart, mDuration;
        UInt64 mChannels;
        bool mFades, mLoops, mMarkers, mRegions;
        const char* mKind;
    };
    // The cases fix an order of preference for a span: fade, then loop, then region, passing over
    // hidden kinds. With bitmap 1 the fade matches, and hiding fades gives the loop, hiding loops
    // too gives the region. A marker is found only by a selection of zero length, and a span has
    // to match in both start and length: 1 s plus 0.5 s finds nothing.
    const SCase kCases[] = {
        {"both channels", 1, 1, 3, true, true, true, true, "Loop"},
        {"left only", 1, 1, 1, true, true, true, true, "Fade"},
        {"loops hidden", 1, 1, 3, true, false, true, true, "Region"},
        {"at the marker", 1, 0, 3, true, true, true, true, "Marker"},
        {"elsewhere", 0.5f, 1, 3, true, true, true, true, ""},
        {"fades hidden, left only", 1, 1, 1, false, true, true, true, "Loop"},
        {"fades, loops hidden, left only", 1, 1, 1, false, false, true, true, "Region"},
        {"a span never denotes the marker", 1, 1, 3, false, false, true, false, ""},
        {"markers hidden", 1, 0, 3, true, true, false, true, ""},
        {"a different span", 1, 0.5f, 1, true, true, true, true, ""},
    };
    CMediaFileMetadata markup;
    sAddMarkup(markup);
    for (const SCase& test : kCases) {
        SCOPED_TRACE(test.mName);
        CAudioDisplaySettings settings;
        settings.mSelectionStartTime = CTimeInfo(test.mStart);
        settings.mSelectionDuration = CTimeInfo(test.mDuration);
        settings.mSelectionChannelBitmap = test.mChannels;
        // Keeps the count in step with the bitmap: 3 has two bits set, 1 has one.
        settings.mSelectionChannelCount = (test.mChannels == 3) ? 2 : 1;
        settings.mDisplayFades = test.mFades;
        settings.mDisplayLoops = test.mLoops;
        settings.mDisplayMarkers = test.mMarkers;
        settings.mDisplayRegions = test.mRegions;
        EXPECT_EQ(sFound(settings, markup), test.mKind);
    }
}

TEST(CAudioEditActionMarkupTests, DeleteMarkerThenUndoBringsItBack)
{
    SEditSessionStage stage;
    CAudioEditSession& session = *stage.mSession;
    // Two channels of 88200 frames, which is 2 s at 44100 Hz, so the items that end at 2 s lie
    // within the sound.
    ASSERT_EQ(sInsertFrames(stage.file(), std::vector<Float32>(2 * 88200, 0.25f), 0), kNoError);
    sAddMarkup(*session.getMediaFileMetadata());
    // Samples and seconds denote the same times.
    session.setSelection(stage.samples(44100), stage.samples(0), 0xFFFF, 0);
    // The selection above starts at sample 44100, which is 1.0 s, and has no length, so it denotes
    // the marker although a loop and a region start at the same time.
    session.startDeleteMetaInfo();
    // The name is built from the kind that was found, and is there before the action has been
    // pumped.
    EXPECT_EQ(sName(session.getUndoName()), "Delete Marker");
    EXPECT_TRUE(session.isRunningActionUndoable());
    ASSERT_TRUE(stage.settle());
    EXPECT_TRUE(session.getMediaFileMetadata()->getMarkers().isEmpty());
    EXPECT_EQ(session.getMediaFileMetadata()->getLoops().getCount(), 1u);
    // Finished, and with no flags; a failure would have given the placeholder instead.
    EXPECT_TRUE(sFlags(stage.mWindow).empty());
    EXPECT_EQ(stage.mUI.of("view").size(), 2u);
    // Undo takes effect at once: the marker is checked without settling the stage again.
    session.undo(false);
    ASSERT_EQ(session.getMediaFileMetadata()->getMarkers().getCount(), 1u);
    EXPECT_EQ(session.getMediaFileMetadata()->getMarkers()[0]->mTime, CTimeInfo(1.0f));

    // A selection that denotes nothing still finishes.
    session.setSelection(stage.samples(100), stage.samples(10), 0xFFFF, 0);
    session.startDeleteMetaInfo();
    // No kind was found, so nothing follows the verb and the trailing space stays.
    EXPECT_EQ(sName(session.getUndoName()), "Delete ");
    ASSERT_TRUE(stage.settle());
    // Counts both deletions, the one that removed the marker and this one that had nothing to
    // remove.
    EXPECT_EQ(stage.mWindow.of(kAEA1).size(), 2u);
    EXPECT_EQ(session.getMediaFileMetadata()->getMarkers().getCount(), 1u);
}

namespace {

// A session with 2 s of constant stereo sound, enough to hold the fades made here.
struct SFadeStage : SEditSessionStage {
    SFadeStage() { EXPECT_EQ(sInsertFrames(file(), std::vector<Float32>(2 * 88200, 0.25f), 0), kNoError); }

    // Makes a fade of 44100 frames, or 1 s, over both channels, without adding it to the markup.
    // The caller either passes it to the session as new or adds it first, and the sheet's cancel
    // treats those two differently.
    CFade* newFade()
    {
        auto* fade = new CFade;
        fade->mType = CFade::kTypeLinearIn;
        fade->mStartTime = samples(0);
        fade->mDuration = samples(44100);
        fade->mChannelBitmap = 3;
        fade->mChannelCount = 2;
        return fade;
    }
    // Looks the list up through the session on every call, so a check made after an undo reads the
    // current markup.
    const TPtrArray<CFade*>& fades() { return mSession->getMediaFileMetadata()->getFades(); }
};

} // namespace

TEST(CAudioEditActionMarkupTests, OKOnANewFadePutsItInTheMarkupAndUndoRemovesIt)
{
    SFadeStage stage;
    CFade* fade = stage.newFade();
    // Must be set before the action is settled, since the sheet takes its answer from here.
    stage.mUI.script({0});
    // The window edits the fade its sheet's record names before it answers.
    stage.mUI.mRequestEdit = [&stage](const SAudioEditActionSheetRequest& request) {
        // std::get also checks which sheet asked: it throws if the request holds another sheet's
        // record.
        CFade* edited = std::get<const SAudioEditActionFadePropertiesUIInfo*>(request)->mFade;
        edited->mDuration = stage.samples(22050);
        edited->mType = CFade::kTypeLinearOut;
    };
    stage.mSession->startSetFadeProperties(fade);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Set Fade Properties");
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.mUI.of("ask").size(), 1u);
    EXPECT_EQ(stage.mUI.of("ask")[0].mKey, "AudioEditActionFadePropertiesUI");
    ASSERT_EQ(stage.fades().getCount(), 1u);
    // The same pointer, not a copy: confirming puts the very fade that was passed in into the
    // markup, which is why the edits can be read through it below.
    EXPECT_EQ(stage.fades()[0], fade);
    EXPECT_EQ(fade->mDuration.getSampleCount(), 22050u);
    EXPECT_EQ(fade->mType, (UInt32) CFade::kTypeLinearOut);
    EXPECT_EQ(sFlags(stage.mWindow), (std::vector<std::string>{"EAc1", "EAc5"}));
    // The saved state is from before the fade was added, so undo removes it altogether instead of
    // restoring its first length.
    stage.mSession->undo(false);
    EXPECT_TRUE(stage.fades().isEmpty());
}

TEST(CAudioEditActionMarkupTests, TheFadeSheetsCancelAndRemove)
{
    struct SCase {
        const char* mName;
        // True passes a fade that is not in the markup yet; false adds it first, as if it had been
        // made earlier.
        bool mNew;
        UInt32 mAnswer;
        UInt32 mFadesAfter;
        // Cancelling ends as a failed action. Removing ends as a finished one, even for a new fade
        // that was never in the markup.
        OSType mEnd;
    };
    // A new fade cancelled is freed (the sanitizer sees a leak otherwise).
    const SCase kCases[] = {
        {"new, cancelled", true, 1, 0, kAEA2},
        {"existing, cancelled", false, 1, 1, kAEA2},
        {"existing, removed", false, 2, 0, kAEA1},
        {"new, removed", true, 2, 0, kAEA1},
    };
    for (const SCase& test : kCases) {
        SCOPED_TRACE(test.mName);
        SFadeStage stage;
        CFade* fade = stage.newFade();
        if (!test.mNew)
            stage.mSession->getMediaFileMetadata()->addFade(fade);
        stage.mUI.script({test.mAnswer});
        stage.mSession->startSetFadeProperties(fade);
        ASSERT_TRUE(stage.settle());
        EXPECT_EQ(stage.fades().getCount(), test.mFadesAfter);
        // The one case that keeps a fade is the cancelled existing one, and its length must still
        // be the 44100 frames it started with.
        if (test.mFadesAfter == 1)
            EXPECT_EQ(stage.fades()[0]->mDuration.getSampleCount(), 44100u);
        EXPECT_EQ(stage.mWindow.of(test.mEnd).size(), 1u);
        // The line above counts the expected end; this sum makes sure the other kind was not sent
        // as well.
        EXPECT_EQ(stage.mWindow.of(kAEA1).size() + stage.mWindow.of(kAEA2).size(), 1u);
        // Only a finished action reports what changed. After a cancel there is nothing to take
        // back, so the undo state must be gone.
        if (test.mEnd == kAEA1)
            EXPECT_EQ(sFlags(stage.mWindow), (std::vector<std::string>{"EAc1", "EAc5"}));
        else
            EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
    }
}

TEST(CAudioEditActionMarkupTests, ConfirmedNamesTeachTheNextDefaultName)
{
    // A number at the end of the name is raised by one: "Verse 7" gives "Verse 8", and leading
    // zeros are lost, so "Verse 007" gives the same. Without a number the next name gets 2, and a
    // trailing 0 is treated likewise: "Take 0" gives "Take 2". White space around the text does
    // not survive, and a character outside ASCII counts as text.
    const std::pair<const char*, const char*> kCases[] = {
        {"Verse 7", "Verse 8"}, {"Chorus", "Chorus 2"}, {"12", "13"}, {" 5", "6"}, {"Take\t", "Take 2"},
        {"Verse 007", "Verse 8"}, {"Take 0", "Take 2"}, {"", "2"}, {"\xD9\xA3", "\xD9\xA3 2"},
    };
    CDefaultNameSequence names;
    // Asking for a name uses it up, so the second call already moves on to 2.
    EXPECT_EQ(sText(names.getNextName()), "unnamed");
    EXPECT_EQ(sText(names.getNextName()), "unnamed 2");
    for (const auto& [confirmed, next] : kCases) {
        SCOPED_TRACE(confirmed);
        names.learn(CString(confirmed));
        EXPECT_EQ(sText(names.getNextName()), next);
    }
    // Too large a number stops short of wrapping, so the names repeat.
    names.learn(CString("99999999999"));
    // 99999999999 does not fit in 32 bits, so the number is held at the largest 32-bit value,
    // 4294967295. Adding one to that would wrap to 0.
    EXPECT_EQ(sText(names.getNextName()), "4294967295");
    EXPECT_EQ(sText(names.getNextName()), "4294967295");
    names.reset();
    EXPECT_EQ(sText(names.getNextName()), "unnamed");
}

namespace {

// Adds clean default names to the fade stage. The name sources outlive a session, so without the
// resets a name confirmed in one test would decide the names expected in the next.
struct SPropertiesStage : SFadeStage {
    SPropertiesStage()
    {
        sGetDefaultLoopNames().reset();
        sGetDefaultMarkerNames().reset();
        sGetDefaultRegionNames().reset();
    }
    // Resets on the way out too, for tests that ask for default names without using this stage.
    ~SPropertiesStage()
    {
        sGetDefaultLoopNames().reset();
        sGetDefaultMarkerNames().reset();
        sGetDefaultRegionNames().reset();
    }
    CMediaFileMetadata& markup() { return *mSession->getMediaFileMetadata(); }
};

} // namespace

TEST(CAudioEditActionMarkupTests, MakeLoopCancelledLeavesTheMarkupAndDropsItsUndoState)
{
    SPropertiesStage stage;
    stage.mSession->setSelection(stage.samples(100), stage.samples(1000), 0xFFFF, 0);
    stage.mUI.script({1});
    stage.mSession->makeLoop();
    // Making a loop saves its undo state under this name right away, while the sheet is still
    // unanswered. The cancel then has to take that state back, as checked after settling.
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Make Loop");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mUI.of("ask")[0].mKey, "AudioEditActionLoopPropertiesUI");
    EXPECT_TRUE(stage.markup().getLoops().isEmpty());
    EXPECT_EQ(stage.mWindow.of(kAEA2).size(), 1u);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");

    // Removing the new loop frees it too.
    stage.mUI.script({2});
    // The first loop's sheet was cancelled and this one's is answered with remove. The markup ends
    // up equally empty, but this time the action counts as finished and reports its flags.
    stage.mSession->makeLoop();
    ASSERT_TRUE(stage.settle());
    EXPECT_TRUE(stage.markup().getLoops().isEmpty());
    EXPECT_EQ(sFlags(stage.mWindow), (std::vector<std::string>{"EAc1", "EAc5"}));
}

TEST(CAudioEditActionMarkupTests, MarkOnASpanAddsTwoMarkersAndLearnsFromTheSecond)
{
    SPropertiesStage stage;
    stage.mSession->setSelection(stage.samples(100), stage.samples(1000), 0xFFFF, 0);
    // One answer is scripted for the two markers that the span makes.
    stage.mUI.script({0});
    stage.mSession->markSelection();
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Mark");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mUI.of("ask")[0].mKey, "AudioEditActionMarkerPropertiesUI");
    const TPtrArray<CMarker*>& markers = stage.markup().getMarkers();
    ASSERT_EQ(markers.getCount(), 2u);
    EXPECT_EQ(sText(markers[0]->mName), "unnamed");
    EXPECT_EQ(markers[0]->mTime.getSampleCount(), 100u);
    EXPECT_EQ(sText(markers[1]->mName), "unnamed 2");
    // The second marker stands at the end of the span: 100 + 1000 = 1100.
    EXPECT_EQ(markers[1]->mTime.getSampleCount(), 1100u);
    // The second marker was named "unnamed 2", and learning from it makes 3 the next number.
    EXPECT_EQ(sText(CAudioEditActionMarkerProperties::getDefaultMarkerName()), "unnamed 3");

    // An empty selection marks once; a cancelled second marker goes with the first.
    stage.mSession->setSelection(stage.samples(50), stage.samples(0), 0xFFFF, 0);
    stage.mUI.script({0});
    stage.mSession->markSelection();
    ASSERT_TRUE(stage.settle());
    // Two markers from the span and one from the empty selection make three.
    EXPECT_EQ(markers.getCount(), 3u);
    // Cancel and remove must both withdraw the pair. If only the edited marker went, the count
    // would rise to 4.
    for (UInt32 answer : {1, 2}) {
        SCOPED_TRACE(answer);
        stage.mSession->setSelection(stage.samples(10), stage.samples(10), 0xFFFF, 0);
        stage.mUI.script({answer});
        stage.mSession->markSelection();
        ASSERT_TRUE(stage.settle());
        EXPECT_EQ(markers.getCount(), 3u);
    }
}

TEST(CAudioEditActionMarkupTests, RemovingAnExistingRegionThroughItsSheet)
{
    SPropertiesStage stage;
    auto* region = new CRegion;
    region->mName = CString("Kick");
    stage.markup().addRegion(region);
    // Answer 2 removes the region, although it is already part of the markup.
    stage.mUI.script({2});
    stage.mSession->startSetRegionProperties(region);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Set Region Properties");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mUI.of("ask")[0].mKey, "AudioEditActionRegionPropertiesUI");
    EXPECT_TRUE(stage.markup().getRegions().isEmpty());
    EXPECT_EQ(sFlags(stage.mWindow), (std::vector<std::string>{"EAc1", "EAc5"}));
}

TEST(CAudioEditActionMarkupTests, EachKindLearnsItsOwnNames)
{
    SPropertiesStage stage;
    auto* loop = new CLoop;
    loop->mName = CString("Intro 3");
    stage.markup().addLoop(loop);
    stage.mUI.script({0});
    stage.mSession->startSetLoopProperties(loop);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Set Loop Properties");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.markup().getLoops().getCount(), 1u);
    // Confirming "Intro 3" teaches the loops alone, so the markers and regions below still start
    // from the first default name.
    EXPECT_EQ(sText(CAudioEditActionLoopProperties::getDefaultLoopName()), "Intro 4");
    EXPECT_EQ(sText(CAudioEditActionMarkerProperties::getDefaultMarkerName()), "unnamed");
    EXPECT_EQ(sText(CAudioEditActionRegionProperties::getDefaultRegionName()), "unnamed");

    // The session names new items from the same sources.
    stage.mUI.script({0});
    stage.mSession->makeRegion();
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.markup().getRegions().getCount(), 1u);
    // The check above already asked the regions for a default name and so used up "unnamed"; the
    // new region gets the second one. The marker at the end of the test is "unnamed 2" for the
    // same reason.
    EXPECT_EQ(sText(stage.markup().getRegions()[0]->mName), "unnamed 2");
    stage.mSession->prepareForPlayback();
    stage.mUI.script({0});
    stage.mSession->markPlayHead();
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.markup().getMarkers().getCount(), 1u);
    EXPECT_EQ(sText(stage.markup().getMarkers()[0]->mName), "unnamed 2");
}

TEST(CAudioEditActionMarkupTests, TheFactoriesSaveTheirUndoStatesAndScopes)
{
    struct SCase {
        const char* mName;
        // Takes the whole stage instead of just the session, because some cases first have to
        // create or add the item they edit.
        std::function<void(SPropertiesStage&)> mStart;
        const char* mUndoName;
        const char* mSheet;
        // Whether starting the action stops a running analysis. Deleting, the fade sheet and both
        // auto region actions do; those that edit or make loops, markers and regions leave it
        // running.
        bool mStops;
    };
    // The loop is added to the markup first, so this case edits an existing item, while the marker
    // and region cases pass new ones.
    auto existingLoop = [](SPropertiesStage& stage) {
        auto* loop = new CLoop;
        stage.markup().addLoop(loop);
        return loop;
    };
    const SCase kCases[] = {
        {"delete", [](SPropertiesStage& stage) { stage.mSession->startDeleteMetaInfo(); }, "Delete ", nullptr, true},
        {"fade", [](SPropertiesStage& stage) { stage.mSession->startSetFadeProperties(stage.newFade()); },
         "Set Fade Properties", "AudioEditActionFadePropertiesUI", true},
        {"loop", [&](SPropertiesStage& stage) { stage.mSession->startSetLoopProperties(existingLoop(stage)); },
         "Set Loop Properties", "AudioEditActionLoopPropertiesUI", false},
        {"marker", [](SPropertiesStage& stage) { stage.mSession->startSetMarkerProperties(new CMarker); },
         "Set Marker Properties", "AudioEditActionMarkerPropertiesUI", false},
        {"region", [](SPropertiesStage& stage) { stage.mSession->startSetRegionProperties(new CRegion); },
         "Set Region Properties", "AudioEditActionRegionPropertiesUI", false},
        {"make loop", [](SPropertiesStage& stage) { stage.mSession->makeLoop(); }, "Make Loop",
         "AudioEditActionLoopPropertiesUI", false},
        {"mark play head", [](SPropertiesStage& stage) { stage.mSession->markPlayHead(); }, "Mark",
         "AudioEditActionMarkerPropertiesUI", false},
        {"mark selection", [](SPropertiesStage& stage) { stage.mSession->markSelection(); }, "Mark",
         "AudioEditActionMarkerPropertiesUI", false},
        {"make region", [](SPropertiesStage& stage) { stage.mSession->makeRegion(); }, "Make Region",
         "AudioEditActionRegionPropertiesUI", false},
        {"auto region", [](SPropertiesStage& stage) { stage.mSession->startAutoRegion(true); }, "Auto Region",
         "AudioEditActionAutoRegionUI", true},
        {"auto region all", [](SPropertiesStage& stage) { stage.mSession->startAutoRegion(false); },
         "Auto Region Entire Content", "AudioEditActionAutoRegionUI", true},
    };
    for (const SCase& test : kCases) {
        SCOPED_TRACE(test.mName);
        SPropertiesStage stage;
        stage.mSession->setSelection(stage.samples(100), stage.samples(1000), 0xFFFF, 0);
        // A running analysis that the factory stops measures nothing.
        stage.mSession->startPeakAndRMSAnalysis(true);
        // Cancels the sheet where there is one. Without an answer in place the action would have
        // none to go on.
        if (test.mSheet != nullptr)
            stage.mUI.script({1});
        // The checks up to settle() look at the action while it is still running, since cancelling
        // the sheet would drop the undo name.
        test.mStart(stage);
        EXPECT_TRUE(stage.mSession->hasRunningAction());
        EXPECT_TRUE(stage.mSession->isRunningActionUndoable());
        EXPECT_EQ(sName(stage.mSession->getUndoName()), test.mUndoName);
        ASSERT_TRUE(stage.settle());
        if (test.mSheet != nullptr) {
            ASSERT_EQ(stage.mUI.of("ask").size(), 1u);
            EXPECT_EQ(stage.mUI.of("ask")[0].mKey, test.mSheet);
        }
        // The result is left unchecked, because an analysis that was stopped need not bring a
        // second event. What counts is the peak read below.
        stage.mStage.pumpUntil([&] { return stage.mWindow.of(CAudioEditSession::kAnalysisKind).size() >= 2; }, 1000);
        // Starts at a value other than -1, so that a -1 in the check can only have come from the
        // session, where it stands for nothing measured.
        Float32 peak = 0.0f;
        stage.mSession->getPeakAndRMS(&peak, nullptr);
        EXPECT_EQ(peak == -1.0f, test.mStops);
    }
}
