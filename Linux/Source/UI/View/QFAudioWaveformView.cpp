/*
 * Draws a file's audio as a stack of channel strips above a row of zoom and scroll controls, and
 * keeps strips and controls on one shared view window. A slider, scroller or wheel action is
 * turned into a start and length in samples and handed to the delegate; the view then reads the
 * window back from the shared display settings and refreshes controls and strips from it. The
 * settings must therefore hold the new window by the time the delegate returns. Set the colour
 * registry before a view is made, and the display settings before the media file, since the strips
 * are built only when both file and settings are present.
 */
#include "QFAudioWaveformView.h"

#include "Assertions.h"
#include "CAudioDisplaySettings.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CEditMediaFile.h"
#include "CNotificationCenter.h"
#include "ColorConversion.h"
#include "DrawContext.h"
#include "KeyMap.h"
#include "QFImageButtons.h"
#include "QFSplitView.h"
#include "StringsTable.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using SElement = CAudioWaveformChannelGUIElement;

// Shared by all views of this class and not owned here; it stays null until setColorRegistry is
// called, and drawing then falls back to a clear background.
CColorRegistry* sColorRegistry = nullptr;

// Has to match the name under which the registry posts its colour changes, or the observer is not
// called.
const CString kColorChangedNotification("colorRegistryColorChangedNotification");
// These two keys name the stored UI settings; changing one makes settings already stored under it
// read back as the default.
const CString kHZoomAnchorKey("hZoomAnchor");
const CString kVZoomLevelKey("vZoomLevel");

// A multi-character constant, used as the colour's ID both when drawing and when filtering colour
// notifications.
constexpr UInt32 kBackgroundColorID = 'Back';
constexpr SDrawColor kDarkEdge{0.2, 0.2, 0.2, 1.0};
constexpr SDrawColor kLightEdge{0.4, 0.4, 0.4, 1.0};

// Sizes of the control row, in widget points; layoutControls places everything from them.
constexpr int kButtonWidth = 18;
constexpr int kControlHeight = 17;
constexpr int kSliderWidth = 100;
constexpr int kScrollerHeight = 15;
// The scroller's positions: the platform's scroll bar counts in integers.
constexpr int kScrollerSteps = 1000000;
// Step of the zoom buttons and commands, for example from 1.0 to 1.25; the wheel uses its own
// finer step.
constexpr Float32 kVerticalZoomStep = 0.25f;
// Counted in slider positions, not in samples or in a zoom factor.
constexpr int kHorizontalZoomCommandStep = 5;

// These arrays are indexed by segment number, which is also the button's ID and the stored anchor
// value, so their order must follow the anchor constants from left edge to play head.
const char* const kAnchorTitleKeys[] = {"anchorLeftEdgeTitle", "anchorCentreTitle", "anchorRightEdgeTitle",
                                        "anchorPlayHeadTitle"};
const char* const kAnchorToolTipKeys[] = {"anchorLeftEdgeToolTip", "anchorCentreToolTip", "anchorRightEdgeToolTip",
                                          "anchorPlayHeadToolTip"};
const char* const kAnchorNames[] = {"horizontalZoomAnchorLeftEdge", "horizontalZoomAnchorCentre",
                                    "horizontalZoomAnchorRightEdge", "horizontalZoomAnchorPlayHead"};

// Looks the key up in this view's own strings table and converts the result from UTF-8, as
// QString::fromStdString expects.
QString sText(const char* key)
{
    return QString::fromStdString(StringsTable::get(QFAudioWaveformView::kStringsTable).getString(std::string(key)));
}

// Sets colour, width and antialiasing for each line, so a caller need not care what state the
// context was left in.
void sLine(DrawContext& context, const SDrawColor& color, double x0, double y0, double x1, double y1)
{
    context.setStrokeColor(color);
    context.setLineWidth(1.0);
    context.setAllowsAntialiasing(true);
    context.strokeLines({{x0, y0}, {x1, y1}});
}

} // namespace

const char* const QFAudioWaveformView::kStringsTable = "QFAudioWaveformView";

// The controls are built before the observer is registered, so they exist by the time a
// notification can arrive. Registration happens only if a registry is set already, and it listens
// to that registry alone.
QFAudioWaveformView::QFAudioWaveformView(QWidget* parent) : QWidget(parent)
{
    buildControls();
    if (sColorRegistry != nullptr)
        registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard, kColorChangedNotification,
                sColorRegistry);
}

// The controls are children of this widget, so Qt deletes them with it.
QFAudioWaveformView::~QFAudioWaveformView() = default;

// Stores the registry for this class and passes it to the strips' class as well, so that both draw
// from the same colours. It does not register views that exist already, so call it before making
// one.
void QFAudioWaveformView::setColorRegistry(CColorRegistry* registry)
{
    sColorRegistry = registry;
    QFAudioWaveformViewChannelUIView::setColorRegistry(registry);
}

QToolButton* QFAudioWaveformView::makeButton(const char* titleKey, const char* toolTipKey)
{
    auto* button = new QToolButton(this);
    button->setText(sText(titleKey));
    button->setToolTip(sText(toolTipKey));
    button->setAutoRaise(true);
    return button;
}

