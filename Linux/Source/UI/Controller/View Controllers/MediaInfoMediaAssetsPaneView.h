// The panes of the media-info assets view, one shown at a time under its pop-up: general file information, and
// one audio or video track (by index) of the shown assets' first files. Fields show the common text of their items
// over the shown objects (MediaInfoView.h). Main thread only.

#pragma once

#include "MediaInfoMediaAssetsViewMediaAssetInfo.h"
#include "MediaInfoView.h"

#include <functional>
#include <vector>

class CMetadataRegistry;
class QFPathControl;
class QLineEdit;
class QPushButton;

class MediaInfoMediaAssetsPaneView : public QWidget {
public:
    explicit MediaInfoMediaAssetsPaneView(QWidget* parent = nullptr);
};

using MediaInfoMediaAssetInfos = std::vector<MediaInfoMediaAssetsViewMediaAssetInfo>;

class MediaInfoMediaAssetsGeneralPaneView : public MediaInfoMediaAssetsPaneView {
public:
    explicit MediaInfoMediaAssetsGeneralPaneView(QWidget* parent = nullptr);

    // Bit 0: the assets lie in folders (the convert window), not in libraries (the search window).
    void setDisplayOptions(UInt32 options);
    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos, const CMetadataRegistry* registry,
                                        bool enableRevealInFinder);

    bool getShowMediaAssetLibrary() const { return mShowMediaAssetLibrary; }
    // Outlets.
    QLabel* getLibraryTitleTextField() const { return mLibraryTitleTextField; }
    QLabel* getLibraryTextField() const { return mLibraryTextField; }
    QLabel* getLibraryPathTitleTextField() const { return mLibraryPathTitleTextField; }
    QLabel* getLibraryPathTextField() const { return mLibraryPathTextField; }
    QFPathControl* getLibraryPathControl() const { return mLibraryPathControl; }
    QPushButton* getRevealInFinderButton() const { return mRevealInFinderButton; }
    QLineEdit* getSpotlightCommentsTextField() const { return mSpotlightCommentsTextField; }
    QLabel* getField(UInt32 itemID) const { return mFields.getField(itemID); }

    // Called with the whole text after each change the user makes to the comments.
    std::function<void(const QString& text)> mCommentsEditedProc = [](const QString&) {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateLibrary(const MediaInfoMediaAssetInfos& infos);

    bool mShowMediaAssetLibrary = true;
    QLabel* mLibraryTitleTextField;
    QLabel* mLibraryTextField;
    QLabel* mLibraryPathTitleTextField;
    QLabel* mLibraryPathTextField;
    QFPathControl* mLibraryPathControl;
    QPushButton* mRevealInFinderButton;
    QLineEdit* mSpotlightCommentsTextField;
    MediaInfoFields mFields;
    // While the shown comments differ, editing starts from the first asset's.
    bool mCommentsDiffer = false;
    QString mFirstComment;
};

// The pane of one track index of one kind; an asset whose first file lacks that track adds nothing, and the message
// names the track.
class MediaInfoMediaAssetsTrackPaneView : public MediaInfoMediaAssetsPaneView {
public:
    QLabel* getMessageTextField() const { return mMessageTextField; }
    QLabel* getField(UInt32 itemID) const { return mFields.getField(itemID); }

protected:
    MediaInfoMediaAssetsTrackPaneView(QWidget* parent, const std::vector<MediaInfoFields::SField>& fields,
                                      const char* messageFormatKey);

    void updateWithTracks(const TPtrArray<const CMetadataValueProvider*>& tracks, bool someLack, UInt32 index,
                          const CMetadataRegistry* registry);

private:
    const char* mMessageFormatKey;
    MediaInfoFields mFields;
    QLabel* mMessageTextField;
};

class MediaInfoMediaAssetsAudioTrackPaneView : public MediaInfoMediaAssetsTrackPaneView {
public:
    explicit MediaInfoMediaAssetsAudioTrackPaneView(QWidget* parent = nullptr);

    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos, const CMetadataRegistry* registry,
                                        UInt32 audioTrackIndex);
};

class MediaInfoMediaAssetsVideoTrackPaneView : public MediaInfoMediaAssetsTrackPaneView {
public:
    explicit MediaInfoMediaAssetsVideoTrackPaneView(QWidget* parent = nullptr);

    void updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos, const CMetadataRegistry* registry,
                                        UInt32 videoTrackIndex);
};

// The "multipleValues" text of the media-info table, read once for the program's life.
const CString& sGetMediaInfosMultipleValuesText();
