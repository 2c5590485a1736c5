/*
 * Drives the waveform view offscreen and checks the zoom table, anchors, scrolling, mute and solo,
 * drawing, settings and editing against a real session. The view window lives in the display
 * settings, which the tests share with the view: a gesture makes the view call its delegate, the
 * recording delegate writes the new window into the settings, and the test reads it back from
 * there. To go the other way, a test writes the settings first and then calls an update method,
 * since the view has to be told to read them. Sound files are made by sox, which also supplies the
 * expected samples.
 */
#include "QFAudioWaveformView.h"

#include "CAudioDisplaySettings.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CDictionaryX.h"
#include "CNotificationCenter.h"
#include "DrawContext.h"
#include "FatalPathExpectations.h"
#include "QFImageButtons.h"
#include "QFSplitView.h"
#include "SPictureTest.h"
#include "SWaveformFixtures.h"
#include "../../../Media Editing/SSoxWitness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace SoxWitness;
using SElement = CAudioWaveformChannelGUIElement;
using SStrip = QFAudioWaveformViewChannelUIView;

// Stores a new view window as the editor does, and the selection in the session when it has one.
struct SRecordingDelegate : QFAudioWaveformViewDelegate {
    // Without a session a selection is only recorded. Settings and session are both held without
    // ownership, so they have to outlive the delegate.
    explicit SRecordingDelegate(CAudioDisplaySettings& settings, CAudioEditSession* session = nullptr) :
            mSettings(settings), mSession(session) {}

    void audioWaveformViewViewWindowChanged(QFAudioWaveformView&, const CTimeInfo& start,
                                            const CTimeInfo& duration) override
    {
        mCalls.push_back("window");
        // Tests read the window back from these two fields, so a gesture that produces no callback
        // shows up as an unchanged window.
        mSettings.mViewWindowStartTime = start;
        mSettings.mViewWindowDuration = duration;
    }
    void audioWaveformViewSelectionChanged(QFAudioWaveformView&, const CTimeInfo& start, const CTimeInfo& duration,
                                           UInt64 bitmap, UInt16 count) override
    {
        mCalls.push_back("selection");
        // The callback passes the bitmap before the channel count, while setSelection takes the
        // count before the bitmap, so the two must change places here.
        if (mSession != nullptr)
            mSession->setSelection(start, duration, count, bitmap);
    }
    void audioWaveformViewMetaInfoChanged(QFAudioWaveformView&) override { mCalls.push_back("meta"); }
    void audioWaveformViewMuteSoloChanged(QFAudioWaveformView&) override { mCalls.push_back("mute solo"); }
    void audioWaveformViewFadeMoveStarted(QFAudioWaveformView&) override { mCalls.push_back("fade move"); }
    void audioWaveformViewFadeResizeStarted(QFAudioWaveformView&) override { mCalls.push_back("fade resize"); }
    void audioWaveformViewLoopMoveStarted(QFAudioWaveformView&) override { mCalls.push_back("loop move"); }
    void audioWaveformViewLoopResizeStarted(QFAudioWaveformView&) override { mCalls.push_back("loop resize"); }
    void audioWaveformViewMarkerMoveStarted(QFAudioWaveformView&) override { mCalls.push_back("marker move"); }
    void audioWaveformViewRegionMoveStarted(QFAudioWaveformView&) override { mCalls.push_back("region move"); }
    void audioWaveformViewRegionResizeStarted(QFAudioWaveformView&) override { mCalls.push_back("region resize"); }
    void audioWaveformViewShowFadeProperties(QFAudioWaveformView&, CFade&) override { mCalls.push_back("fade"); }
    void audioWaveformViewShowLoopProperties(QFAudioWaveformView&, CLoop&) override { mCalls.push_back("loop"); }
    void audioWaveformViewShowMarkerProperties(QFAudioWaveformView&, CMarker&) override
    {
        mCalls.push_back("marker");
    }
    void audioWaveformViewShowRegionProperties(QFAudioWaveformView&, CRegion&) override
    {
        mCalls.push_back("region");
    }
    void audioWaveformViewShowFadeContextualMenu(QFAudioWaveformView&, CFade&, const QPoint&) override
    {
        mCalls.push_back("fade menu");
    }
    void audioWaveformViewShowLoopContextualMenu(QFAudioWaveformView&, CLoop&, const QPoint&) override
    {
        mCalls.push_back("loop menu");
    }
    void audioWaveformViewShowMarkerContextualMenu(QFAudioWaveformView&, CMarker&, const QPoint&) override
    {
        mCalls.push_back("marker menu");
    }
    void audioWaveformViewShowRegionContextualMenu(QFAudioWaveformView&, CRegion&, const QPoint&) override
    {
        mCalls.push_back("region menu");
    }

    // Matches whole names only: counting "fade" leaves out "fade menu" and "fade move".
    size_t count(const std::string& call) const { return (size_t) std::count(mCalls.begin(), mCalls.end(), call); }

    CAudioDisplaySettings& mSettings;
    CAudioEditSession* mSession;
    std::vector<std::string> mCalls;
};

// The waveform colours, the view's registry too.
struct SViewColors : SWaveformColors {
    // The registry is shared by the whole class rather than held by one view. The base is built
    // first, so mRegistry exists by now, and the destructor withdraws the pointer while the
    // registry is still alive.
    SViewColors() { QFAudioWaveformView::setColorRegistry(&mRegistry); }
    ~SViewColors() { QFAudioWaveformView::setColorRegistry(nullptr); }
};

// A sox-made file of that many channels and seconds in a session, shown in a view of 800 points whose whole width
// shows the whole file. The element of each strip is 20 points narrower than the view.
struct SShownView : SWitnessStage {
    explicit SShownView(UInt16 channels = 2, const char* seconds = "10", int width = 800, int height = 300) :
            SWitnessStage(channels, seconds)
    {
        init(width, height);
    }
    // Takes the recipe for the file instead of channels and seconds, for tests that need an exact
    // frame count or another sample rate.
    SShownView(const FMakeFile& make, int width, int height) : SWitnessStage(make) { init(width, height); }

