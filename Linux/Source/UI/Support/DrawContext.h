// Drawing for the interface's own widgets: the operations the views draw with, in view coordinates (origin at the
// top-left corner, y growing downward, points). Three back ends: pixels (over Host::CDrawingContext, which a widget
// paints onto itself), a painter of Qt's drawn on directly (a list's cells), and a recording that stores every
// operation with its coordinates and colours, mapped through the current translation and scale, so that tests
// check geometry without pixels.

#pragma once

#include "GraphicsTypes.h"

#include <memory>
#include <string>
#include <vector>

class CBitmap;
class QImage;
class QColor;
class QPainter;
class QRectF;
class QWidget;

namespace Host {
class CDrawingContext;
class CRasterImage;
}

struct SDrawColor {
    double mRed = 0.0;
    double mGreen = 0.0;
    double mBlue = 0.0;
    double mAlpha = 0.0;

    bool operator==(const SDrawColor& other) const = default;
};

struct SDrawFont {
    std::string mFamily;
    double mPointSize = 10.0;
    bool mIsBold = false;
    // The family's own italic face.
    bool mIsItalic = false;
    // The x shear of a synthesized italic (tan 14 degrees for a family without an italic face); 0 upright.
    double mShear = 0.0;
};

// What saving and restoring keeps: the translation and scale, and the drawing state.
struct SDrawState {
    double mScaleX = 1.0;
    double mScaleY = 1.0;
    double mTranslateX = 0.0;
    double mTranslateY = 0.0;
    SDrawColor mFillColor{0.0, 0.0, 0.0, 1.0};
    SDrawColor mStrokeColor{0.0, 0.0, 0.0, 1.0};
    double mLineWidth = 1.0;
    bool mIsAntialiased = true;

    Host::SPoint map(const Host::SPoint& point) const;
    Host::SRect map(const Host::SRect& rect) const;
};

// The operations; the state (saved and restored as a whole) is the same for every back end.
class DrawContext {
public:
    enum ETextAlignment { kAlignLeft, kAlignRight, kAlignCenter };

    DrawContext();
    virtual ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    void saveState();
    // The first state stays.
    void restoreState();
    void translate(double x, double y);
    void scale(double x, double y);
    void setFillColor(const SDrawColor& color);
    void setStrokeColor(const SDrawColor& color);
    void setLineWidth(double width);
    void setAllowsAntialiasing(bool allows);

    virtual void clipToRect(const Host::SRect& rect) = 0;
    virtual void fillRect(const Host::SRect& rect) = 0;
    virtual void strokeRect(const Host::SRect& rect) = 0;
    // A polyline through the points (two points: a line).
    virtual void strokeLines(const std::vector<Host::SPoint>& points) = 0;
    // Top colour at the rectangle's top edge, bottom colour at its bottom edge.
    virtual void fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top, const SDrawColor& bottom) = 0;
    // The whole image scaled into the rectangle, source-over at full opacity.
    virtual void drawImage(const QImage& image, const Host::SRect& rect) = 0;
    // Text in the font's metrics: its width and line height.
    static Host::SRect measureText(const std::string& text, const SDrawFont& font);
    // Its width alone, for those measuring many texts.
    static double measureTextWidth(const std::string& text, const SDrawFont& font);
    // One line of text in the box, vertically centred, aligned as asked, in the fill colour.
    virtual void drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                          ETextAlignment alignment) = 0;
    // The bitmap's pixels as they are now (not copied), row 0 at the rectangle's top, scaled into it.
    virtual void drawBitmap(const CBitmap& bitmap, const Host::SRect& rect) = 0;

protected:
    const SDrawState& getState() const { return mStates.back(); }
    // What a back end keeps of its own beside the state (the clip).
    virtual void didSaveState() {}
    virtual void didRestoreState() {}

private:
    std::vector<SDrawState> mStates;
};

// Pixels of a picture the size of a widget, drawn onto the widget when done.
class PixelDrawContext : public DrawContext {
public:
    PixelDrawContext(int width, int height);
    ~PixelDrawContext() override;

    void clipToRect(const Host::SRect& rect) override;
    void fillRect(const Host::SRect& rect) override;
    void strokeRect(const Host::SRect& rect) override;
    void strokeLines(const std::vector<Host::SPoint>& points) override;
    void fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top, const SDrawColor& bottom) override;
    void drawImage(const QImage& image, const Host::SRect& rect) override;
    void drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                  ETextAlignment alignment) override;
    void drawBitmap(const CBitmap& bitmap, const Host::SRect& rect) override;

    // The pixels drawn so far.
    QImage getImage() const;
    // Paints what was drawn onto the widget, from inside its paint event.
    void paintOnto(QWidget* widget) const;

protected:
    void didSaveState() override;
    void didRestoreState() override;

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};

// Straight onto a painter that Qt hands out (an item delegate's), in its coordinates: a list's cells then fill and
// lay down no picture of their own, one per cell and paint. The painter's state is as before once the context ends.
class PainterDrawContext : public DrawContext {
public:
    explicit PainterDrawContext(QPainter& painter);
    ~PainterDrawContext() override;

    void clipToRect(const Host::SRect& rect) override;
    void fillRect(const Host::SRect& rect) override;
    void strokeRect(const Host::SRect& rect) override;
    void strokeLines(const std::vector<Host::SPoint>& points) override;
    void fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top, const SDrawColor& bottom) override;
    void drawImage(const QImage& image, const Host::SRect& rect) override;
    void drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                  ETextAlignment alignment) override;
    void drawBitmap(const CBitmap& bitmap, const Host::SRect& rect) override;

protected:
    void didSaveState() override;
    void didRestoreState() override;

private:
    void applyPen();
    bool fillsStrokes() const;
    double getPenWidth() const;
    // In the painter's coordinates.
    void fillPixels(const QRectF& rect, const QColor& color);
    // A rectangle a stroke covers, in the stroke colour.
    void fillStroke(const QRectF& rect);

    QPainter& mPainter;
};

// Stores every operation, geometry in the coordinates of the context's origin (after translation and scale).
class RecordingDrawContext : public DrawContext {
public:
    struct SOperation {
        enum EKind { kFillRect, kStrokeRect, kStrokeLines, kVerticalGradient, kImage, kText, kClip };

        EKind mKind = kFillRect;
        Host::SRect mRect{};
        std::vector<Host::SPoint> mPoints;
        SDrawColor mColor;
        SDrawColor mSecondColor;
        double mLineWidth = 1.0;
        bool mIsAntialiased = true;
        std::string mText;
        SDrawFont mFont;
        ETextAlignment mAlignment = kAlignLeft;
        // Images: their pixel size.
        int mImageWidth = 0;
        int mImageHeight = 0;
    };

    RecordingDrawContext();
    ~RecordingDrawContext() override;

    void clipToRect(const Host::SRect& rect) override;
    void fillRect(const Host::SRect& rect) override;
    void strokeRect(const Host::SRect& rect) override;
    void strokeLines(const std::vector<Host::SPoint>& points) override;
    void fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top, const SDrawColor& bottom) override;
    void drawImage(const QImage& image, const Host::SRect& rect) override;
    void drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                  ETextAlignment alignment) override;
    void drawBitmap(const CBitmap& bitmap, const Host::SRect& rect) override;

    const std::vector<SOperation>& getOperations() const;

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};
