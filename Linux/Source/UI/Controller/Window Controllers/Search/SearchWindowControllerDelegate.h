// What a search window asks of the application: to take files dropped on the window, and to open assets in the
// waveform editor. Without a delegate, drops are offered no operation and the editor command opens nothing.

#pragma once

#include <QList>
#include <QUrl>

class CMediaAssetArray;
class SearchWindowController;

class SearchWindowControllerDelegate {
public:
    virtual ~SearchWindowControllerDelegate() = default;

    // File URLs, possibly none.
    virtual void searchWindowControllerReceivedURLs(SearchWindowController& controller, const QList<QUrl>& urls) = 0;
    // True when editor windows were opened.
    virtual bool searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController& controller,
                                                                      const CMediaAssetArray& mediaAssets) = 0;
};
