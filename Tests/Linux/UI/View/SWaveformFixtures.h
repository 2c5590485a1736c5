// What the waveform tests share: the waveform colours registered in a registry of their own (the overviews'
// registry too), and audio tracks of
// a sine with the overview a writer would have stored.

#pragma once

#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CAudioWaveformOverview.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaFileMetadata.h"
#include "QFAudioWaveformOverviewView.h"

#include <cmath>
#include <memory>
#include <vector>

struct SWaveformColors {
    SWaveformColors()
    {
        CColorSet& preset1 = mRegistry.addFactoryColorSet('Pre1');
        CColorSet& preset2 = mRegistry.addFactoryColorSet('Pre2');
        CColorSet& preset3 = mRegistry.addFactoryColorSet('Pre3');
        CAudioWaveformChannelGUIElement::registerColors(&mRegistry, 1, preset1, preset2, preset3);
        QFAudioWaveformOverviewView::setColorRegistry(&mRegistry);
    }
    ~SWaveformColors()
    {
        QFAudioWaveformOverviewView::setColorRegistry(nullptr);
        CAudioWaveformChannelGUIElement::forgetColorRegistry(&mRegistry);
    }
    SWaveformColors(const SWaveformColors&) = delete;
    SWaveformColors& operator=(const SWaveformColors&) = delete;

    CColorRegistry mRegistry;
};

// Interleaved frames of a 441 Hz sine at half scale, the same on every channel.
inline std::vector<Float32> sSineFrames(UInt64 frames, UInt16 channels, Float32 rate = 44100.0f)
{
    std::vector<Float32> samples((size_t) (frames * channels));
    for (UInt64 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++)
            samples[(size_t) (frame * channels + channel)] =
                    0.5f * (Float32) std::sin(2.0 * M_PI * 441.0 * (double) frame / rate);
    return samples;
}

// Gives the track that many frames at the rate, with the overview a writer would have stored from them.
inline void sFillWaveformTrack(CAudioTrackMediaInfo& track, UInt64 frames, UInt16 channels, Float32 rate = 44100.0f)
{
    track.setChannels(channels);
    track.setSampleRate(rate);
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, frames, rate);
    CAudioWaveformOverview overview(CDictionaryX(), CAudioWaveformOverview::kDefaultSamplesPerBlock);
    std::vector<Float32> samples = sSineFrames(frames, channels, (rate > 0.0f) ? rate : 44100.0f);
    auto bytes = (UInt32) (samples.size() * sizeof(Float32));
    if (frames > 0) {
        CAudioData block(samples.data(), bytes, bytes, (UInt32) frames, (UInt32) frames);
        overview.addFloatSamples(block, channels);
    }
    overview.closeBlock();
    track.setWaveformOverview(overview);
}

inline std::unique_ptr<CAudioTrackMediaInfo> sMakeWaveformTrack(UInt64 frames, UInt16 channels,
                                                                Float32 rate = 44100.0f)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    sFillWaveformTrack(*track, frames, channels, rate);
    return track;
}

// A file added to the asset, with one analysed audio track of that many frames at 44.1 kHz.
inline CAudioTrackMediaInfo* sAddWaveformFile(CMediaAsset& asset, UInt64 frames, UInt16 channels)
{
    auto* file = new CFileMediaInfo(&asset);
    asset.addFileMediaInfo(file);
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    sFillWaveformTrack(*track, frames, channels);
    return track;
}

inline CTimeInfo sSamples(UInt64 count, Float32 rate = 44100.0f)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, rate);
}
