/*
 * Carries a metadata value from a table row to an editor sheet and back. A shared cell is filled
 * for a row, and a press of its button takes that row's item and storages to the matching editor
 * window. When the dialog finishes, its result code comes back through sheetDidEnd, which records
 * the item and code and calls the listener. The listener may then have the edits applied, which
 * reads that record and the window's contents. A held row info marks a sheet as open.
 */
#include "MetadataUIHelper.h"

#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "ID3AttachedPictureWindow.h"
#include "ID3CommentsWindow.h"
#include "ID3UserDefinedTextWindow.h"
#include "ID3UserDefinedURLWindow.h"
#include "MPEG4CovertArtWindow.h"
#include "MetadataUIHelperCellInfo.h"
#include "MetadataUIHelperListener.h"
#include "WindowSheets.h"

struct MetadataUIHelper::SInternals {
    MetadataUIHelperListener* mListener = nullptr;
    // Written together with mSheetReturnCode, and only when a sheet ends with a change. The
    // initial 0 matches no editor window, so applying edits before then does nothing.
    UInt32 mMetadataItemID = 0;
    SInt64 mSheetReturnCode = 0;
    std::unique_ptr<SMetadataUIHelperCell> mTextCell;
    std::unique_ptr<SMetadataUIHelperCell> mTextAndButtonCell;
    std::unique_ptr<ID3AttachedPictureWindow> mID3AttachedPictureWindow;
    std::unique_ptr<ID3CommentsWindow> mID3CommentsWindow;
    std::unique_ptr<ID3UserDefinedTextWindow> mID3UserDefinedTextWindow;
    std::unique_ptr<ID3UserDefinedURLWindow> mID3UserDefinedURLWindow;
    std::unique_ptr<MPEG4CovertArtWindow> mMPEG4CovertArtWindow;
    // The row of the open sheet.
    std::shared_ptr<const MetadataUIHelperCellInfo> mSheetCellInfo;
};

MetadataUIHelper::MetadataUIHelper() : mInternals(std::make_unique<SInternals>())
{
}

// Defined here because the unique_ptr needs the complete SInternals to delete it, and the header
// only declares that type.
MetadataUIHelper::~MetadataUIHelper() = default;

MetadataUIHelperListener* MetadataUIHelper::listener() const
{
    return mInternals->mListener;
}

void MetadataUIHelper::setListener(MetadataUIHelperListener* listener)
{
    mInternals->mListener = listener;
}

SMetadataUIHelperCell* MetadataUIHelper::dataCellForMetadataItem(const CMetadataItem* metadataItem)
{
    if (metadataItem == nullptr)
        return nullptr;
    // Tested before isDisplayable, so an item for which both hold gets the cell with the button.
    if (metadataItem->hasCustomEditor()) {
        if (!mInternals->mTextAndButtonCell)
            mInternals->mTextAndButtonCell =
                    std::make_unique<SMetadataUIHelperCell>(SMetadataUIHelperCell::kKindTextAndButton);
        return mInternals->mTextAndButtonCell.get();
    }
    if (metadataItem->isDisplayable()) {
        if (!mInternals->mTextCell)
            mInternals->mTextCell = std::make_unique<SMetadataUIHelperCell>(SMetadataUIHelperCell::kKindText);
        return mInternals->mTextCell.get();
    }
    return nullptr;
}

