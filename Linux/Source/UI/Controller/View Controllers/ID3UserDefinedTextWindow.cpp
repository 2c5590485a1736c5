/*
 * Binds the shared described-value editor to the ID3 user-defined text. The constructor hands the
 * base window its title and field names, and the overrides forward reading, building and removing
 * to CID3TagUserDefinedText, so no tag logic lives here.
 */
#include "ID3UserDefinedTextWindow.h"

ID3UserDefinedTextWindow::ID3UserDefinedTextWindow(MetadataUIHelper& owner) :
        MetadataUIHelperDescribedValueWindow(owner, "userDefinedTextWindowTitle", "textTextField", "textLabel")
{
    setObjectName("ID3UserDefinedTextWindow");
}

CID3TagDescribedValue ID3UserDefinedTextWindow::getCommonValue(const Storages& storages, const CString& differentText) const
{
    // differentText goes through unchanged; how differing storages are merged is left to the tag
    // class.
    return CID3TagUserDefinedText::sGetCommonValue(storages, differentText);
}

CID3TagDescribedValue ID3UserDefinedTextWindow::getOwnValue(const CMetadataValueProvider& provider) const
{
    return CID3TagUserDefinedText::sGetFromMetadataValueProvider(provider);
}

CID3TagDescribedValue ID3UserDefinedTextWindow::makeValue(const CString& description, const CString& text) const
{
    return CID3TagUserDefinedText(description, text);
}

void ID3UserDefinedTextWindow::removeValue(const Storages& storages) const
{
    CID3TagUserDefinedText::sRemoveFromMetadataValueStorages(storages);
}
