#include "CAudioEditActionUI.h"

#include "CLogServices.h"
#include "COneShotTimer.h"

#include <map>

namespace {

CAudioEditActionUIInterface* sInterface = nullptr;

// The cancels that wait for the next pass, by their user data. Main thread only.
std::multimap<void*, FAudioEditActionCompletionProc>& sPendingCancels()
{
    static std::multimap<void*, FAudioEditActionCompletionProc> sPending;
    return sPending;
}

void sDeliverCancel(UInt64 value)
{
    auto* userData = reinterpret_cast<void*>(value);
    auto found = sPendingCancels().find(userData);
    if (found == sPendingCancels().end())
        return;
    FAudioEditActionCompletionProc completion = found->second;
    sPendingCancels().erase(found);
    completion(userData, 1);
}

void sUpdate(SAudioEditActionUIInfo* info, EAudioEditViewUpdate update, const CTimeInfo* start = nullptr,
             const CTimeInfo* duration = nullptr, CEditMediaFile* file = nullptr)
{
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
    if (sInterface == nullptr)
        return;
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

void CAudioEditActionUI::showSheet(SAudioEditActionUIInfo* info, const CString& unit,
                                   FAudioEditActionCompletionProc completion, void* userData)
{
    if (info != nullptr) {
        info->mCompletionProc = completion;
        info->mCompletionProcUserData = userData;
    }
    if (sInterface != nullptr) {
        sInterface->showSheet(info, unit, completion, userData);
        return;
    }
    sPendingCancels().emplace(userData, completion);
    COneShotTimer::sFireOnce(sDeliverCancel, reinterpret_cast<UInt64>(userData), 0.0);
}

void CAudioEditActionUI::forgetRequests(void* userData)
{
    sPendingCancels().erase(userData);
}

void CAudioEditActionUI::showAlert(SAudioEditActionUIInfo* info, const CString& table, const CString& key,
                                   const CString& names)
{
    if (sInterface != nullptr) {
        sInterface->showAlert(info, table, key, names);
        return;
    }
    CLogServices::logWarningText(table + CString(" ") + key + CString(": ") + CLogServices::getValueText(names));
}

void CAudioEditActionImportAssetUI::showCantFindFileAlert(SAudioEditActionUIInfo* info, const CString& fileNames)
{
    CAudioEditActionUI::showAlert(info, CString("AudioEditActionImportAssetUI"), CString("cantFindFile"), fileNames);
}

void CAudioEditActionImportFileUI::showCantOpenFileAlert(SAudioEditActionUIInfo* info, const CString& fileName)
{
    CAudioEditActionUI::showAlert(info, CString("AudioEditActionImportFileUI"), CString("cantOpenFile"), fileName);
}

namespace {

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
    return CString::make("%g", (double) rate);
}

} // namespace

void CAudioEditActionUIInterface::showAlertWithValues(SAudioEditActionUIInfo* info, const CString& table,
                                                      const CString& key,
                                                      const std::vector<std::pair<CString, CString>>& values)
{
    showAlert(info, table, key, sJoinValues(values));
}

void CAudioEditActionPasteUI::showNotSameSampleRateAlert(SAudioEditActionUIInfo* info, Float32 fromSampleRate,
                                                         Float32 toSampleRate)
{
    std::vector<std::pair<CString, CString>> values{{CString("<FROMSAMPLERATE>"), sRateText(fromSampleRate)},
                                                    {CString("<TOSAMPLERATE>"), sRateText(toSampleRate)}};
    CString key("pasteNotSameSampleRate");
    if (sInterface != nullptr) {
        sInterface->showAlertWithValues(info, kPasteUITable, key, values);
        return;
    }
    CAudioEditActionUI::showAlert(info, kPasteUITable, key, sJoinValues(values));
}

void CAudioEditActionPasteUI::showLengthTooLongAlert(SAudioEditActionUIInfo* info,
                                                     FAudioEditActionCompletionProc completion, void* userData)
{
    CAudioEditActionUI::showSheet(info, kPasteUITable + CString(".pasteLengthTooLong"), completion, userData);
}

void CAudioEditActionPasteUI::showLengthTooShortAlert(SAudioEditActionUIInfo* info,
                                                      FAudioEditActionCompletionProc completion, void* userData)
{
    CAudioEditActionUI::showSheet(info, kPasteUITable + CString(".pasteLengthTooShort"), completion, userData);
}

void CAudioEditActionUIInterface::updateUIFromLoad(SAudioEditActionUIInfo*, CEditMediaFile*, CAudioDisplaySettings*,
                                                   bool, bool, const CDictionaryX*)
{
}

void CAudioEditActionLoadUI::updateUIFromLoad(SAudioEditActionUIInfo* info, CEditMediaFile* file,
                                              CAudioDisplaySettings* displaySettings, bool displayMoviePreview,
                                              bool displayWaveformOverview, const CDictionaryX* waveformViewSettings)
{
    if (sInterface != nullptr)
        sInterface->updateUIFromLoad(info, file, displaySettings, displayMoviePreview, displayWaveformOverview,
                                     waveformViewSettings);
}
