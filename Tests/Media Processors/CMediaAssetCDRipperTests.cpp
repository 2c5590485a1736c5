/*
 * Rips disc images into library assets and checks the files, the events and the prompts that
 * result. An image is put into the host's disc monitor, the resulting volume event reaches the
 * CMediaAssetCDRipper, and pumping the job stage carries the rip forward until the ripper's state
 * or an event shows its end. Recorders keep the ripper's events, the questions it asks and the
 * asset updates, and many of the written files are compared sample by sample with the sectors they
 * were read from. Each ripper is created after the event recorder it is given, so it is destroyed
 * before it.
 */
#include "CMediaAssetCDRipper.h"

#include "CDatabase.h"
#include "CDMetadataImportFixtures.h"
#include "CDRipperWindow.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessor.h"
#include "CMediaAssetProcessSettings.h"
#include "CResourceFork.h"
#include "CTimeInfo.h"
#include "MediaAssetProcessorUI.h"
#include "SInsertedCD.h"
#include "SImportedDiscs.h"
#include "SJobHarness.h"
#include "SPipelineFixtures.h"
#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace JobHarness;

namespace {

class SRipperEvents : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        // The texts and numbers are read from progress events alone; of the other kinds just the
        // order and the count are kept.
        if (event.getKind() == CMediaAssetCDRipper::kKindProgress) {
            auto text = [&](OSType name) {
                return std::string(static_cast<const CString*>(event.getObjectParameter(name))->getCString()
                                           .getBytes());
            };
            // Both speeds go into one text, the job's first: "11.0x|3.0x", or "|" as long as
            // neither is given.
            mSpeeds.push_back(text(CMediaAssetCDRipper::kParameterJobSpeed) + "|" +
                              text(CMediaAssetCDRipper::kParameterTrackSpeed));
            // The third argument fixes the type and size of the buffer, so it has to agree with
            // the type code: a Float32 for 'sing', a UInt16 for 'ushr'.
            auto number = [&](OSType name, OSType type, auto value) {
                event.getParameter(name, type, sizeof(value), &value);
                return (double) value;
            };
            mProgress.push_back(SProgress{text(CMediaAssetCDRipper::kParameterDoneText),
                    text(CMediaAssetCDRipper::kParameterJobSpeed), text(CMediaAssetCDRipper::kParameterPositionText),
                    text(CMediaAssetCDRipper::kParameterTrackSpeed),
                    {number(CMediaAssetCDRipper::kParameterFractionDone, 'sing', 0.0f),
                     number(CMediaAssetCDRipper::kParameterDiscFraction, 'sing', 0.0f),
                     number(CMediaAssetCDRipper::kParameterTrackFraction, 'sing', 0.0f),
                     number(CMediaAssetCDRipper::kParameterTrack, 'ushr', (UInt16) 0),
                     number(CMediaAssetCDRipper::kParameterIndex, 'ushr', (UInt16) 0)}});
        }
        return kNoError;
    }
    size_t count(OSType kind) const { return (size_t) std::count(mKinds.begin(), mKinds.end(), kind); }

    // One 'MAR3': its texts, then its numbers (fraction done, of the disc, of the track; track and index).
    struct SProgress {
        std::string mDone, mJobSpeed, mPosition, mTrackSpeed;
        std::vector<double> mNumbers;
    };

    std::vector<OSType> mKinds;
    std::vector<std::string> mSpeeds;
    std::vector<SProgress> mProgress;
};

// Records each prompt and answers it with the scripted choice.
class SRipperPrompts : public CDRipperWindowInterface {
public:
    // Stands in for the window's prompts during its lifetime. While no interface is set the
    // prompts show up in the log instead, which the test of unconfirmed discs reads.
    SRipperPrompts() { CDRipperWindow::setInterface(this); }
    ~SRipperPrompts() override { CDRipperWindow::setInterface(nullptr); }

    void discNotAudioCD(void*, CMediaAssetCDRipper& ripper) override
    {
        mPrompts.push_back("discNotAudioCD");
        // The reply is given from inside the prompt, so the ripper is answered before its own call
        // has returned.
        ripper.replyToDiscNotAudioCD(mChoice);
    }
    void confirmUnknownDisc(void*, CMediaAssetCDRipper& ripper, const CString& inserted,
                            const CString& current) override
    {
        mPrompts.push_back("confirmUnknownDisc:" + sText(inserted) + ":" + sText(current));
        ripper.replyToUnknownDisc(mChoice);
    }
    void confirmDifferentDisc(void*, CMediaAssetCDRipper& ripper, const CString& inserted,
                              const CString& current) override
    {
        mPrompts.push_back("confirmDifferentDisc:" + sText(inserted) + ":" + sText(current));
        if (mAnswers)
            ripper.replyToDifferentDisc(mChoice);
    }
    void endAttachedSheet(void*) override { mPrompts.push_back("endAttachedSheet"); }

