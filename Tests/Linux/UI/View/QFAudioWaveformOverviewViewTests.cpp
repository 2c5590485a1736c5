/*
 * Sends hand-made mouse events to the waveform overview and checks what it reports to its delegate
 * and what it writes into markers, fades and regions. SShownOverview builds the view over a
 * generated track and turns times into view positions, while SRecordingDelegate notes the
 * callbacks in order. Two flags of the delegate decide how the view behaves: with the view window
 * it acts as the editor's overview, where a click moves the window, and without it as the asset
 * pane, where a click selects. Events carry artificial timestamps, so click counts do not depend
 * on how fast a test runs.
 */
#include "QFAudioWaveformOverviewView.h"

#include "CAudioDisplaySettings.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "DrawContext.h"
#include "FatalPathExpectations.h"
#include "SWaveformFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <sstream>
#include <string>
#include <vector>

namespace {

using SElement = CAudioWaveformChannelGUIElement;

constexpr Float32 kRate = 44100.0f;

// Four significant digits without trailing zeros keep the recorded calls short, so exactly 10
// seconds reads "10" and 12.3456 would read "12.35". Tests that need the precise value use the
// sample counts instead.
std::string sSeconds(const CTimeInfo& time)
{
    std::ostringstream text;
    text.precision(4);
    text << (Float64) time.getSampleCount() / kRate;
    return text.str();
}

// The calls go into one list because tests check their order as well as their presence. The last
// selection and window are also kept as numbers, for comparisons with a tolerance.
struct SRecordingDelegate : QFAudioWaveformOverviewViewDelegate {
    explicit SRecordingDelegate(bool viewWindow, bool willChange) :
            mViewWindow(viewWindow), mWillChange(willChange) {}

    void audioWaveformOverviewViewSelectionChanged(QFAudioWaveformOverviewView&, const CTimeInfo& start,
                                                   const CTimeInfo& duration) override
    {
        mCalls.push_back("selection " + sSeconds(start) + " " + sSeconds(duration));
        mSelectionStart = start.getSampleCount();
        mSelectionDuration = duration.getSampleCount();
    }
    void audioWaveformOverviewViewMediaFileMetadataChanged(QFAudioWaveformOverviewView&) override
    {
        mCalls.push_back("metadata");
    }
    // The view asks this and the next method which optional callbacks its delegate takes. The
    // answers are fixed by the constructor, so one class can play both the editor and the asset
    // pane.
    bool implementsViewWindowChanged() const override { return mViewWindow; }
    bool implementsSelectionWillChange() const override { return mWillChange; }
    void audioWaveformOverviewViewSelectionWillChange(QFAudioWaveformOverviewView&) override
    {
        mCalls.push_back("will");
    }
    void audioWaveformOverviewViewSelectionDidFinishChanging(QFAudioWaveformOverviewView&) override
    {
        mCalls.push_back("did");
    }
    void audioWaveformOverviewViewViewWindowChanged(QFAudioWaveformOverviewView&, const CTimeInfo& start,
                                                    const CTimeInfo& duration) override
    {
        mCalls.push_back("window " + sSeconds(start) + " " + sSeconds(duration));
        mWindowStart = (Float64) start.getSampleCount() / kRate;
        mWindowDuration = (Float64) duration.getSampleCount() / kRate;
    }
    void audioWaveformOverviewViewFadeMoveStarted(QFAudioWaveformOverviewView&) override
    {
        mCalls.push_back("fade move");
    }
    void audioWaveformOverviewViewMarkerMoveStarted(QFAudioWaveformOverviewView&) override
    {
        mCalls.push_back("marker move");
    }
    void audioWaveformOverviewViewRegionResizeStarted(QFAudioWaveformOverviewView&) override
    {
        mCalls.push_back("region resize");
    }
    void audioWaveformOverviewViewShowMarkerProperties(QFAudioWaveformOverviewView&, CMarker& marker) override
    {
        mCalls.push_back("marker properties " + std::string(marker.mName.getCString().getBytes()));
    }
    void audioWaveformOverviewViewShowFadeContextualMenu(QFAudioWaveformOverviewView&, CFade&, const QPoint&) override
    {
        mCalls.push_back("fade menu");
    }
    void audioWaveformOverviewViewShowMarkerContextualMenu(QFAudioWaveformOverviewView&, CMarker&,
                                                           const QPoint&) override
    {
        mCalls.push_back("marker menu");
    }
    void audioWaveformOverviewViewShowRegionContextualMenu(QFAudioWaveformOverviewView&, CRegion&,
                                                           const QPoint&) override
    {
        mCalls.push_back("region menu");
    }

