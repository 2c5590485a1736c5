/*
 * Keeps a read-only text window for messages and lets free functions write to it through one
 * shared pointer. The constructor sets that pointer once the window is built, and the destructor
 * clears it. Warnings and errors go through sAddPrefixedLine(), which drops them while no
 * controller exists, and otherwise appends the line and brings the window up. addMessage() on its
 * own appends without showing the window.
 */
#include "LogWindowController.h"

#include "CString.h"
#include "MenuAdditions.h"
#include "QFWindow.h"
#include "StringsTable.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Refers to the controller made last and does not own it.
LogWindowController* sShared = nullptr;

QString sText(const char* key)
{
    return QString::fromStdString(StringsTable::get(LogWindowController::kStringsTable).getString(std::string(key)));
}

void sAddPrefixedLine(const char* prefixKey, const CString& text)
{
    if (sShared == nullptr)
        return;
    sShared->addMessage(CString(sText(prefixKey).toUtf8().constData()) + text);
    QFWindow& window = sShared->getWindow();
    window.show();
    // There is no activateWindow() here, so a log that is already open comes forward without
    // asking for the keyboard focus.
    window.raise();
}

} // namespace

LogWindowController::LogWindowController(const QString& nibName) :
    mWindow(new QFWindow(nullptr, Qt::Window)), mTextView(new QPlainTextEdit(mWindow))
{
    mWindow->setObjectName(nibName);
    mWindow->setWindowTitle(sText("windowTitle"));
    mTextView->setObjectName(QStringLiteral("textView"));
    mTextView->setReadOnly(true);
    mTextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new QVBoxLayout(mWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mTextView);
    mWindow->resize(560, 320);
    mWindow->awakeFromNib();
    mWindow->setMenuValidator(this);
    sShared = this;
}

LogWindowController::~LogWindowController()
{
    // If a newer controller has taken over the pointer, the end of an older one must not clear it.
    if (sShared == this)
        sShared = nullptr;
    delete mWindow;
}

LogWindowController* LogWindowController::getShared()
{
    return sShared;
}

void LogWindowController::setupMenuItemWithTitle(const QString& itemTitle, const QString& menuTitle,
                                                 QWidget& mainMenu)
{
    QMenu* menu = nullptr;
    QAction* item = NSMenuAdditions::itemWithTitleInMenuWithTitle(mainMenu, menuTitle, itemTitle, &menu);
    if (item == nullptr)
        return;
    NSMenuItemAdditions::setTarget(*item, [this](QAction&) { toggleLogWindowShowHide(); },
                                   QString::fromLatin1(kToggleAction));
    QObject::connect(menu, &QMenu::aboutToShow, item, [this, item] { validateMenuItem(*item); });
    // Gives the item its title now, before the menu is first opened.
    validateMenuItem(*item);
}

void LogWindowController::toggleLogWindowShowHide()
{
    mWindow->setVisible(!mWindow->isVisible());
}

bool LogWindowController::validateMenuItem(QAction& item)
{
    if (item.objectName() != QLatin1String(kToggleAction))
        return false;
    item.setText(sText(mWindow->isVisible() ? "hideLogWindowMenuItemTitle" : "showLogWindowMenuItemTitle"));
    return true;
}

void LogWindowController::clear()
{
    mTextView->clear();
}

void LogWindowController::addMessage(const CString& text)
{
    // The scroll state has to be read before the insertion, which changes the range. A view at 40
    // of 40 follows the new line to the end, while one scrolled back to 25 stays there.
    QScrollBar& scroller = *mTextView->verticalScrollBar();
    bool hadScroller = scroller.maximum() > scroller.minimum();
    bool wasAtEnd = hadScroller && (scroller.value() == scroller.maximum());

    // A separate cursor on the document appends at the end without replacing what the user has
    // selected in the view.
    QTextCursor cursor(mTextView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(text.getCString().getBytes()) + QLatin1Char('\n'));

    bool hasScroller = scroller.maximum() > scroller.minimum();
    // The first condition covers the line that makes the text outgrow the view: there was no
    // scroll range before it, so wasAtEnd is false.
    if ((!hadScroller && hasScroller) || wasAtEnd)
        scroller.setValue(scroller.maximum());
}

void sAddWarningToLogWindow(const CString& text)
{
    sAddPrefixedLine("warningMessagePrefixText", text);
}

void sAddErrorToLogWindow(const CString& text)
{
    sAddPrefixedLine("errorMessagePrefixText", text);
}
