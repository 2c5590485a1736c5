// The insert-silence plug-in's interface: the duration of the silence, where it goes (the beginning, a start time
// or the end, the low four bits of the options) and the start time, which is enabled only for its location but
// always shows its value. Times are shown and read in the settings window's time format. Every change hands the
// whole settings copy to the plug-in. Main thread only.

#pragma once

#include "QFPluginUIViewController.h"

#include "CQFInsertSilenceAudioPlugin.h"
#include "RadioButtonGroup.h"

#include <QPointer>

class QAbstractButton;
class QLabel;
class QLineEdit;
struct SPluginUIInfo;

class QFInsertSilenceAudioPluginUIViewController : public QFPluginUIViewController {
public:
    static constexpr const char* kNibName = "QFInsertSilenceAudioPluginUI";

    QFInsertSilenceAudioPluginUIViewController();
    ~QFInsertSilenceAudioPluginUIViewController() override;

    SError setupWithPlugin(CQFInsertSilenceAudioPlugin& plugin, SPluginUIInfo& info);
    void pluginSettingsDidUpdate();
    void updateUI();
    CQFInsertSilenceAudioPlugin& plugin() const { return *mPlugin; }

    // The controls' actions.
    void durationTextFieldChanged();
    void startTextFieldChanged();
    void locationMatrixChanged();

    const CQFInsertSilenceAudioPluginSettings& getPluginSettings() const { return mPluginSettings; }
    QLineEdit* getDurationTextField() const { return mDurationTextField; }
    RadioButtonGroup& getLocationMatrix() { return mLocationMatrix; }
    QAbstractButton* getLocationButton(int row) const;
    QLabel* getStartTitleTextField() const { return mStartTitleTextField; }
    QLineEdit* getStartTextField() const { return mStartTextField; }

private:
    void buildView();
    void handSettingsToPlugin();

    CQFInsertSilenceAudioPlugin* mPlugin = nullptr;
    CQFInsertSilenceAudioPluginSettings mPluginSettings;
    UInt32 mTimeInfoFlags = 0;
    QLineEdit* mDurationTextField = nullptr;
    RadioButtonGroup mLocationMatrix;
    // Watched: the view may go before this controller, or stay in the container after it.
    QPointer<QAbstractButton> mLocationButtons[3];
    QLabel* mStartTitleTextField = nullptr;
    QLineEdit* mStartTextField = nullptr;
};
