// The file types' and codecs' settings procedures: what each mode stores, what a window's OK and Cancel leave,
// and damaged settings data, through a scripted interface in place of the windows.

#include "CAIFFMediaFileSettings.h"
#include "CAUMediaFileSettings.h"
#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFLACAudioCodec.h"
#include "CFLACMediaFileSettings.h"
#include "CFileMediaInfo.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CMP3MediaFileSettings.h"
#include "CMediaFileRegistry.h"
#include "COggMediaFileSettings.h"
#include "CSD2MediaFileSettings.h"
#include "CVorbisAudioCodec.h"
#include "CWAVEMediaFileSettings.h"
#include "MediaFormatSettingsUI.h"
#include "SDamagedData.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Proc = void (*)(SMediaFormatSettingsUIInfo*, SInt32);

// Answers OK or Cancel, after changing every record it is shown, and counts the windows.
struct SScriptedWindows : CMediaFormatSettingsUIInterface {
    // The answer for later windows too; a test may change it between runs while this object stays
    // installed.
    bool mAnswer = true;
    int mShown = 0;

    // Each override edits its record first and answers last, so a Cancel comes back with the
    // record already changed. That is what shows whether a procedure keeps the edit out of the
    // stored data.
    bool answer()
    {
        mShown++;
        return mAnswer;
    }
    // The flag is ignored, so the WAVE and Broadcast WAVE cases expect the same edit.
    bool runWAVESettings(CWAVEMediaFileSettings& settings, bool) override
    {
        settings.mExtensionIndex = 1;
        return answer();
    }
    bool runAIFFSettings(CAIFFMediaFileSettings& settings) override
    {
        settings.mExtensionChoice = 1;
        return answer();
    }
    bool runMP3Settings(CMP3MediaFileSettings& settings) override
    {
        settings.mWriteID3v1Tag = false;
        return answer();
    }
    // The cases built by single() in sCases() expect exactly these two changes, whichever of the
    // five file types the procedure serves.
    bool runSingleExtensionSettings(CMP4MediaFileSettings& settings, UInt32) override
    {
        settings.mExtensionChoice = 1;
        settings.mCustomExtension = CString("xyz");
        return answer();
    }
    // Leaves the record alone, as no entry in sCases() is for AAC.
    bool runAACSettings(CAACLCAudioCodecEncodingSettings&, const CAudioTrackMediaInfo&, bool) override
    {
        return answer();
    }
    bool runFLACSettings(CFLACAudioCodecEncodingSettings& settings) override
    {
        settings.mCompressionLevel = 8;
        // The level is stored as a number and also applied to the record. The expected data in
        // sCases() takes the same two steps, so both records give equal bytes.
        settings.applyCompressionLevel(8);
        return answer();
    }
    bool runVorbisSettings(SVorbisAudioCodecSettings& settings, const CAudioTrackMediaInfo&) override
    {
        settings.mQuality = 0.7F;
        return answer();
    }
    bool runLAMESettings(CLAMEAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo&) override
    {
        settings.mMethod = 0;
        return answer();
    }
};

// Installs the scripted windows for one scope. The interface pointer is shared by the whole
// program, so the destructor clears it, even when a test returns early; its body runs before
// mWindows is destroyed, so the pointer doesn't outlive its target.
struct SInstalledWindows {
    SInstalledWindows() { MediaFormatSettingsUI::setInterface(&mWindows); }
    ~SInstalledWindows() { MediaFormatSettingsUI::setInterface(nullptr); }
    SScriptedWindows mWindows;
};

// One settings procedure with the data it should leave behind. mIsCodec tells whether that data
// lives on the track or on the file; file types use codec ID 0.
struct SProcCase {
    const char* mName;
    Proc mProc;
    bool mIsCodec;
    UInt32 mCodecID;
    // The defaults' data, and the data after the scripted window's change.
    std::function<CData()> mDefaults;
    // Has to make the same change as the matching override in SScriptedWindows. If one is altered
    // without the other, the OK check in ModesOKAndCancel fails.
    std::function<CData()> mEdited;
};

