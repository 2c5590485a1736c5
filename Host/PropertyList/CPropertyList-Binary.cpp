#include "CPropertyList.h"

#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"
#include "TBinaryPropertyListDecoder.h"

#include <bit>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace Host {

namespace {

using Layout = CBinaryPropertyListLayout;
using SObjectHeader = SBinaryPropertyListObjectHeader;

// Bounds the objects a container takes in a list, itself not counted: 2 per dictionary entry (key and value),
// 1 per array item, plus what nested containers take. Key texts written once make it an upper bound.
uint64_t sGetObjectCountBound(const CPropertyListObject& object)
{
    uint64_t count = 0;
    if (const CPropertyListArray* array = object.getAs<CPropertyListArray>())
        for (uint32_t i = 0; i < array->getCount(); i++)
            count += 1 + sGetObjectCountBound(*array->getObjectAtIndex(i));
    else if (const CPropertyListDictionary* dictionary = object.getAs<CPropertyListDictionary>())
        for (uint32_t i = 0; i < dictionary->getCount(); i++)
            count += 2 + sGetObjectCountBound(*dictionary->getObjectAtIndex(i));

    return count;
}

// MARK: Writing

class CBinaryWriter {
public:
    CBinaryWriter(std::vector<uint8_t>& data, uint32_t referenceWidth) :
            mData(data), mReferenceWidth(referenceWidth),
            mKeyIndexes(CPropertyListDictionary::create(CPropertyListDictionary::kStoragePointers))
    {
        mData.insert(mData.end(), Layout::kHeader, Layout::kHeader + Layout::kHeaderSize);
    }
    ~CBinaryWriter() { mKeyIndexes->release(); }

    // Writes the object (after everything it refers to) and gives its index.
    uint64_t writeObject(const CPropertyListObject& object);
    void finish(uint64_t topObject);

private:
    uint64_t beginObject()
    {
        mOffsets.push_back(mData.size());
        return mOffsets.size() - 1;
    }
    uint64_t writeText(const CText& text);
    uint64_t writeNumber(const CPropertyListNumber& number);
    uint64_t writeArray(const CPropertyListArray& array);
    uint64_t writeDictionary(const CPropertyListDictionary& dictionary);

