/*
 * Edits one gain through three linked controls. A slider move or a field edit is turned into a
 * linear level, stored by setGain through the caller's pointer, and then shown again in all the
 * controls by updateUI. The gain itself is the only state, so the controls cannot drift apart.
 * Setup must supply both gain pointers before a control is used.
 */
#include "AudioEditActionApplyGainWindow.h"

#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "SettingsControlGroups.h"
#include "ValueSlider.h"
#include "WidgetNames.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

using WidgetNames::named;

namespace {

// The reference for every conversion in this sheet: a gain of 1.0 is 0 dB and 100%.
constexpr Float32 kFullScale = 1.0F;

// The fields take the number alone; the level texts carry their unit.
QString sWithoutUnit(const CString& text, const char* unit)
{
    // Only a suffix at the very end is cut, so "50%" becomes "50", and a text without the unit
    // comes back whole.
    QString number = SettingsControls::toQString(text);
    QString suffix = QString::fromUtf8(unit);
    return number.endsWith(suffix) ? number.chopped(suffix.size()) : number;
}

} // namespace

AudioEditActionApplyGainWindow::AudioEditActionApplyGainWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionApplyGainWindow", parent),
        mSlider(named(new ValueSlider(this), "slider")), mDBTextField(makeTextField("dbTextField")),
        mPercentTextField(makeTextField("percentTextField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    mSlider->setMinValue(kMinimumDecibels);
    mSlider->setMaxValue(kMaximumDecibels);
    addRow("gainLabel", {mSlider});
    addRow("dbLabel", {mDBTextField});
    addRow("percentLabel", {mPercentTextField});
    SettingsControls::onMoved(mSlider, [this] { sliderChanged(); });
    SettingsControls::onEdited(mDBTextField, *this, [this] { dbChanged(); });
    SettingsControls::onEdited(mPercentTextField, *this, [this] { percentChanged(); });
    mResetButton = addResetButton([this] { reset(); });
    finishLayout();
}

void AudioEditActionApplyGainWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionApplyGainSettingsUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    // The pointers are kept, not the numbers, so edits reach the action directly. They are set
    // before updateUI, which reads the current gain through its pointer.
    mCurrentGain = request.mGain;
    mDefaultGain = request.mDefaultGain;
    updateUI();
}

Float32 AudioEditActionApplyGainWindow::sParseLevel(const QString& text)
{
    // An ordinary text such as "50" with "%" returns from here. A result that is not finite must
    // not get into the gain, because the slider and both fields are computed from it.
    Float32 level = CAudioTrackMediaInfo::sParseLevel(SettingsControls::toCString(text), kFullScale);
    if (std::isfinite(level))
        return level;
    // "nan" and numbers beyond range: the text's unit with no number.
    CString unit(text.contains(QLatin1Char('%')) ? "%" : "");
    return CAudioTrackMediaInfo::sParseLevel(unit, kFullScale);
}

void AudioEditActionApplyGainWindow::sliderChanged()
{
    // The slider works in decibels while the stored gain is linear, so its position is converted
    // first.
    setGain(CAudioTrackMediaInfo::sDecibelsToLevel(static_cast<Float32>(mSlider->getDoubleValue()), kFullScale));
}

void AudioEditActionApplyGainWindow::dbChanged()
{
    setGain(sParseLevel(mDBTextField->text()));
}

void AudioEditActionApplyGainWindow::percentChanged()
{
    // The field shows a bare number, so the unit is put back before parsing; otherwise 50 would be
    // read as decibels. "nan" arrives as "nan%" and falls back to parsing "%" alone.
    setGain(sParseLevel(mPercentTextField->text() + QStringLiteral("%")));
}

void AudioEditActionApplyGainWindow::reset()
{
    setGain(*mDefaultGain);
}

void AudioEditActionApplyGainWindow::setGain(Float32 gain)
{
    *mCurrentGain = gain;
    // Refreshing everything also rewrites the field just edited, so it shows the stored gain and
    // not the raw typing.
    updateUI();
}

void AudioEditActionApplyGainWindow::updateUI()
{
    Float32 gain = *mCurrentGain;
    // For a gain of 0 this is -infinity; the slider then gets -80, while the decibel field is
    // still given the unclamped value.
    Float32 decibels = CAudioTrackMediaInfo::sLevelToDecibels(gain, kFullScale);
    // Silence is -infinity decibels: the slider's bottom, not the 0 it would read.
    mSlider->setDoubleValue(std::max<double>(decibels, kMinimumDecibels));
    QString decibelText = sWithoutUnit(CAudioTrackMediaInfo::sGetLevelAsDecibelString(gain, kFullScale), "dB");
    mDBTextField->setText(sSignedText(decibels, decibelText));
    mPercentTextField->setText(sWithoutUnit(CAudioTrackMediaInfo::sGetLevelAsPercentString(gain, kFullScale), "%"));
}
