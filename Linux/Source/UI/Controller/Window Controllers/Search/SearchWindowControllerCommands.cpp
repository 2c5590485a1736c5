// The search window's commands on assets, the jobs' sheets and their buttons, drops and menu validation.

#include "Search/SearchWindowController.h"

#include "CAudioDisplaySettings.h"
#include "CDatabase.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "COpenWithApplicationsRegistry.h"
#include "CSearchSession.h"
#include "CTimeInfo.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "LocalizedFormat.h"
#include "MediaAssetCopierProgressWindow.h"
#include "MediaAssetPlayerAnalysisProgressWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "NSAlertAdditions.h"
#include "PaneTexts.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFSearchMasterOutlineView.h"
#include "QFWindow.h"
#include "RegionSpotterProgressWindow.h"
#include "Search/SearchWindowControllerDelegate.h"
#include "SettingsPanePopUps.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>

#include <cmath>
#include <limits>

namespace {

// These names are the object names that menu items carry, and validateMenuItem and isActionEnabled
// compare against them. The reveal, rename and export names appear again as literals in
// kWindowActions, so a change to one has to be made in both places or the command runs without its
// own enabling rule. The open-with name is set on the items made by fillOpenWithMenu, and
// "removeAsset" goes to the master list.
const QString kOpenWithAction = QStringLiteral("openSelectedMediaAssetsWithApplication");
const QString kRevealAction = QStringLiteral("revealInFinder");
const QString kRenameAction = QStringLiteral("renameAsset");
const QString kRemoveAssetAction = QStringLiteral("removeAsset");
const QString kExportCSVAction = QStringLiteral("exportAssetListAsCSV");
// The master list's menu-bar commands, which pass through the window.
const char* const kMasterListActions[] = {"mbUpdateLibrary", "mbReconnectLibrary", "mbRenameLibrary",
        "mbRemoveLibrary", "mbNewSet", "mbNewSmartSet", "mbEditSmartSet", "mbRenameSet", "mbDuplicateSet",
        "mbRemoveSet", "mbNewBin", "mbShowCurrentBin", "mbEmptyCurrentBin", "mbEmptyAllBins", "mbRenameBin",
        "mbRemoveBin", "mbRemoveRecentSearch", "mbRemoveAllRecentSearches"};

// Ties an action name to a method without arguments. A command that needs a value, such as the
// application index of the open-with items, does not fit here and is connected directly to its
// menu item.
struct SWindowAction {
    const char* mName;
    void (SearchWindowController::*mMethod)();
};

// respondsToAction and performAction both read this table, so a command added here is claimed and
// run together. The buttons of the job sheets are listed beside the menu commands and take the
// same route by name.
const SWindowAction kWindowActions[] = {
        {"newSearch", &SearchWindowController::newSearch},
        {"searchInDisplayedAssets", &SearchWindowController::searchInDisplayedAssets},
        {"addMediaAssetsToCurrentBin", &SearchWindowController::addMediaAssetsToCurrentBin},
        {"removeMediaAssetsFromCurrentBin", &SearchWindowController::removeMediaAssetsFromCurrentBin},
        {"addMediaAssetsToNewSet", &SearchWindowController::addMediaAssetsToNewSet},
        {"copy", &SearchWindowController::copy},
        {"process", &SearchWindowController::process},
        {"exportAssetListAsCSV", &SearchWindowController::exportAssetListAsCSV},
        {"revealInFinder", &SearchWindowController::revealInFinder},
        {"renameAsset", &SearchWindowController::renameAsset},
        {"openMediaAssetsInWaveformEditor", &SearchWindowController::openMediaAssetsInWaveformEditor},
        {"copyPause", &SearchWindowController::copyPause},
        {"copyResume", &SearchWindowController::copyResume},
        {"copyStop", &SearchWindowController::copyStop},
        {"processPause", &SearchWindowController::processPause},
        {"processResume", &SearchWindowController::processResume},
        {"processStop", &SearchWindowController::processStop},
        {"spotRegionPause", &SearchWindowController::spotRegionPause},
        {"spotRegionResume", &SearchWindowController::spotRegionResume},
        {"spotRegionStop", &SearchWindowController::spotRegionStop},
        {"playbackAnalysisPause", &SearchWindowController::playbackAnalysisPause},
        {"playbackAnalysisResume", &SearchWindowController::playbackAnalysisResume},
        {"playbackAnalysisStop", &SearchWindowController::playbackAnalysisStop},
};

// "removeAsset" is tested apart from the table because it lacks the "mb" names' form, yet it is
// passed on to the master list in the same way.
bool sIsMasterListAction(const QString& action)
{
    for (const char* name : kMasterListActions)
        if (action == QLatin1String(name))
            return true;
    return action == kRemoveAssetAction;
}

// Looks the key up in the window's own strings table, so each key used in this file has to exist
// there.
CString sTableText(const char* key)
{
    return StringsTable::get(SearchWindowController::kStringsTable).getString(CString(key));
}

CFileX sFileAt(const std::string& path)
{
    // The path's own bytes reach the file system, whatever their text.
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// The asset's file in its library's folder.
CFileX* sNewFileOf(const CMediaAsset& mediaAsset, UInt32 fileIndex)
{
    // The caller receives a new object and has to take charge of it, as revealInFinder does with a
    // unique_ptr. The library and the index are used unchecked: callers first make sure that the
    // library is not null and that fileIndex is below getFileMediaInfoCount().
    return new CFileX(mediaAsset.getMediaAssetLibrary()->getFolder(),
                      mediaAsset.getFileMediaInfoAtIndex(fileIndex)->getFilename(), 0);
}

} // namespace

// MARK: Copying and processing

void SearchWindowController::copy()
{
    // The action assets are the selected ones or, when nothing is selected, all the shown ones.
    // Copying without a selection therefore takes the whole list.
    CMediaAssetArray assets = mMediaAssetsOutlineView->actionMediaAssets();
    if (assets.isEmpty())
        return;
    // The session gets the address of this member, which outlives the call where a local variable
    // would not. Each start writes the whole struct anew, so nothing of an earlier copy stays in
    // it, and minus infinity lies below every finite value. The cast names the handler base
    // explicitly, since the address of a base can differ from that of the whole object.
    mCopierUIInfo = {static_cast<MediaAssetCopierUIHandler*>(this), static_cast<QWidget*>(&getWindow()),
                     -std::numeric_limits<Float64>::infinity(), nullptr};
    mSearchSession->startCopying(&mCopierUIInfo, &getEventHandlerBridge(), assets);
}

void SearchWindowController::process()
{
    // Follows the same steps as copy(), with the selection or else the whole shown list, but also
    // hands over the metadata registry.
    CMediaAssetArray assets = mMediaAssetsOutlineView->actionMediaAssets();
    if (assets.isEmpty())
        return;
    // As with copying, the struct is a member because its address is passed on, and it is reset in
    // full for each run.
    mProcessorUIInfo = {static_cast<MediaAssetProcessorUIHandler*>(this), static_cast<QWidget*>(&getWindow()),
                        -std::numeric_limits<Float64>::infinity(), nullptr};
    mSearchSession->startProcessing(&mProcessorUIInfo, assets, CDatabase::getMetadataRegistry());
}

void SearchWindowController::regionSpotterUIControllerStartMediaAssetListRegionSpotter(RegionSpotterUIController&,
        int destinationApp, int trackDestination)
{
    // Only real selections count here. With no selection nothing starts, where copy() and
    // process() would take every shown asset.
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    if (selected.isEmpty())
        return;
    mRegionSpotterUIInfo = {static_cast<RegionSpotterUIHandler*>(this), static_cast<QWidget*>(&getWindow())};
    mSearchSession->startRegionSpotting(mRegionSpotterUIInfo, &getEventHandlerBridge(), (UInt32) destinationApp,
                                        (UInt32) trackDestination, selected);
}

// MARK: The sheets

void SearchWindowController::mediaAssetCopierShowSheet(CMediaAssetCopier*)
{
    // copy() does not open the sheet itself. The sheet appears when this handler is called, so a
    // start that never calls it shows no sheet.
    beginJobSheet(*mCopierProgressWindow);
}

void SearchWindowController::mediaAssetCopierHideSheet(CMediaAssetCopier*)
{
    mCopierProgressWindow->endSheet();
}

void SearchWindowController::mediaAssetProcessorShowSheet(CMediaAssetProcessor*)
{
    beginJobSheet(*mProcessorProgressWindow);
}

void SearchWindowController::mediaAssetProcessorHideSheet(CMediaAssetProcessor*)
{
    mProcessorProgressWindow->endSheet();
}

void SearchWindowController::regionSpotterShowSheet(CRegionSpotter*)
{
    beginJobSheet(*mRegionSpotterProgressWindow);
}

void SearchWindowController::regionSpotterHideSheet(CRegionSpotter*)
{
    mRegionSpotterProgressWindow->endSheet();
}

void SearchWindowController::playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper&)
{
    // A window that already has a sheet keeps it: the progress window is neither reset nor begun a
    // second time, so figures on display are not wiped. The status line is refreshed in both
    // cases.
    if (!WindowSheets::hasSheet(&getWindow())) {
        // The reset comes before the sheet opens, so that it does not appear with the figures of
        // an earlier analysis.
        mPlayerAnalysisProgressWindow->resetUI();
        beginJobSheet(*mPlayerAnalysisProgressWindow);
    }
    updateStatus();
}

