// The rows that describe the asset being imported: file, audio, video and database fields, each a title and a
// value. The folder import's status window and the last phase of the library-file import both show them and fill
// them through update(). Values are plain text, shown as they are. Main thread only.

#pragma once

#include "CString.h"

#include <QWidget>

class CMediaAsset;
class QLabel;

class ImportAssetFields : public QWidget {
public:
    explicit ImportAssetFields(QWidget* parent = nullptr);

    // With an asset, its fields; without one, the text in the file-name field and every other field empty.
    void update(CMediaAsset* asset, const CString& textWithoutAsset);
    // Hides the disc/track/index and comment rows as the two importer preferences say.
    void applyImporterPreferences();

    QLabel* fileFilenameTextField() const { return mFileFilenameTextField; }
    QLabel* fileFileTypeTextField() const { return mFileFileTypeTextField; }
    QLabel* fileDurationTextField() const { return mFileDurationTextField; }
    QLabel* audioCodecTypeTextField() const { return mAudioCodecTypeTextField; }
    QLabel* audioBitDepthTextField() const { return mAudioBitDepthTextField; }
    QLabel* audioSampleRateTextField() const { return mAudioSampleRateTextField; }
    QLabel* audioChannelsTextField() const { return mAudioChannelsTextField; }
    QLabel* videoCodecTypeTextField() const { return mVideoCodecTypeTextField; }
    QLabel* videoFrameSizeTextField() const { return mVideoFrameSizeTextField; }
    QLabel* videoFramerateTextField() const { return mVideoFramerateTextField; }
    QLabel* databaseLibraryTextField() const { return mDatabaseLibraryTextField; }
    QLabel* databaseDiscTrackIndexTitleTextField() const { return mDatabaseDiscTrackIndexTitleTextField; }
    QLabel* databaseDiscTrackIndexTextField() const { return mDatabaseDiscTrackIndexTextField; }
    QLabel* databaseSpotlightCommentsTitleTextField() const { return mDatabaseSpotlightCommentsTitleTextField; }
    QLabel* databaseSpotlightCommentsTextField() const { return mDatabaseSpotlightCommentsTextField; }

private:
    QLabel* addRow(const char* titleKey, QLabel** title = nullptr);
    void updateTrackFields(CMediaAsset* asset);

    QLabel* mFileFilenameTextField;
    QLabel* mFileFileTypeTextField;
    QLabel* mFileDurationTextField;
    QLabel* mAudioCodecTypeTextField;
    QLabel* mAudioBitDepthTextField;
    QLabel* mAudioSampleRateTextField;
    QLabel* mAudioChannelsTextField;
    QLabel* mVideoCodecTypeTextField;
    QLabel* mVideoFrameSizeTextField;
    QLabel* mVideoFramerateTextField;
    QLabel* mDatabaseLibraryTextField;
    QLabel* mDatabaseDiscTrackIndexTitleTextField = nullptr;
    QLabel* mDatabaseDiscTrackIndexTextField;
    QLabel* mDatabaseSpotlightCommentsTitleTextField = nullptr;
    QLabel* mDatabaseSpotlightCommentsTextField;
};
