#include "MediaAssetProcessPresetsViewController.h"

#include "CMediaAssetProcessSettingsPreset.h"
#include "CMediaFileRegistry.h"
#include "PopUpButton.h"
#include "StringsTable.h"

#include <QMenu>

namespace {

// The item of a preset keeps the preset's index in the list; "no preset" keeps none.
constexpr int kNoPresetIndex = -1;

int sPresetIndexOf(const QAction* item)
{
    return ((item != nullptr) && item->data().isValid()) ? item->data().toInt() : kNoPresetIndex;
}

bool sIsWritable(const CMediaAssetProcessSettings& settings)
{
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(settings.mFileMediaInfo.getFileTypeID());
    return (writeInfo != nullptr) && (CMediaFileRegistry::getAudioCodecEncodingSettingsCount(*writeInfo) > 0);
}

} // namespace

MediaAssetProcessPresetsViewController::MediaAssetProcessPresetsViewController(QWidget* parent) :
        mPresetPopUpButton(new PopUpButton(parent))
{
    mPresetPopUpButton->setObjectName("mainPresetPopUpButton");
    connect(&mPresetPopUpButton->getPopUpMenu(), &QMenu::triggered, this,
            [this](QAction* chosen) { mainSelectPreset(chosen); });
}

MediaAssetProcessPresetsViewController::~MediaAssetProcessPresetsViewController() = default;

void MediaAssetProcessPresetsViewController::setup(CMediaAssetProcessSettings* settings)
{
    mSettings = settings;
    reloadPresetPopUpButton();
    updatePresetPopUpButtonSelection();
}

void MediaAssetProcessPresetsViewController::reloadPresetPopUpButton()
{
    QMenu& menu = mPresetPopUpButton->getPopUpMenu();
    mPresetPopUpButton->selectItem(nullptr);
    menu.clear();
    std::string noPreset = StringsTable::get("MediaAssetProcessSettingsView").getString(std::string("noPresetSelected"));
    menu.addAction(QString::fromStdString(noPreset));
    for (UInt32 index = 0; index < CMediaAssetProcessSettingsPreset::getPresetCount(); index++) {
        const CMediaAssetProcessSettingsPreset& preset = *CMediaAssetProcessSettingsPreset::getPresetAtIndex(index);
        if (!sIsWritable(preset))
            continue;
        QAction* item = menu.addAction(QString::fromUtf8(preset.getName().getCString().getBytes()));
        item->setData((int) index);
    }
}

void MediaAssetProcessPresetsViewController::updatePresetPopUpButtonSelection()
{
    QList<QAction*> items = mPresetPopUpButton->getPopUpMenu().actions();
    QAction* selected = items.isEmpty() ? nullptr : items.front();
    for (UInt32 index = 0; (mSettings != nullptr) && (index < CMediaAssetProcessSettingsPreset::getPresetCount());
         index++) {
        if (!(*CMediaAssetProcessSettingsPreset::getPresetAtIndex(index) == *mSettings))
            continue;
        // The first equal preset decides, listed or not.
        for (QAction* item : items)
            if (sPresetIndexOf(item) == (int) index)
                selected = item;
        break;
    }
    mPresetPopUpButton->selectItem(selected);
}

void MediaAssetProcessPresetsViewController::mainSelectPreset(QAction* item)
{
    int index = sPresetIndexOf(item);
    if ((index == kNoPresetIndex) || (mSettings == nullptr) ||
        ((UInt32) index >= CMediaAssetProcessSettingsPreset::getPresetCount()))
        return;
    *mSettings = *CMediaAssetProcessSettingsPreset::getPresetAtIndex((UInt32) index);
    mPresetPopUpButton->selectItem(item);
    if (mListener != nullptr)
        mListener->mediaAssetProcessPresetsViewControllerPresetChosen(*this);
}