    bool mViewWindow;
    bool mWillChange;
    std::vector<std::string> mCalls;
    UInt64 mSelectionStart = 0;
    UInt64 mSelectionDuration = 0;
    // No real start or duration is negative, so -1 shows that no window was reported yet.
    Float64 mWindowStart = -1.0;
    Float64 mWindowDuration = -1.0;
};

// An overview 702 by 111 over a 60-second stereo track: the element is 700 by 109, its waveform 656 by 100, left
// at view x 45.
struct SShownOverview {
    // The editor takes both optional callbacks and the plainest asset pane neither; the longer
    // constructor sets them apart.
    explicit SShownOverview(bool viewWindow) : SShownOverview(viewWindow, viewWindow) {}
    SShownOverview(bool viewWindow, bool willChange, UInt64 frames = 60 * 44100) :
            mDelegate(viewWindow, willChange)
    {
        // With snapping on, a position would jump to the grid or to a zero crossing and no longer
        // match the time that the test aimed at.
        mSettings.mSnapToGridEnabled = false;
        mSettings.mSnapToZeroCrossingEnabled = false;
        mTrack = sMakeWaveformTrack(frames, 2);
        mView.resize(702, 111);
        mView.setupWithAudioDisplaySettings(&mSettings, &mMetadata, 0.0);
        mView.setDelegate(&mDelegate);
        mView.setAudioTrackMediaInfo(mTrack.get());
    }

    // The view x of a time in seconds.
    double xOf(Float64 seconds) const
    {
        // The 0.5 inside the cast rounds to the nearest sample. Outside it, 1.0 steps over the
        // frame around the element and 0.5 aims at the middle of the pixel. With 656 pixels for 60
        // seconds a pixel is about 0.09 seconds, which is why many checks allow 0.1.
        return 1.0 + mView.getElement()->getXForSample((UInt64) (seconds * kRate + 0.5)) + 0.5;
    }

    void send(QEvent::Type type, double x, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
              double y = 50.0)
    {
        // A press moves the clock by mPressDelay and other events by 10 ms, so presses count as
        // separate clicks unless a test shortens the delay.
        mTime += (type == QEvent::MouseButtonPress) ? mPressDelay : 10;
        // Qt reports the buttons held after the event, so a release has none. A move sent with
        // NoButton is therefore plain hovering.
        Qt::MouseButtons buttons = (type == QEvent::MouseButtonRelease) ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(x, y), mView.mapToGlobal(QPointF(x, y)),
                          (type == QEvent::MouseMove) ? Qt::NoButton : button, buttons, modifiers);
        event.setTimestamp(mTime);
        QApplication::sendEvent(&mView, &event);
    }
    void press(double x, Qt::KeyboardModifiers modifiers = {}, double y = 50.0)
    {
        send(QEvent::MouseButtonPress, x, Qt::LeftButton, modifiers, y);
    }
    // A move with the left button held and no modifiers. The modifiers of the press are not
    // repeated, so a drag begun with Option or Shift has to keep its kind from the press alone.
    void drag(double x, double y = 50.0)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, y), mView.mapToGlobal(QPointF(x, y)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(mTime += 10);
        QApplication::sendEvent(&mView, &event);
    }
    void release(double x, double y = 50.0) { send(QEvent::MouseButtonRelease, x, Qt::LeftButton, {}, y); }
    // The platform's double click: press, release, then the double-click event and its release, close in time.
    void doubleClick(double x, Qt::KeyboardModifiers modifiers = {}, double y = 50.0)
    {
        press(x, modifiers, y);
        release(x, y);
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(x, y), mView.mapToGlobal(QPointF(x, y)),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        // The double-click event comes 110 ms after the first press: 10 for the release and 100
        // here.
        event.setTimestamp(mTime += 100);
        QApplication::sendEvent(&mView, &event);
        release(x, y);
    }

    SWaveformColors mColors;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    std::unique_ptr<CAudioTrackMediaInfo> mTrack;
    SRecordingDelegate mDelegate;
    // Declared after the settings, metadata, track and delegate whose addresses it is given, so it
    // is destroyed before them.
    QFAudioWaveformOverviewView mView;
    qint64 mTime = 100000;
    // Far apart: every press counts 1 unless a test brings them closer.
    qint64 mPressDelay = 1000;
};

