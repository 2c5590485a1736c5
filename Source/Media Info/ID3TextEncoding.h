// Text inside ID3v2 frames: the encoding byte that precedes it, decoding a frame's text and choosing how text is
// written. Version indexes: 0 ID3v2.2, 1 ID3v2.3, 2 ID3v2.4.
//
// Decoding never fails: an unknown encoding byte reads as ISO Latin 1, and every decoded text ends before its
// first terminator (one zero byte, or for UTF-16 one zero code unit), so a text written with its terminator reads
// back as it was.

#pragma once

#include "CData.h"
#include "CString.h"

struct SID3EncodedText {
    // A CString encoding: ISO Latin 1, UTF-16 with byte-order mark or UTF-8.
    UInt32 mEncoding;
    // Each text's bytes followed by its terminator (one zero byte, or two for UTF-16).
    CData mFirst;
    CData mSecond;
};

SID3EncodedText sEncodeID3Text(const CString& text, UInt32 versionIndex);
// One common encoding for a description and its value.
SID3EncodedText sEncodeID3TextPair(const CString& first, const CString& second, UInt32 versionIndex);
// The text of a text frame whose first byte is the encoding byte.
CString sDecodeID3Text(const CData& frameData);

// The text's ISO Latin 1 bytes up to its first character without that form, without a terminator.
CData sGetID3Latin1Bytes(const CString& text);

// The CString encoding of an encoding byte, and the byte of an encoding.
UInt32 sGetID3TextEncoding(UInt8 encodingByte);
UInt8 sGetID3EncodingByte(UInt32 encoding);

// Reads frame data from front to back, never past its end.
class CID3FrameDataReader {
public:
    explicit CID3FrameDataReader(const CData& frameData);

    UInt32 getRemainingCount() const { return mSize - mPosition; }
    // 0 when nothing is left.
    UInt8 readByte();
    // Up to the count, as ISO Latin 1 up to a zero byte; the count is consumed whole.
    CString readLatin1(UInt32 count);
    // A text in the encoding up to its terminator (or the end), then past the terminator. Without a terminator a
    // UTF-16 text takes every remaining whole code unit.
    CString readTerminatedText(UInt32 encoding);
    CData readRemainingData();

private:
    const UInt8* mBytes;
    UInt32 mSize;
    UInt32 mPosition;
    CData mData;
};
