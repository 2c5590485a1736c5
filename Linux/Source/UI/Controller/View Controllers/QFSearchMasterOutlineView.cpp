/*
 * Shows the libraries, sets, smart sets, bins and recent searches of a search session as an
 * editable tree. A CSearchMasterListCore holds the rows, their state and the selection; the view
 * turns its events into rows through the data source and asks it again for texts, styles and
 * button codes when a cell is drawn. Clicks, edits, opened rows and selection changes go back to
 * the list, while commands run through one function that calls either the list or the listener.
 * The view is empty until setupWithSearchSession has made the list. Two flags guard the feedback
 * loops: one for selections the list itself asked for, one for column resizes during setup.
 */
#include "QFSearchMasterOutlineView.h"

#include "QFSearchMasterOutlineViewListener.h"

#include "CDatabase.h"
#include "CEvent.h"
#include "CImageX.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetRecentSearch.h"
#include "CMediaAssetSet.h"
#include "CSearchMasterListCore.h"
#include "CSearchSession.h"
#include "ImageAndTextCells.h"
#include "MenuAdditions.h"
#include "OutlineViewItem.h"
#include "OutlineViewModel.h"
#include "Resources.h"
#include "StringsTable.h"
#include "XPreferences.h"

#include "CPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

// Display flags of the list's row texts.
constexpr UInt32 kDisplayBareName = 1;
constexpr UInt32 kDisplayToolTip = 2;
// Combines with the flag above: the tool tip of an opened row asks the list with 2 | 4 = 6.
constexpr UInt32 kDisplayExpanded = 4;

// Text-style bits.
constexpr UInt32 kTextStyleBold = 1;
// A bit of its own beside bold, so a row can be both: style 3 gives bold grey text.
constexpr UInt32 kTextStyleGrey = 2;

// Special cell types.
enum : UInt32 { kSpecialNone = 0, kSpecialSearched = 1, kSpecialCanBeSearched = 2, kSpecialCurrent = 3,
                // Codes 1 and 2 are the on and off states of the check box, 3 and 4 those of the
                // radio button. toolTipForIndex also uses the code as an index into its key table,
                // so the numbers and that table must stay in step.
                kSpecialCanBeCurrent = 4 };

// Item types.
enum : UInt32 { kLibraryType = 1, kSetType = 3, kSmartSetType = 5, kBinType = 7, kRecentSearchType = 9 };

// Used when neither the settings nor the preference holds a name width; the same number is the
// floor of the fitted column.
constexpr UInt16 kDefaultNameColumnWidth = 103;
// A fitted name column is never narrower than the stored default.
constexpr int kMinimumNameColumnWidth = kDefaultNameColumnWidth;
constexpr UInt16 kDefaultCommentColumnWidth = 100;
constexpr UInt16 kDefaultLocationColumnWidth = 100;
constexpr double kImageSide = 14.0;
constexpr double kImageSpacing = 2.0;

// The settings key of each heading, in the list's order. The list numbers headings in steps of
// two, so entry 3, "bins", belongs to heading 6. Setup and uiSettings both loop over this table,
// and reordering it would hand a stored state to the wrong heading.
const char* const kHeadingKeys[] = {"libraries", "sets", "smartSets", "bins", "recentSearches"};

// The first key names the nested dictionary inside the window's settings; the other five are read
// from that dictionary and from the preference of the same shape, so both can be written by
// visualState and read by applyVisualState.
const CString kVisualStateKey("visualState");
const CString kNameWidthKey("nameColumnWidth");
const CString kCommentWidthKey("commentColumnWidth");
const CString kLocationWidthKey("locationColumnWidth");
const CString kSortOrderKey("sortOrder");
const CString kSortTypeKey("sortType");

// Takes the list's bytes as UTF-8; the way back, in setObjectValue, encodes with toUtf8, so names
// outside ASCII survive an edit.
QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

QString sLocalized(const char* key)
{
    return sQString(StringsTable::getLocalizedString(CString(QFSearchMasterOutlineView::kStringsTable), CString(key)));
}

// The sort column of a "sortType" and back; unknown codes sort by name.
const char* sColumnOfSortType(UInt32 sortType)
{
    // The cases are four-character integer constants, the form in which the sort type is stored.
    // How a compiler packs the characters into the number is its own choice, so the stored value
    // is tied to it.
    switch (sortType) {
        case 'COMM':
            return QFSearchMasterOutlineView::kCommentColumn;
        case 'PATH':
            return QFSearchMasterOutlineView::kLocationColumn;
        case 'SPCL':
            return QFSearchMasterOutlineView::kSpecialColumn;
        default:
            return QFSearchMasterOutlineView::kNameColumn;
    }
}

// The inverse of sColumnOfSortType for the four columns. An identifier that matches none of the
// first three is written as 'PATH', whereas reading an unknown code gives the name column.
UInt32 sSortTypeOfColumn(const std::string& column)
{
    if (column == QFSearchMasterOutlineView::kNameColumn)
        return 'NAME';
    if (column == QFSearchMasterOutlineView::kSpecialColumn)
        return 'SPCL';
    if (column == QFSearchMasterOutlineView::kCommentColumn)
        return 'COMM';
    return 'PATH';
}

// The column number that the list's compareItems expects. It happens to equal the column's
// position in the view; both depend on the order name, special, comment, location.
UInt32 sCompareColumn(const std::string& column)
{
    if (column == QFSearchMasterOutlineView::kNameColumn)
        return 0;
    if (column == QFSearchMasterOutlineView::kSpecialColumn)
        return 1;
    return (column == QFSearchMasterOutlineView::kCommentColumn) ? 2 : 3;
}

// A width from the settings, else the preference, else the default; a value of another type counts as absent.
UInt16 sWidth(const CDictionaryX& settings, const CDictionaryX& preference, const CString& key, UInt16 defaultValue)
{
    // The inner call is the fallback of the outer one. With 150 in the settings the result is 150;
    // with nothing there and 120 in the preference it is 120; with neither it is the default.
    return settings.getUInt16(key, preference.getUInt16(key, defaultValue));
}

// Whether the dictionary stores a width under the key, as sWidth reads it.
bool sHasWidth(const CDictionaryX& dictionary, const CString& key)
{
    // Asks twice with different fallbacks. A stored 103 comes back as 103 both times, so the
    // answers match; an absent key, or one of another type, gives 0 and 1, which differ. A stored
    // 0 or 1 still counts as present, which a single fallback could not tell.
    return dictionary.getUInt16(key, 0) == dictionary.getUInt16(key, 1);
}

// A command and the list's code for it, with its single and plural title keys (none: the title stays).
struct SCommand {
    // The name under which menus, buttons and callers ask for the command; it is compared by
    // content in sFindCommand, so the spelling must match the one in runAction and in the menus of
    // buildView.
    const char* mAction;
    // The number passed to the list when it is asked whether the command is enabled. It has a
    // meaning only together with the table it stands in.
    UInt32 mCode;
    const char* mSingleKey;
    // Read only when the single key is set, so an entry has both keys or neither.
    const char* mPluralKey;
};

// Codes for isMenuBarActionEnabled. They are numbered apart from the contextual ones: 8 duplicates
// a set here but removes a regular set in the table below, so an entry cannot be moved between the
// tables without a new code.
const SCommand kMenuBarCommands[] = {
        {"mbUpdateLibrary", 0, "updateMediaAssetLibrary", "updateMediaAssetLibraries"},
        {"mbReconnectLibrary", 1, nullptr, nullptr},
        {"mbRenameLibrary", 2, nullptr, nullptr},
        {"mbRemoveLibrary", 3, "removeMediaAssetLibrary", "removeMediaAssetLibraries"},
        {"mbNewSet", 4, nullptr, nullptr},
        {"mbNewSmartSet", 5, nullptr, nullptr},
        {"mbEditSmartSet", 6, nullptr, nullptr},
        {"mbRenameSet", 7, nullptr, nullptr},
        {"mbDuplicateSet", 8, "duplicateMediaAssetSet", "duplicateMediaAssetSets"},
        {"mbRemoveSet", 9, "removeMediaAssetSet", "removeMediaAssetSets"},
        {"mbNewBin", 10, nullptr, nullptr},
        {"mbShowCurrentBin", 11, nullptr, nullptr},
        {"mbEmptyCurrentBin", 12, nullptr, nullptr},
        {"mbEmptyAllBins", 13, nullptr, nullptr},
        {"mbRenameBin", 14, nullptr, nullptr},
        {"mbRemoveBin", 15, "removeMediaAssetBin", "removeMediaAssetBins"},
        {"mbRemoveRecentSearch", 16, "removeMediaAssetRecentSearch", "removeMediaAssetRecentSearches"},
        {"mbRemoveAllRecentSearches", 17, nullptr, nullptr},
};

