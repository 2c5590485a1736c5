/*
 * Keeps an ordered vector of untyped pointers whose storage kind, fixed at creation, decides
 * whether the array owns a reference to each value. The insertion, replacement and removal methods
 * go through retain() and release() of the internals, which do nothing for plain pointers, so the
 * rest of the code is the same for both kinds. Appending is insertion at the count, and copying is
 * appending to a new array of the same kind.
 */
#include "CPropertyListArray.h"

#include <algorithm>
#include <vector>

namespace Host {

struct CPropertyListArrayInternals {
    CPropertyListArrayInternals(CPropertyListArray::EStorage storage) : mStorage(storage) {}

    bool storesObjects() const { return mStorage == CPropertyListArray::kStorageObjects; }
    void retain(const void* value) const
            { if (storesObjects()) CPropertyListObject::fromValue(value)->retain(); }
    void release(const void* value) const
            { if (storesObjects()) CPropertyListObject::fromValue(value)->release(); }

    CPropertyListArray::EStorage mStorage;
    std::vector<const void*> mValues;
};

CPropertyListArray::CPropertyListArray(EStorage storage, uint32_t capacityHint) :
        CPropertyListObject(kTypeArray), mInternals(new CPropertyListArrayInternals(storage))
{
    mInternals->mValues.reserve(capacityHint);
}

CPropertyListArray::~CPropertyListArray()
{
    // Gives back the references first, while the internals that hold the values and the storage
    // kind still exist.
    removeAllValues();
    delete mInternals;
}

CPropertyListArray* CPropertyListArray::create(EStorage storage, uint32_t capacityHint)
{
    return new CPropertyListArray(storage, capacityHint);
}

CPropertyListArray* CPropertyListArray::createCopy() const
{
    CPropertyListArray* copy = create(mInternals->mStorage, getCount());
    copy->appendArray(*this);

    return copy;
}

CPropertyListArray::EStorage CPropertyListArray::getStorage() const
{
    return mInternals->mStorage;
}

uint32_t CPropertyListArray::getCount() const
{
    return (uint32_t) mInternals->mValues.size();
}

const void* CPropertyListArray::getValueAtIndex(uint32_t index) const
{
    stopUnless(index < getCount(), "CPropertyListArray::getValueAtIndex");

    return mInternals->mValues[index];
}

uint32_t CPropertyListArray::getFirstIndexOfValue(const void* value) const
{
    for (uint32_t i = 0; i < getCount(); i++) {
        const void* stored = mInternals->mValues[i];
        // The pointer test settles identical values without a content comparison, and is the only
        // test for plain pointers. In an object array the value searched for must itself be an
        // object, because equals() is called with it.
        if ((stored == value) || (mInternals->storesObjects() && fromValue(stored)->equals(*fromValue(value))))
            return i;
    }

    return kNotFound;
}

void CPropertyListArray::appendValue(const void* value)
{
    insertValueAtIndex(getCount(), value);
}

void CPropertyListArray::appendArray(const CPropertyListArray& other)
{
    // Taken first, so that appending an array to itself appends its values once.
    std::vector<const void*> values = other.mInternals->mValues;
    for (const void* value : values)
        appendValue(value);
}

void CPropertyListArray::insertValueAtIndex(uint32_t index, const void* value)
{
    // An index equal to the count is allowed and appends: with 3 values, 3 is valid and 4 stops
    // the program.
    stopUnless(index <= getCount(), "CPropertyListArray::insertValueAtIndex");

    mInternals->retain(value);
    mInternals->mValues.insert(mInternals->mValues.begin() + index, value);
}

void CPropertyListArray::setValueAtIndex(uint32_t index, const void* value)
{
    stopUnless(index < getCount(), "CPropertyListArray::setValueAtIndex");

    // Retained before the old value goes, which may be the same object.
    mInternals->retain(value);
    mInternals->release(mInternals->mValues[index]);
    mInternals->mValues[index] = value;
}

void CPropertyListArray::removeValueAtIndex(uint32_t index)
{
    stopUnless(index < getCount(), "CPropertyListArray::removeValueAtIndex");

    // Taken out of the vector before it is released, so the array never holds a pointer to an
    // object that the release may have destroyed.
    const void* value = mInternals->mValues[index];
    mInternals->mValues.erase(mInternals->mValues.begin() + index);
    mInternals->release(value);
}

void CPropertyListArray::removeAllValues()
{
    // The swap empties the array before the first release, so anything a release sets off finds no
    // values here that are already given back.
    std::vector<const void*> values;
    values.swap(mInternals->mValues);
    for (const void* value : values)
        mInternals->release(value);
}

void CPropertyListArray::applyFunction(ApplierFunction function, void* context) const
{
    // The function must not add or remove values of this array, since that would invalidate the
    // iteration over the live vector.
    for (const void* value : mInternals->mValues)
        function(value, context);
}

void CPropertyListArray::sortValues(ComparatorFunction function, void* context)
{
    // Only a negative result counts as "before", so zero leaves two values in their present order.
    // The comparator must order values consistently, as std::stable_sort requires. Pointers just
    // change places, so no reference counts change.
    std::stable_sort(mInternals->mValues.begin(), mInternals->mValues.end(),
            [function, context](const void* value1, const void* value2)
                    { return function(value1, value2, context) < 0; });
}

}
