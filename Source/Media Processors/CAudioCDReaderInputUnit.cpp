#include "CAudioCDReaderInputUnit.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CCDManager.h"
#include "CLogServices.h"
#include "CMPUSupport.h"

#include <algorithm>

namespace {

constexpr Float32 kSampleRate = 44100.0f;
// Five sectors.
constexpr UInt32 kMaximumPullBytes = 5 * CCDManager::kSectorBytes;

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
};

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
    read.mDestination = buffer.getBytes();
    read.mBytesRequested = std::min(buffer.getByteCapacity(), kMaximumPullBytes);
    SError error = CCDManager::getAudioData(read);
    if (error != kNoError) {
        buffer.clear();
        return error;
    }
    UInt32 frames = read.mBytesRead / 4;
    buffer.setUsedByteCount(read.mBytesRead);
    buffer.setPacketCount(frames);
    buffer.setFrameCount(frames);
    read.mPosition = read.mReadEnd;
    info.mTime = CMPUSupport::makeSamples(frames, kSampleRate);

    return (frames == 0) ? kEndOfDataError : kNoError;
}
