// A link of a window's chain of keyboard input handlers: a handler that does not take a key passes it to its next
// responder, the handler added before it; the chain ends with the first one added.

#pragma once

#include "KeyMap.h"

class KeyboardInputHandler {
public:
    virtual ~KeyboardInputHandler() = default;

    KeyboardInputHandler* getNextResponder() const { return mNextResponder; }
    void setNextResponder(KeyboardInputHandler* responder) { mNextResponder = responder; }

    virtual void keyDown(const SKeyEvent& event)
    {
        if (mNextResponder != nullptr)
            mNextResponder->keyDown(event);
    }
    virtual void keyUp(const SKeyEvent& event)
    {
        if (mNextResponder != nullptr)
            mNextResponder->keyUp(event);
    }

private:
    KeyboardInputHandler* mNextResponder = nullptr;
};
