// The sheet host of one editor window: its edit actions' output format sheet and progress sheet, each built once
// with the host and attached again to the window for every request. The host lives in the window's
// SAudioEditActionUIInfo from its first request until the window goes.
//
// OK ends the window's attached sheet with 1, Cancel and Stop with 0. The format sheet answers the info's pending
// completion once, cancelled unless it ended with 1; a format request while another sheet is up waits for it to go.
// The progress sheet comes up and is refreshed at each request (the action times them), never over another sheet;
// Stop calls the info's cancel procedure once, hiding calls nothing. A request sheet (properties, settings) is
// built for its request, kept as the info's current sheet while it is up, comes up once the sheets before it have
// gone, and is dropped as it ends, just before its completion answers 0 (OK), 1 (Cancel) or 2 (Remove). Main
// thread only.

#pragma once

#include "CAudioEditActionUI.h"
#include "NSAlertAdditions.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class AudioEditActionFileFormatWindow;
class AudioEditActionProgressWindow;
class QDialog;
class QFWindow;
class QWidget;
struct SAudioEditActionFileFormatUIInfo;
struct SAudioEditActionProgressUIInfo;
struct SAudioEditActionUIInfo;

class AudioEditActionUIWindowController : public QObject {
public:
    static constexpr int kOKReturnCode = 1;
    static constexpr int kCancelReturnCode = 0;
    // Ends the request sheets that can remove their object.
    static constexpr int kRemoveReturnCode = 100;

    // The completion's answer for the way a request sheet ended: 0 OK, 2 Remove, 1 anything else.
    static UInt32 sAnswerForReturnCode(int returnCode);

    // The info's host, made on the window when it has none yet.
    static AudioEditActionUIWindowController& setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo& info,
                                                                             QWidget& window);
    // Null when the info (or its host) is none.
    static AudioEditActionUIWindowController* getFromAudioEditActionUIInfo(const SAudioEditActionUIInfo* info);
    // Deletes the info's host, if any, and forgets it.
    static void releaseFromAudioEditActionUIInfo(SAudioEditActionUIInfo& info);
    // Runs show now when the window has no sheet, else once the sheets before it have gone; never after the
    // context or the window went.
    static void whenWindowHasNoSheet(QWidget& window, QObject& context, std::function<void()> show);
    // Informational, window-modal, its texts from the table by the key prefix; shown once the window's sheet
    // before it (the progress sheet the action is about to end) has gone.
    static void showTableAlert(AudioEditActionUIWindowController& host, const CString& table, const CString& key,
                               const NSAlertAdditions::Replacements& replacements,
                               NSAlertAdditions::CompletionProc completion);

    AudioEditActionUIWindowController(SAudioEditActionUIInfo& info, QWidget& window);
    ~AudioEditActionUIWindowController() override;

    SAudioEditActionUIInfo& getAudioEditActionUIInfo() const { return mAudioEditActionUIInfo; }
    // Null once the window went.
    QWidget* getWindow() const { return mWindow; }
    // Null once the window, and so they, went.
    AudioEditActionFileFormatWindow* getAudioEditActionFileFormatWindow() const;
    AudioEditActionProgressWindow* getAudioEditActionProgressWindow() const;
    // The sheet of the pending request; null when none.
    QFWindow* getRequestSheetWindow() const;

    // End the window's attached sheet, whichever it is; nothing without one.
    void sheetOK();
    void sheetCancel();

    // The request's description must have exactly one audio track.
    void showFileFormatSheet(const SAudioEditActionFileFormatUIInfo& request);
    void showProgressSheet(const SAudioEditActionProgressUIInfo& progress);
    void hideProgressSheet();
    // Takes the sheet, set up for its request, in place of one still pending (which then answers nothing).
    void showRequestSheet(QFWindow* sheet, FAudioEditActionCompletionProc completion, void* userData);

private:
    void endAttachedSheet(int returnCode);
    void fileFormatSheetEnded(int returnCode);
    void progressSheetEnded(int returnCode);
    void requestSheetEnded(int returnCode);
    void dropRequestSheet();

    SAudioEditActionUIInfo& mAudioEditActionUIInfo;
    QPointer<QWidget> mWindow;
    // Children of the window while attached: they go with it or with the host, whichever goes first.
    QPointer<AudioEditActionFileFormatWindow> mFileFormatWindow;
    QPointer<AudioEditActionProgressWindow> mProgressWindow;
    QPointer<QFWindow> mRequestSheetWindow;
    bool mIsFileFormatRequestPending = false;
};
