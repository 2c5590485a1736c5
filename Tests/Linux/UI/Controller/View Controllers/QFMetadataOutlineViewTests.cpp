/*
 * Drives a metadata outline through its Qt model, menus and editing calls, and checks what arrives
 * in the rows, in the metadata source and at a recording listener. One fixture fills a small
 * registry and connects registry, source and listener to the outline; the tests then change one
 * side and read the other back. Rows are looked up by family or item ID, not by fixed position,
 * because sorting moves them. In the source's mapping, 0 means no mapping, 1 means excluded, and
 * another number is the ID of the item mapped to.
 */
#include "QFMetadataOutlineView.h"

#include "CArrayX.h"
#include "CMediaAsset.h"
#include "CMetadataRegistry.h"
#include "CMetadataSource.h"
#include "CNumber.h"
#include "CStringMetadataItem.h"
#include "MetadataUIHelper.h"
#include "OutlineViewModel.h"
#include "QFMetadataOutlineViewListener.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kShown = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;

// The bytes are copied into a std::string before the statement ends, so callers never hold a
// pointer into a temporary CString, and gtest can print both sides of a failed comparison.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

std::string sText(const QString& text)
{
    return text.toStdString();
}

// Counts the calls instead of setting a flag, so a test can tell one notification from two for the
// same action.
class SRecordingListener : public QFMetadataOutlineViewListener {
public:
    void QFMetadataOutlineViewUIUpdated(QFMetadataOutlineView&) override { mUIUpdates++; }
    void QFMetadataOutlineViewMetadataUpdated(QFMetadataOutlineView&) override { mMetadataUpdates++; }

    int mUIUpdates = 0;
    int mMetadataUpdates = 0;
};

// Two tag families, a general-information family, an external library's family and the file comment.
class QFMetadataOutlineViewTests : public testing::Test {
protected:
    QFMetadataOutlineViewTests()
    {
        mRegistry.registerFamily('TagA', CString("Tags"), CMetadataRegistry::kFamilyMaskFileFormatTags);
        mRegistry.registerFamily('TagB', CString("Other Tags"), CMetadataRegistry::kFamilyMaskFileFormatTags);
        mRegistry.registerFamily('Info', CString("General"), CMetadataRegistry::kFamilyMaskGeneralInformation);
        mRegistry.registerFamily('Ext ', CString("Library"), CMetadataRegistry::kFamilyMaskCatalogues);
        mRegistry.registerFamily('File', CString("File"), CMetadataRegistry::kFamilyMaskFiles);
        add('TagA', 'TIT2', "Title", kShown);
        // "Track 2" and "Track 10" tell numeric order from plain text order, which would put
        // "Track 10" first. The next two names differ in case and accents alone, so they compare
        // as equal.
        add('TagA', 'TRK2', "Track 2", kShown);
        add('TagA', 'TRKA', "Track 10", kShown);
        add('TagA', 'ETE1', "\xC3\x89t\xC3\xA9", kShown);
        add('TagA', 'ete2', "ete", kShown);
        add('TagA', 'RDON', "Read Only", CMetadataItem::kMetadataItemFlagReadOnly | CMetadataItem::kMetadataItemFlagDisplayable);
        // With no flags set this item gets no row, so the seven items of 'TagA' give six rows.
        add('TagA', 'HIDN', "Hidden", 0);
        add('TagB', 'ALBM', "Album", kShown);
        add('Info', 'GENI', "Duration", CMetadataItem::kMetadataItemFlagDisplayable);
        add('Ext ', 'LIBN', "Rating", CMetadataItem::kMetadataItemFlagDisplayable);
        add('File', 'FlFC', "Comment", kShown);
        mOutline.setMetadataRegistry(&mRegistry);
        mOutline.setMetadataSource(&mSource);
        // With 17 the outline shows both tag families and the file comment, but neither 'Info' nor
        // 'Ext '. The menu test later adds 128 to this mask, which brings in the library family.
        mOutline.setMetadataItemsCategories(17);
        // Attached after the other set-up calls, so the counters start from zero whatever those
        // calls report.
        mOutline.setListener(&mListener);
        mOutline.resize(400, 600);
    }

