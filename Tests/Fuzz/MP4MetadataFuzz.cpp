// Any bytes as the payload of an MP4 file's 'ilst' atom (under 'moov' 'udta' 'meta'): its items are read into
// the file's values from memory, without harm.

#include "ByteLayout.h"
#include "CMP4MediaFile.h"
#include "CMediaFileMetadata.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

// Built with one copy of the payload: the wrapping is most of a round's own work.
std::string sAtom(UInt32 type, const std::string& payload)
{
    UInt8 header[8];
    Host::putBigEndian32(header, (UInt32) (8 + payload.size()));
    Host::putFourCharCode(header + 4, type);
    std::string atom;
    atom.reserve(8 + payload.size());
    return atom.append((const char*) header, 8).append(payload);
}

// The payload inside the smallest file that reaches it.
std::string sFileAround(const std::string& ilst)
{
    std::string brand = "M4A " + std::string(4, '\0') + "M4A isom";
    std::string meta = std::string(4, '\0') + sAtom('ilst', ilst);

    return sAtom('ftyp', brand) + sAtom('moov', sAtom('udta', sAtom('meta', meta)));
}

void sReadItems(const uint8_t* data, size_t size)
{
    std::string around = sFileAround(std::string((const char*) data, size));
    CByteSource source((const UInt8*) around.data(), around.size());
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    // No track: never identified, but the items are read on the way.
    EXPECT_FALSE(CMP4MediaFile::sIsMP4File(source, info, markup));
}

// The 'ilst' payload of a file that one holds.
std::string sItemsOf(const std::string& file)
{
    size_t at = file.find("ilst");
    if ((at == std::string::npos) || (at < 4))
        return std::string();
    UInt32 size = Host::getBigEndian32((const UInt8*) file.data() + at - 4);
    if ((size < 8) || (at - 4 + size > file.size()))
        return std::string();
    return file.substr(at + 4, size - 8);
}

} // namespace

TEST(Fuzz, MP4Metadata)
{
    SFuzzSeedFolder seeds;
    std::string tone = seeds.path("tone.wav");
    sRunFuzzFamily({"MP4Metadata", sReadItems,
                    SFuzzSeedFolder::sMade({
                            sItemsOf(seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-t", "0.05", "-c:a",
                                                 "alac", "-metadata", "title=Tôné", "-metadata", "artist=Sonarium",
                                                 "-metadata", "comment=A comment", "-metadata", "track=3/9",
                                                 "-metadata", "genre=Foley", "-metadata", "date=2026",
                                                 seeds.path("items.m4a")}, "items.m4a")),
                    }),
                    2000});
}
