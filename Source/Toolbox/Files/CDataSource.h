// Sized, positioned sources of bytes that readers of formats work on: a file read through an unbuffered reader, or
// a file mapped into memory. Both touch the disk only on first use and report nothing of their own.

#pragma once

#include "SError.h"

class CFile;

constexpr SError kDataSourceReadBeyondEndError = makeError('DaPr', 1);
constexpr SError kDataSourceSetPositionBeforeStartError = makeError('DaPr', 2);
constexpr SError kDataSourceSetPositionAfterEndError = makeError('DaPr', 3);

class CDataSource {
public:
    virtual ~CDataSource() {}

    virtual UInt64 getSize() = 0;
    virtual SError readData(void* buffer, UInt64 length) = 0;
    virtual UInt64 getPos() = 0;
    // Whence 0 from the start (also for unknown values), 1 from the current position, 2 from the end.
    virtual SError setPos(UInt32 whence, SInt64 offset) = 0;
    // The next use opens the file again.
    virtual void close() = 0;

    static void registerErrorMessages();
};

// The reader's own values pass through: the end of the file is kEndOfDataError, and whence 2 counts from the end
// in the POSIX way (the end plus the offset).
class CFileDataSource : public CDataSource {
public:
    explicit CFileDataSource(const CFile& file);
    CFileDataSource(const CFileDataSource&) = delete;
    CFileDataSource& operator=(const CFileDataSource&) = delete;
    ~CFileDataSource() override;

    UInt64 getSize() override;
    SError readData(void* buffer, UInt64 length) override;
    UInt64 getPos() override;
    SError setPos(UInt32 whence, SInt64 offset) override;
    void close() override;

private:
    struct SInternals;
    SInternals* mInternals;
};

// Reads copy from one mapping of the whole file, without a system call after the first use. A failed mapping is
// kept and returned by every later read and positioning; whence 2 counts the offset back from the end.
class CMappedFileDataSource : public CDataSource {
public:
    explicit CMappedFileDataSource(const CFile& file);
    CMappedFileDataSource(const CMappedFileDataSource&) = delete;
    CMappedFileDataSource& operator=(const CMappedFileDataSource&) = delete;
    ~CMappedFileDataSource() override;

    UInt64 getSize() override;
    SError readData(void* buffer, UInt64 length) override;
    UInt64 getPos() override;
    SError setPos(UInt32 whence, SInt64 offset) override;
    void close() override;

private:
    struct SInternals;
    SInternals* mInternals;
};
