/*
 * Checks the outlines of media asset libraries and sets against the real database: which rows they
 * show, how they nest, filter and color them, and what they tell their listener. The fixture
 * empties the database around each test, and its helpers add libraries and sets to it. An outline
 * built afterwards lists what the database holds, and shownRows turns its rows into text for
 * comparison. Later changes to the sets reach open outlines as events, which reload the rows.
 */
#include "QFMediaAssetLibrariesOutlineView.h"
#include "QFMediaAssetSetsOutlineView.h"

#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFolderX.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CMediaStartUp.h"
#include "DatabaseInterface.h"
#include "OutlineViewModel.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

namespace {

// One recorder serves both outlines. Libraries and sets are stored as plain addresses, so both fit
// one list and are compared by identity; a null address records that the selection was cleared.
struct SRecordingCollectionsListener : QFMediaAssetLibrariesOutlineViewListener, QFMediaAssetSetsOutlineViewListener {
    void qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(QFMediaAssetLibrariesOutlineView&,
                                                                  CMediaAssetLibrary* library) override
    {
        mCalls.push_back({"selected", library});
    }
    void qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(QFMediaAssetLibrariesOutlineView&,
                                                                       CMediaAssetLibrary* library) override
    {
        mCalls.push_back({"doubleClicked", library});
    }
    void qfMediaAssetSetsOutlineViewMediaAssetSetSelected(QFMediaAssetSetsOutlineView&, CMediaAssetSet* set) override
    {
        mCalls.push_back({"selected", set});
    }
    void qfMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(QFMediaAssetSetsOutlineView&,
                                                               CMediaAssetSet* set) override
    {
        mCalls.push_back({"doubleClicked", set});
    }

    std::vector<std::pair<std::string, const void*>> mCalls;
};

// Installed as the database's mEditSmartSet hook, it accepts at once, so no user is needed when a
// smart set is made.
bool sAcceptSmartSet(CMediaAssetSet*)
{
    return true;
}

// The database is static and shared by the whole program, so it is emptied both before and after
// each test: before, against leftovers of other suites, and after, so that nothing is passed on.
// The start-up runs once for the suite, ahead of the first constructor.
class CollectionsOutlineTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    CollectionsOutlineTest()
    {
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
        SDatabaseInterface::sGet().mEditSmartSet = sAcceptSmartSet;
    }
    ~CollectionsOutlineTest() override
    {
        SDatabaseInterface::sGet().mEditSmartSet = nullptr;
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
    }

    // Builds the dictionary from which a library is made. An empty path is used for child
    // libraries, which are told apart here by name alone.
    static CDictionaryX libraryForm(const char* name, const CString& path)
    {
        CDictionaryX form;
        form.setString(CString("name"), CString(name));
        form.setString(CString("locationPath"), path);
        return form;
    }
    // With a null parent the set goes to the top level. It starts without assets, since the
    // outlines only show the sets themselves.
    CMediaAssetSet* addSet(const char* name, CMediaAssetSet* parent = nullptr)
    {
        return CDatabase::createMediaAssetSet(CString(name), parent, CMediaAssetArray());
    }
    // The smart set is created without a name argument, so the name is set afterwards; an outline
    // built later then shows it.
    CMediaAssetSet* addSmartSet(const char* name)
    {
        CMediaAssetSet* set = CDatabase::createMediaAssetSmartSet();
        set->setName(CString(name));
        return set;
    }
    // The names of the shown rows, children of open rows indented by a tab.
    static std::vector<std::string> shownRows(QFOutlineView& outline)
    {
        std::vector<std::string> names;
        for (int row = 0; row < outline.numberOfRows(); row++) {
            QModelIndex index = outline.itemAtRow(row);
            // The indent is one tab for any row with a parent, whatever its depth, so a grandchild
            // would look like a child.
            std::string indent = index.parent().isValid() ? "\t" : "";
            names.push_back(indent + index.data().toString().toStdString());
        }
        return names;
    }
};

