// The asset list's in-place edits: the bin check box, metadata texts (with the change-all question) and file names.

#include "QFMediaAssetsOutlineView.h"

#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "NSAlertAdditions.h"
#include "QFMediaAssetsOutlineViewListener.h"

#include <QPointer>

namespace {

const SUInt32Pref sDisplayChangeAllSheetPref("mediaFileBrowserDisplayChangeAllSheet", 1);
constexpr UInt32 kFileNameItemID = 'FlNm';

bool sIsEditable(const CMetadataItem& item, UInt64 options)
{
    return (item.getItemID() == kFileNameItemID) ? ((options & QFMediaAssetsOutlineView::kOptionRenameFiles) != 0) :
                                                   item.isEditable();
}

// A name that names one new file beside the old one.
bool sIsPlainFileName(const CString& name)
{
    return !name.isEmpty() && !name.contains(CString("/"), 0) && !name.equals(CString("."), 0) &&
            !name.equals(CString(".."), 0);
}

} // namespace

bool QFMediaAssetsOutlineView::isCellEditable(const QModelIndex& index) const
{
    const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(index.column());
    CMediaInfo* mediaInfo = mediaInfoForIndex(index);
    if ((column == nullptr) || (column->metadataItemViewInfo() == nullptr) || (mediaInfo == nullptr) ||
        (mediaInfo->getTypeID() != 'MeAs'))
        return false;
    return sIsEditable(column->metadataItemViewInfo()->getMetadataItem(), mOptions);
}

bool QFMediaAssetsOutlineView::isRenameSelectedMediaAssetAvailable() const
{
    CMediaAssetArray selected = selectedMediaAssets();
    if ((selected.getCount() != 1) || (tableColumnForMetadataItemID(kFileNameItemID) == nullptr))
        return false;
    return (selected[0]->getFileMediaInfoCount() == 1) &&
            (selected[0]->getAvailability() == CMediaAsset::kAvailabilityPresent);
}

std::vector<QFMediaAssetsOutlineView::SEditedObject> QFMediaAssetsOutlineView::selectedEditedObjects() const
{
    std::vector<SEditedObject> objects;
    for (const QModelIndex& index : selectedItems()) {
        CMediaInfo* mediaInfo = mediaInfoForIndex(index);
        CMediaAsset* mediaAsset = mediaAssetForIndex(index);
        if ((mediaInfo != nullptr) && (mediaAsset != nullptr))
            objects.push_back({mediaInfo, mediaAsset});
    }
    return objects;
}

std::vector<QFMediaAssetsOutlineView::SEditedObject> QFMediaAssetsOutlineView::remainingEditedObjects(
        const std::vector<SEditedObject>& objects) const
{
    std::vector<SEditedObject> remaining;
    for (const SEditedObject& object : objects) {
        // Compared as addresses only: a removed asset is never touched.
        if (mMediaAssets.getIndexOf(object.mMediaAsset).hasValue())
            remaining.push_back(object);
    }
    return remaining;
}

void QFMediaAssetsOutlineView::setObjectValue(OutlineViewDataSource&, const QVariant& value,
                                              const SOutlineViewDataSourceItem& item, const std::string& tableColumn)
{
    auto* mediaInfo = static_cast<CMediaInfo*>(item.mItem);
    auto column = std::find_if(mColumns.begin(), mColumns.end(), [&tableColumn](const auto& candidate) {
        return candidate.getTableColumn().mIdentifier == tableColumn;
    });
    if ((mediaInfo == nullptr) || (mediaInfo->getTypeID() != 'MeAs') || (column == mColumns.end()))
        return;
    auto* mediaAsset = static_cast<CMediaAsset*>(mediaInfo);
    if (column->metadataItemViewInfo() == nullptr) {
        // The list changes nothing itself: the window keeps the bin.
        if (mListener == nullptr)
            return;
        CMediaAssetArray mediaAssets(mediaAsset, false);
        if (value.toBool())
            mListener->mediaAssetsAddedToCurrentBin(*this, mediaAssets);
        else
            mListener->mediaAssetsRemovedFromCurrentBin(*this, mediaAssets);
        return;
    }
    const CMetadataItem& metadataItem = column->metadataItemViewInfo()->getMetadataItem();
    if (!sIsEditable(metadataItem, mOptions))
        return;
    QString edit = value.toString();
    CString text(edit.toUtf8().constData());
    SEditedObject edited{mediaInfo, mediaAsset};
    if (metadataItem.getItemID() == kFileNameItemID) {
        // Several files in one folder cannot share a name: the edited row's file alone, never asking.
        // Our texts end at a NUL: such a name would name another file than the one typed.
        renameFileOfMediaAsset(*mediaAsset, edit.contains(QChar(0)) ? CString() : text);
        metadataWasEdited({edited});
        return;
    }
    std::vector<SEditedObject> objects = selectedEditedObjects();
    if ((objects.size() <= 1) || (CPreferences::getUInt32(sDisplayChangeAllSheetPref, CString::mEmpty) != 1)) {
        if (objects.empty())
            objects.push_back(edited);
        applyEditedText(metadataItem, text, objects);
        metadataWasEdited(objects);
        return;
    }
    askChangeAll([this, item = &metadataItem, text, edited, objects](bool changeAll) {
        // The question is window-modal: the database may have removed assets meanwhile.
        std::vector<SEditedObject> remaining = remainingEditedObjects(objects);
        if (remainingEditedObjects({edited}).empty())
            return;
        applyEditedText(*item, text, changeAll ? remaining : std::vector<SEditedObject>{edited});
        metadataWasEdited(remaining);
    });
}

