// The batch job that converts assets: a co-operative job on the main loop whose pass takes steps until one rests,
// asks or reports progress, within a few milliseconds. It checks each asset, finds its destination, names its output
// items, refuses to overwrite sources, asks before replacing existing or locked files, stops on destinations that
// collide, finds automatic regions, measures the levels that normalizing needs and then writes every item block by
// block. Progress and results go to the listener as events, sent at once from inside the step (a listener must not
// delete the job there); questions go to the user through MediaAssetProcessorUI, and the job waits for the reply.
//
// The units of work run on worker threads (preference "processorMaxThreads": 0, the default, one per core; 1 one
// item at a time, in the serial order): the main loop asks every question and settles every name first, a worker
// builds the unit (making and opening its files) and drives it to its end, and the main loop reports the units in
// item order, what their set-up logged included, so that the listener and the log see what a serial run would show.
// A pass never opens, creates or removes a media file, encodes, decodes or waits for more than a few milliseconds. Pausing holds the workers too; stopping ends every
// unit after its current block and keeps no output that the listener was not given.
//
// Events (class 'Cust'): kKindStarted with kParameterStartText; kKindItemStarted; kKindProgress (throttled to one
// per 0.1 s except at the end of each unit of work) whose object parameters point at the live texts and times and
// carry the asset, the index and the count of the unit that runs; kKindItemDone with the asset, the item's output
// media files (a TPtrArray<CMediaFile*> that lives for the call only) and the job length; kKindFinished last.
//
// A failed item is torn down before its writer completes, so nothing of it stays on disk; it is reported as one
// error entry and the run goes on. In the silent mode (preference "converterSilent" 1) nothing is asked, every
// problem is one error or warning entry and the skipping branch is taken.

#pragma once

#include "CArray.h"
#include "CThreadX.h"

class CFolderX;
class CMediaAssetArray;
class CMediaAssetProcessSettings;
class CMetadataRegistry;
class CString;
struct CMediaAssetProcessorInternals;
struct CMediaAssetProcessorItem;
struct SMediaAssetProcessorUIInfo;

class CMediaAssetProcessor : public CThreadX {
public:
    static constexpr OSType kKindStarted = 'Pro1';
    static constexpr OSType kKindItemStarted = 'Pro2';
    static constexpr OSType kKindProgress = 'Pro3';
    static constexpr OSType kKindItemDone = 'Pro4';
    static constexpr OSType kKindFinished = 'Pro5';

    static constexpr OSType kParameterStartText = 'InSt';
    static constexpr OSType kParameterAsset = 'Pro1';
    static constexpr OSType kParameterIndex = 'Pro2';
    static constexpr OSType kParameterCount = 'ProA';
    static constexpr OSType kParameterName = 'Pro8';
    static constexpr OSType kParameterOutputNames = 'Pro6';
    static constexpr OSType kParameterStatus = 'Pro7';
    static constexpr OSType kParameterPosition = 'Pro3';
    static constexpr OSType kParameterDoneTotal = 'Pro4';
    static constexpr OSType kParameterLength = 'Pro9';
    static constexpr OSType kParameterWorkTotal = 'ProB';
    static constexpr OSType kParameterMediaFiles = 'Pro5';

    // The answers the reply functions take.
    enum : UInt32 {
        kAnswerContinue = 0,
        kAnswerOverwrite = 1,
        kAnswerSkip = 2,
        kAnswerStop = 3,
        kAnswerStopNormalizing = 0,
        kAnswerKeepTarget = 1,
        kAnswerLimitedTarget = 2,
    };

    CMediaAssetProcessor();
    ~CMediaAssetProcessor() override;

    // Before every start. The settings, the listener and the registry are not owned and must outlive the run.
    void setup(const SMediaAssetProcessorUIInfo* info, CEventHandler* listener, CMediaAssetProcessSettings* settings,
               const CMediaAssetArray& assets, const CMetadataRegistry* metadataRegistry);
    // An unfinished earlier run ends first, without an event. With no assets only kKindFinished is sent.
    SError start() override;
    bool isRunning() const override;
    bool isProcessing() const;
    // No event; resume with runNow().
    void pause();
    // Ends the run without an event.
    void stop(CCondition* wake = nullptr) override;
    void finish(bool sendEvent);
    UInt64 doWork() override;

    // The accepted items of the run.
    const TPtrArray<CMediaAssetProcessorItem*>& getItems() const;

    // The replies to the prompts, on the main thread while the job waits.
    void skipAsset();
    void skipItem();
    void skipItemOrStop(UInt32 answer);
    void replyToOutputConflict(UInt32 answer, bool remember);
    void replyToChooseFolder(bool cancelled, const CFolderX& folder);
    void replyToCollision(UInt32 answer);
    void replyToFormatNotSupported(UInt32 answer);
    void replyToNormalizeWillClip(UInt32 answer);

    // Adds one output to the item with one name per ending. Options 1-3 name by the source (1 changes the
    // extension, 2 adds one, 3 keeps the name), 4 and above by registry option o - 4; any other option is logged
    // as invalid and taken as 1. Every name is one valid file name (see COutputFileName); equal names stay equal.
    static SError createFileWriterFileInfo(CMediaAssetProcessorItem* item, SInt32 namingOption,
                                           const CString& sourceFileName, const CString& baseName,
                                           const TPtrArray<CString*>& endings, UInt32 fileIndex, UInt32 fileCount,
                                           UInt32 maxLength);

private:
    CMediaAssetProcessorInternals* mInternals;
};
