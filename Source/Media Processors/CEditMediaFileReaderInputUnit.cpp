#include "CEditMediaFileReaderInputUnit.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CEditMediaFile.h"

struct CEditMediaFileReaderInputUnitInternals {
    CEditMediaFile* mEditMediaFile;
    bool mIsPrepared = false;
};

CEditMediaFileReaderInputUnit::CEditMediaFileReaderInputUnit(CEditMediaFile* editMediaFile) :
    CAudioMPU(0, 1), mInternals(new CEditMediaFileReaderInputUnitInternals{editMediaFile})
{
}

CEditMediaFileReaderInputUnit::~CEditMediaFileReaderInputUnit()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CEditMediaFileReaderInputUnit::getAudioTrackOutFormats(UInt32 output)
{
    return mInternals->mEditMediaFile->getDecodingAudioTrackMediaInfos(0);
}

void CEditMediaFileReaderInputUnit::release()
{
    if (isFullyReleased())
        delete this;
}

void CEditMediaFileReaderInputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    UInt64 start = 0, length = 0;
    mInternals->mEditMediaFile->getReadRange(start, length);
    logIndentedLine(indent, CString("Edit Media File Reader Input Unit: ") + mInternals->mEditMediaFile->getName() +
                            CString::make(" (samples %llu to %llu)", (unsigned long long) start,
                                          (unsigned long long) (start + length)));
}

SError CEditMediaFileReaderInputUnit::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                                    const SMPUReadRequest& request)
{
    CEditMediaFile* editMediaFile = mInternals->mEditMediaFile;
    AssertNotNil(editMediaFile);
    if (editMediaFile == nullptr)
        return kParameterError;

    if (!mInternals->mIsPrepared) {
        SError error = editMediaFile->prepareForRead();
        if (error != kNoError)
            return error;
        mInternals->mIsPrepared = true;
    }
    CAudioData& block = *buffers.getAudioData(0);
    SError error = editMediaFile->readAudioData(output, block, request);
    if (error != kNoError)
        return error;

    // The block's place in the sound is the read position it came from.
    buffers.getTimeInfo() = block.getTimeInfo();
    // The decoding format keeps the file's rate.
    info.mTime = CTimeInfo(CTimeInfo::kFormatSamples, block.getFrameCount(), editMediaFile->getSampleRate());

    return kNoError;
}
