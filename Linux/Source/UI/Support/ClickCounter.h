// Counts clicks as the old platform's events did: a click that comes within the double-click interval of the one
// before, near it, with the same button, counts one more (2 double, 3 triple, and on); any other click counts 1.

#pragma once

struct SClickCounterSettings {
    // Seconds.
    double mInterval = 0.4;
    // Points, in either direction.
    double mDistance = 4.0;
};

class ClickCounter {
public:
    explicit ClickCounter(const SClickCounterSettings& settings = getPlatformSettings());

    // The count of this click; time in seconds of any clock that only moves forward.
    int registerClick(double time, double x, double y, int button);
    void reset() { mCount = 0; }

    // QApplication's double-click interval and drag distance.
    static SClickCounterSettings getPlatformSettings();

private:
    SClickCounterSettings mSettings;
    int mCount = 0;
    double mTime = 0.0;
    double mX = 0.0;
    double mY = 0.0;
    int mButton = 0;
};
