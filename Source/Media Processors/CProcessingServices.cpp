/*
 * Joins media units into pipelines and works out the depth, rate and channel count to process at.
 * Audio links go through connectAudioMPUs, which tries pairs of offered and accepted formats and
 * falls back to a converter; the plug-in chain and the file reader are built on it. A direct link
 * has a fixed order: both units get their format, then the destination gets its source. Units made
 * here are deleted here when their setup or link fails.
 */
#include "CProcessingServices.h"

#include "Assertions.h"
#include "CAudioPlugin.h"
#include "CAudioTrackMediaInfo.h"
#include "CAutoExtenderAudioMPUs.h"
#include "CChannelRemapperAudioMPU.h"
#include "CConverterAudioMPU.h"
#include "CErrorRegistry.h"
#include "CFileMediaInfo.h"
#include "CFileReaderInputUnit.h"
#include "CFileWriterFileInfo.h"
#include "CFileWriterOutputUnit.h"
#include "CFileX.h"
#include "CExtendAudioForTailsSettings.h"
#include "CLogServices.h"
#include "CPluginAudioMPU.h"
#include "CMediaAsset.h"
#include "CVideoTrackMediaInfo.h"

#include <algorithm>

namespace {

// Markers a format can carry in place of a value. The "any" and "proposed" ones are resolved
// before an audio format is set on a unit; the "unknown" ones are looked for only in the source of
// the calculate methods.
constexpr UInt8 kAnyBits = 255;
constexpr UInt16 kAnyChannels = 0xFFFF;
constexpr Float32 kAnyRate = -10.0f;
constexpr Float32 kProposedRate = -11.0f;
constexpr UInt8 kUnknownBits = 253;
constexpr UInt16 kUnknownChannels = 0xFFFD;
constexpr Float32 kRateNotSet = -20.0f;

// One side's rate: forced when given, the default for "any", the unit's proposal (capped at the default) when
// asked.
Float32 sResolveRate(Float32 forcedRate, const CAudioTrackMediaInfo& format, CMPU& unit, UInt32 port,
                     Float32 defaultRate)
{
    // A forced rate wins even over a definite rate in the format: 48000 forced on a 44100 format
    // gives 48000.
    if (forcedRate != 0.0f)
        return forcedRate;
    Float32 rate = format.getSampleRate(false);
    if (rate == kAnyRate)
        return defaultRate;
    // With a default of 48000, a proposal of 96000 gives 48000 and one of 44100 stays.
    if (rate == kProposedRate)
        return std::min(unit.getAudioTrackOutSampleRate(port), defaultRate);
    return rate;
}

struct SLinkSide {
    CMPU& mUnit;
    UInt32 mPort;
    Float32 mForcedRate;
};

struct SLinkDefaults {
    UInt8 mBits;
    UInt16 mChannels;
    Float32 mSampleRate;
};

// The format of a direct link between s and d, when they agree.
bool sMatchFormats(const CAudioTrackMediaInfo& s, const CAudioTrackMediaInfo& d, const SLinkSide& source,
                   const SLinkSide& destination, const SLinkDefaults& defaults, CAudioTrackMediaInfo& chosen)
{
    if (!s.isFormatCompatible(d))
        return false;
    Float32 sourceRate = sResolveRate(source.mForcedRate, s, source.mUnit, source.mPort, defaults.mSampleRate);
    Float32 destinationRate =
            sResolveRate(destination.mForcedRate, d, destination.mUnit, destination.mPort, defaults.mSampleRate);
    if (sourceRate != destinationRate)
        return false;
    // An open source count becomes the default, not the destination's count: with a default of 2,
    // a destination fixed at 1 doesn't match.
    UInt16 channels = (s.getChannelCount() == kAnyChannels) ? defaults.mChannels : s.getChannelCount();
    UInt16 destinationChannels = d.getChannelCount();
    if ((destinationChannels != kAnyChannels) && (destinationChannels != channels))
        return false;
    // Interleaving makes no difference to a single channel. The wildcard 0xFFFF also passes the
    // test for more than one, so a destination open to any count must still agree with a stereo
    // source on interleaving.
    if ((channels > 1) && (destinationChannels > 1) && (s.isInterleaved() != d.isInterleaved()))
        return false;

    bool sourceAny = s.getBitDepth() == kAnyBits, destinationAny = d.getBitDepth() == kAnyBits;
    // The side with a definite depth decides: source 255 with destination 24 gives 24, source 16
    // with destination 255 gives 16. When both are definite the destination's is used. Offset
    // binary follows the same side and is off when both are open.
    const CAudioTrackMediaInfo& bitsFormat = (destinationAny && !sourceAny) ? s : d;
    // Whatever isn't set below comes from the source's format. The caller's format is written only
    // from here on, so a pair that fails leaves it untouched.
    chosen = s;
    chosen.setBitDepth((sourceAny && destinationAny) ? defaults.mBits : bitsFormat.getBitDepth());
    chosen.setOffsetBinary(!(sourceAny && destinationAny) && bitsFormat.isOffsetBinary());
    chosen.setSampleRate(sourceRate);
    chosen.setChannels(channels);
    return true;
}

void sLogFailedLink(SError error, const CAudioTrackMediaInfo& sourceFormat,
                    const CAudioTrackMediaInfo& destinationFormat)
{
    logErrorCode(error, CString("connecting Audio MPUs"), "CProcessingServices", "connectAudioMPUs", __LINE__);
    CLogServices::logMessage(CString("\tDon't know how to connect: "));
    CLogServices::logMessage(CString::mTab +
                             sourceFormat.getFormatDescription(true, true, true, true, true, true));
    CLogServices::logMessage(CString::mTab +
                             destinationFormat.getFormatDescription(true, true, true, true, true, true));
}

// No offered pair fits: the first format of each side, wildcards filled in, with a converter between them.
SError sConnectThroughConverter(const CAudioTrackMediaInfo& s, const CAudioTrackMediaInfo& d, const SLinkSide& source,
                                const SLinkSide& destination, const SLinkDefaults& defaults)
{
    CAudioTrackMediaInfo sourceFormat(nullptr), destinationFormat(nullptr);
    sourceFormat = s;
    destinationFormat = d;
    // An open depth copies the other side's, which spares the converter a change of depth: 255
    // against 24 becomes 24 on both sides. Only two open depths need the default.
    if ((s.getBitDepth() == kAnyBits) && (d.getBitDepth() == kAnyBits)) {
        sourceFormat.setBitDepth(defaults.mBits);
        destinationFormat.setBitDepth(defaults.mBits);
    } else if (s.getBitDepth() == kAnyBits)
        sourceFormat.setBitDepth(d.getBitDepth());
    else if (d.getBitDepth() == kAnyBits)
        destinationFormat.setBitDepth(s.getBitDepth());
    sourceFormat.setSampleRate(sResolveRate(source.mForcedRate, s, source.mUnit, source.mPort, defaults.mSampleRate));
    destinationFormat.setSampleRate(
            sResolveRate(destination.mForcedRate, d, destination.mUnit, destination.mPort, defaults.mSampleRate));
    // Unlike a depth, an open channel count takes the default even if the other side is definite:
    // with a default of 2, an open source and a destination of 6 leave the converter to go from 2
    // to 6.
    for (CAudioTrackMediaInfo* format : {&sourceFormat, &destinationFormat})
        if (format->getChannelCount() == kAnyChannels)
            format->setChannels(defaults.mChannels);
    // Both units get their formats before the converter is set up. If its setup fails they keep
    // them but aren't linked, and only the converter is deleted.
    source.mUnit.setAudioTrackOutFormat(source.mPort, sourceFormat);
    destination.mUnit.setAudioTrackInFormat(destination.mPort, destinationFormat);

    auto* converter = new CConverterAudioMPU;
    if (SError error = converter->setup(sourceFormat, destinationFormat); error != kNoError) {
        delete converter;
        sLogFailedLink(error, sourceFormat, destinationFormat);
        return error;
    }
    converter->setAudioTrackInSource(0, &source.mUnit, source.mPort);
    destination.mUnit.setAudioTrackInSource(destination.mPort, converter, 0);
    return kNoError;
}

// The side that offers nothing is outside data or the writer's limits, not a broken precondition: the item fails.
SError sFailEmptyLink(bool isSourceEmpty, const char* method)
{
    logErrorCode(kProcessingNoFormatToConnectError, CString("connecting MPUs"), "CProcessingServices", method,
                 __LINE__);
    CLogServices::logMessage(CString(isSourceEmpty ? "\tThe source offers no format." :
                                                     "\tThe destination accepts no format."));
    return kProcessingNoFormatToConnectError;
}

// Exists for its side effect: the comma expression registers the message during static
// initialization, and true only gives the constant a value.
const bool sIsErrorRegistered =
        (CErrorRegistry::registerMessage(kProcessingNoFormatToConnectError, CString("No format to connect")), true);

// Shared by the three calculations below, which pass their own __func__ so that a fatal log names
// the calculation and not this helper.
const CAudioTrackMediaInfo& sGetDestinationTrack(const CFileMediaInfo& destination, UInt32 track, const char* method)
{
    if (track >= destination.getAudioTrackMediaInfoCount())
        CLogServices::logFatalError(kAssertFailedError, __FILE__, method, __LINE__);
    return *destination.getAudioTrackMediaInfoAtIndex(track);
}

}

