// What the two importers' field-identification windows share: the preview of the table's first lines (the file's
// columns run down, one table column per line) and, made for each chosen file, one pop-up and field per file
// column (as many as the widest of the first lines has fields, 1 to 256), the pop-ups tagged 101, 102, ... and the
// fields 201, 202, ... (the "tag" property; past 100 columns the two runs overlap, told apart by kind). Each pair gets its column record; the choices saved by the last
// import are restored column by column; Import is enabled while the importer can import. Main thread only.

#pragma once

#include "CString.h"
#include "IdentifyFieldsColumnRecord.h"
#include "QFWindow.h"

#include <memory>
#include <vector>

class PopUpButton;
class QFTableView;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
struct SPref;
template <typename T> class TArray;
template <typename T> class TNArray;
template <typename T> class TNumericArray;

class IdentifyFieldsWindow : public QFWindow {
public:
    static constexpr int kPreviewLineCount = 5;
    static constexpr int kMaximumColumnCount = 256;
    static constexpr int kFirstPopUpTag = 101;
    static constexpr int kFirstTextFieldTag = 201;
    static constexpr const char* kTagProperty = "tag";

    using ColumnRecords = std::vector<std::unique_ptr<IdentifyFieldsColumnRecord>>;

    ~IdentifyFieldsWindow() override;

    const ColumnRecords& columnRecords() const { return mColumnRecordsArray; }
    const std::vector<std::vector<CString>>& firstLines() const { return mFirstLinesArray; }
    QFTableView* tableView() const { return mTableView; }
    QPushButton* importButton() const { return mImportButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

    // The buttons' actions (Escape and the close box cancel too).
    virtual void import() = 0;
    virtual void cancel() = 0;
    // The tagged pop-up or field of the content view, or none (tags of both kinds meet from 201 on).
    QWidget* viewWithTag(int tag, bool isPopUp) const;

    // One record per tagged pair, from tag 101 on up to the first missing pop-up.
    void makeColumnRecords();
    // Import enabled exactly when the importer can import.
    void columnRecordUpdatedNotification();

    // The preview's cell: field row of line column, empty past either end.
    QString previewText(int row, int column) const;

protected:
    IdentifyFieldsWindow(const char* stringsTable, QWidget* parent);

    virtual SError readPreviewRows(UInt32 count, TNArray<TArray<CString>>& rows) = 0;
    virtual std::unique_ptr<IdentifyFieldsColumnRecord> newColumnRecord(int columnIndex, PopUpButton* popUpButton,
                                                                       QLabel* textField) = 0;
    virtual bool canImport() const = 0;
    virtual const SPref& columnSelectionsPref() const = 0;

    // A new importer was given: the preview, the pairs, the records, the saved choices, the table, Import.
    void setUpForImporter();
    // The choices as the importer holds them, stored under the window's preference.
    void storeColumnSelections(const TNumericArray<unsigned int>& selections) const;

    QString localized(const char* key) const;
    // Above the preview (the messages), and the row of buttons (Cancel and Import last).
    QVBoxLayout* headerLayout() const { return mHeaderLayout; }
    QHBoxLayout* buttonLayout() const { return mButtonLayout; }

private:
    struct STableModel;

    void makeColumnControls(int count);

    const char* mStringsTable;
    std::vector<std::vector<CString>> mFirstLinesArray;
    ColumnRecords mColumnRecordsArray;
    QVBoxLayout* mHeaderLayout;
    QHBoxLayout* mButtonLayout;
    QWidget* mColumnsView;
    QGridLayout* mColumnsLayout;
    QFTableView* mTableView;
    std::unique_ptr<STableModel> mTableModel;
    QPushButton* mCancelButton;
    QPushButton* mImportButton;
};

// The importer's part of a window, for an importer with readPreviewRows and canImport and the record type made
// from a column, its pair and the importer (not owned).
template <typename Importer, typename Record> class TIdentifyFieldsWindow : public IdentifyFieldsWindow {
public:
    Importer* importer() const { return mImporter; }

protected:
    using IdentifyFieldsWindow::IdentifyFieldsWindow;

    void setImporter(Importer* importer) { mImporter = importer; }
    SError readPreviewRows(UInt32 count, TNArray<TArray<CString>>& rows) override
    {
        return mImporter->readPreviewRows(count, rows);
    }
    std::unique_ptr<IdentifyFieldsColumnRecord> newColumnRecord(int columnIndex, PopUpButton* popUpButton,
                                                               QLabel* textField) override
    {
        return std::make_unique<Record>(columnIndex, popUpButton, textField, mImporter);
    }
    bool canImport() const override { return (mImporter != nullptr) && mImporter->canImport(); }

private:
    Importer* mImporter = nullptr;
};
