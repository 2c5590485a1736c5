/*
 * Turns the database's events into progress panels and runs the window for a new set. One shared
 * controller registers for the events through a bridge; a read or write opens a modal panel at its
 * start event and closes it at its finish event, while analysis uses a panel that leaves the
 * interface usable. The controller also owns the metadata importer while it runs and disposes of
 * it when it reports back.
 */
#include "DatabaseUIController.h"

#include "CDatabase.h"
#include "CDatabaseUI.h"
#include "CEvent.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "CString.h"
#include "DatabaseNewMediaAssetSetWindow.h"
#include "DatabaseProgressPanel.h"
#include "Metadata Import/MetadataImporterController.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The kinds registered in init. The switch in handleEvent has to cover the same ones: a kind
// missing here is not registered for, and one missing there is answered as not handled.
constexpr OSType kKinds[] = {CDatabase::kReadStartedKind, CDatabase::kReadProgressKind, CDatabase::kReadFinishedKind,
        CDatabase::kWriteStartedKind, CDatabase::kWriteProgressKind, CDatabase::kWriteFinishedKind,
        CDatabase::kAnalysisProgressKind, CDatabase::kAnalysisPausedKind, CDatabase::kAnalysisFinishedKind};

// Returns the holder by reference, so that one caller can fill it and another can test it without
// making a controller.
std::shared_ptr<DatabaseUIController>& sShared()
{
    // Never destroyed: its windows must not outlive the toolkit's application object at exit.
    static auto* sController = new std::shared_ptr<DatabaseUIController>;
    return *sController;
}

std::unique_ptr<DatabaseProgressPanel> sMakePanel(const char* name, const char* titleKey)
{
    auto panel = std::make_unique<DatabaseProgressPanel>(name);
    panel->setWindowTitle(PaneTexts::toQString(
            StringsTable::getLocalizedString(CString(CDatabaseUI::kStringsTable), CString(titleKey))));
    return panel;
}

} // namespace

DatabaseUIController& DatabaseUIController::sharedDatabaseUIController()
{
    std::shared_ptr<DatabaseUIController>& shared = sShared();
    if (shared == nullptr) {
        shared = std::make_shared<DatabaseUIController>();
        // Registration needs the shared pointer that owns the controller, which does not exist yet
        // inside the constructor; hence this second step.
        shared->init(shared);
    }
    return *shared;
}

bool DatabaseUIController::hasSharedDatabaseUIController()
{
    return sShared() != nullptr;
}

DatabaseUIController::DatabaseUIController() :
        mReadingDatabaseProgressPanel(sMakePanel("readingDatabaseProgressPanel", "readingDatabasePanelTitle")),
        mWritingDatabaseProgressPanel(sMakePanel("writingDatabaseProgressPanel", "writingDatabasePanelTitle")),
        mAnalysisDatabaseProgressPanel(sMakePanel("analysisDatabaseProgressPanel", "analysisDatabasePanelTitle")),
        mDatabaseNewMediaAssetSetWindow(std::make_unique<DatabaseNewMediaAssetSetWindow>())
{
    // The window is the connection's context object, so the connection ends with it. As the
    // controller owns the window, the captured this stays valid for as long as a click can arrive.
    QObject::connect(mDatabaseNewMediaAssetSetWindow->getCreateButton(), &QPushButton::clicked,
            mDatabaseNewMediaAssetSetWindow.get(), [this] { databaseNewMediaAssetSetCreate(); });
    QObject::connect(mDatabaseNewMediaAssetSetWindow->getCancelButton(), &QPushButton::clicked,
            mDatabaseNewMediaAssetSetWindow.get(), [this] { databaseNewMediaAssetSetCancel(); });
}

DatabaseUIController::~DatabaseUIController()
{
    // The bridge exists only after init. It must leave the event system before the member is
    // destroyed, or events would reach a dead handler.
    if (mEventHandlerBridge != nullptr)
        CEvent::unregisterHandlerFromAllEvents(mEventHandlerBridge.get());
}

void DatabaseUIController::init(const std::shared_ptr<DatabaseUIController>& self)
{
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(self);
    // The key holds the class in the upper 32 bits and the kind in the lower: class 1 and kind 2
    // would give 0x0000000100000002. The cast comes before the shift so that the shift is done in
    // 64 bits.
    for (OSType kind : kKinds)
        CEvent::registerHandler(((UInt64) CEvent::kClassCustom << 32) | kind, mEventHandlerBridge.get());
}

