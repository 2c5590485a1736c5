/*
 * Tests CMediaFileRegistry with made-up formats registered beside the shipped ones. A static
 * initialiser announces the registration procedure before the tests run, and the fixture starts
 * the registry and empties the shared call list ahead of each test. The identify procedures write
 * their marks to that list, so a test can call canIDFile on a small temporary file and then read
 * which formats were asked, and in which order. Other tests look up the write records, codecs,
 * names and extensions registered here. As shipped formats are present too, checks filter for the
 * test entries or avoid exact totals.
 */
#include "CMediaFileRegistry.h"

#include "CAudioCodecEncodingSettings.h"
#include "CFileMediaInfo.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFolderX.h"
#include "CMediaFile.h"
#include "CMediaFileMetadata.h"
#include "SMediaFileRegistryStartUp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Test formats: each identify procedure accepts files that begin with its four-character mark and records that it
// was asked.
std::vector<std::string>& sCalls()
{
    // A function static exists from the first call on, whatever the order in which other statics
    // are initialised.
    static std::vector<std::string> sLines;
    return sLines;
}

bool sFileBeginsWith(const CFileX& file, const char* mark)
{
    std::ifstream stream(file.getURL().getFilesystemPath(0).getCString().getBytes(), std::ios::binary);
    char bytes[4] = {};
    // A file of fewer than four bytes makes the read fail and counts as no match. The length is
    // passed to the string because the array has no terminating zero.
    return stream.read(bytes, 4) && (std::string(bytes, 4) == mark);
}

// The call and a marker are recorded before the content is looked at, so a refusal leaves traces
// in both the list and the markup. The info is written only after a match. With 'f', 's', 't' the
// mark is "tfst", and the shifts pack the same four characters into the type ID 'tfst'.
template <char A, char B, char C> bool sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    const char mark[5] = {'t', A, B, C, 0};
    sCalls().push_back(mark);
    markup.addMarker(new CMarker);
    if (!sFileBeginsWith(file, mark))
        return false;
    info.setFileTypeID(((UInt32) 't' << 24) | ((UInt32) A << 16) | ((UInt32) B << 8) | (UInt32) C);
    info.addAudioTrackMediaInfo();
    return true;
}

void sExtensions(const CData& settings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString("tst"));
}

// Nine write records in scrambled order, under the names the shipped formats use.
const std::vector<const char*> kWriteNames = {"Ogg", "WAVE", "AIFF", "MPEG 4 Audio", "Broadcast WAVE",
                                              "Sound Designer II", "AU", "MP3", "FLAC"};

void sRegisterTestFormats()
{
    // The order values decide who is asked first when no extension settles it: -20 comes before
    // -10. Second and Third share -10 on purpose, to show that equal values keep their
    // registration order. Third gets no extension, so it can be reached only through that general
    // round.
    CMediaFileIDInfo* first = CMediaFileRegistry::registerIDMediaFile(CString("Test First"), -20, sIdentify<'f', 's', 't'>);
    CMediaFileRegistry::addIDExtension(first, CString("tfs"));
    CMediaFileIDInfo* second = CMediaFileRegistry::registerIDMediaFile(CString("Test Second"), -10, sIdentify<'s', 'n', 'd'>);
    CMediaFileRegistry::addIDExtension(second, CString("tsn"));
    CMediaFileRegistry::registerIDMediaFile(CString("Test Third"), -10, sIdentify<'t', 'h', 'd'>);
    // Identify registrations carry no type ID, so this call is what ties 'tfst' to the name that
    // the lookup test expects.
    CMediaFileRegistry::registerReadMediaFile('tfst', CString("Test First"), nullptr);
    for (UInt32 index = 0; index < kWriteNames.size(); index++) {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
                'tw00' + index, CString(kWriteNames[index]), sExtensions, nullptr, nullptr);
        if (index == 0) {
            // The default is added second, so a lookup that simply returned the first entry would
            // be noticed.
            CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'fl32', false);
            CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'NONE', true);
        }
    }
}

bool sTerminated = false;

void sTerminate()
{
    sTerminated = true;
}

// The comma expression gives the constant a value so that the call can run as an initialiser,
// before a test can start the registry. It stands below kWriteNames because statics of one source
// file are initialised from top to bottom, and the procedure reads those names.
const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('tst ', sRegisterTestFormats, sTerminate), true);

CFileX sMakeFile(const std::string& name, const std::string& bytes)
{
    CFileX file(*CFolderX::getTemporaryFolder(), CString(name.c_str()), 0);
    // The stream is a temporary: it closes at the end of this statement, so the bytes are on disk
    // before the file is handed out. A file of the same name is overwritten.
    std::ofstream(file.getURL().getFilesystemPath(0).getCString().getBytes(), std::ios::binary) << bytes;
    return file;
}

