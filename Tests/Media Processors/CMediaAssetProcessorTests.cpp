#include "CMediaAssetProcessor.h"

#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFileWriterFileInfo.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessorAsset.h"
#include "CMediaAssetProcessorItem.h"
#include "CMediaFileMetadata.h"
#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CSplitAudioFileRegistry.h"
#include "SPipelineFixtures.h"
#include "../Platform/Files/SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <set>


namespace {

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

TPtrArray<CString*> sStrings(std::initializer_list<const char*> texts)
{
    TPtrArray<CString*> strings(true);
    for (const char* text : texts)
        strings.add(new CString(text));
    return strings;
}

// An asset of one file that need not exist: naming reads only its description.
struct SNamedAsset {
    explicit SNamedAsset(const char* fileName = "take.aif", Float32 seconds = 10.0f, UInt16 channels = 1)
    {
        mAsset = new CMediaAsset(mLibrary.mLibrary.get());
        auto* info = new CFileMediaInfo(nullptr);
        info->setFileTypeID('AIFF');
        info->setFilename(CString(fileName));
        CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBitDepth(16);
        track->setSampleRate(44100.0f);
        track->setChannels(channels);
        track->getDuration() = CTimeInfo(seconds);
        mAsset->addFileMediaInfo(info);
        mRecord = std::make_unique<CMediaAssetProcessorAsset>(mAsset);
        mRecord->mDestFolder = mLibrary.mFolder;
    }

    // The names of every output of the items, in order.
    std::vector<std::string> build(const CMediaAssetProcessSettings& settings, UInt32 maxLength = 255,
                                   UInt32 splitMode = 0)
    {
        EXPECT_EQ(mRecord->setupSplitFiles(settings), kNoError);
        TPtrArray<CString*> extensions = sStrings({"wav"});
        CTimeInfo total(0.0f);
        mItems.removeAll();
        mRecord->buildOutputItems(settings, extensions, splitMode, maxLength, mItems, total);
        std::vector<std::string> names;
        for (CMediaAssetProcessorItem* item : mItems)
            for (UInt32 index = 0; index < item->mOutputs.getFileWriterFileInfoCount(); index++)
                names.push_back(sText(item->mOutputs.getFileWriterFileInfoAtIndex(index)->getFileName()));
        return names;
    }

    SPipelineLibrary mLibrary;
    CMediaAsset* mAsset;
    std::unique_ptr<CMediaAssetProcessorAsset> mRecord;
    TPtrArray<CMediaAssetProcessorItem*> mItems{true};
};

void sSetOneRegistryOption()
{
    TPtrArray<CNamingOption*> options(true);
    auto* option = new CNamingOption;
    TPtrArray<CNamingOptionItem*> items(true);
    auto* text = new CNamingOptionItem;
    text->setTypeID(CNamingOptionItem::kTypeText);
    text->setText(CString("mine"));
    items.add(new CNamingOptionItem);
    items.add(text);
    option->setItems(items);
    options.add(option);
    CNamingOptionsRegistry::setNamingOptions(options);
}

} // namespace

TEST(CMediaAssetProcessorTests, NamingOptionsGiveTheirNames)
{
    sSetOneRegistryOption();
    struct SCase {
        SInt32 mOption;
        const char* mName;
        bool mLogsInvalid;
    };
    const SCase cases[] = {{0, "take.wav", true}, {1, "take.wav", false}, {2, "take.aif.wav", false},
                           {3, "take.aif", false}, {4, "take_mine.wav", false}, {5, "take.wav", true}};
    for (const SCase& each : cases) {
        SNamedAsset asset;
        CMediaAssetProcessSettings settings;
        settings.mNamingOption = each.mOption;
        SLogRecorder recorder;
        EXPECT_EQ(asset.build(settings), std::vector<std::string>{each.mName}) << each.mOption;
        EXPECT_EQ(SLogRecorder::countErrors("invalid Naming Option") > 0, each.mLogsInvalid) << each.mOption;
    }
}

