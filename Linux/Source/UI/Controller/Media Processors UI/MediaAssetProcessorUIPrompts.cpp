/*
 * Puts a conversion job's questions to the user and carries each answer back into the job. An
 * alert goes through JobPrompts::askRow with the row table below, and its answer comes back to
 * reply, which picks the job's function from the row's operation. The format sheet and the folder
 * panel bypass the table and answer the job from their own callbacks. The job is held by reference
 * in those callbacks, so it must live until the user has answered.
 */
#include "MediaAssetProcessorUIPrompts.h"

#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessor.h"
#include "MediaAssetProcessorFormatNotSupportedWindow.h"
#include "MediaAssetProcessorUIHandler.h"
#include "WindowSheets.h"

#include <QPointer>

#include <iterator>

namespace {

using M = MediaAssetProcessorUIPrompts;
using P = CMediaAssetProcessor;

constexpr const char* kTable = "MediaAssetProcessorUI";

// The answers stand in button order, and the number before the operation is an index into them for
// a dismissed alert: 2, 1 with {skip, stop} gives stop, while filesAreIdentical needs 0 because
// stop comes first there. Reordering a row's answers means changing that index too. The flag is
// true just for the kOutputConflict rows, the one operation whose reply passes on mIsForAll. Rows
// with one button leave the answers at 0, since skipAsset and skipItem take no value.
const SJobPromptRow sRows[] = {
    {"assetIsProtected", "<FILENAME>", nullptr, false, 1, 0, M::kSkipAsset, {0, 0, 0}},
    {"cantFindFile", "<FILENAME>", nullptr, false, 1, 0, M::kSkipAsset, {0, 0, 0}},
    {"fileHasNoAudio", "<FILENAME>", nullptr, false, 1, 0, M::kSkipAsset, {0, 0, 0}},
    {"noExtensionSetDefined", "<CHANNELS>", nullptr, false, 1, 0, M::kSkipItem, {0, 0, 0}},
    {"cantDeleteFile", "<FILENAME>", nullptr, false, 2, 1, M::kSkipItemOrStop, {P::kAnswerSkip, P::kAnswerStop, 0}},
    {"overwritingSourceFile", "<FILENAME>", nullptr, false, 2, 1, M::kSkipItemOrStop,
     {P::kAnswerSkip, P::kAnswerStop, 0}},
    {"overwritingSourceFiles", "<FILENAMES>", nullptr, false, 2, 1, M::kSkipItemOrStop,
     {P::kAnswerSkip, P::kAnswerStop, 0}},
    {"fileAlreadyExists", "<FILENAME>", nullptr, true, 3, 2, M::kOutputConflict,
     {P::kAnswerSkip, P::kAnswerOverwrite, P::kAnswerStop}},
    {"fileIsLocked", "<FILENAME>", nullptr, true, 3, 2, M::kOutputConflict,
     {P::kAnswerSkip, P::kAnswerOverwrite, P::kAnswerStop}},
    {"filesAlreadyExist", "<FILENAMES>", nullptr, true, 3, 2, M::kOutputConflict,
     {P::kAnswerSkip, P::kAnswerOverwrite, P::kAnswerStop}},
    {"filesAreLocked", "<FILENAMES>", nullptr, true, 3, 2, M::kOutputConflict,
     {P::kAnswerSkip, P::kAnswerOverwrite, P::kAnswerStop}},
    // Dismissing it stops: going on would write two outputs into one file.
    {"filesAreIdentical", "<FILENAME>", nullptr, false, 2, 0, M::kFilesAreIdentical,
     {P::kAnswerStop, P::kAnswerContinue, 0}},
    {"normalizeWillClip", "<CURRENTSETTING>", "<MAXSETTING>", false, 3, 2, M::kNormalizeWillClip,
     {P::kAnswerLimitedTarget, P::kAnswerKeepTarget, P::kAnswerStopNormalizing}},
};

QWidget* sWindow(const SMediaAssetProcessorUIInfo& info)
{
    return static_cast<QWidget*>(info.mWindow);
}

} // namespace

MediaAssetProcessorUIHandler* MediaAssetProcessorUIHandler::getHandler(const SMediaAssetProcessorUIInfo& info)
{
    // The cast is unchecked, so whoever fills the record must store a pointer to the
    // MediaAssetProcessorUIHandler itself, not to some other base of the window.
    return static_cast<MediaAssetProcessorUIHandler*>(info.mHandler);
}

