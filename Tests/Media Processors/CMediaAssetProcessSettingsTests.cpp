/*
 * Checks how the process settings turn into a dictionary and back, how they compare and copy,
 * which summary texts they give and when their destination is usable. Most tests build a
 * dictionary or change a settings object, pass it through the constructor or sWrite, and compare
 * the result with literal values. The helpers at the top supply the stored form of a plug-in chain
 * and a settings object moved far from its defaults. Tests that use a file type or a written media
 * format start the media file registry first. Several tests work with real folders, because a
 * destination is stored as a bookmark and a bookmark needs an existing folder.
 */
#include "CMediaAssetProcessSettings.h"

#include "CArrayX.h"
#include "CAudioPlugin.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CNotFoundAudioPlugin.h"
#include "CNumber.h"
#include "COpenWithApplicationsRegistry.h"
#include "CQFGainAudioPlugin.h"
#include "SLogRecorder.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

namespace {

// Each call gets a document context of its own, so nothing from one write can reach the next.
CDictionaryX sWrite(const CMediaAssetProcessSettings& settings)
{
    CDocumentContext context;
    return settings.getAsDictionary(context);
}

// Builds one stored chain entry with its family, name and settings. These are the three keys under
// which the tests expect the entry to be written again.
CDictionaryX sPluginEntry(OSType family, const char* name, const CDictionaryX& settings)
{
    CDictionaryX entry;
    entry.setUInt32(CString("familyType"), family);
    entry.setString(CString("pluginName"), CString(name));
    entry.setDictionary(CString("pluginSettings"), settings);
    return entry;
}

// The key "audioPipeline" occurs at two levels: the outer one holds a dictionary, and that
// dictionary holds the array of entries under the same key. Code that reads a chain has to go down
// both levels.
CDictionaryX sPipelineOf(std::initializer_list<CDictionaryX> entries)
{
    CArrayX array;
    for (const CDictionaryX& entry : entries)
        array += entry;
    CDictionaryX pipeline;
    pipeline.setArray(CString("audioPipeline"), array);
    CDictionaryX dictionary;
    dictionary.setDictionary(CString("audioPipeline"), pipeline);
    return dictionary;
}

// Every member away from its default.
void sChangeEverything(CMediaAssetProcessSettings& settings)
{
    settings.mFileMediaInfo.setFileTypeID('WAVE');
    // Adds a track instead of assigning one, as the last line here adds a plug-in. A second call
    // on the same settings would therefore leave two of each.
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(16);
    track->setSampleRate(48000.0f);
    track->setChannels(0x0102);
    track->setInterleaved(true);
    settings.mDestFolderOption = 0;
    // The folder has to exist. One that is gone is written without a bookmark and reads back as
    // the default, which would break the round trip.
    settings.mDestFolder = *CFolderX::getPrivateTemporaryFolder();
    settings.mRetainStructure = true;
    settings.mLimitFilenameLength = true;
    settings.mNamingOption = 3;
    settings.mExportPortionOption = 2;
    settings.mExportSpecifiedPortionSettings.mDoFadeIn = false;
    settings.mExportSpecifiedPortionSettings.mFadeOutType = 2;
    settings.mExportSpecifiedPortionSettings.mDuration = CTimeInfo(4.0f);
    settings.mExportSpecifiedPortionSettings.mStart = CTimeInfo(8.0f);
    settings.mExportSpecifiedPortionSettings.mOptions = 2;
    settings.mExportRegionsSettings.mIncludeOriginalFilename = false;
    settings.mExportRegionsSettings.mOriginalFilenameDelimiter = CString("-");
    settings.mExportRegionsSettings.mText = CString("Take");
    settings.mExportRegionsSettings.mOptions = 0x12;
    settings.mExportLoopsSettings.mText = CString("Cycle");
    settings.mExportLoopsSettings.mOptions = 2;
    settings.mNormalizeEnabled = true;
    settings.mNormalizeSettings.mMethod = 2;
    settings.mNormalizeSettings.mSource = 3;
    settings.mNormalizeSettings.mTargetLevel = 0.5f;
    settings.mSplitAudioFileOption = 1;
    settings.mMetadataOptions = 0;
    settings.mRetainVideoTracks = true;
    settings.mDitheringOption = 'POW2';
    settings.mForceSampleRateEnabled = true;
    settings.mForceSampleRateOption = 1;
    settings.mForceSampleRateSampleRate = 32000.0f;
    settings.mExtendAudioForTails = false;
    settings.mExtendAudioForTailsSettings.mMode = 1;
    settings.mExtendAudioForTailsSettings.mMinSilenceDur = CTimeInfo(2.0f);
    settings.mAudioPipeline.mArray.add(new CNotFoundAudioPlugin('VST ', CString("Echo"), CDictionaryX()));
}

} // namespace

