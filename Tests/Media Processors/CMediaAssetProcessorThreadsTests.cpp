// The conversion job with its items on worker threads: each output and what a listener sees equal to the run with
// one worker, and a stop that keeps nothing the listener was not given.

#include "CMediaAssetProcessor.h"

#include "CMediaAssetProcessorWorkers.h"
#include "CMediaFileWritingStop.h"
#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

using namespace ProcessorJob;

namespace {

// A WAVE file's chunks but those that hold the time of writing or a number unique to each file (the regions' chunk
// stamps its whole-file entry).
std::string sWithoutStamps(const std::string& bytes)
{
    static const std::set<std::string> sStamped{"bext", "minf", "regn", "umid"};
    // The first 12 bytes are the RIFF header: the form's code, its size and its type. The size
    // stays in the comparison, so a file of another total length differs even where its extra
    // bytes sit in a stamped chunk.
    std::string kept = bytes.substr(0, 12);
    for (size_t offset = 12; offset + 8 <= bytes.size();) {
        // The size is little-endian. Each byte goes through UInt8 first, since a plain char of
        // 0x80 or more could be negative and fill the upper bits; bytes 10 01 00 00 in hex give
        // 272. The top byte is widened before its shift, which would not fit an int.
        UInt32 size = (UInt8) bytes[offset + 4] | ((UInt8) bytes[offset + 5] << 8) | ((UInt8) bytes[offset + 6] << 16) |
                ((UInt32) (UInt8) bytes[offset + 7] << 24);
        std::string code = bytes.substr(offset, 4);
        // An odd chunk is followed by a pad byte: a size of 5 at offset 12 ends at 12 + 8 + 5 + 1
        // = 26. The minimum stops a size that points past the end of the file, and the walk then
        // ends.
        size_t end = std::min(bytes.size(), offset + 8 + (size_t) size + (size & 1));
        // A stamped chunk still gives its code and size, so one that is absent, moved or of
        // another length shows as a difference.
        kept += sStamped.count(code) ? bytes.substr(offset, 8) : bytes.substr(offset, end - offset);
        offset = end;
    }
    return kept;
}

// An MP4 file with the creation and modification times of its headers at 0.
std::string sWithoutTimes(std::string bytes)
{
    // The byte after the code is the header's version. Version 0 has three flag bytes next and
    // then two 32-bit times, which are the bytes from 8 to 15 after the code's start. Headers of
    // another version have wider times and are left alone.
    for (const char* code : {"mvhd", "tkhd", "mdhd"})
        for (size_t at = bytes.find(code); at != std::string::npos; at = bytes.find(code, at + 4))
            if ((at + 16 <= bytes.size()) && (bytes[at + 4] == 0))
                std::fill(bytes.begin() + (long) at + 8, bytes.begin() + (long) at + 16, '\0');
    return bytes;
}

// FLAC and MP3 outputs hold nothing of the time of writing: every byte is compared.
std::string sComparable(const std::string& name, const std::string& bytes)
{
    std::string extension = std::filesystem::path(name).extension().string();
    if (extension == ".m4a")
        return sWithoutTimes(bytes);
    return (extension == ".wav") ? sWithoutStamps(bytes) : bytes;
}

// What a listener sees of a run: the kinds, the asset and files of each finished item and the unit of each closing
// progress, repeats once. The done total is not compared: with more workers it counts the others' blocks too.
std::vector<std::string> sSeen(const SJob& job)
{
    // The two runs have their assets at different addresses, so an asset is written as its
    // position in the job; the lines of both runs can then be compared as text.
    std::map<const void*, int> assets;
    for (UInt32 index = 0; index < job.mAssets.getCount(); index++)
        assets[job.mAssets[index]] = (int) index;
    std::vector<std::string> seen;
    for (const SJobEvent& event : job.mListener.mEvents) {
        std::string line = EventTestSupport::sCodeText(event.mKind);
        // Progress within a unit depends on timing and is dropped: with a length of 2, a position
        // of 1.5 is skipped and one of 2 is kept. The 1e-6 allows for rounding in the sum of the
        // blocks.
        if (event.mKind == P::kKindProgress) {
            if (event.mPosition < event.mLength - 1e-6)
                continue;
            line += " " + event.mName + " " + event.mStatus + " " + std::to_string(assets[event.mAsset]);
        }
        if (event.mKind == P::kKindItemDone) {
            line += " " + std::to_string(assets[event.mAsset]);
            for (const std::string& file : event.mFiles)
                line += " " + file;
        }
        // Only neighbours are merged: the lines x, x, y, x become x, y, x, so a report that comes
        // back after another one still counts as a difference.
        if (seen.empty() || (seen.back() != line))
            seen.push_back(line);
    }
    return seen;
}

// What one run leaves to compare: the comparable bytes of each output under its file name, and the
// lines of sSeen. The map sorts by name, so the order in which the folder is listed has no effect.
struct SMade {
    std::map<std::string, std::string> mOutputs;
    std::vector<std::string> mSeen;
};

// The variations of a job that sApply turns into settings. kWave16 changes nothing and so runs
// with the settings SJob starts with.
enum class ESettings { kWave16, kAppleLossless, kNormalizeByPeak, kPortionWithFades, kFLAC, kMP3 };

// Changes just the fields its case needs and leaves the others as the job had them, so it has to
// be called before the job runs.
void sApply(ESettings which, CMediaAssetProcessSettings& settings)
{
    auto format = [&settings](const SOutputFormat& output) { settings.mFileMediaInfo = *sMakeOutputInfo(output); };
    switch (which) {
        case ESettings::kWave16:
            break;
        case ESettings::kAppleLossless:
            format(SOutputFormat{'MP4 ', 'alac', 24, 0, 48000.0f});
            settings.mDitheringOption = 0;
            break;
        case ESettings::kNormalizeByPeak:
            format(SOutputFormat{'WAVE', 'NONE', 24, 0, 48000.0f});
            settings.mDitheringOption = 0;
            settings.mNormalizeEnabled = true;
            settings.mNormalizeSettings.mMethod = 1;
            settings.mNormalizeSettings.mSource = 0;
            settings.mNormalizeSettings.mTargetLevel = 1.0f;
            break;
        case ESettings::kFLAC:
            format(SOutputFormat{'FLAC', 'FLAC', 16, 0, 44100.0f});
            break;
        case ESettings::kMP3:
            format(SOutputFormat{'MP3 ', 'LAME', 16, 0, 0.0f});
            break;
        case ESettings::kPortionWithFades: {
            // The portion runs from 0.25 to 1.25. Its fades take 0.25 and 0.5 of the 1.0, which
            // leaves 0.25 between them without a fade.
            CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
            settings.mExportPortionOption = 1;
            portion.mOptions = CExportSpecifiedPortionSettings::kFromStart;
            portion.mStart = CTimeInfo(0.25f);
            portion.mDuration = CTimeInfo(1.0f);
            portion.mDoFadeIn = true;
            portion.mFadeInDur = CTimeInfo(0.25f);
            portion.mDoFadeOut = true;
            portion.mFadeOutDur = CTimeInfo(0.5f);
            break;
        }
    }
}

// Converts the same four sources with the given number of workers and returns what can be
// compared. Its checks are EXPECT ones, so a run that fails still returns its outputs and the
// caller's comparison goes on to show the difference.
SMade sConvert(ESettings which, UInt32 workers)
{
    // Each ditherer's seed is drawn from std::rand() on the main loop in item order, whichever worker builds it.
    std::srand(1);
    // Declared before the job, so that the count is in place when the job is made and is still
    // there when the job is destroyed.
    SWorkerCount count(workers);
    SMade made;
    SJob job;
    sApply(which, job.mSettings);
    // The sources differ in rate, depth, channels and length, so the items take unequal work. The
    // last one is short and can be ready before an earlier one, which puts the order of the
    // reports to the test.
    job.addTone("a.wav", "48000", "24", "2", "1.5");
    job.addTone("b.wav", "44100", "16", "1", "2", "0.9");
    job.addWave("c.wav", {"-r", "96000", "-b", "24", "-c", "2"}, {"synth", "1", "sine", "100-9000", "vol", "0.3"});
    job.addTone("d.wav", "48000", "16", "2", "0.5", "0.2");
    EXPECT_TRUE(job.run());
    // The whole folder is taken and not just the expected names, so a leftover temporary raises
    // the count and fails the caller's check for four outputs.
    for (const auto& entry : std::filesystem::directory_iterator(job.outputPath("")))
        made.mOutputs[entry.path().filename().string()] =
                sComparable(entry.path().filename().string(), sReadBytes(entry.path().string()));
    made.mSeen = sSeen(job);
    sExpectTotalsMeet(job.mListener);
    return made;
}

class CMediaAssetProcessorThreadsTests : public testing::TestWithParam<ESettings> {
};

} // namespace

