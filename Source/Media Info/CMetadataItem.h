// The description of one kind of metadata value: its item ID, names, flags and value type, and how a value is
// copied between holders, shown as text and parsed from text. Items hold no values; the values live in providers
// under the item's ID. The registry keeps one prototype of every item; after start-up prototypes are only read,
// from any thread.

#pragma once

#include "CMetadataValueStorage.h"

class CString;
template <typename T> class TPtrArray;
struct CMetadataItemInternals;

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

private:
    CMetadataItemInternals* mInternals;
};
