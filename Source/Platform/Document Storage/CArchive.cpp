#include "CArchive.h"

#include "Assertions.h"
#include "CArrayArchiveImplementation.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryX.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CNumber.h"
#include "CString.h"
#include "CText.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr UInt64 kHeaderSize = 8;
constexpr UInt64 kTrailerSize = 32;
const char kHeader[] = "bplist00";

enum : UInt8 {
    kMarkerFalse = 0x08,
    kMarkerTrue = 0x09,
    kMarkerInteger = 0x10,
    kMarkerReal32 = 0x22,
    kMarkerReal64 = 0x23,
    kKindData = 0x40,
    kKindASCIIString = 0x50,
    kKindUTF16String = 0x60,
    kKindArray = 0xA0,
    kKindDictionary = 0xD0,
};

// The number of bytes (1 to 8) that hold the value.
UInt32 sGetByteWidth(UInt64 value)
{
    UInt32 width = 1;
    while ((width < 8) && ((value >> (8 * width)) != 0))
        width++;

    return width;
}

UInt64 sReadBigEndian(const UInt8* bytes, UInt32 width)
{
    UInt64 value = 0;
    for (UInt32 i = 0; i < width; i++)
        value = (value << 8) | bytes[i];

    return value;
}

void sAppendBigEndian(std::vector<UInt8>& bytes, UInt64 value, UInt32 width)
{
    for (UInt32 i = width; i > 0; i--)
        bytes.push_back((UInt8) (value >> (8 * (i - 1))));
}

// Marker 0x10 to 0x13 and 1, 2, 4 or 8 bytes: the smallest that holds the value.
void sAppendInteger(std::vector<UInt8>& bytes, UInt64 value)
{
    UInt32 width = std::bit_ceil(sGetByteWidth(value));
    bytes.push_back((UInt8) (kMarkerInteger | std::countr_zero(width)));
    sAppendBigEndian(bytes, value, width);
}

// Counts up to 14 go into the marker's low four bits; larger ones follow it as an integer.
void sAppendMarker(std::vector<UInt8>& bytes, UInt8 kind, UInt64 count)
{
    bytes.push_back((UInt8) (kind | ((count < 15) ? count : 15)));
    if (count >= 15)
        sAppendInteger(bytes, count);
}

bool sIsContainer(UInt8 marker)
{
    return ((marker & 0xF0) == kKindArray) || ((marker & 0xF0) == kKindDictionary);
}

CString* sCreateString(const char16_t* units, UInt32 count)
{
    const Host::CText* text = Host::CText::createWithUnits(units, count);
    CString* string = new CString(text);
    text->release();

    return string;
}

struct SObjectHeader {
    UInt8 mMarker;
    UInt64 mCount;
    const UInt8* mContent;
};

} // namespace

struct CArchiveInternals {
    bool mIsReading;
    UInt32 mOptions = 0;
    const CData* mReadData = nullptr;
    CData* mWriteData = nullptr;
    std::unique_ptr<CFileX> mFile;
    UInt32 mReferenceWidth = 0;

    // Reading: the loaded bytes, the trailer, and per object its start and its decoded text.
    const UInt8* mBytes = nullptr;
    UInt64 mSize = 0;
    const UInt8* mObjectsEnd = nullptr;
    UInt32 mOffsetWidth = 0;
    UInt64 mObjectCount = 0;
    UInt64 mTopObject = 0;
    UInt64 mOffsetTableOffset = 0;
    std::vector<const UInt8*> mObjectStarts;
    // By object index; indexes of one offset share the text, decoded once.
    std::vector<const CString*> mStrings;
    std::vector<std::unique_ptr<CString>> mDecodedStrings;
    UInt64 mDecodedByteCount = 0;

