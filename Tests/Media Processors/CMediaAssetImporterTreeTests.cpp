// A generated tree of 10,000 items as a sound library really looks: sound files of every format made by outside
// programs, text and image files, garbage under sound extensions, empty files, a FIFO, a link loop, a name that is
// not UTF-8, an unreadable file and a file rewritten while the import runs. The import must end, and make assets
// for good sound only, with the format mediainfo reads from the same files.

#include "CMediaAssetImporter.h"

#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaAssetArray.h"
#include "CTimeInfo.h"
#include "ImportFixtures.h"
#include "ProgramRunner.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ImportFixtures;

namespace {

// The kind of item i is (i / 20) % 10, so each run of 200 items holds 20 of each kind, one to a
// folder. Over 10,000 items that makes 1,000 of each of the four kinds that give no asset and
// 6,000 good sound files, 300 in each folder.
constexpr int kItemCount = 10000;
constexpr int kFolderCount = 20;

// One sound file for sox to make. The test finds a seed by its position in the list, and uses
// mName as the file name, as the end of the copies' names and as the key of the witness map, so
// names must be unique and hold no white space.
struct SSeed {
    const char* mName;
    std::vector<std::string> mArguments;
    // mediainfo's sample count is exact for these; for the others the generator's frame count is the witness.
    bool mHasExactLength;
    // 0.1 s at the seed's rate, for example 22050 * 0.1 = 2205. Compared only where
    // mHasExactLength is false.
    uint64_t mFrames;
};

// The seeds, made once; the tree holds copies of them.
std::vector<SSeed> sSeeds(const std::string& folder)
{
    std::vector<SSeed> seeds = {
        {"wav16.wav", {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16"}, true, 4410},
        {"wav24.wav", {"sox", "-n", "-r", "96000", "-c", "1", "-b", "24"}, true, 9600},
        {"aiff.aif", {"sox", "-n", "-r", "48000", "-c", "2", "-b", "16"}, true, 4800},
        {"flac.flac", {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16"}, true, 4410},
        {"au.au", {"sox", "-n", "-r", "22050", "-c", "1", "-b", "16"}, false, 2205},
        {"ogg.ogg", {"sox", "-n", "-r", "44100", "-c", "2"}, false, 4410},
    };
    for (SSeed& seed : seeds) {
        // sox takes the output path between the format options and the effect, so the path has to
        // be appended before the synth arguments.
        seed.mArguments.push_back(folder + "/" + seed.mName);
        for (const char* argument : {"synth", "0.1", "sine", "440"})
            seed.mArguments.push_back(argument);
    }
    return seeds;
}

std::string sRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SWitness {
    double mRate = 0;
    int mChannels = 0;
    int mBits = 0;
    uint64_t mSamples = 0;
};

// mediainfo's audio track of each seed: rate, channels, bit depth and sample count.
std::map<std::string, SWitness> sReadWitnesses(const std::string& folder, const std::vector<SSeed>& seeds)
{
    std::vector<std::string> arguments = {"python3", "-c",
        "import json, subprocess, sys\n"
        "for path in sys.argv[1:]:\n"
        "    out = json.loads(subprocess.run(['mediainfo', '--Output=JSON', path], capture_output=True).stdout)\n"
        "    audio = [t for t in out['media']['track'] if t['@type'] == 'Audio'][0]\n"
        "    print(path.split('/')[-1], audio.get('SamplingRate', 0), audio.get('Channels', 0),\n"
        "          audio.get('BitDepth', 0), audio.get('SamplingCount', 0))\n"};
    for (const SSeed& seed : seeds)
        arguments.push_back(folder + "/" + seed.mName);
    std::string output;
    std::map<std::string, SWitness> witnesses;
    // python ends with a non-zero status when mediainfo cannot be run, and the empty map then
    // makes the test skip. A field that mediainfo leaves out is printed as 0, so a line still has
    // its five words for the loop below.
    if (sRunProgram(arguments, &output) != 0)
        return witnesses;
    std::istringstream lines(output);
    std::string name;
    SWitness witness;
    while (lines >> name >> witness.mRate >> witness.mChannels >> witness.mBits >> witness.mSamples)
        witnesses[name] = witness;
    return witnesses;
}

} // namespace

TEST(CMediaAssetImporterTree, TenThousandItemsEndWithAssetsForGoodSoundOnly)
{
    sStartMediaFileRegistry();
    STemporaryFolder seedsFolder;
    std::vector<SSeed> seeds = sSeeds(seedsFolder.mPath);
    for (const SSeed& seed : seeds)
        ASSERT_EQ(sRunProgram(seed.mArguments), 0) << seed.mName;
    std::map<std::string, SWitness> witnesses = sReadWitnesses(seedsFolder.mPath, seeds);
    if (witnesses.size() != seeds.size())
        GTEST_SKIP() << "mediainfo is not there";

    STemporaryFolder tree;
    std::vector<std::string> seedBytes;
    for (const SSeed& seed : seeds)
        seedBytes.push_back(sRead(seedsFolder.mPath + "/" + seed.mName));
    // Good sound: "<seed index>-<n>.<extension of the seed>"; everything else makes no asset.
    std::map<std::string, size_t> goodFiles;
    for (int i = 0; i < kItemCount; i++) {
        std::string folder = tree.make("Folder " + std::to_string(i % kFolderCount));
        std::string stem = folder + "/" + std::to_string(i);
        switch ((i / kFolderCount) % 10) {
            case 0: sWrite(stem + ".txt", "notes"); break;
            case 1: sWrite(stem + ".jpeg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j')); break;
            case 2: sWrite(stem + ".wav", std::string(300 + i % 50, (char) i)); break;
            case 3: sWrite(stem + ".flac", std::string()); break;
            default: {
                // The index in front keeps names unique over all folders, so goodFiles can use the
                // bare file name as its key. Item 80 is the first good one: 80 / 20 = 4 picks this
                // case, and 80 % 6 = 2 makes it "80-aiff.aif" in Folder 0.
                size_t seed = (size_t) i % seeds.size();
                std::string name = std::to_string(i) + "-" + seeds[seed].mName;
                sWrite(folder + "/" + name, seedBytes[seed]);
                goodFiles[name] = seed;
            }
        }
    }
    std::string special = tree.make("Folder 0");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does: an import that opened it would hang until the time limit.
    ASSERT_EQ(mkfifo((special + "/pipe.wav").c_str(), 0600), 0);
    // The link leads to the root of the tree, so a walk that followed it would come to the same
    // folders again and again.
    ASSERT_EQ(symlink("..", (special + "/loop").c_str()), 0);
    // The bytes are a good WAVE file, yet the name is not put in goodFiles: an asset made for it
    // fails the lookup below.
    sWrite(special + "/bad\xFF.wav", seedBytes[0]);
    sWrite(special + "/locked.wav", seedBytes[0]);
    chmod((special + "/locked.wav").c_str(), 0);
    // Mode 0 does not stop root from reading, so under root locked.wav is one more good file, a
    // copy of seed 0.
    bool isRoot = geteuid() == 0;
    if (isRoot)
        goodFiles["locked.wav"] = 0;
    // Rewritten between two forms while the import reads.
    std::string moving = special + "/moving.wav";
    sWrite(moving, seedBytes[0]);
    std::atomic<bool> isImporting(true);
    std::thread rewriter([&] {
        for (int round = 0; isImporting; round++)
            sWrite(moving, seedBytes[(round % 2 == 0) ? 1 : 0]);
    });

    SMainLoop loop;
    CImportRecorder recorder;
    auto library = sMakeLibrary(tree.mPath);
    {
        CMediaAssetImporter importer;
        importer.setup(&recorder, CMediaAssetImporter::kOptionDecodeFilename);
        importer.addImportRecord(library.get(), 6, nullptr);
        importer.start();
        bool hasEnded = loop.runUntil([&] { return recorder.mIsFinished; }, 600.0);
        // The thread has to be told to end and joined before the ASSERT: a failed ASSERT returns
        // from the test, and destroying a std::thread that is still joinable ends the whole
        // program.
        isImporting = false;
        rewriter.join();
        ASSERT_TRUE(hasEnded);
    }

    CMediaAssetArray assets = library->getAllMediaAssets();
    size_t matched = 0;
    for (CMediaAsset* asset : assets) {
        ASSERT_EQ(asset->getFileMediaInfoCount(), 1u);
        const CFileMediaInfo* file = asset->getFileMediaInfoAtIndex(0);
        std::string name = file->getFilename().getCString().getBytes();
        // What the import made of this file depends on the moment it read it, so its format is not
        // checked and it is not counted.
        if (name == "moving.wav")
            continue;
        auto good = goodFiles.find(name);
        ASSERT_NE(good, goodFiles.end()) << name;
        matched++;
        const SSeed& seed = seeds[good->second];
        const SWitness& witness = witnesses[seed.mName];
        CAudioTrackMediaInfo* track = file->getAudioTrackMediaInfoAtIndex(0);
        SCOPED_TRACE(name);
        EXPECT_EQ(track->getSampleRate(false), (Float32) witness.mRate);
        EXPECT_EQ(track->getChannelCount(), witness.mChannels);
        UInt64 frames = track->getDuration().getSampleCount();
        if (seed.mHasExactLength) {
            EXPECT_EQ(track->getBitDepth(), witness.mBits);
            EXPECT_EQ(frames, witness.mSamples);
        } else
            EXPECT_EQ(frames, seed.mFrames);
    }
    // Every counted asset was found in goodFiles, so a smaller count means that good files were
    // missed: 6,000 are expected, or 6,001 under root.
    EXPECT_EQ(matched, goodFiles.size());
    EXPECT_EQ(library->getChildCount(), (UInt32) kFolderCount);
}
