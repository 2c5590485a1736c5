#include "CAudioWaveformChannelGUIElement.h"

#include "Assertions.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformBitmap.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDictionary.h"
#include "CEditMediaFile.h"
#include "CEvent.h"
#include "CMediaFileMetadata.h"
#include "CNotificationCenter.h"
#include "ColorConversion.h"
#include "T2DPath.h"

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct CAudioWaveformChannelGUIElementInternals {
    std::unique_ptr<CAudioWaveformBitmap> mBitmap;
    double mScale = 1.0;
    CAudioDisplaySettings* mDisplaySettings = nullptr;
    CAudioTrackMediaInfo* mAudioTrack = nullptr;
    Host::SRect mWaveformRect{};
    CEditMediaFile* mEditMediaFile = nullptr;
    CMediaFileMetadata* mMetadata = nullptr;
    CTimeInfo mDisplayDuration;
    Float32 mVerticalZoom = 1.0f;
    SInt16 mChannel = -1;
    UInt32 mFlags = 0;
    // Each item's name and its width in the label font, measured under this application font: thousands of items
    // are drawn at every repaint, many more than the drawing contexts keep widths of, and the name an item still
    // has is told from its copy at once. Edits put copies of items in their places: widths by name too.
    std::unordered_map<const void*, std::pair<CString, double>> mTextWidths;
    std::unordered_map<std::string, double> mNameWidths;
    QFont mTextWidthsFont;
};

namespace {

using SElement = CAudioWaveformChannelGUIElement;

CColorRegistry* sColorRegistry = nullptr;

struct SColorEntry {
    UInt32 mColorID;
    Float32 mPresets[3][4];
};

// The colour IDs in the order they are added, each with its value in the factory presets 'Pre1' to 'Pre3'.
constexpr SColorEntry kColorEntries[] = {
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

// Minor ruler steps in seconds; past the last, 300 below 300 seconds per 7 points and 600 above.
constexpr Float32 kMinorSteps[] = {0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.5f,
                                   1, 2, 5, 10, 20, 30, 60, 120};

// The ruler never has more ticks than this per point of width: past 600 seconds per 7 points they would crowd
// below one a point, and no more of them can be told apart.
constexpr double kMaxTicksPerPoint = 4.0;

const CString kColorChangedNotification("colorRegistryColorChangedNotification");
const CString kFadeInName("Fade In");
const CString kFadeOutName("Fade Out");

// Far more items than any file has.
constexpr size_t kMaxTextWidths = 1 << 17;

// Wider than any one character of a label, tab stops and the widest ligatures of the fonts it falls back to included.
constexpr double kWidestCharacter = 256.0;

const CColor& sColor(UInt32 colorID)
{
    if (sColorRegistry == nullptr)
        return CColor::mClear;
    return sColorRegistry->getCurrentColorSet().getColor(SElement::kColorGroupID, colorID, CColor::mClear);
}

// The system font of the mini control size.
const SDrawFont& sLabelFont()
{
    static const SDrawFont font{QApplication::font().family().toStdString(), 9.0};
    return font;
}

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

void sStrokeLine(DrawContext& context, const SDrawColor& color, double x0, double y0, double x1, double y1)
{
    context.setStrokeColor(color);
    context.setLineWidth(1.0);
    context.setAllowsAntialiasing(true);
    context.strokeLines({{x0, y0}, {x1, y1}});
}

void sFill(DrawContext& context, const SDrawColor& color, const Host::SRect& rect)
{
    context.setFillColor(color);
    context.fillRect(rect);
}

bool sContains(const Host::SRect& rect, double x, double y)
{
    return (x >= rect.mX) && (x < rect.mX + rect.mWidth) && (y >= rect.mY) && (y < rect.mY + rect.mHeight);
}

Host::SRect sInset(const Host::SRect& rect, double inset)
{
    return {rect.mX + inset, rect.mY + inset, rect.mWidth - 2 * inset, rect.mHeight - 2 * inset};
}

struct SSpan {
    double mX;
    double mWidth;
};

// An item's tab: at its start, as wide as the item or its name.
Host::SRect sTabBox(const SSpan& span, const Host::SRect& waveform, double textWidth)
{
    return {span.mX + 0.5, waveform.mY + 0.5, std::max(span.mWidth - 1.0, textWidth + 5.0), 13.0};
}

struct SItemColors {
    UInt32 mFill;
    UInt32 mLine;
    UInt32 mText;
};

constexpr SItemColors kFadeColors{'Fade', 'FadL', 'FadN'};
constexpr SItemColors kLoopColors{'Loop', 'LooL', 'LooN'};
constexpr SItemColors kMarkerColors{'Mark', 'Mark', 'MarN'};
constexpr SItemColors kRegionColors{'Regn', 'RegL', 'RegN'};

// The text of a level label in the vertical unit; an unknown unit shows none.
std::string sLevelLabel(SInt32 units, Float32 level)
{
    switch (units) {
        case 0: return sText(CAudioTrackMediaInfo::sGetLevelAsDecibelString(std::fabs(level), 1.0f));
        case 1: return sText(CString(std::fabs(level) * 100.0f, 3, 0) + CString("%"));
        case 2: return sText(CString(level, 4, 2));
        default: return std::string();
    }
}

// A time as a sample count at the rate (see getSampleOf).
UInt64 sSampleOf(const CTimeInfo& time, Float32 rate)
{
    if ((time.getType() == CTimeInfo::kTypeSamples) && ((time.getSampleRate() == rate) || !(rate > 0.0f)))
        return time.getSampleCount();
    if (!(rate > 0.0f))
        return 0;
    Float64 samples = std::floor((Float64) time.getSecondCount() * rate + 0.5);
    return (samples > 0.0) ? (UInt64) std::min(samples, 1.8e19) : 0;
}

Float32 sMinorStep(Float32 secondsPerSevenPoints)
{
    for (Float32 step : kMinorSteps)
        if (step > secondsPerSevenPoints)
            return step;
    return (secondsPerSevenPoints < 300.0) ? 300.0f : 600.0f;
}

// The part of an item under a point: the tab, then (items with a length) the end edge before the start edge.
SInt32 sPartAt(const SSpan& span, const Host::SRect& waveform, double textWidth, bool hasLength, double x, double y)
{
    if (sContains(sTabBox(span, waveform, textWidth), x, y))
        return SElement::kPartNameTab;
    if (!hasLength)
        return SElement::kPartNone;
    double top = waveform.mY + 14.0;
    double height = waveform.mY + waveform.mHeight - top;
    if (sContains({span.mX + span.mWidth - 3.0, top, 6.0, height}, x, y))
        return SElement::kPartEndEdge;
    if (sContains({span.mX - 3.0, top, 6.0, height}, x, y))
        return SElement::kPartStartEdge;
    return SElement::kPartNone;
}

} // namespace

CAudioWaveformChannelGUIElement::CAudioWaveformChannelGUIElement(CAudioTrackMediaInfo* audioTrack,
        CAudioDisplaySettings* displaySettings, CMediaFileMetadata* metadata, UInt32 flags, double width,
        double height, double scale) :
        mInternals(new CAudioWaveformChannelGUIElementInternals)
{
    AssertNotNil(audioTrack);
    mInternals->mAudioTrack = audioTrack;
    mInternals->mDisplaySettings = displaySettings;
    mInternals->mMetadata = metadata;
    mInternals->mFlags = flags;
    mInternals->mScale = scale;
    initialize(width, height);
}

CAudioWaveformChannelGUIElement::CAudioWaveformChannelGUIElement(CEditMediaFile* editMediaFile,
        CAudioDisplaySettings* displaySettings, CMediaFileMetadata* metadata, SInt16 channel, UInt32 flags,
        double width, double height, double scale) :
        mInternals(new CAudioWaveformChannelGUIElementInternals)
{
    AssertNotNil(editMediaFile);
    mInternals->mEditMediaFile = editMediaFile;
    mInternals->mDisplaySettings = displaySettings;
    mInternals->mMetadata = metadata;
    mInternals->mChannel = channel;
    mInternals->mFlags = flags;
    mInternals->mScale = scale;
    initialize(width, height);
}

CAudioWaveformChannelGUIElement::~CAudioWaveformChannelGUIElement()
{
    unregisterNotificationObserverForNotificationCenter(CNotificationCenter::mStandard);
    delete mInternals;
}

void CAudioWaveformChannelGUIElement::initialize(double width, double height)
{
    AssertNotNil(mInternals->mDisplaySettings);
    AssertNotNil(mInternals->mMetadata);
    mInternals->mWaveformRect = {kLevelScaleWidth, 0.0, width - kLevelScaleWidth, height - kRulerHeight};
    buildBitmap();
    registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard, kColorChangedNotification);
}

