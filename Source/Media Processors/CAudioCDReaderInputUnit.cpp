#include "CAudioCDReaderInputUnit.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CCDManager.h"
#include "CLogServices.h"
#include "CMPUSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr Float32 kSampleRate = 44100.0f;
// Five sectors.
constexpr UInt32 kMaximumPullBytes = 5 * CCDManager::kSectorBytes;
// The CD manager is read a second of audio at a time, which the pulls then share out: one lock and one read of
// the disc for 15 pulls, so that the pipelines of several tracks do not queue at the CD manager's lock for every
// pull.
constexpr UInt32 kBlockSectors = 75;

CAudioTrackMediaInfo& sOutputFormat()
{
    static CAudioTrackMediaInfo* sFormat = [] {
        CAudioTrackMediaInfo* format = CMPUSupport::newAudioFormat('NONE', 16, kSampleRate, 2, true);
        format->setBigEndian(false);
        return format;
    }();
    return *sFormat;
}

SError sBrokenPrecondition(const char* method)
{
    CLogServices::logError(CString("broken precondition"), CString::mEmpty, __FILE__, method, __LINE__);
    return kParameterError;
}

} // namespace

struct CAudioCDReaderInputUnitInternals {
    SCDReadRequest mRequest;
    // Sectors read ahead: [mBlockStart, mBlockStart + mBlockSectors), empty when mBlockSectors is 0.
    std::vector<UInt8> mBlock;
    UInt32 mBlockStart = 0;
    UInt32 mBlockSectors = 0;

    SError readInto(void* destination, UInt32 sectors);
    // The next pull's sectors into the buffer, from the block (read first when the position is outside it).
    SError read(CAudioData& buffer);
};

SError CAudioCDReaderInputUnitInternals::readInto(void* destination, UInt32 sectors)
{
    mRequest.mDestination = destination;
    mRequest.mBytesRequested = sectors * CCDManager::kSectorBytes;
    return CCDManager::getAudioData(mRequest);
}

// When the block does not read, the pull's own sectors are read instead, so that a sector that does not read fails
// the pull that asks for it, and every sector before it is still delivered.
SError CAudioCDReaderInputUnitInternals::read(CAudioData& buffer)
{
    UInt32 wanted = std::min(buffer.getByteCapacity(), kMaximumPullBytes) / CCDManager::kSectorBytes;
    UInt32 position = mRequest.mPosition;
    if ((position < mBlockStart) || (position >= mBlockStart + mBlockSectors)) {
        mBlock.resize((size_t) kBlockSectors * CCDManager::kSectorBytes);
        mBlockStart = position;
        mBlockSectors = 0;
        if ((wanted == 0) || (readInto(mBlock.data(), kBlockSectors) != kNoError)) {
            mRequest.mPosition = position;
            SError error = readInto(buffer.getBytes(), wanted);
            if (error != kNoError)
                return error;
            buffer.setUsedByteCount(mRequest.mBytesRead);
            mRequest.mPosition = mRequest.mReadEnd;
            return kNoError;
        }
        mBlockSectors = mRequest.mBytesRead / CCDManager::kSectorBytes;
    }
    UInt32 count = std::min(wanted, mBlockStart + mBlockSectors - position);
    if (count > 0)
        std::memcpy(buffer.getBytes(), mBlock.data() + (size_t) (position - mBlockStart) * CCDManager::kSectorBytes,
                    (size_t) count * CCDManager::kSectorBytes);
    buffer.setUsedByteCount(count * CCDManager::kSectorBytes);
    mRequest.mPosition = position + count;
    return kNoError;
}

CAudioCDReaderInputUnit::CAudioCDReaderInputUnit() : CAudioMPU(0, 1), mInternals(new CAudioCDReaderInputUnitInternals)
{
}

CAudioCDReaderInputUnit::~CAudioCDReaderInputUnit()
{
    delete mInternals;
}

SError CAudioCDReaderInputUnit::setup(UInt8 track, UInt8 index)
{
    if ((track < 1) || (track > 99) || (index < 1) || (index > 99))
        return sBrokenPrecondition("setup");
    SCDReadRequest& request = mInternals->mRequest;
    request.mTrackNumber = track;
    request.mIndexNumber = index;
    // The block ends where the index it was read for does.
    mInternals->mBlockSectors = 0;
    return CCDManager::getIndexStart(track, index, request.mPosition);
}

TPtrArray<CAudioTrackMediaInfo*> CAudioCDReaderInputUnit::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&sOutputFormat());
}

void CAudioCDReaderInputUnit::release()
{
    if (isFullyReleased())
        delete this;
}

void CAudioCDReaderInputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString::make("Audio CD Reader Input Unit: Track %u, Index %u",
                                          (unsigned) mInternals->mRequest.mTrackNumber,
                                          (unsigned) mInternals->mRequest.mIndexNumber));
}

SError CAudioCDReaderInputUnit::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                              const SMPUReadRequest& request)
{
    SCDReadRequest& read = mInternals->mRequest;
    if ((read.mTrackNumber == 0) || (read.mIndexNumber == 0))
        return sBrokenPrecondition("readAudioData");
    if (request.mMode == SMPUReadRequest::kModeSeek) {
        UInt32 start;
        SError error = CCDManager::getIndexStart(read.mTrackNumber, read.mIndexNumber, start);
        if (error != kNoError)
            return error;
        read.mPosition = start + (UInt32) (CMPUSupport::getSampleCount(request.mTime, kSampleRate) /
                                           CCDManager::kFramesPerSector);
    }

    CAudioData& buffer = *buffers.getAudioData(0);
    SError error = mInternals->read(buffer);
    if (error != kNoError) {
        buffer.clear();
        return error;
    }
    UInt32 frames = buffer.getUsedByteCount() / 4;
    buffer.setPacketCount(frames);
    buffer.setFrameCount(frames);
    info.mTime = CMPUSupport::makeSamples(frames, kSampleRate);

    return (frames == 0) ? kEndOfDataError : kNoError;
}
