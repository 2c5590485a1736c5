/*
 * Checks what a drag out of the asset list carries and which picture goes with it. The tests fill
 * the list through the fixture, ask its model for the mime data of chosen rows and read back two
 * parts: asset pointers packed under the list's own drag type, and file URLs. The image test asks
 * the list directly and compares the result with a file icon or with the size of measured text.
 */
#include "SAssetListFixture.h"

#include "DrawContext.h"
#include "MetadataUIHelperCells.h"
#include "WindowAdditions.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeData>
#include <QUrl>

#include <cmath>

#include <cstring>

namespace {

class QFMediaAssetsOutlineViewDraggingTests : public SAssetListFixture {
protected:
    std::unique_ptr<QMimeData> drag(const QModelIndexList& indexes) const
    {
        return std::unique_ptr<QMimeData>(mList->model()->mimeData(indexes));
    }
    QModelIndex row(int row, const QModelIndex& parent = QModelIndex()) const
    {
        // The count comes first because it loads a container's track rows, which index() then
        // relies on.
        mList->model()->rowCount(parent);
        return mList->model()->index(row, 0, parent);
    }
    // Reads the drag bytes as consecutive 8-byte integers, each an asset's address, so 16 bytes
    // give two pointers in dragged order. A leftover of 1 to 7 bytes is not read and fails the
    // size check.
    static std::vector<const void*> identities(const QMimeData& data)
    {
        QByteArray bytes = data.data(QFMediaAssetsOutlineView::kMediaAssetsDragType);
        std::vector<const void*> identities;
        for (qsizetype offset = 0; offset + 8 <= bytes.size(); offset += 8) {
            UInt64 identity = 0;
            std::memcpy(&identity, bytes.constData() + offset, 8);
            identities.push_back((const void*) (uintptr_t) identity);
        }
        EXPECT_EQ(bytes.size() % 8, 0);
        return identities;
    }
};

} // namespace

TEST_F(QFMediaAssetsOutlineViewDraggingTests, TwoAssetsCarryBothIdentitiesAndThePresentOnesFile)
{
    CMediaAsset* missing = addAsset({"gone.wav"}, 1, 0, false);
    CMediaAsset* present = addAsset({"here.wav"});
    setUp(15);
    mList->setMediaAssets(mAssets);
    // The sort decides which row an asset gets, so the missing asset's row is looked up and the
    // other is 1 - first.
    int first = (mList->mediaAssetForIndex(row(0)) == missing) ? 0 : 1;

    std::unique_ptr<QMimeData> data = drag({row(first), row(1 - first)});

    ASSERT_NE(data, nullptr);
    EXPECT_EQ(identities(*data), (std::vector<const void*>{missing, present}));
    // The missing asset keeps its place in the identities but adds no URL.
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(),
              std::string(mFolder->getPath().getCString().getBytes()) + "/here.wav");
}

TEST_F(QFMediaAssetsOutlineViewDraggingTests, TrackRowsAndListsWithoutTheDragOptionWriteNothing)
{
    addAsset({"movie.mov"}, 2, 0);
    setUp(15);
    mList->setMediaAssets(mAssets);
    mList->expand(row(0));
    EXPECT_EQ(drag({row(0, row(0))}), nullptr);
    EXPECT_NE(drag({row(0)}), nullptr);

    setUp(15 & ~QFMediaAssetsOutlineView::kOptionDraggable);
    mList->setMediaAssets(mAssets);
    EXPECT_EQ(drag({row(0)}), nullptr);
}

TEST_F(QFMediaAssetsOutlineViewDraggingTests, TheImageIsTheFirstPresentAssetsFileIconElseTheFirstAssetsNames)
{
    CMediaAsset* missing = addAsset({"gone.wav", "gone 2.wav"}, 1, 0, false);
    CMediaAsset* present = addAsset({"here.wav"});
    CMediaAsset* unripped = addAsset({});
    setUp(15);
    mList->setMediaAssets(mAssets);
    auto rowOf = [this](const CMediaAsset* asset) {
        for (int index = 0; index < mList->model()->rowCount(); index++)
            if (mList->mediaAssetForIndex(row(index)) == asset)
                return row(index);
        return QModelIndex();
    };
    SDrawFont small;
    small.mFamily = QApplication::font().family().toStdString();
    small.mPointSize = QApplication::font().pointSizeF() * MetadataUIHelperCellLook::kSmallFontScale;
    auto sizeOf = [](const std::string& text, const SDrawFont& font) {
        // Measured sizes are fractional and rounded up, so 80.2 by 13.5 becomes 81 by 14.
        Host::SRect size = DrawContext::measureText(text, font);
        return QSize((int) std::ceil(size.mWidth), (int) std::ceil(size.mHeight));
    };

    QString herePath = QString::fromUtf8(mFolder->getPath().getCString().getBytes()) + "/here.wav";
    QImage icon = QFileIconProvider().icon(QFileInfo(herePath)).pixmap(32, 32).toImage();
    EXPECT_EQ(mList->dragImageForRows({rowOf(missing), rowOf(present)}), icon);

    QImage names = mList->dragImageForRows({rowOf(missing), rowOf(unripped)});
    EXPECT_EQ(names.size(), sizeOf("gone.wav, gone 2.wav", small));
    // A blank image of the right size would pass the check above, so at least one pixel must not
    // be fully transparent.
    bool hasInk = false;
    for (int y = 0; y < names.height(); y++)
        for (int x = 0; x < names.width(); x++)
            hasInk = hasInk || (qAlpha(names.pixel(x, y)) > 0);
    EXPECT_TRUE(hasInk);
    // The first row decides: with the asset without files in front, its italic placeholder is
    // drawn and not the other asset's names.
    EXPECT_EQ(mList->dragImageForRows({rowOf(unripped), rowOf(missing)}).size(),
              sizeOf("**needs to be ripped from CD**", NSFontAdditions::italicFont(small)));
    EXPECT_TRUE(mList->dragImageForRows({}).isNull());
}
