/*
 * Edits smart sets through the controls of their settings window and compares what is stored
 * afterwards. Criteria are built as dictionaries and put into the set; setupWithMediaAssetSet
 * turns them into rows, and collectSettings writes the rows, the name and the match mode back. The
 * set therefore needs its criteria before the window is set up, and stored values are read only
 * after collecting. Separate tests cover the geometry of a single row, the modal run with its two
 * buttons, and the strings the window asks for.
 */
#include "SmartSetSettingsWindow.h"
#include "SmartSetSettingsWindowController.h"
#include "SmartItemParameterView.h"

#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CMediaAssetSet.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CMetadataItem.h"
#include "CMetadataItemInclusionSettings.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CQFMetadataRegistry.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "StringsTable.h"
#include "SSmartSetFixture.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTimeZone>
#include <QToolButton>

#include <memory>

namespace {

// The key under which a criterion names its item. The tests write it and also read it back from
// the stored criteria.
const CString kItemIDKey("itemID");

// Writes a criterion in its stored form without looking the item up, so it can also describe an
// item that the registry doesn't know.
CDictionaryX sCriterion(UInt32 itemID, UInt32 operation, const CString& value)
{
    CDictionaryX dictionary;
    dictionary.setUInt32(kItemIDKey, itemID);
    dictionary.setUInt32(CMetadataItemValueCompareInfo::getOperationKey(), operation);
    dictionary.setString(CMetadataItemValueCompareInfo::getValueKey(), value);
    return dictionary;
}

// Gives each test a fresh set named "Doors" and a window that has not yet been set up with it. The
// name is not empty, which the test of the OK button counts on.
class SmartSetEditorTest : public testing::Test {
protected:
    // Runs once, before the first test's fixture and thus its window is constructed.
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    SmartSetEditorTest() : mSet(nullptr, true, CDictionaryX()) { mSet.setName(CString("Doors")); }

    // Replaces the set's criteria and match mode, keeping the order given. A window that is
    // already set up has to be set up again to show them.
    void setCriteria(UInt8 method, const std::vector<CDictionaryX>& criteria)
    {
        CArrayX infos;
        for (const CDictionaryX& criterion : criteria)
            infos += criterion;
        std::unique_ptr<CMetadataItemInclusionSettings> settings(CMetadataItemInclusionSettings::create(method, infos));
        mSet.setSmartSettings(*settings);
    }
    // The index counts shown rows, not stored criteria. at() throws for a row that isn't there,
    // and the cast relies on the list holding rows of this type.
    SmartItemParameterView& row(size_t index)
    {
        return *static_cast<SmartItemParameterView*>(mWindow.getParameterViewListView()->getParameterViewsArray()
                                                             .at(index));
    }
    // Reads from the set, not from the window, so edits appear here only after collectSettings or
    // a modal run ended with OK.
    const CArrayX& storedInfos() const { return mSet.getSmartSettings().getMetadataItemInfos(); }

