#include "CArchive.h"

#include "Assertions.h"
#include "CArrayArchiveImplementation.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryX.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CLargePages.h"
#include "CMappedReadGuard.h"
#include "CParallelRuns.h"
#include "CWriteArchive.h"
#include "CNumber.h"
#include "CString.h"
#include "CText.h"
#include "TBinaryPropertyListDecoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <sys/mman.h>

namespace {

using Layout = Host::CBinaryPropertyListLayout;

constexpr UInt64 kHeaderSize = Layout::kHeaderSize;
constexpr UInt64 kTrailerSize = Layout::kTrailerSize;

// std::popcount is a library call on a baseline x86-64 build; this is a handful of inline instructions.
UInt32 sCountBits(UInt64 bits)
{
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;

    return (UInt32) ((bits * 0x0101010101010101ULL) >> 56);
}

// A string of the text, which it adopts.
CString sAdopt(const Host::CText* text)
{
    CString string(text);
    text->release();

    return string;
}

// Whether the bit was set already. Keys are referred to by most dictionaries of a list: their words are only read
// once set, where an atomic write each time would pass them from core to core.
bool sSetBitOnce(UInt64& word, UInt64 bit)
{
    std::atomic_ref<UInt64> shared(word);
    return ((shared.load(std::memory_order_relaxed) & bit) != 0) ||
            ((shared.fetch_or(bit, std::memory_order_relaxed) & bit) != 0);
}

struct SObjectHeader {
    UInt8 mMarker;
    UInt64 mCount;
    const UInt8* mContent;
};

using TDecoder = Host::TBinaryPropertyListDecoder<Host::SBinaryPropertyListBytes>;

// Zeroed memory for the writer's tables: saving a large database touches a hundred megabytes of fresh memory, so
// large tables take large pages.
class CZeroedMemory {
public:
    explicit CZeroedMemory(size_t size)
    {
        if (size >= Host::CLargePages::kPageSize) {
            mBytes = Host::CLargePages::map(size);
            mMappedSize = size;
            return;
        }
        mBytes = std::calloc(size, 1);
        if (mBytes == nullptr)
            throw std::bad_alloc();
    }
    ~CZeroedMemory()
    {
        if (mMappedSize != 0)
            Host::CLargePages::unmap(mBytes, mMappedSize);
        else
            std::free(mBytes);
    }
    CZeroedMemory(const CZeroedMemory&) = delete;
    CZeroedMemory& operator=(const CZeroedMemory&) = delete;

    void* get() const { return mBytes; }

private:
    void* mBytes = nullptr;
    size_t mMappedSize = 0;
};

// An append-only list in blocks that never move, each block twice the one before, up to a ceiling: small archives
// stay small and large ones take few blocks.
template <typename T> class TGrowingBlocks {
public:
    void push_back(T value)
    {
        if (mBlocks.empty() || (mUsed == mBlockCount)) {
            size_t count = mBlocks.empty() ? kFirstCount : std::min(2 * mBlockCount, kLastCount);
            mBlocks.push_back(std::make_unique<CZeroedMemory>(count * sizeof(T)));
            mBlockCount = count;
            mUsed = 0;
        }
        static_cast<T*>(mBlocks.back()->get())[mUsed++] = value;
    }
    template <typename F> void forEach(F apply) const
    {
        for (size_t b = 0, count = kFirstCount; b < mBlocks.size(); b++, count = std::min(2 * count, kLastCount)) {
            const T* values = static_cast<const T*>(mBlocks[b]->get());
            for (size_t i = 0, end = (b + 1 < mBlocks.size()) ? count : mUsed; i < end; i++)
                apply(values[i]);
        }
    }

private:
    static constexpr size_t kFirstCount = (16 << 10) / sizeof(T), kLastCount = (4 << 20) / sizeof(T);

    std::vector<std::unique_ptr<CZeroedMemory>> mBlocks;
    size_t mBlockCount = 0;
    size_t mUsed = 0;
};

// The texts an archive has written and their object indexes: open addressing over small slots of 32 bits of the
// hash, the index and the text, which the table retains (a save's texts are mostly the document's own, which a
// copy would double). A slot's place comes from the top bits of its hash, which it keeps, so growing moves slots
// without looking at their texts. Indexes fit in 32 bits: an archive holds at most 2^32 objects.
class CWrittenTexts {
public:
    struct SSlot {
        UInt32 mHash;
        UInt32 mIndex;
        const Host::CText* mText;  // null for a free slot
    };

    CWrittenTexts() : mSlots(std::make_unique<CZeroedMemory>(sizeof(SSlot) << mSizeShift)) {}
    ~CWrittenTexts()
    {
        // The texts lie all over the heap: asking for them a few slots ahead lets their misses overlap.
        const SSlot* slots = getSlots();
        for (size_t i = 0, count = (size_t) 1 << mSizeShift; i < count; i++) {
            if ((i + kReleaseAhead < count) && (slots[i + kReleaseAhead].mText != nullptr))
                __builtin_prefetch(slots[i + kReleaseAhead].mText, 1);
            if (slots[i].mText != nullptr)
                slots[i].mText->release();
        }
    }
    CWrittenTexts(const CWrittenTexts&) = delete;
    CWrittenTexts& operator=(const CWrittenTexts&) = delete;

    SSlot& findSlot(const Host::CText& text, size_t hash)
    {
        UInt32 tag = (UInt32) (hash >> 32);
        SSlot* slots = getSlots();
        size_t mask = ((size_t) 1 << mSizeShift) - 1;
        for (size_t i = getPlace(tag); ; i = (i + 1) & mask) {
            SSlot& slot = slots[i];
            if ((slot.mText == nullptr) || (slot.mText == &text) ||
                    ((slot.mHash == tag) && (slot.mText->getLength() == text.getLength()) &&
                            (std::memcmp(slot.mText->getUnits(), text.getUnits(),
                                    text.getLength() * sizeof(char16_t)) == 0)))
                return slot;
        }
    }

