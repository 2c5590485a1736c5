// The launch scan of the plug-in registry, on a thread of its own: for each family, in name order, it runs the
// family's init procedure, restores each plug-in's stored flags, default settings and presets, validates every
// plug-in not yet validated under the current scheme (3) by calling the family's validation procedure on the main
// thread and waiting for it, and at the end marks the registry started and saves it. Progress goes out as the
// job's progress events; a trace of what it did goes to the log. Stored preferences of the wrong shape count as
// missing.
//
// A family that validates side by side has its validations run on worker threads instead, up to
// max(2, hardware threads) at once, started in the plug-ins' order as soon as the stored state is restored; the
// scan still takes their verdicts, progress and reports one plug-in after the other, so that the registry, the
// progress and the log come out as a one-at-a-time scan gives them.

#pragma once

#include "CThreadX.h"

class CArrayX;
struct CAudioPluginFamilyInfo;
struct CAudioPluginInfo;

class CAudioPluginRegistryFindPluginsThread : public CThreadX {
public:
    // Flag 2 starts the scan at once.
    CAudioPluginRegistryFindPluginsThread(UInt32 flags, CEventHandler* handler);
    ~CAudioPluginRegistryFindPluginsThread() override;

    UInt64 doWork() override;

    // The headless launch: a scan with a handler of its own, the main loop served until the scan has ended.
    static void runOnMainLoop();

private:
    class CSideBySideValidations;

    void scanFamily(CAudioPluginFamilyInfo& family, Float32 progress, Float32 share, const CArrayX& stored,
                    bool isCurrentScheme);
    // On the main thread while the scan waits, or the next verdict of the side-by-side validations when given.
    void validate(CAudioPluginFamilyInfo& family, CAudioPluginInfo& info, Float32 progress,
                  CSideBySideValidations* sideBySide);
};
