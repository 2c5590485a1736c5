/*
 * Runs the region spotter end to end: sound files made with sox go in as library assets or an
 * editor selection, and the files and Apple events that reach a simulated Pro Tools or Logic are
 * checked. The fixture owns a job stage that is pumped by hand, a scripted window that records
 * alerts, a listener that copies the spotter's events, and a recording transport whose reply
 * function plays the workstation. A test fills mRequest, installs the workstation if it should be
 * running, and calls run(), which pumps until a finished event or an alert. Before another run,
 * the old events and prompts have to be cleared.
 */
#include "CRegionSpotter.h"

#include "CEvent.h"
#include "CFolderX.h"
#include "RegionSpotterUI.h"
#include "SJobHarness.h"
#include "SPipelineFixtures.h"
#include "SRecordingAETransport.h"
#include "../Media Files/SEditMediaFileFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

using namespace JobHarness;
using testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

std::string sTemporaryPath()
{
    return sText(CFolderX::getTemporaryFolder()->getPath());
}

const auto sPathOfURL = SRecordingAETransport::sPathOfURL;
const auto sValue = SRecordingAETransport::sValue;

// A missing parameter reads as empty text, so a comparison fails in the test instead of
// dereferencing null.
std::string sParameterText(const Host::SAEDescriptor& event, uint32_t keyword)
{
    const Host::SAEDescriptor* value = event.findParameter(keyword);
    return (value == nullptr) ? std::string() : std::string(value->mBytes.begin(), value->mBytes.end());
}

// One Pro Tools region as it arrived: the file's name, track, position, stream and length.
struct SRegion {
    std::string mName;
    int32_t mTrack, mPosition, mStream, mLength;

    bool operator==(const SRegion&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const SRegion& region)
{
    return stream << region.mName << " " << region.mTrack << " " << region.mPosition << " " << region.mStream << " "
                  << region.mLength;
}

// Stands in for the spotter's window: records what it is asked; the test dismisses the alerts.
class SScriptedSpotterUI : public CRegionSpotterUIInterface {
public:
    // Registration is global: constructing this makes it the spotter's interface and destroying it
    // leaves none, so two of these must not overlap.
    SScriptedSpotterUI() { RegionSpotterUI::setInterface(this); }
    ~SScriptedSpotterUI() override { RegionSpotterUI::setInterface(nullptr); }

    // Retains and releases share one counter, so mRetained is the number of holds still open, not
    // the number of calls.
    void retainObjects(const SRegionSpotterUIInfo&) override { mRetained++; }
    void releaseObjects(const SRegionSpotterUIInfo&) override { mRetained--; }
    void hideSheet(const SRegionSpotterUIInfo&) override { mHides++; }
    void showAlert(const SRegionSpotterUIInfo&, CRegionSpotter&, const SRegionSpotterPrompt& prompt) override
    {
        // Joins the key, placeholder and value with spaces, for example "applicationNotRunning
        // <APPNAME> Logic". Nothing is answered here, so the run stays open until the test calls
        // finish().
        mPrompts.push_back(sText(prompt.mKey) + " " + sText(prompt.mPlaceholder) + " " + sText(prompt.mValue));
    }

    int mRetained = 0;
    int mHides = 0;
    std::vector<std::string> mPrompts;
};

// A flat copy of one spotter event. Fields that do not belong to the event's kind keep their zero
// or empty defaults.
struct SSpotterEvent {
    OSType mKind = 0;
    double mTime = 0.0;
    std::string mText;
    UInt32 mIndex = 0, mCount = 0;
    UInt64 mItemWritten = 0, mItemDuration = 0, mWritten = 0, mTotal = 0;
};

class SSpotterListener : public CEventHandler {
public:
    explicit SSpotterListener(const SJobStage& stage) : mStage(stage) {}