// Runs the job twice in one process, first with one worker as the reference. sConvert seeds
// std::rand() again at each call, so both runs draw the same ditherer seeds and the dithered
// samples can be compared byte for byte.
TEST_P(CMediaAssetProcessorThreadsTests, EightWorkersWriteAndReportWhatOneWorkerDoes)
{
    SKIP_WITHOUT_SOX();
    SMade serial = sConvert(GetParam(), 1);
    SMade parallel = sConvert(GetParam(), 8);
    // Without a fixed count, two runs that both wrote nothing would pass as equal.
    ASSERT_EQ(serial.mOutputs.size(), 4u);
    ASSERT_EQ(parallel.mOutputs.size(), serial.mOutputs.size());
    for (const auto& [name, bytes] : serial.mOutputs) {
        ASSERT_EQ(parallel.mOutputs.count(name), 1u) << name;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of both files when
        // they differ.
        EXPECT_TRUE(parallel.mOutputs[name] == bytes) << name << " differs";
    }
    EXPECT_EQ(parallel.mSeen, serial.mSeen);
}

INSTANTIATE_TEST_SUITE_P(Settings, CMediaAssetProcessorThreadsTests,
                         testing::Values(ESettings::kWave16, ESettings::kAppleLossless, ESettings::kNormalizeByPeak,
                                         ESettings::kPortionWithFades, ESettings::kFLAC, ESettings::kMP3));