// Codes for isContextualActionEnabled. This table tells regular sets from smart sets, where the
// menu bar has one command for both to rename, duplicate or remove, so the numbering drifts apart
// from code 5 on.
const SCommand kContextualCommands[] = {
        {"cmUpdateLibrary", 0, "updateMediaAssetLibrary", "updateMediaAssetLibraries"},
        {"cmReconnectLibrary", 1, nullptr, nullptr},
        {"cmRenameLibrary", 2, nullptr, nullptr},
        {"cmRemoveLibrary", 3, "removeMediaAssetLibrary", "removeMediaAssetLibraries"},
        {"cmNewRegularSet", 4, nullptr, nullptr},
        {"cmNewChildRegularSet", 5, nullptr, nullptr},
        {"cmRenameRegularSet", 6, nullptr, nullptr},
        {"cmDuplicateRegularSet", 7, "duplicateMediaAssetSet", "duplicateMediaAssetSets"},
        {"cmRemoveRegularSet", 8, "removeMediaAssetSet", "removeMediaAssetSets"},
        {"cmNewSmartSet", 9, nullptr, nullptr},
        {"cmEditSmartSet", 10, nullptr, nullptr},
        {"cmRenameSmartSet", 11, nullptr, nullptr},
        {"cmDuplicateSmartSet", 12, "duplicateMediaAssetSmartSet", "duplicateMediaAssetSmartSets"},
        {"cmRemoveSmartSet", 13, "removeMediaAssetSmartSet", "removeMediaAssetSmartSets"},
        {"cmNewBin", 14, nullptr, nullptr},
        {"cmShowCurrentBin", 15, nullptr, nullptr},
        {"cmShowBin", 16, nullptr, nullptr},
        {"cmEmptyCurrentBin", 17, nullptr, nullptr},
        {"cmEmptyBin", 18, nullptr, nullptr},
        {"cmEmptyAllBins", 19, nullptr, nullptr},
        {"cmRenameBin", 20, nullptr, nullptr},
        {"cmRemoveBin", 21, "removeMediaAssetBin", "removeMediaAssetBins"},
        {"cmRemoveRecentSearch", 22, "removeMediaAssetRecentSearch", "removeMediaAssetRecentSearches"},
        {"cmRemoveAllRecentSearches", 23, nullptr, nullptr},
};

// Title keys of the remove command, indexed first by the kind that getRemoveMediaAssetsKind
// reports, then by 0 for at most one asset and 1 for several. The rows must keep the order of the
// list's kinds.
const char* const kRemoveAssetKeys[][2] = {
        {"removeMediaAssetFromDatabase", "removeMediaAssetsFromDatabase"},
        {"removeMediaAssetFromCollections", "removeMediaAssetsFromCollections"},
        {"removeMediaAssetFromSets", "removeMediaAssetsFromSets"},
        {"removeMediaAssetFromSet", "removeMediaAssetsFromSet"},
        {"removeMediaAssetFromBins", "removeMediaAssetsFromBins"},
        {"removeMediaAssetFromBin", "removeMediaAssetsFromBin"},
        {"removeMediaAssetFromRecentSearches", "removeMediaAssetsFromRecentSearches"},
        {"removeMediaAssetFromRecentSearch", "removeMediaAssetsFromRecentSearch"},
        {"removeMediaAsset", "removeMediaAssets"},
};

// Returns null for a name that is not in the range, which lets isActionEnabled try the second
// table next.
const SCommand* sFindCommand(const SCommand* begin, const SCommand* end, const std::string& action)
{
    for (const SCommand* command = begin; command != end; ++command)
        if (action == command->mAction)
            return command;
    return nullptr;
}

// The images of a row button: "<name>Up.png", "<name>Down.png", "<name>Over.png"; none for an empty name.
void sSetButton(SCellButton& button, const char* name)
{
    // The name cell is shared by all rows, so the images must be emptied here; otherwise a row
    // without a button would show the one of the row prepared before it.
    if (name == nullptr) {
        button.mNormalImage = button.mPressedImage = button.mOverImage = QImage();
        return;
    }
    // Painting prepares the cell for row after row, so loaded images are kept for the life of the
    // process, keyed by file name without extension. Whatever the first load returned is what
    // later calls get. The map has no lock: it relies on painting and events staying on the GUI
    // thread.
    static std::map<std::string, QImage> sImages;
    auto image = [](const std::string& file) {
        auto found = sImages.find(file);
        if (found == sImages.end())
            found = sImages.emplace(file, Resources::getImage(file, nullptr)).first;
        return found->second;
    };
    button.mNormalImage = image(std::string(name) + "Up");
    button.mPressedImage = image(std::string(name) + "Down");
    button.mOverImage = image(std::string(name) + "Over");
}

// Decodes the icon's bytes on each call. A null icon, empty data and data that cannot be decoded
// all end as a null image, so the caller has one test, isNull, for choosing a replacement.
QImage sImageOf(const CImageX* icon)
{
    QImage image;
    if (icon == nullptr)
        return image;
    CData bytes = icon->getData();
    if (!bytes.isEmpty())
        image.loadFromData(static_cast<const uchar*>(bytes.getBytePtr()), (int) bytes.getSize());
    return image;
}

// A copy of the option with the row's font and text colour.
QStyleOptionViewItem sStyledOption(const QFSearchMasterOutlineView& view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // The option given to a delegate is const and belongs to the view, hence the copy. An index
    // without an item leaves font and palette as they came.
    QStyleOptionViewItem styled(option);
    if (CSMLItem* item = view.itemForIndex(index)) {
        styled.font = view.fontForItem(*item);
        styled.palette.setColor(QPalette::Text, view.textColorForItem(*item));
    }
    return styled;
}

// One instance draws the whole name column, so it holds the image and buttons of one row at a
// time. Painting, measuring and a mouse press each prepare it for their row first; code that uses
// the cell in any other way must do the same.
class CNameCell : public ImageAndTextAndButtonAndButtonCell {
public:
    explicit CNameCell(QFSearchMasterOutlineView& view) : mView(view)
    {
        setImageLeftSpacing(kImageSpacing);
        setImageRightSpacing(kImageSpacing);
        setImageMaxSize({kImageSide, kImageSide});
        setEditable(true);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Qt declares paint as const, while preparing changes the cell's image and buttons; the
        // cast is what allows the shared cell to be refilled here.
        mView.prepareNameCell(const_cast<CNameCell&>(*this), mView.itemForIndex(index));
        ImageAndTextAndButtonAndButtonCell::paint(painter, sStyledOption(mView, option, index), index);
    }

    // The row's own image, buttons and font, as painted: what the name column must hold to show it whole.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        mView.prepareNameCell(const_cast<CNameCell&>(*this), mView.itemForIndex(index));
        return ImageAndTextAndButtonAndButtonCell::sizeHint(sStyledOption(mView, option, index), index);
    }

protected:
    // The buttons act on the row pressed, whatever row was drawn last.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            mView.prepareNameCell(*this, mView.itemForIndex(index));
        return ImageAndTextAndButtonAndButtonCell::editorEvent(event, model, option, index);
    }

private:
    QFSearchMasterOutlineView& mView;
};

// Serves both the comment and the location column. It is editable as a cell, and
// outlineViewShouldEditTableColumn is what refuses an edit of a location.
class CStyledTextCell : public TextFieldCell {
public:
    explicit CStyledTextCell(QFSearchMasterOutlineView& view) : mView(view) { setEditable(true); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TextFieldCell::paint(painter, sStyledOption(mView, option, index), index);
    }

private:
    QFSearchMasterOutlineView& mView;
};

// A small check box or radio button showing only its image, on when the value is 1.
class CSpecialButtonCell : public TextFieldCell {
public:
    // The element decides between the two looks; the constructor of the view makes one cell with
    // the check box and one with the radio button.
    explicit CSpecialButtonCell(QStyle::PrimitiveElement element) : mElement(element) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionButton button;
        // The button is a square of at most 14 pixels, centred in the cell. In a cell 20 wide and
        // 16 high the side is 14 and the offsets are 3 and 1; in a row 12 high the side shrinks to
        // 12 and the offsets become 4 and 0.
        int side = std::min(option.rect.height(), 14);
        button.rect = QRect(option.rect.x() + (option.rect.width() - side) / 2,
                option.rect.y() + (option.rect.height() - side) / 2, side, side);
        button.state = QStyle::State_Enabled | ((index.data().toInt() == 1) ? QStyle::State_On : QStyle::State_Off);
        QStyle* style = (option.widget != nullptr) ? option.widget->style() : QApplication::style();
        style->drawPrimitive(mElement, &button, painter, option.widget);
    }

private:
    QStyle::PrimitiveElement mElement;
};

// The special column's cells differ by row.
class CSpecialColumnCell : public QStyledItemDelegate {
public:
    // Qt takes one delegate per column, so this one stands in for the column and passes the
    // painting on to the cell that suits the row. Clicks do not come through here: mousePressEvent
    // switches the value itself.
    explicit CSpecialColumnCell(QFSearchMasterOutlineView& view) : mView(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (CSMLItem* item = mView.itemForIndex(index))
            mView.specialCellForItem(*item)->paint(painter, option, index);
    }

private:
    QFSearchMasterOutlineView& mView;
};

// The identities a drag carries: whole 8-byte elements only, none for any other length.
std::vector<UInt64> sIdentities(const QMimeData& drag, const char* type)
{
    // The payload is a packed run of 8-byte identities as writeItems stores it: 24 bytes make
    // three identities, while 20 bytes make none, since a partial element means the data is not in
    // this form.
    QByteArray bytes = drag.data(QString::fromLatin1(type));
    std::vector<UInt64> identities;
    if (bytes.isEmpty() || ((bytes.size() % sizeof(UInt64)) != 0))
        return identities;
    identities.resize(bytes.size() / sizeof(UInt64));
    // Copied byte by byte because the array's buffer need not be aligned for 8-byte reads.
    std::memcpy(identities.data(), bytes.constData(), (size_t) bytes.size());
    return identities;
}

UInt64 sIdentityOf(const void* object)
{
    // An object's identity is its address widened to 64 bits. It is meaningful only inside this
    // process and is compared with the addresses of live objects; nothing turns it back into a
    // pointer.
    return (UInt64) reinterpret_cast<uintptr_t>(object);
}

