/*
 * Exercises the naming options editor from its table, through the sheet that edits one option,
 * down to the single item rows with their type menus. Changes pass through two stages: OK on the
 * sheet puts them into the controller's edit list, and commitChanges() moves that list into the
 * registry and sends the event. Cancelling the sheet drops its changes, while cancelChanges()
 * reloads the table from the registry. The registry is shared by all tests, so the editor fixture
 * stores its own two options first, and a test that stores others afterwards calls cancelChanges()
 * to make them appear.
 */
#include "NamingOptionsViewController.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "NamingOptionItemParameterView.h"
#include "NamingOptionSettingsWindow.h"
#include "PopUpButton.h"
#include "QFTableView.h"
#include "SNamingOptionsFixture.h"
#include "SUIFixtures.h"
#include "XPreferences.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The editor in a window, as the preferences window embeds it, over two stored options.
struct SNamingEditor {
    SNamingEditor()
    {
        // Runs after mController is constructed but before loadView(), so the table opens with
        // these two options.
        sSetRegistryNamingOptions({sMakeNamingOption("Take", {{1, ""}, {2, "mix"}}, "-"),
                                   sMakeNamingOption("Index", {{3, ""}})});
        mWindow.resize(480, 360);
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mController.loadView());
        mWindow.show();
    }

    std::vector<std::string> tableNames() const
    {
        // Reads the model's display data, which is the text as the user sees it and can differ
        // from the stored name, for example where it has line breaks.
        std::vector<std::string> names;
        QAbstractItemModel* model = mController.getTableView()->model();
        for (int row = 0; row < model->rowCount(); row++)
            names.push_back(model->index(row, 0).data().toString().toStdString());
        return names;
    }
    void selectRow(int row) { mController.getTableView()->selectRow(row, false); }
    // Needs an open sheet, so call it after newNamingOption() or editNamingOption(). The getter
    // gives null again once ok() or cancel() has run, so don't keep the reference beyond that.
    NamingOptionSettingsWindow& sheet() const
    {
        NamingOptionSettingsWindow* sheet = mController.getNamingOptionSettingsWindow();
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }
    std::vector<NamingOptionItemParameterView*> rows() const
    {
        std::vector<NamingOptionItemParameterView*> rows;
        for (ParameterView* row : sheet().getParameterViewListView()->getParameterViewsArray())
            rows.push_back(static_cast<NamingOptionItemParameterView*>(row));
        return rows;
    }

    // First member, so the colors are in place before the window and controller are built and go
    // away after them.
    SInstalledColorRegistry mColors;
    QFWindow mWindow{nullptr, Qt::Window};
    NamingOptionsViewController mController;
};

// Flattens the items into type and text pairs, so a whole option can be compared in order with one
// expectation.
std::vector<std::pair<UInt32, std::string>> sItems(const CNamingOption& option)
{
    std::vector<std::pair<UInt32, std::string>> items;
    for (const CNamingOptionItem* item : option.getItems())
        items.emplace_back(item->getTypeID(), item->getText().getCString().getBytes());
    return items;
}

} // namespace

TEST(NamingOptionsViewControllerTests, NewOptionsJoinOnlyOnOK)
{
    struct SCase {
        bool mOK;
        std::vector<std::string> mNames;
    };
    // The same typing ends once with Cancel, leaving two names, and once with OK, which appends
    // "Typed" as the third.
    for (const SCase& entry : {SCase{false, {"Take", "Index"}}, SCase{true, {"Take", "Index", "Typed"}}}) {
        SNamingEditor editor;
        editor.mController.newNamingOption();
        NamingOptionSettingsWindow& sheet = editor.sheet();
        EXPECT_EQ(sheet.getNameTextField()->text(), "New Naming Option");
        EXPECT_EQ(sheet.getSeparatorTextField()->text(), "_");
        // A new option is not empty: it starts with one item of type 1, the file name.
        ASSERT_EQ(editor.rows().size(), 1U);
        EXPECT_EQ(editor.rows()[0]->namingOptionItem().getTypeID(), 1U);
        sheet.getNameTextField()->setText("Typed");
        if (entry.mOK)
            sheet.ok();
        else
            sheet.cancel();
        EXPECT_EQ(editor.tableNames(), entry.mNames) << entry.mOK;
        // Either way of closing releases the sheet, so the next edit starts with a new one.
        EXPECT_EQ(editor.mController.getNamingOptionSettingsWindow(), nullptr);
        // Nothing reaches the registry before a commit.
        EXPECT_EQ(sRegistryNamingOptionNames(), (std::vector<std::string>{"Take", "Index"}));
    }
}

