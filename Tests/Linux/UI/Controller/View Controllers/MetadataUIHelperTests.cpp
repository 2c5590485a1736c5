/*
 * Checks how MetadataUIHelper turns metadata items into table cells and carries an edit from its
 * comments sheet back into the objects of a row. A test asks for a cell, sets it up with an item
 * and storages, and may press its button, which opens the comments window. Closing that window
 * with anything but Cancel leads to a pending notice, and the recording listener answers it by
 * calling back into the helper to write the edits. The tests then read the call log, the last
 * return code and the objects themselves. Cells are shared by kind, so a setup has to come right
 * before the check or click that relies on it.
 */
#include "MetadataUIHelper.h"

#include "CID3TagDescribedValue.h"
#include "CID3TagMetadataItems.h"
#include "CMediaStartUp.h"
#include "CMetadataObject.h"
#include "CQFMetadataRegistry.h"
#include "CStringMetadataItem.h"
#include "ID3CommentsWindow.h"
#include "MetadataUIHelperCellInfo.h"
#include "MetadataUIHelperListener.h"
#include "QFWindow.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

using Storages = TPtrArray<CMetadataValueStorage*>;

// Writes down what the helper tells it; applies pending edits to the storages given.
class SRecordingListener : public MetadataUIHelperListener {
public:
    QWidget* metadataUIHelperParentWindow(MetadataUIHelper&) override
    {
        mCalls.push_back("parentWindow");
        return &mWindow;
    }
    void metadataUIHelperShowingSheet(MetadataUIHelper&) override { mCalls.push_back("showing"); }
    void metadataUIHelperHidingSheet(MetadataUIHelper&) override { mCalls.push_back("hiding"); }
    void metadataUIHelper(MetadataUIHelper& helper, const Storages& storages) override
    {
        // The count goes into the entry, so an edit of two objects logs "pending 2" and one
        // comparison covers both the order of calls and the number of storages.
        mCalls.push_back("pending " + std::to_string(storages.getCount()));
        // Holds the storages of the latest notice only. The pointers are not owned and stay usable
        // just as long as the test's own objects.
        mPendingStorages.clear();
        for (CMetadataValueStorage* storage : storages)
            mPendingStorages.push_back(storage);
        // Applying from inside the notice means the objects already hold their new values when the
        // click that closed the sheet returns, so tests can read them at once.
        if (mApplies)
            helper.applyMetadataEditsToMetadataValueStorages(storages);
    }

    // Declared ahead of mWindow, so the colors are installed before the window is built and
    // outlive it.
    SInstalledColorRegistry mColors;
    QFWindow mWindow{nullptr, Qt::Window};
    std::vector<std::string> mCalls;
    std::vector<CMetadataValueStorage*> mPendingStorages;
    bool mApplies = true;
};

std::string sText(const CString& text)
{
    // The bytes are copied into the returned string within this statement, so callers need not
    // care how long the result of getCString() lives.
    return text.getCString().getBytes();
}

class MetadataUIHelperTests : public testing::Test {
protected:
    // GoogleTest runs this once, before it constructs the first fixture. That order matters
    // because mRegistry is bound to the shared registry during construction.
    static void SetUpTestSuite() { CMediaStartUp::run(); }
    void SetUp() override { mHelper.setListener(&mListener); }
    // Detaches the listener while it still exists; the members are destroyed only after
    // TearDown().
    void TearDown() override { mHelper.setListener(nullptr); }

    // Dereferences the lookup unchecked, so the ID has to be one the shared registry knows.
    const CMetadataItem& item(UInt32 itemID) const { return *mRegistry.getItem(itemID); }

    // The comments cell of the objects, set up as a table would and its button pressed.
    void pressCommentsButton(const Storages& storages)
    {
        SMetadataUIHelperCell* cell = mHelper.dataCellForMetadataItem(&item('COMM'));
        // A failed ASSERT leaves only this function, not the calling test, and it needs a void
        // return type.
        ASSERT_NE(cell, nullptr);
        // The click acts on what the last setup stored in the shared cell, so the storages given
        // here decide which objects the sheet edits.
        mHelper.setupDataCell(*cell, item('COMM'), mRegistry, storages, false, 1);
        mHelper.buttonClicked(*cell);
    }

