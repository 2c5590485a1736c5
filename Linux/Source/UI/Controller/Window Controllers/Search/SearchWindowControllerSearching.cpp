// The search window's searching, bins, shown assets, buttons and status line.

#include "Search/SearchWindowController.h"

#include "CAudioTrackMediaInfo.h"
#include "CDatabase.h"
#include "Database/CDatabaseUI.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetSearchEngine.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CSearchSession.h"
#include "JobButtonReasons.h"
#include "LocalizedFormat.h"
#include "MediaAssetsColumnSettings.h"
#include "QFImageButtons.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFSearchField.h"
#include "QFSearchMasterOutlineView.h"
#include "RegionSpotterUIController.h"
#include "StringsTable.h"

#include <QItemSelectionModel>
#include <QPushButton>

namespace {

// A protected (encrypted) audio codec: such files cannot be edited.
constexpr UInt32 kProtectedCodecType = 'drms';

// The commands file has a helper of the same name; the unnamed namespaces keep the two definitions
// from clashing at link time.
CString sTableText(const char* key)
{
    return StringsTable::get(SearchWindowController::kStringsTable).getString(CString(key));
}

// Available, with a first file whose first audio track is not protected.
bool sIsEditable(const CMediaAsset& mediaAsset)
{
    // The file count is tested before the file at index 0 is read below.
    if ((mediaAsset.getAvailability() != CMediaAsset::kAvailabilityPresent) ||
            (mediaAsset.getFileMediaInfoCount() == 0))
        return false;
    const CFileMediaInfo* file = mediaAsset.getFileMediaInfoAtIndex(0);
    // An asset without audio tracks is not editable, and that test has to come first because the
    // next one reads track 0. Later files and tracks have no say.
    return (file->getAudioTrackMediaInfoCount() > 0) &&
            (file->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() != kProtectedCodecType);
}

} // namespace

// MARK: Searching

void SearchWindowController::newSearch()
{
    CString searchText(mSearchField->text().toUtf8().constData());
    if (searchText.isEmpty())
        return;
    // The assets to search are those the master list names, whatever the asset list shows at the
    // moment. searchInDisplayedAssets is the counterpart that searches the shown ones.
    CMediaAssetArray found = performSearchWithSearchStringInMediaAssets(searchText,
            mSearchMasterOutlineView->searchedMediaAssets());
    // The master list shows the new recent search, selected alone, which shows its assets in the list.
    mSearchSession->addRecentSearch(searchText, found);
    updateUI();
}

void SearchWindowController::searchInDisplayedAssets()
{
    CString searchText(mSearchField->text().toUtf8().constData());
    if (searchText.isEmpty())
        return;
    // The shown assets are copied before the new recent search changes the list. Repeated searches
    // narrow the result: if 200 shown assets give 15, the next search looks only in those 15.
    CMediaAssetArray shown(mMediaAssetsOutlineView->allMediaAssets());
    mSearchSession->addRecentSearch(searchText, performSearchWithSearchStringInMediaAssets(searchText, shown));
    updateUI();
}

CMediaAssetArray SearchWindowController::performSearchWithSearchStringInMediaAssets(const CString& searchString,
        const CMediaAssetArray& mediaAssets)
{
    // The search covers the metadata items chosen in the search column settings. They come as
    // const pointers, while the engine takes an array of non-const ones, and the two array types
    // do not convert, so the pointers are copied over one by one.
    TPtrArray<const CMetadataItem*> searched = getSearchColumnSettings()->getSearchedItems();
    TPtrArray<CMetadataItem*> items;
    for (const CMetadataItem* item : searched)
        items.add(const_cast<CMetadataItem*>(item));
    CMediaAssetArray results;
    // The engine reports its hits through the last argument, which starts out empty.
    CMediaAssetSearchEngine().searchMediaAssets(searchString, mediaAssets, items, results);
    return results;
}

// MARK: Bins

