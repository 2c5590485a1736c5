/*
 * Runs the export, region export and commit actions of an audio edit session from start to end and
 * compares the files they write with what sox makes of the same source. A test builds a stage,
 * sets the chosen file or folder and queues the sheet answers before it starts an action, since
 * the scripted window replies while the action is pumped. It then pumps until no action runs and
 * reads three records: the window's events ('AEA1' for success, 'AEA2' for failure or cancelling),
 * the requests the UI received, and the listing of the output folder.
 */
#include "CAudioEditActionExport.h"
#include "CAudioEditSession.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CMediaStartUp.h"
#include "CSplitAudioFileRegistry.h"
#include "ChildProcess.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "SExportFixtures.h"
#include "SSurroundTones.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace EditHarness;
using namespace ExportFixtures;

namespace {

// The rate of the noise sources, so 48000 samples are one second. Region and fade positions are
// given in samples at this rate.
constexpr Float32 kRate = 48000.0f;

// A non-zero exit of sox is recorded as a failure of the calling test, but the function still
// returns whatever output was collected.
std::string sSoxOutput(const std::vector<std::string>& arguments)
{
    std::string raw;
    std::vector<std::string> words{"sox"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(sRunProgram(words, &raw), 0);
    return raw;
}

// Decodes a file to headerless 24-bit samples, so two files can be compared by their audio alone,
// whatever their headers hold. The effects go after the output argument "-", where sox expects
// them.
std::string sSamples24(const std::string& path, std::vector<std::string> effects = {})
{
    std::vector<std::string> arguments{path, "-t", "s24", "-"};
    arguments.insert(arguments.end(), effects.begin(), effects.end());
    return sSoxOutput(arguments);
}

std::vector<int32_t> sWords24(const std::string& raw)
{
    std::vector<int32_t> words(raw.size() / 3);
    for (size_t index = 0; index < words.size(); index++) {
        auto* bytes = reinterpret_cast<const uint8_t*>(raw.data() + index * 3);
        // The three little-endian bytes fill the upper 24 bits, and the shift right by 8 then
        // extends the sign. Bytes 00 00 80 become 0x80000000 and then -8388608; FF FF FF becomes
        // -1.
        words[index] = (int32_t) (((uint32_t) bytes[0] << 8) | ((uint32_t) bytes[1] << 16) | ((uint32_t) bytes[2] << 24)) >> 8;
    }
    return words;
}

CTimeInfo sSamplesTime(UInt64 count)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, kRate);
}

