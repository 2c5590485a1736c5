/*
 * Implements a dictionary from string keys to tagged values as a handle over reference-counted
 * storage. Reads go through getInternals and find, where a null mInternals stands for an empty
 * dictionary, then through converters that give the caller's default for an absent key or end on
 * the fatal path for an unsuitable type. A set builds a tagged value with its own object handles
 * and passes it to store, which keeps whatever storage comes back, possibly a clone. The hash
 * table storage owns its values and counts key changes so that iterators notice them; the other
 * storage serves reads through its creator's procedures.
 */
#include "CDictionary.h"

#include "CArray.h"
#include "CData.h"
#include "CSet.h"
#include "THashChains.h"
#include "TReferenceCountable.h"

// The storage interface. Each changing operation gives the storage to keep: a clone when this one was shared.
class CDictionaryInternals {
public:
    virtual ~CDictionaryInternals() {}

    virtual CDictionaryInternals* addReference() = 0;
    virtual void removeReference() = 0;

    virtual UInt32 getKeyCount() const = 0;
    // Null means that the key is absent. Otherwise the pointer leads to a value that the storage
    // or its creator holds, so the caller must not free it.
    virtual const SDictionaryValue* getValue(const CString& key) const = 0;
    // Takes over the value's objects.
    virtual CDictionaryInternals* set(const CString& key, const SDictionaryValue& value) = 0;
    virtual CDictionaryInternals* remove(const CString& key) = 0;
    virtual CDictionaryInternals* removeAll() = 0;
    virtual SIterator getIterator() const = 0;
    // A null result makes sAreEqual compare item references by their addresses.
    virtual CDictionary::ItemEqualsProc getItemEqualsProc() const = 0;
};