    static std::string sText(const CString& text) { return text.getCString().getBytes(); }

    // The answer given to every prompt. In these tests 3 accepts a different disc and 0 an unknown
    // one, while 2 ejects the disc.
    UInt32 mChoice = 2;
    // False: the alert stays up.
    bool mAnswers = true;
    std::vector<std::string> mPrompts;
};

// The big-endian samples of an AIFF file's sound data.
std::vector<SInt16> sReadAIFF(const std::string& path)
{
    std::string bytes = ProcessorJob::sReadBytes(path);
    std::vector<SInt16> samples;
    // Finds the sound chunk by its ID without walking the chunks before it. An empty result means
    // there was no such chunk, or that its header is cut off.
    size_t at = bytes.find("SSND");
    if ((at == std::string::npos) || (at + 16 > bytes.size()))
        return samples;
    // The top byte is widened before its shift, because a byte of 128 or more shifted by 24
    // doesn't fit an int.
    size_t size = ((size_t) (UInt8) bytes[at + 4] << 24) | ((UInt8) bytes[at + 5] << 16) |
            ((UInt8) bytes[at + 6] << 8) | (UInt8) bytes[at + 7];
    // The size counts from the byte after the size field, which is at + 8, and is cut to the
    // file's length in case the chunk claims more than there is.
    size_t end = std::min(bytes.size(), at + 8 + size);
    // The samples follow the ID, size, offset and block size fields of 4 bytes each, with the
    // offset taken as 0. A chunk size of 16 leaves 8 bytes after the last two fields, which makes
    // four samples.
    for (size_t i = at + 16; i + 1 < end; i += 2)
        samples.push_back((SInt16) (((UInt8) bytes[i] << 8) | (UInt8) bytes[i + 1]));
    return samples;
}

// The CD assets of two discs in one library, as the CD metadata importer makes them. The database's background
// analysis, which each finished rip restarts, stays off: it would outlive the test's main loop.
struct SRipperLibrary {
    SRipperLibrary()
    {
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
        addTracks("Ocean Recordings", 3);
        addTracks("Birds", 2);
    }
    // The preference outlives this object, so it is taken out again for the tests that follow.
    ~SRipperLibrary() { CPreferences::remove(CDatabase::kAnalyzeInBackgroundPref); }
    void addTracks(const std::string& disc, int count)
    {
        for (int track = 1; track <= count; track++) {
            auto* asset = new CMediaAsset(mLibrary.mLibrary.get());
            char key[16];
            // The keys have a two-digit track number and the fixed index 1: track 2 of "Birds" is
            // "Birds_02_01". The output files take their names from this text.
            std::snprintf(key, sizeof(key), "_%02d_01", track);
            asset->setString('DBdi', CString(disc.c_str()));
            asset->setString('DBdt', CString((disc + key).c_str()));
            asset->setUInt16('DBtr', (UInt16) track);
            asset->setUInt16('DBin', 1);
            mAssets.add(asset);
        }
    }
    std::vector<SInt16> readAIFF(const std::string& name) const { return sReadAIFF(mLibrary.getPath(name)); }

    SPipelineLibrary mLibrary;
    // Holds the three tracks of "Ocean Recordings" at 0 to 2 and the two of "Birds" at 3 and 4;
    // tests pick assets by these positions.
    CMediaAssetArray mAssets;
};

// The volume events come from the database's disc monitor, as in the program.
void sInsert(const std::string& cuePath, SJobStage& stage)
{
    // An inserted image is noticed when the monitor polls, and the events that follow need the
    // stage to be pumped. With both done here, a test can check the ripper's state or prompts
    // right after this call.
    CDatabase::startWatchingVolumes();
    Host::CDiscMonitor::insertImage(cuePath);
    Host::CDiscMonitor::pollNow();
    stage.pump();
}

// The assets-updated events and their senders.
class SAssetUpdates : public CEventHandler {
public:
    SAssetUpdates() { CEvent::registerHandler(((UInt64) 'Cust' << 32) | CMediaAssetArray::kAssetsUpdatedKind, this); }
    ~SAssetUpdates() override { CEvent::unregisterHandlerFromAllEvents(this); }
    SError handleEvent(const CEvent& event) override
    {
        // One event may carry several assets, so each is stored as a pair with the event's sender.
        const auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter));
        for (CMediaAsset* asset : *assets)
            mUpdates.emplace_back(asset, event.getObjectParameter('SECN'));
        return kNoError;
    }
    std::vector<std::pair<const CMediaAsset*, const void*>> mUpdates;
};

} // namespace

