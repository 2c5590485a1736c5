/*
 * Exercises the XML node class on in-memory text, on files and on documents built by hand. The
 * property list tests wrap a dictionary body in plist markup, parse it and read the values back
 * through typed getters; values the parser does not take are expected to vanish, some of them with
 * a log line. Another test builds a tree, writes it and parses the result again, so that writer
 * and reader check each other. Two tests write files under HOME, which must be set. Asking a node
 * for something its type does not have is expected to be fatal, which the last test covers.
 */
#include "CXMLNode.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "FatalPathExpectations.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

CData sData(const std::string& text)
{
    // The explicit size leaves out the terminating null, so the parser gets just the text.
    return CData(text.data(), (UInt32) text.size());
}

std::string sText(const CString& string)
{
    // Copies into a std::string, so the result does not depend on the CString living on.
    return string.getCString().getBytes();
}

CDictionaryX sParsePlist(const std::string& body)
{
    // The joined string is a temporary that lives until the whole return expression is done, so
    // its bytes are still there while the parser runs.
    return CXMLNode::parsePropertyListDictionary(sData("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" + body + "</plist>\n"));
}

} // namespace

TEST(CXMLNodeTests, WhatIsNoPropertyListDictionaryGivesAnEmptyOne)
{
    CXMLNode node = CXMLNode::createFromData(sData("no xml at all"));
    EXPECT_EQ(node.getNodeType(), CXMLNode::kTypeNone);
    EXPECT_EQ(node.getChildCount(), 0U);
    EXPECT_TRUE(node.getName().isEmpty());
    EXPECT_TRUE(node.getXMLData().isEmpty());

    // Three ways to miss: no XML, a plist whose root value is an array, and a dict without a plist
    // around it.
    for (const char* text : {"no xml at all", "<plist><array><string>a</string></array></plist>", "<dict/>"})
        EXPECT_EQ(CXMLNode::parsePropertyListDictionary(sData(text)).getCount(), 0U) << text;
}

TEST(CXMLNodeTests, ReadsPropertyListDictionaries)
{
    // Has to exist before the parse, whose messages are checked below.
    SLogRecorder recorder;
    CDictionaryX dictionary = sParsePlist(
            "<dict>\n"
            "  <key>Name</key><string>A&#65;&#233;&amp;</string>\n"
            "  <key>Rate</key><real>1.5</real>\n"
            "  <key>Track ID</key><integer>-5</integer>\n"
            "  <key>Size</key><integer>18446744073709551615</integer>\n"
            "  <key>Empty</key><string></string>\n"
            "  <key>Date Added</key><date>2026-12-14T15:07:09Z</date>\n"
            "  <key>Checked</key><true/>\n"
            "  <key>Hidden</key><false/>\n"
            "  <key>Tracks</key><dict><key>1</key><dict><key>Kind</key><string>AIFF</string></dict></dict>\n"
            "  <key>Odd</key>\n"
            "</dict>");

    // &#65; is "A", &#233; is U+00E9, which UTF-8 writes as C3 A9, and &amp; is "&"; after the
    // literal "A" that makes "AA\xC3\xA9&".
    EXPECT_EQ(sText(dictionary.getString(CString("Name"), CString())), "AA\xC3\xA9&");
    // A real is dropped together with its key, and the log says so.
    EXPECT_FALSE(dictionary.containsKey(CString("Rate")));
    EXPECT_GT(SLogRecorder::countMessages("converting dict node to dict: unknown value type: real"), 0u);
    EXPECT_EQ(dictionary.getSInt64(CString("Track ID"), 0), -5);
    // 18446744073709551615 is 2^64 - 1; its bits read as a signed 64-bit number are -1.
    EXPECT_EQ(dictionary.getSInt64(CString("Size"), 0), -1);
    // An empty string counts as no value, so the key is missing rather than empty.
    EXPECT_FALSE(dictionary.containsKey(CString("Empty")));
    // Dates are kept as their text, not converted.
    EXPECT_EQ(sText(dictionary.getString(CString("Date Added"), CString())), "2026-12-14T15:07:09Z");
    // Each default is the opposite of the expected value, so a missing key would fail both checks.
    EXPECT_TRUE(dictionary.getBool(CString("Checked"), false));
    EXPECT_FALSE(dictionary.getBool(CString("Hidden"), true));
    CDictionaryX track = dictionary.getDictionary(CString("Tracks")).getDictionary(CString("1"));
    EXPECT_EQ(sText(track.getString(CString("Kind"), CString())), "AIFF");
    // The last key has no value after it and so makes no entry.
    EXPECT_FALSE(dictionary.containsKey(CString("Odd")));
}