namespace {

// The base of both storages: shared, and cloned through T's copy constructor.
template <typename T> class TDictionaryInternals :
        public CDictionaryInternals, public TCopyOnWriteReferenceCountable<T> {
public:
    // A function inherited from one base does not implement a pure virtual function of another, so
    // both calls are forwarded by hand to the counting base.
    CDictionaryInternals* addReference() override { return TCopyOnWriteReferenceCountable<T>::addReference(); }
    void removeReference() override { TCopyOnWriteReferenceCountable<T>::removeReference(); }
};

// Makes a value that a second storage can own. Object types get a new handle, so that each storage
// can delete its own; an item reference goes through the copy procedure.
SDictionaryValue sCopyValue(const SDictionaryValue& value, CDictionary::ItemCopyProc itemCopyProc)
{
    // This copies the tag and the whole union, which already completes the numbers and the bool.
    // The cases below replace only the pointers that two entries must not both own.
    SDictionaryValue copy = value;
    switch (value.mType) {
        case SDictionaryValue::kArrayOfDictionaries:
            copy.mValue.mArrayOfDictionaries = new TArray<CDictionary>(*value.mValue.mArrayOfDictionaries);
            break;
        case SDictionaryValue::kArrayOfStrings:
            copy.mValue.mArrayOfStrings = new TArray<CString>(*value.mValue.mArrayOfStrings);
            break;
        case SDictionaryValue::kData:       copy.mValue.mData = new CData(*value.mValue.mData);             break;
        case SDictionaryValue::kDictionary: copy.mValue.mDictionary = new CDictionary(*value.mValue.mDictionary);
                                            break;
        case SDictionaryValue::kString:     copy.mValue.mString = new CString(*value.mValue.mString);       break;
        case SDictionaryValue::kItemRef:
            // Without a copy procedure the clone keeps the same pointer as the original, which
            // suits dictionaries such as TDictionaryX that do not own their items.
            if (itemCopyProc != nullptr)
                copy.mValue.mItemRef = itemCopyProc(value.mValue.mItemRef);
            break;
        default:                                                                                            break;
    }

    return copy;
}

// Frees what the value owns but leaves its pointers as they are. The caller must overwrite the
// value or delete its entry straight afterwards, as set and freeEntry do.
void sDisposeValue(const SDictionaryValue& value, CDictionary::ItemDisposeProc itemDisposeProc)
{
    switch (value.mType) {
        case SDictionaryValue::kArrayOfDictionaries:    delete value.mValue.mArrayOfDictionaries;   break;
        case SDictionaryValue::kArrayOfStrings:         delete value.mValue.mArrayOfStrings;        break;
        case SDictionaryValue::kData:                   delete value.mValue.mData;                  break;
        case SDictionaryValue::kDictionary:             delete value.mValue.mDictionary;            break;
        case SDictionaryValue::kString:                 delete value.mValue.mString;                break;
        case SDictionaryValue::kItemRef:
            // With no dispose procedure the item stays alive, and its lifetime is the business of
            // whoever stored it.
            if (itemDisposeProc != nullptr)
                itemDisposeProc(value.mValue.mItemRef);
            break;
        default:                                                                                    break;
    }
}

// Item references compare through the first dictionary's equals procedure, else by identity.
bool sAreEqual(const SDictionaryValue& value1, const SDictionaryValue& value2,
        CDictionary::ItemEqualsProc itemEqualsProc)
{
    // The tags must match exactly, with none of the getters' conversions: an SInt32 of 5 and a
    // UInt32 of 5 are unequal here, though getSInt64 reads 5 from both. The check also ensures
    // that the same union member is read on both sides.
    if (value1.mType != value2.mType)
        return false;

    const auto& a = value1.mValue;
    const auto& b = value2.mValue;
    switch (value1.mType) {
        case SDictionaryValue::kBool:                   return a.mBool == b.mBool;
        case SDictionaryValue::kArrayOfDictionaries:    return *a.mArrayOfDictionaries == *b.mArrayOfDictionaries;
        case SDictionaryValue::kArrayOfStrings:         return *a.mArrayOfStrings == *b.mArrayOfStrings;
        case SDictionaryValue::kData:                   return *a.mData == *b.mData;
        case SDictionaryValue::kDictionary:             return *a.mDictionary == *b.mDictionary;
        case SDictionaryValue::kString:                 return *a.mString == *b.mString;
        // Floating-point values follow the language's comparison: 0.0 equals -0.0, and a NaN
        // equals nothing, so a dictionary holding a NaN does not compare equal even to itself.
        case SDictionaryValue::kFloat32:                return a.mFloat32 == b.mFloat32;
        case SDictionaryValue::kFloat64:                return a.mFloat64 == b.mFloat64;
        case SDictionaryValue::kSInt8:                  return a.mSInt8 == b.mSInt8;
        case SDictionaryValue::kSInt16:                 return a.mSInt16 == b.mSInt16;
        case SDictionaryValue::kSInt32:                 return a.mSInt32 == b.mSInt32;
        case SDictionaryValue::kSInt64:                 return a.mSInt64 == b.mSInt64;
        case SDictionaryValue::kUInt8:                  return a.mUInt8 == b.mUInt8;
        case SDictionaryValue::kUInt16:                 return a.mUInt16 == b.mUInt16;
        case SDictionaryValue::kUInt32:                 return a.mUInt32 == b.mUInt32;
        case SDictionaryValue::kUInt64:                 return a.mUInt64 == b.mUInt64;
        case SDictionaryValue::kItemRef:
            return (itemEqualsProc != nullptr) ? itemEqualsProc(a.mItemRef, b.mItemRef) : (a.mItemRef == b.mItemRef);
    }

    return false;
}

// One table entry: the chain links with the key's hash, and the item that iterators expose.
// Deleting an entry does not free the objects its value points at, so sDisposeValue has to run
// first.
struct SDictionaryEntry : public THashChainLinks<SDictionaryEntry> {
    SDictionaryEntry(UInt32 hash, const CString& key, const SDictionaryValue& value) :
            THashChainLinks(hash), mItem{key, value} {}

    SDictionaryItem mItem;
};

class CStandardDictionaryInternals;

// The state holds no reference: iterating is only valid while the storage lives.
struct CDictionaryIteratorInfo : public CIteratorInfo {
    CDictionaryIteratorInfo(const CStandardDictionaryInternals& internals);

    // The copy refers to the same storage, with the same change count and entry, so it continues
    // from the same position independently of the original.
    CIteratorInfo* clone() const override { return new CDictionaryIteratorInfo(*this); }