TEST(CMediaAssetProcessorTests, TheShortLimitKeepsTwentyFiveCharactersOfTheBase)
{
    SNamedAsset asset("abcdefghijklmnopqrstuvwxyz0123456789.aif");
    CMediaAssetProcessSettings settings;
    EXPECT_EQ(asset.build(settings, 31), std::vector<std::string>{"abcdefghijklmnopqrstuvwxy.wav"});
    EXPECT_EQ(asset.build(settings, 255), std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz0123456789.wav"});
}

TEST(CMediaAssetProcessorTests, SplitNamingModesNameTheChannels)
{
    const CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet(2);
    ASSERT_NE(set, nullptr);
    std::string left = sText(CSplitAudioFileRegistry::getExtensionAtIndex(*set, 0));
    std::string right = sText(CSplitAudioFileRegistry::getExtensionAtIndex(*set, 1));
    const std::vector<std::string> expected[] = {{"take." + left, "take." + right},
                                                 {"take." + left + ".wav", "take." + right + ".wav"},
                                                 {"take_" + left + ".wav", "take_" + right + ".wav"}};
    for (UInt32 mode = 0; mode < 3; mode++) {
        SNamedAsset asset("take.aif", 10.0f, 2);
        CMediaAssetProcessSettings settings;
        settings.mSplitAudioFileOption = 1;
        EXPECT_EQ(asset.build(settings, 255, mode), expected[mode]) << mode;
    }

    SNamedAsset wide("take.aif", 10.0f, 0x0040);
    CMediaAssetProcessSettings settings;
    settings.mSplitAudioFileOption = 1;
    EXPECT_EQ(wide.mRecord->setupSplitFiles(settings), kProcessorNoSplitFileSetError);
}

TEST(CMediaAssetProcessorTests, PortionsAreCutToTheAsset)
{
    struct SCase {
        UInt32 mOptions;
        Float32 mDuration, mExpectedStart, mExpectedDuration;
    };
    // A 10 s asset, start 8.
    const SCase cases[] = {{1, 4, 0, 4}, {1, 30, 0, 10}, {2, 4, 6, 4}, {2, 30, 0, 10}, {3, 4, 6, 4},
                           {3, 30, 0, 10}};
    for (const SCase& each : cases) {
        SNamedAsset asset;
        CMediaAssetProcessSettings settings;
        settings.mExportPortionOption = 1;
        settings.mExportSpecifiedPortionSettings.mOptions = each.mOptions;
        settings.mExportSpecifiedPortionSettings.mDuration = CTimeInfo(each.mDuration);
        settings.mExportSpecifiedPortionSettings.mStart = CTimeInfo(8.0f);
        settings.mExportSpecifiedPortionSettings.mFadeInDur = CTimeInfo(12.0f);
        asset.build(settings);
        ASSERT_EQ(asset.mItems.getCount(), 1u);
        const CMediaAssetProcessorItem& item = *asset.mItems[0];
        EXPECT_EQ(item.mStart.getSecondCount(), each.mExpectedStart) << each.mOptions << " " << each.mDuration;
        EXPECT_EQ(item.mDuration.getSecondCount(), each.mExpectedDuration) << each.mOptions;
        ASSERT_EQ(item.mFades.getCount(), 2u);
        // The fade in is cut to the item; the fade out ends at its end.
        EXPECT_EQ(item.mFades[0]->mDuration.getSecondCount(), each.mExpectedDuration);
        EXPECT_EQ(item.mFades[1]->mStartTime.getSecondCount() + item.mFades[1]->mDuration.getSecondCount(),
                  each.mExpectedStart + each.mExpectedDuration);
        EXPECT_EQ(item.mFades[1]->mType, 0x10001u);
        EXPECT_EQ(item.mFades[0]->mChannelBitmap, 1u);
    }
}

TEST(CMediaAssetProcessorTests, RegionAndLoopNamesStayInsideTheFolder)
{
    const char* labels[] = {"a/b", "../../x", "..", ".", "\x01", ".hidden", "...", "a_b", "A", "a"};
    SNamedAsset asset;
    for (const char* label : labels) {
        auto* region = new CRegion;
        region->mName = CString(label);
        region->mStartTime = CTimeInfo(1.0f);
        region->mDuration = CTimeInfo(2.0f);
        asset.mAsset->getMediaFileMetadata().addRegion(region);
    }
    CMediaAssetProcessSettings settings;
    settings.mExportPortionOption = 2;
    settings.mExportRegionsSettings.mOptions = 0x01;
    std::vector<std::string> names = asset.build(settings);
    ASSERT_EQ(names.size(), std::size(labels));
    for (const std::string& name : names) {
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_NE(name, "..");
    }
    EXPECT_EQ(names[0], "take_Regiona_b.wav");
    EXPECT_EQ(names[0], names[7]) << "equal outputs keep equal paths";
    EXPECT_NE(names[8], names[9]);

    settings.mExportRegionsSettings.mOptions = 0x11;
    names = asset.build(settings);
    EXPECT_EQ(names[0], "take_Region1.wav");
    EXPECT_EQ(names[1], "take_Region2.wav");
}

TEST(CMediaAssetProcessorTests, TheDestinationMustExist)
{
    SNamedAsset asset;
    CMediaAssetProcessSettings settings;
    settings.mDestFolder = CFolderX(asset.mLibrary.mFolder, CString("missing"));
    EXPECT_EQ(asset.mRecord->setupDestination(settings), kFolderXDoesNotExistError);
    settings.mDestFolderOption = 0;
    EXPECT_EQ(asset.mRecord->setupDestination(settings), kNoError);
    EXPECT_TRUE(asset.mRecord->mDestFolder == asset.mLibrary.mFolder);
}

TEST(CMediaAssetProcessorTests, AStereoFileBecomesWave441Sixteen)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", library.getPath("in.wav"), "synth",
                           "2", "sine", "440", "gain", "-6"}), 0);
    CMediaAsset* asset = library.addAsset({"in.wav"});
    ASSERT_NE(asset, nullptr);
    CFolderX output(library.mFolder, CString("out"));
    ASSERT_EQ(output.create(), kNoError);

    CMediaAssetProcessSettings settings;
    std::unique_ptr<CFileMediaInfo> format = sMakeOutputInfo(SOutputFormat{});
    settings.mFileMediaInfo = *format;
    settings.mDestFolder = output;
    settings.mDitheringOption = 'POW2';
    CMediaAssetProcessorAsset record(asset);
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('WAVE');
    ASSERT_NE(writeInfo, nullptr);
    ASSERT_EQ(record.setupOutputFormat(settings, *writeInfo), kNoError);
    record.boundCodecSettings(false);
    ASSERT_EQ(record.setupDestination(settings), kNoError);
    ASSERT_EQ(record.setupSplitFiles(settings), kNoError);
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*writeInfo, CData());
    TPtrArray<CMediaAssetProcessorItem*> items(true);
    CTimeInfo total(0.0f);
    record.buildOutputItems(settings, extensions, 0, 255, items, total);
    ASSERT_EQ(items.getCount(), 1u);

    SLogRecorder recorder;
    ASSERT_EQ(items[0]->buildProcessPipeline(settings, *writeInfo, *CQFMetadataRegistry::sGetShared()), kNoError);
    std::string tree;
    for (const std::string& line : SLogRecorder::getMessages())
        tree += line + "\n";
    EXPECT_NE(tree.find("Media Asset Processor - Process Pipeline(s):"), std::string::npos);
    EXPECT_NE(tree.find("Dithering Audio MPU"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Portion Audio MPU"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Mixer Audio MPU"), std::string::npos) << tree;
    EXPECT_EQ(sStepToEnd(*items[0]->mOutputUnit), kEndOfDataError);
    items[0]->tearDown();

    std::string path = std::string(output.getPath().getCString().getBytes()) + "/in.wav";
    auto info = [&path](const char* option) {
        std::string text;
        sRunProgram({"sox", "--i", option, path}, &text);
        return text.substr(0, text.find('\n'));
    };
    EXPECT_EQ(info("-r"), "44100");
    EXPECT_EQ(info("-b"), "16");
    EXPECT_EQ(info("-c"), "2");
    EXPECT_EQ(info("-s"), "88200");

    CFileMediaInfo read(nullptr);
    CMediaFileMetadata markup;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(CFileX(output, CString("in.wav"), 0), read, markup));
    ASSERT_EQ(read.getAudioTrackMediaInfoCount(), 1u);
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false), 44100.0f);
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(0)->getBitDepth(), 16);
    EXPECT_EQ(read.getAudioTrackMediaInfoAtIndex(0)->getChannelCount(), 2);
}

