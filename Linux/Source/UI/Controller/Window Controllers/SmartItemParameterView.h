// One criterion row of the smart-set editor: a pop-up of the metadata families with their searchable items in
// submenus, the chosen item's name beside it, the operation pop-up (numeric or text operations, as the item's
// value kind says) and the value: a text field the item parses, or for dates a date and time picker in local
// time. The row owns a copy of its criterion and reads its controls into it whenever it is asked for it.
// Main thread only.

#pragma once

#include "BasicTypes.h"
#include "ParameterViewListView.h"

#include <QMenu>

#include <memory>

class CMetadataItemValueCompareInfo;
class PopUpButton;
class QAction;
class QDateTime;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

class SmartItemParameterView : public ParameterView {
public:
    // Within the row's content bounds of height h and width w.
    static constexpr int kMetadataPopUpX = 2;
    static constexpr int kMetadataPopUpWidth = 180;
    static constexpr int kMetadataTextFieldX = 190;
    static constexpr int kMetadataTextFieldWidth = 186;
    static constexpr int kMetadataTextFieldHeight = 14;
    static constexpr int kOperationPopUpX = 384;
    static constexpr int kOperationPopUpWidth = 132;
    static constexpr int kValueX = 524;
    static constexpr int kValueRightMargin = 8;
    static constexpr int kValueTextFieldHeight = 19;
    static constexpr int kValueDatePickerHeight = 20;
    // The families of the metadata pop-up: every mask but the audio tracks'.
    static constexpr UInt32 kFamilyMask = 239;

    static SmartItemParameterView* smartItemParameterViewWithMetadataItemValueCompareInfo(
            const CMetadataItemValueCompareInfo& compareInfo, const QMenu& numericOperationMenu,
            const QMenu& textOperationMenu, const QMenu& booleanOperationMenu);
    SmartItemParameterView(const CMetadataItemValueCompareInfo& compareInfo, const QMenu& numericOperationMenu,
                           const QMenu& textOperationMenu, const QMenu& booleanOperationMenu,
                           QWidget* parent = nullptr);
    ~SmartItemParameterView() override;

    // Reads the controls into the criterion first.
    const CMetadataItemValueCompareInfo& metadataItemValueCompareInfo();

    // The chosen submenu entry's item replaces the criterion, fresh (operation 0, empty value).
    void metadataPopUpButtonItemChanged(QAction& item);
    // Shows the criterion; null: the entry of the criterion's item is looked up.
    void updateUIWithCurrentMetadataMenuItemOrNil(QAction* item);
    // Reads the controls into the criterion and shows what the item made of them.
    void valueTextDidEndEditingNotification();

    // Seconds since 1 January 2001 UTC, both ways.
    static QDateTime dateFromReferenceSeconds(Float64 seconds);
    static Float64 referenceSecondsFromDate(const QDateTime& date);

    PopUpButton* getMetadataPopUpButton() const { return mMetadataPopUpButton; }
    QLabel* getMetadataTextField() const { return mMetadataTextField; }
    PopUpButton* getOperationPopUpButton() const { return mOperationPopUpButton; }
    QLineEdit* getValueTextField() const { return mValueTextField; }
    QDateTimeEdit* getValueDatePicker() const { return mValueDatePicker; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMetadataMenu();
    void showOperations(const QMenu& menu);
    void updateMetadataItemValueCompareInfo();
    void showValue();
    void layoutControls();

    std::unique_ptr<CMetadataItemValueCompareInfo> mMetadataItemValueCompareInfo;
    QMenu mNumericOperationMenu;
    QMenu mTextOperationMenu;
    // Kept with the others; no value kind uses it.
    QMenu mBooleanOperationMenu;
    PopUpButton* mMetadataPopUpButton;
    QLabel* mMetadataTextField;
    PopUpButton* mOperationPopUpButton;
    QLineEdit* mValueTextField;
    QDateTimeEdit* mValueDatePicker;
};
