#include "CImageCodec.h"

#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "CString.h"

namespace {

struct SErrorMessagesRegistration {
    SErrorMessagesRegistration()
            { CErrorRegistry::registerMessage(CImageCodec::kImageTooLargeError, CString("image too large")); }
} sErrorMessagesRegistration;

} // namespace

bool CImageCodec::checkDecodedSize(UInt32 width, UInt32 height, UInt32 bytesPerPixel)
{
    if ((width > 0) && (height > 0) && ((UInt64) width * height * bytesPerPixel <= kMaximumDecodedBytes) &&
            ((UInt64) width * bytesPerPixel <= (UInt64) INT32_MAX))
        return true;
    LogErrorCode(kImageTooLargeError, CString("decoding image"));

    return false;
}