TEST(CMediaAssetCDRipperTests, TheDiscListFollowsTheAssetsAndTheConstructorEjects)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    // The disc is already in before the ripper exists, so it is the constructor that has to eject
    // it.
    Host::CDiscMonitor::insertImage(sWriteCDImage(folder.mPath, "a", sDiscA()));
    Host::CDiscMonitor::pollNow();
    SRipperEvents events;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    // The ejection shows in the list of volumes once the monitor has polled again.
    Host::CDiscMonitor::pollNow();
    EXPECT_TRUE(Host::CDiscMonitor::getVolumes().empty());
    ASSERT_EQ(ripper.getDiscNames().getCount(), 2u);
    // The names come in alphabetical order, although "Ocean Recordings" was added first, and the
    // first of them becomes the current disc.
    EXPECT_EQ(SRipperPrompts::sText(*ripper.getDiscNames()[0]), "Birds");
    EXPECT_EQ(SRipperPrompts::sText(*ripper.getDiscNames()[1]), "Ocean Recordings");
    EXPECT_EQ(SRipperPrompts::sText(ripper.getCurrentDiscName()), "Birds");
    EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateWaiting);
    ripper.selectDisc(1);
    EXPECT_EQ(SRipperPrompts::sText(ripper.getCurrentDiscName()), "Ocean Recordings");
    // One event in all for the construction and the selection together.
    EXPECT_EQ(events.count(CMediaAssetCDRipper::kKindStateChanged), 1u);
}

TEST(CMediaAssetCDRipperTests, TheOtherDiscRipsWhenConfirmedAndTheNextOneAtOnce)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    SRipperEvents events;
    SRipperPrompts prompts;
    // Accepts the inserted disc although another one is current.
    prompts.mChoice = 3;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    sInsert(sWriteCDImage(folder.mPath, "ocean", sDiscA()), stage);
    ASSERT_EQ(prompts.mPrompts.size(), 1u);
    EXPECT_EQ(prompts.mPrompts[0], "confirmDifferentDisc:Ocean Recordings:Birds");
    EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateRipping);
    ASSERT_TRUE(stage.pumpUntil([&] { return ripper.getState() == CMediaAssetCDRipper::kStateWaiting; }, 20000));
    // First sector and end sector of each track, the end not included. The sectors from 225 to 375
    // belong to none of the files.
    const std::pair<UInt32, UInt32> bounds[] = {{0, 225}, {375, 675}, {675, 750}};
    for (int track = 1; track <= 3; track++) {
        std::string name = "Ocean Recordings_0" + std::to_string(track) + "_01.aif";
        std::vector<SInt16> samples = library.readAIFF(name);
        // A CD sector holds 588 stereo frames, so the 225 sectors of track 1 give 225 * 2 * 588 =
        // 264600 samples.
        EXPECT_EQ(samples.size(), (bounds[track - 1].second - bounds[track - 1].first) * 2 * 588) << name;
        EXPECT_TRUE(samples == sCDSectorSamples(bounds[track - 1].first, bounds[track - 1].second)) << name;
        CMediaAsset* asset = library.mAssets[(UInt32) (track - 1)];
        EXPECT_EQ(asset->getFileMediaInfoCount(), 1u) << name;
        EXPECT_TRUE(asset->hasValue('FIda'));
    }
    // A fully ripped disc leaves the list, and the one that remains becomes current.
    ASSERT_EQ(ripper.getDiscNames().getCount(), 1u);
    EXPECT_EQ(SRipperPrompts::sText(ripper.getCurrentDiscName()), "Birds");
    EXPECT_GE(events.count(CMediaAssetCDRipper::kKindDiscsChanged), 2u);
    Host::CDiscMonitor::pollNow();
    EXPECT_TRUE(Host::CDiscMonitor::getVolumes().empty()) << "the ripped disc is ejected";
    // Speeds only after 5 s of audio, however much the first report finds done; a later one has the job's.
    ASSERT_GE(events.mSpeeds.size(), 2u);
    // The times are compared as text, which orders them correctly because minutes and seconds have
    // two digits and the hours here one.
    for (const SRipperEvents::SProgress& sent : events.mProgress)
        if (sent.mDone < "0:00:05")
            EXPECT_EQ(sent.mJobSpeed, "") << sent.mDone;
    // The job's speed stands before the bar, so the character in front of it must be the "x":
    // "3.2x|" passes, and a lone "|" is ruled out by its length.
    EXPECT_TRUE(std::any_of(events.mSpeeds.begin(), events.mSpeeds.end(), [](const std::string& speeds) {
        return (speeds.size() > 2) && (speeds[speeds.find('|') - 1] == 'x');
    })) << testing::PrintToString(events.mSpeeds);

    // This disc bears the name of the current one, so it rips without a question and the number of
    // prompts stays at 1.
    sInsert(sWriteCDImage(folder.mPath, "birds", sEvenDisc(2, 100, "Birds")), stage);
    EXPECT_EQ(prompts.mPrompts.size(), 1u);
    ASSERT_TRUE(stage.pumpUntil([&] { return events.count(CMediaAssetCDRipper::kKindAllRipped) == 1; }, 20000));
    EXPECT_EQ(events.mKinds.back(), CMediaAssetCDRipper::kKindAllRipped);
    EXPECT_EQ(library.readAIFF("Birds_02_01.aif"), sCDSectorSamples(100, 200));
}

