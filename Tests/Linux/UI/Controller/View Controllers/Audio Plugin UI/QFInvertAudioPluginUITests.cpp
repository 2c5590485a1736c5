/*
 * Drives the invert plug-in's interface by clicking its check boxes and its add button, then
 * compares three things: the rows on show, the controller's working copy and the settings the
 * plug-in holds. A test builds the plug-in first and an editor on it second, and reads the rows
 * through sRow and sBoxes. Bit n of the bitmap belongs to the row at index n, so the default
 * bitmap 3 means two checked boxes. The working copy can run ahead of the plug-in, which is why
 * the tests look at both.
 */
#include "Audio Plugin UI/QFInvertAudioPluginUIViewController.h"
#include "SBuiltInPluginUIFixture.h"

#include "StringsTable.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <string>
#include <vector>

namespace {

using SInvertEditor = TBuiltInPluginEditor<CQFInvertAudioPlugin, QFInvertAudioPluginUIViewController>;

// Count and bitmap are set independently, so a test can store bits for channels that the count
// does not cover, such as 0xF0F with a count of 2.
CQFInvertAudioPluginSettings sInvertSettings(UInt16 channelCount, UInt64 channelBitmap)
{
    CQFInvertAudioPluginSettings settings;
    settings.mChannelCount = channelCount;
    settings.mChannelBitmap = channelBitmap;
    return settings;
}

QFInvertAudioPluginUIChannelView& sRow(const QFInvertAudioPluginUIViewController& controller, size_t index)
{
    return static_cast<QFInvertAudioPluginUIChannelView&>(*controller.getChannelViews().at(index));
}

// The check boxes from channel 1 on, and the channel numbers the rows show.
std::vector<bool> sBoxes(const QFInvertAudioPluginUIViewController& controller)
{
    std::vector<bool> boxes;
    for (size_t index = 0; index < controller.getChannelViews().size(); index++) {
        // Labels count from 1 while indexes count from 0: the row at index 2 has to read "3".
        EXPECT_EQ(sRow(controller, index).getChannelTextField().text(), QString::number(index + 1));
        boxes.push_back(sRow(controller, index).getCheckBox().isChecked());
    }
    return boxes;
}

} // namespace

// Unchecking the second row clears bit 1 only, so the bitmap goes from 3 to 1 while the count
// stays 2.
TEST(QFInvertAudioPluginUITests, DefaultsShowTwoInvertedChannelsAndEachBoxHandsItsBit)
{
    CQFInvertAudioPlugin plugin{CQFInvertAudioPluginSettings()};
    SInvertEditor editor(plugin);
    QFInvertAudioPluginUIViewController& controller = editor.get();
    EXPECT_EQ(sBoxes(controller), (std::vector<bool>{true, true}));
    EXPECT_FALSE(controller.getAllChannelsRadioButton()->isVisible());

    sClick(&sRow(controller, 1).getCheckBox());
    EXPECT_EQ(plugin.getPluginSettings().mChannelBitmap, 1U);
    EXPECT_EQ(plugin.getPluginSettings().mChannelCount, 2U);
    EXPECT_EQ(sBoxes(controller), (std::vector<bool>{true, false}));

    // rfind with position 0 can match only at the very start, so it returns 0 just for keys with
    // this interface's prefix; missing keys of other interfaces do not fail the test.
    for (const std::string& missing : StringsTable::getMissingShippedKeys())
        EXPECT_NE(missing.rfind("QFInvertAudioPluginUI:", 0), 0U) << missing;
}

