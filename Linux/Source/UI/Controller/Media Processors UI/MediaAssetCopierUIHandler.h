// What the search window adopts for its copy jobs: showing and hiding the copier's progress sheet. The job's
// interface record points at it (mHandler); the copier argument is opaque and unused.

#pragma once

class CMediaAssetCopier;
struct SMediaAssetProcessorUIInfo;

class MediaAssetCopierUIHandler {
public:
    virtual ~MediaAssetCopierUIHandler() = default;

    virtual void mediaAssetCopierShowSheet(CMediaAssetCopier* copier) = 0;
    virtual void mediaAssetCopierHideSheet(CMediaAssetCopier* copier) = 0;

    // The record's handler; null for none.
    static MediaAssetCopierUIHandler* getHandler(const SMediaAssetProcessorUIInfo& info);
};
