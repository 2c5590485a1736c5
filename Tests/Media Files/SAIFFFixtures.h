// AIFF test files made in the test: chunks assembled byte for byte, written to the temporary folder, identified
// and read through the AIFF reader.

#pragma once

#include "CAIFFMediaFile.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaFileMetadata.h"
#include "SMPUReadRequest.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

using SBytes = std::vector<UInt8>;

// Appends the low byteCount bytes, highest first: 0x0102 with a count of 2 gives 01 02. The index
// is signed so that the loop can end below zero.
inline void sPutBE(SBytes& bytes, UInt64 value, UInt32 byteCount)
{
    for (SInt32 index = (SInt32) byteCount - 1; index >= 0; index--)
        bytes.push_back((UInt8) (value >> (8 * index)));
}

// A given size replaces the true one, which lets a test write a header that disagrees with its
// body.
inline SBytes sChunk(UInt32 code, const SBytes& body, TOptional<UInt32> size = TOptional<UInt32>())
{
    SBytes chunk;
    sPutBE(chunk, code, 4);
    sPutBE(chunk, size.hasValue() ? *size : (UInt32) body.size(), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    // Chunks start on even offsets. The pad byte isn't counted in the size: a 3-byte body has size
    // 3 but fills 12 bytes with its header.
    if ((body.size() & 1) != 0)
        chunk.push_back(0);
    return chunk;
}

// 'COMM' data: channels, frames, bits, exponent and 16-bit mantissa head; AIFC adds the compression type.
inline SBytes sCommon(UInt16 channels, UInt32 frames, UInt16 bits, UInt16 exponent, UInt16 head,
                      UInt32 compression = 0)
{
    SBytes body;
    sPutBE(body, channels, 2);
    sPutBE(body, frames, 4);
    sPutBE(body, bits, 2);
    sPutBE(body, exponent, 2);
    // Exponent, head and six zero bytes form the 80-bit sample rate. 16398 is 15 above the bias of
    // 16383, so a head of 44100 means exactly 44100 Hz.
    sPutBE(body, head, 2);
    sPutBE(body, 0, 6);
    if (compression != 0) {
        sPutBE(body, compression, 4);
        // An empty compression name: a zero length byte and its pad.
        body.push_back(0);
        body.push_back(0);
    }
    return body;
}

// The offset is only written into the header; no filler bytes are put before the samples.
inline SBytes sSoundData(const SBytes& samples, UInt32 offset = 0)
{
    SBytes body;
    sPutBE(body, offset, 4);
    sPutBE(body, 0, 4);
    body.insert(body.end(), samples.begin(), samples.end());
    return body;
}

inline SBytes sForm(UInt32 formType, const std::vector<SBytes>& chunks)
{
    SBytes body;
    sPutBE(body, formType, 4);
    for (const SBytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    return sChunk('FORM', body);
}

// The same name gives the same file, so a later write replaces an earlier one.
inline CFileX sAIFFTestFile(const char* name)
{
    return CFileX(*CFolderX::getTemporaryFolder(), CString(name), 0);
}

inline std::string sPathOf(const CFileX& file)
{
    return std::string(file.getURL().getFilesystemPath().getCString().getBytes());
}

inline CFileX sWriteAIFFTestFile(const SBytes& bytes, const char* name = "aiff test.aif")
{
    CFileX file = sAIFFTestFile(name);
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before it is returned.
    std::ofstream(sPathOf(file), std::ios::binary).write((const char*) bytes.data(), (std::streamsize) bytes.size());
    return file;
}

inline SBytes sReadFileBytes(const CFileX& file)
{
    std::ifstream stream(sPathOf(file), std::ios::binary);
    return SBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Every decoded byte of track 0, in 16384-byte blocks.
inline SBytes sReadAllAudio(CMediaFile& mediaFile)
{
    SBytes bytes;
    CAudioData block(16384);
    for (;;) {
        // Reset on each pass, since the count afterwards is taken as the bytes of this read alone.
        block.setUsedByteCount(0);
        SError error = mediaFile.readAudioData(0, block, SMPUReadRequest::getDefault());
        // An error ends the loop like the end of the audio does, so callers get what was decoded
        // before it.
        if ((error != kNoError) || (block.getUsedByteCount() == 0))
            break;
        const UInt8* start = static_cast<const UInt8*>(block.getBytes());
        bytes.insert(bytes.end(), start, start + block.getUsedByteCount());
    }
    return bytes;
}

// One mutation for the fuzz loops: bits flipped, the file cut short, or four bytes (sizes, counts, offsets,
// exponents) made huge or small.
inline void sMutate(SBytes& bytes, std::mt19937& generator)
{
    // Needs more than four bytes, or the remainders below fail. Kind 1 can leave none at all, so
    // mutate a fresh copy each time.
    UInt32 kind = generator() % 4;
    if (kind == 0) {
        for (UInt32 flip = 0; flip < 4; flip++)
            bytes[generator() % bytes.size()] ^= (UInt8) (1 << (generator() % 8));
    } else if (kind == 1) {
        bytes.resize(generator() % bytes.size());
    } else {
        size_t position = generator() % (bytes.size() - 4);
        // Kind 2 gives 0xFFFFFFF0 to 0xFFFFFFFF, kind 3 gives 0 to 63, written big-endian like the
        // file's own fields.
        UInt32 value = (kind == 2) ? 0xFFFFFFFF - (generator() % 16) : generator() % 64;
        for (UInt32 index = 0; index < 4; index++)
            bytes[position + index] = (UInt8) (value >> (24 - 8 * index));
    }
}
