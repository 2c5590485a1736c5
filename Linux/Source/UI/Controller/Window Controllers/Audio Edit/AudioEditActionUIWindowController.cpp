#include "AudioEditActionUIWindowController.h"

#include "AudioEditActionFileFormatWindow.h"
#include "AudioEditActionProgressWindow.h"
#include "AudioEditActionPropertiesWindow.h"
#include "CAudioEditActionUI.h"
#include "SettingsControlGroups.h"
#include "WindowSheets.h"

#include <QDialog>
#include <QPushButton>

AudioEditActionUIWindowController& AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo& info, QWidget& window)
{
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
    delete getFromAudioEditActionUIInfo(&info);
    info.mAudioEditActionUISheetWindowController = nullptr;
}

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
    QObject::connect(sheet, &QDialog::finished, &context,
                     [guardedWindow, context = &context, show = std::move(show)] {
                         if (guardedWindow != nullptr)
                             whenWindowHasNoSheet(*guardedWindow, *context, show);
                     },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

AudioEditActionUIWindowController::AudioEditActionUIWindowController(SAudioEditActionUIInfo& info, QWidget& window) :
        mAudioEditActionUIInfo(info), mWindow(&window), mFileFormatWindow(new AudioEditActionFileFormatWindow(&window)),
        mProgressWindow(new AudioEditActionProgressWindow(&window))
{
    connect(mFileFormatWindow->getOKButton(), &QPushButton::clicked, this, [this] { sheetOK(); });
    connect(mFileFormatWindow->getCancelButton(), &QPushButton::clicked, this, [this] { sheetCancel(); });
    connect(mFileFormatWindow, &QDialog::finished, this, [this](int code) { fileFormatSheetEnded(code); });
    connect(mProgressWindow->getStopButton(), &QPushButton::clicked, this, [this] { sheetCancel(); });
    connect(mProgressWindow, &QDialog::finished, this, [this](int code) { progressSheetEnded(code); });
}

AudioEditActionUIWindowController::~AudioEditActionUIWindowController()
{
    dropPropertiesSheet();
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

AudioEditActionPropertiesWindow* AudioEditActionUIWindowController::getAudioEditActionPropertiesWindow() const
{
    return mPropertiesWindow;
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
    if (!WindowSheets::hasSheet(mWindow))
        WindowSheets::beginOwnedSheet(mWindow, mProgressWindow);
}

void AudioEditActionUIWindowController::hideProgressSheet()
{
    if ((mProgressWindow != nullptr) && (WindowSheets::getSheet(mWindow) == mProgressWindow))
        mProgressWindow->done(kOKReturnCode);
}

void AudioEditActionUIWindowController::progressSheetEnded(int returnCode)
{
    SAudioEditActionUIInfo& info = mAudioEditActionUIInfo;
    if ((returnCode == kCancelReturnCode) && (info.mProgressCancelProc != nullptr))
        info.mProgressCancelProc(info.mProgressCancelProcUserData);
}


void AudioEditActionUIWindowController::showPropertiesSheet(AudioEditActionPropertiesWindow* sheet,
                                                            FAudioEditActionCompletionProc completion, void* userData)
{
    mAudioEditActionUIInfo.mCompletionProc = completion;
    mAudioEditActionUIInfo.mCompletionProcUserData = userData;
    dropPropertiesSheet();
    if (mWindow == nullptr) {
        delete sheet;
        return;
    }
    mPropertiesWindow = sheet;
    mAudioEditActionUIInfo.mCurrentAudioEditActionSheetWindowController = sheet;
    connect(sheet, &QDialog::finished, this, [this](int code) { propertiesSheetEnded(code); });
    // The sheet as context: a sheet dropped before its turn never comes up.
    whenWindowHasNoSheet(*mWindow, *sheet, [this, sheet] { WindowSheets::beginOwnedSheet(mWindow, sheet); });
}

void AudioEditActionUIWindowController::propertiesSheetEnded(int returnCode)
{
    // Dropped first: the completion may ask for the next sheet at once.
    dropPropertiesSheet();
    SAudioEditActionUIInfo& info = mAudioEditActionUIInfo;
    if (info.mCompletionProc != nullptr)
        info.mCompletionProc(info.mCompletionProcUserData,
                             AudioEditActionPropertiesWindow::sAnswerForReturnCode(returnCode));
}

void AudioEditActionUIWindowController::dropPropertiesSheet()
{
    if (mPropertiesWindow != nullptr) {
        mPropertiesWindow->disconnect(this);
        mPropertiesWindow->deleteLater();
    }
    mPropertiesWindow = nullptr;
    mAudioEditActionUIInfo.mCurrentAudioEditActionSheetWindowController = nullptr;
}
