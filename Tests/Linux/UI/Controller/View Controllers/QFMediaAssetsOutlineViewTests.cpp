/*
 * Checks the list itself: its rows and track rows, columns, sorting, cell look, tool tips and the
 * saving and restoring of a session. Most tests follow one order: add assets, store the wanted
 * columns, call setUp(), which reads them, then hand the assets to the list and look at the model,
 * the header, the preferences or the recorded listener calls. The long sorting tests compare the
 * result with a separately computed order or with the comparator itself. Rows are mostly looked up
 * by asset, since the sort decides their place.
 */
#include "SAssetListFixture.h"

#include "CArrayX.h"
#include "CNumber.h"
#include "CMetadataObject.h"
#include "CStringMetadataItem.h"
#include "CStringUtilities.h"
#include "MetadataUIHelper.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include <random>
#include <unordered_map>

namespace {

// The tests below clear single bits of this value: 14 lacks bit 1, which gives container rows and
// the outline column, and 7 lacks bit 8, which gives the bin column.
constexpr UInt64 kSearchOptions = 15;

// Turns a four-character ID into the text key used for columns, so 'FlNm' becomes "FlNm".
std::string sCode(UInt32 itemID)
{
    return QFMediaAssetsOutlineViewTableColumn::identifierForItemID(itemID);
}

class QFMediaAssetsOutlineViewTests : public SAssetListFixture {
protected:
    // As a view asks: the count first, which loads a container's rows.
    QModelIndex rowIndex(int row, const QModelIndex& parent = QModelIndex()) const
    {
        mList->model()->rowCount(parent);
        return mList->model()->index(row, 0, parent);
    }
    int rowOf(const CMediaAsset* asset) const
    {
        for (int row = 0; row < mList->model()->rowCount(); row++) {
            if (mList->mediaAssetForIndex(rowIndex(row)) == asset)
                return row;
        }
        // The failure is recorded and row 0 returned, so the caller goes on with a usable number.
        ADD_FAILURE() << "no row";
        return 0;
    }
    // Adds the whole row to what is already selected; nothing is cleared first.
    void select(const QModelIndex& index) const
    {
        mList->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST_F(QFMediaAssetsOutlineViewTests, AnEmptyArrayShowsNoRows)
{
    setUp(kSearchOptions);
    mList->setMediaAssets(CMediaAssetArray());

    EXPECT_EQ(mList->model()->rowCount(), 0);
    EXPECT_EQ(mList->actionMediaAssets().getCount(), 0U);
    EXPECT_EQ(mList->actionMediaAssetsCount(), 0U);
}

TEST_F(QFMediaAssetsOutlineViewTests, ContainersFollowTheTrackCountsOfOneFile)
{
    struct SCase {
        const char* mName;
        std::vector<std::string> mFiles;
        UInt32 mAudio, mVideo;
        bool mIsContainer;
    };
    // An asset opens as a container when it has exactly one file and more than one track in it.
    // The last case has two audio tracks but two files, so it stays a plain row.
    const SCase cases[] = {
        {"one file, one audio track", {"a.wav"}, 1, 0, false},
        {"one file, two audio tracks", {"b.wav"}, 2, 0, true},
        {"one audio and one video track", {"c.mov"}, 1, 1, true},
        {"two files", {"d1.wav", "d2.wav"}, 2, 0, false},
    };
    for (const SCase& test : cases)
        addAsset(test.mFiles, test.mAudio, test.mVideo);
    for (UInt64 options : {kSearchOptions, (UInt64) 14}) {
        SCOPED_TRACE(options);
        setUp(options);
        mList->setMediaAssets(mAssets);
        for (int row = 0; row < 4; row++) {
            CMediaAsset* asset = mList->mediaAssetForIndex(rowIndex(row));
            // The cases were added in order, so an asset's place in mAssets is also its case
            // number, whatever row the sort gave it.
            const SCase& test = cases[mAssets.getIndexOf(asset).getValue()];
            EXPECT_EQ(mList->model()->hasChildren(rowIndex(row)), test.mIsContainer && (options & 1)) << test.mName;
        }
        // Without bit 1 nothing can be opened, and section 0, which holds the disclosure
        // triangles, is hidden.
        EXPECT_EQ(mList->header()->isSectionHidden(0), (options & 1) == 0);
    }
}

TEST_F(QFMediaAssetsOutlineViewTests, AContainersTracksAreAudioThenVideoRows)
{
    CMediaAsset* asset = addAsset({"movie.mov"}, 2, 1);
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    // This is the one call that the listener should report as "container"; reading the rows
    // afterwards must not report another.
    mList->expand(rowIndex(0));

    ASSERT_EQ(mList->model()->rowCount(rowIndex(0)), 3);
    CFileMediaInfo* file = asset->getFileMediaInfoAtIndex(0);
    EXPECT_EQ(mList->mediaInfoForIndex(rowIndex(0, rowIndex(0))), file->getAudioTrackMediaInfoAtIndex(0));
    EXPECT_EQ(mList->mediaInfoForIndex(rowIndex(1, rowIndex(0))), file->getAudioTrackMediaInfoAtIndex(1));
    EXPECT_EQ(mList->mediaInfoForIndex(rowIndex(2, rowIndex(0))), file->getVideoTrackMediaInfoAtIndex(0));
    // A track row still leads back to the asset that contains it.
    EXPECT_EQ(mList->mediaAssetForIndex(rowIndex(2, rowIndex(0))), asset);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"container"}));
}

