/*
 * Renders the waveform pane and the general and metadata panes of the media-info area, then checks
 * where their parts lie and, for the waveform, that pixels were drawn. All three tests show an
 * asset built in memory by sMakeMarkedAsset, which they hold in a unique_ptr declared before the
 * window, so the asset outlives the views that refer to it. Each test gives its asset to the view
 * before it renders.
 */
#include "MediaAssetAudioWaveformViewController.h"
#include "MediaInfosViewController.h"

#include "CAudioWaveformChannelGUIElement.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CQFMetadataRegistry.h"
#include "PopUpButton.h"
#include "QFTableView.h"
#include "SPictureTest.h"
#include "../../View/SWaveformFixtures.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// A 10-second stereo asset with two markers, a region and a fade.
std::unique_ptr<CMediaAsset> sMakeMarkedAsset()
{
    auto asset = std::make_unique<CMediaAsset>(nullptr);
    sAddWaveformFile(*asset, 10 * 44100, 2);
    CMediaFileMetadata& metadata = asset->getMediaFileMetadata();
    for (auto [name, seconds] : {std::pair{"Door", 2}, std::pair{"Steps", 6}}) {
        auto* marker = new CMarker;
        marker->mName = CString(name);
        // Times are counted in samples at 44.1 kHz, so the markers lie at 88,200 and 264,600.
        marker->mTime = sSamples(seconds * 44100);
        metadata.addMarker(marker);
    }
    auto* region = new CRegion;
    region->mName = CString("Take 1");
    // The region runs from 3 to 5 seconds, between the markers at 2 and 6, so the three do not
    // overlap in the picture.
    region->mStartTime = sSamples(3 * 44100);
    region->mDuration = sSamples(2 * 44100);
    metadata.addRegion(region);
    auto* fade = new CFade;
    fade->mType = CFade::kTypeLinearIn;
    fade->mStartTime = sSamples(0);
    fade->mDuration = sSamples(44100);
    // Bits 0 and 1 are set, one for each of the two channels.
    fade->mChannelBitmap = 3;
    metadata.addFade(fade);
    return asset;
}

// Whether some pixel of the rectangle differs from its first.
bool sHasDrawing(const QImage& image, const QRect& rect)
{
    // The rectangle must lie inside the image, as pixel() is not valid outside it. The comparison
    // is exact, and the loops include right() and bottom() because QRect counts these as its last
    // column and row.
    QRgb first = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); y++)
        for (int x = rect.left(); x <= rect.right(); x++)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// The media-info area alone in a window, over one asset, with the shared registry and those families.
struct SMediaInfoWindow {
    // The asset stays the caller's and must outlive this struct, since the controller is given a
    // pointer to it.
    SMediaInfoWindow(CMediaAsset& asset, const TPtrArray<const SMetadataFamily*>& families)
    {
        mWindow.resize(520, 360);
        auto* layout = new QVBoxLayout(&mWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mController.getView());
        mController.setupWithQFMetadataRegistry(CQFMetadataRegistry::sGetShared(), families, 0);
        TPtrArray<CMediaInfo*> infos;
        infos.add(&asset);
        mController.setMediaInfos(infos);
    }

    // Declared before the controller, whose initializer takes the window's address and which is
    // destroyed first.
    QWidget mWindow{nullptr, Qt::Window};
    MediaInfosViewController mController{&mWindow};
};

} // namespace

TEST(WaveformPanePictureTests, TheOverviewOfAMarkedStereoAsset)
{
    SWaveformColors colors;
    SPictureTest picture("waveform pane");
    auto asset = sMakeMarkedAsset();
    QWidget window(nullptr, Qt::Window);
    window.resize(800, 160);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    std::shared_ptr<MediaAssetAudioWaveformViewController> pane = MediaAssetAudioWaveformViewController::create();
    layout->addWidget(pane->getView());
    window.show();
    pane->setMediaAssets(CMediaAssetArray(asset.get(), false));
    pane->playheadChangedToTime(CTimeInfo(8.0f));
    std::string path = picture.render(window, "overview");

    SPictureTest::expectNamedAt(window, "audioWaveformOverviewView", QRect(0, 0, 800, 160));
    // The element: the level-label column at the left, the ruler along the bottom.
    const CAudioWaveformChannelGUIElement& element = *pane->getAudioWaveformOverviewView()->getElement();
    // The window's 800 by 160 less one pixel on each side.
    EXPECT_DOUBLE_EQ(element.getSize().mWidth, 798.0);
    EXPECT_DOUBLE_EQ(element.getSize().mHeight, 158.0);
    // The waveform starts 44 pixels in, which leaves room for the labels, and its height of 149
    // leaves 158 - 149 = 9 pixels for the ruler.
    EXPECT_DOUBLE_EQ(element.getFrame().mX, 44.0);
    EXPECT_DOUBLE_EQ(element.getFrame().mHeight, 149.0);
    QImage image(QString::fromStdString(path));
    // With the one-pixel margin the waveform starts at x 45 and ends at y 150. Columns 2 to 41 are
    // thus clear of it on the left, and rows 151 to 158 lie below it, so waveform pixels cannot
    // satisfy either check.
    EXPECT_TRUE(sHasDrawing(image, QRect(2, 2, 40, 148))) << "level-label column";
    EXPECT_TRUE(sHasDrawing(image, QRect(46, 151, 750, 8))) << "ruler";
}

