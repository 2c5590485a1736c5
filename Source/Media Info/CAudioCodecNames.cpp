/*
 * Forwards name look-ups to one installed procedure and answers with a shared text while none is
 * set.
 */
#include "CAudioCodecNames.h"

#include "CString.h"

namespace {

// Constant-initialised, so a registration during static initialisation finds it ready.
CAudioCodecNames::GetNameProc sDecoderNameProc = nullptr;

}

const CString& CAudioCodecNames::getDecoderName(UInt32 codecID)
{
    return (sDecoderNameProc != nullptr) ? sDecoderNameProc(codecID) : getUnknownName();
}

void CAudioCodecNames::setDecoderNameProc(GetNameProc proc)
{
    sDecoderNameProc = proc;
}

const CString& CAudioCodecNames::getUnknownName()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const CString sUnknownName("Unknown Audio Codec");
    return sUnknownName;
}