TEST_F(QFMediaAssetsOutlineViewTests, AFirstRunShowsTheDisplayedItemsWithoutABinColumnUntilTheNextSetUp)
{
    setUp(kSearchOptions);
    std::vector<std::string> first = displayedColumns();
    ASSERT_GE(first.size(), 20U);
    EXPECT_EQ(first[0], "FlNm");
    EXPECT_EQ(first[1], "FlTy");
    // With nothing stored yet, the first setup shows no bin column and stores the list it
    // displays. The next setup reads that list and puts the bin column in front, leaving the rest
    // as it was.
    EXPECT_EQ(std::count(first.begin(), first.end(), "Bin "), 0);
    std::vector<UInt32> stored = storedDisplayedColumns();
    EXPECT_EQ(stored.front(), (UInt32) 'FlNm');
    EXPECT_EQ(stored.size(), first.size());

    setUp(kSearchOptions);
    std::vector<std::string> second = displayedColumns();
    EXPECT_EQ(second[0], "Bin ");
    EXPECT_EQ(std::vector<std::string>(second.begin() + 1, second.end()), first);
}

TEST_F(QFMediaAssetsOutlineViewTests, AStoredListWithBinAndUnknownIDsRebuildsTheKnownColumns)
{
    // The unknown 'ZZZZ', the repeated 'Dura' and the 0 are dropped, which leaves 'Dura' and
    // 'FlNm' in stored order. 'Bin ' survives only while option bit 8 is set.
    storeDisplayedColumns({'Bin ', 'Dura', 'ZZZZ', 'FlNm', 'Dura', 0});
    for (UInt64 options : {kSearchOptions, (UInt64) 7}) {
        SCOPED_TRACE(options);
        setUp(options);
        std::vector<std::string> expected = {"Dura", "FlNm"};
        if (options & 8)
            expected.insert(expected.begin(), "Bin ");
        EXPECT_EQ(displayedColumns(), expected);
        EXPECT_FALSE(mViewInfos->getViewInfoForTypeID('FlTy')->isDisplayed());
        // Stores the same list again, so that the second pass starts from the same damaged input
        // as the first.
        storeDisplayedColumns({'Bin ', 'Dura', 'ZZZZ', 'FlNm', 'Dura', 0});
    }
}

TEST_F(QFMediaAssetsOutlineViewTests, TheSortColumnFallsBackToTheFirstDisplayedColumn)
{
    storeDisplayedColumns({'Dura', 'FlNm', 'BtRt'});
    struct SCase {
        UInt32 mSortType;
        UInt32 mSortOrder;
        const char* mKey;
        bool mAscending;
    };
    // 0 and 'ZZZZ' name no column, and 'FlTy' is not displayed, so all three fall back to 'Dura',
    // the first column. 'BtRt' is displayed and kept. Order 1 is ascending; 2 and the out-of-range
    // 7 give descending.
    for (SCase test : {SCase{0, 1, "Dura", true}, SCase{'FlTy', 2, "Dura", false}, SCase{'BtRt', 1, "BtRt", true},
                       SCase{'ZZZZ', 7, "Dura", false}}) {
        SCOPED_TRACE(test.mSortType);
        setUp(7, test.mSortType, test.mSortOrder);
        ASSERT_EQ(mList->getTableColumns().getSortDescriptors().size(), 1U);
        EXPECT_EQ(mList->getTableColumns().getSortDescriptors().front().mKey, test.mKey);
        EXPECT_EQ(mList->getTableColumns().getSortDescriptors().front().mAscending, test.mAscending);
    }
}

TEST_F(QFMediaAssetsOutlineViewTests, HeaderClicksSortReverseAndWriteTheSortKeys)
{
    for (const char* name : {"b.wav", "C.wav", "a.wav"})
        addAsset({name});
    // 'FlTy' comes first, so the list does not start out sorted by name and the first click on the
    // name header has something to change.
    storeDisplayedColumns({'FlTy', 'FlNm'});
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    mWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    QHeaderView& header = *mList->header();
    int nameColumn = modelColumnOf('FlNm');

    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(nameColumn) + 10, header.height() / 2));
    // Case is ignored: "C.wav" follows "b.wav", where a plain byte comparison would put the
    // capital first.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a.wav", "b.wav", "C.wav"}));
    EXPECT_EQ(CPreferences::getUInt32(SAssetListKeys::kSortType, CString::mEmpty), (UInt32) 'FlNm');
    EXPECT_EQ(CPreferences::getUInt32(SAssetListKeys::kSortOrder, CString::mEmpty), 1U);

    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                      QPoint(header.sectionViewportPosition(nameColumn) + 10, header.height() / 2));
    // A second click on the same header reverses the direction, and the stored order goes from 1
    // to 2.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"C.wav", "b.wav", "a.wav"}));
    EXPECT_EQ(CPreferences::getUInt32(SAssetListKeys::kSortOrder, CString::mEmpty), 2U);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"sorting", "sorting"}));
    UInt32 type = 0;
    UInt32 order = 0;
    mList->currentOutSortType(type, order);
    EXPECT_EQ(sCode(type), "FlNm");
    EXPECT_EQ(order, 2U);
}

