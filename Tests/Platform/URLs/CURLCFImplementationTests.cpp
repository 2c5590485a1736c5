/*
 * Checks a URL value built from text, from file system paths in numbered styles, or from stored
 * bytes, and what can be read or derived from it. A value may hold no URL, which shows as a null
 * getCFURLRef(). Failures come back as such values, empty results or fallback text, and many also
 * leave an error in the log. Tests that check those reports create an SLogRecorder just before the
 * calls in question and then search the recorded messages.
 */
#include "CURLCFImplementation.h"

#include "../Files/FilesTestSupport.h"
#include "SLogRecorder.h"
#include "CArray.h"
#include "CData.h"
#include "CString.h"
#include "CURLObject.h"

#include <gtest/gtest.h>

using namespace FilesTestSupport;

namespace {

// Turns the components into plain strings, so that one comparison covers their number, order and
// text.
std::vector<std::string> sComponents(const CURLCFImplementation& url)
{
    std::vector<std::string> components;
    for (const CString& component : url.getFilesystemPathComponents())
        components.push_back(getUTF8(component));
    return components;
}

} // namespace

TEST(CURLCFImplementationTests, TextIsEscapedAndMarked)
{
    CURLCFImplementation url(CString("http://host/a b"));
    ASSERT_NE(url.getCFURLRef(), nullptr);
    EXPECT_EQ(getUTF8(url.getURLString()), "http://host/a%20b");
    EXPECT_TRUE(url.isMadeFromString());
    // A copy is equal to its source but loses the mark, so equality does not look at the mark.
    CURLCFImplementation copy(url);
    EXPECT_FALSE(copy.isMadeFromString());
    EXPECT_TRUE(copy == url);

    // The closing slash matters: resolving a relative URL replaces whatever follows the last slash
    // of the base, so without it "folder" would drop out.
    CURLCFImplementation base(CString("http://host/folder/"));
    CURLCFImplementation relative(CString("x y.wav"), &base);
    // The text stays relative and escaped, while the path below is resolved against the base and
    // unescaped.
    EXPECT_EQ(getUTF8(relative.getURLString()), "x%20y.wav");
    EXPECT_EQ(getUTF8(relative.getFilesystemPath(0)), "/folder/x y.wav");

    // Escaping cannot mend a "%" that starts no escape.
    EXPECT_EQ(CURLCFImplementation(CString("100%")).getCFURLRef(), nullptr);
}

TEST(CURLCFImplementationTests, PathsAndComponents)
{
    // One path with the parts expected from it. The extension starts after the last dot, so
    // "take.1.wav" gives "take.1" and "wav". A leading dot counts too: ".hidden" has an empty name
    // and the extension "hidden". The root yields one empty component, not an empty list. In a
    // path "%" is an ordinary character, so "c%d" is accepted here although the text "100%" gives
    // no URL.
    struct SCase {
        const char* mPath;
        bool mIsDirectory;
        std::vector<std::string> mComponents;
        const char* mLast;
        const char* mWithoutExtension;
        const char* mExtension;
    } cases[] = {
            {"/", true, {""}, "", "", ""},
            {"/a/b", false, {"a", "b"}, "b", "b", ""},
            {"/a/b", true, {"a", "b"}, "b", "b", ""},
            {"/x/take.1.wav", false, {"x", "take.1.wav"}, "take.1.wav", "take.1", "wav"},
            {"/x/.hidden", false, {"x", ".hidden"}, ".hidden", "", "hidden"},
            {"/a b/c%d", false, {"a b", "c%d"}, "c%d", "c%d", ""},
    };
    for (const SCase& testCase : cases) {
        CURLCFImplementation url(CString(testCase.mPath), testCase.mIsDirectory, 0);
        // Style 0 returns the path as it was given, and a directory gets no closing slash.
        EXPECT_EQ(getUTF8(url.getFilesystemPath(0)), testCase.mPath);
        EXPECT_EQ(sComponents(url), testCase.mComponents) << testCase.mPath;
        EXPECT_EQ(getUTF8(url.getFilesystemLastPathComponent()), testCase.mLast);
        EXPECT_EQ(getUTF8(url.getFilesystemLastPathComponentByDeletingPathExtension()), testCase.mWithoutExtension);
        EXPECT_EQ(getUTF8(url.getFilesystemPathExtension()), testCase.mExtension);
    }

    CURLCFImplementation url(CString("/a/b"), false, 0);
    // Style 1 writes the same path with backslashes and also reads it back to an equal URL. Style
    // 2 yields an empty path, and building from a path with style 2 or 3 gives no URL.
    EXPECT_EQ(getUTF8(url.getFilesystemPath(1)), "\\a\\b");
    EXPECT_EQ(getUTF8(url.getFilesystemPath(2)), "");
    EXPECT_TRUE(CURLCFImplementation(CString("\\a\\b"), false, 1) == url);
    EXPECT_EQ(CURLCFImplementation(CString("/a/b"), false, 2).getCFURLRef(), nullptr);
    EXPECT_EQ(CURLCFImplementation(CString("/a/b"), false, 3).getCFURLRef(), nullptr);
}

