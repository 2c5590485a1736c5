/*
 * Checks how a slider with whole-number positions carries a double value, first with values set
 * from code and then with keys and a mouse drag. Both tests rest on the range from 0 to the set
 * maximum being spread over 1000 positions. The second test keeps one count of action calls
 * through all its steps, so their order matters.
 */
#include "ValueSlider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The handle's place is the style's to say.
struct SSlider : ValueSlider {
    using ValueSlider::initStyleOption;
};

} // namespace

TEST(ValueSliderTests, KeepsTheExactValueItIsGivenWithinItsRange)
{
    ValueSlider slider;
    slider.setMaxValue(5.0);
    // The value is stored apart from the position: 0.123456789 of 5.0 is 24.69 positions, rounded
    // to 25, which would read back as 0.125. Infinity becomes 0 and is not bounded to the maximum
    // as 7.5 is.
    struct SCase {
        double mGiven;
        double mKept;
        int mPosition;
    } cases[] = {
            {0.123456789, 0.123456789, 25}, {5.0, 5.0, 1000},  {7.5, 5.0, 1000},
            {-1.0, 0.0, 0},                 {2.5, 2.5, 500},   {std::nan(""), 0.0, 0},
            {std::numeric_limits<double>::infinity(), 0.0, 0},
    };
    for (const SCase& entry : cases) {
        slider.setDoubleValue(entry.mGiven);
        EXPECT_EQ(slider.getDoubleValue(), entry.mKept) << entry.mGiven;
        EXPECT_EQ(slider.value(), entry.mPosition) << entry.mGiven;
    }
    // A narrower range bounds the value again.
    slider.setDoubleValue(4.0);
    slider.setMaxValue(3.0);
    EXPECT_EQ(slider.getDoubleValue(), 3.0);
}

TEST(ValueSliderTests, TheUsersMovesBecomeValuesAndCallTheAction)
{
    SSlider slider;
    slider.setMaxValue(3.0);
    slider.resize(300, 24);
    slider.show();
    int actions = 0;
    slider.setAction([&actions] { actions++; });
    slider.setDoubleValue(1.0);
    EXPECT_EQ(actions, 0);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.getDoubleValue(), 3.0);
    // A page step is 100 of the 1000 positions, so 900 / 1000 * 3.0 gives 2.7.
    QTest::keyClick(&slider, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(slider.getDoubleValue(), 2.7);
    EXPECT_EQ(actions, 2);
    // A drag of the handle from the right end to the left end.
    slider.setDoubleValue(3.0);
    QStyleOptionSlider option;
    slider.initStyleOption(&option);
    QPoint handle =
            slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, handle);
    // The moves run past the left edge, where the position must stop at 0.
    for (int x = handle.x(); x >= -40; x -= 40) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, handle.y()), slider.mapToGlobal(QPointF(x, handle.y())),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &move);
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, handle.y()));
    EXPECT_EQ(slider.getDoubleValue(), 0.0);
    EXPECT_GT(actions, 2);
}
