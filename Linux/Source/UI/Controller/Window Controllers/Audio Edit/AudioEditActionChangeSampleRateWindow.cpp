/*
 * Binds a sample rate pop-up and its note to a file description through the media format helper.
 * The constructor hands both widgets to the helper, and setup connects the helper to the
 * description only when it has exactly one audio track. Both sheets run the same code and differ
 * in the strings table and window name they pass in.
 */
#include "AudioEditActionChangeSampleRateWindow.h"

#include "CFileMediaInfo.h"
#include "PopUpButton.h"
#include "WidgetNames.h"

#include <QLabel>

using WidgetNames::named;

// MARK: AudioEditActionChangeSampleRateWindow

AudioEditActionChangeSampleRateWindow::AudioEditActionChangeSampleRateWindow(QWidget* parent) :
        AudioEditActionChangeSampleRateWindow(kUnit, "audioEditActionChangeSampleRateWindow", parent)
{
}

// The shared constructor. The table goes to the base class first, because the title and row label
// below are looked up in it.
AudioEditActionChangeSampleRateWindow::AudioEditActionChangeSampleRateWindow(const char* table,
                                                                             const char* windowName,
                                                                             QWidget* parent) :
        AudioEditActionPropertiesWindow(table, windowName, parent),
        mSampleRatePopUpButton(named(new PopUpButton(this), "sampleRatePopUpButton")),
        mSampleRateTextField(named(new QLabel(this), "sampleRateTextField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    mSampleRatePopUpButton->setMinimumWidth(160);
    addRow("sampleRateLabel", {mSampleRatePopUpButton, mSampleRateTextField});
    setRemoveButtonShown(false);
    // The helper has to know its widgets before setup fills them. They are children of this
    // window, deleted by the QWidget destructor after the helper member is gone.
    mMediaFileFormatUIHelper.setSampleRatePopUpButton(mSampleRatePopUpButton);
    mMediaFileFormatUIHelper.setSampleRateTextField(mSampleRateTextField);
    finishLayout();
}

void AudioEditActionChangeSampleRateWindow::setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                                                           CFileMediaInfo& fileMediaInfo)
{
    setAudioEditActionUIInfo(info);
    // The chooser edits one track: for any other description it would have nothing (or the wrong track) to show.
    bool isChoosable = fileMediaInfo.getAudioTrackMediaInfoCount() == 1;
    // Set on every setup, so a sheet disabled for a description with 0 or 2 tracks is enabled
    // again for one with a single track.
    mSampleRatePopUpButton->setEnabled(isChoosable);
    // The helper receives the description's address and edits the caller's object, which is why
    // writeValues has nothing to do.
    if (isChoosable)
        mMediaFileFormatUIHelper.setupWithFileMediaInfo(&fileMediaInfo, false, false, true, false);
}

// MARK: AudioEditActionResampleWindow

AudioEditActionResampleWindow::AudioEditActionResampleWindow(QWidget* parent) :
        AudioEditActionChangeSampleRateWindow(kUnit, "audioEditActionResampleWindow", parent)
{
}
