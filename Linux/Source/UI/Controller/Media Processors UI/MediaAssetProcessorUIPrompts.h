// The conversion job's prompts on the window that started it: the alerts of the strings table
// "MediaAssetProcessorUI", the folder panel and the format-not-supported sheet, each hiding the progress sheet
// first and answering the job exactly once; and the progress sheet's show and hide requests, passed to the
// record's handler.

#pragma once

#include "JobPrompts.h"
#include "MediaAssetProcessorUI.h"

class MediaAssetProcessorUIPrompts : public CMediaAssetProcessorUIInterface {
public:
    // The reply functions of the job that the rows name.
    enum EOperation : UInt32 { kSkipAsset, kSkipItem, kSkipItemOrStop, kOutputConflict, kFilesAreIdentical,
                               kNormalizeWillClip };

    // Makes the program's prompts the processor's.
    static void install();
    static const SJobPromptRow* getRows(size_t& count);
    static void reply(CMediaAssetProcessor& job, const SJobPromptAnswer& answer);

    void showAlert(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                   const SMediaAssetProcessorPrompt& prompt) override;
    void showFormatNotSupported(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, CMediaAsset& asset,
                                CFileMediaInfo& format) override;
    void showChooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) override;
    void showProgressSheet(const SMediaAssetProcessorUIInfo& info) override;
    void hideProgressSheet(const SMediaAssetProcessorUIInfo& info) override;
};
