#include "CMediaAssetCDRipper.h"

#include "CDRipperWindow.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessSettings.h"
#include "MediaAssetProcessorUI.h"
#include "SInsertedCD.h"
#include "SJobHarness.h"
#include "SPipelineFixtures.h"
#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace JobHarness;

namespace {

class SRipperEvents : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        if (event.getKind() == CMediaAssetCDRipper::kKindProgress) {
            auto text = [&](OSType name) {
                return std::string(static_cast<const CString*>(event.getObjectParameter(name))->getCString()
                                           .getBytes());
            };
            mSpeeds.push_back(text(CMediaAssetCDRipper::kParameterJobSpeed) + "|" +
                              text(CMediaAssetCDRipper::kParameterTrackSpeed));
        }
        return kNoError;
    }
    size_t count(OSType kind) const { return (size_t) std::count(mKinds.begin(), mKinds.end(), kind); }

    std::vector<OSType> mKinds;
    std::vector<std::string> mSpeeds;
};

// Records each prompt and answers it with the scripted choice.
class SRipperPrompts : public CDRipperWindowInterface {
public:
    SRipperPrompts() { CDRipperWindow::setInterface(this); }
    ~SRipperPrompts() override { CDRipperWindow::setInterface(nullptr); }

    void discNotAudioCD(void*, CMediaAssetCDRipper& ripper) override
    {
        mPrompts.push_back("discNotAudioCD");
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

    UInt32 mChoice = 2;
    // False: the alert stays up.
    bool mAnswers = true;
    std::vector<std::string> mPrompts;
};

// The CD assets of two discs in one library, as the CD metadata importer makes them. The database's background
// analysis, which each finished rip restarts, stays off: it would outlive the test's main loop.
struct SRipperLibrary {
    SRipperLibrary()
    {
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
        addTracks("Ocean Recordings", 3);
        addTracks("Birds", 2);
    }
    ~SRipperLibrary() { CPreferences::remove(CDatabase::kAnalyzeInBackgroundPref); }
    void addTracks(const std::string& disc, int count)
    {
        for (int track = 1; track <= count; track++) {
            auto* asset = new CMediaAsset(mLibrary.mLibrary.get());
            char key[16];
            std::snprintf(key, sizeof(key), "_%02d_01", track);
            asset->setString('DBdi', CString(disc.c_str()));
            asset->setString('DBdt', CString((disc + key).c_str()));
            asset->setUInt16('DBtr', (UInt16) track);
            asset->setUInt16('DBin', 1);
            mAssets.add(asset);
        }
    }
    // The big-endian samples of an AIFF file's sound data.
    std::vector<SInt16> readAIFF(const std::string& name) const
    {
        std::string bytes = ProcessorJob::sReadBytes(mLibrary.getPath(name));
        std::vector<SInt16> samples;
        size_t at = bytes.find("SSND");
        if ((at == std::string::npos) || (at + 16 > bytes.size()))
            return samples;
        size_t size = ((size_t) (UInt8) bytes[at + 4] << 24) | ((UInt8) bytes[at + 5] << 16) |
                ((UInt8) bytes[at + 6] << 8) | (UInt8) bytes[at + 7];
        size_t end = std::min(bytes.size(), at + 8 + size);
        for (size_t i = at + 16; i + 1 < end; i += 2)
            samples.push_back((SInt16) (((UInt8) bytes[i] << 8) | (UInt8) bytes[i + 1]));
        return samples;
    }

    SPipelineLibrary mLibrary;
    CMediaAssetArray mAssets;
};

std::vector<SInt16> sDiscSamples(UInt32 start, UInt32 end)
{
    std::vector<SInt16> samples;
    for (UInt32 sector = start; sector < end; sector++)
        samples.insert(samples.end(), 2 * CCDManager::kFramesPerSector, (SInt16) sector);
    return samples;
}

// The volume events come from the database's disc monitor, as in the program.
void sInsert(const std::string& cuePath, SJobStage& stage)
{
    CDatabase::startWatchingVolumes();
    Host::CDiscMonitor::insertImage(cuePath);
    Host::CDiscMonitor::pollNow();
    stage.pump();
}

} // namespace

