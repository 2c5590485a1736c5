/*
 * Checks the metadata and file type registrations that are in place after media start-up.
 * sRegistry starts everything and returns the shared registry; CResolverOfOneValue then holds an
 * asset with a single value and asks for it under another format's item ID, which shows whether
 * two items are linked and how the value is converted. Other tests compare families, flags and
 * names with tables written out here, so a change to the registered items has to be repeated in
 * them. Item and family IDs are four-character codes.
 */
#include "CMediaStartUp.h"

#include "CArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CID3TagAttachedPicture.h"
#include "CMP4CoverArt.h"
#include "CMediaAsset.h"
#include "CMediaFileRegistry.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItem.h"
#include "CMetadataObject.h"
#include "CMetadataResolver.h"
#include "CMetadataSource.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string sUTF8(const CString& text)
{
    // Copies the characters while the temporary C string still exists, and gives the test
    // framework a type it can print on failure.
    return std::string(text.getCString().getBytes());
}

CQFMetadataRegistry& sRegistry()
{
    // The start-up has to come before the registry is fetched, so a test that runs alone finds the
    // items registered too.
    sStartMediaFileRegistry();
    return *CQFMetadataRegistry::sGetShared();
}

// What a file writer of the asked item's format reads for an asset that holds only the given value.
class CResolverOfOneValue {
public:
    // The resolver receives the addresses of the two members declared before it. Members are built
    // in order of declaration and destroyed in reverse, so asset and source exist for the
    // resolver's whole life; moving mResolver up would break that.
    CResolverOfOneValue() : mResolver(&mSource, &sRegistry(), &mAsset) {}

    CMetadataObject mAsset;
    CMetadataSource mSource;
    CMetadataResolver mResolver;
};

} // namespace

TEST(CMediaStartUp, RegistersEveryFamilyWithoutStoppingTheProgram)
{
    // Run twice on purpose: a repeat must neither stop the program nor change the item counts
    // checked below.
    CMediaStartUp::run();
    CMediaStartUp::run();
    CQFMetadataRegistry& registry = sRegistry();
    struct SFamily {
        UInt32 mFamilyID;
        const char* mName;
        UInt32 mItemCount;
    };
    for (SFamily family : {SFamily{'MP4 ', "MPEG 4", 29}, SFamily{'FLAC', "FLAC Comment", 20},
                 SFamily{'Vorb', "Vorbis Comment", 17}, SFamily{'iTun', "iTunes", 31},
                 SFamily{'MeIn', "General Info", 2}, SFamily{'CAMI', "Audio Info", 7},
                 SFamily{'CVMI', "Video Info", 5}, SFamily{'CFMI', "File Info", 9}, SFamily{'MeAs', "Asset Info", 3}}) {
        SCOPED_TRACE(family.mName);
        // Goes from the family to its first item and back to the family, so both directions of the
        // lookup are covered. The index needs a family with at least one item.
        const SMetadataFamily* found = registry.getFamilyOfItem(
                registry.getItemsOfFamily(family.mFamilyID, 0, 0)[0]->getItemID());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->mFamilyID, family.mFamilyID);
        EXPECT_EQ(sUTF8(found->mName), family.mName);
        EXPECT_EQ(registry.getItemsOfFamily(family.mFamilyID, 0, 0).getCount(), family.mItemCount);
    }
}

TEST(CMediaStartUp, FamilyMasksOfTheMediaInfoFamilies)
{
    CQFMetadataRegistry& registry = sRegistry();
    // The first argument selects families by mask: 32 finds File Info alone, while 16 finds none.
    // The copy test at the end uses the same 32.
    TPtrArray<const SMetadataFamily*> files = registry.getFamilies(32, 0);
    ASSERT_EQ(files.getCount(), 1U);
    EXPECT_EQ(sUTF8(files[0]->mName), "File Info");
    EXPECT_EQ(registry.getItemsOfFamily(files[0]->mFamilyID, 0, 0).getCount(), 9U);
    EXPECT_EQ(registry.getFamilies(16, 0).getCount(), 0U);
    // The duration is not shown in lists of displayable items.
    for (const CMetadataItem* item : registry.getItemsOfFamily('MeIn', CMetadataRegistry::kQueryFlagDisplayable, 0))
        EXPECT_NE(item->getItemID(), (UInt32) 'Dura');
}