SError CAudioWaveformChannelGUIElement::handleEvent(const CEvent&)
{
    return CEvent::kNotHandledError;
}

void CAudioWaveformChannelGUIElement::buildBitmap()
{
    UInt64 start = 0, count = 0;
    if (mInternals->mBitmap) {
        start = mInternals->mBitmap->getDisplayStart();
        count = mInternals->mBitmap->getDisplayCount();
    }
    mInternals->mBitmap.reset();
    // A bitmap has at least one pixel each way; a waveform narrower than that shows no time axis.
    auto pixels = [this](double points) {
        return (SInt32) std::max(1.0, std::floor(std::floor(points + 0.5) * mInternals->mScale));
    };
    TSize<SInt32> size(pixels(mInternals->mWaveformRect.mWidth), pixels(mInternals->mWaveformRect.mHeight));
    UInt16 channel = (mInternals->mChannel < 0) ? (UInt16) CAudioWaveformBitmap::kAllChannels :
            (UInt16) mInternals->mChannel;
    if (mInternals->mAudioTrack != nullptr)
        mInternals->mBitmap = std::make_unique<CAudioWaveformBitmap>(size, CColor::mClear, sColor('Wave'),
                mInternals->mAudioTrack);
    else
        mInternals->mBitmap = std::make_unique<CAudioWaveformBitmap>(size, CColor::mClear, sColor('Wave'),
                mInternals->mEditMediaFile, channel);
    mInternals->mBitmap->setVerticalScale(mInternals->mVerticalZoom);
    mInternals->mBitmap->setDisplaySamples(start, count);
}

SGUISize CAudioWaveformChannelGUIElement::getSize() const
{
    return {mInternals->mWaveformRect.mWidth + kLevelScaleWidth, mInternals->mWaveformRect.mHeight + kRulerHeight};
}

void CAudioWaveformChannelGUIElement::resizeBy(double widthChange, double heightChange)
{
    mInternals->mWaveformRect.mWidth += widthChange;
    mInternals->mWaveformRect.mHeight += heightChange;
    buildBitmap();
}

void CAudioWaveformChannelGUIElement::setDisplayRange(const CTimeInfo& start, const CTimeInfo& duration)
{
    mInternals->mBitmap->setDisplaySamples(getSampleOf(start), getSampleOf(duration));
    mInternals->mDisplayDuration = duration;
}

void CAudioWaveformChannelGUIElement::samplesAdded(const CTimeInfo& start, const CTimeInfo& duration,
        const CTimeInfo& newDisplayStart, const CTimeInfo& newDisplayDuration)
{
    mInternals->mBitmap->samplesAdded(getSampleOf(start), getSampleOf(duration), getSampleOf(newDisplayStart),
            getSampleOf(newDisplayDuration));
    mInternals->mDisplayDuration = newDisplayDuration;
}