TEST(CMediaAssetCDRipperTests, TheDiscListFollowsTheAssetsAndTheConstructorEjects)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    Host::CDiscMonitor::insertImage(sWriteCDImage(folder.mPath, "a", sDiscA()));
    Host::CDiscMonitor::pollNow();
    SRipperEvents events;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    Host::CDiscMonitor::pollNow();
    EXPECT_TRUE(Host::CDiscMonitor::getVolumes().empty());
    ASSERT_EQ(ripper.getDiscNames().getCount(), 2u);
    EXPECT_EQ(SRipperPrompts::sText(*ripper.getDiscNames()[0]), "Birds");
    EXPECT_EQ(SRipperPrompts::sText(*ripper.getDiscNames()[1]), "Ocean Recordings");
    EXPECT_EQ(SRipperPrompts::sText(ripper.getCurrentDiscName()), "Birds");
    EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateWaiting);
    ripper.selectDisc(1);
    EXPECT_EQ(SRipperPrompts::sText(ripper.getCurrentDiscName()), "Ocean Recordings");
    EXPECT_EQ(events.count(CMediaAssetCDRipper::kKindStateChanged), 1u);
}

TEST(CMediaAssetCDRipperTests, TheOtherDiscRipsWhenConfirmedAndTheNextOneAtOnce)
{
    SJobStage stage;
    SRipperLibrary library;
    SCDScratchFolder folder;
    SRipperEvents events;
    SRipperPrompts prompts;
    prompts.mChoice = 3;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    sInsert(sWriteCDImage(folder.mPath, "ocean", sDiscA()), stage);
    ASSERT_EQ(prompts.mPrompts.size(), 1u);
    EXPECT_EQ(prompts.mPrompts[0], "confirmDifferentDisc:Ocean Recordings:Birds");
    EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateRipping);
    ASSERT_TRUE(stage.pumpUntil([&] { return ripper.getState() == CMediaAssetCDRipper::kStateWaiting; }, 20000));
    const std::pair<UInt32, UInt32> bounds[] = {{0, 225}, {375, 675}, {675, 750}};
    for (int track = 1; track <= 3; track++) {
        std::string name = "Ocean Recordings_0" + std::to_string(track) + "_01.aif";
        std::vector<SInt16> samples = library.readAIFF(name);
        EXPECT_EQ(samples.size(), (bounds[track - 1].second - bounds[track - 1].first) * 2 * 588) << name;
        EXPECT_TRUE(samples == sDiscSamples(bounds[track - 1].first, bounds[track - 1].second)) << name;
        CMediaAsset* asset = library.mAssets[(UInt32) (track - 1)];
        EXPECT_EQ(asset->getFileMediaInfoCount(), 1u) << name;
        EXPECT_TRUE(asset->hasValue('FIda'));
    }
    ASSERT_EQ(ripper.getDiscNames().getCount(), 1u);
    EXPECT_EQ(SRipperPrompts::sText(ripper.getCurrentDiscName()), "Birds");
    EXPECT_GE(events.count(CMediaAssetCDRipper::kKindDiscsChanged), 2u);
    Host::CDiscMonitor::pollNow();
    EXPECT_TRUE(Host::CDiscMonitor::getVolumes().empty()) << "the ripped disc is ejected";
    // Speeds only after 5 s of audio: the first report has none, a later one the job's.
    ASSERT_GE(events.mSpeeds.size(), 2u);
    EXPECT_EQ(events.mSpeeds.front(), "|");
    EXPECT_TRUE(std::any_of(events.mSpeeds.begin(), events.mSpeeds.end(), [](const std::string& speeds) {
        return (speeds.size() > 2) && (speeds[speeds.find('|') - 1] == 'x');
    })) << testing::PrintToString(events.mSpeeds);

    sInsert(sWriteCDImage(folder.mPath, "birds", sEvenDisc(2, 100, "Birds")), stage);
    EXPECT_EQ(prompts.mPrompts.size(), 1u);
    ASSERT_TRUE(stage.pumpUntil([&] { return events.count(CMediaAssetCDRipper::kKindAllRipped) == 1; }, 20000));
    EXPECT_EQ(events.mKinds.back(), CMediaAssetCDRipper::kKindAllRipped);
    EXPECT_EQ(library.readAIFF("Birds_02_01.aif"), sDiscSamples(100, 200));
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
    SCDImage dataOnly{"Data", {{"MODE1/2352", {{1, 0}}}}, 300};
    const SCase cases[] = {{dataOnly, "discNotAudioCD"}, {sEvenDisc(2, 100), "confirmUnknownDiscNoName"},
            {sEvenDisc(2, 100, "Whales"), "confirmUnknownDiscNamed"}};
    int number = 0;
    for (const SCase& row : cases) {
        CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
        SLogRecorder log;
        sInsert(sWriteCDImage(folder.mPath, "disc" + std::to_string(number++), row.mImage), stage);
        EXPECT_EQ(log.countMessages(row.mPrompt), 1u) << row.mPrompt;
        EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateWaiting);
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
    prompts.mChoice = 0;
    CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
    sInsert(sWriteCDImage(folder.mPath, "unnamed", sEvenDisc(2, 100)), stage);
    ASSERT_EQ(prompts.mPrompts.size(), 1u);
    EXPECT_EQ(prompts.mPrompts[0], "confirmUnknownDisc::Birds");
    sInsert(sWriteCDImage(folder.mPath, "second", sDiscA()), stage);
    EXPECT_EQ(prompts.mPrompts.size(), 1u) << "a second disc while one is tracked is ignored";
    ASSERT_TRUE(stage.pumpUntil([&] { return ripper.getState() == CMediaAssetCDRipper::kStateWaiting; }, 20000));
    EXPECT_EQ(library.readAIFF("Birds_01_01.aif"), sDiscSamples(0, 100));
    CCDManager::ejectDisc();
    Host::CDiscMonitor::pollNow();
}

