// The mutable, ordered property-list array.
//
// An array stores either objects or plain pointers, fixed at creation:
// - kStorageObjects (the usual kind, and every array read from a property list): each value is a
//   `const CPropertyListObject*` (see CPropertyListObject::fromValue), retained while stored; searching compares
//   values with equals().
// - kStoragePointers: each value is whatever pointer the caller stores; nothing is retained or looked at, and
//   searching compares the pointers themselves.
// An engine array whose storage must change from pointers to objects replaces its platform array by a new one.
// Identity comparison of two arrays (the same value at every index) is getValueAtIndex() compared as pointers;
// equals() compares contents.
//
// Indexes past the end (for insertValueAtIndex: past the count) are programming errors and stop the program.

#pragma once

#include "CPropertyListObject.h"

namespace Host {

struct CPropertyListArrayInternals;

class CPropertyListArray : public CPropertyListObject {
public:
    static constexpr EType kType = kTypeArray;
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    enum EStorage : uint8_t { kStorageObjects, kStoragePointers };

    using ApplierFunction = void (*)(const void* value, void* context);
    // Negative, zero or positive, as value1 sorts before, with or after value2.
    using ComparatorFunction = int32_t (*)(const void* value1, const void* value2, void* context);

    static CPropertyListArray* create(EStorage storage = kStorageObjects, uint32_t capacityHint = 0);
    // Same storage and the same values (retained, not copied themselves).
    CPropertyListArray* createCopy() const;

    EStorage getStorage() const;
    uint32_t getCount() const;

    const void* getValueAtIndex(uint32_t index) const;
    const CPropertyListObject* getObjectAtIndex(uint32_t index) const { return fromValue(getValueAtIndex(index)); }
    uint32_t getFirstIndexOfValue(const void* value) const;
    bool containsValue(const void* value) const { return getFirstIndexOfValue(value) != kNotFound; }

    void appendValue(const void* value);
    void appendObject(const CPropertyListObject& object) { appendValue(object.asValue()); }
    // Every value of the other array, in order (the other may be this array).
    void appendArray(const CPropertyListArray& other);
    void insertValueAtIndex(uint32_t index, const void* value);
    void setValueAtIndex(uint32_t index, const void* value);
    void removeValueAtIndex(uint32_t index);
    void removeAllValues();

    void applyFunction(ApplierFunction function, void* context) const;
    // Stable: values that compare equal keep their order.
    void sortValues(ComparatorFunction function, void* context);

private:
    friend class CPropertyListObject;

    CPropertyListArray(EStorage storage, uint32_t capacityHint);
    ~CPropertyListArray();

    CPropertyListArrayInternals* mInternals;
};

}
