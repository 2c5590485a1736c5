/*
 * Tests the chooser for file type, codec, bit depth, sample rate and channels against made-up
 * formats whose settings procedures log their calls. SChooserHost holds the controls and a media
 * info; choosing an item writes to the info's track, may let the codec correct it, refills the
 * menus and tells the listener. The tests compare the menus, the track, the logged calls and the
 * number of changes. The codec's permission flags live in a registry shared by all tests, so tests
 * that alter them go through SFlagScope, and the call log is cleared where earlier calls would
 * count.
 */
#include "CDictionaryX.h"
#include "FatalPathExpectations.h"
#include "SChooserHost.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

using SCall = SChooserRecords::SCall;

// Runs the start-up first, because the look-ups need a filled registry. Both IDs must be
// registered, as the results are dereferenced unchecked. What comes back is the registry's own
// record, not a copy, so writing to it changes what later choosers offer.
CAudioCodecEncodingSettings& sCodec(UInt32 fileTypeID, UInt32 codecID)
{
    CMediaStartUp::run();
    return *CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(
            *CMediaFileRegistry::getWriteFileInfoForID(fileTypeID), codecID);
}

// The pulled rates sit in submenus, so the search has to reach into them. The submenus' own items
// carry tag 0 like the unchanged item, and the expectations below rely on their not being taken
// for it.
bool sHasTag(const PopUpButton& button, int tag)
{
    return SChooserHost::sFindTag(button.getPopUpMenu(), tag) != nullptr;
}

// The fake codec's flags, put back after the test.
struct SFlagScope {
    // Saves the flags on construction, before the test writes any. The destructor puts them back
    // on every way out of the test, including a failed assertion that returns early.
    explicit SFlagScope(CAudioCodecEncodingSettings& settings) : mSettings(settings), mSaved(sRead(settings)) {}
    ~SFlagScope() { sWrite(mSettings, mSaved); }

    // The order of this list is a contract: sWrite() and the bit numbers in the permissions test
    // use the same positions.
    static std::vector<bool> sRead(const CAudioCodecEncodingSettings& settings)
    {
        return {settings.mAllowsUnchangedSampleRate, settings.mAllowsOtherSampleRate,
                settings.mAllowsPullUpPullDownSampleRates, settings.mAllowsHighSampleRates,
                settings.mAllowsUnchangedBits, settings.mAllowsUnchangedChannels};
    }
    // Takes six flags in the order of sRead(); a shorter list would be read past its end.
    static void sWrite(CAudioCodecEncodingSettings& settings, const std::vector<bool>& flags)
    {
        settings.mAllowsUnchangedSampleRate = flags[0];
        settings.mAllowsOtherSampleRate = flags[1];
        settings.mAllowsPullUpPullDownSampleRates = flags[2];
        settings.mAllowsHighSampleRates = flags[3];
        settings.mAllowsUnchangedBits = flags[4];
        settings.mAllowsUnchangedChannels = flags[5];
    }

    // Refers to the registry's record, so the changes reach the helper without being passed to it.
    CAudioCodecEncodingSettings& mSettings;
    std::vector<bool> mSaved;
};

} // namespace