    // The second name, such as "Album (family)", makes it visible which of the two names the
    // outline picks: rows show the short one, and the text of a mapped item shows the long one.
    void add(UInt32 familyID, UInt32 itemID, const char* name, UInt32 flags)
    {
        std::string withFamily = std::string(name) + " (family)";
        mRegistry.registerItem(familyID, CStringMetadataItem(itemID, CString(name), CString(withFamily.c_str()), flags));
    }

    OutlineViewModel& model() const { return *mOutline.dataSource().getModel(); }
    // Searches the root rows by family ID, because their order follows the sort. Returns an
    // invalid index when the family has no category row, as with 'Info'. Look the index up again
    // after a sort instead of keeping it.
    QModelIndex categoryIndex(UInt32 familyID) const
    {
        for (int row = 0; row < model().rowCount(); row++) {
            QModelIndex index = model().index(row, 0);
            const SOutlineViewDataSourceItem* record = mOutline.rowForIndex(index);
            // The row kind has to be tested first: it decides what mItemUserData points to, and
            // the short-circuit keeps the cast below from being applied to the file comment's row,
            // which holds an item and not a family.
            if ((record->mItem == (void*) QFMetadataOutlineView::kRowKindCategory) &&
                (static_cast<const SMetadataFamily*>(record->mItemUserData)->mFamilyID == familyID))
                return index;
        }
        return {};
    }
    // The item's row in the value column, its category opened.
    QModelIndex valueIndex(UInt32 itemID)
    {
        // The item must be registered, since its family is used without a check.
        const SMetadataFamily* family = mRegistry.getFamilyOfItem(itemID);
        // The file comment sits at the root without a category of its own, so its parent is the
        // invalid index, which Qt models take as the root.
        QModelIndex parent = (family->mFamilyID == 'File') ? QModelIndex() : categoryIndex(family->mFamilyID);
        if (parent.isValid())
            mOutline.expand(parent);
        for (int row = 0; row < model().rowCount(parent); row++) {
            QModelIndex index = model().index(row, 1, parent);
            const SOutlineViewDataSourceItem* record = mOutline.rowForIndex(index);
            if ((record->mItem == (void*) QFMetadataOutlineView::kRowKindItem) &&
                (static_cast<const CMetadataItem*>(record->mItemUserData)->getItemID() == itemID))
                return index;
        }
        return {};
    }
    // Gives the row titles in their current order, opening the category first. The family must
    // have a category row: an invalid parent would list the root rows instead.
    std::vector<std::string> childTitles(UInt32 familyID)
    {
        QModelIndex parent = categoryIndex(familyID);
        mOutline.expand(parent);
        std::vector<std::string> titles;
        for (int row = 0; row < model().rowCount(parent); row++)
            titles.push_back(sText(model().data(model().index(row, 0, parent), Qt::DisplayRole).toString()));
        return titles;
    }
    // Asks for the menu as if the item's value cell had been clicked. The caller owns the result,
    // which is null when the outline offers no menu.
    std::unique_ptr<QMenu> menuFor(UInt32 itemID)
    {
        TableColumn value{QFMetadataOutlineView::kValueColumnIdentifier, "", 100.0};
        // The column object says which column was clicked, while the index names the row through
        // its first column.
        return std::unique_ptr<QMenu>(mOutline.menuForTableColumnItem(&value, valueIndex(itemID).siblingAtColumn(0)));
    }
    // Finds the first entry with this exact title, or null. Submenus are found the same way, as
    // their titles are actions too.
    static QAction* action(QMenu& menu, const char* title)
    {
        for (QAction* action : menu.actions())
            if (action->text() == QString::fromUtf8(title))
                return action;
        return nullptr;
    }
    static std::vector<std::string> submenuTitles(QMenu& menu)
    {
        std::vector<std::string> titles;
        for (QAction* action : menu.actions())
            if (action->menu() != nullptr)
                titles.push_back(sText(action->text()));
        return titles;
    }

    // The outline is given pointers to the three objects above it. Members are destroyed in
    // reverse order, so mOutline must stay last to go away before what it points to.
    CMetadataRegistry mRegistry;
    CMetadataSource mSource;
    SRecordingListener mListener;
    QFMetadataOutlineView mOutline;
};

