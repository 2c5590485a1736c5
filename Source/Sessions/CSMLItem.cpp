/*
 * Builds and answers for the rows of an outline: headings at the top, and below them rows that
 * each wrap one library, set, bin or recent search. Names, comments and availability are read from
 * and written to the wrapped collection on each call, while a row itself keeps only its opened,
 * marked and several-bins flags and, for some kinds, its child rows. Library and set rows build
 * their whole subtree in the constructor; later changes go through getChildArray. State is saved
 * by recursion through getAsDictionary and restored by setFromDictionary, which pairs saved
 * children with existing rows through matchesDictionary, so the rows must exist before the state
 * is applied.
 */
#include "CSMLItem.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CImageX.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetRecentSearch.h"
#include "CMediaAssetSet.h"
#include "CString.h"

namespace {

// The comment is stored in the collection under this code, so getComment and setComment must use
// the same one, and changing it would hide comments already stored.
constexpr UInt32 kLibraryCommentItemID = 'LCom';
constexpr UInt32 kSetCommentItemID = 'SCom';

const CString kContainerOpenedKey("containerOpened");
const CString kSelectedKey("selected");
const CString kArrayKey("array");
const CString kNameKey("name");
const CString kUniqueIDKey("uniqueID");
const CString kSearchableKey("searchable");

CImageX sEmptyImage()
{
    // The cast gives the null a pointer type, which picks the constructor that takes a raster
    // image.
    return CImageX(static_cast<const Host::CRasterImage*>(nullptr));
}

// Each icon is built on first use, so it does not depend on the initialization order of other
// globals. The setters assign into this same object, so a pointer handed out earlier by
// getDisplayValue stays valid and shows the new image.
CImageX& sSetIcon()
{
    static CImageX sIcon = sEmptyImage();
    return sIcon;
}

CImageX& sSmartSetIcon()
{
    static CImageX sIcon = sEmptyImage();
    return sIcon;
}

CImageX& sBinIcon()
{
    static CImageX sIcon = sEmptyImage();
    return sIcon;
}

CImageX& sRecentSearchIcon()
{
    static CImageX sIcon = sEmptyImage();
    return sIcon;
}

// getChildren returns a reference, so rows without children need an array that outlives the call.
const CSMLItem::Items& sNoChildren()
{
    static const CSMLItem::Items sItems;
    return sItems;
}

UInt32 sSearchableCellType(const CSMLItem& item)
{
    return item.isMarked() ? CSMLItem::kSpecialIncluded : CSMLItem::kSpecialExcluded;
}

// The tool tip is appended to the cell text itself, which is why the texts passed in start with
// spaces. With flags 6 (tool tip and expanded), 6 & 2 is not zero and the text is added; with
// flags 4 the name stays bare.
CString sWithToolTip(const CString& text, UInt32 flags, const char* toolTip)
{
    return ((flags & CSMLItem::kDisplayToolTip) != 0) ? text + CString(toolTip) : text;
}

} // namespace

// Filled by position in the CSMLItem constructor: the two bools next to each other could be
// swapped without a compiler error. The last field is left out there and takes its default.
struct CSMLItemInternals {
    CMediaAssetCollection* mCollection;
    bool mOpened;
    bool mMarked;
    bool mSeveralBins = false;
};

// Shared by heading, library and set rows. Only headings pass a kind; the others leave it 0 and
// answer their type from getItemType, so mKind must not be read for them.
struct CSMLItemContainerInternals {
    explicit CSMLItemContainerInternals(UInt32 kind = 0) : mKind(kind) {}

    // Constructed as an owning array: the destructors of the rows delete only these internals, and
    // the child rows go with them.
    CSMLItem::Items mChildren{true};
    UInt32 mKind;
    // File icons are not available here: library rows hold an empty one.
    CImageX mIcon = sEmptyImage();
};

// CSMLItem

CSMLItem::CSMLItem(CMediaAssetCollection* collection, bool opened, bool marked) :
        mInternals(new CSMLItemInternals{collection, opened, marked})
{
}

// Frees only the flags; the collection belongs to someone else. Derived classes have a private
// member of the same name for their children, which their own destructors have already deleted by
// now.
CSMLItem::~CSMLItem()
{
    delete mInternals;
}

const CSMLItem::Items& CSMLItem::getChildren() const
{
    return sNoChildren();
}

bool CSMLItem::isNameEditable() const
{
    return false;
}

// The name is dropped silently, so a row type that answers true to isNameEditable has to override
// this as well.
void CSMLItem::setName(const CString&)
{
}

