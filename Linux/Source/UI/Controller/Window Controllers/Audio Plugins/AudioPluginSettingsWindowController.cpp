/*
 * Builds the plug-in settings window, begins and ends a plug-in's editing in it, and passes the
 * answer on. The window is built before awakeFromNib runs, which measures it and sets up its
 * transport. Both uses then enter through prepareForPlugin, which puts the plug-in into the
 * preview chain and sets mIsEditing, and leave through finishEditing, which undoes both. The modal
 * use returns the answer; the sheet use connects the buttons to the settingsComplete methods,
 * which end the editing before they call the listener. A handler on the container fits the window
 * to the plug-in's view.
 */
#include "AudioPluginSettingsWindowController.h"

#include "CAudioDisplaySettings.h"
#include "CAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CEditMediaFile.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "LocalizedFormat.h"
#include "NewAudioPluginSettingsPresetNameWindow.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "SelectAudioPluginSettingsPresetWindow.h"
#include "StringsTable.h"
#include "WidgetNames.h"
#include "WindowAdditions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPushButton>
#include <QShortcut>

using WidgetNames::named;

namespace {

// What the preview plays through: the player's own output format, so the other values are never read.
constexpr UInt32 kPluginCodecTypeID = 'AuPl';
constexpr UInt8 kPluginBitDepth = 254;
constexpr Float32 kPluginSampleRate = -30.0F;
constexpr UInt16 kPluginChannels = 0xFFFE;
constexpr Float32 kNoAssetsSampleRate = 44100.0F;
constexpr int kPlaybackSliderWidth = 100;

// fromUtf8 copies the bytes, so the result does not depend on the C string after the return.
QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

} // namespace

// The constructor leaves the widget pointers null, so a controller is usable only after both
// steps. The order is fixed: awakeFromNib dereferences the window, container, bypass box and
// transport that buildWindow creates.
std::unique_ptr<AudioPluginSettingsWindowController> AudioPluginSettingsWindowController::audioPluginSettingsWindowController()
{
    std::unique_ptr<AudioPluginSettingsWindowController> controller(new AudioPluginSettingsWindowController());
    controller->buildWindow();
    controller->awakeFromNib();
    return controller;
}

AudioPluginSettingsWindowController::AudioPluginSettingsWindowController() = default;

AudioPluginSettingsWindowController::~AudioPluginSettingsWindowController()
{
    // A window that went while editing (its editor window closed) gives the plug-in its old settings back.
    if (mIsEditing)
        finishEditing(false);
    // Null when the container went with its window. While it lives, its handler captures this
    // controller and has to be dropped first.
    if (mPluginContainerView != nullptr)
        mPluginContainerView->setFrameDidChangeHandler(nullptr);
    // The transport's listener is this controller, so it is cut off before the controller releases
    // its hold on the transport.
    mPlaybackControlsUIHelper->setListener(nullptr);
    mPlaybackControlsUIHelper->release();
    clearPresets();
    // As a sheet the window owns this controller and is going now; otherwise the window is this controller's.
    if (parent() == nullptr)
        delete mWindow;
}

