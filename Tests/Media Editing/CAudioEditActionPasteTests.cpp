/*
 * Runs copies, cuts and pastes on small sessions and checks the frames, selection, markup, flags,
 * alerts and undo name that result. SPasteStage opens a session with the wanted number of
 * channels, fills it and clears the recorded events, so a test counts only what its own action
 * causes. Pasted material travels over the clipboard, which the sessions share, so a test has to
 * put its bytes there before it starts a paste and settle the stage before it reads anything. For
 * the main cases SPasteModel works out the expected frames on its own with a simple loop.
 * Malformed pasted info must end in a failed action that leaves the file, the markup and the undo
 * state as they were.
 */
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionPaste.h"
#include "CAudioEditSession.h"
#include "CArrayX.h"
#include "CNumber.h"
#include "CMediaFileMetadata.h"
#include "SEditActionFixtures.h"
#include "SEditHarness.h"
#include "SPasteFixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace EditActionFixtures;
using namespace EditHarness;
using namespace PasteFixtures;

namespace {

// The paste as a plain model: the file's frames with the selection replaced by what the user chose.
struct SPasteModel {
    // The cases fill these fields by position, so changing their order would silently change what
    // the numbers in the table mean.
    UInt16 mFileChannels;
    UInt64 mStart, mDuration;
    UInt16 mSelectedCount;
    // Bit n stands for channel n, counted from 0; the bitmap 2 means the second channel.
    UInt64 mSelectedBitmap;
    UInt16 mPastedChannels;
    // What the user answers when the lengths differ. 3 shortens the paste to the selection and 4
    // shortens the kept channels to the paste. With 2 or 5 both keep their full length and zeros
    // fill the shorter one.
    UInt32 mChoice = 2;

    std::vector<Float32> apply(const std::vector<Float32>& file, const std::vector<Float32>& pasted) const
    {
        // The samples are interleaved, so dividing by the channel count gives frames.
        UInt64 pasteFrames = pasted.size() / mPastedChannels;
        // The number of old frames that survive in the channels that are not selected. If every
        // channel is selected nothing survives, and the new length is simply that of the paste: 4
        // frames replaced by 2 make the file 2 frames shorter.
        UInt64 keep = (mSelectedCount == mFileChannels) ? 0 : mDuration;
        // For 150 pasted frames over a selection of 100, choice 3 uses only the first 100.
        if ((keep != 0) && (mChoice == 3))
            pasteFrames = std::min(pasteFrames, keep);
        // For 100 pasted frames over a selection of 150, choice 4 also drops the last 50 frames of
        // the kept channels, and the file gets shorter.
        if ((keep != 0) && (mChoice == 4))
            keep = pasteFrames;
        // The longer side decides. With choice 2, 150 frames pasted over 100 give 150, so the kept
        // channel has 50 frames of silence. With choice 5, 100 pasted over 150 also give 150, and
        // the silence is in the pasted channel.
        UInt64 total = std::max(pasteFrames, keep);
        std::vector<Float32> out(file.begin(), file.begin() + (long) (mStart * mFileChannels));
        for (UInt64 frame = 0; frame < total; frame++) {
            // Starts again at 0 for each frame, so pasted channels go to the selected ones in
            // rising order. With the bitmap 0b10010, pasted channel 0 lands in channel 1 and
            // pasted channel 1 in channel 4.
            UInt16 taken = 0;
            for (UInt16 channel = 0; channel < mFileChannels; channel++) {
                bool isSelected = (mSelectedBitmap >> channel) & 1;
                Float32 sample = 0.0f;
                // A sample that neither branch supplies stays 0: a kept channel past its end, a
                // selected one past the end of the paste, or a selected one for which no pasted
                // channel is left.
                if (!isSelected && (frame < keep))
                    sample = file[(mStart + frame) * mFileChannels + channel];
                else if (isSelected && (frame < pasteFrames) && (taken < mPastedChannels))
                    sample = pasted[frame * mPastedChannels + taken++];
                out.push_back(sample);
            }
        }
        // The tail begins where the old selection ended, whatever length has taken its place.
        out.insert(out.end(), file.begin() + (long) ((mStart + mDuration) * mFileChannels), file.end());
        return out;
    }
};

// A session of the given width, filled with a known ramp. mContent keeps those samples as they
// were before the action, for tests to compute or compare against.
struct SPasteStage : SEditSessionStage {
    SPasteStage(UInt16 channels, UInt64 frames) :
            SEditSessionStage([channels] { return std::make_unique<CAudioEditSession>(sMakeData(channels)); })
    {
        // Lets the opening of the session come to rest before frames are inserted directly into
        // its file.
        EXPECT_TRUE(settle());
        mContent = sRamp(channels * frames);
        EXPECT_EQ(sInsertFrames(file(), mContent, 0), kNoError);
        // Forgets what opening and filling caused. Without this the counts of events and requests
        // in the tests would include the set-up.
        mWindow.mEvents.clear();
        mUI.mRequests.clear();
    }
    // An empty data block of the channel count: the session opens empty, as wide as asked.
    static CData sMakeData(UInt16 channels)
    {
        // Sets one bit for each channel: 2 channels give 3, 6 give 0x3F. The shift needs fewer
        // than 64 channels.
        return sEditInfo(channels, (1ULL << channels) - 1, {}).getBinaryPropertyListData();
    }
    const CAudioDisplaySettings& settings() const { return *mSession->getAudioDisplaySettings(); }
    // Flags of the latest finished action; the placeholder keeps a missing finish distinct from an
    // empty list of flags.
    std::vector<std::string> lastFlags() const
    {
        auto ends = mWindow.of('AEA1');
        return ends.empty() ? std::vector<std::string>{"(failed)"} : ends.back().mFlags;
    }

