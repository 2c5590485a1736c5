// The model behind a search window's source list: the rows of the database's libraries and sets and of the
// window's search session's bins and recent searches (CSMLItem), their expanded state, marks and selection, the
// row commands of the list's menus and their enabling. It follows the database's and the session's events and
// draws nothing: what the outline must do reaches the listener as events, sent at once on the caller's thread.
// The outline may call back into the list while it handles them: every event carries arrays of its own, and the
// list takes nothing it held before an event as still there after it.
//
// Events to the listener, class 'Cust': 'SMC1' reload the children of 'SMCi' (no row: the top level), given in
// 'SMCa'; 'SMC2' redisplay the rows of 'SMCa'; 'SMC3' edit the name of 'SMCi'; 'SMC4' expand the rows of 'SMCa';
// 'SMC5' select the list's selection; 'SMC6' show the assets 'MeAA' (the selection's); 'SMC7' refresh the shown
// assets. 'SMCa' points at a CSMLItem::Items, 'MeAA' at a CMediaAssetArray; both live while the event is delivered.
//
// Main thread only. The list reports no errors: events for collections without rows change nothing.

#pragma once

#include "CSMLItem.h"
#include "CEventHandler.h"

class CDictionaryX;
class CMediaAssetArray;
class CSearchMasterListSession;
struct CSearchMasterListCoreInternals;

class CSearchMasterListCore : public CEventHandler {
public:
    static constexpr OSType kReloadChildrenKind = 'SMC1';
    static constexpr OSType kRedisplayKind = 'SMC2';
    static constexpr OSType kEditNameKind = 'SMC3';
    static constexpr OSType kExpandKind = 'SMC4';
    static constexpr OSType kSelectKind = 'SMC5';
    static constexpr OSType kShowAssetsKind = 'SMC6';
    static constexpr OSType kRefreshAssetsKind = 'SMC7';
    static constexpr OSType kItemParameter = 'SMCi';
    static constexpr OSType kItemsParameter = 'SMCa';

    // getRemoveMediaAssetsKind's answers: where the selection's assets would be removed from.
    enum : UInt32 {
        kRemoveFromDatabase = 0,
        kRemoveFromCollections = 1,
        kRemoveFromSets = 2,
        kRemoveFromSet = 3,
        kRemoveFromBins = 4,
        kRemoveFromBin = 5,
        kRemoveFromRecentSearches = 6,
        kRemoveFromRecentSearch = 7,
        kRemoveFromNothing = 8,
    };

    // The images of every list's set, smart-set, bin and recent-search rows; each keeps its own copy.
    static void setSetImage(const CImageX& image) { CSMLItem::setSetIcon(image); }
    static void setSmartSetImage(const CImageX& image) { CSMLItem::setSmartSetIcon(image); }
    static void setBinImage(const CImageX& image) { CSMLItem::setBinIcon(image); }
    static void setRecentSearchImage(const CImageX& image) { CSMLItem::setRecentSearchIcon(image); }

    // Builds the rows from the database and the session; neither is owned.
    CSearchMasterListCore(CEventHandler& listener, CSearchMasterListSession& searchSession);
    ~CSearchMasterListCore() override;

    SError handleEvent(const CEvent& event) override;

    // The five headings; the outline's first 'SMC1' brings them too.
    const CSMLItem::Items& getTopLevelItems() const;
    void reloadTopLevel();

    // Row queries.
    bool hasChildren(const CSMLItem& item) const;
    bool isContainerOpened(const CSMLItem& item) const;
    // A change marks the session modified, and updates the selection's assets when the row is selected.
    void setContainerOpened(CSMLItem& item, bool opened);
    UInt32 getItemType(const CSMLItem& item) const;
    // The library, set, bin or recent search; none for headings.
    void* getItemObject(const CSMLItem& item) const;
    CMediaAssetCollection* getItemCollection(const CSMLItem& item) const;
    CString getItemDisplayValue(const CSMLItem& item, UInt32 flags, const CImageX*& icon, UInt32& button1,
            UInt32& button2) const;
    bool isItemNameEditable(const CSMLItem& item) const;
    UInt32 getItemSpecialCellType(const CSMLItem& item) const;
    CString getItemSpecialCellToolTip(const CSMLItem& item) const;
    CString getItemComment(const CSMLItem& item) const;
    bool isItemCommentEditable(const CSMLItem& item) const;
    bool isHeading(const CSMLItem& item) const;
    CString getItemLocation(const CSMLItem& item) const;
    UInt32 getItemTextStyle(const CSMLItem& item) const;

    // Row changes from the outline.
    void setItemName(CSMLItem& item, const CString& name);
    void setItemSpecialCellValue(CSMLItem& item, bool value);
    void setItemComment(CSMLItem& item, const CString& comment);

    // State and selection. Heading kinds other than 0, 2, 4, 6 and 8 give an empty dictionary and restore nothing.
    CDictionaryX getHeadingState(UInt32 kind) const;
    void setHeadingState(UInt32 kind, const CDictionaryX& dictionary);
    void setSelectedItems(const CSMLItem::Items& items);
    const CSMLItem::Items& getSelectedItems() const;
    TPtrArray<CMediaAssetLibrary*> getSelectedMediaAssetLibraries() const;
    TPtrArray<CMediaAssetSet*> getSelectedMediaAssetSets() const;
    TPtrArray<CMediaAssetSet*> getSelectedMediaAssetSmartSets() const;
    TPtrArray<CMediaAssetBin*> getSelectedMediaAssetBins() const;
    TPtrArray<CMediaAssetRecentSearch*> getSelectedMediaAssetRecentSearches() const;
    // The scope of a new search: the searchable libraries' assets, then those of the searchable sets and smart
    // sets that are not in it yet. Kept between calls, and gathered again after the marks or the database's libraries
    // and sets change; valid until the next event or mark change.
    const CMediaAssetArray& getSearchableMediaAssets() const;

    // Commands. A parent row that is not a set row makes a top-level set.
    void newMediaAssetSet(CSMLItem* parentItem);
    void duplicateMediaAssetSets(const CSMLItem::Items& items);
    void newMediaAssetBin();
    void selectCurrentMediaAssetBin();
    void emptyMediaAssetBin(CMediaAssetBin* bin);
    void emptyAllMediaAssetBins();
    void removeMediaAssetBins(const TPtrArray<CMediaAssetBin*>& bins);
    void removeRecentSearches(const TPtrArray<CMediaAssetRecentSearch*>& recentSearches);
    void removeAllRecentSearches();
    // With a library selected, removes the assets from the database after asking; else from the selected sets,
    // bins and recent searches.
    void removeMediaAssetsFromSelection(const CMediaAssetArray& mediaAssets);

    // The outline's sort order of two rows by a column (0 name, 1 special, 2 comment, 3 location).
    int compareItems(UInt32 column, const CSMLItem& item, const CSMLItem& other, bool ascending) const;

    // Enabling of the menu bar's (0 to 17) and the contextual menu's (0 to 23) row commands; plural tells the
    // menu to use the plural title.
    bool isMenuBarActionEnabled(UInt32 action, bool& plural) const;
    bool isContextualActionEnabled(UInt32 action, bool& plural) const;
    // True when the selection's assets can be removed from somewhere, with where in kind.
    bool getRemoveMediaAssetsKind(UInt32 assetCount, UInt32& kind) const;

private:
    CSearchMasterListCoreInternals* mInternals;
};
