// The buttons drawn from the application's images: each picks its image and its alternate image (shown while the
// button is held down) from its enabled state and, for three of them, from one state property. Until the first
// state or enabled change a button shows the images its builder gave it. The rewind and fast-forward buttons
// bracket every press of an enabled button with two procedures, so that holding them can scrub.

#pragma once

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <string>

class DrawContext;

class QFImageButton : public QAbstractButton {
public:
    explicit QFImageButton(QWidget* parent = nullptr);

    // The images by name ("" for none); a missing image is logged and draws nothing.
    void setImageNames(const std::string& image, const std::string& alternateImage);
    const std::string& getImageName() const { return mImageName; }
    const std::string& getAlternateImageName() const { return mAlternateImageName; }

    // The image of the moment, whole, into the button's bounds.
    void draw(DrawContext& context) const;
    QSize sizeHint() const override;

protected:
    // The images for the current state; none by default.
    virtual void updateImages() {}

    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::string mImageName;
    std::string mAlternateImageName;
    QImage mImage;
    QImage mAlternateImage;
};

// The images of one state: enabled, enabled while down, disabled (both).
struct SImageButtonImages {
    const char* mActive;
    const char* mActiveDown;
    const char* mInactive;
};

// A button whose images follow its enabled state only.
class QFStatelessImageButton : public QFImageButton {
public:
    QFStatelessImageButton(const SImageButtonImages& images, QWidget* parent);

protected:
    void updateImages() override;
    void setImagesFor(const SImageButtonImages& images);

private:
    SImageButtonImages mImages;
};

class QFPlayPauseButton : public QFStatelessImageButton {
public:
    enum PlayState : int { kPlay = 0, kPause = 1 };

    explicit QFPlayPauseButton(QWidget* parent = nullptr);

    PlayState getPlayState() const { return mPlayState; }
    void setPlayState(PlayState state);

protected:
    void updateImages() override;

private:
    PlayState mPlayState = kPlay;
};

// Its images follow the loop state only, enabled or not.
class QFLoopButton : public QFImageButton {
public:
    enum LoopState : int { kOff = 0, kAll = 1, kOne = 2 };

    explicit QFLoopButton(QWidget* parent = nullptr);

    LoopState getLoopState() const { return mLoopState; }
    // A value outside the enumeration is no valid state: kept, with no images.
    void setLoopState(LoopState state);

private:
    LoopState mLoopState = kOff;
};

class QFBinToggleButton : public QFStatelessImageButton {
public:
    explicit QFBinToggleButton(QWidget* parent = nullptr);

    bool isAddingToBin() const { return mIsAddingToBin; }
    void setIsAddingToBin(bool isAddingToBin);

protected:
    void updateImages() override;

private:
    bool mIsAddingToBin = false;
};

// Rewind and fast-forward: the mouse-down procedure runs before an enabled button's press is handled, the
// mouse-up procedure after its release (inside the button or not).
class QFScrubButton : public QFStatelessImageButton {
public:
    using Proc = std::function<void()>;

    QFScrubButton(const SImageButtonImages& images, QWidget* parent);

    const Proc& getMouseDownProc() const { return mMouseDownProc; }
    void setMouseDownProc(Proc proc) { mMouseDownProc = std::move(proc); }
    const Proc& getMouseUpProc() const { return mMouseUpProc; }
    void setMouseUpProc(Proc proc) { mMouseUpProc = std::move(proc); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Proc mMouseDownProc = [] {};
    Proc mMouseUpProc = [] {};
    bool mIsBracketingPress = false;
};

class QFFwdButton : public QFScrubButton {
public:
    explicit QFFwdButton(QWidget* parent = nullptr);
};

class QFRewButton : public QFScrubButton {
public:
    explicit QFRewButton(QWidget* parent = nullptr);
};

class QFNewSetButton : public QFStatelessImageButton {
public:
    explicit QFNewSetButton(QWidget* parent = nullptr);
};

class QFWaveformEditButton : public QFStatelessImageButton {
public:
    explicit QFWaveformEditButton(QWidget* parent = nullptr);
};