    std::vector<Float32> mContent;
};

} // namespace

TEST(CAudioEditActionPasteTests, PastesMatchThePlainModelForEveryChoice)
{
    struct SCase {
        const char* mName;
        SPasteModel mModel;
        UInt64 mFileFrames;
        UInt64 mPastedFrames;
        // The alert's unit and the scripted answer; none when no alert comes.
        const char* mAlert;
    };
    const SCase cases[] = {
            {"stereo over a stereo selection", {2, 3, 4, 0xFFFF, 3, 2}, 10, 6, nullptr},
            {"into an empty selection", {2, 5, 0, 0xFFFF, 3, 2}, 10, 3, nullptr},
            {"mono into the second channel in place", {2, 0, 100, 1, 2, 1}, 150, 100, nullptr},
            {"too long, choice 3", {2, 10, 100, 1, 1, 1, 3}, 200, 150, "AudioEditActionPasteUI.pasteLengthTooLong"},
            {"too long, choice 2", {2, 10, 100, 1, 1, 1, 2}, 200, 150, "AudioEditActionPasteUI.pasteLengthTooLong"},
            {"too short, choice 4", {2, 10, 150, 1, 2, 1, 4}, 200, 100, "AudioEditActionPasteUI.pasteLengthTooShort"},
            {"too short, choice 5", {2, 10, 150, 1, 2, 1, 5}, 200, 100, "AudioEditActionPasteUI.pasteLengthTooShort"},
            {"six channels across buffers", {6, 17, 3000, 0xFFFF, 0x3F, 6}, 10000, 10000, nullptr},
            {"two into channels 1 and 4 of six", {6, 100, 5000, 2, 0b10010, 2}, 10000, 5000, nullptr},
    };
    for (const SCase& testCase : cases) {
        const SPasteModel& model = testCase.mModel;
        SPasteStage stage(model.mFileChannels, testCase.mFileFrames);
        UInt16 selected = model.mSelectedCount;
        // A count of 0xFFFF means all channels and goes with the full bitmap, so a stereo file
        // gets 3 whatever the table says.
        UInt64 bitmap = (selected == 0xFFFF) ? (1ULL << model.mFileChannels) - 1 : model.mSelectedBitmap;
        stage.mSession->setSelection(stage.samples(model.mStart), stage.samples(model.mDuration), selected, bitmap);
        // The model compares the selected count with the file's channels, and 0xFFFF would match
        // no file here. So it takes the count the session stored after the selection was set.
        SPasteModel resolved = model;
        resolved.mSelectedCount = stage.settings().mSelectionChannelCount;
        resolved.mSelectedBitmap = bitmap;
        std::vector<Float32> pasted = sRamp(model.mPastedChannels * testCase.mPastedFrames, 0.5f);
        sPutOnClipboard(sEditInfo(model.mPastedChannels, (1ULL << model.mPastedChannels) - 1, pasted)
                                .getBinaryPropertyListData());
        if (testCase.mAlert != nullptr)
            stage.mUI.script({model.mChoice});
        stage.mSession->startPaste();
        ASSERT_TRUE(stage.settle()) << testCase.mName;
        ASSERT_EQ(stage.mWindow.of('AEA1').size(), 1u) << testCase.mName;
        std::vector<SEditRequest> asks = stage.mUI.of("ask");
        // Asserted before the first request is indexed below, and also proves that pastes of
        // fitting length ask nothing.
        ASSERT_EQ(asks.size(), (testCase.mAlert != nullptr) ? 1u : 0u) << testCase.mName;
        if (testCase.mAlert != nullptr)
            EXPECT_EQ(asks[0].mKey, testCase.mAlert) << testCase.mName;
        std::vector<Float32> expected = resolved.apply(stage.mContent, pasted);
        EXPECT_EQ(sFrames(stage.file()), expected) << testCase.mName;
        // The length the new selection must have: all expected frames minus those outside the old
        // selection. For choice 2 of the paste that is too long, 250 - (200 - 100) = 150.
        UInt64 frames = expected.size() / model.mFileChannels - (testCase.mFileFrames - model.mDuration);
        EXPECT_EQ(stage.settings().mSelectionStartTime.getSampleCount(), model.mStart) << testCase.mName;
        EXPECT_EQ(stage.settings().mSelectionDuration.getSampleCount(), frames) << testCase.mName;
        EXPECT_EQ(sName(stage.mSession->getUndoName()), "Paste") << testCase.mName;
    }
}

