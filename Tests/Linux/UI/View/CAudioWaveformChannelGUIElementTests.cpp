/*
 * Draws the waveform element for generated tracks and edit files, then checks the recorded drawing
 * operations, sampled pixels or answers about points. Most tests go through a fixture that owns
 * the track, settings and metadata and shows the whole track. They change this shared state, draw
 * again and filter the recorded operations by kind, position, alignment or colour. Layout figures
 * recur throughout: a level scale 44 points wide on the left, a time ruler 9 points high at the
 * bottom, and the waveform in the rest. Colours reach the element through shared registry state
 * rather than a constructor argument, so a colours object has to exist before anything is drawn.
 */
#include "CAudioWaveformChannelGUIElement.h"

#include "CAudioDisplaySettings.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CEditMediaFile.h"
#include "DrawContext.h"
#include "SWaveformFixtures.h"
#include "../../../Media Files/SEditMediaFileFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using SElement = CAudioWaveformChannelGUIElement;
using SOperation = RecordingDrawContext::SOperation;

constexpr Float32 kRate = 44100.0f;

// A 10-second stereo track in an element 744 by 209 (a waveform of 700 by 200), showing all of it.
struct SShownTrack {
    // With the defaults, 441000 frames at 44.1 kHz last 10 seconds, and 700 points of waveform
    // give 630 samples or 1/70 second a point. The expected positions in the tests below come from
    // that ratio.
    explicit SShownTrack(UInt64 frames = 441000, double width = 744.0, double height = 209.0)
    {
        // Vertical unit 1 labels the scale in percent and horizontal unit 2 labels the ruler in
        // hundredths of a second. Tests of other units overwrite these before drawing.
        mSettings.mVUnits = 1;
        mSettings.mHUnits = 2;
        mTrack = sMakeWaveformTrack(frames, 2);
        // The element gets raw pointers to the track, settings and metadata, so a test can edit
        // those objects afterwards and see the change at the next draw. The 0 is the flags
        // argument; no channel is given, and getChannelIndex then answers -1.
        mElement = std::make_unique<SElement>(mTrack.get(), &mSettings, &mMetadata, 0, width, height, 1.0);
        // The second argument is a duration, not an end time; the two agree here only because the
        // range starts at 0.
        mElement->setDisplayRange(sSamples(0), sSamples(frames));
    }

    // The layout follows the bounds passed in, not the element's own size, so a test can try
    // several heights on one element. Each call records into a fresh context, so operations from
    // an earlier draw never mix in.
    std::vector<SOperation> draw(const Host::SRect& bounds) const
    {
        RecordingDrawContext context;
        mElement->draw(context, bounds);
        return context.getOperations();
    }
    std::vector<SOperation> draw() const { return draw({0.0, 0.0, 744.0, 209.0}); }

    // Element x of a sample.
    double xOf(UInt64 sample) const { return mElement->getXForSample(sample); }

    // Declaration order matters: members are destroyed in reverse, so the element goes first,
    // while the track, metadata, settings and colours it uses still exist.
    SWaveformColors mColors;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    std::unique_ptr<CAudioTrackMediaInfo> mTrack;
    std::unique_ptr<SElement> mElement;
};

// The level lines: their 3-point ticks at the scale's right edge.
std::vector<double> sLevelLines(const std::vector<SOperation>& operations, double x0 = 0.0)
{
    // A tick is recognised by exact x values, from 41 to 44, which ends it on the waveform's left
    // edge. The y values come back in drawing order, and the callers rely on the top line being
    // first.
    std::vector<double> lines;
    for (const SOperation& operation : operations)
        if ((operation.mKind == SOperation::kStrokeLines) && (operation.mPoints.size() == 2) &&
                (operation.mPoints[0].mX == x0 + 41.0) && (operation.mPoints[1].mX == x0 + 44.0))
            lines.push_back(operation.mPoints[0].mY);
    return lines;
}

std::vector<SOperation> sTexts(const std::vector<SOperation>& operations, DrawContext::ETextAlignment alignment)
{
    // Alignment tells the kinds of text apart: level labels are right-aligned, while ruler labels
    // and item names are left-aligned.
    std::vector<SOperation> texts;
    for (const SOperation& operation : operations)
        if ((operation.mKind == SOperation::kText) && (operation.mAlignment == alignment))
            texts.push_back(operation);
    return texts;
}

// The time labels of an element 209 high: left-aligned texts at the ruler, below the 200-point waveform.
std::vector<SOperation> sRulerLabels(const std::vector<SOperation>& operations)
{
    // Marker, region and fade names are left-aligned too, but sit in tabs at the top, so the
    // bottom edge of the text separates them from the ruler. The limit of 200 holds only for
    // drawings 209 high.
    std::vector<SOperation> labels;
    for (const SOperation& text : sTexts(operations, DrawContext::kAlignLeft))
        if (text.mRect.mY + text.mRect.mHeight > 200.0)
            labels.push_back(text);
    return labels;
}

std::vector<std::string> sStrings(const std::vector<SOperation>& texts)
{
    std::vector<std::string> strings;
    for (const SOperation& text : texts)
        strings.push_back(text.mText);
    return strings;
}