void SearchWindowController::playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper&)
{
    mPlayerAnalysisProgressWindow->endSheet();
}

// The pause, resume and stop methods below are reached by name through kWindowActions. Each tells
// the job first and its progress window second, so the window shows a state that has already been
// asked of the job.
void SearchWindowController::copyPause()
{
    mSearchSession->pauseCopying();
    mCopierProgressWindow->copierDidPause();
}

void SearchWindowController::copyResume()
{
    mSearchSession->resumeCopying();
    mCopierProgressWindow->copierDidResume();
}

void SearchWindowController::copyStop()
{
    mSearchSession->stopCopying();
    // Stopping ends the sheet from here and does not leave that to the hide handler above.
    endSheetThenUpdate(*mCopierProgressWindow);
}

void SearchWindowController::processPause()
{
    mSearchSession->pauseProcessing();
    mProcessorProgressWindow->processorDidPause();
}

void SearchWindowController::processResume()
{
    mSearchSession->resumeProcessing();
    mProcessorProgressWindow->processorDidResume();
}

// The same order as copyStop: the job is told to stop before its sheet is taken down.
void SearchWindowController::processStop()
{
    mSearchSession->stopProcessing();
    endSheetThenUpdate(*mProcessorProgressWindow);
}

void SearchWindowController::spotRegionPause()
{
    mSearchSession->pauseRegionSpotting();
    mRegionSpotterProgressWindow->regionSpotterDidPause();
}

