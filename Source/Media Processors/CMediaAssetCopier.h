// The job that copies the media files of assets, unchanged, into a destination folder: a co-operative job on the
// main loop that does one step per pass. It finds each asset's files in its library folder, optionally mirrors the
// library tree below the destination, names the copies, asks before overwriting sources and existing or locked
// files, copies each file a bounded piece per pass (so the loop keeps moving through large files) and can open all
// copies with an application at the end. Questions go to the user through CMediaAssetCopierUI and the job waits
// for the reply.
//
// Events (class 'Cust', sent at once from inside the step; a listener must not delete the job there):
// kKindStarted with kParameterStartText; kKindProgress once per copied file when it is whole (the counts before
// it, its size, kParameterFileBytesDone 0), and, while a large file takes several passes, within its 0.1 s
// interval with the bytes of the file copied so far; kKindFinished last, also when there is nothing to copy. The
// name parameters point at the job's live texts.
//
// A copy is written to a temporary file beside its destination and takes its name only when whole; a copy that
// fails leaves nothing, is logged as one error entry, still advances the counts, is not opened at the end, and the
// job goes on.

#pragma once

#include "CThreadX.h"

class CFolderX;
class CMediaAssetArray;
struct CMediaAssetCopierInternals;
struct CMediaAssetCopierSettings;
struct SMediaAssetProcessorUIInfo;

class CMediaAssetCopier : public CThreadX {
public:
    static constexpr OSType kKindStarted = 'Cpy1';
    static constexpr OSType kKindProgress = 'Cpy2';
    static constexpr OSType kKindFinished = 'Cpy3';

    static constexpr OSType kParameterStartText = 'InSt';
    // UInt32 ('magn'): files done before this one, and all files.
    static constexpr OSType kParameterFilesDone = 'Cpy1';
    static constexpr OSType kParameterFileCount = 'Cpy2';
    // UInt64 ('ucom'): the file's bytes done, its size, bytes done before it, and all bytes.
    static constexpr OSType kParameterFileBytesDone = 'Cpy3';
    static constexpr OSType kParameterFileSize = 'Cpy4';
    static constexpr OSType kParameterBytesDone = 'Cpy5';
    static constexpr OSType kParameterByteCount = 'Cpy6';
    // Objects: the CString names of the source and of its copy.
    static constexpr OSType kParameterSourceName = 'Cpy7';
    static constexpr OSType kParameterDestinationName = 'Cpy8';

    // The answers the reply functions take.
    enum : UInt32 { kAnswerReplace = 1, kAnswerSkip = 2, kAnswerStop = 3 };

    // The most bytes of one file that one pass copies; a pass whose copying took 10 ms ends sooner.
    static constexpr UInt64 kBytesPerStep = 8 * 1024 * 1024;

    CMediaAssetCopier();
    ~CMediaAssetCopier() override;

    // Before every start. The settings must stay alive and unchanged until the job ends; the listener is not owned.
    void setup(const SMediaAssetProcessorUIInfo* info, CEventHandler* listener, CMediaAssetCopierSettings* settings,
               const CMediaAssetArray& assets);
    // A null listener is a programming error. An unfinished earlier run ends first, without an event.
    SError start() override;
    // The job runs and items remain: from the start on (the items are made there), and while a prompt waits.
    bool isRunning() const override;
    // Ends the run without an event.
    void stop(CCondition* wake = nullptr) override;
    // No event; resume with runNow().
    void pause();
    UInt64 doWork() override;

    // The replies to the prompts, on the main thread while the job waits.
    void replyToCantFindFile();
    void replyToChooseDestinationFolder(bool cancelled, const CFolderX& folder);
    // Replace, skip the asset or stop; forAll answers the later conflicts of the same kind (with or without a
    // locked file) alike.
    void replyToFileConflict(UInt32 choice, bool forAll);
    // Skip the asset, anything else stops.
    void replyToOverwritingSource(UInt32 choice);
    // Stops.
    void replyToCantDeleteFile();

private:
    CMediaAssetCopierInternals* mInternals;
};
