// The entry points through which edit actions reach the editor window: its progress sheet, its alerts and its
// overview and waveform views. Each call goes to the interface object that the program installs and returns at
// once. Without one (headless) the progress sheet and the view notices do nothing and an alert logs its strings
// table, key and names as a warning; sheets and prompts that ask something answer as a user who cancels, on the
// next pass of the main loop. Main thread only.

#pragma once

#include "CString.h"

#include <utility>
#include <variant>
#include <vector>

class CAudioDisplaySettings;
class CDictionaryX;
class CEditMediaFile;
class CFileMediaInfo;
class CFileX;
class CFolderX;
class CMediaFileMetadata;
class CTimeInfo;
struct SAudioEditActionApplyPluginUIInfo;
struct SAudioEditActionFadePropertiesUIInfo;
struct SAudioEditActionLoopPropertiesUIInfo;
struct SAudioEditActionMarkerPropertiesUIInfo;
struct SAudioEditActionRegionPropertiesUIInfo;
struct SAudioEditActionAutoRegionSettingsUIInfo;
struct SAudioEditActionApplyGainSettingsUIInfo;
struct SAudioEditActionNormalizeSettingsUIInfo;
struct SAudioEditActionRemoveDCOffsetSettingsUIInfo;
struct SAudioEditActionInsertSilenceSettingsUIInfo;
struct SAudioEditActionAutoTrimSettingsUIInfo;
struct SAudioEditActionExportRegionsUIInfo;

// The record of a settings or properties sheet as the action made it, for the window to show and edit what it
// points at.
using SAudioEditActionSheetRequest = std::variant<const SAudioEditActionFadePropertiesUIInfo*,
        const SAudioEditActionLoopPropertiesUIInfo*, const SAudioEditActionMarkerPropertiesUIInfo*,
        const SAudioEditActionRegionPropertiesUIInfo*, const SAudioEditActionAutoRegionSettingsUIInfo*,
        const SAudioEditActionApplyGainSettingsUIInfo*, const SAudioEditActionNormalizeSettingsUIInfo*,
        const SAudioEditActionRemoveDCOffsetSettingsUIInfo*, const SAudioEditActionInsertSilenceSettingsUIInfo*,
        const SAudioEditActionAutoTrimSettingsUIInfo*, const SAudioEditActionExportRegionsUIInfo*>;

// The answer routine of a request: the request's user data and cancelled (1) or confirmed (0), or for an alert
// with several answers its answer code (1 for the first button).
using FAudioEditActionCompletionProc = void (*)(void* userData, UInt32 answer);
using FAudioEditActionCancelProc = void (*)(void* userData);

// One per editor window; the window's objects stay untyped here and are never owned.
struct SAudioEditActionUIInfo {
    CFileX* mOutputFile = nullptr;
    CFolderX* mOutputFolder = nullptr;
    void* mAudioEditWindowController = nullptr;
    void* mAudioWaveformOverviewView = nullptr;
    void* mAudioWaveformView = nullptr;
    void* mAudioEditActionUISheetWindowController = nullptr;
    void* mCurrentAudioEditActionSheetWindowController = nullptr;
    FAudioEditActionCompletionProc mCompletionProc = nullptr;
    void* mCompletionProcUserData = nullptr;
    FAudioEditActionCancelProc mProgressCancelProc = nullptr;
    void* mProgressCancelProcUserData = nullptr;
};

// Read during the call only.
struct SAudioEditActionProgressUIInfo {
    SInt64 mCurrentCount;
    SInt64 mTotalCount;
    FAudioEditActionCancelProc mCancelProc;
    const CString* mMessage;
    void* mUserData;
};

// The output format sheet of an export or a commit; read during the call only. The sheet edits the file media
// info in place; with the file type fixed only codec, bits, rate and channels may change.
struct SAudioEditActionFileFormatUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    CFileMediaInfo* mFileMediaInfo;
    void* mUserData;
    bool mFileTypeFixed;
};

