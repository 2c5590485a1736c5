// The asset list's in-place edits: the bin check box, metadata texts and the metadata helper's editors (with the
// change-all question) and file names.

#include "QFMediaAssetsOutlineView.h"

#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "MetadataUIHelper.h"
#include "NSAlertAdditions.h"
#include "QFMediaAssetsOutlineViewListener.h"

#include <QKeyEvent>
#include <QPointer>

namespace {

// Only the exact value 1 makes the list ask before an edit that reaches several rows. The alert's
// suppression box stores 0, and from then on such an edit goes to the whole selection unasked.
const SUInt32Pref sDisplayChangeAllSheetPref("mediaFileBrowserDisplayChangeAllSheet", 1);
constexpr UInt32 kFileNameItemID = 'FlNm';

// The file name item follows the list's rename option and not its own editable flag.
// isCellEditable and setObjectValue both come here, so opening an editor and taking its value obey
// one rule.
bool sIsEditable(const CMetadataItem& item, UInt64 options)
{
    return (item.getItemID() == kFileNameItemID) ? ((options & QFMediaAssetsOutlineView::kOptionRenameFiles) != 0) :
                                                   item.isEditable();
}

// A name that names one new file beside the old one.
bool sIsPlainFileName(const CString& name)
{
    // A slash would name a file in another folder ("a/b"), and "." and ".." name folders that
    // exist already, so all of these are refused along with the empty name.
    return !name.isEmpty() && !name.contains(CString("/"), 0) && !name.equals(CString("."), 0) &&
            !name.equals(CString(".."), 0);
}

// The rows' own storages (the list's edited objects).
template <typename Objects> TPtrArray<CMetadataValueStorage*> sStoragesOf(const Objects& objects)
{
    // The array borrows the pointers in the order of the objects. The assets must still be alive,
    // so after a question the objects are filtered by remainingEditedObjects before they come
    // here.
    TPtrArray<CMetadataValueStorage*> storages;
    for (const auto& object : objects)
        storages.add(object.mMediaInfo);
    return storages;
}

// An edit started by code passes a null event, as doubleClick does, which counts as no key.
bool sIsBackTab(const QEvent* event)
{
    return (event != nullptr) && (event->type() == QEvent::KeyPress) &&
            (static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Backtab);
}

} // namespace

bool QFMediaAssetsOutlineView::shouldEditCell(const QModelIndex& index, const QEvent* event)
{
    // A Shift-Tab arriving while the list has just taken the focus must not open an editor. The
    // refusal leaves the flag set; the first request of another kind clears it, and after that
    // Shift-Tab is judged by the cell alone.
    if (sIsBackTab(event) && mWasJustFocused)
        return false;
    mWasJustFocused = false;
    return isCellEditable(index);
}

bool QFMediaAssetsOutlineView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Qt also hands every click to the cell through here; only a request that opens an editor is decided.
    bool opensEditor = index.isValid() && (state() != EditingState) && (trigger != NoEditTriggers) &&
            ((trigger == AllEditTriggers) || editTriggers().testFlag(trigger));
    // The cell is judged before the listener is told, so the listener hears nothing of a refused
    // edit. While an editor is open the whole block is skipped and no second message goes out.
    if (opensEditor) {
        if (!shouldEditCell(index, event))
            return false;
        if (mListener != nullptr)
            mListener->qfMediaAssetsOutlineViewWillBeginEditing(*this);
    }
    // Clicks and other requests that open nothing reach the base class unchanged, since Qt also
    // delivers cell events through this call.
    return QFOutlineView::edit(index, trigger, event);
}

bool QFMediaAssetsOutlineView::shouldEdit(const TableColumn* column, const QModelIndex& rowIndex)
{
    // The column is found by its identifier, and the question is put to that column's cell in the
    // given row. A null column becomes -1 and is refused.
    int modelColumn = (column != nullptr) ? getTableColumns().getIndexOfColumn(column->mIdentifier) : -1;
    return rowIndex.isValid() && (modelColumn >= 0) && isCellEditable(rowIndex.siblingAtColumn(modelColumn));
}

