// The entry points through which a conversion job asks the user. Each prompt hides the job's progress sheet, puts
// up a window-modal alert (by its key in the strings table "MediaAssetProcessorUI") or a panel through the
// interface object the program installed, and returns at once; the interface later answers through the job's
// reply function for that prompt. The job waits before it asks, so an answer given at once still arrives on the
// job's next pass. Without an installed interface each prompt answers as the silent mode would: skip, stop on a
// collision, the limited normalize target, and a cancelled folder choice.

#pragma once

#include "CString.h"

class CFileMediaInfo;
class CMediaAsset;
class CMediaAssetProcessor;

// What the interface hands every job: the object that shows and hides the progress sheet, its window, when the
// sheet was last shown, and the interface's own object. Nothing in it is owned.
struct SMediaAssetProcessorUIInfo {
    void* mHandler;
    void* mWindow;
    Float64 mLastShownTime;
    void* mObject;
};

// One alert: its strings-table key ("fileIsLocked") and the texts of its placeholders.
struct SMediaAssetProcessorPrompt {
    CString mKey;
    CString mValue;
    // Only "normalizeWillClip" has a second placeholder ("<MAXSETTING>").
    CString mOtherValue;
};

// What the program installs to show the prompts and the sheet.
class CMediaAssetProcessorUIInterface {
public:
    virtual ~CMediaAssetProcessorUIInterface() = default;

    virtual void showAlert(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                           const SMediaAssetProcessorPrompt& prompt) = 0;
    // The window in which the user may change the format; the job keeps the format until it is answered.
    virtual void showFormatNotSupported(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                                        CMediaAsset& asset, CFileMediaInfo& format) = 0;
    virtual void showChooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) = 0;
    virtual void showProgressSheet(const SMediaAssetProcessorUIInfo& info) = 0;
    virtual void hideProgressSheet(const SMediaAssetProcessorUIInfo& info) = 0;
};

namespace MediaAssetProcessorUI {

// Not owned; null removes it.
void setInterface(CMediaAssetProcessorUIInterface* interface);

void assetIsProtected(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& names);
void cantFindFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& name);
void fileHasNoAudio(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& names);
void noExtensionSetDefined(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                           const CString& channels);
void overwritingSourceFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& name);
void overwritingSourceFiles(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                            const CString& names);
void cantDeleteFile(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& name);
void fileAlreadyExists(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& name);
void filesAlreadyExist(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& names);
void fileIsLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& name);
void filesAreLocked(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& names);
void filesAreIdentical(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, const CString& name);
void normalizeWillClip(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job,
                       const CString& currentSetting, const CString& maxSetting);
void formatNotSupported(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job, CMediaAsset& asset,
                        CFileMediaInfo& format);
void chooseFolder(const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job);
// Shows the sheet again when more than 0.1 s passed since it last was (the time is kept in the info).
void keepProgressSheetShown(SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job);

} // namespace MediaAssetProcessorUI