// The comparison with default settings shows that both constructors agree. The literal values
// after it are needed too, because a default changed in both places would still compare equal.
TEST(CMediaAssetProcessSettingsTests, AnEmptyDictionaryGivesExactlyTheDefaults)
{
    CMediaAssetProcessSettings defaults;
    // The braces matter: with round brackets this line would declare a function named read instead
    // of an object.
    CMediaAssetProcessSettings read{CDictionaryX()};
    EXPECT_TRUE(read == defaults);

    EXPECT_EQ(read.mDestFolderOption, 1);
    EXPECT_TRUE(read.mDestFolder == CFolderX::getDefaultDestinationFolder());
    EXPECT_EQ(read.mNamingOption, 1);
    EXPECT_EQ(read.mSplitAudioFileOption, 2);
    EXPECT_EQ(read.mMetadataOptions, 3u);
    EXPECT_FALSE(read.mForceSampleRateEnabled);
    EXPECT_EQ(read.mForceSampleRateSampleRate, 44100.0f);
    EXPECT_EQ(read.mForceSampleRateOption, 0);
    EXPECT_TRUE(read.mExtendAudioForTails);
    EXPECT_EQ(read.mExtendAudioForTailsSettings.mMinSilenceDur.getSecondCount(), 3.0f);
    // EXPECT_EQ compares floats exactly. It holds here because the default is expected to be this
    // very float, not the result of a calculation.
    EXPECT_EQ(read.mExtendAudioForTailsSettings.mSilenceThreshold, 0.001f);
    const CExportSpecifiedPortionSettings& portion = read.mExportSpecifiedPortionSettings;
    EXPECT_EQ(portion.mDuration.getSecondCount(), 30.0f);
    EXPECT_EQ(portion.mStart.getSecondCount(), 30.0f);
    EXPECT_EQ(portion.mOptions, 1u);
    EXPECT_EQ(portion.mFadeInDur.getSecondCount(), 1.0f);
    EXPECT_EQ(portion.mFadeOutDur.getSecondCount(), 1.0f);
    EXPECT_EQ(portion.mFadeInType, 1u);
    // The fade out type differs from the fade in type, 1, in its upper 16 bits: 0x10001 is 0x10000
    // + 1.
    EXPECT_EQ(portion.mFadeOutType, 0x10001u);
    EXPECT_TRUE(portion.mDoFadeIn && portion.mDoFadeOut);
    EXPECT_EQ(read.mExportRegionsSettings.mOriginalFilenameDelimiter, CString("_"));
    EXPECT_EQ(read.mExportRegionsSettings.mText, CString("Region"));
    EXPECT_EQ(read.mExportRegionsSettings.mOptions, 33u);
    EXPECT_EQ(read.mExportLoopsSettings.mText, CString("Loop"));
    EXPECT_EQ(read.mExportLoopsSettings.mOptions, 1u);
    EXPECT_EQ(read.mNormalizeSettings.mMethod, 1);
    EXPECT_EQ(read.mNormalizeSettings.mSource, 0);
    EXPECT_EQ(read.mNormalizeSettings.mTargetLevel, 1.0f);
    EXPECT_EQ(CNormalizeSettings::getMaximumTargetLevel(), 1.0f);
    EXPECT_EQ(read.mAudioPipeline.mArray.getCount(), 0u);
}

