// The window background colour of the application's colour registry, colour "BGCo" of group "WIND", and the test
// the windows and panels apply to the registry's change notices.

#pragma once

#include "BasicTypes.h"
#include "DrawContext.h"

#include <optional>

class CColorRegistry;
class CDictionary;

namespace WindowColors {

constexpr UInt32 kWindowGroupID = 'WIND';
constexpr UInt32 kBackgroundColorID = 'BGCo';

// The registry a window or panel class was given; a class used before it was given one breaks a precondition
// (fatal path).
CColorRegistry& getColorRegistry(CColorRegistry* registry);
// Transparent when the current set lacks it.
SDrawColor getBackgroundColor(CColorRegistry& registry);
// The notice's new colour when it is the window background colour's; none for any other colour. A notice for it
// without "color" breaks a precondition (fatal path).
std::optional<SDrawColor> getChangedBackgroundColor(const CDictionary& info);

} // namespace WindowColors
