/*
 * Checks the text cell and its variants with an icon, one button or two buttons, mainly through
 * the geometry they compute. The helpers build solid images and cell contents, let a cell draw
 * into a recording context and filter the recorded operations by kind, so rectangles, colours and
 * drawing order can be compared without looking at pixels. Button tests follow a press from the
 * hit test through trackMouseDown to trackingEnded, where the action is sent. Other tests put a
 * cell into a real table as a column delegate, so that Qt's own painting and mouse events reach
 * it.
 */
#include "ImageAndTextCells.h"
#include "QFTableView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTest>

#include <memory>

namespace {

using SOperation = RecordingDrawContext::SOperation;

// The size is given in logical units and multiplied by the pixel ratio for storage: 12 x 10 at
// ratio 2.0 is stored as 24 x 20 pixels but still lays out as 12 x 10. One solid colour makes two
// images of the same size equal until something is painted on one of them.
QImage sImage(int width, int height, double pixelRatio = 1.0)
{
    QImage image((int) (width * pixelRatio), (int) (height * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

// Each edge has its own check, so a failure names the value that is off. The comparison allows for
// the rounding of the last bits of a double.
void sExpectRect(const Host::SRect& rect, double x, double y, double width, double height)
{
    EXPECT_DOUBLE_EQ(rect.mX, x);
    EXPECT_DOUBLE_EQ(rect.mY, y);
    EXPECT_DOUBLE_EQ(rect.mWidth, width);
    EXPECT_DOUBLE_EQ(rect.mHeight, height);
}

// Compares exactly, without tolerance. It suits rectangles that should come out of the same
// calculation, such as a drawn rectangle and the one the cell reports.
bool sSame(const Host::SRect& first, const Host::SRect& second)
{
    return (first.mX == second.mX) && (first.mY == second.mY) && (first.mWidth == second.mWidth) &&
            (first.mHeight == second.mHeight);
}

// Nothing is painted: the context notes each operation in the order the cell issues it, and that
// order is what the tests index into.
std::vector<SOperation> sDraw(const TextFieldCell& cell, const Host::SRect& frame, const SCellContent& content)
{
    RecordingDrawContext context;
    cell.drawWithFrame(context, frame, content);
    return context.getOperations();
}

// Keeps the drawing order, so with an icon and two buttons the images found are the icon, then
// button 1, then button 2.
std::vector<SOperation> sOfKind(const std::vector<SOperation>& operations, SOperation::EKind kind)
{
    std::vector<SOperation> found;
    for (const SOperation& operation : operations) {
        if (operation.mKind == kind)
            found.push_back(operation);
    }
    return found;
}

// Sets the text alone. Tests that need a mouse position or the tracked state add it to the
// returned copy.
SCellContent sContent(const std::string& text = "take 1.wav")
{
    SCellContent content;
    content.mText = text;
    return content;
}

// The frame lies away from the origin, so a layout that left out the frame's position would give
// wrong numbers. Its right edge is at 210 and its bottom at 120.
constexpr Host::SRect kFrame{10.0, 100.0, 200.0, 20.0};

} // namespace

// Skipping the style for a plain cell leaves the same pixels as the style drawing it; every other state draws.
TEST(ImageAndTextCellsTests, ItemPanelsDrawAsTheStyleDoes)
{
    // The view is there to supply a style, a palette and a widget for the options; the painting
    // goes to the images, not to the view.
    QTreeView view;
    view.resize(200, 100);
    struct SCase {
        QStyle::State mState;
        QStyleOptionViewItem::ViewItemFeatures mFeatures;
        QBrush mBackground;
        // Whether the style draws anything at all: a case it draws in cannot pass by drawing nothing.
        bool mIsDrawn;
    };
    // A selected cell appears both with and without State_Active, because a palette can hold
    // different highlight colours for active and inactive windows.
    const SCase cases[] = {
        {QStyle::State_Enabled | QStyle::State_Active, {}, QBrush(), false},
        {QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected, {}, QBrush(), true},
        {QStyle::State_Enabled | QStyle::State_Selected, {}, QBrush(), true},
        {QStyle::State_Enabled | QStyle::State_Active | QStyle::State_HasFocus, {}, QBrush(), true},
        {QStyle::State_Enabled | QStyle::State_Active, QStyleOptionViewItem::Alternate, QBrush(), false},
        {QStyle::State_Enabled | QStyle::State_Active, {}, QBrush(Qt::red), true},
    };
    for (const SCase& testCase : cases) {
        QStyleOptionViewItem option;
        // initFrom fills in the state and the rectangle from the widget, so it has to come before
        // the assignments below, which replace them with the case's own values.
        option.initFrom(&view);
        option.widget = &view;
        option.rect = QRect(10, 10, 120, 20);
        option.state = testCase.mState;
        // As a cell's option is after its text was taken out.
        option.features = testCase.mFeatures | QStyleOptionViewItem::HasDisplay;
        // The option's text is never set, so although HasDisplay is on, the style has no
        // characters to draw and the comparison is about the panel.
        option.backgroundBrush = testCase.mBackground;
        QImage ours = sImage(200, 100), style = sImage(200, 100);
        {
            // The inner block ends the painter before the image is compared; a painter that is
            // still active may hold the image.
            QPainter painter(&ours);
            TextFieldCell::drawItemPanel(&painter, option);
        }
        {
            QPainter painter(&style);
            view.style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &view);
        }
        EXPECT_EQ(ours, style) << (int) testCase.mState << " " << (int) testCase.mFeatures;
        // A fresh image stands for the untouched state, so any difference from it means that
        // something was drawn.
        EXPECT_EQ(ours != sImage(200, 100), testCase.mIsDrawn) << (int) testCase.mState;
    }
}

TEST(ImageAndTextCellsTests, CellsWithoutImagesAreThePlainTextCell)
{
    TextFieldCell plain;
    ImageAndTextCell image;
    TextAndButtonCell button;
    ImageAndTextAndButtonAndButtonCell buttons;
    const TextFieldCell* cells[] = {&image, &button, &buttons};
    const Host::SPoint points[] = {{11.0, 101.0}, {209.0, 119.0}, {100.0, 110.0}};
    // The casts give the braced list a single element type, without which the loop would not
    // compile. The cells are made editable so that the hit test has the editable text bit to
    // report.
    for (TextFieldCell* cell : {(TextFieldCell*) &plain, (TextFieldCell*) &image, (TextFieldCell*) &button,
                                (TextFieldCell*) &buttons})
        cell->setEditable(true);
    for (const TextFieldCell* cell : cells) {
        EXPECT_TRUE(sSame(cell->titleRectForBounds(kFrame), plain.titleRectForBounds(kFrame)));
        EXPECT_EQ(cell->cellSize(sContent()), plain.cellSize(sContent()));
        // The points lie just inside the top left corner, just inside the bottom right corner
        // (210, 120) and in the middle.
        for (const Host::SPoint& point : points)
            EXPECT_EQ(cell->hitTest(point, kFrame), plain.hitTest(point, kFrame)) << point.mX << " " << point.mY;
        // Compares how many operations were recorded, not their contents.
        EXPECT_EQ(sDraw(*cell, kFrame, sContent()).size(), sDraw(plain, kFrame, sContent()).size());
    }
    EXPECT_EQ(plain.hitTest({11.0, 101.0}, kFrame),
            TextFieldCell::kCellHitContentArea | TextFieldCell::kCellHitEditableTextArea);
    EXPECT_EQ(plain.hitTest({5.0, 5.0}, kFrame), TextFieldCell::kCellHitNone);
}

TEST(ImageAndTextCellsTests, ImageRectanglesFollowTheRowAndTheMaximumSize)
{
    // Each case gives the image's size, the limit and the expected layout; an empty limit leaves
    // the width alone, as the 40 wide image shows.
    struct SCase {
        int mImageWidth;
        int mImageHeight;
        SCellSize mMaximum;
        Host::SRect mImageRect;
        double mTitleX;
    };
    // Left spacing 2, right spacing 3, in the frame (10, 100, 200, 20).
    const SCase cases[] = {
        {40, 40, {}, {12.0, 100.0, 40.0, 20.0}, 55.0},
        {16, 16, {}, {12.0, 102.0, 16.0, 16.0}, 31.0},
        {15, 15, {}, {12.0, 103.0, 15.0, 15.0}, 30.0},
        {32, 32, {16.0, 16.0}, {12.0, 102.0, 16.0, 16.0}, 31.0},
        {8, 32, {16.0, 16.0}, {12.0, 102.0, 8.0, 16.0}, 23.0},
    };
    // The height is limited by the row and the rest is centred: 16 in a row of 20 starts at 102,
    // while 15 leaves 2.5 above and rounds up to 103. Width and height are limited separately, so
    // 8 x 32 with a limit of 16 becomes 8 x 16. The title starts after the right spacing, for
    // example 12 + 8 + 3 = 23.
    for (const SCase& test : cases) {
        // Gives the case's index in the trace. It works because the loop variable is a reference
        // into the array and not a copy.
        SCOPED_TRACE(&test - cases);
        ImageAndTextCell cell;
        cell.setImageLeftSpacing(2.0);
        cell.setImageRightSpacing(3.0);
        cell.setImageMaxSize(test.mMaximum);
        cell.setImage(sImage(test.mImageWidth, test.mImageHeight));
        Host::SRect imageRect = cell.imageRectForBounds(kFrame);
        sExpectRect(imageRect, test.mImageRect.mX, test.mImageRect.mY, test.mImageRect.mWidth, test.mImageRect.mHeight);
        Host::SRect title = cell.titleRectForBounds(kFrame);
        EXPECT_DOUBLE_EQ(title.mX, test.mTitleX);
        // The title takes what the image strip leaves, up to the frame's right edge at 210.
        EXPECT_DOUBLE_EQ(title.mX + title.mWidth, kFrame.mX + kFrame.mWidth);
        // The icon counts as content, without the trackable bit that a button has.
        EXPECT_EQ(cell.hitTest({imageRect.mX, imageRect.mY}, kFrame), TextFieldCell::kCellHitContentArea);

        std::vector<SOperation> images = sOfKind(sDraw(cell, kFrame, sContent()), SOperation::kImage);
        ASSERT_EQ(images.size(), 1U);
        EXPECT_TRUE(sSame(images[0].mRect, imageRect));
    }
}

TEST(ImageAndTextCellsTests, DrawingFillsTheImageStripThenDrawsTheTextClippedToItsRectangle)
{
    ImageAndTextCell cell;
    cell.setImageLeftSpacing(2.0);
    cell.setImageRightSpacing(3.0);
    cell.setImageMaxSize({16.0, 16.0});
    cell.setImage(sImage(32, 32));
    cell.setDrawsBackground(true);
    cell.setBackgroundColor({0.5, 0.25, 0.0, 1.0});
    std::vector<SOperation> operations = sDraw(cell, kFrame, sContent());
    std::vector<SOperation::EKind> kinds;
    for (const SOperation& operation : operations)
        kinds.push_back(operation.mKind);
    // The indexes used below rest on this order. The clip has to come before the text, since it
    // limits only what is drawn after it.
    EXPECT_EQ(kinds, (std::vector<SOperation::EKind>{SOperation::kFillRect, SOperation::kImage, SOperation::kFillRect,
            SOperation::kClip, SOperation::kText}));
    // The strip is 2 + 16 + 3 = 21 wide and as high as the row. The text gets the other 179 of the
    // 200, starting at 31.
    sExpectRect(operations[0].mRect, 10.0, 100.0, 21.0, 20.0);
    EXPECT_EQ(operations[0].mColor, (SDrawColor{0.5, 0.25, 0.0, 1.0}));
    sExpectRect(operations[3].mRect, 31.0, 100.0, 179.0, 20.0);
    sExpectRect(operations[4].mRect, 31.0, 100.0, 179.0, 20.0);
    // The wanted width grows by the same 21 that the strip takes from the title.
    EXPECT_EQ(cell.cellSize(sContent()).mWidth, TextFieldCell().cellSize(sContent()).mWidth + 21.0);
}

TEST(ImageAndTextCellsTests, HardTextsStayInsideTheTitleRectangle)
{
    // The first text is far wider than the cell and has a line break. The last holds bytes that
    // can't occur in valid UTF-8 and ends within a two-byte character.
    const std::string texts[] = {
        std::string(10000, 'a') + "\nsecond line",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D take",
        "bad \xFF\xFE utf \xC3",
    };
    ImageAndTextAndButtonAndButtonCell cell;
    cell.setImage(sImage(16, 16));
    cell.getButton(0).mNormalImage = sImage(10, 10);
    cell.getButton(1).mNormalImage = sImage(12, 12);
    Host::SRect title = cell.titleRectForBounds(kFrame);
    for (const std::string& text : texts) {
        std::vector<SOperation> operations = sDraw(cell, kFrame, sContent(text));
        std::vector<SOperation> clips = sOfKind(operations, SOperation::kClip);
        std::vector<SOperation> drawn = sOfKind(operations, SOperation::kText);
        // The counts are asserted, not just expected, because the lines below read the first
        // element.
        ASSERT_EQ(clips.size(), 1U);
        ASSERT_EQ(drawn.size(), 1U);
        EXPECT_TRUE(sSame(clips[0].mRect, title));
        EXPECT_TRUE(sSame(drawn[0].mRect, title));
    }

    // Through Qt's painting: one line, within the view.
    QStandardItemModel model;
    // The length is passed along, so the conversion covers the whole string. The model takes
    // ownership of the items.
    for (const std::string& text : texts)
        model.appendRow(new QStandardItem(QString::fromUtf8(text.data(), (qsizetype) text.size())));
    QFTableView table;
    table.setModel(&model);
    table.setItemDelegateForColumn(0, &cell);
    table.resize(300, 200);
    table.show();
    // Grabbing renders the widget at once, which runs each hard text through the cell's real
    // painting.
    QImage picture = table.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // A view doesn't own its delegates; the cell lives on the stack and is taken out before the
    // test ends.
    table.setItemDelegateForColumn(0, nullptr);
}

TEST(ImageAndTextCellsTests, SingleButtonSitsRightWithItsMarginAndTracksUntilTheNextMouseEvent)
{
    TextAndButtonCell cell;
    cell.setButtonNormalImage(sImage(12, 10));
    cell.setButtonOverImage(sImage(12, 10, 2.0));
    Host::SRect frame{0.0, 0.0, 100.0, 20.0};
    // The button keeps 3 from the right edge: 100 - 3 - 12 = 85. It is centred at (20 - 10) / 2 =
    // 5, and the title ends where it begins.
    sExpectRect(cell.imageRectForBounds(frame), 85.0, 5.0, 12.0, 10.0);
    sExpectRect(cell.titleRectForBounds(frame), 0.0, 0.0, 85.0, 20.0);
    EXPECT_EQ(cell.hitTest({90.0, 10.0}, frame), TextFieldCell::kCellHitContentArea | TextFieldCell::kCellHitTrackableArea);
    EXPECT_EQ(cell.hitTest({50.0, 10.0}, frame), TextFieldCell::kCellHitContentArea);
    // The button's 12 and its margin of 3 make the extra 15.
    EXPECT_EQ(cell.cellSize(sContent()).mWidth, TextFieldCell().cellSize(sContent()).mWidth + 15.0);

    SCellContent over = sContent();
    over.mMouseLocation = Host::SPoint{90.0, 10.0};
    std::vector<SOperation> images = sOfKind(sDraw(cell, frame, over), SOperation::kImage);
    ASSERT_EQ(images.size(), 1U);
    // Both images lay out as 12 wide, but the one for the mouse over the button holds 24 pixels,
    // so this width tells which was drawn.
    EXPECT_EQ(images[0].mImageWidth, 24);

    int fired = 0;
    // The action receives the cell itself as its sender, so one handler could serve several cells.
    cell.setButtonAction([&fired, &cell](TextFieldCell& sender) {
        EXPECT_EQ(&sender, &cell);
        fired++;
    });
    // A press on the text is refused and starts no tracking; a press on the button is accepted.
    EXPECT_FALSE(cell.trackMouseDown({50.0, 10.0}, frame));
    EXPECT_TRUE(cell.trackMouseDown({90.0, 10.0}, frame));
    // Pressed without a pressed image: nothing drawn for the button.
    SCellContent tracked = sContent();
    tracked.mIsTracked = true;
    EXPECT_TRUE(sOfKind(sDraw(cell, frame, tracked), SOperation::kImage).empty());
    cell.trackingEnded();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(cell.isButtonPressed());
    // The first end of tracking clears the pressed button, so a second one without a new press
    // sends nothing.
    cell.trackingEnded();
    EXPECT_EQ(fired, 1);
}

TEST(ImageAndTextCellsTests, TwoButtonsFollowTheTextAndTheSpacingIsTrackableWithoutAction)
{
    ImageAndTextAndButtonAndButtonCell cell;
    cell.setImageLeftSpacing(2.0);
    cell.setImageRightSpacing(2.0);
    cell.setImage(sImage(16, 16));
    cell.getButton(0).mNormalImage = sImage(10, 10);
    cell.getButton(1).mNormalImage = sImage(12, 12);
    std::vector<int> fired;
    cell.setButton1Action([&fired](TextFieldCell&) { fired.push_back(1); });
    cell.setButton2Action([&fired](TextFieldCell&) { fired.push_back(2); });
    Host::SRect frame{0.0, 0.0, 200.0, 20.0};
    // The icon takes 2 + 16 + 2 = 20 on the left and the buttons 10 + 12 = 22 on the right, which
    // leaves 158 for the title. The buttons touch each other and the right edge, and are as high
    // as the row.
    sExpectRect(cell.titleRectForBounds(frame), 20.0, 0.0, 158.0, 20.0);
    sExpectRect(cell.button1RectForBounds(frame), 178.0, 0.0, 10.0, 20.0);
    sExpectRect(cell.button2RectForBounds(frame), 188.0, 0.0, 12.0, 20.0);
    // At 1 the point is in the left spacing and at 5 on the icon; the spacing reports the
    // trackable bit and the icon doesn't.
    EXPECT_EQ(cell.hitTest({1.0, 10.0}, frame), TextFieldCell::kCellHitContentArea | TextFieldCell::kCellHitTrackableArea);
    EXPECT_EQ(cell.hitTest({5.0, 10.0}, frame), TextFieldCell::kCellHitContentArea);
    EXPECT_EQ(cell.hitTest({50.0, 10.0}, frame), TextFieldCell::kCellHitContentArea);
    // Of the trackable room only the buttons act.
    for (auto [x, isOnButton] : {std::pair{1.0, false}, {50.0, false}, {177.0, false}, {180.0, true}, {195.0, true}})
        EXPECT_EQ(cell.isOnButton({x, 10.0}, frame), isOnButton) << x;
    EXPECT_EQ(cell.cellSize(sContent()).mWidth, ImageAndTextCell().cellSize(sContent()).mWidth + 20.0 + 22.0);

    // The buttons' images take the icon's vertical position and size.
    std::vector<SOperation> images = sOfKind(sDraw(cell, frame, sContent()), SOperation::kImage);
    ASSERT_EQ(images.size(), 3U);
    sExpectRect(images[1].mRect, 178.0, 2.0, 16.0, 16.0);
    sExpectRect(images[2].mRect, 188.0, 2.0, 16.0, 16.0);

    // A trackable hit isn't enough to start tracking: the spacing holds no button, so the press is
    // refused.
    EXPECT_FALSE(cell.trackMouseDown({1.0, 10.0}, frame));
    EXPECT_TRUE(cell.trackMouseDown({195.0, 10.0}, frame));
    cell.trackingEnded();
    EXPECT_TRUE(cell.trackMouseDown({180.0, 10.0}, frame));
    cell.trackingEnded();
    // The later button was pressed first, so the order shows that each press reached its own
    // action.
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));

