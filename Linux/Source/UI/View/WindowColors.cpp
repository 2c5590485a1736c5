/*
 * Reads the window background colour from the current colour set and picks it out of the
 * registry's change notices, in both cases converted for drawing.
 */
#include "WindowColors.h"

#include "Assertions.h"
#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDictionary.h"
#include "ColorConversion.h"

CColorRegistry& WindowColors::getColorRegistry(CColorRegistry* registry)
{
    AssertNotNil(registry);
    return *registry;
}

SDrawColor WindowColors::getBackgroundColor(CColorRegistry& registry)
{
    return ColorConversion::toDrawColor(
            registry.getCurrentColorSet().getColor(kWindowGroupID, kBackgroundColorID, CColor::mClear));
}

std::optional<SDrawColor> WindowColors::getChangedBackgroundColor(const CDictionary& info)
{
    // An absent ID reads as 0, which equals neither constant, so a notice lacking either one gives
    // no colour.
    if ((info.getUInt32(CColorRegistry::mGroupIDKey, 0) != kWindowGroupID) ||
            (info.getUInt32(CColorRegistry::mColorIDKey, 0) != kBackgroundColorID))
        return std::nullopt;
    const auto* color = static_cast<const CColor*>(info.getItemRef(CColorRegistry::mColorKey).getValue());

    return ColorConversion::toDrawColor(*color);
}