    void init(int width, int height)
    {
        // With snapping off, positions land on the sample asked for and can be compared exactly.
        settings().mSnapToGridEnabled = false;
        settings().mSnapToZeroCrossingEnabled = false;
        mDelegate = std::make_unique<SRecordingDelegate>(settings(), mSession.get());
        // The size comes before the file because the zoom table depends on the width in points.
        mView.resize(width, height);
        mView.setupWithAudioDisplaySettings(&settings(), mSession->getMediaFileMetadata());
        // Attached before the file is set, so that calls made while the view takes the file are
        // recorded too. The test with files of none or one sample relies on this when it expects
        // no window call at all.
        mView.setDelegate(mDelegate.get());
        mView.setEditMediaFile(&file());
    }

    UInt64 total() const { return file().getDuration().getSampleCount(); }
    UInt64 windowStart() const { return sSamplesAt(settings().mViewWindowStartTime, file().getSampleRate()); }
    UInt64 windowDuration() const { return sSamplesAt(settings().mViewWindowDuration, file().getSampleRate()); }
    // Plays the part of the editor changing the window: both fields are written before the view is
    // told, so it doesn't read a new start with an old duration. The delegate isn't involved.
    void setWindow(UInt64 start, UInt64 duration)
    {
        settings().mViewWindowStartTime = samples(start);
        settings().mViewWindowDuration = samples(duration);
        mView.updateViewWindowChanged();
    }
    // A channel without a strip throws from at() instead of reading past the end.
    SStrip& strip(size_t index) const { return *mView.getAudioWaveformViewChannelUIViews().at(index); }
    void wheel(int x, int y)
    {
        // The empty point is the pixel delta and the other the angle delta, where 120 is one notch
        // of an ordinary wheel. The event goes straight to the view, so its effect is complete
        // when sendEvent returns.
        QWheelEvent event(QPointF(100, 100), mView.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(x, y),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&mView, &event);
    }

    // Declaration order matters: members are destroyed in reverse, so the view goes first, then
    // the delegate it points to, then the colour registry. The session and settings belong to the
    // base and outlast all three.
    SViewColors mColors;
    std::unique_ptr<SRecordingDelegate> mDelegate;
    QFAudioWaveformView mView;
};

// A file of that many frames and channels at 44.1 kHz, made by sox.
SWitnessStage::FMakeFile sFramesFile(UInt64 frames, UInt16 channels)
{
    // Captured by value, since the recipe runs after this function has returned. A failed
    // assertion leaves only the lambda, so the fixture goes on without a usable file.
    return [frames, channels](const std::string&, const std::string& path) {
        std::vector<std::string> arguments{"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16",
                                           path, "synth", std::to_string(frames) + "s", "sine", "440"};
        // An empty file is made by trimming to a length of zero, because synth doesn't read a
        // length of 0 as "no samples".
        if (frames == 0)
            arguments = {"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", path, "trim", "0",
                         "0"};
        ASSERT_EQ(sRunProgram(arguments), 0);
    };
}

} // namespace

TEST(QFAudioWaveformViewTests, TheZoomTableRunsFromTwentyEightPointsPerSampleToTheWholeFile)
{
    SShownView shown;
    const std::vector<Float64>& table = shown.mView.getHorizontalZoomLevelValues();
    ASSERT_EQ(table.size(), 100u);
    EXPECT_EQ(shown.mView.getHorizontalZoomSlider()->minimum(), 1);
    EXPECT_EQ(shown.mView.getHorizontalZoomSlider()->maximum(), 100);
    // The closest zoom gives each sample 28 points: 800 / 28 is 28.57 samples, and over the 441000
    // samples of the file that is 0.0000648.
    EXPECT_NEAR(table[0], 0.0000648, 1e-7);
    EXPECT_DOUBLE_EQ(table[99], 1.0);
    // Strictly rising values let a window duration be traced back to a single slider position.
    for (size_t j = 1; j < table.size(); j++)
        EXPECT_GT(table[j], table[j - 1]) << j;
    // The whole file shown: the slider at its maximum, the scroller's knob filling it.
    EXPECT_EQ(shown.mView.getHorizontalZoomSlider()->value(), 100);
    EXPECT_DOUBLE_EQ(shown.mView.getHorizontalScrollerPosition(), 0.0);
    EXPECT_NEAR(shown.mView.getHorizontalScrollerKnobProportion(), 1.0, 1e-6);
}

TEST(QFAudioWaveformViewTests, TheSliderSetFromTheWindowReadsBackTheSameWindow)
{
    SShownView shown;
    QSlider& slider = *shown.mView.getHorizontalZoomSlider();
    const std::vector<Float64>& table = shown.mView.getHorizontalZoomLevelValues();
    for (int entry : {0, 1, 10, 37, 60, 98, 99}) {
        // Slider values count from 1 and table entries from 0, hence the offset.
        slider.setValue(1 + entry);
        UInt64 duration = shown.windowDuration();
        // The duration is cut to whole samples: entry 0 asks for 28.57 samples and gets 28. The
        // window can't be longer than the file.
        EXPECT_EQ(duration, std::min(shown.total(), (UInt64) (table[(size_t) entry] * (Float64) shown.total())))
                << entry;
        // Recomputes the slider from the stored window. The fraction lost above must not tip it to
        // a neighbouring entry, which matters most at the close end, where 28 samples stand for
        // 28.57.
        shown.mView.updateUI();
        EXPECT_EQ(slider.value(), 1 + entry) << entry;
        EXPECT_DOUBLE_EQ(shown.mView.currentHorizontalZoomLevelValue(), table[(size_t) entry]) << entry;
    }
    // A zoom command moves five whole steps from the zoom on screen.
    slider.setValue(51);
    shown.mView.increaseHorizontalZoom();
    // Zooming in lowers the slider, 51 - 5 = 46, and position 46 is entry 45 of the table.
    EXPECT_EQ(slider.value(), 46);
    EXPECT_EQ(shown.windowDuration(), (UInt64) (table[45] * (Float64) shown.total()));
    // Out twice from 46 goes through 51 to 56, so the steps start from the current position and
    // land on whole values.
    shown.mView.decreaseHorizontalZoom();
    shown.mView.decreaseHorizontalZoom();
    EXPECT_EQ(slider.value(), 56);
}

