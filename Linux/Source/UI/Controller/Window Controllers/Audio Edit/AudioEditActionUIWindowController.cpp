/*
 * Puts the sheets of one window's edit actions on that window and turns the way a sheet ends into
 * the callback its request left in the shared info. A show call first stores its procedure and
 * user data in the info, then brings up its sheet. Buttons end whichever sheet is attached through
 * done(), and the finished signal leads to the matching ended method, which calls the stored
 * procedure. Format and request sheets share one completion slot, so a later request of either
 * kind replaces the completion of an earlier one.
 */
#include "AudioEditActionUIWindowController.h"

#include "AudioEditActionFileFormatWindow.h"
#include "AudioEditActionProgressWindow.h"
#include "CAudioEditActionUI.h"
#include "QFWindow.h"
#include "SettingsControlGroups.h"
#include "WindowSheets.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

AudioEditActionUIWindowController& AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo& info, QWidget& window)
{
    // Made once for an info and then reused: a later call gets the existing host, whatever window
    // it passes.
    if (info.mAudioEditActionUISheetWindowController == nullptr)
        info.mAudioEditActionUISheetWindowController = new AudioEditActionUIWindowController(info, window);

    return *static_cast<AudioEditActionUIWindowController*>(info.mAudioEditActionUISheetWindowController);
}

AudioEditActionUIWindowController* AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(
        const SAudioEditActionUIInfo* info)
{
    return (info != nullptr) ? static_cast<AudioEditActionUIWindowController*>(
                                       info->mAudioEditActionUISheetWindowController)
                             : nullptr;
}

void AudioEditActionUIWindowController::releaseFromAudioEditActionUIInfo(SAudioEditActionUIInfo& info)
{
    // An info without a host gives null here, and deleting null does nothing. The host's
    // destructor still writes to the info, so the info must outlive this call.
    delete getFromAudioEditActionUIInfo(&info);
    info.mAudioEditActionUISheetWindowController = nullptr;
}

