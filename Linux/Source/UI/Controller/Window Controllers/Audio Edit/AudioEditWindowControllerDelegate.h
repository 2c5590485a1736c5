// What an editor window asks of the application beside the session window's calls: a new editor window on the
// audio copied from its selection.

#pragma once

class AudioEditWindowController;
class CData;

class AudioEditWindowControllerDelegate {
public:
    virtual ~AudioEditWindowControllerDelegate() = default;

    // The data is the window's own and is emptied after the call.
    virtual void audioEditWindowControllerCreateAudioEditSessionWithData(AudioEditWindowController& controller,
                                                                         const CData& data) = 0;
};