TEST(CAudioEditActionPasteTests, AnInPasteChangesOnlySamplesAndTellsTheViewsTheyChanged)
{
    SPasteStage stage(2, 150);
    // 100 frames in the second channel alone, exactly as long as the mono paste. Neither the
    // length of the file nor the channel layout has to change.
    stage.mSession->setSelection(stage.samples(20), stage.samples(100), 1, 2);
    sPutOnClipboard(sEditInfo(1, 1, sRamp(100, 0.5f)).getBinaryPropertyListData());
    stage.mSession->startPaste();
    ASSERT_TRUE(stage.settle());
    // A paste that inserts at an end of the file reports three flags more; here only samples have
    // changed.
    EXPECT_EQ(stage.lastFlags(), std::vector<std::string>{"EAc1"});
    std::vector<std::string> updates;
    for (const SEditRequest& request : stage.mUI.of("view"))
        updates.push_back(request.mKey);
    // The recorded view requests carry the update's enum value as text, so the expected keys are
    // built in the same way.
    auto changed = std::to_string((int) EAudioEditViewUpdate::kOverviewSamplesChanged);
    auto waveformChanged = std::to_string((int) EAudioEditViewUpdate::kWaveformSamplesChanged);
    // The list is compared in order: the overview is told first and then the waveform, with no
    // other update.
    EXPECT_EQ(updates, (std::vector<std::string>{changed, waveformChanged}));
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 150u);
}

TEST(CAudioEditActionPasteTests, PastingMovesLaterMarkupAndAddsThePastedMarkupAtTheStart)
{
    SPasteStage stage(2, 20);
    auto* marker = new CMarker;
    // Beyond the selection of frames 4 to 10, so it has to move when the length changes.
    marker->mTime = stage.samples(15);
    stage.mSession->getMediaFileMetadata()->addMarker(marker);
    stage.mSession->setSelection(stage.samples(4), stage.samples(6), 0xFFFF, 3);
    // The pasted info carries a marker 1 frame into it.
    CDictionaryX info = sEditInfo(2, 3, sRamp(2 * 10, 0.5f));
    {
        // The source lives in a block of its own and is gone before the paste starts, so the paste
        // has nothing but the clipboard to draw on.
        SEditContext source(2);
        ASSERT_EQ(sInsertFrames(*source.mFile, sRamp(2 * 10, 0.5f), 0), kNoError);
        auto* pastedMarker = new CMarker;
        pastedMarker->mTime = source.samples(1);
        source.mMetadata.addMarker(pastedMarker);
        source.mSettings.mSelectionStartTime = source.samples(0);
        source.mSettings.mSelectionDuration = source.samples(10);
        CTestAction copier(&source.mContext, [](SAudioEditActionStepInfo&, UInt32& status) {
            status = CAudioEditAction::kStatusWaiting;
            return kNoError;
        });
        // The range is set first, because the selection decides what is taken. Markup and samples
        // are then gathered before the copy to the clipboard, which has to carry both.
        copier.setRange(CAudioEditAction::kRangeSelection);
        copier.extractSelectionMetaInfo();
        UInt32 status = 0;
        ASSERT_EQ(copier.copySamplesStep(status), kNoError);
        ASSERT_EQ(copier.copyToClipboard(), kNoError);
    }
    stage.mSession->startPaste();
    ASSERT_TRUE(stage.settle());
    std::vector<UInt64> times;
    for (CMarker* item : stage.mSession->getMediaFileMetadata()->getMarkers())
        times.push_back(item->mTime.getSampleCount());
    // The check is about times, not about the order in which the markup keeps its markers, so they
    // are sorted first.
    std::sort(times.begin(), times.end());
    // 15 - 6 removed + 10 pasted; the pasted one at 4 + 1.
    EXPECT_EQ(times, (std::vector<UInt64>{5, 19}));
}

TEST(CAudioEditActionPasteTests, ASilenceRunUnderTheSelectionGivesZerosInTheKeptChannels)
{
    SPasteStage stage(2, 10);
    // Appends 20 frames of silence to the 10 frames of ramp. The selection below, frames 5 to 25,
    // then covers 5 frames of sound and 15 of silence.
    ASSERT_EQ(stage.file().insertSilence(10, 20), kNoError);
    stage.mSession->setSelection(stage.samples(5), stage.samples(20), 1, 1);
    sPutOnClipboard(sEditInfo(1, 1, sRamp(20, 0.5f)).getBinaryPropertyListData());
    stage.mSession->startPaste();
    ASSERT_TRUE(stage.settle());
    std::vector<Float32> content = stage.mContent;
    // The same silence in the model's samples: frame 10 is index 20 in stereo, and 20 frames are
    // 40 values.
    content.insert(content.begin() + 20, 40, 0.0f);
    // Only the first channel is selected, so the second keeps its samples, silence included. Both
    // sides are 20 frames long, which means no length alert and no choice to script.
    SPasteModel model{2, 5, 20, 1, 1, 1};
    EXPECT_EQ(sFrames(stage.file()), model.apply(content, sRamp(20, 0.5f)));
}

