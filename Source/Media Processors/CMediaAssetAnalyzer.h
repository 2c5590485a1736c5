// Measures in the background the levels of assets that lack them: every audio track of every queued asset runs
// through a pipeline ending in an analyzer unit, and the track's peak, RMS and waveform overview are stored in the
// asset. A co-operative job, one pull per main-loop pass, started by its constructor and parked while its queue is
// empty; whoever queues assets wakes it (runNow). Unavailable assets, protected ('drms') tracks and pipelines that
// cannot be built or fail are passed over; their errors reach the log only, never an alert.
//
// Events to the handler, class 'Cust', sent on the main thread: 'MAA1' a track's analysis started ('MeAs' the
// asset), 'MAA2' progress at most every 0.1 s and once more with 1.0 at a track's end ('MAA1' Float32 fraction,
// 'MeAs', 'StSt' the status text), 'MAA4' the queue ran dry. A finished track also sends 'AsUp' with the analyzer
// as sender. Without a handler nothing but 'AsUp' is sent.
//
// Threads: assets may be queued and 'AsRm' may arrive on any thread. 'AsRm' takes every queue entry of the removed
// assets out; off the main thread it only marks the current asset, and the next step drops its pipeline without
// touching it.

#pragma once

#include "CThreadX.h"

class CAudioAnalyzerOutputUnit;
class CMediaAsset;
class CMediaAssetArray;
struct CMediaAssetAnalyzerInternals;

class CMediaAssetAnalyzer : public CThreadX {
public:
    static constexpr OSType kTrackStartedKind = 'MAA1';
    static constexpr OSType kProgressKind = 'MAA2';
    static constexpr OSType kFinishedKind = 'MAA4';
    static constexpr OSType kFractionParameter = 'MAA1';
    static constexpr OSType kAssetParameter = 'MeAs';
    // One step looks at no more queued assets than this before it yields to the main loop.
    enum : UInt32 { kAssetsPerStep = 256 };

    CMediaAssetAnalyzer();
    ~CMediaAssetAnalyzer() override;

    // Does not wake the job.
    void addMediaAssets(const CMediaAssetArray& mediaAssets);
    // Whether the asset waits in the queue or is the one being analysed.
    bool hasMediaAsset(const CMediaAsset& mediaAsset) const;
    // Only 'Cust' 'AsRm'.
    SError handleEvent(const CEvent& event) override;
    UInt64 doWork() override;

    // False when every track has levels and an overview, or the tracks are protected.
    static bool sNeedsAnalysis(const CMediaAsset& mediaAsset);

    // The levels and overview an analyzer measured over track trackIndex of the asset: an asset of one file gets
    // those of all channels; an asset of one mono file per channel gets channel i's in file i, and nothing when
    // the pipeline had another width.
    static void sStoreResults(CMediaAsset& mediaAsset, const CAudioAnalyzerOutputUnit& unit, UInt32 trackIndex);

private:
    void analyzeBlock();
    void setUpNextTrack();

    CMediaAssetAnalyzerInternals* mInternals;
};