// The save panel (its file to fill and proposed name) and the export prompts (no file, the names).
struct SAudioEditActionExportUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    CFileX* mFile;
    const CString* mNames;
    void* mUserData;
};

// The regions sheet (the markup whose include-in-export flags it edits, no folder) and the folder chooser (the
// folder to fill, no markup).
struct SAudioEditActionExportRegionsUIInfo {
    CAudioDisplaySettings* mAudioDisplaySettings;
    FAudioEditActionCompletionProc mCompletionProc;
    CFolderX* mFolder;
    CMediaFileMetadata* mMediaFileMetadata;
    void* mUserData;
};

// What the view notices tell.
enum class EAudioEditViewUpdate {
    kOverviewSamplesAdded, kOverviewSamplesRemoved, kOverviewSamplesChanged, kOverviewMetadataChanged,
    kOverviewEditMediaFile, kWaveformSamplesAdded, kWaveformSamplesRemoved, kWaveformSamplesChanged,
    kWaveformMetadataChanged, kWaveformViewWindowChanged, kWaveformEditMediaFile,
};

// What the program installs. The info may be null: a session that no window shows yet.
class CAudioEditActionUIInterface {
public:
    virtual ~CAudioEditActionUIInterface() = default;

    // Shows or refreshes the sheet; the user's stop calls the cancel procedure with its user data.
    virtual void showProgressSheet(SAudioEditActionUIInfo* info, const SAudioEditActionProgressUIInfo& progress) = 0;
    virtual void hideProgressSheet(SAudioEditActionUIInfo* info) = 0;
    // A window-modal alert of the strings table by its key prefix, "<FILENAME>" replaced by the names; no answer.
    virtual void showAlert(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                           const CString& names) = 0;
    // A settings sheet or prompt of an interface unit ("AudioEditActionAutoTrimUI"); its answer goes to the
    // completion procedure stored in the info.
    virtual void showSheet(SAudioEditActionUIInfo* info, const CString& unit, FAudioEditActionCompletionProc completion,
                           void* userData) = 0;
    // Times are null for the notices without them, the file for those without one.
    virtual void updateViews(SAudioEditActionUIInfo* info, EAudioEditViewUpdate update, const CTimeInfo* start,
                             const CTimeInfo* duration, CEditMediaFile* file) = 0;

    // The output format sheet; by default the sheet of unit "AudioEditActionUI".
    // The sheet of the unit over its request record; by default the unit's sheet.
    virtual void showRequestSheet(SAudioEditActionUIInfo* info, const CString& unit,
                                  const SAudioEditActionSheetRequest& request,
                                  FAudioEditActionCompletionProc completion, void* userData)
    {
        showSheet(info, unit, completion, userData);
    }
    virtual void showFileFormatSheet(SAudioEditActionUIInfo* info, const SAudioEditActionFileFormatUIInfo& request)
    {
        showSheet(info, CString("AudioEditActionUI"), request.mCompletionProc, request.mUserData);
    }
    // A save panel (file given) or a folder chooser (folder given) of the unit; on OK it assigns the chosen item
    // before it answers. By default the unit's sheet.
    virtual void showChooser(SAudioEditActionUIInfo* info, const CString& unit, CFileX* file, CFolderX* folder,
                             FAudioEditActionCompletionProc completion, void* userData)
    {
        showSheet(info, unit, completion, userData);
    }
    // A save panel of the unit with the proposed name in its name field; by default the unit's chooser.
    virtual void showSavePanel(SAudioEditActionUIInfo* info, const CString& unit, CFileX* file,
                               const CString& proposedName, FAudioEditActionCompletionProc completion, void* userData)
    {
        showChooser(info, unit, file, nullptr, completion, userData);
    }
    // An alert with answers (1 for its first button) of a strings table's key prefix, with the names; by default
    // the sheet "table.key".
    virtual void showPrompt(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                            const CString& names, FAudioEditActionCompletionProc completion, void* userData)
    {
        showSheet(info, table + CString(".") + key, completion, userData);
    }
    // An alert whose texts carry values ("<FROMSAMPLERATE>"), each placeholder with its value, in order. An
    // interface that knows no such alerts shows the values as the names, joined with ", ".
    virtual void showAlertWithValues(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                                     const std::vector<std::pair<CString, CString>>& values);
    // The editor window restores its view options from a loaded document; nothing by default.
    virtual void updateUIFromLoad(SAudioEditActionUIInfo* info, CEditMediaFile* file,
                                  CAudioDisplaySettings* displaySettings, bool displayMoviePreview,
                                  bool displayWaveformOverview, const CDictionaryX* waveformViewSettings);
    // The plug-in settings window as a sheet; an error when it cannot be set up (nothing is asked then). By
    // default the sheet of unit "AudioEditActionApplyPluginUI".
    virtual SError showPluginSettingsSheet(SAudioEditActionUIInfo* info,
                                           const SAudioEditActionApplyPluginUIInfo& request);
    // A settings sheet of the unit that edits a file description in place (the channel count or the sample rate
    // of its first track); by default the unit's sheet.
    virtual void showFileMediaInfoSheet(SAudioEditActionUIInfo* info, const CString& unit,
                                        CFileMediaInfo* fileMediaInfo, FAudioEditActionCompletionProc completion,
                                        void* userData)
    {
        showSheet(info, unit, completion, userData);
    }
};