    SError handleEvent(const CEvent& event) override
    {
        using S = CRegionSpotter;
        SSpotterEvent copy;
        copy.mKind = event.getKind();
        // Stamped with the stage's clock, which lets a test measure the spacing between progress
        // events.
        copy.mTime = mStage.mClock.now();
        if (copy.mKind == S::kStartedKind)
            copy.mText = JobHarness::sText(*static_cast<const CString*>(event.getObjectParameter(S::kStartTextParameter)));
        if (copy.mKind == S::kProgressKind) {
            copy.mText = JobHarness::sText(*static_cast<const CString*>(event.getObjectParameter(S::kStatusParameter)));
            event.getParameter(S::kItemIndexParameter, 'magn', 4, &copy.mIndex);
            event.getParameter(S::kItemWrittenParameter, 'ucom', 8, &copy.mItemWritten);
            event.getParameter(S::kItemDurationParameter, 'ucom', 8, &copy.mItemDuration);
            event.getParameter(S::kWrittenParameter, 'ucom', 8, &copy.mWritten);
        }
        // Started and progress events both carry the item count and the total; for a finished
        // event they are not asked for.
        if (copy.mKind != S::kFinishedKind) {
            event.getParameter(S::kItemCountParameter, 'magn', 4, &copy.mCount);
            event.getParameter(S::kTotalParameter, 'ucom', 8, &copy.mTotal);
        }
        mEvents.push_back(copy);
        return kNoError;
    }

    std::vector<SSpotterEvent> of(OSType kind) const
    {
        std::vector<SSpotterEvent> found;
        for (const SSpotterEvent& event : mEvents)
            if (event.mKind == kind)
                found.push_back(event);
        return found;
    }
    bool hasFinished() const { return !of(CRegionSpotter::kFinishedKind).empty(); }

    // Held by reference, so the stage must outlive the listener.
    const SJobStage& mStage;
    std::vector<SSpotterEvent> mEvents;
};

// Made before the spotter and gone after it; removes what a run left in the temporary folder and the preferences.
class CRegionSpotterTests : public testing::Test {
protected:
    CRegionSpotterTests()
    {
        // Snapshot of what was already in the temporary folder; the destructor deletes regular
        // files that are not in it. The session folder is created afterwards and removed
        // separately, because that sweep skips directories.
        for (const auto& entry : fs::directory_iterator(sTemporaryPath()))
            mBefore.insert(entry.path().string());
        fs::create_directories(mSession);
    }
    ~CRegionSpotterTests() override
    {
        for (const auto& entry : fs::directory_iterator(sTemporaryPath()))
            if (entry.is_regular_file() && (mBefore.count(entry.path().string()) == 0))
                fs::remove(entry.path());
        fs::remove_all(mSession);
        // Both preferences outlive a test, so they are removed here to let the next one start from
        // the spotter's defaults.
        CPreferences::remove(CRegionSpotter::kProToolsWillCopyFilesPref);
        CPreferences::remove(CRegionSpotter::getProToolsFileStorageFolderPathPref());
    }

    // 44.1 kHz 16-bit stereo assets of the names and seconds.
    void addAssets(const std::vector<std::pair<std::string, int>>& assets)
    {
        for (const auto& [name, seconds] : assets) {
            // The two sines give the left channel 440 Hz and the right 1250 Hz, so swapped
            // channels would show up in a sample comparison. The -D option turns dithering off,
            // which keeps the samples repeatable. A failed assertion leaves only this helper, not
            // the calling test.
            ASSERT_EQ(sRunProgram({"sox", "-D", "-n", "-b", "16", "-r", "44100", "-c", "2", mLibrary.getPath(name + ".wav"),
                                   "synth", std::to_string(seconds), "sine", "440", "sine", "1250", "vol", "0.5"}),
                      0);
            CMediaAsset* asset = mLibrary.addAsset({name + ".wav"});
            ASSERT_NE(asset, nullptr);
            mRequest.mMediaAssets.add(asset);
        }
    }

