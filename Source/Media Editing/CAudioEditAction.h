// The base of every edit action of the editor: a co-operative job named "Audio Edit Action" on the main thread
// that runs a chain of step procedures in passes of at most 15 ms (the progress sheet from 1.0 s after the first
// pass, refreshed at most every 1/12 s) and ends by sending one event to the session: "AEA1" (finished, with the
// seven result flags "EAc1".."EAc7") or "AEA2" (failed or cancelled). The session deletes the action while it handles that event, so nothing touches the action after it
// sent it: a failure asked for inside a step goes out as the pass's last act.
//
// The base also serves what several actions share: the range and channels to work on, deleting a range with the
// markup and view state that depend on it, and copy and paste through the audio-edit info, the dictionary in which
// copied audio travels between editor windows (as a binary property list, on the pasteboard or in a data block):
// "sampleRate" (real), "channelCount", "channelBitmap", "samples" (Float32 interleaved over the copied channels,
// each word big-endian) and, when markup overlapped the range, "metaInfo" with times relative to the range.
//
// Main thread only: steps, completion procedures and the progress sheet's cancel all run there.

#pragma once

#include "CThreadX.h"
#include "CTimeInfo.h"

#include <vector>

class CAudioData;
class CAudioDisplaySettings;
class CAudioEditAction;
class CData;
class CWriteArchive;
class CDictionaryX;
class CEditMediaFile;
class CMediaFileMetadata;
class CMetadataRegistry;
class CQuickTimeMovie;
class CString;
struct CAudioEditActionInternals;
struct SEditSegment;
struct SAudioEditActionUIInfo;

// What the session hands every action; owned by the session, never by the action.
struct SAudioEditActionContext {
    // An action that builds a new working file replaces it when it finishes; the old one stays with the undo state.
    CEditMediaFile* mEditMediaFile = nullptr;
    // Movie content is not edited: always none.
    CQuickTimeMovie* mEditMovie = nullptr;
    CAudioDisplaySettings* mAudioDisplaySettings = nullptr;
    CMediaFileMetadata* mMediaFileMetadata = nullptr;
    // Receives "AEA1" and "AEA2".
    CEventHandler* mEventHandler = nullptr;
    CMetadataRegistry* mMetadataRegistry = nullptr;
    // None until the editor window fills it in.
    SAudioEditActionUIInfo* mUIInfo = nullptr;
};

// The record every step procedure gets.
struct SAudioEditActionStepInfo {
    CAudioEditAction* mAction = nullptr;
    // The next sample position of the working file to process.
    UInt64 mPosition = 0;
    // Of the current step (samples for audio steps); 0 at each new step.
    UInt64 mDoneCount = 0;
    UInt64 mTotalCount = 0;
    // The channels to process, bit i for channel i.
    UInt16 mChannelCount = 0;
    UInt64 mChannelBitmap = 0;
    bool mSamplesChanged = false;
    bool mDurationChanged = false;
    // The working file was replaced (a new rate or channel layout).
    bool mSampleRateChanged = false;
    bool mMetaInfoChanged = false;
    bool mResetPlayback = false;
    bool mSelectionChanged = false;
    bool mContentSaved = false;
};

// The audio-edit info of one copy or paste; it owns what it points to.
struct SAudioEditInfo {
    SAudioEditInfo() = default;
    SAudioEditInfo(const SAudioEditInfo&) = delete;
    SAudioEditInfo& operator=(const SAudioEditInfo&) = delete;
    ~SAudioEditInfo();

    // Float32 interleaved over the copied channels, in host order.
    CData* mSamples = nullptr;
    // The "movie" data of a read dictionary; never used.
    CData* mMovieData = nullptr;
    CDictionaryX* mMetaInfo = nullptr;
    // The dictionary read from the pasteboard or a data block.
    CDictionaryX* mSource = nullptr;
    Float32 mSampleRate = 0.0f;
    UInt16 mChannelCount = 0;
    UInt64 mChannelBitmap = 0;
};

// Writes the status: 0 call again, 1 waiting for the user (a sheet is up), 2 finished, 3 call again on the next
// pass (for a step that waits on another job of the main loop, whatever the clock does). A non-zero result ends the
// action with "AEA2", whatever the status.
using AudioEditActionStepProc = SError (*)(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                           void* userData, UInt32& status);

class CAudioEditAction : public CThreadX {
public:
    enum : UInt32 { kStatusContinue = 0, kStatusWaiting = 1, kStatusFinished = 2, kStatusNextPass = 3 };
    enum : UInt32 {
        kRangeSelection = 0, kRangeSelectionChannels = 1, kRangeAll = 2, kRangeAllSelectionChannels = 3,
        kRangeItem = 4, kRangeItemSelectionChannels = 5,
    };

    static constexpr OSType kFinishedKind = 'AEA1';
    static constexpr OSType kFailedKind = 'AEA2';
    static constexpr OSType kSamplesChangedParameter = 'EAc1';
    static constexpr OSType kDurationChangedParameter = 'EAc2';
    static constexpr OSType kSampleRateChangedParameter = 'EAc3';
    static constexpr OSType kMetaInfoChangedParameter = 'EAc4';
    static constexpr OSType kResetPlaybackParameter = 'EAc5';
    static constexpr OSType kSelectionChangedParameter = 'EAc6';
    static constexpr OSType kContentSavedParameter = 'EAc7';

