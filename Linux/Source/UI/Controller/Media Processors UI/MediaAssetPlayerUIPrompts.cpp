/*
 * Connects the asset player to its user interface: alerts are rows of sRows shown through
 * JobPrompts, whose answers return as calls on the player. Sheet requests go to the handler of the
 * info record, and the movie view is shown or hidden directly. install registers one shared object
 * without state of its own.
 */
#include "MediaAssetPlayerUIPrompts.h"

#include "CMacOSApplication.h"
#include "CMediaAssetPlayer.h"

#include <QWidget>

#include <iterator>

namespace {

using M = MediaAssetPlayerUIPrompts;

constexpr const char* kTable = "MediaAssetPlayerUI";

// The values follow the order of the buttons. For normalizeWillClip the first button answers 2,
// the second 1 and the third 0; Escape stands for button 2 and so also answers 0.
const SJobPromptRow sRows[] = {
    {"cantFindFile", "<FILENAME>", nullptr, false, 1, 0, M::kSkipAnalysisItem, {0, 0, 0}},
    {"cantPlayAsset", "<FILENAME>", "<APPNAME>", false, 1, 0, M::kCantPlayAsset, {0, 0, 0}},
    {"normalizeWillClip", "<CURRENTSETTING>", "<MAXSETTING>", false, 3, 2, M::kNormalizeWillClip, {2, 1, 0}},
};

} // namespace

void MediaAssetPlayerUIPrompts::install()
{
    // Lives until the program ends, so the registered pointer never dangles.
    static MediaAssetPlayerUIPrompts sPrompts;
    MediaAssetPlayerUI::setInterface(&sPrompts);
}

const SJobPromptRow* MediaAssetPlayerUIPrompts::getRows(size_t& count)
{
    count = std::size(sRows);
    return sRows;
}

void MediaAssetPlayerUIPrompts::reply(CMediaAssetPlayer& player, const SJobPromptAnswer& answer)
{
    // The value matters only for the clipping question; the two other operations have a single
    // button and just let the player go on.
    switch (answer.mOperation) {
        case kSkipAnalysisItem:
            player.continueAfterMissingFile();
            break;
        case kCantPlayAsset:
            player.skipCurrentItem();
            break;
        default:
            player.answerNormalizeWillClip(answer.mValue);
            break;
    }
}

void MediaAssetPlayerUIPrompts::showSheet(const SMediaAssetPlayerUIInfo& info)
{
    if (MediaAssetPlayerUIHandler* handler = MediaAssetPlayerUIHandler::getHandler(info))
        handler->mediaAssetPlayerShowSheet();
}

void MediaAssetPlayerUIPrompts::hideSheet(const SMediaAssetPlayerUIInfo& info)
{
    if (MediaAssetPlayerUIHandler* handler = MediaAssetPlayerUIHandler::getHandler(info))
        handler->mediaAssetPlayerHideSheet();
}

void MediaAssetPlayerUIPrompts::showAlert(const SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                                          const SMediaAssetPlayerPrompt& prompt)
{
    // The player leaves the application's name to the interface.
    CMacOSApplication* application = CMacOSApplication::getApplication();
    // Only cantPlayAsset has the application name as its second text; without an application
    // object the placeholder is replaced by nothing. Other keys pass on the player's own second
    // value, which askRow's alert uses only if the row has a second placeholder.
    CString otherValue = (prompt.mKey != CString("cantPlayAsset")) ? prompt.mValue2 :
            (application != nullptr) ? application->getApplicationName() : CString();
    JobPrompts::askRow(sRows, kTable, info.mWindow, prompt.mKey, prompt.mValue1, otherValue, player, reply);
}

void MediaAssetPlayerUIPrompts::showMovieView(const SMediaAssetPlayerUIInfo& info, void* movie)
{
    // The movie pointer serves only as a flag: null hides the view. A record without a view is
    // left alone.
    if (auto* view = static_cast<QWidget*>(info.mMovieView))
        view->setVisible(movie != nullptr);
}
