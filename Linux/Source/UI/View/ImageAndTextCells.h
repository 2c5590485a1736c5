// Text cells of table and outline views with a leading image, one trailing button or two, the buttons drawn from
// images (normal, pressed, under the pointer). Geometry, drawing, size and hit tests work on a cell frame in
// view coordinates and a DrawContext, so they are the same for pixels and for the recording back end; the Qt
// delegate calls draw them, track a button from its press to the next left mouse event, and edit in the title
// rectangle.

#pragma once

#include "DrawContext.h"
#include "GraphicsTypes.h"

#include <QImage>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <string>

// What the cell draws in a frame: the text, its font and colour, and where the pointer is (none: not over it).
struct SCellContent {
    std::string mText;
    SDrawFont mFont;
    SDrawColor mTextColor{0.0, 0.0, 0.0, 1.0};
    std::optional<Host::SPoint> mMouseLocation;
    // Whether this is the cell being tracked, so that a pressed button shows pressed.
    bool mIsTracked = false;
};

struct SCellSize {
    double mWidth = 0.0;
    double mHeight = 0.0;

    bool operator==(const SCellSize& other) const = default;
};

// The plain text field cell the others build on.
class TextFieldCell : public QStyledItemDelegate {
public:
    enum EHitResult : unsigned {
        kCellHitNone = 0,
        kCellHitContentArea = 1U << 0,
        kCellHitEditableTextArea = 1U << 1,
        kCellHitTrackableArea = 1U << 2,
    };

    explicit TextFieldCell(QObject* parent = nullptr);

    // The style's panel of an item (its background, selection, check box, icon, text and focus), drawn as the
    // style draws it; a plain cell has none of these, and the style would only lay out its parts to draw nothing.
    static void drawItemPanel(QPainter* painter, const QStyleOptionViewItem& styled);

    bool isEditable() const { return mIsEditable; }
    void setEditable(bool editable) { mIsEditable = editable; }
    bool drawsBackground() const { return mDrawsBackground; }
    void setDrawsBackground(bool draws) { mDrawsBackground = draws; }
    const SDrawColor& getBackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const SDrawColor& color) { mBackgroundColor = color; }

    virtual Host::SRect titleRectForBounds(const Host::SRect& frame) const { return frame; }
    virtual void drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const;
    virtual SCellSize cellSize(const SCellContent& content) const;
    virtual unsigned hitTest(const Host::SPoint& point, const Host::SRect& frame) const;
    // A left press: whether the cell tracks it (until the next left mouse event, then trackingEnded).
    virtual bool trackMouseDown(const Host::SPoint& point, const Host::SRect& frame) { return false; }
    virtual void trackingEnded() {}

    static SCellSize imageSize(const QImage& image);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // The text in the title rectangle, one line, clipped to it.
    void drawTitle(DrawContext& context, const Host::SRect& titleRect, const SCellContent& content) const;
    // The text part's answer: editable cells ask the plain cell in the title rectangle, others the content area.
    unsigned hitTestText(const Host::SPoint& point, const Host::SRect& titleRect) const;
    void fillBackground(DrawContext& context, const Host::SRect& rect) const;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SCellContent contentFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool mIsEditable = false;
    bool mDrawsBackground = false;
    SDrawColor mBackgroundColor{1.0, 1.0, 1.0, 1.0};
    QPersistentModelIndex mTrackedIndex;
    QPointer<QWidget> mTrackedViewport;
};

// A button drawn from images; the action gets the cell.
struct SCellButton {
    using Action = std::function<void(TextFieldCell& cell)>;

    QImage mNormalImage;
    QImage mPressedImage;
    QImage mOverImage;
    Action mAction;
    bool mIsPressed = false;

    bool hasImage() const { return !mNormalImage.isNull(); }
    double getWidth() const { return TextFieldCell::imageSize(mNormalImage).mWidth; }
    // Pressed, else over when the pointer is in the rectangle, else normal.
    const QImage& imageToDraw(const SCellContent& content, const Host::SRect& rect) const;
    // Sends the action when still pressed, and clears the flag.
    void fire(TextFieldCell& cell);
};

class ImageAndTextCell : public TextFieldCell {
public:
    explicit ImageAndTextCell(QObject* parent = nullptr) : TextFieldCell(parent) {}

