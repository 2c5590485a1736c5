/*
 * Connects the asset copier to its user interface: the copier's prompt requests become rows of
 * sRows shown through JobPrompts, and the answers come back as calls on the copier. install
 * registers one shared object as the interface; it keeps no state of its own, and what a call
 * needs comes in with the info record. Progress sheet requests go on to the handler in that
 * record.
 */
#include "MediaAssetCopierUIPrompts.h"

#include "CFolderX.h"
#include "CMediaAssetCopier.h"
#include "MediaAssetCopierUIHandler.h"
#include "MediaAssetProcessorUI.h"

#include <iterator>

namespace {

using M = MediaAssetCopierUIPrompts;
using C = CMediaAssetCopier;

constexpr const char* kTable = "MediaAssetCopierUI";

// The values stand in the order of the alert's buttons, which the table's button titles must
// share. In the conflict rows Escape stands for button 2 and so means kAnswerStop; in the
// two-button rows it stands for button 1, also kAnswerStop, and the third value is only filler.
// Rows with one button carry zeros that reply does not read.
const SJobPromptRow sRows[] = {
    {"cantDeleteFile", "<FILENAME>", nullptr, false, 1, 0, M::kCantDeleteFile, {0, 0, 0}},
    {"cantFindFile", "<FILENAME>", nullptr, false, 1, 0, M::kSkipAsset, {0, 0, 0}},
    {"fileAlreadyExists", "<FILENAME>", nullptr, true, 3, 2, M::kFileConflict,
     {C::kAnswerSkip, C::kAnswerReplace, C::kAnswerStop}},
    {"fileIsLocked", "<FILENAME>", nullptr, true, 3, 2, M::kFileConflict,
     {C::kAnswerSkip, C::kAnswerReplace, C::kAnswerStop}},
    {"filesAlreadyExist", "<FILENAMES>", nullptr, true, 3, 2, M::kFileConflict,
     {C::kAnswerSkip, C::kAnswerReplace, C::kAnswerStop}},
    {"filesAreLocked", "<FILENAMES>", nullptr, true, 3, 2, M::kFileConflict,
     {C::kAnswerSkip, C::kAnswerReplace, C::kAnswerStop}},
    {"overwritingSourceFile", "<FILENAME>", nullptr, false, 2, 1, M::kOverwritingSource,
     {C::kAnswerSkip, C::kAnswerStop, 0}},
    {"overwritingSourceFiles", "<FILENAMES>", nullptr, false, 2, 1, M::kOverwritingSource,
     {C::kAnswerSkip, C::kAnswerStop, 0}},
};

} // namespace

MediaAssetCopierUIHandler* MediaAssetCopierUIHandler::getHandler(const SMediaAssetProcessorUIInfo& info)
{
    // The cast makes no check at run time, so mHandler must have been set from a
    // MediaAssetCopierUIHandler pointer.
    return static_cast<MediaAssetCopierUIHandler*>(info.mHandler);
}

void MediaAssetCopierUIPrompts::install()
{
    // A function's static object is built on the first call and lives until the program ends, so
    // the registered pointer stays valid and a second call registers the same object.
    static MediaAssetCopierUIPrompts sPrompts;
    CMediaAssetCopierUI::setInterface(&sPrompts);
}

const SJobPromptRow* MediaAssetCopierUIPrompts::getRows(size_t& count)
{
    count = std::size(sRows);
    return sRows;
}

void MediaAssetCopierUIPrompts::reply(CMediaAssetCopier& copier, const SJobPromptAnswer& answer)
{
    // The operation picks the copier's reply function. An operation not listed by name ends in the
    // default branch, as kOverwritingSource does.
    switch (answer.mOperation) {
        case kCantDeleteFile:
            copier.replyToCantDeleteFile();
            break;
        case kSkipAsset:
            copier.replyToCantFindFile();
            break;
        case kFileConflict:
            copier.replyToFileConflict(answer.mValue, answer.mIsForAll);
            break;
        default:
            copier.replyToOverwritingSource(answer.mValue);
            break;
    }
}

void MediaAssetCopierUIPrompts::showAlert(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                          const SMediaAssetProcessorPrompt& prompt)
{
    // No row here has a second placeholder, hence the empty other value. The copier is passed on
    // by reference and must live until the reply or until the window goes.
    JobPrompts::askRow(sRows, kTable, info.mWindow, prompt.mKey, prompt.mValue, CString(), copier, reply);
}

void MediaAssetCopierUIPrompts::showChooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier)
{
    // A cancelled choice stops the copy.
    JobPrompts::chooseFolder(static_cast<QWidget*>(info.mWindow), kTable, [&copier](bool isOK, const CFolderX& folder) {
        // The copier takes a cancelled flag, the opposite of the panel's OK flag.
        copier.replyToChooseDestinationFolder(!isOK, folder);
    });
}

void MediaAssetCopierUIPrompts::showProgressSheet(const SMediaAssetProcessorUIInfo& info)
{
    if (MediaAssetCopierUIHandler* handler = MediaAssetCopierUIHandler::getHandler(info))
        handler->mediaAssetCopierShowSheet(nullptr);
}

void MediaAssetCopierUIPrompts::hideProgressSheet(const SMediaAssetProcessorUIInfo& info)
{
    if (MediaAssetCopierUIHandler* handler = MediaAssetCopierUIHandler::getHandler(info))
        handler->mediaAssetCopierHideSheet(nullptr);
}
