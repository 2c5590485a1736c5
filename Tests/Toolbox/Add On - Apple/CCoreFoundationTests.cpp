/*
 * Checks the conversions between toolbox values (strings, paths, data, arrays, dictionaries) and
 * reference-counted property list objects. Most tests convert a toolbox value to a platform
 * object, read it back and compare; others build platform objects directly to see which contents
 * the toolbox drops. Objects from the create functions carry a reference that the caller must give
 * back, either through sOwn or by an explicit release. Values with no counterpart on the other
 * side are left out of the result without failing the whole conversion.
 */
#include "CCoreFoundation.h"

#include "CArray.h"
#include "CData.h"
#include "CDictionary.h"
#include "CFilesystemPath.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"
#include "CString.h"
#include "CURLObject.h"

#include <gtest/gtest.h>

#include <memory>

using Host::CPropertyListArray;
using Host::CPropertyListDictionary;
using Host::CPropertyListNumber;
using Host::CPropertyListObject;

namespace {

// Lets unique_ptr give back a reference where it would otherwise delete the object, which other
// holders may still share. Taking a const pointer makes it fit const objects too.
struct SReleaser {
    void operator()(const CPropertyListObject* object) const { object->release(); }
};

// Takes over the caller's reference, so pass an object just created, not one borrowed from a
// container. Used as a temporary, the owner lasts until the end of the full expression, long
// enough for sUnits to copy the text.
template <typename T> std::unique_ptr<T, SReleaser> sOwn(T* object)
{
    return std::unique_ptr<T, SReleaser>(object);
}

// Goes by the stored length and not by a terminator, so a zero unit left inside the string would
// show up in a comparison.
std::u16string sUnits(const Host::CPropertyListString& string)
{
    return std::u16string(string.getText().getUnits(), string.getText().getLength());
}

// Gives up the caller's reference once the dictionary has the object, so a fresh create() can be
// passed inline. Arrays are filled before they are handed over here.
void sSetObject(CPropertyListDictionary& dictionary, const char* key, const CPropertyListObject* object)
{
    dictionary.setObject(*CString(key).getOSString(), *object);
    object->release();
}

} // namespace

TEST(CCoreFoundationTests, TextsStopAtTheirFirstZeroCharacter)
{
    EXPECT_EQ(sUnits(*sOwn(CCoreFoundation::createStringRefFrom(CString("caf\xC3\xA9")))), u"caf\u00E9");
    // The length of 4 is passed explicitly, so the zero does not end the input string itself; the
    // conversion is what stops there and drops the 'c'.
    const UInt16 units[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(sUnits(*sOwn(CCoreFoundation::createStringRefFrom(CString(units, 4, CString::kEncodingUTF16Native)))),
            u"ab");
    EXPECT_EQ(sUnits(*sOwn(CCoreFoundation::createStringRefFrom(CFilesystemPath(CString("/tmp/a b"))))), u"/tmp/a b");
    EXPECT_EQ(sUnits(*sOwn(CCoreFoundation::createStringRefFrom(
            CFilesystemPath(CString("Volume:folder:file"), CFilesystemPath::kStyleHFS)))), u"Volume/folder/file");
}

TEST(CCoreFoundationTests, FileURLsOfPaths)
{
    // The flag tells whether the path is a folder, which the URL shows by a trailing slash. The
    // space is escaped as %20 and the accented letter as its two UTF-8 bytes, %C3%A9.
    const Host::CURLObject* file = CCoreFoundation::createURLRefFrom(CFilesystemPath(CString("/tmp/a b/caf\xC3\xA9")), false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getString(), "file:///tmp/a%20b/caf%C3%A9");
    EXPECT_EQ(file->copyFileSystemPath(Host::CURLObject::kPathStylePOSIX), "/tmp/a b/caf\xC3\xA9");
    file->release();

    const Host::CURLObject* folder = CCoreFoundation::createURLRefFrom(CFilesystemPath(CString("/tmp/folder")), true);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->hasDirectoryPath());
    EXPECT_EQ(folder->getString(), "file:///tmp/folder/");
    folder->release();
    // The result can be null, so callers have to check it before using or releasing it.
    EXPECT_EQ(CCoreFoundation::createURLRefFrom(CFilesystemPath(CString::mEmpty), false), nullptr);
}

