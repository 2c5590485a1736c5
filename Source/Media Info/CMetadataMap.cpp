#include "CMetadataMap.h"

#include "Assertions.h"
#include "CArray.h"
#include "CArrayCFImplementation.h"
#include "CArrayX.h"
#include "CCoreFoundation.h"
#include "CData.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryWriterImplementation.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"
#include "CSmallBlocks.h"
#include "CString.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

using Host::CPropertyListArray;
using Host::CPropertyListBoolean;
using Host::CPropertyListData;
using Host::CPropertyListDictionary;
using Host::CPropertyListNumber;
using Host::CPropertyListObject;
using Host::CPropertyListString;
using Host::CText;

namespace {

// A number into a dictionary through the setter of its type.
void sSetNumber(CDictionaryImplementation& target, const CString& key, Float32 value) { target.setFloat32(key, value); }
void sSetNumber(CDictionaryImplementation& target, const CString& key, Float64 value) { target.setFloat64(key, value); }
void sSetNumber(CDictionaryImplementation& target, const CString& key, SInt8 value) { target.setSInt8(key, value); }
void sSetNumber(CDictionaryImplementation& target, const CString& key, SInt16 value) { target.setSInt16(key, value); }
void sSetNumber(CDictionaryImplementation& target, const CString& key, SInt32 value) { target.setSInt32(key, value); }
void sSetNumber(CDictionaryImplementation& target, const CString& key, SInt64 value) { target.setSInt64(key, value); }

constexpr UInt32 kKeyTableSize = 4096;

// Every read needs the key text of its ID. The texts are made once per ID and kept for the program's lifetime in
// a table that is only ever filled: readers need no lock and no count, and an ID whose slot another ID took has its
// text made for each use.
struct SKeyText {
    UInt32 mItemID;
    CString mKey;
};
constinit std::atomic<const SKeyText*> sKeyTexts[kKeyTableSize] = {};

const SKeyText& sGetKeyText(UInt32 itemID)
{
    std::atomic<const SKeyText*>& slot = sKeyTexts[(itemID * 2654435761u) >> 20];
    const SKeyText* keyText = slot.load(std::memory_order_acquire);
    if (keyText != nullptr)
        return *keyText;

    auto* made = new SKeyText{itemID, CString(itemID, CString::EOSTypeForm::kUnquoted)};
    if (slot.compare_exchange_strong(keyText, made, std::memory_order_acq_rel))
        return *made;
    delete made;

    return *keyText;
}

// The kept key text of the ID, null when another ID holds its slot.
const CText* sFindKeyText(UInt32 itemID)
{
    const SKeyText& keyText = sGetKeyText(itemID);
    return (keyText.mItemID == itemID) ? keyText.mKey.getOSString() : nullptr;
}

bool sSameUnits(const CText& text, const CText& other)
{
    return (&text == &other) || ((text.getLength() == other.getLength()) &&
            (std::memcmp(text.getUnits(), other.getUnits(), text.getLength() * sizeof(char16_t)) == 0));
}

// The ID whose key text the key is; false for any other text (those keys are kept as they came).
bool sGetItemID(const CText& key, UInt32& itemID)
{
    if (key.getLength() != 4)
        return false;
    itemID = 0;
    for (UInt32 i = 0; i < 4; i++) {
        char16_t unit = key.getUnits()[i];
        if (unit >= 0x80)
            return false;
        itemID = (itemID << 8) | unit;
    }

    // The kept text without a copy: a copy would count a reference on a text that every reader shares. Every
    // value read asks this, so the four units are compared in one word.
    const CText* keyText = sFindKeyText(itemID);
    if (keyText == nullptr)
        return sSameUnits(*CMetadataMap::sGetKey(itemID).getOSString(), key);
    UInt64 units, keyUnits;
    std::memcpy(&units, key.getUnits(), sizeof(units));
    if (keyText->getLength() != 4)
        return false;
    std::memcpy(&keyUnits, keyText->getUnits(), sizeof(keyUnits));
    return units == keyUnits;
}

// Containers are copied at every level; leaves are immutable and shared. The platform's deep copy works on
// dictionaries, so the container goes through a holder of one entry.
const CPropertyListObject* sCreateDeepCopy(const CPropertyListObject& object)
{
    if ((object.getType() != CPropertyListObject::kTypeArray) &&
            (object.getType() != CPropertyListObject::kTypeDictionary)) {
        object.retain();
        return &object;
    }

    CPropertyListDictionary* holder = CPropertyListDictionary::create(CPropertyListDictionary::kStorageObjects, 1);
    holder->setObject(CText::getEmpty(), object);
    CDictionaryX wrapped = CDictionaryX::createWithCFDictionary(holder);
    holder->release();
    std::unique_ptr<CDictionaryCFImplementation> copy(CDictionaryCFImplementation::createDeepCopy(wrapped));
    const CPropertyListObject* copied = copy->getCFDictionary()->getObjectAtIndex(0);
    copied->retain();

    return copied;
}

// One value: texts shared, numbers inline with the type they were stored as, anything else as a property-list
// object of the map's own. A key that is no item ID's text keeps its entry as a dictionary of that one key.
struct SValue {
    enum EKind : UInt8 { kKindText, kKindInteger, kKindReal, kKindObject, kKindOtherKey };

