/*
 * Checks what the list does on a double-click and when its contextual menu is asked for. The
 * fixture class shows four assets in a window with a recording listener attached, and the tests
 * compare the recorded calls or the selected rows. The double-click action is a stored preference,
 * so it is removed after each test.
 */
#include "SAssetListFixture.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QTest>

namespace {

class SWaveformListener : public SRecordingAssetListListener {
public:
    void qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(QFMediaAssetsOutlineView&) override
    {
        mCalls.push_back("waveform");
    }
};

class QFMediaAssetsOutlineViewEventsTests : public SAssetListFixture {
protected:
    ~QFMediaAssetsOutlineViewEventsTests() override
    {
        // The listener is a member and goes before the fixture's list, so it is detached first.
        mList->setListener(nullptr);
        CPreferences::remove(SPref("mediaFileBrowserDoubleClickAction"));
    }

    void show()
    {
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
            addAsset({name});
        // Ascending by file name, so rows 0 to 3 are a.wav to d.wav and the tests can use fixed
        // row numbers.
        setUp(15, 'FlNm', 1);
        mList->setListener(&mWaveformListener);
        mList->setMediaAssets(mAssets);
        mWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    }
    QPoint centerOf(int row) const
    {
        return mList->visualRect(mList->model()->index(row, modelColumnOf('FlNm'))).center();
    }

    SWaveformListener mWaveformListener;
};

} // namespace

TEST_F(QFMediaAssetsOutlineViewEventsTests, ActionOneReportsTheSelectionThenPlays)
{
    show();
    QTest::mouseDClick(mList->viewport(), Qt::LeftButton, {}, centerOf(1));

    ASSERT_GE(mWaveformListener.mCalls.size(), 2U);
    // Only the last two calls are compared, as others may come before them. No action was stored,
    // so the default of 1 applies.
    EXPECT_EQ(std::vector<std::string>(mWaveformListener.mCalls.end() - 2, mWaveformListener.mCalls.end()),
              (std::vector<std::string>{"selection", "play"}));
}

TEST_F(QFMediaAssetsOutlineViewEventsTests, TheOtherActionsEditOpenTheEditorOrDoNothing)
{
    show();
    QModelIndex name = mList->model()->index(0, modelColumnOf('FlNm'));
    struct SCase {
        UInt32 mAction;
        QModelIndex mClicked;
        std::vector<std::string> mCalls;
    };
    // Action 2 needs a cell it can edit, so the outline column and an invalid index do nothing.
    // Action 3 does not depend on the clicked cell. The value 7 has no action and behaves like 0.
    const SCase cases[] = {
        {0, name, {}},
        {2, name, {"editing"}},
        {2, mList->model()->index(0, 0), {}},
        {2, QModelIndex(), {}},
        {3, QModelIndex(), {"waveform"}},
        {7, name, {}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mAction);
        QFMediaAssetsOutlineView::setAssetListDoubleClickAction(test.mAction);
        mWaveformListener.mCalls.clear();
        mList->doubleClick(test.mClicked);
        EXPECT_EQ(mWaveformListener.mCalls, test.mCalls);
    }
}

TEST_F(QFMediaAssetsOutlineViewEventsTests, TheContextualMenuSelectsAnUnselectedRowAlone)
{
    show();
    QMenu menu;
    mList->setContextualMenu(&menu);
    for (int row : {0, 1, 2})
        mList->selectionModel()->select(mList->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Row 1 belongs to the selection, which therefore stays at 0, 1 and 2. Row 3 does not, so it
    // replaces the selection. Without a row there is no menu.
    EXPECT_EQ(mList->menuForTableColumnItem(nullptr, mList->model()->index(1, 0)), &menu);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mList->menuForTableColumnItem(nullptr, mList->model()->index(3, 0)), &menu);
    EXPECT_EQ(selectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(mList->menuForTableColumnItem(nullptr, QModelIndex()), nullptr);
}
