// The controls that edit one channel value of the gain and DC-offset interfaces, for the master value or for one
// channel row: a slider with the titles of its two ends, and one or more titled text fields that show the value in
// their own units. A value the slider cannot show (out of its range, infinite, not a number) is shown at the
// slider's nearer end (the minimum for a value that is not a number) and is not written back until the user
// changes it. A field is read on Return or when it loses focus, and only when the user edited it: its leading
// number (0 without one), bounded by the slider's range. Main thread only.

#pragma once

#include "BasicTypes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class CString;
class QLineEdit;
class ValueSlider;

// One text field: its title's key and its outlet names (in a row and among the master controls), what it shows of
// a value, and the slider value its number stands for (not yet bounded).
struct SQFChannelValueField {
    const char* mTitleKey;
    const char* mTitleName;
    const char* mAllChannelsTitleName;
    const char* mName;
    const char* mAllChannelsName;
    double (*mFieldValueFromValue)(Float32 value);
    double (*mSliderValueFromFieldValue)(double fieldValue);
    CString (*mText)(double fieldValue);
};

// How one kind of value is shown: the slider's range in its own units and the conversions from the value to them.
struct SQFChannelValueFormat {
    double mSliderMinValue;
    double mSliderMaxValue;
    double (*mSliderValueFromValue)(Float32 value);
    Float32 (*mValueFromSliderValue)(double sliderValue);
    std::vector<SQFChannelValueField> mFields;
};

class QFChannelValueControls : public QWidget {
public:
    // The texts come from the strings table of the unit; the master controls take their "allChannels" names.
    QFChannelValueControls(const SQFChannelValueFormat& format, const char* unit, bool isAllChannels,
                           QWidget* parent = nullptr);

    void showValue(Float32 value);
    // Called with each value the user chooses, while the context lives.
    void setAction(QObject& context, std::function<void(Float32 value)> action);

    ValueSlider& getSlider() const { return *mSlider; }

private:
    double getBoundedSliderValue(double sliderValue) const;
    void choose(double sliderValue);
    void fieldEdited(size_t index);

    const SQFChannelValueFormat& mFormat;
    ValueSlider* mSlider;
    std::vector<QLineEdit*> mFieldEdits;
    QPointer<QObject> mContext;
    std::function<void(Float32 value)> mAction;
};