    EKind mKind;
    CPropertyListNumber::ENumberType mNumberType;
    // Set in the map's entries only; it fills what would be padding.
    UInt32 mItemID;
    union {
        SInt64 mInteger;
        Float64 mReal;
        const CText* mText;
        const CPropertyListObject* mObject;
    };

    static SValue text(const CString& string)
    {
        string.getOSString()->retain();
        return SValue{kKindText, CPropertyListNumber::kNumberTypeSInt64, 0, {.mText = string.getOSString()}};
    }
    static SValue integer(SInt64 value, CPropertyListNumber::ENumberType numberType)
            { return SValue{kKindInteger, numberType, 0, {.mInteger = value}}; }
    static SValue real(Float64 value, CPropertyListNumber::ENumberType numberType)
            { return SValue{kKindReal, numberType, 0, {.mReal = value}}; }
    // Adopts the object.
    static SValue object(const CPropertyListObject* object, EKind kind = kKindObject)
            { return SValue{kind, CPropertyListNumber::kNumberTypeSInt64, 0, {.mObject = object}}; }

    static SValue number(const CNumber& number)
    {
        UInt8 byteSize;
        if (number.isFloatType(byteSize))
            return real(number.getFloat64(), (byteSize == 4) ? CPropertyListNumber::kNumberTypeFloat32 :
                    CPropertyListNumber::kNumberTypeFloat64);
        CPropertyListNumber::ENumberType numberType = (byteSize == 1) ? CPropertyListNumber::kNumberTypeSInt8 :
                (byteSize == 2) ? CPropertyListNumber::kNumberTypeSInt16 :
                (byteSize == 4) ? CPropertyListNumber::kNumberTypeSInt32 : CPropertyListNumber::kNumberTypeSInt64;
        return integer(number.getSInt64(), numberType);
    }

    // The value of a property-list object, sharing it (not retained).
    static SValue borrowing(const CPropertyListObject& object)
    {
        if (const CPropertyListString* string = object.getAs<CPropertyListString>())
            return SValue{kKindText, CPropertyListNumber::kNumberTypeSInt64, 0, {.mText = &string->getText()}};
        if (const CPropertyListNumber* number = object.getAs<CPropertyListNumber>())
            return number->isFloatType() ? real(number->getFloat64(), number->getNumberType()) :
                    integer(number->getSInt64(), number->getNumberType());
        return SValue{kKindObject, CPropertyListNumber::kNumberTypeSInt64, 0, {.mObject = &object}};
    }

    void retain() const
    {
        if (mKind == kKindText)
            mText->retain();
        else if (mKind >= kKindObject)
            mObject->retain();
    }
    void release() const
    {
        if (mKind == kKindText)
            mText->release();
        else if (mKind >= kKindObject)
            mObject->release();
    }

    bool isNumber() const { return (mKind == kKindInteger) || (mKind == kKindReal); }
    // The conversions of the platform's numbers: a real to an integer is cut toward zero and clamped to the
    // SInt64 range (NaN gives 0).
    SInt64 getSInt64() const
    {
        if (mKind == kKindInteger)
            return mInteger;
        if (std::isnan(mReal))
            return 0;
        if (mReal >= 9223372036854775808.0)
            return std::numeric_limits<SInt64>::max();
        if (mReal <= -9223372036854775808.0)
            return std::numeric_limits<SInt64>::min();
        return (SInt64) mReal;
    }
    Float64 getFloat64() const { return (mKind == kKindReal) ? mReal : (Float64) mInteger; }
    template <typename T> const T* getObjectAs() const
            { return (mKind == kKindObject) ? mObject->getAs<T>() : nullptr; }

