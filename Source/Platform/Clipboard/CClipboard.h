// Blocks of bytes on a named pasteboard under a type identifier, visible to this application only. The audio
// editor copies and pastes its audio through the general clipboard this way.

#pragma once

#include "SError.h"

#include "CString.h"

class CData;

constexpr SError kClipboardChangedError = makeOSStatusError(-25130);
constexpr SError kClipboardNotOwnerError = makeOSStatusError(-25135);

class CClipboard {
public:
    // The name of the general clipboard. No static initializer reads it.
    static const CString mClipboardName;

    // Replaces the content by one item holding the data. A failure is logged; the pasteboard may stay cleared.
    // The bytes are shared, not copied: data that refers to bytes its creator keeps must keep them while it is
    // on the pasteboard.
    static SError putDataOnClipboard(const CData& data, const CString& typeIdentifier, const CString& pasteboardName);
    // The data of the first flavor, of the first item that has one, that conforms to the type identifier; empty
    // when there is none and on failure (which is logged). The bytes are shared with the pasteboard.
    static CData getClipboardDataForUTI(const CString& typeIdentifier, const CString& pasteboardName);
};
