/*
 * Shows audio plug-ins as a store of families, as a manager with check boxes, or as the chain of a
 * pipeline. A setup method gives the data source its top-level rows; the source then calls back
 * into this view, its delegate, for children, values and drops. What the two words of a row mean
 * depends on the role, so they are read through the helpers here. A drag runs from startDrag
 * through writeItems, validateDrop and acceptDrop to draggedImageEndedAt, and these steps share
 * one record for the whole program. Changes to a chain are made in the caller's array, after which
 * pipelineUpdated rebuilds the rows.
 */
#include "QFAudioPluginsOutlineView.h"

#include "CAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CImageX.h"
#include "ImageAndTextCells.h"
#include "OutlineViewItem.h"
#include "OutlineViewModel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

#include <cstring>
#include <optional>

namespace {

// Family rows hold this in place of a plug-in, and their family's index as user data.
void* const kFamilyRowItem = reinterpret_cast<void*>(1);
constexpr double kImageSide = 14.0;

// One handler serves every list. As a local static it is built on first use, so it does not depend
// on the order in which other statics are set up.
std::shared_ptr<QFAudioPluginsOutlineViewSettingsHandler>& sSettingsHandler()
{
    static std::shared_ptr<QFAudioPluginsOutlineViewSettingsHandler> sHandler;
    return sHandler;
}

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// Compares the word only and never follows it. A manager row holds a family type in the same
// field, so a type equal to the marker's value would be taken for a family row.
bool sIsFamilyRow(const SOutlineViewDataSourceItem& item)
{
    return item.mItem == kFamilyRowItem;
}

// What a row keeps as user data: a family row its family's index in the registry, a manager row its plug-in's
// index among the family's usable plug-ins.
UInt32 sRowIndex(const SOutlineViewDataSourceItem& item)
{
    return (UInt32) reinterpret_cast<uintptr_t>(item.mItemUserData);
}

// A manager row's family type, which it holds in place of a plug-in.
OSType sRowFamilyType(const SOutlineViewDataSourceItem& item)
{
    return (OSType) reinterpret_cast<uintptr_t>(item.mItem);
}

// Packs an index or a type into a pointer-sized field of a row. Such a word must only be cast
// back, by sRowIndex or sRowFamilyType, and never dereferenced.
void* sWord(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// A missing icon, one without bytes and one that cannot be decoded all give a null image.
QImage sImageOf(const CImageX* icon)
{
    CData bytes = (icon != nullptr) ? icon->getData() : CData();
    QImage image;
    if (!bytes.isEmpty())
        image.loadFromData(static_cast<const uchar*>(bytes.getBytePtr()), (int) bytes.getSize());
    return image;
}

// The drag a plug-in list is making (one at a time in the program): the list, the serial its data carry, its
// type and the plug-in it drags. Dropped data name a drag only by type and serial, never by an address.
struct SPluginDrag {
    // Only compared with a view's own address, to tell whose drag this is; the view's destructor
    // clears the record so that it does not outlive its source.
    const QFAudioPluginsOutlineView* mSource = nullptr;
    UInt64 mSerial = 0;
    // Compared by its characters, so the text and not the pointer has to match.
    const char* mType = nullptr;
    // Borrowed from the row that is dragged; the record does not own it.
    CAudioPlugin* mPlugin = nullptr;
};

// Empty when no drag is under way; a new drag overwrites whatever is there.
std::optional<SPluginDrag>& sCurrentDrag()
{
    static std::optional<SPluginDrag> sDrag;
    return sDrag;
}

// The first drag gets 1 and each later one the next number, so data left over from an earlier drag
// do not match the current record.
UInt64 sNextSerial()
{
    static UInt64 sSerial = 0;
    return ++sSerial;
}

// The one cell of plug-in names: shared by every row, it takes each row's family icon before it draws.
class CPluginNameCell : public ImageAndTextCell {
public:
    explicit CPluginNameCell(QFAudioPluginsOutlineView& outline) : mOutline(outline)
    {
        setImageMaxSize({kImageSide, kImageSide});
        setImageRightSpacing(4.0);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        SOutlineViewDataSourceItem* item = mOutline.getRowRecord(index);
        // The image is state of the shared cell, hence the const_cast in a const method. It is set
        // for every row, even to a null image, because otherwise a family row would show the icon
        // of the row painted before it.
        const_cast<CPluginNameCell*>(this)->setImage((item != nullptr) ? mOutline.getRowImage(*item) : QImage());
        ImageAndTextCell::paint(painter, option, index);
    }

private:
    QFAudioPluginsOutlineView& mOutline;
};

// The manager's enabled check box: plug-in rows answer a boolean value and show a box that a click toggles;
// family rows answer none and show an empty cell.
class CEnabledCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // initStyleOption has filled in the value as text; without clearing it, the panel could
        // show the word beside the box.
        background.text.clear();
        TextFieldCell::drawItemPanel(painter, background);
        QVariant value = index.data();
        if (!value.isValid())
            return;
        QStyle* style = (option.widget != nullptr) ? option.widget->style() : QApplication::style();
        // The view's palette and state, as a check box of the window would have them.
        QStyleOptionButton box;
        if (option.widget != nullptr)
            box.initFrom(option.widget);
        box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
        // The style gives the indicator's size but places it within the widget's rectangle, so it
        // has to be moved into this cell.
        box.rect.moveCenter(option.rect.center());
        box.state |= QStyle::State_Enabled | (value.toBool() ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    }

    // A left press and release in a plug-in row's cell toggles its box.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        bool isRelease = event->type() == QEvent::MouseButtonRelease;
        // The invalid value of a family row ends it here, so a click there is left to the view.
        if ((!isRelease && (event->type() != QEvent::MouseButtonPress)) || !index.data().isValid())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the cell does not toggle, so a press can be taken back by moving away.
        if ((mouse->button() != Qt::LeftButton) || !option.rect.contains(mouse->position().toPoint()))
            return false;
        // The press is consumed without a change; toggling on both events would put the box back
        // where it was.
        if (isRelease)
            model->setData(index, !index.data().toBool(), Qt::EditRole);
        return true;
    }
};

} // namespace