    void add(const Host::CText& text, size_t hash, UInt64 index)
    {
        if (4 * (mCount + 1) > ((size_t) 3 << mSizeShift))
            grow();
        text.retain();
        findSlot(text, hash) = {(UInt32) (hash >> 32), (UInt32) index, &text};
        mCount++;
    }

private:
    SSlot* getSlots() const { return static_cast<SSlot*>(mSlots->get()); }
    size_t getPlace(UInt32 tag) const { return (size_t) (((UInt64) tag << 32) >> (64 - mSizeShift)); }

    // A failed allocation leaves the table as it was.
    void grow()
    {
        auto grown = std::make_unique<CZeroedMemory>(sizeof(SSlot) << (mSizeShift + 1));
        const SSlot* oldSlots = getSlots();
        size_t oldCount = (size_t) 1 << mSizeShift;
        mSizeShift++;
        SSlot* slots = static_cast<SSlot*>(grown->get());
        size_t mask = ((size_t) 1 << mSizeShift) - 1;
        for (size_t n = 0; n < oldCount; n++) {
            if (oldSlots[n].mText == nullptr)
                continue;
            size_t i = getPlace(oldSlots[n].mHash);
            while (slots[i].mText != nullptr)
                i = (i + 1) & mask;
            slots[i] = oldSlots[n];
        }
        mSlots = std::move(grown);
    }

    static constexpr size_t kReleaseAhead = 16;

    UInt32 mSizeShift = 12;
    std::unique_ptr<CZeroedMemory> mSlots;
    size_t mCount = 0;
};

// The offsets of the objects written, each as its distance from the one before: a byte an object (millions of
// them), and an object that lies 256 bytes or more past the one before (a long text, data, a large container)
// gives a 0 and its whole offset in a list of its own.
class CObjectOffsets {
public:
    size_t size() const { return mCount; }
    void push_back(UInt64 offset)
    {
        UInt64 distance = offset - mLast;
        bool isNear = (distance - 1) < 255;
        mDistances.push_back(isNear ? (UInt8) distance : 0);
        if (!isNear)
            mFarOffsets.push_back(offset);
        mLast = offset;
        mCount++;
    }
    template <typename F> void forEach(F apply) const
    {
        UInt64 offset = 0;
        size_t far = 0;
        mDistances.forEach([&](UInt8 distance) {
            offset = (distance != 0) ? offset + distance : mFarOffsets[far++];
            apply(offset);
        });
    }

private:
    TGrowingBlocks<UInt8> mDistances;
    std::vector<UInt64> mFarOffsets;
    UInt64 mLast = 0;
    size_t mCount = 0;
};

} // namespace

struct CArchiveInternals {
    bool mIsReading;
    bool mIsLocked = true;
    UInt32 mOptions = 0;
    const CData* mReadData = nullptr;
    CData* mWriteData = nullptr;
    std::unique_ptr<CFileX> mFile;
    // Writing into the data object the outer archive has begun, or measuring when there is no destination.
    CArchive* mOuterArchive = nullptr;
    bool mIsMeasuring = false;
    UInt32 mReferenceWidth = 0;

    // Reading: the loaded bytes and the trailer; per object index its text once asked for (indexes that alias one
    // offset go to the first index of the offset); the texts of keys, one object per text, by their numbers.
    const UInt8* mBytes = nullptr;
    UInt64 mSize = 0;
    std::optional<TDecoder> mDecoder;
    UInt32 mOffsetWidth = 0;
    UInt64 mObjectCount = 0;
    UInt64 mTopObject = 0;
    UInt64 mOffsetTableOffset = 0;
    // A mapped list that another program cuts short reads as zeros where it lost its pages (the offset table, at
    // the end, goes first: its entries then name the header's text).
    Host::CMappedReadGuard mMappedGuard;
    std::unique_ptr<UInt8[]> mLoadedBytes;
    // Which objects are strings and containers, 64 to a word. Strings that are kept (keys, and strings referred to
    // more than once) have a place each, in index order (the kept strings before each word give it), with a state
    // and a slot for the decoded text. The state is kKeyFlag once the text stands for a key, and the place of the
    // decoded text plus one (0 while not decoded). A string referred to once as a value has none: of a large list,
    // that is most of its objects.
    // Once open, the list is read from any number of threads at once: a text is decoded into its slot under the
    // lock and then published by its state, which readers look at without the lock.
    std::vector<UInt64> mIsString;
    std::vector<UInt64> mIsContainer;
    std::vector<UInt64> mIsKept;
    std::vector<UInt32> mKeptBefore;
    std::unique_ptr<std::atomic<UInt32>[]> mStringStates;
    std::unique_ptr<CString[]> mDecodedStrings;
    static constexpr UInt32 kKeyFlag = 0x80000000, kNumberMask = 0x7FFFFFFF;
    std::unordered_map<UInt64, UInt64> mFirstIndexOfAlias;
    std::mutex mKeptLock;
    std::unordered_map<std::u16string_view, UInt32> mKeys;
    UInt64 mDecodedByteCount = 0;

    // Writing: every text written so far, and the last ones met again by identity (retained, so that their
    // addresses stay theirs: constant keys come back as the same text), the offset of every object, the bytes not
    // yet handed to the data or the file, and the first failure.
    struct SRecentText {
        const Host::CText* mText;
        UInt64 mIndex;
    };
    CWrittenTexts mWrittenTexts;
    std::array<SRecentText, 256> mRecentTexts = {};
    CObjectOffsets mObjectOffsets;
    std::vector<UInt8> mOutput;
    UInt64 mFlushedLength = 0;
    UInt64 mMaximumObjectCount = 0;
    // What the data object begun last still lacks.
    UInt64 mDataBytesLeft = 0;
    SError mWriteError = kNoError;