    static constexpr SError kCancelledError = makeError('AEAc', 0);
    // No readable audio-edit info.
    static constexpr SError kNoEditInfoError = makeError('AEAc', 1);
    // The pasteboard holds no audio-edit info.
    static constexpr SError kEmptyClipboardError = makeError('AEAc', 2);
    // The pasteboard type of the audio-edit info.
    static const CString mEditInfoTypeIdentifier;

    // A quiet action that never runs: it reads the pasteboard or a data block for its caller.
    CAudioEditAction();
    // Starts at once: the first step runs on the next pass of the main loop.
    CAudioEditAction(SAudioEditActionContext* context, AudioEditActionStepProc stepProc, const CString& statusText,
                     void* userData);
    // Hides the progress sheet it showed, then stops.
    ~CAudioEditAction() override;

    UInt64 doWork() override;

    // The next step runs on the next pass, also when the action waits for the user.
    void setStepProc(AudioEditActionStepProc stepProc, const CString& statusText, void* userData);
    // Sends "AEA2"; asked inside a step, as the pass's last act.
    void finishWithFailure();

    // Kinds 0 to 3: mPosition and mTotalCount from the range and the channels from its kind.
    void setRange(UInt32 kind);
    // Kinds 4 and 5 over an item's start and duration.
    void setRangeToItem(UInt32 kind, const CTimeInfo& start, const CTimeInfo& duration);
    bool isRangeAllChannels() const;

    // Deletes the range from the working file and, by the switches, removes and moves the markup, keeps the view
    // inside the shortened file and tells the views. A failure of the file changes nothing.
    SError deleteSamples(const CTimeInfo& start, const CTimeInfo& duration, SAudioEditActionContext* context,
                         bool adjustMetaInfo, bool adjustViewWindow, bool updateViews);
    // Deletes the markup that overlaps the range; a play head inside it goes to its start.
    void removeMetaInfoInRange(const CTimeInfo& start, const CTimeInfo& duration);
    // Moves the markup at or after the position (the play head only when strictly after) by delta samples.
    void offsetMetaInfo(const CTimeInfo& position, SInt64 delta);

    // Copies the markup overlapping the selection, relative to its start, into the info.
    void extractSelectionMetaInfo();
    // One run of the range (set by setRange) into the info's samples.
    SError copySamplesStep(UInt32& status);
    // The info's dictionary as binary property-list bytes; the samples stay as they are, so it may be repeated.
    SError copyToCData(CData& data);
    SError copyToClipboard();
    // Info bytes (those of copyToCData or of the stream beginCopyToCData starts) onto the pasteboard.
    SError putOnClipboard(const CData& data);
    // kEmptyClipboardError when the pasteboard holds no audio-edit info.
    SError pasteFromClipboard();
    // Whether the pasted bytes are those that a copy of every channel of this working file put on the pasteboard,
    // and then the file's pieces they were read from (pieces of data only): a paste puts those back instead of
    // writing the frames again.
    bool getPastedPieces(std::vector<SEditSegment>& pieces) const;
    // Replaces the read dictionary; unreadable bytes read as an empty one.
    SError setEditInfoFromCData(const CData& data);
    // The same, read where the bytes lie (a mapped document) with no copy of them: they must stay as they are
    // while the action reads them. Unreadable bytes read as no info.
    SError setEditInfoFromBytes(const UInt8* bytes, UInt64 size);
    // The info of the range (setRange, every channel) as the archive root's entry of the key, a data object whose
    // length, the info's exact size, is worked out first; copySamplesToArchiveStep then writes its samples. The
    // bytes equal those of copyToCData of the same range.
    SError beginCopyToArchive(CWriteArchive& archive, const CString& key);
    // The same info as bytes held by the action, equal to those of copyToCData of the range without markup, for
    // takeCopiedCData once copySamplesToArchiveStep has written the last samples.
    SError beginCopyToCData();
    CData takeCopiedCData();
    // A megabyte of the range's samples at most, big-endian from the working file's windows, into the begun
    // entry; ends the info after the last.
    SError copySamplesToArchiveStep(UInt32& status);
    // Adds the read markup, moved by the offset, to the metadata; kNoEditInfoError, adding none, when a time of
    // an element cannot be converted.
    SError extractMetaInfo(CMediaFileMetadata& metadata, const CTimeInfo& offset);
    // This system edits no movies.
    CQuickTimeMovie* extractQuickTimeMovie();
    SError clearEditInfoMovie();
    // kNoEditInfoError unless a dictionary was read with 1 to 64 channels, a finite rate above 0, samples of
    // whole frames (all checked where the samples lie) and markup held in arrays of dictionaries whose times can
    // be converted. Null outputs are skipped.
    SError getEditInfoFormat(Float32* sampleRate, UInt16* channelCount, UInt64* channelBitmap, UInt64* frameCount);
    // The read samples in host order (copied at the first call that asks for them).
    SError getEditInfoSamples(const Float32** samples, UInt64* byteCount, Float32* sampleRate, UInt16* channelCount,
                              UInt64* channelBitmap);
    // One buffer of the read samples, swapped out of the stored bytes where they lie, into the working file's
    // pending blocks, to the step info's channels (zeros in the others); completes the writing after the last.
    SError pasteSamplesStep(UInt32& status);

    // The subclass's internals, as handed to the constructor.
    void* getUserData() const;
    SAudioEditActionStepInfo& getStepInfo();
    SAudioEditActionContext* getContext() const;
    const SAudioEditInfo& getEditInfo() const;

private:
    CAudioEditActionInternals* mInternals;
};
