// The asset player's prompts on the window of its playback controls: the alerts of the strings table
// "MediaAssetPlayerUI", each hiding the analysis sheet first and answering the player exactly once; the analysis
// sheet's show and hide requests, passed to the record's handler; and the movie-asset view.

#pragma once

#include "JobPrompts.h"
#include "MediaAssetPlayerUI.h"

class MediaAssetPlayerUIPrompts : public CMediaAssetPlayerUIInterface {
public:
    enum EOperation : UInt32 { kSkipAnalysisItem, kCantPlayAsset, kNormalizeWillClip };

    // Makes the program's prompts the player's.
    static void install();
    static const SJobPromptRow* getRows(size_t& count);
    static void reply(CMediaAssetPlayer& player, const SJobPromptAnswer& answer);

    // The windows and views outlive the players they hand the record to.
    void retainObjects(const SMediaAssetPlayerUIInfo&) override {}
    void releaseObjects(const SMediaAssetPlayerUIInfo&) override {}
    void showSheet(const SMediaAssetPlayerUIInfo& info) override;
    void hideSheet(const SMediaAssetPlayerUIInfo& info) override;
    void showAlert(const SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                   const SMediaAssetPlayerPrompt& prompt) override;
    void showMovieView(const SMediaAssetPlayerUIInfo& info, void* movie) override;
};