    // Answers Pro Tools as it would when it copies the files into its session: each file is copied there and
    // its region recorded. Logic's rate query answers the rate.
    void installWorkstation(UInt32 logicRate = 48000)
    {
        // Replaces any earlier transport, so what was sent before is forgotten. mRegions and
        // mLogicFiles are not cleared here.
        mTransport.emplace();
        mTransport->mReply = [this, logicRate](const Host::SAEDescriptor& event, Host::SAEDesc* reply) {
            if (event.mEventClass == 'Sd2a') {
                fs::path file = sPathOfURL(event.findParameter('FILE')->mBytes);
                fs::copy_file(file, mSession / file.filename(), fs::copy_options::overwrite_existing);
                // The start and stop are read from the nested region descriptor, while track,
                // position and stream come from the event itself. The recorded length is stop
                // minus start, in sample frames: one second at 44.1 kHz gives 44100.
                const Host::SAEDescriptor& region = *event.findParameter('Rgn ');
                mRegions.push_back({file.filename().string(), sValue(event, 'Trak'), sValue(event, 'SMSt'),
                                    sValue(event, 'Strm'), sValue(region, 'Stop') - sValue(region, 'Star')});
                return 0;
            }
            // Mode 4 is the rate query. The rate goes back as four bytes, lowest first: 48000 is
            // 0xBB80, sent as 0x80, 0xBB, 0, 0. The top byte is fixed at zero, so the rate must
            // fit in 24 bits.
            if (sValue(event, 'sPmo') == 4)
                return SRecordingAETransport::sReplyWith(reply, 'sPsr', 'long',
                        {(uint8_t) logicRate, (uint8_t) (logicRate >> 8), (uint8_t) (logicRate >> 16), 0});
            // Any other Logic event is taken to place a file, and its path is kept in order of
            // arrival.
            mLogicFiles.push_back(fs::path(sPathOfURL(event.findParameter('sPfi')->mBytes)));
            return 0;
        };
    }

    // Until finished or an alert was put up.
    void run()
    {
        // Setup is repeated for every run, so changes a test made to mRequest since the last one
        // are handed over again.
        mSpotter.setup(SRegionSpotterUIInfo{&mUI, &mUI}, &mListener, &mRequest);
        ASSERT_EQ(mSpotter.start(), kNoError);
        // The condition looks at everything recorded so far. A finished event or prompt left from
        // an earlier run would end the wait at once, which is why tests clear them between runs.
        ASSERT_TRUE(mStage.pumpUntil([this] { return mListener.hasFinished() || !mUI.mPrompts.empty(); }));
    }

    // soxi's channels, rate and bits.
    static std::string sFormat(const fs::path& file)
    {
        // Each soxi call prints one value and a newline; cutting at the newline lets the three
        // join as, for example, "2 48000 16".
        std::string channels, rate, bits;
        sRunProgram({"soxi", "-c", file.string()}, &channels);
        sRunProgram({"soxi", "-r", file.string()}, &rate);
        sRunProgram({"soxi", "-b", file.string()}, &bits);
        return channels.substr(0, channels.find('\n')) + " " + rate.substr(0, rate.find('\n')) + " " +
               bits.substr(0, bits.find('\n'));
    }
    static std::string sRaw(const std::vector<std::string>& arguments)
    {
        std::string output;
        // An EXPECT rather than an ASSERT, because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_EQ(sRunProgram(arguments, &output), 0);
        return output;
    }
    std::vector<std::string> sessionNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mSession))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::set<std::string> mBefore;
    fs::path mSession = fs::path(sTemporaryPath()) / "Session";
    SJobStage mStage;
    SPipelineLibrary mLibrary;
    SScriptedSpotterUI mUI;
    // Takes a reference to mStage, so it has to be declared after it.
    SSpotterListener mListener{mStage};
    std::optional<SRecordingAETransport> mTransport;
    std::vector<SRegion> mRegions;
    std::vector<fs::path> mLogicFiles;
    SRegionSpotterRequest mRequest;
    // Declared last and so destroyed first, while the window, listener, transport and request it
    // was given still exist.
    CRegionSpotter mSpotter;
};

}  // namespace

