/*
 * Checks what identifying a sound file yields: the values stored in CFileMediaInfo, the lines
 * logged, and the files turned down. The tests write real files into a temporary folder, pass them
 * through sIdentify to sIDFile, and read the result back by its four-letter keys. The options are
 * bits: 1 adds the values taken from a CD-style name, 2 adds the file's comment, and 3 asks for
 * both. A fuzz entry point feeds arbitrary bytes down the same path; the last test drives it with
 * damaged WAVE files and must set the shared folder pointer first.
 */
#include "ImportFileIdentification.h"

#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CResourceFork.h"
#include "CString.h"
#include "ImportFixtures.h"
#include "ProgramRunner.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sys/xattr.h>

using namespace ImportFixtures;

namespace {

class ImportFileIdentificationTests : public ::testing::Test {
protected:
    // Identification looks up file formats in the registry, so it is started before each test.
    void SetUp() override { sStartMediaFileRegistry(); }

    CFileX write(const std::string& name, const std::string& bytes)
    {
        sWrite(mFolder.mPath + "/" + name, bytes);
        return file(name);
    }
    // Only names a file in the test's folder without creating it, so it also serves for a missing
    // one.
    CFileX file(const std::string& name) { return CFileX(sFolder(mFolder.mPath), CString(name.c_str()), 0); }
    std::string path(const std::string& name) { return mFolder.mPath + "/" + name; }

    STemporaryFolder mFolder;
};

// Drops the metadata that sIDFile also fills, as these tests look only at the result and at info.
bool sIdentify(const CFileX& file, UInt32 options, CFileMediaInfo& info)
{
    CMediaFileMetadata metadata;
    return sIDFile(options, file, info, metadata);
}

std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

} // namespace

TEST_F(ImportFileIdentificationTests, PassedOverNamesCostNoLogLine)
{
    for (const char* name : {".DS_Store", "x.TXT", "a.p", "Kick.wav.ZIP", "take.De"}) {
        SCOPED_TRACE(name);
        // Every file holds a proper WAVE, so only its name can be the reason it is turned down.
        // The recorder is made after the write, so it covers the identification alone.
        CFileX file = write(name, sMakeWAVE(1, 44100, 16, 100));
        SLogRecorder recorder;
        CFileMediaInfo info(nullptr);
        EXPECT_FALSE(sIdentify(file, 3, info));
        EXPECT_TRUE(SLogRecorder::getMessages().empty());
    }
    // Guards against a rule so wide that it would pass over ordinary sound files too.
    EXPECT_FALSE(sIsPassedOverImportName(CString("Kick.wav")));
    EXPECT_FALSE(sIsPassedOverImportName(CString("Kick.aif")));
}

TEST_F(ImportFileIdentificationTests, OneTrackWAVELogsTwoLines)
{
    // 1000 frames of 2 channels at 2 bytes make 4000 bytes; with 44 bytes of headers the file has
    // the 4044 expected below.
    CFileX file = write("Kick.wav", sMakeWAVE(2, 48000, 16, 1000));
    SLogRecorder recorder;
    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(sIdentify(file, 0, info));

    const std::vector<std::string>& lines = SLogRecorder::getMessages();
    ASSERT_EQ(lines.size(), 2u);
    // Each recorded line starts with its time stamp.
    std::string trying = "Trying to ID file: " + path("Kick.wav") + ", size: 4044 bytes";
    EXPECT_EQ(lines[0].substr(lines[0].size() - trying.size()), trying) << lines[0];
    // The decoder's name is looked up by the codec ID that was found, so the test doesn't depend
    // on how the registry words it.
    std::string type = "    WAVE/" + sText(CAudioCodecRegistry::getDecoderNameForID(
            info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()));
    EXPECT_EQ(lines[1].substr(lines[1].size() - type.size()), type) << lines[1];
    EXPECT_EQ(sText(info.getFilename()), "Kick.wav");
    EXPECT_EQ(info.getUInt64('FIda'), 4044u);
    EXPECT_NE(info.getFloat64('FlMD'), 0.0);
    // The file has no resource fork, and options 0 ask for neither the comment nor the CD name, so
    // these keys must be absent, not merely empty.
    EXPECT_FALSE(info.hasValue('FIrs'));
    EXPECT_FALSE(info.hasValue('FlFC'));
    EXPECT_FALSE(info.hasValue('DBdt'));
}

