// What the two importers' progress windows share: the fields of the row being imported (title labels tagged 101,
// 102, ... and value labels 201, 202, ..., the "tag" property), the count of assets processed, and Pause, Resume
// and Stop. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "QFWindow.h"

class CEvent;
class QLabel;
class QPushButton;

class ImporterProgressWindow : public QFWindow {
public:
    static constexpr int kLabelPairCount = 12;
    static constexpr int kFirstTitleTag = 101;
    static constexpr int kFirstValueTag = 201;

    // The tagged label of the content view, or none.
    QLabel* labelWithTag(int tag) const;
    QLabel* totalAssetsProcessedTextField() const { return mTotalAssetsProcessedTextField; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }
    QPushButton* stopButton() const { return mStopButton; }

    // The labels empty, the count 0, Pause shown and Resume hidden.
    void resetUI();
    // The row's titles and values (CArrayX of strings) and the count, from the event's parameters.
    void updateUIFromEvent(const CEvent& event);

    void pause();
    void resume();
    void stop();

protected:
    struct SParameters {
        OSType mTitles;
        OSType mValues;
        OSType mCount;
    };

    ImporterProgressWindow(const char* stringsTable, const SParameters& parameters, QWidget* parent);

    virtual void pauseJob() = 0;
    virtual void resumeJob() = 0;
    virtual void stopJob() = 0;

private:
    // Label tag + i shows text i of the array, or nothing past its end; up to the first missing tag.
    void fillLabels(int firstTag, const void* array);

    SParameters mParameters;
    QLabel* mTotalAssetsProcessedTextField;
    QPushButton* mPauseButton;
    QPushButton* mResumeButton;
    QPushButton* mStopButton;
};
