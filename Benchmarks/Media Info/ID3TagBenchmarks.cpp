// The library import reads the tag of every file: parsing must stay cheap beside the file access, pictures
// included (they are only referred to). Distinct tags of versions 2.3 and 2.4, each into a fresh metadata map.
//
// With SONARIUM_ID3_BENCH_TAGS set, the tags are also written to "<that path>-2.<version>.bin" (each a four-byte
// little-endian length and the tag) so that the comparison script parses the same bytes with mutagen. A WAVE file
// of the import carries a broadcast extension beside its tag: each tag has one, little-endian as the file holds it,
// written to "<that path>-bext.bin" (602 bytes each).

#include "BenchmarkSupport.h"
#include "CAudioTrackMediaInfo.h"
#include "CBroadcastExtensionMetadataItems.h"
#include "CDictionaryX.h"
#include "CMetadataMap.h"
#include "ID3Tag.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Far above 127 bytes, so the picture's frame size is encoded differently in the two versions (see
// sSize).
constexpr UInt32 kPictureSize = 64 * 1024;
constexpr UInt32 kPaddingSize = 1024;

// Four size bytes, high byte first. Version 2.4 keeps seven bits in each byte, 2.3 all eight: size
// 200 becomes 00 00 01 48 in 2.4 and 00 00 00 C8 in 2.3. The 2.4 form holds sizes below 2^28;
// higher bits are dropped.
std::string sSize(UInt32 size, int majorVersion)
{
    if (majorVersion == 4)
        return {(char) ((size >> 21) & 0x7F), (char) ((size >> 14) & 0x7F), (char) ((size >> 7) & 0x7F),
                (char) (size & 0x7F)};
    return {(char) (size >> 24), (char) (size >> 16), (char) (size >> 8), (char) size};
}

// The size counts the data alone, not the ten header bytes before it: ID, size and two zero flag
// bytes. The ID must have exactly four characters, or all that follows shifts.
std::string sFrame(const char* id, const std::string& data, int majorVersion)
{
    return std::string(id) + sSize((UInt32) data.size(), majorVersion) + std::string(2, '\0') + data;
}

// Latin-1, UTF-16 with byte-order mark and, in version 2.4, UTF-8 texts in turn.
std::string sText(const std::string& ascii, UInt32 index, int majorVersion)
{
    // The first byte of each text names its encoding: 0, 1 or 3.
    switch (index % 3) {
        case 0: return std::string(1, '\0') + ascii + std::string(1, '\0');
        case 1: {
            // FF FE announces low byte first, so a zero follows each character. That holds for
            // ASCII input only.
            std::string text("\x01\xFF\xFE", 3);
            for (char character : ascii)
                text += std::string({character, '\0'});
            // UTF-16 text ends with a whole zero code unit, hence two bytes.
            return text + std::string(2, '\0');
        }
        default:
            // UTF-8 came with version 2.4, so 2.3 falls back to Latin-1. Both branches append the
            // same accented letter, C3 A9 in one and E9 in the other, which keeps the decoded
            // texts equal across versions.
            return (majorVersion == 4) ? ("\x03" + ascii + "\xC3\xA9" + std::string(1, '\0')) :
                    (std::string(1, '\0') + ascii + "\xE9" + std::string(1, '\0'));
    }
}

