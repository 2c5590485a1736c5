// The document behind an audio-convert window: the files to convert, held as libraries of the folders they came
// from, and the processing settings; and the four jobs that work on them, which it owns: the importer that fills
// the libraries, a background analyzer of their levels, the media-asset processor and the region spotter. The
// jobs' events reach the session, which relays them to its listener (the window). The background analysis rests
// while a job runs and, when "convertAnalyzeImportedAssetsInBackground" is 1, works whenever none does.
//
// Document (a binary property list): "libraries" (each library's dictionary, its assets in full),
// "DBMediaObjectConvertSettings" (the processing settings) and the session's settings under their own keys. A
// missing file gives 'Sess' 1, a file that is no such archive the archive's error: the session stays as it was
// and nothing else happens. Saving goes through CSessionDocument.
//
// Events, class 'Cust': 'AsUp' from anyone but the session's analyzer and importer marks the session modified and
// queues those of its assets; 'ACSa' (postAnalysisSettingChanged) wakes or rests every convert session's analysis
// by the preference. The session sends 'AsRm' ('MeAA') when it removes assets and, from its destruction, for
// each library it held. Main thread only.

#pragma once

#include "CPreferences.h"
#include "CSession.h"
#include "SSessionFileExtensions.h"

class CFileX;
class CFolderX;
class CMediaAssetArray;
class CMediaAssetLibrary;
class CMediaAssetProcessSettings;
class CMetadataRegistry;
template <typename T> class TPtrArray;
struct CAudioConvertSessionInternals;
struct SMediaAssetProcessorUIInfo;
struct SRegionSpotterUIInfo;

class CAudioConvertSession : public CSession, public TSessionFileExtensions<CAudioConvertSession> {
public:
    static constexpr OSType kAnalysisSettingChangedKind = 'ACSa';

    static const SUInt32Pref kAnalyzeImportedAssetsInBackgroundPref;
    // Read by the window before it saves.
    static const SUInt32Pref kDisplaySaveAlertPref;
    static const SPref kLastProcessSettingsPref;

    // Both start with the settings last saved as such, validated; the document is read by readFromFile.
    CAudioConvertSession();
    explicit CAudioConvertSession(const CFileX& file);
    ~CAudioConvertSession() override;

    SError handleEvent(const CEvent& event) override;
    // The analyzer reports to the same handler.
    void setEventHandler(CEventHandler* eventHandler) override;
    SError readFromFile() override;
    SError writeToFile() override;
    CString getFileExtension() const override;

    CMediaAssetProcessSettings& getProcessSettings() const;
    void saveProcessSettingsAsLast() const;

    const TPtrArray<CMediaAssetLibrary*>& getLibraries() const;
    // Every asset of every library, children included.
    CMediaAssetArray getMediaAssets() const;
    bool containsAnyMediaAsset(const CMediaAssetArray& mediaAssets) const;
    // Those of the assets that belong to the session leave it (after 'AsRm' for them).
    void removeMediaAssets(const CMediaAssetArray& mediaAssets);
    // Queue imports; startImport runs them. A folder that is a library of the session (or below one) is
    // refreshed; any other becomes a new library with all it holds.
    void addFolders(const TPtrArray<CFolderX*>& folders);
    // Each run of consecutive files of one folder becomes a new library of just those files.
    void addFiles(const TPtrArray<CFileX*>& files);

    void startImport();
    bool isImporting() const;
    void pauseImport();
    void resumeImport();
    void stopImport();

    // The interface info and the registry must outlive the run.
    SError startProcessing(const SMediaAssetProcessorUIInfo* info, const CMediaAssetArray& mediaAssets,
            const CMetadataRegistry* metadataRegistry);
    bool isProcessing() const;
    void pauseProcessing();
    void resumeProcessing();
    void stopProcessing();

    SError startRegionSpotting(const SRegionSpotterUIInfo& info, UInt32 destination, UInt32 trackDestination,
            const CMediaAssetArray& mediaAssets);
    bool isRegionSpotting() const;
    void pauseRegionSpotting();
    void resumeRegionSpotting();
    void stopRegionSpotting();

    // The window's player rests the background analysis while it plays; the analysis works again, by the
    // preference, once no job of the session runs.
    void suspendBackgroundAnalysis();
    void startBackgroundAnalysisIfEnabled();

    static void postAnalysisSettingChanged();
    static void validateProcessSettings(CMediaAssetProcessSettings& settings);

private:
    CAudioConvertSessionInternals* mInternals;
};
