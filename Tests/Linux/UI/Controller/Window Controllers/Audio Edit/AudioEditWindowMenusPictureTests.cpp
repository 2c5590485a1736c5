// The editor's own menus open over its window, each enabled as it would be for a selection in one of two channels
// with nothing to undo: the pictures show the disabled items beside the enabled ones. The fade's contextual menu
// opens over a fade with its type submenu beside it, the fade's type checked.

#include "SAudioEditItemsFixture.h"

#include "SPictureTest.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace AudioEditWindowFixture;

namespace {

class AudioEditWindowMenusPictureTests : public SAudioEditItemsTest {};

TEST_F(AudioEditWindowMenusPictureTests, TheEditorMenusOpen)
{
    SPictureTest picture("editor menus");
    ASSERT_NE(openWithFrames(4 * 44100), nullptr);
    mController->audioWaveformViewSelectionChanged(*mController->getAudioWaveformView(), samples(44100),
                                                   samples(44100), 1, 1);
    QFWindow& window = mController->getWindow();
    window.resize(1000, 640);
    mController->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ASSERT_EQ(mController->getEditorMenus().size(), 4U);
    for (QMenu* menu : mController->getEditorMenus()) {
        menu->popup(window.mapToGlobal(QPoint(20, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << sText(menu->title());
        int enabled = 0;
        int disabled = 0;
        for (const QAction* item : menu->actions())
            if (!item->isSeparator())
                (item->isEnabled() ? enabled : disabled)++;
        picture.render(*menu, sText(menu->objectName()));
        // Each menu holds both kinds for this selection: undo, cut and the waiting sheets' items are off.
        EXPECT_GT(enabled, 0) << sText(menu->title());
        EXPECT_GT(disabled, 0) << sText(menu->title());
        EXPECT_GT(menu->width(), 100) << sText(menu->title());
        menu->hide();
        QTest::qWait(0);
    }
}

TEST_F(AudioEditWindowMenusPictureTests, TheFadeMenuOpensWithItsTypes)
{
    SPictureTest picture("editor menus");
    ASSERT_NE(openWithFrames(kTenSeconds), nullptr);
    CFade* fade = addFade(2, 1, CFade::kTypeLinearOut);
    QFWindow& window = mController->getWindow();
    window.resize(1000, 640);
    mController->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QPoint at = window.mapToGlobal(QPoint(200, 200));
    mController->audioWaveformViewShowFadeContextualMenu(*mController->getAudioWaveformView(), *fade, at);
    QMenu* menu = mController->getFadeContextualMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QMenu* types = mController->getFadeTypeMenu();
    ASSERT_NE(types->menuAction(), nullptr);
    EXPECT_TRUE(menu->actions().contains(types->menuAction()));
    types->popup(at + QPoint(menu->width(), 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(types));
    int checked = 0;
    for (const QAction* type : types->actions())
        checked += type->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    picture.render(*menu, "fade contextual menu");
    picture.render(*types, "fade type submenu");
    types->hide();
    menu->hide();
    QTest::qWait(0);
}

} // namespace
