#include "SAssetListFixture.h"

#include "AlertService.h"
#include "CID3TagDescribedValue.h"
#include "CMetadataItem.h"
#include "ID3CommentsWindow.h"
#include "ImageAndTextCells.h"
#include "MetadataUIHelper.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

constexpr UInt64 kSearchOptions = 15;
// With 1, the default, an edit over several selected rows asks first; with 0 it goes to all of
// them at once.
const SUInt32Pref kChangeAllPref("mediaFileBrowserDisplayChangeAllSheet", 1);

// Keeps each sheet's completion for the test to answer.
class SHeldSheets : public AlertService {
public:
    // Installs itself as the current service, so sheets opened during a test land here. The
    // destructor clears the pointer before the object is gone.
    SHeldSheets() { AlertService::setCurrent(this); }
    ~SHeldSheets() override { AlertService::setCurrent(nullptr); }

    SAlertAnswer runAppModal(const SAlertRequest&) override { return {0, false}; }
    void beginSheet(const SAlertRequest& request, QWidget*, Completion completion) override
    {
        mRequests.push_back(request);
        mCompletions.push_back(std::move(completion));
    }
    // Answers the latest sheet, so one must be pending. The completion is moved out and popped
    // before it runs, which lets it open another sheet without disturbing the vector it came from.
    // The entry in mRequests stays, so its size counts the sheets asked for so far, not those
    // still open.
    void answer(int buttonIndex, bool isSuppressionOn)
    {
        Completion completion = std::move(mCompletions.back());
        mCompletions.pop_back();
        completion({buttonIndex, isSuppressionOn});
    }

    std::vector<SAlertRequest> mRequests;
    std::vector<Completion> mCompletions;
};

// Records bin requests with the number of assets passed, so one asset put in gives "added 1". The
// bin's contents are not changed here; a test that needs an asset in the bin inserts it into
// mInBin itself.
class SBinListener : public SRecordingAssetListListener {
public:
    void mediaAssetsAddedToCurrentBin(QFMediaAssetsOutlineView&, const CMediaAssetArray& mediaAssets) override
    {
        mCalls.push_back("added " + std::to_string(mediaAssets.getCount()));
    }
    void mediaAssetsRemovedFromCurrentBin(QFMediaAssetsOutlineView&, const CMediaAssetArray& mediaAssets) override
    {
        mCalls.push_back("removed " + std::to_string(mediaAssets.getCount()));
    }
};

class QFMediaAssetsOutlineViewEditingTests : public SAssetListFixture {
protected:
    // Removed before and after each test, as a stored 0 left by one test would silence the
    // question in the next.
    QFMediaAssetsOutlineViewEditingTests() { CPreferences::remove(kChangeAllPref); }
    ~QFMediaAssetsOutlineViewEditingTests() override
    {
        // mBinListener is destroyed before the fixture base that holds the list, so the list has
        // to let go of it first.
        mList->setListener(nullptr);
        CPreferences::remove(kChangeAllPref);
    }

