/*
 * Shows the database's media asset sets as a tree, filtered by smart and regular sets, and keeps
 * it current through database events. An event passes from the CEventHandlerBridge through
 * SBridgeTarget to handleEvent and ends, like each display setter, in reloadAll, which has
 * reloadDataForOutlineViewDataSourceItem deliver the top level again. The bridge is registered
 * once the tree exists and unregistered before the members go. One static image serves all sets
 * outlines.
 */
#include "QFMediaAssetSetsOutlineView.h"

#include "CDatabase.h"
#include "CEvent.h"
#include "CMediaAssetSet.h"
#include "PaneTexts.h"

namespace {

// Puts the class in the upper 32 bits and the kind in the lower, so a kind of 5 gives the class
// shifted up plus 5. The cast comes before the shift so that the class is not shifted out of a
// 32-bit value. Being constexpr, it can also serve as a case label in handleEvent.
constexpr UInt64 sClassAndKind(OSType kind)
{
    return ((UInt64) CEvent::kClassCustom << 32) | kind;
}

const UInt64 kHandledEvents[] = {sClassAndKind(CDatabase::kSetAddedKind), sClassAndKind(CDatabase::kSetUpdatedKind),
                                 sClassAndKind(CDatabase::kSetRemovedKind)};

// The image is made on first use, so it does not depend on the order in which static objects of
// different sources are built. It is a null QImage until setMediaAssetSetImage is called.
QImage& sMediaAssetSetImage()
{
    static QImage sImage;
    return sImage;
}

CMediaAssetSet& sSet(const SOutlineViewDataSourceItem& item)
{
    return *static_cast<CMediaAssetSet*>(item.mItem);
}

} // namespace

// The bridge holds its object weakly: this forwards to the outline for as long as the outline holds it.
struct QFMediaAssetSetsOutlineView::SBridgeTarget : CEventHandlerBridge::CInterfaceObject {
    explicit SBridgeTarget(QFMediaAssetSetsOutlineView& outline) : mOutline(outline) {}
    SError handleEvent(const CEvent* event) override { return mOutline.handleEvent(*event); }

    QFMediaAssetSetsOutlineView& mOutline;
};

// The target has to exist before the bridge that is built from it; the header declares the two
// members in that order, and that order decides.
QFMediaAssetSetsOutlineView::QFMediaAssetSetsOutlineView(QWidget* parent) :
        QFMediaAssetCollectionsOutlineView(parent),
        mBridgeTarget(std::make_shared<SBridgeTarget>(*this)),
        mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(mBridgeTarget))
{
    setObjectName("mediaAssetSetsOutlineView");
    loadTree();
    // Registered only after loadTree: an event leads to reloadAll, which needs the data source.
    CEvent::registerHandler(kHandledEvents, std::size(kHandledEvents), mEventHandlerBridge.get());
}

QFMediaAssetSetsOutlineView::~QFMediaAssetSetsOutlineView()
{
    // The bridge is unregistered while it and its target still exist; both are freed with the
    // members after this body.
    CEvent::unregisterHandlerFromAllEvents(mEventHandlerBridge.get());
}

void QFMediaAssetSetsOutlineView::setMediaAssetSetImage(const QImage& image)
{
    // A deep copy, so an image that merely wraps the caller's buffer does not depend on that
    // buffer afterwards.
    sMediaAssetSetImage() = image.copy();
}

const QImage& QFMediaAssetSetsOutlineView::getMediaAssetSetImage()
{
    return sMediaAssetSetImage();
}

// Climbs from the target through its parents and compares each with the given sets. With A holding
// B and B holding C, target C and the sets {A} give true at the third step; target A and the sets
// {C} give false. A null target or a count of 0 gives false.
bool QFMediaAssetSetsOutlineView::isMediaAssetSetInSubtreeOf(const CMediaAssetSet* target,
                                                             const CMediaAssetSet* const* sets, size_t count)
{
    for (const CMediaAssetSet* ancestor = target; ancestor != nullptr; ancestor = ancestor->getParent())
        for (size_t index = 0; index < count; index++)
            if (sets[index] == ancestor)
                return true;
    return false;
}

void QFMediaAssetSetsOutlineView::setDisplayChildMediaAssetSets(bool display)
{
    // The flag changes before the reload, because the container test reads it for the new rows.
    mDisplayChildMediaAssetSets = display;
    reloadAll();
}

void QFMediaAssetSetsOutlineView::setDisplayRegularMediaAssetSets(bool display)
{
    mDisplayRegularMediaAssetSets = display;
    reloadAll();
}

void QFMediaAssetSetsOutlineView::setDisplaySmartMediaAssetSets(bool display)
{
    mDisplaySmartMediaAssetSets = display;
    reloadAll();
}

SError QFMediaAssetSetsOutlineView::handleEvent(const CEvent& event)
{
    switch (event.getClassAndKind()) {
        case sClassAndKind(CDatabase::kSetAddedKind):
        case sClassAndKind(CDatabase::kSetUpdatedKind):
        case sClassAndKind(CDatabase::kSetRemovedKind):
            reloadAll();
            return 0;
        default:
            return CEvent::kNotHandledError;
    }
}

QImage QFMediaAssetSetsOutlineView::getRowImage(const SOutlineViewDataSourceItem& item) const
{
    return sMediaAssetSetImage();
}

QString QFMediaAssetSetsOutlineView::getRowName(const SOutlineViewDataSourceItem& item) const
{
    return PaneTexts::oneLine(sSet(item).getDisplayName(false, false));
}

bool QFMediaAssetSetsOutlineView::isSetListed(const CMediaAssetSet& set) const
{
    return set.isSmartSet() ? mDisplaySmartMediaAssetSets : mDisplayRegularMediaAssetSets;
}

// Counted before filtering: a set whose children are all hidden still opens, to nothing.
bool QFMediaAssetSetsOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                                                        const SOutlineViewDataSourceItem& item)
{
    return mDisplayChildMediaAssetSets && (item.mItem != nullptr) && (sSet(item).getChildCount() > 0);
}

void QFMediaAssetSetsOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                        SOutlineViewDataSourceItem* item)
{
    bool isRoot = (item == nullptr) || (item->mItem == nullptr);
    UInt32 count = isRoot ? CDatabase::getMediaAssetSetCount() : sSet(*item).getChildCount();
    std::vector<void*> rows;
    for (UInt32 index = 0; index < count; index++) {
        CMediaAssetSet* set = isRoot ? CDatabase::getMediaAssetSetAtIndex(index) : sSet(*item).getChildAtIndex(index);
        // A set that is not listed takes its children with it, since they are only asked for
        // through its row: a regular set inside a hidden smart set does not show either.
        if (isSetListed(*set))
            rows.push_back(set);
    }
    dataSource.setOutlineViewDataSourceItem(isRoot ? nullptr : item, rows);
}

void QFMediaAssetSetsOutlineView::collectionSelected(void* collection)
{
    if (mListener != nullptr)
        mListener->qfMediaAssetSetsOutlineViewMediaAssetSetSelected(*this, static_cast<CMediaAssetSet*>(collection));
}

void QFMediaAssetSetsOutlineView::collectionDoubleClicked(void* collection)
{
    if (mListener != nullptr)
        mListener->qfMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(*this,
                                                                         static_cast<CMediaAssetSet*>(collection));
}