// A session over a sox-made file, imported, with a scripted editor window: 24-bit 48 kHz noise, or what the maker
// given writes at the path.
struct SExportStage {
    // The channel count and length are used only for the built-in noise; a maker gets nothing but
    // the path. The -R option makes sox repeat the same noise on each run.
    SExportStage(const char* name = "x.wav", const char* channels = "2", const char* seconds = "1.5",
                 const std::function<bool(const std::string&)>& maker = nullptr) :
            mFolder("export"), mSource(mFolder.mPath + "/" + name), mOut(mFolder.mPath + "/out")
    {
        std::filesystem::create_directory(mOut);
        if (maker != nullptr)
            EXPECT_TRUE(maker(mSource));
        else
            EXPECT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", channels, "-b", "24", mSource, "synth",
                                   seconds, "whitenoise", "vol", "0.5"}), 0);
        CMediaStartUp::run();
        mSession = std::make_unique<CAudioEditSession>(
                CFileX(ImportFixtures::sFolder(mFolder.mPath), CString(name), 0), false);
        mWindow = std::make_unique<SEditWindow>(mStage, *mSession);
        // Opening the session starts work of its own, which has to end before a test can start an
        // action. The events and requests recorded so far are then dropped, so that a test counts
        // only what it caused itself.
        finish();
        mWindow->mEvents.clear();
        mUI.mRequests.clear();
    }

    // ASSERT_TRUE returns from this method only. When the wait runs out the test is marked as
    // failed, but its remaining lines still run.
    void finish() { ASSERT_TRUE(mStage.pumpUntil([this] { return !mSession->hasRunningAction(); }, 200000)); }
    CMediaFileMetadata& markup() { return *mSession->getMediaFileMetadata(); }
    // Sets the file that the save panel yields. It has to be set before the export starts, and it
    // need not exist yet.
    void choose(const std::string& folder, const char* name)
    {
        mUI.mChosenFile = std::make_unique<CFileX>(ImportFixtures::sFolder(folder), CString(name), 0);
    }
    void chooseFolder(const std::string& folder)
    {
        mUI.mChosenFolder = std::make_unique<CFolderX>(ImportFixtures::sFolder(folder));
    }
    // Start and length are in samples. A region with include set to false stays in the markup but
    // must produce no file.
    void addRegion(const char* name, UInt64 start, UInt64 length, bool include = true)
    {
        auto* region = new CRegion;
        region->mName = CString(name);
        region->mStartTime = sSamplesTime(start);
        region->mDuration = sSamplesTime(length);
        region->mIncludeInExport = include;
        markup().addRegion(region);
    }
    // The keys come in the order the sheets and prompts were shown, so comparing the list also
    // checks their sequence and that no further one appeared.
    std::vector<std::string> asked() const
    {
        std::vector<std::string> keys;
        for (const SEditRequest& request : mUI.of("ask"))
            keys.push_back(request.mKey);
        return keys;
    }
    // Joins key and text with a colon, as in "AudioEditActionExportUI.cantDeleteFile:y.wav", so
    // one comparison covers both.
    std::vector<std::string> alerts() const
    {
        std::vector<std::string> keys;
        for (const SEditRequest& request : mUI.of("alert"))
            keys.push_back(request.mKey + ":" + request.mText);
        return keys;
    }
    // True after exactly one failed or cancelled action. A test that runs two actions on one stage
    // has to count the events itself.
    bool failed() const { return (mWindow->of('AEA2').size() == 1) && mWindow->of('AEA1').empty(); }

    // The order of these members matters. The paths are built from mFolder, mUI refers to mStage
    // and the window refers to the session, so each comes after what it needs and is destroyed
    // before it. The folder goes last.
    STemporaryFolder mFolder;
    std::string mSource, mOut;
    SJobStage mStage;
    SScriptedEditUI mUI{mStage};
    std::unique_ptr<CAudioEditSession> mSession;
    std::unique_ptr<SEditWindow> mWindow;
};

// A plain export asks for kSavePanel and then kFormat; a region export asks for kRegionsSheet,
// kChooseFolder and then kFormat. Prompts about existing files come after these.
const std::string kSavePanel = "AudioEditActionExportUI.savePanel";
const std::string kFormat = "AudioEditActionUI.fileFormat";
const std::string kRegionsSheet = "AudioEditActionExportRegionsUI";
const std::string kChooseFolder = "AudioEditActionExportRegionsUI.chooseFolder";

} // namespace

TEST(CAudioEditActionExportTests, TheWholeContentIsWrittenSampleForSample)
{
    SExportStage stage;
    stage.choose(stage.mOut, "y.wav");
    // One answer for each sheet in turn: 0 accepts the save panel, and the second 0 accepts the
    // format as it is offered.
    stage.mUI.script({0, 0});
    stage.mSession->startExport();
    // These three checks have to come before finish(), while the action is still the running one.
    EXPECT_TRUE(stage.mSession->hasRunningAction());
    EXPECT_FALSE(stage.mSession->isRunningActionUndoable());
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
    stage.finish();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    EXPECT_TRUE(stage.mWindow->of('AEA1')[0].mFlags.empty());
    EXPECT_EQ(stage.asked(), (std::vector<std::string>{kSavePanel, kFormat}));
    EXPECT_EQ(stage.mUI.of("ask")[1].mText, "");
    EXPECT_EQ(sListing(stage.mOut), (std::set<std::string>{"y.wav"}));
    EXPECT_EQ(sSamples24(stage.mOut + "/y.wav"), sSamples24(stage.mSource));
}