void SearchWindowController::spotRegionResume()
{
    mSearchSession->resumeRegionSpotting();
    mRegionSpotterProgressWindow->regionSpotterDidResume();
}

void SearchWindowController::spotRegionStop()
{
    mSearchSession->stopRegionSpotting();
    endSheetThenUpdate(*mRegionSpotterProgressWindow);
}

// The analysis belongs to the playback helper and not to the search session, so its three buttons
// use the helper's ordinary pause, play and stop.
void SearchWindowController::playbackAnalysisPause()
{
    mPlaybackControlsUIHelper->pause();
    mPlayerAnalysisProgressWindow->playbackAnalysisDidPause();
}

void SearchWindowController::playbackAnalysisResume()
{
    // Resuming is play() on the same helper; there is no separate call to continue an analysis.
    mPlaybackControlsUIHelper->play();
    mPlayerAnalysisProgressWindow->playbackAnalysisDidResume();
}

void SearchWindowController::playbackAnalysisStop()
{
    mPlaybackControlsUIHelper->stop();
    endSheetThenUpdate(*mPlayerAnalysisProgressWindow);
}

// MARK: The playback controls

void SearchWindowController::playbackControlsUIHelperWillStart(PlaybackControlsUIHelper&)
{
    // The buttons depend on whether playback is active, so they are set again. The status line is
    // left alone, because the progress callback below writes it during playback.
    updateUI();
}

