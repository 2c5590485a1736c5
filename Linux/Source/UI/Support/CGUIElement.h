// A drawing and hit-testing object that knows no widget: a view owns one, hands it a drawing context and the
// rectangle to draw into, and passes it mouse positions. It receives events as any handler does.

#pragma once

#include "CEventHandler.h"
#include "GraphicsTypes.h"

class DrawContext;

struct SGUISize {
    double mWidth = 0.0;
    double mHeight = 0.0;
};

class CGUIElement : public CEventHandler {
public:
    // Bounds in the caller's coordinates, y downward.
    virtual void draw(DrawContext& context, const Host::SRect& bounds) = 0;
    // The element's full size.
    virtual SGUISize getSize() const = 0;
    virtual void resizeBy(double widthChange, double heightChange) = 0;
};
