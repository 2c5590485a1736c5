/*
 * Steps through the chunks between two file positions, with a layout that describes header size,
 * size field, byte order and padding. Each step reads one header, fits the stated size to the
 * bytes that are left, notes any difference, and moves past body and padding. A caller either
 * pulls chunks one at a time or lets the walk pass each to handlers, which choose how it is read.
 * The size procedures take effect from the next step, so they are set before walking. The same
 * layouts also serve to build chunks for writing.
 */
#include "CChunkWalker.h"

#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaFileBytes.h"

#include <algorithm>

namespace {

constexpr UInt64 kMaximumWholeChunkSize = 16 * 1024 * 1024;

CString sMessage(const char* logName, const char* text, UInt32 code, CString::EOSTypeForm codeForm)
{
    return CString(logName) + CString(" - ") + CString(text) + CString(code, codeForm);
}

// Eight-byte alignment depends on where the body ends: at 20, 20 % 8 is 4 and 4 bytes follow; at
// 24 the outer % 8 turns 8 into 0. The other rule looks only at the size, adding one byte after an
// odd body.
UInt64 sGetPadding(EChunkPadding padding, UInt64 position, UInt64 size)
{
    return (padding == EChunkPadding::kEightByteAligned) ? (8 - (position % 8)) % 8 : (size & 1);
}

} // namespace

// The last number is the fewest bytes that must remain for another chunk to be read. With 8, a
// bare header at the end counts as an empty chunk; with the 9 of the IFF layout it ends the walk.
const SChunkLayout kRIFFChunkLayout = {Host::EByteOrder::kLittleEndian, 8, 4, false, EChunkPadding::kOddSizePadded, 8,
                                       Host::getFourCharCode, Host::putFourCharCode};
const SChunkLayout kIFFChunkLayout = {Host::EByteOrder::kBigEndian, 8, 4, false, EChunkPadding::kOddSizePadded, 9,
                                      Host::getFourCharCode, Host::putFourCharCode};

std::vector<UInt8> SChunkLayout::makeChunk(UInt32 code, const std::vector<UInt8>& body) const
{
    std::vector<UInt8> chunk(mHeaderSize);
    mPutCode(chunk.data(), code);
    UInt64 size = body.size() + (mIsHeaderCounted ? mHeaderSize : 0);
    // The size field takes the last bytes of the header. A 5-byte RIFF body stores 5 at offset 4,
    // making 13 bytes, and one zero byte pads the chunk to 14 without being counted in the size.
    Host::putUnsigned(chunk.data() + mHeaderSize - mSizeWidth, size, mSizeWidth, mByteOrder);
    chunk.insert(chunk.end(), body.begin(), body.end());
    // Alignment is measured from the chunk's own start, so it matches the file's only if the chunk
    // is written at a multiple of 8.
    chunk.resize(chunk.size() + sGetPadding(mPadding, chunk.size(), body.size()), 0);
    return chunk;
}

SError sPatchChunkBytes(CFileX& file, UInt64 position, const std::vector<UInt8>& bytes)
{
    // Nothing is written if the seek fails. The file's earlier position is not restored.
    SError error = file.setPos(CFileX::kPositionFromStart, position);
    return (error != kNoError) ? error : file.write(bytes.data(), bytes.size());
}

// The bytes and the layout are held by reference and the log name by pointer, so all three must
// outlive the walker.
struct CChunkWalkerInternals {
    CMediaFileBytes& mBytes;
    const SChunkLayout& mLayout;
    UInt64 mPosition;
    UInt64 mEnd;
    const char* mLogName;
    CString::EOSTypeForm mCodeForm;
    CChunkWalker::SizeFoundProc mSizeFoundProc;
    CChunkWalker::SizeUsedProc mSizeUsedProc;
    bool mIsFailed = false;
};

CChunkWalker::CChunkWalker(CMediaFileBytes& bytes, const SChunkLayout& layout, UInt64 start, UInt64 end,
                           const char* logName, CString::EOSTypeForm codeForm) :
    mInternals(new CChunkWalkerInternals{bytes, layout, start, end, logName, codeForm, nullptr, nullptr})
{
}

CChunkWalker::~CChunkWalker()
{
    delete mInternals;
}

