/*
 * Routes the asset copier's questions either to the installed interface object or, when there is
 * none, to a fallback answer given on the spot. The single and plural prompts supply a string key,
 * the name text and their fallback to one shared helper, which picks the path. The folder choice
 * makes the same decision itself, because it opens a panel and carries no name. All prompts share
 * one static interface pointer, which is looked at anew with each call.
 */
#include "CMediaAssetCopierUI.h"

#include "CFolderX.h"
#include "CMediaAssetCopier.h"
#include "MediaAssetProcessorUI.h"
#include "SShowSheetThrottle.h"

namespace {

// Null until setInterface is called. The object is not deleted here, so whoever installs it must
// keep it alive until it is replaced or removed.
CMediaAssetCopierUIInterface* sInterface = nullptr;

using FSilentAnswer = void (*)(CMediaAssetCopier& copier);

// The fallback is a plain function pointer, so a lambda passed here may not capture anything; the
// copier reaches it as an argument instead.
void sAsk(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier, const char* key, const CString& value,
          FSilentAnswer silentAnswer)
{
    if (sInterface == nullptr) {
        silentAnswer(copier);
        return;
    }
    sInterface->hideProgressSheet(info);
    sInterface->showAlert(info, copier, {CString(key), value, CString()});
}

// Fallback of the four conflict prompts, for existing and for locked files, in the singular and
// the plural.
void sSkipConflict(CMediaAssetCopier& copier)
{
    copier.replyToFileConflict(CMediaAssetCopier::kAnswerSkip, false);
}

void sSkipOverwritingSource(CMediaAssetCopier& copier)
{
    copier.replyToOverwritingSource(CMediaAssetCopier::kAnswerSkip);
}

} // namespace

SMediaAssetProcessorUIInfo* CMediaAssetCopierUI::copyUIInfo(const SMediaAssetProcessorUIInfo* info)
{
    // The copy stands on its own: a later change to the original, such as its last sheet time,
    // does not reach it.
    return (info != nullptr) ? new SMediaAssetProcessorUIInfo(*info) : nullptr;
}

void CMediaAssetCopierUI::deleteUIInfo(SMediaAssetProcessorUIInfo* info)
{
    // Deleting null does nothing, so what copyUIInfo returned for null may be passed here too.
    delete info;
}

void CMediaAssetCopierUI::setInterface(CMediaAssetCopierUIInterface* interface)
{
    sInterface = interface;
}

void CMediaAssetCopierUI::cantFindFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                       const CString& name)
{
    sAsk(info, copier, "cantFindFile", name, [](CMediaAssetCopier& copier) { copier.replyToCantFindFile(); });
}

void CMediaAssetCopierUI::cantDeleteFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                         const CString& name)
{
    sAsk(info, copier, "cantDeleteFile", name, [](CMediaAssetCopier& copier) { copier.replyToCantDeleteFile(); });
}

void CMediaAssetCopierUI::fileAlreadyExists(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                            const CString& name)
{
    sAsk(info, copier, "fileAlreadyExists", name, sSkipConflict);
}

void CMediaAssetCopierUI::filesAlreadyExist(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                            const CString& names)
{
    sAsk(info, copier, "filesAlreadyExist", names, sSkipConflict);
}

void CMediaAssetCopierUI::fileIsLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                       const CString& name)
{
    sAsk(info, copier, "fileIsLocked", name, sSkipConflict);
}

void CMediaAssetCopierUI::filesAreLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                         const CString& names)
{
    sAsk(info, copier, "filesAreLocked", names, sSkipConflict);
}

void CMediaAssetCopierUI::overwritingSourceFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                                const CString& name)
{
    sAsk(info, copier, "overwritingSourceFile", name, sSkipOverwritingSource);
}

void CMediaAssetCopierUI::overwritingSourceFiles(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                                 const CString& names)
{
    sAsk(info, copier, "overwritingSourceFiles", names, sSkipOverwritingSource);
}

void CMediaAssetCopierUI::chooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier)
{
    if (sInterface == nullptr) {
        // Without an interface the choice counts as cancelled, and the empty folder only fills the
        // argument.
        copier.replyToChooseDestinationFolder(true, CFolderX());
        return;
    }
    sInterface->hideProgressSheet(info);
    sInterface->showChooseFolder(info, copier);
}

void CMediaAssetCopierUI::showSheet(SMediaAssetProcessorUIInfo& info, CMediaAssetCopier&)
{
    // The interface is tested first, so without one the throttle is not asked at all.
    if ((sInterface != nullptr) && SShowSheetThrottle::pass(info.mLastShowSheetTime))
        sInterface->showProgressSheet(info);
}