QFAudioPluginsOutlineView::QFAudioPluginsOutlineView(QWidget* parent) : QFOutlineView(parent)
{
    setUpAsSourceList({kPluginColumn, "Plug-in", 200.0, false}, [this] { doubleClick(); });
}

QFAudioPluginsOutlineView::~QFAudioPluginsOutlineView()
{
    // With the record gone, data still being dragged from this list match nothing in
    // findDraggedPlugin, and a drop is refused.
    if (sCurrentDrag().has_value() && (sCurrentDrag()->mSource == this))
        sCurrentDrag().reset();
    // The model and the cell go before the view: it must not keep them.
    mDataSource.reset();
    setItemDelegateForColumn(0, nullptr);
}

void QFAudioPluginsOutlineView::setSettingsHandler(std::shared_ptr<QFAudioPluginsOutlineViewSettingsHandler> handler)
{
    sSettingsHandler() = std::move(handler);
}

void QFAudioPluginsOutlineView::makeDataSource()
{
    // The old one lets the view go before the new one takes it.
    mDataSource.reset();
    mDataSource = std::make_unique<OutlineViewDataSource>();
    mDataSource->setDelegate(this);
    mDataSource->setOutlineView(this);
    // The cell is kept when the source is replaced: it holds only the view and looks each row up
    // through whatever source is current.
    if (mImageAndTextCell == nullptr)
        mImageAndTextCell = std::make_unique<CPluginNameCell>(*this);
    setItemDelegateForColumn(0, mImageAndTextCell.get());
}

void QFAudioPluginsOutlineView::registerForDraggedTypes()
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Copy is used even for reordering, since acceptDrop moves the plug-in within the chain
    // itself.
    setDefaultDropAction(Qt::CopyAction);
}

// The store and chain setups exclude each other: each one resets the state the other sets. The
// options are stored before isManager and the row callbacks are used.
void QFAudioPluginsOutlineView::setupAsPluginStoreWithOptions(UInt64 options)
{
    mPluginStoreOptions = options;
    mPipelinePluginArray = nullptr;
    std::vector<SOutlineViewDataSourceItem> rows;
    // A family row carries only its registry index; its plug-ins are fetched in
    // reloadDataForOutlineViewDataSourceItem.
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginFamilyCount(); index++)
        rows.push_back({kFamilyRowItem, sWord(index), nullptr});
    makeDataSource();
    // A null parent stands for the top level.
    mDataSource->setOutlineViewDataSourceItem(nullptr, rows.data(), rows.size());
    if (options & kStoreOptionDragAndDrop)
        registerForDraggedTypes();
    if (!isManager())
        return;
    if (mEnabledCell == nullptr)
        mEnabledCell = new CEnabledCell(this);
    // Column 0 keeps the name cell; each further column gets the shared check box cell.
    for (int column = 1; column < (int) getTableColumns().getColumns().size(); column++)
        setItemDelegateForColumn(column, mEnabledCell);
}

