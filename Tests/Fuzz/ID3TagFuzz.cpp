// Any bytes as the region of ID3 tags in memory: the ID3v2 tag at its start and the ID3v1 tag at its end are
// found and parsed, without harm.

#include "CMPEGAudioStreamScanner.h"
#include "CMediaFileMetadata.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"
#include "ID3Tag.h"

namespace {

void sReadTags(const uint8_t* data, size_t size)
{
    const std::vector<UInt8> noCodecData;
    SMediaFileDataRange range{{data, size}, 0, size, 0, UINT64_MAX, &noCodecData};
    SAudioCodecDecodeCallbacks callbacks = range.getCallbacks();
    SMPEGAudioStreamCallbacks stream{callbacks.getSizeProc, callbacks.seekProc, callbacks.getPositionProc,
                                     callbacks.readProc, callbacks.mUserData};
    CFileMediaInfo info(nullptr);
    CData tag = CMPEGAudioStreamScanner::sReadID3v1TagData(stream);
    if (!tag.isEmpty())
        sParseID3v1TagData(tag, info);
    tag = CMPEGAudioStreamScanner::sReadID3v2TagData(stream);
    if (!tag.isEmpty())
        sParseID3v2TagData(tag, info, 0);
}

// The tags of a file alone: its ID3v2 tag (header and the syncsafe size) and its last 128 bytes.
std::string sTagsOf(const std::string& file)
{
    if ((file.size() < 10 + 128) || (file.compare(0, 3, "ID3") != 0))
        return std::string();
    size_t size = 10;
    for (size_t index = 6; index < 10; index++)
        size += (size_t) (file[index] & 0x7F) << (7 * (9 - index));

    return file.substr(0, std::min(size, file.size() - 128)) + file.substr(file.size() - 128);
}

} // namespace

TEST(Fuzz, ID3Tags)
{
    SFuzzSeedFolder seeds;
    std::string tone = seeds.path("tone.wav");
    std::vector<std::string> tags;
    for (const char* version : {"3", "4"}) {
        std::string name = std::string("id3v2.") + version + ".mp3";
        tags.push_back(sTagsOf(seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-t", "0.05", "-id3v2_version",
                                           version, "-write_id3v1", "1", "-metadata", "title=Tôné", "-metadata",
                                           "artist=Sonarium", "-metadata", "comment=A comment", "-metadata",
                                           "track=3/9", "-metadata", "date=2026", seeds.path(name)}, name)));
    }
    tags.push_back(sTagsOf(seeds.make({"lame", "--quiet", "--add-id3v2", "--tt", "Tone", "--ta", "Sonarium", "--tc",
                                       "A comment", "--tn", "3", "--ty", "2026", tone, seeds.path("lame.mp3")},
                                      "lame.mp3")));
    sRunFuzzFamily({"ID3Tags", sReadTags, SFuzzSeedFolder::sMade(tags)});
}
