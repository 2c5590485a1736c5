/*
 * Checks which image names the image buttons choose and when the scrub buttons call their
 * procedures. The first test runs a table: each row holds a class name, a state setter, the
 * enabling and the two expected names, and sMake turns the class name into a button. The setters
 * take the base class and cast down, so a row's class and setter must belong together. The other
 * two tests cover what a button shows before its first change and the order of the down, action
 * and up calls.
 */
#include "QFImageButtons.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the table. An empty mImage or mAlternateImage means that the button must have no
// image, and the resource lookup is then skipped.
struct SImageCase {
    const char* mClass;
    std::function<void(QFImageButton&)> mSetState;
    bool mIsEnabled;
    const char* mImage;
    const char* mAlternateImage;
};

// A name that matches no branch gets the waveform edit button. The "Edit" rows rely on this, and a
// misspelt class name in the table would end up here too.
std::unique_ptr<QFImageButton> sMake(const std::string& name)
{
    if (name == "PlayPause")
        return std::make_unique<QFPlayPauseButton>();
    if (name == "Loop")
        return std::make_unique<QFLoopButton>();
    if (name == "BinToggle")
        return std::make_unique<QFBinToggleButton>();
    if (name == "Fwd")
        return std::make_unique<QFFwdButton>();
    if (name == "Rew")
        return std::make_unique<QFRewButton>();
    if (name == "NewSet")
        return std::make_unique<QFNewSetButton>();
    return std::make_unique<QFWaveformEditButton>();
}


// The lambda copies the state because it runs long after this function has returned. Its
// static_cast is unchecked, so it may be paired only with "PlayPause" rows; sLoop and sBin have
// the same limit for their classes.
auto sPlay(QFPlayPauseButton::PlayState state)
{
    return [state](QFImageButton& button) { static_cast<QFPlayPauseButton&>(button).setPlayState(state); };
}
auto sLoop(QFLoopButton::LoopState state)
{
    return [state](QFImageButton& button) { static_cast<QFLoopButton&>(button).setLoopState(state); };
}
auto sBin(bool adding)
{
    return [adding](QFImageButton& button) { static_cast<QFBinToggleButton&>(button).setIsAddingToBin(adding); };
}
// For rows where only the enabling selects the image.
void sNone(QFImageButton&) {}

} // namespace

TEST(QFImageButtonsTests, ImagesFollowTheClassTheStateAndTheEnabling)
{
    using P = QFPlayPauseButton;
    using L = QFLoopButton;
    // Disabled buttons differ by class: play/pause falls back to the inactive play image even in
    // the pause state, while the loop button keeps its active images. The row with loop state 3
    // expects two empty names.
    const std::vector<SImageCase> cases = {
        {"PlayPause", sPlay(P::kPlay), true, "PlayButtonActive", "PlayButtonActiveDown"},
        {"PlayPause", sPlay(P::kPause), true, "PauseButtonActive", "PauseButtonActiveDown"},
        {"PlayPause", sPlay(P::kPlay), false, "PlayButtonInactive", "PlayButtonInactive"},
        {"PlayPause", sPlay(P::kPause), false, "PlayButtonInactive", "PlayButtonInactive"},
        {"Loop", sLoop(L::kOff), true, "LoopButtonActiveOff", "LoopButtonActiveOffDown"},
        {"Loop", sLoop(L::kAll), true, "LoopButtonActiveAll", "LoopButtonActiveAllDown"},
        {"Loop", sLoop(L::kOne), false, "LoopButtonActiveOne", "LoopButtonActiveOneDown"},
        {"Loop", sLoop(L::kAll), false, "LoopButtonActiveAll", "LoopButtonActiveAllDown"},
        {"Loop", sLoop((L::LoopState) 3), true, "", ""},
        {"BinToggle", sBin(true), true, "TagButtonActive", "TagButtonActiveDown"},
        {"BinToggle", sBin(false), true, "UntagButtonActive", "UntagButtonActiveDown"},
        {"BinToggle", sBin(true), false, "TagButtonInactive", "TagButtonInactive"},
        {"BinToggle", sBin(false), false, "UntagButtonInactive", "UntagButtonInactive"},
        {"Fwd", sNone, true, "FwdButtonActive", "FwdButtonActiveDown"},
        {"Fwd", sNone, false, "FwdButtonInactive", "FwdButtonInactive"},
        {"Rew", sNone, true, "RewButtonActive", "RewButtonActiveDown"},
        {"Rew", sNone, false, "RewButtonInactive", "RewButtonInactive"},
        {"NewSet", sNone, true, "CreateSetButtonActive", "CreateSetButtonActiveDown"},
        {"NewSet", sNone, false, "CreateSetButtonInactive", "CreateSetButtonInactive"},
        {"Edit", sNone, true, "EditButtonActive", "EditButtonActiveDown"},
        {"Edit", sNone, false, "EditButtonInactive", "EditButtonInactive"},
    };
    for (const SImageCase& test : cases) {
        // Names the failing row, for example "Loop LoopButtonActiveAll off".
        std::string label = std::string(test.mClass) + " " + test.mImage + (test.mIsEnabled ? " on" : " off");
        // Both orders: the state first, and the enabling first.
        for (bool stateFirst : {true, false}) {
            // Each order gets a fresh button, so nothing set in the first pass can help the
            // second.
            std::unique_ptr<QFImageButton> button = sMake(test.mClass);
            if (stateFirst)
                test.mSetState(*button);
            // A widget starts enabled, and setting the same value again is no change. Passing
            // through the opposite value first makes the next call a real change for both kinds of
            // row.
            button->setEnabled(!test.mIsEnabled);
            button->setEnabled(test.mIsEnabled);
            if (!stateFirst)
                test.mSetState(*button);
            EXPECT_EQ(button->getImageName(), test.mImage) << label;
            EXPECT_EQ(button->getAlternateImageName(), test.mAlternateImage) << label;
        }
        // The names must also exist as loadable images; a matching but missing name would pass the
        // checks above.
        for (const char* name : {test.mImage, test.mAlternateImage}) {
            SError error = kNoError;
            if (*name != '\0')
                EXPECT_FALSE(Resources::getImage(name, &error).isNull()) << name;
        }
    }
}

