// The editor's waveform view over a 2-hour 48 kHz stereo working file (written, and its overviews built, once per
// run), two strips of 1920 by 200 painted offscreen: full repaints at the whole file, 1 s and 28 points a sample
// with 0, 100 and 10,000 markers, against a bare QPainter::drawImage of two bitmaps of the strips' size; at 28
// points a sample a repaint near the end against one near the start; a scroller step at 1 s and a samplesChanged
// over 1 s at the whole file, each with its repaint; a mouse move over 10,000 markers and regions.

#include "BenchmarkSupport.h"
#include "MediaFileBenchmarkSupport.h"
#include "UIBenchmarkApplication.h"

#include "CAudioData.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CEditMediaFile.h"
#include "CFileMediaInfo.h"
#include "CMediaFileMetadata.h"
#include "QFAudioWaveformView.h"
#include "QFSplitView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr Float32 kRate = 48000.0f;
constexpr int kStripWidth = 1920;
constexpr int kStripHeight = 200;
constexpr UInt32 kBlockFrames = 65536;

void sColors()
{
    static bool sIsRegistered = [] {
        auto* registry = new CColorRegistry;
        CColorSet& preset1 = registry->addFactoryColorSet('Pre1');
        CColorSet& preset2 = registry->addFactoryColorSet('Pre2');
        CColorSet& preset3 = registry->addFactoryColorSet('Pre3');
        CAudioWaveformChannelGUIElement::registerColors(registry, 1, preset1, preset2, preset3);
        QFAudioWaveformView::setColorRegistry(registry);
        return true;
    }();
    (void) sIsRegistered;
}

int64_t sSeconds()
{
    return CBenchmarkSupport::size(2 * 3600, 10);
}

// A two-tone stereo working file of that many seconds.
std::unique_ptr<CEditMediaFile> sMakeFile(int64_t seconds)
{
    CMediaFileBenchmarkSupport::startUp("AudioWaveformViewBenchmarks.log");
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setChannels(2);
    track->setSampleRate(kRate);
    auto file = std::make_unique<CEditMediaFile>(info);
    std::vector<Float32> samples(kBlockFrames * 2);
    for (UInt32 frame = 0; frame < kBlockFrames; frame++) {
        samples[frame * 2] = 0.8f * std::sin((Float32) frame * 0.0571f);
        samples[frame * 2 + 1] = 0.6f * std::sin((Float32) frame * 0.0123f);
    }
    file->prepareForWrite();
    for (UInt64 left = (UInt64) seconds * (UInt64) kRate; left > 0;) {
        auto frames = (UInt32) std::min<UInt64>(left, kBlockFrames);
        auto bytes = (UInt32) (frames * 2 * sizeof(Float32));
        CAudioData block(samples.data(), bytes, bytes, frames, frames);
        file->writeAudioData(0, block);
        left -= frames;
    }
    file->insertWrittenSamples(0);
    return file;
}

// Made once and never destroyed: at exit the benchmarks' temporary folder is removed with it first, and its own
// removal would then log into a log whose calendar is already gone.
CEditMediaFile& sFile()
{
    static CEditMediaFile* sMade = sMakeFile(sSeconds()).release();
    return *sMade;
}

CTimeInfo sSamples(UInt64 count)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, kRate);
}

// Stores the window as the editor does.
struct SStoringDelegate : QFAudioWaveformViewDelegate {
    explicit SStoringDelegate(CAudioDisplaySettings& settings) : mSettings(settings) {}
    void audioWaveformViewViewWindowChanged(QFAudioWaveformView&, const CTimeInfo& start,
                                            const CTimeInfo& duration) override
    {
        mSettings.mViewWindowStartTime = start;
        mSettings.mViewWindowDuration = duration;
    }
    void audioWaveformViewSelectionChanged(QFAudioWaveformView&, const CTimeInfo&, const CTimeInfo&, UInt64,
                                           UInt16) override {}
    void audioWaveformViewMetaInfoChanged(QFAudioWaveformView&) override {}
    void audioWaveformViewMuteSoloChanged(QFAudioWaveformView&) override {}
    void audioWaveformViewFadeMoveStarted(QFAudioWaveformView&) override {}
    void audioWaveformViewFadeResizeStarted(QFAudioWaveformView&) override {}
    void audioWaveformViewLoopMoveStarted(QFAudioWaveformView&) override {}
    void audioWaveformViewLoopResizeStarted(QFAudioWaveformView&) override {}
    void audioWaveformViewMarkerMoveStarted(QFAudioWaveformView&) override {}
    void audioWaveformViewRegionMoveStarted(QFAudioWaveformView&) override {}
    void audioWaveformViewRegionResizeStarted(QFAudioWaveformView&) override {}
    void audioWaveformViewShowFadeProperties(QFAudioWaveformView&, CFade&) override {}
    void audioWaveformViewShowLoopProperties(QFAudioWaveformView&, CLoop&) override {}
    void audioWaveformViewShowMarkerProperties(QFAudioWaveformView&, CMarker&) override {}
    void audioWaveformViewShowRegionProperties(QFAudioWaveformView&, CRegion&) override {}
    void audioWaveformViewShowFadeContextualMenu(QFAudioWaveformView&, CFade&, const QPoint&) override {}
    void audioWaveformViewShowLoopContextualMenu(QFAudioWaveformView&, CLoop&, const QPoint&) override {}
    void audioWaveformViewShowMarkerContextualMenu(QFAudioWaveformView&, CMarker&, const QPoint&) override {}
    void audioWaveformViewShowRegionContextualMenu(QFAudioWaveformView&, CRegion&, const QPoint&) override {}

