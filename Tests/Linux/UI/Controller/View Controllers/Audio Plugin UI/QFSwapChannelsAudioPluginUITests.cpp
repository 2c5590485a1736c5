/*
 * Checks the two channel menus of the swap plug-in's interface: the titles they list, the item
 * each selects and what the plug-in receives when the user picks one. Tests open an editor on
 * settings from sSettings, act on a menu, the add button or the plug-in itself, and then compare
 * the menus with the settings the plug-in holds. Channels count from 0 in the settings and as menu
 * indexes but from 1 in the titles, so channel 2 is shown as "Channel 3".
 */
#include "Audio Plugin UI/QFSwapChannelsAudioPluginUIViewController.h"

#include "PopUpButton.h"
#include "SBuiltInPluginUIFixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

using SwapChannelsUITest =
        TBuiltInPluginUIFixture<CQFSwapChannelsAudioPlugin, QFSwapChannelsAudioPluginUIViewController>;

// The channels are not checked against the count, so a test can ask for a channel that does not
// exist, such as channel 1 of 1.
CQFSwapChannelsAudioPluginSettings sSettings(UInt16 channel1, UInt16 channel2, UInt16 channelCount)
{
    CQFSwapChannelsAudioPluginSettings settings;
    settings.mChannel1 = channel1;
    settings.mChannel2 = channel2;
    settings.mChannelCount = channelCount;
    return settings;
}

// Titles keep the order of the menu's actions, so a position in the result is also the channel's
// index.
std::vector<QString> sTitles(const PopUpButton& button)
{
    std::vector<QString> titles;
    for (const QAction* item : button.getPopUpMenu().actions())
        titles.push_back(item->text());
    return titles;
}

// Chosen as a user chooses: the item's own trigger, which the pop-up's menu passes on.
void sChoose(PopUpButton& button, int index)
{
    // The index must name an existing item, since at() has no fallback for one out of range.
    button.getPopUpMenu().actions().at(index)->trigger();
}

// Choosing in one menu the channel of the other moves the other to the first channel, or to the second when the
// first was chosen.
TEST_F(SwapChannelsUITest, TheTwoMenusNeverShowTheSameChannel)
{
    struct SCase {
        UInt16 mChannel1;
        UInt16 mChannel2;
        bool mInFirstMenu;
        int mChosen;
        UInt16 mHanded1;
        UInt16 mHanded2;
    };
    // In {1, 3, true, 3, 3, 0} the first menu takes 3 from the second, which moves to 0 and not to
    // the first menu's old channel 1, so the two do not simply trade places. In {0, 1, false, 0,
    // 1, 0} the second menu takes 0 itself, so the first has to go to 1. {0, 2, true, 1, 1, 2} has
    // no clash, and the second menu stays at 2.
    const SCase cases[] = {
            {0, 1, true, 1, 1, 0},
            {1, 3, true, 3, 3, 0},
            {0, 2, true, 1, 1, 2},
            {0, 1, false, 0, 1, 0},
            {3, 1, false, 3, 0, 3},
            {2, 1, false, 2, 0, 2},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(::testing::Message() << testCase.mChannel1 << " " << testCase.mChannel2 << " "
                                          << testCase.mChosen);
        QFSwapChannelsAudioPluginUIViewController& viewController =
                openEditor(sSettings(testCase.mChannel1, testCase.mChannel2, 4));
        PopUpButton& first = *viewController.getFirstChannelPopUpButton();
        PopUpButton& second = *viewController.getSecondChannelPopUpButton();
        sChoose(testCase.mInFirstMenu ? first : second, testCase.mChosen);
        const CQFSwapChannelsAudioPluginSettings handed = viewController.plugin().getPluginSettings();
        EXPECT_EQ(handed.mChannel1, testCase.mHanded1);
        EXPECT_EQ(handed.mChannel2, testCase.mHanded2);
        // The menu that was not touched has to move on screen as well as in the settings, so both
        // selections are compared too.
        EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(first), testCase.mHanded1);
        EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(second), testCase.mHanded2);
    }
}

// Adding a channel adds one title to both menus and keeps both selections.
TEST_F(SwapChannelsUITest, AddingAChannelAddsATitleToBothMenus)
{
    // The first menu starts on its second item, so a rebuild that fell back to the first item
    // would be noticed.
    QFSwapChannelsAudioPluginUIViewController& viewController = openEditor(sSettings(1, 0, 2));
    const std::vector<QString> two = {QStringLiteral("Channel 1"), QStringLiteral("Channel 2")};
    EXPECT_EQ(sTitles(*viewController.getFirstChannelPopUpButton()), two);
    QTest::mouseClick(viewController.getAddChannelButton(), Qt::LeftButton);
    const std::vector<QString> three = {QStringLiteral("Channel 1"), QStringLiteral("Channel 2"),
                                        QStringLiteral("Channel 3")};
    for (PopUpButton* button : {viewController.getFirstChannelPopUpButton(),
                                viewController.getSecondChannelPopUpButton()})
        EXPECT_EQ(sTitles(*button), three);
    EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(*viewController.getFirstChannelPopUpButton()), 1);
    EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(*viewController.getSecondChannelPopUpButton()), 0);
    // The add button hands the new count over at once; no menu choice is needed first.
    EXPECT_EQ(viewController.plugin().getPluginSettings().mChannelCount, 3);
}

// With fewer than two channels the menus list what exists, and an index past them selects nothing.
TEST_F(SwapChannelsUITest, ChannelsPastTheCountSelectNothing)
{
    struct SCase {
        UInt16 mChannelCount;
        size_t mTitles;
        int mSelected2;
    };
    // The second channel is 1 in each case, so it can be selected only when the count reaches 2;
    // with 0 or 1 titles the selected index is -1.
    const SCase cases[] = {{0, 0, -1}, {1, 1, -1}, {2, 2, 1}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mChannelCount);
        QFSwapChannelsAudioPluginUIViewController& viewController = openEditor(sSettings(0, 1, testCase.mChannelCount));
        EXPECT_EQ(sTitles(*viewController.getFirstChannelPopUpButton()).size(), testCase.mTitles);
        EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(*viewController.getSecondChannelPopUpButton()),
                  testCase.mSelected2);
        // With nothing selected the button's own text has to be empty as well, or it would name a
        // channel that is not there.
        EXPECT_EQ(viewController.getSecondChannelPopUpButton()->text().isEmpty(), testCase.mSelected2 < 0);
    }
}

// Settings pushed by the plug-in rebuild the menus.
TEST_F(SwapChannelsUITest, PushedSettingsRebuildTheMenus)
{
    QFSwapChannelsAudioPluginUIViewController& viewController = openEditor(sSettings(0, 1, 2));
    // Channels 4 and 2 have no items in the two-channel menus, so the selections can come out
    // right only if the six titles are in place before the indexes are applied.
    viewController.plugin().installSettings(sSettings(4, 2, 6).getAsDictionary());
    EXPECT_EQ(sTitles(*viewController.getSecondChannelPopUpButton()).size(), 6U);
    EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(*viewController.getFirstChannelPopUpButton()), 4);
    EXPECT_EQ(viewController.getSecondChannelPopUpButton()->text(), QStringLiteral("Channel 3"));
}

} // namespace