void SearchWindowController::addMediaAssetsToCurrentBin()
{
    mSearchSession->addMediaAssetsToCurrentBin(mMediaAssetsOutlineView->selectedMediaAssets());
    // The list asks this controller whether an asset is in the bin, so it has to be told that the
    // answers changed. updateUI then swaps the Add button for the Remove button.
    mMediaAssetsOutlineView->currentMediaAssetsUpdated();
    updateUI();
}

void SearchWindowController::removeMediaAssetsFromCurrentBin()
{
    // The reverse of addMediaAssetsToCurrentBin with the same order: change the bin, tell the
    // list, then set the buttons.
    mSearchSession->removeMediaAssetsFromCurrentBin(mMediaAssetsOutlineView->selectedMediaAssets());
    mMediaAssetsOutlineView->currentMediaAssetsUpdated();
    updateUI();
}

void SearchWindowController::addMediaAssetsToNewSet()
{
    CDatabase::createMediaAssetSetWithName(mMediaAssetsOutlineView->selectedMediaAssets());
}

// MARK: The selection, the buttons and the status line

void SearchWindowController::mediaAssetsOutlineViewDidUpdate()
{
    // Hands the list's current state to the other parts of the window. The media infos and the
    // waveform follow the selection alone; playback and region spotting get the action assets,
    // which are all the shown ones when nothing is selected; the process settings get both.
    // Buttons and status line are not touched, so callers that need them call updateUI and
    // updateStatus afterwards.
    QFMediaAssetsOutlineView& list = *mMediaAssetsOutlineView;
    CMediaAssetArray selected = list.selectedMediaAssets();
    CMediaAssetArray action = list.actionMediaAssets();
    mMediaInfosViewController->setMediaInfos(list.selectedMediaInfos());
    mMediaAssetAudioWaveformViewController->setMediaAssets(selected);
    mMediaAssetProcessSettingsViewController->setSelectedMediaAssets(selected, action);
    mPlaybackControlsUIHelper->setMediaAssets(action);
    mRegionSpotterUIController->setMediaAssets(action);
}

void SearchWindowController::updateUI()
{
    QFMediaAssetsOutlineView& list = *mMediaAssetsOutlineView;
    CMediaAssetArray selected = list.selectedMediaAssets();
    const CMediaAssetBin* bin = mSearchSession->getCurrentBin();
    // Starting from "not empty" keeps an empty selection from counting as being wholly in the bin.
    bool allInBin = !selected.isEmpty();
    bool anyEditable = false;
    for (const CMediaAsset* mediaAsset : selected) {
        // One asset outside the bin, or no current bin at all, makes this false for good. With
        // three selected and two in the bin, the Add button is shown.
        allInBin = allInBin && (bin != nullptr) && bin->containsMediaAsset(mediaAsset);
        anyEditable = anyEditable || sIsEditable(*mediaAsset);
    }
    mSearchInDisplayedAssetsButton->setEnabled(!list.allMediaAssets().isEmpty());
    // Exactly one of the Add and Remove buttons is visible at a time. With nothing selected it is
    // Add, which is then disabled.
    mAddToCurrentBinButton->setVisible(!allInBin);
    mAddToCurrentBinButton->setEnabled(!selected.isEmpty());
    mRemoveFromCurrentBinButton->setVisible(allInBin);
    // One editable asset in the selection is enough to enable the button.
    mWaveformEditButton->setEnabled(anyEditable);
    mNewSetButton->setEnabled(!selected.isEmpty());

    // Counted in assets: a lone track row leaves nothing to act on.
    bool isJobRunning = mSearchSession->isCopying() || mSearchSession->isProcessing();
    bool hasActionAssets = actionMediaAssetCount(selected) != 0;
    // Playback is blocked while copying or processing runs, and also when there is nothing to
    // play.
    mPlaybackControlsUIHelper->setEnabled(!isJobRunning && hasActionAssets);
    // The values are matched to the fields by position: job running, assets present, playback
    // active, destination present. The last one here is the copy folder, which has to exist on
    // disk.
    SJobButtonConditions conditions{isJobRunning, hasActionAssets, mPlaybackControlsUIHelper->isActive(),
                                    mSearchSession->getCopySettings().mDestFolder.doesExist()};
    JobButtonReasons::apply(*mCopyButton, conditions, JobButtonReasons::EJob::kCopy);
    // The same conditions serve both buttons and only the destination differs. The copy button has
    // to be set before this line overwrites the copy folder's answer.
    conditions.mHasDestination = mSearchSession->getProcessSettings().hasUsableDestination();
    JobButtonReasons::apply(*mProcessButton, conditions, JobButtonReasons::EJob::kProcess);
}

