// The trim plug-in's interface: three modes (the low four bits of the options), each enabling only its own
// controls: the times removed from the beginning and the end, the maximum time, or the automatic-trim controls.
// Times are shown and read in the settings window's time format. A change hands the whole settings copy to the
// plug-in; one in the automatic-trim controls does so without redrawing the rest. Settings the plug-in pushes
// (a preset) also refill the automatic-trim controls, so their next change does not bring back the old values.
// Main thread only.

#pragma once

#include "QFPluginUIViewController.h"

#include "AutoTrimSettingsUIHelper.h"
#include "CQFTrimAudioPlugin.h"

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
struct SPluginUIInfo;

class QFTrimAudioPluginUIViewController : public QFPluginUIViewController, public AutoTrimSettingsUIHelperListener {
public:
    static constexpr const char* kNibName = "QFTrimAudioPluginUI";

    QFTrimAudioPluginUIViewController();

    SError setupWithPlugin(CQFTrimAudioPlugin& plugin, SPluginUIInfo& info);
    void pluginSettingsDidUpdate();
    void updateUI();
    CQFTrimAudioPlugin& plugin() const { return *mPlugin; }

    // The controls' actions; any sender other than the first two radio buttons chooses the automatic trim.
    void radioButtonChanged(const QAbstractButton* sender);
    void stRemoveFromBeginningTextFieldChanged();
    void stRemoveFromEndTextFieldChanged();
    void ltmtMaximumTimeTextFieldChanged();
    void autoTrimSettingsUIHelperSettingsUIChanged(AutoTrimSettingsUIHelper& helper) override;

    const CQFTrimAudioPluginSettings& getPluginSettings() const { return mPluginSettings; }
    QAbstractButton* getSpecifiedTimesRadioButton() const { return mSpecifiedTimesRadioButton; }
    QLabel* getStRemoveFromBeginningTitleTextField() const { return mStRemoveFromBeginningTitleTextField; }
    QLineEdit* getStRemoveFromBeginningTextField() const { return mStRemoveFromBeginningTextField; }
    QLabel* getStRemoveFromEndTitleTextField() const { return mStRemoveFromEndTitleTextField; }
    QLineEdit* getStRemoveFromEndTextField() const { return mStRemoveFromEndTextField; }
    QAbstractButton* getLimitToMaximumTimeRadioButton() const { return mLimitToMaximumTimeRadioButton; }
    QLabel* getLtmtMaximumTimeTitleTextField() const { return mLtmtMaximumTimeTitleTextField; }
    QLineEdit* getLtmtMaximumTimeTextField() const { return mLtmtMaximumTimeTextField; }
    QAbstractButton* getAutoTrimRadioButton() const { return mAutoTrimRadioButton; }
    AutoTrimSettingsUIHelper& getAutoTrimSettingsUIHelper() { return mAutoTrimSettingsUIHelper; }

private:
    void buildView();
    QAbstractButton* addRadioButton(QGridLayout& grid, int row, const char* name, const char* titleKey);
    QLineEdit* addTimeField(QGridLayout& grid, int row, const char* name, const char* titleKey, QLabel*& title,
                            void (QFTrimAudioPluginUIViewController::*action)());
    void setupAutoTrimControls();
    void readTime(const QLineEdit& field, CTimeInfo& time);

    CQFTrimAudioPlugin* mPlugin = nullptr;
    CQFTrimAudioPluginSettings mPluginSettings;
    UInt32 mTimeInfoFlags = 0;
    // The setup's rate, for refilling the automatic-trim controls with pushed settings.
    Float32 mCurrentSampleRate = 0.0f;
    QAbstractButton* mSpecifiedTimesRadioButton = nullptr;
    QLabel* mStRemoveFromBeginningTitleTextField = nullptr;
    QLineEdit* mStRemoveFromBeginningTextField = nullptr;
    QLabel* mStRemoveFromEndTitleTextField = nullptr;
    QLineEdit* mStRemoveFromEndTextField = nullptr;
    QAbstractButton* mLimitToMaximumTimeRadioButton = nullptr;
    QLabel* mLtmtMaximumTimeTitleTextField = nullptr;
    QLineEdit* mLtmtMaximumTimeTextField = nullptr;
    QAbstractButton* mAutoTrimRadioButton = nullptr;
    AutoTrimSettingsUIHelper mAutoTrimSettingsUIHelper;
};