TEST_F(QFMetadataOutlineViewTests, TheRootListsTheTagFamiliesClosedThenTheFileComment)
{
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_TRUE(categoryIndex('TagA').isValid());
    EXPECT_TRUE(categoryIndex('TagB').isValid());
    EXPECT_FALSE(mOutline.isExpanded(categoryIndex('TagA')));
    // Delivered after the categories, sorted by name with them.
    std::vector<std::string> rootTitles;
    for (int row = 0; row < model().rowCount(); row++)
        rootTitles.push_back(sText(model().data(model().index(row, 0), Qt::DisplayRole).toString()));
    EXPECT_EQ(rootTitles, (std::vector<std::string>{"Comment", "Other Tags", "Tags"}));
    // Row 0 is the file comment, as the list above has just shown; being an item, it has no
    // children.
    EXPECT_FALSE(model().hasChildren(model().index(0, 0)));
    // Only displayable or custom-edited items are rows.
    std::vector<std::string> titles = childTitles('TagA');
    EXPECT_EQ(titles.size(), 6U);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Hidden"), 0);
    EXPECT_EQ(mOutline.selectionMode(), QAbstractItemView::NoSelection);
}

// Each case sets a value, a mapping or both, then compares the model's text, the cell's look and
// the two editing checks. A mapping wins over a value: "Hello" with source ID 1 shows as
// "<Excluded>", not as "Hello".
TEST_F(QFMetadataOutlineViewTests, TheSourceMapGivesTextLookAndEditing)
{
    struct SCase {
        const char* mName;
        const char* mValue;
        UInt32 mSourceItemID;
        const char* mText;
        bool mBold;
        bool mGray;
        bool mEditable;
    };
    const SCase cases[] = {
            {"asset value", nullptr, 0, "", false, false, true},
            {"specified", "Hello", 0, "Hello", true, false, true},
            {"excluded", "Hello", 1, "<Excluded>", true, true, false},
            {"other item", nullptr, 'ALBM', "<Other Tags: Album (family)>", true, false, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mSource.removeAllValues();
        mSource.removeAllSourceItemIDs();
        if (test.mValue != nullptr)
            mSource.setString('TIT2', CString(test.mValue));
        mSource.setSourceItemID('TIT2', test.mSourceItemID);
        // The source was changed without telling the outline, so the texts and looks read below
        // must follow the source's present state.
        QModelIndex value = valueIndex('TIT2');
        EXPECT_EQ(sText(model().data(value, Qt::DisplayRole).toString()), test.mText);
        const SMetadataUIHelperCell* valueCell = mOutline.cellForIndex(value);
        ASSERT_NE(valueCell, nullptr);
        EXPECT_EQ(sText(valueCell->mText), test.mText);
        EXPECT_EQ(valueCell->mIsGray, test.mGray);
        // The look is split over two cells: bold marks the name of an item that has a value or a
        // mapping, and gray marks just the value of an excluded one.
        const SMetadataUIHelperCell* nameCell = mOutline.cellForIndex(value.siblingAtColumn(0));
        EXPECT_EQ(nameCell->mIsBold, test.mBold);
        EXPECT_FALSE(nameCell->mIsGray);
        EXPECT_EQ(mOutline.canEditIndex(value), test.mEditable);
        TableColumn column{QFMetadataOutlineView::kValueColumnIdentifier, "", 100.0};
        // Same question by the other route, with column and row given separately; both must give
        // the same answer.
        EXPECT_EQ(mOutline.outlineViewShouldEditTableColumn(mOutline, &column, value.siblingAtColumn(0)), test.mEditable);
    }
}

TEST_F(QFMetadataOutlineViewTests, TypingAValueClearsTheMappingAndTellsTheListener)
{
    mSource.setSourceItemID('TIT2', 'ALBM');
    // A mapped row refuses editing when canEditIndex is asked, but setData on the model still
    // accepts the text. The typed value then replaces the mapping, with a single notification for
    // both changes.
    EXPECT_TRUE(model().setData(valueIndex('TIT2'), QString("Typed"), Qt::EditRole));
    EXPECT_EQ(mSource.getSourceItemID('TIT2'), 0U);
    EXPECT_EQ(sText(mSource.getString('TIT2')), "Typed");
    EXPECT_EQ(mListener.mMetadataUpdates, 1);
}

TEST_F(QFMetadataOutlineViewTests, TheNameColumnAndCategoriesAreNeverEdited)
{
    TableColumn name{QFMetadataOutlineView::kMetadataColumnIdentifier, "", 100.0};
    TableColumn value{QFMetadataOutlineView::kValueColumnIdentifier, "", 100.0};
    EXPECT_FALSE(mOutline.outlineViewShouldEditTableColumn(mOutline, &name, valueIndex('TIT2').siblingAtColumn(0)));
    // The value column is editable for TIT2, so here it is the category row that causes the
    // refusal.
    EXPECT_FALSE(mOutline.outlineViewShouldEditTableColumn(mOutline, &value, categoryIndex('TagA')));
}

// Starts each command with both a value and a mapping present, so that keeping and clearing can
// both be seen. "Use Asset Value" drops both, "Use Specified Value" drops the mapping alone, and
// "Exclude During Export" keeps the value and replaces the mapping with 1.
TEST_F(QFMetadataOutlineViewTests, TheThreeCommandsChangeValueAndMapping)
{
    struct SCase {
        const char* mTitle;
        bool mKeepsValue;
        UInt32 mSourceItemID;
    };
    const SCase cases[] = {
            {"Use Asset Value", false, 0},
            {"Use Specified Value", true, 0},
            {"Exclude During Export", true, 1},
    };
    mOutline.show();
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mTitle);
        mSource.setString('TIT2', CString("Kept"));
        mSource.setSourceItemID('TIT2', 'ALBM');
        // Read before the menu is built, so a notification sent while building it would also break
        // the count. That matters in the last round, where the command before has left an editor
        // open on this row.
        int updates = mListener.mMetadataUpdates;
        std::unique_ptr<QMenu> menu = menuFor('TIT2');
        ASSERT_NE(menu, nullptr);
        QAction* command = action(*menu, test.mTitle);
        ASSERT_NE(command, nullptr);
        command->trigger();
        EXPECT_EQ(mSource.hasValue('TIT2'), test.mKeepsValue);
        EXPECT_EQ(mSource.getSourceItemID('TIT2'), test.mSourceItemID);
        EXPECT_EQ(mListener.mMetadataUpdates, updates + 1);
    }
}