    // A new object holding the value (containers copied at every level).
    const CPropertyListObject* createObject() const
    {
        switch (mKind) {
            case kKindText:     return CPropertyListString::createWithText(*mText);
            case kKindInteger:
                switch (mNumberType) {
                    case CPropertyListNumber::kNumberTypeSInt8:     return CPropertyListNumber::createSInt8(
                                                                            (SInt8) mInteger);
                    case CPropertyListNumber::kNumberTypeSInt16:    return CPropertyListNumber::createSInt16(
                                                                            (SInt16) mInteger);
                    case CPropertyListNumber::kNumberTypeSInt32:    return CPropertyListNumber::createSInt32(
                                                                            (SInt32) mInteger);
                    default:                                        return CPropertyListNumber::createSInt64(
                                                                            mInteger);
                }
            case kKindReal:
                return (mNumberType == CPropertyListNumber::kNumberTypeFloat32) ?
                        CPropertyListNumber::createFloat32((Float32) mReal) :
                        CPropertyListNumber::createFloat64(mReal);
            default:            return sCreateDeepCopy(*mObject);
        }
    }
    // The number in the type it was stored with, handed to apply.
    template <typename Apply> auto applyToNumber(Apply apply) const
    {
        if (mKind == kKindReal)
            return (mNumberType == CPropertyListNumber::kNumberTypeFloat32) ? apply((Float32) mReal) : apply(mReal);
        switch (mNumberType) {
            case CPropertyListNumber::kNumberTypeSInt8:     return apply((SInt8) mInteger);
            case CPropertyListNumber::kNumberTypeSInt16:    return apply((SInt16) mInteger);
            case CPropertyListNumber::kNumberTypeSInt32:    return apply((SInt32) mInteger);
            default:                                        return apply(mInteger);
        }
    }
    // As setNumber of getNumber would set it.
    void setNumberInto(CDictionaryImplementation& target, const CString& key) const
    {
        applyToNumber([&](auto number) { sSetNumber(target, key, number); });
    }
    CNumber getNumber() const { return applyToNumber([](auto number) { return CNumber(number); }); }

    // As the platform's objects compare: texts by their units, numbers by value across stored types (NaN equals
    // NaN), objects by content.
    bool equals(const SValue& other) const
    {
        if (isNumber() && other.isNumber()) {
            long double value = (mKind == kKindReal) ? (long double) mReal : (long double) mInteger;
            long double otherValue = (other.mKind == kKindReal) ? (long double) other.mReal :
                    (long double) other.mInteger;
            return (std::isnan(value) || std::isnan(otherValue)) ? (std::isnan(value) == std::isnan(otherValue)) :
                    (value == otherValue);
        }
        if (mKind != other.mKind)
            return false;
        return (mKind == kKindText) ? sSameUnits(*mText, *other.mText) : mObject->equals(*other.mObject);
    }
};

struct SEntry {
    SValue mValue;

    UInt32 getItemID() const { return mValue.mItemID; }
    bool isOtherKey() const { return mValue.mKind == SValue::kKindOtherKey; }
    const CPropertyListDictionary& getOtherKeyEntry() const
            { return *mValue.mObject->getAs<CPropertyListDictionary>(); }
    // The key's text, null when another ID holds the ID's slot in the key table.
    const CText* findKeyText() const
            { return isOtherKey() ? &getOtherKeyEntry().getKeyAtIndex(0) : sFindKeyText(getItemID()); }
    CString getKey() const
    {
        return isOtherKey() ? CString(&getOtherKeyEntry().getKeyAtIndex(0)) : CMetadataMap::sGetKey(getItemID());
    }
    // The value itself, also of a key kept as it came.
    SValue getValue() const
            { return isOtherKey() ? SValue::borrowing(*getOtherKeyEntry().getObjectAtIndex(0)) : mValue; }
};
static_assert(sizeof(SEntry) == 16);

// The number of the getter's width, or the leading number of a text (C-library parsing); anything else gives 0.
template <typename T, typename TextReader> T sReadNumber(const SEntry* entry, TextReader readText)
{
    if (entry == nullptr)
        return 0;
    SValue value = entry->getValue();
    if (value.isNumber())
        return std::is_floating_point_v<T> ? (T) value.getFloat64() : (T) value.getSInt64();
    if (value.mKind == SValue::kKindText)
        return readText(CString(value.mText));

    return 0;
}

} // namespace

