/*
 * Builds the unit pipelines of one output item: an analysis chain that measures its levels and a
 * process chain that ends in its file writer. Both grow backwards: the output unit is made first,
 * an SChain tracks the current head, and helpers connect new units ahead of it until the asset's
 * input is joined on last, so audio runs opposite to the order of the calls. The item's plug-in
 * copies, fades and portion serve both chains. Levels are read from the analyzer at the end of its
 * data, while prepareProcess fixes a CD track's duration and the dither seed that
 * buildProcessPipeline then uses. tearDown frees the units first and then what they work with.
 */
#include "CMediaAssetProcessorItem.h"

#include "CAudioAnalyzerOutputUnit.h"
#include "CAudioCodecRegistry.h"
#include "CAudioPlugin.h"
#include "CAudioTrackMediaInfo.h"
#include "CCDManager.h"
#include "CDitheringAudioMPU.h"
#include "CFadesAudioMPU.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessorAsset.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMetadataResolver.h"
#include "CMPUSupport.h"
#include "CMixerAudioMPU.h"
#include "CPluginAudioMPU.h"
#include "CPortionAudioMPU.h"
#include "CPreferences.h"
#include "CProcessingServices.h"
#include "CQFGainAudioPlugin.h"
#include "SGregorianDate.h"
#include "SUniversalTime.h"

#include <cstdlib>

namespace {

const SUInt32Pref kProcessingInfoInCommentPref("converterProcessingInfoInFinderCommen", 0);
constexpr UInt32 kFinderCommentItem = 'FlFC';
constexpr UInt16 kAllChannels = 0xFFFF;

// Where each new unit goes: ahead of the head, in the pipeline's working format.
struct SChain {
    // The unit that the next one will feed. The chain does not own it: what is linked so far hangs
    // from the item's output unit and goes with it in tearDown.
    CMPU* mHead;
    UInt8 mBits;
    UInt16 mChannels;
    Float32 mSampleRate;
    // Requested only on the connection nearest the output.
    Float32 mPendingRate;
};

// Connects the unit ahead of the head, which it becomes; a failed link deletes the unit.
SError sPrepend(SChain& chain, CMPU* unit, UInt8 bits)
{
    // The link's bits are a parameter because the ditherer hands on the output's depth, while the
    // other units link at the chain's own bits.
    SError error = CProcessingServices::connectAudioMPUs(unit, 0, chain.mHead, 0, bits, chain.mChannels,
                                                         chain.mSampleRate, 0.0f, chain.mPendingRate);
    // Just the new unit is deleted here. The head stays as it was, so the units linked earlier
    // remain reachable from the item's output unit for tearDown.
    if (error != kNoError) {
        delete unit;
        return error;
    }
    chain.mHead = unit;
    // The rate has now been requested on this link; clearing it keeps links further from the
    // output from requesting it again.
    chain.mPendingRate = 0.0f;
    return kNoError;
}

// The settings' plug-in chain ahead of the head, run on the item's own copies of the plug-ins.
SError sPrependPlugins(CMediaAssetProcessorItem& item, const CMediaAssetProcessSettings& settings, SChain& chain)
{
    // A second chain built on the same item reuses the copies made for the first. tearDown empties
    // the list, so a build after it duplicates the settings' plug-ins anew.
    if (item.mPlugins.isEmpty())
        for (CAudioPlugin* plugin : settings.mAudioPipeline.mArray)
            item.mPlugins.add(static_cast<CAudioPlugin*>(plugin->duplicate()));
    if (item.mPlugins.isEmpty())
        return kNoError;
    // The call below writes the new head into the chain, so the old one is kept to tell whether a
    // unit was added.
    CMPU* destination = chain.mHead;
    SError error = CProcessingServices::createPluginAudioMPUs(
            item.mPlugins, settings.mExtendAudioForTails, settings.mExtendAudioForTailsSettings, destination, 0,
            chain.mBits, chain.mSampleRate, 0.0f, chain.mPendingRate, chain.mChannels, chain.mHead);
    // An unchanged head means no link took the pending rate, which must then stay for the next
    // unit or for the input.
    if (chain.mHead != destination)
        chain.mPendingRate = 0.0f;
    return error;
}

CString sGetPluginNames(const CMediaAssetProcessSettings& settings)
{
    CString names;
    for (UInt32 index = 0; index < settings.mAudioPipeline.mArray.getCount(); index++)
        names += ((index > 0) ? CString(", ") : CString::mEmpty) +
                settings.mAudioPipeline.mArray[index]->getName();
    return names;
}

// A comment in the settings' metadata replaces the asset's own. With the preference at 1 the
// processing details follow it, in the form "text - date, file type, encoder, bit depth, sample
// rate, channels, Plugins: A, B"; at another value the text is returned alone.
CString sGetFinderComment(const CMediaAssetProcessSettings& settings, const CMediaAssetProcessorAsset& record)
{
    CString comment = settings.mMetadataSource.hasValue(kFinderCommentItem) ?
            settings.mMetadataSource.getString(kFinderCommentItem) : record.mAsset->getString(kFinderCommentItem);
    if (CPreferences::getUInt32(kProcessingInfoInCommentPref, CString::mEmpty) != 1)
        return comment;

    const CFileMediaInfo& format = record.mOutputFormat;
    // The dash is a separator, so it is left out when there is no text before the details.
    if (!comment.isEmpty())
        comment += CString(" - ");
    comment += SGregorianDate(SUniversalTime::getCurrent()).getString(2, 1) + CString(", ") +
            CMediaFileRegistry::getFileTypeNameForID(format.getFileTypeID());
    if (format.getAudioTrackMediaInfoCount() > 0) {
        const CAudioTrackMediaInfo& track = *format.getAudioTrackMediaInfoAtIndex(0);
        comment += CString(", ") + CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) +
                CString(", ") + track.getBitDepthAsString(true) + CString(", ") + track.getSampleRateAsString(true) +
                CString(", ") + track.getChannelsAsString(true);
        if (settings.mAudioPipeline.mArray.getCount() > 0)
            comment += CString(", Plugins: ") + sGetPluginNames(settings);
    }
    return comment;
}