TEST(CMediaAssetCDRipperTests, NoDiscRipsUnconfirmed)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    SRipperEvents events;
    struct SCase {
        SCDImage mImage;
        const char* mPrompt;
    };
    // Its single track is a data track, so there is no audio to rip.
    SCDImage dataOnly{"Data", {{"MODE1/2352", {{1, 0}}}}, 300};
    // The second disc has no name at all, and the third has one that no asset knows; the two are
    // asked about with different messages.
    const SCase cases[] = {{dataOnly, "discNotAudioCD"}, {sEvenDisc(2, 100), "confirmUnknownDiscNoName"},
            {sEvenDisc(2, 100, "Whales"), "confirmUnknownDiscNamed"}};
    int number = 0;
    for (const SCase& row : cases) {
        // No SRipperPrompts exists in this test, so the questions are found in the log. A new
        // ripper for each disc keeps one case from affecting the next.
        CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
        SLogRecorder log;
        sInsert(sWriteCDImage(folder.mPath, "disc" + std::to_string(number++), row.mImage), stage);
        EXPECT_EQ(log.countMessages(row.mPrompt), 1u) << row.mPrompt;
        EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateWaiting);
        // The ejection is carried out while the stage is pumped, and the poll after it makes the
        // monitor notice.
        stage.pump();
        Host::CDiscMonitor::pollNow();
        EXPECT_TRUE(Host::CDiscMonitor::getVolumes().empty()) << row.mPrompt << ": answered 2, ejected";
        stage.pump();
    }
    EXPECT_EQ(library.mLibrary.getNames().size(), 0u) << "nothing was ripped";
}

TEST(CMediaAssetCDRipperTests, AnUnnamedDiscConfirmedRipsAsTheCurrentOne)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    SRipperEvents events;
    SRipperPrompts prompts;
    // 0 agrees to rip the unknown disc under the name of the current one.
    prompts.mChoice = 0;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    sInsert(sWriteCDImage(folder.mPath, "unnamed", sEvenDisc(2, 100)), stage);
    ASSERT_EQ(prompts.mPrompts.size(), 1u);
    // Nothing stands between the two colons because the inserted disc has no name; "Birds" is the
    // current one.
    EXPECT_EQ(prompts.mPrompts[0], "confirmUnknownDisc::Birds");
    // The first disc is still being ripped here, so the new one must neither raise a question nor
    // disturb the rip.
    sInsert(sWriteCDImage(folder.mPath, "second", sDiscA()), stage);
    EXPECT_EQ(prompts.mPrompts.size(), 1u) << "a second disc while one is tracked is ignored";
    ASSERT_TRUE(stage.pumpUntil([&] { return ripper.getState() == CMediaAssetCDRipper::kStateWaiting; }, 20000));
    EXPECT_EQ(library.readAIFF("Birds_01_01.aif"), sCDSectorSamples(0, 100));
    // The monitor is shared by the tests, so a disc still in it is ejected before the end.
    CCDManager::ejectDisc();
    Host::CDiscMonitor::pollNow();
}

