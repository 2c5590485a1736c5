// A library of every kind of source the converter reads, in nested folders, converted by eight workers at once,
// round after round: every item is written and decodes, whichever pipelines are built side by side. And a library
// with broken sources among good ones: each broken one fails alone, named in the job's report, and the others are
// written.

#include "CMediaAssetProcessor.h"

#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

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
    if (sRunProgram({"ffmpeg", "-v", "quiet", "-xerror", "-i", path, "-f", "null", "-"}) != 0)
        return -1.0;
    std::string text;
    if (sRunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &text) != 0)
        return -1.0;
    return std::atof(text.c_str());
}

struct SOutput {
    const char* mLabel;
    SOutputFormat mFormat;
    const char* mExtension;
};

class CMediaAssetProcessorMixedLibraryThreadsTests : public testing::TestWithParam<SOutput> {
protected:
    static void SetUpTestSuite()
    {
        sMade() = std::string(SPipelineLibrary::sNewFolder().getPath().getCString().getBytes());
        sIsMade() = sHasTools() && sMakeSources(sMade());
    }
    static std::string& sMade()
    {
        static std::string sValue;
        return sValue;
    }
    static bool& sIsMade()
    {
        static bool sValue = false;
        return sValue;
    }
};

} // namespace

TEST_P(CMediaAssetProcessorMixedLibraryThreadsTests, EightWorkersConvertEveryItemOfAMixedLibraryEveryTime)
{
    if (!sHasTools())
        GTEST_SKIP() << "sox, ffmpeg, flac, lame or oggenc is not installed";
    ASSERT_TRUE(sIsMade());
    SWorkerCount workers(8);
    std::set<std::string> expected;
    for (const SSource& source : sSources())
        expected.insert(sBaseName(source.mName) + GetParam().mExtension);

    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        SJob job;
        job.setSilent();
        job.mSettings.mFileMediaInfo = *sMakeOutputInfo(GetParam().mFormat);
        sAddSources(job, sMade());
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
