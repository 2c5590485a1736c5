/*
 * Builds the audio editor's window around one CAudioEditSession and keeps its controls in step
 * with the session's display settings. The factory creates the controller and then has the window
 * built, which starts the load, lays out the rows and connects the waveform views, the playback
 * helper and the region spotter. User input changes the session first; the views, fields and
 * playback controls are then refreshed from it. Typed selections go through changeSelection, and
 * resetPlayback hands the current file, units and play head to the controls. The destructor cuts
 * the links between session, helper and views before any of them goes.
 */
#include "AudioEditWindowController.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CEditMediaFile.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CMediaFileMetadata.h"
#include "CRunLoop.h"
#include "FadeMenuItems.h"
#include "KeyMap.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "RegionSpotterUIController.h"
#include "StringsTable.h"
#include "installAudioEditActionUI.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

// The position defaults to NAN because 0 is a real coordinate, while a width or height of 0 can't
// be a real size. NAN is unequal even to itself, so it has to be tested with isnan, not with ==.
const SFloat32Pref AudioEditWindowController::kWindowXPref("editWindowX", NAN);
const SFloat32Pref AudioEditWindowController::kWindowYPref("editWindowY", NAN);
const SFloat32Pref AudioEditWindowController::kWindowWidthPref("editWindowWidth", 0.0F);
const SFloat32Pref AudioEditWindowController::kWindowHeightPref("editWindowHeight", 0.0F);

