// The sheet that picks the user preset to update: a list of the presets it was given, by title, the first one
// selected. OK ends the sheet with 1, Cancel (also Escape) with 0; the chosen preset is the selected row's, none
// when no row is selected. Main thread only.

#pragma once

#include "CArray.h"
#include "CColorSet.h"
#include "QFWindow.h"

class QPushButton;
class QTableView;

class SelectColorRegistryPresetWindow : public QFWindow {
public:
    static constexpr int kConfirmReturnCode = 1;
    static constexpr int kCancelReturnCode = 0;

    explicit SelectColorRegistryPresetWindow(QWidget* parent);

    // Copies the sets (which still share the stored presets), lists them and selects the first.
    void setupWithColorSets(const TArray<CColorSet>& colorSets);
    // The set of the selected row; null when none is selected.
    const CColorSet* selectedColorSet() const;
    void cancelSheet();
    void confirmSheet();

    // What the list shows.
    int numberOfRowsInTableView() const;
    QString objectValueForRow(int row) const;

    QTableView* getPresetsTableView() const { return mPresetsTableView; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    class CPresetsModel;

    TArray<CColorSet> mColorSets;
    CPresetsModel* mPresetsModel;
    QTableView* mPresetsTableView;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;
};
