#include "CArray.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "ID3TestSupport.h"
#include "ID3ValueTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ID3ValueTablesTests, NamesPictureTypes)
{
    const TPtrArray<CString*>& names = sGetID3PictureTypeNames();
    // Stops the test on a wrong count, since the lines below index up to 20, the last of the 21
    // names.
    ASSERT_EQ(names.getCount(), 21U);
    EXPECT_EQ(sID3UTF8(*names[0]), "Other");
    EXPECT_EQ(sID3UTF8(*names[3]), "Cover (Front)");
    EXPECT_EQ(sID3UTF8(*names[17]), "A Bright Colored Fish");
    EXPECT_EQ(sID3UTF8(*names[20]), "Publisher/Studio Logo");
}

TEST(ID3ValueTablesTests, ShowsPictures)
{
    CData image = sID3Bytes({1, 2, 3});
    // Each picture is built from format, image data, picture type and description. Type 25 is past
    // the 21 names and is shown as "Other" instead of indexing beyond the list. A format of 0
    // gives an empty text, even with a description present. The trailing blank of 'PNG ' does not
    // show, and an empty description leaves no blank before the parenthesis.
    struct SCase {
        CID3TagAttachedPicture mPicture;
        const char* mText;
    } cases[] = {
            {{'JPEG', image, 3, sID3Text("Front")}, "Front (JPEG - Cover (Front)): View/Edit by clicking icon"},
            {{'PNG ', image, 0, CString::mEmpty}, "(PNG - Other): View/Edit by clicking icon"},
            {{'PNG ', image, 25, CString::mEmpty}, "(PNG - Other): View/Edit by clicking icon"},
            {{0, image, 3, sID3Text("No format")}, ""},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sID3UTF8(sGetID3AttachedPictureDisplayString(testCase.mPicture)), testCase.mText);
}

TEST(ID3ValueTablesTests, ShowsCommentsAndUserTexts)
{
    // While editing, a placeholder stands in for each empty part, so the pattern stays visible.
    // Otherwise an empty description also drops the colon, but an empty text keeps it: "Mood: ".
    struct SCase {
        const char* mDescription;
        const char* mText;
        const char* mShown;
        const char* mEditing;
    } cases[] = {
            {"", "", "", "<DESCRIPTION>: <TEXT>"},
            {"Mood", "", "Mood: ", "Mood: <TEXT>"},
            {"", "hit", "hit", "<DESCRIPTION>: hit"},
            {"Mood", "hit", "Mood: hit", "Mood: hit"},
    };
    for (const SCase& testCase : cases) {
        // The language is passed to the comment but appears in neither text, so comments and user
        // texts share their expected strings.
        CID3TagComments comments(sID3Text("deu"), sID3Text(testCase.mDescription), sID3Text(testCase.mText));
        EXPECT_EQ(sID3UTF8(sGetID3CommentsDisplayString(comments, false)), testCase.mShown);
        EXPECT_EQ(sID3UTF8(sGetID3CommentsDisplayString(comments, true)), testCase.mEditing);
        CID3TagUserDefinedText userText(sID3Text(testCase.mDescription), sID3Text(testCase.mText));
        EXPECT_EQ(sID3UTF8(sGetID3DescribedValueDisplayString(userText, false)), testCase.mShown);
        EXPECT_EQ(sID3UTF8(sGetID3DescribedValueDisplayString(userText, true)), testCase.mEditing);
    }
}

TEST(ID3ValueTablesTests, ConvertsCopyrightMessages)
{
    // The prefix is put on for display only: not while editing, and not on an empty message, which
    // would otherwise show a prefix with nothing behind it.
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageDisplayString(sID3Text("2010 Example"), false)),
            "Copyright (c) 2010 Example");
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageDisplayString(sID3Text("2010 Example"), true)), "2010 Example");
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageDisplayString(CString::mEmpty, false)), "");
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageFromDisplayString(sID3Text("Copyright (c) 2010 Example"))),
            "2010 Example");
    // The prefix is removed only in its exact spelling; a lower-case one counts as part of the
    // message and stays.
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageFromDisplayString(sID3Text("copyright (c) 2010"))),
            "copyright (c) 2010");
}

