// What the conversion-job tests share: a job over assets made with sox in a library folder of its own, writing
// into "out" below it, on the stage of SJobHarness.h, and readers of what it wrote.

#pragma once

#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CMediaAssetProcessorWorkers.h"
#include "CPreferences.h"
#include "CMediaFileRegistry.h"
#include "CQFMetadataRegistry.h"
#include "CWAVEMediaFile.h"
#include "SJobHarness.h"
#include "SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace ProcessorJob {

using namespace JobHarness;
using P = CMediaAssetProcessor;

inline const SUInt32Pref kSilentPref("converterSilent", 0);
inline const SUInt32Pref kThreadsPref("processorMaxThreads", 0);

// The job's worker count while it lasts.
struct SWorkerCount {
    explicit SWorkerCount(UInt32 count) { CPreferences::set(kThreadsPref, count); }
    ~SWorkerCount() { CPreferences::remove(kThreadsPref); }
};

// Holds one unit of the job (by its index) at one of its blocks until the job stops, so that a stop or a new start
// comes while the unit is half done, however fast the machine is.
struct SHeldUnit {
    SHeldUnit(UInt32 index, int block)
    {
        sIndex() = index;
        sBlock() = block;
        sBlocks() = 0;
        CMediaAssetProcessorWorkers::setBlockHook(sHold);
    }
    ~SHeldUnit() { CMediaAssetProcessorWorkers::setBlockHook(nullptr); }
    static bool isHolding() { return sBlocks() >= sBlock(); }

private:
    static void sHold(UInt32 index, const std::atomic<bool>& cancelled)
    {
        if ((index != sIndex()) || (++sBlocks() < sBlock()))
            return;
        while (!cancelled.load())
            std::this_thread::yield();
    }
    static std::atomic<UInt32>& sIndex()
    {
        static std::atomic<UInt32> sValue{0};
        return sValue;
    }
    static std::atomic<int>& sBlock()
    {
        static std::atomic<int> sValue{0};
        return sValue;
    }
    static std::atomic<int>& sBlocks()
    {
        static std::atomic<int> sValue{0};
        return sValue;
    }
};

// While it lasts, the WAVE type writes the named asset's output as a failing destination would (a full disk, a
// read-only volume): from the given block on with the POSIX error, or at block 0 as the file is prepared, in the
// item's set-up. The others write as usual. The file knows its asset once it is made, so the failure belongs to
// the item whichever worker makes its file first.
struct SFailingWAVEOutput {
    SFailingWAVEOutput(const char* assetName, int block, int error)
            : mWriteInfo(*CMediaFileRegistry::getWriteFileInfoForID('WAVE'))
    {
        sState() = SState{mWriteInfo.mCreateProc, assetName, block, error};
        mWriteInfo.mCreateProc = [](const CFileX& file, const CFileMediaInfo& info) -> CMediaFile* {
            return new CFailingWAVEMediaFile(file, info);
        };
    }
    ~SFailingWAVEOutput() { mWriteInfo.mCreateProc = sState().mOriginal; }

private:
    struct SState {
        MediaFileCreateProc mOriginal;
        std::string mAssetName;
        int mBlock;
        int mError;
    };
    class CFailingWAVEMediaFile : public CWAVEMediaFile {
    public:
        using CWAVEMediaFile::CWAVEMediaFile;
        using CWAVEMediaFile::prepareForWrite;

        SError prepareForWrite() override
        {
            return (isFailing() && (sState().mBlock == 0)) ? makePOSIXError(sState().mError) :
                    CWAVEMediaFile::prepareForWrite();
        }

    protected:
        SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override
        {
            return (isFailing() && (++mBlocks >= sState().mBlock)) ? makePOSIXError(sState().mError) :
                    CWAVEMediaFile::writeAudioData(track, codec, audioData);
        }

    private:
        bool isFailing() const
        {
            return (getMediaAsset() != nullptr) &&
                    (getMediaAsset()->getFilenamesAsString().getCString().getBytes() == sState().mAssetName);
        }

        int mBlocks = 0;
    };

    static SState& sState()
    {
        static SState sValue;
        return sValue;
    }

    CMediaFileWriteInfo& mWriteInfo;
};

// A suite whose tests run once per worker count of the parameter.
class SWorkerCountTest : public testing::TestWithParam<UInt32> {
protected:
    SWorkerCount mWorkerCount{GetParam()};
};


inline std::string sReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline bool sExists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// The 16-bit samples of a WAVE file's data chunk.
inline std::vector<SInt16> sReadSamples(const std::string& path)
{
    std::string bytes = sReadBytes(path);
    std::vector<SInt16> samples;
    for (size_t offset = 12; offset + 8 <= bytes.size();) {
        UInt32 size = (UInt8) bytes[offset + 4] | ((UInt8) bytes[offset + 5] << 8) | ((UInt8) bytes[offset + 6] << 16) |
                ((UInt32) (UInt8) bytes[offset + 7] << 24);
        if (bytes.compare(offset, 4, "data") == 0) {
            for (size_t index = offset + 8; index + 1 < std::min(bytes.size(), offset + 8 + (size_t) size); index += 2)
                samples.push_back((SInt16) ((UInt8) bytes[index] | ((UInt8) bytes[index + 1] << 8)));
            break;
        }
        offset += 8 + size + (size & 1);
    }
    return samples;
}

inline int sPeak(const std::vector<SInt16>& samples)
{
    int peak = 0;
    for (SInt16 sample : samples)
        peak = std::max(peak, std::abs((int) sample));
    return peak;
}

inline std::string sSoxInfo(const std::string& path, const char* option)
{
    std::string text;
    sRunProgram({"sox", "--i", option, path}, &text);
    return text.substr(0, text.find('\n'));
}