TEST_F(QFMediaAssetsOutlineViewTests, AClearedSortRemovesBothKeysAndReportsTheDefaults)
{
    setUp(kSearchOptions, 'FlNm', 2);
    // Both keys are written by hand first, so that their absence below proves a removal.
    CPreferences::set(SAssetListKeys::kSortType, (UInt32) 'FlNm');
    CPreferences::set(SAssetListKeys::kSortOrder, (UInt32) 2);
    mList->getTableColumns().setSortDescriptors({});

    EXPECT_FALSE(CPreferences::contains(SAssetListKeys::kSortType, CString::mEmpty));
    EXPECT_FALSE(CPreferences::contains(SAssetListKeys::kSortOrder, CString::mEmpty));
    // Starting at 99 shows that both out parameters are written: without a sort the type is 0 and
    // the order 1.
    UInt32 type = 99;
    UInt32 order = 99;
    mList->currentOutSortType(type, order);
    EXPECT_EQ(type, 0U);
    EXPECT_EQ(order, 1U);
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"sorting"}));
}

TEST_F(QFMediaAssetsOutlineViewTests, TheBinColumnAscendingPutsTheAssetsOutOfTheBinFirst)
{
    for (const char* name : {"in1.wav", "out1.wav", "in2.wav", "out2.wav"})
        addAsset({name});
    mListener.mInBin = {mAssets[0], mAssets[2]};
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions, 'Bin ', 1);
    mList->setMediaAssets(mAssets);

    std::vector<std::string> names = rowNames();
    // The two names in each half are compared as a set, because this test does not fix the order
    // within a half.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"out1.wav", "out2.wav"}));
    mList->getTableColumns().setSortDescriptors({{"Bin ", false}});
    names = rowNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"in1.wav", "in2.wav"}));
    // An asset in the bin has the value 1, so descending order brings it to row 0. Ascending
    // starts with the assets outside.
    EXPECT_EQ(mList->model()->data(mList->model()->index(0, modelColumnOf('Bin '))).toInt(), 1);
}

TEST_F(QFMediaAssetsOutlineViewTests, ResizingAColumnStoresWholePoints)
{
    setUp(kSearchOptions);
    // The fraction is cut off, not rounded: 123.6 is stored as 123.
    mList->tableColumnDidResize(modelColumnOf('FlNm'), 123.6);
    EXPECT_EQ(mViewInfos->getViewInfoForTypeID('FlNm')->getWidth(), 123);
    // A second settings object reads the preferences afresh, which shows that the width was saved
    // and not just kept in memory.
    CMetadataItemViewInfos reread(SAssetListKeys::kColumnSettings);
    sAddSearchColumnSettings(reread, *CDatabase::getMetadataRegistry());
    EXPECT_EQ(reread.getViewInfoForTypeID('FlNm')->getWidth(), 123) << "the settings were saved";
    // Column 0 is the outline column, whose resize has to be accepted without harm. The next call
    // shows the upper limit: 5000 is stored as 2000.
    mList->tableColumnDidResize(0, 300);
    mList->tableColumnDidResize(modelColumnOf('FlTy'), 5000);
    EXPECT_EQ(mViewInfos->getViewInfoForTypeID('FlTy')->getWidth(), 2000);
}

TEST_F(QFMediaAssetsOutlineViewTests, ColumnDragsKeepTheOutlineColumnFirstAndRewriteTheOrder)
{
    storeDisplayedColumns({'FlNm', 'FlTy', 'Dura'});
    setUp(kSearchOptions);
    QHeaderView& header = *mList->header();

    // moveSection() takes visual positions, here 0 outline, 1 bin, 2 'FlNm', 3 'FlTy' and 4
    // 'Dura'.
    header.moveSection(0, 2);
    EXPECT_EQ(header.logicalIndex(0), 0) << "the outline column went back";
    // Dropping 'FlTy' in front of the outline column undoes the move completely; it does not land
    // in second place, as the stored order shows.
    header.moveSection(3, 0);
    EXPECT_EQ(header.logicalIndex(0), 0);
    EXPECT_EQ(storedDisplayedColumns(), (std::vector<UInt32>{'Bin ', 'FlNm', 'FlTy', 'Dura'}));

    // Moves 'Dura' from position 4 to 2, between the bin column and 'FlNm'. The outline column is
    // not affected, so the move stands and the new order is stored.
    header.moveSection(4, 2);
    EXPECT_EQ(displayedColumns(), (std::vector<std::string>{"Bin ", "Dura", "FlNm", "FlTy"}));
    EXPECT_EQ(storedDisplayedColumns(), (std::vector<UInt32>{'Bin ', 'Dura', 'FlNm', 'FlTy'}));
}