// The entries in the order their keys were first set, as the property-list dictionary kept them, so that written
// files keep their bytes. A record holds a few dozen values: a scan of the IDs is as fast as any index. As a
// dictionary implementation it takes the entries of any dictionary, and a write archive copies from it directly.
class CMetadataMapInternals final : public CDictionaryImplementation {
public:
    explicit CMetadataMapInternals(UInt32 capacity = 0) { mEntries.reserve(capacity); }
    // Shares every value: nothing in the map changes a container in place or hands its own out.
    CMetadataMapInternals(const CMetadataMapInternals& other) : mEntries(other.mEntries)
    {
        for (const SEntry& entry : mEntries)
            entry.mValue.retain();
    }
    ~CMetadataMapInternals() override { removeAllKeys(); }

    CMetadataMapInternals& operator=(const CMetadataMapInternals&) = delete;

    using Entries = std::vector<SEntry, Host::TSmallBlockAllocator<SEntry>>;

    const Entries& getEntries() const { return mEntries; }

    const SEntry* find(UInt32 itemID) const
    {
        for (const SEntry& entry : mEntries)
            if ((entry.getItemID() == itemID) && !entry.isOtherKey())
                return &entry;
        return nullptr;
    }

    // Adopts the value.
    void set(UInt32 itemID, const SValue& value)
    {
        SEntry* entry = const_cast<SEntry*>(find(itemID));
        if (entry == nullptr) {
            mEntries.push_back(SEntry{value});
            mEntries.back().mValue.mItemID = itemID;
            return;
        }
        entry->mValue.release();
        entry->mValue = value;
        entry->mValue.mItemID = itemID;
    }

    void remove(const SEntry* entry)
    {
        if (entry == nullptr)
            return;
        entry->mValue.release();
        mEntries.erase(mEntries.begin() + (entry - mEntries.data()));
    }

    // Adopts the value. A key that is no item ID's text keeps its entry as a dictionary of that one key.
    void setKey(const CText& key, const SValue& value)
    {
        UInt32 itemID;
        if (sGetItemID(key, itemID)) {
            set(itemID, value);
            return;
        }

        CPropertyListDictionary* holder = CPropertyListDictionary::create(CPropertyListDictionary::kStorageObjects, 1);
        const CPropertyListObject* object = value.createObject();
        holder->setObject(key, *object);
        object->release();
        value.release();
        SEntry* entry = const_cast<SEntry*>(findOtherKey(key));
        if (entry == nullptr) {
            mEntries.push_back(SEntry{SValue::object(holder, SValue::kKindOtherKey)});
            return;
        }
        entry->mValue.release();
        entry->mValue = SValue::object(holder, SValue::kKindOtherKey);
    }

    // A new platform dictionary of the values, copied at every level, with one reference for the caller.
    CPropertyListDictionary* createCFDictionary() const
    {
        CPropertyListDictionary* dictionary =
                CPropertyListDictionary::create(CPropertyListDictionary::kStorageObjects, (UInt32) mEntries.size());
        for (const SEntry& entry : mEntries) {
            const CPropertyListObject* object = entry.getValue().createObject();
            dictionary->setObject(*entry.getKey().getOSString(), *object);
            object->release();
        }
        return dictionary;
    }

    bool equals(const CMetadataMapInternals& other) const
    {
        if (mEntries.size() != other.mEntries.size())
            return false;
        for (const SEntry& entry : mEntries) {
            const SEntry* otherEntry = entry.isOtherKey() ?
                    other.findOtherKey(entry.getOtherKeyEntry().getKeyAtIndex(0)) : other.find(entry.getItemID());
            if ((otherEntry == nullptr) || !entry.getValue().equals(otherEntry->getValue()))
                return false;
        }
        return true;
    }

