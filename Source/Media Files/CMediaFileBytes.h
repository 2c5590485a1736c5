// What the chunk-based readers share: reads at positions of a file or of a block of memory that check the bytes
// are there, the warning for a size repaired, the decode callbacks over the audio's byte range, and the UTF-8 test
// by which their texts choose an encoding. A reader given memory identifies and decodes exactly as from the file
// holding those bytes.

#pragma once

#include "CAudioCodec.h"
#include "CByteSource.h"
#include "CFileX.h"
#include "CString.h"

#include <vector>

class CMediaFileBytes {
public:
    // A file just opened stands at 0, which spares the first read its seek.
    explicit CMediaFileBytes(CFileX& file, UInt64 position = UINT64_MAX) :
        mSource(&file), mSize(file.getSize()), mPosition(position)
    {
    }
    // The bytes stay the caller's; the name stands for the file in repair warnings.
    CMediaFileBytes(const UInt8* bytes, UInt64 size, const CString& name) :
        mSource(bytes, size), mSize(size), mPosition(0), mName(name)
    {
    }

    UInt64 getSize() const { return mSize; }
    const CByteSource& getSource() const { return mSource; }
    bool read(UInt64 position, void* buffer, UInt64 count);
    // Nothing is allocated for bytes that are not there.
    bool read(UInt64 position, UInt64 count, std::vector<UInt8>& bytes);

    // Repairs are logged only once the reader names itself (at identification), so a file's repair is logged
    // once, not on every read.
    void logRepairsAs(const char* readerName) { mRepairLogName = readerName; }
    // A size the reader did not take as found (past the end, cut to what is left, taken from what follows): one
    // warning naming the file, the chunk, the size found and the size used, as "'data' : 0 (should be 4000)".
    void noteRepairedSize(UInt32 code, UInt64 sizeFound, UInt64 sizeUsed) const;

    static bool isValidUTF8(const UInt8* bytes, size_t count);

private:
    bool isInSource(UInt64 position, UInt64 count) const;

    CByteSource mSource;
    UInt64 mSize;
    // Where the file stands before the first read; UINT64_MAX when not known.
    UInt64 mPosition;
    // Memory's name; a file's is its own.
    CString mName;
    const char* mRepairLogName = nullptr;
};

// A codec reads the audio through these callbacks; positions are from the range's start.
struct SMediaFileDataRange {
    CByteSource mFile;
    UInt64 mStart;
    UInt64 mSize;
    UInt64 mPosition;
    // Where the file stands, so that reading on needs no seek.
    UInt64 mFilePosition;
    const std::vector<UInt8>* mCodecData;

    SAudioCodecDecodeCallbacks getCallbacks();
};
