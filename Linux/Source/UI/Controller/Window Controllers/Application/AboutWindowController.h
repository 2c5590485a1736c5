// The About window: the application's version, links for writing to the maker's support and to its web site, and
// the versions of the FLAC and MP3 encoder libraries the program runs with, as those libraries report them. One
// controller for the program's life; the window is filled once and is not modal. Main thread only.

#pragma once

#include "MenuValidator.h"

class LinkText;
class QFWindow;
class QLabel;

class AboutWindowController : public MenuValidator {
public:
    static constexpr const char* kStringsTable = "AboutWindow";
    static constexpr const char* kNibName = "SRNAboutWindow";
    static constexpr const char* kCloseWindowAction = "closeWindow:";
    // The maker's support mailbox, as shown and as the link opens it.
    static constexpr const char* kSupportEmailAddress = "support@sonarium.invalid";
    static constexpr const char* kSupportEmailURL = "mailto:support@sonarium.invalid";
    // The web site's name as shown; the link opens the maker's web address, which the application gives.
    static constexpr const char* kWebSiteName = "sonarium.invalid";

    explicit AboutWindowController(const char* webSiteAddress);
    ~AboutWindowController() override;
    AboutWindowController(const AboutWindowController&) = delete;
    AboutWindowController& operator=(const AboutWindowController&) = delete;

    void showWindow();
    void closeWindow();
    // The close item gets its title from the window's table; no other item is the window's.
    bool validateMenuItem(QAction& item) override;

    QFWindow& getWindow() const { return *mWindow; }
    QLabel* getAppVersionTextField() const { return mAppVersionTextField; }
    LinkText* getEmailLinkText() const { return mEmailLinkText; }
    LinkText* getWebLinkText() const { return mWebLinkText; }
    QLabel* getFLACVersionTextField() const { return mFLACVersionTextField; }
    QLabel* getLAMEVersionTextField() const { return mLAMEVersionTextField; }

private:
    void buildWindow();
    void windowDidLoad(const char* webSiteAddress);

    QFWindow* mWindow;
    QLabel* mAppVersionTextField = nullptr;
    LinkText* mEmailLinkText = nullptr;
    LinkText* mWebLinkText = nullptr;
    QLabel* mFLACVersionTextField = nullptr;
    QLabel* mLAMEVersionTextField = nullptr;
};
