/*
 * Translates Qt key events into the key codes, modifier bits and characters of SKeyEvent.
 * makeKeyEvent takes a whole event: it works out the characters itself and gets the other values
 * from getKeyCode and getModifierFlags, which can also be called alone. Both look their answers up
 * in constant tables that are built at the first call and only read afterwards.
 */
#include "KeyMap.h"

#include <QKeyEvent>

#include <unordered_map>

UInt16 KeyMap::getKeyCode(int qtKey)
{
    // Key_Tab and Key_Backtab share code 48, so only the Shift bit tells Shift+Tab from Tab here.
    // Key_Return (36) and Key_Enter (76) stay apart.
    static const std::unordered_map<int, UInt16> sCodes = {
            {Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3}, {Qt::Key_H, 4}, {Qt::Key_G, 5},
            {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9}, {Qt::Key_B, 11}, {Qt::Key_Q, 12},
            {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15}, {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_1, 18},
            {Qt::Key_2, 19}, {Qt::Key_3, 20}, {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23},
            {Qt::Key_Equal, 24}, {Qt::Key_9, 25}, {Qt::Key_7, 26}, {Qt::Key_Minus, 27}, {Qt::Key_8, 28},
            {Qt::Key_0, 29}, {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31}, {Qt::Key_U, 32},
            {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34}, {Qt::Key_P, 35}, {Qt::Key_Return, kReturnKeyCode},
            {Qt::Key_L, 37}, {Qt::Key_J, 38}, {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40}, {Qt::Key_Semicolon, 41},
            {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43}, {Qt::Key_Slash, 44}, {Qt::Key_N, 45}, {Qt::Key_M, 46},
            {Qt::Key_Period, 47}, {Qt::Key_Tab, kTabKeyCode}, {Qt::Key_Backtab, kTabKeyCode},
            {Qt::Key_Space, kSpaceKeyCode}, {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, kDeleteKeyCode},
            {Qt::Key_Escape, kEscapeKeyCode}, {Qt::Key_Enter, kEnterKeyCode}, {Qt::Key_F5, 96}, {Qt::Key_F6, 97},
            {Qt::Key_F7, 98}, {Qt::Key_F3, 99}, {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F11, 103},
            {Qt::Key_F10, 109}, {Qt::Key_F12, 111}, {Qt::Key_Home, 115}, {Qt::Key_PageUp, 116},
            {Qt::Key_Delete, 117}, {Qt::Key_F4, 118}, {Qt::Key_End, 119}, {Qt::Key_F2, 120},
            {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122}, {Qt::Key_Left, kLeftArrowKeyCode},
            {Qt::Key_Right, kRightArrowKeyCode}, {Qt::Key_Down, kDownArrowKeyCode}, {Qt::Key_Up, kUpArrowKeyCode},
    };
    auto found = sCodes.find(qtKey);

    return (found != sCodes.end()) ? found->second : kUnknownKeyCode;
}

UInt32 KeyMap::getModifierFlags(int qtModifiers)
{
    // The names cross over: Qt's ControlModifier sets the Command bit and its MetaModifier the
    // Control bit. Ctrl+Shift gives 0x100000 | 0x20000 = 0x120000.
    static const std::pair<int, UInt32> sBits[] = {
            {Qt::ShiftModifier, kShiftKeyMask}, {Qt::ControlModifier, kCommandKeyMask},
            {Qt::AltModifier, kOptionKeyMask}, {Qt::MetaModifier, kControlKeyMask},
            {Qt::KeypadModifier, kNumericPadKeyMask},
    };
    UInt32 flags = 0;
    // Qt bits without a row in the table are dropped.
    for (const auto& [qtBit, bit] : sBits)
        flags |= ((qtModifiers & qtBit) != 0) ? bit : 0;

    return flags;
}

SKeyEvent KeyMap::makeKeyEvent(const QKeyEvent& event)
{
    // Letters are built from the key and not from event.text(), because with Ctrl held that text
    // is a control character. Key_C is Key_A + 2, so it gives 'c' with or without Shift.
    int key = event.key();
    QString characters;
    // Letters and digits type themselves without Shift; other keys keep what they typed.
    if ((key >= Qt::Key_A) && (key <= Qt::Key_Z))
        characters = QChar(u'a' + (key - Qt::Key_A));
    else if ((key >= Qt::Key_0) && (key <= Qt::Key_9))
        characters = QChar(u'0' + (key - Qt::Key_0));
    else if ((key == Qt::Key_Return) || (key == Qt::Key_Enter))
        characters = QStringLiteral("\r");
    else if (key == Qt::Key_Escape)
        characters = QChar(0x1B);
    else if (key == Qt::Key_Tab)
        characters = QStringLiteral("\t");
    else
        characters = event.text();

    // The values fill SKeyEvent by position, so their order must follow its fields.
    return {getKeyCode(key), characters.toStdString(), getModifierFlags((int) event.modifiers()),
            event.isAutoRepeat()};
}
