/*
 * Checks a playback slider and a volume slider by sending them mouse events and by recording what
 * they draw. Recorders installed as listeners keep the reported values, and for the playback
 * slider also the order of the calls, so a test can compare a whole gesture at once. In both views
 * the travel is 126 wide and begins at 83, and the 12 wide tab or knob is placed by its middle, so
 * its left edge runs from 77 to 203. The playback slider maps this travel evenly to time, the
 * volume slider in segments to decibels.
 */
#include "QFImageButtons.h"
#include "QFPlaybackSliderView.h"
#include "QFPlaybackVolumeView.h"

#include "DrawContext.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One list keeps the order of the three notifications and the other the times sent with the
// changes, so a gesture can be checked for both sequence and values.
struct SSliderRecorder : QFPlaybackSliderViewListener {
    void playbackSliderViewPlayheadWillChange(QFPlaybackSliderView&) override { mCalls.push_back("will"); }
    void playbackSliderView(QFPlaybackSliderView&, const CTimeInfo& time) override
    {
        mCalls.push_back("change");
        mTimes.push_back(time.getSecondCount());
    }
    void playbackSliderViewPlayheadDidChange(QFPlaybackSliderView&) override { mCalls.push_back("did"); }

    std::vector<std::string> mCalls;
    std::vector<Float32> mTimes;
};

struct SVolumeRecorder : QFPlaybackVolumeViewListener {
    void playbackVolumeView(QFPlaybackVolumeView&, Float32 gain) override { mGains.push_back(gain); }
    std::vector<Float32> mGains;
};

// The two views are told apart at run time. The second cast is to a reference, so any other widget
// throws std::bad_cast.
std::vector<RecordingDrawContext::SOperation> sDrawn(const QWidget& view)
{
    RecordingDrawContext context;
    if (auto* slider = dynamic_cast<const QFPlaybackSliderView*>(&view))
        slider->draw(context);
    else
        dynamic_cast<const QFPlaybackVolumeView&>(view).draw(context);
    return context.getOperations();
}

std::vector<std::string> sTexts(const std::vector<RecordingDrawContext::SOperation>& operations)
{
    std::vector<std::string> texts;
    for (const auto& operation : operations)
        if (operation.mKind == RecordingDrawContext::SOperation::kText)
            texts.push_back(operation.mText);
    return texts;
}

// The last image drawn: the tab or the knob.
RecordingDrawContext::SOperation sLastImage(const std::vector<RecordingDrawContext::SOperation>& operations)
{
    // Searches from the end, because the moving part is drawn after the track. Without any image a
    // default operation is returned.
    for (auto it = operations.rbegin(); it != operations.rend(); ++it)
        if (it->mKind == RecordingDrawContext::SOperation::kImage)
            return *it;
    return {};
}

// A slider 216 wide with a total of 120 seconds, so one pixel of travel is a little less than a
// second.
struct SShownSlider {
    SShownSlider()
    {
        mView.resize(216, 14);
        mView.setListener(&mRecorder);
        mView.setTotalTime(CTimeInfo(120.0F));
        mView.setTimeInfoFlags(CTimeInfo::kFormatSeconds);
    }
    QFPlaybackSliderView mView;
    SSliderRecorder mRecorder;
};

} // namespace

TEST(QFPlaybackSliderViewTests, TheTabStandsAtTheTimesShareOfTheTravelRoundedAwayFromZero)
{
    SShownSlider slider;
    slider.mView.setCurrentTime(CTimeInfo(30.0F));
    // 30 / 120 x 126 + 83 - 6 = 108.5.
    EXPECT_EQ(slider.mView.getTabRect().mX, 109.0);
    auto operations = sDrawn(slider.mView);
    EXPECT_EQ(operations.front().mKind, RecordingDrawContext::SOperation::kImage);
    // The track comes first, so that the tab is drawn over it.
    EXPECT_EQ(operations.front().mRect.mX, 62.0);
    EXPECT_EQ(sLastImage(operations).mRect.mX, 109.0);
    EXPECT_EQ(sLastImage(operations).mImageWidth, 12);
    ASSERT_EQ(sTexts(operations).size(), 1u);
    for (const auto& operation : operations)
        if (operation.mKind == RecordingDrawContext::SOperation::kText) {
            // The label's box ends at 58, just before the track at 62, and the text is aligned to
            // that end.
            EXPECT_EQ(operation.mRect.mX, 0.0);
            EXPECT_EQ(operation.mRect.mY, 1.0);
            EXPECT_EQ(operation.mRect.mWidth, 58.0);
            EXPECT_EQ(operation.mRect.mHeight, 12.0);
            EXPECT_EQ(operation.mFont.mPointSize, 9.0);
            EXPECT_EQ(operation.mAlignment, DrawContext::kAlignRight);
            EXPECT_EQ(operation.mColor, (SDrawColor{1.0, 1.0, 1.0, 1.0}));
            // The expected text comes from the same formatter, so the test checks which time is
            // shown and not how it is written.
            EXPECT_EQ(operation.mText, std::string(CTimeInfo(30.0F).getTimeString(CTimeInfo::kFormatSeconds)
                                                           .getCString()
                                                           .getBytes()));
        }
}