void CAudioWaveformChannelGUIElement::samplesRemoved(const CTimeInfo& start, const CTimeInfo& duration,
        const CTimeInfo& newDisplayStart, const CTimeInfo& newDisplayDuration)
{
    mInternals->mBitmap->samplesRemoved(getSampleOf(start), getSampleOf(duration), getSampleOf(newDisplayStart),
            getSampleOf(newDisplayDuration));
    mInternals->mDisplayDuration = newDisplayDuration;
}

void CAudioWaveformChannelGUIElement::samplesChanged(const CTimeInfo&, const CTimeInfo&)
{
    mInternals->mBitmap->redraw();
}

void CAudioWaveformChannelGUIElement::refresh()
{
    buildBitmap();
}

void CAudioWaveformChannelGUIElement::setVerticalZoomLevel(Float32 zoom)
{
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        return;
    mInternals->mVerticalZoom = zoom;
    mInternals->mBitmap->setVerticalScale(zoom);
}

SInt16 CAudioWaveformChannelGUIElement::getChannelIndex() const
{
    return mInternals->mChannel;
}

Host::SRect CAudioWaveformChannelGUIElement::getFrame() const
{
    return mInternals->mWaveformRect;
}

Float32 CAudioWaveformChannelGUIElement::getXForSample(UInt64 sample) const
{
    return (Float32) (kLevelScaleWidth + getPixelOf(sample, false));
}

Float32 CAudioWaveformChannelGUIElement::getSampleRate() const
{
    if (mInternals->mAudioTrack != nullptr)
        return mInternals->mAudioTrack->getSampleRate(false);
    return mInternals->mEditMediaFile->getSampleRate();
}

UInt64 CAudioWaveformChannelGUIElement::getTotalSampleCount() const
{
    CTimeInfo duration = (mInternals->mAudioTrack != nullptr) ? mInternals->mAudioTrack->getDuration() :
            mInternals->mEditMediaFile->getDuration();
    return getSampleOf(duration);
}

UInt64 CAudioWaveformChannelGUIElement::getSampleOf(const CTimeInfo& time) const
{
    return sSampleOf(time, getSampleRate());
}

double CAudioWaveformChannelGUIElement::getPixelOf(UInt64 sample, bool centred) const
{
    return mInternals->mBitmap->getPixelForSample(sample, centred);
}

UInt64 CAudioWaveformChannelGUIElement::getSampleOfPixel(double pixel) const
{
    if (mInternals->mBitmap->getSize().mWidth <= 0)
        return 0;
    return mInternals->mBitmap->getSampleForPixel((SInt32) std::clamp(pixel, -1.0e9, 1.0e9));
}

bool CAudioWaveformChannelGUIElement::hasTimeAxis() const
{
    return (getSampleRate() > 0.0f) && (std::floor(mInternals->mWaveformRect.mWidth + 0.5) >= 1.0) &&
            (mInternals->mBitmap->getDisplayCount() > 0);
}

bool CAudioWaveformChannelGUIElement::showsFade(const CFade& fade) const
{
    SInt16 channel = mInternals->mChannel;
    return (channel < 0) || ((channel < 64) && ((fade.mChannelBitmap >> channel) & 1) != 0);
}

void CAudioWaveformChannelGUIElement::draw(DrawContext& context, const Host::SRect& bounds)
{
    const Host::SRect& frame = mInternals->mWaveformRect;
    Host::SRect waveform{bounds.mX + kLevelScaleWidth, bounds.mY, frame.mWidth, frame.mHeight};
    bool timeAxis = hasTimeAxis();

    context.saveState();
    drawLevelScale(context, bounds, timeAxis);
    double bottom = bounds.mY + bounds.mHeight - kRulerHeight - 0.5;
    sStrokeLine(context, getColor('Lege'), waveform.mX, bottom, bounds.mX + bounds.mWidth, bottom);
    if (timeAxis)
        drawTimeRuler(context, bounds);
    context.drawBitmap(*mInternals->mBitmap, waveform);
    context.clipToRect(waveform);
    checkTextWidthsFont();
    drawItems(context, bounds, waveform);
    drawSelectionAndPlayHead(context, waveform);
    if ((mInternals->mFlags & kFlagShadeOutsideViewWindow) != 0)
        drawViewWindowShading(context, waveform);
    context.restoreState();
}

void CAudioWaveformChannelGUIElement::drawLevelScale(DrawContext& context, const Host::SRect& bounds,
                                                     bool hasTimeAxis) const
{
    double height = bounds.mHeight - kRulerHeight;
    SInt32 lineCount = 2 * std::max(0, (SInt32) std::floor((height - 1.0) / 32.0) - 1) + 3;
    SInt32 last = lineCount - 1;
    double lineHeight = DrawContext::measureText("0", sLabelFont()).mHeight;
    SInt32 units = mInternals->mDisplaySettings->mVUnits;
    for (SInt32 i = 0; i <= last; i++) {
        double y = bounds.mY + 0.5 + i * (height - 1.0) / last;
        // Positive full scale on top.
        auto level = (Float32) ((2.0 * (last - i) / last - 1.0) / mInternals->mVerticalZoom);
        double top = (i == 0) ? y : y - lineHeight / 2.0;
        context.setFillColor(getColor('Lege'));
        context.drawText(sLevelLabel(units, level), sLabelFont(), {bounds.mX - 2.0, top, 40.0, lineHeight},
                DrawContext::kAlignRight);
        sStrokeLine(context, getColor('Lege'), bounds.mX + 41.0, y, bounds.mX + kLevelScaleWidth, y);
        if (hasTimeAxis)
            sStrokeLine(context, getColor('Grid'), bounds.mX + kLevelScaleWidth, y, bounds.mX + bounds.mWidth, y);
    }
}

