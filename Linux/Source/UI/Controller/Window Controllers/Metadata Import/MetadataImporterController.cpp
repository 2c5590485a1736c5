/*
 * Runs a metadata import as a chain of steps: setup, file choice, field identification,
 * confirmation and progress. A step ends its window, and the file panel or alert that follows
 * answers through a callback or return value that picks the next window. beginRun makes a fresh
 * importer for each run, which the windows share by raw pointer and which reports back through an
 * event bridge. With a parent window the steps open as its sheets, otherwise as application-modal
 * windows. A run finishes in tellDelegate, which reports once and from the main run loop.
 */
#include "MetadataImporterController.h"

#include "CAudioConvertSession.h"
#include "CEvent.h"
#include "CEventHandlerBridge.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMetadataImporter.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "MetadataImporterControllerDelegate.h"
#include "MetadataImporterIdentifyFieldsWindow.h"
#include "MetadataImporterProgressWindow.h"
#include "MetadataImporterSetupWindows.h"
#include "NSAlertAdditions.h"
#include "PaneTexts.h"
#include "StringsTable.h"
#include "WindowSheets.h"

namespace {

constexpr const char* kTable = "MetadataImporterUI";
// The source file's type: detected from its first row.
constexpr UInt32 kSourceFileTypeDetect = 2;

std::string sText(const char* key)
{
    return StringsTable::getLocalizedString(CString(kTable), CString(key)).getCString().getBytes();
}

CFileX sFileAtPath(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

} // namespace

// Passes the bridge's events on to the controller. It holds a plain reference, so no event may be
// delivered once the controller is gone; the destructor drops the importer and the bridge for that
// reason.
struct MetadataImporterController::SBridgeTarget : CEventHandlerBridge::CInterfaceObject {
    explicit SBridgeTarget(MetadataImporterController& controller) : mController(controller) {}
    SError handleEvent(const CEvent* event) override { return mController.handleEvent(event); }

