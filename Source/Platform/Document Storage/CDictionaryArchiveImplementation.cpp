/*
 * Serves a dictionary that lives in an archive, where the archive's mode decides which half of the
 * methods applies. When reading, fill loads the entries once, and the typed getters go through
 * find to the bytes of a value, which the archive then decodes. When writing, the typed setters
 * end in setEntry, which has the archive write key and value and then appends one reference for
 * each to two parallel byte vectors. A nested container gets an implementation of its own over the
 * same archive, one level deeper. The archive is held by reference and must outlive the
 * dictionary.
 */
#include "CDictionaryArchiveImplementation.h"

#include "Assertions.h"
#include "CArray.h"
#include "CArrayArchiveImplementation.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"
#include "CText.h"

#include <cstring>

namespace {

// Compares unit by unit, without folding case or normalizing, so an accented letter in composed
// and in decomposed form makes two different keys. The lengths count UTF-16 units and must be
// compared first: otherwise memcmp could read past the end of the shorter text.
bool sTextsEqual(const Host::CText& text1, const Host::CText& text2)
{
    return (text1.getLength() == text2.getLength()) &&
            (std::memcmp(text1.getUnits(), text2.getUnits(), text1.getLength() * sizeof(char16_t)) == 0);
}

// Keys of equal text are one object in a read archive. A filter of 256 bits passes over most keys with a look at
// one bit; only a key whose bit is taken is compared with the ones before it.
bool sHasRepeatedKeys(const std::vector<SArchiveEntry>& entries)
{
    UInt64 seen[4] = {};
    for (size_t i = 0; i < entries.size(); i++) {
        // Multiplying spreads the address over the whole word and the shift keeps the top 8 bits,
        // a number from 0 to 255. The low bits of the address alone would serve badly, since
        // aligned objects share them.
        UInt64 hash = ((UInt64) (uintptr_t) entries[i].mKey * 0x9E3779B97F4A7C15ULL) >> 56;
        // The upper two bits of the hash choose the word and the lower six the bit in it: 200
        // gives word 3 (200 >> 6) and bit 8 (200 & 63).
        UInt64 bit = 1ULL << (hash & 63);
        // A clear bit ends the loop before its first step, because no earlier key had this hash. A
        // taken bit proves nothing yet, as two addresses may share a hash, so only an equal
        // pointer counts as a repeat. With far more than 256 keys most bits are taken, and the
        // work nears that of comparing every pair.
        for (size_t j = 0; ((seen[hash >> 6] & bit) != 0) && (j < i); j++)
            if (entries[j].mKey == entries[i].mKey)
                return true;
        seen[hash >> 6] |= bit;
    }

    return false;
}

} // namespace

CDictionaryArchiveImplementation::CDictionaryArchiveImplementation(CArchive& archive, UInt32 depth) :
        mArchive(archive), mDepth(depth)
{
}

CDictionaryArchiveImplementation::~CDictionaryArchiveImplementation() = default;

// Must run before any lookup, and again replaces what was loaded before. Pointers that find
// returned earlier point into mEntries and do not survive a second call.
void CDictionaryArchiveImplementation::fill(const UInt8* object)
{
    mEntries.clear();
    // At the maximum depth the entries stay empty. As getArray and getDictionary pass on mDepth +
    // 1, this also ends a walk through containers that refer back to each other.
    if (mDepth < CArchive::kMaximumDepth)
        mArchive.readDictionary(object, mEntries);
    mHasRepeatedKeys = sHasRepeatedKeys(mEntries);
    // The old position may lie past the end of a shorter new list, and find uses it as an index
    // without checking it.
    mLastFound.store(0, std::memory_order_relaxed);
}

