/*
 * Fills a properties sheet with a name row above the range rows and, when the values are
 * collected, writes both back into the region it was set up with.
 */
#include "AudioEditActionRegionPropertiesWindow.h"

#include "CArray.h"
#include "CAudioEditActionUI.h"
#include "CMediaFileMetadata.h"

#include <QLineEdit>

AudioEditActionRegionPropertiesWindow::AudioEditActionRegionPropertiesWindow(QWidget* parent) :
        AudioEditActionPropertiesRangeWindow(kUnit, "audioEditActionRegionPropertiesWindow", parent),
        mNameTextField(makeTextField("nameTextField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    addRow("nameLabel", {mNameTextField});
    addRangeRows();
    finishLayout();
}

void AudioEditActionRegionPropertiesWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionRegionPropertiesUIInfo& request)
{
    // Must be set before writeValues runs, which writes through this pointer: until the setup it
    // is null.
    mRegion = request.mRegion;
    setupNamedItem(info, request, *mRegion, *mNameTextField, request.mMediaFileMetadata->getRegions());
}

void AudioEditActionRegionPropertiesWindow::writeValues()
{
    sWriteName(*mNameTextField, mRegion->mName);
    writeRange(*mRegion);
}