UInt32 CSMLItem::getSpecialCellType() const
{
    return kSpecialNone;
}

CString CSMLItem::getSpecialCellToolTip() const
{
    return CString();
}

CString CSMLItem::getComment() const
{
    return CString();
}

void CSMLItem::setComment(const CString&)
{
}

CString CSMLItem::getLocation() const
{
    return CString();
}

UInt32 CSMLItem::getTextStyle() const
{
    return kTextPlain;
}

// Writes the part common to all rows. Overrides call this first and then add the name or ID by
// which matchesDictionary can find the row again; since the call on each child is virtual, the
// children's entries carry theirs too.
CDictionaryX CSMLItem::getAsDictionary(const Items& selection) const
{
    CDictionaryX dictionary;
    if (isOpened())
        dictionary.setBool(kContainerOpenedKey, true);
    // The cast is needed only because the array holds non-const pointers; the row is not changed.
    if (selection.contains(const_cast<CSMLItem*>(this)))
        dictionary.setBool(kSelectedKey, true);
    const Items& children = getChildren();
    if (!children.isEmpty()) {
        CArrayX array;
        for (CSMLItem* child : children)
            array += child->getAsDictionary(selection);
        dictionary.setArray(kArrayKey, array);
    }
    return dictionary;
}

// Row types that do not override this, here headings, bins and recent searches, are never reached
// through their parent's setFromDictionary. Their state has to be applied by calling
// setFromDictionary on the row itself.
bool CSMLItem::matchesDictionary(const CDictionaryX&) const
{
    return false;
}

// The opened flag is set both ways, so a dictionary without the key closes the row. The selection
// is only added to: a row already in it stays there even if the dictionary does not mark it
// selected.
void CSMLItem::setFromDictionary(const CDictionaryX& dictionary, Items& selection)
{
    setOpened(dictionary.containsKey(kContainerOpenedKey));
    if (dictionary.containsKey(kSelectedKey))
        selection.add(this, true);
    // The dictionary comes from a document: anything but an array of dictionaries restores no children.
    CArrayX array = dictionary.getArray(kArrayKey);
    if (array.getItemType() != CArrayX::kItemTypeDictionary)
        return;
    const Items& children = getChildren();
    for (UInt32 i = 0; i < array.getCount(); i++) {
        CDictionaryX childDictionary = array.getDictionaryAtIndex(i);
        // A matched row stays available for later dictionaries. If two of them name "Loops", both
        // go to the first row of that name and the later one decides whether it is opened.
        for (CSMLItem* child : children)
            if (child->matchesDictionary(childDictionary)) {
                child->setFromDictionary(childDictionary, selection);
                break;
            }
    }
}

CMediaAssetCollection* CSMLItem::getCollection() const
{
    return mInternals->mCollection;
}

bool CSMLItem::isOpened() const
{
    return mInternals->mOpened;
}

void CSMLItem::setOpened(bool opened)
{
    mInternals->mOpened = opened;
}

bool CSMLItem::isMarked() const
{
    return mInternals->mMarked;
}

void CSMLItem::setMarked(bool marked)
{
    mInternals->mMarked = marked;
}

bool CSMLItem::hasSeveralBins() const
{
    return mInternals->mSeveralBins;
}

// A row does not know its siblings, so whoever adds or removes bins has to update this on the bin
// rows. Their buttons, tool tip and special cell depend on it.
void CSMLItem::setSeveralBins(bool severalBins)
{
    mInternals->mSeveralBins = severalBins;
}

// Null means that no rows can be added below this one, unlike getChildren, which always gives an
// array.
CSMLItem::Items* CSMLItem::getChildArray()
{
    return nullptr;
}

void CSMLItem::setSetIcon(const CImageX& image)
{
    sSetIcon() = image;
}

void CSMLItem::setSmartSetIcon(const CImageX& image)
{
    sSmartSetIcon() = image;
}

void CSMLItem::setBinIcon(const CImageX& image)
{
    sBinIcon() = image;
}

void CSMLItem::setRecentSearchIcon(const CImageX& image)
{
    sRecentSearchIcon() = image;
}

void CSMLItem::addSearchableState(CDictionaryX& dictionary) const
{
    if (isMarked())
        dictionary.setBool(kSearchableKey, true);
}

// Also clears the mark: library and set rows start out searchable, and a dictionary without the
// key makes them excluded.
void CSMLItem::setSearchableState(const CDictionaryX& dictionary)
{
    setMarked(dictionary.containsKey(kSearchableKey));
}

// CSMLItemHeading

