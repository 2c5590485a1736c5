/*
 * Corrects requested frames to a minimum height before they become widget geometry, turns line
 * edit signals into begin, change and end calls, and shows a path as a row of buttons. The path
 * control rebuilds its buttons from the stored components, and a click comes back as an index into
 * that same list.
 */
#include "LayoutViews.h"

#include "CWorkspace.h"
#include "ViewGeometry.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

void QFConstrainedView::setFrame(const QRect& frame)
{
    QRect constrained = frame;
    // A negative minimum switches the rule off. Setting the height of a QRect keeps its top, so
    // the view grows downwards.
    if ((mininmumHeight >= 0.0) && (frame.height() <= mininmumHeight))
        constrained.setHeight((int) mininmumHeight);
    setGeometry(constrained);
}

void QFTabView::sConstrain(double& y, double& height, double minimumHeight, double maximumY)
{
    if (minimumHeight <= 0.0)
        return;
    if (height < minimumHeight) {
        // The top edge stays put: y 10, height 30 and minimum 50 give y -10 and height 50, with
        // the top still at 40.
        y -= minimumHeight - height;
        height = minimumHeight;
    } else if ((y < maximumY) && (height > minimumHeight)) {
        // Here top is the y that leaves just the minimum below the fixed top edge. With y 0,
        // height 100 and minimum 40 it is 60: a maximumY of 80 gives y 60, height 40; a maximumY
        // of 50 gives y 50, height 50.
        double top = y + height - minimumHeight;
        if (top <= maximumY) {
            y = top;
            height = minimumHeight;
        } else {
            y = maximumY;
            height = minimumHeight + (top - maximumY);
        }
    }
}

void QFTabView::setFrame(const QRect& frame)
{
    // Without a parent, the frame's own bottom edge stands in for the parent's height.
    double parentHeight = (parentWidget() != nullptr) ? parentWidget()->height() : (frame.y() + frame.height());
    Host::SRect bottomUp = ViewGeometry::fromBottomUp({(double) frame.x(), (double) frame.y(), (double) frame.width(),
            (double) frame.height()}, parentHeight);
    sConstrain(bottomUp.mY, bottomUp.mHeight, minimumHeight, maximumY);
    // The same mapping takes it back: the top edge is where it was asked to be.
    Host::SRect constrained = ViewGeometry::fromBottomUp(bottomUp, parentHeight);
    setGeometry((int) constrained.mX, (int) constrained.mY, (int) constrained.mWidth, (int) constrained.mHeight);
}

QFTextField::QFTextField(QWidget* parent) : QLineEdit(parent)
{
    // textEdited comes from the user's typing and not from setText, so filling the field in code
    // does not begin an edit.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!mIsEditing) {
            mIsEditing = true;
            didBeginEditingProc();
        }
        didChangeProc(text);
    });
    // editingFinished also comes when nothing was typed, and can come again on focus loss after
    // Return; the flag lets one end through per begin.
    QObject::connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!mIsEditing)
            return;
        mIsEditing = false;
        didEndEditingProc();
    });
}

QFPathControl::QFPathControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
}

void QFPathControl::setPath(const std::string& path)
{
    std::vector<SComponent> components;
    // Starts past the leading slash. "/usr//lib" gives "usr" at "/usr" and "lib" at "/usr//lib";
    // the empty piece between the slashes is skipped, and "/" gives no components.
    size_t start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        size_t end = (slash == std::string::npos) ? path.size() : slash;
        if (end > start)
            components.push_back({QString::fromStdString(path.substr(start, end - start)), path.substr(0, end)});
        start = end + 1;
    }
    setComponents(path, components);
}

void QFPathControl::setComponents(const std::string& path, const std::vector<SComponent>& components)
{
    // Panes show their settings again after every change; the same path keeps its buttons (and their focus).
    if ((path == mPath) && (components == mComponents))
        return;
    mPath = path;
    mComponents = components;
    QLayout* row = layout();
    // The last layout item is the stretch from the constructor, which keeps the buttons to the
    // left. Taking an item out deletes neither it nor its widget, so both are deleted here.
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (size_t i = 0; i < mComponents.size(); i++) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("pathComponent%1").arg(i));
        button->setText(mComponents[i].mTitle);
        button->setAutoRaise(true);
        QObject::connect(button, &QToolButton::clicked, this, [this, i] { handleActionWithSender((int) i); });
        static_cast<QHBoxLayout*>(row)->insertWidget((int) i, button);
    }
}

void QFPathControl::handleActionWithSender(int componentIndex)
{
    bool hasComponent = (componentIndex >= 0) && (componentIndex < (int) mComponents.size());
    // A component without a location, or index -1, falls through to reporting the whole path.
    if (hasComponent && mComponents[(size_t) componentIndex].mPath.has_value()) {
        Host::CWorkspace::openItem(*mComponents[(size_t) componentIndex].mPath);
        return;
    }
    if (!mPath.empty())
        urlUpdatedProc(mPath);
}
