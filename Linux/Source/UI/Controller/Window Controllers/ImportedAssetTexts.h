// What the import windows show of an asset's first file: its first audio and video tracks' codec, depth, rate,
// channels, frame size and frame rate, each empty where the file or the track is missing.

#pragma once

#include "CString.h"

class CMediaAsset;

struct SImportedAssetTrackTexts {
    explicit SImportedAssetTrackTexts(const CMediaAsset* asset);

    CString mAudioCodec;
    CString mAudioBitDepth;
    CString mAudioSampleRate;
    CString mAudioChannels;
    CString mVideoCodec;
    CString mVideoFrameSize;
    CString mVideoFrameRate;
};