    MetadataImporterController& mController;
};

// The number in the token means nothing. Weak copies of it expire with the controller, which is
// how panel, alert and run-loop callbacks learn that it no longer exists.
MetadataImporterController::MetadataImporterController() : mLifeToken(std::make_shared<int>(0)) {}

MetadataImporterController::~MetadataImporterController()
{
    // The importer was given a raw pointer to the bridge as its listener, so it has to go first.
    mMetadataImporter.reset();
    mEventHandlerBridge.reset();
    // presentWindow may have made these windows children of mParentWindow, and Qt deletes children
    // with their parent. They belong to unique_ptrs here, so they are detached to leave a single
    // owner. They are null if no step was ever loaded.
    for (QFWindow* window : std::initializer_list<QFWindow*>{mMetadataImporterSetupForDatabaseWindow.get(),
                 mMetadataImporterSetupForAudioConvertSessionWindow.get(), mMetadataImporterIdentifyFieldsWindow.get(),
                 mMetadataImporterProgressWindow.get()})
        if (window != nullptr)
            window->setParent(nullptr);
}

void MetadataImporterController::loadWindows()
{
    // The four windows are made together, so testing the first is enough. They are kept and reused
    // by later runs.
    if (mMetadataImporterSetupForDatabaseWindow != nullptr)
        return;
    mMetadataImporterSetupForDatabaseWindow = std::make_unique<MetadataImporterSetupForDatabaseWindow>();
    mMetadataImporterSetupForDatabaseWindow->setMetadataImporterController(this);
    mMetadataImporterSetupForAudioConvertSessionWindow =
            std::make_unique<MetadataImporterSetupForAudioConvertSessionWindow>();
    mMetadataImporterSetupForAudioConvertSessionWindow->setMetadataImporterController(this);
    mMetadataImporterIdentifyFieldsWindow = std::make_unique<MetadataImporterIdentifyFieldsWindow>();
    mMetadataImporterIdentifyFieldsWindow->setMetadataImporterController(this);
    mMetadataImporterProgressWindow = std::make_unique<MetadataImporterProgressWindow>();
    mMetadataImporterProgressWindow->setMetadataImporterController(this);
}

MetadataImporterSetupForDatabaseWindow& MetadataImporterController::setupForDatabaseWindow()
{
    loadWindows();
    return *mMetadataImporterSetupForDatabaseWindow;
}

MetadataImporterSetupForAudioConvertSessionWindow& MetadataImporterController::setupForAudioConvertSessionWindow()
{
    loadWindows();
    return *mMetadataImporterSetupForAudioConvertSessionWindow;
}

MetadataImporterIdentifyFieldsWindow& MetadataImporterController::identifyFieldsWindow()
{
    loadWindows();
    return *mMetadataImporterIdentifyFieldsWindow;
}

MetadataImporterProgressWindow& MetadataImporterController::progressWindow()
{
    loadWindows();
    return *mMetadataImporterProgressWindow;
}

void MetadataImporterController::beginRun(CMetadataRegistry* registry)
{
    mModifiedMediaAssets = CMediaAssetArray();
    if (mEventHandlerBridge == nullptr) {
        mBridgeTarget = std::make_shared<SBridgeTarget>(*this);
        mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(mBridgeTarget);
    }
    // Dropped before the new one is made: a plain assignment would build the new importer while
    // the old one still held the same bridge and the same array.
    mMetadataImporter.reset();
    mMetadataImporter = newMetadataImporter(registry, mEventHandlerBridge.get(), &mModifiedMediaAssets);
    mTotalAssetsUpdated = 0;
    // Lets tellDelegate report again; without this a second run on the same controller would end
    // silently.
    mHasToldDelegate = false;
    loadWindows();
    mMetadataImporterProgressWindow->setMetadataImporter(mMetadataImporter.get());
}

// Listener and array are borrowed from the controller's own members, so both must stay valid until
// the importer is reset.
std::unique_ptr<CMetadataImporter> MetadataImporterController::newMetadataImporter(CMetadataRegistry* registry,
        CEventHandler* listener, CMediaAssetArray* modifiedMediaAssets)
{
    return std::make_unique<CMetadataImporter>(registry, listener, modifiedMediaAssets);
}

void MetadataImporterController::beginForDatabaseWithQFMetadataRegistry(CMetadataRegistry* registry)
{
    // Cleared so that a database run after an audio session run does not open its steps as sheets
    // on the old parent.
    mParentWindow = nullptr;
    mIsForAudioConvertSession = false;
    beginRun(registry);
    mMetadataImporterSetupForDatabaseWindow->setMetadataImporter(mMetadataImporter.get());
    presentWindow(*mMetadataImporterSetupForDatabaseWindow);
}

void MetadataImporterController::beginForAudioConvertSession(CAudioConvertSession& session, QWidget* parentWindow)
{
    mIsForAudioConvertSession = true;
    beginRun(CQFMetadataRegistry::sGetShared());
    // These settings go to the importer that beginRun has just made, so they cannot be moved
    // before it.
    mMetadataImporter->setMediaAssetLibraries(session.getLibraries());
    mMetadataImporter->setIncludeChildLibraries(CMetadataImporter::kLibraryModeFolderPath);
    mMetadataImporter->setLibraryTreePathSeparator(CString("/"));
    mParentWindow = parentWindow;
    mMetadataImporterSetupForAudioConvertSessionWindow->setMetadataImporter(mMetadataImporter.get());
    presentWindow(*mMetadataImporterSetupForAudioConvertSessionWindow);
}

QFWindow& MetadataImporterController::setupWindow()
{
    if (mIsForAudioConvertSession)
        return setupForAudioConvertSessionWindow();
    return setupForDatabaseWindow();
}

void MetadataImporterController::presentWindow(QFWindow& window)
{
    if (mParentWindow != nullptr) {
        // The flags are passed along because setParent with a parent alone clears the window
        // flags, which would turn the window into a widget embedded in the parent.
        window.setParent(mParentWindow, window.windowFlags());
        // If the sheet cannot be opened, the code falls through and shows the window
        // application-modal instead.
        if (WindowSheets::openSheet(mParentWindow, &window))
            return;
    }
    // A database step: application-modal, and the main loop runs on.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
}

void MetadataImporterController::endWindow(QFWindow& window)
{
    // Rejected is used even when a step succeeded: the calling method chooses what comes next, not
    // the dialog's result.
    window.done(QDialog::Rejected);
}

QWidget* MetadataImporterController::panelWindow(QFWindow& window) const
{
    if (mParentWindow != nullptr)
        return mParentWindow;
    return &window;
}

// Returns to the setup window whether the template was written, failed or was cancelled; a failure
// is only logged.
void MetadataImporterController::metadataImporterControllerStepWindowGenerateTemplateFile(QFWindow& window,
                                                                                       int fileType)
{
    endWindow(window);
    mGenerateTemplateFileType = fileType;
    SFilePanelRequest request;
    request.mCanCreateFolders = true;
    request.mPrompt = sText("generateTemplateFilePrompt");
    request.mNameFieldValue = sText((fileType == 1) ? "generateTemplateFileCSVTextFileDefaultFilename"
                                                    : "generateTemplateFileTabDelimitedTextFileDefaultFilename");
    std::weak_ptr<int> life = mLifeToken;
    FilePanels::getCurrent().beginSavePanel(request, panelWindow(window),
            [this, life](bool isOK, const std::vector<std::string>& paths) {
                // The token has to be tested first: once the controller is destroyed, even reading
                // mMetadataImporter through this would be invalid.
                if (life.expired() || (mMetadataImporter == nullptr))
                    return;
                if (isOK && !paths.empty()) {
                    CFileX file = sFileAtPath(paths.front());
                    SError error = mMetadataImporter->generateTemplateFile(file, (UInt32) mGenerateTemplateFileType);
                    if (error != kNoError)
                        LogErrorCode(error, CString("writing the metadata template file"));
                }
                presentWindow(setupWindow());
            });
}

void MetadataImporterController::metadataImporterControllerStepWindowSelectFile(QFWindow& window)
{
    endWindow(window);
    SFilePanelRequest request;
    request.mMessage = sText("selectFileMessage");
    request.mPrompt = sText("selectFilePrompt");
    std::weak_ptr<int> life = mLifeToken;
    FilePanels::getCurrent().beginOpenPanel(request, panelWindow(window),
            [this, life](bool isOK, const std::vector<std::string>& paths) {
                if (life.expired() || (mMetadataImporter == nullptr))
                    return;
                if (!isOK || paths.empty()) {
                    presentWindow(setupWindow());
                    return;
                }
                // The source file is set before the importer is handed to the window, because the
                // window's set-up reads its preview rows from the importer. This also happens when
                // the importer is the same as before, so a newly chosen file gets new columns.
                mMetadataImporter->setSourceFile(sFileAtPath(paths.front()), kSourceFileTypeDetect);
                mMetadataImporterIdentifyFieldsWindow->setMetadataImporter(mMetadataImporter.get());
                presentWindow(*mMetadataImporterIdentifyFieldsWindow);
            });
}

// Going back opens the file panel again rather than the setup window; cancelling that panel then
// leads to setup.
void MetadataImporterController::metadataImporterControllerStepWindowBack(QFWindow& window)
{
    metadataImporterControllerStepWindowSelectFile(window);
}

void MetadataImporterController::metadataImporterControllerStepWindowImport(QFWindow& window)
{
    endWindow(window);
    // Saved before the confirmation, so the choices are remembered even if the user then goes back
    // or gives up.
    CPreferences::set(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref,
                      mMetadataImporter->getColumnMetadataIDs());
    if (mParentWindow != nullptr) {
        std::weak_ptr<int> life = mLifeToken;
        NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleCritical, CString(kTable),
                std::string(), CString("confirmationMessageText"), CString("confirmationInfoText"),
                CString("confirmationButtonTitles"), TOptional<CString>(), {}, mParentWindow,
                [this, life](int modalResponse, bool) {
                    // The sheet reports a response code, and subtracting the first button's code
                    // gives a zero-based index: the second button becomes 1. The application-modal
                    // call below returns such an index directly, so both paths share one handler.
                    if (!life.expired())
                        confirmationAlertDidEnd(modalResponse - NSAlertAdditions::kFirstButtonResponse);
                });
        return;
    }
    confirmationAlertDidEnd(NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
            SAlertRequest::kStyleCritical, CString(kTable), std::string(), CString("confirmationMessageText"),
            CString("confirmationInfoText"), CString("confirmationButtonTitles"), TOptional<CString>(), {}, nullptr));
}

