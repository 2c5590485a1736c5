/*
 * Checks the steps by which a processor asset prepares a job: finding regions automatically,
 * bounding codec settings to the output format, and mirroring library folders inside the
 * destination. Each test makes a temporary library, wraps one asset in a record and calls the
 * steps directly, setting by hand the members that earlier steps would have filled. The region
 * test needs the program sox to make its sound and is skipped without it. The codec test registers
 * a codec whose procedure writes its calls into a variable shared by the file.
 */
#include "CMediaAssetProcessorAsset.h"

#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CAutoRegionOutputUnit.h"
#include "CAutoRegionSettings.h"
#include "CData.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessorItem.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "SMediaFormatSettingsUIInfo.h"
#include "SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace {

// Gives a standard string, so that a failed comparison prints the text.
std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// Sound between silences: 1 s of silence, 1 s of 0.5, 2 s of silence, 1 s of -0.5, 1 s of silence, mono 44100 Hz.
CMediaAsset* sAddTwoSoundsAsset(SPipelineLibrary& library)
{
    // Makes one part of the sound: one second of null input, moved to a constant level by dcshift
    // and then padded with silence on both sides. The option -D turns dithering off, which would
    // otherwise add noise to the levels. Returns the program's result, 0 for success.
    auto part = [&library](const std::string& name, const char* level, const char* before, const char* after) {
        return sRunProgram({"sox", "-D", "-r", "44100", "-c", "1", "-n", "-r", "44100", "-b", "16", "-c", "1",
                            library.getPath(name), "trim", "0", "1", "dcshift", level, "pad", before, after});
    };
    // The parts are joined only if both were made. They last 1 + 1 + 2 and 0 + 1 + 1 seconds, so
    // the joined file has 6 seconds, or 264600 frames.
    if ((part("a.wav", "0.5", "1", "2") != 0) || (part("b.wav", "-0.5", "0", "1") != 0) ||
            (sRunProgram({"sox", library.getPath("a.wav"), library.getPath("b.wav"), library.getPath("in.wav")}) != 0))
        return nullptr;
    return library.addAsset({"in.wav"});
}

// Turns a time into frames at 44100 Hz, the rate of the test sound, so that positions compare as
// whole numbers instead of floats.
UInt64 sFrames(const CTimeInfo& time)
{
    return CMPUSupport::getSampleCount(time, 44100.0f);
}

// A codec whose settings procedure records its calls.
constexpr UInt32 kRecordingCodecID = 'tRec';

// The mode starts at -1 and the pointers at null, so a record that no call has filled can be told
// from a filled one.
struct SSettingsCalls {
    UInt32 mCount = 0;
    SMediaFormatSettingsUIInfo mInfo{nullptr, nullptr};
    SInt32 mMode = -1;
};
// Shared by the file because the procedure has no argument through which a test could hand in its
// own record. The count runs on from call to call.
SSettingsCalls sSettingsCalls;

void sRecordSettingsCall(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sSettingsCalls.mCount++;
    // Copies the structure instead of keeping the pointer, which need not stay valid after the
    // call. The pointers inside it are compared later.
    sSettingsCalls.mInfo = *info;
    sSettingsCalls.mMode = mode;
}

// Sets the procedure for the recording codec alone and leaves the settings of any other codec
// untouched.
void sInitializeRecordingSettings(CAudioCodecEncodingSettings* settings)
{
    if (settings->mCodecID == kRecordingCodecID)
        settings->mSettingsProc = sRecordSettingsCall;
}

// An asset of one file that need not exist.
CMediaAsset* sAddDescribedAsset(SPipelineLibrary& library)
{
    auto* asset = new CMediaAsset(library.mLibrary.get());
    auto* info = new CFileMediaInfo(nullptr);
    info->setFileTypeID('WAVE');
    info->setFilename(CString("take.wav"));
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(16);
    // Differs from the 44100 of the output format in the codec test, so a rate taken from the
    // source by mistake would be noticed.
    track->setSampleRate(48000.0f);
    track->setChannels(2);
    asset->addFileMediaInfo(info);
    return asset;
}

} // namespace