void AudioPluginSettingsWindowController::buildWindow()
{
    mWindow = named(new QFWindow(), kUnit);
    mPluginContainerView = named(new PluginContainerView(mWindow), "pluginContainerView");
    // Without a size until a plug-in puts its view in, so that the window starts as the controls
    // alone.
    mPluginContainerView->resize(0, 0);
    mControlsView = named(new QWidget(mWindow), "controlsView");
    // Two rows, the presets and the buttons over the transport, so that a plug-in's view of a few hundred points
    // still shows every control whole.
    auto* rows = new QVBoxLayout(mControlsView);
    rows->setContentsMargins(12, 8, 12, 12);
    auto* presetsRow = new QHBoxLayout();
    auto* layout = new QHBoxLayout();
    rows->addLayout(presetsRow);
    rows->addLayout(layout);
    mPresetsPopUpButton = named(new PopUpButton(mControlsView), "presetsPopUpButton");
    presetsRow->addWidget(mPresetsPopUpButton);
    buildPresetsMenu();
    mBypassButton = named(new QCheckBox(getLocalizedString("bypassButtonTitle"), mControlsView), "bypassButton");
    // Qt emits clicked for the user's click but not for setChecked, so showing the plug-in's state
    // in prepareForPlugin does not write it back through bypass.
    QObject::connect(mBypassButton, &QCheckBox::clicked, this, [this] { bypass(); });
    presetsRow->addWidget(mBypassButton);
    presetsRow->addStretch(1);
    mCancelButton = named(new QPushButton(getLocalizedString("cancelButtonTitle"), mControlsView), "dialogCancelButton");
    mOKButton = named(new QPushButton(getLocalizedString("okButtonTitle"), mControlsView), "dialogOKButton");
    // An auto-default button can take over Return from the default one; with this off, OK stays
    // the default.
    mCancelButton->setAutoDefault(false);
    mOKButton->setDefault(true);
    presetsRow->addWidget(mCancelButton);
    presetsRow->addWidget(mOKButton);
    mPlaybackControlsUIHelper = PlaybackControlsUIHelper::buildControls(*mControlsView, *layout);
    // The transport fits the narrowest view the window takes whole.
    mControlsView->findChild<QWidget*>(QStringLiteral("playbackSliderView"))->setMinimumWidth(kPlaybackSliderWidth);
    // The window's own controls take no keyboard focus, so that Space is the transport's (a focused button would
    // take it as a click); the plug-in's view keeps its own. The keys go to the transport, Return, Enter and
    // Escape still reach the two buttons.
    for (QWidget* control : mControlsView->findChildren<QWidget*>())
        control->setFocusPolicy(Qt::NoFocus);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
    // click() does nothing while the button is disabled.
    for (QKeySequence key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        QObject::connect(new QShortcut(key, mWindow), &QShortcut::activated, mOKButton, &QPushButton::click);
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), mWindow), &QShortcut::activated, mCancelButton,
                     &QPushButton::click);
    mControlsView->adjustSize();
    mWindow->resize(mControlsView->size());
    layoutContents();
    mWindow->awakeFromNib();
    mPresetNameWindow = new NewAudioPluginSettingsPresetNameWindow(mWindow);
    mSelectPresetWindow = new SelectAudioPluginSettingsPresetWindow(mWindow);
}

void AudioPluginSettingsWindowController::awakeFromNib()
{
    // The height of the window without a plug-in view. pluginViewFrameDidChange adds the view's
    // height to it, so it is recorded before that handler is installed below.
    mOriginalWindowFrame = mWindow->geometry();
    mPluginContainerView->awakeFromNib();
    mBypassButton->setChecked(false);
    CAudioTrackMediaInfo* track = mMediaAssetProcessSettings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID(kPluginCodecTypeID);
    track->setBitDepth(kPluginBitDepth);
    track->setSampleRate(kPluginSampleRate);
    track->setChannels(kPluginChannels);
    mPlaybackControlsUIHelper->setListener(this);
    mPlaybackControlsUIHelper->setAllowLoopOne(false);
    mPlaybackControlsUIHelper->setUseSettingsOverride(true);
    // The same object whose chain prepareForPlugin and finishEditing change later; the transport
    // is given it once, here.
    mPlaybackControlsUIHelper->setMediaAssetProcessSettings(&mMediaAssetProcessSettings);
    mPlaybackControlsUIHelper->awakeFromNib();
    mPlaybackControlsUIHelper->setEnabled(true);
    mWindow->addKeyboardInputHandler(mPlaybackControlsUIHelper);
    mPluginContainerView->setFrameDidChangeHandler([this] { pluginViewFrameDidChange(); });
}