namespace {

constexpr double kOverviewExtraSpacingLeft = 18.0;
constexpr int kOverviewHeight = 72;
constexpr int kTextFieldWidth = 104;
constexpr Float32 kNotAnalysedLevel = -1.0F;

// Reads the bytes as UTF-8. applyTypedSelection converts back with toUtf8, so a text that went
// through a field unchanged compares equal to the session's string.
QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

template <typename T> T* sNamed(T* widget, const char* name)
{
    // Returns the widget so that creating, naming and storing it fit in one expression.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The platform's shortcut of a key equivalent with the old platform's modifier bits.
QKeySequence sKeySequence(const CString& keyEquivalent, UInt32 modifiers)
{
    int qtModifiers = 0;
    if ((modifiers & KeyMap::kCommandKeyMask) != 0)
        qtModifiers |= Qt::CTRL;
    if ((modifiers & KeyMap::kShiftKeyMask) != 0)
        qtModifiers |= Qt::SHIFT;
    if ((modifiers & KeyMap::kOptionKeyMask) != 0)
        qtModifiers |= Qt::ALT;
    if ((modifiers & KeyMap::kControlKeyMask) != 0)
        qtModifiers |= Qt::META;
    // The key string supplies only its key; the modifiers come from the mask. "E" with the command
    // and shift bits gives Ctrl+Shift+E. An empty key equivalent returns an empty sequence, which
    // means no shortcut, instead of one made of modifiers alone.
    QKeySequence key(sQString(keyEquivalent));
    return key.isEmpty() ? key : QKeySequence(key[0].key() | qtModifiers);
}

} // namespace

std::shared_ptr<AudioEditWindowController> AudioEditWindowController::audioEditWindowController(
        const QString& nibName, std::unique_ptr<CAudioEditSession> session, SError* outReadSessionFromFileError)
{
    SError error = kNoError;
    auto controller = SessionWindowController::create<AudioEditWindowController>(&error, nibName,
                                                                                 std::move(session));
    // Written on success too, so the caller's variable holds kNoError then and needs no value
    // beforehand.
    if (outReadSessionFromFileError != nullptr)
        *outReadSessionFromFileError = error;
    // Returning here destroys a controller whose window was not asked for by this function; the
    // destructor's null tests cover the views and helpers that buildWindow would have made.
    if (error != kNoError)
        return nullptr;

    // The session's actions report to the window from their first step on.
    controller->getWindow();
    return controller;
}

AudioEditWindowController::AudioEditWindowController(const QString& nibName,
                                                     std::unique_ptr<CAudioEditSession> session) :
        SessionWindowController(nibName, std::move(session), kWindowXPref, kWindowYPref, kWindowWidthPref,
                                kWindowHeightPref)
{
}

AudioEditWindowController::~AudioEditWindowController()
{
    // Nothing the session runs may reach this window or its sheets once they go.
    if (getAudioEditSession().getAudioEditActionContext()->mUIInfo == &mAudioEditActionUIInfo)
        getAudioEditSession().getAudioEditActionContext()->mUIInfo = nullptr;
    // Comes after the context has let go of the info and before the views lose their delegate and
    // file, so the sheets are gone before the parts they report to are taken down.
    releaseAudioEditActionUI(mAudioEditActionUIInfo);
    if (mAudioWaveformOverviewView != nullptr)
        mAudioWaveformOverviewView->setDelegate(nullptr);
    if (mAudioWaveformView != nullptr)
        mAudioWaveformView->setDelegate(nullptr);
    if (mRegionSpotterUIController != nullptr)
        mRegionSpotterUIController->setDelegate(nullptr);
    if (mPlaybackControlsUIHelper != nullptr) {
        mPlaybackControlsUIHelper->stop();
        // Its reader must be done with the session's file before the session goes.
        mPlaybackControlsUIHelper->setMediaAssets(CMediaAssetArray());
        mPlaybackControlsUIHelper->setListener(nullptr);
        // Last use of the helper: the raw pointer has been held since buildTransportStrip, and
        // this gives the hold up once the helper is stopped, emptied and without a listener.
        mPlaybackControlsUIHelper->release();
    }
    // The window goes after the session: its views keep nothing of it.
    if (mAudioWaveformOverviewView != nullptr)
        mAudioWaveformOverviewView->setEditMediaFile(nullptr);
    if (mAudioWaveformView != nullptr)
        mAudioWaveformView->setEditMediaFile(nullptr);
}

CAudioEditSession& AudioEditWindowController::getAudioEditSession() const
{
    // The cast holds because the constructor accepts nothing but a CAudioEditSession for the base
    // class to keep.
    return static_cast<CAudioEditSession&>(getSession());
}

CAudioDisplaySettings& AudioEditWindowController::getDisplaySettings() const
{
    return *getAudioEditSession().getAudioDisplaySettings();
}

CEditMediaFile* AudioEditWindowController::getEditMediaFile() const
{
    // Read from the action context at each call and not cached here, so callers see the current
    // file. It can be null, which resetPlayback tests for.
    return getAudioEditSession().getAudioEditActionContext()->mEditMediaFile;
}

CString AudioEditWindowController::localizedString(const char* key) const
{
    return StringsTable::get(kStringsTable).getString(CString(key));
}

bool AudioEditWindowController::doesPasteboardContainAudioEditData()
{
    // Tries a real paste into a throwaway action, so the session is not touched. Both steps must
    // succeed: the clipboard has to be readable as an edit and that edit has to have a format. The
    // rate and channel count are read merely to make the second test and are then dropped.
    CAudioEditAction reader;
    Float32 sampleRate = 0.0F;
    UInt16 channelCount = 0;
    return (reader.pasteFromClipboard() == kNoError) &&
            (reader.getEditInfoFormat(&sampleRate, &channelCount, nullptr, nullptr) == kNoError);
}

SInt32 AudioEditWindowController::sHorizontalUnitsForTag(int tag)
{
    // Tags count from 1 and units from 0, so tag 2 gives 1 and the last tag gives
    // kHorizontalUnitsCount - 1. Tag 1 and any tag out of range give 0, the first unit.
    return ((tag >= 2) && (tag <= kHorizontalUnitsCount)) ? (tag - 1) : 0;
}

SInt32 AudioEditWindowController::sVerticalUnitsForTag(int tag)
{
    switch (tag) {
        case 3:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
    }
}

CString AudioEditWindowController::sLevelString(Float32 level)
{
    // The exact float comparison works because the marker is assigned as a constant and not
    // computed: updateLevelTextFields starts with it, and a level left at -1 shows as "---".
    return (level == kNotAnalysedLevel) ? CString("---") : CAudioTrackMediaInfo::sGetLevelAsDecibelString(level, 1.0F);
}

// MARK: Layout

QFWindow* AudioEditWindowController::buildWindow()
{
    CAudioEditSession& session = getAudioEditSession();
    // Set before the load starts, so the load's action already finds the window's info in its
    // context. A session whose file does not exist skips the load and goes on to the layout.
    session.getAudioEditActionContext()->mUIInfo = &mAudioEditActionUIInfo;
    if (session.getFile().doesExist())
        session.startLoad();

    auto* window = new QFWindow(nullptr, Qt::Window);
    window->resize(980, 640);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(buildOverviewRow(*window));
    mAudioWaveformView = sNamed(new QFAudioWaveformView(window), "audioWaveformView");
    layout->addWidget(mAudioWaveformView, 1);
    layout->addWidget(buildTransportStrip(*window));
    layout->addWidget(buildFieldsRow(*window));
    layout->addWidget(buildTogglesRow(*window));
    buildContextualMenus(*window);
    buildSelectionSetBetweenMarkersSpecifiedWindow(*window);
    mRegionSpotterUIController = std::make_unique<RegionSpotterUIController>(window);
    mRegionSpotterUIController->setDelegate(this);

    // The info was handed to the context above; its window and view pointers can be filled in only
    // now, once the rows have created the views.
    mAudioEditActionUIInfo.mAudioEditWindowController = this;
    mAudioEditActionUIInfo.mAudioWaveformOverviewView = mAudioWaveformOverviewView;
    mAudioEditActionUIInfo.mAudioWaveformView = mAudioWaveformView;
    mRegionSpotterUIInfo.mWindow = window;

    // Lays the rows out now, since the next line measures them. What remains of the window's
    // height without the waveform view is the fixed part: with a window of 640 and a view of 400
    // it is 240. fitContentSize later adds the view's own minimum to it.
    layout->activate();
    mMinimumHeightBaseValue = window->height() - mAudioWaveformView->height();
    // Needs every row and the region spotter in place, as it fills the fields, the pop-ups, the
    // toggles and the spotter without testing for null.
    setupViews();

    // Keys reach the window's handlers, not a field, once the window is up.
    QTimer::singleShot(0, window, [window] { window->setFocus(); });
    window->addKeyboardInputHandler(mPlaybackControlsUIHelper);
    window->addKeyboardInputHandler(this);
    window->awakeFromNib();
    // Takes the window as an argument, so it can be called here with the window still being built;
    // updateWindowContentSize passes the finished one.
    fitContentSize(*window);
    buildMakeFadeMenuItems(*window);
    buildApplyPluginMenuItems(*window);
    buildEditorMenus(*window);
    installSpottingMenus();
    return window;
}

QWidget* AudioEditWindowController::buildOverviewRow(QWidget& parent)
{
    auto* row = sNamed(new QWidget(&parent), "overviewRow");
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The editor never previews a movie: its title stays hidden.
    mVideoTrackTitleTextField = sNamed(new QLabel(row), "videoTrackTitleTextField");
    mVideoTrackTitleTextField->hide();
    layout->addWidget(mVideoTrackTitleTextField);
    mAudioWaveformOverviewView = sNamed(new QFAudioWaveformOverviewView(row), "audioWaveformOverviewView");
    mAudioWaveformOverviewView->setFixedHeight(kOverviewHeight);
    layout->addWidget(mAudioWaveformOverviewView);
    return row;
}

QWidget* AudioEditWindowController::buildTransportStrip(QWidget& parent)
{
    auto* strip = sNamed(new QWidget(&parent), "transportStrip");
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The helper puts its own controls into the strip's layout. The destructor releases it, so
    // this pointer must not be replaced without a release.
    mPlaybackControlsUIHelper = PlaybackControlsUIHelper::buildControls(*strip, *layout);
    mMovieView = sNamed(new QWidget(strip), "movieView");
    // Stays in the strip as the helper's movie view although it starts hidden; its visibility is
    // also what saveAndReturnSuccess passes on to the save.
    mMovieView->hide();

    // The movie view and the listener are in place before awakeFromNib, so whatever it does can
    // already use them.
    mPlaybackControlsUIHelper->setMovieView(mMovieView);
    mPlaybackControlsUIHelper->setListener(this);
    mPlaybackControlsUIHelper->awakeFromNib();
    return strip;
}

QLineEdit* AudioEditWindowController::buildTextField(QWidget& parent, const char* name, bool editable)
{
    auto* field = sNamed(new QLineEdit(&parent), name);
    // Read-only fields can still be selected and copied from, which a disabled field would not
    // allow.
    field->setReadOnly(!editable);
    field->setFixedWidth(kTextFieldWidth);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QWidget* AudioEditWindowController::buildFieldsRow(QWidget& parent)
{
    auto* row = sNamed(new QWidget(&parent), "fieldsRow");
    // Each field under its label: seven of them fit the narrowest window.
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(1);
    // Holds the address of the member pointer, not its value, because the members are not assigned
    // until the loop below creates the fields.
    struct SField {
        QLineEdit** mField;
        const char* mName;
        const char* mLabelKey;
        bool mEditable;
    };
    const SField fields[] = {
            {&mDurationTextField, "durationTextField", "durationLabel", false},
            {&mSampleRateTextField, "sampleRateTextField", "sampleRateLabel", false},
            {&mSelectionStartTextField, "selectionStartTextField", "selectionStartLabel", true},
            {&mSelectionEndTextField, "selectionEndTextField", "selectionEndLabel", true},
            {&mSelectionDurationTextField, "selectionDurationTextField", "selectionDurationLabel", true},
            {&mPeakTextField, "peakTextField", "peakLabel", false},
            {&mRMSTextField, "rmsTextField", "rmsLabel", false},
    };
    int column = 0;
    for (const SField& field : fields) {
        layout->addWidget(new QLabel(sQString(localizedString(field.mLabelKey)), row), 0, column);
        *field.mField = buildTextField(*row, field.mName, field.mEditable);
        layout->addWidget(*field.mField, 1, column++);
    }
    // After the loop, column is one past the last field. That empty column takes the spare width,
    // so the fields stay together at the left.
    layout->setColumnStretch(column, 1);

    // Has to come after the loop: this table copies the member pointers, which would still be
    // unset before it.
    const std::pair<QLineEdit*, void (AudioEditWindowController::*)()> actions[] = {
            {mSelectionStartTextField, &AudioEditWindowController::selectionStartChanged},
            {mSelectionEndTextField, &AudioEditWindowController::selectionEndChanged},
            {mSelectionDurationTextField, &AudioEditWindowController::selectionDurationChanged},
    };
    for (const auto& [field, action] : actions) {
        // The field is the context object, so the connection ends with it. editingFinished comes
        // on Return and also on losing the focus, which is why applyTypedSelection ignores an
        // unchanged text.
        QObject::connect(field, &QLineEdit::editingFinished, field, [this, action] { (this->*action)(); });
        // Return gives the keyboard back to the window on the next pass, so that the arrow keys edit again.
        QObject::connect(field, &QLineEdit::returnPressed, field, [this] {
            QFWindow* window = &getWindow();
            QTimer::singleShot(0, window, [window] { window->setFocus(); });
        });
    }
    return row;
}

PopUpButton* AudioEditWindowController::buildUnitsPopUpButton(QWidget& parent, const char* name,
        const char* titleKey, const char* itemsKey, int count, void (AudioEditWindowController::*select)(QAction&))
{
    auto* button = sNamed(new PopUpButton(&parent), name);
    // Index 0 is the title item; the unit items follow it, tagged from 1.
    QAction* titleItem = button->getPopUpMenu().addAction(sQString(localizedString(titleKey)));
    titleItem->setVisible(false);
    QStringList titles = sQString(localizedString(itemsKey)).split(QLatin1Char('|'));
    // With the hidden title at index 0, an item's index in the menu equals its tag, which
    // reflectDisplaySettings relies on. If the localized list is too short, the number stands in:
    // "a|b" with a count of 3 gives the items "a", "b" and "3".
    for (int tag = 1; tag <= count; tag++) {
        QString title = (tag <= titles.size()) ? titles.at(tag - 1) : QString::number(tag);
        QAction* item = NSPopUpButtonAdditions::addEnabledItemWithTitle(*button, title,
                [this, select](QAction& chosen) { (this->*select)(chosen); }, QString::fromLatin1(name),
                QKeySequence());
        item->setCheckable(true);
        NSMenuItemAdditions::setTag(*item, tag);
    }
    return button;
}

QPushButton* AudioEditWindowController::buildToggle(QWidget& parent, const char* name, const char* titleKey,
                                                    void (AudioEditWindowController::*toggle)())
{
    auto* button = sNamed(new QPushButton(sQString(localizedString(titleKey)), &parent), name);
    button->setCheckable(true);
    // As wide as its title: the style's wider dialog buttons would not fit six in the narrowest window.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 20);
    // Uses clicked, not toggled: setChecked emits toggled but not clicked, so reflectToggleStates
    // can set the buttons without flipping the session's settings again. A click flips the button
    // and the session separately, so the two must start out equal.
    QObject::connect(button, &QPushButton::clicked, button, [this, toggle] { (this->*toggle)(); });
    return button;
}

QWidget* AudioEditWindowController::buildTogglesRow(QWidget& parent)
{
    auto* row = sNamed(new QWidget(&parent), "togglesRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    mHorizontalUnitsPopUpButton = buildUnitsPopUpButton(*row, "horizontalUnitsPopUpButton",
            "horizontalUnitsTitle", "horizontalUnitsItems", kHorizontalUnitsCount,
            &AudioEditWindowController::selectHorizontalUnits);
    mVerticalUnitsPopUpButton = buildUnitsPopUpButton(*row, "verticalUnitsPopUpButton", "verticalUnitsTitle",
            "verticalUnitsItems", kVerticalUnitsCount, &AudioEditWindowController::selectVerticalUnits);
    layout->addWidget(mHorizontalUnitsPopUpButton);
    layout->addWidget(mVerticalUnitsPopUpButton);
    layout->addStretch(1);
    mFadesButton = buildToggle(*row, "fadesButton", "fadesButtonTitle", &AudioEditWindowController::toggleShowFades);
    mLoopsButton = buildToggle(*row, "loopsButton", "loopsButtonTitle", &AudioEditWindowController::toggleShowLoops);
    mMarkersButton = buildToggle(*row, "markersButton", "markersButtonTitle",
                                 &AudioEditWindowController::toggleShowMarkers);
    mRegionsButton = buildToggle(*row, "regionsButton", "regionsButtonTitle",
                                 &AudioEditWindowController::toggleShowRegions);
    mSnapToGridButton = buildToggle(*row, "snapToGridButton", "snapToGridButtonTitle",
                                    &AudioEditWindowController::toggleSnapToGrid);
    mSnapToZeroCrossingButton = buildToggle(*row, "snapToZeroCrossingButton", "snapToZeroCrossingButtonTitle",
                                            &AudioEditWindowController::toggleSnapToZeroCrossing);
    for (QPushButton* button : {mFadesButton, mLoopsButton, mMarkersButton, mRegionsButton, mSnapToGridButton,
                                mSnapToZeroCrossingButton})
        layout->addWidget(button);
    return row;
}

void AudioEditWindowController::buildMakeFadeMenuItems(QWidget& parent)
{
    // One item for each fade the metadata class knows. The fade's type is translated into a menu
    // tag, kept in the item's data, and into a shortcut. The window is the parent and so deletes
    // the items; the list just refers to them.
    for (UInt32 index = 0; index < CMediaFileMetadata::sGetFadeInfoCount(); index++) {
        UInt32 type = 0;
        CString name;
        CMediaFileMetadata::getFadeInfoAtIndex(index, nullptr, &type, &name, nullptr);
        UInt32 tag = 0;
        CString keyEquivalent;
        UInt32 modifiers = 0;
        sGetFadeMenuItemInfo(type, &tag, &keyEquivalent, &modifiers);
        auto* item = new QAction(sQString(name), &parent);
        item->setShortcut(sKeySequence(keyEquivalent, modifiers));
        item->setData(QVariant((uint) tag));
        mMakeFadeMenuItems.push_back(item);
    }
}

void AudioEditWindowController::buildApplyPluginMenuItems(QWidget& parent)
{
    for (UInt32 familyIndex = 0; familyIndex < CAudioPluginRegistry::getAudioPluginFamilyCount(); familyIndex++) {
        UInt32 family = CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(familyIndex);
        auto* item = new QAction(sQString(CAudioPluginRegistry::getAudioPluginFamilyNameAtIndex(familyIndex)),
                                 &parent);
        // setMenu does not take the submenu over, so it gets the window as its parent to be
        // deleted with it.
        auto* submenu = new QMenu(QString(), &parent);
        item->setMenu(submenu);
        for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginInfoCount(family); index++) {
            CString name;
            CAudioPluginRegistry::getAudioPluginInfoAtIndex(family, index, &name, nullptr);
            QAction* pluginItem = submenu->addAction(sQString(name));
            // Packs both numbers into one value: the family in the upper 32 bits, the index in the
            // lower. Family 2 with index 3 gives 8589934595, and shifting right by 32 gives 2
            // again. The family is widened before the shift, as shifting a 32-bit value by 32 is
            // undefined.
            pluginItem->setData(QVariant((qulonglong) (((UInt64) family << 32) | index)));
        }
        mApplyPluginMenuItems.push_back(item);
    }
}

void AudioEditWindowController::setupViews()
{
    CAudioEditSession& session = getAudioEditSession();
    CAudioDisplaySettings& settings = getDisplaySettings();
    CEditMediaFile* file = getEditMediaFile();

    mAudioWaveformOverviewView->setupWithAudioDisplaySettings(&settings, session.getMediaFileMetadata(),
                                                              kOverviewExtraSpacingLeft);
    mAudioWaveformOverviewView->setDelegate(this);
    mAudioWaveformView->setupWithAudioDisplaySettings(&settings, session.getMediaFileMetadata());
    mAudioWaveformView->setDelegate(this);
    // Follows the setup calls, so the views already have their display settings and metadata when
    // they get the file.
    setEditMediaFileInViews(file);
    reflectDisplaySettings(settings);

    mPlaybackControlsUIHelper->setAllowLoopOne(false);
    // The editor moves the caret with the arrow keys itself.
    mPlaybackControlsUIHelper->setEnableLeftRightArrowKeys(false);
    mPlaybackControlsUIHelper->setMediaAssetProcessSettings(session.getMediaAssetProcessSettings());

    mDurationTextField->setText(sQString(session.getDurationString()));
    mSampleRateTextField->setText(sQString(session.getSampleRateString()));
    updateSelectionTextFields();
    updateLevelTextFields();
    // The spotter gets the file and the selection's length and channel count separately;
    // changeSelection later sends it the selection alone.
    mRegionSpotterUIController->setEditMediaFile(file);
    mRegionSpotterUIController->setEditMediaFileSelectionDuration(settings.mSelectionDuration,
                                                                  settings.mSelectionChannelCount);
}

void AudioEditWindowController::setEditMediaFileInViews(CEditMediaFile* file)
{
    mAudioWaveformOverviewView->setEditMediaFile(file);
    mAudioWaveformView->setEditMediaFile(file);
}

void AudioEditWindowController::reflectDisplaySettings(const CAudioDisplaySettings& settings)
{
    QList<QAction*> horizontalItems = mHorizontalUnitsPopUpButton->getPopUpMenu().actions();
    // The item for a unit sits one place further on because of the hidden title: unit 0 is at
    // index 1 and has tag 1, which sHorizontalUnitsForTag turns back into 0. A unit out of range
    // leaves the pop-up without a checked item instead of reading past the list.
    if ((settings.mHUnits >= 0) && (settings.mHUnits < kHorizontalUnitsCount)) {
        horizontalItems.at(settings.mHUnits + 1)->setChecked(true);
        mHorizontalUnitsPopUpButton->selectItem(horizontalItems.at(settings.mHUnits + 1));
    }
    QList<QAction*> verticalItems = mVerticalUnitsPopUpButton->getPopUpMenu().actions();
    if ((settings.mVUnits >= 0) && (settings.mVUnits < kVerticalUnitsCount)) {
        verticalItems.at(settings.mVUnits + 1)->setChecked(true);
        mVerticalUnitsPopUpButton->selectItem(verticalItems.at(settings.mVUnits + 1));
    }
    reflectToggleStates(settings);
}

void AudioEditWindowController::reflectToggleStates(const CAudioDisplaySettings& settings)
{
    // Run at setup and after undo or redo, when the settings may have changed without a click on
    // these buttons.
    mFadesButton->setChecked(settings.mDisplayFades);
    mLoopsButton->setChecked(settings.mDisplayLoops);
    mMarkersButton->setChecked(settings.mDisplayMarkers);
    mRegionsButton->setChecked(settings.mDisplayRegions);
    mSnapToGridButton->setChecked(settings.mSnapToGridEnabled);
    mSnapToZeroCrossingButton->setChecked(settings.mSnapToZeroCrossingEnabled);
}

// MARK: Display controls

void AudioEditWindowController::selectHorizontalUnits(QAction& item)
{
    // The session must have the new units before anything below runs: the duration and selection
    // texts are asked from it again, and resetPlayback derives the time display's flags from
    // mHUnits.
    getAudioEditSession().setHorizontalUnits(sHorizontalUnitsForTag(NSMenuItemAdditions::getTag(item)));
    redisplayViews();
    // The items are not exclusive by themselves, so all are cleared before the chosen one is
    // checked. This also restores the check when the current unit is chosen again, since
    // activating a checkable item flips it.
    NSPopUpButtonAdditions::setAllItemsToState(*mHorizontalUnitsPopUpButton, false);
    item.setChecked(true);
    mDurationTextField->setText(sQString(getAudioEditSession().getDurationString()));
    updateSelectionTextFields();
    resetPlayback();
}

void AudioEditWindowController::selectVerticalUnits(QAction& item)
{
    // Unlike the horizontal units, these do not enter the time flags of the playback controls, so
    // the views are redrawn and neither the time fields nor playback is refreshed.
    getAudioEditSession().setVerticalUnits(sVerticalUnitsForTag(NSMenuItemAdditions::getTag(item)));
    redisplayViews();
    NSPopUpButtonAdditions::setAllItemsToState(*mVerticalUnitsPopUpButton, false);
    item.setChecked(true);
}

void AudioEditWindowController::toggleShowFades()
{
    getAudioEditSession().toggleDisplayFades();
    redisplayViews();
}

void AudioEditWindowController::toggleShowLoops()
{
    getAudioEditSession().toggleDisplayLoops();
    redisplayViews();
}

void AudioEditWindowController::toggleShowMarkers()
{
    getAudioEditSession().toggleDisplayMarkers();
    redisplayViews();
}

void AudioEditWindowController::toggleShowRegions()
{
    getAudioEditSession().toggleDisplayRegions();
    redisplayViews();
}

void AudioEditWindowController::redisplayViews()
{
    mAudioWaveformOverviewView->update();
    mAudioWaveformView->setNeedsDisplay();
}

void AudioEditWindowController::toggleSnapToGrid()
{
    getAudioEditSession().toggleSnapToGrid();
}

void AudioEditWindowController::toggleSnapToZeroCrossing()
{
    getAudioEditSession().toggleSnapToZeroCrossing();
}

// MARK: Saving and closing

bool AudioEditWindowController::needToSaveSession()
{
    return getSession().isDirty();
}

bool AudioEditWindowController::saveAndReturnSuccess()
{
    CAudioEditSession& session = getAudioEditSession();
    // One action runs at a time: with another one running the save would not start.
    if (session.hasRunningAction())
        return false;
    // Taken just before the save starts, so the session is given the waveform view's settings as
    // they stand at that moment.
    CDictionaryX waveformViewSettings = mAudioWaveformView->getUISettings();
    CFileX file = session.getFile();
    session.startSave(&file, mMovieView->isVisible(), true, &waveformViewSettings);
    // True means that the save has started, not that it has finished. If no action is running
    // after startSave, the flag stays false and doClose does not wait.
    mIsSaving = session.hasRunningAction();
    stopPlayback();
    return mIsSaving;
}

void AudioEditWindowController::doClose()
{
    // The session must outlive its save: the window goes at the save's end.
    if (mIsSaving) {
        // Just notes the wish to close and returns; the base class's close is not called on this
        // path, so the window and the session stay.
        mCloseAfterSave = true;
        return;
    }
    SessionWindowController::doClose();
}

void AudioEditWindowController::pauseActivity()
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->pause();
}

