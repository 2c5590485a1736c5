// The field identification of metadata tables: the column records' menus, defaults and restored choices, the
// message shown, Import's state, the tagged pairs made per file, and tables that are damaged.

#include "SMetadataImportFixture.h"

#include "CArray.h"
#include "CDictionary.h"
#include "Metadata Import/MetadataImporterIdentifyFieldsWindow.h"
#include "QFTableView.h"
#include "SAlertClicks.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <random>

using namespace MetadataImportFixture;

namespace {

// Drives one identify-fields window through importers whose tables are written on the spot. A test
// saves column choices if it needs any, makes an importer, and hands it to the window through
// windowFor(), which fills the column records and passes their IDs on to the importer. The checks
// then compare three views of the same choice: the record's ID, the text on its pop-up and field,
// and the ID held by the importer. Later tests feed damaged and random tables through the same
// path, and the last one works the menus with real mouse clicks.
const char* const kFiveColumns = "SFX\tdoor.wav\tDoors\t120\tx\nSFX\tbird.wav\tBirds\t90\ty\n";

// Copies into a standard vector so that EXPECT_EQ can compare whole ID lists and print them on
// failure.
std::vector<UInt32> sVector(const TNumericArray<unsigned int>& array)
{
    std::vector<UInt32> values;
    for (UInt32 i = 0; i < array.getCount(); i++)
        values.push_back(array[i]);
    return values;
}

// Has to run before windowFor(), because the saved choices are applied when the importer is set on
// the window.
void sSaveSelections(const std::vector<UInt32>& ids)
{
    TNumericArray<UInt32> array;
    for (UInt32 id : ids)
        array.add(id);
    CPreferences::set(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, array);
}

// Looks the item up by the ID it carries, not by its title, which changes with the library mode.
// IDs from the family submenus are found only after buildFamilySubmenus().
QAction* sItemWithID(const QMenu& menu, UInt32 id)
{
    return NSMenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(menu, QVariant(id));
}

class MetadataImporterIdentifyFieldsTests : public SMetadataImportTest {
protected:
    // The one window is reused for each importer of a test, so setting an importer has to replace
    // all records and messages of the one before. The caller keeps ownership. In the loops the
    // previous importer is already destroyed when the next is set, so the old pointer must not be
    // used at that point.
    MetadataImporterIdentifyFieldsWindow& windowFor(CMetadataImporter& importer)
    {
        mWindow.setMetadataImporter(&importer);
        return mWindow;
    }

    // As a member of the derived class it is built after the base constructor has cleared the
    // saved choices and filled the registry, and it is destroyed before either goes away.
    MetadataImporterIdentifyFieldsWindow mWindow;
};

TEST_F(MetadataImporterIdentifyFieldsTests, EachIdentificationHasItsDefaultsStoredInTheImporterAtOnce)
{
    struct SCase {
        UInt32 mIdentification;
        std::vector<UInt32> mDefaults;
    };
    // Columns past an identification's own roles default to ignored: identification 2 uses four
    // roles, so only the fifth of the five columns is kIGNR.
    const SCase cases[] = {
            {0, {kLNam, kFlNm, kIGNR, kIGNR, kIGNR}},
            {1, {kLNam, kDBdt, kIGNR, kIGNR, kIGNR}},
            {2, {kLNam, kDBdi, kDBtr, kDBin, kIGNR}},
    };
    for (const SCase& test : cases) {
        std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns, test.mIdentification);
        windowFor(*importer);
        SCOPED_TRACE(test.mIdentification);
        EXPECT_EQ(sRecordIDs(mWindow), test.mDefaults);
        EXPECT_EQ(sVector(importer->getColumnMetadataIDs()), test.mDefaults);
        // Showing the defaults must not need the family submenus, which stay unbuilt until a menu
        // is opened.
        EXPECT_FALSE(mWindow.columnRecords()[0]->isMenuBuilt());
    }
}

TEST_F(MetadataImporterIdentifyFieldsTests, TheLibraryItemIsTitledByTheLibraryMode)
{
    const char* const titles[] = {"Library Name", "Child Library Path", "Library Path", "Library Folder Path"};
    for (UInt32 mode = 0; mode < 4; mode++) {
        std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns, 0, mode);
        windowFor(*importer);
        // Column 0 has the library role by default, so its title is visible on the button. The
        // menu item is then checked in column 2, where it is not the selected one.
        EXPECT_EQ(sPopUpTitles(mWindow)[0], titles[mode]);
        QAction* item = sItemWithID(mWindow.columnRecords()[2]->popUpButton()->getPopUpMenu(), kLNam);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(sText(item->text()), titles[mode]);
    }
}