    // The order of these members matters: the colors are installed before the window is built, and
    // the window is destroyed before the set whose address it was given.
    SInstalledColorRegistry mColors;
    CMediaAssetSet mSet;
    SmartSetSettingsWindow mWindow;
};

TEST_F(SmartSetEditorTest, ASetWithoutCriteriaOpensEmptyAndANewRowIsTheFileNameCriterion)
{
    setCriteria(CMetadataRegistry::kMatchModeAll, {});
    mWindow.setupWithMediaAssetSet(&mSet);
    EXPECT_TRUE(mWindow.getParameterViewListView()->getParameterViewsArray().empty());

    mWindow.getParameterViewListView()->addParameter();
    ASSERT_EQ(mWindow.getParameterViewListView()->getParameterViewsArray().size(), 1U);
    const CMetadataItemValueCompareInfo& criterion = row(0).metadataItemValueCompareInfo();
    EXPECT_EQ(criterion.getMetadataItem()->getItemID(), (UInt32) 'FlNm');
    EXPECT_EQ(criterion.getOperation(), 0U);
    EXPECT_EQ(criterion.getValueString(), CString());
    EXPECT_FALSE(row(0).getMetadataTextField()->text().isEmpty());
    // isVisibleTo asks whether the control would show if the row did, so the window need not be on
    // screen.
    EXPECT_TRUE(row(0).getValueTextField()->isVisibleTo(&row(0)));
    EXPECT_FALSE(row(0).getValueDatePicker()->isVisibleTo(&row(0)));
}

TEST_F(SmartSetEditorTest, ADateItemShowsThePickerAndTheNumericOperationsAndStoresSecondsSince2001)
{
    const CMetadataItem* dateItem = sSmartSetItemOfKind(CMetadataItemValueCompareInfo::kValueKindDate);
    ASSERT_NE(dateItem, nullptr);
    // Starts from a text criterion, so that choosing the date item has to exchange the value
    // control and the menu of operations.
    setCriteria(CMetadataRegistry::kMatchModeAll, {sCriterion('FlNm', 2, CString("door"))});
    mWindow.setupWithMediaAssetSet(&mSet);
    SmartItemParameterView& view = row(0);
    // The entry is found by the item ID it carries, because the items sit in submenus and their
    // titles can be translated. Triggering it stands for the user's choice.
    QAction* entry = NSMenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(
            view.getMetadataPopUpButton()->getPopUpMenu(), QVariant(dateItem->getItemID()));
    ASSERT_NE(entry, nullptr);
    entry->trigger();

    EXPECT_TRUE(view.getValueDatePicker()->isVisibleTo(&view));
    EXPECT_FALSE(view.getValueTextField()->isVisibleTo(&view));
    EXPECT_EQ(view.getOperationPopUpButton()->getPopUpMenu().actions().size(), 6);
    EXPECT_EQ(view.getMetadataTextField()->text(), entry->text());

    // 2 January 2001, 00:00:10 UTC, shown in local time.
    QDateTime date = SmartItemParameterView::dateFromReferenceSeconds(86410.0);
    // 86410 seconds are one day of 86400 and 10 seconds more, counted from the start of 2001 in
    // UTC. The first check is on how the time is expressed, the second on the moment it means, so
    // the test passes in any time zone.
    EXPECT_EQ(date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(date.toUTC(), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 10), QTimeZone::utc()));
    view.getValueDatePicker()->setDateTime(date);
    // The entry at index 3 has to store operation 3; the menu's order and the operation numbers go
    // together.
    NSPopUpButtonAdditions::selectItemAtIndex(*view.getOperationPopUpButton(), 3);
    const CMetadataItemValueCompareInfo& criterion = view.metadataItemValueCompareInfo();
    EXPECT_EQ(criterion.getMetadataItem(), dateItem);
    EXPECT_EQ(criterion.getOperation(), 3U);
    EXPECT_DOUBLE_EQ(criterion.getValueFloat64(), 86410.0);
}

TEST_F(SmartSetEditorTest, LettersTypedIntoANumericValueShowWhatTheItemParsed)
{
    const CMetadataItem* numberItem = sSmartSetItemOfKind(CMetadataItemValueCompareInfo::kValueKindNumber);
    ASSERT_NE(numberItem, nullptr);
    setCriteria(CMetadataRegistry::kMatchModeAll, {sCriterion(numberItem->getItemID(), 0, CString())});
    mWindow.setupWithMediaAssetSet(&mSet);
    SmartItemParameterView& view = row(0);
    view.getValueTextField()->setText(QStringLiteral("abc"));
    // setText doesn't make a QLineEdit report the end of editing, so the row is told directly.
    view.valueTextDidEndEditingNotification();
    QString shown = view.getValueTextField()->text();
    // The replacement text is left open. What counts is that the letters are gone and that the
    // field agrees with the criterion.
    EXPECT_NE(shown, QStringLiteral("abc"));
    EXPECT_EQ(shown.toStdString(), std::string(view.metadataItemValueCompareInfo().getValueString().getCString()
                                                       .getBytes()));
}

