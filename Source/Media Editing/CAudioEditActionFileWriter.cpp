#include "CAudioEditActionFileWriter.h"

#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CFadesAudioMPU.h"
#include "CMPU.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CProcessingServices.h"

namespace {

// The unit linked in front of the chain's head at the working file's format; a unit that does not link goes.
SError sPrepend(CMPU*& front, CMPU* unit, CEditMediaFile& file)
{
    SError error = CProcessingServices::connectAudioMPUs(unit, 0, front, 0, file.getBits(), file.getChannels(),
                                                         file.getSampleRate(), 0.0f, 0.0f);
    if (error != kNoError) {
        delete unit;
        return error;
    }
    front = unit;
    return kNoError;
}

} // namespace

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
    // The working file holds the asset's channel order; the writer may name its files by another.
    UInt16 channels = (asset != nullptr) ? asset->getAudioChannelMap(-1) : file.getChannels();
    if (CMPU* remapper = CProcessingServices::createChannelRemapperAudioMPU(channels, *mOutputUnit, channels))
        error = sPrepend(front, remapper, file);
    const TPtrArray<CFade*>& fades = context->mMediaFileMetadata->getFades();
    if ((error == kNoError) && withFades && (fades.getCount() > 0))
        error = sPrepend(front, new CFadesAudioMPU(fades), file);
    if (error != kNoError)
        return error;
    file.setReadRange(start, length);
    file.setReadChannels(file.getChannels(), (UInt32) ((1ULL << file.getChannels()) - 1));
    error = sPrepend(front, new CEditMediaFileReaderInputUnit(&file), file);
    if (error != kNoError)
        return error;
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

