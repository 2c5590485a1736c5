// The settings procedures of the file types and codecs that have options of their own, and the interface their
// windows are reached through. A procedure builds its record from the file's (or the track's) settings data,
// lets the installed interface show the window when the mode asks for it, and always stores the record back in
// its current layout: mode 0 stores without a window, mode 1 is the processor's adjustment (codecs return at once,
// file types store), mode 2 shows the window. A window works on a copy: only OK changes the record. With no
// interface installed, mode 2 stores as after Cancel. Main thread.

#pragma once

#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "SMediaFormatSettingsUIInfo.h"

class CAIFFMediaFileSettings;
class CMP3MediaFileSettings;
class CMP4MediaFileSettings;
struct CAACLCAudioCodecEncodingSettings;
struct CFLACAudioCodecEncodingSettings;
struct CLAMEAudioCodecEncodingSettings;
struct CWAVEMediaFileSettings;
struct SVorbisAudioCodecSettings;

class CMediaFormatSettingsUIInterface {
public:
    virtual ~CMediaFormatSettingsUIInterface() = default;

    // Each runs its window modally over the record, filled from it, and on OK reads the window back into it;
    // true for OK.
    virtual bool runWAVESettings(CWAVEMediaFileSettings& settings, bool isBroadcast) = 0;
    virtual bool runAIFFSettings(CAIFFMediaFileSettings& settings) = 0;
    virtual bool runMP3Settings(CMP3MediaFileSettings& settings) = 0;
    // MPEG 4 Audio, FLAC, AU, Ogg and Sound Designer II: the type's one extension or a custom one.
    virtual bool runSingleExtensionSettings(CMP4MediaFileSettings& settings, UInt32 fileTypeID) = 0;
    virtual bool runAACSettings(CAACLCAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& track,
                                bool isLowDelay) = 0;
    virtual bool runFLACSettings(CFLACAudioCodecEncodingSettings& settings) = 0;
    virtual bool runVorbisSettings(SVorbisAudioCodecSettings& settings, const CAudioTrackMediaInfo& track) = 0;
    virtual bool runLAMESettings(CLAMEAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& track) = 0;
};

namespace MediaFormatSettingsUI {

// Not owned; null removes it.
void setInterface(CMediaFormatSettingsUIInterface* interface);
CMediaFormatSettingsUIInterface* getInterface();

// The window is wanted and there is an interface to show it.
bool shouldShowWindow(SInt32 mode);

// A codec's steps: nothing in mode 1; else the record read from the track's codec settings, the window over a
// copy when asked (kept on OK), and the record stored. read gives a record from data, write its data, and run
// shows the window: (interface, record, track) -> OK.
template <typename TRecord, typename TRead, typename TWrite, typename TRun>
void storeCodecSettings(SMediaFormatSettingsUIInfo* info, SInt32 mode, TRead read, TWrite write, TRun run)
{
    if (mode == SMediaFormatSettingsUIInfo::kModeBoundToFormat)
        return;
    CAudioTrackMediaInfo& track = *info->mAudioTrackMediaInfo;
    TRecord record = read(track.getCodecSettings());
    if (shouldShowWindow(mode)) {
        TRecord edited = record;
        if (run(*getInterface(), edited, static_cast<const CAudioTrackMediaInfo&>(track)))
            record = edited;
    }
    track.setCodecSettings(write(record));
}

} // namespace MediaFormatSettingsUI

// The file types' procedures, registered with their write records.
void sWAVEMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sBroadcastWAVEMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sAIFFMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sMP3MediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sMP4MediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sFLACMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sAUMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sOggMediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sSD2MediaFileSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);

// The codecs' procedures, set by their encoding-settings initialisers ('mp4a' and 'aacl' in the platform's core).
void sFLACAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sVorbisAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
void sLAMEAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);