    double getImageLeftSpacing() const { return mImageLeftSpacing; }
    void setImageLeftSpacing(double spacing) { mImageLeftSpacing = spacing; }
    double getImageRightSpacing() const { return mImageRightSpacing; }
    void setImageRightSpacing(double spacing) { mImageRightSpacing = spacing; }
    SCellSize getImageMaxSize() const { return mImageMaxSize; }
    // (0, 0): no limit.
    void setImageMaxSize(const SCellSize& size) { mImageMaxSize = size; }
    const QImage& getImage() const { return mImage; }
    void setImage(const QImage& image) { mImage = image; }

    // A zero rectangle without an image.
    Host::SRect imageRectForBounds(const Host::SRect& frame) const;
    Host::SRect titleRectForBounds(const Host::SRect& frame) const override;
    void drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const override;
    SCellSize cellSize(const SCellContent& content) const override;
    unsigned hitTest(const Host::SPoint& point, const Host::SRect& frame) const override;

protected:
    // The image's width as drawn: the maximum width when it limits the image.
    double getDrawnImageWidth() const;
    void drawImagePart(DrawContext& context, const Host::SRect& frame) const;

private:
    double mImageLeftSpacing = 0.0;
    double mImageRightSpacing = 0.0;
    SCellSize mImageMaxSize;
    QImage mImage;
};

class TextAndButtonCell : public TextFieldCell {
public:
    explicit TextAndButtonCell(QObject* parent = nullptr) : TextFieldCell(parent) {}

    void setButtonAction(SCellButton::Action action) { mButton.mAction = std::move(action); }
    const QImage& getButtonNormalImage() const { return mButton.mNormalImage; }
    void setButtonNormalImage(const QImage& image) { mButton.mNormalImage = image; }
    const QImage& getButtonPressedImage() const { return mButton.mPressedImage; }
    void setButtonPressedImage(const QImage& image) { mButton.mPressedImage = image; }
    const QImage& getButtonOverImage() const { return mButton.mOverImage; }
    void setButtonOverImage(const QImage& image) { mButton.mOverImage = image; }
    bool isButtonPressed() const { return mButton.mIsPressed; }

    // The button's rectangle: right-aligned with a 3-point margin, centred vertically; zero without an image.
    Host::SRect imageRectForBounds(const Host::SRect& frame) const;
    Host::SRect titleRectForBounds(const Host::SRect& frame) const override;
    void drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const override;
    SCellSize cellSize(const SCellContent& content) const override;
    unsigned hitTest(const Host::SPoint& point, const Host::SRect& frame) const override;
    bool trackMouseDown(const Host::SPoint& point, const Host::SRect& frame) override;
    void trackingEnded() override;

    static constexpr double kButtonMargin = 3.0;

private:
    SCellButton mButton;
};

class ImageAndTextAndButtonAndButtonCell : public ImageAndTextCell {
public:
    explicit ImageAndTextAndButtonAndButtonCell(QObject* parent = nullptr) : ImageAndTextCell(parent) {}

    // Button 1 (0) and button 2 (1).
    SCellButton& getButton(int which) { return mButtons[which]; }
    const SCellButton& getButton(int which) const { return mButtons[which]; }
    void setButton1Action(SCellButton::Action action) { mButtons[0].mAction = std::move(action); }
    void setButton2Action(SCellButton::Action action) { mButtons[1].mAction = std::move(action); }

    Host::SRect button1RectForBounds(const Host::SRect& frame) const;
    Host::SRect button2RectForBounds(const Host::SRect& frame) const;
    // Whether a press there acts: on one of the buttons (the rest of the trackable room sends nothing).
    bool isOnButton(const Host::SPoint& point, const Host::SRect& frame) const;
    Host::SRect titleRectForBounds(const Host::SRect& frame) const override;
    void drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const override;
    SCellSize cellSize(const SCellContent& content) const override;
    unsigned hitTest(const Host::SPoint& point, const Host::SRect& frame) const override;
    bool trackMouseDown(const Host::SPoint& point, const Host::SRect& frame) override;
    void trackingEnded() override;

private:
    double buttonWidth(int which) const;

    SCellButton mButtons[2];
};
