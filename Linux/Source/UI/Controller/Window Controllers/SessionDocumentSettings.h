// The interface state that the search and convert windows keep in their session documents alike: the asset list's
// sort, opened containers and selection, the chosen tab and the settings of the three panes below the list.

#pragma once

#include "CString.h"

class CDictionaryX;
class MediaAssetAudioWaveformViewController;
class MediaAssetProcessSettingsViewController;
class MediaInfosViewController;
class QFMediaAssetsOutlineView;

namespace SessionDocumentSettings {

extern const CString kSortPropertyKey;
extern const CString kSortOrderKey;
extern const CString kExpandedItemsKey;
extern const CString kSelectedKey;
extern const CString kTabSelectedKey;
extern const CString kMediaInfoViewSettingsKey;
extern const CString kWaveformViewSettingsKey;
extern const CString kProcessSettingsViewSettingsKey;

struct SPanes {
    const QFMediaAssetsOutlineView& mList;
    const MediaInfosViewController& mMediaInfos;
    const MediaAssetAudioWaveformViewController& mWaveform;
    const MediaAssetProcessSettingsViewController& mProcessSettings;
};

// Adds the state under the keys above; the opened containers and the selection only when there are any.
void addTo(CDictionaryX& settings, const SPanes& panes, const CString& selectedTab);

}
