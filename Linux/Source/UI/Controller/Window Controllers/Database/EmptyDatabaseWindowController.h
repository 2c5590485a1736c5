// The prompt shown at launch when the database holds no library: it only reports which of the five ways on the
// user chose; the application delegate carries it out. Closing the window without a button (or Escape) is a skip,
// never an import the user did not ask for.

#pragma once

#include <QString>

class EmptyDatabaseWindow;

class EmptyDatabaseWindowController {
public:
    enum : unsigned int {
        kImportFolders = 0,
        kImportFromCD = 1,
        kImportDatabase = 2,
        kImportITunesLibrary = 3,
        kSkipImport = 4,
    };

    // Shows the window application-modal and answers the choice once it is closed.
    static unsigned int showEmptyDatabaseWindowControllerWithWindowNibName(const QString& nibName);

    explicit EmptyDatabaseWindowController(const QString& nibName);
    ~EmptyDatabaseWindowController();
    EmptyDatabaseWindowController(const EmptyDatabaseWindowController&) = delete;
    EmptyDatabaseWindowController& operator=(const EmptyDatabaseWindowController&) = delete;

    EmptyDatabaseWindow& getWindow() const { return *mWindow; }
    // Runs the window modally; the choice, and the window closed.
    unsigned int runModal();
    unsigned int selection() const { return mSelection; }

    void importFolders();
    void importFromCD();
    void importDatabase();
    void importITunesLibrary();
    void skipImport();

private:
    void choose(unsigned int selection);

    EmptyDatabaseWindow* mWindow;
    unsigned int mSelection = kSkipImport;
};
