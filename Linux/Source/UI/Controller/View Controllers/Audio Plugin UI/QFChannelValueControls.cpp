/*
 * Shows one value on a slider and in text fields, and turns a slider move or a typed number into a
 * new value for the action. Slider units are the meeting point: a field's number is converted to
 * them, bounded, and only then converted to the value handed on. Choosing a value redraws nothing
 * here; the controls follow when showValue is called. The format is kept by reference, so it must
 * outlive the controls.
 */
#include "QFChannelValueControls.h"

#include "CString.h"
#include "QFPluginUIControls.h"
#include "ValueSlider.h"
#include "WidgetNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

using WidgetNames::named;

namespace {

constexpr int kSliderWidth = 160;
constexpr int kFieldWidth = 60;

QLabel* sTitle(const char* unit, const char* key, const char* name, QWidget* parent)
{
    return named(new QLabel(QFPluginUIControls::getLocalizedString(unit, key), parent), name);
}

} // namespace

QFChannelValueControls::QFChannelValueControls(const SQFChannelValueFormat& format, const char* unit,
                                               bool isAllChannels, QWidget* parent) :
    QWidget(parent), mFormat(format), mSlider(new ValueSlider(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sTitle(unit, "sliderMinValueTitle",
                             isAllChannels ? "allChannelsSliderMinValueTitleTextField" : "sliderMinValueTitleTextField",
                             this));
    mSlider->setObjectName(QString::fromLatin1(isAllChannels ? "allChannelsSlider" : "slider"));
    mSlider->setMinValue(format.mSliderMinValue);
    mSlider->setMaxValue(format.mSliderMaxValue);
    mSlider->setFixedWidth(kSliderWidth);
    mSlider->setAction([this] { choose(mSlider->getDoubleValue()); });
    layout->addWidget(mSlider);
    layout->addWidget(sTitle(unit, "sliderMaxValueTitle",
                             isAllChannels ? "allChannelsSliderMaxValueTitleTextField" : "sliderMaxValueTitleTextField",
                             this));
    for (const SQFChannelValueField& field : format.mFields) {
        layout->addWidget(sTitle(unit, field.mTitleKey,
                                 isAllChannels ? field.mAllChannelsTitleName : field.mTitleName, this));
        auto* edit = named(new QLineEdit(this), isAllChannels ? field.mAllChannelsName : field.mName);
        edit->setFixedWidth(kFieldWidth);
        // The place this edit is about to take in mFieldEdits, which matches its field's place in
        // the format. It is captured by value, so each connection keeps its own.
        size_t index = mFieldEdits.size();
        connect(edit, &QLineEdit::editingFinished, this, [this, index] { fieldEdited(index); });
        layout->addWidget(edit);
        mFieldEdits.push_back(edit);
    }
    layout->addStretch();
}

void QFChannelValueControls::showValue(Float32 value)
{
    // Only the slider is bounded. With a range of -1 to 1, the value 3 puts the slider at 1 while
    // a field in the same units still shows 3.
    double sliderValue = getBoundedSliderValue(mFormat.mSliderValueFromValue(value));
    mSlider->setDoubleValue(sliderValue);
    for (size_t index = 0; index < mFieldEdits.size(); index++) {
        const SQFChannelValueField& field = mFormat.mFields[index];
        double fieldValue = field.mFieldValueFromValue(value);
        // A field that cannot show the value is worked out again from the bounded slider position:
        // in that range, positive infinity shows as 1 and not a number as -1.
        if (!std::isfinite(fieldValue))
            fieldValue = field.mFieldValueFromValue(mFormat.mValueFromSliderValue(sliderValue));
        // setText also clears the edit's modified flag, so a shown value does not count as typed
        // by the user.
        mFieldEdits[index]->setText(QString::fromUtf8(field.mText(fieldValue).getCString().getBytes()));
    }
}

void QFChannelValueControls::setAction(QObject& context, std::function<void(Float32 value)> action)
{
    // The context is held by a guarded pointer: once it is destroyed, choose calls nothing, even
    // though the action is still stored.
    mContext = &context;
    mAction = std::move(action);
}

// Not a number goes to the minimum, as the comparisons below would let it through.
double QFChannelValueControls::getBoundedSliderValue(double sliderValue) const
{
    if (std::isnan(sliderValue) || (sliderValue < mFormat.mSliderMinValue))
        return mFormat.mSliderMinValue;
    return std::min(sliderValue, mFormat.mSliderMaxValue);
}

void QFChannelValueControls::choose(double sliderValue)
{
    if (mContext && mAction)
        mAction(mFormat.mValueFromSliderValue(getBoundedSliderValue(sliderValue)));
}

void QFChannelValueControls::fieldEdited(size_t index)
{
    QLineEdit& edit = *mFieldEdits[index];
    // editingFinished also comes when an untouched field loses focus. Without this test, passing
    // through a field that shows 0.12 for 0.123 would store the rounded number.
    if (!edit.isModified())
        return;
    // Cleared first, because Return and the later loss of focus each send the signal; the second
    // then finds nothing to do.
    edit.setModified(false);
    double fieldValue = CString(edit.text().toUtf8().constData()).getFloat64();
    choose(mFormat.mFields[index].mSliderValueFromFieldValue(fieldValue));
}