// Creates each control and connects it to its handler. The final updateUI has to come last because
// it touches every control made here.
void QFAudioWaveformView::buildControls()
{
    mHorizontalZoomAnchorSegmentedControl = new QButtonGroup(this);
    mHorizontalZoomAnchorSegmentedControl->setExclusive(true);
    for (int segment = 0; segment < 4; segment++) {
        QToolButton* button = makeButton(kAnchorTitleKeys[segment], kAnchorToolTipKeys[segment]);
        button->setObjectName(QString::fromLatin1(kAnchorNames[segment]));
        button->setCheckable(true);
        mHorizontalZoomAnchorSegmentedControl->addButton(button, segment);
    }
    // idClicked comes from a user's click and not from setChecked, so updateUI can check the
    // current anchor's button without calling back into this handler.
    connect(mHorizontalZoomAnchorSegmentedControl, &QButtonGroup::idClicked, this,
            [this](int segment) { horizontalZoomAnchorChanged(segment); });

    mHorizontalZoomSlider = new QSlider(Qt::Horizontal, this);
    mHorizontalZoomSlider->setObjectName(QStringLiteral("horizontalZoomSlider"));
    mHorizontalZoomSlider->setRange(kHorizontalZoomMinimum, kHorizontalZoomMaximum);
    // Range and value are set before the signal is connected, so building the slider does not
    // start a zoom. The maximum stands for the whole file.
    mHorizontalZoomSlider->setValue(kHorizontalZoomMaximum);
    mHorizontalZoomSlider->setToolTip(sText("horizontalZoomToolTip"));
    connect(mHorizontalZoomSlider, &QSlider::valueChanged, this, [this] { horizontalZoomLevelChanged(); });

    mHorizontalScroller = new QScrollBar(Qt::Horizontal, this);
    mHorizontalScroller->setObjectName(QStringLiteral("horizontalScroller"));
    mHorizontalScroller->setRange(0, kScrollerSteps);
    // An arrow click moves by a hundredth of the scrollable range, whatever the file's length.
    mHorizontalScroller->setSingleStep(kScrollerSteps / 100);
    connect(mHorizontalScroller, &QScrollBar::valueChanged, this, [this] { horizontalScrollerChanged(); });

    mVerticalZoomOutButton = makeButton("verticalZoomOutTitle", "verticalZoomOutToolTip");
    mVerticalZoomOutButton->setObjectName(QStringLiteral("verticalZoomOutButton"));
    connect(mVerticalZoomOutButton, &QToolButton::clicked, this, [this] { verticalZoomOut(); });
    mVerticalZoomInButton = makeButton("verticalZoomInTitle", "verticalZoomInToolTip");
    mVerticalZoomInButton->setObjectName(QStringLiteral("verticalZoomInButton"));
    connect(mVerticalZoomInButton, &QToolButton::clicked, this, [this] { verticalZoomIn(); });

    updateUI();
}

// Lays the row out from both ends and gives the scroller what is left. At a width of 600 the
// slider starts at 78, the scroller at 181 and the zoom out button at 562, which leaves 381 for
// the scroller.
void QFAudioWaveformView::layoutControls()
{
    int top = height() - kControlHeight - 1;
    for (int segment = 0; segment < 4; segment++)
        mHorizontalZoomAnchorSegmentedControl->button(segment)->setGeometry(2 + segment * kButtonWidth, top,
                kButtonWidth, kControlHeight);
    int sliderLeft = 2 + 4 * kButtonWidth + 4;
    mHorizontalZoomSlider->setGeometry(sliderLeft, top, kSliderWidth, kControlHeight);
    mVerticalZoomInButton->setGeometry(width() - kButtonWidth - 2, top, kButtonWidth, kControlHeight);
    mVerticalZoomOutButton->setGeometry(width() - 2 * kButtonWidth - 2, top, kButtonWidth, kControlHeight);
    int scrollerLeft = sliderLeft + kSliderWidth + 3;
    // Reads the zoom out button's position, so that button must be placed first. Below a width of
    // 219 the space would be negative, hence the limit at zero.
    mHorizontalScroller->setGeometry(scrollerLeft, height() - 3 - kScrollerHeight,
            std::max(0, mVerticalZoomOutButton->x() - scrollerLeft), kScrollerHeight);
    if (mSplitView != nullptr)
        mSplitView->setGeometry(0, 0, width(), std::max(0, height() - kControlsHeight));
}

QAbstractButton* QFAudioWaveformView::getHorizontalZoomAnchorSegment(int segment) const
{
    return mHorizontalZoomAnchorSegmentedControl->button(segment);
}

// Keeps both pointers without taking ownership and refreshes nothing. Call it before
// setEditMediaFile, which hands the pointers to the strips it builds.
void QFAudioWaveformView::setupWithAudioDisplaySettings(CAudioDisplaySettings* settings, CMediaFileMetadata* metadata)
{
    mAudioDisplaySettings = settings;
    mMediaFileMetadata = metadata;
}