    CArchiveInternals(bool isReading) : mIsReading(isReading) {}
    ~CArchiveInternals()
    {
        // Before the file, which unmaps the bytes.
        mMappedGuard.release();
        for (const SRecentText& recent : mRecentTexts)
            if (recent.mText != nullptr)
                recent.mText->release();
    }

    // MARK: Reading

    bool readHeader(const UInt8* object, SObjectHeader& header) const;
    bool readReference(const UInt8* at, UInt64& index) const
    {
        index = Host::SBinaryPropertyListBytes::getBeforeTrailer(at, mReferenceWidth);
        return index < mObjectCount;
    }
    // Checked at open: every entry of the table lies between the header and the table.
    const UInt8* getObjectStart(UInt64 index) const
    {
        const UInt8* entry = mBytes + mOffsetTableOffset + index * mOffsetWidth;
        return mBytes + Host::SBinaryPropertyListBytes::getBeforeTrailer(entry, mOffsetWidth);
    }
    bool hasBytes(const UInt8* start, UInt64 count, UInt64 unitSize) const
    {
        return mDecoder->hasBytes((UInt64) (start - mBytes), count, unitSize);
    }
    // The big-endian number of width bytes at start, among the objects.
    bool readUnsigned(const UInt8* start, UInt32 width, UInt64& value) const
    {
        return mDecoder->readUnsigned((UInt64) (start - mBytes), width, value);
    }
    // What the list may decode: kDecodedBytesPerByte times its size.
    UInt64 getDecodeLimit() const { return mSize * CArchive::kDecodedBytesPerByte; }
    // What a data object named once more adds to what a run of the checks decoded.
    bool chargeData(UInt64 index, UInt64& decoded) const;
    // Adds count units of contents to what a run of the checks decoded.
    bool decode(const UInt8* start, UInt64 count, UInt64 unitSize, UInt64& decoded) const
    {
        if (!hasBytes(start, count, unitSize) || (count * unitSize > getDecodeLimit() - decoded))
            return false;
        decoded += count * unitSize;

        return true;
    }
    // The checks of a large list run side by side in runs of whole words of the bit lists, so that no two runs
    // write one word but through atomic operations; the list is wrong when any run found it wrong or all of them
    // together decoded more than it may.
    bool checkInRuns(const std::function<bool(UInt64 start, UInt64 end, UInt64& decoded)>& check);
    // A mapped list is read from front to back about once, and a large one would otherwise stay resident beside
    // everything made from it. What was read goes back to the page cache; a page read again comes back from there.
    // Pages another thread is reading fault back in from the cache.
    void releaseReadPages()
    {
        if (mMappedGuard.isGuarding())
            ::madvise(const_cast<UInt8*>(mBytes), mSize, MADV_DONTNEED);
    }
    // Each thread counts what it read itself: one count for all would bounce between the cores on every list.
    void countReadEntries(UInt64 count)
    {
        thread_local UInt64 tEntriesSinceRelease = 0;
        tEntriesSinceRelease += count;
        if (tEntriesSinceRelease >= kEntriesPerRelease) {
            tEntriesSinceRelease = 0;
            releaseReadPages();
        }
    }
    static bool isSet(const std::vector<UInt64>& bits, UInt64 index) { return (bits[index >> 6] >> (index & 63)) & 1; }
    static void setBit(std::vector<UInt64>& bits, UInt64 index) { bits[index >> 6] |= 1ULL << (index & 63); }
    UInt32 getPlace(UInt64 index) const
    {
        UInt64 below = mIsKept[index >> 6] & ((1ULL << (index & 63)) - 1);
        return mKeptBefore[index >> 6] + (UInt32) sCountBits(below);
    }
    const CString* getDecoded(UInt32 state) const { return &mDecodedStrings[(state & kNumberMask) - 1]; }
    SError load();
    SError checkTrailer();
    bool checkObjects();
    bool checkContainers();
    // The index that stands for all the indexes of its offset.
    UInt64 getFirstIndex(UInt64 index) const;
    // The text of a string object (a first index), made from its bytes.
    CString decodeString(UInt64 index) const;
    // The state of a kept string at place, its text decoded when first asked for; under the lock.
    UInt32 decodeKeptString(UInt64 index, UInt32 place);
    // The same, decoded when first asked for and kept.
    const CString* getKeptString(UInt64 index);
    // The text of a string object, the default for other objects. A string referred to once as a value is made at
    // each ask: what a walk reads once, the archive does not keep. Others are kept, so that a list cannot make
    // copies of a text by referring to it again and again.
    CString getString(UInt64 index, const CString& defaultValue);
    // Kept, one object per text among keys, so that equal keys are the same object; null for other objects.
    const CString* getKey(UInt64 index);

    // MARK: Writing

    UInt64 getPosition() const { return mFlushedLength + mOutput.size(); }
    void keepRecent(const Host::CText& text, UInt64 index)
    {
        SRecentText& recent = mRecentTexts[((uintptr_t) &text >> 4) & 0xFF];
        text.retain();
        if (recent.mText != nullptr)
            recent.mText->release();
        recent = {&text, index};
    }
    const SRecentText& getRecent(const Host::CText& text) const { return mRecentTexts[((uintptr_t) &text >> 4) & 0xFF]; }
    // Hands the bytes to the data, the file or the outer archive.
    SError writeOut(const UInt8* bytes, UInt64 count);
    SError flush();
    // Ends an object appended to the output, handing the output on once it is large.
    SError endObject() { return (mOutput.size() >= kFlushSize) ? flush() : mWriteError; }
    SError addObject(UInt64& index);
    void setReferenceWidth(UInt32 widthCode)
    {
        AssertFailUnless(widthCode <= 3);
        mReferenceWidth = widthCode + 1;
        mMaximumObjectCount = 1ULL << (8 * mReferenceWidth);
    }