// Vertical lines (grid and ticks) from the top of the waveform down.
std::vector<double> sVerticalGridLines(const std::vector<SOperation>& operations, double top, double bottom)
{
    // Both ends must match exactly, so vertical strokes of another length are left out. Equal x
    // values at both ends rule out slanted lines.
    std::vector<double> lines;
    for (const SOperation& operation : operations)
        if ((operation.mKind == SOperation::kStrokeLines) && (operation.mPoints.size() == 2) &&
                (operation.mPoints[0].mY == top) && (operation.mPoints[1].mY == bottom) &&
                (operation.mPoints[0].mX == operation.mPoints[1].mX))
            lines.push_back(operation.mPoints[0].mX);
    return lines;
}

std::vector<SOperation> sFills(const std::vector<SOperation>& operations, const SDrawColor& color)
{
    // Fills are told apart by colour alone, so the colour asked for must differ from those of the
    // other filled parts in the drawing.
    std::vector<SOperation> fills;
    for (const SOperation& operation : operations)
        if ((operation.mKind == SOperation::kFillRect) && (operation.mColor == color))
            fills.push_back(operation);
    return fills;
}

CMarker* sAddMarker(CMediaFileMetadata& metadata, const char* name, UInt64 sample)
{
    // The returned pointer is the object handed to the metadata, so a test can compare it with a
    // hit by address. The region and fade helpers work the same way, and one test moves its region
    // through the pointer after adding it.
    auto* marker = new CMarker;
    marker->mName = CString(name);
    marker->mTime = sSamples(sample);
    metadata.addMarker(marker);
    return marker;
}

CRegion* sAddRegion(CMediaFileMetadata& metadata, const char* name, UInt64 start, UInt64 duration)
{
    auto* region = new CRegion;
    region->mName = CString(name);
    region->mStartTime = sSamples(start);
    region->mDuration = sSamples(duration);
    metadata.addRegion(region);
    return region;
}

CFade* sAddFade(CMediaFileMetadata& metadata, UInt64 start, UInt64 duration, UInt64 channels)
{
    auto* fade = new CFade;
    fade->mType = CFade::kTypeLinearIn;
    fade->mStartTime = sSamples(start);
    fade->mDuration = sSamples(duration);
    // One bit stands for each channel, with channel 0 in the lowest bit: a value of 2 puts the
    // fade on channel 1 only.
    fade->mChannelBitmap = channels;
    metadata.addFade(fade);
    return fade;
}

} // namespace

TEST(CAudioWaveformChannelGUIElementTests, TheLevelScaleHasAnOddNumberOfLinesByHeight)
{
    // The last two cases sit on either side of a limit: bounds of 73 leave 64 points of waveform
    // and 3 lines, while 74 leave 65 points and 5 lines. Bounds of 9 leave no waveform at all and
    // still give 3 lines.
    SShownTrack shown;
    struct SCase {
        double mBoundsHeight;
        size_t mLines;
    } cases[] = {{50.0, 3}, {200.0, 11}, {9.0, 3}, {73.0, 3}, {74.0, 5}};
    for (const SCase& c : cases) {
        std::vector<double> lines = sLevelLines(shown.draw({0.0, 0.0, 744.0, c.mBoundsHeight}));
        ASSERT_EQ(lines.size(), c.mLines) << c.mBoundsHeight;
        // Taking off the 9 points of the ruler leaves the waveform's height. For bounds of 50 that
        // is 41, so the lines run from 0.5 to 40.5; for bounds of 9 it is 0, and the last line
        // lands at -0.5, above the first.
        double height = c.mBoundsHeight - 9.0;
        EXPECT_DOUBLE_EQ(lines.front(), 0.5);
        EXPECT_DOUBLE_EQ(lines.back(), 0.5 + (height - 1.0));
    }
}

TEST(CAudioWaveformChannelGUIElementTests, PercentLabelsReadFullScaleOnTopAndFollowTheZoom)
{
    SShownTrack shown;
    std::vector<SOperation> labels = sTexts(shown.draw({0.0, 0.0, 744.0, 50.0}), DrawContext::kAlignRight);
    EXPECT_EQ(sStrings(labels), (std::vector<std::string>{"100%", "  0%", "100%"}));
    // The top label starts at its line; the others are centred on theirs.
    EXPECT_DOUBLE_EQ(labels[0].mRect.mY, 0.5);
    // The lines run from 0.5 to 40.5, so the middle one is at 20.5.
    EXPECT_DOUBLE_EQ(labels[1].mRect.mY + labels[1].mRect.mHeight / 2.0, 20.5);
    // A label box from -2 that is 40 wide ends at 38, which leaves 3 points before the tick starts
    // at 41.
    EXPECT_DOUBLE_EQ(labels[0].mRect.mX, -2.0);
    EXPECT_DOUBLE_EQ(labels[0].mRect.mWidth, 40.0);

    // Zooming by 2 halves the level at the edges, from 100% to 50%. The number stays padded to
    // three characters, hence the leading space.
    shown.mElement->setVerticalZoomLevel(2.0f);
    EXPECT_EQ(sStrings(sTexts(shown.draw({0.0, 0.0, 744.0, 50.0}), DrawContext::kAlignRight)),
              (std::vector<std::string>{" 50%", "  0%", " 50%"}));
    // A zoom not above 0 or not finite changes nothing.
    for (Float32 zoom : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        // The zoom is still 2 from the step above, so a rejected value that fell back to a zoom of
        // 1 would show as 100% and fail here.
        shown.mElement->setVerticalZoomLevel(zoom);
        EXPECT_EQ(sTexts(shown.draw({0.0, 0.0, 744.0, 50.0}), DrawContext::kAlignRight)[0].mText, " 50%");
    }
}