TEST(MediaFileFormatUIHelperTests, PermissionsOfCallerAndCodecBothOfferTheSpecialItems)
{
    SFlagScope scope(sCodec('TFMA', 'TFK1'));
    // Caller's four permissions (bits, rate, pull, channels) and the codec's six flags (unchanged rate, other,
    // pull, high, unchanged bits, unchanged channels).
    for (int caller = 0; caller < 16; caller++) {
        // 16 times 64 combinations. With caller 4 and codec 4 both allow pulling and nothing else,
        // so 44056 is offered but 88112 is not; that one also needs the high-rate flag, as in
        // codec 12.
        for (int codec = 0; codec < 64; codec += 1) {
            std::vector<bool> flags;
            for (int bit = 0; bit < 6; bit++)
                flags.push_back((codec & (1 << bit)) != 0);
            // Has to come before the set-up, which fills the menus from the flags.
            SFlagScope::sWrite(scope.mSettings, flags);
            bool bits = (caller & 1) != 0, rate = (caller & 2) != 0, pull = (caller & 4) != 0,
                 channels = (caller & 8) != 0;
            SChooserHost host;
            host.mInfo = SChooserHost::sMakeInfo('TFMA', 'TFK1');
            host.mHelper.setupWithFileMediaInfo(host.mInfo.get(), bits, rate, pull, channels);
            SCOPED_TRACE(testing::Message() << "caller " << caller << " codec " << codec);
            EXPECT_EQ(sHasTag(*host.mBits, 0), bits && flags[4]);
            EXPECT_EQ(sHasTag(*host.mRate, 0), rate && flags[0]);
            EXPECT_EQ(sHasTag(*host.mChannels, 0), channels && flags[5]);
            EXPECT_EQ(sHasTag(*host.mRate, -1), pull && flags[2]);
            EXPECT_EQ(sHasTag(*host.mRate, 44056), pull && flags[2]);
            EXPECT_EQ(sHasTag(*host.mRate, 88112), pull && flags[2] && flags[3]);
            // Entering another rate is up to the codec alone; no caller permission takes part.
            EXPECT_EQ(sHasTag(*host.mRate, MediaFileFormatUIHelper::kOtherSampleRateTag), flags[1]);
        }
    }
}

TEST(MediaFileFormatUIHelperTests, FillOrderAndSelections)
{
    SChooserHost host;
    host.setUp('TFMA', 'TFK1', 48000.0F, 24, 1);
    EXPECT_EQ(host.mHelper.getCurrentFileInfo()->mFileTypeID, (UInt32) 'TFMA');
    EXPECT_EQ(host.mFileType->text(), "Test Format A");
    EXPECT_EQ(host.mCodec->text(), "Fake Every Flag");
    EXPECT_TRUE(host.mFileTypeSettings->isEnabled());
    EXPECT_TRUE(host.mCodecSettings->isEnabled());
    EXPECT_EQ(SChooserHost::sSelectedTag(*host.mBits), 24);
    EXPECT_EQ(SChooserHost::sSelectedTag(*host.mRate), 48000);
    EXPECT_EQ(SChooserHost::sSelectedTag(*host.mChannels), 1);
    // Bits: unchanged first, then the list; rates: unchanged, the list, the two pulled submenus, other.
    std::vector<int> rateTags;
    // Goes through the top level alone, so the pulled rates themselves do not appear in the list.
    for (QAction* item : host.mRate->getPopUpMenu().actions())
        rateTags.push_back(NSMenuItemAdditions::getTag(*item));
    // The first 0 is the unchanged item, the two after 96000 are the submenus, and -50 is the item
    // for another rate.
    EXPECT_EQ(rateTags, (std::vector<int>{0, 44100, 48000, 96000, 0, 0, -50}));
    std::vector<int> bitTags;
    for (QAction* item : host.mBits->getPopUpMenu().actions())
        bitTags.push_back(NSMenuItemAdditions::getTag(*item));
    EXPECT_EQ(bitTags, (std::vector<int>{0, 16, 24}));
    // The matching codec ran on its current settings, without a window.
    ASSERT_EQ(SChooserRecords::sCalls.size(), 1U);
    EXPECT_TRUE(SChooserRecords::sCalls[0].mIsCodec);
    EXPECT_EQ(SChooserRecords::sCalls[0].mMode, SMediaFormatSettingsUIInfo::kModeStore);
    // The file type C writes nothing: its item is there, disabled.
    QAction* typeC = SChooserHost::sFindTitle(*host.mFileType, "Test Format C");
    ASSERT_NE(typeC, nullptr);
    EXPECT_FALSE(typeC->isEnabled());
    EXPECT_EQ(host.mChanges, 0);
}

