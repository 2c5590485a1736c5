// The events that the transfer jobs post: 'Str1' progress and 'Str2' failure, with 'CThr' added by the job; and
// the texts they hand to the transfer.

#pragma once

#include "CData.h"
#include "CEvent.h"
#include "CString.h"
#include "CThreadX.h"

#include <string>

constexpr OSType kTransferProgressKind = 'Str1';
constexpr OSType kTransferFailedKind = 'Str2';
constexpr OSType kShowProgressParameter = 'ShwP';

// After a successful start: the status "Connecting..." and no fraction to show.
inline void postTransferConnecting(CThreadX& job)
{
    CEvent event(kTransferProgressKind);
    event.setStringParameter(CThreadX::kStatusParameter, CString("Connecting..."));
    UInt32 showsProgress = 0;
    event.setParameter(kShowProgressParameter, 'magn', sizeof(showsProgress), &showsProgress);
    job.postEvent(event);
}

inline void postTransferProgress(CThreadX& job, const CString& status, Float32 fraction)
{
    CEvent event(kTransferProgressKind);
    event.setStringParameter(CThreadX::kStatusParameter, status);
    UInt32 showsProgress = 1;
    event.setParameter(kShowProgressParameter, 'magn', sizeof(showsProgress), &showsProgress);
    event.setParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
    job.postEvent(event);
}

inline void postTransferFailed(CThreadX& job)
{
    CEvent event(kTransferFailedKind);
    job.postEvent(event);
}

// The error value of a failure of the transfer library.
inline SError makeTransferError(UInt32 code)
{
    return makeError('CoFo', code);
}

// Every UTF-8 byte, a NUL included: the transfer refuses a name it cannot send instead of sending a shortened one.
inline std::string getTransferText(const CString& text)
{
    CData bytes = text.getData(CString::kEncodingUTF8);

    return std::string(static_cast<const char*>(bytes.getBytePtr()), bytes.getSize());
}
