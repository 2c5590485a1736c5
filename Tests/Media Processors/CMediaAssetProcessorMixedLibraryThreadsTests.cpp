// A library of every kind of source the converter reads, in nested folders, converted by eight workers at once,
// round after round: every item is written and decodes, whichever pipelines are built side by side. And a library
// with broken sources among good ones: each broken one fails alone, named in the job's report, and the others are
// written. And a run replacing the library's outputs, killed at random moments, which leaves each output old or
// whole.

#include "CMediaAssetProcessor.h"

#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace ProcessorJob;

namespace {

constexpr const char* kSeconds = "0.5";

// How a source is made: sox writes a tone in the source's own format, and the tool (when given) turns it into the
// source, "@in" and "@out" standing for the tone's path and the source's.
struct SSource {
    const char* mFolder;
    const char* mName;
    std::vector<std::string> mTone;
    std::vector<std::string> mTool;
};

const std::vector<std::string> kFiveOne{"ffmpeg", "-v", "error", "-y", "-i", "@in", "-af",
                                        "aformat=channel_layouts=5.1", "-c:a", "pcm_s24le", "@out"};

const std::vector<SSource>& sSources()
{
    static const std::vector<SSource> sValue{
            {"", "w16m44.wav", {"-r", "44100", "-b", "16", "-c", "1"}, {}},
            {"", "w24s96.wav", {"-r", "96000", "-b", "24", "-c", "2"}, {}},
            {"Takes", "w24x48.wav", {"-r", "48000", "-b", "24", "-c", "1"}, kFiveOne},
            {"Takes", "w16s88.wav", {"-r", "88200", "-b", "16", "-c", "2"}, {}},
            {"Takes/Field", "bwf16s48.wav", {"-r", "48000", "-b", "16", "-c", "2"},
             {"ffmpeg", "-v", "error", "-y", "-i", "@in", "-write_bext", "1", "-metadata", "description=Take one",
              "-metadata", "originator=Desk", "-c:a", "pcm_s16le", "@out"}},
            {"Takes/Field", "bwf24m44.wav", {"-r", "44100", "-b", "24", "-c", "1"},
             {"ffmpeg", "-v", "error", "-y", "-i", "@in", "-write_bext", "1", "-metadata",
              "description=Room tone, north wall", "-c:a", "pcm_s24le", "@out"}},
            {"", "a16s44.aif", {"-r", "44100", "-b", "16", "-c", "2"}, {}},
            {"Takes", "a24m48.aif", {"-r", "48000", "-b", "24", "-c", "1"}, {}},
            {"Music", "f16s44.flac", {"-r", "44100", "-b", "16", "-c", "2"},
             {"flac", "-s", "-f", "-o", "@out", "@in"}},
            {"Music", "f24m96.flac", {"-r", "96000", "-b", "24", "-c", "1"},
             {"flac", "-s", "-f", "-o", "@out", "@in"}},
            {"Music", "l16s44.mp3", {"-r", "44100", "-b", "16", "-c", "2"},
             {"lame", "--quiet", "--add-id3v2", "--tt", "Song", "--ta", "Band", "@in", "@out"}},
            {"Music/Album", "l16m48.mp3", {"-r", "48000", "-b", "16", "-c", "1"},
             {"lame", "--quiet", "--id3v1-only", "--tt", "Mono", "@in", "@out"}},
            {"Music/Album", "c16s44.m4a", {"-r", "44100", "-b", "16", "-c", "2"},
             {"ffmpeg", "-v", "error", "-y", "-i", "@in", "-c:a", "aac", "-b:a", "128k", "@out"}},
            {"Music/Album", "c16m48.m4a", {"-r", "48000", "-b", "16", "-c", "1"},
             {"ffmpeg", "-v", "error", "-y", "-i", "@in", "-c:a", "aac", "-b:a", "64k", "@out"}},
            {"Music", "v16s44.ogg", {"-r", "44100", "-b", "16", "-c", "2"}, {"oggenc", "-Q", "-o", "@out", "@in"}},
            {"Music/Album", "v16m48.ogg", {"-r", "48000", "-b", "16", "-c", "1"},
             {"oggenc", "-Q", "-o", "@out", "@in"}},
    };
    return sValue;
}

const char* const kTools[] = {"sox", "ffmpeg", "flac", "lame", "oggenc"};

std::string sBaseName(const std::string& name)
{
    return name.substr(0, name.rfind('.'));
}

bool sHasTools()
{
    return std::all_of(std::begin(kTools), std::end(kTools), [](const char* tool) { return sHasProgram(tool); });
}

// Makes the sources below the folder once; every round copies them.
bool sMakeSources(const std::string& top)
{
    for (const SSource& source : sSources()) {
        std::string folder = top + "/" + source.mFolder;
        std::filesystem::create_directories(folder);
        std::string path = folder + "/" + source.mName;
        std::string tone = source.mTool.empty() ? path : top + "/tone.wav";
        std::vector<std::string> arguments{"sox", "-D", "-n"};
        arguments.insert(arguments.end(), source.mTone.begin(), source.mTone.end());
        arguments.insert(arguments.end(), {tone, "synth", kSeconds, "sine", "440", "vol", "0.5"});
        if (sRunProgram(arguments) != 0)
            return false;
        if (source.mTool.empty())
            continue;
        std::vector<std::string> tool;
        for (const std::string& argument : source.mTool)
            tool.push_back((argument == "@in") ? tone : (argument == "@out") ? path : argument);
        if (sRunProgram(tool) != 0)
            return false;
        std::filesystem::remove(tone);
    }
    return true;
}

void sAddSources(SJob& job, const std::string& made)
{
    std::filesystem::copy(made, job.mLibrary.getPath(""), std::filesystem::copy_options::recursive);
    for (const SSource& source : sSources()) {
        std::string path = (std::filesystem::path(source.mFolder) / source.mName).string();
        CMediaAsset* asset = job.mLibrary.addAsset({path});
        ASSERT_NE(asset, nullptr) << path;
        job.mAssets.add(asset);
    }
}

// The length ffmpeg decodes from the file, in seconds; negative when it cannot decode it all.
double sDecodedSeconds(const std::string& path)
{
    std::string text;
    if (sRunProgram({"ffmpeg", "-v", "quiet", "-nostdin", "-xerror", "-i", path, "-f", "null", "-progress", "pipe:1",
                     "-"}, &text) != 0)
        return -1.0;
    const std::string key("out_time_us=");
    size_t at = text.rfind(key);
    return (at == std::string::npos) ? -1.0 : std::atof(text.c_str() + at + key.size()) / 1e6;
}

struct SOutput {
    const char* mLabel;
    SOutputFormat mFormat;
    const char* mExtension;
};

// The sources, made once for every test of the file; empty when a tool failed.
const std::string& sMadeSources()
{
    static const std::string sValue = [] {
        std::string top = SPipelineLibrary::sNewFolder().getPath().getCString().getBytes();
        return sMakeSources(top) ? top : std::string();
    }();
    return sValue;
}

class CMediaAssetProcessorMixedLibraryThreadsTests : public testing::TestWithParam<SOutput> {
};

} // namespace