void MetadataImporterController::confirmationAlertDidEnd(int buttonIndex)
{
    switch (buttonIndex) {
        case 0:
            mMetadataImporterProgressWindow->setMetadataImporter(mMetadataImporter.get());
            mMetadataImporterProgressWindow->resetUI();
            presentWindow(*mMetadataImporterProgressWindow);
            // presentWindow does not wait for the window to close, so the job can be started after
            // it. The count is cleared before start so that it cannot wipe a value set by the
            // job's first events.
            mTotalAssetsUpdated = 0;
            mMetadataImporter->start();
            break;
        case 1:
            // Shown again as it was left, without handing it the importer anew, so the chosen
            // fields are kept.
            presentWindow(*mMetadataImporterIdentifyFieldsWindow);
            break;
        default:
            // The third button, and an alert that ended without one (Escape, its window gone).
            tellDelegate();
            break;
    }
}

void MetadataImporterController::metadataImporterControllerStepWindowCancel(QFWindow& window)
{
    endWindow(window);
    tellDelegate();
}

void MetadataImporterController::metadataImporterControllerStepWindowStop(QFWindow& window)
{
    if (mMetadataImporter != nullptr)
        mMetadataImporter->stop();
    endWindow(window);
    tellDelegate();
}

SError MetadataImporterController::handleEvent(const CEvent* event)
{
    switch (event->getKind()) {
        case CMetadataImporter::kRowImportedKind:
            // An event without the count leaves the last known total in place.
            if (event->hasParameter(CMetadataImporter::kMatchedCountParameter))
                event->getParameter(CMetadataImporter::kMatchedCountParameter, 'magn', sizeof(mTotalAssetsUpdated),
                                    &mTotalAssetsUpdated);
            mMetadataImporterProgressWindow->updateUIFromEvent(*event);
            return kNoError;
        case CMetadataImporter::kImportEndedKind:
            endWindow(*mMetadataImporterProgressWindow);
            // The count comes with throttled progress only: a fast run may end before any, so the assets the
            // job changed decide too.
            if ((mTotalAssetsUpdated != 0) || (mModifiedMediaAssets.getCount() != 0))
                tellDelegate();
            else
                showNoMediaAssetsMatched();
            return kNoError;
        default:
            return CEvent::kNotHandledError;
    }
}

