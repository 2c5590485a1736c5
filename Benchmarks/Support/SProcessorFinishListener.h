// What a benchmark of the batch processor listens for: its end, and how many items it wrote; the events go on to
// a window when one is given.

#pragma once

#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaAssetProcessor.h"

class SProcessorFinishListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mIsFinished = mIsFinished || (event.getKind() == CMediaAssetProcessor::kKindFinished);
        mWritten += (event.getKind() == CMediaAssetProcessor::kKindItemDone) ? 1 : 0;
        return (mForward != nullptr) ? mForward->handleEvent(event) : kNoError;
    }

    // Also hears every event, after the counts (a window showing the job's progress); not owned.
    CEventHandler* mForward = nullptr;

    bool mIsFinished = false;
    int mWritten = 0;
};
