// The editor benchmarks' input when no script gave one: a WAVE of noise of every byte, which costs every reader
// the same as music, written by our own writer in blocks of a tenth of a second.

#pragma once

#include "CMPUSupport.h"
#include "MediaFileBenchmarkSupport.h"

#include <memory>
#include <string>
#include <vector>

inline void sWriteNoiseWave(const std::string& path, int64_t seconds, Float32 sampleRate, UInt16 channels)
{
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('WAVE');
    CMPUSupport::setAudioFormat(*info.addAudioTrackMediaInfo(), 'NONE', 24, sampleRate, channels, true);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('WAVE'), CMediaFileBenchmarkSupport::fileAt(path), info));
    writer->prepareForWrite();
    const auto frames = (UInt32) (sampleRate / 10);
    std::vector<UInt8> bytes((size_t) frames * channels * 3);
    UInt32 state = 2463534242u;
    for (int64_t block = 0; block < seconds * 10; block++) {
        for (UInt8& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = (UInt8) state;
        }
        CAudioData data(bytes.data(), (UInt32) bytes.size(), (UInt32) bytes.size(), frames, frames);
        writer->writeAudioData(0, data);
    }
    UInt32 nameIndex = 0;
    writer->completeWriting(nameIndex);
}
