/*
 * Shows a settings window for a file type or codec and copies the user's choices into the caller's
 * record when the user confirms. A call builds its window on the stack, hands it to one of the
 * sRun helpers together with the record, and returns true for OK and false otherwise. AAC follows
 * the same steps by hand, because its window takes the record and the track by pointer in setup()
 * and reads back without being given the record again. The calls are reached through
 * MediaFormatSettingsUI, so install() has to run before the first of them.
 */
#include "MediaFormatSettingsWindows.h"

#include "AudioCodecSettingsWindows.h"
#include "CAIFFMediaFileSettings.h"
#include "CMP3MediaFileSettings.h"
#include "CMP4MediaFileSettings.h"
#include "CWAVEMediaFileSettings.h"
#include "MediaFileSettingsWindow.h"
#include "WindowAdditions.h"

namespace {

bool sRunModal(QDialog& window)
{
    return NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(window) ==
            NSWindowControllerAdditions::kConfirmed;
}

// A window of the file types, filled from the record and read back into it on OK.
template <typename TWindow, typename TRecord> bool sRun(TWindow& window, TRecord& record)
{
    window.fill(record);
    // A result other than kConfirmed leaves before readBack(), so the values typed into the window
    // are dropped with it.
    if (!sRunModal(window))
        return false;
    window.readBack(record);
    return true;
}

// The same for a codec's window, which lists what suits the track.
template <typename TWindow, typename TRecord>
bool sRunWithTrack(TWindow& window, TRecord& record, const CAudioTrackMediaInfo& track)
{
    window.fill(record, track);
    if (!sRunModal(window))
        return false;
    window.readBack(record);
    return true;
}

} // namespace

void CMediaFormatSettingsWindows::install()
{
    // A function-local static is built on the first call and lasts until the program exits, so the
    // address handed over stays valid and a second install() passes the same object.
    static CMediaFormatSettingsWindows sWindows;
    MediaFormatSettingsUI::setInterface(&sWindows);
}

bool CMediaFormatSettingsWindows::runWAVESettings(CWAVEMediaFileSettings& settings, bool isBroadcast)
{
    WAVEMediaFileSettingsWindow window(isBroadcast);
    return sRun(window, settings);
}

bool CMediaFormatSettingsWindows::runAIFFSettings(CAIFFMediaFileSettings& settings)
{
    AIFFMediaFileSettingsWindow window;
    return sRun(window, settings);
}

bool CMediaFormatSettingsWindows::runMP3Settings(CMP3MediaFileSettings& settings)
{
    MP3MediaFileSettingsWindow window;
    return sRun(window, settings);
}

bool CMediaFormatSettingsWindows::runSingleExtensionSettings(CMP4MediaFileSettings& settings, UInt32 fileTypeID)
{
    SingleExtensionMediaFileSettingsWindow window(fileTypeID);
    return sRun(window, settings);
}

bool CMediaFormatSettingsWindows::runAACSettings(CAACLCAudioCodecEncodingSettings& settings,
                                                 const CAudioTrackMediaInfo& track, bool isLowDelay)
{
    AACAudioCodecSettingsWindow window(isLowDelay);
    // retrieveSettingsFromUI() takes no arguments, so the record and track given here must stay
    // alive until it returns.
    window.setup(&settings, &track);
    if (!sRunModal(window))
        return false;
    window.retrieveSettingsFromUI();
    return true;
}

bool CMediaFormatSettingsWindows::runFLACSettings(CFLACAudioCodecEncodingSettings& settings)
{
    FLACAudioCodecSettingsWindow window;
    return sRun(window, settings);
}

bool CMediaFormatSettingsWindows::runVorbisSettings(SVorbisAudioCodecSettings& settings,
                                                    const CAudioTrackMediaInfo& track)
{
    VorbisAudioCodecSettingsWindow window;
    return sRunWithTrack(window, settings, track);
}

bool CMediaFormatSettingsWindows::runLAMESettings(CLAMEAudioCodecEncodingSettings& settings,
                                                  const CAudioTrackMediaInfo& track)
{
    LAMEAudioCodecSettingsWindow window;
    return sRunWithTrack(window, settings, track);
}
