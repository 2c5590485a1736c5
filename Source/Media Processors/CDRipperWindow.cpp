/*
 * Passes the CD ripper's prompts on to the registered window interface. While none is registered,
 * each question is logged and answered at once with the reply that ejects the disc, so the ripper
 * is not left waiting for an answer.
 */
#include "CDRipperWindow.h"

#include "CLogServices.h"
#include "CMediaAssetCDRipper.h"

namespace {

CDRipperWindowInterface* sInterface = nullptr;

void sAnswerEjectLater(CMediaAssetCDRipper& ripper, const char* prompt, CMediaAssetCDRipper::EPrompt kind)
{
    CLogServices::logMessage(CString("CD Ripper - No window to ask \"") + CString(prompt) +
                             CString("\": the disc is ejected."));
    // The reply has to carry the kind of prompt it answers, which is why each caller names its
    // own.
    ripper.postReply(kind, 2);
}

} // namespace

void CDRipperWindow::setInterface(CDRipperWindowInterface* interface)
{
    // Only the pointer is kept, so the interface has to outlive its use here; null brings back the
    // automatic answers.
    sInterface = interface;
}

void* CDRipperWindow::newControllerHandle(void* windowController)
{
    // The handle is the controller's own pointer and nothing is allocated, so deleting a handle
    // has nothing to release.
    return windowController;
}

void CDRipperWindow::deleteControllerHandle(void*) {}

void CDRipperWindow::discNotAudioCD(void* handle, CMediaAssetCDRipper& ripper)
{
    if (sInterface != nullptr)
        sInterface->discNotAudioCD(handle, ripper);
    else
        sAnswerEjectLater(ripper, "discNotAudioCD", CMediaAssetCDRipper::EPrompt::kDiscNotAudioCD);
}

void CDRipperWindow::confirmUnknownDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                                        const CString& currentName)
{
    if (sInterface != nullptr)
        sInterface->confirmUnknownDisc(handle, ripper, insertedName, currentName);
    else
        sAnswerEjectLater(ripper, insertedName.isEmpty() ? "confirmUnknownDiscNoName" : "confirmUnknownDiscNamed",
                          CMediaAssetCDRipper::EPrompt::kUnknownDisc);
}

void CDRipperWindow::confirmDifferentDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                                          const CString& currentName)
{
    if (sInterface != nullptr)
        sInterface->confirmDifferentDisc(handle, ripper, insertedName, currentName);
    else
        sAnswerEjectLater(ripper, "confirmDifferentDisc", CMediaAssetCDRipper::EPrompt::kDifferentDisc);
}

void CDRipperWindow::endAttachedSheet(void* handle)
{
    // Without an interface no sheet was opened from here, so there is none to end.
    if (sInterface != nullptr)
        sInterface->endAttachedSheet(handle);
}
