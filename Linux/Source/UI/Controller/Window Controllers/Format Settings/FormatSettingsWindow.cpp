/*
 * Builds the frame that the format settings windows share: a column of rows above a Cancel and OK
 * bar. The constructor lays out the bar and an empty column; derived constructors then fill the
 * column through the add methods, which hand back each control already parented and named.
 */
#include "FormatSettingsWindow.h"

#include "WindowAdditions.h"

#include <QHBoxLayout>
#include <QPushButton>

FormatSettingsWindow::FormatSettingsWindow(const QString& title, const QString& okTitle, const QString& cancelTitle) :
        QFWindow(nullptr, Qt::Dialog)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // Nested ahead of the stretch and the button bar, so rows that derived constructors append
    // later still land above both.
    mRowsLayout = new QVBoxLayout;
    layout->addLayout(mRowsLayout);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    mCancelButton = new QPushButton(cancelTitle, this);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mOKButton = new QPushButton(okTitle, this);
    mOKButton->setObjectName(QStringLiteral("okButton"));
    mOKButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    NSWindowControllerAdditions::setOKButton(*this, *mOKButton);
    NSWindowControllerAdditions::setCancelButton(*this, *mCancelButton);
    // Runs while this base part is being constructed, so no override in a derived class is reached
    // and no row exists yet.
    awakeFromNib();
}

PopUpButton* FormatSettingsWindow::addPopUpButton(const char* name, const QString& title,
                                                  const std::vector<QString>& items, QWidget* box)
{
    auto* button = addRow(name, title, new PopUpButton, box);
    NSPopUpButtonAdditions::addItemsWithTitles(*button, items);
    NSPopUpButtonAdditions::selectItemAtIndex(*button, 0);
    return button;
}

QCheckBox* FormatSettingsWindow::addCheckBox(const char* name, const QString& title, QWidget* box)
{
    return addRow(name, QString(), new QCheckBox(title), box);
}

QSlider* FormatSettingsWindow::addSlider(const char* name, const QString& title, int minimum, int maximum,
                                         QWidget* box)
{
    auto* slider = addRow(name, title, new QSlider(Qt::Horizontal), box);
    slider->setRange(minimum, maximum);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

QGroupBox* FormatSettingsWindow::addBox(const char* name, const QString& title)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(QString::fromLatin1(name));
    // The layout installs itself on the box; addRow fetches it with box->layout() and would have
    // nothing to append to without it.
    new QVBoxLayout(box);
    mRowsLayout->addWidget(box);
    return box;
}
