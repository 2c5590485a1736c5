/*
 * Turns a binary property list into CDictionary views that decode on demand. dictionaryFrom checks
 * size, header and trailer, then builds one reference-counted CBPLDataSource, whose constructor
 * reads the offsets and decodes the strings; sMakeView wraps a dictionary's references in an
 * SViewRecord that CDictionary reaches through callbacks. A lookup goes through sGetValue to
 * sParseValue, and nested dictionaries become further views on the same data source. The views
 * share one read position, so readMarker must come right before the reads that rely on it. They
 * also share the decode budget and the set of entered containers, so the order of lookups can
 * decide which reference gets a container.
 */
#include "CBinaryPropertyList.h"

#include "CArray.h"
#include "CByteParceller.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "TBinaryPropertyListDecoder.h"
#include "TReferenceCountable.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Layout = Host::CBinaryPropertyListLayout;

constexpr UInt32 kHeaderSize = Layout::kHeaderSize;
constexpr UInt32 kTrailerSize = Layout::kTrailerSize;

// A function-local static, built on first use, so sRegistration can ask for it during static
// initialization whatever the order of the globals.
const CData& sGetHeader()
{
    static const CData sHeader(Layout::kHeader, kHeaderSize);
    return sHeader;
}

// Its one instance registers the error's message before main runs, and builds the header constant
// at the same time.
struct SRegistration {
    SRegistration()
    {
        CErrorRegistry::registerMessage(kBinaryPropertyListUnknownFormatError,
                CString("binary property list has unknown format"));
        (void) sGetHeader();
    }
} sRegistration;

void sLog(SError error, const char* when, const char* operation, UInt32 line)
{
    logErrorCode(error, CString(when), __FILE__, operation, line);
}

// The bytes of the list through the parceller, read when asked for; the last failed read's error is kept.
struct SParcelledBytes {
    // The caller owns buffer, which must have room for count bytes. The result is buffer itself or
    // null, so a caller tests the pointer while mError keeps the reason until conclude collects
    // it.
    const UInt8* get(UInt64 position, UInt64 count, UInt8* buffer)
    {
        mError = mParceller.setPos(0, (SInt64) position);
        if (mError == kNoError)
            mError = mParceller.readData(buffer, count);

        return (mError == kNoError) ? buffer : nullptr;
    }

    CByteParceller mParceller;
    SError mError;
};

using TDecoder = Host::TBinaryPropertyListDecoder<SParcelledBytes>;

} // namespace

// Shared by the top-level view and every nested view: the bytes, the object table and the decoded strings (one
// per offset, shared by the indexes that name it), and what has been decoded so far.
class CBPLDataSource : public TReferenceCountable<CBPLDataSource> {
public:
    // The decoder has taken the list's trailer.
    CBPLDataSource(const TDecoder& decoder, UInt64* decodedByteCount) :
        mDecoder(decoder), mSize(decoder.getSize()), mLastError(kNoError),
        mReferenceSize(decoder.getTrailer().mReferenceWidth), mObjectCount(decoder.getTrailer().mObjectCount),
        mObjectPositions(mObjectCount, 0), mStrings(mObjectCount, nullptr), mDecodedByteCountOut(decodedByteCount)
    {
        // Maps an offset to the string first decoded there. With offsets 8, 20, 8, index 2 finds
        // offset 8 already present and takes index 0's string without decoding or charging it
        // again.
        std::unordered_map<UInt64, const CString*> stringsByPosition;
        for (UInt64 i = 0; i < mObjectCount; i++) {
            if (!conclude(mDecoder.readOffset(i, mObjectPositions[i]), "reading objects", "readValue", __LINE__))
                continue;
            // The null goes in before the object is looked at, so an offset that holds no string,
            // or one that failed to decode, is remembered too and its aliases stay null without
            // another read.
            auto [found, isNew] = stringsByPosition.try_emplace(mObjectPositions[i], nullptr);
            if (!isNew) {
                mStrings[i] = found->second;
                continue;
            }
            UInt64 count;
            // Besides giving the kind, this leaves mPosition at the object's content, which is
            // where readString starts.
            TOptional<UInt8> marker = readMarker(i, count);
            bool isString = marker.hasValue() &&
                    ((*marker == Layout::kKindASCIIString) || (*marker == Layout::kKindUTF16String));
            if (!isString)
                continue;
            std::unique_ptr<CString> string = readString(*marker, count);
            if (string != nullptr) {
                // The vector holds pointers, so its growth moves those and not the strings: the
                // raw pointers in mStrings and in the map stay valid.
                mDecodedStrings.push_back(std::move(string));
                mStrings[i] = found->second = mDecodedStrings.back().get();
            }
        }
    }

