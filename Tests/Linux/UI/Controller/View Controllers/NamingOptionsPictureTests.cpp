// The naming editor's pictures: the table of three options with one selected, and the sheet of an option with a
// file name, a text and a metadata item row.

#include "NamingOptionItemParameterView.h"
#include "NamingOptionSettingsWindow.h"
#include "NamingOptionsViewController.h"
#include "QFTableView.h"
#include "SNamingOptionsFixture.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <QVBoxLayout>

TEST(NamingOptionsPictureTests, TheEditorAndTheSheetOfAnOption)
{
    SInstalledColorRegistry colors;
    STypeMenuItem wanted;
    // The lookup can come back without an item, and its ID is needed for the options below.
    ASSERT_NE(wanted.mItem, nullptr);
    SPictureTest picture("naming options");
    sSetRegistryNamingOptions({sMakeNamingOption("Scene and take", {{1, ""}, {2, "take"}, {3, ""}}),
                               sMakeNamingOption("By artist", {{wanted.mItem->getItemID(), ""}}),
                               sMakeNamingOption("Plain", {{1, ""}})});
    QFWindow window(nullptr, Qt::Window);
    window.resize(480, 320);
    auto* layout = new QVBoxLayout(&window);
    NamingOptionsViewController controller;
    layout->addWidget(controller.loadView());
    // Row 1 is the middle option, "By artist".
    controller.getTableView()->selectRow(1, false);
    window.show();
    picture.render(window, "editor");

    CNamingOption option = sMakeNamingOption("Scene and take", {{1, ""}, {2, "take"}, {wanted.mItem->getItemID(), ""}});
    NamingOptionSettingsWindow sheet;
    sheet.setupWithNamingOption(&option);
    sheet.show();
    ASSERT_EQ(sheet.getParameterViewListView()->getParameterViewsArray().size(), 3U);
    // With rows of 28 this is 24 + 48 + 8 + 112 + 48 = 240. The list has room for four rows
    // although the option has three.
    EXPECT_EQ(sheet.height(), 2 * 12 + 2 * 24 + 8 + 4 * ParameterViewListView::kRowHeight + 48);
    picture.render(sheet, "sheet");
    // Index 1 is the text item, the row whose edit field is in use.
    const ParameterView* second = sheet.getParameterViewListView()->getParameterViewsArray()[1];
    QPoint origin = second->mapTo(&sheet, QPoint(0, 0));
    int width = second->getContentBounds().width();
    SPictureTest::expectNamedAt(sheet, "parameterViewListView", QRect(12, 80, sheet.width() - 24, 4 * 28));
    const QWidget* field = second->findChild<QWidget*>("namingOptionItemEditTextField");
    // Measured from the row's own origin, so the check holds wherever the list places the row. The
    // field of height 19 sits 4 down, against 3 in a row of height 25, because it is centered.
    EXPECT_EQ(field->mapTo(&sheet, QPoint(0, 0)), origin + QPoint(190, 4));
    EXPECT_EQ(field->size(), QSize(width - 190, 19));
}