// Writes settings with changed members, reads them back and compares. It then fixes the names and
// the order of the written keys, so a key that is added, renamed or moved has to be changed in the
// list here as well.
TEST(CMediaAssetProcessSettingsTests, EveryMemberRoundTripsWithTheKeysInOrder)
{
    sStartMediaFileRegistry();
    CMediaAssetProcessSettings settings;
    sChangeEverything(settings);
    CDictionaryX dictionary = sWrite(settings);
    CMediaAssetProcessSettings back(dictionary);
    EXPECT_TRUE(back == settings);
    // Guards the check above: an equality that held for any two settings would pass there but fail
    // here.
    EXPECT_FALSE(back == CMediaAssetProcessSettings());
    // These members are checked by value, so the result does not rest on the equality operator
    // alone.
    EXPECT_EQ(back.mExportRegionsSettings.mText, CString("Take"));
    EXPECT_EQ(back.mForceSampleRateSampleRate, 32000.0f);
    EXPECT_TRUE(back.mDestFolder == *CFolderX::getPrivateTemporaryFolder());

    // Two of these keys depend on the values set before. "destinationBookmarkData" is written
    // because the folder exists, and "audioPipeline" because the chain has a plug-in.
    const char* order[] = {"fileMediaInfo", "destinationOption", "destinationBookmarkData",
            "retainStructureEnabled", "limitFilenameLengthEnabled", "namingOption", "openWithEnabled",
            "exportPortionOption", "exportSpecifiedPortionSettings", "exportRegionsSettings", "exportLoopsSettings",
            "normalizeEnabled", "normalizeSettings", "splitAudioFileOption", "metadataSource", "metadataOptions",
            "retainVideoTracks", "ditheringOption", "forceSampleRateEnabled", "forceSampleRateOption",
            "forceSampleRateSampleRate", "extendAudioForTails", "extendAudioForTailsSettings", "audioPipeline"};
    // The keys are gathered as standard strings, so one comparison covers number, spelling and
    // order, and a failure prints both lists.
    TArray<CString> keys = dictionary.getKeys();
    std::vector<std::string> written;
    for (UInt32 index = 0; index < keys.getCount(); index++)
        written.push_back(keys[index].getCString().getBytes());
    EXPECT_EQ(written, std::vector<std::string>(std::begin(order), std::end(order)));
}

// An empty chain leaves the key out altogether instead of storing an empty array. One plug-in is
// enough to bring it back.
TEST(CMediaAssetProcessSettingsTests, OnlyAChainWithPluginsIsWritten)
{
    CMediaAssetProcessSettings settings;
    EXPECT_FALSE(sWrite(settings).containsKey(CString("audioPipeline")));

    settings.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CQFGainAudioPluginSettings()));
    CDictionaryX pipeline = sWrite(settings).getDictionary(CString("audioPipeline"));
    CArrayX entries = pipeline.getArray(CString("audioPipeline"));
    // Asserts instead of expecting, because the lines below read entry 0.
    ASSERT_EQ(entries.getCount(), 1u);
    // A literal of several characters has type int, so it is cast to compare with the unsigned
    // value read.
    EXPECT_EQ(entries.getDictionaryAtIndex(0).getUInt32(CString("familyType"), 0), (UInt32) 'QuFe');
    EXPECT_EQ(entries.getDictionaryAtIndex(0).getString(CString("pluginName"), CString()), CString("Gain"));
}

