/*
 * Feeds a rapid-convert progress window by hand, with no controller or running job behind it, and
 * reads back its labels, bars, buttons and geometry. Settings enter through
 * setupWithMediaAssetProcessSettings, which fills the preset name and the details rows, while
 * progress enters as a CEvent built in the test. The preset list is shared by the whole process,
 * so the fixture empties it before and after each test. A test that needs presets adds them before
 * it sets the window up.
 */
#include "Rapid Convert/AudioRapidConvertProcessProgressWindow.h"

#include "CEvent.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "CMediaAssetProcessor.h"
#include "CMediaStartUp.h"
#include "CTimeInfo.h"
#include "JobProgressBar.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"
#include "StringsTable.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using P = CMediaAssetProcessor;
using S = CMediaAssetProcessSettings;

std::string sText(const QLabel* field)
{
    return field->text().toStdString();
}

std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

// The event is given the value's address and size under 'magn', the Apple event type code of an
// unsigned 32-bit integer.
void sSetUInt32(CEvent& event, OSType name, UInt32 value)
{
    event.setParameter(name, 'magn', sizeof(value), &value);
}

// Taking index 0 until the count reaches zero avoids stepping over entries as the list shrinks.
void sRemovePresets()
{
    while (CMediaAssetProcessSettingsPreset::getPresetCount() > 0)
        CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
}

// Settings that differ from the defaults by their naming option.
S sSettingsNamed(SInt32 namingOption)
{
    S settings;
    settings.mNamingOption = namingOption;
    return settings;
}

class AudioRapidConvertProcessProgressWindowTests : public testing::Test {
protected:
    AudioRapidConvertProcessProgressWindowTests()
    {
        CMediaStartUp::run();
        sRemovePresets();
    }
    ~AudioRapidConvertProcessProgressWindowTests() override { sRemovePresets(); }

    // Three presets, "First", "Second" and "Third", in that order, each of its own naming option.
    void addPresets()
    {
        const char* names[] = {"First", "Second", "Third"};
        for (SInt32 index = 0; index < 3; index++) {
            CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
            // The naming option is index + 1, so "First" has 1, "Second" 2 and "Third" 3, and no
            // two presets hold equal settings.
            preset->setSettings(sSettingsNamed(index + 1));
            preset->setName(CString(names[index]));
        }
    }

    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's, so it spans the whole test.
    SInstalledColorRegistry mColors;
};

} // namespace

TEST_F(AudioRapidConvertProcessProgressWindowTests, ThePresetTheSettingsEqualIsNamed)
{
    addPresets();
    ASSERT_EQ(CMediaAssetProcessSettingsPreset::getPresetCount(), 3U);
    AudioRapidConvertProcessProgressWindow window;
    // A separate object with the same values as the second preset: the match is by equality, not
    // by identity.
    S second = sSettingsNamed(2);
    window.setupWithMediaAssetProcessSettings(&second);
    EXPECT_EQ(sText(window.presetTextField()), "Second");

    // Naming option 3 alone would match "Third"; flipping one more field leaves no preset equal,
    // so a partial match must not count.
    S none = sSettingsNamed(3);
    none.mLimitFilenameLength = !none.mLimitFilenameLength;
    window.setupWithMediaAssetProcessSettings(&none);
    EXPECT_EQ(sText(window.presetTextField()),
              sText(StringsTable::getLocalizedString(CString("AudioRapidConvertWindow"),
                                                     CString("noMatchedPresetTitle"))));
    // If the lookup handed back its key, the comparison above would hold with the bare key on both
    // sides. This rules that out.
    EXPECT_NE(sText(window.presetTextField()), "noMatchedPresetTitle");
}

TEST_F(AudioRapidConvertProcessProgressWindowTests, TheDetailsShowTheSummaryItemsInTheirOrder)
{
    S settings = sSettingsNamed(2);
    settings.mNormalizeEnabled = true;
    settings.mLimitFilenameLength = true;
    AudioRapidConvertProcessProgressWindow window;
    window.setupWithMediaAssetProcessSettings(&settings);
    // Row order in the details view. Should the field count grow past ten, the spare entries would
    // be zero and the next comparison would fail.
    const UInt32 items[AudioRapidConvertProcessProgressWindow::kDetailsFieldCount] = {
            S::kSummaryDestination, S::kSummaryFolderStructure, S::kSummaryNaming, S::kSummaryNameLength,
            S::kSummaryOpenWith,    S::kSummaryAudioFormat,     S::kSummaryNormalize, S::kSummaryMetadata,
            S::kSummaryVideo,       S::kSummaryPlugins};
    // Pins the numeric values too: the rows do not follow them, since metadata (12) stands between
    // normalize (7) and video (8).
    EXPECT_EQ(std::vector<UInt32>(std::begin(items), std::end(items)),
              (std::vector<UInt32>{0, 1, 2, 3, 4, 6, 7, 12, 8, 11}));
    for (int index = 0; index < AudioRapidConvertProcessProgressWindow::kDetailsFieldCount; index++)
        EXPECT_EQ(sText(window.detailsTextFieldAt(index)), sText(settings.getSummaryText(items[index]))) << index;
    EXPECT_EQ(window.detailsDestinationTextField(), window.detailsTextFieldAt(0));
    EXPECT_FALSE(window.detailsDisclosureTriangle()->isChecked());
    // The window is never shown here, so isVisible() would be false for every child; isHidden()
    // tells which ones were hidden explicitly.
    EXPECT_TRUE(window.detailsView()->isHidden());
    EXPECT_FALSE(window.pauseButton()->isHidden());
    EXPECT_TRUE(window.resumeButton()->isHidden());
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
}

