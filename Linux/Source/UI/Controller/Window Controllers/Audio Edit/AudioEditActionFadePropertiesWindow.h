// The fade's properties sheet: its type among the six fade types, its range, and one check box per channel of the
// edited file, the first titled by the sheet, the others by "channelTitleFormat" with the channel number; each
// further channel makes the sheet 26 points taller. OK writes the type, the range and a channel bitmap of exactly
// the boxes that are on; the fade's channel count stays as it came. Remove is always offered.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

class CFade;
class QCheckBox;
struct SAudioEditActionFadePropertiesUIInfo;

class AudioEditActionFadePropertiesWindow : public AudioEditActionPropertiesRangeWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionFadePropertiesUI";
    static constexpr int kChannelCheckBoxHeight = 26;

    explicit AudioEditActionFadePropertiesWindow(QWidget* parent = nullptr);

    // The request's objects outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionFadePropertiesUIInfo& request);

    PopUpButton* getTypePopUpButton() const { return mTypePopUpButton; }
    QCheckBox* getChannelIndex0CheckBox() const { return mChannelIndex0CheckBox; }
    // In channel order, the first box included.
    const std::vector<QCheckBox*>& getChannelCheckBoxesArray() const { return mChannelCheckBoxesArray; }

protected:
    void writeValues() override;

private:
    void setupTypes();
    void setupChannelCheckBoxes(UInt16 channelCount);

    CFade* mFade = nullptr;
    PopUpButton* mTypePopUpButton;
    QCheckBox* mChannelIndex0CheckBox;
    QVBoxLayout* mChannelCheckBoxes;
    std::vector<QCheckBox*> mChannelCheckBoxesArray;
};
