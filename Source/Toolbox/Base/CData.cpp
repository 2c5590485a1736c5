/*
 * Implements a byte buffer as a pointer to counted internals, which stays null until there is
 * something to store. Copying a buffer shares the internals; the changing methods first call
 * prepareForWrite(), directly or through resize(), to get internals they may change. resize()
 * chooses the spare room for appends, while replaceBytes() sets its new size itself. Pointers to
 * the bytes are good only until the next change, since the storage may move. Sizes are 32-bit, so
 * sums that could wrap are checked first or done in 64 bits.
 */
#include "CData.h"

#include "CString.h"
#include "TReferenceCountable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct CDataInternals : public TCopyOnWriteReferenceCountable<CDataInternals> {
    CDataInternals(UInt8* bytes, UInt32 size, bool ownsBytes) :
            mOwnsBytes(ownsBytes), mBytes(bytes), mSize(size), mCapacity(size) {}

    // A private copy always owns exactly the bytes.
    CDataInternals(const CDataInternals& other) :
            TCopyOnWriteReferenceCountable(other), mOwnsBytes(true), mBytes(nullptr), mSize(other.mSize),
            mCapacity(other.mSize)
    {
        // Empty data keeps a null pointer, which avoids malloc(0) and its implementation-defined
        // result. Spare room and mOwner are not taken over: the copy has bytes of its own, as many
        // as the size.
        if (mSize > 0) {
            mBytes = static_cast<UInt8*>(std::malloc(mSize));
            AssertNotNil(mBytes);
            std::memcpy(mBytes, other.mBytes, mSize);
        }
    }

    ~CDataInternals()
    {
        if (mOwnsBytes)
            std::free(mBytes);
    }

    // Borrowed bytes are copied into owned storage first.
    void reserve(UInt32 capacity)
    {
        if (mOwnsBytes && (capacity <= mCapacity))
            return;
        if (mOwnsBytes)
            mBytes = static_cast<UInt8*>(std::realloc(mBytes, std::max<UInt32>(capacity, 1)));
        else {
            UInt8* borrowed = mBytes;
            mBytes = static_cast<UInt8*>(std::malloc(std::max<UInt32>(capacity, 1)));
            AssertNotNil(mBytes);
            std::memcpy(mBytes, borrowed, std::min(mSize, capacity));
            mOwnsBytes = true;
        }
        AssertNotNil(mBytes);
        mCapacity = std::max(capacity, mCapacity);
    }

    bool mOwnsBytes;
    // What keeps borrowed bytes alive, when their creator handed that over.
    std::shared_ptr<const void> mOwner;
    UInt8* mBytes;
    UInt32 mSize;
    UInt32 mCapacity;
};

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 4, so a line is full exactly at the end of a group: 18 groups, or 54 bytes.
constexpr UInt32 kBase64LineLength = 72;

// The URL-safe and other variants' characters decode too; everything else (pad, blanks, line feeds) is 0.
constexpr std::array<UInt8, 256> kBase64Values = [] {
    std::array<UInt8, 256> values{};
    for (UInt8 i = 0; i < 64; i++)
        values[(UInt8) kBase64Alphabet[i]] = i;
    values['-'] = 62;
    values['.'] = 62;
    values[','] = 63;
    values['_'] = 63;
    return values;
}();

UInt32 sAddSizes(UInt32 size, UInt32 count)
{
    // Tests without adding, as the sum itself could wrap: with size 4294967290 there is room for
    // 5, so a count of 10 fails.
    AssertFailIf(count > UINT32_MAX - size);

    return size + count;
}