const SFloat32Pref CProcessingServices::kInternalProcessingSampleRatePref("converterInternalProcessingSampleRate",
                                                                         kRateNotSet);

SError CProcessingServices::connectAudioMPUs(CMPU* source, UInt32 sourceOutput, CMPU* destination,
                                             UInt32 destinationInput, UInt8 defaultBits, UInt16 defaultChannels,
                                             Float32 defaultSampleRate, Float32 sourceSampleRate,
                                             Float32 destinationSampleRate)
{
    AssertNotNil(source);
    AssertNotNil(destination);
    SLinkSide sourceSide{*source, sourceOutput, sourceSampleRate};
    SLinkSide destinationSide{*destination, destinationInput, destinationSampleRate};
    SLinkDefaults defaults{defaultBits, defaultChannels, defaultSampleRate};
    TPtrArray<CAudioTrackMediaInfo*> offered = source->getAudioTrackOutFormats(sourceOutput);
    TPtrArray<CAudioTrackMediaInfo*> accepted = destination->getAudioTrackInFormats(destinationInput);

    CAudioTrackMediaInfo chosen(nullptr);
    // The source's order outranks the destination's. With no forced rates and all else equal,
    // 48000 then 44100 offered against 44100 then 48000 accepted gives 48000.
    for (const CAudioTrackMediaInfo* s : offered) {
        for (const CAudioTrackMediaInfo* d : accepted) {
            if (!sMatchFormats(*s, *d, sourceSide, destinationSide, defaults, chosen))
                continue;
            source->setAudioTrackOutFormat(sourceOutput, chosen);
            destination->setAudioTrackInFormat(destinationInput, chosen);
            destination->setAudioTrackInSource(destinationInput, source, sourceOutput);
            return kNoError;
        }
    }
    // Has to come before the fallback, which takes the first entry of each list. If both are
    // empty, the source is the one reported.
    if (offered.isEmpty() || accepted.isEmpty())
        return sFailEmptyLink(offered.isEmpty(), __func__);

    return sConnectThroughConverter(*offered[0], *accepted[0], sourceSide, destinationSide, defaults);
}

