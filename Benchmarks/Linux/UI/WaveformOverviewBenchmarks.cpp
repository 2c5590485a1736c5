// The waveform overview of a 2-hour 48 kHz stereo track in a 2,000 by 120 view, painted offscreen: a redraw with 0
// and 200 markup items against a bare QPainter::drawImage of a bitmap of the same size (the floor of any redraw),
// and showing the track (the element and its bitmap made) with its first paint. The media-info general pane over
// 50,000 selected assets against the 450,000 getValueAsString calls of its nine items in a bare loop.

#include "BenchmarkSupport.h"
#include "UIBenchmarkApplication.h"

#include "CAudioData.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformBitmap.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CAudioWaveformOverview.h"
#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaFileMetadata.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItem.h"
#include "CQFMetadataRegistry.h"
#include "DrawContext.h"
#include "MediaInfosViewController.h"
#include "QFAudioWaveformOverviewView.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr Float32 kRate = 48000.0f;
constexpr int kWidth = 2000;
constexpr int kHeight = 120;

// The lambda fills the registry on the first call and later calls return the same one. It is held
// by a plain pointer and never deleted, so the pointer given to the view class stays valid to the
// end of the process.
CColorRegistry& sColors()
{
    static CColorRegistry* sRegistry = [] {
        auto* registry = new CColorRegistry;
        CColorSet& preset1 = registry->addFactoryColorSet('Pre1');
        CColorSet& preset2 = registry->addFactoryColorSet('Pre2');
        CColorSet& preset3 = registry->addFactoryColorSet('Pre3');
        CAudioWaveformChannelGUIElement::registerColors(registry, 1, preset1, preset2, preset3);
        QFAudioWaveformOverviewView::setColorRegistry(registry);
        return registry;
    }();
    return *sRegistry;
}

// A stereo track of that many seconds whose overview was stored from a 441 Hz tone, one second at a time.
std::unique_ptr<CAudioTrackMediaInfo> sMakeTrack(int64_t seconds)
{
    // One second of tone is built once and fed in again for each second of the track. 441 Hz makes
    // exactly 441 cycles in 48,000 frames, so the end of one pass meets the start of the next with
    // no jump. The buffer takes 384,000 bytes, where two hours of such samples would take about
    // 2.76 GB.
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setChannels(2);
    track->setSampleRate(kRate);
    // The multiplication is done in 64-bit integers: 7,200 s gives 345,600,000 samples.
    track->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, (UInt64) seconds * (UInt64) kRate, kRate);
    std::vector<Float32> second((size_t) kRate * 2);
    // Both channels get the same value, interleaved: frame 10 fills elements 20 and 21.
    for (size_t frame = 0; frame < (size_t) kRate; frame++)
        second[2 * frame] = second[2 * frame + 1] = 0.5f * (Float32) std::sin(2.0 * M_PI * 441.0 * frame / kRate);
    CAudioWaveformOverview overview(CDictionaryX(), CAudioWaveformOverview::kDefaultSamplesPerBlock);
    auto bytes = (UInt32) (second.size() * sizeof(Float32));
    for (int64_t i = 0; i < seconds; i++) {
        CAudioData block(second.data(), bytes, bytes, (UInt32) kRate, (UInt32) kRate);
        overview.addFloatSamples(block, 2);
    }
    overview.closeBlock();
    track->setWaveformOverview(overview);
    return track;
}

int64_t sSeconds()
{
    // Two hours, or 10 seconds in a smoke run.
    return CBenchmarkSupport::size(2 * 3600, 10);
}

CAudioTrackMediaInfo& sTrack()
{
    // The SOverview constructor and sBareDrawImage's setup both ask for the track before their
    // timed loops begin.
    return CBenchmarkSupport::lastMade<CAudioTrackMediaInfo>(sSeconds(), [] { return sMakeTrack(sSeconds()); });
}