    std::vector<uint8_t>& mData;
    uint32_t mReferenceWidth;
    std::vector<uint64_t> mOffsets;
    // Key text -> object index + 1, for every key written so far.
    CPropertyListDictionary* mKeyIndexes;
};

uint64_t CBinaryWriter::writeObject(const CPropertyListObject& object)
{
    switch (object.getType()) {
        case CPropertyListObject::kTypeString:
            return writeText(object.getAs<CPropertyListString>()->getText());
        case CPropertyListObject::kTypeNumber:
            return writeNumber(*object.getAs<CPropertyListNumber>());
        case CPropertyListObject::kTypeBoolean: {
            uint64_t index = beginObject();
            mData.push_back(object.getAs<CPropertyListBoolean>()->getValue() ? Layout::kMarkerTrue : Layout::kMarkerFalse);
            return index;
        }
        case CPropertyListObject::kTypeData: {
            const CPropertyListData& data = *object.getAs<CPropertyListData>();
            uint64_t index = beginObject();
            Layout::appendMarker(mData, Layout::kKindData, data.getSize());
            mData.insert(mData.end(), data.getBytes(), data.getBytes() + data.getSize());
            return index;
        }
        case CPropertyListObject::kTypeDate: {
            uint64_t index = beginObject();
            mData.push_back(Layout::kMarkerDate);
            Layout::appendUnsigned(mData, std::bit_cast<uint64_t>(object.getAs<CPropertyListDate>()->getAbsoluteTime()), 8);
            return index;
        }
        case CPropertyListObject::kTypeArray:
            return writeArray(*object.getAs<CPropertyListArray>());
        case CPropertyListObject::kTypeDictionary:
            return writeDictionary(*object.getAs<CPropertyListDictionary>());
    }

    return 0;
}

uint64_t CBinaryWriter::writeText(const CText& text)
{
    uint64_t index = beginObject();
    Layout::appendText(mData, text.getUnits(), text.getLength(), text.isASCII());

    return index;
}

uint64_t CBinaryWriter::writeNumber(const CPropertyListNumber& number)
{
    uint64_t index = beginObject();
    if (number.getNumberType() == CPropertyListNumber::kNumberTypeFloat32) {
        mData.push_back(Layout::kMarkerReal32);
        Layout::appendUnsigned(mData, std::bit_cast<uint32_t>(number.getFloat32()), 4);
    } else if (number.getNumberType() == CPropertyListNumber::kNumberTypeFloat64) {
        mData.push_back(Layout::kMarkerReal64);
        Layout::appendUnsigned(mData, std::bit_cast<uint64_t>(number.getFloat64()), 8);
    } else
        Layout::appendInteger(mData, (uint64_t) number.getSInt64());

    return index;
}

uint64_t CBinaryWriter::writeArray(const CPropertyListArray& array)
{
    std::vector<uint64_t> references;
    for (uint32_t i = 0; i < array.getCount(); i++)
        references.push_back(writeObject(*array.getObjectAtIndex(i)));

    uint64_t index = beginObject();
    Layout::appendMarker(mData, Layout::kKindArray, references.size());
    for (uint64_t reference : references)
        Layout::appendUnsigned(mData, reference, mReferenceWidth);

    return index;
}

uint64_t CBinaryWriter::writeDictionary(const CPropertyListDictionary& dictionary)
{
    // New keys first, then the values, then the dictionary that refers to them.
    std::vector<uint64_t> references;
    for (uint32_t i = 0; i < dictionary.getCount(); i++) {
        const CText& key = dictionary.getKeyAtIndex(i);
        uintptr_t keyIndex = (uintptr_t) mKeyIndexes->getValue(key);
        if (keyIndex == 0) {
            keyIndex = writeText(key) + 1;
            mKeyIndexes->setValue(key, (const void*) keyIndex);
        }
        references.push_back(keyIndex - 1);
    }
    for (uint32_t i = 0; i < dictionary.getCount(); i++)
        references.push_back(writeObject(*dictionary.getObjectAtIndex(i)));

    uint64_t index = beginObject();
    Layout::appendMarker(mData, Layout::kKindDictionary, dictionary.getCount());
    for (uint64_t reference : references)
        Layout::appendUnsigned(mData, reference, mReferenceWidth);

    return index;
}

void CBinaryWriter::finish(uint64_t topObject)
{
    uint64_t offsetTableOffset = mData.size();
    uint32_t offsetWidth = Layout::getByteWidth(offsetTableOffset);
    for (uint64_t offset : mOffsets)
        Layout::appendUnsigned(mData, offset, offsetWidth);
    Layout::appendTrailer(mData, {offsetWidth, mReferenceWidth, mOffsets.size(), topObject, offsetTableOffset});
}

// MARK: Reading

class CBinaryReader {
public:
    CBinaryReader(const uint8_t* bytes, size_t size) :
            mBytes(bytes), mDecoder(SBinaryPropertyListBytes{bytes}, size, SBinaryPropertyListTrailer::kObjectsBeforeTable),
            mEntryBudget(size), mDecodeBudget(size * CPropertyList::kDecodedBytesPerByte)
    {}
    ~CBinaryReader()
    {
        for (const auto& [offset, leaf] : mLeaves)
            if (leaf.mObject != nullptr)
                leaf.mObject->release();
    }

    // Null with *errorCode set when the bytes are not a list this reader accepts.
    const CPropertyListObject* read(uint32_t* errorCode);
    uint64_t getDecodedByteCount() const { return mDecodedByteCount; }

private:
    struct SLeaf {
        const CPropertyListObject* mObject;
        // Its bytes in the list: what writing it again takes.
        uint64_t mCost;
    };

