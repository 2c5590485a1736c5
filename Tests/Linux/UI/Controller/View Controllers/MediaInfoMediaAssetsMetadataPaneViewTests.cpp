/*
 * Drives the metadata table through its model, mouse and keyboard, and checks both what it shows
 * and what it writes to the assets. The fixture fills a registry of its own with three small
 * families, and tests add assets and then show one family in the pane. An edit goes from the
 * in-place editor through the pane to every shown asset and is announced by an event, which a
 * recorder counts and can pass on to a view. The last test places the pane in the whole assets
 * view and picks families from its pop-up. Assets must be added before a family is shown, since
 * the pane gets the list at that moment.
 */
#include "MediaInfoMediaAssetsMetadataPaneView.h"

#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CID3TagAttachedPicture.h"
#include "CMediaAsset.h"
#include "CMediaStartUp.h"
#include "CQFMetadataRegistry.h"
#include "CStringMetadataItem.h"
#include "ID3AttachedPictureWindow.h"
#include "MediaInfoMediaAssetsView.h"
#include "MetadataUIHelper.h"
#include "PopUpButton.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The families cover three cases: a mix of editable, read-only and hidden items, a family with
// nothing to show, and one with awkward names.
constexpr UInt32 kTagsFamily = 'TsTg';
constexpr UInt32 kEmptyFamily = 'TsEm';
constexpr UInt32 kOddFamily = 'TsOd';
constexpr UInt32 kTitle = 'TsTi';
constexpr UInt32 kArtist = 'TsAr';
constexpr UInt32 kLength = 'TsLe';
// Holds a line break, format specifiers that must not be expanded, and a byte pair that is not
// valid UTF-8: 0xC3 opens a two-byte sequence, but 0x28 cannot continue one.
constexpr const char* kOddName = "two\nlines %@ %s \xC3\x28";

// Expected strings with odd bytes go through this too, so both sides of a comparison have had the
// same conversion.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

// Return in an in-place editor; the list commits on the next turn of the event loop and deletes the editor.
void sCommit(QLineEdit* editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Processing events outside a running event loop leaves deferred deletions pending. Without
    // this step the closed editor would still be a child of the viewport, and editor() would find
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The events of a real double click (QTest sends the second press alone).
void sDoubleClick(QWidget* widget, const QPoint& point)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, point);
}

// Counts the assets-updated events and keeps the count of assets of the last; forwards each to a view's refresh,
// as the windows do.
class SUpdateRecorder : public CEventHandler {
public:
    // The event class fills the upper 32 bits and the kind the lower 32. The cast comes before the
    // shift because shifting a 32-bit value by 32 is undefined.
    static constexpr UInt64 kClassAndKind = ((UInt64) 'Cust' << 32) | 'AsUp';

    explicit SUpdateRecorder(MediaInfoView* view = nullptr) : mView(view)
    {
        CEvent::registerHandler(kClassAndKind, this);
    }
    // Recorders live on the stack of a test, so they must leave the event system before they go
    // out of scope, or a later event would reach a dead object.
    ~SUpdateRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        mCount++;
        // The cast is unchecked: the parameter has to be present and be an asset array for the
        // event kind registered above.
        mAssetCount = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA'))->getCount();
        if (mView != nullptr)
            mView->currentMediaInfosUpdated();
        return kNoError;
    }

    // Not owned, and it must outlive the recorder. With null the events are counted and nothing is
    // refreshed.
    MediaInfoView* mView;
    int mCount = 0;
    UInt32 mAssetCount = 0;
};

