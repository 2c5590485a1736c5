/*
 * Tests windows and panels: their background colour, key handling, menu validation, closing and
 * fatal errors. Tests that build a window first install a colour registry through
 * SInstalledColorRegistry, since building one without it takes the fatal path. Colour changes then
 * travel from the registry as notices to every living window and panel. Keys go through a chain of
 * handlers, and the window handles them itself only when it has none. The small recording and
 * answering types stand in for the handlers and validators an application would supply.
 */
#include "ColorView.h"
#include "FatalPathExpectations.h"
#include "KeyboardInputHandler.h"
#include "MenuValidator.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "SUIFixtures.h"

#include "CDictionary.h"
#include "CNotificationCenter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The background the windows are expected to start with. These components are exact in float as
// well as in double.
const SDrawColor kStartColor{0.25, 0.5, 0.75, 1.0};

// The colours are compared exactly, so the expected side must lose the same precision: 0.1 as a
// double differs from 0.1 passed through a float.
SDrawColor sRounded(const SDrawColor& color)
{
    // Float32 components, as the registry stores them.
    return {(float) color.mRed, (float) color.mGreen, (float) color.mBlue, (float) color.mAlpha};
}

// Handlers of one test share a log, which shows the order in which they were asked. With mTakes
// false the event goes to the base class, which hands it on to the next responder; with true the
// chain ends here.
struct SRecordingHandler : KeyboardInputHandler {
    SRecordingHandler(std::vector<std::string>& log, const char* name, bool takes) :
            mLog(log), mName(name), mTakes(takes) {}

    void keyDown(const SKeyEvent& event) override
    {
        // Logged before the event is passed on; otherwise the last handler in the chain would
        // appear first.
        mLog.push_back(mName + " down " + std::to_string(event.mKeyCode));
        if (!mTakes)
            KeyboardInputHandler::keyDown(event);
    }
    void keyUp(const SKeyEvent& event) override
    {
        mLog.push_back(mName + " up");
        if (!mTakes)
            KeyboardInputHandler::keyUp(event);
    }

    std::vector<std::string>& mLog;
    std::string mName;
    bool mTakes;
};

// Gives the same answer for every item, so a test can see how the window combines it with its own.
struct SAnsweringValidator : MenuValidator {
    explicit SAnsweringValidator(bool answer) : mAnswer(answer) {}
    bool validateMenuItem(QAction& item) override { return mAnswer; }
    bool mAnswer;
};

} // namespace

TEST(QFWindowTests, FollowsTheWindowBackgroundColourOfEveryWindowAndPanel)
{
    SInstalledColorRegistry installed;
    std::vector<std::unique_ptr<QFWindow>> windows;
    for (int i = 0; i < 3; i++) {
        windows.push_back(std::make_unique<QFWindow>());
        windows.back()->awakeFromNib();
        EXPECT_EQ(windows.back()->getColorView()->getColor(), sRounded(kStartColor));
    }
    QFPanel panel;
    // A panel shows the colour through its palette, where a window uses its colour view.
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor::fromRgbF(0.25F, 0.5F, 0.75F));

    // Another colour changes nothing.
    installed.mRegistry.setColor('WEAP', 'Wave', CColor(CColor::kKindRGB, 0.0F, 1.0F, 0.0F, 1.0F));
    EXPECT_EQ(windows[0]->getColorView()->getColor(), sRounded(kStartColor));

    // Only this pair of group and colour identifiers is the window background. The alpha of 0.5
    // must arrive as well.
    installed.mRegistry.setColor('WIND', 'BGCo', CColor(CColor::kKindRGB, 1.0F, 0.0F, 0.0F, 0.5F));
    for (const auto& window : windows)
        EXPECT_EQ(window->getColorView()->getColor(), (SDrawColor{1.0, 0.0, 0.0, 0.5}));
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor::fromRgbF(1.0F, 0.0F, 0.0F, 0.5F));

    // A window that went no longer hears the notice.
    windows.pop_back();
    // If the destroyed window were still registered, this notice would be delivered to a dead
    // object.
    installed.mRegistry.setColor('WIND', 'BGCo', CColor(CColor::kKindRGB, 0.0F, 0.0F, 1.0F, 1.0F));
    EXPECT_EQ(windows[0]->getColorView()->getColor(), (SDrawColor{0.0, 0.0, 1.0, 1.0}));
}

TEST(QFWindowTests, ColourViewLiesBehindEveryControlAndFillsTheWindow)
{
    SInstalledColorRegistry installed;
    QFWindow bare;
    // The colour view exists from construction on but joins the window only in awakeFromNib.
    EXPECT_EQ(bare.getColorView()->parent(), nullptr);

    QFWindow window;
    // The button is added first, so the colour view has to be moved below it. Qt keeps siblings in
    // stacking order, with index 0 at the bottom.
    auto* button = new QPushButton("OK", &window);
    window.awakeFromNib();
    window.resize(300, 200);
    window.show();
    ASSERT_EQ(window.getColorView()->parent(), &window);
    EXPECT_EQ(window.children().indexOf(window.getColorView()), 0);
    EXPECT_EQ(window.getColorView()->geometry(), QRect(0, 0, 300, 200));
    EXPECT_GT(window.children().indexOf(button), 0);
}

TEST(QFWindowTests, SetWithoutBackgroundGivesTransparent)
{
    // With false the background colour is absent. Building a window then gives a transparent view
    // and not a fatal error, unlike a change notice without a colour.
    SInstalledColorRegistry installed(false);
    QFWindow window;
    EXPECT_EQ(window.getColorView()->getColor(), (SDrawColor{0, 0, 0, 0}));
}