// Bytes that lie inside the buffer about to change are copied aside, so moving or growing the buffer cannot pull
// them away under the copy.
const void* sSetAsideIfInside(const CDataInternals* internals, const void* bytes, UInt32 count,
        std::vector<UInt8>& aside)
{
    if ((internals == nullptr) || (internals->mBytes == nullptr) || (count == 0))
        return bytes;
    // Compared as integers, because the order of pointers into unrelated storage is unspecified in
    // C++.
    uintptr_t start = (uintptr_t) internals->mBytes, address = (uintptr_t) bytes;
    if ((address < start) || (address >= start + internals->mCapacity))
        return bytes;
    aside.assign(static_cast<const UInt8*>(bytes), static_cast<const UInt8*>(bytes) + count);

    return aside.data();
}

void sAppendBase64Group(std::string& text, UInt32 bits, UInt32 characterCount)
{
    // Takes six bits at a time from the top of 24. The single byte 0x4D gives bits 0x4D0000, hence
    // the values 19 and 16, "TQ", and two pads.
    for (UInt32 i = 0; i < 4; i++)
        text += (i < characterCount) ? kBase64Alphabet[(bits >> (18 - 6 * i)) & 0x3F] : '=';
}

UInt32 sDecodeBase64Group(const char* characters, UInt32 count)
{
    UInt32 bits = 0;
    // Missing characters count as zero bits and are not read, so the first byte stays in bits 16
    // to 23 even for a short tail.
    for (UInt32 i = 0; i < 4; i++)
        bits = (bits << 6) | ((i < count) ? kBase64Values[(UInt8) characters[i]] : 0);

    return bits;
}

} // namespace

constinit const CData CData::mEmpty;
// Needs an allocation when constructed, so unlike mEmpty it may not be ready while other units
// initialise their statics.
const CData CData::mZeroByte((UInt8) 0);

CData::CData(UInt32 size) : CData(nullptr, size, true)
{
}

CData::CData(const void* bytes, UInt32 size, bool copy) : mInternals(nullptr)
{
    if (size == 0)
        return;

    UInt8* storage;
    if (bytes == nullptr)
        storage = static_cast<UInt8*>(std::calloc(size, 1));
    else if (copy) {
        storage = static_cast<UInt8*>(std::malloc(size));
        if (storage != nullptr)
            std::memcpy(storage, bytes, size);
    } else
        storage = static_cast<UInt8*>(const_cast<void*>(bytes));
    AssertNotNil(storage);
    // Null bytes gave storage allocated here, which is owned even when copy is false.
    mInternals = new CDataInternals(storage, size, (bytes == nullptr) || copy);
}

// Null bytes are passed on with size 0, since the other constructor would allocate zero-filled
// storage for them. An empty buffer does not keep the owner.
CData::CData(std::shared_ptr<const void> owner, const void* bytes, UInt32 size) :
        CData(bytes, (bytes != nullptr) ? size : 0, false)
{
    if (mInternals != nullptr)
        mInternals->mOwner = std::move(owner);
}

CData::CData(UInt8 value) : CData(&value, 1, true)
{
}

TOptional<CData> CData::createZeroFilled(UInt32 size)
{
    CData data;
    if (size == 0)
        return data;
    auto* storage = static_cast<UInt8*>(std::calloc(size, 1));
    if (storage == nullptr)
        return TOptional<CData>();
    data.mInternals = new CDataInternals(storage, size, true);

    return data;
}

CData::CData(const CString& base64) : mInternals(nullptr)
{
    // Reads bytes, not characters: text outside ASCII stays within the table and decodes as zeros.
    SCString bytes = base64.getCString(CString::kEncodingUTF8);
    const char* text = bytes.getBytes();
    UInt32 length = (UInt32) std::strlen(text);
    if (length == 0)
        return;

    // Tail characters: 3 or 2 give 2 or 1 bytes; a single one left over gives nothing.
    UInt32 groupCount = length / 4, tailCount = length % 4;
    // A padded last group is moved from the whole groups to the tail: "TQ==" goes from 1 group to
    // 0 with a tail of 2 characters, which gives 1 byte. The length is at least 4 here, so looking
    // back two characters stays within the text.
    if ((tailCount == 0) && (text[length - 1] == '=')) {
        groupCount--;
        tailCount = (text[length - 2] == '=') ? 2 : 3;
    }
    UInt32 tailByteCount = (tailCount > 1) ? (tailCount - 1) : 0;
    resize(groupCount * 3 + tailByteCount, false);
    if (mInternals == nullptr)
        return;

    UInt8* output = mInternals->mBytes;
    for (UInt32 i = 0; i < groupCount; i++, text += 4, output += 3) {
        UInt32 bits = sDecodeBase64Group(text, 4);
        output[0] = (UInt8) (bits >> 16);
        output[1] = (UInt8) (bits >> 8);
        output[2] = (UInt8) bits;
    }
    UInt32 bits = sDecodeBase64Group(text, tailCount);
    for (UInt32 i = 0; i < tailByteCount; i++)
        output[i] = (UInt8) (bits >> (16 - 8 * i));
}