TEST_F(QFMetadataOutlineViewTests, TheMenuOffersTheFamiliesOfTheCategoriesAndMapsToTheChosenItem)
{
    std::unique_ptr<QMenu> menu = menuFor('TIT2');
    ASSERT_NE(menu, nullptr);
    // The file comment is a row but its family gets no submenu, and the submenus come sorted by
    // name.
    EXPECT_EQ(submenuTitles(*menu), (std::vector<std::string>{"Other Tags", "Tags"}));
    QMenu* tags = action(*menu, "Tags")->menu();
    // An item can't be mapped to itself, so its own family's submenu leaves it out. The cast gives
    // the character constant, an int, the unsigned type of the entry's data.
    for (QAction* entry : tags->actions())
        EXPECT_NE(entry->data().toUInt(), (UInt32) 'TIT2');
    // 'ALBM' is the one item registered in "Other Tags", so the first entry has to be it.
    action(*menu, "Other Tags")->menu()->actions().front()->trigger();
    EXPECT_EQ(mSource.getSourceItemID('TIT2'), (UInt32) 'ALBM');

    // 145 is 17 plus 128: the earlier families stay and "Library" joins them.
    mOutline.setMetadataItemsCategories(145);
    menu = menuFor('TIT2');
    EXPECT_EQ(submenuTitles(*menu), (std::vector<std::string>{"Library", "Other Tags", "Tags"}));
}

TEST_F(QFMetadataOutlineViewTests, NoMenuWithoutTheFlagOnCategoriesOrInTheNameColumn)
{
    mOutline.setShowContextualMenu(false);
    EXPECT_EQ(menuFor('TIT2'), nullptr);
    // Switched on again so that the null menus below come from the row or column and not from the
    // flag.
    mOutline.setShowContextualMenu(true);
    TableColumn value{QFMetadataOutlineView::kValueColumnIdentifier, "", 100.0};
    TableColumn name{QFMetadataOutlineView::kMetadataColumnIdentifier, "", 100.0};
    EXPECT_EQ(mOutline.menuForTableColumnItem(&value, categoryIndex('TagA')), nullptr);
    EXPECT_EQ(mOutline.menuForTableColumnItem(&name, valueIndex('TIT2')), nullptr);
    EXPECT_EQ(mOutline.menuForTableColumnItem(&value, QModelIndex()), nullptr);
}

