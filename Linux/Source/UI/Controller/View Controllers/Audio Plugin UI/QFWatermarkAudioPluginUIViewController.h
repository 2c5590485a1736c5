// The watermark plug-in's interface, without channel rows: the sound (one of the five built-in sounds, or a file
// imported through an open panel on the interface's window), the interval as a time in the settings window's
// format, and the level on a slider, also shown in decibels. A file that cannot be read as audio is reported
// through the error log, and the previous sound is kept: the plug-in would otherwise mix nothing in under the
// file's name. Every change hands the whole settings copy, which the controller owns, to the plug-in; the
// corrections the plug-in makes (the shortest interval) show once its settings are read again. Main thread only.

#pragma once

#include "QFAudioPluginUIChannelViewListener.h"
#include "QFAudioPluginViewController.h"

#include "CQFWatermarkAudioPlugin.h"

#include <memory>
#include <string>

class PopUpButton;
class QAction;
class QLineEdit;
class ValueSlider;
struct SPluginUIInfo;

class QFWatermarkAudioPluginUIViewController : public QFAudioPluginViewController,
                                               public QFAudioPluginUIChannelViewListener {
public:
    static constexpr const char* kNibName = "QFWatermarkAudioPluginUI";

    QFWatermarkAudioPluginUIViewController();

    SError setupWithPlugin(CQFWatermarkAudioPlugin& plugin, SPluginUIInfo& info);
    void pluginSettingsDidUpdate();
    void updateUI() override;
    CQFWatermarkAudioPlugin& plugin() const { return *mPlugin; }

    // The controls' actions: a built-in sound's item holds the sound's index as its represented object.
    void selectBuiltInWatermark(const QAction& item);
    void importWatermark();
    void intervalChanged();
    void levelChanged();
    void qfAudioPluginUIChannelViewSettingChanged(QFAudioPluginUIChannelView& channelView) override;

    const CQFWatermarkAudioPluginSettings& getPluginSettings() const { return *mPluginSettings; }
    PopUpButton* getWatermarkPopUpButton() const { return mWatermarkPopUpButton; }
    QLineEdit* getIntervalTextField() const { return mIntervalTextField; }
    ValueSlider* getLevelSlider() const { return mLevelSlider; }
    QLineEdit* getLevelTextField() const { return mLevelTextField; }

protected:
    void settingsChanged() override;

private:
    void buildView();
    void addSoundItems();
    void watermarkChosen(const QAction& item);
    void importSoundFromFile(const std::string& path);
    void handSettingsToPlugin();

    CQFWatermarkAudioPlugin* mPlugin = nullptr;
    std::unique_ptr<CQFWatermarkAudioPluginSettings> mPluginSettings;
    UInt32 mTimeInfoFlags = 0;
    PopUpButton* mWatermarkPopUpButton = nullptr;
    QLineEdit* mIntervalTextField = nullptr;
    ValueSlider* mLevelSlider = nullptr;
    QLineEdit* mLevelTextField = nullptr;
};
