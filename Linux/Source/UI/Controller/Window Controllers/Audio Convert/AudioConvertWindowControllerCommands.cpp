// The convert window's commands, keys, drops and the messages of its views and jobs.

#include "AudioConvertWindowController.h"
#include "AudioConvertWindowControllerDelegate.h"

#include "CAudioConvertSession.h"
#include "CAudioDisplaySettings.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "LocalizedFormat.h"
#include "MediaAssetPlayerAnalysisProgressWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "Metadata Import/MetadataImporterController.h"
#include "NSAlertAdditions.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFWindow.h"
#include "RegionSpotterProgressWindow.h"
#include "RegionSpotterUI.h"
#include "RegionSpotterUIController.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QAction>
#include <QMimeData>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Delete keys are matched by character or by key code; the forward delete key has one of each
// here, so either is enough for sIsDeleteKey.
constexpr UInt32 kBackspaceCharacter = 8;
constexpr UInt32 kDeleteCharacter = 127;
constexpr UInt32 kForwardDeleteCharacter = 0xF728;
constexpr UInt16 kForwardDeleteKeyCode = 117;

// The first character of a UTF-8 text; 0 for none.
UInt32 sFirstCharacter(const std::string& text)
{
    // Decoding to UCS-4 first makes a character outside the basic plane come back as one code
    // point instead of half a surrogate pair. An empty text gives 0, which equals none of the
    // delete characters.
    QString characters = QString::fromUtf8(text.c_str());
    return characters.isEmpty() ? 0 : characters.toUcs4().value(0);
}

// The two key code tests catch a press that arrives without usable text: its character is then 0
// and only the code can identify it.
bool sIsDeleteKey(const SKeyEvent& event)
{
    UInt32 character = sFirstCharacter(event.mCharactersIgnoringModifiers);
    return (character == kBackspaceCharacter) || (character == kDeleteCharacter) ||
           (character == kForwardDeleteCharacter) || (event.mKeyCode == KeyMap::kDeleteKeyCode) ||
           (event.mKeyCode == kForwardDeleteKeyCode);
}

// Present, with a file to show.
bool sIsRevealable(const CMediaAsset& asset)
{
    return (asset.getAvailability() == CMediaAsset::kAvailabilityPresent) && (asset.getFileMediaInfoCount() > 0);
}

CFileX sFileAt(const std::string& path)
{
    // The path's own bytes reach the file system, whatever their text.
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

using Command = void (AudioConvertWindowController::*)();

// The one table of the window's own commands. performAction, respondsToAction and isActionEnabled
// all look names up here, so a new entry is at once callable, recognised and routed to
// isCommandEnabled, where it counts as enabled unless it gets a case of its own.
const std::map<QString, Command>& sCommands()
{
    // Built on the first call and returned by reference afterwards, so the iterators performAction
    // compares come from the same map.
    static const std::map<QString, Command> sMap = {
            {"importFilesFolders", &AudioConvertWindowController::importFilesFolders},
            {"importMetadata", &AudioConvertWindowController::importMetadata},
            {"process", &AudioConvertWindowController::process},
            {"removeAssetsFromSession", &AudioConvertWindowController::removeAssetsFromSession},
            {"revealInFinder", &AudioConvertWindowController::revealInFinder},
            {"openInWaveformEditor", &AudioConvertWindowController::openInWaveformEditor},
            {"exportAssetListAsCSV", &AudioConvertWindowController::exportAssetListAsCSV},
            {"importPause", &AudioConvertWindowController::importPause},
            {"importResume", &AudioConvertWindowController::importResume},
            {"importStop", &AudioConvertWindowController::importStop},
            {"processPause", &AudioConvertWindowController::processPause},
            {"processResume", &AudioConvertWindowController::processResume},
            {"processStop", &AudioConvertWindowController::processStop},
            {"spotRegionPause", &AudioConvertWindowController::spotRegionPause},
            {"spotRegionResume", &AudioConvertWindowController::spotRegionResume},
            {"spotRegionStop", &AudioConvertWindowController::spotRegionStop},
            {"playbackAnalysisPause", &AudioConvertWindowController::playbackAnalysisPause},
            {"playbackAnalysisResume", &AudioConvertWindowController::playbackAnalysisResume},
            {"playbackAnalysisStop", &AudioConvertWindowController::playbackAnalysisStop},
    };
    return sMap;
}

} // namespace

