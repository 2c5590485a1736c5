#include "CArray.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "ID3TestSupport.h"
#include "ID3ValueTables.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ID3ValueTablesTests, NamesPictureTypes)
{
    const TPtrArray<CString*>& names = sGetID3PictureTypeNames();
    ASSERT_EQ(names.getCount(), 21U);
    EXPECT_EQ(sID3UTF8(*names[0]), "Other");
    EXPECT_EQ(sID3UTF8(*names[3]), "Cover (Front)");
    EXPECT_EQ(sID3UTF8(*names[17]), "A Bright Colored Fish");
    EXPECT_EQ(sID3UTF8(*names[20]), "Publisher/Studio Logo");
}

TEST(ID3ValueTablesTests, ShowsPictures)
{
    CData image = sID3Bytes({1, 2, 3});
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
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageDisplayString(sID3Text("2010 Example"), false)),
            "Copyright (c) 2010 Example");
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageDisplayString(sID3Text("2010 Example"), true)), "2010 Example");
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageDisplayString(CString::mEmpty, false)), "");
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageFromDisplayString(sID3Text("Copyright (c) 2010 Example"))),
            "2010 Example");
    EXPECT_EQ(sID3UTF8(sGetID3CopyrightMessageFromDisplayString(sID3Text("copyright (c) 2010"))),
            "copyright (c) 2010");
}

TEST(ID3ValueTablesTests, LooksUpWholeGenreNames)
{
    struct SCase {
        const char* mName;
        UInt8 mIndex;
    } cases[] = {{"Blues", 0}, {"Rock", 17}, {"Alternative Rock", 40}, {"Humor", 100}, {"Dance Hall", 125},
            {"Humour", 255}, {"rock", 255}, {"", 255}, {"Rock ", 255}};
    for (const SCase& testCase : cases)
        EXPECT_EQ(sGetID3GenreIndex(sID3Text(testCase.mName)), testCase.mIndex) << testCase.mName;
}

struct STextCase {
    const char* mFrom;
    const char* mTo;
};

TEST(ID3ValueTablesTests, ShowsContentTypes)
{
    const STextCase cases[] = {{"(17)(18)", "Rock Techno"}, {"(4)Eurodisco", "Disco Eurodisco"}, {"((Live)", "(Live)"},
            {"(RX)", "Remix"}, {"(CR)", "Cover"}, {"(255)", "Unknown"}, {"(200)", "(200)"}, {"Rock", "Rock"},
            {"(0)", "Blues"}, {"(125)", "Dance Hall"}};
    for (const STextCase& testCase : cases)
        EXPECT_EQ(sID3UTF8(sGetID3ContentTypeDisplayString(sID3Text(testCase.mFrom))), testCase.mTo);
}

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
        if (*testCase.mFrom != 0) {
            EXPECT_EQ(sID3UTF8(sGetID3ContentTypeDisplayString(stored)),
                    (std::string(testCase.mFrom) == "Unknown") ? "Unknown" : testCase.mFrom);
        }
    }
}

TEST(ID3ValueTablesTests, ShowsMediaTypes)
{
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
    const STextCase cases[] = {{"Other digital mediaCD", "(DIG)(CD)"}, {"Video - SECAM - Beta", "(VID/SECAM/BETA)"},
            {"Reel - 19cm/s - Type II cassette (chrome)", "(REE/19/II)"}, {"Video - PAL - VHS", "(VID/PAL/VHS)"},
            {"Analog Transfer from CD", "(CD/A)"}, {"CD (DDD)", "(CD/DD)"}, {"My tape (old)", "My tape ((old)"},
            {"Turntable record (76rpm)", "(TT/76)"}, {"", ""}};
    for (const STextCase& testCase : cases)
        EXPECT_EQ(sID3UTF8(sGetID3MediaTypeFromDisplayString(sID3Text(testCase.mFrom))), testCase.mTo);
}

