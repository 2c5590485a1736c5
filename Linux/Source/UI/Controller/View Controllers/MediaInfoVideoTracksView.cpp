/*
 * Feeds the shared tracks view with video tracks: it supplies the title keys and value fields,
 * keeps the selected tracks, and offers them as value providers when the base class refills its
 * labels.
 */
#include "MediaInfoVideoTracksView.h"

#include "CVideoTrackMediaInfo.h"

MediaInfoVideoTracksView::MediaInfoVideoTracksView(QWidget* parent) :
        MediaInfoTracksView(parent, "videoTrackTitle", "videoTracksTitle",
               {{'VCdc', "codecTypeTextField"}, {'VRte', "framerateTextField"}, {'VSze', "sizeTextField"},
                {'BtRt', "bitrateTextField"}, {'Dura', "durationTextField"}})
{
}

void MediaInfoVideoTracksView::setMediaInfos(const TPtrArray<CMediaInfo*>& mediaInfos)
{
    mVideoTrackMediaInfos.removeAll();
    // The unchecked downcast relies on the controller choosing this view only when every element's
    // type ID is 'CVMI'.
    for (UInt32 i = 0; i < mediaInfos.getCount(); i++)
        mVideoTrackMediaInfos.add(static_cast<CVideoTrackMediaInfo*>(mediaInfos.getItemAt(i)));
}

TPtrArray<const CMetadataValueProvider*> MediaInfoVideoTracksView::getValueProviders() const
{
    return sGetValueProviders(mVideoTrackMediaInfos);
}
