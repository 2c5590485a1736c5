/*
 * Routes what the edit actions want shown to one installed interface, and keeps the actions going
 * when there is none. Requests that expect an answer are recorded in the info and then shown, or
 * answered as cancelled from a timer; without an interface, view updates are dropped and alerts
 * become log lines. The classes further down mostly pick a unit, table or key name and hand over
 * to these shared paths. A cancel may still be waiting when an action ends, so forgetRequests has
 * to be called with its user data before that data is freed.
 */
#include "CAudioEditActionUI.h"

#include "CLogServices.h"
#include "COneShotTimer.h"

#include <functional>
#include <map>

namespace {

// Only the pointer is stored and nothing here deletes it, so whoever installs an interface has to
// replace it or set null before destroying it.
CAudioEditActionUIInterface* sInterface = nullptr;

// The cancels that wait for the next pass, by their user data. Main thread only.
std::multimap<void*, FAudioEditActionCompletionProc>& sPendingCancels()
{
    // Built on first use, so it does not depend on the order in which other files' globals are
    // initialised. It is a multimap because one user data may have several cancels waiting.
    static std::multimap<void*, FAudioEditActionCompletionProc> sPending;
    return sPending;
}

void sDeliverCancel(UInt64 value)
{
    // The timer carries nothing but the user data as an integer, so the completion has to be
    // looked up. Each firing answers one entry: two cancels queued for the same user data start
    // two timers, and each of them takes one.
    auto* userData = reinterpret_cast<void*>(value);
    auto found = sPendingCancels().find(userData);
    // Finding nothing is a normal end: forgetRequests removes the entry but leaves the timer
    // running.
    if (found == sPendingCancels().end())
        return;
    FAudioEditActionCompletionProc completion = found->second;
    // Erased before the call, with the procedure copied out first, because the completion may
    // queue a new cancel under the same key or free the object behind the user data.
    sPendingCancels().erase(found);
    completion(userData, 1);
}

void sUpdate(SAudioEditActionUIInfo* info, EAudioEditViewUpdate update, const CTimeInfo* start = nullptr,
             const CTimeInfo* duration = nullptr, CEditMediaFile* file = nullptr)
{
    // An update has no completion, so nobody is left waiting when it is dropped. Sample changes
    // bring start and duration, the two calls that set a media file bring only the file, and the
    // metadata and view window changes leave all three null.
    if (sInterface != nullptr)
        sInterface->updateViews(info, update, start, duration, file);
}

} // namespace

void CAudioEditActionUI::setInterface(CAudioEditActionUIInterface* interface)
{
    sInterface = interface;
}

void CAudioEditActionUI::showProgressSheet(SAudioEditActionUIInfo* info, const SAudioEditActionProgressUIInfo& progress)
{
    // Unlike a request, a progress sheet gets no cancel answer when there is no interface;
    // otherwise headless work would be stopped by its own progress display.
    if (sInterface == nullptr)
        return;
    // Stored before the sheet is shown, so the cancel procedure is already in place if the
    // interface looks for it during the call.
    if (info != nullptr) {
        info->mProgressCancelProc = progress.mCancelProc;
        info->mProgressCancelProcUserData = progress.mUserData;
    }
    sInterface->showProgressSheet(info, progress);
}

void CAudioEditActionUI::hideProgressSheet(SAudioEditActionUIInfo* info)
{
    if (sInterface != nullptr)
        sInterface->hideProgressSheet(info);
}

void CAudioEditActionUI::updateOverviewSamplesAdded(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                                    const CTimeInfo& duration)
{
    // The times are passed by address and belong to the caller, so an interface that puts off its
    // redraw has to copy them before it returns.
    sUpdate(info, EAudioEditViewUpdate::kOverviewSamplesAdded, &start, &duration);
}