// Rebuilds the strips from nothing for the given file. A null file, or a file without display
// settings, leaves no strips, and updateUI then settles the state of the controls.
void QFAudioWaveformView::setEditMediaFile(CEditMediaFile* file)
{
    mEditMediaFile = file;
    // The list holds plain pointers, so it is emptied before the split view that shows the strips
    // is deleted.
    mAudioWaveformViewChannelUIViews.clear();
    delete mSplitView;
    mSplitView = nullptr;
    if ((file != nullptr) && (mAudioDisplaySettings != nullptr)) {
        mSplitView = new QFSplitView(this);
        mSplitView->setObjectName(QStringLiteral("channelSplitView"));
        mSplitView->setHorizontal(true);
        // Lets eventFilter see double-clicks on the dividers before the split view does.
        mSplitView->installEventFilter(this);
        // Must come before the pane height is worked out, since that reads the split view's
        // height.
        mSplitView->setGeometry(0, 0, width(), std::max(0, height() - kControlsHeight));
        UInt16 channels = file->getChannels();
        // Shares the height left after the dividers equally: 205 points with one divider of 5
        // gives two channels 100 each. The minimum wins when the share is smaller, and the divisor
        // is at least 1 so that a file without channels does not divide by zero.
        Float64 paneHeight = std::max(kMinimumPaneHeight, (mSplitView->height() - mSplitView->getDividerThickness() *
                (channels - 1)) / std::max<int>(1, channels));
        for (UInt16 channel = 0; channel < channels; channel++) {
            auto* strip = new QFAudioWaveformViewChannelUIView(QSize(width(), (int) paneHeight), mVerticalZoomLevel,
                    file, channel, mAudioDisplaySettings, mMediaFileMetadata);
            strip->setObjectName(QStringLiteral("audioWaveformViewChannelUIView%1").arg(channel));
            strip->setListener(this);
            // A strip may come without buttons. The mute button is the only one tested, so this
            // relies on mute and solo buttons existing together.
            if (strip->getMuteButton() != nullptr) {
                strip->getMuteButton()->setObjectName(QStringLiteral("muteButton%1").arg(channel));
                strip->getSoloButton()->setObjectName(QStringLiteral("soloButton%1").arg(channel));
            }
            mSplitView->addSubview(strip);
            // Strips are added in channel order, so the channel number is also the pane's
            // position.
            mSplitView->getSubviewAtPosition(channel)->setMinDimension(kMinimumPaneHeight, 0.0);
            mAudioWaveformViewChannelUIViews.push_back(strip);
        }
        // A child added to a widget that is already visible stays hidden until it is shown
        // explicitly.
        mSplitView->show();
    }
    updateUI();
}

// Saves only the anchor and the vertical zoom; the view window belongs to the display settings and
// is not part of this.
CDictionaryX QFAudioWaveformView::getUISettings() const
{
    CDictionaryX settings;
    settings.setUInt16(kHZoomAnchorKey, (UInt16) mZoomAnchorPoint);
    settings.setFloat32(kVZoomLevelKey, mVerticalZoomLevel);
    return settings;
}

// Missing keys give the play head anchor and a vertical zoom of 1.0. The zoom is only stored here
// and reaches the strips when setEditMediaFile builds them, so restore these settings before
// setting the file.
void QFAudioWaveformView::setUISettings(const CDictionaryX& settings)
{
    // A damaged document's anchor falls back to the play head.
    UInt16 anchor = settings.getUInt16(kHZoomAnchorKey, kAnchorPlayHead);
    mZoomAnchorPoint = (anchor <= kAnchorPlayHead) ? (SInt32) anchor : (SInt32) kAnchorPlayHead;
    mVerticalZoomLevel = settings.getFloat32(kVZoomLevelKey, 1.0f);
    updateUI();
}

// Adds the minimum pane heights, the dividers between them and the control row, rounded up to
// whole points. Without a file only the control row remains, because the divider count is kept
// from going below zero.
int QFAudioWaveformView::getMinimumHeight() const
{
    int channels = (mEditMediaFile != nullptr) ? mEditMediaFile->getChannels() : 0;
    Float64 divider = (mSplitView != nullptr) ? mSplitView->getDividerThickness() : 0.0;
    return (int) std::ceil(divider * std::max(0, channels - 1) + kMinimumPaneHeight * channels) + kControlsHeight;
}

// Gives 0 when there is no file, so the callers' tests for fewer than two samples cover a missing
// file too.
UInt64 QFAudioWaveformView::getTotalSamples() const
{
    return (mEditMediaFile != nullptr) ? mEditMediaFile->getDuration().getSampleCount() : 0;
}

// Converts by setting the file's sample rate on a copy, which leaves the caller's time unchanged.
// Needs a media file.
UInt64 QFAudioWaveformView::getSampleOf(const CTimeInfo& time) const
{
    CTimeInfo copy = time;
    copy.setSampleRate(mEditMediaFile->getSampleRate());
    return copy.getSampleCount();
}

// Gives the stored window cut to the file. With 1000 samples, a stored start of 900 and a duration
// of 300, the result starts at 700. The duration is limited first, so the unsigned subtraction
// cannot wrap. Needs both file and settings.
QFAudioWaveformView::SSampleWindow QFAudioWaveformView::getViewWindowSamples() const
{
    UInt64 total = getTotalSamples();
    UInt64 duration = std::min(getSampleOf(mAudioDisplaySettings->mViewWindowDuration), total);
    return {std::min(getSampleOf(mAudioDisplaySettings->mViewWindowStartTime), total - duration), duration};
}