// Keeps the pointer and not a copy, so the array must stay alive while this view shows it, and
// drops here change the caller's own chain.
void QFAudioPluginsOutlineView::setupWithPipelinePluginArray(TPtrArray<CAudioPlugin*>* pipelinePluginArray)
{
    mPipelinePluginArray = pipelinePluginArray;
    mPluginStoreOptions = 0;
    // A source that is already there is kept when another chain is shown; only its rows are
    // replaced.
    if (mDataSource == nullptr) {
        makeDataSource();
        registerForDraggedTypes();
    }
    pipelineUpdated();
}

// To be called after the array is changed elsewhere too, since the rows hold the plug-in pointers
// as they were at the last call. Does nothing before a setup or for a store.
void QFAudioPluginsOutlineView::pipelineUpdated()
{
    if ((mDataSource == nullptr) || (mPipelinePluginArray == nullptr))
        return;

    std::vector<void*> rows;
    for (CAudioPlugin* plugin : *mPipelinePluginArray)
        rows.push_back(plugin);
    mDataSource->setOutlineViewDataSourceItem(nullptr, rows);
}

// Replaces the assets that doubleClick passes to the settings handler; null leaves none.
void QFAudioPluginsOutlineView::setMediaAssets(const CMediaAssetArray* mediaAssets)
{
    mMediaAssets.removeAll();
    if (mediaAssets != nullptr)
        mMediaAssets.addFrom(*mediaAssets);
}

// In the manager the same field holds a family type, and casting that to a plug-in would give a
// pointer to nothing, so those rows answer null.
CAudioPlugin* QFAudioPluginsOutlineView::getRowPlugin(const SOutlineViewDataSourceItem& item) const
{
    return (sIsFamilyRow(item) || isManager()) ? nullptr : static_cast<CAudioPlugin*>(item.mItem);
}

// Asks the registry each time and keeps no copy, so a box shows the flag as setObjectValue last
// left it. Family rows, and all rows outside the manager, answer false.
bool QFAudioPluginsOutlineView::isRowEnabled(const SOutlineViewDataSourceItem& item) const
{
    bool isEnabled = false;
    if (isManager() && !sIsFamilyRow(item))
        CAudioPluginRegistry::getAudioPluginInfoAtIndex(sRowFamilyType(item), sRowIndex(item), nullptr, &isEnabled);
    return isEnabled;
}

// Null before the first setup and for an index without a node, so callers have to check.
SOutlineViewDataSourceItem* QFAudioPluginsOutlineView::getRowRecord(const QModelIndex& index) const
{
    OutlineViewItem* node = (mDataSource != nullptr) ? mDataSource->getModel()->itemForIndex(index) : nullptr;
    return (node != nullptr) ? node->outlineViewDataSourceItem() : nullptr;
}

QImage QFAudioPluginsOutlineView::getRowImage(const SOutlineViewDataSourceItem& item)
{
    if (sIsFamilyRow(item))
        return {};

    // The manager's rows have no plug-in to ask: the registry keeps each family's image.
    CAudioPlugin* plugin = getRowPlugin(item);
    OSType family = (plugin != nullptr) ? plugin->getFamilyID() : sRowFamilyType(item);
    // Each family is decoded once per view. A null image is kept as well, so an icon that failed
    // is not tried again at every paint.
    auto found = mFamilyImages.find(family);
    if (found == mFamilyImages.end()) {
        // Owns the icon returned by the plug-in while the pointer below refers to it; a temporary
        // would be gone before sImageOf reads it.
        std::optional<CImageX> icon;
        if (plugin != nullptr)
            icon.emplace(plugin->getFamilyIcon());
        const CImageX* image = icon.has_value() ? &*icon
                                                : CAudioPluginRegistry::getAudioPluginFamilyImageForFamilyType(family);
        found = mFamilyImages.emplace(family, sImageOf(image)).first;
    }
    return found->second;
}