TEST_P(CMediaAssetProcessorMixedLibraryThreadsTests, EightWorkersConvertEveryItemOfAMixedLibraryEveryTime)
{
    if (!sHasTools())
        GTEST_SKIP() << "sox, ffmpeg, flac, lame or oggenc is not installed";
    ASSERT_FALSE(sMadeSources().empty());
    SWorkerCount workers(8);
    std::set<std::string> expected;
    for (const SSource& source : sSources())
        expected.insert(sBaseName(source.mName) + GetParam().mExtension);

    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        SJob job;
        job.setSilent();
        job.mSettings.mFileMediaInfo = *sMakeOutputInfo(GetParam().mFormat);
        sAddSources(job, sMadeSources());
        ASSERT_FALSE(HasFatalFailure());
        SLogRecorder log;
        ASSERT_TRUE(job.run());
        EXPECT_TRUE(SLogRecorder::getErrors().empty()) << testing::PrintToString(SLogRecorder::getErrors());
        EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), sSources().size());

        std::set<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(job.outputPath("")))
            written.insert(entry.path().filename().string());
        EXPECT_EQ(written, expected);
        for (const std::string& name : expected)
            EXPECT_NEAR(sDecodedSeconds(job.outputPath(name)), 0.5, 0.1) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, CMediaAssetProcessorMixedLibraryThreadsTests,
                         testing::Values(SOutput{"MP3", {'MP3 ', 'LAME', 16, 2, 44100.0f}, ".mp3"},
                                         SOutput{"MP3AsSource", {'MP3 ', 'LAME', 16, 0, 0.0f}, ".mp3"},
                                         SOutput{"FLAC", {'FLAC', 'FLAC', 16, 0, 0.0f}, ".flac"}),
                         [](const testing::TestParamInfo<SOutput>& info) { return std::string(info.param.mLabel); });

