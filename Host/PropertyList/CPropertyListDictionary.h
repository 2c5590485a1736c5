// The mutable property-list dictionary: text keys compared by exact UTF-16 equality (case-sensitive, no
// normalisation), hashed lookups, and a stable order: entries are listed in the order their keys were first set
// (setting an existing key keeps its place; removing a key closes the gap). The binary writer writes entries in
// this order, so a dictionary filled in a fixed order always gives the same bytes.
//
// Values are stored as objects or plain pointers, fixed at creation, as for CPropertyListArray: with
// kStorageObjects each value is a retained `const CPropertyListObject*`; with kStoragePointers nothing is retained.
// Keys are always retained texts. Indexes past the end stop the program.

#pragma once

#include "CPropertyListObject.h"

namespace Host {

struct CPropertyListDictionaryInternals;

class CPropertyListDictionary : public CPropertyListObject {
public:
    static constexpr EType kType = kTypeDictionary;

    enum EStorage : uint8_t { kStorageObjects, kStoragePointers };

    static CPropertyListDictionary* create(EStorage storage = kStorageObjects, uint32_t capacityHint = 0);
    // Same storage and the same keys and values (retained, not copied themselves), in the same order.
    CPropertyListDictionary* createCopy() const;

    EStorage getStorage() const;
    uint32_t getCount() const;

    bool containsKey(const CText& key) const;
    // Null when the key is absent.
    const void* getValue(const CText& key) const;
    const CPropertyListObject* getObject(const CText& key) const { return fromValue(getValue(key)); }

    // Entries by position in the dictionary's order, index < getCount().
    const CText& getKeyAtIndex(uint32_t index) const;
    const void* getValueAtIndex(uint32_t index) const;
    const CPropertyListObject* getObjectAtIndex(uint32_t index) const { return fromValue(getValueAtIndex(index)); }

    // Adds the key or replaces its value.
    void setValue(const CText& key, const void* value);
    void setObject(const CText& key, const CPropertyListObject& object) { setValue(key, object.asValue()); }
    void removeValue(const CText& key);
    void removeAllValues();

private:
    friend class CPropertyListObject;

    CPropertyListDictionary(EStorage storage, uint32_t capacityHint);
    ~CPropertyListDictionary();

    CPropertyListDictionaryInternals* mInternals;
};

}