TEST(QFImageButtonsTests, ANewButtonKeepsItsBuildersImagesUntilAChange)
{
    QFPlayPauseButton button;
    // This name disagrees with the starting state kPlay, so the check below can tell a kept name
    // from one derived from the state.
    button.setImageNames("PauseButtonActive", "");
    EXPECT_EQ(button.getPlayState(), QFPlayPauseButton::kPlay);
    EXPECT_EQ(button.getImageName(), "PauseButtonActive");
    button.setPlayState(QFPlayPauseButton::kPause);
    button.setEnabled(false);
    EXPECT_EQ(button.getImageName(), "PlayButtonInactive");
    // Enabling a button in the pause state shows the pause image.
    button.setEnabled(true);
    EXPECT_EQ(button.getImageName(), "PauseButtonActive");
    // The loop button likewise starts with a valid state, kOff, but an empty image name: no image
    // is chosen before a change.
    QFBinToggleButton bin;
    EXPECT_FALSE(bin.isAddingToBin());
    QFLoopButton loop;
    EXPECT_EQ(loop.getLoopState(), QFLoopButton::kOff);
    EXPECT_EQ(loop.getImageName(), "");
}

TEST(QFImageButtonsTests, ScrubButtonsBracketEveryPressOfAnEnabledButton)
{
    for (bool isFwd : {true, false}) {
        std::unique_ptr<QFScrubButton> button;
        if (isFwd)
            button = std::make_unique<QFFwdButton>();
        else
            button = std::make_unique<QFRewButton>();
        // With this size, (12, 12) is the centre and (80, 80) lies outside the button.
        button->resize(24, 24);
        std::vector<std::string> calls;
        button->setMouseDownProc([&calls] { calls.push_back("down"); });
        button->setMouseUpProc([&calls] { calls.push_back("up"); });
        QObject::connect(button.get(), &QAbstractButton::clicked, [&calls] { calls.push_back("action"); });

        // Qt emits clicked while it handles the release, so "action" has to come before "up".
        QTest::mouseClick(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        EXPECT_EQ(calls, (std::vector<std::string>{"down", "action", "up"}));
        // Released outside: no action, but the up procedure.
        calls.clear();
        QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        // The button must still count as pressed, so the down procedure runs in addition to the
        // normal press handling.
        EXPECT_TRUE(button->isDown());
        QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
        EXPECT_EQ(calls, (std::vector<std::string>{"down", "up"}));
        // Disabled: neither.
        calls.clear();
        button->setEnabled(false);
        QTest::mouseClick(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        EXPECT_TRUE(calls.empty());
    }
}
