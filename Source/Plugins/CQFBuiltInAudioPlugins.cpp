// Registers the built-in family at static initialisation; the launch scan's run of its init procedure lists the
// members in their order. The reverse plug-in is made by the edit code only and never listed.

#include "CAudioPluginFamilyImages.h"
#include "CAudioPluginRegistry.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFInsertSilenceAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "CQFSwapChannelsAudioPlugin.h"
#include "CQFTrimAudioPlugin.h"
#include "CQFWatermarkAudioPlugin.h"

namespace {

constexpr UInt32 kFamilyType = 'QuFe';

bool sValidate(const CString&)
{
    return true;
}

template <typename TPlugin> CAudioPlugin* sCreate(const CString&, const CDictionaryX& settings)
{
    return new TPlugin(settings);
}

template <typename TPlugin> void sRegister()
{
    CAudioPluginRegistry::registerAudioPluginInfo(kFamilyType, CString(TPlugin::kName), sValidate, sCreate<TPlugin>);
}

void sRegisterBuiltIns()
{
    sRegister<CQFDCOffsetAudioPlugin>();
    sRegister<CQFGainAudioPlugin>();
    sRegister<CQFInsertSilenceAudioPlugin>();
    sRegister<CQFInvertAudioPlugin>();
    sRegister<CQFSwapChannelsAudioPlugin>();
    sRegister<CQFTrimAudioPlugin>();
    sRegister<CQFWatermarkAudioPlugin>();
}

const bool sIsRegistered = [] {
    CAudioPluginRegistry::registerAudioPluginFamily(kFamilyType, CString("Quillfen"),
                                                    &CAudioPluginFamilyImages::getImage(kFamilyType),
                                                    sRegisterBuiltIns);
    return true;
}();

} // namespace
