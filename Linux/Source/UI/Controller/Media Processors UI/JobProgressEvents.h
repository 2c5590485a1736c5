// Readers of the parameters the jobs' progress events carry, for the progress windows. A parameter the event
// lacks reads as 0 or an empty text.

#pragma once

#include "CString.h"

class CEvent;

namespace JobProgressEvents {

// Type 'magn'.
UInt32 getUInt32(const CEvent& event, OSType name);
// Type 'ucom'.
UInt64 getUInt64(const CEvent& event, OSType name);
// Object parameters: a CString, a CTimeInfo.
CString getText(const CEvent& event, OSType name);
double getSeconds(const CEvent& event, OSType name);

} // namespace JobProgressEvents
