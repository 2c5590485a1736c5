/*
 * Shows one channel of the open file as a strip with its waveform and mute and solo buttons, and
 * turns mouse input into messages to a listener. Drawing and the mapping between points and
 * samples are left to a waveform element, which sees coordinates shifted by its offset inside the
 * widget. A press is counted as a single, double or triple click; a single click sets an anchor
 * and a drag mode, and later moves and auto-scroll ticks all pass through the same drag step. The
 * strip reads selection, view window and channel bitmaps from the shared display settings but does
 * not write them here: it reports the wanted change, and the next step reads back what has been
 * stored.
 */
#include "QFAudioWaveformViewChannelUIView.h"

#include "Assertions.h"
#include "CAudioDisplaySettings.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColorRegistry.h"
#include "CDictionary.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CNotificationCenter.h"
#include "CRunLoop.h"
#include "DrawContext.h"
#include "KeyMap.h"
#include "QFImageButtons.h"
#include "StringsTable.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using SElement = CAudioWaveformChannelGUIElement;

// Shared by all strips and not owned. The constructor reads it once to register for colour
// changes, so it has to be set before the strips are built: a strip made while it is null does not
// register.
CColorRegistry* sColorRegistry = nullptr;

const CString kColorChangedNotification("colorRegistryColorChangedNotification");
const char* const kStringsTable = "QFAudioWaveformView";

// Together with the step of one sixtieth of the window per tick, this scrolls about one window
// width per second, whatever the zoom. A window of 48000 samples moves 800 samples a tick, 60
// times a second.
constexpr double kAutoScrollInterval = 1.0 / 60.0;
constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 17;

constexpr SDrawColor kTopEdge{0.2, 0.2, 0.2, 1.0};
constexpr SDrawColor kBottomEdge{0.4, 0.4, 0.4, 1.0};

// A line of width 1 whose centre lies on a half coordinate covers exactly one row of pixels, so
// callers pass values such as 0.5 to keep the line sharp with antialiasing on.
void sLine(DrawContext& context, const SDrawColor& color, double x0, double y0, double x1, double y1)
{
    context.setStrokeColor(color);
    context.setLineWidth(1.0);
    context.setAllowsAntialiasing(true);
    context.strokeLines({{x0, y0}, {x1, y1}});
}

// Bits past 63 name no channel of the bitmaps.
UInt64 sChannelBit(UInt16 channel)
{
    // The test comes before the shift because shifting a 64-bit value by 64 or more is undefined.
    // Channel 3 gives 8. The 0 for a channel out of range makes every "is this bit set" test read
    // false.
    return (channel < QFAudioWaveformViewChannelUIView::kMaxButtonChannels) ? (UInt64) 1 << channel : 0;
}

// Start ≤ sample ≤ start + duration, without overflow for damaged times.
bool sContainsInclusive(UInt64 start, UInt64 duration, UInt64 sample)
{
    // The first test keeps the unsigned subtraction from wrapping. Start 100 with duration 50
    // accepts 150 (50 ≤ 50) and rejects 151, so of two items that touch at a sample, the one
    // tested first gets it.
    return (sample >= start) && (sample - start <= duration);
}

using SListener = QFAudioWaveformViewChannelUIViewListener;
using SStartMessages = CWaveformItemDrag::SStartMessages<SListener, QFAudioWaveformViewChannelUIView>;

// The entries are in the order fade, loop, marker, region, which has to match the fields of the
// message table, since all four have the same signature and a swap would still compile.
constexpr SStartMessages kMoveStarted{&SListener::audioWaveformViewChannelUIViewFadeMoveStarted,
        &SListener::audioWaveformViewChannelUIViewLoopMoveStarted,
        &SListener::audioWaveformViewChannelUIViewMarkerMoveStarted,
        &SListener::audioWaveformViewChannelUIViewRegionMoveStarted};
// The marker's entry is null because a marker has a time but no duration, and the listener has no
// message for resizing one.
constexpr SStartMessages kResizeStarted{&SListener::audioWaveformViewChannelUIViewFadeResizeStarted,
        &SListener::audioWaveformViewChannelUIViewLoopResizeStarted, nullptr,
        &SListener::audioWaveformViewChannelUIViewRegionResizeStarted};

} // namespace

