/*
 * Checks the metadata items that give list columns their names, widths, values and texts. An item
 * is asked about a provider, which may be an asset, a file, a track or a plain metadata object;
 * the tests build such providers by hand and compare what the items answer, including the fixed
 * values and empty texts for providers they have no data for. Files from newWaveFile are passed to
 * an asset, which owns them from then on. The default column width is shared state, which the
 * first test changes and sets to 0 at its end.
 */
#include "CMediaInfoMetadataItems.h"

#include "CArrayX.h"
#include "CAudioCodecNames.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataItemInclusionSettings.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CMetadataObject.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CVideoTrackMediaInfo.h"
#include "FileMediaInfoFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

std::unique_ptr<CMediaAssetLibrary> sNewLibrary(const char* name, const CFolderX& folder)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString(name));
    dictionary.setString(CString("locationPath"), folder.getPath());
    return std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, 0);
}

// An asset without a library holding the given files; the asset owns them.
std::unique_ptr<CMediaAsset> sNewAsset(std::initializer_list<CFileMediaInfo*> files)
{
    auto asset = std::make_unique<CMediaAsset>(nullptr);
    for (CFileMediaInfo* file : files)
        asset->addFileMediaInfo(file);
    return asset;
}

// One table row: a name function, a width function, an item ID and what they return for it. mName0
// is expected when the second argument is false, mName1 when it is true. The Pro Tools rows pair
// their width function with the database name function, which gives no name for those IDs.
struct SNameCase {
    std::function<CString(UInt32, bool)> mName;
    std::function<UInt16(UInt32)> mWidth;
    UInt32 mItemID;
    const char* mName0;
    const char* mName1;
    UInt16 mWidthValue;
};

} // namespace

TEST(CMediaInfoMetadataItems, NamesAndWidthsFollowTheTables)
{
    // Rows with unknown IDs, and items without a width of their own such as FlNX, must give this
    // 100.
    sSetSharedDefaultColumnWidth(100);
    const SNameCase cases[] = {
            {sGetGeneralInfoItemName, sGetGeneralInfoColumnWidth, 'Dura', "Duration", "Duration", 91},
            {sGetGeneralInfoItemName, sGetGeneralInfoColumnWidth, 'BtRt', "Bitrate", "Bitrate", 103},
            {sGetAudioInfoItemName, sGetAudioInfoColumnWidth, 'ACdc', "Codec", "Audio Codec", 167},
            {sGetAudioInfoItemName, sGetAudioInfoColumnWidth, 'ARMS', "RMS Value", "RMS Value", 80},
            {sGetVideoInfoItemName, sGetVideoInfoColumnWidth, 'VCdc', "Codec", "Video Codec", 134},
            {sGetVideoInfoItemName, sGetVideoInfoColumnWidth, 'VRte', "Framerate", "Framerate", 80},
            {sGetFileInfoItemName, sGetFileInfoColumnWidth, 'FlTy', "Type", "File Type", 132},
            {sGetFileInfoItemName, sGetFileInfoColumnWidth, 'FlNX', "Filename (no extension)",
                    "Filename (no extension)", 100},
            {sGetFileInfoItemName, sGetFileInfoColumnWidth, 'FlFC', "Spotlight Comment", "Spotlight Comment", 140},
            {sGetLibraryItemName, sGetLibraryItemColumnWidth, 'LNam', "Library Name", "Library Name", 200},
            {sGetDatabaseItemName, sGetDatabaseItemColumnWidth, 'DBdt', "CD Name/Track/Index",
                    "CD Name/Track/Index", 120},
            {sGetDatabaseItemName, sGetDatabaseItemColumnWidth, 'MAAd', "Asset Added Date", "Asset Added Date", 200},
            {sGetDatabaseItemName, sGetProToolsColumnWidth, 'FlPT', "", "", 140},
            {sGetDatabaseItemName, sGetProToolsColumnWidth, 'PTUT', "", "", 100},
            // Unknown IDs: no name, the shared width.
            {sGetGeneralInfoItemName, sGetGeneralInfoColumnWidth, 'ACdc', "", "", 100},
            {sGetAudioInfoItemName, sGetAudioInfoColumnWidth, 'XXXX', "", "", 100},
            {sGetDatabaseItemName, sGetDatabaseItemColumnWidth, 'FlNm', "", "", 100},
    };
    for (const SNameCase& testCase : cases) {
        // The ID is four characters packed into one 32-bit number; this prints it as text, so a
        // failure names its row.
        SCOPED_TRACE(sUTF8(CString(testCase.mItemID, CString::EOSTypeForm::kQuoted)));
        EXPECT_EQ(sUTF8(testCase.mName(testCase.mItemID, false)), testCase.mName0);
        // With true, names that several families could share get their family added: ACdc goes
        // from Codec to Audio Codec, FlTy from Type to File Type. The other names are the same
        // both ways.
        EXPECT_EQ(sUTF8(testCase.mName(testCase.mItemID, true)), testCase.mName1);
        EXPECT_EQ(testCase.mWidth(testCase.mItemID), testCase.mWidthValue);
    }
    EXPECT_EQ(sUTF8(sGetFileInfoFamilyName()), "File Info");
    EXPECT_EQ(sUTF8(sGetAssetInfoFamilyName()), "Asset Info");
    // The shared width is looked up when a width is asked for, not kept from before: FlNX gave 100
    // above and now gives 0.
    sSetSharedDefaultColumnWidth(0);
    EXPECT_EQ(sGetFileInfoColumnWidth('FlNX'), 0);
}