TEST(NamingOptionsViewControllerTests, EditingThenCancelKeepsTheOptionAndOKTakesTheSheet)
{
    SNamingEditor editor;
    editor.selectRow(0);
    editor.mController.editNamingOption();
    editor.sheet().getNameTextField()->setText("Changed");
    editor.sheet().getSeparatorTextField()->setText("");
    // Name, separator and item list are all changed before the cancel, so the checks below show
    // that none of the three leaks into the edit list.
    editor.sheet().getParameterViewListView()->addParameter();
    editor.sheet().cancel();
    const CNamingOption& kept = *editor.mController.getEditNamingOptions()[0];
    EXPECT_EQ(std::string(kept.getName().getCString().getBytes()), "Take");
    EXPECT_EQ(std::string(kept.getSeparator().getCString().getBytes()), "-");
    EXPECT_EQ(sItems(kept), (std::vector<std::pair<UInt32, std::string>>{{1, ""}, {2, "mix"}}));

    // Selects the row again, because editNamingOption() works on the current selection and does
    // nothing without one.
    editor.selectRow(0);
    editor.mController.editNamingOption();
    editor.sheet().getSeparatorTextField()->setText("");
    editor.sheet().getParameterViewListView()->addParameter();
    editor.sheet().ok();
    // Looked up anew after ok() instead of reusing the reference taken before the edit.
    const CNamingOption& edited = *editor.mController.getEditNamingOptions()[0];
    // Empty texts are taken as typed; the added row is a file name item.
    EXPECT_TRUE(edited.getSeparator().isEmpty());
    EXPECT_EQ(sItems(edited), (std::vector<std::pair<UInt32, std::string>>{{1, ""}, {2, "mix"}, {1, ""}}));
}

TEST(NamingOptionsViewControllerTests, EditAndRemoveNeedASelectedRow)
{
    SNamingEditor editor;
    EXPECT_FALSE(editor.mController.getEditButton()->isEnabled());
    EXPECT_FALSE(editor.mController.getRemoveButton()->isEnabled());
    // Called directly, since a disabled button would swallow a click. The methods have to cope
    // with an empty selection by themselves, without removing a row or opening a sheet.
    editor.mController.removeNamingOption();
    editor.mController.editNamingOption();
    EXPECT_EQ(editor.tableNames(), (std::vector<std::string>{"Take", "Index"}));
    EXPECT_EQ(editor.mController.getNamingOptionSettingsWindow(), nullptr);

    editor.selectRow(0);
    EXPECT_TRUE(editor.mController.getEditButton()->isEnabled());
    EXPECT_TRUE(editor.mController.getRemoveButton()->isEnabled());
    QTest::mouseClick(editor.mController.getRemoveButton(), Qt::LeftButton);
    EXPECT_EQ(editor.tableNames(), (std::vector<std::string>{"Index"}));
    // Removing "Take" leaves no row selected although "Index" remains, so a second click cannot
    // remove the next option by accident.
    EXPECT_FALSE(editor.mController.getRemoveButton()->isEnabled());
}

TEST(NamingOptionsViewControllerTests, CommitStoresAndSendsTheEventCancelShowsTheStoredOptions)
{
    SNamingEditor editor;
    // Created after the editor, so the options stored during its setup are not counted.
    SNamingOptionsEventCounter events;
    editor.mController.newNamingOption();
    editor.sheet().getNameTextField()->setText("Third");
    editor.sheet().ok();
    editor.mController.getDisallowSpacesCheckBox()->setChecked(true);
    // Options and the spaces setting are stored together and announced by a single event.
    editor.mController.commitChanges();
    EXPECT_EQ(events.mCount, 1);
    EXPECT_EQ(sRegistryNamingOptionNames(), (std::vector<std::string>{"Take", "Index", "Third"}));
    EXPECT_TRUE(CNamingOptionsRegistry::isSpacesDisallowed());

    editor.selectRow(0);
    editor.mController.removeNamingOption();
    editor.mController.getDisallowSpacesCheckBox()->setChecked(false);
    // Brings back the stored state: the removed "Take" returns and the check box is ticked again.
    // The event count stays at 1, so cancelling announces nothing.
    editor.mController.cancelChanges();
    EXPECT_EQ(editor.tableNames(), (std::vector<std::string>{"Take", "Index", "Third"}));
    EXPECT_TRUE(editor.mController.getDisallowSpacesCheckBox()->isChecked());
    EXPECT_EQ(events.mCount, 1);
    // The setting is global and would carry over into later tests.
    CNamingOptionsRegistry::setSpacesDisallowed(0);
}