TEST(QFAudioWaveformViewTests, TheAnchorsPlaceTheZoomedWindow)
{
    struct SCase {
        SInt32 mAnchor;
        UInt64 mStart, mDuration, mPlayHead;
        int mSliderValue;
        // −1: centred on the play head.
        SInt64 mExpectedStart;
    };
    SShownView shown;
    const std::vector<Float64>& table = shown.mView.getHorizontalZoomLevelValues();
    UInt64 total = shown.total();
    // Cuts to whole samples just as the view does. The result is signed because the expected
    // starts subtract it from a window that may be the shorter one.
    auto durationAt = [&](int value) { return (SInt64) (table[(size_t) (value - 1)] * (Float64) total); };
    // In the play head cases 144100 is the middle of the window, 100000 + 88200 / 2. From 400000
    // only 41000 samples are left in the file, so the left edge can't be held at slider 90 and the
    // window is pushed back to end with the file. The centre case starting at 0 would need a
    // negative start and stays at 0. The remaining cases fit, so their anchor is held exactly.
    const SCase cases[] = {
            {QFAudioWaveformView::kAnchorPlayHead, 100000, 88200, 144100, 40, -1},
            {QFAudioWaveformView::kAnchorPlayHead, 100000, 88200, 144100, 90, -1},
            {QFAudioWaveformView::kAnchorLeftEdge, 400000, 30000, 0, 90, (SInt64) total - durationAt(90)},
            {QFAudioWaveformView::kAnchorLeftEdge, 1000, 30000, 0, 60, 1000},
            {QFAudioWaveformView::kAnchorCentre, 0, 30000, 0, 90, 0},
            {QFAudioWaveformView::kAnchorCentre, 100000, 88200, 0, 40, 100000 + (88200 - durationAt(40)) / 2},
            {QFAudioWaveformView::kAnchorRightEdge, 100000, 88200, 0, 40, 100000 + 88200 - durationAt(40)},
    };
    for (const SCase& test : cases) {
        // Anchor, play head and window are all in place before the slider moves, since the zoomed
        // window is worked out from them at that moment.
        shown.mView.horizontalZoomAnchorChanged(test.mAnchor);
        EXPECT_TRUE(shown.mView.getHorizontalZoomAnchorSegment(test.mAnchor)->isChecked());
        shown.settings().mPlayHeadCurrentTime = shown.samples(test.mPlayHead);
        shown.setWindow(test.mStart, test.mDuration);
        shown.mView.getHorizontalZoomSlider()->setValue(test.mSliderValue);
        SInt64 duration = durationAt(test.mSliderValue);
        // Checked first and fatally, because the expected start is derived from this duration.
        ASSERT_EQ((SInt64) shown.windowDuration(), duration) << test.mSliderValue;
        // A centred window can miss the exact middle when the duration is odd, so the play head
        // cases allow one sample of difference where the others must match exactly.
        if (test.mExpectedStart >= 0)
            EXPECT_EQ((SInt64) shown.windowStart(), test.mExpectedStart) << test.mAnchor;
        else
            EXPECT_NEAR((Float64) ((SInt64) test.mPlayHead - (SInt64) shown.windowStart()), duration / 2.0, 1.0);
    }
}

TEST(QFAudioWaveformViewTests, TheWheelScrollsByOnePercentAndZoomsVertically)
{
    SShownView shown;
    shown.setWindow(100000, 44100);
    shown.wheel(-120, 0);
    // One notch moves the window by a hundredth of its duration, 44100 / 100 = 441 samples. A
    // negative horizontal delta moves it later in the file.
    EXPECT_EQ(shown.windowStart(), 100000u + 441u);
    shown.wheel(120, 0);
    EXPECT_EQ(shown.windowStart(), 100000u);
    // Only 100 samples are left before the window, less than the 441 of a notch, so it stops at 0.
    shown.setWindow(100, 44100);
    shown.wheel(120, 0);
    EXPECT_EQ(shown.windowStart(), 0u);
    // The same at the far end: the window stops when its end meets the end of the file, and keeps
    // its duration instead of being cut short.
    shown.setWindow(shown.total() - 44100 - 100, 44100);
    shown.wheel(-120, 0);
    EXPECT_EQ(shown.windowStart(), shown.total() - 44100);
    EXPECT_EQ(shown.windowDuration(), 44100u);

    // A notch upward adds 0.1 to the vertical zoom. The ten notches down that follow would give
    // 1.1 - 1.0 = 0.1, which is held at the lower limit of 0.5.
    shown.wheel(0, 120);
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 1.1f);
    shown.wheel(0, -1200);
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 0.5f);
    EXPECT_FALSE(shown.mView.getVerticalZoomOutButton()->isEnabled());
}

TEST(QFAudioWaveformViewTests, TheVerticalZoomButtonsStepByAQuarterAndStopAtAHalf)
{
    SShownView shown;
    QTest::mouseClick(shown.mView.getVerticalZoomInButton(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 1.25f);
    // From 1.25 the clicks give 1.0, 0.75 and 0.5, and the fourth has nothing left to do.
    for (int click = 0; click < 4; click++)
        QTest::mouseClick(shown.mView.getVerticalZoomOutButton(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 0.5f);
    EXPECT_FALSE(shown.mView.getVerticalZoomOutButton()->isEnabled());
    EXPECT_TRUE(shown.mView.getVerticalZoomInButton()->isEnabled());
    // Called directly, so the disabled button is bypassed and the method has to keep the limit
    // itself.
    shown.mView.decreaseVerticalZoom();
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 0.5f);
    shown.mView.increaseVerticalZoom();
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 0.75f);
    EXPECT_TRUE(shown.mView.getVerticalZoomOutButton()->isEnabled());
}