    CAudioDisplaySettings& mSettings;
};

// The view over the file, with markers (and as many regions when asked) spread over it.
struct SView {
    explicit SView(int64_t markers, bool regions = false)
    {
        sColors();
        UInt64 total = sFile().getDuration().getSampleCount();
        for (int64_t i = 0; i < markers; i++) {
            UInt64 at = total / (UInt64) (markers + 1) * (UInt64) (i + 1);
            auto* marker = new CMarker;
            marker->mName = CString("Marker");
            marker->mTime = sSamples(at);
            mMetadata.addMarker(marker);
            if (regions) {
                auto* region = new CRegion;
                region->mName = CString("Region");
                region->mStartTime = sSamples(at);
                region->mDuration = sSamples(total / 100000);
                mMetadata.addRegion(region);
            }
        }
        mSettings.mViewWindowStartTime = sSamples(0);
        mSettings.mViewWindowDuration = sSamples(total);
        mView.setupWithAudioDisplaySettings(&mSettings, &mMetadata);
        mView.setDelegate(&mDelegate);
        mView.resize(kStripWidth + 20, 2 * (kStripHeight + 2) + 8 + QFAudioWaveformView::kControlsHeight);
        mView.setEditMediaFile(&sFile());
        mView.getSplitView()->adjustSubviews();
    }
    void setWindow(UInt64 start, UInt64 duration)
    {
        mSettings.mViewWindowStartTime = sSamples(start);
        mSettings.mViewWindowDuration = sSamples(duration);
        mView.updateViewWindowChanged();
    }
    void paint()
    {
        QPixmap picture = mView.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }

    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    SStoringDelegate mDelegate{mSettings};
    QFAudioWaveformView mView;
};

// 0: the whole file, 1: 1 s, 2: 28 points a sample, at 0:00:01 (3: at 1:59:59).
void sSetZoom(SView& view, int64_t zoom)
{
    UInt64 total = sFile().getDuration().getSampleCount();
    UInt64 samples = (UInt64) std::ceil(kStripWidth / 28.0);
    switch (zoom) {
        case 0:
            view.setWindow(0, total);
            break;
        case 1:
            view.setWindow(total / 2, (UInt64) kRate);
            break;
        case 2:
            view.setWindow((UInt64) kRate, samples);
            break;
        default:
            view.setWindow(total - (UInt64) kRate, samples);
            break;
    }
}

void sViewRepaint(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SView view(state.range(1));
    sSetZoom(view, state.range(0));
    for (auto _ : state)
        view.paint();
}
BENCHMARK(sViewRepaint)->ArgNames({"zoom", "markers"})->ArgsProduct({{0, 1, 2, 3}, {0, 100, 10000}})
        ->Unit(benchmark::kMillisecond);

// The floor: two bitmaps of the strips' size drawn into a picture of the view's size.
void sBareStripsDrawImage(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    QImage strip(kStripWidth, kStripHeight, QImage::Format_RGBA8888);
    strip.fill(Qt::darkBlue);
    for (auto _ : state) {
        QImage picture(kStripWidth + 20, 2 * (kStripHeight + 2) + 8 + 19, QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.drawImage(QRectF(19.0, 1.0, kStripWidth, kStripHeight), strip);
        painter.drawImage(QRectF(19.0, kStripHeight + 11.0, kStripWidth, kStripHeight), strip);
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(sBareStripsDrawImage)->Unit(benchmark::kMillisecond);

void sScrollerStep(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SView view(0);
    sSetZoom(view, 1);
    view.setWindow(0, (UInt64) kRate);
    for (auto _ : state) {
        view.mView.getHorizontalScroller()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        view.paint();
    }
}
BENCHMARK(sScrollerStep)->Unit(benchmark::kMillisecond);

void sSamplesChanged(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SView view(0);
    CTimeInfo start = sSamples(sFile().getDuration().getSampleCount() / 2), duration = sSamples((UInt64) kRate);
    for (auto _ : state) {
        view.mView.updateSamplesChangedStartTime(&start, &duration);
        view.paint();
    }
}
BENCHMARK(sSamplesChanged)->Unit(benchmark::kMillisecond);

// Hit-testing and the cursor under the pointer, with 10,000 markers and as many regions shown.
void sMouseMove(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SView view(10000, true);
    QWidget& strip = *view.mView.getAudioWaveformViewChannelUIViews().front();
    int x = 100;
    for (auto _ : state) {
        x = (x < kStripWidth - 100) ? x + 7 : 100;
        QPointF at(x, 50);
        QMouseEvent event(QEvent::MouseMove, at, strip.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    }
}
BENCHMARK(sMouseMove)->Unit(benchmark::kMicrosecond);

} // namespace
