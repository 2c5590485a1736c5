/*
 * Answers the edit actions' UI requests with sheets, alerts and file panels on the editor window.
 * A request names its window through the info it carries; the window's host is looked up from
 * that, or made, and the unit, table or key is matched against the kinds handled here. A match
 * goes to the host, an alert or a file panel, and what doesn't match falls back to the base class,
 * the log or a cancelled answer. Replies come later through a completion, which is either handed
 * to the host with the sheet or stored in the info and read back when the prompt or panel ends.
 * The interface object keeps no state of its own, so one static instance serves all windows.
 */
#include "installAudioEditActionUI.h"

#include "AudioEditActionAddRemoveChannelsWindow.h"
#include "AudioEditActionApplyGainWindow.h"
#include "AudioEditActionAutoRegionWindow.h"
#include "AudioEditActionAutoTrimWindow.h"
#include "AudioEditActionChangeSampleRateWindow.h"
#include "AudioEditActionExportRegionsWindow.h"
#include "AudioEditActionFadePropertiesWindow.h"
#include "AudioEditActionInsertSilenceWindow.h"
#include "AudioEditActionLoopPropertiesWindow.h"
#include "AudioEditActionMarkerPropertiesWindow.h"
#include "AudioEditActionNormalizeWindow.h"
#include "AudioEditActionRegionPropertiesWindow.h"
#include "AudioEditActionRemoveDCOffsetWindow.h"
#include "AudioEditActionUIWindowController.h"
#include "Audio Plugins/AudioPluginSettingsWindowController.h"
#include "AudioEditWindowController.h"
#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CTimeInfo.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "NSAlertAdditions.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFAudioWaveformView.h"
#include "QFWindow.h"
#include "StringsTable.h"

#include <QPointer>
#include <QUtf8StringView>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Serves both as the table of the paste alerts and, joined by a dot to a prompt key, as the unit
// name that showSheet matches.
const CString kPasteTable("AudioEditActionPasteUI");
const CString kNotSameSampleRateKey("pasteNotSameSampleRate");
const CString kAutoRegionTable("AudioEditActionAutoRegionUI");
const CString kResultsKey("results");
const std::string kChooseFolderPromptKey("chooseFolderPrompt");
// Must match the text in the strings tables character for character, as the names are put in by
// replacing it.
constexpr const char* kFileNamePlaceholder = "<FILENAME>";
constexpr const char* kFileNamesPlaceholder = "<FILENAMES>";

// An alert this window shows by its key prefix, and the placeholder its names replace.
struct SShownAlert {
    // Compared by content with the requested key, and only within its own table, so the same key
    // under another table doesn't match.
    const char* mKey;
    const char* mPlaceholder;
};

// The strings tables whose alerts this window shows.
const std::map<std::string, std::vector<SShownAlert>> kAlertTables = {
        {"AudioEditActionImportAssetUI", {{"cantFindFile", kFileNamePlaceholder}}},
        {"AudioEditActionImportFileUI", {{"cantOpenFile", kFileNamePlaceholder}}},
        {"AudioEditActionPasteUI", {{"pasteNotSameSampleRate", kFileNamePlaceholder}}},
        {"AudioEditActionExportUI",
         {{"noExtensionSetDefined", "<CHANNELS>"}, {"overwritingSourceFile", kFileNamePlaceholder},
          {"overwritingSourceFiles", kFileNamesPlaceholder}, {"cantDeleteFile", kFileNamePlaceholder}}},
};

// The answers of a prompt by button, 0 for a button that answers nothing, as does a response beyond the three;
// the placeholder its names replace, if any.
struct SPromptAnswers {
    // The key in the strings table; showSheet also builds the unit name it compares from it.
    const char* mKey;
    // Indexed by button position, counted from the alert's first button response; a fourth button
    // would need a longer array and a wider range check in showTablePrompt.
    UInt32 mAnswers[3];
    // Null means the text takes no names, and the prompt is then shown without replacements.
    const char* mPlaceholder;
};

// The answers follow the order of the buttons, not of the numbers: for pasteLengthTooLong the
// second button answers 3 and the third answers 2. Reordering the buttons in the strings table
// means reordering these too.
const SPromptAnswers kPasteLengthPrompts[] = {
        {"pasteLengthTooLong", {1, 3, 2}, nullptr},
        {"pasteLengthTooShort", {1, 4, 5}, nullptr},
};