class CAudioEditActionUI {
public:
    // Not owned; null removes it.
    static void setInterface(CAudioEditActionUIInterface* interface);

    static void showProgressSheet(SAudioEditActionUIInfo* info, const SAudioEditActionProgressUIInfo& progress);
    static void hideProgressSheet(SAudioEditActionUIInfo* info);

    static void updateOverviewSamplesAdded(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                           const CTimeInfo& duration);
    static void updateOverviewSamplesRemoved(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                             const CTimeInfo& duration);
    static void updateOverviewSamplesChanged(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                             const CTimeInfo& duration);
    static void updateOverviewMediaFileMetadataChanged(SAudioEditActionUIInfo* info);
    static void setOverviewEditMediaFile(SAudioEditActionUIInfo* info, CEditMediaFile* file);
    static void updateWaveformSamplesAdded(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                           const CTimeInfo& duration);
    static void updateWaveformSamplesRemoved(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                             const CTimeInfo& duration);
    static void updateWaveformSamplesChanged(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                             const CTimeInfo& duration);
    static void updateWaveformMediaFileMetadataChanged(SAudioEditActionUIInfo* info);
    static void updateWaveformViewWindowChanged(SAudioEditActionUIInfo* info);
    static void setWaveformEditMediaFile(SAudioEditActionUIInfo* info, CEditMediaFile* file);

    // Stores the completion procedure and its user data in the info and shows the unit's sheet; without an
    // interface the user cancels (answer 1) on the next pass.
    static void showSheet(SAudioEditActionUIInfo* info, const CString& unit, FAudioEditActionCompletionProc completion,
                          void* userData);
    // A pending answer to a request with this user data is dropped (its action goes).
    static void forgetRequests(void* userData);
    // The headless answers, also for an interface that has no sheet or alert of its own for a request: the user
    // cancels (answer 1) on the next pass; the alert is logged as a warning.
    static void answerCancelledOnNextPass(FAudioEditActionCompletionProc completion, void* userData);
    static void logAlert(const CString& table, const CString& key, const CString& names);

    // The alert of a strings table's key prefix ("cantFindFile"), with the names for "<FILENAME>".
    static void showAlert(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                          const CString& names);

    // Requests that answer as showSheet does, headless too.
    static void showFileFormatSheet(SAudioEditActionUIInfo* info, const SAudioEditActionFileFormatUIInfo& request);
    static void showChooser(SAudioEditActionUIInfo* info, const CString& unit, CFileX* file, CFolderX* folder,
                            FAudioEditActionCompletionProc completion, void* userData);
    static void showPrompt(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                           const CString& names, FAudioEditActionCompletionProc completion, void* userData);
};

