/*
 * Keeps a colour view in step with the registry's background colour, passes keys to a chain of
 * handlers, validates menu items and decides how the window closes. The colour view is made
 * without a parent and joins the window in awakeFromNib. The close box, Escape and
 * closeWithoutAsking meet in closeEvent and reject, which share the close handler and the flag
 * that bypasses it.
 */
#include "QFWindow.h"

#include "CColorRegistry.h"
#include "CNotificationCenter.h"
#include "ColorView.h"
#include "KeyboardInputHandler.h"
#include "MenuValidator.h"
#include "WindowColors.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>

namespace {

CColorRegistry* sColorRegistry = nullptr;

} // namespace

void QFWindow::setColorRegistry(CColorRegistry* registry)
{
    sColorRegistry = registry;
}

CColorRegistry& QFWindow::getColorRegistry()
{
    return WindowColors::getColorRegistry(sColorRegistry);
}

QFWindow::QFWindow(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), mColorView(new ColorView())
{
    CColorRegistry& registry = getColorRegistry();
    mColorView->setObjectName(QStringLiteral("colorView"));
    mColorView->setColor(WindowColors::getBackgroundColor(registry));
    registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard,
            CColorRegistry::mColorChangedNotificationName, &registry);
}

QFWindow::~QFWindow()
{
    // Not yet a child while the window was built without awakeFromNib.
    if (mColorView->parent() == nullptr)
        delete mColorView;
}

void QFWindow::awakeFromNib()
{
    mColorView->setParent(this);
    mColorView->setGeometry(rect());
    mColorView->lower();
    // setParent hides a widget, so it has to be shown again.
    mColorView->show();
}

bool QFWindow::validateMenuItem(QAction& item)
{
    if ((mMenuValidator != nullptr) && mMenuValidator->validateMenuItem(item))
        return true;

    return validateOwnMenuItem(item);
}

void QFWindow::validateMenuBeforeShowing(QMenu& menu)
{
    // The actions are read each time the menu opens, so ones added later are covered. A submenu's
    // entry is skipped, and its own items are validated only if this is called for that submenu
    // too. With the window as context, the connection ends when the window is destroyed.
    QObject::connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator() && (action->menu() == nullptr) &&
                !action->property(kApplicationMenuItemProperty).toBool())
                action->setEnabled(validateMenuItem(*action));
        }
    });
}

bool QFWindow::validateOwnMenuItem(const QAction& item) const
{
    return item.objectName() == QLatin1String("performClose");
}

void QFWindow::addKeyboardInputHandler(KeyboardInputHandler* handler)
{
    // The newest handler gets keys first: after adding A and then B, B is called and has A as its
    // next responder.
    handler->setNextResponder(mFirstResponder);
    mFirstResponder = handler;
}

void QFWindow::closeWithoutAsking()
{
    // close() runs closeEvent before it returns, so the flag need only be up for this call.
    // QDialog::closeEvent calls reject(), which must see the flag too, or it would call close()
    // again.
    mIsClosingWithoutAsking = true;
    close();
    mIsClosingWithoutAsking = false;
}

void QFWindow::handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info)
{
    std::optional<SDrawColor> color = WindowColors::getChangedBackgroundColor(info);
    if (color.has_value())
        mColorView->setColor(color);
}

void QFWindow::reject()
{
    // A window that asks before closing closes only through its close path.
    if (mShouldCloseHandler && !mIsClosingWithoutAsking)
        close();
    else
        QDialog::reject();
}

void QFWindow::keyPressEvent(QKeyEvent* event)
{
    if (mFirstResponder == nullptr) {
        QDialog::keyPressEvent(event);
        return;
    }
    // With a handler present QDialog never sees the key, so its own Escape and Enter behaviour
    // does not apply.
    event->accept();
    mFirstResponder->keyDown(KeyMap::makeKeyEvent(*event));
}

void QFWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (mFirstResponder == nullptr) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    event->accept();
    mFirstResponder->keyUp(KeyMap::makeKeyEvent(*event));
}

void QFWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Before awakeFromNib the colour view is no child of the window; awakeFromNib gives it the
    // current size itself.
    if (mColorView->parent() == this)
        mColorView->setGeometry(rect());
}

void QFWindow::closeEvent(QCloseEvent* event)
{
    if (!mShouldCloseHandler || mIsClosingWithoutAsking) {
        QDialog::closeEvent(event);
        return;
    }
    // Accepting lets Qt hide the window without going through reject(), which would lead back
    // here.
    if (mShouldCloseHandler())
        event->accept();
    else
        event->ignore();
}
