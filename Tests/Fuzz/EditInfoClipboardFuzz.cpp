// Any bytes as the audio-edit information another process put on the pasteboard: read, its samples and its
// markup taken as a paste takes them, or refused, without harm.

#include "CArrayX.h"
#include "CAudioEditAction.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CMediaFileMetadata.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "FuzzHarness.h"

#include <string>
#include <vector>

namespace {

void sPaste(const uint8_t* data, size_t size)
{
    CAudioEditAction action;
    action.setEditInfoFromCData(CData(data, (UInt32) size));
    const Float32* samples = nullptr;
    UInt64 byteCount = 0;
    Float32 sampleRate = 0.0f;
    if (action.getEditInfoSamples(&samples, &byteCount, &sampleRate, nullptr, nullptr) != kNoError)
        return;
    CMediaFileMetadata metadata;
    action.extractMetaInfo(metadata, CTimeInfo::samples(10, sampleRate));
}

std::string sBytes(const CDictionaryX& dictionary)
{
    CData data = dictionary.getBinaryPropertyListData();
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
}

// A stereo info of two frames with one item of each kind of markup; each item is one type byte away from an
// item of another kind. The marker's time is in seconds with no rates: one bit of its type away from samples at a
// rate of 0, and its rates one byte away from rates no time can be converted at.
std::vector<std::string> sSeeds()
{
    CDictionaryX info;
    info.setFloat32(CString("sampleRate"), 44100.0f);
    info.setUInt16(CString("channelCount"), 2);
    info.setUInt64(CString("channelBitmap"), 3);
    info.setData(CString("samples"), CData(16u));
    CDictionaryX metaInfo;
    for (const char* key : {"fades", "loops", "markers", "regions"}) {
        CDictionaryX item;
        item.setString(CString("name"), CString(key));
        if (std::string(key) == "markers")
            item.setDictionary(CString("time"), CTimeInfo(1.0f).getDictionary());
        CArrayX items;
        items += item;
        metaInfo.setArray(CString(key), items);
    }
    CDictionaryX withMarkup = info;
    withMarkup.setDictionary(CString("metaInfo"), metaInfo);
    return {sBytes(withMarkup), sBytes(info)};
}

} // namespace

TEST(Fuzz, EditInfoClipboard)
{
    sRunFuzzFamily({"EditInfoClipboard", sPaste, sSeeds()});
}
