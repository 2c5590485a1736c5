// The first-run prompt: each button answers its choice and closes the window; closing it without a button is a
// skip; it has the grey of the other windows.

#include "Database/EmptyDatabaseWindow.h"
#include "Database/EmptyDatabaseWindowController.h"
#include "SPictureTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Finds the prompt by its type among the top-level widgets. Hidden ones are passed over, so a
// prompt that was closed but still exists doesn't count; the result is null when none shows.
EmptyDatabaseWindow* sShownPrompt()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<EmptyDatabaseWindow*>(widget);
        if ((window != nullptr) && window->isVisible())
            return window;
    }
    return nullptr;
}

// Once the prompt shows, the gesture is made on it.
void sWhenShown(std::function<void(EmptyDatabaseWindow&)> gesture)
{
    // The call that shows the prompt blocks its caller, so the gesture can't simply follow it. A
    // timer polls every 5 milliseconds from within the prompt's event loop instead, and must be
    // started before that call.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, gesture] {
        EmptyDatabaseWindow* window = sShownPrompt();
        if (window == nullptr)
            return;
        // The timer stops before the gesture, so the gesture is made once even if it runs the
        // event loop again. It is deleted later because this code is running inside the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        gesture(*window);
    });
    timer->start();
}

TEST(EmptyDatabaseWindowControllerTests, EachButtonAnswersItsChoice)
{
    // The order matters: a button's index is the answer expected from it. For example,
    // importITunesLibrary is at index 3, so clicking it must return 3.
    const char* const names[5] = {"importFolders", "importFromCD", "importDatabase", "importITunesLibrary",
            "skipImport"};
    for (unsigned int choice = 0; choice < 5; choice++) {
        // Capturing the loop variable by reference works because the prompt's call below returns
        // only after the click, within the same round.
        sWhenShown([&](EmptyDatabaseWindow& window) {
            auto* button = window.findChild<QPushButton*>(QString::fromLatin1(names[choice]));
            ASSERT_NE(button, nullptr) << names[choice];
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(EmptyDatabaseWindowController::showEmptyDatabaseWindowControllerWithWindowNibName(
                          QStringLiteral("EmptyDatabaseWindow")),
                choice);
        // No prompt may stay visible, or the next round's timer would find the old one and click
        // it.
        EXPECT_EQ(sShownPrompt(), nullptr);
    }
}

TEST(EmptyDatabaseWindowControllerTests, ClosingTheWindowOrEscapeIsASkip)
{
    // Neither gesture touches a button, so both must fall back to the skip answer: first the
    // window's own close, then the Escape key.
    sWhenShown([](EmptyDatabaseWindow& window) { window.close(); });
    EXPECT_EQ(EmptyDatabaseWindowController::showEmptyDatabaseWindowControllerWithWindowNibName(
                      QStringLiteral("EmptyDatabaseWindow")),
            EmptyDatabaseWindowController::kSkipImport);
    sWhenShown([](EmptyDatabaseWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_EQ(EmptyDatabaseWindowController::showEmptyDatabaseWindowControllerWithWindowNibName(
                      QStringLiteral("EmptyDatabaseWindow")),
            EmptyDatabaseWindowController::kSkipImport);
}

TEST(EmptyDatabaseWindowControllerTests, TheWindowHasTheApplicationsGrey)
{
    // The controller is built directly, without the blocking call, so the window can be examined
    // with no gesture prepared.
    EmptyDatabaseWindowController controller(QStringLiteral("EmptyDatabaseWindow"));
    EmptyDatabaseWindow& window = controller.getWindow();
    QColor grey = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(window.palette().color(QPalette::Window), grey);
    // A corner the labels and buttons leave free, as drawn.
    QImage picture = window.grab().toImage();
    // The palette alone doesn't prove what is painted, so a pixel five from the left and five
    // above the bottom is read from the grabbed picture. The check against black covers a palette
    // and a picture that agree only because both are black.
    EXPECT_EQ(picture.pixelColor(5, picture.height() - 5), grey);
    EXPECT_NE(picture.pixelColor(5, picture.height() - 5), QColor(Qt::black));
    // Skip is already the selection before anything is pressed.
    EXPECT_EQ(controller.selection(), EmptyDatabaseWindowController::kSkipImport);
}

TEST(EmptyDatabasePromptPictureTests, ThePromptShowsItsFiveButtons)
{
    EmptyDatabaseWindowController controller(QStringLiteral("EmptyDatabaseWindow"));
    EmptyDatabaseWindow& window = controller.getWindow();
    window.show();
    SPictureTest picture("empty database prompt");
    picture.render(window, "prompt");
    const char* const names[5] = {"importFolders", "importFromCD", "importDatabase", "importITunesLibrary",
            "skipImport"};
    // The buttons are 38 pixels apart from a top of 124, and the last one has 12 more above it.
    // The tops are therefore 124, 162, 200, 238 and 288.
    for (int index = 0; index < 5; index++)
        SPictureTest::expectNamedAt(window, names[index],
                QRect(80, 124 + (index * 38) + ((index == 4) ? 12 : 0), 300, 30));
    window.close();
}

} // namespace