void MediaAssetProcessorUIPrompts::install()
{
    // A function-local static, so the pointer handed over stays valid while the job code runs, and
    // a second install passes the same object again.
    static MediaAssetProcessorUIPrompts sPrompts;
    CMediaAssetProcessorUI::setInterface(&sPrompts);
}

const SJobPromptRow* MediaAssetProcessorUIPrompts::getRows(size_t& count)
{
    count = std::size(sRows);
    return sRows;
}

void MediaAssetProcessorUIPrompts::reply(CMediaAssetProcessor& job, const SJobPromptAnswer& answer)
{
    // The operation decides whether the value counts: the two plain skips ignore it, the others
    // pass it on as the P::kAnswer constant from the row. The default branch serves
    // kNormalizeWillClip, so a new operation needs its own case or it would be answered as a
    // normalizing question.
    switch (answer.mOperation) {
        case kSkipAsset:
            job.skipAsset();
            break;
        case kSkipItem:
            job.skipItem();
            break;
        case kSkipItemOrStop:
            job.skipItemOrStop(answer.mValue);
            break;
        case kOutputConflict:
            job.replyToOutputConflict(answer.mValue, answer.mIsForAll);
            break;
        case kFilesAreIdentical:
            job.replyToCollision(answer.mValue);
            break;
        default:
            job.replyToNormalizeWillClip(answer.mValue);
            break;
    }
}

void MediaAssetProcessorUIPrompts::showAlert(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                             const SMediaAssetProcessorPrompt& prompt)
{
    JobPrompts::askRow(sRows, kTable, info.mWindow, prompt.mKey, prompt.mValue, prompt.mOtherValue, job, reply);
}

void MediaAssetProcessorUIPrompts::showFormatNotSupported(const SMediaAssetProcessorUIInfo& info,
                                                          CMediaAssetProcessor& job, CMediaAsset& asset,
                                                          CFileMediaInfo& format)
{
    using W = MediaAssetProcessorFormatNotSupportedWindow;
    QWidget* window = sWindow(info);
    auto* sheet = new W(window);
    sheet->setMediaAssetProcessor(&job);
    sheet->setUiInfo(&info);
    sheet->updateUIWithSourceAsset(asset, format);
    // OK goes on with the format as the user left it; every other ending skips the item.
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, &job](int returnCode) {
        // Deletion is deferred because the sheet is still emitting its finished signal here, and
        // exec may still be on the stack.
        sheet->deleteLater();
        job.replyToFormatNotSupported((returnCode == W::kOKReturnCode) ? P::kAnswerContinue : P::kAnswerSkip);
    });
    // Without a window there is nothing to attach a sheet to, so the dialog runs modally; the
    // finished handler above has answered the job by the time exec returns.
    if (window == nullptr) {
        sheet->exec();
        return;
    }
    // The window may be busy with another sheet, so opening can come later. The guarded pointer
    // turns null if the sheet is deleted in the meantime, and then nothing is opened.
    QPointer<W> guarded(sheet);
    JobPrompts::whenWindowFree(window, [window, guarded] {
        if (guarded != nullptr)
            WindowSheets::openSheet(window, guarded);
    });
}

void MediaAssetProcessorUIPrompts::showChooseFolder(const SMediaAssetProcessorUIInfo& info,
                                                    CMediaAssetProcessor& job)
{
    // The job's first argument means the reverse of the panel's: OK arrives as true and is passed
    // on as false.
    JobPrompts::chooseFolder(sWindow(info), kTable,
                             [&job](bool isOK, const CFolderX& folder) { job.replyToChooseFolder(!isOK, folder); });
}

void MediaAssetProcessorUIPrompts::showProgressSheet(const SMediaAssetProcessorUIInfo& info)
{
    // The handler is given null for the processor, so an implementation must not dereference it.
    if (MediaAssetProcessorUIHandler* handler = MediaAssetProcessorUIHandler::getHandler(info))
        handler->mediaAssetProcessorShowSheet(nullptr);
}

void MediaAssetProcessorUIPrompts::hideProgressSheet(const SMediaAssetProcessorUIInfo& info)
{
    if (MediaAssetProcessorUIHandler* handler = MediaAssetProcessorUIHandler::getHandler(info))
        handler->mediaAssetProcessorHideSheet(nullptr);
}
