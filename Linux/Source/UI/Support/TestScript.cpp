#include "TestScript.h"

#include "CLogServices.h"
#include "CString.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTextEdit>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// Qt's own entry (QtGui exports it for its test library): a key press is offered to the shortcuts first, as the
// window system's keys are, before it reaches a widget.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                                const QString& text, bool autorep, ushort count);

namespace {

using FAction = std::function<void()>;

// How often a waiting step looks again: far below a user's pace, far above the loop's own.
constexpr int kPollMilliseconds = 10;

// How far into a row's cell a click lands at the most.
constexpr int kRowClickInset = 24;
// A step waiting this long is reported once, with what is shown, for the driver's account of a run that stalls.
constexpr qint64 kReportWaitMilliseconds = 15000;
// The rows an item view's reading and waiting look at: a test's lists are far shorter.
constexpr int kRowLimit = 5000;
// Between a row's text and the column to act on.
const QString kColumnSeparator = QStringLiteral(" @ ");

void sLog(const QString& text)
{
    CLogServices::logMessage(CString("Test script: ") + CString(text.toUtf8().constData()));
}

// A title as a user reads it: without its mnemonic marks and the shortcut text after a tab.
QString sPlainTitle(const QString& title)
{
    return title.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed();
}

// What a user can reach: every shown window, or only the modal one while it is up.
bool sIsReachable(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return window->isVisible() && ((modal == nullptr) || (modal == window));
}

QList<QWidget*> sReachableWindows()
{
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (sIsReachable(window))
            windows.push_back(window);
    return windows;
}

// The window's object name, or its class for a window without one.
QString sWindowName(const QWidget& window)
{
    return window.objectName().isEmpty() ? QString::fromLatin1(window.metaObject()->className()) : window.objectName();
}

QWidget* sFindShownWindow(const QString& name)
{
    for (QWidget* window : sReachableWindows())
        if (window->objectName() == name)
            return window;
    return nullptr;
}

// "WINDOW/NAME REST": a shown widget of that object name in a reachable window (the window itself for its own
// name), and what follows the first space.
struct SAddress {
    QWidget* mWindow = nullptr;
    QWidget* mWidget = nullptr;
    QString mName;
    QString mRest;
};

SAddress sResolve(const QString& argument)
{
    SAddress address;
    QString target = argument.section(QLatin1Char(' '), 0, 0);
    address.mRest = argument.section(QLatin1Char(' '), 1);
    address.mName = target.section(QLatin1Char('/'), 1);
    address.mWindow = sFindShownWindow(target.section(QLatin1Char('/'), 0, 0));
    if (address.mWindow == nullptr)
        return address;
    if (address.mName == address.mWindow->objectName())
        address.mWidget = address.mWindow;
    for (QWidget* widget : address.mWindow->findChildren<QWidget*>(address.mName))
        if (widget->isVisible() && (widget->window() == address.mWindow)) {
            address.mWidget = widget;
            break;
        }
    return address;
}

// Depth first, as the rows show when every one is open; the column's text equals or (not exact) holds the text.
QModelIndex sFindRow(const QAbstractItemModel& model, const QModelIndex& parent, const QString& text, int column,
                     bool isExact, int& budget)
{
    for (int row = 0; (row < model.rowCount(parent)) && (budget-- > 0); row++) {
        QModelIndex index = model.index(row, column, parent);
        QString shown = index.data(Qt::DisplayRole).toString();
        if (isExact ? (shown == text) : shown.contains(text))
            return index;
        if (QModelIndex found = sFindRow(model, model.index(row, 0, parent), text, column, isExact, budget);
                found.isValid())
            return found;
    }
    return {};
}

QModelIndex sFindRow(const QAbstractItemModel& model, const QString& text, int column = 0, bool isExact = true)
{
    int budget = kRowLimit;
    return sFindRow(model, QModelIndex(), text, column, isExact, budget);
}

QHeaderView* sHeaderOf(QAbstractItemView& view)
{
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return tree->header();
    // A table's columns are titled by its horizontal header; its vertical one numbers the rows.
    if (auto* table = qobject_cast<QTableView*>(&view))
        return table->horizontalHeader();
    return view.findChild<QHeaderView*>();
}

// The header's titles of the shown sections, in the order they show.
QStringList sHeaderTitles(QAbstractItemView& view)
{
    QStringList titles;
    QHeaderView* header = sHeaderOf(view);
    if ((header == nullptr) || header->isHidden())
        return titles;
    for (int visual = 0; visual < header->count(); visual++) {
        int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles.push_back(view.model()->headerData(logical, header->orientation()).toString());
    }
    return titles;
}

// The column of a header title; the first for none.
int sColumnTitled(QAbstractItemView& view, const QString& title)
{
    // No title is the first column, not one whose title is empty (a check box's).
    if (title.isEmpty())
        return 0;
    QHeaderView* header = sHeaderOf(view);
    for (int logical = 0; (header != nullptr) && (logical < header->count()); logical++)
        if (view.model()->headerData(logical, header->orientation()).toString() == title)
            return logical;
    return -1;
}

// A row's shown columns' texts, and its children's after it, each line prefixed by its depth.
void sAddRowLines(QAbstractItemView& view, const QModelIndex& parent, const QString& indent, QStringList& lines)
{
    QAbstractItemModel& model = *view.model();
    QHeaderView* header = sHeaderOf(view);
    int columns = model.columnCount(parent);
    for (int row = 0; (row < model.rowCount(parent)) && (lines.size() < kRowLimit); row++) {
        QStringList texts;
        for (int visual = 0; visual < std::max(columns, 1); visual++) {
            int column = (header != nullptr) ? header->logicalIndex(visual) : visual;
            if ((column >= 0) && ((header == nullptr) || !header->isSectionHidden(column) || (visual == 0)))
                texts.push_back(model.index(row, column, parent).data(Qt::DisplayRole).toString());
        }
        lines.push_back(indent + texts.join(QStringLiteral(" | ")));
        sAddRowLines(view, model.index(row, 0, parent), indent + QStringLiteral("> "), lines);
    }
}

int sCountRows(const QAbstractItemModel& model, const QModelIndex& parent)
{
    int count = model.rowCount(parent);
    for (int row = 0, rows = count; (row < rows) && (count < kRowLimit); row++)
        count += sCountRows(model, model.index(row, 0, parent));
    return count;
}

// The first-column texts of an outline's open rows, depth first.
void sAddOpenRows(const QTreeView& tree, const QModelIndex& parent, QStringList& open)
{
    const QAbstractItemModel& model = *tree.model();
    for (int row = 0; (row < model.rowCount(parent)) && (open.size() < kRowLimit); row++) {
        QModelIndex index = model.index(row, 0, parent);
        if (tree.isExpanded(index)) {
            open.push_back(index.data(Qt::DisplayRole).toString());
            sAddOpenRows(tree, index, open);
        }
    }
}

// The text a widget shows of its own; none for a container.
bool sOwnText(const QWidget& widget, QString& text)
{
    if (auto* label = qobject_cast<const QLabel*>(&widget))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(&widget))
        text = sPlainTitle(button->text());
    else if (auto* field = qobject_cast<const QLineEdit*>(&widget))
        text = field->text();
    else if (auto* combo = qobject_cast<const QComboBox*>(&widget))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<const QTextEdit*>(&widget))
        text = edit->toPlainText();
    else if (auto* plain = qobject_cast<const QPlainTextEdit*>(&widget))
        text = plain->toPlainText();
    else if (auto* box = qobject_cast<const QGroupBox*>(&widget))
        text = box->title();
    else
        return false;
    return true;
}

