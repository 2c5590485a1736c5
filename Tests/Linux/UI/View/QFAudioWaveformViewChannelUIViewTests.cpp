/*
 * Drives one channel strip of the waveform view through synthetic mouse events, direct calls and
 * recorded drawing, and checks what it reports to its listener and what it draws. A fixture builds
 * a stereo sine file, display settings and markup, then the strip over them, and a listener turns
 * the strip's callbacks into strings and stored numbers. The strip reads shared settings, so a
 * test puts selection, view window and mute state there before the gesture that depends on them.
 * Click counting and auto-scroll depend on time, so events carry hand-made timestamps and the main
 * loop's clock is moved forward by hand. Tests that move that clock must hand it back to the
 * monotonic one at their end.
 */
#include "QFAudioWaveformViewChannelUIView.h"

#include "CAudioDisplaySettings.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorGroup.h"
#include "CColorSet.h"
#include "CRunLoop.h"
#include "DrawContext.h"
#include "FatalPathExpectations.h"
#include "KeyMap.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "STemporaryFolder.h"
#include "QFImageButtons.h"
#include "SWaveformFixtures.h"
#include "StringsTable.h"
#include "../../../Media Files/SEditMediaFileFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using SElement = CAudioWaveformChannelGUIElement;
using SOperation = RecordingDrawContext::SOperation;
using SStrip = QFAudioWaveformViewChannelUIView;

// The selection callback compares this exactly with the rate of reported times, so a strip
// reporting times at another rate fails there.
constexpr Float32 kRate = 44100.0f;
constexpr UInt64 kFileSamples = 10 * 44100;

// Rounds to the nearest sample by adding a half before truncating: 0.5 s gives 22050. This holds
// for times from 0 up; a negative one must not be passed, since it would be converted to an
// unsigned count.
UInt64 sAt(Float64 seconds)
{
    return (UInt64) (seconds * kRate + 0.5);
}

// Records what the strip asks, and stores a new view window as the waveform view would, so that auto-scroll goes on.
struct SRecordingListener : QFAudioWaveformViewChannelUIViewListener {
    void audioWaveformViewChannelUIViewSetMuteOn(SStrip&, bool muteOn, UInt16 channel) override
    {
        // The bool prints as 0 or 1 and the channel follows, so a request to mute channel 1 reads
        // "mute 1 1".
        mCalls.push_back("mute " + std::to_string(muteOn) + " " + std::to_string(channel));
    }
    void audioWaveformViewChannelUIViewSetSoloOn(SStrip&, bool soloOn, UInt16 channel) override
    {
        mCalls.push_back("solo " + std::to_string(soloOn) + " " + std::to_string(channel));
    }
    // Calls back into the strip while the strip is still reporting. The settings are written
    // first, so that they and the strip hold the same window when the next tick works out its
    // step. mSettings must be set before a drag can scroll.
    void audioWaveformViewChannelUIViewViewWindowChanged(SStrip& strip, const CTimeInfo& start,
                                                         const CTimeInfo& duration) override
    {
        mCalls.push_back("window");
        mSettings->mViewWindowStartTime = start;
        mSettings->mViewWindowDuration = duration;
        strip.updateViewWindowChangedNewDisplayStartTime(start, duration);
    }
    // Keeps the last selection but does not write it to the settings. A later gesture in the same
    // test therefore still starts from the selection the settings held, unless the test copies the
    // new one over.
    void audioWaveformViewChannelUIViewSelectionChanged(SStrip&, const CTimeInfo& start, const CTimeInfo& duration,
                                                        UInt64 bitmap, UInt16 count) override
    {
        mCalls.push_back("selection");
        mStart = start.getSampleCount();
        mDuration = duration.getSampleCount();
        mBitmap = bitmap;
        mCount = count;
        EXPECT_EQ(start.getSampleRate(), kRate);
    }
    void audioWaveformViewChannelUIViewMetaInfoChanged(SStrip&) override { mCalls.push_back("meta"); }
    void audioWaveformViewChannelUIViewFadeMoveStarted(SStrip&) override { mCalls.push_back("fade move"); }
    void audioWaveformViewChannelUIViewLoopMoveStarted(SStrip&) override { mCalls.push_back("loop move"); }
    void audioWaveformViewChannelUIViewMarkerMoveStarted(SStrip&) override { mCalls.push_back("marker move"); }
    void audioWaveformViewChannelUIViewRegionMoveStarted(SStrip&) override { mCalls.push_back("region move"); }
    void audioWaveformViewChannelUIViewFadeResizeStarted(SStrip&) override { mCalls.push_back("fade resize"); }
    void audioWaveformViewChannelUIViewLoopResizeStarted(SStrip&) override { mCalls.push_back("loop resize"); }
    void audioWaveformViewChannelUIViewRegionResizeStarted(SStrip&) override { mCalls.push_back("region resize"); }
    void audioWaveformViewChannelUIViewShowFadeProperties(SStrip&, CFade&) override
    {
        mCalls.push_back("fade properties");
    }
    void audioWaveformViewChannelUIViewShowLoopProperties(SStrip&, CLoop&) override
    {
        mCalls.push_back("loop properties");
    }
    void audioWaveformViewChannelUIViewShowMarkerProperties(SStrip&, CMarker&) override
    {
        mCalls.push_back("marker properties");
    }
    void audioWaveformViewChannelUIViewShowRegionProperties(SStrip&, CRegion&) override
    {
        mCalls.push_back("region properties");
    }
    void audioWaveformViewChannelUIViewShowFadeContextualMenu(SStrip&, CFade&, const QPoint&) override
    {
        mCalls.push_back("fade menu");
    }
    void audioWaveformViewChannelUIViewShowLoopContextualMenu(SStrip&, CLoop&, const QPoint&) override
    {
        mCalls.push_back("loop menu");
    }
    void audioWaveformViewChannelUIViewShowMarkerContextualMenu(SStrip&, CMarker&, const QPoint&) override
    {
        mCalls.push_back("marker menu");
    }
    void audioWaveformViewChannelUIViewShowRegionContextualMenu(SStrip&, CRegion&, const QPoint&) override
    {
        mCalls.push_back("region menu");
    }

    // Borrowed from the fixture or the session; it must outlive the strip's last callback.
    CAudioDisplaySettings* mSettings = nullptr;
    // Calls of all kinds in the order they came, so a test can check order and number as well as
    // the last one.
    std::vector<std::string> mCalls;
    // Sample counts and channel bits of the latest selection. They start at 0, so a zero here does
    // not by itself show that a selection was reported.
    UInt64 mStart = 0, mDuration = 0, mBitmap = 0;
    UInt16 mCount = 0;
};

