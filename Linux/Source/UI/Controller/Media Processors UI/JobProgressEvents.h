// Readers of the parameters the jobs' progress events carry, for the progress windows. A parameter the event
// lacks reads as 0 or an empty text.

#pragma once

#include "CString.h"

class CEvent;
struct SJobProgress;

// Where a job's progress event of byte or sample counts ('magn' index and count, 'ucom' counts) keeps them; no
// destination names for 0.
struct SCountedProgressParameters {
    OSType mIndex, mCount, mSourceNames, mDestinationNames;
    OSType mAssetMaximum, mAssetValue, mOverallMaximum, mOverallValue;
};

namespace JobProgressEvents {

// Type 'magn'.
UInt32 getUInt32(const CEvent& event, OSType name);
// Type 'ucom'.
UInt64 getUInt64(const CEvent& event, OSType name);
// Object parameters: a CString, a CTimeInfo.
CString getText(const CEvent& event, OSType name);
double getSeconds(const CEvent& event, OSType name);

// The message is the table's format filled with the asset's number (counted from 1) and the count.
SJobProgress getCountedProgress(const CEvent& event, const SCountedProgressParameters& parameters,
                                const char* stringsTable, const char* formatKey);

} // namespace JobProgressEvents