// A widget's text, or its shown descendants' texts joined for a container.
QString sWidgetText(const QWidget& widget)
{
    QString text;
    if (sOwnText(widget, text))
        return text;
    QStringList parts;
    for (QWidget* child : widget.findChildren<QWidget*>())
        if (child->isVisible() && sOwnText(*child, text) && !text.isEmpty())
            parts.push_back(text);
    return parts.join(QStringLiteral(" | "));
}

// The row that shows the text (exactly, or within a longer one) in one of its columns, as a user picks a row out
// by what it shows.
QModelIndex sFindRowShowing(const QAbstractItemModel& model, const QString& text, bool isExact = true)
{
    for (int column = 0; column < model.columnCount(); column++)
        if (QModelIndex found = sFindRow(model, text, column, isExact); found.isValid())
            return found;
    return {};
}

bool sViewShows(QAbstractItemView& view, const QString& text)
{
    if (view.model() == nullptr)
        return false;
    for (const QString& title : sHeaderTitles(view))
        if (title.contains(text))
            return true;
    return sFindRowShowing(*view.model(), text, false).isValid();
}

bool sWindowShows(QWidget& window, const QString& text)
{
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.push_front(&window);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible())
            continue;
        QString shown;
        if (sOwnText(*widget, shown) && shown.contains(text))
            return true;
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); (view != nullptr) && sViewShows(*view, text))
            return true;
    }
    return false;
}

bool sIsAlert(const QWidget& window)
{
    return (qobject_cast<const QMessageBox*>(&window) != nullptr) ||
            window.objectName().contains(QStringLiteral("Alert"), Qt::CaseInsensitive);
}

QWidget* sFindShownAlert(const QString& text = {})
{
    for (QWidget* window : sReachableWindows())
        if (sIsAlert(*window) && (text.isEmpty() || sWindowShows(*window, text)))
            return window;
    return nullptr;
}

QAbstractButton* sFindButton(QWidget* window, const QString& name)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() &&
                ((button->objectName() == name) || (sPlainTitle(button->text()) == name)))
            return button;
    }
    return nullptr;
}

QAbstractButton* sFindShownButton(const QString& name)
{
    for (QWidget* window : sReachableWindows())
        if (QAbstractButton* button = sFindButton(window, name))
            return button;
    return nullptr;
}

