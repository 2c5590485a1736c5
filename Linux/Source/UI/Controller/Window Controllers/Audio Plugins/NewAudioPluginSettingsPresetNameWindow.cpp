/*
 * Builds a small sheet that takes a preset's name and a choice between two radio rows, and ends
 * with a return code. The constructor creates the widgets and connects their signals; prepareUI
 * then resets the name, the application row's title and the OK button for a new showing, but
 * leaves the radio choice alone. Typing runs through controlTextDidChange, which sets whether OK
 * is enabled, and confirmSheet reads that same state before it ends the sheet.
 */
#include "NewAudioPluginSettingsPresetNameWindow.h"

#include "CMacOSApplication.h"
#include "LocalizedFormat.h"
#include "StringsTable.h"
#include "WidgetNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using WidgetNames::named;

namespace {

constexpr const char* kTable = "AudioPluginSettingsWindow";

QString sLocalizedString(const char* key)
{
    return QString::fromUtf8(
            StringsTable::getLocalizedString(CString(kTable), CString(key)).getCString().getBytes());
}

} // namespace

NewAudioPluginSettingsPresetNameWindow::NewAudioPluginSettingsPresetNameWindow(QWidget* parent) :
        QFWindow(parent), mPresetNameTextField(named(new QLineEdit(this), "presetNameTextField")),
        mApplicationPresetButton(named(new QRadioButton(this), "applicationPresetButton")),
        mUserPresetButton(named(new QRadioButton(sLocalizedString("userPresetTitle"), this), "userPresetButton")),
        mCancelButton(named(new QPushButton(sLocalizedString("cancelButtonTitle"), this), "cancelButton")),
        mOKButton(named(new QPushButton(sLocalizedString("okButtonTitle"), this), "okButton"))
{
    setObjectName(QStringLiteral("presetNameWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(sLocalizedString("presetNameLabel"), this));
    layout->addWidget(mPresetNameTextField);
    layout->addWidget(mApplicationPresetButton);
    layout->addWidget(mUserPresetButton);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    // The argument order fixes the row numbers: the application button is 0 and the user button is
    // 1. The two remaining places stay null.
    mCreatePresetAsMatrix.setRadioButtons(mApplicationPresetButton, mUserPresetButton, nullptr, nullptr);
    mCreatePresetAsMatrix.selectButtonAtIndex(0);
    // Push buttons in a dialog are auto-default, so with the focus on Cancel the Return key would
    // press it instead of OK.
    mCancelButton->setAutoDefault(false);
    mOKButton->setDefault(true);
    connect(mPresetNameTextField, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelSheet(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { confirmSheet(); });
    awakeFromNib();
}

void NewAudioPluginSettingsPresetNameWindow::prepareUI()
{
    mPresetNameTextField->clear();
    CMacOSApplication* application = CMacOSApplication::getApplication();
    // Without an application object the title is formatted with an empty name.
    CString name = (application != nullptr) ? application->getApplicationName() : CString();
    mApplicationPresetButton->setText(QString::fromUtf8(
            LocalizedFormat::format(StringsTable::getLocalizedString(CString(kTable),
                                                                     CString("applicationPresetTitleFormat")),
                                    {name})
                    .getCString()
                    .getBytes()));
    // Set here as well because clear() emits textChanged only when there was text to remove, so
    // with a field already empty controlTextDidChange does not run.
    mOKButton->setEnabled(false);
}

void NewAudioPluginSettingsPresetNameWindow::controlTextDidChange()
{
    mOKButton->setEnabled(!mPresetNameTextField->text().isEmpty());
}

void NewAudioPluginSettingsPresetNameWindow::cancelSheet()
{
    done(kCancelReturnCode);
}

void NewAudioPluginSettingsPresetNameWindow::confirmSheet()
{
    // Return in an empty field must not end the sheet.
    if (mOKButton->isEnabled())
        done(kConfirmReturnCode);
}
