/*
 * Keeps named boards of items and typed byte blocks in one process-wide map, which all references
 * with the same name share. A reference itself holds only its name, a client ID and the change
 * count it last saw. Writing starts with a clear, which takes ownership, and puts are accepted
 * until another reference clears the same board. Reads need no ownership. One mutex covers the
 * boards, while the bytes are reference counted and can be read after it is released.
 */
#include "CPasteboard.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

namespace Host {

namespace {

struct SStoredFlavor {
    std::string mTypeIdentifier;
    SPasteboardBytes mBytes;
    bool mIsSenderOnly;
};

struct SItem {
    uint32_t mID;
    std::vector<SStoredFlavor> mFlavors;
};

struct SBoard {
    std::vector<SItem> mItems;
    uint64_t mChangeCount = 0;
    // 0 matches no client, so a board that was never cleared accepts no flavors.
    uint64_t mOwner = 0;
};

// Lives for the whole program: references may be made and dropped on any thread until the end.
struct SBoards {
    std::mutex mLock;
    std::map<std::string, SBoard> mBoards;
    std::atomic<CPasteboard::ClearObserver> mClearObserver{nullptr};
};

SBoards& sBoards()
{
    // Never deleted, so no destructor at exit can take the map away from a thread still using it.
    static SBoards* sShared = new SBoards;

    return *sShared;
}

uint64_t sNewClientID()
{
    static std::atomic<uint64_t> sNext(1);

    return sNext++;
}

// The pointer leads into the board's vector, so it holds only while the caller keeps the lock: a
// later put or clear may move or destroy the item.
const SItem* sFindItem(const SBoard& board, uint32_t itemID)
{
    auto item = std::find_if(board.mItems.begin(), board.mItems.end(),
            [itemID](const SItem& candidate) { return candidate.mID == itemID; });

    return (item != board.mItems.end()) ? &*item : nullptr;
}

const SPasteboardBytes* sFindBytes(const SBoard& board, uint32_t itemID, const std::string& typeIdentifier)
{
    const SItem* item = sFindItem(board, itemID);
    if (item == nullptr)
        return nullptr;
    for (const SStoredFlavor& flavor : item->mFlavors)
        if (flavor.mTypeIdentifier == typeIdentifier)
            return &flavor.mBytes;

    return nullptr;
}

bool sEqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Passing both ends compares lengths too, so a mere prefix does not match. The casts matter
    // because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return std::tolower((unsigned char) x) == std::tolower((unsigned char) y); });
}

} // namespace

CPasteboard::CPasteboard(const std::string& name) : mName(name), mClientID(sNewClientID())
{
    std::lock_guard<std::mutex> guard(sBoards().mLock);
    // The lookup creates an empty board for a name used for the first time.
    mSeenChangeCount = sBoards().mBoards[mName].mChangeCount;
}

CPasteboard::~CPasteboard() = default;

void CPasteboard::clear()
{
    {
        std::lock_guard<std::mutex> guard(sBoards().mLock);
        SBoard& board = sBoards().mBoards[mName];
        board.mItems.clear();
        board.mChangeCount++;
        board.mOwner = mClientID;
        // Our own change is not news to us.
        mSeenChangeCount = board.mChangeCount;
    }
    // The lock is released by now because the observer may use a pasteboard itself, and locking
    // this mutex twice on one thread would deadlock. Loading the pointer once keeps the tested and
    // the called value the same.
    if (ClearObserver observer = sBoards().mClearObserver)
        observer(mName);
}

uint32_t CPasteboard::synchronize()
{
    std::lock_guard<std::mutex> guard(sBoards().mLock);
    const SBoard& board = sBoards().mBoards[mName];
    // If this reference saw count 3 and another one clears, the count is 4: this call gives
    // kModified without kClientIsOwner, and the next gives 0.
    uint32_t flags = (board.mChangeCount != mSeenChangeCount) ? (uint32_t) kModified : 0;
    if (board.mOwner == mClientID)
        flags |= kClientIsOwner;
    mSeenChangeCount = board.mChangeCount;

    return flags;
}