namespace {

// Counts the lines that hold the text, not its occurrences, among the warnings SLogRecorder has
// kept.
size_t sCountWarnings(const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : SLogRecorder::getWarnings())
        count += (line.find(text) != std::string::npos) ? 1 : 0;
    return count;
}

// The leading zero makes the order as text the order of the numbers, t09 before t10, which the
// sorted listing in the stop test relies on.
std::string sItemName(int number)
{
    return std::string("t") + (number < 10 ? "0" : "") + std::to_string(number) + ".wav";
}

// The parameter is the number of workers, given as 1 and 8 below, so what a stop keeps must be the
// same for both.
class CMediaAssetProcessorStopThreadsTests : public SWorkerCountTest {
};

} // namespace

// Sixteen items, of which the fifth fails, are stopped when the ninth start is reported. Items 1
// to 8 without 5 remain, which makes seven; with eight workers others may be well under way by
// then, and nothing of them may stay.
TEST_P(CMediaAssetProcessorStopThreadsTests, AStopAfterTheNinthStartsKeepsOnlyTheItemsReported)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.setSilent();
    for (int number = 1; number <= 16; number++)
        job.addTone(sItemName(number), "48000", "24", "2", "0.5");
    // The failure comes before the stop, so this item has to end as an error and be absent from
    // both the kept items and the stopped ones.
    SFailingWAVEOutput readOnly("t05.wav", 1, EROFS);
    int started = 0;
    // The count goes up only for start events, as the kind is tested first, and it equals 9 just
    // once, so the job is stopped once.
    job.mListener.mAction = [&](const SJobEvent& event) {
        if ((event.mKind == P::kKindItemStarted) && (++started == 9))
            job.mJob->stop();
    };
    job.start();
    ASSERT_TRUE(job.mStage.pumpUntil([&] { return !job.mJob->isProcessing(); }));

    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(job.outputPath("")))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    std::vector<std::string> whole;
    for (int number : {1, 2, 3, 4, 6, 7, 8})
        whole.push_back(sItemName(number));
    EXPECT_EQ(written, whole) << "nothing else, not even a temporary";
    // 22050 samples are the tone's 0.5 seconds at 44100 per second: each kept file is complete and
    // not cut by the stop.
    for (const std::string& name : whole)
        EXPECT_EQ(sSoxInfo(job.outputPath(name), "-s"), "22050") << name;
    EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), 7u);
    EXPECT_TRUE(job.mListener.of(P::kKindFinished).empty());

    EXPECT_EQ(job.errors("Can't convert \"t05.wav\" error ").size(), 1u);
    // The warning comes once for each of the eight items from the ninth on, whether a worker had
    // begun it or not.
    for (int number = 9; number <= 16; number++) {
        std::string text = "Conversion of \"" + sItemName(number) + "\" stopped, nothing of it is kept";
        EXPECT_EQ(sCountWarnings(text), 1u) << number;
    }
    for (int number : {1, 2, 3, 4, 6, 7, 8})
        EXPECT_EQ(sCountWarnings("\"" + sItemName(number) + "\" stopped"), 0u) << number;
}

