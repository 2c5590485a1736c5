// The editor's sheet for choosing two markers to select between. The markers are offered in time order (the
// markup's list itself unchanged; equal times keep their list order): the start pop-up lists all but the last,
// the end pop-up all but the first, so start item i stands for marker i and end item j for marker j + 1, and the
// pop-ups keep the end after the start. Its owner, the editor window, connects OK and Cancel, and sets the sheet
// up anew each time it shows it; the markup must outlive each use. Main thread only.

#pragma once

#include "QFWindow.h"

#include <vector>

class CAudioDisplaySettings;
class CMarker;
class CMediaFileMetadata;
class PopUpButton;
class QPushButton;

class SelectionSetBetweenMarkersSpecifiedWindow : public QFWindow {
public:
    explicit SelectionSetBetweenMarkersSpecifiedWindow(QWidget* parent = nullptr);

    void setupWithMediaFileMetadata(const CMediaFileMetadata& metadata, const CAudioDisplaySettings& settings);
    void startMarkerSelected();
    void endMarkerSelected();
    // Null for a pop-up without a selection (fewer than two markers).
    void getSelectedMarker1(const CMarker*& marker1, const CMarker*& marker2) const;

    PopUpButton* getStartMarkersPopUpButton() const { return mStartMarkersPopUpButton; }
    PopUpButton* getEndMarkersPopUpButton() const { return mEndMarkersPopUpButton; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    const CMarker* getMarker(int index) const;

    std::vector<const CMarker*> mMarkers;
    PopUpButton* mStartMarkersPopUpButton;
    PopUpButton* mEndMarkersPopUpButton;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
};