// Markers, regions, loops and fades in turn, spread over the track, as many as asked in all.
void sAddItems(CMediaFileMetadata& metadata, int64_t count, UInt64 totalSamples)
{
    // A region, loop or fade lasts a thousandth of the track: 345,600 samples, or 7.2 s, of two
    // hours.
    CTimeInfo length(CTimeInfo::kFormatSamples, totalSamples / 1000, kRate);
    for (int64_t i = 0; i < count; i++) {
        // Dividing by count + 1 keeps items off both ends of the track. With 200 items in
        // 345,600,000 samples the step is 1,719,402, the first item is at that sample and the last
        // at 343,880,400, which leaves room for its length. With a count of 0 the loop does not
        // run.
        CTimeInfo at(CTimeInfo::kFormatSamples, totalSamples / (UInt64) (count + 1) * (UInt64) (i + 1), kRate);
        switch (i % 4) {
            case 0: {
                auto* marker = new CMarker;
                marker->mName = CString("Marker");
                marker->mTime = at;
                metadata.addMarker(marker);
                break;
            }
            case 1: {
                auto* region = new CRegion;
                region->mName = CString("Region");
                region->mStartTime = at;
                region->mDuration = length;
                metadata.addRegion(region);
                break;
            }
            case 2: {
                auto* loop = new CLoop;
                loop->mName = CString("Loop");
                loop->mStartTime = at;
                loop->mDuration = length;
                metadata.addLoop(loop);
                break;
            }
            default: {
                auto* fade = new CFade;
                // Fades come at i = 3, 7, 11 and so on, so i / 4 counts them and its parity
                // alternates the two types: 3 gives a linear fade in, 7 a logarithmic fade out.
                // 200 items hold 50 fades, 25 of each type.
                fade->mType = ((i / 4) % 2 == 0) ? CFade::kTypeLinearIn : CFade::kTypeLogarithmic1Out;
                fade->mStartTime = at;
                fade->mDuration = length;
                // Binary 11, a bit for each of the track's two channels.
                fade->mChannelBitmap = 3;
                metadata.addFade(fade);
                break;
            }
        }
    }
}

struct SOverview {
    explicit SOverview(int64_t items)
    {
        sColors();
        mView.resize(kWidth, kHeight);
        mView.setupWithAudioDisplaySettings(&mSettings, &mMetadata, 0.0);
        // In the two-hour track the window covers 10:00 to 11:00, a 120th of the whole, and the
        // play head stands outside it at 20:00.
        mSettings.mViewWindowStartTime = CTimeInfo(600.0f);
        mSettings.mViewWindowDuration = CTimeInfo(60.0f);
        mSettings.mPlayHeadCurrentTime = CTimeInfo(1200.0f);
        sAddItems(mMetadata, items, sTrack().getDuration().getSampleCount());
    }
    void paint()
    {
        // A new context for each paint, so its creation is part of the time, as the new picture is
        // in sBareDrawImage.
        PixelDrawContext context(kWidth, kHeight);
        mView.draw(context);
        benchmark::DoNotOptimize(context.getImage().constBits());
    }

    // The view is given pointers to the settings and the metadata. Both are declared before it, so
    // they are destroyed after it; keep this order.
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    QFAudioWaveformOverviewView mView;
};

