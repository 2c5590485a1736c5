// The delegate's convert and editor windows: made from documents, files, assets, copied audio or the clipboard,
// found again for a document or an asset, and the session documents the router opens.

#include "QFAppDelegate.h"
#include "QFAppDelegateInternals.h"

#include "Audio Convert/AudioConvertWindowController.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "CAudioConvertSession.h"
#include "CAudioEditSession.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CSearchSession.h"
#include "NSAlertAdditions.h"
#include "QFWindow.h"
#include "Search/SearchWindowController.h"

#include <algorithm>

namespace {

// The codec of tracks protected by digital-rights management, which the editor cannot read.
constexpr UInt32 kProtectedCodecType = 'drms';

bool sIsProtected(const CMediaAsset& asset)
{
    // A damaged database may hold an asset without files: nothing to protect, and the editor reports it missing.
    if (asset.getFileMediaInfoCount() == 0)
        return false;
    const CFileMediaInfo* first = asset.getFileMediaInfoAtIndex(0);
    return (first->getAudioTrackMediaInfoCount() > 0) &&
           (first->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == kProtectedCodecType);
}

void sShowProtectedAlert(const CMediaAsset& asset)
{
    NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
            SAlertRequest::kStyleInformational, CString(QFAppDelegate::kStringsTable), std::string(),
            CString("cannotEditDRMProtectedMediaAssetMessageText"), CString("cannotEditDRMProtectedMediaAssetInfoText"),
            CString("cannotEditDRMProtectedMediaAssetButtonTitles"), TOptional<CString>(),
            {{CString("<FILENAMES>"), asset.getFilenamesAsString()}}, nullptr);
}

void sBringToFront(SessionWindowController& controller)
{
    controller.getWindow().raise();
    controller.getWindow().activateWindow();
}

std::shared_ptr<AudioEditWindowController> sMakeAudioEditWindowController(
        std::unique_ptr<CAudioEditSession> session, SError* outReadSessionFromFileError)
{
    return AudioEditWindowController::audioEditWindowController(AudioEditWindowController::kNibName,
            std::move(session), outReadSessionFromFileError);
}

} // namespace

std::shared_ptr<AudioConvertWindowController> QFAppDelegate::createAudioConvertWindowControllerWithFileOrNil(
        const CFileX* file)
{
    auto session = (file != nullptr) ? std::make_unique<CAudioConvertSession>(*file)
                                     : std::make_unique<CAudioConvertSession>();
    SError error = kNoError;
    std::shared_ptr<AudioConvertWindowController> controller =
            AudioConvertWindowController::audioConvertWindowController(AudioConvertWindowController::kNibName,
                                                                       std::move(session), &error);
    if (controller != nullptr)
        controller->setAudioConvertDelegate(this);
    return keepSessionWindowIfRead(controller, error) ? controller : nullptr;
}

std::shared_ptr<AudioEditWindowController> QFAppDelegate::createAudioEditWindowControllerWithFileOrNil(
        const CFileX* file, bool isSavedSessionFile)
{
    auto session = (file != nullptr) ? std::make_unique<CAudioEditSession>(*file, isSavedSessionFile)
                                     : std::make_unique<CAudioEditSession>();
    SError error = kNoError;
    std::shared_ptr<AudioEditWindowController> controller = sMakeAudioEditWindowController(std::move(session), &error);
    if (controller != nullptr)
        controller->setAudioEditDelegate(this);
    return keepSessionWindowIfRead(controller, error) ? controller : nullptr;
}

std::shared_ptr<AudioEditWindowController> QFAppDelegate::showAndKeepAudioEditWindow(
        std::shared_ptr<AudioEditWindowController> controller)
{
    if (controller == nullptr)
        return nullptr;
    controller->setAudioEditDelegate(this);
    showAndKeepSessionWindow(controller);
    return controller;
}

std::shared_ptr<AudioEditWindowController> QFAppDelegate::createAudioEditWindowControllerWithMediaAsset(
        CMediaAsset* asset)
{
    return showAndKeepAudioEditWindow(
            sMakeAudioEditWindowController(std::make_unique<CAudioEditSession>(asset), nullptr));
}

void QFAppDelegate::audioEditWindowControllerCreateAudioEditSessionWithData(AudioEditWindowController&,
                                                                            const CData& data)
{
    showAndKeepAudioEditWindow(sMakeAudioEditWindowController(std::make_unique<CAudioEditSession>(data), nullptr));
}