void CAudioEditActionUI::updateOverviewSamplesRemoved(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                                      const CTimeInfo& duration)
{
    sUpdate(info, EAudioEditViewUpdate::kOverviewSamplesRemoved, &start, &duration);
}

void CAudioEditActionUI::updateOverviewSamplesChanged(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                                      const CTimeInfo& duration)
{
    sUpdate(info, EAudioEditViewUpdate::kOverviewSamplesChanged, &start, &duration);
}

void CAudioEditActionUI::updateOverviewMediaFileMetadataChanged(SAudioEditActionUIInfo* info)
{
    sUpdate(info, EAudioEditViewUpdate::kOverviewMetadataChanged);
}

void CAudioEditActionUI::setOverviewEditMediaFile(SAudioEditActionUIInfo* info, CEditMediaFile* file)
{
    sUpdate(info, EAudioEditViewUpdate::kOverviewEditMediaFile, nullptr, nullptr, file);
}

void CAudioEditActionUI::updateWaveformSamplesAdded(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                                    const CTimeInfo& duration)
{
    sUpdate(info, EAudioEditViewUpdate::kWaveformSamplesAdded, &start, &duration);
}

void CAudioEditActionUI::updateWaveformSamplesRemoved(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                                      const CTimeInfo& duration)
{
    sUpdate(info, EAudioEditViewUpdate::kWaveformSamplesRemoved, &start, &duration);
}

void CAudioEditActionUI::updateWaveformSamplesChanged(SAudioEditActionUIInfo* info, const CTimeInfo& start,
                                                      const CTimeInfo& duration)
{
    sUpdate(info, EAudioEditViewUpdate::kWaveformSamplesChanged, &start, &duration);
}

void CAudioEditActionUI::updateWaveformMediaFileMetadataChanged(SAudioEditActionUIInfo* info)
{
    sUpdate(info, EAudioEditViewUpdate::kWaveformMetadataChanged);
}

void CAudioEditActionUI::updateWaveformViewWindowChanged(SAudioEditActionUIInfo* info)
{
    sUpdate(info, EAudioEditViewUpdate::kWaveformViewWindowChanged);
}

void CAudioEditActionUI::setWaveformEditMediaFile(SAudioEditActionUIInfo* info, CEditMediaFile* file)
{
    sUpdate(info, EAudioEditViewUpdate::kWaveformEditMediaFile, nullptr, nullptr, file);
}

namespace {

// Every request with an answer: the info keeps its completion; headless, the user cancels (answer 1, also the first
// button of a prompt) on the next pass.
void sRequest(SAudioEditActionUIInfo* info, FAudioEditActionCompletionProc completion, void* userData,
              const std::function<void(CAudioEditActionUIInterface&)>& show)
{
    // Stored before the interface is called, so the info is complete even if the answer comes from
    // within that call. There is one slot: a later request with the same info replaces the
    // completion of the earlier one. With a null info the completion travels only in the
    // arguments.
    if (info != nullptr) {
        info->mCompletionProc = completion;
        info->mCompletionProcUserData = userData;
    }
    if (sInterface != nullptr) {
        // Runs before sRequest returns, which is what lets the callers' lambdas capture their
        // arguments by reference. Keeping the function for later would leave those references
        // dangling.
        show(*sInterface);
        return;
    }
    // Queued rather than called here, so the action can return from its request before its
    // completion runs.
    CAudioEditActionUI::answerCancelledOnNextPass(completion, userData);
}

// A chooser's request: the info also keeps what it fills.
void sChooserRequest(SAudioEditActionUIInfo* info, CFileX* file, CFolderX* folder,
                     FAudioEditActionCompletionProc completion, void* userData,
                     const std::function<void(CAudioEditActionUIInterface&)>& show)
{
    // Both slots are written each time, so a request for a file clears the folder left by an
    // earlier one, and the reverse. Requests that go straight to sRequest leave the two slots as
    // they were.
    if (info != nullptr) {
        info->mOutputFile = file;
        info->mOutputFolder = folder;
    }
    sRequest(info, completion, userData, show);
}

// Every request record carries its completion procedure and user data; the window gets the record itself.
template <typename TRequest>
void sShowRequestSheet(SAudioEditActionUIInfo* info, const CString& unit, const TRequest& request)
{
    sRequest(info, request.mCompletionProc, request.mUserData, [&](CAudioEditActionUIInterface& interface) {
        // The record is wrapped by address and not copied, so it has to live as long as the window
        // reads it. A new kind of record also needs SAudioEditActionSheetRequest to accept a
        // pointer to its type.
        interface.showRequestSheet(info, unit, SAudioEditActionSheetRequest(&request), request.mCompletionProc,
                                   request.mUserData);
    });
}

} // namespace

