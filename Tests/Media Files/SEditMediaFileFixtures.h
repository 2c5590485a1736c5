// Working files for tests and benchmarks: one made for a rate and channel count, frames written to it in pieces
// and spliced in, its piece list as a saved state gives it, and its whole read range read back.

#pragma once

#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CEditMediaFile.h"
#include "CFileMediaInfo.h"
#include "SMPUReadRequest.h"

#include <algorithm>
#include <memory>
#include <vector>

inline std::unique_ptr<CEditMediaFile> sMakeEditMediaFile(UInt16 channels, Float32 sampleRate = 44100.0f)
{
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setChannels(channels);
    track->setSampleRate(sampleRate);
    return std::make_unique<CEditMediaFile>(info);
}

// Writes interleaved frames after one prepareForWrite, at most chunkFrames a block; the first error answers.
inline SError sWriteFrames(CEditMediaFile& file, std::vector<Float32> samples, UInt64 chunkFrames = 16384)
{
    SError error = file.prepareForWrite();
    UInt64 frameSamples = file.getChannels();
    for (UInt64 frame = 0; (error == kNoError) && (frame * frameSamples < samples.size()); frame += chunkFrames) {
        UInt64 frames = std::min<UInt64>(chunkFrames, (samples.size() / frameSamples) - frame);
        auto bytes = (UInt32) (frames * frameSamples * sizeof(Float32));
        CAudioData block(samples.data() + (frame * frameSamples), bytes, bytes, (UInt32) frames, (UInt32) frames);
        error = file.writeAudioData(0, block);
    }
    return error;
}

inline SError sInsertFrames(CEditMediaFile& file, const std::vector<Float32>& samples, UInt64 position,
                            UInt64 chunkFrames = 16384)
{
    SError error = sWriteFrames(file, samples, chunkFrames);
    return (error != kNoError) ? error : file.insertWrittenSamples(position);
}

inline std::vector<SEditSegment> sGetSegments(const CEditMediaFile& file)
{
    return file.getPieces(0, UINT64_MAX);
}

// One read of the working file: where it started and how many frames it gave.
struct SEditRead {
    UInt64 mPosition;
    UInt64 mFrames;
};

// The whole read range, mode 0 first and then mode 1, in buffers of the capacity.
inline std::vector<Float32> sReadAll(CEditMediaFile& file, std::vector<SEditRead>* reads = nullptr,
                                     UInt32 byteCapacity = 65536)
{
    CAudioData buffer(byteCapacity);
    std::vector<Float32> samples;
    SMPUReadRequest request{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 0, file.getSampleRate())};
    while (file.readAudioData(0, buffer, request) == kNoError) {
        const auto* from = static_cast<const Float32*>(buffer.getBytes());
        samples.insert(samples.end(), from, from + (buffer.getUsedByteCount() / sizeof(Float32)));
        if (reads != nullptr)
            reads->push_back({buffer.getTimeInfo().getSampleCount(), buffer.getFrameCount()});
        request = SMPUReadRequest::getDefault();
    }
    return samples;
}
