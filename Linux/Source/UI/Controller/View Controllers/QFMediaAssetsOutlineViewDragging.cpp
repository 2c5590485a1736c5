// Assets dragged out of the asset list: their identities for this program's own drop targets, and the present
// files' locations for file managers, shown by a file icon or the assets' names.

#include "QFMediaAssetsOutlineView.h"

#include "CFileX.h"
#include "CMediaAsset.h"
#include "DrawContext.h"
#include "MetadataUIHelperCells.h"
#include "WindowAdditions.h"

#include <QApplication>
#include <QDrag>
#include <QFileIconProvider>
#include <QMimeData>
#include <QUrl>

#include <cmath>
#include <cstring>

namespace {

constexpr int kFileIconSide = 32;
constexpr SDrawColor kNamesColor{0.5, 0.5, 0.5, 1.0};

// The type ID check is what makes the downcast valid. Null and objects of another type, such as
// track rows, give null, which both callers skip.
CMediaAsset* sMediaAssetOf(CMediaInfo* mediaInfo)
{
    return ((mediaInfo != nullptr) && (mediaInfo->getTypeID() == 'MeAs')) ? static_cast<CMediaAsset*>(mediaInfo)
                                                                           : nullptr;
}

// The first file of an asset whose files are all present; empty otherwise.
QString sPresentFirstFilePath(const CMediaAsset& mediaAsset)
{
    if (mediaAsset.getAvailability() != CMediaAsset::kAvailabilityPresent)
        return {};
    // Files are looked at only once the whole asset is present; the empty check must stay ahead of
    // files[0].
    TPtrArray<CFileX*> files = mediaAsset.getFiles();
    return files.isEmpty() ? QString()
                           : QString::fromUtf8(files[0]->getURL().getFilesystemPath(0).getCString().getBytes());
}

// The file's type icon of the desktop's theme, else the style's file icon.
QImage sFileIconImage(const QString& path)
{
    return QFileIconProvider().icon(QFileInfo(path)).pixmap(kFileIconSide, kFileIconSide).toImage();
}

QImage sNamesImage(const CMediaAsset& mediaAsset)
{
    SDrawFont font;
    QFont systemFont = QApplication::font();
    font.mFamily = systemFont.family().toStdString();
    font.mPointSize = systemFont.pointSizeF() * MetadataUIHelperCellLook::kSmallFontScale;
    if (mediaAsset.getFileMediaInfoCount() == 0)
        font = NSFontAdditions::italicFont(font);
    std::string names = mediaAsset.getFilenamesAsString().getCString().getBytes();
    // The text is measured with the same font that draws it below. Sizes round up so that no edge
    // is cut off, and are at least 1 so that the context is never empty: 40.2 by 12.5 gives 41 by
    // 13.
    Host::SRect size = DrawContext::measureText(names, font);
    int width = std::max(1, (int) std::ceil(size.mWidth));
    int height = std::max(1, (int) std::ceil(size.mHeight));
    PixelDrawContext context(width, height);
    context.setFillColor(kNamesColor);
    context.drawText(names, font, {0.0, 0.0, (double) width, (double) height}, DrawContext::kAlignLeft);
    return context.getImage();
}

} // namespace

bool QFMediaAssetsOutlineView::writeItems(OutlineViewDataSource&, const SOutlineViewDataSourceItem* items, size_t count,
                                          QMimeData& pasteboard)
{
    if ((mOptions & kOptionDraggable) == 0)
        return false;
    QByteArray identities;
    QList<QUrl> urls;
    for (size_t index = 0; index < count; index++) {
        CMediaAsset* mediaAsset = sMediaAssetOf(static_cast<CMediaInfo*>(items[index].mItem));
        if (mediaAsset == nullptr)
            continue;
        // Only compared with live assets' identities by a drop target of this process, never followed.
        UInt64 identity = (UInt64) (uintptr_t) mediaAsset;
        // The identities are packed in item order and in the machine's byte order without
        // separators, so a reader takes the length divided by 8 as the count: three assets give 24
        // bytes.
        char bytes[sizeof(identity)];
        std::memcpy(bytes, &identity, sizeof(identity));
        identities.append(bytes, (qsizetype) sizeof(bytes));
        QString path = sPresentFirstFilePath(*mediaAsset);
        // An asset with a missing file keeps its identity but adds no location. The two lists can
        // differ in length and must not be matched by position.
        if (!path.isEmpty())
            urls.append(QUrl::fromLocalFile(path));
    }
    // Tested on the identities, not the locations: assets whose files are all missing can still be
    // dragged to this program's own targets.
    if (identities.isEmpty())
        return false;
    pasteboard.setData(QString::fromLatin1(kMediaAssetsDragType), identities);
    if (!urls.isEmpty())
        pasteboard.setUrls(urls);
    return true;
}

QImage QFMediaAssetsOutlineView::dragImageForRows(const QModelIndexList& rows) const
{
    CMediaAsset* firstMediaAsset = nullptr;
    for (const QModelIndex& row : rows) {
        CMediaAsset* mediaAsset = sMediaAssetOf(mediaInfoForIndex(row));
        if (mediaAsset == nullptr)
            continue;
        // Remembered only as the fallback while the search goes on: for a track row, an absent
        // asset A and a present asset B, the icon of B's file is returned; without B, the names of
        // A are drawn.
        if (firstMediaAsset == nullptr)
            firstMediaAsset = mediaAsset;
        QString path = sPresentFirstFilePath(*mediaAsset);
        if (!path.isEmpty())
            return sFileIconImage(path);
    }
    return (firstMediaAsset != nullptr) ? sNamesImage(*firstMediaAsset) : QImage();
}

void QFMediaAssetsOutlineView::startDrag(Qt::DropActions supportedActions)
{
    QModelIndexList rows = selectedItems();
    // The caller owns the returned data until setMimeData passes it to the drag; null ends here,
    // before a drag object exists.
    QMimeData* data = model()->mimeData(rows);
    if (data == nullptr)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QImage image = dragImageForRows(rows);
    drag->setPixmap(QPixmap::fromImage(image));
    // The picture hangs centered under the pointer; 41 by 13 gives (20, 6).
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    // This returns only when the drag has ended, and events are handled meanwhile, so rows and
    // data are not used after it.
    drag->exec(supportedActions, defaultDropAction());
}