void CAudioEditActionUI::showSheet(SAudioEditActionUIInfo* info, const CString& unit,
                                   FAudioEditActionCompletionProc completion, void* userData)
{
    // For sheets without a record: the window learns only the unit name and whom to answer.
    sRequest(info, completion, userData, [&](CAudioEditActionUIInterface& interface) {
        interface.showSheet(info, unit, completion, userData);
    });
}

void CAudioEditActionUI::showFileFormatSheet(SAudioEditActionUIInfo* info,
                                             const SAudioEditActionFileFormatUIInfo& request)
{
    sRequest(info, request.mCompletionProc, request.mUserData, [&](CAudioEditActionUIInterface& interface) {
        interface.showFileFormatSheet(info, request);
    });
}

void CAudioEditActionUI::showChooser(SAudioEditActionUIInfo* info, const CString& unit, CFileX* file,
                                     CFolderX* folder, FAudioEditActionCompletionProc completion, void* userData)
{
    sChooserRequest(info, file, folder, completion, userData, [&](CAudioEditActionUIInterface& interface) {
        interface.showChooser(info, unit, file, folder, completion, userData);
    });
}

void CAudioEditActionUI::showPrompt(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                                    const CString& names, FAudioEditActionCompletionProc completion, void* userData)
{
    // Since a headless prompt is answered with 1, its first button is the choice an unattended run
    // makes; keep that in mind when ordering buttons.
    sRequest(info, completion, userData, [&](CAudioEditActionUIInterface& interface) {
        interface.showPrompt(info, table, key, names, completion, userData);
    });
}

void CAudioEditActionUI::forgetRequests(void* userData)
{
    // Removes every cancel waiting under this user data, not just one. Timers already started
    // still fire, and sDeliverCancel returns when it finds no entry.
    sPendingCancels().erase(userData);
}

void CAudioEditActionUI::answerCancelledOnNextPass(FAudioEditActionCompletionProc completion, void* userData)
{
    // The entry goes in before the timer starts, because the timer brings back only the key and
    // the completion must be there to be found. The pointer is cast to an integer here and cast
    // back on delivery.
    sPendingCancels().emplace(userData, completion);
    COneShotTimer::sFireOnce(sDeliverCancel, reinterpret_cast<UInt64>(userData), 0.0);
}

void CAudioEditActionUI::logAlert(const CString& table, const CString& key, const CString& names)
{
    // A line starts with the table and the key, as in "AudioEditActionImportFileUI cantOpenFile:
    // ", and ends with the text that getValueText makes of the names.
    CLogServices::logWarningText(table + CString(" ") + key + CString(": ") + CLogServices::getValueText(names));
}

void CAudioEditActionUI::showAlert(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                                   const CString& names)
{
    // An alert only informs and has no completion, so the headless path has nothing to queue and
    // the log line is its whole effect.
    if (sInterface != nullptr) {
        sInterface->showAlert(info, table, key, names);
        return;
    }
    logAlert(table, key, names);
}