TEST_F(CRegionSpotterTests, ProToolsGetsEachChannelOnAStreamAndTheItemsOneAfterAnother)
{
    addAssets({{"kick", 1}, {"snare", 2}});
    installWorkstation();
    run();
    // Positions are in sample frames. The one-second kick fills 0 to 44100, so the snare starts at
    // 44100 and runs for 88200. Both channels of an item share track and position and differ in
    // stream, which counts from 1.
    EXPECT_THAT(mRegions, ElementsAre(SRegion{"kick_1.wav", 0, 0, 1, 44100}, SRegion{"kick_2.wav", 0, 0, 2, 44100},
                                      SRegion{"snare_1.wav", 0, 44100, 1, 88200},
                                      SRegion{"snare_2.wav", 0, 44100, 2, 88200}));
    ASSERT_THAT(sessionNames(), ElementsAre("kick_1.wav", "kick_2.wav", "snare_1.wav", "snare_2.wav"));
    for (const std::string& name : sessionNames())
        EXPECT_EQ(sFormat(mSession / name), "1 44100 16") << name;
    // Compares raw samples with the source's first channel, picked out by remix, so a swapped or
    // altered channel fails even where the format is right.
    EXPECT_EQ(sRaw({"sox", (mSession / "kick_1.wav").string(), "-t", "s16", "-"}),
              sRaw({"sox", mLibrary.getPath("kick.wav"), "-t", "s16", "-", "remix", "1"}));
    EXPECT_EQ(sRaw({"sox", (mSession / "snare_2.wav").string(), "-t", "s16", "-"}),
              sRaw({"sox", mLibrary.getPath("snare.wav"), "-t", "s16", "-", "remix", "2"}));
    // Pro Tools copied them: they are gone from the temporary folder once the run finished.
    EXPECT_FALSE(fs::exists(fs::path(sTemporaryPath()) / "kick_1.wav"));
    EXPECT_FALSE(fs::exists(fs::path(sTemporaryPath()) / "snare_2.wav"));
    EXPECT_TRUE(mUI.mPrompts.empty());
}

TEST_F(CRegionSpotterTests, TrackOptionOnePutsEveryFileOnATrackOfItsOwn)
{
    addAssets({{"kick", 1}, {"snare", 2}});
    mRequest.mTrackOption = 1;
    installWorkstation();
    run();
    // With this option the files do not follow one another: four files take tracks 0 to 3, all at
    // position 0 and on stream 1, even the two channels of one item.
    EXPECT_THAT(mRegions, ElementsAre(SRegion{"kick_1.wav", 0, 0, 1, 44100}, SRegion{"kick_2.wav", 1, 0, 1, 44100},
                                      SRegion{"snare_1.wav", 2, 0, 1, 88200},
                                      SRegion{"snare_2.wav", 3, 0, 1, 88200}));
}

TEST_F(CRegionSpotterTests, FilesProToolsUsesInPlaceStayInTheStorageFolder)
{
    // Zero says that Pro Tools will not copy the files, so the spotter writes them to a lasting
    // folder and must not delete them after the run.
    CPreferences::set(CRegionSpotter::kProToolsWillCopyFilesPref, 0);
    addAssets({{"kick", 1}});
    installWorkstation();
    run();
    ASSERT_TRUE(mListener.hasFinished());
    std::string storage = sText(CPreferences::getString(CRegionSpotter::getProToolsFileStorageFolderPathPref(),
                                                        CString::mEmpty));
    EXPECT_THAT(storage, testing::EndsWith("/Quillfen/Pro Tools Session Files"));
    EXPECT_TRUE(fs::exists(fs::path(storage) / "kick_1.wav"));
    EXPECT_TRUE(fs::exists(fs::path(storage) / "kick_2.wav"));
    EXPECT_EQ(mRegions.size(), 2u);
    // The fixture's cleanup covers the temporary and session folders, not this one, so the storage
    // folder's parent is removed here.
    fs::remove_all(fs::path(storage).parent_path());
}

