/*
 * Keeps at most one of four buttons on by setting all of them after each click, and then runs the
 * action.
 */
#include "RadioButtonGroup.h"

#include <QAbstractButton>

void RadioButtonGroup::setRadioButtons(QAbstractButton* button1, QAbstractButton* button2, QAbstractButton* button3,
                                       QAbstractButton* button4)
{
    mRadioButtons = {button1, button2, button3, button4};
    for (QAbstractButton* button : mRadioButtons) {
        if (button == nullptr)
            continue;
        button->setCheckable(true);
        // The group decides which button is on.
        button->setAutoExclusive(false);
        // clicked comes from the user and not from setChecked, so selectButtonAtIndex never runs
        // the action. The lambda holds the group's address, so the group must outlive the buttons'
        // clicks.
        QObject::connect(button, &QAbstractButton::clicked, button, [this, button] { radioButtonChanged(button); });
    }
}

void RadioButtonGroup::selectButtonAtIndex(int index)
{
    for (int k = 0; k < 4; k++) {
        if (mRadioButtons[(size_t) k] != nullptr)
            mRadioButtons[(size_t) k]->setChecked(k == index);
    }
}

int RadioButtonGroup::indexOfSelectedButton() const
{
    for (int k = 0; k < 3; k++) {
        if ((mRadioButtons[(size_t) k] != nullptr) && mRadioButtons[(size_t) k]->isChecked())
            return k;
    }
    return 3;
}

void RadioButtonGroup::radioButtonChanged(QAbstractButton* sender)
{
    int index = 3;
    for (int k = 0; k < 3; k++)
        index = (sender == mRadioButtons[(size_t) k]) ? k : index;
    // Clicking the button that is already on has just switched it off; this switches it on again.
    selectButtonAtIndex(index);
    if (mAction)
        mAction(*this);
}
