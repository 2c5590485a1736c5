/*
 * Takes audio assets through output naming, portion cutting, format setup and conversion, and
 * compares what comes out with fixed expectations. SNamedAsset only describes a file and stops at
 * the built items and their names; SProcessorRun has sox make a real file and builds the item's
 * pipeline, which the test then steps to its end and tears down. A record is set up in one order:
 * output format, destination, split files, and then the output items, from which a pipeline is
 * built. Finished files are judged by outside tools, by the project's own readers or by both.
 * Preferences and the naming options are reached through static calls and so are shared between
 * tests.
 */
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
#include "CWAVEMediaFileSettings.h"
#include "SLeakCheckPause.h"
#include "SPipelineFixtures.h"
#include "SLogRecorder.h"
#include "SSurroundTones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>


namespace {

// The bytes are copied, so the result stays valid after the CString and whatever getCString
// returns are gone. This matters for calls such as sText(item->mOutputs.getFileNames()), whose
// text is kept in sets and vectors.
std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// The strings are made with new and nothing here deletes them; releasing them is left to the
// array, which is made with true like the other arrays in these tests that receive new objects.
TPtrArray<CString*> sStrings(std::initializer_list<const char*> texts)
{
    TPtrArray<CString*> strings(true);
    for (const char* text : texts)
        strings.add(new CString(text));
    return strings;
}

// An asset of one file that need not exist: naming reads only its description.
struct SNamedAsset {
    // The defaults describe a mono, 16-bit, 44100 Hz AIFF of 10 seconds, and the expected names
    // and portions of the tests count on them. The record gets its destination folder directly,
    // because build() never calls setupDestination.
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
        // The split files are set up before the items are built, since the outputs of an item
        // depend on them. The check is an EXPECT because a gtest ASSERT can only be used in a
        // function that returns void.
        EXPECT_EQ(mRecord->setupSplitFiles(settings), kNoError);
        // The extension is fixed, so a source named take.aif gives take.wav unless the naming
        // option or the split mode decides otherwise.
        TPtrArray<CString*> extensions = sStrings({"wav"});
        CTimeInfo total(0.0f);
        // Emptying the items first lets one asset be built several times with other settings or
        // limits, without the names of an earlier call turning up in the answer.
        mItems.removeAll();
        mRecord->buildOutputItems(settings, extensions, splitMode, maxLength, mItems, total);
        std::vector<std::string> names;
        // An item may have several outputs, as a stereo asset split into channels does, so the
        // names are flattened item by item and, within an item, output by output. Tests index the
        // result by that order.
        for (CMediaAssetProcessorItem* item : mItems)
            for (UInt32 index = 0; index < item->mOutputs.getFileWriterFileInfoCount(); index++)
                names.push_back(sText(item->mOutputs.getFileWriterFileInfoAtIndex(index)->getFileName()));
        return names;
    }

    // The order of the members matters: they are destroyed in reverse, so the items go before the
    // record they were built from, and the record before the library that holds its asset.
    SPipelineLibrary mLibrary;
    CMediaAsset* mAsset;
    std::unique_ptr<CMediaAssetProcessorAsset> mRecord;
    TPtrArray<CMediaAssetProcessorItem*> mItems{true};
};

// Leaves exactly one option in the registry, made of two parts. The first part keeps its default
// type and yields the source's base name, the second is the fixed text; joined by an underscore
// they turn take.aif into take_mine.wav.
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
    // Options 1 to 3 are built in: base name with the new extension, whole source name with the
    // new extension, and source name unchanged. Registry options count from 4, so with one option
    // registered 4 is valid and 5 is out of range. Both 0 and 5 log an error and fall back to the
    // name that option 1 gives.
    const SCase cases[] = {{0, "take.wav", true}, {1, "take.wav", false}, {2, "take.aif.wav", false},
                           {3, "take.aif", false}, {4, "take_mine.wav", false}, {5, "take.wav", true}};
    for (const SCase& each : cases) {
        SNamedAsset asset;
        CMediaAssetProcessSettings settings;
        settings.mNamingOption = each.mOption;
        // The recorder has to exist before build() runs, as the error is logged there, and it
        // stays alive until the count below has been taken.
        SLogRecorder recorder;
        EXPECT_EQ(asset.build(settings), std::vector<std::string>{each.mName}) << each.mOption;
        EXPECT_EQ(SLogRecorder::countErrors("invalid Naming Option") > 0, each.mLogsInvalid) << each.mOption;
    }
}