// Channel 1 of a 10-second stereo working file in a strip of 820 by 111: the element is 800 by 109, its waveform
// 756 by 100, left at strip x 63. Snapping is off, so that a point gives its own sample.
struct SShownStrip {
    // The colour registry, the file and the settings are prepared before the strip is built from
    // them. With frames 0 nothing is inserted and the view window has length 0. The selection
    // begins empty at sample 0 on channels 0 and 1 (bitmap 3, count 2), whatever the number of
    // channels in the file.
    explicit SShownStrip(UInt16 channels = 2, UInt16 channel = 1, UInt64 frames = kFileSamples)
    {
        SStrip::setColorRegistry(&mColors.mRegistry);
        mFile = sMakeEditMediaFile(channels);
        if (frames > 0) {
            EXPECT_EQ(sInsertFrames(*mFile, sSineFrames(frames, channels), 0), kNoError);
        }
        mSettings.mSnapToGridEnabled = false;
        mSettings.mSnapToZeroCrossingEnabled = false;
        mSettings.mViewWindowStartTime = sSamples(0);
        mSettings.mViewWindowDuration = sSamples(frames);
        mSettings.mSelectionStartTime = sSamples(0);
        mSettings.mSelectionDuration = sSamples(0);
        mSettings.mSelectionChannelBitmap = 3;
        mSettings.mSelectionChannelCount = 2;
        mListener.mSettings = &mSettings;
        mStrip = std::make_unique<SStrip>(QSize(820, 111), 1.0f, mFile.get(), channel, &mSettings, &mMetadata);
        mStrip->setListener(&mListener);
    }
    // The strip goes first, while the registry it was given is still set; only then is the static
    // pointer cleared, before mColors, which holds the registry, is destroyed.
    ~SShownStrip()
    {
        mStrip.reset();
        SStrip::setColorRegistry(nullptr);
    }

    // The strip x of a time in seconds.
    double xOf(Float64 seconds) const { return 19.0 + mStrip->getElement().getXForSample(sAt(seconds)) + 0.5; }

    // Builds one event as Qt would deliver it. A release reports no buttons held, and a move names
    // no button as its cause but keeps the given one as held, so passing NoButton with a move
    // makes a plain hover. Presses advance the time by mPressDelay, other events by 10 ms.
    void send(QEvent::Type type, double x, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
              double y = 60.0)
    {
        mTime += (type == QEvent::MouseButtonPress) ? mPressDelay : 10;
        Qt::MouseButtons buttons = (type == QEvent::MouseButtonRelease) ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(x, y), mStrip->mapToGlobal(QPointF(x, y)),
                          (type == QEvent::MouseMove) ? Qt::NoButton : button, buttons, modifiers);
        // The made-up time replaces the real one, so the click count depends on the test's own
        // spacing and not on how fast the machine runs.
        event.setTimestamp(mTime);
        QApplication::sendEvent(mStrip.get(), &event);
    }
    void press(double x, Qt::KeyboardModifiers modifiers = {}, double y = 60.0)
    {
        send(QEvent::MouseButtonPress, x, Qt::LeftButton, modifiers, y);
    }
    // A move with the left button held and no modifiers, so Shift or Alt given at the press is no
    // longer reported during the drag.
    void drag(double x, double y = 60.0)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, y), mStrip->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(mTime += 10);
        QApplication::sendEvent(mStrip.get(), &event);
    }
    void release(double x, double y = 60.0) { send(QEvent::MouseButtonRelease, x, Qt::LeftButton, {}, y); }
    void rightClick(double x) { send(QEvent::MouseButtonPress, x, Qt::RightButton); }
    // The platform's double click: press, release, then the double-click event and its release, close in time.
    void doubleClick(double x, Qt::KeyboardModifiers modifiers = {}, double y = 60.0)
    {
        press(x, modifiers, y);
        release(x, y);
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(x, y), mStrip->mapToGlobal(QPointF(x, y)),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        // 100 ms after the first release. The closing release adds another 10 ms.
        event.setTimestamp(mTime += 100);
        QApplication::sendEvent(mStrip.get(), &event);
        release(x, y);
    }
    // The third press must follow closely, but send adds mPressDelay to it. Taking that delay off
    // beforehand leaves 100 ms: with the default, 100 − 1000 + 1000.
    void tripleClick(double x, Qt::KeyboardModifiers modifiers = {})
    {
        doubleClick(x, modifiers);
        mTime += 100 - mPressDelay;
        press(x, modifiers);
        release(x);
    }

    // The channel count is derived from the bitmap so that the two agree: 3 gives 2 channels, 1
    // gives 1. The returned pointer is the object the metadata works on, so tests read dragged
    // positions through it or change it after adding. The tests never delete it.
    CFade* addFade(Float64 start, Float64 seconds, UInt64 channels)
    {
        auto* fade = new CFade;
        fade->mType = CFade::kTypeLinearIn;
        fade->mStartTime = sSamples(sAt(start));
        fade->mDuration = sSamples(sAt(seconds));
        fade->mChannelBitmap = channels;
        fade->mChannelCount = (UInt16) __builtin_popcountll(channels);
        mMetadata.addFade(fade);
        return fade;
    }
    CLoop* addLoop(Float64 start, Float64 seconds)
    {
        auto* loop = new CLoop;
        loop->mStartTime = sSamples(sAt(start));
        loop->mDuration = sSamples(sAt(seconds));
        mMetadata.addLoop(loop);
        return loop;
    }
    // A marker has a time but no duration, so unlike the other items it may stand at the very end
    // of the file.
    CMarker* addMarker(Float64 seconds, const char* name = "M")
    {
        auto* marker = new CMarker;
        marker->mName = CString(name);
        marker->mTime = sSamples(sAt(seconds));
        mMetadata.addMarker(marker);
        return marker;
    }
    CRegion* addRegion(Float64 start, Float64 seconds)
    {
        auto* region = new CRegion;
        region->mStartTime = sSamples(sAt(start));
        region->mDuration = sSamples(sAt(seconds));
        mMetadata.addRegion(region);
        return region;
    }

    SWaveformColors mColors;
    std::unique_ptr<CEditMediaFile> mFile;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    SRecordingListener mListener;
    std::unique_ptr<SStrip> mStrip;
    // Milliseconds that only need to grow from event to event; the starting value itself has no
    // effect on the spacing.
    qint64 mTime = 100000;
    // Far apart: every press counts 1 unless a test brings them closer.
    qint64 mPressDelay = 1000;
};

// Flattens the points to x, y, x, y, so that a line can be compared with one plain list of
// numbers.
std::vector<double> sPoints(const SOperation& operation)
{
    std::vector<double> coordinates;
    for (const Host::SPoint& point : operation.mPoints)
        coordinates.insert(coordinates.end(), {point.mX, point.mY});
    return coordinates;
}

// Every pass of the main loop one auto-scroll period later.
void sRunAutoScrollTicks(int ticks)
{
    // Each pass sets the clock 1 ms beyond a sixtieth of a second, so the timer is due despite
    // rounding. This replaces the real clock for the whole process, which is why callers switch
    // back with useMonotonicClock.
    for (int i = 0; i < ticks; i++) {
        Host::CRunLoop::setCurrentTime(Host::CRunLoop::getCurrentTime() + 1.0 / 60.0 + 0.001);
        Host::CRunLoop::getMain().runOnePass();
    }
}

} // namespace

