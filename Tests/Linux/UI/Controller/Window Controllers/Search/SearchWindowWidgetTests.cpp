// The search window as the user drives it: keys, menus, clicks.

#include "SSearchWindowFixture.h"

#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetRecentSearch.h"
#include "QFSearchField.h"
#include "QFSplitView.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

using namespace SearchWindowFixtures;

namespace {

using SearchWindowWidgetTests = SSearchWindowFixture;

// Queues the press and its release instead of sending them, so nothing reaches the widget until
// the event loop runs. Keys posted in a row are thus all waiting before the first is handled. Qt
// owns a posted event and deletes it, so each needs its own heap allocation.
void sPostKey(QWidget* widget, Qt::Key key, const QString& text)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace

TEST_F(SearchWindowWidgetTests, KeysTypedDuringASearchApplyAfterIt)
{
    SearchWindowController& controller = make();
    controller.showWindow();
    QFSearchField& field = controller.getSearchField();
    field.setFocus();
    // The key code comes from the letter's distance to 'a': 'd' is 3 further, which gives
    // Qt::Key_D. This holds for lowercase letters only.
    for (const char* letter : {"d", "o", "o", "r"})
        sPostKey(&field, (Qt::Key) (Qt::Key_A + (*letter - 'a')), QString::fromLatin1(letter));
    sPostKey(&field, Qt::Key_Return, QStringLiteral("\r"));
    // The x is in the queue behind Return before the search has begun. It must end up in the field
    // without becoming part of the searched text.
    sPostKey(&field, Qt::Key_X, QStringLiteral("x"));
    // Runs the event loop, which delivers the whole queue in the order it was posted.
    QTest::qWait(20);

    ASSERT_EQ(session().getRecentSearchCount(), 1U);
    EXPECT_EQ(sUTF8(session().getRecentSearchAtIndex(0)->getSearchString()), "door");
    EXPECT_EQ(field.text().toStdString(), "doorx");
    EXPECT_EQ(field.getRecentSearches(), QStringList{QStringLiteral("door")});
}

TEST_F(SearchWindowWidgetTests, ARecentStringChosenFromTheMenuSearchesAgain)
{
    SearchWindowController& controller = make();
    QFSearchField& field = controller.getSearchField();
    // The session records all three searches, while the field's own list merges the two for "rain"
    // into one entry.
    for (const char* text : {"rain", "door", "rain"}) {
        field.setText(QString::fromLatin1(text));
        field.search();
    }
    // Newest first, a repeated text moved up.
    EXPECT_EQ(field.getRecentSearches(), (QStringList{QStringLiteral("rain"), QStringLiteral("door")}));
    QMenu& menu = field.getMenu();
    std::vector<std::string> names;
    // A separator is written as "-", so that its place in the menu is checked along with the named
    // entries.
    for (QAction* action : menu.actions())
        names.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"searchFieldClearText", "-", "searchFieldRecentSearchesText",
                                               "recentSearch", "recentSearch"}));
    // Entries 0 to 2 are the clear command, the separator and the heading. The recent strings
    // follow newest first, so 3 is "rain" and 4 is "door".
    menu.actions()[4]->trigger();
    EXPECT_EQ(field.text().toStdString(), "door");
    // Three typed searches and the one from the menu make four: the session counts repeats that
    // the field's list drops.
    ASSERT_EQ(session().getRecentSearchCount(), 4U);
    EXPECT_EQ(list().allMediaAssets().getCount(), 5U);

    menu.actions()[0]->trigger();
    EXPECT_TRUE(field.getRecentSearches().isEmpty());
    // Never more than ten.
    for (int i = 0; i < 12; i++) {
        // The texts run from "0" to "11", two more than the list may hold, so the oldest have to
        // give way and "11" ends up in front.
        field.setText(QString::number(i));
        field.search();
    }
    EXPECT_EQ(field.getRecentSearches().size(), QFSearchField::kMaximumRecentCount);
    EXPECT_EQ(field.getRecentSearches().front().toStdString(), "11");
}