// Markers are kept in the order of these calls and not by time, which the double-click test relies
// on. The pointer is returned so that a test can read the marker after the view has moved it.
CMarker* sAddMarker(CMediaFileMetadata& metadata, const char* name, Float64 seconds)
{
    auto* marker = new CMarker;
    marker->mName = CString(name);
    marker->mTime = sSamples((UInt64) (seconds * kRate));
    metadata.addMarker(marker);
    return marker;
}

// The second number is a length and not an end: 10 and 10 make a region from 10 to 20 seconds.
CRegion* sAddRegion(CMediaFileMetadata& metadata, Float64 startSeconds, Float64 seconds)
{
    auto* region = new CRegion;
    region->mStartTime = sSamples((UInt64) (startSeconds * kRate));
    region->mDuration = sSamples((UInt64) (seconds * kRate));
    metadata.addRegion(region);
    return region;
}

} // namespace

TEST(QFAudioWaveformOverviewViewTests, AnEditorClickCentresTheViewWindowKeepingItsLength)
{
    SShownOverview shown(true);
    shown.mSettings.mViewWindowStartTime = sSamples(0);
    shown.mSettings.mViewWindowDuration = sSamples(10 * 44100);
    shown.press(shown.xOf(30.0));
    shown.release(shown.xOf(30.0));
    // One call in all: a plain click in the editor reports the window and leaves the selection
    // alone, although this delegate takes will-change too.
    ASSERT_EQ(shown.mDelegate.mCalls.size(), 1u);
    // The window is 10 seconds long, so centring it on 30 starts it at 30 - 5 = 25.
    EXPECT_NEAR(shown.mDelegate.mWindowStart, 25.0, 0.1);
    EXPECT_DOUBLE_EQ(shown.mDelegate.mWindowDuration, 10.0);
    // Near the start the window begins at 0; near the end it ends there.
    shown.press(shown.xOf(2.0));
    // Centred on 2 it would start at -3, so it is moved to 0 with its length kept. The click at 59
    // would end at 64, so there it starts at 60 - 10 = 50.
    EXPECT_EQ(shown.mDelegate.mCalls.back(), "window 0 10");
    shown.press(shown.xOf(59.0));
    EXPECT_EQ(shown.mDelegate.mCalls.back(), "window 50 10");
}

TEST(QFAudioWaveformOverviewViewTests, AnOptionDragInTheEditorSelectsAndTheWindowFollows)
{
    SShownOverview shown(true);
    shown.mSettings.mViewWindowDuration = sSamples(10 * 44100);
    // Option makes the editor select as the asset pane does; without it the same press would move
    // the window.
    shown.press(shown.xOf(20.0), Qt::AltModifier);
    shown.drag(shown.xOf(30.0));
    shown.release(shown.xOf(30.0));
    ASSERT_GE(shown.mDelegate.mCalls.size(), 5u);
    EXPECT_EQ(shown.mDelegate.mCalls[0], "will");
    EXPECT_EQ(shown.mDelegate.mCalls[2].substr(0, 10), "selection ");
    EXPECT_NEAR((Float64) shown.mDelegate.mSelectionStart / kRate, 20.0, 0.1);
    // Both ends come from pixels, so the tolerance is twice that of a single position.
    EXPECT_NEAR((Float64) shown.mDelegate.mSelectionDuration / kRate, 10.0, 0.2);
    EXPECT_EQ(shown.mDelegate.mCalls[3].substr(0, 7), "window ");
    // The window reaches 1.5 seconds past the selection on each side: 20 - 1.5 = 18.5, and 10 + 2
    // * 1.5 = 13 long. It is reported after the selection that it follows.
    EXPECT_NEAR(shown.mDelegate.mWindowStart, 18.5, 0.1);
    EXPECT_NEAR(shown.mDelegate.mWindowDuration, 13.0, 0.2);
    EXPECT_EQ(shown.mDelegate.mCalls.back(), "did");
}