// Also supplies the text of the name column, so the tooltip shows in full a name that the column
// cuts off.
QString QFAudioPluginsOutlineView::getRowToolTip(const SOutlineViewDataSourceItem& item) const
{
    if (sIsFamilyRow(item))
        return sQString(CAudioPluginRegistry::getAudioPluginFamilyNameAtIndex(sRowIndex(item)));
    if (CAudioPlugin* plugin = getRowPlugin(item))
        return sQString(plugin->getName());
    CString name;
    CAudioPluginRegistry::getAudioPluginInfoAtIndex(sRowFamilyType(item), sRowIndex(item), &name, nullptr);
    return sQString(name);
}

UInt32 QFAudioPluginsOutlineView::getAnsweredMessages() const
{
    // The manager edits its enabled column and takes part in no drag.
    return isManager() ? kSetObjectValue : (kWriteItems | kValidateDrop | kAcceptDrop);
}

bool QFAudioPluginsOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                                                      const SOutlineViewDataSourceItem& item)
{
    return sIsFamilyRow(item);
}

// Families are reported as collapsed whenever the source asks.
bool QFAudioPluginsOutlineView::isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                                            const SOutlineViewDataSourceItem& item)
{
    return false;
}

void QFAudioPluginsOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                      SOutlineViewDataSourceItem* item)
{
    // Only families have children to build; the top level, a null item, is filled by the setup
    // methods.
    if ((item == nullptr) || !sIsFamilyRow(*item))
        return;

    UInt32 type = CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(sRowIndex(*item));
    UInt32 count = CAudioPluginRegistry::getAudioPluginInfoCount(type);
    if (isManager()) {
        std::vector<SOutlineViewDataSourceItem> rows;
        // The manager lists disabled plug-ins too, so that they can be enabled again. The index
        // kept is the one among all of the family's infos, as isRowEnabled and setObjectValue
        // expect.
        for (UInt32 index = 0; index < count; index++)
            rows.push_back({sWord(type), sWord(index), nullptr});
        dataSource.setOutlineViewDataSourceItem(item, rows.data(), rows.size());
        return;
    }

    std::vector<void*> rows;
    // Each enabled plug-in is shown by its own default instance, counted among the enabled ones.
    UInt32 enabledIndex = 0;
    // With three plug-ins of which the second is disabled, the infos 0 and 2 ask for the default
    // instances 0 and 1.
    for (UInt32 index = 0; index < count; index++) {
        CString name;
        bool isEnabled = false;
        CAudioPluginRegistry::getAudioPluginInfoAtIndex(type, index, &name, &isEnabled);
        if (!isEnabled)
            continue;
        if (CAudioPlugin* plugin = CAudioPluginRegistry::getDefaultAudioPluginAtIndex(type, enabledIndex))
            rows.push_back(plugin);
        // Advances even when no instance was returned, so that the later plug-ins still ask for
        // their own.
        enabledIndex++;
    }
    dataSource.setOutlineViewDataSourceItem(item, rows);
}

QVariant QFAudioPluginsOutlineView::objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                           const SOutlineViewDataSourceItem& item,
                                                                           const std::string& tableColumn)
{
    if (tableColumn == kPluginColumn)
        return getRowToolTip(item);
    // The invalid value is what makes CEnabledCell draw no box and ignore clicks.
    return (isManager() && !sIsFamilyRow(item)) ? QVariant(isRowEnabled(item)) : QVariant();
}

void QFAudioPluginsOutlineView::setObjectValue(OutlineViewDataSource& dataSource, const QVariant& value,
                                               const SOutlineViewDataSourceItem& item, const std::string& tableColumn)
{
    // Only the check box of a manager's plug-in row can be edited; names and family rows stay as
    // they are.
    if (!isManager() || sIsFamilyRow(item) || (tableColumn == kPluginColumn))
        return;
    // Saved at once: the stores of other windows read the flag when their family rows are built again.
    CAudioPluginRegistry::setAudioPluginInfoAtIndex(sRowFamilyType(item), sRowIndex(item), value.toBool());
    CAudioPluginRegistry::saveAudioPluginInfos();
}