CTimeInfo QFAudioWaveformView::getTime(UInt64 sample) const
{
    return CTimeInfo(CTimeInfo::kFormatSamples, sample, mEditMediaFile->getSampleRate());
}

// The file's length has changed, so the controls are recomputed before the strips are told. The
// loop uses the settings unchecked because setEditMediaFile builds strips only when settings are
// present.
void QFAudioWaveformView::updateSamplesAddedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration)
{
    AssertNotNil(startTime);
    AssertNotNil(duration);
    updateUI();
    for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
        strip->updateSamplesAddedStartTime(startTime, duration, &mAudioDisplaySettings->mViewWindowStartTime,
                &mAudioDisplaySettings->mViewWindowDuration);
}

// Works like the method for added samples: controls first, then each strip with the changed range
// and the current window.
void QFAudioWaveformView::updateSamplesRemovedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration)
{
    AssertNotNil(startTime);
    AssertNotNil(duration);
    updateUI();
    for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
        strip->updateSamplesRemovedStartTime(startTime, duration, &mAudioDisplaySettings->mViewWindowStartTime,
                &mAudioDisplaySettings->mViewWindowDuration);
}

// Leaves the controls alone and passes only the changed range, without the view window, to the
// strips.
void QFAudioWaveformView::updateSamplesChangedStartTime(const CTimeInfo* startTime, const CTimeInfo* duration)
{
    AssertNotNil(startTime);
    AssertNotNil(duration);
    for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
        strip->updateSamplesChangedStartTime(startTime, duration);
}

// Ignores the range it is given and repaints each strip in full.
void QFAudioWaveformView::updateMediaFileMetadataChangedStartTime(const CTimeInfo&, const CTimeInfo*)
{
    for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
        strip->update();
}

// Brings controls and strips into line with the window now in the settings. It can be called
// without settings; updateUI then disables the controls and the strips are left alone.
void QFAudioWaveformView::updateViewWindowChanged()
{
    updateUI();
    if (mAudioDisplaySettings == nullptr)
        return;
    for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
        strip->updateViewWindowChangedNewDisplayStartTime(mAudioDisplaySettings->mViewWindowStartTime,
                mAudioDisplaySettings->mViewWindowDuration);
}

// Only queues repaints, which Qt merges, so repeated calls cost little.
void QFAudioWaveformView::setNeedsDisplay()
{
    update();
    for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
        strip->update();
}

// Puts the controls in their resting state: slider at the whole file, scroller at the start. The
// anchor buttons keep their checked state.
void QFAudioWaveformView::disableControls()
{
    for (QAbstractButton* button : mHorizontalZoomAnchorSegmentedControl->buttons())
        button->setEnabled(false);
    {
        // Without the blocker, moving the slider here would be taken for a zoom by the user.
        QSignalBlocker blocker(mHorizontalZoomSlider);
        mHorizontalZoomSlider->setValue(mHorizontalZoomSlider->maximum());
    }
    mHorizontalZoomSlider->setEnabled(false);
    setHorizontalScroller(0.0, 0.0);
    mHorizontalScroller->setEnabled(false);
    mVerticalZoomOutButton->setEnabled(false);
    mVerticalZoomInButton->setEnabled(false);
}

// Fills one entry per slider position, each the fraction of the file to show. It depends on the
// widget's width and the file's length, so updateUI calls it afresh, and only with at least two
// samples, which keeps the division valid. The slider's bounds must be positive for the
// logarithms.
void QFAudioWaveformView::fillHorizontalZoomLevelValues()
{
    // Entry 0 shows the file at 28 points per sample; the entries grow as a cube from there until they meet a
    // logarithmic curve that ends at the whole file.
    int minimum = mHorizontalZoomSlider->minimum(), maximum = mHorizontalZoomSlider->maximum();
    auto count = (size_t) (maximum - minimum + 1);
    mHorizontalZoomLevelValues.resize(count);
    // At a width of 700 points, 25 samples fit; in a file of 100000 samples that is 0.00025. For a
    // file shorter than the view this exceeds 1, which the clamp in
    // updateUIForHorizontalZoomLevelChanged takes care of.
    Float64 first = ((Float64) width() / kPointsPerSample) / (Float64) getTotalSamples();
    Float64 logMinimum = std::log10((Float64) minimum), logMaximum = std::log10((Float64) maximum);
    mHorizontalZoomLevelValues[0] = first;
    for (size_t j = 1; j < count; j++) {
        Float64 cube = first * std::pow((Float64) (j + 1), 3.0);
        // With a slider range of 1 to 100, entry 90 is (0 + 2 - log10(10)) / 2 = 0.5. The test on
        // the logarithm avoids dividing by zero when the maximum is 1.
        Float64 curve = (logMaximum > 0.0) ?
                (logMinimum + logMaximum - std::log10((Float64) maximum - (Float64) j)) / logMaximum : 1.0;
        mHorizontalZoomLevelValues[j] = std::min(cube, curve);
    }
    // Set outright so that rounding in the logarithms cannot leave the last position just short of
    // the whole file.
    mHorizontalZoomLevelValues[count - 1] = 1.0;
}

