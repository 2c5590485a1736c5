#include "Audio Plugin UI/QFInsertSilenceAudioPluginUIViewController.h"

#include "Audio Plugins/AudioPluginSettingsWindowController.h"
#include "CAudioPluginRegistry.h"
#include "CMediaAssetArray.h"
#include "PopUpButton.h"
#include "SBuiltInPluginUIFixture.h"
#include "SLogRecorder.h"
#include "SUIFixtures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

using InsertSilenceUITest =
        TBuiltInPluginUIFixture<CQFInsertSilenceAudioPlugin, QFInsertSilenceAudioPluginUIViewController>;

CQFInsertSilenceAudioPluginSettings sSettings(UInt32 options)
{
    CQFInsertSilenceAudioPluginSettings settings;
    settings.mOptions = options;
    settings.mStart = CTimeInfo(3.0f);
    return settings;
}

// The location bits and the matrix row go both ways; the bits above them are never touched.
TEST_F(InsertSilenceUITest, RowsFollowTheLocationBitsAndKeepTheOthers)
{
    struct SCase {
        UInt32 mOptions;
        int mShownRow;
        int mChosenRow;
        UInt32 mHandedOptions;
    };
    const SCase cases[] = {
            {0x31, 0, 1, 0x32},
            {0x32, 1, 2, 0x33},
            {0x33, 2, 0, 0x31},
            {0x12, 1, 1, 0x12},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mOptions);
        QFInsertSilenceAudioPluginUIViewController& viewController = openEditor(sSettings(testCase.mOptions));
        EXPECT_EQ(viewController.getLocationMatrix().indexOfSelectedButton(), testCase.mShownRow);
        sClick(viewController.getLocationButton(testCase.mChosenRow));
        EXPECT_EQ(viewController.plugin().getPluginSettings().mOptions, testCase.mHandedOptions);
        EXPECT_EQ(viewController.getLocationMatrix().indexOfSelectedButton(), testCase.mChosenRow);
    }
}

// A location outside 1 to 3 leaves the matrix as it was and disables the start.
TEST_F(InsertSilenceUITest, AnUnknownLocationLeavesTheMatrixUnchanged)
{
    QFInsertSilenceAudioPluginUIViewController& viewController = openEditor(sSettings(0x30));
    EXPECT_EQ(viewController.getLocationMatrix().indexOfSelectedButton(), 3);
    EXPECT_FALSE(viewController.getStartTextField()->isEnabled());
}

// The start is enabled only at its own location, and shows the start time while disabled too.
TEST_F(InsertSilenceUITest, TheStartIsEnabledOnlyAtTheStartLocation)
{
    QFInsertSilenceAudioPluginUIViewController& viewController = openEditor(sSettings(1));
    const QString start = getTimeText(CTimeInfo(3.0f));
    for (int row : {1, 0, 2, 1}) {
        SCOPED_TRACE(row);
        sClick(viewController.getLocationButton(row));
        EXPECT_EQ(viewController.getStartTextField()->isEnabled(), row == 1);
        EXPECT_EQ(viewController.getStartTitleTextField()->isEnabled(), row == 1);
        EXPECT_EQ(viewController.getStartTextField()->text(), start);
        EXPECT_EQ(viewController.plugin().getPluginSettings().mStart, CTimeInfo(3.0f));
    }
}

// Times kept in samples take the rate of the audio being set up for, in the copy only; a rate not above 0 (an
// asset without a file) leaves them as stored.
TEST_F(InsertSilenceUITest, SetupGivesTheTimesTheAudiosRate)
{
    struct SCase {
        Float32 mRate;
        UInt64 mSamples;
        Float32 mKeptRate;
    };
    const SCase cases[] = {{48000.0f, 48000, 48000.0f}, {-40.0f, 44100, 44100.0f}, {0.0f, 44100, 44100.0f}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mRate);
        CQFInsertSilenceAudioPluginSettings settings;
        settings.mDuration = CTimeInfo::samples(44100, 44100.0f);
        settings.mStart = CTimeInfo::samples(22050, 44100.0f);
        QFInsertSilenceAudioPluginUIViewController& viewController = openEditor(settings, testCase.mRate);
        const CQFInsertSilenceAudioPluginSettings& copy = viewController.getPluginSettings();
        EXPECT_EQ(copy.mDuration.getSampleCount(), testCase.mSamples);
        EXPECT_EQ(copy.mDuration.getSampleRate(), testCase.mKeptRate);
        EXPECT_EQ(copy.mStart.getSampleCount(), testCase.mSamples / 2);
        EXPECT_EQ(viewController.plugin().getPluginSettings().mDuration.getSampleCount(), 44100U);
    }
}

