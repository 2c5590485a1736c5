// The string-keyed dictionary of typed values, over shared storage that is cloned before the first change while
// shared. The storage is a hash table, or a read-only view whose values its creator serves.

#pragma once

#include "CString.h"
#include "SIterator.h"
#include "TOptional.h"

#include <concepts>

class CData;
class CDictionary;
class CDictionaryInternals;
template <typename T> class TSet;

// The value of one entry. The object types point at handles that the entry owns.
struct SDictionaryValue {
    enum EType : UInt32 {
        kBool,
        kArrayOfDictionaries,
        kArrayOfStrings,
        kData,
        kDictionary,
        kString,
        kFloat32,
        kFloat64,
        kSInt8,
        kSInt16,
        kSInt32,
        kSInt64,
        kUInt8,
        kUInt16,
        kUInt32,
        kUInt64,
        kItemRef,
    };

    EType mType;
    union {
        bool mBool;
        TArray<CDictionary>* mArrayOfDictionaries;
        TArray<CString>* mArrayOfStrings;
        CData* mData;
        CDictionary* mDictionary;
        CString* mString;
        Float32 mFloat32;
        Float64 mFloat64;
        SInt8 mSInt8;
        SInt16 mSInt16;
        SInt32 mSInt32;
        SInt64 mSInt64;
        UInt8 mUInt8;
        UInt16 mUInt16;
        UInt32 mUInt32;
        UInt64 mUInt64;
        void* mItemRef;
    } mValue;
};

// An entry at an iterator's position: the key, and next to it the value.
struct SDictionaryItem {
    CString mKey;
    SDictionaryValue mValue;
};

class CDictionary : public CEquatable {
public:
    using ItemRef = void*;
    using ItemCopyProc = ItemRef (*)(ItemRef item);
    using ItemDisposeProc = void (*)(ItemRef item);
    using ItemEqualsProc = bool (*)(ItemRef item1, ItemRef item2);

    // What serves a read-only view. The dispose procedure is called once, with the context, when the view goes.
    struct SProcs {
        using KeyCountProc = UInt32 (*)(void* context);
        // Sets the value to the key's value, or to null when the key is absent.
        using ValueProc = void (*)(const SDictionaryValue*& value, const CString& key, void* context);
        using DisposeProc = void (*)(void* context);

        KeyCountProc mKeyCountProc;
        ValueProc mValueProc;
        DisposeProc mDisposeProc;
        void* mContext;
    };

    // The item procedures manage the item references; each may be null.
    CDictionary(ItemCopyProc itemCopyProc = nullptr, ItemDisposeProc itemDisposeProc = nullptr,
                ItemEqualsProc itemEqualsProc = nullptr);
    explicit CDictionary(const SProcs& procs);
    CDictionary(const CDictionary& other);
    ~CDictionary() override;

    CDictionary& operator=(const CDictionary& other);

    UInt32 getKeyCount() const;
    // Copies of the keys, added in iteration order.
    TSet<CString> getKeys() const;
    bool contains(const CString& key) const;
    // The key must be present.
    const SDictionaryValue& getValue(const CString& key) const;
    // Empty when the key is absent; a value of another type is a programming error.
    TOptional<ItemRef> getItemRef(const CString& key) const;

    // An absent key gives the default; a value of a type the getter does not accept stops on the fatal path.
    // Integers convert to wider and narrower types by their own signedness; getBool is true for an integer 1.
    bool getBool(const CString& key, bool defaultValue) const;
    Float32 getFloat32(const CString& key, Float32 defaultValue) const;
    Float64 getFloat64(const CString& key, Float64 defaultValue) const;
    SInt8 getSInt8(const CString& key, SInt8 defaultValue) const;
    SInt16 getSInt16(const CString& key, SInt16 defaultValue) const;
    SInt32 getSInt32(const CString& key, SInt32 defaultValue) const;
    SInt64 getSInt64(const CString& key, SInt64 defaultValue) const;
    UInt8 getUInt8(const CString& key, UInt8 defaultValue) const;
    UInt16 getUInt16(const CString& key, UInt16 defaultValue) const;
    UInt32 getUInt32(const CString& key, UInt32 defaultValue) const;
    UInt64 getUInt64(const CString& key, UInt64 defaultValue) const;
    // The stored objects, valid until the dictionary changes.
    const CData& getData(const CString& key, const CData& defaultValue) const;
    const CDictionary& getDictionary(const CString& key, const CDictionary& defaultValue = mEmpty) const;
    const CString& getString(const CString& key, const CString& defaultValue) const;
    const TArray<CString>& getArrayOfStrings(const CString& key, const TArray<CString>& defaultValue) const;
    const TArray<CDictionary>& getArrayOfDictionaries(const CString& key,
                                                      const TArray<CDictionary>& defaultValue) const;

