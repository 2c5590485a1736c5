/*
 * Supplies the neutral defaults a plug-in inherits (able to process, zero tail, formats ignored)
 * and decides for each block whether the subclass processes it or the upstream read alone fills
 * it.
 */
#include "CAudioPlugin.h"

#include "CDictionaryX.h"
#include "CTimeInfo.h"

struct CAudioPluginInternals {
    bool mBypass = false;
};

CAudioPlugin::CAudioPlugin(const CDictionaryX& settings) : CPlugin(settings), mInternals(new CAudioPluginInternals)
{
}

CAudioPlugin::~CAudioPlugin()
{
    delete mInternals;
}

bool CAudioPlugin::canProcess() const
{
    return true;
}

CTimeInfo CAudioPlugin::getTailTime() const
{
    return CTimeInfo(0.0f);
}

void CAudioPlugin::setAudioTrackInFormat(const CAudioTrackMediaInfo&) {}

void CAudioPlugin::setAudioTrackOutFormat(const CAudioTrackMediaInfo&) {}

SError CAudioPlugin::processAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                      CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                      ReadProc readProc, void* context)
{
    // The flag is read once per block, so a change takes effect from the next call. The subclass
    // is not entered while bypassed, and the read's own error or end status goes back unchanged.
    if (mInternals->mBypass)
        return readProc(context, buffers, request, info);

    return readAndProcessAudioData(inFormat, outFormat, buffers, request, info, readProc, context);
}

void CAudioPlugin::setBypass(bool bypass)
{
    mInternals->mBypass = bypass;
}

bool CAudioPlugin::getBypass() const
{
    return mInternals->mBypass;
}