    // Object contents lie between the header and the offset table.
    bool readObjectBytes(uint64_t position, uint32_t width, uint64_t& value)
            { return mDecoder.readUnsigned(position, width, value); }
    bool charge(uint64_t byteCount)
    {
        if (byteCount > mDecodeBudget - mDecodedByteCount)
            return false;
        mDecodedByteCount += byteCount;

        return true;
    }
    // Takes count units of contents, which must lie before the offset table, from what the list may decode.
    bool decode(uint64_t position, uint64_t count, uint64_t unitSize)
            { return mDecoder.hasBytes(position, count, unitSize) && charge(count * unitSize); }
    // repeatCost: for a leaf already read, what each further kept reference to it is charged; else 0.
    const CPropertyListObject* readObject(uint64_t index, uint32_t depth, uint64_t& repeatCost);
    const CPropertyListObject* readLeaf(const SObjectHeader& header);
    const CPropertyListObject* readInteger(const SObjectHeader& header);
    const CPropertyListObject* readText(const SObjectHeader& header);
    bool readReferences(const SObjectHeader& header, uint64_t count, std::vector<uint64_t>& references);
    const CPropertyListObject* readArray(const SObjectHeader& header, uint32_t depth);
    const CPropertyListObject* readDictionary(const SObjectHeader& header, uint32_t depth);

