/*
 * Binds the shared described-value editor to the ID3 user-defined URL. The constructor hands the
 * base window its title and field names, and the overrides forward reading, building and removing
 * to CID3TagUserDefinedURL, so no tag logic lives here.
 */
#include "ID3UserDefinedURLWindow.h"

ID3UserDefinedURLWindow::ID3UserDefinedURLWindow(MetadataUIHelper& owner) :
        MetadataUIHelperDescribedValueWindow(owner, "userDefinedURLWindowTitle", "URLTextField", "URLLabel")
{
    setObjectName("ID3UserDefinedURLWindow");
}

CID3TagDescribedValue ID3UserDefinedURLWindow::getCommonValue(const Storages& storages, const CString& differentText) const
{
    return CID3TagUserDefinedURL::sGetCommonValue(storages, differentText);
}

CID3TagDescribedValue ID3UserDefinedURLWindow::getOwnValue(const CMetadataValueProvider& provider) const
{
    return CID3TagUserDefinedURL::sGetFromMetadataValueProvider(provider);
}

CID3TagDescribedValue ID3UserDefinedURLWindow::makeValue(const CString& description, const CString& text) const
{
    // The URL text is passed on as typed; nothing is checked or normalised at this point.
    return CID3TagUserDefinedURL(description, text);
}

void ID3UserDefinedURLWindow::removeValue(const Storages& storages) const
{
    CID3TagUserDefinedURL::sRemoveFromMetadataValueStorages(storages);
}