TEST(CAudioEditActionPasteTests, AudioAtAnotherRateShowsTheRateAlertAndChangesNothing)
{
    struct SCase {
        const char* mName;
        std::function<void(CAudioEditSession&)> mStart;
    };
    const SCase cases[] = {
            {"paste", [](CAudioEditSession& session) { session.startPaste(); }},
            {"to beginning", [](CAudioEditSession& session) { session.startPasteToBeginning(); }},
            {"to end", [](CAudioEditSession& session) { session.startPasteToEnd(); }},
    };
    for (const SCase& testCase : cases) {
        // The session runs at 48000 Hz, while the info put on the clipboard below is at 44100 Hz.
        SEditSessionStage stage([] {
            return std::make_unique<CAudioEditSession>(sEditInfo(2, 3, {}, 48000.0f).getBinaryPropertyListData());
        });
        ASSERT_TRUE(stage.settle());
        ASSERT_EQ(sInsertFrames(stage.file(), sRamp(20), 0), kNoError);
        sPutOnClipboard(sEditInfo(2, 3, sRamp(4)).getBinaryPropertyListData());
        testCase.mStart(*stage.mSession);
        ASSERT_TRUE(stage.settle());
        EXPECT_EQ(stage.mWindow.of('AEA2').size(), 1u) << testCase.mName;
        std::vector<SEditRequest> alerts = stage.mUI.of("alert");
        ASSERT_EQ(alerts.size(), 1u) << testCase.mName;
        EXPECT_EQ(alerts[0].mKey, "AudioEditActionPasteUI.pasteNotSameSampleRate");
        // The pasted rate comes first, then the rate of the session.
        EXPECT_EQ(alerts[0].mText, "44100, 48000");
        EXPECT_EQ(sFrames(stage.file()), sRamp(20)) << testCase.mName;
    }
}

TEST(CAudioEditActionPasteTests, PastingToTheEndsPlacesChannelsByTheBitmapAndMovesTheMarkup)
{
    for (bool toEnd : {false, true}) {
        SPasteStage stage(2, 10);
        auto* marker = new CMarker;
        // Right at the place of insertion, the edge case for moving markup. The marker belongs to
        // what follows the insertion, so it goes from 10 to 13 at the end and from 0 to 3 at the
        // beginning.
        marker->mTime = stage.samples(toEnd ? 10 : 0);
        stage.mSession->getMediaFileMetadata()->addMarker(marker);
        // One channel whose bitmap is 2. These pastes ignore the selection and place channels by
        // the info's own bitmap, so the samples belong in the second channel.
        sPutOnClipboard(sEditInfo(1, 2, sRamp(3, 0.5f)).getBinaryPropertyListData());
        if (toEnd)
            stage.mSession->startPasteToEnd();
        else
            stage.mSession->startPasteToBeginning();
        ASSERT_TRUE(stage.settle());
        EXPECT_EQ(stage.lastFlags(), (std::vector<std::string>{"EAc1", "EAc2", "EAc5", "EAc6"}));
        std::vector<Float32> piece;
        // Each pasted sample becomes a stereo frame with silence in the first channel, so 3
        // samples make 3 frames.
        for (Float32 sample : sRamp(3, 0.5f))
            piece.insert(piece.end(), {0.0f, sample});
        std::vector<Float32> expected = stage.mContent;
        expected.insert(toEnd ? expected.end() : expected.begin(), piece.begin(), piece.end());
        EXPECT_EQ(sFrames(stage.file()), expected) << toEnd;
        EXPECT_EQ(stage.settings().mSelectionStartTime.getSampleCount(), toEnd ? 10u : 0u);
        EXPECT_EQ(stage.settings().mSelectionDuration.getSampleCount(), 3u);
        EXPECT_EQ(marker->mTime.getSampleCount(), toEnd ? 13u : 3u);
        EXPECT_EQ(sName(stage.mSession->getUndoName()), toEnd ? "Paste to End" : "Paste to Beginning");
    }
}