void SearchWindowController::playbackControlsUIHelperPaused(PlaybackControlsUIHelper&)
{
    // Besides the buttons, the status line is set again: updateStatus replaces the playback text
    // with the count of selected or shown assets.
    updateUI();
    updateStatus();
}

void SearchWindowController::playbackControlsUIHelperFinished(PlaybackControlsUIHelper&)
{
    updateUI();
    updateStatus();
}

void SearchWindowController::playbackControlsUIHelperContinuingWithPhaseString(PlaybackControlsUIHelper&,
        const CString& phaseString, UInt32 currentAssetIndex, UInt32 totalAssetsCount,
        const CString& currentAssetName, const CTimeInfo& currentAssetTime, const CTimeInfo& totalAssetTime,
        const CTimeInfo& currentOverallTime, const CTimeInfo& totalOverallTime)
{
    // The phase string serves only as a switch and its text is not used. When it is not empty, the
    // progress goes to the analysis sheet; when it is empty, this is plain playback and the
    // progress goes to the status line.
    if (!phaseString.isEmpty()) {
        mPlayerAnalysisProgressWindow->updateUIWithCurrentAssetIndex(currentAssetIndex, totalAssetsCount,
                currentAssetName, currentAssetTime, totalAssetTime, currentOverallTime, totalOverallTime);
        // Leaving here keeps the status line unchanged while the sheet shows the progress.
        return;
    }
    // The times are written in the default horizontal units of the audio display settings, so the
    // text follows that setting.
    UInt32 flags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
    // The order of the values has to match the placeholders of the localized format: index, count,
    // name, current time, total time. The overall times are shown only in the sheet.
    setStatusToText(LocalizedFormat::format(sTableText("playbackControlsUIHelperStatusFormat"),
            {CString(currentAssetIndex), CString(totalAssetsCount), currentAssetName,
             currentAssetTime.getTimeString(flags), totalAssetTime.getTimeString(flags)}));
}

void SearchWindowController::playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper&,
                                                                           const CTimeInfo& time)
{
    mMediaAssetAudioWaveformViewController->playheadChangedToTime(time);
}

void SearchWindowController::playbackControlsUIHelperPlaybackMediaAssetChangedTo(PlaybackControlsUIHelper&,
                                                                                 CMediaAsset* asset)
{
    mMediaAssetsOutlineView->setCurrentPlaybackMediaAsset(asset);
}

// MARK: Files

bool SearchWindowController::sIsOpenable(const CMediaAsset& mediaAsset)
{
    // Having a file and a library is also what sNewFileOf needs for index 0, so an asset that
    // passes this test can be handed to it directly.
    return (mediaAsset.getAvailability() == CMediaAsset::kAvailabilityPresent) &&
            (mediaAsset.getFileMediaInfoCount() > 0) && (mediaAsset.getMediaAssetLibrary() != nullptr);
}

bool SearchWindowController::hasOpenableSelectedAsset() const
{
    // One openable asset is enough to enable a command. The command itself then has to skip the
    // others, as revealInFinder does.
    for (const CMediaAsset* mediaAsset : mMediaAssetsOutlineView->selectedMediaAssets())
        if (sIsOpenable(*mediaAsset))
            return true;
    return false;
}