TEST(CURLCFImplementationTests, DerivedLocations)
{
    CURLCFImplementation ab(CString("/a/b"), false, 0);
    CURLCFImplementation parent = ab.getFilesystemURLByDeletingLastPathComponent();
    // The parent counts as a directory, which is why its text ends in a slash.
    EXPECT_TRUE(parent == CURLCFImplementation(CString("/a"), true, 0));
    EXPECT_EQ(getUTF8(parent.getURLString()), "file:///a/");

    CURLCFImplementation root(CString("/"), true, 0);
    EXPECT_TRUE(CURLCFImplementation(CString("/x"), false, 0).getFilesystemURLByDeletingLastPathComponent() == root);
    EXPECT_TRUE(CURLCFImplementation(CString("unknown path")).getFilesystemURLByDeletingLastPathComponent() == root);
    // The root is its own parent, so a loop that climbs upwards has to stop at the root and cannot
    // wait for a missing URL.
    EXPECT_TRUE(root.getFilesystemURLByDeletingLastPathComponent() == root);

    EXPECT_EQ(getUTF8(parent.getFilesystemURLByAppendingPathComponent(CString("c d"), false).getFilesystemPath(0)),
            "/a/c d");
    EXPECT_EQ(getUTF8(root.getFilesystemURLByAppendingPathComponent(CString("n"), false).getFilesystemPath(0)),
            "//n");
    // The flag alone makes the result a directory; the name given has no closing slash.
    CURLCFImplementation folder = parent.getFilesystemURLByAppendingPathComponent(CString("sub"), true);
    EXPECT_TRUE(folder.getCFURLRef()->hasDirectoryPath());

    CURLCFImplementation fork = CURLCFImplementation(CString("/x/y.sd2"), false, 0).getFilesystemURLForResourceFork();
    EXPECT_EQ(getUTF8(fork.getFilesystemPath(0)), "/x/y.sd2/..namedfork/rsrc");
    // Asking a fork URL for its fork changes nothing, so the suffix is not added twice.
    EXPECT_TRUE(fork.getFilesystemURLForResourceFork() == fork);
}

TEST(CURLCFImplementationTests, EqualityNeedsURLsOnBothSides)
{
    EXPECT_TRUE(CURLCFImplementation(CString("/a/b"), false, 0) == CURLCFImplementation(CString("/a/b"), false, 0));
    EXPECT_FALSE(CURLCFImplementation(CString("/a/b"), false, 0) == CURLCFImplementation(CString("/a/b"), true, 0));
    CURLCFImplementation none1, none2;
    EXPECT_FALSE(none1 == none2);
    // A value without a URL is not even equal to itself, so test for one with getCFURLRef() and
    // not with ==.
    EXPECT_FALSE(none1 == none1);

    CURLCFImplementation assigned(CString("x"));
    assigned = none1;
    EXPECT_EQ(assigned.getCFURLRef(), nullptr);
    // Assignment takes over the missing URL but leaves the target's own mark as it was.
    EXPECT_TRUE(assigned.isMadeFromString());
}