void sOverviewRedraw(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SOverview overview(state.range(0));
    // Set once ahead of the loop, so that the loop times paint() alone; sShowTrackAndFirstPaint
    // sets the track in each pass instead.
    overview.mView.setAudioTrackMediaInfo(&sTrack());
    for (auto _ : state)
        overview.paint();
}
BENCHMARK(sOverviewRedraw)->ArgName("items")->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// The floor: a picture of the view's size with a bitmap of the element's size drawn into it.
void sBareDrawImage(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    // This gives 1,954 by 109 pixels. Drawn at (45, 1) below, the bitmap ends at x = 1,999 and y =
    // 110, inside the 2,000 by 120 picture.
    CAudioWaveformBitmap bitmap(TSize<SInt32>(kWidth - 2 - 44, kHeight - 2 - 9), CColor::mClear,
            CColor(CColor::kKindRGB, 0.0f, 0.0f, 0.52f, 1.0f), &sTrack());
    // The whole track goes into the bitmap's width, about 176,900 samples to a pixel column at two
    // hours.
    bitmap.setDisplaySamples(0, sTrack().getDuration().getSampleCount());
    // QImage wraps these pixels without copying them, so the bitmap must outlive it. The row
    // length is passed explicitly, as QImage would otherwise assume its own alignment.
    QImage pixels(static_cast<const uchar*>(bitmap.getPixelData().getBytePtr()), bitmap.getSize().mWidth,
                  bitmap.getSize().mHeight, (qsizetype) bitmap.getBytesPerRow(), QImage::Format_RGBA8888);
    for (auto _ : state) {
        QImage picture(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // The target rectangle has the image's own size, so nothing is scaled.
        painter.drawImage(QRectF(45.0, 1.0, pixels.width(), pixels.height()), pixels);
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(sBareDrawImage)->Unit(benchmark::kMillisecond);

void sShowTrackAndFirstPaint(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SOverview overview(0);
    for (auto _ : state) {
        overview.mView.setAudioTrackMediaInfo(&sTrack());
        overview.paint();
        state.PauseTiming();
        // Takes the track away outside the timed part, so that each pass starts from a view with
        // no track.
        overview.mView.setAudioTrackMediaInfo(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(sShowTrackAndFirstPaint)->Unit(benchmark::kMillisecond);

// The general pane's assets: each of one file with one track, comments alike.
struct SAssets {
    explicit SAssets(int64_t count)
    {
        // The comma expression makes the registration run once for the process, before the first
        // asset is made.
        static bool sIsRegistered = (sRegisterMediaInfoFamilies(), true);
        (void) sIsRegistered;
        for (int64_t i = 0; i < count; i++) {
            auto* asset = new CMediaAsset(nullptr);
            auto* file = new CFileMediaInfo(asset);
            asset->addFileMediaInfo(file);
            CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
            track->setSampleRate(kRate);
            track->setChannels(2);
            asset->setString('FlFC', CString("Recorded at dawn"));
            // mAssets owns the asset from here; mInfos lists the same pointer without owning it,
            // and is valid only as long as mAssets.
            mAssets.emplace_back(asset);
            mInfos.add(asset);
        }
    }

    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    TPtrArray<CMediaInfo*> mInfos;
};

int64_t sAssetCount()
{
    return CBenchmarkSupport::size(50000, 100);
}

SAssets& sSelectedAssets()
{
    return CBenchmarkSupport::lastMade<SAssets>(sAssetCount(), [] { return std::make_unique<SAssets>(sAssetCount()); });
}

void sGeneralPane(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    // Fetched before the shared registry is used, because making the assets also registers the
    // media-info families.
    SAssets& assets = sSelectedAssets();
    MediaInfosViewController controller;
    controller.setupWithQFMetadataRegistry(CQFMetadataRegistry::sGetShared(), {}, 0);
    for (auto _ : state)
        controller.setMediaInfos(assets.mInfos);
}
BENCHMARK(sGeneralPane)->Unit(benchmark::kMillisecond);

void sBareValueLoop(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SAssets& assets = sSelectedAssets();
    std::vector<const CMetadataItem*> items;
    // The items are looked up ahead of the loop, which then times the value calls alone. An ID
    // added here must be one the registry has an item for, as the loop calls through each pointer.
    for (UInt32 itemID : {'FlNm', 'FlTy', 'Dura', 'BtRt', 'FIda', 'FIrs', 'FlCD', 'FlMD', 'FlFC'})
        items.push_back(CQFMetadataRegistry::sGetShared()->getItem(itemID));
    for (auto _ : state)
        for (const CMetadataItem* item : items)
            for (const auto& asset : assets.mAssets)
                benchmark::DoNotOptimize(item->getValueAsString(*asset, false));
}
BENCHMARK(sBareValueLoop)->Unit(benchmark::kMillisecond);

} // namespace