TEST_P(CMediaAssetProcessorStopThreadsTests, AStopMidFileLeavesNothingHalfWritten)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("a.wav");
    job.addTone("b.wav", "48000", "24", "2");
    std::string source = sReadBytes(job.mLibrary.getPath("b.wav"));
    // Holding a unit keeps the second item from finishing before the listener can stop the job.
    // The listener waits for both one finished item and a held unit, so the stop falls inside
    // b.wav.
    SHeldUnit held(1, 3);
    job.mListener.mAction = [&](const SJobEvent& event) {
        if ((event.mKind == P::kKindProgress) && (job.mListener.of(P::kKindItemDone).size() == 1) &&
                SHeldUnit::isHolding())
            job.mJob->stop();
    };
    job.start();
    ASSERT_TRUE(job.mStage.pumpUntil([&] { return !job.mJob->isProcessing(); }));
    EXPECT_EQ(sSoxInfo(job.outputPath("a.wav"), "-s"), "88200");
    EXPECT_FALSE(sExists(job.outputPath("b.wav")));
    EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), 1u);
    // The source in the library has the same name as the output, so its bytes are compared to show
    // that clearing away the output did not touch it.
    EXPECT_EQ(sReadBytes(job.mLibrary.getPath("b.wav")), source);
    std::string listing;
    sRunProgram({"ls", "-a", job.outputPath("")}, &listing);
    EXPECT_EQ(listing, ".\n..\na.wav\n") << "no temporary is left";
}

namespace {

// Holds the first unit before its second block until the job is stopped, then notes whether a writer on the worker
// would see the stop (an MP4's finishing asks between the pieces of its copy); before that no block may see one.
struct SStopSeenByWriters {
    // The hook is a plain function without an object, so its state is static and carries over from
    // one parameter's run to the next. It is reset before the hook is set, while no block can
    // reach it.
    SStopSeenByWriters()
    {
        sBlocks = 0;
        sSeenEarly = false;
        sSeenAfterStop = false;
        CMediaAssetProcessorWorkers::setBlockHook(sHold);
    }
    ~SStopSeenByWriters() { CMediaAssetProcessorWorkers::setBlockHook(nullptr); }

    // Called on a worker thread while the main loop reads the same fields, which is why they are
    // atomic.
    static void sHold(UInt32 index, const std::atomic<bool>& cancelled)
    {
        // The block count rises only for unit 0: its first block makes 1 and passes through the
        // early check, its second makes 2 and goes on to the wait. Once set, sSeenEarly stays set.
        if ((index != 0) || (++sBlocks < 2)) {
            sSeenEarly = sSeenEarly || CMediaFileWritingStop::isRequested();
            return;
        }
        // Ends only when the job is stopped, so a test with this hook needs a listener that stops
        // it. The count has already reached 2 here, and that is what the listener waits for.
        while (!cancelled.load())
            std::this_thread::yield();
        sSeenAfterStop = CMediaFileWritingStop::isRequested();
    }

    static inline std::atomic<int> sBlocks{0};
    static inline std::atomic<bool> sSeenEarly{false};
    static inline std::atomic<bool> sSeenAfterStop{false};
};

} // namespace

TEST_P(CMediaAssetProcessorStopThreadsTests, AStopReachesTheWritersOnTheWorkersAndKeepsNoM4A)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.setSilent();
    sApply(ESettings::kAppleLossless, job.mSettings);
    job.addTone("a.wav", "48000", "24", "2");
    SStopSeenByWriters seen;
    job.mListener.mAction = [&](const SJobEvent& event) {
        // A count of 2 shows that the worker has arrived in the hook, so the stop is requested
        // while a block is held and not before.
        if ((event.mKind == P::kKindProgress) && (SStopSeenByWriters::sBlocks >= 2))
            job.mJob->stop();
    };
    job.start();
    ASSERT_TRUE(job.mStage.pumpUntil([&] { return !job.mJob->isProcessing(); }));
    EXPECT_FALSE(SStopSeenByWriters::sSeenEarly);
    EXPECT_TRUE(SStopSeenByWriters::sSeenAfterStop);
    EXPECT_TRUE(job.mListener.of(P::kKindItemDone).empty());
    EXPECT_EQ(sCountWarnings("Conversion of \"a.wav\" stopped, nothing of it is kept"), 1u);
    std::string listing;
    sRunProgram({"ls", "-a", job.outputPath("")}, &listing);
    // A listing with -a also shows names that begin with a dot, so a hidden temporary would be
    // seen.
    EXPECT_EQ(listing, ".\n..\n") << "nothing under the final name, no temporary";
}