TEST(CAudioWaveformChannelGUIElementTests, LevelLabelsFollowTheVerticalUnits)
{
    SShownTrack shown;
    struct SCase {
        SInt32 mUnits;
        // The middle line is silence, which is minus infinity in decibels. Its literal is split
        // after the escape because the d of dB is a hex digit and would otherwise be read as part
        // of it. Only unit 2 gives the lower half a sign, and the unknown unit 7 still draws three
        // labels, all empty.
        std::vector<std::string> mLabels;
    } cases[] = {{0, {"0.0dB", "-\xE2\x88\x9E" "dB", "0.0dB"}}, {2, {"1.00", "0.00", "-1.00"}}, {7, {"", "", ""}}};
    for (const SCase& c : cases) {
        shown.mSettings.mVUnits = c.mUnits;
        EXPECT_EQ(sStrings(sTexts(shown.draw({0.0, 0.0, 744.0, 50.0}), DrawContext::kAlignRight)), c.mLabels)
                << c.mUnits;
    }
}

TEST(CAudioWaveformChannelGUIElementTests, TenSecondsOverSevenHundredPointsTickEveryFifthOfASecond)
{
    SShownTrack shown;
    std::vector<SOperation> operations = shown.draw();
    // Grid lines from the top to one point above the ruler, every 0.2 s (14 points), 0 s to 9.8 s.
    std::vector<double> grid = sVerticalGridLines(operations, 0.0, 199.0);
    // Ten seconds at five lines a second make 50; the line for 10.0 s would fall on the end of the
    // range and is not among them.
    ASSERT_EQ(grid.size(), 50u);
    EXPECT_DOUBLE_EQ(grid[0], 44.5);
    // At 70 points a second, 0.2 s is 14 points. The tolerance of one point leaves room for
    // positions rounded to whole points.
    EXPECT_NEAR(grid[1] - grid[0], 14.0, 1.0);
    std::vector<SOperation> labels = sRulerLabels(operations);
    EXPECT_EQ(sStrings(labels),
              (std::vector<std::string>{"0:00:00.00", "0:00:02.00", "0:00:04.00", "0:00:06.00", "0:00:08.00"}));
    // The text starts one point to the right of the waveform's left edge at 44. Labels come every
    // 2 s, which is 140 points or ten grid lines.
    EXPECT_DOUBLE_EQ(labels[0].mRect.mX, 45.0);
    EXPECT_NEAR(labels[1].mRect.mX - labels[0].mRect.mX, 140.0, 1.0);
}

TEST(CAudioWaveformChannelGUIElementTests, RulerLabelsEndAtTheElementsBottom)
{
    SShownTrack shown;
    std::vector<SOperation> labels = sRulerLabels(shown.draw({0.0, 0.0, 744.0, 209.0}));
    ASSERT_FALSE(labels.empty());
    // The element is 209 high, so a label reaching further down would be cut off or spill over
    // whatever lies below.
    for (const SOperation& label : labels)
        EXPECT_LE(label.mRect.mY + label.mRect.mHeight, 209.0) << label.mText;
}

TEST(CAudioWaveformChannelGUIElementTests, AShortFileInWholeSecondsLabelsEachTimeOnce)
{
    // Two seconds in whole seconds: major ticks every 0.2 s, each its own text.
    for (UInt64 frames : {88200ULL, 22050ULL}) {
        // The two lengths are 2 s and half a second. Shown as plain whole seconds, ticks a
        // fraction of a second apart would repeat the same text, so the labels must become finer
        // than the unit asks for.
        SShownTrack shown(frames);
        shown.mSettings.mHUnits = 0;
        std::vector<std::string> labels = sStrings(sRulerLabels(shown.draw()));
        // At least three labels are required before going on, because a single label would pass
        // the check for duplicates trivially and the failure message reads labels[1].
        ASSERT_GT(labels.size(), 2u) << frames;
        std::vector<std::string> sorted = labels;
        // Sorting brings equal texts together, so adjacent_find reports a repeat wherever it stood
        // on the ruler. The unsorted list stays intact for the message.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << frames << ": " << labels[1];
    }
    // A long file keeps whole seconds.
    SShownTrack longer(441000ULL * 10);
    // This track lasts 100 s, so whole seconds are enough to tell the labels apart and no decimal
    // point may appear.
    longer.mSettings.mHUnits = 0;
    std::vector<std::string> labels = sStrings(sRulerLabels(longer.draw()));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0].find('.'), std::string::npos) << labels[0];
}

TEST(CAudioWaveformChannelGUIElementTests, ARangeLateInTheFileStartsTheRulerAtTheMajorTimeBeforeIt)
{
    // Two hours at 44.1 kHz, showing 10 s from 3,600 s: the ruler starts at 3,598 s without stepping there.
    SShownTrack shown(7200ULL * 44100ULL / 100ULL);
    // The track is built with a hundredth of the frames, 3,175,200, and only its duration is then
    // raised to the full 317,520,000. This tests a late range without generating two hours of
    // samples.
    shown.mTrack->getDuration() = sSamples(7200ULL * 44100ULL);
    shown.mElement->setDisplayRange(sSamples(0), sSamples(72000ULL * 441ULL));
    shown.mElement->setDisplayRange(sSamples(3600ULL * 44100ULL), sSamples(441000));
    std::vector<SOperation> labels = sRulerLabels(shown.draw());
    ASSERT_FALSE(labels.empty());
    // The range starts on a major time itself, 3,600 s, so that is the first label expected; one
    // for the earlier major time must not show up.
    EXPECT_EQ(labels[0].mText, "1:00:00.00");
}