    // Writing: every text written so far, the offset of every object, and the first failure.
    std::unordered_map<std::u16string, UInt64> mStringIndex;
    std::vector<UInt64> mObjectOffsets;
    UInt64 mOutputLength = 0;
    UInt64 mMaximumObjectCount = 0;
    SError mWriteError = kNoError;
    std::vector<UInt8> mScratch;

    CArchiveInternals(bool isReading) : mIsReading(isReading) {}

    // MARK: Reading

    bool readHeader(const UInt8* object, SObjectHeader& header) const;
    bool readReference(const UInt8* at, UInt64& index) const
    {
        index = sReadBigEndian(at, mReferenceWidth);
        return index < mObjectCount;
    }
    bool hasBytes(const UInt8* start, UInt64 count, UInt64 unitSize) const
    {
        return (start <= mObjectsEnd) && (count <= (UInt64) (mObjectsEnd - start) / unitSize);
    }
    // Takes count units of contents from what the list may decode: kDecodedBytesPerByte times its size.
    bool decode(const UInt8* start, UInt64 count, UInt64 unitSize)
    {
        if (!hasBytes(start, count, unitSize) ||
                (count * unitSize > mSize * CArchive::kDecodedBytesPerByte - mDecodedByteCount))
            return false;
        mDecodedByteCount += count * unitSize;

        return true;
    }
    SError load();
    SError checkTrailer();
    bool findObjects();
    bool checkContainers();

    // MARK: Writing

    SError write(const void* bytes, size_t length);
    SError write(const std::vector<UInt8>& bytes) { return write(bytes.data(), bytes.size()); }
    SError addObject(UInt64& index);
    void setReferenceWidth(UInt32 widthCode)
    {
        AssertFailUnless(widthCode <= 3);
        mReferenceWidth = widthCode + 1;
        mMaximumObjectCount = 1ULL << (8 * mReferenceWidth);
    }
};

// MARK: - Reading

// Objects lie between the header and the offset table: a count and its contents must fit there.
bool CArchiveInternals::readHeader(const UInt8* object, SObjectHeader& header) const
{
    if (object == nullptr)
        return false;

    header.mMarker = object[0];
    header.mCount = object[0] & 0x0F;
    header.mContent = object + 1;
    if (header.mCount != 15)
        return true;

    // The count follows as an integer object.
    if (!hasBytes(header.mContent, 1, 1) || ((header.mContent[0] & 0xF0) != kMarkerInteger) ||
            ((header.mContent[0] & 0x0F) > 3))
        return false;
    UInt32 width = 1u << (header.mContent[0] & 0x0F);
    if (!hasBytes(header.mContent + 1, width, 1))
        return false;
    header.mCount = sReadBigEndian(header.mContent + 1, width);
    header.mContent += 1 + width;

    return true;
}

SError CArchiveInternals::load()
{
    if (mReadData != nullptr) {
        mBytes = static_cast<const UInt8*>(mReadData->getBytePtr());
        mSize = mReadData->getSize();
        return kNoError;
    }

    SError error = mFile->open(CFileX::kOpenModeReadLocked);
    if (error != kNoError)
        return error;
    mSize = mFile->getSize();
    mBytes = static_cast<const UInt8*>(mFile->map(0, mSize, &error));

    return (mBytes != nullptr) ? kNoError : kParameterError;
}

SError CArchiveInternals::checkTrailer()
{
    const UInt8* trailer = mBytes + mSize - kTrailerSize;
    mOffsetWidth = trailer[6];
    mReferenceWidth = trailer[7];
    mObjectCount = sReadBigEndian(trailer + 8, 8);
    mTopObject = sReadBigEndian(trailer + 16, 8);
    mOffsetTableOffset = sReadBigEndian(trailer + 24, 8);

    // At least one object byte lies before the offset table, and the table ends at the trailer.
    UInt64 trailerStart = mSize - kTrailerSize;
    bool isValid = (mOffsetWidth >= 1) && (mOffsetWidth <= 8) && (mReferenceWidth >= 1) && (mReferenceWidth <= 8) &&
            (mObjectCount >= 1) && (mTopObject < mObjectCount) && (mOffsetTableOffset > kHeaderSize) &&
            (mOffsetTableOffset <= trailerStart) &&
            (mObjectCount <= (trailerStart - mOffsetTableOffset) / mOffsetWidth);
    if (!isValid)
        return kArchiveUnknownFormatError;
    mObjectsEnd = mBytes + mOffsetTableOffset;

    return kNoError;
}