TEST(QFWindowTests, ColourViewFillsOnlyWithAColourAndInsideItsBounds)
{
    ColorView view;
    view.setGeometry(40, 30, 100, 50);
    RecordingDrawContext empty;
    view.draw(empty, {0, 0, 100, 50});
    EXPECT_TRUE(empty.getOperations().empty());

    view.setColor(SDrawColor{1, 0, 0, 1});
    RecordingDrawContext context;
    // The rectangle is cut to the view's own bounds of 100 by 50: x goes from -10 to 0, the width
    // from 500 to 100, and the height becomes 50 - 20 = 30. The view's position in its parent, 40,
    // 30, plays no part.
    view.draw(context, {-10, 20, 500, 500});
    ASSERT_EQ(context.getOperations().size(), 1U);
    const auto& fill = context.getOperations()[0];
    EXPECT_EQ(fill.mRect.mX, 0);
    EXPECT_EQ(fill.mRect.mY, 20);
    EXPECT_EQ(fill.mRect.mWidth, 100);
    EXPECT_EQ(fill.mRect.mHeight, 30);
    // Goes through the widget's real painting, which the recorded operations do not cover.
    EXPECT_EQ(view.grab().toImage().pixelColor(50, 25), QColor(255, 0, 0));
}

TEST(QFWindowTests, KeyHandlersTakeKeysLastAddedFirst)
{
    SInstalledColorRegistry installed;
    std::vector<std::string> log;
    SRecordingHandler first(log, "A", false);
    SRecordingHandler second(log, "B", false);
    QFWindow window;
    QSignalSpy rejected(&window, &QDialog::rejected);
    // Each added handler becomes the first responder and points to the one before it, so the chain
    // is B, then A, then nothing.
    window.addKeyboardInputHandler(&first);
    window.addKeyboardInputHandler(&second);
    EXPECT_EQ(window.getKeyboardInputHandlerFirstResponder(), &second);
    EXPECT_EQ(second.getNextResponder(), &first);
    EXPECT_EQ(first.getNextResponder(), nullptr);

    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    // Nobody took Escape, and the window's own handling never saw it.
    EXPECT_EQ(log, (std::vector<std::string>{"B down 53", "A down 53", "B up", "A up"}));
    // QDialog rejects on Escape by default, so a count of 0 shows that the key stopped at the
    // handlers even though none took it.
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_TRUE(window.isVisible());
}

TEST(QFWindowTests, WindowWithoutHandlersHandlesKeysItself)
{
    SInstalledColorRegistry installed;
    QFWindow window;
    QSignalSpy rejected(&window, &QDialog::rejected);
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST(QFWindowTests, ControllerYesEnablesAndNoLeavesTheWindowsAnswer)
{
    SInstalledColorRegistry installed;
    QFWindow window;
    QAction close;
    close.setObjectName("performClose");
    QAction other;
    other.setObjectName("somethingElse");
    // The window answers by object name: it accepts "performClose" itself and refuses a name it
    // does not know.
    EXPECT_TRUE(window.validateMenuItem(close));
    EXPECT_FALSE(window.validateMenuItem(other));

    SAnsweringValidator no(false);
    window.setMenuValidator(&no);
    // A validator's no does not override the window's own yes; only its yes changes the result.
    EXPECT_TRUE(window.validateMenuItem(close));
    EXPECT_FALSE(window.validateMenuItem(other));

    SAnsweringValidator yes(true);
    window.setMenuValidator(&yes);
    EXPECT_TRUE(window.validateMenuItem(other));

    QMenu menu;
    menu.addAction(&other);
    window.setMenuValidator(&no);
    window.validateMenuBeforeShowing(menu);
    // The signal is emitted by hand, so no menu has to open. An action starts enabled, so finding
    // it disabled shows that validation ran.
    emit menu.aboutToShow();
    EXPECT_FALSE(other.isEnabled());
}

TEST(QFWindowTests, CloseHandlerDecidesAndRejectTakesTheClosePath)
{
    SInstalledColorRegistry installed;
    QFWindow window(nullptr, Qt::Window);
    int asked = 0;
    // Refuses each time and counts the questions. Both close() and Escape must ask, giving 2; a
    // plain QDialog would hide on Escape without asking.
    window.setShouldCloseHandler([&asked] { asked++; return false; });
    window.show();
    window.close();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(window.isVisible());
    // Skips the handler, so the window goes although it would refuse, and the count stays at 2.
    window.closeWithoutAsking();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 2);
}

TEST(QFWindowTests, NoticeWithoutColourAndWindowBeforeRegistryTakeTheFatalPath)
{
    // These two checks must run before the registry is installed below, as its absence is what
    // they test.
    EXPECT_FATAL_IN(QFWindow window, "getColorRegistry");
    EXPECT_FATAL_IN(QFPanel panel, "getColorRegistry");
    SInstalledColorRegistry installed;
    QFWindow window;
    // The notice names the background colour but carries no colour value, so the living window
    // fails when it reads it. The casts are needed because such character constants have type int.
    CDictionary info;
    info.set(CColorRegistry::mGroupIDKey, (UInt32) 'WIND');
    info.set(CColorRegistry::mColorIDKey, (UInt32) 'BGCo');
    EXPECT_FATAL_IN(CNotificationCenter::mStandard.send(CColorRegistry::mColorChangedNotificationName,
            &installed.mRegistry, info), "getValue");
}
