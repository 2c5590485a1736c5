// The marker's properties sheet: name and time of one marker, or of the two markers of a pair (without a second
// marker its rows are disabled). A typed time is held inside the file at once and shown as held. OK writes names
// and times; Remove only for a first marker already in the markup.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

struct SAudioEditActionMarkerPropertiesUIInfo;

class AudioEditActionMarkerPropertiesWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionMarkerPropertiesUI";

    explicit AudioEditActionMarkerPropertiesWindow(QWidget* parent = nullptr);

    // The request's objects outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionMarkerPropertiesUIInfo& request);

    QLineEdit* getName1TextField() const { return mName1TextField; }
    QLineEdit* getTime1TextField() const { return mTime1TextField; }
    QLabel* getName2TitleTextField() const { return mName2TitleTextField; }
    QLineEdit* getName2TextField() const { return mName2TextField; }
    QLabel* getTime2TitleTextField() const { return mTime2TitleTextField; }
    QLineEdit* getTime2TextField() const { return mTime2TextField; }
    const CTimeInfo& getTime1() const { return mTime1; }
    const CTimeInfo& getTime2() const { return mTime2; }

    void time1Changed();
    void time2Changed();

protected:
    void writeValues() override;

private:
    void timeChanged(QLineEdit& field, CTimeInfo& time);
    void showTime(QLineEdit& field, const CTimeInfo& time);

    CMarker* mMarker1 = nullptr;
    CMarker* mMarker2 = nullptr;
    CTimeInfo mMaxDuration;
    CTimeInfo mTime1;
    CTimeInfo mTime2;
    UInt32 mTimeFormat = 0;
    QLineEdit* mName1TextField;
    QLineEdit* mTime1TextField;
    QLabel* mName2TitleTextField;
    QLineEdit* mName2TextField;
    QLabel* mTime2TitleTextField;
    QLineEdit* mTime2TextField;
};
