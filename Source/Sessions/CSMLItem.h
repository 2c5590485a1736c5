// The rows of the search master list: five headings and, below them, the libraries and sets of the database and
// the bins and recent searches of a search session. A row answers what the outline shows of it in each column and
// keeps its expanded state and its mark (searchable, or for a bin: the current bin). Rows that hold children own
// them; the collections are the database's and the session's.
//
// Kinds: headings even (0 "Libraries", 2 "Sets", 4 "Smart Sets", 6 "Bins", 8 "Recent Searches"), each followed by
// the kind of its rows (1 library, 3 set, 5 smart set, 7 bin, 9 recent search).
//
// State dictionary: "containerOpened", "selected" and "searchable" are present (true) only when so, and count as
// true when present whatever their value; "array" holds the children's dictionaries; library rows add "name",
// collections with an ID "uniqueID".

#pragma once

#include "CArray.h"

class CDictionaryX;
class CImageX;
class CMediaAssetBin;
class CMediaAssetCollection;
class CMediaAssetLibrary;
class CMediaAssetRecentSearch;
class CMediaAssetSet;
class CString;
struct CSMLItemInternals;
struct CSMLItemContainerInternals;

class CSMLItem {
public:
    using Items = TPtrArray<CSMLItem*>;

    enum : UInt32 {
        kKindLibrariesHeading = 0,
        kKindLibrary = 1,
        kKindSetsHeading = 2,
        kKindSet = 3,
        kKindSmartSetsHeading = 4,
        kKindSmartSet = 5,
        kKindBinsHeading = 6,
        kKindBin = 7,
        kKindRecentSearchesHeading = 8,
        kKindRecentSearch = 9,
    };
    // getDisplayValue's flags.
    enum : UInt32 { kDisplayEditing = 1, kDisplayToolTip = 2, kDisplayExpanded = 4 };
    // The buttons of a row's cell.
    enum : UInt32 {
        kButtonNone = 0,
        kButtonRefreshLibrary = 1,
        kButtonClearBin = 2,
        kButtonRemoveBin = 3,
        kButtonRemoveRecentSearch = 4,
    };
    // The special column.
    enum : UInt32 {
        kSpecialNone = 0,
        kSpecialIncluded = 1,
        kSpecialExcluded = 2,
        kSpecialCurrentBin = 3,
        kSpecialOtherBin = 4,
    };
    // Text style bits.
    enum : UInt32 { kTextPlain = 0, kTextBold = 1, kTextGrey = 2 };

    CSMLItem(const CSMLItem&) = delete;
    CSMLItem& operator=(const CSMLItem&) = delete;
    virtual ~CSMLItem();

    virtual UInt32 getItemType() const = 0;
    // Rows without children answer one shared empty array.
    virtual const Items& getChildren() const;
    // The icon is none or valid while the row lives.
    virtual CString getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const = 0;
    virtual bool isNameEditable() const;
    virtual void setName(const CString& name);
    virtual UInt32 getSpecialCellType() const;
    virtual CString getSpecialCellToolTip() const;
    virtual CString getComment() const;
    virtual void setComment(const CString& comment);
    virtual CString getLocation() const;
    virtual UInt32 getTextStyle() const;
    virtual CDictionaryX getAsDictionary(const Items& selection) const;
    virtual bool matchesDictionary(const CDictionaryX& dictionary) const;
    // A child dictionary is applied to the first child row that it matches; rows that none matches stay as they
    // were. Rows marked selected join the selection once.
    virtual void setFromDictionary(const CDictionaryX& dictionary, Items& selection);

    // The library, set, bin or recent search shown; none for headings.
    CMediaAssetCollection* getCollection() const;
    bool isOpened() const;
    void setOpened(bool opened);
    bool isMarked() const;
    void setMarked(bool marked);
    bool hasSeveralBins() const;
    void setSeveralBins(bool severalBins);

    // For the list's changes of the tree: the owning array of the rows that hold children, else none.
    virtual Items* getChildArray();

