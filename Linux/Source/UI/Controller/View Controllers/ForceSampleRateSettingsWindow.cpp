/*
 * Edits the forced sample rate through two radio buttons, each with its own rate menu. Each menu
 * works on a small file description owned by the window, and collecting reads the rate from the
 * description of the chosen row. The descriptions are created by the first set-up, so collecting
 * must not come before it.
 */
#include "ForceSampleRateSettingsWindow.h"

#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaAssetProcessSettings.h"
#include "OptionSheetTexts.h"
#include "SettingsControlGroups.h"

#include <QRadioButton>

namespace {

// The description a rate chooser edits: a file of the type with one uncompressed track.
void sSetUpDescription(std::unique_ptr<CFileMediaInfo>& description, MediaFileFormatUIHelper& helper, Float32 rate)
{
    // Built once and then reused; later set-ups change only its rate.
    if (description == nullptr) {
        description = std::make_unique<CFileMediaInfo>(nullptr);
        description->setFileTypeID('AIFF');
        description->addAudioTrackMediaInfo()->setCodecTypeID('NONE');
    }
    // The rate is set before the helper receives the description, so that the menu is filled from
    // the new value.
    description->getAudioTrackMediaInfoAtIndex(0)->setSampleRate(rate);
    helper.setupWithFileMediaInfo(description.get(), false, false, true, false);
}

} // namespace

ForceSampleRateSettingsWindow::ForceSampleRateSettingsWindow() :
        FormatSettingsWindow(OptionSheetTexts::get("forceSampleRateWindowTitle"),
                             OptionSheetTexts::get("optionSheetOKButtonTitle"), OptionSheetTexts::get("optionSheetCancelButtonTitle"))
{
    setObjectName(QStringLiteral("forceSampleRateSettingsWindow"));
    mMatrix = new QButtonGroup(this);
    mMatrix->setObjectName(QStringLiteral("matrix"));
    const char* titleKeys[] = {"forceSampleRatePreSRCTitle", "forceSampleRatePostSRCTitle"};
    MediaFileFormatUIHelper* helpers[] = {&mPreSRCFileFormatUIHelper, &mPostSRCFileFormatUIHelper};
    const char* popUpNames[] = {"preSRCSampleRatePopUpButton", "postSRCSampleRatePopUpButton"};
    for (int row = 0; row < 2; row++) {
        // The temporary byte array behind the name lives until the end of this whole statement, so
        // the pointer stays valid during addRow().
        auto* button = addRow(QStringLiteral("matrixRow%1").arg(row).toLatin1().constData(), QString(),
                              new QRadioButton(OptionSheetTexts::get(titleKeys[row])));
        mMatrix->addButton(button, row);
        helpers[row]->setSampleRatePopUpButton(addRow(popUpNames[row], QString(), new PopUpButton));
    }
}

// Defined here because the header only declares CFileMediaInfo, and the unique pointers need the
// complete type to delete it.
ForceSampleRateSettingsWindow::~ForceSampleRateSettingsWindow() = default;

void ForceSampleRateSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    mStoredOption = settings->mForceSampleRateOption;
    SettingsControls::selectRow(mMatrix, settings->mForceSampleRateOption);
    // Both menus start from the one stored rate, whichever row is selected.
    sSetUpDescription(mPreSRCFileMediaInfo, mPreSRCFileFormatUIHelper, settings->mForceSampleRateSampleRate);
    sSetUpDescription(mPostSRCFileMediaInfo, mPostSRCFileFormatUIHelper, settings->mForceSampleRateSampleRate);
}

void ForceSampleRateSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    // Anything but row 0 is stored as 1. A stored option of 3, which has no button, becomes 1
    // unless the user selects row 0, and the rate then comes from the second description.
    settings->mForceSampleRateOption = (SettingsControls::getSelectedRow(mMatrix, mStoredOption) != 0) ? 1 : 0;
    const CFileMediaInfo& description =
            (settings->mForceSampleRateOption == 0) ? *mPreSRCFileMediaInfo : *mPostSRCFileMediaInfo;
    settings->mForceSampleRateSampleRate = description.getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false);
}
