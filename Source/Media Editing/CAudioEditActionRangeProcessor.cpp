/*
 * Pulls a range of the working file through a chain of reader, processing unit and writer, then
 * swaps the written result in for the range. The step function builds the plug-in and the chain on
 * its first call and moves one buffer on each call, the first included. The chain is driven from
 * its writer end, and only the end of the data triggers the delete and splice. After that the
 * step's counts, the views and the action's result flags are brought up to date, in that order.
 */
#include "CAudioEditActionRangeProcessor.h"

#include "CAudioEditActionUI.h"
#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CEditMediaFileWriterOutputUnit.h"
#include "CPluginAudioMPU.h"
#include "CProcessingServices.h"
#include "CQFGainAudioPlugin.h"

namespace {

SAudioEditActionRangeProcessor::FSpliceHook sSpliceHook = nullptr;

} // namespace

void SAudioEditActionRangeProcessor::setSpliceHook(FSpliceHook hook)
{
    sSpliceHook = hook;
}

SAudioEditActionRangeProcessor::~SAudioEditActionRangeProcessor()
{
    delete mOutputUnit;
}

SError SAudioEditActionRangeProcessor::connectReader(CEditMediaFile& file, UInt64 position, UInt64 count,
                                                     CMPU* unit, COutputUnitMPU* outputUnit)
{
    auto* reader = new CEditMediaFileReaderInputUnit(&file);
    SError error = CProcessingServices::connectAudioMPUs(reader, 0, unit, 0, file.getBits(), file.getChannels(),
                                                         file.getSampleRate(), 0.0f, 0.0f);
    if (error != kNoError) {
        delete reader;
        return error;
    }
    // The reader was given only the file, so the range and channels to read are state of the file
    // itself and must be set before the first pull.
    file.setReadRange(position, count);
    file.setReadChannels(CEditMediaFile::kAllChannels, 0xFFFFFFFF);
    outputUnit->logProcessChain(CString("Edit Action Process Chain:"));
    return kNoError;
}

SError SAudioEditActionRangeProcessor::setUp(SAudioEditActionContext* context,
                                             const SAudioEditActionStepInfo& stepInfo, CMPU* unit)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    mOutputUnit = new CEditMediaFileWriterOutputUnit(&file);
    SError error = CProcessingServices::connectAudioMPUs(unit, 0, mOutputUnit, 0, file.getBits(),
                                                         file.getChannels(), file.getSampleRate(), 0.0f, 0.0f);
    // The unit did not get linked to the writer, so nothing else would free it. Once linked it
    // goes with the writer's chain, which is why a failing connectReader below is passed on
    // without a delete.
    if (error != kNoError) {
        delete unit;
        return error;
    }
    return connectReader(file, stepInfo.mPosition, stepInfo.mTotalCount, unit, mOutputUnit);
}

SError SAudioEditActionRangeProcessor::work(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                            bool& isDone)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    Float32 rate = file.getSampleRate();
    SMPUReadInfo readInfo;
    // The time goes in as zero samples and comes back as the amount pulled.
    readInfo.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, rate);
    SError error = mOutputUnit->doAudioWork(readInfo);
    if (readInfo.mTime.getType() == CTimeInfo::kTypeSamples)
        stepInfo.mDoneCount += readInfo.mTime.getSampleCount();
    // The end of the data arrives as an error code but is the normal finish; other errors leave
    // through the return below.
    isDone = error == kEndOfDataError;
    if (!isDone)
        return error;

    error = file.deleteSamples(stepInfo.mPosition, stepInfo.mTotalCount);
    // Taken between delete and insert, so that the growth after the insert is exactly what was
    // written. With 1000 samples and a range of 200, 800 remain; 1050 afterwards means 250 were
    // written and the duration changed.
    UInt64 remaining = file.getDuration().getSampleCount();
    if ((error == kNoError) && (sSpliceHook != nullptr))
        error = sSpliceHook();
    if (error == kNoError)
        error = file.insertWrittenSamples(stepInfo.mPosition);
    if (error != kNoError)
        return error;
    UInt64 written = file.getDuration().getSampleCount() - remaining;
    if (written != stepInfo.mTotalCount)
        stepInfo.mDurationChanged = true;
    stepInfo.mTotalCount = written;
    CTimeInfo start(CTimeInfo::kFormatSamples, stepInfo.mPosition, rate);
    CTimeInfo duration(CTimeInfo::kFormatSamples, written, rate);
    CAudioEditActionUI::updateOverviewSamplesChanged(context->mUIInfo, start, duration);
    CAudioEditActionUI::updateWaveformSamplesChanged(context->mUIInfo, start, duration);
    return kNoError;
}

SError SAudioEditActionPluginRun::sProcessStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                               void* userData, UInt32& status)
{
    auto& run = *static_cast<SAudioEditActionPluginRun*>(userData);
    if (!run.mProcessor.isSetUp()) {
        run.makePlugin(stepInfo);
        // A plug-in that is not installed offers no formats to connect.
        if (!run.mPlugin->canProcess())
            return kUnimplementedError;
        // The unit gets a bare pointer; the run keeps owning the plug-in.
        SError error = run.mProcessor.setUp(context, stepInfo, new CPluginAudioMPU(run.mPlugin.get()));
        if (error != kNoError)
            return error;
    }
    bool isDone = false;
    SError error = run.mProcessor.work(context, stepInfo, isDone);
    // Without a finished status the action calls this step again for the next buffer.
    if ((error != kNoError) || !isDone)
        return error;
    run.setResultFlags(stepInfo);
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

std::unique_ptr<CAudioPlugin> SAudioEditActionPluginRun::makeChannelGainPlugin(UInt16 channelCount,
                                                                               UInt64 channelBitmap, Float32 gain)
{
    CQFGainAudioPluginSettings settings;
    settings.mUseMasterGain = false;
    // The list must hold one entry per channel of the file, in channel order, so entries already
    // there are removed first.
    settings.mChannelInfos.removeAll();
    for (UInt16 channel = 0; channel < channelCount; channel++) {
        // A shift by 64 or more is undefined, so channels from 64 on keep gain 1.0. For two
        // channels, bitmap 2 and gain 0.5 the gains are 1.0 and 0.5.
        bool isChosen = (channel < 64) && ((channelBitmap & (1ULL << channel)) != 0);
        settings.mChannelInfos.add(new CQFGainAudioPluginChannelInfo{isChosen ? gain : 1.0f});
    }
    return std::make_unique<CQFGainAudioPlugin>(settings);
}
