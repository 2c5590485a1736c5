// Reading a file: through a buffered stream or a plain descriptor, and mapping it into memory. Copies of a reader
// share its open stream or descriptor and position, until one of them opens anew.

#pragma once

#include "SError.h"

class CData;
class CFile;
struct CFileReaderInternals;
struct CFileMemoryMapInternals;

// Read-only bytes of a file; they stay mapped, and the reader's descriptor open, while any copy lives.
class CFileMemoryMap {
public:
    CFileMemoryMap(const CFileMemoryMap& other);
    ~CFileMemoryMap();
    CFileMemoryMap& operator=(const CFileMemoryMap& other);

    // Null, and the length 0, when mapping failed.
    const void* getBytes() const;
    UInt64 getLength() const;

private:
    friend class CFileReader;
    explicit CFileMemoryMap(CFileMemoryMapInternals* internals);

    CFileMemoryMapInternals* mInternals;
};

class CFileReader {
public:
    explicit CFileReader(const CFile& file);
    CFileReader(const CFileReader& other);
    ~CFileReader();
    CFileReader& operator=(const CFileReader& other) = delete;

    const CFile& getFile() const;

    // Opening an open reader in the same form rewinds it. The unbuffered form waits for an exclusive lock on the
    // file. A reader shared with copies first takes internals of its own.
    SError open(bool buffered);
    // Whence 0 from the start (also for unknown values), 1 from the current position, 2 from the end.
    SError setPos(UInt32 whence, SInt64 offset);
    // Fills the whole buffer. The end of the file before that gives kEndOfDataError, without a report.
    SError readData(void* buffer, UInt64 length);
    // 0 after a failure.
    UInt64 getPos();
    // Needs the unbuffered form. The length is cut to what the file holds after the offset, which must be a
    // multiple of the page size and lie inside the file.
    CFileMemoryMap getFileMemoryMap(UInt64 offset, UInt64 length, SError& error);
    // Never fails.
    SError close();

    // The empty buffer with the error when the read fails.
    CData readData(UInt64 length, SError& error);
    static CData readFileData(const CFile& file, SError& error);

private:
    CFileReaderInternals* mInternals;
};