TEST(CCoreFoundationTests, DataAndArraysConvertBothWays)
{
    // The explicit size keeps the leading zero byte from ending the data.
    CData bytes("\x00\x01\xFF", 3);
    auto data = sOwn(CCoreFoundation::createDataRefFrom(bytes));
    EXPECT_EQ(data->getSize(), 3u);
    EXPECT_TRUE(CCoreFoundation::getData(*data) == bytes);

    TNArray<CString> strings;
    strings.add(CString("one")).add(CString("two"));
    auto array = sOwn(CCoreFoundation::createArrayRefFrom(strings));
    TArray<CString> readBack = CCoreFoundation::getArrayOfStrings(*array);
    ASSERT_EQ(readBack.getCount(), 2u);
    EXPECT_TRUE(readBack[1] == CString("two"));

    auto empty = sOwn(CCoreFoundation::createArrayRefFrom(TNArray<CString>()));
    EXPECT_EQ(empty->getCount(), 0u);
    EXPECT_EQ(CCoreFoundation::getArrayOfStrings(*empty).getCount(), 0u);

    // Elements of another kind are left out.
    auto mixed = sOwn(CPropertyListArray::create());
    // The array now holds one data object and one boolean. Reading it as data finds one element
    // and reading it as strings finds none, so a wrong kind shortens the result and causes no
    // error.
    mixed->appendObject(*data);
    mixed->appendObject(Host::CPropertyListBoolean::getTrue());
    EXPECT_EQ(CCoreFoundation::getArrayOfData(*mixed).getCount(), 1u);
    EXPECT_EQ(CCoreFoundation::getArrayOfStrings(*mixed).getCount(), 0u);
}

