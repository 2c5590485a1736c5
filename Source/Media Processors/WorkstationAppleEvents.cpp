#include "WorkstationAppleEvents.h"

#include "AppleEvents.h"
#include "ByteLayout.h"
#include "CData.h"
#include "CDesktopEntry.h"
#include "CFileX.h"
#include "CString.h"
#include "CURLCFImplementation.h"

#include <bit>
#include <initializer_list>

namespace {

constexpr Host::EByteOrder kHostOrder =
        (std::endian::native == std::endian::little) ? Host::EByteOrder::kLittleEndian : Host::EByteOrder::kBigEndian;

constexpr OSType kLogicEventClass = 'aUeV';
constexpr OSType kLogicEventID = 'Spt2';
constexpr OSType kProToolsEventClass = 'Sd2a';
constexpr OSType kProToolsEventID = 'SRgn';
constexpr UInt32 kLogicQueryMode = 4;

// Disposes what it holds on every path out.
struct SHeldDesc {
    SHeldDesc() = default;
    SHeldDesc(const SHeldDesc&) = delete;
    SHeldDesc& operator=(const SHeldDesc&) = delete;
    ~SHeldDesc() { Host::disposeDesc(mDesc); }

    Host::SAEDesc mDesc;
};

// A parameter as its keyword, type and bytes.
struct SParameter {
    OSType mKeyword;
    OSType mType;
    CData mBytes;
};

CData sInteger(UInt64 value, UInt32 byteCount)
{
    CData bytes(byteCount);
    Host::putUnsigned(static_cast<uint8_t*>(bytes.getMutableBytePtr()), value, byteCount, kHostOrder);
    return bytes;
}

CData sLong(UInt32 value)
{
    return sInteger(value, 4);
}

CData sShort(SInt16 value)
{
    return sInteger((UInt16) value, 2);
}

CData sURLBytes(const CFileX& file)
{
    return file.getURL().getFilesystemURLData();
}

// The status of the first failing put.
SInt32 sPutParameters(Host::SAEDesc& record, std::initializer_list<SParameter> parameters)
{
    for (const SParameter& parameter : parameters)
        if (SInt32 status = Host::putParamPtr(record, parameter.mKeyword, parameter.mType,
                                                parameter.mBytes.getBytePtr(), parameter.mBytes.getSize());
            status != 0)
            return status;
    return 0;
}

SInt32 sCreateEvent(OSType signature, OSType eventClass, OSType eventID, Host::SAEDesc& event)
{
    SHeldDesc target;
    CData bytes = sLong(signature);
    SInt32 status = Host::createDesc('sign', bytes.getBytePtr(), bytes.getSize(), target.mDesc);
    if (status == 0)
        status = Host::createAppleEvent(eventClass, eventID, target.mDesc, Host::kAEAutoGenerateReturnID,
                                        Host::kAEAnyTransactionID, event);
    return status;
}

SInt32 sSendWithoutReply(const Host::SAEDesc& event, SInt32 sendMode)
{
    SHeldDesc reply;
    return Host::sendMessage(event, &reply.mDesc, sendMode, Host::kAEDefaultTimeout);
}

SError sResult(SInt32 status)
{
    return (status == 0) ? kNoError : makeOSStatusError(status);
}

bool sHasApplication(std::initializer_list<const char*> identifiers)
{
    for (const char* identifier : identifiers)
        if (!Host::CDesktopEntry::findApplication(identifier).empty())
            return true;
    return false;
}

}  // namespace

SError sQueryLogicSampleRate(Float64& rate)
{
    rate = 0.0;
    SHeldDesc event, reply;
    SInt32 status = sCreateEvent(kLogicSignature, kLogicEventClass, kLogicEventID, event.mDesc);
    if (status == 0)
        status = sPutParameters(event.mDesc, {{'sPmo', 'long', sLong(kLogicQueryMode)}});
    if (status != 0)
        return makeOSStatusError(status);

    if (Host::sendMessage(event.mDesc, &reply.mDesc, Host::kAEWaitReply, Host::kAENoTimeOut) != 0)
        return kLogicQueryFailedError;
    // The reply is another program's bytes: only a 4-byte 'long' is a rate.
    UInt32 type = 0;
    size_t size = 0;
    if ((Host::sizeOfParam(reply.mDesc, 'sPsr', type, size) != 0) || (type != 'long') || (size != 4))
        return kLogicQueryFailedError;
    uint8_t bytes[4] = {};
    if ((Host::getParamPtr(reply.mDesc, 'sPsr', 'long', type, bytes, sizeof(bytes), size) != 0) || (size != 4))
        return kLogicQueryFailedError;
    rate = (Float64) (UInt32) Host::getUnsigned(bytes, 4, kHostOrder);
    return kNoError;
}

SError sSpotRegionToLogic(const CFileX& file, UInt32 start, UInt32 length, const CString& name, UInt32 track,
                          UInt32 mode, UInt32 value)
{
    SHeldDesc event;
    SInt32 status = sCreateEvent(kLogicSignature, kLogicEventClass, kLogicEventID, event.mDesc);
    if (status == 0)
        status = sPutParameters(event.mDesc, {
                {'sPmo', 'long', sLong(mode)},
                {'sPfi', 'furl', sURLBytes(file)},
                // Logic reads this flag as one byte, though typed 'long'.
                {'sPve', 'long', CData((UInt8) 1)},
                {'sPtn', 'long', sLong(track)},
                {'sPss', 'long', sLong(value)},
                {'sPst', 'long', sLong(start)},
                {'sPsp', 'long', sLong((length != 0) ? start + length : 0)},
                {'sPrg', 'utf8', name.getData(CString::kEncodingUTF8)},
        });
    if (status == 0)
        status = sSendWithoutReply(event.mDesc, Host::kAENoReply);
    return sResult(status);
}

SError sSpotRegionToProTools(const CFileX& mediaFile, UInt32 start, UInt32 length, const CString& name, SInt16 track,
                             UInt32 position, SInt16 stream)
{
    SHeldDesc event, region;
    SInt32 status = sCreateEvent(kProToolsSignature, kProToolsEventClass, kProToolsEventID, event.mDesc);
    if (status == 0)
        status = sPutParameters(event.mDesc, {
                {'FILE', 'furl', sURLBytes(mediaFile)},
                {'Trak', 'shor', sShort(track)},
                {'FFrm', 'shor', sShort(1)},
                {'TkOf', 'shor', sShort(track)},
                {'SMSt', 'long', sLong(position)},
                {'Strm', 'shor', sShort(stream)},
        });
    if (status == 0)
        status = Host::createList(true, region.mDesc);
    if (status == 0)
        status = sPutParameters(region.mDesc, {
                {'Star', 'long', sLong(start)},
                {'Stop', 'long', sLong(start + length)},
                {'Name', 'TEXT', name.getData(CString::kEncodingUTF8)},
        });
    if (status == 0)
        status = Host::putParamDesc(event.mDesc, 'Rgn ', region.mDesc);
    if (status == 0)
        status = sSendWithoutReply(event.mDesc, Host::kAEWaitReply | Host::kAECanInteract);
    return sResult(status);
}

bool sIsLogicInstalled()
{
    return sHasApplication({"com.apple.logic.pro", "com.apple.logic10"});
}

bool sIsProToolsInstalled()
{
    return sHasApplication({"com.avid.ProTools"});
}
