// The codecs' settings windows: AAC (Low Complexity and Low Delay, one body), FLAC, Vorbis and MP3. Each edits
// the record it is filled from; readBack writes what the window shows into a record, and the procedures keep it
// only on OK. Bit rates come from the codec's list for the track being set up. Main thread.

#pragma once

#include "BasicTypes.h"
#include "CAACAudioCodecEncodingSettings.h"
#include "CFLACAudioCodec.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CMediaInfoBitrateInfo.h"
#include "CVorbisAudioCodec.h"
#include "FormatSettingsWindow.h"

#include <QButtonGroup>
#include <QLabel>

#include <vector>

class CAudioTrackMediaInfo;

class AACAudioCodecSettingsWindow : public FormatSettingsWindow {
public:
    explicit AACAudioCodecSettingsWindow(bool isLowDelay);

    // Keeps both (not owned); the mode item and the quality from the record, then updateUI.
    void setup(CAACLCAudioCodecEncodingSettings* settings, const CAudioTrackMediaInfo* track);
    void bitrateControlModeChanged() { updateUI(); }
    // The title and the list of the chosen mode; the record's rate selected, else the first entry.
    void updateUI();
    void retrieveSettingsFromUI();

    PopUpButton* getBitrateControlModePopUpButton() const { return mBitrateControlModePopUpButton; }
    QLabel* getBitrateTitleTextField() const { return mBitrateTitleTextField; }
    PopUpButton* getBitratePopUpButton() const { return mBitratePopUpButton; }
    QSlider* getQualitySlider() const { return mQualitySlider; }

private:
    TPtrArray<CMediaInfoBitrateInfo*> getBitrateInfos() const;

    bool mIsLowDelay;
    CAACLCAudioCodecEncodingSettings* mAACAudioCodecEncodingSettings = nullptr;
    const CAudioTrackMediaInfo* mAudioTrackMediaInfo = nullptr;
    PopUpButton* mBitrateControlModePopUpButton;
    QLabel* mBitrateTitleTextField;
    PopUpButton* mBitratePopUpButton;
    QSlider* mQualitySlider;
};

using AACLCAudioCodecSettingsWindow = AACAudioCodecSettingsWindow;
using AACLDAudioCodecSettingsWindow = AACAudioCodecSettingsWindow;

class FLACAudioCodecSettingsWindow : public FormatSettingsWindow {
public:
    FLACAudioCodecSettingsWindow();

    void fill(const CFLACAudioCodecEncodingSettings& settings);
    void readBack(CFLACAudioCodecEncodingSettings& settings) const;

    // The level's preset replaces the expert controls.
    void presetChanged();
    // The expert controls; the preset slider stays.
    void setupUIWithSettings(const CFLACAudioCodecEncodingSettings& settings);
    void minimumResidualPartitionOrderChanged();
    void maximumResidualPartitionOrderChanged();

    QSlider* getPresetSlider() const { return mPresetSlider; }
    QSlider* getLinearPredictionConstantOrderSlider() const { return mLinearPredictionConstantOrderSlider; }
    PopUpButton* getBlockSizePopUpButton() const { return mBlockSizePopUpButton; }
    QCheckBox* getDoAdaptiveMidSideCheckBox() const { return mDoAdaptiveMidSideCheckBox; }
    QCheckBox* getDoMidSideCheckBox() const { return mDoMidSideCheckBox; }
    QCheckBox* getDoExhaustiveModelSearchCheckBox() const { return mDoExhaustiveModelSearchCheckBox; }
    QSlider* getMinimumResidualPartionOrderSlider() const { return mMinimumResidualPartionOrderSlider; }
    QSlider* getMaximumResidualPartionOrderSlider() const { return mMaximumResidualPartionOrderSlider; }

private:
    QSlider* mPresetSlider;
    QSlider* mLinearPredictionConstantOrderSlider;
    PopUpButton* mBlockSizePopUpButton;
    QCheckBox* mDoAdaptiveMidSideCheckBox;
    QCheckBox* mDoMidSideCheckBox;
    QCheckBox* mDoExhaustiveModelSearchCheckBox;
    QSlider* mMinimumResidualPartionOrderSlider;
    QSlider* mMaximumResidualPartionOrderSlider;
};

// Three pop-ups over one ascending list of bit rates, a middle one between a minimum and a maximum: moving one
// drags the others so that minimum <= middle <= maximum holds by index.
struct SBitRateTriple {
    PopUpButton* mMiddle;
    PopUpButton* mMinimum;
    PopUpButton* mMaximum;

    void middleChanged() const;
    void minimumChanged() const;
    void maximumChanged() const;
};

class VorbisAudioCodecSettingsWindow : public FormatSettingsWindow {
public:
    // The quality slider holds the shown value (quality × 10) in tenths.
    static constexpr int kQualitySliderScale = 10;

    VorbisAudioCodecSettingsWindow();

    void fill(const SVorbisAudioCodecSettings& settings, const CAudioTrackMediaInfo& track);
    void readBack(SVorbisAudioCodecSettings& settings) const;