// A new row counts its channel in the copy at once; the plug-in sees the count with the next check box.
TEST(QFInvertAudioPluginUITests, AnAddedRowRaisesTheCountAndHandsNothingOver)
{
    CQFInvertAudioPlugin plugin{CQFInvertAudioPluginSettings()};
    SInvertEditor editor(plugin);
    QFInvertAudioPluginUIViewController& controller = editor.get();
    // Taken before the click, so that the growth of the view can be compared with the height of
    // the one new row.
    int height = controller.getView().height();
    sClick(controller.getChannelIndependentAddChannelButton());
    EXPECT_EQ(sBoxes(controller), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(controller.getPluginSettings().mChannelCount, 3U);
    EXPECT_EQ(controller.getView().height(), height + sRow(controller, 2).sizeHint().height());
    EXPECT_EQ(plugin.getPluginSettings().mChannelCount, 2U);
    EXPECT_EQ(plugin.getPluginSettings().mChannelBitmap, 3U);

    // Checking the third box sets bit 2, 3 + 4 = 7, and the count raised earlier goes over with
    // it.
    sClick(&sRow(controller, 2).getCheckBox());
    EXPECT_EQ(plugin.getPluginSettings().mChannelCount, 3U);
    EXPECT_EQ(plugin.getPluginSettings().mChannelBitmap, 7U);

    // Three rows exist by now, so seven more clicks, for counts 4 to 10, reach the ten rows at
    // which the button is disabled.
    for (UInt32 count = 4; count <= 10; count++)
        sClick(controller.getChannelIndependentAddChannelButton());
    EXPECT_EQ(controller.getChannelViews().size(), 10U);
    EXPECT_FALSE(controller.getChannelIndependentAddChannelButton()->isEnabled());
}

TEST(QFInvertAudioPluginUITests, RowsFollowNewSettingsAndBitsPastTheCountAreKept)
{
    struct SCase {
        UInt16 mChannelCount;
        UInt64 mChannelBitmap;
        std::vector<bool> mBoxes;
        UInt64 mBitmapWithFirstBoxClicked;
    };
    // Clicking the first box flips bit 0 alone: 0b1010 becomes 0b1011, and 0xF0F becomes 0xF0E
    // with the bits past the two channels kept. A count of 12 still gives ten rows, and a count of
    // 0 gives none.
    const SCase kCases[] = {
            {4, 0b1010, {false, true, false, true}, 0b1011},
            {2, 0xF0F, {true, true}, 0xF0E},
            {12, 0, std::vector<bool>(10, false), 1},
            {0, 0x3, {}, 0},
    };
    for (const SCase& testCase : kCases) {
        CQFInvertAudioPlugin plugin{CQFInvertAudioPluginSettings()};
        SInvertEditor editor(plugin);
        QFInvertAudioPluginUIViewController& controller = editor.get();
        // The settings arrive while the editor is already open on the defaults, so the two rows
        // shown at first have to be replaced.
        EXPECT_EQ(plugin.installSettings(sInvertSettings(testCase.mChannelCount, testCase.mChannelBitmap)
                                                 .getAsDictionary()),
                  kNoError);
        EXPECT_EQ(sBoxes(controller), testCase.mBoxes) << testCase.mChannelCount;
        // Without rows there is no first box to click, and sRow would index past the end.
        if (testCase.mBoxes.empty())
            continue;
        sClick(&sRow(controller, 0).getCheckBox());
        EXPECT_EQ(plugin.getPluginSettings().mChannelBitmap, testCase.mBitmapWithFirstBoxClicked)
                << testCase.mChannelCount;
    }
}

// The view stays in its container after the editor closed; its rows then act on nothing.
TEST(QFInvertAudioPluginUITests, RowsOfAClosedEditorChangeNothing)
{
    CQFInvertAudioPlugin plugin{CQFInvertAudioPluginSettings()};
    SInvertEditor editor(plugin);
    // Fetched before closing, because afterwards find() returns null and there is no controller
    // left to ask for the row.
    QCheckBox& box = sRow(editor.get(), 0).getCheckBox();
    editor.close(true);
    EXPECT_EQ(editor.find(), nullptr);
    sClick(&box);
    // A click that still got through would have cleared bit 0 and left 2.
    EXPECT_EQ(plugin.getPluginSettings().mChannelBitmap, 3U);
}