TEST_F(QFMediaAssetsOutlineViewTests, ChangedPreferencesAddAndRemoveColumns)
{
    storeDisplayedColumns({'FlNm', 'FlTy'});
    setUp(7);
    mViewInfos->getViewInfoForTypeID('FlTy')->setDisplayed(false);
    mViewInfos->getViewInfoForTypeID('DBu9')->setDisplayed(true);
    // The flags alone change nothing on screen. This static call makes the existing list compare
    // its columns with them: 'FlTy' goes and 'DBu9' is added at the end.
    QFMediaAssetsOutlineView::preferencesWereUpdated();

    EXPECT_EQ(displayedColumns(), (std::vector<std::string>{"FlNm", "DBu9"}));
}

TEST_F(QFMediaAssetsOutlineViewTests, TheLookFollowsAvailabilityAndPlayback)
{
    CMediaAsset* present = addAsset({"present.wav"});
    CMediaAsset* missing = addAsset({"missing.wav"}, 1, 0, false);
    CMediaAsset* noFiles = addAsset({});
    CMediaAsset* playing = addAsset({"playing.wav"}, 2);
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    mList->setCurrentPlaybackMediaAsset(playing);
    mList->expand(rowIndex(rowOf(playing)));
    struct SCase {
        CMediaAsset* mAsset;
        bool mIsSmall, mIsBold, mIsItalic, mIsGray;
    };
    int column = modelColumnOf('FlNm');
    // Small text is common to all four. A missing file turns the text gray, an asset without files
    // is gray and italic, and the playing asset is bold.
    for (SCase test : {SCase{present, true, false, false, false}, SCase{missing, true, false, false, true},
                       SCase{noFiles, true, false, true, true}, SCase{playing, true, true, false, false}}) {
        int row = rowOf(test.mAsset);
        const SMetadataUIHelperCell* cell = mList->cellForIndex(mList->model()->index(row, column));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->mIsSmall, test.mIsSmall) << row;
        EXPECT_EQ(cell->mIsBold, test.mIsBold) << row;
        EXPECT_EQ(cell->mIsItalic, test.mIsItalic) << row;
        EXPECT_EQ(cell->mIsGray, test.mIsGray) << row;
    }
    QModelIndex container = rowIndex(rowOf(playing));
    // rowIndex() asks for the container's row count first, which loads the track row before the
    // cell in the name column is requested.
    const SMetadataUIHelperCell* track = mList->cellForIndex(mList->model()->index(rowIndex(0, container).row(), column, container));
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->mIsBold) << "the playing asset's track rows are bold too";
    EXPECT_EQ(mList->cellForIndex(rowIndex(0)), nullptr) << "the outline column";
}

TEST_F(QFMediaAssetsOutlineViewTests, ToolTipsShowNamesLiterallyOnlyWithHelp)
{
    CMediaAsset* odd = addAsset({"a line\nbreak %@ <b>bold<b>.wav"});
    auto* invalid = new CMediaAsset(mLibrary.get());
    auto* file = new CFileMediaInfo(nullptr);
    // These bytes are not valid UTF-8, so the name is read as Latin-1. There byte C3 is a letter
    // of its own and 28 is an opening parenthesis; written as UTF-8 the letter becomes C3 83, as
    // expected further down.
    file->setFilename(CString("bad \xC3\x28 byte.wav", -1, CString::kEncodingISOLatin1));
    invalid->addFileMediaInfo(file);
    mAssets.add(invalid);
    mListener.mInBin = {odd};
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    int nameColumn = modelColumnOf('FlNm');
    int binColumn = modelColumnOf('Bin ');
    const SUInt32Pref help("mediaFileBrowserDisplayHelp", 1);

    CPreferences::set(help, (UInt32) 1);
    // The line break, the "%@" and the tags have to come through unchanged, neither used as a
    // format nor shown as markup.
    EXPECT_EQ(mList->toolTipForIndex(mList->model()->index(0, nameColumn)).toStdString(),
              "a line\nbreak %@ <b>bold<b>.wav");
    EXPECT_EQ(mList->model()->data(mList->model()->index(0, nameColumn)).toString().toStdString(),
              "a line\nbreak %@ <b>bold<b>.wav");
    EXPECT_EQ(mList->toolTipForIndex(mList->model()->index(1, nameColumn)).toStdString(), "bad \xC3\x83( byte.wav");
    EXPECT_EQ(mList->toolTipForIndex(mList->model()->index(0, binColumn)).toStdString(),
              "This asset is in the bin. Click to take it out.");
    EXPECT_EQ(mList->toolTipForIndex(mList->model()->index(1, binColumn)).toStdString(),
              "This asset is not in the bin. Click to put it in.");
    // Column 0 has no tool tip even while help is on.
    EXPECT_TRUE(mList->toolTipForIndex(rowIndex(0)).isEmpty());

    CPreferences::set(help, (UInt32) 0);
    EXPECT_TRUE(mList->toolTipForIndex(mList->model()->index(0, nameColumn)).isEmpty());
    // The preference is global, so it is taken out again for the tests that follow.
    CPreferences::remove(help);
}

