/*
 * Fills a pop-up with the writable presets, copies a chosen one into the borrowed settings and
 * runs the commands of the action menu. The preset list is shared and reached by index, so an
 * index kept in a menu item or a callback is checked against the current count before use.
 * Commands that change the list or a preset end in presetsDidChange, which refills the pop-up and
 * then selects the first preset equal to the settings. The sheets and the alert answer later
 * through callbacks, which look again at mSettings and at what may have gone in the meantime.
 */
#include "MediaAssetProcessPresetsViewController.h"

#include "CMediaAssetProcessSettingsPreset.h"
#include "CMediaFileRegistry.h"
#include "Droplet.h"
#include "ManagePresetsWindow.h"
#include "NSAlertAdditions.h"
#include "NewPresetNameWindow.h"
#include "PaneTexts.h"
#include "PopUpButton.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace {

// The item of a preset keeps the preset's index in the list; "no preset" keeps none.
constexpr int kNoPresetIndex = -1;
const char* const kStringsTable = "MediaAssetProcessSettingsView";

QString sText(const char* key)
{
    return QString::fromStdString(StringsTable::get(kStringsTable).getString(std::string(key)));
}

// The validity check matters: an item without data would convert to 0 and be taken for the first
// preset instead of "no preset".
int sPresetIndexOf(const QAction* item)
{
    return ((item != nullptr) && item->data().isValid()) ? item->data().toInt() : kNoPresetIndex;
}

// A format counts as writable when it has write information and at least one audio codec encoding
// setting; the count is only asked for when the information exists.
bool sIsWritable(const CMediaAssetProcessSettings& settings)
{
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(settings.mFileMediaInfo.getFileTypeID());
    return (writeInfo != nullptr) && (CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*writeInfo) > 0);
}

} // namespace

// The button, its menu and the menu's first item are each built from the one before, so their
// declaration order must hold. Items appear in the order they are added: create, update, manage,
// droplet. That is why the update item starts null and is filled in the body.
MediaAssetProcessPresetsViewController::MediaAssetProcessPresetsViewController(QWidget* parent) :
        mPresetPopUpButton(new PopUpButton(parent)),
        mMainPresetActionPopUpButton(new QPushButton(parent)),
        mPresetActionMenu(new QMenu(mMainPresetActionPopUpButton)),
        mCreatePresetMenuItem(mPresetActionMenu->addAction(sText("createPresetMenuItem"))),
        mUpdatePresetMenuItem(nullptr),
        mUpdatePresetMenu(new QMenu(sText("updatePresetMenuItem"), mPresetActionMenu)),
        mManagePresetsMenuItem(nullptr),
        mCreateDropletMenuItem(nullptr)
{
    mPresetPopUpButton->setObjectName("mainPresetPopUpButton");
    // Connected to the menu and not to its items, so one connection lasts through the refills that
    // replace the items.
    connect(&mPresetPopUpButton->getPopUpMenu(), &QMenu::triggered, this,
            [this](QAction* chosen) { mainSelectPreset(chosen); });
    mMainPresetActionPopUpButton->setObjectName("mainPresetActionPopUpButton");
    mMainPresetActionPopUpButton->setMenu(mPresetActionMenu);
    mPresetActionMenu->setObjectName("presetActionMenu");
    mUpdatePresetMenuItem = mPresetActionMenu->addMenu(mUpdatePresetMenu);
    mManagePresetsMenuItem = mPresetActionMenu->addAction(sText("managePresetsMenuItem"));
    mCreateDropletMenuItem = mPresetActionMenu->addAction(sText("createDropletMenuItem"));
    connect(mCreatePresetMenuItem, &QAction::triggered, this, [this] { mainCreatePreset(); });
    connect(mManagePresetsMenuItem, &QAction::triggered, this, [this] { mainManagePresets(); });
    connect(mCreateDropletMenuItem, &QAction::triggered, this, [this] { mainCreateDroplet(); });
    connect(mPresetActionMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(); });
}

MediaAssetProcessPresetsViewController::~MediaAssetProcessPresetsViewController() = default;