// The selection model is asked, and not whether the array is empty, because a selected track row
// gives a selection without assets. That case returns 0, while no selection at all with 500 assets
// shown returns 500.
UInt32 SearchWindowController::actionMediaAssetCount(const CMediaAssetArray& selected) const
{
    // The count of the action assets without their array, which for a million shown assets is a million copies.
    return mMediaAssetsOutlineView->selectionModel()->hasSelection() ? selected.getCount() :
                                                                       mMediaAssetsOutlineView->allMediaAssets().getCount();
}

void SearchWindowController::updateStatus()
{
    QFMediaAssetsOutlineView& list = *mMediaAssetsOutlineView;
    CMediaAssetArray selected = list.selectedMediaAssets();
    UInt32 selectedCount = selected.getCount();
    UInt32 actionCount = actionMediaAssetCount(selected);
    CString text;
    // Exactly one asset has a fixed text, and other numbers go through a format. One selected
    // asset gives the singular text, three give the format with 3, and an empty list without a
    // selection gives the general format with 0.
    if (selectedCount == 1)
        text = sTableText("status1AssetSelectedText");
    else if (selectedCount > 1)
        text = LocalizedFormat::format(sTableText("statusMultipleAssetsSelectedFormat"), {CString(selectedCount)});
    else if (actionCount == 1)
        text = sTableText("status1AssetText");
    else
        text = LocalizedFormat::format(sTableText("statusMultipleAssetsFormat"), {CString(actionCount)});
    setStatusToText(text);
}

// MARK: The master list

void SearchWindowController::qfSearchMasterOutlineViewShowMediaAssets(QFSearchMasterOutlineView&,
                                                                      const CMediaAssetArray& mediaAssets)
{
    // The list has to hold the new assets first, since the three calls after it read their
    // selection and counts from it.
    mMediaAssetsOutlineView->setMediaAssets(mediaAssets);
    mediaAssetsOutlineViewDidUpdate();
    updateUI();
    updateStatus();
}

void SearchWindowController::qfSearchMasterOutlineViewUpdateShownMediaAssets(QFSearchMasterOutlineView&)
{
    // Setting the rows again sorts them by the list's sort.
    CMediaAssetArray shown(mMediaAssetsOutlineView->allMediaAssets());
    // The same assets go back in, so the number in the status line still holds. They were copied
    // first because this call replaces the list's contents.
    mMediaAssetsOutlineView->setMediaAssets(shown);
    updateUI();
}

CMediaAssetArray SearchWindowController::qfSearchMasterOutlineViewGetSelectedMediaAssets(QFSearchMasterOutlineView&)
{
    return mMediaAssetsOutlineView->selectedMediaAssets();
}

void SearchWindowController::qfSearchMasterOutlineViewUpdateMediaAssetLibraries(QFSearchMasterOutlineView&,
        const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    CDatabase::updateMediaAssetLibraries(libraries);
}

void SearchWindowController::qfSearchMasterOutlineViewReconnectMediaAssetLibrary(QFSearchMasterOutlineView&,
                                                                                 CMediaAssetLibrary* library)
{
    CDatabase::reconnectMediaAssetLibrary(library);
}

void SearchWindowController::qfSearchMasterOutlineViewRemoveMediaAssetLibraries(QFSearchMasterOutlineView&,
        const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    // The removal runs only after the user has agreed; a refusal leaves the database as it was.
    if (CDatabaseUI::confirmRemoveMediaAssetLibraries(libraries))
        CDatabase::removeMediaAssetLibraries(libraries);
}

