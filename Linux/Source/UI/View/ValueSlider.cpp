/*
 * Maps a real value onto integer slider positions and back, with mIsShowing telling the slider's
 * own updates from the user's.
 */
#include "ValueSlider.h"

#include <algorithm>
#include <cmath>

ValueSlider::ValueSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, kSteps);
    setPageStep(kSteps / 10);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (!mIsShowing)
            takePosition(position);
    });
}

void ValueSlider::setMinValue(double minimum)
{
    mMinimum = minimum;
    setDoubleValue(mValue);
}

void ValueSlider::setMaxValue(double maximum)
{
    mMaximum = maximum;
    setDoubleValue(mValue);
}

void ValueSlider::setDoubleValue(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    mValue = std::clamp(value, mMinimum, std::max(mMinimum, mMaximum));
    showPosition();
}

void ValueSlider::showPosition()
{
    double span = mMaximum - mMinimum;
    int position = (span > 0.0) ? static_cast<int>(std::lround((mValue - mMinimum) / span * kSteps)) : 0;
    // setValue emits valueChanged immediately. Without the flag, 0.12345 in a range of 0 to 1
    // would show as position 123 and come back as 0.123, and the action would run.
    mIsShowing = true;
    setValue(position);
    mIsShowing = false;
}

void ValueSlider::takePosition(int position)
{
    mValue = mMinimum + ((mMaximum - mMinimum) * position / kSteps);
    if (mAction)
        mAction();
}
