/*
 * Checks the reader that streams a property list from an open file, using the tree parser of
 * CXMLNode as the reference. Most inputs go through both, and the two dictionaries are compared in
 * their binary form, so no expected result has to be written down. The inputs range from
 * well-formed lists to broken, very deep, very long and randomly changed ones. Separate tests
 * cover what such a comparison cannot show: the start position in the file, external entities and
 * a stop asked for by the caller. The files are written to the folder named by HOME, which must be
 * set.
 */
#include "CPropertyListXMLConverter.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CNumber.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "CXMLNode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::string sText(const CString& string)
{
    return string.getCString().getBytes();
}

// Opens the plist element without closing it, so a complete case has to end in "</plist>".
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
        "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";

// The bytes in a file of their own, opened for reading at the given position.
class SPlistFile {
public:
    // The running number gives each object its own file name, so several can exist at once.
    SPlistFile(const std::string& bytes, UInt64 position = 0) :
        mPath(std::string(std::getenv("HOME")) + "/plist-" + std::to_string(sCount++) + ".xml")
    {
        // The stream is a temporary that closes at the end of this statement, so all bytes are in
        // the file before it is opened for reading.
        std::ofstream(mPath, std::ios::binary).write(bytes.data(), (std::streamsize) bytes.size());
        mFile = std::make_unique<CFileX>(CURLCFImplementation(CString(mPath.c_str()), false, 0), 0);
        EXPECT_EQ(mFile->open(CFileX::kOpenModeRead), kNoError);
        EXPECT_EQ(mFile->setPos(CFileX::kPositionFromStart, position), kNoError);
    }
    // This body runs before mFile is destroyed, so the name is removed while the file is still
    // open, which POSIX systems allow.
    ~SPlistFile() { std::remove(mPath.c_str()); }

    // The stop check is a plain function pointer, so any state it needs has to travel through
    // userData.
    CDictionaryX read(bool (*shouldStop)(void*) = nullptr, void* userData = nullptr)
    {
        return CPropertyListXMLConverter::readDictionary(*mFile, shouldStop, userData);
    }

private:
    static inline int sCount = 0;
    std::string mPath;
    std::unique_ptr<CFileX> mFile;
};

// Both readings of the bytes, compared as whole property lists.
void sExpectSameAsTree(const std::string& bytes)
{
    CData data(bytes.data(), (UInt32) bytes.size());
    CDictionaryX tree = CXMLNode::parsePropertyListDictionary(data);
    // The temporary file object is gone after this line; the dictionary must not depend on it.
    CDictionaryX stream = SPlistFile(bytes).read();
    // The binary form covers nested values and their types: the integer 1 and the string "1" would
    // give different bytes.
    CData treeBytes = tree.getBinaryPropertyListData(true);
    CData streamBytes = stream.getBinaryPropertyListData(true);
    ASSERT_EQ(stream.getCount(), tree.getCount()) << bytes;
    // Two empty results count as equal before memcmp is reached, since memcmp must not be given a
    // null pointer even for zero bytes.
    EXPECT_TRUE((treeBytes.getSize() == streamBytes.getSize()) &&
            ((treeBytes.getSize() == 0) ||
            (memcmp(treeBytes.getBytePtr(), streamBytes.getBytePtr(), treeBytes.getSize()) == 0))) << bytes;
}

} // namespace

