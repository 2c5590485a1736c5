// The interface kit's picture: a session window stacking a split view of three panes (a parameter list of three
// rows, a tab view and a colour view) over a status line with progress, alone and with its unsaved-changes alert.

#include "ColorView.h"
#include "ParameterViewListView.h"
#include "QFSplitView.h"
#include "QFWindow.h"
#include "SPictureTest.h"
#include "SSessionWindowFixture.h"
#include "LayoutViews.h"
#include "Status.h"
#include "StatusView.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A window controller whose window is put together in code, with the views kept at hand for the
// test to set and measure.
class SKitWindowController : public SessionWindowController {
public:
    // Reads prefs[0] to prefs[3], so the pointer must lead to at least four preferences that exist
    // during this call.
    SKitWindowController(std::unique_ptr<CSession> session, const SFloat32Pref* prefs) :
            SessionWindowController("InterfaceKitWindow", std::move(session), prefs[0], prefs[1], prefs[2], prefs[3])
    {
    }

    // Null until buildWindow() has run. The layout gives both views to the window, which deletes
    // them; these pointers do not own anything.
    QFSplitView* mSplitView = nullptr;
    StatusView* mStatusView = nullptr;
    // Shared with the status view, so the test can change phase, text and progress here and see
    // them in the window.
    std::shared_ptr<Status> mStatus = Status::status();

protected:
    // The sizes are chosen to add up. With no margins or spacing, 600 points less the 26 of the
    // status line leave 574 for the split view, which is what the panes of 180, 170 and 206 and
    // the two dividers need. Changing one height means changing the expected rectangles too.
    QFWindow* buildWindow() override
    {
        auto* window = new QFWindow(nullptr, Qt::Window);
        window->resize(800, 600);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        mSplitView = new QFSplitView();
        mSplitView->setObjectName("splitView");
        mSplitView->setBackground(SDrawColor{0.85, 0.85, 0.85, 1.0});
        auto* list = new ParameterViewListView();
        list->setObjectName("parameterList");
        list->resize(800, 28);
        std::vector<ParameterView*> rows;
        for (int i = 0; i < 3; i++) {
            auto* row = new ParameterView();
            // Numbered names let the test find the button of a given row.
            row->getRemoveButton()->setObjectName(QStringLiteral("removeButton%1").arg(i));
            (new QLabel(QStringLiteral("Parameter %1").arg(i + 1), row))->move(8, 6);
            rows.push_back(row);
        }
        list->setParameterViewsArray(rows);
        list->setGeometry(0, 0, 800, 180);
        auto* tabs = new QFTabView();
        tabs->setObjectName("tabView");
        tabs->addTab(new QLabel("Settings go here"), "Settings");
        tabs->addTab(new QLabel("Details"), "Details");
        tabs->setGeometry(0, 0, 800, 170);
        auto* color = new ColorView();
        color->setObjectName("colorPane");
        color->setColor(SDrawColor{0.30, 0.45, 0.70, 1.0});
        color->setGeometry(0, 0, 800, 206);
        // The order here is the order from top to bottom. The casts give the braced list one
        // element type, without which the loop would not compile.
        for (QWidget* view : {(QWidget*) list, (QWidget*) tabs, (QWidget*) color})
            mSplitView->addSubview(view);
        for (int i = 0; i < 3; i++)
            mSplitView->getSubviewAtPosition(i)->setObjectName(QStringLiteral("pane%1").arg(i));
        // The stretch of 1 hands the split view all the height that the fixed status line leaves.
        layout->addWidget(mSplitView, 1);

        mStatusView = new StatusView();
        mStatusView->setObjectName("statusView");
        mStatusView->buildView();
        mStatusView->setFixedHeight(26);
        mStatusView->setStatus(mStatus);
        mStatusView->setShowProgressIndicator(true);
        layout->addWidget(mStatusView);
        // Comes last, when the window's views are in place.
        window->awakeFromNib();
        return window;
    }
};