// Every object starts between the header and the offset table; every string object is decoded now, once per
// offset.
bool CArchiveInternals::findObjects()
{
    mObjectStarts.resize(mObjectCount);
    mStrings.assign(mObjectCount, nullptr);
    std::unordered_map<UInt64, const CString*> stringsByOffset;
    std::vector<char16_t> units;
    for (UInt64 index = 0; index < mObjectCount; index++) {
        UInt64 offset = sReadBigEndian(mBytes + mOffsetTableOffset + index * mOffsetWidth, mOffsetWidth);
        if ((offset < kHeaderSize) || (offset >= mOffsetTableOffset))
            return false;
        const UInt8* start = mBytes + offset;
        mObjectStarts[index] = start;

        UInt8 kind = start[0] & 0xF0;
        if ((kind != kKindASCIIString) && (kind != kKindUTF16String))
            continue;
        auto [found, isNew] = stringsByOffset.try_emplace(offset, nullptr);
        if (!isNew) {
            mStrings[index] = found->second;
            continue;
        }
        SObjectHeader header;
        UInt64 unitSize = (kind == kKindASCIIString) ? 1 : 2;
        if (!readHeader(start, header) || (header.mCount > 0xFFFFFFFF) ||
                !decode(header.mContent, header.mCount, unitSize))
            return false;

        units.resize(header.mCount);
        bool isASCII = true;
        for (UInt64 i = 0; i < header.mCount; i++) {
            const UInt8* unit = header.mContent + i * unitSize;
            units[i] = (unitSize == 1) ? unit[0] : (char16_t) ((unit[0] << 8) | unit[1]);
            isASCII = isASCII && (units[i] < 0x80);
        }
        // Bytes above 0x7F in an ASCII object decode as the ASCII text constructor decodes them.
        mDecodedStrings.emplace_back(((unitSize == 2) || isASCII) ?
                sCreateString(units.data(), (UInt32) header.mCount) :
                new CString((const char*) header.mContent, (SInt32) header.mCount, CString::kEncodingASCII));
        mStrings[index] = found->second = mDecodedStrings.back().get();
    }

    return true;
}

// References must point into the table, and every container (by its offset, whatever index names it) is referred
// to at most once and the top object not at all, so what is reachable from the top is a tree. Each container is
// checked once, however many indexes name it.
bool CArchiveInternals::checkContainers()
{
    std::vector<bool> isChecked(mOffsetTableOffset, false), isReferred(mOffsetTableOffset, false);
    isReferred[mObjectStarts[mTopObject] - mBytes] = true;
    for (UInt64 index = 0; index < mObjectCount; index++) {
        const UInt8* start = mObjectStarts[index];
        if (!sIsContainer(start[0]) || isChecked[start - mBytes])
            continue;
        isChecked[start - mBytes] = true;
        SObjectHeader header;
        UInt64 referenceCount = ((start[0] & 0xF0) == kKindDictionary) ? 2 : 1;
        if (!readHeader(start, header) || (header.mCount > 0xFFFFFFFF) ||
                !decode(header.mContent, header.mCount, referenceCount * mReferenceWidth))
            return false;
        for (UInt64 i = 0; i < referenceCount * header.mCount; i++) {
            UInt64 reference;
            if (!readReference(header.mContent + i * mReferenceWidth, reference))
                return false;
            const UInt8* referred = mObjectStarts[reference];
            if (!sIsContainer(referred[0]))
                continue;
            if (isReferred[referred - mBytes])
                return false;
            isReferred[referred - mBytes] = true;
        }
    }

    return (mObjectStarts[mTopObject][0] & 0xF0) == kKindDictionary;
}

