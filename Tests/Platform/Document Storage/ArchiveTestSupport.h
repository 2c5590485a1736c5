// Helpers of the archive tests: archives written into bytes or files, and read back.

#pragma once

#include "CDictionaryX.h"
#include "CFileX.h"
#include "CReadArchive.h"
#include "CURLCFImplementation.h"
#include "CWriteArchive.h"
#include "DocumentStorageTestSupport.h"

#include <functional>

namespace ArchiveTestSupport {

using namespace DocumentStorageTestSupport;

inline CFileX sFile(const std::filesystem::path& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

// The bytes of an archive whose root the function fills.
inline std::string sWriteArchive(UInt32 widthCode, const std::function<void(CDictionaryX&, CWriteArchive&)>& fill)
{
    CData data;
    CWriteArchive archive(data, 0, widthCode);
    if ((archive.open() != kNoError))
        return std::string();
    fill(*archive.getRootDictionary(), archive);

    return (archive.close() == kNoError) ? sBytes(data) : std::string();
}

// An archive read from an exact-size copy of the bytes, so that AddressSanitizer sees any read past them.
class CReadBytes {
public:
    explicit CReadBytes(const std::string& bytes) :
            mBytes(new char[bytes.size()]), mData(mBytes.get(), (UInt32) bytes.size(), false), mArchive(mData)
    {
        bytes.copy(mBytes.get(), bytes.size());
        mError = mArchive.open();
    }

    SError getError() const { return mError; }
    UInt64 getDecodedByteCount() const { return mArchive.getDecodedByteCount(); }
    CDictionaryX& getRoot() const { return *mArchive.getRootDictionary(); }

private:
    std::unique_ptr<char[]> mBytes;
    CData mData;
    CReadArchive mArchive;
    SError mError;
};

}
