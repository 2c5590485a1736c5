#include "installAudioEditActionUI.h"

#include "AudioEditActionFadePropertiesWindow.h"
#include "AudioEditActionLoopPropertiesWindow.h"
#include "AudioEditActionMarkerPropertiesWindow.h"
#include "AudioEditActionRegionPropertiesWindow.h"
#include "AudioEditActionUIWindowController.h"
#include "AudioEditWindowController.h"
#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CTimeInfo.h"
#include "NSAlertAdditions.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFAudioWaveformView.h"
#include "QFWindow.h"
#include "StringsTable.h"

#include <QPointer>

#include <cstdlib>
#include <map>
#include <string>

namespace {

const CString kPasteTable("AudioEditActionPasteUI");
const CString kNotSameSampleRateKey("pasteNotSameSampleRate");
const CString kAutoRegionTable("AudioEditActionAutoRegionUI");
const CString kResultsKey("results");
const CString kFileNamePlaceholder("<FILENAME>");

// The strings tables whose alerts this window shows, each by its key prefixes.
const std::map<std::string, std::vector<std::string>> kAlertTables = {
        {"AudioEditActionImportAssetUI", {"cantFindFile"}},
        {"AudioEditActionImportFileUI", {"cantOpenFile"}},
        {"AudioEditActionPasteUI", {"pasteNotSameSampleRate"}},
};

// The answers of the paste-length prompts by button; a response beyond the three answers nothing.
struct SPromptAnswers {
    const char* mKey;
    UInt32 mAnswers[3];
};

const SPromptAnswers kPasteLengthPrompts[] = {
        {"pasteLengthTooLong", {1, 3, 2}},
        {"pasteLengthTooShort", {1, 4, 5}},
};

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

bool sIsShownAlert(const CString& table, const CString& key)
{
    auto found = kAlertTables.find(sText(table));
    if (found == kAlertTables.end())
        return false;
    for (const std::string& prefix : found->second)
        if (prefix == sText(key))
            return true;
    return false;
}

AudioEditWindowController* sController(const SAudioEditActionUIInfo* info)
{
    return (info != nullptr) ? static_cast<AudioEditWindowController*>(info->mAudioEditWindowController) : nullptr;
}

// The window's host, made on the editor window when it has none yet; null without a window.
AudioEditActionUIWindowController* sHost(SAudioEditActionUIInfo* info)
{
    if (AudioEditActionUIWindowController* host = AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(info))
        return host;
    AudioEditWindowController* controller = sController(info);
    if (controller == nullptr)
        return nullptr;
    return &AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(*info, controller->getWindow());
}

// The properties sheet of the window's kind for a request of its unit and record; false for any other.
template <typename TWindow, typename TRecord>
bool sShowPropertiesSheet(AudioEditActionUIWindowController& host, const CString& unit,
                          const SAudioEditActionSheetRequest& request)
{
    const TRecord* const* record = std::get_if<const TRecord*>(&request);
    if ((unit != CString(TWindow::kUnit)) || (record == nullptr) || (*record == nullptr) ||
        (host.getWindow() == nullptr))
        return false;
    auto* sheet = new TWindow(host.getWindow());
    sheet->setupWithAudioEditActionUIInfo(&host.getAudioEditActionUIInfo(), **record);
    host.showRequestSheet(sheet, (*record)->mCompletionProc, (*record)->mUserData);
    return true;
}

// A rate the engine wrote as plain hertz, as the alert shows it ("44.100 kHz").
CString sKilohertzText(const CString& hertz)
{
    return CAudioTrackMediaInfo::sGetSampleRateAsString(true, (Float32) std::strtod(sText(hertz).c_str(), nullptr));
}

class AudioEditActionWindowUI : public CAudioEditActionUIInterface {
public:
    void showProgressSheet(SAudioEditActionUIInfo* info, const SAudioEditActionProgressUIInfo& progress) override
    {
        if (AudioEditActionUIWindowController* host = sHost(info))
            host->showProgressSheet(progress);
    }

    void hideProgressSheet(SAudioEditActionUIInfo* info) override
    {
        if (AudioEditActionUIWindowController* host =
                    AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(info))
            host->hideProgressSheet();
    }

    void showAlert(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                   const CString& names) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        if ((host != nullptr) && (table == kAutoRegionTable) && (key == kResultsKey)) {
            showResults(names);
            return;
        }
        if ((host == nullptr) || !sIsShownAlert(table, key)) {
            CAudioEditActionUI::logAlert(table, key, names);
            return;
        }
        AudioEditActionUIWindowController::showTableAlert(*host, table, key, {{kFileNamePlaceholder, names}}, nullptr);
    }