    const CQFMetadataRegistry& mRegistry = *CQFMetadataRegistry::sGetShared();
    SRecordingListener mListener;
    MetadataUIHelper mHelper;
};

} // namespace

// A displayable item gets a text cell, while items such as APIC and COMM get the text and button
// cell. An item with neither flag, or a null item, gets no cell, so callers must check for null.
TEST_F(MetadataUIHelperTests, TheCellFollowsTheItemsFlags)
{
    CStringMetadataItem neither('Nthr', CString("Neither"), CString("Neither"), CMetadataItem::kMetadataItemFlagReadOnly);
    CStringMetadataItem shown('Show', CString("Shown"), CString("Shown"), CMetadataItem::kMetadataItemFlagDisplayable);
    SMetadataUIHelperCell* button = mHelper.dataCellForMetadataItem(&item('APIC'));
    SMetadataUIHelperCell* text = mHelper.dataCellForMetadataItem(&shown);

    ASSERT_NE(button, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(button->mKind, SMetadataUIHelperCell::kKindTextAndButton);
    EXPECT_EQ(text->mKind, SMetadataUIHelperCell::kKindText);
    EXPECT_EQ(mHelper.dataCellForMetadataItem(&neither), nullptr);
    EXPECT_EQ(mHelper.dataCellForMetadataItem(nullptr), nullptr);
    // Compares pointers: APIC and COMM receive the same object, so setting it up for one item
    // overwrites what it showed for the other.
    EXPECT_EQ(mHelper.dataCellForMetadataItem(&item('COMM')), button) << "one shared cell of each kind";
    EXPECT_EQ(mHelper.dataCellForMetadataItem(&item('TIT2')), text);
}

TEST_F(MetadataUIHelperTests, OptionsGiveTheLook)
{
    struct SCase {
        UInt32 mOptions;
        bool mIsSmall, mIsBold, mIsItalic, mIsGray;
    };
    // The low three options add up independently: 1 is small, 2 bold and 4 italic, so 5 = 4 + 1
    // gives small italic. 8 gives gray, and 9 = 8 + 1 gives small gray.
    const SCase cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, false, false},
        {3, true, true, false, false},   {4, false, false, true, false}, {5, true, false, true, false},
        {6, false, true, true, false},   {7, true, true, true, false},   {8, false, false, false, true},
        {9, true, false, false, true},
    };
    CMetadataObject object;
    object.setString('TIT2', CString("Rain on a tin roof"));
    // One cell serves all rows of the table, so a setup must also clear earlier styles: after 7
    // sets small, bold and italic, 8 expects all three off again.
    SMetadataUIHelperCell cell(SMetadataUIHelperCell::kKindText);
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mOptions);
        mHelper.setupDataCell(cell, item('TIT2'), mRegistry, Storages(&object), false, test.mOptions);
        EXPECT_EQ(sText(cell.mText), "Rain on a tin roof");
        EXPECT_EQ(cell.mIsSmall, test.mIsSmall);
        EXPECT_EQ(cell.mIsBold, test.mIsBold);
        EXPECT_EQ(cell.mIsItalic, test.mIsItalic);
        EXPECT_EQ(cell.mIsGray, test.mIsGray);
    }
}

TEST_F(MetadataUIHelperTests, OnlyEditableItemsMakeEditableCells)
{
    struct SCase {
        UInt32 mFlags;
        bool mIsEditable;
    };
    // In these cases a cell is editable just when the flags contain 4: 6 = 4 + 2 is editable,
    // while 3 = 2 + 1 and 10 = 8 + 2 are not.
    for (SCase test : {SCase{2, false}, SCase{6, true}, SCase{4, true}, SCase{3, false}, SCase{10, false}}) {
        CStringMetadataItem shown('Show', CString("Shown"), CString("Shown"), test.mFlags);
        SMetadataUIHelperCell cell(SMetadataUIHelperCell::kKindText);
        // The object stays empty, so the result depends on the item's flags and not on a stored
        // value.
        CMetadataObject object;
        mHelper.setupDataCell(cell, shown, mRegistry, Storages(&object), false, 0);
        EXPECT_EQ(cell.mIsEditable, test.mIsEditable) << test.mFlags;
    }
}