TEST(CMediaStartUp, OneEquivalenceOfEachBlockResolves)
{
    struct SCase {
        UInt32 mHeldItemID;
        UInt32 mAskedItemID;
    };
    // In each pair the value is stored under the first ID and asked for under the second, then the
    // other way round with the roles exchanged.
    const SCase cases[] = {{'BEDe', 'FLDe'}, {'FLAl', 'M4Al'}, {'FLLo', 'VoLo'}, {'FLAr', 'IART'}, {'TEXT', 'M4Wr'},
            {'TSRC', 'VoIS'}, {'TSSE', 'ISFT'}, {'M4Tr', 'VoTr'}, {'M4Ky', 'IKEY'}, {'VoEn', 'IPRD'},
            {'iTDA', 'FLDa'}, {'iTCp', 'TCOM'}, {'iTSh', 'M4T5'}, {'iTDA', 'VoDa'}, {'iTCo', 'ICMT'},
            {'SMSo', 'FLCn'}, {'SMIn', 'TIT3'}, {'SMCa', 'M4Ca'}, {'SMSo', 'VoCn'}, {'SMKe', 'IKEY'}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(sUTF8(CString(testCase.mHeldItemID, CString::EOSTypeForm::kQuoted)) + " -> " +
                sUTF8(CString(testCase.mAskedItemID, CString::EOSTypeForm::kQuoted)));
        CResolverOfOneValue resolver;
        resolver.mAsset.setString(testCase.mHeldItemID, CString("Value"));
        EXPECT_EQ(sUTF8(resolver.mResolver.getString(testCase.mAskedItemID)), "Value");
        // Both ways.
        CResolverOfOneValue reverse;
        // A fresh asset holds this value alone, so the answer cannot come from the first
        // direction.
        reverse.mAsset.setString(testCase.mAskedItemID, CString("Back"));
        EXPECT_EQ(sUTF8(reverse.mResolver.getString(testCase.mHeldItemID)), "Back");
    }
}

TEST(CMediaStartUp, TheITunesNameIsATitleNeverAnAlbum)
{
    CResolverOfOneValue resolver;
    resolver.mAsset.setString('iTNa', CString("Song"));
    EXPECT_EQ(sUTF8(resolver.mResolver.getString('TIT2')), "Song");
    EXPECT_FALSE(resolver.mResolver.hasValue('TALB'));

    CResolverOfOneValue album;
    // The counter-check: 'TALB' does resolve from an iTunes item, so its absence above is due to
    // the name item and not to a missing link between the formats.
    album.mAsset.setString('iTAl', CString("Record"));
    EXPECT_EQ(sUTF8(album.mResolver.getString('TALB')), "Record");
}

TEST(CMediaStartUp, YearsConvertBetweenID3AndTexts)
{
    CResolverOfOneValue fromYear;
    // The year is stored as a number and has to come out as text under each of the three items.
    fromYear.mAsset.setUInt32('TYER', 2004);
    for (UInt32 itemID : {'FLYe', 'M4Yr', 'ICRD'})
        EXPECT_EQ(sUTF8(fromYear.mResolver.getString(itemID)), "2004") << itemID;

    struct SCase {
        UInt32 mItemID;
        const char* mText;
        UInt32 mYear;
    };
    // A year is taken from the start of the text: "2004-05-06" gives 2004, but "May 2004" begins
    // with letters and gives 0, as does an empty text.
    for (SCase testCase : {SCase{'M4Yr', "2004-05-06", 2004}, SCase{'FLYe', "1999", 1999},
                 SCase{'ICRD', "May 2004", 0}, SCase{'M4Yr', "", 0}}) {
        CResolverOfOneValue fromText;
        fromText.mAsset.setString(testCase.mItemID, CString(testCase.mText));
        EXPECT_EQ(fromText.mResolver.getUInt32('TYER'), testCase.mYear) << testCase.mText;
    }
}

