// One row of per-channel controls of a built-in plug-in interface. A row kind builds its own controls; its
// controller keeps one row of the kind as the prototype, which is never shown and bound to no channel, and asks it
// for each row it shows: a fresh set of controls with the prototype's listener. The listener is not owned.
// Disabling a row disables all of its controls.

#pragma once

#include <QWidget>

#include <memory>

class QFAudioPluginUIChannelViewListener;
class QHBoxLayout;

class QFAudioPluginUIChannelView : public QWidget {
public:
    QFAudioPluginUIChannelViewListener* getListener() const { return mListener; }
    void setListener(QFAudioPluginUIChannelViewListener* listener) { mListener = listener; }

    // A new row of the same kind, with its own controls and this row's listener.
    virtual std::unique_ptr<QFAudioPluginUIChannelView> makeChannelView() const = 0;

    // Shows the row's channel value; nothing in the base.
    virtual void updateUI() {}

    // The row's controls stop acting and the listener is dropped: the row stays in the container's view after its
    // controller and settings copy are gone. Row kinds connect their controls with the row as context, or drop
    // what their controls choose while the row has no listener.
    void detachFromListener();

protected:
    explicit QFAudioPluginUIChannelView(QFAudioPluginUIChannelViewListener* listener);

    // The row's layout, its controls side by side with the spacing every row kind keeps above and below them.
    QHBoxLayout& layOutRow();

    // Sent by a row kind after it stored a new value: tells the listener, then redraws the row.
    void settingChanged();

private:
    QFAudioPluginUIChannelViewListener* mListener;
};