// The table is searched first, so a name listed there hides a base class action of the same name.
// The result says that the name was handled, not that the command did something: "process" with no
// assets returns true as well.
bool AudioConvertWindowController::performAction(const QString& action)
{
    auto found = sCommands().find(action);
    if (found == sCommands().end())
        return SessionWindowController::performAction(action);
    (this->*(found->second))();
    return true;
}

bool AudioConvertWindowController::respondsToAction(const QString& action) const
{
    return (sCommands().count(action) != 0) || SessionWindowController::respondsToAction(action);
}

bool AudioConvertWindowController::validateMenuItem(QAction& item)
{
    // The item is recognised by its object name. The export writes the whole list, so the test
    // counts all assets and not the selected ones.
    if (item.objectName() == QStringLiteral("exportAssetListAsCSV"))
        return mMediaAssetsOutlineView->allMediaAssets().getCount() > 0;
    return SessionWindowController::validateMenuItem(item);
}

bool AudioConvertWindowController::isActionEnabled(const QString& action, QAction& menuItem)
{
    // For a name in the table the base class is not asked, and the menu item plays no part in the
    // answer.
    if (sCommands().count(action) != 0)
        return isCommandEnabled(action);
    return SessionWindowController::isActionEnabled(action, menuItem);
}

bool AudioConvertWindowController::isCommandEnabled(const QString& action)
{
    // The file panel is opened on this window, so the command is off while another sheet occupies
    // it.
    if (action == QStringLiteral("importFilesFolders"))
        return !WindowSheets::hasSheet(&getWindow());
    if (action == QStringLiteral("importMetadata"))
        return getAudioConvertSession().getLibraries().getCount() > 0;
    if (action == QStringLiteral("removeAssetsFromSession"))
        return mMediaAssetsOutlineView->selectedMediaAssets().getCount() > 0;
    if (action == QStringLiteral("revealInFinder"))
        return isRevealAvailable();
    // Commands without a case are enabled and have to cope with having nothing to do themselves,
    // as process does by returning on an empty array.
    return true;
}

bool AudioConvertWindowController::isRevealAvailable() const
{
    // One revealable asset is enough. With three selected and only the second present with a file,
    // the loop returns true at index 1, and revealInFinder later skips the other two.
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    for (UInt32 i = 0; i < selected.getCount(); i++) {
        if (sIsRevealable(*selected.getItemAt(i)))
            return true;
    }
    return false;
}

void AudioConvertWindowController::importFilesFolders()
{
    SFilePanelRequest request;
    request.mTitle = "Select File(s) and Folder(s)";
    request.mPrompt = "Choose";
    request.mCanChooseFolders = true;
    request.mCanChooseFiles = true;
    request.mAllowsMultipleSelection = true;
    // The panel answers through a callback, by which time the window may be closed. A weak pointer
    // neither keeps the controller alive nor leaves the callback with a dangling one; it has the
    // base type, hence the cast after the lock.
    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    FilePanels::getCurrent().beginOpenPanel(request, &getWindow(),
            [weakThis](bool isOK, const std::vector<std::string>& paths) {
                auto controller = std::static_pointer_cast<AudioConvertWindowController>(weakThis.lock());
                // The delegate is looked up when the answer arrives, not when the panel opens,
                // because it is not owned and can be replaced or cleared in between.
                if (!isOK || (controller == nullptr) || (controller->mAudioConvertDelegate == nullptr))
                    return;
                std::vector<QUrl> urls;
                for (const std::string& path : paths)
                    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
                // Chosen files take the same delegate call as dropped ones in
                // performDragOperation, so both ways of importing share what follows.
                controller->mAudioConvertDelegate->audioConvertWindowControllerReceivedURLs(*controller, urls);
            });
}

