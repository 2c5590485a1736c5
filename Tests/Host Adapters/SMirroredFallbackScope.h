// Rings made while one of these lives fall back to ordinary memory, as when the double mapping cannot be made.

#pragma once

#include "CMirroredMapping.h"

struct SMirroredFallbackScope {
    explicit SMirroredFallbackScope(bool fallback)
    {
        if (fallback)
            Host::CMirroredMapping::setFailingStep(Host::CMirroredMapping::kStepReserve);
    }
    ~SMirroredFallbackScope() { Host::CMirroredMapping::setFailingStep(Host::CMirroredMapping::kStepNone); }
};
