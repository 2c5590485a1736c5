// What the library and set outlines share: one column of collection names over the generic outline data source,
// each row a collection the database owns (user data null), and the listener's two messages. Every selection
// change reports the selected row's collection (null for none); a double-click on a row reports it too, one on
// the empty area below the rows reports nothing. Main thread only.

#pragma once

#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"

#include <QColor>
#include <QImage>

#include <memory>

class ImageAndTextCell;

class QFMediaAssetCollectionsOutlineView : public QFOutlineView, public OutlineViewDataSourceDelegate {
public:
    static constexpr const char* kNameColumn = "name";
    static constexpr double kImageSide = 14.0;

    explicit QFMediaAssetCollectionsOutlineView(QWidget* parent = nullptr);
    ~QFMediaAssetCollectionsOutlineView() override;

    OutlineViewDataSource& getDataSource() const { return *mDataSource; }
    ImageAndTextCell& getImageAndTextCell() const { return *mImageAndTextCell; }
    // The record of the row at a model index, or null.
    SOutlineViewDataSourceItem* getRowRecord(const QModelIndex& index) const;
    // The selected row's collection, or null.
    void* getSelectedCollection() const;
    // Selects the collection's row alone; without a shown row (not in the tree, or under a closed parent),
    // deselects all.
    void selectCollection(void* collection);
    // The whole tree again from the top level.
    void reloadAll();
    void doubleClick();

    // What a row shows besides its name.
    virtual QImage getRowImage(const SOutlineViewDataSourceItem& item) const = 0;
    virtual QColor getRowTextColor(const SOutlineViewDataSourceItem& item, const QColor& normal) const
    {
        return normal;
    }

    // The data source's delegate: nothing starts open; the name column only.
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                      const SOutlineViewDataSourceItem& item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                     const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override;

protected:
    // The row's name, without its asset count.
    virtual QString getRowName(const SOutlineViewDataSourceItem& item) const = 0;
    virtual void collectionSelected(void* collection) = 0;
    virtual void collectionDoubleClicked(void* collection) = 0;
    // To be called once the subclass can answer for its rows: makes the data source and loads the top level.
    void loadTree();

private:
    std::unique_ptr<OutlineViewDataSource> mDataSource;
    std::unique_ptr<ImageAndTextCell> mImageAndTextCell;
};