// Keep (1) or replace (2) the outputs that exist.
const SPromptAnswers kReplacePrompts[] = {
        {"fileIsLocked", {1, 2, 0}, kFileNamePlaceholder},
        {"filesAreLocked", {1, 2, 0}, kFileNamesPlaceholder},
        {"fileAlreadyExists", {1, 2, 0}, kFileNamePlaceholder},
        {"filesAlreadyExist", {1, 2, 0}, kFileNamesPlaceholder},
};

// Copies the bytes, so the result stays valid after the text is gone.
std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// The placeholder of an alert this window shows; null for any other.
const char* sShownAlertPlaceholder(const CString& table, const CString& key)
{
    // An alert has to be listed in kAlertTables to be shown; a null result makes showAlert write
    // it to the log instead, so a new alert needs an entry there.
    auto found = kAlertTables.find(sText(table));
    if (found == kAlertTables.end())
        return nullptr;
    for (const SShownAlert& alert : found->second)
        if (alert.mKey == sText(key))
            return alert.mPlaceholder;
    return nullptr;
}

// The chosen path as the file system has it, whatever its text.
CFileX sFileAt(const std::string& path)
{
    // The raw path goes in beside the URL built from its text, so the file doesn't depend on the
    // conversion to text alone.
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// Unlike sFileAt there is no raw path beside the URL: the folder rests on the text form alone,
// which is why beginPanel turns down a path that isn't valid UTF-8.
CFolderX sFolderAt(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// The cast is unchecked, so the info's field must hold either null or the window controller
// itself.
AudioEditWindowController* sController(const SAudioEditActionUIInfo* info)
{
    return (info != nullptr) ? static_cast<AudioEditWindowController*>(info->mAudioEditWindowController) : nullptr;
}

// The window's host, made on the editor window when it has none yet; null without a window.
AudioEditActionUIWindowController* sHost(SAudioEditActionUIInfo* info)
{
    // An existing host is reused, so requests that follow one another on a window share its state,
    // such as the progress sheet that a later call hides.
    if (AudioEditActionUIWindowController* host = AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(info))
        return host;
    AudioEditWindowController* controller = sController(info);
    if (controller == nullptr)
        return nullptr;
    // Dereferencing the info is sound here, since a controller was found and sController gives
    // none for a null info.
    return &AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(*info, controller->getWindow());
}

// The properties sheet of the window's kind for a request of its unit and record; false for any other.
template <typename TWindow, typename TRecord>
bool sShowPropertiesSheet(AudioEditActionUIWindowController& host, const CString& unit,
                          const SAudioEditActionSheetRequest& request)
{
    // get_if gives null when the request holds another record type, and the record pointer inside
    // may itself be null. Both are tested before anything is read through them, so a unit paired
    // with the wrong record yields false rather than a crash.
    const TRecord* const* record = std::get_if<const TRecord*>(&request);
    if ((unit != CString(TWindow::kUnit)) || (record == nullptr) || (*record == nullptr) ||
        (host.getWindow() == nullptr))
        return false;
    // The sheet is filled from the record before the host shows it, so it never appears with unset
    // fields.
    auto* sheet = new TWindow(host.getWindow());
    sheet->setupWithAudioEditActionUIInfo(&host.getAudioEditActionUIInfo(), **record);
    // The completion and user data come from the record, not from the arguments of the interface's
    // showRequestSheet, which are used only when no sheet matches.
    host.showRequestSheet(sheet, (*record)->mCompletionProc, (*record)->mUserData);
    return true;
}

// The settings sheet of the window's kind over a file description, for a request of its unit; false for any other.
template <typename TWindow>
bool sShowFileMediaInfoSheet(AudioEditActionUIWindowController& host, const CString& unit,
                             CFileMediaInfo& fileMediaInfo, FAudioEditActionCompletionProc completion, void* userData)
{
    // The unit decides alone here, as the description has one type for all these sheets; the
    // caller has already ruled out a null one.
    if ((unit != CString(TWindow::kUnit)) || (host.getWindow() == nullptr))
        return false;
    auto* sheet = new TWindow(host.getWindow());
    // The sheet is given the caller's own description, not a copy made here, so that object has to
    // stay alive while the sheet is in use.
    sheet->setupWithAudioEditActionUIInfo(&host.getAudioEditActionUIInfo(), fileMediaInfo);
    host.showRequestSheet(sheet, completion, userData);
    return true;
}

// A rate the engine wrote as plain hertz, as the alert shows it ("44.100 kHz").
CString sKilohertzText(const CString& hertz)
{
    // strtod reads the leading number and gives 0 for text that doesn't start with one, so the
    // values passed in must be plain figures: "44100" becomes 44100.0 and then the kilohertz text.
    return CAudioTrackMediaInfo::sGetSampleRateAsString(true, (Float32) std::strtod(sText(hertz).c_str(), nullptr));
}

// Each override first settles whether it can show the request, and passes on the rest unchanged.
// Keep that order when adding a kind: a request that is neither shown nor passed on would leave
// its action waiting for a completion.
class AudioEditActionWindowUI : public CAudioEditActionUIInterface {
public:
    void showProgressSheet(SAudioEditActionUIInfo* info, const SAudioEditActionProgressUIInfo& progress) override
    {
        if (AudioEditActionUIWindowController* host = sHost(info))
            host->showProgressSheet(progress);
    }

    void hideProgressSheet(SAudioEditActionUIInfo* info) override
    {
        // Looks the host up without making one, unlike the other calls: with no host there is no
        // progress sheet to hide.
        if (AudioEditActionUIWindowController* host =
                    AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(info))
            host->hideProgressSheet();
    }

    void showAlert(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                   const CString& names) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // Tested before the table lookup because the results alert isn't in kAlertTables and would
        // otherwise be logged. Here names carries the whole results text rather than names to put
        // into a message.
        if ((host != nullptr) && (table == kAutoRegionTable) && (key == kResultsKey)) {
            showResults(names);
            return;
        }
        const char* placeholder = sShownAlertPlaceholder(table, key);
        if ((host == nullptr) || (placeholder == nullptr)) {
            CAudioEditActionUI::logAlert(table, key, names);
            return;
        }
        // The null last argument means nobody waits for the button: this alert informs and the
        // action gets no answer from it.
        AudioEditActionUIWindowController::showTableAlert(*host, table, key, {{CString(placeholder), names}}, nullptr);
    }

    void showAlertWithValues(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                             const std::vector<std::pair<CString, CString>>& values) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // Limited to this one alert because the loop below formats every value as a sample rate;
        // another alert's values would come out as kilohertz.
        if ((host == nullptr) || (table != kPasteTable) || (key != kNotSameSampleRateKey)) {
            CAudioEditActionUIInterface::showAlertWithValues(info, table, key, values);
            return;
        }
        NSAlertAdditions::Replacements replacements;
        for (const auto& [placeholder, value] : values)
            replacements.push_back({placeholder, sKilohertzText(value)});
        AudioEditActionUIWindowController::showTableAlert(*host, table, key, replacements, nullptr);
    }

    void showSheet(SAudioEditActionUIInfo* info, const CString& unit, FAudioEditActionCompletionProc completion,
                   void* userData) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // The unit is the table and the key joined by a dot, for example
        // "AudioEditActionPasteUI.pasteLengthTooLong". These prompts have no placeholder, so the
        // empty names passed on are never used.
        for (const SPromptAnswers& prompt : kPasteLengthPrompts)
            if ((host != nullptr) && (unit == kPasteTable + CString(".") + CString(prompt.mKey))) {
                showTablePrompt(*host, kPasteTable, prompt, CString::mEmpty, completion, userData);
                return;
            }
        // Reached without a window as well as for an unknown unit; the completion is handed on so
        // that the action isn't left without an answer.
        CAudioEditActionUI::answerCancelledOnNextPass(completion, userData);
    }

    void showRequestSheet(SAudioEditActionUIInfo* info, const CString& unit, const SAudioEditActionSheetRequest& request,
                          FAudioEditActionCompletionProc completion, void* userData) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // The chain stops at the first sheet that returns true, so at most one is shown. Each
        // window type must be paired with its own record type: with a wrong pairing the unit would
        // match but the record wouldn't, and the request would fall through to the base class. A
        // new properties sheet is added as one more link.
        if ((host != nullptr) &&
            (sShowPropertiesSheet<AudioEditActionFadePropertiesWindow, SAudioEditActionFadePropertiesUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionLoopPropertiesWindow, SAudioEditActionLoopPropertiesUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionMarkerPropertiesWindow, SAudioEditActionMarkerPropertiesUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionRegionPropertiesWindow, SAudioEditActionRegionPropertiesUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionExportRegionsWindow, SAudioEditActionExportRegionsUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionAutoRegionWindow, SAudioEditActionAutoRegionSettingsUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionAutoTrimWindow, SAudioEditActionAutoTrimSettingsUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionApplyGainWindow, SAudioEditActionApplyGainSettingsUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionNormalizeWindow, SAudioEditActionNormalizeSettingsUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionRemoveDCOffsetWindow, SAudioEditActionRemoveDCOffsetSettingsUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionInsertSilenceWindow, SAudioEditActionInsertSilenceSettingsUIInfo>(
                     *host, unit, request)))
            return;
        CAudioEditActionUIInterface::showRequestSheet(info, unit, request, completion, userData);
    }

    void showFileMediaInfoSheet(SAudioEditActionUIInfo* info, const CString& unit, CFileMediaInfo* fileMediaInfo,
                                FAudioEditActionCompletionProc completion, void* userData) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // The description is tested before the chain, which dereferences it for each candidate. As
        // above, the first unit that matches shows its sheet and ends the search.
        if ((host != nullptr) && (fileMediaInfo != nullptr) &&
            (sShowFileMediaInfoSheet<AudioEditActionAddRemoveChannelsWindow>(*host, unit, *fileMediaInfo, completion,
                                                                             userData) ||
             sShowFileMediaInfoSheet<AudioEditActionChangeSampleRateWindow>(*host, unit, *fileMediaInfo, completion,
                                                                            userData) ||
             sShowFileMediaInfoSheet<AudioEditActionResampleWindow>(*host, unit, *fileMediaInfo, completion,
                                                                    userData)))
            return;
        CAudioEditActionUIInterface::showFileMediaInfoSheet(info, unit, fileMediaInfo, completion, userData);
    }

    void showSavePanel(SAudioEditActionUIInfo* info, const CString& unit, CFileX* file, const CString& proposedName,
                       FAudioEditActionCompletionProc completion, void* userData) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // The file argument is only tested for null. The chosen path is written through the info's
        // mOutputFile, and the answer goes to the completion stored in the info, so both must be
        // set before this is called.
        if ((host == nullptr) || (unit != CAudioEditActionExportUI::sTable) || (file == nullptr)) {
            CAudioEditActionUIInterface::showSavePanel(info, unit, file, proposedName, completion, userData);
            return;
        }
        SFilePanelRequest request;
        request.mCanCreateFolders = true;
        request.mNameFieldValue = sText(proposedName);
        // The function captures nothing, so it can be passed as the plain function pointer
        // beginPanel takes; the info is given to it when the panel ends.
        beginPanel(*host, request, true, [](SAudioEditActionUIInfo& info, const std::string& path) {
            if (info.mOutputFile != nullptr)
                *info.mOutputFile = sFileAt(path);
        });
    }

    void showChooser(SAudioEditActionUIInfo* info, const CString& unit, CFileX* file, CFolderX* folder,
                     FAudioEditActionCompletionProc completion, void* userData) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // As with the save panel, the folder argument serves as a check, while the result goes to
        // the info's mOutputFolder and the answer to the completion stored there.
        if ((host == nullptr) || (unit != CAudioEditActionExportRegionsUI::sUnit) || (folder == nullptr)) {
            CAudioEditActionUIInterface::showChooser(info, unit, file, folder, completion, userData);
            return;
        }
        SFilePanelRequest request;
        request.mAllowsMultipleSelection = false;
        request.mCanChooseFiles = false;
        request.mCanChooseFolders = true;
        request.mCanCreateFolders = true;
        const StringsTable& table = StringsTable::get(AudioEditActionExportRegionsWindow::kUnit);
        // The key is looked up first, so a table without this entry leaves the prompt empty
        // instead of asking for a missing string.
        request.mPrompt =
                table.hasKey(kChooseFolderPromptKey) ? table.getString(kChooseFolderPromptKey) : std::string();
        beginPanel(*host, request, false, [](SAudioEditActionUIInfo& info, const std::string& path) {
            if (info.mOutputFolder != nullptr)
                *info.mOutputFolder = sFolderAt(path);
        });
    }

    void showPrompt(SAudioEditActionUIInfo* info, const CString& table, const CString& key, const CString& names,
                    FAudioEditActionCompletionProc completion, void* userData) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // These prompts belong to the export table; the same key under another table goes to the
        // base class. The third button of each has the answer 0, so pressing it doesn't call the
        // completion.
        for (const SPromptAnswers& prompt : kReplacePrompts)
            if ((host != nullptr) && (table == CAudioEditActionExportUI::sTable) && (key == CString(prompt.mKey))) {
                showTablePrompt(*host, table, prompt, names, completion, userData);
                return;
            }
        CAudioEditActionUIInterface::showPrompt(info, table, key, names, completion, userData);
    }

    void showFileFormatSheet(SAudioEditActionUIInfo* info, const SAudioEditActionFileFormatUIInfo& request) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // The chooser edits exactly one audio track: any other description is answered as cancelled.
        if ((host == nullptr) || (request.mFileMediaInfo == nullptr) ||
            (request.mFileMediaInfo->getAudioTrackMediaInfoCount() != 1)) {
            // The completion is taken from the request, as this call has no separate arguments for
            // it.
            CAudioEditActionUI::answerCancelledOnNextPass(request.mCompletionProc, request.mUserData);
            return;
        }
        host->showFileFormatSheet(request);
    }

    void updateViews(SAudioEditActionUIInfo* info, EAudioEditViewUpdate update, const CTimeInfo* start,
                     const CTimeInfo* duration, CEditMediaFile* file) override
    {
        if (info == nullptr)
            return;
        // Both casts are unchecked, so the fields must hold these view types or null. Either view
        // may be missing, and the branch that uses it tests for that.
        auto* overview = static_cast<QFAudioWaveformOverviewView*>(info->mAudioWaveformOverviewView);
        auto* waveform = static_cast<QFAudioWaveformView*>(info->mAudioWaveformView);
        // Metadata notices always cover the whole file, whatever the action changed.
        CTimeInfo fileStart;
        using U = EAudioEditViewUpdate;
        // The overview's notices are listed one by one and everything else goes to the waveform. A
        // new overview notice must be added to this list as well as to updateOverview, or it would
        // reach the waveform and there count as a change of file.
        switch (update) {
            case U::kOverviewSamplesAdded:
            case U::kOverviewSamplesRemoved:
            case U::kOverviewSamplesChanged:
            case U::kOverviewMetadataChanged:
            case U::kOverviewEditMediaFile:
                if (overview != nullptr)
                    updateOverview(*overview, update, start, duration, file, fileStart);
                return;
            default:
                if (waveform != nullptr)
                    updateWaveform(*waveform, update, start, duration, file, fileStart);
                return;
        }
    }

    SError showPluginSettingsSheet(SAudioEditActionUIInfo* info,
                                   const SAudioEditActionApplyPluginUIInfo& request) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // Without a window, a plug-in or a file there is nothing to set up, so the base class
        // decides the result; past this point all three can be dereferenced.
        if ((host == nullptr) || (host->getWindow() == nullptr) || (request.mPlugin == nullptr) ||
            (request.mEditMediaFile == nullptr))
            return CAudioEditActionUIInterface::showPluginSettingsSheet(info, request);
        // Until it is released below, the pointer owns the controller, so a failed setup deletes
        // it on return. The error then goes back to the caller directly and the completion isn't
        // called here.
        std::unique_ptr<AudioPluginSettingsWindowController> controller =
                AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        // The controller is its own listener: it ends its sheet, and the host answers the action once.
        if (SError error = controller->setupSettingsForPlugin(*request.mPlugin, *request.mEditMediaFile,
                                                              request.mEditMovie, *controller, info);
            error != kNoError)
            return error;
        // Fetched while the pointer still holds the controller, as release empties it.
        QFWindow& window = controller->getWindow();
        // The sheet goes with the host's request, and the controller with it.
        controller.release()->setParent(&window);
        host->showRequestSheet(&window, request.mCompletionProc, request.mUserData);
        // Says that the sheet was handed to the host, not that the user has answered; the answer
        // comes through the request's completion.
        return kNoError;
    }

    void updateUIFromLoad(SAudioEditActionUIInfo* info, CEditMediaFile* file, CAudioDisplaySettings* displaySettings,
                          bool displayMoviePreview, bool displayWaveformOverview,
                          const CDictionaryX* waveformViewSettings) override
    {
        // Goes straight to the window's controller, as a load shows no sheet and needs no host;
        // without a controller nothing happens.
        if (AudioEditWindowController* controller = sController(info))
            controller->updateUIFromAudioEditActionLoad(file, displaySettings, displayMoviePreview,
                                                        displayWaveformOverview, waveformViewSettings);
    }