    // CDictionaryImplementation
    UInt32 getCount() const override { return (UInt32) mEntries.size(); }
    bool containsKey(const CString& key) const override { return findKey(key) != nullptr; }
    TArray<CString> getKeys() const override
    {
        TNArray<CString> keys((UInt32) mEntries.size());
        for (const SEntry& entry : mEntries)
            keys.add(entry.getKey());
        return keys;
    }
    void removeAllKeys() override
    {
        for (const SEntry& entry : mEntries)
            entry.mValue.release();
        mEntries.clear();
    }
    // The values are no objects to hand out raw.
    CArray getValues() const override { return CArray(); }
    UInt32 getValueType(const CString& key) const override
    {
        const SEntry* entry = findKey(key);
        if (entry == nullptr)
            return kValueTypeNone;
        SValue value = entry->getValue();
        if (value.isNumber())
            return kValueTypeNumber;
        if (value.mKind == SValue::kKindText)
            return kValueTypeString;
        switch (value.mObject->getType()) {
            case CPropertyListObject::kTypeBoolean:     return kValueTypeBool;
            case CPropertyListObject::kTypeArray:       return kValueTypeArray;
            case CPropertyListObject::kTypeData:        return kValueTypeData;
            case CPropertyListObject::kTypeDictionary:  return kValueTypeDictionary;
            default:                                    return kValueTypeString;
        }
    }