// The first equal key answers. Keys of equal text are one object in a read archive, so a key handed out by
// getKeys is found by identity; any other by its length, then its units. Without repeated keys only one entry can
// answer, so the search starts where the last one ended: readers mostly ask for keys in the entries' order, and
// for a key more than once (its type, then its value).
const SArchiveItem* CDictionaryArchiveImplementation::find(const CString& key) const
{
    const Host::CText& text = *key.getOSString();
    if (!mHasRepeatedKeys) {
        UInt32 count = (UInt32) mEntries.size();
        // Here n counts the steps and i wraps round: with 5 entries and the last hit at 3, the
        // order is 3, 4, 0, 1, 2. The same key again is found at the first step, the following key
        // at the second. An empty list never enters the loop, so index 0 is not touched. Relaxed
        // order is enough, since the position is only a hint: another thread's store changes where
        // a search starts, not what it finds.
        for (UInt32 n = 0, i = mLastFound.load(std::memory_order_relaxed); n < count; n++) {
            const Host::CText& entryText = *mEntries[i].mKey->getOSString();
            if ((&entryText == &text) || sTextsEqual(entryText, text)) {
                mLastFound.store(i, std::memory_order_relaxed);
                return &mEntries[i].mValue;
            }
            i = (i + 1 < count) ? i + 1 : 0;
        }
        return nullptr;
    }
    // Repeated keys need a search from the front: with keys A, B, A, one that started at index 2
    // would answer with the last A instead of the first. The pass by identity goes first because
    // it reads no text; both passes stop at the same entry, as equal keys are one object.
    for (const SArchiveEntry& entry : mEntries)
        if (entry.mKey->getOSString() == &text)
            return &entry.mValue;
    for (const SArchiveEntry& entry : mEntries)
        if (sTextsEqual(*entry.mKey->getOSString(), text))
            return &entry.mValue;

    return nullptr;
}

// Gives the start of the value's bytes, or null for an absent key. Most getters pass the null on
// to the archive's read function; those with a default of their own test it first.
const UInt8* CDictionaryArchiveImplementation::findObject(const CString& key) const
{
    const SArchiveItem* item = find(key);
    return (item != nullptr) ? item->mStart : nullptr;
}

// Repeated keys count each time, so entries A, B, A give 3. getKeys and applyToKeys go over the
// same list and agree with this count.
UInt32 CDictionaryArchiveImplementation::getCount() const
{
    return (UInt32) mEntries.size();
}

bool CDictionaryArchiveImplementation::containsKey(const CString& key) const
{
    return find(key) != nullptr;
}

TArray<CString> CDictionaryArchiveImplementation::getKeys() const
{
    TNArray<CString> keys((UInt32) mEntries.size());
    for (const SArchiveEntry& entry : mEntries)
        keys.add(*entry.mKey);

    return keys;
}

void CDictionaryArchiveImplementation::applyToKeys(KeyProc keyProc, void* context) const
{
    for (const SArchiveEntry& entry : mEntries)
        keyProc(*entry.mKey, context);
}

// A key met before answers with its first entry, as a lookup would; keys of equal text are one object here.
void CDictionaryArchiveImplementation::copyEntriesInto(CDictionaryImplementation& target) const
{
    for (size_t i = 0; i < mEntries.size(); i++) {
        const SArchiveEntry& entry = mEntries[i];
        const CString& key = *entry.mKey;
        bool isRepeated = false;
        // Comparing pointers is enough, and the loop ends at the first match.
        for (size_t j = 0; !isRepeated && (j < i); j++)
            isRepeated = mEntries[j].mKey == entry.mKey;
        const UInt8* object = entry.mValue.mStart;
        // A repeated key is sent to the default branch, which copies by key and not from this
        // entry. With A=1, B=2, A=3 the third step therefore sets A to 1 again, where the entry's
        // own bytes would overwrite it with 3. Arrays and dictionaries take the same branch. The
        // leaf cases decode the bytes at hand and save a search for each key. The cast gives both
        // sides of the conditional one type.
        switch (isRepeated ? (UInt32) kValueTypeNone : CArchive::getValueType(object)) {
            case kValueTypeBool:    target.setBool(key, CArchive::readBool(object));                       break;
            case kValueTypeData:    target.setData(key, mArchive.readData(object));                        break;
            case kValueTypeNumber:  mArchive.copyNumber(object, key, target);                           break;
            case kValueTypeString:  target.setString(key, mArchive.getString(entry.mValue, CString::mEmpty)); break;
            default:                target.copyValueFrom(*this, key);                                    break;
        }
    }
}

