// What a convert window asks of the application: importing the files and folders the user chose or dropped into
// its session, and opening assets in the waveform editor.

#pragma once

#include <QUrl>

#include <vector>

class AudioConvertWindowController;
class CMediaAssetArray;

class AudioConvertWindowControllerDelegate {
public:
    virtual ~AudioConvertWindowControllerDelegate() = default;

    // Possibly none (a drop without files).
    virtual void audioConvertWindowControllerReceivedURLs(AudioConvertWindowController& controller,
                                                          const std::vector<QUrl>& urls) = 0;
    // True when editor windows were opened.
    virtual bool audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(AudioConvertWindowController& controller,
                                                                             const CMediaAssetArray& mediaAssets) = 0;
};