// Only the first asset is read: 'ALBM' is set on the second one alone and must not arrive. The
// whole copy sends one notification, not one per item.
TEST_F(QFMetadataOutlineViewTests, CopyingFromTheFirstAssetSkipsReadOnlyItems)
{
    CMediaAsset first(nullptr);
    first.setString('TIT2', CString("From asset"));
    first.setString('RDON', CString("Fixed"));
    CMediaAsset second(nullptr);
    second.setString('ALBM', CString("Second"));
    CMediaAssetArray assets;
    assets.add(&first);
    assets.add(&second);
    mOutline.setMediaAssets(assets);
    mOutline.setMetadataItemsFromMediaAsset();
    EXPECT_EQ(sText(mSource.getString('TIT2')), "From asset");
    EXPECT_FALSE(mSource.hasValue('RDON'));
    EXPECT_FALSE(mSource.hasValue('ALBM'));
    EXPECT_EQ(mListener.mMetadataUpdates, 1);
}

// Covers a typed value, an exclusion and a mapping to another item, the last on the file comment
// outside the categories. One notification stands for the whole reset.
TEST_F(QFMetadataOutlineViewTests, ResettingClearsValuesAndMappings)
{
    mSource.setString('TIT2', CString("Value"));
    mSource.setSourceItemID('ALBM', 1);
    mSource.setSourceItemID('FlFC', 'TIT2');
    mOutline.resetAllMetadataItems();
    EXPECT_FALSE(mSource.hasValue('TIT2'));
    EXPECT_EQ(mSource.getSourceItemID('ALBM'), 0U);
    EXPECT_EQ(mSource.getSourceItemID('FlFC'), 0U);
    EXPECT_EQ(mListener.mMetadataUpdates, 1);
}

TEST_F(QFMetadataOutlineViewTests, UISettingsRoundTrip)
{
    mOutline.expand(categoryIndex('TagB'));
    mOutline.getTableColumns().setSortDescriptors({{QFMetadataOutlineView::kValueColumnIdentifier, false}});
    // Opening a category and changing the sort add up to one UI update here.
    EXPECT_EQ(mListener.mUIUpdates, 1);
    CDictionaryX settings = mOutline.UISettings();
    EXPECT_EQ(sText(settings.getString(CString("sortKey"), CString::mEmpty)), "value");
    // sortOrder is true for ascending. The fallback passed in is the opposite of the expected
    // value, so a missing key fails the check.
    EXPECT_FALSE(settings.getBool(CString("sortOrder"), true));
    CArrayX expanded = settings.getArray(CString("expandedCategoryIDs"));
    ASSERT_EQ(expanded.getCount(), 1U);
    // Open categories are stored as family IDs, which stay valid when the rows are sorted
    // differently.
    EXPECT_EQ(expanded.getNumberAtIndex(0).getUInt32(), (UInt32) 'TagB');

    // A second outline without a categories mask or a listener; the settings must survive on
    // registry and source alone.
    QFMetadataOutlineView other;
    other.setMetadataRegistry(&mRegistry);
    other.setMetadataSource(&mSource);
    other.setUISettings(settings);
    CDictionaryX restored = other.UISettings();
    EXPECT_EQ(sText(restored.getString(CString("sortKey"), CString::mEmpty)), "value");
    EXPECT_FALSE(restored.getBool(CString("sortOrder"), true));
    CArrayX reopened = restored.getArray(CString("expandedCategoryIDs"));
    ASSERT_EQ(reopened.getCount(), 1U);
    EXPECT_EQ(reopened.getNumberAtIndex(0).getUInt32(), (UInt32) 'TagB');
}