TEST(ID3ValueTablesTests, LooksUpWholeGenreNames)
{
    // 255 means that no genre has this name. The comparison takes the whole name with its case and
    // blanks, so "rock", "Rock " and the spelling "Humour" are not found, while "Alternative Rock"
    // gets its own index 40 rather than the 17 of "Rock".
    struct SCase {
        const char* mName;
        UInt8 mIndex;
    } cases[] = {{"Blues", 0}, {"Rock", 17}, {"Alternative Rock", 40}, {"Humor", 100}, {"Dance Hall", 125},
            {"Humour", 255}, {"rock", 255}, {"", 255}, {"Rock ", 255}};
    for (const SCase& testCase : cases)
        EXPECT_EQ(sGetID3GenreIndex(sID3Text(testCase.mName)), testCase.mIndex) << testCase.mName;
}

// One conversion, in either direction: the display tests put the stored form in mFrom, the storing
// tests the typed text.
struct STextCase {
    const char* mFrom;
    const char* mTo;
};

TEST(ID3ValueTablesTests, ShowsContentTypes)
{
    // A number in parentheses becomes its genre name, and text after it is kept: "(4)Eurodisco"
    // gives "Disco Eurodisco". A doubled opening parenthesis stands for a literal one. A number
    // without a genre, such as 200, is left as it is, but 255 reads "Unknown".
    const STextCase cases[] = {{"(17)(18)", "Rock Techno"}, {"(4)Eurodisco", "Disco Eurodisco"}, {"((Live)", "(Live)"},
            {"(RX)", "Remix"}, {"(CR)", "Cover"}, {"(255)", "Unknown"}, {"(200)", "(200)"}, {"Rock", "Rock"},
            {"(0)", "Blues"}, {"(125)", "Dance Hall"}};
    for (const STextCase& testCase : cases)
        EXPECT_EQ(sID3UTF8(sGetID3ContentTypeDisplayString(sID3Text(testCase.mFrom))), testCase.mTo);
}

// Pairs are reduced before references are replaced: "((((17)" becomes "((17)" and then "(Rock".
// The space after a closing parenthesis adds to one already stored, so "(Live) (17)" has two
// blanks before "Rock". In "(1(2))" only the inner part is a reference, which gives "(1Country )".
TEST(ID3ValueTablesTests, ShowsContentTypesAtTheirEdges)
{
    // Doubled parentheses pair off from the left; numbers with leading zeros, past the genres or with other
    // characters stay as stored; every closing parenthesis is followed by a space before the text is trimmed.
    const STextCase cases[] = {{"((17)", "Rock"}, {"(((17)", "(Rock"}, {"((((17)", "(Rock"}, {"(017)", "(017)"},
            {"(126)", "(126)"}, {"(125)(0)", "Dance Hall Blues"}, {"(1(2))", "(1Country )"},
            {"(RX)(CR)(255)", "Remix Cover Unknown"}, {"(rx)", "(rx)"}, {"((RX)", "Remix"},
            {"(17)Rock(18)", "Rock RockTechno"}, {" (17) ", "Rock"}, {"(17", "(17"}, {"17)", "17)"}, {"()", "()"},
            {"(-1)", "(-1)"}, {"(1 7)", "(1 7)"}, {"(Live) (17)", "(Live)  Rock"}, {"(17)((18)", "Rock Techno"},
            {"Größe (17)", "Größe Rock"}, {"(17))(", "Rock ) ("}, {"\t(52)\n", "Electronic"},
            {"(9)(99)(100)(12)", "Metal Acoustic Humor Other"}, {"(255(17))", "(255Rock )"}, {"", ""},
            {" Field Recording ", "Field Recording"}};
    // Each twice: the text a thread keeps from the first call gives the same result.
    for (const STextCase& testCase : cases) {
        for (UInt32 call = 0; call < 2; call++)
            EXPECT_EQ(sID3UTF8(sGetID3ContentTypeDisplayString(sID3Text(testCase.mFrom))), testCase.mTo)
                    << testCase.mFrom;
    }
    // Canonically equal values keep their own forms.
    EXPECT_EQ(sID3UTF8(sGetID3ContentTypeDisplayString(sID3Text("Caf\xC3\xA9 (17)"))), "Caf\xC3\xA9 Rock");
    // Here the accent is a combining character after a plain "e". Asking for it right after the
    // composed form would reveal a kept text that was handed out for a merely equivalent value.
    EXPECT_EQ(sID3UTF8(sGetID3ContentTypeDisplayString(sID3Text("Cafe\xCC\x81 (17)"))), "Cafe\xCC\x81 Rock");
}