TEST(QFAudioWaveformViewChannelUIViewTests, TheElementAndTheButtonsSitWhereTheLayoutPutsThem)
{
    SShownStrip shown;
    // The element is 20 narrower and 2 lower than the strip: 820 − 20 and 111 − 2.
    SGUISize size = shown.mStrip->getElement().getSize();
    EXPECT_DOUBLE_EQ(size.mWidth, 800.0);
    EXPECT_DOUBLE_EQ(size.mHeight, 109.0);
    EXPECT_DOUBLE_EQ(shown.mStrip->getPreResizeAudioWaveformChannelGUIElementHeight(), 109.0);
    // Mute at (1, h − 18) and solo at (1, h − 34) measured upward: below the top edge, one above the other.
    ASSERT_NE(shown.mStrip->getMuteButton(), nullptr);
    EXPECT_EQ(shown.mStrip->getMuteButton()->objectName(), "muteButton");
    EXPECT_EQ(shown.mStrip->getSoloButton()->objectName(), "soloButton");
    // Qt measures downward from the top, so an upward y becomes height − y − button height. With h
    // 111, mute comes to 111 − 93 − 17 = 1 and solo to 111 − 77 − 17 = 17.
    EXPECT_EQ(shown.mStrip->getMuteButton()->geometry(), QRect(1, 111 - (111 - 18) - 17, 16, 17));
    EXPECT_EQ(shown.mStrip->getSoloButton()->geometry(), QRect(1, 111 - (111 - 34) - 17, 16, 17));

    RecordingDrawContext context;
    shown.mStrip->draw(context);
    const std::vector<SOperation>& operations = context.getOperations();
    ASSERT_GT(operations.size(), 2u);
    EXPECT_EQ(operations[0].mColor, (SDrawColor{0.2, 0.2, 0.2, 1.0}));
    // The first two operations are the border lines at the top and bottom. Their coordinates end
    // in a half so that a one-point line covers whole pixels: y 0.5 is the first row and 110.5 the
    // last of 111.
    EXPECT_EQ(sPoints(operations[0]), (std::vector<double>{1.5, 0.5, 819.5, 0.5}));
    EXPECT_EQ(operations[1].mColor, (SDrawColor{0.4, 0.4, 0.4, 1.0}));
    EXPECT_EQ(sPoints(operations[1]), (std::vector<double>{1.5, 110.5, 819.5, 110.5}));
    // The element draws from x 19: its waveform begins after its level scale.
    bool bitmapAtWaveform = false;
    // The image may come anywhere among the operations, so the loop looks for one at the right
    // place instead of relying on an index.
    for (const SOperation& operation : operations)
        bitmapAtWaveform = bitmapAtWaveform || ((operation.mKind == SOperation::kImage) &&
                (operation.mRect.mX == 19.0 + SElement::kLevelScaleWidth) && (operation.mRect.mY == 1.0));
    EXPECT_TRUE(bitmapAtWaveform);

    // A resize passes the difference on to the element.
    shown.mStrip->show();
    shown.mStrip->resize(900, 151);
    // The strip grew by 80 and 40, so the element goes from 800 to 880 and from 109 to 149.
    size = shown.mStrip->getElement().getSize();
    EXPECT_DOUBLE_EQ(size.mWidth, 880.0);
    EXPECT_DOUBLE_EQ(size.mHeight, 149.0);
}

TEST(QFAudioWaveformViewChannelUIViewTests, AViewPointIsTheElementPointNineteenRightAndOneDown)
{
    // These three presses land at element x 43.5, half a point before the waveform's start at 44,
    // at element x 800, which is already past its width, and at element y −0.5.
    SShownStrip shown;
    // Just outside the waveform on either side, and above it: nothing heard.
    shown.press(19.0 + 43.5);
    shown.press(19.0 + 800.0);
    shown.press(200.0, {}, 0.5);
    EXPECT_TRUE(shown.mListener.mCalls.empty());
    shown.press(19.0 + 300.0);
    EXPECT_EQ(shown.mListener.mStart,
              shown.mStrip->getElement().getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr, 300.0f));
    // A tab at element y 5 is hit at strip y 6.
    shown.addMarker(5.0);
    shown.press(shown.xOf(5.0) + 2.0, {}, 6.0);
    // The press reports one more call after the move has started, so the expected one is second
    // from the end.
    EXPECT_EQ(shown.mListener.mCalls.end()[-2], "marker move");
}

TEST(QFAudioWaveformViewChannelUIViewTests, SelectionGesturesFollowTheirModifiers)
{
    struct SCase {
        const char* mName;
        UInt64 mBitmap;
        UInt16 mCount;
        // The settings hold a selection from 4 to 6 s, so its middle is at 5 s. The strip is
        // channel 1, whose bit is 2.
        Qt::KeyboardModifiers mModifiers;
        Float64 mPress;
        Float64 mDrag;  // < 0: no drag
        Float64 mStart;
        Float64 mDuration;
        UInt64 mNewBitmap;
        UInt16 mNewCount;
        // Compared with the number of calls of all kinds, so an unexpected callback of another
        // sort fails the case too.
        size_t mSelectionCalls;
    } cases[] = {
        {"drag right", 3, 2, {}, 2.0, 3.0, 2.0, 1.0, 3, 2, 2},
        {"drag left", 3, 2, {}, 3.0, 2.0, 2.0, 1.0, 3, 2, 2},
        {"shift before the middle", 3, 2, Qt::ShiftModifier, 4.5, 1.0, 1.0, 5.0, 3, 2, 2},
        {"shift after the middle", 3, 2, Qt::ShiftModifier, 5.5, 8.0, 4.0, 4.0, 3, 2, 2},
        {"shift click extends", 3, 2, Qt::ShiftModifier, 7.0, -1.0, 4.0, 3.0, 3, 2, 1},
        {"alt adds this channel", 1, 1, Qt::AltModifier, 7.0, -1.0, 4.0, 2.0, 3, 2, 2},
        {"alt removes this channel", 3, 2, Qt::AltModifier, 7.0, -1.0, 4.0, 2.0, 1, 1, 2},
        {"alt keeps an only channel", 2, 1, Qt::AltModifier, 7.0, -1.0, 4.0, 2.0, 2, 1, 1},
        {"alt then drag narrows", 1, 1, Qt::AltModifier, 7.0, 8.0, 7.0, 1.0, 2, 1, 3},
    };
    for (const SCase& c : cases) {
        // A fresh strip for each case, so neither the click count nor the selection of one case
        // reaches the next.
        SShownStrip shown;
        shown.mSettings.mSelectionStartTime = sSamples(sAt(4.0));
        shown.mSettings.mSelectionDuration = sSamples(sAt(2.0));
        shown.mSettings.mSelectionChannelBitmap = c.mBitmap;
        shown.mSettings.mSelectionChannelCount = c.mCount;
        shown.press(shown.xOf(c.mPress), c.mModifiers);
        if (c.mDrag >= 0.0)
            shown.drag(shown.xOf(c.mDrag));
        shown.release(shown.xOf((c.mDrag >= 0.0) ? c.mDrag : c.mPress));
        const SRecordingListener& heard = shown.mListener;
        // 10 seconds over 756 points make about 13 ms a point, so 0.02 s allows roughly one and a
        // half points of pointer rounding.
        EXPECT_NEAR((Float64) heard.mStart / kRate, c.mStart, 0.02) << c.mName;
        EXPECT_NEAR((Float64) heard.mDuration / kRate, c.mDuration, 0.02) << c.mName;
        EXPECT_EQ(heard.mBitmap, c.mNewBitmap) << c.mName;
        EXPECT_EQ(heard.mCount, c.mNewCount) << c.mName;
        EXPECT_EQ(heard.mCalls.size(), c.mSelectionCalls) << c.mName;
    }
}