// The frames come first because the header holds their total size. The result depends on the index
// and version alone, so every run parses the same bytes.
std::string sMakeTag(UInt32 index, int majorVersion)
{
    static const char* const sTextFrames[] = {"TIT2", "TPE1", "TALB", "TCOM", "TIT1", "TIT3", "TPE2", "TPE3", "TPUB",
            "TCOP", "TENC", "TSSE"};
    std::string number = std::to_string(index);
    std::string frames;
    // Starting at the tag's index shifts the encodings from tag to tag: TIT2 is Latin-1 in tag 0
    // and UTF-16 in tag 1. The twelve frames use each of the three cases four times.
    UInt32 textIndex = index;
    for (const char* id : sTextFrames)
        frames += sFrame(id, sText(std::string(id) + " text of tag " + number, textIndex++, majorVersion), majorVersion);
    frames += sFrame("TRCK", sText(std::to_string(index % 20 + 1) + "/20", 0, majorVersion), majorVersion);
    // Version 2.4 replaced TYER with TDRC. Tag 75 gets the year 1955.
    frames += sFrame((majorVersion == 4) ? "TDRC" : "TYER", sText(std::to_string(1950 + index % 70), 0, majorVersion),
            majorVersion);
    // The explicit length 5 keeps the zero bytes: encoding, "eng", then the end of an empty
    // description. The literal is split because "\x00e" would read the e as another hex digit.
    frames += sFrame("COMM", std::string("\x00" "eng\x00", 5) + "Comment of tag " + number + std::string(1, '\0'),
            majorVersion);
    // Two frames share this ID and differ in their description, "first" or "second".
    frames += sFrame("TXXX", std::string(1, '\0') + "first" + std::string(1, '\0') + number, majorVersion);
    frames += sFrame("TXXX", std::string(1, '\0') + "second" + std::string(1, '\0') + number, majorVersion);
    // "\x03" stands apart from "Cover " because the C would otherwise count as a hex digit.
    std::string picture = std::string(1, '\0') + "image/jpeg" + std::string(1, '\0') + "\x03" + "Cover " + number +
            std::string(1, '\0');
    // Filler, not a real image. As 31 is odd, each 256 bytes run through all byte values, and the
    // index shifts the pattern between tags.
    for (UInt32 i = 0; i < kPictureSize; i++)
        picture += (char) ((i * 31 + index) & 0xFF);
    frames += sFrame("APIC", picture, majorVersion);
    frames += std::string(kPaddingSize, '\0');

    // The tag size includes the padding but not the ten-byte header. Unlike the frame sizes, it
    // has seven bits per byte in both versions.
    UInt32 size = (UInt32) frames.size();
    std::string header = {'I', 'D', '3', (char) majorVersion, 0, 0, (char) ((size >> 21) & 0x7F),
            (char) ((size >> 14) & 0x7F), (char) ((size >> 7) & 0x7F), (char) (size & 0x7F)};

    return header + frames;
}

void sWriteTags(const std::vector<CData>& tags, int majorVersion)
{
    const char* prefix = std::getenv("SONARIUM_ID3_BENCH_TAGS");
    if (prefix == nullptr)
        return;

    // Opening empties an existing file, so a second tag count for the same version would replace
    // the first one's tags.
    std::ofstream file(std::string(prefix) + "-2." + std::to_string(majorVersion) + ".bin", std::ios::binary);
    for (const CData& tag : tags) {
        UInt32 size = tag.getSize();
        // Shifts rather than a copy of the integer give low byte first on any processor: 66816 is
        // written as 00 05 01 00.
        const char length[4] = {(char) size, (char) (size >> 8), (char) (size >> 16), (char) (size >> 24)};
        file.write(length, 4).write((const char*) tag.getBytePtr(), size);
    }
}

// Made once per version and count.
const std::vector<CData>& sGetTags(int majorVersion, UInt32 count)
{
    static std::map<std::pair<int, UInt32>, std::vector<CData>> sTags;
    // An empty entry means not made yet. References to map elements survive later insertions, so
    // the vectors handed out stay valid when another version or count is added.
    std::vector<CData>& tags = sTags[{majorVersion, count}];
    if (tags.empty()) {
        for (UInt32 i = 0; i < count; i++) {
            std::string tag = sMakeTag(i, majorVersion);
            tags.emplace_back(tag.data(), (UInt32) tag.size());
        }
        sWriteTags(tags, majorVersion);
    }

    return tags;
}

// The WAVE body of a broadcast extension: texts, a time reference of the index in seconds at 48 kHz.
const std::vector<SBroadcastExtensionChunk>& sGetBroadcastExtensions(UInt32 count)
{
    static std::map<UInt32, std::vector<SBroadcastExtensionChunk>> sChunks;
    std::vector<SBroadcastExtensionChunk>& chunks = sChunks[count];
    if (!chunks.empty())
        return chunks;
    chunks.resize(count);
    for (UInt32 i = 0; i < count; i++) {
        SBroadcastExtensionChunk& chunk = chunks[i];
        // The copies below bring no closing zero; this clearing ends the shorter texts and leaves
        // the unset fields zero.
        std::memset(chunk.mBytes, 0, sizeof(chunk.mBytes));
        std::string description = "Description of take " + std::to_string(i) + ", door slam, wooden, interior";
        std::memcpy(chunk.mBytes + SBroadcastExtensionChunk::kDescription, description.data(), description.size());
        std::memcpy(chunk.mBytes + SBroadcastExtensionChunk::kOriginator, "Field Recorder 2.1", 18);
        // These 32 characters fill the field completely, leaving no closing zero.
        std::memcpy(chunk.mBytes + SBroadcastExtensionChunk::kOriginatorReference, "US               123456000100000",
                32);
        std::memcpy(chunk.mBytes + SBroadcastExtensionChunk::kOriginationDate, "2010-01-02", 10);
        std::memcpy(chunk.mBytes + SBroadcastExtensionChunk::kOriginationTime, "03:04:05", 8);
        // Widened before multiplying, as a 32-bit product would wrap from i = 89478 on. Chunk 2
        // gets 144000, stored as 80 32 02 and five zeros.
        UInt64 timeReference = (UInt64) (i + 1) * 48000;
        for (UInt32 byte = 0; byte < 8; byte++)
            chunk.mBytes[SBroadcastExtensionChunk::kTimeReference + byte] = (UInt8) (timeReference >> (8 * byte));
    }
    if (const char* prefix = std::getenv("SONARIUM_ID3_BENCH_TAGS")) {
        std::ofstream file(std::string(prefix) + "-bext.bin", std::ios::binary);
        for (const SBroadcastExtensionChunk& chunk : chunks)
            file.write((const char*) chunk.mBytes, SBroadcastExtensionChunk::kSize);
    }

    return chunks;
}

