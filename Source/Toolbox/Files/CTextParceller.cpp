/*
 * Cuts a data source into lines by reading a chunk ahead, looking for the first line end and
 * moving the source back to where the next line starts. No bytes are kept between calls: the
 * source's own position is the only state, so whatever else moves it changes what readLine gives
 * next.
 */
#include "CTextParceller.h"

#include "CDataSource.h"
#include "CString.h"
#include "TReferenceCountable.h"

#include <algorithm>
#include <memory>

struct CTextParcellerInternals : public TReferenceCountable<CTextParcellerInternals> {
    explicit CTextParcellerInternals(CDataSource* dataSource) : mDataSource(dataSource) {}

    std::unique_ptr<CDataSource> mDataSource;
};

namespace {

constexpr UInt64 kChunkSize = 1024;

bool sIsLineEnd(char byte)
{
    return (byte == '\n') || (byte == '\r');
}

} // namespace

CTextParceller::CTextParceller(CDataSource* dataSource) : mInternals(new CTextParcellerInternals(dataSource))
{
}

CTextParceller::CTextParceller(const CTextParceller& other) : mInternals(other.mInternals->addReference())
{
}

CTextParceller::~CTextParceller()
{
    mInternals->removeReference();
}

CString CTextParceller::readLine(SError& error) const
{
    CDataSource& source = *mInternals->mDataSource;
    CString line;
    for (;;) {
        UInt64 size = source.getSize(), position = source.getPos();
        if (position >= size) {
            // A last line without a line end is still returned as a success; the call after it
            // reports the end.
            error = line.isEmpty() ? kDataSourceReadBeyondEndError : kNoError;
            return line;
        }

        char chunk[kChunkSize + 1];
        // The source gives an error when asked for more than it holds, so the length is cut to the
        // rest: 1500 bytes are read as 1024 and then 476.
        UInt64 length = std::min(size - position, kChunkSize);
        error = source.readData(chunk, length);
        if (error != kNoError)
            return CString::mEmpty;
        chunk[length] = 0;

        const char* end = std::find_if(chunk, chunk + length, sIsLineEnd);
        bool hasLineEnd = end != chunk + length;
        if (hasLineEnd) {
            const char* next = std::find_if_not(end, (const char*) chunk + length, sIsLineEnd);
            // A run up to the end of the chunk leaves the position where it must be: the mapped source refuses a
            // move to its very end.
            if (next != chunk + length) {
                // With 100 bytes read, a line of 10 and two line-end bytes, next is at 12 and the
                // move is 12 - 100 = -88. Both sides are made signed first, as the result is
                // negative.
                error = source.setPos(1, (SInt64) (next - chunk) - (SInt64) length);
                if (error != kNoError)
                    return line;
            }
        }
        // Without a line end, end is the chunk's end: the whole chunk is added and the loop reads
        // on, so a line may be longer than one chunk.
        line += CString(chunk, (SInt32) (end - chunk), CString::kEncodingUTF8);
        if (hasLineEnd) {
            error = kNoError;
            return line;
        }
    }
}

UInt64 CTextParceller::getSize() const
{
    return mInternals->mDataSource->getSize();
}

void CTextParceller::close() const
{
    mInternals->mDataSource->close();
}