TEST_F(CollectionsOutlineTest, LibrariesAreListedNestedOfflineOnesInGray)
{
    CFolderX folder(*CFolderX::getPrivateTemporaryFolder(), CString("Libraries outline"));
    ASSERT_EQ(folder.create(), kNoError);
    CMediaAssetLibrary* foley = CDatabase::addMediaAssetLibrary(libraryForm("Foley", folder.getPath()), 0);
    CMediaAssetLibrary* steps = foley->addChildLibrary(libraryForm("Steps", CString()), 0);
    CMediaAssetLibrary* gone = CDatabase::addMediaAssetLibrary(
            libraryForm("Gone", CString("/nonexistent/sonarium/library")), 0);
    // Availability is brought up to date before the outline is built. Foley's folder was created
    // above, while Gone points to a path that does not exist.
    gone->updateAvailability();
    foley->updateAvailability();

    QFMediaAssetLibrariesOutlineView outline;
    // Steps is missing because a parent starts closed; only its expansion below brings the child
    // in.
    EXPECT_EQ(shownRows(outline), (std::vector<std::string>{"Foley", "Gone"}));
    QModelIndex foleyIndex = outline.itemAtRow(0);
    EXPECT_TRUE(outline.model()->hasChildren(foleyIndex));
    EXPECT_FALSE(outline.isExpanded(foleyIndex));
    outline.expand(foleyIndex);
    EXPECT_EQ(shownRows(outline), (std::vector<std::string>{"Foley", "\tSteps", "Gone"}));

    QColor normal(Qt::black);
    EXPECT_EQ(outline.getRowTextColor(*outline.getRowRecord(outline.itemAtRow(0)), normal), normal);
    // With Foley open the rows are Foley 0, Steps 1, Gone 2, so row 2 is the offline library.
    EXPECT_EQ(outline.getRowTextColor(*outline.getRowRecord(outline.itemAtRow(2)), normal), QColor(Qt::gray));
    EXPECT_FALSE(outline.getRowImage(*outline.getRowRecord(foleyIndex)).isNull());
    EXPECT_EQ(steps->getParent(), foley);
    folder.remove();
}

TEST_F(CollectionsOutlineTest, SelectingReportsTheLibraryAndALibraryUnderAClosedParentDeselectsAll)
{
    CMediaAssetLibrary* foley = CDatabase::addMediaAssetLibrary(libraryForm("Foley", CString("/tmp")), 0);
    CMediaAssetLibrary* steps = foley->addChildLibrary(libraryForm("Steps", CString()), 0);
    QFMediaAssetLibrariesOutlineView outline;
    SRecordingCollectionsListener listener;
    outline.setListener(&listener);

    // Foley is selected first so that there is a selection to lose when Steps is asked for.
    outline.setSelectedMediaAssetLibrary(foley);
    ASSERT_EQ(listener.mCalls.size(), 1U);
    EXPECT_EQ(listener.mCalls.back(), std::make_pair(std::string("selected"), (const void*) foley));
    // Steps has no row while Foley is closed. The outline does not open the parent; it drops the
    // old selection and reports null.
    outline.setSelectedMediaAssetLibrary(steps);
    EXPECT_EQ(listener.mCalls.back(), std::make_pair(std::string("selected"), (const void*) nullptr));
    EXPECT_TRUE(outline.selectedItems().isEmpty());

    outline.expand(outline.itemAtRow(0));
    outline.setSelectedMediaAssetLibrary(steps);
    EXPECT_EQ(listener.mCalls.back(), std::make_pair(std::string("selected"), (const void*) steps));
}

TEST_F(CollectionsOutlineTest, ChildLibrariesCannotBeOpenedWhenNotDisplayed)
{
    CMediaAssetLibrary* foley = CDatabase::addMediaAssetLibrary(libraryForm("Foley", CString("/tmp")), 0);
    foley->addChildLibrary(libraryForm("Steps", CString()), 0);
    QFMediaAssetLibrariesOutlineView outline;
    EXPECT_TRUE(outline.displayChildMediaAssetLibraries());
    outline.setDisplayChildMediaAssetLibraries(false);
    // Asks the data source directly whether the row may open: Foley still has its child, but is no
    // longer a container.
    EXPECT_FALSE(outline.isOutlineViewDataSourceItemAContainer(outline.getDataSource(),
                                                               *outline.getRowRecord(outline.itemAtRow(0))));
}

TEST_F(CollectionsOutlineTest, DoubleClickOnARowReportsItAndOnTheEmptyAreaNothing)
{
    CMediaAssetLibrary* foley = CDatabase::addMediaAssetLibrary(libraryForm("Foley", CString("/tmp")), 0);
    QFMediaAssetLibrariesOutlineView outline;
    outline.resize(300, 200);
    outline.show();
    SRecordingCollectionsListener listener;
    outline.setListener(&listener);

    // The outline is 200 high and holds a single row at the top, so a point at 190 falls below it.
    QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, QPoint(20, 190));
    EXPECT_TRUE(listener.mCalls.empty());
    QPoint onRow = outline.visualRect(outline.itemAtRow(0)).center();
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_FALSE(listener.mCalls.empty());
    // Only the last call is compared, because the clicks on the row may report selections before
    // the double click.
    EXPECT_EQ(listener.mCalls.back(), std::make_pair(std::string("doubleClicked"), (const void*) foley));
}