using InterfaceKitPictureTests = SSessionWindowFixture;

} // namespace

TEST_F(InterfaceKitPictureTests, SessionWindowWithSplitPanesAndStatus)
{
    SPictureTest picture("interface kit");
    auto controller = SessionWindowController::create<SKitWindowController>(nullptr,
            std::make_unique<STestSession>(mScript, sFileAt(makeDocument("Kit Session.snsf"))), mPrefs.data());
    controller->setDelegate(&mDelegate);
    // At its laid-out size, stored as a user's, so that the panes keep their first lengths.
    store(2, 800);
    // The same 800 by 600 that buildWindow() gives the window.
    store(3, 600);
    controller->showWindow();
    controller->mStatus->setPhase(std::string("Converting"));
    controller->mStatus->setText("take 3 of 12");
    controller->mStatus->setProgress(0.25F);
    QFWindow& window = controller->getWindow();
    // Lets pending events run, so that layout and status changes have arrived before the picture
    // is taken.
    QTest::qWait(0);

    picture.render(window, "session window");
    // 574 points of split view: three panes of 180, 170 and 206 with two 9-point dividers; the status below.
    SPictureTest::expectNamedAt(window, "splitView", QRect(0, 0, 800, 574));
    SPictureTest::expectNamedAt(window, "pane0", QRect(0, 0, 800, 180));
    SPictureTest::expectNamedAt(window, "pane1", QRect(0, 189, 800, 170));
    SPictureTest::expectNamedAt(window, "pane2", QRect(0, 368, 800, 206));
    // The first divider starts where pane 0 ends, at 180; the second at 189 + 170 = 359.
    std::vector<Host::SRect> dividers = controller->mSplitView->getDividerRects();
    ASSERT_EQ(dividers.size(), 2U);
    EXPECT_EQ(dividers[0].mY, 180);
    EXPECT_EQ(dividers[1].mY, 359);
    SPictureTest::expectNamedAt(window, "statusView", QRect(0, 574, 800, 26));
    for (const char* name : {"phaseTextField", "progressTextTextField", "progressIndicator"})
        EXPECT_TRUE(window.findChild<QWidget*>(name)->isVisibleTo(&window)) << name;
    // Progress is a fraction of kProgressSteps, so 0.25 is a quarter of them.
    EXPECT_EQ(window.findChild<QProgressBar*>("progressIndicator")->value(), StatusView::kProgressSteps / 4);
    // Remove buttons: 30 points from the right edge of each 28-point row.
    for (int i = 0; i < 3; i++)
        SPictureTest::expectNamedAt(window, QStringLiteral("removeButton%1").arg(i).toLatin1().constData(),
                QRect(770, i * 28 - 1, 32, 32));
    EXPECT_EQ(window.findChild<QLabel*>("phaseTextField")->text(), "Converting");

    // With the unsaved-changes alert, the real one, over the window.
    controller->getSession().setDirty(true);
    AlertService::setCurrent(nullptr);
    controller->closeWindow();
    // The box comes up from the run loop, so it has to turn before there is an alert to look at.
    ASSERT_TRUE(sRunLoopUntil([] { return !sShownAlerts().empty(); }));
    QMessageBox* alert = sShownAlerts().front();
    EXPECT_TRUE(alert->text().contains("Kit Session"));
    picture.render(window, "session window with unsaved changes");
    picture.render(*alert, "unsaved changes alert");
    // Noted before the click, so the wait below ends on a new log entry and not on one already
    // there.
    int before = (int) mScript.mLog.size();
    sClickAlertButtonWhenShown("Cancel");
    ASSERT_TRUE(sRunLoopUntil([this, before] { return (int) mScript.mLog.size() > before; }));
    EXPECT_EQ(mScript.mLog.back(), "cancelled");
    // Cancelling the alert must leave the window open.
    EXPECT_TRUE(window.isVisible());
    AlertService::setCurrent(&mAlerts);
}