TEST(CMediaInfoMetadataItems, OnlyTheCommentMayBeEditedAndTheDurationIsNotShown)
{
    EXPECT_EQ(CMediaInfoDurationMetadataItem().getFlags(), 1U);
    EXPECT_EQ(CFileMediaInfoFilenameMetadataItem().getFlags(), 3U);
    EXPECT_EQ(CAudioTrackMediaInfoSampleRateMetadataItem().getFlags(), 3U);
    EXPECT_EQ(CMediaAssetLibraryFolderPathMetadataItem().getFlags(), 3U);
    // The copy is a new object owned by the caller. It has to be of the same class as its source,
    // not merely carry the same ID, or it would lose that class's way of reading the value.
    std::unique_ptr<CMetadataItem> copy(CVideoTrackMediaInfoFramerateMetadataItem().copy());
    EXPECT_EQ(copy->getItemID(), (UInt32) 'VRte');
    EXPECT_NE(dynamic_cast<CVideoTrackMediaInfoFramerateMetadataItem*>(copy.get()), nullptr);
}

TEST(CMediaInfoMetadataItems, TrackRowsShowTheirFileIndented)
{
    // The fixture already has an audio track at index 0; adding a video track gives a row of each
    // kind. The asset takes the file, so the raw pointer is good only as long as the asset lives.
    CFileMediaInfo* file = newWaveFile("a.wav");
    file->addVideoTrackMediaInfo();
    std::unique_ptr<CMediaAsset> asset = sNewAsset({file});
    CFileMediaInfoFilenameMetadataItem item;
    EXPECT_EQ(sUTF8(item.getValueAsString(*file->getAudioTrackMediaInfoAtIndex(0), false)),
            "     a.wav - Audio Track");
    EXPECT_EQ(sUTF8(item.getValueAsString(*file->getVideoTrackMediaInfoAtIndex(0), false)),
            "     a.wav - Video Track");
    EXPECT_EQ(sUTF8(item.getValueAsString(*file, false)), "a.wav");
    EXPECT_EQ(sUTF8(item.getValueAsString(*asset, false)), "a.wav");
    EXPECT_EQ(sUTF8(item.getValueAsString(CMetadataObject(), false)), "");
}

TEST(CMediaInfoMetadataItems, NamesWithoutTheirExtension)
{
    // Only the part from the last dot on goes: take.2.aif becomes take.2. A name without a dot
    // stays whole, and a folder in front is kept.
    const std::pair<const char*, const char*> cases[] = {{"a.wav", "a"}, {"take.2.aif", "take.2"},
            {"noext", "noext"}, {"sub/kick.wav", "sub/kick"}, {"", ""}};
    CFileMediaInfoFilenameNoExtensionMetadataItem item;
    for (const auto& [name, expected] : cases) {
        CFileMediaInfo file(nullptr);
        file.setFilename(CString(name));
        EXPECT_EQ(sUTF8(item.getValueAsString(file, false)), expected) << name;
    }
    std::unique_ptr<CMediaAsset> asset = sNewAsset({newWaveFile("door.wav")});
    EXPECT_EQ(sUTF8(item.getValueAsString(*asset, false)), "door");
    // A track gives no text here, unlike with the filename item, which shows the file of the
    // track.
    EXPECT_EQ(sUTF8(item.getValueAsString(*asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0),
            false)), "");
}

TEST(CMediaInfoMetadataItems, TotalFileSizeAddsTheForks)
{
    std::unique_ptr<CMediaAsset> asset = sNewAsset({newWaveFile("a.wav")});
    CFileMediaInfoTotalFileSizeMetadataItem item;
    EXPECT_EQ(item.getValue(*asset), 0U);
    // An asset's fork sizes are those its files store.
    asset->getFileMediaInfoAtIndex(0)->setUInt64('FIda', 1000);
    // The total is the sum of the two stored values, 1000 + 24 = 1024; a missing one counts as 0,
    // as the plain object below shows with 1000.
    asset->getFileMediaInfoAtIndex(0)->setUInt64('FIrs', 24);
    EXPECT_EQ(item.getValue(*asset), 1024U);
    EXPECT_FALSE(item.getValueAsString(*asset, false).isEmpty());

    CMetadataObject other;
    other.setUInt64('FIda', 1000);
    EXPECT_EQ(item.getValue(other), 1000U);
    // Number and text part ways for a plain object: getValue still adds up what is stored, but the
    // text stays empty.
    EXPECT_TRUE(item.getValueAsString(other, false).isEmpty());
}