TEST_F(CollectionsOutlineTest, SetsAreFilteredByKindAndChildrenCountBeforeFiltering)
{
    CMediaAssetSet* sounds = addSet("Sounds");
    addSet("Doors", sounds);
    CMediaAssetSet* smart = addSmartSet("Recent");
    // The second argument is the smart flag: Recent, itself smart, gets a regular child, and
    // Holder, a regular set, gets a smart one. Each parent thus has a child of the other kind.
    new CMediaAssetSet(smart, false, CDictionaryX());
    CMediaAssetSet* holder = addSet("Holder");
    new CMediaAssetSet(holder, true, CDictionaryX());

    QFMediaAssetSetsOutlineView outline;
    EXPECT_EQ(shownRows(outline), (std::vector<std::string>{"Sounds", "Recent", "Holder"}));

    outline.setDisplaySmartMediaAssetSets(false);
    EXPECT_EQ(shownRows(outline), (std::vector<std::string>{"Sounds", "Holder"}));
    // Its only child is smart: it still opens, to nothing.
    QModelIndex holderIndex = outline.itemAtRow(1);
    // hasChildren counts the children before the filter and rowCount after it, so for Holder one
    // is true while the other gives 0.
    EXPECT_TRUE(outline.model()->hasChildren(holderIndex));
    outline.expand(holderIndex);
    EXPECT_EQ(outline.model()->rowCount(holderIndex), 0);

    outline.setDisplaySmartMediaAssetSets(true);
    outline.setDisplayRegularMediaAssetSets(false);
    EXPECT_EQ(shownRows(outline), (std::vector<std::string>{"Recent"}));
    outline.setDisplayRegularMediaAssetSets(true);
    outline.setDisplayChildMediaAssetSets(false);
    // Row 0 is Sounds again, now that both kinds are shown. Its child Doors still exists, but
    // child sets are switched off.
    EXPECT_FALSE(outline.model()->hasChildren(outline.itemAtRow(0)));
}

TEST_F(CollectionsOutlineTest, SetEventsReloadEveryOutlineAndKeepTheSelectionWhereItsSetRemains)
{
    CMediaAssetSet* sounds = addSet("Sounds");
    CMediaAssetSet* music = addSet("Music");
    QFMediaAssetSetsOutlineView first;
    QFMediaAssetSetsOutlineView second;
    // Each outline selects a different set, so the removal of Music below must clear one selection
    // and leave the other.
    first.setSelectedMediaAssetSet(sounds);
    second.setSelectedMediaAssetSet(music);

    // No outline is told directly: the set is only added to the database, and both must follow.
    addSet("Ambience");
    EXPECT_EQ(shownRows(first), (std::vector<std::string>{"Sounds", "Music", "Ambience"}));
    EXPECT_EQ(shownRows(second), (std::vector<std::string>{"Sounds", "Music", "Ambience"}));
    EXPECT_EQ(first.getSelectedCollection(), sounds);
    EXPECT_EQ(second.getSelectedCollection(), music);

    CDatabase::removeMediaAssetSet(music);
    EXPECT_EQ(shownRows(second), (std::vector<std::string>{"Sounds", "Ambience"}));
    // The selection becomes empty and does not slide to a neighboring row.
    EXPECT_EQ(second.getSelectedCollection(), nullptr);
    EXPECT_EQ(first.getSelectedCollection(), sounds);
}

TEST_F(CollectionsOutlineTest, OnlySetEventsAreHandled)
{
    QFMediaAssetSetsOutlineView outline;
    for (OSType kind : {CDatabase::kSetAddedKind, CDatabase::kSetUpdatedKind, CDatabase::kSetRemovedKind})
        EXPECT_EQ(outline.handleEvent(CEvent(kind)), kNoError);
    // Library events belong to the other outline, so this one has to decline them.
    EXPECT_EQ(outline.handleEvent(CEvent(CDatabase::kLibraryAddedKind)), CEvent::kNotHandledError);
}

TEST_F(CollectionsOutlineTest, TheSetImageIsSharedByEverySetsOutline)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QFMediaAssetSetsOutlineView::setMediaAssetSetImage(image);
    // Painting the caller's image blue afterwards must not change the outline, which still shows
    // red. The image is also set before the outline exists, as it belongs to the class and not to
    // one object.
    image.fill(Qt::blue);
    addSet("Sounds");
    QFMediaAssetSetsOutlineView outline;
    QImage shown = outline.getRowImage(*outline.getRowRecord(outline.itemAtRow(0)));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(CollectionsOutlineTest, ASetCannotGoIntoItsOwnSubtree)
{
    CMediaAssetSet* a = addSet("A");
    CMediaAssetSet* child = addSet("Child", a);
    CMediaAssetSet* grandchild = addSet("Grandchild", child);
    CMediaAssetSet* sibling = addSet("Sibling");
    const CMediaAssetSet* dragged[] = {a};
    // A set counts as part of its own subtree, so dropping it on itself is refused too. Grandchild
    // is found two levels down, through Child.
    EXPECT_TRUE(QFMediaAssetSetsOutlineView::isMediaAssetSetInSubtreeOf(a, dragged, 1));
    EXPECT_TRUE(QFMediaAssetSetsOutlineView::isMediaAssetSetInSubtreeOf(grandchild, dragged, 1));
    EXPECT_FALSE(QFMediaAssetSetsOutlineView::isMediaAssetSetInSubtreeOf(sibling, dragged, 1));
    // Null stands for no target set, which lies in no subtree.
    EXPECT_FALSE(QFMediaAssetSetsOutlineView::isMediaAssetSetInSubtreeOf(nullptr, dragged, 1));
}

} // namespace
