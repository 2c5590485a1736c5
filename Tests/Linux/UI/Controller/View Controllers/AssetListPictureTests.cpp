// The asset list's picture: ten assets in the search window's columns after a bin column (an opened container of
// two tracks, an offline asset, one to be ripped from a CD, the playing one, pictures in the 'APIC' column), and
// the picture editor opened as a sheet from an 'APIC' cell's button.

#include "SAssetListFixture.h"

#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "CMetadataObject.h"
#include "ID3AttachedPictureWindow.h"
#include "ID3CommentsWindow.h"
#include "ID3UserDefinedTextWindow.h"
#include "ID3UserDefinedURLWindow.h"
#include "MPEG4CovertArtWindow.h"
#include "ImageAndTextCells.h"
#include "MetadataUIHelper.h"
#include "Resources.h"
#include "SPictureTest.h"

#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

// Encodes a 48 by 48 square of one colour in memory: the buffer writes through to bytes, so bytes
// holds the finished file once save returns.
CData sJPEG(QColor color)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return CData(bytes.constData(), (UInt32) bytes.size());
}

// Rounds position and size separately to the nearest integer instead of truncating, so x 10.6 with
// width 13.0 becomes 11 and 13 and the size never depends on the position.
QRect sRect(const Host::SRect& rect)
{
    return {(int) std::lround(rect.mX), (int) std::lround(rect.mY), (int) std::lround(rect.mWidth),
            (int) std::lround(rect.mHeight)};
}

// A missing or hidden control is a non-fatal failure, and null can be returned, so callers must
// accept it. Visibility is asked relative to the window, which ignores whether the window itself
// is shown.
const QWidget* sNamed(const QWidget& window, const char* name)
{
    const QWidget* widget = window.findChild<const QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    if (widget != nullptr)
        EXPECT_TRUE(widget->isVisibleTo(&window)) << name;
    return widget;
}

// Maps the widget's origin into window coordinates, so nested controls can be compared with each
// other. Null gives an empty rectangle (top 0, bottom -1), which lets the test go on after sNamed
// has recorded the failure.
QRect sFrameIn(const QWidget& window, const QWidget* widget)
{
    return (widget != nullptr) ? QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()) : QRect();
}

class AssetListPictureTests : public SAssetListFixture {};

} // namespace

