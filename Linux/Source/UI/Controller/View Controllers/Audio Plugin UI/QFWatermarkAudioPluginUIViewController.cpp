/*
 * Edits a private copy of a watermark plug-in's settings and keeps the controls in step with it. A
 * control's action changes the copy, and handSettingsToPlugin then passes the copy on and redraws
 * the controls from it. Changes from the plug-in take the opposite way: pluginSettingsDidUpdate
 * replaces the copy and redraws. The copy does not exist until setupWithPlugin has run, so no
 * action may run before that; only updateUI tolerates its absence. The sound menu is built anew at
 * each redraw, so its items do not last beyond one.
 */
#include "QFWatermarkAudioPluginUIViewController.h"

#include "CAudioTrackMediaInfo.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "QFPluginUIControls.h"
#include "SettingsControlGroups.h"
#include "SPluginUIInfo.h"
#include "TQFAudioPluginUIUnit.h"
#include "ValueSlider.h"
#include "WidgetNames.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

using QFPluginUIControls::getLocalizedString;
using SettingsControls::toQString;
using WidgetNames::named;

namespace {

// Needed for its side effect: the initializer fills the plug-in class's editor slots while the
// program loads. Plain bind() runs settings updates on the caller's thread, so they have to arrive
// on the main thread.
const bool sBound = TQFAudioPluginUIUnit<CQFWatermarkAudioPlugin, QFWatermarkAudioPluginUIViewController>::bind();

// The slider's range: from silence to the sound at its own level.
constexpr double kMaximumLevel = 1.0;
// Stored as the menu items' object names and compared in watermarkChosen, which is how a chosen
// item finds its action.
constexpr const char* kSelectBuiltInWatermarkAction = "selectBuiltInWatermark:";
constexpr const char* kImportWatermarkAction = "importWatermark:";

// A file or a link to one: every file kind would try to read a folder, each reporting its own error, and reading a
// pipe or a device waits for data that may never come.
bool sIsReadableItem(const CFileX& file)
{
    // A status that cannot be read counts as not readable, so a missing file is refused before any
    // loading starts.
    SFileXStatus status;
    return (file.getStatus(status) == kNoError) &&
            ((status.mKind == SFileXStatus::kKindRegular) || (status.mKind == SFileXStatus::kKindLink));
}

std::string sLocalized(const char* key)
{
    return getLocalizedString(QFWatermarkAudioPluginUIViewController::kNibName, key).toStdString();
}

} // namespace

QFWatermarkAudioPluginUIViewController::QFWatermarkAudioPluginUIViewController()
{
    buildView();
}

void QFWatermarkAudioPluginUIViewController::buildView()
{
    // The grid has three columns: titles in column 0, while the pop-up and the interval field
    // start at column 1 and span two, the width that the slider and the decibel text share in row
    // 2.
    QWidget& view = getView();
    QGridLayout& grid = QFPluginUIControls::layOutView(view, getLogoColorView());

    mWatermarkPopUpButton = named(new PopUpButton(&view), "watermarkPopUpButton");
    mIntervalTextField = named(new QLineEdit(&view), "intervalTextField");
    mLevelSlider = named(new ValueSlider(&view), "levelSlider");
    mLevelSlider->setMaxValue(kMaximumLevel);
    mLevelTextField = named(new QLineEdit(&view), "levelTextField");
    // Display only: the text is derived from the level in updateUI, and nothing reads it back.
    mLevelTextField->setReadOnly(true);
    grid.addWidget(new QLabel(getLocalizedString(kNibName, "soundTitle"), &view), 0, 0);
    grid.addWidget(mWatermarkPopUpButton, 0, 1, 1, 2);
    grid.addWidget(new QLabel(getLocalizedString(kNibName, "intervalTitle"), &view), 1, 0);
    grid.addWidget(mIntervalTextField, 1, 1, 1, 2);
    grid.addWidget(new QLabel(getLocalizedString(kNibName, "levelTitle"), &view), 2, 0);
    grid.addWidget(mLevelSlider, 2, 1);
    grid.addWidget(mLevelTextField, 2, 2);

    // Connected to the menu and not to its items, which addSoundItems replaces at each redraw; one
    // connection serves them all.
    connect(&mWatermarkPopUpButton->getPopUpMenu(), &QMenu::triggered, this,
            [this](QAction* item) { watermarkChosen(*item); });
    SettingsControls::onEdited(mIntervalTextField, *this, [this] { intervalChanged(); });
    // The view can outlive the controller, since closing the editor destroys only the controller.
    // The guard is then null and a late slider movement does nothing.
    mLevelSlider->setAction([guard = QPointer<QObject>(this), this] {
        if (guard != nullptr)
            levelChanged();
    });
}