TEST_F(MetadataImporterIdentifyFieldsTests, OnlyTheIdentificationsItemsAreShown)
{
    struct SCase {
        UInt32 mIdentification;
        std::vector<UInt32> mShown;
    };
    const SCase cases[] = {
            {0, {kIGNR, kLNam, kFlNm}},
            {1, {kIGNR, kLNam, kDBdt}},
            {2, {kIGNR, kLNam, kDBdi, kDBtr, kDBin}},
    };
    for (const SCase& test : cases) {
        std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns, test.mIdentification);
        windowFor(*importer);
        // Column 4 is ignored in all three cases, and its submenus are not built yet, so the menu
        // holds just the fixed role items. Unwanted roles are hidden, not removed, hence the
        // filter on isVisible().
        std::vector<UInt32> shown;
        for (const QAction* item : mWindow.columnRecords()[4]->popUpButton()->getPopUpMenu().actions())
            if (item->isVisible())
                shown.push_back(item->data().toUInt());
        EXPECT_EQ(shown, test.mShown) << test.mIdentification;
    }
}

TEST_F(MetadataImporterIdentifyFieldsTests, TheMessageFollowsTheIdentificationAndTheLibraryMode)
{
    using W = MetadataImporterIdentifyFieldsWindow;
    for (UInt32 identification = 0; identification < 3; identification++) {
        for (UInt32 mode = 0; mode < 4; mode++) {
            std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns, identification, mode);
            windowFor(*importer);
            // Modes 1 to 3 share a message, so there are two groups of three: identification 2
            // gives message 2 in mode 0 and message 5 in any other mode.
            int expected = (int) identification + ((mode == 0) ? 0 : 3);
            // isHidden() is used because the window is never shown here, and isVisible() would be
            // false for every message.
            for (int message = 0; message < W::kMessageCount; message++)
                EXPECT_EQ(mWindow.messageTextField((W::EMessage) message)->isHidden(), message != expected)
                        << identification << " " << mode << " " << message;
        }
    }
}

TEST_F(MetadataImporterIdentifyFieldsTests, TheFamilySubmenusAreBuiltWhenFirstOpenedWithTheListedItemsOnly)
{
    std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns);
    windowFor(*importer);
    IdentifyFieldsColumnRecord& record = *mWindow.columnRecords()[2];
    QMenu& menu = record.popUpButton()->getPopUpMenu();
    // These are the seven fixed items: ignored, library, file name and the four CD roles. All of
    // them are in the menu whatever the identification, some hidden.
    EXPECT_EQ(menu.actions().size(), 7);
    // The second call must add nothing. If it did, each family would appear twice in the list
    // below.
    record.buildFamilySubmenus();
    record.buildFamilySubmenus();
    std::vector<std::string> families;
    std::vector<std::vector<std::string>> items;
    for (const QAction* item : menu.actions()) {
        if (item->menu() == nullptr)
            continue;
        families.push_back(sText(item->text()));
        std::vector<std::string> names;
        for (const QAction* leaf : item->menu()->actions())
            names.push_back(sText(leaf->text()));
        items.push_back(names);
    }
    // The order is by title, not by registration, which was Sound, Catalogue, CD. Case is ignored
    // too: a plain byte comparison would put CD before Catalogue.
    EXPECT_EQ(families, (std::vector<std::string>{"Catalogue", "CD", "Sound"}));
    // Left out are the read-only Length, the whole General family and the four CD keys, which the
    // menu already offers as fixed items. Category precedes Tempo although Tempo was registered
    // first.
    EXPECT_EQ(items, (std::vector<std::vector<std::string>>{{"Catalog Number"}, {"Disc Title"}, {"Category", "Tempo"}}));
    // Index 7 is the first place after the seven fixed items, so the separator divides them from
    // the families.
    EXPECT_TRUE(menu.actions()[7]->isSeparator());
}

