// The panel that shows the database reading, writing or analysing: a status text and a bar of the fraction done,
// both taken from the database's progress events. Main thread only.

#pragma once

#include "QFPanel.h"

class CEvent;
class QLabel;
class QProgressBar;

class DatabaseProgressPanel : public QFPanel {
public:
    // The bar's steps over the fraction 0 to 1.
    static constexpr int kProgressSteps = 1000;

    explicit DatabaseProgressPanel(const char* objectName);

    // 'StSt' becomes the text and 'Prg%' (sing) the bar's value; a parameter the event lacks leaves its part.
    void updateUIFromEvent(const CEvent& event);
    // Neither Escape nor the close box ends the panel: only the database's end event does, once its thread is done.
    void reject() override;

    QLabel* getInfoTextField() const { return mInfoTextField; }
    QProgressBar* getProgressIndicator() const { return mProgressIndicator; }

private:
    QLabel* mInfoTextField;
    QProgressBar* mProgressIndicator;
};
