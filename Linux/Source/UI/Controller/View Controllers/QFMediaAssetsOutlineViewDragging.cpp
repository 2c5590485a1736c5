// Assets dragged out of the asset list: their identities for this program's own drop targets, and the present
// files' locations for file managers.

#include "QFMediaAssetsOutlineView.h"

#include "CFileX.h"
#include "CMediaAsset.h"

#include <QMimeData>
#include <QUrl>

#include <cstring>

bool QFMediaAssetsOutlineView::writeItems(OutlineViewDataSource&, const SOutlineViewDataSourceItem* items, size_t count,
                                          QMimeData& pasteboard)
{
    if ((mOptions & kOptionDraggable) == 0)
        return false;
    QByteArray identities;
    QList<QUrl> urls;
    for (size_t index = 0; index < count; index++) {
        auto* mediaInfo = static_cast<CMediaInfo*>(items[index].mItem);
        if ((mediaInfo == nullptr) || (mediaInfo->getTypeID() != 'MeAs'))
            continue;
        auto* mediaAsset = static_cast<CMediaAsset*>(mediaInfo);
        // Only compared with live assets' identities by a drop target of this process, never followed.
        UInt64 identity = (UInt64) (uintptr_t) mediaAsset;
        char bytes[sizeof(identity)];
        std::memcpy(bytes, &identity, sizeof(identity));
        identities.append(bytes, (qsizetype) sizeof(bytes));
        if (mediaAsset->getAvailability() != CMediaAsset::kAvailabilityPresent)
            continue;
        TPtrArray<CFileX*> files = mediaAsset->getFiles();
        if (!files.isEmpty())
            urls.append(QUrl::fromLocalFile(
                    QString::fromUtf8(files[0]->getURL().getFilesystemPath(0).getCString().getBytes())));
    }
    if (identities.isEmpty())
        return false;
    pasteboard.setData(QString::fromLatin1(kMediaAssetsDragType), identities);
    if (!urls.isEmpty())
        pasteboard.setUrls(urls);
    return true;
}
