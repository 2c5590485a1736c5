// The lists' picture: 50 outline rows served by the outline data source, in three columns of the three cells (an
// icon and a name, a name with a remove button, an icon, a name and two buttons), one row selected.

#include "ImageAndTextCells.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"
#include "QFWindow.h"
#include "SFlatOutlineDelegate.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A new image holds undefined pixels, so it is cleared to transparent before painting. The disc
// stays one pixel inside the edges, which leaves room for its smoothed rim.
QImage sDrawing(int size, QColor color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, size - 2, size - 2);
    return image;
}

// Position and size are rounded separately, with halves going away from zero. The result is a
// QRect, whose right() is the last pixel inside and not the edge after it.
QRect sRounded(const Host::SRect& rect)
{
    return {(int) std::lround(rect.mX), (int) std::lround(rect.mY), (int) std::lround(rect.mWidth),
            (int) std::lround(rect.mHeight)};
}

} // namespace

TEST(ListsAndCellsPictureTests, FiftyRowsOfTheThreeCellsOneSelected)
{
    // Declared ahead of the window, so it is destroyed after it.
    SInstalledColorRegistry colors;
    SPictureTest picture("lists and cells");
    QFWindow window(nullptr, Qt::Window);
    window.resize(640, 480);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the outline fills the whole 640 x 480 window, which the position check below
    // relies on.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* outline = new QFOutlineView();
    outline->setObjectName("outline");
    // Without root decoration no room for expander arrows is kept in front of the first column.
    outline->setRootIsDecorated(false);
    // The layout makes the outline a child of the window, which then deletes it.
    layout->addWidget(outline);
    // The three widths add up to 620, so 20 of the window's 640 are left for the last column to
    // stretch into.
    outline->getTableColumns().addTableColumn({"icon", "Library", 200.0, false});
    outline->getTableColumns().addTableColumn({"button", "Preset", 180.0, false});
    outline->getTableColumns().addTableColumn({"buttons", "Search", 240.0, false});

    ImageAndTextCell iconCell;
    iconCell.setImage(sDrawing(16, QColor(40, 120, 200)));
    iconCell.setImageLeftSpacing(2.0);
    iconCell.setImageRightSpacing(4.0);
    TextAndButtonCell buttonCell;
    buttonCell.setButtonNormalImage(sDrawing(12, QColor(200, 60, 60)));
    ImageAndTextAndButtonAndButtonCell buttonsCell;
    buttonsCell.setImage(sDrawing(16, QColor(60, 160, 90)));
    buttonsCell.setImageLeftSpacing(2.0);
    buttonsCell.setImageRightSpacing(4.0);
    buttonsCell.getButton(0).mNormalImage = sDrawing(14, QColor(220, 160, 40));
    buttonsCell.getButton(1).mNormalImage = sDrawing(14, QColor(120, 60, 180));
    // The view takes no ownership of the cells. They live on the stack and are destroyed before
    // the window, hence the removal at the end.
    outline->setItemDelegateForColumn(0, &iconCell);
    outline->setItemDelegateForColumn(1, &buttonCell);
    outline->setItemDelegateForColumn(2, &buttonsCell);

    SFlatOutlineDelegate delegate;
    OutlineViewDataSource dataSource;
    dataSource.setDelegate(&delegate);
    dataSource.setOutlineView(outline);
    dataSource.setOutlineViewDataSourceItem(nullptr, SFlatOutlineDelegate::items(50));
    // The selection needs an existing row, so it comes after the items have been handed over.
    outline->selectionModel()->select(outline->itemAtRow(3), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window.show();
    picture.render(window, "outline rows");

    SPictureTest::expectNamedAt(window, "outline", QRect(0, 0, 640, 480));
    QHeaderView* header = outline->header();
    const int widths[] = {200, 180, 240};
    int x = 0;
    for (int section = 0; section < 3; section++) {
        EXPECT_EQ(header->sectionViewportPosition(section), x) << section;
        // The last section stretches to the view's edge.
        if (section < 2)
            EXPECT_EQ(header->sectionSize(section), widths[section]) << section;
        else
            EXPECT_GE(header->sectionSize(section), widths[section]);
        // The expected starts are running sums: 0, 200 and 380.
        x += widths[section];
    }
    ASSERT_EQ(outline->numberOfRows(), 50);
    EXPECT_EQ(outline->selectedItems(), QModelIndexList{outline->itemAtRow(3)});
    // The row height depends on font and style, so it is measured on the first row and the other
    // rows are compared with it.
    int rowHeight = outline->visualRect(outline->itemAtRow(0)).height();
    ASSERT_GT(rowHeight, 0);
    for (int row = 0; row < 10; row++) {
        QModelIndex index = outline->itemAtRow(row);
        QRect icon = outline->visualRect(index);
        EXPECT_EQ(icon.top(), row * rowHeight) << row;
        Host::SRect iconFrame{(double) icon.x(), (double) icon.y(), (double) icon.width(), (double) icon.height()};
        QRect image = sRounded(iconCell.imageRectForBounds(iconFrame));
        EXPECT_EQ(image.left(), icon.left() + 2) << row;
        // An icon of 16 is cut to the row's height when the row is lower, while its width stays
        // 16.
        EXPECT_EQ(image.size(), QSize(16, std::min(16, rowHeight))) << row;
        // The title follows the left spacing, the icon and the right spacing: 2 + 16 + 4 = 22.
        EXPECT_EQ(sRounded(iconCell.titleRectForBounds(iconFrame)).left(), icon.left() + 22) << row;

        QRect buttonFrame = outline->visualRect(index.siblingAtColumn(1));
        Host::SRect frame{(double) buttonFrame.x(), (double) buttonFrame.y(), (double) buttonFrame.width(),
                (double) buttonFrame.height()};
        // Adding 1 to right() gives the edge after the last pixel; the button stops 3 before the
        // cell's edge.
        EXPECT_EQ(sRounded(buttonCell.imageRectForBounds(frame)).right() + 1, buttonFrame.right() + 1 - 3) << row;
        // The button's 12 and its margin of 3 are taken from the title.
        EXPECT_EQ(sRounded(buttonCell.titleRectForBounds(frame)).width(), buttonFrame.width() - 15) << row;

        QRect buttonsFrame = outline->visualRect(index.siblingAtColumn(2));
        frame = {(double) buttonsFrame.x(), (double) buttonsFrame.y(), (double) buttonsFrame.width(),
                (double) buttonsFrame.height()};
        // From the right edge inwards, button 2, button 1 and the title follow each other without
        // a gap.
        EXPECT_EQ(sRounded(buttonsCell.button2RectForBounds(frame)).right(), buttonsFrame.right()) << row;
        EXPECT_EQ(sRounded(buttonsCell.button1RectForBounds(frame)).right() + 1,
                sRounded(buttonsCell.button2RectForBounds(frame)).left()) << row;
        EXPECT_EQ(sRounded(buttonsCell.titleRectForBounds(frame)).right() + 1,
                sRounded(buttonsCell.button1RectForBounds(frame)).left()) << row;
    }
    // The cells, and then the data source, are detached while the outline still exists, since they
    // are destroyed before the window that owns it.
    for (int column = 0; column < 3; column++)
        outline->setItemDelegateForColumn(column, nullptr);
    dataSource.setOutlineView(nullptr);
}