TEST(MediaFileFormatUIHelperTests, Fallbacks)
{
    // Input on top, expected result below. A null mShownType marks a type that cannot be written;
    // that row is checked against the registry's first type, and its remaining expected values are
    // not used.
    struct SCase {
        UInt32 mFileTypeID;
        UInt32 mCodecID;
        Float32 mRate;
        UInt8 mBits;
        UInt16 mChannels;
        bool mAllowAll;
        const char* mShownType;
        UInt32 mCodecWritten;
        int mRateTag;
        Float32 mRateWritten;
        UInt8 mBitsWritten;
        UInt16 mChannelsWritten;
    };
    const std::vector<SCase> cases = {
            // An unwritable type shows the first, keeps its ID, and writes that type's default codec.
            {'XXXX', 'XXXX', 44100.0F, 16, 2, true, nullptr, 0, 44100, 44100.0F, 16, 2},
            // Type B does not offer an unknown codec: its default, 'TFK2', with no other rates.
            {'TFMB', 'XXXX', 22050.0F, 12, 5, true, "Test Format B", 'TFK2', 44100, 44100.0F, 8, 1},
            // Unlisted with other rates: -50, the rate kept; unlisted bits and channels: the unchanged item.
            {'TFMA', 'TFK1', 22050.0F, 12, 5, true, "Test Format A", 'TFK1', -50, 22050.0F, 0, 0},
            // Unchanged values the caller refuses take the first listed values, the rate unless other is allowed.
            {'TFMA', 'TFK1', 0.0F, 0, 0, false, "Test Format A", 'TFK1', -50, 0.0F, 16, 1},
            {'TFMA', 'TFK2', 0.0F, 0, 0, true, "Test Format A", 'TFK2', 44100, 44100.0F, 8, 1},
    };
    for (const SCase& testCase : cases) {
        // testing::Message prints a null string as "(null)", so the row without a shown type can
        // use the same trace.
        SCOPED_TRACE(testing::Message() << testCase.mShownType << " " << testCase.mRate);
        SChooserHost host;
        host.setUp(testCase.mFileTypeID, testCase.mCodecID, testCase.mRate, testCase.mBits, testCase.mChannels,
                   testCase.mAllowAll);
        // The requested ID stays in the info, even when the pop-up has to show another type.
        EXPECT_EQ(host.mInfo->getFileTypeID(), testCase.mFileTypeID);
        if (testCase.mShownType == nullptr) {
            CMediaFileWriteInfo* first = CMediaFileRegistry::getWriteFileInfoAtIndex(0);
            EXPECT_EQ(host.mHelper.getCurrentFileInfo(), first);
            EXPECT_EQ(host.mFileType->getSelectedItem(), host.mFileType->getPopUpMenu().actions().first());
            EXPECT_EQ(host.track().getCodecTypeID(),
                      CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(*first)->mCodecID);
            continue;
        }
        EXPECT_EQ(host.mFileType->text(), testCase.mShownType);
        EXPECT_EQ(host.track().getCodecTypeID(), testCase.mCodecWritten);
        EXPECT_EQ(SChooserHost::sSelectedTag(*host.mRate), testCase.mRateTag);
        EXPECT_EQ(host.track().getSampleRate(false), testCase.mRateWritten);
        EXPECT_EQ(host.track().getBitDepth(), testCase.mBitsWritten);
        EXPECT_EQ(host.track().getChannels(), testCase.mChannelsWritten);
    }
}

TEST(MediaFileFormatUIHelperTests, ChangesOfTypeAndCodec)
{
    SChooserHost host;
    host.setUp('TFMA', 'TFK1');
    // Marks the codec settings, so that the check after the change of type can tell defaults from
    // data left behind.
    host.track().setCodecSettings(CData("edited", 6));
    // The set-up has already logged a call; without this the check for an empty log would fail.
    SChooserRecords::sCalls.clear();

    // The selected type again: nothing.
    host.chooseTitle(*host.mFileType, "Test Format A");
    EXPECT_EQ(host.mChanges, 0);
    EXPECT_TRUE(SChooserRecords::sCalls.empty());

    // Type B offers the codec too: kept, at its defaults; B has no settings window.
    host.chooseTitle(*host.mFileType, "Test Format B");
    EXPECT_EQ(host.mChanges, 1);
    EXPECT_EQ(host.mInfo->getFileTypeID(), (UInt32) 'TFMB');
    EXPECT_EQ(host.track().getCodecTypeID(), (UInt32) 'TFK1');
    EXPECT_EQ(host.track().getCodecSettings(), SChooserRecords::sDefaultBytes(true));
    EXPECT_EQ(host.mInfo->getFileSettings().getSize(), 0U);
    EXPECT_FALSE(host.mFileTypeSettings->isEnabled());
    EXPECT_EQ(host.mCodec->text(), "Fake Every Flag");

    // Back to A: its settings procedure stores its defaults on empty data.
    host.chooseTitle(*host.mFileType, "Test Format A");
    EXPECT_EQ(host.mInfo->getFileSettings(), SChooserRecords::sDefaultBytes(false));
    EXPECT_TRUE(host.mFileTypeSettings->isEnabled());

    // The codec: the same one sends nothing, the other refills without unchanged items.
    host.chooseTitle(*host.mCodec, "Fake Every Flag");
    // Still 2, from the two changes of type: choosing the current codec again adds nothing.
    EXPECT_EQ(host.mChanges, 2);
    host.chooseTitle(*host.mCodec, "Fake No Flag");
    EXPECT_EQ(host.mChanges, 3);
    EXPECT_EQ(host.track().getCodecTypeID(), (UInt32) 'TFK2');
    EXPECT_FALSE(host.mCodecSettings->isEnabled());
    EXPECT_FALSE(sHasTag(*host.mBits, 0));
    EXPECT_FALSE(sHasTag(*host.mRate, -50));
}

