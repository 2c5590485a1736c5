// The sheet that edits one naming option: its name, its separator and its items, one row each. The option changes
// only on OK (code 1), which takes the texts as typed (empty ones too) and the rows' items in row order; Cancel
// (code 0) leaves it untouched. The window grows and shrinks with its rows, its top edge in place.

#pragma once

#include "ParameterViewListView.h"
#include "QFWindow.h"

class CNamingOption;
class QLineEdit;
class QPushButton;

class NamingOptionSettingsWindow : public QFWindow, public ParameterViewListViewDelegate {
public:
    static constexpr int kCodeOK = 1;
    static constexpr int kCodeCancel = 0;

    explicit NamingOptionSettingsWindow(QWidget* parent = nullptr);

    // Not owned: it must outlive the sheet.
    void setupWithNamingOption(CNamingOption* option);
    void ok();
    void cancel();
    ParameterView* parameterViewForNewRow(ParameterViewListView& list) override;

    QLineEdit* getNameTextField() const { return mNameTextField; }
    QLineEdit* getSeparatorTextField() const { return mSeparatorTextField; }
    ParameterViewListView* getParameterViewListView() const { return mParameterViewListView; }
    QPushButton* getOKButton() const { return mOKButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();

    CNamingOption* mNamingOption = nullptr;
    QLineEdit* mNameTextField;
    QLineEdit* mSeparatorTextField;
    ParameterViewListView* mParameterViewListView;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
};
