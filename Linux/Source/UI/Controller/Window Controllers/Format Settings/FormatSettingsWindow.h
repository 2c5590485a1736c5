// What every format settings window shares: a column of labelled rows (a row may sit in a box) over Cancel and OK,
// which end the modal run with 1 and 0. Main thread.

#pragma once

#include "PopUpButton.h"
#include "QFWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <vector>

class FormatSettingsWindow : public QFWindow {
public:
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

protected:
    FormatSettingsWindow(const QString& title, const QString& okTitle, const QString& cancelTitle);

    QVBoxLayout& getRowsLayout() { return *mRowsLayout; }
    // A labelled control (no label for an empty title), as a row of the window or of the box.
    template <typename T> T* addRow(const char* name, const QString& title, T* control, QWidget* box = nullptr);
    // The first item selected.
    PopUpButton* addPopUpButton(const char* name, const QString& title, const std::vector<QString>& items,
                                QWidget* box = nullptr);
    QCheckBox* addCheckBox(const char* name, const QString& title, QWidget* box = nullptr);
    QSlider* addSlider(const char* name, const QString& title, int minimum, int maximum, QWidget* box = nullptr);
    QGroupBox* addBox(const char* name, const QString& title);

private:
    QVBoxLayout* mRowsLayout;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
};

template <typename T>
T* FormatSettingsWindow::addRow(const char* name, const QString& title, T* control, QWidget* box)
{
    QWidget* parent = (box != nullptr) ? box : static_cast<QWidget*>(this);
    auto* boxLayout = (box != nullptr) ? static_cast<QVBoxLayout*>(box->layout()) : mRowsLayout;
    control->setParent(parent);
    control->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout;
    if (!title.isEmpty())
        row->addWidget(new QLabel(title, parent));
    row->addWidget(control, 1);
    boxLayout->addLayout(row);
    return control;
}