    // The class-wide icons of set, smart-set, bin and recent-search rows (copies are kept); empty until set.
    static void setSetIcon(const CImageX& image);
    static void setSmartSetIcon(const CImageX& image);
    static void setBinIcon(const CImageX& image);
    static void setRecentSearchIcon(const CImageX& image);

protected:
    CSMLItem(CMediaAssetCollection* collection, bool opened, bool marked);

    // The searchable mark's part of the state dictionary, for library, set and smart-set rows.
    void addSearchableState(CDictionaryX& dictionary) const;
    void setSearchableState(const CDictionaryX& dictionary);

private:
    CSMLItemInternals* mInternals;
};

class CSMLItemHeading : public CSMLItem {
public:
    // Opened and empty.
    explicit CSMLItemHeading(UInt32 kind);
    ~CSMLItemHeading() override;

    UInt32 getItemType() const override;
    const Items& getChildren() const override;
    CString getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const override;
    UInt32 getTextStyle() const override;
    Items* getChildArray() override;

private:
    CSMLItemContainerInternals* mInternals;
};

class CSMLItemLibrary : public CSMLItem {
public:
    // Closed and searchable, with rows for every library below it.
    explicit CSMLItemLibrary(CMediaAssetLibrary* library);
    ~CSMLItemLibrary() override;

    CMediaAssetLibrary* getLibrary() const;

    UInt32 getItemType() const override;
    const Items& getChildren() const override;
    CString getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const override;
    bool isNameEditable() const override;
    void setName(const CString& name) override;
    UInt32 getSpecialCellType() const override;
    CString getSpecialCellToolTip() const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CString getLocation() const override;
    UInt32 getTextStyle() const override;
    CDictionaryX getAsDictionary(const Items& selection) const override;
    bool matchesDictionary(const CDictionaryX& dictionary) const override;
    void setFromDictionary(const CDictionaryX& dictionary, Items& selection) override;
    Items* getChildArray() override;

private:
    CSMLItemContainerInternals* mInternals;
};

// Also the rows of the sets below a smart set.
class CSMLItemSet : public CSMLItem {
public:
    // Closed and searchable, with rows for every set below it.
    explicit CSMLItemSet(CMediaAssetSet* set);
    ~CSMLItemSet() override;

    CMediaAssetSet* getSet() const;

    UInt32 getItemType() const override;
    const Items& getChildren() const override;
    CString getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const override;
    bool isNameEditable() const override;
    void setName(const CString& name) override;
    UInt32 getSpecialCellType() const override;
    CString getSpecialCellToolTip() const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CDictionaryX getAsDictionary(const Items& selection) const override;
    bool matchesDictionary(const CDictionaryX& dictionary) const override;
    void setFromDictionary(const CDictionaryX& dictionary, Items& selection) override;
    Items* getChildArray() override;

protected:
    CSMLItemSet(CMediaAssetSet* set, bool withChildRows);

private:
    CSMLItemContainerInternals* mInternals;
};

// A top-level smart set: a set row without children.
class CSMLItemSmartSet : public CSMLItemSet {
public:
    // Closed and searchable.
    explicit CSMLItemSmartSet(CMediaAssetSet* set);

    UInt32 getItemType() const override;
    const Items& getChildren() const override;
    CString getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const override;
    CString getSpecialCellToolTip() const override;
    Items* getChildArray() override;
};

class CSMLItemBin : public CSMLItem {
public:
    // Every flag false.
    explicit CSMLItemBin(CMediaAssetBin* bin);

    CMediaAssetBin* getBin() const;

    UInt32 getItemType() const override;
    CString getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const override;
    bool isNameEditable() const override;
    void setName(const CString& name) override;
    UInt32 getSpecialCellType() const override;
    CString getSpecialCellToolTip() const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CDictionaryX getAsDictionary(const Items& selection) const override;
};

class CSMLItemRecentSearch : public CSMLItem {
public:
    explicit CSMLItemRecentSearch(CMediaAssetRecentSearch* recentSearch);

    CMediaAssetRecentSearch* getRecentSearch() const;

    UInt32 getItemType() const override;
    CString getDisplayValue(UInt32 flags, const CImageX*& icon, UInt32& button1, UInt32& button2) const override;
    CString getComment() const override;
    void setComment(const CString& comment) override;
    CDictionaryX getAsDictionary(const Items& selection) const override;
};