    void showAlertWithValues(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                             const std::vector<std::pair<CString, CString>>& values) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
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
        for (const SPromptAnswers& prompt : kPasteLengthPrompts)
            if ((host != nullptr) && (unit == kPasteTable + CString(".") + CString(prompt.mKey))) {
                showPasteLengthPrompt(*host, prompt, completion, userData);
                return;
            }
        CAudioEditActionUI::answerCancelledOnNextPass(completion, userData);
    }

    void showRequestSheet(SAudioEditActionUIInfo* info, const CString& unit, const SAudioEditActionSheetRequest& request,
                          FAudioEditActionCompletionProc completion, void* userData) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        if ((host != nullptr) &&
            (sShowPropertiesSheet<AudioEditActionFadePropertiesWindow, SAudioEditActionFadePropertiesUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionLoopPropertiesWindow, SAudioEditActionLoopPropertiesUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionMarkerPropertiesWindow, SAudioEditActionMarkerPropertiesUIInfo>(
                     *host, unit, request) ||
             sShowPropertiesSheet<AudioEditActionRegionPropertiesWindow, SAudioEditActionRegionPropertiesUIInfo>(
                     *host, unit, request)))
            return;
        CAudioEditActionUIInterface::showRequestSheet(info, unit, request, completion, userData);
    }

    void showFileFormatSheet(SAudioEditActionUIInfo* info, const SAudioEditActionFileFormatUIInfo& request) override
    {
        AudioEditActionUIWindowController* host = sHost(info);
        // The chooser edits exactly one audio track: any other description is answered as cancelled.
        if ((host == nullptr) || (request.mFileMediaInfo == nullptr) ||
            (request.mFileMediaInfo->getAudioTrackMediaInfoCount() != 1)) {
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
        auto* overview = static_cast<QFAudioWaveformOverviewView*>(info->mAudioWaveformOverviewView);
        auto* waveform = static_cast<QFAudioWaveformView*>(info->mAudioWaveformView);
        // Metadata notices always cover the whole file, whatever the action changed.
        CTimeInfo fileStart;
        using U = EAudioEditViewUpdate;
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

    void updateUIFromLoad(SAudioEditActionUIInfo* info, CEditMediaFile* file, CAudioDisplaySettings* displaySettings,
                          bool displayMoviePreview, bool displayWaveformOverview,
                          const CDictionaryX* waveformViewSettings) override
    {
        if (AudioEditWindowController* controller = sController(info))
            controller->updateUIFromAudioEditActionLoad(file, displaySettings, displayMoviePreview,
                                                        displayWaveformOverview, waveformViewSettings);
    }

private:
    static void showPasteLengthPrompt(AudioEditActionUIWindowController& host, const SPromptAnswers& prompt,
                                      FAudioEditActionCompletionProc completion, void* userData)
    {
        SAudioEditActionUIInfo& info = host.getAudioEditActionUIInfo();
        info.mCompletionProc = completion;
        info.mCompletionProcUserData = userData;
        // The info lives as long as its window's host.
        QPointer<AudioEditActionUIWindowController> guardedHost(&host);
        AudioEditActionUIWindowController::showTableAlert(host, kPasteTable, CString(prompt.mKey), {}, [guardedHost, prompt](int response, bool) {
            int button = response - NSAlertAdditions::kFirstButtonResponse;
            if ((guardedHost == nullptr) || (button < 0) || (button > 2))
                return;
            SAudioEditActionUIInfo& info = guardedHost->getAudioEditActionUIInfo();
            if (info.mCompletionProc != nullptr)
                info.mCompletionProc(info.mCompletionProcUserData, prompt.mAnswers[button]);
        });
    }

    // Application-modal: the action that asked goes on once the user has read it.
    static void showResults(const CString& text)
    {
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
                view.updateMediaFileMetadataChangedStartTime(fileStart, nullptr);
                return;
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
                view.updateViewWindowChanged();
                return;
            default:
                view.setEditMediaFile(file);
                return;
        }
    }
};

AudioEditActionWindowUI& sInterface()
{
    static AudioEditActionWindowUI sUI;
    return sUI;
}

} // namespace

void installAudioEditActionUI()
{
    CAudioEditActionUI::setInterface(&sInterface());
}

void releaseAudioEditActionUI(SAudioEditActionUIInfo& info)
{
    AudioEditActionUIWindowController::releaseFromAudioEditActionUIInfo(info);
}