CSMLItemHeading::CSMLItemHeading(UInt32 kind) :
        CSMLItem(nullptr, true, false), mInternals(new CSMLItemContainerInternals(kind))
{
}

CSMLItemHeading::~CSMLItemHeading()
{
    delete mInternals;
}

UInt32 CSMLItemHeading::getItemType() const
{
    return mInternals->mKind;
}

const CSMLItem::Items& CSMLItemHeading::getChildren() const
{
    return mInternals->mChildren;
}

CString CSMLItemHeading::getDisplayValue(UInt32, const CImageX*& icon, UInt32& button1, UInt32& button2) const
{
    static const char* const sTexts[] = {"Libraries", "Sets", "Smart Sets", "Bins", "Recent Searches"};
    icon = nullptr;
    button1 = kButtonNone;
    button2 = kButtonNone;
    // Halving the even heading kinds gives the index: 4 / 2 = 2 is "Smart Sets", 8 / 2 = 4 is
    // "Recent Searches". The remainder keeps any other kind inside the table. A new heading needs
    // its text at the matching position and a larger divisor.
    return CString(sTexts[(mInternals->mKind / 2) % 5]);
}

UInt32 CSMLItemHeading::getTextStyle() const
{
    return kTextBold;
}

CSMLItem::Items* CSMLItemHeading::getChildArray()
{
    return &mInternals->mChildren;
}

// CSMLItemLibrary

CSMLItemLibrary::CSMLItemLibrary(CMediaAssetLibrary* library) :
        CSMLItem(library, false, true), mInternals(new CSMLItemContainerInternals())
{
    // Recurses through the constructor, so the whole tree below the library gets rows at once. It
    // is a snapshot: libraries added later get no row by themselves. The library must not be null.
    for (UInt32 i = 0; i < library->getChildCount(); i++)
        mInternals->mChildren.add(new CSMLItemLibrary(library->getChildAtIndex(i)));
}

CSMLItemLibrary::~CSMLItemLibrary()
{
    delete mInternals;
}

CMediaAssetLibrary* CSMLItemLibrary::getLibrary() const
{
    // The cast holds because the constructor accepts nothing but a library.
    return static_cast<CMediaAssetLibrary*>(getCollection());
}

UInt32 CSMLItemLibrary::getItemType() const
{
    return kKindLibrary;
}

const CSMLItem::Items& CSMLItemLibrary::getChildren() const
{
    return mInternals->mChildren;
}

// Only availability 1 counts as online and offers the refresh button. Icon and buttons are set
// before the early return, so they are valid while editing too.
CString CSMLItemLibrary::getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const
{
    const CMediaAssetLibrary& library = *getLibrary();
    icon = &mInternals->mIcon;
    button1 = kButtonNone;
    bool isAvailable = library.getAvailability() == 1;
    button2 = isAvailable ? kButtonRefreshLibrary : kButtonNone;
    // Editing gets the bare name, because the edited text comes back through setName and must not
    // contain a tool tip or display additions.
    if ((flags & kDisplayEditing) != 0)
        return library.getName();
    CString text = library.getDisplayName(true, (flags & kDisplayExpanded) == 0);
    return isAvailable ?
            sWithToolTip(text, flags, " Click circle arrows to refresh the Library if files have been added in the Finder") :
            sWithToolTip(text, flags, "   (offline)");
}

bool CSMLItemLibrary::isNameEditable() const
{
    return true;
}

void CSMLItemLibrary::setName(const CString& name)
{
    getLibrary()->setName(name);
}

UInt32 CSMLItemLibrary::getSpecialCellType() const
{
    return sSearchableCellType(*this);
}

CString CSMLItemLibrary::getSpecialCellToolTip() const
{
    return CString("Toggle including this Library in new searches.");
}

CString CSMLItemLibrary::getComment() const
{
    return getLibrary()->getString(kLibraryCommentItemID);
}

void CSMLItemLibrary::setComment(const CString& comment)
{
    getLibrary()->setString(kLibraryCommentItemID, comment);
}

CString CSMLItemLibrary::getLocation() const
{
    return getLibrary()->getFolderPath();
}

UInt32 CSMLItemLibrary::getTextStyle() const
{
    return (getLibrary()->getAvailability() == 1) ? kTextPlain : kTextGrey;
}

CDictionaryX CSMLItemLibrary::getAsDictionary(const Items& selection) const
{
    CDictionaryX dictionary = CSMLItem::getAsDictionary(selection);
    dictionary.setString(kNameKey, getLibrary()->getName());
    addSearchableState(dictionary);
    return dictionary;
}

