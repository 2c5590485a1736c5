/*
 * Exercises the cover art item, whose picture can be stored in two ways: as data under 'M4Cv', or
 * as a reference under 'MsCv' that gives an image type, a start and a byte count in a file.
 * sGetCoverArt prefers the stored picture and otherwise fetches the referenced bytes through the
 * provider's readFileData. CFileBackedObject answers that call from a string, so no real file is
 * needed. The tests put values in with the static setters or by hand and read them back through
 * the item.
 */
#include "CMP4CoverArtMetadataItem.h"

#include "CArray.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CImageX.h"
#include "CMP4CoverArt.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CMetadataObject.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The length comes from the string and not from a terminator, so zero bytes inside the data
// survive.
CData sBytes(const std::string& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// Metadata of a file whose bytes the test gives.
class CFileBackedObject : public CMetadataObject {
public:
    explicit CFileBackedObject(const std::string& fileBytes) : mFileBytes(fileBytes) {}

    CData readFileData(UInt64 position, UInt32 byteCount) const override
    {
        // A range may end exactly at the end of the file, but one that runs past it gives empty
        // data, not the part that exists. Bytes 6 to 9 of a 17-byte file are read; 100 bytes from
        // a 2-byte file are not.
        if ((position + byteCount) > mFileBytes.size())
            return CData();
        return sBytes(mFileBytes.substr(position, byteCount));
    }

private:
    std::string mFileBytes;
};

const std::string kJPEGBytes("\xFF\xD8\xFF\xE0", 4);

CImageX sImage(const std::string& bytes, OSType type)
{
    return CImageX(sBytes(bytes), type);
}

} // namespace

TEST(CMP4CoverArtMetadataItem, IsTheCoverArtItemOfTheMP4Family)
{
    CMP4CoverArtMetadataItem item;
    EXPECT_EQ(item.getItemID(), (UInt32) 'M4Cv');
    EXPECT_EQ(item.getValueTypeID(), (UInt32) 'MP4C');
    EXPECT_EQ(item.getFlags(), 10U);
    EXPECT_EQ(sUTF8(item.getName(0)), "Cover Art");
    EXPECT_EQ(sUTF8(item.getName(1)), "Cover Art (MPEG 4)");
    // The copy is seen through a base pointer, so the cast proves that it is still a cover art
    // item and not a plain base item.
    std::unique_ptr<CMetadataItem> copy(item.copy());
    EXPECT_NE(dynamic_cast<CMP4CoverArtMetadataItem*>(copy.get()), nullptr);
}

TEST(CMP4CoverArtMetadataItem, AReferenceIsReadFromTheFile)
{
    // "header" is 6 bytes long, so the picture starts at 6. The trailer shows that the count of 4
    // ends the read, not the end of the file.
    CFileBackedObject object("header" + kJPEGBytes + "trailer");
    CMP4CoverArtMetadataItem::sSetCoverArtReference('JPEG', 6, 4, object);
    CDictionaryX reference = object.getDictionary('MsCv');
    EXPECT_EQ(reference.getUInt32(CString("imageType"), 0), (UInt32) 'JPEG');
    EXPECT_EQ(reference.getUInt64(CString("start"), 0), 6U);
    EXPECT_EQ(reference.getUInt32(CString("count"), 0), 4U);

    CMP4CoverArtMetadataItem item;
    EXPECT_TRUE(item.hasValue(object));
    EXPECT_EQ(sUTF8(item.getValueAsString(object, false)), "JPEG: View/Edit by clicking icon");
    CMP4CoverArt coverArt = CMP4CoverArtMetadataItem::sGetCoverArt(object);
    EXPECT_TRUE(coverArt == CMP4CoverArt('JPEG', sBytes(kJPEGBytes)));

    // Copying reads the bytes and stores the picture itself.
    CMetadataObject copy;
    // The target is a plain object without file bytes behind it, so a copied reference would have
    // nothing to read from. The item therefore resolves the reference now and stores the result
    // under 'M4Cv'.
    item.copyValue(object, copy);
    EXPECT_FALSE(copy.hasValue('MsCv'));
    EXPECT_TRUE(CMP4CoverArt(copy.getData('M4Cv')) == coverArt);
}

TEST(CMP4CoverArtMetadataItem, ReferencesOfOlderFilesAndUnreadableOnes)
{
    struct SCase {
        UInt32 mOldType;
        UInt32 mType;
    };
    // Older references carry a number under "iType" in place of the code under "imageType": 13 is
    // read as 'JPEG', 14 as 'PNG ', and 12 gives type 0.
    for (SCase testCase : {SCase{13, 'JPEG'}, SCase{14, 'PNG '}, SCase{12, 0}}) {
        CFileBackedObject object(kJPEGBytes);
        CDictionaryX reference;
        reference.setUInt32(CString("iType"), testCase.mOldType);
        reference.setUInt64(CString("start"), 0);
        reference.setUInt32(CString("count"), 4);
        object.setDictionary('MsCv', reference);
        EXPECT_EQ(CMP4CoverArtMetadataItem::sGetCoverArt(object).getImageType(), testCase.mType);
    }

    CFileBackedObject shortFile("ab");
    // Two bytes cannot supply the 100 asked for, so readFileData returns nothing. The type still
    // comes from the reference, and just the image data is empty.
    CMP4CoverArtMetadataItem::sSetCoverArtReference('PNG ', 0, 100, shortFile);
    CMP4CoverArt unreadable = CMP4CoverArtMetadataItem::sGetCoverArt(shortFile);
    EXPECT_EQ(unreadable.getImageType(), (UInt32) 'PNG ');
    EXPECT_TRUE(unreadable.getImageData().isEmpty());
}

