/*
 * Checks a stored output format against the media file registry and overwrites it in place with
 * WAVE output when the registry offers no encoding for it.
 */
#include "SessionProcessSettings.h"

#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileRegistry.h"
#include "CWAVEMediaFileSettings.h"

void validateSessionOutputFormat(CMediaAssetProcessSettings& settings)
{
    CFileMediaInfo& format = settings.mFileMediaInfo;
    // Adding a missing track changes the settings even when the format then passes the check.
    CAudioTrackMediaInfo* track = (format.getAudioTrackMediaInfoCount() > 0) ?
            format.getAudioTrackMediaInfoAtIndex(0) : format.addAudioTrackMediaInfo();
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(format.getFileTypeID());
    // The null test comes first because the codec lookup dereferences the write information.
    if ((writeInfo != nullptr) &&
            (CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(*writeInfo, track->getCodecTypeID()) != nullptr))
        return;

    format.setFileTypeID('WAVE');
    format.setFileSettings(CWAVEMediaFileSettings().getData());
    track->setCodecTypeID('NONE');
    track->setCodecSettings(CData());
    track->setBitDepth(0);
    track->setSampleRate(0.0f);
    track->setChannels(0);
    track->setBigEndian(true);
}
