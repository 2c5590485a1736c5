/*
 * Unpacks the parameters of a job's progress event into plain values, and for counted jobs into a
 * whole SJobProgress. The caller's parameter names say where each value is kept, so one routine
 * serves events with different layouts.
 */
#include "JobProgressEvents.h"

#include "CEvent.h"
#include "CTimeInfo.h"
#include "JobProgressWindow.h"
#include "LocalizedFormat.h"
#include "StringsTable.h"

UInt32 JobProgressEvents::getUInt32(const CEvent& event, OSType name)
{
    // Set beforehand because the result of getParameter is not checked: this 0 is what an absent
    // parameter reads as.
    UInt32 value = 0;
    event.getParameter(name, 'magn', sizeof(value), &value);
    return value;
}

UInt64 JobProgressEvents::getUInt64(const CEvent& event, OSType name)
{
    UInt64 value = 0;
    event.getParameter(name, 'ucom', sizeof(value), &value);
    return value;
}

CString JobProgressEvents::getText(const CEvent& event, OSType name)
{
    // The cast is unchecked, so name must denote a parameter that holds a CString.
    auto* text = static_cast<const CString*>(event.getObjectParameter(name));
    return (text != nullptr) ? *text : CString();
}

double JobProgressEvents::getSeconds(const CEvent& event, OSType name)
{
    auto* time = static_cast<const CTimeInfo*>(event.getObjectParameter(name));
    return (time != nullptr) ? (double) time->getSecondCount() : 0.0;
}

SJobProgress JobProgressEvents::getCountedProgress(const CEvent& event, const SCountedProgressParameters& parameters,
                                                   const char* stringsTable, const char* formatKey)
{
    UInt32 index = getUInt32(event, parameters.mIndex);
    SJobProgress progress;
    progress.mAssetCount = getUInt32(event, parameters.mCount);
    // The event counts assets from 0: index 0 with a count of 3 fills the format with 1 and 3.
    progress.mMessage = LocalizedFormat::format(
            StringsTable::getLocalizedString(CString(stringsTable), CString(formatKey)),
            {CString(index + 1), CString(progress.mAssetCount)});
    progress.mSourceNames = getText(event, parameters.mSourceNames);
    if (parameters.mDestinationNames != 0)
        progress.mDestinationNames = getText(event, parameters.mDestinationNames);
    // Doubles hold counts exactly up to 2^53; larger ones are rounded, which does not matter for a
    // bar's share.
    progress.mAssetMaximum = (double) getUInt64(event, parameters.mAssetMaximum);
    progress.mAssetValue = (double) getUInt64(event, parameters.mAssetValue);
    progress.mOverallMaximum = (double) getUInt64(event, parameters.mOverallMaximum);
    progress.mOverallValue = (double) getUInt64(event, parameters.mOverallValue);
    return progress;
}