// Gives each test a fresh registry, an empty asset list and a pane in a window that stays hidden
// until the test shows it. Tests that use the mouse at cell positions show it first.
class MediaInfoMediaAssetsMetadataPaneViewTests : public testing::Test {
protected:
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    MediaInfoMediaAssetsMetadataPaneViewTests()
    {
        using Item = CMetadataItem;
        // Families are registered before the items that name them.
        mRegistry.registerFamily(kTagsFamily, CString("Test Tags"), CMetadataRegistry::kFamilyMaskFileFormatTags);
        mRegistry.registerFamily(kEmptyFamily, CString("Empty Family"), CMetadataRegistry::kFamilyMaskFileFormatTags);
        mRegistry.registerFamily(kOddFamily, CString(kOddName), CMetadataRegistry::kFamilyMaskFileFormatTags);
        UInt32 editable = Item::kMetadataItemFlagDisplayable | Item::kMetadataItemFlagEditable;
        mRegistry.registerItem(kTagsFamily, CStringMetadataItem(kTitle, CString("Title"), CString("Tag Title"), editable));
        mRegistry.registerItem(kTagsFamily, CStringMetadataItem(kArtist, CString("Artist"), CString("Tag Artist"),
                                                                editable));
        // Displayable but read-only, so it has a row that must refuse every way of editing.
        mRegistry.registerItem(kTagsFamily, CStringMetadataItem(kLength, CString("Length"), CString("Tag Length"),
                Item::kMetadataItemFlagDisplayable | Item::kMetadataItemFlagReadOnly));
        // With no flags the item is not displayable, and the row lists expected below leave it
        // out.
        mRegistry.registerItem(kTagsFamily, CStringMetadataItem('TsHi', CString("Hidden"), CString("Tag Hidden"), 0));
        // Taken from the shared registry, so the row has the real picture item and its button
        // rather than plain text.
        mRegistry.registerItem(kTagsFamily, *CQFMetadataRegistry::sGetShared()->getItem('APIC'));
        // The only item of this family is hidden, which leaves the family registered but without
        // rows.
        mRegistry.registerItem(kEmptyFamily, CStringMetadataItem('TsH2', CString("Hidden"), CString("Hidden"), 0));
        mRegistry.registerItem(kOddFamily, CStringMetadataItem('TsOn', CString(kOddName), CString(kOddName), editable));
        mPaneWindow.resize(480, 240);
        auto* layout = new QVBoxLayout(&mPaneWindow);
        // The window is its Qt parent and deletes it, so the fixture keeps a plain pointer.
        mPane = new MediaInfoMediaAssetsMetadataPaneView(&mPaneWindow);
        layout->addWidget(mPane);
    }

    // Returns null for an ID that is not registered with the tags mask. The result belongs to
    // mRegistry.
    const SMetadataFamily* family(UInt32 familyID) const
    {
        for (const SMetadataFamily* family : mRegistry.getFamilies(CMetadataRegistry::kFamilyMaskFileFormatTags, 0))
            if (family->mFamilyID == familyID)
                return family;
        return nullptr;
    }

    // An asset of one file with that many audio tracks, its title and artist set when given.
    CMediaAsset* addAsset(const char* title, const char* artist = "Crew", int audioTracks = 1)
    {
        auto* asset = new CMediaAsset(nullptr);
        // The fixture owns the asset from here on; the pointer returned is only for use within the
        // test.
        mAssets.emplace_back(asset);
        auto* file = new CFileMediaInfo(asset);
        asset->addFileMediaInfo(file);
        for (int i = 0; i < audioTracks; i++) {
            CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
            track->setSampleRate(44100.0f);
            track->setChannels(2);
        }
        // Null leaves the item unset, which differs from setting an empty string.
        if (title != nullptr)
            asset->setString(kTitle, CString(title));
        if (artist != nullptr)
            asset->setString(kArtist, CString(artist));
        return asset;
    }

    // Hands over all assets added so far, in order. The first one matters, because an edit of
    // differing values starts from its value.
    void showFamily(UInt32 familyID)
    {
        MediaInfoMediaAssetInfos infos;
        for (const auto& asset : mAssets)
            infos.emplace_back(asset.get());
        mPane->updateWithMediaAssetInfosArray(infos, &mRegistry, family(familyID));
    }