    static constexpr size_t kFlushSize = 1 << 20;
    // About 10 MB of a database's list.
    static constexpr UInt64 kEntriesPerRelease = 1 << 18;
    // The most units that a thread's buffer for decoding keeps room for.
    static constexpr UInt32 kKeptUnitCount = 4096;
    // A multiple of the 64 objects of a word of the bit lists.
    static constexpr UInt64 kObjectsPerRun = 1 << 16;
};

// MARK: - Reading

// Objects lie between the header and the offset table: a count and its contents must fit there.
bool CArchiveInternals::readHeader(const UInt8* object, SObjectHeader& header) const
{
    Host::SBinaryPropertyListObjectHeader decoded;
    if ((object == nullptr) || !mDecoder->readHeader((UInt64) (object - mBytes), decoded))
        return false;
    header = {decoded.mMarker, decoded.mCount, mBytes + decoded.mContentStart};

    return true;
}

SError CArchiveInternals::load()
{
    if (mReadData != nullptr) {
        mBytes = static_cast<const UInt8*>(mReadData->getBytePtr());
        mSize = mReadData->getSize();
        return kNoError;
    }
    // The caller's bytes, set at construction.
    if (mFile == nullptr)
        return kNoError;

    SError error = mFile->open(mIsLocked ? CFileX::kOpenModeReadLocked : CFileX::kOpenModeReadUnlocked);
    if (error != kNoError)
        return error;
    mSize = mFile->getSize();
    mBytes = (mSize > 0) ? static_cast<const UInt8*>(mFile->map(0, mSize, &error)) : nullptr;
    if (mBytes == nullptr)
        return kParameterError;
    if (mMappedGuard.guard(mBytes, mSize))
        return kNoError;

    // Unguarded, a mapping would not survive a cut: a copy.
    mLoadedBytes.reset(new (std::nothrow) UInt8[mSize]);
    if (mLoadedBytes == nullptr)
        return kParameterError;
    error = mFile->readData(mLoadedBytes.get(), mSize);
    if (error == kEndOfDataError)
        LogErrorCode(error, CString("reading archive that became shorter"));
    mBytes = mLoadedBytes.get();

    return error;
}

SError CArchiveInternals::checkTrailer()
{
    mDecoder.emplace(Host::SBinaryPropertyListBytes{mBytes}, mSize,
            Host::SBinaryPropertyListTrailer::kObjectsBeforeTable);
    bool isValid = mDecoder->readTrailer(mBytes + mSize - kTrailerSize);
    const Host::SBinaryPropertyListTrailer& trailer = mDecoder->getTrailer();
    mOffsetWidth = trailer.mOffsetWidth;
    mReferenceWidth = trailer.mReferenceWidth;
    mObjectCount = trailer.mObjectCount;
    mTopObject = trailer.mTopObject;
    mOffsetTableOffset = trailer.mOffsetTableOffset;

    return isValid ? kNoError : kArchiveUnknownFormatError;
}

// Every object starts between the header and the offset table, and every string fits before it. Indexes that
// name an offset named before stand for its first index from here on. The strings are decoded when asked for,
// but what they would decode is counted now, once per offset.
bool CArchiveInternals::checkObjects()
{
    // Written lists name their objects in the order they lie, so no offset comes twice; only others pay for the
    // map.
    std::atomic<bool> isInOrder = true;
    bool isInTable = checkInRuns([&](UInt64 start, UInt64 end, UInt64&) {
        bool isRunInOrder = true;
        for (UInt64 index = start, previous = (start > 0) ? getObjectStart(start - 1) - mBytes : 0; index < end;
                index++) {
            UInt64 offset = getObjectStart(index) - mBytes;
            if ((offset < kHeaderSize) || (offset >= mOffsetTableOffset))
                return false;
            isRunInOrder = isRunInOrder && ((index == 0) || (offset > previous));
            previous = offset;
        }
        if (!isRunInOrder)
            isInOrder = false;
        return true;
    });
    if (!isInTable)
        return false;
    std::unordered_map<UInt64, UInt64> firstIndexOfOffset;
    for (UInt64 index = 0; !isInOrder && (index < mObjectCount); index++) {
        auto [found, isNew] = firstIndexOfOffset.try_emplace(getObjectStart(index) - mBytes, index);
        if (!isNew)
            mFirstIndexOfAlias.emplace(index, found->second);
    }

    // Which objects are containers is kept for the check of the references, which would otherwise look at the
    // bytes of every object referred to, all over the list.
    UInt64 wordCount = (mObjectCount + 63) / 64;
    mIsContainer.assign(wordCount, 0);
    mIsString.assign(wordCount, 0);
    return checkInRuns([this](UInt64 runStart, UInt64 end, UInt64& decoded) {
        for (UInt64 index = runStart; index < end; index++) {
            const UInt8* start = getObjectStart(index);
            UInt8 kind = Layout::getKind(start[0]);
            SObjectHeader header;
            UInt64 unitSize = (kind == Layout::kKindASCIIString) ? 1 : 2;
            UInt64 bit = 1ULL << (index & 63);
            if (Layout::isContainer(start[0]))
                mIsContainer[index >> 6] |= bit;
            bool isString = (kind == Layout::kKindASCIIString) || (kind == Layout::kKindUTF16String);
            if (!isString || (getFirstIndex(index) != index))
                continue;
            if (!readHeader(start, header) || (header.mCount > 0xFFFFFFFF) ||
                    !decode(header.mContent, header.mCount, unitSize, decoded))
                return false;
            mIsString[index >> 6] |= bit;
        }
        return true;
    });
}

