#include "CMediaAssetProcessor.h"

#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessorAsset.h"
#include "CMediaAssetProcessorItem.h"
#include "CNamingOptionsRegistry.h"
#include "COutputFileName.h"

namespace {

// The source names keep six characters of room for the ending.
constexpr UInt32 kEndingRoom = 6;

CString sMakeSourceName(const CString& name, const CString& ending, UInt32 maxLength)
{
    UInt32 length = (maxLength > kEndingRoom) ? maxLength - kEndingRoom : 0;
    return COutputFileName::make(COutputFileName::cut(name, length), ending,
                                 CNamingOptionsRegistry::isSpacesDisallowed());
}

} // namespace

SError CMediaAssetProcessor::createFileWriterFileInfo(CMediaAssetProcessorItem* item, SInt32 namingOption,
                                                      const CString& sourceFileName, const CString& baseName,
                                                      const TPtrArray<CString*>& endings, UInt32 fileIndex,
                                                      UInt32 fileCount, UInt32 maxLength)
{
    if ((namingOption < 1) ||
            ((namingOption >= 4) && ((UInt32) (namingOption - 4) >= CNamingOptionsRegistry::getNamingOptionCount()))) {
        logErrorCode(kParameterError, CString("invalid Naming Option"), __FILE__, "createFileWriterFileInfo",
                     __LINE__);
        namingOption = 1;
    }

    const CMediaAsset& asset = *item->mAsset->mAsset;
    UInt32 assetFileCount = asset.getFileMediaInfoCount();
    CFileWriterFileInfo* output = item->mOutputs.addFileWriterFileInfo();
    for (CString* ending : endings) {
        if (namingOption >= 4)
            output->addFileName(CNamingOptionsRegistry::makeFileName(
                    CNamingOptionsRegistry::getNamingOptionAtIndex((UInt32) (namingOption - 4)), baseName, *ending,
                    maxLength, asset, fileIndex));
        else if ((namingOption == 2) && (assetFileCount == 1))
            output->addFileName(sMakeSourceName(sourceFileName, *ending, maxLength));
        else if ((namingOption == 3) && (assetFileCount == fileCount))
            output->addFileName(COutputFileName::make(COutputFileName::cut(sourceFileName, maxLength),
                                                      CString::mEmpty, CNamingOptionsRegistry::isSpacesDisallowed()));
        else
            output->addFileName(sMakeSourceName(baseName, *ending, maxLength));
    }
    return kNoError;
}
