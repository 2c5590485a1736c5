/*
 * Turns a stream of timed, positioned clicks into running counts by comparing each click with the
 * one stored before it.
 */
#include "ClickCounter.h"

#include <QApplication>

#include <cmath>

ClickCounter::ClickCounter(const SClickCounterSettings& settings) : mSettings(settings)
{
}

int ClickCounter::registerClick(double time, double x, double y, int button)
{
    // The comparison is with the preceding click, not the run's first, so a run may drift. With
    // 0.4 s and 4 points, a click 0.3 s later but 5 points away counts 1.
    bool continues = (mCount > 0) && (button == mButton) && (time - mTime >= 0.0) &&
            (time - mTime <= mSettings.mInterval) && (std::abs(x - mX) <= mSettings.mDistance) &&
            (std::abs(y - mY) <= mSettings.mDistance);
    mCount = continues ? (mCount + 1) : 1;
    mTime = time;
    mX = x;
    mY = y;
    mButton = button;

    return mCount;
}

SClickCounterSettings ClickCounter::getPlatformSettings()
{
    // Without an application object the struct's defaults stand; otherwise Qt's milliseconds
    // become seconds.
    if (QCoreApplication::instance() == nullptr)
        return {};

    return {QApplication::doubleClickInterval() / 1000.0, (double) QApplication::startDragDistance()};
}