// Plug-ins that cannot be found must survive reading and writing. Otherwise opening and saving
// settings on a machine without them would lose the user's chain. Two entries from different
// families are used, one with settings and one without.
TEST(CMediaAssetProcessSettingsTests, AMissingPluginKeepsItsStoredSettings)
{
    CDictionaryX pluginSettings;
    pluginSettings.setFloat32(CString("decay"), 2.5f);
    pluginSettings.setString(CString("program"), CString("Hall"));
    CMediaAssetProcessSettings settings(sPipelineOf({sPluginEntry('AuUn', "Hall Reverb", pluginSettings),
                                                     sPluginEntry('VST ', "Gone", CDictionaryX())}));
    ASSERT_EQ(settings.mAudioPipeline.mArray.getCount(), 2u);
    EXPECT_EQ(settings.mAudioPipeline.mArray[0]->getName(), CString("Hall Reverb"));
    // The names are joined in chain order. The last part is no plug-in: it appears because
    // extending for tails is on by default.
    EXPECT_EQ(settings.getSummaryText(CMediaAssetProcessSettings::kSummaryPlugins),
              CString("Hall Reverb, Gone, Extend for Tails"));

    // The entries have to come back in their old order with family, name and settings unchanged,
    // although no plug-in was there to interpret the settings.
    CArrayX entries = sWrite(settings).getDictionary(CString("audioPipeline")).getArray(CString("audioPipeline"));
    ASSERT_EQ(entries.getCount(), 2u);
    EXPECT_EQ(entries.getDictionaryAtIndex(0).getDictionary(CString("pluginSettings")), pluginSettings);
    EXPECT_EQ(entries.getDictionaryAtIndex(0).getUInt32(CString("familyType"), 0), (UInt32) 'AuUn');
    EXPECT_EQ(entries.getDictionaryAtIndex(1).getString(CString("pluginName"), CString()), CString("Gone"));

    // A copy of the settings writes them too.
    CMediaAssetProcessSettings copy(settings);
    // The copy has to carry the stored settings too, not just the names, or a job working on
    // copied settings would write the plug-in back empty.
    CArrayX copied = sWrite(copy).getDictionary(CString("audioPipeline")).getArray(CString("audioPipeline"));
    EXPECT_EQ(copied.getDictionaryAtIndex(0).getDictionary(CString("pluginSettings")), pluginSettings);
}

// Goes through the cases where equality is not a plain comparison of members: plug-in settings,
// NaN, letter case and the open-with application.
TEST(CMediaAssetProcessSettingsTests, EqualityFollowsItsRules)
{
    CQFGainAudioPluginSettings loud;
    loud.mMasterInfo.mGain = 4.0f;
    CMediaAssetProcessSettings one, other;
    one.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(loud));
    other.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CQFGainAudioPluginSettings()));
    EXPECT_TRUE(one == other) << "plug-in settings are not compared";
    // Now the chains hold one and two plug-ins, and a different count does make settings unequal.
    other.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CQFGainAudioPluginSettings()));
    EXPECT_FALSE(one == other);

    CMediaAssetProcessSettings nan1, nan2;
    // NaN never equals NaN, so two settings that both hold it differ although they were set alike.
    // Code that uses equality to detect a change would see one here.
    nan1.mNormalizeSettings.mTargetLevel = nan2.mNormalizeSettings.mTargetLevel = std::nanf("");
    EXPECT_FALSE(nan1 == nan2);

    CMediaAssetProcessSettings text1, text2;
    // The default text is "Loop", so the two differ in the first letter's case alone.
    text2.mExportLoopsSettings.mText = CString("loop");
    EXPECT_FALSE(text1 == text2) << "texts compare with case";

    // Open-with applications: missing ones count as none.
    CFolderX existing = *CFolderX::getPrivateTemporaryFolder();
    // These two paths are never created. The folders are declared before the settings that receive
    // their addresses, so they are destroyed after them.
    CFolderX missing(existing, CString("no such application"));
    CFolderX missing2(existing, CString("another missing one"));
    CMediaAssetProcessSettings app1, app2;
    app1.mOpenWithApp = &missing;
    app2.mOpenWithApp = nullptr;
    EXPECT_TRUE(app1 == app2);
    // Two different paths still compare equal, since neither application exists and both count as
    // none.
    app2.mOpenWithApp = &missing2;
    EXPECT_TRUE(app1 == app2);
    // Here one side exists and the other does not, which is the same as comparing an application
    // with none.
    app2.mOpenWithApp = &existing;
    EXPECT_FALSE(app1 == app2);
    app1.mOpenWithApp = &existing;
    EXPECT_TRUE(app1 == app2);
}