    bool getBool(const CString& key, bool defaultValue) const override
    {
        const CPropertyListBoolean* boolean = getObjectAs<CPropertyListBoolean>(findKey(key));
        return (boolean != nullptr) ? boolean->getValue() : defaultValue;
    }
    CArrayX getArray(const CString& key) const override { return sGetArray(findKey(key)); }
    CData getData(const CString& key) const override { return sGetData(findKey(key)); }
    CDictionaryX getDictionary(const CString& key) const override { return sGetDictionary(findKey(key)); }
    CNumber getNumber(const CString& key, const CNumber& defaultValue) const override
    {
        const SEntry* entry = findKey(key);
        return ((entry != nullptr) && entry->getValue().isNumber()) ? entry->getValue().getNumber() : defaultValue;
    }
    CString getString(const CString& key, const CString& defaultValue) const override
    {
        const SEntry* entry = findKey(key);
        return ((entry != nullptr) && (entry->getValue().mKind == SValue::kKindText)) ?
                CString(entry->getValue().mText) : defaultValue;
    }
    Float32 getFloat32(const CString& key, Float32 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    Float64 getFloat64(const CString& key, Float64 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    SInt8 getSInt8(const CString& key, SInt8 defaultValue) const override { return getNumberOf(key, defaultValue); }
    SInt16 getSInt16(const CString& key, SInt16 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    SInt32 getSInt32(const CString& key, SInt32 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    SInt64 getSInt64(const CString& key, SInt64 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    UInt8 getUInt8(const CString& key, UInt8 defaultValue) const override { return getNumberOf(key, defaultValue); }
    UInt16 getUInt16(const CString& key, UInt16 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    UInt32 getUInt32(const CString& key, UInt32 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    UInt64 getUInt64(const CString& key, UInt64 defaultValue) const override
            { return getNumberOf(key, defaultValue); }
    const void* getValue(const CString& key) const override { return nullptr; }

    void removeKey(const CString& key) override { remove(findKey(key)); }
    void setBool(const CString& key, bool value) override
    {
        const CPropertyListBoolean& boolean = CPropertyListBoolean::get(value);
        boolean.retain();
        setKey(key, SValue::object(&boolean));
    }
    void setArray(const CString& key, const CArrayX& value) override { setKey(key, sArrayValue(value)); }
    void setData(const CString& key, const CData& value) override { setKey(key, sDataValue(value)); }
    void setDictionary(const CString& key, const CDictionaryX& value) override
            { setKey(key, sDictionaryValue(value)); }
    void setNumber(const CString& key, const CNumber& value) override { setKey(key, SValue::number(value)); }
    // What setNumber keeps of the same number, without making the number first.
    void setFloat32(const CString& key, Float32 value) override
            { setKey(key, SValue::real(value, CPropertyListNumber::kNumberTypeFloat32)); }
    void setFloat64(const CString& key, Float64 value) override
            { setKey(key, SValue::real(value, CPropertyListNumber::kNumberTypeFloat64)); }
    void setSInt64(const CString& key, SInt64 value) override
            { setKey(key, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt64)); }
    void setString(const CString& key, const CString& value) override { setKey(key, SValue::text(value)); }
    // Raw pointers are no metadata.
    void setValue(const CString& key, const void* value) override { AssertFailUnimplemented(); }
    void addFrom(const CDictionaryImplementation& other) override { copyEntriesFrom(other); }
    // Each key is there once, so the entry at hand is what a lookup of its key would find. Texts and numbers go
    // straight to the typed setters, which an archive writes without a number object in between.
    void copyEntriesInto(CDictionaryImplementation& target) const override
    {
        // A record's texts lie apart on the heap: asking for them all first lets their misses overlap.
        for (const SEntry& entry : mEntries)
            if (entry.mValue.mKind == SValue::kKindText)
                __builtin_prefetch(entry.mValue.mText);
        for (const SEntry& entry : mEntries) {
            const SValue& value = entry.mValue;
            if (value.mKind == SValue::kKindText)
                target.setString(entry.getKey(), CString(value.mText));
            else if (value.isNumber())
                value.setNumberInto(target, entry.getKey());
            else
                target.copyValueFrom(*this, entry.getKey());
        }
    }

    OSType getImplementationKind() const override { return 'MMap'; }
    CDictionaryImplementation* copy() const override { return new CMetadataMapInternals(*this); }
    bool isMutable() const override { return true; }

    // Values of the map's setters, each with its own reference.
    static SValue sArrayValue(const CArrayX& value)
    {
        CDictionaryX holder;
        holder.setArray(CString::mEmpty, value);
        std::unique_ptr<CDictionaryCFImplementation> copy(CDictionaryCFImplementation::createDeepCopy(holder));
        const CPropertyListObject* array = copy->getCFDictionary()->getObjectAtIndex(0);
        array->retain();
        return SValue::object(array);
    }
    static SValue sDataValue(const CData& value)
            { return SValue::object(CPropertyListData::create(value.getBytePtr(), value.getSize())); }
    static SValue sDictionaryValue(const CDictionaryX& value)
    {
        std::unique_ptr<CDictionaryCFImplementation> copy(CDictionaryCFImplementation::createDeepCopy(value));
        copy->getCFDictionary()->retain();
        return SValue::object(copy->getCFDictionary());
    }

    // The map's containers, copied at every level: later changes through the caller's handle never reach them.
    static CArrayX sGetArray(const SEntry* entry)
    {
        const CPropertyListArray* array = getObjectAs<CPropertyListArray>(entry);
        if (array == nullptr)
            return CArrayCFImplementation::wrapCFArray(nullptr);
        const CPropertyListObject* copy = sCreateDeepCopy(*array);
        CArrayX wrapped = CArrayCFImplementation::wrapCFArray(copy->getAs<CPropertyListArray>());
        copy->release();
        return wrapped;
    }
    static CData sGetData(const SEntry* entry)
    {
        const CPropertyListData* data = getObjectAs<CPropertyListData>(entry);
        return (data != nullptr) ? CCoreFoundation::getData(*data) : CData();
    }
    static CDictionaryX sGetDictionary(const SEntry* entry)
    {
        const CPropertyListDictionary* dictionary = getObjectAs<CPropertyListDictionary>(entry);
        if (dictionary == nullptr)
            return CDictionaryX::createWithCFDictionary(nullptr);
        const CPropertyListObject* copy = sCreateDeepCopy(*dictionary);
        CDictionaryX wrapped = CDictionaryX::createWithCFDictionary(copy->getAs<CPropertyListDictionary>());
        copy->release();
        return wrapped;
    }

private:
    template <typename T> static const T* getObjectAs(const SEntry* entry)
            { return (entry != nullptr) ? entry->getValue().getObjectAs<T>() : nullptr; }

    // The dictionary getters read numbers only.
    template <typename T> T getNumberOf(const CString& key, T defaultValue) const
    {
        const SEntry* entry = findKey(key);
        if ((entry == nullptr) || !entry->getValue().isNumber())
            return defaultValue;
        return std::is_floating_point_v<T> ? (T) entry->getValue().getFloat64() : (T) entry->getValue().getSInt64();
    }

    const SEntry* findKey(const CString& key) const
    {
        // An archive copying the entries asks for its keys in order, a few times each.
        const CText* text = key.getOSString();
        if ((mLastFound < mEntries.size()) && (mEntries[mLastFound].findKeyText() == text))
            return &mEntries[mLastFound];

        UInt32 itemID;
        const SEntry* entry = sGetItemID(*text, itemID) ? find(itemID) : findOtherKey(*text);
        if (entry != nullptr)
            mLastFound = entry - mEntries.data();
        return entry;
    }

    void setKey(const CString& key, const SValue& value) { setKey(*key.getOSString(), value); }

    const SEntry* findOtherKey(const CText& key) const
    {
        for (const SEntry& entry : mEntries)
            if (entry.isOtherKey() && sSameUnits(entry.getOtherKeyEntry().getKeyAtIndex(0), key))
                return &entry;
        return nullptr;
    }
    Entries mEntries;
    mutable size_t mLastFound = 0;
};

CMetadataMap::CMetadataMap(const CDictionaryX& values) : mInternals(new CMetadataMapInternals(values.getCount()))
{
    const CPropertyListDictionary* dictionary = CDictionaryX::getCFDictionaryRef(values);
    if (dictionary == nullptr) {
        // Read straight from the archive or the other storage: no dictionary in between.
        mInternals->copyEntriesFrom(values.getImplementation());
        return;
    }

    // Raw pointers are no metadata.
    AssertFailUnless(dictionary->getStorage() == CPropertyListDictionary::kStorageObjects);
    for (UInt32 i = 0; i < dictionary->getCount(); i++) {
        SValue value = SValue::borrowing(*dictionary->getObjectAtIndex(i));
        if (value.mKind == SValue::kKindObject)
            value.mObject = sCreateDeepCopy(*value.mObject);
        else
            value.retain();
        mInternals->setKey(dictionary->getKeyAtIndex(i), value);
    }
}

CMetadataMap::CMetadataMap(CMetadataMapInternals* internals) : mInternals(internals)
{
}

CMetadataMap::~CMetadataMap()
{
    delete mInternals;
}

CString CMetadataMap::sGetKey(UInt32 itemID)
{
    const SKeyText& keyText = sGetKeyText(itemID);
    return (keyText.mItemID == itemID) ? keyText.mKey : CString(itemID, CString::EOSTypeForm::kUnquoted);
}

bool CMetadataMap::hasValue(UInt32 itemID) const
{
    return mInternals->find(itemID) != nullptr;
}

CArrayX CMetadataMap::getArray(UInt32 itemID) const
{
    return CMetadataMapInternals::sGetArray(mInternals->find(itemID));
}

CData CMetadataMap::getData(UInt32 itemID) const
{
    return CMetadataMapInternals::sGetData(mInternals->find(itemID));
}

CDictionaryX CMetadataMap::getDictionary(UInt32 itemID) const
{
    return CMetadataMapInternals::sGetDictionary(mInternals->find(itemID));
}

Float32 CMetadataMap::getFloat32(UInt32 itemID) const
{
    return sReadNumber<Float32>(mInternals->find(itemID), [](const CString& text) { return text.getFloat32(); });
}

Float64 CMetadataMap::getFloat64(UInt32 itemID) const
{
    return sReadNumber<Float64>(mInternals->find(itemID), [](const CString& text) { return text.getFloat64(); });
}

SInt8 CMetadataMap::getSInt8(UInt32 itemID) const
{
    return sReadNumber<SInt8>(mInternals->find(itemID), [](const CString& text) { return text.getSInt8(); });
}

SInt16 CMetadataMap::getSInt16(UInt32 itemID) const
{
    return sReadNumber<SInt16>(mInternals->find(itemID), [](const CString& text) { return text.getSInt16(); });
}

SInt32 CMetadataMap::getSInt32(UInt32 itemID) const
{
    return sReadNumber<SInt32>(mInternals->find(itemID), [](const CString& text) { return text.getSInt32(); });
}

SInt64 CMetadataMap::getSInt64(UInt32 itemID) const
{
    return sReadNumber<SInt64>(mInternals->find(itemID), [](const CString& text) { return text.getSInt64(); });
}

UInt8 CMetadataMap::getUInt8(UInt32 itemID) const
{
    return sReadNumber<UInt8>(mInternals->find(itemID), [](const CString& text) { return text.getUInt8(); });
}

UInt16 CMetadataMap::getUInt16(UInt32 itemID) const
{
    return sReadNumber<UInt16>(mInternals->find(itemID), [](const CString& text) { return text.getUInt16(); });
}

UInt32 CMetadataMap::getUInt32(UInt32 itemID) const
{
    return sReadNumber<UInt32>(mInternals->find(itemID), [](const CString& text) { return text.getUInt32(); });
}

UInt64 CMetadataMap::getUInt64(UInt32 itemID) const
{
    return sReadNumber<UInt64>(mInternals->find(itemID), [](const CString& text) { return text.getUInt64(); });
}

CString CMetadataMap::getString(UInt32 itemID) const
{
    CString text = CString::mEmpty;
    findString(itemID, text);
    return text;
}

bool CMetadataMap::findString(UInt32 itemID, CString& outText) const
{
    const SEntry* entry = mInternals->find(itemID);
    if (entry == nullptr)
        return false;
    outText = (entry->mValue.mKind == SValue::kKindText) ? CString(entry->mValue.mText) : CString::mEmpty;
    return true;
}

CMetadataMap* CMetadataMap::copy() const
{
    return new CMetadataMap(new CMetadataMapInternals(*mInternals));
}

CData CMetadataMap::readFileData(UInt64, UInt32) const
{
    return CData();
}

void CMetadataMap::setArray(UInt32 itemID, const CArrayX& value)
{
    mInternals->set(itemID, CMetadataMapInternals::sArrayValue(value));
}

void CMetadataMap::setData(UInt32 itemID, const CData& value)
{
    mInternals->set(itemID, CMetadataMapInternals::sDataValue(value));
}

void CMetadataMap::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    mInternals->set(itemID, CMetadataMapInternals::sDictionaryValue(value));
}

void CMetadataMap::setFloat32(UInt32 itemID, const Float32& value)
{
    mInternals->set(itemID, SValue::real(value, CPropertyListNumber::kNumberTypeFloat32));
}

void CMetadataMap::setFloat64(UInt32 itemID, const Float64& value)
{
    mInternals->set(itemID, SValue::real(value, CPropertyListNumber::kNumberTypeFloat64));
}

void CMetadataMap::setSInt8(UInt32 itemID, const SInt8& value)
{
    mInternals->set(itemID, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt8));
}

void CMetadataMap::setSInt16(UInt32 itemID, const SInt16& value)
{
    mInternals->set(itemID, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt16));
}

void CMetadataMap::setSInt32(UInt32 itemID, const SInt32& value)
{
    mInternals->set(itemID, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt32));
}

void CMetadataMap::setSInt64(UInt32 itemID, const SInt64& value)
{
    mInternals->set(itemID, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt64));
}

// Unsigned values are kept as SInt64: zero-extended, and a UInt64 with the same 64 bits.
void CMetadataMap::setUInt8(UInt32 itemID, const UInt8& value)
{
    mInternals->set(itemID, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt64));
}