INSTANTIATE_TEST_SUITE_P(Workers, CMediaAssetProcessorStopThreadsTests, testing::Values(1u, 8u));

namespace {

// What the log procedures and a listener got from a run of four items whose second fails in its set-up, and the
// files left in the destination.
struct SReports {
    std::vector<std::string> mMessages, mWarnings, mErrors, mSeen;
    std::set<std::string> mOutputs;
};

SReports sConvertWithFailedSetUp(UInt32 workers)
{
    SWorkerCount count(workers);
    SJob job;
    job.setSilent();
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        job.addTone(name);
    SFailingWAVEOutput refused("b.wav", 0, EACCES);
    // Made after the sources are, so that it holds the run's reports and none from the
    // preparation.
    SLogRecorder log;
    EXPECT_TRUE(job.run());
    // Without the time of each report and the run's own folder.
    std::string folder = job.mLibrary.mFolder.getPath().getCString().getBytes();
    // Turns log lines into text that two runs can share: every occurrence of the folder becomes a
    // fixed word and a leading time is cut. The search ends because the replacement does not
    // contain the folder's path.
    auto plain = [&folder](const std::vector<std::string>& lines) {
        static const std::regex sTime("^[A-Za-z]+ [0-9]+, [0-9]+ [0-9]+:[0-9]+ ?[APap][Mm] ");
        std::vector<std::string> kept;
        for (std::string line : lines) {
            for (size_t at = line.find(folder); at != std::string::npos; at = line.find(folder))
                line.replace(at, folder.size(), "<library>");
            kept.push_back(std::regex_replace(line, sTime, ""));
        }
        return kept;
    };
    SReports reports{plain(SLogRecorder::getMessages()), plain(SLogRecorder::getWarnings()),
                     plain(SLogRecorder::getErrors()), sSeen(job), {}};
    for (const auto& entry : std::filesystem::directory_iterator(job.outputPath("")))
        reports.mOutputs.insert(entry.path().filename().string());
    return reports;
}

} // namespace

// The pipelines are built on the workers, in any order; what their set-up reports reaches the log procedures on the
// main loop in item order, and a failed one is reported, and leaves nothing, as the serial run does.
TEST(CMediaAssetProcessorSetUpThreadsTests, AFailedSetUpOnAWorkerIsReportedAsTheSerialRunReportsIt)
{
    SKIP_WITHOUT_SOX();
    SReports serial = sConvertWithFailedSetUp(1);
    SReports parallel = sConvertWithFailedSetUp(8);
    EXPECT_EQ(serial.mOutputs, (std::set<std::string>{"a.wav", "c.wav", "d.wav"})) << "nothing of b, not a temporary";
    EXPECT_EQ(parallel.mOutputs, serial.mOutputs);
    size_t failures = 0;
    for (const std::string& line : serial.mErrors)
        failures += (line.find("Can't convert \"b.wav\" error ") != std::string::npos) ? 1 : 0;
    EXPECT_EQ(failures, 1u) << testing::PrintToString(serial.mErrors);
    std::vector<std::string> setUps;
    // 36 is the length of the searched text, so what is kept is the file name after it.
    for (const std::string& line : serial.mMessages)
        if (size_t at = line.find("Setting up Process Pipeline(s) for: "); at != std::string::npos)
            setUps.push_back(line.substr(at + 36));
    // The item that fails is in the list as well, since its set-up is announced before it fails.
    EXPECT_EQ(setUps, (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "d.wav"}));
    // The lists are compared whole, so a line that is missing, doubled or out of item order fails
    // too.
    EXPECT_EQ(parallel.mMessages, serial.mMessages);
    EXPECT_EQ(parallel.mWarnings, serial.mWarnings);
    EXPECT_EQ(parallel.mErrors, serial.mErrors);
    EXPECT_EQ(parallel.mSeen, serial.mSeen);
}