TEST(CAudioWaveformChannelGUIElementTests, AMarkerIsATabAndALineAndOnlyItsTabIsHit)
{
    SShownTrack shown;
    CMarker* marker = sAddMarker(shown.mMetadata, "M", 44100);
    double x = shown.xOf(44100);
    CMarker* hit = nullptr;
    // Null may be passed for the kinds of item a caller does not ask about. The point is 2 points
    // into the tab and 5 below the top; tabs reach down to about 13.
    EXPECT_EQ(shown.mElement->getItemAtPoint(nullptr, nullptr, &hit, nullptr, x + 2.0, 5.0), SElement::kPartNameTab);
    EXPECT_EQ(hit, marker);
    EXPECT_EQ(shown.mElement->getItemAtPoint(nullptr, nullptr, &hit, nullptr, x + 0.5, 100.0), SElement::kPartNone);
    // A miss also clears the result, so the marker found by the call before does not linger in it.
    EXPECT_EQ(hit, nullptr);
    // Outside the waveform rectangle nothing is hit.
    EXPECT_EQ(shown.mElement->getItemAtPoint(nullptr, nullptr, &hit, nullptr, 20.0, 5.0), SElement::kPartNone);

    std::vector<SOperation> operations = shown.draw();
    // The line below a marker's tab is recorded as a stroked rectangle of zero width whose top is
    // at 13.5, just under the tab.
    bool bodyLine = false;
    for (const SOperation& operation : operations)
        if ((operation.mKind == SOperation::kStrokeRect) && (operation.mRect.mWidth == 0.0) &&
                (operation.mRect.mY == 13.5))
            bodyLine = true;
    EXPECT_TRUE(bodyLine);
    // The names: drawn inside their tabs.
    std::vector<SOperation> names;
    for (const SOperation& text : sTexts(operations, DrawContext::kAlignLeft))
        if (text.mText == "M")
            names.push_back(text);
    // Exactly one text reads M, so the name is drawn once and not repeated along the line.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_DOUBLE_EQ(names[0].mRect.mY, 1.0);
}

// Markers at one point under later ones with opaque colours: only the last tab, label and body change pixels, and of
// a tab covered but for its left edge only that edge is filled, with its body as one column; with a translucent
// marker colour every one shows through and is drawn whole. The markup is left as it came.
TEST(CAudioWaveformChannelGUIElementTests, MarkersWhollyCoveredByLaterOnesAreNotDrawn)
{
    struct SCase {
        Float32 mAlpha;
        size_t mTabs;
        size_t mLeftEdges;
        size_t mNames;
        size_t mBodies;
    };
    for (const SCase& test : {SCase{1.0f, 1, 1, 1, 1}, SCase{0.5f, 4, 0, 4, 4}}) {
        SShownTrack shown;
        // The alpha of the marker colour decides whether covered markers may be skipped. At 1.0
        // the last tab hides the others; at 0.5 all four stay visible, so each is stroked and
        // named.
        shown.mColors.mRegistry.setColor(SElement::kColorGroupID, 'Mark',
                CColor(CColor::kKindRGB, 0.0f, 0.0f, 0.0f, test.mAlpha));
        // Three at one sample, the wider name first; one a point later, whose tab covers theirs but their left edge.
        sAddMarker(shown.mMetadata, "Wide name", 44100);
        sAddMarker(shown.mMetadata, "M", 44100);
        sAddMarker(shown.mMetadata, "Wide name", 44100);
        // 630 samples are one point, so this tab leaves just one column of the earlier three
        // uncovered. Those three share that column, which is why the opaque case expects one left
        // edge and not three.
        sAddMarker(shown.mMetadata, "Wide name", 44730);
        size_t tabs = 0, leftEdges = 0, names = 0, bodies = 0;
        for (const SOperation& operation : shown.draw()) {
            // The parts are told apart by their top: tab outlines start at 0.5 and bodies at 13.5.
            // An exposed left edge is instead a fill one point wide over the full 200 points.
            tabs += ((operation.mKind == SOperation::kStrokeRect) && (operation.mRect.mY == 0.5)) ? 1 : 0;
            bodies += ((operation.mKind == SOperation::kStrokeRect) && (operation.mRect.mY == 13.5)) ? 1 : 0;
            // Beside the play head's column at the waveform's left.
            leftEdges += ((operation.mKind == SOperation::kFillRect) && (operation.mRect.mX > 44.0) &&
                    (operation.mRect.mY == 0.0) && (operation.mRect.mWidth == 1.0) &&
                    (operation.mRect.mHeight == 200.0)) ? 1 : 0;
            names += ((operation.mKind == SOperation::kText) &&
                    ((operation.mText == "M") || (operation.mText == "Wide name"))) ? 1 : 0;
        }
        EXPECT_EQ(tabs, test.mTabs) << test.mAlpha;
        EXPECT_EQ(leftEdges, test.mLeftEdges) << test.mAlpha;
        EXPECT_EQ(names, test.mNames) << test.mAlpha;
        EXPECT_EQ(bodies, test.mBodies) << test.mAlpha;
        // Skipping covered markers must affect the drawing only: all four stay in the metadata,
        // and the hidden one named M keeps its place.
        ASSERT_EQ(shown.mMetadata.getMarkers().getCount(), 4u);
        EXPECT_TRUE(shown.mMetadata.getMarkers().getItemAt(1)->mName == CString("M"));
    }
}