    QAbstractItemModel& model() const { return *mPane->getTableView()->model(); }
    std::string cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return model().data(model().index(row, column), role).toString().toStdString();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < model().rowCount(); row++)
            names.push_back(cell(row, 0));
        return names;
    }
    // Looks through the rows as they are sorted now, so a result goes stale once the order
    // changes. Gives -1 for an item that is not shown.
    int rowOf(const char* name) const
    {
        std::vector<std::string> shown = names();
        auto found = std::find(shown.begin(), shown.end(), name);
        return (found != shown.end()) ? (int) (found - shown.begin()) : -1;
    }
    std::string firstColumnTitle() const
    {
        return model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    }
    // The in-place editor is a child of the viewport, so null means that no edit is open.
    QLineEdit* editor() const { return mPane->getTableView()->viewport()->findChild<QLineEdit*>(); }

    // Members are destroyed in reverse order: the window and its pane go first, then the assets
    // and the registry they display, and the colours last. Moving the window up would leave the
    // pane alive after the data it points to.
    SInstalledColorRegistry mColors;
    CQFMetadataRegistry mRegistry;
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    QFWindow mPaneWindow{nullptr, Qt::Window};
    MediaInfoMediaAssetsMetadataPaneView* mPane;
};

} // namespace

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, RowsAreTheFamilysShownItemsByNameWithTheirCommonValues)
{
    // Three different titles but the same artist, so one row shows the placeholder and another the
    // common value. Length is never set and stays blank.
    addAsset("Rain");
    addAsset("Wind");
    addAsset("Surf");
    showFamily(kTagsFamily);

    EXPECT_EQ(firstColumnTitle(), "Test Tags");
    // Four rows in alphabetical order. The hidden item is missing.
    EXPECT_EQ(names(), (std::vector<std::string>{"Artist", "Attached Picture", "Length", "Title"}));
    EXPECT_EQ(cell(rowOf("Artist"), 1), "Crew");
    EXPECT_EQ(cell(rowOf("Title"), 1), "<MULTIPLE VALUES PLACEHOLDER>");
    EXPECT_EQ(cell(rowOf("Title"), 1, Qt::ToolTipRole), "<MULTIPLE VALUES PLACEHOLDER>");
    EXPECT_EQ(cell(rowOf("Title"), 0, Qt::ToolTipRole), "Title");
    EXPECT_EQ(cell(rowOf("Length"), 1), "");

    // A header click on the names reverses them; rows are never selected.
    QTest::mouseClick(mPane->getTableView()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(mPane->getTableView()->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(names(), (std::vector<std::string>{"Title", "Length", "Attached Picture", "Artist"}));
    EXPECT_EQ(mPane->getTableView()->selectionMode(), QAbstractItemView::NoSelection);
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, SortingByValueKeepsRowsWithoutAValueLast)
{
    // Two equal assets, so Title and Artist both have a real common value to sort by instead of
    // the placeholder.
    addAsset("Wind", "Crew");
    addAsset("Wind", "Crew");
    showFamily(kTagsFamily);
    const std::set<std::string> empty{"Attached Picture", "Length"};
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        mPane->getTableView()->getTableColumns().setSortDescriptors({SSortDescriptor{"value", ascending}});
        std::vector<std::string> shown = names();
        ASSERT_EQ(shown.size(), 4u);
        // Ascending, "Crew" comes before "Wind" and so Artist before Title; descending swaps them.
        // The two rows without a value stay behind both times.
        EXPECT_EQ(shown[0], ascending ? "Artist" : "Title");
        EXPECT_EQ(shown[1], ascending ? "Title" : "Artist");
        // Compared as a set, since the order of the two empty rows among themselves is not part of
        // the rule.
        EXPECT_EQ((std::set<std::string>{shown[2], shown[3]}), empty);
    }
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, AnEditOfDifferingTitlesStartsFromTheFirstAndWritesEveryAsset)
{
    addAsset("Rain");
    addAsset("Wind");
    addAsset("Surf");
    showFamily(kTagsFamily);
    SUpdateRecorder updates;
    QFTableView& table = *mPane->getTableView();

    // Column 1 holds the values and column 0 the names. The row is looked up by name because it
    // depends on the sorting.
    table.editColumn(1, rowOf("Title"), nullptr, false);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text().toStdString(), "Rain");
    EXPECT_EQ(editor()->selectedText().toStdString(), "Rain");
    EXPECT_EQ(cell(rowOf("Title"), 1), "<MULTIPLE VALUES PLACEHOLDER>") << "only the editor starts from the first";
    editor()->setText("Storm");
    sCommit(editor());

    for (const auto& asset : mAssets)
        EXPECT_EQ(sText(asset->getString(kTitle)), "Storm");
    EXPECT_EQ(cell(rowOf("Title"), 1), "Storm");
    // One event for the whole edit, not one for each of the three assets.
    EXPECT_EQ(updates.mCount, 1);
    EXPECT_EQ(updates.mAssetCount, 3u);

    // A read-only item and the names column never edit.
    table.editColumn(1, rowOf("Length"), nullptr, false);
    table.editColumn(0, rowOf("Title"), nullptr, false);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_FALSE(mPane->tableViewShouldEditTableColumn(table, nullptr, rowOf("Length")));
    EXPECT_TRUE(mPane->tableViewShouldEditTableColumn(table, nullptr, rowOf("Artist")));
    // Goes past the editor straight to the setter, which has to refuse a read-only item by itself:
    // no value is written and no further event is sent.
    mPane->setObjectValue(QStringLiteral("9 s"), "value", rowOf("Length"));
    EXPECT_FALSE(mAssets[0]->hasValue(kLength));
    EXPECT_EQ(updates.mCount, 1);
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, ADoubleClickEditsAValueOnlyWhenTheListsDoubleClickActionIsEditing)
{
    addAsset("Rain");
    showFamily(kTagsFamily);
    mPaneWindow.show();
    QFTableView& table = *mPane->getTableView();
    // The action is a static setting shared by all tables, so it is put back at the end for the
    // tests that follow.
    UInt32 saved = QFTableView::getTableDoubleClickAction();
    struct SCase {
        UInt32 mAction;
        int mColumn;
        bool mEdits;
    };
    // Only action 1 on the value column edits. That case stands last, so no editor left open by an
    // earlier case can make a later one look wrong.
    for (SCase test : {SCase{0, 1, false}, SCase{2, 1, false}, SCase{1, 0, false}, SCase{1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << test.mAction << " " << test.mColumn);
        QFTableView::setTableDoubleClickAction(test.mAction);
        QRect rect = table.visualRect(model().index(rowOf("Title"), test.mColumn));
        sDoubleClick(table.viewport(), rect.center() - QPoint(rect.width() / 4, 0));
        EXPECT_EQ(editor() != nullptr, test.mEdits);
    }
    QFTableView::setTableDoubleClickAction(saved);
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, AnAltClickEditsOnlyAnEditableItem)
{
    addAsset("Rain");
    showFamily(kTagsFamily);
    mPaneWindow.show();
    QFTableView& table = *mPane->getTableView();
    EXPECT_TRUE(table.allowsOptionClickEdit());
    // The read-only row comes first, while no editor is open. The one opened on Title stays open
    // for the checks after the loop.
    for (auto [name, edits] : {std::pair{"Length", false}, std::pair{"Title", true}}) {
        SCOPED_TRACE(name);
        QRect rect = table.visualRect(model().index(rowOf(name), 1));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::AltModifier, rect.center());
        EXPECT_EQ(editor() != nullptr, edits);
    }
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text().toStdString(), "Rain");
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, AFamilyWithoutShownItemsGivesAnEmptyTableTitledWithItsName)
{
    addAsset("Rain");
    showFamily(kEmptyFamily);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(firstColumnTitle(), "Empty Family");
    // With no assets, registry or family the pane must still accept the update, and the grab makes
    // it paint in that state.
    mPane->updateWithMediaAssetInfosArray({}, nullptr, nullptr);
    EXPECT_EQ(model().rowCount(), 0);
    mPane->grab();
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, TheAttachedPictureButtonEditsTheShownAssets)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    CData jpeg(bytes.constData(), (UInt32) bytes.size());
    // All three assets get the same picture, encoded in memory above, so the test needs no image
    // file.
    for (int i = 0; i < 3; i++)
        CID3TagAttachedPicture('JPEG', jpeg, 3, CString("Front")).setInMetadataValueStorages(
                TPtrArray<CMetadataValueStorage*>(addAsset("Rain")));
    showFamily(kTagsFamily);
    mPaneWindow.show();
    SUpdateRecorder updates;

    QFTableView& table = *mPane->getTableView();
    QRect rect = table.visualRect(model().index(rowOf("Attached Picture"), 1));
    // The button sits at the right end of the value cell, and 6 pixels in from the edge lands on
    // it.
    QPoint button(rect.right() - 6, rect.center().y());
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, button);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, button);
    ID3AttachedPictureWindow* pictures = mPane->getMetadataUIHelper().getID3AttachedPictureWindow();
    ASSERT_NE(pictures, nullptr);
    ASSERT_TRUE(pictures->isVisible());
    EXPECT_EQ(pictures->descriptionTextField()->text().toStdString(), "Front");
    // Opening the picture window writes nothing, so no event has been sent yet.
    EXPECT_EQ(updates.mCount, 0);

    pictures->descriptionTextField()->setText("Back");
    QTest::mouseClick(pictures->getOKButton(), Qt::LeftButton);
    for (const auto& asset : mAssets)
        EXPECT_EQ(sText(CID3TagAttachedPicture::sGetFromMetadataValueProvider(*asset).getDescription()), "Back");
    // The editor reports the assets it wrote, then the pane those it shows.
    EXPECT_EQ(updates.mCount, 2);
    EXPECT_EQ(updates.mAssetCount, 3u);
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, OddNamesAreShownAsTheyAre)
{
    // The odd text is also set as the title, but this family shows only 'TsOn', so the single
    // row's value comes from the second call.
    addAsset(kOddName)->setString('TsOn', CString(kOddName));
    showFamily(kOddFamily);
    EXPECT_EQ(firstColumnTitle(), sText(CString(kOddName)));
    ASSERT_EQ(model().rowCount(), 1);
    EXPECT_EQ(cell(0, 0), sText(CString(kOddName)));
    EXPECT_EQ(cell(0, 1), sText(CString(kOddName)));
    // Showing and grabbing the window makes the odd text go through the painting code as well as
    // the model.
    mPaneWindow.show();
    mPaneWindow.grab();
}

