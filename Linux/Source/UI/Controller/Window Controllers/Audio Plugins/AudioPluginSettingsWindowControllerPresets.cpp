/*
 * Fills the preset menu and carries out its commands. updatePresets rebuilds the state they share,
 * the four section arrays and mFetchedPresets, which owns the factory and file presets among them;
 * it runs when editing begins and after a creation or a removal. Menu items hold the bare address
 * of their preset, so a rebuild deletes the items and makes the selection sheet forget its presets
 * before any preset is freed. Choosing a preset acts at once, while the commands open a sheet and
 * act from its ending, if it was confirmed.
 */
#include "AudioPluginSettingsWindowController.h"

#include <vector>

#include "CAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CURLCFImplementation.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CPluginPreset.h"
#include "CRunLoop.h"
#include "LocalizedFormat.h"
#include "MenuAdditions.h"
#include "NewAudioPluginSettingsPresetNameWindow.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "SelectAudioPluginSettingsPresetWindow.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QLineEdit>
#include <QMenu>

namespace {

// The presets a plug-in hands over, taken out of its array whether that array would delete them or not (the LV2
// family's does): the window owns them from here on.
std::vector<CPluginPreset*> sTakePresets(TPtrArray<CPluginPreset*> presets)
{
    // Bare pointers: the caller has to give each an owner, as updatePresets does with
    // mFetchedPresets.
    std::vector<CPluginPreset*> taken;
    for (CPluginPreset* preset : presets)
        taken.push_back(preset);
    // An array that owns its items would delete the presets just collected when it goes out of
    // scope, so it is emptied first. Detaching from the end leaves the other indexes valid.
    while (presets.getCount() > 0)
        presets.detachAtIndex(presets.getCount() - 1);
    return taken;
}

// Every preset title at the first menu level is indented by it, below its section's title.
const QString sIndentString = QStringLiteral("     ");
constexpr const char* kPresetSelectedAction = "pluginPresetSelected";
constexpr UInt32 kApplicationPresetKind = 1;
// Also sorts the file presets in updatePresets: this kind goes to the user section, any other to
// the computer's.
constexpr UInt32 kUserPresetKind = 2;

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

CString sApplicationName()
{
    CMacOSApplication* application = CMacOSApplication::getApplication();
    return (application != nullptr) ? application->getApplicationName() : CString();
}

QString sFormatWithApplicationName(const char* key)
{
    return sQString(LocalizedFormat::format(
            StringsTable::getLocalizedString(CString(AudioPluginSettingsWindowController::kUnit), CString(key)),
            {sApplicationName()}));
}

CPluginPreset* sPreset(const QAction& item)
{
    // Reverses the cast in addPresetItem. An item without data gives 0 and so null, which
    // pluginPresetSelected checks for.
    return reinterpret_cast<CPluginPreset*>(item.data().value<quintptr>());
}

// Runs the handler with the sheet's code once it ends.
void sBeginSheet(QFWindow& window, QDialog& sheet, QObject& context, std::function<void(int code)> ended)
{
    // The same sheet windows serve again for later commands, so the connection drops itself after
    // one ending; otherwise the handlers of earlier runs would run too. The context object keeps a
    // handler from running once the controller is gone.
    QObject::connect(&sheet, &QDialog::finished, &context, std::move(ended), Qt::SingleShotConnection);
    WindowSheets::beginOwnedSheet(&window, &sheet);
}

// The removal once the sheet has gone; nothing when the window went first.
struct SDeferredRemoval {
    // Turns null when the controller is destroyed, which the posted function checks before it
    // calls mRemove.
    QPointer<AudioPluginSettingsWindowController> mController;
    std::function<void(AudioPluginSettingsWindowController&)> mRemove;
};

} // namespace

