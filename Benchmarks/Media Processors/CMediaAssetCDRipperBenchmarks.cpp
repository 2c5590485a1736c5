// What ripping an audio CD costs, as the CD ripper runs it: every track of a CUE/BIN image in the stand-in drive
// (SONARIUM_CD_BENCH_IMAGE, the sheet of one the comparison script makes; else 12 tracks made here, five minutes
// each, or one second each in a smoke run) goes through the CD reader unit and the conversion job on the plain main
// loop into 16-bit stereo WAVE files, with plain reads of the image (tracks on the job's workers side by side) and
// again through full paranoia as a drive reads (one track at a time). The image is read once before timing. Counters: the longest pass of the main loop in milliseconds, the
// tracks, the seconds of audio and the job's workers.

#include "BenchmarkSupport.h"
#include "CCDManager.h"
#include "CDImages.h"
#include "CDiscMonitor.h"
#include "CMediaAssetProcessorWorkers.h"
#include "COpticalDrive.h"
#include "MediaFileBenchmarkSupport.h"
#include "SProcessorConversion.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::string sImage()
{
    if (const char* given = std::getenv("SONARIUM_CD_BENCH_IMAGE"))
        return given;
    static const std::string sMade = [] {
        std::string folder = CMediaFileBenchmarkSupport::temporaryPath("cd-image");
        sRunProgram({"mkdir", "-p", folder});
        return sWriteCDImage(folder, "disc", sEvenDisc(12, (uint32_t) CBenchmarkSupport::size(22500, 75)));
    }();
    return sMade;
}

// The image in the stand-in drive, with its table of contents read, for one benchmark; ejected after it.
struct SInsertedImage {
    explicit SInsertedImage(const std::string& cuePath) : mPath(cuePath)
    {
        Host::CDiscMonitor::insertImage(cuePath);
        Host::CDiscMonitor::pollNow();
        mError = CCDManager::readAudioCDTOC(mFirst, mLast);
    }
    ~SInsertedImage()
    {
        CCDManager::ejectDisc();
        Host::CDiscMonitor::removeImage(mPath);
        Host::CDiscMonitor::pollNow();
    }

    std::string mPath;
    SError mError;
    UInt8 mFirst = 0;
    UInt8 mLast = 0;
};

void sRipImage(benchmark::State& state, bool paranoia)
{
    CMediaFileBenchmarkSupport::startUp("CMediaAssetCDRipperBenchmarks.log");
    std::string cue = sImage();
    CBenchmarkSupport::readFileInBlocks((cue.substr(0, cue.size() - 4) + ".bin").c_str(), 1 << 20);
    // Before the drive opens, which sets paranoia up for it.
    Host::COpticalDrive::setForcesParanoia(paranoia);
    SInsertedImage disc(cue);
    if (disc.mError != kNoError) {
        state.SkipWithError("the image's table of contents does not read");
        Host::COpticalDrive::setForcesParanoia(false);
        return;
    }
    SPipelineLibrary library;
    CMediaAssetArray assets;
    UInt32 sectors = 0;
    for (UInt8 track = disc.mFirst; track <= disc.mLast; track++) {
        // A CD asset as the CD metadata importer makes it.
        auto* asset = new CMediaAsset(library.mLibrary.get());
        char key[32];
        std::snprintf(key, sizeof(key), "Bench_%02u_01", (unsigned) track);
        asset->setString('DBdi', CString("Bench"));
        asset->setString('DBdt', CString(key));
        asset->setUInt16('DBtr', track);
        asset->setUInt16('DBin', 1);
        assets.add(asset);
        UInt32 start = 0, end = 0;
        CCDManager::getIndexStart(track, 1, start);
        CCDManager::getIndexEnd(track, 1, end);
        sectors += end - start;
    }
    CFolderX output = CMediaFileBenchmarkSupport::outputFolder("cd-rip-outputs");
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 2, 44100.0f});
    settings.mDestFolder = output;
    settings.mDitheringOption = 0;

    SProcessorConversionMeasures measures;
    sTimeConversions(state, settings, assets, measures);
    state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
    state.counters["tracks"] = assets.getCount();
    state.counters["audio_seconds"] = sectors / 75.0;
    // A disc read through paranoia is read one track at a time.
    state.counters["workers"] = CCDManager::readsInOrder() ? 1 :
            std::min<UInt32>(CMediaAssetProcessorWorkers::getPreferredThreadCount(), assets.getCount());
    Host::COpticalDrive::setForcesParanoia(false);
}

void sRipImagePlainReads(benchmark::State& state)
{
    sRipImage(state, false);
}

void sRipImageFullParanoia(benchmark::State& state)
{
    sRipImage(state, true);
}

} // namespace

BENCHMARK(sRipImagePlainReads)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sRipImageFullParanoia)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