// All three model objects are needed and none may be null. The strip starts from the settings'
// current view window and channel bitmaps, so it is ready to draw without a further update from
// its owner.
QFAudioWaveformViewChannelUIView::QFAudioWaveformViewChannelUIView(const QSize& audioWaveformSize,
                                                                   Float32 verticalZoomLevel,
                                                                   CEditMediaFile* editMediaFile, UInt16 channelIndex,
                                                                   CAudioDisplaySettings* audioDisplaySettings,
                                                                   CMediaFileMetadata* mediaFileMetadata,
                                                                   QWidget* parent) :
    QWidget(parent),
    mAudioDisplaySettings(audioDisplaySettings),
    mEditMediaFile(editMediaFile),
    mMediaFileMetadata(mediaFileMetadata),
    mChannelIndex(channelIndex)
{
    AssertNotNil(editMediaFile);
    AssertNotNil(audioDisplaySettings);
    AssertNotNil(mediaFileMetadata);
    resize(audioWaveformSize);
    // The element below is built for this size. Recording it makes resizeEvent ignore an event
    // that reports the same size, which would otherwise be applied to the element as a change.
    mElementViewSize = audioWaveformSize;
    // The element is 20 points narrower and 2 lower than the widget, leaving room for the buttons
    // and the two edge lines: a strip of 820 by 102 holds an element of 800 by 100. The rectangle
    // in draw() uses the same two margins and has to change with them.
    mAudioWaveformChannelGUIElement = std::make_unique<SElement>(editMediaFile, audioDisplaySettings,
            mediaFileMetadata, (SInt16) channelIndex, 0, audioWaveformSize.width() - 20.0,
            audioWaveformSize.height() - 2.0, 1.0);
    mAudioWaveformChannelGUIElement->setDisplayRange(audioDisplaySettings->mViewWindowStartTime,
                                                     audioDisplaySettings->mViewWindowDuration);
    mAudioWaveformChannelGUIElement->setVerticalZoomLevel(verticalZoomLevel);
    mPreResizeAudioWaveformChannelGUIElementHeight = mAudioWaveformChannelGUIElement->getSize().mHeight;

    // Channels beyond the range of the bitmaps get no buttons, which is why updateButtonImages
    // tests both pointers.
    if (channelIndex < kMaxButtonChannels) {
        mMuteButton = makeButton("muteButtonToolTip", &QFAudioWaveformViewChannelUIView::toggleMute);
        mMuteButton->setObjectName("muteButton");
        mMuteButton->setGeometry(1, 1, kButtonWidth, kButtonHeight);
        mSoloButton = makeButton("soloButtonToolTip", &QFAudioWaveformViewChannelUIView::toggleSolo);
        mSoloButton->setObjectName("soloButton");
        // The mute button covers rows 1 to 17 and this one starts at row 17, so they share a row.
        // It ends at row 33, just above the bottom edge line of a strip 35 high.
        mSoloButton->setGeometry(1, kButtonHeight, kButtonWidth, kButtonHeight);
    }
    // The setters only store the state and choose the images. They send nothing to the listener,
    // so starting from the settings causes no change message.
    UInt64 bit = sChannelBit(channelIndex);
    setMuteOn((audioDisplaySettings->mMuteChannelBitmap & bit) != 0);
    setSoloOn((audioDisplaySettings->mSoloChannelBitmap & bit) != 0);

    // Without tracking, Qt delivers moves only while a button is held, and the hover cursor would
    // not follow the pointer.
    setMouseTracking(true);
    if (sColorRegistry != nullptr)
        registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard, kColorChangedNotification,
                sColorRegistry);
}

QFAudioWaveformViewChannelUIView::~QFAudioWaveformViewChannelUIView() = default;

// Affects strips built afterwards; those that exist keep the registration they made in their
// constructor.
void QFAudioWaveformViewChannelUIView::setColorRegistry(CColorRegistry* registry)
{
    sColorRegistry = registry;
}

CColorRegistry* QFAudioWaveformViewChannelUIView::getColorRegistry()
{
    return sColorRegistry;
}

// The button is a child of the strip, so Qt deletes it with the strip. The action is a member
// pointer so that mute and solo share the same set-up and both receive the modifier flags.
QFImageButton* QFAudioWaveformViewChannelUIView::makeButton(const char* toolTipKey,
                                                             void (QFAudioWaveformViewChannelUIView::*action)(UInt32))
{
    auto* button = new QFImageButton(this);
    button->setToolTip(QString::fromStdString(StringsTable::get(kStringsTable).getString(std::string(toolTipKey))));
    // A click on the button must not take the keyboard focus from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    // The modifiers of the click that pressed the button, as the platform's current event held them.
    connect(button, &QAbstractButton::clicked, this, [this, action] {
        (this->*action)(KeyMap::getModifierFlags((int) QGuiApplication::keyboardModifiers()));
    });
    return button;
}

