/*
 * These tests drive the XML side of the property list reader and writer through small wrappers
 * around the shared test helpers. Reading tests build a document from a body fragment, parse it,
 * and require either exact values or a null result. Writing tests compare the output byte for byte
 * or require a refusal. The entity test also puts real files on disk, so that an expansion would
 * have something to find.
 */
#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace PropertyListTestSupport;

namespace {

// The doctype goes between the XML declaration and the plist element with nothing added, so a
// caller who wants a line break after it must include one.
std::string sDocument(const std::string& body, const std::string& doctype = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "<plist version=\"1.0\">" + body + "</plist>\n";
}

// Passes a null result straight through, so that callers can test refusals with it. The format is
// checked only when an object came back.
TOwned<CPropertyListObject> sReadXML(const std::string& text, uint32_t* errorCode = nullptr)
{
    // Starts as the binary format so that the check below passes only if the reader really set it
    // to XML.
    CPropertyList::EFormat format = CPropertyList::kFormatBinary;
    TOwned<CPropertyListObject> object = sRead(sBytes(text), errorCode, &format);
    if (object != nullptr) {
        EXPECT_EQ(format, CPropertyList::kFormatXML);
    }

    return object;
}

std::string sXML(const CPropertyListObject& root)
{
    SBytes data = sWrite(root, CPropertyList::kFormatXML);
    return std::string(data.begin(), data.end());
}

} // namespace

// Pins the exact text: tab indentation by depth, keys in the order they were set, and the short
// form for an empty array. Any change to the writer's whitespace or header shows up here.
TEST(CPropertyListXMLTests, WritesTheCommonPropertyListDocument)
{
    TOwned<CPropertyListDictionary> dictionary = sDictionary({{"name", sNewString("Untitled")},
            {"version", CPropertyListNumber::createSInt64(3)}, {"enabled", sNewBoolean(true)},
            {"list", sArray({}).release()}});
    EXPECT_EQ(sXML(*dictionary),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "\t<dict>\n"
            "\t\t<key>name</key>\n"
            "\t\t<string>Untitled</string>\n"
            "\t\t<key>version</key>\n"
            "\t\t<integer>3</integer>\n"
            "\t\t<key>enabled</key>\n"
            "\t\t<true/>\n"
            "\t\t<key>list</key>\n"
            "\t\t<array/>\n"
            "\t</dict>\n"
            "</plist>\n");
}