// The button clicked, when it is still there.
FAction sClickAction(QAbstractButton* button)
{
    QPointer<QAbstractButton> guard(button);
    return (button != nullptr) ? FAction([guard] { if (guard != nullptr) guard->click(); }) : FAction();
}

QFileDialog* sFindShownFilePanel()
{
    for (QWidget* window : sReachableWindows())
        if (auto* panel = qobject_cast<QFileDialog*>(window))
            return panel;
    return nullptr;
}

// The item at the path of titles among the actions, each menu on the way readied as when it opens.
QAction* sFindMenuItem(QList<QAction*> actions, const QStringList& path)
{
    QAction* found = nullptr;
    for (const QString& title : path) {
        found = nullptr;
        for (QAction* action : actions)
            if (!action->isSeparator() && action->isVisible() && (sPlainTitle(action->text()) == title)) {
                found = action;
                break;
            }
        if (found == nullptr)
            return nullptr;
        actions.clear();
        if (QMenu* menu = found->menu()) {
            Q_EMIT menu->aboutToShow();
            actions = menu->actions();
        }
    }
    return found;
}

QMenuBar* sMenuBarOf(QWidget& window)
{
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        if (bar->window() == &window)
            return bar;
    return nullptr;
}

QAction* sFindWindowMenuItem(QWidget& window, const QString& path)
{
    QMenuBar* bar = sMenuBarOf(window);
    return (bar != nullptr) ? sFindMenuItem(bar->actions(), path.split(QLatin1Char('/'))) : nullptr;
}

// A user reaches a window's menu bar by clicking it, which makes the window the key window: until it is, asked
// for here, the step waits.
bool sIsKeyWindow(QWidget& window)
{
    if (QApplication::activeWindow() == &window)
        return true;
    window.activateWindow();
    return false;
}

QString sMenuItemLine(const QAction& item)
{
    return sPlainTitle(item.text()) + (item.isEnabled() ? QStringLiteral(" (enabled)") : QStringLiteral(" (disabled)"));
}