void CAudioEditActionImportAssetUI::showCantFindFileAlert(SAudioEditActionUIInfo* info, const CString& fileNames)
{
    CAudioEditActionUI::showAlert(info, CString("AudioEditActionImportAssetUI"), CString("cantFindFile"), fileNames);
}

void CAudioEditActionImportFileUI::showCantOpenFileAlert(SAudioEditActionUIInfo* info, const CString& fileName)
{
    CAudioEditActionUI::showAlert(info, CString("AudioEditActionImportFileUI"), CString("cantOpenFile"), fileName);
}

// MARK: Export

const CString CAudioEditActionExportUI::sTable("AudioEditActionExportUI");

void CAudioEditActionExportUI::showSavePanel(SAudioEditActionUIInfo* info, const SAudioEditActionExportUIInfo& request)
{
    // The proposed name is optional here: a null mNames proposes an empty one. The replace prompts
    // below have no such fallback.
    const CString& proposedName = (request.mNames != nullptr) ? *request.mNames : CString::mEmpty;
    // The panel fills a file, so the folder slot of the info is set to null.
    sChooserRequest(info, request.mFile, nullptr, request.mCompletionProc, request.mUserData,
                    [&](CAudioEditActionUIInterface& interface) {
                        interface.showSavePanel(info, sTable, request.mFile, proposedName, request.mCompletionProc,
                                                request.mUserData);
                    });
}

void CAudioEditActionExportUI::showNoExtensionSetDefinedAlert(SAudioEditActionUIInfo* info, UInt16 channelCount)
{
    // The channel count travels as text in the parameter that otherwise holds file names.
    CAudioEditActionUI::showAlert(info, sTable, CString("noExtensionSetDefined"), CString((UInt32) channelCount));
}

void CAudioEditActionExportUI::showOverwritingSourceFileAlert(SAudioEditActionUIInfo* info, const CString& fileName)
{
    CAudioEditActionUI::showAlert(info, sTable, CString("overwritingSourceFile"), fileName);
}

void CAudioEditActionExportUI::showOverwritingSourceFilesAlert(SAudioEditActionUIInfo* info,
                                                               const CString& fileNames)
{
    CAudioEditActionUI::showAlert(info, sTable, CString("overwritingSourceFiles"), fileNames);
}

void CAudioEditActionExportUI::showCantDeleteFileAlert(SAudioEditActionUIInfo* info, const CString& fileName)
{
    CAudioEditActionUI::showAlert(info, sTable, CString("cantDeleteFile"), fileName);
}

void CAudioEditActionExportUI::showReplacePrompt(SAudioEditActionUIInfo* info, const CString& key,
                                                 const SAudioEditActionExportUIInfo& request)
{
    // The four replace questions all end here and differ only in their key. mNames is dereferenced
    // without a test, so a request that reaches this point must have it set.
    CAudioEditActionUI::showPrompt(info, sTable, key, *request.mNames, request.mCompletionProc, request.mUserData);
}

void CAudioEditActionExportUI::showFileIsLockedAlert(SAudioEditActionUIInfo* info,
                                                     const SAudioEditActionExportUIInfo& request)
{
    // Called an alert, yet it expects an answer: the request's completion receives it, whereas
    // showCantDeleteFileAlert only informs.
    showReplacePrompt(info, CString("fileIsLocked"), request);
}

void CAudioEditActionExportUI::showFilesAreLockedAlert(SAudioEditActionUIInfo* info,
                                                       const SAudioEditActionExportUIInfo& request)
{
    // The caller picks the singular or the plural form; nothing here counts the names.
    showReplacePrompt(info, CString("filesAreLocked"), request);
}

void CAudioEditActionExportUI::showFileAlreadyExistsAlert(SAudioEditActionUIInfo* info,
                                                          const SAudioEditActionExportUIInfo& request)
{
    showReplacePrompt(info, CString("fileAlreadyExists"), request);
}

