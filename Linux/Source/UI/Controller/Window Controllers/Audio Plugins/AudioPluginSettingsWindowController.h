// The window in which the settings of one plug-in are edited: the plug-in's own view in a container at the top,
// below it the preset menu, the bypass box, the preview's transport and OK and Cancel. The window takes the
// container's size, its top edge in place. Previews play through a private processing setting whose chain holds
// the plug-in, never owning it, exactly while the window edits it.
//
// Modal use (showSettingsForPlugin): OK ends with 0 and keeps the settings and saves the registry, Cancel (also
// Escape) ends with 1 and puts back the settings the plug-in had when editing began. Sheet use
// (setupSettingsForPlugin): the listener hears OK or Cancel once the plug-in has been told; the program's sheet
// ends with 1 for OK and 0 for Cancel. A plug-in whose editing cannot begin shows nothing.
//
// The preset menu keeps its four commands; below them the factory, application, user and computer presets, the
// user's and the computer's inside submenus named as their folders. The factory and file presets fetched for the
// menu are the window's until the next rebuild or its end. Preset files that cannot be written or removed are
// reported as errors. Main thread only.

#pragma once

#include "AudioPluginSettingsWindowControllerListener.h"
#include "CArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CPluginPreset.h"
#include "PlaybackControlsUIHelper.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "SPluginUIInfo.h"
#include "SelectAudioPluginSettingsPresetWindow.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class CAudioPlugin;
class CEditMediaFile;
class CMediaAssetArray;
class CQuickTimeMovie;
class NewAudioPluginSettingsPresetNameWindow;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QWidget;
template <typename T> class TArray;

class AudioPluginSettingsWindowController : public QObject,
                                            public PlaybackControlsUIHelperListener,
                                            public AudioPluginSettingsWindowControllerListener {
public:
    static constexpr const char* kUnit = "AudioPluginSettingsWindow";
    // The modal run's codes.
    static constexpr int kModalOKReturnCode = 0;
    static constexpr int kModalCancelReturnCode = 1;
    // The sheet's codes.
    static constexpr int kSheetOKReturnCode = 1;
    static constexpr int kSheetCancelReturnCode = 0;
    // The preset menu's fixed items, before every preset.
    enum : int { kPresetsTitleItem = 0, kNewPresetItem, kUpdatePresetItem, kRemovePresetItem, kFixedItemCount };

    // A new controller with its window built each time.
    static std::unique_ptr<AudioPluginSettingsWindowController> audioPluginSettingsWindowController();

    ~AudioPluginSettingsWindowController() override;

    // True after OK; false after Cancel or when the plug-in's editing could not begin (nothing shown then).
    bool showSettingsForPlugin(CAudioPlugin& plugin, const CMediaAssetArray& mediaAssets);
    // Ready to be shown as a sheet (0), or the error of beginning the editing. The listener is not owned.
    SError setupSettingsForPlugin(CAudioPlugin& plugin, CEditMediaFile& editMediaFile, CQuickTimeMovie* movie,
                                  AudioPluginSettingsWindowControllerListener& listener, void* userData);
    void settingsCompleteContinue();
    void settingsCompleteCancel();
    void bypass();
    void pluginViewFrameDidChange();

    // The preset menu.
    void updatePresets();
    void pluginPresetSelected(QAction& item);
    void createPreset();
    void updatePreset();
    void removePreset();

    QFWindow& getWindow() const { return *mWindow; }
    PluginContainerView* getPluginContainerView() const { return mPluginContainerView; }
    PopUpButton* getPresetsPopUpButton() const { return mPresetsPopUpButton; }
    QAction* getUpdatePresetMenuItem() const { return mUpdatePresetMenuItem; }
    QAction* getRemovePresetMenuItem() const { return mRemovePresetMenuItem; }
    QCheckBox* getBypassButton() const { return mBypassButton; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }
    QWidget* getControlsView() const { return mControlsView; }
    PlaybackControlsUIHelper* getPlaybackControlsUIHelper() const { return mPlaybackControlsUIHelper; }
    NewAudioPluginSettingsPresetNameWindow* getPresetNameWindow() const { return mPresetNameWindow; }
    SelectAudioPluginSettingsPresetWindow* getSelectPresetWindow() const { return mSelectPresetWindow; }
    const SPluginUIInfo& getPluginUIInfo() const { return mPluginUIInfo; }
    const CMediaAssetProcessSettings& getMediaAssetProcessSettings() const { return mMediaAssetProcessSettings; }
    const QRect& getOriginalWindowFrame() const { return mOriginalWindowFrame; }

    // The program's sheet use: ends this window's sheet with 1 or 0.
    void audioPluginSettingsWindowControllerPluginSettingsDidComplete(AudioPluginSettingsWindowController& controller,
                                                                      void* userData) override;
    void audioPluginSettingsWindowControllerPluginSettingsDidCancel(AudioPluginSettingsWindowController& controller,
                                                                    void* userData) override;

    // Nothing in this window.
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper&) override {}
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper&) override {}
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper&) override {}
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper&) override {}
    void playbackControlsUIHelperContinuingWithPhaseString(PlaybackControlsUIHelper&, const CString&, UInt32, UInt32,
                                                           const CString&, const CTimeInfo&, const CTimeInfo&,
                                                           const CTimeInfo&, const CTimeInfo&) override {}
    void playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper&, const CTimeInfo&) override {}
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper&) override {}
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper&) override {}
    void playbackControlsUIHelperPlaybackMediaAssetChangedTo(PlaybackControlsUIHelper&, CMediaAsset*) override {}

