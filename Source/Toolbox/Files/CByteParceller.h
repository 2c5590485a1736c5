// Sequential reading of a data source by bytes. A value: copies share the source and its position; the last one
// deletes the source.

#pragma once

#include "SError.h"

class CData;
class CDataSource;
struct CByteParcellerInternals;

class CByteParceller {
public:
    // Takes the source over.
    explicit CByteParceller(CDataSource* dataSource);
    CByteParceller(const CByteParceller& other);
    ~CByteParceller();
    CByteParceller& operator=(const CByteParceller& other) = delete;

    UInt64 getSize() const;
    UInt64 getPos() const;
    // Whence 0 from the start, 1 from the current position, 2 from the end.
    SError setPos(UInt32 whence, SInt64 offset) const;
    SError readData(void* buffer, UInt64 length) const;
    // The empty buffer with the error when the read fails.
    CData readData(UInt32 length, SError& error) const;
    CData readRemainingData(SError& error) const;
    void close() const;

private:
    CByteParcellerInternals* mInternals;
};