// Matched by name alone, so state saved before a library was renamed no longer finds this row.
bool CSMLItemLibrary::matchesDictionary(const CDictionaryX& dictionary) const
{
    return dictionary.getString(kNameKey, CString()) == getLibrary()->getName();
}

// The base call restores the children through their own overrides, so each library below also gets
// its searchable mark back.
void CSMLItemLibrary::setFromDictionary(const CDictionaryX& dictionary, Items& selection)
{
    CSMLItem::setFromDictionary(dictionary, selection);
    setSearchableState(dictionary);
}

CSMLItem::Items* CSMLItemLibrary::getChildArray()
{
    return &mInternals->mChildren;
}

// CSMLItemSet

CSMLItemSet::CSMLItemSet(CMediaAssetSet* set) : CSMLItemSet(set, true)
{
}

// The smart set passes false to get no child rows. This has to be a parameter, since a virtual
// call made here would reach this class's version and not the derived one. Child rows use the
// public constructor, so they are plain set rows at every depth.
CSMLItemSet::CSMLItemSet(CMediaAssetSet* set, bool withChildRows) :
        CSMLItem(set, false, true), mInternals(new CSMLItemContainerInternals())
{
    for (UInt32 i = 0; withChildRows && (i < set->getChildCount()); i++)
        mInternals->mChildren.add(new CSMLItemSet(set->getChildAtIndex(i)));
}

CSMLItemSet::~CSMLItemSet()
{
    delete mInternals;
}

CMediaAssetSet* CSMLItemSet::getSet() const
{
    return static_cast<CMediaAssetSet*>(getCollection());
}

UInt32 CSMLItemSet::getItemType() const
{
    return kKindSet;
}

const CSMLItem::Items& CSMLItemSet::getChildren() const
{
    return mInternals->mChildren;
}

CString CSMLItemSet::getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const
{
    icon = &sSetIcon();
    button1 = kButtonNone;
    button2 = kButtonNone;
    return ((flags & kDisplayEditing) != 0) ? getSet()->getName() :
            getSet()->getDisplayName(true, (flags & kDisplayExpanded) == 0);
}

bool CSMLItemSet::isNameEditable() const
{
    return true;
}

void CSMLItemSet::setName(const CString& name)
{
    getSet()->setName(name);
}

UInt32 CSMLItemSet::getSpecialCellType() const
{
    return sSearchableCellType(*this);
}

CString CSMLItemSet::getSpecialCellToolTip() const
{
    return CString("Toggle including this Set in new searches.");
}

CString CSMLItemSet::getComment() const
{
    return getSet()->getString(kSetCommentItemID);
}

void CSMLItemSet::setComment(const CString& comment)
{
    getSet()->setString(kSetCommentItemID, comment);
}

CDictionaryX CSMLItemSet::getAsDictionary(const Items& selection) const
{
    CDictionaryX dictionary = CSMLItem::getAsDictionary(selection);
    dictionary.setString(kUniqueIDKey, getSet()->getUniqueID());
    addSearchableState(dictionary);
    return dictionary;
}

// getAsDictionary writes the ID and no name, so the name serves only dictionaries made otherwise.
// An ID that differs settles it: the name is not tried then.
bool CSMLItemSet::matchesDictionary(const CDictionaryX& dictionary) const
{
    // By ID when the dictionary has one, else by name.
    if (dictionary.containsKey(kUniqueIDKey))
        return dictionary.getString(kUniqueIDKey, CString()) == getSet()->getUniqueID();
    return dictionary.getString(kNameKey, CString()) == getSet()->getName();
}

void CSMLItemSet::setFromDictionary(const CDictionaryX& dictionary, Items& selection)
{
    CSMLItem::setFromDictionary(dictionary, selection);
    setSearchableState(dictionary);
}

CSMLItem::Items* CSMLItemSet::getChildArray()
{
    return &mInternals->mChildren;
}

// CSMLItemSmartSet

CSMLItemSmartSet::CSMLItemSmartSet(CMediaAssetSet* set) : CSMLItemSet(set, false)
{
}

UInt32 CSMLItemSmartSet::getItemType() const
{
    return kKindSmartSet;
}

// Must agree with getChildArray below, which returns null: the inherited array stays empty and out
// of reach.
const CSMLItem::Items& CSMLItemSmartSet::getChildren() const
{
    return sNoChildren();
}

