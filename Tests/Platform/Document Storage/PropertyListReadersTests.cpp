// The readers of the binary property-list form must agree on every list the system writes: the archive reader,
// the platform's reader and the toolbox reader read the lists of both writers (the streaming archive writer and
// the in-memory one) to the same values. The toolbox reader keeps its own rules: it reads integers as signed
// numbers of their stored width, and leaves out data and the arrays it does not hold.

#include "ArchiveTestSupport.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CBinaryPropertyList.h"
#include "CByteParceller.h"
#include "CData.h"
#include "CDictionary.h"
#include "CDataSource.h"
#include "CDocumentContext.h"
#include "CFile.h"
#include "CNumber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace ArchiveTestSupport;

namespace {

// Declared early because arrays and dictionaries describe each other recursively.
std::string sDescribe(const CDictionaryX& dictionary);

// Reals carry their byte size in the text, so a Float32 that came back as a Float64 would differ.
// Integers leave the width out and compare by signed value. The cast to int makes the size print
// as a number instead of a character.
std::string sDescribeNumber(const CNumber& number)
{
    UInt8 byteSize = 0;
    std::ostringstream text;
    if (number.isFloatType(byteSize))
        text << "real" << (int) byteSize << ":" << number.getFloat64();
    else
        text << "integer:" << number.getSInt64();

    return text.str();
}

std::string sDescribe(const CArrayX& array)
{
    // The item type goes into the text, so two arrays that look alike but hold different types do
    // not compare equal.
    std::string text = "[" + std::to_string(array.getItemType()) + ":";
    for (UInt32 i = 0; i < array.getCount(); i++) {
        switch (array.getItemType()) {
            case CArrayX::kItemTypeArray:       text += sDescribe(array.getArrayAtIndex(i));                break;
            case CArrayX::kItemTypeData:        text += sBytes(array.getDataAtIndex(i));                    break;
            case CArrayX::kItemTypeDictionary:  text += sDescribe(array.getDictionaryAtIndex(i));           break;
            case CArrayX::kItemTypeNumber:      text += sDescribeNumber(array.getNumberAtIndex(i));         break;
            case CArrayX::kItemTypeString:      text += array.getStringAtIndex(i).getCString().getBytes();  break;
            default:                                                                                        break;
        }
        text += ",";
    }

    return text + "]";
}

// Every key in order with its kind and value.
std::string sDescribe(const CDictionaryX& dictionary)
{
    std::string text = "{";
    // Keys are written in the order the dictionary gives them, so equal descriptions also require
    // equal key order.
    for (const CString& key : dictionary.getKeys()) {
        text += std::string(key.getCString().getBytes()) + "=";
        switch (dictionary.getValueType(key)) {
            case 0: text += dictionary.getBool(key, false) ? "true" : "false";                        break;
            case 1: text += sDescribe(dictionary.getArray(key));                                      break;
            case 2: text += "data:" + sBytes(dictionary.getData(key));                                break;
            case 3: text += sDescribe(dictionary.getDictionary(key));                                 break;
            case 4: text += sDescribeNumber(dictionary.getNumber(key, CNumber::getZero()));          break;
            case 5: text += "string:" + std::string(dictionary.getString(key, CString::mEmpty).getCString()); break;
            default: text += "none";                                                                  break;
        }
        text += ";";
    }

    return text + "}";
}

// Every kind of value and the edges of the encodings.
void sFillSample(CDocumentContext& context)
{
    // The root comes from the context, so the same code fills an in-memory document or one that is
    // streamed into an archive.
    CDictionaryX& root = *context.getRootDictionary();
    root.setBool(CString("true"), true);
    root.setBool(CString("false"), false);
    // The values sit on both sides of the width limits: 255 and 256 for one byte, 65535 and 65536
    // for two, 0xFFFFFFFF and 0x100000000 for four. 127 and 128 straddle the sign bit of a byte.
    const SInt64 integers[] = {0, 127, 128, 255, 256, 65535, 65536, 0xFFFFFFFF, 0x100000000, -1, INT64_MIN, INT64_MAX};
    for (SInt64 value : integers)
        root.setSInt64(CString("integer ") + CString(value), value);
    root.setUInt64(CString("uint64 max"), 0xFFFFFFFFFFFFFFFF);
    root.setSInt8(CString("sint8"), -128);
    root.setFloat32(CString("float32"), 0.1f);
    root.setFloat64(CString("float64"), -1e300);
    root.setString(CString("empty"), CString::mEmpty);
    // Fifteen characters is the shortest length that no longer fits the low four bits of an
    // object's marker and needs a separate count.
    root.setString(CString("ascii"), CString("fifteen chars!!"));
    // The last character lies outside the basic plane and takes two UTF-16 units, so the number of
    // units differs from the number of characters.
    root.setString(CString("unicode"), CString("caf\xC3\xA9 \xF0\x9F\x8E\xB5"));
    // The length is passed explicitly because the zero in the middle would otherwise end the text
    // after "a".
    const UInt16 withZero[] = {'a', 0, 'b'};
    root.setString(CString("with zero"), CString(withZero, 3, CString::kEncodingUTF16Native));
    // The value equals a key used above, which matters to a writer that stores equal strings once
    // and refers to them twice.
    root.setString(CString("same as a key"), CString("ascii"));
    root.setData(CString("data"), CData("\x00\xFF\x10", 3));
    // 300 exceeds 255, so the count itself needs a two-byte integer.
    root.setData(CString("long data"), CData((UInt32) 300));

    CArrayX strings = context.createArray();
    for (UInt32 i = 0; i < 20; i++)
        strings += CString(i);
    root.setArray(CString("strings"), strings);
    CArrayX numbers = context.createArray();
    numbers += CNumber(1.5);
    numbers += CNumber((SInt8) -1);
    root.setArray(CString("numbers"), numbers);
    CArrayX data = context.createArray();
    data += CData("x", 1);
    root.setArray(CString("data items"), data);
    CArrayX nested = context.createArray();
    // The strings array is already stored under a key of its own and is used here a second time,
    // as an item.
    nested += strings;
    root.setArray(CString("nested"), nested);
    CArrayX records = context.createArray();
    // Sixteen records also pass the fourteen-item limit of the marker, and they repeat the same
    // two keys.
    for (UInt32 i = 0; i < 16; i++) {
        CDictionaryX record = context.createDictionary();
        record.setString(CString("ascii"), CString("record"));
        record.setSInt32(CString("index"), (SInt32) i);
        records += record;
    }
    root.setArray(CString("records"), records);
    root.setArray(CString("empty array"), context.createArray());
    root.setDictionary(CString("empty dictionary"), context.createDictionary());
}

// The width an integer object of the value takes.
UInt32 sGetIntegerWidth(UInt64 value)
{
    // Judges by the unsigned value: 255 takes 1 byte, 256 takes 2 and 65536 takes 4. Negative
    // numbers converted to UInt64 have their top bits set and take 8.
    return (value <= 0xFF) ? 1 : ((value <= 0xFFFF) ? 2 : ((value <= 0xFFFFFFFF) ? 4 : 8));
}

// Walks the expected dictionary and looks each key up in the toolbox one, calling itself for
// nested dictionaries and for those inside arrays. The path grows with the depth, so a failure
// names the place. Keys that exist only on the toolbox side are not looked for.
void sExpectSameThroughTheToolbox(const CDictionaryX& expected, const CDictionary& toolbox, const std::string& path)
{
    for (const CString& key : expected.getKeys()) {
        std::string where = path + "/" + key.getCString().getBytes();
        switch (expected.getValueType(key)) {
            case 0:
                // The default is the opposite of the expected flag, so a missing key fails instead
                // of passing by chance.
                EXPECT_EQ(toolbox.getBool(key, !expected.getBool(key, false)), expected.getBool(key, false)) << where;
                break;
            case 1: {
                CArrayX array = expected.getArray(key);
                if (array.getItemType() == CArrayX::kItemTypeString) {
                    const TArray<CString>& strings = toolbox.getArrayOfStrings(key, TNArray<CString>());
                    // The counts must agree before the loop indexes both arrays. A failed
                    // assertion leaves this call only; the callers go on.
                    ASSERT_EQ(strings.getCount(), array.getCount()) << where;
                    for (UInt32 i = 0; i < array.getCount(); i++)
                        EXPECT_TRUE(strings[i] == array.getStringAtIndex(i)) << where;
                } else if (array.getItemType() == CArrayX::kItemTypeDictionary) {
                    const TArray<CDictionary>& dictionaries = toolbox.getArrayOfDictionaries(key, TNArray<CDictionary>());
                    ASSERT_EQ(dictionaries.getCount(), array.getCount()) << where;
                    for (UInt32 i = 0; i < array.getCount(); i++)
                        sExpectSameThroughTheToolbox(array.getDictionaryAtIndex(i), dictionaries[i], where);
                } else
                    EXPECT_FALSE(toolbox.contains(key)) << where;
                break;
            }
            case 2:
                EXPECT_FALSE(toolbox.contains(key)) << where;
                break;
            case 3:
                sExpectSameThroughTheToolbox(expected.getDictionary(key), toolbox.getDictionary(key), where);
                break;
            case 4: {
                CNumber number = expected.getNumber(key, CNumber::getZero());
                UInt8 byteSize = 0;
                if (number.isFloatType(byteSize)) {
                    EXPECT_EQ(toolbox.getFloat64(key, 0.0), number.getFloat64()) << where;
                    break;
                }
                // The same bits at the stored width.
                UInt64 value = number.getUInt64();
                // One byte holding 128 is read by the toolbox as -128, or 0xFFFFFFFFFFFFFF80 in 64
                // bits. Masking with 0xFF gives 128 again, which equals the expected value.
                UInt32 width = sGetIntegerWidth(value);
                // The full width is handled apart because shifting a 64-bit value by 64 is
                // undefined.
                UInt64 mask = (width == 8) ? ~0ULL : ((1ULL << (8 * width)) - 1);
                EXPECT_EQ((UInt64) toolbox.getSInt64(key, 0) & mask, value) << where;
                break;
            }
            case 5: {
                // The toolbox reader ends a text at a zero character (its text constructor stops there).
                CString text = expected.getString(key, CString::mEmpty);
                UInt32 length = 0;
                // Finds the first zero character or the end. For the sample text of a, zero and b
                // the length is 1, and the toolbox is expected to give "a".
                while ((length < text.getLength()) && (text.getCharacterAtIndex(length) != 0))
                    length++;
                EXPECT_TRUE(toolbox.getString(key, CString("absent")) == text.getSubString(0, length)) << where;
                break;
            }
        }
    }
}

// The toolbox reader reads through a data source, so the bytes go through a file of their own.
CDictionary sReadThroughTheToolbox(const CData& data, const std::string& name, SError& error)
{
    // TMPDIR must be set, since a string cannot be built from a null pointer. The list's name
    // becomes the file name, so each list has its own file.
    std::string path = std::string(std::getenv("TMPDIR")) + "/" + name + ".bplist";
    // The stream closes with this statement, which puts the bytes on disk before the file is
    // mapped below.
    std::ofstream(path, std::ios::binary).write((const char*) data.getBytePtr(), data.getSize());
    CByteParceller parceller(new CMappedFileDataSource(CFile(CFilesystemPath(CString(path.c_str())))));

    return CBinaryPropertyList::dictionaryFrom(parceller, error);
}

} // namespace