// Called by the owner to show a state that has been decided. A click goes the other way, through
// toggleMute, which only asks for a change.
void QFAudioWaveformViewChannelUIView::setMuteOn(bool muteOn)
{
    mMuteOn = muteOn;
    updateButtonImages();
}

void QFAudioWaveformViewChannelUIView::setSoloOn(bool soloOn)
{
    mSoloOn = soloOn;
    updateButtonImages();
}

void QFAudioWaveformViewChannelUIView::updateButtonImages()
{
    if (mMuteButton != nullptr)
        mMuteButton->setImageNames(mMuteOn ? "MuteOn" : "MuteOff",
                                   mMuteOn ? "MuteOnDown" : "MuteOffDown");
    if (mSoloButton != nullptr)
        mSoloButton->setImageNames(mSoloOn ? "SoloOn" : "SoloOff",
                                   mSoloOn ? "SoloOnDown" : "SoloOffDown");
}

void QFAudioWaveformViewChannelUIView::updateSamplesAddedStartTime(const CTimeInfo* startTime,
                                                                   const CTimeInfo* duration,
                                                                   const CTimeInfo* newDisplayStartTime,
                                                                   const CTimeInfo* newDisplayDuration)
{
    updateSamples(&CAudioWaveformChannelGUIElement::samplesAdded, startTime, duration, newDisplayStartTime,
                  newDisplayDuration);
}

void QFAudioWaveformViewChannelUIView::updateSamplesRemovedStartTime(const CTimeInfo* startTime,
                                                                     const CTimeInfo* duration,
                                                                     const CTimeInfo* newDisplayStartTime,
                                                                     const CTimeInfo* newDisplayDuration)
{
    updateSamples(&CAudioWaveformChannelGUIElement::samplesRemoved, startTime, duration, newDisplayStartTime,
                  newDisplayDuration);
}

// Common path for added and removed samples; the member pointer picks the element's method. The
// change and the display range that follows from it go to the element in one call. All four
// pointers are required, and a null one trips an assertion.
void QFAudioWaveformViewChannelUIView::updateSamples(FSamplesUpdate update, const CTimeInfo* startTime,
                                                     const CTimeInfo* duration, const CTimeInfo* newDisplayStartTime,
                                                     const CTimeInfo* newDisplayDuration)
{
    AssertNotNil(startTime);
    AssertNotNil(duration);
    AssertNotNil(newDisplayStartTime);
    AssertNotNil(newDisplayDuration);
    (mAudioWaveformChannelGUIElement.get()->*update)(*startTime, *duration, *newDisplayStartTime,
                                                     *newDisplayDuration);
    // The qualification is needed: the parameter named update hides the widget's method of that
    // name.
    QWidget::update();
}

// Takes no display range, so the element keeps the window it was last given.
void QFAudioWaveformViewChannelUIView::updateSamplesChangedStartTime(const CTimeInfo* startTime,
                                                                     const CTimeInfo* duration)
{
    AssertNotNil(startTime);
    AssertNotNil(duration);
    mAudioWaveformChannelGUIElement->samplesChanged(*startTime, *duration);
    update();
}

// The element maps points to samples through this range while auto-scroll reads the window from
// the settings, so the two have to agree for a drag to land on the samples shown.
void QFAudioWaveformViewChannelUIView::updateViewWindowChangedNewDisplayStartTime(const CTimeInfo& newDisplayStartTime,
                                                                                  const CTimeInfo& newDisplayDuration)
{
    mAudioWaveformChannelGUIElement->setDisplayRange(newDisplayStartTime, newDisplayDuration);
    update();
}

void QFAudioWaveformViewChannelUIView::setVerticalZoomLevel(Float32 zoom)
{
    mAudioWaveformChannelGUIElement->setVerticalZoomLevel(zoom);
    update();
}

// A plain click asks for the opposite state on this channel. With Option, the strip's present
// state is sent unchanged for all channels: if this one is muted, all become muted; if not, all
// are unmuted. mMuteOn is not touched here and changes only when setMuteOn is called.
void QFAudioWaveformViewChannelUIView::toggleMute(UInt32 modifierFlags)
{
    if (mListener == nullptr)
        return;
    if ((modifierFlags & KeyMap::kOptionKeyMask) != 0)
        mListener->audioWaveformViewChannelUIViewSetMuteOn(*this, mMuteOn,
                QFAudioWaveformViewChannelUIViewListener::kAllChannels);
    else
        mListener->audioWaveformViewChannelUIViewSetMuteOn(*this, !mMuteOn, mChannelIndex);
}

