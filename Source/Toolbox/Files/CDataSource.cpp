/*
 * Provides two data sources over a file: one reads through a file reader, the other copies out of
 * a memory map. Both open on first need and drop what they opened on close, so a later call opens
 * the file again. The first leaves its position to the reader, while the mapped one keeps its own
 * position and error beside the map. The texts for the positioning and reading errors are
 * registered during static initialisation.
 */
#include "CDataSource.h"

#include "CErrorRegistry.h"
#include "CFile.h"
#include "CFileReader.h"

#include <cstring>
#include <memory>

namespace {

// Before main, so that reports made while other units initialise find their texts.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CDataSource::registerErrorMessages(); }
} sErrorMessagesRegistration;

} // namespace

struct CFileDataSource::SInternals {
    explicit SInternals(const CFile& file) : mFile(file) {}

    // Creates the reader on the first call and keeps it, because the read position lives in it.
    CFileReader& getReader()
    {
        // A failed opening leaves a closed reader, whose calls then give 'FILE' 3.
        if (mReader == nullptr) {
            mReader = std::make_unique<CFileReader>(mFile);
            mOpenError = mReader->open(false);
        }
        return *mReader;
    }

    CFile mFile;
    std::unique_ptr<CFileReader> mReader;
    SError mOpenError = kNoError;
};

struct CMappedFileDataSource::SInternals {
    explicit SInternals(const CFile& file) : mFile(file) {}

    // Maps the whole file at the size it has now. The map object is set even when mapping fails,
    // so there is no second attempt until close() clears it.
    void prepareMap()
    {
        if (mMap != nullptr)
            return;
        mReader = std::make_unique<CFileReader>(mFile);
        (void) mReader->open(false);
        mMap = std::make_unique<CFileMemoryMap>(mReader->getFileMemoryMap(0, mFile.getSize(), mError));
    }

    CFile mFile;
    std::unique_ptr<CFileReader> mReader;
    std::unique_ptr<CFileMemoryMap> mMap;
    SError mError = kNoError;
    SInt64 mPosition = 0;
};

void CDataSource::registerErrorMessages()
{
    CErrorRegistry::registerMessage(kDataSourceReadBeyondEndError, CString("Read beyond end"));
    CErrorRegistry::registerMessage(kDataSourceSetPositionBeforeStartError, CString("Set position before start"));
    CErrorRegistry::registerMessage(kDataSourceSetPositionAfterEndError, CString("Set position after end"));
}

CFileDataSource::CFileDataSource(const CFile& file) : mInternals(new SInternals(file))
{
}

CFileDataSource::~CFileDataSource()
{
    delete mInternals;
}

UInt64 CFileDataSource::getSize()
{
    return mInternals->mFile.getSize();
}

SError CFileDataSource::readData(void* buffer, UInt64 length)
{
    return mInternals->getReader().readData(buffer, length);
}

UInt64 CFileDataSource::getPos()
{
    return mInternals->getReader().getPos();
}

SError CFileDataSource::setPos(UInt32 whence, SInt64 offset)
{
    return mInternals->getReader().setPos(whence, offset);
}

void CFileDataSource::close()
{
    // The position goes with the reader, and the next call that needs one opens a new reader.
    mInternals->mReader.reset();
    mInternals->mOpenError = kNoError;
}

CMappedFileDataSource::CMappedFileDataSource(const CFile& file) : mInternals(new SInternals(file))
{
}

CMappedFileDataSource::~CMappedFileDataSource()
{
    delete mInternals;
}

UInt64 CMappedFileDataSource::getSize()
{
    mInternals->prepareMap();

    return mInternals->mMap->getLength();
}

SError CMappedFileDataSource::readData(void* buffer, UInt64 length)
{
    if (mInternals->mError != kNoError)
        return mInternals->mError;
    mInternals->prepareMap();

    // The position never passes the map's length: setPos() stores only positions below it and a
    // read stops at the end at most. So this cannot wrap, and comparing what remains avoids adding
    // a huge length to the position. With 10 bytes and position 8, a read of 2 succeeds, while one
    // of 3 copies nothing and leaves the position alone.
    UInt64 remaining = mInternals->mMap->getLength() - (UInt64) mInternals->mPosition;
    if (remaining < length)
        return kDataSourceReadBeyondEndError;
    // memcpy needs valid pointers even for no bytes, so an empty read skips it.
    if (length > 0)
        std::memcpy(buffer, (const char*) mInternals->mMap->getBytes() + mInternals->mPosition, (size_t) length);
    mInternals->mPosition += (SInt64) length;

    return kNoError;
}

UInt64 CMappedFileDataSource::getPos()
{
    return (UInt64) mInternals->mPosition;
}

SError CMappedFileDataSource::setPos(UInt32 whence, SInt64 offset)
{
    mInternals->prepareMap();
    if (mInternals->mError != kNoError)
        return mInternals->mError;

    SInt64 size = (SInt64) mInternals->mMap->getLength();
    // Whence 2 counts backwards from the end: size 100 and offset 10 give 90.
    SInt64 position = offset;
    // An offset that overflows lies beyond the end or before the start, as its sign says.
    bool overflows = ((whence == 1) && __builtin_add_overflow(mInternals->mPosition, offset, &position)) ||
            ((whence == 2) && __builtin_sub_overflow(size, offset, &position));
    // Whence 2 subtracts the offset, so there a negative one runs past the end, as a positive one
    // does with whence 1. After an overflow the position holds a wrapped value, so the checks
    // below must not see it.
    if (overflows)
        return ((whence == 2) == (offset > 0)) ? kDataSourceSetPositionBeforeStartError :
                kDataSourceSetPositionAfterEndError;
    if (position < 0)
        return kDataSourceSetPositionBeforeStartError;
    if (position >= size)
        return kDataSourceSetPositionAfterEndError;
    mInternals->mPosition = position;

    return kNoError;
}

void CMappedFileDataSource::close()
{
    // Clearing the map is what lets prepareMap() run again. The position returns to 0 with it,
    // since the file may be shorter when it is next mapped.
    mInternals->mMap.reset();
    mInternals->mReader.reset();
    mInternals->mError = kNoError;
    mInternals->mPosition = 0;
}
