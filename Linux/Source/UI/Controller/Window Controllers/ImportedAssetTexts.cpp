/*
 * Collects display texts from an asset's first file, with the audio and the video track handled
 * apart, so a file with sound alone still fills its audio strings.
 */
#include "ImportedAssetTexts.h"

#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaFileRegistry.h"
#include "CVideoTrackMediaInfo.h"

SImportedAssetTrackTexts::SImportedAssetTrackTexts(const CMediaAsset* asset)
{
    // The count is tested before index 0 is asked for; a null asset and one without files both end
    // as a null file.
    CFileMediaInfo* file = ((asset != nullptr) && (asset->getFileMediaInfoCount() > 0))
            ? asset->getFileMediaInfoAtIndex(0) : nullptr;
    if (file == nullptr)
        return;
    if (file->getAudioTrackMediaInfoCount() > 0) {
        CAudioTrackMediaInfo& audio = *file->getAudioTrackMediaInfoAtIndex(0);
        mAudioCodec = CAudioCodecRegistry::getDecoderNameForID(audio.getCodecTypeID());
        mAudioBitDepth = audio.getBitDepthAsString(false);
        mAudioSampleRate = audio.getSampleRateAsString(true);
        mAudioChannels = audio.getChannelsAsString(true);
    }
    if (file->getVideoTrackMediaInfoCount() > 0) {
        CVideoTrackMediaInfo& video = *file->getVideoTrackMediaInfoAtIndex(0);
        // A video codec's name is looked up by file type and codec ID together, while the audio
        // decoder's name needs its ID alone.
        mVideoCodec = CMediaFileRegistry::getVideoCodecNameForID(file->getFileTypeID(), video.getCodecTypeID());
        mVideoFrameSize = video.getFrameSizeAsString(false);
        mVideoFrameRate = video.getFrameRateAsString(true);
    }
}