TEST(MediaFileFormatUIHelperTests, TheCodecsCorrectionIsShown)
{
    SChooserHost host;
    host.setUp('TFMA', 'TFK2');
    // The codec does not accept 96000 and settles on 48000. Track, selection and title must all
    // show the corrected rate, and the correction must not count as a second change.
    host.chooseTag(*host.mRate, 96000);
    EXPECT_EQ(host.track().getSampleRate(false), 48000.0F);
    EXPECT_EQ(SChooserHost::sSelectedTag(*host.mRate), 48000);
    EXPECT_EQ(host.mRate->text(), "48.000 kHz");
    EXPECT_EQ(host.mChanges, 1);

    host.chooseTag(*host.mBits, 8);
    host.chooseTag(*host.mChannels, 1);
    EXPECT_EQ(host.track().getBitDepth(), 8);
    EXPECT_EQ(host.track().getChannels(), 1);
    EXPECT_EQ(host.mChanges, 3);
}

TEST(MediaFileFormatUIHelperTests, TheNoteOfPulledRates)
{
    // Four groups of six: 44100 and 48000 times 0.96, 0.999 and 1.001 and divided by 0.96, rounded
    // to whole hertz and then doubled and quadrupled. For example, 44100 * 0.999 is 44055.9,
    // giving 44056, 88112 and 176224.
    const std::vector<int> pulled = {42336, 46080, 84672, 92160, 169344, 184320, 44056, 47952, 88112, 95904,
                                     176224, 191808, 44144, 48048, 88288, 96096, 176576, 192192, 45938, 50000,
                                     91876, 100000, 183752, 200000};
    for (int rate : pulled) {
        SChooserHost host;
        host.setUp('TFMA', 'TFK1', static_cast<Float32>(rate));
        EXPECT_EQ(host.mNote->text().toStdString(),
                  CAudioTrackMediaInfo::sGetSampleRateAsString(true, static_cast<Float32>(rate)).getCString().getBytes())
                << rate;
        // Every one sits in a submenu: its parent is the one selected.
        ASSERT_NE(host.mRate->getSelectedItem(), nullptr);
        EXPECT_NE(host.mRate->getSelectedItem()->menu(), nullptr) << rate;
    }

    SChooserHost host;
    host.setUp('TFMA', 'TFK1');
    host.chooseTag(*host.mRate, 44056);
    EXPECT_EQ(host.mNote->text(), "44.056 kHz");
    EXPECT_EQ(host.mRate->text(), "Pull Down");
    EXPECT_EQ(host.track().getSampleRate(false), 44056.0F);
    // This item has no fixed rate, as the result depends on the source, so the note explains it in
    // words instead of showing a number.
    host.chooseTag(*host.mRate, -3);
    EXPECT_EQ(host.mNote->text(), "Adjusts the source's rate");
    EXPECT_EQ(host.mRate->text(), "Pull Up");
    // Going back to a listed rate has to clear the note left by the pulled one.
    host.chooseTag(*host.mRate, 44100);
    EXPECT_EQ(host.mNote->text(), "");
    host.chooseTag(*host.mRate, 0);
    EXPECT_EQ(host.mNote->text(), "");
    EXPECT_EQ(host.mChanges, 4);
}