bool AudioPluginSettingsWindowController::showSettingsForPlugin(CAudioPlugin& plugin,
                                                                const CMediaAssetArray& mediaAssets)
{
    // The first asset alone sets the rate the plug-in is told, whatever the others have; an empty
    // array gives 44100.
    Float32 sampleRate = mediaAssets.isEmpty() ? kNoAssetsSampleRate : mediaAssets[0]->getAudioSampleRate(0);
    mWindow->setWindowTitle(sQString(LocalizedFormat::format(
            StringsTable::getLocalizedString(CString(kUnit), CString("windowTitleFormat")), {plugin.getName()})));
    // On an error the plug-in has already left the chain and mIsEditing is still false, so there
    // is nothing to finish.
    if (prepareForPlugin(plugin, sampleRate) != kNoError)
        return false;
    mPlaybackControlsUIHelper->setMediaAssets(mediaAssets);
    NSWindowControllerAdditions::setOKButton(*mWindow, *mOKButton);
    NSWindowControllerAdditions::setCancelButton(*mWindow, *mCancelButton);
    // Any code other than OK's counts as Cancel.
    bool isOK = NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(*mWindow) == kModalOKReturnCode;
    // This comes before the registry is saved, so the plug-in has been told to keep its settings
    // by then. It also clears mIsEditing, and the destructor does not end the editing again.
    finishEditing(isOK);
    if (isOK)
        CAudioPluginRegistry::saveAudioPluginInfos();
    return isOK;
}

SError AudioPluginSettingsWindowController::setupSettingsForPlugin(
        CAudioPlugin& plugin, CEditMediaFile& editMediaFile, CQuickTimeMovie* movie,
        AudioPluginSettingsWindowControllerListener& listener, void* userData)
{
    // Kept as a plain pointer and called when the editing ends, so the listener has to live at
    // least that long.
    mListener = &listener;
    mListenerUserData = userData;
    if (SError error = prepareForPlugin(plugin, editMediaFile.getSampleRate()); error != kNoError)
        return error;
    mPlaybackControlsUIHelper->setEditMediaFile(&editMediaFile, movie, nullptr, nullptr);
    // Connected here and not in buildWindow, because the modal use gets its answer from the modal
    // run instead.
    QObject::connect(mOKButton, &QPushButton::clicked, this, [this] { settingsCompleteContinue(); });
    QObject::connect(mCancelButton, &QPushButton::clicked, this, [this] { settingsCompleteCancel(); });
    // Escape and the close box are Cancel: the plug-in must get its old settings back.
    mWindow->setShouldCloseHandler([this] {
        settingsCompleteCancel();
        // The close is refused; ending the sheet is left to the listener, as the two listener
        // methods below do with done().
        return false;
    });
    return kNoError;
}

SError AudioPluginSettingsWindowController::prepareForPlugin(CAudioPlugin& plugin, Float32 sampleRate)
{
    mAudioPlugin = &plugin;
    CLogServices::logMessage(CString("Displaying settings for plugin ") + plugin.getName());
    mMediaAssetProcessSettings.mAudioPipeline.mArray.add(&plugin);
    mPluginUIInfo.mContainerView = mPluginContainerView.data();
    mPluginUIInfo.mCurrentSampleRate = sampleRate;
    mPluginUIInfo.mTimeInfoFlags =
            CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
    if (SError error = plugin.beginEditing(mPluginUIInfo); error != kNoError) {
        // Detached, not deleted: the chain does not own the plug-in. finishEditing lets it go in
        // the same way.
        mMediaAssetProcessSettings.mAudioPipeline.mArray.detach(&plugin);
        return error;
    }
    // Set once beginEditing has succeeded. From here one finishEditing is due; the sheet's two
    // answers and the destructor test this flag before they call it.
    mIsEditing = true;
    mBypassButton->setChecked(plugin.getBypass());
    updatePresets();
    return kNoError;
}