// As the WAVE reader does: the numbers turned to the reader's order, then the fields stored.
void sReadBroadcastExtension(SBroadcastExtensionChunk chunk, const CAudioTrackMediaInfo& track,
        CMetadataValueStorage& storage)
{
    // Swaps the by-value copy. The cached chunks must stay in file order, since every iteration
    // reads them again.
    chunk.swapNumbers();
    sReadBroadcastExtensionChunk(storage, track, CData(chunk.mBytes, SBroadcastExtensionChunk::kSize, false));
}

void sParseID3v2Tags(benchmark::State& state)
{
    // Making and writing the tags happens here, ahead of the timed loop.
    const std::vector<CData>& tags = sGetTags((int) state.range(0), (UInt32) state.range(1));
    for (auto _ : state) {
        for (const CData& tag : tags) {
            // A new map for each tag keeps values from piling up across files; its construction is
            // part of the measured time.
            CMetadataMap metadata{CDictionaryX()};
            sParseID3v2TagData(tag, metadata, 0);
            benchmark::DoNotOptimize(metadata.getValueCount());
        }
    }
    // The count for one iteration is multiplied by the iterations and divided by the time: 10000
    // tags, 10 iterations and 2 seconds give 50000.
    state.counters["files_per_second"] =
            benchmark::Counter((double) tags.size(), benchmark::Counter::kIsIterationInvariantRate);
}

// Runs once per version; the version arrives as range(0) and the tag count as range(1).
BENCHMARK(sParseID3v2Tags)
        ->ArgsProduct({{3, 4}, {CBenchmarkSupport::size(10000, 10)}})
        ->ArgNames({"version", "tags"})
        ->Unit(benchmark::kMillisecond);

void sParseID3v2TagsWithBroadcastExtensions(benchmark::State& state)
{
    const std::vector<CData>& tags = sGetTags(3, (UInt32) state.range(0));
    // Made with the same count as the tags, so index i is valid in both vectors.
    const std::vector<SBroadcastExtensionChunk>& chunks = sGetBroadcastExtensions((UInt32) state.range(0));
    CAudioTrackMediaInfo track(nullptr);
    // The rate at which the time references were made, so that chunk i stands for i + 1 seconds.
    track.setSampleRate(48000.0f);
    for (auto _ : state) {
        for (size_t i = 0; i < tags.size(); i++) {
            CMetadataMap metadata{CDictionaryX()};
            sParseID3v2TagData(tags[i], metadata, 0);
            // Goes into the map that already holds the tag's values, so one map gathers both
            // sources of a file.
            sReadBroadcastExtension(chunks[i], track, metadata);
            benchmark::DoNotOptimize(metadata.getValueCount());
        }
    }
    state.counters["files_per_second"] =
            benchmark::Counter((double) tags.size(), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(sParseID3v2TagsWithBroadcastExtensions)
        ->Arg(CBenchmarkSupport::size(10000, 10))
        ->ArgName("files")
        ->Unit(benchmark::kMillisecond);

// The chunks without the tags, to show their share of the combined benchmark above. The time
// includes copying each chunk for the swap.
void sParseBroadcastExtensions(benchmark::State& state)
{
    const std::vector<SBroadcastExtensionChunk>& chunks = sGetBroadcastExtensions((UInt32) state.range(0));
    CAudioTrackMediaInfo track(nullptr);
    track.setSampleRate(48000.0f);
    for (auto _ : state) {
        for (const SBroadcastExtensionChunk& chunk : chunks) {
            CMetadataMap metadata{CDictionaryX()};
            sReadBroadcastExtension(chunk, track, metadata);
            benchmark::DoNotOptimize(metadata.getValueCount());
        }
    }
    state.counters["chunks_per_second"] =
            benchmark::Counter((double) chunks.size(), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(sParseBroadcastExtensions)
        ->Arg(CBenchmarkSupport::size(10000, 10))
        ->ArgName("chunks")
        ->Unit(benchmark::kMillisecond);

} // namespace
