// The menu items of the fade shapes: each fade type (fade-in shapes 0 to 2, fade-out shapes CFade::kTypeFadeOutBit
// plus 0 to 2) has a menu item tag, a key equivalent and modifier keys (KeyMap's bits), and a tag leads back to its
// type. The fade pop-ups of the settings controls and the editor's fade commands share them. Any thread.

#pragma once

#include "SError.h"

class CString;

// 'Core' 'Parm', nothing written, for any other type. Any out pointer may be null.
SError sGetFadeMenuItemInfo(UInt32 fadeType, UInt32* outTag, CString* outKeyEquivalent, UInt32* outModifiers);
// 'Core' 'Parm', nothing written, for a tag that no fade type has. outIsFadeIn may be null.
SError sGetFadeTypeForMenuItemTag(UInt32 tag, bool* outIsFadeIn, UInt32* outFadeType);