void AudioPluginSettingsWindowController::finishEditing(bool keepChanges)
{
    // Cleared first, so that a further answer arriving while the plug-in ends its editing is
    // ignored.
    mIsEditing = false;
    // The preview plays through the plug-in, so it stops before the plug-in ends its editing and
    // leaves the chain.
    mPlaybackControlsUIHelper->stop();
    // Read again from the guarded pointer: if the container went with the sheet's window, the
    // plug-in gets null and not the address stored when editing began.
    mPluginUIInfo.mContainerView = mPluginContainerView.data();
    mAudioPlugin->endEditing(mPluginUIInfo, keepChanges);
    mMediaAssetProcessSettings.mAudioPipeline.mArray.detach(mAudioPlugin);
}

void AudioPluginSettingsWindowController::settingsCompleteContinue()
{
    // Buttons, shortcuts and the close box can answer more than once. The first answer clears the
    // flag and the later ones stop here, so the listener hears a single ending.
    if (!mIsEditing)
        return;
    finishEditing(true);
    CAudioPluginRegistry::saveAudioPluginInfos();
    // Called last, with the registry saved: the listener may close the window that owns this
    // controller, and no member is touched afterwards.
    if (mListener != nullptr)
        mListener->audioPluginSettingsWindowControllerPluginSettingsDidComplete(*this, mListenerUserData);
}

void AudioPluginSettingsWindowController::settingsCompleteCancel()
{
    if (!mIsEditing)
        return;
    finishEditing(false);
    if (mListener != nullptr)
        mListener->audioPluginSettingsWindowControllerPluginSettingsDidCancel(*this, mListenerUserData);
}

void AudioPluginSettingsWindowController::audioPluginSettingsWindowControllerPluginSettingsDidComplete(
        AudioPluginSettingsWindowController& controller, void*)
{
    // Acts on the controller passed in, not on this one, so a controller can be the listener of
    // another or of itself.
    controller.getWindow().done(kSheetOKReturnCode);
}

void AudioPluginSettingsWindowController::audioPluginSettingsWindowControllerPluginSettingsDidCancel(
        AudioPluginSettingsWindowController& controller, void*)
{
    controller.getWindow().done(kSheetCancelReturnCode);
}

void AudioPluginSettingsWindowController::bypass()
{
    // Null until prepareForPlugin has run; the box then has nothing to switch.
    if (mAudioPlugin != nullptr)
        mAudioPlugin->setBypass(mBypassButton->isChecked());
}

void AudioPluginSettingsWindowController::pluginViewFrameDidChange()
{
    // The changes below must not call back.
    mPluginContainerView->setFrameDidChangeHandler(nullptr);
    QSize content = mPluginContainerView->size();
    QRect frame = mWindow->geometry();
    // Added to the original height and not to the present one, so that repeated changes do not
    // pile up. For example, an original height of 90 and a view of 400 by 300 give a window of 400
    // by 390.
    int height = mOriginalWindowFrame.height() + content.height();
    QRect newFrame(frame.x(), frame.y(), content.width(), height);
    mWindow->setGeometry(newFrame);
    // Reads the window's new size, so it follows setGeometry.
    layoutContents();
    mPluginContainerView->setFrameDidChangeHandler([this] { pluginViewFrameDidChange(); });
}

void AudioPluginSettingsWindowController::layoutContents()
{
    // The container at the top left, the controls below it across the window.
    mPluginContainerView->move(0, 0);
    int controlsHeight = mControlsView->sizeHint().height();
    // Placed from the bottom edge: in a window 390 high, controls 90 high begin at 300, right
    // under a container of that height.
    mControlsView->setGeometry(0, mWindow->height() - controlsHeight, mWindow->width(), controlsHeight);
}

QString AudioPluginSettingsWindowController::getLocalizedString(const char* key) const
{
    return sQString(StringsTable::getLocalizedString(CString(kUnit), CString(key)));
}