bool CPasteboard::putItemFlavor(uint32_t itemID, SPasteboardFlavor flavor)
{
    // The bytes move into a shared vector first, and the pointer is taken from there, so it stays
    // valid as long as anyone holds the vector.
    auto held = std::make_shared<const std::vector<uint8_t>>(std::move(flavor.mBytes));
    SPasteboardBytes bytes{held, held->data(), held->size()};

    return putItemFlavorBytes(itemID, flavor.mTypeIdentifier, std::move(bytes), flavor.mIsSenderOnly);
}

bool CPasteboard::putItemFlavorBytes(uint32_t itemID, const std::string& typeIdentifier, SPasteboardBytes bytes,
        bool isSenderOnly)
{
    std::lock_guard<std::mutex> guard(sBoards().mLock);
    SBoard& board = sBoards().mBoards[mName];
    // After another reference's clear, synchronizing only catches up with the count; this
    // reference must clear again before it can put.
    if ((board.mOwner != mClientID) || (board.mChangeCount != mSeenChangeCount))
        return false;

    auto item = std::find_if(board.mItems.begin(), board.mItems.end(),
            [itemID](const SItem& candidate) { return candidate.mID == itemID; });
    if (item == board.mItems.end())
        item = board.mItems.insert(board.mItems.end(), SItem{itemID, {}});
    SStoredFlavor flavor{typeIdentifier, std::move(bytes), isSenderOnly};
    auto existing = std::find_if(item->mFlavors.begin(), item->mFlavors.end(),
            [&](const SStoredFlavor& other) { return other.mTypeIdentifier == typeIdentifier; });
    // Putting a type again replaces its bytes in place, so the flavor keeps its position in the
    // list.
    if (existing != item->mFlavors.end())
        *existing = std::move(flavor);
    else
        item->mFlavors.push_back(std::move(flavor));

    return true;
}

uint32_t CPasteboard::getItemCount() const
{
    std::lock_guard<std::mutex> guard(sBoards().mLock);

    return (uint32_t) sBoards().mBoards[mName].mItems.size();
}

uint32_t CPasteboard::getItemIdentifier(uint32_t index) const
{
    std::lock_guard<std::mutex> guard(sBoards().mLock);
    const std::vector<SItem>& items = sBoards().mBoards[mName].mItems;

    return ((index >= 1) && (index <= items.size())) ? items[index - 1].mID : 0;
}

std::vector<std::string> CPasteboard::copyItemFlavors(uint32_t itemID) const
{
    std::lock_guard<std::mutex> guard(sBoards().mLock);
    std::vector<std::string> types;
    if (const SItem* item = sFindItem(sBoards().mBoards[mName], itemID))
        for (const SStoredFlavor& flavor : item->mFlavors)
            types.push_back(flavor.mTypeIdentifier);

    return types;
}

bool CPasteboard::copyItemFlavorData(uint32_t itemID, const std::string& typeIdentifier,
        std::vector<uint8_t>& bytes) const
{
    // Holding a share keeps the bytes alive past the lock, so a long copy does not block other
    // threads. On failure the caller's vector is left untouched.
    SPasteboardBytes shared;
    if (!shareItemFlavorData(itemID, typeIdentifier, shared))
        return false;
    bytes.assign(shared.mBytes, shared.mBytes + shared.mSize);

    return true;
}

bool CPasteboard::shareItemFlavorData(uint32_t itemID, const std::string& typeIdentifier,
        SPasteboardBytes& bytes) const
{
    std::lock_guard<std::mutex> guard(sBoards().mLock);
    const SPasteboardBytes* found = sFindBytes(sBoards().mBoards[mName], itemID, typeIdentifier);
    if (found == nullptr)
        return false;
    bytes = *found;

    return true;
}

bool CPasteboard::conformsTo(const std::string& typeIdentifier, const std::string& conformingTo)
{
    // The test runs one way: "public.png" conforms to "public.data", but "public.data" does not
    // conform to "public.png".
    return sEqualIgnoringCase(typeIdentifier, conformingTo) || sEqualIgnoringCase(conformingTo, "public.data") ||
            sEqualIgnoringCase(conformingTo, "public.item");
}

void CPasteboard::setClearObserver(ClearObserver observer)
{
    sBoards().mClearObserver = observer;
}

} // namespace Host
