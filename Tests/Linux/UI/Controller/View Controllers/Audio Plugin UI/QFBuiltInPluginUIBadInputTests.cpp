// Settings and files no user should hand the built-in interfaces, on real plug-ins: every value the interface
// cannot show stays as it is, in its copy and in the plug-in, and nothing crashes.

#include "Audio Plugin UI/QFDCOffsetAudioPluginUIViewController.h"
#include "Audio Plugin UI/QFGainAudioPluginUIViewController.h"
#include "Audio Plugin UI/QFInvertAudioPluginUIViewController.h"
#include "SWatermarkUIFixture.h"

#include "CAudioTrackMediaInfo.h"
#include "SettingsControlGroups.h"
#include "SLogRecorder.h"
#include "ValueSlider.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kManyChannels = 100000;

// Two values by turns, so that a value moved to another channel shows.
std::vector<Float32> sAlternating(UInt32 count, Float32 even, Float32 odd)
{
    std::vector<Float32> values;
    for (UInt32 index = 0; index < count; index++)
        values.push_back(((index % 2) == 0) ? even : odd);
    return values;
}

// The same number of values, the same from the index on.
bool sSameFrom(const std::vector<Float32>& values, const std::vector<Float32>& expected, size_t from)
{
    return (values.size() == expected.size()) &&
            std::equal(values.begin() + from, values.end(), expected.begin() + from);
}

// Rows for the first 64 channels only; the copy keeps every value, and moving the first row's slider to its
// minimum hands over that one change with all the other values.
template <typename TTraits> void sExpectChannelsPastTheRowsKept(Float32 even, Float32 odd)
{
    const std::vector<Float32> values = sAlternating(kManyChannels, even, odd);
    typename TTraits::TPlugin plugin(sChannelValueSettings<TTraits>(false, even, values));
    TBuiltInPluginEditor<typename TTraits::TPlugin, TQFChannelValueAudioPluginUIViewController<TTraits>> editor(plugin);
    ASSERT_EQ(editor.get().getChannelViews().size(), QFAudioPluginViewController::kMaxChannelViewsMade);
    EXPECT_TRUE(sSameFrom(sChannelValues<TTraits>(editor.get().getPluginSettings()), values, 0));

    QTest::keyClick(editor.get().getChannelViews()[0]->template findChild<ValueSlider*>(), Qt::Key_Home);
    const std::vector<Float32> handed = sChannelValues<TTraits>(plugin.getPluginSettings());
    ASSERT_EQ(handed.size(), values.size());
    const SQFChannelValueFormat& format = TTraits::format();
    EXPECT_FLOAT_EQ(handed[0], format.mValueFromSliderValue(format.mSliderMinValue));
    EXPECT_TRUE(sSameFrom(handed, values, 1));
}

TEST(QFBuiltInPluginUIBadInputTests, ChannelValuesPastTheRowsAreKept)
{
    struct SCase {
        const char* mKind;
        void (*mExpect)(Float32 even, Float32 odd);
        Float32 mEven;
        Float32 mOdd;
    };
    const SCase kCases[] = {
            {"gain", sExpectChannelsPastTheRowsKept<SQFGainAudioPluginUITraits>, 0.5F, 2.0F},
            {"DC offset", sExpectChannelsPastTheRowsKept<SQFDCOffsetAudioPluginUITraits>, 0.25F, -0.5F},
    };
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.mKind);
        testCase.mExpect(testCase.mEven, testCase.mOdd);
    }
}

bool sIsSame(Float32 value, Float32 expected)
{
    return (value == expected) || (std::isnan(value) && std::isnan(expected));
}

Float32 sFactorAt(double decibels)
{
    return CAudioTrackMediaInfo::sDecibelsToLevel(static_cast<Float32>(decibels), 1.0F);
}