CData::CData(const CData& other) : mInternals(retainInternals(other.mInternals))
{
}

CData::~CData()
{
    releaseInternals(mInternals);
}

CData& CData::operator=(const CData& other)
{
    assignInternals(mInternals, other.mInternals);

    return *this;
}

UInt32 CData::getSize() const
{
    return (mInternals != nullptr) ? mInternals->mSize : 0;
}

const void* CData::getBytePtr() const
{
    return (getSize() > 0) ? mInternals->mBytes : nullptr;
}

// A copy made after this call shares the bytes again, so writing through an old pointer would
// change that copy too; ask for the pointer anew after copying.
void* CData::getMutableBytePtr()
{
    return (getSize() > 0) ? prepareForWrite().mBytes : nullptr;
}

void CData::setSize(UInt32 size)
{
    resize(size, false);
}

void CData::reserve(UInt32 capacity)
{
    if (capacity > getSize())
        prepareForWrite().reserve(capacity);
}

void* CData::extendBy(UInt32 count)
{
    resize(sAddSizes(getSize(), count), true);

    return (mInternals != nullptr) ? mInternals->mBytes : nullptr;
}

void CData::copyBytes(void* destination, UInt32 offset, const TOptional<UInt32>& count) const
{
    AssertNotNil(destination);
    AssertFailIf(offset > getSize());
    UInt32 byteCount = count.getValue(getSize() - offset);
    // Added in 64 bits: offset 10 with a count of 4294967295 would wrap to 9 in 32 bits and pass.
    AssertFailIf((UInt64) offset + byteCount > getSize());

    if (byteCount > 0)
        std::memcpy(destination, mInternals->mBytes + offset, byteCount);
}

void CData::appendBytes(const void* bytes, UInt32 count)
{
    if (count == 0)
        return;
    AssertNotNil(bytes);

    std::vector<UInt8> aside;
    // Has to come before resize(), which may free the old storage; this is what lets a buffer be
    // appended to itself.
    bytes = sSetAsideIfInside(mInternals, bytes, count, aside);
    UInt32 size = getSize();
    resize(sAddSizes(size, count), true);
    std::memcpy(mInternals->mBytes + size, bytes, count);
}

CData& CData::appendData(const CData& other)
{
    appendBytes(other.getBytePtr(), other.getSize());

    return *this;
}

void CData::replaceBytes(UInt32 position, UInt32 count, const void* bytes, UInt32 newCount)
{
    AssertNotNil(bytes);
    UInt32 size = getSize();
    AssertFailIf((UInt64) position + count > size);
    UInt32 newSize = sAddSizes(size - count, newCount);

    if ((size == 0) && (newSize == 0))
        return;

    std::vector<UInt8> aside;
    bytes = sSetAsideIfInside(mInternals, bytes, newCount, aside);
    CDataInternals& internals = prepareForWrite();
    if (newSize != size)
        internals.reserve(std::max(newSize, size));
    // With size 10, position 2, count 3 and newCount 5, the 5 tail bytes move from offset 5 to 7,
    // and the new bytes then fill offsets 2 to 6. The tail must move first, or the new bytes would
    // overwrite its start.
    std::memmove(internals.mBytes + position + newCount, internals.mBytes + position + count,
            size - position - count);
    std::memcpy(internals.mBytes + position, bytes, newCount);
    internals.mSize = newSize;
}

