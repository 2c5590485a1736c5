// The file types' settings windows: a column of extension rows whose last row takes a custom extension typed in
// the field beside it, the controls of the type, and OK and Cancel. WAVE and Broadcast WAVE add the ID3v2
// version, the large-file form with its Wave64 note, and the channel mask; AIFF the ID3v2 version; MP3 the two tag
// switches and the ID3v2 version. MPEG 4 Audio, FLAC, AU, Ogg and Sound Designer II share one body: their
// extension or a custom one.
//
// Typing focus: the field takes it only for the custom row. Entering the field by mouse, Tab, Backtab or a
// shortcut while the window is shown selects the custom row; the first focus is the selected row's button.
// Fill and read-back are the record's own: each window offers fill and readBack for its record. Main thread.

#pragma once

#include "BasicTypes.h"
#include "FormatSettingsWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

class CAIFFMediaFileSettings;
class CMP3MediaFileSettings;
class CMP4MediaFileSettings;
struct CWAVEMediaFileSettings;

class MediaFileSettingsWindow : public FormatSettingsWindow {
public:
    // Rows for the standard extensions (their titles), then the custom row.
    MediaFileSettingsWindow(const QString& title, const std::vector<QString>& extensionTitles);

    QButtonGroup& getFileExtensionMatrix() { return mFileExtensionMatrix; }
    QLineEdit* getFileExtensionTextField() const { return mFileExtensionTextField; }
    int getSelectedRow() const { return mFileExtensionMatrix.checkedId(); }
    void selectRow(int row);
    int getCustomRow() const { return mCustomRow; }

    // The matrix's action: the field for the custom row, else the row's button (editing ends, the text stays).
    void fileExtensionSelectionChanged();

protected:
    // After the matrix changed.
    virtual void updateUI() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QButtonGroup mFileExtensionMatrix;
    QPointer<QLineEdit> mFileExtensionTextField;
    int mCustomRow;
};

class WAVEMediaFileSettingsWindow : public MediaFileSettingsWindow {
public:
    // Broadcast WAVE offers "bwf" and "bwave" too.
    explicit WAVEMediaFileSettingsWindow(bool isBroadcast);

    // Rows: WAVE 0, 1, 2 for indices 0, 1, 4 (2 and 3 show as row 0); Broadcast WAVE row = index.
    void fill(const CWAVEMediaFileSettings& settings);
    void readBack(CWAVEMediaFileSettings& settings) const;

    PopUpButton* getID3v2TagsVersionPopUpButton() const { return mID3v2TagsVersionPopUpButton; }
    PopUpButton* getLargeFileTypePopUpButton() const { return mLargeFileTypePopUpButton; }
    QLabel* getLargeFileWAVE64MessageTextField() const { return mLargeFileWAVE64MessageTextField; }
    QCheckBox* getIncludeChannelMaskCheckBox() const { return mIncludeChannelMaskCheckBox; }

    void largeFileTypeChanged() { updateUI(); }

protected:
    // The Wave64 note shows for a standard row with Wave64 chosen.
    void updateUI() override;

private:
    bool mIsBroadcast;
    PopUpButton* mID3v2TagsVersionPopUpButton;
    PopUpButton* mLargeFileTypePopUpButton;
    QLabel* mLargeFileWAVE64MessageTextField;
    QCheckBox* mIncludeChannelMaskCheckBox;
};

class AIFFMediaFileSettingsWindow : public MediaFileSettingsWindow {
public:
    AIFFMediaFileSettingsWindow();

    void fill(const CAIFFMediaFileSettings& settings);
    void readBack(CAIFFMediaFileSettings& settings) const;

    PopUpButton* getID3v2TagsVersionPopUpButton() const { return mID3v2TagsVersionPopUpButton; }

private:
    PopUpButton* mID3v2TagsVersionPopUpButton;
};

class MP3MediaFileSettingsWindow : public MediaFileSettingsWindow {
public:
    MP3MediaFileSettingsWindow();

    void fill(const CMP3MediaFileSettings& settings);
    void readBack(CMP3MediaFileSettings& settings) const;

    QCheckBox* getExportID3TagsV11CheckBox() const { return mExportID3TagsV11CheckBox; }
    QCheckBox* getExportID3TagsV2CheckBox() const { return mExportID3TagsV2CheckBox; }
    PopUpButton* getID3v2TagsVersionPopUpButton() const { return mID3v2TagsVersionPopUpButton; }

    // The version pop-up is usable while ID3v2 tags are written.
    void exportID3TagsV2Changed();

private:
    QCheckBox* mExportID3TagsV11CheckBox;
    QCheckBox* mExportID3TagsV2CheckBox;
    PopUpButton* mID3v2TagsVersionPopUpButton;
};

class SingleExtensionMediaFileSettingsWindow : public MediaFileSettingsWindow {
public:
    // 'MP4 ', 'FLAC', '.snd', 'OGG ' or 'Sd2f'.
    explicit SingleExtensionMediaFileSettingsWindow(UInt32 fileTypeID);

    void fill(const CMP4MediaFileSettings& settings);
    void readBack(CMP4MediaFileSettings& settings) const;
};

using MP4MediaFileSettingsWindow = SingleExtensionMediaFileSettingsWindow;
using FLACMediaFileSettingsWindow = SingleExtensionMediaFileSettingsWindow;
using AUMediaFileSettingsWindow = SingleExtensionMediaFileSettingsWindow;
using OggMediaFileSettingsWindow = SingleExtensionMediaFileSettingsWindow;
using SD2MediaFileSettingsWindow = SingleExtensionMediaFileSettingsWindow;