namespace {

// Hostile pasted bytes: each case changes a valid stereo info of 2 frames.
struct SHostileCase {
    const char* mName;
    // Builds the bytes on request, so a case can be run several times with fresh data.
    std::function<CData()> mBytes;
};

// Markup times that cannot be converted, each after a usable marker: nothing of the info may be added.
std::vector<SHostileCase> sUnconvertibleTimeCases()
{
    std::vector<SHostileCase> cases;
    // Builds a case whose info is sound apart from one time. The usable marker comes first, so an
    // extraction that added items as it read them would be caught with one marker left in the
    // markup.
    auto withTime = [](const char* name, const char* kind, const char* timeKey, const CTimeInfo& time) {
        // Captures by value, because the bytes are built long after this function and its
        // arguments are gone. The names and keys are plain pointers, so pass string literals.
        return SHostileCase{name, [=] {
            CDictionaryX dictionary = sEditInfo(2, 3, sRamp(4));
            CDictionaryX usable;
            usable.setDictionary(CString("time"), CTimeInfo::samples(1, 44100.0f).getDictionary());
            CDictionaryX hostile;
            hostile.setDictionary(CString(timeKey), time.getDictionary());
            CArrayX markers;
            markers += usable;
            CDictionaryX metaInfo;
            // A bad marker has to share the array with the usable one. Other kinds get an array of
            // their own, and the usable marker stays under "markers" beside it.
            if (std::string(kind) == "markers") {
                markers += hostile;
            } else {
                CArrayX items;
                items += hostile;
                metaInfo.setArray(CString(kind), items);
            }
            metaInfo.setArray(CString("markers"), markers);
            dictionary.setDictionary(CString("metaInfo"), metaInfo);
            return dictionary.getBinaryPropertyListData();
        }};
    };
    cases.push_back(withTime("marker of samples at rate 0", "markers", "time", CTimeInfo::samples(1, 0.0f)));
    cases.push_back(withTime("marker at rate 8e23", "markers", "time", CTimeInfo::samples(1, 8e23f)));
    // A time in seconds has no rate that could be wrong; here the value itself is not a number,
    // and in the next case it is infinite.
    cases.push_back(withTime("region at NaN seconds", "regions", "startTime", CTimeInfo(std::nanf(""))));
    cases.push_back(withTime("loop of infinite seconds", "loops", "duration",
                             CTimeInfo(std::numeric_limits<Float32>::infinity())));
    cases.push_back(withTime("fade at a negative rate", "fades", "startTime", CTimeInfo::samples(1, -44100.0f)));
    cases.push_back(withTime("region synch point at rate 0", "regions", "synchPoint", CTimeInfo::samples(1, 0.0f)));
    return cases;
}

std::vector<SHostileCase> sHostileCases()
{
    std::vector<SHostileCase> cases;
    // The shared list of changes that make an info unreadable. Each is applied to a fresh valid
    // info, so a failure can be traced to that one change.
    for (const SInfoChange& change : sUnreadableInfoChanges())
        cases.push_back({change.mName, [change] {
            CDictionaryX dictionary = sEditInfo(2, 3, sRamp(4));
            change.mChange(dictionary);
            return dictionary.getBinaryPropertyListData();
        }});
    // Markup that is not an array of dictionaries, as another process may put it.
    auto withMetaInfo = [](const char* name, const std::function<void(CDictionaryX&)>& change) {
        // Copies the change into the case; a reference would dangle once the temporary passed in
        // here is gone.
        return SHostileCase{name, [change] {
            CDictionaryX dictionary = sEditInfo(2, 3, sRamp(4));
            CDictionaryX metaInfo;
            change(metaInfo);
            dictionary.setDictionary(CString("metaInfo"), metaInfo);
            return dictionary.getBinaryPropertyListData();
        }};
    };
    cases.push_back(withMetaInfo("markers of texts", [](CDictionaryX& metaInfo) {
        CArrayX markers;
        markers += CString("marker");
        metaInfo.setArray(CString("markers"), markers);
    }));
    cases.push_back(withMetaInfo("regions of numbers", [](CDictionaryX& metaInfo) {
        CArrayX regions;
        regions += CNumber((SInt32) 1);
        metaInfo.setArray(CString("regions"), regions);
    }));
    cases.push_back(withMetaInfo("fades a text", [](CDictionaryX& metaInfo) {
        metaInfo.setString(CString("fades"), CString("fade"));
    }));
    std::vector<SHostileCase> times = sUnconvertibleTimeCases();
    cases.insert(cases.end(), times.begin(), times.end());
    cases.push_back({"metaInfo a number", [] {
        CDictionaryX dictionary = sEditInfo(2, 3, sRamp(4));
        dictionary.setSInt32(CString("metaInfo"), 7);
        return dictionary.getBinaryPropertyListData();
    }});
    // The length is given by hand and leaves out the terminating zero: 2 bytes and 13 characters
    // make 15.
    cases.push_back({"random bytes", [] { return CData("\x13\x37garbage bytes", 15); }});
    cases.push_back({"half a property list", [] {
        // Half of a valid list still starts with the right header, but a binary property list
        // keeps its trailer at the end, and that is cut off.
        CData whole = sEditInfo(2, 3, sRamp(4)).getBinaryPropertyListData();
        return CData(whole.getBytePtr(), whole.getSize() / 2);
    }});
    return cases;
}

// Kind 0 pastes, 1 pastes to the end, 2 runs a paste from the bytes as data, each as its factory does.
void sStartPaste(CAudioEditSession& session, int kind, const CData& bytes)
{
    // Kinds 0 and 1 read the clipboard and ignore the bytes argument, so the caller must have put
    // the same bytes there. Only kind 2 uses the argument.
    if (kind == 0) {
        session.startPaste();
    } else if (kind == 1) {
        session.startPasteToEnd();
    } else {
        // The session has to be prepared before it is given an action. The session methods used
        // for the other kinds are one call, while here the two steps are made by hand.
        ASSERT_TRUE(session.prepareForAction(true, nullptr));
        session.setRunningAction(new CAudioEditActionPasteFromData(bytes, session.getAudioEditActionContext()),
                                 false);
    }
}

} // namespace

