// The progress window every running job shows as a sheet on the window that started it: a message, the source
// (and, for jobs that write files, the destination) names, the current asset's bar and the overall bar, and Pause,
// Resume and Stop, whose actions go to the owning window controller. Between prompts the controller feeds it from
// the job's events; a prompt ends the sheet, the job's throttled show-sheet request begins it again.
// Main thread only.

#pragma once

#include "CString.h"
#include "JobControlButtons.h"
#include "QFWindow.h"

#include <functional>

class JobProgressBar;
class QLabel;
class QPushButton;

// One progress step as the window shows it: the asset bar always, the overall bar only when the job counts
// assets (a count of 0 leaves it as it was, indeterminate after resetUI).
struct SJobProgress {
    CString mMessage;
    CString mSourceNames;
    CString mDestinationNames;
    double mAssetMaximum = 0.0;
    double mAssetValue = 0.0;
    double mOverallMaximum = 0.0;
    double mOverallValue = 0.0;
    UInt32 mAssetCount = 0;
};

class JobProgressWindow : public QFWindow, public JobControlButtons {
public:
    // The button titles come from the strings table of the job's interface unit.
    JobProgressWindow(QWidget* parent, const char* stringsTable, bool hasDestinationField);

    // Texts empty, bars at 0, the overall bar indeterminate, the running state.
    void resetUI();
    void updateUIProgressMessage(const CString& message);
    void updateUIProgress(const SJobProgress& progress);


    // The handler's show-sheet: on the window unless it has a sheet already (a prompt, this window).
    void beginSheet(QWidget* window);
    // The handler's hide-sheet; nothing when the window is not up.
    void endSheet();

    QLabel* messageTextField() const { return mMessageTextField; }
    QLabel* sourceFilesTextField() const { return mSourceFilesTextField; }
    // Null without a destination field.
    QLabel* destinationFilesTextField() const { return mDestinationFilesTextField; }
    JobProgressBar* assetProgressIndicator() const { return mAssetProgressIndicator; }
    JobProgressBar* overallProgressIndicator() const { return mOverallProgressIndicator; }

private:
    QLabel* mMessageTextField;
    QLabel* mSourceFilesTextField;
    QLabel* mDestinationFilesTextField = nullptr;
    JobProgressBar* mAssetProgressIndicator;
    JobProgressBar* mOverallProgressIndicator;
};