TEST(QFAudioWaveformViewTests, TheScrollerMovesTheWindowAndFollowsIt)
{
    SShownView shown;
    shown.setWindow(0, 44100);
    // The knob shows the share of the file in the window, 44100 of 441000 samples.
    EXPECT_NEAR(shown.mView.getHorizontalScrollerKnobProportion(), 0.1, 1e-6);
    // The scroller counts in millionths, so 500000 is half way. The position is a share of the
    // distance the window can travel, not of the file: (441000 - 44100) / 2 = 198450.
    shown.mView.getHorizontalScroller()->setValue(500000);
    EXPECT_EQ(shown.windowStart(), (shown.total() - 44100) / 2);
    EXPECT_EQ(shown.windowDuration(), 44100u);
    // With the window against the end of the file there is no travel left, so the position is
    // exactly 1.
    shown.setWindow(shown.total() - 44100, 44100);
    EXPECT_DOUBLE_EQ(shown.mView.getHorizontalScrollerPosition(), 1.0);
}

TEST(QFAudioWaveformViewTests, MuteAndSoloKeepTheBitmapsAndTheStrips)
{
    SShownView shown;
    QFImageButton* mute0 = shown.strip(0).getMuteButton();
    // A strip may have no mute button, as the test with 65 channels shows, so the pointer is
    // checked before it is clicked.
    ASSERT_NE(mute0, nullptr);
    QTest::mouseClick(mute0, Qt::LeftButton);
    EXPECT_EQ(shown.settings().mMuteChannelBitmap, 1u);
    EXPECT_TRUE(shown.strip(0).isMuteOn());
    EXPECT_FALSE(shown.strip(1).isMuteOn());
    EXPECT_EQ(shown.mDelegate->count("mute solo"), 1u);
    // Channel 0 is muted already, yet the option click doesn't unmute it: it mutes all the
    // channels, taking the bitmap from 1 to 3.
    QTest::mouseClick(mute0, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(shown.settings().mMuteChannelBitmap, 3u);
    EXPECT_TRUE(shown.strip(0).isMuteOn());
    EXPECT_TRUE(shown.strip(1).isMuteOn());
    // Changing both channels is one announcement, not one for each channel.
    EXPECT_EQ(shown.mDelegate->count("mute solo"), 2u);

    QTest::mouseClick(shown.strip(1).getSoloButton(), Qt::LeftButton);
    // Bit 1 stands for channel 1, hence 2. Solo has a bitmap of its own, and the mute bitmap is
    // still 3 after solo has gone on and off.
    EXPECT_EQ(shown.settings().mSoloChannelBitmap, 2u);
    QTest::mouseClick(shown.strip(1).getSoloButton(), Qt::LeftButton);
    EXPECT_EQ(shown.settings().mSoloChannelBitmap, 0u);
    EXPECT_FALSE(shown.strip(1).isSoloOn());
    EXPECT_EQ(shown.settings().mMuteChannelBitmap, 3u);
    EXPECT_EQ(shown.mDelegate->count("mute solo"), 4u);
}

TEST(QFAudioWaveformViewTests, FilesOfNoneOrOneSampleDisableEveryControl)
{
    for (UInt64 frames : {0u, 1u}) {
        SShownView shown(sFramesFile(frames, 2), 800, 300);
        ASSERT_EQ(shown.total(), frames);
        QFAudioWaveformView& view = shown.mView;
        // With fewer than two samples there is nothing to zoom, so the table stays empty and must
        // not be indexed. The slider still rests at 100, as for a whole file.
        EXPECT_TRUE(view.getHorizontalZoomLevelValues().empty()) << frames;
        EXPECT_FALSE(view.getHorizontalZoomSlider()->isEnabled()) << frames;
        EXPECT_EQ(view.getHorizontalZoomSlider()->value(), 100) << frames;
        EXPECT_FALSE(view.getHorizontalScroller()->isEnabled()) << frames;
        EXPECT_FALSE(view.getVerticalZoomInButton()->isEnabled()) << frames;
        EXPECT_FALSE(view.getVerticalZoomOutButton()->isEnabled()) << frames;
        for (int segment = 0; segment < 4; segment++)
            EXPECT_FALSE(view.getHorizontalZoomAnchorSegment(segment)->isEnabled()) << frames;
        // Direct calls and a wheel event get past the disabled controls, so each handler has to
        // cope with the empty table on its own. None of them may report a window.
        view.increaseHorizontalZoom();
        view.decreaseHorizontalZoom();
        view.horizontalScrollerChanged();
        shown.wheel(-120, 120);
        EXPECT_EQ(shown.mDelegate->count("window"), 0u) << frames;
        // Painting the view into a pixmap also runs its drawing code for such a file.
        EXPECT_FALSE(view.grab().isNull());
    }
}

TEST(QFAudioWaveformViewTests, OneStripPerChannelAndButtonsForTheFirstSixtyFour)
{
    SShownView eight(8, "0.1", 800, 600);
    ASSERT_EQ(eight.mView.getAudioWaveformViewChannelUIViews().size(), 8u);
    Float64 divider = eight.mView.getSplitView()->getDividerThickness();
    // Seven dividers lie between eight panes of at least 35 points. The 19 points added are the
    // row of controls below the split view.
    EXPECT_EQ(eight.mView.getMinimumHeight(), (int) std::ceil(divider * 7 + 35 * 8) + 19);
    for (int pane = 0; pane < 8; pane++)
        EXPECT_DOUBLE_EQ(eight.mView.getSplitView()->getSubviewAtPosition(pane)->getMinDimension(), 35.0);

    SShownView many(65, "0.1", 800, 4000);
    ASSERT_EQ(many.mView.getAudioWaveformViewChannelUIViews().size(), 65u);
    for (UInt16 channel = 0; channel < 65; channel++) {
        EXPECT_EQ(many.strip(channel).getChannelIndex(), channel);
        // The mute bitmap has 64 bits, so channel 64, the 65th, has no bit to set and gets no
        // button.
        EXPECT_EQ(many.strip(channel).getMuteButton() != nullptr, channel < 64) << channel;
    }
    // Every channel muted at once keeps to the bitmap's 64 bits.
    many.mView.audioWaveformViewChannelUIViewSetMuteOn(many.strip(0), true, SStrip::kAllChannels);
    EXPECT_EQ(many.settings().mMuteChannelBitmap, ~0ULL);
}

TEST(QFAudioWaveformViewTests, UISettingsCarryTheAnchorAndTheVerticalZoom)
{
    SShownView shown;
    CDictionaryX defaults = shown.mView.getUISettings();
    // The fallback of 99 differs from the real default of 3, so a missing key can't pass for a
    // stored one. The zoom below uses 0 in the same way.
    EXPECT_EQ(defaults.getUInt16(CString("hZoomAnchor"), 99), 3);
    EXPECT_FLOAT_EQ(defaults.getFloat32(CString("vZoomLevel"), 0.0f), 1.0f);
    CDictionaryX settings;
    settings.setUInt16(CString("hZoomAnchor"), 1);
    settings.setFloat32(CString("vZoomLevel"), 2.5f);
    shown.mView.setUISettings(settings);
    EXPECT_EQ(shown.mView.getZoomAnchorPoint(), 1);
    EXPECT_TRUE(shown.mView.getHorizontalZoomAnchorSegment(1)->isChecked());
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 2.5f);
    CDictionaryX back = shown.mView.getUISettings();
    EXPECT_EQ(back.getUInt16(CString("hZoomAnchor"), 99), 1);
    EXPECT_FLOAT_EQ(back.getFloat32(CString("vZoomLevel"), 0.0f), 2.5f);
    // A damaged anchor and missing keys fall back to the defaults.
    CDictionaryX damaged;
    // The vertical zoom is left out on purpose: it has to return to 1.0, not stay at the 2.5 set
    // above.
    damaged.setUInt16(CString("hZoomAnchor"), 700);
    shown.mView.setUISettings(damaged);
    EXPECT_EQ(shown.mView.getZoomAnchorPoint(), 3);
    EXPECT_FLOAT_EQ(shown.mView.getVerticalZoomLevel(), 1.0f);
}