TEST(CURLCFImplementationTests, ValuesWithoutAURLReportAndFallBack)
{
    CURLCFImplementation none;
    SLogRecorder recorder;
    EXPECT_EQ(getUTF8(none.getFilesystemPath(0)), "unknown path");
    EXPECT_TRUE(none.getFilesystemPathComponents().isEmpty());
    EXPECT_TRUE(none.getFilesystemLastPathComponent().isEmpty());
    EXPECT_TRUE(none.getFilesystemLastPathComponentByDeletingPathExtension().isEmpty());
    EXPECT_TRUE(none.getFilesystemPathExtension().isEmpty());
    // The fallback text replaces the whole result: the appended name "x" is lost, and the space is
    // escaped as in any URL made from text.
    EXPECT_EQ(getUTF8(none.getFilesystemURLByAppendingPathComponent(CString("x"), false).getURLString()),
            "unknown%20path");
    EXPECT_EQ(getUTF8(none.getFilesystemURLByDeletingLastPathComponent().getURLString()), "unknown%20path");
    // Unlike the two calls before it, this one has no fallback text and returns a value without a
    // URL.
    EXPECT_EQ(none.getFilesystemURLForResourceFork().getCFURLRef(), nullptr);
    EXPECT_TRUE(none.getFilesystemURLData().isEmpty());
    EXPECT_TRUE(none.getFilesystemBookmarkData().isEmpty());

    // Must stay in the order of the ten calls above, since each entry is matched by index with the
    // error that its call logged.
    const char* whens[] = {"getting filesystem path", "getting filesystem path components",
            "getting filesystem last path component",
            "getting filesystem last path component by deleting path extension", "getting filesystem path extension",
            "getting filesystem URL by appending path component",
            "getting filesystem URL by deleting last path component", "getting filesystem URL for resource fork",
            "getting filesystem URL data", "getting filesystem bookmark data"};
    // Stops the test on a mismatch, because the loop would otherwise read past the end of the
    // errors.
    ASSERT_EQ(SLogRecorder::getErrors().size(), std::size(whens));
    for (size_t i = 0; i < std::size(whens); i++)
        EXPECT_NE(SLogRecorder::getErrors()[i].find(std::string("CURLCFImplementation.cpp - error \"No URL\" when ") +
                whens[i] + ", in "), std::string::npos) << SLogRecorder::getErrors()[i];
}

TEST(CURLCFImplementationTests, URLBytesComeBackEqual)
{
    // The last letter of "café" is two bytes in UTF-8, and each is escaped by itself, giving
    // "%C3%A9".
    CURLCFImplementation url(CString("/a b/caf\xC3\xA9.wav"), false, 0);
    CData data = url.getFilesystemURLData();
    EXPECT_EQ(std::string(static_cast<const char*>(data.getBytePtr()), data.getSize()),
            "file:///a%20b/caf%C3%A9.wav");
    EXPECT_TRUE(CURLCFImplementation::getFilesystemURLFromURLData(data) == url);

    SLogRecorder recorder;
    // The bytes must already be a valid URL: the bare space is refused here, whereas the
    // constructor that takes text would escape it.
    CURLCFImplementation bad = CURLCFImplementation::getFilesystemURLFromURLData(CData("a b", 3));
    EXPECT_EQ(bad.getCFURLRef(), nullptr);
    EXPECT_EQ(SLogRecorder::countErrors("\"Could not get URLRef\" when getting filesystem URL from URL data, in "
            "getFilesystemURLFromURLData()"), 1U);
}