void SearchWindowController::qfSearchMasterOutlineViewNewMediaAssetSet(QFSearchMasterOutlineView&)
{
    // The empty array makes a set without assets, unlike addMediaAssetsToNewSet, which fills the
    // new set from the selection.
    CDatabase::createMediaAssetSetWithName(CMediaAssetArray());
}

void SearchWindowController::qfSearchMasterOutlineViewNewMediaAssetSmartSet(QFSearchMasterOutlineView&)
{
    CDatabase::createMediaAssetSmartSet();
}

void SearchWindowController::qfSearchMasterOutlineViewEditMediaAssetSmartSet(QFSearchMasterOutlineView&,
                                                                             CMediaAssetSet* smartSet)
{
    CDatabase::editMediaAssetSmartSet(smartSet);
}

void SearchWindowController::qfSearchMasterOutlineViewRemoveMediaAssetSets(QFSearchMasterOutlineView&,
        const TPtrArray<CMediaAssetSet*>& sets)
{
    // As with libraries, nothing is removed unless the question is answered with yes.
    if (CDatabaseUI::confirmRemoveMediaAssetSets(sets))
        CDatabase::removeMediaAssetSets(sets);
}

void SearchWindowController::qfSearchMasterOutlineViewUIChanged(QFSearchMasterOutlineView&)
{
    setDirty();
}

// MARK: The asset list

void SearchWindowController::qfMediaAssetsOutlineViewSortingChanged(QFMediaAssetsOutlineView&)
{
    // A new sort changes neither the selection nor the counts, so only the arrays are handed out
    // again; buttons and status line stay as they are.
    mediaAssetsOutlineViewDidUpdate();
}

void SearchWindowController::qfMediaAssetsOutlineViewContainerOpenedOrClosed(QFMediaAssetsOutlineView&)
{
    setDirty();
}

void SearchWindowController::qfMediaAssetsOutlineViewSelectionChanged(QFMediaAssetsOutlineView&)
{
    setDirty();
    // The helpers get the new assets before updateUI runs, because updateUI reads the state of the
    // playback helper to set the buttons.
    mediaAssetsOutlineViewDidUpdate();
    updateUI();
    updateStatus();
}

void SearchWindowController::qfMediaAssetsOutlineViewMetadataUpdated(QFMediaAssetsOutlineView&)
{
    setDirty();
}

void SearchWindowController::qfMediaAssetsOutlineViewPlaySelectedMediaAssets(QFMediaAssetsOutlineView&)
{
    // No assets are passed here: the helper plays those it was last given by
    // mediaAssetsOutlineViewDidUpdate.
    mPlaybackControlsUIHelper->play();
}

void SearchWindowController::qfMediaAssetsOutlineViewWillBeginEditing(QFMediaAssetsOutlineView&)
{
    // Playback ends before a cell is edited, since ending an edit of the file-name cell renames
    // the asset's file.
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->stop();
}

void SearchWindowController::qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(QFMediaAssetsOutlineView&)
{
    // Takes the same route as the menu command, so here too playback stops once editor windows
    // have opened.
    openMediaAssetsInWaveformEditor();
}

bool SearchWindowController::qfMediaAssetsOutlineViewIsMediaAssetInBin(QFMediaAssetsOutlineView&,
                                                                       const CMediaAsset& mediaAsset)
{
    const CMediaAssetBin* bin = mSearchSession->getCurrentBin();
    // Without a current bin, no asset counts as being in one.
    return (bin != nullptr) && bin->containsMediaAsset(&mediaAsset);
}

void SearchWindowController::mediaAssetsAddedToCurrentBin(QFMediaAssetsOutlineView&,
                                                          const CMediaAssetArray& mediaAssets)
{
    // The list itself reports this change and names the assets, so the selection is not consulted
    // and the list is not told to refresh.
    mSearchSession->addMediaAssetsToCurrentBin(mediaAssets);
}

void SearchWindowController::mediaAssetsRemovedFromCurrentBin(QFMediaAssetsOutlineView&,
                                                              const CMediaAssetArray& mediaAssets)
{
    // The counterpart for removal also takes the assets that the list names, not the current
    // selection.
    mSearchSession->removeMediaAssetsFromCurrentBin(mediaAssets);
}
