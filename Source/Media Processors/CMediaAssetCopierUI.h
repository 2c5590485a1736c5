// The copies of the interface info that the batch jobs keep for the length of a run, and the entry points through
// which the asset copier asks the user. Each prompt hides the copier's progress sheet, puts up a window-modal alert
// (by its key in the strings table "MediaAssetCopierUI") or the folder panel through the interface object the
// program installed, and returns at once; the interface later answers through the copier's reply function. The
// copier waits before it asks, so an answer given at once still arrives on its next pass. Without an installed
// interface each prompt answers at once: conflicts and overwriting a source skip the asset, a missing file leaves
// its asset out, a file that cannot be deleted ends the job and the folder choice is cancelled.

#pragma once

class CMediaAssetCopier;
class CString;
struct SMediaAssetProcessorPrompt;
struct SMediaAssetProcessorUIInfo;

// What the program installs to show the copier's prompts and its sheet.
class CMediaAssetCopierUIInterface {
public:
    virtual ~CMediaAssetCopierUIInterface() = default;

    virtual void showAlert(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                           const SMediaAssetProcessorPrompt& prompt) = 0;
    virtual void showChooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier) = 0;
    virtual void showProgressSheet(const SMediaAssetProcessorUIInfo& info) = 0;
    virtual void hideProgressSheet(const SMediaAssetProcessorUIInfo& info) = 0;
};

class CMediaAssetCopierUI {
public:
    // A copy the caller frees with deleteUIInfo; null for null.
    static SMediaAssetProcessorUIInfo* copyUIInfo(const SMediaAssetProcessorUIInfo* info);
    static void deleteUIInfo(SMediaAssetProcessorUIInfo* info);

    // Not owned; null removes it.
    static void setInterface(CMediaAssetCopierUIInterface* interface);

    // Names of several files come joined by ", ".
    static void cantFindFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier, const CString& name);
    static void cantDeleteFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                               const CString& name);
    static void fileAlreadyExists(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                  const CString& name);
    static void filesAlreadyExist(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                  const CString& names);
    static void fileIsLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier, const CString& name);
    static void filesAreLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                               const CString& names);
    static void overwritingSourceFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                      const CString& name);
    static void overwritingSourceFiles(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier,
                                       const CString& names);
    static void chooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier);
    // The show-sheet throttle (SShowSheetThrottle).
    static void showSheet(SMediaAssetProcessorUIInfo& info, CMediaAssetCopier& copier);
};
