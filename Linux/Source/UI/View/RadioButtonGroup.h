// Up to four separate buttons made to behave as one radio group, telling its target of each change.

#pragma once

#include <array>
#include <functional>

class QAbstractButton;

class RadioButtonGroup {
public:
    // Buttons 1 to 4 (index 0 to 3), any of them none; each one's clicks become radioButtonChanged.
    void setRadioButtons(QAbstractButton* button1, QAbstractButton* button2, QAbstractButton* button3,
                         QAbstractButton* button4);
    void setTarget(std::function<void(RadioButtonGroup& group)> action) { mAction = std::move(action); }

    // Button k is on exactly when k is the index (above 3: all off).
    void selectButtonAtIndex(int index);
    // The first of buttons 1 to 3 that is on; 3 when none of them is (the fourth is not looked at).
    int indexOfSelectedButton() const;
    // The sender's index (0 to 2 for buttons 1 to 3, else 3) is selected, then the target told.
    void radioButtonChanged(QAbstractButton* sender);

private:
    std::array<QAbstractButton*, 4> mRadioButtons{};
    std::function<void(RadioButtonGroup& group)> mAction;
};