    const CStandardDictionaryInternals& mInternals;
    // The storage's count when the iterator was made; sIteratorAdvance compares it with the
    // current one.
    UInt32 mChangeCount;
    // Null once the last entry has been passed, and from the start for an empty storage.
    SDictionaryEntry* mEntry;
};

// Gives the address of the item inside the entry, not of the entry itself, because users of the
// iterator cast the untyped position to SDictionaryItem. Null marks the end.
void* sGetPosition(SDictionaryEntry* entry)
{
    return (entry != nullptr) ? &entry->mItem : nullptr;
}

// Declared ahead because getIterator below needs its address, while its body needs the complete
// storage class.
void* sIteratorAdvance(CIteratorInfo& info);

// The hash table storage. It owns its entries and their values, and runs the item procedures when
// it copies, replaces or frees item references.
class CStandardDictionaryInternals : public TDictionaryInternals<CStandardDictionaryInternals> {
public:
    CStandardDictionaryInternals(CDictionary::ItemCopyProc itemCopyProc, CDictionary::ItemDisposeProc itemDisposeProc,
            CDictionary::ItemEqualsProc itemEqualsProc) :
            mItemCopyProc(itemCopyProc), mItemDisposeProc(itemDisposeProc), mItemEqualsProc(itemEqualsProc),
            mChangeCount(0) {}

    // Entry by entry in iteration order, so the clone iterates as this storage does.
    CStandardDictionaryInternals(const CStandardDictionaryInternals& other) :
            TDictionaryInternals(other), mItemCopyProc(other.mItemCopyProc),
            mItemDisposeProc(other.mItemDisposeProc), mItemEqualsProc(other.mItemEqualsProc), mChangeCount(0)
    {
        // Each entry keeps its stored hash, so no key is hashed again. Values go through
        // sCopyValue because both storages will later dispose their own. The clone's change count
        // can start at 0, since existing iterators refer to the old storage and compare with that
        // one's count.
        for (SDictionaryEntry* entry = other.mChains.getFirst(); entry != nullptr; entry = other.mChains.getNext(*entry))
            mChains.append(new SDictionaryEntry(entry->mHash, entry->mItem.mKey,
                    sCopyValue(entry->mItem.mValue, mItemCopyProc)));
    }

    // The entries were made with new and their values may need the dispose procedure, so they are
    // freed here while the procedures and the chains still exist.
    ~CStandardDictionaryInternals() override { freeEntries(); }

    UInt32 getKeyCount() const override { return mChains.getCount(); }

    const SDictionaryValue* getValue(const CString& key) const override
    {
        SDictionaryEntry* entry = find(key, getHashValue(key));

        return (entry != nullptr) ? &entry->mItem.mValue : nullptr;
    }

    // Replacing the value of a present key leaves the change count, so iterations go on.
    CDictionaryInternals* set(const CString& key, const SDictionaryValue& value) override
    {
        // From here on the work must go through internals, not this: when the storage was shared,
        // the other holders still read this one, and only the clone may change.
        CStandardDictionaryInternals* internals = prepareForWrite();
        UInt32 hash = getHashValue(key);
        // The lookup runs in the storage being changed, because a clone has entries of its own and
        // one found in the old storage would be the wrong one to modify.
        SDictionaryEntry* entry = internals->find(key, hash);
        if (entry != nullptr) {
            // The old value's objects are released before the assignment overwrites the only
            // pointers this entry has to them. The entry and its key stay in place, so the
            // iteration order is kept.
            sDisposeValue(entry->mItem.mValue, internals->mItemDisposeProc);
            entry->mItem.mValue = value;
        } else {
            // The hash computed for the lookup is reused for the new entry. Appending puts a new
            // key after the existing ones in iteration order.
            internals->mChains.append(new SDictionaryEntry(hash, key, value));
            internals->mChangeCount++;
        }

        return internals;
    }

    // An absent key leaves the entries and the change count alone, so iterators over this storage
    // can continue.
    CDictionaryInternals* remove(const CString& key) override
    {
        CStandardDictionaryInternals* internals = prepareForWrite();
        SDictionaryEntry* entry = internals->find(key, getHashValue(key));
        if (entry != nullptr) {
            // The entry leaves its chain before it is deleted, so the table holds no pointer to
            // freed memory. The key is last read by the lookup above, so it may be a reference to
            // this entry's own key.
            internals->mChains.unlink(entry);
            internals->freeEntry(entry);
            internals->mChangeCount++;
        }

        return internals;
    }

    CDictionaryInternals* removeAll() override
    {
        // With nothing to remove, this avoids cloning a shared storage and leaves iterators valid.
        if (mChains.getCount() == 0)
            return this;

        CStandardDictionaryInternals* internals = prepareForWrite();
        internals->freeEntries();
        internals->mChangeCount++;

        return internals;
    }

    SIterator getIterator() const override
    {
        // The info starts at the first entry, so the iterator is positioned on an item before any
        // advance, or has no value when the storage is empty.
        auto* info = new CDictionaryIteratorInfo(*this);

        return SIterator(sIteratorAdvance, info, sGetPosition(info->mEntry));
    }