TEST(CMediaAssetCDRipperTests, TwoUnnamedDiscsInOneLibraryKeepEachOthersFiles)
{
    SJobStage stage;
    SRipperLibrary library;
    // Replaces the two standard discs with a single one whose name says nothing about the
    // recording, so that a later disc can have the same name.
    library.mAssets.removeAll();
    library.addTracks("Audio CD", 1);
    SCDScratchFolder folder;
    SRipperEvents events;
    // A leftover of an interrupted rip, with no asset, is replaced.
    std::ofstream(library.mLibrary.getPath("Audio CD_01_01.aif"), std::ios::binary) << "stray";
    {
        // The block ends the first ripper before the list is refilled and a second ripper watches
        // for discs.
        CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
        sInsert(sWriteCDImage(folder.mPath, "first", sEvenDisc(1, 100)), stage);
        ASSERT_TRUE(stage.pumpUntil([&] { return events.count(CMediaAssetCDRipper::kKindAllRipped) == 1; }, 20000));
    }
    EXPECT_EQ(library.readAIFF("Audio CD_01_01.aif"), sCDSectorSamples(0, 100));
    CMediaAsset* first = library.mAssets[0];
    // The file now belongs to an asset. That is the difference from the stray file above, and it
    // protects the file from the second rip.
    ASSERT_EQ(first->getFileMediaInfoCount(), 1u);

    library.mAssets.removeAll();
    library.addTracks("Audio CD", 1);
    {
        CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
        sInsert(sWriteCDImage(folder.mPath, "second", sEvenDisc(1, 50)), stage);
        // The recorder is shared by both rippers, so the second completion is event number 2.
        ASSERT_TRUE(stage.pumpUntil([&] { return events.count(CMediaAssetCDRipper::kKindAllRipped) == 2; }, 20000));
    }
    EXPECT_EQ(library.readAIFF("Audio CD_01_01.aif"), sCDSectorSamples(0, 100)) << "the first disc's file stays";
    // The wanted name is in use by an asset, so the new file gets " 2" before its extension. The
    // stray file, which no asset had, was overwritten instead.
    EXPECT_EQ(library.readAIFF("Audio CD_01_01 2.aif"), sCDSectorSamples(0, 50));
}

TEST(CMediaAssetCDRipperTests, StoppingOrRemovingTheDiscReturnsToWaiting)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    SRipperEvents events;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    std::string birds = sWriteCDImage(folder.mPath, "birds", sEvenDisc(2, 100, "Birds"));
    sInsert(birds, stage);
    ASSERT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateRipping);
    // Called while the state is still ripping, so a file may already have been begun and has to be
    // cleaned up.
    ripper.stopRipping();
    EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateWaiting);
    // Gives a job that did not really stop the time to write a file or to report its end.
    for (int pass = 0; pass < 50; pass++)
        stage.pump();
    EXPECT_EQ(events.count(CMediaAssetCDRipper::kKindAllRipped), 0u);
    EXPECT_TRUE(library.mLibrary.getNames().empty()) << "no partial file";
    // An interrupted disc is not done: both names stay in the list.
    ASSERT_EQ(ripper.getDiscNames().getCount(), 2u);

    // Installed this late because "Birds" matched the current disc and raised no question.
    SRipperPrompts prompts;
    // Leaves the question open, so that the disc can be taken away while the alert is still
    // showing.
    prompts.mAnswers = false;
    sInsert(sWriteCDImage(folder.mPath, "ocean", sDiscA()), stage);
    ASSERT_EQ(prompts.mPrompts.size(), 1u);
    // Counted just before the removal, so that the one change expected after it is the removal's
    // own.
    size_t changes = events.count(CMediaAssetCDRipper::kKindStateChanged);
    Host::CDiscMonitor::removeImage(folder.mPath + "/ocean.cue");
    Host::CDiscMonitor::pollNow();
    stage.pump();
    EXPECT_EQ(events.count(CMediaAssetCDRipper::kKindStateChanged), changes + 1);
    // With its disc gone the question has lost its subject, so the ripper closes the alert by
    // itself.
    EXPECT_EQ(prompts.mPrompts.back(), "endAttachedSheet");
}

TEST(CMediaAssetCDRipperTests, ADiscNamedLikeAPathRipsInsideItsLibrary)
{
    SJobStage stage;
    CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
    // The folder the CD metadata importer gives a disc named "../x".
    CFolderX root = SPipelineLibrary::sNewFolder();
    // The library's folder lies inside a root of its own, so that a file written one level too
    // high would land in a place the test can list.
    CFolderX folder(root, CString(".._x"));
    ASSERT_EQ(folder.create(), kNoError);
    SPipelineLibrary library(folder);
    auto* asset = new CMediaAsset(library.mLibrary.get());
    // The disc name and the track key keep the raw text with its path characters; turning them
    // into a file name is left to the ripper.
    asset->setString('DBdi', CString("../x"));
    asset->setString('DBdt', CString("../x_01_01"));
    asset->setUInt16('DBtr', 1);
    asset->setUInt16('DBin', 1);
    SCDScratchFolder images;
    SRipperEvents events;
    {
        CMediaAssetCDRipper ripper(CMediaAssetArray(asset, false), nullptr, nullptr, &events);
        sInsert(sWriteCDImage(images.mPath, "x", sEvenDisc(1, 40, "../x")), stage);
        ASSERT_TRUE(stage.pumpUntil([&] { return events.count(CMediaAssetCDRipper::kKindAllRipped) == 1; }, 20000));
    }
    // "/" is written as "_", and a name's first "." too, so that no output is hidden.
    EXPECT_EQ(library.getNames(), std::vector<std::string>{"_._x_01_01.aif"});
    std::vector<std::string> rootNames;
    // Lists the folder above the library, where "../x" used as a path would have put its file.
    for (const auto& entry : std::filesystem::directory_iterator(root.getPath().getCString().getBytes()))
        rootNames.push_back(entry.path().filename().string());
    EXPECT_EQ(rootNames, std::vector<std::string>{".._x"}) << "nothing outside the library";
    CPreferences::remove(CDatabase::kAnalyzeInBackgroundPref);
}

