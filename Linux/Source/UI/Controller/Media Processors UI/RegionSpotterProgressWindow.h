// The region spotter's progress sheet, fed by the owning controller from the spotter's events: 'RSp1' resets it
// and shows the start text, 'RSp2' shows the asset counts and samples.

#pragma once

#include "JobProgressWindow.h"

class CEvent;

class RegionSpotterProgressWindow : public JobProgressWindow {
public:
    explicit RegionSpotterProgressWindow(QWidget* parent = nullptr);

    void updateUIPreparingMessage(const CString& message) { updateUIProgressMessage(message); }
    // An 'RSp2' event: "progressWindowMessageFormat" with the asset's number and the count, the asset's file
    // names, and both bars in samples.
    void updateUIFromEvent(const CEvent& event);
    void regionSpotterDidPause() { didPause(); }
    void regionSpotterDidResume() { didResume(); }
};
