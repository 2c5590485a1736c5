/*
 * Checks what the media assets outline view puts on the pasteboard for a drag: the identities of
 * the assets in a private format, and file URLs. The cases ask the list's model for its mime data
 * directly, so no mouse drag is played. They cover an asset whose file is missing, a track row
 * below its asset, and a list without the drag option.
 */
#include "SAssetListFixture.h"

#include <QMimeData>
#include <QUrl>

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
        mList->model()->rowCount(parent);
        return mList->model()->index(row, 0, parent);
    }
    // The private format is a run of 8-byte values, each an asset's address. They are copied out
    // because the byte array promises no alignment; 20 bytes would give two identities and fail on
    // the remainder of 4.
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
    // The list's sort order is not taken for granted: 1 - first is the other of the two rows, so
    // the missing asset is dragged first either way.
    int first = (mList->mediaAssetForIndex(row(0)) == missing) ? 0 : 1;

    std::unique_ptr<QMimeData> data = drag({row(first), row(1 - first)});

    ASSERT_NE(data, nullptr);
    EXPECT_EQ(identities(*data), (std::vector<const void*>{missing, present}));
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

    // Clears just the draggable bit, so the same asset row that gave data above now gives null.
    setUp(15 & ~QFMediaAssetsOutlineView::kOptionDraggable);
    mList->setMediaAssets(mAssets);
    EXPECT_EQ(drag({row(0)}), nullptr);
}