namespace {

// Keeps the first bytes of the file.
void sCut(const std::string& path, size_t size)
{
    std::filesystem::resize_file(path, std::min<uintmax_t>(size, std::filesystem::file_size(path)));
}

} // namespace

TEST(CMediaAssetProcessorBrokenSourcesThreadsTests, EachBrokenSourceFailsAloneAndTheOthersAreWritten)
{
    if (!sHasTools())
        GTEST_SKIP() << "sox, ffmpeg, flac, lame or oggenc is not installed";
    SWorkerCount workers(8);
    SJob job;
    job.setSilent();
    job.mSettings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'MP3 ', 'LAME', 16, 0, 0.0f});
    const std::vector<std::string> good{"a.wav", "b.wav", "c.wav", "d.wav"};
    for (const std::string& name : good)
        job.addTone(name, "48000", "24", "2", kSeconds);
    // A file emptied after its import and an MP3 cut inside its first frame after its import.
    ASSERT_NE(job.addTone("empty.wav", "44100", "16", "1", kSeconds), nullptr);
    sCut(job.mLibrary.getPath("empty.wav"), 0);
    std::string mp3 = job.mLibrary.getPath("cut.mp3");
    ASSERT_EQ(sRunProgram({"lame", "--quiet", "--add-id3v2", "--tt", "Cut", job.mLibrary.getPath("a.wav"), mp3}), 0);
    CMediaAsset* cut = job.mLibrary.addAsset({"cut.mp3"});
    ASSERT_NE(cut, nullptr);
    job.mAssets.add(cut);
    sCut(mp3, std::filesystem::file_size(mp3) / 40);
    // A name with a line break and bytes that are no UTF-8: an item when the import can name it.
    const std::string odd = "odd\nname\xff\xfe.wav";
    ASSERT_TRUE(std::filesystem::copy_file(job.mLibrary.getPath("b.wav"), job.mLibrary.getPath(odd)));
    CMediaAsset* oddAsset = job.mLibrary.addAsset({odd});
    if (oddAsset != nullptr)
        job.mAssets.add(oddAsset);

    SLogRecorder log;
    ASSERT_TRUE(job.run());
    for (const std::string& name : good)
        EXPECT_NEAR(sDecodedSeconds(job.outputPath(sBaseName(name) + ".mp3")), 0.5, 0.1) << name;
    std::vector<std::string> failures = job.errors("Can't convert \"");
    EXPECT_EQ(job.mListener.of(P::kKindItemDone).size() + failures.size(), job.mAssets.getCount())
            << testing::PrintToString(failures);
    EXPECT_EQ(job.errors("Can't convert \"empty.wav\"").size(), 1u) << testing::PrintToString(failures);
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(job.outputPath("")))
        written.insert(entry.path().filename().string());
    for (const char* name : {"cut", "odd"}) {
        if ((std::string(name) == "odd") && (oddAsset == nullptr))
            continue;
        auto output = std::find_if(written.begin(), written.end(),
                                   [&](const std::string& file) { return file.starts_with(name); });
        bool isWritten = (output != written.end()) && (sDecodedSeconds(job.outputPath(*output)) >= 0.0);
        bool isReported = !job.errors(std::string("Can't convert \"") + name).empty();
        EXPECT_NE(isWritten, isReported) << name << ": written and decoding, or reported, not both";
    }
    EXPECT_FALSE(written.count("empty.mp3"));
}

namespace {

// The visible names of the folder: a run's staged files are hidden.
std::set<std::string> sVisibleNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.path().filename().string().starts_with("."))
            names.insert(entry.path().filename().string());
    return names;
}

// The names of the items that the run in the child reports done, one a line.
std::set<std::string> sReadLines(int descriptor)
{
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof(buffer))) != 0;)
        if (count > 0)
            text.append(buffer, (size_t) count);
        else if (errno != EINTR)
            break;
    std::set<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(text.substr(start, end - start));
    return lines;
}

} // namespace