std::vector<SProcCase> sCases()
{
    // Builds a case for the file types whose record has an extension choice and a custom text. The
    // closures copy make, because they are called long after this lambda has returned. Building a
    // record from empty data stands for its defaults.
    auto single = [](const char* name, Proc proc, auto make) {
        return SProcCase{name, proc, false, 0, [make] { return make(CData()).getData(); },
                         [make] {
                             auto settings = make(CData());
                             settings.mExtensionChoice = 1;
                             settings.mCustomExtension = CString("xyz");
                             return settings.getData();
                         }};
    };
    return {
            {"WAVE", sWAVEMediaFileSettingsProc, false, 0, [] { return CWAVEMediaFileSettings().getData(); },
             [] {
                 CWAVEMediaFileSettings settings;
                 settings.mExtensionIndex = 1;
                 return settings.getData();
             }},
            {"Broadcast WAVE", sBroadcastWAVEMediaFileSettingsProc, false, 0,
             [] { return CWAVEMediaFileSettings().getData(); },
             [] {
                 // Broadcast WAVE stores the same record type as WAVE; only the procedure differs.
                 CWAVEMediaFileSettings settings;
                 settings.mExtensionIndex = 1;
                 return settings.getData();
             }},
            {"AIFF", sAIFFMediaFileSettingsProc, false, 0, [] { return CAIFFMediaFileSettings().getData(); },
             [] {
                 CAIFFMediaFileSettings settings;
                 settings.mExtensionChoice = 1;
                 return settings.getData();
             }},
            {"MP3", sMP3MediaFileSettingsProc, false, 0, [] { return CMP3MediaFileSettings().getData(); },
             [] {
                 CMP3MediaFileSettings settings;
                 settings.mWriteID3v1Tag = false;
                 return settings.getData();
             }},
            single("MP4", sMP4MediaFileSettingsProc, [](const CData& data) { return CMP4MediaFileSettings(data); }),
            single("FLAC", sFLACMediaFileSettingsProc, [](const CData& data) { return CFLACMediaFileSettings(data); }),
            single("AU", sAUMediaFileSettingsProc, [](const CData& data) { return CAUMediaFileSettings(data); }),
            single("Ogg", sOggMediaFileSettingsProc, [](const CData& data) { return COggMediaFileSettings(data); }),
            single("SD2", sSD2MediaFileSettingsProc, [](const CData& data) { return CSD2MediaFileSettings(data); }),
            {"FLAC codec", sFLACAudioCodecSettingsProc, true, 'FLAC',
             [] { return sMakeFLACAudioCodecSettingsData(CFLACAudioCodecEncodingSettings()); },
             [] {
                 CFLACAudioCodecEncodingSettings settings;
                 settings.mCompressionLevel = 8;
                 settings.applyCompressionLevel(8);
                 return sMakeFLACAudioCodecSettingsData(settings);
             }},
            {"Vorbis", sVorbisAudioCodecSettingsProc, true, 'Vorb',
             [] { return CVorbisAudioCodec::sMakeSettingsData(SVorbisAudioCodecSettings()); },
             [] {
                 SVorbisAudioCodecSettings settings;
                 // Must be the same float literal as in runVorbisSettings, since the comparison is
                 // made on the serialized data.
                 settings.mQuality = 0.7F;
                 return CVorbisAudioCodec::sMakeSettingsData(settings);
             }},
            {"LAME", sLAMEAudioCodecSettingsProc, true, 'LAME',
             [] { return sMakeLAMEAudioCodecSettingsData(CLAMEAudioCodecEncodingSettings()); },
             [] {
                 CLAMEAudioCodecEncodingSettings settings;
                 settings.mMethod = 0;
                 return sMakeLAMEAudioCodecSettingsData(settings);
             }},
    };
}