TEST_F(QFMediaAssetsOutlineViewTests, ActionAssetsAreTheSelectionOrEveryRowInDisplayOrder)
{
    for (const char* name : {"b.wav", "c.wav", "a.wav"})
        addAsset({name});
    CMediaAsset* tracks = addAsset({"d.wav"}, 2);
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions, 'FlNm', 1);
    mList->setMediaAssets(mAssets);

    // Nothing is selected, so the action covers all four rows in display order. The first is
    // a.wav, which was added third, while allMediaAssets() keeps the order of adding.
    CMediaAssetArray all = mList->actionMediaAssets();
    ASSERT_EQ(all.getCount(), 4U);
    EXPECT_EQ(all[0], mAssets[2]);
    EXPECT_EQ(mList->actionMediaAssetsCount(), 4U);
    EXPECT_EQ(mList->allMediaAssets()[0], mAssets[0]) << "in the order given";

    mList->expand(rowIndex(3));
    // The rows are selected out of order on purpose: second track of d.wav, then a.wav, then
    // d.wav. The result below comes back in display order.
    select(rowIndex(1, rowIndex(3)));
    select(rowIndex(0));
    select(rowIndex(3));
    TPtrArray<CMediaInfo*> selected = mList->selectedMediaInfos();
    ASSERT_EQ(selected.getCount(), 3U);
    EXPECT_EQ(selected[0], mAssets[2]);
    EXPECT_EQ(selected[1], tracks);
    EXPECT_EQ(selected[2], tracks->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(1));
    // The track row and its container stand for the same asset, so there are two assets to act on,
    // while the count function gives 3, one for each selected row.
    EXPECT_EQ(mList->actionMediaAssets().getCount(), 2U);
    EXPECT_EQ(mList->actionMediaAssetsCount(), 3U);
}

TEST_F(QFMediaAssetsOutlineViewTests, ATrackRowsSelectionComesBackAfterItsContainerReopens)
{
    addAsset({"one.wav"});
    CMediaAsset* container = addAsset({"two.wav"}, 3);
    addAsset({"three.wav"});
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    int row = rowOf(container);
    mList->expand(rowIndex(row));
    select(rowIndex(2, rowIndex(row)));
    select(rowIndex(0));
    CArrayX opened;
    CArrayX selection;
    // The open containers and the selection are saved separately. The selection holds two records,
    // the asset in row 0 and the third track of the container.
    mList->mediaAssetsOpenedAsContainersOutArray(opened);
    mList->selectedMediaInfosOutArray(selection);
    ASSERT_EQ(opened.getCount(), 1U);
    ASSERT_EQ(selection.getCount(), 2U);

    // A fresh view shows that the saved arrays are enough to rebuild the state. The assets come
    // first, then the open containers, then the selection, which includes a track row inside a
    // container.
    QFMediaAssetsOutlineView restored;
    restored.setOptions(kSearchOptions);
    restored.setupWithMetadataItemViewInfos(mViewInfos.get(), CDatabase::getMetadataRegistry(),
                                            SAssetListKeys::kDisplayedColumns, 0, 1);
    restored.setMediaAssets(mAssets);
    restored.setMediaAssetsOpenedAsContainersArray(opened);
    restored.setSelectedMediaInfosArray(selection);

    EXPECT_TRUE(restored.isExpanded(restored.model()->index(row, 0)));
    TPtrArray<CMediaInfo*> selected = restored.selectedMediaInfos();
    ASSERT_EQ(selected.getCount(), 2U);
    EXPECT_EQ(selected[1], container->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(2));
    // Whole rows, every column, as a click selects them.
    EXPECT_TRUE(restored.selectionModel()->isRowSelected(0, QModelIndex()));
    EXPECT_TRUE(restored.selectionModel()->isRowSelected(2, restored.model()->index(row, 0)));
}