// Null settings are accepted: the pop-up then shows "no preset" and choosing a preset does
// nothing.
void MediaAssetProcessPresetsViewController::setup(CMediaAssetProcessSettings* settings)
{
    mSettings = settings;
    presetsDidChange();
}

// Leaves nothing selected, so updatePresetPopUpButtonSelection has to follow once there are
// settings to compare.
void MediaAssetProcessPresetsViewController::reloadPresetPopUpButton()
{
    QMenu& menu = mPresetPopUpButton->getPopUpMenu();
    // clear deletes the items the menu owns, so the selection is dropped first and the button is
    // not left with a deleted item.
    mPresetPopUpButton->selectItem(nullptr);
    menu.clear();
    menu.addAction(sText("noPresetSelected"));
    // One slot for each preset, including those left out, so that the vector can be read by preset
    // index. With three presets of which the second cannot be written, the menu shows "no preset"
    // and two presets, the slots are item, null, item, and the stored indexes are 0 and 2.
    mPresetItems.assign(CMediaAssetProcessSettingsPreset::getPresetCount(), nullptr);
    for (UInt32 index = 0; index < mPresetItems.size(); index++) {
        const CMediaAssetProcessSettingsPreset& preset = *CMediaAssetProcessSettingsPreset::getPresetAtIndex(index);
        if (!sIsWritable(preset))
            continue;
        QAction* item = menu.addAction(PaneTexts::oneLine(preset.getName()));
        item->setData((int) index);
        mPresetItems[index] = item;
    }
}

void MediaAssetProcessPresetsViewController::updatePresetPopUpButtonSelection()
{
    QList<QAction*> items = mPresetPopUpButton->getPopUpMenu().actions();
    // The first item is "no preset", the answer when no preset matches or there are no settings.
    // Before the first fill the menu is empty and nothing is selected.
    QAction* selected = items.isEmpty() ? nullptr : items.front();
    for (UInt32 index = 0; (mSettings != nullptr) && (index < CMediaAssetProcessSettingsPreset::getPresetCount());
         index++) {
        if (!(*CMediaAssetProcessSettingsPreset::getPresetAtIndex(index) == *mSettings))
            continue;
        // The first equal preset decides, listed or not.
        if ((index < mPresetItems.size()) && (mPresetItems[index] != nullptr))
            selected = mPresetItems[index];
        // Stopping here is what makes the first match decide: if preset 0 is left out of the menu
        // and preset 2 is equal too, the pop-up still shows "no preset".
        break;
    }
    mPresetPopUpButton->selectItem(selected);
}

void MediaAssetProcessPresetsViewController::mainSelectPreset(QAction* item)
{
    // The item may date from an earlier fill, so its index is checked against the present count
    // before the preset is read.
    int index = sPresetIndexOf(item);
    if ((index == kNoPresetIndex) || (mSettings == nullptr) ||
        ((UInt32) index >= CMediaAssetProcessSettingsPreset::getPresetCount()))
        return;
    *mSettings = *CMediaAssetProcessSettingsPreset::getPresetAtIndex((UInt32) index);
    // Selects the very item chosen. If an earlier preset is equal, a listener that calls
    // updatePresetPopUpButtonSelection moves the selection to that one.
    mPresetPopUpButton->selectItem(item);
    if (mListener != nullptr)
        mListener->mediaAssetProcessPresetsViewControllerPresetChosen(*this);
}

// The order matters, since the refill clears the selection that the second call sets.
void MediaAssetProcessPresetsViewController::presetsDidChange()
{
    reloadPresetPopUpButton();
    updatePresetPopUpButtonSelection();
}

