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
// sheet was last shown (-infinity in a fresh record) and the controller of the format sheet while that is up.
// Nothing in it is owned: the windows end their sheets before their jobs go.
struct SMediaAssetProcessorUIInfo {
    void* mHandler;
    void* mWindow;
    Float64 mLastShowSheetTime;
    void* mSheetWindowController;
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

class CMediaAssetProcessorUI {
public:
    using Info = SMediaAssetProcessorUIInfo;

    // Not owned; null removes it.
    static void setInterface(CMediaAssetProcessorUIInterface* interface);

    static void assetIsProtected(const Info& info, CMediaAssetProcessor& job, const CString& names);
    static void cantFindFile(const Info& info, CMediaAssetProcessor& job, const CString& name);
    static void fileHasNoAudio(const Info& info, CMediaAssetProcessor& job, const CString& names);
    static void noExtensionSetDefined(const Info& info, CMediaAssetProcessor& job, const CString& channels);
    static void overwritingSourceFile(const Info& info, CMediaAssetProcessor& job, const CString& name);
    static void overwritingSourceFiles(const Info& info, CMediaAssetProcessor& job, const CString& names);
    static void cantDeleteFile(const Info& info, CMediaAssetProcessor& job, const CString& name);
    static void fileAlreadyExists(const Info& info, CMediaAssetProcessor& job, const CString& name);
    static void filesAlreadyExist(const Info& info, CMediaAssetProcessor& job, const CString& names);
    static void fileIsLocked(const Info& info, CMediaAssetProcessor& job, const CString& name);
    static void filesAreLocked(const Info& info, CMediaAssetProcessor& job, const CString& names);
    static void filesAreIdentical(const Info& info, CMediaAssetProcessor& job, const CString& name);
    static void normalizeWillClip(const Info& info, CMediaAssetProcessor& job, const CString& currentSetting,
                                  const CString& maxSetting);
    static void formatNotSupported(const Info& info, CMediaAssetProcessor& job, CMediaAsset& asset,
                                   CFileMediaInfo& format);
    static void chooseFolder(const Info& info, CMediaAssetProcessor& job);
    // The show-sheet throttle (SShowSheetThrottle).
    static void showSheet(Info& info, CMediaAssetProcessor& job);
};