void CProcessingServices::releaseUnconnectedOutputs(CMPU* reader, UInt32 audioOutput, bool isVideoConnected,
                                                    UInt32 videoOutput)
{
    // Makes one release for each output without a consumer: with two audio outputs and one video
    // output, audio 0 linked and no video, that is two. The loops ask the reader for its counts
    // again after each release, so a linked output must still be holding it.
    for (UInt32 output = 0; output < reader->getAudioTrackOutCount(); output++)
        if (output != audioOutput)
            CMPU::releaseSource(reader);
    for (UInt32 output = 0; output < reader->getVideoTrackOutCount(); output++)
        if (!isVideoConnected || (output != videoOutput))
            CMPU::releaseSource(reader);
}

SError CProcessingServices::createPluginAudioMPUs(const TPtrArray<CAudioPlugin*>& plugins, bool extendForTails,
                                                  const CExtendAudioForTailsSettings& tailSettings,
                                                  CMPU* destination, UInt32 destinationInput, UInt8 bits,
                                                  Float32 sampleRate, Float32 sourceSampleRate,
                                                  Float32 destinationSampleRate, UInt16 channels, CMPU*& head)
{
    head = destination;
    // Links the unit ahead of the last one made, which it becomes.
    auto prepend = [&](CMPU* unit) {
        // Only the first link made touches the destination, so only that one uses the caller's
        // input port and destination rate; later units feed input 0 of the unit made before them.
        bool intoDestination = (head == destination);
        SError error = connectAudioMPUs(unit, 0, head, intoDestination ? destinationInput : 0, bits, channels,
                                        sampleRate, sourceSampleRate,
                                        intoDestination ? destinationSampleRate : sampleRate);
        // head has not moved yet, so after a failure it still names the last unit linked, or the
        // destination.
        if (error != kNoError) {
            delete unit;
            return error;
        }
        head = unit;
        return kNoError;
    };

    // The tail extender is linked first and so ends up next to the destination. With plug-ins A
    // and B that can both process, audio runs through head extender, A, B, tail extender,
    // destination.
    if (extendForTails) {
        auto* tail = new CAutoExtenderTailAudioMPU(&tailSettings);
        if (tailSettings.mMode == 0) {
            // Each tail gets the processing rate before it is compared, and the largest is kept:
            // 0.5 s and 2 s give 2 s. Without plug-ins the duration is that of a default
            // CTimeInfo.
            CTimeInfo longest;
            for (CAudioPlugin* plugin : plugins) {
                CTimeInfo tailTime = plugin->getTailTime();
                tailTime.setSampleRate(sampleRate);
                longest = std::max(longest, tailTime);
            }
            tail->setTailDuration(longest);
        }
        SError error = prepend(tail);
        if (error != kNoError)
            return error;
    }
    // Runs backwards because each unit goes in front of the last. The index counts from the number
    // of plug-ins down to 1 and is used less one, since an unsigned index can't fall below 0 to
    // end the loop.
    for (UInt32 index = plugins.getCount(); index > 0; index--) {
        if (!plugins[index - 1]->canProcess())
            continue;
        SError error = prepend(new CPluginAudioMPU(plugins[index - 1]));
        if (error != kNoError)
            return error;
    }
    return extendForTails ? prepend(new CAutoExtenderHeadAudioMPU) : kNoError;
}