TEST_F(MetadataImporterIdentifyFieldsTests, ASubmenuItemShowsItsFamilyAndNameBeforeAndAfterTheMenuIsBuilt)
{
    std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns);
    windowFor(*importer);
    IdentifyFieldsColumnRecord& record = *mWindow.columnRecords()[2];
    record.setMetadataID(kCategory);
    // The family and item names have to be shown without building the menu.
    EXPECT_FALSE(record.isMenuBuilt());
    EXPECT_EQ(sText(record.popUpButton()->text()), "Sound");
    EXPECT_EQ(sText(record.textField()->text()), "Category");
    record.buildFamilySubmenus();
    // Once built, the menu's selected item is the family entry, not the leaf inside its submenu,
    // so the button goes on showing the family while the field shows the item.
    ASSERT_NE(record.popUpButton()->getSelectedItem(), nullptr);
    EXPECT_EQ(sText(record.popUpButton()->getSelectedItem()->text()), "Sound");
    EXPECT_EQ(sText(record.textField()->text()), "Category");

    // A fixed item empties the field again.
    record.columnSelectionChanged(*sItemWithID(record.popUpButton()->getPopUpMenu(), kIGNR));
    EXPECT_EQ(sText(record.popUpButton()->text()), "Ignore");
    EXPECT_TRUE(record.textField()->text().isEmpty());
    EXPECT_EQ(sVector(importer->getColumnMetadataIDs())[2], kIGNR);
}

TEST_F(MetadataImporterIdentifyFieldsTests, ASavedIDThatNoMenuListsSelectsNothingAndIsKept)
{
    // Four ways to be unlisted: an item of a family left out, an item that is not editable, an ID
    // one below a listed one, and an ID that was never registered.
    for (UInt32 unlisted : {kGeneral, kReadOnly, kDiscTitle - 1, (UInt32) 'Nope'}) {
        sSaveSelections({kLNam, kFlNm, unlisted});
        std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns);
        windowFor(*importer);
        IdentifyFieldsColumnRecord& record = *mWindow.columnRecords()[2];
        record.buildFamilySubmenus();
        EXPECT_EQ(record.popUpButton()->getSelectedItem(), nullptr) << unlisted;
        EXPECT_TRUE(record.popUpButton()->text().isEmpty()) << unlisted;
        EXPECT_TRUE(record.textField()->text().isEmpty()) << unlisted;
        // The importer still holds the saved ID, so an empty pop-up does not mean that the column
        // was reset to ignored.
        EXPECT_EQ(sVector(importer->getColumnMetadataIDs())[2], unlisted);
    }
}

TEST_F(MetadataImporterIdentifyFieldsTests, SavedChoicesApplyColumnByColumnWhateverTheirCount)
{
    struct SCase {
        std::vector<UInt32> mSaved;
        std::vector<UInt32> mShown;
    };
    // Eight saved IDs for five columns: the last three are dropped. Two saved IDs: columns 2 to 4
    // are ignored, which is also their default here. An empty list counts as nothing saved and
    // gives the defaults, not five ignored columns.
    const SCase cases[] = {
            {{kLNam, kFlNm, kCategory, kTempo, kCatalogNumber, kIGNR, kIGNR, kTempo},
             {kLNam, kFlNm, kCategory, kTempo, kCatalogNumber}},
            {{kIGNR, kLNam}, {kIGNR, kLNam, kIGNR, kIGNR, kIGNR}},
            {{}, {kLNam, kFlNm, kIGNR, kIGNR, kIGNR}},
    };
    for (const SCase& test : cases) {
        sSaveSelections(test.mSaved);
        std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns);
        windowFor(*importer);
        EXPECT_EQ(sRecordIDs(mWindow), test.mShown);
        EXPECT_EQ(sVector(importer->getColumnMetadataIDs()), test.mShown);
    }
}

TEST_F(MetadataImporterIdentifyFieldsTests, DamagedSavedChoicesFallBackToTheDefaults)
{
    // A list of the wrong element type stands under the preference's key, so no ID can be read
    // from it.
    TNArray<CDictionary> notNumbers;
    notNumbers.add(CDictionary());
    CPreferences::set(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, notNumbers);
    std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns);
    windowFor(*importer);
    EXPECT_EQ(sRecordIDs(mWindow), (std::vector<UInt32>{kLNam, kFlNm, kIGNR, kIGNR, kIGNR}));

    // A list far longer than the table supplies only its first five IDs. The same importer is set
    // again, which reads the preference anew.
    std::vector<UInt32> many(100000, kTempo);
    sSaveSelections(many);
    windowFor(*importer);
    EXPECT_EQ(sRecordIDs(mWindow), std::vector<UInt32>(5, kTempo));
}