    void encodeBasedOnChanged();
    void averageBitrateMinimumEnabledChanged();
    void averageBitrateMaximumEnabledChanged();
    void averageBitrateChanged() const { mBitRates.middleChanged(); }
    void averageBitrateMinimumChanged() const { mBitRates.minimumChanged(); }
    void averageBitrateMaximumChanged() const { mBitRates.maximumChanged(); }

    QButtonGroup& getEncodeBasedOnMatrix() { return mEncodeBasedOnMatrix; }
    PopUpButton* getAverageBitratePopUpButton() const { return mBitRates.mMiddle; }
    QWidget* getAverageBitrateNotAvailableView() const { return mAverageBitrateNotAvailableView; }
    QWidget* getAverageBitrateMinMaxView() const { return mAverageBitrateMinMaxView; }
    QCheckBox* getAverageBitrateMinimumEnabledCheckBox() const { return mAverageBitrateMinimumEnabledCheckBox; }
    PopUpButton* getAverageBitrateMinimumPopUpButton() const { return mBitRates.mMinimum; }
    QCheckBox* getAverageBitrateMaximumEnabledCheckBox() const { return mAverageBitrateMaximumEnabledCheckBox; }
    PopUpButton* getAverageBitrateMaximumPopUpButton() const { return mBitRates.mMaximum; }
    QSlider* getQualitySlider() const { return mQualitySlider; }
    QLabel* getQualitySliderLowestTextField() const { return mQualitySliderLowestTextField; }
    QLabel* getQualitySliderHighestTextField() const { return mQualitySliderHighestTextField; }

private:
    QButtonGroup mEncodeBasedOnMatrix;
    SBitRateTriple mBitRates{};
    QWidget* mAverageBitrateNotAvailableView;
    QWidget* mAverageBitrateMinMaxView;
    QCheckBox* mAverageBitrateMinimumEnabledCheckBox;
    QCheckBox* mAverageBitrateMaximumEnabledCheckBox;
    QSlider* mQualitySlider;
    QLabel* mQualitySliderLowestTextField;
    QLabel* mQualitySliderHighestTextField;
    std::vector<UInt32> mBitRateList;
};

class LAMEAudioCodecSettingsWindow : public FormatSettingsWindow {
public:
    LAMEAudioCodecSettingsWindow();

    void fill(const CLAMEAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& track);
    void readBack(CLAMEAudioCodecEncodingSettings& settings) const;

    // The boxes first, then the controls inside them, so that each control's own rule holds.
    void methodChanged();
    void minimumBitrateEnabledChanged();
    void maximumBitrateEnabledChanged();
    void bitrateChanged() const { mBitRates.middleChanged(); }
    void minimumBitrateChanged() const { mBitRates.minimumChanged(); }
    void maximumBitrateChanged() const { mBitRates.maximumChanged(); }

    PopUpButton* getMethodPopUpButton() const { return mMethodPopUpButton; }
    QGroupBox* getBitrateBox() const { return mBitrateBox; }
    PopUpButton* getBitratePopUpButton() const { return mBitRates.mMiddle; }
    QCheckBox* getBitrateAllowSampleRateAdjustmentCheckBox() const { return mBitrateAllowSampleRateAdjustmentCheckBox; }
    QCheckBox* getBitrateMinimumEnabledCheckBox() const { return mBitrateMinimumEnabledCheckBox; }
    PopUpButton* getBitrateMinimumPopUpButton() const { return mBitRates.mMinimum; }
    QCheckBox* getBitrateMinimumStrictlyEnforcedCheckBox() const { return mBitrateMinimumStrictlyEnforcedCheckBox; }
    QCheckBox* getBitrateMaximumEnabledCheckBox() const { return mBitrateMaximumEnabledCheckBox; }
    PopUpButton* getBitrateMaximumPopUpButton() const { return mBitRates.mMaximum; }
    QGroupBox* getQualityBox() const { return mQualityBox; }
    QSlider* getQualitySlider() const { return mQualitySlider; }
    PopUpButton* getStereoModePopUpButton() const { return mStereoModePopUpButton; }
    QCheckBox* getAudioIsCopyrightedCheckBox() const { return mAudioIsCopyrightedCheckBox; }
    QCheckBox* getOriginalMaterialCheckBox() const { return mOriginalMaterialCheckBox; }
    QCheckBox* getEnforceStrictISOComplianceCheckBox() const { return mEnforceStrictISOComplianceCheckBox; }

private:
    PopUpButton* mMethodPopUpButton;
    QGroupBox* mBitrateBox;
    SBitRateTriple mBitRates{};
    QCheckBox* mBitrateAllowSampleRateAdjustmentCheckBox;
    QCheckBox* mBitrateMinimumEnabledCheckBox;
    QCheckBox* mBitrateMinimumStrictlyEnforcedCheckBox;
    QCheckBox* mBitrateMaximumEnabledCheckBox;
    QGroupBox* mQualityBox;
    QSlider* mQualitySlider;
    PopUpButton* mStereoModePopUpButton;
    QCheckBox* mAudioIsCopyrightedCheckBox;
    QCheckBox* mOriginalMaterialCheckBox;
    QCheckBox* mEnforceStrictISOComplianceCheckBox;
    std::vector<UInt32> mBitRateList;
};