// A file with one stereo 44.1 kHz track, the target a procedure writes to. mTrack is the pointer
// mFile handed out, so a copy of this object would still point at the first one's track.
struct SOutput {
    explicit SOutput(UInt32 codecID)
    {
        mTrack = mFile.addAudioTrackMediaInfo();
        mTrack->setCodecTypeID(codecID);
        mTrack->setSampleRate(44100.0F);
        mTrack->setChannels(2);
    }
    // File type settings are kept on the file and codec settings on its track; this and
    // setStored() choose the side in the same way, so one loop can test both kinds.
    CData stored(bool isCodec) const { return isCodec ? mTrack->getCodecSettings() : mFile.getFileSettings(); }
    void setStored(bool isCodec, const CData& data)
    {
        if (isCodec)
            mTrack->setCodecSettings(data);
        else
            mFile.setFileSettings(data);
    }
    // File and track are both passed whatever the kind of procedure, so callers need no branch.
    // The info struct lives only for this call.
    void run(Proc proc, SInt32 mode)
    {
        SMediaFormatSettingsUIInfo info{&mFile, mTrack};
        proc(&info, mode);
    }

    CFileMediaInfo mFile{nullptr};
    CAudioTrackMediaInfo* mTrack;
};

} // namespace

// Every run gets a new SOutput, so whatever is found stored afterwards came from that run alone.
// The order inside the loop matters, because the window count and the installed interface carry
// over from step to step.
TEST(MediaFormatSettingsUITests, ModesOKAndCancel)
{
    for (const SProcCase& testCase : sCases()) {
        SCOPED_TRACE(testCase.mName);
        // Made anew for each case, so the window count starts at zero and the answer at OK.
        SInstalledWindows windows;
        // Mode 0 and mode 2 without an interface store the defaults; mode 1 stores for file types only.
        for (SInt32 mode : {0, 1}) {
            SOutput output(testCase.mCodecID);
            output.run(testCase.mProc, mode);
            // With mode 1 a file type gives false and is compared with its defaults; a codec gives
            // true and its track must still hold the empty data it began with. With mode 0 both
            // kinds must hold defaults.
            bool storesNothing = testCase.mIsCodec && (mode == 1);
            EXPECT_EQ(output.stored(testCase.mIsCodec), storesNothing ? CData() : testCase.mDefaults()) << mode;
        }
        // Modes 0 and 1 must work without asking the user, even though an interface is installed.
        EXPECT_EQ(windows.mWindows.mShown, 0);
        SOutput ok(testCase.mCodecID);
        ok.run(testCase.mProc, 2);
        EXPECT_EQ(ok.stored(testCase.mIsCodec), testCase.mEdited());
        windows.mWindows.mAnswer = false;
        SOutput cancelled(testCase.mCodecID);
        cancelled.run(testCase.mProc, 2);
        // Cancel on a track or file with no settings still leaves valid defaults: neither empty
        // data nor the window's edit.
        EXPECT_EQ(cancelled.stored(testCase.mIsCodec), testCase.mDefaults());
        // One window for OK and one for Cancel. The count is checked before the interface is
        // removed.
        EXPECT_EQ(windows.mWindows.mShown, 2);
        // Takes the interface away early to test mode 2 without one; the destructor of windows
        // then merely sets null again.
        MediaFormatSettingsUI::setInterface(nullptr);
        SOutput alone(testCase.mCodecID);
        alone.run(testCase.mProc, 2);
        EXPECT_EQ(alone.stored(testCase.mIsCodec), testCase.mDefaults());
    }
}

TEST(MediaFormatSettingsUITests, DamagedDataGivesTheDefaultsInTheCurrentLayout)
{
    std::string longText(65536, 'x');
    // The last entry passes its length because a C string would end at the first zero byte,
    // leaving one byte of the four.
    std::vector<CData> damaged = {CData(), CData(UInt8(1)), CData(UInt8(0xFF)),
                                  CData("\xFF\x00\x00\x00", 4)};
    for (const SProcCase& testCase : sCases()) {
        SCOPED_TRACE(testCase.mName);
        for (const CData& data : damaged) {
            SOutput output(testCase.mCodecID);
            output.setStored(testCase.mIsCodec, data);
            // Mode 0 reads what is stored and writes it back, so unreadable data must be replaced
            // by defaults and not kept as it was.
            output.run(testCase.mProc, 0);
            EXPECT_EQ(output.stored(testCase.mIsCodec), testCase.mDefaults()) << data.getSize();
        }
    }
}