    // Without an icon the buttons are drawn at its zero size, and still react.
    cell.setImage(QImage());
    images = sOfKind(sDraw(cell, frame, sContent()), SOperation::kImage);
    ASSERT_EQ(images.size(), 2U);
    EXPECT_EQ(images[0].mRect.mWidth, 0.0);
    EXPECT_EQ(images[1].mRect.mHeight, 0.0);
    // The buttons' hit areas come from their own image widths, so 180 is still within button 1
    // although its image is drawn at no size.
    EXPECT_TRUE(cell.trackMouseDown({180.0, 10.0}, frame));
    cell.trackingEnded();
    EXPECT_EQ(fired, (std::vector<int>{2, 1, 1}));
}

TEST(ImageAndTextCellsTests, AButtonPressedAndReleasedOutsideStillSendsItsAction)
{
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; row++)
        model.setItem(row, 0, new QStandardItem(QString("preset %1").arg(row)));
    QFTableView table;
    table.setModel(&model);
    TextAndButtonCell cell;
    cell.setButtonNormalImage(sImage(12, 10));
    int fired = 0;
    cell.setButtonAction([&fired](TextFieldCell&) { fired++; });
    table.setItemDelegateForColumn(0, &cell);
    table.horizontalHeader()->resizeSection(0, 150);
    table.resize(300, 200);
    table.show();
    QRect rect = table.visualRect(model.index(1, 0));
    // The button lies between 15 and 3 pixels from the cell's right edge, so a point 8 to the left
    // of the last pixel falls on it.
    QPoint button(rect.right() - 8, rect.center().y());
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(cell.isButtonPressed());
    EXPECT_EQ(fired, 0);
    // The point is far beyond the 150 wide column. The release ends the tracking wherever the
    // mouse is, and that sends the action.
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, QPoint(290, 190));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(cell.isButtonPressed());
    // 40 to the left of the middle is on the text: the cell leaves this press to the table, which
    // selects the row.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center() - QPoint(40, 0));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(table.selectionModel()->isRowSelected(1, QModelIndex()));
    // The cell is declared after the table and so destroyed before it; taking it out keeps the
    // table from using it any longer.
    table.setItemDelegateForColumn(0, nullptr);
}