    CDictionary::ItemEqualsProc getItemEqualsProc() const override { return mItemEqualsProc; }

    // These three serve the iterator, which needs the count and the chain order but must not alter
    // the table.
    UInt32 getChangeCount() const { return mChangeCount; }
    SDictionaryEntry* getFirst() const { return mChains.getFirst(); }
    SDictionaryEntry* getNext(const SDictionaryEntry& entry) const { return mChains.getNext(entry); }

private:
    // Different keys can share a hash, so the hash only narrows the search and the key comparison
    // decides. The caller supplies the hash, which lets set use it again for a new entry.
    SDictionaryEntry* find(const CString& key, UInt32 hash) const
    {
        return mChains.find(hash, [&](const SDictionaryEntry& entry) { return key == entry.mItem.mKey; });
    }

    void freeEntry(SDictionaryEntry* entry)
    {
        // The value goes first, since its pointers are stored in the entry that the next line
        // deletes.
        sDisposeValue(entry->mItem.mValue, mItemDisposeProc);
        delete entry;
    }

    // Used by both the destructor and removeAll. It does not touch the change count, so a caller
    // that keeps the storage must raise it.
    void freeEntries()
    {
        mChains.removeAll([this](SDictionaryEntry* entry) { freeEntry(entry); });
    }

    CDictionary::ItemCopyProc mItemCopyProc;
    CDictionary::ItemDisposeProc mItemDisposeProc;
    CDictionary::ItemEqualsProc mItemEqualsProc;
    // Raised when a key is added or when entries are removed, but not when a value is replaced,
    // because that leaves every entry where it is.
    UInt32 mChangeCount;
    THashChains<SDictionaryEntry> mChains;
};

CDictionaryIteratorInfo::CDictionaryIteratorInfo(const CStandardDictionaryInternals& internals) :
        mInternals(internals), mChangeCount(internals.getChangeCount()), mEntry(internals.getFirst())
{
}

// Moves to the next entry and returns its item. At the end the entry is null and stays null, so a
// further advance again gives null.
void* sIteratorAdvance(CIteratorInfo& info)
{
    auto& dictionaryInfo = static_cast<CDictionaryIteratorInfo&>(info);
    // This has to come before the entry is used: after a removal mEntry may point at freed memory,
    // and getNext would read it.
    if (dictionaryInfo.mChangeCount != dictionaryInfo.mInternals.getChangeCount())
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "iteratorAdvance", __LINE__);
    if (dictionaryInfo.mEntry != nullptr)
        dictionaryInfo.mEntry = dictionaryInfo.mInternals.getNext(*dictionaryInfo.mEntry);

    return sGetPosition(dictionaryInfo.mEntry);
}

// A read-only view: its creator's procedures answer, and it cannot change or be walked.
class CProcsDictionaryInternals : public TDictionaryInternals<CProcsDictionaryInternals> {
public:
    CProcsDictionaryInternals(const CDictionary::SProcs& procs) : mProcs(procs) {}
    // A copy would hold the same context, and both destructors would then pass it to the dispose
    // procedure. The storage is shared by reference instead.
    CProcsDictionaryInternals(const CProcsDictionaryInternals&) = delete;

    ~CProcsDictionaryInternals() override
    {
        if (mProcs.mDisposeProc != nullptr)
            mProcs.mDisposeProc(mProcs.mContext);
    }

    UInt32 getKeyCount() const override { return mProcs.mKeyCountProc(mProcs.mContext); }

    const SDictionaryValue* getValue(const CString& key) const override
    {
        // Starting from null means that a procedure that leaves the value untouched for an unknown
        // key also reports it as absent.
        const SDictionaryValue* value = nullptr;
        mProcs.mValueProc(value, key, mProcs.mContext);

        return value;
    }

    // These members return nothing, so they rely on the assertion not coming back. A caller that
    // needs to change or walk the contents has to use the hash table storage.
    CDictionaryInternals* set(const CString& key, const SDictionaryValue& value) override { AssertFailUnimplemented(); }
    CDictionaryInternals* remove(const CString& key) override { AssertFailUnimplemented(); }
    CDictionaryInternals* removeAll() override { AssertFailUnimplemented(); }
    SIterator getIterator() const override { AssertFailUnimplemented(); }
    CDictionary::ItemEqualsProc getItemEqualsProc() const override { return nullptr; }

private:
    CDictionary::SProcs mProcs;
};