TEST(NamingOptionsViewControllerTests, RemovingEveryOptionIsStoredAsAnEmptyList)
{
    SNamingEditor editor;
    for (int count = 0; count < 2; count++) {
        // Row 0 has to be selected in each round, as a removal clears the selection. After "Take"
        // is gone, "Index" has moved up to row 0.
        editor.selectRow(0);
        editor.mController.removeNamingOption();
    }
    editor.mController.commitChanges();
    EXPECT_EQ(CNamingOptionsRegistry::getNamingOptionCount(), 0U);
    // What the next start reads.
    CArrayX stored = sGetArrayXPref(SPref("namingOptionsFactoryItems"), CString::mEmpty);
    EXPECT_EQ(stored.getCount(), 0U);
}

TEST(NamingOptionsViewControllerTests, DoubleClickEditsTheRow)
{
    SNamingEditor editor;
    QFTableView* table = editor.mController.getTableView();
    // The cell position is only dependable once the window is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.mWindow));
    QRect cell = table->visualRect(table->model()->index(1, 0));
    // Mouse events go to the viewport because an item view receives them there, and visualRect()
    // gives its coordinates.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_NE(editor.mController.getNamingOptionSettingsWindow(), nullptr);
    EXPECT_EQ(editor.sheet().getNameTextField()->text(), "Index");
    editor.sheet().cancel();
}

TEST(NamingOptionsViewControllerTests, TextRowsKeepTheirTextThroughOtherTypes)
{
    SInstalledColorRegistry colors;
    CNamingOptionItem item;
    item.setTypeID(2);
    item.setText(CString("mix"));
    NamingOptionItemParameterView row(&item);
    row.resize(400, 25);
    // isVisible() is true only for widgets actually shown, so the checks on the two fields need
    // the row on screen.
    row.show();
    EXPECT_EQ(row.getPopUpButton()->getSelectedItem()->text(), "Text");
    EXPECT_TRUE(row.getEditTextField()->isVisible());
    EXPECT_FALSE(row.getDisplayTextField()->isVisible());
    row.getEditTextField()->setFocus();
    // The cursor stands after "mix", so typing "ed" gives "mixed", and the row's item follows the
    // typing without any confirmation.
    QTest::keyClicks(row.getEditTextField(), "ed");
    EXPECT_EQ(std::string(row.namingOptionItem().getText().getCString().getBytes()), "mixed");

    QMenu& menu = row.getPopUpButton()->getPopUpMenu();
    // Action 0 is "Filename". Switching to it changes the type and hides the field, but the text
    // stays in the item, so going back through action 1 shows "mixed" again.
    menu.actions()[0]->trigger();
    EXPECT_EQ(row.namingOptionItem().getTypeID(), 1U);
    EXPECT_EQ(row.getPopUpButton()->getSelectedItem()->text(), "Filename");
    EXPECT_FALSE(row.getEditTextField()->isVisible());
    EXPECT_EQ(std::string(row.namingOptionItem().getText().getCString().getBytes()), "mixed");
    menu.actions()[1]->trigger();
    EXPECT_TRUE(row.getEditTextField()->isVisible());
    EXPECT_EQ(row.getEditTextField()->text(), "mixed");
    // The item given was copied, never changed.
    EXPECT_EQ(std::string(item.getText().getCString().getBytes()), "mix");
}