SError QFWatermarkAudioPluginUIViewController::setupWithPlugin(CQFWatermarkAudioPlugin& plugin, SPluginUIInfo& info)
{
    mPlugin = &plugin;
    // Made before the interface is placed, because updateUI draws nothing without it and the
    // actions dereference it unchecked.
    mPluginSettings = std::make_unique<CQFWatermarkAudioPluginSettings>(plugin.getPluginSettings());
    mTimeInfoFlags = info.mTimeInfoFlags;
    setupWithIndependentChannelCount(0);
    placeViewInContainer(*static_cast<PluginContainerView*>(info.mContainerView));
    return kNoError;
}

void QFWatermarkAudioPluginUIViewController::pluginSettingsDidUpdate()
{
    *mPluginSettings = mPlugin->getPluginSettings();
    updateUI();
}

void QFWatermarkAudioPluginUIViewController::updateUI()
{
    if (mPluginSettings == nullptr)
        return;

    addSoundItems();
    QFPluginUIControls::showTime(*mIntervalTextField, mPluginSettings->mInterval, mTimeInfoFlags);
    mLevelSlider->setDoubleValue(mPluginSettings->mLevel);
    mLevelTextField->setText(toQString(CAudioTrackMediaInfo::sGetLevelAsDecibelString(mPluginSettings->mLevel, 1.0f)));
    QFAudioPluginViewController::updateUI();
}

// The built-in sounds, a separator, the imported sound when there is one, and the import item.
void QFWatermarkAudioPluginUIViewController::addSoundItems()
{
    PopUpButton& button = *mWatermarkPopUpButton;
    QMenu& menu = button.getPopUpMenu();
    // Without emptying the menu first, each redraw would append the whole list again.
    QFPluginUIControls::removeAllItems(button);
    for (UInt32 index = 0; index < CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundCount(); index++) {
        QAction* item = menu.addAction(
                toQString(CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundDisplayNameAtIndex(index)));
        item->setObjectName(QString::fromLatin1(kSelectBuiltInWatermarkAction));
        item->setData(QVariant(index));
        // The settings hold a name, not an index, so the selection is found by comparing names.
        // The flag is tested first, so an imported sound named like a built-in one does not select
        // the built-in item.
        if (mPluginSettings->mIsUsingBuiltIn &&
            mPluginSettings->mSoundName.equals(CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(index),
                                               CString::kCompareNonliteral | CString::kCompareLocalized))
            button.selectItem(item);
    }
    menu.addSeparator();
    // This item gets no object name, so choosing it matches no branch in watermarkChosen and
    // leaves the settings alone. With five built-in sounds the menu offers six choices, or seven
    // while an imported sound is in use.
    if (!mPluginSettings->mIsUsingBuiltIn)
        button.selectItem(menu.addAction(toQString(mPluginSettings->mSoundName)));
    menu.addAction(getLocalizedString(kNibName, "importMenuItemTitle"))
            ->setObjectName(QString::fromLatin1(kImportWatermarkAction));
}

// After the pop-up selected the item: the actions rebuild the menu, which selects the sound then in use.
void QFWatermarkAudioPluginUIViewController::watermarkChosen(const QAction& item)
{
    if (item.objectName() == QLatin1String(kSelectBuiltInWatermarkAction))
        selectBuiltInWatermark(item);
    else if (item.objectName() == QLatin1String(kImportWatermarkAction))
        importWatermark();
}