// Typed times are parsed in the window's format, handed over and shown again in the normal form; a text with too
// many fields gives 0 seconds and one logged error.
TEST_F(InsertSilenceUITest, TypedTimesAreReadInTheTimeFormat)
{
    struct SCase {
        const char* mText;
        Float32 mSeconds;
        size_t mErrors;
    };
    const SCase cases[] = {{"0:01:30", 90.0f, 0}, {"1:2:3:4:5", 0.0f, 1}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mText);
        QFInsertSilenceAudioPluginUIViewController& viewController = openEditor(sSettings(2));
        for (QLineEdit* field : {viewController.getDurationTextField(), viewController.getStartTextField()}) {
            SLogRecorder log;
            sEnter(*field, testCase.mText);
            EXPECT_EQ(SLogRecorder::getErrors().size(), testCase.mErrors);
            EXPECT_EQ(field->text(), getTimeText(CTimeInfo(testCase.mSeconds)));
        }
        const CQFInsertSilenceAudioPluginSettings handed = viewController.plugin().getPluginSettings();
        EXPECT_FLOAT_EQ(handed.mDuration.getSecondCount(), testCase.mSeconds);
        EXPECT_FLOAT_EQ(handed.mStart.getSecondCount(), testCase.mSeconds);
    }
}

// Settings the plug-in is given (a preset) are shown again; closing takes the controller away.
TEST_F(InsertSilenceUITest, PushedSettingsAreShownAndClosingRemovesTheController)
{
    QFInsertSilenceAudioPluginUIViewController& viewController = openEditor(sSettings(1));
    CQFInsertSilenceAudioPlugin& plugin = viewController.plugin();
    CQFInsertSilenceAudioPluginSettings preset = sSettings(3);
    preset.mDuration = CTimeInfo(7.0f);
    plugin.installSettings(preset.getAsDictionary());
    EXPECT_EQ(viewController.getLocationMatrix().indexOfSelectedButton(), 2);
    EXPECT_EQ(viewController.getDurationTextField()->text(), getTimeText(CTimeInfo(7.0f)));
    getLastEditor().close(true);
    EXPECT_EQ(TUnit::sFindViewControllerForPlugin(plugin), nullptr);
    EXPECT_TRUE(plugin.hasEditor());
}

// The plug-in in a test family of its own, which the settings window's preset menu finds in the registry.
class CWindowTestPlugin : public CQFInsertSilenceAudioPlugin {
public:
    static constexpr OSType kFamily = 'TsIS';

    explicit CWindowTestPlugin(const CQFInsertSilenceAudioPluginSettings& settings) :
        CQFInsertSilenceAudioPlugin(settings)
    {
    }
    OSType getFamilyID() const override { return kFamily; }

    static void sRegister()
    {
        static bool sRegistered = [] {
            CAudioPluginRegistry::registerAudioPluginFamily(kFamily, CString("Interface Tests"), nullptr, [] {});
            CAudioPluginRegistry::registerAudioPluginInfo(kFamily, CString(kName), [](const CString&) { return true; },
                    [](const CString&, const CDictionaryX& settings) -> CAudioPlugin* {
                        return new CWindowTestPlugin(CQFInsertSilenceAudioPluginSettings(settings));
                    });
            return true;
        }();
        (void) sRegistered;
    }
};

// In the real settings window: the interface sits in its container, and OK keeps a change made in it.
TEST_F(InsertSilenceUITest, TheSettingsWindowShowsTheInterfaceAndKeepsItsChanges)
{
    CWindowTestPlugin::sRegister();
    SInstalledColorRegistry colors;
    CWindowTestPlugin plugin(sSettings(1));
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    QTimer::singleShot(0, [&] {
        PluginContainerView* container = controller->getPluginContainerView();
        auto* button = container->findChild<QAbstractButton*>(QStringLiteral("locationMatrixRow2"));
        ASSERT_NE(button, nullptr);
        EXPECT_GE(container->height(), button->parentWidget()->sizeHint().height());
        sClick(button);
        QTest::mouseClick(controller->getOKButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(controller->showSettingsForPlugin(plugin, CMediaAssetArray()));
    EXPECT_EQ(plugin.getPluginSettings().mOptions, 3U);
    EXPECT_EQ(TUnit::sFindViewControllerForPlugin(plugin), nullptr);
}

} // namespace
