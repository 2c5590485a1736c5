/*
 * Reverses each buffer's samples in place; process neither calls readProc nor reads the request,
 * so the buffers must be filled beforehand.
 */
#include "CQFReverseAudioPlugin.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"

#include <algorithm>

CQFReverseAudioPlugin::CQFReverseAudioPlugin() : CQFAudioPlugin(CDictionaryX(), false) {}

CString CQFReverseAudioPlugin::getName() const
{
    return CString("Reverse");
}

CPlugin* CQFReverseAudioPlugin::createNewInstance() const
{
    return new CQFReverseAudioPlugin;
}

CDictionaryX CQFReverseAudioPlugin::retrieveSettings()
{
    return CDictionaryX();
}

SError CQFReverseAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest&, SMPUReadInfo&, ReadProc,
                                      void*)
{
    for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
        CAudioData& buffer = *buffers.getAudioData(index);
        auto* samples = static_cast<Float32*>(buffer.getBytes());
        // The end pointer holds for one channel per buffer: an interleaved stereo buffer of 512
        // frames has 1024 samples, of which only 512 would turn.
        std::reverse(samples, samples + buffer.getFrameCount());
    }
    return kNoError;
}