// A gain the slider cannot show (not a finite number, or silence, which has no decibels) sits at the slider's nearer
// end, for the master and its row, and is handed on as it is with every other change: only the user's own change of
// it replaces it.
TEST(QFBuiltInPluginUIBadInputTests, GainsTheSliderCannotShowAreKeptUntilTheUserChangesThem)
{
    struct SCase {
        Float32 mGain;
        double mSliderValue;
        const char* mDecibels;
        // Moves the slider to its other end.
        Qt::Key mKey;
        double mMovedDecibels;
    };
    const SCase kCases[] = {
            {std::numeric_limits<Float32>::quiet_NaN(), -60.0, "-60.0", Qt::Key_End, 12.0},
            {std::numeric_limits<Float32>::infinity(), 12.0, "12.0", Qt::Key_Home, -60.0},
            {-std::numeric_limits<Float32>::infinity(), -60.0, "-60.0", Qt::Key_End, 12.0},
            {0.0F, -60.0, "-60.0", Qt::Key_End, 12.0},
    };
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.mGain);
        CQFGainAudioPlugin plugin(sChannelValueSettings<SQFGainAudioPluginUITraits>(
                false, testCase.mGain, {testCase.mGain, 0.5F}));
        TBuiltInPluginEditor<CQFGainAudioPlugin, QFGainAudioPluginUIViewController> editor(plugin);
        QFGainAudioPluginUIViewController& controller = editor.get();
        QWidget& firstRow = *controller.getChannelViews()[0];
        auto* firstSlider = firstRow.findChild<ValueSlider*>();
        EXPECT_EQ(controller.getAllChannelsControls().getSlider().getDoubleValue(), testCase.mSliderValue);
        EXPECT_EQ(firstSlider->getDoubleValue(), testCase.mSliderValue);
        EXPECT_EQ(firstRow.findChild<QLineEdit*>(QStringLiteral("dbValueTextField"))->text().toStdString(),
                  testCase.mDecibels);

        QTest::keyClick(controller.getChannelViews()[1]->findChild<ValueSlider*>(), Qt::Key_Home);
        CQFGainAudioPluginSettings handed = plugin.getPluginSettings();
        EXPECT_TRUE(sIsSame(handed.mMasterInfo.mGain, testCase.mGain));
        EXPECT_TRUE(sIsSame(handed.mChannelInfos[0]->mGain, testCase.mGain));
        EXPECT_FLOAT_EQ(handed.mChannelInfos[1]->mGain, sFactorAt(-60.0));

        QTest::keyClick(firstSlider, testCase.mKey);
        EXPECT_FLOAT_EQ(plugin.getPluginSettings().mChannelInfos[0]->mGain, sFactorAt(testCase.mMovedDecibels));
    }
}

// Every bit set, whatever the channel count: the boxes show the bits of their rows, and a box changes only its
// own bit.
TEST(QFBuiltInPluginUIBadInputTests, AnInvertBitmapOfAllOnesIsKept)
{
    constexpr UInt64 kAllOnes = ~UInt64(0);
    struct SCase {
        UInt16 mChannelCount;
        size_t mRows;
    };
    const SCase kCases[] = {{2, 2}, {64, 64}, {65535, 64}};
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.mChannelCount);
        CQFInvertAudioPluginSettings settings;
        settings.mChannelCount = testCase.mChannelCount;
        settings.mChannelBitmap = kAllOnes;
        CQFInvertAudioPlugin plugin(settings);
        TBuiltInPluginEditor<CQFInvertAudioPlugin, QFInvertAudioPluginUIViewController> editor(plugin);
        const std::vector<QFAudioPluginUIChannelView*>& rows = editor.get().getChannelViews();
        ASSERT_EQ(rows.size(), testCase.mRows);
        for (QFAudioPluginUIChannelView* row : rows)
            EXPECT_TRUE(static_cast<QFInvertAudioPluginUIChannelView*>(row)->getCheckBox().isChecked());

        QCheckBox& lastBox = static_cast<QFInvertAudioPluginUIChannelView*>(rows.back())->getCheckBox();
        sClick(&lastBox);
        EXPECT_EQ(plugin.getPluginSettings().mChannelBitmap, kAllOnes & ~(UInt64(1) << (testCase.mRows - 1)));
        sClick(&lastBox);
        EXPECT_EQ(plugin.getPluginSettings().mChannelBitmap, kAllOnes);
        EXPECT_EQ(plugin.getPluginSettings().mChannelCount, testCase.mChannelCount);
    }
}

using QFWatermarkAudioPluginUIBadInputTests = SWatermarkImportFixture;