// Checks again after each sheet that ends. When two callers wait for the same sheet and the first
// one opens its own, the second finds a sheet again and waits for that one too.
void AudioEditActionUIWindowController::whenWindowHasNoSheet(QWidget& window, QObject& context,
                                                             std::function<void()> show)
{
    QDialog* sheet = WindowSheets::getSheet(&window);
    if (sheet == nullptr) {
        show();
        return;
    }
    // Queued: the window forgets its sheet in the sheet's own end, and a completion may open the next one.
    QPointer<QWidget> guardedWindow(&window);
    // Single shot because the format and progress sheets are reused and end many times: a lasting
    // connection would run show again at each later end.
    QObject::connect(sheet, &QDialog::finished, &context,
                     [guardedWindow, context = &context, show = std::move(show)] {
                         if (guardedWindow != nullptr)
                             whenWindowHasNoSheet(*guardedWindow, *context, show);
                     },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

UInt32 AudioEditActionUIWindowController::sAnswerForReturnCode(int returnCode)
{
    switch (returnCode) {
        case kOKReturnCode:
            return 0;
        case kCancelReturnCode:
            return 1;
        default:
            return 2;
    }
}

void AudioEditActionUIWindowController::showTableAlert(AudioEditActionUIWindowController& host, const CString& table,
                                                       const CString& key,
                                                       const NSAlertAdditions::Replacements& replacements,
                                                       NSAlertAdditions::CompletionProc completion)
{
    QWidget* window = host.getWindow();
    // With the window gone no alert comes up, and the completion is not called.
    if (window == nullptr)
        return;
    QPointer<QWidget> guardedWindow(window);
    whenWindowHasNoSheet(*window, host, [=] {
        if (guardedWindow == nullptr)
            return;
        // One prefix gives three keys: "Foo" reads "FooMessageText", "FooInfoText" and
        // "FooButtonTitles". An empty completion is replaced by one that does nothing.
        NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleInformational, table,
                std::string(), key + CString("MessageText"), key + CString("InfoText"), key + CString("ButtonTitles"),
                TOptional<CString>(), replacements, guardedWindow, completion ? completion : [](int, bool) {});
    });
}

AudioEditActionUIWindowController::AudioEditActionUIWindowController(SAudioEditActionUIInfo& info, QWidget& window) :
        mAudioEditActionUIInfo(info), mWindow(&window), mFileFormatWindow(new AudioEditActionFileFormatWindow(&window)),
        mProgressWindow(new AudioEditActionProgressWindow(&window))
{
    // The buttons only ask for the end; the answers hang on finished, so a sheet ended by a direct
    // done(), as in hideProgressSheet, takes the same path.
    connect(mFileFormatWindow->getOKButton(), &QPushButton::clicked, this, [this] { sheetOK(); });
    connect(mFileFormatWindow->getCancelButton(), &QPushButton::clicked, this, [this] { sheetCancel(); });
    connect(mFileFormatWindow, &QDialog::finished, this, [this](int code) { fileFormatSheetEnded(code); });
    connect(mProgressWindow->getStopButton(), &QPushButton::clicked, this, [this] { sheetCancel(); });
    connect(mProgressWindow, &QDialog::finished, this, [this](int code) { progressSheetEnded(code); });
}

AudioEditActionUIWindowController::~AudioEditActionUIWindowController()
{
    // Done while the host is still whole: it cuts the request sheet's finished signal, so that
    // sheet's completion is not called.
    dropRequestSheet();
    // Their ends must not reach a host half gone.
    for (QDialog* sheet : {static_cast<QDialog*>(mFileFormatWindow), static_cast<QDialog*>(mProgressWindow)})
        if (sheet != nullptr) {
            sheet->disconnect(this);
            delete sheet;
        }
}

AudioEditActionFileFormatWindow* AudioEditActionUIWindowController::getAudioEditActionFileFormatWindow() const
{
    return mFileFormatWindow;
}

AudioEditActionProgressWindow* AudioEditActionUIWindowController::getAudioEditActionProgressWindow() const
{
    return mProgressWindow;
}

QFWindow* AudioEditActionUIWindowController::getRequestSheetWindow() const
{
    return mRequestSheetWindow;
}

void AudioEditActionUIWindowController::sheetOK()
{
    endAttachedSheet(kOKReturnCode);
}

void AudioEditActionUIWindowController::sheetCancel()
{
    endAttachedSheet(kCancelReturnCode);
}

void AudioEditActionUIWindowController::endAttachedSheet(int returnCode)
{
    if (QDialog* sheet = WindowSheets::getSheet(mWindow))
        sheet->done(returnCode);
}

void AudioEditActionUIWindowController::showFileFormatSheet(const SAudioEditActionFileFormatUIInfo& request)
{
    mAudioEditActionUIInfo.mCompletionProc = request.mCompletionProc;
    mAudioEditActionUIInfo.mCompletionProcUserData = request.mUserData;
    if ((mWindow == nullptr) || (mFileFormatWindow == nullptr))
        return;
    mFileFormatWindow->setupWithFileMediaInfo(*request.mFileMediaInfo, request.mFileTypeFixed);
    // Stays true until the sheet ends. Two format requests waiting at once open one sheet: the
    // second waits for it to end and then finds the flag false.
    mIsFileFormatRequestPending = true;
    whenWindowHasNoSheet(*mWindow, *this, [this] {
        if ((mWindow != nullptr) && (mFileFormatWindow != nullptr) && mIsFileFormatRequestPending &&
            !mFileFormatWindow->isVisible())
            WindowSheets::beginOwnedSheet(mWindow, mFileFormatWindow);
    });
}

void AudioEditActionUIWindowController::fileFormatSheetEnded(int returnCode)
{
    if (!mIsFileFormatRequestPending)
        return;
    // Cleared before the completion runs: the completion may ask for the format sheet again, which
    // sets the flag, and clearing it afterwards would lose that request.
    mIsFileFormatRequestPending = false;
    SAudioEditActionUIInfo& info = mAudioEditActionUIInfo;
    if (info.mCompletionProc != nullptr)
        info.mCompletionProc(info.mCompletionProcUserData, (returnCode == kOKReturnCode) ? 0 : 1);
}

void AudioEditActionUIWindowController::showProgressSheet(const SAudioEditActionProgressUIInfo& progress)
{
    mAudioEditActionUIInfo.mProgressCancelProc = progress.mCancelProc;
    mAudioEditActionUIInfo.mProgressCancelProcUserData = progress.mUserData;
    if ((mWindow == nullptr) || (mProgressWindow == nullptr))
        return;
    QString message = (progress.mMessage != nullptr) ? SettingsControls::toQString(*progress.mMessage) : QString();
    mProgressWindow->updateUIWithMessage(message, progress.mTotalCount, progress.mCurrentCount);
    // The progress sheet itself counts here, so a repeated call while it is up just refreshes its
    // message and counts. Under another sheet nothing is queued; a later call tries again.
    if (!WindowSheets::hasSheet(mWindow))
        WindowSheets::beginOwnedSheet(mWindow, mProgressWindow);
}

void AudioEditActionUIWindowController::hideProgressSheet()
{
    // Another sheet on the window is left alone. The OK code matters: progressSheetEnded calls the
    // cancel procedure for the cancel code, so ending with that would cancel the action.
    if ((mProgressWindow != nullptr) && (WindowSheets::getSheet(mWindow) == mProgressWindow))
        mProgressWindow->done(kOKReturnCode);
}

void AudioEditActionUIWindowController::progressSheetEnded(int returnCode)
{
    SAudioEditActionUIInfo& info = mAudioEditActionUIInfo;
    if ((returnCode == kCancelReturnCode) && (info.mProgressCancelProc != nullptr))
        info.mProgressCancelProc(info.mProgressCancelProcUserData);
}


void AudioEditActionUIWindowController::showRequestSheet(QFWindow* sheet, FAudioEditActionCompletionProc completion,
                                                         void* userData)
{
    mAudioEditActionUIInfo.mCompletionProc = completion;
    mAudioEditActionUIInfo.mCompletionProcUserData = userData;
    // Has to come before the new sheet is stored, as it clears both the member and the info's
    // current sheet.
    dropRequestSheet();
    if (mWindow == nullptr) {
        // The sheet was handed over with the call, so one that can't be shown is deleted here.
        delete sheet;
        return;
    }
    mRequestSheetWindow = sheet;
    mAudioEditActionUIInfo.mCurrentAudioEditActionSheetWindowController = sheet;
    connect(sheet, &QDialog::finished, this, [this](int code) { requestSheetEnded(code); });
    // The sheet as context: a sheet dropped before its turn never comes up.
    whenWindowHasNoSheet(*mWindow, *sheet, [this, sheet] { WindowSheets::beginOwnedSheet(mWindow, sheet); });
}

void AudioEditActionUIWindowController::requestSheetEnded(int returnCode)
{
    // Dropped first: the completion may ask for the next sheet at once.
    dropRequestSheet();
    SAudioEditActionUIInfo& info = mAudioEditActionUIInfo;
    if (info.mCompletionProc != nullptr)
        info.mCompletionProc(info.mCompletionProcUserData,
                             sAnswerForReturnCode(returnCode));
}

void AudioEditActionUIWindowController::dropRequestSheet()
{
    if (mRequestSheetWindow != nullptr) {
        // Cut first, so that nothing the old sheet still emits reaches requestSheetEnded. The
        // deletion is deferred because this can run inside the sheet's own finished signal, where
        // deleting it at once would pull the object from under its emitter.
        mRequestSheetWindow->disconnect(this);
        mRequestSheetWindow->deleteLater();
    }
    mRequestSheetWindow = nullptr;
    mAudioEditActionUIInfo.mCurrentAudioEditActionSheetWindowController = nullptr;
}