bool CArchiveInternals::checkInRuns(const std::function<bool(UInt64 start, UInt64 end, UInt64& decoded)>& check)
{
    std::atomic<bool> isGood = true;
    std::atomic<UInt64> decoded = mDecodedByteCount;
    CParallelRuns::run(mObjectCount, kObjectsPerRun, [&](UInt64 start, UInt64 end) {
        UInt64 runDecoded = 0;
        if (!isGood.load(std::memory_order_relaxed))
            return;
        // Past the limit, every run stops: the sum can pass it by at most a run per thread.
        if (!check(start, end, runDecoded) || (decoded.fetch_add(runDecoded) + runDecoded > getDecodeLimit()))
            isGood = false;
    });
    mDecodedByteCount = decoded;

    return isGood;
}

UInt64 CArchiveInternals::getFirstIndex(UInt64 index) const
{
    if (mFirstIndexOfAlias.empty())
        return index;
    auto found = mFirstIndexOfAlias.find(index);

    return (found != mFirstIndexOfAlias.end()) ? found->second : index;
}

CString CArchiveInternals::decodeString(UInt64 index) const
{
    // Checked at open.
    const UInt8* start = getObjectStart(index);
    SObjectHeader header;
    readHeader(start, header);
    UInt32 count = (UInt32) header.mCount;
    const UInt8* content = header.mContent;
    bool isUTF16 = Layout::getKind(start[0]) == Layout::kKindUTF16String, isASCII = true;
    for (UInt32 i = 0; !isUTF16 && isASCII && (i < count); i++)
        isASCII = content[i] < 0x80;
    if (!isUTF16 && !isASCII)
        // Bytes above 0x7F in an ASCII object decode as the ASCII text constructor decodes them.
        return CString((const char*) content, (SInt32) count, CString::kEncodingASCII);

    // Readers on other threads decode at the same time: the units go through a buffer of the thread's own, which
    // keeps the room of short texts only (a long text would leave its room with the thread).
    thread_local std::vector<char16_t> tUnits;
    std::vector<char16_t> longUnits;
    std::vector<char16_t>& units = (count <= kKeptUnitCount) ? tUnits : longUnits;
    if (units.size() < count)
        units.resize(count);
    for (UInt32 i = 0; i < count; i++)
        units[i] = isUTF16 ? (char16_t) Host::getBigEndian16(content + 2 * i) : (char16_t) content[i];

    return sAdopt(Host::CText::createWithUnits(units.data(), count));
}

UInt32 CArchiveInternals::decodeKeptString(UInt64 index, UInt32 place)
{
    UInt32 state = mStringStates[place].load(std::memory_order_relaxed);
    if (state == 0) {
        mDecodedStrings[place] = decodeString(index);
        state = place + 1;
        mStringStates[place].store(state, std::memory_order_release);
    }

    return state;
}

const CString* CArchiveInternals::getKeptString(UInt64 index)
{
    UInt32 place = getPlace(index);
    UInt32 state = mStringStates[place].load(std::memory_order_acquire);
    if (state == 0) {
        std::lock_guard<std::mutex> lock(mKeptLock);
        state = decodeKeptString(index, place);
    }

    return getDecoded(state);
}

CString CArchiveInternals::getString(UInt64 index, const CString& defaultValue)
{
    index = getFirstIndex(index);
    if (!isSet(mIsString, index))
        return defaultValue;

    return isSet(mIsKept, index) ? *getKeptString(index) : decodeString(index);
}

const CString* CArchiveInternals::getKey(UInt64 index)
{
    index = getFirstIndex(index);
    if (!isSet(mIsString, index))
        return nullptr;
    UInt32 place = getPlace(index);
    UInt32 state = mStringStates[place].load(std::memory_order_acquire);
    if ((state & kKeyFlag) != 0)
        return getDecoded(state);

    std::lock_guard<std::mutex> lock(mKeptLock);
    state = decodeKeptString(index, place);
    if ((state & kKeyFlag) == 0) {
        const Host::CText& text = *getDecoded(state)->getOSString();
        auto [found, isNew] = mKeys.try_emplace(std::u16string_view(text.getUnits(), text.getLength()), state);
        state = kKeyFlag | found->second;
        mStringStates[place].store(state, std::memory_order_release);
    }

    return getDecoded(state);
}

// Data is read anew wherever it is named, and written back as often: each name after the first costs its bytes.
// The lists written here never name one object twice, so only others get here.
bool CArchiveInternals::chargeData(UInt64 index, UInt64& decoded) const
{
    const UInt8* start = getObjectStart(index);
    SObjectHeader header;

    return (Layout::getKind(start[0]) != Layout::kKindData) ||
            (readHeader(start, header) && decode(header.mContent, header.mCount, 1, decoded));
}