TEST(QFAudioWaveformOverviewViewTests, AnAssetPaneClickSelectsNothingLongAndTheReleaseFinishes)
{
    SShownOverview shown(false, true);
    shown.press(shown.xOf(12.0));
    shown.release(shown.xOf(12.0));
    // The calls are will, selection and did. A press without a drag still reports a selection, of
    // length 0, which puts the insertion point at 12 seconds.
    ASSERT_EQ(shown.mDelegate.mCalls.size(), 3u);
    EXPECT_EQ(shown.mDelegate.mCalls[0], "will");
    EXPECT_NEAR((Float64) shown.mDelegate.mSelectionStart / kRate, 12.0, 0.1);
    EXPECT_EQ(shown.mDelegate.mSelectionDuration, 0u);
    EXPECT_EQ(shown.mDelegate.mCalls[2], "did");

    // Without will-change, the selection is heard of only once the mouse is dragged.
    SShownOverview quiet(false, false);
    quiet.press(quiet.xOf(12.0));
    // A delegate without will-change hears nothing of the press, so a click that never becomes a
    // drag leaves its selection unreported until then.
    EXPECT_TRUE(quiet.mDelegate.mCalls.empty());
    quiet.drag(quiet.xOf(10.0));
    ASSERT_EQ(quiet.mDelegate.mCalls.size(), 1u);
    // Leftwards the anchor is not included.
    EXPECT_NEAR((Float64) quiet.mDelegate.mSelectionDuration / kRate, 2.0, 0.2);
}

TEST(QFAudioWaveformOverviewViewTests, ShiftClickAnchorsTheFarEndOfTheSelection)
{
    SShownOverview shown(false, false);
    shown.mSettings.mSelectionStartTime = sSamples(10 * 44100);
    shown.mSettings.mSelectionDuration = sSamples(10 * 44100);
    // Before the middle: the end stays.
    shown.press(shown.xOf(12.0), Qt::ShiftModifier);
    shown.drag(shown.xOf(5.0));
    EXPECT_NEAR((Float64) shown.mDelegate.mSelectionStart / kRate, 5.0, 0.1);
    // The fixed end comes from the settings and not from a pixel, so it is held to a much closer
    // tolerance than the dragged one.
    EXPECT_NEAR((Float64) (shown.mDelegate.mSelectionStart + shown.mDelegate.mSelectionDuration) / kRate, 20.0, 0.01);
    shown.release(shown.xOf(5.0));
    // After it: the start stays.
    shown.press(shown.xOf(18.0), Qt::ShiftModifier);
    shown.drag(shown.xOf(40.0));
    EXPECT_EQ(shown.mDelegate.mSelectionStart, 10u * 44100u);
}