// Stands in for a null mInternals, so that readers need no null checks. The static is built at its
// first use, which lets mEmpty be read during static initialisation, and it is const because all
// such dictionaries read the same one.
const CDictionaryInternals& sGetEmptyInternals()
{
    static const CStandardDictionaryInternals sEmpty(nullptr, nullptr, nullptr);

    return sEmpty;
}

// The operation is the name of the public getter, passed down as its __func__, so the log names
// the call that met the wrong type; the line is the one in the helper. Being noreturn, it lets the
// callers go on without a result for the failed case.
[[noreturn]] void sFailType(const char* operation, UInt32 line)
{
    CLogServices::logFatalError(kAssertFailedError, __FILE__, operation, line);
}

// Converts every integer type by its own signedness, narrowing to the low bits.
template <typename T> bool sGetInteger(const SDictionaryValue& value, T& result)
{
    const auto& v = value.mValue;
    // Examples: an SInt8 of -1 read as UInt64 gives 18446744073709551615, a UInt16 of 300 read as
    // UInt8 gives 300 - 256 = 44, and a UInt8 of 200 read as SInt8 gives -56. For a floating-point
    // T the number itself is converted, rounded if it does not fit the precision. A bool or a
    // float is refused, and result is then left unset.
    switch (value.mType) {
        case SDictionaryValue::kSInt8:      result = (T) v.mSInt8;     return true;
        case SDictionaryValue::kSInt16:     result = (T) v.mSInt16;    return true;
        case SDictionaryValue::kSInt32:     result = (T) v.mSInt32;    return true;
        case SDictionaryValue::kSInt64:     result = (T) v.mSInt64;    return true;
        case SDictionaryValue::kUInt8:      result = (T) v.mUInt8;     return true;
        case SDictionaryValue::kUInt16:     result = (T) v.mUInt16;    return true;
        case SDictionaryValue::kUInt32:     result = (T) v.mUInt32;    return true;
        case SDictionaryValue::kUInt64:     result = (T) v.mUInt64;    return true;
        default:                                                        return false;
    }
}

// The form behind the integer getters: the default answers only for an absent value, while a
// present value that is not an integer is fatal and does not fall back to it.
template <typename T> T sGetInteger(const SDictionaryValue* value, T defaultValue, const char* operation)
{
    if (value == nullptr)
        return defaultValue;

    T result;
    if (!sGetInteger(*value, result))
        sFailType(operation, __LINE__);

    return result;
}

// Accepts both float widths and, through sGetInteger, the integers. Reading a Float64 as Float32
// can lose precision; a bool is fatal.
template <typename T> T sGetFloat(const SDictionaryValue* value, T defaultValue, const char* operation)
{
    if (value == nullptr)
        return defaultValue;

    T result;
    if (value->mType == SDictionaryValue::kFloat32)
        return (T) value->mValue.mFloat32;
    if (value->mType == SDictionaryValue::kFloat64)
        return (T) value->mValue.mFloat64;
    if (!sGetInteger(*value, result))
        sFailType(operation, __LINE__);

    return result;
}

// Must run before an object pointer is taken from the union, because with another tag the same
// bytes would be read as a pointer to the wrong thing.
void sCheckType(const SDictionaryValue& value, SDictionaryValue::EType type, const char* operation)
{
    if (value.mType != type)
        sFailType(operation, __LINE__);
}

// Starts a value for the set overloads. Clearing the 64-bit member gives the union defined
// contents before the caller writes the member that matches the tag.
SDictionaryValue sMakeValue(SDictionaryValue::EType type)
{
    SDictionaryValue value;
    value.mType = type;
    value.mValue.mUInt64 = 0;

    return value;
}

} // namespace

// With constinit the compiler rejects any change that would make this object need construction at
// run time. Its null mInternals is what makes that possible, as no storage has to be allocated.
constinit const CDictionary CDictionary::mEmpty(SEmpty{});

// Allocates storage even while empty, unlike mEmpty, because the item procedures are kept there
// and must be known before the first item is stored.
CDictionary::CDictionary(ItemCopyProc itemCopyProc, ItemDisposeProc itemDisposeProc, ItemEqualsProc itemEqualsProc) :
        mInternals(new CStandardDictionaryInternals(itemCopyProc, itemDisposeProc, itemEqualsProc))
{
}

// The procedures and the context pointer are copied into the view. Copies of this dictionary share
// that one view, so the context has to stay usable until the last of them is gone.
CDictionary::CDictionary(const SProcs& procs) : mInternals(new CProcsDictionaryInternals(procs))
{
}