// The portion and the fades, as both chains place them.
SError sPrependShaping(CMediaAssetProcessorItem& item, SChain& chain)
{
    // The portion is linked first and the fades ahead of it, so audio passes the fades before the
    // portion is cut from it.
    CMediaAsset& asset = *item.mAsset->mAsset;
    SError error = kNoError;
    if (item.isPartial())
        error = sPrepend(chain, new CPortionAudioMPU(item.mStart, item.mDuration), chain.mBits);
    const TPtrArray<CFade*>& assetFades = asset.getMediaFileMetadata().getFades();
    // The item's own fades replace the asset's and are not added to them; the asset's apply when
    // the item has none.
    if ((error == kNoError) && ((item.mFades.getCount() > 0) || (assetFades.getCount() > 0)))
        error = sPrepend(chain, new CFadesAudioMPU((item.mFades.getCount() > 0) ? item.mFades : assetFades),
                         chain.mBits);
    return error;
}

bool sIsMixNeeded(const SChain& chain, CMediaAsset& asset)
{
    return CMixerAudioMPU::sIsMixNeeded(asset.getAudioChannelMap(-1), chain.mChannels);
}

// The mixer from the asset's channels down to the chain's, after which the input runs at the asset's count.
SError sPrependMixer(SChain& chain, CMediaAsset& asset, UInt16& inputChannels)
{
    // The chain keeps its own channel count, which is what the mixer puts out. The caller needs
    // this second count to connect the input on the mixer's far side.
    inputChannels = asset.getAudioChannelCount(-1);
    return sPrepend(chain, new CMixerAudioMPU(asset.getAudioChannelMap(-1), chain.mChannels), chain.mBits);
}