void AudioEditWindowController::resumeActivity()
{
    // Resumes only a helper that is still active, the same test as in pauseActivity, so playback
    // that was not going on does not start here.
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->play();
}

void AudioEditWindowController::stopPlayback()
{
    mPlaybackControlsUIHelper->stop();
}

// MARK: Selection fields, playback and size

void AudioEditWindowController::updateSelectionTextFields()
{
    CString start;
    CString end;
    CString duration;
    getAudioEditSession().getSelectionTimeStrings(start, end, duration);
    // setText does not emit editingFinished, so writing the fields does not come back as a typed
    // selection.
    mSelectionStartTextField->setText(sQString(start));
    mSelectionEndTextField->setText(sQString(end));
    mSelectionDurationTextField->setText(sQString(duration));
}

void AudioEditWindowController::updateLevelTextFields()
{
    // Both start at the marker, so a level that the session leaves unset is shown as "---" and not
    // as a measured value.
    Float32 peak = kNotAnalysedLevel;
    Float32 rms = kNotAnalysedLevel;
    getAudioEditSession().getPeakAndRMS(&peak, &rms);
    mPeakTextField->setText(sQString(sLevelString(peak)));
    mRMSTextField->setText(sQString(sLevelString(rms)));
}

void AudioEditWindowController::applyTypedSelection(QLineEdit* field, int which,
                                                    void (CAudioEditSession::*setFromString)(const CString&))
{
    CString shown[3];
    // Fetches the texts the fields should show now. A field that was merely visited still holds
    // its own text and returns early, so the selection is not set again from its displayed form.
    // The same applies after Return: the change rewrites the fields, and the later loss of focus
    // finds equal texts. The parameter which picks the string: 0 start, 1 end, 2 duration.
    getAudioEditSession().getSelectionTimeStrings(shown[0], shown[1], shown[2]);
    CString typed(field->text().toUtf8().constData());
    if (typed == shown[which])
        return;
    // Capturing typed by reference is fine here, as changeSelection runs the function before it
    // returns and does not keep it.
    changeSelection([this, &typed, setFromString] { (getAudioEditSession().*setFromString)(typed); });
    mSelectionAnchorSetting = 0;
}