namespace {

// One asset from a file that sox makes, converted through the processor's steps.
struct SProcessorRun {
    SProcessorRun(const std::vector<std::string>& soxArguments, const SOutputFormat& format)
    {
        if (!sHasProgram("sox"))
            return;
        // The output options come before the file, the effects after it; no dither, so levels stay exact.
        auto effects = std::find_if(soxArguments.begin(), soxArguments.end(),
                                    [](const std::string& word) { return (word == "synth") || (word == "trim"); });
        // The null input takes the format too, or its default rate would be converted.
        std::vector<std::string> arguments{"sox", "-D"};
        arguments.insert(arguments.end(), soxArguments.begin(), effects);
        arguments.push_back("-n");
        arguments.insert(arguments.end(), soxArguments.begin(), effects);
        arguments.push_back(mLibrary.getPath("in.wav"));
        arguments.insert(arguments.end(), effects, soxArguments.end());
        if (sRunProgram(arguments) != 0)
            return;
        mAsset = mLibrary.addAsset({"in.wav"});
        mOutput = CFolderX(mLibrary.mFolder, CString("out"));
        mOutput.create();
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(format);
        mSettings.mFileMediaInfo = *info;
        mSettings.mDestFolder = mOutput;
        mWriteInfo = CMediaFileRegistry::getWriteFileInfoForID(format.mFileTypeID);
    }

