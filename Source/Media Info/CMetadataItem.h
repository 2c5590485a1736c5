// The description of one kind of metadata value: its item ID, names, flags and value type, and how a value is
// copied between holders, shown as text and parsed from text. Items hold no values; the values live in providers
// under the item's ID. The registry keeps one prototype of every item; after start-up prototypes are only read,
// from any thread.

#pragma once

#include "CMetadataValueStorage.h"

class CDictionaryX;
class CMetadataItemValueCompareInfo;
class CString;
template <typename T> class TPtrArray;
struct CMetadataItemInternals;
struct SMetadataValueProviderInfo;

class CMetadataItem {
public:
    enum : UInt32 {
        // Information taken from the media: never copied by the registry nor edited.
        kMetadataItemFlagReadOnly = 1,
        kMetadataItemFlagDisplayable = 2,
        kMetadataItemFlagEditable = 4,
        // Edited in an editor window of its own (pictures, comments, user texts, links).
        kMetadataItemFlagCustomEditor = 8,
    };

    enum : UInt32 {
        kNameStylePlain = 0,
        kNameStyleWithFamily = 1,
    };

    CMetadataItem(UInt32 itemID, const CString& name, const CString& nameWithFamily, UInt32 flags);
    virtual ~CMetadataItem();

    CMetadataItem(const CMetadataItem&) = delete;
    CMetadataItem& operator=(const CMetadataItem&) = delete;

    UInt32 getItemID() const;
    UInt32 getFlags() const;
    bool isReadOnly() const { return (getFlags() & kMetadataItemFlagReadOnly) != 0; }
    bool isDisplayable() const { return (getFlags() & kMetadataItemFlagDisplayable) != 0; }
    bool isEditable() const { return (getFlags() & kMetadataItemFlagEditable) != 0; }
    bool hasCustomEditor() const { return (getFlags() & kMetadataItemFlagCustomEditor) != 0; }
    // Style 0 the plain name, 1 the name with family; any other style the empty text.
    const CString& getName(UInt32 style) const;

    // Parses the text into every storage in order (one value set on every selected asset).
    void setValueFromStringInStorages(const CString& text, const TPtrArray<CMetadataValueStorage*>& storages) const;
    // In place by the item's value; items without a compare procedure leave the order. Equal values may end in
    // any order.
    void sortValueProviders(TPtrArray<const CMetadataValueProvider*>& providers, bool ascending) const;
    // The same order as positions: outOrder (one entry a provider) gets the index of the provider that sorts i-th.
    void sortValueProviderIndexes(const TPtrArray<const CMetadataValueProvider*>& providers, bool ascending,
            UInt32* outOrder) const;

    // The value type code ('Strn', 'UI32', 'UnTi', ...).
    virtual UInt32 getValueTypeID() const = 0;
    // Both names become the text.
    virtual void setName(const CString& name);
    // A new item of the same class with the same ID, names, flags and settings, owned by the caller.
    virtual CMetadataItem* copy() const = 0;
    virtual bool hasValue(const CMetadataValueProvider& provider) const;
    virtual void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const;
    // forEditing is set while the user edits the value; items may then show the stored form.
    virtual CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const = 0;
    virtual void setValueFromString(const CString& text, CMetadataValueStorage& storage) const;

    // Search criteria and sorting. The base, and so every data item, cannot be searched nor sorted: kind 0, empty
    // texts and dictionaries, no matches, no records.
    // A criterion of this item from its stored dictionary, owned by the caller.
    virtual CMetadataItemValueCompareInfo* newValueCompareInfo(const CDictionaryX& dictionary) const;
    // The comparison value as the text the criterion editor shows.
    virtual CString getCompareValueString(const CDictionaryX& dictionary) const;
    // The comparison value of dates; 0.0 for everything else.
    virtual Float64 getCompareValueFloat64(const CDictionaryX& dictionary) const;
    // The stored form of a criterion from the editor's entry: a text the item parses (numbers, durations), a date,
    // a text used unchanged. The classes that take another entry give an empty dictionary.
    virtual CDictionaryX makeCompareInfoDictionaryFromString(UInt8 operation, const CString& text) const;
    virtual CDictionaryX makeCompareInfoDictionaryFromFloat64(UInt8 operation, Float64 value) const;
    virtual CDictionaryX makeCompareInfoDictionary(UInt8 operation, const CString& text) const;
    // A new array of the providers that pass, in their order. Reads only: any thread may match at once.
    virtual TPtrArray<const CMetadataValueProvider*> getMatchingValueProviders(
            const TPtrArray<const CMetadataValueProvider*>& providers,
            const CMetadataItemValueCompareInfo& compareInfo) const;
    // The provider with its value, owned by the caller; null when the item cannot be sorted.
    virtual SMetadataValueProviderInfo* newValueProviderInfo(const CMetadataValueProvider& provider) const;
    // Compares two records of newValueProviderInfo with a pointer to a bool (ascending) as context.
    virtual SInt32 (*getValueProviderInfoCompareProc() const)(const SMetadataValueProviderInfo* info1,
            const SMetadataValueProviderInfo* info2, void* ascending);

protected:
    // Items sorted by their display text sort it through collation keys, made once per value.
    virtual bool sortsByDisplayText() const { return false; }
    // Whether getValueAsString reads nothing that changes while its caller waits, so that a long sort may ask it
    // of several providers at once from several threads.
    virtual bool readsValueTextFromAnyThread() const { return false; }

private:
    CMetadataItemInternals* mInternals;
};
