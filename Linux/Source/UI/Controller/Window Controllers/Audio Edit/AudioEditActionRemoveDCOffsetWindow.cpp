/*
 * Lets one offset be set by slider, text or reset and keeps both controls on the same number. Each
 * of the three handlers ends in setOffset, which writes through the request's pointer and then
 * refreshes the controls from the stored value. The setup must come before any of them, as mValue
 * is null until then.
 */
#include "AudioEditActionRemoveDCOffsetWindow.h"

#include "CAudioEditActionUI.h"
#include "SettingsControlGroups.h"
#include "ValueSlider.h"
#include "WidgetNames.h"

#include <QLineEdit>

#include <cmath>

using WidgetNames::named;

AudioEditActionRemoveDCOffsetWindow::AudioEditActionRemoveDCOffsetWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionRemoveDCOffsetWindow", parent),
        mSlider(named(new ValueSlider(this), "slider")), mTextField(makeTextField("textField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    mSlider->setMinValue(-1.0);
    mSlider->setMaxValue(1.0);
    addRow("offsetLabel", {mSlider});
    addRow("valueLabel", {mTextField});
    SettingsControls::onMoved(mSlider, [this] { sliderChanged(); });
    SettingsControls::onEdited(mTextField, *this, [this] { textFieldChanged(); });
    mResetButton = addResetButton([this] { reset(); });
    finishLayout();
}

void AudioEditActionRemoveDCOffsetWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionRemoveDCOffsetSettingsUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    mValue = request.mValue;
    mValueDefault = request.mResetValue;
    updateUI();
}

Float32 AudioEditActionRemoveDCOffsetWindow::sOffsetForText(const QString& text)
{
    Float32 offset = SettingsControls::toCString(text).getFloat32();
    // isfinite is false for NaN as well as for both infinities, for which the slider has no
    // position.
    return std::isfinite(offset) ? offset : 0.0F;
}

void AudioEditActionRemoveDCOffsetWindow::sliderChanged()
{
    setOffset(static_cast<Float32>(mSlider->getDoubleValue()));
}

void AudioEditActionRemoveDCOffsetWindow::textFieldChanged()
{
    setOffset(sOffsetForText(mTextField->text()));
}

void AudioEditActionRemoveDCOffsetWindow::reset()
{
    setOffset(mValueDefault);
}

void AudioEditActionRemoveDCOffsetWindow::setOffset(Float32 offset)
{
    *mValue = offset;
    // Refreshes the field as well as the slider: a typed "0.12345" is stored with its digits while
    // the field goes on to show "+0.123".
    updateUI();
}

void AudioEditActionRemoveDCOffsetWindow::updateUI()
{
    mSlider->setDoubleValue(*mValue);
    // A typed "-0" is the zero offset, shown as 0 is, not as "-0.000".
    double offset = (*mValue == 0.0F) ? 0.0 : *mValue;
    mTextField->setText(sSignedText(offset, QString::number(offset, 'f', 3)));
}
