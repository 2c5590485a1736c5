// An editable vertical list of parameter rows, each with a remove button, and an add button below them: the window
// grows and shrinks by one row height, its top edge fixed, as rows come and go, and the last row can never be
// removed. Rows are 28 points high, first at the top, with the add button's strip below the last.

#pragma once

#include "DrawContext.h"

#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;
class ParameterViewListView;

// A row: its own controls lie left of its remove button, in its content bounds.
class ParameterView : public QWidget {
public:
    explicit ParameterView(QWidget* parent = nullptr);
    ~ParameterView() override;

    // The row's frame less the remove button's 32 points.
    QRect getContentBounds() const;
    QToolButton* getRemoveButton() const { return mMinusButton; }
    // The remove button calls the action with the row (its represented object).
    void setRemoveTarget(std::function<void(ParameterView& row)> action);
    void setRemoveEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* mMinusButton;
    std::function<void(ParameterView& row)> mRemoveAction;
};

class ParameterViewListViewDelegate {
public:
    virtual ~ParameterViewListViewDelegate() = default;

    // A new row for one the user adds; the list owns it.
    virtual ParameterView* parameterViewForNewRow(ParameterViewListView& list) = 0;
};

class ParameterViewListView : public QWidget {
public:
    static constexpr int kRowHeight = 28;

    explicit ParameterViewListView(QWidget* parent = nullptr);

    ParameterViewListViewDelegate* getDelegate() const { return mDelegate; }
    void setDelegate(ParameterViewListViewDelegate* delegate) { mDelegate = delegate; }
    QToolButton* getAddButton() const { return mPlusButton; }

    void addParameter();
    void removeParameter(ParameterView& row);
    void addParameterView(ParameterView* row, bool showResize);
    // The row goes (deleted later: its own button may have asked).
    void removeParameterView(ParameterView* row, bool showResize);
    // Makes the list (n + 1) rows high by growing or shrinking its window, the window's top edge in place.
    void resizeWindowToTargetParameterCount(int count, bool showResize);
    const std::vector<ParameterView*>& getParameterViewsArray() const { return mParameterViewsArray; }
    void setParameterViewsArray(const std::vector<ParameterView*>& rows);

    // Strips of one row height from the top, in the palette's alternating row colours, down past the bottom.
    void draw(DrawContext& context) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRows();

    ParameterViewListViewDelegate* mDelegate = nullptr;
    std::vector<ParameterView*> mParameterViewsArray;
    QToolButton* mPlusButton;
};