// Both branches finish in tellDelegate, the sheet from its callback and the application-modal
// alert once it returns. Which button was pressed makes no difference.
void MetadataImporterController::showNoMediaAssetsMatched()
{
    if (mParentWindow != nullptr) {
        std::weak_ptr<int> life = mLifeToken;
        NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleCritical, CString(kTable),
                std::string(), CString("noMediaAssetsMatchedMessageText"), CString("noMediaAssetsMatchedInfoText"),
                CString("noMediaAssetsMatchedButtonTitles"), TOptional<CString>(), {}, mParentWindow,
                [this, life](int, bool) {
                    if (!life.expired())
                        tellDelegate();
                });
        return;
    }
    NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(SAlertRequest::kStyleCritical,
            CString(kTable), std::string(), CString("noMediaAssetsMatchedMessageText"),
            CString("noMediaAssetsMatchedInfoText"), CString("noMediaAssetsMatchedButtonTitles"), TOptional<CString>(),
            {}, nullptr);
    tellDelegate();
}

// A run can reach its end more than once, for instance through Stop and through the job's ended
// event; only the first call reports. The call is posted so that the step or event handler asking
// for it can return before the delegate runs, which matters if the delegate destroys the
// controller.
void MetadataImporterController::tellDelegate()
{
    if (mHasToldDelegate)
        return;
    mHasToldDelegate = true;
    struct SMessage {
        MetadataImporterController* mController;
        std::weak_ptr<int> mLife;
    };
    Host::CRunLoop::getMain().post([](void* userData) {
        // Ownership is taken before the token is tested, so the message is freed on the early
        // return as well.
        std::unique_ptr<SMessage> message(static_cast<SMessage*>(userData));
        if (message->mLife.expired())
            return;
        MetadataImporterController& controller = *message->mController;
        // The delegate is read at delivery, so one that was cleared after the post is not called.
        if (controller.mDelegate != nullptr)
            controller.mDelegate->metadataImporterControllerFinishedWithModifiedMediaAssets(controller,
                    controller.mModifiedMediaAssets);
    }, new SMessage{this, mLifeToken});
}