// The base has 36 characters. Under the limit of 31 it keeps a to y, 25 characters, and with
// ".wav" the name comes to 29, so the limit is not filled up. Under 255 the whole base stays. The
// second build also shows that the first did not shorten the asset's own name.
TEST(CMediaAssetProcessorTests, TheShortLimitKeepsTwentyFiveCharactersOfTheBase)
{
    SNamedAsset asset("abcdefghijklmnopqrstuvwxyz0123456789.aif");
    CMediaAssetProcessSettings settings;
    EXPECT_EQ(asset.build(settings, 31), std::vector<std::string>{"abcdefghijklmnopqrstuvwxy.wav"});
    EXPECT_EQ(asset.build(settings, 255), std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz0123456789.wav"});
}

TEST(CMediaAssetProcessorTests, SplitNamingModesNameTheChannels)
{
    // The channel labels are fetched from the registry instead of being written out, so the test
    // fixes how a label is placed in the name and not what the label is.
    const CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet(2);
    ASSERT_NE(set, nullptr);
    std::string left = sText(CSplitAudioFileRegistry::getExtensionAtIndex(*set, 0));
    std::string right = sText(CSplitAudioFileRegistry::getExtensionAtIndex(*set, 1));
    const std::vector<std::string> expected[] = {{"take." + left, "take." + right},
                                                 {"take." + left + ".wav", "take." + right + ".wav"},
                                                 {"take_" + left + ".wav", "take_" + right + ".wav"}};
    // Mode 0 uses the label as the extension, mode 1 puts it before the extension after a dot, and
    // mode 2 does the same after an underscore. The mode is an argument of buildOutputItems and
    // not part of the settings.
    for (UInt32 mode = 0; mode < 3; mode++) {
        SNamedAsset asset("take.aif", 10.0f, 2);
        CMediaAssetProcessSettings settings;
        settings.mSplitAudioFileOption = 1;
        EXPECT_EQ(asset.build(settings, 255, mode), expected[mode]) << mode;
    }

    // No split set exists for this channel value, so the set-up is refused before a name is built.
    // setupSplitFiles is called directly here because build() expects it to succeed.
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
    // Option 1 takes the portion from the beginning, 2 from the end and 3 from mStart. For 4 s the
    // end portion starts at 10 - 4 = 6. From the start at 8 only 2 s would be left, so the start
    // moves back to 6 and the duration is kept. A wish for 30 s becomes the whole asset, start 0
    // and duration 10, under each option.
    for (const SCase& each : cases) {
        SNamedAsset asset;
        CMediaAssetProcessSettings settings;
        settings.mExportPortionOption = 1;
        settings.mExportSpecifiedPortionSettings.mOptions = each.mOptions;
        settings.mExportSpecifiedPortionSettings.mDuration = CTimeInfo(each.mDuration);
        settings.mExportSpecifiedPortionSettings.mStart = CTimeInfo(8.0f);
        // The fade in is longer than every portion in the table, so it is cut each time: to 4 s
        // for the short portions and to 10 s for the whole asset.
        settings.mExportSpecifiedPortionSettings.mFadeInDur = CTimeInfo(12.0f);
        asset.build(settings);
        ASSERT_EQ(asset.mItems.getCount(), 1u);
        const CMediaAssetProcessorItem& item = *asset.mItems[0];
        // Exact comparison of floating-point seconds works here because all the values are small
        // whole numbers, which Float32 holds exactly.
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
    // The checks below use positions in this list: 0 and 7 have to end up equal, 8 and 9 have to
    // stay different. New labels belong at the end.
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
    // With 0x01 the region's own name follows the word Region. The slash of "a/b" becomes an
    // underscore, which gives take_Regiona_b.wav.
    settings.mExportRegionsSettings.mOptions = 0x01;
    std::vector<std::string> names = asset.build(settings);
    ASSERT_EQ(names.size(), std::size(labels));
    for (const std::string& name : names) {
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_NE(name, "..");
    }
    EXPECT_EQ(names[0], "take_Regiona_b.wav");
    // "a/b" and "a_b" give the same text once the slash is replaced, and no number is added to
    // tell them apart. Names that differ only in case are left as they are.
    EXPECT_EQ(names[0], names[7]) << "equal outputs keep equal paths";
    EXPECT_NE(names[8], names[9]);

    // Adding 0x10 puts the region's number, counted from 1, where its name stood, so the labels no
    // longer influence the result.
    settings.mExportRegionsSettings.mOptions = 0x11;
    names = asset.build(settings);
    EXPECT_EQ(names[0], "take_Region1.wav");
    EXPECT_EQ(names[1], "take_Region2.wav");
}

TEST(CMediaAssetProcessorTests, TheDestinationMustExist)
{
    SNamedAsset asset;
    CMediaAssetProcessSettings settings;
    // By default the destination comes from the settings, and a folder that is not there is an
    // error; it is not created. With option 0 further down the same missing folder is ignored and
    // the source's own folder is used.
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
    // The source differs from the output in rate and depth but not in channel count or length.
    // That is why the tree below must show a ditherer and neither a portion unit nor a mixer.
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
    // The argument says whether a sample rate is forced; SProcessorRun passes
    // mForceSampleRateEnabled in this place.
    record.boundCodecSettings(false);
    ASSERT_EQ(record.setupDestination(settings), kNoError);
    ASSERT_EQ(record.setupSplitFiles(settings), kNoError);
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*writeInfo, CData());
    TPtrArray<CMediaAssetProcessorItem*> items(true);
    CTimeInfo total(0.0f);
    record.buildOutputItems(settings, extensions, 0, 255, items, total);
    ASSERT_EQ(items.getCount(), 1u);

    // Recording begins only now, so the messages hold the tree of the pipeline and not what the
    // set-up calls above may have logged.
    SLogRecorder recorder;
    ASSERT_EQ(items[0]->buildProcessPipeline(settings, *writeInfo, *CQFMetadataRegistry::sGetShared()), kNoError);
    std::string tree;
    for (const std::string& line : SLogRecorder::getMessages())
        tree += line + "\n";
    EXPECT_NE(tree.find("Media Asset Processor - Process Pipeline(s):"), std::string::npos);
    EXPECT_NE(tree.find("Dithering Audio MPU"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Portion Audio MPU"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Mixer Audio MPU"), std::string::npos) << tree;
    // Reaching the end of the data is the normal finish, so kEndOfDataError means success and
    // kNoError would not. The file is inspected only after tearDown, here as in the other tests
    // that read an output.
    EXPECT_EQ(sStepToEnd(*items[0]->mOutputUnit), kEndOfDataError);
    items[0]->tearDown();

    std::string path = std::string(output.getPath().getCString().getBytes()) + "/in.wav";
    // sox --i prints the one property that the option asks for. The exit status is not looked at,
    // because a failed call leaves a text that does not match the expected number.
    auto info = [&path](const char* option) {
        std::string text;
        sRunProgram({"sox", "--i", option, path}, &text);
        return text.substr(0, text.find('\n'));
    };
    EXPECT_EQ(info("-r"), "44100");
    EXPECT_EQ(info("-b"), "16");
    EXPECT_EQ(info("-c"), "2");
    // Two seconds at 44100 Hz are 88200 frames, so the rate conversion may neither lose frames at
    // the end nor append any.
    EXPECT_EQ(info("-s"), "88200");

    // The same file is identified once more by the project's own reader, so that writer and reader
    // are compared with each other and not only with sox.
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
    // Without sox, or when sox fails, the constructor returns early and mAsset stays null. A
    // constructor cannot report this to gtest as a skip, so tests ask isReady() before they use
    // the run.
    SProcessorRun(const std::vector<std::string>& soxArguments, const SOutputFormat& format)
    {
        if (!sHasProgram("sox"))
            return;
        // The output options come before the file, the effects after it; no dither, so levels stay exact.
        auto effects = std::find_if(soxArguments.begin(), soxArguments.end(),
                                    [](const std::string& word) { return (word == "synth") || (word == "trim"); });
        // The null input takes the format too, or its default rate would be converted.
        std::vector<std::string> arguments{"sox", "-D"};
        // The words before the first effect are used twice. For "-r 44100 -c 1 synth 1 sine 440"
        // the command is "sox -D -r 44100 -c 1 -n -r 44100 -c 1 in.wav synth 1 sine 440". Only
        // synth and trim are recognized as the start of the effects, so a list that begins with
        // another effect would have it taken for a format option.
        arguments.insert(arguments.end(), soxArguments.begin(), effects);
        arguments.push_back("-n");
        arguments.insert(arguments.end(), soxArguments.begin(), effects);
        arguments.push_back(mLibrary.getPath("in.wav"));
        arguments.insert(arguments.end(), effects, soxArguments.end());
        if (sRunProgram(arguments) != 0)
            return;
        prepare("in.wav", format);
    }

    // The asset becomes the file of the library's folder, to be converted into the format (of the file settings,
    // when given) in the folder "out".
    void prepare(const std::string& name, const SOutputFormat& format, const CData& fileSettings = CData())
    {
        // May be called again on the same run to convert another file or into another format:
        // asset, format and write info are replaced, while the other settings a test has made
        // stay. The named file must already be in the library's folder.
        mAsset = mLibrary.addAsset({name});
        mOutput = CFolderX(mLibrary.mFolder, CString("out"));
        // On a second call the folder is there already and still holds the earlier output.
        if (!mOutput.doesExist())
            mOutput.create();
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(format);
        info->setFileSettings(fileSettings);
        mSettings.mFileMediaInfo = *info;
        mSettings.mDestFolder = mOutput;
        mWriteInfo = CMediaFileRegistry::getWriteFileInfoForID(format.mFileTypeID);
    }

    // Covers both ways a run can be unusable: no asset was made, or the file type has no writer
    // registered.
    bool isReady() const { return (mAsset != nullptr) && (mWriteInfo != nullptr); }

    // Builds the item's pipeline and answers its logged tree.
    std::string build(bool analyze = false)
    {
        mRecord = std::make_unique<CMediaAssetProcessorAsset>(mAsset);
        // These checks are EXPECT because the function returns a value, so a failing step is
        // reported and the next ones still run. A fresh record is made for each build, which lets
        // a test change mSettings and build again.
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
        // Both chains start from the same item and log their tree in the same way. The analysis
        // chain needs only the settings, as it measures levels and writes no file.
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
    // Tests change these after construction and before build(), which is the call that reads them.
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
    // Source and output agree in rate and channel count and the whole file is wanted, so none of
    // the listed units has work to do. The two runs that follow change one thing each: a stereo
    // source needs the mixer, and a portion of 0.5 s needs the portion unit and its fades.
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
    // Searching again from one character after the first hit proves that there is only one gain
    // unit.
    EXPECT_EQ(tree.find("Audio Plugin: Gain", gain + 1), std::string::npos);
    // The tree runs from the input to the writer: the gain comes right before the ditherer, a converter at most
    // between them.
    ASSERT_LT(gain, ditherer);
    // The two characters before the ditherer's name are its indentation. They are left out so that
    // the ditherer is not counted as a unit between the two.
    std::string between = tree.substr(gain, ditherer - 2 - gain);
    size_t units = 0;
    // Two tabs followed by anything but a third tab start the line of a unit. Each such line
    // counts unless it begins with "Audio Converter", whose 15 characters are compared.
    for (size_t at = between.find("\t\t"); at != std::string::npos; at = between.find("\t\t", at + 2))
        units += (between[at + 2] != '\t') && (between.compare(at + 2, 15, "Audio Converter") != 0);
    EXPECT_EQ(units, 0u) << tree;
    EXPECT_NE(run.mItems[0]->mGainPlugin, nullptr);

    // Without a dithering option the gain unit is still there, so normalizing does not depend on
    // the ditherer, and going from 24 to 16 bits alone does not bring a ditherer in.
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
    // The depth still falls from 24 to 16 bits and the option is set, just as in the test before.
    // Only the rate differs, so the rate is what keeps the ditherer out.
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
    // With option 1 the output track carries the forced 48000 Hz, while mOutputSampleRate keeps
    // the 44100 Hz of the chosen format. With option 0 the track stays at 44100 Hz.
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
    // With the preference on, a rate the codec cannot take is lowered and the set-up succeeds;
    // with it off, the same settings are refused. The test asks only for a rate below 192000 Hz,
    // so it does not depend on the codec's exact limit.
    CPreferences::set(bound, 1);
    EXPECT_EQ(record.setupOutputFormat(run.mSettings, *run.mWriteInfo), kNoError);
    EXPECT_LT(record.mOutputTrack->getSampleRate(false), 192000.0f);
    CPreferences::set(bound, 0);
    EXPECT_EQ(record.setupOutputFormat(run.mSettings, *run.mWriteInfo), kProcessorFormatNotSupportedError);
    // Removing the value brings the default back for later tests. The checks in between are
    // EXPECT, which do not return, so this line is reached even when one of them fails.
    CPreferences::remove(bound);
}

// A WAVE holds six channels in the order of its 5.1 mask whatever the settings say.
TEST(CMediaAssetProcessorTests, AnotherChannelOrderOfTheSettingsGetsTheRemapper)
{
    struct SCase {
        UInt32 mFileTypeID;
        UInt16 mSettingsMap;
        bool mRemaps;
        // Which input channel (counting from 1) each output channel carries.
        std::vector<int> mOrder;
    };
    // The source order is L R C LFE Ls Rs. For C L R Ls Rs LFE the outputs take inputs 3, 1, 2, 5,
    // 6 and 4. The second row asks for the order the source already has, and the third for another
    // order in a WAVE; neither gets a remapper.
    for (const SCase& row : {SCase{'AIFF', 0x0406, true, {3, 1, 2, 5, 6, 4}},
                             SCase{'AIFF', 0x0106, false, {1, 2, 3, 4, 5, 6}},
                             SCase{'WAVE', 0x0406, false, {1, 2, 3, 4, 5, 6}}}) {
        SOutputFormat format;
        format.mFileTypeID = row.mFileTypeID;
        // The field takes a channel map with an order, such as 0x0406, where other tests put a
        // plain count such as 2.
        format.mChannels = row.mSettingsMap;
        // sox writes six channels with the 5.1 mask; channel k holds k / 20.
        SProcessorRun run({"-r", "44100", "-c", "6", "trim", "0", "0.5", "dcshift", "0.5", "remix", "1v0.1",
                           "2v0.2", "3v0.3", "4v0.4", "5v0.5", "6v0.6"}, format);
        if (!run.isReady())
            GTEST_SKIP() << "sox is not installed";
        // The expected orders hold only if the source was recognized with this map, so the test
        // stops here when it was not.
        ASSERT_EQ(run.mAsset->getAudioChannelMap(-1), 0x0106);
        std::string tree = run.build();
        EXPECT_EQ(sHas(tree, "ChannelRemapper Audio MPU (5.1 - L R C LFE Ls Rs to 5.1 - C L R Ls Rs LFE)"),
                  row.mRemaps) << tree;
        EXPECT_FALSE(sHas(tree, "Mixer Audio MPU")) << tree;
        EXPECT_EQ(sStepToEnd(*run.mItems[0]->mOutputUnit), kEndOfDataError);
        run.mItems[0]->tearDown();

        std::string frame;
        // Each channel holds one constant level, so a single frame tells which input it carries.
        // Six channels of two bytes make the 12 bytes checked below.
        ASSERT_EQ(sRunProgram({"sox", sText(run.mOutput.getPath()) + "/" + sText(run.mItems[0]->mOutputNames),
                               "-t", "s16", "-", "trim", "0", "1s"}, &frame), 0);
        ASSERT_EQ(frame.size(), 12u);
        for (size_t channel = 0; channel < 6; channel++) {
            // The bytes are joined low byte first and go through UInt8, because a negative char
            // would otherwise set the upper bits. Input 3 holds 0.5 * 0.3 = 0.15, so it is
            // expected near 3 * 32768 / 20 = 4915; the tolerance of 2 covers rounding.
            auto sample = (SInt16) ((UInt8) frame[2 * channel] | ((UInt8) frame[2 * channel + 1] << 8));
            EXPECT_NEAR(sample, row.mOrder[channel] * 32768 / 20, 2) << channel;
        }
    }
}

TEST(CMediaAssetProcessorTests, ACDTrackWithoutADiscFailsAtSetUpAndRemovesNothing)
{
    SPipelineLibrary library;
    // No files: a track of an audio CD, with no disc in the drive.
    auto* asset = new CMediaAsset(library.mLibrary.get());
    // The two fields are set before the record is made, because the record decides in its
    // constructor whether the asset is a CD track.
    asset->setUInt16('DBtr', 1);
    asset->setUInt16('DBin', 1);
    CMediaAssetProcessorAsset record(asset);
    ASSERT_TRUE(record.mIsCDTrack);
    CMediaAssetProcessSettings settings;
    std::unique_ptr<CFileMediaInfo> format = sMakeOutputInfo(SOutputFormat{});
    settings.mFileMediaInfo = *format;
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('WAVE');
    ASSERT_NE(writeInfo, nullptr);
    ASSERT_EQ(record.setupOutputFormat(settings, *writeInfo), kNoError);
    // An empty file takes the place where the item would write. If the set-up cleared the way for
    // the output before it found the disc missing, this file would be gone.
    ASSERT_EQ(sRunProgram({"touch", library.getPath("Track 1.wav")}), 0);

    // The item is put together by hand and not by buildOutputItems, so that its one output is
    // exactly the file that already exists.
    CMediaAssetProcessorItem item(&record);
    item.mOutputs.setFolder(library.mFolder);
    item.mOutputs.addFileWriterFileInfo()->addFileName(CString("Track 1.wav"));
    EXPECT_EQ(item.prepareProcess(settings), makeError('CDMa', 2));
    EXPECT_EQ(item.mOutputUnit, nullptr);
    EXPECT_TRUE(library.getFile("Track 1.wav").doesExist()) << "nothing is removed before the set-up can run";
    EXPECT_EQ(item.buildAnalysisChain(settings), makeError('CDMa', 2));
}

TEST(CMediaAssetProcessorTests, TheAnalysisMeasuresAllChannels)
{
    // Silence shifted by 0.5 is a constant level in both channels, the one signal whose peak and
    // RMS are equal. Adding the channels up instead of averaging them would give more than 0.5.
    SProcessorRun run({"-r", "44100", "-c", "2", "trim", "0", "1", "dcshift", "0.5"},
                      SOutputFormat{});
    if (!run.isReady())
        GTEST_SKIP() << "sox is not installed";
    run.mSettings.mNormalizeEnabled = true;
    EXPECT_TRUE(sHas(run.build(true), "Asset Analysis Chain:"));
    CMediaAssetProcessorItem& item = *run.mItems[0];
    SMPUReadInfo info;
    SError error;
    // The loop ends at the first result that is not kNoError. The check after it separates the end
    // of the data from a real failure, and the levels are read only then.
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
    // The preference is on from before the pipeline is built until after the tear-down, so it
    // covers whichever step writes the comment, and is then removed to bring back the default.
    CPreferences::set(info, 1);
    run.mSettings.mMetadataSource.setString('FlFC', CString("asset note"));
    run.build();
    EXPECT_EQ(sStepToEnd(*run.mItems[0]->mOutputUnit), kEndOfDataError);
    run.mItems[0]->tearDown();
    CPreferences::remove(info);

    std::string comment;
    std::string path = std::string(run.mOutput.getPath().getCString().getBytes()) + "/in.wav";
    // Python reads the comment from the file's extended attribute, which os.getxattr offers on
    // Linux.
    ASSERT_EQ(sRunProgram({"python3", "-c",
                           "import os, sys; print(os.getxattr(sys.argv[1], 'user.xdg.comment').decode())", path},
                          &comment), 0);
    // rfind with position 0 can match only at the very beginning, so this tests that the comment
    // starts with the asset's own note, with the processing information after it.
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
    // The record's folder moves one level down, into a folder that is named after the library's
    // folder and created on the way. setupDestination must come first, as it supplies the folder
    // to build below.
    EXPECT_EQ(asset.mRecord->retainStructure(settings), kNoError);
    CFolderX expected(destination, asset.mLibrary.mFolder.getName());
    EXPECT_TRUE(expected.doesExist());
    EXPECT_TRUE(asset.mRecord->mDestFolder == expected);

    settings.mRetainStructure = false;
    // After the first half the record still points into the mirrored folder. Setting the
    // destination again takes it back, and retainStructure then succeeds without changing
    // anything.
    ASSERT_EQ(asset.mRecord->setupDestination(settings), kNoError);
    EXPECT_EQ(asset.mRecord->retainStructure(settings), kNoError);
    EXPECT_TRUE(asset.mRecord->mDestFolder == destination);
}

TEST(CMediaAssetProcessorTests, NamesFromOutsideLandDirectlyInTheFolder)
{
    // Each of these letters takes two bytes in UTF-8, so the label has 600 bytes, more than the
    // 255 a file name may have on disk. A limit counted in characters alone would let 255 of them
    // through, which is 510 bytes.
    CString accents;
    for (int count = 0; count < 300; count++)
        accents += CString("\xC3\xA9");
    // The pair straddles the 25 characters that the short limit keeps.
    CString emoji = CString("xxxxxxxxxxxxxxxxxxxxxxxx") + CString("\xF0\x9F\x98\x80") + CString("tail");
    const CString labels[] = {CString("a/b"), CString("../../x"), CString(".."), CString("."), CString("x\x01y"),
                              CString(".hidden"), CString("..."), accents, emoji, CString("a_b"), CString("A"),
                              CString("a")};
    // The first pass uses the limit of 255 and the second the short limit of 31. Each pass has its
    // own run and so its own empty folder.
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
        // Without the original name and a text, the region's label alone makes the file name. In
        // the test with the prefix take_Region, names such as ".." or ".hidden" are covered up;
        // here they reach the start of the name.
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
        // Each item is run and torn down before the next begins. This matters for the first and
        // the tenth, which write to the same path, so that the later output takes the place of the
        // earlier one.
        for (CMediaAssetProcessorItem* item : items) {
            ASSERT_EQ(item->buildProcessPipeline(run.mSettings, *run.mWriteInfo, *CQFMetadataRegistry::sGetShared()),
                      kNoError);
            EXPECT_EQ(sStepToEnd(*item->mOutputUnit), kEndOfDataError);
            item->tearDown();
            expected.insert(sText(item->mOutputs.getFileNames()));
        }

        // The folder is read directly, to see the names as they are on disk. A name that led out
        // of the folder would be in expected but not in found, and one that made a subfolder would
        // fail the check for regular files.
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
        // The label is 24 times x, then an emoji of two UTF-16 units, then "tail". Keeping 25
        // units would leave half of the emoji, so the name ends after the 24th x.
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
    // The second part has the type of the asset's field 'FlFC', so the name also takes in text
    // that comes from the asset's metadata. Both sources therefore have to be cleaned, not just
    // the fixed text.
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
    // Each slash of "../../x" becomes an underscore, giving ".._.._x", and the leading dot becomes
    // one too, giving "_._.._x". An underscore joins it to the comment, in which "a/b" has become
    // "a_b".
    EXPECT_TRUE(CFileX(run.mOutput, CString("_._.._x_a_b.wav"), 0).doesExist())
            << sText(run.mItems[0]->mOutputs.getFileNames());
}

// MARK: Surround

namespace {

using namespace SurroundTones;

// The floor keeps log10 away from zero, which would give minus infinity. Complete silence against
// a reference of 0.5 comes out near -174 dB, well below the limit at which the tests call a
// channel silent.
Float64 sDecibels(Float64 level, Float64 reference)
{
    return 20.0 * std::log10(std::max(level, 1e-9) / reference);
}

// ffmpeg finds each speaker's tone in that speaker and nowhere else. Lossy coders low-pass the LFE channel, so
// its tone need not survive them, but no other tone may land there.
void sExpectTonesInPlace(const std::string& path, bool isLossless, const std::string& label)
{
    for (const SSpeakerTone& speaker : kSpeakerTones) {
        std::vector<Float32> samples = sWitnessSpeaker(path, speaker.mName);
        // In a helper an ASSERT leaves only the helper: the failure is recorded, but the calling
        // test goes on with its next format.
        ASSERT_FALSE(samples.empty()) << label << ": ffmpeg reads no " << speaker.mName;
        bool mayBeFiltered = !isLossless && (std::string(speaker.mName) == "LFE");
        for (const SSpeakerTone& tone : kSpeakerTones) {
            Float64 level = sToneLevel(samples, tone.mFrequency);
            // Both loops run by reference over the same array, so equal addresses mean that this
            // is the speaker's own tone. The tone of another speaker must stay below 0.01, the own
            // one must be above 0.8.
            if (&tone != &speaker) {
                EXPECT_LT(level, 0.01) << label << ": " << tone.mName << "'s tone in " << speaker.mName;
            } else if (!mayBeFiltered) {
                EXPECT_GT(level, 0.8) << label << ": " << speaker.mName << "'s own tone";
            }
        }
    }
}

// The channel mask of a WAVE's extensible format, or 0.
UInt32 sWAVEChannelMask(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // After the four letters come four bytes of size, so the format data begins at offset 8. The
    // extensible tag 0xFFFE is stored as FE FF, and the mask lies 20 bytes into the data, at 28 to
    // 31. That is why at least 32 bytes must follow.
    size_t format = bytes.find("fmt ");
    if ((format == std::string::npos) || (bytes.size() < format + 32) ||
        ((UInt8) bytes[format + 8] != 0xFE) || ((UInt8) bytes[format + 9] != 0xFF))
        return 0;
    UInt32 mask = 0;
    // The mask is stored with its lowest byte first: 3F 00 00 00 gives 0x3F, the six speakers of
    // 5.1.
    for (size_t index = 0; index < 4; index++)
        mask |= (UInt32) (UInt8) bytes[format + 28 + index] << (8 * index);
    return mask;
}

// Only the extensible format of a WAVE carries a channel mask, and the tests read that mask back
// from the output.
CData sExtensibleWAVE()
{
    CWAVEMediaFileSettings settings;
    settings.mIsExtensible = true;
    return settings.getData();
}

// Converts the run's asset through its item's pipeline; answers the output's path, empty when it fails, and the
// logged tree when asked.
std::string sRunItem(SProcessorRun& run, std::string* tree = nullptr)
{
    // libvorbisenc keeps one residue setup of every 5.1 stream it sets up, for good.
    std::optional<SLeakCheckPause> pause;
    // The pause is made only for Ogg Vorbis, so leaks in the other formats are still found. It
    // lasts until the function returns and so spans building, stepping and tear-down.
    if (run.mSettings.mFileMediaInfo.getFileTypeID() == 'OGG ')
        pause.emplace();
    std::string built = run.build();
    if (tree != nullptr)
        *tree = built;
    // build() only records a failure and still returns, so the count is checked again before the
    // item is used. The empty path tells the caller to stop.
    if (run.mItems.getCount() != 1)
        return std::string();
    SError error = sStepToEnd(*run.mItems[0]->mOutputUnit);
    EXPECT_EQ(error, kEndOfDataError);
    std::string name = sText(run.mItems[0]->mOutputNames);
    run.mItems[0]->tearDown();
    return (error == kEndOfDataError) ? sText(run.mOutput.getPath()) + "/" + name : std::string();
}

// mIsLossless decides how strictly the tones are checked: after a lossy coder the LFE tone may be
// missing. mFileSettings holds options of the file type itself, used here for the extensible WAVE.
struct SSurroundFormat {
    const char* mLabel;
    UInt32 mFileTypeID;
    UInt32 mCodecID;
    UInt8 mBits;
    bool mIsLossless;
    CData mFileSettings;
};
// The order matters in two places: the enum in FiveOneFilesOfOthersKeepEachSpeaker uses these
// positions, and sExtensibleWAVEFormat takes the last entry. A new format therefore goes before
// the WAVE, together with a new enum value.
const SSurroundFormat kSurroundFormats[] = {
    {"Ogg Vorbis", 'OGG ', 'Vorb', 32, false, CData()}, {"FLAC", 'FLAC', 'FLAC', 16, true, CData()},
    {"ALAC", 'MP4 ', 'alac', 16, true, CData()},        {"AAC", 'MP4 ', 'mp4a', 16, false, CData()},
    {"WAVE", 'WAVE', 'NONE', 16, true, sExtensibleWAVE()},
};

// The run converts the file of its folder into the format, with the asset's channels.
void sPrepare(SProcessorRun& run, const std::string& name, const SSurroundFormat& format)
{
    run.prepare(name, SOutputFormat{format.mFileTypeID, format.mCodecID, format.mBits, 0, 48000.0f},
                format.mFileSettings);
}

const SSurroundFormat& sExtensibleWAVEFormat()
{
    return kSurroundFormats[std::size(kSurroundFormats) - 1];
}

} // namespace

TEST(CMediaAssetProcessorTests, FiveOneKeepsEachSpeakerInEveryFormatAndReadsBack)
{
    if (!sHasSurroundWitnesses())
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    for (const SSurroundFormat& format : kSurroundFormats) {
        SProcessorRun run(kSixTones, SOutputFormat{});
        ASSERT_TRUE(run.isReady());
        sPrepare(run, "in.wav", format);
        ASSERT_EQ(run.mAsset->getAudioChannelMap(-1), 0x0106);
        std::string ours = sRunItem(run);
        ASSERT_FALSE(ours.empty()) << format.mLabel;
        sExpectTonesInPlace(ours, format.mIsLossless, std::string("ours as ") + format.mLabel);

        // Read back by us into an extensible WAVE.
        std::string kept = "ours " + std::string(format.mLabel) + ours.substr(ours.rfind('.'));
        // The output leaves the folder "out", which the second conversion writes into, for the
        // library's folder, where prepare() looks for its source. The format's name in the file
        // name keeps it apart from in.wav.
        ASSERT_EQ(std::rename(ours.c_str(), run.mLibrary.getPath(kept).c_str()), 0);
        sPrepare(run, kept, sExtensibleWAVEFormat());
        ASSERT_NE(run.mAsset, nullptr) << format.mLabel;
        std::string back = sRunItem(run);
        ASSERT_FALSE(back.empty()) << format.mLabel;
        EXPECT_EQ(sWAVEChannelMask(back), 0x3Fu) << format.mLabel;
        // The WAVE itself loses nothing, but what a lossy format removed in the first conversion
        // stays lost, so the first format still decides how strict the check is.
        sExpectTonesInPlace(back, format.mIsLossless, std::string("ours as ") + format.mLabel + " read back");
    }
}

// Files of others in each 5.1 order (FLAC and WAVE L R C LFE Ls Rs, Ogg Vorbis L C R Ls Rs LFE, AAC in MP4
// C L R Ls Rs LFE) become WAVEs in WAVE's order and move between the orders of the other formats.
TEST(CMediaAssetProcessorTests, FiveOneFilesOfOthersKeepEachSpeaker)
{
    if (!sHasSurroundWitnesses())
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    // These are positions in kSurroundFormats and must follow its order.
    enum : size_t { kOgg, kFLAC, kALAC, kAAC, kWAVE };
    struct SSource {
        const char* mName;
        const char* mEncoder;
        bool mIsLossless;
        std::vector<size_t> mTargets;
    };
    const SSource sources[] = {{"theirs.flac", "flac", true, {kWAVE, kOgg}},
                               {"theirs.ogg", "libvorbis", false, {kWAVE, kFLAC, kALAC, kAAC}},
                               {"theirs.m4a", "aac", false, {kWAVE, kOgg, kALAC}},
                               {"theirs alac.m4a", "alac", true, {kWAVE, kOgg, kAAC}},
                               {"theirs.wav", "pcm_s16le", true, {kWAVE}}};
    for (const SSource& source : sources) {
        for (size_t target : source.mTargets) {
            const SSurroundFormat& format = kSurroundFormats[target];
            std::string label = std::string(source.mName) + " as " + format.mLabel;
            SProcessorRun run(kSixTones, SOutputFormat{});
            ASSERT_TRUE(run.isReady());
            ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-i", run.mLibrary.getPath("in.wav"), "-c:a",
                                   source.mEncoder, run.mLibrary.getPath(source.mName)}),
                      0) << label;
            sPrepare(run, source.mName, format);
            ASSERT_NE(run.mAsset, nullptr) << label;
            std::string ours = sRunItem(run);
            ASSERT_FALSE(ours.empty()) << label;
            if (target == kWAVE) {
                EXPECT_EQ(sWAVEChannelMask(ours), 0x3Fu) << label;
            }
            // The LFE tone can be demanded only when both the other encoder and our output format
            // are lossless; one lossy step is enough to filter it.
            sExpectTonesInPlace(ours, source.mIsLossless && format.mIsLossless, label);
        }
    }
}

