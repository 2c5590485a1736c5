// The screens' frames in the desktop's coordinates (origin top-left, y down), in the platform's order. Tests
// script the list.

#pragma once

#include "GraphicsTypes.h"

#include <vector>

namespace ScreenList {

std::vector<Host::SRect> getScreenFrames();
// Replaces the platform's list until restorePlatformScreens.
void setScreenFramesForTesting(const std::vector<Host::SRect>& frames);
void restorePlatformScreens();

// The first screen whose frame contains the point; null when none does.
const Host::SRect* getScreenContaining(const std::vector<Host::SRect>& frames, const Host::SPoint& point);

} // namespace ScreenList
