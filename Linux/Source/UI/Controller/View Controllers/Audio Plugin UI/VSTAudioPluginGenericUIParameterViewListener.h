// Told when the user moves a parameter row's slider.

#pragma once

class VSTAudioPluginGenericUIParameterView;

class VSTAudioPluginGenericUIParameterViewListener {
public:
    virtual void vstAudioPluginGenericUIParameterViewSettingChanged(VSTAudioPluginGenericUIParameterView& view) = 0;

protected:
    ~VSTAudioPluginGenericUIParameterViewListener() = default;
};