TEST_F(MetadataUIHelperTests, TwoDifferentCommentsShowTheMultipleValuesTextAndAButton)
{
    CMetadataObject first;
    CMetadataObject second;
    CID3TagComments(CString("eng"), CString("Take"), CString("Close mic")).setInMetadataValueStorages(Storages(&first));
    CID3TagComments(CString("eng"), CString("Take"), CString("Room mic")).setInMetadataValueStorages(Storages(&second));
    Storages both(&first);
    both.add(&second);
    // The same two objects again, as the provider array that the registry call below takes.
    TPtrArray<const CMetadataValueProvider*> providers(&first);
    providers.add(&second);

    SMetadataUIHelperCell* cell = mHelper.dataCellForMetadataItem(&item('COMM'));
    mHelper.setupDataCell(*cell, item('COMM'), mRegistry, both, false, 1);
    // The expected text comes from the registry instead of a literal, so the test does not depend
    // on its wording.
    EXPECT_EQ(sText(cell->mText), sText(mRegistry.getCommonValueAsString(item('COMM'), providers, false)));
    EXPECT_NE(sText(cell->mText), sText(item('COMM').getValueAsString(first, false)));
    ASSERT_TRUE(cell->mRepresentedObject);
    // A multi-character literal has type int; the cast avoids comparing signed with unsigned.
    EXPECT_EQ(cell->mRepresentedObject->metadataItemID(), (UInt32) 'COMM');
    EXPECT_EQ(cell->mRepresentedObject->metadataValueStorages().getCount(), 2U);

    mHelper.setupDataCell(*cell, item('COMM'), mRegistry, both, true, 1);
    EXPECT_EQ(sText(cell->mText), sText(item('COMM').getValueAsString(first, true))) << "editing shows the first";
}

TEST_F(MetadataUIHelperTests, TheCommentsEditorShowsSharedFieldsAndTheMultipleValuesText)
{
    CMetadataObject first;
    CMetadataObject second;
    CID3TagComments(CString("eng"), CString("Take"), CString("Close mic")).setInMetadataValueStorages(Storages(&first));
    // Only the text differs from the first object, so the description counts as shared and the
    // comment does not.
    CID3TagComments(CString("eng"), CString("Take"), CString("Room mic")).setInMetadataValueStorages(Storages(&second));
    Storages both(&first);
    both.add(&second);

    pressCommentsButton(both);
    ID3CommentsWindow* window = mHelper.getID3CommentsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->descriptionTextField()->text().toStdString(), "Take");
    EXPECT_EQ(window->commentTextField()->text().toStdString(),
              sText(MetadataUIHelperEditorWindow::sGetMultipleValuesText()));

    // The comment field is left alone, still showing the multiple-values text, so OK has one real
    // change to write to both objects.
    window->descriptionTextField()->setText("Second take");
    QTest::mouseClick(window->getOKButton(), Qt::LeftButton);

    // The parent window is asked for before the sheet shows, and the pending notice comes only
    // after the hiding notice.
    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"parentWindow", "showing", "hiding", "pending 2"}));
    EXPECT_EQ(mHelper.getLastMetadataItemID(), (UInt32) 'COMM');
    EXPECT_EQ(mHelper.getLastReturnCode(), 1);
    CID3TagComments written = CID3TagComments::sGetFromMetadataValueProvider(first);
    EXPECT_EQ(sText(written.getDescription()), "Second take");
    EXPECT_EQ(sText(written.getText()), "Close mic") << "a field showing the multiple-values text keeps each own";
    EXPECT_EQ(sText(CID3TagComments::sGetFromMetadataValueProvider(second).getText()), "Room mic");
}

