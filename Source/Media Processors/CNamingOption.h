// A naming option: a rule that builds an output file name from parts (the source name, fixed text, the file index
// and metadata values), joined by a separator. Options and their items are values; an option owns its items.
// Dictionary form: "name", "separator" ("_" when absent) and "items" (written only when there are items), each
// item "typeID" (1 when absent) and "text".

#pragma once

#include "CString.h"

class CDictionaryX;
template <typename T> class TPtrArray;
struct CNamingOptionInternals;
struct CNamingOptionItemInternals;

class CNamingOptionItem {
public:
    // What an item contributes; any other type ID is a four-character metadata item ID.
    enum : UInt32 { kTypeFilename = 1, kTypeText = 2, kTypeFileIndex = 3 };

    CNamingOptionItem();
    explicit CNamingOptionItem(const CDictionaryX& dictionary);
    CNamingOptionItem(const CNamingOptionItem& other);
    CNamingOptionItem& operator=(const CNamingOptionItem& other);
    ~CNamingOptionItem();

    CDictionaryX getAsDictionary() const;
    const CString& getText() const;
    void setText(const CString& text);
    UInt32 getTypeID() const;
    void setTypeID(UInt32 typeID);

private:
    CNamingOptionItemInternals* mInternals;
};

class CNamingOption {
public:
    // "New Naming Option", separator "_", one new item.
    CNamingOption();
    explicit CNamingOption(const CDictionaryX& dictionary);
    // Items are copied.
    CNamingOption(const CNamingOption& other);
    CNamingOption& operator=(const CNamingOption& other);
    ~CNamingOption();

    CDictionaryX getAsDictionary() const;
    const CString& getName() const;
    void setName(const CString& name);
    const CString& getSeparator() const;
    void setSeparator(const CString& separator);
    // Replaces the items by copies of the given ones.
    void setItems(const TPtrArray<CNamingOptionItem*>& items);
    UInt32 getNamingOptionItemCount() const;
    const TPtrArray<CNamingOptionItem*>& getItems() const;

private:
    CNamingOptionInternals* mInternals;
};