TEST_F(CRegionSpotterTests, TakenNamesGetANumberForTheWholeItem)
{
    // Only the first channel's name is taken, yet both files get the suffix: kick_2.wav is free
    // but becomes kick_2_2.wav, so the channels of an item keep matching names. The stream is a
    // temporary and closes at the end of this statement, before the run looks for the file.
    std::ofstream(fs::path(sTemporaryPath()) / "kick_1.wav") << "taken";
    addAssets({{"kick", 1}});
    installWorkstation();
    run();
    EXPECT_THAT(mRegions, ElementsAre(SRegion{"kick_1_2.wav", 0, 0, 1, 44100}, SRegion{"kick_2_2.wav", 0, 0, 2, 44100}));
}

TEST_F(CRegionSpotterTests, LogicGetsInterleavedFilesAtItsSessionRate)
{
    struct SLogicCase {
        UInt32 mTrackOption;
        int32_t mMode;
    };
    addAssets({{"kick", 1}, {"snare", 1}});
    installWorkstation(48000);
    mRequest.mDestination = kRegionSpotterDestinationLogic;
    // Track option 0 must reach Logic as mode 1, and option 3 as mode 2.
    for (const SLogicCase& test : {SLogicCase{0, 1}, SLogicCase{3, 2}}) {
        SCOPED_TRACE(test.mTrackOption);
        mRequest.mTrackOption = test.mTrackOption;
        // The workstation is installed once for both cases, so its records are emptied by hand,
        // along with the events that would otherwise end the next wait early.
        mTransport->mSent.clear();
        mLogicFiles.clear();
        mListener.mEvents.clear();
        run();
        ASSERT_TRUE(mListener.hasFinished());
        // The first run's files stay in the temporary folder, so the second run numbers its own.
        std::string suffix = (test.mTrackOption == 0) ? "" : "_2";
        ASSERT_EQ(mLogicFiles.size(), 2u);
        EXPECT_EQ(mLogicFiles[0].filename(), "kick" + suffix + ".wav");
        EXPECT_EQ(mLogicFiles[1].filename(), "snare" + suffix + ".wav");
        for (const fs::path& file : mLogicFiles)
            EXPECT_EQ(sFormat(file), "2 48000 16") << file;
        // One rate query and two files. The query comes first, because the files are written at
        // the rate it returns, so the loop below starts at 1, which is also the first item number.
        ASSERT_EQ(mTransport->mSent.size(), 3u);
        for (UInt32 index = 1; index < 3; index++) {
            const Host::SAEDescriptor& event = mTransport->mSent[index].mEvent;
            EXPECT_EQ(sValue(event, 'sPmo'), test.mMode);
            EXPECT_EQ(sValue(event, 'sPtn'), (int32_t) index);
            EXPECT_EQ(sValue(event, 'sPst'), 0);
            EXPECT_EQ(sValue(event, 'sPsp'), 0);
            // The region name stays that of the item, without the number added to the file name in
            // the second run.
            EXPECT_EQ(sParameterText(event, 'sPrg'), (index == 1) ? "kick" : "snare");
        }
    }
}

