// What the media-info assets view keeps of each shown asset: the asset, its first file (the representative one)
// and that file's audio and video track counts, read again by reset() before each refresh.

#pragma once

#include "BasicTypes.h"

class CFileMediaInfo;
class CMediaAsset;

class MediaInfoMediaAssetsViewMediaAssetInfo {
public:
    // Not owned.
    explicit MediaInfoMediaAssetsViewMediaAssetInfo(CMediaAsset* mediaAsset);

    // Without a file: no representative file and no tracks.
    void reset();

    CMediaAsset* getMediaAsset() const { return mMediaAsset; }
    CFileMediaInfo* getRepresentativeFileMediaInfo() const { return mRepresentativeFileMediaInfo; }
    UInt32 getAudioTrackCount() const { return mAudioTrackCount; }
    UInt32 getVideoTrackCount() const { return mVideoTrackCount; }

private:
    CMediaAsset* mMediaAsset;
    CFileMediaInfo* mRepresentativeFileMediaInfo = nullptr;
    UInt32 mAudioTrackCount = 0;
    UInt32 mVideoTrackCount = 0;
};