TEST(QFAudioWaveformViewChannelUIViewTests, ASelectionDragIsTheDistanceToTheAnchor)
{
    SShownStrip shown;
    double x = shown.xOf(2.0);
    shown.press(x);
    SElement& element = shown.mStrip->getElement();
    // The anchor is worked out from the same x as the press, less the element's offset of 19. The
    // range can then be compared exactly, without the tolerance that times in seconds would need.
    UInt64 anchor = element.getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr, (Float32) (x - 19.0));
    EXPECT_EQ(shown.mListener.mDuration, 0u);
    // Both directions within one press: the anchor must hold when the pointer crosses it, so it is
    // the start at +40 and the end at −40.
    for (double to : {x + 40.0, x - 40.0}) {
        shown.drag(to);
        UInt64 sample = element.getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr, (Float32) (to - 19.0));
        EXPECT_EQ(shown.mListener.mStart, std::min(sample, anchor));
        EXPECT_EQ(shown.mListener.mDuration, std::max(sample, anchor) - std::min(sample, anchor));
    }
}

TEST(QFAudioWaveformViewChannelUIViewTests, ItemDragsStayInsideTheFileAndKeepOneSample)
{
    enum EItem { kFade, kRegion };
    struct SCase {
        const char* mName;
        EItem mItem;
        Float64 mStart;
        Float64 mDuration;
        // Exactly 0 is a marker value here: it selects the end edge instead of a distance from the
        // start.
        double mPressOffset;  // strip points from the item's start (tab) or edge
        double mY;
        Float64 mDragTo;
        const char* mStarted;
        // The start is compared within a tolerance, the duration exactly: a move must not change
        // it, and an edge pushed past the other leaves exactly one sample.
        UInt64 mNewStart;
        UInt64 mNewDuration;
    } cases[] = {
        {"region start edge past its end", kRegion, 4.0, 2.0, -1.0, 60.0, 9.0, "region resize", sAt(6.0) - 1, 1},
        {"region end edge left of its start", kRegion, 4.0, 2.0, 0.0, 60.0, 1.0, "region resize", sAt(4.0), 1},
        {"fade moved left past 0", kFade, 3.0, 2.0, 3.0, 6.0, -20.0, "fade move", 0, sAt(2.0)},
        {"fade moved right past the end", kFade, 3.0, 2.0, 3.0, 6.0, 30.0, "fade move", kFileSamples - sAt(2.0),
         sAt(2.0)},
    };
    for (const SCase& c : cases) {
        SShownStrip shown;
        CTimeInfo* start = nullptr;
        CTimeInfo* duration = nullptr;
        if (c.mItem == kFade) {
            CFade* fade = shown.addFade(c.mStart, c.mDuration, 3);
            start = &fade->mStartTime;
            duration = &fade->mDuration;
        } else {
            CRegion* region = shown.addRegion(c.mStart, c.mDuration);
            start = &region->mStartTime;
            duration = &region->mDuration;
        }
        // The end edge is grabbed just inside the end.
        double x = (c.mPressOffset == 0.0) ? shown.xOf(c.mStart + c.mDuration) - 0.5 : shown.xOf(c.mStart) +
                c.mPressOffset;
        shown.press(x, {}, c.mY);
        shown.drag(x + 10.0, c.mY);
        // Targets outside 0 to 10 s are cut to the file before conversion to an x; one past the
        // end then gets 30 points added to leave the waveform on the right.
        shown.drag(shown.xOf(std::min(std::max(c.mDragTo, 0.0), 10.0)) + ((c.mDragTo > 10.0) ? 30.0 : 0.0), c.mY);
        // Past the ends: the drag is held outside the waveform for a moment.
        shown.drag(shown.xOf(c.mDragTo < 0.0 ? 0.0 : std::min(c.mDragTo, 10.0)) - ((c.mDragTo < 0.0) ? 0.6 : 1.0),
                   c.mY);
        shown.release(0.0, c.mY);
        ASSERT_GE(shown.mListener.mCalls.size(), 2u) << c.mName;
        EXPECT_EQ(shown.mListener.mCalls[0], c.mStarted) << c.mName;
        EXPECT_EQ(shown.mListener.mCalls[1], "meta") << c.mName;
        // Allows 441 samples, less than the 583 or so that one point covers.
        EXPECT_NEAR((Float64) start->getSampleCount(), (Float64) c.mNewStart, 0.01 * kRate) << c.mName;
        EXPECT_EQ(duration->getSampleCount(), c.mNewDuration) << c.mName;
        // Checked on its own because the start has a tolerance: however it was rounded, the item
        // must not reach past the last sample.
        EXPECT_LE(start->getSampleCount() + duration->getSampleCount(), kFileSamples) << c.mName;
    }
}

TEST(QFAudioWaveformViewChannelUIViewTests, ItemsDraggedToTheEndsStopThere)
{
    // Exact ends, as held beyond the waveform's edges through moves of the item's own tab.
    SShownStrip shown;
    CFade* fade = shown.addFade(3.0, 2.0, 3);
    double x = shown.xOf(3.0) + 3.0;
    shown.press(x, {}, 6.0);
    shown.drag(shown.xOf(0.0) + 0.1, 6.0);
    // The move goes 6 s left of the press and 30 points back, which comes to about x −130, far
    // outside the strip. The start must stop at exactly 0 rather than go below it, where an
    // unsigned count would wrap.
    shown.drag(x - (shown.xOf(6.0) - shown.xOf(0.0)) + 30.0, 6.0);
    EXPECT_EQ(fade->mStartTime.getSampleCount(), 0u);
    shown.drag(shown.xOf(10.0) - 0.6, 6.0);
    // Here the end is what stops the fade. The sum and the unchanged duration together fix its
    // start at 352800.
    EXPECT_EQ(fade->mStartTime.getSampleCount() + fade->mDuration.getSampleCount(), kFileSamples);
    EXPECT_EQ(fade->mDuration.getSampleCount(), sAt(2.0));
    shown.release(shown.xOf(10.0) - 0.6, 6.0);
    EXPECT_EQ(shown.mStrip->cursor().shape(), Qt::OpenHandCursor);

    // The fade now lies at 8 to 10 s, so the press at 5 s meets the marker alone.
    CMarker* marker = shown.addMarker(5.0);
    x = shown.xOf(5.0) + 2.0;
    shown.press(x, {}, 6.0);
    shown.drag(shown.xOf(10.0) - 0.6, 6.0);
    // Being at the file's length is allowed, as a marker covers no samples. The lower bound of 9.9
    // s shows that the marker really followed the drag.
    EXPECT_LE(marker->mTime.getSampleCount(), kFileSamples);
    EXPECT_GT(marker->mTime.getSampleCount(), sAt(9.9));
}