TEST(CXMLNodeTests, ReadsArraysOfOneKind)
{
    SLogRecorder recorder;
    CDictionaryX dictionary = sParsePlist(
            "<dict>"
            "<key>Strings</key><array><string>a</string><true/><string></string><date>d</date></array>"
            "<key>Numbers</key><array><integer>1</integer><integer>-2</integer></array>"
            "<key>Mixed</key><array><integer>1</integer><string>b</string><dict/><integer>3</integer></array>"
            "<key>Nested</key><array><array><string>x</string></array></array>"
            "</dict>");

    CArrayX strings = dictionary.getArray(CString("Strings"));
    // Of four elements the true and the empty string are left out; the date joins the strings as
    // text, moving up to index 1.
    ASSERT_EQ(strings.getCount(), 2U);
    EXPECT_EQ(sText(strings.getStringAtIndex(0)), "a");
    EXPECT_EQ(sText(strings.getStringAtIndex(1)), "d");
    EXPECT_GT(SLogRecorder::countMessages("converting array node to array: nknown value type: true"), 0u);

    CArrayX numbers = dictionary.getArray(CString("Numbers"));
    ASSERT_EQ(numbers.getCount(), 2U);
    EXPECT_EQ(numbers.getNumberAtIndex(1).getSInt64(), -2);

    // A value of another kind than the first is left out; the rest is read.
    CArrayX mixed = dictionary.getArray(CString("Mixed"));
    // The integer 1 sets the kind, "b" and the dict are passed over, and 3 lands at index 1.
    ASSERT_EQ(mixed.getCount(), 2U);
    EXPECT_EQ(mixed.getNumberAtIndex(1).getSInt64(), 3);

    EXPECT_EQ(sText(dictionary.getArray(CString("Nested")).getArrayAtIndex(0).getStringAtIndex(0)), "x");
}

TEST(CXMLNodeTests, LoadsNothingFromOutside)
{
    std::string secret = std::string(std::getenv("HOME")) + "/library-secret.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the parser could open it.
    std::ofstream(secret) << "SECRET";
    CDictionaryX dictionary = CXMLNode::parsePropertyListDictionary(sData(
            "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"file://" + secret + "\">]>"
            "<plist><dict><key>Name</key><string>x&e;y</string></dict></plist>"));

    // The external entity is dropped without a trace: the text before and after it is joined.
    EXPECT_EQ(sText(dictionary.getString(CString("Name"), CString())), "xy");
}

TEST(CXMLNodeTests, ReadsDocumentsFromFileURLs)
{
    std::string path = std::string(std::getenv("HOME")) + "/Library.xml";
    std::ofstream(path) << "<plist><dict><key>Major Version</key><integer>1</integer></dict></plist>";

    CXMLNode document = CXMLNode::createFromURL(CURLCFImplementation(CString(path.c_str()), false, 0));
    // Asserted rather than expected, because asking for a child that is not there is fatal.
    ASSERT_EQ(document.getNodeType(), CXMLNode::kTypeDocument);
    EXPECT_EQ(sText(document.getChildAtIndex(0).getName()), "plist");
    // A missing file and a URL that is not a file both give a node without a type, not a failure.
    EXPECT_EQ(CXMLNode::createFromURL(CURLCFImplementation(CString("/no/such/file"), false, 0)).getNodeType(),
            CXMLNode::kTypeNone);
    EXPECT_EQ(CXMLNode::createFromURL(CURLCFImplementation(CString("https://example.test/x.xml"))).getNodeType(),
            CXMLNode::kTypeNone);
}