CArchive::CArchive(const CData& data) : mInternals(new CArchiveInternals(true))
{
    registerErrorMessages();
    mInternals->mReadData = &data;
}

CArchive::CArchive(const CFileX& file) : mInternals(new CArchiveInternals(true))
{
    registerErrorMessages();
    mInternals->mFile = std::make_unique<CFileX>(file);
}

CArchive::CArchive(CData& data, UInt32 options, UInt32 widthCode) : mInternals(new CArchiveInternals(false))
{
    registerErrorMessages();
    mInternals->mOptions = options;
    mInternals->mWriteData = &data;
    mInternals->setReferenceWidth(widthCode);
}

CArchive::CArchive(const CFileX& file, UInt32 options, UInt32 widthCode) : mInternals(new CArchiveInternals(false))
{
    registerErrorMessages();
    mInternals->mOptions = options;
    mInternals->mFile = std::make_unique<CFileX>(file);
    mInternals->setReferenceWidth(widthCode);
}

CArchive::~CArchive() = default;

bool CArchive::isReading() const
{
    return mInternals->mIsReading;
}

UInt64 CArchive::getDecodedByteCount() const
{
    return mInternals->mDecodedByteCount;
}

void CArchive::registerErrorMessages()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        CErrorRegistry::registerMessage(kArchiveNotBigEnoughError, CString("archive not big enough"));
        CErrorRegistry::registerMessage(kArchiveUnknownFormatError, CString("archive has unknown format"));
        CErrorRegistry::registerMessage(kArchiveTooManyObjectsError, CString("archive has too many objects"));
    });
}

SError CArchive::openReadArchive(CDictionaryArchiveImplementation& root)
{
    CArchiveInternals& internals = *mInternals;
    SError error = internals.load();
    if (error != kNoError)
        return error;

    if (internals.mSize < kHeaderSize) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking format size"));
        return kArchiveUnknownFormatError;
    }
    if (std::memcmp(internals.mBytes, kHeader, kHeaderSize) != 0)
        return kArchiveUnknownFormatError;
    if (internals.mSize < kHeaderSize + kTrailerSize) {
        LogErrorCode(kArchiveNotBigEnoughError, CString("getting trailer"));
        return kArchiveNotBigEnoughError;
    }
    if (internals.checkTrailer() != kNoError) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking trailer"));
        return kArchiveUnknownFormatError;
    }
    if (!internals.findObjects() || !internals.checkContainers()) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking objects"));
        return kArchiveUnknownFormatError;
    }

    root.fill(internals.mObjectStarts[internals.mTopObject]);

    return kNoError;
}

bool CArchive::readDictionary(const UInt8* object, std::vector<SArchiveEntry>& entries) const
{
    const CArchiveInternals& internals = *mInternals;
    SObjectHeader header;
    entries.clear();
    if ((getValueType(object) != CDictionaryImplementation::kValueTypeDictionary) ||
            !internals.readHeader(object, header))
        return false;

    // Checked at open: the references fit and point into the table.
    UInt32 width = internals.mReferenceWidth;
    entries.reserve(header.mCount);
    for (UInt64 i = 0; i < header.mCount; i++) {
        UInt64 key, value;
        internals.readReference(header.mContent + i * width, key);
        internals.readReference(header.mContent + (header.mCount + i) * width, value);
        if (internals.mStrings[key] != nullptr)
            entries.push_back({internals.mStrings[key], {internals.mStrings[value], internals.mObjectStarts[value]}});
    }

    return true;
}

