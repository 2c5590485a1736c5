// The entry points through which the CD ripper asks the user, as the CD ripper window shows them: window-modal
// alerts from the strings table "CDRipperWindow", put up by the interface object the program installed, which
// later answers through the ripper's reply function. Without an installed interface each prompt is logged and
// answered on the next pass of the main loop with 2, which ejects the disc: no disc is ripped unconfirmed.

#pragma once

#include "CString.h"

class CMediaAssetCDRipper;

class CDRipperWindowInterface {
public:
    virtual ~CDRipperWindowInterface() = default;

    // Keys "discNotAudioCDMessageText", "discNotAudioCDInfoText", "discNotAudioCDButtonTitles"; buttons answer 2, 1.
    virtual void discNotAudioCD(void* handle, CMediaAssetCDRipper& ripper) = 0;
    // Keys beginning "confirmUnknownDiscNamed" ("<INSERTEDCD>", "<SELECTEDCD>"), or "confirmUnknownDiscNoName"
    // for an empty inserted name; buttons answer 0, 2.
    virtual void confirmUnknownDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                                    const CString& currentName) = 0;
    // Keys beginning "confirmDifferentDisc", the same placeholders; buttons answer 0, 3, 2.
    virtual void confirmDifferentDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                                      const CString& currentName) = 0;
    virtual void endAttachedSheet(void* handle) = 0;
};

namespace CDRipperWindow {

// Not owned; null removes it.
void setInterface(CDRipperWindowInterface* interface);

// The handle is the window controller itself; the window keeps it alive while a ripper holds it.
void* newControllerHandle(void* windowController);
void deleteControllerHandle(void* handle);

void discNotAudioCD(void* handle, CMediaAssetCDRipper& ripper);
void confirmUnknownDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                        const CString& currentName);
void confirmDifferentDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                          const CString& currentName);
void endAttachedSheet(void* handle);

} // namespace CDRipperWindow
