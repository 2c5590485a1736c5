// What the editor's export costs: a 48 kHz stereo 24-bit WAVE (SONARIUM_EXPORT_BENCH_INPUT, made by the comparison
// script with sox) imported once into a headless session, then exported whole as 24-bit WAVE ("sExport") and as
// 100 regions of SONARIUM_EXPORT_BENCH_REGION_SECONDS each, one every such length from the start
// ("sExportRegions"), into SONARIUM_EXPORT_BENCH_OUTPUT. Without an input (a smoke run) sox makes a minute of it.
// An interface that confirms every sheet at once stands in
// for the window; the main loop is a plain one.

#include "BenchmarkSupport.h"
#include "CAudioEditAction.h"
#include "CAudioEditActionUI.h"
#include "CAudioEditSession.h"
#include "CEditMediaFile.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaFileMetadata.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "ProgramRunner.h"
#include "SConfirmingEditUI.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string sEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return (value != nullptr) ? value : fallback;
}

// Confirms every request in its call, choosing the output folder and file.
class SConfirmingUI : public SConfirmingEditUI {
public:
    explicit SConfirmingUI(const std::string& folder) :
            mFolder(CURLCFImplementation(CString(folder.c_str()), true, 0)), mFile(mFolder, CString("y.wav"), 0) {}

    void showChooser(SAudioEditActionUIInfo*, const CString&, CFileX* file, CFolderX* folder,
                     FAudioEditActionCompletionProc completion, void* userData) override
    {
        if (file != nullptr)
            *file = mFile;
        if (folder != nullptr)
            *folder = mFolder;
        completion(userData, 0);
    }
    // Replace what an earlier round wrote.
    void showPrompt(SAudioEditActionUIInfo*, const CString&, const CString&, const CString&,
                    FAudioEditActionCompletionProc completion, void* userData) override
    {
        completion(userData, 2);
    }

private:
    CFolderX mFolder;
    CFileX mFile;
};

struct SExportSession {
    SExportSession() :
            mLoop(Host::CRunLoop::EBody::kPlain),
            mOutput(sEnvironment("SONARIUM_EXPORT_BENCH_OUTPUT",
                                 CMediaFileBenchmarkSupport::temporaryPath("export-out").c_str()))
    {
        CMediaFileBenchmarkSupport::startUp("CAudioEditActionExportBenchmarks.log");
        Host::CRunLoop::setMainStandIn(&mLoop);
        std::filesystem::create_directories(mOutput);
        mUI = std::make_unique<SConfirmingUI>(mOutput);
        std::string input = sEnvironment("SONARIUM_EXPORT_BENCH_INPUT", "");
        if (input.empty()) {
            input = CMediaFileBenchmarkSupport::temporaryPath("export-in.wav");
            sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "24", input, "synth", "60", "whitenoise"});
        }
        mSession = std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(input), false);
        run();
        CAudioEditActionUI::setInterface(mUI.get());
    }

    void run()
    {
        while (mSession->hasRunningAction())
            mLoop.runOnePass();
    }

    Host::CRunLoop mLoop;
    std::string mOutput;
    std::unique_ptr<SConfirmingUI> mUI;
    std::unique_ptr<CAudioEditSession> mSession;
};

SExportSession& sExportSession()
{
    static SExportSession* sSession = new SExportSession;
    return *sSession;
}

bool sIsReady(benchmark::State& state, SExportSession& session)
{
    if (session.mSession && (session.mSession->getAudioEditActionContext()->mEditMediaFile->getDuration()
                                     .getSampleCount() > 0))
        return true;
    state.SkipWithError("no input: SONARIUM_EXPORT_BENCH_INPUT");
    return false;
}

void sExport(benchmark::State& state)
{
    SExportSession& session = sExportSession();
    if (!sIsReady(state, session))
        return;
    for (auto _ : state) {
        session.mSession->startExport();
        session.run();
    }
    if (!std::filesystem::exists(session.mOutput + "/y.wav"))
        state.SkipWithError("nothing written");
}
BENCHMARK(sExport)->Unit(benchmark::kMillisecond);

void sExportRegions(benchmark::State& state)
{
    SExportSession& session = sExportSession();
    if (!sIsReady(state, session))
        return;
    CMediaFileMetadata& markup = *session.mSession->getMediaFileMetadata();
    Float32 rate = session.mSession->getAudioEditActionContext()->mEditMediaFile->getSampleRate();
    UInt64 length = (UInt64) (std::atof(sEnvironment("SONARIUM_EXPORT_BENCH_REGION_SECONDS", "10").c_str()) * rate);
    if (markup.getRegions().isEmpty()) {
        for (UInt64 index = 0; index < 100; index++) {
            auto* region = new CRegion;
            region->mName = CString("Region ") + CString(index + 1);
            region->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, index * length, rate);
            region->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, length, rate);
            region->mIncludeInExport = true;
            markup.addRegion(region);
        }
    }
    for (auto _ : state) {
        session.mSession->startExportRegions();
        session.run();
    }
    if (!std::filesystem::exists(session.mOutput + "/Region 100.wav"))
        state.SkipWithError("nothing written");
}
BENCHMARK(sExportRegions)->Unit(benchmark::kMillisecond);

} // namespace