// Shares the storage and copies no entries; the first change through either handle separates them.
// The pointer may be null here, in the destructor and in the assignment, since mEmpty and its
// copies have no storage.
CDictionary::CDictionary(const CDictionary& other) :
        CEquatable(other), mInternals(retainInternals(other.mInternals))
{
}

CDictionary::~CDictionary()
{
    releaseInternals(mInternals);
}

CDictionary& CDictionary::operator=(const CDictionary& other)
{
    assignInternals(mInternals, other.mInternals);

    return *this;
}

UInt32 CDictionary::getKeyCount() const
{
    return getInternals().getKeyCount();
}

// Walks the entries, so it needs a storage that can be iterated; a read-only view stops on its
// assertion.
TSet<CString> CDictionary::getKeys() const
{
    TSet<CString> keys;
    for (SIterator iterator = getIterator(); iterator.hasValue(); iterator.advance())
        keys.add(static_cast<const SDictionaryItem*>(iterator.getValue())->mKey);

    return keys;
}

bool CDictionary::contains(const CString& key) const
{
    return find(key) != nullptr;
}

// For callers that know the key is present. The reference points at the stored value, so it must
// not be used after that key is replaced or removed.
const SDictionaryValue& CDictionary::getValue(const CString& key) const
{
    const SDictionaryValue* value = find(key);
    AssertFailIf(value == nullptr);

    return *value;
}

// The pointer is the stored one, not a copy, so the dictionary's dispose procedure may still free
// it. A stored null pointer gives an optional that has a value, which distinguishes it from an
// absent key.
TOptional<CDictionary::ItemRef> CDictionary::getItemRef(const CString& key) const
{
    const SDictionaryValue* value = find(key);
    if (value == nullptr)
        return TOptional<ItemRef>();
    sCheckType(*value, SDictionaryValue::kItemRef, __func__);

    return value->mValue.mItemRef;
}

// This getter and the keyed ones after it look the key up and leave the conversion to the static
// overload, so a lookup and a value taken from an iterator follow the same rules.
bool CDictionary::getBool(const CString& key, bool defaultValue) const
{
    return getBool(find(key), defaultValue);
}

Float32 CDictionary::getFloat32(const CString& key, Float32 defaultValue) const
{
    return getFloat32(find(key), defaultValue);
}

Float64 CDictionary::getFloat64(const CString& key, Float64 defaultValue) const
{
    return getFloat64(find(key), defaultValue);
}

SInt8 CDictionary::getSInt8(const CString& key, SInt8 defaultValue) const
{
    return getSInt8(find(key), defaultValue);
}

SInt16 CDictionary::getSInt16(const CString& key, SInt16 defaultValue) const
{
    return getSInt16(find(key), defaultValue);
}

SInt32 CDictionary::getSInt32(const CString& key, SInt32 defaultValue) const
{
    return getSInt32(find(key), defaultValue);
}

SInt64 CDictionary::getSInt64(const CString& key, SInt64 defaultValue) const
{
    return getSInt64(find(key), defaultValue);
}

UInt8 CDictionary::getUInt8(const CString& key, UInt8 defaultValue) const
{
    return getUInt8(find(key), defaultValue);
}

UInt16 CDictionary::getUInt16(const CString& key, UInt16 defaultValue) const
{
    return getUInt16(find(key), defaultValue);
}

UInt32 CDictionary::getUInt32(const CString& key, UInt32 defaultValue) const
{
    return getUInt32(find(key), defaultValue);
}

UInt64 CDictionary::getUInt64(const CString& key, UInt64 defaultValue) const
{
    return getUInt64(find(key), defaultValue);
}

// The result may be the default itself, returned by reference, so the default must live as long as
// the result is used. The same holds for the other getters that return references.
const CData& CDictionary::getData(const CString& key, const CData& defaultValue) const
{
    return getData(find(key), defaultValue);
}

const CDictionary& CDictionary::getDictionary(const CString& key, const CDictionary& defaultValue) const
{
    return getDictionary(find(key), defaultValue);
}

const CString& CDictionary::getString(const CString& key, const CString& defaultValue) const
{
    return getString(find(key), defaultValue);
}

const TArray<CString>& CDictionary::getArrayOfStrings(const CString& key, const TArray<CString>& defaultValue) const
{
    return getArrayOfStrings(find(key), defaultValue);
}