void CDictionaryArchiveImplementation::removeAllKeys()
{
    AssertFailUnimplemented();
}

CArray CDictionaryArchiveImplementation::getValues() const
{
    return CArray();
}

UInt32 CDictionaryArchiveImplementation::getValueType(const CString& key) const
{
    return CArchive::getValueType(findObject(key));
}

// The default stands for an absent key only; a value of another kind is left to readBool.
bool CDictionaryArchiveImplementation::getBool(const CString& key, bool defaultValue) const
{
    const UInt8* object = findObject(key);
    return (object != nullptr) ? CArchive::readBool(object) : defaultValue;
}

CArrayX CDictionaryArchiveImplementation::getArray(const CString& key) const
{
    // Each call builds and fills a new implementation, which the CArrayX then owns, so a caller
    // that wants several items should keep the returned array. The extra level of depth is what
    // makes the limit in fill work.
    CArrayArchiveImplementation* array = new CArrayArchiveImplementation(mArchive, mDepth + 1);
    SInt32 itemType = array->fill(findObject(key));

    return CArrayX(array, itemType);
}

CData CDictionaryArchiveImplementation::getData(const CString& key) const
{
    return mArchive.readData(findObject(key));
}

bool CDictionaryArchiveImplementation::getDataInPlace(const CString& key, const UInt8*& bytes, UInt64& count) const
{
    return mArchive.readDataInPlace(findObject(key), bytes, count);
}

CDictionaryX CDictionaryArchiveImplementation::getDictionary(const CString& key) const
{
    // Only this one level is loaded; dictionaries further down are filled when they are asked for
    // in turn.
    CDictionaryArchiveImplementation* dictionary = new CDictionaryArchiveImplementation(mArchive, mDepth + 1);
    dictionary->fill(findObject(key));

    return CDictionaryX(dictionary);
}

CNumber CDictionaryArchiveImplementation::getNumber(const CString& key, const CNumber& defaultValue) const
{
    return mArchive.readNumber(findObject(key), defaultValue);
}

CString CDictionaryArchiveImplementation::getString(const CString& key, const CString& defaultValue) const
{
    const SArchiveItem* item = find(key);

    return (item != nullptr) ? mArchive.getString(*item, defaultValue) : defaultValue;
}

// A value of another kind reads as 0, an absent one as the default.
template <typename T> T CDictionaryArchiveImplementation::getInteger(const CString& key, T defaultValue) const
{
    const UInt8* object = findObject(key);
    UInt64 value = 0;
    if (object == nullptr)
        return defaultValue;

    // The cast keeps the low bits: a stored 300 reads as 44 through getUInt8, and 64 set bits read
    // as -1 at every signed width.
    return mArchive.readInteger(object, value) ? (T) value : (T) 0;
}

// Follows the rule of getInteger: the default for an absent key, 0 for a value that readReal does
// not take. Going through Float64 costs a 32-bit real nothing, since widening it is exact.
template <typename T> T CDictionaryArchiveImplementation::getReal(const CString& key, T defaultValue) const
{
    const UInt8* object = findObject(key);
    Float64 value = 0.0;
    if (object == nullptr)
        return defaultValue;

    return mArchive.readReal(object, value) ? (T) value : (T) 0;
}

Float32 CDictionaryArchiveImplementation::getFloat32(const CString& key, Float32 defaultValue) const
{
    // T is deduced from the type of the default, so each getter of this family gets its own width
    // without naming it.
    return getReal(key, defaultValue);
}

