// The smart-set editor's window: the set's name, whether all or any of the criteria must hold, and the criteria,
// one row each. OK is enabled exactly while the name is not empty. The set changes only through collectSettings,
// in place: its name and its criteria. Criteria of items that are not registered (or cannot be searched) have no
// row: they are kept aside unchanged and written back after the shown rows, in their old order, so that opening
// a set only to rename it never changes which assets it holds.
//
// The selection-method pop-up shows what the set does: "all" stores the match mode in which every criterion must
// hold, "any" the one in which one suffices.

#pragma once

#include "CArrayX.h"
#include "ParameterViewListView.h"
#include "QFWindow.h"

#include <QMenu>

class CMediaAssetSet;
class PopUpButton;
class QLineEdit;
class QPushButton;

class SmartSetSettingsWindow : public QFWindow, public ParameterViewListViewDelegate {
public:
    static constexpr const char* kStringsTable = "SmartSetSettingsWindow";
    static constexpr int kWidth = 780;
    enum : int { kSelectionAll = 0, kSelectionAny = 1 };

    explicit SmartSetSettingsWindow(QWidget* parent = nullptr);

    // Not owned: it must outlive the window.
    void setupWithMediaAssetSet(CMediaAssetSet* set);
    void collectSettings();
    ParameterView* parameterViewForNewRow(ParameterViewListView& list) override;
    void controlTextDidChangeNotification();

    // The stored inclusion method of a pop-up index, and back.
    static UInt8 getInclusionMethodForSelectionIndex(int index);
    static int getSelectionIndexForInclusionMethod(UInt8 method);

    QLineEdit* getNameTextField() const { return nameTextField; }
    PopUpButton* getSelectionMethodPopUpButton() const { return selectionMethodPopUpButton; }
    ParameterViewListView* getParameterViewListView() const { return parameterViewListView; }
    QPushButton* getOKButton() const { return okButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildOperationMenus();
    void layoutControls();

    CMediaAssetSet* mMediaAssetSet = nullptr;
    // The stored criteria that have no row, as they were read.
    CArrayX mUnshownMetadataItemInfos;
    QLineEdit* nameTextField;
    PopUpButton* selectionMethodPopUpButton;
    ParameterViewListView* parameterViewListView;
    QMenu numericOperationMenu;
    QMenu textOperationMenu;
    QMenu booleanOperationMenu;
    QPushButton* okButton;
    QPushButton* mCancelButton;
};