TEST_F(AudioRapidConvertProcessProgressWindowTests, TheFirstEventOfFiveAssetsAndAZeroCount)
{
    AudioRapidConvertProcessProgressWindow window;
    S settings;
    window.setupWithMediaAssetProcessSettings(&settings);
    CString phase("Processing..."), source("take.wav"), destination("take.aif");
    CTimeInfo length(10.0f), position(2.5f), total(50.0f), done(2.5f);
    // Both events carry the same payload and differ only in the count. The times go in by address,
    // and as locals declared earlier they outlive the events.
    auto fill = [&](CEvent& event, UInt32 count) {
        sSetUInt32(event, P::kParameterIndex, 0);
        sSetUInt32(event, P::kParameterCount, count);
        event.setStringParameter(P::kParameterStatus, phase);
        event.setStringParameter(P::kParameterName, source);
        event.setStringParameter(P::kParameterOutputNames, destination);
        event.setObjectParameter(P::kParameterLength, &length);
        event.setObjectParameter(P::kParameterPosition, &position);
        event.setObjectParameter(P::kParameterWorkTotal, &total);
        event.setObjectParameter(P::kParameterDoneTotal, &done);
    };

    CEvent uncounted(P::kKindProgress);
    fill(uncounted, 0);
    window.updateUIFromEvent(uncounted);
    // Totals of 50 and 2.5 came with the event, yet a count of 0 keeps the overall bar
    // indeterminate while the asset's own bar moves.
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_EQ(window.assetProgressIndicator()->value(), 2500);

    CEvent first(P::kKindProgress);
    fill(first, 5);
    window.updateUIFromEvent(first);
    // The index in the event starts at 0 and the text at 1, so index 0 with count 5 reads "1 of
    // 5".
    EXPECT_EQ(sText(window.messageTextField()), "1 of 5: Processing...");
    EXPECT_EQ(sText(window.sourceFilesTextField()), "take.wav");
    EXPECT_EQ(sText(window.destinationFilesTextField()), "take.aif");
    EXPECT_FALSE(window.overallProgressIndicator()->isIndeterminate());
    // The overall bar takes the work total as its maximum and the done total as its value, both
    // unscaled.
    EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->getMaxValue(), 50.0);
    EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->getDoubleValue(), 2.5);

    // A message set directly replaces the whole line, including the "1 of 5" prefix.
    window.updateProcessingMessage(CString("Starting..."));
    EXPECT_EQ(sText(window.messageTextField()), "Starting...");
}

TEST_F(AudioRapidConvertProcessProgressWindowTests, ThePictureShutAndOpen)
{
    SPictureTest picture("rapid convert");
    addPresets();
    AudioRapidConvertProcessProgressWindow window;
    S settings = sSettingsNamed(1);
    window.setupWithMediaAssetProcessSettings(&settings);
    window.updateProcessingMessage(CString("Processing..."));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "progress window shut");
    int shut = window.height();
    EXPECT_LT(window.detailsDisclosureTriangle()->geometry().bottom(), window.stopButton()->geometry().top());
    EXPECT_EQ(sText(window.presetTextField()), "First");

    window.showDetails(true);
    // One pass of the event loop lets pending layout work finish before heights and positions are
    // read.
    QTest::qWait(0);
    picture.render(window, "progress window open");
    EXPECT_EQ(window.height(), shut + AudioRapidConvertProcessProgressWindow::kDetailsHeight);
    // Top to bottom: message, bars, preset, triangle, details, buttons.
    std::vector<QWidget*> column{window.messageTextField(), window.overallProgressIndicator(),
                                 window.presetTextField(),  window.detailsDisclosureTriangle(),
                                 window.detailsView(),      window.stopButton()};
    // geometry() is relative to a widget's parent, so mapTo brings all the positions into window
    // coordinates before they are compared.
    for (size_t index = 1; index < column.size(); index++)
        EXPECT_LT(column[index - 1]->mapTo(&window, QPoint(0, 0)).y(), column[index]->mapTo(&window, QPoint(0, 0)).y())
                << index;
    // Index 9 is the last of the ten rows; it counts as visible only if the details view around it
    // is shown as well.
    EXPECT_TRUE(window.detailsTextFieldAt(9)->isVisible());
    EXPECT_LE(window.detailsView()->mapTo(&window, QPoint(0, window.detailsView()->height())).y(),
              window.stopButton()->geometry().top());
}