TEST_F(MetadataUIHelperTests, CancellingSendsOnlyTheShowingAndHidingNotices)
{
    CMetadataObject object;
    CID3TagComments(CString("eng"), CString("Take"), CString("Close mic")).setInMetadataValueStorages(Storages(&object));
    // Kept to compare the stored data as a whole, not just the one field that was typed into.
    CData before = object.getData('COMM');

    pressCommentsButton(Storages(&object));
    mHelper.getID3CommentsWindow()->commentTextField()->setText("Changed");
    QTest::mouseClick(mHelper.getID3CommentsWindow()->getCancelButton(), Qt::LeftButton);

    EXPECT_EQ(mListener.mCalls, (std::vector<std::string>{"parentWindow", "showing", "hiding"}));
    EXPECT_TRUE(object.getData('COMM') == before);
    EXPECT_EQ(mHelper.getLastReturnCode(), 0);
}

// OK returns 1 and keeps a comment with the new text; Remove returns 200 and leaves the object
// without one. Both go through the same pending notice.
TEST_F(MetadataUIHelperTests, ConfirmAndRemoveSendPendingWithTheRowsStoragesThenApply)
{
    struct SCase {
        const char* mButton;
        SInt64 mCode;
        bool mHasCommentAfter;
    };
    for (SCase test : {SCase{"okButton", 1, true}, SCase{"removeButton", 200, false}}) {
        SCOPED_TRACE(test.mButton);
        // The listener lives through both rounds while the object is new in each, so old entries
        // must go.
        mListener.mCalls.clear();
        CMetadataObject object;
        CID3TagComments(CString("eng"), CString(), CString("Old")).setInMetadataValueStorages(Storages(&object));
        pressCommentsButton(Storages(&object));
        // Typed in the Remove round too, where the new text must not end up in the object.
        mHelper.getID3CommentsWindow()->commentTextField()->setText("New");
        QTest::mouseClick(sFindNamed<QPushButton>(mHelper.getID3CommentsWindow(), test.mButton), Qt::LeftButton);

        EXPECT_EQ(mListener.mCalls.back(), "pending 1");
        EXPECT_EQ(mListener.mPendingStorages, (std::vector<CMetadataValueStorage*>{&object}));
        EXPECT_EQ(mHelper.getLastReturnCode(), test.mCode);
        EXPECT_EQ(object.hasValue('COMM'), test.mHasCommentAfter);
        if (test.mHasCommentAfter) {
            CID3TagComments comments = CID3TagComments::sGetFromMetadataValueProvider(object);
            EXPECT_EQ(sText(comments.getText()), "New");
            EXPECT_EQ(sText(comments.getDescription()), "");
        }
    }
}

TEST_F(MetadataUIHelperTests, AButtonOfAnotherItemDoesNothing)
{
    CMetadataObject object;
    // The custom editor flag alone is enough to get a button cell, but this item's ID is not COMM,
    // so its button opens no sheet.
    CStringMetadataItem custom('Cust', CString("Custom"), CString("Custom"), CMetadataItem::kMetadataItemFlagCustomEditor);
    SMetadataUIHelperCell* cell = mHelper.dataCellForMetadataItem(&custom);
    ASSERT_NE(cell, nullptr);
    mHelper.setupDataCell(*cell, custom, mRegistry, Storages(&object), false, 0);
    mHelper.buttonClicked(*cell);
    // Never set up, so it has no represented object; a click on it must be harmless as well.
    SMetadataUIHelperCell empty(SMetadataUIHelperCell::kKindTextAndButton);
    mHelper.buttonClicked(empty);

    EXPECT_TRUE(mListener.mCalls.empty());
    EXPECT_EQ(mHelper.getLastMetadataItemID(), 0U);
    // No sheet has been confirmed, so there are no edits to apply and the object must gain no
    // comment.
    mHelper.applyMetadataEditsToMetadataValueStorages(Storages(&object));
    EXPECT_FALSE(object.hasValue('COMM'));
}