// A job over assets made in a library folder of their own, writing into "out" below it.
struct SJob {
    SJob()
    {
        mOutput = CFolderX(mLibrary.mFolder, CString("out"));
        (void) mOutput.create();
        std::unique_ptr<CFileMediaInfo> format = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 0, 44100.0f});
        mSettings.mFileMediaInfo = *format;
        mSettings.mDestFolder = mOutput;
        mSettings.mDitheringOption = 'POW2';
        mJob = std::make_unique<CMediaAssetProcessor>();
    }
    ~SJob()
    {
        mJob.reset();
        CPreferences::remove(kSilentPref);
    }

    // sox options before the file (also given to the null input, or its own format would be converted), then
    // the effects.
    CMediaAsset* addWave(const std::string& name, std::vector<std::string> options, std::vector<std::string> effects)
    {
        std::vector<std::string> arguments{"sox", "-D"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("-n");
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(mLibrary.getPath(name));
        arguments.insert(arguments.end(), effects.begin(), effects.end());
        EXPECT_EQ(sRunProgram(arguments), 0) << name;
        CMediaAsset* asset = mLibrary.addAsset({name});
        EXPECT_NE(asset, nullptr) << name;
        if (asset != nullptr)
            mAssets.add(asset);
        return asset;
    }
    CMediaAsset* addTone(const std::string& name, const char* rate = "44100", const char* bits = "16",
                         const char* channels = "1", const char* seconds = "2", const char* gain = "0.5")
    {
        return addWave(name, {"-r", rate, "-b", bits, "-c", channels}, {"synth", seconds, "sine", "440", "vol", gain});
    }
    CMediaAsset* addSilence(const std::string& name, const char* rate = "44100", const char* bits = "16",
                            const char* channels = "1")
    {
        // The null input is silence.
        return addWave(name, {"-r", rate, "-b", bits, "-c", channels}, {"trim", "0", "2"});
    }

    // "take.wav": two tones of 1 s, each followed by 1 s of silence, where automatic regions find two regions.
    CMediaAsset* addTwoRegionTake()
    {
        for (const char* part : {"one.wav", "two.wav"})
            EXPECT_EQ(sRunProgram({"sox", "-D", "-r", "44100", "-b", "16", "-c", "1", "-n", "-r", "44100", "-b", "16",
                                   "-c", "1", mLibrary.getPath(part), "synth", "1", "sine", "440", "vol", "0.5",
                                   "pad", "0", "1"}), 0);
        EXPECT_EQ(sRunProgram({"sox", mLibrary.getPath("one.wav"), mLibrary.getPath("two.wav"),
                               mLibrary.getPath("take.wav")}), 0);
        CMediaAsset* asset = mLibrary.addAsset({"take.wav"});
        EXPECT_NE(asset, nullptr);
        if (asset != nullptr)
            mAssets.add(asset);
        return asset;
    }

    // The source goes while the listener hears that the first item is written.
    void removeSourceAtFirstItemDone(const std::string& name)
    {
        mListener.mAction = [this, name](const SJobEvent& event) {
            if ((event.mKind == P::kKindItemDone) && (mListener.of(P::kKindItemDone).size() == 1))
                std::remove(mLibrary.getPath(name).c_str());
        };
    }

    // A track of an audio CD: an asset without files, 2 s long.
    void addCDTrack(UInt32 number, const char* discName)
    {
        auto* track = new CMediaAsset(mLibrary.mLibrary.get());
        track->setUInt32('DBtr', number);
        track->setUInt32('DBin', 1);
        track->setString('DBdt', CString(discName));
        track->getDuration() = CTimeInfo(2.0f);
        mAssets.add(track);
    }

    void start()
    {
        SMediaAssetProcessorUIInfo info{nullptr, nullptr, -INFINITY, nullptr};
        mJob->setup(&info, &mListener, &mSettings, mAssets, CQFMetadataRegistry::sGetShared());
        EXPECT_EQ(mJob->start(), kNoError);
    }
    bool run()
    {
        start();
        return finishRun();
    }
    // Bounded by the wall clock, not by passes: a loaded machine needs many of them.
    bool finishRun(double seconds = 300.0)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!mListener.hasFinished()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            mStage.pump();
        }
        return true;
    }
    std::string outputPath(const std::string& name) const
    {
        return std::string(mOutput.getPath().getCString().getBytes()) + "/" + name;
    }
    std::vector<std::string> errors(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : SLogRecorder::getErrors())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    void setSilent() { CPreferences::set(kSilentPref, 1); }
    void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    SJobStage mStage;
    SScriptedResponder mResponder;
    SJobListener mListener{mStage};
    SPipelineLibrary mLibrary;
    CFolderX mOutput;
    CMediaAssetProcessSettings mSettings;
    CMediaAssetArray mAssets;
    std::unique_ptr<CMediaAssetProcessor> mJob;
};

#define SKIP_WITHOUT_SOX()                                                                                          \
    if (!sHasProgram("sox"))                                                                                        \
    GTEST_SKIP() << "sox is not installed"

inline void sExpectTotalsMeet(const SJobListener& listener)
{
    std::vector<SJobEvent> progress = listener.of(P::kKindProgress);
    ASSERT_FALSE(progress.empty());
    double done = 0.0;
    for (const SJobEvent& event : progress) {
        EXPECT_GE(event.mDoneTotal, done - 1e-6);
        done = event.mDoneTotal;
    }
    EXPECT_NEAR(progress.back().mDoneTotal, progress.back().mWorkTotal, 1e-3);
    EXPECT_EQ(listener.of(P::kKindFinished).size(), 1u);
    EXPECT_EQ(listener.mEvents.back().mKind, P::kKindFinished);
}

} // namespace ProcessorJob
