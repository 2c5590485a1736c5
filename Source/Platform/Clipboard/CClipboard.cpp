#include "CClipboard.h"

#include "CData.h"
#include "CLogServices.h"
#include "CPasteboard.h"

#include <memory>
#include <optional>
#include <utility>

namespace {

// The platform's statuses for the failures our pasteboards can have.
constexpr SError kClipboardBadIndexError = makeOSStatusError(-25131);
constexpr SError kClipboardBadItemError = makeOSStatusError(-25132);
constexpr SError kClipboardBadFlavorError = makeOSStatusError(-25133);

std::string sUTF8(const CString& string)
{
    return string.getCString(CString::kEncodingUTF8).getBytes();
}

// The first conforming flavor of one item, or nothing; a failure on the way is logged and gives an empty error.
std::optional<CData> sReadConformingFlavor(const Host::CPasteboard& pasteboard, UInt32 index,
        const std::string& typeIdentifier, SError& error)
{
    UInt32 itemID = pasteboard.getItemIdentifier(index);
    if (itemID == 0) {
        error = kClipboardBadIndexError;
        LogErrorCode(error, CString("getting item ID"));

        return std::nullopt;
    }
    std::vector<std::string> flavors = pasteboard.copyItemFlavors(itemID);
    if (flavors.empty()) {
        error = kClipboardBadItemError;
        LogErrorCode(error, CString("getting item flavor array"));

        return std::nullopt;
    }
    for (const std::string& flavor : flavors) {
        if (!Host::CPasteboard::conformsTo(flavor, typeIdentifier))
            continue;
        Host::SPasteboardBytes bytes;
        if (!pasteboard.shareItemFlavorData(itemID, flavor, bytes)) {
            error = kClipboardBadFlavorError;
            LogErrorCode(error, CString("getting flavor data"));

            return std::nullopt;
        }

        // Shared with the pasteboard, not copied: its bytes never change once put.
        return CData(std::move(bytes.mOwner), bytes.mBytes, (UInt32) bytes.mSize);
    }

    return std::nullopt;
}

} // namespace

const CString CClipboard::mClipboardName("com.apple.pasteboard.clipboard");

SError CClipboard::putDataOnClipboard(const CData& data, const CString& typeIdentifier,
        const CString& pasteboardName)
{
    Host::CPasteboard pasteboard(sUTF8(pasteboardName));
    pasteboard.clear();

    UInt32 flags = pasteboard.synchronize();
    SError error = kNoError;
    if ((flags & Host::CPasteboard::kModified) != 0)
        error = kClipboardChangedError;
    else if ((flags & Host::CPasteboard::kClientIsOwner) == 0)
        error = kClipboardNotOwnerError;
    if (error != kNoError) {
        LogErrorCode(error, CString("synchronizing pasteboard"));

        return error;
    }

    // The pasteboard shares the bytes: a later change to the caller's buffer copies them first.
    auto held = std::make_shared<const CData>(data);
    Host::SPasteboardBytes bytes{held, static_cast<const uint8_t*>(held->getBytePtr()), held->getSize()};
    if (!pasteboard.putItemFlavorBytes(1, sUTF8(typeIdentifier), std::move(bytes), true)) {
        // Another writer took the pasteboard over after we synchronized.
        error = kClipboardNotOwnerError;
        LogErrorCode(error, CString("putting data onto pasteboard"));
    }

    return error;
}

CData CClipboard::getClipboardDataForUTI(const CString& typeIdentifier, const CString& pasteboardName)
{
    Host::CPasteboard pasteboard(sUTF8(pasteboardName));
    // A fresh reference has seen nothing, so only a change while we read would count as one.
    if ((pasteboard.synchronize() & Host::CPasteboard::kModified) != 0) {
        LogErrorCode(kClipboardChangedError, CString("synchronizing pasteboard"));

        return CData();
    }

    std::string type = sUTF8(typeIdentifier);
    UInt32 count = pasteboard.getItemCount();
    for (UInt32 index = 1; index <= count; index++) {
        SError error = kNoError;
        std::optional<CData> data = sReadConformingFlavor(pasteboard, index, type, error);
        if (data)
            return *data;
        if (error != kNoError)
            return CData();
    }

    return CData();
}