TEST(ID3ValueTablesTests, StoresTypedContentTypes)
{
    // Free text stays free text; only whole names and the three references become numbers.
    const STextCase cases[] = {{"Rock", "(17)"}, {"Blues", "(0)"}, {"Dance Hall", "(125)"}, {"Remix", "(RX)"},
            {"Cover", "(CR)"}, {"Unknown", "(255)"}, {"Field Recording", "Field Recording"},
            {"Rock Techno", "Rock Techno"}, {"Live (rare)", "Live ((rare)"}, {"", ""}};
    for (const STextCase& testCase : cases) {
        CString stored = sGetID3ContentTypeFromDisplayString(sID3Text(testCase.mFrom));
        EXPECT_EQ(sID3UTF8(stored), testCase.mTo);
        // A text that was typed and stored must show as typed again, so "Live ((rare)" has to come
        // back as "Live (rare)".
        if (*testCase.mFrom != 0) {
            EXPECT_EQ(sID3UTF8(sGetID3ContentTypeDisplayString(stored)),
                    (std::string(testCase.mFrom) == "Unknown") ? "Unknown" : testCase.mFrom);
        }
    }
}

TEST(ID3ValueTablesTests, ShowsMediaTypes)
{
    // Unlike genres, neighbouring media types are joined without a space: "(DIG)(CD)" gives "Other
    // digital mediaCD". Refinements may come in either order, and both orders of VID with PAL and
    // VHS show the same text. An unknown code such as "(XYZ)" is shown as stored.
    const STextCase cases[] = {{"(CD/A)", "Analog Transfer from CD"}, {"(DIG)(CD)", "Other digital mediaCD"},
            {"(VID/VHS/PAL)", "Video - PAL - VHS"}, {"(VID/PAL/VHS)", "Video - PAL - VHS"},
            {"((own tape", "(own tape"}, {"(DIG/A)", "Analog Transfer from other digital media"},
            {"(MC/I/4)", "Normal Cassette - 4.75cm/s - Type I cassette (ferric/normal)"},
            {"(DAT/6)", "DAT (mode 6) 44.1kHz, 16bits, \"wide track\" play"},
            {"(TT/76)", "Turntable record (76rpm)"}, {"(TEL/I)", "Telephone - ISDN"},
            {"(REE/19/II)", "Reel - 19cm/s - Type II cassette (chrome)"}, {"(RAD/FM)", "Radio - FM"},
            {"(VID/SECAM/BETA)", "Video - SECAM - Beta"}, {"(XYZ)", "(XYZ)"}};
    for (const STextCase& testCase : cases)
        EXPECT_EQ(sID3UTF8(sGetID3MediaTypeDisplayString(sID3Text(testCase.mFrom))), testCase.mTo);
}

TEST(ID3ValueTablesTests, StoresTypedMediaTypes)
{
    // A longer known text wins over a shorter one inside it: "Analog Transfer from CD" becomes
    // "(CD/A)", although it ends with the text of "(CD)". The parentheses of "CD (DDD)" belong to
    // a known text and vanish into "(CD/DD)", while those of "My tape (old)" are free text, so the
    // opening one is doubled.
    const STextCase cases[] = {{"Other digital mediaCD", "(DIG)(CD)"}, {"Video - SECAM - Beta", "(VID/SECAM/BETA)"},
            {"Reel - 19cm/s - Type II cassette (chrome)", "(REE/19/II)"}, {"Video - PAL - VHS", "(VID/PAL/VHS)"},
            {"Analog Transfer from CD", "(CD/A)"}, {"CD (DDD)", "(CD/DD)"}, {"My tape (old)", "My tape ((old)"},
            {"Turntable record (76rpm)", "(TT/76)"}, {"", ""}};
    for (const STextCase& testCase : cases)
        EXPECT_EQ(sID3UTF8(sGetID3MediaTypeFromDisplayString(sID3Text(testCase.mFrom))), testCase.mTo);
}