TEST(QFAudioWaveformViewChannelUIViewTests, ATripleClickSelectsTheFileOnAllOrThisChannel)
{
    for (bool alt : {false, true}) {
        SShownStrip shown;
        // The range is the whole file wherever the click falls. Alt narrows the channels to this
        // strip's own, bit 2 with count 1; without it both are taken, 3 with count 2.
        shown.tripleClick(shown.xOf(4.0), alt ? Qt::AltModifier : Qt::KeyboardModifiers());
        EXPECT_EQ(shown.mListener.mStart, 0u);
        EXPECT_EQ(shown.mListener.mDuration, kFileSamples);
        EXPECT_EQ(shown.mListener.mBitmap, alt ? 2u : 3u);
        EXPECT_EQ(shown.mListener.mCount, alt ? 1u : 2u);
    }
}

TEST(QFAudioWaveformViewChannelUIViewTests, ADoubleClickOpensATabsPropertiesOrSelectsAroundThePoint)
{
    struct SCase {
        const char* mName;
        std::function<void(SShownStrip&)> mSetUp;
        Float64 mAt;
        double mY;
        Qt::KeyboardModifiers mModifiers;
        const char* mCall;
        // The start, duration and bitmap are compared for selections only; in the tab cases they
        // stay 0 and are not looked at.
        Float64 mStart;
        Float64 mDuration;
        UInt64 mBitmap;
    } cases[] = {
        {"fade tab", [](SShownStrip& s) { s.addFade(2.0, 2.0, 3); }, 2.0, 6.0, {}, "fade properties", 0, 0, 0},
        {"loop tab", [](SShownStrip& s) { s.addLoop(2.0, 2.0); }, 2.0, 6.0, {}, "loop properties", 0, 0, 0},
        {"marker tab", [](SShownStrip& s) { s.addMarker(2.0); }, 2.0, 6.0, {}, "marker properties", 0, 0, 0},
        {"region tab", [](SShownStrip& s) { s.addRegion(2.0, 2.0); }, 2.0, 6.0, {}, "region properties", 0, 0, 0},
        {"between markers", [](SShownStrip& s) { s.addMarker(5.0); s.addMarker(1.0); s.addMarker(3.0); }, 2.0,
         80.0, {}, "selection", 1.0, 2.0, 3},
        {"after the last marker, this channel",
         [](SShownStrip& s) { s.addMarker(5.0); s.addMarker(1.0); }, 7.0, 80.0, Qt::AltModifier, "selection",
         5.0, 5.0, 2},
        {"inside a fade of this channel", [](SShownStrip& s) { s.addFade(4.0, 2.0, 2); }, 5.0, 80.0, {},
         "selection", 4.0, 2.0, 2},
        {"inside a fade of another channel", [](SShownStrip& s) { s.addFade(4.0, 2.0, 1); }, 5.0, 80.0, {},
         "selection", 0.0, 10.0, 3},
        {"inside a loop", [](SShownStrip& s) { s.addLoop(4.0, 2.0); }, 5.0, 80.0, {}, "selection", 4.0, 2.0, 3},
        {"inside a region", [](SShownStrip& s) { s.addRegion(4.0, 2.0); }, 5.0, 80.0, {}, "selection", 4.0, 2.0, 3},
        {"markers hidden", [](SShownStrip& s) { s.addMarker(1.0); s.mSettings.mDisplayMarkers = false; }, 5.0,
         80.0, {}, "selection", 0.0, 10.0, 3},
        {"nothing shown", [](SShownStrip&) {}, 5.0, 80.0, {}, "selection", 0.0, 10.0, 3},
    };
    for (const SCase& c : cases) {
        SShownStrip shown;
        c.mSetUp(shown);
        // A y under 10 means a tab, which is hit 3 points right of the item's start. Other cases
        // use the exact time.
        shown.doubleClick(shown.xOf(c.mAt) + ((c.mY < 10.0) ? 3.0 : 0.0), c.mModifiers, c.mY);
        ASSERT_FALSE(shown.mListener.mCalls.empty()) << c.mName;
        // The first click of the pair reports calls of its own, so the last call is the one that
        // counts.
        EXPECT_EQ(shown.mListener.mCalls.back(), c.mCall) << c.mName;
        if (std::string(c.mCall) != "selection")
            continue;
        // Compared exactly, since the bounds come from the items or the file's ends and not from
        // the pointer's position.
        EXPECT_EQ(shown.mListener.mStart, sAt(c.mStart)) << c.mName;
        EXPECT_EQ(shown.mListener.mDuration, sAt(c.mDuration)) << c.mName;
        EXPECT_EQ(shown.mListener.mBitmap, c.mBitmap) << c.mName;
    }
}

TEST(QFAudioWaveformViewChannelUIViewTests, ARightClickOpensTheMenuOfTheItemUnderIt)
{
    SShownStrip shown;
    shown.addMarker(8.0);
    shown.addFade(1.0, 1.0, 1);
    shown.addLoop(3.0, 1.0);
    shown.addRegion(5.0, 1.0);
    // Without the half point that xOf adds, so that the distances of 1 and 2 points below are
    // measured from the marker's own x.
    double marker = 19.0 + shown.mStrip->getElement().getXForSample(sAt(8.0));
    shown.rightClick(shown.xOf(1.5));
    shown.rightClick(shown.xOf(3.5));
    shown.rightClick(shown.xOf(5.5));
    shown.rightClick(marker + 1.0);
    shown.rightClick(marker - 2.0);
    shown.rightClick(marker + 2.0);
    // Nothing lies at 9.5 s. With the two near misses this makes three of the seven clicks that
    // must add no call.
    shown.rightClick(shown.xOf(9.5));
    // The fade on another channel still opens its menu; 2 points beside the marker none.
    EXPECT_EQ(shown.mListener.mCalls,
              (std::vector<std::string>{"fade menu", "loop menu", "region menu", "marker menu"}));
}