void QFAppDelegate::createNewAudioEditSession()
{
    createAudioEditWindowControllerWithFileOrNil(nullptr, false);
}

void QFAppDelegate::createNewAudioEditSessionFromPasteboard()
{
    showAndKeepAudioEditWindow(sMakeAudioEditWindowController(std::make_unique<CAudioEditSession>(true), nullptr));
}

std::shared_ptr<SessionWindowController> QFAppDelegate::sessionWindowControllerForSessionFile(
        const CFileX& file) const
{
    const std::vector<std::shared_ptr<SessionWindowController>>& controllers = getSessionWindowControllers();
    auto found = std::find_if(controllers.begin(), controllers.end(),
            [&file](const auto& controller) { return controller->getSession().getFile() == file; });
    return (found != controllers.end()) ? *found : nullptr;
}

std::shared_ptr<AudioEditWindowController> QFAppDelegate::audioEditWindowControllerForMediaAsset(
        const CMediaAsset* asset) const
{
    for (const std::shared_ptr<SessionWindowController>& controller : getSessionWindowControllers()) {
        auto editor = std::dynamic_pointer_cast<AudioEditWindowController>(controller);
        if ((editor != nullptr) && editor->getAudioEditSession().isEditingMediaAsset(asset))
            return editor;
    }
    return nullptr;
}

bool QFAppDelegate::openMediaAssetsInWaveformEditor(const CMediaAssetArray& mediaAssets)
{
    bool isShown = false;
    for (UInt32 index = 0; index < mediaAssets.getCount(); index++) {
        CMediaAsset* asset = mediaAssets.getItemAt(index);
        if (asset->getAvailability() != CMediaAsset::kAvailabilityPresent)
            continue;
        std::shared_ptr<AudioEditWindowController> controller = audioEditWindowControllerForMediaAsset(asset);
        if (controller == nullptr) {
            if (sIsProtected(*asset)) {
                sShowProtectedAlert(*asset);
                continue;
            }
            controller = createAudioEditWindowControllerWithMediaAsset(asset);
            if (controller == nullptr)
                continue;
        }
        controller->getWindow().raise();
        isShown = true;
    }
    return isShown;
}

bool QFAppDelegate::searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController&,
                                                                         const CMediaAssetArray& mediaAssets)
{
    return openMediaAssetsInWaveformEditor(mediaAssets);
}

bool QFAppDelegate::audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(AudioConvertWindowController&,
                                                                               const CMediaAssetArray& mediaAssets)
{
    return openMediaAssetsInWaveformEditor(mediaAssets);
}

void QFAppDelegate::audioConvertWindowControllerReceivedURLs(AudioConvertWindowController& controller,
                                                             const std::vector<QUrl>& urls)
{
    std::vector<std::string> paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    performAction(kActionImportToExistingConvertSession, paths, {}, {}, &controller);
}

bool QFAppDelegate::openSessionDocument(const CFileX& file, const std::string& path)
{
    std::shared_ptr<SessionWindowController> controller = sessionWindowControllerForSessionFile(file);
    if (controller == nullptr) {
        CString extension = sGetPathExtension(path);
        if (CSearchSession::isSessionFileExtension(extension))
            controller = createSearchWindowControllerWithFileOrNil(&file);
        else if (CAudioEditSession::isSessionFileExtension(extension))
            controller = createAudioEditWindowControllerWithFileOrNil(&file, true);
        else if (CAudioConvertSession::isSessionFileExtension(extension))
            controller = createAudioConvertWindowControllerWithFileOrNil(&file);
        else
            return false;
    }
    // A document that could not be read has no window to show.
    if (controller != nullptr)
        sBringToFront(*controller);
    return true;
}

std::shared_ptr<AudioConvertWindowController> QFAppDelegate::audioConvertWindowControllerForAction(UInt32 action,
        AudioConvertWindowController* given)
{
    bool takesLatest = (given == nullptr) && (action == kActionImportToExistingConvertSession);
    const std::vector<std::shared_ptr<SessionWindowController>>& controllers = getSessionWindowControllers();
    for (auto kept = controllers.rbegin(); kept != controllers.rend(); ++kept) {
        auto converter = std::dynamic_pointer_cast<AudioConvertWindowController>(*kept);
        if ((converter != nullptr) && (takesLatest || (converter.get() == given)))
            return converter;
    }
    return createAudioConvertWindowControllerWithFileOrNil(nullptr);
}