// A name may hold any byte but "/": a line break or an escape in it reaches the log written out, as one line.
TEST_F(ImportFileIdentificationTests, ANameWithControlCharactersLogsOneLine)
{
    CFileX file = write("Take 1\n*** ERROR *** \x1b[31mred.wav", sMakeWAVE(1, 44100, 16, 100));
    SLogRecorder recorder;
    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(sIdentify(file, 0, info));
    const std::vector<std::string>& lines = SLogRecorder::getMessages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("/Take 1\\n*** ERROR *** \\x1b[31mred.wav, size: "), std::string::npos) << lines[0];
    // The cast keeps bytes above 127 from counting as negative and so as control characters. A
    // line break at the end of a recorded line would count as well.
    for (const std::string& line : lines)
        EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char c) { return (unsigned char) c < 0x20; }), 0)
                << line;
}

TEST_F(ImportFileIdentificationTests, CDNameTrackAndIndexFromTheName)
{
    struct SCase {
        const char* mName;
        bool mHasValues;
    };
    // One underscore too many, a zero, a non-digit or a number above 99 leaves the values out.
    // 65539 is 65536 + 3 and 259 is 256 + 3, so a number cut to 16 or 8 bits would wrongly pass as
    // 3.
    const SCase cases[] = {
        {"Thunder_03_01.aif", true}, {"Thunder_3_1.aif", true}, {"Big_Thunder_03_01.aif", false},
        {"Thunder_00_01.aif", false}, {"Thunder_65539_01.aif", false}, {"Thunder_259_01.aif", false},
        {"Thunder_03_100.aif", false}, {"Thunder_x_01.aif", false},
    };
    // The names end in .aif and sMakeWAVE writes only WAVE, so sox makes one real AIFF, whose
    // bytes are then written under each name.
    std::string source = path("source.aif");
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", source, "synth", "0.05", "sine",
                           "440"}), 0);
    std::string bytes;
    {
        std::ifstream in(source, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        CFileX file = write(testCase.mName, bytes);
        CFileMediaInfo info(nullptr);
        // A name that gives no CD values must not stop the file from being identified.
        ASSERT_TRUE(sIdentify(file, 1, info));
        EXPECT_EQ(info.hasValue('DBdt'), testCase.mHasValues);
        // "Thunder_3_1" and "Thunder_03_01" must give the same values, since the key is built anew
        // with two-digit numbers.
        if (testCase.mHasValues) {
            EXPECT_EQ(sText(info.getString('DBdi')), "Thunder");
            EXPECT_EQ(info.getUInt16('DBtr'), 3);
            EXPECT_EQ(info.getUInt16('DBin'), 1);
            EXPECT_EQ(sText(info.getString('DBdt')), "Thunder_03_01");
        }
        CFileMediaInfo withoutOption(nullptr);
        ASSERT_TRUE(sIdentify(file, 0, withoutOption));
        EXPECT_FALSE(withoutOption.hasValue('DBdt'));
    }
}

TEST(ImportFileIdentification, TrackAndIndexNumbersAreReadWhole)
{
    struct SCase {
        const char* mText;
        UInt16 mNumber;
    };
    // 0 doubles as the answer for "no valid number". Reading stops at the first character that is
    // not a digit, so "01.wav" gives 1, while a number too long for 64 bits must give 0 instead of
    // wrapping round.
    const SCase cases[] = {
        {"3", 3}, {"03", 3}, {"01.wav", 1}, {"99", 99}, {"0", 0}, {"100", 0}, {"259", 0}, {"65539", 0},
        {"99999999999999999999999", 0}, {"", 0}, {"x", 0}, {"-3", 0},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sGetCDTrackIndexNumber(CString(testCase.mText)), testCase.mNumber) << testCase.mText;
    EXPECT_EQ(sText(sMakeCDNameTrackIndexKey(CString("Thunder"), 3, 1)), "Thunder_03_01");
    EXPECT_EQ(sText(sMakeCDNameTrackIndexKey(CString("Rain"), 12, 99)), "Rain_12_99");
}

