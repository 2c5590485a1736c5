// What the editor's whole-content edits cost: a 48 kHz stereo 32-bit float WAVE (SONARIUM_SHAPE_BENCH_INPUT, made
// by the comparison script with sox) imported once into a headless session, then reversed whole ("sReverse") and
// resampled to 44.1 kHz ("sResample"), each undone between rounds; and a file with long near-silent ends
// (SONARIUM_SHAPE_BENCH_TRIM_INPUT) auto-trimmed ("sAutoTrim"). Every action runs from its factory to its end on a
// plain main loop, its sheet confirmed by an interface that answers at once; the longest main-loop pass is the
// counter "longest_pass_s". Without inputs (a smoke run) sox makes a few seconds of each.

#include "BenchmarkSupport.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CAudioTrackMediaInfo.h"
#include "CEditMediaFile.h"
#include "CFileMediaInfo.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "ProgramRunner.h"
#include "SConfirmingEditUI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using SClock = std::chrono::steady_clock;

// Confirms every sheet in its call; the format sheets resample to 44.1 kHz.
class SConfirmingUI : public SConfirmingEditUI {
public:
    void showFileMediaInfoSheet(SAudioEditActionUIInfo*, const CString&, CFileMediaInfo* fileMediaInfo,
                                FAudioEditActionCompletionProc completion, void* userData) override
    {
        fileMediaInfo->getAudioTrackMediaInfoAtIndex(0)->setSampleRate(44100.0f);
        completion(userData, 0);
    }
};

std::string sInput(const char* variable, const char* name, const std::function<void(const std::string&)>& make)
{
    const char* given = std::getenv(variable);
    if (given != nullptr)
        return given;
    std::string path = CMediaFileBenchmarkSupport::temporaryPath(name);
    make(path);
    return path;
}

void sMakeFloatWave(const std::string& path)
{
    sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", path, "synth", "5",
                 "pinknoise", "sine", "1000", "vol", "0.4"});
}

// A second of near silence, three of sound, a second of near silence.
void sMakeTrimWave(const std::string& path)
{
    std::string quiet = path + ".quiet.wav", loud = path + ".loud.wav";
    sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", quiet, "synth", "1",
                 "pinknoise", "vol", "0.001"});
    sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", loud, "synth", "3",
                 "pinknoise", "vol", "0.4"});
    sRunProgram({"sox", quiet, loud, quiet, path});
}

// A session of each input on one plain main loop, made once for the program.
struct SShapeSessions {
    SShapeSessions() : mLoop(Host::CRunLoop::EBody::kPlain)
    {
        CMediaFileBenchmarkSupport::startUp("CAudioEditActionShapeBenchmarks.log");
        Host::CRunLoop::setMainStandIn(&mLoop);
        CAudioEditActionUI::setInterface(&mUI);
    }

    CAudioEditSession& session(const char* variable, const char* name,
                               const std::function<void(const std::string&)>& make)
    {
        std::unique_ptr<CAudioEditSession>& session = mSessions[variable];
        if (!session) {
            session = std::make_unique<CAudioEditSession>(
                    CMediaFileBenchmarkSupport::fileAt(sInput(variable, name, make)), false);
            run(*session);
        }
        return *session;
    }

    // Passes until the session's action ended; the longest of them.
    double run(CAudioEditSession& session)
    {
        double longest = 0.0;
        while (session.hasRunningAction()) {
            auto start = SClock::now();
            mLoop.runOnePass();
            longest = std::max(longest, std::chrono::duration<double>(SClock::now() - start).count());
        }
        return longest;
    }

    Host::CRunLoop mLoop;
    SConfirmingUI mUI;
    std::map<std::string, std::unique_ptr<CAudioEditSession>> mSessions;
};

SShapeSessions& sSessions()
{
    static SShapeSessions* sShared = new SShapeSessions;
    return *sShared;
}

// Each round starts the action on the session as imported and undoes it afterwards, untimed.
void sRunRounds(benchmark::State& state, CAudioEditSession& session, const std::function<void()>& start)
{
    if (session.getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount() == 0) {
        state.SkipWithError("the import gave no audio");
        return;
    }
    double longest = 0.0;
    for (auto _ : state) {
        start();
        longest = std::max(longest, sSessions().run(session));
        state.PauseTiming();
        if (session.getUndoName() == nullptr) {
            state.SkipWithError("the action did not finish");
            break;
        }
        session.undo(false);
        state.ResumeTiming();
    }
    state.counters["longest_pass_s"] = longest;
}

CAudioEditSession& sWholeFileSession()
{
    return sSessions().session("SONARIUM_SHAPE_BENCH_INPUT", "shape-in.wav", sMakeFloatWave);
}

void sReverse(benchmark::State& state)
{
    CAudioEditSession& session = sWholeFileSession();
    sRunRounds(state, session, [&session] { session.startReverse(false); });
}
BENCHMARK(sReverse)->Unit(benchmark::kMillisecond);

void sResample(benchmark::State& state)
{
    CAudioEditSession& session = sWholeFileSession();
    sRunRounds(state, session, [&session] { session.startResample(); });
}
BENCHMARK(sResample)->Unit(benchmark::kMillisecond);

void sAutoTrim(benchmark::State& state)
{
    CAudioEditSession& session = sSessions().session("SONARIUM_SHAPE_BENCH_TRIM_INPUT", "trim-in.wav", sMakeTrimWave);
    sRunRounds(state, session, [&session] { session.startAutoTrim(); });
}
BENCHMARK(sAutoTrim)->Unit(benchmark::kMillisecond);

} // namespace
