// What the tests of the settings control groups share: typing into a field as a user does (the text, then Return
// or leaving the field), choosing a pop-up item, and the enabled state of every control of a group.

#pragma once

#include "MenuAdditions.h"
#include "SettingsControlGroups.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QTest>

struct SSettingsControls {
    // The field's text replaced by typing, then Return.
    static void sType(QLineEdit* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Typed, then the field left (no Return).
    static void sTypeAndLeave(QLineEdit* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, text);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &leave);
    }
    static QAction* sItemWithTag(const PopUpButton& button, int tag)
    {
        for (QAction* item : button.getPopUpMenu().actions())
            if (NSMenuItemAdditions::getTag(*item) == tag)
                return item;
        return nullptr;
    }
    // As the menu delivers a user's choice.
    static void sChoose(PopUpButton* button, int tag)
    {
        ASSERT_NE(button, nullptr);
        QAction* item = sItemWithTag(*button, tag);
        ASSERT_NE(item, nullptr) << tag;
        item->trigger();
    }
    static int sSelectedTag(const PopUpButton* button)
    {
        return (button->getSelectedItem() != nullptr) ? NSMenuItemAdditions::getTag(*button->getSelectedItem()) : 0;
    }
    static std::vector<QString> sTitles(const PopUpButton* button)
    {
        std::vector<QString> titles;
        for (QAction* item : button->getPopUpMenu().actions())
            titles.push_back(item->text());
        return titles;
    }

    static std::vector<QWidget*> sWidgets(const STimeSliderControls& controls)
    {
        return {controls.mTitleTextField, controls.mSlider, controls.mSliderMinTextField, controls.mSliderMaxTextField,
                controls.mTextField};
    }
    static std::vector<QWidget*> sWidgets(const SLevelSliderControls& controls)
    {
        return {controls.mTitleTextField,     controls.mSlider,      controls.mSliderMinTextField,
                controls.mSliderMaxTextField, controls.mDBTextField, controls.mPercentTextField};
    }
    // The duration and the pop-up, without the check box.
    static std::vector<QWidget*> sWidgets(const SFadeControls& controls)
    {
        std::vector<QWidget*> widgets = sWidgets(controls.mDuration);
        widgets.push_back(controls.mPopUpButton);
        return widgets;
    }
    // Every widget present has the state.
    static void sExpectEnabled(const std::vector<QWidget*>& widgets, bool enabled, const std::string& what)
    {
        for (QWidget* widget : widgets)
            if (widget != nullptr)
                EXPECT_EQ(widget->isEnabled(), enabled) << what << ": " << widget->objectName().toStdString();
    }
};