// Takes the source's first format without asking what the destination accepts, replaces its frame
// rate with the given one and sets the result on both ends. Unlike for audio, there is no search
// through pairs and no converter.
SError CProcessingServices::connectVideoMPUs(CMPU* source, UInt32 sourceOutput, CMPU* destination,
                                             UInt32 destinationInput, Float32 frameRate)
{
    AssertNotNil(source);
    AssertNotNil(destination);
    TPtrArray<CVideoTrackMediaInfo*> offered = source->getVideoTrackOutFormats(sourceOutput);
    if (offered.isEmpty())
        return sFailEmptyLink(true, __func__);
    CVideoTrackMediaInfo format(nullptr);
    format = *offered[0];
    format.setFrameRate(frameRate);
    source->setVideoTrackOutFormat(sourceOutput, format);
    destination->setVideoTrackInFormat(destinationInput, format);
    destination->setVideoTrackInSource(destinationInput, source, sourceOutput);
    return kNoError;
}

SError CProcessingServices::createFileReaderInputUnit(CMediaAsset* asset, UInt32 audioTrack, CMPU* destination,
                                                      UInt32 destinationInput, UInt8 bits, UInt16 channels,
                                                      Float32 sampleRate, Float32 sourceSampleRate,
                                                      Float32 destinationSampleRate, UInt32 videoTrack,
                                                      CMPU* videoDestination, UInt32 videoDestinationInput,
                                                      TPtrArray<CFileX*>* files)
{
    AssertNotNil(asset);
    // The asset is asked for its files only when the caller gave no list. This local array keeps
    // the result alive for the reference below until the method returns.
    TPtrArray<CFileX*> assetFiles = (files == nullptr) ? asset->getFiles() : TPtrArray<CFileX*>();
    const TPtrArray<CFileX*>& readFiles = (files == nullptr) ? assetFiles : *files;
    if (readFiles.isEmpty())
        return kParameterError;

    if (readFiles.getCount() > 1) {
        auto* reader = new CSplitFileReaderInputUnit(asset);
        // Setup comes before the link, and an error in it skips the link; either failure ends in
        // the same deletion.
        SError error = reader->setup(readFiles);
        if (error == kNoError)
            error = connectAudioMPUs(reader, 0, destination, destinationInput, bits, channels, sampleRate,
                                     sourceSampleRate, destinationSampleRate);
        if (error != kNoError)
            delete reader;
        return error;
    }

    CFileMediaInfo* fileInfo = asset->getFileMediaInfoAtIndex(0);
    auto* reader = new CFileReaderInputUnit(fileInfo);
    SError error = reader->setup(*readFiles[0]);
    if (error == kNoError)
        error = connectAudioMPUs(reader, audioTrack, destination, destinationInput, bits, channels, sampleRate,
                                 sourceSampleRate, destinationSampleRate);
    if (error != kNoError) {
        delete reader;
        return error;
    }
    if (videoDestination != nullptr)
        (void) connectVideoMPUs(reader, videoTrack, videoDestination, videoDestinationInput,
                                fileInfo->getVideoTrackMediaInfoAtIndex(videoTrack)->getFrameRate());
    // Comes after the links, because the releases rely on a connected output to keep the reader
    // alive.
    releaseUnconnectedOutputs(reader, audioTrack, videoDestination != nullptr, videoTrack);
    return kNoError;
}