void AudioPluginSettingsWindowController::buildPresetsMenu()
{
    using namespace NSPopUpButtonAdditions;
    MenuTarget none;
    // The four items follow the order of the header's enum, because clearPresets and
    // pluginPresetSelected go by those positions.
    QAction* title = addEnabledItemWithTitle(*mPresetsPopUpButton, getLocalizedString("presetsMenuTitle"), none,
                                             QString(), QKeySequence());
    title->setEnabled(false);
    addEnabledItemWithTitle(*mPresetsPopUpButton, getLocalizedString("newPresetMenuItemTitle"),
                            [this](QAction&) { createPreset(); }, QStringLiteral("createPreset"), QKeySequence());
    // Kept, like the removal item below, so that updatePresets can switch it on and off.
    mUpdatePresetMenuItem = addEnabledItemWithTitle(*mPresetsPopUpButton,
            getLocalizedString("updatePresetMenuItemTitle"), [this](QAction&) { updatePreset(); },
            QStringLiteral("updatePreset"), QKeySequence());
    mRemovePresetMenuItem = addEnabledItemWithTitle(*mPresetsPopUpButton,
            getLocalizedString("removePresetMenuItemTitle"), [this](QAction&) { removePreset(); },
            QStringLiteral("removePreset"), QKeySequence());
    mPresetsPopUpButton->selectItem(title);
}

void AudioPluginSettingsWindowController::clearPresets()
{
    // The menu's items go with the button when the window went first.
    QMenu* menu = (mPresetsPopUpButton != nullptr) ? &mPresetsPopUpButton->getPopUpMenu() : nullptr;
    // The item right after the fixed ones is taken out each time and the next moves into its
    // place. With 7 items the count goes 7, 6, 5, 4 and the loop ends with the fixed four.
    while ((menu != nullptr) && (menu->actions().size() > kFixedItemCount)) {
        QAction* item = menu->actions().at(kFixedItemCount);
        // Submenus nested in a folder's submenu need no step of their own: addPluginPreset makes
        // each a child of the menu it sits in, so Qt deletes them together.
        menu->removeAction(item);
        // A submenu owns its item.
        if (QMenu* submenu = item->menu())
            delete submenu;
        else
            delete item;
    }
    // The sheet was given the addresses of the arrays emptied below, so it lets go of them and
    // their presets first.
    if (mSelectPresetWindow != nullptr)
        mSelectPresetWindow->forgetPresets();
    mFactoryPresetsArray.removeAll();
    mApplicationPresetsArray.removeAll();
    mUserPresetsArray.removeAll();
    mGlobalPresetsArray.removeAll();
    // Last, because this destroys the factory and file presets, which items, sheet and arrays
    // pointed to until now. Application presets are not in it and live on.
    mFetchedPresets.clear();
}

void AudioPluginSettingsWindowController::updatePresets()
{
    clearPresets();
    for (CPluginPreset* preset : sTakePresets(mAudioPlugin->getFactoryPresets())) {
        // Owned from here on; the section array holds the same pointer without owning it.
        mFetchedPresets.emplace_back(preset);
        mFactoryPresetsArray.add(preset);
    }
    OSType family = mAudioPlugin->getFamilyID();
    CString name = mAudioPlugin->getName();
    // These stay out of mFetchedPresets, so that clearPresets does not delete them. They are added
    // in the registry's own order, on which removeSelectedPreset relies.
    UInt32 count = CAudioPluginRegistry::getAudioPluginPresetCount(family, name);
    for (UInt32 index = 0; index < count; index++)
        mApplicationPresetsArray.add(CAudioPluginRegistry::getAudioPluginPresetAtIndex(family, name, index));
    // Loaded anew at each rebuild, so that a preset file created or removed by a command is taken
    // into account.
    for (CPluginPreset* preset : sTakePresets(mAudioPlugin->loadPresetsFromFilesystem())) {
        mFetchedPresets.emplace_back(preset);
        (preset->getKind() == kUserPresetKind ? mUserPresetsArray : mGlobalPresetsArray).add(preset);
    }
    addPresetSection(getLocalizedString("factoryPresetsSectionName"), mFactoryPresetsArray, false);
    addPresetSection(sFormatWithApplicationName("applicationPresetsSectionNameFormat"), mApplicationPresetsArray,
                     false);
    addPresetSection(getLocalizedString("userPresetsSectionName"), mUserPresetsArray, true);
    addPresetSection(getLocalizedString("globalPresetsSectionName"), mGlobalPresetsArray, true);
    // An empty section adds neither separator nor title, so a count above the fixed four means
    // that at least one preset is there.
    bool hasSection = mPresetsPopUpButton->getPopUpMenu().actions().size() > kFixedItemCount;
    mUpdatePresetMenuItem->setEnabled(hasSection);
    mRemovePresetMenuItem->setEnabled(hasSection);
}

