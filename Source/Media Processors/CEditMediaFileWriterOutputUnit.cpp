/*
 * Drives the writing end of a pipeline: each unit of work pulls one buffer array from the source
 * and hands its first buffer to the edit media file. Construction prepares the file and stores the
 * outcome, which the work checks before pulling, and the end of the data completes the writing.
 */
#include "CEditMediaFileWriterOutputUnit.h"

#include "Assertions.h"
#include "CAudioDataArray.h"
#include "CEditMediaFile.h"

#include <memory>

struct CEditMediaFileWriterOutputUnitInternals {
    CEditMediaFile* mEditMediaFile;
    // Also kNoError when there was no file to prepare, so doAudioWork has to test the pointer
    // before it looks here.
    SError mPrepareError;
    std::unique_ptr<CAudioDataArray> mBuffers;
};

CEditMediaFileWriterOutputUnit::CEditMediaFileWriterOutputUnit(CEditMediaFile* editMediaFile) :
    CAudioOutputUnitMPU(1),
    mInternals(new CEditMediaFileWriterOutputUnitInternals{
            editMediaFile, (editMediaFile != nullptr) ? editMediaFile->prepareForWrite() : kNoError, nullptr})
{
}

CEditMediaFileWriterOutputUnit::~CEditMediaFileWriterOutputUnit()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CEditMediaFileWriterOutputUnit::getAudioTrackInFormats(UInt32 input)
{
    return mInternals->mEditMediaFile->getEncodingAudioTrackMediaInfos(0);
}

void CEditMediaFileWriterOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Edit Media File Writer Output Unit: ") + mInternals->mEditMediaFile->getName());
}

SError CEditMediaFileWriterOutputUnit::doAudioWork(SMPUReadInfo& info)
{
    CEditMediaFile* editMediaFile = mInternals->mEditMediaFile;
    AssertNotNil(editMediaFile);
    if (editMediaFile == nullptr)
        return kParameterError;
    // Writing after a failed preparation would reach a run that was never started.
    if (mInternals->mPrepareError != kNoError)
        return mInternals->mPrepareError;

    // Made by the first unit of work that gets this far and used again by the later ones.
    if (!mInternals->mBuffers)
        mInternals->mBuffers = std::make_unique<CAudioDataArray>(1, 16384);
    SError error = readAudioDataFromSource(0, *mInternals->mBuffers, info, SMPUReadRequest::getDefault());
    if (error == kEndOfDataError) {
        UInt32 nameIndex = 0;
        error = editMediaFile->completeWriting(nameIndex);
        // An error from the completion replaces the end of data, so the caller does not take it
        // for a normal end.
        return (error != kNoError) ? error : kEndOfDataError;
    }
    if (error != kNoError)
        return error;

    return editMediaFile->writeAudioData(0, *mInternals->mBuffers->getAudioData(0));
}