void CAudioWaveformChannelGUIElement::drawTimeRuler(DrawContext& context, const Host::SRect& bounds) const
{
    const CAudioWaveformBitmap& bitmap = *mInternals->mBitmap;
    Float32 rate = getSampleRate();
    double width = bitmap.getSize().mWidth;
    auto secondsPer7 = (Float32) (((Float64) bitmap.getDisplayCount() * 7.0 / width) / rate);
    Float32 minor = sMinorStep(secondsPer7);
    Float32 major = 10.0f * minor;
    double left = bounds.mX + kLevelScaleWidth;
    double right = bounds.mX + bounds.mWidth;
    auto xOf = [&](Float64 seconds) {
        return left + getPixelOf((UInt64) std::floor(seconds * rate + 0.5), false);
    };

    // The last major time before the visible area, computed from the range's start and then settled.
    Float64 firstVisible = ((Float64) bitmap.getDisplayStart() - left * (bitmap.getDisplayCount() - 1) / width) /
            rate;
    auto majorIndex = (UInt64) std::max(0.0, std::floor(firstVisible / major) - 1.0);
    while (xOf((majorIndex + 1) * (Float64) major) < 0.0)
        majorIndex++;

    context.saveState();
    context.clipToRect({left, bounds.mY, bounds.mWidth - kLevelScaleWidth, bounds.mHeight});
    UInt32 timeFlags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(
            (UInt32) mInternals->mDisplaySettings->mHUnits, 0);
    // Whole units would label a short file's fractions of a second with the same second again and again.
    if (major < 1.0f)
        timeFlags &= ~(UInt32) CTimeInfo::kFormatWholeUnits;
    double rulerTop = bounds.mY + bounds.mHeight - kRulerHeight;
    // The labels are taller than the ruler: they end at the element's bottom rather than past it.
    double labelHeight = DrawContext::measureText("0", sLabelFont()).mHeight;
    double labelTop = std::min(rulerTop, bounds.mY + bounds.mHeight - labelHeight);
    auto maxTicks = (UInt64) (kMaxTicksPerPoint * (bounds.mWidth + 1.0)) + 20;
    UInt32 counter = 10;
    for (UInt64 tick = 0; tick < maxTicks; tick++) {
        Float64 seconds = majorIndex * (Float64) major + tick * (Float64) minor;
        double x = xOf(seconds);
        if (x >= right)
            break;
        if (counter == 10) {
            counter = 0;
            CTimeInfo time((Float32) seconds);
            time.setSampleRate(rate);
            std::string label = sText(time.getTimeString(timeFlags));
            Host::SRect size = DrawContext::measureText(label, sLabelFont());
            if (x + 1.0 + size.mWidth >= 0.0) {
                context.setFillColor(getColor('Lege'));
                context.drawText(label, sLabelFont(), {x + 1.0, labelTop, size.mWidth, size.mHeight},
                        DrawContext::kAlignLeft);
                sStrokeLine(context, getColor('Lege'), x + 0.5, rulerTop, x + 0.5, rulerTop + 3.0);
            }
        }
        if (x + 0.5 >= 0.0)
            sStrokeLine(context, getColor('Grid'), x + 0.5, bounds.mY, x + 0.5, rulerTop - 1.0);
        counter++;
    }
    sStrokeLine(context, getColor('Lege'), left + 0.5, bounds.mY, left + 0.5, rulerTop);
    context.restoreState();
}

namespace {

// Which parts of an item's tag are drawn: a later tag that covers one with opaque colours hides it, or all of its tab
// but the left edge.
struct STagParts {
    enum ETab { kTabNone, kTabLeftEdge, kTabWhole };

    ETab mTab = kTabWhole;
    bool mText = true;
    bool mBody = true;
};

// Columns of one colour filled one after another side by side, filled as one rectangle: a marker's line and fill
// are one colour, and a tag of which only the left edge and the body show, on whole points, is a column of it; the
// fills of one-point region bodies, on whole points, lie side by side under their lines. Translucent columns are
// only joined where they meet without overlapping, so that each pixel is filled as often as before.
class SColumnFills {
public:
    SColumnFills(DrawContext& context, const SDrawColor& color) : mContext(context), mColor(color) {}
    ~SColumnFills() { flush(); }
    SColumnFills(const SColumnFills&) = delete;
    SColumnFills& operator=(const SColumnFills&) = delete;