void CAudioEditActionExportUI::showFilesAlreadyExistAlert(SAudioEditActionUIInfo* info,
                                                          const SAudioEditActionExportUIInfo& request)
{
    showReplacePrompt(info, CString("filesAlreadyExist"), request);
}

// The regions sheet and the folder chooser share this unit name, so an interface tells them apart
// by the method called, showRequestSheet or showChooser.
const CString CAudioEditActionExportRegionsUI::sUnit("AudioEditActionExportRegionsUI");

void CAudioEditActionExportRegionsUI::showRegionsSheet(SAudioEditActionUIInfo* info,
                                                       const SAudioEditActionExportRegionsUIInfo& request)
{
    sShowRequestSheet(info, sUnit, request);
}

void CAudioEditActionExportRegionsUI::showChooseFolderPanel(SAudioEditActionUIInfo* info,
                                                            const SAudioEditActionExportRegionsUIInfo& request)
{
    CAudioEditActionUI::showChooser(info, sUnit, nullptr, request.mFolder, request.mCompletionProc,
                                    request.mUserData);
}

// MARK: Markup sheets

void CAudioEditActionFadePropertiesUI::showPropertiesSheet(SAudioEditActionUIInfo* info,
                                                           const SAudioEditActionFadePropertiesUIInfo& request)
{
    // The literal becomes a temporary CString that ends with this statement, so an interface that
    // needs the unit name later has to copy it.
    sShowRequestSheet(info, "AudioEditActionFadePropertiesUI", request);
}

void CAudioEditActionLoopPropertiesUI::showPropertiesSheet(SAudioEditActionUIInfo* info,
                                                           const SAudioEditActionLoopPropertiesUIInfo& request)
{
    sShowRequestSheet(info, "AudioEditActionLoopPropertiesUI", request);
}

void CAudioEditActionMarkerPropertiesUI::showPropertiesSheet(SAudioEditActionUIInfo* info,
                                                             const SAudioEditActionMarkerPropertiesUIInfo& request)
{
    sShowRequestSheet(info, "AudioEditActionMarkerPropertiesUI", request);
}

void CAudioEditActionRegionPropertiesUI::showPropertiesSheet(SAudioEditActionUIInfo* info,
                                                             const SAudioEditActionRegionPropertiesUIInfo& request)
{
    sShowRequestSheet(info, "AudioEditActionRegionPropertiesUI", request);
}

void CAudioEditActionAutoRegionUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                     const SAudioEditActionAutoRegionSettingsUIInfo& request)
{
    sShowRequestSheet(info, "AudioEditActionAutoRegionUI", request);
}

void CAudioEditActionAutoRegionUI::showResults(SAudioEditActionUIInfo* info, const CString& text)
{
    // Results need no answer, so they take the alert path, with the text in place of the names;
    // headless they end up in the log.
    CAudioEditActionUI::showAlert(info, CString("AudioEditActionAutoRegionUI"), CString("results"), text);
}

void CAudioEditActionMarkupUI::updateMediaFileMetadataChanged(SAudioEditActionUIInfo* info)
{
    // Markup is drawn in both views, so one call sends two updates, the overview's first. Sending
    // only one would leave the other view with the old metadata.
    CAudioEditActionUI::updateOverviewMediaFileMetadataChanged(info);
    CAudioEditActionUI::updateWaveformMediaFileMetadataChanged(info);
}

namespace {

// Drops the placeholders and keeps the values in their order, so the pairs for 44100 and 48000
// give "44100, 48000". The separator depends on whether any text has been collected yet, so the
// first value gets none and an empty list gives an empty string.
CString sJoinValues(const std::vector<std::pair<CString, CString>>& values)
{
    CString names;
    for (const auto& value : values)
        names += (names.isEmpty() ? CString() : CString(", ")) + value.second;
    return names;
}

const CString kPasteUITable("AudioEditActionPasteUI");

// A rate as the user reads it: whole hertz without decimals.
CString sRateText(Float32 rate)
{
    // %g keeps six significant digits and drops trailing zeros: 44100 gives "44100", 22050.5 gives
    // "22050.5" and 11025.25 gives "11025.2". Whole rates up to 999999 come out as plain digits.
    return CString::make("%g", (double) rate);
}

} // namespace

