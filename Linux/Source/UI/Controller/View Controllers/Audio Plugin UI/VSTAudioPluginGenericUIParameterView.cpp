/*
 * Ties a slider and two labels to one parameter of an effect. setupWithPlugin stores the effect
 * and index, fills the name label and calls updateUI, which reads the value and its texts back
 * from the effect. A move of the slider runs the other way: sliderChanged writes the parameter,
 * tells the listener, then calls updateUI again. While mPlugin is null, before setup or after
 * detaching, both paths return at once.
 */
#include "VSTAudioPluginGenericUIParameterView.h"

#include "CVSTAudioPlugin.h"
#include "VSTAudioPluginGenericUIParameterViewListener.h"
#include "VSTPluginInterface.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QUtf8StringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kEffectTextBytes = 1024;
// Arrow keys step a hundredth, page keys an eighth of the range.
constexpr int kSliderSingleStep = VSTAudioPluginGenericUIParameterView::kSliderSteps / 100;
constexpr int kSliderPageStep = VSTAudioPluginGenericUIParameterView::kSliderSteps / 8;

bool sIsBlank(char character)
{
    return (character == ' ') || (character == '\t') || (character == '\r') || (character == '\n');
}

} // namespace

VSTAudioPluginGenericUIParameterView::VSTAudioPluginGenericUIParameterView(QWidget* parent) :
    QWidget(parent), mLabelTextField(new QLabel(this)), mSlider(new QSlider(Qt::Horizontal, this)),
    mUnitsTextField(new QLabel(this))
{
    mLabelTextField->setObjectName(QStringLiteral("labelTextField"));
    mLabelTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLabelTextField->setGeometry(8, 2, 180, kRowHeight - 4);
    mSlider->setObjectName(QStringLiteral("slider"));
    mSlider->setRange(0, kSliderSteps);
    mSlider->setSingleStep(kSliderSingleStep);
    mSlider->setPageStep(kSliderPageStep);
    mSlider->setGeometry(196, 2, 200, kRowHeight - 4);
    mUnitsTextField->setObjectName(QStringLiteral("unitsTextField"));
    mUnitsTextField->setGeometry(404, 2, kRowWidth - 412, kRowHeight - 4);
    resize(kRowWidth, kRowHeight);
    connect(mSlider, &QSlider::valueChanged, this, [this](int position) { sliderChanged(position); });
}

QString VSTAudioPluginGenericUIParameterView::readEffectText(CVSTAudioPlugin& plugin, int32_t opcode, int32_t index)
{
    // Zeroed whole, and cut at its last byte, since some effects write no terminator.
    std::array<char, kEffectTextBytes> buffer{};
    plugin.dispatch(opcode, index, 0, buffer.data(), 0.0F);
    buffer.back() = 0;
    const char* start = buffer.data();
    // The zero forced into the last byte bounds this scan to the buffer.
    const char* end = start + std::strlen(start);
    while ((start < end) && sIsBlank(*start))
        start++;
    // Testing against start first stops an all-blank text from being read backwards past the
    // buffer; it ends up empty.
    while ((end > start) && sIsBlank(end[-1]))
        end--;
    QUtf8StringView text(start, end - start);
    return text.isValidUtf8() ? text.toString() : QString();
}

void VSTAudioPluginGenericUIParameterView::setupWithPlugin(CVSTAudioPlugin& plugin, uint32_t parameterIndex)
{
    mPlugin = &plugin;
    mParameterIndex = parameterIndex;
    QString name = readEffectText(plugin, kVSTEffectGetParameterName, (int32_t) parameterIndex);
    // "Gain" and "Gain:" both show as "Gain:", so a name that brings its own colon does not get
    // two.
    if (!name.endsWith(QLatin1Char(':')))
        name += QLatin1Char(':');
    mLabelTextField->setText(name);
    updateUI();
}

void VSTAudioPluginGenericUIParameterView::updateUI()
{
    if (mPlugin == nullptr)
        return;
    auto index = (int32_t) mParameterIndex;
    double value = mPlugin->getParameter(index);
    // VST values are 0 to 1; an effect answering outside that (or NaN) shows at the nearest end.
    value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    {
        // Without the blocker, setValue would reach sliderChanged and a mere refresh would write
        // the rounded value to the effect: 0.33333 becomes position 3333 and would go back as
        // 0.3333.
        QSignalBlocker blocker(mSlider);
        mSlider->setValue((int) std::lround(value * kSliderSteps));
    }
    mUnitsTextField->setText(readEffectText(*mPlugin, kVSTEffectGetParameterDisplay, index) + QLatin1Char(' ') +
                             readEffectText(*mPlugin, kVSTEffectGetParameterLabel, index));
}

void VSTAudioPluginGenericUIParameterView::sliderChanged(int position)
{
    if (mPlugin == nullptr)
        return;
    // Position 2500 of 10000 writes 0.25.
    mPlugin->setParameter((int32_t) mParameterIndex, (float) position / (float) kSliderSteps);
    if (mListener != nullptr)
        mListener->vstAudioPluginGenericUIParameterViewSettingChanged(*this);
    // Reads the parameter back, so the slider moves to whatever value the effect now reports, even
    // if it differs from the one written.
    updateUI();
}