const TArray<CDictionary>& CDictionary::getArrayOfDictionaries(const CString& key,
        const TArray<CDictionary>& defaultValue) const
{
    return getArrayOfDictionaries(find(key), defaultValue);
}

bool CDictionary::getBool(const SDictionaryValue* value, bool defaultValue)
{
    if (value == nullptr)
        return defaultValue;
    if (value->mType == SDictionaryValue::kBool)
        return value->mValue.mBool;

    // An integer counts as true only when it is exactly 1.
    UInt64 integer;
    // Reading at full width keeps other numbers from turning into 1: 257 cut to 8 bits would be 1,
    // but here it stays 257 and gives false, as do 0, 2 and -1. A float is fatal.
    if (!sGetInteger(*value, integer))
        sFailType(__func__, __LINE__);

    return integer == 1;
}

Float32 CDictionary::getFloat32(const SDictionaryValue* value, Float32 defaultValue)
{
    return sGetFloat(value, defaultValue, __func__);
}

Float64 CDictionary::getFloat64(const SDictionaryValue* value, Float64 defaultValue)
{
    return sGetFloat(value, defaultValue, __func__);
}

SInt8 CDictionary::getSInt8(const SDictionaryValue* value, SInt8 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

SInt16 CDictionary::getSInt16(const SDictionaryValue* value, SInt16 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

SInt32 CDictionary::getSInt32(const SDictionaryValue* value, SInt32 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

SInt64 CDictionary::getSInt64(const SDictionaryValue* value, SInt64 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

UInt8 CDictionary::getUInt8(const SDictionaryValue* value, UInt8 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

UInt16 CDictionary::getUInt16(const SDictionaryValue* value, UInt16 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

UInt32 CDictionary::getUInt32(const SDictionaryValue* value, UInt32 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

UInt64 CDictionary::getUInt64(const SDictionaryValue* value, UInt64 defaultValue)
{
    return sGetInteger(value, defaultValue, __func__);
}

// Unlike the numeric getters, the object getters accept exactly one type and convert nothing.
const CData& CDictionary::getData(const SDictionaryValue* value, const CData& defaultValue)
{
    if (value == nullptr)
        return defaultValue;
    sCheckType(*value, SDictionaryValue::kData, __func__);

    return *value->mValue.mData;
}

const CDictionary& CDictionary::getDictionary(const SDictionaryValue* value, const CDictionary& defaultValue)
{
    if (value == nullptr)
        return defaultValue;
    sCheckType(*value, SDictionaryValue::kDictionary, __func__);

    return *value->mValue.mDictionary;
}

const CString& CDictionary::getString(const SDictionaryValue* value, const CString& defaultValue)
{
    if (value == nullptr)
        return defaultValue;
    sCheckType(*value, SDictionaryValue::kString, __func__);

    return *value->mValue.mString;
}

const TArray<CString>& CDictionary::getArrayOfStrings(const SDictionaryValue* value,
        const TArray<CString>& defaultValue)
{
    if (value == nullptr)
        return defaultValue;
    sCheckType(*value, SDictionaryValue::kArrayOfStrings, __func__);

    return *value->mValue.mArrayOfStrings;
}

const TArray<CDictionary>& CDictionary::getArrayOfDictionaries(const SDictionaryValue* value,
        const TArray<CDictionary>& defaultValue)
{
    if (value == nullptr)
        return defaultValue;
    sCheckType(*value, SDictionaryValue::kArrayOfDictionaries, __func__);

    return *value->mValue.mArrayOfDictionaries;
}

// The set overloads share this pattern: tag a cleared value, fill the member that matches the tag,
// and hand it to store. The tag records the exact width passed in, which the getters bridge but
// equality does not.
void CDictionary::set(const CString& key, bool value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kBool);
    stored.mValue.mBool = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, const TArray<CDictionary>& value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kArrayOfDictionaries);
    // The new handle is made before store runs, so the argument may be a reference to the value
    // already held under this key, which store will delete. The other object overloads depend on
    // the same order.
    stored.mValue.mArrayOfDictionaries = new TArray<CDictionary>(value);
    store(key, stored);
}

void CDictionary::set(const CString& key, const TArray<CString>& value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kArrayOfStrings);
    stored.mValue.mArrayOfStrings = new TArray<CString>(value);
    store(key, stored);
}

void CDictionary::set(const CString& key, const CData& value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kData);
    stored.mValue.mData = new CData(value);
    store(key, stored);
}

void CDictionary::set(const CString& key, const CDictionary& value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kDictionary);
    // Passing this same dictionary is possible: the new handle shares its storage, so the write
    // goes to a clone and the nested dictionary keeps the earlier contents instead of containing
    // itself.
    stored.mValue.mDictionary = new CDictionary(value);
    store(key, stored);
}

void CDictionary::set(const CString& key, const CString& value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kString);
    stored.mValue.mString = new CString(value);
    store(key, stored);
}

void CDictionary::set(const CString& key, Float32 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kFloat32);
    stored.mValue.mFloat32 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, Float64 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kFloat64);
    stored.mValue.mFloat64 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, SInt8 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kSInt8);
    stored.mValue.mSInt8 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, SInt16 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kSInt16);
    stored.mValue.mSInt16 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, SInt32 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kSInt32);
    stored.mValue.mSInt32 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, SInt64 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kSInt64);
    stored.mValue.mSInt64 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, UInt8 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kUInt8);
    stored.mValue.mUInt8 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, UInt16 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kUInt16);
    stored.mValue.mUInt16 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, UInt32 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kUInt32);
    stored.mValue.mUInt32 = value;
    store(key, stored);
}

