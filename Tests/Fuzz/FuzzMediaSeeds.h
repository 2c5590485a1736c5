// What the media families share: seeds written by outside programs from one short tone, and identifying and
// decoding a little of a track from memory.

#pragma once

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaFileBytes.h"
#include "CMediaFileMetadata.h"
#include "ProgramRunner.h"
#include "SMPUReadRequest.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "../Media Processors/ImportFixtures.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A folder holding "tone.wav" (a fifth of a second of stereo 16-bit sine from sox) for the programs to encode.
struct SFuzzSeedFolder {
    SFuzzSeedFolder()
    {
        sStartMediaFileRegistry();
        sRunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path("tone.wav"), "synth", "0.2", "sine",
                     "440"});
    }

    std::string path(const std::string& name) const { return mFolder.mPath + "/" + name; }

    // The output's bytes after the program ran; none when it failed or is missing.
    std::string make(const std::vector<std::string>& arguments, const std::string& output) const
    {
        if (sRunProgram(arguments) != 0)
            return std::string();
        std::ifstream stream(path(output), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // The seeds that were made.
    static std::vector<std::string> sMade(std::vector<std::string> seeds)
    {
        std::erase_if(seeds, [](const std::string& seed) { return seed.empty(); });
        return seeds;
    }

    STemporaryFolder mFolder;
};

// A few blocks from a decoder set up to read, up to the first failure or the end: the bytes they hold.
inline UInt64 sDecodeBlocks(CAudioCodec& decoder)
{
    UInt64 decoded = 0;
    for (int block = 0; block < 8; block++) {
        CAudioData audioData(16384);
        if (decoder.decode(audioData, SMPUReadRequest::getDefault()) != kNoError)
            break;
        decoded += audioData.getUsedByteCount();
    }
    return decoded;
}

// A few blocks of the identified track as its codec decodes them through the callbacks.
inline void sDecodeSome(const CFileMediaInfo& info, const SAudioCodecDecodeCallbacks& callbacks)
{
    if (info.getAudioTrackMediaInfoCount() == 0)
        return;
    UInt32 codecID = info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID();
    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder(codecID));
    if (decoder == nullptr)
        return;
    decoder->setDecodeCallbacks(callbacks);
    CAudioTrackMediaInfo track(nullptr);
    track.setCodecTypeID(codecID);
    if ((decoder->canIDStream() == 0) ||
        (decoder->setupForDecode(track, CAudioCodec::kInfoDuration, nullptr) != kNoError))
        return;
    sDecodeBlocks(*decoder);
}

using SMemoryIdentifyProc = bool (*)(const CByteSource& source, CFileMediaInfo& info,
                                     CMediaFileMetadata& markup);

// The bytes identified by the procedure from memory: what reads the stream's headers and tags, apart from the
// decoders, which take most of a round that decodes.
template <SMemoryIdentifyProc tIdentify>
void sIdentifyInMemory(const uint8_t* data, size_t size)
{
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    tIdentify(CByteSource(data, size), info, markup);
}

// The bytes identified by the procedure, and a few blocks of what it found decoded, all from memory.
inline void sIdentifyAndDecode(const uint8_t* data, size_t size, SMemoryIdentifyProc identify)
{
    CByteSource source(data, size);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!identify(source, info, markup))
        return;
    const std::vector<UInt8> noCodecData;
    SMediaFileDataRange range{source, 0, size, 0, UINT64_MAX, &noCodecData};
    sDecodeSome(info, range.getCallbacks());
}

// The seeds one after another, none when one is missing: Ogg streams of serials of their own make a chained
// stream of their links.
inline std::string sChainedSeed(const std::vector<std::string>& seeds)
{
    std::string chained;
    for (const std::string& seed : seeds) {
        if (seed.empty())
            return std::string();
        chained += seed;
    }
    return chained;
}