TEST(CMediaAssetCDRipperTests, AnImportedTableRipsIntoItsDiscFoldersAndLeavesTheUnrippedList)
{
    SImportedDiscs discs;
    SJobStage& stage = discs.mStage;
    ASSERT_TRUE(discs.mImported);
    ASSERT_EQ(discs.unripped(), (std::vector<std::string>{"Birds_01_01", "Birds_02_01", "Ocean Recordings_01_01",
                                                          "Ocean Recordings_02_01", "Ocean Recordings_03_01"}));
    SCDScratchFolder images;
    SRipperEvents events;
    SAssetUpdates updates;
    // The ripper gets the assets of the whole database this time, from the imported table, and not
    // a list built by hand.
    CMediaAssetArray assets = CDatabase::getMediaAssets();
    CMediaAssetCDRipper ripper(assets, nullptr, nullptr, &events);
    ASSERT_EQ(ripper.getDiscNames().getCount(), 2u);
    EXPECT_EQ(SRipperPrompts::sText(*ripper.getDiscNames()[0]), "Birds");
    EXPECT_EQ(SRipperPrompts::sText(*ripper.getDiscNames()[1]), "Ocean Recordings");
    // Makes the disc that is about to be inserted the current one, so that no confirmation is
    // needed.
    ripper.selectDisc(1);
    sInsert(sWriteCDImage(images.mPath, "ocean", sDiscA()), stage);
    ASSERT_TRUE(stage.pumpUntil([&] { return ripper.getState() == CMediaAssetCDRipper::kStateWaiting; }, 20000));

    EXPECT_EQ(discs.names("Ocean Recordings"),
              (std::vector<std::string>{"Ocean Recordings_01_01.aif", "Ocean Recordings_02_01.aif",
                                        "Ocean Recordings_03_01.aif"}));
    EXPECT_EQ(discs.unripped(), (std::vector<std::string>{"Birds_01_01", "Birds_02_01"}));
    EXPECT_FALSE(CDatabase::isModified()) << "saved at the disc's end";
    const std::pair<UInt32, UInt32> bounds[] = {{0, 225}, {375, 675}, {675, 750}};
    for (UInt32 track = 1; track <= 3; track++) {
        std::string name = "Ocean Recordings_0" + std::to_string(track) + "_01.aif";
        SCOPED_TRACE(name);
        // The database's order need not be that of the tracks, so each asset is looked up by its
        // key, to which the extension is added for comparison with the file name.
        CMediaAsset* asset = nullptr;
        for (CMediaAsset* each : assets)
            if (SRipperPrompts::sText(each->getString('DBdt')) + ".aif" == name)
                asset = each;
        ASSERT_NE(asset, nullptr);
        UInt64 size = std::filesystem::file_size(discs.discPath("Ocean Recordings", name));
        ASSERT_EQ(asset->getFileMediaInfoCount(), 1u);
        const CFileMediaInfo& info = *asset->getFileMediaInfoAtIndex(0);
        EXPECT_EQ(SRipperPrompts::sText(info.getFilename()), name);
        // The data size is stored twice, in the file's info and in the asset, and both must equal
        // the size on disk.
        EXPECT_EQ(info.getUInt64('FIda'), size);
        EXPECT_EQ(asset->getUInt64('FIda'), size);
        // AIFF has no resource fork to count.
        EXPECT_FALSE(info.hasValue('FIrs'));
        EXPECT_FALSE(asset->hasValue('FIrs'));
        // Values that the import gave the three tracks; the rip must leave them as they were.
        const char* categories[] = {"Surf", "Gulls", "Storm"};
        EXPECT_EQ(SRipperPrompts::sText(asset->getString('DBu1')), categories[track - 1]);
        // Each ripped asset is announced exactly once, with the ripper itself as the sender.
        EXPECT_EQ(std::count(updates.mUpdates.begin(), updates.mUpdates.end(),
                             std::make_pair((const CMediaAsset*) asset, (const void*) &ripper)), 1);
        EXPECT_TRUE(sReadAIFF(discs.discPath("Ocean Recordings", name)) ==
                    sCDSectorSamples(bounds[track - 1].first, bounds[track - 1].second));
    }
}

