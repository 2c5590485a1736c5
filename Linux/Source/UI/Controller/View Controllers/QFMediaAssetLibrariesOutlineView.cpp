/*
 * Fills the outline with the database's media asset libraries and passes selections and
 * double-clicks on to a listener as typed pointers. The data source asks whether a row is a
 * container and has its children delivered by reloadDataForOutlineViewDataSourceItem, which reads
 * the top level from CDatabase and nested rows from the library itself. A row's mItem is a
 * CMediaAssetLibrary throughout, and the casts rely on that.
 */
#include "QFMediaAssetLibrariesOutlineView.h"

#include "CDatabase.h"
#include "CMediaAssetLibrary.h"
#include "PaneTexts.h"

#include <QStyle>

namespace {

// What the library's availability says of a folder that can be reached now.
constexpr UInt32 kFolderAvailable = 1;

// The item must be a library's row. The top level can come with a null mItem, so the container
// test and the reload check for it before they call this.
CMediaAssetLibrary& sLibrary(const SOutlineViewDataSourceItem& item)
{
    return *static_cast<CMediaAssetLibrary*>(item.mItem);
}

} // namespace

QFMediaAssetLibrariesOutlineView::QFMediaAssetLibrariesOutlineView(QWidget* parent) :
        QFMediaAssetCollectionsOutlineView(parent)
{
    setObjectName("mediaAssetLibrariesOutlineView");
    mFolderImage = folderImage((int) kImageSide);
    // Loading calls this class's overrides, which do not yet apply while the base constructor
    // runs, so it is started here, once the folder image is set.
    loadTree();
}

QImage QFMediaAssetLibrariesOutlineView::getRowImage(const SOutlineViewDataSourceItem& item) const
{
    return mFolderImage;
}

QColor QFMediaAssetLibrariesOutlineView::getRowTextColor(const SOutlineViewDataSourceItem& item,
                                                         const QColor& normal) const
{
    // Only this one value keeps the normal colour; any other availability turns the row gray.
    return (sLibrary(item).getAvailability() == kFolderAvailable) ? normal : QColor(Qt::gray);
}

QString QFMediaAssetLibrariesOutlineView::getRowName(const SOutlineViewDataSourceItem& item) const
{
    return PaneTexts::oneLine(sLibrary(item).getDisplayName(false, false));
}

bool QFMediaAssetLibrariesOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                                                             const SOutlineViewDataSourceItem& item)
{
    return mDisplayChildMediaAssetLibraries && (item.mItem != nullptr) && (sLibrary(item).getChildCount() > 0);
}

void QFMediaAssetLibrariesOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                             SOutlineViewDataSourceItem* item)
{
    // The top level arrives either as a null item or as a record with a null mItem; both are
    // handed on as null.
    bool isRoot = (item == nullptr) || (item->mItem == nullptr);
    std::vector<void*> rows;
    if (isRoot) {
        for (UInt32 index = 0; index < CDatabase::getMediaAssetLibraryCount(); index++)
            rows.push_back(CDatabase::getMediaAssetLibraryAtIndex(index));
    } else {
        for (UInt32 index = 0; index < sLibrary(*item).getChildCount(); index++)
            rows.push_back(sLibrary(*item).getChildAtIndex(index));
    }
    dataSource.setOutlineViewDataSourceItem(isRoot ? nullptr : item, rows);
}

void QFMediaAssetLibrariesOutlineView::collectionSelected(void* collection)
{
    if (mListener != nullptr)
        mListener->qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
                *this, static_cast<CMediaAssetLibrary*>(collection));
}

void QFMediaAssetLibrariesOutlineView::collectionDoubleClicked(void* collection)
{
    if (mListener != nullptr)
        mListener->qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(
                *this, static_cast<CMediaAssetLibrary*>(collection));
}