bool QFAudioPluginsOutlineView::writeItems(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem* items,
                                           size_t count, QMimeData& pasteboard)
{
    // Only the first item is dragged. A family row or a manager row has no plug-in, and false then
    // refuses the drag.
    CAudioPlugin* plugin = (count > 0) ? getRowPlugin(items[0]) : nullptr;
    if (plugin == nullptr)
        return false;

    const char* type = isShowingPipeline() ? kPipelinePluginType : kStorePluginType;
    // Remembered apart from the drag record, for draggedImageEndedAt to take it out of the chain
    // if nothing accepts it.
    if (isShowingPipeline())
        mPipelineDraggingPlugin = plugin;
    SPluginDrag drag{this, sNextSerial(), type, plugin};
    sCurrentDrag() = drag;
    // The data are the serial's eight raw bytes in the machine's own order, which is enough
    // because only this process reads them back.
    QByteArray serial(reinterpret_cast<const char*>(&drag.mSerial), sizeof(drag.mSerial));
    pasteboard.setData(QString::fromLatin1(type), serial);
    return true;
}

// Answers the plug-in only if the type, the length and the serial all fit the current drag. Null
// for the wrong type lets callers try the store type and then the pipeline type. Data without this
// type come back empty and fail the length test.
CAudioPlugin* QFAudioPluginsOutlineView::findDraggedPlugin(const QMimeData& drag, const char* type)
{
    QByteArray bytes = drag.data(QString::fromLatin1(type));
    const std::optional<SPluginDrag>& current = sCurrentDrag();
    if (!current.has_value() || (std::strcmp(current->mType, type) != 0) || (bytes.size() != sizeof(UInt64)))
        return nullptr;
    UInt64 serial = 0;
    // Copied rather than cast, as the byte array need not be aligned for a 64-bit number.
    std::memcpy(&serial, bytes.constData(), sizeof(serial));
    return (serial == current->mSerial) ? current->mPlugin : nullptr;
}

Qt::DropAction QFAudioPluginsOutlineView::validateDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                                                       const SOutlineViewDataSourceItem* container,
                                                       int childItemIndex, const SOutlineViewDataSourceItem* child)
{
    // Only between the rows of a chain, never onto a row nor into a store.
    if (!isShowingPipeline() || (container != nullptr))
        return Qt::IgnoreAction;
    if (findDraggedPlugin(drag, kStorePluginType) != nullptr)
        return Qt::CopyAction;
    // A chain plug-in only within its own chain: reordering needs to find it there.
    CAudioPlugin* plugin = findDraggedPlugin(drag, kPipelinePluginType);
    return ((plugin != nullptr) && mPipelinePluginArray->contains(plugin)) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool QFAudioPluginsOutlineView::acceptDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                                           const SOutlineViewDataSourceItem* container, int itemIndex,
                                           const SOutlineViewDataSourceItem* child)
{
    // Checked again at the drop itself. It also guarantees that a pipeline plug-in is in this
    // chain, which the unchecked getIndexOf below relies on.
    if (validateDrop(dataSource, drag, container, itemIndex, child) == Qt::IgnoreAction)
        return false;

    TPtrArray<CAudioPlugin*>& chain = *mPipelinePluginArray;
    UInt32 count = chain.getCount();
    // A negative index, or one past the end, appends.
    UInt32 index = ((itemIndex < 0) || ((UInt32) itemIndex > count)) ? count : (UInt32) itemIndex;
    if (CAudioPlugin* stored = findDraggedPlugin(drag, kStorePluginType)) {
        // The chain gets its own instance with the store's settings.
        chain.insertAtIndex(static_cast<CAudioPlugin*>(stored->duplicate()), index);
    } else {
        CAudioPlugin* plugin = findDraggedPlugin(drag, kPipelinePluginType);
        UInt32 origin = *chain.getIndexOf(plugin);
        // Must come after the origin is read and must leave the plug-in alive, as the same
        // instance goes back in below.
        chain.detach(plugin);
        // The gap just below the plug-in's own row is where it already is.
        chain.insertAtIndex(plugin, (index > origin) ? index - 1 : index);
    }
    // The rows are rebuilt before the listener is called, so it finds the view and the chain in
    // agreement.
    pipelineUpdated();
    if (mListener != nullptr)
        mListener->QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(*this);
    return true;
}