TEST(CPropertyListXMLTests, ReadsEveryValueForm)
{
    // Twelve keys are written but "text" occurs twice, which is why eleven entries are expected
    // below and the first "text" value must survive. The spaces around -42 and the line breaks and
    // tabs inside the base64 are there to be skipped.
    TOwned<CPropertyListObject> root = sReadXML(sDocument(
            "<!-- comment --><dict>"
            "<key>text</key><string>a &amp; b &#x41;<![CDATA[<raw>]]></string>"
            "<key>empty</key><string/>"
            "<key>integer</key><integer> -42 </integer>"
            "<key>hexadecimal</key><integer>0x1F</integer>"
            "<key>large</key><integer>18446744073709551615</integer>"
            "<key>real</key><real>1e3</real>"
            "<key>infinite</key><real>-infinity</real>"
            "<key>date</key><date>2001-01-02T00:00:01Z</date>"
            "<key>data</key><data>\n\tAAEC\n\t/w==\n</data>"
            "<key>yes</key><true/>"
            "<key>list</key><array><false/><dict/></array>"
            "<key>text</key><string>second value of a key is ignored</string>"
            "</dict>"));
    ASSERT_NE(root, nullptr);
    const CPropertyListDictionary& dictionary = *root->getAs<CPropertyListDictionary>();
    auto number = [&](const char* key) { return dictionary.getObject(*sText(key))->getAs<CPropertyListNumber>(); };

    EXPECT_EQ(dictionary.getCount(), 11U);
    // One string is pieced together from plain text, a named entity, a character reference (0x41
    // is "A") and a CDATA section, whose angle brackets stay literal.
    EXPECT_EQ(sUnits(dictionary.getObject(*sText("text"))->getAs<CPropertyListString>()->getText()), u"a & b A<raw>");
    EXPECT_EQ(dictionary.getObject(*sText("empty"))->getAs<CPropertyListString>()->getText().getLength(), 0U);
    EXPECT_EQ(number("integer")->getSInt64(), -42);
    EXPECT_EQ(number("integer")->getNumberType(), CPropertyListNumber::kNumberTypeSInt64);
    EXPECT_EQ(number("hexadecimal")->getSInt64(), 31);
    // The largest unsigned 64-bit value is kept in a signed number, where it reads as -1. Casting
    // back to unsigned recovers it.
    EXPECT_EQ((uint64_t) number("large")->getSInt64(), 18446744073709551615ULL);
    EXPECT_EQ(number("real")->getFloat64(), 1000.0);
    EXPECT_EQ(number("real")->getNumberType(), CPropertyListNumber::kNumberTypeFloat64);
    EXPECT_EQ(number("infinite")->getFloat64(), -HUGE_VAL);
    // Absolute time counts seconds from the start of 2001 in UTC: one day of 86400 seconds plus
    // one second gives 86401.
    EXPECT_EQ(dictionary.getObject(*sText("date"))->getAs<CPropertyListDate>()->getAbsoluteTime(), 86401.0);
    const CPropertyListData& data = *dictionary.getObject(*sText("data"))->getAs<CPropertyListData>();
    // AAEC decodes to 00 01 02 and /w== to FF. The explicit length of 4 is needed because the
    // first byte is zero and would otherwise end the C string at once.
    EXPECT_EQ(std::string((const char*) data.getBytes(), data.getSize()), std::string("\x00\x01\x02\xFF", 4));
    EXPECT_EQ(dictionary.getObject(*sText("yes")), &CPropertyListBoolean::getTrue());
    EXPECT_EQ(dictionary.getObject(*sText("list"))->getAs<CPropertyListArray>()->getCount(), 2U);

    // A value element standing alone is a list too.
    TOwned<CPropertyListObject> bare = sReadXML("<array><string>x</string></array>");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getType(), CPropertyListObject::kTypeArray);
}

TEST(CPropertyListXMLTests, RefusesWhatIsNoPropertyList)
{
    // One hundred thousand arrays are opened and never closed. The reader has to come back with an
    // error rather than run out of stack on such nesting.
    std::string deep;
    for (int i = 0; i < 100000; i++)
        deep += "<array>";
    // Several cases sit just past a limit. The cut at 60 characters falls right after the opening
    // plist tag, leaving no body and no end tag. The two long integers are 2^64, one above the
    // largest accepted value, and one below the smallest signed 64-bit value. 30 February has the
    // right form but is no real day, and AA=B has base64 padding before its last character.
    const std::string cases[] = {
        "",
        "not XML at all",
        sDocument("<dict><key>a</key>").substr(0, 60),
        sDocument(""),
        sDocument("<string>a</string><string>b</string>"),
        sDocument("<unknown/>"),
        sDocument("<dict><key>a</key></dict>"),
        sDocument("<dict><string>a</string><string>b</string></dict>"),
        sDocument("<dict><key>a</key><string>b</string>loose text</dict>"),
        sDocument("<array><string>a</string>loose</array>"),
        sDocument("<string><b>bold</b></string>"),
        sDocument("<true>yes</true>"),
        sDocument("<integer></integer>"),
        sDocument("<integer>1.5</integer>"),
        sDocument("<integer>18446744073709551616</integer>"),
        sDocument("<integer>-9223372036854775809</integer>"),
        sDocument("<real>abc</real>"),
        sDocument("<real>1.5x</real>"),
        sDocument("<date>2001-02-30T00:00:00Z</date>"),
        sDocument("<date>2001-01-01 00:00:00</date>"),
        sDocument("<data>AA*B</data>"),
        sDocument("<data>AA=B</data>"),
        sDocument(deep),
    };
    for (const std::string& text : cases) {
        // Reset to zero for each text, so an error code left by the previous case cannot satisfy
        // the check.
        uint32_t error = 0;
        // Only the start of the text is printed on failure, since the nested case is over 700,000
        // characters long.
        EXPECT_EQ(sReadXML(text, &error), nullptr) << text.substr(0, 120);
        EXPECT_EQ(error, CPropertyList::kReadCorruptError);
    }
}