bool QFMediaAssetsOutlineView::isCellEditable(const QModelIndex& index) const
{
    // The bin column has no view info and so never opens an editor; its check box arrives through
    // setObjectValue instead. Rows whose type is not 'MeAs' are refused too.
    const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(index.column());
    CMediaInfo* mediaInfo = mediaInfoForIndex(index);
    if ((column == nullptr) || (column->metadataItemViewInfo() == nullptr) || (mediaInfo == nullptr) ||
        (mediaInfo->getTypeID() != 'MeAs'))
        return false;
    return sIsEditable(column->metadataItemViewInfo()->getMetadataItem(), mOptions);
}

bool QFMediaAssetsOutlineView::isRenameSelectedMediaAssetAvailable() const
{
    // Renaming needs exactly one selected asset, a file name column in the list, and an asset with
    // a single file that is present. renameFileOfMediaAsset checks the file conditions again,
    // because a cell edit gets there without this method.
    CMediaAssetArray selected = selectedMediaAssets();
    if ((selected.getCount() != 1) || (tableColumnForMetadataItemID(kFileNameItemID) == nullptr))
        return false;
    return (selected[0]->getFileMediaInfoCount() == 1) &&
            (selected[0]->getAvailability() == CMediaAsset::kAvailabilityPresent);
}

std::vector<QFMediaAssetsOutlineView::SEditedObject> QFMediaAssetsOutlineView::selectedEditedObjects() const
{
    // Rows that lack a media info or an asset are left out, so the result can be shorter than the
    // selection, or empty; callers have to handle the empty case.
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
    // Keeps the order of the captured objects. If A, B and C were captured and B has left the list
    // since, A and C come back.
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
    // The item is a plain media info until its type ID proves it an asset; only after that check
    // may it be cast down to CMediaAsset.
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
    // Checked again here, so that a value arriving by any path is held to the same rule as the
    // opening of an editor.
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
    // The new text is meant for the whole selection, so the question is needed only when that
    // holds more than one object and the preference is still 1.
    std::vector<SEditedObject> objects = selectedEditedObjects();
    if ((objects.size() <= 1) || (CPreferences::getUInt32(sDisplayChangeAllSheetPref, CString::mEmpty) != 1)) {
        // With nothing selected, the row that was edited is the only target.
        if (objects.empty())
            objects.push_back(edited);
        applyEditedText(metadataItem, text, objects);
        metadataWasEdited(objects);
        return;
    }
    // The answer can come after this call has returned, so the text and the objects are captured
    // by value. The item is captured by its address and must outlive the question.
    askChangeAll([this, item = &metadataItem, text, edited, objects](bool changeAll) {
        // The question is window-modal: the database may have removed assets meanwhile.
        std::vector<SEditedObject> remaining = remainingEditedObjects(objects);
        // If the edited asset itself is gone, nothing is applied, not even to the other assets
        // when the user chose to change all.
        if (remainingEditedObjects({edited}).empty())
            return;
        applyEditedText(*item, text, changeAll ? remaining : std::vector<SEditedObject>{edited});
        metadataWasEdited(remaining);
    });
}

void QFMediaAssetsOutlineView::askChangeAll(std::function<void(bool changeAll)> completion)
{
    // The completions hold a bare pointer to this list, so they may run only while the list
    // exists. The guarded pointer turns null when the list is destroyed.
    QPointer<QFMediaAssetsOutlineView> list(this);
    NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(
            SAlertRequest::kStyleInformational, CString("QFMediaAssetsOutlineView"), std::string(),
            CString("changeAllMediaAssetsMessageText"), CString("changeAllMediaAssetsInfoText"),
            CString("changeAllMediaAssetsButtonTitles"),
            TOptional<CString>(CString("changeAllMediaAssetsSuppressionButtonTitle")), {}, window(),
            [list, completion](int response, bool isSuppressionOn) {
                // Stored before the list is checked and whichever button was pressed, so the
                // user's choice is kept even if the list has gone.
                CPreferences::set(sDisplayChangeAllSheetPref, isSuppressionOn ? 0U : 1U);
                // The first button means change all; any other response limits the edit to the one
                // object.
                if (list != nullptr)
                    completion(response == NSAlertAdditions::kFirstButtonResponse);
            });
}