    void add(const Host::SRect& column)
    {
        double runRight = mRun.mX + mRun.mWidth, columnRight = column.mX + column.mWidth;
        bool overlaps = (column.mX < runRight) && (columnRight > mRun.mX);
        if (mHasRun && (column.mY == mRun.mY) && (column.mHeight == mRun.mHeight) && (column.mX <= runRight) &&
                (columnRight >= mRun.mX) && (!overlaps || (mColor.mAlpha >= 1.0))) {
            mRun.mX = std::min(mRun.mX, column.mX);
            mRun.mWidth = std::max(runRight, columnRight) - mRun.mX;
            return;
        }
        flush();
        mRun = column;
        mHasRun = true;
    }
    void flush()
    {
        if (mHasRun)
            sFill(mContext, mColor, mRun);
        mHasRun = false;
    }

private:
    DrawContext& mContext;
    SDrawColor mColor;
    Host::SRect mRun{};
    bool mHasRun = false;
};

bool sIsWhole(double value)
{
    return value == std::floor(value);
}

// One item's tab, name and body; nothing when the tab would not be seen. The fill of a one-point body on whole
// points goes to the body fills when given (they are flushed before any other body is drawn).
void sDrawTag(DrawContext& context, const std::string& name, double textWidth, const SSpan& span,
              const Host::SRect& waveform, const SItemColors& colors, const STagParts& parts = STagParts(),
              SColumnFills* bodyFills = nullptr)
{
    if (((parts.mTab == STagParts::kTabNone) && !parts.mText && !parts.mBody) ||
            (span.mX > waveform.mX + waveform.mWidth) ||
            ((span.mX + span.mWidth < waveform.mX) && (waveform.mX > span.mX + textWidth + 5.0)))
        return;
    SDrawColor fill = SElement::getColor(colors.mFill);
    SDrawColor line = SElement::getColor(colors.mLine);
    context.setStrokeColor(line);
    context.setLineWidth(1.0);
    Host::SRect tab = sTabBox(span, waveform, textWidth);
    if (parts.mTab == STagParts::kTabWhole) {
        context.strokeRect(tab);
        context.fillVerticalGradient(sInset(tab, 0.5), line, fill);
    } else if (parts.mTab == STagParts::kTabLeftEdge) {
        sFill(context, line, {tab.mX - 0.5, tab.mY - 0.5, 1.0, tab.mHeight + 1.0});
    }
    if (parts.mText) {
        context.setFillColor(SElement::getColor(colors.mText));
        context.drawText(name, sLabelFont(), {span.mX + 2.5, waveform.mY + 1.0, textWidth, 12.0},
                DrawContext::kAlignLeft);
    }
    if (!parts.mBody)
        return;
    double bodyTop = waveform.mY + 13.5;
    Host::SRect body{span.mX + 0.5, bodyTop, span.mWidth - 1.0, waveform.mY + waveform.mHeight - bodyTop - 0.5};
    Host::SRect inside = sInset(body, 0.5);
    if ((bodyFills != nullptr) && (span.mWidth == 1.0) && sIsWhole(span.mX)) {
        context.strokeRect(body);
        bodyFills->add({span.mX, inside.mY, 1.0, inside.mHeight});
        return;
    }
    if (bodyFills != nullptr)
        bodyFills->flush();
    context.strokeRect(body);
    sFill(context, fill, inside);
}

// Columns of a row band wholly painted by the tags drawn after the one at hand, as disjoint intervals.
class SCoveredColumns {
public:
    // Those outside the waveform are clipped away, as good as painted over.
    explicit SCoveredColumns(const Host::SRect& waveform)
    {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        add(-kInfinity, std::floor(waveform.mX));
        add(std::ceil(waveform.mX + waveform.mWidth), kInfinity);
    }

    bool covers(double from, double to) const
    {
        auto after = mIntervals.upper_bound(from);
        return (after != mIntervals.begin()) && (std::prev(after)->second >= to);
    }
    void add(double from, double to)
    {
        if (!(from < to))
            return;
        auto at = mIntervals.upper_bound(from);
        if ((at != mIntervals.begin()) && (std::prev(at)->second >= from))
            at = std::prev(at);
        while ((at != mIntervals.end()) && (at->first <= to)) {
            from = std::min(from, at->first);
            to = std::max(to, at->second);
            at = mIntervals.erase(at);
        }
        mIntervals.emplace(from, to);
    }

private:
    std::map<double, double> mIntervals;
};

struct STag {
    const CString* mName;
    double mTextWidth;
    SSpan mSpan;
    STagParts mParts;
};

// Only a name that is drawn is converted.
std::string sTagText(const STag& tag)
{
    return tag.mParts.mText ? sText(*tag.mName) : std::string();
}

// Which of a tab's parts still show under the columns of the tab rows painted after it: none when all its columns
// are, its left edge alone when only that column is not and lies on whole points. Labels keep a point of margin for
// their glyphs' antialiasing.
void sHideCoveredTab(STag& tag, const SCoveredColumns& covered, const Host::SRect& waveform)
{
    Host::SRect tab = sTabBox(tag.mSpan, waveform, tag.mTextWidth);
    double left = tab.mX - 0.5, right = tab.mX + tab.mWidth + 0.5;
    double textLeft = tag.mSpan.mX + 2.5;
    tag.mParts.mTab = covered.covers(std::floor(left), std::ceil(right)) ? STagParts::kTabNone :
            (sIsWhole(left) && covered.covers(left + 1.0, std::ceil(right))) ? STagParts::kTabLeftEdge :
            STagParts::kTabWhole;
    tag.mParts.mText = !covered.covers(std::floor(textLeft) - 1.0, std::ceil(textLeft + tag.mTextWidth) + 1.0);
}

// Markers crowd at a zoom where thousands share a few hundred points: each is a tab, a label and a one-point body,
// and where the tabs drawn later cover one with opaque colours, drawing it changes nothing the eye can tell. A tab
// paints the columns from its left edge's to its right edge's and covers them but for its left edge's when that is
// not on whole points; its right edge's, antialiased, stands for an edge under it at the same place, which would
// only darken its antialiasing. A tab of which only the left edge shows is that edge's column filled in the line
// colour.
void sHideCoveredParts(std::vector<STag>& tags, const Host::SRect& waveform)
{
    SCoveredColumns covered(waveform);
    std::set<double> bodies;
    for (auto tag = tags.rbegin(); tag != tags.rend(); tag++) {
        sHideCoveredTab(*tag, covered, waveform);
        tag->mParts.mBody = bodies.insert(tag->mSpan.mX).second;
        Host::SRect tab = sTabBox(tag->mSpan, waveform, tag->mTextWidth);
        double left = tab.mX - 0.5, right = tab.mX + tab.mWidth + 0.5;
        covered.add(sIsWhole(left) ? left : std::ceil(left + 1.0), std::ceil(right));
    }
}

// Regions are filled translucently, but outlined in an opaque line colour: an outline's edge on whole points paints
// its column of the tab rows (the tab's left edge) or of the body rows (the body's edges) afresh, and nothing drawn
// there before shows. At a zoom where a dozen regions start in every column, all but the last of them are painted
// over so; their names, which cost most to draw, are never seen. Whether any could be hidden: then no two
// one-point bodies drawn share a column.
bool sHideRepaintedParts(std::vector<STag>& tags, const Host::SRect& waveform)
{
    // An edge fills its rows wholly only where they lie on whole points.
    if (!sIsWhole(waveform.mY) || !sIsWhole(waveform.mHeight))
        return false;
    SCoveredColumns tabColumns(waveform);
    SCoveredColumns bodyColumns(waveform);
    for (auto tag = tags.rbegin(); tag != tags.rend(); tag++) {
        sHideCoveredTab(*tag, tabColumns, waveform);
        double left = tag->mSpan.mX, right = left + tag->mSpan.mWidth;
        tag->mParts.mBody = !bodyColumns.covers(std::floor(left), std::ceil(right));
        if (sIsWhole(left)) {
            tabColumns.add(left, left + 1.0);
            bodyColumns.add(left, left + 1.0);
        }
        if (sIsWhole(right))
            bodyColumns.add(right - 1.0, right);
    }
    return true;
}

void sDrawMarkerTags(DrawContext& context, const std::vector<STag>& tags, const Host::SRect& waveform)
{
    SColumnFills columns(context, SElement::getColor(kMarkerColors.mLine));
    for (const STag& tag : tags) {
        const STagParts& parts = tag.mParts;
        if ((parts.mTab == STagParts::kTabWhole) || parts.mText || (tag.mSpan.mWidth != 1.0) ||
                !sIsWhole(tag.mSpan.mX)) {
            columns.flush();
            sDrawTag(context, sTagText(tag), tag.mTextWidth, tag.mSpan, waveform, kMarkerColors, parts);
            continue;
        }
        bool edge = (parts.mTab == STagParts::kTabLeftEdge);
        if (!edge && !parts.mBody)
            continue;
        double top = waveform.mY + (edge ? 0.0 : 13.0);
        double bottom = parts.mBody ? (waveform.mY + waveform.mHeight) : (waveform.mY + 14.0);
        columns.add({tag.mSpan.mX, top, 1.0, bottom - top});
    }
}

} // namespace