void SearchWindowController::exportAssetListAsCSV()
{
    SFilePanelRequest request;
    request.mNameFieldValue = "Untitled.csv";
    request.mCanCreateFolders = true;
    // The dialog's question about replacing a file then covers the name the list is written to.
    request.mDefaultSuffix = "csv";
    // The panel's answer may come after the window has been closed. A weak pointer neither keeps
    // the controller alive nor leaves a dangling one; it is typed as the base class and cast back
    // in the callback.
    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    FilePanels::getCurrent().beginSavePanel(request, &getWindow(),
            [weakThis](bool isOK, const std::vector<std::string>& paths) {
                auto controller = std::static_pointer_cast<SearchWindowController>(weakThis.lock());
                // A cancelled panel, an empty list of paths and a controller that is gone all end
                // here without writing anything.
                if (isOK && !paths.empty() && (controller != nullptr))
                    controller->exportAssetListAsCSVToPath(paths.front());
            });
}

void SearchWindowController::exportAssetListAsCSVToPath(const std::string& path)
{
    std::string chosen = path;
    // Only a name without a suffix is changed: "list" becomes "list.csv", "list." also becomes
    // "list.csv" without a second dot, and "list.txt" stays as it is. Dots in folder names do not
    // count, since QFileInfo takes the suffix from the file name alone.
    if (QFileInfo(QString::fromStdString(chosen)).suffix().isEmpty())
        chosen += chosen.ends_with('.') ? "csv" : ".csv";
    CFileX file = sFileAt(chosen);
    SError error = mMediaAssetsOutlineView->exportAllMediaAssetsAsCSVToFile(file);
    if (error == kNoError)
        return;
    logErrorCode(error, CString("exporting CSV"), "macOS/Source/UI/Controller/Window Controllers/SearchWindowController",
                 "-[SearchWindowController exportAssetListAsCSV:]_block_invoke", __LINE__);
    // The alert names the file by filling in <FILENAME>. Its completion handler is empty because
    // nothing depends on the button pressed.
    NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleWarning, CString(kStringsTable),
            std::string(), CString("exportCSVFailedMessageText"), CString("exportCSVFailedInfoText"),
            CString("exportCSVFailedButtonTitles"), TOptional<CString>(), {{CString("<FILENAME>"), file.getName()}},
            &getWindow(), [](int, bool) {});
}

void SearchWindowController::revealInFinder()
{
    for (const CMediaAsset* mediaAsset : mMediaAssetsOutlineView->selectedMediaAssets()) {
        // The menu item is enabled as soon as one selected asset is openable, so a mixed selection
        // can arrive here. The test also protects sNewFileOf from a null library or an asset
        // without files.
        if (!sIsOpenable(*mediaAsset))
            continue;
        // Only the first file of each asset is revealed, even when the asset has several.
        std::unique_ptr<CFileX> file(sNewFileOf(*mediaAsset, 0));
        file->revealInFinder();
    }
}

void SearchWindowController::renameAsset()
{
    // The selected row's file-name cell opens for editing; the list renames the file when the edit ends.
    QFMediaAssetsOutlineView& list = *mMediaAssetsOutlineView;
    QModelIndexList rows = list.selectedItems();
    // The empty test has to come before rows.front(), which is undefined on an empty list.
    if (!list.isRenameSelectedMediaAssetAvailable() || rows.isEmpty())
        return;
    // The column is looked up by its identifier and not by a fixed position, so the edit starts in
    // the file-name cell of the chosen row.
    int column = list.getTableColumns().getIndexOfColumn(QFMediaAssetsOutlineViewTableColumn::identifierForItemID('FlNm'));
    list.edit(rows.front().siblingAtColumn(column));
}