TEST(MediaInfoPictureTests, TheGeneralPaneOfAnAsset)
{
    // A static initializer runs once in a process, so a repeated run of the test does not register
    // the families again.
    static bool sIsRegistered = (sRegisterMediaInfoFamilies(), true);
    (void) sIsRegistered;
    SPictureTest picture("media info");
    auto asset = sMakeMarkedAsset();
    asset->setString('FlFC', CString("Recorded at dawn"));
    SMediaInfoWindow shown(*asset, {});
    QWidget& window = shown.mWindow;
    MediaInfosViewController& controller = shown.mController;
    window.show();
    picture.render(window, "general pane");

    auto* popUp = window.findChild<PopUpButton*>(QStringLiteral("popUpButton"));
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(popUp->isVisibleTo(&window));
    EXPECT_EQ(popUp->text().toStdString(), "General");
    // The pop-up and the fields sit in different parent views, so their positions are compared
    // only after mapping to the window.
    QPoint popUpAt = popUp->mapTo(&window, QPoint(0, 0));
    for (const char* name : {"filenamesTextField", "durationTextField", "spotlightCommentsTextField"}) {
        // Searched for in the general pane alone, so a widget of the same name elsewhere in the
        // window is not picked up.
        auto* field = controller.getMediaInfoMediaAssetsView()->getGeneralPaneView()->findChild<QWidget*>(
                QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        EXPECT_TRUE(field->isVisibleTo(&window)) << name;
        QRect geometry(field->mapTo(&window, QPoint(0, 0)), field->size());
        EXPECT_GT(geometry.top(), popUpAt.y()) << name;
        EXPECT_TRUE(window.rect().contains(geometry)) << name;
    }
}

TEST(MediaInfoPictureTests, TheMetadataPaneOfAnAsset)
{
    // Start-up comes before the shared registry is asked for the family of 'TIT2'.
    CMediaStartUp::run();
    SPictureTest picture("media info");
    auto asset = sMakeMarkedAsset();
    asset->setString('TIT2', CString("Dawn chorus"));
    // The family is found through one of its items, and the checks below use its own name, so the
    // test does not spell that name out.
    const SMetadataFamily* tags = CQFMetadataRegistry::sGetShared()->getFamilyOfItem('TIT2');
    ASSERT_NE(tags, nullptr);
    SMediaInfoWindow shown(*asset, TPtrArray<const SMetadataFamily*>(tags));
    QWidget& window = shown.mWindow;
    MediaInfoMediaAssetsView& view = *shown.mController.getMediaInfoMediaAssetsView();
    // The last menu entry is the one family passed in above. Triggering its action switches the
    // pane without opening the menu, and this happens before the rendering so that the picture
    // shows the metadata.
    view.getPopUpButton()->getPopUpMenu().actions().back()->trigger();
    window.show();
    picture.render(window, "metadata pane");

    EXPECT_EQ(view.getPopUpButton()->text().toStdString(), tags->mName.getCString().getBytes());
    QFTableView* table = view.getMetadataPaneView()->getTableView();
    ASSERT_TRUE(table->isVisibleTo(&window));
    QRect geometry(table->mapTo(&window, QPoint(0, 0)), table->size());
    EXPECT_GT(geometry.top(), view.getPopUpButton()->mapTo(&window, QPoint(0, 0)).y());
    EXPECT_TRUE(window.rect().contains(geometry));
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              tags->mName.getCString().getBytes());
    // A column of width 0 would show nothing even though the table itself counts as visible.
    EXPECT_GT(table->horizontalHeader()->sectionSize(0), 0);
}