private:
    AudioPluginSettingsWindowController();

    void buildWindow();
    void buildPresetsMenu();
    void awakeFromNib();
    // The part of both uses before the window shows; the error of beginning the editing, nothing then kept.
    SError prepareForPlugin(CAudioPlugin& plugin, Float32 sampleRate);
    // Stops the preview, ends the editing and lets the plug-in leave the chain.
    void finishEditing(bool keepChanges);
    void layoutContents();
    QString getLocalizedString(const char* key) const;

    // The preset menu's parts.
    void addPresetSection(const QString& title, const TPtrArray<CPluginPreset*>& presets, bool inFolders);
    void addPluginPreset(CPluginPreset* preset, QMenu& menu, int firstItem, const TArray<CString>& folderNames,
                         UInt32 startIndex, bool addIndention);
    QAction* addPresetItem(QMenu& menu, const QString& title, CPluginPreset* preset);
    void clearPresets();
    void beginSelectPresetSheet(std::function<void()> confirmed);
    void removeSelectedPreset();

    AudioPluginSettingsWindowControllerListener* mListener = nullptr;
    CAudioPlugin* mAudioPlugin = nullptr;
    CMediaAssetProcessSettings mMediaAssetProcessSettings;
    QRect mOriginalWindowFrame;
    SPluginUIInfo mPluginUIInfo;
    TPtrArray<CPluginPreset*> mFactoryPresetsArray;
    TPtrArray<CPluginPreset*> mApplicationPresetsArray;
    TPtrArray<CPluginPreset*> mUserPresetsArray;
    TPtrArray<CPluginPreset*> mGlobalPresetsArray;
    // The factory and file presets of the menu as last built.
    std::vector<std::unique_ptr<CPluginPreset>> mFetchedPresets;
    void* mListenerUserData = nullptr;
    bool mIsEditing = false;
    QPointer<QFWindow> mWindow;
    QPointer<PluginContainerView> mPluginContainerView;
    QWidget* mControlsView = nullptr;
    // Watched: as a sheet the window goes with the editor, and its widgets before this controller.
    QPointer<PopUpButton> mPresetsPopUpButton;
    QAction* mUpdatePresetMenuItem = nullptr;
    QAction* mRemovePresetMenuItem = nullptr;
    QCheckBox* mBypassButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mOKButton = nullptr;
    PlaybackControlsUIHelper* mPlaybackControlsUIHelper = nullptr;
    NewAudioPluginSettingsPresetNameWindow* mPresetNameWindow = nullptr;
    QPointer<SelectAudioPluginSettingsPresetWindow> mSelectPresetWindow;
};