// The order the writer takes: its own where it fixes one (as Vorbis, FLAC and WAVE do for six channels), else the
// settings'.
// The mixer, else the remapper between the asset's channel order and the writer's.
SError sPrependChannelUnit(SChain& chain, CMediaAsset& asset, CMPU& writer, UInt16 settingsMap,
                           UInt16& inputChannels)
{
    // Mixing and remapping exclude each other: when the channels are mixed, no remapper is made.
    if (sIsMixNeeded(chain, asset))
        return sPrependMixer(chain, asset, inputChannels);
    // A null remapper is no error: no unit is added and the input later joins the current head.
    CMPU* remapper = CProcessingServices::createChannelRemapperAudioMPU(asset.getAudioChannelMap(-1), writer,
                                                                         settingsMap);
    return (remapper != nullptr) ? sPrepend(chain, remapper, chain.mBits) : kNoError;
}

// A CD track's item lasts its index on the disc.
SError sMeasureCDTrack(const CMediaAssetProcessorAsset& record, CTimeInfo& duration)
{
    UInt32 start, end;
    SError error = CCDManager::getIndexStart(record.mCDTrackNumber, record.mCDIndexNumber, start);
    if (error == kNoError)
        error = CCDManager::getIndexEnd(record.mCDTrackNumber, record.mCDIndexNumber, end);
    if (error != kNoError)
        return error;
    // The sector count is widened before the multiplication so that it cannot overflow 32 bits.
    // Sectors 150 to 225 at an audio CD's 588 frames each give 75 * 588 = 44100 samples, one
    // second. An end at or before the start gives zero length.
    duration = CMPUSupport::makeSamples((UInt64) ((end > start) ? end - start : 0) * CCDManager::kFramesPerSector,
                                        44100.0f);
    return kNoError;
}

// The bits the processing runs at, and whether the writer's track needs dither from them.
UInt8 sGetProcessingBits(const CMediaAssetProcessorAsset& record)
{
    return CProcessingServices::calculateProcessingBits(*record.mAsset, 0, record.mOutputFormat, 0);
}

// prepareProcess and buildProcessPipeline both ask this, and must get the same answer: the first
// draws the seed that the second hands to the ditherer. Without an output track there is nothing
// to dither.
bool sIsDitheringNeeded(const CMediaAssetProcessorAsset& record, const CMediaAssetProcessSettings& settings)
{
    const CAudioTrackMediaInfo* track = record.mOutputTrack;
    return (track != nullptr) &&
            CDitheringAudioMPU::sIsDitheringNeeded(settings.mDitheringOption, sGetProcessingBits(record),
                                                   track->getBitDepth(), track->getSampleRate(false));
}

} // namespace

CMediaAssetProcessorItem::CMediaAssetProcessorItem(CMediaAssetProcessorAsset* asset)
        : mAnalyze(0), mProcess(1), mAnalysisUnit(nullptr), mAsset(asset), mGainPlugin(nullptr),
          mPlugins(true), mOutputUnit(nullptr), mMetadataResolver(nullptr), mDitherSeed(0), mGain(1.0f), mPeakLevel(1.0f), mRMSLevel(-1.0f),
          mFades(true)
{
}

CMediaAssetProcessorItem::~CMediaAssetProcessorItem()
{
    tearDown();
}

// Leaves null pointers and empty arrays, so the destructor can run it again after an explicit
// call. The fades go too: an item built again needs its addFade calls repeated.
void CMediaAssetProcessorItem::tearDown()
{
    delete mAnalysisUnit;
    mAnalysisUnit = nullptr;
    // The writer goes before the resolver its files read from, and both output units go before the
    // gain plug-in and the plug-in copies, which units in their pipelines use.
    delete mOutputUnit;
    mOutputUnit = nullptr;
    delete mMetadataResolver;
    mMetadataResolver = nullptr;
    delete mGainPlugin;
    mGainPlugin = nullptr;
    mPlugins.removeAll();
    mFades.removeAll();
}

