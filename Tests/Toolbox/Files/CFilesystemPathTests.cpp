/*
 * Exercises CFilesystemPath as work on text alone: no test here touches a disk. Tables of cases
 * fix how a path is split, joined, converted between the POSIX, Windows and HFS styles, compared,
 * hashed and cleaned into a valid name. Doubled, leading and trailing separators are kept and
 * never tidied, and many of the expected values follow from that. Small helpers turn results into
 * std::string, so that the tables can hold plain literals and a failing case prints readable text.
 */
#include "CArray.h"
#include "CFilesystemPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <string>
#include <vector>

namespace {

std::string sUTF8(const CString& string)
{
    // The bytes are copied into the result here, so callers may pass a temporary string.
    return std::string(string.getCString(CString::kEncodingUTF8));
}

std::string sPOSIX(const CFilesystemPath& path)
{
    // Gives the POSIX text whatever style the path was made in, so that paths of different styles
    // can be checked against one kind of literal.
    return sUTF8(path.getPath(CFilesystemPath::kStylePOSIX));
}

std::vector<std::string> sComponents(const CFilesystemPath& path)
{
    std::vector<std::string> components;
    for (const CString& component : path.getComponents())
        components.push_back(sUTF8(component));

    return components;
}

// In an explicit byte order, which keeps a leading U+FEFF as a character.
CString sMakeFromUnits(const std::u16string& units)
{
    // The order named has to be the machine's own, since the units are read as they lie in memory.
    UInt32 encoding = (std::endian::native == std::endian::little) ? CString::kEncodingUTF16LE :
            CString::kEncodingUTF16BE;

    // The length goes along, so zero units inside a name are kept.
    return CString((const UInt16*) units.data(), (UInt32) units.size(), encoding);
}

} // namespace

TEST(CFilesystemPathTests, TakesPathsApart)
{
    struct SCase {
        const char* mPath;
        // The text is cut at each separator and nothing is dropped: "/" gives two empty
        // components, and "/a//b" has an empty one between "a" and "b".
        std::vector<std::string> mComponents;
        const char* mLastComponent;
        // What follows the last dot of the last component: "a.b.c" gives "c", ".profile" gives
        // "profile" with an empty name before it, and "archive." gives none. The dot in the folder
        // of "/x.d/take" does not count.
        const char* mExtension;
        const char* mLastComponentWithoutExtension;
        // The text before the last separator, so "/a" gives "" and not "/". Without a separator,
        // as in "name", the path stays whole.
        const char* mContainingFolder;
        // The suffix is added with a separator of its own, so "/a/b/" ends up with two in a row.
        // An empty path stays empty, and "/x/..namedfork/rsrc" is left as it is, but a bare
        // "..namedfork/rsrc" with nothing before it gets the suffix again.
        const char* mResourceFork;
    };
    const SCase cases[] = {
            {"", {}, "", "", "", "", ""},
            {"/", {"", ""}, "", "", "", "", "//..namedfork/rsrc"},
            {"/a", {"", "a"}, "a", "", "a", "", "/a/..namedfork/rsrc"},
            {"/a/b", {"", "a", "b"}, "b", "", "b", "/a", "/a/b/..namedfork/rsrc"},
            {"/a/b/", {"", "a", "b", ""}, "", "", "", "/a/b", "/a/b//..namedfork/rsrc"},
            {"/a//b", {"", "a", "", "b"}, "b", "", "b", "/a/", "/a//b/..namedfork/rsrc"},
            {"name", {"name"}, "name", "", "name", "name", "name/..namedfork/rsrc"},
            {"/a/song.sd2", {"", "a", "song.sd2"}, "song.sd2", "sd2", "song", "/a", "/a/song.sd2/..namedfork/rsrc"},
            {"a.b.c", {"a.b.c"}, "a.b.c", "c", "a.b", "a.b.c", "a.b.c/..namedfork/rsrc"},
            {"/music/archive.", {"", "music", "archive."}, "archive.", "", "archive", "/music",
                    "/music/archive./..namedfork/rsrc"},
            {"/home/.profile", {"", "home", ".profile"}, ".profile", "profile", "", "/home",
                    "/home/.profile/..namedfork/rsrc"},
            {"/x.d/take", {"", "x.d", "take"}, "take", "", "take", "/x.d", "/x.d/take/..namedfork/rsrc"},
            {"/x/..namedfork/rsrc", {"", "x", "..namedfork", "rsrc"}, "rsrc", "", "rsrc", "/x/..namedfork",
                    "/x/..namedfork/rsrc"},
            {"..namedfork/rsrc", {"..namedfork", "rsrc"}, "rsrc", "", "rsrc", "..namedfork",
                    "..namedfork/rsrc/..namedfork/rsrc"},
            {"/x/..namedfork/data", {"", "x", "..namedfork", "data"}, "data", "", "data", "/x/..namedfork",
                    "/x/..namedfork/data/..namedfork/rsrc"},
    };
    for (const auto& testCase : cases) {
        CFilesystemPath path((CString(testCase.mPath)));
        EXPECT_EQ(sComponents(path), testCase.mComponents) << testCase.mPath;
        EXPECT_EQ(sUTF8(path.getLastComponent()), testCase.mLastComponent) << testCase.mPath;
        EXPECT_EQ(sUTF8(path.getExtension()), testCase.mExtension) << testCase.mPath;
        EXPECT_EQ(sUTF8(path.getLastComponentByDeletingExtension()), testCase.mLastComponentWithoutExtension)
                << testCase.mPath;
        EXPECT_EQ(sPOSIX(path.getPathByDeletingLastComponent()), testCase.mContainingFolder) << testCase.mPath;
        EXPECT_EQ(sPOSIX(path.getPathForResourceFork()), testCase.mResourceFork) << testCase.mPath;
    }
}