void QFAudioWaveformView::setHorizontalZoomSliderFromViewWindow(UInt64 total)
{
    // The first entry at or above the fraction shown, so that reading the slider back gives this window.
    Float64 fraction = (Float64) getSampleOf(mAudioDisplaySettings->mViewWindowDuration) / (Float64) total;
    auto found = std::find_if(mHorizontalZoomLevelValues.begin(), mHorizontalZoomLevelValues.end(),
            [fraction](Float64 entry) { return fraction <= entry; });
    // The stored duration is not cut to the file here, so the fraction can exceed the last entry;
    // the search then finds nothing and the last position is used. The table must not be empty, or
    // the size minus one would wrap.
    auto index = (int) std::min<size_t>((size_t) (found - mHorizontalZoomLevelValues.begin()),
            mHorizontalZoomLevelValues.size() - 1);
    // The slider is following the window here, so its signal must not start another zoom.
    QSignalBlocker blocker(mHorizontalZoomSlider);
    mHorizontalZoomSlider->setValue(mHorizontalZoomSlider->minimum() + index);
}

void QFAudioWaveformView::setHorizontalScroller(Float64 position, Float64 knobProportion)
{
    // The platform's knob is page step / (range + page step); a knob that fills the track has no range.
    QSignalBlocker blocker(mHorizontalScroller);
    bool whole = (knobProportion >= 1.0);
    mHorizontalScroller->setRange(0, whole ? 0 : kScrollerSteps);
    // Solves the knob formula for the page step: a proportion of 0.25 gives 1000000 * 0.25 / 0.75
    // = 333333, and 333333 / 1333333 is 0.25 again. Proportions close to 1 would overflow an int,
    // so the step is capped, which also leaves room to add the range to it.
    mHorizontalScroller->setPageStep(whole ? kScrollerSteps :
            (int) std::round(std::min(kScrollerSteps * knobProportion / (1.0 - knobProportion),
                    (Float64) (INT_MAX / 4))));
    mHorizontalScroller->setValue((int) std::round(std::clamp(position, 0.0, 1.0) * kScrollerSteps));
}

// Gives the position from 0 to 1, the reverse of setHorizontalScroller. A range of zero means the
// whole file is shown, so the position is 0.
Float64 QFAudioWaveformView::getHorizontalScrollerPosition() const
{
    int maximum = mHorizontalScroller->maximum();
    return (maximum > 0) ? (Float64) mHorizontalScroller->value() / maximum : 0.0;
}

// Turns the page step back into the share of the file shown; a range of zero counts as a full
// knob.
Float64 QFAudioWaveformView::getHorizontalScrollerKnobProportion() const
{
    auto pageStep = (Float64) mHorizontalScroller->pageStep();
    int maximum = mHorizontalScroller->maximum();
    return (maximum > 0) ? pageStep / (maximum + pageStep) : 1.0;
}

// Recomputes the controls from the current settings, file and anchor. Setting the slider and
// scroller here is silent, so it does not come back as user input.
void QFAudioWaveformView::updateUI()
{
    // With fewer than two samples there is nothing to zoom or scroll.
    UInt64 total = (mAudioDisplaySettings != nullptr) ? getTotalSamples() : 0;
    if (total < 2) {
        // An empty table makes the zoom methods return early or report the whole file.
        mHorizontalZoomLevelValues.clear();
        disableControls();
        return;
    }
    for (QAbstractButton* button : mHorizontalZoomAnchorSegmentedControl->buttons())
        button->setEnabled(true);
    // Works because the button IDs are the anchor values; the anchor must be one of them, which
    // setUISettings and horizontalZoomAnchorChanged see to.
    mHorizontalZoomAnchorSegmentedControl->button(mZoomAnchorPoint)->setChecked(true);
    // Must run before the slider is set, since the slider's position is looked up in this table.
    fillHorizontalZoomLevelValues();
    if (!mDoNotUpdateHorizontalZoomSlider)
        setHorizontalZoomSliderFromViewWindow(total);
    mHorizontalZoomSlider->setEnabled(true);
    if (!mDoNotUpdateHorizontalScroller) {
        SSampleWindow window = getViewWindowSamples();
        // The position is the start as a share of the furthest possible start: start 4000 and
        // duration 2000 in 10000 samples give 4000 / 8000 = 0.5, with a knob of 0.2. A window
        // covering the file has no room to move and would divide by zero.
        Float64 position = (window.mDuration < total) ?
                (Float64) window.mStart / (Float64) (total - window.mDuration) : 0.0;
        setHorizontalScroller(position, (Float64) window.mDuration / (Float64) total);
    }
    mHorizontalScroller->setEnabled(true);
    mVerticalZoomOutButton->setEnabled(mVerticalZoomLevel > kMinimumVerticalZoomLevel);
    mVerticalZoomInButton->setEnabled(true);
}

// Gives the fraction of the file for the slider's position, or the whole file while the table is
// empty.
Float64 QFAudioWaveformView::currentHorizontalZoomLevelValue() const
{
    if (mHorizontalZoomLevelValues.empty())
        return 1.0;
    auto index = (size_t) (mHorizontalZoomSlider->value() - mHorizontalZoomSlider->minimum());
    return mHorizontalZoomLevelValues[std::min(index, mHorizontalZoomLevelValues.size() - 1)];
}