TEST(CMP4CoverArtMetadataItem, ThePictureWinsOverTheReference)
{
    CFileBackedObject object(kJPEGBytes);
    CMP4CoverArtMetadataItem::sSetCoverArtReference('JPEG', 0, 4, object);
    CMP4CoverArt png('PNG ', sBytes("\x89PNG"));
    // Storing a picture does not remove the reference, which could still deliver the JPEG bytes.
    // Both are present from here on, so getting the PNG back proves the precedence.
    CMP4CoverArtMetadataItem::sSetCoverArt(png, TPtrArray<CMetadataValueStorage*>(&object));
    EXPECT_TRUE(object.hasValue('MsCv'));
    EXPECT_TRUE(CMP4CoverArtMetadataItem::sGetCoverArt(object) == png);
    EXPECT_EQ(sUTF8(CMP4CoverArtMetadataItem().getValueAsString(object, false)), "PNG: View/Edit by clicking icon");
}

TEST(CMP4CoverArtMetadataItem, OtherTypesShowNoHintAndRemovingLeavesNothing)
{
    CMetadataObject gif;
    // The length is given because a C string would end at the zero byte: 9 characters of MIME
    // type, the zero byte and 4 picture bytes make 14.
    gif.setData('M4Cv', sBytes(std::string("image/gif\0GIF8", 14)));
    CMP4CoverArtMetadataItem item;
    EXPECT_TRUE(item.hasValue(gif));
    // A GIF counts as a value and its bytes can be read, but the hint text stays empty for it.
    EXPECT_EQ(sUTF8(item.getValueAsString(gif, false)), "");
    EXPECT_EQ(CMP4CoverArtMetadataItem::sGetCoverArt(gif).getImageData().getSize(), 4U);

    CMetadataObject both;
    // This object holds a reference and a picture together, so removing one of them alone would
    // still leave hasValue() true.
    CMP4CoverArtMetadataItem::sSetCoverArtReference('JPEG', 0, 4, both);
    both.setData('M4Cv', CMP4CoverArt('JPEG', sBytes(kJPEGBytes)).getStoredData());
    TPtrArray<CMetadataValueStorage*> storages(&gif);
    storages.add(&both);
    CMP4CoverArtMetadataItem::sRemoveCoverArt(storages);
    EXPECT_FALSE(item.hasValue(gif));
    EXPECT_FALSE(item.hasValue(both));
    EXPECT_EQ(sUTF8(item.getValueAsString(both, false)), "");
    EXPECT_TRUE(CMP4CoverArtMetadataItem::sGetCoverArt(both) == CMP4CoverArt());
}

TEST(CMP4CoverArtMetadataItem, TheCommonPictureOfASelection)
{
    // Both fallback pictures have the same type and size, and their last four bytes alone tell
    // them apart when the results are compared.
    const std::string kNoPicture("\x89PNGnone", 8);
    const std::string kSeveral("\x89PNGmany", 8);
    CImageX noPicture = sImage(kNoPicture, 'PNG ');
    CImageX severalPictures = sImage(kSeveral, 'PNG ');
    CMetadataObject without1;
    CMetadataObject without2;
    CMetadataObject with1;
    CMetadataObject with2;
    CMP4CoverArt jpeg('JPEG', sBytes(kJPEGBytes));
    CMP4CoverArtMetadataItem::sSetCoverArt(jpeg, TPtrArray<CMetadataValueStorage*>(&with1).add(&with2));

    // The providers are added in the order given, so a test can put the object with a picture
    // first or last.
    auto common = [&](std::initializer_list<const CMetadataValueProvider*> providers) {
        TPtrArray<const CMetadataValueProvider*> array;
        for (const CMetadataValueProvider* provider : providers)
            array.add(provider);
        return CMP4CoverArtMetadataItem::sGetCommonCoverArt(array, noPicture, severalPictures);
    };
    // Without a picture anywhere, or with an empty selection, the result is the first fallback. A
    // mixed selection gives the second one in either order, which catches a decision made from the
    // first provider alone. Equal pictures give that picture.
    EXPECT_TRUE(common({&without1, &without2}) == CMP4CoverArt('PNG ', sBytes(kNoPicture)));
    EXPECT_TRUE(common({&with1, &without1}) == CMP4CoverArt('PNG ', sBytes(kSeveral)));
    EXPECT_TRUE(common({&without1, &with1}) == CMP4CoverArt('PNG ', sBytes(kSeveral)));
    EXPECT_TRUE(common({&with1, &with2}) == jpeg);
    EXPECT_TRUE(common({}) == CMP4CoverArt('PNG ', sBytes(kNoPicture)));
}

TEST(CMP4CoverArtMetadataItem, SortsByItsHintText)
{
    CMetadataObject png;
    CMP4CoverArtMetadataItem::sSetCoverArt(CMP4CoverArt('PNG ', sBytes("p")), TPtrArray<CMetadataValueStorage*>(&png));
    // The caller owns the returned info, hence the unique_ptr. The static_cast below is unchecked
    // and relies on this item making an info that holds a CString. As the sort key is the hint
    // text, two PNG pictures have equal keys whatever their bytes are.
    std::unique_ptr<SMetadataValueProviderInfo> info(CMP4CoverArtMetadataItem().newValueProviderInfo(png));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mProvider, &png);
    EXPECT_EQ(sUTF8(static_cast<TMetadataValueProviderInfo<CString>*>(info.get())->mValue),
            "PNG: View/Edit by clicking icon");
}