TEST(CAudioEditActionExportTests, AFadeOfTheMarkupIsHeard)
{
    SExportStage stage;
    auto* fade = new CFade;
    fade->mType = CFade::kTypeLinearIn;
    fade->mStartTime = sSamplesTime(0);
    fade->mDuration = sSamplesTime(48000);
    // Bits 0 and 1, so the fade covers both channels of the stereo source.
    fade->mChannelBitmap = 3;
    fade->mChannelCount = 2;
    stage.markup().addFade(fade);
    stage.choose(stage.mOut, "y.wav");
    stage.mUI.script({0, 0});
    stage.mSession->startExport();
    stage.finish();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    std::string reference = stage.mFolder.mPath + "/r.wav";
    // The reference is the same one-second linear fade made by sox: 48000 samples at 48 kHz. The
    // -D option turns dither off, which would otherwise add noise to the reference.
    sSoxOutput({"-D", stage.mSource, "-b", "24", reference, "fade", "t", "1"});
    std::vector<int32_t> ours = sWords24(sSamples24(stage.mOut + "/y.wav"));
    std::vector<int32_t> theirs = sWords24(sSamples24(reference));
    ASSERT_EQ(ours.size(), theirs.size());
    int32_t worst = 0;
    for (size_t index = 0; index < ours.size(); index++)
        worst = std::max(worst, std::abs(ours[index] - theirs[index]));
    // The two programs may round a scaled sample differently, so a difference of one 24-bit step
    // is accepted.
    EXPECT_LE(worst, 1);
    // The markup itself keeps its fade.
    EXPECT_EQ(stage.markup().getFades().getCount(), 1u);
}

namespace {

// Exports the stage's source as split files beside "y.wav" and lists the folder.
std::set<std::string> sExportSplit(SExportStage& stage)
{
    // This setting is all that differs from a plain export. The same two sheets are shown, and
    // "y.wav" then only gives the stem "y." to which the channel suffixes are added.
    stage.mSession->getMediaAssetProcessSettings()->mSplitAudioFileOption = 1;
    stage.choose(stage.mOut, "y.wav");
    stage.mUI.script({0, 0});
    stage.mSession->startExport();
    stage.finish();
    EXPECT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    return sListing(stage.mOut);
}

} // namespace

TEST(CAudioEditActionExportTests, ASplitExportWritesOneMonoFilePerChannel)
{
    SExportStage stage;
    std::set<std::string> names = sExportSplit(stage);
    ASSERT_EQ(names.size(), 2u);
    const CSplitAudioFileExtensionSet& set = *CSplitAudioFileRegistry::getDefaultExtensionSet(2);
    // The suffixes are read from the registry instead of being written out here, so the test
    // follows whatever the default set for two channels holds. The order of the set is the order
    // of the channels.
    for (UInt32 channel = 0; channel < 2; channel++) {
        std::string suffix = sText(CSplitAudioFileRegistry::getExtensionAtIndex(set, channel));
        std::string found;
        for (const std::string& name : names)
            if (name.find("y." + suffix) == 0)
                found = name;
        ASSERT_FALSE(found.empty()) << suffix;
        // The type is given with -t wav because sox otherwise goes by the file name's extension.
        // Its remix effect counts channels from 1, so channel 0 is compared with remix 1.
        EXPECT_EQ(sSoxOutput({"-t", "wav", stage.mOut + "/" + found, "-t", "s24", "-"}),
                  sSamples24(stage.mSource, {"remix", std::to_string(channel + 1)}));
    }
}

// The files are named by the speakers of the built-in 5.1 set, whatever order the asset holds them in.
TEST(CAudioEditActionExportTests, ASplitFiveOneExportHoldsInEachFileTheSpeakerItsNameGives)
{
    if (!SurroundTones::sHasSurroundWitnesses())
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    // The source comes from sMakeSixTones, which gives each speaker its own tone. A file holding
    // the wrong channel is thus noticed even though all six files exist.
    SExportStage stage("six.wav", "6", "1", SurroundTones::sMakeSixTones);
    std::set<std::string> names = sExportSplit(stage);
    ASSERT_EQ(names.size(), 6u);
    for (const std::string& name : names)
        SurroundTones::sExpectSplitFileHoldsItsTone(stage.mOut, name);
}

