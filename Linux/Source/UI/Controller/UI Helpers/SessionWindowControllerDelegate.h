// What a session window tells the application about itself; the application delegate implements it. Without a
// delegate the calls are skipped.

#pragma once

class SessionWindowController;

class SessionWindowControllerDelegate {
public:
    virtual ~SessionWindowControllerDelegate() = default;

    // While the window is shown, after its frame was restored: move it so that it covers no other window.
    virtual void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController& controller) = 0;
    // The window was closed; the delegate forgets it (and may drop the controller inside this call).
    virtual void sessionWindowControllerClose(SessionWindowController& controller) = 0;
    // The user cancelled closing (the application cancels quitting).
    virtual void sessionWindowControllerCancelledClose(SessionWindowController& controller) = 0;
};
