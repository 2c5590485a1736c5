// The sheet a convert window or a rapid-convert run shows while its importer reads files and folders: the names,
// type and duration of the asset just read, the format of its first audio and video tracks, the number of files
// processed so far, and Pause, Resume and Stop, whose actions go to the owning window controller. The controller
// feeds it the importer's 'Imp5' events. Main thread only.

#pragma once

#include "QFWindow.h"

#include <functional>

class CEvent;
class CMediaAsset;
class QLabel;
class QPushButton;

class AudioImportProgressSheet : public QFWindow {
public:
    // The sheet's labels and button titles come from the strings table of its controller's window.
    AudioImportProgressSheet(QWidget* parent, const char* stringsTable);

    // An 'Imp5' event that carries the asset it read.
    void updateUIFromMediaAsset(CMediaAsset& mediaAsset, const CEvent& event);
    // An 'Imp5' event without an asset: the importer's status text and the count.
    void updateUIFromEvent(const CEvent& event);
    // Pause hidden and Resume shown, or the reverse.
    void importerDidPause();
    void importerDidResume();

    void setPauseAction(std::function<void()> action) { mPauseAction = std::move(action); }
    void setResumeAction(std::function<void()> action) { mResumeAction = std::move(action); }
    void setStopAction(std::function<void()> action) { mStopAction = std::move(action); }

    // On the window unless it has a sheet already; ends it, nothing when it is not up.
    void beginSheet(QWidget* window);
    void endSheet();

    QLabel* fileFilenamesTextField() const { return mFileFilenamesTextField; }
    QLabel* fileFileTypeTextField() const { return mFileFileTypeTextField; }
    QLabel* fileDurationTextField() const { return mFileDurationTextField; }
    QLabel* audioCodecTypeTextField() const { return mAudioCodecTypeTextField; }
    QLabel* audioBitDepthTextField() const { return mAudioBitDepthTextField; }
    QLabel* audioSampleRateTextField() const { return mAudioSampleRateTextField; }
    QLabel* audioChannelsTextField() const { return mAudioChannelsTextField; }
    QLabel* videoCodecTypeTextField() const { return mVideoCodecTypeTextField; }
    QLabel* videoFrameSizeTextField() const { return mVideoFrameSizeTextField; }
    QLabel* videoFramerateTextField() const { return mVideoFramerateTextField; }
    QLabel* totalFilesProcessedTextField() const { return mTotalFilesProcessedTextField; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }
    QPushButton* stopButton() const { return mStopButton; }

protected:
    // Every text field empty.
    void clearFields();

private:
    void clearAudioFields();
    void clearVideoFields();
    void showFilesProcessed(const CEvent& event);

    QLabel* mFileFilenamesTextField;
    QLabel* mFileFileTypeTextField;
    QLabel* mFileDurationTextField;
    QLabel* mAudioCodecTypeTextField;
    QLabel* mAudioBitDepthTextField;
    QLabel* mAudioSampleRateTextField;
    QLabel* mAudioChannelsTextField;
    QLabel* mVideoCodecTypeTextField;
    QLabel* mVideoFrameSizeTextField;
    QLabel* mVideoFramerateTextField;
    QLabel* mTotalFilesProcessedTextField;
    QPushButton* mPauseButton;
    QPushButton* mResumeButton;
    QPushButton* mStopButton;
    std::function<void()> mPauseAction = [] {};
    std::function<void()> mResumeAction = [] {};
    std::function<void()> mStopAction = [] {};
};

// The convert window's sheet, reset before each import.
class AudioConvertAudioVideoImportProgressSheet : public AudioImportProgressSheet {
public:
    explicit AudioConvertAudioVideoImportProgressSheet(QWidget* parent = nullptr);

    // Every field empty, the count "0", the running state.
    void resetUI();
};

// The rapid-convert run's sheet, set up once: the fields keep what they show.
class AudioRapidConvertImportProgressSheet : public AudioImportProgressSheet {
public:
    explicit AudioRapidConvertImportProgressSheet(QWidget* parent = nullptr);

    // Only the running state: Pause shown, Resume hidden.
    void setupUI() { importerDidResume(); }
};
