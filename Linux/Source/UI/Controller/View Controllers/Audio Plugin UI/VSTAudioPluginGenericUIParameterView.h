// One parameter row of the generic VST interface: the parameter's name, a slider over its 0 to 1 value (as VST
// effects take it) and the value as the effect renders it, with its unit. Every text comes from the effect through
// its dispatcher; a move of the slider writes the parameter and shows the effect's text for the new value.
//
// The row places its widgets itself (a fixed height, thousands of rows stacked in one document view). It may
// outlive its plug-in on screen: once detached it writes nothing and shows what it showed. Main thread only.

#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class CVSTAudioPlugin;
class QLabel;
class QSlider;
class VSTAudioPluginGenericUIParameterViewListener;

class VSTAudioPluginGenericUIParameterView : public QWidget {
public:
    static constexpr int kSliderSteps = 10000;
    static constexpr int kRowHeight = 24;
    static constexpr int kRowWidth = 540;

    explicit VSTAudioPluginGenericUIParameterView(QWidget* parent = nullptr);

    void setListener(VSTAudioPluginGenericUIParameterViewListener* listener) { mListener = listener; }
    void setupWithPlugin(CVSTAudioPlugin& plugin, uint32_t parameterIndex);
    // Shows the parameter's present value and the effect's text for it.
    void updateUI();
    void detachFromPlugin() { mPlugin = nullptr; }

    uint32_t getParameterIndex() const { return mParameterIndex; }
    QLabel* getLabelTextField() const { return mLabelTextField; }
    QSlider* getSlider() const { return mSlider; }
    QLabel* getUnitsTextField() const { return mUnitsTextField; }

    // Text an effect wrote for the opcode and index: at most 1023 bytes up to the first zero, UTF-8 or nothing,
    // without leading and trailing blanks, tabs and line ends.
    static QString readEffectText(CVSTAudioPlugin& plugin, int32_t opcode, int32_t index);

private:
    void sliderChanged(int position);

    VSTAudioPluginGenericUIParameterViewListener* mListener = nullptr;
    CVSTAudioPlugin* mPlugin = nullptr;
    uint32_t mParameterIndex = 0;
    QLabel* mLabelTextField;
    QSlider* mSlider;
    QLabel* mUnitsTextField;
};