TEST(QFAudioWaveformViewTests, AnOptionDoubleClickOnADividerEqualizesThePanes)
{
    SShownView shown(3, "0.1", 800, 400);
    QFSplitView& split = *shown.mView.getSplitView();
    split.adjustSubviews();
    // Makes the panes clearly unequal first. Three panes share less than 400 points, so an equal
    // share is below 134, and more than 150 proves that the new size took hold.
    split.getSubviewAtPosition(0)->setDimension(200.0);
    split.adjustSubviews();
    ASSERT_GT(split.getSubviewAtPosition(0)->getDimension(), 150.0);
    Host::SRect divider = split.getDividerRects().at(0);
    // The middle of the divider's thickness, so that the click hits the divider and not a pane.
    // Any point along its length would do.
    QPointF at(100, divider.mY + divider.mHeight / 2);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, split.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::AltModifier);
    QApplication::sendEvent(&split, &event);
    // Lays the panes out again before they are measured. One point of difference is allowed for a
    // height that doesn't divide evenly.
    split.adjustSubviews();
    EXPECT_NEAR(split.getSubviewAtPosition(0)->getDimension(), split.getSubviewAtPosition(1)->getDimension(), 1.0);
}

TEST(QFAudioWaveformViewTests, TheFrameIsDrawnAroundTheBackground)
{
    SShownView shown(1, "0.1", 400, 100);
    RecordingDrawContext context;
    // Drawing into a recording context gives the exact operations instead of pixels. The strips
    // are widgets of their own, so only the view's frame and background are expected.
    shown.mView.draw(context);
    using SOperation = RecordingDrawContext::SOperation;
    const std::vector<SOperation>& operations = context.getOperations();
    ASSERT_EQ(operations.size(), 5u);
    // Left, top, right and bottom edge in drawing order. Lines lie on half points, so that a
    // stroke one point wide fills whole pixels: 0.5 covers 0 to 1, and 399.5 covers 399 to 400.
    const Host::SPoint ends[4][2] = {{{0.5, 100}, {0.5, 0}}, {{0, 0.5}, {400, 0.5}}, {{399.5, 0}, {399.5, 100}},
                                     {{0, 99.5}, {400, 99.5}}};
    for (size_t line = 0; line < 4; line++) {
        EXPECT_EQ(operations[line].mKind, SOperation::kStrokeLines);
        // The parentheses around each colour keep the commas inside the braces from splitting the
        // macro's arguments.
        EXPECT_EQ(operations[line].mColor, (line < 2) ? (SDrawColor{0.2, 0.2, 0.2, 1.0}) :
                (SDrawColor{0.4, 0.4, 0.4, 1.0}));
        ASSERT_EQ(operations[line].mPoints.size(), 2u);
        for (size_t end = 0; end < 2; end++) {
            EXPECT_DOUBLE_EQ(operations[line].mPoints[end].mX, ends[line][end].mX) << line;
            EXPECT_DOUBLE_EQ(operations[line].mPoints[end].mY, ends[line][end].mY) << line;
        }
    }
    EXPECT_EQ(operations[4].mKind, SOperation::kFillRect);
    EXPECT_EQ(operations[4].mColor, SElement::getColor('Back'));
    // The background starts inside the frame and leaves one point free on each side: 400 - 2 = 398
    // wide and 100 - 2 = 98 high.
    EXPECT_DOUBLE_EQ(operations[4].mRect.mX, 1.0);
    EXPECT_DOUBLE_EQ(operations[4].mRect.mWidth, 398.0);
    EXPECT_DOUBLE_EQ(operations[4].mRect.mHeight, 98.0);
}

// Counts its own paint passes.
struct SCountingView : QFAudioWaveformView {
    void paintEvent(QPaintEvent* event) override
    {
        mPaints++;
        QFAudioWaveformView::paintEvent(event);
    }
    int mPaints = 0;
};

// Each change a new colour, so that the registry announces it.
Float32 sGrey = 0.25f;