void AudioConvertWindowController::importMetadata()
{
    // Created at the first use and kept for later ones. The delegate must be set before the import
    // begins, since the result comes back through
    // metadataImporterControllerFinishedWithModifiedMediaAssets.
    if (mMetadataImporterController == nullptr) {
        mMetadataImporterController = std::make_unique<MetadataImporterController>();
        mMetadataImporterController->setDelegate(this);
    }
    mMetadataImporterController->beginForAudioConvertSession(getAudioConvertSession(), &getWindow());
}

void AudioConvertWindowController::process()
{
    // Works on the list's action assets, which it asks for separately from the selection used by
    // the remove and reveal commands.
    CMediaAssetArray assets = mMediaAssetsOutlineView->actionMediaAssets();
    if (assets.getCount() == 0)
        return;
    // The session receives only the address of this record, so it is a member: a local would be
    // gone once this method returns, while the conversion goes on. The cast selects the handler
    // base, whose address can differ from this under multiple inheritance.
    mProcessorUIInfo = {static_cast<MediaAssetProcessorUIHandler*>(this), &getWindow(), -INFINITY, nullptr};
    SError error = getAudioConvertSession().startProcessing(&mProcessorUIInfo, assets, mQFMetadataRegistry);
    // A failed start is logged and not shown in an alert. The refresh below runs in both cases, so
    // the buttons and the status line follow the state the session is really in.
    if (error != kNoError)
        LogErrorCode(error, CString("starting the conversion"));
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::removeAssetsFromSession()
{
    // The selection is read once, before the question, and the same array goes to remove, so the
    // assets removed are those the user was asked about.
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    if (selected.getCount() == 0)
        return;
    // Chooses between the singular and plural texts: a count of 1 uses
    // confirmRemoveAssetMessageTextKey, a count of 5 confirmRemoveAssetsMessageTextKey, and
    // likewise for the information text and the button titles.
    bool isOne = selected.getCount() == 1;
    int clicked = NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
            SAlertRequest::kStyleCritical, CString(kStringsTable), std::string(),
            CString(isOne ? "confirmRemoveAssetMessageTextKey" : "confirmRemoveAssetsMessageTextKey"),
            CString(isOne ? "confirmRemoveAssetInfoTextKey" : "confirmRemoveAssetsInfoTextKey"),
            CString(isOne ? "confirmRemoveAssetButtonTitlesKey" : "confirmRemoveAssetsButtonTitlesKey"),
            TOptional<CString>(), {}, nullptr);
    // Index 0 is the confirming button; any other answer leaves the session as it is.
    if (clicked == 0)
        remove(selected);
}