TEST(CPropertyListXMLTests, NeverExpandsOrFetchesEntities)
{
    // A file that an external entity would pull in, holding a declaration that would then be used.
    std::filesystem::path secret = std::filesystem::temp_directory_path() / "secret.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // document is read.
    std::ofstream(secret) << "SECRET";
    std::filesystem::path declarations = std::filesystem::temp_directory_path() / "declarations.dtd";
    std::ofstream(declarations) << "<!ENTITY injected \"SECRET\">";

    // Each level names the one below it ten times: lol1 stands for 10 copies of "lol", lol2 for
    // 100, and lol9 for 10^9, about three billion characters if it were expanded.
    std::string laughs = "<!DOCTYPE plist [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i <= 9; i++) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; j++)
            laughs += "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>\n";
    // The cases cover nested and plain internal entities, a file entity, a declaration brought in
    // by a parameter entity or by an external DTD, and a network entity. Each must make the whole
    // read fail, not yield a string with the reference dropped.
    const std::string cases[] = {
        sDocument("<string>&lol9;</string>", laughs),
        sDocument("<string>&internal;</string>", "<!DOCTYPE plist [<!ENTITY internal \"expanded\">]>\n"),
        sDocument("<string>&file;</string>", "<!DOCTYPE plist [<!ENTITY file SYSTEM \"file://" + secret.string() +
                "\">]>\n"),
        sDocument("<string>&injected;</string>", "<!DOCTYPE plist [<!ENTITY % remote SYSTEM \"file://" +
                declarations.string() + "\"> %remote;]>\n"),
        sDocument("<string>&injected;</string>", "<!DOCTYPE plist SYSTEM \"file://" + declarations.string() + "\">\n"),
        sDocument("<string>&web;</string>", "<!DOCTYPE plist [<!ENTITY web SYSTEM \"http://127.0.0.1:9/x\">]>\n"),
    };
    for (const std::string& text : cases)
        EXPECT_EQ(sReadXML(text), nullptr) << text.substr(0, 200);

    // The DTD a document names is never loaded, so a document that names one reads as usual.
    TOwned<CPropertyListObject> named = sReadXML(sDocument("<string>plain</string>",
            "<!DOCTYPE plist SYSTEM \"http://127.0.0.1:9/none.dtd\">\n"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(sUnits(named->getAs<CPropertyListString>()->getText()), u"plain");
}

TEST(CPropertyListXMLTests, RefusesToWriteWhatXMLCannotCarry)
{
    SBytes data;
    // Control character 7 is not allowed in XML 1.0, not even as a character reference.
    EXPECT_FALSE(CPropertyList::createData(*sString(std::string("bell\x07", 5)), CPropertyList::kFormatXML, data));
    // Half of a surrogate pair has no UTF-8 encoding, so it cannot go into the document.
    TOwned<const CText> loneSurrogate = sTextWithUnits(u"a\xD800");
    TOwned<const CPropertyListString> odd(CPropertyListString::createWithText(*loneSurrogate));
    EXPECT_FALSE(CPropertyList::createData(*odd, CPropertyList::kFormatXML, data));
    // 10^12 seconds is over 31,000 years, which takes the year past the four digits of the date
    // form.
    TOwned<const CPropertyListDate> farFuture(CPropertyListDate::create(1e12));
    EXPECT_FALSE(CPropertyList::createData(*farFuture, CPropertyList::kFormatXML, data));

    // The binary form carries all of them.
    for (const CPropertyListObject* object : {static_cast<const CPropertyListObject*>(odd.get()),
                static_cast<const CPropertyListObject*>(farFuture.get())}) {
        TOwned<CPropertyListObject> readBack = sRead(sWrite(*object, CPropertyList::kFormatBinary));
        ASSERT_NE(readBack, nullptr);
        EXPECT_TRUE(readBack->equals(*object));
    }
}