// References must point into the table, and every container (by its offset, whatever index names it) is referred
// to at most once and the top object not at all, so what is reachable from the top is a tree. Each container is
// checked once, however many indexes name it.
bool CArchiveInternals::checkContainers()
{
    std::vector<UInt64> isReferred(mIsString.size(), 0);
    mIsKept.assign(mIsString.size(), 0);
    setBit(isReferred, getFirstIndex(mTopObject));
    // Whichever reference to an object comes second, in whatever order the runs go, finds it referred to: the
    // outcome and the kept strings are those of a walk in index order.
    bool isTree = checkInRuns([&](UInt64 runStart, UInt64 end, UInt64& decoded) {
        for (UInt64 index = runStart; index < end; index++) {
            if (!isSet(mIsContainer, index) || (getFirstIndex(index) != index))
                continue;
            const UInt8* start = getObjectStart(index);
            SObjectHeader header;
            UInt64 referenceCount = (Layout::getKind(start[0]) == Layout::kKindDictionary) ? 2 : 1;
            if (!readHeader(start, header) || (header.mCount > 0xFFFFFFFF) ||
                    !decode(header.mContent, header.mCount, referenceCount * mReferenceWidth, decoded))
                return false;
            for (UInt64 i = 0; i < referenceCount * header.mCount; i++) {
                UInt64 reference;
                if (!readReference(header.mContent + i * mReferenceWidth, reference))
                    return false;
                reference = getFirstIndex(reference);
                UInt64 bit = 1ULL << (reference & 63);
                bool isKey = (referenceCount == 2) && (i < header.mCount);
                bool wasReferred = sSetBitOnce(isReferred[reference >> 6], bit);
                if (wasReferred && isSet(mIsContainer, reference))
                    return false;
                if (isSet(mIsString, reference)) {
                    if (isKey || wasReferred)
                        sSetBitOnce(mIsKept[reference >> 6], bit);
                } else if (wasReferred && !chargeData(reference, decoded))
                    return false;
            }
        }
        return true;
    });
    if (!isTree)
        return false;

    // Kept texts are numbered in the 31 bits of a string's state.
    UInt64 keptCount = 0;
    mKeptBefore.assign(mIsKept.size(), 0);
    for (size_t word = 0; word < mIsKept.size(); word++) {
        mKeptBefore[word] = (UInt32) keptCount;
        keptCount += sCountBits(mIsKept[word]);
        if (keptCount > kNumberMask)
            return false;
    }
    mStringStates = std::make_unique<std::atomic<UInt32>[]>(keptCount);
    mDecodedStrings = std::make_unique<CString[]>(keptCount);

    return Layout::getKind(getObjectStart(mTopObject)[0]) == Layout::kKindDictionary;
}

CArchive::CArchive(const CData& data) : mInternals(new CArchiveInternals(true))
{
    registerErrorMessages();
    mInternals->mReadData = &data;
}

CArchive::CArchive(const CFileX& file, bool isLocked) : mInternals(new CArchiveInternals(true))
{
    registerErrorMessages();
    mInternals->mFile = std::make_unique<CFileX>(file);
    mInternals->mIsLocked = isLocked;
}

CArchive::CArchive(const UInt8* bytes, UInt64 size) : mInternals(new CArchiveInternals(true))
{
    registerErrorMessages();
    mInternals->mBytes = bytes;
    mInternals->mSize = size;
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

CArchive::CArchive(CArchive& outer, UInt32 widthCode) : mInternals(new CArchiveInternals(false))
{
    registerErrorMessages();
    mInternals->mOuterArchive = &outer;
    mInternals->setReferenceWidth(widthCode);
}

CArchive::CArchive(UInt32 widthCode) : mInternals(new CArchiveInternals(false))
{
    registerErrorMessages();
    mInternals->mIsMeasuring = true;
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

CString CArchive::getString(const SArchiveItem& item, const CString& defaultValue) const
{
    return mInternals->getString(item.mIndex, defaultValue);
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
    if (std::memcmp(internals.mBytes, Layout::kHeader, kHeaderSize) != 0)
        return kArchiveUnknownFormatError;
    if (internals.mSize < kHeaderSize + kTrailerSize) {
        LogErrorCode(kArchiveNotBigEnoughError, CString("getting trailer"));
        return kArchiveNotBigEnoughError;
    }
    if (internals.checkTrailer() != kNoError) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking trailer"));
        return kArchiveUnknownFormatError;
    }
    if (!internals.checkObjects() || !internals.checkContainers()) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking objects"));
        return kArchiveUnknownFormatError;
    }
    internals.releaseReadPages();

    root.fill(internals.getObjectStart(internals.mTopObject));

    return kNoError;
}

bool CArchive::readDictionary(const UInt8* object, std::vector<SArchiveEntry>& entries) const
{
    CArchiveInternals& internals = *mInternals;
    SObjectHeader header;
    entries.clear();
    if ((getValueType(object) != CDictionaryImplementation::kValueTypeDictionary) ||
            !internals.readHeader(object, header))
        return false;

    // Checked at open: the references fit and point into the table.
    UInt32 width = internals.mReferenceWidth;
    internals.countReadEntries(header.mCount);
    entries.reserve(header.mCount);
    for (UInt64 i = 0; i < header.mCount; i++) {
        UInt64 key, value;
        internals.readReference(header.mContent + i * width, key);
        internals.readReference(header.mContent + (header.mCount + i) * width, value);
        const CString* keyString = internals.getKey(key);
        if (keyString != nullptr)
            entries.push_back({keyString, {value, internals.getObjectStart(value)}});
    }

    return true;
}

bool CArchive::readArray(const UInt8* object, std::vector<SArchiveItem>& items) const
{
    CArchiveInternals& internals = *mInternals;
    SObjectHeader header;
    items.clear();
    if ((getValueType(object) != CDictionaryImplementation::kValueTypeArray) || !internals.readHeader(object, header))
        return false;

    internals.countReadEntries(header.mCount);
    items.reserve(header.mCount);
    for (UInt64 i = 0; i < header.mCount; i++) {
        UInt64 item;
        internals.readReference(header.mContent + i * internals.mReferenceWidth, item);
        items.push_back({item, internals.getObjectStart(item)});
    }

    return true;
}

