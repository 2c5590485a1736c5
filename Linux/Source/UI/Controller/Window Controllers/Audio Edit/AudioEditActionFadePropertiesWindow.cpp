/*
 * Edits one fade through a type pop-up, the range rows of the base class and one check box per
 * channel. Setup stores the fade pointer first, because the steps that fill the pop-up and the
 * boxes read the fade through it. writeValues() later takes type, range and channels from the
 * controls. The array of boxes ties both ends together: a box's position in it is the channel's
 * bit number in the bitmap.
 */
#include "AudioEditActionFadePropertiesWindow.h"

#include "CAudioEditActionUI.h"
#include "CMediaFileMetadata.h"
#include "LocalizedFormat.h"
#include "PopUpButton.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QVBoxLayout>

namespace {

QCheckBox* sMakeChannelCheckBox(QWidget& parent, const QString& title, int index)
{
    auto* box = new QCheckBox(title, &parent);
    box->setObjectName(QStringLiteral("channelIndex%1CheckBox").arg(index));
    box->setFixedHeight(AudioEditActionFadePropertiesWindow::kChannelCheckBoxHeight);
    return box;
}

} // namespace

AudioEditActionFadePropertiesWindow::AudioEditActionFadePropertiesWindow(QWidget* parent) :
        AudioEditActionPropertiesRangeWindow(kUnit, "audioEditActionFadePropertiesWindow", parent),
        mTypePopUpButton(new PopUpButton(this)), mChannelCheckBoxes(new QVBoxLayout())
{
    setWindowTitle(getLocalizedString("windowTitle"));
    mTypePopUpButton->setObjectName(QStringLiteral("typePopUpButton"));
    addRow("typeLabel", {mTypePopUpButton});
    addRangeRows();
    // The boxes stack one per channel, each its own height apart, so that every channel adds the same height.
    mChannelCheckBoxes->setSpacing(0);
    // The first box is made once here and used again by each setup; the further boxes have to wait
    // until the channel count is known.
    mChannelIndex0CheckBox = sMakeChannelCheckBox(*this, getLocalizedString("channelIndex0CheckBoxTitle"), 0);
    mChannelCheckBoxes->addWidget(mChannelIndex0CheckBox);
    getBody().addLayout(mChannelCheckBoxes);
    finishLayout();
}

void AudioEditActionFadePropertiesWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionFadePropertiesUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    mFade = request.mFade;
    setupTypes();
    setupRange(*request.mAudioDisplaySettings, *request.mMediaFileMetadata, mFade->mStartTime, mFade->mDuration,
               *request.mDuration);
    setupChannelCheckBoxes(request.mChannelCount);
}

void AudioEditActionFadePropertiesWindow::setupTypes()
{
    // Emptied first, so that another setup does not list the types twice.
    mTypePopUpButton->getPopUpMenu().clear();
    QAction* selected = nullptr;
    for (UInt32 index = 0; index < CMediaFileMetadata::sGetFadeInfoCount(); index++) {
        UInt32 type = 0;
        CString fullName;
        CMediaFileMetadata::getFadeInfoAtIndex(index, nullptr, &type, nullptr, &fullName);
        QAction* item = mTypePopUpButton->getPopUpMenu().addAction(SettingsControls::toQString(fullName));
        // The type number travels with the item, so the order of the menu need not follow the
        // numbers; writeValues() reads it back from here.
        item->setData(QVariant::fromValue(type));
        if (type == mFade->mType)
            selected = item;
    }
    mTypePopUpButton->selectItem(selected);
}

void AudioEditActionFadePropertiesWindow::setupChannelCheckBoxes(UInt16 channelCount)
{
    mChannelCheckBoxesArray = {mChannelIndex0CheckBox};
    mChannelIndex0CheckBox->setChecked((mFade->mChannelBitmap & 1) != 0);
    CString format = StringsTable::getLocalizedString(CString(kUnit), CString("channelTitleFormat"));
    for (UInt32 index = 1; index < channelCount; index++) {
        // Titles count channels from 1 and the bitmap from 0: the box at index 1 is titled with
        // the number 2.
        QString title = SettingsControls::toQString(LocalizedFormat::format(format, {CString(index + 1)}));
        QCheckBox* box = sMakeChannelCheckBox(*this, title, (int) index);
        // Channels past the bitmap's 64 bits are never faded.
        box->setChecked((index < 64) && (((mFade->mChannelBitmap >> index) & 1) != 0));
        mChannelCheckBoxes->addWidget(box);
        mChannelCheckBoxesArray.push_back(box);
    }
}

void AudioEditActionFadePropertiesWindow::writeValues()
{
    // Without a selected item the fade keeps the type it had.
    if (QAction* item = mTypePopUpButton->getSelectedItem())
        mFade->mType = item->data().toUInt();
    writeRange(*mFade);
    // The bitmap is built anew from 0, so bits of the old one that have no box are dropped. Boxes
    // 0 and 2 switched on give 1 | 4 = 5.
    UInt64 bitmap = 0;
    // The limit of 64 also keeps the shift below defined, since a 64-bit value cannot be shifted
    // by 64 or more.
    for (size_t index = 0; (index < mChannelCheckBoxesArray.size()) && (index < 64); index++)
        if (mChannelCheckBoxesArray[index]->isChecked())
            bitmap |= UInt64(1) << index;
    mFade->mChannelBitmap = bitmap;
}
