// The editors of the ID3 frames that pair a description with a text (comments, user-defined text and URL): two
// fields, the description and the value, filled with what the objects share; confirming writes each object the
// typed fields, keeping its own description or value where a field still shows the multiple-values text.

#pragma once

#include "MetadataUIHelperEditorWindow.h"

#include "CID3TagDescribedValue.h"

class MetadataUIHelperDescribedValueWindow : public MetadataUIHelperEditorWindow {
public:
    void setupUIWithMetadataValueProviders(const Storages& storages) override;
    void collectUIToMetadataValueStorages(const Storages& storages) override;
    void removeForMetadataValueStorages(const Storages& storages) override;

    QLineEdit* descriptionTextField() const { return mDescriptionTextField; }

protected:
    MetadataUIHelperDescribedValueWindow(MetadataUIHelper& owner, const char* titleKey, const char* valueName,
                                         const char* valueLabelKey);

    QLineEdit* valueTextField() const { return mValueTextField; }

    // The objects' shared value, differing fields as the given text.
    virtual CID3TagDescribedValue getCommonValue(const Storages& storages, const CString& differentText) const = 0;
    virtual CID3TagDescribedValue getOwnValue(const CMetadataValueProvider& provider) const = 0;
    virtual CID3TagDescribedValue makeValue(const CString& description, const CString& text) const = 0;
    virtual void removeValue(const Storages& storages) const = 0;

private:
    QLineEdit* mDescriptionTextField;
    QLineEdit* mValueTextField;
};