TEST(NamingOptionsViewControllerTests, TheTypeMenuListsTheFixedItemsThenTheFamilies)
{
    STypeMenuItem wanted;
    ASSERT_NE(wanted.mItem, nullptr);
    NamingOptionItemParameterView row(nullptr);
    QMenu& menu = row.getPopUpButton()->getPopUpMenu();
    const CMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    TPtrArray<const SMetadataFamily*> families = registry->getFamilies(131, 0);
    // Three fixed entries come first and then one submenu for each family, which is why the loop
    // below reads family 0 from action 3.
    ASSERT_EQ(menu.actions().size(), 3 + (qsizetype) families.getCount());
    EXPECT_EQ(menu.actions()[0]->text(), "Filename");
    EXPECT_EQ(menu.actions()[1]->text(), "Text");
    EXPECT_EQ(menu.actions()[2]->text(), "File Index");
    for (UInt32 index = 0; index < families.getCount(); index++) {
        QAction* family = menu.actions()[3 + (int) index];
        ASSERT_NE(family->menu(), nullptr);
        EXPECT_EQ(family->text().toStdString(), families[index]->mName.getCString().getBytes());
        // Filled when first shown.
        EXPECT_TRUE(family->menu()->actions().isEmpty());
    }

    QMenu& submenu = *row.getFamilyItem(wanted.mFamily->mFamilyID)->menu();
    row.fillFamilySubmenu(submenu);
    // The second call must add nothing: the submenu is compared with a single list of the family's
    // items, so duplicates would fail.
    row.fillFamilySubmenu(submenu);
    TPtrArray<const CMetadataItem*> items = registry->getItemsOfFamily(wanted.mFamily->mFamilyID, 8, 0);
    std::vector<std::string> expected;
    for (const CMetadataItem* item : items)
        if (item->isDisplayable())
            expected.emplace_back(item->getName(0).getCString().getBytes());
    std::vector<std::string> shown;
    for (QAction* item : submenu.actions())
        shown.push_back(item->text().toStdString());
    EXPECT_EQ(shown, expected);
    // Each action carries its item ID as data, and it is this ID that becomes the row's type when
    // the action is triggered.
    EXPECT_EQ(submenu.actions()[0]->data().toUInt(), wanted.mItem->getItemID());

    submenu.actions()[0]->trigger();
    EXPECT_EQ(row.namingOptionItem().getTypeID(), wanted.mItem->getItemID());
    // The pop-up marks the family entry as selected, not the item inside its submenu.
    EXPECT_EQ(row.getPopUpButton()->getSelectedItem(), row.getFamilyItem(wanted.mFamily->mFamilyID));
}

TEST(NamingOptionsViewControllerTests, MetadataRowsShowTheirFamilyAndNameAndVanishedItemsSelectNothing)
{
    STypeMenuItem wanted;
    ASSERT_NE(wanted.mItem, nullptr);
    struct SCase {
        UInt32 mType;
        bool mIsKnown;
    };
    // The second type is an ID that the registry does not know, as when an option names an item
    // that no longer exists.
    for (const SCase& entry : {SCase{wanted.mItem->getItemID(), true}, SCase{'Zz9~', false}}) {
        SNamingEditor editor;
        sSetRegistryNamingOptions({sMakeNamingOption("Meta", {{entry.mType, ""}})});
        // The editor already shows the fixture's options; this makes it read the one just stored.
        editor.mController.cancelChanges();
        editor.selectRow(0);
        editor.mController.editNamingOption();
        ASSERT_EQ(editor.rows().size(), 1U);
        NamingOptionItemParameterView& row = *editor.rows()[0];
        // isVisibleTo() asks whether the field would show if the row did, so the answer does not
        // depend on the sheet being on screen.
        EXPECT_FALSE(row.getEditTextField()->isVisibleTo(&row));
        EXPECT_TRUE(row.getDisplayTextField()->isVisibleTo(&row));
        if (entry.mIsKnown) {
            EXPECT_EQ(row.getPopUpButton()->getSelectedItem(), row.getFamilyItem(wanted.mFamily->mFamilyID));
            EXPECT_EQ(row.getDisplayTextField()->text().toStdString(),
                      wanted.mItem->getName(0).getCString().getBytes());
        } else {
            EXPECT_EQ(row.getPopUpButton()->getSelectedItem(), nullptr);
            EXPECT_TRUE(row.getDisplayTextField()->text().isEmpty());
        }
        // Confirming without a change must write the type back as it was. For the unknown ID this
        // means an option survives editing even though its row could show neither family nor name.
        editor.sheet().ok();
        EXPECT_EQ(sItems(*editor.mController.getEditNamingOptions()[0]),
                  (std::vector<std::pair<UInt32, std::string>>{{entry.mType, ""}}));
    }
}

