// Keys as the window controllers know them: the old platform's virtual key codes and modifier bits. Command is
// Ctrl, Option is Alt, Control is the Meta key (Qt's names on Linux).

#pragma once

#include "BasicTypes.h"

#include <string>

class QKeyEvent;

struct SKeyEvent {
    // The key's code; kUnknownKeyCode for a key without one.
    UInt16 mKeyCode;
    // UTF-8, as the key types without modifiers (lower case for letters).
    std::string mCharactersIgnoringModifiers;
    UInt32 mModifierFlags;
    bool mIsRepeat;
};

namespace KeyMap {

constexpr UInt16 kUnknownKeyCode = 0xFFFF;

constexpr UInt32 kShiftKeyMask = 1U << 17;
constexpr UInt32 kControlKeyMask = 1U << 18;
constexpr UInt32 kOptionKeyMask = 1U << 19;
constexpr UInt32 kCommandKeyMask = 1U << 20;
constexpr UInt32 kNumericPadKeyMask = 1U << 21;

constexpr UInt16 kReturnKeyCode = 36;
constexpr UInt16 kTabKeyCode = 48;
constexpr UInt16 kSpaceKeyCode = 49;
constexpr UInt16 kDeleteKeyCode = 51;
constexpr UInt16 kEscapeKeyCode = 53;
constexpr UInt16 kEnterKeyCode = 76;
constexpr UInt16 kLeftArrowKeyCode = 123;
constexpr UInt16 kRightArrowKeyCode = 124;
constexpr UInt16 kDownArrowKeyCode = 125;
constexpr UInt16 kUpArrowKeyCode = 126;

// The key code of a Qt key (Qt::Key values).
UInt16 getKeyCode(int qtKey);
// The modifier bits of Qt keyboard modifiers.
UInt32 getModifierFlags(int qtModifiers);
SKeyEvent makeKeyEvent(const QKeyEvent& event);

} // namespace KeyMap
