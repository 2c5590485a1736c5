/*
 * Builds the sheet's label, field and buttons in code and lets each button end the sheet through
 * done() with its own return code. The text is neither read nor checked here, so whoever ran the
 * sheet fetches it from the field afterwards.
 */
#include "NewColorRegistryPresetNameWindow.h"

#include "ColorWindowController.h"
#include "WidgetNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using WidgetNames::named;

NewColorRegistryPresetNameWindow::NewColorRegistryPresetNameWindow(QWidget* parent) :
        QFWindow(parent), mPresetNameTextField(named(new QLineEdit(this), "presetNameTextField")),
        mCancelButton(named(new QPushButton(ColorWindowController::getLocalizedString("cancelButtonTitle"), this),
                            "cancelButton")),
        mOKButton(named(new QPushButton(ColorWindowController::getLocalizedString("okButtonTitle"), this),
                        "okButton"))
{
    setObjectName(QStringLiteral("presetNameWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ColorWindowController::getLocalizedString("presetNameLabel"), this));
    layout->addWidget(mPresetNameTextField);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    mPresetNameTextField->setMinimumWidth(240);
    // A push button in a dialog is auto-default, so without this Cancel could become the button
    // that Return presses.
    mCancelButton->setAutoDefault(false);
    mOKButton->setDefault(true);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelSheet(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { confirmSheet(); });
    // Comes last, once the widgets, their names and the layout exist.
    awakeFromNib();
}

void NewColorRegistryPresetNameWindow::cancelSheet()
{
    done(kCancelReturnCode);
}

void NewColorRegistryPresetNameWindow::confirmSheet()
{
    done(kConfirmReturnCode);
}
