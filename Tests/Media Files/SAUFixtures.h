// AU test files made in the test: headers assembled byte for byte and files written through the registry's AU
// writer.

#pragma once

#include "CAUMediaFile.h"
#include "CMediaFileRegistry.h"
#include "SAIFFFixtures.h"
#include "SMediaFileRegistryStartUp.h"

#include <memory>

// A ".snd" header with the given fields, the annotation filling the bytes up to the data offset.
inline SBytes sAUHeader(UInt32 dataOffset, UInt32 dataSize, UInt32 encoding, UInt32 sampleRate, UInt32 channels)
{
    SBytes bytes;
    for (UInt32 value : {(UInt32) '.snd', dataOffset, dataSize, encoding, sampleRate, channels})
        sPutBE(bytes, value, 4);
    bytes.resize(std::max<size_t>(dataOffset, 24), 0);
    return bytes;
}

inline SBytes sAUFile(const SBytes& samples, UInt32 encoding = 3, UInt32 channels = 2, UInt32 dataOffset = 28)
{
    SBytes bytes = sAUHeader(dataOffset, (UInt32) samples.size(), encoding, 44100, channels);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

struct SAUWriteJob {
    UInt32 mCodecID = 'NONE';
    UInt8 mBits = 16;
    UInt16 mChannels = 2;
    Float32 mSampleRate = 44100.0f;
    // Audio bytes skipped (a sparse hole) after the samples.
    UInt64 mHoleByteCount = 0;
};

// Writes the bytes as track 0 of a new AU file; false on failure.
inline bool sWriteAU(const SAUWriteJob& job, const SBytes& samples, const CFileX& file)
{
    sStartMediaFileRegistry();
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID(job.mCodecID);
    track.setBitDepth(job.mBits);
    track.setChannels(job.mChannels);
    track.setSampleRate(job.mSampleRate);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('.snd'), file, info));
    if ((writer == nullptr) || (writer->prepareForWrite() != kNoError))
        return false;
    UInt32 frameSize = job.mChannels * job.mBits / 8;
    SBytes copy = samples;
    CAudioData block(copy.data(), (UInt32) copy.size(), (UInt32) copy.size(), (UInt32) copy.size() / frameSize,
                     (UInt32) copy.size() / frameSize);
    UInt32 nameIndex = 0;
    if (writer->writeAudioData(0, block) != kNoError)
        return false;
    if ((job.mHoleByteCount != 0) &&
        (static_cast<CAUMediaFile&>(*writer).addDataHoleForTesting(job.mHoleByteCount) != kNoError))
        return false;
    return writer->completeWriting(nameIndex) == kNoError;
}
