// The entry points through which the asset player asks the user, beside the conversion job's. Each alert hides the
// player's progress sheet and puts up an alert from the strings table "MediaAssetPlayerUI" through the interface
// object the program installed, and returns at once; its dismissal calls the player's answer. Without an
// installed interface each alert's message is logged as a warning and the player takes the answer that lets it go
// on, on its next pass: the missing file continueAfterMissingFile, the item that cannot play skipCurrentItem, the
// normalising that would clip answerNormalizeWillClip(2); the sheet and the movie view do nothing.
//
// There is no video playback: an item's movie never shows its picture. The movie view shows the movie's image
// in its place, and the log says why.

#pragma once

#include "CString.h"

class CMediaAssetPlayer;
class CQuickTimeMovie;

// What the player's window hands the player: the object that shows and hides its sheet, its window and movie
// view, and when the progress sheet was last shown. The player keeps a copy, during which the interface keeps the
// objects.
struct SMediaAssetPlayerUIInfo {
    void* mHandler;
    void* mWindow;
    void* mMovieView;
    Float64 mLastSheetTime;
};

// One alert: its key in the strings table and its placeholders with their texts; an empty text is the
// interface's to fill (the application's name).
struct SMediaAssetPlayerPrompt {
    CString mKey;
    CString mPlaceholder1;
    CString mValue1;
    CString mPlaceholder2;
    CString mValue2;
};

class CMediaAssetPlayerUIInterface {
public:
    virtual ~CMediaAssetPlayerUIInterface() = default;

    virtual void retainObjects(const SMediaAssetPlayerUIInfo& info) = 0;
    virtual void releaseObjects(const SMediaAssetPlayerUIInfo& info) = 0;
    // mediaAssetPlayerShowSheet and mediaAssetPlayerHideSheet.
    virtual void showSheet(const SMediaAssetPlayerUIInfo& info) = 0;
    virtual void hideSheet(const SMediaAssetPlayerUIInfo& info) = 0;
    // Its dismissal calls the player's answer for the key; the will-clip buttons 1000, 1001 and 1002 answer 2, 1, 0.
    virtual void showAlert(const SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                           const SMediaAssetPlayerPrompt& prompt) = 0;
    // Null hides the movie view.
    virtual void showMovieView(const SMediaAssetPlayerUIInfo& info, void* movie) = 0;
};

namespace MediaAssetPlayerUI {

// Not owned; null removes it.
void setInterface(CMediaAssetPlayerUIInterface* interface);

// The copy retains the objects; freeing it releases them.
SMediaAssetPlayerUIInfo* copyInfo(const SMediaAssetPlayerUIInfo& info);
void freeInfo(SMediaAssetPlayerUIInfo* info);

// "cantPlayAsset" with "<FILENAME>" and "<APPNAME>".
void showMediaAssetPlayerCantPlayAlert(SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                                       const CString& itemName);
// "cantFindFile" with "<FILENAME>".
void showMediaAssetPlayerMissingFileAlert(SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                                          const CString& fileName);
// "normalizeWillClip" with "<CURRENTSETTING>" and "<MAXSETTING>".
void showMediaAssetPlayerNormalizeWillClipAlert(SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                                                const CString& currentSetting, const CString& maximumSetting);
// Shows the sheet when more than 0.1 s passed since the time stored in the info, and stores the time.
void showMediaAssetPlayerProgressSheet(SMediaAssetPlayerUIInfo& info);
void hideMediaAssetPlayerProgressSheet(SMediaAssetPlayerUIInfo& info);
// Shows the movie view for the movie about to play, hides it for none.
void setQuickTimeMovieUI(SMediaAssetPlayerUIInfo& info, CQuickTimeMovie* movie);

} // namespace MediaAssetPlayerUI

// What shows and hides the player's progress sheet: the object the record's handler points at, stored as a
// pointer to this class, so that an interface casts it back.
class MediaAssetPlayerUIHandler {
public:
    virtual ~MediaAssetPlayerUIHandler() = default;

    virtual void mediaAssetPlayerShowSheet() = 0;
    virtual void mediaAssetPlayerHideSheet() = 0;

    // The record's handler; null for none.
    static MediaAssetPlayerUIHandler* getHandler(const SMediaAssetPlayerUIInfo& info)
    {
        return static_cast<MediaAssetPlayerUIHandler*>(info.mHandler);
    }
};