void AudioPluginSettingsWindowController::addPresetSection(const QString& title,
                                                           const TPtrArray<CPluginPreset*>& presets, bool inFolders)
{
    if (presets.isEmpty())
        return;
    QMenu& menu = mPresetsPopUpButton->getPopUpMenu();
    menu.addSeparator();
    menu.addAction(title)->setEnabled(false);
    // Folders are looked for only among this section's items.
    int firstItem = (int) menu.actions().size();
    for (CPluginPreset* preset : presets) {
        if (!inFolders) {
            addPresetItem(menu, sIndentString + sQString(preset->mName), preset);
            continue;
        }
        // The path of the folder holding the preset file. The start index passed below is the
        // number of components of the top folder, and so points at the first folder beneath it. If
        // the top folder has 5 components and the file lies two folders deeper, there are 7 names,
        // and those at 5 and 6 become submenus. A file directly in the top folder starts at 5 of 5
        // and becomes a plain item.
        TArray<CString> folderNames = preset->getFile().getParentFolder().getURL().getFilesystemPathComponents();
        addPluginPreset(preset, menu, firstItem, folderNames,
                        preset->getTopFolder().getURL().getFilesystemPathComponents().getCount(), true);
    }
}

void AudioPluginSettingsWindowController::addPluginPreset(CPluginPreset* preset, QMenu& menu, int firstItem,
                                                          const TArray<CString>& folderNames, UInt32 startIndex,
                                                          bool addIndention)
{
    QString indent = addIndention ? sIndentString : QString();
    // No folder is left, so the preset itself goes into the menu reached so far. This ends the
    // recursion, as each level raises the index by one.
    if (startIndex >= folderNames.getCount()) {
        addPresetItem(menu, indent + sQString(preset->mName), preset);
        return;
    }
    // The indent is part of the title, so the search below has to compare with it as well.
    QString title = indent + sQString(folderNames[startIndex]);
    QMenu* submenu = nullptr;
    QList<QAction*> items = menu.actions();
    // Presets from one folder share its submenu. An entry without a submenu is passed over, so a
    // preset named like the folder is not taken for it.
    for (int index = firstItem; (index < items.size()) && (submenu == nullptr); index++)
        if ((items[index]->menu() != nullptr) && (items[index]->text() == title))
            submenu = items[index]->menu();
    if (submenu == nullptr) {
        submenu = new QMenu(&menu);
        NSMenuAdditions::addSubmenu(menu, submenu, title);
    }
    // A submenu holds entries of one section, so the search in it begins at 0, and its titles need
    // no indent.
    addPluginPreset(preset, *submenu, 0, folderNames, startIndex + 1, false);
}

QAction* AudioPluginSettingsWindowController::addPresetItem(QMenu& menu, const QString& title, CPluginPreset* preset)
{
    // The preset travels in the item's data and not in the lambda, so the handler can read it from
    // whichever item was chosen.
    return NSMenuAdditions::addEnabledItemWithTitle(menu, title, [this](QAction& item) { pluginPresetSelected(item); },
                                                    QString::fromUtf8(kPresetSelectedAction), QKeySequence(),
                                                    QVariant::fromValue(reinterpret_cast<quintptr>(preset)));
}

void AudioPluginSettingsWindowController::pluginPresetSelected(QAction& item)
{
    // The settings go to the plug-in while it is being edited, so Cancel still brings back those
    // from before the editing.
    if (CPluginPreset* preset = sPreset(item))
        mAudioPlugin->setSettings(preset->mSettings);
    // The menu keeps no mark of the preset chosen.
    mPresetsPopUpButton->selectItem(mPresetsPopUpButton->getPopUpMenu().actions().at(kPresetsTitleItem));
}

