/*
 * Puts one plug-in into the pull pipeline. A pull arrives in readAudioData, which hands the
 * plug-in a read procedure with this unit as its context; through it the plug-in fetches source
 * audio from input 0. Formats chosen for the unit are kept by the base class and passed on to the
 * plug-in, and both sides are read on each pull, so they must be set before the first one.
 */
#include "CPluginAudioMPU.h"

#include "CAudioPlugin.h"
#include "CAudioTrackMediaInfo.h"

namespace {

SError sReadFromSource(void* context, CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info)
{
    // The read works on a copy; the caller's info is written once the call has returned, on errors
    // as well.
    SMPUReadInfo localInfo = info;
    SError error = static_cast<CPluginAudioMPU*>(context)->readAudioDataFromSource(0, buffers, localInfo, request);
    info = localInfo;
    return error;
}

} // namespace

struct CPluginAudioMPUInternals {
    CAudioPlugin* mPlugin;
};

CPluginAudioMPU::CPluginAudioMPU(CAudioPlugin* plugin)
        : CAudioMPU(1, 1), mInternals(new CPluginAudioMPUInternals{plugin})
{
    plugin->reset();
    plugin->installSettingsIfNeeded();
}

CPluginAudioMPU::~CPluginAudioMPU()
{
    // The plug-in is called once more here, so it must outlive the unit.
    mInternals->mPlugin->reset();
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CPluginAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    TPtrArray<CAudioTrackMediaInfo*> formats = CAudioMPU::getAudioTrackInFormats(input);
    mInternals->mPlugin->getAudioTrackInFormats(formats);
    return formats;
}

TPtrArray<CAudioTrackMediaInfo*> CPluginAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    TPtrArray<CAudioTrackMediaInfo*> formats = CAudioMPU::getAudioTrackOutFormats(output);
    mInternals->mPlugin->getAudioTrackOutFormats(formats);
    return formats;
}

void CPluginAudioMPU::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackInFormat(input, info);
    // The base class stores the format first, because the plug-in is given the stored one and not
    // the argument.
    mInternals->mPlugin->setAudioTrackInFormat(*getAudioTrackInFormat(input));
}

void CPluginAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    // A built-in plug-in offers this choice back as its input format, so set the output before
    // asking for the input formats.
    mInternals->mPlugin->setAudioTrackOutFormat(info);
    CAudioMPU::setAudioTrackOutFormat(output, info);
}

void CPluginAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Plugin: ") + mInternals->mPlugin->getName());
}

SError CPluginAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                      const SMPUReadRequest& request)
{
    SMPUReadInfo localInfo = info;
    SError error = mInternals->mPlugin->processAudioData(*getAudioTrackInFormat(0), *getAudioTrackOutFormat(0),
                                                         buffers, request, localInfo, sReadFromSource, this);
    info = localInfo;
    return error;
}

void CPluginAudioMPU::reset()
{
    mInternals->mPlugin->reset();
}

Float32 CPluginAudioMPU::getMaximumInSampleRate() const
{
    return mInternals->mPlugin->getMaximumSampleRate();
}

Float32 CPluginAudioMPU::getMaximumOutSampleRate() const
{
    return mInternals->mPlugin->getMaximumSampleRate();
}