TEST(MediaFileFormatUIHelperTests, TheOtherRateSheet)
{
    // mHigh sets the codec's high-rate flag, which decides on 65536: refused without it, accepted
    // with it, while 65535 passes either way. Spaces around a number are ignored, but a fraction
    // or trailing letters are refused. 99999999999 fails even with high rates, being beyond 32
    // bits.
    struct SCase {
        const char* mText;
        bool mHigh;
        bool mAccepted;
    };
    const std::vector<SCase> cases = {
            {"0", false, false},      {"-5", false, false},     {"abc", false, false},  {"65536", false, false},
            {"65536", true, true},    {"65535", false, true},   {" 22050 ", false, true}, {"48000abc", false, false},
            {"44100.5", false, false}, {"", false, false},      {"99999999999", true, false},
    };
    SFlagScope scope(sCodec('TFMA', 'TFK1'));
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mText);
        // Written anew for each row, ahead of the set-up; the scope outside the loop restores the
        // original flag once.
        scope.mSettings.mAllowsHighSampleRates = testCase.mHigh;
        SChooserHost host;
        host.setUp('TFMA', 'TFK1');
        host.mWindow.show();
        host.chooseTag(*host.mRate, MediaFileFormatUIHelper::kOtherSampleRateTag);
        QDialog* sheet = host.mHelper.getSampleRateOtherSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->parentWidget(), &host.mWindow);
        // The sheet starts with the track's present rate.
        EXPECT_EQ(host.mHelper.getSampleRateOtherSampleRateTextField()->text(), "44100");
        host.mHelper.getSampleRateOtherSampleRateTextField()->setText(testCase.mText);
        EXPECT_EQ(host.mHelper.getSampleRateOtherOKButton()->isEnabled(), testCase.mAccepted);
        // The message shows exactly while the text is refused, the reverse of the OK button.
        // isHidden() asks about the field's own state, whatever its parents do.
        EXPECT_EQ(host.mHelper.getSampleRateOtherMessageTextField()->isHidden(), testCase.mAccepted);
        if (testCase.mAccepted) {
            host.mHelper.getSampleRateOtherOKButton()->click();
            EXPECT_EQ(host.track().getSampleRate(false), QString(testCase.mText).trimmed().toFloat());
            EXPECT_EQ(host.mChanges, 1);
            // The value of QDialog::Accepted.
            EXPECT_EQ(sheet->result(), 1);
        } else {
            sheet->findChild<QPushButton*>("sampleRateOtherCancelButton")->click();
            EXPECT_EQ(host.track().getSampleRate(false), 44100.0F);
            // Choosing the item had moved the selection to it, so cancelling must move it back to
            // the rate still in use.
            EXPECT_EQ(SChooserHost::sSelectedTag(*host.mRate), 44100);
            EXPECT_EQ(host.mChanges, 0);
        }
        EXPECT_FALSE(sheet->isVisible());
    }
}

TEST(MediaFileFormatUIHelperTests, AnOtherRateTheCodecListsSelectsItsItem)
{
    SChooserHost host;
    host.setUp('TFMA', 'TFK1');
    host.mWindow.show();
    host.chooseTag(*host.mRate, MediaFileFormatUIHelper::kOtherSampleRateTag);
    host.mHelper.getSampleRateOtherSampleRateTextField()->setText("96000");
    host.mHelper.getSampleRateOtherOKButton()->click();
    // A typed rate that the menu lists selects its own item and needs no note; 12345 below is not
    // listed, so it stays with the item for another rate and is spelled out beside it.
    EXPECT_EQ(SChooserHost::sSelectedTag(*host.mRate), 96000);
    EXPECT_EQ(host.mNote->text(), "");
    host.chooseTag(*host.mRate, MediaFileFormatUIHelper::kOtherSampleRateTag);
    host.mHelper.getSampleRateOtherSampleRateTextField()->setText("12345");
    host.mHelper.getSampleRateOtherOKButton()->click();
    EXPECT_EQ(SChooserHost::sSelectedTag(*host.mRate), MediaFileFormatUIHelper::kOtherSampleRateTag);
    EXPECT_EQ(host.mNote->text(), "12.345 kHz");
    // Escape cancels as the button does.
    host.chooseTag(*host.mRate, MediaFileFormatUIHelper::kOtherSampleRateTag);
    // QDialog answers the Escape key by calling reject().
    host.mHelper.getSampleRateOtherSheet()->reject();
    EXPECT_EQ(host.track().getSampleRate(false), 12345.0F);
    // Two accepted rates; the cancelled sheet adds nothing.
    EXPECT_EQ(host.mChanges, 2);
}

