// The one object that stands for the running program, and the procedures that run when it is initialised and when
// it goes. The product's own subclass is made once, during static initialisation, and lives until the end.

#pragma once

#include "CEventHandler.h"

#include <atomic>

struct CApplicationInternals;

// Where reported warnings and errors go beyond the log file: 0 an alert, 1 the log window, anything else nowhere.
// Long unattended runs (import, batch conversion) set it for their steps on the main thread; the reporting
// procedures read it on whatever thread reports.
extern std::atomic<SInt32> gErrorReportingMode;

class CApplication : public CEventHandler {
public:
    using Proc = void (*)(void* context);

    CApplication();
    // Runs the clean-up procedures in the order they were added; the initialisation procedures are dropped.
    ~CApplication() override;

    // The application object handles no events itself.
    SError handleEvent(const CEvent& event) override;
    // Runs the initialisation procedures in the order they were added, also those that they add themselves.
    virtual void initialize();

    // Null before the object is made and after it is gone.
    static CApplication* getApplication();
    static void addInitProc(Proc proc, void* context);
    static void addCleanupProc(Proc proc, void* context);

private:
    CApplicationInternals* mInternals;
};