TEST(CAudioWaveformChannelGUIElementTests, ANarrowRegionAnswersItsEndEdgeFirst)
{
    SShownTrack shown;
    // 2 points: 126 samples at 63 samples a point.
    CRegion* region = sAddRegion(shown.mMetadata, "", 44100, 126);
    double start = shown.mElement->getFrame().mX + (double) (SInt32) (700.0 * (44100 - 0.5) / 440999.0);
    // The x values are truncated to whole points. The start, 700 * 44099.5 / 440999 = 69.999,
    // becomes 69, and the end, 700 * 44225.5 / 440999 = 70.2, becomes 70.
    double end = shown.mElement->getFrame().mX + (double) (SInt32) (700.0 * (44226 - 0.5) / 440999.0);
    ASSERT_NEAR(end - start, 2.0, 1.0);
    CRegion* hit = nullptr;
    // The edges are so close that this point lies within reach of both; the end edge has to win,
    // or a very narrow region could not be stretched by dragging its end. Left of the start, the
    // end edge is too far away and the start edge answers.
    EXPECT_EQ(shown.mElement->getItemAtPoint(nullptr, nullptr, nullptr, &hit, end, 100.0), SElement::kPartEndEdge);
    EXPECT_EQ(hit, region);
    EXPECT_EQ(shown.mElement->getItemAtPoint(nullptr, nullptr, nullptr, &hit, start - 2.5, 100.0),
              SElement::kPartStartEdge);
    EXPECT_EQ(shown.mElement->getItemAtPoint(nullptr, nullptr, nullptr, &hit, end + 10.0, 100.0), SElement::kPartNone);
}

TEST(CAudioWaveformChannelGUIElementTests, SnappingTakesTheNearestCandidateAndAnEarlierOneOnATie)
{
    SShownTrack shown;
    // 63 samples a point; the pointer at 300.
    double x = 344.0;
    // With snapping off this is the plain sample under the pointer, and the candidates are then
    // placed relative to it.
    UInt64 at = shown.mElement->getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr, (Float32) x);
    CMarker* marker = sAddMarker(shown.mMetadata, "M", at - 3 * 63);
    CRegion* region = sAddRegion(shown.mMetadata, "R", at + 2 * 63, 20000);
    // The region's start is 126 samples away and the marker 189, so the region wins.
    EXPECT_EQ(shown.mElement->getSampleAtPoint(true, nullptr, nullptr, nullptr, nullptr, (Float32) x), at + 2 * 63);
    // The dragged region never attracts.
    EXPECT_EQ(shown.mElement->getSampleAtPoint(true, nullptr, nullptr, nullptr, region, (Float32) x), at - 3 * 63);
    // Now both are 189 samples away, one on each side, and the marker wins the tie because markers
    // are considered before regions.
    region->mStartTime = sSamples(at + 3 * 63);
    EXPECT_EQ(shown.mElement->getSampleAtPoint(true, nullptr, nullptr, nullptr, nullptr, (Float32) x), at - 3 * 63);
    // Without snapping to the grid, a track answers the unsnapped sample.
    shown.mSettings.mSnapToGridEnabled = false;
    EXPECT_EQ(shown.mElement->getSampleAtPoint(true, nullptr, nullptr, marker, nullptr, (Float32) x), at);
}

TEST(CAudioWaveformChannelGUIElementTests, AFadeOnAnotherChannelIsNeitherDrawnNorHitButAttracts)
{
    SWaveformColors colors;
    auto file = sMakeEditMediaFile(2);
    ASSERT_EQ(sInsertFrames(*file, sSineFrames(44100, 2), 0), kNoError);
    CAudioDisplaySettings settings;
    // Zero-crossing snapping is turned off so that the last check sees the pull of the fade alone.
    settings.mSnapToZeroCrossingEnabled = false;
    CMediaFileMetadata metadata;
    CFade* fade = sAddFade(metadata, 10000, 10000, 2);
    // Both elements share one file, one set of settings and one metadata object and differ only in
    // their channel, so any difference in drawing or hits comes from the fade's channel bitmap.
    SElement channel0(file.get(), &settings, &metadata, 0, 0, 744.0, 209.0, 1.0);
    SElement channel1(file.get(), &settings, &metadata, 1, 0, 744.0, 209.0, 1.0);
    for (SElement* element : {&channel0, &channel1})
        element->setDisplayRange(sSamples(0), sSamples(44100));
    auto fadeTexts = [](SElement& element) {
        RecordingDrawContext context;
        element.draw(context, {0.0, 0.0, 744.0, 209.0});
        return sStrings(sTexts(context.getOperations(), DrawContext::kAlignLeft)).size();
    };
    size_t withoutFade = fadeTexts(channel0);
    // Channel 0 serves as the baseline: its ruler labels match those of channel 1, so the one
    // extra left-aligned text is the fade's own label.
    EXPECT_EQ(fadeTexts(channel1), withoutFade + 1);
    double x = channel1.getXForSample(10000);
    CFade* hit = nullptr;
    EXPECT_EQ(channel1.getItemAtPoint(&hit, nullptr, nullptr, nullptr, x + 3.0, 5.0), SElement::kPartNameTab);
    EXPECT_EQ(hit, fade);
    EXPECT_EQ(channel0.getItemAtPoint(&hit, nullptr, nullptr, nullptr, x + 3.0, 5.0), SElement::kPartNone);
    // The whole file of 44100 samples is shown over 700 points, 63 samples a point, so the pointer
    // is about one point past the fade's start and is pulled back to exactly 10000.
    EXPECT_EQ(channel0.getSampleAtPoint(true, nullptr, nullptr, nullptr, nullptr, (Float32) x + 1.0f), 10000u);
}

