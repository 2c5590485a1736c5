// What the edit-session document and the clipboard edits cost, on a 48 kHz stereo working file (an hour, ten
// seconds in a smoke run) imported once from SONARIUM_DOCUMENT_BENCH_INPUT (made by the comparison script; else a
// file of this run's temporary folder made here). The document is SONARIUM_DOCUMENT_BENCH_OUTPUT, else one of the
// temporary folder.
//
// sSaveNew writes the document anew, sSaveOver over the one there (through the temporary file), sLoad reads it
// into a new session; each reports the most heap seen after any main-loop pass ("peak_heap_bytes", the heap's
// arena and its mapped blocks alike; the whole process's, the imported session's overviews included), how far that
// is above the heap before the first pass ("peak_heap_growth_bytes") and "document_bytes".
// sEdits makes 1,000 seeded edits (SONARIUM_DOCUMENT_BENCH_EDITS when set: the pastes grow the working file by
// their bytes, 3.4 GB for 1,000): cuts of 5 to 30 s at random places, each pasted at another random place, each
// from its factory to "AEA1", and each timed against a memcpy of its bytes (channels x frames x 4) right after;
// then as many undos, each against a memcpy of its edit's bytes. Its counters are the means and the worst of each
// ("edit_mean_s", "edit_worst_s", "edit_memcpy_mean_s", "undo_mean_s", "undo_worst_s", "undo_memcpy_mean_s"), the
// working files' growth beyond the pasted bytes ("paste_growth_extra_bytes", with "paste_count"), their growth
// during cuts and undos ("cut_undo_growth_bytes"), and the heap the undo list held after the edits
// ("undo_list_heap_bytes": the heap's growth over the edits less the bytes of the last cut, which the pasteboard
// holds apart from the list, "pasteboard_bytes").

#include "BenchmarkSupport.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CAudioDisplaySettings.h"
#include "CClipboard.h"
#include "CData.h"
#include "CEditMediaFile.h"
#include "CFolderX.h"
#include "CRunLoop.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "MediaFileBenchmarkSupport.h"
#include "SNoiseWave.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr Float32 kSampleRate = 48000.0f;
constexpr UInt16 kChannels = 2;

using SClock = std::chrono::steady_clock;

double sSecondsSince(SClock::time_point start)
{
    return std::chrono::duration<double>(SClock::now() - start).count();
}

// Large blocks are mapped apart from the arena: a document held whole would be one of them.
size_t sHeapBytes()
{
    return CBenchmarkSupport::heapBytes() + mallinfo2().hblkhd;
}

std::string sPath(const char* variable, const char* name)
{
    const char* given = std::getenv(variable);
    return (given != nullptr) ? given : CMediaFileBenchmarkSupport::temporaryPath(name);
}

// The bytes of the working files, which lie in the process's private temporary folder.
UInt64 sWorkingFileBytes()
{
    std::error_code error;
    UInt64 total = 0;
    std::string folder(CFolderX::getPrivateTemporaryFolder()->getPath().getCString().getBytes());
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            total += entry.file_size(error);
    return total;
}

// The imported session on its main loop, made once for the program.
struct SDocumentStage {
    SDocumentStage() : mLoop(Host::CRunLoop::EBody::kPlain)
    {
        CMediaFileBenchmarkSupport::startUp("CAudioEditActionDocumentBenchmarks.log");
        Host::CRunLoop::setMainStandIn(&mLoop);
        std::string input = sPath("SONARIUM_DOCUMENT_BENCH_INPUT", "CAudioEditActionDocumentBenchmarks.wav");
        if (!std::filesystem::exists(input))
            sWriteNoiseWave(input, CBenchmarkSupport::size(3600, 10), kSampleRate, kChannels);
        mSession = std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(input), false);
        size_t peak = 0;
        settle(*mSession, peak);
    }

    // Runs the main loop until the session's action sent its last event, noting the heap after every pass.
    void settle(CAudioEditSession& session, size_t& peak)
    {
        while (session.hasRunningAction()) {
            mLoop.runOnePass();
            peak = std::max(peak, sHeapBytes());
        }
    }
    UInt64 getFrames(CAudioEditSession& session) const
    {
        return session.getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount();
    }
    void save(size_t& peak)
    {
        CFileX document = CMediaFileBenchmarkSupport::fileAt(mDocument);
        mSession->startSave(&document, false, true, nullptr);
        settle(*mSession, peak);
    }

    Host::CRunLoop mLoop;
    std::unique_ptr<CAudioEditSession> mSession;
    std::string mDocument = sPath("SONARIUM_DOCUMENT_BENCH_OUTPUT", "Take.snef");
};