TEST(MediaFileFormatUIHelperTests, SettingsWindowsTellTheListenerEvenOnCancel)
{
    SChooserHost host;
    host.setUp('TFMA', 'TFK1');
    // Drops the call made by the set-up, so the two entries below come from the two clicks.
    SChooserRecords::sCalls.clear();
    host.mFileTypeSettings->click();
    host.mCodecSettings->click();
    ASSERT_EQ(SChooserRecords::sCalls.size(), 2U);
    EXPECT_FALSE(SChooserRecords::sCalls[0].mIsCodec);
    EXPECT_EQ(SChooserRecords::sCalls[0].mMode, SMediaFormatSettingsUIInfo::kModeShowWindow);
    EXPECT_TRUE(SChooserRecords::sCalls[1].mIsCodec);
    EXPECT_EQ(SChooserRecords::sCalls[1].mMode, SMediaFormatSettingsUIInfo::kModeShowWindow);
    // The set-up had already stored the codec's defaults, so its window opens on existing data.
    EXPECT_FALSE(SChooserRecords::sCalls[1].mWasEmpty);
    EXPECT_EQ(host.mChanges, 2);
}

TEST(MediaFileFormatUIHelperTests, AbsentOutletsAndRefills)
{
    // Only the rate bound, as the forced-rate sheet binds it.
    SChooserHost host;
    // A second helper with a single outlet: everything it does for the other controls must cope
    // with their absence.
    MediaFileFormatUIHelper helper;
    helper.setSampleRatePopUpButton(host.mRate);
    auto info = SChooserHost::sMakeInfo('TFMA', 'XXXX', 47952.0F);
    helper.setupWithFileMediaInfo(info.get(), false, false, true, false);
    // The unknown codec is replaced by the type's default although no codec pop-up is bound, so
    // the track is corrected whether or not a control shows it.
    EXPECT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), (UInt32) 'TFK1');
    EXPECT_EQ(host.mRate->text(), "Pull Down");
    EXPECT_FALSE(sHasTag(*host.mRate, 0));
    // The caller's own change refills, silently.
    info->getAudioTrackMediaInfoAtIndex(0)->setSampleRate(48000.0F);
    helper.informFileMediaInfoChanged();
    EXPECT_EQ(host.mRate->text(), "48.000 kHz");
    EXPECT_EQ(host.mChanges, 0);
    EXPECT_EQ(helper.getUISettings().getCount(), 0U);
}

TEST(MediaFileFormatUIHelperDeathTests, ProgrammingErrorsTakeTheFatalPath)
{
    // The last argument names the function expected in the failure, which tells where the error
    // was caught.
    EXPECT_FATAL_IN(
            {
                MediaFileFormatUIHelper helper;
                helper.setupWithFileMediaInfo(nullptr, true, true, true, true);
            },
            "setupWithFileMediaInfo");
    // The chooser works on exactly one audio track, so none and two both fail. The name differs
    // from the null case: the set-up gets past its own check and the count is caught in the refill
    // it calls.
    for (UInt32 tracks : {0U, 2U}) {
        EXPECT_FATAL_IN(
                {
                    CMediaStartUp::run();
                    CFileMediaInfo info(nullptr);
                    for (UInt32 track = 0; track < tracks; track++)
                        info.addAudioTrackMediaInfo();
                    MediaFileFormatUIHelper helper;
                    helper.setupWithFileMediaInfo(&info, true, true, true, true);
                },
                "informFileMediaInfoChanged");
    }
}