TEST_F(SmartSetEditorTest, TheSelectionMethodStoresTheMatchModeItNames)
{
    setCriteria(CMetadataRegistry::kMatchModeAll, {sCriterion('FlNm', 2, CString("door"))});
    mWindow.setupWithMediaAssetSet(&mSet);
    EXPECT_EQ(NSPopUpButtonAdditions::indexOfSelectedItem(*mWindow.getSelectionMethodPopUpButton()),
              SmartSetSettingsWindow::kSelectionAll);
    NSPopUpButtonAdditions::selectItemAtIndex(*mWindow.getSelectionMethodPopUpButton(),
                                              SmartSetSettingsWindow::kSelectionAny);
    // The menu's index and the stored match mode are separate constants, and collecting translates
    // between them. Going to "any" and back to "all" shows that the stored mode follows the menu
    // both ways.
    mWindow.collectSettings();
    EXPECT_EQ(mSet.getSmartSettings().getMethod(), (UInt8) CMetadataRegistry::kMatchModeAny);

    NSPopUpButtonAdditions::selectItemAtIndex(*mWindow.getSelectionMethodPopUpButton(),
                                              SmartSetSettingsWindow::kSelectionAll);
    mWindow.collectSettings();
    EXPECT_EQ(mSet.getSmartSettings().getMethod(), (UInt8) CMetadataRegistry::kMatchModeAll);
}

TEST_F(SmartSetEditorTest, CriteriaOfUnknownItemsAreKeptUnchangedAfterTheShownRows)
{
    // No item has this ID, so the criterion gets no row. The extra key and the non-ASCII value
    // would show any loss if it were rebuilt instead of kept.
    CDictionaryX unknown = sCriterion('Zq9x', 4, CString("kept \xE2\x9C\x93"));
    unknown.setString(CString("extra"), CString("as it was"));
    // The unknown criterion comes first here and is expected last: [unknown, file name] is stored
    // as [file name, unknown].
    setCriteria(CMetadataRegistry::kMatchModeAny, {unknown, sCriterion('FlNm', 2, CString("door"))});
    mWindow.setupWithMediaAssetSet(&mSet);
    ASSERT_EQ(mWindow.getParameterViewListView()->getParameterViewsArray().size(), 1U);
    row(0).getValueTextField()->setText(QStringLiteral("window"));
    mWindow.getNameTextField()->setText(QStringLiteral("Windows"));
    mWindow.collectSettings();

    EXPECT_EQ(mSet.getName(), CString("Windows"));
    ASSERT_EQ(storedInfos().getCount(), 2U);
    EXPECT_EQ(storedInfos().getDictionaryAtIndex(0).getUInt32(kItemIDKey, 0), (UInt32) 'FlNm');
    EXPECT_EQ(storedInfos().getDictionaryAtIndex(0).getString(CMetadataItemValueCompareInfo::getValueKey(),
                                                              CString()), CString("window"));
    // Compares the whole dictionary, so the extra key and the operation count as well as the
    // value.
    EXPECT_TRUE(storedInfos().getDictionaryAtIndex(1) == unknown);
    EXPECT_EQ(mSet.getSmartSettings().getMethod(), (UInt8) CMetadataRegistry::kMatchModeAny);
}

