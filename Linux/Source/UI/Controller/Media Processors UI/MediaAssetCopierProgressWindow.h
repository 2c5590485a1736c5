// The asset copier's progress sheet, fed by the search window from the copier's events: 'Cpy1' resets it and
// shows the start text, 'Cpy2' shows the file counts and bytes.

#pragma once

#include "JobProgressWindow.h"

class CEvent;

class MediaAssetCopierProgressWindow : public JobProgressWindow {
public:
    explicit MediaAssetCopierProgressWindow(QWidget* parent = nullptr);

    // A 'Cpy2' event: "statusMessageTextFormat" with the asset's number and the count (no phase), the names, and
    // both bars in bytes.
    void updateUIFromEvent(const CEvent& event);
    void copierDidPause() { didPause(); }
    void copierDidResume() { didResume(); }
};