// A copy needs plug-in objects of its own. If it shared the pointers, destroying the source would
// leave the copy with pointers to deleted objects.
TEST(CMediaAssetProcessSettingsTests, ACopysPluginsOutliveTheSource)
{
    auto source = std::make_unique<CMediaAssetProcessSettings>();
    source->mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CQFGainAudioPluginSettings()));
    CMediaAssetProcessSettings copy;
    copy = *source;
    // Compares the addresses, not the contents: both chains have a plug-in, but not the same
    // object.
    EXPECT_NE(copy.mAudioPipeline.mArray[0], source->mAudioPipeline.mArray[0]);
    // Destroys the source before the copy is read, so the checks below depend on the copy alone.
    source.reset();
    ASSERT_EQ(copy.mAudioPipeline.mArray.getCount(), 1u);
    EXPECT_EQ(copy.mAudioPipeline.mArray[0]->getName(), CString("Gain"));
    // Self-assignment must keep the chain. An assignment that emptied its own array before copying
    // from the source would end with no plug-ins.
    copy = copy;
    EXPECT_EQ(copy.mAudioPipeline.mArray.getCount(), 1u);
}

// Checks the summary texts in three passes: settings near their defaults, settings with changed
// members, and then single options stepped through their values. Item numbers run from 0 to 12,
// and 13 stands for a number past the end.
TEST(CMediaAssetProcessSettingsTests, TheSummaryItemsGiveTheirTexts)
{
    sStartMediaFileRegistry();
    CMediaAssetProcessSettings settings;
    // Set explicitly so that the text for item 4 does not depend on what the default application
    // is.
    settings.mOpenWithApp = nullptr;
    // Naming option 0 has no text of its own and gives "Unknown", while the options 1 to 3 are
    // covered further down.
    settings.mNamingOption = 0;
    settings.mForceSampleRateEnabled = true;
    struct SCase {
        UInt32 mItem;
        const char* mText;
    };
    // The sample rate is shown in kHz with three decimals, so the default of 44100 gives "44.100
    // kHz". Item 13 gives an empty text, not an error.
    const SCase cases[] = {
            {1, "Place all files in the same folder"}, {2, "Unknown"}, {3, "Limit filenames to 255 characters"},
            {4, "No open with application"}, {5, "Export entire content"}, {6, "No audio settings"},
            {7, "Normalizing Off"}, {8, "No video settings"}, {9, "No Dithering"},
            {10, "Force Sample Rate pre-SRC to 44.100 kHz"}, {11, "No plugins, Extend for Tails"},
            {12, "Produce metadata"}, {13, ""},
    };
    for (const SCase& each : cases)
        EXPECT_EQ(settings.getSummaryText(each.mItem), CString(each.mText)) << each.mItem;
    // Kept out of the table because the text is a path that differs between machines.
    EXPECT_EQ(settings.getSummaryText(0), CFolderX::getDefaultDestinationFolder().getURL().getFilesystemPath(0));

    sChangeEverything(settings);
    settings.mOpenWithApp = nullptr;
    // Each text follows from sChangeEverything: rate option 1 turns "pre-SRC" into "post-SRC", and
    // 32000 gives "32.000 kHz". Item 11 is just "Echo", because extending for tails is now off and
    // adds nothing.
    const SCase changed[] = {
            {0, "Destination same as source file(s) location"}, {1, "Retain original folder structure"},
            {2, "Original filename (no change)"}, {3, "Limit filenames to 31 characters"}, {5, "Export Regions"},
            {7, "Normalizing Active"}, {8, "Retain video tracks"}, {9, "Dithering POW-r Type 2"},
            {10, "Force Sample Rate post-SRC to 32.000 kHz"}, {11, "Echo"}, {12, "No metadata"},
    };
    for (const SCase& each : changed)
        EXPECT_EQ(settings.getSummaryText(each.mItem), CString(each.mText)) << each.mItem;
    // Only parts of this text are checked. The ending comes from split option 1, and "48.000 kHz"
    // from the 48000 rate of the track added by sChangeEverything.
    CString format = settings.getSummaryText(6);
    EXPECT_TRUE(format.hasSuffix(CString(", create split files"))) << format.getCString().getBytes();
    EXPECT_TRUE(format.contains(CString("48.000 kHz"))) << format.getCString().getBytes();

    // Options 1 to 3 have texts, and 4 and 7 lie beyond them and must give an empty one. The
    // condition also keeps the test from reading past its own array of four.
    for (SInt32 option : {1, 2, 3, 4, 7}) {
        settings.mExportPortionOption = option;
        settings.mNamingOption = option;
        const char* portion[] = {"", "Export specified portion", "Export Regions", "Export Loops"};
        EXPECT_EQ(settings.getSummaryText(5), CString((option <= 3) ? portion[option] : ""));
    }
    // The loop left the naming option at 7, so it is set again before each of these checks.
    settings.mNamingOption = 1;
    EXPECT_EQ(settings.getSummaryText(2), CString("Original filename (change extension)"));
    settings.mNamingOption = 2;
    EXPECT_EQ(settings.getSummaryText(2), CString("Original filename (add extension)"));
    settings.mDitheringOption = 'POW1';
    EXPECT_EQ(settings.getSummaryText(9), CString("Dithering POW-r Type 1"));
    settings.mDitheringOption = 'POW3';
    EXPECT_EQ(settings.getSummaryText(9), CString("Dithering POW-r Type 3"));
    // An unknown dithering type gives an empty text, which differs from the "No Dithering" shown
    // when dithering is off.
    settings.mDitheringOption = 'XXXX';
    EXPECT_EQ(settings.getSummaryText(9), CString(""));
    // Once the switch is off, the stored option and rate no longer appear in the text.
    settings.mForceSampleRateEnabled = false;
    EXPECT_EQ(settings.getSummaryText(10), CString("Force Sample Rate Off"));
}

