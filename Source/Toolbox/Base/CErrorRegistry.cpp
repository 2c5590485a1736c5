/*
 * Keeps one text per error value in a process-wide map and builds the readable text for an error.
 * Registration and lookup share the map under one mutex, so they may come from different threads
 * in either order. The lookup holds the mutex only for the search and composes its answer
 * afterwards.
 */
#include "CErrorRegistry.h"

#include "CString.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct SErrorMessages {
    std::mutex mLock;
    std::unordered_map<SError, CString> mMessages;
};

// Created at the first use and never destroyed: texts are asked for until the very end of the process.
SErrorMessages& sGetMessages()
{
    static SErrorMessages* sMessages = new SErrorMessages;
    return *sMessages;
}

} // namespace

void CErrorRegistry::registerMessage(SError error, const CString& text)
{
    SErrorMessages& messages = sGetMessages();
    std::lock_guard<std::mutex> lock(messages.mLock);
    // Registering an error again replaces its earlier text.
    messages.mMessages.insert_or_assign(error, text);
}

CString CErrorRegistry::getMessage(SError error)
{
    SErrorMessages& messages = sGetMessages();
    CString registered;
    // Kept apart from the text, so an error registered with an empty text still counts as
    // registered.
    bool isRegistered = false;
    {
        std::lock_guard<std::mutex> lock(messages.mLock);
        auto it = messages.mMessages.find(error);
        if (it != messages.mMessages.end()) {
            // Taken while the lock is held, since another thread may replace the entry's text as
            // soon as it is released.
            registered = it->second;
            isRegistered = true;
        }
    }
    if (getErrorDomain(error) == kPOSIXErrorDomain) {
        char buffer[256];
        // The returned pointer is used, not the buffer: this form of strerror_r may answer with a
        // fixed string and leave the buffer untouched.
        CString system(::strerror_r((int) getErrorCode(error), buffer, sizeof(buffer)), -1, CString::kEncodingUTF8);
        return isRegistered ? registered + CString(" (") + system + CString(")") : system;
    }
    if (isRegistered)
        return registered;

    SInt32 code = (SInt32) getErrorCode(error);
    CString codeText = (code < 0) ? CString(code) : CString((OSType) code, CString::EOSTypeForm::kQuoted);

    return CString("Domain: ") + CString(getErrorDomain(error), CString::EOSTypeForm::kQuoted) + CString(", Error: ") +
            codeText;
}