TEST_F(QFMediaAssetsOutlineViewTests, AnOlderSessionsContainerNamesOpenTheRowWithEitherSeparator)
{
    CMediaAsset* plain = addAsset({"plain.wav"}, 2);
    CMediaAsset* tracks = addAsset({"Tracks.wav"}, 2);
    CMediaAsset* other = addAsset({"other.wav"}, 2);
    storeDisplayedColumns({'FlNm'});
    CString folder = mLibrary->getTreePath(nullptr, false, CString("\\"));
    for (const char* separator : {"\\", "\t"}) {
        SCOPED_TRACE(separator[0] == '\t' ? "tab" : "backslash");
        setUp(kSearchOptions);
        mList->setMediaAssets(mAssets);
        CArrayX stored;
        // An old record is the library's path, a tab and the file name. The path itself may be
        // joined with a backslash or a tab, so with tabs the last one separates the file name.
        stored += mLibrary->getTreePath(nullptr, false, CString(separator)) + CString("\tTracks.wav");
        // The name matches plain.wav but the folder does not, so that row has to stay closed.
        stored += CString("Elsewhere\tplain.wav");
        mList->setMediaAssetsOpenedAsContainersArray(stored);
        EXPECT_FALSE(mList->isExpanded(rowIndex(rowOf(plain))));
        EXPECT_TRUE(mList->isExpanded(rowIndex(rowOf(tracks))));
        EXPECT_FALSE(mList->isExpanded(rowIndex(rowOf(other))));
        EXPECT_TRUE(mListener.mCalls.empty()) << "a restore is not reported";
    }
}

TEST_F(QFMediaAssetsOutlineViewTests, DamagedSessionRecordsSelectAndOpenNothing)
{
    addAsset({"one.wav"}, 2);
    addAsset({"two.wav"});
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    // Three kinds of damage are tried: strings in place of records, dictionaries with wrong
    // content, and plain numbers.
    CArrayX strings;
    strings += CString("not a record");
    CArrayX damaged;
    CDictionaryX wrongTypes;
    // The type ID is written as a string here, where the next record writes it as a number. The
    // keys look right, but the values have the wrong type.
    wrongTypes.setString(CString("mediaInfoTypeID"), CString("MeAs"));
    wrongTypes.setString(CString("mediaInfoDBMediaObject2"), CString("Foley"));
    wrongTypes.setString(CString("libraryName"), CString("Foley"));
    wrongTypes.setString(CString("objectID"), CString("1"));
    damaged += wrongTypes;
    CDictionaryX missingKeys;
    missingKeys.setUInt32(CString("mediaInfoTypeID"), 'MeAs');
    damaged += missingKeys;
    CDictionaryX many;
    // An oversized record with 100000 entries under keys that mean nothing here, which has to be
    // passed over like the others.
    for (UInt32 i = 0; i < 100000; i++)
        many.setUInt32(CString(std::to_string(i).c_str()), i);
    damaged += many;
    CArrayX numbers;
    numbers += CNumber((UInt32) 1);

    // Both restore functions get all three arrays. The checks come after the loop, so a selection
    // or an open row left by one of them would show up at the end.
    for (const CArrayX* array : {&strings, &damaged, &numbers}) {
        mList->setSelectedMediaInfosArray(*array);
        mList->setMediaAssetsOpenedAsContainersArray(*array);
    }
    EXPECT_FALSE(mList->selectionModel()->hasSelection());
    EXPECT_FALSE(mList->isExpanded(rowIndex(0)));
}

TEST_F(QFMediaAssetsOutlineViewTests, RandomSessionRecordsAreRestoredWithoutFault)
{
    addAsset({"one.wav"}, 2);
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    CArrayX saved;
    mList->selectedMediaInfosOutArray(saved);
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(107);
    const char* keys[] = {"mediaInfoTypeID", "mediaInfoDBMediaObject2", "mediaInfoTrackInfo", "libraryName", "objectID"};
    for (int round = 0; round < 300; round++) {
        CArrayX array;
        for (int item = 0; item < 4; item++) {
            CDictionaryX record;
            // Three keys are drawn for each record, and the same one may come up twice; the later
            // value then replaces the earlier.
            for (int key = 0; key < 3; key++) {
                CString name(keys[random() % 5]);
                // The value's type is drawn without regard to the key, so a record can have a
                // number, a string or a dictionary where another type belongs.
                switch (random() % 4) {
                    case 0: record.setUInt32(name, (UInt32) random()); break;
                    case 1: record.setString(name, CString(std::to_string(random()).c_str())); break;
                    case 2: {
                        CDictionaryX inner;
                        inner.setString(CString("libraryName"), CString("Foley"));
                        inner.setUInt64(CString("objectID"), random() % 3);
                        record.setDictionary(name, inner);
                        break;
                    }
                    default: record.setUInt64(name, random() % 3); break;
                }
            }
            array += record;
        }
        // There is nothing to compare for random input. The test passes when both calls return for
        // all 300 arrays.
        mList->setSelectedMediaInfosArray(array);
        mList->setMediaAssetsOpenedAsContainersArray(array);
    }
}