    bool isReady() const { return (mAsset != nullptr) && (mWriteInfo != nullptr); }

    // Builds the item's pipeline and answers its logged tree.
    std::string build(bool analyze = false)
    {
        mRecord = std::make_unique<CMediaAssetProcessorAsset>(mAsset);
        EXPECT_EQ(mRecord->setupOutputFormat(mSettings, *mWriteInfo), kNoError);
        mRecord->boundCodecSettings(mSettings.mForceSampleRateEnabled);
        EXPECT_EQ(mRecord->setupDestination(mSettings), kNoError);
        EXPECT_EQ(mRecord->setupSplitFiles(mSettings), kNoError);
        TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*mWriteInfo, CData());
        CTimeInfo total(0.0f);
        mItems.removeAll();
        mRecord->buildOutputItems(mSettings, extensions, 0, 255, mItems, total);
        EXPECT_EQ(mItems.getCount(), 1u);
        SLogRecorder recorder;
        SError error = analyze ? mItems[0]->buildAnalysisChain(mSettings) :
                mItems[0]->buildProcessPipeline(mSettings, *mWriteInfo, *CQFMetadataRegistry::sGetShared());
        EXPECT_EQ(error, kNoError);
        std::string tree;
        for (const std::string& line : SLogRecorder::getMessages())
            tree += line + "\n";
        return tree;
    }

    SPipelineLibrary mLibrary;
    CMediaAsset* mAsset = nullptr;
    CFolderX mOutput;
    CMediaAssetProcessSettings mSettings;
    const CMediaFileWriteInfo* mWriteInfo = nullptr;
    std::unique_ptr<CMediaAssetProcessorAsset> mRecord;
    TPtrArray<CMediaAssetProcessorItem*> mItems{true};
};

bool sHas(const std::string& tree, const char* unit)
{
    return tree.find(unit) != std::string::npos;
}

} // namespace

TEST(CMediaAssetProcessorTests, PipelinesHoldOnlyTheUnitsTheItemNeeds)
{
    SOutputFormat mono;
    mono.mChannels = 1;
    SProcessorRun whole({"-r", "44100", "-c", "1", "synth", "1", "sine", "440"}, mono);
    if (!whole.isReady())
        GTEST_SKIP() << "sox is not installed";
    std::string tree = whole.build();
    for (const char* unit : {"Portion Audio MPU", "Fades Audio MPU", "ChannelRemapper", "Mixer Audio MPU",
                             "Audio Plugin"})
        EXPECT_FALSE(sHas(tree, unit)) << unit << "\n" << tree;

    SProcessorRun stereo({"-r", "44100", "-c", "2", "synth", "1", "sine", "440"}, mono);
    EXPECT_TRUE(sHas(stereo.build(), "Mixer Audio MPU"));

    SProcessorRun portion({"-r", "44100", "-c", "1", "synth", "1", "sine", "440"}, mono);
    portion.mSettings.mExportPortionOption = 1;
    portion.mSettings.mExportSpecifiedPortionSettings.mDuration = CTimeInfo(0.5f);
    tree = portion.build();
    EXPECT_TRUE(sHas(tree, "Portion Audio MPU") && sHas(tree, "Fades Audio MPU")) << tree;
}