SDocumentStage& sStage()
{
    static SDocumentStage* sMade = new SDocumentStage;
    return *sMade;
}

void sReport(benchmark::State& state, SDocumentStage& stage, size_t base, size_t peak, UInt64 frames)
{
    std::error_code error;
    UInt64 bytes = std::filesystem::file_size(stage.mDocument, error);
    // The document holds every frame's bytes at least.
    if (error || (frames == 0) || (bytes < frames * kChannels * 4))
        state.SkipWithError("no document of the whole file");
    state.counters["peak_heap_bytes"] = (double) peak;
    state.counters["peak_heap_growth_bytes"] = (double) (peak - std::min(base, peak));
    state.counters["document_bytes"] = (double) bytes;
    state.counters["frames"] = (double) frames;
}

void sSave(benchmark::State& state, bool isOver)
{
    SDocumentStage& stage = sStage();
    size_t peak = 0;
    if (isOver && !std::filesystem::exists(stage.mDocument))
        stage.save(peak);
    peak = 0;
    size_t base = sHeapBytes();
    for (auto _ : state) {
        if (!isOver) {
            state.PauseTiming();
            std::filesystem::remove(stage.mDocument);
            state.ResumeTiming();
        }
        stage.save(peak);
    }
    sReport(state, stage, base, peak, stage.getFrames(*stage.mSession));
}

void sSaveNew(benchmark::State& state)
{
    sSave(state, false);
}
BENCHMARK(sSaveNew)->Unit(benchmark::kMillisecond);

void sSaveOver(benchmark::State& state)
{
    sSave(state, true);
}
BENCHMARK(sSaveOver)->Unit(benchmark::kMillisecond);

void sLoad(benchmark::State& state)
{
    SDocumentStage& stage = sStage();
    size_t peak = 0;
    if (!std::filesystem::exists(stage.mDocument))
        stage.save(peak);
    peak = 0;
    size_t base = sHeapBytes();
    UInt64 frames = 0;
    for (auto _ : state) {
        auto loaded = std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(stage.mDocument), true);
        loaded->startLoad();
        stage.settle(*loaded, peak);
        frames = stage.getFrames(*loaded);
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    if (frames != stage.getFrames(*stage.mSession))
        state.SkipWithError("the load gave another length");
    sReport(state, stage, base, peak, frames);
}
BENCHMARK(sLoad)->Unit(benchmark::kMillisecond);

// The figures of one kind of step: its times and those of the memcpy of its bytes.
struct STimes {
    void add(double seconds, double memcpySeconds)
    {
        mTotal += seconds;
        mWorst = std::max(mWorst, seconds);
        mMemcpyTotal += memcpySeconds;
        mCount++;
    }
    void report(benchmark::State& state, const std::string& name) const
    {
        double count = std::max<double>(mCount, 1);
        state.counters[name + "_mean_s"] = mTotal / count;
        state.counters[name + "_worst_s"] = mWorst;
        state.counters[name + "_memcpy_mean_s"] = mMemcpyTotal / count;
    }

    double mTotal = 0.0, mWorst = 0.0, mMemcpyTotal = 0.0;
    int mCount = 0;
};

// A memcpy of the bytes between buffers made beforehand.
double sMemcpySeconds(std::vector<UInt8>& from, std::vector<UInt8>& to, UInt64 bytes)
{
    auto start = SClock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    return sSecondsSince(start);
}

