/*
 * Checks how CURLObject turns text and file paths into URLs and back: escaping, refusal of bad
 * text, resolving against a base, equality, raw bytes and bookmarks. The create functions for URLs
 * give null on failure and otherwise a reference the caller has to release, so a URL that a test
 * keeps goes into an SURL, which releases it at the end of the scope. One bookmark test needs
 * TMPDIR to name a folder it can write to, and the relative path test leans on the process's
 * current folder.
 */
#include "CURLObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Host::CURLObject;

namespace {

// Releases the URL it was given when it goes.
struct SURL {
    // Takes over the reference that a create function gave and adds none of its own, so each
    // reference belongs in a single SURL. Null is accepted, which lets a test check get() before
    // it uses the arrow.
    explicit SURL(const CURLObject* url) : mURL(url) {}
    ~SURL() { if (mURL != nullptr) mURL->release(); }
    const CURLObject* operator->() const { return mURL; }
    const CURLObject* get() const { return mURL; }

    const CURLObject* mURL;
};

std::string sTemporaryPath(const char* name)
{
    // TMPDIR has to be set, since a std::string cannot be built from the null that getenv gives
    // otherwise.
    return std::string(std::getenv("TMPDIR")) + "/" + name;
}

} // namespace

TEST(CURLObjectTests, EscapesWhatURLTextCannotHold)
{
    // Each pair is checked in both directions. Adding escapes leaves a percent sign as it stands,
    // which is why 100% maps to itself. Text beyond ASCII is escaped byte by byte: the two UTF-8
    // bytes C3 A9 become %C3%A9.
    struct SCase { const char* mText; const char* mEscaped; } cases[] = {
            {"a b", "a%20b"},
            {"100%", "100%"},
            {"x?y#z&w=1", "x?y#z&w=1"},
            {"<\"{}|\\^`>", "%3C%22%7B%7D%7C%5C%5E%60%3E"},
            {"caf\xC3\xA9", "caf%C3%A9"},
            {"tab\tline\n", "tab%09line%0A"},
    };
    for (const SCase& testCase : cases) {
        EXPECT_EQ(CURLObject::createStringByAddingPercentEscapes(testCase.mText), testCase.mEscaped) << testCase.mText;
        EXPECT_EQ(CURLObject::createStringByReplacingPercentEscapes(testCase.mEscaped), testCase.mText)
                << testCase.mEscaped;
    }
    // What callers escape beyond the illegal characters, and escapes that are none.
    EXPECT_EQ(CURLObject::createStringByAddingPercentEscapes("a;b@c/d", ";@"), "a%3Bb%40c/d");
    // Neither %zz nor the cut-off %2 has two hex digits after the percent sign, so the text comes
    // back as it was.
    EXPECT_EQ(CURLObject::createStringByReplacingPercentEscapes("100%zz%2"), "100%zz%2");
}

TEST(CURLObjectTests, RefusesTextThatIsNoURL)
{
    // A space, a quote and a percent sign without two hex digits are refused here, not escaped on
    // the caller's behalf.
    for (const char* text : {"a b", "100%", "%zz", "%4", "a\"b"})
        EXPECT_EQ(CURLObject::createWithString(text, nullptr), nullptr) << text;
    // Text with neither a scheme nor a base still makes a URL, and its path loses the escapes on
    // the way out.
    SURL url(CURLObject::createWithString("unknown%20path", nullptr));
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(url->copyFileSystemPath(CURLObject::kPathStylePOSIX), "unknown path");
}

TEST(CURLObjectTests, FilePathsComeBackUnchanged)
{
    // A path may hold characters that have a meaning in a URL, so %, # and ? become %25, %23 and
    // %3F, although createStringByAddingPercentEscapes leaves them alone. A directory gets a
    // closing slash in the string but not in the path it gives back; the root keeps its one slash.
    struct SCase { const char* mPath; bool mIsDirectory; const char* mString; } cases[] = {
            {"/", true, "file:///"},
            {"/a/b", false, "file:///a/b"},
            {"/a/b", true, "file:///a/b/"},
            {"/a b/50% #1?.wav", false, "file:///a%20b/50%25%20%231%3F.wav"},
            {"/caf\xC3\xA9", false, "file:///caf%C3%A9"},
    };
    for (const SCase& testCase : cases) {
        SURL url(CURLObject::createWithFileSystemPath(testCase.mPath, testCase.mIsDirectory));
        ASSERT_NE(url.get(), nullptr);
        EXPECT_EQ(url->getString(), testCase.mString);
        EXPECT_EQ(url->copyFileSystemPath(CURLObject::kPathStylePOSIX), testCase.mPath);
        EXPECT_EQ(url->hasDirectoryPath(), testCase.mIsDirectory);
        EXPECT_TRUE(url->isFileURL());
    }
    SURL windows(CURLObject::createWithFileSystemPath("/a/b", false));
    EXPECT_EQ(windows->copyFileSystemPath(CURLObject::kPathStyleWindows), "\\a\\b");
    EXPECT_EQ(windows->copyFileSystemPath(CURLObject::kPathStyleHFS), "");
    EXPECT_EQ(CURLObject::createWithFileSystemPath("", false), nullptr);
}