TEST_F(SmartSetEditorTest, OKIsEnabledExactlyWhileTheNameIsNotEmpty)
{
    mWindow.setupWithMediaAssetSet(&mSet);
    EXPECT_TRUE(mWindow.getOKButton()->isEnabled());
    mWindow.getNameTextField()->setText(QString());
    EXPECT_FALSE(mWindow.getOKButton()->isEnabled());
    mWindow.getNameTextField()->setText(QStringLiteral("x"));
    EXPECT_TRUE(mWindow.getOKButton()->isEnabled());
    // Setting the window up again has to work the button out anew: it was enabled for "x" and now
    // the loaded name is empty.
    mSet.setName(CString());
    mWindow.setupWithMediaAssetSet(&mSet);
    EXPECT_FALSE(mWindow.getOKButton()->isEnabled());
}

TEST(SmartItemParameterViewTest, TheRowIsLaidOutInItsContentBounds)
{
    CMediaStartUp::run();
    // The row is handed these menus rather than copies, as a QMenu can't be copied. Declared
    // before it, they outlive it.
    QMenu numeric;
    QMenu text;
    QMenu boolean;
    SmartItemParameterView view(sGetDefaultFilenameCompareInfo(), numeric, text, boolean);
    // The remove button takes 32 points of the row: content bounds of 700 by 22.
    view.resize(732, 22);
    view.show();
    EXPECT_EQ(view.getContentBounds().size(), QSize(700, 22));
    // The columns run from 2 to 182, 190 to 376, 384 to 516 and 524 to 692. That leaves 8 between
    // neighbours and 8 before the right edge at 700.
    EXPECT_EQ(view.getMetadataPopUpButton()->geometry(), QRect(2, 0, 180, 22));
    EXPECT_EQ(view.getMetadataTextField()->geometry(), QRect(190, 4, 186, 14));
    EXPECT_EQ(view.getOperationPopUpButton()->geometry(), QRect(384, 0, 132, 22));
    EXPECT_EQ(view.getValueTextField()->geometry(), QRect(524, 1, 168, 19));
    EXPECT_EQ(view.getValueDatePicker()->geometry(), QRect(524, 1, 168, 20));
}

// The modal run ends on the next loop pass with the button the test names.
void sClickLater(const char* buttonName)
{
    // Only the pointer is captured, so the name has to outlive the timer, as a string literal
    // does.
    QTimer::singleShot(0, [buttonName] {
        // Without a modal window the cast gets null and returns null, so the check below covers
        // that case as well as a window of another type.
        auto* window = dynamic_cast<SmartSetSettingsWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->findChild<QPushButton*>(buttonName)->click();
    });
}

TEST_F(SmartSetEditorTest, OKReturnsYesEvenUnchangedAndCancelLeavesTheSetAndReturnsNo)
{
    setCriteria(CMetadataRegistry::kMatchModeAll, {sCriterion('FlNm', 2, CString("door"))});
    // The click is arranged first, because the modal run doesn't return until the window is
    // closed.
    sClickLater("cancelButton");
    EXPECT_FALSE(SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified(&mSet));
    EXPECT_EQ(mSet.getName(), CString("Doors"));

    sClickLater("okButton");
    // The result tells which button ended the run, not whether anything differs: OK on an
    // untouched set still gives true.
    EXPECT_TRUE(SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified(&mSet));
    EXPECT_EQ(mSet.getName(), CString("Doors"));
    ASSERT_EQ(storedInfos().getCount(), 1U);
    EXPECT_EQ(storedInfos().getDictionaryAtIndex(0).getString(CMetadataItemValueCompareInfo::getValueKey(),
                                                              CString()), CString("door"));
}

TEST(SmartSetEditorStringsTest, EveryAskedKeyIsShipped)
{
    SInstalledColorRegistry colors;
    // Building the window makes it ask for its strings, which has to happen before the missing
    // keys are listed.
    SmartSetSettingsWindow window;
    // rfind with position 0 matches only at the start, so it finds keys beginning with this
    // window's table name. Missing keys of other tables are not this test's concern.
    for (const std::string& missing : StringsTable::getMissingShippedKeys())
        EXPECT_EQ(missing.rfind(SmartSetSettingsWindow::kStringsTable, 0), std::string::npos) << missing;
}

} // namespace
