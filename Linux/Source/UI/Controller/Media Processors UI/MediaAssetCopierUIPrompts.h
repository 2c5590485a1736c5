// The asset copier's prompts on the search window: the alerts of the strings table "MediaAssetCopierUI" and the
// folder panel, each hiding the copier's progress sheet first and answering the copier exactly once; and the
// sheet's show and hide requests, passed to the record's handler.

#pragma once

#include "CMediaAssetCopierUI.h"
#include "JobPrompts.h"

class MediaAssetCopierUIPrompts : public CMediaAssetCopierUIInterface {
public:
    enum EOperation : UInt32 { kCantDeleteFile, kSkipAsset, kFileConflict, kOverwritingSource };

    // Makes the program's prompts the copier's.
    static void install();
    static const SJobPromptRow* getRows(size_t& count);
    static void reply(CMediaAssetCopier& copier, const SJobPromptAnswer& answer);

    void showAlert(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                   const SMediaAssetProcessorPrompt& prompt) override;
    void showChooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier) override;
    void showProgressSheet(const SMediaAssetProcessorUIInfo& info) override;
    void hideProgressSheet(const SMediaAssetProcessorUIInfo& info) override;
};
