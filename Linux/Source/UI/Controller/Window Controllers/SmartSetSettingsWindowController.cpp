/*
 * Runs the editor window modally and reports through a code how it ended. runModal fills the
 * window and blocks in exec until a button's handler calls done; the code given there comes back
 * from exec and decides the result. The static entry makes a controller for a single run.
 */
#include "SmartSetSettingsWindowController.h"

#include "SmartSetSettingsWindow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

bool SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified(CMediaAssetSet* set)
{
    SmartSetSettingsWindowController controller;
    return controller.runModal(set);
}

SmartSetSettingsWindowController::SmartSetSettingsWindowController() : mWindow(new SmartSetSettingsWindow())
{
    QObject::connect(mWindow->getOKButton(), &QPushButton::clicked, mWindow, [this] { ok(); });
    QObject::connect(mWindow->getCancelButton(), &QPushButton::clicked, mWindow, [this] { cancel(); });
}

SmartSetSettingsWindowController::~SmartSetSettingsWindowController()
{
    // The window has no parent that would delete it.
    delete mWindow;
}

bool SmartSetSettingsWindowController::runModal(CMediaAssetSet* set)
{
    mWindow->setupWithMediaAssetSet(set);
    mWindow->setWindowModality(Qt::ApplicationModal);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mWindow->move(screen->availableGeometry().center() - mWindow->rect().center());
    int code = mWindow->exec();
    mWindow->close();
    // Any code other than kCodeOK counts as not modified.
    return code == kCodeOK;
}

void SmartSetSettingsWindowController::ok()
{
    // The set is written before the run ends, so the caller finds it updated when runModal
    // returns.
    mWindow->collectSettings();
    mWindow->done(kCodeOK);
}

void SmartSetSettingsWindowController::cancel()
{
    mWindow->done(kCodeCancel);
}