TEST(CMediaStartUp, PicturesConvertBetweenID3AndMP4)
{
    const CData jpeg("\xFF\xD8\xFF\xE0", 4);
    CResolverOfOneValue fromID3;
    CID3TagAttachedPicture('JPEG', jpeg, 0, CString("Front")).setInMetadataValueStorages(
            TPtrArray<CMetadataValueStorage*>(&fromID3.mAsset));
    // Cover art is built from the format and the image bytes alone, so the description "Front" and
    // the picture type have no counterpart in the comparison.
    EXPECT_TRUE(CMP4CoverArt(fromID3.mResolver.getData('M4Cv')) == CMP4CoverArt('JPEG', jpeg));

    CResolverOfOneValue fromMP4;
    // The hex escape ends at the P, which is not a hex digit, so the literal is the four bytes
    // 0x89, P, N, G.
    fromMP4.mAsset.setData('M4Cv', CMP4CoverArt('PNG ', CData("\x89PNG", 4)).getStoredData());
    CID3TagAttachedPicture picture(fromMP4.mResolver.getData('APIC'), 1);
    EXPECT_EQ(picture.getImageFormat(), (UInt32) 'PNG ');
    EXPECT_EQ(picture.getImageData(), CData("\x89PNG", 4));
    // The MP4 value supplied neither a picture type nor a description, so the conversion fills
    // them in: type 3 and an empty text.
    EXPECT_EQ(picture.getPictureType(), 3U);
    EXPECT_TRUE(picture.getDescription().isEmpty());
}

TEST(CMediaStartUp, TheTimeReferenceIsPairedOnlyWithARegisteredSonicSolutionsItem)
{
    CQFMetadataRegistry& registry = sRegistry();
    bool paired = false;
    // An empty list leaves paired at false, which is the right answer when the other item is not
    // registered.
    for (const SEquivalentMetadataItemInfo* info : registry.getEquivalentItemInfos('BETS'))
        paired = paired || (info->mItem->getItemID() == 'SSDO');
    // The expectation is taken from the registry itself, so the test holds with or without 'SSDO'.
    // A pair with an unregistered item fails, and so does a registered item left unpaired.
    EXPECT_EQ(paired, registry.getItem('SSDO') != nullptr);
}

TEST(CMediaStartUp, FileTypesAreNamedByTheirRegistrations)
{
    sStartMediaFileRegistry();
    CFileMediaInfoTypeMetadataItem item;
    // Registered and unregistered types go through the same comparison: whatever name the registry
    // gives, the item has to show.
    for (UInt32 fileTypeID : {'WAVE', 'AIFF', 'DSD ', 'XXXX'}) {
        CFileMediaInfo file(nullptr);
        file.setFileTypeID(fileTypeID);
        EXPECT_EQ(sUTF8(item.getValueAsString(file, false)),
                sUTF8(CMediaFileRegistry::getFileTypeNameForID(fileTypeID)));
    }
    // An asset stored with a type that nothing registers, as an older database may hold it.
    for (UInt32 fileTypeID : {'DSD ', 'XXXX'}) {
        CMediaAsset asset(nullptr);
        auto* stored = new CFileMediaInfo(nullptr);
        stored->setFilename(CString("a.dsf"));
        stored->setFileTypeID(fileTypeID);
        asset.addFileMediaInfo(stored);
        CDocumentContext context;
        // Writing the asset to a dictionary and reading it back sends the type ID through its
        // stored form, so the name is asked of an asset that was loaded and not built in memory.
        CMediaAsset read(nullptr, asset.getAsDictionary(context), 0);
        EXPECT_EQ(sUTF8(item.getValueAsString(read, false)), "Unknown");
    }
    CFileMediaInfo wave(nullptr);
    wave.setFileTypeID('WAVE');
    // Guards the first loop, which would also pass if both sides answered "Unknown" for all types.
    EXPECT_NE(sUTF8(item.getValueAsString(wave, false)), "Unknown");
}

