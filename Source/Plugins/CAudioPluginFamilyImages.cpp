/*
 * Keeps one image slot per plug-in family plus one for plug-ins that are not found, and maps a
 * family type to its slot. The slots are created empty on first use and filled in place by the
 * load, so a reference fetched earlier stays valid and then shows the loaded picture.
 */
#include "CAudioPluginFamilyImages.h"

#include "CFileX.h"
#include "CImageX.h"
#include "CMacOSApplication.h"

namespace {

// The values index both the resource names and the image slots, so their order must match
// kResourceNames; kImageCount stays last because it sizes both arrays.
enum EImage : UInt32 { kAudioUnit, kBuiltIn, kVST, kNotFound, kImageCount };

const char* const kResourceNames[kImageCount] = {"AudioUnitAudioPlugin", "QuillfenAudioPlugin", "VSTAudioPlugin",
                                                 "NotFoundAudioPlugin"};

CImageX* sNewEmptyImage()
{
    return new CImageX(static_cast<const Host::CRasterImage*>(nullptr));
}

// Kept for the process's life and safe from the order of static initialisation.
CImageX& sGetImage(UInt32 index)
{
    static CImageX* const sImages[kImageCount] = {sNewEmptyImage(), sNewEmptyImage(), sNewEmptyImage(),
                                                  sNewEmptyImage()};
    return *sImages[index];
}

EImage sGetImageIndex(OSType familyType)
{
    switch (familyType) {
        case 'AuUn': return kAudioUnit;
        case 'QuFe': return kBuiltIn;
        case 'VST ': return kVST;
        default: return kNotFound;
    }
}

} // namespace

const CImageX& CAudioPluginFamilyImages::getImage(OSType familyType)
{
    return sGetImage(sGetImageIndex(familyType));
}

const CImageX& CAudioPluginFamilyImages::getNotFoundImage()
{
    return sGetImage(kNotFound);
}

void CAudioPluginFamilyImages::load()
{
    CMacOSApplication* application = CMacOSApplication::getApplication();
    // Without an application there are no resources to look in, and the slots stay as they are.
    if (application == nullptr)
        return;

    for (UInt32 index = 0; index < kImageCount; index++) {
        CFileX file = application->getResourceFile(CString(kResourceNames[index]) + CString(".png"));
        if (file.doesExist())
            sGetImage(index) = CImageX(file, CImageX::kImageTypePNG);
    }
}
