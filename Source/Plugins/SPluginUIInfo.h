// What the interface hands a plug-in's editor: the rate of the audio being previewed, the time display format and
// the view that receives the editor's view. Only the editors read it.

#pragma once

#include "BasicTypes.h"

struct SPluginUIInfo {
    Float32 mCurrentSampleRate = 0.0f;
    UInt32 mTimeInfoFlags = 0;
    void* mContainerView = nullptr;
};