COutputUnitMPU* CProcessingServices::createFileWriterOutputUnit(CFileMediaInfo* outputInfo,
                                                                CFileWriterFileInfos* outputs,
                                                                const CString& finderComment, CMediaAsset* asset,
                                                                const CMetadataValueProvider& metadata,
                                                                UInt32 writeOptions, SError& error)
{
    AssertNotNil(outputInfo);
    AssertNotNil(outputs);
    // Stands for the case without outputs; otherwise the result of setup replaces it.
    error = kParameterError;
    if (outputs->getFileWriterFileInfoCount() == 0)
        return nullptr;
    COutputUnitMPU* writer = nullptr;
    if (outputs->getFileWriterFileInfoCount() == 1) {
        auto* fileWriter = new CFileWriterOutputUnit(outputInfo, outputs->getFileWriterFileInfoAtIndex(0));
        error = fileWriter->setup(finderComment, asset, metadata, writeOptions);
        writer = fileWriter;
    } else {
        auto* splitWriter = new CSplitFileWriterOutputUnit(outputInfo, outputs);
        error = splitWriter->setup(finderComment, asset, metadata, writeOptions);
        writer = splitWriter;
    }
    if (error == kNoError)
        return writer;
    delete writer;
    return nullptr;
}

CMPU* CProcessingServices::createChannelRemapperAudioMPU(UInt16 sourceChannels, CMPU& writer,
                                                         UInt16 settingsChannels)
{
    // The writer's first format on input 0 speaks for it. Its channel value is used when a speaker
    // table exists for it, and the settings' value otherwise; a writer without formats is looked
    // up as 0.
    TPtrArray<CAudioTrackMediaInfo*> formats = writer.getAudioTrackInFormats(0);
    UInt16 offered = formats.isEmpty() ? 0 : formats[0]->getChannels();
    UInt16 writerChannels =
            (CChannelRemapperAudioMPU::sGetSpeakerBuffers(offered) != nullptr) ? offered : settingsChannels;
    // Resolving comes before the comparison, so that a source of unordered channels is compared by
    // the order it is taken to have. It is done only when the writer's side has a speaker table.
    if (CChannelRemapperAudioMPU::sGetSpeakerBuffers(writerChannels) != nullptr)
        sourceChannels = CChannelRemapperAudioMPU::sResolveUnorderedSix(sourceChannels);
    if (!CChannelRemapperAudioMPU::sIsRemapNeeded(sourceChannels, writerChannels))
        return nullptr;
    auto* remapper = new CChannelRemapperAudioMPU;
    remapper->setChannelMaps(sourceChannels, writerChannels);
    return remapper;
}

