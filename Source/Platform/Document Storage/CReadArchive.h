// A binary property-list archive opened for reading: its root dictionary, and every container obtained from it,
// answer from the loaded bytes and stay valid only while the archive exists.

#pragma once

#include "SError.h"

class CData;
class CDictionaryX;
class CFileX;
struct CReadArchiveInternals;

class CReadArchive {
public:
    // Nothing is read until open. The bytes must outlive the archive unchanged; the file is read as CArchive
    // reads it, under its lock or not.
    explicit CReadArchive(const CFileX& file, bool isLocked = true);
    explicit CReadArchive(const CData& data);
    CReadArchive(const UInt8* bytes, UInt64 size);
    ~CReadArchive();

    CReadArchive(const CReadArchive&) = delete;
    CReadArchive& operator=(const CReadArchive&) = delete;

    // 'CArc' 1 for fewer than 40 bytes, 'CArc' 2 for bytes that are no archive.
    SError open();
    // Readable after a successful open.
    CDictionaryX* getRootDictionary() const;
    // What the open decoded (CArchive::getDecodedByteCount).
    UInt64 getDecodedByteCount() const;

private:
    CReadArchiveInternals* mInternals;
};
