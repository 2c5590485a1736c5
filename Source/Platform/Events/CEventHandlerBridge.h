// How interface objects receive events: the bridge is the handler, and forwards each event to the object for as
// long as the object lives. The bridge holds the object weakly, so an interface object may go first; from then on
// events reach nobody and answer 0.

#pragma once

#include "CEventHandler.h"

#include <memory>

struct CEventHandlerBridgeInternals;

class CEventHandlerBridge : public CEventHandler {
public:
    // What an interface object offers the bridge: it is given the event's address and answers as a handler does.
    class CInterfaceObject {
    public:
        virtual ~CInterfaceObject() = default;
        virtual SError handleEvent(const CEvent* event) = 0;
    };

    explicit CEventHandlerBridge(const std::weak_ptr<CInterfaceObject>& object);
    ~CEventHandlerBridge() override;

    SError handleEvent(const CEvent& event) override;

private:
    CEventHandlerBridgeInternals* mInternals;
};
