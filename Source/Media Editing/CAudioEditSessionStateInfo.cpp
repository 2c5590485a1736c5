/*
 * Keeps and gives back snapshots of an edit session. Making or reusing a state saves the piece
 * list of the working file at once; view settings, process settings and metadata come in
 * afterwards through their setters. Restoring is split in the same way: the file takes its pieces
 * back in one call, and the caller's process settings are overwritten in another, which builds a
 * new plug-in chain from the stored dictionary.
 */
#include "CAudioEditSessionStateInfo.h"

#include "CAudioPlugin.h"

CAudioEditSessionStateInfo::CAudioEditSessionStateInfo(const CString& name, CEditMediaFile* editMediaFile,
                                                       CQuickTimeMovie* editMovie) :
        mEditMediaFile(editMediaFile), mName(name), mEditMovie(editMovie)
{
    mEditMediaFile->saveState(mEditState);
}

void CAudioEditSessionStateInfo::reuse(const CString& name, CEditMediaFile* editMediaFile, CQuickTimeMovie* editMovie)
{
    mEditMediaFile = editMediaFile;
    mName = name;
    mEditMovie = editMovie;
    mEditMediaFile->saveState(mEditState);
}

void CAudioEditSessionStateInfo::restoreEditMediaFile()
{
    mEditMediaFile->restoreState(mEditState);
}

bool CAudioEditSessionStateInfo::matchesEditMediaFile(const CEditMediaFile* editMediaFile) const
{
    // The pointers are compared first, so the saved pieces are only ever checked against the file
    // they came from.
    return (editMediaFile == mEditMediaFile) && mEditMediaFile->matchesState(mEditState);
}

const CAudioDisplaySettings& CAudioEditSessionStateInfo::getAudioDisplaySettings(UInt32& lastSelectionField,
                                                                                 UInt32& previousSelectionField) const
{
    lastSelectionField = mLastSelectionField;
    previousSelectionField = mPreviousSelectionField;
    return mAudioDisplaySettings;
}

void CAudioEditSessionStateInfo::setAudioDisplaySettings(const CAudioDisplaySettings& settings,
                                                         UInt32 lastSelectionField, UInt32 previousSelectionField)
{
    mAudioDisplaySettings = settings;
    mLastSelectionField = lastSelectionField;
    mPreviousSelectionField = previousSelectionField;
}

void CAudioEditSessionStateInfo::setProcessSettings(CMediaAssetProcessSettings& settings)
{
    // The chain leaves the settings while they are copied, so that the copy duplicates no plug-in.
    mAudioPipeline = settings.mAudioPipeline.getAsDictionary();
    // Holds the caller's plug-ins while its array is empty. An exit before the last statement
    // would leave the caller without its chain.
    TPtrArray<CAudioPlugin*> plugins = settings.mAudioPipeline.mArray;
    settings.mAudioPipeline.mArray = TPtrArray<CAudioPlugin*>();
    mProcessSettings = settings;
    settings.mAudioPipeline.mArray = plugins;
}

void CAudioEditSessionStateInfo::restoreProcessSettings(CMediaAssetProcessSettings& settings) const
{
    settings = mProcessSettings;
    // Must follow the assignment, which brings along the emptied array and would wipe a chain made
    // earlier.
    settings.mAudioPipeline = CAudioPluginPipeline(mAudioPipeline);
}

const CMediaFileMetadata& CAudioEditSessionStateInfo::getMediaFileMetadata() const
{
    return mMediaFileMetadata;
}

void CAudioEditSessionStateInfo::setMediaFileMetadata(const CMediaFileMetadata& metadata)
{
    mMediaFileMetadata = metadata;
}

CEditMediaFile* CAudioEditSessionStateInfo::getEditMediaFile() const
{
    return mEditMediaFile;
}

const CString& CAudioEditSessionStateInfo::getName() const
{
    return mName;
}

void CAudioEditSessionStateInfo::deleteEditMediaFile()
{
    delete mEditMediaFile;
    // Makes a second call harmless, since deleting null does nothing. Other states of the same
    // file keep their pointers.
    mEditMediaFile = nullptr;
}