TEST(CURLCFImplementationTests, BookmarksOfVanishedItemsResolveToNothing)
{
    std::string folder = makeTestFolder("URLBookmarks") + "/destination";
    std::filesystem::create_directory(folder);
    CURLCFImplementation url(CString(folder.c_str()), true, 0);
    // The folder has to exist at this point, since no bookmark can be made of a missing item, as
    // the end of the test shows.
    CData bookmark = url.getFilesystemBookmarkData();
    ASSERT_FALSE(bookmark.isEmpty());
    EXPECT_TRUE(CURLCFImplementation::getFilesystemURLFromBookmarkData(bookmark, true) == url);

    std::filesystem::remove(folder);
    SLogRecorder recorder;
    // A vanished target is an expected outcome and not an error, so nothing is logged even when
    // reports are asked for.
    for (bool reportErrors : {true, false}) {
        CURLCFImplementation resolved = CURLCFImplementation::getFilesystemURLFromBookmarkData(bookmark, reportErrors);
        EXPECT_EQ(resolved.getCFURLRef(), nullptr);
    }
    EXPECT_TRUE(SLogRecorder::getErrors().empty());

    // Making a bookmark differs from resolving one: here the missing folder is logged.
    EXPECT_TRUE(url.getFilesystemBookmarkData().isEmpty());
    EXPECT_EQ(SLogRecorder::countErrors("'CoFo', Error: "), 1U);

    CData corrupt("SNBK", 4);
    EXPECT_EQ(CURLCFImplementation::getFilesystemURLFromBookmarkData(corrupt, false).getCFURLRef(), nullptr);
    // The single error is still the one from the failed bookmark above, so the flag kept the
    // corrupt data silent.
    EXPECT_EQ(SLogRecorder::getErrors().size(), 1U);
    EXPECT_EQ(CURLCFImplementation::getFilesystemURLFromBookmarkData(corrupt, true).getCFURLRef(), nullptr);
    EXPECT_EQ(SLogRecorder::countErrors("when getting filesystem URL from bookmark data"), 1U);
}

TEST(CURLCFImplementationTests, AliasRecordsDoNotExistHere)
{
    SLogRecorder recorder;
    // Alias bytes give no URL with either flag; the flag decides only whether that is logged.
    EXPECT_EQ(CURLCFImplementation::getFilesystemURLFromAliasData(CData("alis", 4), false).getCFURLRef(), nullptr);
    EXPECT_TRUE(SLogRecorder::getErrors().empty());
    EXPECT_EQ(CURLCFImplementation::getFilesystemURLFromAliasData(CData("alis", 4), true).getCFURLRef(), nullptr);
    EXPECT_EQ(SLogRecorder::countErrors("\"Could not get bookmark data from alias data\", in "), 1U);
}

TEST(CURLCFImplementationTests, TextOperationsOnPaths)
{
    // These functions work on the text alone. A slash wins over a backslash: "a/b\\c.d" is cut at
    // the slash and keeps "b\\c.d", while "C:\\x\\y.aif" has no slash and is cut at its last
    // backslash. A closing slash leaves an empty last component, unlike the URL methods, which
    // still find "b" for the directory "/a/b".
    struct SCase { const char* mPath; const char* mLast; const char* mExtension; } cases[] = {
            {"/a/b.wav", "b.wav", "wav"},
            {"C:\\x\\y.aif", "y.aif", "aif"},
            {"a/b\\c.d", "b\\c.d", "d"},
            {"/a/", "", ""},
            {"x.", "x.", ""},
            {"plain", "plain", ""},
    };
    for (const SCase& testCase : cases) {
        EXPECT_EQ(getUTF8(CURLCFImplementation::sGetLastPathComponent(CString(testCase.mPath))), testCase.mLast);
        EXPECT_EQ(getUTF8(CURLCFImplementation::sGetPathExtension(CString(testCase.mPath))), testCase.mExtension)
                << testCase.mPath;
    }
}