TEST(CFilesystemPathTests, JoinsWithoutChecks)
{
    struct SCase {
        const char* mPath;
        const char* mAddition;
        const char* mWithComponent;
        const char* mWithExtension;
    };
    // One separator or one dot goes between the parts, whatever they hold: "/a/" and "b" make
    // "/a//b", an empty addition leaves "/a/" or "/a.", and an extension already there is added
    // again.
    const SCase cases[] = {
            {"/a", "b", "/a/b", "/a.b"},
            {"/a/", "b", "/a//b", "/a/.b"},
            {"/a", "", "/a/", "/a."},
            {"", "b", "/b", ".b"},
            {"/Library", "Audio/Plug-Ins", "/Library/Audio/Plug-Ins", "/Library.Audio/Plug-Ins"},
            {"/a/take.wav", "wav", "/a/take.wav/wav", "/a/take.wav.wav"},
    };
    for (const auto& testCase : cases) {
        CFilesystemPath path((CString(testCase.mPath)));
        EXPECT_EQ(sPOSIX(path.getPathByAppendingComponent(CString(testCase.mAddition))), testCase.mWithComponent)
                << testCase.mPath;
        EXPECT_EQ(sPOSIX(path.getPathByAppendingExtension(CString(testCase.mAddition))), testCase.mWithExtension)
                << testCase.mPath;
    }

    // The folder of "/a" is the empty text, and since joining puts a separator in front, adding
    // "b" still gives "/b": the empty path serves as the root.
    CFilesystemPath root = CFilesystemPath(CString("/a")).getPathByDeletingLastComponent();
    EXPECT_EQ(sPOSIX(root), "");
    EXPECT_EQ(sPOSIX(root.getPathByAppendingComponent(CString("b"))), "/b");
    EXPECT_EQ(sPOSIX(CFilesystemPath(CString("/")).getPathByDeletingLastComponent()), "");
}

TEST(CFilesystemPathTests, ConvertsOnlySeparatorsBetweenStyles)
{
    struct SCase {
        const char* mPath;
        UInt32 mStyle;
        const char* mPOSIX;
        const char* mWindows;
        const char* mHFS;
    };
    // Only separators of the path's own style are replaced; those of other styles are ordinary
    // characters. "C:\x\y" becomes "C::x:y" in HFS style, where the drive's colon can no longer be
    // told from a separator, so converting back would not give the same path.
    const SCase cases[] = {
            {"/a/b", CFilesystemPath::kStylePOSIX, "/a/b", "\\a\\b", ":a:b"},
            {"C:\\x\\y", CFilesystemPath::kStyleWindows, "C:/x/y", "C:\\x\\y", "C::x:y"},
            {"Disk:a b:c", CFilesystemPath::kStyleHFS, "Disk/a b/c", "Disk\\a b\\c", "Disk:a b:c"},
            {"/a:b\\c", CFilesystemPath::kStylePOSIX, "/a:b\\c", "\\a:b\\c", ":a:b\\c"},
            {"", CFilesystemPath::kStyleHFS, "", "", ""},
    };
    for (const auto& testCase : cases) {
        CFilesystemPath path(CString(testCase.mPath), testCase.mStyle);
        EXPECT_EQ(sUTF8(path.getPath(CFilesystemPath::kStylePOSIX)), testCase.mPOSIX) << testCase.mPath;
        EXPECT_EQ(sUTF8(path.getPath(CFilesystemPath::kStyleWindows)), testCase.mWindows) << testCase.mPath;
        EXPECT_EQ(sUTF8(path.getPath(CFilesystemPath::kStyleHFS)), testCase.mHFS) << testCase.mPath;
    }

    // The own style hands out the text itself.
    CString text("/shared");
    EXPECT_EQ(CFilesystemPath(text).getPath(CFilesystemPath::kStylePOSIX).getOSString(), text.getOSString());
}

