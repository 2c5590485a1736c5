// A small application-modal window that shows a document of the application's resources (HTML: the readme, the
// licence agreement) and answers which of its buttons ended it. The window's name decides its buttons: the readme
// window has OK, the licence window Decline and Accept. A missing document shows an empty text. The application
// shows the readme once, and the licence agreement until it has been accepted once. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "CPreferences.h"

#include <string>

class QFWindow;
class QString;
class QTextBrowser;

class TextDisplayWindowController {
public:
    static constexpr const char* kStringsTable = "TextDisplayWindow";
    static constexpr const char* kReadmeWindow = "ReadmeWindow";
    static constexpr const char* kLicenseAgreementWindow = "LicenseAgreementWindow";

    // The answers: none (the window was closed otherwise), then one per button.
    enum : UInt32 { kButtonNone = 0, kButtonOK = 1, kButtonAccept = 2, kButtonDecline = 3 };

    // 1 once the document was seen (the readme) or accepted (the agreement); 0 before.
    static const SUInt32Pref kLicenseAgreementViewedPref;
    static const SUInt32Pref kReadMeViewedPref;

    // Shows the document at the path in the window of that name, modally, and answers the button that ended it.
    static UInt32 showTextDisplayWindowControllerWithWindowNibName(const QString& nibName,
                                                                   const std::string& textFilePath);

    TextDisplayWindowController(const QString& nibName, const std::string& textFilePath);
    ~TextDisplayWindowController();
    TextDisplayWindowController(const TextDisplayWindowController&) = delete;
    TextDisplayWindowController& operator=(const TextDisplayWindowController&) = delete;

    QFWindow& getWindow() const { return *mWindow; }
    QTextBrowser& getTextView() const { return *mTextView; }
    UInt32 getClickedButtonType() const { return mClickedButtonType; }

    // Runs the window's modal session until a button (or the close box) ends it.
    UInt32 runModal();
    void ok();
    void accept();
    void decline();

    // The application's two documents. The readme shows while its record is 0, and then sets it to 1. The
    // agreement: true when it was accepted before or is accepted now (the record is set to 1); false when it was
    // declined or closed, and the application must not go on.
    static void showReadme();
    static bool showLicenseAgreement();

private:
    void endWithButton(UInt32 button);

    QFWindow* mWindow;
    QTextBrowser* mTextView;
    UInt32 mClickedButtonType = kButtonNone;
};