private:
    static void showTablePrompt(AudioEditActionUIWindowController& host, const CString& table,
                                const SPromptAnswers& prompt, const CString& names,
                                FAudioEditActionCompletionProc completion, void* userData)
    {
        SAudioEditActionUIInfo& info = host.getAudioEditActionUIInfo();
        // Stored in the info and read back when a button is pressed, so the info holds one pending
        // answer at a time: a completion stored while the prompt is still open would be the one
        // called.
        info.mCompletionProc = completion;
        info.mCompletionProcUserData = userData;
        NSAlertAdditions::Replacements replacements;
        if (prompt.mPlaceholder != nullptr)
            replacements.push_back({CString(prompt.mPlaceholder), names});
        // The info lives as long as its window's host.
        QPointer<AudioEditActionUIWindowController> guardedHost(&host);
        // Runs after this function has returned, so the prompt is captured by value and the host
        // through a QPointer, which turns null when the host is destroyed.
        auto answer = [guardedHost, prompt](int response, bool) {
            // Turns the response into an index: the second button gives 1, which for
            // pasteLengthTooShort answers 4. Responses outside 0 to 2 are dropped before the array
            // is read.
            int button = response - NSAlertAdditions::kFirstButtonResponse;
            if ((guardedHost == nullptr) || (button < 0) || (button > 2) || (prompt.mAnswers[button] == 0))
                return;
            SAudioEditActionUIInfo& info = guardedHost->getAudioEditActionUIInfo();
            if (info.mCompletionProc != nullptr)
                info.mCompletionProc(info.mCompletionProcUserData, prompt.mAnswers[button]);
        };
        AudioEditActionUIWindowController::showTableAlert(host, table, CString(prompt.mKey), replacements, answer);
    }

    // A file panel as a sheet on the editor window, once the sheet before it (the progress sheet the action is about
    // to end) has gone; OK fills the info's output from the first path with assign, then answers 0, anything else
    // answers 1 and leaves it. The info's completion was stored with the request.
    static void beginPanel(AudioEditActionUIWindowController& host, const SFilePanelRequest& request, bool isSave,
                           void (*assign)(SAudioEditActionUIInfo& info, const std::string& path))
    {
        QWidget* window = host.getWindow();
        if (window == nullptr)
            return;
        QPointer<AudioEditActionUIWindowController> guardedHost(&host);
        // Called when the panel ends, perhaps after the window has closed; with the host gone the
        // info can't be relied on either, so nothing is written or answered.
        FilePanels::Completion ended = [guardedHost, assign](bool isOK, const std::vector<std::string>& paths) {
            if (guardedHost == nullptr)
                return;
            SAudioEditActionUIInfo& info = guardedHost->getAudioEditActionUIInfo();
            // A location is kept as text: a path that is no UTF-8 could not name the place chosen, so it is not
            // taken for some other one.
            bool isChosen = isOK && !paths.empty() && QUtf8StringView(paths.front()).isValidUtf8();
            // An OK whose path was turned down looks like a cancel to the action, so the log is
            // the one place where the difference shows.
            if (isOK && !isChosen)
                CLogServices::logWarning(CString("The chosen location's name is not UTF-8"),
                                         CString("taking the chosen location"), __FILE__, __func__, __LINE__);
            // The output is filled before the completion runs, so the action finds it in place
            // when it goes on.
            if (isChosen)
                assign(info, paths.front());
            if (info.mCompletionProc != nullptr)
                info.mCompletionProc(info.mCompletionProcUserData, isChosen ? 0 : 1);
        };
        // The capture copies the request, the window pointer and the completion, because the
        // caller's request is a local variable that may be gone by the time the sheet before has
        // closed.
        AudioEditActionUIWindowController::whenWindowHasNoSheet(*window, host, [=] {
            if (isSave)
                FilePanels::getCurrent().beginSavePanel(request, window, ended);
            else
                FilePanels::getCurrent().beginOpenPanel(request, window, ended);
        });
    }

    // Application-modal: the action that asked goes on once the user has read it.
    static void showResults(const CString& text)
    {
        // The index of the clicked button is ignored, as there is just the one, whose title comes
        // from the shared AudioEditActionUI table rather than the auto-region one.
        NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndex(SAlertRequest::kStyleInformational,
                text, CString(), {StringsTable::getLocalizedString(CString("AudioEditActionUI"),
                                                                   CString("resultsOKButtonTitle"))},
                TOptional<CString>(), {}, nullptr);
    }

    static void updateOverview(QFAudioWaveformOverviewView& view, EAudioEditViewUpdate update,
                               const CTimeInfo* start, const CTimeInfo* duration, CEditMediaFile* file,
                               const CTimeInfo& fileStart)
    {
        using U = EAudioEditViewUpdate;
        switch (update) {
            case U::kOverviewSamplesAdded:
                view.updateSamplesAddedStartTime(start, duration);
                return;
            case U::kOverviewSamplesRemoved:
                view.updateSamplesRemovedStartTime(start, duration);
                return;
            case U::kOverviewSamplesChanged:
                view.updateSamplesChangedStartTime(start, duration);
                return;
            case U::kOverviewMetadataChanged:
                // The caller's start and duration are dropped in favour of a default start time
                // and no duration.
                view.updateMediaFileMetadataChangedStartTime(fileStart, nullptr);
                return;
            // updateViews lets just five overview notices through, and four are handled above, so
            // this is kOverviewEditMediaFile.
            default:
                view.setEditMediaFile(file);
                return;
        }
    }

    static void updateWaveform(QFAudioWaveformView& view, EAudioEditViewUpdate update, const CTimeInfo* start,
                               const CTimeInfo* duration, CEditMediaFile* file, const CTimeInfo& fileStart)
    {
        using U = EAudioEditViewUpdate;
        switch (update) {
            case U::kWaveformSamplesAdded:
                view.updateSamplesAddedStartTime(start, duration);
                return;
            case U::kWaveformSamplesRemoved:
                view.updateSamplesRemovedStartTime(start, duration);
                return;
            case U::kWaveformSamplesChanged:
                view.updateSamplesChangedStartTime(start, duration);
                return;
            case U::kWaveformMetadataChanged:
                view.updateMediaFileMetadataChangedStartTime(fileStart, nullptr);
                return;
            case U::kWaveformViewWindowChanged:
                // Takes no times or file: the view gets the bare notice and nothing about what
                // changed.
                view.updateViewWindowChanged();
                return;
            // Also takes any notice that neither list in updateViews and this switch names, so a
            // new waveform notice needs its own case above.
            default:
                view.setEditMediaFile(file);
                return;
        }
    }
};

AudioEditActionWindowUI& sInterface()
{
    // Made on first use and kept until the program ends, so the address given to the engine stays
    // valid for the whole run and nobody has to delete it.
    static AudioEditActionWindowUI sUI;
    return sUI;
}

} // namespace

void installAudioEditActionUI()
{
    // Calling this again would install the same object.
    CAudioEditActionUI::setInterface(&sInterface());
}

void releaseAudioEditActionUI(SAudioEditActionUIInfo& info)
{
    // Prompts and panels still open hold the host through a QPointer, so once it is destroyed they
    // end without touching the info or calling a completion.
    AudioEditActionUIWindowController::releaseFromAudioEditActionUIInfo(info);
}
