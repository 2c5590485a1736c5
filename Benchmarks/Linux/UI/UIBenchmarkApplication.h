// The Qt application the interface's benchmarks run in, on the offscreen platform unless another is asked for.

#pragma once

#include "CRunLoop.h"

#include <QApplication>

struct SUIBenchmarkApplication {
    static void start()
    {
        if (QApplication::instance() != nullptr)
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int sArgumentCount = 1;
        static char sName[] = "UIBenchmarks";
        static char* sArguments[] = {sName, nullptr};
        // Never ended: Qt's own objects made after it (icon and style caches a window builds) go first at exit,
        // and its end would then reach them.
        static QApplication* sApplication = new QApplication(sArgumentCount, sArguments);
        (void) sApplication;
    }

    // The Qt-bodied main loop the windows and jobs run on. Never destroyed: their timers may outlive a benchmark.
    static Host::CRunLoop& qtLoop()
    {
        static Host::CRunLoop* sLoop = new Host::CRunLoop(Host::CRunLoop::EBody::kQt);
        return *sLoop;
    }
};