void AudioEditWindowController::selectionStartChanged()
{
    applyTypedSelection(mSelectionStartTextField, 0, &CAudioEditSession::setSelectionStartFromString);
}

void AudioEditWindowController::selectionEndChanged()
{
    applyTypedSelection(mSelectionEndTextField, 1, &CAudioEditSession::setSelectionEndFromString);
}

void AudioEditWindowController::selectionDurationChanged()
{
    applyTypedSelection(mSelectionDurationTextField, 2, &CAudioEditSession::setSelectionDurationFromString);
}

void AudioEditWindowController::changeSelection(const std::function<void()>& change)
{
    // A reference to the session's own settings, not a copy: the first redraw below sees the old
    // selection and the second, after the change, the new one. Going from 1-3 s to 5-6 s redraws
    // both stretches; without the first call the old highlight could stay on screen.
    CAudioDisplaySettings& settings = getDisplaySettings();
    redrawRange(settings.mSelectionStartTime, &settings.mSelectionDuration);
    change();
    redrawRange(settings.mSelectionStartTime, &settings.mSelectionDuration);
    updateSelectionTextFields();
    mRegionSpotterUIController->setEditMediaFileSelectionDuration(settings.mSelectionDuration,
                                                                  settings.mSelectionChannelCount);
    // Comes after the change, as the controls are given the settings and the play head that go
    // with the new selection.
    resetPlayback();
}