TEST(CMediaAssetCDRipperTests, TwoUnnamedDiscsInOneLibraryKeepEachOthersFiles)
{
    SJobStage stage;
    SRipperLibrary library;
    library.mAssets.removeAll();
    library.addTracks("Audio CD", 1);
    SCDScratchFolder folder;
    SRipperEvents events;
    // A leftover of an interrupted rip, with no asset, is replaced.
    std::ofstream(library.mLibrary.getPath("Audio CD_01_01.aif"), std::ios::binary) << "stray";
    {
        CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
        sInsert(sWriteCDImage(folder.mPath, "first", sEvenDisc(1, 100)), stage);
        ASSERT_TRUE(stage.pumpUntil([&] { return events.count(CMediaAssetCDRipper::kKindAllRipped) == 1; }, 20000));
    }
    EXPECT_EQ(library.readAIFF("Audio CD_01_01.aif"), sDiscSamples(0, 100));
    CMediaAsset* first = library.mAssets[0];
    ASSERT_EQ(first->getFileMediaInfoCount(), 1u);

    library.mAssets.removeAll();
    library.addTracks("Audio CD", 1);
    {
        CMediaAssetCDRipper ripper(library.mAssets, nullptr, nullptr, &events);
        sInsert(sWriteCDImage(folder.mPath, "second", sEvenDisc(1, 50)), stage);
        ASSERT_TRUE(stage.pumpUntil([&] { return events.count(CMediaAssetCDRipper::kKindAllRipped) == 2; }, 20000));
    }
    EXPECT_EQ(library.readAIFF("Audio CD_01_01.aif"), sDiscSamples(0, 100)) << "the first disc's file stays";
    EXPECT_EQ(library.readAIFF("Audio CD_01_01 2.aif"), sDiscSamples(0, 50));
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
    ripper.stopRipping();
    EXPECT_EQ(ripper.getState(), (UInt32) CMediaAssetCDRipper::kStateWaiting);
    for (int pass = 0; pass < 50; pass++)
        stage.pump();
    EXPECT_EQ(events.count(CMediaAssetCDRipper::kKindAllRipped), 0u);
    EXPECT_TRUE(library.mLibrary.getNames().empty()) << "no partial file";
    ASSERT_EQ(ripper.getDiscNames().getCount(), 2u);

    SRipperPrompts prompts;
    prompts.mAnswers = false;
    sInsert(sWriteCDImage(folder.mPath, "ocean", sDiscA()), stage);
    ASSERT_EQ(prompts.mPrompts.size(), 1u);
    size_t changes = events.count(CMediaAssetCDRipper::kKindStateChanged);
    Host::CDiscMonitor::removeImage(folder.mPath + "/ocean.cue");
    Host::CDiscMonitor::pollNow();
    stage.pump();
    EXPECT_EQ(events.count(CMediaAssetCDRipper::kKindStateChanged), changes + 1);
    EXPECT_EQ(prompts.mPrompts.back(), "endAttachedSheet");
}

TEST(CMediaAssetCDRipperTests, ADiscNamedLikeAPathRipsInsideItsLibrary)
{
    SJobStage stage;
    CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
    // The folder the CD metadata importer gives a disc named "../x".
    CFolderX root = SPipelineLibrary::sNewFolder();
    CFolderX folder(root, CString(".._x"));
    ASSERT_EQ(folder.create(), kNoError);
    SPipelineLibrary library(folder);
    auto* asset = new CMediaAsset(library.mLibrary.get());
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
    for (const auto& entry : std::filesystem::directory_iterator(root.getPath().getCString().getBytes()))
        rootNames.push_back(entry.path().filename().string());
    EXPECT_EQ(rootNames, std::vector<std::string>{".._x"}) << "nothing outside the library";
    CPreferences::remove(CDatabase::kAnalyzeInBackgroundPref);
}
