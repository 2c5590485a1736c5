// The delegate's update-check commands over the one updater of the run.

#include "QFAppDelegate.h"
#include "QFAppDelegateInternals.h"

#include "CLogServices.h"
#include "MenuAdditions.h"
#include "UpdaterInstance.h"

#include <QMenu>
#include <QTimer>

// Creates the updater, stores it in the delegate's internals and starts it from the event loop;
// the menu commands then work on that stored object. Until set-up has run, the toggle and the
// manual check do nothing and the check mark is off. The automatic setting is read from the
// updater each time, so no copy is kept here.
void QFAppDelegate::setupCheckForUpdateWithApplicationName(const CString& applicationName)
{
    std::shared_ptr<UpdaterInstance> updater = UpdaterInstance::create(applicationName);
    // No request before the first window.
    updater->setCheckGate([this] { return applicationStartupIsComplete() && !getSessionWindowControllers().empty(); });
    // This stored pointer keeps the updater alive until the timer fires, since the callback holds
    // only a weak one and skips the start once the updater is gone.
    mInternals->mUpdater = updater;
    // After the launch step that made it.
    std::weak_ptr<UpdaterInstance> weakUpdater = updater;
    QTimer::singleShot(0, [weakUpdater] {
        std::shared_ptr<UpdaterInstance> updater = weakUpdater.lock();
        CString error;
        if ((updater != nullptr) && !updater->start(&error))
            CLogServices::logMessage(CString("QFAppDelegate+CheckForUpdate failed to start updater with error: ") +
                                     error);
    });
}

UpdaterInstance* QFAppDelegate::getUpdater() const
{
    return mInternals->mUpdater.get();
}

void QFAppDelegate::updateCheckForUpdateMenuItems()
{
    QMenu* menu = getApplicationMenu();
    QAction* item = (menu != nullptr) ? NSMenuAdditions::submenuItemWithAction(*menu,
                                                QStringLiteral("automaticallyCheckForUpdates:"))
                                      : nullptr;
    if (item != nullptr)
        item->setChecked((mInternals->mUpdater != nullptr) && mInternals->mUpdater->automaticallyChecksForUpdates());
}

// Flips the setting rather than running a check: on becomes off, and the item is then redrawn from
// the updater's own value.
void QFAppDelegate::automaticallyCheckForUpdates()
{
    if (mInternals->mUpdater == nullptr)
        return;
    mInternals->mUpdater->setAutomaticallyChecksForUpdates(!mInternals->mUpdater->automaticallyChecksForUpdates());
    updateCheckForUpdateMenuItems();
}

void QFAppDelegate::doCheckForUpdate()
{
    if (mInternals->mUpdater != nullptr)
        mInternals->mUpdater->checkForUpdates();
}
