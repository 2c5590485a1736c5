// Byte helpers shared by the ID3 tests: fixtures written as byte lists and texts, and readable failure output.

#pragma once

#include "CData.h"
#include "CMetadataObject.h"
#include "CString.h"

#include <initializer_list>
#include <string>
#include <vector>

inline CData sID3Bytes(std::initializer_list<int> bytes)
{
    std::vector<UInt8> values(bytes.begin(), bytes.end());
    return CData(values.data(), (UInt32) values.size());
}

// A literal with its zero bytes, without the final one.
template <size_t kSize> std::string sID3Literal(const char (&bytes)[kSize])
{
    return std::string(bytes, kSize - 1);
}

inline CData sID3Bytes(const std::string& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

inline std::string sID3String(const CData& data)
{
    return std::string((const char*) data.getBytePtr(), data.getSize());
}

inline std::string sID3UTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

inline CString sID3Text(const char* utf8)
{
    return CString(utf8);
}

// "49 44 33" for failure messages.
inline std::string sID3Hex(const CData& data)
{
    static const char sDigits[] = "0123456789ABCDEF";
    std::string text;
    const UInt8* bytes = (const UInt8*) data.getBytePtr();
    for (UInt32 i = 0; i < data.getSize(); i++) {
        if (i > 0)
            text += ' ';
        text += sDigits[bytes[i] >> 4];
        text += sDigits[bytes[i] & 15];
    }
    return text;
}

// A holder whose media file is the given bytes, as an asset reads its first file.
class CFileBackedMetadata : public CMetadataObject {
public:
    explicit CFileBackedMetadata(const CData& file) : mFile(file) {}

    CData readFileData(UInt64 position, UInt32 byteCount) const override
    {
        if ((position > mFile.getSize()) || (byteCount > (mFile.getSize() - position)))
            return CData();
        return CData((const UInt8*) mFile.getBytePtr() + position, byteCount);
    }

private:
    CData mFile;
};
