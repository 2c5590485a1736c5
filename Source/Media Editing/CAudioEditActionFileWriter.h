// The file writer of the export and commit actions over the working file, with what it reads: its own copy of
// the output format (the writer may adjust it) and the metadata resolver, which must outlive it. Deleting it frees
// the pipeline; files written so far stay.

#pragma once

#include "CAudioEditAction.h"
#include "CFileMediaInfo.h"
#include "CMetadataResolver.h"

#include <memory>

class CFileWriterFileInfos;
class CMediaAsset;
class CMediaAssetProcessSettings;
class COutputUnitMPU;

struct SAudioEditActionFileWriter {
    SAudioEditActionFileWriter() = default;
    SAudioEditActionFileWriter(const SAudioEditActionFileWriter&) = delete;
    SAudioEditActionFileWriter& operator=(const SAudioEditActionFileWriter&) = delete;
    ~SAudioEditActionFileWriter();

    // The writer for the outputs (with an asset, its markup becomes the context's and its metadata goes through
    // the settings' source), the fades of the markup in front when asked, and a reader of the working file's
    // range on all channels. A failure leaves what was made for the destructor.
    SError setUp(SAudioEditActionContext* context, CMediaAssetProcessSettings& settings, CMediaAsset* asset,
                 CFileWriterFileInfos& outputs, UInt64 start, UInt64 length, bool withFades);
    // One unit of work; isDone at the end of data. The written samples add to the step's done count.
    SError work(SAudioEditActionStepInfo& stepInfo, bool& isDone);

    CFileMediaInfo mOutputFormat{nullptr};
    std::unique_ptr<CMetadataResolver> mResolver;
    COutputUnitMPU* mOutputUnit = nullptr;
};