void CMetadataMap::setUInt16(UInt32 itemID, const UInt16& value)
{
    mInternals->set(itemID, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt64));
}

void CMetadataMap::setUInt32(UInt32 itemID, const UInt32& value)
{
    mInternals->set(itemID, SValue::integer(value, CPropertyListNumber::kNumberTypeSInt64));
}

void CMetadataMap::setUInt64(UInt32 itemID, const UInt64& value)
{
    mInternals->set(itemID, SValue::integer((SInt64) value, CPropertyListNumber::kNumberTypeSInt64));
}

void CMetadataMap::setString(UInt32 itemID, const CString& value)
{
    mInternals->set(itemID, SValue::text(value));
}

void CMetadataMap::removeValue(UInt32 itemID)
{
    mInternals->remove(mInternals->find(itemID));
}

void CMetadataMap::removeAllValues()
{
    mInternals->removeAllKeys();
}

UInt32 CMetadataMap::getValueCount() const
{
    return mInternals->getCount();
}

CDictionaryX CMetadataMap::getDictionary() const
{
    Host::CPropertyListDictionary* dictionary = mInternals->createCFDictionary();
    CDictionaryX values = CDictionaryX::createWithCFDictionary(dictionary);
    dictionary->release();
    return values;
}

CDictionaryX CMetadataMap::getValuesToWrite() const
{
    return CDictionaryX(new CDictionaryWriterImplementation(
            [this](CDictionaryImplementation& target) { mInternals->copyEntriesInto(target); }));
}

bool CMetadataMap::equals(const CMetadataMap& other) const
{
    return mInternals->equals(*other.mInternals);
}