// Works as toggleMute does: a plain click inverts this channel, Option spreads its present solo
// state to all.
void QFAudioWaveformViewChannelUIView::toggleSolo(UInt32 modifierFlags)
{
    if (mListener == nullptr)
        return;
    if ((modifierFlags & KeyMap::kOptionKeyMask) != 0)
        mListener->audioWaveformViewChannelUIViewSetSoloOn(*this, mSoloOn,
                QFAudioWaveformViewChannelUIViewListener::kAllChannels);
    else
        mListener->audioWaveformViewChannelUIViewSetSoloOn(*this, !mSoloOn, mChannelIndex);
}

// Takes any DrawContext, so the drawing does not depend on a paint event. The element's left and
// top offsets are the ones getElementPoint subtracts again for hit testing; if only one of the two
// changes, clicks miss what is drawn.
void QFAudioWaveformViewChannelUIView::draw(DrawContext& context) const
{
    double w = width(), h = height();
    sLine(context, kTopEdge, 1.5, 0.5, w - 0.5, 0.5);
    sLine(context, kBottomEdge, 1.5, h - 0.5, w - 0.5, h - 0.5);
    mAudioWaveformChannelGUIElement->draw(context, {kElementLeft, 1.0, w - 20.0, h - 2.0});
}

void QFAudioWaveformViewChannelUIView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PainterDrawContext context(painter);
    draw(context);
}

void QFAudioWaveformViewChannelUIView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (size() == mElementViewSize)
        return;
    // The element takes a difference, not a size, so the last applied size has to be stored after
    // each call. Going from 820 by 102 to 900 by 102 passes 80 and 0.
    mAudioWaveformChannelGUIElement->resizeBy(width() - mElementViewSize.width(),
                                              height() - mElementViewSize.height());
    mElementViewSize = size();
}

void QFAudioWaveformViewChannelUIView::handleNotificationWithName(const CString&, const void*,
                                                                  const CDictionary& info)
{
    // Changes in other colour groups are ignored, which saves repainting the strip for colours it
    // does not use. An info without a group counts as group 0.
    if (info.getUInt32(CColorRegistry::mGroupIDKey, 0) == SElement::kColorGroupID)
        update();
}

// From widget to element coordinates. The hit tests, picks and sample conversions below expect
// points that have been through here.
Host::SPoint QFAudioWaveformViewChannelUIView::getElementPoint(const QPointF& point) const
{
    return {point.x() - kElementLeft, point.y() - 1.0};
}

// The right edge is exclusive: a frame from 0 with width 800 contains 799.5 but not 800. The test
// is separate from the vertical one because a drag may leave the strip above or below and still go
// on.
bool QFAudioWaveformViewChannelUIView::isInsideWaveformHorizontally(double elementX) const
{
    Host::SRect frame = mAudioWaveformChannelGUIElement->getFrame();
    return (elementX >= frame.mX) && (elementX < frame.mX + frame.mWidth);
}

bool QFAudioWaveformViewChannelUIView::isInsideWaveform(const Host::SPoint& elementPoint) const
{
    Host::SRect frame = mAudioWaveformChannelGUIElement->getFrame();
    return isInsideWaveformHorizontally(elementPoint.mX) && (elementPoint.mY >= frame.mY) &&
            (elementPoint.mY < frame.mY + frame.mHeight);
}

CTimeInfo QFAudioWaveformViewChannelUIView::getTime(UInt64 sample) const
{
    return CTimeInfo(CTimeInfo::kFormatSamples, sample, mEditMediaFile->getSampleRate());
}

UInt64 QFAudioWaveformViewChannelUIView::getSampleOf(const CTimeInfo& time) const
{
    return mAudioWaveformChannelGUIElement->getSampleOf(time);
}

UInt64 QFAudioWaveformViewChannelUIView::getTotalSamples() const
{
    return mAudioWaveformChannelGUIElement->getTotalSampleCount();
}

UInt64 QFAudioWaveformViewChannelUIView::getSampleAt(const Host::SPoint& point, bool snap) const
{
    return mItemDrag.getSampleAt(*mAudioWaveformChannelGUIElement, point, snap);
}

UInt64 QFAudioWaveformViewChannelUIView::getAllChannelsBitmap() const
{
    UInt16 channels = std::min(mEditMediaFile->getChannels(), kMaxButtonChannels);
    // Two channels give 3 (binary 11). The case of 64 stands apart because a shift by 64 is
    // undefined.
    return (channels >= 64) ? ~(UInt64) 0 : ((UInt64) 1 << channels) - 1;
}