void MetadataUIHelper::setupDataCell(SMetadataUIHelperCell& cell, const CMetadataItem& metadataItem,
                                     const CMetadataRegistry& metadataRegistry,
                                     const TPtrArray<CMetadataValueStorage*>& metadataValueStorages, bool forEditing,
                                     UInt32 options) const
{
    TPtrArray<const CMetadataValueProvider*> providers;
    // The registry takes an array of provider pointers, so each storage pointer is converted to
    // its base type one by one.
    for (CMetadataValueStorage* storage : metadataValueStorages)
        providers.add(storage);
    cell.mText = metadataRegistry.getCommonValueAsString(metadataItem, providers, forEditing);
    // A new object for each fill, never a change to the old one: the cell is shared by all rows,
    // and an open sheet may still hold the info of an earlier row.
    cell.mRepresentedObject = (cell.mKind == SMetadataUIHelperCell::kKindTextAndButton) ?
            std::make_shared<MetadataUIHelperCellInfo>(metadataItem, metadataValueStorages) :
            nullptr;
    // Each flag is set or cleared on every fill, so nothing is left over from the previous row.
    // Options 5 (1 + 4) give small and italic, and turn bold and gray off.
    cell.mIsSmall = (options & kOptionSmallFont) != 0;
    cell.mIsBold = (options & kOptionBold) != 0;
    cell.mIsItalic = (options & kOptionItalic) != 0;
    cell.mIsGray = (options & kOptionGray) != 0;
    cell.mIsEditable = metadataItem.isEditable();
}

MetadataUIHelperEditorWindow* MetadataUIHelper::windowForItemID(UInt32 itemID) const
{
    // Null means either an item without an editor here or windows that loadNibIfNeeded has not
    // built yet.
    switch (itemID) {
        case 'APIC': return mInternals->mID3AttachedPictureWindow.get();
        case 'COMM': return mInternals->mID3CommentsWindow.get();
        case 'TXXX': return mInternals->mID3UserDefinedTextWindow.get();
        case 'WXXX': return mInternals->mID3UserDefinedURLWindow.get();
        case 'M4Cv': return mInternals->mMPEG4CovertArtWindow.get();
        default: return nullptr;
    }
}

void MetadataUIHelper::buttonClicked(const SMetadataUIHelperCell& sender)
{
    // This copy keeps the row's info alive even if the shared cell is refilled for another row in
    // the meantime.
    std::shared_ptr<const MetadataUIHelperCellInfo> cellInfo = sender.mRepresentedObject;
    if (!cellInfo)
        return;
    // Must come before the lookup, which finds no window until they have been built.
    loadNibIfNeeded();
    MetadataUIHelperEditorWindow* window = windowForItemID(cellInfo->metadataItemID());
    MetadataUIHelperListener* listener = mInternals->mListener;
    // A held mSheetCellInfo means that this helper's sheet is still open, so a second press is
    // ignored.
    if ((window == nullptr) || (listener == nullptr) || mInternals->mSheetCellInfo)
        return;
    QWidget* parentWindow = listener->metadataUIHelperParentWindow(*this);
    // A window with a sheet already would drop (and delete) ours.
    if ((parentWindow == nullptr) || WindowSheets::hasSheet(parentWindow))
        return;

    window->setupUIWithMetadataValueProviders(cellInfo->metadataValueStorages());
    // Stored before the sheet opens, because sheetDidEnd ignores an end for which no row info is
    // held.
    mInternals->mSheetCellInfo = cellInfo;
    listener->metadataUIHelperShowingSheet(*this);
    WindowSheets::openSheet(parentWindow, window);
}

void MetadataUIHelper::cancelSheet(QWidget* sender)
{
    // A sender that is null or no dialog is ignored. QDialog::done emits finished with the code,
    // and that signal leads to sheetDidEnd.
    if (auto* window = qobject_cast<QDialog*>(sender))
        window->done((int) kSheetCancelled);
}

void MetadataUIHelper::confirmSheet(QWidget* sender)
{
    if (auto* window = qobject_cast<QDialog*>(sender))
        window->done((int) kSheetConfirmed);
}

void MetadataUIHelper::remove(QWidget* sender)
{
    if (auto* window = qobject_cast<QDialog*>(sender))
        window->done((int) kSheetRemove);
}

