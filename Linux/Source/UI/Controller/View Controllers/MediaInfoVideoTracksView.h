// The media-info view of selected video tracks: codec, frame rate, frame size, bit rate and duration.

#pragma once

#include "MediaInfoView.h"

class CVideoTrackMediaInfo;

class MediaInfoVideoTracksView : public MediaInfoTracksView {
public:
    explicit MediaInfoVideoTracksView(QWidget* parent = nullptr);

    // Every element is a CVideoTrackMediaInfo.
    void setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos) override;

protected:
    TPtrArray<const CMetadataValueProvider*> getValueProviders() const override;

private:
    TPtrArray<CVideoTrackMediaInfo*> mVideoTrackMediaInfos;
};
