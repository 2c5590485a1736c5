// What a benchmark of the plug-in windows runs in: the engine started once with its own home and log, the windows'
// colours installed, and the main loop replaced by the Qt-bodied one while the scope lives. The colours are made
// once for the process and never destroyed.

#pragma once

#include "CColorRegistry.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"

#include <QApplication>

struct SUIBenchmarkWindowsScope {
    // The home's folder name and the log's file name stay the same for the process: the engine starts once.
    SUIBenchmarkWindowsScope(const char* homeName, const char* logName)
    {
        CMediaFileBenchmarkSupport::useOwnHome(homeName);
        SUIBenchmarkApplication::start();
        QApplication::setQuitOnLastWindowClosed(false);
        static CColorRegistry* sColors = [logName] {
            CMediaFileBenchmarkSupport::startUp(logName);
            auto* colors = new CColorRegistry();
            colors->addFactoryColorSet('Pre1');
            return colors;
        }();
        QFWindow::setColorRegistry(sColors);
        QFPanel::setColorRegistry(sColors);
        Host::CRunLoop::setMainStandIn(&SUIBenchmarkApplication::qtLoop());
    }
    ~SUIBenchmarkWindowsScope()
    {
        SUIBenchmarkApplication::qtLoop().runOnePass();
        Host::CRunLoop::setMainStandIn(nullptr);
        QFWindow::setColorRegistry(nullptr);
        QFPanel::setColorRegistry(nullptr);
    }
};