    UInt64 getObjectCount() const { return mObjectCount; }
    UInt32 getReferenceSize() const { return mReferenceSize; }
    SError getLastError() const { return mLastError; }
    bool hasPassedDecodeLimit() const { return mHasPassedDecodeLimit; }
    // Null for objects that are not strings.
    const CString* getString(UInt64 objectIndex) const
    {
        return (objectIndex < mObjectCount) ? mStrings[objectIndex] : nullptr;
    }

    // Kept per decoded string: a long key named by many entries is hashed once.
    UInt32 getHash(const CString& string)
    {
        // The key is the string's address, not its text. That works for strings from getString,
        // which live as long as this object and are shared by aliases; a temporary string must not
        // be passed.
        auto [found, isNew] = mHashes.try_emplace(&string, 0);
        if (isNew)
            found->second = getHashValue(string);

        return found->second;
    }

    // Each container, by its offset, is viewed at most once: a list that refers to one twice, or to one inside
    // itself, would multiply its contents or never end.
    bool enterContainer(UInt64 objectIndex)
    {
        // insert reports false for an offset already in the set, so two indexes that name the same
        // offset count as one container. Nothing is taken out again: a container stays entered
        // even if making its value fails later. The read position is not touched.
        if ((objectIndex < mObjectCount) && mEnteredContainers.insert(mObjectPositions[objectIndex]).second)
            return true;

        return fail(kBinaryPropertyListUnknownFormatError, "entering container", "enterContainer", __LINE__);
    }

    // Positions the reader just past the marker (and its count); none when it cannot be read.
    TOptional<UInt8> readMarker(UInt64 objectIndex, UInt64& count)
    {
        // Set first, so the caller has a defined count on the failing paths and for the kinds
        // without one.
        count = 0;
        if (objectIndex >= mObjectCount) {
            fail(kBinaryPropertyListUnknownFormatError, "reading marker", "readData", __LINE__);
            return TOptional<UInt8>();
        }
        Host::SBinaryPropertyListObjectHeader header;
        if (!conclude(mDecoder.readHeader(mObjectPositions[objectIndex], header), "reading marker", "readMarker",
                __LINE__))
            return TOptional<UInt8>();
        // From here on readValue, readReferences and readData continue at this object's content,
        // until the next readMarker moves the position.
        mPosition = header.mContentStart;
        // Null, booleans, integers, reals and dates have no count: they come whole, so that a 16-byte integer
        // is not taken for a 1-byte one.
        if (header.mMarker < Layout::kKindData)
            return TOptional<UInt8>(header.mMarker);
        count = header.mCount;

        // In the format a marker 0xD3 is a dictionary of three entries: it comes back as
        // kKindDictionary, with 3 in count.
        return TOptional<UInt8>(Layout::getKind(header.mMarker));
    }

    // Big-endian, into the low end of 64 bits; 0 when the bytes cannot be read.
    UInt64 readValue(UInt32 width, const char* when)
    {
        // The position moves on only after a successful read. As 0 is also a valid value, a caller
        // that must tell the two apart looks at getLastError, as sParseValue does.
        UInt64 value = 0;
        if (!conclude(mDecoder.readUnsigned(mPosition, width, value), when, "readValue", __LINE__))
            return 0;
        mPosition += width;

        return value;
    }

