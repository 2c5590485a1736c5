#include "CAudioEditActionFileWriter.h"

#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CFadesAudioMPU.h"
#include "CMPU.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CProcessingServices.h"

SAudioEditActionFileWriter::~SAudioEditActionFileWriter()
{
    delete mOutputUnit;
}

SError SAudioEditActionFileWriter::setUp(SAudioEditActionContext* context, CMediaAssetProcessSettings& settings,
                            CMediaAsset* asset, CFileWriterFileInfos& outputs, UInt64 start, UInt64 length,
                                         bool withFades)
{
    mOutputFormat = settings.mFileMediaInfo;
    SError error = kNoError;
    if (asset != nullptr) {
        asset->getMediaFileMetadata() = *context->mMediaFileMetadata;
        mResolver = std::make_unique<CMetadataResolver>(&settings.mMetadataSource, context->mMetadataRegistry, asset);
        mOutputUnit = CProcessingServices::createFileWriterOutputUnit(&mOutputFormat, &outputs, CString(), asset,
                                                                      *mResolver, 3, error);
    } else
        mOutputUnit = CProcessingServices::createFileWriterOutputUnit(&mOutputFormat, &outputs, CString(), nullptr,
                                                                      settings.mMetadataSource, 0, error);
    if (mOutputUnit == nullptr)
        return error;

    CEditMediaFile& file = *context->mEditMediaFile;
    CMPU* front = mOutputUnit;
    const TPtrArray<CFade*>& fades = context->mMediaFileMetadata->getFades();
    if (withFades && (fades.getCount() > 0)) {
        auto* fadesUnit = new CFadesAudioMPU(fades);
        error = CProcessingServices::connectAudioMPUs(fadesUnit, 0, mOutputUnit, 0, file.getBits(),
                                                      file.getChannels(), file.getSampleRate(), 0.0f, 0.0f);
        if (error != kNoError) {
            delete fadesUnit;
            return error;
        }
        front = fadesUnit;
    }
    file.setReadRange(start, length);
    file.setReadChannels(file.getChannels(), (UInt32) ((1ULL << file.getChannels()) - 1));
    auto* reader = new CEditMediaFileReaderInputUnit(&file);
    error = CProcessingServices::connectAudioMPUs(reader, 0, front, 0, file.getBits(), file.getChannels(),
                                                  file.getSampleRate(), 0.0f, 0.0f);
    if (error != kNoError) {
        delete reader;
        return error;
    }
    mOutputUnit->logProcessChain(CString("Edit Action Process Chain:"));
    return kNoError;
}

SError SAudioEditActionFileWriter::work(SAudioEditActionStepInfo& stepInfo, bool& isDone)
{
    SMPUReadInfo audioInfo, videoInfo;
    SError error = mOutputUnit->doWork(audioInfo, videoInfo);
    if (audioInfo.mTime.getType() == CTimeInfo::kTypeSamples)
        stepInfo.mDoneCount += audioInfo.mTime.getSampleCount();
    isDone = error == kEndOfDataError;
    return isDone ? kNoError : error;
}