void SearchWindowController::openMediaAssetsInWaveformEditor()
{
    // Playback stops only when the delegate reports that editor windows were opened. Without a
    // delegate, or when nothing opened, it goes on.
    if ((mSearchDelegate != nullptr) && mSearchDelegate->searchWindowControllerOpenMediaAssetsInWaveformEditor(
            *this, mMediaAssetsOutlineView->selectedMediaAssets()))
        mPlaybackControlsUIHelper->stop();
}

void SearchWindowController::openSelectedMediaAssetsWithApplication(UInt32 applicationIndex)
{
    // The index was stored when the menu was filled, and the registry may have changed since. With
    // three applications 0 to 2 pass; with none, no index does.
    if (applicationIndex >= COpenWithApplicationsRegistry::getOpenWithApplicationsCount())
        return;
    TPtrArray<CFileX*> files(true);
    for (const CMediaAsset* mediaAsset : mMediaAssetsOutlineView->selectedMediaAssets()) {
        // sNewFileOf reads the library's folder, so an asset without a library has to be skipped
        // before it is called.
        if (mediaAsset->getMediaAssetLibrary() == nullptr)
            continue;
        // Here every file of an asset is taken, not just the first. All files are gathered and
        // handed to the application in one call.
        for (UInt32 index = 0; index < mediaAsset->getFileMediaInfoCount(); index++)
            files.add(sNewFileOf(*mediaAsset, index));
    }
    CFileX::openFilesWithApp(files, *COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(applicationIndex));
}

// The items hold positions in the application registry, so both menus have to be filled again
// whenever the registry changes, or an item could open a different application from the one it
// names.
void SearchWindowController::reloadOpenWithApplicationMenu()
{
    fillOpenWithMenu(*mNormalOpenWithMenu);
    fillOpenWithMenu(*mProOpenWithMenu);
}

void SearchWindowController::fillOpenWithMenu(QMenu& menu)
{
    // The old items go first, since filling only appends and a second call would otherwise list
    // each application twice.
    menu.clear();
    UInt32 count = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    // An empty registry leaves one disabled line that says so, in place of an empty menu.
    if (count == 0) {
        menu.addAction(PaneTexts::toQString(sTableText("openWithApplicationNoneAvailable")))->setEnabled(false);
        return;
    }
    for (UInt32 index = 0; index < count; index++) {
        const CFolderX& application = *COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index);
        // Qt reads a single "&" in a menu title as the mark of a shortcut letter. Doubled, it is
        // shown as itself: "Cut & Mix" is passed as "Cut && Mix".
        QAction* item = menu.addAction(SettingsPanePopUps::getOpenWithApplicationIcon(application),
                PaneTexts::oneLine(SettingsPanePopUps::getOpenWithApplicationTitle(application))
                        .replace(QLatin1Char('&'), QStringLiteral("&&")));
        // All the items share one object name, so they are validated as the same command; the
        // index in the data tells them apart.
        item->setObjectName(kOpenWithAction);
        item->setData(QVariant((uint) index));
        // The item is also the context object, so the connection ends when the item is deleted.
        // The index is captured by value, as the loop variable is gone by the time of the click.
        QObject::connect(item, &QAction::triggered, item,
                         [this, index] { openSelectedMediaAssetsWithApplication(index); });
    }
}

bool SearchWindowController::mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController&)
{
    // isActionEnabled also sets the title of the item it is given. There is no menu item here, so
    // a temporary one takes the title and is thrown away.
    QAction item;
    return isActionEnabled(kRevealAction, item);
}

void SearchWindowController::mediaInfosViewControllerRevealInFinder(MediaInfosViewController&)
{
    revealInFinder();
}

// MARK: Drops

