/*
 * Draws push buttons from named images and keeps the picture in step with their state. A state
 * setter or a change of the enabled flag picks a set of names, setImageNames loads the two images
 * and asks for a repaint, and painting then chooses between them by whether the button is held
 * down. The scrub buttons also wrap a left press in a pair of procedures, paired by one flag.
 */
#include "QFImageButtons.h"

#include "DrawContext.h"
#include "Resources.h"

#include <QEvent>
#include <QMouseEvent>

namespace {

// An empty name gives a null image without a lookup, so "" means no picture and is not logged as
// missing.
QImage sImageNamed(const std::string& name)
{
    return name.empty() ? QImage() : Resources::getImage(name, nullptr);
}

constexpr SImageButtonImages kPlayImages = {"PlayButtonActive", "PlayButtonActiveDown", "PlayButtonInactive"};
// Shares the play set's inactive image, so a disabled button looks the same in both states.
constexpr SImageButtonImages kPauseImages = {"PauseButtonActive", "PauseButtonActiveDown", "PlayButtonInactive"};
// Indexed by LoopState, so the order must stay off, all, one. The inactive names are null and must
// never reach setImagesFor, which would build a std::string from them.
constexpr SImageButtonImages kLoopImages[] = {{"LoopButtonActiveOff", "LoopButtonActiveOffDown", nullptr},
                                              {"LoopButtonActiveAll", "LoopButtonActiveAllDown", nullptr},
                                              {"LoopButtonActiveOne", "LoopButtonActiveOneDown", nullptr}};
constexpr SImageButtonImages kTagImages = {"TagButtonActive", "TagButtonActiveDown", "TagButtonInactive"};
constexpr SImageButtonImages kUntagImages = {"UntagButtonActive", "UntagButtonActiveDown", "UntagButtonInactive"};
constexpr SImageButtonImages kFwdImages = {"FwdButtonActive", "FwdButtonActiveDown", "FwdButtonInactive"};
constexpr SImageButtonImages kRewImages = {"RewButtonActive", "RewButtonActiveDown", "RewButtonInactive"};
constexpr SImageButtonImages kNewSetImages = {"CreateSetButtonActive", "CreateSetButtonActiveDown",
                                              "CreateSetButtonInactive"};
constexpr SImageButtonImages kEditImages = {"EditButtonActive", "EditButtonActiveDown", "EditButtonInactive"};

} // namespace

QFImageButton::QFImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void QFImageButton::setImageNames(const std::string& image, const std::string& alternateImage)
{
    // Setters may call this for an unchanged state; equal names cost neither a load nor a repaint.
    if ((image == mImageName) && (alternateImage == mAlternateImageName))
        return;
    mImageName = image;
    mAlternateImageName = alternateImage;
    mImage = sImageNamed(image);
    mAlternateImage = sImageNamed(alternateImage);
    update();
}

void QFImageButton::draw(DrawContext& context) const
{
    // Without an alternate image the normal one stays up while the button is held down.
    const QImage& image = (isDown() && !mAlternateImage.isNull()) ? mAlternateImage : mImage;
    if (!image.isNull())
        context.drawImage(image, {0.0, 0.0, (double) width(), (double) height()});
}

QSize QFImageButton::sizeHint() const
{
    return mImage.isNull() ? QSize(24, 24) : mImage.size();
}

void QFImageButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Qt sends this event after the flag has changed, so updateImages can already read the new
    // isEnabled().
    if (event->type() == QEvent::EnabledChange)
        updateImages();
}

void QFImageButton::paintEvent(QPaintEvent*)
{
    PixelDrawContext context(width(), height());
    draw(context);
    context.paintOnto(this);
}

// Only the pointers in images are copied, so the strings must outlive the button, as literals do.
QFStatelessImageButton::QFStatelessImageButton(const SImageButtonImages& images, QWidget* parent) :
        QFImageButton(parent), mImages(images)
{
}

void QFStatelessImageButton::updateImages()
{
    setImagesFor(mImages);
}

void QFStatelessImageButton::setImagesFor(const SImageButtonImages& images)
{
    if (isEnabled())
        setImageNames(images.mActive, images.mActiveDown);
    else
        setImageNames(images.mInactive, images.mInactive);
}

QFPlayPauseButton::QFPlayPauseButton(QWidget* parent) : QFStatelessImageButton(kPlayImages, parent)
{
}

void QFPlayPauseButton::setPlayState(PlayState state)
{
    mPlayState = state;
    updateImages();
}

void QFPlayPauseButton::updateImages()
{
    if (mPlayState == kPlay)
        setImagesFor(kPlayImages);
    else if (mPlayState == kPause)
        setImagesFor(kPauseImages);
    else
        setImageNames("", "");
}

QFLoopButton::QFLoopButton(QWidget* parent) : QFImageButton(parent)
{
}

void QFLoopButton::setLoopState(LoopState state)
{
    mLoopState = state;
    // Guards the array index: state 1 takes kLoopImages[1], while 3 or -1 clears both images.
    if ((state >= kOff) && (state <= kOne))
        setImageNames(kLoopImages[state].mActive, kLoopImages[state].mActiveDown);
    else
        setImageNames("", "");
}

// Starts with the untag set to match mIsAddingToBin, which is false at first.
QFBinToggleButton::QFBinToggleButton(QWidget* parent) : QFStatelessImageButton(kUntagImages, parent)
{
}

void QFBinToggleButton::setIsAddingToBin(bool isAddingToBin)
{
    mIsAddingToBin = isAddingToBin;
    updateImages();
}

void QFBinToggleButton::updateImages()
{
    setImagesFor(mIsAddingToBin ? kTagImages : kUntagImages);
}

QFScrubButton::QFScrubButton(const SImageButtonImages& images, QWidget* parent) :
        QFStatelessImageButton(images, parent)
{
}

void QFScrubButton::mousePressEvent(QMouseEvent* event)
{
    // The flag is set before the procedure runs, so a press that arrives before the release cannot
    // start a second bracket. The procedure must not be empty, since calling an empty
    // std::function throws.
    if (isEnabled() && (event->button() == Qt::LeftButton) && !mIsBracketingPress) {
        mIsBracketingPress = true;
        mMouseDownProc();
    }
    QFStatelessImageButton::mousePressEvent(event);
}

void QFScrubButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so a click is signalled before the mouse-up procedure runs. A
    // release with no bracketed press behind it runs no procedure.
    QFStatelessImageButton::mouseReleaseEvent(event);
    if (mIsBracketingPress && (event->button() == Qt::LeftButton)) {
        mIsBracketingPress = false;
        mMouseUpProc();
    }
}

QFFwdButton::QFFwdButton(QWidget* parent) : QFScrubButton(kFwdImages, parent)
{
}

QFRewButton::QFRewButton(QWidget* parent) : QFScrubButton(kRewImages, parent)
{
}

QFNewSetButton::QFNewSetButton(QWidget* parent) : QFStatelessImageButton(kNewSetImages, parent)
{
}

QFWaveformEditButton::QFWaveformEditButton(QWidget* parent) : QFStatelessImageButton(kEditImages, parent)
{
}
