// Named pasteboards held by this process: each a list of items, each item a list of flavors (typed byte blocks).
//
// A client holds a reference to a pasteboard by name. Clearing makes the clearing reference the owner and moves the
// pasteboard's change count on; synchronizing tells a reference whether the content changed since it last looked
// and whether it is the owner. Only the owner may put flavors. The application mirrors the general pasteboard to
// the desktop's clipboard; here everything stays in memory, safe for any thread.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Host {

struct SPasteboardFlavor {
    std::string mTypeIdentifier;
    std::vector<uint8_t> mBytes;
    // Visible to this application only: never mirrored outside the process.
    bool mIsSenderOnly;
};

// A flavor's bytes where another object holds them: the owner keeps them alive and unchanged for as long as
// the pasteboard or any reader holds the owner, so large flavors pass in and out without a copy.
struct SPasteboardBytes {
    std::shared_ptr<const void> mOwner;
    const uint8_t* mBytes = nullptr;
    size_t mSize = 0;
};

class CPasteboard {
public:
    enum ESyncFlags : uint32_t {
        kModified = 1 << 0,
        kClientIsOwner = 1 << 1,
    };

    // A new reference: it has seen the content as it is now, and owns nothing.
    explicit CPasteboard(const std::string& name);
    ~CPasteboard();

    CPasteboard(const CPasteboard&) = delete;
    CPasteboard& operator=(const CPasteboard&) = delete;

    // Removes every item and makes this reference the owner.
    void clear();
    // The flags of ESyncFlags; afterwards this reference has seen the current content.
    uint32_t synchronize();
    // False when this reference is not the owner or the content changed since it last synchronized. Taken by value:
    // a caller that moves its flavor in has its bytes kept without a copy.
    bool putItemFlavor(uint32_t itemID, SPasteboardFlavor flavor);
    // The same with bytes that are shared, not copied.
    bool putItemFlavorBytes(uint32_t itemID, const std::string& typeIdentifier, SPasteboardBytes bytes,
                            bool isSenderOnly);

    uint32_t getItemCount() const;
    // Items are numbered from 1; 0 for an index out of range.
    uint32_t getItemIdentifier(uint32_t index) const;
    // Empty for an unknown item.
    std::vector<std::string> copyItemFlavors(uint32_t itemID) const;
    // False for an unknown item or flavor.
    bool copyItemFlavorData(uint32_t itemID, const std::string& typeIdentifier, std::vector<uint8_t>& bytes) const;
    // The flavor's bytes shared, not copied; false for an unknown item or flavor.
    bool shareItemFlavorData(uint32_t itemID, const std::string& typeIdentifier, SPasteboardBytes& bytes) const;

    // Whether a flavor of typeIdentifier may be read as conformingTo: the same identifier (case does not matter),
    // or the generic "public.data" and "public.item" that every byte flavor conforms to.
    static bool conformsTo(const std::string& typeIdentifier, const std::string& conformingTo);

    // Called after every clear, outside the pasteboards' lock, with the pasteboard's name: how a test plays another
    // application that writes in between. Null for none.
    using ClearObserver = void (*)(const std::string& name);
    static void setClearObserver(ClearObserver observer);

private:
    std::string mName;
    uint64_t mSeenChangeCount;
    uint64_t mClientID;
};

} // namespace Host
