// A horizontal slider over a range of real values (seconds, levels): it keeps the exact value it is given, so a
// value that passes through it untouched comes back bit for bit, and shows it in kSteps positions. A position the
// user picks becomes the value at that position. Values outside the range, and values that are not finite (read
// as 0), are bounded by it. Main thread only.

#pragma once

#include <QSlider>

#include <functional>

class ValueSlider : public QSlider {
public:
    static constexpr int kSteps = 1000;

    explicit ValueSlider(QWidget* parent = nullptr);

    double getMinValue() const { return mMinimum; }
    double getMaxValue() const { return mMaximum; }
    // The value is bounded again by the new range.
    void setMinValue(double minimum);
    void setMaxValue(double maximum);
    double getDoubleValue() const { return mValue; }
    void setDoubleValue(double value);

    // Called after each change the user makes (a drag, a click, a key), not after setDoubleValue.
    void setAction(std::function<void()> action) { mAction = std::move(action); }

private:
    void showPosition();
    void takePosition(int position);

    double mMinimum = 0.0;
    double mMaximum = 1.0;
    double mValue = 0.0;
    bool mIsShowing = false;
    std::function<void()> mAction;
};