TEST(CAudioEditActionPasteTests, HostilePastedBytesFailEveryPasteAndChangeNothing)
{
    for (const SHostileCase& testCase : sHostileCases()) {
        for (int kind = 0; kind < 3; kind++) {
            // A new session for each kind, so the single failed event and the untouched content
            // belong to this paste alone.
            SPasteStage stage(2, 10);
            CData bytes = testCase.mBytes();
            sPutOnClipboard(bytes);
            sStartPaste(*stage.mSession, kind, bytes);
            ASSERT_TRUE(stage.settle());
            EXPECT_EQ(stage.mWindow.of('AEA2').size(), 1u) << testCase.mName << " " << kind;
            EXPECT_EQ(sFrames(stage.file()), stage.mContent) << testCase.mName << " " << kind;
            const CMediaFileMetadata& metadata = *stage.mSession->getMediaFileMetadata();
            // The counts are unsigned, so a sum of 0 means that each of the four lists is empty.
            EXPECT_EQ(metadata.getFades().getCount() + metadata.getLoops().getCount() +
                              metadata.getMarkers().getCount() + metadata.getRegions().getCount(),
                      0u) << testCase.mName << " " << kind;
            // The failure also has to take back the undo state, or the user could undo a paste
            // that changed nothing.
            EXPECT_EQ(stage.mSession->getUndoName(), nullptr) << testCase.mName << " " << kind;
        }
        // Neither constructor starts anything; the pasteboard one keeps its initial state.
        CAudioEditSession fromData(testCase.mBytes());
        EXPECT_FALSE(fromData.hasRunningAction()) << testCase.mName;
        sPutOnClipboard(testCase.mBytes());
        CAudioEditSession fromPasteboard(true);
        EXPECT_FALSE(fromPasteboard.hasRunningAction()) << testCase.mName;
        EXPECT_TRUE(fromPasteboard.hasInitialState()) << testCase.mName;
    }
}

TEST(CAudioEditActionPasteTests, MarkupWithATimeThatCannotBeConvertedIsNotExtracted)
{
    for (const SHostileCase& testCase : sUnconvertibleTimeCases()) {
        // Works on a bare action without a session, so the error code of the extraction itself can
        // be checked and not just the failed event.
        CAudioEditAction action;
        action.setEditInfoFromCData(testCase.mBytes());
        CMediaFileMetadata metadata;
        EXPECT_EQ(action.extractMetaInfo(metadata, CTimeInfo::samples(10, 44100.0f)),
                  CAudioEditAction::kNoEditInfoError) << testCase.mName;
        // The usable marker stood before the bad time and must not have been added either:
        // extraction takes everything or nothing.
        EXPECT_EQ(metadata.getMarkers().getCount(), 0u) << testCase.mName;
    }
}

TEST(CAudioEditActionPasteTests, ABitmapThatDisagreesWithItsCountFailsOnlyThePastesThatPlaceByIt)
{
    // Two bits are set for two channels, but bit 2 names a third channel that the stereo file does
    // not have.
    CData bytes = sEditInfo(2, 0b101, sRamp(4)).getBinaryPropertyListData();
    for (int kind = 0; kind < 3; kind++) {
        SPasteStage stage(2, 10);
        sPutOnClipboard(bytes);
        sStartPaste(*stage.mSession, kind, bytes);
        ASSERT_TRUE(stage.settle());
        // A plain paste goes into the channels of the selection and so finishes. The other two
        // place channels by the info's bitmap and must fail.
        EXPECT_EQ(stage.mWindow.of((kind == 0) ? 'AEA1' : 'AEA2').size(), 1u) << kind;
    }
}

TEST(CAudioEditActionPasteTests, MorePastedChannelsThanSelectedFailWithoutAnAlert)
{
    SPasteStage stage(2, 10);
    // One channel is selected and the info holds two, so one pasted channel would have nowhere to
    // go.
    stage.mSession->setSelection(stage.samples(0), stage.samples(2), 1, 1);
    sPutOnClipboard(sEditInfo(2, 3, sRamp(4)).getBinaryPropertyListData());
    stage.mSession->startPaste();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mWindow.of('AEA2').size(), 1u);
    EXPECT_TRUE(stage.mUI.of("alert").empty());
    EXPECT_EQ(sFrames(stage.file()), stage.mContent);
}

TEST(CAudioEditActionPasteTests, HeadlessALengthAlertIsCancelled)
{
    SPasteStage stage(2, 200);
    stage.mSession->setSelection(stage.samples(0), stage.samples(100), 1, 1);
    // 150 frames for a selection of 100 in one of two channels, a case that otherwise brings up
    // the alert about length.
    sPutOnClipboard(sEditInfo(1, 1, sRamp(150)).getBinaryPropertyListData());
    // Comes after the stage has been built, so it takes away the interface that would have
    // answered. With nobody to ask, the paste has to end like a cancelled one.
    CAudioEditActionUI::setInterface(nullptr);
    stage.mSession->startPaste();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mWindow.of('AEA2').size(), 1u);
    EXPECT_EQ(sFrames(stage.file()), stage.mContent);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
}

