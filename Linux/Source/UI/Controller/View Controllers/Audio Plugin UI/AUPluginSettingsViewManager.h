// The interface of the effect family's plug-ins (CAUAudioPlugin): their units bring no view this program can host,
// so each gets the generic view of its parameters, in a scroll view placed in the settings window's plug-in
// container. The scroll view takes at least the window's width and at most the height the screen leaves the
// window; a taller view scrolls, its first row on top.
//
// The family's engine calls from any thread: its settings updates re-read the values, and its reports that
// preparing the unit for processing failed show a warning on the settings window, through the unit's main-thread
// relay (TQFAudioPluginUIUnit::bindRelayed). One alert at a time: a report while one is shown waits until it is
// dismissed. Main thread only.

#pragma once

#include "AudioUnitGenericView.h"
#include "CAUAudioPlugin.h"

#include <QObject>
#include <QPointer>
#include <QScrollArea>

#include <deque>

class AudioUnitGenericView;
class QScrollArea;
struct SPluginUIInfo;

class AUPluginSettingsViewManager : public QObject {
public:
    static constexpr const char* kStringsTable = "AUAudioPluginUI";

    AUPluginSettingsViewManager();
    ~AUPluginSettingsViewManager() override;

    SError setupWithPlugin(CAUAudioPlugin& plugin, SPluginUIInfo& info);
    void pluginSettingsDidUpdate();
    void displayErrorMessage(const CString& message);
    // Fits the scroll view to the generic view and the container (once at setup).
    void viewFrameDidChange();
    CAUAudioPlugin& plugin() const { return *mPlugin; }

    // Null once the window removed them.
    QScrollArea* getScrollView() const { return mAUScrollView; }
    AudioUnitGenericView* getView() const { return mAUView; }
    bool isShowingError() const { return mIsShowingError; }

private:
    void showErrorMessage(const CString& message);
    void errorMessageDidEnd();

    CAUAudioPlugin* mPlugin = nullptr;
    bool mIsShowingError = false;
    std::deque<CString> mWaitingMessages;
    QPointer<QScrollArea> mAUScrollView;
    QPointer<AudioUnitGenericView> mAUView;
};