// Turns the slider's position into a new window length and then places that window so that the
// anchor stays put. The arithmetic is signed because zooming out can push the start below zero
// before it is limited.
void QFAudioWaveformView::updateUIForHorizontalZoomLevelChanged()
{
    auto total = (SInt64) getTotalSamples();
    if ((total < 2) || mHorizontalZoomLevelValues.empty())
        return;
    SSampleWindow window = getViewWindowSamples();
    auto start = (SInt64) window.mStart, duration = (SInt64) window.mDuration;
    // At least one sample and at most the file, whatever the table entry says.
    SInt64 newDuration = std::clamp((SInt64) (currentHorizontalZoomLevelValue() * (Float64) total), (SInt64) 1,
            total);
    SInt64 newStart = start;
    switch (mZoomAnchorPoint) {
        case kAnchorCentre:
            // Half the change goes to each side: start 1000 and duration 400 shrinking to 200 give
            // a start of 1100.
            newStart = start + (duration - newDuration) / 2;
            break;
        case kAnchorRightEdge:
            // Keeps the end fixed: start 1000 and duration 400 shrinking to 200 give 1200, with
            // the end still at 1400.
            newStart = start + duration - newDuration;
            break;
        case kAnchorPlayHead:
            // The play head keeps its relative place in the window; Float64, since Float32 loses whole samples of
            // long files.
            if (duration > 0) {
                auto playHead = (SInt64) std::min(getSampleOf(mAudioDisplaySettings->mPlayHeadCurrentTime),
                        (UInt64) total);
                // With start 1000, duration 400 and the play head at 1100, a new duration of 200
                // gives 1100 + 0.5 * -100 = 1050, so the play head stays a quarter of the way in.
                // A play head outside the window is scaled the same way.
                newStart = playHead + (SInt64) ((Float64) newDuration / (Float64) duration *
                        (Float64) (start - playHead));
            }
            break;
        // The left edge anchor keeps the start as it is.
        default:
            break;
    }
    if (newStart < 1)
        newStart = 0;
    // The new duration is at most the total, so this cannot make the start negative again.
    if (newStart + newDuration > total)
        newStart = total - newDuration;
    updateViewWindowSampleStart(newStart, newDuration);
}

// Single path for the view's own window changes. A duration of -1 keeps the present length; other
// negative values are raised to zero before they become unsigned.
void QFAudioWaveformView::updateViewWindowSampleStart(SInt64 startSample, SInt64 durationSamples)
{
    if ((mEditMediaFile == nullptr) || (mAudioDisplaySettings == nullptr))
        return;
    if (durationSamples == -1)
        durationSamples = (SInt64) getViewWindowSamples().mDuration;
    // The delegate goes first, because updateViewWindowChanged reads the window from the settings
    // and would otherwise show the old one.
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewViewWindowChanged(*this, getTime((UInt64) std::max<SInt64>(0, startSample)),
                getTime((UInt64) std::max<SInt64>(0, durationSamples)));
    updateViewWindowChanged();
}

// Moves the slider down, since lower positions show fewer samples. The slider's signal is blocked
// and the zoom called directly, so mDoNotUpdateHorizontalZoomSlider stays unset and updateUI can
// set the slider to match the resulting window.
void QFAudioWaveformView::increaseHorizontalZoom()
{
    {
        QSignalBlocker blocker(mHorizontalZoomSlider);
        mHorizontalZoomSlider->setValue(mHorizontalZoomSlider->value() - kHorizontalZoomCommandStep);
    }
    updateUIForHorizontalZoomLevelChanged();
}

// Mirrors increaseHorizontalZoom towards the whole file; the slider itself stops at its maximum.
void QFAudioWaveformView::decreaseHorizontalZoom()
{
    {
        QSignalBlocker blocker(mHorizontalZoomSlider);
        mHorizontalZoomSlider->setValue(mHorizontalZoomSlider->value() + kHorizontalZoomCommandStep);
    }
    updateUIForHorizontalZoomLevelChanged();
}

void QFAudioWaveformView::increaseVerticalZoom()
{
    verticalZoomIn();
}

// At the minimum it does nothing, which spares the strips a needless update.
void QFAudioWaveformView::decreaseVerticalZoom()
{
    if (mVerticalZoomLevel > kMinimumVerticalZoomLevel)
        verticalZoomOut();
}

// While the user moves the slider, updateUI must leave it alone: neighbouring positions can come
// to the same number of samples, and looking the position up again would then pull the slider
// back.
void QFAudioWaveformView::horizontalZoomLevelChanged()
{
    mDoNotUpdateHorizontalZoomSlider = true;
    updateUIForHorizontalZoomLevelChanged();
    mDoNotUpdateHorizontalZoomSlider = false;
}

// Changes only the anchor for later zooms; the window stays where it is.
void QFAudioWaveformView::horizontalZoomAnchorChanged(int segment)
{
    if ((segment < kAnchorLeftEdge) || (segment > kAnchorPlayHead))
        return;
    mZoomAnchorPoint = segment;
    updateUI();
}

// Applies the level to each strip and then lets updateUI decide whether zooming out is still
// possible. It sets no limit itself, so callers that lower the zoom must apply the minimum.
void QFAudioWaveformView::setVerticalZoomLevel(Float32 zoom)
{
    mVerticalZoomLevel = zoom;
    for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
        strip->setVerticalZoomLevel(zoom);
    updateUI();
}