Float64 CDictionaryArchiveImplementation::getFloat64(const CString& key, Float64 defaultValue) const
{
    return getReal(key, defaultValue);
}

SInt8 CDictionaryArchiveImplementation::getSInt8(const CString& key, SInt8 defaultValue) const
{
    return getInteger(key, defaultValue);
}

SInt16 CDictionaryArchiveImplementation::getSInt16(const CString& key, SInt16 defaultValue) const
{
    return getInteger(key, defaultValue);
}

SInt32 CDictionaryArchiveImplementation::getSInt32(const CString& key, SInt32 defaultValue) const
{
    return getInteger(key, defaultValue);
}

SInt64 CDictionaryArchiveImplementation::getSInt64(const CString& key, SInt64 defaultValue) const
{
    return getInteger(key, defaultValue);
}

UInt8 CDictionaryArchiveImplementation::getUInt8(const CString& key, UInt8 defaultValue) const
{
    return getInteger(key, defaultValue);
}

UInt16 CDictionaryArchiveImplementation::getUInt16(const CString& key, UInt16 defaultValue) const
{
    return getInteger(key, defaultValue);
}

UInt32 CDictionaryArchiveImplementation::getUInt32(const CString& key, UInt32 defaultValue) const
{
    return getInteger(key, defaultValue);
}

UInt64 CDictionaryArchiveImplementation::getUInt64(const CString& key, UInt64 defaultValue) const
{
    return getInteger(key, defaultValue);
}

const void* CDictionaryArchiveImplementation::getValue(const CString& key) const
{
    return nullptr;
}

void CDictionaryArchiveImplementation::removeKey(const CString& key)
{
    AssertFailUnimplemented();
}

// The references are kept only after both writes have succeeded. If the value fails, the key's
// string may already be in the archive, but no reference to it is kept here. The function runs
// before setEntry returns, so the callers' lambdas may capture their arguments by reference.
template <typename F> SError CDictionaryArchiveImplementation::setEntry(const CString& key, F writeValue)
{
    // A dictionary read from an archive is copied into memory before any change.
    AssertFailIf(mArchive.isReading());

    UInt64 keyIndex, valueIndex;
    SError error = mArchive.addString(key, keyIndex);
    if (error == kNoError)
        error = writeValue(valueIndex);
    if (error != kNoError)
        return error;
    // Records of a few dozen keys grow their references once.
    if (mKeyReferences.empty()) {
        // Room for 32 references in each vector: at a width of 2 bytes that is 64 bytes.
        mKeyReferences.reserve(32 * mArchive.getReferenceWidth());
        mValueReferences.reserve(32 * mArchive.getReferenceWidth());
    }
    // The n-th key reference belongs to the n-th value reference, so the two vectors must grow
    // together. No earlier pair is looked up: a key set twice gets two pairs.
    mArchive.appendReference(mKeyReferences, keyIndex);
    mArchive.appendReference(mValueReferences, valueIndex);

    return kNoError;
}

// Unlike the setters it returns the error, so the caller can tell whether the entry was made
// before it sends any bytes.
SError CDictionaryArchiveImplementation::beginData(const CString& key, UInt64 length)
{
    return setEntry(key, [&](UInt64& index) { return mArchive.beginData(length, index); });
}

void CDictionaryArchiveImplementation::setBool(const CString& key, bool value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addBool(value, index); });
}

void CDictionaryArchiveImplementation::setArray(const CString& key, const CArrayX& value)
{
    // The archive writes the whole array and gives back one index, so a container takes a single
    // value reference here, just as a number does.
    setEntry(key, [&](UInt64& index) { return mArchive.addArrayX(value, index); });
}

void CDictionaryArchiveImplementation::setData(const CString& key, const CData& value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addData(value, index); });
}