// Sound Designer II keeps its format in the resource fork, which the file infos and the asset count.
TEST(CMediaAssetCDRipperTests, ARipWithAResourceForkCountsItsSize)
{
    SImportedDiscs discs;
    SJobStage& stage = discs.mStage;
    ASSERT_TRUE(discs.mImported);
    SCDScratchFolder images;
    SRipperEvents events;
    CMediaAssetArray assets = CDatabase::getMediaAssets();
    CMediaAssetCDRipper ripper(assets, nullptr, nullptr, &events);
    // The output format has to be set before the disc goes in, because a disc with the current
    // name starts to rip at once.
    ripper.getProcessSettings().mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'Sd2f', 'NONE', 16, 2, 44100.0f});
    sInsert(sWriteCDImage(images.mPath, "birds", sEvenDisc(2, 100, "Birds")), stage);
    ASSERT_TRUE(stage.pumpUntil([&] { return ripper.getState() == CMediaAssetCDRipper::kStateWaiting; }, 20000));
    // The resource fork is kept in a "._" file next to the sound file, so each track leaves two
    // names, and those with the dot sort first.
    EXPECT_EQ(discs.names("Birds"), (std::vector<std::string>{"._Birds_01_01.sd2", "._Birds_02_01.sd2",
                                                              "Birds_01_01.sd2", "Birds_02_01.sd2"}));
    // The list also has the tracks of the other disc, which have no files and are skipped.
    for (CMediaAsset* asset : assets) {
        if (SRipperPrompts::sText(asset->getString('DBdi')) != "Birds")
            continue;
        std::string path = discs.discPath("Birds", SRipperPrompts::sText(asset->getString('DBdt')) + ".sd2");
        SCOPED_TRACE(path);
        uint64_t fork = 0;
        ASSERT_EQ(Host::CResourceFork::getSize(path, fork), 0);
        // Without this check an absent fork and an asset that counted nothing would agree on 0.
        ASSERT_GT(fork, 0u);
        ASSERT_EQ(asset->getFileMediaInfoCount(), 1u);
        const CFileMediaInfo& info = *asset->getFileMediaInfoAtIndex(0);
        EXPECT_EQ(info.getUInt64('FIrs'), fork);
        EXPECT_EQ(asset->getUInt64('FIrs'), fork);
        // The data size leaves the fork out; the two are counted under separate keys.
        EXPECT_EQ(info.getUInt64('FIda'), std::filesystem::file_size(path));
        EXPECT_EQ(asset->getUInt64('FIda'), std::filesystem::file_size(path));
    }
    EXPECT_EQ(discs.unripped(), (std::vector<std::string>{"Ocean Recordings_01_01", "Ocean Recordings_02_01",
                                                          "Ocean Recordings_03_01"}));
}

// The BIN ends inside track 2, before track 3 starts: track 1 rips; the other two fail as read errors, leave no
// file, and wait with their disc for another try.
TEST(CMediaAssetCDRipperTests, TracksPastAShortImagesEndStayUnripped)
{
    SImportedDiscs discs;
    SJobStage& stage = discs.mStage;
    ASSERT_TRUE(discs.mImported);
    SCDScratchFolder images;
    SRipperEvents events;
    SLogRecorder log;
    CMediaAssetCDRipper ripper(CDatabase::getMediaAssets(), nullptr, nullptr, &events);
    ripper.selectDisc(1);
    SCDImage image = sDiscA();
    // Track 1 ends at sector 225 and fits. Track 2 runs from 375 to 675 and is cut off at 500, and
    // track 3 would start at 675.
    image.mBinSectorCount = 500;
    sInsert(sWriteCDImage(images.mPath, "ocean", image), stage);
    ASSERT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateRipping);
    ASSERT_TRUE(stage.pumpUntil([&] { return ripper.getState() == CMediaAssetCDRipper::kStateWaiting; }, 20000));
    EXPECT_EQ(discs.names("Ocean Recordings"), std::vector<std::string>{"Ocean Recordings_01_01.aif"});
    EXPECT_EQ(discs.unripped(), (std::vector<std::string>{"Birds_01_01", "Birds_02_01", "Ocean Recordings_02_01",
                                                          "Ocean Recordings_03_01"}));
    EXPECT_EQ(log.countErrors("error Read Error"), 2u);
    // The disc stays in the list, and stays current, because two of its tracks still have no file.
    ASSERT_EQ(ripper.getDiscNames().getCount(), 2u);
    EXPECT_EQ(SRipperPrompts::sText(ripper.getCurrentDiscName()), "Ocean Recordings");
    // The return to waiting is the last thing reported; with tracks left over there must be no
    // event for all discs ripped.
    EXPECT_EQ(events.mKinds.back(), CMediaAssetCDRipper::kKindStateChanged);
    EXPECT_EQ(events.count(CMediaAssetCDRipper::kKindAllRipped), 0u);
}