// Collects a set and all its descendants, keyed by identity. A set that is already in the map ends
// the walk there, so a set reached twice is neither entered twice nor descended into again.
void sAddSetsBelow(CMediaAssetSet* set, std::unordered_map<UInt64, CMediaAssetSet*>& sets)
{
    if (!sets.emplace(sIdentityOf(set), set).second)
        return;
    for (UInt32 index = 0; index < set->getChildCount(); index++)
        sAddSetsBelow(set->getChildAtIndex(index), sets);
}

// The database's live sets that the drag names, in the drag's order; names of nothing are left out.
TPtrArray<CMediaAssetSet*> sDraggedSets(const QMimeData& drag)
{
    // The lookup table is built from the database at the time of the call. The pointers that are
    // returned come from this table, never from the drag's bytes, so an identity of a set deleted
    // since the drag began finds nothing.
    std::unordered_map<UInt64, CMediaAssetSet*> live;
    for (UInt32 index = 0; index < CDatabase::getMediaAssetSetCount(); index++)
        sAddSetsBelow(CDatabase::getMediaAssetSetAtIndex(index), live);
    TPtrArray<CMediaAssetSet*> sets;
    // A set named twice is added once, so that a drop does not move it twice.
    for (UInt64 identity : sIdentities(drag, QFSearchMasterOutlineView::kMediaAssetSetsType))
        if (auto found = live.find(identity); (found != live.end()) && !sets.contains(found->second))
            sets.add(found->second);
    return sets;
}

// The database's live assets that the drag names.
CMediaAssetArray sDraggedAssets(const QMimeData& drag)
{
    std::vector<UInt64> identities = sIdentities(drag, QFSearchMasterOutlineView::kMediaAssetsType);
    CMediaAssetArray assets;
    // Leaves before the whole database is indexed, which matters because validateDrop asks this
    // repeatedly while a foreign kind of drag hovers.
    if (identities.empty())
        return assets;
    std::unordered_map<UInt64, CMediaAsset*> live;
    for (CMediaAsset* asset : CDatabase::getAllMediaAssets())
        live.emplace(sIdentityOf(asset), asset);
    for (UInt64 identity : identities)
        if (auto found = live.find(identity); (found != live.end()) && !assets.contains(found->second))
            assets.add(found->second);
    return assets;
}

// Whether the target is one of the sets or below one: a move there would make a cycle.
bool sIsInSubtreeOf(const CMediaAssetSet* target, const TPtrArray<CMediaAssetSet*>& sets)
{
    // Climbs from the target to the top. With A above B above C, dropping A on C visits C, B and
    // then finds A, so the answer is true. A null target, the top level, skips the loop and gives
    // false: any set may be moved there.
    for (const CMediaAssetSet* set = target; set != nullptr; set = set->getParent())
        if (sets.contains(const_cast<CMediaAssetSet*>(set)))
            return true;
    return false;
}

} // namespace

// Hands the bridge's events to the view while the view lives.
class QFSearchMasterOutlineView::CEventReceiver : public CEventHandlerBridge::CInterfaceObject {
public:
    explicit CEventReceiver(QFSearchMasterOutlineView& view) : mView(view) {}

    // The bridge holds this object and not the view, so the view can cut the connection by
    // dropping the bridge.
    SError handleEvent(const CEvent* event) override { return mView.handleEvent(*event); }

private:
    QFSearchMasterOutlineView& mView;
};

// Builds the view without any list: rows, widths and sorting arrive with setupWithSearchSession.
// Signal handlers connected here can run before that, which is why they test the list for null.
QFSearchMasterOutlineView::QFSearchMasterOutlineView(QWidget* parent) : QFOutlineView(parent)
{
    // Must exist before setup, because the list is constructed with a reference to the bridge.
    mEventReceiver = std::make_shared<CEventReceiver>(*this);
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(mEventReceiver);
    // The order fixes the column numbers 0 to 3 used for the delegates below and for the widths in
    // applyVisualState and visualState; a column inserted here shifts all of them.
    getTableColumns().addTableColumn({kNameColumn, "Name", kDefaultNameColumnWidth, false});
    getTableColumns().addTableColumn({kSpecialColumn, "", 20.0, false});
    getTableColumns().addTableColumn({kCommentColumn, "Comment", kDefaultCommentColumnWidth, false});
    getTableColumns().addTableColumn({kLocationColumn, "Location", kDefaultLocationColumnWidth, false});
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The tree opens no editor on its own. Edits start from explicit edit calls, after the list
    // has been asked whether the item may be edited or as part of a rename.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setQFDelegate(this);
    mDataSource = std::make_unique<OutlineViewDataSource>();
    mDataSource->setDelegate(this);
    mDataSource->setOutlineView(this);
    mNameCell = std::make_unique<CNameCell>(*this);
    mSpecialCheckboxButtonCell = std::make_unique<CSpecialButtonCell>(QStyle::PE_IndicatorCheckBox);
    mSpecialRadioButtonCell = std::make_unique<CSpecialButtonCell>(QStyle::PE_IndicatorRadioButton);
    mSpecialTextFieldSubcell = std::make_unique<TextFieldCell>();
    mTextCell = std::make_unique<CStyledTextCell>(*this);
    mSpecialColumnCell = std::make_unique<CSpecialColumnCell>(*this);
    mFolderImage = folderImage((int) kImageSide);
    // An image of the icon's size with nothing in it. prepareNameCell gives it to rows without an
    // icon so that the cell still lays out its buttons.
    mClearImage = QImage((int) kImageSide, (int) kImageSide, QImage::Format_ARGB32);
    mClearImage.fill(Qt::transparent);
    // Qt does not take ownership of a delegate; the unique pointers above own the cells, and the
    // destructor unhooks them before they go.
    setItemDelegateForColumn(0, mNameCell.get());
    setItemDelegateForColumn(1, mSpecialColumnCell.get());
    setItemDelegateForColumn(2, mTextCell.get());
    setItemDelegateForColumn(3, mTextCell.get());
    // Keeps the list's opened state equal to the tree's, since the list is what answers
    // isContainerOpened for drawing, for rebuilt rows and for the saved heading states.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (CSMLItem* item = itemForIndex(index); (item != nullptr) && (mSearchMasterListCore != nullptr))
            mSearchMasterListCore->setContainerOpened(*item, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (CSMLItem* item = itemForIndex(index); (item != nullptr) && (mSearchMasterListCore != nullptr))
            mSearchMasterListCore->setContainerOpened(*item, false);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { doubleClick(index); });
    // The stored widths are the columns' own: the last one does not stretch to the view.
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionResized, this, [this](int logicalIndex) { columnDidResize(logicalIndex); });
    // Fits column 0 to its names within the floor given here. It follows the model for changes of
    // rows, and applyVisualState decides whether it is active at all.
    mNameColumnFitter = new ColumnFitter(*this, 0, kMinimumNameColumnWidth);
    mNameColumnFitter->watchModel(model());
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    buildView();
}

QFSearchMasterOutlineView::~QFSearchMasterOutlineView()
{
    // The bridge goes before the list, so the list's last events reach nobody; the rows go before the cells.
    mEventHandlerBridge.reset();
    mSearchMasterListCore.reset();
    mDataSource.reset();
    // The cells are members and are destroyed after this body, while the base tree view is still
    // alive and would hold dangling delegate pointers. Clearing all four columns first prevents
    // that.
    for (int column = 0; column < 4; column++)
        setItemDelegateForColumn(column, nullptr);
}

void QFSearchMasterOutlineView::buildView()
{
    // One list of action names per contextual menu; a null stands for a separator. The position
    // becomes the index in mContextualMenus, so the lists must keep the order of EContextualMenu,
    // which menuForTableColumnItem uses to pick one.
    const std::vector<std::vector<const char*>> menus = {
            {"cmNewRegularSet", "cmNewSmartSet", "cmNewBin", nullptr, "cmShowCurrentBin", "cmEmptyCurrentBin",
             "cmEmptyAllBins", nullptr, "cmRemoveAllRecentSearches"},
            {"cmUpdateLibrary", "cmReconnectLibrary", "cmRenameLibrary", nullptr, "cmRemoveLibrary"},
            {"cmNewRegularSet", "cmNewChildRegularSet", "cmRenameRegularSet", "cmDuplicateRegularSet", nullptr,
             "cmRemoveRegularSet"},
            {"cmNewSmartSet", "cmEditSmartSet", "cmRenameSmartSet", "cmDuplicateSmartSet", nullptr,
             "cmRemoveSmartSet"},
            {"cmNewBin", "cmShowBin", "cmShowCurrentBin", "cmRenameBin", nullptr, "cmEmptyBin", "cmEmptyCurrentBin",
             "cmEmptyAllBins", nullptr, "cmRemoveBin"},
            {"cmRemoveRecentSearch", "cmRemoveAllRecentSearches"},
    };
    for (size_t which = 0; which < menus.size(); which++) {
        QMenu* menu = new QMenu(this);
        for (const char* action : menus[which]) {
            if (action == nullptr) {
                menu->addSeparator();
                continue;
            }
            // The action name does double duty: it is the string key of the title and the
            // identifier the handler reads back from the item's object name to run the command.
            QAction* item = menu->addAction(sLocalized(action));
            NSMenuItemAdditions::setTarget(*item, [this](QAction& chosen) {
                runAction(chosen.objectName().toStdString());
            }, QString::fromUtf8(action));
        }
        // The menus are built once and reused, so enabling and the singular or plural titles are
        // worked out anew each time one is about to open, from the selection of that moment.
        connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            for (QAction* item : menu->actions())
                if (!item->isSeparator())
                    item->setEnabled(validateMenuItem(*item));
        });
        mContextualMenus[which] = menu;
    }
}

