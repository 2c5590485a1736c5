// The window of a rapid-convert run from the start of its import to the end of processing: the processor's
// progress (message, source and destination names, the asset's and the run's bars, Pause, Resume and Stop), the
// name of the preset the run's settings match, and a details section, closed at first, that summarises the
// settings. Opening the details grows the window by kDetailsHeight, closing shrinks it back. Main thread only.

#pragma once

#include "MediaAssetProcessorProgressWindow.h"

#include <functional>

class CMediaAssetProcessSettings;
class QToolButton;

class AudioRapidConvertProcessProgressWindow : public MediaAssetProcessorProgressWindow {
public:
    static constexpr int kDetailsHeight = 240;

    explicit AudioRapidConvertProcessProgressWindow(QWidget* parent = nullptr);

    // Prepares the window for a run: the bars, the matched preset's name, the details closed and filled, the
    // running state.
    void setupWithMediaAssetProcessSettings(const CMediaAssetProcessSettings* settings);
    // The processor's start text.
    void updateProcessingMessage(const CString& message) { updateUIProgressMessage(message); }
    // Shows or hides the details, the window's height following by kDetailsHeight.
    void showDetails(bool isShown);

    // The disclosure triangle's new state (1 open), for the controller's processToggleDetails.
    void setToggleDetailsAction(std::function<void(int)> action) { mToggleDetailsAction = std::move(action); }

    QLabel* presetTextField() const { return mPresetTextField; }
    QToolButton* detailsDisclosureTriangle() const { return mDetailsDisclosureTriangle; }
    QWidget* detailsView() const { return mDetailsView; }
    QLabel* detailsDestinationTextField() const { return mDetailsTextFields[0]; }
    // The details fields in their order on the window: destination, folder structure, naming option, file-name
    // limit, open-with application, audio settings, normalizing, metadata, video settings, plug-in pipeline.
    static constexpr int kDetailsFieldCount = 10;
    QLabel* detailsTextFieldAt(int index) const { return mDetailsTextFields[index]; }

private:
    void buildDetails();

    QLabel* mPresetTextField;
    QToolButton* mDetailsDisclosureTriangle;
    QWidget* mDetailsView;
    QLabel* mDetailsTextFields[kDetailsFieldCount];
    std::function<void(int)> mToggleDetailsAction = [](int) {};
};
