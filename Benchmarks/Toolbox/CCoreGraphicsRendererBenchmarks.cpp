// What the waveform editor redraws on every scroll: two channel bitmaps cleared, filled and stroked.

#include "CBitmap.h"
#include "CColor.h"
#include "CCoreGraphicsRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Both channels are redrawn in each iteration, and each gets a fresh renderer, so the reported
// milliseconds cover the pair and include the renderers' construction.
void sRedrawChannels(benchmark::State& state)
{
    const TSize<SInt32> size(2000, 200);
    std::vector<CBitmap> bitmaps(2, CBitmap(size, kPixelFormatRGBA8888));
    std::vector<TPoint<double>> points;
    // One point for each pixel column. The heights run from 100 - 90 = 10 to 100 + 90 = 190, so
    // the curve stays inside the 200 rows, with about 16 waves across the width.
    for (int i = 0; i < 2000; i++)
        points.emplace_back(i, 100.0 + 90.0 * std::sin(i * 0.05));
    CColor background(0, 0.1F, 0.1F, 0.2F, 1.0F);
    CColor wave(0, 0.3F, 0.9F, 0.4F, 1.0F);
    for (auto _ : state) {
        for (CBitmap& bitmap : bitmaps) {
            bitmap.clearPixels(TRect<SInt32>(0, 0, size.mWidth, size.mHeight));
            bitmap.setPixels(TRect<SInt32>(0, 0, size.mWidth, size.mHeight), background);
            CCoreGraphicsRenderer renderer(bitmap);
            renderer.setStrokeColor(wave);
            renderer.strokeLines(points.data(), (UInt32) points.size(), true, 1.0);
        }
        benchmark::DoNotOptimize(bitmaps[0].getPixelData().getBytePtr());
    }
}

} // namespace

BENCHMARK(sRedrawChannels)->Unit(benchmark::kMillisecond);