// Lower case and without blanks, so that "33.33 rpm" matches "33.33rpm".
std::string sFolded(const std::string& text)
{
    std::string folded;
    // tolower is defined only for unsigned char values and EOF; without the cast, a UTF-8 byte
    // above 127 would be negative where char is signed.
    for (char character : text)
        if (character != ' ')
            folded += (char) std::tolower((unsigned char) character);
    return folded;
}

TEST(ID3ValueTablesTests, MediaTypeTextsSayWhatTheID3StandardSays)
{
    // Each code with words of its line (and its refinements' lines) in the ID3v2.3.0 TMED list.
    struct SCase {
        const char* mCode;
        std::vector<std::string> mWords;
    } cases[] = {
            {"DIG", {"Other digital media"}}, {"ANA", {"Other analog media"}}, {"ANA/WAC", {"Wax cylinder"}},
            {"CD", {"CD"}}, {"CD/A", {"CD", "Analog transfer from"}}, {"CD/DD", {"DDD"}}, {"LD", {"Laserdisc"}},
            {"TT", {"Turntable record"}}, {"TT/33", {"Turntable record", "33.33 rpm"}}, {"TT/71", {"71.29 rpm"}},
            {"DAT/1", {"standard", "48 kHz", "16 bits", "linear"}}, {"DAT/3", {"low speed"}},
            {"DAT/6", {"wide track"}}, {"TV/SECAM", {"Television", "SECAM"}}, {"VID/PAL/VHS", {"Video", "PAL", "VHS"}},
            {"RAD/MW", {"Radio", "MW"}}, {"TEL/I", {"Telephone", "ISDN"}}, {"MC", {"normal cassette"}},
            {"MC/9/II", {"9.5 cm/s", "Type II cassette (chrome)"}},
            {"REE/76/IV", {"Reel", "76 cm/s", "Type IV cassette (metal)"}},
    };
    for (const SCase& testCase : cases) {
        std::string stored = std::string("(") + testCase.mCode + ")";
        std::string text = sID3UTF8(sGetID3MediaTypeDisplayString(sID3Text(stored.c_str())));
        // Each phrase is searched for on its own, so the order in the text is free: "CD" and
        // "Analog transfer from" both match "Analog Transfer from CD".
        for (const std::string& words : testCase.mWords)
            EXPECT_NE(sFolded(text).find(sFolded(words)), std::string::npos) << testCase.mCode << ": " << text;
    }
}

// The rows of the ID3v2.3.0 TMED list (2.4.0 has the same but LD/A): each medium, alone and with one refinement,
// and where it has two groups of refinements (a standard or speed, a format or type), with one of each in either
// order.
std::vector<std::string> sStandardMediaTypeCodes()
{
    struct SMedium {
        const char* mCode;
        // At most two groups per medium, the standard or speed first. That order decides which
        // code comes first among those that share a text.
        std::vector<std::vector<std::string>> mGroups;
    } media[] = {
            {"DIG", {{"A"}}}, {"ANA", {{"WAC", "8CA"}}}, {"CD", {{"A", "DD", "AD", "AA"}}}, {"LD", {{"A"}}},
            {"TT", {{"33", "45", "71", "76", "78", "80"}}}, {"MD", {{"A"}}},
            {"DAT", {{"A", "1", "2", "3", "4", "5", "6"}}}, {"DCC", {{"A"}}}, {"DVD", {{"A"}}},
            {"TV", {{"PAL", "NTSC", "SECAM"}}}, {"VID", {{"PAL", "NTSC", "SECAM"}, {"VHS", "SVHS", "BETA"}}},
            {"RAD", {{"FM", "AM", "LW", "MW"}}}, {"TEL", {{"I"}}}, {"MC", {{"4", "9"}, {"I", "II", "III", "IV"}}},
            {"REE", {{"9", "19", "38", "76"}, {"I", "II", "III", "IV"}}},
    };
    std::vector<std::string> codes;
    for (const SMedium& medium : media) {
        codes.push_back(medium.mCode);
        for (size_t group = 0; group < medium.mGroups.size(); group++) {
            for (const std::string& refinement : medium.mGroups[group]) {
                // The inner parentheses make a std::string first; two character pointers could not
                // be added.
                std::string code = medium.mCode + ("/" + refinement);
                codes.push_back(code);
                // With exactly two groups, 1 - group is the other one. VID gives 1 code alone, 3 +
                // 3 with one refinement and 9 + 9 with two, 25 in all.
                if (medium.mGroups.size() == 2)
                    for (const std::string& other : medium.mGroups[1 - group])
                        codes.push_back(code + "/" + other);
            }
        }
    }
    return codes;
}