void sDrop(QWidget* window, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QPointF centre = QPointF(window->width(), window->height()) / 2.0;
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

// What the toolkit does for a real press before delivering it (a sent event is not spontaneous, so it does not):
// the first widget from the one under the pointer up that takes focus by clicks gets it.
void sGiveFocusForClick(QWidget* widget, const QPoint& point)
{
    widget->window()->activateWindow();
    QWidget* under = widget->childAt(point);
    for (QWidget* candidate = (under != nullptr) ? under : widget; candidate != nullptr;
         candidate = candidate->isWindow() ? nullptr : candidate->parentWidget())
        if (candidate->isEnabled() && ((candidate->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)) {
            candidate->setFocus(Qt::MouseFocusReason);
            return;
        }
}

// Presses and releases at the point, twice for a double click, as the window system delivers them.
void sClickAt(QWidget* widget, const QPoint& point, bool isDouble)
{
    sGiveFocusForClick(widget, point);
    QPointer<QWidget> guard(widget);
    QPointF global = widget->mapToGlobal(QPointF(point));
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        if (guard == nullptr)
            return;
        QMouseEvent event(type, QPointF(point), guard->window()->mapFromGlobal(global), global, Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(guard, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (isDouble) {
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

// A press, moves in steps with the button held, and a release, as a user's drag comes.
void sDragFrom(QWidget* widget, const QPoint& from, const QPoint& to)
{
    constexpr int kSteps = 8;
    sGiveFocusForClick(widget, from);
    QPointer<QWidget> guard(widget);
    auto send = [&](QEvent::Type type, const QPoint& point, Qt::MouseButton button, Qt::MouseButtons buttons) {
        if (guard == nullptr)
            return;
        QPointF global = guard->mapToGlobal(QPointF(point));
        QMouseEvent event(type, QPointF(point), guard->window()->mapFromGlobal(global), global, button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(guard, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= kSteps; step++)
        send(QEvent::MouseMove, from + (to - from) * step / kSteps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The offscreen platform has no drag and drop of its own: a row is carried as a drop delivers it, its drag data
// written by the source's model and taken by the target's at the end of its rows.
bool sCarry(QAbstractItemView& source, const QModelIndex& row, QAbstractItemView& target)
{
    source.setCurrentIndex(row);
    std::unique_ptr<QMimeData> data(source.model()->mimeData({row}));
    QAbstractItemModel* model = target.model();
    return (data != nullptr) && (model != nullptr) &&
            model->canDropMimeData(data.get(), Qt::CopyAction, model->rowCount(), 0, QModelIndex()) &&
            model->dropMimeData(data.get(), Qt::CopyAction, model->rowCount(), 0, QModelIndex());
}

// A right-button press and release, as a contextual click comes.
void sContextClickAt(QWidget* widget, const QPoint& point)
{
    QPointer<QWidget> guard(widget);
    QPointF global = widget->mapToGlobal(QPointF(point));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (guard == nullptr)
            return;
        Qt::MouseButtons buttons = (type == QEvent::MouseButtonPress) ? Qt::RightButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(point), guard->window()->mapFromGlobal(global), global, Qt::RightButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(guard, &event);
    }
}

// "X,Y" as fractions of the widget's size; false for other text.
bool sFractionPoint(const QString& text, const QWidget& widget, QPoint& point)
{
    bool isX = false, isY = false;
    double x = text.section(QLatin1Char(','), 0, 0).toDouble(&isX);
    double y = text.section(QLatin1Char(','), 1).toDouble(&isY);
    if (!isX || !isY || !std::isfinite(x) || !std::isfinite(y))
        return false;
    point = QPoint((int) std::lround(std::clamp(x, 0.0, 1.0) * (widget.width() - 1)),
                   (int) std::lround(std::clamp(y, 0.0, 1.0) * (widget.height() - 1)));
    return true;
}

// The text a key types: printable keys and the few controls a field takes, none with a command modifier.
QString sKeyText(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (key) {
        case Qt::Key_Return: return QStringLiteral("\r");
        case Qt::Key_Enter: return QStringLiteral("\r");
        case Qt::Key_Tab: return QStringLiteral("\t");
        case Qt::Key_Backspace: return QStringLiteral("\b");
        case Qt::Key_Escape: return QStringLiteral("\x1b");
        default: break;
    }
    if ((key < Qt::Key_Space) || (key > 0xffff))
        return {};
    QChar character(key);
    return QString((modifiers & Qt::ShiftModifier) ? character.toUpper() : character.toLower());
}

// Where keys go: the open pop-up's focus, or the focus widget, or the active window, as the toolkit's own key
// dispatch finds it.
QWidget* sKeyReceiver()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return (popup->focusWidget() != nullptr) ? popup->focusWidget() : popup;
    QWidget* active = QApplication::activeWindow();
    if ((active == nullptr) || !sIsReachable(active))
        return nullptr;
    return (QApplication::focusWidget() != nullptr) ? QApplication::focusWidget() : active;
}

void sPressKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QPointer<QWidget> receiver = sKeyReceiver();
    if (receiver == nullptr)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    if (!qt_sendShortcutOverrideEvent(receiver, press.timestamp(), key, modifiers, text, false, 1))
        QApplication::sendEvent(receiver, &press);
    if (receiver != nullptr) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(receiver, &release);
    }
}

// The window to type into, activated first when the windows have none active (offscreen, a window shown by the
// program is not always made active).
bool sHasKeyReceiver()
{
    if (sKeyReceiver() != nullptr)
        return true;
    QList<QWidget*> windows = sReachableWindows();
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->activateWindow();
    else if (!windows.isEmpty())
        windows.front()->activateWindow();
    return false;
}

// A combo box's item, a pop-up button's menu item or a tab view's tab, chosen as a user does.
FAction sPickAction(QWidget* widget, const QString& item)
{
    QPointer<QWidget> guard(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        int index = combo->findText(item);
        if ((index >= 0) && combo->isEnabled())
            return [guard, index] {
                if (auto* combo = qobject_cast<QComboBox*>(guard.data())) {
                    combo->setCurrentIndex(index);
                    Q_EMIT combo->activated(index);
                    Q_EMIT combo->textActivated(combo->itemText(index));
                }
            };
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int index = 0; index < tabs->count(); index++)
            if ((sPlainTitle(tabs->tabText(index)) == item) && tabs->isTabEnabled(index))
                return [guard, index] {
                    if (auto* tabs = qobject_cast<QTabWidget*>(guard.data()))
                        tabs->setCurrentIndex(index);
                };
    } else if (auto* button = qobject_cast<QPushButton*>(widget); (button != nullptr) && (button->menu() != nullptr)) {
        Q_EMIT button->menu()->aboutToShow();
        QPointer<QAction> action = sFindMenuItem(button->menu()->actions(), item.split(QLatin1Char('/')));
        if ((action != nullptr) && action->isEnabled() && button->isEnabled())
            return [action] { if (action != nullptr) action->trigger(); };
    }
    return {};
}

void sAddMenuLines(QMenu& menu, const QString& name, QStringList& lines)
{
    Q_EMIT menu.aboutToShow();
    for (QAction* child : menu.actions())
        if (!child->isSeparator() && child->isVisible())
            lines.push_back(name + QStringLiteral(" item = ") + sMenuItemLine(*child));
}

// The lines a reading logs.
QStringList sReadLines(QWidget* window, QWidget* widget, const QString& name)
{
    QStringList lines;
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); (view != nullptr) && (view->model() != nullptr)) {
        lines.push_back(QStringLiteral("%1 = %2 rows").arg(name).arg(sCountRows(*view->model(), QModelIndex())));
        lines.push_back(name + QStringLiteral(" header = ") + sHeaderTitles(*view).join(QStringLiteral(" | ")));
        QStringList rows;
        sAddRowLines(*view, QModelIndex(), QString(), rows);
        for (const QString& row : rows)
            lines.push_back(name + QStringLiteral(" row = ") + row);
        if (auto* tree = qobject_cast<QTreeView*>(view)) {
            QStringList open;
            sAddOpenRows(*tree, QModelIndex(), open);
            lines.push_back(name + QStringLiteral(" open = ") + open.join(QStringLiteral(" | ")));
        }
    } else if (widget != nullptr) {
        lines.push_back(name + QStringLiteral(" = ") + sWidgetText(*widget));
        if (!widget->toolTip().isEmpty())
            lines.push_back(name + QStringLiteral(" toolTip = ") + widget->toolTip());
        // A window's frame, its title bar included, and the free part of its screen.
        if (widget->isWindow() && (widget->screen() != nullptr))
            for (auto [what, rect] : {std::pair{QStringLiteral(" frame = "), widget->frameGeometry()},
                                      std::pair{QStringLiteral(" screen = "), widget->screen()->availableGeometry()}})
                lines.push_back(name + what + QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y())
                                                       .arg(rect.width()).arg(rect.height()));
        // The choices of a pop-up.
        if (auto* button = qobject_cast<QPushButton*>(widget); (button != nullptr) && (button->menu() != nullptr))
            sAddMenuLines(*button->menu(), name, lines);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int index = 0; index < combo->count(); index++)
                lines.push_back(name + QStringLiteral(" item = ") + combo->itemText(index));
    } else if (QAction* item = sFindWindowMenuItem(*window, name)) {
        if (!sIsKeyWindow(*window))
            return {};
        lines.push_back(name + QStringLiteral(" = ") + sMenuItemLine(*item));
        if (QMenu* menu = item->menu())
            sAddMenuLines(*menu, name, lines);
    }
    return lines;
}

// Every shown window's picture, named by the journey, the moment and the window.
void sSnap(const QString& name)
{
    QString folder = qEnvironmentVariable("SONARIUM_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString journey = qEnvironmentVariable("SONARIUM_JOURNEY", QStringLiteral("journey"));
    QSet<QString> taken;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || (qobject_cast<QMenu*>(window) != nullptr))
            continue;
        QString windowName = sWindowName(*window);
        QString unique = windowName;
        for (int index = 2; taken.contains(unique); index++)
            unique = windowName + QString::number(index);
        taken.insert(unique);
        window->grab().save(folder + QLatin1Char('/') + journey + QLatin1Char('-') + name + QLatin1Char('-') +
                            unique + QStringLiteral(".png"));
    }
}