void CAudioEditActionUIInterface::showAlertWithValues(SAudioEditActionUIInfo* info, const CString& table,
                                                      const CString& key,
                                                      const std::vector<std::pair<CString, CString>>& values)
{
    // The base behaviour, for an interface that does not fill placeholders itself: the text loses
    // the link between a value and its place, and only the order of the pairs tells which is
    // which.
    showAlert(info, table, key, sJoinValues(values));
}

void CAudioEditActionPasteUI::showNotSameSampleRateAlert(SAudioEditActionUIInfo* info, Float32 fromSampleRate,
                                                         Float32 toSampleRate)
{
    // The source rate has to stay first, because the joined form shows the values without their
    // placeholders.
    std::vector<std::pair<CString, CString>> values{{CString("<FROMSAMPLERATE>"), sRateText(fromSampleRate)},
                                                    {CString("<TOSAMPLERATE>"), sRateText(toSampleRate)}};
    CString key("pasteNotSameSampleRate");
    if (sInterface != nullptr) {
        // Passes the pairs unjoined, so the interface can put each rate into its own place in the
        // text.
        sInterface->showAlertWithValues(info, kPasteUITable, key, values);
        return;
    }
    // Reached only without an interface, so showAlert logs it: 44100 into 48000 hands over the
    // names "44100, 48000".
    CAudioEditActionUI::showAlert(info, kPasteUITable, key, sJoinValues(values));
}

void CAudioEditActionPasteUI::showLengthTooLongAlert(SAudioEditActionUIInfo* info,
                                                     FAudioEditActionCompletionProc completion, void* userData)
{
    // Called an alert, but the paste waits for an answer, so it goes out as a sheet. Table and key
    // are joined with a dot to form the unit, "AudioEditActionPasteUI.pasteLengthTooLong", which
    // keeps it distinct from the too short question.
    CAudioEditActionUI::showSheet(info, kPasteUITable + CString(".pasteLengthTooLong"), completion, userData);
}

void CAudioEditActionPasteUI::showLengthTooShortAlert(SAudioEditActionUIInfo* info,
                                                      FAudioEditActionCompletionProc completion, void* userData)
{
    CAudioEditActionUI::showSheet(info, kPasteUITable + CString(".pasteLengthTooShort"), completion, userData);
}

// Does nothing, so an interface that keeps no state from a load need not supply its own.
void CAudioEditActionUIInterface::updateUIFromLoad(SAudioEditActionUIInfo*, CEditMediaFile*, CAudioDisplaySettings*,
                                                   bool, bool, const CDictionaryX*)
{
}

void CAudioEditActionLoadUI::updateUIFromLoad(SAudioEditActionUIInfo* info, CEditMediaFile* file,
                                              CAudioDisplaySettings* displaySettings, bool displayMoviePreview,
                                              bool displayWaveformOverview, const CDictionaryX* waveformViewSettings)
{
    // Nobody waits for this either, so it is skipped without an interface. The pointers are handed
    // on untested.
    if (sInterface != nullptr)
        sInterface->updateUIFromLoad(info, file, displaySettings, displayMoviePreview, displayWaveformOverview,
                                     waveformViewSettings);
}

// MARK: Processing sheets

namespace {

const CString kApplyPluginUnit("AudioEditActionApplyPluginUI");

} // namespace

SError CAudioEditActionUIInterface::showPluginSettingsSheet(SAudioEditActionUIInfo* info,
                                                            const SAudioEditActionApplyPluginUIInfo& request)
{
    // The base behaviour, for an interface without a plug-in window of its own: a plain sheet that
    // receives only the completion and the user data, not the rest of the request.
    showSheet(info, kApplyPluginUnit, request.mCompletionProc, request.mUserData);
    return kNoError;
}

void CAudioEditActionApplyGainUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                    const SAudioEditActionApplyGainSettingsUIInfo& request)
{
    // The record type is deduced from the argument, so the unit name is the only thing spelled out
    // here. The compiler does not check it against the names the interface knows.
    sShowRequestSheet(info, "AudioEditActionApplyGainUI", request);
}

SError CAudioEditActionApplyPluginUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                        const SAudioEditActionApplyPluginUIInfo& request)
{
    // The only settings sheet that can report an error, and only the interface can produce one.
    // This path does not go through sRequest, so the completion is taken from the request and the
    // info's slots stay as they were.
    if (sInterface != nullptr)
        return sInterface->showPluginSettingsSheet(info, request);
    // Headless, the call itself succeeds and the cancel arrives later through the completion, so
    // kNoError does not mean that the settings were confirmed.
    CAudioEditActionUI::showSheet(info, kApplyPluginUnit, request.mCompletionProc, request.mUserData);
    return kNoError;
}

void CAudioEditActionNormalizeUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                    const SAudioEditActionNormalizeSettingsUIInfo& request)
{
    sShowRequestSheet(info, "AudioEditActionNormalizeUI", request);
}

void CAudioEditActionRemoveDCOffsetUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                         const SAudioEditActionRemoveDCOffsetSettingsUIInfo& request)
{
    sShowRequestSheet(info, "AudioEditActionRemoveDCOffsetUI", request);
}

// MARK: Format, reshape and scan sheets

namespace {

void sShowFileMediaInfoSheet(SAudioEditActionUIInfo* info, const char* unit,
                             const SAudioEditActionFileMediaInfoSettingsUIInfo& request)
{
    // Shared by the three sheets whose setting is a file media info. The window gets that field
    // instead of the whole record, so these go through showFileMediaInfoSheet and need no record
    // type of their own in SAudioEditActionSheetRequest.
    sRequest(info, request.mCompletionProc, request.mUserData, [&](CAudioEditActionUIInterface& interface) {
        interface.showFileMediaInfoSheet(info, CString(unit), request.mFileMediaInfo, request.mCompletionProc,
                                         request.mUserData);
    });
}

} // namespace

void CAudioEditActionAddRemoveChannelsUI::showSettingsSheet(
        SAudioEditActionUIInfo* info, const SAudioEditActionAddRemoveChannelsSettingsUIInfo& request)
{
    sShowFileMediaInfoSheet(info, "AudioEditActionAddRemoveChannelsUI", request);
}

void CAudioEditActionChangeSampleRateUI::showSettingsSheet(
        SAudioEditActionUIInfo* info, const SAudioEditActionChangeSampleRateSettingsUIInfo& request)
{
    sShowFileMediaInfoSheet(info, "AudioEditActionChangeSampleRateUI", request);
}

void CAudioEditActionResampleUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                   const SAudioEditActionResampleSettingsUIInfo& request)
{
    // Resampling and changing the sample rate pass the same kind of data, so the unit name alone
    // tells the window which of the two it serves.
    sShowFileMediaInfoSheet(info, "AudioEditActionResampleUI", request);
}

void CAudioEditActionInsertSilenceUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                        const SAudioEditActionInsertSilenceSettingsUIInfo& request)
{
    sShowRequestSheet(info, "AudioEditActionInsertSilenceUI", request);
}

void CAudioEditActionAutoTrimUI::showSettingsSheet(SAudioEditActionUIInfo* info,
                                                   const SAudioEditActionAutoTrimSettingsUIInfo& request)
{
    // Without an interface the settings are never confirmed: the completion gets 1 on the next
    // pass, as for the other record sheets.
    sShowRequestSheet(info, "AudioEditActionAutoTrimUI", request);
}
