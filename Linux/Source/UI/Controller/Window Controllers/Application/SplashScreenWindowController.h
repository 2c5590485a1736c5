// The launch splash: runs its actions (jobs on threads of their own) one after the other in the order added,
// shows their progress and status, and stays up for at least the minimum display time, all in an
// application-modal run that runModal returns from only when every action has ended and that time has passed.
// An action that fails to start ends at once, so the splash goes on with the next. Progress and end events of a
// job that is not the current action are left unhandled. Times are the main loop's clock.
//
// Main thread only: the actions' events and the timer's reach it through the main loop while the run lasts.

#pragma once

#include "CEventHandlerBridge.h"
#include "CString.h"

#include <memory>
#include <string>

class CThreadX;
class SplashScreenWindow;
struct SplashScreenWindowControllerInternals;

class SplashScreenWindowController : public CEventHandlerBridge::CInterfaceObject,
                                     public std::enable_shared_from_this<SplashScreenWindowController> {
public:
    static std::shared_ptr<SplashScreenWindowController> splashScreenWindowControllerWithWindowNibName(
            const std::string& nibName);

    SplashScreenWindowController();
    ~SplashScreenWindowController() override;
    SplashScreenWindowController(const SplashScreenWindowController&) = delete;
    SplashScreenWindowController& operator=(const SplashScreenWindowController&) = delete;

    void setCopyrightText(const CString& text);
    void setVersionText(const CString& text);
    void setMinimumDisplayTime(Float64 seconds);
    void setRequiresUserInteraction(bool requiresUserInteraction);
    // Before runModal; the splash owns the action and is its event handler from now on.
    void addAction(std::unique_ptr<CThreadX> action);

    // Shows the window when there is a minimum time, an action or user interaction to wait for.
    void show();
    void runModal();

    SError handleEvent(const CEvent* event) override;

    SplashScreenWindow& getWindow() const;
    bool isShown() const;
    // The bar in actions: finished actions plus the running one's fraction, out of every action added.
    double getProgressValue() const;
    double getProgressMaximum() const;

private:
    void initWithWindowNibName(const std::string& nibName);
    void startNextAction();
    void setProgress(double value, double maximum);
    void endModalSessionIfDone();

    SplashScreenWindowControllerInternals* mInternals = nullptr;
    SplashScreenWindow* mWindow = nullptr;
};