TEST(CXMLNodeTests, BuildsWritesAndLogsDocuments)
{
    CXMLNode document = CXMLNode::createDocument();
    CDictionaryX attributes;
    attributes.setString(CString("version"), CString("1.0"));
    attributes.setSInt32(CString("count"), 2);
    CArrayX order;
    // Names just one of the two attributes: count is written first, and version, which the order
    // leaves out, follows it.
    order += CString("count");
    CXMLNode root = document.addElementChild(CString("root"), attributes, order, false);
    // The nodes returned are handles into the document's tree: what is added through them shows up
    // when the document is written.
    root.addElementChild(CString("item"), CDictionaryX(), CArrayX(), false).addTextChild(CString("a < b"));
    root.addElementChild(CString("empty"), CDictionaryX(), CArrayX(), true);

    CData xml = document.getXMLData();
    EXPECT_EQ(std::string((const char*) xml.getBytePtr(), xml.getSize()),
            "<root count=\"2\" version=\"1.0\"><item>a &lt; b</item><empty/></root>");
    CXMLNode reread = CXMLNode::createFromData(xml).findChild(CString("root"));
    EXPECT_EQ(sText(reread.findChild(CString("item")).getElementText()), "a < b");
    // The attribute was set as the integer 2 but comes back from the text as a string.
    EXPECT_EQ(sText(reread.getElementNodeAttributes().getString(CString("count"), CString())), "2");
    // Element names are matched by case.
    EXPECT_EQ(reread.findChild(CString("ITEM")).getNodeType(), CXMLNode::kTypeNone);

    SLogRecorder recorder;
    EXPECT_EQ(document.logTree(CString("> "), true), 1U);
    // Each message follows its time stamp.
    using ::testing::EndsWith;
    // Each level is indented by two more blanks after the prefix. Attributes come before child
    // elements, and the text inside item gets no line.
    EXPECT_THAT(SLogRecorder::getMessages(), ::testing::ElementsAre(EndsWith(" > element (root)"),
            EndsWith(" >   count: (string)2"), EndsWith(" >   version: (string)1.0"), EndsWith(" >   element (item)"),
            EndsWith(" >   element (empty)")));
}

TEST(CXMLNodeTests, EncodesAndDecodesURLText)
{
    struct SCase {
        const char* mText;
        const char* mEncoded;
    } cases[] = {
            {"/Music/a b;c@d.aif", "/Music/a%20b%3Bc%40d.aif"},
            {"Azur09/x", "Azur09/x"},
            {"\xC3\xA9", "%C3%A9"},
    };
    for (const SCase& c : cases) {
        // Slashes, dots, letters and digits stay; the blank, ";", "@" and each byte of a UTF-8
        // sequence become % and two hex digits.
        EXPECT_EQ(sText(CXMLNode::encodeURLText(CString(c.mText))), c.mEncoded) << c.mText;
        EXPECT_EQ(sText(CXMLNode::decodeURLText(CString(c.mEncoded))), c.mText) << c.mEncoded;
    }
    // "%zz" has no hex digits and "%2" ends one short, so both pass through unchanged.
    EXPECT_EQ(sText(CXMLNode::decodeURLText(CString("100%zz%2"))), "100%zz%2");
}

TEST(CXMLNodeDeathTests, BrokenPreconditionsAreFatal)
{
    CXMLNode document = CXMLNode::createFromData(sData("<a><b/></a>"));
    // The document has one child, so index 1 is the first one past the end.
    EXPECT_FATAL_IN(document.getChildAtIndex(1), "getChildAtIndex");
    // A node without a type has no children, so even index 0 is out of range.
    EXPECT_FATAL_IN(CXMLNode().getChildAtIndex(0), "getChildAtIndex");
    EXPECT_FATAL_IN(document.getElementNodeAttributes(), "getElementNodeAttributes");
    EXPECT_FATAL_IN(document.getChildAtIndex(0).getTextNodeText(), "getTextNodeText");
}