TEST(QFAudioWaveformViewTests, OnlyAWaveformBackgroundChangeRepaintsTheView)
{
    SWaveformColors colors;
    QFAudioWaveformView::setColorRegistry(&colors.mRegistry);
    // Giving the view a registry passes the same one to the strips.
    EXPECT_EQ(SStrip::getColorRegistry(), &colors.mRegistry);
    SCountingView view;
    view.resize(300, 100);
    view.show();
    QTest::qWait(0);
    struct SCase {
        UInt32 mGroup, mColor;
        bool mRepaints;
    };
    colors.mRegistry.addColorGroup('WIND', 0).addColorID('BGCo');
    // The waveform colour is tried again after the unrelated one, so the middle case can't pass
    // merely because repainting has stopped working.
    for (SCase test : {SCase{'PAEW', 'Back', true}, SCase{'WIND', 'BGCo', false}, SCase{'PAEW', 'Back', true}}) {
        // Works off paints still pending from showing the window or from the last case, so that
        // the count holds only what this colour change causes.
        QApplication::processEvents();
        view.mPaints = 0;
        sGrey = (sGrey > 0.5f) ? 0.25f : 0.75f;
        colors.mRegistry.setColor(test.mGroup, test.mColor, CColor(CColor::kKindRGB, sGrey, sGrey, sGrey, 1.0f));
        QApplication::processEvents();
        EXPECT_EQ(view.mPaints > 0, test.mRepaints) << test.mGroup;
    }
    // The registry is a local of this test while the pointer to it is shared by the class, so it
    // is withdrawn before the registry goes away.
    QFAudioWaveformView::setColorRegistry(nullptr);
}

TEST(QFAudioWaveformViewFatalTests, ANullTimeToAnUpdateIsFatal)
{
    QFAudioWaveformView view;
    CTimeInfo time = sSamples(10);
    // Null is tried as the first time, as the second and as both. A bare view without settings or
    // file is enough to reach the check.
    EXPECT_FATAL_IN(view.updateSamplesChangedStartTime(nullptr, &time), "updateSamplesChangedStartTime");
    EXPECT_FATAL_IN(view.updateSamplesAddedStartTime(&time, nullptr), "updateSamplesAddedStartTime");
    EXPECT_FATAL_IN(view.updateSamplesRemovedStartTime(nullptr, nullptr), "updateSamplesRemovedStartTime");
}

// The overview in an editor: its clicks move the window, which the delegate stores and both views read back.
struct SOverviewDelegate : QFAudioWaveformOverviewViewDelegate {
    SOverviewDelegate(CAudioDisplaySettings& settings, QFAudioWaveformView& view) : mSettings(settings), mView(view) {}

    void audioWaveformOverviewViewSelectionChanged(QFAudioWaveformOverviewView&, const CTimeInfo&,
                                                   const CTimeInfo&) override {}
    void audioWaveformOverviewViewMediaFileMetadataChanged(QFAudioWaveformOverviewView&) override {}
    bool implementsViewWindowChanged() const override { return true; }
    void audioWaveformOverviewViewViewWindowChanged(QFAudioWaveformOverviewView&, const CTimeInfo& start,
                                                    const CTimeInfo& duration) override
    {
        // Both fields are stored before the view is updated, because the update reads the window
        // from the settings.
        mSettings.mViewWindowStartTime = start;
        mSettings.mViewWindowDuration = duration;
        mView.updateViewWindowChanged();
    }

    CAudioDisplaySettings& mSettings;
    QFAudioWaveformView& mView;
};

TEST(QFAudioWaveformViewTests, AnOverviewClickShowsTheSameRangeInTheStrips)
{
    SShownView shown;
    shown.setWindow(0, 44100);
    QFAudioWaveformOverviewView overview;
    overview.resize(702, 111);
    overview.setupWithAudioDisplaySettings(&shown.settings(), shown.mSession->getMediaFileMetadata(), 0.0);
    SOverviewDelegate delegate(shown.settings(), shown.mView);
    overview.setDelegate(&delegate);
    overview.setEditMediaFile(&shown.file());
    // Aims at the sample six seconds in. The element's own coordinate is moved by 1 into the
    // overview's, and by half a point more so that cutting to a whole pixel stays near it.
    double x = 1.0 + overview.getElement()->getXForSample(6 * 44100) + 0.5;
    QTest::mouseClick(&overview, Qt::LeftButton, {}, QPoint((int) x, 50));
    UInt64 start = shown.windowStart();
    // The click becomes the middle of the one-second window, so it starts at 6 - 0.5 = 5.5
    // seconds. A point of the overview covers about 630 samples (441000 over some 700 points),
    // well within the 2205 allowed.
    EXPECT_NEAR((Float64) start, 5.5 * 44100, 44100 * 0.05);
    EXPECT_EQ(shown.windowDuration(), 44100u);
    for (size_t channel = 0; channel < 2; channel++) {
        const SElement& element = shown.strip(channel).getElement();
        // The sample at position 0 is the first one the strip shows, so it must be the window's
        // start. Later tests use the same probe.
        EXPECT_EQ(element.getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr, 0.0f), start) << channel;
        EXPECT_NEAR(element.getXForSample(start + 44100), element.getFrame().mX + element.getFrame().mWidth, 1.0);
    }
    // The scroller keeps its position in whole millionths, so the expected share is rounded in the
    // same way before the exact comparison.
    EXPECT_EQ(shown.mView.getHorizontalScrollerPosition(),
              std::round((Float64) start / (Float64) (shown.total() - 44100) * 1e6) / 1e6);
}

