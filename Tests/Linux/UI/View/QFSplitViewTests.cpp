/*
 * Builds split views from stacked panes and checks their lengths, collapsing, dragging, delegate
 * calls and divider drawing. Most tests start from sMakeSplitView, which wraps one plain widget
 * per given length. Nearly all expected numbers follow from one rule: the panes share the height
 * that is left after 9 points for each divider. Drawing is checked without a screen, by passing a
 * RecordingDrawContext to draw() and reading back its operations. Dragging is driven by mouse
 * events sent to the split view itself, because the dividers belong to it and not to the panes.
 */
#include "QFSplitView.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Counts the resizes its contents get.
struct SCountingView : QWidget {
    // Every event of the widget passes through here, so the count misses no resize. The call to
    // the base class must stay, or the widget would stop handling its events.
    bool event(QEvent* event) override
    {
        mResizes += (event->type() == QEvent::Resize) ? 1 : 0;
        return QWidget::event(event);
    }
    int mResizes = 0;
};

// Counts the frame notices, keeps each proposed image rectangle and gives back whatever mAnswer
// holds, so a test can set the answer between two draws.
struct SRecordingSplitDelegate : SplitViewDelegate {
    bool respondsToSubviewFrameChange() const override { return true; }
    void splitViewChangedFrameOfSubview(SplitView&, SplitSubview&, const Host::SRect&, const Host::SRect&) override
    {
        mNotices++;
    }
    std::optional<Host::SRect> splitViewRectForDividerImage(SplitView&, const Host::SRect&, QWidget*, QWidget*,
                                                             const Host::SRect& proposed) override
    {
        mProposed.push_back(proposed);
        return mAnswer;
    }

    int mNotices = 0;
    std::vector<Host::SRect> mProposed;
    std::optional<Host::SRect> mAnswer;
};

// A split view of the given height with panes of the given lengths, stacked from top to bottom.
std::unique_ptr<QFSplitView> sMakeSplitView(int height, const std::vector<int>& lengths, int width = 200)
{
    auto splitView = std::make_unique<QFSplitView>();
    splitView->resize(width, height);
    for (int length : lengths) {
        // Created without a parent; addSubview makes it the child of a pane, so nothing here
        // deletes it.
        auto* view = new QWidget();
        view->setGeometry(0, 0, width, length);
        splitView->addSubview(view);
    }
    return splitView;
}

} // namespace

TEST(QFSplitViewTests, PlainViewIsWrappedIntoANewPaneWithItsFrame)
{
    QFSplitView splitView;
    splitView.resize(300, 400);
    auto* view = new QWidget();
    // The offset of 10, 20 must not survive inside the pane, where the view has to start at 0, 0.
    view->setGeometry(10, 20, 300, 120);
    splitView.addSubview(view);
    ASSERT_EQ(splitView.getSubviewCount(), 1);
    SplitSubview* pane = splitView.getSubviewAtPosition(0);
    EXPECT_NE(dynamic_cast<QFSplitSubview*>(pane), nullptr);
    EXPECT_EQ(view->parentWidget(), pane);
    EXPECT_EQ(view->pos(), QPoint(0, 0));
    // The search is recursive, so a count of 1 rules out any further widget between the pane and
    // the view.
    EXPECT_EQ(pane->findChildren<QWidget*>().size(), 1);

    // A pane is added as it is.
    auto* own = new QFSplitSubview();
    own->resize(300, 50);
    splitView.addSubview(own);
    EXPECT_EQ(splitView.getSubviewAtPosition(1), own);
    EXPECT_EQ(splitView.getDividerThickness(), 9.0);
}