TEST_F(AssetListPictureTests, TenAssetsWithAContainerAndThePictureEditorAsASheet)
{
    SPictureTest picture("asset list");
    CMediaAsset* container = addAsset({"Ambience 2ch.wav"}, 2);
    CMediaAsset* offline = addAsset({"Offline door.wav"}, 1, 0, false);
    CMediaAsset* cd = addAsset({});
    cd->setString('DBdt', CString("Sound Effects 3 / 12 / 1"));
    CMediaAsset* playing = addAsset({"Thunder close.wav"});
    for (const char* name : {"Birds morning.wav", "Crowd cheer.wav", "Engine idle.wav", "Footsteps gravel.wav",
                             "Rain heavy.wav", "Wind gusts.wav"})
        addAsset({name});
    // The index also picks the red component, 0, 120 or 200, so the three pictures can be told
    // apart in the drawing.
    for (UInt32 i : {0U, 3U, 5U})
        CID3TagAttachedPicture('JPEG', sJPEG(QColor(40 * i, 120, 200)), 3, CString("Cover"))
                .setInMetadataValueStorages(TPtrArray<CMetadataValueStorage*>(mAssets[i]));
    ASSERT_NE(mViewInfos->getViewInfoForTypeID('APIC'), nullptr);
    storeDisplayedColumns({'FlNm', 'APIC', 'FlTy', 'Dura', 'BtRt'});
    setUp(15, 'FlNm', 1);
    mList->setMediaAssets(mAssets);
    mListener.mInBin = {mAssets[1], mAssets[5]};
    mList->setCurrentPlaybackMediaAsset(playing);
    // Looks an asset up among the top-level rows only, as rowCount() without a parent leaves out
    // track rows. An asset not found gives an invalid index. Indexes are looked up again at each
    // use, since a plain QModelIndex should not be kept across model changes.
    auto rowOf = [this](const CMediaAsset* asset) {
        for (int row = 0; row < mList->model()->rowCount(); row++)
            if (mList->mediaAssetForIndex(mList->model()->index(row, 0)) == asset)
                return mList->model()->index(row, 0);
        return QModelIndex();
    };
    mList->expand(rowOf(container));
    mList->selectionModel()->select(rowOf(offline), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    mWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    picture.render(mWindow, "ten assets");

    // Header sections: the disclosure column, the bin column, then the stored columns at their widths.
    QHeaderView& header = *mList->header();
    // Widths add up to the expected positions: 0, 24, 64, 289, 389, 521 and 612. Identifiers are
    // four characters, so the space in "Bin " counts.
    const std::vector<std::pair<std::string, int>> sections = {
        {"Outline", 24}, {"Bin ", 40}, {"FlNm", 225}, {"APIC", 100}, {"FlTy", 132}, {"Dura", 91}, {"BtRt", 103}};
    int x = 0;
    for (size_t visual = 0; visual < sections.size(); visual++) {
        // The table's columns are indexed logically while the expected list is in visual order, so
        // each position is translated first.
        int logical = header.logicalIndex((int) visual);
        EXPECT_EQ(mList->getTableColumns().getColumns()[(size_t) logical].mIdentifier, sections[visual].first);
        EXPECT_EQ(header.sectionViewportPosition(logical), x) << sections[visual].first;
        EXPECT_EQ(header.sectionSize(logical), sections[visual].second) << sections[visual].first;
        x += sections[visual].second;
    }
    ASSERT_EQ(mList->numberOfRows(), 12) << "ten assets and two track rows";

    QModelIndex opened = rowOf(container);
    // The disclosure triangle sits in the outline column, before the row's first cell.
    QRect disclosure = mList->visualRect(opened);
    // QRect::right() is the last pixel inside, hence the + 1: the triangle's area must end where
    // the 24 wide first section ends.
    EXPECT_EQ(disclosure.right() + 1, 24);
    EXPECT_GT(disclosure.left(), 0);
    QRect binBox = mList->visualRect(opened.siblingAtColumn(modelColumnOf('Bin ')));
    EXPECT_EQ(binBox.left(), 24);
    EXPECT_EQ(binBox.width(), 40);

    QModelIndex withPicture = rowOf(mAssets[0]).siblingAtColumn(modelColumnOf('APIC'));
    QRect cell = mList->visualRect(withPicture);
    // The expected button rectangle comes from a cell made here with the same image and given the
    // list cell's bounds; the press below then shows whether the list reacts at that place.
    TextAndButtonCell button;
    SError error;
    button.setButtonNormalImage(Resources::getImage("MetaDataEditUp", &error));
    QRect buttonRect = sRect(button.imageRectForBounds(
            {(double) cell.x(), (double) cell.y(), (double) cell.width(), (double) cell.height()}));
    EXPECT_EQ(buttonRect.size(), QSize(13, 13));
    // The button ends 3 pixels before the cell's right edge: with the 'APIC' section spanning 289
    // to 389, it covers 373 to 386.
    EXPECT_EQ(buttonRect.right() + 1, cell.right() + 1 - 3);

    // The button's press and release in the viewport open the row's editor as a sheet.
    QPoint press = buttonRect.center();
    // visualRect gives viewport coordinates, so the point needs no mapping as long as the events
    // go to the viewport and not to the list.
    QTest::mousePress(mList->viewport(), Qt::LeftButton, {}, press);
    QTest::mouseRelease(mList->viewport(), Qt::LeftButton, {}, press);
    ID3AttachedPictureWindow* editor = mList->metadataUIHelper().getID3AttachedPictureWindow();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_TRUE(mList->isMetadataUIHelperSheetVisible());
    EXPECT_EQ(editor->descriptionTextField()->text().toStdString(), "Cover");
    picture.render(*editor, "picture editor");

    const char* controls[] = {"pictureTypePopUpButton", "imageView", "imageStorageTypePopUpButton",
                              "descriptionTextField"};
    // Carries the bottom of the previous control, so the names must be listed from top to bottom.
    // After the loop it holds the description field's bottom, which the button row is compared
    // with.
    int below = 0;
    for (const char* name : controls) {
        QRect frame = sFrameIn(*editor, sNamed(*editor, name));
        EXPECT_GE(frame.top(), below) << name << " sits below the one before";
        EXPECT_TRUE(editor->rect().contains(frame)) << name;
        below = frame.bottom();
    }
    QRect cancel = sFrameIn(*editor, sNamed(*editor, "cancelButton"));
    QRect remove = sFrameIn(*editor, sNamed(*editor, "removeButton"));
    QRect ok = sFrameIn(*editor, sNamed(*editor, "okButton"));
    EXPECT_GT(cancel.top(), below);
    EXPECT_EQ(cancel.top(), ok.top());
    EXPECT_EQ(remove.top(), ok.top());
    EXPECT_TRUE(editor->rect().contains(ok));

    QTest::mouseClick(editor->getCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(mList->isMetadataUIHelperSheetVisible());
}

// One object serves all five editors, and the only value stored in it here is a comment. The
// windows take turns: each is filled, shown, drawn, measured and hidden before the next.
TEST(TagEditorsPictureTests, TheFiveEditorsWithTheirControlsAndButtons)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("tag editors");
    MetadataUIHelper helper;
    // Has to come before the getters below, whose windows are used without a null check.
    helper.loadNibIfNeeded();
    CMetadataObject object;
    CID3TagComments(CString("eng"), CString("Take"), CString("Close mic, no wind")).setInMetadataValueStorages(
            TPtrArray<CMetadataValueStorage*>(&object));
    // Each window is paired with its controls in top to bottom order, which the loop relies on.
    const std::vector<std::pair<MetadataUIHelperEditorWindow*, std::vector<const char*>>> windows = {
        {helper.getID3AttachedPictureWindow(),
         {"pictureTypePopUpButton", "imageView", "imageStorageTypePopUpButton", "descriptionTextField"}},
        {helper.getID3CommentsWindow(), {"descriptionTextField", "commentTextField"}},
        {helper.getID3UserDefinedTextWindow(), {"descriptionTextField", "textTextField"}},
        {helper.getID3UserDefinedURLWindow(), {"descriptionTextField", "URLTextField"}},
        {helper.getMPEG4CovertArtWindow(), {"imageView", "imageStorageTypePopUpButton"}},
    };
    for (const auto& [window, controls] : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        // Filled before it is shown, so that the drawing has the object's values in it.
        window->setupUIWithMetadataValueProviders(TPtrArray<CMetadataValueStorage*>(&object));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        picture.render(*window, window->objectName().toStdString());
        // Starts again at 0 for each window, as frames are relative to their own window.
        int below = 0;
        for (const char* name : controls) {
            QRect frame = sFrameIn(*window, sNamed(*window, name));
            EXPECT_GE(frame.top(), below) << name;
            below = frame.bottom();
        }
        // Each button must start below the last listed control. A missing button has top 0, so it
        // fails here as well as in sNamed.
        for (const char* name : {"cancelButton", "removeButton", "okButton"})
            EXPECT_GT(sFrameIn(*window, sNamed(*window, name)).top(), below) << name;
        window->hide();
    }
}