TEST_F(MediaInfoMediaAssetsMetadataPaneViewTests, TheAssetsViewsPopUpEndsWithTheFamiliesEachShownInTheTable)
{
    // The track counts 1, 2 and 0 differ so that the pop-up has to follow the largest: it lists
    // two audio tracks although one asset has none.
    CMediaAsset* one = addAsset("Rain", "Crew", 1);
    CMediaAsset* two = addAsset("Wind", "Crew", 2);
    CMediaAsset* none = addAsset("Surf", "Crew", 0);
    MediaInfoMediaAssetsView view;
    TPtrArray<const SMetadataFamily*> families;
    families.add(family(kTagsFamily));
    families.add(family(kEmptyFamily));
    view.setupWithQFMetadataRegistry(&mRegistry, families, 0);
    TPtrArray<CMediaInfo*> infos;
    for (CMediaAsset* asset : {one, two, none})
        infos.add(asset);
    view.setMediaInfos(infos);
    view.currentMediaInfosUpdated();
    std::vector<std::string> titles;
    QList<QAction*> items = view.getPopUpButton()->getPopUpMenu().actions();
    for (QAction* item : items)
        titles.push_back(item->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Audio Track 1", "Audio Track 2", "Test Tags",
                                                "Empty Family"}));
    // The second part of the key is the family's index in the list passed at setup: Test Tags is 0
    // and Empty Family 1.
    EXPECT_EQ(view.getPaneViewInfosArray().back(),
              MediaInfoMediaAssetsView::makePaneKey(MediaInfoMediaAssetsView::kPaneMetadata, 1));

    MediaInfoMediaAssetsMetadataPaneView& pane = *view.getMetadataPaneView();
    // Index 3 is Test Tags, after General and the two audio tracks.
    items[3]->trigger();
    EXPECT_FALSE(pane.isHidden());
    EXPECT_EQ(pane.getTableView()->model()->rowCount(), 4);
    EXPECT_EQ(pane.getMediaAssets().getCount(), 3u);

    // An edit through the table refreshes the view synchronously; the choice and the new value stay.
    SUpdateRecorder updates(&view);
    int artistRow = 0;
    // Finds the row by item ID, as an index in the pane's item array is also a table row. The loop
    // has no end test and relies on the artist being shown.
    while (pane.getMetadataItemArray()[(UInt32) artistRow]->getItemID() != kArtist)
        artistRow++;
    pane.getTableView()->editColumn(1, artistRow, nullptr, false);
    QLineEdit* field = pane.getTableView()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText("Band");
    sCommit(field);
    EXPECT_EQ(updates.mCount, 1);
    // The asset without audio tracks is written too: the metadata pane covers all shown assets,
    // whatever tracks they have.
    EXPECT_EQ(sText(none->getString(kArtist)), "Band");
    EXPECT_EQ(view.getPopUpButton()->getSelectedItem()->text().toStdString(), "Test Tags");
    EXPECT_FALSE(pane.isHidden());

    // The actions are fetched again because the edit refreshed the view, so this step does not
    // rest on pointers taken before that. Index 4 is Empty Family.
    view.getPopUpButton()->getPopUpMenu().actions()[4]->trigger();
    EXPECT_EQ(pane.getTableView()->model()->rowCount(), 0);
    EXPECT_EQ(pane.getTableView()->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Empty Family");
    // A refresh must keep the chosen family even when its table has no rows.
    view.currentMediaInfosUpdated();
    EXPECT_EQ(view.getPopUpButton()->getSelectedItem()->text().toStdString(), "Empty Family");
}