void MetadataUIHelper::sheetDidEnd(int returnCode)
{
    // Moving the info out first marks the sheet as closed, so the listener can start another one
    // from its callbacks, and a repeated finish finds nothing to do.
    std::shared_ptr<const MetadataUIHelperCellInfo> cellInfo = std::move(mInternals->mSheetCellInfo);
    MetadataUIHelperListener* listener = mInternals->mListener;
    if (!cellInfo || (listener == nullptr))
        return;
    // Sent for a cancelled sheet as well, to balance metadataUIHelperShowingSheet.
    listener->metadataUIHelperHidingSheet(*this);
    // QDialog's own rejection, as with the Escape key, also yields 0 and so counts as a cancel.
    // The item and code of the last change stay as they were.
    if (returnCode == kSheetCancelled)
        return;
    // Recorded before the listener is called, since it may call
    // applyMetadataEditsToMetadataValueStorages from inside the callback and that method reads
    // both values.
    mInternals->mMetadataItemID = cellInfo->metadataItemID();
    mInternals->mSheetReturnCode = returnCode;
    listener->metadataUIHelper(*this, cellInfo->metadataValueStorages());
}

void MetadataUIHelper::applyMetadataEditsToMetadataValueStorages(
        const TPtrArray<CMetadataValueStorage*>& metadataValueStorages)
{
    // The window outlives its sheet, so its fields can still be collected after the sheet has
    // ended. Opening the same editor for another row sets them up anew, so edits have to be
    // applied before that.
    MetadataUIHelperEditorWindow* window = windowForItemID(mInternals->mMetadataItemID);
    if (window == nullptr)
        return;
    if (mInternals->mSheetReturnCode == kSheetConfirmed)
        window->collectUIToMetadataValueStorages(metadataValueStorages);
    else if (mInternals->mSheetReturnCode == kSheetRemove)
        window->removeForMetadataValueStorages(metadataValueStorages);
}

void MetadataUIHelper::loadNibIfNeeded()
{
    // The windows are created together, so the first one stands for all of them.
    if (mInternals->mID3AttachedPictureWindow)
        return;
    mInternals->mID3AttachedPictureWindow = std::make_unique<ID3AttachedPictureWindow>(*this);
    mInternals->mID3CommentsWindow = std::make_unique<ID3CommentsWindow>(*this);
    mInternals->mID3UserDefinedTextWindow = std::make_unique<ID3UserDefinedTextWindow>(*this);
    mInternals->mID3UserDefinedURLWindow = std::make_unique<ID3UserDefinedURLWindow>(*this);
    mInternals->mMPEG4CovertArtWindow = std::make_unique<MPEG4CovertArtWindow>(*this);
    // An editor missing from this list would open, but its end would never reach sheetDidEnd and
    // the helper would go on treating the sheet as open.
    for (UInt32 itemID : {(UInt32) 'APIC', (UInt32) 'COMM', (UInt32) 'TXXX', (UInt32) 'WXXX', (UInt32) 'M4Cv'}) {
        MetadataUIHelperEditorWindow* window = windowForItemID(itemID);
        // With the window as context object, the connection disappears when the window is
        // destroyed.
        QObject::connect(window, &QDialog::finished, window, [this](int returnCode) { sheetDidEnd(returnCode); });
    }
}

ID3AttachedPictureWindow* MetadataUIHelper::getID3AttachedPictureWindow() const
{
    return mInternals->mID3AttachedPictureWindow.get();
}

ID3CommentsWindow* MetadataUIHelper::getID3CommentsWindow() const
{
    return mInternals->mID3CommentsWindow.get();
}

ID3UserDefinedTextWindow* MetadataUIHelper::getID3UserDefinedTextWindow() const
{
    return mInternals->mID3UserDefinedTextWindow.get();
}

ID3UserDefinedURLWindow* MetadataUIHelper::getID3UserDefinedURLWindow() const
{
    return mInternals->mID3UserDefinedURLWindow.get();
}

MPEG4CovertArtWindow* MetadataUIHelper::getMPEG4CovertArtWindow() const
{
    return mInternals->mMPEG4CovertArtWindow.get();
}

UInt32 MetadataUIHelper::getLastMetadataItemID() const
{
    return mInternals->mMetadataItemID;
}

SInt64 MetadataUIHelper::getLastReturnCode() const
{
    return mInternals->mSheetReturnCode;
}