// Texts with path separators or non-ASCII UTF-8 must come back unchanged: the settings round trip
// neither cleans nor rejects them.
TEST(MediaFormatSettingsUITests, CustomTextsSurviveAsRead)
{
    for (const char* text : {"bwv", "../x", "a/b", "\xC3\xA9t\xC3\xA9"}) {
        CWAVEMediaFileSettings settings;
        settings.mExtensionIndex = CWAVEMediaFileSettings::kExtensionCustom;
        settings.mCustomExtension = CString(text);
        SOutput output(0);
        output.setStored(false, settings.getData());
        output.run(sWAVEMediaFileSettingsProc, 0);
        // Parses the stored data again and compares the text itself, so the check doesn't depend
        // on the record's byte layout.
        EXPECT_EQ(CWAVEMediaFileSettings(output.stored(false)).mCustomExtension, CString(text));
    }
}

// Seeded: every record's data cut and bit-flipped through every procedure (ASan and UBSan watch the reads).
TEST(MediaFormatSettingsUITests, FuzzedDataThroughEveryProcedure)
{
    // mt19937 gives the same sequence for the same seed, so a failing round can be repeated.
    // Adding or reordering cases changes which data each round picks.
    std::mt19937 random(74);
    std::vector<SProcCase> cases = sCases();
    for (int round = 0; round < 400; round++) {
        const SProcCase& source = cases[random() % cases.size()];
        // Starts from the edited data, which for the single() cases includes a custom text, so the
        // damage can also hit a string.
        CData data = sDamagedData(source.mEdited(), random);
        // The data goes to all the procedures, not just its own, so each also meets records of a
        // foreign layout.
        for (const SProcCase& testCase : cases) {
            SOutput output(testCase.mCodecID);
            output.setStored(testCase.mIsCodec, data);
            output.run(testCase.mProc, 0);
            // Damaged data may still parse, so no particular result is expected. What must hold is
            // stability: the data stored by the first pass, read and stored again, comes out
            // identical.
            SOutput again(testCase.mCodecID);
            again.setStored(testCase.mIsCodec, output.stored(testCase.mIsCodec));
            again.run(testCase.mProc, 0);
            EXPECT_EQ(again.stored(testCase.mIsCodec), output.stored(testCase.mIsCodec)) << testCase.mName;
        }
    }
}

TEST(MediaFormatSettingsUITests, TheRegistryCarriesTheProcedures)
{
    // Has to run before the lookups below, which depend on the registered types and codecs.
    sStartMediaFileRegistry();
    // Codes are four characters long, so short names are padded with spaces. 'FLAC' appears here
    // and among the codecs with different procedures; the two lists are looked up in separate
    // registries.
    const std::vector<std::pair<UInt32, Proc>> types = {
            {'WAVE', sWAVEMediaFileSettingsProc}, {'BWF ', sBroadcastWAVEMediaFileSettingsProc},
            {'AIFF', sAIFFMediaFileSettingsProc}, {'MP3 ', sMP3MediaFileSettingsProc},
            {'MP4 ', sMP4MediaFileSettingsProc},  {'FLAC', sFLACMediaFileSettingsProc},
            {'.snd', sAUMediaFileSettingsProc},   {'OGG ', sOggMediaFileSettingsProc},
            {'Sd2f', sSD2MediaFileSettingsProc}};
    for (const auto& [fileTypeID, proc] : types) {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(fileTypeID);
        // ASSERT and not EXPECT, because the next line dereferences the pointer and the test must
        // stop on null.
        ASSERT_NE(writeInfo, nullptr) << fileTypeID;
        EXPECT_EQ(writeInfo->mSettingsProc, proc) << fileTypeID;
    }
    const std::vector<std::pair<UInt32, Proc>> codecs = {{'FLAC', sFLACAudioCodecSettingsProc},
                                                         {'Vorb', sVorbisAudioCodecSettingsProc},
                                                         {'LAME', sLAMEAudioCodecSettingsProc}};
    for (const auto& [codecID, proc] : codecs) {
        // The created settings object belongs to the caller, so unique_ptr deletes it; writeInfo
        // above is only looked up and isn't deleted.
        std::unique_ptr<CAudioCodecEncodingSettings> settings(
                CAudioCodecRegistry::createAudioCodecEncodingSettings(codecID));
        ASSERT_NE(settings, nullptr) << codecID;
        EXPECT_EQ(settings->mSettingsProc, proc) << codecID;
    }
}
