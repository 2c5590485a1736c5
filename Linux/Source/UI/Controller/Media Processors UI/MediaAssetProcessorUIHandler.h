// What the window controller that runs a conversion job adopts: showing and hiding its progress sheet. The job's
// interface record points at it (mHandler); the processor argument is opaque and unused.

#pragma once

class CMediaAssetProcessor;
struct SMediaAssetProcessorUIInfo;

class MediaAssetProcessorUIHandler {
public:
    virtual ~MediaAssetProcessorUIHandler() = default;

    // Begins the progress window as a sheet unless the window has one.
    virtual void mediaAssetProcessorShowSheet(CMediaAssetProcessor* processor) = 0;
    virtual void mediaAssetProcessorHideSheet(CMediaAssetProcessor* processor) = 0;

    // The record's handler; null for none (rapid convert, the ripper), whose requests are skipped.
    static MediaAssetProcessorUIHandler* getHandler(const SMediaAssetProcessorUIInfo& info);
};