void AudioPluginSettingsWindowController::createPreset()
{
    // The same window is used for each new preset, so it is made ready again before every showing.
    mPresetNameWindow->prepareUI();
    sBeginSheet(*mWindow, *mPresetNameWindow, *this, [this](int code) {
        if (code != NewAudioPluginSettingsPresetNameWindow::kConfirmReturnCode)
            return;
        CString name(mPresetNameWindow->getPresetNameTextField()->text().toUtf8().constData());
        // Row 0 makes an application preset and row 1 a user preset; any other value makes none.
        int row = mPresetNameWindow->getCreatePresetAsMatrix().indexOfSelectedButton();
        if ((row == 0) || (row == 1)) {
            UInt32 kind = (row == 0) ? kApplicationPresetKind : kUserPresetKind;
            if (SError error = CAudioPluginRegistry::createNewAudioPluginPreset(kind, *mAudioPlugin, name);
                error != kNoError)
                LogErrorCode(error, CString("creating preset file"));
        }
        // Runs after a failed creation too, so that the menu follows what the registry and the
        // folders then hold.
        updatePresets();
    });
}

void AudioPluginSettingsWindowController::beginSelectPresetSheet(std::function<void()> confirmed)
{
    // The sheet gets the addresses of the live arrays, not of the factory one, so factory presets
    // cannot be picked for updating or removal.
    mSelectPresetWindow->prepareUI(&mApplicationPresetsArray, &mUserPresetsArray, &mGlobalPresetsArray);
    // Moved into the handler, because it has to outlast this call until the sheet ends.
    sBeginSheet(*mWindow, *mSelectPresetWindow, *this, [confirmed = std::move(confirmed)](int code) {
        if (code == SelectAudioPluginSettingsPresetWindow::kConfirmReturnCode)
            confirmed();
    });
}

void AudioPluginSettingsWindowController::updatePreset()
{
    beginSelectPresetSheet([this] {
        CPluginPreset* preset = mSelectPresetWindow->selectedPluginPreset();
        if (preset == nullptr)
            return;
        // The preset in memory changes first and is then written out if it has a file. Its name
        // and place stay the same, so the menu is not rebuilt.
        preset->mSettings = mAudioPlugin->getSettings();
        if (!preset->hasFile())
            return;
        if (SError error = preset->writeToFile(); error != kNoError)
            LogErrorCode(error, CString("writing preset file"));
    });
}

void AudioPluginSettingsWindowController::removePreset()
{
    beginSelectPresetSheet([this] {
        // After the sheet has finished closing.
        auto* removal = new SDeferredRemoval{this, [](AudioPluginSettingsWindowController& controller) {
                                                 controller.removeSelectedPreset();
                                             }};
        Host::CRunLoop::getMain().post(
                [](void* userData) {
                    // Takes the record back, so it is freed whether or not the controller still
                    // exists.
                    std::unique_ptr<SDeferredRemoval> removal(static_cast<SDeferredRemoval*>(userData));
                    if (removal->mController != nullptr)
                        removal->mRemove(*removal->mController);
                },
                removal);
    });
}

void AudioPluginSettingsWindowController::removeSelectedPreset()
{
    // Asked for now and not carried over from the sheet's handler, since a rebuild in between
    // frees presets and tells the sheet to forget them.
    CPluginPreset* preset = mSelectPresetWindow->selectedPluginPreset();
    // The editing may have ended between the confirmation and this call; nothing is removed then.
    if ((preset == nullptr) || !mIsEditing)
        return;
    // A preset with a file goes by deleting that file; one without is looked up among the
    // application presets.
    if (preset->hasFile()) {
        if (SError error = preset->getFile().remove(); error != kNoError)
            LogErrorCode(error, CString("removing preset file"));
    } else if (TOptional<UInt32> index = mApplicationPresetsArray.getIndexOf(preset); index.hasValue()) {
        // updatePresets filled the array from the registry starting at 0, so the positions agree:
        // the third preset has index 2 in both.
        CAudioPluginRegistry::removeAudioPluginPresetAtIndex(mAudioPlugin->getFamilyID(), mAudioPlugin->getName(),
                                                            index.getValue());
    }
    // Frees the file presets, so the pointer above may be dead afterwards and this has to be the
    // last step. After a failed removal the rebuild loads what is still there.
    updatePresets();
}