class CAudioEditActionImportAssetUI {
public:
    // "AudioEditActionImportAssetUI", "cantFindFile".
    static void showCantFindFileAlert(SAudioEditActionUIInfo* info, const CString& fileNames);
};

class CAudioEditActionImportFileUI {
public:
    // "AudioEditActionImportFileUI", "cantOpenFile".
    static void showCantOpenFileAlert(SAudioEditActionUIInfo* info, const CString& fileName);
};

// MARK: Markup sheets

class CAudioDisplaySettings;
class CAutoRegionSettings;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;

// The requests of the markup sheets. Each sheet edits its item in place and answers 0 (OK), 1 (cancelled) or 2
// (remove the item); the markup is there for its marker lists and the duration, the working file's, for checking
// times.
struct SAudioEditActionFadePropertiesUIInfo {
    CAudioDisplaySettings* mAudioDisplaySettings;
    FAudioEditActionCompletionProc mCompletionProc;
    CFade* mFade;
    CMediaFileMetadata* mMediaFileMetadata;
    CTimeInfo* mDuration;
    UInt16 mChannelCount;
    void* mUserData;
};

struct SAudioEditActionLoopPropertiesUIInfo {
    CAudioDisplaySettings* mAudioDisplaySettings;
    FAudioEditActionCompletionProc mCompletionProc;
    CLoop* mLoop;
    CMediaFileMetadata* mMediaFileMetadata;
    CTimeInfo* mDuration;
    void* mUserData;
};

struct SAudioEditActionMarkerPropertiesUIInfo {
    CAudioDisplaySettings* mAudioDisplaySettings;
    FAudioEditActionCompletionProc mCompletionProc;
    CMarker* mMarker;
    // None for a single marker.
    CMarker* mSecondMarker;
    CMediaFileMetadata* mMediaFileMetadata;
    CTimeInfo* mDuration;
    void* mUserData;
};

struct SAudioEditActionRegionPropertiesUIInfo {
    CAudioDisplaySettings* mAudioDisplaySettings;
    FAudioEditActionCompletionProc mCompletionProc;
    CRegion* mRegion;
    CMediaFileMetadata* mMediaFileMetadata;
    CTimeInfo* mDuration;
    void* mUserData;
};

// The settings are edited in place; the completion gets cancelled (1) or confirmed (0).
struct SAudioEditActionAutoRegionSettingsUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    CAutoRegionSettings* mSettings;
    Float32 mSampleRate;
    // The time format of the display settings' horizontal units.
    UInt32 mTimeInfoFlags;
    void* mUserData;
};

class CAudioEditActionFadePropertiesUI {
public:
    // "AudioEditActionFadePropertiesUI".
    static void showPropertiesSheet(SAudioEditActionUIInfo* info, const SAudioEditActionFadePropertiesUIInfo& request);
};

class CAudioEditActionLoopPropertiesUI {
public:
    // "AudioEditActionLoopPropertiesUI".
    static void showPropertiesSheet(SAudioEditActionUIInfo* info, const SAudioEditActionLoopPropertiesUIInfo& request);
};

class CAudioEditActionMarkerPropertiesUI {
public:
    // "AudioEditActionMarkerPropertiesUI".
    static void showPropertiesSheet(SAudioEditActionUIInfo* info,
                                    const SAudioEditActionMarkerPropertiesUIInfo& request);
};

class CAudioEditActionRegionPropertiesUI {
public:
    // "AudioEditActionRegionPropertiesUI".
    static void showPropertiesSheet(SAudioEditActionUIInfo* info,
                                    const SAudioEditActionRegionPropertiesUIInfo& request);
};

class CAudioEditActionAutoRegionUI {
public:
    // "AudioEditActionAutoRegionUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info,
                                  const SAudioEditActionAutoRegionSettingsUIInfo& request);
    // An informational alert of the unit's strings table ("results") with the text; no answer.
    static void showResults(SAudioEditActionUIInfo* info, const CString& text);
};

class CAudioEditActionMarkupUI {
public:
    // The markup changed over the whole file: the overview and the waveform view are told.
    static void updateMediaFileMetadataChanged(SAudioEditActionUIInfo* info);
};