TEST(CMediaAssetProcessorTests, NormalizingPutsOneGainUnitAheadOfTheDitherer)
{
    SProcessorRun run({"-r", "44100", "-c", "2", "-b", "24", "synth", "1", "sine", "440"}, SOutputFormat{});
    if (!run.isReady())
        GTEST_SKIP() << "sox is not installed";
    run.mSettings.mNormalizeEnabled = true;
    run.mSettings.mDitheringOption = 'POW2';
    std::string tree = run.build();
    size_t gain = tree.find("Audio Plugin: Gain");
    size_t ditherer = tree.find("Dithering Audio MPU: 24 => 16");
    ASSERT_NE(gain, std::string::npos) << tree;
    ASSERT_NE(ditherer, std::string::npos) << tree;
    EXPECT_EQ(tree.find("Audio Plugin: Gain", gain + 1), std::string::npos);
    // The tree runs from the input to the writer: the gain comes right before the ditherer, a converter at most
    // between them.
    ASSERT_LT(gain, ditherer);
    std::string between = tree.substr(gain, ditherer - 2 - gain);
    size_t units = 0;
    for (size_t at = between.find("\t\t"); at != std::string::npos; at = between.find("\t\t", at + 2))
        units += (between[at + 2] != '\t') && (between.compare(at + 2, 15, "Audio Converter") != 0);
    EXPECT_EQ(units, 0u) << tree;
    EXPECT_NE(run.mItems[0]->mGainPlugin, nullptr);

    SProcessorRun plain({"-r", "44100", "-c", "2", "-b", "24", "synth", "1", "sine", "440"}, SOutputFormat{});
    plain.mSettings.mNormalizeEnabled = true;
    tree = plain.build();
    EXPECT_TRUE(sHas(tree, "Audio Plugin: Gain")) << tree;
    EXPECT_FALSE(sHas(tree, "Dithering")) << tree;
}

TEST(CMediaAssetProcessorTests, NoDithererBelowItsRates)
{
    SOutputFormat low;
    low.mSampleRate = 32000.0f;
    SProcessorRun run({"-r", "32000", "-c", "2", "-b", "24", "synth", "1", "sine", "440"}, low);
    if (!run.isReady())
        GTEST_SKIP() << "sox is not installed";
    run.mSettings.mDitheringOption = 'POW2';
    EXPECT_FALSE(sHas(run.build(), "Dithering")) << "no ditherer at 32000 Hz";
}

TEST(CMediaAssetProcessorTests, AForcedRateGoesToTheTrackOrToTheInput)
{
    SProcessorRun run({"-r", "44100", "-c", "1", "synth", "1", "sine", "440"}, SOutputFormat{});
    if (!run.isReady())
        GTEST_SKIP() << "sox is not installed";
    run.mSettings.mForceSampleRateEnabled = true;
    run.mSettings.mForceSampleRateSampleRate = 48000.0f;
    run.mSettings.mForceSampleRateOption = 1;
    run.build();
    EXPECT_EQ(run.mRecord->mOutputTrack->getSampleRate(false), 48000.0f);
    EXPECT_EQ(run.mRecord->mOutputSampleRate, 44100.0f);
    run.mSettings.mForceSampleRateOption = 0;
    run.build();
    EXPECT_EQ(run.mRecord->mOutputTrack->getSampleRate(false), 44100.0f);
}

TEST(CMediaAssetProcessorTests, UnsupportedFormatsAreBoundedOrRefused)
{
    SOutputFormat adpcm;
    adpcm.mCodecID = 0x6D730011;
    adpcm.mBits = 4;
    adpcm.mSampleRate = 192000.0f;
    SProcessorRun run({"-r", "44100", "-c", "1", "synth", "1", "sine", "440"}, adpcm);
    if (!run.isReady())
        GTEST_SKIP() << "sox is not installed";
    const SUInt32Pref bound("converterAutoBoundOutputFormat", 1);
    CMediaAssetProcessorAsset record(run.mAsset);
    CPreferences::set(bound, 1);
    EXPECT_EQ(record.setupOutputFormat(run.mSettings, *run.mWriteInfo), kNoError);
    EXPECT_LT(record.mOutputTrack->getSampleRate(false), 192000.0f);
    CPreferences::set(bound, 0);
    EXPECT_EQ(record.setupOutputFormat(run.mSettings, *run.mWriteInfo), kProcessorFormatNotSupportedError);
    CPreferences::remove(bound);
}