void CAudioWaveformChannelGUIElement::checkTextWidthsFont() const
{
    // The entries of items gone stay; a bound keeps those of a long session from piling up.
    QFont applicationFont = QApplication::font();
    if (!(applicationFont == mInternals->mTextWidthsFont) || (mInternals->mTextWidths.size() >= kMaxTextWidths) ||
            (mInternals->mNameWidths.size() >= kMaxTextWidths)) {
        mInternals->mTextWidths.clear();
        mInternals->mNameWidths.clear();
        mInternals->mTextWidthsFont = applicationFont;
    }
}

double CAudioWaveformChannelGUIElement::getTextWidth(const void* item, const CString& name) const
{
    auto [entry, isNew] = mInternals->mTextWidths.try_emplace(item, name, 0.0);
    if (!isNew && entry->second.first.equals(name, 0))
        return entry->second.second;
    auto [named, isNewName] = mInternals->mNameWidths.try_emplace(sText(name), 0.0);
    if (isNewName)
        named->second = DrawContext::measureTextWidth(named->first, sLabelFont());
    entry->second = {name, named->second};
    return named->second;
}

void CAudioWaveformChannelGUIElement::drawItems(DrawContext& context, const Host::SRect&,
                                                const Host::SRect& waveform) const
{
    const CAudioDisplaySettings& settings = *mInternals->mDisplaySettings;
    const CMediaFileMetadata& metadata = *mInternals->mMetadata;
    // Looked up once for the thousands of items.
    Float32 rate = getSampleRate();
    auto span = [&](const CTimeInfo& start, const CTimeInfo& duration) {
        UInt64 first = sSampleOf(start, rate);
        double x = getPixelOf(first, true);
        return SSpan{waveform.mX + x, std::max(1.0, getPixelOf(first + sSampleOf(duration, rate), true) - x)};
    };
    auto drawTag = [&](const void* item, const CString& name, const SSpan& itemSpan, const SItemColors& colors) {
        sDrawTag(context, sText(name), getTextWidth(item, name), itemSpan, waveform, colors);
    };
    // Its tab starts at the waveform's right edge or past it, or it and a tab with any name of its length end
    // before the waveform: nothing of it is seen, and its name need not be measured.
    auto addTag = [&](std::vector<STag>& tags, const void* item, const CString& name, const CTimeInfo& start,
                      const CTimeInfo& duration) {
        SSpan itemSpan = span(start, duration);
        double widestTab = 6.0 + kWidestCharacter * name.getLength();
        if ((itemSpan.mX >= waveform.mX + waveform.mWidth) ||
                (itemSpan.mX + std::max(itemSpan.mWidth, widestTab) < waveform.mX))
            return;
        tags.push_back({&name, getTextWidth(item, name), itemSpan, STagParts()});
    };
    if (settings.mDisplayFades)
        for (UInt32 i = 0; i < metadata.getFades().getCount(); i++) {
            const CFade& fade = *metadata.getFades().getItemAt(i);
            if (!showsFade(fade))
                continue;
            SSpan fadeSpan = span(fade.mStartTime, fade.mDuration);
            if ((getSampleOf(fade.mDuration) >= 2) && (fadeSpan.mWidth > 2.0))
                drawFadeCurve(context, fade, {fadeSpan.mX, waveform.mY, fadeSpan.mWidth, waveform.mHeight});
            drawTag(&fade, fade.isFadeIn() ? kFadeInName : kFadeOutName, fadeSpan, kFadeColors);
        }
    if (settings.mDisplayLoops)
        for (UInt32 i = 0; i < metadata.getLoops().getCount(); i++) {
            const CLoop& loop = *metadata.getLoops().getItemAt(i);
            drawTag(&loop, loop.mName, span(loop.mStartTime, loop.mDuration), kLoopColors);
        }
    if (settings.mDisplayMarkers) {
        std::vector<STag> tags;
        tags.reserve(metadata.getMarkers().getCount());
        for (UInt32 i = 0; i < metadata.getMarkers().getCount(); i++) {
            const CMarker& marker = *metadata.getMarkers().getItemAt(i);
            addTag(tags, &marker, marker.mName, marker.mTime, CTimeInfo());
        }
        if ((getColor(kMarkerColors.mFill).mAlpha >= 1.0) && (getColor(kMarkerColors.mLine).mAlpha >= 1.0))
            sHideCoveredParts(tags, waveform);
        sDrawMarkerTags(context, tags, waveform);
    }
    if (settings.mDisplayRegions) {
        std::vector<STag> tags;
        tags.reserve(metadata.getRegions().getCount());
        for (UInt32 i = 0; i < metadata.getRegions().getCount(); i++) {
            const CRegion& region = *metadata.getRegions().getItemAt(i);
            addTag(tags, &region, region.mName, region.mStartTime, region.mDuration);
        }
        bool hidden = (getColor(kRegionColors.mLine).mAlpha >= 1.0) && sHideRepaintedParts(tags, waveform);
        // Tall fills are costly one by one (the painter hands their rows out to its threads).
        SColumnFills bodyFills(context, getColor(kRegionColors.mFill));
        for (const STag& tag : tags)
            sDrawTag(context, sTagText(tag), tag.mTextWidth, tag.mSpan, waveform, kRegionColors, tag.mParts,
                    hidden ? &bodyFills : nullptr);
    }
}