void QFMediaAssetsOutlineView::applyEditedText(const CMetadataItem& item, const CString& text,
                                               const std::vector<SEditedObject>& objects)
{
    // This only writes the value. Both callers follow it with metadataWasEdited, which posts the
    // update and refreshes the list.
    item.setValueFromStringInStorages(text, sStoragesOf(objects));
}

void QFMediaAssetsOutlineView::metadataUIHelper(MetadataUIHelper& helper,
                                                const TPtrArray<CMetadataValueStorage*>& storages)
{
    if (storages.isEmpty())
        return;
    // The first storage tells which row's button was used. With A, B and C selected, a button in B
    // finds B and may ask about all three; a button in an unselected D changes just the storages
    // handed in.
    std::vector<SEditedObject> objects = selectedEditedObjects();
    auto edited = std::find_if(objects.begin(), objects.end(), [&storages](const SEditedObject& object) {
        // Both sides are compared as the base class that the array holds, because the same object
        // can have a different address as a CMediaInfo.
        return static_cast<CMetadataValueStorage*>(object.mMediaInfo) == storages[0];
    });
    if (edited == objects.end()) {
        // The button of a row outside the selection: its editor showed that row's values alone.
        applyPendingMetadataEdits(helper, storages);
        return;
    }
    if ((objects.size() <= 1) || (CPreferences::getUInt32(sDisplayChangeAllSheetPref, CString::mEmpty) != 1)) {
        applyPendingMetadataEdits(helper, sStoragesOf(objects));
        return;
    }
    // The helper is captured by address, so it must live until the question is answered. The
    // pending edits stay in it meanwhile and are applied from there.
    askChangeAll([this, helper = &helper, edited = *edited, objects](bool changeAll) {
        // As for texts: the answer goes only to the captured objects the list still shows.
        applyPendingMetadataEdits(*helper,
                                  sStoragesOf(remainingEditedObjects(changeAll ? objects : std::vector{edited})));
    });
}

void QFMediaAssetsOutlineView::applyPendingMetadataEdits(MetadataUIHelper& helper,
                                                         const TPtrArray<CMetadataValueStorage*>& storages)
{
    // The storages are empty when the captured assets left the list during the question. Nothing
    // is written then, but the list is still refreshed and the listener told.
    if (!storages.isEmpty())
        helper.applyMetadataEditsToMetadataValueStorages(storages);
    currentMediaAssetsUpdated();
    if (mListener != nullptr)
        mListener->qfMediaAssetsOutlineViewMetadataUpdated(*this);
}

void QFMediaAssetsOutlineView::renameFileOfMediaAsset(CMediaAsset& mediaAsset, const CString& name)
{
    CMediaAssetLibrary* library = mediaAsset.getMediaAssetLibrary();
    // The new name is formed in the library's folder, so the asset needs a library, and exactly
    // one file that is present.
    if ((mediaAsset.getFileMediaInfoCount() != 1) || (library == nullptr) ||
        (mediaAsset.getAvailability() != CMediaAsset::kAvailabilityPresent))
        return;
    CFileMediaInfo& fileMediaInfo = *mediaAsset.getFileMediaInfoAtIndex(0);
    // An unchanged name leaves early; otherwise the test below would find the asset's own file and
    // report the name as taken.
    if (name.equals(fileMediaInfo.getFilename(), 0))
        return;
    SFileXStatus status;
    // The name is tested before a path is built from it. A status read without error means that
    // something already bears that name.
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
        // The type is read from the object itself, so callers may pass only objects that are still
        // in the list.
        if (object.mMediaInfo->getTypeID() == 'MeAs')
            mediaAssets.add(object.mMediaAsset);
    }
    // The update is posted first, then this list refreshes itself, and the listener comes last, so
    // that it meets a list already redisplayed.
    CMediaAssetArray::sPostMediaAssetsUpdated(mediaAssets, this);
    currentMediaAssetsUpdated();
    if (mListener != nullptr)
        mListener->qfMediaAssetsOutlineViewMetadataUpdated(*this);
}
