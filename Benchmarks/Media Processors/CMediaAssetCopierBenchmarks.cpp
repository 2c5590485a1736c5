// What copying assets costs through the copier job on the plain main loop, as the search window runs it: every
// file of a folder (SONARIUM_COPIER_BENCH_INPUTS, which the comparison script fills with 8 x 192 MB and 512 x 1 MB
// files; else a small set made here) is one asset of a library on that folder, copied into a fresh destination
// (SONARIUM_COPIER_BENCH_OUTPUT, on the same filesystem; else a folder of this run). The inputs are read once
// before timing. Counters: the longest pass of the main loop in milliseconds, the files and the bytes copied.

#include "BenchmarkSupport.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetLibrary.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The smoke set: a few files of each kind, small.
std::string sInputFolder()
{
    if (const char* given = std::getenv("SONARIUM_COPIER_BENCH_INPUTS"))
        return given;
    static const std::string sMade = [] {
        std::string folder = CMediaFileBenchmarkSupport::temporaryPath("copier-inputs");
        std::filesystem::create_directories(folder);
        std::string large(CBenchmarkSupport::size(192, 2) << 20, 'L'), small(1 << 20, 's');
        for (int index = 0; index < 8; index++)
            std::ofstream(folder + "/large " + std::to_string(index) + ".wav", std::ios::binary) << large;
        for (int index = 0; index < (int) CBenchmarkSupport::size(512, 16); index++)
            std::ofstream(folder + "/small " + std::to_string(index) + ".wav", std::ios::binary) << small;
        return folder;
    }();
    return sMade;
}

std::string sOutputFolder()
{
    if (const char* given = std::getenv("SONARIUM_COPIER_BENCH_OUTPUT"))
        return given;
    return CMediaFileBenchmarkSupport::temporaryPath("copier-output");
}

class SCopierFinishListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mIsFinished = mIsFinished || (event.getKind() == CMediaAssetCopier::kKindFinished);
        if (event.getKind() != CMediaAssetCopier::kKindProgress)
            return kNoError;
        // A file that takes several passes also reports its bytes so far; only its whole copy reports none.
        UInt64 fileBytesDone = 0;
        event.getParameter(CMediaAssetCopier::kParameterFileBytesDone, 'ucom', sizeof(fileBytesDone), &fileBytesDone);
        mCopied += (fileBytesDone == 0) ? 1 : 0;
        return kNoError;
    }

    bool mIsFinished = false;
    int mCopied = 0;
};

// The files copied in one run, its longest pass kept in longestPass.
int sRunCopy(CMediaAssetCopierSettings& settings, const CMediaAssetArray& assets, double& longestPass)
{
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    Host::CRunLoop::setMainStandIn(&loop);
    SCopierFinishListener listener;
    {
        CMediaAssetCopier copier;
        copier.setup(nullptr, &listener, &settings, assets);
        copier.start();
        while (!listener.mIsFinished) {
            auto start = std::chrono::steady_clock::now();
            loop.runOnePass();
            longestPass = std::max(longestPass,
                                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    loop.runOnePass();
    Host::CRunLoop::setMainStandIn(nullptr);
    return listener.mCopied;
}

void sCopyAssets(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::startUp("CMediaAssetCopierBenchmarks.log");
    std::string input = sInputFolder();
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Copier inputs"));
    dictionary.setString(CString("locationPath"), CString(input.c_str()));
    CMediaAssetLibrary library(nullptr, dictionary, 0);
    CMediaAssetArray assets;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(input))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    UInt64 bytes = 0;
    for (const std::string& name : names) {
        bytes += (UInt64) CBenchmarkSupport::readFileInBlocks((input + "/" + name).c_str(), 1 << 20);
        auto* asset = new CMediaAsset(&library);
        auto* info = new CFileMediaInfo(nullptr);
        info->setFilename(CString(name.c_str()));
        asset->addFileMediaInfo(info);
        library.addMediaAsset(asset);
        assets.add(asset);
    }
    std::string output = sOutputFolder();
    CMediaAssetCopierSettings settings;
    settings.mDestFolder = CFolderX(CURLCFImplementation(CString(output.c_str()), true, 0));

    double longestPass = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(output);
        std::filesystem::create_directories(output);
        state.ResumeTiming();
        if (sRunCopy(settings, assets, longestPass) != (int) names.size())
            state.SkipWithError("a file was not copied");
    }
    std::filesystem::remove_all(output);
    state.counters["longest_step_ms"] = longestPass * 1000.0;
    state.counters["files"] = (double) names.size();
    state.counters["bytes"] = (double) bytes;
}

} // namespace

BENCHMARK(sCopyAssets)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
