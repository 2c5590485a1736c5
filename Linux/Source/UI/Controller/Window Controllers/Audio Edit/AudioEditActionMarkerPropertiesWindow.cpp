/*
 * Edits the name and time of one marker or of a pair. Setup copies the times into mTime1 and
 * mTime2; when a time field is finished, its text is parsed into that copy, limited to the file
 * and shown again. writeValues() stores these copies, while names are taken from their fields only
 * at that point. A null mMarker2 means a single marker, and the second half of each step is then
 * skipped.
 */
#include "AudioEditActionMarkerPropertiesWindow.h"

#include "CArray.h"
#include "CAudioEditActionUI.h"
#include "CMediaFileMetadata.h"
#include "SettingsControlGroups.h"

#include <QLabel>
#include <QLineEdit>

AudioEditActionMarkerPropertiesWindow::AudioEditActionMarkerPropertiesWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionMarkerPropertiesWindow", parent),
        mName1TextField(makeTextField("name1TextField")), mTime1TextField(makeTextField("time1TextField")),
        mName2TextField(makeTextField("name2TextField")), mTime2TextField(makeTextField("time2TextField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    addRow("name1Label", {mName1TextField});
    addRow("time1Label", {mTime1TextField});
    // The labels of the second marker are kept so that setup can enable or disable them together
    // with their fields.
    mName2TitleTextField = addRow("name2Label", {mName2TextField});
    mName2TitleTextField->setObjectName(QStringLiteral("name2TitleTextField"));
    mTime2TitleTextField = addRow("time2Label", {mTime2TextField});
    mTime2TitleTextField->setObjectName(QStringLiteral("time2TitleTextField"));
    // The signal comes when Return is pressed or the field loses focus, so a half-typed time is
    // not parsed or rewritten under the user's hands.
    connect(mTime1TextField, &QLineEdit::editingFinished, this, [this] { time1Changed(); });
    connect(mTime2TextField, &QLineEdit::editingFinished, this, [this] { time2Changed(); });
    finishLayout();
}

void AudioEditActionMarkerPropertiesWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionMarkerPropertiesUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    mMarker1 = request.mMarker;
    mMarker2 = request.mSecondMarker;
    // The longest time and the format have to be set before the times below, which are prepared
    // with the one and shown with the other.
    mMaxDuration = *request.mDuration;
    mTimeFormat = sTimeFormat(*request.mAudioDisplaySettings);
    mTime1 = CAudioEditActionPropertiesRange::withUsableRate(mMarker1->mTime, mMaxDuration);
    sShowName(*mName1TextField, mMarker1->mName);
    showTime(*mTime1TextField, mTime1);
    if (mMarker2 != nullptr) {
        mTime2 = CAudioEditActionPropertiesRange::withUsableRate(mMarker2->mTime, mMaxDuration);
        sShowName(*mName2TextField, mMarker2->mName);
        showTime(*mTime2TextField, mTime2);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{mName2TitleTextField, mName2TextField,
                                                            mTime2TitleTextField, mTime2TextField})
        control->setEnabled(mMarker2 != nullptr);
    setRemoveButtonShown(sContains(request.mMediaFileMetadata->getMarkers(), mMarker1));
}

void AudioEditActionMarkerPropertiesWindow::time1Changed()
{
    timeChanged(*mTime1TextField, mTime1);
}

void AudioEditActionMarkerPropertiesWindow::time2Changed()
{
    timeChanged(*mTime2TextField, mTime2);
}

// The order matters: parse, limit, then show, so that the field displays the very time that would
// be stored. Setting the text from code does not send editingFinished, so this does not call
// itself again.
void AudioEditActionMarkerPropertiesWindow::timeChanged(QLineEdit& field, CTimeInfo& time)
{
    time.setTimeFromString(SettingsControls::toCString(field.text()), mTimeFormat);
    CAudioEditActionPropertiesRange::limitToFile(time, mMaxDuration);
    showTime(field, time);
}

void AudioEditActionMarkerPropertiesWindow::showTime(QLineEdit& field, const CTimeInfo& time)
{
    field.setText(SettingsControls::toQString(time.getTimeString(mTimeFormat)));
}

void AudioEditActionMarkerPropertiesWindow::writeValues()
{
    sWriteName(*mName1TextField, mMarker1->mName);
    // Takes the time already limited by timeChanged(), not the field's text, which may be rounded
    // by the display format.
    mMarker1->mTime = mTime1;
    if (mMarker2 == nullptr)
        return;
    sWriteName(*mName2TextField, mMarker2->mName);
    mMarker2->mTime = mTime2;
}