UInt32 CArchive::getValueType(const UInt8* object)
{
    if (object == nullptr)
        return CDictionaryImplementation::kValueTypeNone;

    UInt8 marker = object[0];
    if ((marker == Layout::kMarkerFalse) || (marker == Layout::kMarkerTrue))
        return CDictionaryImplementation::kValueTypeBool;
    if (((marker >= Layout::kMarkerInteger1) && (marker <= Layout::kMarkerInteger8)) ||
            (marker == Layout::kMarkerReal32) || (marker == Layout::kMarkerReal64))
        return CDictionaryImplementation::kValueTypeNumber;

    switch (Layout::getKind(marker)) {
        case Layout::kKindData:             return CDictionaryImplementation::kValueTypeData;
        case Layout::kKindASCIIString:
        case Layout::kKindUTF16String:      return CDictionaryImplementation::kValueTypeString;
        case Layout::kKindArray:            return CDictionaryImplementation::kValueTypeArray;
        case Layout::kKindDictionary:       return CDictionaryImplementation::kValueTypeDictionary;
        default:                            return CDictionaryImplementation::kValueTypeNone;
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
    return (object != nullptr) && (object[0] == Layout::kMarkerTrue);
}

bool CArchive::readInteger(const UInt8* object, UInt64& value) const
{
    if ((object == nullptr) || (object[0] < Layout::kMarkerInteger1) || (object[0] > Layout::kMarkerInteger8))
        return false;

    return mInternals->readUnsigned(object + 1, Layout::getIntegerWidth(object[0]), value);
}

bool CArchive::readReal(const UInt8* object, Float64& value) const
{
    if ((object == nullptr) || ((object[0] != Layout::kMarkerReal32) && (object[0] != Layout::kMarkerReal64)))
        return false;

    UInt32 width = Layout::getRealWidth(object[0]);
    UInt64 bits;
    if (!mInternals->readUnsigned(object + 1, width, bits))
        return false;
    value = (width == 4) ? (Float64) std::bit_cast<Float32>((UInt32) bits) : std::bit_cast<Float64>(bits);

    return true;
}

CData CArchive::readData(const UInt8* object) const
{
    const UInt8* bytes;
    UInt64 count;
    if (!readDataInPlace(object, bytes, count) || (count > 0xFFFFFFFF))
        return CData();

    return CData(bytes, (UInt32) count);
}

bool CArchive::readDataInPlace(const UInt8* object, const UInt8*& bytes, UInt64& count) const
{
    SObjectHeader header;
    if ((getValueType(object) != CDictionaryImplementation::kValueTypeData) || !mInternals->readHeader(object, header) ||
            !mInternals->hasBytes(header.mContent, header.mCount, 1))
        return false;
    bytes = header.mContent;
    count = header.mCount;

    return true;
}

CNumber CArchive::readNumber(const UInt8* object, const CNumber& defaultValue) const
{
    UInt64 integer;
    Float64 real;
    if (readInteger(object, integer))
        return CNumber((SInt64) integer);
    if (readReal(object, real))
        return (object[0] == Layout::kMarkerReal32) ? CNumber((Float32) real) : CNumber(real);

    return defaultValue;
}

void CArchive::copyNumber(const UInt8* object, const CString& key, CDictionaryImplementation& target) const
{
    UInt64 integer;
    Float64 real;
    if (readInteger(object, integer))
        target.setSInt64(key, (SInt64) integer);
    else if (!readReal(object, real))
        target.setNumber(key, CNumber::getZero());
    else if (object[0] == Layout::kMarkerReal32)
        target.setFloat32(key, (Float32) real);
    else
        target.setFloat64(key, real);
}

// MARK: - Writing

SError CArchiveInternals::writeOut(const UInt8* bytes, UInt64 count)
{
    if ((mWriteError != kNoError) || (count == 0))
        return mWriteError;

    if (mWriteData != nullptr)
        mWriteData->appendBytes(bytes, (UInt32) count);
    else if (mFile != nullptr)
        mWriteError = mFile->write(bytes, count);
    else if (mOuterArchive != nullptr)
        mWriteError = mOuterArchive->appendDataBytes(bytes, count);
    else if (!mIsMeasuring)
        mWriteError = kParameterError;
    mFlushedLength += count;

    return mWriteError;
}

SError CArchiveInternals::flush()
{
    SError error = writeOut(mOutput.data(), mOutput.size());
    if (error == kNoError)
        mOutput.clear();

    return error;
}

// Each object's offset is recorded just before its marker is appended.
SError CArchiveInternals::addObject(UInt64& index)
{
    if ((mWriteError == kNoError) && (mDataBytesLeft != 0))
        mWriteError = kParameterError;
    if ((mWriteError == kNoError) && (mObjectOffsets.size() >= mMaximumObjectCount))
        mWriteError = kArchiveTooManyObjectsError;
    if (mWriteError != kNoError)
        return mWriteError;

    index = mObjectOffsets.size();
    mObjectOffsets.push_back(getPosition());

    return kNoError;
}

SError CArchive::openWriteArchive()
{
    CArchiveInternals& internals = *mInternals;
    if (internals.mFile != nullptr) {
        SError error = internals.mFile->open(((internals.mOptions & CWriteArchive::kOptionCreateNew) != 0) ?
                CFileX::kOpenModeTemporaryWriteNew : CFileX::kOpenModeTemporaryWrite);
        if (error != kNoError)
            return error;
    } else if (internals.mWriteData != nullptr)
        internals.mFlushedLength = internals.mWriteData->getSize();
    internals.mOutput.reserve(CArchiveInternals::kFlushSize + 4096);
    internals.mOutput.insert(internals.mOutput.end(), Layout::kHeader, Layout::kHeader + kHeaderSize);

    return internals.endObject();
}

SError CArchive::addString(const CString& string, UInt64& index)
{
    CArchiveInternals& internals = *mInternals;
    const Host::CText& text = *string.getOSString();
    if (internals.getRecent(text).mText == &text) {
        index = internals.getRecent(text).mIndex;
        return kNoError;
    }
    std::u16string_view units(text.getUnits(), text.getLength());
    size_t hash = std::hash<std::u16string_view>()(units);
    const CWrittenTexts::SSlot& found = internals.mWrittenTexts.findSlot(text, hash);
    if (found.mText != nullptr) {
        index = found.mIndex;
        internals.keepRecent(text, index);
        return kNoError;
    }

    SError error = internals.addObject(index);
    if (error != kNoError)
        return error;

    Layout::appendText(internals.mOutput, units.data(), units.size(), text.isASCII());

    // Not kept as recent: most texts are written once, and would push out the keys that come back.
    internals.mWrittenTexts.add(text, hash, index);

    return internals.endObject();
}

SError CArchive::addBool(bool value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;
    mInternals->mOutput.push_back(value ? Layout::kMarkerTrue : Layout::kMarkerFalse);

    return mInternals->endObject();
}

SError CArchive::addInteger(UInt64 value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;
    Layout::appendInteger(mInternals->mOutput, value);

    return mInternals->endObject();
}

SError CArchive::addReal32(Float32 value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;
    mInternals->mOutput.push_back(Layout::kMarkerReal32);
    Layout::appendUnsigned(mInternals->mOutput, std::bit_cast<UInt32>(value), 4);

    return mInternals->endObject();
}

SError CArchive::addReal64(Float64 value, UInt64& index)
{
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;
    mInternals->mOutput.push_back(Layout::kMarkerReal64);
    Layout::appendUnsigned(mInternals->mOutput, std::bit_cast<UInt64>(value), 8);

    return mInternals->endObject();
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
    std::vector<UInt8>& output = mInternals->mOutput;
    Layout::appendMarker(output, Layout::kKindData, data.getSize());
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    if (!data.isEmpty())
        output.insert(output.end(), bytes, bytes + data.getSize());

    return mInternals->endObject();
}

SError CArchive::beginData(UInt64 length, UInt64& index)
{
    CArchiveInternals& internals = *mInternals;
    SError error = internals.addObject(index);
    if (error != kNoError)
        return error;
    Layout::appendMarker(internals.mOutput, Layout::kKindData, length);
    if (internals.mIsMeasuring)
        internals.mFlushedLength += length;
    else
        internals.mDataBytesLeft = length;

    return internals.endObject();
}

SError CArchive::appendDataBytes(const void* bytes, UInt64 count)
{
    CArchiveInternals& internals = *mInternals;
    if ((internals.mWriteError == kNoError) && (count > internals.mDataBytesLeft))
        internals.mWriteError = kParameterError;
    if (internals.mWriteError != kNoError)
        return internals.mWriteError;

    internals.mDataBytesLeft -= count;
    const auto* from = static_cast<const UInt8*>(bytes);
    // A large piece goes out as it is, after what waits before it: it is never copied.
    if (count >= CArchiveInternals::kFlushSize / 2) {
        for (SError error = internals.flush(); (error == kNoError) && (count > 0); ) {
            UInt64 piece = std::min<UInt64>(count, CArchiveInternals::kFlushSize);
            error = internals.writeOut(from, piece);
            from += piece;
            count -= piece;
        }
        return internals.mWriteError;
    }
    std::vector<UInt8>& output = internals.mOutput;
    while (count > 0) {
        if ((output.size() >= CArchiveInternals::kFlushSize) && (internals.flush() != kNoError))
            return internals.mWriteError;
        UInt64 piece = std::min<UInt64>(count, CArchiveInternals::kFlushSize - output.size());
        output.insert(output.end(), from, from + piece);
        from += piece;
        count -= piece;
    }

    return internals.endObject();
}

UInt64 CArchive::getWrittenLength() const
{
    return mInternals->getPosition();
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
    std::vector<UInt8>& output = mInternals->mOutput;
    Layout::appendMarker(output, Layout::kKindArray, references.size() / mInternals->mReferenceWidth);
    output.insert(output.end(), references.begin(), references.end());

    return mInternals->endObject();
}

SError CArchive::addDictionary(const std::vector<UInt8>& keyReferences, const std::vector<UInt8>& valueReferences,
        UInt64& index)
{
    AssertFailUnless(keyReferences.size() == valueReferences.size());
    SError error = mInternals->addObject(index);
    if (error != kNoError)
        return error;
    std::vector<UInt8>& output = mInternals->mOutput;
    Layout::appendMarker(output, Layout::kKindDictionary, keyReferences.size() / mInternals->mReferenceWidth);
    output.insert(output.end(), keyReferences.begin(), keyReferences.end());
    output.insert(output.end(), valueReferences.begin(), valueReferences.end());

    return mInternals->endObject();
}

void CArchive::appendReference(std::vector<UInt8>& references, UInt64 index) const
{
    Layout::appendUnsigned(references, index, mInternals->mReferenceWidth);
}

UInt32 CArchive::getReferenceWidth() const
{
    return mInternals->mReferenceWidth;
}

// A failure leaves the file open, so that it goes with the archive and the document it was to replace stays.
SError CArchive::closeWriteArchive(const CDictionaryX& root)
{
    UInt64 topObject;
    SError error = addDictionaryX(root, topObject);
    if (error != kNoError)
        return error;

    return closeWriteArchive(topObject);
}

SError CArchive::closeWriteArchive(UInt64 topObject)
{
    CArchiveInternals& internals = *mInternals;
    if ((internals.mWriteError == kNoError) && (internals.mDataBytesLeft != 0))
        internals.mWriteError = kParameterError;
    if (internals.mWriteError != kNoError)
        return internals.mWriteError;

    UInt64 offsetTableOffset = internals.getPosition();
    UInt32 offsetWidth = Layout::getByteWidth(offsetTableOffset);
    std::vector<UInt8>& bytes = internals.mOutput;
    internals.mObjectOffsets.forEach([&](UInt64 offset) {
        Layout::appendUnsigned(bytes, offset, offsetWidth);
        internals.endObject();
    });
    Layout::appendTrailer(bytes, {offsetWidth, internals.mReferenceWidth, internals.mObjectOffsets.size(), topObject,
            offsetTableOffset});
    SError error = internals.flush();
    if (error != kNoError)
        return error;

    return (internals.mFile != nullptr) ? internals.mFile->close() : kNoError;
}
