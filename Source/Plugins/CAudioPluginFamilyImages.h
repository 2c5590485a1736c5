// The shared images of the plug-in families and of a plug-in that is not found: one image each for the whole
// process, handed out by the plug-in classes and the registry. They stay empty until the application shell loads
// them from the PNG resources "AudioUnitAudioPlugin", "QuillfenAudioPlugin", "VSTAudioPlugin" and
// "NotFoundAudioPlugin"; a resource that is absent leaves its image empty.

#pragma once

#include "BasicTypes.h"

class CImageX;

class CAudioPluginFamilyImages {
public:
    // The family's image; any type but 'AuUn', 'VST ' and 'QuFe' gets the not-found image.
    static const CImageX& getImage(OSType familyType);
    static const CImageX& getNotFoundImage();
    // Main thread, at launch, before the plug-in scan.
    static void load();
};