// Runs the automatic region chain on the sound with two loud seconds, checks the regions and fades
// it leaves in the asset's metadata, and then builds output items from them.
TEST(CMediaAssetProcessorAssetTests, TheAutoRegionChainReplacesTheAssetsRegions)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    CMediaAsset* asset = sAddTwoSoundsAsset(library);
    ASSERT_NE(asset, nullptr);
    // This region must be gone afterwards: the count of two below would be three if the chain only
    // added to what was there.
    auto* old = new CRegion;
    old->mName = CString("old");
    asset->getMediaFileMetadata().addRegion(old);

    CMediaAssetProcessSettings settings;
    settings.mExportPortionOption = 2;
    settings.mExportRegionsSettings.mOptions = 0x13;
    CMediaAssetProcessorAsset record(asset);
    record.mDestFolder = library.mFolder;
    ASSERT_EQ(record.buildAutoRegionChain(settings), kNoError);
    ASSERT_NE(record.mAutoRegionUnit, nullptr);
    // Reaching the end of the data is how a successful run finishes, so this error code is the
    // expected result.
    EXPECT_EQ(sStepToEnd(*record.mAutoRegionUnit), kEndOfDataError);
    EXPECT_EQ(sText(record.mAutoRegionUnit->getResultMessage()), "Auto Region generated 2 regions");
    // The unit times its own copy of the settings; the job's stay as they were.
    EXPECT_EQ(settings.mExportRegionsSettings.mAutoRegionSettings, CAutoRegionSettings());

    const CMediaFileMetadata& markup = asset->getMediaFileMetadata();
    struct SExpected {
        UInt64 mStart;
        UInt64 mDuration;
        const char* mName;
    };
    // Each region reaches half a second beyond its sound on both sides. The first sound covers
    // frames 44100 to 88200, so its region runs from 22050 to 110250, which is 88200 long. The
    // second sound starts at 176400, so its region starts at 154350.
    const SExpected regions[] = {{22050, 88200, "Region 1"}, {154350, 88200, "Region 2"}};
    ASSERT_EQ(markup.getRegions().getCount(), 2u);
    for (UInt32 index = 0; index < 2; index++) {
        const CRegion& region = *markup.getRegions()[index];
        EXPECT_EQ(sFrames(region.mStartTime), regions[index].mStart) << index;
        EXPECT_EQ(sFrames(region.mDuration), regions[index].mDuration) << index;
        EXPECT_EQ(sText(region.mName), regions[index].mName);
    }
    // Each region gets a fade in at its start and a fade out that ends with it. For the first
    // region, which ends at 110250, the fade out starts at 110250 - 44100 = 66150, exactly where
    // the fade in ends.
    const std::pair<UInt32, UInt64> fades[] = {{1, 22050}, {0x10001, 66150}, {1, 154350}, {0x10001, 198450}};
    ASSERT_EQ(markup.getFades().getCount(), 4u);
    for (UInt32 index = 0; index < 4; index++) {
        const CFade& fade = *markup.getFades()[index];
        EXPECT_EQ(fade.mType, fades[index].first) << index;
        EXPECT_EQ(sFrames(fade.mStartTime), fades[index].second) << index;
        EXPECT_EQ(sFrames(fade.mDuration), 44100u) << index;
    }

    // The items are made of the regions found.
    EXPECT_EQ(record.setupSplitFiles(settings), kNoError);
    TPtrArray<CString*> extensions(true);
    extensions.add(new CString("wav"));
    TPtrArray<CMediaAssetProcessorItem*> items(true);
    CTimeInfo total(0.0f);
    record.buildOutputItems(settings, extensions, 0, 255, items, total);
    ASSERT_EQ(items.getCount(), 2u);
    EXPECT_EQ(sFrames(items[1]->mStart), 154350u);
    // The name joins the source name "in", the default delimiter "_" and "Region2", without the
    // space that the region's own name has.
    EXPECT_EQ(sText(items[1]->mOutputs.getFileWriterFileInfoAtIndex(0)->getFileName()), "in_Region2.wav");
}

// When the input cannot be opened, the error reaches the caller, the unit pointer stays null and
// the metadata gains no regions. A caller can therefore rely on the pointer to tell whether there
// is a chain to run.
TEST(CMediaAssetProcessorAssetTests, AnAutoRegionChainWithoutInputIsDeleted)
{
    SPipelineLibrary library;
    // No files: a CD track, with no disc in the drive.
    auto* asset = new CMediaAsset(library.mLibrary.get());
    asset->setUInt16('DBtr', 1);
    asset->setUInt16('DBin', 1);
    CMediaAssetProcessorAsset record(asset);
    EXPECT_EQ(record.buildAutoRegionChain(CMediaAssetProcessSettings()), makeError('CDMa', 2));
    EXPECT_EQ(record.mAutoRegionUnit, nullptr);
    EXPECT_TRUE(asset->getMediaFileMetadata().getRegions().isEmpty());
}

