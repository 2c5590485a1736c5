/*
 * Runs the media registrations behind one once-flag, so a thread that calls while another is still
 * registering waits until all of them have finished.
 */
#include "CMediaStartUp.h"

#include "CFLACStringMetadataItem.h"
#include "CMP4StringMetadataItem.h"
#include "CMediaFileRegistry.h"
#include "CVorbisCommentStringMetadataItem.h"
#include "ITunesMetadata.h"
#include "MetadataEquivalences.h"

#include <mutex>

void CMediaStartUp::run()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        CMediaFileRegistry::startUp();
        sRegisterMP4Metadata();
        sRegisterFLACMetadata();
        sRegisterVorbisCommentMetadata();
        sRegisterITunesMetadata();
        sRegisterMediaInfoMetadata();
    });
}
