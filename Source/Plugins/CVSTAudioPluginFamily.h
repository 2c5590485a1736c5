// The VST family of the plug-in registry: at the launch scan it finds the bundles of the VST folders (each folder of
// $VST_PATH in order, else /usr/lib/vst, /usr/local/lib/vst, then ~/.vst; a shared object "Name.so" or a bundle
// folder, inside plain folders to any depth), registers each under its name, and has every new one checked by the
// validator program in a process of its own, so that a plug-in that crashes or hangs never runs in this one.
// A plug-in counts as valid only when the validator exited by itself with status 0 within the time limit (35 s; a
// validator still running then is killed); a ".vst" folder without the information file that names its code
// registers too, but is never valid and starts no validator. Each validation runs a process of its own and
// touches nothing of this one's but what the family found before, so the scan runs them side by side.

#pragma once

#include "CArray.h"
#include "CString.h"

class CVSTAudioPluginFamily {
public:
    // At launch, before the scan: the product string the effects may ask for (the application's name and version)
    // and the validator's path, the executable "Vetrix" beside the program's own when it is an executable file;
    // otherwise no path, and every validation fails with an error.
    static void setUpForApplication();

    // The folders searched, in order.
    static TArray<CString> getFolderPaths();

    // The seconds a validator may run before it is killed; tests shorten it.
    static constexpr double kValidationTimeLimit = 35.0;
    static void setValidationTimeLimit(double seconds);
};