TEST_F(CRegionSpotterTests, TheEditorsSelectionOfOneChannelIsOneMonoFile)
{
    std::vector<Float32> samples;
    // Interleaved stereo with a different constant in each channel, so the sample value alone
    // tells which channel was written.
    for (int frame = 0; frame < 30000; frame++)
        samples.insert(samples.end(), {0.25f, -0.5f});
    auto file = sMakeEditMediaFile(2);
    ASSERT_EQ(sInsertFrames(*file, samples, 0), kNoError);
    // The request holds a bare pointer, so the local owner has to stay alive through the run.
    mRequest.mEditMediaFile = file.get();
    mRequest.mName = CString("a/b");
    mRequest.mSelectionStart = 1000;
    mRequest.mSelectionLength = 20000;
    mRequest.mSelectionChannelCount = 1;
    // Bit 1 selects the second channel, the one holding -0.5.
    mRequest.mSelectionChannelBitmap = 0x2;
    installWorkstation();
    run();
    ASSERT_THAT(mRegions, ElementsAre(SRegion{"a_b_1.wav", 0, 0, 1, 20000}));
    // The slash cannot be part of a file name, so the file is called a_b, but the region shown in
    // Pro Tools keeps the name as given.
    EXPECT_EQ(sParameterText(*mTransport->mSent[0].mEvent.findParameter('Rgn '), 'Name'), "a/b");
    EXPECT_EQ(sFormat(mSession / "a_b_1.wav"), "1 44100 16");
    std::string raw = sRaw({"sox", (mSession / "a_b_1.wav").string(), "-t", "s16", "-"});
    // 20000 frames of one 16-bit channel are 40000 bytes.
    ASSERT_EQ(raw.size(), 40000u);
    for (size_t at = 0; at < raw.size(); at += 2)
        ASSERT_EQ((int16_t) ((UInt8) raw[at] | ((UInt8) raw[at + 1] << 8)), -16384) << at;
    ASSERT_EQ(mListener.of(CRegionSpotter::kStartedKind).size(), 1u);
    EXPECT_EQ(mListener.of(CRegionSpotter::kStartedKind)[0].mTotal, 20000u);
}

TEST_F(CRegionSpotterTests, AMissingLibraryFolderShowsTheAlertAndWritesNothing)
{
    struct SMissingCase {
        bool mWithFile;
        const char* mPrompt;
    };
    for (const SMissingCase& test : {SMissingCase{true, "cantFindFile <FILENAME> kick.wav"},
                                     SMissingCase{false, "cantFindFile <FILENAME> <unknown>"}}) {
        SCOPED_TRACE(test.mPrompt);
        SPipelineLibrary gone;
        auto* asset = new CMediaAsset(gone.mLibrary.get());
        if (test.mWithFile) {
            auto* info = new CFileMediaInfo(nullptr);
            info->setFilename(CString("kick.wav"));
            asset->addFileMediaInfo(info);
        }
        ASSERT_EQ(gone.mFolder.remove(), kNoError);
        mRequest.mMediaAssets = CMediaAssetArray(asset, false);
        mUI.mPrompts.clear();
        mListener.mEvents.clear();
        installWorkstation();
        run();
        EXPECT_THAT(mUI.mPrompts, ElementsAre(test.mPrompt));
        EXPECT_TRUE(mListener.mEvents.empty());
        EXPECT_TRUE(mTransport->mSent.empty());
        // Dismissing the alert finishes the run.
        mSpotter.finish(true);
        EXPECT_EQ(mListener.mEvents.size(), 1u);
        EXPECT_FALSE(mSpotter.isRunning());
    }
    EXPECT_EQ(mUI.mHides, 2);
}

TEST_F(CRegionSpotterTests, ItsEventsTellTheItemsAndTheProgress)
{
    addAssets({{"kick", 1}});
    installWorkstation();
    run();
    std::vector<SSpotterEvent> started = mListener.of(CRegionSpotter::kStartedKind);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].mText, "Processing 1 file");
    EXPECT_EQ(started[0].mCount, 1u);
    EXPECT_EQ(started[0].mTotal, 44100u);
    std::vector<SSpotterEvent> progress = mListener.of(CRegionSpotter::kProgressKind);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.back().mItemWritten, 44100u);
    EXPECT_EQ(progress.back().mWritten, 44100u);
    EXPECT_EQ(progress.back().mItemDuration, 44100u);
    EXPECT_EQ(progress.back().mText, "kick.wav");
    // Throttled but for the item's end.
    for (size_t index = 1; index + 1 < progress.size(); index++)
        EXPECT_GE(progress[index].mTime - progress[index - 1].mTime, 0.1 - 1e-9) << index;
    EXPECT_EQ(mListener.mEvents.back().mKind, CRegionSpotter::kFinishedKind);

    addAssets({{"snare", 1}});
    mListener.mEvents.clear();
    run();
    EXPECT_EQ(mListener.of(CRegionSpotter::kStartedKind)[0].mText, "Processing 2 files");
    EXPECT_EQ(mListener.of(CRegionSpotter::kStartedKind)[0].mTotal, 88200u);
}

