// One undo or redo snapshot of an edit session: its view state with the selection-field history, its processing
// settings, its markup, and the working file current then with that file's piece list. No audio is copied: the
// working file only ever appends, so restoring the piece list brings the earlier sound back. The plug-in chain of
// the settings is kept as its dictionary, so that no snapshot makes plug-in instances. The state never frees its
// working file (the session does, once no state refers to it).

#pragma once

#include "CAudioDisplaySettings.h"
#include "CDictionaryX.h"
#include "CEditMediaFile.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"

class CQuickTimeMovie;

class CAudioEditSessionStateInfo {
public:
    // Saves the file's piece list; the rest starts as defaults.
    CAudioEditSessionStateInfo(const CString& name, CEditMediaFile* editMediaFile, CQuickTimeMovie* editMovie);
    CAudioEditSessionStateInfo(const CAudioEditSessionStateInfo&) = delete;
    CAudioEditSessionStateInfo& operator=(const CAudioEditSessionStateInfo&) = delete;
    // Makes this a new state of the file, as the constructor does, keeping what the setters replace: a state
    // that goes as another is taken serves again, and an undo allocates no state.
    void reuse(const CString& name, CEditMediaFile* editMediaFile, CQuickTimeMovie* editMovie);

    // The saved pieces, rate and read state back into the file.
    void restoreEditMediaFile();
    // Whether the file is the state's and still holds the saved sound.
    bool matchesEditMediaFile(const CEditMediaFile* editMediaFile) const;

    const CAudioDisplaySettings& getAudioDisplaySettings(UInt32& lastSelectionField,
                                                        UInt32& previousSelectionField) const;
    void setAudioDisplaySettings(const CAudioDisplaySettings& settings, UInt32 lastSelectionField,
                                 UInt32 previousSelectionField);
    // The settings are copied without their plug-in instances; restoring makes the chain from its dictionary.
    void setProcessSettings(CMediaAssetProcessSettings& settings);
    void restoreProcessSettings(CMediaAssetProcessSettings& settings) const;
    const CMediaFileMetadata& getMediaFileMetadata() const;
    void setMediaFileMetadata(const CMediaFileMetadata& metadata);

    CEditMediaFile* getEditMediaFile() const;
    const CString& getName() const;
    // Frees the state's working file.
    void deleteEditMediaFile();

private:
    CAudioDisplaySettings mAudioDisplaySettings;
    UInt32 mLastSelectionField = 0;
    UInt32 mPreviousSelectionField = 0;
    CEditMediaFile* mEditMediaFile;
    SEditMediaFileState mEditState;
    CMediaAssetProcessSettings mProcessSettings;
    CDictionaryX mAudioPipeline;
    CMediaFileMetadata mMediaFileMetadata;
    CString mName;
    CQuickTimeMovie* mEditMovie;
};
