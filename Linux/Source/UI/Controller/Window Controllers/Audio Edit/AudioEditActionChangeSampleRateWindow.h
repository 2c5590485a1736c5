// The settings sheets of changing the sample rate and of resampling, one window over two strings tables: the
// format chooser's rate pop-up and its note, bound to the action's description, which every choice changes at once
// (the chooser's rules: no unchanged rate, pulled rates offered, the codec keeps the rate legal). OK collects
// nothing. The chooser takes a description of exactly one audio track; any other leaves the pop-up empty and
// disabled and the description as it is.

#pragma once

#include "AudioEditActionPropertiesWindow.h"
#include "MediaFileFormatUIHelper.h"

class CFileMediaInfo;

class AudioEditActionChangeSampleRateWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionChangeSampleRateUI";

    explicit AudioEditActionChangeSampleRateWindow(QWidget* parent = nullptr);

    // The description outlives the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info, CFileMediaInfo& fileMediaInfo);

    MediaFileFormatUIHelper& getMediaFileFormatUIHelper() { return mMediaFileFormatUIHelper; }
    PopUpButton* getSampleRatePopUpButton() const { return mSampleRatePopUpButton; }
    QLabel* getSampleRateTextField() const { return mSampleRateTextField; }

protected:
    AudioEditActionChangeSampleRateWindow(const char* table, const char* windowName, QWidget* parent);

    // Every choice is in the description as it is made.
    void writeValues() override {}

private:
    PopUpButton* mSampleRatePopUpButton;
    QLabel* mSampleRateTextField;
    MediaFileFormatUIHelper mMediaFileFormatUIHelper;
};

// The same sheet for resampling, with its own texts.
class AudioEditActionResampleWindow : public AudioEditActionChangeSampleRateWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionResampleUI";

    explicit AudioEditActionResampleWindow(QWidget* parent = nullptr);
};