TEST(NamingOptionsViewControllerTests, ARowLaysItsControlsOutByItsHeight)
{
    SInstalledColorRegistry colors;
    STypeMenuItem wanted;
    ASSERT_NE(wanted.mItem, nullptr);
    struct SCase {
        UInt32 mType;
        const char* mField;
    };
    for (const SCase& entry : {SCase{2, "namingOptionItemEditTextField"},
                               SCase{wanted.mItem->getItemID(), "namingOptionItemDisplayTextField"}}) {
        // The item is copied by the row, so a local one is enough.
        CNamingOptionItem item;
        item.setTypeID(entry.mType);
        NamingOptionItemParameterView row(&item);
        row.resize(432, 25);
        row.show();
        int width = row.getContentBounds().width();
        EXPECT_EQ(row.getPopUpButton()->geometry(), QRect(2, 0, 180, 25));
        // Both fields start at 190, which is 8 past the pop-up's right edge at 2 + 180, and take
        // the rest of the content width. They are centered in the height of 25: (25 - 19) / 2 = 3
        // for the edit field and (25 - 14) / 2 = 5, rounded down, for the display field.
        EXPECT_EQ(row.getEditTextField()->geometry(), QRect(190, 3, width - 190, 19));
        EXPECT_EQ(row.getDisplayTextField()->geometry(), QRect(190, 5, width - 190, 14));
        // Both fields are laid out in either case, but only the one that suits the type is shown.
        EXPECT_TRUE(row.findChild<QWidget*>(entry.mField)->isVisible()) << entry.mField;
    }
}

TEST(NamingOptionsViewControllerTests, LongNamesAndLineBreaksShowOnOneLine)
{
    std::string longName(10000, 'n');
    SNamingEditor editor;
    sSetRegistryNamingOptions({sMakeNamingOption(longName.c_str(), {{1, ""}}),
                               sMakeNamingOption("two\nlines\r\nhere", {{1, ""}})});
    editor.mController.cancelChanges();
    // Each line break character becomes one space, so "\n" gives one and "\r\n" gives two. The
    // long name comes through at its full 10000 characters.
    EXPECT_EQ(editor.tableNames(), (std::vector<std::string>{longName, "two lines  here"}));
    QAbstractItemModel* model = editor.mController.getTableView()->model();
    // The tooltip keeps the real line breaks, so the stored name can still be seen as it is.
    EXPECT_EQ(model->index(1, 0).data(Qt::ToolTipRole).toString(), "two\nlines\r\nhere");
    editor.selectRow(1);
    editor.mController.editNamingOption();
    EXPECT_EQ(editor.sheet().getNameTextField()->text(), "two lines  here");
    editor.sheet().cancel();
    EXPECT_EQ(editor.tableNames()[1], "two lines  here");
}

TEST(NamingOptionsViewControllerTests, WronglyTypedStoredOptionsOpenAsTheRegistryReadsThem)
{
    // Stored options whose values have the wrong types: numbers for texts, a text for the items, texts for types.
    CDictionaryX badItem;
    badItem.setString(CString("typeID"), CString("Artist"));
    badItem.setFloat32(CString("text"), 2.0F);
    CArrayX items;
    items += badItem;
    CDictionaryX numberName;
    numberName.setFloat32(CString("name"), 3.0F);
    numberName.setArray(CString("items"), items);
    CDictionaryX textItems;
    textItems.setString(CString("name"), CString("Text items"));
    textItems.setString(CString("items"), CString("not an array"));
    // The dictionaries are read here, and the resulting options are both stored and used as the
    // expected values. The test therefore fixes no particular fallback for a wrong type, only that
    // the editor shows what CNamingOption made of it.
    std::vector<CNamingOption> read = {CNamingOption(numberName), CNamingOption(textItems)};
    SNamingEditor editor;
    sSetRegistryNamingOptions(read);
    editor.mController.cancelChanges();
    ASSERT_EQ(editor.tableNames().size(), 2U);
    for (size_t index = 0; index < read.size(); index++) {
        EXPECT_EQ(editor.tableNames()[index], read[index].getName().getCString().getBytes());
        editor.selectRow((int) index);
        editor.mController.editNamingOption();
        // An option may come out with no items; the sheet must then open with no rows.
        EXPECT_EQ(editor.rows().size(), read[index].getItems().getCount()) << index;
        for (size_t row = 0; row < editor.rows().size(); row++)
            EXPECT_EQ(editor.rows()[row]->namingOptionItem().getTypeID(),
                      read[index].getItems()[(UInt32) row]->getTypeID());
        // Closes the sheet without changes, so the next round opens one for its own option.
        editor.sheet().cancel();
    }
}