TEST(CMediaAssetProcessorTests, AnotherChannelOrderOfTheSettingsGetsTheRemapper)
{
    struct SCase {
        UInt16 mSettingsMap;
        bool mRemaps;
        // Which input channel (counting from 1) each output channel carries.
        std::vector<int> mOrder;
    };
    for (const SCase& row : {SCase{0x0406, true, {3, 1, 2, 5, 6, 4}}, SCase{0x0106, false, {1, 2, 3, 4, 5, 6}}}) {
        SOutputFormat format;
        format.mChannels = row.mSettingsMap;
        // sox writes six channels with the 5.1 mask; channel k holds k / 20.
        SProcessorRun run({"-r", "44100", "-c", "6", "trim", "0", "0.5", "dcshift", "0.5", "remix", "1v0.1",
                           "2v0.2", "3v0.3", "4v0.4", "5v0.5", "6v0.6"}, format);
        if (!run.isReady())
            GTEST_SKIP() << "sox is not installed";
        ASSERT_EQ(run.mAsset->getAudioChannelMap(-1), 0x0106);
        std::string tree = run.build();
        EXPECT_EQ(sHas(tree, "ChannelRemapper Audio MPU (5.1 - L R C LFE Ls Rs to 5.1 - C L R Ls Rs LFE)"),
                  row.mRemaps) << tree;
        EXPECT_FALSE(sHas(tree, "Mixer Audio MPU")) << tree;
        EXPECT_EQ(sStepToEnd(*run.mItems[0]->mOutputUnit), kEndOfDataError);
        run.mItems[0]->tearDown();

        std::string frame;
        ASSERT_EQ(sRunProgram({"sox", std::string(run.mOutput.getPath().getCString().getBytes()) + "/in.wav", "-t",
                               "s16", "-", "trim", "0", "1s"}, &frame), 0);
        ASSERT_EQ(frame.size(), 12u);
        for (size_t channel = 0; channel < 6; channel++) {
            auto sample = (SInt16) ((UInt8) frame[2 * channel] | ((UInt8) frame[2 * channel + 1] << 8));
            EXPECT_NEAR(sample, row.mOrder[channel] * 32768 / 20, 2) << channel;
        }
    }
}

TEST(CMediaAssetProcessorTests, ACDTrackFailsAtSetUpAndRemovesNothing)
{
    SPipelineLibrary library;
    // No files: a track of an audio CD, which has no reader here.
    CMediaAssetProcessorAsset record(new CMediaAsset(library.mLibrary.get()));
    ASSERT_TRUE(record.mIsCDTrack);
    CMediaAssetProcessSettings settings;
    std::unique_ptr<CFileMediaInfo> format = sMakeOutputInfo(SOutputFormat{});
    settings.mFileMediaInfo = *format;
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('WAVE');
    ASSERT_NE(writeInfo, nullptr);
    ASSERT_EQ(record.setupOutputFormat(settings, *writeInfo), kNoError);
    ASSERT_EQ(sRunProgram({"touch", library.getPath("Track 1.wav")}), 0);

    CMediaAssetProcessorItem item(&record);
    item.mOutputs.setFolder(library.mFolder);
    item.mOutputs.addFileWriterFileInfo()->addFileName(CString("Track 1.wav"));
    EXPECT_EQ(item.buildProcessPipeline(settings, *writeInfo, *CQFMetadataRegistry::sGetShared()),
              makeError('CDMa', 2));
    EXPECT_EQ(item.mOutputUnit, nullptr);
    EXPECT_TRUE(library.getFile("Track 1.wav").doesExist()) << "nothing is removed before the set-up can run";
    EXPECT_EQ(item.buildAnalysisChain(settings), makeError('CDMa', 2));
}

