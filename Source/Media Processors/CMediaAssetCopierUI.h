// The copies of the interface info that the batch jobs keep for the length of a run.

#pragma once

struct SMediaAssetProcessorUIInfo;

class CMediaAssetCopierUI {
public:
    // A copy the caller frees with deleteUIInfo; null for null.
    static SMediaAssetProcessorUIInfo* copyUIInfo(const SMediaAssetProcessorUIInfo* info);
    static void deleteUIInfo(SMediaAssetProcessorUIInfo* info);
};