TEST(QFSplitViewTests, ExpandingACollapsedPaneTakesItsFractionInWholePoints)
{
    // 401 points without the one divider of 9.
    auto splitView = sMakeSplitView(410, {200, 201});
    EXPECT_EQ(splitView->getLengthWithoutDividers(), 401.0);
    SplitSubview* pane = splitView->getSubviewAtPosition(0);
    pane->setCanCollapse(true);
    pane->collapse();
    EXPECT_TRUE(pane->isCollapsed());
    // The divider of a collapsed pane keeps its room: 410 - 9 = 401, not 410.
    EXPECT_EQ(splitView->getSubviewAtPosition(1)->getDimension(), 401.0);
    // Set while the pane is collapsed, the fraction takes effect on expanding: 0.25 * 401 =
    // 100.25. The return value and the widget's height are whole points, 100, but getDimension
    // keeps the exact value, so the other pane gets 401 - 100.25 = 300.75.
    pane->setFraction(0.25);
    EXPECT_EQ(pane->expand(false), 100.0);
    EXPECT_FALSE(pane->isCollapsed());
    EXPECT_DOUBLE_EQ(pane->getDimension(), 100.25);
    EXPECT_EQ(pane->height(), 100);
    EXPECT_DOUBLE_EQ(splitView->getSubviewAtPosition(1)->getDimension(), 300.75);
    // A pane that is not collapsed does not expand.
    EXPECT_EQ(pane->expand(false), 0.0);

    pane->setMinDimension(50, 0);
    pane->collapse();
    // With true the pane comes back at its minimum of 50 instead of the 100 it took above.
    EXPECT_EQ(pane->expand(true), 50.0);
    EXPECT_EQ(pane->getDimension(), 50.0);
}

TEST(QFSplitViewTests, EqualizingGivesEveryPaneTheSameLengthAndKeepsTheLimits)
{
    auto splitView = sMakeSplitView(300, {30, 100, 152});
    splitView->getSubviewAtPosition(0)->setMinDimension(20, 0);
    splitView->getSubviewAtPosition(1)->setMinDimension(30, 200);
    // Two dividers leave 300 - 18 = 282 points, which is 94 for each of the three panes. That lies
    // within all the limits set here, and the limits themselves must come out unchanged. A maximum
    // of 0 means that there is none, since 94 is accepted.
    splitView->equalizeSubviews();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(splitView->getSubviewAtPosition(i)->getDimension(), 94.0) << i;
    EXPECT_EQ(splitView->getSubviewAtPosition(0)->getMinDimension(), 20.0);
    EXPECT_EQ(splitView->getSubviewAtPosition(0)->getMaxDimension(), 0.0);
    EXPECT_EQ(splitView->getSubviewAtPosition(1)->getMinDimension(), 30.0);
    EXPECT_EQ(splitView->getSubviewAtPosition(1)->getMaxDimension(), 200.0);
    // Two panes and two dividers lie above it: 2 * (94 + 9) = 206, and 206 + 94 fills the 300.
    EXPECT_EQ(splitView->getSubviewAtPosition(2)->geometry(), QRect(0, 206, 200, 94));
}