TEST(ID3ValueTablesTests, EveryMediaTypeRowParsesBackToItsOwnCode)
{
    std::vector<std::string> codes = sStandardMediaTypeCodes();
    // Guards the generated list itself: MC adds 23 codes, REE 41 and VID 25, and the other twelve
    // media 44.
    ASSERT_EQ(codes.size(), 133U);
    std::vector<std::string> texts;
    for (const std::string& code : codes) {
        std::string stored = "(" + code + ")";
        std::string text = sID3UTF8(sGetID3MediaTypeDisplayString(sID3Text(stored.c_str())));
        // A code without a row is shown unchanged, so a text equal to the stored form means that
        // the row is absent.
        EXPECT_NE(text, stored) << "no text for " << code;
        // The first row of a shared text owns it.
        auto earlier = std::find(texts.begin(), texts.end(), text);
        // texts and codes grow in step, so a position in one is valid in the other. "VID/PAL/VHS"
        // is listed before "VID/VHS/PAL", so their common text "Video - PAL - VHS" must parse to
        // "(VID/PAL/VHS)" for both. The current text is added only after the search, or it could
        // find itself.
        std::string expected = (earlier == texts.end()) ? stored : "(" + codes[earlier - texts.begin()] + ")";
        EXPECT_EQ(sID3UTF8(sGetID3MediaTypeFromDisplayString(sID3Text(text.c_str()))), expected) << text;
        texts.push_back(text);
    }
}

TEST(ID3ValueTablesTests, ThreadsSeeTheSameTablesOnFirstUse)
{
    // Captures nothing and collects into a local string, so all threads can run the same lambda at
    // once. The rounds repeat the calls to make them overlap.
    auto run = [] {
        std::string texts;
        for (UInt32 round = 0; round < 20; round++) {
            const TPtrArray<CString*>& names = sGetID3PictureTypeNames();
            for (UInt32 i = 0; i < names.getCount(); i++)
                texts += sID3UTF8(*names[i]);
            texts += sID3UTF8(sGetID3ContentTypeDisplayString(sID3Text("(17)(RX)")));
            texts += sID3UTF8(sGetID3MediaTypeDisplayString(sID3Text("(VID/VHS/PAL)(CD/A)")));
            texts += sID3UTF8(sGetID3MediaTypeFromDisplayString(sID3Text("Video - PAL - VHS")));
            texts += sID3UTF8(sGetID3CopyrightMessageDisplayString(sID3Text("2010"), false));
        }
        return texts;
    };
    // Sized before any thread starts: each thread writes its own element, the vector never
    // reallocates under them, and no lock is needed.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it; results and run are captured by
    // reference and outlive the threads, which are joined below.
    for (size_t i = 0; i < results.size(); i++)
        threads.emplace_back([&results, &run, i] { results[i] = run(); });
    for (std::thread& thread : threads)
        thread.join();
    // Computed here after the joins, when reading the results no longer races with the threads.
    std::string expected = run();
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
