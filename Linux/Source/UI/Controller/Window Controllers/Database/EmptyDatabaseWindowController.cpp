/*
 * Runs the five-button prompt as a blocking modal dialog and turns the button pressed into a
 * number. A click calls its own member function, which hands its constant to choose(); that stores
 * the number and ends the dialog's loop, so runModal() can return it.
 */
#include "EmptyDatabaseWindowController.h"

#include "EmptyDatabaseWindow.h"

#include <QPushButton>

unsigned int EmptyDatabaseWindowController::showEmptyDatabaseWindowControllerWithWindowNibName(
        const QString& nibName)
{
    EmptyDatabaseWindowController controller(nibName);
    return controller.runModal();
}

EmptyDatabaseWindowController::EmptyDatabaseWindowController(const QString& nibName) :
        mWindow(new EmptyDatabaseWindow)
{
    mWindow->setObjectName(nibName);
    // In the order of mButtons: slot 2 must be importDatabase, because button 2 carries that
    // title.
    void (EmptyDatabaseWindowController::*actions[5])() = {&EmptyDatabaseWindowController::importFolders,
            &EmptyDatabaseWindowController::importFromCD, &EmptyDatabaseWindowController::importDatabase,
            &EmptyDatabaseWindowController::importITunesLibrary, &EmptyDatabaseWindowController::skipImport};
    for (int index = 0; index < 5; index++) {
        // Copied for the lambda to capture by value, since the array is gone once the constructor
        // returns.
        auto action = actions[index];
        QObject::connect(mWindow->mButtons[index], &QPushButton::clicked, mWindow, [this, action] { (this->*action)(); });
    }
}

EmptyDatabaseWindowController::~EmptyDatabaseWindowController()
{
    // The window has no parent widget, so nothing else would delete it.
    delete mWindow;
}

unsigned int EmptyDatabaseWindowController::runModal()
{
    mWindow->setWindowModality(Qt::ApplicationModal);
    // Blocks in a nested event loop until done() or a dismissal. Only choose() writes mSelection,
    // so a dismissed window leaves it at kSkipImport.
    mWindow->exec();
    mWindow->close();

    return mSelection;
}

void EmptyDatabaseWindowController::importFolders()
{
    choose(kImportFolders);
}

void EmptyDatabaseWindowController::importFromCD()
{
    choose(kImportFromCD);
}

void EmptyDatabaseWindowController::importDatabase()
{
    choose(kImportDatabase);
}

void EmptyDatabaseWindowController::importITunesLibrary()
{
    choose(kImportITunesLibrary);
}

void EmptyDatabaseWindowController::skipImport()
{
    choose(kSkipImport);
}

void EmptyDatabaseWindowController::choose(unsigned int selection)
{
    mSelection = selection;
    mWindow->done(QDialog::Accepted);
}
