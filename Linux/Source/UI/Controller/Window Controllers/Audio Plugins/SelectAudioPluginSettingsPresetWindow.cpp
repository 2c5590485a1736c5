/*
 * Shows three groups of presets as a tree and returns the one the user picks. prepareUI borrows
 * the arrays, works out each file preset's relative folder and sets the root rows; the data source
 * then asks this window, as its delegate, for child rows, titles and expansion. Folder rows are
 * not stored anywhere beforehand: they are derived from the folder index whenever a row's children
 * are loaded. Selection changes drive the OK button, and confirmSheet ends the sheet only with a
 * preset selected. The arrays must stay valid until forgetPresets has taken the rows away.
 */
#include "SelectAudioPluginSettingsPresetWindow.h"

#include "CFileX.h"
#include "CFolderX.h"
#include "CURLCFImplementation.h"
#include "CMacOSApplication.h"
#include "CPluginPreset.h"
#include "LocalizedFormat.h"
#include "QFOutlineView.h"
#include "StringsTable.h"
#include "WidgetNames.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <vector>

using WidgetNames::named;

namespace {

constexpr const char* kTable = "AudioPluginSettingsWindow";
using FolderPath = std::vector<std::string>;

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

QString sLocalizedString(const char* key)
{
    return sQString(StringsTable::getLocalizedString(CString(kTable), CString(key)));
}

// The kind is a small number stored in the pointer field itself; mItem must not be dereferenced.
uintptr_t sKind(const SOutlineViewDataSourceItem& item)
{
    return reinterpret_cast<uintptr_t>(item.mItem);
}

// What userData points to depends on the kind: a presets array for a section, an owned FolderPath
// for a folder, and a borrowed CPluginPreset for a preset row.
SOutlineViewDataSourceItem sRow(uintptr_t kind, void* userData)
{
    return {reinterpret_cast<void*>(kind), userData, nullptr};
}

FolderPath sComponents(const TArray<CString>& components)
{
    FolderPath path;
    for (const CString& component : components)
        path.push_back(component.getCString().getBytes());
    return path;
}

// The folder of a folder row, relative to its section's top folder; empty for a section.
const FolderPath& sFolderPath(const SOutlineViewDataSourceItem& item)
{
    // A static empty path lets the function return a reference for rows that have no folder of
    // their own.
    static const FolderPath sNone;
    using W = SelectAudioPluginSettingsPresetWindow;
    // The test must come before the cast, because the other kinds keep a different type behind
    // mItemUserData.
    bool isFolder = (sKind(item) == W::kUserFolderRow) || (sKind(item) == W::kGlobalFolderRow);
    return isFolder ? *static_cast<const FolderPath*>(item.mItemUserData) : sNone;
}

} // namespace

SelectAudioPluginSettingsPresetWindow::SelectAudioPluginSettingsPresetWindow(QWidget* parent) :
        QFWindow(parent), mOutlineView(named(new QFOutlineView(this), "outlineView")),
        mOutlineViewDataSource(std::make_unique<OutlineViewDataSource>()),
        mCancelButton(named(new QPushButton(sLocalizedString("cancelButtonTitle"), this), "cancelButton")),
        mOKButton(named(new QPushButton(sLocalizedString("okButtonTitle"), this), "okButton"))
{
    setObjectName(QStringLiteral("selectPresetWindow"));
    auto* layout = new QVBoxLayout(this);
    mOutlineView->setUpAsSourceList(TableColumn{kPresetColumn, std::string(), 260.0, false}, {});
    mOutlineView->setMinimumSize(280, 240);
    layout->addWidget(mOutlineView);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mOKButton);
    layout->addLayout(buttons);
    mCancelButton->setAutoDefault(false);
    mOKButton->setDefault(true);
    mOutlineViewDataSource->setDelegate(this);
    mOutlineViewDataSource->setOutlineView(mOutlineView);
    // This binds to the selection model the view has now. Setting another model on the view later
    // would give it a new selection model, and this handler would stay on the old one.
    connect(mOutlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelSheet(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { confirmSheet(); });
    awakeFromNib();
}

SelectAudioPluginSettingsPresetWindow::~SelectAudioPluginSettingsPresetWindow()
{
    // The rows free their folders through this window while it is still whole.
    mOutlineViewDataSource.reset();
}