// The order matters. The list must exist before widths and heading states are applied, the heading
// states must be in place before the top level is loaded so that the rows appear opened or closed
// as stored, and resizes are listened to last.
void QFSearchMasterOutlineView::setupWithSearchSession(CSearchSession* searchSession, const CDictionaryX& uiSettings)
{
    mSearchSession = searchSession;
    mSearchMasterListCore = std::make_unique<CSearchMasterListCore>(*mEventHandlerBridge, *searchSession);
    applyVisualState(uiSettings);
    // An empty dictionary means nothing was stored, and the list keeps its own initial heading
    // states. Otherwise the five states go to headings 0, 2, 4, 6 and 8.
    if (uiSettings.getCount() > 0)
        for (UInt32 heading = 0; heading < 5; heading++)
            mSearchMasterListCore->setHeadingState(heading * 2, uiSettings.getDictionary(CString(kHeadingKeys[heading])));
    mSearchMasterListCore->reloadTopLevel();
    // Up to here the column widths were set by code. From now on a resize counts as the user's and
    // is written to the preferences.
    mRespondToColumnDidResize = true;
}

// Restores widths and sorting, each value looked up on its own: the settings can supply the name
// width while the sort type comes from the preference. The special column has no stored width and
// keeps the one from the constructor.
void QFSearchMasterOutlineView::applyVisualState(const CDictionaryX& uiSettings)
{
    CDictionaryX preference = sGetDictionaryXPref(SPref(kVisualStatePreference), CString());
    CDictionaryX settings = uiSettings.getDictionary(kVisualStateKey);
    getTableColumns().setColumnWidth(0, sWidth(settings, preference, kNameWidthKey, kDefaultNameColumnWidth));
    // The name column fits its contents as long as no name width is stored in either place. Once a
    // width is found, even one equal to the default, it is kept as it is.
    mNameColumnFitter->setFitting(!sHasWidth(settings, kNameWidthKey) && !sHasWidth(preference, kNameWidthKey));
    getTableColumns().setColumnWidth(2, sWidth(settings, preference, kCommentWidthKey, kDefaultCommentColumnWidth));
    getTableColumns().setColumnWidth(3, sWidth(settings, preference, kLocationWidthKey, kDefaultLocationColumnWidth));
    UInt32 sortType = settings.getUInt32(kSortTypeKey, preference.getUInt32(kSortTypeKey, 'NAME'));
    UInt16 sortOrder = settings.getUInt16(kSortOrderKey, preference.getUInt16(kSortOrderKey, kSortOrderAscending));
    // One descriptor is set. A stored order other than kSortOrderAscending is taken as descending,
    // and an unknown sort type has already become the name column.
    getTableColumns().setSortDescriptors({{sColumnOfSortType(sortType), sortOrder == kSortOrderAscending}});
}

// Produces the dictionary that applyVisualState reads. Widths are stored as whole numbers, so a
// fraction is cut off: 103.7 is stored as 103.
CDictionaryX QFSearchMasterOutlineView::visualState() const
{
    CDictionaryX state;
    const std::vector<TableColumn>& columns = getTableColumns().getColumns();
    state.setUInt16(kNameWidthKey, (UInt16) columns[0].mWidth);
    state.setUInt16(kCommentWidthKey, (UInt16) columns[2].mWidth);
    state.setUInt16(kLocationWidthKey, (UInt16) columns[3].mWidth);
    const std::vector<SSortDescriptor>& sort = getTableColumns().getSortDescriptors();
    // Without a sort descriptor both sort keys stay absent, and a later read falls back to the
    // preference or to ascending by name.
    if (!sort.empty()) {
        state.setUInt32(kSortTypeKey, sSortTypeOfColumn(sort.front().mKey));
        state.setUInt16(kSortOrderKey, sort.front().mAscending ? kSortOrderAscending : kSortOrderDescending);
    }
    return state;
}

// The counterpart of setupWithSearchSession: its result can be passed there to restore the window.
// Before setup it holds just the visual state, since the heading states belong to the list.
CDictionaryX QFSearchMasterOutlineView::uiSettings() const
{
    CDictionaryX settings;
    settings.setDictionary(kVisualStateKey, visualState());
    if (mSearchMasterListCore != nullptr)
        for (UInt32 heading = 0; heading < 5; heading++)
            settings.setDictionary(CString(kHeadingKeys[heading]), mSearchMasterListCore->getHeadingState(heading * 2));
    return settings;
}

void QFSearchMasterOutlineView::saveVisualStateToPreferences() const
{
    // Every write stores the whole preferences file, and the header reports resizes that change nothing (a reload,
    // a scroll bar coming and going): only a changed state is written.
    CDictionaryX state = visualState();
    if (!(sGetDictionaryXPref(SPref(kVisualStatePreference), CString()) == state))
        sSetDictionaryXPref(SPref(kVisualStatePreference), state);
}

// Takes the widths the header shows into the table columns and stores them. All columns are
// checked, not just the one that was reported, so the saved state matches the whole header.
void QFSearchMasterOutlineView::columnDidResize(int logicalIndex)
{
    // A fit follows the names: it is no reason to store a width.
    if (!mRespondToColumnDidResize || mNameColumnFitter->isResizing())
        return;
    // The user sized the names: from now on the width is theirs and is stored.
    if (logicalIndex == 0)
        mNameColumnFitter->setFitting(false);
    const std::vector<TableColumn>& columns = getTableColumns().getColumns();
    for (size_t index = 0; index < columns.size(); index++) {
        int shown = header()->sectionSize((int) index);
        // A hidden section reports 0 and must not overwrite its stored width. The stored width may
        // have a fraction that the header cannot show: 103.5 against a shown 103 counts as
        // unchanged, while a shown 104 replaces it.
        if ((shown > 0) && (std::floor(columns[index].mWidth) != shown))
            getTableColumns().setColumnWidth(index, shown);
    }
    saveVisualStateToPreferences();
}

const CMediaAssetArray& QFSearchMasterOutlineView::searchedMediaAssets() const
{
    // The result is a reference, so the case without a list needs an array that outlives the call.
    static const CMediaAssetArray sNone;
    return (mSearchMasterListCore != nullptr) ? mSearchMasterListCore->getSearchableMediaAssets() : sNone;
}

// Rows and events.

CSMLItem* QFSearchMasterOutlineView::itemForIndex(const QModelIndex& index) const
{
    // Gives null for an invalid index and for the time when the data source does not exist, during
    // construction and destruction. Callers treat null as "not on a row".
    if (!index.isValid() || (mDataSource == nullptr))
        return nullptr;
    OutlineViewItem* node = mDataSource->getModel()->itemForIndex(index);
    return (node != nullptr) ? static_cast<CSMLItem*>(node->outlineViewDataSourceItem()->mItem) : nullptr;
}

// The way back from an item to its row. An item the data source has no record of gives an invalid
// index, so callers test isValid before they use it; a null item, which elsewhere stands for the
// top level, does as well.
QModelIndex QFSearchMasterOutlineView::indexForItem(const CSMLItem* item, int column) const
{
    SOutlineViewDataSourceItem* record =
            mDataSource->outlineViewDataSourceItemForItem(const_cast<CSMLItem*>(item), nullptr);
    if ((record == nullptr) || (item == nullptr))
        return {};
    return mDataSource->getModel()->indexForItem(OutlineViewDataSource::outlineViewItemForOutlineViewDataSourceItem(record),
            column);
}

// Receives what the list reports and turns it into work on the tree. Kinds that are not handled
// are ignored and still answered with kNoError.
SError QFSearchMasterOutlineView::handleEvent(const CEvent& event)
{
    // The reference points into the event's own parameter and is good for the length of this call.
    // A missing parameter reads as an empty list, so the loops below simply do nothing.
    auto items = [&event]() -> const CSMLItem::Items& {
        static const CSMLItem::Items sNone;
        if (!event.hasParameter(CSearchMasterListCore::kItemsParameter))
            return sNone;
        return *static_cast<const CSMLItem::Items*>(event.getObjectParameter(CSearchMasterListCore::kItemsParameter));
    };
    auto item = [&event]() -> CSMLItem* {
        if (!event.hasParameter(CSearchMasterListCore::kItemParameter))
            return nullptr;
        return static_cast<CSMLItem*>(event.getObjectParameter(CSearchMasterListCore::kItemParameter));
    };
    switch (event.getKind()) {
        case CSearchMasterListCore::kReloadChildrenKind:
            // An event without an item parameter passes null here, which reloads the top level.
            reloadChildren(item(), items());
            break;
        case CSearchMasterListCore::kRedisplayKind:
            // The rows stay as they are; repainting asks the list for the texts, icons and styles
            // again.
            viewport()->update();
            break;
        case CSearchMasterListCore::kEditNameKind:
            editNameOfItem(item());
            break;
        case CSearchMasterListCore::kExpandKind:
            // Expanding makes the tree emit its expanded signal, so the list is told of the opened
            // state through the handler connected in the constructor.
            for (CSMLItem* expanded : items())
                if (QModelIndex index = indexForItem(expanded); index.isValid())
                    expand(index);
            break;
        case CSearchMasterListCore::kSelectKind:
            selectModelSelection();
            break;
        case CSearchMasterListCore::kShowAssetsKind:
            if (event.hasParameter(CMediaAssetArray::kAssetsParameter))
                showMediaAssets(*static_cast<const CMediaAssetArray*>(
                        event.getObjectParameter(CMediaAssetArray::kAssetsParameter)));
            break;
        case CSearchMasterListCore::kRefreshAssetsKind:
            if (mListener != nullptr)
                mListener->qfSearchMasterOutlineViewUpdateShownMediaAssets(*this);
            break;
        default:
            break;
    }
    return kNoError;
}