TEST_F(MetadataImporterIdentifyFieldsTests, ImportIsEnabledExactlyWhileTheChoicesAreComplete)
{
    std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns);
    windowFor(*importer);
    // With the defaults, no column carries metadata: there is a library, a file name and three
    // ignored columns.
    EXPECT_FALSE(mWindow.importButton()->isEnabled());
    // The submenus are built first because Category and Tempo exist as items only then. The ID
    // must be one the menu lists, since the item found is dereferenced.
    auto choose = [this](size_t column, UInt32 id) {
        IdentifyFieldsColumnRecord& record = *mWindow.columnRecords()[column];
        record.buildFamilySubmenus();
        record.columnSelectionChanged(*sItemWithID(record.popUpButton()->getPopUpMenu(), id));
    };
    choose(2, kCategory);
    EXPECT_TRUE(mWindow.importButton()->isEnabled());
    // Columns 1 and 3 now both claim the file name, and a role taken twice blocks Import. Giving
    // column 3 another item lifts the block.
    choose(3, kFlNm);
    EXPECT_FALSE(mWindow.importButton()->isEnabled());
    choose(3, kTempo);
    EXPECT_TRUE(mWindow.importButton()->isEnabled());
}

TEST_F(MetadataImporterIdentifyFieldsTests, OnePairPerFieldOfTheWidestLineAndRecordsStopAtTheFirstMissingTag)
{
    // The lines have two and five fields, and the wider one sets the number of records.
    std::unique_ptr<CMetadataImporter> importer = makeImporter("a\tb\nc\td\te\tf\tg\n");
    windowFor(*importer);
    ASSERT_EQ(mWindow.columnRecords().size(), 5U);
    // Views are paired by tag: column i has its pop-up at 101 + i and its text field at 201 + i,
    // so 106 is the first pop-up tag that must be free.
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(mWindow.columnRecords()[(size_t) i]->popUpButton(), mWindow.viewWithTag(101 + i, true));
        EXPECT_EQ(mWindow.columnRecords()[(size_t) i]->textField(), mWindow.viewWithTag(201 + i, false));
    }
    EXPECT_EQ(mWindow.viewWithTag(106, true), nullptr);
    EXPECT_EQ(mWindow.tableView()->model()->rowCount(), 5);
    EXPECT_EQ(mWindow.tableView()->model()->columnCount(), 5);
    // The preview is turned on its side: the row is the field and the column is the line. So (1,
    // 0) is the second field of the first line, "b", and (4, 1) is the fifth field of the second
    // line, "g". A field the line lacks, or a line the file lacks, reads as empty.
    EXPECT_EQ(sText(mWindow.previewText(1, 0)), "b");
    EXPECT_EQ(sText(mWindow.previewText(4, 1)), "g");
    EXPECT_EQ(sText(mWindow.previewText(2, 0)), "");
    EXPECT_EQ(sText(mWindow.previewText(0, 3)), "");

    // Tag 103 is the third column's pop-up. Tags 104 and 105 still exist, yet the records end at
    // two, because the search stops at the first gap.
    delete mWindow.viewWithTag(103, true);
    mWindow.makeColumnRecords();
    EXPECT_EQ(mWindow.columnRecords().size(), 2U);
    EXPECT_EQ(mWindow.tableView()->model()->rowCount(), 2);
}

TEST_F(MetadataImporterIdentifyFieldsTests, DamagedTablesGiveAnEmptyPreviewOrTheirFieldsNeverACrash)
{
    struct SCase {
        const char* mName;
        std::string mBytes;
        size_t mRecords;
    };
    std::string wide;
    for (int i = 0; i < 10000; i++)
        wide += "f" + std::to_string(i) + "\t";
    // Strings holding NULs are given their length, as they would otherwise end at the first one.
    // The first literal is split after \xFE because the hex escape would take the following "a" as
    // one more digit. A table never yields fewer than one record, even when empty, nor more than
    // 256.
    const SCase cases[] = {
            {"UTF-16", std::string("\xFF\xFE" "a\0\t\0b\0\n\0", 10), 1},
            {"ragged", "a\tb\nc\td\te\n\nf\n", 3},
            // The reader ends a line at a NUL.
            {"NUL", std::string("a\tb\0\tc\n", 7), 2},
            {"10,000 columns", wide + "\n", 256},
            {"empty", "", 1},
    };
    for (const SCase& test : cases) {
        std::unique_ptr<CMetadataImporter> importer = makeImporter(test.mBytes);
        windowFor(*importer);
        EXPECT_EQ(mWindow.columnRecords().size(), test.mRecords) << test.mName;
    }
    std::unique_ptr<CMetadataImporter> missing = makeImporter("a\tb\n");
    // makeImporter() always writes its table, so the importer is pointed at a path with no file
    // afterwards.
    missing->setSourceFile(sFileAt(mFolder.mPath + "/missing.txt"), 2);
    windowFor(*missing);
    EXPECT_EQ(mWindow.columnRecords().size(), 1U);
    EXPECT_TRUE(mWindow.firstLines().empty());
    EXPECT_EQ(sText(mWindow.previewText(0, 0)), "");
}

