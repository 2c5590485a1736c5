/*
 * Shows the values of selected audio tracks by pairing item codes with text fields for the base
 * class, which gets the tracks back through getValueProviders.
 */
#include "MediaInfoAudioTracksView.h"

#include "CAudioTrackMediaInfo.h"

MediaInfoAudioTracksView::MediaInfoAudioTracksView(QWidget* parent) :
        MediaInfoTracksView(parent, "audioTrackTitle", "audioTracksTitle",
               {{'ACdc', "codecTypeTextField"}, {'ABts', "bitDepthTextField"}, {'ARte', "sampleRateTextField"},
                {'AChn', "channelsTextField"}, {'BtRt', "bitrateTextField"}, {'Dura', "durationTextField"},
                {'APek', "peakValueTextField"}, {'ARMS', "rmsValueTextField"}})
{
}

void MediaInfoAudioTracksView::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    // Emptied first, so a new selection replaces the old one instead of joining it.
    mAudioTrackMediaInfos.removeAll();
    // The cast is unchecked, so the caller must pass audio tracks.
    for (UInt32 i = 0; i < mediaInfos.getCount(); i++)
        mAudioTrackMediaInfos.add(static_cast<CAudioTrackMediaInfo*>(mediaInfos.getItemAt(i)));
}

TPtrArray<const CMetadataValueProvider*> MediaInfoAudioTracksView::getValueProviders() const
{
    return sGetValueProviders(mAudioTrackMediaInfos);
}