TEST_F(ImportFileIdentificationTests, ResourceForkSizeOnlyForANonEmptyFork)
{
    CFileX withFork = write("Fork.wav", sMakeWAVE(1, 44100, 16, 100));
    ASSERT_EQ(Host::CResourceFork::replace(path("Fork.wav"), std::vector<uint8_t>(300, 7)), 0);
    CFileX emptyFork = write("Empty.wav", sMakeWAVE(1, 44100, 16, 100));
    ASSERT_EQ(Host::CResourceFork::replace(path("Empty.wav"), std::vector<uint8_t>()), 0);
    CFileX damagedFork = write("Damaged.wav", sMakeWAVE(1, 44100, 16, 100));
    // The length is passed because the text starts with a zero byte; without it the string would
    // come out empty.
    sWrite(path("._Damaged.wav"), std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8));

    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(sIdentify(withFork, 0, info));
    EXPECT_EQ(info.getUInt64('FIrs'), 300u);
    // An empty or damaged fork costs only its own size value: the file is still identified and its
    // data size still stored.
    for (const CFileX* file : {&emptyFork, &damagedFork}) {
        CFileMediaInfo other(nullptr);
        ASSERT_TRUE(sIdentify(*file, 0, other));
        EXPECT_FALSE(other.hasValue('FIrs'));
        EXPECT_TRUE(other.hasValue('FIda'));
    }
}

TEST_F(ImportFileIdentificationTests, CommentOnlyWithOptionTwo)
{
    CFileX file = write("Note.wav", sMakeWAVE(1, 44100, 16, 100));
    const char comment[] = "Door slam, take 2";
    // The length leaves out the closing zero, so the attribute holds just the text. Not every file
    // system takes user attributes; the test is then skipped, not failed.
    if (setxattr(path("Note.wav").c_str(), "user.xdg.comment", comment, std::strlen(comment), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    CFileMediaInfo without(nullptr);
    ASSERT_TRUE(sIdentify(file, 1, without));
    EXPECT_FALSE(without.hasValue('FlFC'));
    CFileMediaInfo with(nullptr);
    ASSERT_TRUE(sIdentify(file, 2, with));
    EXPECT_EQ(sText(with.getString('FlFC')), comment);
}

TEST_F(ImportFileIdentificationTests, UnknownBytesAreNotIdentified)
{
    // The extensions are those of sound files, so the refusal has to come from the content, or
    // from the file not being there.
    CFileX garbage = write("Garbage.wav", std::string(5000, 'x'));
    CFileX empty = write("Empty.aif", std::string());
    CFileMediaInfo info(nullptr);
    EXPECT_FALSE(sIdentify(garbage, 3, info));
    EXPECT_FALSE(sIdentify(empty, 3, info));
    EXPECT_FALSE(sIdentify(file("Missing.wav"), 3, info));
}

namespace {

// The fuzz entry point has a fixed signature with no room for a folder, so the folder is handed
// over here. It must be set before each call.
std::string* sFuzzFolder = nullptr;

} // namespace

// Random bytes under every registered extension must never be read out of bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {"wav", "bwf", "rf64", "w64", "aif", "aiff", "aifc", "mp3", "m4a",
                                              "mp4", "ogg", "flac", "au", "snd", "sd2", "amr", "mov", "caf"};
    for (const char* extension : kExtensions) {
        std::string name = std::string("fuzz.") + extension;
        CFileX file(sFolder(*sFuzzFolder), CString(name.c_str()), 0);
        // Extensions the registry doesn't know are skipped before anything is written.
        if (!CMediaFileRegistry::hasRegisteredExtension(file))
            continue;
        sWrite(*sFuzzFolder + "/" + name, std::string((const char*) data, size));
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        // The result is ignored, as either answer is fine for random bytes; what counts is that
        // the call returns.
        sIDFile(3, file, info, metadata);
    }
    return 0;
}

TEST_F(ImportFileIdentificationTests, SeededMutationsOfSoundFiles)
{
    std::string folder = mFolder.mPath;
    sFuzzFolder = &folder;
    // The first seed has two cue points with labels, so mutations reach those chunks too: 800
    // bytes of sound in a file of 948. The second, with 24-bit samples, has only 194 bytes, so
    // more of the changes hit its headers.
    std::string seeds[] = {sMakeWAVE(2, 44100, 16, 200, 2), sMakeWAVE(1, 8000, 24, 50)};
    // The fixed seed gives the same mutations on every run, so a failure can be repeated.
    std::mt19937 random(38);
    for (int round = 0; round < 120; round++) {
        std::string bytes = seeds[round % 2];
        int flips = 1 + (int) (random() % 16);
        for (int i = 0; i < flips; i++)
            bytes[random() % bytes.size()] = (char) random();
        // About one round in four also cuts the file short, to anything from no bytes to one less
        // than it had.
        if ((random() % 4) == 0)
            bytes.resize(random() % bytes.size());
        LLVMFuzzerTestOneInput((const uint8_t*) bytes.data(), bytes.size());
    }
    // The pointer refers to a local string, so it is cleared before that string goes away.
    sFuzzFolder = nullptr;
}