// Replaces the children shown under a parent with the given items, in their order before sorting.
// The data source keeps plain pointers, so the items must stay owned by the list for as long as
// their rows exist.
void QFSearchMasterOutlineView::reloadChildren(CSMLItem* parent, const CSMLItem::Items& items)
{
    SOutlineViewDataSourceItem* record = nullptr;
    if (parent != nullptr) {
        record = mDataSource->outlineViewDataSourceItemForItem(parent, nullptr);
        // A parent that has no record has no row to fill. Going on with a null record would
        // replace the top level with its children.
        if (record == nullptr)
            return;
    }
    std::vector<void*> children;
    for (CSMLItem* child : items)
        children.push_back(child);
    mDataSource->setOutlineViewDataSourceItem(record, children);
}

void QFSearchMasterOutlineView::selectModelSelection()
{
    QItemSelection selection;
    // Items that have no row at the moment are passed over; they stay selected in the list without
    // being marked in the tree.
    for (CSMLItem* item : mSearchMasterListCore->getSelectedItems())
        if (QModelIndex index = indexForItem(item); index.isValid())
            selection.select(index, index.siblingAtColumn(model()->columnCount(index.parent()) - 1));
    // The selection model calls selectionChanged from inside select. The flag tells it that the
    // change came from the list; without it the list would be handed its own selection back, minus
    // the items that have no row.
    mApplyingModelSelection = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mApplyingModelSelection = false;
}

CSMLItem::Items QFSearchMasterOutlineView::selectedModelItems() const
{
    CSMLItem::Items items;
    for (const QModelIndex& index : selectedItems())
        if (CSMLItem* item = itemForIndex(index))
            items.add(item);
    return items;
}

void QFSearchMasterOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The base class goes first so that the tree repaints the changed rows even when the rest is
    // skipped.
    QFOutlineView::selectionChanged(selected, deselected);
    if (mApplyingModelSelection || (mSearchMasterListCore == nullptr))
        return;
    // Headings never stay selected.
    for (const QModelIndex& index : selectedItems())
        if (CSMLItem* item = itemForIndex(index); (item != nullptr) && mSearchMasterListCore->isHeading(*item)) {
            // Deselecting calls this method again from within the loop. The flag makes that inner
            // call return early, so the list hears of the selection once, after all headings are
            // out of it.
            mApplyingModelSelection = true;
            selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            mApplyingModelSelection = false;
        }
    mSearchMasterListCore->setSelectedItems(selectedModelItems());
}

void QFSearchMasterOutlineView::showMediaAssets(const CMediaAssetArray& mediaAssets)
{
    if (mListener != nullptr)
        mListener->qfSearchMasterOutlineViewShowMediaAssets(*this, mediaAssets);
}

// The data source's questions.

UInt32 QFSearchMasterOutlineView::getAnsweredMessages() const
{
    return kSetObjectValue | kSortDescriptorsChanged | kCompareItems | kWriteItems | kValidateDrop | kAcceptDrop;
}

bool QFSearchMasterOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource&,
                                                                      const SOutlineViewDataSourceItem& item)
{
    // The data source's root record carries no item and is not a container row here. Rows exist
    // only once the list has supplied them, so the list needs no test of its own.
    return (item.mItem != nullptr) && mSearchMasterListCore->hasChildren(*static_cast<CSMLItem*>(item.mItem));
}

bool QFSearchMasterOutlineView::isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource&,
                                                                             const SOutlineViewDataSourceItem& item)
{
    // The answer comes from the list and not from the tree, so rows that are rebuilt come back
    // opened or closed as they were.
    return (item.mItem != nullptr) && mSearchMasterListCore->isContainerOpened(*static_cast<CSMLItem*>(item.mItem));
}

void QFSearchMasterOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource&,
                                                                       SOutlineViewDataSourceItem* item)
{
    if (mSearchMasterListCore == nullptr)
        return;
    // A null record, or one without an item, stands for the top level.
    CSMLItem* parent = (item != nullptr) ? static_cast<CSMLItem*>(item->mItem) : nullptr;
    const CSMLItem::Items& children =
            (parent != nullptr) ? parent->getChildren() : mSearchMasterListCore->getTopLevelItems();
    std::vector<void*> rows;
    for (CSMLItem* child : children)
        rows.push_back(child);
    mDataSource->setOutlineViewDataSourceItem(item, rows);
}

QVariant QFSearchMasterOutlineView::objectValueForOutlineViewDataSourceItem(OutlineViewDataSource&,
                                                                            const SOutlineViewDataSourceItem& record,
                                                                            const std::string& tableColumn)
{
    const CSMLItem* item = static_cast<const CSMLItem*>(record.mItem);
    if ((item == nullptr) || (mSearchMasterListCore == nullptr))
        return {};
    if (tableColumn == kNameColumn) {
        // editNameOfItem sets mEditingActive while it opens the editor, so the editor is filled
        // with the bare name; at other times the list may give the text it shows in the row, which
        // can depend on whether the row is open.
        UInt32 flags = mEditingActive ? kDisplayBareName
                                      : (mSearchMasterListCore->isContainerOpened(*item) ? kDisplayExpanded : 0);
        // The call reports the icon and the two button codes together with the text. They are not
        // needed for the value; prepareNameCell makes the same call to get them.
        const CImageX* icon = nullptr;
        UInt32 button1 = 0;
        UInt32 button2 = 0;
        return sQString(mSearchMasterListCore->getItemDisplayValue(*item, flags, icon, button1, button2));
    }
    if (tableColumn == kSpecialColumn) {
        // The value is 1 for on, 0 for off and an invalid variant for a row without a button.
        // CSpecialButtonCell and mousePressEvent both read the state from this value.
        UInt32 type = mSearchMasterListCore->getItemSpecialCellType(*item);
        if ((type == kSpecialSearched) || (type == kSpecialCurrent))
            return 1;
        if ((type == kSpecialCanBeSearched) || (type == kSpecialCanBeCurrent))
            return 0;
        return {};
    }
    if (tableColumn == kCommentColumn)
        return sQString(mSearchMasterListCore->getItemComment(*item));
    return sQString(mSearchMasterListCore->getItemLocation(*item));
}

void QFSearchMasterOutlineView::setObjectValue(OutlineViewDataSource&, const QVariant& value,
                                               const SOutlineViewDataSourceItem& record, const std::string& tableColumn)
{
    CSMLItem* item = static_cast<CSMLItem*>(record.mItem);
    if ((item == nullptr) || (mSearchMasterListCore == nullptr))
        return;
    if (tableColumn == kNameColumn) {
        // Typed names are taken only after the flag was set by editNameOfItem or by a press in a
        // name cell, so a write that comes before either leaves the item's name alone.
        if (mAcceptNameChange)
            mSearchMasterListCore->setItemName(*item, CString(value.toString().toUtf8().constData()));
    } else if (tableColumn == kSpecialColumn) {
        mSearchMasterListCore->setItemSpecialCellValue(*item, value.toInt() == 1);
    } else if (tableColumn == kCommentColumn) {
        // There is no branch for the location: it is shown from the list and cannot be written
        // from here.
        mSearchMasterListCore->setItemComment(*item, CString(value.toString().toUtf8().constData()));
    }
}

void QFSearchMasterOutlineView::outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource&)
{
    // Stored before the listener is told, so an owner that reads the preference in response finds
    // the new sorting.
    saveVisualStateToPreferences();
    if (mListener != nullptr)
        mListener->qfSearchMasterOutlineViewUIChanged(*this);
}

int QFSearchMasterOutlineView::compareOutlineViewDataSourceItem(OutlineViewDataSource&,
                                                                const SOutlineViewDataSourceItem& first,
                                                                const SOutlineViewDataSourceItem& second,
                                                                const std::vector<SSortDescriptor>&,
                                                                const std::vector<SSortDescriptor>& newDescriptors)
{
    // Only the first new descriptor is used for sorting. Without one, or for a record without an
    // item, the two count as equal.
    if (newDescriptors.empty() || (first.mItem == nullptr) || (second.mItem == nullptr))
        return 0;
    // The list puts a heading before anything; two headings keep their fixed order, so the order stays consistent.
    const auto& item = *static_cast<const CSMLItem*>(first.mItem);
    const auto& other = *static_cast<const CSMLItem*>(second.mItem);
    if (mSearchMasterListCore->isHeading(item) && mSearchMasterListCore->isHeading(other)) {
        // Headings go by ascending type whatever the sort direction: types 0 and 4 compare as -1,
        // and the other way round as 1.
        UInt32 type = mSearchMasterListCore->getItemType(item);
        UInt32 otherType = mSearchMasterListCore->getItemType(other);
        return (type < otherType) ? -1 : (type > otherType) ? 1 : 0;
    }
    // Only the second item is a heading here, so the first sorts after it. The opposite case is
    // left to compareItems, which gets the direction as an argument and so can keep headings on
    // top in both directions.
    if (mSearchMasterListCore->isHeading(other))
        return 1;
    return mSearchMasterListCore->compareItems(sCompareColumn(newDescriptors.front().mKey),
            *static_cast<const CSMLItem*>(first.mItem), *static_cast<const CSMLItem*>(second.mItem),
            newDescriptors.front().mAscending);
}

// Drags and drops.