QString sAlertLine(QWidget& alert)
{
    if (auto* box = qobject_cast<QMessageBox*>(&alert)) {
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons.push_back(sPlainTitle(button->text()));
        return box->text() + QStringLiteral(" / ") + box->informativeText() + QStringLiteral(" [") +
                buttons.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return sWidgetText(alert);
}

class CTestScriptRunner : public QObject {
public:
    explicit CTestScriptRunner(const QString& script) : QObject(qApp)
    {
        for (const QString& line : script.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                mSteps.push_back(line.trimmed());
        qApp->installEventFilter(this);
        // Never removed: the runner lasts as long as the run's log.
        CLogServices::addMessageProc(sNoteMessage, this);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { tryStep(); });
        timer->start(kPollMilliseconds);
        mWaiting.start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Paint) && watched->isWidgetType())
            notePainted(static_cast<QWidget*>(watched)->window());
        // An alert hidden may be deleted, and a later one made where it was.
        if ((event->type() == QEvent::Hide) && watched->isWidgetType())
            mAlertsSeen.remove(static_cast<QWidget*>(watched));
        return false;
    }

private:
    // From any thread that logs.
    static void sNoteMessage(const CString& text, void* userData)
    {
        auto* runner = static_cast<CTestScriptRunner*>(userData);
        QString line = QString::fromUtf8(text.getCString().getBytes());
        // The script's own lines name the texts it waits for.
        if (line.startsWith(QStringLiteral("Test script: ")))
            return;
        std::lock_guard lock(runner->mMessagesLock);
        runner->mMessages.push_back(line);
    }

    void notePainted(QWidget* window)
    {
        QString name = window->objectName();
        if (!name.isEmpty() && !mPainted.contains(name)) {
            mPainted.insert(name);
            // Queued: the paint of every widget of the window is done when it runs.
            QMetaObject::invokeMethod(this, [name] { sLog(name + QStringLiteral(" painted")); },
                    Qt::QueuedConnection);
        }
        if (sIsAlert(*window) && !mAlertsSeen.contains(window)) {
            mAlertsSeen.insert(window);
            QPointer<QWidget> alert(window);
            QMetaObject::invokeMethod(this, [alert] {
                if (alert != nullptr)
                    sLog(QStringLiteral("alert shown: ") + sAlertLine(*alert));
            }, Qt::QueuedConnection);
        }
    }

    // A step's action, when what it acts on is shown: run from the loop, never inside this timer's call, so that
    // a modal run it starts still lets the next steps come. Nothing while it is not yet possible.
    FAction findAction(const QString& verb, const QString& rest)
    {
        using FFinder = FAction (CTestScriptRunner::*)(const QString&);
        static const QHash<QString, FFinder> sFinders = {
                {QStringLiteral("click"), &CTestScriptRunner::findClick},
                {QStringLiteral("dclick"), &CTestScriptRunner::findDoubleClick},
                {QStringLiteral("select"), &CTestScriptRunner::findSelect},
                {QStringLiteral("pick"), &CTestScriptRunner::findPick},
                {QStringLiteral("menu"), &CTestScriptRunner::findMenu},
                {QStringLiteral("type"), &CTestScriptRunner::findType},
                {QStringLiteral("key"), &CTestScriptRunner::findKey},
                {QStringLiteral("choose"), &CTestScriptRunner::findChoose},
                {QStringLiteral("drop"), &CTestScriptRunner::findDrop},
                {QStringLiteral("drag"), &CTestScriptRunner::findDrag},
                {QStringLiteral("carry"), &CTestScriptRunner::findCarry},
                {QStringLiteral("context"), &CTestScriptRunner::findContext},
                {QStringLiteral("popup"), &CTestScriptRunner::findPopup},
                {QStringLiteral("find"), &CTestScriptRunner::findFind},
                {QStringLiteral("wait"), &CTestScriptRunner::findWait},
                {QStringLiteral("logged"), &CTestScriptRunner::findLogged},
                {QStringLiteral("exists"), &CTestScriptRunner::findExists},
                {QStringLiteral("pixel"), &CTestScriptRunner::findPixel},
                {QStringLiteral("alert"), &CTestScriptRunner::findAlert},
                {QStringLiteral("answer"), &CTestScriptRunner::findAnswer},
                {QStringLiteral("read"), &CTestScriptRunner::findRead},
                {QStringLiteral("snap"), &CTestScriptRunner::findSnap},
                {QStringLiteral("shown"), &CTestScriptRunner::findShown},
                {QStringLiteral("gone"), &CTestScriptRunner::findGone},
                {QStringLiteral("close"), &CTestScriptRunner::findClose},
                {QStringLiteral("disclose"), &CTestScriptRunner::findDisclose}};
        auto finder = sFinders.find(verb);
        return (finder != sFinders.end()) ? (this->*finder.value())(rest) : FAction();
    }

    FAction findClick(const QString& rest)
    {
        if (!rest.contains(QLatin1Char('/')))
            return sClickAction(sFindShownButton(rest));
        SAddress address = sResolve(rest);
        QPointer<QWidget> widget = address.mWidget;
        if ((widget == nullptr) || !widget->isEnabled())
            return {};
        if (auto* button = qobject_cast<QAbstractButton*>(widget.data()))
            return sClickAction(button);
        return [widget] { if (widget != nullptr) sClickAt(widget, widget->rect().center(), false); };
    }

    enum class ERowClick { kSingle, kDouble, kDisclosure };

    FAction findRowClick(const QString& rest, ERowClick click)
    {
        SAddress address = sResolve(rest);
        auto* view = qobject_cast<QAbstractItemView*>(address.mWidget);
        if ((view == nullptr) || (view->model() == nullptr) || !view->isEnabled())
            return {};
        QString text = address.mRest.section(kColumnSeparator, 0, 0);
        int column = sColumnTitled(*view, address.mRest.section(kColumnSeparator, 1));
        QPersistentModelIndex index = (column >= 0) ? sFindRowShowing(*view->model(), text) : QModelIndex();
        if (!index.isValid())
            return {};
        QPointer<QAbstractItemView> guard(view);
        return [guard, index, column, click] {
            if ((guard == nullptr) || !index.isValid())
                return;
            QModelIndex cell = index.sibling(index.row(), (click == ERowClick::kDisclosure) ? 0 : column);
            auto* tree = qobject_cast<QTreeView*>(guard.data());
            if (tree != nullptr)
                for (QModelIndex parent = cell.parent(); parent.isValid(); parent = parent.parent())
                    tree->expand(parent);
            guard->scrollTo(cell);
            QRect rect = guard->visualRect(cell);
            // The triangle sits in the indentation left of the row's first cell. Any other click lands near the
            // start of the cell, where its picture and text are, as a user aims: a name cell's buttons sit at its
            // far end.
            int x = ((click == ERowClick::kDisclosure) && (tree != nullptr)) ?
                    rect.left() - tree->indentation() / 2 : rect.left() + std::min(rect.width() / 4, kRowClickInset);
            sClickAt(guard->viewport(), QPoint(x, rect.center().y()), click == ERowClick::kDouble);
        };
    }

    FAction findDoubleClick(const QString& rest) { return findRowClick(rest, ERowClick::kDouble); }

    FAction findSelect(const QString& rest) { return findRowClick(rest, ERowClick::kSingle); }

    FAction findDisclose(const QString& rest) { return findRowClick(rest, ERowClick::kDisclosure); }

    FAction findPick(const QString& rest)
    {
        SAddress address = sResolve(rest);
        return (address.mWidget != nullptr) ? sPickAction(address.mWidget, address.mRest) : FAction();
    }

    FAction findMenu(const QString& rest)
    {
        QWidget* window = sFindShownWindow(rest.section(QLatin1Char(' '), 0, 0));
        QPointer<QAction> item = (window != nullptr) ? sFindWindowMenuItem(*window, rest.section(QLatin1Char(' '), 1)) :
                                                       nullptr;
        if ((item == nullptr) || !item->isEnabled() || (item->menu() != nullptr) || !sIsKeyWindow(*window))
            return {};
        return [item] { if (item != nullptr) item->trigger(); };
    }

    FAction findType(const QString& rest)
    {
        if (!sHasKeyReceiver() || (QApplication::focusWidget() == nullptr))
            return {};
        return [rest] {
            for (QChar character : rest)
                sPressKey(character.toUpper().unicode(), Qt::NoModifier, QString(character));
        };
    }

    FAction findKey(const QString& rest)
    {
        QKeySequence sequence = QKeySequence::fromString(rest, QKeySequence::PortableText);
        if (sequence.isEmpty() || !sHasKeyReceiver())
            return {};
        return [sequence] {
            for (int index = 0; index < sequence.count(); index++) {
                QKeyCombination combination = sequence[index];
                int key = combination.key();
                sPressKey(key, combination.keyboardModifiers(), sKeyText(key, combination.keyboardModifiers()));
            }
        };
    }

    FAction findChoose(const QString& rest)
    {
        QPointer<QFileDialog> panel = sFindShownFilePanel();
        if (panel == nullptr)
            return {};
        return [panel, rest] {
            if (panel == nullptr)
                return;
            // Typed in full into the name field, as a user may: the panel takes a file and a folder alike,
            // wherever it shows.
            if (auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->setText(rest);
            // Confirmed as its button does: through the dialog's own accept.
            static_cast<QDialog*>(panel.data())->accept();
        };
    }

    FAction findDrag(const QString& rest)
    {
        SAddress address = sResolve(rest);
        QPointer<QWidget> widget = address.mWidget;
        QPoint from, to;
        if ((widget == nullptr) || !widget->isEnabled() ||
                !sFractionPoint(address.mRest.section(QLatin1Char(' '), 0, 0), *widget, from) ||
                !sFractionPoint(address.mRest.section(QLatin1Char(' '), 1, 1), *widget, to))
            return {};
        return [widget, from, to] { if (widget != nullptr) sDragFrom(widget, from, to); };
    }

    FAction findCarry(const QString& rest)
    {
        SAddress source = sResolve(rest.section(QStringLiteral(" -> "), 0, 0));
        SAddress target = sResolve(rest.section(QStringLiteral(" -> "), 1));
        auto* view = qobject_cast<QAbstractItemView*>(source.mWidget);
        auto* onto = qobject_cast<QAbstractItemView*>(target.mWidget);
        if ((view == nullptr) || (view->model() == nullptr) || (onto == nullptr) || !onto->isEnabled())
            return {};
        QPersistentModelIndex index = sFindRowShowing(*view->model(), source.mRest);
        if (!index.isValid())
            return {};
        QPointer<QAbstractItemView> from(view), to(onto);
        return [from, to, index] {
            if ((from != nullptr) && (to != nullptr) && index.isValid() && !sCarry(*from, index, *to))
                sLog(QStringLiteral("carry refused"));
        };
    }

    FAction findContext(const QString& rest)
    {
        SAddress address = sResolve(rest);
        QPointer<QWidget> widget = address.mWidget;
        QPoint point;
        if ((widget == nullptr) || !widget->isEnabled() || !sFractionPoint(address.mRest, *widget, point))
            return {};
        return [widget, point] { if (widget != nullptr) sContextClickAt(widget, point); };
    }

    FAction findPopup(const QString& rest)
    {
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QPointer<QAction> item = (menu != nullptr) ? sFindMenuItem(menu->actions(), rest.split(QLatin1Char('/'))) :
                                                     nullptr;
        if ((item == nullptr) || !item->isEnabled() || (item->menu() != nullptr))
            return {};
        return [menu, item] {
            if (menu != nullptr)
                menu->hide();
            if (item != nullptr)
                item->trigger();
        };
    }

    FAction findDrop(const QString& rest)
    {
        QPointer<QWidget> window = sFindShownWindow(rest.section(QLatin1Char(' '), 0, 0));
        QString path = rest.section(QLatin1Char(' '), 1);
        if (window == nullptr)
            return {};
        return [window, path] { if (window != nullptr) sDrop(window, path); };
    }

    FAction findFind(const QString& rest)
    {
        SAddress address = sResolve(rest);
        auto* view = qobject_cast<QAbstractItemView*>(address.mWidget);
        if ((view == nullptr) || (view->model() == nullptr) || !sFindRowShowing(*view->model(), address.mRest).isValid())
            return {};
        return [] {};
    }

    FAction findWait(const QString& rest)
    {
        for (QWidget* window : sReachableWindows())
            if (sWindowShows(*window, rest))
                return [] {};
        return {};
    }

    FAction findLogged(const QString& rest)
    {
        std::lock_guard lock(mMessagesLock);
        for (const QString& line : mMessages)
            if (line.contains(rest))
                return [] {};
        return {};
    }

    FAction findExists(const QString& rest)
    {
        return QFileInfo::exists(rest) ? FAction([] {}) : FAction();
    }

    // What the screen shows there: the window's paint at that point of the widget, as a grab of the window reads it.
    FAction findPixel(const QString& rest)
    {
        SAddress address = sResolve(rest);
        QPointer<QWidget> widget = address.mWidget;
        QPoint point;
        if ((widget == nullptr) || !sFractionPoint(address.mRest, *widget, point))
            return {};
        return [widget, point, rest] {
            if (widget == nullptr)
                return;
            // From the window's picture: a view may leave its background to the view under it.
            QWidget* window = widget->window();
            QImage picture = window->grab().toImage();
            QPoint pixel = widget->mapTo(window, point) * picture.devicePixelRatio();
            sLog(QStringLiteral("pixel ") + rest.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('/'), 1) +
                 QStringLiteral(" = ") + picture.pixelColor(pixel).name());
        };
    }

    FAction findAlert(const QString& rest)
    {
        QPointer<QWidget> alert = sFindShownAlert(rest);
        if (alert == nullptr)
            return {};
        return [alert] {
            if (alert != nullptr)
                sLog(QStringLiteral("alert = ") + sAlertLine(*alert));
        };
    }

    FAction findAnswer(const QString& rest)
    {
        QWidget* alert = sFindShownAlert();
        return sClickAction((alert != nullptr) ? sFindButton(alert, rest) : nullptr);
    }

    FAction findRead(const QString& rest)
    {
        SAddress address = sResolve(rest);
        if (address.mWindow == nullptr)
            return {};
        // A menu path may hold spaces: without a widget of that name the whole rest names it.
        QString name = (address.mWidget != nullptr) ? address.mName : rest.section(QLatin1Char('/'), 1);
        QStringList lines = sReadLines(address.mWindow, address.mWidget, name);
        if (lines.isEmpty())
            return {};
        return [lines] {
            for (const QString& line : lines)
                sLog(QStringLiteral("read ") + line);
        };
    }

    FAction findSnap(const QString& rest)
    {
        return [rest] { sSnap(rest); };
    }

    FAction findShown(const QString& rest)
    {
        return (sFindShownWindow(rest) != nullptr) ? FAction([] {}) : FAction();
    }

    FAction findGone(const QString& rest)
    {
        return (sFindShownWindow(rest) == nullptr) ? FAction([] {}) : FAction();
    }

    FAction findClose(const QString& rest)
    {
        QPointer<QWidget> window = sFindShownWindow(rest);
        return (window != nullptr) ? FAction([window] { if (window != nullptr) window->close(); }) : FAction();
    }

    void tryStep()
    {
        if (mNext >= mSteps.size())
            return;
        QString step = mSteps[mNext];
        FAction action = findAction(step.section(QLatin1Char(' '), 0, 0), step.section(QLatin1Char(' '), 1));
        if (!action) {
            reportLongWait(step);
            return;
        }
        mNext++;
        mWaiting.restart();
        mIsWaitReported = false;
        sLog(step);
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
        if (mNext == mSteps.size())
            QMetaObject::invokeMethod(this, [] { sLog(QStringLiteral("all steps taken")); }, Qt::QueuedConnection);
    }

    void reportLongWait(const QString& step)
    {
        if (mIsWaitReported || (mWaiting.elapsed() < kReportWaitMilliseconds))
            return;
        mIsWaitReported = true;
        QStringList shown;
        for (QWidget* window : sReachableWindows())
            shown.push_back(sWindowName(*window));
        sLog(QStringLiteral("still waiting to take: ") + step + QStringLiteral("; reachable: ") +
             shown.join(QStringLiteral(", ")));
    }

    QStringList mSteps;
    qsizetype mNext = 0;
    QSet<QString> mPainted;
    QSet<QWidget*> mAlertsSeen;
    QElapsedTimer mWaiting;
    bool mIsWaitReported = false;
    std::mutex mMessagesLock;
    QStringList mMessages;
};

} // namespace

void TestScript::installIfAsked()
{
    const char* script = std::getenv("SONARIUM_TEST_SCRIPT");
    if (script != nullptr)
        new CTestScriptRunner(QString::fromUtf8(script));
}
