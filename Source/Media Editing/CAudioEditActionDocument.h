// The edit-session document ("snef"): one binary property list holding the audio-edit info of the whole working
// file ("audioData"), the display settings with the markup ("audioTrackMetaInfo"), the two view flags of the
// editor ("displayMovieView", "displayWaveformOverview", UInt32 1 or 0) and the waveform view's own settings
// ("waveformViewSettings", stored and handed back unread). Neither the document nor its audio is ever one buffer:
// load maps the document, checks the info and its samples where they lie and pastes them into a new working file
// from there; save writes it as it goes, the audio in megabyte pieces straight from the working file, an existing
// document through a temporary file that then takes its place, so that a failed save leaves the document's bytes
// as they were. Neither is undoable.

#pragma once

#include "CAudioEditAction.h"

class CDictionaryX;
class CFileMediaInfo;
class CFileX;
struct CAudioEditActionLoadInternals;
struct CAudioEditActionSaveInternals;

// What the session's save request holds; the action copies what it needs while it is constructed.
struct SAudioEditActionSaveInfo {
    const CFileX* mFile = nullptr;
    UInt8 mDisplayMovieView = 0;
    UInt8 mDisplayWaveformOverview = 0;
    const CDictionaryX* mWaveformViewSettings = nullptr;
};

class CAudioEditActionLoad : public CAudioEditAction {
public:
    // A document that does not read as one fails with the read error or 'AEAc' 1 before any frame is written.
    CAudioEditActionLoad(const CFileX* documentFile, CFileMediaInfo* outputFormat, SAudioEditActionContext* context);
    ~CAudioEditActionLoad() override;

private:
    CAudioEditActionLoadInternals* mInternals;
};

class CAudioEditActionSave : public CAudioEditAction {
public:
    // Finishes with only "EAc7"; the document heads the recent documents ("Docs").
    CAudioEditActionSave(const SAudioEditActionSaveInfo& info, SAudioEditActionContext* context);
    ~CAudioEditActionSave() override;

private:
    CAudioEditActionSaveInternals* mInternals;
};