bool QFSearchMasterOutlineView::writeItems(OutlineViewDataSource&, const SOutlineViewDataSourceItem* items,
                                           size_t count, QMimeData& pasteboard)
{
    // All dragged rows must be regular sets. A single library, smart set, bin or heading among
    // them refuses the whole drag instead of dropping that row from it.
    std::vector<UInt64> identities;
    for (size_t index = 0; index < count; index++) {
        const auto* item = static_cast<const CSMLItem*>(items[index].mItem);
        if ((item == nullptr) || (mSearchMasterListCore->getItemType(*item) != kSetType))
            return false;
        // The identity is that of the set behind the row, not of the row's item, so the drop can
        // look it up in the database.
        identities.push_back(sIdentityOf(mSearchMasterListCore->getItemObject(*item)));
    }
    if (identities.empty())
        return false;
    // The array copies the bytes, so the local vector may go. Three sets make 24 bytes in the
    // machine's own byte order, the form sIdentities expects.
    pasteboard.setData(QString::fromLatin1(kMediaAssetSetsType),
            QByteArray(reinterpret_cast<const char*>(identities.data()), (int) (identities.size() * sizeof(UInt64))));
    return true;
}

// Has two results: the return value says whether a drop is allowed at this place, and the target
// says where it goes. True with a null target means the top level, so callers must check the
// return value before they look at the target.
bool QFSearchMasterOutlineView::dropTarget(const SOutlineViewDataSourceItem* container, int childItemIndex,
                                           CMediaAssetSet*& target) const
{
    target = nullptr;
    // On a row or on the empty area only, never between rows.
    if ((childItemIndex >= 0) || (mSearchMasterListCore == nullptr))
        return false;
    const auto* item = (container != nullptr) ? static_cast<const CSMLItem*>(container->mItem) : nullptr;
    if (item == nullptr)
        return true;
    // Among the rows, only a regular set takes a drop; headings, libraries, smart sets, bins and
    // recent searches refuse it.
    if (mSearchMasterListCore->getItemType(*item) != kSetType)
        return false;
    target = static_cast<CMediaAssetSet*>(mSearchMasterListCore->getItemObject(*item));
    return true;
}

Qt::DropAction QFSearchMasterOutlineView::validateDrop(OutlineViewDataSource&, const QMimeData& drag,
                                                       const SOutlineViewDataSourceItem* container, int childItemIndex,
                                                       const SOutlineViewDataSourceItem*)
{
    CMediaAssetSet* target = nullptr;
    if (!dropTarget(container, childItemIndex, target))
        return Qt::IgnoreAction;
    // The set format is looked at first: a drag that carries it is judged as sets alone, and its
    // assets, if any, are not considered.
    if (drag.hasFormat(QString::fromLatin1(kMediaAssetSetsType))) {
        TPtrArray<CMediaAssetSet*> sets = sDraggedSets(drag);
        // Refused when no dragged set is still live, or when the target lies in one of the dragged
        // subtrees. One such set in a selection of several refuses the whole move.
        return ((sets.getCount() > 0) && !sIsInSubtreeOf(target, sets)) ? Qt::MoveAction : Qt::IgnoreAction;
    }
    // Assets are copied rather than moved, since dropping them on a set adds them without taking
    // them from where they came.
    return (sDraggedAssets(drag).getCount() > 0) ? Qt::CopyAction : Qt::IgnoreAction;
}

// Repeats the checks of validateDrop, because the sets and assets are looked up afresh here and
// the database may have changed since the pointer last moved.
bool QFSearchMasterOutlineView::acceptDrop(OutlineViewDataSource&, const QMimeData& drag,
                                           const SOutlineViewDataSourceItem* container, int itemIndex,
                                           const SOutlineViewDataSourceItem*)
{
    CMediaAssetSet* target = nullptr;
    if (!dropTarget(container, itemIndex, target))
        return false;
    if (drag.hasFormat(QString::fromLatin1(kMediaAssetSetsType))) {
        TPtrArray<CMediaAssetSet*> sets = sDraggedSets(drag);
        if ((sets.getCount() == 0) || sIsInSubtreeOf(target, sets))
            return false;
        // All sets were checked against the target beforehand, so no move in this loop can put the
        // target below itself. A null target moves them to the top level.
        for (CMediaAssetSet* set : sets)
            CDatabase::moveMediaAssetSet(set, target);
        return true;
    }
    CMediaAssetArray assets = sDraggedAssets(drag);
    if (assets.getCount() == 0)
        return false;
    // Assets dropped on a set join it; dropped on the empty area they become the content of a new
    // set.
    if (target != nullptr)
        CDatabase::addMediaAssetsToSet(assets, target);
    else
        CDatabase::createMediaAssetSetWithName(assets);
    return true;
}

// Only drags that began in this process are taken: their identities name objects here.
void QFSearchMasterOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt reports a null source when the drag began in another application. The move and drop
    // handlers make the same test, because Qt delivers those events separately.
    if (event->source() == nullptr) {
        event->ignore();
        return;
    }
    QFOutlineView::dragEnterEvent(event);
}

void QFSearchMasterOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == nullptr) {
        event->ignore();
        return;
    }
    QFOutlineView::dragMoveEvent(event);
}

void QFSearchMasterOutlineView::dropEvent(QDropEvent* event)
{
    if (event->source() == nullptr) {
        event->ignore();
        return;
    }
    QFOutlineView::dropEvent(event);
}

// Cells.

QFont QFSearchMasterOutlineView::fontForItem(const CSMLItem& item) const
{
    QFont small = font();
    // Two points below the application's font, so 11 becomes 9. The floor of 1 keeps the size
    // positive, as setPointSizeF requires.
    small.setPointSizeF(std::max(1.0, QApplication::font().pointSizeF() - 2.0));
    small.setBold((mSearchMasterListCore->getItemTextStyle(item) & kTextStyleBold) != 0);
    return small;
}

QColor QFSearchMasterOutlineView::textColorForItem(const CSMLItem& item) const
{
    return ((mSearchMasterListCore->getItemTextStyle(item) & kTextStyleGrey) != 0) ? QColor(Qt::gray)
                                                                                    : QColor(Qt::black);
}

// Fills the shared cell with the icon, buttons and button actions of one row. Everything is set on
// each call, also to nothing, so that no trace of the previous row stays. Without an item or a
// list the cell is left as it was.
void QFSearchMasterOutlineView::prepareNameCell(ImageAndTextAndButtonAndButtonCell& cell, CSMLItem* item) const
{
    if ((item == nullptr) || (mSearchMasterListCore == nullptr))
        return;
    const CImageX* icon = nullptr;
    UInt32 button1 = 0;
    UInt32 button2 = 0;
    UInt32 flags = mSearchMasterListCore->isContainerOpened(*item) ? kDisplayExpanded : 0;
    mSearchMasterListCore->getItemDisplayValue(*item, flags, icon, button1, button2);
    // The cell places its buttons as it places the icon: a row without an image of its own gets the style's folder
    // for a library, else a clear one, so that its buttons still show.
    QImage image = sImageOf(icon);
    // Headings keep the null image: they get neither a folder nor the clear placeholder.
    if (image.isNull() && !mSearchMasterListCore->isHeading(*item))
        image = (mSearchMasterListCore->getItemType(*item) == kLibraryType) ? mFolderImage : mClearImage;
    cell.setImage(image);
    auto* view = const_cast<QFSearchMasterOutlineView*>(this);
    // Makes a button action bound to this row's item. It runs the command without asking whether
    // it is enabled, as the list shows the button only by reporting its code. The names are string
    // literals, so keeping the bare pointer is enough.
    auto act = [view, item](const char* action) {
        return [view, item, action](TextFieldCell&) { view->runAction(action, item); };
    };
    // Code 2 is the one value of the first button that is drawn; for other values both the images
    // and the action are cleared, so an invisible button cannot act.
    sSetButton(cell.getButton(0), (button1 == 2) ? "ClearBin" : nullptr);
    cell.setButton1Action((button1 == 2) ? act("itemActionClearBin") : SCellButton::Action());
    // Indexed by the second button's code, in step with the actions below: code 3 gives the
    // RemoveBin images and itemActionRemoveBin.
    const char* images[] = {nullptr, "UpdateLibrary", "ClearBin", "RemoveBin", "RemoveSearch"};
    const char* actions[] = {nullptr, "itemActionUpdateLibrary", "itemActionClearBin", "itemActionRemoveBin",
                             "itemActionRemoveRecentSearch"};
    // Codes beyond the tables fall back to entry 0, no button, which also keeps the index in
    // range.
    UInt32 kind = (button2 <= 4) ? button2 : 0;
    sSetButton(cell.getButton(1), images[kind]);
    cell.setButton2Action((actions[kind] != nullptr) ? act(actions[kind]) : SCellButton::Action());
}

TextFieldCell* QFSearchMasterOutlineView::specialCellForItem(const CSMLItem& item) const
{
    // The on and off codes of a pair share a cell, since the cell reads its state from the index's
    // value. Rows without a button get the plain text cell, whose value is then empty.
    switch (mSearchMasterListCore->getItemSpecialCellType(item)) {
        case kSpecialSearched:
        case kSpecialCanBeSearched:
            return mSpecialCheckboxButtonCell.get();
        case kSpecialCurrent:
        case kSpecialCanBeCurrent:
            return mSpecialRadioButtonCell.get();
        default:
            return mSpecialTextFieldSubcell.get();
    }
}

