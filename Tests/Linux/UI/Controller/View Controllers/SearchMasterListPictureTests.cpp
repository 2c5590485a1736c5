// The search master list's picture: the five headings opened, a library, two bins (the current one holding
// assets) and a recent search, with each row's buttons, a check box and a radio button where the layout puts them.

#include "../../../../Sessions/SearchMasterListFixtures.h"

#include "CSearchSession.h"
#include "ImageAndTextCells.h"
#include "QFSearchMasterOutlineView.h"
#include "SPictureTest.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

using namespace SearchMasterListFixtures;

namespace {

class SearchMasterListPictureTests : public SearchMasterListTest {};

Host::SRect sFrame(const QRect& rect)
{
    return {(double) rect.x(), (double) rect.y(), (double) rect.width(), (double) rect.height()};
}

QRect sRect(const Host::SRect& rect)
{
    return {(int) std::lround(rect.mX), (int) std::lround(rect.mY), (int) std::lround(rect.mWidth),
            (int) std::lround(rect.mHeight)};
}

} // namespace

TEST_F(SearchMasterListPictureTests, FiveHeadingsALibraryTwoBinsAndARecentSearch)
{
    SPictureTest picture("search master list");
    CMediaAssetLibrary* foley = sAddLibrary("Foley");
    std::vector<CMediaAsset*> assets = sAddAssets(foley, 3);
    CSearchSession session;
    session.addMediaAssetsToCurrentBin(sArray(assets));
    session.addBin(CString("Keepers"));
    session.addRecentSearch(CString("door"), sArray({assets[0]}));
    QWidget window;
    window.resize(420, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QFSearchMasterOutlineView(&window);
    list->setObjectName("searchMasterList");
    layout->addWidget(list);
    list->setupWithSearchSession(&session, CDictionaryX());
    list->QTreeView::expandAll();
    window.show();
    picture.render(window, "source list");

    CSearchMasterListCore& core = *list->searchMasterListCore();
    auto row = [&](UInt32 heading, UInt32 index) { return core.getTopLevelItems()[heading / 2]->getChildren()[index]; };
    // With no width stored the names' column fits them, from its default width up to half the list; the others
    // keep their default widths.
    QHeaderView* header = list->header();
    EXPECT_GE(header->sectionSize(0), 103);
    EXPECT_LE(header->sectionSize(0), std::max(103, list->viewport()->width() / 2));
    EXPECT_EQ(header->sectionSize(2), 100);
    EXPECT_EQ(header->sectionSize(3), 100);
    // Each row's buttons sit inside its name cell, the second at the right.
    ImageAndTextAndButtonAndButtonCell& cell = list->nameCell();
    struct SCase {
        const char* mName;
        CSMLItem* mItem;
        bool mHasButton1;
    };
    const SCase cases[] = {{"library", row(0, 0), false}, {"current bin", row(6, 0), true},
                           {"other bin", row(6, 1), false}, {"recent search", row(8, 0), false}};
    for (const SCase& test : cases) {
        QRect nameRect = list->visualRect(list->indexForItem(test.mItem, 0));
        ASSERT_FALSE(nameRect.isEmpty()) << test.mName;
        list->prepareNameCell(cell, test.mItem);
        QRect button2 = sRect(cell.button2RectForBounds(sFrame(nameRect)));
        EXPECT_TRUE(nameRect.contains(button2)) << test.mName;
        EXPECT_FALSE(button2.isEmpty()) << test.mName;
        EXPECT_EQ(cell.getButton(0).hasImage(), test.mHasButton1) << test.mName;
        if (test.mHasButton1) {
            QRect button1 = sRect(cell.button1RectForBounds(sFrame(nameRect)));
            EXPECT_TRUE(nameRect.contains(button1)) << test.mName;
            EXPECT_LE(button1.right(), button2.left()) << test.mName;
        }
    }
    // A check box for the library, a radio button for a bin, in the special column.
    QRect checkBox = list->visualRect(list->indexForItem(row(0, 0), 1));
    QRect radio = list->visualRect(list->indexForItem(row(6, 1), 1));
    EXPECT_EQ(checkBox.x(), header->sectionViewportPosition(1));
    EXPECT_EQ(radio.x(), header->sectionViewportPosition(1));
    EXPECT_NE(list->specialCellForItem(*row(0, 0)), list->specialCellForItem(*row(6, 1)));
}