    // The references of count entries (perEntry each) at the current position; false when they are not all inside
    // the data and the table.
    bool readReferences(UInt64 count, UInt32 perEntry, std::vector<UInt64>& references)
    {
        // Checked before any product: a count may claim up to 2^64 entries.
        UInt64 entrySize = (UInt64) perEntry * mReferenceSize;
        // The division bounds count without a product that could wrap. For a dictionary (perEntry
        // 2) with 2-byte references, entrySize is 4, so 100 bytes of data admit a count of at most
        // 25; hasBytes then checks the actual position.
        if ((count > mSize / entrySize) || !mDecoder.hasBytes(mPosition, count, entrySize))
            return fail(kEndOfDataError, "reading index", "readValue", __LINE__);
        // Charged before the vector grows, so a container over the budget allocates nothing here.
        if (!decode(count * entrySize))
            return false;
        references.resize(count * perEntry);
        for (UInt64& reference : references) {
            reference = readValue(mReferenceSize, "reading index");
            // A reference is an index into the object table, so it must be below mObjectCount. One
            // bad reference refuses the whole container.
            if (reference >= mObjectCount)
                return fail(kBinaryPropertyListUnknownFormatError, "reading index", "readValue", __LINE__);
        }

        return true;
    }

    bool readData(void* bytes, UInt64 count, const char* when)
    {
        // A count of 0 never reaches the source, so bytes may then be null, as the data() of an
        // empty vector can be.
        bool isRead = mDecoder.hasBytes(mPosition, count, 1) &&
                ((count == 0) || (mDecoder.getSource().get(mPosition, count, static_cast<UInt8*>(bytes)) != nullptr));
        if (!conclude(isRead, when, "readData", __LINE__))
            return false;
        mPosition += count;

        return true;
    }

private:
    // Takes byteCount from what the list may decode: kDecodedBytesPerByte times its size.
    bool decode(UInt64 byteCount)
    {
        // The subtraction cannot wrap, because each amount added earlier passed this same test.
        // Data of 100 bytes may decode 800: with 790 taken, 10 more pass and 11 are refused. A
        // refused amount is not added, so a smaller request can still succeed afterwards.
        if (byteCount > mSize * CBinaryPropertyList::kDecodedBytesPerByte - mDecodedByteCount) {
            // Set once and never cleared: mLastError is overwritten by the next successful read,
            // so it could not tell dictionaryFrom about this after the constructor has finished.
            mHasPassedDecodeLimit = true;
            return fail(kBinaryPropertyListUnknownFormatError, "decoding objects", "decode", __LINE__);
        }
        mDecodedByteCount += byteCount;
        if (mDecodedByteCountOut != nullptr)
            *mDecodedByteCountOut = mDecodedByteCount;

        return true;
    }

    // Returns false in every case, so that callers can record, log and leave in one statement.
    bool fail(SError error, const char* when, const char* operation, UInt32 line)
    {
        mLastError = error;
        sLog(error, when, operation, line);

        return false;
    }

    // The outcome of a read through the decoder: the source's error when it failed, an end of data when the bytes
    // lie outside the objects (the trailer is not object data).
    bool conclude(bool isRead, const char* when, const char* operation, UInt32 line)
    {
        // Taken by reference because it is cleared below: an error left behind would be blamed for
        // a later read that failed on its bounds without reaching the source.
        SError& sourceError = mDecoder.getSource().mError;
        SError error = isRead ? kNoError : (sourceError != kNoError) ? sourceError : kEndOfDataError;
        sourceError = kNoError;
        if (!isRead)
            return fail(error, when, operation, line);
        // A success wipes the earlier error, so getLastError speaks of the latest outcome and not
        // of the whole history.
        mLastError = kNoError;

        return true;
    }