TEST(CMediaAssetProcessorTests, TheAnalysisMeasuresAllChannels)
{
    SProcessorRun run({"-r", "44100", "-c", "2", "trim", "0", "1", "dcshift", "0.5"},
                      SOutputFormat{});
    if (!run.isReady())
        GTEST_SKIP() << "sox is not installed";
    run.mSettings.mNormalizeEnabled = true;
    EXPECT_TRUE(sHas(run.build(true), "Asset Analysis Chain:"));
    CMediaAssetProcessorItem& item = *run.mItems[0];
    SMPUReadInfo info;
    SError error;
    while ((error = item.analyzeBlock(info)) == kNoError) {}
    EXPECT_EQ(error, kEndOfDataError);
    EXPECT_NEAR(item.mPeakLevel, 0.5f, 1e-4);
    EXPECT_NEAR(item.mRMSLevel, 0.5f, 1e-4);
}

TEST(CMediaAssetProcessorTests, TheCommentCarriesTheProcessingInformation)
{
    SProcessorRun run({"-r", "44100", "-c", "2", "synth", "1", "sine", "440"}, SOutputFormat{});
    if (!run.isReady() || (sRunProgram({"python3", "--version"}) != 0))
        GTEST_SKIP() << "sox or python3 is not installed";
    const SUInt32Pref info("converterProcessingInfoInFinderCommen", 0);
    CPreferences::set(info, 1);
    run.mSettings.mMetadataSource.setString('FlFC', CString("asset note"));
    run.build();
    EXPECT_EQ(sStepToEnd(*run.mItems[0]->mOutputUnit), kEndOfDataError);
    run.mItems[0]->tearDown();
    CPreferences::remove(info);

    std::string comment;
    std::string path = std::string(run.mOutput.getPath().getCString().getBytes()) + "/in.wav";
    ASSERT_EQ(sRunProgram({"python3", "-c",
                           "import os, sys; print(os.getxattr(sys.argv[1], 'user.xdg.comment').decode())", path},
                          &comment), 0);
    EXPECT_EQ(comment.rfind("asset note - ", 0), 0u) << comment;
    EXPECT_NE(comment.find("WAVE"), std::string::npos) << comment;
}

TEST(CMediaAssetProcessorTests, RetainedStructureMirrorsTheLibrariesTopDown)
{
    SNamedAsset asset;
    CFolderX destination(asset.mLibrary.mFolder, CString("mirror"));
    ASSERT_EQ(destination.create(), kNoError);
    CMediaAssetProcessSettings settings;
    settings.mDestFolder = destination;
    settings.mRetainStructure = true;
    ASSERT_EQ(asset.mRecord->setupDestination(settings), kNoError);
    EXPECT_EQ(asset.mRecord->retainStructure(settings), kNoError);
    CFolderX expected(destination, asset.mLibrary.mFolder.getName());
    EXPECT_TRUE(expected.doesExist());
    EXPECT_TRUE(asset.mRecord->mDestFolder == expected);

    settings.mRetainStructure = false;
    ASSERT_EQ(asset.mRecord->setupDestination(settings), kNoError);
    EXPECT_EQ(asset.mRecord->retainStructure(settings), kNoError);
    EXPECT_TRUE(asset.mRecord->mDestFolder == destination);
}

