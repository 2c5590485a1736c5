/*
 * Lays out a small fixed-size sheet with one text field and ties the OK button to that field. The
 * textChanged connection keeps OK in step with the text, while reset() prepares the sheet for a
 * new name. The sheet stores nothing itself: after code 1 the text is still in the field for the
 * caller to read.
 */
#include "NewPresetNameWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kMargin = 20;
constexpr int kWidth = 360;
constexpr int kFieldHeight = 22;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 28;

} // namespace

NewPresetNameWindow::NewPresetNameWindow(QWidget* parent) :
        QFWindow(parent),
        mPresetNameTextField(new QLineEdit(this)),
        mOKButton(new QPushButton(QStringLiteral("OK"), this)),
        mCancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName("NewPresetNameWindow");
    setWindowTitle(QStringLiteral("New Preset"));
    auto* label = new QLabel(QStringLiteral("Preset name:"), this);
    label->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kFieldHeight);
    mPresetNameTextField->setObjectName("presetNameTextField");
    mPresetNameTextField->setGeometry(kMargin, kMargin + kFieldHeight + 4, kWidth - 2 * kMargin, kFieldHeight);
    // Margin, label, gap of 4, field and margin add up to 88; with the button and the lower margin
    // the window is 88 + 28 + 20 = 136 high.
    int buttonsTop = 2 * kMargin + 2 * kFieldHeight + 4;
    mOKButton->setObjectName("okButton");
    mOKButton->setDefault(true);
    mOKButton->setGeometry(kWidth - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    mCancelButton->setObjectName("cancelButton");
    mCancelButton->setGeometry(kWidth - kMargin - 2 * kButtonWidth - 8, buttonsTop, kButtonWidth, kButtonHeight);
    setFixedSize(kWidth, buttonsTop + kButtonHeight + kMargin);
    // The signal also comes for text set by code. The test is for length alone, so a name of
    // blanks enables OK.
    QObject::connect(mPresetNameTextField, &QLineEdit::textChanged, this,
                     [this](const QString& text) { mOKButton->setEnabled(!text.isEmpty()); });
    QObject::connect(mOKButton, &QPushButton::clicked, this, [this] { confirmSheet(); });
    QObject::connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelSheet(); });
    reset();
}

void NewPresetNameWindow::reset()
{
    mPresetNameTextField->clear();
    // Clearing a field that is already empty sends no textChanged, as when the constructor calls
    // this, so OK is disabled explicitly.
    mOKButton->setEnabled(false);
}

// Does not check the text itself; the disabled button is what holds back an empty name.
void NewPresetNameWindow::confirmSheet()
{
    done(kCodeOK);
}

void NewPresetNameWindow::cancelSheet()
{
    done(kCodeCancel);
}
