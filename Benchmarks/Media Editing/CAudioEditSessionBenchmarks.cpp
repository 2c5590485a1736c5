// What the edit session's level analysis costs: a 96 kHz 8-channel 24-bit WAVE of noise (an hour, a minute in a
// smoke run; RF64 past 4 GiB), written by our own writer when the file is missing, imported once into a headless
// session, then measured by the session's analysis (forced) on a plain main loop until its second "AES1". The
// longest main-loop pass is the counter "longest_pass_s", the import's time "import_s", the frames imported
// "frames". The input is
// SONARIUM_EDIT_BENCH_INPUT (the comparison script names it and times sox on the same file), else a file of this
// run's temporary folder; SONARIUM_EDIT_BENCH_SECONDS gives the length of a file made here.

#include "BenchmarkSupport.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CEditMediaFile.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "SNoiseWave.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr Float32 kSampleRate = 96000.0f;
constexpr UInt16 kChannels = 8;

using SClock = std::chrono::steady_clock;

double sSecondsSince(SClock::time_point start)
{
    return std::chrono::duration<double>(SClock::now() - start).count();
}

std::string sInputPath()
{
    const char* given = std::getenv("SONARIUM_EDIT_BENCH_INPUT");
    std::string path = (given != nullptr) ? given :
            CMediaFileBenchmarkSupport::temporaryPath("CAudioEditSessionBenchmarks.wav");
    const char* seconds = std::getenv("SONARIUM_EDIT_BENCH_SECONDS");
    if (!std::filesystem::exists(path))
        sWriteNoiseWave(path, (seconds != nullptr) ? std::atoll(seconds) : CBenchmarkSupport::size(3600, 60),
                        kSampleRate, kChannels);
    return path;
}

// Counts the analysis notices the session sends.
class SNoticeCounter : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mNotices += (event.getKind() == CAudioEditSession::kAnalysisKind) ? 1 : 0;
        return kNoError;
    }

    int mNotices = 0;
};

// The imported session on its main loop, made once for the program.
struct SImportedSession {
    SImportedSession() : mLoop(Host::CRunLoop::EBody::kPlain)
    {
        CMediaFileBenchmarkSupport::startUp("CAudioEditSessionBenchmarks.log");
        Host::CRunLoop::setMainStandIn(&mLoop);
        std::string path = sInputPath();
        auto start = SClock::now();
        mSession = std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(path), false);
        while (mSession->hasRunningAction())
            mLoop.runOnePass();
        mImportSeconds = sSecondsSince(start);
        mSession->setEventHandler(&mCounter);
    }

    Host::CRunLoop mLoop;
    SNoticeCounter mCounter;
    std::unique_ptr<CAudioEditSession> mSession;
    double mImportSeconds = 0.0;
};

SImportedSession& sImported()
{
    static SImportedSession* sSession = new SImportedSession;
    return *sSession;
}

void sSessionAnalysis(benchmark::State& state)
{
    SImportedSession& imported = sImported();
    CAudioEditSession& session = *imported.mSession;
    if (session.getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount() == 0) {
        state.SkipWithError("the import gave no audio");
        return;
    }
    double longest = 0.0;
    Float32 peak = 0.0f;
    for (auto _ : state) {
        int notices = imported.mCounter.mNotices;
        session.startPeakAndRMSAnalysis(true);
        while (imported.mCounter.mNotices < notices + 2) {
            auto start = SClock::now();
            imported.mLoop.runOnePass();
            longest = std::max(longest, sSecondsSince(start));
        }
        session.getPeakAndRMS(&peak, nullptr);
    }
    if (peak < 0.0f)
        state.SkipWithError("the analysis did not finish");
    state.counters["longest_pass_s"] = longest;
    state.counters["import_s"] = imported.mImportSeconds;
    state.counters["frames"] = (double) session.getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount();
}
BENCHMARK(sSessionAnalysis)->Unit(benchmark::kMillisecond);

} // namespace