void AudioEditWindowController::refreshSelection()
{
    // Brings the fields and the spotter up to date with a selection that has already changed.
    // Unlike changeSelection it neither redraws a range nor resets playback, so a caller that
    // needs those has to do them itself.
    mSelectionAnchorSetting = 0;
    updateSelectionTextFields();
    CAudioDisplaySettings& settings = getDisplaySettings();
    mRegionSpotterUIController->setEditMediaFileSelectionDuration(settings.mSelectionDuration,
                                                                  settings.mSelectionChannelCount);
}

void AudioEditWindowController::clearMenuMetadataTrackingInfo()
{
    // Forgets the pointers without deleting anything; they refer to metadata objects that this
    // window does not own.
    mSelectedFade = nullptr;
    mSelectedLoop = nullptr;
    mSelectedMarker = nullptr;
    mSelectedRegion = nullptr;
}

void AudioEditWindowController::resetPlayback()
{
    CAudioEditSession& session = getAudioEditSession();
    // Called before the file is fetched, so the file handed to the controls is the one the session
    // has after its preparation.
    session.prepareForPlayback();
    CEditMediaFile* file = getEditMediaFile();
    if (file == nullptr) {
        // Nothing else is passed on without a file; the controls are disabled, which keeps them
        // from being used with what they had before.
        mPlaybackControlsUIHelper->setEnabled(false);
        return;
    }
    CAudioDisplaySettings& settings = getDisplaySettings();
    mPlaybackControlsUIHelper->setEditMediaFile(file, session.getAudioEditActionContext()->mEditMovie, &settings,
                                                session.getMediaFileMetadata());
    // A file without any length leaves the controls disabled too, as there would be nothing to
    // play.
    mPlaybackControlsUIHelper->setEnabled(file->getDuration() > CTimeInfo());
    mPlaybackControlsUIHelper->setTimeInfoFlags(
            CAudioDisplaySettings::getTimeInfoFlagsForHUnits((UInt32) settings.mHUnits, 0));
    // Last, once the controls have the file and the units in which the time is shown.
    mPlaybackControlsUIHelper->setCurrentTime(settings.mPlayHeadCurrentTime);
}

