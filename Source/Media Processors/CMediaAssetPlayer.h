// Auditions media assets, or the file open in the editor, through the audio device: one pipeline per item (reader,
// the mix-down of a stereo asset played mono, the plug-in chain of the processing settings, their output format
// as its file would hold it, the normalising factor as a gain; for the editor's file its fades) ending in the
// player unit. The editor's movie gets the movie unit beside it, which plays no picture here. A co-operative job, one step per main-loop pass, parked while idle or while an alert waits for the user. It walks
// the items with loop modes (loop all with one item loops inside the unit, seamlessly), and supports next,
// previous, pause, stop and dragging of the play head with audible scrubbing.
//
// Items: a missing library folder or file shows the missing-file alert and is skipped after the answer; an item
// that cannot be set up is skipped silently when unplayable ('Plyr' 1: no audio and no video, or a file missing)
// or after the cannot-play alert otherwise (an item that needs a movie answers 'Plyr' 2: there is no movie
// layer). Normalising measures the items without stored levels (or all, with a plug-in chain) and asks before a
// target that would clip; silent and unmeasured items keep a factor of 1.
//
// Events to the handler, class 'Cust', sent on the main thread: 'Ply1' progress at most every 0.1 s ('Ply2' item
// number from 1, 'Ply7' item count; bound: 'Ply6' status, 'Ply3' item name, 'Ply4' play head, 'Ply5' analysed so
// far, 'Ply8' item length, 'Ply9' total to analyse; 'Ply1' the asset); 'Ply5' current asset changed ('Ply1');
// 'Ply2' stopped. Main thread only, but for the player unit's own threads.

#pragma once

#include "CThreadX.h"
#include "CTimeInfo.h"

class CAudioDisplaySettings;
class CEditMediaFile;
class CMediaAssetArray;
class CMediaAssetProcessSettings;
class CMediaFileMetadata;
class CQuickTimeMovie;
struct CMediaAssetPlayerInternals;
struct SMediaAssetPlayerUIInfo;

class CMediaAssetPlayer : public CThreadX {
public:
    enum : UInt32 { kPlayerLoopNone = 0, kPlayerLoopAll = 1, kPlayerLoopCurrent = 2 };
    static constexpr OSType kProgressKind = 'Ply1';
    static constexpr OSType kStoppedKind = 'Ply2';
    static constexpr OSType kAssetChangedKind = 'Ply5';
    static constexpr OSType kAssetParameter = 'Ply1';
    static constexpr OSType kItemNumberParameter = 'Ply2';
    static constexpr OSType kItemNameParameter = 'Ply3';
    static constexpr OSType kPlayHeadParameter = 'Ply4';
    static constexpr OSType kAnalysedParameter = 'Ply5';
    static constexpr OSType kStatusParameter = 'Ply6';
    static constexpr OSType kItemCountParameter = 'Ply7';
    static constexpr OSType kItemLengthParameter = 'Ply8';
    static constexpr OSType kTotalToAnalyseParameter = 'Ply9';
    static constexpr SError kUnplayableError = makeError('Plyr', 1);
    static constexpr SError kNeedsMovieError = makeError('Plyr', 2);

    // The answers an alert gives when nobody is there to answer it.
    enum EAnswer : UInt32 {
        kAnswerNone,
        kAnswerContinueAfterMissingFile,
        kAnswerSkipItem,
        kAnswerLargestTarget,
    };

    CMediaAssetPlayer();
    ~CMediaAssetPlayer() override;

    void setUIInfo(const SMediaAssetPlayerUIInfo& info, CEventHandler* handler);
    void setMediaAssets(const CMediaAssetArray& assets);
    CMediaAssetArray getMediaAssets() const;
    // Not owned; null plays as is.
    void setProcessSettings(CMediaAssetProcessSettings* settings);
    // None owned; the display settings mute and solo its channels.
    void setEditMediaFile(CEditMediaFile* file, CQuickTimeMovie* movie, CAudioDisplaySettings* displaySettings,
                          CMediaFileMetadata* metadata);
    void setLoopMode(UInt32 mode);
    // A length of 0 plays every item whole.
    void setPlaybackRange(const CTimeInfo& start, const CTimeInfo& length, bool playNow);
    // Taken at the next step; applyGain at once.
    void setGain(Float32 gain);
    void applyGain();

    SError start() override;
    UInt64 doWork() override;
    void pause();
    // Rests on the first item until the next start.
    void stopPlaying();
    void playNextItem();
    void playPreviousItem();
    void startPlaybackHeadMove();
    void setPlaybackHead(const CTimeInfo& time, bool playNow);
    void finishPlaybackHeadMove();
    CTimeInfo getPlaybackHead() const;
    CTimeInfo getCurrentItemDuration();

    // The alerts' answers; one that comes while no alert waits (the list changed meanwhile) is dropped.
    void continueAfterMissingFile();
    void skipCurrentItem();
    // 2 plays at the largest target that does not clip, 1 at the target, 0 stops.
    void answerNormalizeWillClip(UInt32 choice);
    // Without an interface: the answer is given at the next pass.
    void answerOnNextPass(EAnswer answer);

    // What the current item's player unit counted, for tests and benchmarks; 0 without one.
    UInt64 getUnderrunCount() const;

private:
    CMediaAssetPlayerInternals* mInternals;
};
