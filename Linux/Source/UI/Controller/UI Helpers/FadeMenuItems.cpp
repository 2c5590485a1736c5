/*
 * Translates between fade types and their menu items through one constant table. Both lookups walk
 * the same rows and stop at the first match, so the two directions agree as long as no type or tag
 * appears twice.
 */
#include "FadeMenuItems.h"

#include "CMediaFileMetadata.h"
#include "CString.h"
#include "KeyMap.h"

#include <array>

namespace {

struct SFadeMenuItem {
    UInt32 mFadeType;
    UInt32 mTag;
    const char* mKeyEquivalent;
    UInt32 mModifiers;
};

// Or'ed with the shape number to make a fade-out's type, so testing this one bit tells the
// direction.
constexpr UInt32 kFadeOut = CFade::kTypeFadeOutBit;
constexpr UInt32 kCommand = KeyMap::kCommandKeyMask;
constexpr UInt32 kCommandShift = KeyMap::kCommandKeyMask | KeyMap::kShiftKeyMask;
constexpr UInt32 kCommandOptionShift = KeyMap::kCommandKeyMask | KeyMap::kOptionKeyMask | KeyMap::kShiftKeyMask;

// The bracket gives the direction and the modifiers give the shape: shape 1 is Command-[ as a
// fade-in and Command-] as a fade-out.
constexpr std::array<SFadeMenuItem, 6> kFadeMenuItems{{
        {0, 'FaI0', "[", kCommandShift},
        {1, 'FaI1', "[", kCommand},
        {2, 'FaI2', "[", kCommandOptionShift},
        {kFadeOut | 0, 'FaO0', "]", kCommandShift},
        {kFadeOut | 1, 'FaO1', "]", kCommand},
        {kFadeOut | 2, 'FaO2', "]", kCommandOptionShift},
}};

} // namespace

SError sGetFadeMenuItemInfo(UInt32 fadeType, UInt32* outTag, CString* outKeyEquivalent, UInt32* outModifiers)
{
    for (const SFadeMenuItem& item : kFadeMenuItems) {
        if (item.mFadeType != fadeType)
            continue;
        if (outTag != nullptr)
            *outTag = item.mTag;
        if (outKeyEquivalent != nullptr)
            *outKeyEquivalent = CString(item.mKeyEquivalent);
        if (outModifiers != nullptr)
            *outModifiers = item.mModifiers;
        return kNoError;
    }
    return kParameterError;
}

SError sGetFadeTypeForMenuItemTag(UInt32 tag, bool* outIsFadeIn, UInt32* outFadeType)
{
    for (const SFadeMenuItem& item : kFadeMenuItems) {
        if (item.mTag != tag)
            continue;
        if (outIsFadeIn != nullptr)
            *outIsFadeIn = (item.mFadeType & kFadeOut) == 0;
        *outFadeType = item.mFadeType;
        return kNoError;
    }
    return kParameterError;
}