// Strings table "AudioEditActionExportUI"; the prompts answer 1 (keep) or 2 (replace).
class CAudioEditActionExportUI {
public:
    static const CString sTable;

    // The panel allows new folders and shows the extension; request.mNames is the proposed name.
    static void showSavePanel(SAudioEditActionUIInfo* info, const SAudioEditActionExportUIInfo& request);
    static void showNoExtensionSetDefinedAlert(SAudioEditActionUIInfo* info, UInt16 channelCount);
    static void showOverwritingSourceFileAlert(SAudioEditActionUIInfo* info, const CString& fileName);
    static void showOverwritingSourceFilesAlert(SAudioEditActionUIInfo* info, const CString& fileNames);
    static void showCantDeleteFileAlert(SAudioEditActionUIInfo* info, const CString& fileName);
    // The replace prompts, request.mNames the name or the names joined by ", ".
    static void showFileIsLockedAlert(SAudioEditActionUIInfo* info, const SAudioEditActionExportUIInfo& request);
    static void showFilesAreLockedAlert(SAudioEditActionUIInfo* info, const SAudioEditActionExportUIInfo& request);
    static void showFileAlreadyExistsAlert(SAudioEditActionUIInfo* info, const SAudioEditActionExportUIInfo& request);
    static void showFilesAlreadyExistAlert(SAudioEditActionUIInfo* info, const SAudioEditActionExportUIInfo& request);

private:
    // key: "fileIsLocked", "filesAreLocked", "fileAlreadyExists" or "filesAlreadyExist".
    static void showReplacePrompt(SAudioEditActionUIInfo* info, const CString& key,
                                  const SAudioEditActionExportUIInfo& request);
};

// Unit "AudioEditActionExportRegionsUI".
class CAudioEditActionExportRegionsUI {
public:
    static const CString sUnit;

    // A request sheet over the request; 0 confirmed, 1 cancelled (also headless).
    static void showRegionsSheet(SAudioEditActionUIInfo* info, const SAudioEditActionExportRegionsUIInfo& request);
    static void showChooseFolderPanel(SAudioEditActionUIInfo* info, const SAudioEditActionExportRegionsUIInfo& request);
};

class CAudioEditActionPasteUI {
public:
    // "AudioEditActionPasteUI", "pasteNotSameSampleRate": "<FROMSAMPLERATE>" the pasted rate, "<TOSAMPLERATE>" the
    // working file's; no answer.
    static void showNotSameSampleRateAlert(SAudioEditActionUIInfo* info, Float32 fromSampleRate, Float32 toSampleRate);
    // Three buttons, answered through the completion as the request unit "AudioEditActionPasteUI.pasteLengthTooLong":
    // 1 cancel, 3 paste only the selection's length, 2 paste everything. Headless: 1.
    static void showLengthTooLongAlert(SAudioEditActionUIInfo* info, FAudioEditActionCompletionProc completion,
                                       void* userData);
    // "AudioEditActionPasteUI.pasteLengthTooShort": 1 cancel, 4 replace only the pasted length, 5 fill the rest of
    // the selection with silence. Headless: 1.
    static void showLengthTooShortAlert(SAudioEditActionUIInfo* info, FAudioEditActionCompletionProc completion,
                                        void* userData);
};

class CAudioEditActionLoadUI {
public:
    static void updateUIFromLoad(SAudioEditActionUIInfo* info, CEditMediaFile* file,
                                 CAudioDisplaySettings* displaySettings, bool displayMoviePreview,
                                 bool displayWaveformOverview, const CDictionaryX* waveformViewSettings);
};

// MARK: Processing sheets

class CAudioPlugin;
class CQuickTimeMovie;

// The gain sheet edits the current gain in place; its reset button restores the default gain.
struct SAudioEditActionApplyGainSettingsUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    Float32* mGain;
    Float32* mDefaultGain;
    void* mUserData;
};