// Reads one dictionary in three states: with the older key alone, with both keys, and with a newer
// key whose folder is gone.
TEST(CMediaAssetProcessSettingsTests, OlderKeysAreReadOnlyWhenTheNewOnesAreMissing)
{
    CFolderX folder = *CFolderX::getPrivateTemporaryFolder();
    CDictionaryX dictionary;
    dictionary.setData(CString("destination"), folder.getURL().getFilesystemBookmarkData());
    // Alias records do not resolve here: the default destination stays.
    EXPECT_TRUE(CMediaAssetProcessSettings(dictionary).mDestFolder == CFolderX::getDefaultDestinationFolder());
    // Both keys are present from here on, and the folder is now found through the newer one.
    dictionary.setData(CString("destinationBookmarkData"), folder.getURL().getFilesystemBookmarkData());
    EXPECT_TRUE(CMediaAssetProcessSettings(dictionary).mDestFolder == folder);

    // The order matters: the bookmark can be made only while the folder exists, and the folder is
    // removed afterwards so that the bookmark leads nowhere.
    CFolderX gone(folder, CString("removed folder"));
    ASSERT_EQ(gone.create(), kNoError);
    CData bookmark = gone.getURL().getFilesystemBookmarkData();
    ASSERT_EQ(gone.remove(), kNoError);
    dictionary.setData(CString("destinationBookmarkData"), bookmark);
    // A bookmark that no longer resolves leaves the default destination in place, and the older
    // key still in the dictionary does not change that.
    EXPECT_TRUE(CMediaAssetProcessSettings(dictionary).mDestFolder == CFolderX::getDefaultDestinationFolder());
}