TEST_F(QFMetadataOutlineViewTests, SettingsWithoutASortKeyKeepTheSortAndOpenOnlyKnownFamilies)
{
    CDictionaryX settings;
    CArrayX expanded;
    expanded += CNumber((UInt32) 'TagA');
    // No family is registered under this ID, so it must be passed over without disturbing 'TagA'.
    expanded += CNumber((UInt32) 'None');
    settings.setArray(CString("expandedCategoryIDs"), expanded);
    mOutline.setUISettings(settings);
    ASSERT_EQ(mOutline.getTableColumns().getSortDescriptors().size(), 1U);
    EXPECT_EQ(mOutline.getTableColumns().getSortDescriptors().front().mKey, "metadata");
    EXPECT_TRUE(mOutline.getTableColumns().getSortDescriptors().front().mAscending);
    EXPECT_TRUE(mOutline.isExpanded(categoryIndex('TagA')));
    EXPECT_FALSE(mOutline.isExpanded(categoryIndex('TagB')));

    // Wrongly typed entries are ignored.
    CDictionaryX damaged;
    damaged.setString(CString("sortKey"), CString("value"));
    damaged.setString(CString("expandedCategoryIDs"), CString("TagB"));
    mOutline.setUISettings(damaged);
    EXPECT_EQ(mOutline.getTableColumns().getSortDescriptors().front().mKey, "value");
    // With a sort key but no sortOrder the direction comes out as descending, unlike the case
    // above, where a missing key leaves the whole sort as it was.
    EXPECT_FALSE(mOutline.getTableColumns().getSortDescriptors().front().mAscending);
    EXPECT_FALSE(mOutline.isExpanded(categoryIndex('TagB')));
}

TEST_F(QFMetadataOutlineViewTests, NamesSortNumericallyIgnoringCaseAndDiacritics)
{
    std::vector<std::string> titles = childTitles('TagA');
    // Captures titles by reference, so it also works on the list reassigned below. A title that is
    // missing gives the list's size, 6.
    auto position = [&titles](const char* title) {
        return std::find(titles.begin(), titles.end(), title) - titles.begin();
    };
    EXPECT_LT(position("Track 2"), position("Track 10"));
    EXPECT_EQ(std::abs(position("\xC3\x89t\xC3\xA9") - position("ete")), 1);
    // Two different positions adding up to 1 can only be 0 and 1, so the pair leads the list, in
    // either order.
    EXPECT_EQ(position("\xC3\x89t\xC3\xA9") + position("ete"), 1);

    mOutline.getTableColumns().setSortDescriptors({{QFMetadataOutlineView::kMetadataColumnIdentifier, false}});
    titles = childTitles('TagA');
    EXPECT_GT(position("Track 2"), position("Track 10"));
}

// The expected lists hold row titles, not values. The row titled "Track 10" has the accented text
// as its value, and "Title" has the value "Track 10".
TEST_F(QFMetadataOutlineViewTests, ValuesSortByTheirKeysEqualOnesKeepingTheirOrderAndChangedOnesMove)
{
    // "ete" three times at the first level: plain, with accents, with two marks out of canonical order.
    mSource.setString('TIT2', CString("Track 10"));
    mSource.setString('TRK2', CString("track 2"));
    mSource.setString('TRKA', CString("\xC3\x89t\xC3\xA9"));
    mSource.setString('ETE1', CString("ete"));
    mSource.setString('ete2', CString("e\xCC\x82\xCC\xA3te"));
    ASSERT_EQ(childTitles('TagA'),
              (std::vector<std::string>{"\xC3\x89t\xC3\xA9", "ete", "Read Only", "Title", "Track 2", "Track 10"}));

    struct SStep {
        bool mAscending;
        std::vector<std::string> mTitles;
    };
    // Ascending: "Read Only" has no value and comes first, the three equal texts keep their order,
    // then "track 2" comes before "Track 10". Descending turns the groups round but not the rows
    // inside the equal group, and sorting again the same way moves nothing.
    const SStep steps[] = {
        {true, {"Read Only", "\xC3\x89t\xC3\xA9", "ete", "Track 10", "Track 2", "Title"}},
        {false, {"Title", "Track 2", "\xC3\x89t\xC3\xA9", "ete", "Track 10", "Read Only"}},
        {false, {"Title", "Track 2", "\xC3\x89t\xC3\xA9", "ete", "Track 10", "Read Only"}},
    };
    for (const SStep& step : steps) {
        mOutline.getTableColumns().setSortDescriptors({{QFMetadataOutlineView::kValueColumnIdentifier, step.mAscending}});
        EXPECT_EQ(childTitles('TagA'), step.mTitles) << step.mAscending;
    }

    // The owner changes values straight in the source; the next sort finds the new texts.
    mSource.removeValue('TIT2');
    mSource.setString('TRKA', CString("ZZZ"));
    mOutline.getTableColumns().setSortDescriptors({{QFMetadataOutlineView::kValueColumnIdentifier, true}});
    // "Title" and "Read Only" now both lack a value. "Title" leads because it stood first in the
    // previous order; by name it would come second.
    EXPECT_EQ(childTitles('TagA'),
              (std::vector<std::string>{"Title", "Read Only", "\xC3\x89t\xC3\xA9", "ete", "Track 2", "Track 10"}));

    // A text sorts as far as it shows: up to a zero unit.
    const UInt16 withZero[] = {'z', 'z', 0, 'z', 'z', 'z', 'z'};
    // The length of 7 units is passed so that the zero doesn't end the string early. As a sort key
    // it counts as "zz", below "ZZZ"; with the units after the zero it would rank above and swap
    // the first two rows.
    mSource.setString('TIT2', CString(withZero, 7, CString::kEncodingUTF16));
    mOutline.getTableColumns().setSortDescriptors({{QFMetadataOutlineView::kValueColumnIdentifier, false}});
    EXPECT_EQ(childTitles('TagA'),
              (std::vector<std::string>{"Track 10", "Title", "Track 2", "\xC3\x89t\xC3\xA9", "ete", "Read Only"}));
}

