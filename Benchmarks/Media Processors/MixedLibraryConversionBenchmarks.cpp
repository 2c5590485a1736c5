// A mixed library converted to MP3 as a user converts it: every file below the folder that
// SONARIUM_MIXED_LIBRARY_BENCH_INPUTS names (WAVE, Broadcast WAVE, AIFF, FLAC, MP3, M4A and Ogg files of several
// depths, rates and channel counts, which MixedLibraryConversion.bench.py makes), each folder a library of its own
// as an import makes them, through one job with eight workers on the plain main loop, to MP3 by the job's LAME
// encoder with the settings a user's choice of MP3 gives (its defaults, rate and channels as the source's). The
// inputs are read once before timing. Counters: the files, the workers and the longest pass of the main loop.

#include "BenchmarkSupport.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileRegistry.h"
#include "CPreferences.h"
#include "CURLCFImplementation.h"
#include "MediaFileBenchmarkSupport.h"
#include "SProcessorConversion.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kWorkers = 8;

const SUInt32Pref kThreadsPref("processorMaxThreads", 0);

// The library's folders, each a child library of its parent's, as an import makes them.
class CMixedLibrary {
public:
    explicit CMixedLibrary(const std::string& top)
            : mTop(top), mRoot(CFolderX(CURLCFImplementation(CString(top.c_str()), true, 0)))
    {
    }

    // Every file below the folder, in path order, each an asset; false when one is not identified.
    bool addAssets(CMediaAssetArray& assets)
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mTop))
            if (entry.is_regular_file())
                files.push_back(entry.path().lexically_relative(mTop));
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            CMediaAssetLibrary& library = getLibrary(file.parent_path());
            std::string name = file.filename().string();
            CBenchmarkSupport::readFileInBlocks((mTop + "/" + file.string()).c_str(), 1 << 20);
            auto* asset = new CMediaAsset(&library);
            auto* info = new CFileMediaInfo(nullptr);
            if (!CMediaFileRegistry::canIDFile(CFileX(library.getFolder(), CString(name.c_str()), 0), *info,
                                               asset->getMediaFileMetadata())) {
                delete info;
                return false;
            }
            info->setFilename(CString(name.c_str()));
            asset->addFileMediaInfo(info);
            assets.add(asset);
        }
        return true;
    }

private:
    CMediaAssetLibrary& getLibrary(const std::filesystem::path& folder)
    {
        if (folder.empty())
            return *mRoot.mLibrary;
        CMediaAssetLibrary*& library = mChildren[folder.string()];
        if (library == nullptr) {
            CDictionaryX form;
            form.setString(CString("name"), CString(folder.filename().c_str()));
            form.setString(CString("folderName"), CString(folder.filename().c_str()));
            library = getLibrary(folder.parent_path()).addChildLibrary(form, 0);
        }
        return *library;
    }

    std::string mTop;
    SPipelineLibrary mRoot;
    std::map<std::string, CMediaAssetLibrary*> mChildren;
};

void sMixedLibraryToMP3EightWorkers(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::startUp("MixedLibraryConversionBenchmarks.log");
    const char* top = std::getenv("SONARIUM_MIXED_LIBRARY_BENCH_INPUTS");
    if ((top == nullptr) || !std::filesystem::is_directory(top)) {
        state.SkipWithError("no library: SONARIUM_MIXED_LIBRARY_BENCH_INPUTS names none");
        return;
    }
    CMixedLibrary library(top);
    CMediaAssetArray assets;
    if (!library.addAssets(assets)) {
        state.SkipWithError("a file of the library is not identified");
        return;
    }
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'MP3 ', 'LAME', 16, 0, 0.0f});
    settings.mDestFolder = CMediaFileBenchmarkSupport::outputFolder("mixed-library-mp3");

    CPreferences::set(kThreadsPref, kWorkers);
    SProcessorConversionMeasures measures;
    sTimeConversions(state, settings, assets, measures);
    CPreferences::remove(kThreadsPref);
    state.counters["files"] = (double) assets.getCount();
    state.counters["workers"] = kWorkers;
    state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
}

} // namespace

BENCHMARK(sMixedLibraryToMP3EightWorkers)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()
        ->UseRealTime();