SError DatabaseUIController::handleEvent(const CEvent* event)
{
    if ((event->getClassAndKind() >> 32) != CEvent::kClassCustom)
        return CEvent::kNotHandledError;
    switch (event->getKind()) {
        case CDatabase::kReadStartedKind:
        case CDatabase::kReadProgressKind:
        case CDatabase::kReadFinishedKind:
            // The difference from the start kind is the step: 0 started, 1 progress, 2 finished.
            // This holds only while the three constants are consecutive; the same goes for the
            // write kinds below.
            handleTransferEvent(*mReadingDatabaseProgressPanel, event->getKind() - CDatabase::kReadStartedKind,
                                *event);
            return kNoError;
        case CDatabase::kWriteStartedKind:
        case CDatabase::kWriteProgressKind:
        case CDatabase::kWriteFinishedKind:
            handleTransferEvent(*mWritingDatabaseProgressPanel, event->getKind() - CDatabase::kWriteStartedKind,
                                *event);
            return kNoError;
        case CDatabase::kAnalysisProgressKind:
            // Analysis has no start event here, so each progress event shows the panel, which also
            // brings it back after a pause. It is non-modal and set not to activate before it is
            // shown, so that it does not take the focus from the user's work.
            mAnalysisDatabaseProgressPanel->setWindowModality(Qt::NonModal);
            mAnalysisDatabaseProgressPanel->setAttribute(Qt::WA_ShowWithoutActivating);
            mAnalysisDatabaseProgressPanel->show();
            mAnalysisDatabaseProgressPanel->updateUIFromEvent(*event);
            return kNoError;
        case CDatabase::kAnalysisPausedKind:
        case CDatabase::kAnalysisFinishedKind:
            mAnalysisDatabaseProgressPanel->hide();
            return kNoError;
        default:
            return CEvent::kNotHandledError;
    }
}

// The start step does not return until the panel closes: its exec runs a nested event loop, in
// which the progress and finish events of the same transfer are handled. Whoever sends the start
// event on the main thread is therefore held until the finish event calls done.
void DatabaseUIController::handleTransferEvent(DatabaseProgressPanel& panel, UInt32 step, const CEvent& event)
{
    // The kinds of a read or a write follow each other: started, progress, finished.
    if (step == 0)
        runModal(panel);
    else if (step == 1)
        panel.updateUIFromEvent(event);
    else
        endModal(panel);
}

void DatabaseUIController::runModal(DatabaseProgressPanel& panel)
{
    // A read or write started off the main thread (the start-up's own load) has no panel: its caller does not
    // wait for it.
    if (!Host::CRunLoop::isMainThread())
        return;
    panel.setWindowModality(Qt::ApplicationModal);
    panel.exec();
}

void DatabaseUIController::endModal(DatabaseProgressPanel& panel)
{
    // The same test as in runModal, so a transfer that opened no panel does not try to close one.
    if (Host::CRunLoop::isMainThread())
        panel.done(0);
}

void DatabaseUIController::startMetadataImporterController()
{
    // Replaces, and so destroys, an importer still held from an earlier start. The delegate is set
    // before the import begins, so that even an early finish is reported here.
    mMetadataImporterController = std::make_unique<MetadataImporterController>();
    mMetadataImporterController->setDelegate(this);
    mMetadataImporterController->beginForDatabaseWithQFMetadataRegistry(CDatabase::getMetadataRegistry());
}

void DatabaseUIController::metadataImporterControllerFinishedWithModifiedMediaAssets(
        MetadataImporterController& controller, const CMediaAssetArray&)
{
    // Only the current importer is disposed of; a report from another one is ignored.
    if (&controller != mMetadataImporterController.get())
        return;
    // The importer is still running the method that made this call, so deleting it here would pull
    // the object from under it. Releasing it empties the member at once, and the main loop deletes
    // it later.
    Host::CRunLoop::getMain().post([](void* finished) { delete static_cast<MetadataImporterController*>(finished); },
            mMetadataImporterController.release());
}

// Runs the window modally and returns its answer. Both arguments are written on Cancel too, so the
// caller must go by the result before using them.
bool DatabaseUIController::databaseNewMediaAssetSetGetName(CString& name, CMediaAssetSet*& parent)
{
    DatabaseNewMediaAssetSetWindow& window = *mDatabaseNewMediaAssetSetWindow;
    window.reset();
    window.setWindowModality(Qt::ApplicationModal);
    // Escape and the close box answer as Cancel.
    int code = window.exec();
    window.hide();
    name = PaneTexts::toCString(window.getNameTextField()->text());
    parent = window.currentParentMediaAssetSet();
    // Only Create ends the window with 1. As that button is disabled while the field is empty, a
    // true result comes with a non-empty name; the parent may still be null.
    return code == 1;
}

void DatabaseUIController::databaseNewMediaAssetSetCreate()
{
    // Ends the exec in databaseNewMediaAssetSetGetName, which returns this code.
    mDatabaseNewMediaAssetSetWindow->done(1);
}

void DatabaseUIController::databaseNewMediaAssetSetCancel()
{
    mDatabaseNewMediaAssetSetWindow->done(0);
}