void QFAudioPluginsOutlineView::startDrag(Qt::DropActions supportedActions)
{
    QModelIndexList indexes = selectedIndexes();
    QMimeData* data = indexes.isEmpty() ? nullptr : model()->mimeData(indexes);
    if (data == nullptr)
        return;

    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Blocks until the drag is over, so a drop on a list of this program has been handled before
    // the next line runs.
    Qt::DropAction operation = drag->exec(Qt::CopyAction, Qt::CopyAction);
    draggedImageEndedAt(operation);
}

void QFAudioPluginsOutlineView::draggedImageEndedAt(Qt::DropAction operation)
{
    // Noted before the record is cleared, since the decision below still needs it.
    bool isOwnDrag = sCurrentDrag().has_value() && (sCurrentDrag()->mSource == this);
    if (isOwnDrag)
        sCurrentDrag().reset();
    // Taken and cleared at once, so that no early return leaves it behind for the next drag.
    CAudioPlugin* dragged = mPipelineDraggingPlugin;
    mPipelineDraggingPlugin = nullptr;
    // Goes on only when a plug-in of this chain was dragged and no target took it: that takes it
    // out of the chain. The chain may have changed during the drag, hence the test that it is
    // still there.
    if (!isOwnDrag || (operation != Qt::IgnoreAction) || !isShowingPipeline() || (dragged == nullptr) ||
        !mPipelinePluginArray->contains(dragged))
        return;

    if (mListener != nullptr)
        mListener->QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(*this);
    mPipelinePluginArray->remove(dragged);
    pipelineUpdated();
}

void QFAudioPluginsOutlineView::doubleClick()
{
    SOutlineViewDataSourceItem* item = getRowRecord(currentIndex());
    CAudioPlugin* plugin = (item != nullptr) ? getRowPlugin(*item) : nullptr;
    // A plug-in that was not found, or whose interface is not installed, has no settings to show.
    if ((plugin == nullptr) || !plugin->hasEditor() || (sSettingsHandler() == nullptr))
        return;
    // A chain opens settings without any option; a store needs the double-click one.
    if (!isShowingPipeline() && !(mPluginStoreOptions & kStoreOptionDoubleClickSettings))
        return;

    bool accepted = sSettingsHandler()->QFAudioPluginsOutlineViewPiplelinePluginArray(*this, *plugin, &mMediaAssets);
    // Settings accepted in a store do not concern a chain, so the listener hears only of a chain's
    // plug-in.
    if (accepted && isShowingPipeline() && (mListener != nullptr))
        mListener->QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(*this);
}

// Drops come only from this program's plug-in lists; anything else gets no operation.
void QFAudioPluginsOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    // The source is null for a drag from another program, and the cast is null for any other
    // widget, so one test covers both.
    if (dynamic_cast<QFAudioPluginsOutlineView*>(event->source()) == nullptr) {
        event->ignore();
        return;
    }
    QFOutlineView::dragEnterEvent(event);
}

void QFAudioPluginsOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    // Tested for each move as well, because Qt delivers these events separately and the base class
    // could otherwise accept one.
    if (dynamic_cast<QFAudioPluginsOutlineView*>(event->source()) == nullptr) {
        event->ignore();
        return;
    }
    QFOutlineView::dragMoveEvent(event);
}

void QFAudioPluginsOutlineView::dropEvent(QDropEvent* event)
{
    if (dynamic_cast<QFAudioPluginsOutlineView*>(event->source()) == nullptr) {
        event->ignore();
        return;
    }
    QFOutlineView::dropEvent(event);
}

bool QFAudioPluginsOutlineView::viewportEvent(QEvent* event)
{
    // The position is relative to the viewport, as indexAt expects, while the tooltip itself needs
    // the global one.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        SOutlineViewDataSourceItem* item = getRowRecord(indexAt(help->pos()));
        if (item != nullptr)
            QToolTip::showText(help->globalPos(), getRowToolTip(*item), viewport());
        else
            QToolTip::hideText();
        // Reported as handled even without a row, so that the base class does not show a tooltip
        // of its own.
        return true;
    }
    return QFOutlineView::viewportEvent(event);
}