TEST(CAudioWaveformChannelGUIElementTests, ZeroCrossingSnappingFindsTheWorkingFilesCrossing)
{
    SWaveformColors colors;
    auto file = sMakeEditMediaFile(1);
    ASSERT_EQ(sInsertFrames(*file, sSineFrames(44100, 1), 0), kNoError);
    CAudioDisplaySettings settings;
    CMediaFileMetadata metadata;
    SElement element(file.get(), &settings, &metadata, -1, 0, 744.0, 209.0, 1.0);
    element.setDisplayRange(sSamples(0), sSamples(44100));
    // A period of 100 frames: crossings every 50.
    UInt64 sample = element.getSampleAtPoint(true, nullptr, nullptr, nullptr, nullptr, 44.0f + 300.0f);
    // The expected value is the file's own answer for the unsnapped sample at the same x, 300
    // points into the waveform. The test thus checks that the element passes the right position
    // on, not where the crossings are.
    EXPECT_EQ(sample, file->findNearestZeroCrossing(
            element.getSampleAtPoint(false, nullptr, nullptr, nullptr, nullptr, 344.0f), 0, true, true));
}

TEST(CAudioWaveformChannelGUIElementTests, TheViewWindowShadesOnlyWhatLiesOutsideIt)
{
    SShownTrack shown(441000);
    // Shading depends on a flag given at construction, so the fixture's element is replaced. The
    // new one starts without the fixture's display range, which therefore has to be set again.
    shown.mElement = std::make_unique<SElement>(shown.mTrack.get(), &shown.mSettings, &shown.mMetadata,
            SElement::kFlagShadeOutsideViewWindow, 744.0, 209.0, 1.0);
    shown.mElement->setDisplayRange(sSamples(0), sSamples(441000));
    SDrawColor view = SElement::getColor('View');
    shown.mSettings.mViewWindowStartTime = sSamples(0);
    shown.mSettings.mViewWindowDuration = sSamples(441000);
    // A view window that covers the whole range leaves nothing outside it, so no fill is expected,
    // not even an empty one.
    EXPECT_TRUE(sFills(shown.draw(), view).empty());

    shown.mSettings.mViewWindowStartTime = sSamples(44100);
    shown.mSettings.mViewWindowDuration = sSamples(88200);
    std::vector<SOperation> shades = sFills(shown.draw(), view);
    ASSERT_EQ(shades.size(), 2u);
    // The window runs from 1 s to 3 s. The left shade covers the first 70 points from 44, and the
    // right one starts at 44 + 210 = 254 and ends exactly at the element's right edge.
    EXPECT_DOUBLE_EQ(shades[0].mRect.mX, 44.0);
    EXPECT_NEAR(shades[0].mRect.mWidth, 70.0, 1.0);
    EXPECT_NEAR(shades[1].mRect.mX, 44.0 + 210.0, 1.0);
    EXPECT_DOUBLE_EQ(shades[1].mRect.mX + shades[1].mRect.mWidth, 744.0);
}

TEST(CAudioWaveformChannelGUIElementTests, TheSelectionAndThePlayHeadAreFilledAcrossTheWaveform)
{
    SShownTrack shown;
    shown.mSettings.mSelectionStartTime = sSamples(44100);
    shown.mSettings.mSelectionDuration = sSamples(44100);
    shown.mSettings.mPlayHeadCurrentTime = sSamples(88200);
    std::vector<SOperation> operations = shown.draw();
    std::vector<SOperation> selection = sFills(operations, SElement::getColor('Sele'));
    ASSERT_EQ(selection.size(), 1u);
    // One second of selection is 70 points wide and as high as the waveform, without the ruler.
    EXPECT_NEAR(selection[0].mRect.mWidth, 70.0, 1.0);
    EXPECT_DOUBLE_EQ(selection[0].mRect.mHeight, 200.0);
    std::vector<SOperation> playHead = sFills(operations, SElement::getColor('Play'));
    ASSERT_EQ(playHead.size(), 1u);
    EXPECT_DOUBLE_EQ(playHead[0].mRect.mX, shown.xOf(88200));
    EXPECT_DOUBLE_EQ(playHead[0].mRect.mWidth, 1.0);
}