void sEdits(benchmark::State& state)
{
    SDocumentStage& stage = sStage();
    CAudioEditSession& session = *stage.mSession;
    const char* given = std::getenv("SONARIUM_DOCUMENT_BENCH_EDITS");
    const int editCount = (given != nullptr) ? std::atoi(given) : (int) CBenchmarkSupport::size(1000, 10);
    const UInt64 shortest = CBenchmarkSupport::isSmokeRun() ? 2400 : 5 * 48000;
    const UInt64 longest = CBenchmarkSupport::isSmokeRun() ? 24000 : 30 * 48000;
    std::vector<UInt8> from(longest * kChannels * 4, 1), to(longest * kChannels * 4, 2);
    STimes edits, undos;
    SInt64 pasteGrowthExtra = 0, cutUndoGrowth = 0;
    int pasteCount = 0;
    size_t undoListHeap = 0, pasteboardBytes = 0, peak = 0;
    for (auto _ : state) {
        std::mt19937_64 random(75);
        std::vector<UInt64> editBytes;
        size_t heapBefore = sHeapBytes();
        for (int edit = 0; edit < editCount; edit++) {
            UInt64 frames = stage.getFrames(session);
            bool isCut = (edit % 2) == 0;
            UInt64 length = isCut ? std::uniform_int_distribution<UInt64>(shortest, longest)(random) :
                    editBytes.back() / (kChannels * 4);
            UInt64 start = std::uniform_int_distribution<UInt64>(0, frames - (isCut ? length : 0))(random);
            session.setSelection(CTimeInfo(CTimeInfo::kFormatSamples, start, kSampleRate),
                                 CTimeInfo(CTimeInfo::kFormatSamples, 0, kSampleRate), kChannels, 3);
            if (isCut)
                session.setSelection(CTimeInfo(CTimeInfo::kFormatSamples, start, kSampleRate),
                                     CTimeInfo(CTimeInfo::kFormatSamples, length, kSampleRate), kChannels, 3);
            UInt64 bytes = length * kChannels * 4;
            UInt64 fileBytes = sWorkingFileBytes();
            auto begin = SClock::now();
            if (isCut)
                session.startCut();
            else
                session.startPaste();
            stage.settle(session, peak);
            // Taken before the memcpy runs: the order in which arguments are worked out is not defined.
            double seconds = sSecondsSince(begin);
            edits.add(seconds, sMemcpySeconds(from, to, bytes));
            SInt64 growth = (SInt64) sWorkingFileBytes() - (SInt64) fileBytes;
            if (isCut) {
                cutUndoGrowth += growth;
            } else {
                pasteGrowthExtra = std::max(pasteGrowthExtra, growth - (SInt64) bytes);
                pasteCount++;
            }
            editBytes.push_back(bytes);
        }
        pasteboardBytes = CClipboard::getClipboardDataForUTI(CAudioEditAction::mEditInfoTypeIdentifier,
                                                             CClipboard::mClipboardName).getSize();
        size_t growth = sHeapBytes() - std::min(heapBefore, sHeapBytes());
        undoListHeap = growth - std::min(pasteboardBytes, growth);
        for (int edit = editCount - 1; edit >= 0; edit--) {
            // An edit that failed (a full disk) left no state to undo.
            if (session.getUndoName() == nullptr) {
                state.SkipWithError("fewer undo states than edits: an edit failed");
                return;
            }
            UInt64 fileBytes = sWorkingFileBytes();
            auto begin = SClock::now();
            session.undo(false);
            double seconds = sSecondsSince(begin);
            undos.add(seconds, sMemcpySeconds(from, to, editBytes[edit]));
            cutUndoGrowth += (SInt64) sWorkingFileBytes() - (SInt64) fileBytes;
        }
        stage.settle(session, peak);
    }
    edits.report(state, "edit");
    undos.report(state, "undo");
    state.counters["paste_growth_extra_bytes"] = (double) pasteGrowthExtra;
    state.counters["paste_count"] = pasteCount;
    state.counters["cut_undo_growth_bytes"] = (double) cutUndoGrowth;
    state.counters["undo_list_heap_bytes"] = (double) undoListHeap;
    state.counters["pasteboard_bytes"] = (double) pasteboardBytes;
}
BENCHMARK(sEdits)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