TEST(CAudioEditActionExportTests, WithoutAnExtensionSetForTheChannelCountNothingIsWritten)
{
    SExportStage stage;
    // Index 0 is asked for again after each removal, until no set for two channels is left.
    while (CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(0, nullptr, 2))
        CSplitAudioFileRegistry::removeExtensionSet(*set);
    stage.mSession->getMediaAssetProcessSettings()->mSplitAudioFileOption = 1;
    stage.choose(stage.mOut, "y.wav");
    stage.mUI.script({0, 0});
    stage.mSession->startExport();
    stage.finish();
    // The registry is shared by the whole process, so the sets are loaded again for the tests that
    // follow. This has to wait until the action has ended, or the export could find a set after
    // all.
    CSplitAudioFileRegistry::loadExtensionSets();
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(stage.alerts(), (std::vector<std::string>{"AudioEditActionExportUI.noExtensionSetDefined:2"}));
    EXPECT_TRUE(sListing(stage.mOut).empty());
}

// The asset's own file and a hard link to it are refused before anything is deleted.
TEST(CAudioEditActionExportTests, TheAssetsOwnFileIsNeverReplaced)
{
    for (bool throughLink : {false, true}) {
        SExportStage stage;
        std::string before = sBytes(stage.mSource);
        // The link gives the same file a second path in another folder, so comparing paths would
        // not recognise it as the source.
        if (throughLink)
            ASSERT_EQ(::link(stage.mSource.c_str(), (stage.mOut + "/y.wav").c_str()), 0);
        stage.choose(throughLink ? stage.mOut : stage.mFolder.mPath, throughLink ? "y.wav" : "x.wav");
        stage.mUI.script({0, 0});
        stage.mSession->startExport();
        stage.finish();
        EXPECT_TRUE(stage.failed());
        EXPECT_EQ(stage.alerts(), (std::vector<std::string>{"AudioEditActionExportUI.overwritingSourceFile:x.wav"}));
        // Only the two sheets appear: the refusal comes without the question whether to replace
        // the file.
        EXPECT_EQ(stage.asked(), (std::vector<std::string>{kSavePanel, kFormat}));
        EXPECT_EQ(sBytes(stage.mSource), before);
        // The link itself must survive as well, so the folder still holds one entry in that case
        // and none in the other.
        EXPECT_EQ(sListing(stage.mOut).size(), throughLink ? 1u : 0u);
    }
}

TEST(CAudioEditActionExportTests, ExistingTargetsAreReplacedOnlyWhenTheUserSaysSo)
{
    struct SCase {
        bool mLocked;
        UInt32 mAnswer;
        const char* mPrompt;
        bool mWritten;
    };
    // The third answer goes to the prompt about the target: 2 replaces the file and 1 leaves it. A
    // write-protected file gets the prompt for locked files in place of the usual one, not in
    // addition to it.
    for (const SCase& test : {SCase{true, 2, "AudioEditActionExportUI.fileIsLocked", true},
                              SCase{true, 1, "AudioEditActionExportUI.fileIsLocked", false},
                              SCase{false, 2, "AudioEditActionExportUI.fileAlreadyExists", true}}) {
        SExportStage stage;
        std::string target = stage.mOut + "/y.wav";
        ImportFixtures::sWrite(target, "old");
        if (test.mLocked)
            ::chmod(target.c_str(), 0444);
        stage.choose(stage.mOut, "y.wav");
        stage.mUI.script({0, 0, test.mAnswer});
        stage.mSession->startExport();
        stage.finish();
        EXPECT_EQ(stage.asked(), (std::vector<std::string>{kSavePanel, kFormat, test.mPrompt}));
        EXPECT_EQ(stage.mUI.of("ask")[2].mText, "y.wav");
        EXPECT_EQ(stage.mWindow->of('AEA1').size(), test.mWritten ? 1u : 0u);
        if (test.mWritten)
            EXPECT_EQ(sSamples24(target), sSamples24(stage.mSource));
        else
            EXPECT_EQ(sBytes(target), "old");
    }
}