// Every output of the mixed library exists from an earlier run, and a run that replaces them is killed at a random
// moment (from a fixed seed): each output is then the old file or the whole new one, never missing and never
// cut, and each item the run reported done has its new file. The next run replaces whatever is left.
TEST(CMediaAssetProcessorKilledReplaceThreadsTests, AKilledReplacingRunLeavesEachOutputOldOrWhole)
{
    if (!sHasTools())
        GTEST_SKIP() << "sox, ffmpeg, flac, lame or oggenc is not installed";
    ASSERT_FALSE(sMadeSources().empty());
    constexpr int kRounds = 20;
    const SOutputFormat formats[] = {{'WAVE', 'NONE', 16, 0, 0.0f}, {'AIFF', 'NONE', 16, 0, 0.0f},
                                     {'FLAC', 'FLAC', 16, 0, 0.0f}, {'MP3 ', 'LAME', 16, 2, 44100.0f},
                                     {'MP4 ', 'mp4a', 16, 2, 44100.0f}};
    SWorkerCount workers(8);
    SJob job;
    sAddSources(job, sMadeSources());
    ASSERT_FALSE(HasFatalFailure());
    const std::string oldBytes("old output");
    // A child process runs the job, answering Replace, and writes the name of each output it reports done to the
    // descriptor.
    auto replaceInChild = [&job](int done) {
        job.mListener.mEvents.clear();
        pid_t child = fork();
        if (child != 0)
            return child;
        // The parent's job keeps its workers, which are threads of the parent: the child's job needs its own.
        (void) job.mJob.release();
        job.mJob = std::make_unique<CMediaAssetProcessor>();
        job.mListener.mAction = [done](const SJobEvent& event) {
            for (const std::string& file : event.mFiles)
                if (event.mKind == P::kKindItemDone)
                    (void) !write(done, (file + "\n").data(), file.size() + 1);
        };
        job.mResponder.script({EAnswer::kReplaceAndRemember});
        job.run();
        _exit(0);
    };
    // Per format: the names of its outputs, from a run of its own, and how long a replacing child takes from its
    // start to its end, over which the kills spread.
    std::vector<std::set<std::string>> names(std::size(formats));
    std::vector<long> lengths(std::size(formats));
    std::mt19937 random(61);
    for (int round = 0; round < kRounds; round++) {
        size_t formatIndex = (size_t) round % std::size(formats);
        SCOPED_TRACE("round " + std::to_string(round) + ", " +
                     EventTestSupport::sCodeText(formats[formatIndex].mFileTypeID));
        job.mSettings.mFileMediaInfo = *sMakeOutputInfo(formats[formatIndex]);
        std::filesystem::remove_all(job.outputPath(""));
        std::filesystem::create_directory(job.outputPath(""));
        if (names[formatIndex].empty()) {
            job.mListener.mEvents.clear();
            ASSERT_TRUE(job.run());
            names[formatIndex] = sVisibleNames(job.outputPath(""));
            ASSERT_EQ(names[formatIndex].size(), sSources().size());
            auto start = std::chrono::steady_clock::now();
            int status = 0;
            ASSERT_EQ(waitpid(replaceInChild(-1), &status, 0) > 0, true);
            lengths[formatIndex] = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - start).count();
        }
        for (const std::string& name : names[formatIndex])
            job.writeFile(job.outputPath(name), oldBytes);

        int done[2];
        ASSERT_EQ(pipe(done), 0);
        pid_t child = replaceInChild(done[1]);
        close(done[1]);
        ::usleep((useconds_t) std::uniform_int_distribution<long>(0, lengths[formatIndex])(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::set<std::string> reported = sReadLines(done[0]);
        close(done[0]);

        EXPECT_EQ(sVisibleNames(job.outputPath("")), names[formatIndex]);
        std::map<std::string, std::future<double>> decoded;
        for (const std::string& name : names[formatIndex])
            if (sReadBytes(job.outputPath(name)) != oldBytes)
                decoded[name] = std::async(std::launch::async, sDecodedSeconds, job.outputPath(name));
            else
                EXPECT_FALSE(reported.count(name)) << name << " was reported done but is the old file";
        for (auto& [name, seconds] : decoded)
            EXPECT_NEAR(seconds.get(), 0.5, 0.1) << name << " is neither the old file nor the whole new one";
    }

    SLogRecorder log;
    job.mResponder.script({EAnswer::kReplaceAndRemember});
    job.mListener.mEvents.clear();
    ASSERT_TRUE(job.run());
    EXPECT_TRUE(SLogRecorder::getErrors().empty()) << testing::PrintToString(SLogRecorder::getErrors());
    EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), sSources().size());
    for (const std::string& name : sVisibleNames(job.outputPath("")))
        EXPECT_NE(sReadBytes(job.outputPath(name)), oldBytes) << name;
}