TEST(CFilesystemPathTests, SplitsAndDerivesInItsOwnStyle)
{
    CFilesystemPath windows(CString("C:\\x\\y.wav"), CFilesystemPath::kStyleWindows);
    EXPECT_EQ(sComponents(windows), (std::vector<std::string>{"C:", "x", "y.wav"}));
    EXPECT_EQ(sUTF8(windows.getExtension()), "wav");
    EXPECT_EQ(sPOSIX(windows.getPathByDeletingLastComponent()), "C:/x");
    // A derived path keeps the style of its source: "z" is joined with a backslash, which shows as
    // a slash only in the POSIX text.
    EXPECT_EQ(sPOSIX(windows.getPathByAppendingComponent(CString("z"))), "C:/x/y.wav/z");
    EXPECT_EQ(sUTF8(windows.getPathByAppendingComponent(CString("z")).getPath(CFilesystemPath::kStyleWindows)),
            "C:\\x\\y.wav\\z");
    EXPECT_EQ(sPOSIX(windows.getPathForResourceFork()), "C:/x/y.wav/..namedfork/rsrc");

    // In HFS style the slash is an ordinary character, so "a/b" is one component. In the POSIX
    // text below it looks like a separator.
    CFilesystemPath hfs(CString("Disk:a/b"), CFilesystemPath::kStyleHFS);
    EXPECT_EQ(sUTF8(hfs.getLastComponent()), "a/b");
    EXPECT_EQ(sPOSIX(hfs.getPathByAppendingExtension(CString("aif"))), "Disk/a/b.aif");
}

TEST(CFilesystemPathTests, ComparesAndHashesThePOSIXText)
{
    struct SCase {
        CFilesystemPath mFirst;
        CFilesystemPath mSecond;
        bool mEqual;
    };
    // Two paths are equal when their POSIX texts are, whatever style they were made in. Case and a
    // trailing separator count. In the last case the backslash belongs to a POSIX path, so it is
    // not converted and the texts differ.
    const SCase cases[] = {
            {CFilesystemPath(CString("C:\\x\\y"), CFilesystemPath::kStyleWindows), CFilesystemPath(CString("C:/x/y")),
                    true},
            {CFilesystemPath(CString(":a:b"), CFilesystemPath::kStyleHFS), CFilesystemPath(CString("/a/b")), true},
            {CFilesystemPath(CString("/a/b")), CFilesystemPath(CString("/a") + CString("/b")), true},
            {CFilesystemPath(CString("")), CFilesystemPath(CString()), true},
            {CFilesystemPath(CString("/Take.wav")), CFilesystemPath(CString("/take.wav")), false},
            {CFilesystemPath(CString("/a/b")), CFilesystemPath(CString("/a/b/")), false},
            {CFilesystemPath(CString("C:\\x")), CFilesystemPath(CString("C:/x")), false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.mFirst == testCase.mSecond, testCase.mEqual) << sPOSIX(testCase.mFirst);
        // Compares through CEquatable as well, and in both directions, because code that knows
        // only that type must get the same answer.
        const CEquatable& first = testCase.mFirst;
        const CEquatable& second = testCase.mSecond;
        EXPECT_EQ(first == second, testCase.mEqual) << sPOSIX(testCase.mFirst);
        EXPECT_EQ(second == first, testCase.mEqual) << sPOSIX(testCase.mFirst);
        if (testCase.mEqual) {
            // Only equal pairs are checked, as unequal paths may share a hash value.
            EXPECT_EQ(getHashValue(testCase.mFirst), getHashValue(testCase.mSecond)) << sPOSIX(testCase.mFirst);
        }
    }
    // A path hashes exactly like the string of its POSIX text, with nothing mixed in for its type
    // or style.
    EXPECT_EQ(getHashValue(CFilesystemPath(CString("/a/b"))), getHashValue(CString("/a/b")));
    EXPECT_NE(getHashValue(CFilesystemPath(CString("/a/b"))), getHashValue(CFilesystemPath(CString("/a/c"))));

    // Canonically equivalent accents are equal, though their bytes hash apart.
    CFilesystemPath precomposed(CString("/caf\xC3\xA9"));
    CFilesystemPath decomposed(CString("/cafe\xCC\x81"));
    EXPECT_TRUE(precomposed == decomposed);
    // A lookup by hash can therefore miss a path whose accents are in the other form, although ==
    // would call the two equal.
    EXPECT_NE(getHashValue(precomposed), getHashValue(decomposed));

    // Another kind of value with the same text is not a path.
    const CEquatable& text = CString("/a");
    // The string even has the same hash as the path, so it is the comparison that has to look at
    // the kind of value.
    EXPECT_FALSE(CFilesystemPath(CString("/a")) == text);
}

