// The entry points through which edit actions reach the editor window: its progress sheet, its alerts and its
// overview and waveform views. Each call goes to the interface object that the program installs and returns at
// once. Without one (headless) the progress sheet and the view notices do nothing and an alert logs its strings
// table, key and names as a warning; sheets and prompts that ask something answer as a user who cancels, on the
// next pass of the main loop. Main thread only.

#pragma once

#include "CString.h"

#include <utility>
#include <vector>

class CAudioDisplaySettings;
class CDictionaryX;
class CEditMediaFile;
class CFileX;
class CFolderX;
class CTimeInfo;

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
    // An alert whose texts carry values ("<FROMSAMPLERATE>"), each placeholder with its value, in order. An
    // interface that knows no such alerts shows the values as the names, joined with ", ".
    virtual void showAlertWithValues(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                                     const std::vector<std::pair<CString, CString>>& values);
    // The editor window restores its view options from a loaded document; nothing by default.
    virtual void updateUIFromLoad(SAudioEditActionUIInfo* info, CEditMediaFile* file,
                                  CAudioDisplaySettings* displaySettings, bool displayMoviePreview,
                                  bool displayWaveformOverview, const CDictionaryX* waveformViewSettings);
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

    // The alert of a strings table's key prefix ("cantFindFile"), with the names for "<FILENAME>".
    static void showAlert(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                          const CString& names);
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
