// The controls of automatic regions, wherever their settings are edited: creating and replacing regions, the
// pre-roll, fades, threshold, post-roll and minimum silence, and how regions are named: from a list of names
// imported from a tab-separated text file, or from a prefix, a content and a suffix part. It works like the
// auto-trim controls without a listener; every change ends in updateUI. It keeps a working copy of the imported
// names, from the set-up until the next set-up, which only collecting writes back.
//
// Importing: an open panel (a sheet on the choose-file button's window), then the query window, which shows the
// file's first lines so that the user picks the field that holds the names; the names are then taken from every
// line. An unreadable file is ignored without a message; imported names stay as they were read (the engine makes
// the names of the files it writes safe). Main thread only.

#pragma once

#include "CArray.h"
#include "CString.h"
#include "SettingsControlGroups.h"

#include <QObject>
#include <QPushButton>

#include <string>

class CAutoRegionSettings;

class AutoRegionSettingsUIHelper : public QObject {
public:
    static constexpr double kRollMaximum = 3.0;
    static constexpr double kFadeMaximum = 5.0;
    static constexpr double kMinimumSilenceMaximum = 20.0;

    // A part of automatic names: its matrix rows are the part's types (0 the number, 1 the text).
    struct SNamePartControls {
        QPointer<QLabel> mTitleTextField;
        QPointer<QButtonGroup> mMatrix;
        QPointer<QLineEdit> mTextField;
    };

    // Not owned; any may be absent.
    struct SOutlets {
        QPointer<QCheckBox> mCreateRegionsCheckBox;
        QPointer<QCheckBox> mReplaceCurrentRegionsCheckBox;
        STimeSliderControls mPreRoll;
        SFadeControls mFadeIn;
        SLevelSliderControls mThreshold;
        STimeSliderControls mPostRoll;
        SFadeControls mFadeOut;
        STimeSliderControls mMinimumSilenceDuration;
        // Row 0 imported names, row 1 automatic names.
        QPointer<QButtonGroup> mRegionNamingMatrix;
        QPointer<QPushButton> mRegionNamingImportChooseFileButton;
        QPointer<QLabel> mRegionNamingImportTextField;
        SNamePartControls mRegionNamingAutoNamePrefix;
        SNamePartControls mRegionNamingAutoNameContent;
        SNamePartControls mRegionNamingAutoNameSuffix;
    };

    // The usual group: the timing box over the naming box, inside the parent, which gets the layout.
    static SOutlets buildControls(QWidget& parent);

    // Wires the controls' actions; set once, before the set-up.
    void setOutlets(const SOutlets& outlets);
    const SOutlets& getOutlets() const { return mOutlets; }

    void setupUIWithSettings(CAutoRegionSettings* settings, Float32 sampleRate, UInt32 timeInfoFlags);
    // Every control present, then the working copy of the names, into the record.
    void collectUIToSettings(CAutoRegionSettings* settings) const;
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    void updateUI(QObject* sender);
    // The import's first step: the open panel; the rest follows its answer.
    void chooseFile(QObject* sender);
    // The import after the panel: nothing for a file that cannot be read, else the query window, run modally.
    void importNamesFromFile(const std::string& path);

    const TNArray<CString>& getRegionNamesArray() const { return mRegionNamesArray; }
    const STimeFormat& getTimeFormat() const { return mTimeFormat; }

    // The file's lines, each split at its tabs (empty fields kept); false, nothing read, when it cannot be read.
    static bool sReadItems(const std::string& path, TNArray<TArray<CString>>& items);
    // Field t of every line that has it, when not empty.
    static TNArray<CString> sGetNamesAtField(const TArray<TArray<CString>>& items, UInt32 field);

private:
    bool mEnabled = false;
    STimeFormat mTimeFormat;
    TNArray<CString> mRegionNamesArray;
    SOutlets mOutlets;
};
