/*
 * Checks the plug-in manager window against test families placed in the registry. One test runs
 * the window modally through its static entry point, with a timer started beforehand that records
 * what is shown and then closes it. The other builds a controller without running it and works on
 * the list's model, following a switch from the model into the registry. Both rely on
 * sRegisterPluginManagerFamilies being called first.
 */
#include "Audio Plugins/PluginManagerWindowController.h"

#include "QFAudioPluginsOutlineView.h"
#include "QFWindow.h"
#include "SPluginManagerFamilies.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// What the modal window showed when it came up, before the answer closed it.
struct SShownManager {
    QString mName;
    QString mTitle;
    // Starts as the opposite of what the test expects, so a value that was never recorded cannot
    // pass.
    bool mRowsHoldPlugins = true;
    int mFamilyRows = 0;
};

// Once the modal window is up, records it and ends it with the named button, or the close box for "close".
void sAnswerWhenShown(const QString& answer, std::vector<SShownManager>& shown)
{
    // Polls, because the window does not exist yet when this function returns. The answer is
    // captured by value for that reason, while the caller's vector must outlive the timer.
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, &shown] {
        // The cast gives null both when no modal widget is up and when it is not a QFWindow;
        // either way the next tick tries again.
        auto* window = dynamic_cast<QFWindow*>(QApplication::activeModalWidget());
        if (window == nullptr)
            return;
        // Stopped before the answer, so a window is recorded once; deleteLater because the timer
        // is still emitting its signal.
        timer->stop();
        timer->deleteLater();
        auto* outline = window->findChild<QFAudioPluginsOutlineView*>(QStringLiteral("audioPluginsOutlineView"));
        // Recorded before the answer, which ends the window.
        shown.push_back({window->objectName(), window->windowTitle(), outline->hasAudioPluginPtr(),
                         outline->model()->rowCount()});
        if (answer == QLatin1String("close"))
            window->reject();
        else
            QTest::mouseClick(window->findChild<QPushButton*>(answer), Qt::LeftButton);
    });
    timer->start();
}

} // namespace

TEST(PluginManagerWindowControllerTests, OKAndTheCloseBoxEndTheModalWindowAndCloseIt)
{
    SInstalledColorRegistry colors;
    sRegisterPluginManagerFamilies();
    for (const char* answer : {"okButton", "close"}) {
        std::vector<SShownManager> shown;
        // Has to come first, as the next call blocks until the window is closed.
        sAnswerWhenShown(QLatin1String(answer), shown);
        PluginManagerWindowController::showPluginManagerWindowControllerWithWindowNibName(
                QLatin1String(PluginManagerWindowController::kWindowNibName));
        ASSERT_EQ(shown.size(), 1U) << answer;
        EXPECT_EQ(shown[0].mName, QStringLiteral("PluginManagerWindow"));
        EXPECT_EQ(shown[0].mTitle, QStringLiteral("Plug-in Manager"));
        EXPECT_FALSE(shown[0].mRowsHoldPlugins);
        // Compared with the registry's own count, so families registered by others do not upset
        // the test.
        EXPECT_EQ(shown[0].mFamilyRows, (int) CAudioPluginRegistry::getAudioPluginFamilyCount());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << answer;
    }
}

TEST(PluginManagerWindowControllerTests, TheListIsTheManagerWithItsTwoColumnsAndTheirTitles)
{
    SInstalledColorRegistry colors;
    std::vector<UInt32> families = sRegisterPluginManagerFamilies();
    PluginManagerWindowController controller(QLatin1String(PluginManagerWindowController::kWindowNibName));
    QFAudioPluginsOutlineView& outline = controller.getAudioPluginsOutlineView();
    QAbstractItemModel& model = *outline.model();
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Plug-in"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Enabled"));
    EXPECT_FALSE(outline.header()->isHidden());
    auto* okButton = controller.getWindow().findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(okButton, nullptr);
    EXPECT_EQ(okButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(okButton->isDefault());
    auto* explanation = controller.getWindow().findChild<QLabel*>(QStringLiteral("explanationText"));
    ASSERT_NE(explanation, nullptr);
    // Only the beginning is checked, which leaves the wording free to change.
    EXPECT_FALSE(explanation->text().startsWith(QStringLiteral("explanation")));

    // Families start collapsed; a switch in the window reaches the registry.
    QModelIndex family = model.index((int) families[0], 0);
    EXPECT_FALSE(outline.isExpanded(family));
    ASSERT_EQ(model.rowCount(family), 3);
    EXPECT_EQ(model.index(1, 0, family).data().toString(), QStringLiteral("Echo"));
    // Row 1 is "Echo" and column 1 its "Enabled" box, set through the model as an edit in the list
    // would be.
    EXPECT_TRUE(model.setData(model.index(1, 1, family), false, Qt::EditRole));
    // Starts true, so the check passes only if the registry reports the plug-in as off.
    bool isEnabled = true;
    CAudioPluginRegistry::getAudioPluginInfoAtIndex('TsMa', 1, nullptr, &isEnabled);
    EXPECT_FALSE(isEnabled);
    // The registry outlives the controller and would keep the switch, so the families are
    // registered again.
    sRegisterPluginManagerFamilies();
}
