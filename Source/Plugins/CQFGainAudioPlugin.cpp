#include "CQFGainAudioPlugin.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CImageX.h"
#include "CMPUSupport.h"
#include "CNumber.h"

namespace {

const CString kUseMasterKey("useMaster");
const CString kMasterGainKey("masterGain");
const CString kChannelArrayKey("channelArray");
const CString kName("Gain");

const CAudioTrackMediaInfo& sGetOutputFormat()
{
    static CAudioTrackMediaInfo* sFormat = [] {
        CAudioTrackMediaInfo* format = new CAudioTrackMediaInfo(nullptr);
        CMPUSupport::setAudioFormat(*format, 'fPCM', 32, -10.0f, 0xFFFF, false);
        return format;
    }();
    return *sFormat;
}

} // namespace

CQFGainAudioPluginSettings::CQFGainAudioPluginSettings() : mUseMasterGain(true), mChannelInfos(true)
{
    mChannelInfos.add(new CQFGainAudioPluginChannelInfo);
    mChannelInfos.add(new CQFGainAudioPluginChannelInfo);
}

CQFGainAudioPluginSettings::CQFGainAudioPluginSettings(const CDictionaryX& dictionary)
        : mUseMasterGain(dictionary.getBool(kUseMasterKey, true)), mChannelInfos(true)
{
    mMasterInfo.mGain = dictionary.getFloat32(kMasterGainKey, 1.0f);
    CArrayX gains = dictionary.getArray(kChannelArrayKey);
    if (gains.getItemType() != CArrayX::kItemTypeNumber)
        return;
    for (UInt32 index = 0; index < gains.getCount(); index++)
        mChannelInfos.add(new CQFGainAudioPluginChannelInfo{gains.getNumberAtIndex(index).getFloat32()});
}

CQFGainAudioPluginSettings::CQFGainAudioPluginSettings(const CQFGainAudioPluginSettings& other)
        : mUseMasterGain(true), mChannelInfos(true)
{
    *this = other;
}

CQFGainAudioPluginSettings& CQFGainAudioPluginSettings::operator=(const CQFGainAudioPluginSettings& other)
{
    if (this == &other)
        return *this;

    mUseMasterGain = other.mUseMasterGain;
    mMasterInfo = other.mMasterInfo;
    mChannelInfos.removeAll();
    for (CQFGainAudioPluginChannelInfo* info : other.mChannelInfos)
        mChannelInfos.add(new CQFGainAudioPluginChannelInfo(*info));
    return *this;
}

CDictionaryX CQFGainAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(kUseMasterKey, mUseMasterGain);
    dictionary.setFloat32(kMasterGainKey, mMasterInfo.mGain);
    if (mChannelInfos.getCount() > 0) {
        CArrayX gains;
        for (CQFGainAudioPluginChannelInfo* info : mChannelInfos)
            gains += CNumber(info->mGain);
        dictionary.setArray(kChannelArrayKey, gains);
    }
    return dictionary;
}

void (*CQFGainAudioPlugin::sOpenEditorProc)(SPluginUIInfo& info, CQFGainAudioPlugin& plugin) = nullptr;
void (*CQFGainAudioPlugin::sCloseEditorProc)(SPluginUIInfo& info, CQFGainAudioPlugin& plugin,
                                             bool keepChanges) = nullptr;
void (*CQFGainAudioPlugin::sSettingsChangedProc)(CQFGainAudioPlugin& plugin) = nullptr;

struct CQFGainAudioPluginInternals {
    explicit CQFGainAudioPluginInternals(const CQFGainAudioPluginSettings& settings)
            : mFormat(nullptr), mSettings(settings)
    {
        mFormat = sGetOutputFormat();
    }

    CAudioTrackMediaInfo mFormat;
    CQFGainAudioPluginSettings mSettings;
};

CQFGainAudioPlugin::CQFGainAudioPlugin(const CDictionaryX& settings)
        : CAudioPlugin(settings), mInternals(new CQFGainAudioPluginInternals(CQFGainAudioPluginSettings(settings)))
{
}

CQFGainAudioPlugin::CQFGainAudioPlugin(const CQFGainAudioPluginSettings& settings)
        : CAudioPlugin(settings.getAsDictionary()), mInternals(new CQFGainAudioPluginInternals(settings))
{
}

CQFGainAudioPlugin::~CQFGainAudioPlugin()
{
    delete mInternals;
}

void CQFGainAudioPlugin::setSettings(const CQFGainAudioPluginSettings& settings)
{
    mInternals->mSettings = settings;
}

CString CQFGainAudioPlugin::getName() const
{
    return kName;
}

CImageX CQFGainAudioPlugin::getFamilyIcon() const
{
    // The shell's shared images are not loaded here; an empty image stands in.
    return CImageX(static_cast<const Host::CRasterImage*>(nullptr));
}

CPlugin* CQFGainAudioPlugin::createNewInstance() const
{
    return new CQFGainAudioPlugin(mInternals->mSettings);
}

CDictionaryX CQFGainAudioPlugin::retrieveSettings()
{
    return mInternals->mSettings.getAsDictionary();
}

SError CQFGainAudioPlugin::installSettings(const CDictionaryX& settings)
{
    mInternals->mSettings = CQFGainAudioPluginSettings(settings);
    if (sSettingsChangedProc != nullptr)
        sSettingsChangedProc(*this);
    return kNoError;
}

SError CQFGainAudioPlugin::openEditor(SPluginUIInfo& info)
{
    if (sOpenEditorProc != nullptr)
        sOpenEditorProc(info, *this);
    return kNoError;
}

void CQFGainAudioPlugin::closeEditor(SPluginUIInfo& info, bool keepChanges)
{
    if (sCloseEditorProc != nullptr)
        sCloseEditorProc(info, *this, keepChanges);
}

void CQFGainAudioPlugin::getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    formats.add(&mInternals->mFormat);
}

void CQFGainAudioPlugin::getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    formats.add(const_cast<CAudioTrackMediaInfo*>(&sGetOutputFormat()));
}

void CQFGainAudioPlugin::setAudioTrackOutFormat(const CAudioTrackMediaInfo& format)
{
    mInternals->mFormat = format;
}

SError CQFGainAudioPlugin::readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                                   const CAudioTrackMediaInfo& outFormat, CAudioDataArray& buffers,
                                                   const SMPUReadRequest& request, SMPUReadInfo& info,
                                                   ReadProc readProc, void* context)
{
    AssertFailIf(readProc == nullptr);
    AssertFailUnless(inFormat.getChannelCount() == outFormat.getChannelCount());
    SError error = readProc(context, buffers, request, info);
    if (error != kNoError)
        return error;

    const CQFGainAudioPluginSettings& settings = mInternals->mSettings;
    for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
        Float32 gain = settings.mMasterInfo.mGain;
        if (!settings.mUseMasterGain)
            gain = (index < settings.mChannelInfos.getCount()) ? settings.mChannelInfos[index]->mGain : 1.0f;
        CAudioData& buffer = *buffers.getAudioData(index);
        auto* samples = static_cast<Float32*>(buffer.getBytes());
        for (UInt32 frame = 0; frame < buffer.getFrameCount(); frame++)
            samples[frame] *= gain;
    }
    return kNoError;
}
