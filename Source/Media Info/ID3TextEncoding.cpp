/*
 * Converts between CString and the bytes of ID3v2 text, in both directions. Writing tests whether
 * a text fits ISO Latin 1, picks the encoding from that and the version index, and returns the
 * bytes with their terminator. Reading goes through CID3FrameDataReader, whose one position moves
 * on with the reads, so fields must be read in the order in which the frame holds them.
 */
#include "ID3TextEncoding.h"

#include <algorithm>

namespace {

constexpr UInt32 kVersionIndex24 = 2;

bool sIsUTF16(UInt32 encoding)
{
    return (encoding == CString::kEncodingUTF16) || (encoding == CString::kEncodingUTF16BE);
}

bool sIsLatin1(const CString& text)
{
    // Latin 1 takes one byte per character, so the text fits when its byte count equals its
    // length.
    return text.isEmpty() || (text.getByteCount(CString::kEncodingISOLatin1) == text.getLength());
}

CData sGetTerminatedBytes(const CString& text, UInt32 encoding)
{
    // An empty text skips the encoder, so its bytes are the terminator alone: two zero bytes for
    // UTF-16, otherwise one.
    CData bytes = text.isEmpty() ? CData() : text.getData(encoding);
    static const UInt8 sTerminator[2] = {0, 0};
    bytes.appendBytes(sTerminator, sIsUTF16(encoding) ? 2 : 1);

    return bytes;
}

UInt32 sChooseEncoding(bool representableInLatin1, UInt32 versionIndex)
{
    if (representableInLatin1)
        return CString::kEncodingISOLatin1;

    // UTF-8 has an encoding byte only from ID3v2.4 on; the earlier versions have to use UTF-16.
    return (versionIndex == kVersionIndex24) ? CString::kEncodingUTF8 : CString::kEncodingUTF16;
}

} // namespace

SID3EncodedText sEncodeID3Text(const CString& text, UInt32 versionIndex)
{
    UInt32 encoding = sChooseEncoding(sIsLatin1(text), versionIndex);

    return {encoding, sGetTerminatedBytes(text, encoding), CData::mZeroByte};
}

SID3EncodedText sEncodeID3TextPair(const CString& first, const CString& second, UInt32 versionIndex)
{
    // The frame has one encoding byte for both texts, so a character outside Latin 1 in either one
    // moves both.
    UInt32 encoding = sChooseEncoding(sIsLatin1(first) && sIsLatin1(second), versionIndex);

    return {encoding, sGetTerminatedBytes(first, encoding), sGetTerminatedBytes(second, encoding)};
}

CString sDecodeID3Text(const CData& frameData)
{
    CID3FrameDataReader reader(frameData);
    // Takes byte 0 and leaves the reader at the text; an empty frame gives 0 here and then an
    // empty text.
    UInt32 encoding = sGetID3TextEncoding(reader.readByte());

    return reader.readTerminatedText(encoding);
}

CData sGetID3Latin1Bytes(const CString& text)
{
    if (text.isEmpty())
        return CData();

    CData bytes((UInt32) text.getLength());
    bytes.setSize(text.get((char*) bytes.getMutableBytePtr(), bytes.getSize(), false, CString::kEncodingISOLatin1));

    return bytes;
}

UInt32 sGetID3TextEncoding(UInt8 encodingByte)
{
    switch (encodingByte) {
        case 1: return CString::kEncodingUTF16;
        case 2: return CString::kEncodingUTF16BE;
        case 3: return CString::kEncodingUTF8;
        default: return CString::kEncodingISOLatin1;
    }
}

UInt8 sGetID3EncodingByte(UInt32 encoding)
{
    switch (encoding) {
        case CString::kEncodingUTF16: return 1;
        case CString::kEncodingUTF16BE: return 2;
        case CString::kEncodingUTF8: return 3;
        default: return 0;
    }
}

// MARK: CID3FrameDataReader

CID3FrameDataReader::CID3FrameDataReader(const CData& frameData) :
        mBytes((const UInt8*) frameData.getBytePtr()), mSize(frameData.getSize()), mPosition(0), mData(frameData)
{
}

UInt8 CID3FrameDataReader::readByte()
{
    return (mPosition < mSize) ? mBytes[mPosition++] : 0;
}

CString CID3FrameDataReader::readLatin1(UInt32 count)
{
    count = std::min(count, getRemainingCount());
    if (count == 0)
        return CString::mEmpty;

    CString text((const char*) mBytes + mPosition, (SInt32) count, CString::kEncodingISOLatin1);
    mPosition += count;

    return text;
}

CString CID3FrameDataReader::readTerminatedText(UInt32 encoding)
{
    UInt32 start = mPosition, end = start;
    // Steps by whole units: in 41 00 00 01 the two middle zeros belong to different units and end
    // nothing, while 41 00 00 00 ends at 2 and moves the position to 4.
    if (sIsUTF16(encoding)) {
        // A terminator is one whole zero code unit; a lone last byte belongs to no unit.
        while (((end + 1) < mSize) && ((mBytes[end] != 0) || (mBytes[end + 1] != 0)))
            end += 2;
        mPosition = ((end + 1) < mSize) ? (end + 2) : end;
        if (end == start)
            return CString::mEmpty;

        return CString(CData(mBytes + start, end - start), encoding);
    }

    while ((end < mSize) && (mBytes[end] != 0))
        end++;
    mPosition = (end < mSize) ? (end + 1) : end;
    if (end == start)
        return CString::mEmpty;

    return CString((const char*) mBytes + start, (SInt32) (end - start), encoding);
}

CData CID3FrameDataReader::readRemainingData()
{
    UInt32 start = mPosition;
    mPosition = mSize;
    // Nothing has been read yet, so the whole data serves as it is. After an earlier call the
    // result is empty.
    if (start == 0)
        return mData;

    return CData(mBytes + start, mSize - start);
}
