// The windows of a library-file import, one per phase of the job: reading the file (a busy bar), reading its
// tracks, reading its playlists (a name and a bar each), and importing the tracks' files as assets (the asset's
// fields, as the folder import shows them, without the disc, track and index row). Pause, Resume and Stop go to
// the actions the owner sets. Names come from the file: shown as plain text. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "JobControlButtons.h"
#include "QFWindow.h"

#include <functional>

class CEvent;
class ImportAssetFields;
class JobProgressBar;
class QLabel;
class QPushButton;
class QVBoxLayout;

class ITunesLibraryImporterStatusWindow : public QFWindow, public JobControlButtons {
public:
    // The message is a key of the importer's strings table.
    explicit ITunesLibraryImporterStatusWindow(const char* messageKey);

    // A progress event of the job; the reading window reads nothing.
    virtual void updateUIFromEvent(const CEvent& event);


    JobProgressBar* progressIndicator() const { return mProgressIndicator; }

protected:
    // Where the phase's own rows go: below the message, above the bar.
    QVBoxLayout& contentLayout() const { return *mContentLayout; }
    // A plain-text field in the content, with an object name.
    QLabel* addTextField(const char* name);
    // Shows the event's UInt32 parameters as the bar's maximum and value.
    void setProgressFromEvent(const CEvent& event, OSType maximumName, OSType valueName);

private:
    QVBoxLayout* mContentLayout;
    JobProgressBar* mProgressIndicator;
};

class ReadingITunesLibraryTracksWindow : public ITunesLibraryImporterStatusWindow {
public:
    ReadingITunesLibraryTracksWindow();

    // 'iTu3': the track's name, the tracks examined and their number.
    void updateUIFromEvent(const CEvent& event) override;

    QLabel* trackNameTextField() const { return mTrackNameTextField; }

private:
    QLabel* mTrackNameTextField;
};

class ReadingITunesLibraryPlaylistsWindow : public ITunesLibraryImporterStatusWindow {
public:
    ReadingITunesLibraryPlaylistsWindow();

    // 'iTu5': the playlist's name, the playlists handled and their number.
    void updateUIFromEvent(const CEvent& event) override;

    QLabel* playlistNameTextField() const { return mPlaylistNameTextField; }

private:
    QLabel* mPlaylistNameTextField;
};

class ImportingAssetsIntoDatabaseWindow : public ITunesLibraryImporterStatusWindow {
public:
    // The comments row is hidden when "importerImportFinderCommentFlag" is 0 as the window is made; the disc,
    // track and index row always is: the tracks' files are named by the other program, not by disc.
    ImportingAssetsIntoDatabaseWindow();

    // 'Imp5' of the asset importer: the asset's fields (or the importer's text without one) and the count.
    void updateUIFromEvent(const CEvent& event) override;

    ImportAssetFields* assetFields() const { return mAssetFields; }
    QLabel* totalAssetsProcessedTextField() const { return mTotalAssetsProcessedTextField; }

private:
    ImportAssetFields* mAssetFields;
    QLabel* mTotalAssetsProcessedTextField;
};