namespace {

// Prints only the bare value and keeps the first line. When ffprobe fails, the text does not match
// what the caller expects, so the exit status is not needed.
std::string sProbed(const std::string& path, const char* entry)
{
    std::string output;
    sRunProgram({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=noprint_wrappers=1:nokey=1", path},
                &output);
    return output.substr(0, output.find('\n'));
}

} // namespace

// An AIFF labels its channels in the order it is fed, whatever order the settings choose: the file read back by us
// and by ffmpeg has each tone at its speaker.
TEST(CMediaAssetProcessorTests, FiveOneAsAIFFIsLabelledInTheOrderItHolds)
{
    if (!sHasSurroundWitnesses() || !sHasProgram("ffprobe"))
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    for (UInt16 settingsMap : {UInt16(0), UInt16(0x0306), UInt16(0x0406)}) {
        // The label shows the map in decimal: 0x0306 appears as 774 and 0x0406 as 1030 in a
        // failure message.
        std::string label = "settings " + std::to_string(settingsMap);
        SProcessorRun run(kSixTones, SOutputFormat{'AIFF', 'NONE', 16, settingsMap, 48000.0f});
        ASSERT_TRUE(run.isReady());
        ASSERT_EQ(run.mAsset->getAudioChannelMap(-1), 0x0106);
        std::string ours = sRunItem(run);
        ASSERT_FALSE(ours.empty()) << label;
        EXPECT_EQ(sProbed(ours, "stream=channels"), "6") << label;
        // ffprobe names every 5.1 layout tag so, without an order.
        EXPECT_EQ(sProbed(ours, "stream=channel_layout"), "5.1(side)") << label;
        // ffmpeg is asked for the tones only when the settings choose no order. For the other two
        // orders the tones are checked after the file has been read back into a WAVE.
        if (settingsMap == 0)
            sExpectTonesInPlace(ours, true, "ours as AIFF, " + label);

        std::string kept = "ours " + std::to_string(settingsMap) + ".aif";
        ASSERT_EQ(std::rename(ours.c_str(), run.mLibrary.getPath(kept).c_str()), 0);
        sPrepare(run, kept, sExtensibleWAVEFormat());
        ASSERT_NE(run.mAsset, nullptr) << label;
        // The reader must find the very order that was chosen, and 0x0106, the source's own, when
        // none was. If the label and the order of the samples disagreed, the tones below would
        // come out at the wrong speakers.
        ASSERT_EQ(run.mAsset->getAudioChannelMap(-1), (settingsMap == 0) ? 0x0106 : settingsMap) << label;
        std::string back = sRunItem(run);
        ASSERT_FALSE(back.empty()) << label;
        sExpectTonesInPlace(back, true, "ours as AIFF read back, " + label);
    }
}

// Each mono file holds the speaker its name gives.
TEST(CMediaAssetProcessorTests, FiveOneSplitsIntoFilesThatHoldTheirNamesSpeakers)
{
    if (!sHasSurroundWitnesses() || !sHasProgram("ffprobe"))
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    for (UInt32 fileTypeID : {(UInt32) 'WAVE', (UInt32) 'AIFF'}) {
        SProcessorRun run(kSixTones, SOutputFormat{fileTypeID, 'NONE', 16, 0, 48000.0f});
        ASSERT_TRUE(run.isReady());
        run.mSettings.mSplitAudioFileOption = 1;
        // One item writes all six files, so the returned path serves only as a sign of success,
        // and the folder is listed to find the names.
        ASSERT_FALSE(sRunItem(run).empty());
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(sText(run.mOutput.getPath())))
            names.push_back(entry.path().filename().string());
        ASSERT_EQ(names.size(), 6u);
        for (const std::string& name : names) {
            EXPECT_EQ(sProbed(sText(run.mOutput.getPath()) + "/" + name, "stream=channels"), "1") << name;
            sExpectSplitFileHoldsItsTone(sText(run.mOutput.getPath()), name);
        }
    }
}

