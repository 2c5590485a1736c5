#include "CMediaAssetCopierUI.h"

#include "MediaAssetProcessorUI.h"

SMediaAssetProcessorUIInfo* CMediaAssetCopierUI::copyUIInfo(const SMediaAssetProcessorUIInfo* info)
{
    return (info != nullptr) ? new SMediaAssetProcessorUIInfo(*info) : nullptr;
}

void CMediaAssetCopierUI::deleteUIInfo(SMediaAssetProcessorUIInfo* info)
{
    delete info;
}
