#include "CEventHandlerBridge.h"

struct CEventHandlerBridgeInternals {
    std::weak_ptr<CEventHandlerBridge::CInterfaceObject> mObject;
};

CEventHandlerBridge::CEventHandlerBridge(const std::weak_ptr<CInterfaceObject>& object) :
        mInternals(new CEventHandlerBridgeInternals{object})
{
}

CEventHandlerBridge::~CEventHandlerBridge()
{
    delete mInternals;
}

SError CEventHandlerBridge::handleEvent(const CEvent& event)
{
    // Held strongly for the call, so the object cannot go while it handles the event.
    std::shared_ptr<CInterfaceObject> object = mInternals->mObject.lock();

    return (object != nullptr) ? object->handleEvent(&event) : kNoError;
}