TEST(CMediaAssetProcessorAssetTests, BoundingHandsCodecSettingsToTheCodecsProcedure)
{
    // Has to come before the codec is used below, since the initializer passed here is what
    // attaches the recording procedure to its settings.
    CAudioCodecRegistry::registerAudioEncoder(kRecordingCodecID, CString("Recording"), nullptr, nullptr,
                                              sInitializeRecordingSettings);
    SPipelineLibrary library;
    CMediaAssetProcessorAsset record(sAddDescribedAsset(library));
    SOutputFormat format;
    format.mCodecID = kRecordingCodecID;
    format.mSampleRate = 44100.0f;
    record.mOutputFormat = *sMakeOutputInfo(format);
    // Taken from the record's own copy of the format, after the assignment. A track fetched from
    // the source of that copy would not be the one the record works on.
    record.mOutputTrack = record.mOutputFormat.getAudioTrackMediaInfoAtIndex(0);

    // Without settings of its own the codec has nothing to adjust.
    record.boundCodecSettings(false);
    // The output rate is taken from the format even though the codec has no settings and its
    // procedure is not called.
    EXPECT_EQ(record.mOutputSampleRate, 44100.0f);
    EXPECT_EQ(sSettingsCalls.mCount, 0u);

    // The content does not matter to the recording procedure; the track only needs to have some
    // codec settings.
    const UInt8 bytes[] = {1, 2, 3};
    record.mOutputTrack->setCodecSettings(CData(bytes, sizeof(bytes)));
    // Set apart from the format's 44100, so that an overwritten rate would show in the next check.
    record.mOutputSampleRate = 48000.0f;
    record.boundCodecSettings(true);
    EXPECT_EQ(record.mOutputSampleRate, 48000.0f) << "a forced rate keeps the rate before it";
    ASSERT_EQ(sSettingsCalls.mCount, 1u);
    // The procedure must receive the record's own format and track, not copies, or its adjustments
    // would be lost to the job.
    EXPECT_EQ(sSettingsCalls.mInfo.mFileMediaInfo, &record.mOutputFormat);
    EXPECT_EQ(sSettingsCalls.mInfo.mAudioTrackMediaInfo, record.mOutputTrack);
    EXPECT_EQ(sSettingsCalls.mMode, SMediaFormatSettingsUIInfo::kModeBoundToFormat);

    // A codec without a procedure (plain PCM) is left alone.
    record.mOutputTrack->setCodecTypeID('NONE');
    record.boundCodecSettings(false);
    EXPECT_EQ(sSettingsCalls.mCount, 1u);
}

// Mirrors a child library's folder into the destination and checks both the cleaned name and that
// nothing is made elsewhere. In the last case the name is harmless, but a link already in the
// destination leads out of it, which must give an error.
TEST(CMediaAssetProcessorAssetTests, RetainedFoldersAreCleanedNamesInsideTheDestination)
{
    struct SCase {
        const char* mFolderName;
        bool mIsLinkOut;
        SError mExpected;
        const char* mExpectedName;
    };
    // A library made in place takes any folder name; only the read of a database refuses some.
    const SCase cases[] = {
            {"Kicks", false, kNoError, "Kicks"},
            {"..", false, kNoError, "_"},
            {"-rf", false, kNoError, "_rf"},
            {"Kicks", true, kProcessorOutsideDestinationError, nullptr},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.mFolderName);
        // Each case gets a new library, so folders made by one case cannot affect the count at the
        // end of the next.
        SPipelineLibrary library;
        CDictionaryX form;
        form.setString(CString("name"), CString("Child"));
        form.setString(CString("folderName"), CString(each.mFolderName));
        CMediaAssetLibrary* child = library.mLibrary->addChildLibrary(form, 0);
        CMediaAssetProcessorAsset record(new CMediaAsset(child));
        CFolderX destination(library.mFolder, CString("mirror"));
        ASSERT_EQ(destination.create(), kNoError);
        // The mirrored path starts with the main library's own folder name, and the child's folder
        // lies below it.
        CFolderX top(destination, library.mFolder.getName());
        CFolderX outside(library.mFolder, CString("outside"));
        ASSERT_EQ(outside.create(), kNoError);
        if (each.mIsLinkOut) {
            ASSERT_EQ(top.create(), kNoError);
            std::filesystem::create_symlink(outside.getPath().getCString().getBytes(),
                                            std::string(top.getPath().getCString().getBytes()) + "/Kicks");
        }
        CMediaAssetProcessSettings settings;
        settings.mDestFolder = destination;
        settings.mRetainStructure = true;
        // Must come first: it sets the record's destination folder, which retaining the structure
        // then extends by the library folders.
        ASSERT_EQ(record.setupDestination(settings), kNoError);
        EXPECT_EQ(record.retainStructure(settings), each.mExpected);
        if (each.mExpectedName != nullptr) {
            EXPECT_TRUE(record.mDestFolder == CFolderX(top, CString(each.mExpectedName)));
            EXPECT_TRUE(record.mDestFolder.doesExist());
        }
        // Stays empty even in the link case, so the error has to come before anything is created
        // through the link.
        EXPECT_TRUE(std::filesystem::is_empty(outside.getPath().getCString().getBytes()));
        // The two entries are "mirror" and "outside". A folder created next to them by mistake
        // would raise the count to three.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(library.mFolder.getPath().getCString().getBytes()),
                                std::filesystem::directory_iterator()), 2);
    }
}
