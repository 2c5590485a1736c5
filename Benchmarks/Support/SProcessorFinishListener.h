// What a benchmark of the batch processor listens for: its end, and how many items it wrote.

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
        return kNoError;
    }

    bool mIsFinished = false;
    int mWritten = 0;
};
