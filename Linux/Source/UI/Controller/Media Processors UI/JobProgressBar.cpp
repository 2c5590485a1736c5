/*
 * Shows a job's progress by recomputing the bar from the stored state after each change, so the
 * setters may be called in any order.
 */
#include "JobProgressBar.h"

#include <algorithm>

JobProgressBar::JobProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    showSteps();
}

void JobProgressBar::setIndeterminate(bool isIndeterminate)
{
    mIsIndeterminate = isIndeterminate;
    showSteps();
}

void JobProgressBar::setMaxValue(double maximum)
{
    mMaximum = maximum;
    showSteps();
}

void JobProgressBar::setDoubleValue(double value)
{
    mValue = value;
    showSteps();
}

void JobProgressBar::showSteps()
{
    if (mIsIndeterminate) {
        setRange(0, 0);
        return;
    }
    setRange(0, kSteps);
    double share = (mMaximum > 0.0) ? std::clamp(mValue / mMaximum, 0.0, 1.0) : 0.0;
    // Adding 0.5 rounds to the nearest step: 2 of 3 gives 6667.17, so 6667.
    setValue((int) (share * kSteps + 0.5));
}