// Without a Desktop (common here) the defaults name the home folder, which exists: writing them makes a bookmark
// without a report, and they read back as they were. A chosen folder that has gone is written without a bookmark
// and without a report (which the user would meet as an alert), and reads back as the default.
TEST(CMediaAssetProcessSettingsTests, WithoutADesktopTheDestinationIsTheHomeFolderAndNothingIsReported)
{
    // The test home's Desktop, whatever another test left there, set aside and put back.
    std::string desktop = CFolderX::getDesktopFolder()->getPath().getCString().getBytes(), aside = desktop + " aside";
    // The checks below use EXPECT throughout. A failed ASSERT would leave the function at once,
    // and the Desktop would keep its other name for the tests that follow.
    bool wasThere = std::filesystem::exists(desktop);
    if (wasThere)
        std::filesystem::rename(desktop, aside);
    // Starts before the first settings object is made, so that reports from constructing, writing
    // and reading are all recorded.
    SLogRecorder recorder;
    CMediaAssetProcessSettings defaults;
    EXPECT_TRUE(defaults.mDestFolder == *CFolderX::getHomeFolder());
    EXPECT_TRUE(CMediaAssetProcessSettings(sWrite(defaults)) == defaults);
    CMediaAssetProcessSettings chosen;
    // This folder is named but never created, so it stands for a chosen folder that has gone.
    chosen.mDestFolder = CFolderX(*CFolderX::getHomeFolder(), CString("gone"));
    CDictionaryX written = sWrite(chosen);
    EXPECT_FALSE(written.containsKey(CString("destinationBookmarkData")));
    // The default is again the home folder, because the Desktop is still set aside at this point.
    EXPECT_TRUE(CMediaAssetProcessSettings(written).mDestFolder == *CFolderX::getHomeFolder());
    // Comparing with an empty list, instead of checking a count, makes a failure print the
    // messages themselves.
    EXPECT_EQ(recorder.getErrors(), std::vector<std::string>());
    EXPECT_EQ(recorder.getWarnings(), std::vector<std::string>());
    if (wasThere)
        std::filesystem::rename(aside, desktop);
}

// Damages a valid property list in 300 ways and reads each result. Apart from the comparison of a
// copy's chain, nothing is expected of the values: reading, copying, summarizing and writing just
// have to finish.
TEST(CMediaAssetProcessSettingsTests, RandomAndCutPropertyListsReadWithoutHarm)
{
    sStartMediaFileRegistry();
    CMediaAssetProcessSettings settings;
    sChangeEverything(settings);
    CDictionaryX pipeline = sPipelineOf({sPluginEntry('AuUn', "x", CDictionaryX())});
    CDictionaryX dictionary = sWrite(settings);
    dictionary.addFrom(pipeline);
    CData bytes = dictionary.getBinaryPropertyListData();
    // The fixed seed makes each run use the same damage, so a round that fails can be repeated.
    std::mt19937 random(120);
    for (int round = 0; round < 300; round++) {
        // Starts again from the intact bytes each round, so damage does not pile up.
        std::vector<UInt8> data((const UInt8*) bytes.getBytePtr(),
                                (const UInt8*) bytes.getBytePtr() + bytes.getSize());
        // Rounds 0, 3, 6 and so on cut the data, which makes 100 of the 300. The new length is
        // between 0 and one less than the full size, so empty input can occur. The other rounds
        // overwrite one to eight bytes at random places.
        if (round % 3 == 0)
            data.resize(random() % data.size());
        else
            for (int flips = 1 + random() % 8; flips > 0; flips--)
                data[random() % data.size()] = (UInt8) random();
        CDictionaryX read(CData(data.data(), (UInt32) data.size()));
        CMediaAssetProcessSettings fromBytes(read);
        CMediaAssetProcessSettings copy(fromBytes);
        // Only the chains are compared. A damaged float can read as NaN, and then the whole
        // settings would differ from their own copy.
        EXPECT_TRUE(copy.mAudioPipeline == fromBytes.mAudioPipeline);
        // Runs through item 13, past the last one, because damaged options must not upset any of
        // the texts.
        for (UInt32 item = 0; item <= 13; item++)
            fromBytes.getSummaryText(item);
        sWrite(fromBytes);
    }
}

