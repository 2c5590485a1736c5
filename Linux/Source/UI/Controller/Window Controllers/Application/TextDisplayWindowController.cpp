/*
 * Builds a modal document window in code, runs it and turns the button that ended it into a
 * number. The buttons go through endWithButton, which stores the answer and ends the modal
 * session, so that runModal can return it. showReadme and showLicenseAgreement put a preference in
 * front of this, so that a document already dealt with opens no window.
 */
#include "TextDisplayWindowController.h"

#include "CLogServices.h"
#include "CString.h"
#include "QFWindow.h"
#include "Resources.h"
#include "StringsTable.h"

#include <QHBoxLayout>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The largest document shown: the resources are small; a larger file is not one of them.
constexpr qint64 kMaximumDocumentSize = 4 * 1024 * 1024;

QString sText(const char* key)
{
    return QString::fromStdString(
            StringsTable::get(TextDisplayWindowController::kStringsTable).getString(std::string(key)));
}

// An empty path, a file that cannot be opened and one above the size limit all give an empty
// string. The size is tested before the read, so a huge file is not loaded into memory.
QString sReadDocument(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly) || (file.size() > kMaximumDocumentSize))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Empty (and logged) when missing: the window then shows an empty text.
std::string sResourcePath(const char* name)
{
    return Resources::getPath(name, nullptr);
}

} // namespace

// The version is part of the key: under another key the preference reads its default 0 again, and
// the document is shown anew.
const SUInt32Pref TextDisplayWindowController::kLicenseAgreementViewedPref("licenseAgreementVersion3.5.1Viewed", 0);
const SUInt32Pref TextDisplayWindowController::kReadMeViewedPref("readMeVersion3.5.1Viewed", 0);

UInt32 TextDisplayWindowController::showTextDisplayWindowControllerWithWindowNibName(const QString& nibName,
                                                                                     const std::string& textFilePath)
{
    // Lives on the stack for this one session; its destructor deletes the window after the answer
    // has been taken.
    TextDisplayWindowController controller(nibName, textFilePath);
    return controller.runModal();
}

TextDisplayWindowController::TextDisplayWindowController(const QString& nibName, const std::string& textFilePath) :
    mWindow(new QFWindow()), mTextView(new QTextBrowser(mWindow))
{
    // Any name but the licence window's gives the readme's title and the single OK button.
    bool isLicense = nibName == QLatin1String(kLicenseAgreementWindow);
    mWindow->setObjectName(nibName);
    mWindow->setWindowTitle(sText(isLicense ? "licenseAgreementWindowTitle" : "readmeWindowTitle"));
    mTextView->setObjectName(QStringLiteral("textView"));
    // The documents are the application's own; a link in one opens nothing.
    mTextView->setOpenLinks(false);
    mTextView->setHtml(sReadDocument(textFilePath));

    // The buttons in the bottom right corner, the one that goes on last.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto addButton = [&](const char* name, const char* titleKey, void (TextDisplayWindowController::*action)()) {
        auto* button = new QPushButton(sText(titleKey), mWindow);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        // With the window as context object the connection ends when the window goes, so the
        // captured controller pointer is not used after the destructor.
        QObject::connect(button, &QPushButton::clicked, mWindow, [this, action] { (this->*action)(); });
        return button;
    };
    if (isLicense) {
        addButton("declineButton", "declineButtonTitle", &TextDisplayWindowController::decline);
        addButton("acceptButton", "acceptButtonTitle", &TextDisplayWindowController::accept)->setDefault(true);
    } else {
        addButton("okButton", "okButtonTitle", &TextDisplayWindowController::ok)->setDefault(true);
    }
    auto* layout = new QVBoxLayout(mWindow);
    layout->addWidget(mTextView);
    layout->addLayout(buttons);
    mWindow->resize(600, 440);
    mWindow->awakeFromNib();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mWindow->move(screen->availableGeometry().center() - mWindow->rect().center());
}

TextDisplayWindowController::~TextDisplayWindowController()
{
    // The text view and the buttons are children of the window and are deleted with it.
    delete mWindow;
}

UInt32 TextDisplayWindowController::runModal()
{
    mWindow->setWindowModality(Qt::ApplicationModal);
    mWindow->exec();
    mWindow->close();
    // Still kButtonNone when the window ended without one of its buttons, since endWithButton is
    // the one place that writes it.
    return mClickedButtonType;
}

void TextDisplayWindowController::ok()
{
    endWithButton(kButtonOK);
}

void TextDisplayWindowController::accept()
{
    endWithButton(kButtonAccept);
}

void TextDisplayWindowController::decline()
{
    endWithButton(kButtonDecline);
}

void TextDisplayWindowController::endWithButton(UInt32 button)
{
    // Stored before done, which lets the exec call in runModal return.
    mClickedButtonType = button;
    mWindow->done(static_cast<int>(button));
}

void TextDisplayWindowController::showReadme()
{
    if (CPreferences::getUInt32(kReadMeViewedPref, CString::mEmpty) != 0)
        return;
    CLogServices::logMessage(CString("User has not viewed ReadMe."));
    showTextDisplayWindowControllerWithWindowNibName(QLatin1String(kReadmeWindow), sResourcePath("ReadMe.html"));
    // Written after the window has closed, however that happened, so closing the readme without OK
    // counts as seen too.
    CPreferences::set(kReadMeViewedPref, 1U);
}

bool TextDisplayWindowController::showLicenseAgreement()
{
    if (CPreferences::getUInt32(kLicenseAgreementViewedPref, CString::mEmpty) != 0)
        return true;
    CLogServices::logMessage(CString("User has not accepted the License Agreement."));
    UInt32 button = showTextDisplayWindowControllerWithWindowNibName(QLatin1String(kLicenseAgreementWindow),
                                                                     sResourcePath("LicenseAgreement.html"));
    // Decline and a plain close end here alike; the preference stays 0, so the agreement is shown
    // again at the next call.
    if (button != kButtonAccept)
        return false;
    CPreferences::set(kLicenseAgreementViewedPref, 1U);
    return true;
}