// A 10 s 48 kHz 24-bit stereo file of pink noise in a headless session, shown in a view; the delegate does what
// the editor does.
TEST(QFAudioWaveformViewTests, ADraggedSelectionIsDeletedUndoneAndRedone)
{
    SShownView shown([](const std::string&, const std::string& path) {
        ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path, "synth", "10", "pinknoise",
                               "vol", "0.5"}), 0);
    }, 800, 300);
    ASSERT_EQ(shown.total(), 480000u);
    // The element spreads the window's samples but one over its width: 300 samples a point, so that each press
    // lands on a whole sample.
    SStrip& strip = shown.strip(0);
    Host::SRect frame = strip.getElement().getFrame();
    // For an element 780 points wide this is 780 * 300 + 1 = 234001 samples; spread less one over
    // the width, that is exactly 300 a point.
    shown.setWindow(0, (UInt64) frame.mWidth * 300 + 1);
    // Sample 96000 lies 320 points into the element and 168000 lies 560, so all the points used
    // are in the window without scrolling.
    auto xOf = [&](UInt64 sample) { return SStrip::kElementLeft + frame.mX + (double) sample / 300.0; };
    // Builds events as Qt delivers them: a move names no button of its own but reports the left
    // one as held, and after a release none is held. Given times keep the result from depending on
    // how fast the test runs.
    auto send = [&](QEvent::Type type, double x, Qt::KeyboardModifiers modifiers, qint64 time) {
        QPointF at(x, 100);
        Qt::MouseButtons buttons = (type == QEvent::MouseButtonRelease) ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, strip.mapToGlobal(at), (type == QEvent::MouseMove) ? Qt::NoButton :
                Qt::LeftButton, buttons, modifiers);
        event.setTimestamp(time);
        QApplication::sendEvent(&strip, &event);
    };
    send(QEvent::MouseButtonPress, xOf(96000), {}, 100000);
    send(QEvent::MouseMove, xOf(120000), {}, 100010);
    send(QEvent::MouseMove, xOf(144000), {}, 100020);
    send(QEvent::MouseButtonRelease, xOf(144000), {}, 100030);
    // The drag selected 96000 to 144000. The shift click moves only the end, to 168000, which
    // makes the duration 72000.
    send(QEvent::MouseButtonPress, xOf(168000), Qt::ShiftModifier, 200000);
    send(QEvent::MouseButtonRelease, xOf(168000), Qt::ShiftModifier, 200010);
    ASSERT_EQ(sSamplesAt(shown.settings().mSelectionStartTime, 48000), 96000u);
    ASSERT_EQ(sSamplesAt(shown.settings().mSelectionDuration, 48000), 72000u);

    // Each action's end brings the view the window the session left, as the editor's bridge does.
    shown.mWindow.mAction = [&](const CEvent& event) {
        // Only the finishing event refreshes the view, when the session has settled the window for
        // the shortened file.
        if (event.getKind() == CAudioEditAction::kFinishedKind)
            shown.mView.updateViewWindowChanged();
    };
    auto expectStripsShowTheWindow = [&](const char* step) {
        for (size_t channel = 0; channel < 2; channel++)
            EXPECT_EQ(shown.strip(channel).getElement().getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr,
                    0.0f), shown.windowStart()) << step;
        EXPECT_EQ(shown.mView.getHorizontalZoomLevelValues().back(), 1.0) << step;
    };
    std::vector<Float32> original = sSoxFrames(shown.mPath);
    // Sox makes the expected result on its own: trim keeps the samples up to 96000, drops those up
    // to 168000 and keeps the rest, where = marks a position counted from the start of the file.
    // That leaves 480000 - 72000 = 408000.
    std::vector<Float32> deleted = sSoxFrames(shown.mPath, {"trim", "0s", "=96000s", "=168000s"});
    shown.mSession->startDelete();
    // The edit must have run to its end before the file is read and compared.
    ASSERT_TRUE(shown.settle());
    EXPECT_TRUE(sSameSamples(sFrames(shown.file()), deleted));
    EXPECT_EQ(shown.total(), 408000u);
    expectStripsShowTheWindow("delete");
    // Undo and redo may replace the working file: the editor gives the view the current one.
    shown.mSession->undo(false);
    ASSERT_TRUE(shown.settle());
    shown.mView.setEditMediaFile(&shown.file());
    EXPECT_TRUE(sSameSamples(sFrames(shown.file()), original));
    expectStripsShowTheWindow("undo");
    shown.mSession->redo();
    ASSERT_TRUE(shown.settle());
    shown.mView.setEditMediaFile(&shown.file());
    EXPECT_TRUE(sSameSamples(sFrames(shown.file()), deleted));
    expectStripsShowTheWindow("redo");
    // One finished action after a delete, an undo and a redo: the last two don't announce one, so
    // the action handler above doesn't refresh the view for them and setEditMediaFile has to.
    EXPECT_EQ(shown.mWindow.of(CAudioEditAction::kFinishedKind).size(), 1u);
    EXPECT_EQ(shown.mView.getAudioWaveformViewChannelUIViews().size(), 2u);
}

TEST(QFAudioWaveformViewPictureTests, AStereoViewWithARegionAMarkerAndAFade)
{
    SPictureTest picture("waveform view");
    SShownView shown(2, "10", 800, 300);
    CMediaFileMetadata& metadata = *shown.mSession->getMediaFileMetadata();
    auto* marker = new CMarker;
    marker->mName = CString("Door");
    marker->mTime = shown.samples(6 * 44100);
    metadata.addMarker(marker);
    auto* region = new CRegion;
    region->mName = CString("Take 1");
    region->mStartTime = shown.samples(3 * 44100);
    region->mDuration = shown.samples(2 * 44100);
    metadata.addRegion(region);
    auto* fade = new CFade;
    fade->mType = CFade::kTypeLinearIn;
    fade->mDuration = shown.samples(44100);
    // Bits 0 and 1, so the fade covers both channels.
    fade->mChannelBitmap = 3;
    metadata.addFade(fade);
    // The items are added to the metadata directly, without the view's knowledge; the update comes
    // after them. The whole file is shown, so the region spans 30 to 50 percent of the width and
    // the marker stands at 60.
    shown.setWindow(0, shown.total());
    QWidget window(nullptr, Qt::Window);
    window.resize(800, 300);
    shown.mView.setParent(&window);
    shown.mView.move(0, 0);
    shown.mView.setNeedsDisplay();
    picture.renderShown(window, "stereo", {"audioWaveformViewChannelUIView0", "audioWaveformViewChannelUIView1",
                                           "muteButton0", "soloButton0", "muteButton1", "soloButton1",
                                           "horizontalZoomSlider", "horizontalZoomAnchorLeftEdge",
                                           "horizontalZoomAnchorCentre", "horizontalZoomAnchorRightEdge",
                                           "horizontalZoomAnchorPlayHead", "horizontalScroller",
                                           "verticalZoomOutButton", "verticalZoomInButton"});
    window.show();
    // Lets pending events run, so that the geometry read below is final.
    QTest::qWait(0);
    const QSlider& slider = *shown.mView.getHorizontalZoomSlider();
    const QScrollBar& scroller = *shown.mView.getHorizontalScroller();
    // In Qt the right and bottom of a QRect are one less than the true edge, hence each + 1. The
    // further 3 is the gap between the slider and the scroller.
    EXPECT_EQ(scroller.x(), slider.geometry().right() + 1 + 3);
    EXPECT_EQ(scroller.geometry().right() + 1, shown.mView.getVerticalZoomOutButton()->x());
    EXPECT_EQ(scroller.geometry().bottom() + 1, 300 - 3);
    // The split view takes the full width and leaves 300 - 281 = 19 points for the controls, the
    // same 19 as in the minimum height.
    EXPECT_EQ(shown.mView.getSplitView()->geometry(), QRect(0, 0, 800, 281));
    int strip0Bottom = shown.strip(0).mapTo(&window, QPoint(0, shown.strip(0).height())).y();
    EXPECT_LE(strip0Bottom, shown.strip(1).mapTo(&window, QPoint(0, 0)).y());
    // A widget deletes its children when it is destroyed, and the window goes before the fixture.
    // The view is a member of the fixture, so it has to be released from the window first.
    shown.mView.setParent(nullptr);
}