QString QFSearchMasterOutlineView::toolTipForIndex(const QModelIndex& index) const
{
    CSMLItem* item = itemForIndex(index);
    if (item == nullptr)
        return {};
    const std::string& column = mDataSource->getModel()->getColumnIdentifier(index.column());
    if (column == kNameColumn) {
        const CImageX* icon = nullptr;
        UInt32 button1 = 0;
        UInt32 button2 = 0;
        // The same call as for the shown text, with the tool tip bit added so that the list can
        // answer with a different text.
        UInt32 flags = kDisplayToolTip | (mSearchMasterListCore->isContainerOpened(*item) ? kDisplayExpanded : 0);
        return sQString(mSearchMasterListCore->getItemDisplayValue(*item, flags, icon, button1, button2));
    }
    if (column == kSpecialColumn) {
        const char* keys[] = {nullptr, "specialIsSearchedToolTip", "specialCanBeSearchedToolTip",
                              "specialIsCurrentToolTip", "specialCanBeCurrentToolTip"};
        UInt32 type = mSearchMasterListCore->getItemSpecialCellType(*item);
        // Type 0 has no tool tip, and the range test keeps a new type of the list from reading
        // past the key table.
        return ((type >= 1) && (type <= 4)) ? sLocalized(keys[type]) : QString();
    }
    if (column == kCommentColumn)
        return sQString(mSearchMasterListCore->getItemComment(*item));
    return sQString(mSearchMasterListCore->getItemLocation(*item));
}

bool QFSearchMasterOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QFOutlineView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // A pointer off the rows gives an invalid index and so an empty text, which hides a tip still
    // showing from the row before.
    QString toolTip = toolTipForIndex(indexAt(help->pos()));
    if (toolTip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), toolTip.toHtmlEscaped(), viewport());
    return true;
}

// Editing, keys and clicks.

bool QFSearchMasterOutlineView::outlineViewShouldEditTableColumn(QFOutlineView&, const TableColumn* column,
                                                                 const QModelIndex& index)
{
    CSMLItem* item = itemForIndex(index);
    if ((column == nullptr) || (item == nullptr))
        return false;
    // Back-tabbing into the list must not start an edit on its selected row.
    if (mWasJustFocused) {
        // The flag works once: the first question after a back-tab is refused, and the next one is
        // judged normally.
        mWasJustFocused = false;
        return false;
    }
    if (column->mIdentifier == kNameColumn)
        return mSearchMasterListCore->isItemNameEditable(*item);
    if (column->mIdentifier == kCommentColumn)
        return mSearchMasterListCore->isItemCommentEditable(*item);
    if (column->mIdentifier == kSpecialColumn)
        return mSearchMasterListCore->getItemSpecialCellType(*item) != kSpecialNone;
    // Reached by the location column, which cannot be edited.
    return false;
}

void QFSearchMasterOutlineView::editNameOfItem(CSMLItem* item)
{
    // A null item, as a rename command with nothing selected passes it, ends in an invalid index
    // and does nothing.
    QModelIndex index = indexForItem(item);
    if (!index.isValid())
        return;
    // Moves the current cell without touching the selection, so the rename does not send a
    // selection change to the list.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // On just while edit opens the editor and asks for its text, so that the editor gets the bare
    // name. It is off again before the user types, and the rows painted meanwhile show their usual
    // texts.
    mEditingActive = true;
    mAcceptNameChange = true;
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    mEditingActive = false;
}

void QFSearchMasterOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Tab keys leave the list instead of walking through its cells. Qt reports Shift+Tab as
    // Key_Backtab, hence the separate test.
    if (event->key() == Qt::Key_Backtab) {
        focusNextPrevChild(false);
        return;
    }
    // Tab with a modifier is left to the base class.
    if ((event->key() == Qt::Key_Tab) && (event->modifiers() == Qt::NoModifier)) {
        focusNextPrevChild(true);
        return;
    }
    QFOutlineView::keyPressEvent(event);
}

void QFSearchMasterOutlineView::focusInEvent(QFocusEvent* event)
{
    // Remembered until outlineViewShouldEditTableColumn is next asked, which uses it up.
    if (event->reason() == Qt::BacktabFocusReason)
        mWasJustFocused = true;
    QFOutlineView::focusInEvent(event);
}

void QFSearchMasterOutlineView::mousePressEvent(QMouseEvent* event)
{
    QModelIndex index = indexAt(event->position().toPoint());
    CSMLItem* item = itemForIndex(index);
    // Left of a row's first cell lies its disclosure triangle, which is the tree's own.
    bool isInCell = visualRect(index).contains(event->position().toPoint());
    // Presses with another button, off the rows or on the disclosure triangle skip all of this and
    // are handled by the tree.
    if ((event->button() == Qt::LeftButton) && (item != nullptr) && (mSearchMasterListCore != nullptr) && isInCell) {
        const std::string& column = mDataSource->getModel()->getColumnIdentifier(index.column());
        // The check box and radio button act without selecting their row.
        if (column == kSpecialColumn) {
            if (mSearchMasterListCore->getItemSpecialCellType(*item) != kSpecialNone) {
                // The value is 1 when on, so the click sends the opposite. What a switch to off
                // means for the row is for the list to decide; the repaint shows whatever it
                // settled on, also in other rows.
                bool on = index.data().toInt() == 1;
                mSearchMasterListCore->setItemSpecialCellValue(*item, !on);
                viewport()->update();
            }
            // Returns for rows without a button too, so a press in this column does not reach the
            // base class and the selection stays as it was.
            return;
        }
        if (column == kNameColumn) {
            // The shared cell may still hold the buttons of the row painted last; it must be
            // prepared for this row before it can say whether the press hit a button.
            prepareNameCell(*mNameCell, item);
            QRect rect = visualRect(index);
            Host::SRect frame{(double) rect.x(), (double) rect.y(), (double) rect.width(), (double) rect.height()};
            Host::SPoint point{event->position().x(), event->position().y()};
            // Only a button's press is tracked: the room around the icon and the text, wider once the column
            // fits its names, selects the row as any other click does.
            if (mNameCell->isOnButton(point, frame)) {
                // The cell tracks its button; the row stays as it was.
                edit(index, QAbstractItemView::NoEditTriggers, event);
                return;
            }
            // The press was on the icon, the text or the room around them, after which an edited
            // name is accepted by setObjectValue.
            mAcceptNameChange = true;
        }
    }
    QFOutlineView::mousePressEvent(event);
}

// Commands.

bool QFSearchMasterOutlineView::validateMenuItem(QAction& item)
{
    // Passing the item along lets the check also update its title, so validating a menu item does
    // both.
    return isActionEnabled(item.objectName().toStdString(), &item);
}

bool QFSearchMasterOutlineView::isRemoveAssetEnabled(QAction* item)
{
    // The selected assets belong to the owner; without a listener there is nothing to ask and
    // nothing to remove.
    if (mListener == nullptr)
        return false;
    UInt32 count = mListener->qfSearchMasterOutlineViewGetSelectedMediaAssets(*this).getCount();
    UInt32 kind = CSearchMasterListCore::kRemoveFromNothing;
    bool enabled = mSearchMasterListCore->getRemoveMediaAssetsKind(count, kind);
    // The title is set whether or not the command is enabled, so a greyed item still says what it
    // refers to. With three assets the plural key of the kind's row is used; a kind outside the
    // table leaves the title alone.
    if ((item != nullptr) && (kind < std::size(kRemoveAssetKeys)))
        item->setText(sLocalized(kRemoveAssetKeys[kind][(count > 1) ? 1 : 0]));
    return enabled;
}

// Answers whether a command may run now, and updates the title when a menu item is given. Names in
// neither table, such as those of the row buttons, are answered with false.
bool QFSearchMasterOutlineView::isActionEnabled(const std::string& action, QAction* item)
{
    if (mSearchMasterListCore == nullptr)
        return false;
    if (action == "removeAsset")
        return isRemoveAssetEnabled(item);
    bool plural = false;
    bool enabled = false;
    // The two tables share no name, so the order of the search does not matter; the table in which
    // the name is found decides which of the list's two checks gets the code.
    const SCommand* command = sFindCommand(std::begin(kMenuBarCommands), std::end(kMenuBarCommands), action);
    if (command != nullptr) {
        enabled = mSearchMasterListCore->isMenuBarActionEnabled(command->mCode, plural);
    } else {
        command = sFindCommand(std::begin(kContextualCommands), std::end(kContextualCommands), action);
        if (command == nullptr)
            return false;
        enabled = mSearchMasterListCore->isContextualActionEnabled(command->mCode, plural);
    }
    // The plural flag was filled in by the list's check above, so the title has to be set after
    // it.
    if ((item != nullptr) && (command->mSingleKey != nullptr))
        item->setText(sLocalized(plural ? command->mPluralKey : command->mSingleKey));
    return enabled;
}

void QFSearchMasterOutlineView::performAction(const std::string& action)
{
    // The entry for callers that did not come through a validated menu item: a disabled or unknown
    // command does nothing.
    if (isActionEnabled(action, nullptr))
        runAction(action);
}