TEST(QFPlaybackSliderViewTests, ATrackClickJumpsThereAndNoDragFollows)
{
    SShownSlider slider;
    // 146 is the middle of the travel: (146 - 83) / 126 x 120 = 60 seconds. The press misses the
    // tab, which stands at the start.
    QTest::mousePress(&slider.mView, Qt::LeftButton, Qt::NoModifier, QPoint(146, 7));
    QTest::mouseMove(&slider.mView, QPoint(180, 7));
    QTest::mouseRelease(&slider.mView, Qt::LeftButton, Qt::NoModifier, QPoint(180, 7));
    // The move to 180 adds no second change, and the time stays at 60.
    EXPECT_EQ(slider.mRecorder.mCalls, (std::vector<std::string>{"will", "change", "did"}));
    EXPECT_EQ(slider.mRecorder.mTimes, (std::vector<Float32>{60.0F}));
    EXPECT_EQ(slider.mView.getCurrentTime().getSecondCount(), 60.0F);
}

TEST(QFPlaybackSliderViewTests, DragsPastTheEndsGiveZeroAndExactlyTheTotal)
{
    SShownSlider slider;
    // The tab at 0 s spans 77 to 89.
    QTest::mousePress(&slider.mView, Qt::LeftButton, Qt::NoModifier, QPoint(83, 7));
    // A press on the tab announces a change but doesn't report a time yet.
    EXPECT_EQ(slider.mRecorder.mCalls, (std::vector<std::string>{"will"}));
    for (int x : {300, 5, 215})
        QTest::mouseMove(&slider.mView, QPoint(x, 7));
    QTest::mouseRelease(&slider.mView, Qt::LeftButton, Qt::NoModifier, QPoint(215, 7));
    // Positions are limited to the travel from 83 to 209, so 300 and 215 both give the total and 5
    // gives zero. The comparison is exact: the end must not miss the total by a rounding error.
    EXPECT_EQ(slider.mRecorder.mTimes, (std::vector<Float32>{120.0F, 0.0F, 120.0F}));
    EXPECT_EQ(slider.mRecorder.mCalls.back(), "did");
}

TEST(QFPlaybackSliderViewTests, ADisabledSliderShowsTheInactiveTabWithoutALabelAndIgnoresTheMouse)
{
    SShownSlider slider;
    slider.mView.setCurrentTime(CTimeInfo(90.0F));
    slider.mView.setEnabled(false);
    auto operations = sDrawn(slider.mView);
    EXPECT_TRUE(sTexts(operations).empty());
    // At 90 seconds an enabled slider would have its tab at 172; the disabled one draws it at the
    // start.
    EXPECT_EQ(sLastImage(operations).mRect.mX, 77.0);
    QTest::mouseClick(&slider.mView, Qt::LeftButton, Qt::NoModifier, QPoint(146, 7));
    EXPECT_TRUE(slider.mRecorder.mCalls.empty());
}

TEST(QFPlaybackSliderViewTests, ATotalOfZeroKeepsTheTabAtTheStartAndClicksAtZero)
{
    SShownSlider slider;
    slider.mView.setTotalTime(CTimeInfo(0.0F));
    slider.mView.setCurrentTime(CTimeInfo(5.0F));
    // With a total of zero the share of the travel can't be computed by division, so the tab stays
    // at the start whatever the current time.
    EXPECT_EQ(slider.mView.getTabRect().mX, 77.0);
    QTest::mouseClick(&slider.mView, Qt::LeftButton, Qt::NoModifier, QPoint(200, 7));
    // A click is still reported, with time zero, even far along the track.
    EXPECT_EQ(slider.mRecorder.mTimes, (std::vector<Float32>{0.0F}));
}

