// The processing pane where a search window first puts it, on screens from a laptop's to a large one: every page
// of it shows each of its controls whole, none over another.

#include "../Window Controllers/Search/SSearchWindowFixture.h"

#include "MediaAssetProcessSettingsViewController.h"
#include "LayoutViews.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

using namespace SearchWindowFixtures;

namespace {

using MediaAssetProcessSettingsLayoutTests = SSearchWindowFixture;

// The page's shown controls, in the page's coordinates.
std::vector<std::pair<QString, QRect>> sControls(const QWidget& page)
{
    std::vector<std::pair<QString, QRect>> controls;
    // The search goes through all levels below the page, so controls inside group boxes and other
    // containers are found too.
    for (const QWidget* widget : page.findChildren<const QWidget*>()) {
        bool isControl = qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
                qobject_cast<const QLabel*>(widget);
        // isVisibleTo asks whether the widget would show if the page did, which leaves out
        // explicitly hidden controls. Parts inside a combo box are skipped, because they lie over
        // it by design and would count as an overlap.
        if (isControl && widget->isVisibleTo(&page) && !widget->size().isEmpty() &&
                (qobject_cast<const QComboBox*>(widget->parentWidget()) == nullptr))
            controls.push_back({widget->objectName() + " " + widget->property("text").toString(),
                                QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size())});
    }

    return controls;
}

} // namespace

TEST_F(MediaAssetProcessSettingsLayoutTests, EveryPageShowsItsControlsWholeAtTheFirstSize)
{
    const std::vector<Host::SRect> screens[] = {{{0, 0, 1600, 1000}}, {{0, 0, 1366, 768}}, {{0, 0, 1920, 1080}}};
    for (const std::vector<Host::SRect>& screen : screens) {
        SCOPED_TRACE(screen.front().mWidth);
        // Must come before make, since the window's first size is worked out from the screen it
        // finds.
        ScreenList::setScreenFramesForTesting(screen);
        SearchWindowController& controller = make();
        controller.showWindow();
        QFTabView& tabs = controller.getTabView();
        tabs.setCurrentIndex(tabs.count() - 1);
        QTabWidget& pages = *controller.getMediaAssetProcessSettingsViewController().getMainTabView();
        for (int index = 0; index < pages.count(); index++) {
            pages.setCurrentIndex(index);
            // Lets pending layout events run, so that the geometry read below belongs to the page
            // just chosen.
            QTest::qWait(0);
            QWidget& page = *pages.widget(index);
            SCOPED_TRACE(page.objectName().toStdString());
            std::vector<std::pair<QString, QRect>> controls = sControls(page);
            for (size_t one = 0; one < controls.size(); one++) {
                EXPECT_TRUE(page.rect().contains(controls[one].second)) << controls[one].first.toStdString();
                // Starting after one compares each pair once: three controls give 0-1, 0-2 and
                // 1-2. Controls that merely touch do not intersect.
                for (size_t other = one + 1; other < controls.size(); other++)
                    EXPECT_FALSE(controls[one].second.intersects(controls[other].second))
                            << controls[one].first.toStdString() << " over " << controls[other].first.toStdString();
            }
        }
        // The window has to go before the next screen is set, and the wait lets deferred deletions
        // run.
        mController.reset();
        QTest::qWait(0);
    }
}
