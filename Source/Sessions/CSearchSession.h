// The document of a search window: the user's bins (one of them current, never none), the recent searches with
// the assets they found, the settings of the window's copy and convert commands and whatever the window keeps in
// the session's settings; and the jobs the window runs on assets, which it owns: the asset copier, the media-asset
// processor and the region spotter.
//
// Document (a binary property list): "mediaAssetBins", "currentMediaAssetBinUniqueKey", "mediaAssetRecentSearches"
// (only when there are any), "DBMediaObjectCopySettings", "DBMediaObjectProcessSettings", and the session's
// settings under their own keys. Bins and recent searches hold references to the database's assets. A missing
// file gives 'Sess' 1, a file that is no such archive the archive's error: the session stays as it was. Saving
// goes through CSessionDocument.
//
// Events, class 'Cust', sent at once with the session as sender ('SECN'): 'SS01' a bin was added, 'SS02' a bin's
// assets changed ('MABi' the bin), 'SS03' a recent search was added, 'SS04' its assets changed, 'SS05' it is about
// to be deleted ('MARS'). 'AsRm'
// from the database takes the removed assets out of every bin and recent search. Main thread only.

#pragma once

#include "CPreferences.h"
#include "CSearchMasterListSession.h"
#include "CSession.h"
#include "SSessionFileExtensions.h"

class CDictionaryX;
class CFileX;
class CMediaAssetArray;
struct CMediaAssetCopierSettings;
class CMediaAssetBin;
class CMediaAssetProcessSettings;
class CMediaAssetRecentSearch;
class CMetadataRegistry;
template <typename T> class TPtrArray;
struct CSearchSessionInternals;
struct SMediaAssetProcessorUIInfo;
struct SRegionSpotterUIInfo;

class CSearchSession : public CSession, public CSearchMasterListSession, public TSessionFileExtensions<CSearchSession> {
public:
    // The bin and recent-search events are the master list's (CSearchMasterListSession).
    static constexpr OSType kSearchSettingsChangedKind = 'SeSa';

    static const SPref kLastProcessSettingsPref;
    // Alias data of a folder.
    static const SPref kLastConvertDestinationPref;
    // The name of the bin every new session starts with.
    static const char* const kDefaultBinName;

    // Both start with one current bin, "Default Bin", and the settings last saved as such, validated; the
    // document is read by readFromFile.
    CSearchSession();
    explicit CSearchSession(const CFileX& file);
    ~CSearchSession() override;

    SError handleEvent(const CEvent& event) override;
    SError readFromFile() override;
    SError writeToFile() override;
    CString getFileExtension() const override;

    // The session itself.
    const void* getEventSender() const override;
    void setDirty(bool dirty) override;

    UInt32 getBinCount() const override;
    CMediaAssetBin* getBinAtIndex(UInt32 index) const override;
    // Appended, not current.
    CMediaAssetBin* addBin(const CString& name) override;
    // Deletes the bin; the first remaining bin becomes current when it was, and when it was the last one a new
    // "Default Bin" takes its place ('SS01').
    void removeBin(CMediaAssetBin* bin) override;
    CMediaAssetBin* getCurrentBin() const override;
    void setCurrentBin(CMediaAssetBin* bin) override;
    void addMediaAssetsToCurrentBin(const CMediaAssetArray& mediaAssets);
    void removeMediaAssetsFromCurrentBin(const CMediaAssetArray& mediaAssets);
    // 'SS02' for each bin; modified only when an asset went.
    void removeMediaAssetsFromBins(const CMediaAssetArray& mediaAssets,
            const TPtrArray<CMediaAssetBin*>& bins) override;

    UInt32 getRecentSearchCount() const override;
    CMediaAssetRecentSearch* getRecentSearchAtIndex(UInt32 index) const override;
    CMediaAssetRecentSearch* addRecentSearch(const CString& searchString, const CMediaAssetArray& mediaAssets);
    void removeRecentSearch(CMediaAssetRecentSearch* recentSearch) override;
    // 'SS04' for each recent search; modified only when an asset went.
    void removeMediaAssetsFromRecentSearches(const CMediaAssetArray& mediaAssets,
            const TPtrArray<CMediaAssetRecentSearch*>& recentSearches) override;

    // Changed in place by the window, never while a copy runs.
    CMediaAssetCopierSettings& getCopySettings() const;
    // The handler receives the copier's events; neither it nor the info is owned.
    SError startCopying(const SMediaAssetProcessorUIInfo* info, CEventHandler* eventHandler,
            const CMediaAssetArray& mediaAssets);
    bool isCopying() const;
    void pauseCopying();
    void resumeCopying();
    void stopCopying();

    // Changed in place by the window.
    CMediaAssetProcessSettings& getProcessSettings() const;
    void saveProcessSettingsAsLast() const;
    // The output format check of every session, then a destination that is gone gives way to the one last
    // converted to ("searchLastConvertDestination") when that folder exists.
    void validateProcessSettings();
    SError startProcessing(const SMediaAssetProcessorUIInfo* info, const CMediaAssetArray& mediaAssets,
            const CMetadataRegistry* metadataRegistry);
    bool isProcessing() const;
    void pauseProcessing();
    void resumeProcessing();
    void stopProcessing();

    // The handler receives the spotter's events; neither it nor the info is owned.
    SError startRegionSpotting(const SRegionSpotterUIInfo& info, CEventHandler* eventHandler, UInt32 destination,
            UInt32 trackDestination, const CMediaAssetArray& mediaAssets);
    bool isRegionSpotting() const;
    void pauseRegionSpotting();
    void resumeRegionSpotting();
    void stopRegionSpotting();

    // 'SeSa' to its registered handlers, without a sender.
    static void notifySearchSettingsChanged();

private:
    CSearchSessionInternals* mInternals;
};
