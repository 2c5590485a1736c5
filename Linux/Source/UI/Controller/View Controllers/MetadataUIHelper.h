// The cells and sheet editors of metadata values that every metadata table uses. A table asks which cell shows an
// item (a text cell, a text-and-button cell for the five items with an editor of their own, none for the rest),
// has the cell filled for one row at a time (the value the row's storages share, its look from the row's
// options), and hands over a pressed button, which opens that item's editor as a sheet on the listener's window.
// An editor that ends with a change is applied only when the listener calls applyMetadataEditsToMetadataValue-
// Storages, to the storages it chose. At most one sheet per helper. Main thread.

#pragma once

#include "CArray.h"
#include "CString.h"

#include <memory>

class CMetadataItem;
class CMetadataRegistry;
class CMetadataValueStorage;
class ID3AttachedPictureWindow;
class ID3CommentsWindow;
class ID3UserDefinedTextWindow;
class ID3UserDefinedURLWindow;
class MPEG4CovertArtWindow;
class MetadataUIHelperCellInfo;
class MetadataUIHelperEditorWindow;
class MetadataUIHelperListener;
class QWidget;

// One shared cell, filled per row before the row is drawn or edited; the table's delegate draws from it.
struct SMetadataUIHelperCell {
    enum EKind : UInt8 { kKindText, kKindTextAndButton };

    explicit SMetadataUIHelperCell(EKind kind) : mKind(kind) {}

    EKind mKind;
    CString mText;
    bool mIsSmall = false;
    bool mIsBold = false;
    bool mIsItalic = false;
    bool mIsGray = false;
    bool mIsEditable = false;
    // The row's item and storages, on a text-and-button cell.
    std::shared_ptr<const MetadataUIHelperCellInfo> mRepresentedObject;
};

class MetadataUIHelper {
public:
    // The look of a row.
    enum : UInt32 { kOptionSmallFont = 1, kOptionBold = 2, kOptionItalic = 4, kOptionGray = 8 };
    // How an editor sheet ended.
    enum : SInt64 { kSheetCancelled = 0, kSheetConfirmed = 1, kSheetRemove = 200 };

    MetadataUIHelper();
    ~MetadataUIHelper();
    MetadataUIHelper(const MetadataUIHelper&) = delete;
    MetadataUIHelper& operator=(const MetadataUIHelper&) = delete;

    MetadataUIHelperListener* listener() const;
    void setListener(MetadataUIHelperListener* listener);

    // The helper's own cell (made on first use, then shared by every row); null when the table's own cell shows it.
    SMetadataUIHelperCell* dataCellForMetadataItem(const CMetadataItem* metadataItem);
    void setupDataCell(SMetadataUIHelperCell& cell, const CMetadataItem& metadataItem,
                       const CMetadataRegistry& metadataRegistry,
                       const TPtrArray<CMetadataValueStorage*>& metadataValueStorages, bool forEditing,
                       UInt32 options) const;
    // A text-and-button cell's button, with the row it was set up for; other items do nothing.
    void buttonClicked(const SMetadataUIHelperCell& sender);
    // The editor windows' buttons: each ends the sender's sheet with 0, 1 or 200.
    void cancelSheet(QWidget* sender);
    void confirmSheet(QWidget* sender);
    void remove(QWidget* sender);
    void applyMetadataEditsToMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& metadataValueStorages);

    // Builds the five editor windows unless they exist.
    void loadNibIfNeeded();
    ID3AttachedPictureWindow* getID3AttachedPictureWindow() const;
    ID3CommentsWindow* getID3CommentsWindow() const;
    ID3UserDefinedTextWindow* getID3UserDefinedTextWindow() const;
    ID3UserDefinedURLWindow* getID3UserDefinedURLWindow() const;
    MPEG4CovertArtWindow* getMPEG4CovertArtWindow() const;

    // The last sheet that ended with a change; 0 until then.
    UInt32 getLastMetadataItemID() const;
    SInt64 getLastReturnCode() const;

private:
    MetadataUIHelperEditorWindow* windowForItemID(UInt32 itemID) const;
    void sheetDidEnd(int returnCode);

    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};
