// The editor's spotting commands: each goes on, unchanged, to the window's spotter, which enables, checks and runs
// them and asks the window back to spot (the region of an open region menu, else the file or the selection).

#include "AudioEditWindowController.h"

#include "MenuAdditions.h"
#include "RegionSpotterUIController.h"

#include <QAction>
#include <QMenu>

bool AudioEditWindowController::isSpottingAction(const QString& action) const
{
    return (mRegionSpotterUIController != nullptr) && !action.isEmpty() &&
           (NSMenuAdditions::submenuItemWithAction(mRegionSpotterUIController->getMenu(), action) != nullptr);
}

bool AudioEditWindowController::performSpottingAction(const QString& action)
{
    if (!isSpottingAction(action))
        return false;
    mRegionSpotterUIController->perform(action.toLatin1().constData());
    return true;
}

void AudioEditWindowController::installSpottingMenus()
{
    QMenu& spotMenu = mRegionSpotterUIController->getMenu();
    QMenu* fileMenu = mEditorMenus.front();
    fileMenu->addSeparator();
    fileMenu->addMenu(&spotMenu);
    mRegionContextualMenu->addSeparator();
    mRegionContextualMenu->addMenu(&spotMenu);
}