TEST(QFAudioWaveformViewChannelUIViewTests, TheCursorFollowsThePartUnderThePointer)
{
    SShownStrip shown;
    shown.addRegion(4.0, 2.0);
    struct SCase {
        double mX;
        double mY;
        Qt::CursorShape mShape;
    } cases[] = {{shown.xOf(4.5), 6.0, Qt::OpenHandCursor}, {shown.xOf(6.0) - 0.5, 60.0, Qt::SizeHorCursor},
                 {shown.xOf(4.0) - 1.0, 60.0, Qt::SizeHorCursor}, {shown.xOf(8.0), 60.0, Qt::ArrowCursor}};
    for (const SCase& c : cases) {
        shown.send(QEvent::MouseMove, c.mX, Qt::NoButton, {}, c.mY);
        EXPECT_EQ(shown.mStrip->cursor().shape(), c.mShape) << c.mX;
    }
    // Puts the open hand back first; after the last case the cursor is already an arrow, and the
    // leave event would prove nothing.
    shown.send(QEvent::MouseMove, shown.xOf(4.5), Qt::NoButton, {}, 6.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(shown.mStrip.get(), &leave);
    EXPECT_EQ(shown.mStrip->cursor().shape(), Qt::ArrowCursor);
}

TEST(QFAudioWaveformViewChannelUIViewTests, AutoScrollMovesTheWindowBySixtiethsAndStopsAtTheEnds)
{
    SShownStrip shown;
    UInt64 window = sAt(2.0);
    // 88200 / 60 = 1470 samples a tick.
    UInt64 step = window / 60;
    // Left: from 0.5 s the window moves a sixtieth of its length a tick, not below 0; the drag follows its start.
    shown.mSettings.mViewWindowStartTime = sSamples(sAt(0.5));
    shown.mSettings.mViewWindowDuration = sSamples(window);
    // The settings and the strip are both given the window, because the strip is told of changes
    // by this call.
    shown.mStrip->updateViewWindowChangedNewDisplayStartTime(shown.mSettings.mViewWindowStartTime,
                                                             shown.mSettings.mViewWindowDuration);
    shown.press(shown.xOf(1.5));
    // x 10 is left of the waveform's start at 63, and the pointer then stays still: the changes
    // that follow come from the ticks alone.
    shown.drag(10.0);
    sRunAutoScrollTicks(1);
    // 22050 − 1470 = 20580. The selection's start moves with the window, as the held pointer keeps
    // pointing at its left end.
    EXPECT_EQ(shown.mSettings.mViewWindowStartTime.getSampleCount(), sAt(0.5) - step);
    EXPECT_EQ(shown.mListener.mStart, sAt(0.5) - step);
    // Fifteen ticks in all would bring 22050 down to 0; the other six check that the window stops
    // there and keeps its length.
    sRunAutoScrollTicks(20);
    EXPECT_EQ(shown.mSettings.mViewWindowStartTime.getSampleCount(), 0u);
    EXPECT_EQ(shown.mListener.mStart, 0u);
    EXPECT_EQ(shown.mSettings.mViewWindowDuration.getSampleCount(), window);
    // Back inside the area the window stays.
    shown.drag(shown.xOf(1.0));
    size_t calls = shown.mListener.mCalls.size();
    sRunAutoScrollTicks(3);
    EXPECT_EQ(shown.mListener.mCalls.size(), calls);
    shown.release(shown.xOf(1.0));

    // Right: it stops at T − d, and the selection ends at the last sample.
    shown.mSettings.mViewWindowStartTime = sSamples(kFileSamples - window - step / 2);
    shown.mStrip->updateViewWindowChangedNewDisplayStartTime(shown.mSettings.mViewWindowStartTime,
                                                             shown.mSettings.mViewWindowDuration);
    double x = shown.xOf((Float64) (kFileSamples - window) / kRate + 0.5);
    shown.press(x);
    UInt64 anchor = shown.mListener.mStart;
    // Past the strip's right edge at 820. The anchor, half a second into the final window, stays
    // the start of the selection.
    shown.drag(840.0);
    sRunAutoScrollTicks(5);
    EXPECT_EQ(shown.mSettings.mViewWindowStartTime.getSampleCount(), kFileSamples - window);
    EXPECT_EQ(shown.mListener.mStart, anchor);
    EXPECT_EQ(shown.mListener.mStart + shown.mListener.mDuration, kFileSamples - 1);
    // The mouse going up ends it.
    shown.release(840.0);
    calls = shown.mListener.mCalls.size();
    sRunAutoScrollTicks(3);
    EXPECT_EQ(shown.mListener.mCalls.size(), calls);
    // The clock is shared by the whole process, so a later test would otherwise run on the frozen
    // time.
    Host::CRunLoop::useMonotonicClock();
}

TEST(QFAudioWaveformViewChannelUIViewTests, MuteAndSoloAskForTheOppositeOrForEveryChannel)
{
    SShownStrip shown;
    shown.mSettings.mMuteChannelBitmap = 2;
    // The fixture's own strip was built before the mute bit was set, so a second one is made to
    // read it at construction; bitmap 2 is channel 1's bit. It is declared after the fixture and
    // so is destroyed before the file and settings it uses.
    SStrip strip(QSize(820, 111), 1.0f, shown.mFile.get(), 1, &shown.mSettings, &shown.mMetadata);
    strip.setListener(&shown.mListener);
    EXPECT_TRUE(strip.isMuteOn());
    EXPECT_FALSE(strip.isSoloOn());
    EXPECT_EQ(strip.getMuteButton()->getImageName(), "MuteOn");
    EXPECT_EQ(strip.getMuteButton()->getAlternateImageName(), "MuteOnDown");
    EXPECT_EQ(strip.getSoloButton()->getImageName(), "SoloOff");
    EXPECT_EQ(strip.getSoloButton()->getAlternateImageName(), "SoloOffDown");
    strip.show();
    QTest::mouseClick(strip.getMuteButton(), Qt::LeftButton);
    QTest::mouseClick(strip.getSoloButton(), Qt::LeftButton);
    // Alt as the click's modifier, and as the action's.
    QTest::mouseClick(strip.getMuteButton(), Qt::LeftButton, Qt::AltModifier);
    strip.toggleSolo(KeyMap::kOptionKeyMask);
    // A plain click asks for the opposite of the shown state on channel 1: mute is on, so 0, and
    // solo is off, so 1. With Alt the shown state itself is asked for, with 65535, the largest
    // UInt16, in place of a channel number.
    EXPECT_EQ(shown.mListener.mCalls,
              (std::vector<std::string>{"mute 0 1", "solo 1 1", "mute 1 65535", "solo 0 65535"}));
    // The strip shows what it is told, not what it asked.
    EXPECT_TRUE(strip.isMuteOn());
    strip.setMuteOn(false);
    strip.setSoloOn(true);
    EXPECT_EQ(strip.getMuteButton()->getImageName(), "MuteOff");
    EXPECT_EQ(strip.getMuteButton()->getAlternateImageName(), "MuteOffDown");
    EXPECT_EQ(strip.getSoloButton()->getImageName(), "SoloOn");
    EXPECT_EQ(strip.getSoloButton()->getAlternateImageName(), "SoloOnDown");
}

TEST(QFAudioWaveformViewChannelUIViewTests, TheButtonsHaveShippedToolTipsAndImages)
{
    SShownStrip shown;
    const StringsTable& table = StringsTable::get("QFAudioWaveformView");
    for (const char* key : {"muteButtonToolTip", "soloButtonToolTip"})
        EXPECT_TRUE(table.hasKey(key)) << key;
    EXPECT_EQ(shown.mStrip->getMuteButton()->toolTip().toStdString(),
              table.getString(std::string("muteButtonToolTip")));
    EXPECT_EQ(shown.mStrip->getSoloButton()->toolTip().toStdString(),
              table.getString(std::string("soloButtonToolTip")));
    // The size hint is 16 by 17, the size the strip gives its buttons, so an image of another size
    // would not fit them.
    for (const char* name :
         {"MuteOn", "MuteOnDown", "MuteOff", "MuteOffDown", "SoloOn", "SoloOnDown", "SoloOff", "SoloOffDown"}) {
        QFImageButton button;
        button.setImageNames(name, name);
        EXPECT_EQ(button.sizeHint(), QSize(16, 17)) << name;
    }
}

TEST(QFAudioWaveformViewChannelUIViewTests, ChannelsFromSixtyFourUpHaveNoButtons)
{
    // 65 channels make 64 the highest index, one beyond the last bit of a 64-bit bitmap. The file
    // is 4410 samples, a tenth of a second, so 0.05 s is its middle.
    SShownStrip shown(65, 64, 4410);
    EXPECT_EQ(shown.mStrip->getMuteButton(), nullptr);
    EXPECT_EQ(shown.mStrip->getSoloButton(), nullptr);
    // Works without a button, and the channel is passed as a number, so the request can still name
    // channel 64.
    shown.mStrip->toggleMute(0);
    EXPECT_EQ(shown.mListener.mCalls, (std::vector<std::string>{"mute 1 64"}));
    // Selecting on it alone names no bit past the bitmap.
    shown.tripleClick(shown.xOf(0.05), Qt::AltModifier);
    // Bit 64 does not exist, and shifting a 64-bit value by 64 is undefined in C++. The bitmap is
    // therefore empty and the count alone says that one channel is selected.
    EXPECT_EQ(shown.mListener.mBitmap, 0u);
    EXPECT_EQ(shown.mListener.mCount, 1u);
    // Channel 63 is the last with a bit and so still has its buttons. Selecting all channels sets
    // all 64 bits, while the count of 65 includes the channel without one.
    SShownStrip last(65, 63, 4410);
    EXPECT_NE(last.mStrip->getMuteButton(), nullptr);
    last.tripleClick(last.xOf(0.05));
    EXPECT_EQ(last.mListener.mBitmap, ~(UInt64) 0);
    EXPECT_EQ(last.mListener.mCount, 65u);
}

TEST(QFAudioWaveformViewChannelUIViewTests, OnlyWaveformColourChangesRepaint)
{
    // Counts paint events and passes them on, so the strip behaves as usual while being watched.
    struct SCountingStrip : SStrip {
        using SStrip::SStrip;
        void paintEvent(QPaintEvent* event) override
        {
            mPaints++;
            SStrip::paintEvent(event);
        }
        int mPaints = 0;
    };
    SShownStrip shown;
    SCountingStrip strip(QSize(820, 111), 1.0f, shown.mFile.get(), 0, &shown.mSettings, &shown.mMetadata);
    strip.show();
    // Showing a window causes paints of its own. They must be over before the count is taken, or
    // they would be mistaken for the effect of a colour change.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    QApplication::processEvents();
    int paints = strip.mPaints;
    CColorRegistry& registry = shown.mColors.mRegistry;
    // The other group uses the same colour ID as the waveform's, so the group alone must decide
    // whether the strip repaints.
    registry.addColorGroup('Othr', 2).addColorID('Back');
    registry.setColor('Othr', 'Back', CColor(CColor::kKindRGB, 0.1f, 0.2f, 0.3f, 1.0f));
    // Qt posts repaints as events, so an unwanted one would show up only after they have been
    // processed.
    QApplication::processEvents();
    EXPECT_EQ(strip.mPaints, paints);
    registry.setColor(SElement::kColorGroupID, 'Back', CColor(CColor::kKindRGB, 0.1f, 0.2f, 0.3f, 1.0f));
    QApplication::processEvents();
    EXPECT_GT(strip.mPaints, paints);
}

TEST(QFAudioWaveformViewChannelUIViewTests, DamagedMarkupIsDrawnAndHitWithoutChange)
{
    SShownStrip shown;
    // Ten thousand markers at one time share one x, with names that contain a line break or bytes
    // that are not valid UTF-8, so drawing has to cope with both.
    for (int i = 0; i < 10000; i++)
        shown.addMarker(5.0, (i % 2 == 0) ? "line\nbreak" : "bad \xff\xfe utf-8");
    CRegion* huge = shown.addRegion(0.0, 0.0);
    // Start plus duration does not fit in 64 bits: the sum wraps to one less than the start, so an
    // end worked out by plain addition would lie before the beginning. The fields are set directly
    // because sAt goes through floating point and could not give such values.
    huge->mStartTime = sSamples(~(UInt64) 0 - 5);
    huge->mDuration = sSamples(~(UInt64) 0);
    CFade* fade = shown.addFade(0.0, 0.0, ~(UInt64) 0);
    fade->mDuration = sSamples(~(UInt64) 0);
    CLoop* loop = shown.addLoop(0.0, 0.0);
    loop->mStartTime = sSamples((UInt64) 1 << 62);
    RecordingDrawContext context;
    shown.mStrip->draw(context);
    // The recording context only notes operations; this one draws into pixels of the strip's size,
    // so both ways of drawing meet the extreme values.
    PixelDrawContext pixels(820, 111);
    shown.mStrip->draw(pixels);
    // Once at tab height and once in the waveform, with hover, double click and right click, so
    // that hit testing goes through the same items.
    for (double y : {6.0, 60.0}) {
        shown.send(QEvent::MouseMove, shown.xOf(5.0), Qt::NoButton, {}, y);
        shown.doubleClick(shown.xOf(5.0) + 2.0, {}, y);
        shown.rightClick(shown.xOf(5.0));
        shown.rightClick(shown.xOf(9.0));
    }
    // The calls made are not checked. What matters is that looking at, drawing and clicking on the
    // items leaves their values as they were, with no clamping written back.
    EXPECT_EQ(shown.mMetadata.getMarkers().getCount(), 10000u);
    EXPECT_EQ(shown.mMetadata.getMarkers().getItemAt(0)->mTime.getSampleCount(), sAt(5.0));
    EXPECT_EQ(huge->mStartTime.getSampleCount(), ~(UInt64) 0 - 5);
    EXPECT_EQ(huge->mDuration.getSampleCount(), ~(UInt64) 0);
    EXPECT_EQ(fade->mDuration.getSampleCount(), ~(UInt64) 0);
    EXPECT_EQ(loop->mStartTime.getSampleCount(), (UInt64) 1 << 62);
}

TEST(QFAudioWaveformViewChannelUIViewTests, AnEmptyFileIsShownAndIgnoresTheMouse)
{
    // No frames means that the file and the view window both have length 0, so a conversion
    // between x and samples has no range to divide by.
    SShownStrip shown(2, 0, 0);
    RecordingDrawContext context;
    shown.mStrip->draw(context);
    shown.press(300.0);
    shown.drag(400.0);
    // Left of the waveform with the button held, where a file with samples would begin to scroll;
    // the ticks after it give that a chance to happen.
    shown.drag(5.0);
    sRunAutoScrollTicks(2);
    shown.release(5.0);
    shown.doubleClick(300.0);
    shown.rightClick(300.0);
    // Selection and window reports are allowed, but nothing about items. A selection that is
    // reported must be empty and at sample 0.
    for (const std::string& call : shown.mListener.mCalls)
        EXPECT_TRUE((call == "selection") || (call == "window")) << call;
    EXPECT_EQ(shown.mListener.mStart + shown.mListener.mDuration, 0u);
    Host::CRunLoop::useMonotonicClock();
}

// The null is put in a different position in each call. The second argument of the macro is the
// name expected in the fatal report.
TEST(QFAudioWaveformViewChannelUIViewFatalTests, ANullTimeToAnUpdateIsFatal)
{
    SShownStrip shown;
    CTimeInfo time = sSamples(10);
    EXPECT_FATAL_IN(shown.mStrip->updateSamplesChangedStartTime(nullptr, &time), "updateSamplesChangedStartTime");
    // Samples added and removed share one check.
    EXPECT_FATAL_IN(shown.mStrip->updateSamplesAddedStartTime(&time, &time, nullptr, &time), "updateSamples");
    EXPECT_FATAL_IN(shown.mStrip->updateSamplesRemovedStartTime(&time, nullptr, &time, &time), "updateSamples");
}

TEST(QFAudioWaveformViewChannelUIViewTests, SampleUpdatesReachTheElement)
{
    SShownStrip shown;
    EXPECT_EQ(shown.mStrip->getElement().getTotalSampleCount(), kFileSamples);
    // The file is changed first and the strip told afterwards, so that it finds the new samples
    // when it handles the update.
    ASSERT_EQ(sInsertFrames(*shown.mFile, sSineFrames(44100, 2), 0), kNoError);
    CTimeInfo start = sSamples(0), added = sSamples(44100), window = sSamples(kFileSamples + 44100);
    // 44100 samples are added at 0 and the window grows to show all 485100, so xOf stays usable
    // for the click below.
    shown.mStrip->updateSamplesAddedStartTime(&start, &added, &start, &window);
    EXPECT_EQ(shown.mStrip->getElement().getTotalSampleCount(), kFileSamples + 44100);
    shown.tripleClick(shown.xOf(1.0));
    // The triple click reads the new length, which shows that the strip did not keep the length it
    // had when it was built.
    EXPECT_EQ(shown.mListener.mDuration, kFileSamples + 44100);
    shown.mStrip->updateSamplesChangedStartTime(&start, &added);
    shown.mStrip->setVerticalZoomLevel(2.0f);
    RecordingDrawContext context;
    shown.mStrip->draw(context);
    EXPECT_FALSE(context.getOperations().empty());
}

TEST(QFAudioWaveformViewChannelUIViewTests, OverASessionsWorkingFileADragAndAShiftClickSelect)
{
    // A sox-made take in a headless session; the strips share its settings and markup, as the editor's do.
    SWaveformColors colors;
    EditHarness::SEditSessionStage stage;
    STemporaryFolder folder{"strip"};
    std::string path = folder.mPath + "/x.wav", raw;
    // Needs the sox program on the machine; without it the test stops here. The tone is 10 s in
    // stereo, the same length as kFileSamples.
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth", "10", "sine", "441",
                           "vol", "0.5"}), 0);
    // Decodes the file to 32-bit floats on standard output, caught as bytes in raw. The channels
    // alternate, so 10 s come to 882000 values.
    ASSERT_EQ(sRunProgram({"sox", path, "-t", "f32", "-"}, &raw), 0);
    std::vector<Float32> samples(raw.size() / sizeof(Float32));
    // The bytes are copied into real floats instead of reading the string's buffer through a float
    // pointer, which C++ does not allow.
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(Float32));
    ASSERT_EQ(sInsertFrames(stage.file(), samples, 0), kNoError);
    CAudioDisplaySettings& settings = *stage.mSession->getAudioDisplaySettings();
    settings.mSnapToGridEnabled = false;
    settings.mSnapToZeroCrossingEnabled = false;
    settings.mViewWindowStartTime = stage.samples(0);
    settings.mViewWindowDuration = stage.samples(kFileSamples);
    SRecordingListener listener;
    listener.mSettings = &settings;
    SStrip strip(QSize(820, 111), 1.0f, &stage.file(), 0, &settings, stage.mSession->getMediaFileMetadata());
    strip.setListener(&listener);
    auto xOf = [&](Float64 seconds) { return 19.0 + strip.getElement().getXForSample(sAt(seconds)) + 0.5; };
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint((int) xOf(2.0), 60));
    // Built by hand so that the left button is reported as held during the move, which makes it a
    // drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(xOf(3.0), 60.0), strip.mapToGlobal(QPointF(xOf(3.0), 60.0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&strip, &move);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint((int) xOf(3.0), 60));
    EXPECT_NEAR((Float64) listener.mStart / kRate, 2.0, 0.02);
    EXPECT_NEAR((Float64) listener.mDuration / kRate, 1.0, 0.02);
    EXPECT_EQ(listener.mBitmap, 3u);
    EXPECT_EQ(listener.mCount, 2u);
    // The listener does not store the selection, so the test does what the editor would. Without
    // this the Shift click would extend the old one.
    settings.mSelectionStartTime = stage.samples(listener.mStart);
    settings.mSelectionDuration = stage.samples(listener.mDuration);
    settings.mSelectionChannelBitmap = listener.mBitmap;
    settings.mSelectionChannelCount = listener.mCount;
    UInt64 start = listener.mStart;
    // 3.5 s is after the middle of the 2 to 3 s selection, so the start stays and the end moves to
    // 3.5. The 500 ms wait comes before the press and keeps it from counting as a second click.
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::ShiftModifier, QPoint((int) xOf(3.5), 60), 500);
    EXPECT_EQ(listener.mStart, start);
    EXPECT_NEAR((Float64) (listener.mStart + listener.mDuration) / kRate, 3.5, 0.02);
}