// None of the three arrays may be null, since each is read here without a test; an empty one
// merely gets no section.
void SelectAudioPluginSettingsPresetWindow::prepareUI(TPtrArray<CPluginPreset*>* applicationPresetsArray,
                                                      TPtrArray<CPluginPreset*>* userPresetsArray,
                                                      TPtrArray<CPluginPreset*>* globalPresetsArray)
{
    mApplicationPresetsArray = applicationPresetsArray;
    mUserPresetsArray = userPresetsArray;
    mGlobalPresetsArray = globalPresetsArray;
    mPresetFolders.clear();
    // The index must be complete before rows are set: loading a section looks up each of its
    // presets with at(), which throws for a missing one. Application presets have no folders and
    // are not indexed.
    indexPresetFolders(*userPresetsArray);
    indexPresetFolders(*globalPresetsArray);
    std::vector<SOutlineViewDataSourceItem> rows;
    if (!applicationPresetsArray->isEmpty())
        rows.push_back(sRow(kApplicationSectionRow, applicationPresetsArray));
    if (!userPresetsArray->isEmpty())
        rows.push_back(sRow(kUserSectionRow, userPresetsArray));
    if (!globalPresetsArray->isEmpty())
        rows.push_back(sRow(kGlobalSectionRow, globalPresetsArray));
    mOutlineViewDataSource->setOutlineViewDataSourceItem(nullptr, rows.data(), rows.size());
    // Sections open again after the presets were forgotten, when their rows are new.
    mOutlineViewDataSource->expandChildItemsOfOutlineViewItem(mOutlineViewDataSource->getRootItem());
    mOutlineView->clearSelection();
    mOKButton->setEnabled(false);
}

void SelectAudioPluginSettingsPresetWindow::forgetPresets()
{
    // The rows go first, while the arrays and the folder index still match them. After that the
    // null arrays make later reload requests return without rows.
    mOutlineViewDataSource->setOutlineViewDataSourceItem(nullptr, nullptr, 0);
    mPresetFolders.clear();
    mApplicationPresetsArray = mUserPresetsArray = mGlobalPresetsArray = nullptr;
    mOKButton->setEnabled(false);
}

void SelectAudioPluginSettingsPresetWindow::indexPresetFolders(const TPtrArray<CPluginPreset*>& presets)
{
    for (const CPluginPreset* preset : presets) {
        FolderPath folder = sComponents(preset->getFile().getParentFolder().getURL().getFilesystemPathComponents());
        // Counts the top folder's components so that they can be cut from the front. With 5
        // components in the file's folder and 3 in the top folder, the last 2 remain; a file
        // directly in the top folder leaves an empty path and appears right under its section.
        size_t top = preset->getTopFolder().getURL().getFilesystemPathComponents().getCount();
        // The min keeps the erase inside the vector when the file's folder has fewer components
        // than the top folder.
        folder.erase(folder.begin(), folder.begin() + (long) std::min(top, folder.size()));
        mPresetFolders.emplace(preset, std::move(folder));
    }
}

// Looks only at the first selected row. A section or folder row yields null just as no selection
// does, and outlineViewSelectionDidChange relies on that.
CPluginPreset* SelectAudioPluginSettingsPresetWindow::selectedPluginPreset() const
{
    std::vector<int> rows = mOutlineView->rowIndexesForItems(mOutlineView->selectedItems());
    if (rows.empty())
        return nullptr;
    const SOutlineViewDataSourceItem* item = mOutlineViewDataSource->outlineViewDataSourceItemAtRow(rows.front());
    return ((item != nullptr) && (sKind(*item) == kPresetRow)) ? static_cast<CPluginPreset*>(item->mItemUserData)
                                                                : nullptr;
}

void SelectAudioPluginSettingsPresetWindow::cancelSheet()
{
    done(kCancelReturnCode);
}

void SelectAudioPluginSettingsPresetWindow::confirmSheet()
{
    // The selection is tested again here, so an activation without a preset cannot end the sheet
    // with the confirm code.
    if (selectedPluginPreset() != nullptr)
        done(kConfirmReturnCode);
}

void SelectAudioPluginSettingsPresetWindow::outlineViewSelectionDidChange()
{
    // Only presets are chosen: sections and folders only open and close.
    if (!mOutlineView->selectedItems().isEmpty() && (selectedPluginPreset() == nullptr))
        mOutlineView->clearSelection();
    // clearSelection above signals another selection change, so this method runs once more inside
    // itself with nothing selected. Both passes end with OK off.
    mOKButton->setEnabled(selectedPluginPreset() != nullptr);
}

bool SelectAudioPluginSettingsPresetWindow::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource&,
                                                                                  const SOutlineViewDataSourceItem& item)
{
    return sKind(item) != kPresetRow;
}

bool SelectAudioPluginSettingsPresetWindow::isOutlineViewDataSourceContainerItemExpanded(
        OutlineViewDataSource&, const SOutlineViewDataSourceItem& item)
{
    // Relies on the enum's order: kinds 0 to 2 are the sections and folders begin at 3. A new kind
    // placed among the first three would start open too.
    return sKind(item) <= kGlobalSectionRow;
}

