// The launch scan of the plug-in registry, on a thread of its own: for each family, in name order, it runs the
// family's init procedure, restores each plug-in's stored flags, default settings and presets, validates every
// plug-in not yet validated under the current scheme (3) by calling the family's validation procedure on the main
// thread and waiting for it, and at the end marks the registry started and saves it. Progress goes out as the
// job's progress events; a trace of what it did goes to the log. Stored preferences of the wrong shape count as
// missing.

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
    void scanFamily(CAudioPluginFamilyInfo& family, Float32 progress, Float32 share, const CArrayX& stored,
                    bool isCurrentScheme);
    // On the main thread, while the scan waits.
    void validate(CAudioPluginFamilyInfo& family, CAudioPluginInfo& info, Float32 progress);
};
