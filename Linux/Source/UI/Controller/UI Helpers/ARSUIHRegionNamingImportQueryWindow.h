// The window in which the user picks the field of a names file that holds the region names: the file's first
// lines as columns (at most kMaximumColumns, each kColumnWidth wide), their fields top to bottom in kRowCount rows,
// and one radio button per row, centred on it, for the field number. Cancel and OK end its modal run with 1 and 0.
// Main thread only.

#pragma once

#include "CArray.h"
#include "CString.h"
#include "QFWindow.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QTableView>

class ARSUIHRegionNamingImportQueryWindow : public QFWindow {
public:
    static constexpr int kRowCount = 20;
    static constexpr int kMaximumColumns = 20;
    static constexpr int kColumnWidth = 155;
    static constexpr int kRowHeight = 22;

    explicit ARSUIHRegionNamingImportQueryWindow(QWidget* parent = nullptr);
    ~ARSUIHRegionNamingImportQueryWindow() override;

    // Copies the lines and rebuilds the columns; row 0 selected.
    void setupWithItemsArray(const TArray<TArray<CString>>& items);

    // The table's data source: always kRowCount rows; field r of line c, empty where there is none.
    int numberOfRowsInTableView() const { return kRowCount; }
    int numberOfColumns() const;
    QString tableViewObjectValue(int column, int row) const;

    QButtonGroup* getMatrix() const { return mMatrix; }
    QTableView* getTableView() const { return mTableView; }
    QPushButton* getCancelButton() const { return mCancelButton; }
    QPushButton* getOKButton() const { return mOKButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class CModel;

    // The radio buttons beside the rows they stand for.
    void placeMatrix();

    TNArray<TArray<CString>> mItemsArray;
    CModel* mModel;
    QButtonGroup* mMatrix;
    QWidget* mMatrixView;
    QTableView* mTableView;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;
};
