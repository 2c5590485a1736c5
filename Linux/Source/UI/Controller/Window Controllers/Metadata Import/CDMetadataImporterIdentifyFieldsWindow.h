// The CD metadata importer's field identification: the preview and column pairs, Cancel and Import. Import stores
// the column choices first; both answers go to the listener.

#pragma once

#include "CCDMetadataImporter.h"
#include "IdentifyFieldsWindow.h"

class CDMetadataImporterIdentifyFieldsWindow;

class CDMetadataImporterIdentifyFieldsWindowListener {
public:
    virtual ~CDMetadataImporterIdentifyFieldsWindowListener() = default;

    virtual void cdMetadataImporterIdentifyFieldsWindowImport(CDMetadataImporterIdentifyFieldsWindow& window) = 0;
    virtual void cdMetadataImporterIdentifyFieldsWindowCancel(CDMetadataImporterIdentifyFieldsWindow& window) = 0;
};

class CDMetadataImporterIdentifyFieldsWindow
        : public TIdentifyFieldsWindow<CCDMetadataImporter, CDMetadataImporterIdentifyFieldsColumnRecord> {
public:
    explicit CDMetadataImporterIdentifyFieldsWindow(QWidget* parent = nullptr);

    // Not owned.
    void setListener(CDMetadataImporterIdentifyFieldsWindowListener* listener) { mListener = listener; }
    // Not owned: the preview, the pairs, the saved choices.
    void setCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter);

    // Stores the column choices, then tells the listener.
    void import() override;
    void cancel() override;

    static const SPref kColumnSelectionsPref;

protected:
    const SPref& columnSelectionsPref() const override { return kColumnSelectionsPref; }

private:
    CDMetadataImporterIdentifyFieldsWindowListener* mListener = nullptr;
};