TEST_F(QFMediaAssetsOutlineViewTests, DisclosureKeysOpenAndCloseAContainer)
{
    addAsset({"tracks.wav"}, 2);
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions);
    mList->setMediaAssets(mAssets);
    mWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    // Key presses need the focus and a current row to act on; the exposed window above makes the
    // focus possible.
    mList->setFocus();
    mList->setCurrentIndex(rowIndex(0));

    QTest::keyClick(mList, Qt::Key_Right);
    EXPECT_TRUE(mList->isExpanded(rowIndex(0)));
    QTest::keyClick(mList, Qt::Key_Left);
    EXPECT_FALSE(mList->isExpanded(rowIndex(0)));
    // A click on the disclosure triangle, in the outline column before the row's cell.
    QRect row = mList->visualRect(rowIndex(0));
    // The row's rectangle starts after the indentation, so half of its left edge falls within the
    // indentation, where the triangle is.
    QTest::mouseClick(mList->viewport(), Qt::LeftButton, {}, QPoint(row.left() / 2, row.center().y()));
    EXPECT_TRUE(mList->isExpanded(rowIndex(0)));
    // Making the row current selected it.
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"selection", "container", "container", "container"}));
}

TEST_F(QFMediaAssetsOutlineViewTests, TheDoubleClickSettingIsTheListsOwn)
{
    // With nothing stored the action is 1. The setter writes the preference, and the name is
    // removed at the end so that other tests see the default again.
    EXPECT_EQ(QFMediaAssetsOutlineView::assetListDoubleClickAction(), 1U);
    QFMediaAssetsOutlineView::setAssetListDoubleClickAction(3);
    EXPECT_EQ(QFMediaAssetsOutlineView::assetListDoubleClickAction(), 3U);
    EXPECT_EQ(CPreferences::getUInt32(SUInt32Pref("mediaFileBrowserDoubleClickAction", 1), CString::mEmpty), 3U);
    CPreferences::remove(SPref("mediaFileBrowserDoubleClickAction"));
}

// Enough names that they are read and keyed on several threads: the order of the array sort of the names, equal
// names in their first order, and the reverse of it descending.
TEST_F(QFMediaAssetsOutlineViewTests, ALongListSortsByFileNameInTheArraySortsOrder)
{
    // Case variants, accented text, and numbers with and without leading zeros give many names
    // that differ in bytes but compare as close or equal.
    const char* parts[] = {"take", "Take", "TAKE", "t\xC3\xA4ke", "ta\xCC\x88ke", "\xC3\x89t\xC3\xA9", "Ete", "10", "9",
                           "009", " ", "\xEF\xAC\x81"};
    auto utf8 = [](const CString& text) { return std::string(text.getCString().getBytes()); };
    std::mt19937 random(20000);
    TNArray<CString> names;
    for (int i = 0; i < 20000; i++) {
        // Two of 12 parts give 144 stems, and every odd i adds a number from 0 to 19, so there are
        // at most 144 + 2880 = 3024 different names for 20000 assets. Repeats are certain, which
        // the check of equal names needs.
        std::string name = std::string(parts[random() % std::size(parts)]) + parts[random() % std::size(parts)] +
                ((i % 2) ? std::to_string(random() % 20) : std::string()) + ".wav";
        auto* asset = new CMediaAsset(mLibrary.get());
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString(name.c_str()));
        asset->addFileMediaInfo(file);
        mAssets.add(asset);
        // The name is read back from the file object, so that the expected order is built from the
        // text the list will see.
        names.add(file->getFilename());
    }
    storeDisplayedColumns({'FlNm'});
    setUp(kSearchOptions, 'FlNm', 1);
    mList->setMediaAssets(mAssets);
    UInt32 options = CString::kCompareDefault;
    // The reference order comes from the array's own sort with the same comparison, independent of
    // the list.
    TArray<CString> expected(names, sCompareStrings, &options);
    // Remembers where each asset stood in the input, to tell assets with the same name apart.
    std::unordered_map<const CMediaAsset*, UInt32> positions;
    for (UInt32 i = 0; i < mAssets.getCount(); i++)
        positions.emplace(mAssets[i], i);
    std::vector<const CMediaAsset*> ascending;
    for (int row = 0; row < mList->model()->rowCount(); row++) {
        const CMediaAsset* asset = mList->mediaAssetForIndex(rowIndex(row));
        ascending.push_back(asset);
        // Texts are compared, not assets, because several assets share a name and the expected
        // array holds names alone.
        ASSERT_EQ(utf8(asset->getFileMediaInfoAtIndex(0)->getFilename()), utf8(expected[(UInt32) row])) << row;
        // Neighbors with identical names must keep their input order. Row 0 has no neighbor before
        // it.
        const CMediaAsset* previous = (row > 0) ? ascending[(size_t) row - 1] : nullptr;
        if ((previous != nullptr) && (utf8(previous->getFileMediaInfoAtIndex(0)->getFilename()) ==
                                      utf8(asset->getFileMediaInfoAtIndex(0)->getFilename())))
            ASSERT_LT(positions.at(previous), positions.at(asset)) << row;
    }
    ASSERT_EQ(ascending.size(), names.getCount());

    // Descending has to be the exact mirror of ascending, assets with equal names included: row 0
    // now shows what was last. A new stable sort with the comparison reversed would leave equal
    // names in their first order and fail.
    mList->getTableColumns().setSortDescriptors({{"FlNm", false}});
    for (int row = 0; row < mList->model()->rowCount(); row++)
        ASSERT_EQ(mList->mediaAssetForIndex(rowIndex(row)), ascending[ascending.size() - 1 - (size_t) row]) << row;
}