void QFMediaAssetsOutlineView::askChangeAll(std::function<void(bool changeAll)> completion)
{
    QPointer<QFMediaAssetsOutlineView> list(this);
    NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(
            SAlertRequest::kStyleInformational, CString("QFMediaAssetsOutlineView"), std::string(),
            CString("changeAllMediaAssetsMessageText"), CString("changeAllMediaAssetsInfoText"),
            CString("changeAllMediaAssetsButtonTitles"),
            TOptional<CString>(CString("changeAllMediaAssetsSuppressionButtonTitle")), {}, window(),
            [list, completion](int response, bool isSuppressionOn) {
                CPreferences::set(sDisplayChangeAllSheetPref, isSuppressionOn ? 0U : 1U);
                if (list != nullptr)
                    completion(response == NSAlertAdditions::kFirstButtonResponse);
            });
}

void QFMediaAssetsOutlineView::applyEditedText(const CMetadataItem& item, const CString& text,
                                               const std::vector<SEditedObject>& objects)
{
    TPtrArray<CMetadataValueStorage*> storages;
    for (const SEditedObject& object : objects)
        storages.add(object.mMediaInfo);
    item.setValueFromStringInStorages(text, storages);
}

void QFMediaAssetsOutlineView::renameFileOfMediaAsset(CMediaAsset& mediaAsset, const CString& name)
{
    CMediaAssetLibrary* library = mediaAsset.getMediaAssetLibrary();
    if ((mediaAsset.getFileMediaInfoCount() != 1) || (library == nullptr) ||
        (mediaAsset.getAvailability() != CMediaAsset::kAvailabilityPresent))
        return;
    CFileMediaInfo& fileMediaInfo = *mediaAsset.getFileMediaInfoAtIndex(0);
    if (name.equals(fileMediaInfo.getFilename(), 0))
        return;
    SFileXStatus status;
    if (!sIsPlainFileName(name) || (CFileX(library->getFolder(), name, 0).getStatus(status) == kNoError)) {
        CLogServices::logError(CString("the name is empty, not a plain file name or taken: ") + name,
                               CString("renaming file"), __FILE__, __func__, __LINE__);
        return;
    }
    CFileX file(library->getFolder(), fileMediaInfo.getFilename(), 0);
    // The file system first: the asset names the file only once it has the name.
    if (file.rename(name) == kNoError)
        fileMediaInfo.setFilename(name);
}

void QFMediaAssetsOutlineView::metadataWasEdited(const std::vector<SEditedObject>& objects)
{
    CMediaAssetArray mediaAssets;
    for (const SEditedObject& object : objects) {
        if (object.mMediaInfo->getTypeID() == 'MeAs')
            mediaAssets.add(object.mMediaAsset);
    }
    CMediaAssetArray::sPostMediaAssetsUpdated(mediaAssets, this);
    currentMediaAssetsUpdated();
    if (mListener != nullptr)
        mListener->qfMediaAssetsOutlineViewMetadataUpdated(*this);
}
