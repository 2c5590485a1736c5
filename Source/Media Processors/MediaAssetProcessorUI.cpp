#include "MediaAssetProcessorUI.h"

#include "CFolderX.h"
#include "CMediaAssetProcessor.h"
#include "SShowSheetThrottle.h"

namespace {

CMediaAssetProcessorUIInterface* sInterface = nullptr;

using FSilentAnswer = void (*)(CMediaAssetProcessor& job);

void sAsk(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const SMediaAssetProcessorPrompt& prompt,
          FSilentAnswer silentAnswer)
{
    if (sInterface == nullptr) {
        silentAnswer(job);
        return;
    }
    sInterface->hideProgressSheet(info);
    sInterface->showAlert(info, job, prompt);
}

void sSkipAsset(CMediaAssetProcessor& job)
{
    job.skipAsset();
}

void sSkipItems(CMediaAssetProcessor& job)
{
    job.skipItemOrStop(CMediaAssetProcessor::kAnswerSkip);
}

void sSkipConflict(CMediaAssetProcessor& job)
{
    job.replyToOutputConflict(CMediaAssetProcessor::kAnswerSkip, false);
}

} // namespace

void CMediaAssetProcessorUI::setInterface(CMediaAssetProcessorUIInterface* interface)
{
    sInterface = interface;
}

void CMediaAssetProcessorUI::assetIsProtected(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                             const CString& names)
{
    sAsk(info, job, {CString("assetIsProtected"), names, CString()}, sSkipAsset);
}

void CMediaAssetProcessorUI::cantFindFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                         const CString& name)
{
    sAsk(info, job, {CString("cantFindFile"), name, CString()}, sSkipAsset);
}

void CMediaAssetProcessorUI::fileHasNoAudio(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                           const CString& names)
{
    sAsk(info, job, {CString("fileHasNoAudio"), names, CString()}, sSkipAsset);
}

void CMediaAssetProcessorUI::noExtensionSetDefined(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                                  const CString& channels)
{
    sAsk(info, job, {CString("noExtensionSetDefined"), channels, CString()},
         [](CMediaAssetProcessor& job) { job.skipItem(); });
}

void CMediaAssetProcessorUI::overwritingSourceFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                                  const CString& name)
{
    sAsk(info, job, {CString("overwritingSourceFile"), name, CString()}, sSkipItems);
}

void CMediaAssetProcessorUI::overwritingSourceFiles(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                                   const CString& names)
{
    sAsk(info, job, {CString("overwritingSourceFiles"), names, CString()}, sSkipItems);
}

void CMediaAssetProcessorUI::cantDeleteFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                           const CString& name)
{
    sAsk(info, job, {CString("cantDeleteFile"), name, CString()}, sSkipItems);
}

void CMediaAssetProcessorUI::fileAlreadyExists(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                              const CString& name)
{
    sAsk(info, job, {CString("fileAlreadyExists"), name, CString()}, sSkipConflict);
}

void CMediaAssetProcessorUI::filesAlreadyExist(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                              const CString& names)
{
    sAsk(info, job, {CString("filesAlreadyExist"), names, CString()}, sSkipConflict);
}

void CMediaAssetProcessorUI::fileIsLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                         const CString& name)
{
    sAsk(info, job, {CString("fileIsLocked"), name, CString()}, sSkipConflict);
}

void CMediaAssetProcessorUI::filesAreLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                           const CString& names)
{
    sAsk(info, job, {CString("filesAreLocked"), names, CString()}, sSkipConflict);
}

void CMediaAssetProcessorUI::filesAreIdentical(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                              const CString& name)
{
    sAsk(info, job, {CString("filesAreIdentical"), name, CString()},
         [](CMediaAssetProcessor& job) { job.replyToCollision(CMediaAssetProcessor::kAnswerStop); });
}

void CMediaAssetProcessorUI::normalizeWillClip(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                              const CString& currentSetting, const CString& maxSetting)
{
    sAsk(info, job, {CString("normalizeWillClip"), currentSetting, maxSetting},
         [](CMediaAssetProcessor& job) { job.replyToNormalizeWillClip(CMediaAssetProcessor::kAnswerLimitedTarget); });
}

void CMediaAssetProcessorUI::formatNotSupported(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                               CMediaAsset& asset, CFileMediaInfo& format)
{
    if (sInterface == nullptr) {
        job.replyToFormatNotSupported(CMediaAssetProcessor::kAnswerSkip);
        return;
    }
    sInterface->hideProgressSheet(info);
    sInterface->showFormatNotSupported(info, job, asset, format);
}

void CMediaAssetProcessorUI::chooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job)
{
    if (sInterface == nullptr) {
        job.replyToChooseFolder(true, CFolderX());
        return;
    }
    sInterface->hideProgressSheet(info);
    sInterface->showChooseFolder(info, job);
}

void CMediaAssetProcessorUI::showSheet(SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job)
{
    if ((sInterface != nullptr) && SShowSheetThrottle::pass(info.mLastShowSheetTime))
        sInterface->showProgressSheet(info);
}