    const uint8_t* mBytes;
    TBinaryPropertyListDecoder<SBinaryPropertyListBytes> mDecoder;
    // References followed into containers may not outnumber the bytes: that stops lists that refer to shared
    // containers over and over from growing without bound.
    uint64_t mEntryBudget;
    uint64_t mDecodeBudget;
    uint64_t mDecodedByteCount = 0;
    std::unordered_map<uint64_t, SLeaf> mLeaves;                        // one reference each, by offset
    std::vector<bool> mOpenContainers;                                  // by offset, while its contents are read
};

const CPropertyListObject* CBinaryReader::read(uint32_t* errorCode)
{
    *errorCode = CPropertyList::kReadCorruptError;
    uint64_t size = mDecoder.getSize();
    if ((size < Layout::kHeaderSize) || (std::memcmp(mBytes, Layout::kHeader, 6) != 0))
        return nullptr;
    if (std::memcmp(mBytes + 6, Layout::kHeader + 6, 2) != 0) {
        *errorCode = CPropertyList::kReadUnknownVersionError;
        return nullptr;
    }
    if ((size < Layout::kHeaderSize + Layout::kTrailerSize) ||
            !mDecoder.readTrailer(mBytes + size - Layout::kTrailerSize))
        return nullptr;

    mOpenContainers.assign(mDecoder.getTrailer().mOffsetTableOffset, false);
    uint64_t unusedCost;

    return readObject(mDecoder.getTrailer().mTopObject, 0, unusedCost);
}

const CPropertyListObject* CBinaryReader::readObject(uint64_t index, uint32_t depth, uint64_t& repeatCost)
{
    repeatCost = 0;
    SObjectHeader header;
    uint64_t offset;
    if (!mDecoder.readObjectHeader(index, offset, header))
        return nullptr;

    if (Layout::isContainer(header.mMarker)) {
        // A container inside itself (under any index), or nested past the limit, is corrupt.
        if (mOpenContainers[offset] || (depth >= CPropertyList::kMaximumDepth))
            return nullptr;
        mOpenContainers[offset] = true;
        const CPropertyListObject* container =
                (Layout::getKind(header.mMarker) == Layout::kKindArray) ? readArray(header, depth) :
                        readDictionary(header, depth);
        mOpenContainers[offset] = false;

        return container;
    }

    // A leaf that did not read ends the whole read, so only read leaves are looked up again. One is decoded once
    // and shared, but writing the list back writes it once per reference: the caller charges each that it keeps.
    auto [found, isNew] = mLeaves.try_emplace(offset, SLeaf{nullptr, 0});
    SLeaf& leaf = found->second;
    if (isNew) {
        uint64_t decodedByteCount = mDecodedByteCount;
        leaf.mObject = readLeaf(header);
        leaf.mCost = (header.mContentStart - offset) + (mDecodedByteCount - decodedByteCount);
    } else
        repeatCost = leaf.mCost;
    if (leaf.mObject != nullptr)
        leaf.mObject->retain();

    return leaf.mObject;
}

const CPropertyListObject* CBinaryReader::readLeaf(const SObjectHeader& header)
{
    uint64_t bits;
    switch (header.mMarker) {
        case Layout::kMarkerFalse:
            return &CPropertyListBoolean::getFalse();
        case Layout::kMarkerTrue:
            return &CPropertyListBoolean::getTrue();
        case Layout::kMarkerReal32:
            return readObjectBytes(header.mContentStart, 4, bits) ?
                    CPropertyListNumber::createFloat32(std::bit_cast<float>((uint32_t) bits)) : nullptr;
        case Layout::kMarkerReal64:
            return readObjectBytes(header.mContentStart, 8, bits) ?
                    CPropertyListNumber::createFloat64(std::bit_cast<double>(bits)) : nullptr;
        case Layout::kMarkerDate:
            return readObjectBytes(header.mContentStart, 8, bits) ?
                    CPropertyListDate::create(std::bit_cast<double>(bits)) : nullptr;
    }

    switch (Layout::getKind(header.mMarker)) {
        case Layout::kKindInteger:
            return readInteger(header);
        case Layout::kKindData:
            return decode(header.mContentStart, header.mCount, 1) ?
                    CPropertyListData::create(mBytes + header.mContentStart, header.mCount) : nullptr;
        case Layout::kKindASCIIString:
        case Layout::kKindUTF16String:
            return readText(header);
        default:
            // Null, fill, unique identifiers, sets and unknown markers are not property-list values.
            return nullptr;
    }
}

const CPropertyListObject* CBinaryReader::readInteger(const SObjectHeader& header)
{
    uint32_t width = Layout::getIntegerWidth(header.mMarker);
    uint64_t value, high = 0;
    if ((width > 16) || !readObjectBytes(header.mContentStart + ((width == 16) ? 8 : 0), std::min(width, 8u), value))
        return nullptr;
    // 16-byte integers are taken when they fit in 64 bits: unsigned up to 2^64 - 1, or negative.
    if ((width == 16) &&
            (!readObjectBytes(header.mContentStart, 8, high) || ((high != 0) && ((high != ~0ULL) || (value >> 63) == 0))))
        return nullptr;

    // 1, 2 and 4 bytes are unsigned, 8 bytes two's complement.
    return CPropertyListNumber::createSInt64((int64_t) value);
}

const CPropertyListObject* CBinaryReader::readText(const SObjectHeader& header)
{
    bool isASCII = Layout::getKind(header.mMarker) == Layout::kKindASCIIString;
    uint64_t unitSize = isASCII ? 1 : 2;
    if ((header.mCount > std::numeric_limits<uint32_t>::max()) || !decode(header.mContentStart, header.mCount, unitSize))
        return nullptr;

    std::vector<char16_t> units(header.mCount);
    const uint8_t* bytes = mBytes + header.mContentStart;
    for (uint64_t i = 0; i < header.mCount; i++) {
        units[i] = isASCII ? bytes[i] : (char16_t) getBigEndian16(bytes + 2 * i);
        if (isASCII && (units[i] >= 0x80))
            return nullptr;
    }
    const CText* text = CText::createWithUnits(units.data(), (uint32_t) units.size());
    const CPropertyListString* string = CPropertyListString::createWithText(*text);
    text->release();

    return string;
}

// count is the container's count, or twice it for a dictionary.
bool CBinaryReader::readReferences(const SObjectHeader& header, uint64_t count, std::vector<uint64_t>& references)
{
    uint32_t referenceWidth = mDecoder.getTrailer().mReferenceWidth;
    if ((header.mCount > std::numeric_limits<uint32_t>::max()) || (count > mEntryBudget) ||
            !decode(header.mContentStart, count, referenceWidth))
        return false;
    mEntryBudget -= count;

    references.resize(count);
    for (uint64_t i = 0; i < count; i++)
        readObjectBytes(header.mContentStart + i * referenceWidth, referenceWidth, references[i]);

    return true;
}

const CPropertyListObject* CBinaryReader::readArray(const SObjectHeader& header, uint32_t depth)
{
    std::vector<uint64_t> references;
    if (!readReferences(header, header.mCount, references))
        return nullptr;

    CPropertyListArray* array = CPropertyListArray::create(CPropertyListArray::kStorageObjects,
            (uint32_t) references.size());
    for (uint64_t reference : references) {
        uint64_t repeatCost;
        const CPropertyListObject* item = readObject(reference, depth + 1, repeatCost);
        if ((item == nullptr) || !charge(repeatCost)) {
            if (item != nullptr)
                item->release();
            array->release();
            return nullptr;
        }
        array->appendObject(*item);
        item->release();
    }

    return array;
}

const CPropertyListObject* CBinaryReader::readDictionary(const SObjectHeader& header, uint32_t depth)
{
    std::vector<uint64_t> references;
    if (!readReferences(header, 2 * header.mCount, references))
        return nullptr;

    CPropertyListDictionary* dictionary = CPropertyListDictionary::create(CPropertyListDictionary::kStorageObjects,
            (uint32_t) header.mCount);
    // A key object met again is known without hashing its text (a long text named by many entries). Keys cost
    // nothing again, as the writer writes each key text once; a value is charged when its entry is kept.
    std::unordered_set<const CPropertyListObject*> keysMet;
    for (uint64_t i = 0; i < header.mCount; i++) {
        uint64_t unusedCost, repeatCost = 0;
        const CPropertyListObject* key = readObject(references[i], depth + 1, unusedCost);
        const CPropertyListObject* value = (key != nullptr) ?
                readObject(references[header.mCount + i], depth + 1, repeatCost) : nullptr;
        const CPropertyListString* keyString = (key != nullptr) ? key->getAs<CPropertyListString>() : nullptr;
        // The first of two equal keys wins, as the system's other readers of the form answer.
        bool isKept = (keyString != nullptr) && (value != nullptr) && keysMet.insert(key).second &&
                !dictionary->containsKey(keyString->getText());
        bool isCharged = !isKept || charge(repeatCost);
        if (isKept && isCharged)
            dictionary->setObject(keyString->getText(), *value);
        if (key != nullptr)
            key->release();
        if (value != nullptr)
            value->release();
        if ((keyString == nullptr) || (value == nullptr) || !isCharged) {
            dictionary->release();
            return nullptr;
        }
    }

    return dictionary;
}

} // namespace

CPropertyListObject* CPropertyList::createWithBinaryData(const uint8_t* bytes, size_t size, uint32_t* errorCode,
        uint64_t* decodedByteCount)
{
    uint32_t unusedErrorCode;
    CBinaryReader reader(bytes, size);
    const CPropertyListObject* object = reader.read((errorCode != nullptr) ? errorCode : &unusedErrorCode);
    if (decodedByteCount != nullptr)
        *decodedByteCount = reader.getDecodedByteCount();

    // Containers are made mutable and leaves are never changed through this pointer.
    return const_cast<CPropertyListObject*>(object);
}

bool CPropertyList::createBinaryData(const CPropertyListObject& root, std::vector<uint8_t>& data)
{
    CBinaryWriter writer(data, getBinaryReferenceWidth(root));
    writer.finish(writer.writeObject(root));

    return true;
}

uint32_t CPropertyList::getBinaryReferenceWidth(const CPropertyListObject& root)
{
    return Layout::getByteWidth(sGetObjectCountBound(root) + 1);
}

}