TEST(CPropertyListXMLConverterTests, StreamingGivesWhatTheTreeGives)
{
    // Many of these are deliberately not proper property lists: a key without a value, a missing
    // plist element, invalid UTF-8, no input at all. What they should yield is not stated, only
    // that both readers agree. The last one is a single zero byte, built by length because a
    // literal would end there and give an empty string.
    const std::string cases[] = {
        kHeader + "<dict><key>Name</key><string>A&#65;&#233;&amp;</string><key>Year</key><integer>1999</integer>"
                "<key>Neg</key><integer>-5</integer><key>Date</key><date>2026-12-14T15:07:09Z</date>"
                "<key>Gapless</key><true/><key>Off</key><false/><key>Empty</key><string></string>"
                "<key>Blank</key><string>  </string><key>Rate</key><real>1.5</real><key>Odd</key></dict></plist>",
        kHeader + "<dict><key>Tracks</key><dict><key>1</key><dict><key>Track ID</key><integer>1</integer></dict>"
                "</dict><key>Playlists</key><array><dict><key>Name</key><string>Mix</string></dict></array>"
                "</dict></plist>",
        kHeader + "<dict><key>Mixed</key><array><integer>1</integer><string>b</string><true/><dict/>"
                "<date></date><integer>3</integer></array><key>Nested</key><array><array><string>x</string>"
                "</array></array><key>Key</key><key>Again</key><key>Key</key><string>later</string></dict></plist>",
        // Comments, instructions and CDATA are children too, and shift the pairs of a dictionary.
        kHeader + "<dict><!-- c --><key>A</key><string>a<![CDATA[b]]>c<!--x-->d</string><?pi x?>"
                "<key>B</key><integer>2</integer></dict></plist>",
        kHeader + "<dict><key><k/>x</key><string>v</string><key></key><string>empty key</string>"
                "<key>k</key>string<key>j</key>dict</dict></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"entity\">]><plist><dict><key>N</key>"
                "<string>x&e;y</string><key>&e;</key><integer>1</integer></dict></plist>",
        "<?plist no?><plist><dict><key>a</key><string>b</string></dict></plist>",
        "<plist>dict<dict><key>a</key><string>b</string></dict></plist>",
        "<plist><array/><dict><key>a</key><string>b</string></dict><dict><key>c</key><string>d</string></dict></plist>",
        "<x:plist xmlns:x=\"urn:x\"><x:dict><x:key>a</x:key><x:string>b</x:string></x:dict></x:plist>",
        "<plist><array><string>a</string></array></plist>",
        "<dict><key>a</key><string>b</string></dict>",
        kHeader + "<dict><key>a</key><string>b</string></dict>",
        kHeader + "<dict><key>a</key><string>\xFF\xFE</string></dict></plist>",
        "",
        "no xml at all",
        kHeader + "<dict><key>a</key><string>b</string></dict></plist><trailing/>",
        std::string(1, '\0'),
    };
    for (const std::string& bytes : cases)
        sExpectSameAsTree(bytes);
}

TEST(CPropertyListXMLConverterTests, DeepNestingAndLongArraysAgree)
{
    std::string deep = kHeader + "<dict><key>a</key>";
    for (int i = 0; i < 300; i++)
        deep += "<array>";
    for (int i = 0; i < 300; i++)
        deep += "</array>";
    sExpectSameAsTree(deep + "</dict></plist>");
    // If both readers gave up at 300 levels, they would agree on an empty result, so a smaller
    // depth is compared too.
    std::string shallow = kHeader + "<dict><key>a</key>";
    for (int i = 0; i < 200; i++)
        shallow += "<array>";
    for (int i = 0; i < 200; i++)
        shallow += "</array>";
    sExpectSameAsTree(shallow + "</dict></plist>");
    std::string longArray = kHeader + "<dict><key>a</key><array>";
    // Each number equals its index, so a lost, doubled or swapped element changes the result. The
    // elements come to about 469,000 bytes, so a reader that works in pieces has to join them
    // correctly.
    for (int i = 0; i < 20000; i++)
        longArray += "<integer>" + std::to_string(i) + "</integer>";
    sExpectSameAsTree(longArray + "</array></dict></plist>");
}