CString CSMLItemSmartSet::getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1,
        UInt32& button2) const
{
    icon = &sSmartSetIcon();
    button1 = kButtonNone;
    button2 = kButtonNone;
    // There are no rows to expand, so the expanded flag is ignored and the second argument is
    // fixed at false, the value an expanded set row passes.
    return ((flags & kDisplayEditing) != 0) ? getSet()->getName() : getSet()->getDisplayName(true, false);
}

CString CSMLItemSmartSet::getSpecialCellToolTip() const
{
    return CString("Toggle including this Smart Set in new searches.");
}

CSMLItem::Items* CSMLItemSmartSet::getChildArray()
{
    return nullptr;
}

// CSMLItemBin

CSMLItemBin::CSMLItemBin(CMediaAssetBin* bin) : CSMLItem(bin, false, false)
{
}

CMediaAssetBin* CSMLItemBin::getBin() const
{
    return static_cast<CMediaAssetBin*>(getCollection());
}

UInt32 CSMLItemBin::getItemType() const
{
    return kKindBin;
}

// The clear button moves. A single bin with 3 assets shows no first button and clear as the
// second; with several bins, clear comes first and remove second. An empty bin has no clear
// button, and a single bin offers no removal.
CString CSMLItemBin::getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const
{
    const CMediaAssetBin& bin = *getBin();
    icon = &sBinIcon();
    UInt32 clearButton = (bin.getMediaAssetCount() > 0) ? kButtonClearBin : kButtonNone;
    button1 = hasSeveralBins() ? clearButton : kButtonNone;
    button2 = hasSeveralBins() ? kButtonRemoveBin : clearButton;
    if ((flags & kDisplayEditing) != 0)
        return bin.getName();
    return hasSeveralBins() ?
            sWithToolTip(bin.getDisplayName(true), flags, " Click \"-\" to clear this Bin.  Click \"X\" to remove this Bin.") :
            sWithToolTip(bin.getDisplayName(true), flags, " Click \"-\" to clear this Bin.");
}

bool CSMLItemBin::isNameEditable() const
{
    return true;
}

void CSMLItemBin::setName(const CString& name)
{
    getBin()->setName(name);
}

// With one bin there is nothing to choose, so the column stays empty. Otherwise the mark tells the
// current bin from the others; the row does not check that just one is marked, so the caller has
// to move the mark.
UInt32 CSMLItemBin::getSpecialCellType() const
{
    if (!hasSeveralBins())
        return kSpecialNone;
    return isMarked() ? kSpecialCurrentBin : kSpecialOtherBin;
}

CString CSMLItemBin::getSpecialCellToolTip() const
{
    return CString("Set the current Bin.");
}

CString CSMLItemBin::getComment() const
{
    return getBin()->getComment();
}

void CSMLItemBin::setComment(const CString& comment)
{
    getBin()->setComment(comment);
}

// The mark is not written, because for a bin it means the current one and not searchable.
CDictionaryX CSMLItemBin::getAsDictionary(const Items& selection) const
{
    CDictionaryX dictionary = CSMLItem::getAsDictionary(selection);
    dictionary.setString(kUniqueIDKey, getBin()->getUniqueID());
    return dictionary;
}

// CSMLItemRecentSearch

CSMLItemRecentSearch::CSMLItemRecentSearch(CMediaAssetRecentSearch* recentSearch) :
        CSMLItem(recentSearch, false, false)
{
}

CMediaAssetRecentSearch* CSMLItemRecentSearch::getRecentSearch() const
{
    return static_cast<CMediaAssetRecentSearch*>(getCollection());
}

UInt32 CSMLItemRecentSearch::getItemType() const
{
    return kKindRecentSearch;
}

// The editing flag is not looked at, as these rows keep the base answer that their name cannot be
// edited. The remove button is offered on every such row.
CString CSMLItemRecentSearch::getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1,
        UInt32& button2) const
{
    icon = &sRecentSearchIcon();
    button1 = kButtonNone;
    button2 = kButtonRemoveRecentSearch;
    return sWithToolTip(getRecentSearch()->getDisplayName(true), flags, " Click \"X\" to remove this Search.");
}

CString CSMLItemRecentSearch::getComment() const
{
    return getRecentSearch()->getComment();
}

void CSMLItemRecentSearch::setComment(const CString& comment)
{
    getRecentSearch()->setComment(comment);
}

// As for bins, the ID is written for a reader that looks rows up itself, since matchesDictionary
// is not overridden here.
CDictionaryX CSMLItemRecentSearch::getAsDictionary(const Items& selection) const
{
    CDictionaryX dictionary = CSMLItem::getAsDictionary(selection);
    dictionary.setString(kUniqueIDKey, getRecentSearch()->getUniqueID());
    return dictionary;
}