TEST_F(CRegionSpotterTests, NothingToSpotOnlyFinishes)
{
    run();
    ASSERT_EQ(mListener.mEvents.size(), 1u);
    EXPECT_EQ(mListener.mEvents[0].mKind, CRegionSpotter::kFinishedKind);
}

TEST_F(CRegionSpotterTests, WithoutTheWorkstationsRunningTheAlertNamesThem)
{
    addAssets({{"kick", 1}});
    run();
    EXPECT_THAT(mUI.mPrompts, ElementsAre("applicationNotRunning <APPNAME> Pro Tools"));
    // The files were written before the first spot failed.
    EXPECT_TRUE(fs::exists(fs::path(sTemporaryPath()) / "kick_1.wav"));
    mSpotter.finish(true);

    mRequest.mDestination = kRegionSpotterDestinationLogic;
    mUI.mPrompts.clear();
    mListener.mEvents.clear();
    run();
    EXPECT_THAT(mUI.mPrompts, ElementsAre("applicationNotRunning <APPNAME> Logic"));
    EXPECT_FALSE(fs::exists(fs::path(sTemporaryPath()) / "kick.wav"));
    EXPECT_TRUE(mListener.of(CRegionSpotter::kProgressKind).empty());
    EXPECT_FALSE(CRegionSpotter::isApplicationAvailable(kRegionSpotterDestinationProTools));
    EXPECT_FALSE(CRegionSpotter::isApplicationAvailable(kRegionSpotterDestinationLogic));
    EXPECT_FALSE(CRegionSpotter::isApplicationAvailable(3));
}

TEST_F(CRegionSpotterTests, WithoutAnInterfaceTheAlertIsLoggedAndTheRunFinishesAtTheNextPass)
{
    RegionSpotterUI::setInterface(nullptr);
    addAssets({{"kick", 1}});
    mRequest.mDestination = kRegionSpotterDestinationLogic;
    run();
    ASSERT_TRUE(mListener.hasFinished());
    EXPECT_EQ(mListener.mEvents.size(), 2u);
    ASSERT_FALSE(SLogRecorder::getWarnings().empty());
    EXPECT_THAT(SLogRecorder::getWarnings().back(), testing::HasSubstr("Logic is not running"));
}

TEST_F(CRegionSpotterTests, TheInterfaceInfoIsHeldWhileTheSpotterKeepsIt)
{
    mSpotter.setup(SRegionSpotterUIInfo{&mUI, nullptr}, &mListener, &mRequest);
    EXPECT_EQ(mUI.mRetained, 1);
    mSpotter.setup(SRegionSpotterUIInfo{&mUI, nullptr}, &mListener, &mRequest);
    EXPECT_EQ(mUI.mRetained, 1);
    {
        CRegionSpotter other;
        other.setup(SRegionSpotterUIInfo{&mUI, nullptr}, &mListener, &mRequest);
        EXPECT_EQ(mUI.mRetained, 2);
    }
    EXPECT_EQ(mUI.mRetained, 1);
}

TEST_F(CRegionSpotterTests, AnItemThatCannotBeWrittenIsLeftOutAndKeepsItsNumber)
{
    addAssets({{"kick", 1}, {"snare", 1}, {"hat", 1}});
    // Identified before, unreadable now.
    std::ofstream(mLibrary.getPath("snare.wav"), std::ios::trunc) << "not a sound";
    installWorkstation(44100);
    mRequest.mDestination = kRegionSpotterDestinationLogic;
    run();
    ASSERT_TRUE(mListener.hasFinished());
    ASSERT_EQ(mLogicFiles.size(), 2u);
    EXPECT_EQ(mLogicFiles[0].filename(), "kick.wav");
    EXPECT_EQ(mLogicFiles[1].filename(), "hat.wav");
    ASSERT_EQ(mTransport->mSent.size(), 3u);
    EXPECT_EQ(sValue(mTransport->mSent[1].mEvent, 'sPtn'), 1);
    EXPECT_EQ(sValue(mTransport->mSent[2].mEvent, 'sPtn'), 3);
}