TEST(CMediaStartUp, MediaInfoItemsAsTheirTableGivesThem)
{
    struct SCase {
        UInt32 mItemID;
        UInt32 mFamilyID;
        UInt32 mValueTypeID;
        UInt32 mFlags;
        const char* mNameWithFamily;
    };
    // Two rows differ from the usual flags of 3: 'Dura' has 1, and the earlier test expects it to
    // be left out of displayable items; 'FlFC' has 6, and it is the one copied between files
    // below. The rows per family, 2, 7, 5, 9 and 3, match the counts in the family test, so a new
    // item changes both places.
    const SCase cases[] = {{'Dura', 'MeIn', 'TInf', 1, "Duration"}, {'BtRt', 'MeIn', 'UI32', 3, "Bitrate"},
            {'ACdc', 'CAMI', 'Strn', 3, "Audio Codec"}, {'ABts', 'CAMI', 'UI08', 3, "Bits"},
            {'ARte', 'CAMI', 'Fl32', 3, "Sample Rate"}, {'AChn', 'CAMI', 'UI16', 3, "Channels"},
            {'AChm', 'CAMI', 'UI16', 3, "Channel Map"}, {'APek', 'CAMI', 'Fl32', 3, "Peak Value"},
            {'ARMS', 'CAMI', 'Fl32', 3, "RMS Value"}, {'VCdc', 'CVMI', 'Strn', 3, "Video Codec"},
            {'VWid', 'CVMI', 'Fl32', 3, "Frame Width"}, {'VHei', 'CVMI', 'Fl32', 3, "Frame Height"},
            {'VSze', 'CVMI', 'Strn', 3, "Frame Size"}, {'VRte', 'CVMI', 'Fl32', 3, "Framerate"},
            {'FlTy', 'CFMI', 'Strn', 3, "File Type"}, {'FlNm', 'CFMI', 'Strn', 3, "Filename"},
            {'FlNX', 'CFMI', 'Strn', 3, "Filename (no extension)"}, {'FIda', 'CFMI', 'StSF', 3, "Data Fork Size"},
            {'FIrs', 'CFMI', 'StSF', 3, "Resource Fork Size"}, {'FlFS', 'CFMI', 'UI64', 3, "Total File Size"},
            {'FlCD', 'CFMI', 'UnTi', 3, "Creation Date"}, {'FlMD', 'CFMI', 'UnTi', 3, "Modification Date"},
            {'FlFC', 'CFMI', 'Strn', 6, "Spotlight Comment"}, {'LNam', 'MeAs', 'Strn', 3, "Library Name"},
            {'LFNm', 'MeAs', 'Strn', 3, "Library Folder Name"}, {'LPth', 'MeAs', 'Strn', 3, "Library Path"}};
    CQFMetadataRegistry& registry = sRegistry();
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mNameWithFamily);
        const CMetadataItem* item = registry.getItem(testCase.mItemID);
        // Ends the test here if the item is missing, since the checks below dereference it.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(registry.getFamilyOfItem(testCase.mItemID)->mFamilyID, testCase.mFamilyID);
        EXPECT_EQ(item->getValueTypeID(), testCase.mValueTypeID);
        EXPECT_EQ(item->getFlags(), testCase.mFlags);
        EXPECT_EQ(sUTF8(item->getName(1)), testCase.mNameWithFamily);
    }
    // The registry's copies keep their classes: a track row of the registered file-name item.
    CFileMediaInfo file(nullptr);
    // The name is set on the file, but the value is asked of its audio track. The indented text
    // with the suffix comes from the item's own class, which a copy made as a plain base item
    // would lose.
    file.setFilename(CString("a.wav"));
    EXPECT_EQ(sUTF8(registry.getItem('FlNm')->getValueAsString(*file.addAudioTrackMediaInfo(), false)),
            "     a.wav - Audio Track");
    // Copies between files leave the facts alone and take the comment.
    CFileMediaInfo source(nullptr);
    source.setString('FlFC', CString("Note"));
    // Given a real value so that its absence from the destination shows a refusal to copy and not
    // an empty source.
    source.setUInt64('FIda', 7);
    CMetadataObject destination;
    registry.copyValues(32, source, destination);
    EXPECT_EQ(sUTF8(destination.getString('FlFC')), "Note");
    EXPECT_FALSE(destination.hasValue('FIda'));
}
