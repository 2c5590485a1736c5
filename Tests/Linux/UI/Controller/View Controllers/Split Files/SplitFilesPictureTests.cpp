// The split-file sets editor's pictures: the table of the built-in sets with one selected, and the sheet of the
// 5.1 set.

#include "SSplitFilesFixture.h"

#include "SPictureTest.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(SplitFilesPictureTests, TheSetsAndTheSheetOfASet)
{
    SSplitFilesFixture bench;
    SPictureTest picture("split files");
    bench.mWindow.resize(480, 320);
    bench.mController.getTableView()->selectRow(bench.rowOf("774:L,C,R,LS,RS,LF"), false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.mWindow));
    picture.render(bench.mWindow, "sets");

    bench.mController.editExtensionSet();
    ExtensionListWindow* sheet = bench.mController.getExtensionListWindow();
    ASSERT_NE(sheet, nullptr);
    sheet->resize(320, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    picture.render(*sheet, "sheet");
    sheet->cancel();
}