TEST(QFPlaybackVolumeViewTests, TheTravelMapsToDecibelsInFourSegments)
{
    struct SCase {
        double mRatio;
        double mDecibels;
    };
    // The segments meet at 0.04, 0.16 and 0.52, and the cases cover these joints, both ends and a
    // point inside each segment. Within a segment decibels are linear: 0.76 is halfway from 0.52
    // to 1.0, so it gives 0, halfway from -10 to 10.
    for (SCase test : std::vector<SCase>{{0.0, -200.0}, {0.02, -130.0}, {0.04, -60.0}, {0.1, -50.0},
                                         {0.16, -40.0}, {0.52, -10.0}, {0.76, 0.0}, {1.0, 10.0}}) {
        Float32 gain = QFPlaybackVolumeView::gainFromPixelsRatio(test.mRatio);
        EXPECT_NEAR(20.0 * std::log10(gain), test.mDecibels, 1e-3) << test.mRatio;
        QFPlaybackVolumeView view;
        view.setGain(gain);
        // Going back from gain to position must return the starting ratio, so the two conversions
        // have to be changed together.
        EXPECT_NEAR(view.pixelsRatioFromGain(), test.mRatio, 1e-6) << test.mRatio;
    }
}

TEST(QFPlaybackVolumeViewTests, TheKnobAndLabelFollowTheGain)
{
    struct SCase {
        Float32 mGain;
        double mKnobX;
        const char* mLabel;
    };
    // Gain 1 is at ratio 0.76: 77 + 0.76 x 126 = 172.76, rounded to 173. Gain 2 is about 6.02 dB,
    // ratio 0.904, which gives 191. Gain 0 has no finite decibel value and gets the infinity label
    // with the knob at the start.
    for (SCase test : std::vector<SCase>{{1.0F, 173.0, "0.0dB" },
                                         {2.0F, 191.0, "+6.0dB" },
                                         {0.0F, 77.0, "-∞dB" }}) {
        QFPlaybackVolumeView view;
        view.setGain(test.mGain);
        auto operations = sDrawn(view);
        EXPECT_EQ(sTexts(operations), (std::vector<std::string>{test.mLabel})) << test.mGain;
        EXPECT_EQ(sLastImage(operations).mRect.mX, test.mKnobX) << test.mGain;
        EXPECT_EQ(view.getKnobRect().mX, sLastImage(operations).mRect.mX);
    }
    // A view whose gain was never set stands at 0 dB.
    QFPlaybackVolumeView at1;
    EXPECT_DOUBLE_EQ(at1.pixelsRatioFromGain(), 0.76);
}

TEST(QFPlaybackVolumeViewTests, ClicksMoveTheKnobAndAnAltReleaseResetsToZeroDecibels)
{
    QFPlaybackVolumeView view;
    view.resize(216, 14);
    SVolumeRecorder recorder;
    view.setListener(&recorder);
    // The left end of the travel: mute.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 7));
    // The whole click, press and release together, reports one gain.
    ASSERT_EQ(recorder.mGains.size(), 1u);
    EXPECT_EQ(view.pixelsRatioFromGain(), 0.0);
    // An Alt press moves nothing; its release resets.
    QTest::mousePress(&view, Qt::LeftButton, Qt::AltModifier, QPoint(200, 7));
    EXPECT_EQ(recorder.mGains.size(), 1u);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::AltModifier, QPoint(200, 7));
    EXPECT_EQ(recorder.mGains.back(), 1.0F);
    // The reset changes the view's own gain and reports it, which makes two reports so far.
    EXPECT_EQ(view.getGain(), 1.0F);
    // On the knob (at 173 for 0 dB) a press drags.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(178, 7));
    // The knob covers 173 to 185, so 178 grabs it, and the grab alone reports nothing.
    EXPECT_EQ(recorder.mGains.size(), 2u);
    QTest::mouseMove(&view, QPoint(209, 7));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(209, 7));
    // 209 is the end of the travel, (209 - 83) / 126 = 1, which is the maximum of 10 dB.
    EXPECT_NEAR(20.0 * std::log10(recorder.mGains.back()), 10.0, 1e-3);
}