TEST_F(MetadataImporterIdentifyFieldsTests, MutatedTablesGoThroughPreviewAndIdentification)
{
    // The seed is fixed so that a failing round comes back on the next run.
    std::mt19937 random(71);
    // Mixes tabs and commas as separators, and has a comma inside quotes and a doubled quote, so
    // that small edits reach the quoting rules.
    std::string seed = "Library\tFile\tCategory\n\"SFX\",\"door, wood.wav\",Doors\nSFX\tbird.wav\t\"Bi\"\"rds\"\n";
    for (int round = 0; round < 150; round++) {
        std::string bytes = seed;
        int edits = 1 + (int) (random() % 8);
        for (int edit = 0; edit < edits; edit++) {
            // The position may equal the size, which lets an insertion append. Erasing needs an
            // existing byte, hence the check in case 1.
            size_t at = random() % (bytes.size() + 1);
            switch (random() % 3) {
                case 0:
                    bytes.insert(at, 1, (char) (random() % 256));
                    break;
                case 1:
                    if (at < bytes.size())
                        bytes.erase(at, 1);
                    break;
                default:
                    // Inserts a run of 0 to 39 copies of a tab, comma, quote, newline or NUL, the
                    // bytes that matter most to splitting.
                    bytes.insert(at, std::string(random() % 40, "\t,\"\n\0"[random() % 5]));
                    break;
            }
        }
        std::unique_ptr<CMetadataImporter> importer = makeImporter(bytes, random() % 3, random() % 4);
        windowFor(*importer);
        size_t count = mWindow.columnRecords().size();
        ASSERT_GE(count, 1U);
        ASSERT_LE(count, 256U);
        mWindow.columnRecords()[count - 1]->buildFamilySubmenus();
        // The texts are not compared, since a mutated table has no known answer. The loop only has
        // to get through every record and the first five lines.
        for (int column = 0; column < 5; column++)
            for (size_t row = 0; row < count; row++)
                mWindow.previewText((int) row, column);
    }
}

// A user opens a column's pop-up, goes to the family and picks the item in its submenu.
TEST_F(MetadataImporterIdentifyFieldsTests, AFamilySubmenuItemIsChosenByClicks)
{
    std::unique_ptr<CMetadataImporter> importer = makeImporter(kFiveColumns);
    windowFor(*importer);
    mWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    IdentifyFieldsColumnRecord& record = *mWindow.columnRecords()[2];
    bool didChoose = false;
    // Queued before the click, because an open menu may hold the click in its own event loop,
    // where only events and timers still run.
    QTimer::singleShot(0, &mWindow, [&record, &didChoose] {
        // A failed ASSERT in here leaves the lambda only. didChoose then stays false, and the wait
        // after the click reports the failure.
        ASSERT_TRUE(sRunLoopUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* family = nullptr;
        for (QAction* item : menu->actions())
            if (item->text() == QStringLiteral("Sound"))
                family = item;
        ASSERT_NE(family, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(family).center());
        // The submenu must be on screen before its item's position can be clicked.
        ASSERT_TRUE(sRunLoopUntil([family] { return family->menu()->isVisible(); }));
        QMenu* submenu = family->menu();
        // Category is first because the submenu is sorted by title.
        QAction* category = submenu->actions().front();
        QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(category).center());
        didChoose = true;
    });
    QTest::mouseClick(record.popUpButton(), Qt::LeftButton);
    ASSERT_TRUE(sRunLoopUntil([&didChoose] { return didChoose; }));
    EXPECT_EQ(record.metadataID(), kCategory);
    EXPECT_EQ(sText(record.popUpButton()->text()), "Sound");
    EXPECT_EQ(sText(record.textField()->text()), "Category");
    EXPECT_TRUE(mWindow.importButton()->isEnabled());
}

} // namespace
