// The CD metadata importer's field identification: the preview and column pairs, Cancel and Import. Import stores
// the column choices first; both answers go to the listener.

#pragma once

#include "IdentifyFieldsWindow.h"

class CCDMetadataImporter;
class CDMetadataImporterIdentifyFieldsWindow;

class CDMetadataImporterIdentifyFieldsWindowListener {
public:
    virtual ~CDMetadataImporterIdentifyFieldsWindowListener() = default;

    virtual void cdMetadataImporterIdentifyFieldsWindowImport(CDMetadataImporterIdentifyFieldsWindow& window) = 0;
    virtual void cdMetadataImporterIdentifyFieldsWindowCancel(CDMetadataImporterIdentifyFieldsWindow& window) = 0;
};

class CDMetadataImporterIdentifyFieldsWindow : public IdentifyFieldsWindow {
public:
    explicit CDMetadataImporterIdentifyFieldsWindow(QWidget* parent = nullptr);

    // Not owned.
    void setListener(CDMetadataImporterIdentifyFieldsWindowListener* listener) { mListener = listener; }
    // Not owned: the preview, the pairs, the saved choices.
    void setCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter);
    CCDMetadataImporter* cdMetadataImporter() const { return mCDMetadataImporter; }
    QPushButton* cancelButton() const { return mCancelButton; }

    void import();
    void cancel();

    static const SPref kColumnSelectionsPref;

protected:
    SError readPreviewRows(UInt32 count, TNArray<TArray<CString>>& rows) override;
    std::unique_ptr<IdentifyFieldsColumnRecord> newColumnRecord(int columnIndex, PopUpButton* popUpButton,
                                                               QLabel* textField) override;
    bool canImport() const override;
    const SPref& columnSelectionsPref() const override { return kColumnSelectionsPref; }

private:
    CCDMetadataImporter* mCDMetadataImporter = nullptr;
    CDMetadataImporterIdentifyFieldsWindowListener* mListener = nullptr;
    QPushButton* mCancelButton;
};