    std::unique_ptr<CString> readString(UInt8 marker, UInt64 count)
    {
        // count is in units, not bytes: a UTF-16 string of 5 units takes 10 bytes.
        UInt64 unitSize = (marker == Layout::kKindASCIIString) ? 1 : 2;
        // Keeps count * unitSize, used below for the budget and the read, from wrapping. Like the
        // other failures here it gives null, and the object then counts as having no string.
        if (count > mSize / unitSize)
            return nullptr;
        if (!mDecoder.hasBytes(mPosition, count, unitSize)) {
            fail(kEndOfDataError, "reading objects", "readData", __LINE__);
            return nullptr;
        }
        // Comes before the vectors are allocated, so a string past the budget costs no memory.
        if (!decode(count * unitSize))
            return nullptr;
        if (marker == Layout::kKindASCIIString) {
            std::vector<char> bytes(count);
            if (!readData(bytes.data(), count, "reading objects"))
                return nullptr;
            // data() of an empty vector may be null, so an empty string is built from a literal
            // instead.
            return std::make_unique<CString>(bytes.empty() ? "" : bytes.data(), (SInt32) count,
                    CString::kEncodingASCII);
        }

        std::vector<UInt16> units(count);
        // The units are filled with the bytes as they lie in the list, big-endian; nothing is
        // swapped here, and the encoding passed to CString says so.
        if (!readData(units.data(), count * 2, "reading objects"))
            return nullptr;
        return units.empty() ? std::make_unique<CString>() :
                std::make_unique<CString>(units.data(), (UInt32) count, CString::kEncodingUTF16BE);
    }

    TDecoder mDecoder;
    UInt64 mSize;
    // The one read position, shared by all views: set by readMarker, moved on by readValue and
    // readData.
    UInt64 mPosition = 0;
    SError mLastError;
    UInt32 mReferenceSize;
    // Must stay declared before the two vectors below: members are initialized in order of
    // declaration, and both take their length from it.
    UInt64 mObjectCount;
    std::vector<UInt64> mObjectPositions;
    std::vector<const CString*> mStrings;
    // Owns the strings that mStrings points to and that mHashes uses as keys.
    std::vector<std::unique_ptr<CString>> mDecodedStrings;
    std::unordered_set<UInt64> mEnteredContainers;
    std::unordered_map<const CString*, UInt32> mHashes;
    UInt64 mDecodedByteCount = 0;
    bool mHasPassedDecodeLimit = false;
    UInt64* mDecodedByteCountOut;
};

namespace {

CDictionary sMakeView(CBPLDataSource& dataSource, UInt64 count);

// The context of one read-only view.
struct SViewRecord {
    // The reference taken here keeps the data source alive for as long as this view exists, after
    // dictionaryFrom has dropped its own.
    SViewRecord(CBPLDataSource& dataSource) : mDataSource(*dataSource.addReference()) {}
    ~SViewRecord()
    {
        // An entry is null when it was never looked up or when no value could be made of it.
        for (SDictionaryValue* value : mValues)
            if (value != nullptr)
                sDispose(*value);
        mDataSource.removeReference();
    }
    // A copy would delete the values, and drop the data source's reference, a second time.
    SViewRecord(const SViewRecord&) = delete;
    SViewRecord& operator=(const SViewRecord&) = delete;

    static void sDispose(SDictionaryValue& value)
    {
        // The type tells which member holds a pointer to delete; numbers and booleans own nothing
        // beyond the value itself.
        switch (value.mType) {
            case SDictionaryValue::kString: delete value.mValue.mString; break;
            case SDictionaryValue::kDictionary: delete value.mValue.mDictionary; break;
            case SDictionaryValue::kArrayOfStrings: delete value.mValue.mArrayOfStrings; break;
            case SDictionaryValue::kArrayOfDictionaries: delete value.mValue.mArrayOfDictionaries; break;
            default: break;
        }
        delete &value;
    }

