// The region's properties sheet: its name and range. OK writes them; the include-in-export flag is not shown here.
// Remove only for a region already in the markup.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

class CRegion;
struct SAudioEditActionRegionPropertiesUIInfo;

class AudioEditActionRegionPropertiesWindow : public AudioEditActionPropertiesRangeWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionRegionPropertiesUI";

    explicit AudioEditActionRegionPropertiesWindow(QWidget* parent = nullptr);

    // The request's objects outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionRegionPropertiesUIInfo& request);

    QLineEdit* getNameTextField() const { return mNameTextField; }

protected:
    void writeValues() override;

private:
    CRegion* mRegion = nullptr;
    QLineEdit* mNameTextField;
};