TEST(CMediaAssetProcessorTests, FiveOneMixesDownToStereoAndMonoAtMinusThreeDecibels)
{
    if (!sHasSurroundWitnesses())
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    // This is a marker and not a measured level. Expectations equal to it are checked as "below
    // -80 dB" instead of being compared closely.
    constexpr Float64 kSilent = -100.0;
    struct SCase {
        // The input channel of the tone, counting from 1 in WAVE's order.
        const char* mChannel;
        Float64 mLeft, mRight, mMono;
    };
    // The centre and the surrounds enter a side at 0.7071, which is -3.01 dB, and the LFE is
    // dropped. Mono is half the sum of both sides: the centre gives (0.7071 + 0.7071) / 2, again
    // -3.01 dB; left alone gives 0.5 or -6.02 dB; a surround gives 0.3536 or -9.03 dB.
    const SCase cases[] = {{"3", -3.01, -3.01, -3.01}, {"1", 0.0, kSilent, -6.02}, {"5", -3.01, kSilent, -9.03},
                           {"6", kSilent, -3.01, -9.03}, {"4", kSilent, kSilent, kSilent}};
    for (const SCase& each : cases) {
        std::vector<std::string> remix = {"remix", "0", "0", "0", "0", "0", "0"};
        // The word "remix" fills position 0, so the channel number is the index as it stands.
        // Channel 3 gives "remix 0 0 3v0.5 0 0 0": the tone at half level in the centre and
        // silence elsewhere. The level of 0.5 is also the reference for the decibels below.
        remix[(size_t) std::stoi(each.mChannel)] = std::string(each.mChannel) + "v0.5";
        std::vector<std::string> arguments = {"-r", "48000", "-c", "6", "-b", "16", "synth", "1", "sine", "400"};
        arguments.insert(arguments.end(), remix.begin(), remix.end());
        for (UInt16 channels : {UInt16(2), UInt16(1)}) {
            SProcessorRun run(arguments, SOutputFormat{'WAVE', 'NONE', 16, channels, 48000.0f});
            ASSERT_TRUE(run.isReady());
            std::string tree;
            std::string path = sRunItem(run, &tree);
            ASSERT_FALSE(path.empty());
            EXPECT_TRUE(sHas(tree, "Mixer Audio MPU (6 to ")) << tree;
            std::vector<std::pair<const char*, Float64>> expected = {{"FL", each.mLeft}, {"FR", each.mRight}};
            // A mono file is heard through the front centre only, so there is a single expectation
            // for it.
            if (channels == 1)
                expected = {{"FC", each.mMono}};
            for (const auto& [speaker, decibels] : expected) {
                Float64 level = sDecibels(sToneLevel(sWitnessSpeaker(path, speaker), 400.0), 0.5);
                if (decibels == kSilent) {
                    EXPECT_LT(level, -80.0) << "tone in " << each.mChannel << ", " << speaker;
                } else {
                    EXPECT_NEAR(level, decibels, 0.05) << "tone in " << each.mChannel << ", " << speaker;
                }
            }
        }
    }
}