void QFAudioWaveformView::verticalZoomOut()
{
    setVerticalZoomLevel(std::max(kMinimumVerticalZoomLevel, mVerticalZoomLevel - kVerticalZoomStep));
}

// Has no upper limit, which is why updateUI leaves this button enabled whenever there is something
// to show.
void QFAudioWaveformView::verticalZoomIn()
{
    setVerticalZoomLevel(mVerticalZoomLevel + kVerticalZoomStep);
}

// Reverses the position worked out in updateUI: 0.5 with a duration of 2000 in 10000 samples gives
// a start of 4000.
void QFAudioWaveformView::horizontalScrollerChanged()
{
    UInt64 total = getTotalSamples();
    if ((total < 2) || (mAudioDisplaySettings == nullptr))
        return;
    UInt64 duration = getViewWindowSamples().mDuration;
    // In a short file many scroller positions share one start sample. With ten possible moves,
    // 0.55 becomes sample 5, and updateUI would pull the knob back to 0.5 during the drag.
    mDoNotUpdateHorizontalScroller = true;
    updateViewWindowSampleStart((SInt64) ((Float64) (total - duration) * getHorizontalScrollerPosition()),
            (SInt64) duration);
    mDoNotUpdateHorizontalScroller = false;
}

// Scrolls with the horizontal part and zooms vertically with the vertical part; one event can do
// both. With nothing to show, the base class leaves the event for the parent widget.
void QFAudioWaveformView::wheelEvent(QWheelEvent* event)
{
    UInt64 total = getTotalSamples();
    if ((total < 2) || (mAudioDisplaySettings == nullptr)) {
        QWidget::wheelEvent(event);
        return;
    }
    // One notch is one unit; turning towards the right moves the window towards the end, turning up zooms in.
    Float64 dx = -event->angleDelta().x() / 120.0;
    Float64 dy = event->angleDelta().y() / 120.0;
    if (dx != 0.0) {
        SSampleWindow window = getViewWindowSamples();
        auto start = (SInt64) window.mStart, duration = (SInt64) window.mDuration;
        // One notch moves the window by a hundredth of its length, 500 samples for a window of
        // 50000, and the clamp stops it at either end of the file.
        SInt64 moved = std::clamp(start + (SInt64) (dx * (Float64) duration * 0.01), (SInt64) 0,
                (SInt64) total - duration);
        updateViewWindowSampleStart(moved, duration);
    }
    if (dy != 0.0)
        setVerticalZoomLevel(std::max(kMinimumVerticalZoomLevel, mVerticalZoomLevel + (Float32) (dy * 0.1)));
    event->accept();
}

