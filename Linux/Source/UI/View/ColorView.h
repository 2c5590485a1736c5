// A plain view filled with one colour, or with nothing (what lies behind it shows).

#pragma once

#include "DrawContext.h"

#include <QWidget>

#include <optional>

class ColorView : public QWidget {
public:
    explicit ColorView(QWidget* parent = nullptr);

    const std::optional<SDrawColor>& getColor() const { return mColor; }
    // Marks the whole view for redisplay.
    void setColor(const std::optional<SDrawColor>& color);

    // Fills the part of the dirty rectangle inside the view's bounds.
    void draw(DrawContext& context, const Host::SRect& dirtyRect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SDrawColor> mColor;
};
