// A 2D path recorded as a compact stream of commands, each a UInt32 code in the machine's byte order and its
// payload, replayed through one handler per command. Codes: 0 move to, 1 line to, 2 quadratic curve to, 3 cubic
// curve to, 4 to 7 arc to with code 4 + 2 × large-arc flag + sweep flag.

#pragma once

#include "CData.h"

class C2DPath {
public:
    C2DPath();
    // Shares the other's bytes until either changes.
    C2DPath(const C2DPath& other);
    virtual ~C2DPath();
    C2DPath& operator=(const C2DPath& other) = delete;

    // Each appends the code and the payload unchecked.
    void addMoveTo(const CData& payload);
    void addLineTo(const CData& payload);
    void addQuadCurveTo(const CData& payload);
    void addCurveTo(const CData& payload);
    void addArc(bool largeArc, bool sweep, const CData& payload);

    // Hands each record to its code's handler and skips what the handler consumed; unknown codes are skipped
    // over their 4 bytes. Handlers may append to this path: the replay reads the stream as it was.
    void replay(UInt8 flag);

    // The stream from its fifth byte on; empty for a stream of fewer than 4 bytes.
    CData getBytesAfterFirstCode() const;

protected:
    // Each gets the bytes after its code and answers the payload bytes it consumed; here none.
    virtual UInt32 handleMoveTo(UInt8 flag, const CData& rest);
    virtual UInt32 handleLineTo(UInt8 flag, const CData& rest);
    virtual UInt32 handleQuadCurveTo(UInt8 flag, const CData& rest);
    virtual UInt32 handleCurveTo(UInt8 flag, const CData& rest);
    virtual UInt32 handleSmallArc(UInt8 flag, const CData& rest);
    virtual UInt32 handleSmallSweepArc(UInt8 flag, const CData& rest);
    virtual UInt32 handleLargeArc(UInt8 flag, const CData& rest);
    virtual UInt32 handleLargeSweepArc(UInt8 flag, const CData& rest);

private:
    void addRecord(UInt32 code, const CData& payload);
    UInt32 handle(UInt32 code, UInt8 flag, const CData& rest);

    CData* mData;
};
