// The chunks of a RIFF-family (WAVE, RF64, Wave64) or IFF-family (AIFF, AIFC) form, one after the other, as the
// format's reader meets them: each chunk's code, where its body starts and its size cut to the bytes left in the
// form. A size not taken as found is noted once (CMediaFileBytes::noteRepairedSize); a chunk read whole over
// 16 MiB is skipped with a warning; a header or body the bytes do not give ends the walk as failed. The walker
// reads over a CMediaFileBytes, a file's or a block of memory's alike, and makes no decision a format owns: each
// format tells through its CChunkHandlers which chunks it takes, and through the size procedures what its sizes
// mean.

#pragma once

#include "ByteLayout.h"
#include "CMediaFileMetadataChunks.h"
#include "CString.h"

#include <functional>
#include <vector>

class CFileX;
class CMediaFileBytes;

enum class EChunkPadding {
    // A pad byte after an odd body.
    kOddSizePadded,
    // Chunks start at multiples of 8 from the start of the file.
    kEightByteAligned,
};

struct SChunkLayout {
    Host::EByteOrder mByteOrder;
    UInt32 mHeaderSize;
    // The size field ends the header.
    UInt32 mSizeWidth;
    // Wave64 counts the header in a chunk's size.
    bool mIsHeaderCounted;
    EChunkPadding mPadding;
    // The bytes a chunk needs left in the form to be walked: IFF readers leave a last empty body unread.
    UInt32 mLeastChunkBytes;
    UInt32 (*mGetCode)(const UInt8* header);
    // Writes the header's code field (mHeaderSize - mSizeWidth bytes).
    void (*mPutCode)(UInt8* header, UInt32 code);

    // Header, body and padding as the layout writes them; an eight-byte aligned chunk is padded to a multiple of 8.
    std::vector<UInt8> makeChunk(UInt32 code, const std::vector<UInt8>& body) const;
};

// Four-character codes with little-endian (RIFF) or big-endian (IFF) 32-bit sizes, odd bodies padded.
extern const SChunkLayout kRIFFChunkLayout;
extern const SChunkLayout kIFFChunkLayout;

struct SChunk {
    UInt32 mCode;
    UInt64 mBodyStart;
    UInt64 mSize;
};

// What a format takes from its chunks.
class CChunkHandlers {
public:
    enum EUse { kUseInPlace, kUseWhole, kUseIgnored, kUseUnknown };

    virtual ~CChunkHandlers() = default;

    virtual EUse getUse(UInt32 code) const = 0;
    // The audio, found by position; false fails the walk.
    virtual bool readInPlace(CMediaFileBytes& bytes, const SChunk& chunk) = 0;
    // False refuses the file.
    virtual bool readWhole(const SChunk& chunk, std::vector<UInt8>& body) = 0;
};

struct CChunkWalkerInternals;

class CChunkWalker {
public:
    // The body size a header's stored size stands for (RF64's 'data' leaves 0xFFFFFFFF to 'ds64').
    using SizeFoundProc = std::function<UInt64(UInt32 code, UInt64 storedSize)>;
    // The body size used, from the one found and the bytes left in the form; by default the smaller.
    using SizeUsedProc = std::function<UInt64(UInt32 code, UInt64 size, UInt64 left)>;

    // The chunks from start to end; logName and codeForm shape the warnings ("WAVE Media File - ...").
    CChunkWalker(CMediaFileBytes& bytes, const SChunkLayout& layout, UInt64 start, UInt64 end, const char* logName,
                 CString::EOSTypeForm codeForm);
    ~CChunkWalker();

    CChunkWalker(const CChunkWalker&) = delete;
    CChunkWalker& operator=(const CChunkWalker&) = delete;

    void setSizeFoundProc(SizeFoundProc proc);
    void setSizeUsedProc(SizeUsedProc proc);

    // The next chunk; false at the end of the form, or when its header could not be read (isFailed).
    bool next(SChunk& chunk);
    bool isFailed() const;

    // Every chunk through the handlers; false when the walk failed or a handler refused the file.
    bool walk(CChunkHandlers& handlers);

private:
    bool take(CChunkHandlers& handlers, const SChunk& chunk);

    CChunkWalkerInternals* mInternals;
};

// Writers patch sizes and headers in place once the audio is written; the file is left after the bytes.
SError sPatchChunkBytes(CFileX& file, UInt64 position, const std::vector<UInt8>& bytes);

// A format's chunks as a table: those it reads whole, each with its reader or the member that keeps its body,
// those with nothing for it (neither), its audio chunk read in place, and the production metadata chunks handed to its
// CMediaFileMetadataChunks (TParse::mMetadataChunks). Opening for reading takes only the chunks marked for it
// and logs nothing about the others: the metadata was read at identification.
template <typename TParse>
class TChunkTableHandlers : public CChunkHandlers {
public:
    struct SEntry {
        UInt32 mCode;
        // False refuses the file.
        bool (*mRead)(const std::vector<UInt8>& body, TParse& parse);
        std::vector<UInt8> TParse::*mBody;
        bool mIsForOpening;
    };
    using ReadInPlaceProc = bool (*)(CMediaFileBytes& bytes, const SChunk& chunk, TParse& parse);

    template <size_t kCount>
    TChunkTableHandlers(const SEntry (&entries)[kCount], UInt32 audioCode, ReadInPlaceProc readAudio, TParse& parse,
                        bool isOpening) :
        mEntries(entries), mEntryCount(kCount), mAudioCode(audioCode), mReadAudio(readAudio), mParse(parse),
        mIsOpening(isOpening)
    {
    }

    EUse getUse(UInt32 code) const override
    {
        if (code == mAudioCode)
            return kUseInPlace;
        const SEntry* entry = find(code);
        if (mIsOpening)
            return ((entry != nullptr) && entry->mIsForOpening) ? kUseWhole : kUseIgnored;
        if (entry != nullptr)
            return ((entry->mRead != nullptr) || (entry->mBody != nullptr)) ? kUseWhole : kUseIgnored;
        return CMediaFileMetadataChunks::isMetadataChunk(code) ? kUseWhole : kUseUnknown;
    }

    bool readInPlace(CMediaFileBytes& bytes, const SChunk& chunk) override { return mReadAudio(bytes, chunk, mParse); }

    bool readWhole(const SChunk& chunk, std::vector<UInt8>& body) override
    {
        if (const SEntry* entry = find(chunk.mCode)) {
            if (entry->mBody == nullptr)
                return entry->mRead(body, mParse);
            (mParse.*(entry->mBody)).swap(body);
            return true;
        }
        mParse.mMetadataChunks.add(chunk.mCode, body, chunk.mBodyStart);
        return true;
    }

private:
    const SEntry* find(UInt32 code) const
    {
        for (size_t index = 0; index < mEntryCount; index++)
            if (mEntries[index].mCode == code)
                return &mEntries[index];
        return nullptr;
    }

    const SEntry* mEntries;
    size_t mEntryCount;
    UInt32 mAudioCode;
    ReadInPlaceProc mReadAudio;
    TParse& mParse;
    bool mIsOpening;
};
