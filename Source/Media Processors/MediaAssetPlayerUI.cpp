/*
 * Passes the asset player's questions and display requests to one interface object shared by the
 * whole program. The three alerts differ only in their prompt, log text and fallback answer, and
 * meet in one function that either shows the alert or, with no interface installed, logs the text
 * and queues the fallback. Copying and freeing a record pair up to hold its window objects while
 * the player keeps the copy.
 */
#include "MediaAssetPlayerUI.h"

#include "CLogServices.h"
#include "CMediaAssetPlayer.h"
#include "SShowSheetThrottle.h"

namespace {

// The object must stay alive until it is replaced or removed with null, as calls go straight
// through this pointer.
CMediaAssetPlayerUIInterface* sInterface = nullptr;

// Without an interface the player goes on with the answer the headless program gives.
void sAsk(SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player, const SMediaAssetPlayerPrompt& prompt,
          const CString& warning, CMediaAssetPlayer::EAnswer headlessAnswer)
{
    if (sInterface == nullptr) {
        CLogServices::logWarning(warning, CString("playing media assets"), __FILE__, "sAsk", __LINE__);
        // The answer waits for the player's next pass, so this call returns to the player before
        // it is acted on.
        player.answerOnNextPass(headlessAnswer);
        return;
    }
    sInterface->hideSheet(info);
    sInterface->showAlert(info, player, prompt);
}

} // namespace

void MediaAssetPlayerUI::setInterface(CMediaAssetPlayerUIInterface* interface)
{
    sInterface = interface;
}

SMediaAssetPlayerUIInfo* MediaAssetPlayerUI::copyInfo(const SMediaAssetPlayerUIInfo& info)
{
    // This duplicates only the raw pointers; the retain below is what keeps their objects for the
    // copy. Retain and release go to whichever interface is installed at the time, so they balance
    // only when it is the same for both.
    auto* copy = new SMediaAssetPlayerUIInfo(info);
    if (sInterface != nullptr)
        sInterface->retainObjects(*copy);
    return copy;
}

void MediaAssetPlayerUI::freeInfo(SMediaAssetPlayerUIInfo* info)
{
    if (info == nullptr)
        return;
    // The release needs the record's pointers, so it comes before the delete.
    if (sInterface != nullptr)
        sInterface->releaseObjects(*info);
    delete info;
}

void MediaAssetPlayerUI::showMediaAssetPlayerCantPlayAlert(SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                                                           const CString& itemName)
{
    // The braces fill the prompt by position: the key, then two pairs of placeholder and text.
    sAsk(info, player,
         {CString("cantPlayAsset"), CString("<FILENAME>"), itemName, CString("<APPNAME>"), CString()},
         CString("Cannot play ") + itemName, CMediaAssetPlayer::kAnswerSkipItem);
}

void MediaAssetPlayerUI::showMediaAssetPlayerMissingFileAlert(SMediaAssetPlayerUIInfo& info,
                                                              CMediaAssetPlayer& player, const CString& fileName)
{
    sAsk(info, player, {CString("cantFindFile"), CString("<FILENAME>"), fileName, CString(), CString()},
         CString("Cannot find the file ") + fileName, CMediaAssetPlayer::kAnswerContinueAfterMissingFile);
}

void MediaAssetPlayerUI::showMediaAssetPlayerNormalizeWillClipAlert(SMediaAssetPlayerUIInfo& info,
                                                                    CMediaAssetPlayer& player,
                                                                    const CString& currentSetting,
                                                                    const CString& maximumSetting)
{
    sAsk(info, player,
         {CString("normalizeWillClip"), CString("<CURRENTSETTING>"), currentSetting, CString("<MAXSETTING>"),
          maximumSetting},
         CString("Normalizing to ") + currentSetting + CString(" will clip; playing at ") + maximumSetting,
         CMediaAssetPlayer::kAnswerLargestTarget);
}

void MediaAssetPlayerUI::showMediaAssetPlayerProgressSheet(SMediaAssetPlayerUIInfo& info)
{
    // The throttle is tested first, so it runs even when no interface is installed. A call 0.05 s
    // after the stored time shows nothing.
    if (SShowSheetThrottle::pass(info.mLastSheetTime) && (sInterface != nullptr))
        sInterface->showSheet(info);
}

void MediaAssetPlayerUI::hideMediaAssetPlayerProgressSheet(SMediaAssetPlayerUIInfo& info)
{
    if (sInterface != nullptr)
        sInterface->hideSheet(info);
}

void MediaAssetPlayerUI::setQuickTimeMovieUI(SMediaAssetPlayerUIInfo& info, CQuickTimeMovie* movie)
{
    // Returning here also skips the log entry, so the error is reported only when there is an
    // interface.
    if (sInterface == nullptr)
        return;
    // The platform error of the old movie layer, by its domain and code.
    if (movie != nullptr)
        CLogServices::logError(CString("Video playback unavailable in this version of the application. ('NSEr' 1)"),
                               CString("creating QTMovie"), "CMediaAssetPlayerUI", "setQuickTimeMovieUI",
                               __LINE__);
    sInterface->showMovieView(info, movie);
}