TEST(CCoreFoundationTests, IntegersComeBackBySize)
{
    CDictionary dictionary;
    // Both unsigned values travel as signed 64-bit numbers, whatever their own width, so the UInt8
    // 200 comes back as kSInt64. Signed integers and floats keep their width.
    dictionary.set(CString("u8"), (UInt8) 200);
    dictionary.set(CString("u64"), (UInt64) 0xFFFFFFFFFFFFFFFF);
    dictionary.set(CString("s8"), (SInt8) -3);
    dictionary.set(CString("s16"), (SInt16) -300);
    dictionary.set(CString("s32"), (SInt32) 70000);
    dictionary.set(CString("f32"), 1.5f);
    dictionary.set(CString("f64"), 2.25);

    auto platform = sOwn(CCoreFoundation::createDictionaryRefFrom(dictionary));
    // The object is borrowed from the dictionary, so it is not released here and must not outlive
    // platform.
    const CPropertyListNumber* u8 = platform->getObject(*CString("u8").getOSString())->getAs<CPropertyListNumber>();
    EXPECT_EQ(u8->getNumberType(), CPropertyListNumber::kNumberTypeSInt64);

    CDictionary readBack = CCoreFoundation::getDictionary(*platform);
    const std::pair<const char*, SDictionaryValue::EType> cases[] = {
            {"u8", SDictionaryValue::kSInt64}, {"u64", SDictionaryValue::kSInt64}, {"s8", SDictionaryValue::kSInt8},
            {"s16", SDictionaryValue::kSInt16}, {"s32", SDictionaryValue::kSInt32},
            {"f32", SDictionaryValue::kFloat32}, {"f64", SDictionaryValue::kFloat64},
    };
    for (const auto& [key, type] : cases)
        EXPECT_EQ(readBack.getValue(CString(key)).mType, type) << key;
    EXPECT_EQ(readBack.getSInt64(CString("u8"), 0), 200);
    // All 64 bits set reads as -1 in the signed type; asking for an unsigned value gives the same
    // bits back as the original number.
    EXPECT_EQ(readBack.getUInt64(CString("u64"), 0), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(readBack.getSInt16(CString("s16"), 0), -300);
    EXPECT_EQ(readBack.getFloat64(CString("f64"), 0.0), 2.25);
}

TEST(CCoreFoundationTests, DictionariesRoundTrip)
{
    CDictionary inner;
    inner.set(CString("flag"), true);
    TNArray<CString> names;
    names.add(CString("a")).add(CString("b"));
    TNArray<CDictionary> records;
    records.add(inner);
    CDictionary dictionary;
    dictionary.set(CString("inner"), inner);
    dictionary.set(CString("names"), names);
    dictionary.set(CString("records"), records);
    dictionary.set(CString("data"), CData("xyz", 3));
    dictionary.set(CString("text"), CString("value"));
    // An item reference is a bare address with no property list form. It is the one entry of six
    // that does not cross, hence the count of 5 below.
    dictionary.set(CString("item"), (CDictionary::ItemRef) &dictionary);

    auto platform = sOwn(CCoreFoundation::createDictionaryRefFrom(dictionary));
    EXPECT_EQ(platform->getCount(), 5u);
    CDictionary readBack = CCoreFoundation::getDictionary(*platform);
    // The fallback differs from the stored value, so a lost key would fail the check and not pass
    // by accident.
    EXPECT_TRUE(readBack.getDictionary(CString("inner")).getBool(CString("flag"), false));
    // Arrays of strings come back as they went, so preferences keep them.
    ASSERT_EQ(readBack.getArrayOfStrings(CString("names"), TNArray<CString>()).getCount(), 2u);
    EXPECT_TRUE(readBack.getArrayOfStrings(CString("names"), TNArray<CString>())[1] == CString("b"));
    ASSERT_EQ(readBack.getArrayOfDictionaries(CString("records"), TNArray<CDictionary>()).getCount(), 1u);
    EXPECT_TRUE(readBack.getData(CString("data"), CData::mEmpty) == CData("xyz", 3));
    EXPECT_TRUE(readBack.getString(CString("text"), CString::mEmpty) == CString("value"));
    EXPECT_FALSE(readBack.contains(CString("item")));
}

TEST(CCoreFoundationTests, ValuesTheToolboxCannotHoldAreLeftOut)
{
    auto platform = sOwn(CPropertyListDictionary::create());
    // An empty array under a key is dropped, although getArrayOfStrings accepts one when called on
    // it directly.
    sSetObject(*platform, "empty", CPropertyListArray::create());
    auto flags = CPropertyListArray::create();
    flags->appendObject(Host::CPropertyListBoolean::getFalse());
    sSetObject(*platform, "flags", flags);
    sSetObject(*platform, "date", Host::CPropertyListDate::create(0.0));
    sSetObject(*platform, "real", CPropertyListNumber::createFloat64(0.5));
    auto records = CPropertyListArray::create();
    records->appendObject(*sOwn(CPropertyListDictionary::create()));
    records->appendObject(Host::CPropertyListBoolean::getTrue());
    sSetObject(*platform, "records", records);

    CDictionary dictionary = CCoreFoundation::getDictionary(*platform);
    // Of the five keys, "real" and "records" survive. The empty array, the array of booleans and
    // the date are gone.
    EXPECT_EQ(dictionary.getKeyCount(), 2u);
    EXPECT_EQ(dictionary.getValue(CString("real")).mType, SDictionaryValue::kFloat64);
    // The boolean beside the dictionary is skipped, which leaves a shorter array and does not cost
    // the whole entry.
    EXPECT_EQ(dictionary.getArrayOfDictionaries(CString("records"), TNArray<CDictionary>()).getCount(), 1u);
}