bool CArchive::readArray(const UInt8* object, std::vector<SArchiveItem>& items) const
{
    const CArchiveInternals& internals = *mInternals;
    SObjectHeader header;
    items.clear();
    if ((getValueType(object) != CDictionaryImplementation::kValueTypeArray) || !internals.readHeader(object, header))
        return false;

    items.reserve(header.mCount);
    for (UInt64 i = 0; i < header.mCount; i++) {
        UInt64 item;
        internals.readReference(header.mContent + i * internals.mReferenceWidth, item);
        items.push_back({internals.mStrings[item], internals.mObjectStarts[item]});
    }

    return true;
}

UInt32 CArchive::getValueType(const UInt8* object)
{
    if (object == nullptr)
        return CDictionaryImplementation::kValueTypeNone;

    UInt8 marker = object[0];
    if ((marker == kMarkerFalse) || (marker == kMarkerTrue))
        return CDictionaryImplementation::kValueTypeBool;
    if (((marker >= kMarkerInteger) && (marker <= kMarkerInteger + 3)) || (marker == kMarkerReal32) ||
            (marker == kMarkerReal64))
        return CDictionaryImplementation::kValueTypeNumber;

    switch (marker & 0xF0) {
        case kKindData:         return CDictionaryImplementation::kValueTypeData;
        case kKindASCIIString:
        case kKindUTF16String:  return CDictionaryImplementation::kValueTypeString;
        case kKindArray:        return CDictionaryImplementation::kValueTypeArray;
        case kKindDictionary:   return CDictionaryImplementation::kValueTypeDictionary;
        default:                return CDictionaryImplementation::kValueTypeNone;
    }
}

SInt32 CArchive::getItemType(const UInt8* object)
{
    switch (getValueType(object)) {
        case CDictionaryImplementation::kValueTypeArray:        return CArrayX::kItemTypeArray;
        case CDictionaryImplementation::kValueTypeData:         return CArrayX::kItemTypeData;
        case CDictionaryImplementation::kValueTypeDictionary:   return CArrayX::kItemTypeDictionary;
        case CDictionaryImplementation::kValueTypeNumber:       return CArrayX::kItemTypeNumber;
        case CDictionaryImplementation::kValueTypeString:       return CArrayX::kItemTypeString;
        default:                                                return CArrayX::kItemTypeReference;
    }
}

bool CArchive::readBool(const UInt8* object)
{
    return (object != nullptr) && (object[0] == kMarkerTrue);
}

bool CArchive::readInteger(const UInt8* object, UInt64& value) const
{
    if ((object == nullptr) || (object[0] < kMarkerInteger) || (object[0] > kMarkerInteger + 3))
        return false;

    UInt32 width = 1u << (object[0] & 0x0F);
    if (!mInternals->hasBytes(object + 1, width, 1))
        return false;
    value = sReadBigEndian(object + 1, width);

    return true;
}

bool CArchive::readReal(const UInt8* object, Float64& value) const
{
    if ((object == nullptr) || ((object[0] != kMarkerReal32) && (object[0] != kMarkerReal64)))
        return false;

    UInt32 width = (object[0] == kMarkerReal32) ? 4 : 8;
    if (!mInternals->hasBytes(object + 1, width, 1))
        return false;
    UInt64 bits = sReadBigEndian(object + 1, width);
    value = (width == 4) ? (Float64) std::bit_cast<Float32>((UInt32) bits) : std::bit_cast<Float64>(bits);

    return true;
}

CData CArchive::readData(const UInt8* object) const
{
    SObjectHeader header;
    if ((getValueType(object) != CDictionaryImplementation::kValueTypeData) || !mInternals->readHeader(object, header) ||
            (header.mCount > 0xFFFFFFFF) || !mInternals->hasBytes(header.mContent, header.mCount, 1))
        return CData();

    return CData(header.mContent, (UInt32) header.mCount);
}