// Removes without asking; the question belongs to removeAssetsFromSession. An empty array, as from
// Command-delete with nothing selected, removes nothing but still runs the refreshes.
void AudioConvertWindowController::remove(const CMediaAssetArray& mediaAssets)
{
    // The set holds bare addresses and does not own the assets. An entry left behind could later
    // match a new asset allocated at the same address and make it look already listed.
    for (CMediaAsset* mediaAsset : mediaAssets)
        mKnownMediaAssets.erase(mediaAsset);
    getAudioConvertSession().removeMediaAssets(mediaAssets);
    mMediaAssetsOutlineView->removeMediaAssets(mediaAssets);
    // The panes are refreshed only after both the session and the list have let go of the assets,
    // so they are filled from the remaining ones.
    mediaAssetsOutlineViewDidUpdate();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::revealInFinder()
{
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    for (UInt32 i = 0; i < selected.getCount(); i++) {
        CMediaAsset* asset = selected.getItemAt(i);
        // The command is enabled as soon as one selected asset can be revealed, so the others have
        // to be skipped here.
        if (!sIsRevealable(*asset))
            continue;
        TPtrArray<CFileX*> files = asset->getFiles();
        // Only the first file of each asset is shown. sIsRevealable counted the file information
        // records, which is a different call from getFiles, so the array is checked before its
        // first item is taken.
        if (files.getCount() > 0)
            files.getItemAt(0)->revealInFinder();
    }
}

void AudioConvertWindowController::openInWaveformEditor()
{
    // Playback stops only when there is a delegate and it reports that it opened the assets; if it
    // declines, playback goes on undisturbed.
    if ((mAudioConvertDelegate != nullptr) &&
            mAudioConvertDelegate->audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(
                    *this, mMediaAssetsOutlineView->selectedMediaAssets()))
        mPlaybackControlsUIHelper->stop();
}

void AudioConvertWindowController::exportAssetListAsCSV()
{
    SFilePanelRequest request;
    request.mCanCreateFolders = true;
    request.mNameFieldValue = "Untitled.csv";
    // The dialog adds the extension, so its question about replacing a file covers the name written.
    request.mDefaultSuffix = "csv";
    // As with the open panel, the callback may outlive the window and therefore holds it weakly.
    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    FilePanels::getCurrent().beginSavePanel(request, &getWindow(),
            [weakThis](bool isOK, const std::vector<std::string>& paths) {
                auto controller = std::static_pointer_cast<AudioConvertWindowController>(weakThis.lock());
                // A confirmed panel with no path is treated like a cancelled one, which keeps
                // front() below from being called on an empty vector.
                if (!isOK || (controller == nullptr) || paths.empty())
                    return;
                CFileX file = sFileAt(paths.front());
                SError error = controller->mMediaAssetsOutlineView->exportAllMediaAssetsAsCSVToFile(file);
                // The file's own failure is logged where it happened: the user gets the alert.
                if (error == kNoError)
                    return;
                // The alert's text carries the placeholder <FILENAME>, replaced by the chosen
                // file's name, for example "Untitled.csv". The completion handler is empty because
                // no step depends on how the alert is closed.
                NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleWarning,
                        CString(kStringsTable), std::string(), CString("exportCSVFailedMessageText"),
                        CString("exportCSVFailedInfoText"), CString("exportCSVFailedButtonTitles"),
                        TOptional<CString>(), {{CString("<FILENAME>"), file.getName()}},
                        &controller->getWindow(), [](int, bool) {});
            });
}

// The pause and resume commands work in two steps, here and for the other jobs: first the job
// itself is told, then its sheet, so that the sheet shows the state just asked for.
void AudioConvertWindowController::importPause()
{
    getAudioConvertSession().pauseImport();
    importSheetDidPause();
}

void AudioConvertWindowController::importResume()
{
    getAudioConvertSession().resumeImport();
    importSheetDidResume();
}

