// What the clipboard and paste tests share: audio-edit info made in the test, put on the pasteboard or read back
// from it, and ramps that tell every frame and channel apart.

#pragma once

#include "CAudioEditAction.h"
#include "CClipboard.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CMediaFileMetadata.h"
#include "CTimeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace PasteFixtures {

// Sample i of the ramp is (i + 1) / 2^20 plus the offset: exact in Float32 and never zero.
inline std::vector<Float32> sRamp(size_t count, Float32 offset = 0.0f)
{
    std::vector<Float32> samples(count);
    for (size_t index = 0; index < count; index++)
        samples[index] = offset + (Float32) (index + 1) / 1048576.0f;
    return samples;
}

// The info's dictionary with big-endian samples, as another editor writes it.
inline CDictionaryX sEditInfo(UInt16 channels, UInt64 bitmap, const std::vector<Float32>& samples,
                              Float32 rate = 44100.0f)
{
    CDictionaryX dictionary;
    dictionary.setFloat32(CString("sampleRate"), rate);
    dictionary.setUInt16(CString("channelCount"), channels);
    dictionary.setUInt64(CString("channelBitmap"), bitmap);
    std::vector<UInt32> words(samples.size());
    if (!samples.empty())
        std::memcpy(words.data(), samples.data(), samples.size() * 4);
    for (UInt32& word : words)
        word = __builtin_bswap32(word);
    dictionary.setData(CString("samples"), words.empty() ? CData() : CData(words.data(), (UInt32) (words.size() * 4)));
    return dictionary;
}

// Changes that make a stereo info unreadable: counts and rates out of range, samples of no whole frame.
struct SInfoChange {
    const char* mName;
    std::function<void(CDictionaryX&)> mChange;
};

inline std::vector<SInfoChange> sUnreadableInfoChanges()
{
    return {
            {"count 0", [](CDictionaryX& d) { d.setUInt16(CString("channelCount"), 0); }},
            {"count 65", [](CDictionaryX& d) { d.setUInt16(CString("channelCount"), 65); }},
            {"count 65537", [](CDictionaryX& d) { d.setUInt32(CString("channelCount"), 65537); }},
            {"count missing", [](CDictionaryX& d) { d.removeKey(CString("channelCount")); }},
            {"rate 0", [](CDictionaryX& d) { d.setFloat32(CString("sampleRate"), 0.0f); }},
            {"rate NaN", [](CDictionaryX& d) { d.setFloat64(CString("sampleRate"), std::nan("")); }},
            {"rate -1", [](CDictionaryX& d) { d.setFloat32(CString("sampleRate"), -1.0f); }},
            {"10 bytes at 2 channels", [](CDictionaryX& d) { d.setData(CString("samples"), CData(10u)); }},
    };
}

inline void sPutOnClipboard(const CData& data)
{
    ASSERT_EQ(CClipboard::putDataOnClipboard(data, CAudioEditAction::mEditInfoTypeIdentifier,
                                             CClipboard::mClipboardName), kNoError);
}

// What the pasteboard holds now.
struct SClipboardInfo {
    SError mError = kNoError;
    UInt16 mChannels = 0;
    UInt64 mBitmap = 0;
    std::vector<Float32> mSamples;
    size_t mMarkers = 0;
};

inline SClipboardInfo sReadClipboard()
{
    SClipboardInfo read;
    CAudioEditAction reader;
    read.mError = reader.pasteFromClipboard();
    if (read.mError == kNoError)
        read.mError = reader.getEditInfoFormat(nullptr, &read.mChannels, &read.mBitmap, nullptr);
    const Float32* samples = nullptr;
    UInt64 bytes = 0;
    if ((read.mError == kNoError) &&
        (reader.getEditInfoSamples(&samples, &bytes, nullptr, nullptr, nullptr) == kNoError))
        read.mSamples.assign(samples, samples + bytes / 4);
    if (read.mError == kNoError) {
        CMediaFileMetadata metadata;
        reader.extractMetaInfo(metadata, CTimeInfo());
        read.mMarkers = metadata.getMarkers().getCount();
    }
    return read;
}

} // namespace PasteFixtures