CNumber CArchive::readNumber(const UInt8* object, const CNumber& defaultValue) const
{
    UInt64 integer;
    Float64 real;
    if (readInteger(object, integer))
        return CNumber((SInt64) integer);
    if (readReal(object, real))
        return (object[0] == kMarkerReal32) ? CNumber((Float32) real) : CNumber(real);

    return defaultValue;
}

// MARK: - Writing

SError CArchiveInternals::write(const void* bytes, size_t length)
{
    if (mWriteError != kNoError)
        return mWriteError;

    if (mWriteData != nullptr)
        mWriteData->appendBytes(bytes, (UInt32) length);
    else if (mFile != nullptr)
        mWriteError = mFile->write(bytes, length);
    else
        mWriteError = kParameterError;
    if (mWriteError == kNoError)
        mOutputLength += length;

    return mWriteError;
}

// Each object's offset is recorded just before its marker is written.
SError CArchiveInternals::addObject(UInt64& index)
{
    if ((mWriteError == kNoError) && (mObjectOffsets.size() >= mMaximumObjectCount))
        mWriteError = kArchiveTooManyObjectsError;
    if (mWriteError != kNoError)
        return mWriteError;

    index = mObjectOffsets.size();
    mObjectOffsets.push_back(mOutputLength);

    return kNoError;
}

SError CArchive::openWriteArchive()
{
    CArchiveInternals& internals = *mInternals;
    if (internals.mFile != nullptr) {
        SError error = internals.mFile->open(CFileX::kOpenModeTemporaryWrite);
        if (error != kNoError)
            return error;
    } else if (internals.mWriteData != nullptr)
        internals.mOutputLength = internals.mWriteData->getSize();

    return internals.write(kHeader, kHeaderSize);
}

SError CArchive::addString(const CString& string, UInt64& index)
{
    CArchiveInternals& internals = *mInternals;
    const Host::CText& text = *string.getOSString();
    std::u16string units(text.getUnits(), text.getLength());
    auto found = internals.mStringIndex.find(units);
    if (found != internals.mStringIndex.end()) {
        index = found->second;
        return kNoError;
    }

    UInt64 newIndex;
    SError error = internals.addObject(newIndex);
    if (error != kNoError)
        return error;

    std::vector<UInt8>& bytes = internals.mScratch;
    bytes.clear();
    UInt32 unitSize = text.isASCII() ? 1 : 2;
    sAppendMarker(bytes, text.isASCII() ? kKindASCIIString : kKindUTF16String, units.size());
    for (char16_t unit : units)
        sAppendBigEndian(bytes, unit, unitSize);
    error = internals.write(bytes);
    if (error != kNoError)
        return error;

    internals.mStringIndex.emplace(std::move(units), newIndex);
    index = newIndex;

    return kNoError;
}

SError CArchive::addBool(bool value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    UInt8 marker = value ? kMarkerTrue : kMarkerFalse;

    return (error != kNoError) ? error : mInternals->write(&marker, 1);
}

SError CArchive::addInteger(UInt64 value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;

    std::vector<UInt8> bytes;
    sAppendInteger(bytes, value);

    return mInternals->write(bytes);
}

SError CArchive::addReal32(Float32 value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;

    std::vector<UInt8> bytes = {kMarkerReal32};
    sAppendBigEndian(bytes, std::bit_cast<UInt32>(value), 4);

    return mInternals->write(bytes);
}

SError CArchive::addReal64(Float64 value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;

    std::vector<UInt8> bytes = {kMarkerReal64};
    sAppendBigEndian(bytes, std::bit_cast<UInt64>(value), 8);

    return mInternals->write(bytes);
}

// Reals by their stored size; every other number as the integer of its SInt64 bits.
SError CArchive::addNumber(const CNumber& number, UInt64& index)
{
    UInt8 byteSize;
    if (!number.isFloatType(byteSize))
        return addInteger((UInt64) number.getSInt64(), index);

    return (byteSize == 4) ? addReal32(number.getFloat32(), index) : addReal64(number.getFloat64(), index);
}