// The processor's events as the test gives them, at times the test sets: the progress texts are in the
// application's time units, and a speed is the seconds processed over the seconds since the job's (or the
// track's) start, "%2.1fx", given only past 5 s processed.
TEST(CMediaAssetCDRipperTests, ProgressGivesTimesAndSpeedsPastFiveSeconds)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    SRipperEvents events;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    // "Birds" starts to rip (two tracks), and stops at once: its processor sends nothing more.
    sInsert(sWriteCDImage(folder.mPath, "birds", sEvenDisc(2, 100, "Birds")), stage);
    ASSERT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateRipping);
    // With the real job stopped, the events given by hand below are the only source of progress.
    ripper.stopRipping();
    for (int pass = 0; pass < 5; pass++)
        stage.pump();
    // Drops any report the short real rip has sent, so that the count at the end covers the rows
    // alone.
    events.mProgress.clear();
    struct SCase {
        // Clock time since the start of the job and of the track, as opposed to the seconds of
        // audio in the next line. A speed is the second divided by the first.
        double mJobSeconds, mTrackSeconds;
        Float32 mDone, mPosition, mLength;
        UInt32 mIndex;
        const char* mTexts[4];
    };
    // Row by row: exactly 5 s gives no speed, since the limit has to be passed. 5.5 s in 1.1 s is
    // 5.0x and shows as 6 s, while 2 s of the track are too few. 66 / 6 = 11.0x and 12 / 4 = 3.0x.
    // 7200 / 60 = 120.0x and 30 / 3 = 10.0x.
    const SCase cases[] = {
            {2.0, 2.0, 5.0f, 5.0f, 10.0f, 0, {"0:00:05", "", "0:00:05", ""}},
            {1.1, 1.0, 5.5f, 2.0f, 8.0f, 0, {"0:00:06", "5.0x", "0:00:02", ""}},
            {6.0, 4.0, 66.0f, 12.0f, 48.0f, 1, {"0:01:06", "11.0x", "0:00:12", "3.0x"}},
            {60.0, 3.0, 7200.0f, 30.0f, 60.0f, 1, {"2:00:00", "120.0x", "0:00:30", "10.0x"}},
    };
    // Position 4 is the second track of "Birds", from which the reported track 2 and index 1 come.
    CMediaAsset* owls = library.mAssets[4];
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.mDone);
        // Each row starts from the clock's present time, so time only moves forward and every row
        // gets a fresh job start.
        double start = stage.mClock.now();
        ripper.handleEvent(CEvent(CMediaAssetProcessor::kKindStarted));
        // The track starts later than the job by the difference of the two times: 6 - 4 = 2 s in
        // the third row. The events have to be given in this order, because each start is taken
        // from the clock when its event arrives.
        stage.mClock.set(start + row.mJobSeconds - row.mTrackSeconds);
        ripper.handleEvent(CEvent(CMediaAssetProcessor::kKindItemStarted));
        stage.mClock.set(start + row.mJobSeconds);
        CTimeInfo done(row.mDone), position(row.mPosition), length(row.mLength);
        UInt32 index = row.mIndex;
        CEvent progress(CMediaAssetProcessor::kKindProgress);
        progress.setObjectParameter(CMediaAssetProcessor::kParameterDoneTotal, &done);
        progress.setObjectParameter(CMediaAssetProcessor::kParameterPosition, &position);
        progress.setObjectParameter(CMediaAssetProcessor::kParameterLength, &length);
        progress.setObjectParameter(CMediaAssetProcessor::kParameterAsset, owls);
        progress.setParameter(CMediaAssetProcessor::kParameterIndex, 'magn', sizeof(index), &index);
        ASSERT_EQ(ripper.handleEvent(progress), kNoError);
        ASSERT_FALSE(events.mProgress.empty());
        const SRipperEvents::SProgress& sent = events.mProgress.back();
        EXPECT_EQ((std::vector<std::string>{sent.mDone, sent.mJobSpeed, sent.mPosition, sent.mTrackSpeed}),
                  (std::vector<std::string>{row.mTexts[0], row.mTexts[1], row.mTexts[2], row.mTexts[3]}));
        // Nothing ripped of five assets, index of a rip of two, position over length, Owls is track 2 index 1.
        EXPECT_EQ(sent.mNumbers, (std::vector<double>{0.0, row.mIndex / 2.0, row.mPosition / row.mLength, 2, 1}));
    }
    // One report for each progress event given, with none held back and none added by the start
    // events.
    EXPECT_EQ(events.mProgress.size(), std::size(cases));
}
