// The option window of the forced sample rate: whether the source is taken to be at the rate before any
// conversion (row 0) or the converted output is given it (row 1), and the rate of each, chosen as the format
// chooser offers rates (pulled rates included, no unchanged item). The window keeps its two descriptions between
// runs and sets their rate again at every set-up; the collected rate is that of the chosen row's chooser, as
// stored. Cancel and OK end its modal run with 1 and 0. Main thread only.

#pragma once

#include "Format Settings/FormatSettingsWindow.h"
#include "MediaFileFormatUIHelper.h"

#include <QButtonGroup>

#include <memory>

class CFileMediaInfo;
class CMediaAssetProcessSettings;

class ForceSampleRateSettingsWindow : public FormatSettingsWindow {
public:
    ForceSampleRateSettingsWindow();
    ~ForceSampleRateSettingsWindow() override;

    void setupUIWithSettings(CMediaAssetProcessSettings* settings);
    void collectUIToSettings(CMediaAssetProcessSettings* settings) const;

    QButtonGroup* getMatrix() const { return mMatrix; }
    MediaFileFormatUIHelper& getPreSRCFileFormatUIHelper() { return mPreSRCFileFormatUIHelper; }
    MediaFileFormatUIHelper& getPostSRCFileFormatUIHelper() { return mPostSRCFileFormatUIHelper; }
    // Null until the first set-up.
    CFileMediaInfo* getPreSRCFileMediaInfo() const { return mPreSRCFileMediaInfo.get(); }
    CFileMediaInfo* getPostSRCFileMediaInfo() const { return mPostSRCFileMediaInfo.get(); }

private:
    SInt32 mStoredOption = 0;
    QButtonGroup* mMatrix;
    MediaFileFormatUIHelper mPreSRCFileFormatUIHelper;
    MediaFileFormatUIHelper mPostSRCFileFormatUIHelper;
    std::unique_ptr<CFileMediaInfo> mPreSRCFileMediaInfo;
    std::unique_ptr<CFileMediaInfo> mPostSRCFileMediaInfo;
};
