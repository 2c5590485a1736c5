// The editor's own menus open over its window, each enabled as it would be for a selection in one of two channels
// with nothing to undo: the pictures show the disabled items beside the enabled ones.

#include "SAudioEditWindowFixture.h"

#include "SPictureTest.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace AudioEditWindowFixture;

namespace {

class AudioEditWindowMenusPictureTests : public SAudioEditWindowTest {};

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

} // namespace