void MediaAssetProcessPresetsViewController::menuNeedsUpdate()
{
    // When a preset is shown, the settings already equal it and there is nothing to save, so
    // create and update are off. With no presets at all, update and manage are off while create
    // stays on.
    bool showsNoPreset = sPresetIndexOf(mPresetPopUpButton->getSelectedItem()) == kNoPresetIndex;
    UInt32 count = CMediaAssetProcessSettingsPreset::getPresetCount();
    mCreatePresetMenuItem->setEnabled(showsNoPreset);
    mUpdatePresetMenuItem->setEnabled(showsNoPreset && (count > 0));
    mManagePresetsMenuItem->setEnabled(count > 0);
    mCreateDropletMenuItem->setEnabled(true);
    mUpdatePresetMenu->clear();
    // Lists all presets, also those the pop-up leaves out. The submenu is rebuilt at each opening
    // so that the index each item captures fits the list as it is then.
    for (UInt32 index = 0; index < count; index++) {
        const CString& name = CMediaAssetProcessSettingsPreset::getPresetAtIndex(index)->getName();
        QAction* item = mUpdatePresetMenu->addAction(PaneTexts::oneLine(name));
        connect(item, &QAction::triggered, this, [this, index] { mainUpdatePreset(index); });
    }
}

void MediaAssetProcessPresetsViewController::mainCreatePreset()
{
    QWidget* window = mPresetPopUpButton->window();
    auto* sheet = new NewPresetNameWindow(window);
    sheet->reset();
    // The sheet belongs to the window and could be deleted with it, so the callback checks a weak
    // pointer before it reads the name.
    QPointer<NewPresetNameWindow> weakSheet(sheet);
    connect(sheet, &QDialog::finished, this, [this, weakSheet](int code) {
        if ((code == NewPresetNameWindow::kCodeOK) && (weakSheet != nullptr) && (mSettings != nullptr)) {
            CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
            preset->setName(PaneTexts::toCString(weakSheet->getPresetNameTextField()->text()));
            // Saves the settings as they stand when the sheet ends, not as they were when it
            // opened.
            preset->setSettings(*mSettings);
            presetsDidChange();
        }
        // The sheet is still emitting its finished signal here, so it is deleted later and not at
        // once.
        if (weakSheet != nullptr)
            weakSheet->deleteLater();
    });
    WindowSheets::openSheet(window, sheet);
}

void MediaAssetProcessPresetsViewController::mainUpdatePreset(UInt32 presetIndex)
{
    if (presetIndex >= CMediaAssetProcessSettingsPreset::getPresetCount())
        return;
    CString name = CMediaAssetProcessSettingsPreset::getPresetAtIndex(presetIndex)->getName();
    // The alert's callback is no Qt connection that ends with this object, so it needs its own
    // weak pointer.
    QPointer<MediaAssetProcessPresetsViewController> weakThis(this);
    NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleInformational,
            CString(kStringsTable), std::string(), CString("updatePresetMessageText"), CString("updatePresetInfoText"),
            CString("updatePresetButtonTitles"), TOptional<CString>(), {{CString("<PRESETNAME>"), name}},
            mPresetPopUpButton->window(), [weakThis, presetIndex](int response, bool) {
                // Only response 1000 goes on. The settings and the index are checked again,
                // because the preset list may have become shorter while the alert was open.
                if ((weakThis == nullptr) || (response != 1000) || (weakThis->mSettings == nullptr) ||
                    (presetIndex >= CMediaAssetProcessSettingsPreset::getPresetCount()))
                    return;
                CMediaAssetProcessSettingsPreset::getPresetAtIndex(presetIndex)->setSettings(*weakThis->mSettings);
                weakThis->presetsDidChange();
            });
}

void MediaAssetProcessPresetsViewController::mainManagePresets()
{
    QWidget* window = mPresetPopUpButton->window();
    auto* sheet = new ManagePresetsWindow(window);
    sheet->updateUI();
    QPointer<ManagePresetsWindow> weakSheet(sheet);
    // Whatever the code: the sheet saved its changes as they were made.
    connect(sheet, &QDialog::finished, this, [this, weakSheet] {
        presetsDidChange();
        if (weakSheet != nullptr)
            weakSheet->deleteLater();
    });
    WindowSheets::openSheet(window, sheet);
}

void MediaAssetProcessPresetsViewController::mainCreateDroplet()
{
    if (mSettings != nullptr)
        Droplet::makeDropletWithSettings(*mSettings, mPresetPopUpButton->window());
}