TEST(CAudioWaveformChannelGUIElementTests, TheColourGroupHasEighteenColoursInThreePresets)
{
    SWaveformColors colors;
    // Each row holds a colour ID and its red, green, blue and alpha in the three presets. Row
    // order counts too, since it is compared with the order in which the group lists its IDs.
    struct SRow {
        UInt32 mID;
        Float32 mValues[3][4];
    } rows[] = {
        {'Back', {{0.864f, 0.864f, 0.864f, 1}, {0.455f, 0.455f, 0.455f, 1}, {1, 1, 1, 1}}},
        {'Fade', {{1, 0, 0, 0.7f}, {0.235f, 0, 0, 0.5f}, {0.992f, 0.952f, 0.952f, 0.5f}}},
        {'FadL', {{0.8f, 0, 0, 1}, {0.8f, 0, 0, 1}, {0.8f, 0, 0, 1}}},
        {'FadN', {{1, 1, 1, 1}, {1, 0.686f, 0.686f, 1}, {0, 0, 0, 1}}},
        {'Grid', {{0.833f, 0.829f, 0.818f, 1}, {0.404f, 0.404f, 0.404f, 1}, {0.968f, 0.968f, 0.968f, 1}}},
        {'Lege', {{0.4f, 0.4f, 0.4f, 1}, {1, 1, 1, 1}, {0.208f, 0.208f, 0.208f, 1}}},
        {'Loop', {{0.992f, 1, 0.022f, 0.7f}, {0.235f, 0, 0.235f, 0.5f}, {0.959f, 0.997f, 0.952f, 0.5f}}},
        {'LooL', {{0.2f, 0.2f, 0, 1}, {1, 0, 1, 1}, {0.171f, 0.652f, 0.182f, 1}}},
        {'LooN', {{1, 1, 1, 1}, {1, 0.686f, 1, 1}, {0, 0, 0, 1}}},
        {'Mark', {{0, 0, 0, 1}, {0.235f, 0.235f, 0.235f, 1}, {0.235f, 0.235f, 0.235f, 1}}},
        {'MarN', {{1, 1, 1, 1}, {0.686f, 0.686f, 0.686f, 1}, {0.686f, 0.686f, 0.686f, 1}}},
        {'Play', {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.26f, 0.909f, 0, 1}}},
        {'Regn', {{0.175f, 0.239f, 1, 0.7f}, {0, 0, 0.235f, 0.5f}, {0.997f, 0.978f, 0.952f, 0.5f}}},
        {'RegL', {{0, 0, 0.2f, 1}, {0, 0, 1, 1}, {1, 0.603f, 0.117f, 1}}},
        {'RegN', {{1, 1, 1, 1}, {0.686f, 0.686f, 1, 1}, {0, 0, 0, 1}}},
        {'Sele', {{0.387f, 0.765f, 0.43f, 0.7f}, {1, 1, 0, 0.5f}, {0.809f, 0.831f, 0.808f, 0.5f}}},
        {'View', {{0.251f, 0.251f, 0.251f, 0.8f}, {0.251f, 0.251f, 0.251f, 0.8f}, {0.251f, 0.251f, 0.251f, 0.8f}}},
        {'Wave', {{0, 0, 0.52f, 1}, {0.698f, 0.698f, 0.698f, 1}, {0.193f, 0.366f, 0.529f, 1}}},
    };
    TArray<CColorGroup> groups = colors.mRegistry.getColorGroups();
    ASSERT_EQ(groups.getCount(), 1u);
    ASSERT_EQ(groups.getItemAt(0).getGroupID(), SElement::kColorGroupID);
    const auto& ids = groups.getItemAt(0).getColorIDs();
    // The counts are asserted before the loops, so a missing colour or preset stops the test here
    // instead of being read past the end.
    ASSERT_EQ(ids.getCount(), 18u);
    TArray<CColorSet> presets = colors.mRegistry.getColorSets(true);
    ASSERT_EQ(presets.getCount(), 3u);
    for (UInt32 row = 0; row < 18; row++) {
        EXPECT_EQ(ids.getItemAt(row), rows[row].mID) << row;
        for (UInt32 preset = 0; preset < 3; preset++) {
            // The fallback stands in for a colour that a preset lacks. Every expected alpha is at
            // least 0.5, so a clear fallback fails the comparison.
            const CColor& color = presets.getItemAt(preset).getColor(SElement::kColorGroupID, rows[row].mID,
                    CColor::mClear);
            const Float32* value = rows[row].mValues[preset];
            EXPECT_FLOAT_EQ(color.getRed(), value[0]) << row << " " << preset;
            EXPECT_FLOAT_EQ(color.getGreen(), value[1]) << row << " " << preset;
            EXPECT_FLOAT_EQ(color.getBlue(), value[2]) << row << " " << preset;
            EXPECT_FLOAT_EQ(color.getAlpha(), value[3]) << row << " " << preset;
        }
    }
}

