/*
 * Copies the interface state of the list and panes into a settings dictionary, one entry per key.
 * Control runs straight through addTo, which asks each pane in turn through a const reference and
 * puts the answers into the caller's dictionary. Reading the state back is not done here, so a
 * reader has to use the same keys.
 */
#include "SessionDocumentSettings.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "MediaAssetAudioWaveformViewController.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "MediaInfosViewController.h"
#include "QFMediaAssetsOutlineView.h"

namespace SessionDocumentSettings {

const CString kSortPropertyKey("mediaFileBrowserSortProperty");
const CString kSortOrderKey("mediaFileBrowserSortOrder");
const CString kExpandedItemsKey("mediaFileBrowserExpandedItems2");
const CString kSelectedKey("mediaFileBrowserSelected");
const CString kTabSelectedKey("infoProcessingTabSelected");
const CString kMediaInfoViewSettingsKey("mediaInfoViewSettings");
const CString kWaveformViewSettingsKey("mediaAssetAudioWaveformViewSettings");
const CString kProcessSettingsViewSettingsKey("proConvertSettingsViewSettings");

void addTo(CDictionaryX& settings, const SPanes& panes, const CString& selectedTab)
{
    // Both start at zero so that they hold a defined value before the list fills them in.
    UInt32 sortType = 0;
    UInt32 sortOrder = 0;
    panes.mList.currentOutSortType(sortType, sortOrder);
    settings.setUInt32(kSortPropertyKey, sortType);
    settings.setUInt32(kSortOrderKey, sortOrder);
    CArrayX expanded;
    panes.mList.mediaAssetsOpenedAsContainersOutArray(expanded);
    // An empty list adds no entry and removes none, so an entry already under this key stays.
    if (expanded.getCount() > 0)
        settings.setArray(kExpandedItemsKey, expanded);
    CArrayX selected;
    panes.mList.selectedMediaInfosOutArray(selected);
    if (selected.getCount() > 0)
        settings.setArray(kSelectedKey, selected);
    settings.setString(kTabSelectedKey, selectedTab);
    settings.setDictionary(kMediaInfoViewSettingsKey, panes.mMediaInfos.getUISettings());
    settings.setDictionary(kWaveformViewSettingsKey, panes.mWaveform.getUISettings());
    settings.setDictionary(kProcessSettingsViewSettingsKey, panes.mProcessSettings.getUISettings());
}

}
