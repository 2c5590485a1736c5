/*
 * Runs the settings step of each file type and codec: it reads a record from the stored data, may
 * let a window edit it, and writes it back. The procedures at the end differ only in their record
 * type and in the window call they pass on; the shared steps are in sStoreFileSettings for file
 * types and in storeCodecSettings for codecs. They all reach the windows through one installed
 * interface pointer, which has to be set before a window can appear.
 */
#include "MediaFormatSettingsUI.h"

#include "CAIFFMediaFileSettings.h"
#include "CAUMediaFileSettings.h"
#include "CFLACAudioCodec.h"
#include "CFLACMediaFileSettings.h"
#include "CFileMediaInfo.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CMP3MediaFileSettings.h"
#include "CMP4MediaFileSettings.h"
#include "COggMediaFileSettings.h"
#include "CSD2MediaFileSettings.h"
#include "CVorbisAudioCodec.h"
#include "CWAVEMediaFileSettings.h"

namespace {

// Null until setInterface is called. Nothing locks it, so installing and using it belong on the
// same thread.
CMediaFormatSettingsUIInterface* sInterface = nullptr;

// A file type's steps: the record read from the file settings, the window over a copy when asked (kept on OK),
// and the record stored in its current layout.
template <typename TRecord, typename TRun> void sStoreFileSettings(SMediaFormatSettingsUIInfo* info, SInt32 mode, TRun run)
{
    // Dereferenced without a test: whoever calls a file type's procedure must supply the file's
    // media info, as the codec procedures need the track's.
    CFileMediaInfo& file = *info->mFileMediaInfo;
    TRecord record(file.getFileSettings());
    // This test also covers the interface being null, so the dereference below relies on it.
    if (MediaFormatSettingsUI::shouldShowWindow(mode)) {
        TRecord edited = record;
        if (run(*MediaFormatSettingsUI::getInterface(), edited))
            record = edited;
    }
    // Reached in every mode and also after Cancel, so data in an older layout is brought up to
    // date: a WAVE blob of version 3 goes back as version 5, with the same extension and ID3
    // choice.
    file.setFileSettings(record.getData());
}

// The window call takes a CMP4MediaFileSettings reference, so TRecord must be that class or
// convert to such a reference. The record keeps its own type here, and its own getData writes the
// result.
template <typename TRecord> void sStoreSingleExtensionSettings(SMediaFormatSettingsUIInfo* info, SInt32 mode,
                                                               UInt32 fileTypeID)
{
    sStoreFileSettings<TRecord>(info, mode, [fileTypeID](CMediaFormatSettingsUIInterface& ui, TRecord& record) {
        return ui.runSingleExtensionSettings(record, fileTypeID);
    });
}

// Both WAVE types share one record. The flag goes to the window alone, so without a window the two
// procedures store the same bytes.
void sStoreWAVESettings(SMediaFormatSettingsUIInfo* info, SInt32 mode, bool isBroadcast)
{
    sStoreFileSettings<CWAVEMediaFileSettings>(info, mode,
            [isBroadcast](CMediaFormatSettingsUIInterface& ui, CWAVEMediaFileSettings& record) {
                return ui.runWAVESettings(record, isBroadcast);
            });
}

} // namespace

void MediaFormatSettingsUI::setInterface(CMediaFormatSettingsUIInterface* interface)
{
    // The previous interface is dropped, not deleted; its owner must keep it alive until it is
    // replaced or removed here.
    sInterface = interface;
}

CMediaFormatSettingsUIInterface* MediaFormatSettingsUI::getInterface()
{
    return sInterface;
}

// When this is false the callers do not fail; they go on and store the record they read.
bool MediaFormatSettingsUI::shouldShowWindow(SInt32 mode)
{
    return (mode == SMediaFormatSettingsUIInfo::kModeShowWindow) && (sInterface != nullptr);
}

// File types

void sWAVEMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreWAVESettings(info, mode, false);
}

void sBroadcastWAVEMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreWAVESettings(info, mode, true);
}

void sAIFFMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreFileSettings<CAIFFMediaFileSettings>(info, mode,
            [](CMediaFormatSettingsUIInterface& ui, CAIFFMediaFileSettings& record) {
                return ui.runAIFFSettings(record);
            });
}

void sMP3MediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreFileSettings<CMP3MediaFileSettings>(info, mode,
            [](CMediaFormatSettingsUIInterface& ui, CMP3MediaFileSettings& record) { return ui.runMP3Settings(record); });
}

void sMP4MediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    // The type ID is how the shared window learns which file type it is editing, since the five
    // procedures from here on that use it make the same call.
    sStoreSingleExtensionSettings<CMP4MediaFileSettings>(info, mode, 'MP4 ');
}

void sFLACMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreSingleExtensionSettings<CFLACMediaFileSettings>(info, mode, 'FLAC');
}

void sAUMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreSingleExtensionSettings<CAUMediaFileSettings>(info, mode, '.snd');
}

void sOggMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreSingleExtensionSettings<COggMediaFileSettings>(info, mode, 'OGG ');
}

void sSD2MediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    sStoreSingleExtensionSettings<CSD2MediaFileSettings>(info, mode, 'Sd2f');
}

// Codecs

void sFLACAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    // The constructor is wrapped in a lambda because a constructor cannot be passed as a function.
    // The track is ignored, as the FLAC window does not take it.
    MediaFormatSettingsUI::storeCodecSettings<CFLACAudioCodecEncodingSettings>(
            info, mode, [](const CData& data) { return CFLACAudioCodecEncodingSettings(data); },
            sMakeFLACAudioCodecSettingsData,
            [](CMediaFormatSettingsUIInterface& ui, CFLACAudioCodecEncodingSettings& record,
               const CAudioTrackMediaInfo&) { return ui.runFLACSettings(record); });
}

// Reading and writing are passed as plain functions, since they already have the shape
// storeCodecSettings expects.
void sVorbisAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    MediaFormatSettingsUI::storeCodecSettings<SVorbisAudioCodecSettings>(
            info, mode, CVorbisAudioCodec::sGetSettings, CVorbisAudioCodec::sMakeSettingsData,
            [](CMediaFormatSettingsUIInterface& ui, SVorbisAudioCodecSettings& record,
               const CAudioTrackMediaInfo& track) { return ui.runVorbisSettings(record, track); });
}

void sLAMEAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    MediaFormatSettingsUI::storeCodecSettings<CLAMEAudioCodecEncodingSettings>(
            info, mode,
            [](const CData& data) {
                // The getter fills a record instead of returning one, so this adapter makes one
                // first; a field the getter does not set keeps its initial value.
                CLAMEAudioCodecEncodingSettings record;
                sGetLAMEAudioCodecEncodingSettings(record, data);
                return record;
            },
            sMakeLAMEAudioCodecSettingsData,
            [](CMediaFormatSettingsUIInterface& ui, CLAMEAudioCodecEncodingSettings& record,
               const CAudioTrackMediaInfo& track) { return ui.runLAMESettings(record, track); });
}