// L, C and Ls in phase at full scale sum to 2.41 in L: the 16-bit writer holds it at full scale, never wraps.
TEST(CMediaAssetProcessorTests, AnOverFullDownmixIsClippedByTheIntegerWriter)
{
    if (!sHasSurroundWitnesses())
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    SProcessorRun run({"-r", "48000", "-c", "6", "-b", "16", "synth", "0.1", "sine", "400", "remix", "1", "0", "3",
                       "0", "5", "0"},
                      SOutputFormat{'WAVE', 'NONE', 16, 2, 48000.0f});
    ASSERT_TRUE(run.isReady());
    std::string path = sRunItem(run);
    ASSERT_FALSE(path.empty());
    std::vector<Float32> left = sWitnessSpeaker(path, "FL");
    // A tenth of a second at 48000 Hz is 4800 frames. The wanted sine is computed frame by frame,
    // so a shift or a missing frame would spoil every comparison that follows.
    ASSERT_EQ(left.size(), 4800u);
    const Float64 sum = 1.0 + 2.0 * 0.70710678;
    size_t clipped = 0;
    for (size_t frame = 0; frame < left.size(); frame++) {
        // A period has 120 frames, so at frame 30 the sine is 1 and the sum of 2.41 is held at
        // 1.0.
        Float64 wanted = std::clamp(sum * std::sin(2.0 * M_PI * 400.0 * (Float64) frame / 48000.0), -1.0, 1.0);
        EXPECT_NEAR(left[frame], wanted, 0.002) << frame;
        clipped += (std::abs(wanted) == 1.0);
    }
    // About 3500 of the 4800 frames lie beyond full scale. The count makes sure that the signal
    // really was too loud, since without clipping the comparison above would prove nothing about
    // it.
    EXPECT_GT(clipped, 1000u);
}