// The plug-in settings window over the plug-in, with the working file for auditioning.
struct SAudioEditActionApplyPluginUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    CAudioPlugin* mPlugin;
    CEditMediaFile* mEditMediaFile;
    CQuickTimeMovie* mEditMovie;
    void* mUserData;
};

// The measured levels are shown; the target (linear amplitude) and the method (1 by peak, 2 by RMS) are edited.
struct SAudioEditActionNormalizeSettingsUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    Float32 mPeakValue;
    Float32 mRMSValue;
    Float32* mTargetLevel;
    UInt32* mMethod;
    UInt32 mDefaultMethod;
    void* mUserData;
};

// The offset to remove is edited; the reset button restores the reset value.
struct SAudioEditActionRemoveDCOffsetSettingsUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    Float32* mValue;
    Float32 mResetValue;
    void* mUserData;
};

class CAudioEditActionApplyGainUI {
public:
    // "AudioEditActionApplyGainUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info, const SAudioEditActionApplyGainSettingsUIInfo& request);
};

class CAudioEditActionApplyPluginUI {
public:
    // The interface's answer; headless the sheet is asked, and cancelled, as every sheet is.
    static SError showSettingsSheet(SAudioEditActionUIInfo* info, const SAudioEditActionApplyPluginUIInfo& request);
};

class CAudioEditActionNormalizeUI {
public:
    // "AudioEditActionNormalizeUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info, const SAudioEditActionNormalizeSettingsUIInfo& request);
};

class CAudioEditActionRemoveDCOffsetUI {
public:
    // "AudioEditActionRemoveDCOffsetUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info,
                                  const SAudioEditActionRemoveDCOffsetSettingsUIInfo& request);
};

// MARK: Format, reshape and scan sheets

class CAutoTrimSettings;

// The description is a copy of the working file's that the sheet edits in place: the channel count, or the sample
// rate, of its first track. The completion gets cancelled (1) or confirmed (0).
struct SAudioEditActionFileMediaInfoSettingsUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    CFileMediaInfo* mFileMediaInfo;
    void* mUserData;
};
using SAudioEditActionAddRemoveChannelsSettingsUIInfo = SAudioEditActionFileMediaInfoSettingsUIInfo;
using SAudioEditActionChangeSampleRateSettingsUIInfo = SAudioEditActionFileMediaInfoSettingsUIInfo;
using SAudioEditActionResampleSettingsUIInfo = SAudioEditActionFileMediaInfoSettingsUIInfo;

// The duration is edited in place; the default is there for the sheet's reset.
struct SAudioEditActionInsertSilenceSettingsUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    CTimeInfo* mDuration;
    const CTimeInfo* mDefaultDuration;
    // The time format of the display settings' horizontal units.
    UInt32 mTimeInfoFlags;
    void* mUserData;
};

struct SAudioEditActionAutoTrimSettingsUIInfo {
    FAudioEditActionCompletionProc mCompletionProc;
    CAutoTrimSettings* mSettings;
    Float32 mSampleRate;
    UInt32 mTimeInfoFlags;
    void* mUserData;
};

class CAudioEditActionAddRemoveChannelsUI {
public:
    // "AudioEditActionAddRemoveChannelsUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info,
                                  const SAudioEditActionAddRemoveChannelsSettingsUIInfo& request);
};

class CAudioEditActionChangeSampleRateUI {
public:
    // "AudioEditActionChangeSampleRateUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info,
                                  const SAudioEditActionChangeSampleRateSettingsUIInfo& request);
};

class CAudioEditActionResampleUI {
public:
    // "AudioEditActionResampleUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info, const SAudioEditActionResampleSettingsUIInfo& request);
};

class CAudioEditActionInsertSilenceUI {
public:
    // "AudioEditActionInsertSilenceUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info,
                                  const SAudioEditActionInsertSilenceSettingsUIInfo& request);
};

class CAudioEditActionAutoTrimUI {
public:
    // "AudioEditActionAutoTrimUI".
    static void showSettingsSheet(SAudioEditActionUIInfo* info, const SAudioEditActionAutoTrimSettingsUIInfo& request);
};
