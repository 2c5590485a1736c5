// The product's delegate, the one the program runs: its launch steps (crash reports, colours, session documents,
// the licence), the start-up completion (plug-in scan and database load under the splash, the first-run prompt,
// the first window) and its tables of what opened files and commands ask for.

#pragma once

#include "QFAppDelegate.h"

class SRNAppDelegate : public QFAppDelegate {
public:
    SRNAppDelegate();
    ~SRNAppDelegate() override;

    // The session documents' extensions, current and older, and the recent documents' category.
    static void registerSessionFileExtensions();

    void applicationDidFinishLaunching() override;
    // After the start-up: a new search window, true.
    bool applicationOpenUntitledFile() override;

    // Option and Command count; Shift and Control are ignored.
    UInt32 filesActionForOpenFilesModifierFlags(UInt32 modifierFlags) const override;
    UInt32 filesActionForInitiateProcessingCommandString(const CString& command,
            const TOptional<CString>& parameterString, const TOptional<CData>& parameterData) const override;

    // A CD's text file imported into the database, then, with assets, the next disc ripped.
    virtual void databaseImportFromCD();
    // The shared ripper window's next rip; enabled while the database has assets.
    virtual void databaseContinueRippingFromCD();
    // Continue ripping while the database has assets; every other item as the base says.
    bool validateMenuItem(QAction& item) override;
    // The application menu's update item; every other menu as the base does.
    void menuNeedsUpdate(QMenu& menu) override;

    // The answer of the first-run prompt carried out: logged, then its command.
    void actOnEmptyDatabaseAnswer(unsigned int answer);

protected:
    // The steps after the launch proper: plug-ins and database under the splash, then the first window.
    virtual void startupCompletion();
    // The prompt itself, run application-modal; its answer.
    virtual unsigned int runEmptyDatabasePrompt();
    // The licence, when not yet accepted; false when declined.
    virtual bool showLicenseAgreement();
    // The shared menus with the CD commands and the product's pages of the Help menu.
    void setUpMainMenu() override;
    // The product's pages of the Help menu.
    void viewUsersGuide();
    void viewWhatsNew();

private:
    void setUpCDMenuItems();
    void setUpHelpMenuItems();

    std::unique_ptr<CColorRegistry> mColorRegistry;
};