TEST(QFMediaAssetsOutlineViewSortTests, TenThousandNamesSortInTheComparatorsOrder)
{
    // Tests the item's sort directly, without a list, a window or the fixture.
    CStringMetadataItem item('Name', CString("Name"), CString("Name"), CMetadataItem::kMetadataItemFlagDisplayable);
    const char* parts[] = {"take", "Take", "TAKE", "t\xC3\xA4ke", "ta\xCC\x88ke", "\xC3\x89t\xC3\xA9", "Ete", "etE",
                           "10", "9", "009", "", " ", "\xE2\x80\x8B"};
    std::mt19937 random(10000);
    // The objects own the values; the provider array holds bare pointers to them, so this vector
    // has to live as long as the sorting goes on.
    std::vector<std::unique_ptr<CMetadataObject>> objects;
    TPtrArray<const CMetadataValueProvider*> providers;
    for (int i = 0; i < 10000; i++) {
        // The empty part can be drawn twice, so an empty name is possible too. Every third name
        // gets a number from 0 to 49.
        std::string name = std::string(parts[random() % 14]) + parts[random() % 14];
        if (i % 3 == 0)
            name += std::to_string(random() % 50);
        objects.push_back(std::make_unique<CMetadataObject>());
        objects.back()->setString('Name', CString(name.c_str()));
        providers.add(objects.back().get());
    }
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        TPtrArray<const CMetadataValueProvider*> sorted;
        // Each direction sorts a new copy of the input, so the second run does not start from
        // sorted data.
        sorted.addFrom(providers);
        item.sortValueProviders(sorted, ascending);
        ASSERT_EQ(sorted.getCount(), providers.getCount());
        // Comparing neighbors is enough to prove the order. Names that compare as equal may stand
        // either way, so 0 is accepted in both directions; the count above shows that none was
        // lost.
        for (UInt32 i = 1; i < sorted.getCount(); i++) {
            SInt32 order = sorted[i - 1]->getString('Name').compareTo(sorted[i]->getString('Name'),
                                                                      CString::kCompareDefault);
            ASSERT_TRUE(ascending ? (order <= 0) : (order >= 0)) << i;
        }
    }
}

TEST_F(QFMediaAssetsOutlineViewTests, AFileNameColumnWithoutAStoredWidthWidensToTheNamesUpToHalfTheList)
{
    struct SCase {
        const char* mName;
        std::string mFilename;
        UInt16 mStoredWidth;
        // 0: as wide as the names; -1: half the list; else that width.
        int mExpected;
    };
    // A stored width of 0 means that none was set, so the column is fitted to its content. The
    // second name is far too long and is cut at half the list; the third case has its own width of
    // 90, which wins over the same name that was fitted in the first.
    const SCase cases[] = {
        {"names", "Doors Favorites Take 12 Master.wav", 0, 0},
        {"a name longer than half the list", std::string(200, 'W') + ".wav", 0, -1},
        {"a stored width", "Doors Favorites Take 12 Master.wav", 90, 90},
    };
    for (const SCase& test : cases) {
        // Set before setUp(), so that the list is built with this width.
        mViewInfos->getViewInfoForTypeID('FlNm')->setWidth(test.mStoredWidth);
        CMediaAsset* asset = addAsset({test.mFilename});
        setUp(kSearchOptions);
        // A separate array keeps the list to this one asset. mAssets still holds those of the
        // earlier cases, whose longer name would affect the fit.
        CMediaAssetArray assets;
        assets.add(asset);
        mList->setMediaAssets(assets);
        mWindow.show();
        // Lets the pending layout and resize events run before the width is read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        int column = modelColumnOf('FlNm');
        int shown = mList->header()->sectionSize(column);
        if (test.mExpected == 0) {
            EXPECT_GT(shown, 30) << test.mName;
            // sizeHintForColumn() is protected in QTreeView but public in QAbstractItemView, so
            // the call goes through the base class.
            EXPECT_GE(shown, static_cast<QAbstractItemView&>(*mList).sizeHintForColumn(column)) << test.mName;
            EXPECT_LT(shown, mList->viewport()->width() / 2) << test.mName;
        } else if (test.mExpected < 0) {
            EXPECT_EQ(shown, mList->viewport()->width() / 2) << test.mName;
        } else {
            EXPECT_EQ(shown, test.mExpected) << test.mName;
        }
        // A fit is not the user's resize: the settings keep what they held.
        EXPECT_EQ(mViewInfos->getViewInfoForTypeID('FlNm')->getWidth(), test.mStoredWidth) << test.mName;
        mWindow.hide();
    }
}