void CAudioWaveformChannelGUIElement::drawFadeCurve(DrawContext& context, const CFade& fade,
                                                    const Host::SRect& spanRect) const
{
    struct SMapping {
        Host::SRect mRect;
        std::vector<Host::SPoint> mPoints;
    } mapping{spanRect, {}};
    T2DPath<float> path = fade.getFadePath();
    T2DPath<float>::SProcs procs;
    procs.mMoveToProc = [](void* context, const TPoint<float>& point) {
        auto* mapping = static_cast<SMapping*>(context);
        const Host::SRect& r = mapping->mRect;
        mapping->mPoints.push_back(
                {r.mX + 1.0 + point.mX * (r.mWidth - 2.0), r.mY + 14.0 + point.mY * (r.mHeight - 15.0)});
    };
    procs.mLineToProc = procs.mMoveToProc;
    path.setProcs(procs, &mapping);
    path.replay(0);
    if (mapping.mPoints.size() < 2)
        return;
    context.setStrokeColor(getColor('FadL'));
    context.setLineWidth(1.5);
    context.setAllowsAntialiasing(true);
    context.strokeLines(mapping.mPoints);
}

void CAudioWaveformChannelGUIElement::drawSelectionAndPlayHead(DrawContext& context,
                                                               const Host::SRect& waveform) const
{
    const CAudioDisplaySettings& settings = *mInternals->mDisplaySettings;
    SInt16 channel = mInternals->mChannel;
    UInt64 selectionDuration = getSampleOf(settings.mSelectionDuration);
    if ((selectionDuration > 0) &&
            ((channel < 0) || ((channel < 64) && (((settings.mSelectionChannelBitmap >> channel) & 1) != 0)))) {
        UInt64 start = getSampleOf(settings.mSelectionStartTime);
        double x = getPixelOf(start, true);
        double width = std::max(1.0, getPixelOf(start + selectionDuration, true) - x);
        sFill(context, getColor('Sele'), {waveform.mX + x, waveform.mY, width, waveform.mHeight});
    }
    sFill(context, getColor('Play'),
          {waveform.mX + getPixelOf(getSampleOf(settings.mPlayHeadCurrentTime), false), waveform.mY, 1.0,
           waveform.mHeight});
}

void CAudioWaveformChannelGUIElement::drawViewWindowShading(DrawContext& context,
                                                            const Host::SRect& waveform) const
{
    const CAudioDisplaySettings& settings = *mInternals->mDisplaySettings;
    UInt64 duration = getSampleOf(settings.mViewWindowDuration);
    if (duration == 0)
        return;
    UInt64 start = getSampleOf(settings.mViewWindowStartTime);
    double leftWidth = getPixelOf(start, false);
    if (leftWidth > 0.0)
        sFill(context, getColor('View'), {waveform.mX, waveform.mY, leftWidth, waveform.mHeight});
    double x2 = waveform.mX + getPixelOf(start + duration, false);
    if (x2 == waveform.mX + leftWidth)
        x2 += 1.0;
    double rightWidth = waveform.mX + waveform.mWidth - x2;
    if (rightWidth > 0.0)
        sFill(context, getColor('View'), {x2, waveform.mY, rightWidth, waveform.mHeight});
}

SInt32 CAudioWaveformChannelGUIElement::getItemAtPoint(CFade** fade, CLoop** loop, CMarker** marker,
                                                       CRegion** region, double x, double y) const
{
    for (void** out : {(void**) fade, (void**) loop, (void**) marker, (void**) region})
        if (out != nullptr)
            *out = nullptr;
    const Host::SRect& waveform = mInternals->mWaveformRect;
    if (!sContains(waveform, x, y))
        return kPartNone;
    const CAudioDisplaySettings& settings = *mInternals->mDisplaySettings;
    const CMediaFileMetadata& metadata = *mInternals->mMetadata;
    checkTextWidthsFont();
    // A name is only measured where the point could lie on its tab: the left of a tab is at its item's start and
    // its rows are at the top, and thousands of items lie elsewhere.
    auto partOf = [&](const void* item, const CString& name, const CTimeInfo& start, const CTimeInfo& duration,
                      bool hasLength) {
        UInt64 first = getSampleOf(start);
        double spanX = getPixelOf(first, true);
        SSpan span{waveform.mX + spanX, std::max(1.0, getPixelOf(first + getSampleOf(duration), true) - spanX)};
        Host::SRect row = sTabBox(span, waveform, 0.0);
        bool mayBeOnTab = (x >= row.mX) && (y >= row.mY) && (y < row.mY + row.mHeight);
        return sPartAt(span, waveform, mayBeOnTab ? getTextWidth(item, name) : 0.0, hasLength, x, y);
    };
    // The last drawn of a kind lies on top.
    if (settings.mDisplayRegions)
        for (UInt32 i = metadata.getRegions().getCount(); i-- > 0;) {
            CRegion* item = metadata.getRegions().getItemAt(i);
            if (SInt32 part = partOf(item, item->mName, item->mStartTime, item->mDuration, true); part != 0) {
                if (region != nullptr)
                    *region = item;
                return part;
            }
        }
    if (settings.mDisplayMarkers)
        for (UInt32 i = metadata.getMarkers().getCount(); i-- > 0;) {
            CMarker* item = metadata.getMarkers().getItemAt(i);
            if (SInt32 part = partOf(item, item->mName, item->mTime, CTimeInfo(), false); part != 0) {
                if (marker != nullptr)
                    *marker = item;
                return part;
            }
        }
    if (settings.mDisplayLoops)
        for (UInt32 i = metadata.getLoops().getCount(); i-- > 0;) {
            CLoop* item = metadata.getLoops().getItemAt(i);
            if (SInt32 part = partOf(item, item->mName, item->mStartTime, item->mDuration, true); part != 0) {
                if (loop != nullptr)
                    *loop = item;
                return part;
            }
        }
    if (settings.mDisplayFades)
        for (UInt32 i = metadata.getFades().getCount(); i-- > 0;) {
            CFade* item = metadata.getFades().getItemAt(i);
            if (!showsFade(*item))
                continue;
            const CString& name = item->isFadeIn() ? kFadeInName : kFadeOutName;
            if (SInt32 part = partOf(item, name, item->mStartTime, item->mDuration, true); part != 0) {
                if (fade != nullptr)
                    *fade = item;
                return part;
            }
        }
    return kPartNone;
}