void QFWatermarkAudioPluginUIViewController::selectBuiltInWatermark(const QAction& item)
{
    // Read the index before anything else: handSettingsToPlugin rebuilds the menu, and the item
    // must not be used after that.
    UInt32 index = item.data().toUInt();
    CQFWatermarkAudioPlugin::loadBuiltInWatermarkSound(
            *mPluginSettings, CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(index));
    handSettingsToPlugin();
}

void QFWatermarkAudioPluginUIViewController::importWatermark()
{
    SFilePanelRequest request;
    request.mTitle = sLocalized("importWatermarkTitle");
    request.mMessage = sLocalized("importWatermarkMessage");
    request.mPrompt = sLocalized("importWatermarkPrompt");
    request.mAllowsMultipleSelection = false;
    request.mCanChooseFiles = true;
    // The panel's answer may come after the editor has closed, so the callback holds this guard
    // instead of a bare pointer and drops the answer once the controller is gone.
    QPointer<QFWatermarkAudioPluginUIViewController> guard(this);
    FilePanels::getCurrent().beginOpenPanel(request, getView().window(),
            [guard](bool isOK, const std::vector<std::string>& paths) {
                // A cancelled panel or an empty list changes nothing; with multiple selection off,
                // the first path is the one chosen.
                if ((guard != nullptr) && isOK && !paths.empty())
                    guard->importSoundFromFile(paths.front());
            });
    // The menu shows the sound in use, not the import item, while the panel is open and after a cancel.
    updateUI();
}

void QFWatermarkAudioPluginUIViewController::importSoundFromFile(const std::string& path)
{
    CFileX file(CURLCFImplementation(CString(path.c_str()), false, 0), path);
    // Loading writes straight into the copy, so the earlier state is saved to undo a failed
    // attempt.
    CQFWatermarkAudioPluginSettings previous(*mPluginSettings);
    // The order matters: the kind is checked before the loader opens the file, and the audio data
    // is examined only after a load that reported success. A load that succeeds but yields no data
    // is treated as a failure too.
    if (!sIsReadableItem(file) || !CQFWatermarkAudioPlugin::loadWatermarkSoundFromFile(*mPluginSettings, file) ||
        mPluginSettings->mAudioData.isEmpty()) {
        // Taken, it would name the file while no watermark is ever mixed in.
        *mPluginSettings = previous;
        CLogServices::logError(CString("the file is not a sound that can be read: ") + file.getName(),
                               CString("importing a watermark sound"), __FILE__, __func__, __LINE__);
        // Redraws from the restored copy; the plug-in is not called, as it never received the
        // failed import.
        updateUI();
        return;
    }
    handSettingsToPlugin();
}

void QFWatermarkAudioPluginUIViewController::intervalChanged()
{
    // The redraw that follows replaces the typed text with the stored interval in the window's
    // time format.
    QFPluginUIControls::readTime(*mIntervalTextField, mPluginSettings->mInterval, mTimeInfoFlags);
    handSettingsToPlugin();
}

void QFWatermarkAudioPluginUIViewController::levelChanged()
{
    // The slider runs from 0 to 1, so a middle position stores 0.5; the redraw then brings the
    // decibel text up to date.
    mPluginSettings->mLevel = static_cast<Float32>(mLevelSlider->getDoubleValue());
    handSettingsToPlugin();
}

void QFWatermarkAudioPluginUIViewController::settingsChanged()
{
    // Passes the copy on without a redraw, unlike handSettingsToPlugin.
    mPlugin->setSettings(*mPluginSettings);
}

void QFWatermarkAudioPluginUIViewController::qfAudioPluginUIChannelViewSettingChanged(QFAudioPluginUIChannelView&)
{
    // The listener interface requires this method, although setup asks for zero channel rows.
    mPlugin->setSettings(*mPluginSettings);
}

void QFWatermarkAudioPluginUIViewController::handSettingsToPlugin()
{
    // The redraw shows the copy as it was sent, not what the plug-in made of it; that appears once
    // pluginSettingsDidUpdate reads the settings back.
    mPlugin->setSettings(*mPluginSettings);
    updateUI();
}
