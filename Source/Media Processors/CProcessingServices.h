// Pipeline assembly. connectAudioMPUs joins an output port to an input port: it takes the first pair of offered
// formats (source-major) that agree once the wildcards (bit depth 255, channel code 0xFFFF, rates -10.0 any and
// -11.0 the unit's proposal, capped at the default rate) are resolved, or else inserts a format converter between
// the first formats of each side. A rate argument of 0.0 forces nothing. The readers and writers made here belong
// to the pipeline and to the caller respectively; a reader output left unconnected counts as released at once, so
// the reader goes with its last real consumer.
//
// The calculations work out at what depth, rate and channel count a conversion processes; a destination without
// the track is a programming error (fatal path). A failed link logs both formats and leaves no unit behind.

#pragma once

#include "CArray.h"
#include "CPreferences.h"

class CAudioPlugin;
class CFileMediaInfo;
class CFileWriterFileInfos;
class CFileX;
class CMediaAsset;
class CMetadataValueProvider;
class CMPU;
class CMultiFileMediaInfo;
class COutputUnitMPU;
class CString;
struct CExtendAudioForTailsSettings;

// A link's side without any format: a source whose content gives none, or a writer that takes none of the track.
constexpr SError kProcessingNoFormatToConnectError = makeError('PrSv', 1);

class CProcessingServices {
public:
    // -20.0: not set, the rate follows the source and the destination.
    static const SFloat32Pref kInternalProcessingSampleRatePref;

    static SError connectAudioMPUs(CMPU* source, UInt32 sourceOutput, CMPU* destination, UInt32 destinationInput,
                                   UInt8 defaultBits, UInt16 defaultChannels, Float32 defaultSampleRate,
                                   Float32 sourceSampleRate, Float32 destinationSampleRate);
    static SError connectVideoMPUs(CMPU* source, UInt32 sourceOutput, CMPU* destination, UInt32 destinationInput,
                                   Float32 frameRate);
    // Without files, the asset's files in its library's folder. One file: a file reader; more: a split-file
    // reader (output 0, no video); none: 'Core' 'Parm'.
    static SError createFileReaderInputUnit(CMediaAsset* asset, UInt32 audioTrack, CMPU* destination,
                                            UInt32 destinationInput, UInt8 bits, UInt16 channels,
                                            Float32 sampleRate, Float32 sourceSampleRate,
                                            Float32 destinationSampleRate, UInt32 videoTrack,
                                            CMPU* videoDestination, UInt32 videoDestinationInput,
                                            TPtrArray<CFileX*>* files);
    // After a reader's audio output (and a video output, when connected) found their consumers: its other outputs
    // count as released, or the reader and its file would never be freed.
    static void releaseUnconnectedOutputs(CMPU* reader, UInt32 audioOutput, bool isVideoConnected,
                                          UInt32 videoOutput);
    // One output: a file writer; more: a split-file writer; none: 'Core' 'Parm'. Null with the error on failure.
    static COutputUnitMPU* createFileWriterOutputUnit(CFileMediaInfo* outputInfo, CFileWriterFileInfos* outputs,
                                                      const CString& finderComment, CMediaAsset* asset,
                                                      const CMetadataValueProvider& metadata, UInt32 writeOptions,
                                                      SError& error);
    // The unit that feeds the writer the channel order it takes from audio in the source's order: the writer's
    // own where it fixes a 5.1 order (a split-file writer names each file by its channel), else the settings'.
    // Six channels of no stated order count as WAVE's. Null when the orders agree; the caller links it.
    static CMPU* createChannelRemapperAudioMPU(UInt16 sourceChannels, CMPU& writer, UInt16 settingsChannels);
    // The plug-in chain ahead of the destination, built from the end: [tail extender] <- one plug-in unit per
    // plug-in that can process <- [head extender]; head receives its first unit, or the destination when nothing
    // was made. In mode 0 the tail extends by the longest of the plug-ins' tails. The destination rate applies to
    // the link into the destination only, the processing rate to every other. A failed link deletes the unit just
    // made; the units already linked stay. The plug-ins and the tail settings must outlive the pipeline.
    static SError createPluginAudioMPUs(const TPtrArray<CAudioPlugin*>& plugins, bool extendForTails,
                                        const CExtendAudioForTailsSettings& tailSettings, CMPU* destination,
                                        UInt32 destinationInput, UInt8 bits, Float32 sampleRate,
                                        Float32 sourceSampleRate, Float32 destinationSampleRate, UInt16 channels,
                                        CMPU*& head);

    // The larger depth, the destination's when the source's is unknown.
    static UInt8 calculateProcessingBits(const CMultiFileMediaInfo& source, UInt32 sourceTrack,
                                         const CFileMediaInfo& destination, UInt32 destinationTrack);
    static Float32 calculateProcessingSampleRate(const CMultiFileMediaInfo& source, UInt32 sourceTrack,
                                                 const CFileMediaInfo& destination, UInt32 destinationTrack,
                                                 Float32 requestedRate);
    // The destination's count unless that is 0 (or the source's is unknown).
    static UInt16 calculateProcessingChannels(const CMultiFileMediaInfo& source, UInt32 sourceTrack,
                                              const CFileMediaInfo& destination, UInt32 destinationTrack);
};
