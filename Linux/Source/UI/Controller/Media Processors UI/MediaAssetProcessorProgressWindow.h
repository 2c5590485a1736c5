// The conversion job's progress sheet, fed by the owning controller from the processor's events: 'Pro1' resets it
// and shows the start text, 'Pro3' shows where the job stands.

#pragma once

#include "JobProgressWindow.h"

class CEvent;

class MediaAssetProcessorProgressWindow : public JobProgressWindow {
public:
    explicit MediaAssetProcessorProgressWindow(QWidget* parent = nullptr);

    // A 'Pro3' event: the message format ("statusMessageTextFormat") with the asset's number, the count and the phase text, the source
    // and destination names and both bars in seconds.
    void updateUIFromEvent(const CEvent& event);
    void processorDidPause() { didPause(); }
    void processorDidResume() { didResume(); }

protected:
    // A window of the processor's progress in another unit: its table's buttons and message format.
    MediaAssetProcessorProgressWindow(QWidget* parent, const char* stringsTable, const char* messageFormatKey);

private:
    const char* mStringsTable;
    const char* mMessageFormatKey;
};