// Carries out a command without checking whether it is enabled. Commands from the menus act on the
// list's selection; the four itemAction names act on rowItem and are ignored without it. An
// unknown name falls through all branches and does nothing.
void QFSearchMasterOutlineView::runAction(const std::string& action, CSMLItem* rowItem)
{
    CSearchMasterListCore& list = *mSearchMasterListCore;
    QFSearchMasterOutlineViewListener* listener = mListener;
    // A reference to the list's own selection, not a copy: it may change once a command below
    // alters the list. The first item is therefore read before any command runs.
    const CSMLItem::Items& selected = list.getSelectedItems();
    CSMLItem* first = (selected.getCount() > 0) ? selected[0] : nullptr;
    auto editFirst = [&] { editNameOfItem(first); };
    // The cast holds only for bin rows; it relies on the command being offered for bins alone.
    auto binOf = [&list](CSMLItem* item) {
        return static_cast<CMediaAssetBin*>(list.getItemObject(*item));
    };
    if ((action == "mbUpdateLibrary") || (action == "cmUpdateLibrary")) {
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewUpdateMediaAssetLibraries(*this, list.getSelectedMediaAssetLibraries());
    } else if ((action == "mbReconnectLibrary") || (action == "cmReconnectLibrary")) {
        TPtrArray<CMediaAssetLibrary*> libraries = list.getSelectedMediaAssetLibraries();
        if ((listener != nullptr) && (libraries.getCount() > 0))
            listener->qfSearchMasterOutlineViewReconnectMediaAssetLibrary(*this, libraries[0]);
    } else if ((action == "mbRenameLibrary") || (action == "mbRenameSet") || (action == "mbRenameBin") ||
               (action == "cmRenameLibrary") || (action == "cmRenameRegularSet") ||
               (action == "cmRenameSmartSet") || (action == "cmRenameBin")) {
        // All renames edit the first selected row in place; the new name reaches the list through
        // setObjectValue.
        editFirst();
    } else if ((action == "mbRemoveLibrary") || (action == "cmRemoveLibrary")) {
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewRemoveMediaAssetLibraries(*this, list.getSelectedMediaAssetLibraries());
    } else if (action == "mbNewSet") {
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewNewMediaAssetSet(*this);
    } else if ((action == "mbNewSmartSet") || (action == "cmNewSmartSet")) {
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewNewMediaAssetSmartSet(*this);
    } else if ((action == "mbEditSmartSet") || (action == "cmEditSmartSet")) {
        TPtrArray<CMediaAssetSet*> smartSets = list.getSelectedMediaAssetSmartSets();
        if ((listener != nullptr) && (smartSets.getCount() > 0))
            listener->qfSearchMasterOutlineViewEditMediaAssetSmartSet(*this, smartSets[0]);
    } else if ((action == "mbDuplicateSet") || (action == "cmDuplicateRegularSet") ||
               (action == "cmDuplicateSmartSet")) {
        // Passes a copy, so the items being duplicated stay fixed even if the list changes its
        // selection while it adds the new sets.
        list.duplicateMediaAssetSets(CSMLItem::Items(selected));
    } else if (action == "mbRemoveSet") {
        // Regular sets go when any is selected; smart sets only when they are all there is.
        TPtrArray<CMediaAssetSet*> sets = list.getSelectedMediaAssetSets();
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewRemoveMediaAssetSets(*this,
                    (sets.getCount() > 0) ? sets : list.getSelectedMediaAssetSmartSets());
    } else if (action == "cmRemoveRegularSet") {
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewRemoveMediaAssetSets(*this, list.getSelectedMediaAssetSets());
    } else if (action == "cmRemoveSmartSet") {
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewRemoveMediaAssetSets(*this, list.getSelectedMediaAssetSmartSets());
    } else if (action == "cmNewRegularSet") {
        // Creates the set in the list directly, at the top level, whereas the menu bar's new set
        // command asks the listener.
        list.newMediaAssetSet(nullptr);
    } else if (action == "cmNewChildRegularSet") {
        // The first selected set becomes the parent; with nothing selected the parent is null, as
        // for a top-level set.
        list.newMediaAssetSet(first);
    } else if ((action == "mbNewBin") || (action == "cmNewBin")) {
        list.newMediaAssetBin();
    } else if (action == "mbShowCurrentBin") {
        list.selectCurrentMediaAssetBin();
    } else if (action == "cmShowCurrentBin") {
        // Shows the bin's assets and leaves the selection alone, while the menu bar's command
        // above selects the bin in the list. Without a current bin nothing happens.
        if (CMediaAssetBin* bin = mSearchSession->getCurrentBin())
            showMediaAssets(bin->getMediaAssets());
    } else if (action == "cmShowBin") {
        if (first != nullptr)
            showMediaAssets(binOf(first)->getMediaAssets());
    } else if ((action == "mbEmptyCurrentBin") || (action == "cmEmptyCurrentBin")) {
        list.emptyMediaAssetBin(mSearchSession->getCurrentBin());
    } else if (action == "cmEmptyBin") {
        if (first != nullptr)
            list.emptyMediaAssetBin(binOf(first));
    } else if ((action == "mbEmptyAllBins") || (action == "cmEmptyAllBins")) {
        list.emptyAllMediaAssetBins();
    } else if ((action == "mbRemoveBin") || (action == "cmRemoveBin")) {
        list.removeMediaAssetBins(list.getSelectedMediaAssetBins());
    } else if ((action == "mbRemoveRecentSearch") || (action == "cmRemoveRecentSearch")) {
        list.removeRecentSearches(list.getSelectedMediaAssetRecentSearches());
    } else if ((action == "mbRemoveAllRecentSearches") || (action == "cmRemoveAllRecentSearches")) {
        list.removeAllRecentSearches();
    } else if (action == "removeAsset") {
        if (listener != nullptr)
            list.removeMediaAssetsFromSelection(listener->qfSearchMasterOutlineViewGetSelectedMediaAssets(*this));
    } else if ((action == "itemActionUpdateLibrary") && (rowItem != nullptr)) {
        // The listener takes an array of libraries, so the row's one library is wrapped. It is the
        // library of the button's row, which need not be selected.
        TPtrArray<CMediaAssetLibrary*> libraries;
        libraries.add(static_cast<CMediaAssetLibrary*>(list.getItemObject(*rowItem)));
        if (listener != nullptr)
            listener->qfSearchMasterOutlineViewUpdateMediaAssetLibraries(*this, libraries);
    } else if ((action == "itemActionClearBin") && (rowItem != nullptr)) {
        list.emptyMediaAssetBin(binOf(rowItem));
    } else if ((action == "itemActionRemoveBin") && (rowItem != nullptr)) {
        TPtrArray<CMediaAssetBin*> bins;
        bins.add(binOf(rowItem));
        list.removeMediaAssetBins(bins);
    } else if ((action == "itemActionRemoveRecentSearch") && (rowItem != nullptr)) {
        TPtrArray<CMediaAssetRecentSearch*> recentSearches;
        recentSearches.add(static_cast<CMediaAssetRecentSearch*>(list.getItemObject(*rowItem)));
        list.removeRecentSearches(recentSearches);
    }
}

void QFSearchMasterOutlineView::doubleClick(const QModelIndex& clicked)
{
    CSMLItem* item = itemForIndex(clicked);
    if ((item == nullptr) || (mSearchMasterListCore == nullptr))
        return;
    // A smart set is opened for editing from any column and whatever the double-click setting is,
    // so this test comes before the others.
    if (mSearchMasterListCore->getItemType(*item) == kSmartSetType) {
        if (mListener != nullptr)
            mListener->qfSearchMasterOutlineViewEditMediaAssetSmartSet(*this,
                    static_cast<CMediaAssetSet*>(mSearchMasterListCore->getItemObject(*item)));
        return;
    }
    const std::vector<TableColumn>& columns = getTableColumns().getColumns();
    // Double-clicks edit cells only when the setting is 1. The column is checked because it is
    // used as an index in the next test.
    if ((getOutlineDoubleClickAction() != 1) || (clicked.column() < 0) || (clicked.column() >= (int) columns.size()))
        return;
    if (!outlineViewShouldEditTableColumn(*this, &columns[clicked.column()], clicked))
        return;
    // Names take the route through editNameOfItem so that the editor starts with the bare name;
    // the other columns edit the value as shown.
    if (clicked.column() == 0) {
        editNameOfItem(item);
        return;
    }
    edit(clicked, QAbstractItemView::AllEditTriggers, nullptr);
}

QMenu* QFSearchMasterOutlineView::menuForTableColumnItem(const TableColumn*, const QModelIndex& index)
{
    CSMLItem* item = itemForIndex(index);
    // Type 0 stands for a click off the rows. It is not in the table below, so it ends at the
    // master menu.
    UInt32 type = ((item != nullptr) && (mSearchMasterListCore != nullptr)) ? mSearchMasterListCore->getItemType(*item)
                                                                            : 0;
    const std::pair<UInt32, EContextualMenu> menus[] = {{kLibraryType, kLibraryMenu}, {kSetType, kSetMenu},
            {kSmartSetType, kSmartSetMenu}, {kBinType, kBinMenu}, {kRecentSearchType, kRecentSearchMenu}};
    for (auto [menuType, menu] : menus) {
        if (type != menuType)
            continue;
        QItemSelection selection;
        // A click on a selected row keeps the selection but narrows it: with two sets and a bin
        // selected, a click on one of the sets leaves the two sets. A click outside the selection
        // selects just that row.
        if (selectionModel()->isRowSelected(index.row(), index.parent())) {
            // The selection keeps only its rows of the clicked row's type.
            for (const QModelIndex& selected : selectedItems())
                if (CSMLItem* other = itemForIndex(selected);
                        (other != nullptr) && (mSearchMasterListCore->getItemType(*other) == type))
                    selection.select(selected, selected);
        } else {
            selection.select(index, index);
        }
        // Applied before the menu is returned, so the list already holds the new selection when
        // the menu opens, checks its items and runs a command on it.
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return mContextualMenus[menu];
    }
    // Off the rows, and on rows whose type has no menu of its own, the selection is dropped, so
    // the master menu's commands do not act on rows selected earlier.
    selectionModel()->clearSelection();
    return mContextualMenus[kMasterMenu];
}