void CDictionary::set(const CString& key, UInt64 value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kUInt64);
    stored.mValue.mUInt64 = value;
    store(key, stored);
}

// Nothing is copied here. If the dictionary has a dispose procedure, it will be called on this
// pointer when the value is replaced or removed, so the caller hands over ownership; without one
// the caller keeps it.
void CDictionary::set(const CString& key, ItemRef value)
{
    SDictionaryValue stored = sMakeValue(SDictionaryValue::kItemRef);
    stored.mValue.mItemRef = value;
    store(key, stored);
}

void CDictionary::remove(const CString& key)
{
    // A dictionary without storage has nothing to remove, so none is created. Otherwise the result
    // must be assigned, because a shared storage returns its clone.
    if (mInternals != nullptr)
        mInternals = mInternals->remove(key);
}

void CDictionary::removeAll()
{
    if (mInternals != nullptr)
        mInternals = mInternals->removeAll();
}

SIterator CDictionary::getIterator() const
{
    return getInternals().getIterator();
}

bool CDictionary::operator==(const CEquatable& other) const
{
    // The cast gives null for an object of another class, which then compares unequal. The
    // dereferenced pointer selects the overload below, so the call does not recurse; derived
    // dictionaries are accepted too.
    const CDictionary* dictionary = dynamic_cast<const CDictionary*>(&other);

    return (dictionary != nullptr) && (*this == *dictionary);
}

bool CDictionary::operator==(const CDictionary& other) const
{
    // Keys are unique, so equal counts plus finding each key of this dictionary in the other prove
    // that the key sets match, and the other need not be walked. For keys {a, b} and {a, c} the
    // counts agree, but b is not found. Order plays no part.
    if (getKeyCount() != other.getKeyCount())
        return false;

    ItemEqualsProc itemEqualsProc = getInternals().getItemEqualsProc();
    // Only this dictionary is iterated, while the other just answers lookups. A read-only view can
    // therefore be the right operand, but as the left one it stops on its assertion once the
    // counts match.
    for (SIterator iterator = getIterator(); iterator.hasValue(); iterator.advance()) {
        const auto& item = *static_cast<const SDictionaryItem*>(iterator.getValue());
        const SDictionaryValue* otherValue = other.find(item.mKey);
        if ((otherValue == nullptr) || !sAreEqual(item.mValue, *otherValue, itemEqualsProc))
            return false;
    }

    return true;
}

// The single place where reads handle a null mInternals. The result is const, so the shared empty
// storage cannot be changed through it; writers use mInternals directly.
const CDictionaryInternals& CDictionary::getInternals() const
{
    return (mInternals != nullptr) ? *mInternals : sGetEmptyInternals();
}

const SDictionaryValue* CDictionary::find(const CString& key) const
{
    return getInternals().getValue(key);
}

void CDictionary::store(const CString& key, const SDictionaryValue& value)
{
    // Reached for mEmpty's copies, which get storage of their own at their first set. It has no
    // item procedures, so item references stored in it are compared by address and not disposed.
    if (mInternals == nullptr)
        mInternals = new CStandardDictionaryInternals(nullptr, nullptr, nullptr);
    // The storage now owns the value's objects, so the caller must not free them. The returned
    // pointer replaces the old one, which after a clone no longer belongs to this handle.
    mInternals = mInternals->set(key, value);
}