SError CArchive::addData(const CData& data, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;

    std::vector<UInt8> marker;
    sAppendMarker(marker, kKindData, data.getSize());
    error = mInternals->write(marker);

    return ((error != kNoError) || data.isEmpty()) ? error : mInternals->write(data.getBytePtr(), data.getSize());
}

SError CArchive::addArrayX(const CArrayX& array, UInt64& index)
{
    const CArrayImplementation& implementation = *array.getImplementation();
    if (implementation.getImplementationKind() == 'ArAr') {
        const auto& archived = static_cast<const CArrayArchiveImplementation&>(implementation);
        if (&archived.getArchive() == this)
            return addArray(archived.getReferences(), index);
    }

    CArrayArchiveImplementation converted(*this);
    converted.addItemsOf(array);

    return addArray(converted.getReferences(), index);
}

SError CArchive::addDictionaryX(const CDictionaryX& dictionary, UInt64& index)
{
    const CDictionaryImplementation& implementation = dictionary.getImplementation();
    if (implementation.getImplementationKind() == 'ArDi') {
        const auto& archived = static_cast<const CDictionaryArchiveImplementation&>(implementation);
        if (&archived.getArchive() == this)
            return addDictionary(archived.getKeyReferences(), archived.getValueReferences(), index);
    }

    CDictionaryArchiveImplementation converted(*this);
    converted.copyEntriesFrom(implementation);

    return addDictionary(converted.getKeyReferences(), converted.getValueReferences(), index);
}

SError CArchive::addArray(const std::vector<UInt8>& references, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;

    std::vector<UInt8> bytes;
    sAppendMarker(bytes, kKindArray, references.size() / mInternals->mReferenceWidth);
    bytes.insert(bytes.end(), references.begin(), references.end());

    return mInternals->write(bytes);
}

SError CArchive::addDictionary(const std::vector<UInt8>& keyReferences, const std::vector<UInt8>& valueReferences,
        UInt64& index)
{
    AssertFailUnless(keyReferences.size() == valueReferences.size());
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;

    std::vector<UInt8> bytes;
    sAppendMarker(bytes, kKindDictionary, keyReferences.size() / mInternals->mReferenceWidth);
    bytes.insert(bytes.end(), keyReferences.begin(), keyReferences.end());
    bytes.insert(bytes.end(), valueReferences.begin(), valueReferences.end());

    return mInternals->write(bytes);
}

void CArchive::appendReference(std::vector<UInt8>& references, UInt64 index) const
{
    sAppendBigEndian(references, index, mInternals->mReferenceWidth);
}

UInt32 CArchive::getReferenceWidth() const
{
    return mInternals->mReferenceWidth;
}

// A failure leaves the file open, so that it goes with the archive and the document it was to replace stays.
SError CArchive::closeWriteArchive(const CDictionaryX& root)
{
    CArchiveInternals& internals = *mInternals;
    UInt64 topObject;
    SError error = addDictionaryX(root, topObject);
    if (error != kNoError)
        return error;

    UInt64 offsetTableOffset = internals.mOutputLength;
    UInt32 offsetWidth = sGetByteWidth(offsetTableOffset);
    std::vector<UInt8> bytes;
    bytes.reserve(internals.mObjectOffsets.size() * offsetWidth + kTrailerSize);
    for (UInt64 offset : internals.mObjectOffsets)
        sAppendBigEndian(bytes, offset, offsetWidth);
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back((UInt8) offsetWidth);
    bytes.push_back((UInt8) internals.mReferenceWidth);
    sAppendBigEndian(bytes, internals.mObjectOffsets.size(), 8);
    sAppendBigEndian(bytes, topObject, 8);
    sAppendBigEndian(bytes, offsetTableOffset, 8);
    error = internals.write(bytes);
    if (error != kNoError)
        return error;

    return (internals.mFile != nullptr) ? internals.mFile->close() : kNoError;
}
