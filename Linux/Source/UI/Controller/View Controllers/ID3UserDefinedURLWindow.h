// The editor of the ID3 user-defined URL ('WXXX').

#pragma once

#include "MetadataUIHelperDescribedValueWindow.h"

// Ties the base editor to the URL tag: the base deals in CID3TagDescribedValue, and these
// overrides pick the concrete class behind it.
class ID3UserDefinedURLWindow : public MetadataUIHelperDescribedValueWindow {
public:
    explicit ID3UserDefinedURLWindow(MetadataUIHelper& owner);

    // An alias of the base's value field, so there is no second pointer to keep in step.
    QLineEdit* URLTextField() const { return valueTextField(); }

protected:
    CID3TagDescribedValue getCommonValue(const Storages& storages, const CString& differentText) const override;
    CID3TagDescribedValue getOwnValue(const CMetadataValueProvider& provider) const override;
    CID3TagDescribedValue makeValue(const CString& description, const CString& text) const override;
    void removeValue(const Storages& storages) const override;
};
