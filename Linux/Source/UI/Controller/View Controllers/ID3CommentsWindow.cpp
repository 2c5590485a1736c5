/*
 * Adapts the shared editor for a description with a text to ID3 comments. The base class builds
 * the window and calls these overrides to read the common value, read one object's value, make a
 * new one and remove it; each passes the work to CID3TagComments.
 */
#include "ID3CommentsWindow.h"

ID3CommentsWindow::ID3CommentsWindow(MetadataUIHelper& owner) :
        MetadataUIHelperDescribedValueWindow(owner, "commentsWindowTitle", "commentTextField", "commentLabel")
{
    setObjectName("ID3CommentsWindow");
}

CID3TagDescribedValue ID3CommentsWindow::getCommonValue(const Storages& storages, const CString& differentText) const
{
    return CID3TagComments::sGetCommonComments(storages, differentText);
}

CID3TagDescribedValue ID3CommentsWindow::getOwnValue(const CMetadataValueProvider& provider) const
{
    return CID3TagComments::sGetFromMetadataValueProvider(provider);
}

CID3TagDescribedValue ID3CommentsWindow::makeValue(const CString& description, const CString& text) const
{
    // The editor supplies no language, so every comment made here is marked as English.
    return CID3TagComments(CString("eng"), description, text);
}

void ID3CommentsWindow::removeValue(const Storages& storages) const
{
    CID3TagComments::sRemoveFromMetadataValueStorages(storages);
}