// Ends the sheet itself right after the stop, then refreshes the commands and the status line,
// which depend on whether a job is running.
void AudioConvertWindowController::importStop()
{
    getAudioConvertSession().stopImport();
    endImportSheet();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::processPause()
{
    getAudioConvertSession().pauseProcessing();
    mMediaAssetProcessorProgressWindow->processorDidPause();
}

void AudioConvertWindowController::processResume()
{
    getAudioConvertSession().resumeProcessing();
    mMediaAssetProcessorProgressWindow->processorDidResume();
}

// The sheet is ended here and also in mediaAssetProcessorHideSheet, so a change to its ending has
// to suit both callers.
void AudioConvertWindowController::processStop()
{
    getAudioConvertSession().stopProcessing();
    mMediaAssetProcessorProgressWindow->endSheet();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::spotRegionPause()
{
    getAudioConvertSession().pauseRegionSpotting();
    mRegionSpotterProgressWindow->regionSpotterDidPause();
}

void AudioConvertWindowController::spotRegionResume()
{
    getAudioConvertSession().resumeRegionSpotting();
    mRegionSpotterProgressWindow->regionSpotterDidResume();
}

// Follows the same order as processStop: the job first, then its sheet, then the window. The
// sheet's other ending is regionSpotterHideSheet.
void AudioConvertWindowController::spotRegionStop()
{
    getAudioConvertSession().stopRegionSpotting();
    mRegionSpotterProgressWindow->endSheet();
    updateUI();
    updateStatus();
}

// Unlike the import, conversion and spotting commands, the analysis commands go to the playback
// helper and not to the session, because this analysis is part of playback.
void AudioConvertWindowController::playbackAnalysisPause()
{
    mPlaybackControlsUIHelper->pause();
    mMediaAssetPlayerAnalysisProgressWindow->playbackAnalysisDidPause();
}

void AudioConvertWindowController::playbackAnalysisResume()
{
    // The helper has no separate resume call here: play also continues what pause interrupted.
    mPlaybackControlsUIHelper->play();
    mMediaAssetPlayerAnalysisProgressWindow->playbackAnalysisDidResume();
}

void AudioConvertWindowController::playbackAnalysisStop()
{
    mPlaybackControlsUIHelper->stop();
    mMediaAssetPlayerAnalysisProgressWindow->endSheet();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::keyDown(const SKeyEvent& event)
{
    // Delete keys are tested before the region spotter gets the event, so it cannot claim them.
    if (sIsDeleteKey(event)) {
        // Holding Command skips the question and removes at once; without it the user has to
        // confirm.
        if ((event.mModifierFlags & KeyMap::kCommandKeyMask) != 0)
            remove(mMediaAssetsOutlineView->selectedMediaAssets());
        else
            removeAssetsFromSession();
        // The key counts as handled even when nothing was selected or the user declined, so it
        // goes no further.
        return;
    }
    // The base class receives only the keys the spotter did not use; passing them to both would
    // make one press act twice.
    if (!mRegionSpotterUIController->didHandleKeyDown(event))
        KeyboardInputHandler::keyDown(event);
}

bool AudioConvertWindowController::draggingEntered(const QObject* source) const
{
    // The drag may start in a widget inside the list, so the whole parent chain is searched. Qt
    // gives a null source for a drag from another application; the loop then does not run and the
    // drag is accepted.
    for (const QObject* object = source; object != nullptr; object = object->parent()) {
        if (object == mMediaAssetsOutlineView)
            return false;
    }
    return true;
}

std::vector<QUrl> AudioConvertWindowController::sURLsOfDrop(const QMimeData& mimeData)
{
    // Both counts matter below. One file sent alone is returned untouched; a file sent together
    // with a web link gives 1 file of 2 URLs, so the rebuilt file URL is returned; a single web
    // link gives 0 files and an empty result.
    QList<QUrl> sent = mimeData.urls();
    std::vector<QUrl> fileURLs;
    for (const QUrl& url : sent) {
        // Rebuilding the URL from its local path keeps just the path: a file URL ending in
        // "take.wav#2" comes out ending in "take.wav".
        if (url.isLocalFile())
            fileURLs.push_back(QUrl::fromLocalFile(url.toLocalFile()));
    }
    // One file: the URL exactly as it was sent.
    if ((fileURLs.size() == 1) && (sent.size() == 1))
        return {sent.front()};
    return fileURLs;
}

void AudioConvertWindowController::performDragOperation(const QMimeData& mimeData)
{
    // The delegate is called even if the drop held no usable URL, so it must accept an empty
    // vector.
    if (mAudioConvertDelegate != nullptr)
        mAudioConvertDelegate->audioConvertWindowControllerReceivedURLs(*this, sURLsOfDrop(mimeData));
}

void AudioConvertWindowController::qfMediaAssetsOutlineViewSortingChanged(QFMediaAssetsOutlineView& view)
{
    // Rows still waiting from a running import are added first, so the update below works with the
    // complete list.
    flushImportedMediaAssets();
    // The document keeps the sort.
    getSession().setDirty(true);
    mediaAssetsOutlineViewDidUpdate();
}

void AudioConvertWindowController::qfMediaAssetsOutlineViewContainerOpenedOrClosed(QFMediaAssetsOutlineView& view)
{
    // The opened rows are stored with the session, so opening or closing one is a change to save,
    // though no pane has to be refreshed for it.
    getSession().setDirty(true);
}

void AudioConvertWindowController::qfMediaAssetsOutlineViewSelectionChanged(QFMediaAssetsOutlineView& view)
{
    // The selection is stored too, so merely selecting another row marks the document as changed.
    getSession().setDirty(true);
    mediaAssetsOutlineViewDidUpdate();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::qfMediaAssetsOutlineViewMetadataUpdated(QFMediaAssetsOutlineView& view)
{
    getSession().setDirty(true);
}

void AudioConvertWindowController::qfMediaAssetsOutlineViewPlaySelectedMediaAssets(QFMediaAssetsOutlineView& view)
{
    // play also resumes paused playback, as playbackAnalysisResume relies on. Stopping first makes
    // this request start afresh with the current selection.
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->stop();
    mPlaybackControlsUIHelper->play();
}

void AudioConvertWindowController::qfMediaAssetsOutlineViewWillBeginEditing(QFMediaAssetsOutlineView& view)
{
    // Playback is stopped before the edit begins and is not started again from here.
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->stop();
}

void AudioConvertWindowController::qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(
        QFMediaAssetsOutlineView& view)
{
    openInWaveformEditor();
}

void AudioConvertWindowController::mediaAssetAudioWaveformViewControllerSelectionWillChange(
        MediaAssetAudioWaveformViewController& controller)
{
    // A range change reaches the helper in steps: this announcement, then the new range through
    // setPlaybackRange, then playbackRangeDidFinishChanging. The helper relies on this bracket to
    // tell when a change is under way.
    mPlaybackControlsUIHelper->playbackRangeWillChange();
}

void AudioConvertWindowController::mediaAssetAudioWaveformViewController(
        MediaAssetAudioWaveformViewController& controller, const CTimeInfo& startTime, const CTimeInfo& duration,
        bool playPreview)
{
    mPlaybackControlsUIHelper->setPlaybackRange(startTime, duration, playPreview);
}

void AudioConvertWindowController::mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
        MediaAssetAudioWaveformViewController& controller)
{
    mPlaybackControlsUIHelper->playbackRangeDidFinishChanging();
}

bool AudioConvertWindowController::mediaInfosViewControllerValidateRevealInFinder(
        MediaInfosViewController& controller)
{
    // Uses the same test as the menu command, so the pane's own reveal control and the menu agree.
    return isCommandEnabled(QStringLiteral("revealInFinder"));
}

void AudioConvertWindowController::mediaInfosViewControllerRevealInFinder(MediaInfosViewController& controller)
{
    revealInFinder();
}

void AudioConvertWindowController::mediaAssetProcessSettingsViewControllerItemChanged(
        MediaAssetProcessSettingsViewController& controller, UInt32 item)
{
    // A change of display state alters only how the pane looks. It is saved with the document, but
    // it neither becomes the last used processing settings nor concerns the playback, which is
    // told of all other items.
    if (item != MediaAssetProcessSettingsViewController::kItemDisplayState) {
        getAudioConvertSession().saveProcessSettingsAsLast();
        mPlaybackControlsUIHelper->informMediaAssetProcessSettingsChanged();
    }
    getSession().setDirty(true);
    updateUI();
}

void AudioConvertWindowController::metadataImporterControllerFinishedWithModifiedMediaAssets(
        MetadataImporterController& controller, const CMediaAssetArray& modifiedMediaAssets)
{
    // An import that changed no asset must not mark the document as changed.
    if (modifiedMediaAssets.getCount() == 0)
        return;
    getSession().setDirty(true);
    // The list takes in the new metadata first, then the panes that depend on it are brought up to
    // date.
    mMediaAssetsOutlineView->currentMediaAssetsUpdated();
    mediaAssetsOutlineViewDidUpdate();
}

void AudioConvertWindowController::regionSpotterUIControllerStartMediaAssetListRegionSpotter(
        RegionSpotterUIController& controller, int destinationApp, int trackDestination)
{
    // The selection is read when the spotter starts, not when its choices were made, and an empty
    // one starts nothing. The two other start messages of this delegate have empty bodies in the
    // class, since they concern an edited file and not a list.
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    if (selected.getCount() == 0)
        return;
    SRegionSpotterUIInfo info{static_cast<RegionSpotterUIHandler*>(this), &getWindow()};
    SError error = getAudioConvertSession().startRegionSpotting(info, (UInt32) destinationApp,
                                                                (UInt32) trackDestination, selected);
    if (error != kNoError)
        LogErrorCode(error, CString("starting the region spotter"));
}

void AudioConvertWindowController::mediaAssetProcessorShowSheet(CMediaAssetProcessor* processor)
{
    // The sheet appears when the processor asks for it, not when process is called, so a
    // conversion that fails to start does not open one from there.
    mMediaAssetProcessorProgressWindow->beginSheet(&getWindow());
}

void AudioConvertWindowController::mediaAssetProcessorHideSheet(CMediaAssetProcessor* processor)
{
    mMediaAssetProcessorProgressWindow->endSheet();
}

void AudioConvertWindowController::regionSpotterShowSheet(CRegionSpotter* spotter)
{
    mRegionSpotterProgressWindow->beginSheet(&getWindow());
}

void AudioConvertWindowController::regionSpotterHideSheet(CRegionSpotter* spotter)
{
    mRegionSpotterProgressWindow->endSheet();
}

void AudioConvertWindowController::playbackControlsUIHelperWillStart(PlaybackControlsUIHelper& helper)
{
    // Background analysis is held back while playback runs. Every suspension here is answered by
    // the restart in playbackControlsUIHelperPaused, which the finish also goes through.
    getAudioConvertSession().suspendBackgroundAnalysis();
    updateUI();
}

void AudioConvertWindowController::playbackControlsUIHelperPaused(PlaybackControlsUIHelper& helper)
{
    // The restart is conditional: with background analysis switched off this call leaves it off.
    getAudioConvertSession().startBackgroundAnalysisIfEnabled();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::playbackControlsUIHelperFinished(PlaybackControlsUIHelper& helper)
{
    playbackControlsUIHelperPaused(helper);
}

void AudioConvertWindowController::playbackControlsUIHelperContinuingWithPhaseString(
        PlaybackControlsUIHelper& helper, const CString& phaseString, UInt32 currentAssetIndex,
        UInt32 totalAssetsCount, const CString& currentAssetName, const CTimeInfo& currentAssetTime,
        const CTimeInfo& totalAssetTime, const CTimeInfo& currentOverallTime, const CTimeInfo& totalOverallTime)
{
    // A phase text means that the helper is still analysing, so the numbers go to the progress
    // window and the status line is left alone. An empty one means ordinary playback, reported in
    // the status line below.
    if (!phaseString.isEmpty()) {
        mMediaAssetPlayerAnalysisProgressWindow->updateUIWithCurrentAssetIndex(currentAssetIndex, totalAssetsCount,
                currentAssetName, currentAssetTime, totalAssetTime, currentOverallTime, totalOverallTime);
        return;
    }
    // Times are written in the user's default horizontal units, so the status line follows that
    // display setting.
    UInt32 timeFormat = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(),
                                                                         0);
    // The localized format receives five values in this order: asset index, asset count, name,
    // time within the asset and the asset's length. A translation has to match this order; the
    // overall times are not passed.
    setStatusToText(LocalizedFormat::format(localizedString("playbackControlsUIHelperStatusFormat"),
            {CString(currentAssetIndex), CString(totalAssetsCount), currentAssetName,
             currentAssetTime.getTimeString(timeFormat), totalAssetTime.getTimeString(timeFormat)}));
}

void AudioConvertWindowController::playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper& helper,
                                                                                 const CTimeInfo& time)
{
    mMediaAssetAudioWaveformViewController->playheadChangedToTime(time);
}

void AudioConvertWindowController::playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper& helper)
{
    // A window carries one sheet at a time. If another is already up, the analysis runs without
    // its own, and only the status line is updated.
    if (!WindowSheets::hasSheet(&getWindow())) {
        // The window is reused between runs, so it is reset before it is shown; otherwise the last
        // run's figures would appear first.
        mMediaAssetPlayerAnalysisProgressWindow->resetUI();
        mMediaAssetPlayerAnalysisProgressWindow->beginSheet(&getWindow());
    }
    updateStatus();
}

void AudioConvertWindowController::playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper& helper)
{
    // This can follow a show request that opened no sheet because another one was up.
    mMediaAssetPlayerAnalysisProgressWindow->endSheet();
}

void AudioConvertWindowController::playbackControlsUIHelperPlaybackMediaAssetChangedTo(
        PlaybackControlsUIHelper& helper, CMediaAsset* asset)
{
    mMediaAssetsOutlineView->setCurrentPlaybackMediaAsset(asset);
}