    CBPLDataSource& mDataSource;
    // The four vectors run in parallel: index i is the same entry in each, and they have the same
    // length.
    std::vector<UInt32> mKeyHashes;
    // Null for a key that is not a string: it matches nothing.
    std::vector<const CString*> mKeys;
    std::vector<UInt64> mValueReferences;
    std::vector<SDictionaryValue*> mValues;
};

// Only the type is set. The caller must fill the matching member before the value is handed on,
// since sDispose deletes the pointer that the type names.
SDictionaryValue* sMakeValue(SDictionaryValue::EType type)
{
    SDictionaryValue* value = new SDictionaryValue;
    value->mType = type;

    return value;
}

// Takes the bits as they are rather than converting the number: 0x3F800000 becomes 1.0, where a
// cast would give 1065353216. The 4-byte case narrows first, so that memcpy copies the low half on
// a host of either byte order.
template <typename T> T sReadBits(CBPLDataSource& dataSource, const char* when)
{
    UInt64 bits = dataSource.readValue(sizeof(T), when);
    if constexpr (sizeof(T) == 4) {
        UInt32 narrow = (UInt32) bits;
        T value;
        std::memcpy(&value, &narrow, sizeof(value));
        return value;
    } else {
        T value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
}

// Every element must be of the first one's kind.
SDictionaryValue* sParseArray(CBPLDataSource& dataSource, UInt64 count)
{
    // All references are read before any element is visited, because visiting one moves the shared
    // read position. An empty array has no first element to set its kind and gives null.
    std::vector<UInt64> references;
    if ((count == 0) || !dataSource.readReferences(count, 1, references))
        return nullptr;

    UInt64 elementCount;
    TOptional<UInt8> firstMarker = dataSource.readMarker(references[0], elementCount);
    if (firstMarker.hasValue() && (*firstMarker == Layout::kKindDictionary)) {
        TNArray<CDictionary> dictionaries;
        for (UInt64 reference : references) {
            // Read again for each element, the first included: sMakeView needs the position just
            // past this element's marker, and this element's own count.
            TOptional<UInt8> marker = dataSource.readMarker(reference, elementCount);
            if (!marker.hasValue() || (*marker != Layout::kKindDictionary) || !dataSource.enterContainer(reference))
                return nullptr;
            dictionaries.add(sMakeView(dataSource, elementCount));
        }
        SDictionaryValue* value = sMakeValue(SDictionaryValue::kArrayOfDictionaries);
        value->mValue.mArrayOfDictionaries = new TNArray<CDictionary>(dictionaries);
        return value;
    }

    // Anything that does not start with a dictionary must consist of strings; one element without
    // a decoded string makes the whole array null.
    TNArray<CString> strings;
    for (UInt64 reference : references) {
        const CString* string = dataSource.getString(reference);
        if (string == nullptr)
            return nullptr;
        strings.add(*string);
    }
    SDictionaryValue* value = sMakeValue(SDictionaryValue::kArrayOfStrings);
    value->mValue.mArrayOfStrings = new TNArray<CString>(strings);

    return value;
}

// Null for objects of kinds the reader does not make values of.
SDictionaryValue* sParseValue(CBPLDataSource& dataSource, UInt64 objectIndex)
{
    // Strings come from the table, without moving the read position. One that could not be decoded
    // goes on to the switch, which has no case for its kind, and so ends as null.
    const CString* string = dataSource.getString(objectIndex);
    if (string != nullptr) {
        SDictionaryValue* value = sMakeValue(SDictionaryValue::kString);
        value->mValue.mString = new CString(*string);
        return value;
    }

    UInt64 count;
    TOptional<UInt8> marker = dataSource.readMarker(objectIndex, count);
    bool isContainer = marker.hasValue() && ((*marker == Layout::kKindDictionary) || (*marker == Layout::kKindArray));
    // Entered before the contents are read, so that a reference from inside the container back to
    // it is refused. The position stays where readMarker left it.
    if (!marker.hasValue() || (isContainer && !dataSource.enterContainer(objectIndex)))
        return nullptr;
    SDictionaryValue* value = nullptr;
    switch (*marker) {
        case Layout::kMarkerFalse:
        case Layout::kMarkerTrue:
            value = sMakeValue(SDictionaryValue::kBool);
            value->mValue.mBool = *marker == Layout::kMarkerTrue;
            break;
        case Layout::kMarkerInteger1:
            value = sMakeValue(SDictionaryValue::kSInt8);
            // readValue does not extend the sign; the cast to the signed type of the same width
            // does. The byte 0xFF arrives as 255 and becomes -1, and the wider integers work
            // alike.
            value->mValue.mSInt8 = (SInt8) dataSource.readValue(1, "reading integer, 1 byte");
            break;
        case Layout::kMarkerInteger2:
            value = sMakeValue(SDictionaryValue::kSInt16);
            value->mValue.mSInt16 = (SInt16) dataSource.readValue(2, "reading integer, 2 bytes");
            break;
        case Layout::kMarkerInteger4:
            value = sMakeValue(SDictionaryValue::kSInt32);
            value->mValue.mSInt32 = (SInt32) dataSource.readValue(4, "reading integer, 4 bytes");
            break;
        case Layout::kMarkerInteger8:
            value = sMakeValue(SDictionaryValue::kSInt64);
            value->mValue.mSInt64 = (SInt64) dataSource.readValue(8, "reading integer, 8 bytes");
            break;
        case Layout::kMarkerReal32:
            value = sMakeValue(SDictionaryValue::kFloat32);
            value->mValue.mFloat32 = sReadBits<Float32>(dataSource, "reading float32");
            break;
        case Layout::kMarkerReal64:
            value = sMakeValue(SDictionaryValue::kFloat64);
            value->mValue.mFloat64 = sReadBits<Float64>(dataSource, "reading float64");
            break;
        case Layout::kKindDictionary:
            value = sMakeValue(SDictionaryValue::kDictionary);
            value->mValue.mDictionary = new CDictionary(sMakeView(dataSource, count));
            break;
        case Layout::kKindArray:
            value = sParseArray(dataSource, count);
            break;
    }

    // A number whose bytes cannot be read has no value, rather than a made-up 0.
    if ((value != nullptr) && (dataSource.getLastError() != kNoError)) {
        SViewRecord::sDispose(*value);
        return nullptr;
    }

    return value;
}

// Entries whose key is not a string are counted too, although no lookup can match them.
UInt32 sGetKeyCount(void* context)
{
    return (UInt32) static_cast<SViewRecord*>(context)->mKeys.size();
}

void sGetValue(const SDictionaryValue*& value, const CString& key, void* context)
{
    SViewRecord& record = *static_cast<SViewRecord*>(context);
    // Comparing hashes first spares most string comparisons; equal hashes still need the
    // comparison, as different keys may share one. The null test matters because a key that is not
    // a string has hash 0, which a real key could have as well.
    UInt32 hash = getHashValue(key);
    value = nullptr;
    for (size_t i = 0; i < record.mKeys.size(); i++) {
        if ((record.mKeyHashes[i] != hash) || (record.mKeys[i] == nullptr) || !(*record.mKeys[i] == key))
            continue;
        // The record keeps ownership of what it makes, and later lookups get the same pointer. A
        // null result looks like a value not yet made, so it is tried again at the next lookup.
        if (record.mValues[i] == nullptr)
            record.mValues[i] = sParseValue(record.mDataSource, record.mValueReferences[i]);
        value = record.mValues[i];
        // With duplicate keys the first entry wins.
        return;
    }
}

void sDisposeView(void* context)
{
    delete static_cast<SViewRecord*>(context);
}

// The reader stands just past the dictionary's marker. A dictionary whose references cannot all be read is empty.
CDictionary sMakeView(CBPLDataSource& dataSource, UInt64 count)
{
    SViewRecord* record = new SViewRecord(dataSource);
    std::vector<UInt64> references;
    // If this fails, the vectors stay empty and the view reports no keys.
    if (dataSource.readReferences(count, 2, references)) {
        record->mKeys.resize(count);
        record->mKeyHashes.resize(count);
        // The key references come first, then those of the values: with count 3 the list is k0 k1
        // k2 v0 v1 v2, so entry i has its value at 3 + i.
        record->mValueReferences.assign(references.begin() + (ptrdiff_t) count, references.end());
        record->mValues.assign(count, nullptr);
        for (UInt64 i = 0; i < count; i++) {
            record->mKeys[i] = dataSource.getString(references[i]);
            record->mKeyHashes[i] = (record->mKeys[i] != nullptr) ? dataSource.getHash(*record->mKeys[i]) : 0;
        }
    }

    return CDictionary(CDictionary::SProcs{sGetKeyCount, sGetValue, sDisposeView, record});
}

// Sets the error, logs it and gives the empty dictionary, so each check in dictionaryFrom can
// leave in one statement; line is the caller's, so the log points at the check that failed.
CDictionary sFail(SError error, SError& errorOut, const char* when, UInt32 line)
{
    errorOut = error;
    sLog(error, when, "dictionaryFrom", line);

    return CDictionary();
}

} // namespace

CDictionary CBinaryPropertyList::dictionaryFrom(const CByteParceller& parceller, SError& error,
        UInt64* decodedByteCount)
{
    if (decodedByteCount != nullptr)
        *decodedByteCount = 0;
    error = kNoError;
    UInt64 size = parceller.getSize();
    // Also keeps size - kTrailerSize below from wrapping.
    if (size < kHeaderSize + kTrailerSize)
        return sFail(kBinaryPropertyListUnknownFormatError, error, "checking data source size", __LINE__);
    UInt8 header[kHeaderSize];
    SError readError = parceller.readData(header, kHeaderSize);
    if (readError != kNoError)
        return sFail(readError, error, "reading header", __LINE__);
    if (!(CData(header, kHeaderSize, false) == sGetHeader()))
        return sFail(kBinaryPropertyListUnknownFormatError, error, "validating header", __LINE__);

    // From the start: the data sources do not agree on the sign of an offset from the end.
    readError = parceller.setPos(0, (SInt64) (size - kTrailerSize));
    if (readError != kNoError)
        return sFail(readError, error, "positiong data source to read trailer", __LINE__);
    UInt8 trailer[kTrailerSize];
    readError = parceller.readData(trailer, kTrailerSize);
    if (readError != kNoError)
        return sFail(readError, error, "reading trailer", __LINE__);

    // Objects may lie anywhere between the header and the trailer, and a count's marker only tells its width.
    TDecoder decoder(SParcelledBytes{parceller, kNoError}, size,
            Host::SBinaryPropertyListTrailer::kObjectsBeforeTrailer, TDecoder::kCountMarkersOfAnyKind);
    if (!decoder.readTrailer(trailer))
        return sFail(kBinaryPropertyListUnknownFormatError, error, "validating trailer", __LINE__);

    UInt64 topObject = decoder.getTrailer().mTopObject;
    // This function's own reference must be dropped on every way out below; the views add theirs.
    CBPLDataSource* dataSource = new CBPLDataSource(decoder, decodedByteCount);
    // The constructor cannot return a failure, hence the flag. Without this test, keys past the
    // budget would silently look absent.
    if (dataSource->hasPassedDecodeLimit()) {
        dataSource->removeReference();
        return sFail(kBinaryPropertyListUnknownFormatError, error, "decoding strings", __LINE__);
    }
    UInt64 count;
    TOptional<UInt8> marker = dataSource->readMarker(topObject, count);
    // Entering the top object as well makes a nested reference back to it fail instead of starting
    // an endless chain of views.
    if (!marker.hasValue() || (*marker != Layout::kKindDictionary) || !dataSource->enterContainer(topObject)) {
        dataSource->removeReference();
        return sFail(kBinaryPropertyListUnknownFormatError, error, "top object is not a dictionary", __LINE__);
    }
    CDictionary dictionary = sMakeView(*dataSource, count);
    // Only now, when the view's record holds a reference of its own; earlier, the data source
    // could go away under it.
    dataSource->removeReference();

    return dictionary;
}