// A job can write into the asset's library folder, or into a chosen folder only while it exists.
TEST(CMediaAssetProcessSettingsTests, TheDestinationIsUsableWhenTheJobCanWriteThere)
{
    CFolderX home = *CFolderX::getHomeFolder();
    // With option 0 the chosen folder is ignored, so one that is gone does no harm. With option 1
    // the folder decides. Option 2 is not usable even with an existing folder.
    struct SCase {
        SInt32 mOption;
        CFolderX mFolder;
        bool mIsUsable;
    } cases[] = {
            {0, CFolderX(home, CString("gone")), true},
            {1, home, true},
            {1, CFolderX(home, CString("gone")), false},
            {2, home, false},
    };
    for (const SCase& testCase : cases) {
        CMediaAssetProcessSettings settings;
        settings.mDestFolderOption = testCase.mOption;
        settings.mDestFolder = testCase.mFolder;
        EXPECT_EQ(settings.hasUsableDestination(), testCase.mIsUsable) << testCase.mOption;
    }
}

// Settings another writer stored: flags as numbers or texts read as such, region names that are no texts read as
// none (and make the settings unreadable for a document), without harm.
TEST(CMediaAssetProcessSettingsTests, FlagsOfOtherKindsAndRegionNamesOfNumbersReadAsStoredOrAsNone)
{
    // A number stands where a text is expected. It goes three levels down, under
    // "exportRegionsSettings", "autoRegionSettings" and "regionNames".
    CArrayX names;
    names += CNumber((SInt32) 7);
    CDictionaryX autoRegions;
    autoRegions.setArray(CString("regionNames"), names);
    CDictionaryX exportRegions;
    exportRegions.setDictionary(CString("autoRegionSettings"), autoRegions);
    // Each flag in this test is stored as the opposite of its default, so a value that was ignored
    // instead of converted would show.
    exportRegions.setString(CString("includeOriginalFilename"), CString("NO"));
    CDictionaryX dictionary;
    dictionary.setDictionary(CString("exportRegionsSettings"), exportRegions);
    dictionary.setSInt32(CString("retainStructureEnabled"), 1);
    dictionary.setString(CString("normalizeEnabled"), CString("YES"));
    dictionary.setUInt8(CString("extendAudioForTails"), 0);
    // Runs once with the dictionary as built and once after a trip through binary property list
    // bytes, since stored settings arrive in that second form.
    for (const CDictionaryX& stored : {dictionary, CDictionaryX(dictionary.getBinaryPropertyListData())}) {
        // The readability check and the constructor are separate: the dictionary is refused as
        // unreadable, yet constructing from it still works and takes over the flags.
        EXPECT_FALSE(CMediaAssetProcessSettings::isReadable(stored));
        CMediaAssetProcessSettings read(stored);
        EXPECT_TRUE(read.mRetainStructure);
        EXPECT_TRUE(read.mNormalizeEnabled);
        EXPECT_FALSE(read.mExtendAudioForTails);
        EXPECT_FALSE(read.mExportRegionsSettings.mIncludeOriginalFilename);
        // The number is dropped, not turned into the text "7".
        EXPECT_EQ(read.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.getCount(), 0u);
    }
    CDocumentContext context;
    CMediaAssetProcessSettings named;
    // The counterpart to the case above: a region name that is a text keeps the settings readable,
    // and so does a dictionary in which the names are absent.
    named.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Intro"));
    EXPECT_TRUE(CMediaAssetProcessSettings::isReadable(named.getAsDictionary(context)));
    EXPECT_TRUE(CMediaAssetProcessSettings::isReadable(CDictionaryX()));
}