// The disk refuses the new file part-way: the file it would have replaced stays as it was, and nothing else is
// left in the folder. A whole export replacing it is above.
TEST(CAudioEditActionExportTests, AnExportThatFailsPartWayKeepsTheFileItWouldReplace)
{
    // The file size limit and the ignored signal apply to a whole process, so this runs in a child
    // and leaves the other tests unaffected.
    SChildResult result = sRunInChild([] {
        // The stage has to be built before the limit is set, because its source file is itself
        // larger than the limit.
        SExportStage stage;
        std::string target = stage.mOut + "/y.wav";
        ImportFixtures::sWrite(target, "old");
        stage.choose(stage.mOut, "y.wav");
        stage.mUI.script({0, 0, 2});
        // Below the export's 432 KB.
        ::signal(SIGXFSZ, SIG_IGN);
        // 64 << 10 is 65536 bytes, while the audio takes 72000 frames of 2 channels and 3 bytes,
        // 432000 bytes. With SIGXFSZ ignored, the write beyond the limit returns an error instead
        // of ending the process.
        struct rlimit limit = {64 << 10, 64 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        stage.mSession->startExport();
        stage.finish();
        bool kept = stage.failed() && (sBytes(target) == "old") &&
                (sListing(stage.mOut) == std::set<std::string>{"y.wav"});
        for (const std::string& name : sListing(stage.mOut))
            std::printf("left: %s\n", name.c_str());
        // _exit neither flushes stdio nor runs destructors, so the output is flushed and the
        // temporary folder removed by hand.
        std::fflush(stdout);
        std::filesystem::remove_all(stage.mFolder.mPath);
        ::_exit(kept ? 0 : 3);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0))
            << result.mOutput << result.mErrorOutput;
}

TEST(CAudioEditActionExportTests, ATargetThatCannotBeDeletedIsReported)
{
    SExportStage stage;
    // A directory with something in it stands where the file should go. The user agrees to replace
    // it, but the deletion fails, and what is inside has to stay.
    std::filesystem::create_directory(stage.mOut + "/y.wav");
    ImportFixtures::sWrite(stage.mOut + "/y.wav/inside", "x");
    stage.choose(stage.mOut, "y.wav");
    stage.mUI.script({0, 0, 2});
    stage.mSession->startExport();
    stage.finish();
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(stage.alerts(), (std::vector<std::string>{"AudioEditActionExportUI.cantDeleteFile:y.wav"}));
    EXPECT_EQ(sListing(stage.mOut + "/y.wav"), (std::set<std::string>{"inside"}));
}

TEST(CAudioEditActionExportTests, CancellingAnySheetEndsTheExport)
{
    for (UInt32 cancelled = 0; cancelled < 2; cancelled++) {
        SExportStage stage;
        stage.choose(stage.mOut, "y.wav");
        // In the first round the save panel is cancelled and only one sheet is seen; in the second
        // the panel is accepted and the format sheet cancelled, which makes two.
        stage.mUI.script({(cancelled == 0) ? 1u : 0u, 1});
        stage.mSession->startExport();
        stage.finish();
        EXPECT_TRUE(stage.failed());
        EXPECT_EQ(stage.asked().size(), cancelled + 1);
        EXPECT_TRUE(sListing(stage.mOut).empty());
    }
}

// MARK: Regions

TEST(CAudioEditActionExportTests, RegionNamesAlwaysNameFilesInTheChosenFolder)
{
    SExportStage stage;
    // 300 characters of two bytes each make 600 bytes, well above the 255 bytes that a file name
    // may have.
    std::string longName;
    for (int index = 0; index < 300; index++)
        longName += "\xC3\xA9";
    struct SCase {
        std::string mName;
        std::string mFile;
    };
    // Slashes and control characters turn into underscores, a bare ".." becomes "_", and a name
    // used twice gets "_2". The long name's file is left empty here and filled in once the listing
    // is known.
    std::vector<SCase> cases{{"../x", ".._x.wav"},          {"a/b", "a_b.wav"},        {"..", "_.wav"},
                             {"x\x01y", "x_y.wav"},         {"/etc/passwd", "_etc_passwd.wav"},
                             {longName, ""},                {"Kick", "Kick.wav"},      {"Kick", "Kick_2.wav"}};
    // Each region has its own start and length, so files that were swapped would not match: the
    // first "Kick" starts at 6000 and lasts 706 samples, the second starts at 7000 and lasts 707.
    for (size_t index = 0; index < cases.size(); index++)
        stage.addRegion(cases[index].mName.c_str(), 1000 * index, 700 + index);
    stage.addRegion("skipped", 0, 100, false);
    stage.chooseFolder(stage.mOut);
    // Taken before the export, so that a name such as "../x" that got out of the chosen folder
    // would show up as a new entry in the parent.
    std::set<std::string> parentBefore = sListing(stage.mFolder.mPath);
    stage.mUI.script({0, 0, 0});
    stage.mSession->startExportRegions();
    EXPECT_FALSE(stage.mSession->isRunningActionUndoable());
    stage.finish();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    EXPECT_EQ(stage.mWindow->of('AEA1')[0].mFlags, (std::vector<std::string>{"EAc4"}));
    EXPECT_EQ(stage.asked(), (std::vector<std::string>{kRegionsSheet, kChooseFolder, kFormat}));
    EXPECT_EQ(sListing(stage.mFolder.mPath), parentBefore);
    std::set<std::string> names = sListing(stage.mOut);
    EXPECT_EQ(names.size(), cases.size());
    std::string longFile;
    for (const std::string& name : names)
        if (name.find("\xC3\xA9") == 0)
            longFile = name;
    // size() counts bytes, as the file system's limit does. The stem has to be shortened far
    // enough to leave room for the extension.
    EXPECT_LE(longFile.size(), 255u);
    EXPECT_EQ(longFile.substr(longFile.size() - 4), ".wav");
    cases[5].mFile = longFile;
    for (size_t index = 0; index < cases.size(); index++) {
        ASSERT_EQ(names.count(cases[index].mFile), 1u) << cases[index].mFile;
        // The "s" after each number makes sox count samples: for index 1 it skips 1000 and keeps
        // the next 701.
        EXPECT_EQ(sSamples24(stage.mOut + "/" + cases[index].mFile),
                  sSamples24(stage.mSource, {"trim", std::to_string(1000 * index) + "s",
                                             std::to_string(700 + index) + "s"}))
                << cases[index].mFile;
    }
}

// A dangling link counts as there; replacing it removes the link and writes nothing where it pointed.
TEST(CAudioEditActionExportTests, ALinkAtARegionsOutputIsReplacedNotWrittenThrough)
{
    for (UInt32 answer : {1u, 2u}) {
        SExportStage stage;
        std::string pointed = stage.mFolder.mPath + "/elsewhere.wav";
        // Nothing is created at the pointed path, so the link dangles. If the export wrote through
        // the link, a file would appear there.
        ASSERT_EQ(::symlink(pointed.c_str(), (stage.mOut + "/Kick.wav").c_str()), 0);
        stage.addRegion("Kick", 0, 4800);
        stage.chooseFolder(stage.mOut);
        stage.mUI.script({0, 0, 0, answer});
        stage.mSession->startExportRegions();
        stage.finish();
        EXPECT_EQ(stage.asked().back(), "AudioEditActionExportUI.fileAlreadyExists");
        EXPECT_FALSE(std::filesystem::exists(pointed));
        struct stat status {};
        // lstat looks at the entry itself, where stat would follow the link. A regular file
        // therefore means that the link was replaced, which must happen for answer 2 only.
        ASSERT_EQ(::lstat((stage.mOut + "/Kick.wav").c_str(), &status), 0);
        EXPECT_EQ(S_ISREG(status.st_mode), answer == 2);
        EXPECT_EQ(stage.mWindow->of('AEA1').size(), (answer == 2) ? 1u : 0u);
    }
}

TEST(CAudioEditActionExportTests, ARegionNamedLikeTheAssetNeverReplacesIt)
{
    SExportStage stage("take.wav");
    std::string before = sBytes(stage.mSource);
    // The region's name gives "take.wav", and the chosen folder is the one that holds the source
    // of that name.
    stage.addRegion("take", 0, 4800);
    stage.chooseFolder(stage.mFolder.mPath);
    stage.mUI.script({0, 0, 0});
    stage.mSession->startExportRegions();
    stage.finish();
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(stage.alerts(), (std::vector<std::string>{"AudioEditActionExportUI.overwritingSourceFile:take.wav"}));
    EXPECT_EQ(sBytes(stage.mSource), before);
}

TEST(CAudioEditActionExportTests, WithNoRegionMarkedTheSheetsRunAndNothingIsWritten)
{
    SExportStage stage;
    stage.addRegion("off", 0, 4800, false);
    stage.chooseFolder(stage.mOut);
    stage.mUI.script({0, 0, 0});
    stage.mSession->startExportRegions();
    stage.finish();
    // An export with nothing to write still ends as a success, with the same flag as one that
    // wrote files.
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    EXPECT_EQ(stage.mWindow->of('AEA1')[0].mFlags, (std::vector<std::string>{"EAc4"}));
    EXPECT_EQ(stage.asked().size(), 3u);
    EXPECT_TRUE(sListing(stage.mOut).empty());
}

// Headless, the first sheet cancels.
TEST(CAudioEditActionExportTests, HeadlessTheExportsEndAtTheirFirstSheet)
{
    SExportStage stage;
    CAudioEditActionUI::setInterface(nullptr);
    stage.mSession->startExport();
    // The first export has to end before the next starts, as a session runs one action at a time.
    // Each adds its own failure event, hence the count of two below.
    stage.finish();
    stage.mSession->startExportRegions();
    stage.finish();
    EXPECT_EQ(stage.mWindow->of('AEA2').size(), 2u);
    EXPECT_TRUE(sListing(stage.mOut).empty());
}

// The factories of the export and commit actions: no undo state, not undoable, one action at a time.
TEST(CAudioEditActionExportTests, TheFactoriesStartTheirActionsWithoutAnUndoState)
{
    struct SCase {
        const char* mName;
        void (CAudioEditSession::*mStart)();
    };
    for (const SCase& test : {SCase{"export", &CAudioEditSession::startExport},
                              SCase{"export regions", &CAudioEditSession::startExportRegions},
                              SCase{"commit", &CAudioEditSession::startCommitChanges}}) {
        SExportStage stage;
        // The first sheet is cancelled, so each action ends after one request. The state of the
        // running action is checked before finish() lets it get that far.
        stage.mUI.script({1});
        (stage.mSession.get()->*test.mStart)();
        EXPECT_TRUE(stage.mSession->hasRunningAction()) << test.mName;
        EXPECT_FALSE(stage.mSession->isRunningActionUndoable()) << test.mName;
        EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)") << test.mName;
        stage.finish();
        EXPECT_TRUE(stage.failed()) << test.mName;
        EXPECT_EQ(stage.asked().size(), 1u) << test.mName;
    }
}

// A session on a plain file has no library asset: the file is still written back, in place and alone.
TEST(CAudioEditActionExportTests, ACommitOnAPlainFileReplacesItInPlace)
{
    SExportStage stage;
    // A copy of the source as it was, since the commit overwrites the source and the expected
    // result has to be cut from something unchanged.
    std::string original = stage.mFolder.mPath + "/original.wav";
    ASSERT_EQ(sRunProgram({"cp", stage.mSource, original}), 0);
    // Removes the first second directly from the working file, without an action. 24000 of the
    // 72000 frames remain.
    ASSERT_EQ(stage.mSession->getAudioEditActionContext()->mEditMediaFile->deleteSamples(0, 48000), kNoError);
    // Listed after the copy was made, so an equal listing later means that the commit left no
    // additional file beside the source.
    std::set<std::string> listing = sListing(stage.mFolder.mPath);
    stage.mUI.script({0});
    stage.mSession->startCommitChanges();
    stage.finish();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    EXPECT_EQ(sListing(stage.mFolder.mPath), listing);
    EXPECT_EQ(sSamples24(stage.mSource), sSamples24(original, {"trim", "48000s"}));
}