bool CData::operator==(const CData& other) const
{
    return (getSize() == other.getSize()) &&
            ((getSize() == 0) || (std::memcmp(getBytePtr(), other.getBytePtr(), getSize()) == 0));
}

CData CData::operator+(const CData& other) const
{
    CData sum;
    sum.resize(sAddSizes(getSize(), other.getSize()), false);
    if (!isEmpty())
        std::memcpy(sum.mInternals->mBytes, getBytePtr(), getSize());
    if (!other.isEmpty())
        std::memcpy(sum.mInternals->mBytes + getSize(), other.getBytePtr(), other.getSize());

    return sum;
}

CString CData::getBase64String(bool wrap) const
{
    UInt32 size = getSize();
    UInt64 textSize = 4 * (((UInt64) size + 2) / 3);
    // 100 bytes need 34 groups or 136 characters, and wrapping adds 2 line feeds, one per started
    // line: 138.
    if (wrap)
        textSize += (textSize + kBase64LineLength - 1) / kBase64LineLength;
    if (textSize > UINT32_MAX)
        return CString::mEmpty;

    std::string text;
    text.reserve(textSize);
    const UInt8* bytes = static_cast<const UInt8*>(getBytePtr());
    UInt32 lineLength = 0;
    for (UInt32 i = 0; i < size / 3; i++, bytes += 3) {
        sAppendBase64Group(text, ((UInt32) bytes[0] << 16) | ((UInt32) bytes[1] << 8) | bytes[2], 4);
        lineLength += 4;
        if (wrap && (lineLength == kBase64LineLength)) {
            text += '\n';
            lineLength = 0;
        }
    }
    if (size % 3 == 1) {
        sAppendBase64Group(text, (UInt32) bytes[0] << 16, 2);
        lineLength += 4;
    } else if (size % 3 == 2) {
        sAppendBase64Group(text, ((UInt32) bytes[0] << 16) | ((UInt32) bytes[1] << 8), 3);
        lineLength += 4;
    }
    // Ends a last line that is not full; a full one got its line feed in the loop, so 54 bytes
    // give one line feed, not two.
    if (wrap && (lineLength > 0))
        text += '\n';

    return CString(text.c_str(), -1, CString::kEncodingUTF8);
}

CDataInternals& CData::prepareForWrite()
{
    if (mInternals == nullptr)
        mInternals = new CDataInternals(nullptr, 0, true);
    else if (mInternals->mOwner != nullptr) {
        // Bytes an owner keeps are read only, whoever else shares them: a change goes to a copy.
        CDataInternals* copy = new CDataInternals(*mInternals);
        // Released after copying, as this may be the last reference and the owner's bytes could go
        // with it.
        releaseInternals(mInternals);
        mInternals = copy;
    } else
        mInternals = mInternals->prepareForWrite();

    return *mInternals;
}

void CData::resize(UInt32 size, bool withSpareCapacity)
{
    if (size == getSize()) {
        // The same size still asks for writable internals, because extendBy(0) also hands out a
        // pointer that may be written through.
        if (size > 0)
            prepareForWrite();
        return;
    }

    // Appends grow by half again, so that a buffer filled piece by piece is not copied at every piece.
    CDataInternals& internals = prepareForWrite();
    UInt64 capacity = size;
    // Capacity 100 and size 101 give 150; size 400 gives 400. The product is taken in 64 bits and
    // capped, so it cannot wrap.
    if (withSpareCapacity && (size > internals.mCapacity))
        capacity = std::min<UInt64>(std::max<UInt64>(size, (UInt64) internals.mCapacity * 3 / 2), UINT32_MAX);
    if ((size > internals.mCapacity) || !internals.mOwnsBytes)
        internals.reserve((UInt32) capacity);
    internals.mSize = size;
}