void CChunkWalker::setSizeFoundProc(SizeFoundProc proc)
{
    mInternals->mSizeFoundProc = std::move(proc);
}

void CChunkWalker::setSizeUsedProc(SizeUsedProc proc)
{
    mInternals->mSizeUsedProc = std::move(proc);
}

bool CChunkWalker::next(SChunk& chunk)
{
    CChunkWalkerInternals& internals = *mInternals;
    const SChunkLayout& layout = internals.mLayout;
    // The first test guards the subtraction, as a size from the size-used procedure may carry the
    // position past the end.
    if ((internals.mPosition > internals.mEnd) || (internals.mEnd - internals.mPosition < layout.mLeastChunkBytes))
        return false;
    // No layout may have a header longer than this buffer.
    UInt8 header[24];
    if (!internals.mBytes.read(internals.mPosition, header, layout.mHeaderSize)) {
        // The end of the range also returns false, so this flag is what tells a failed read from a
        // finished walk.
        internals.mIsFailed = true;
        return false;
    }
    chunk.mCode = layout.mGetCode(header);
    chunk.mBodyStart = internals.mPosition + layout.mHeaderSize;
    UInt64 sizeFound = Host::getUnsigned(header + layout.mHeaderSize - layout.mSizeWidth, layout.mSizeWidth,
                                         layout.mByteOrder);
    if (internals.mSizeFoundProc)
        sizeFound = internals.mSizeFoundProc(chunk.mCode, sizeFound);
    UInt64 counted = layout.mIsHeaderCounted ? layout.mHeaderSize : 0;
    // Where the header is counted, a stated size smaller than the header would wrap, so it becomes
    // an empty body.
    UInt64 size = (sizeFound >= counted) ? sizeFound - counted : 0;
    // This cannot wrap while the layout's least chunk bytes cover its header.
    UInt64 left = internals.mEnd - chunk.mBodyStart;
    chunk.mSize = internals.mSizeUsedProc ? internals.mSizeUsedProc(chunk.mCode, size, left) : std::min(size, left);
    // A stated 100 with 60 bytes left becomes 60 and is noted. The comparison uses the size after
    // the size-found procedure, so a size which that procedure supplies is not in itself a repair.
    if (chunk.mSize + counted != sizeFound)
        internals.mBytes.noteRepairedSize(chunk.mCode, sizeFound, chunk.mSize + counted);

    UInt64 position = chunk.mBodyStart + chunk.mSize;
    UInt64 padding = sGetPadding(layout.mPadding, position, chunk.mSize);
    // A last chunk may lack its padding; the position then stays at the end of its body.
    internals.mPosition = (position + padding <= internals.mEnd) ? position + padding : position;
    return true;
}

bool CChunkWalker::isFailed() const
{
    return mInternals->mIsFailed;
}

bool CChunkWalker::walk(CChunkHandlers& handlers)
{
    SChunk chunk;
    while (next(chunk))
        if (!take(handlers, chunk))
            return false;
    // True only if the range was walked to its end: a handler's refusal has already returned
    // false, and a failed header read does so here.
    return !isFailed();
}

bool CChunkWalker::take(CChunkHandlers& handlers, const SChunk& chunk)
{
    const CChunkWalkerInternals& internals = *mInternals;
    switch (handlers.getUse(chunk.mCode)) {
        case CChunkHandlers::kUseInPlace:
            return handlers.readInPlace(internals.mBytes, chunk);
        case CChunkHandlers::kUseWhole: {
            // The limit bounds the memory one chunk can claim. An oversized chunk is passed over
            // with a warning and the walk goes on, whereas a failed read of the body stops it.
            if (chunk.mSize > kMaximumWholeChunkSize) {
                CLogServices::logWarningText(
                        sMessage(internals.mLogName, "Chunk too large, skipped: ", chunk.mCode, internals.mCodeForm));
                return true;
            }
            std::vector<UInt8> body;
            return internals.mBytes.read(chunk.mBodyStart, chunk.mSize, body) && handlers.readWhole(chunk, body);
        }
        case CChunkHandlers::kUseUnknown:
            CLogServices::logMessage(sMessage(internals.mLogName, "Unknown chunk: ", chunk.mCode, internals.mCodeForm));
            return true;
        case CChunkHandlers::kUseIgnored:
            return true;
    }
    return true;
}