TEST_F(CRegionSpotterTests, AProToolsFailureStopsTheSpottingThereAndFinishes)
{
    addAssets({{"kick", 1}});
    installWorkstation();
    SRecordingAETransport::FReply placeOne = mTransport->mReply;
    mTransport->mReply = [this, placeOne](const Host::SAEDescriptor& event, Host::SAEDesc* reply) {
        return mRegions.empty() ? placeOne(event, reply) : -1708;
    };
    run();
    EXPECT_THAT(mRegions, ElementsAre(SRegion{"kick_1.wav", 0, 0, 1, 44100}));
    EXPECT_EQ(mTransport->mSent.size(), 2u);
    EXPECT_TRUE(mUI.mPrompts.empty());
    EXPECT_TRUE(mListener.hasFinished());
    EXPECT_EQ(mStage.mLog.countErrors("when spotting region to Pro Tools, in sDoSpotRegions()"), 1u);
}

TEST_F(CRegionSpotterTests, ALogicRateOfZeroIsNoSessionToWriteFor)
{
    addAssets({{"kick", 1}});
    installWorkstation(0);
    mRequest.mDestination = kRegionSpotterDestinationLogic;
    run();
    EXPECT_THAT(mUI.mPrompts, ElementsAre("applicationNotRunning <APPNAME> Logic"));
    EXPECT_TRUE(mLogicFiles.empty());
    EXPECT_FALSE(fs::exists(fs::path(sTemporaryPath()) / "kick.wav"));
}

TEST_F(CRegionSpotterTests, APausedRunGoesOnWhenWokenAndACancelledOneSaysNothing)
{
    addAssets({{"kick", 2}});
    installWorkstation();
    mSpotter.setup(SRegionSpotterUIInfo{&mUI, &mUI}, &mListener, &mRequest);
    ASSERT_EQ(mSpotter.start(), kNoError);
    ASSERT_TRUE(mStage.pumpUntil([this] { return !mListener.of(CRegionSpotter::kProgressKind).empty(); }));
    mSpotter.pause();
    size_t events = mListener.mEvents.size();
    for (int pass = 0; pass < 20; pass++)
        mStage.pump();
    EXPECT_EQ(mListener.mEvents.size(), events);
    EXPECT_TRUE(mSpotter.isRunning());
    mSpotter.runNow();
    ASSERT_TRUE(mStage.pumpUntil([this] { return mListener.hasFinished(); }));
    EXPECT_EQ(mRegions.size(), 2u);

    mListener.mEvents.clear();
    ASSERT_EQ(mSpotter.start(), kNoError);
    ASSERT_TRUE(mStage.pumpUntil([this] { return !mListener.of(CRegionSpotter::kProgressKind).empty(); }));
    mSpotter.cancel();
    for (int pass = 0; pass < 20; pass++)
        mStage.pump();
    EXPECT_FALSE(mListener.hasFinished());
    EXPECT_FALSE(mSpotter.isRunning());
    EXPECT_EQ(mRegions.size(), 2u);
}

TEST_F(CRegionSpotterTests, ASelectionWithoutChannelsWritesNothing)
{
    auto file = sMakeEditMediaFile(2);
    ASSERT_EQ(sInsertFrames(*file, std::vector<Float32>(2000, 0.5f), 0), kNoError);
    mRequest.mEditMediaFile = file.get();
    mRequest.mName = CString("none");
    mRequest.mSelectionLength = 1000;
    installWorkstation();
    run();
    EXPECT_TRUE(mListener.hasFinished());
    EXPECT_TRUE(mRegions.empty());
    EXPECT_TRUE(mListener.of(CRegionSpotter::kProgressKind).empty());
}