void SelectAudioPluginSettingsPresetWindow::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                                   SOutlineViewDataSourceItem* item)
{
    // Forgotten presets have no rows, even for the rows that are going.
    if ((item == nullptr) || (mApplicationPresetsArray == nullptr))
        return;
    switch (sKind(*item)) {
        case kApplicationSectionRow: {
            std::vector<SOutlineViewDataSourceItem> rows;
            // Application presets form a flat list, so their rows need no folder lookup.
            for (CPluginPreset* preset : *mApplicationPresetsArray)
                rows.push_back(sRow(kPresetRow, preset));
            dataSource.setOutlineViewDataSourceItem(item, rows.data(), rows.size());
            return;
        }
        case kUserSectionRow:
        case kUserFolderRow:
            // Section and folder share one path, since a section is simply a folder of depth 0.
            // The kind passed on makes sub-folders stay in the user's tree, so that their own
            // reload reads the same array.
            setOutlineViewDataSourceItemWithPresetsArray(*item, *mUserPresetsArray, kUserFolderRow);
            return;
        case kGlobalSectionRow:
        case kGlobalFolderRow:
            setOutlineViewDataSourceItemWithPresetsArray(*item, *mGlobalPresetsArray, kGlobalFolderRow);
            return;
        default:
            return;
    }
}

void SelectAudioPluginSettingsPresetWindow::setOutlineViewDataSourceItemWithPresetsArray(
        SOutlineViewDataSourceItem& item, const TPtrArray<CPluginPreset*>& presets, uintptr_t folderKind)
{
    // For a folder row this refers to the path the row itself owns; for a section it is empty, so
    // depth is 0 and every preset of the array matches.
    const FolderPath& base = sFolderPath(item);
    size_t depth = base.size();
    std::vector<SOutlineViewDataSourceItem> rows;
    std::set<FolderPath> metFolders;
    for (CPluginPreset* preset : presets) {
        const FolderPath& folder = mPresetFolders.at(preset);
        // Skips presets outside this folder. The size test comes first because std::equal would
        // otherwise read past the end of a shorter path.
        if ((folder.size() < depth) || !std::equal(base.begin(), base.end(), folder.begin()))
            continue;
        if (depth == folder.size()) {
            rows.push_back(sRow(kPresetRow, preset));
            continue;
        }
        // Keeps one level more than the base. With base {A}, a preset in {A} becomes a preset row,
        // one in {A, B} gives the folder row {A, B}, one in {A, B, C} gives that same folder and
        // adds nothing, and one in {B} was skipped above.
        FolderPath relative(folder.begin(), folder.begin() + (long) depth + 1);
        // insert() copies the path, so the set still holds its own after the move. The new
        // FolderPath belongs to the row and is deleted in releaseOutlineViewDataSourceItem.
        if (metFolders.insert(relative).second)
            rows.push_back(sRow(folderKind, new FolderPath(std::move(relative))));
    }
    mOutlineViewDataSource->setOutlineViewDataSourceItem(&item, rows.data(), rows.size());
}

QVariant SelectAudioPluginSettingsPresetWindow::objectValueForOutlineViewDataSourceItem(
        OutlineViewDataSource&, const SOutlineViewDataSourceItem& item, const std::string&)
{
    switch (sKind(item)) {
        case kApplicationSectionRow:
            return sQString(LocalizedFormat::format(
                    StringsTable::getLocalizedString(CString(kTable), CString("applicationPresetsSectionNameFormat")),
                    {CMacOSApplication::getApplication() != nullptr
                             ? CMacOSApplication::getApplication()->getApplicationName()
                             : CString()}));
        case kUserSectionRow:
            return sLocalizedString("userPresetsSectionName");
        case kGlobalSectionRow:
            return sLocalizedString("globalPresetsSectionName");
        case kUserFolderRow:
        case kGlobalFolderRow:
            // A folder row's path has at least one component, because it is built with depth + 1
            // of them, so back() is valid. Only the last one is shown.
            return QString::fromStdString(sFolderPath(item).back());
        default:
            return sQString(static_cast<const CPluginPreset*>(item.mItemUserData)->mName);
    }
}

void SelectAudioPluginSettingsPresetWindow::releaseOutlineViewDataSourceItem(OutlineViewDataSource&,
                                                                             const SOutlineViewDataSourceItem& item)
{
    // Only folder rows own their user data. Section rows and preset rows point to the caller's
    // arrays and presets, which must not be deleted here.
    if ((sKind(item) == kUserFolderRow) || (sKind(item) == kGlobalFolderRow))
        delete static_cast<const FolderPath*>(item.mItemUserData);
}
