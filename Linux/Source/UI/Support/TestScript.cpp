#include "TestScript.h"

#include "CLogServices.h"
#include "CString.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <functional>

namespace {

// How often a waiting step looks again: far below a user's pace, far above the loop's own.
constexpr int kPollMilliseconds = 10;

void sLog(const QString& text)
{
    CLogServices::logMessage(CString("Test script: ") + CString(text.toUtf8().constData()));
}

// What a user can reach: every shown window, or only the modal one while it is up.
bool sIsReachable(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return window->isVisible() && ((modal == nullptr) || (modal == window));
}

QWidget* sFindShownWindow(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (sIsReachable(window) && (window->objectName() == name))
            return window;
    return nullptr;
}

// "WINDOW/VIEW ..." names an item view with a model in a shown window.
QAbstractItemView* sFindShownView(const QString& step)
{
    QWidget* window = sFindShownWindow(step.section(QLatin1Char('/'), 0, 0));
    auto* view = (window != nullptr) ? window->findChild<QAbstractItemView*>(
            step.section(QLatin1Char('/'), 1).section(QLatin1Char(' '), 0, 0)) : nullptr;
    return ((view != nullptr) && (view->model() != nullptr)) ? view : nullptr;
}

// Depth first, as the rows show when every one is open.
QModelIndex sFindRow(const QAbstractItemModel& model, const QModelIndex& parent, const QString& text)
{
    for (int row = 0; row < model.rowCount(parent); row++) {
        QModelIndex index = model.index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == text)
            return index;
        if (QModelIndex found = sFindRow(model, index, text); found.isValid())
            return found;
    }
    return {};
}

QAbstractButton* sFindButton(QWidget* window, const QString& name)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        QString title = button->text().remove(QLatin1Char('&'));
        if (button->isVisible() && button->isEnabled() && ((button->objectName() == name) || (title == name)))
            return button;
    }
    return nullptr;
}

QAbstractButton* sFindShownButton(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (sIsReachable(window))
            if (QAbstractButton* button = sFindButton(window, name))
                return button;
    return nullptr;
}

QFileDialog* sFindShownFilePanel()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<QFileDialog*>(window); (panel != nullptr) && sIsReachable(panel))
            return panel;
    return nullptr;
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

class CTestScriptRunner : public QObject {
public:
    explicit CTestScriptRunner(const QString& script) : QObject(qApp)
    {
        for (const QString& line : script.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                mSteps.push_back(line.trimmed());
        qApp->installEventFilter(this);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { tryStep(); });
        timer->start(kPollMilliseconds);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Paint) && watched->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            QString name = window->objectName();
            if (!name.isEmpty() && !mPainted.contains(name)) {
                mPainted.insert(name);
                // Queued: the paint of every widget of the window is done when it runs.
                QMetaObject::invokeMethod(this, [name] { sLog(name + QStringLiteral(" painted")); },
                        Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    // The step's action, when what it acts on is shown: run from the loop, never inside this timer's call, so that
    // a modal run it starts still lets the next steps come.
    std::function<void()> findAction(const QString& step)
    {
        QString verb = step.section(QLatin1Char(' '), 0, 0);
        QString rest = step.section(QLatin1Char(' '), 1);
        if (verb == QStringLiteral("click")) {
            QPointer<QAbstractButton> button = sFindShownButton(rest);
            if (button != nullptr)
                return [button] { if (button != nullptr) button->click(); };
        } else if (verb == QStringLiteral("choose")) {
            QPointer<QFileDialog> panel = sFindShownFilePanel();
            if (panel != nullptr)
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
        } else if (verb == QStringLiteral("drop")) {
            QPointer<QWidget> window = sFindShownWindow(rest.section(QLatin1Char(' '), 0, 0));
            QString path = rest.section(QLatin1Char(' '), 1);
            if (window != nullptr)
                return [window, path] { if (window != nullptr) sDrop(window, path); };
        } else if (verb == QStringLiteral("close")) {
            QPointer<QWidget> window = sFindShownWindow(rest);
            if (window != nullptr)
                return [window] { if (window != nullptr) window->close(); };
        } else if (verb == QStringLiteral("find")) {
            QAbstractItemView* view = sFindShownView(rest);
            if ((view != nullptr) && sFindRow(*view->model(), QModelIndex(), rest.section(QLatin1Char(' '), 1)).isValid())
                return [] {};
        }
        return {};
    }

    void tryStep()
    {
        if (mNext >= mSteps.size())
            return;
        QString step = mSteps[mNext];
        std::function<void()> action = findAction(step);
        if (!action)
            return;
        mNext++;
        sLog(step);
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
    }

    QStringList mSteps;
    qsizetype mNext = 0;
    QSet<QString> mPainted;
};

} // namespace

void TestScript::installIfAsked()
{
    const char* script = std::getenv("SONARIUM_TEST_SCRIPT");
    if (script != nullptr)
        new CTestScriptRunner(QString::fromUtf8(script));
}