TEST(CMediaAssetProcessorTests, NamesFromOutsideLandDirectlyInTheFolder)
{
    CString accents;
    for (int count = 0; count < 300; count++)
        accents += CString("\xC3\xA9");
    // The pair straddles the 25 characters that the short limit keeps.
    CString emoji = CString("xxxxxxxxxxxxxxxxxxxxxxxx") + CString("\xF0\x9F\x98\x80") + CString("tail");
    const CString labels[] = {CString("a/b"), CString("../../x"), CString(".."), CString("."), CString("x\x01y"),
                              CString(".hidden"), CString("..."), accents, emoji, CString("a_b"), CString("A"),
                              CString("a")};
    for (UInt32 limit : {0u, 1u}) {
        SOutputFormat mono;
        mono.mChannels = 1;
        SProcessorRun run({"-r", "44100", "-c", "1", "synth", "0.5", "sine", "440"}, mono);
        if (!run.isReady())
            GTEST_SKIP() << "sox is not installed";
        for (const CString& label : labels) {
            auto* region = new CRegion;
            region->mName = label;
            region->mStartTime = CTimeInfo(0.1f);
            region->mDuration = CTimeInfo(0.1f);
            run.mAsset->getMediaFileMetadata().addRegion(region);
        }
        run.mSettings.mExportPortionOption = 2;
        run.mSettings.mExportRegionsSettings.mIncludeOriginalFilename = false;
        run.mSettings.mExportRegionsSettings.mText = CString();
        run.mSettings.mExportRegionsSettings.mOptions = 0x01;
        run.mSettings.mLimitFilenameLength = limit == 1;

        // Building the items leaves a file of one of their names alone.
        CFileX existing(run.mOutput, CString("a_b.wav"), 0);
        ASSERT_EQ(existing.open(5), kNoError);
        ASSERT_EQ(existing.writeData(CData("keep", 4)), kNoError);
        existing.close();
        CMediaAssetProcessorAsset record(run.mAsset);
        ASSERT_EQ(record.setupOutputFormat(run.mSettings, *run.mWriteInfo), kNoError);
        ASSERT_EQ(record.setupDestination(run.mSettings), kNoError);
        ASSERT_EQ(record.setupSplitFiles(run.mSettings), kNoError);
        TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*run.mWriteInfo, CData());
        TPtrArray<CMediaAssetProcessorItem*> items(true);
        CTimeInfo total(0.0f);
        record.buildOutputItems(run.mSettings, extensions, 0, limit ? 31 : 255, items, total);
        ASSERT_EQ(items.getCount(), std::size(labels));
        EXPECT_EQ(existing.getSize(), 4u);
        EXPECT_EQ(sText(items[0]->mOutputs.getFileNames()), sText(items[9]->mOutputs.getFileNames()));

        std::set<std::string> expected;
        for (CMediaAssetProcessorItem* item : items) {
            ASSERT_EQ(item->buildProcessPipeline(run.mSettings, *run.mWriteInfo, *CQFMetadataRegistry::sGetShared()),
                      kNoError);
            EXPECT_EQ(sStepToEnd(*item->mOutputUnit), kEndOfDataError);
            item->tearDown();
            expected.insert(sText(item->mOutputs.getFileNames()));
        }

        std::set<std::string> found;
        DIR* folder = opendir(run.mOutput.getPath().getCString().getBytes());
        ASSERT_NE(folder, nullptr);
        for (dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
            std::string name = entry->d_name;
            if ((name == ".") || (name == ".."))
                continue;
            EXPECT_EQ(entry->d_type, DT_REG) << name;
            EXPECT_LE(name.size(), 255u) << name;
            found.insert(name);
        }
        closedir(folder);
        EXPECT_EQ(found, expected);
        // "a/b" and "a_b" share one name, "A" and "a" do not.
        EXPECT_EQ(found.size(), std::size(labels) - 1);
        if (limit == 1)
            EXPECT_TRUE(found.count("xxxxxxxxxxxxxxxxxxxxxxxx.wav")) << "the pair is dropped whole";
        else
            EXPECT_TRUE(found.count(sText(CString("a_b.wav"))));
    }
}

TEST(CMediaAssetProcessorTests, RegistryTextsLandDirectlyInTheFolder)
{
    SOutputFormat mono;
    mono.mChannels = 1;
    SProcessorRun run({"-r", "44100", "-c", "1", "synth", "0.2", "sine", "440"}, mono);
    if (!run.isReady())
        GTEST_SKIP() << "sox is not installed";
    TPtrArray<CNamingOption*> options(true);
    auto* option = new CNamingOption;
    TPtrArray<CNamingOptionItem*> items(true);
    auto* text = new CNamingOptionItem;
    text->setTypeID(CNamingOptionItem::kTypeText);
    text->setText(CString("../../x"));
    auto* comment = new CNamingOptionItem;
    comment->setTypeID('FlFC');
    items.add(text);
    items.add(comment);
    option->setItems(items);
    options.add(option);
    CNamingOptionsRegistry::setNamingOptions(options);
    run.mAsset->setString('FlFC', CString("a/b"));
    run.mSettings.mNamingOption = 4;
    run.build();
    EXPECT_EQ(sStepToEnd(*run.mItems[0]->mOutputUnit), kEndOfDataError);
    run.mItems[0]->tearDown();
    EXPECT_TRUE(CFileX(run.mOutput, CString("_._.._x_a_b.wav"), 0).doesExist())
            << sText(run.mItems[0]->mOutputs.getFileNames());
}