void CDictionaryArchiveImplementation::setDictionary(const CString& key, const CDictionaryX& value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addDictionaryX(value, index); });
}

void CDictionaryArchiveImplementation::setNumber(const CString& key, const CNumber& value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addNumber(value, index); });
}

void CDictionaryArchiveImplementation::setString(const CString& key, const CString& value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addString(value, index); });
}

void CDictionaryArchiveImplementation::setFloat32(const CString& key, Float32 value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addReal32(value, index); });
}

void CDictionaryArchiveImplementation::setFloat64(const CString& key, Float64 value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addReal64(value, index); });
}

// Integers widened to 64 bits: signed ones sign-extended (an SInt8 of -1 takes 8 bytes), unsigned zero-extended.
void CDictionaryArchiveImplementation::setSInt8(const CString& key, SInt8 value)
{
    setSInt64(key, value);
}

void CDictionaryArchiveImplementation::setSInt16(const CString& key, SInt16 value)
{
    setSInt64(key, value);
}

void CDictionaryArchiveImplementation::setSInt32(const CString& key, SInt32 value)
{
    setSInt64(key, value);
}

void CDictionaryArchiveImplementation::setSInt64(const CString& key, SInt64 value)
{
    // The cast keeps the bit pattern, -1 becoming 64 set bits, so signed and unsigned integers
    // share one way into the archive, and a signed getter cuts the same value back out.
    setUInt64(key, (UInt64) value);
}

void CDictionaryArchiveImplementation::setUInt8(const CString& key, UInt8 value)
{
    setUInt64(key, value);
}

void CDictionaryArchiveImplementation::setUInt16(const CString& key, UInt16 value)
{
    setUInt64(key, value);
}

void CDictionaryArchiveImplementation::setUInt32(const CString& key, UInt32 value)
{
    setUInt64(key, value);
}

void CDictionaryArchiveImplementation::setUInt64(const CString& key, UInt64 value)
{
    setEntry(key, [&](UInt64& index) { return mArchive.addInteger(value, index); });
}

void CDictionaryArchiveImplementation::setValue(const CString& key, const void* value)
{
}

void CDictionaryArchiveImplementation::addFrom(const CDictionaryImplementation& other)
{
    AssertFailIf(mArchive.isReading());

    // The cast is not checked, so the caller may pass only a dictionary of this kind.
    const auto& archived = static_cast<const CDictionaryArchiveImplementation&>(other);
    // References are indexes into one archive and mean nothing in another, so a dictionary of a
    // different archive has to be copied value by value.
    if (&archived.mArchive != &mArchive) {
        copyEntriesFrom(other);
        return;
    }
    // Taken first: the other may be this dictionary.
    std::vector<UInt8> keyReferences = archived.mKeyReferences, valueReferences = archived.mValueReferences;
    // Inserting can move the vector's storage, which would invalidate iterators into that same
    // vector; hence the separate copies. Keys and values are appended in the same order, so the
    // pairs stay aligned.
    mKeyReferences.insert(mKeyReferences.end(), keyReferences.begin(), keyReferences.end());
    mValueReferences.insert(mValueReferences.end(), valueReferences.begin(), valueReferences.end());
}

CDictionaryImplementation* CDictionaryArchiveImplementation::copy() const
{
    CDictionaryArchiveImplementation* copy = new CDictionaryArchiveImplementation(mArchive, mDepth);
    copy->mKeyReferences = mKeyReferences;
    copy->mValueReferences = mValueReferences;
    copy->mEntries = mEntries;
    // The flag has to travel with the entries, because fill does not run on the copy and find
    // relies on it. The search position stays at 0, a valid start for any list.
    copy->mHasRepeatedKeys = mHasRepeatedKeys;

    return copy;
}

// Depends on the archive's mode alone, so every dictionary of one archive gives the same answer.
bool CDictionaryArchiveImplementation::isMutable() const
{
    return !mArchive.isReading();
}