TEST(CAudioWaveformChannelGUIElementTests, OnlyAWaveformColourChangeRebuildsThePicture)
{
    SShownTrack shown(44100, 244.0, 109.0);
    // The element is 244 by 109, so its waveform is 200 by 100 and pixel (144, 50) is the centre:
    // 44 + 100 across and half the height down.
    auto centrePixel = [&shown]() {
        PixelDrawContext context(244, 109);
        shown.mElement->draw(context, {0.0, 0.0, 244.0, 109.0});
        return context.getImage().pixelColor(144, 50);
    };
    QColor before = centrePixel();
    // The pixel must be painted to begin with; otherwise the comparison after the grid change
    // would also hold for an empty picture.
    EXPECT_GT(before.alpha(), 0);
    shown.mColors.mRegistry.setColor(SElement::kColorGroupID, 'Grid', CColor(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(centrePixel(), before);
    shown.mColors.mRegistry.setColor(SElement::kColorGroupID, 'Wave', CColor(CColor::kKindRGB, 0.0f, 1.0f, 0.0f, 1.0f));
    QColor after = centrePixel();
    EXPECT_GT(after.green(), 200);
    // In all three presets the waveform colour has a blue of at least 0.52, about 133 of 255, so a
    // low blue shows that the old colour is gone and not merely mixed with green.
    EXPECT_LT(after.blue(), 50);
}

TEST(CAudioWaveformChannelGUIElementTests, AMissingColourDrawsClear)
{
    SShownTrack shown;
    // Applying a set without any colours leaves every lookup without an entry. The draw must still
    // go through, with alpha 0 in place of each missing colour.
    shown.mColors.mRegistry.applyColorSet(CColorSet(CString("empty")));
    shown.mSettings.mPlayHeadCurrentTime = sSamples(1000);
    for (const SOperation& operation : shown.draw()) {
        // Images and clips are left out because neither paints with a drawing colour.
        if ((operation.mKind != SOperation::kImage) && (operation.mKind != SOperation::kClip)) {
            EXPECT_EQ(operation.mColor.mAlpha, 0.0) << operation.mKind;
        }
    }
}

TEST(CAudioWaveformChannelGUIElementTests, DegenerateSourcesDrawWithoutARuler)
{
    SWaveformColors colors;
    CAudioDisplaySettings settings;
    CMediaFileMetadata metadata;
    // The marker and region at sample 0 make sure that the drawing and hit code for items also
    // runs on these odd sources.
    sAddMarker(metadata, "M", 0);
    sAddRegion(metadata, "R", 0, 1);
    struct SCase {
        const char* mName;
        Float32 mRate;
        UInt64 mFrames;
        double mWidth;
    } cases[] = {{"zero rate", 0.0f, 1000, 744.0}, {"rate -40", -40.0f, 1000, 744.0},
                 {"zero width", 44100.0f, 1000, 44.0}, {"one sample", 44100.0f, 1, 744.0},
                 {"narrower than the scale", 44100.0f, 1000, 20.0}};
    for (const SCase& c : cases) {
        auto track = sMakeWaveformTrack(c.mFrames, 1, c.mRate);
        SElement element(track.get(), &settings, &metadata, 0, c.mWidth, 209.0, 1.0);
        // The times carry the track's own rate, so a zero or negative rate reaches the time
        // arithmetic as well as the track.
        element.setDisplayRange(sSamples(0, c.mRate), sSamples(c.mFrames, c.mRate));
        RecordingDrawContext context;
        element.draw(context, {0.0, 0.0, c.mWidth, 209.0});
        bool rulerLabel = !sRulerLabels(context.getOperations()).empty();
        // A ruler needs a positive rate and some width beyond the 44 points of the scale. A single
        // sample is enough: that case still expects labels.
        bool expectRuler = (c.mRate > 0.0f) && (c.mWidth > 44.0);
        EXPECT_EQ(rulerLabel, expectRuler) << c.mName;
        // The answers are ignored; these two calls only have to return when the rate, width or
        // length gives nothing sensible to divide by.
        element.getSampleAtPoint(true, nullptr, nullptr, nullptr, nullptr, 100.0f);
        element.getItemAtPoint(nullptr, nullptr, nullptr, nullptr, 50.0, 5.0);
    }
}

TEST(CAudioWaveformChannelGUIElementTests, OddNamesAreShownAsTheyAre)
{
    SShownTrack shown;
    // The names are to be drawn as plain text: the line break is kept, and the percent sequences
    // in the next marker are not expanded as a format. The items stand far apart because a marker
    // wholly covered by a later one loses its name.
    sAddMarker(shown.mMetadata, "two\nlines", 1000);
    sAddMarker(shown.mMetadata, "%@ %s %n", 50000);
    sAddRegion(shown.mMetadata, "bad \xC3\x28 bytes", 100000, 1000);
    std::vector<std::string> names = sStrings(sTexts(shown.draw(), DrawContext::kAlignLeft));
    EXPECT_NE(std::find(names.begin(), names.end(), "two\nlines"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "%@ %s %n"), names.end());
    // Drawing into a real image sends the names through actual text rendering. This matters most
    // for the region, whose byte C3 announces a two-byte UTF-8 character that 28 does not
    // complete; the draw only has to finish.
    PixelDrawContext pixels(744, 209);
    shown.mElement->draw(pixels, {0.0, 0.0, 744.0, 209.0});
}

TEST(CAudioWaveformChannelGUIElementTests, ResizingKeepsTheRangeAndHandlesNoEvent)
{
    SShownTrack shown;
    // The arguments are changes, not new sizes: 744 - 300 = 444 and 209 - 100 = 109. The frame is
    // the waveform alone, so its width is 444 - 44 = 400.
    shown.mElement->resizeBy(-300.0, -100.0);
    EXPECT_DOUBLE_EQ(shown.mElement->getSize().mWidth, 444.0);
    EXPECT_DOUBLE_EQ(shown.mElement->getSize().mHeight, 109.0);
    EXPECT_DOUBLE_EQ(shown.mElement->getFrame().mWidth, 400.0);
    // The same 10 seconds now fill the narrower waveform, with the range's start on its left edge
    // and the range's end on its right edge.
    EXPECT_DOUBLE_EQ(shown.xOf(441000), 444.0);
    EXPECT_DOUBLE_EQ(shown.xOf(0), 44.0);
    EXPECT_EQ(shown.mElement->getChannelIndex(), -1);
}
