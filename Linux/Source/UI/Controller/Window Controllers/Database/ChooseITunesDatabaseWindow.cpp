/*
 * Builds the window that offers a found library file and passes the user's answer on. Its texts
 * come from a strings table, and each button calls a function object that the owner sets, so the
 * window itself neither imports nor opens anything. Setting the proposed file completes the
 * message and shows the path, and belongs before the window is shown.
 */
#include "ChooseITunesDatabaseWindow.h"

#include "CFileX.h"
#include "CMacOSApplication.h"
#include "CString.h"
#include "LayoutViews.h"
#include "StringsTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kTable = "ITunesLibraryImporterUI";
constexpr int kWidth = 460;

QString sText(const char* key)
{
    return QString::fromUtf8(StringsTable::getLocalizedString(CString(kTable), CString(key)).getCString().getBytes());
}

QPushButton* sMakeButton(QWidget* parent, const char* key, const char* name, QHBoxLayout& layout)
{
    auto* button = new QPushButton(sText(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    layout.addWidget(button);
    return button;
}

} // namespace

ChooseITunesDatabaseWindow::ChooseITunesDatabaseWindow() : QFWindow(nullptr)
{
    setWindowTitle(sText("windowTitle"));
    auto* layout = new QVBoxLayout(this);
    mMessage1TextField = new QLabel(sText("chooseITunesDatabaseMessage"), this);
    mMessage1TextField->setObjectName(QStringLiteral("message1TextField"));
    mMessage1TextField->setTextFormat(Qt::PlainText);
    mMessage1TextField->setWordWrap(true);
    mMessage1TextField->setMinimumWidth(kWidth);
    layout->addWidget(mMessage1TextField);
    mPathControl = new QFPathControl(this);
    mPathControl->setObjectName(QStringLiteral("pathControl"));
    layout->addWidget(mPathControl);

    auto* buttons = new QHBoxLayout();
    mCancelButton = sMakeButton(this, "chooseDatabaseCancelButtonTitle", "cancelButton", *buttons);
    // The stretch keeps Cancel at one end, apart from the two buttons that go on with the import.
    buttons->addStretch();
    mSelectOtherButton = sMakeButton(this, "chooseDatabaseSelectOtherButtonTitle", "selectOtherButton", *buttons);
    mUseFoundButton = sMakeButton(this, "chooseDatabaseUseFoundButtonTitle", "useFoundButton", *buttons);
    mUseFoundButton->setDefault(true);
    layout->addLayout(buttons);
    // The lambdas look the action up at the moment of the click, so an owner may set or replace it
    // after construction. Until then the empty default makes a click harmless.
    connect(mUseFoundButton, &QPushButton::clicked, this, [this] { mUseFoundAction(); });
    connect(mSelectOtherButton, &QPushButton::clicked, this, [this] { mSelectOtherAction(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { mCancelAction(); });

    // Escape and the close box answer as Cancel: the window never goes without the import hearing of it.
    setShouldCloseHandler([this] {
        // Returning false declines the close itself, which leaves taking the window down to the
        // owner's cancel action.
        mCancelAction();
        return false;
    });
    awakeFromNib();
}

void ChooseITunesDatabaseWindow::setProposedFile(const CFileX& file)
{
    CMacOSApplication* application = CMacOSApplication::getApplication();
    QString name = (application != nullptr) ?
            QString::fromUtf8(application->getApplicationName().getCString().getBytes()) : QString();
    // The replacement works on the label's current text, so the first call uses up the
    // placeholders and a later one changes only the path. Without an application object the name
    // is empty and the placeholder simply disappears.
    mMessage1TextField->setText(mMessage1TextField->text().replace(QStringLiteral("<APPNAME>"), name));
    mPathControl->setPath(file.getURL().getFilesystemPath().getCString().getBytes());
}
