// What the application delegate keeps, shared by its source files alone.

#pragma once

#include "QFAppDelegate.h"

#include "CString.h"

#include "Application/AboutWindowController.h"
#include "Application/ColorWindowController.h"
#include "Application/LogWindowController.h"
#include "Application/PreferencesWindowController.h"
#include "CommandChannel.h"
#include "Rapid Convert/AudioRapidConvertWindowController.h"
#include "UpdaterInstance.h"

#include <QMenuBar>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <map>

// The extension of the path's file name, without its dot, read off the path itself (thousands of dropped files need
// no trip through their URLs); empty for none, also for a name that only begins with a dot.
inline CString sGetPathExtension(const std::string& path)
{
    std::string::size_type dot = path.rfind('.');
    bool hasExtension = (dot != std::string::npos) && (dot > 0) && (path[dot - 1] != '/') &&
                        (path.find('/', dot) == std::string::npos);
    return CString(hasExtension ? path.c_str() + dot + 1 : "");
}

enum class ETerminateState {
    kIdle,
    // A modal window was up when the quit was asked for: it starts once that is gone.
    kWaitingForModalRun,
    // Asking, and closing the windows one by one.
    kReviewing,
    // Decided: the run ends (once no database read or write is under way).
    kEnding,
};

struct QFAppDelegateInternals {
    bool mMinimizeSplashScreenDelay = false;
    // How far a quit has come: isTerminating() from its review on, until it is cancelled.
    ETerminateState mTerminateState = ETerminateState::kIdle;
    QMetaObject::Connection mSessionEndConnection;
    bool mApplicationStartupComplete = false;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::vector<std::shared_ptr<SessionWindowController>> mSessionWindowControllersArray;
    std::vector<std::shared_ptr<AudioRapidConvertWindowController>> mRapidConvertWindowControllersArray;
    // True from the launch until the first session window: a run for rapid conversions alone ends with them.
    bool mExitUponCompletionOfRapidConvert = false;
    UInt32 mShouldShowFilenameMode = QFAppDelegate::kShowFilenameModeAll;
    std::vector<std::string> mOpenFilesURLsArray;
    UInt32 mOpenFilesModifierFlags = 0;
    bool mHasInitiateProcessingRequest = false;
    UInt32 mInitiateProcessingFilesAction = 0;
    TOptional<CString> mInitiateProcessingParameterString;
    TOptional<CData> mInitiateProcessingParameterData;
    std::vector<std::string> mInitiateProcessingURLsArray;
    CColorRegistry* mColorRegistry = nullptr;
    std::unique_ptr<ColorWindowController> mColorWindowController;
    std::unique_ptr<LogWindowController> mLogWindowController;
    // Made on the first use of the Preferences command and kept.
    std::unique_ptr<PreferencesWindowController> mPreferencesWindowController;
    std::unique_ptr<AboutWindowController> mAboutWindowController;
    std::unique_ptr<QMenuBar> mMainMenu;
    // In the bar's order; they go with the bar.
    std::vector<QMenu*> mSharedMenus;
    // The delegate's commands of the shared items, by action.
    std::map<QString, std::function<void()>> mCommands;
    std::shared_ptr<UpdaterInstance> mUpdater;
    // A submenu of the file menu: it goes with the main menu.
    QMenu* mOpenRecentMenu = nullptr;
    std::unique_ptr<CommandChannel> mCommandChannel;
};
