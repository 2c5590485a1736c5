/*
 * Drives four small widgets through their public calls and simulated clicks: a view that follows
 * one status record at a time, a list of parameter rows, a group over four radio buttons, and a
 * link text. The list asks a delegate for its new rows, so the test supplies one that builds and
 * counts them. The list's expected positions are pixel numbers that rest on a row height of 28,
 * plus one more strip of that height for the add button.
 */
#include "LinkText.h"
#include "ParameterViewListView.h"
#include "RadioButtonGroup.h"
#include "SRecordingOpener.h"
#include "Status.h"
#include "StatusView.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

struct SRowMaker : ParameterViewListViewDelegate {
    ParameterView* parameterViewForNewRow(ParameterViewListView& list) override
    {
        mMade++;
        return new ParameterView();
    }
    int mMade = 0;
};

} // namespace

TEST(StatusViewTests, FieldsFollowTheShownStatusOnly)
{
    StatusView view;
    view.buildView();
    // isVisibleTo asks whether the field would show if the view did, so the view itself need not
    // be shown.
    EXPECT_FALSE(view.getProgressTextTextField()->isVisibleTo(&view));
    EXPECT_FALSE(view.getProgressIndicator()->isVisibleTo(&view));

    std::shared_ptr<Status> first = Status::status();
    EXPECT_EQ(first->getProgress(), 0.0F);
    EXPECT_FALSE(first->getPhase().has_value());
    view.setStatus(first);
    EXPECT_EQ(view.getFullTextTextField()->text(), "");
    first->setText("Copying take.wav");
    EXPECT_EQ(view.getFullTextTextField()->text(), "Copying take.wav");
    EXPECT_EQ(view.getProgressTextTextField()->text(), "Copying take.wav");
    first->setPhase(std::string("Copying"));
    EXPECT_EQ(view.getPhaseTextField()->text(), "Copying");

    // Showing a record leaves the bar as it is; later changes move it.
    first->setProgress(-1.0F);
    // A negative progress turns the bar into Qt's busy display, which a range of 0 to 0 selects; a
    // progress of 0 brings the steps back.
    EXPECT_EQ(view.getProgressIndicator()->maximum(), 0);
    first->setProgress(0.0F);
    EXPECT_EQ(view.getProgressIndicator()->maximum(), StatusView::kProgressSteps);
    EXPECT_EQ(view.getProgressIndicator()->value(), 0);
    first->setProgress(0.5F);
    EXPECT_EQ(view.getProgressIndicator()->value(), StatusView::kProgressSteps / 2);

    view.setShowProgressIndicator(true);
    EXPECT_FALSE(view.getFullTextTextField()->isVisibleTo(&view));
    EXPECT_TRUE(view.getProgressIndicator()->isVisibleTo(&view));

    std::shared_ptr<Status> second = Status::status();
    view.setStatus(second);
    // The first record was replaced, so its changes must no longer arrive: 0.9 would otherwise
    // move the bar off the half that 0.5 left.
    first->setText("stale");
    first->setProgress(0.9F);
    EXPECT_EQ(view.getFullTextTextField()->text(), "");
    EXPECT_EQ(view.getProgressIndicator()->value(), StatusView::kProgressSteps / 2);
    view.setStatus(nullptr);
    second->setText("after");
    EXPECT_EQ(view.getFullTextTextField()->text(), "");
}

TEST(ParameterViewListViewTests, RowsComeAndGoWithTheirRemoveButtons)
{
    ParameterViewListView list;
    list.setGeometry(100, 500, 300, 28);
    SRowMaker maker;
    list.setDelegate(&maker);
    list.show();

    list.addParameter();
    ASSERT_EQ(list.getParameterViewsArray().size(), 1U);
    ParameterView* first = list.getParameterViewsArray()[0];
    // A lone row cannot be removed, so clicks cannot empty the list; with a second row both
    // buttons become usable.
    EXPECT_FALSE(first->getRemoveButton()->isEnabled());
    // The window grows 28 points downwards, its top edge fixed.
    EXPECT_EQ(list.geometry(), QRect(100, 500, 300, 56));

    QTest::mouseClick(list.getAddButton(), Qt::LeftButton);
    EXPECT_EQ(maker.mMade, 2);
    ParameterView* second = list.getParameterViewsArray()[1];
    EXPECT_TRUE(first->getRemoveButton()->isEnabled());
    EXPECT_TRUE(second->getRemoveButton()->isEnabled());
    EXPECT_EQ(second->geometry(), QRect(0, 28, 300, 28));
    EXPECT_EQ(list.height(), 84);
    // 32 by 32, 30 points from the right edge, 3 below the bottom measured up.
    EXPECT_EQ(second->getRemoveButton()->geometry(), QRect(270, -1, 32, 32));
    EXPECT_EQ(second->getContentBounds().width(), 268);
    // 84 - 29 = 55 is one pixel above the last strip, which starts at 56, just as a remove button
    // starts at -1 in its row.
    EXPECT_EQ(list.getAddButton()->geometry(), QRect(270, 84 - 29, 32, 32));

    QTest::mouseClick(first->getRemoveButton(), Qt::LeftButton);
    ASSERT_EQ(list.getParameterViewsArray().size(), 1U);
    EXPECT_EQ(list.getParameterViewsArray()[0], second);
    EXPECT_FALSE(second->getRemoveButton()->isEnabled());
    // The row below moved up.
    EXPECT_EQ(second->geometry().top(), 0);
    EXPECT_EQ(list.geometry(), QRect(100, 500, 300, 56));
}