// Needs a listener. handlePress returns before it sets a click count if there is none, and drags
// run only with a count of 1, so the callers here do not test again.
void QFAudioWaveformViewChannelUIView::sendSelection(UInt64 start, UInt64 duration, UInt64 channelBitmap,
                                                     UInt16 channelCount)
{
    mListener->audioWaveformViewChannelUIViewSelectionChanged(*this, getTime(start), getTime(duration),
            channelBitmap, channelCount);
}

void QFAudioWaveformViewChannelUIView::handlePress(QMouseEvent* event)
{
    QPointF position = event->position();
    // Every press is registered before any is rejected, so the counter sees the whole sequence,
    // with its time in seconds, position and button.
    int count = mClickCounter.registerClick((double) event->timestamp() / 1000.0, position.x(), position.y(),
            (int) event->button());
    Host::SPoint point = getElementPoint(position);
    // Cleared first, so that moves after a press outside the waveform, or after one with another
    // button, do not continue an earlier drag. Only an accepted left press sets it again.
    mClickCount = 0;
    if ((mListener == nullptr) || !isInsideWaveform(point))
        return;
    UInt32 modifiers = KeyMap::getModifierFlags((int) event->modifiers());
    if (event->button() == Qt::RightButton) {
        rightMouseDown(point, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A double click comes after its first press has already run mouseClick, so the selection may
    // have changed by then. A count above 3 does nothing.
    mClickCount = count;
    if (count == 1)
        mouseClick(point, modifiers);
    else if (count == 2)
        mouseDoubleClick(point, modifiers);
    else if (count == 3)
        mouseTripleClick(modifiers);
}

void QFAudioWaveformViewChannelUIView::mousePressEvent(QMouseEvent* event)
{
    handlePress(event);
}

// The platform turns the second press of a double click into this event.
void QFAudioWaveformViewChannelUIView::mouseDoubleClickEvent(QMouseEvent* event)
{
    handlePress(event);
}

// Sets up the drag in one of three modes, tested in this order: Shift extends the selection,
// Option toggles this channel, and a plain click picks an item or starts a new selection. All drag
// state is reset first so that nothing remains from the previous drag.
void QFAudioWaveformViewChannelUIView::mouseClick(const Host::SPoint& point, UInt32 modifiers)
{
    mMouseDragUpdatingSelection = (modifiers & KeyMap::kOptionKeyMask) != 0;
    mMouseDragTogglingChannel = false;
    mItemDrag.reset();
    mMouseDragChannelCount = 0;
    mMouseDragChannelBitmap = 0;
    mMouseDragAnchoredSample = 0;
    mMouseDragStartTime = getTime(0);
    mMouseDragDuration = getTime(0);
    const CAudioDisplaySettings& settings = *mAudioDisplaySettings;
    // Where the selection's moving end starts: the anchor itself but for Shift, which extends to the click.
    UInt64 firstSample = 0;

    if ((modifiers & KeyMap::kShiftKeyMask) != 0) {
        mMouseDragChannelBitmap = settings.mSelectionChannelBitmap;
        mMouseDragChannelCount = settings.mSelectionChannelCount;
        UInt64 start = getSampleOf(settings.mSelectionStartTime);
        UInt64 duration = getSampleOf(settings.mSelectionDuration);
        UInt64 middle = start + duration / 2;
        // The end farther from the click becomes the anchor, so the nearer one moves. For a
        // selection from 1000 to 1400 the middle is 1200: a click at 1100 anchors 1400 and selects
        // 1100 to 1400, a click at 1300 anchors 1000. The side is judged by the unsnapped sample,
        // while the moving end snaps.
        mMouseDragAnchoredSample = (getSampleAt(point, false) < middle) ? start + duration : start;
        firstSample = getSampleAt(point, true);
    } else if (mMouseDragUpdatingSelection) {
        mMouseDragAnchoredSample = getSampleAt(point, true);
        firstSample = mMouseDragAnchoredSample;
        mMouseDragTogglingChannel = true;
        UInt64 bit = sChannelBit(mChannelIndex);
        mMouseDragChannelBitmap = settings.mSelectionChannelBitmap;
        mMouseDragChannelCount = settings.mSelectionChannelCount;
        mMouseDragStartTime = settings.mSelectionStartTime;
        mMouseDragDuration = settings.mSelectionDuration;
        bool hasChannel = (mMouseDragChannelBitmap & bit) != 0;
        // A channel is removed only while at least two are selected, so toggling does not empty
        // the selection. With bitmap 3 and count 2, Option on channel 1 leaves bitmap 1 and count
        // 1; Option on channel 0 then changes nothing. The selected time range is kept throughout.
        if (!hasChannel || (mMouseDragChannelCount >= 2)) {
            mMouseDragChannelBitmap ^= bit;
            mMouseDragChannelCount = hasChannel ? mMouseDragChannelCount - 1 : mMouseDragChannelCount + 1;
            mListener->audioWaveformViewChannelUIViewSelectionChanged(*this, mMouseDragStartTime, mMouseDragDuration,
                    mMouseDragChannelBitmap, mMouseDragChannelCount);
        }
    } else {
        mMouseDragAnchoredSample = getSampleAt(point, true);
        firstSample = mMouseDragAnchoredSample;
        mItemDrag.pick(*mAudioWaveformChannelGUIElement, point, firstSample);
        // The started message goes out before the first dragTo, so the owner hears of the drag
        // while the item is still unchanged. Without an item, the new selection covers all
        // channels.
        if (mItemDrag.isDraggingItem()) {
            mItemDrag.sendStarted(*mListener, *this, kMoveStarted, kResizeStarted);
        } else {
            mMouseDragChannelCount = mEditMediaFile->getChannels();
            mMouseDragChannelBitmap = getAllChannelsBitmap();
        }
    }
    // The press itself is the first drag step. A plain click without an item therefore gives a
    // selection of length 0 at the anchor at once, without waiting for a move.
    mouseDraggedToCurrentSample(firstSample);
}

void QFAudioWaveformViewChannelUIView::mouseMoveEvent(QMouseEvent* event)
{
    Host::SPoint point = getElementPoint(event->position());
    if ((event->buttons() & Qt::LeftButton) == 0) {
        if (!isInsideWaveform(point))
            return;
        CWaveformItemDrag::showHoverCursor(*mAudioWaveformChannelGUIElement, point, *this);
        return;
    }
    // Moves after a double or triple click are ignored; otherwise a small movement would replace
    // the range that click has just selected.
    if (mClickCount == 1)
        mouseDragged(point);
}

void QFAudioWaveformViewChannelUIView::mouseDragged(const Host::SPoint& point)
{
    // Stored before the edge test because the auto-scroll timer reads it to tell on which side the
    // pointer is.
    mMouseDragElementX = point.mX;
    if (!isInsideWaveformHorizontally(point.mX)) {
        startAutoScroll();
        return;
    }
    stopAutoScroll();
    mouseDraggedToCurrentSample(getSampleAt(point, true));
}

// The one step behind presses, moves and auto-scroll ticks. A picked item takes precedence and
// reports a changed item, not a selection.
void QFAudioWaveformViewChannelUIView::mouseDraggedToCurrentSample(UInt64 sample)
{
    if (mItemDrag.isDraggingItem()) {
        mItemDrag.dragTo(*mAudioWaveformChannelGUIElement, sample);
        mListener->audioWaveformViewChannelUIViewMetaInfoChanged(*this);
        return;
    }
    if (mMouseDragTogglingChannel) {
        // Until the pointer reaches another sample, the Option click stays a pure channel toggle
        // and the old time range is sent again.
        if (sample == mMouseDragAnchoredSample) {
            mListener->audioWaveformViewChannelUIViewSelectionChanged(*this, mMouseDragStartTime, mMouseDragDuration,
                    mMouseDragChannelBitmap, mMouseDragChannelCount);
            return;
        }
        // The first real movement turns the toggle into a new range on this channel alone.
        // Clearing the flag makes this final: going back to the anchor then gives an empty range,
        // not the old selection.
        mMouseDragChannelBitmap = sChannelBit(mChannelIndex);
        mMouseDragChannelCount = 1;
        mMouseDragTogglingChannel = false;
    }
    UInt64 anchor = mMouseDragAnchoredSample;
    // Dragging either way gives an ordered range: anchor 500 and sample 300 give start 300 and
    // duration 200.
    UInt64 start = std::min(sample, anchor);
    UInt64 duration = std::max(sample, anchor) - start;
    mMouseDragStartTime = getTime(start);
    mMouseDragDuration = getTime(duration);
    sendSelection(start, duration, mMouseDragChannelBitmap, mMouseDragChannelCount);
}

void QFAudioWaveformViewChannelUIView::startAutoScroll()
{
    // A running timer is kept, since each move outside the waveform comes here and a restart would
    // put off the next tick. The timer holds a plain pointer to the strip.
    if (mMouseDragAutoScrollTimer == nullptr)
        mMouseDragAutoScrollTimer = std::make_unique<Host::CRunLoopTimer>(Host::CRunLoop::getMain(),
                kAutoScrollInterval, kAutoScrollInterval, &sAutoScrollTimerProc, this);
}

void QFAudioWaveformViewChannelUIView::stopAutoScroll()
{
    mMouseDragAutoScrollTimer.reset();
}

void QFAudioWaveformViewChannelUIView::sAutoScrollTimerProc(Host::CRunLoopTimer&, void* userData)
{
    static_cast<QFAudioWaveformViewChannelUIView*>(userData)->mouseDragAutoScrollTimerProc();
}

// The pointer's last position of the drag stands for the current one: while the button is held every move is
// reported here, wherever the pointer is.
void QFAudioWaveformViewChannelUIView::mouseDragAutoScrollTimerProc()
{
    Host::SRect frame = mAudioWaveformChannelGUIElement->getFrame();
    const CAudioDisplaySettings& settings = *mAudioDisplaySettings;
    UInt64 viewStart = getSampleOf(settings.mViewWindowStartTime);
    UInt64 viewDuration = getSampleOf(settings.mViewWindowDuration);
    // One sixtieth of the visible window; see the timer's interval for the resulting speed.
    UInt64 step = viewDuration / 60;
    UInt64 total = getTotalSamples();
    UInt64 newStart = 0;
    if (mMouseDragElementX < frame.mX) {
        // Never steps back by more than there is, so the unsigned subtraction cannot wrap: start
        // 300 with step 800 gives 0.
        newStart = viewStart - std::min(viewStart, step);
        mouseDraggedToCurrentSample(newStart);
    } else if (mMouseDragElementX >= frame.mX + frame.mWidth) {
        newStart = viewStart + step;
        // Stops the window at the end of the file. With 100000 samples in total and a window of
        // 48000, a new start of 52700 would end at 100700 and is set back to 52000. A window
        // longer than the file starts at 0.
        if (newStart + viewDuration > total)
            newStart = (total > viewDuration) ? total - viewDuration : 0;
        // The last sample is the furthest an edge may go.
        mouseDraggedToCurrentSample(std::min(newStart + viewDuration, (total > 0) ? total - 1 : 0));
    } else {
        return;
    }
    // The duration is unchanged, so this scrolls without zooming. The next tick starts again from
    // the window in the settings, so scrolling advances only because the receiver stores this one.
    mListener->audioWaveformViewChannelUIViewViewWindowChanged(*this, getTime(newStart), getTime(viewDuration));
}

void QFAudioWaveformViewChannelUIView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Without this the timer would go on scrolling after the button is up, as no further drag move
    // would come to stop it.
    stopAutoScroll();
    if (mClickCount == 1)
        mItemDrag.showReleaseCursor(*this);
}

// On an item's name tab this opens the item's properties. Elsewhere it selects the range around
// the click, looking through fades, loops, regions and then markers. Only kinds that are displayed
// count, and the first match wins.
void QFAudioWaveformViewChannelUIView::mouseDoubleClick(const Host::SPoint& point, UInt32 modifiers)
{
    CFade* fade = nullptr;
    CLoop* loop = nullptr;
    CMarker* marker = nullptr;
    CRegion* region = nullptr;
    if (mAudioWaveformChannelGUIElement->getItemAtPoint(&fade, &loop, &marker, &region, point.mX, point.mY) ==
            SElement::kPartNameTab) {
        if (fade != nullptr)
            mListener->audioWaveformViewChannelUIViewShowFadeProperties(*this, *fade);
        else if (loop != nullptr)
            mListener->audioWaveformViewChannelUIViewShowLoopProperties(*this, *loop);
        else if (marker != nullptr)
            mListener->audioWaveformViewChannelUIViewShowMarkerProperties(*this, *marker);
        else if (region != nullptr)
            mListener->audioWaveformViewChannelUIViewShowRegionProperties(*this, *region);
        return;
    }
    bool thisChannel = (modifiers & KeyMap::kOptionKeyMask) != 0;
    UInt64 bitmap = thisChannel ? sChannelBit(mChannelIndex) : getAllChannelsBitmap();
    UInt16 count = thisChannel ? 1 : mEditMediaFile->getChannels();
    UInt64 sample = getSampleAt(point, false);
    const CAudioDisplaySettings& settings = *mAudioDisplaySettings;
    const CMediaFileMetadata& metadata = *mMediaFileMetadata;
    UInt64 total = getTotalSamples();
    // The whole file is the result if no item contains the click and no markers divide it.
    UInt64 start = 0, duration = total;
    bool found = false;
    // Leaves start and duration alone on a miss. On a hit it sets found, which ends the current
    // loop and keeps the later ones from running.
    auto tryRange = [&](const CTimeInfo& itemStart, const CTimeInfo& itemDuration) {
        UInt64 first = getSampleOf(itemStart), length = getSampleOf(itemDuration);
        found = sContainsInclusive(first, length, sample);
        if (found) {
            start = first;
            duration = length;
        }
        return found;
    };
    if (settings.mDisplayFades)
        for (UInt32 i = 0; !found && (i < metadata.getFades().getCount()); i++) {
            const CFade* item = metadata.getFades().getItemAt(i);
            if (((item->mChannelBitmap & sChannelBit(mChannelIndex)) != 0) &&
                    tryRange(item->mStartTime, item->mDuration)) {
                // A fade brings its own channels, which replace those chosen by the Option key.
                // Loops and regions leave that choice as it is.
                bitmap = item->mChannelBitmap;
                count = item->mChannelCount;
            }
        }
    if (settings.mDisplayLoops)
        for (UInt32 i = 0; !found && (i < metadata.getLoops().getCount()); i++)
            tryRange(metadata.getLoops().getItemAt(i)->mStartTime, metadata.getLoops().getItemAt(i)->mDuration);
    if (settings.mDisplayRegions)
        for (UInt32 i = 0; !found && (i < metadata.getRegions().getCount()); i++)
            tryRange(metadata.getRegions().getItemAt(i)->mStartTime, metadata.getRegions().getItemAt(i)->mDuration);
    if (!found && settings.mDisplayMarkers && (metadata.getMarkers().getCount() > 0)) {
        // In time order without reordering the document.
        std::vector<UInt64> times;
        for (UInt32 i = 0; i < metadata.getMarkers().getCount(); i++)
            times.push_back(getSampleOf(metadata.getMarkers().getItemAt(i)->mTime));
        std::sort(times.begin(), times.end());
        UInt64 end = total;
        // Markers cut the file into sections, and the one around the click is selected. With
        // markers at 1000 and 5000 in a file of 9000 samples, a click at 3000 gives 1000 to 5000,
        // one at 200 gives 0 to 1000, and one at 6000 gives 5000 to 9000. A marker exactly at the
        // clicked sample starts the section.
        for (UInt64 time : times) {
            if (time > sample) {
                end = time;
                break;
            }
            start = time;
        }
        // The comparison prevents wrapping if a marker's time lies beyond the end of the file.
        duration = (end > start) ? end - start : 0;
    }
    sendSelection(start, duration, bitmap, count);
}

// Selects the full length of the file, whatever item lies under the pointer; Option limits it to
// this channel.
void QFAudioWaveformViewChannelUIView::mouseTripleClick(UInt32 modifiers)
{
    bool thisChannel = (modifiers & KeyMap::kOptionKeyMask) != 0;
    sendSelection(0, getTotalSamples(), thisChannel ? sChannelBit(mChannelIndex) : getAllChannelsBitmap(),
            thisChannel ? 1 : mEditMediaFile->getChannels());
}

// At most one menu is requested, in the order fade, loop, marker, region. Without an item under
// the point nothing is sent, and the selection stays as it was.
void QFAudioWaveformViewChannelUIView::rightMouseDown(const Host::SPoint& point, const QPoint& globalPosition)
{
    CWaveformItemDrag::SItem item = CWaveformItemDrag::findContextualItem(*mAudioWaveformChannelGUIElement,
            *mAudioDisplaySettings, *mMediaFileMetadata, point);
    if (item.mFade != nullptr)
        mListener->audioWaveformViewChannelUIViewShowFadeContextualMenu(*this, *item.mFade, globalPosition);
    else if (item.mLoop != nullptr)
        mListener->audioWaveformViewChannelUIViewShowLoopContextualMenu(*this, *item.mLoop, globalPosition);
    else if (item.mMarker != nullptr)
        mListener->audioWaveformViewChannelUIViewShowMarkerContextualMenu(*this, *item.mMarker, globalPosition);
    else if (item.mRegion != nullptr)
        mListener->audioWaveformViewChannelUIViewShowRegionContextualMenu(*this, *item.mRegion, globalPosition);
}

void QFAudioWaveformViewChannelUIView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Hovering and dragging may have left another cursor on the widget. The reset makes the
    // pointer start as an arrow when it next enters, until a move picks a new shape.
    setCursor(Qt::ArrowCursor);
}
