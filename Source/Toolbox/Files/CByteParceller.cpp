/*
 * Forwards reading and positioning to one data source held in reference-counted internals. Copies
 * add a reference and destructors drop one, and the last to go deletes the source. Since the
 * position belongs to the source, moving it through one copy moves it for all, even though the
 * methods are const.
 */
#include "CByteParceller.h"

#include "CData.h"
#include "CDataSource.h"
#include "TReferenceCountable.h"

#include <cerrno>
#include <cstdint>
#include <memory>

struct CByteParcellerInternals : public TReferenceCountable<CByteParcellerInternals> {
    explicit CByteParcellerInternals(CDataSource* dataSource) : mDataSource(dataSource) {}

    std::unique_ptr<CDataSource> mDataSource;
};

CByteParceller::CByteParceller(CDataSource* dataSource) : mInternals(new CByteParcellerInternals(dataSource))
{
}

CByteParceller::CByteParceller(const CByteParceller& other) : mInternals(other.mInternals->addReference())
{
}

CByteParceller::~CByteParceller()
{
    mInternals->removeReference();
}

UInt64 CByteParceller::getSize() const
{
    return mInternals->mDataSource->getSize();
}

UInt64 CByteParceller::getPos() const
{
    return mInternals->mDataSource->getPos();
}

SError CByteParceller::setPos(UInt32 whence, SInt64 offset) const
{
    return mInternals->mDataSource->setPos(whence, offset);
}

SError CByteParceller::readData(void* buffer, UInt64 length) const
{
    return mInternals->mDataSource->readData(buffer, length);
}

CData CByteParceller::readData(UInt32 length, SError& error) const
{
    CData data(length);
    // The buffer is returned only after a full success, so a partly filled one never reaches the
    // caller.
    error = readData(data.getMutableBytePtr(), length);

    return (error == kNoError) ? data : CData::mEmpty;
}

CData CByteParceller::readRemainingData(SError& error) const
{
    UInt64 size = getSize(), position = getPos();
    // A position past the end leaves nothing to read; the unsigned subtraction would otherwise
    // wrap to a huge length.
    UInt64 remaining = (position < size) ? size - position : 0;
    // A buffer holds less than 4 GiB.
    if (remaining > UINT32_MAX) {
        // Refused before the cast below, which would cut exactly 4 GiB down to 0.
        error = makePOSIXError(EFBIG);
        return CData::mEmpty;
    }

    return readData((UInt32) remaining, error);
}

void CByteParceller::close() const
{
    mInternals->mDataSource->close();
}