// "Unchanged" keeps the depth a source stores; a decoded lossy source keeps what its reader gives it (MP3's 16
// bits), except Vorbis, whose 32 bits are only its decoder's floating-point samples: it becomes 24 bits.
TEST(CMediaAssetProcessorTests, AnUnchangedDepthIntoFLACIsTheDepthTheSourceStores)
{
    if (!sHasProgram("sox") || !sHasProgram("metaflac") || !sHasProgram("oggenc") || !sHasProgram("lame"))
        GTEST_SKIP() << "sox, metaflac, oggenc or lame is not installed";
    using TWords = std::vector<std::string>;
    struct SCase {
        const char* mName;
        // The tool's words that make the source (the second path) from the plain WAVE (the first).
        TWords (*mEncoding)(const std::string&, const std::string&);
        const char* mBits;
    };
    const SCase cases[] = {
            {"theirs.ogg", [](const std::string& in, const std::string& out) {
                 return TWords{"oggenc", "--quiet", "-o", out, in}; }, "24"},
            {"theirs.mp3", [](const std::string& in, const std::string& out) {
                 return TWords{"lame", "--quiet", in, out}; }, "16"},
            {"theirs.flac", [](const std::string& in, const std::string& out) {
                 return TWords{"sox", in, "-b", "16", out}; }, "16"},
            {"theirs.wav", [](const std::string& in, const std::string& out) {
                 return TWords{"sox", in, "-b", "24", out}; }, "24"}};
    for (const SCase& each : cases) {
        // The plain WAVE has 24 bits, whatever comes of it. The FLAC made from it with 16 bits
        // must therefore give 16, which shows that the depth is taken from the encoded file and
        // not from this one.
        SProcessorRun run({"-r", "44100", "-c", "2", "-b", "24", "synth", "0.5", "sine", "440"}, SOutputFormat{});
        ASSERT_TRUE(run.isReady());
        ASSERT_EQ(sRunProgram(each.mEncoding(run.mLibrary.getPath("in.wav"), run.mLibrary.getPath(each.mName))), 0)
                << each.mName;
        // A depth of 0 in the format asks for the unchanged depth. The run is prepared a second
        // time, now with the encoded file as its source.
        run.prepare(each.mName, SOutputFormat{'FLAC', 'FLAC', 0, 2, 44100.0f});
        ASSERT_NE(run.mAsset, nullptr) << each.mName;
        std::string made = sRunItem(run);
        ASSERT_FALSE(made.empty()) << each.mName;
        std::string bits;
        ASSERT_EQ(sRunProgram({"metaflac", "--show-bps", made}, &bits), 0) << each.mName;
        EXPECT_EQ(bits.substr(0, bits.find('\n')), each.mBits) << each.mName;
    }
}