TEST(CAudioEditActionPasteTests, BetweenSessionsCopyAndPasteAndCopyToDataKeepSamplesAndMarkup)
{
    SPasteStage source(2, 30);
    auto* marker = new CMarker;
    // Two frames into the selection made below, which starts at 10. Both new sessions must
    // therefore have the marker at frame 2.
    marker->mTime = source.samples(12);
    source.mSession->getMediaFileMetadata()->addMarker(marker);
    source.mSession->setSelection(source.samples(10), source.samples(10), 0xFFFF, 3);
    // Frames 10 to 20 in stereo are the values 20 to 40.
    std::vector<Float32> piece(source.mContent.begin() + 20, source.mContent.begin() + 40);
    source.mSession->startCopy();
    ASSERT_TRUE(source.settle());
    CData data;
    // The action writes through this pointer, so data has to outlive it and may be read only after
    // settling.
    source.mSession->startCopyToData(&data);
    ASSERT_TRUE(source.settle());

    // With true the session takes its content from the clipboard, where the copy above still lies.
    // The second session gets the same selection as a block of data, so both routes can be held to
    // the same result.
    SEditSessionStage fromPasteboard([] { return std::make_unique<CAudioEditSession>(true); });
    ASSERT_TRUE(fromPasteboard.settle());
    SEditSessionStage fromData([&data] { return std::make_unique<CAudioEditSession>(data); });
    ASSERT_TRUE(fromData.settle());
    for (SEditSessionStage* stage : {&fromPasteboard, &fromData}) {
        EXPECT_EQ(sFrames(stage->file()), piece);
        ASSERT_EQ(stage->mSession->getMediaFileMetadata()->getMarkers().getCount(), 1u);
        EXPECT_EQ(stage->mSession->getMediaFileMetadata()->getMarkers()[0]->mTime.getSampleCount(), 2u);
        EXPECT_TRUE(stage->mSession->hasInitialState());
    }
}

TEST(CAudioEditActionPasteTests, GarbageOnThePasteboardOpensAnEmptySessionThatSurvivesAFailedPaste)
{
    sPutOnClipboard(CData("garbage", 7));
    SEditSessionStage stage([] { return std::make_unique<CAudioEditSession>(true); });
    EXPECT_FALSE(stage.mSession->hasRunningAction());
    EXPECT_TRUE(stage.mSession->hasInitialState());
    stage.mSession->startPaste();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mWindow.of('AEA2').size(), 1u);
    // A failed import closes the window; a failed paste must not, since the session it was aimed
    // at is still in use.
    EXPECT_FALSE(stage.mWindow.mClosed);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
}

TEST(CAudioEditActionPasteTests, FactoriesSaveTheirUndoNamesAndStopTheAnalysisAsListed)
{
    struct SCase {
        const char* mName;
        std::function<void(CAudioEditSession&, CData&)> mStart;
        const char* mUndoName;
        // Copying leaves the samples alone and lets a running analysis go on. Actions that change
        // samples have to stop it, because its result would describe the old sound.
        bool mStops;
    };
    const SCase cases[] = {
            {"copy", [](CAudioEditSession& s, CData&) { s.startCopy(); }, nullptr, false},
            {"copy to data", [](CAudioEditSession& s, CData& d) { s.startCopyToData(&d); }, nullptr, false},
            {"cut", [](CAudioEditSession& s, CData&) { s.startCut(); }, "Cut", true},
            {"delete", [](CAudioEditSession& s, CData&) { s.startDelete(); }, "Delete", true},
            {"paste", [](CAudioEditSession& s, CData&) { s.startPaste(); }, "Paste", true},
            {"to beginning", [](CAudioEditSession& s, CData&) { s.startPasteToBeginning(); }, "Paste to Beginning",
             true},
            {"to end", [](CAudioEditSession& s, CData&) { s.startPasteToEnd(); }, "Paste to End", true},
    };
    for (const SCase& testCase : cases) {
        SPasteStage stage(2, 100000);
        stage.mSession->setSelection(stage.samples(10), stage.samples(20), 0xFFFF, 3);
        sPutOnClipboard(sEditInfo(2, 3, sRamp(4)).getBinaryPropertyListData());
        stage.mSession->startPeakAndRMSAnalysis(true);
        // Declared outside the action's start so that it is still there when a copy to data writes
        // to it during settle().
        CData data;
        testCase.mStart(*stage.mSession, data);
        EXPECT_TRUE(stage.mSession->hasRunningAction()) << testCase.mName;
        // Undoable and named go together: the two copies are neither, and the others are both.
        EXPECT_EQ(stage.mSession->isRunningActionUndoable(), testCase.mUndoName != nullptr) << testCase.mName;
        EXPECT_EQ(sName(stage.mSession->getUndoName()),
                  (testCase.mUndoName != nullptr) ? testCase.mUndoName : "(none)") << testCase.mName;
        ASSERT_TRUE(stage.settle()) << testCase.mName;
        EXPECT_EQ(stage.mWindow.of('AEA1').size(), 1u) << testCase.mName;
        // A peak of -1 means nothing has been measured yet. Waiting for a real one makes sure the
        // last analysis has ended before its events are counted.
        ASSERT_TRUE(stage.mStage.pumpUntil([&stage] {
            Float32 peak = 0;
            stage.mSession->getPeakAndRMS(&peak, nullptr);
            return peak != -1.0f;
        }, 100000)) << testCase.mName;
        // A stopped analysis never ends: the changed samples start the one that does.
        EXPECT_EQ(stage.mWindow.of(CAudioEditSession::kAnalysisKind).size(), testCase.mStops ? 3u : 2u)
                << testCase.mName;
    }
}