TEST(CMediaInfoMetadataItems, OtherProvidersGiveTheFixedValues)
{
    CMetadataObject other;
    // The items differ in what they return for a provider they cannot read: -40 for the sample
    // rate, -1 for levels and frame sizes, 0 for bitrate and duration. Callers cannot test for one
    // common number; hasValue tells them whether there is a value.
    EXPECT_EQ(CAudioTrackMediaInfoSampleRateMetadataItem().getValue(other), -40.0f);
    EXPECT_EQ(CAudioTrackMediaInfoBitsMetadataItem().getValue(other), 253);
    EXPECT_EQ(CAudioTrackMediaInfoChannelsMetadataItem().getValue(other), 0xFFFD);
    EXPECT_EQ(CAudioTrackMediaInfoChannelMapMetadataItem().getValue(other), 0xFFFD);
    EXPECT_EQ(CAudioTrackMediaInfoPeakValueMetadataItem().getValue(other), -1.0f);
    EXPECT_EQ(CAudioTrackMediaInfoRMSValueMetadataItem().getValue(other), -1.0f);
    EXPECT_EQ(CVideoTrackMediaInfoFrameWidthMetadataItem().getValue(other), -1.0f);
    EXPECT_EQ(CVideoTrackMediaInfoFrameHeightMetadataItem().getValue(other), -1.0f);
    EXPECT_EQ(CVideoTrackMediaInfoFramerateMetadataItem().getValue(other), -1.0f);
    EXPECT_EQ(CMediaInfoBitrateMetadataItem().getValue(other), 0U);
    EXPECT_EQ(CMediaInfoDurationMetadataItem().getValue(other).getSecondCount(), 0.0f);
    const CMetadataItem* textItems[] = {new CAudioTrackMediaInfoSampleRateMetadataItem,
            new CAudioTrackMediaInfoBitsMetadataItem, new CAudioTrackMediaInfoCodecMetadataItem,
            new CVideoTrackMediaInfoCodecMetadataItem, new CVideoTrackMediaInfoFrameSizeMetadataItem,
            new CFileMediaInfoTypeMetadataItem, new CMediaAssetLibraryNameMetadataItem,
            new CAudioTrackMediaInfoPeakValueMetadataItem, new CFileMediaInfoFilenameMetadataItem};
    for (const CMetadataItem* item : textItems) {
        EXPECT_TRUE(item->getValueAsString(other, false).isEmpty()) << item->getItemID();
        EXPECT_FALSE(item->hasValue(other)) << item->getItemID();
        delete item;
    }
}

TEST(CMediaInfoMetadataItems, AssetsAnswerForTheirOnlyAudioTrack)
{
    std::unique_ptr<CMediaAsset> asset = sNewAsset({newWaveFile("a.wav", 2, 2)});
    const CAudioTrackMediaInfo& track = *asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    // The same checks run on the asset and on its track, since an asset with one audio track must
    // answer as that track does. The casts give both pointers one type, which the braced list
    // needs.
    for (const CMetadataValueProvider* provider : {(const CMetadataValueProvider*) asset.get(),
                (const CMetadataValueProvider*) &track}) {
        EXPECT_EQ(CAudioTrackMediaInfoSampleRateMetadataItem().getValue(*provider), 48000.0f);
        EXPECT_EQ(CAudioTrackMediaInfoBitsMetadataItem().getValue(*provider), 24);
        EXPECT_EQ(CAudioTrackMediaInfoChannelsMetadataItem().getValue(*provider), 2);
        EXPECT_EQ(sUTF8(CAudioTrackMediaInfoBitsMetadataItem().getValueAsString(*provider, false)),
                sUTF8(CAudioTrackMediaInfo::sGetBitDepthAsString(24, false)));
        EXPECT_EQ(sUTF8(CAudioTrackMediaInfoSampleRateMetadataItem().getValueAsString(*provider, false)),
                sUTF8(CAudioTrackMediaInfo::sGetSampleRateAsString(true, 48000.0f)));
        EXPECT_EQ(sUTF8(CAudioTrackMediaInfoCodecMetadataItem().getValueAsString(*provider, false)),
                sUTF8(CAudioCodecNames::getDecoderName('NONE')));
        // Seconds are a float, so a small error is allowed: 0.0001 seconds at 48000 samples a
        // second are 4.8 samples.
        EXPECT_NEAR(CMediaInfoDurationMetadataItem().getValue(*provider).getSecondCount(), 2.0f, 1e-4);
    }
    EXPECT_EQ(sUTF8(CFileMediaInfoTypeMetadataItem().getValueAsString(*asset, false)),
            sUTF8(CFileMediaInfoTypeMetadataItem().getValueAsString(*asset->getFileMediaInfoAtIndex(0), false)));
    // Nothing of these is stored, yet each has a value wherever it has a text.
    EXPECT_FALSE(asset->hasValue('FlNm'));
    EXPECT_TRUE(CFileMediaInfoFilenameMetadataItem().hasValue(*asset));
    EXPECT_TRUE(CAudioTrackMediaInfoChannelsMetadataItem().hasValue(*asset));
}