// The test formats' calls only.
std::vector<std::string> sTestCalls()
{
    std::vector<std::string> calls;
    for (const std::string& call : sCalls())
        if ((call == "tfst") || (call == "tsnd") || (call == "tthd"))
            calls.push_back(call);
    return calls;
}

class CMediaFileRegistryTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Starting comes before clearing, so calls recorded during start-up cannot leak into a
        // test's list.
        sStartMediaFileRegistry();
        sCalls().clear();
    }
};

} // namespace

TEST_F(CMediaFileRegistryTests, StartUpLogsItsTables)
{
    // SetUp has already called the helper, so this second call must still hand back the lines of
    // the start-up.
    const std::vector<std::string>& lines = sStartMediaFileRegistry();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], testing::EndsWith(" Media File Registry - Starting up..."));
    // The number is left open because it includes the shipped formats.
    EXPECT_THAT(lines, testing::Contains(testing::ContainsRegex(" \tThere are [0-9]+ registered ID Media Files$")));
    EXPECT_THAT(lines, testing::Contains(testing::EndsWith(" \t\tTest First")));
    EXPECT_THAT(lines, testing::Contains(testing::ContainsRegex(" \tThere are [0-9]+ registered ID Media URLs$")));
    // Registered as "tfs"; the log shows extensions in capitals with a leading dot.
    EXPECT_THAT(lines, testing::Contains(testing::EndsWith(" \t\t.TFS")));
    EXPECT_THAT(lines, testing::Contains(testing::ContainsRegex(" \tThere are [0-9]+ registered Read Media Files$")));
    EXPECT_THAT(lines, testing::Contains(testing::ContainsRegex(" \tThere are [0-9]+ registered Write Media Files:")));
    EXPECT_THAT(lines, testing::Contains(testing::EndsWith(" \t\t\t2 Audio Codecs:")));
    EXPECT_THAT(lines, testing::Contains(testing::EndsWith(" \t\t\t0 Video Codecs:")));
}

TEST_F(CMediaFileRegistryTests, TheExtensionsProcedureIsTriedFirstWithoutRegardToCase)
{
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    // The file has "TSN", the registration "tsn". Test First has the lower order value, yet it is
    // missing from the calls: the owner of the extension goes first, and its match ends the
    // search.
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(sMakeFile("take.TSN", "tsnd"), info, markup));
    EXPECT_EQ(info.getFileTypeID(), 'tsnd');
    EXPECT_EQ(sTestCalls(), (std::vector<std::string>{"tsnd"}));
}

TEST_F(CMediaFileRegistryTests, ARefusalRunsTheOthersByOrderAndLeavesTheInfoUnchanged)
{
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('keep');
    CMediaFileMetadata markup;
    // Bytes of the first format under the second's extension: the second refuses, then the others run by order,
    // the second skipped, equal orders in registration order.
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(sMakeFile("take.tsn", "tthd"), info, markup));
    // The content carries Test Third's mark. Test Second is asked for its extension, then Test
    // First by its -20, then Test Third; Test Second is not asked again although its -10 falls
    // between them.
    EXPECT_EQ(sTestCalls(), (std::vector<std::string>{"tsnd", "tfst", "tthd"}));
    EXPECT_EQ(info.getFileTypeID(), 'tthd');

    // Without this the calls of the first half would show up in the second list.
    sCalls().clear();
    CFileMediaInfo untouched(nullptr);
    untouched.setFileTypeID('keep');
    // No test format owns "bin", so the three run purely by order and all refuse. The markup is
    // the one from the first half: three calls there and three here append the six markers
    // expected at the end, or more if shipped formats add their own.
    EXPECT_FALSE(CMediaFileRegistry::canIDFile(sMakeFile("take.bin", "none"), untouched, markup));
    EXPECT_EQ(sTestCalls(), (std::vector<std::string>{"tfst", "tsnd", "tthd"}));
    EXPECT_EQ(untouched.getFileTypeID(), 'keep');
    EXPECT_EQ(untouched.getAudioTrackMediaInfoCount(), 0u);
    // Markup the procedures appended stays.
    EXPECT_GE(markup.getMarkers().getCount(), 6u);
}

