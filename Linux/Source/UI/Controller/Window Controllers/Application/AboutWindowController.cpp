/*
 * Builds the About window in code and fills it once, both from the constructor. buildWindow() must
 * run first, because it creates the version labels and links that windowDidLoad() then writes
 * into. Captions come from the window's strings table, and each version goes into a localized
 * format from the same table. Afterwards the controller shows, raises and closes the window and
 * answers menu validation for its close item.
 */
#include "AboutWindowController.h"

#include "CFLACAudioCodec.h"
#include "CLAMEAudioCodec.h"
#include "CMacOSApplication.h"
#include "LinkText.h"
#include "LocalizedFormat.h"
#include "QFWindow.h"
#include "StringsTable.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace {

CString sTableText(const char* key)
{
    return StringsTable::getLocalizedString(CString(AboutWindowController::kStringsTable), CString(key));
}

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// The table's text for the key is itself the format, so where the argument stands in the sentence
// is up to each translation.
QString sFormatted(const char* key, const CString& argument)
{
    return sQString(LocalizedFormat::format(sTableText(key), {argument}));
}

// The application's name and version; empty without an application object (a delegate run on its own).
CString sApplicationName()
{
    CMacOSApplication* application = CMacOSApplication::getApplication();
    return (application != nullptr) ? application->getApplicationName() : CString();
}

CString sApplicationVersion()
{
    CMacOSApplication* application = CMacOSApplication::getApplication();
    return (application != nullptr) ? application->getApplicationVersion().mText : CString();
}

QLabel* sAddLabel(QVBoxLayout& layout, const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout.addWidget(label);
    return label;
}

LinkText* sAddLink(QVBoxLayout& layout, const char* name)
{
    auto* link = new LinkText;
    link->setObjectName(QString::fromLatin1(name));
    // The link has no text yet when the window's height is worked out, so this minimum reserves
    // its row.
    link->setMinimumHeight(20);
    layout.addWidget(link);
    return link;
}

} // namespace

AboutWindowController::AboutWindowController(const char* webSiteAddress) : mWindow(new QFWindow(nullptr, Qt::Window))
{
    buildWindow();
    windowDidLoad(webSiteAddress);
}

// The window is made without a parent, so it has to be deleted here. Its layout, labels and links
// are its children and go with it.
AboutWindowController::~AboutWindowController()
{
    delete mWindow;
}

void AboutWindowController::buildWindow()
{
    mWindow->setObjectName(QString::fromLatin1(kNibName));
    mWindow->setWindowTitle(sQString(sTableText("windowTitle")));
    auto* layout = new QVBoxLayout(mWindow);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    auto* name = new QLabel(sQString(sApplicationName()));
    name->setObjectName(QStringLiteral("appNameTextField"));
    name->setAlignment(Qt::AlignHCenter);
    QFont font = name->font();
    font.setBold(true);
    // The size is relative to the default font: 10 points become 16.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    name->setFont(font);
    layout->addWidget(name);
    mAppVersionTextField = sAddLabel(*layout, "appVersionTextField");
    layout->addSpacing(8);
    mEmailLinkText = sAddLink(*layout, "emailLinkText");
    mWebLinkText = sAddLink(*layout, "webLinkText");
    layout->addSpacing(8);
    mFLACVersionTextField = sAddLabel(*layout, "FLACVersionTextField");
    mLAMEVersionTextField = sAddLabel(*layout, "LAMEVersionTextField");
    // The height is what the rows, spacings and margins ask for while the version labels and links
    // are still empty. It stays fixed when windowDidLoad() fills them.
    mWindow->setFixedSize(360, layout->sizeHint().height());
    mWindow->awakeFromNib();
    mWindow->setMenuValidator(this);
}

void AboutWindowController::windowDidLoad(const char* webSiteAddress)
{
    mAppVersionTextField->setText(sFormatted("appVersionStringFormat", sApplicationVersion()));
    mEmailLinkText->setText(QString::fromLatin1(kSupportEmailAddress), kSupportEmailURL);
    mEmailLinkText->finishSetup();
    mWebLinkText->setText(QString::fromLatin1(kWebSiteName), webSiteAddress);
    mWebLinkText->finishSetup();
    mFLACVersionTextField->setText(sFormatted("FLACVersionStringFormat", CFLACAudioCodec::getLibraryVersion()));
    mLAMEVersionTextField->setText(sFormatted("LAMEVersionStringFormat", CLAMEAudioCodec::getLibraryVersion()));
}

// show() does nothing for a window that is already visible but covered, so raise() and
// activateWindow() bring it to the front on a repeated call.
void AboutWindowController::showWindow()
{
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
}

void AboutWindowController::closeWindow()
{
    mWindow->close();
}

bool AboutWindowController::validateMenuItem(QAction& item)
{
    // Items are told apart by object name, and the text of any other item stays untouched.
    if (item.objectName() != QLatin1String(kCloseWindowAction))
        return false;
    item.setText(sQString(sTableText("closeWindowMenuItemTitle")));
    return true;
}