TEST(CPropertyListXMLConverterTests, ReadsValuesFromTheFilePosition)
{
    std::string junk = "not part of it";
    // Reading starts at byte 14, right after the junk. From byte 0 the text would stand before the
    // XML declaration, which must come first.
    SPlistFile file(junk + kHeader + "<dict><key>Year</key><integer>1999</integer><key>Name</key><string>Caf\xC3\xA9"
            "</string><key>On</key><true/></dict></plist>", junk.size());
    CDictionaryX dictionary = file.read();

    // The defaults passed here and below differ from the expected values, so a missing key cannot
    // pass unnoticed.
    EXPECT_EQ(dictionary.getUInt32(CString("Year"), 0), 1999U);
    EXPECT_EQ(sText(dictionary.getString(CString("Name"), CString())), "Caf\xC3\xA9");
    EXPECT_TRUE(dictionary.getBool(CString("On"), false));
}

TEST(CPropertyListXMLConverterTests, LoadsNothingFromOutside)
{
    std::string secret = std::string(std::getenv("HOME")) + "/stream-secret.txt";
    // The target must really exist with readable content; otherwise "xy" could simply mean that
    // the file was not found.
    std::ofstream(secret) << "SECRET";
    SPlistFile file("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"file://" + secret + "\">]>"
            "<plist><dict><key>Name</key><string>x&e;y</string></dict></plist>");

    EXPECT_EQ(sText(file.read().getString(CString("Name"), CString())), "xy");
}

TEST(CPropertyListXMLConverterTests, AStopGivesAnEmptyDictionary)
{
    std::string bytes = kHeader + "<dict>";
    for (int i = 0; i < 5000; i++)
        bytes += "<key>k" + std::to_string(i) + "</key><string>value</string>";
    SPlistFile file(bytes + "</dict></plist>");
    int asked = 0;

    // Answers no twice and yes from the third question on. The pairs read until then are dropped,
    // not returned as a partial dictionary.
    CDictionaryX dictionary = file.read([](void* count) { return ++*static_cast<int*>(count) > 2; }, &asked);

    EXPECT_EQ(dictionary.getCount(), 0U);
    // Leaves room for a few more questions after the yes, but not for a reader that carries on
    // regardless.
    EXPECT_LT(asked, 10);
}

// Seeded mutations of a library-like file: whatever the bytes, both readings agree.
TEST(CPropertyListXMLConverterTests, MutatedFilesAgreeWithTheTree)
{
    const std::string seed = kHeader + "<dict><key>Music Folder</key><string>file:///m/</string><key>Tracks</key>"
            "<dict><key>1</key><dict><key>Track ID</key><integer>1</integer><key>Name</key><string>A &amp; B"
            "</string><key>Part Of Gapless Album</key><true/></dict></dict><key>Playlists</key><array><dict>"
            "<key>Name</key><string>Mix</string><key>Playlist Items</key><array><dict><key>Track ID</key>"
            "<integer>1</integer></dict></array></dict></array></dict></plist>";
    // Includes bytes that break the encoding: "\xC3" starts a two-byte UTF-8 character without
    // finishing it, and "\xFF" occurs in no UTF-8 text.
    const char* pieces[] = {"<dict>", "</dict>", "<array>", "</array>", "<key>k</key>", "<true/>", "&amp;", "\xC3",
            "<!ENTITY e \"x\">", "&e;", "<![CDATA[c]]>", "<!-- -->", "<string>", "</string>", "\xFF", ">", "<"};
    // The fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 random(57);
    for (int round = 0; round < 400; round++) {
        std::string bytes = seed;
        int changes = 1 + (int) (random() % 6);
        for (int i = 0; i < changes; i++) {
            size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0: bytes[at] = (char) random(); break;
                case 1: bytes.insert(at, pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))]); break;
                // Removes 1 to 16 bytes, or fewer near the end, where erase stops by itself.
                case 2: bytes.erase(at, 1 + random() % 16); break;
                // Copies up to 127 bytes from elsewhere in the text, which can repeat or cross
                // whole elements. substr makes its own copy, so inserting into the same string is
                // fine.
                default: bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 128)); break;
            }
            // Only the erase can empty the text, and the next change would then take a remainder
            // by a size of zero.
            if (bytes.empty())
                bytes = "<";
        }
        sExpectSameAsTree(bytes);
    }
}