// An imported sound's name as the settings hold it, even one no file system would give (bytes that are no UTF-8
// make the text the toolbox puts in their place): shown selected in the menu, and handed on unchanged with the
// next change.
TEST_F(QFWatermarkAudioPluginUIBadInputTests, OddSoundNamesAreShownAndKept)
{
    const char* const kNames[] = {"Line one\nLine two", "Bad \xFF\xFE name \xC3"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        CQFWatermarkAudioPluginSettings settings = sBuiltInWatermark(0);
        settings.mIsUsingBuiltIn = false;
        settings.mSoundName = CString(name);
        QFWatermarkAudioPluginUIViewController& viewController = openEditor(settings);
        PopUpButton& button = *viewController.getWatermarkPopUpButton();
        EXPECT_EQ(button.getPopUpMenu().actions().size(), 8);
        EXPECT_FALSE(sSelectedTitle(button).isEmpty());
        EXPECT_EQ(sSelectedTitle(button), SettingsControls::toQString(settings.mSoundName));

        QTest::keyClick(viewController.getLevelSlider(), Qt::Key_Home);
        const CQFWatermarkAudioPluginSettings handed = viewController.plugin().getPluginSettings();
        EXPECT_TRUE(handed.mSoundName.equals(settings.mSoundName, 0));
        EXPECT_FALSE(handed.mIsUsingBuiltIn);
        EXPECT_EQ(handed.mLevel, 0.0f);
    }
}

std::string sEmptyFile(const STemporaryFolder& folder)
{
    std::string path = folder.mPath + "/Empty.wav";
    sWriteFile(path, std::string());
    return path;
}

std::string sTruncatedFile(const STemporaryFolder& folder)
{
    std::string path = folder.mPath + "/Truncated.wav";
    std::string bytes = sWAVEBytes();
    sWriteFile(path, bytes.substr(0, bytes.size() / 2));
    return path;
}

// Two gigabytes of zeros that take no room on the disk: no reader may go through the whole of it to say it is not
// its kind.
std::string sSparseFile(const STemporaryFolder& folder)
{
    std::string path = folder.mPath + "/Sparse.wav";
    int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(::ftruncate(descriptor, off_t(2) << 30), 0);
    ::close(descriptor);
    return path;
}

std::string sFolder(const STemporaryFolder& folder)
{
    return folder.make("Folder.wav");
}

// A file chosen in the import panel: one that cannot be loaded gives one error naming it and leaves the settings
// as they were, so that a preset saved afterwards holds the previous sound; one that loads is taken.
TEST_F(QFWatermarkAudioPluginUIBadInputTests, ImportedFilesThatAreNoSoundKeepThePreviousSettings)
{
    struct SCase {
        const char* mName;
        std::string (*mMake)(const STemporaryFolder& folder);
        bool mLoads;
    };
    const SCase kCases[] = {
            {"Empty.wav", sEmptyFile, false},
            {"Truncated.wav", sTruncatedFile, true},
            {"Sparse.wav", sSparseFile, false},
            {"Folder.wav", sFolder, false},
    };
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.mName);
        QFWatermarkAudioPluginUIViewController& viewController = openEditor(sBuiltInWatermark(3));
        CQFWatermarkAudioPlugin& plugin = viewController.plugin();
        const CDictionaryX before = plugin.getSettings();
        mPanels.scriptOK(testCase.mMake(mFolder));
        SLogRecorder log;
        importScripted(viewController);

        PopUpButton& button = *viewController.getWatermarkPopUpButton();
        if (testCase.mLoads) {
            EXPECT_TRUE(SLogRecorder::getErrors().empty());
            EXPECT_EQ(sSelectedTitle(button), QString::fromLatin1(testCase.mName));
            EXPECT_FALSE(plugin.getPluginSettings().mIsUsingBuiltIn);
            continue;
        }
        EXPECT_EQ(SLogRecorder::getErrors().size(), 1U);
        EXPECT_EQ(SLogRecorder::countErrors(testCase.mName), 1U);
        EXPECT_EQ(sSelectedTitle(button), QStringLiteral("Synth"));
        const CQFWatermarkAudioPluginSettings preset(plugin.getSettings());
        EXPECT_TRUE(plugin.getSettings() == before);
        EXPECT_TRUE(preset.mIsUsingBuiltIn);
        EXPECT_TRUE(preset.mSoundName.equals(CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(3), 0));
        EXPECT_TRUE(preset.mAudioData == sBuiltInWatermark(3).mAudioData);
    }
}

} // namespace