// Fills one in-memory document and four archives with the same sample, one for each width code,
// then reads all five lists in three ways. The description of the in-memory document is the common
// yardstick, so a disagreement points to a writer or a reader by the list's name.
TEST(PropertyListReadersTests, TheThreeReadersAgreeOnTheListsOfBothWriters)
{
    CDocumentContext memory;
    sFillSample(memory);
    std::vector<std::pair<std::string, CData>> lists;
    lists.push_back({"in memory", memory.getRootDictionary()->getBinaryPropertyListData()});
    for (UInt32 widthCode : {0u, 1u, 2u, 3u}) {
        CData data;
        CWriteArchive archive(data, 0, widthCode);
        ASSERT_EQ(archive.open(), kNoError);
        CDocumentContext context(archive);
        sFillSample(context);
        // The archive must be closed before its bytes are collected, as the list is complete only
        // then.
        ASSERT_EQ(archive.close(), kNoError) << widthCode;
        lists.push_back({"archive, width code " + std::to_string(widthCode), data});
    }

    std::string expected = sDescribe(*memory.getRootDictionary());
    for (const auto& [name, data] : lists) {
        CReadArchive archive(data);
        ASSERT_EQ(archive.open(), kNoError) << name;
        EXPECT_EQ(sDescribe(*archive.getRootDictionary()), expected) << name;
        EXPECT_EQ(sDescribe(CDictionaryX(data)), expected) << name;

        SError error = kNoError;
        CDictionary toolbox = sReadThroughTheToolbox(data, name, error);
        ASSERT_EQ(error, kNoError) << name;
        // The toolbox has rules of its own, so it is compared value by value with the platform's
        // reading of the same bytes and not through the description.
        sExpectSameThroughTheToolbox(CDictionaryX(data), toolbox, name);
    }
}
