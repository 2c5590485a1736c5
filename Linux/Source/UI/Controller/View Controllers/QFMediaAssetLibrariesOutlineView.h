// The libraries of the database (the imported folders, nested) for choosing one in a dialog. The tree is read
// once, when the outline is made. A library whose folder cannot be reached now is listed in gray; each row shows
// the style's folder icon.

#pragma once

#include "QFMediaAssetCollectionsOutlineView.h"

class CMediaAssetLibrary;
class QFMediaAssetLibrariesOutlineView;

class QFMediaAssetLibrariesOutlineViewListener {
public:
    virtual ~QFMediaAssetLibrariesOutlineViewListener() = default;

    // After every selection change; null when no row is selected.
    virtual void qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(QFMediaAssetLibrariesOutlineView& outline,
                                                                          CMediaAssetLibrary* library) = 0;
    virtual void qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(
            QFMediaAssetLibrariesOutlineView& outline, CMediaAssetLibrary* library) = 0;
};

class QFMediaAssetLibrariesOutlineView : public QFMediaAssetCollectionsOutlineView {
public:
    explicit QFMediaAssetLibrariesOutlineView(QWidget* parent = nullptr);

    void setSelectedMediaAssetLibrary(CMediaAssetLibrary* library) { selectCollection(library); }
    // Whether libraries with child libraries can be opened; takes effect with the rows loaded from now on.
    void setDisplayChildMediaAssetLibraries(bool display) { mDisplayChildMediaAssetLibraries = display; }
    bool displayChildMediaAssetLibraries() const { return mDisplayChildMediaAssetLibraries; }
    QFMediaAssetLibrariesOutlineViewListener* getListener() const { return mListener; }
    // Not retained.
    void setListener(QFMediaAssetLibrariesOutlineViewListener* listener) { mListener = listener; }

    QImage getRowImage(const SOutlineViewDataSourceItem& item) const override;
    // Gray unless the library's folder is available.
    QColor getRowTextColor(const SOutlineViewDataSourceItem& item, const QColor& normal) const override;

    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                               const SOutlineViewDataSourceItem& item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override;

protected:
    QString getRowName(const SOutlineViewDataSourceItem& item) const override;
    void collectionSelected(void* collection) override;
    void collectionDoubleClicked(void* collection) override;

private:
    bool mDisplayChildMediaAssetLibraries = true;
    QFMediaAssetLibrariesOutlineViewListener* mListener = nullptr;
    QImage mFolderImage;
};