Qt::DropAction SearchWindowController::dropOperationForDrag(const QMimeData& drag, const QObject* dragSource) const
{
    // A drag from another application has no source object, so it skips the walk up the parents
    // below and is offered a copy.
    if ((mSearchDelegate == nullptr) || !drag.hasUrls())
        return Qt::IgnoreAction;
    // Rows dragged out of the window's own list are not dropped back into the library.
    for (const QObject* source = dragSource; source != nullptr; source = source->parent())
        if (source == mMediaAssetsOutlineView)
            return Qt::IgnoreAction;
    return Qt::CopyAction;
}

QList<QUrl> SearchWindowController::sURLsOfDrop(const QMimeData& drag)
{
    // Only local files are kept. Two files and a web link give two URLs, and a drop with nothing
    // but a web link gives an empty list, which the delegate has to accept.
    QStringList fileNames;
    for (const QUrl& url : drag.urls())
        if (url.isLocalFile())
            fileNames.append(url.toLocalFile());
    if (fileNames.size() == 1)
        return {drag.urls().front()};
    QList<QUrl> urls;
    for (const QString& fileName : fileNames)
        urls.append(QUrl::fromLocalFile(fileName));
    return urls;
}

bool SearchWindowController::performDrop(const QMimeData& drag)
{
    // Only a missing delegate refuses the drop. A drop without local files still reaches the
    // delegate, with an empty list, and counts as taken.
    if (mSearchDelegate == nullptr)
        return false;
    mSearchDelegate->searchWindowControllerReceivedURLs(*this, sURLsOfDrop(drag));
    return true;
}

// MARK: Actions and menu validation

bool SearchWindowController::respondsToAction(const QString& action) const
{
    // This has to agree with performAction, which reads the same tables. The open-with name is the
    // exception: it is claimed here, while its items run through their own triggered connections,
    // which carry the index.
    for (const SWindowAction& known : kWindowActions)
        if (action == QLatin1String(known.mName))
            return true;
    return (action == kOpenWithAction) || sIsMasterListAction(action) ||
            SessionWindowController::respondsToAction(action);
}

bool SearchWindowController::performAction(const QString& action)
{
    // The window's own commands come first, then those of the master list, then the base class.
    // The first match ends the search.
    for (const SWindowAction& known : kWindowActions) {
        if (action == QLatin1String(known.mName)) {
            (this->*known.mMethod)();
            return true;
        }
    }
    if (sIsMasterListAction(action)) {
        mSearchMasterOutlineView->performAction(action.toStdString());
        // True means that the action was passed to the master list, not that it had an effect
        // there.
        return true;
    }
    return SessionWindowController::performAction(action);
}

bool SearchWindowController::validateMenuItem(QAction& item)
{
    QString action = item.objectName();
    // A yes from the master list is final, but a no is not: the name may belong to the window, so
    // the tests below still decide.
    if (mSearchMasterOutlineView->isActionEnabled(action.toStdString(), &item))
        return true;
    // The export writes the whole list, so it depends on the shown assets and not on the
    // selection.
    if (action == kExportCSVAction)
        return !mMediaAssetsOutlineView->allMediaAssets().isEmpty();
    return SessionWindowController::validateMenuItem(item);
}

bool SearchWindowController::isActionEnabled(const QString& action, QAction& menuItem)
{
    if (action == kRenameAction)
        return mMediaAssetsOutlineView->isRenameSelectedMediaAssetAvailable();
    if (action == kRevealAction) {
        // The title follows the number of selected assets, openable or not: none or one gives the
        // singular, two or more the plural. With three selected and one openable, the item reads
        // as plural and is enabled.
        bool plural = mMediaAssetsOutlineView->selectedMediaAssets().getCount() >= 2;
        menuItem.setText(PaneTexts::toQString(sTableText(plural ? "revealMediaAssetsInFinder" :
                                                                 "revealMediaAssetInFinder")));
        return hasOpenableSelectedAsset();
    }
    if (action == kOpenWithAction)
        return hasOpenableSelectedAsset();
    return SessionWindowController::isActionEnabled(action, menuItem);
}
