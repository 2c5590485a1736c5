/*
 * Appends path records to one byte buffer and later walks it, handing each record to a virtual
 * method picked by its code. No payload length is stored, so the walk finds the next record only
 * through the byte count a handler returns, which must agree with what was appended.
 */
#include "C2DPath.h"

#include <cstring>

C2DPath::C2DPath() : mData(new CData())
{
}

C2DPath::C2DPath(const C2DPath& other) : mData(new CData(*other.mData))
{
}

C2DPath::~C2DPath()
{
    delete mData;
}

void C2DPath::addRecord(UInt32 code, const CData& payload)
{
    mData->appendBytes(&code, sizeof(code));
    mData->appendData(payload);
}

void C2DPath::addMoveTo(const CData& payload)
{
    addRecord(0, payload);
}

void C2DPath::addLineTo(const CData& payload)
{
    addRecord(1, payload);
}

void C2DPath::addQuadCurveTo(const CData& payload)
{
    addRecord(2, payload);
}

void C2DPath::addCurveTo(const CData& payload)
{
    addRecord(3, payload);
}

void C2DPath::addArc(bool largeArc, bool sweep, const CData& payload)
{
    // A large arc without sweep gives 4 + 2 + 0 = 6, which handle() sends to handleLargeArc.
    addRecord(4 + 2 * (largeArc ? 1 : 0) + (sweep ? 1 : 0), payload);
}

UInt32 C2DPath::handle(UInt32 code, UInt8 flag, const CData& rest)
{
    switch (code) {
        case 0:     return handleMoveTo(flag, rest);
        case 1:     return handleLineTo(flag, rest);
        case 2:     return handleQuadCurveTo(flag, rest);
        case 3:     return handleCurveTo(flag, rest);
        case 4:     return handleSmallArc(flag, rest);
        case 5:     return handleSmallSweepArc(flag, rest);
        case 6:     return handleLargeArc(flag, rest);
        case 7:     return handleLargeSweepArc(flag, rest);
        default:    return 0;
    }
}

void C2DPath::replay(UInt8 flag)
{
    // A copy shares the bytes, so records that handlers append go to new bytes and leave these alone.
    CData stream(*mData);
    const auto* bytes = static_cast<const UInt8*>(stream.getBytePtr());
    UInt64 size = stream.getSize();
    UInt64 position = 0;
    while (size - position >= 4) {
        UInt32 code;
        // Payloads may have any length, so a code can sit at an unaligned address; it is copied
        // out rather than read in place.
        std::memcpy(&code, bytes + position, sizeof(code));
        position += 4;
        CData rest(bytes + position, (UInt32) (size - position), false);
        position += handle(code, flag, rest);
        // A handler that claims more than is left puts position past size. The unsigned
        // subtraction in the loop condition would then wrap to a huge value and the loop would
        // read beyond the stream.
        if (position > size)
            break;
    }
}

CData C2DPath::getBytesAfterFirstCode() const
{
    if (mData->getSize() < 4)
        return CData();

    return CData(static_cast<const UInt8*>(mData->getBytePtr()) + 4, mData->getSize() - 4);
}

// Answering 0 leaves the replay at the payload, whose first 4 bytes are then taken for a code. A
// subclass must therefore override the handler of each command it records with a payload.
UInt32 C2DPath::handleMoveTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleLineTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleQuadCurveTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleCurveTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleSmallArc(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleSmallSweepArc(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleLargeArc(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleLargeSweepArc(UInt8, const CData&)
{
    return 0;
}