    void show(const std::vector<UInt32>& itemIDs)
    {
        // The column list has to be stored before setUp(), which builds the columns from it.
        storeDisplayedColumns(itemIDs);
        setUp(kSearchOptions);
        mList->setListener(&mBinListener);
        mList->setMediaAssets(mAssets);
    }
    // Searches the displayed rows, since sorting can give an asset another row than its place in
    // mAssets. Returns -1 when no row shows the asset.
    int rowOf(const CMediaAsset* asset) const
    {
        for (int row = 0; row < mList->model()->rowCount(); row++) {
            if (mList->mediaAssetForIndex(mList->model()->index(row, 0)) == asset)
                return row;
        }
        return -1;
    }
    QModelIndex cell(const CMediaAsset* asset, UInt32 itemID) const
    {
        return mList->model()->index(rowOf(asset), modelColumnOf(itemID));
    }
    // Replaces the selection with whole rows. The rows are addressed through the name column, so
    // 'FlNm' has to be among the displayed columns.
    void select(const std::vector<CMediaAsset*>& assets)
    {
        mList->selectionModel()->clearSelection();
        for (CMediaAsset* asset : assets)
            mList->selectionModel()->select(cell(asset, 'FlNm'), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // What the edits report, not the selecting.
        mBinListener.mCalls.clear();
    }
    // Writes through the model as a finished cell editor would, without opening one.
    void edit(const CMediaAsset* asset, UInt32 itemID, const char* text) const
    {
        mList->model()->setData(cell(asset, itemID), QString::fromUtf8(text), Qt::EditRole);
    }
    std::string title(const CMediaAsset* asset) const
    {
        return CDatabase::getMetadataRegistry()->getItem('TIT2')->getValueAsString(*asset, false).getCString().getBytes();
    }
    bool onDisk(const char* name) const
    {
        return std::filesystem::exists(std::string(mFolder->getPath().getCString().getBytes()) + "/" + name);
    }
    // Assets a.wav, b.wav and c.wav in the columns, all three selected.
    void showThreeSelected(const std::vector<UInt32>& itemIDs)
    {
        // mAssets has to be empty before this, because its first three entries are taken to be the
        // ones added here.
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            addAsset({name});
        show(itemIDs);
        select({mAssets[0], mAssets[1], mAssets[2]});
    }
    // The database removes the third asset while a question is up; it is freed before the answer.
    void removeThirdAsset()
    {
        // The pointer is kept because its array entry goes before the last use. The list drops the
        // asset before the library frees it, so that no row is left pointing at freed memory.
        CMediaAsset* removed = mAssets[2];
        mList->removeMediaAssets(CMediaAssetArray(removed, false));
        mAssets.removeAtIndex(2);
        mLibrary->removeMediaAsset(removed);
    }
    std::vector<std::string> threeTitles() const
    {
        return {title(mAssets[0]), title(mAssets[1]), title(mAssets[2])};
    }
    std::string comment(const CMediaAsset* asset) const
    {
        return CID3TagComments::sGetFromMetadataValueProvider(*asset).getText().getCString().getBytes();
    }
    std::vector<std::string> threeComments() const
    {
        return {comment(mAssets[0]), comment(mAssets[1]), comment(mAssets[2])};
    }
    // The comments editor of the asset's row, as its button opens it, confirmed with the text.
    void confirmComment(const CMediaAsset* asset, const char* text)
    {
        // The 'COMM' column has to be displayed. A failed ASSERT returns from this helper only;
        // the calling test goes on.
        const SMetadataUIHelperCell* commentCell = mList->cellForIndex(cell(asset, 'COMM'));
        ASSERT_NE(commentCell, nullptr);
        mList->metadataUIHelper().buttonClicked(*commentCell);
        ID3CommentsWindow* editor = mList->metadataUIHelper().getID3CommentsWindow();
        ASSERT_NE(editor, nullptr);
        editor->commentTextField()->setText(QString::fromUtf8(text));
        QTest::mouseClick(editor->getOKButton(), Qt::LeftButton);
    }
    void showWindow()
    {
        mWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    }
    void click(const QPoint& point) const
    {
        QTest::mouseClick(mList->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        // Two clicks, not a double-click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    }

    SHeldSheets mSheets;
    SBinListener mBinListener;
};

} // namespace

TEST_F(QFMediaAssetsOutlineViewEditingTests, OneSelectedRowIsChangedAtOnceWithoutAQuestion)
{
    addAsset({"a.wav"});
    addAsset({"b.wav"});
    show({'FlNm', 'TIT2'});
    select({mAssets[0]});
    ASSERT_TRUE(mList->isCellEditable(cell(mAssets[0], 'TIT2')));

    edit(mAssets[0], 'TIT2', "Rain");

    EXPECT_TRUE(mSheets.mRequests.empty());
    EXPECT_EQ(title(mAssets[0]), "Rain");
    EXPECT_EQ(title(mAssets[1]), "");
    EXPECT_EQ(mBinListener.mCalls, (std::vector<std::string>{"metadata"}));
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, TheSecondButtonChangesTheEditedRowAndTheCheckBoxStopsTheQuestion)
{
    showThreeSelected({'FlNm', 'TIT2'});

    edit(mAssets[1], 'TIT2', "One");
    ASSERT_EQ(mSheets.mRequests.size(), 1U);
    EXPECT_EQ(mSheets.mRequests[0].mButtonTitles.size(), 2U);
    EXPECT_TRUE(mSheets.mRequests[0].mSuppressionButtonTitle.hasValue());
    // The edit is held back: no report goes out while the sheet waits for its answer.
    EXPECT_TRUE(mBinListener.mCalls.empty());
    // Index 1 is the second button, which keeps the change to the edited row. The ticked check box
    // is stored as 0 with this button too.
    mSheets.answer(1, true);
    EXPECT_EQ(threeTitles(), (std::vector<std::string>{"", "One", ""}));
    EXPECT_EQ(mBinListener.mCalls, (std::vector<std::string>{"metadata"}));
    EXPECT_EQ(CPreferences::getUInt32(kChangeAllPref, CString::mEmpty), 0U);

    // With 0 stored, this edit skips the sheet and reaches the three rows that are still selected,
    // so the request count stays at 1.
    edit(mAssets[2], 'TIT2', "All");
    EXPECT_EQ(mSheets.mRequests.size(), 1U);
    EXPECT_EQ(threeTitles(), (std::vector<std::string>{"All", "All", "All"}));
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, TheFirstButtonChangesOnlyTheAssetsStillInTheList)
{
    showThreeSelected({'FlNm', 'TIT2'});
    edit(mAssets[0], 'TIT2', "Wind");
    ASSERT_EQ(mSheets.mRequests.size(), 1U);

    // The held completion was made with three rows selected and runs with two left. It has to find
    // its assets in the list again, since the third pointer is no longer valid.
    removeThirdAsset();
    mSheets.answer(0, false);

    EXPECT_EQ(title(mAssets[0]), "Wind");
    EXPECT_EQ(title(mAssets[1]), "Wind");
    // The check box was left unticked, so the preference still reads 1 and the next such edit
    // would ask again.
    EXPECT_EQ(CPreferences::getUInt32(kChangeAllPref, CString::mEmpty), 1U);
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, AnAnswerAfterTheEditedAssetWentChangesNothing)
{
    for (const char* name : {"a.wav", "b.wav"})
        addAsset({name});
    show({'FlNm', 'TIT2'});
    select({mAssets[0], mAssets[1]});
    edit(mAssets[0], 'TIT2', "Wind");
    // The edited asset leaves the list but stays in mAssets. Although button 0 means all selected
    // rows, b.wav must not get the text once the edited row is gone.
    mList->removeMediaAssets(CMediaAssetArray(mAssets[0], false));
    mSheets.answer(0, false);

    EXPECT_EQ(title(mAssets[1]), "");
    EXPECT_TRUE(mBinListener.mCalls.empty());
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, AFileNameEditRenamesTheEditedRowsFileAloneWithoutAQuestion)
{
    for (const char* name : {"a.wav", "c.wav", "d.wav"})
        addAsset({name});
    show({'FlNm', 'TIT2'});
    select({mAssets[0], mAssets[1], mAssets[2]});

    // Three rows are selected, but two files in a folder cannot share a name, so a file name goes
    // to the edited row alone and no sheet opens.
    edit(mAssets[0], 'FlNm', "b.wav");

    EXPECT_TRUE(mSheets.mRequests.empty());
    EXPECT_FALSE(onDisk("a.wav"));
    EXPECT_TRUE(onDisk("b.wav"));
    EXPECT_TRUE(onDisk("c.wav"));
    EXPECT_TRUE(onDisk("d.wav"));
    EXPECT_EQ(mList->model()->data(cell(mAssets[0], 'FlNm')).toString().toStdString(), "b.wav");
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, NamesThatAreNoFreePlainFileNameRenameNothing)
{
    addAsset({"a.wav"});
    addAsset({"c.wav"});
    show({'FlNm'});
    select({mAssets[0]});
    // The explicit length of 7 keeps what follows the zero byte: x, zero, y and ".wav". Without it
    // the string would end after the x.
    const std::string nul("x\0y.wav", 7);
    // "c.wav" is well formed but already taken by the second asset. The other names are empty,
    // contain a slash or a zero byte, or stand for a folder.
    for (const std::string& name : {std::string(""), std::string("x/y.wav"), std::string("."), std::string(".."),
                                    std::string("c.wav"), nul}) {
        SCOPED_TRACE(name);
        mList->model()->setData(cell(mAssets[0], 'FlNm'), QString::fromUtf8(name.data(), (int) name.size()),
                                Qt::EditRole);
        EXPECT_TRUE(onDisk("a.wav"));
        EXPECT_EQ(mList->model()->data(cell(mAssets[0], 'FlNm')).toString().toStdString(), "a.wav");
    }
    // Counting the folder's entries catches a file created under an unexpected name, such as one
    // cut off at the zero byte. The two files added above must be all there is.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder->getPath().getCString().getBytes()),
                            std::filesystem::directory_iterator()), 2);
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, AnAssetOfTwoFilesCannotBeRenamed)
{
    addAsset({"a1.wav", "a2.wav"});
    addAsset({"b.wav"});
    show({'FlNm'});
    select({mAssets[0]});
    EXPECT_FALSE(mList->isRenameSelectedMediaAssetAvailable());
    // This goes straight to the model, past the availability check, so the model has to refuse the
    // rename by itself.
    edit(mAssets[0], 'FlNm', "z.wav");
    EXPECT_TRUE(onDisk("a1.wav"));
    EXPECT_TRUE(onDisk("a2.wav"));
    EXPECT_FALSE(onDisk("z.wav"));

    select({mAssets[1]});
    EXPECT_TRUE(mList->isRenameSelectedMediaAssetAvailable());
    // Two selected rows are refused although b.wav alone was accepted just above.
    select({mAssets[0], mAssets[1]});
    EXPECT_FALSE(mList->isRenameSelectedMediaAssetAvailable());
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, TheBinCheckBoxAsksTheListenerWithOneAsset)
{
    addAsset({"a.wav"});
    show({'FlNm'});
    QModelIndex box = mList->model()->index(0, modelColumnOf(QFMediaAssetsOutlineViewTableColumn::kBinColumnID));
    // No cell editor opens on the check box, yet setData() on it works: the new value is passed to
    // the listener as a request.
    EXPECT_FALSE(mList->isCellEditable(box));

    mList->model()->setData(box, true, Qt::EditRole);
    mList->model()->setData(box, false, Qt::EditRole);

    EXPECT_EQ(mBinListener.mCalls, (std::vector<std::string>{"added 1", "removed 1"}));
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, TrackRowsAndTheOutlineColumnAreNeverEdited)
{
    addAsset({"movie.mov"}, 2, 0);
    show({'FlNm', 'TIT2'});
    QModelIndex row = mList->model()->index(0, 0);
    mList->expand(row);
    // Loads the track rows, so that index() can return the first one below.
    mList->model()->rowCount(row);
    QModelIndex track = mList->model()->index(0, modelColumnOf('TIT2'), row);

    // This index is in column 0, the outline column. The title cell of the same asset is editable,
    // so the refusals come from the column and from the track row, not from the asset.
    EXPECT_FALSE(mList->isCellEditable(row));
    EXPECT_FALSE(mList->isCellEditable(track));
    EXPECT_TRUE(mList->isCellEditable(mList->model()->index(0, modelColumnOf('TIT2'))));
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, AnEditorsChangeOverThreeRowsReachesAllOnTheFirstButtonElseItsOwnRow)
{
    struct SCase {
        int mButton;
        std::vector<std::string> mComments;
    };
    for (SCase test : {SCase{0, {"Hiss", "Hiss", "Hiss"}}, SCase{1, {"", "Hiss", ""}}}) {
        SCOPED_TRACE(test.mButton);
        // Without this the second round's assets would follow the first three, and the helper
        // would select the old ones, which already hold comments.
        mAssets.removeAll();
        showThreeSelected({'FlNm', 'COMM'});
        // answer() leaves the request in place, so the count of 1 below needs a fresh start.
        mSheets.mRequests.clear();

        confirmComment(mAssets[1], "Hiss");
        ASSERT_EQ(mSheets.mRequests.size(), 1U);
        EXPECT_EQ(threeComments(), (std::vector<std::string>{"", "", ""}));
        mSheets.answer(test.mButton, false);

        EXPECT_EQ(threeComments(), test.mComments);
        // One report covers the whole change, whether it reached one asset or three.
        EXPECT_EQ(mBinListener.mCalls, (std::vector<std::string>{"metadata"}));
        EXPECT_FALSE(mList->isMetadataUIHelperSheetVisible());
    }
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, AnEditorsChangeGoesAtOnceToOneRowTheSuppressedQuestionsRowsOrAnUnselectedRow)
{
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        addAsset({name});
    show({'FlNm', 'COMM'});
    struct SCase {
        const char* mName;
        std::vector<int> mSelected;
        int mEdited;
        UInt32 mChangeAll;
        std::vector<std::string> mComments;
    };
    // The cases share their assets, so comments carry over. The first writes "1" to one asset, the
    // second overwrites all three with "2", and the third edits an asset outside the selection, so
    // "3" appears there alone.
    const SCase cases[] = {
            {"one selected row", {0}, 0, 1, {"1", "", ""}},
            {"the question suppressed", {0, 1, 2}, 2, 0, {"2", "2", "2"}},
            {"a row outside the selection", {0, 1}, 2, 1, {"2", "2", "3"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        std::vector<CMediaAsset*> selected;
        for (int index : test.mSelected)
            selected.push_back(mAssets[(UInt32) index]);
        select(selected);
        CPreferences::set(kChangeAllPref, test.mChangeAll);
        // The text is the case's position plus one, taken from the pointer difference, so the
        // first case writes "1".
        confirmComment(mAssets[(UInt32) test.mEdited], std::to_string(&test - cases + 1).c_str());
        EXPECT_TRUE(mSheets.mRequests.empty());
        EXPECT_EQ(threeComments(), test.mComments);
        EXPECT_EQ(mBinListener.mCalls, (std::vector<std::string>{"metadata"}));
    }
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, TheAnswerForAnEditorGoesOnlyToAssetsStillInTheList)
{
    showThreeSelected({'FlNm', 'COMM'});
    confirmComment(mAssets[0], "Wind");
    ASSERT_EQ(mSheets.mRequests.size(), 1U);
    // The same rule as for a cell edit, here with the change coming from the comments editor: the
    // freed third asset is left out and the other two get the text.
    removeThirdAsset();
    mSheets.answer(0, false);

    EXPECT_EQ(comment(mAssets[0]), "Wind");
    EXPECT_EQ(comment(mAssets[1]), "Wind");
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, ABackTabRightAfterTakingTheFocusStartsNoEdit)
{
    addAsset({"a.wav"});
    show({'FlNm', 'TIT2'});
    showWindow();
    QWidget other(&mWindow);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    // The focus starts on another widget, so that the list gains it through a real change with
    // back-tab as the reason.
    other.setFocus(Qt::OtherFocusReason);
    mList->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(mList->hasFocus());
    QModelIndex title = cell(mAssets[0], 'TIT2');
    QKeyEvent backTab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    struct SCase {
        const QEvent* mEvent;
        bool mEdits;
    };
    // Refused while just focused, back-tab after back-tab too; any other request ends it.
    for (SCase test : {SCase{&backTab, false}, SCase{&backTab, false}, SCase{&letter, true}, SCase{&backTab, true},
                       SCase{nullptr, true}})
        EXPECT_EQ(mList->shouldEditCell(title, test.mEvent), test.mEdits);
    // The outline column never, whatever the state.
    EXPECT_FALSE(mList->shouldEditCell(mList->model()->index(0, 0), nullptr));

    // Tab and back-tab move the focus on, never into a cell.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // The key pressed in the previous round moved the focus away, so the list takes it back
        // first.
        mList->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(mList, key);
        EXPECT_TRUE(other.hasFocus()) << key;
    }
    EXPECT_TRUE(mBinListener.mCalls.empty());
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, TheFirstClickOnACheckBoxSelectsItsRowTheSecondTicksIt)
{
    addAsset({"a.wav"});
    addAsset({"b.wav"});
    show({'FlNm'});
    showWindow();
    select({mAssets[0]});
    int row = rowOf(mAssets[1]);
    QPoint box = mList->visualRect(mList->model()->index(row, modelColumnOf(QFMediaAssetsOutlineViewTableColumn::kBinColumnID)))
                         .center();

    // The click lands on an unselected row, so it moves the selection from a.wav to b.wav and
    // leaves the box as it was.
    click(box);
    EXPECT_EQ(selectedRows(), (std::vector<int>{row}));
    // One kind of entry is counted because the clicks can record selection calls as well.
    EXPECT_EQ(std::count(mBinListener.mCalls.begin(), mBinListener.mCalls.end(), "added 1"), 0);
    click(box);
    EXPECT_EQ(selectedRows(), (std::vector<int>{row}));
    EXPECT_EQ(std::count(mBinListener.mCalls.begin(), mBinListener.mCalls.end(), "added 1"), 1);
    // The listener only records the request, so the test puts the asset into the bin itself.
    // Otherwise the third click would ask to add it again.
    mBinListener.mInBin.insert(mAssets[1]);
    click(box);
    EXPECT_EQ(std::count(mBinListener.mCalls.begin(), mBinListener.mCalls.end(), "removed 1"), 1);
}

TEST_F(QFMediaAssetsOutlineViewEditingTests, ARowsEditButtonOpensItsEditorWithoutSelectingAndHoldsTheSelection)
{
    for (const char* name : {"a.wav", "b.wav"})
        addAsset({name});
    show({'FlNm', 'COMM'});
    showWindow();
    select({mAssets[0]});
    QRect frame = mList->visualRect(cell(mAssets[1], 'COMM'));
    // Aims inside the button at the right end of the cell: its margin plus 6 in from the edge, at
    // half height.
    QPoint button(frame.right() - (int) TextAndButtonCell::kButtonMargin - 6, frame.center().y());

    click(button);
    ASSERT_TRUE(mList->isMetadataUIHelperSheetVisible());
    EXPECT_EQ(selectedRows(), (std::vector<int>{rowOf(mAssets[0])}));
    // The sheet holds the selection.
    click(mList->visualRect(cell(mAssets[1], 'FlNm')).center());
    EXPECT_EQ(selectedRows(), (std::vector<int>{rowOf(mAssets[0])}));

    ID3CommentsWindow* editor = mList->metadataUIHelper().getID3CommentsWindow();
    editor->commentTextField()->setText("Click");
    QTest::mouseClick(editor->getOKButton(), Qt::LeftButton);
    EXPECT_FALSE(mList->isMetadataUIHelperSheetVisible());
    // The editor was opened from b.wav's row, which is outside the selection, so the text goes to
    // that row and the selected a.wav stays empty.
    EXPECT_EQ(comment(mAssets[0]), "");
    EXPECT_EQ(comment(mAssets[1]), "Click");
}