UInt64 CAudioWaveformChannelGUIElement::getSampleAtPoint(bool snap, const CFade* skipFade, const CLoop* skipLoop,
                                                         const CMarker* skipMarker, const CRegion* skipRegion,
                                                         Float32 x) const
{
    double pixel = std::trunc((double) x - kLevelScaleWidth);
    UInt64 sample = getSampleOfPixel(pixel);
    if (!snap)
        return sample;
    const CAudioDisplaySettings& settings = *mInternals->mDisplaySettings;
    if (settings.mSnapToGridEnabled) {
        const CMediaFileMetadata& metadata = *mInternals->mMetadata;
        UInt64 low = getSampleOfPixel(pixel - 4.0), high = getSampleOfPixel(pixel + 4.0);
        UInt64 bestDistance = getTotalSampleCount();
        std::optional<UInt64> best;
        auto consider = [&](UInt64 candidate) {
            UInt64 distance = (candidate > sample) ? candidate - sample : sample - candidate;
            if ((candidate >= low) && (candidate <= high) && (distance < bestDistance)) {
                bestDistance = distance;
                best = candidate;
            }
        };
        auto considerRange = [&](const CTimeInfo& start, const CTimeInfo& duration) {
            UInt64 first = getSampleOf(start);
            consider(first);
            consider(first + getSampleOf(duration));
        };
        if (settings.mDisplayFades)
            for (UInt32 i = 0; i < metadata.getFades().getCount(); i++)
                if (const CFade* item = metadata.getFades().getItemAt(i); item != skipFade)
                    considerRange(item->mStartTime, item->mDuration);
        if (settings.mDisplayMarkers)
            for (UInt32 i = 0; i < metadata.getMarkers().getCount(); i++)
                if (const CMarker* item = metadata.getMarkers().getItemAt(i); item != skipMarker)
                    consider(getSampleOf(item->mTime));
        if (settings.mDisplayLoops)
            for (UInt32 i = 0; i < metadata.getLoops().getCount(); i++)
                if (const CLoop* item = metadata.getLoops().getItemAt(i); item != skipLoop)
                    considerRange(item->mStartTime, item->mDuration);
        if (settings.mDisplayRegions)
            for (UInt32 i = 0; i < metadata.getRegions().getCount(); i++)
                if (const CRegion* item = metadata.getRegions().getItemAt(i); item != skipRegion)
                    considerRange(item->mStartTime, item->mDuration);
        if (best)
            return *best;
    }
    if (settings.mSnapToZeroCrossingEnabled && (mInternals->mEditMediaFile != nullptr))
        return mInternals->mEditMediaFile->findNearestZeroCrossing(sample,
                (mInternals->mChannel < 0) ? 0 : (UInt16) mInternals->mChannel, true, true);
    return sample;
}

void CAudioWaveformChannelGUIElement::registerColors(CColorRegistry* registry, UInt32 sortOrder,
                                                     CColorSet& preset1, CColorSet& preset2, CColorSet& preset3)
{
    AssertNotNil(registry);
    sColorRegistry = registry;
    CColorGroup& group = registry->addColorGroup(kColorGroupID, sortOrder);
    CColorSet* presets[] = {&preset1, &preset2, &preset3};
    for (const SColorEntry& entry : kColorEntries) {
        group.addColorID(entry.mColorID);
        for (int i = 0; i < 3; i++) {
            const Float32* value = entry.mPresets[i];
            presets[i]->setColor(kColorGroupID, entry.mColorID,
                    CColor(CColor::kKindRGB, value[0], value[1], value[2], value[3]));
        }
    }
}

CColorRegistry* CAudioWaveformChannelGUIElement::getColorRegistry()
{
    return sColorRegistry;
}

void CAudioWaveformChannelGUIElement::forgetColorRegistry(const CColorRegistry* registry)
{
    if (sColorRegistry == registry)
        sColorRegistry = nullptr;
}

SDrawColor CAudioWaveformChannelGUIElement::getColor(UInt32 colorID)
{
    return ColorConversion::toDrawColor(sColor(colorID));
}

void CAudioWaveformChannelGUIElement::handleNotificationWithName(const CString&, const void*, const CDictionary& info)
{
    if ((info.getUInt32(CColorRegistry::mGroupIDKey, 0) == kColorGroupID) &&
            (info.getUInt32(CColorRegistry::mColorIDKey, 0) == 'Wave'))
        buildBitmap();
}
