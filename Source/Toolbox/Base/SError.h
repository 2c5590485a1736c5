// Errors are 64-bit values: a four-character domain in the high 32 bits, the domain's code in the low 32 bits.

#pragma once

#include "BasicTypes.h"

using SError = UInt64;

constexpr SError kNoError = 0;

constexpr SError makeError(OSType domain, UInt32 code)
{
    // The domain is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
    // undefined. The code is unsigned, so widening it cannot spill ones into the domain.
    return ((SError) domain << 32) | code;
}

constexpr OSType kPOSIXErrorDomain = 'Posx';

constexpr SError makePOSIXError(int error)
{
    return makeError(kPOSIXErrorDomain, (UInt32) error);
}

constexpr SError makeOSStatusError(SInt32 status)
{
    // A negative status keeps its bit pattern: -39 becomes 0xFFFFFFD9 in the low half, and the
    // domain above it stays intact.
    return makeError('OSSt', (UInt32) status);
}

constexpr OSType getErrorDomain(SError error)
{
    return (OSType) (error >> 32);
}

constexpr UInt32 getErrorCode(SError error)
{
    return (UInt32) error;
}

constexpr SError kAssertFailedError = makeError('Core', 'ASRT');
constexpr SError kNilValueError = makeError('Core', 'nil!');
constexpr SError kUnimplementedError = makeError('Core', '!imp');
constexpr SError kParameterError = makeError('Core', 'Parm');
constexpr SError kCannotCreateError = makeError('Core', 'MeMF');
constexpr SError kEndOfDataError = makeOSStatusError(-39);
