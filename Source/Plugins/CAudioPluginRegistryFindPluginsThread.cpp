#include "CAudioPluginRegistryFindPluginsThread.h"

#include "CArrayX.h"
#include "CAudioPluginRegistry.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CLogServices.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "CStoredValues.h"
#include "XPreferences.h"

#include <algorithm>

namespace {

const SPref kSettingsPref("audioPluginFactorySettings64");
const SUInt32Pref kValidationKeyPref("audioPluginFactoryValidationKey", 0);
constexpr UInt32 kValidationScheme = 3;
const CString kFamilyTypeKey("familyType");
const CString kPluginArrayKey("pluginArray");
const CString kNameKey("name");

struct SValidation {
    CAudioPluginInfo::ValidationProc mProc;
    CString mName;
    bool mResult;
};

void* sValidateOnMainThread(void* userData)
{
    auto& validation = *static_cast<SValidation*>(userData);
    validation.mResult = validation.mProc(validation.mName);
    return nullptr;
}

void sLog(const char* text)
{
    CLogServices::logMessage(CString(text));
}

CArrayX sGetStoredPlugins(const CArrayX& families, UInt32 familyType)
{
    for (UInt32 index = 0; index < families.getCount(); index++) {
        CDictionaryX family = families.getDictionaryAtIndex(index);
        if (family.getUInt32(kFamilyTypeKey, 0) == familyType)
            return CStoredValues::getArrayOf(family, kPluginArrayKey, CArrayX::kItemTypeDictionary);
    }
    return CArrayX();
}

void sRestore(CAudioPluginInfo& info, const CArrayX& storedPlugins)
{
    for (UInt32 index = 0; index < storedPlugins.getCount(); index++) {
        CDictionaryX stored = storedPlugins.getDictionaryAtIndex(index);
        if (!stored.getString(kNameKey, CString::mEmpty).equals(info.mName, CString::kCompareDefault))
            continue;
        if (stored.getCount() > 0) {
            CAudioPluginRegistry::readAudioPluginInfo(info, stored);
            sLog("\t\t\tLoaded settings");
        }
        return;
    }
}

// Ends the main loop when the scan it waits for has ended.
class CScanEndHandler : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() == CThreadX::kEndedKind)
            Host::CRunLoop::getMain().quit();
        return kNoError;
    }
};

} // namespace

CAudioPluginRegistryFindPluginsThread::CAudioPluginRegistryFindPluginsThread(UInt32 flags, CEventHandler* handler) :
    CThreadX(CString("Audio Plugin Registry Find Plugins"), flags & ~kFlagStartAtOnce, handler)
{
    if ((flags & kFlagStartAtOnce) != 0)
        start();
}

CAudioPluginRegistryFindPluginsThread::~CAudioPluginRegistryFindPluginsThread()
{
    stop();
}

void CAudioPluginRegistryFindPluginsThread::validate(CAudioPluginFamilyInfo& family, CAudioPluginInfo& info,
                                                     Float32 progress)
{
    postProgress(CString("Validating ") + family.mName + CString(" plugin: ") + info.mName, progress);
    sLog("\t\t\tValidating...");
    SValidation validation{info.mValidationProc, info.mName, false};
    executeProcOnMainThread(sValidateOnMainThread, &validation);
    info.mIsValidated = true;
    info.mIsUsable = validation.mResult;
    if (validation.mResult)
        gNewAudioPluginValidated = true;
    sLog(validation.mResult ? "\t\t\tPassed" : "\t\t\tFailed");
}

void CAudioPluginRegistryFindPluginsThread::scanFamily(CAudioPluginFamilyInfo& family, Float32 progress,
                                                       Float32 share, const CArrayX& stored, bool isCurrentScheme)
{
    CLogServices::logMessage(CString("\t") + family.mName);
    postProgress(CString("Finding ") + family.mName + CString(" plugins..."), progress);
    sLog("\t\tInitializing...");
    family.mInitProc();
    CArrayX storedPlugins = sGetStoredPlugins(stored, family.mFamilyType);
    if (storedPlugins.getCount() > 0)
        sLog("\t\tLoaded family settings");

    CAudioPluginRegistry::sortAudioPluginInfos(family);
    postProgress(CString("Loading ") + family.mName + CString(" plugins settings..."), progress);
    Float32 pluginShare = share / (Float32) std::max<UInt32>(family.mPlugins.getCount(), 1);
    for (UInt32 index = 0; index < family.mPlugins.getCount(); index++) {
        CAudioPluginInfo& info = *family.mPlugins[index];
        CLogServices::logMessage(CString("\t\t") + info.mName);
        sRestore(info, storedPlugins);
        if (!isCurrentScheme)
            info.mIsValidated = false;
        if (!info.mIsValidated)
            validate(family, info, (Float32) index * pluginShare + progress);
        if (info.mIsUsable)
            CLogServices::logMessage(CString("\t\t\tLoaded with ") + CString(info.mPresets.getCount()) +
                                     CString(" user presets"));
        else
            sLog("\t\t\tIgnoring");
    }
}

UInt64 CAudioPluginRegistryFindPluginsThread::doWork()
{
    sLog("CAudioPluginRegistry - Starting up...");
    TPtrArray<CAudioPluginFamilyInfo*>* families = CAudioPluginRegistry::getAudioPluginFamilies();
    if ((families != nullptr) && !families->isEmpty()) {
        bool isCurrentScheme = CPreferences::getUInt32(kValidationKeyPref, CString::mEmpty) == kValidationScheme;
        if (!isCurrentScheme)
            sLog("\tRedoing validation because the process has been updated");
        CPreferences::set(kValidationKeyPref, kValidationScheme);

        postProgress(CString("Loading Plugin settings..."), 0.0f);
        CArrayX stored = CStoredValues::getArrayOf(sGetArrayXPref(kSettingsPref, CString::mEmpty),
                CArrayX::kItemTypeDictionary);
        CAudioPluginRegistry::sortAudioPluginFamilies();
        Float32 share = 0.9f / (Float32) families->getCount();
        for (UInt32 index = 0; index < families->getCount(); index++)
            scanFamily(*(*families)[index], (Float32) index * share + 0.1f, share, stored, isCurrentScheme);
    }
    CAudioPluginRegistry::setStarted();
    CAudioPluginRegistry::saveAudioPluginInfos();
    sLog("\tCAudioPluginRegistry - Finished starting up");
    return 0;
}

void CAudioPluginRegistryFindPluginsThread::runOnMainLoop()
{
    CScanEndHandler handler;
    CAudioPluginRegistryFindPluginsThread scan(kFlagPostEvents, &handler);
    if (scan.start() == kNoError)
        Host::CRunLoop::getMain().run();
}