TEST(ParameterViewListViewTests, FiveRowsMakeSixStrips)
{
    ParameterViewListView list;
    list.resize(300, 28);
    std::vector<ParameterView*> rows;
    for (int i = 0; i < 5; i++)
        rows.push_back(new ParameterView());
    list.setParameterViewsArray(rows);
    // Five rows and the add strip: 6 * 28 = 168. The last row starts at 4 * 28 = 112 and the sixth
    // strip at 5 * 28 = 140.
    EXPECT_EQ(list.height(), 168);
    EXPECT_EQ(list.getParameterViewsArray().size(), 5U);
    EXPECT_EQ(rows[4]->geometry().top(), 112);
    RecordingDrawContext context;
    list.draw(context);
    ASSERT_EQ(context.getOperations().size(), 6U);
    EXPECT_EQ(context.getOperations()[5].mRect.mY, 140);
    EXPECT_NE(context.getOperations()[0].mColor, context.getOperations()[1].mColor);
    EXPECT_EQ(context.getOperations()[0].mColor, context.getOperations()[2].mColor);
    list.setParameterViewsArray({});
    EXPECT_EQ(list.height(), 28);
}

TEST(RadioButtonGroupTests, ActsAsOneGroupOverFourButtons)
{
    QRadioButton buttons[4];
    RadioButtonGroup group;
    group.setRadioButtons(&buttons[0], &buttons[1], &buttons[2], &buttons[3]);
    int told = 0;
    group.setTarget([&told](RadioButtonGroup&) { told++; });
    group.selectButtonAtIndex(1);
    EXPECT_EQ(std::vector<bool>({buttons[0].isChecked(), buttons[1].isChecked(), buttons[2].isChecked(),
                                 buttons[3].isChecked()}), std::vector<bool>({false, true, false, false}));
    EXPECT_EQ(group.indexOfSelectedButton(), 1);
    group.selectButtonAtIndex(3);
    EXPECT_EQ(group.indexOfSelectedButton(), 3);
    // An index without a button unchecks button 3, yet the group still reports the last valid
    // index, 3.
    group.selectButtonAtIndex(7);
    EXPECT_EQ(group.indexOfSelectedButton(), 3);
    EXPECT_FALSE(buttons[3].isChecked());
    buttons[2].click();
    EXPECT_EQ(group.indexOfSelectedButton(), 2);
    // Only the click told the target; the three selectButtonAtIndex calls before it did not.
    EXPECT_EQ(told, 1);
    buttons[3].click();
    EXPECT_TRUE(buttons[3].isChecked());
    // The buttons share no parent, so Qt's exclusivity among siblings does not apply and the group
    // itself has to uncheck the other one.
    EXPECT_FALSE(buttons[2].isChecked());
    EXPECT_EQ(told, 2);
}

TEST(LinkTextTests, OpensOnlyWhenTheTextIsClicked)
{
    SRecordingOpener opener;
    LinkText link;
    link.resize(300, 40);
    link.setText("example.org", "https://example.org/about");
    link.show();
    QRect rect = link.getLinkRect();
    EXPECT_EQ(rect.bottom(), 39);
    EXPECT_NEAR(rect.center().x(), 150, 1);
    // (2, 2) lies in the widget but outside the centred text; only the second click should reach
    // the opener.
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(&link, Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(opener.waitForOpened(1), "https://example.org/about\n");
}