// A cut pasted back into its own file goes back as the pieces it was, writing nothing; the same bytes from another
// buffer are written again. Both give the same frames, pieces, levels and flags, to the bit.
TEST(CAudioEditActionPasteTests, ACutPastedIntoItsOwnFileGoesBackAsItsPiecesWithTheLevelsOfAWrittenPaste)
{
    // 30000 frames remain after the cut, and pasteAt counts in that shorter file. The pasted part
    // then covers frames 20000 to 90000.
    const UInt64 frames = 100000, cutStart = 1000, cutLength = 70000, pasteAt = 20000;
    struct SResult {
        UInt64 mGrowth = 0;
        std::vector<Float32> mFrames;
        std::vector<std::string> mFlags;
        std::vector<UInt64> mPieceLengths;
        std::vector<Float32> mLevels;
        std::vector<Float32> mUndone;
    };
    // Does the same cut, paste and undo each time and returns everything observable, so the two
    // ways of pasting can be compared field by field.
    auto run = [&](bool isPutBack) {
        SResult result;
        SPasteStage stage(2, frames);
        stage.mSession->setSelection(stage.samples(cutStart), stage.samples(cutLength), 0xFFFF, 3);
        stage.mSession->startCut();
        EXPECT_TRUE(stage.settle());
        if (!isPutBack) {
            CData cut = CClipboard::getClipboardDataForUTI(CAudioEditAction::mEditInfoTypeIdentifier,
                                                           CClipboard::mClipboardName);
            sPutOnClipboard(CData(cut.getBytePtr(), cut.getSize()));
        }
        stage.mSession->setSelection(stage.samples(pasteAt), stage.samples(0), 0xFFFF, 3);
        // Taken after the cut, so the growth measured below is what the paste alone wrote.
        UInt64 size = stage.file().getSize();
        stage.mSession->startPaste();
        EXPECT_TRUE(stage.settle());
        result.mGrowth = stage.file().getSize() - size;
        result.mFrames = sFrames(stage.file());
        result.mFlags = stage.lastFlags();
        for (const SEditSegment& piece : sGetSegments(stage.file()))
            result.mPieceLengths.push_back(piece.mLength);
        // Reads levels over windows of very different lengths, one of them not a power of two.
        // Only windows that lie wholly in the pasted part are used: a length of 65536 fits once,
        // from 20000 to 85536, because the next would pass 90000.
        for (UInt64 length : {16, 256, 4096, 65536, 3000})
            for (UInt64 from = pasteAt; from + length <= pasteAt + cutLength; from += length) {
                Float32 min = 0.0f, max = 0.0f;
                EXPECT_EQ(stage.file().getMinMaxSample(from, length, CEditMediaFile::kAllChannels, min, max), kNoError);
                result.mLevels.insert(result.mLevels.end(), {min, max});
            }
        stage.mSession->undo(false);
        EXPECT_TRUE(stage.settle());
        // Only the paste was undone, so these are the frames as the cut left them.
        result.mUndone = sFrames(stage.file());
        return result;
    };
    SResult put = run(true), written = run(false);

    // The same ramp the stage was filled with, so the expected frames are worked out without the
    // session.
    std::vector<Float32> content = sRamp(2 * frames);
    std::vector<Float32> cut(content.begin() + (long) (cutStart * 2),
                             content.begin() + (long) ((cutStart + cutLength) * 2));
    std::vector<Float32> expected(content.begin(), content.begin() + (long) (cutStart * 2));
    expected.insert(expected.end(), content.begin() + (long) ((cutStart + cutLength) * 2), content.end());
    // Copied before the cut is put back in, because this shorter version is what the undo must
    // restore.
    std::vector<Float32> undone = expected;
    expected.insert(expected.begin() + (long) (pasteAt * 2), cut.begin(), cut.end());
    EXPECT_EQ(put.mGrowth, 0u);
    // Two channels of 4 bytes make 8 bytes a frame, so writing the 70000 frames again adds at
    // least 560000 bytes. Putting the pieces back adds none.
    EXPECT_GE(written.mGrowth, cutLength * 8);
    EXPECT_EQ(put.mFrames, expected);
    EXPECT_EQ(written.mFrames, expected);
    EXPECT_EQ(put.mFlags, written.mFlags);
    EXPECT_EQ(put.mPieceLengths, written.mPieceLengths);
    EXPECT_EQ(put.mLevels, written.mLevels);
    EXPECT_EQ(put.mUndone, undone);
}
