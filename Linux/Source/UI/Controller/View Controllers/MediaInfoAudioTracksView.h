// The media-info view of selected audio tracks: codec, bit depth, sample rate, channels, bit rate, duration, peak
// and RMS level.

#pragma once

#include "MediaInfoView.h"

class CAudioTrackMediaInfo;

class MediaInfoAudioTracksView : public MediaInfoTracksView {
public:
    explicit MediaInfoAudioTracksView(QWidget* parent = nullptr);

    // Every element is a CAudioTrackMediaInfo.
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos) override;

protected:
    TPtrArray<const CMetadataValueProvider*> getValueProviders() const override;

private:
    TPtrArray<CAudioTrackMediaInfo*> mAudioTrackMediaInfos;
};