TEST(CURLObjectTests, RelativePathsStartFromTheCurrentFolder)
{
    // Given null and 0, getcwd allocates the buffer itself, so it is freed below.
    char* folder = getcwd(nullptr, 0);
    SURL url(CURLObject::createWithFileSystemPath("x.wav", false));
    EXPECT_EQ(url->copyFileSystemPath(CURLObject::kPathStylePOSIX), std::string(folder) + "/x.wav");
    std::free(folder);
}

TEST(CURLObjectTests, RelativeTextResolvesAgainstItsBase)
{
    // Against this base, "d" replaces the last segment c and drops ?q, "?x" keeps the whole path,
    // and "//other/e" takes just the scheme.
    SURL base(CURLObject::createWithString("http://host/a/b/c?q", nullptr));
    struct SCase { const char* mText; const char* mAbsolute; } cases[] = {
            {"d", "http://host/a/b/d"},
            {"../d", "http://host/a/d"},
            {"/d", "http://host/d"},
            {"?x", "http://host/a/b/c?x"},
            {"//other/e", "http://other/e"},
            {"ftp://x/y", "ftp://x/y"},
    };
    for (const SCase& testCase : cases) {
        SURL url(CURLObject::createWithString(testCase.mText, base.get()));
        ASSERT_NE(url.get(), nullptr);
        EXPECT_EQ(url->getString(), testCase.mText);
        EXPECT_EQ(url->getAbsoluteString(), testCase.mAbsolute) << testCase.mText;
    }
}

TEST(CURLObjectTests, EqualURLsHaveTheSameTextAndBase)
{
    SURL a(CURLObject::createWithFileSystemPath("/a/b", false));
    SURL b(CURLObject::createWithFileSystemPath("/a/b", false));
    SURL folder(CURLObject::createWithFileSystemPath("/a/b", true));
    SURL base(CURLObject::createWithString("http://h/", nullptr));
    SURL relative1(CURLObject::createWithString("x", base.get()));
    SURL relative2(CURLObject::createWithString("x", nullptr));
    EXPECT_TRUE(a->equals(*b.get()));
    EXPECT_FALSE(a->equals(*folder.get()));
    EXPECT_FALSE(relative1->equals(*relative2.get()));

    std::vector<uint8_t> bytes = a->createData();
    SURL back(CURLObject::createWithBytes(bytes.data(), bytes.size()));
    EXPECT_TRUE(back->equals(*a.get()));
}

TEST(CURLObjectTests, BookmarksResolveWhileTheItemExists)
{
    // mkdir fails on a folder that is already there, so this path must be free at the start; the
    // rmdir below frees it for the next run.
    std::string path = sTemporaryPath("bookmarked folder");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    SURL url(CURLObject::createWithFileSystemPath(path, true));
    std::vector<uint8_t> data;
    int32_t errorCode = 0;
    ASSERT_TRUE(url->createBookmarkData(data, &errorCode));
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "SNBK");

    SURL resolved(CURLObject::createByResolvingBookmarkData(data.data(), data.size(), &errorCode));
    ASSERT_NE(resolved.get(), nullptr);
    EXPECT_TRUE(resolved->equals(*url.get()));

    ASSERT_EQ(rmdir(path.c_str()), 0);
    // The same missing folder gives one code when a bookmark is resolved and another when it is
    // made.
    EXPECT_EQ(CURLObject::createByResolvingBookmarkData(data.data(), data.size(), &errorCode), nullptr);
    EXPECT_EQ(errorCode, CURLObject::kErrorNoSuchFile);
    EXPECT_FALSE(url->createBookmarkData(data, &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadNoSuchFile);
}

TEST(CURLObjectTests, DamagedBookmarksAreCorrupt)
{
    // The lengths are spelled out because the bytes hold zeros, where a plain C string would end:
    // four letters, four bytes ending in 1 and the path "/" make 9. The cases below are cut short,
    // or differ in the first letter, the number or what follows it.
    std::string root("SNBK\0\0\0\1/", 9);
    std::string cases[] = {
            "", "SNBK", std::string("SNBK\0\0\0\2/", 9), std::string("XNBK\0\0\0\1/", 9),
            std::string("SNBK\0\0\0\1x", 9), std::string("SNBK\0\0\0\2/\0", 10),
    };
    int32_t errorCode = 0;
    for (const std::string& bytes : cases) {
        EXPECT_EQ(CURLObject::createByResolvingBookmarkData(bytes.data(), bytes.size(), &errorCode), nullptr);
        EXPECT_EQ(errorCode, CURLObject::kErrorReadCorruptFile);
    }
    SURL url(CURLObject::createByResolvingBookmarkData(root.data(), root.size(), &errorCode));
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(url->getString(), "file:///");

    SURL web(CURLObject::createWithString("http://h/x", nullptr));
    std::vector<uint8_t> data;
    EXPECT_FALSE(web->createBookmarkData(data, &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadUnsupportedScheme);
}