TEST(QFAudioWaveformViewTests, TheStripsNewsReachesTheDelegateUnderTheViewsNames)
{
    SShownView shown(1, "0.1", 400, 100);
    QFAudioWaveformView& view = shown.mView;
    SStrip& strip = shown.strip(0);
    // Stand-alone items are enough, as the callbacks only hand them on by reference.
    CFade fade;
    CLoop loop;
    CMarker marker;
    CRegion region;
    QPoint at(5, 5);
    // Each entry pairs a call as a strip would make it with the name the recording delegate stores
    // for the matching callback.
    const std::pair<std::function<void()>, const char*> cases[] = {
            {[&] { view.audioWaveformViewChannelUIViewSelectionChanged(strip, shown.samples(1), shown.samples(2), 1,
                    1); }, "selection"},
            {[&] { view.audioWaveformViewChannelUIViewViewWindowChanged(strip, shown.samples(10),
                    shown.samples(100)); }, "window"},
            {[&] { view.audioWaveformViewChannelUIViewMetaInfoChanged(strip); }, "meta"},
            {[&] { view.audioWaveformViewChannelUIViewFadeMoveStarted(strip); }, "fade move"},
            {[&] { view.audioWaveformViewChannelUIViewFadeResizeStarted(strip); }, "fade resize"},
            {[&] { view.audioWaveformViewChannelUIViewLoopMoveStarted(strip); }, "loop move"},
            {[&] { view.audioWaveformViewChannelUIViewLoopResizeStarted(strip); }, "loop resize"},
            {[&] { view.audioWaveformViewChannelUIViewMarkerMoveStarted(strip); }, "marker move"},
            {[&] { view.audioWaveformViewChannelUIViewRegionMoveStarted(strip); }, "region move"},
            {[&] { view.audioWaveformViewChannelUIViewRegionResizeStarted(strip); }, "region resize"},
            {[&] { view.audioWaveformViewChannelUIViewShowFadeProperties(strip, fade); }, "fade"},
            {[&] { view.audioWaveformViewChannelUIViewShowLoopProperties(strip, loop); }, "loop"},
            {[&] { view.audioWaveformViewChannelUIViewShowMarkerProperties(strip, marker); }, "marker"},
            {[&] { view.audioWaveformViewChannelUIViewShowRegionProperties(strip, region); }, "region"},
            {[&] { view.audioWaveformViewChannelUIViewShowFadeContextualMenu(strip, fade, at); }, "fade menu"},
            {[&] { view.audioWaveformViewChannelUIViewShowLoopContextualMenu(strip, loop, at); }, "loop menu"},
            {[&] { view.audioWaveformViewChannelUIViewShowMarkerContextualMenu(strip, marker, at); }, "marker menu"},
            {[&] { view.audioWaveformViewChannelUIViewShowRegionContextualMenu(strip, region, at); }, "region menu"},
    };
    for (const auto& [send, call] : cases) {
        // Starting from an empty list, the comparison also catches a callback that arrives twice
        // or brings another with it.
        shown.mDelegate->mCalls.clear();
        send();
        EXPECT_EQ(shown.mDelegate->mCalls, std::vector<std::string>{call});
    }
    // An auto-scrolled window is read back at once.
    EXPECT_EQ(shown.windowStart(), 10u);
    // Clearing the list doesn't touch the settings, so the window from the loop, starting at
    // sample 10, is still in force, and the strip must show it without a separate update.
    EXPECT_EQ(strip.getElement().getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr, 0.0f), 10u);
}

TEST(QFAudioWaveformViewTests, ADamagedWindowIsBroughtBackInsideTheFile)
{
    SShownView shown;
    UInt64 total = shown.total();
    // The ways to move the window that must each repair it. The last reports a scroller change
    // although the scroller hasn't been moved.
    const std::function<void(QFAudioWaveformView&)> moves[] = {
            [](QFAudioWaveformView& view) { view.increaseHorizontalZoom(); },
            [](QFAudioWaveformView& view) { view.decreaseHorizontalZoom(); },
            [&shown](QFAudioWaveformView&) { shown.wheel(-120, 0); },
            [](QFAudioWaveformView& view) { view.horizontalScrollerChanged(); },
    };
    // Each anchor meets each move, and the damage is written anew every time because the move
    // before has already repaired it.
    for (SInt32 anchor = 0; anchor < 4; anchor++)
        for (const auto& move : moves) {
            shown.mView.horizontalZoomAnchorChanged(anchor);
            // The start turns negative if read as signed, and start plus duration wraps round:
            // 2^63 + 5 + 2^64 - 1 becomes 2^63 + 4, which is less than the start. The clamping has
            // to work without trusting that sum.
            shown.settings().mViewWindowStartTime = shown.samples((1ULL << 63) + 5);
            shown.settings().mViewWindowDuration = shown.samples(~0ULL);
            shown.settings().mPlayHeadCurrentTime = shown.samples(~0ULL - 7);
            shown.mView.updateUI();
            // A duration longer than the file counts as the whole file, so the slider goes to its
            // maximum.
            EXPECT_EQ(shown.mView.getHorizontalZoomSlider()->value(), 100);
            move(shown.mView);
            EXPECT_LE(shown.windowStart() + shown.windowDuration(), total) << anchor;
            // The window may not shrink to nothing either: at least one sample stays in view.
            EXPECT_GE(shown.windowDuration(), 1u) << anchor;
        }
}
