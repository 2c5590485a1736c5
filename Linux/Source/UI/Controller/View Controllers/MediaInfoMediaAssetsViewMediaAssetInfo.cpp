/*
 * Caches an asset's first file and that file's track counts, so the panes work from one reading
 * until the next reset().
 */
#include "MediaInfoMediaAssetsViewMediaAssetInfo.h"

#include "CFileMediaInfo.h"
#include "CMediaAsset.h"

MediaInfoMediaAssetsViewMediaAssetInfo::MediaInfoMediaAssetsViewMediaAssetInfo(CMediaAsset* mediaAsset) :
        mMediaAsset(mediaAsset)
{
    reset();
}

void MediaInfoMediaAssetsViewMediaAssetInfo::reset()
{
    bool hasFile = mMediaAsset->getFileMediaInfoCount() != 0;
    mRepresentativeFileMediaInfo = hasFile ? mMediaAsset->getFileMediaInfoAtIndex(0) : nullptr;
    // A count of 0 without a file keeps index checks from reaching the null pointer.
    mAudioTrackCount = hasFile ? mRepresentativeFileMediaInfo->getAudioTrackMediaInfoCount() : 0;
    mVideoTrackCount = hasFile ? mRepresentativeFileMediaInfo->getVideoTrackMediaInfoCount() : 0;
}