TEST_F(CMediaFileRegistryTests, WriteRecordsListInNameOrder)
{
    std::vector<std::string> names;
    for (UInt32 index = 0; index < CMediaFileRegistry::getWriteFileInfoCount(); index++) {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoAtIndex(index);
        // The names are shared with shipped formats, so the records are picked by type ID. The
        // upper bound is exclusive: 'tw00' + 9 is one past the last.
        if ((writeInfo->mFileTypeID >= 'tw00') && (writeInfo->mFileTypeID < 'tw00' + kWriteNames.size()))
            names.push_back(writeInfo->mName.getCString().getBytes());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"AIFF", "AU", "Broadcast WAVE", "FLAC", "MP3", "MPEG 4 Audio", "Ogg",
                                               "Sound Designer II", "WAVE"}));
}

TEST_F(CMediaFileRegistryTests, CodecsOfAWriteRecord)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('tw00');
    ASSERT_NE(writeInfo, nullptr);
    EXPECT_EQ(CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*writeInfo), 2u);
    EXPECT_EQ(CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(*writeInfo)->mCodecID, 'NONE');
    EXPECT_EQ(CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(*writeInfo, 'fl32')->mCodecID, 'fl32');
    EXPECT_EQ(CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(*writeInfo, 'XXXX'), nullptr);
    // A codec ID that is not known yields null and adds no entry, even when it is offered as the
    // default; the count stays at 2.
    EXPECT_EQ(CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'XXXX', true), nullptr);
    EXPECT_EQ(CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*writeInfo), 2u);
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*writeInfo, CData());
    ASSERT_EQ(extensions.getCount(), 1u);
    EXPECT_EQ(*extensions.getItemAt(0), CString("tst"));
}

TEST_F(CMediaFileRegistryTests, NamesOfTypes)
{
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID('tfst'), CString("Test First"));
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID('XXXX'), CString("Unknown"));
    EXPECT_EQ(CMediaFileRegistry::getVideoCodecNameForID('FAny', 'jpeg'), CString("Unknown"));
    EXPECT_EQ(CMediaFileRegistry::getReadFileInfoForID('XXXX'), nullptr);
    EXPECT_EQ(CMediaFileRegistry::getWriteFileInfoForID('XXXX'), nullptr);
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('XXXX');
    // The extension "tfs" is registered, but the type ID in the info decides here, and 'XXXX' has
    // no read record.
    EXPECT_EQ(CMediaFileRegistry::createReadMediaFile(sMakeFile("x.tfs", ""), info), nullptr);
    // Case is ignored, but the whole extension has to match: "tfsx" is not taken for "tfs".
    EXPECT_TRUE(CMediaFileRegistry::hasRegisteredExtension(sMakeFile("x.TfS", "")));
    EXPECT_FALSE(CMediaFileRegistry::hasRegisteredExtension(sMakeFile("x.tfsx", "")));
}

TEST_F(CMediaFileRegistryTests, SeparateFilename)
{
    struct SCase {
        const char* mName;
        SInt16 mChannelMap;
        const char* mBase;
        const char* mExtension;
        const char* mSuffix;
    };
    // A registered extension comes back in capitals, an unregistered one such as "xyz" as typed.
    // The channel map decides which suffixes are split off: "Drums_L" loses its L with -1 and
    // keeps it with 0x0001, while 0x0002 accepts "2". Both an underscore and a dot can separate
    // the suffix.
    const SCase cases[] = {
        {"Drums_L.tfs", -1, "Drums", "TFS", "L"},
        {"Drums.L.tfs", -1, "Drums", "TFS", "L"},
        {"Drums_2.tfs", 0x0002, "Drums", "TFS", "2"},
        {"Drums_L.tfs", 0x0001, "Drums_L", "TFS", ""},
        {"Drums_LFE.xyz", -1, "Drums", "xyz", "LFE"},
        {"Drums", -1, "Drums", "", ""},
        {"Snare.tfs", -1, "Snare", "TFS", ""},
    };
    for (const SCase& testCase : cases) {
        CString base, extension, suffix;
        CMediaFileRegistry::separateFilename(CString(testCase.mName), &base, &extension, &suffix, testCase.mChannelMap);
        EXPECT_EQ(base, CString(testCase.mBase)) << testCase.mName;
        EXPECT_EQ(extension, CString(testCase.mExtension)) << testCase.mName;
        EXPECT_EQ(suffix, CString(testCase.mSuffix)) << testCase.mName;
    }
    CString base;
    // Null is allowed for parts the caller does not want. With no place for the suffix it stays in
    // the base: the same name and map gave "Drums" above and give "Drums_L" here.
    CMediaFileRegistry::separateFilename(CString("Drums_L.tfs"), &base, nullptr, nullptr, -1);
    EXPECT_EQ(base, CString("Drums_L"));
}