TEST(CFilesystemPathTests, CopiesShareTheirInternals)
{
    // Made on the heap so that it can be deleted before its copies are used: they must keep the
    // shared internals alive.
    auto* original = new CFilesystemPath(CString("/a/b"));
    CFilesystemPath copy(*original);
    CFilesystemPath assigned(CString("/other"));
    assigned = *original;
    delete original;

    // Assigning a path to itself must not release its internals before it takes them again.
    CFilesystemPath& same = assigned;
    assigned = same;
    EXPECT_EQ(sPOSIX(copy), "/a/b");
    EXPECT_EQ(sPOSIX(assigned), "/a/b");
    // Both hand out the very same string object, so copying shares the text and does not duplicate
    // it.
    EXPECT_EQ(copy.getPath(CFilesystemPath::kStylePOSIX).getOSString(),
            assigned.getPath(CFilesystemPath::kStylePOSIX).getOSString());

    // A new value replaces the internals of this one object and does not write into the shared
    // ones, so copy keeps "/a/b".
    assigned = CFilesystemPath(CString("/c"));
    EXPECT_EQ(sPOSIX(assigned), "/c");
    EXPECT_EQ(sPOSIX(copy), "/a/b");
}

TEST(CFilesystemPathTests, MakesNamesSafeForOneFolder)
{
    struct SCase {
        std::u16string mName;
        bool mReplaceSpaces;
        std::u16string mExpected;
    };
    // Slash, colon and each control character, U+007F among them, become one underscore apiece,
    // and spaces only on request. "." and ".." shrink to a single "_" because they name folders,
    // while "..." and ".hidden" are ordinary names. The backslash stays, and so does U+2215, which
    // only looks like a slash.
    const SCase cases[] = {
            {u"a:b/c", false, u"a_b_c"},
            {u"../x", false, u".._x"},
            {u"..", false, u"_"},
            {u".", false, u"_"},
            {u".", true, u"_"},
            {std::u16string(u"a\0b", 3), false, u"a_b"},
            {u"a\tb\x7F", false, u"a_b_"},
            {u"a b", false, u"a b"},
            {u"a b", true, u"a_b"},
            {u"...", false, u"..."},
            {u".hidden", false, u".hidden"},
            {u"", false, u""},
            {u"caf\u00E9 \u00FC\u2215", true, u"caf\u00E9_\u00FC\u2215"},
            {u"\uFEFFtake", false, u"\uFEFFtake"},
            {u"\U0001F3B5/\U0001F3B5", false, u"\U0001F3B5_\U0001F3B5"},
            {u"a\\b~!<>?*|\"", true, u"a\\b~!<>?*|\""},
    };
    for (const auto& testCase : cases) {
        CString validName = CFilesystemPath::getValidName(sMakeFromUnits(testCase.mName), testCase.mReplaceSpaces);
        EXPECT_TRUE(validName.equals(sMakeFromUnits(testCase.mExpected), 0)) << sUTF8(validName);
        // Counts UTF-16 units: each note takes two, so the name of two notes and a slash has five
        // before and after.
        EXPECT_EQ(validName.getLength(), testCase.mExpected.size()) << sUTF8(validName);
    }

    std::u16string controls;
    // Covers U+0000 to U+001F, 32 units with the zero first, so a name cut short at the zero would
    // show in the result.
    for (char16_t unit = 0; unit < 32; unit++)
        controls.push_back(unit);
    EXPECT_EQ(sUTF8(CFilesystemPath::getValidName(sMakeFromUnits(controls), false)), std::string(32, '_'));
}

TEST(CFilesystemPathDeathTests, UnknownStylesAreFatal)
{
    // EXPECT_EXIT runs its statement in a child process, so the abort ends only that one. The
    // empty pattern accepts any error output.
    const auto aborted = testing::KilledBySignal(SIGABRT);
    // The style is checked on making a path as well as on asking for its text, so an unknown one
    // is stopped at either end.
    EXPECT_EXIT(CFilesystemPath(CString("/a"), 3), aborted, "");
    EXPECT_EXIT(CFilesystemPath(CString("/a")).getPath(3), aborted, "");
}