void CMediaAssetProcessorItem::addFade(UInt32 type, const CTimeInfo& start, const CTimeInfo& duration)
{
    // The fades sit after the mixer in the audio's path, so the output track's count is taken when
    // there is one, not the asset's.
    UInt16 channels = (mAsset->mOutputTrack != nullptr) ? mAsset->mOutputTrack->getChannelCount() :
            mAsset->mAsset->getAudioChannelCount(-1);
    auto* fade = new CFade;
    fade->mType = type;
    fade->mChannelCount = channels;
    // One bit for each channel from the lowest up: 2 channels give 3, 6 give 63. Shifting a 64-bit
    // value by 64 is undefined, so from 64 channels on all bits are set directly.
    fade->mChannelBitmap = (channels >= 64) ? ~0ULL : (1ULL << channels) - 1;
    fade->mStartTime = start;
    fade->mDuration = duration;
    mFades.add(fade);
}

// In a 60 second asset, an item from 0 lasting 60 is whole; one starting at 10, or lasting 30, is
// partial and gets a portion unit. mDuration must therefore be set before a chain is built.
bool CMediaAssetProcessorItem::isPartial() const
{
    return (mStart.getSecondCount() > 0.0f) || (mDuration < mAsset->mAsset->getDuration());
}

SError CMediaAssetProcessorItem::buildAnalysisChain(const CMediaAssetProcessSettings& settings)
{
    CMediaAssetProcessorAsset& record = *mAsset;
    CMediaAsset& asset = *record.mAsset;
    // The job stores and uses only the levels.
    mAnalysisUnit = new CAudioAnalyzerOutputUnit(false);
    // No output rate goes into the calculation and none is left pending, unlike in the process
    // chain, so a forced output rate plays no part in the measurement.
    SChain chain{mAnalysisUnit, CProcessingServices::calculateProcessingBits(asset, 0, record.mOutputFormat, 0),
                 CProcessingServices::calculateProcessingChannels(asset, 0, record.mOutputFormat, 0),
                 CProcessingServices::calculateProcessingSampleRate(asset, 0, record.mOutputFormat, 0, 0.0f), 0.0f};
    UInt16 inputChannels = chain.mChannels;
    // Plug-ins are linked first and so stand right before the analyzer. The levels include their
    // effect, as does the audio reaching the gain unit in the process chain.
    SError error = sPrependPlugins(*this, settings, chain);
    if (error == kNoError)
        error = sPrependShaping(*this, chain);
    // Only the mixer: the analysis measures the asset's own channel order.
    if ((error == kNoError) && sIsMixNeeded(chain, asset))
        error = sPrependMixer(chain, asset, inputChannels);
    if (error == kNoError)
        error = record.connectInput(chain.mHead, 0, chain.mBits, inputChannels, chain.mSampleRate, 0.0f, 0.0f,
                                    nullptr);
    // After a failure the analyzer and whatever was linked to it stay with the item until
    // tearDown.
    if (error != kNoError)
        return error;

    CLogServices::logMessage(CString("Asset Analysis Chain:"));
    mAnalysisUnit->logPipeline();
    return kNoError;
}

SError CMediaAssetProcessorItem::analyzeBlock(SMPUReadInfo& info)
{
    SError error = mAnalysisUnit->doAudioWork(info);
    // The end of data is the normal finish and is still returned, so the caller must tell it from
    // a failure. After another error the levels keep their earlier values.
    if (error == kEndOfDataError)
        mAnalysisUnit->getPeakRMSValues(kAllChannels, &mPeakLevel, &mRMSLevel);
    return error;
}

SError CMediaAssetProcessorItem::prepareProcess(const CMediaAssetProcessSettings& settings)
{
    if (mAsset->mIsCDTrack) {
        SError error = sMeasureCDTrack(*mAsset, mDuration);
        if (error != kNoError)
            return error;
    }
    // An item that needs no dither draws nothing, so it does not shift the seeds of the items
    // after it.
    if (sIsDitheringNeeded(*mAsset, settings))
        mDitherSeed = (UInt32) std::rand();
    return kNoError;
}

