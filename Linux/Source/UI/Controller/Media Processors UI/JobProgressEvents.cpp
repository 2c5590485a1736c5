#include "JobProgressEvents.h"

#include "CEvent.h"
#include "CTimeInfo.h"

UInt32 JobProgressEvents::getUInt32(const CEvent& event, OSType name)
{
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
    auto* text = static_cast<const CString*>(event.getObjectParameter(name));
    return (text != nullptr) ? *text : CString();
}

double JobProgressEvents::getSeconds(const CEvent& event, OSType name)
{
    auto* time = static_cast<const CTimeInfo*>(event.getObjectParameter(name));
    return (time != nullptr) ? (double) time->getSecondCount() : 0.0;
}