const char* const sMediaTypeCodes[] = {"DIG", "DIG/A", "ANA", "ANA/WAC", "ANA/8CA", "CD", "CD/A", "CD/DD", "CD/AD",
        "CD/AA", "LD", "LD/A", "TT", "TT/33", "TT/45", "TT/71", "TT/76", "TT/78", "TT/80", "MD", "MD/A", "DAT",
        "DAT/A", "DAT/1", "DAT/2", "DAT/3", "DAT/4", "DAT/5", "DAT/6", "DCC", "DCC/A", "DVD", "DVD/A", "TV",
        "TV/PAL", "TV/NTSC", "TV/SECAM", "VID", "VID/PAL", "VID/PAL/VHS", "VID/PAL/SVHS", "VID/PAL/BETA", "VID/NTSC",
        "VID/NTSC/VHS", "VID/NTSC/SVHS", "VID/NTSC/BETA", "VID/SECAM", "VID/SECAM/VHS", "VID/SECAM/SVHS",
        "VID/SECAM/BETA", "VID/VHS", "VID/VHS/PAL", "VID/VHS/NTSC", "VID/VHS/SECAM", "VID/SVHS", "VID/SVHS/PAL",
        "VID/SVHS/NTSC", "VID/SVHS/SECAM", "VID/BETA", "VID/BETA/PAL", "VID/BETA/NTSC", "VID/BETA/SECAM", "RAD",
        "RAD/AM", "RAD/FM", "RAD/LW", "RAD/MW", "TEL", "TEL/I", "MC", "MC/4", "MC/4/I", "MC/4/II", "MC/4/III",
        "MC/4/IV", "MC/9", "MC/9/I", "MC/9/II", "MC/9/III", "MC/9/IV", "MC/I", "MC/I/4", "MC/I/9", "MC/II",
        "MC/II/4", "MC/II/9", "MC/III", "MC/III/4", "MC/III/9", "MC/IV", "MC/IV/4", "MC/IV/9", "REE", "REE/9",
        "REE/9/I", "REE/9/II", "REE/9/III", "REE/9/IV", "REE/19", "REE/19/I", "REE/19/II", "REE/19/III",
        "REE/19/IV", "REE/38", "REE/38/I", "REE/38/II", "REE/38/III", "REE/38/IV", "REE/76", "REE/76/I",
        "REE/76/II", "REE/76/III", "REE/76/IV", "REE/I", "REE/I/9", "REE/I/19", "REE/I/38", "REE/I/76", "REE/II",
        "REE/II/9", "REE/II/19", "REE/II/38", "REE/II/76", "REE/III", "REE/III/9", "REE/III/19", "REE/III/38",
        "REE/III/76", "REE/IV", "REE/IV/9", "REE/IV/19", "REE/IV/38", "REE/IV/76"};

TEST(ID3ValueTablesTests, EveryMediaTypeRowParsesBackToItsOwnCode)
{
    ASSERT_EQ(std::size(sMediaTypeCodes), 133U);
    std::vector<std::string> texts;
    for (const char* code : sMediaTypeCodes) {
        std::string stored = std::string("(") + code + ")";
        std::string text = sID3UTF8(sGetID3MediaTypeDisplayString(sID3Text(stored.c_str())));
        EXPECT_NE(text, stored) << "no text for " << code;
        // The first row of a shared text owns it.
        auto earlier = std::find(texts.begin(), texts.end(), text);
        std::string expected = (earlier == texts.end()) ? stored :
                std::string("(") + sMediaTypeCodes[earlier - texts.begin()] + ")";
        EXPECT_EQ(sID3UTF8(sGetID3MediaTypeFromDisplayString(sID3Text(text.c_str()))), expected) << text;
        texts.push_back(text);
    }
}

TEST(ID3ValueTablesTests, ThreadsSeeTheSameTablesOnFirstUse)
{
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
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); i++)
        threads.emplace_back([&results, &run, i] { results[i] = run(); });
    for (std::thread& thread : threads)
        thread.join();
    std::string expected = run();
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