TEST(QFAudioWaveformOverviewViewTests, DraggingAMarkerTabMovesItAndStopsAtTheStart)
{
    SShownOverview shown(false);
    CMarker* marker = sAddMarker(shown.mMetadata, "M", 5.0);
    // Two pixels right of the marker's line and, with y at 6, in the strip of tabs at the top. The
    // usual y of 50 lies in the waveform, where the same press would not take the tab.
    double x = shown.xOf(5.0) + 2.0;
    shown.press(x, {}, 6.0);
    EXPECT_EQ(shown.mView.cursor().shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(shown.mDelegate.mCalls, (std::vector<std::string>{"marker move"}));
    // The pointer moves by the width of two seconds from where it took hold, so the marker goes
    // from 5 to 7. The offset of 2 pixels within the tab is kept and does not add to the time.
    shown.drag(x + (shown.xOf(7.0) - shown.xOf(5.0)), 6.0);
    EXPECT_NEAR((Float64) marker->mTime.getSampleCount() / kRate, 7.0, 0.1);
    // The pointer took hold 2 pixels to the right of the line, so here the marker would land left
    // of the start; it stops at sample 0 and does not wrap around as an unsigned count would.
    shown.drag(shown.xOf(0.0), 6.0);
    EXPECT_EQ(marker->mTime.getSampleCount(), 0u);
    shown.release(shown.xOf(0.0), 6.0);
    EXPECT_EQ(shown.mView.cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(shown.mDelegate.mCalls.back(), "metadata");
}

TEST(QFAudioWaveformOverviewViewTests, DraggingAFadeLeftPastTheStartStopsItThere)
{
    SShownOverview shown(false);
    auto* fade = new CFade;
    fade->mType = CFade::kTypeLinearIn;
    fade->mStartTime = sSamples(3 * 44100);
    fade->mDuration = sSamples(5 * 44100);
    // Bits 0 and 1 are set, one for each channel of the stereo track.
    fade->mChannelBitmap = 3;
    shown.mMetadata.addFade(fade);
    double x = shown.xOf(3.0) + 3.0;
    shown.press(x, {}, 6.0);
    EXPECT_EQ(shown.mDelegate.mCalls[0], "fade move");
    // Ten seconds to the left of a fade that starts at 3 would be -7, so the start is held at 0.
    shown.drag(x - (shown.xOf(10.0) - shown.xOf(0.0)), 6.0);
    shown.drag(shown.xOf(0.0) + 0.5, 6.0);
    EXPECT_EQ(fade->mStartTime.getSampleCount(), 0u);
    // Stopping at the start moves the fade without shortening it, so its length is still the full
    // 5 seconds.
    EXPECT_EQ(fade->mDuration.getSampleCount(), 5u * 44100u);
}

TEST(QFAudioWaveformOverviewViewTests, DraggingARegionsEdgesKeepsItAtLeastOneSampleLong)
{
    SShownOverview shown(false);
    CRegion* region = sAddRegion(shown.mMetadata, 10.0, 10.0);
    // The end edge, then leftwards past the start.
    shown.press(shown.xOf(20.0) - 0.5);
    EXPECT_EQ(shown.mDelegate.mCalls[0], "region resize");
    shown.drag(shown.xOf(25.0));
    EXPECT_NEAR((Float64) region->mDuration.getSampleCount() / kRate, 15.0, 0.1);
    // The pointer is now left of the region's start at 10. The length stops at one sample, as zero
    // or less would leave no edge to take hold of again.
    shown.drag(shown.xOf(5.0));
    EXPECT_EQ(region->mDuration.getSampleCount(), 1u);
    shown.release(shown.xOf(5.0));
    // The start edge past the end keeps one sample before it.
    region->mDuration = sSamples(10 * 44100);
    // The end drag never moved the start, so the region is again 10 to 20 and its left edge is at
    // 10.
    shown.press(shown.xOf(10.0) - 1.0);
    EXPECT_EQ(shown.mDelegate.mCalls.back(), "region resize");
    shown.drag(shown.xOf(30.0));
    // The end stays at 20 * 44100 = 882000, so the furthest the start can go is 881999.
    EXPECT_EQ(region->mStartTime.getSampleCount(), 20u * 44100u - 1u);
    EXPECT_EQ(region->mDuration.getSampleCount(), 1u);
}

TEST(QFAudioWaveformOverviewViewTests, ADoubleClickSelectsBetweenTheMarkersAroundIt)
{
    SShownOverview shown(false, true);
    sAddMarker(shown.mMetadata, "five", 5.0);
    sAddMarker(shown.mMetadata, "one", 1.0);
    sAddMarker(shown.mMetadata, "three", 3.0);
    shown.doubleClick(shown.xOf(2.0), {}, 80.0);
    ASSERT_GE(shown.mDelegate.mCalls.size(), 3u);
    // The markers were added as 5, 1 and 3, so their neighbours in the list are not their
    // neighbours in time. Around 2 seconds the nearest are 1 and 3, which gives a start of 44100
    // and a length of 88200 samples.
    EXPECT_EQ(shown.mDelegate.mSelectionStart, 44100u);
    EXPECT_EQ(shown.mDelegate.mSelectionDuration, 2u * 44100u);
    // The asset's markers keep their order.
    EXPECT_EQ(std::string(shown.mMetadata.getMarkers().getItemAt(0)->mName.getCString().getBytes()), "five");
    // On a tab: the properties.
    shown.doubleClick(shown.xOf(3.0) + 3.0, {}, 6.0);
    EXPECT_EQ(shown.mDelegate.mCalls.back(), "marker properties three");
}

TEST(QFAudioWaveformOverviewViewTests, ATripleClickInTheEditorOnlyShowsTheWholeFile)
{
    SShownOverview shown(true);
    shown.doubleClick(shown.xOf(30.0));
    // Drops what the first two clicks reported, so that the comparison sees the third alone.
    shown.mDelegate.mCalls.clear();
    // The third press now comes 110 ms after the double-click event, 10 for its release and 100
    // here, and so continues the series. With the usual 1000 it would count as a first click.
    shown.mPressDelay = 100;
    shown.press(shown.xOf(30.0));
    EXPECT_EQ(shown.mDelegate.mCalls, (std::vector<std::string>{"window 0 60"}));
}

TEST(QFAudioWaveformOverviewViewTests, ARightClickTakesFadesThenMarkersThenRegions)
{
    SShownOverview shown(false);
    // The region is added first and covers both the fade and the marker, so the order of the
    // answers comes from the kind of part and not from the order of adding.
    sAddRegion(shown.mMetadata, 0.0, 30.0);
    sAddMarker(shown.mMetadata, "M", 10.0);
    auto* fade = new CFade;
    fade->mStartTime = sSamples(0);
    fade->mDuration = sSamples(5 * 44100);
    fade->mChannelBitmap = 3;
    shown.mMetadata.addFade(fade);
    shown.send(QEvent::MouseButtonPress, shown.xOf(2.0), Qt::RightButton);
    shown.send(QEvent::MouseButtonPress, shown.xOf(10.0) - 0.5, Qt::RightButton);
    shown.send(QEvent::MouseButtonPress, shown.xOf(20.0), Qt::RightButton);
    // Nothing lies at 40 seconds, so this press adds no call and the list below has three entries
    // for four presses.
    shown.send(QEvent::MouseButtonPress, shown.xOf(40.0), Qt::RightButton);
    EXPECT_EQ(shown.mDelegate.mCalls, (std::vector<std::string>{"fade menu", "marker menu", "region menu"}));
}

TEST(QFAudioWaveformOverviewViewTests, TheCursorFollowsThePartUnderThePointer)
{
    SShownOverview shown(false);
    sAddRegion(shown.mMetadata, 10.0, 10.0);
    struct SCase {
        // At 12 seconds the pointer is within the region, in the tab strip, where it can be taken
        // hold of. The two positions by 20 and 10 are its edges, and 40 is outside it.
        double mX;
        double mY;
        Qt::CursorShape mShape;
    } cases[] = {{shown.xOf(12.0), 6.0, Qt::OpenHandCursor}, {shown.xOf(20.0) - 0.5, 60.0, Qt::SizeHorCursor},
                 {shown.xOf(10.0) - 1.0, 60.0, Qt::SizeHorCursor}, {shown.xOf(40.0), 60.0, Qt::ArrowCursor}};
    for (const SCase& c : cases) {
        shown.send(QEvent::MouseMove, c.mX, Qt::NoButton, {}, c.mY);
        EXPECT_EQ(shown.mView.cursor().shape(), c.mShape) << c.mX;
    }
    // The last case left the arrow, so the hand is brought back first; otherwise the check after
    // the leave event would pass without the view doing anything.
    shown.send(QEvent::MouseMove, shown.xOf(12.0), Qt::NoButton, {}, 6.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&shown.mView, &leave);
    EXPECT_EQ(shown.mView.cursor().shape(), Qt::ArrowCursor);
}

TEST(QFAudioWaveformOverviewViewTests, WithoutAnElementNothingIsDrawnOrHeard)
{
    // Will-change is on, so with a track the press alone would be reported. That makes the empty
    // list at the end mean something.
    SShownOverview shown(false, true);
    shown.mView.setAudioTrackMediaInfo(nullptr);
    EXPECT_EQ(shown.mView.getElement(), nullptr);
    RecordingDrawContext context;
    shown.mView.draw(context);
    EXPECT_TRUE(context.getOperations().empty());
    shown.press(300.0);
    shown.drag(400.0);
    shown.release(400.0);
    EXPECT_TRUE(shown.mDelegate.mCalls.empty());
}

TEST(QFAudioWaveformOverviewViewTests, TheFrameIsDrawnAroundTheElement)
{
    SShownOverview shown(false);
    RecordingDrawContext context;
    shown.mView.draw(context);
    const auto& operations = context.getOperations();
    // The checks below index into the list, so the test has to stop here if too little was drawn.
    ASSERT_GT(operations.size(), 5u);
    EXPECT_EQ(operations[0].mColor, (SDrawColor{0.2, 0.2, 0.2, 1.0}));
    EXPECT_EQ(operations[2].mColor, (SDrawColor{0.4, 0.4, 0.4, 1.0}));
    EXPECT_EQ(operations[4].mKind, RecordingDrawContext::SOperation::kFillRect);
    EXPECT_EQ(operations[4].mColor, SElement::getColor('Back'));
    // The element fills the view except for one pixel of frame on each side: 702 - 2 = 700.
    EXPECT_DOUBLE_EQ(operations[4].mRect.mWidth, 700.0);
    // Resizing the view resizes the element.
    shown.mView.show();
    shown.mView.resize(802, 111);
    EXPECT_DOUBLE_EQ(shown.mView.getElement()->getSize().mWidth, 800.0);
}

TEST(QFAudioWaveformOverviewViewTests, AnOverviewShorterThanItsDurationStillDraws)
{
    SWaveformColors colors;
    auto track = sMakeWaveformTrack(44100, 1);
    // getDuration returns a reference, so this lengthens the stated duration to 10 seconds while
    // the track has samples for just one. Drawing has to cope with the nine seconds that have no
    // overview data.
    track->getDuration() = sSamples(10 * 44100);
    CAudioDisplaySettings settings;
    CMediaFileMetadata metadata;
    QFAudioWaveformOverviewView view;
    view.resize(702, 111);
    view.setupWithAudioDisplaySettings(&settings, &metadata, 0.0);
    view.setAudioTrackMediaInfo(track.get());
    PixelDrawContext pixels(702, 111);
    view.draw(pixels);
    // The view goes by the stated duration and not by the data at hand.
    EXPECT_EQ(view.getDuration().getSampleCount(), 10u * 44100u);
}

TEST(QFAudioWaveformOverviewViewFatalTests, ANullTimeToAnUpdateIsFatal)
{
    SWaveformColors colors;
    auto track = sMakeWaveformTrack(44100, 1);
    CAudioDisplaySettings settings;
    CMediaFileMetadata metadata;
    QFAudioWaveformOverviewView view;
    view.resize(702, 111);
    view.setupWithAudioDisplaySettings(&settings, &metadata, 0.0);
    view.setAudioTrackMediaInfo(track.get());
    // The one valid time. The three calls pass null as the start, as the second argument and as
    // both, so each of the two arguments is checked.
    CTimeInfo time = sSamples(10);
    EXPECT_FATAL_IN(view.updateSamplesChangedStartTime(nullptr, &time), "updateSamplesChangedStartTime");
    EXPECT_FATAL_IN(view.updateSamplesAddedStartTime(&time, nullptr), "updateSamplesAddedStartTime");
    EXPECT_FATAL_IN(view.updateSamplesRemovedStartTime(nullptr, nullptr), "updateSamplesRemovedStartTime");
}