    // The same conversions for a value found by walking the entries; a null value gives the default.
    static bool getBool(const SDictionaryValue* value, bool defaultValue);
    static Float32 getFloat32(const SDictionaryValue* value, Float32 defaultValue);
    static Float64 getFloat64(const SDictionaryValue* value, Float64 defaultValue);
    static SInt8 getSInt8(const SDictionaryValue* value, SInt8 defaultValue);
    static SInt16 getSInt16(const SDictionaryValue* value, SInt16 defaultValue);
    static SInt32 getSInt32(const SDictionaryValue* value, SInt32 defaultValue);
    static SInt64 getSInt64(const SDictionaryValue* value, SInt64 defaultValue);
    static UInt8 getUInt8(const SDictionaryValue* value, UInt8 defaultValue);
    static UInt16 getUInt16(const SDictionaryValue* value, UInt16 defaultValue);
    static UInt32 getUInt32(const SDictionaryValue* value, UInt32 defaultValue);
    static UInt64 getUInt64(const SDictionaryValue* value, UInt64 defaultValue);
    static const CData& getData(const SDictionaryValue* value, const CData& defaultValue);
    static const CDictionary& getDictionary(const SDictionaryValue* value, const CDictionary& defaultValue);
    static const CString& getString(const SDictionaryValue* value, const CString& defaultValue);
    static const TArray<CString>& getArrayOfStrings(const SDictionaryValue* value,
                                                    const TArray<CString>& defaultValue);
    static const TArray<CDictionary>& getArrayOfDictionaries(const SDictionaryValue* value,
                                                             const TArray<CDictionary>& defaultValue);

    // Objects are stored as new handles sharing the given ones' internals; an item reference is stored as it is
    // and later disposed through the dispose procedure.
    void set(const CString& key, bool value);
    void set(const CString& key, const TArray<CDictionary>& value);
    void set(const CString& key, const TArray<CString>& value);
    void set(const CString& key, const CData& value);
    void set(const CString& key, const CDictionary& value);
    void set(const CString& key, const CString& value);
    void set(const CString& key, Float32 value);
    void set(const CString& key, Float64 value);
    void set(const CString& key, SInt8 value);
    void set(const CString& key, SInt16 value);
    void set(const CString& key, SInt32 value);
    void set(const CString& key, SInt64 value);
    void set(const CString& key, UInt8 value);
    void set(const CString& key, UInt16 value);
    void set(const CString& key, UInt32 value);
    void set(const CString& key, UInt64 value);
    void set(const CString& key, ItemRef value);
    // Text would otherwise be stored as a bool.
    void set(const CString& key, const char* value) = delete;
    void remove(const CString& key);
    void removeAll();

    // The position is the current entry's SDictionaryItem. Adding or removing a key stops the next advance on the
    // fatal path; replacing a value does not.
    SIterator getIterator() const;

    // Same keys with equal values; arrays are equal when they hold the same items, not equal ones.
    bool operator==(const CEquatable& other) const override;
    bool operator==(const CDictionary& other) const;

    // Constant-initialized, so other units may use it during static initialisation.
    static const CDictionary mEmpty;

private:
    struct SEmpty {};
    constexpr CDictionary(SEmpty) : mInternals(nullptr) {}

    const CDictionaryInternals& getInternals() const;
    const SDictionaryValue* find(const CString& key) const;
    // Takes over the value's objects.
    void store(const CString& key, const SDictionaryValue& value);

    // Null for mEmpty and its copies until they change.
    CDictionaryInternals* mInternals;
};

// Item references to values of T, each an owned copy sharing the given value's internals.
template <typename T> class TDictionary : public CDictionary {
public:
    TDictionary() : CDictionary(sCopy, sDispose) {}

    TOptional<T*> get(const CString& key) const
    {
        TOptional<ItemRef> item = getItemRef(key);
        return item.hasValue() ? TOptional<T*>(static_cast<T*>(*item)) : TOptional<T*>();
    }
    void set(const CString& key, const T& value) { CDictionary::set(key, static_cast<ItemRef>(new T(value))); }

private:
    static ItemRef sCopy(ItemRef item) { return new T(*static_cast<const T*>(item)); }
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};

// Values of V, each an owned copy, under numeric keys held as their decimal text.
template <typename K, typename V> class TKeyConvertibleDictionary : public CDictionary {
public:
    TKeyConvertibleDictionary() : CDictionary(sCopy, sDispose, sGetEqualsProc()) {}

    bool contains(K key) const { return CDictionary::contains(sGetKey(key)); }
    TOptional<V*> get(K key) const
    {
        TOptional<ItemRef> item = getItemRef(sGetKey(key));
        return item.hasValue() ? TOptional<V*>(static_cast<V*>(*item)) : TOptional<V*>();
    }
    void set(K key, const V& value) { CDictionary::set(sGetKey(key), static_cast<ItemRef>(new V(value))); }
    void remove(K key) { CDictionary::remove(sGetKey(key)); }

private:
    static CString sGetKey(K key) { return CString((UInt64) key); }
    static ItemRef sCopy(ItemRef item) { return new V(*static_cast<const V*>(item)); }
    static void sDispose(ItemRef item) { delete static_cast<V*>(item); }
    static bool sEquals(ItemRef item1, ItemRef item2)
    {
        return *static_cast<const V*>(item1) == *static_cast<const V*>(item2);
    }
    static constexpr ItemEqualsProc sGetEqualsProc()
    {
        if constexpr (std::equality_comparable<V>)
            return sEquals;
        else
            return nullptr;
    }
};

// Pointers (T is the pointer type) that the dictionary does not own.
template <typename T> class TDictionaryX : public CDictionary {
public:
    TOptional<T> get(const CString& key) const
    {
        TOptional<ItemRef> item = getItemRef(key);
        return item.hasValue() ? TOptional<T>((T) *item) : TOptional<T>();
    }
    void set(const CString& key, T item) { CDictionary::set(key, (ItemRef) item); }
};