// Shared by mute and solo: the caller picks the bitmap and the strip method that belongs to it.
// Bitmap and buttons are changed together, before the delegate is told, so the delegate finds the
// new state.
void QFAudioWaveformView::setChannelBits(UInt64& bitmap, bool on, UInt16 channel,
                                         void (QFAudioWaveformViewChannelUIView::*setOn)(bool))
{
    UInt16 channels = (mEditMediaFile != nullptr) ? mEditMediaFile->getChannels() : 0;
    if (channel == kAllChannels) {
        // Sets one bit per channel, so two channels give 3. Shifting a 64-bit value by 64 is
        // undefined, hence the separate case.
        UInt64 all = (channels >= 64) ? ~0ULL : ((1ULL << channels) - 1);
        bitmap = on ? all : 0;
        for (QFAudioWaveformViewChannelUIView* strip : mAudioWaveformViewChannelUIViews)
            (strip->*setOn)(on);
    } else if (channel < std::min<UInt16>(channels, QFAudioWaveformViewChannelUIView::kMaxButtonChannels)) {
        // Touches only this channel's bit. Strips are stored in channel order, so the same number
        // picks the strip.
        bitmap = on ? (bitmap | (1ULL << channel)) : (bitmap & ~(1ULL << channel));
        (mAudioWaveformViewChannelUIViews[channel]->*setOn)(on);
    }
    // Sent on each call, even when the channel matched neither branch.
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewMuteSoloChanged(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewSetMuteOn(QFAudioWaveformViewChannelUIView&, bool muteOn,
                                                                  UInt16 channel)
{
    setChannelBits(mAudioDisplaySettings->mMuteChannelBitmap, muteOn, channel,
            &QFAudioWaveformViewChannelUIView::setMuteOn);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewSetSoloOn(QFAudioWaveformViewChannelUIView&, bool soloOn,
                                                                  UInt16 channel)
{
    setChannelBits(mAudioDisplaySettings->mSoloChannelBitmap, soloOn, channel,
            &QFAudioWaveformViewChannelUIView::setSoloOn);
}

// A strip has moved the window. The delegate hears of it first, then all the strips, the sender
// included, are refreshed from the settings so that the channels stay in step.
void QFAudioWaveformView::audioWaveformViewChannelUIViewViewWindowChanged(QFAudioWaveformViewChannelUIView&,
                                                                          const CTimeInfo& startTime,
                                                                          const CTimeInfo& duration)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewViewWindowChanged(*this, startTime, duration);
    updateViewWindowChanged();
}

// The rest is the strips' news under the view's own names.

void QFAudioWaveformView::audioWaveformViewChannelUIViewSelectionChanged(QFAudioWaveformViewChannelUIView&,
                                                                         const CTimeInfo& startTime,
                                                                         const CTimeInfo& duration,
                                                                         UInt64 channelBitmap, UInt16 channelCount)
{
    // The delegate is optional, so this and the forwarding methods below test it first; they drop
    // the strip argument and pass this view instead.
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewSelectionChanged(*this, startTime, duration, channelBitmap, channelCount);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewMetaInfoChanged(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewMetaInfoChanged(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewFadeMoveStarted(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewFadeMoveStarted(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewLoopMoveStarted(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewLoopMoveStarted(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewMarkerMoveStarted(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewMarkerMoveStarted(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewRegionMoveStarted(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewRegionMoveStarted(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewFadeResizeStarted(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewFadeResizeStarted(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewLoopResizeStarted(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewLoopResizeStarted(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewRegionResizeStarted(QFAudioWaveformViewChannelUIView&)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewRegionResizeStarted(*this);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowFadeProperties(QFAudioWaveformViewChannelUIView&,
                                                                           CFade& fade)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowFadeProperties(*this, fade);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowLoopProperties(QFAudioWaveformViewChannelUIView&,
                                                                           CLoop& loop)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowLoopProperties(*this, loop);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowMarkerProperties(QFAudioWaveformViewChannelUIView&,
                                                                             CMarker& marker)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowMarkerProperties(*this, marker);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowRegionProperties(QFAudioWaveformViewChannelUIView&,
                                                                             CRegion& region)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowRegionProperties(*this, region);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowFadeContextualMenu(QFAudioWaveformViewChannelUIView&,
                                                                               CFade& fade,
                                                                               const QPoint& globalPosition)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowFadeContextualMenu(*this, fade, globalPosition);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowLoopContextualMenu(QFAudioWaveformViewChannelUIView&,
                                                                               CLoop& loop,
                                                                               const QPoint& globalPosition)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowLoopContextualMenu(*this, loop, globalPosition);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowMarkerContextualMenu(QFAudioWaveformViewChannelUIView&,
                                                                                 CMarker& marker,
                                                                                 const QPoint& globalPosition)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowMarkerContextualMenu(*this, marker, globalPosition);
}

void QFAudioWaveformView::audioWaveformViewChannelUIViewShowRegionContextualMenu(QFAudioWaveformViewChannelUIView&,
                                                                                 CRegion& region,
                                                                                 const QPoint& globalPosition)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformViewShowRegionContextualMenu(*this, region, globalPosition);
}

// Draws a one point frame, dark at the top and left and light at the right and bottom, then fills
// the inside. The light lines come later and so win where they meet the dark ones.
void QFAudioWaveformView::draw(DrawContext& context) const
{
    double w = width(), h = height();
    // The half point offset centres a one point line on a row or column of pixels instead of
    // straddling two.
    sLine(context, kDarkEdge, 0.5, h, 0.5, 0.0);
    sLine(context, kDarkEdge, 0.0, 0.5, w, 0.5);
    sLine(context, kLightEdge, w - 0.5, 0.0, w - 0.5, h);
    sLine(context, kLightEdge, 0.0, h - 0.5, w, h - 0.5);
    CColor background = (sColorRegistry != nullptr) ?
            sColorRegistry->getCurrentColorSet().getColor(SElement::kColorGroupID, kBackgroundColorID,
                    CColor::mClear) :
            CColor::mClear;
    context.setFillColor(ColorConversion::toDrawColor(background));
    // Inset by one point on each side so that the fill does not cover the frame.
    context.fillRect({1.0, 1.0, w - 2.0, h - 2.0});
}

void QFAudioWaveformView::paintEvent(QPaintEvent*)
{
    // Straight onto the widget: a picture of the whole view would be filled and copied at every repaint.
    QPainter painter(this);
    PainterDrawContext context(painter);
    draw(context);
}

// Qt does not lay these children out by itself, so they are placed again at each size change.
void QFAudioWaveformView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// Repaints only when both the group and the colour are this view's background, so changes to other
// colours cost nothing here.
void QFAudioWaveformView::handleNotificationWithName(const CString&, const void*, const CDictionary& info)
{
    if ((info.getUInt32(CColorRegistry::mGroupIDKey, 0) == SElement::kColorGroupID) &&
            (info.getUInt32(CColorRegistry::mColorIDKey, 0) == kBackgroundColorID))
        update();
}

bool QFAudioWaveformView::eventFilter(QObject* watched, QEvent* event)
{
    // An Option double-click on a divider gives every pane the same height, and nothing else.
    if ((watched != mSplitView) || (event->type() != QEvent::MouseButtonDblClick))
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Returning false passes a plain double-click on to the split view.
    if ((KeyMap::getModifierFlags((int) mouse->modifiers()) & KeyMap::kOptionKeyMask) == 0)
        return false;
    QPointF point = mouse->position();
    // The panes are stacked, so only the height is compared. The lower bound belongs to the
    // divider and the upper one does not. Returning true keeps the split view from also acting on
    // the click.
    for (const Host::SRect& divider : mSplitView->getDividerRects())
        if ((point.y() >= divider.mY) && (point.y() < divider.mY + divider.mHeight)) {
            mSplitView->equalizeSubviews();
            return true;
        }
    return false;
}