TEST(CMediaInfoMetadataItems, AnAssetWithoutFilesOrVideo)
{
    std::unique_ptr<CMediaAsset> empty = sNewAsset({});
    // Without a file the codec item still gives a text, the decoder name for ID 0, while the type
    // item gives none.
    EXPECT_EQ(sUTF8(CAudioTrackMediaInfoCodecMetadataItem().getValueAsString(*empty, false)),
            sUTF8(CAudioCodecNames::getDecoderName(0)));
    EXPECT_EQ(sUTF8(CFileMediaInfoTypeMetadataItem().getValueAsString(*empty, false)), "");
    std::unique_ptr<CMediaAsset> audioOnly = sNewAsset({newWaveFile("a.wav")});
    EXPECT_EQ(sUTF8(CVideoTrackMediaInfoCodecMetadataItem().getValueAsString(*audioOnly, false)), "");
}

TEST(CMediaInfoMetadataItems, UnregisteredFileTypesAreUnknown)
{
    // The type ID decides, not the filename extension. Each pass needs a new file because the
    // asset of the pass before owned the last one and is gone.
    for (UInt32 fileTypeID : {'DSD ', 'XXXX'}) {
        CFileMediaInfo* file = newWaveFile("a.dsf");
        file->setFileTypeID(fileTypeID);
        std::unique_ptr<CMediaAsset> asset = sNewAsset({file});
        EXPECT_EQ(sUTF8(CFileMediaInfoTypeMetadataItem().getValueAsString(*asset, false)), "Unknown");
    }
}

TEST(CMediaInfoMetadataItems, LibraryItemsNameTheAssetsLibrary)
{
    CFolderX folder(*CFolderX::getTemporaryFolder(), CString("Foley Folder"));
    std::unique_ptr<CMediaAssetLibrary> library = sNewLibrary("Foley", folder);
    // Passing the library to the constructor is enough to join it: the display name below counts
    // one asset without any add call.
    CMediaAsset* asset = new CMediaAsset(library.get());
    EXPECT_EQ(sUTF8(CMediaAssetLibraryNameMetadataItem().getValueAsString(*asset, false)), "Foley");
    EXPECT_EQ(sUTF8(CMediaAssetLibraryFolderNameMetadataItem().getValueAsString(*asset, false)), "Foley Folder");
    EXPECT_EQ(sUTF8(CMediaAssetLibraryFolderPathMetadataItem().getValueAsString(*asset, false)),
            sUTF8(folder.getPath()));
    EXPECT_EQ(sUTF8(library->getDisplayName(true, false)), "Foley (1)");
    EXPECT_EQ(sUTF8(CMediaAssetLibraryNameMetadataItem().getValueAsString(*sNewAsset({}), false)), "");
}

TEST(CMediaInfoMetadataItems, SmartSetsStartWithAnEmptyFilenameCriterion)
{
    const CDictionaryX& dictionary = sGetDefaultFilenameCompareInfo().getCompareInfoDictionary();
    EXPECT_EQ(dictionary.getUInt32(CString("itemID"), 0), (UInt32) 'FlNm');
    // The fallback of 9, like the x for the value below, differs from what is expected, so a
    // missing key fails the test instead of passing by default.
    EXPECT_EQ(dictionary.getUInt32(CString("operation"), 9), 0U);
    EXPECT_TRUE(dictionary.containsKey(CString("value")));
    EXPECT_EQ(sUTF8(dictionary.getString(CString("value"), CString("x"))), "");

    const CMetadataItemInclusionSettings& settings = sGetDefaultMetadataItemInclusionSettings();
    EXPECT_EQ(settings.getMethod(), 0);
    // Stops the test here if the list is empty, as the next check reads its first entry.
    ASSERT_EQ(settings.getMetadataItemInfos().getCount(), 1U);
    EXPECT_EQ(settings.getMetadataItemInfos().getDictionaryAtIndex(0).getUInt32(CString("itemID"), 0),
            (UInt32) 'FlNm');
}
