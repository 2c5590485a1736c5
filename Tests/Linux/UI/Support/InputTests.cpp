/*
 * Checks how Qt key events are turned into key codes, characters and modifier flags, and how
 * successive clicks are counted. Both tests run through tables of input and expected result. The
 * key cases do not depend on one another, but the clicks all feed one counter in order, so a row
 * added or moved there changes what the rows after it must expect.
 */
#include "ClickCounter.h"
#include "KeyMap.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

TEST(KeyMapTests, QtKeysBecomeKeyCodesCharactersAndModifiers)
{
    struct SCase {
        int mKey;
        Qt::KeyboardModifiers mModifiers;
        QString mText;
        UInt16 mCode;
        const char* mCharacters;
        UInt32 mFlags;
    };
    // Control gives the command flag and Meta the control flag. The characters come out without
    // modifiers, whatever text Qt supplies: Shift+A arrives as "A" and gives "a", Control+S
    // arrives as "\x13" and gives "s". Return and Enter share "\r" and differ in code. A key
    // without a mapping gives kUnknownKeyCode and no characters.
    const SCase cases[] = {
            {Qt::Key_A, Qt::NoModifier, "a", 0, "a", 0},
            {Qt::Key_A, Qt::ShiftModifier, "A", 0, "a", KeyMap::kShiftKeyMask},
            {Qt::Key_S, Qt::ControlModifier, "\x13", 1, "s", KeyMap::kCommandKeyMask},
            {Qt::Key_Z, Qt::AltModifier | Qt::ControlModifier, "", 6, "z",
             KeyMap::kOptionKeyMask | KeyMap::kCommandKeyMask},
            {Qt::Key_W, Qt::MetaModifier, "", 13, "w", KeyMap::kControlKeyMask},
            {Qt::Key_Return, Qt::NoModifier, "\r", KeyMap::kReturnKeyCode, "\r", 0},
            {Qt::Key_Enter, Qt::KeypadModifier, "\r", KeyMap::kEnterKeyCode, "\r", KeyMap::kNumericPadKeyMask},
            {Qt::Key_Escape, Qt::NoModifier, "\x1B", KeyMap::kEscapeKeyCode, "\x1B", 0},
            {Qt::Key_Space, Qt::NoModifier, " ", KeyMap::kSpaceKeyCode, " ", 0},
            {Qt::Key_Backspace, Qt::NoModifier, "\b", KeyMap::kDeleteKeyCode, "\b", 0},
            {Qt::Key_Left, Qt::NoModifier, "", KeyMap::kLeftArrowKeyCode, "", 0},
            {Qt::Key_Up, Qt::ShiftModifier, "", KeyMap::kUpArrowKeyCode, "", KeyMap::kShiftKeyMask},
            {Qt::Key_5, Qt::NoModifier, "5", 23, "5", 0},
            {Qt::Key_F1, Qt::NoModifier, "", 122, "", 0},
            {Qt::Key_Launch0, Qt::NoModifier, "", KeyMap::kUnknownKeyCode, "", 0},
    };
    for (const SCase& entry : cases) {
        QKeyEvent event(QEvent::KeyPress, entry.mKey, entry.mModifiers, entry.mText);
        SKeyEvent key = KeyMap::makeKeyEvent(event);
        EXPECT_EQ(key.mKeyCode, entry.mCode) << entry.mKey;
        EXPECT_EQ(key.mCharactersIgnoringModifiers, entry.mCharacters) << entry.mKey;
        EXPECT_EQ(key.mModifierFlags, entry.mFlags) << entry.mKey;
        EXPECT_FALSE(key.mIsRepeat);
    }
    // The last argument marks the event as an auto-repeat; the table's events leave it at false.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true);
    EXPECT_TRUE(KeyMap::makeKeyEvent(repeat).mIsRepeat);
}

TEST(ClickCounterTests, CountsClicksCloseInTimeAndPlace)
{
    struct SClick {
        double mTime;
        double mX;
        double mY;
        int mButton;
        int mCount;
    };
    // The time limit runs from the previous click, not the first: 10.9 is 0.9 after 10.0 but 0.3
    // after 10.6, so it counts 4. A click that breaks the run starts a new one: 11.0 counts 1,
    // then 11.2, at 0.2 later and one unit away each way, counts 2.
    const SClick clicks[] = {
            {10.0, 5, 5, 1, 1}, {10.3, 6, 5, 1, 2}, {10.6, 6, 7, 1, 3}, {10.9, 6, 7, 1, 4},
            // too late, too far, another button, a clock that went back
            {11.5, 6, 7, 1, 1}, {11.6, 20, 7, 1, 1}, {11.7, 20, 7, 2, 1}, {11.0, 20, 7, 2, 1},
            {11.2, 21, 8, 2, 2},
    };
    ClickCounter counter(SClickCounterSettings{0.4, 4.0});
    for (const SClick& click : clicks)
        EXPECT_EQ(counter.registerClick(click.mTime, click.mX, click.mY, click.mButton), click.mCount)
                << click.mTime;
    counter.reset();
    // Only 0.1 after the last click, at the same place and with the same button, this would count
    // 3 without the reset.
    EXPECT_EQ(counter.registerClick(11.3, 21, 8, 2), 1);
    EXPECT_GT(ClickCounter::getPlatformSettings().mInterval, 0.0);
}