SError CMediaAssetProcessorItem::buildProcessPipeline(const CMediaAssetProcessSettings& settings,
                                                      const CMediaFileWriteInfo& writeInfo,
                                                      const CMetadataRegistry& metadataRegistry)
{
    CMediaAssetProcessorAsset& record = *mAsset;
    CMediaAsset& asset = *record.mAsset;
    CString comment = sGetFinderComment(settings, record);
    SError error = kNoError;
    CLogServices::logMessage(CString("Media Asset Processor - Setting up Process Pipeline(s) for: ") +
                             asset.getFilenamesAsString());

    // Made before the writer, which is given a reference to it. If no writer results, the resolver
    // stays with the item until tearDown.
    mMetadataResolver = new CMetadataResolver(&settings.mMetadataSource, &metadataRegistry, &asset);
    mOutputUnit = CProcessingServices::createFileWriterOutputUnit(&record.mOutputFormat, &mOutputs, comment, &asset,
                                                                  *mMetadataResolver, settings.mMetadataOptions,
                                                                  error);
    if (mOutputUnit == nullptr)
        return error;
    mOutputNames = mOutputs.getFileNames();

    const CAudioTrackMediaInfo* outputTrack = record.mOutputTrack;
    // The output rate serves twice: it enters the calculation of the working rate and is left
    // pending for the first link made ahead of the writer.
    SChain chain{mOutputUnit, sGetProcessingBits(record),
                 CProcessingServices::calculateProcessingChannels(asset, 0, record.mOutputFormat, 0),
                 CProcessingServices::calculateProcessingSampleRate(asset, 0, record.mOutputFormat, 0,
                                                                    record.mOutputSampleRate),
                 record.mOutputSampleRate};
    UInt16 inputChannels = chain.mChannels;
    // Without an output audio track none of these units is made and the input is connected
    // straight to the writer.
    if (outputTrack != nullptr) {
        UInt8 outputBits = outputTrack->getBitDepth();
        // The ditherer comes first, next to the writer, so that nothing changes the samples after
        // their depth is reduced. Working at 32 bits for a 16 bit track, it takes 32 and its link
        // to the writer carries 16.
        if (sIsDitheringNeeded(record, settings))
            error = sPrepend(chain, new CDitheringAudioMPU(settings.mDitheringOption, chain.mBits, outputBits,
                                                           outputTrack->getSampleRate(false), mDitherSeed),
                             outputBits);
        // The gain follows the plug-ins in the audio's path and precedes the dither. The plug-in
        // is kept in mGainPlugin because the item frees it, also when the link fails and its unit
        // is deleted.
        if ((error == kNoError) && settings.mNormalizeEnabled) {
            CQFGainAudioPluginSettings gain;
            gain.mMasterInfo.mGain = mGain;
            mGainPlugin = new CQFGainAudioPlugin(gain);
            error = sPrepend(chain, new CPluginAudioMPU(mGainPlugin), chain.mBits);
        }
        if (error == kNoError)
            error = sPrependPlugins(*this, settings, chain);
        if (error == kNoError)
            error = sPrependShaping(*this, chain);
        UInt16 settingsMap = (settings.mFileMediaInfo.getAudioTrackMediaInfoCount() > 0) ?
                settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getChannels() : 0;
        // Linked last and so first in the audio's path: fades, portion and plug-ins already get
        // the channels as mixed or reordered for the writer.
        if (error == kNoError)
            error = sPrependChannelUnit(chain, asset, *mOutputUnit, settingsMap, inputChannels);
    }
    if (error != kNoError)
        return error;

    // With forcing on and option 0, the forced rate is resolved against the asset's and given to
    // the input as its source rate; otherwise 0 is passed.
    Float32 forcedSourceRate = (settings.mForceSampleRateEnabled && (settings.mForceSampleRateOption == 0)) ?
            CAudioTrackMediaInfo::sResolveSampleRate(settings.mForceSampleRateSampleRate,
                                                     asset.getAudioSampleRate(0)) : 0.0f;
    // The pending rate is still set here if no unit was linked ahead of the writer; the input's
    // own link then requests it.
    error = record.connectInput(chain.mHead, 0, chain.mBits, inputChannels, chain.mSampleRate, forcedSourceRate,
                                chain.mPendingRate, nullptr);
    if (error != kNoError)
        return error;

    CLogServices::logMessage(CString("Media Asset Processor - Process Pipeline(s):"));
    mOutputUnit->logPipeline();
    return kNoError;
}
