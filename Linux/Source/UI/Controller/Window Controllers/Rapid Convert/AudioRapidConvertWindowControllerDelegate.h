// What the application shell adopts for a rapid-convert request: told once, on a later pass of the main loop, that
// the run ended, was cancelled or stopped, after which it drops the controller.

#pragma once

class AudioRapidConvertWindowController;

class AudioRapidConvertWindowControllerDelegate {
public:
    virtual ~AudioRapidConvertWindowControllerDelegate() = default;

    virtual void audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController& controller) = 0;
};