TEST_F(QFMetadataOutlineViewTests, ADoubleClickEditsOnlyUnderTheEditingAction)
{
    mOutline.show();
    // The double-click action is static and so shared with other tests. It is put back at the end,
    // and the checks in between are EXPECTs, which don't leave the function on failure.
    UInt32 saved = QFOutlineView::getOutlineDoubleClickAction();
    QModelIndex value = valueIndex('TIT2');
    QFOutlineView::setOutlineDoubleClickAction(0);
    mOutline.doubleClick(value);
    // An index widget on the cell is the sign of an open editor. The row is editable here, so the
    // action 0 alone keeps it closed.
    EXPECT_EQ(mOutline.indexWidget(value), nullptr);
    QFOutlineView::setOutlineDoubleClickAction(1);
    // Now the action allows editing but the exclusion forbids it; clearing the mapping further
    // down removes the last obstacle.
    mSource.setSourceItemID('TIT2', 1);
    mOutline.doubleClick(value);
    EXPECT_EQ(mOutline.indexWidget(value), nullptr);
    mSource.setSourceItemID('TIT2', 0);
    mOutline.doubleClick(value);
    EXPECT_NE(mOutline.indexWidget(value), nullptr);
    QFOutlineView::setOutlineDoubleClickAction(saved);
}

TEST_F(QFMetadataOutlineViewTests, AMenuAbortsEditingAndUseSpecifiedValueEditsTheRow)
{
    mOutline.show();
    mSource.setString('ALBM', CString("Kept"));
    QModelIndex album = valueIndex('ALBM');
    mOutline.editIndex(album);
    ASSERT_NE(mOutline.indexWidget(album), nullptr);
    std::unique_ptr<QMenu> menu = menuFor('TIT2');
    EXPECT_EQ(mOutline.indexWidget(album), nullptr);
    EXPECT_EQ(sText(mSource.getString('ALBM')), "Kept");
    // The editor must close without committing: a commit would notify the listener even if the
    // text were unchanged.
    EXPECT_EQ(mListener.mMetadataUpdates, 0);
    action(*menu, "Use Specified Value")->trigger();
    // TIT2 has no value yet, so the command opens an editor for typing one.
    EXPECT_NE(mOutline.indexWidget(valueIndex('TIT2')), nullptr);
}

// The outline's picture: a category open, a typed value in bold, an excluded item in gray, a mapped item's source.
TEST_F(QFMetadataOutlineViewTests, ThePicture)
{
    // Declared before the window, so it is destroyed after it and covers the whole rendering.
    SInstalledColorRegistry colors;
    SPictureTest picture("metadata outline");
    mSource.setString('TIT2', CString("Night walk"));
    mSource.setSourceItemID('TRK2', 1);
    mSource.setSourceItemID('TRKA', 'ALBM');
    QFWindow window(nullptr, Qt::Window);
    window.resize(420, 260);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&mOutline);
    mOutline.expand(categoryIndex('TagA'));
    window.show();
    picture.render(window, "outline");
    // Adding the outline to the layout made it a child of the window, and a QWidget deletes its
    // children. The outline is a member of the fixture, so it must be detached before the window
    // goes out of scope or it would be destroyed twice.
    layout->removeWidget(&mOutline);
    mOutline.setParent(nullptr);
}

} // namespace