UInt8 CProcessingServices::calculateProcessingBits(const CMultiFileMediaInfo& source, UInt32 sourceTrack,
                                                   const CFileMediaInfo& destination, UInt32 destinationTrack)
{
    UInt8 destinationBits = sGetDestinationTrack(destination, destinationTrack, __func__).getBitDepth();
    UInt8 sourceBits = source.getAudioBitDepth((SInt32) sourceTrack);

    // The test for unknown is needed because 253, taken as a number, would beat real depths.
    // Source 16 with destination 24 gives 24; source 24 with destination 16 stays 24.
    return ((sourceBits == kUnknownBits) || (destinationBits > sourceBits)) ? destinationBits : sourceBits;
}

Float32 CProcessingServices::calculateProcessingSampleRate(const CMultiFileMediaInfo& source, UInt32 sourceTrack,
                                                           const CFileMediaInfo& destination,
                                                           UInt32 destinationTrack, Float32 requestedRate)
{
    // Fetched ahead of the preference, so a missing destination track is caught even when the
    // preference decides the rate.
    Float32 destinationRate = sGetDestinationTrack(destination, destinationTrack, __func__).getSampleRate(false);
    Float32 internalRate = CPreferences::getFloat32(kInternalProcessingSampleRatePref, CString::mEmpty);
    if (internalRate != kRateNotSet)
        return internalRate;
    Float32 sourceRate = source.getAudioSampleRate((SInt32) sourceTrack);

    // The source's rate is the lower limit: source 96000 and destination 44100 without a request
    // give 96000. A request stands in for the destination's rate, so 48000 requested over a 44100
    // source gives 48000.
    return std::max((requestedRate != 0.0f) ? requestedRate : destinationRate, sourceRate);
}

UInt16 CProcessingServices::calculateProcessingChannels(const CMultiFileMediaInfo& source, UInt32 sourceTrack,
                                                        const CFileMediaInfo& destination, UInt32 destinationTrack)
{
    UInt16 destinationChannels = sGetDestinationTrack(destination, destinationTrack, __func__).getChannelCount();
    UInt16 sourceChannels = source.getAudioChannelCount((SInt32) sourceTrack);

    // Source 6 with destination 2 gives 2; source 2 with destination 0 gives 2. For an unknown
    // source the destination's count is returned whatever it is, 0 included.
    return ((sourceChannels == kUnknownChannels) ||
            ((destinationChannels != 0) && (destinationChannels != sourceChannels))) ? destinationChannels :
            sourceChannels;
}
