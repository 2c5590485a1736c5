/*
 * Holds naming options and their items as values with deep copies, and converts both to and from
 * dictionaries. An option keeps its items in an owning pointer list, so each way in, whether a
 * dictionary, another option or a caller's list, ends in newly allocated items. Replacing the list
 * deletes the old items, which is why sources that may be the list itself are handled before it is
 * cleared.
 */
#include "CNamingOption.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CStoredValues.h"

namespace {

// These keys are the stored form: reading and writing share them, and renaming one would make
// values stored under the old key fall back to their defaults.
const CString kNameKey("name");
const CString kSeparatorKey("separator");
const CString kItemsKey("items");
const CString kTypeIDKey("typeID");
const CString kTextKey("text");
const CString kDefaultSeparator("_");
const CString kNewOptionName("New Naming Option");

} // namespace

struct CNamingOptionItemInternals {
    CString mText;
    UInt32 mTypeID = CNamingOptionItem::kTypeFilename;
};

CNamingOptionItem::CNamingOptionItem() : mInternals(new CNamingOptionItemInternals) {}

// Delegating allocates the internals before the two reads fill them. A missing type ID makes the
// item contribute the source name.
CNamingOptionItem::CNamingOptionItem(const CDictionaryX& dictionary) : CNamingOptionItem()
{
    mInternals->mTypeID = dictionary.getUInt32(kTypeIDKey, kTypeFilename);
    mInternals->mText = dictionary.getString(kTextKey, CString::mEmpty);
}

// Each item needs internals of its own, since each destructor deletes them.
CNamingOptionItem::CNamingOptionItem(const CNamingOptionItem& other)
        : mInternals(new CNamingOptionItemInternals(*other.mInternals))
{
}

CNamingOptionItem& CNamingOptionItem::operator=(const CNamingOptionItem& other)
{
    *mInternals = *other.mInternals;
    return *this;
}

CNamingOptionItem::~CNamingOptionItem() { delete mInternals; }

CDictionaryX CNamingOptionItem::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setUInt32(kTypeIDKey, mInternals->mTypeID);
    dictionary.setString(kTextKey, mInternals->mText);
    return dictionary;
}

// The reference points into the item: it follows later setText calls and ends with the item.
const CString& CNamingOptionItem::getText() const { return mInternals->mText; }

void CNamingOptionItem::setText(const CString& text) { mInternals->mText = text; }

UInt32 CNamingOptionItem::getTypeID() const { return mInternals->mTypeID; }

void CNamingOptionItem::setTypeID(UInt32 typeID) { mInternals->mTypeID = typeID; }

struct CNamingOptionInternals {
    // True makes the list own its items, so removeAll and the destructor delete them.
    CNamingOptionInternals() : mItems(true) {}

    // Clears before it copies, so the given list must not be this one, nor hold items that this
    // one owns.
    void copyItems(const TPtrArray<CNamingOptionItem*>& items)
    {
        mItems.removeAll();
        for (CNamingOptionItem* item : items)
            mItems.add(new CNamingOptionItem(*item));
    }

    CString mName;
    CString mSeparator = kDefaultSeparator;
    TPtrArray<CNamingOptionItem*> mItems;
};

CNamingOption::CNamingOption() : mInternals(new CNamingOptionInternals)
{
    mInternals->mName = kNewOptionName;
    mInternals->mItems.add(new CNamingOptionItem);
}

// Unlike the default constructor this adds no item of its own, so an option stored without items
// comes back without any.
CNamingOption::CNamingOption(const CDictionaryX& dictionary) : mInternals(new CNamingOptionInternals)
{
    mInternals->mName = dictionary.getString(kNameKey, CString::mEmpty);
    mInternals->mSeparator = dictionary.getString(kSeparatorKey, kDefaultSeparator);
    CArrayX items = CStoredValues::getArrayOf(dictionary, kItemsKey, CArrayX::kItemTypeDictionary);
    for (UInt32 index = 0; index < items.getCount(); index++)
        mInternals->mItems.add(new CNamingOptionItem(items.getDictionaryAtIndex(index)));
}

CNamingOption::CNamingOption(const CNamingOption& other) : mInternals(new CNamingOptionInternals)
{
    *this = other;
}

CNamingOption& CNamingOption::operator=(const CNamingOption& other)
{
    // Without this test a self-assignment would delete the items that copyItems is about to read.
    if (this == &other)
        return *this;

    mInternals->mName = other.mInternals->mName;
    mInternals->mSeparator = other.mInternals->mSeparator;
    mInternals->copyItems(other.mInternals->mItems);
    return *this;
}

CNamingOption::~CNamingOption() { delete mInternals; }

CDictionaryX CNamingOption::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setString(kNameKey, mInternals->mName);
    dictionary.setString(kSeparatorKey, mInternals->mSeparator);
    if (mInternals->mItems.getCount() > 0) {
        CArrayX items;
        for (CNamingOptionItem* item : mInternals->mItems)
            items += item->getAsDictionary();
        dictionary.setArray(kItemsKey, items);
    }
    return dictionary;
}

const CString& CNamingOption::getName() const { return mInternals->mName; }

void CNamingOption::setName(const CString& name) { mInternals->mName = name; }

const CString& CNamingOption::getSeparator() const { return mInternals->mSeparator; }

void CNamingOption::setSeparator(const CString& separator) { mInternals->mSeparator = separator; }

void CNamingOption::setItems(const TPtrArray<CNamingOptionItem*>& items)
{
    // The caller may hand this option's own list.
    TPtrArray<CNamingOptionItem*> copies(true);
    // With the option's own items A and B, the first pass makes A' and B', copyItems then deletes
    // A and B and adds copies of A' and B', and the temporary list deletes its own pair on return.
    for (CNamingOptionItem* item : items)
        copies.add(new CNamingOptionItem(*item));
    mInternals->copyItems(copies);
}

UInt32 CNamingOption::getNamingOptionItemCount() const { return mInternals->mItems.getCount(); }

// This is the live list: setItems or an assignment deletes the items behind pointers taken from
// it.
const TPtrArray<CNamingOptionItem*>& CNamingOption::getItems() const { return mInternals->mItems; }