TEST(QFSplitViewTests, DraggingUnderHalfTheMinimumCollapsesAndBackExpands)
{
    auto splitView = sMakeSplitView(309, {150, 150});
    SplitSubview* top = splitView->getSubviewAtPosition(0);
    top->setMinDimension(60, 0);
    top->setCanCollapse(true);
    // The view must be shown, because isVisible() is false for every child of a hidden window and
    // the check after collapsing would then prove nothing.
    splitView->show();

    // Just above the minimum's half: stops at the minimum.
    QTest::mousePress(splitView.get(), Qt::LeftButton, {}, QPoint(100, 154));
    // The press at 154 is 4 points into the divider at 150, so this release asks for a length of
    // 40 - 4 = 36. Half the minimum of 60 is 30, so the pane stays open at 60.
    QTest::mouseRelease(splitView.get(), Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_FALSE(top->isCollapsed());
    EXPECT_EQ(top->getDimension(), 60.0);

    // The divider now starts at 60. Releasing at 20 asks for 20 - 4 = 16, which is under 30, so
    // the pane collapses.
    QTest::mousePress(splitView.get(), Qt::LeftButton, {}, QPoint(100, 64));
    QTest::mouseRelease(splitView.get(), Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(top->isCollapsed());
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(splitView->getSubviewAtPosition(1)->getDimension(), 300.0);

    // Grabbed 4 points into the divider, which follows the pointer at that distance.
    QTest::mousePress(splitView.get(), Qt::LeftButton, {}, QPoint(100, 4));
    // 104 - 4 = 100 is above the minimum, so the pane opens to exactly that length. The lower pane
    // keeps 300 - 100 = 200 and starts at 100 + 9 = 109.
    QTest::mouseRelease(splitView.get(), Qt::LeftButton, {}, QPoint(100, 104));
    EXPECT_FALSE(top->isCollapsed());
    EXPECT_EQ(top->getDimension(), 100.0);
    EXPECT_EQ(splitView->getSubviewAtPosition(1)->getDimension(), 200.0);
    EXPECT_EQ(splitView->getSubviewAtPosition(1)->geometry().top(), 109);
}

TEST(QFSplitViewTests, SameFrameLaysContentsOutAgainButTellsTheDelegateOnce)
{
    auto splitView = sMakeSplitView(309, {150, 150});
    SRecordingSplitDelegate delegate;
    splitView->setDelegate(&delegate);
    auto* contents = new SCountingView();
    auto* pane = new QFSplitSubview();
    (new QVBoxLayout(pane))->addWidget(contents);
    pane->resize(200, 100);
    splitView->addSubview(pane);
    splitView->show();
    // Lets pending layout and resize events run, so that the counts taken next are a settled
    // baseline.
    QTest::qWait(0);
    int notices = delegate.mNotices;
    int resizes = contents->mResizes;
    // No length has changed, so the delegate must hear nothing new, yet the contents must be
    // resized again. The check asks only for more resizes, not for an exact number.
    splitView->adjustSubviews();
    QTest::qWait(0);
    EXPECT_EQ(delegate.mNotices, notices);
    EXPECT_GT(contents->mResizes, resizes);
}

TEST(QFSplitViewTests, DividersShowTheImageCentredOrWhereTheDelegateSays)
{
    auto splitView = sMakeSplitView(309, {150, 150}, 201);
    splitView->setBackground(SDrawColor{0.5, 0.5, 0.5, 1});
    RecordingDrawContext plain;
    splitView->draw(plain);
    // The background has to be filled before the image is drawn, or it would cover it.
    ASSERT_EQ(plain.getOperations().size(), 2U);
    EXPECT_EQ(plain.getOperations()[0].mKind, RecordingDrawContext::SOperation::kFillRect);
    EXPECT_EQ(plain.getOperations()[0].mRect.mY, 150);
    const auto& image = plain.getOperations()[1];
    EXPECT_EQ(image.mKind, RecordingDrawContext::SOperation::kImage);
    // (201 - 9) / 2 = 96, which the delegate is also offered as its proposal further down.
    EXPECT_EQ(image.mRect.mX, std::floor((201 - 9) / 2.0));
    EXPECT_EQ(image.mRect.mY, 150);
    EXPECT_EQ(image.mImageWidth, 9);

    SRecordingSplitDelegate delegate;
    delegate.mAnswer = Host::SRect{0, 150, 9, 9};
    splitView->setDelegate(&delegate);
    splitView->setBackground(std::nullopt);
    RecordingDrawContext moved;
    splitView->draw(moved);
    ASSERT_EQ(moved.getOperations().size(), 1U);
    EXPECT_EQ(moved.getOperations()[0].mRect.mX, 0);
    ASSERT_EQ(delegate.mProposed.size(), 1U);
    // The delegate is given the centred place, not its own earlier answer.
    EXPECT_EQ(delegate.mProposed[0].mX, 96);

    // A default rectangle is an answer too, and it suppresses the image.
    delegate.mAnswer = Host::SRect{};
    RecordingDrawContext none;
    splitView->draw(none);
    EXPECT_TRUE(none.getOperations().empty());
}

TEST(QFSplitViewTests, NestedSplitViewKeepsItsOwnDividers)
{
    SplitView outer;
    outer.resize(300, 400);
    auto* coupledPane = new SplitSubview();
    // Both inner views are built on a pane of the outer view; only their class differs, and that
    // decides the coupling.
    auto* coupled = new SplitView(coupledPane);
    auto* ownPane = new SplitSubview();
    auto* own = new QFSplitView(ownPane);
    outer.addPane(coupledPane);
    outer.addPane(ownPane);
    // A coupled split view takes the enclosing one's thickness; the application's never does.
    EXPECT_EQ(coupled->getDividerThickness(), outer.getDividerThickness());
    EXPECT_EQ(own->getDividerThickness(), 9.0);
    EXPECT_FALSE(own->isCoupled());

    // 100 + 9 + 100 = 209 leaves exactly one divider, hence the single image and, without a
    // background, no fill.
    own->resize(300, 209);
    for (int i = 0; i < 2; i++) {
        auto* view = new QWidget();
        view->resize(300, 100);
        own->addSubview(view);
    }
    RecordingDrawContext context;
    own->draw(context);
    ASSERT_EQ(context.getOperations().size(), 1U);
    EXPECT_EQ(context.getOperations()[0].mKind, RecordingDrawContext::SOperation::kImage);
}