void AudioEditWindowController::updateUIForUndoRedo()
{
    CAudioEditSession& session = getAudioEditSession();
    // Fetched again because undo or redo may have changed the context's file. Each holder is given
    // it anew: the two views, the playback controls through resetPlayback, and the spotter.
    CEditMediaFile* file = getEditMediaFile();
    setEditMediaFileInViews(file);
    reflectToggleStates(getDisplaySettings());
    resetPlayback();
    mDurationTextField->setText(sQString(session.getDurationString()));
    mSampleRateTextField->setText(sQString(session.getSampleRateString()));
    updateSelectionTextFields();
    mRegionSpotterUIController->setEditMediaFile(file);
    mRegionSpotterUIController->setEditMediaFileSelectionDuration(getDisplaySettings().mSelectionDuration,
                                                                  getDisplaySettings().mSelectionChannelCount);
    // Undo and redo count as changes themselves, so the session is dirty after either, even if the
    // step led back to the saved state.
    session.setDirty(true);
}

void AudioEditWindowController::updateWindowContentSize()
{
    fitContentSize(getWindow());
}

void AudioEditWindowController::fitContentSize(QFWindow& window)
{
    // The fixed part measured in buildWindow plus what the waveform view needs now. With 240 and a
    // view minimum of 300 the result is 540: a window 500 high grows to 540, one 640 high keeps
    // its size. The window is not shrunk when the view needs less.
    int minimumHeight = (int) std::ceil(mMinimumHeightBaseValue) + mAudioWaveformView->getMinimumHeight();
    window.setMinimumSize(kMinimumContentWidth, minimumHeight);
    if (window.height() < minimumHeight)
        window.resize(window.width(), minimumHeight);
}
