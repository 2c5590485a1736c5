// The bar of a job's progress window: it keeps its maximum and value as the job counts them (seconds, bytes or
// samples, however large) and shows them in kSteps steps, so that counts beyond Qt's int range keep their share.
// A maximum of 0 or less shows an empty bar; the indeterminate bar is Qt's busy bar (range 0..0).

#pragma once

#include <QProgressBar>

class JobProgressBar : public QProgressBar {
public:
    static constexpr int kSteps = 10000;

    explicit JobProgressBar(QWidget* parent = nullptr);

    bool isIndeterminate() const { return mIsIndeterminate; }
    void setIndeterminate(bool isIndeterminate);
    double getMaxValue() const { return mMaximum; }
    void setMaxValue(double maximum);
    double getDoubleValue() const { return mValue; }
    void setDoubleValue(double value);

private:
    void showSteps();

    double mMaximum = 0.0;
    double mValue = 0.0;
    bool mIsIndeterminate = false;
};
