// One output item of a conversion job: the whole asset, a portion, a region or a loop, with its outputs, its own
// fades and the units built for it. The item owns the units, the gain plug-in and the fades; tearing it down frees
// them (deleting an output unit frees the whole pipeline behind it).

#pragma once

#include "CArray.h"
#include "CFileWriterFileInfo.h"
#include "CTimeInfo.h"

class CAudioAnalyzerOutputUnit;
class CAudioPlugin;
class CFade;
class CMediaAssetProcessSettings;
class CMetadataResolver;
class CMetadataRegistry;
class COutputUnitMPU;
class CQFGainAudioPlugin;
struct CMediaAssetProcessorAsset;
struct CMediaFileWriteInfo;
struct SMPUReadInfo;

struct CMediaAssetProcessorItem {
    explicit CMediaAssetProcessorItem(CMediaAssetProcessorAsset* asset);
    CMediaAssetProcessorItem(const CMediaAssetProcessorItem&) = delete;
    CMediaAssetProcessorItem& operator=(const CMediaAssetProcessorItem&) = delete;
    ~CMediaAssetProcessorItem();

    // Deletes the units and the gain plug-in and empties the fades.
    void tearDown();
    // Adds a fade over the output track's channels.
    void addFade(UInt32 type, const CTimeInfo& start, const CTimeInfo& duration);
    // Whether the item covers less than its asset.
    bool isPartial() const;

    // The analysis chain (plug-ins, portion, fades, mixer, input) ahead of a new analyzer.
    SError buildAnalysisChain(const CMediaAssetProcessSettings& settings);
    // One block; at the end of data the item takes the analyzer's peak and RMS over all channels.
    SError analyzeBlock(SMPUReadInfo& info);
    // What the processing takes from the main loop before its pipeline is built on a worker: a CD track's length,
    // and the ditherer's seed, drawn from std::rand() in item order, so that every run makes the same noise.
    SError prepareProcess(const CMediaAssetProcessSettings& settings);
    // The writer of the item's outputs and the units ahead of it, back to the input, after prepareProcess. The
    // settings and the registry must outlive the pipeline: its files read their metadata through them.
    SError buildProcessPipeline(const CMediaAssetProcessSettings& settings, const CMediaFileWriteInfo& writeInfo,
                                const CMetadataRegistry& metadataRegistry);

    UInt8 mAnalyze;
    UInt8 mProcess;
    CAudioAnalyzerOutputUnit* mAnalysisUnit;
    CFileWriterFileInfos mOutputs;
    CMediaAssetProcessorAsset* mAsset;
    CQFGainAudioPlugin* mGainPlugin;
    // The item's own copies of the settings' plug-in chain, so that no two pipelines share a plug-in's state.
    TPtrArray<CAudioPlugin*> mPlugins;
    COutputUnitMPU* mOutputUnit;
    // What the writer's media files read their metadata from, as long as the writer lives.
    CMetadataResolver* mMetadataResolver;
    CString mName;
    CString mOutputNames;
    CTimeInfo mDuration;
    CTimeInfo mStart;
    UInt32 mDitherSeed;
    Float32 mGain;
    Float32 mPeakLevel;
    Float32 mRMSLevel;
    TPtrArray<CFade*> mFades;
};