TEST_F(SearchWindowWidgetTests, DoubleClicksOnTheDividersOpenAndCloseThePanes)
{
    SearchWindowController& controller = make();
    controller.showWindow();
    QTest::qWait(0);
    QFSplitView& split = controller.getHorizontalSplitView();
    std::vector<Host::SRect> dividers = split.getDividerRects();
    ASSERT_EQ(dividers.size(), 2U);
    auto doubleClick = [&](size_t divider, Qt::KeyboardModifiers modifiers) {
        // A point 40 to the right of the divider's corner and 1 below it, in the split view's own
        // coordinates.
        QPoint point((int) (dividers[divider].mX + 40), (int) (dividers[divider].mY + 1));
        QTest::mouseClick(&split, Qt::LeftButton, modifiers, point);
        QTest::mouseClick(&split, Qt::LeftButton, modifiers, point);
        // Opening or closing a pane moves the dividers, so their places are read again before the
        // next click.
        dividers = split.getDividerRects();
    };
    doubleClick(1, Qt::NoModifier);
    EXPECT_TRUE(controller.getHorizontalBottomSplitSubview().isCollapsed());
    // With Alt, the double click has to bring the pane back at its initial dimension, not merely
    // open it.
    doubleClick(1, Qt::AltModifier);
    EXPECT_FALSE(controller.getHorizontalBottomSplitSubview().isCollapsed());
    EXPECT_DOUBLE_EQ(controller.getHorizontalBottomSplitSubview().getDimension(),
                     controller.getHorizontalBottomSplitSubviewInitialDimension());
    doubleClick(0, Qt::NoModifier);
    EXPECT_TRUE(controller.getHorizontalMiddleSplitSubview().isCollapsed());
    // A single click is the split view's own.
    QTest::qWait(500);
    // The wait before this click keeps it from pairing with the double click above, which ended at
    // a divider too.
    QTest::mouseClick(&split, Qt::LeftButton, Qt::NoModifier,
                      QPoint((int) (dividers[0].mX + 40), (int) (dividers[0].mY + 1)));
    EXPECT_TRUE(controller.getHorizontalMiddleSplitSubview().isCollapsed());
}

// Space in the asset list is the transport's: it reaches the playback controls, which start on the selection and
// pause on the next press, and the list's selection stays as it was.
TEST_F(SearchWindowWidgetTests, SpaceInTheAssetListPlaysAndPauses)
{
    SearchWindowController& controller = make();
    controller.showWindow();
    // The second list holds the indexes to select, so the selection is asset 1 alone.
    show({0, 1}, {1});
    list().setFocus();
    PlaybackControlsUIHelper& controls = controller.getPlaybackControlsUIHelper();
    // The state before the first Space has to come back after the second one, so it is pinned down
    // here first.
    ASSERT_EQ(controls.getState(), 3U);

    QTest::keyClick(&list(), Qt::Key_Space);
    EXPECT_EQ(controls.getState(), 4U);
    QTest::keyClick(&list(), Qt::Key_Space);
    EXPECT_EQ(controls.getState(), 3U);
    ASSERT_EQ(list().selectedMediaAssets().getCount(), 1U);
    EXPECT_EQ(list().selectedMediaAssets()[0], mAssets[1]);
}

// Process and Copy are held back while nothing is shown, and say so; with assets and a usable destination Process
// may start, and Copy either may or says why not.
TEST_F(SearchWindowWidgetTests, ADisabledProcessOrCopyButtonSaysWhy)
{
    SearchWindowController& controller = make();
    show({});
    QAbstractButton& process = controller.getProcessButton();
    QAbstractButton& copy = controller.getCopyButton();
    EXPECT_FALSE(process.isEnabled());
    EXPECT_NE(process.toolTip().toStdString().find("no assets"), std::string::npos);

    show({0, 1});
    // The setting is changed behind the window's back. The buttons follow it only once updateUI
    // has run.
    session().getProcessSettings().mDestFolderOption = 0;
    controller.updateUI();
    EXPECT_TRUE(process.isEnabled());
    EXPECT_TRUE(process.toolTip().isEmpty());
    // Equality allows two outcomes: enabled without a tool tip, or disabled with one. Disabled and
    // silent fails, and so does enabled with a reason.
    EXPECT_EQ(copy.isEnabled(), copy.toolTip().isEmpty());
}
