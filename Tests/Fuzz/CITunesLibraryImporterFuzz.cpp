// The library-file importer's fuzz entry, driven by seeded mutation loops of its own that know the format:
// library files of wrong kinds, missing keys, huge arrays,
// deep nesting, bytes that are no UTF-8 and entity declarations run to the import's end, and album-artwork
// caches of any bytes give an image inside them or none.

#include "CData.h"
#include "CITunesLibraryImporter.h"
#include "../Media Processors/ITunesLibraryFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace ITunesLibraryFixtures;

namespace {

// Keeps an iTunes folder with two tracks on disk, from which a valid library file is built,
// damaged at random and imported again and again. The first test sets sStage to its own stage, and
// sImportLibraryBytes runs every input through it, both as an artwork cache and as a library file.
// The second test needs no stage: it damages a small artwork cache in memory and checks only the
// image found. Both loops use fixed random seeds, so their inputs are the same on each run.
struct SFuzzStage {
    SFuzzStage()
    {
        // One file lies inside the media folder and one elsewhere, and the first track mixes
        // strings, integers and a boolean, so that edits can hit each kind.
        mTracks = {
            {1, "A1B2C3D4E5F60701", mITunes.put("Music/iTunes/iTunes Media/Album/a.wav", "wav"),
                    "<key>Name</key><string>A</string><key>Year</key><integer>1999</integer>"
                    "<key>Part Of Gapless Album</key><true/><key>Artwork Count</key><integer>1</integer>\n"},
            {2, "A1B2C3D4E5F60702", mITunes.put("Elsewhere/b.mp3", "mp3"), "<key>Genre</key><string>G</string>\n"},
        };
    }

    std::string seed() const
    {
        // The second playlist names track 2 twice, so repeated entries are covered even before any
        // edit.
        return sLibraryXML(mITunes.musicURL(), "0123456789ABCDEF", mTracks,
                {{"Library", {1, 2}, "<key>Master</key><true/>\n"}, {"Mix", {2, 1, 2}, ""}});
    }
    // To the end, bounded; what the import made goes again.
    bool import(const std::string& bytes)
    {
        // Dropped first, so that events of the previous import cannot be taken for this one's.
        mITunes.mEvents.mEvents.clear();
        bool hasEnded = false;
        {
            // The inner scope destroys the importer before the sets and libraries it may have
            // worked on are removed.
            CITunesLibraryImporter importer(mITunes.writeLibrary(bytes), &mITunes.mEvents);
            hasEnded = mITunes.run(importer);
        }
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
        return hasEnded;
    }

    SITunesStage mITunes;
    std::vector<STrack> mTracks;
};

// Borrowed from the running test, which clears it before its stage is destroyed.
SFuzzStage* sStage = nullptr;

// Every image found lies inside the cache's bytes.
void sCheckArtwork(const uint8_t* data, size_t size)
{
    CData image = CITunesLibraryImporter::sGetArtworkImageData(CData(data, (UInt32) size));
    if (image.getSize() == 0)
        return;
    const auto* start = static_cast<const uint8_t*>(image.getBytePtr());
    std::string bytes((const char*) data, size);
    // The comparison is by content, not by address: the image has to occur as one unbroken run in
    // the input, so a length reaching past the end shows up here.
    EXPECT_NE(bytes.find(std::string((const char*) start, image.getSize())), std::string::npos);
}

} // namespace

namespace {

void sImportLibraryBytes(const uint8_t* data, size_t size)
{
    // Without a test's stage, one is made at the first input and kept for those that follow.
    if (sStage == nullptr)
        sStage = new SFuzzStage;
    sCheckArtwork(data, size);
    EXPECT_TRUE(sStage->import(std::string((const char*) data, size)));
}

} // namespace

TEST(CITunesLibraryImporterFuzz, SeededMutationsOfLibraryFiles)
{
    SFuzzStage stage;
    sStage = &stage;
    const std::string seed = stage.seed();
    // 400 levels opened and never closed.
    std::string deep;
    for (int i = 0; i < 400; i++)
        deep += "<array>";
    // 5000 entries that all name track 2, which the seed library really has.
    std::string huge = "<array>";
    for (int i = 0; i < 5000; i++)
        huge += "<dict><key>Track ID</key><integer>2</integer></dict>";
    huge += "</array>";
    // The pieces include an integer above the 64-bit maximum of 18446744073709551615, a UTF-8 lead
    // byte with nothing after it, and an entity whose declaration and use are separate pieces and
    // so may arrive without each other.
    const std::string pieces[] = {"<string>x</string>", "<integer>-1</integer>", "<integer>99999999999999999999</integer>",
            "<true/>", "<dict/>", "<array/>", "<key>Location</key>", "<key>Track ID</key>", "<key>Tracks</key>",
            "<key>Playlists</key>", "\xC3", "\xFF\xFE", "<!DOCTYPE plist [<!ENTITY e \"&#x41;&#x41;\">]>", "&e;",
            "</dict>", "</array>", deep, huge, "%2e%2e/", "file://localhost/", "%00", "<![CDATA[c]]>"};
    std::mt19937 random(112);
    for (int round = 0; round < 150; round++) {
        std::string bytes = seed;
        int changes = 1 + (int) (random() % 5);
        for (int i = 0; i < changes; i++) {
            size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0: bytes[at] = (char) random(); break;
                case 1: bytes.insert(at, pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))]); break;
                // Takes 1 to 64 bytes; erase stops at the string's end, so a position near it is
                // fine.
                case 2: bytes.erase(at, 1 + random() % 64); break;
                default: {
                    // Replaces a value's element by another kind.
                    size_t value = bytes.find("<string>", at);
                    // Only the eight characters of the opening tag are replaced, so the closing
                    // tag no longer matches. When no string element follows the position, nothing
                    // changes.
                    if (value != std::string::npos)
                        bytes.replace(value, 8, "<integer>");
                    break;
                }
            }
            // An erase can take everything, and the next change would then compute a remainder by
            // zero.
            if (bytes.empty())
                bytes = "<";
        }
        sImportLibraryBytes((const uint8_t*) bytes.data(), bytes.size());
    }
    sStage = nullptr;
}

TEST(CITunesLibraryImporterFuzz, SeededMutationsOfArtworkCaches)
{
    // The length is written big-endian and given by the caller, not counted, so a block can
    // announce a size it does not have.
    auto block = [](UInt32 length, const std::string& rest) {
        return std::string{(char) (length >> 24), (char) (length >> 16), (char) (length >> 8), (char) length} + rest;
    };
    // The first block's 20 is 4 length bytes, 4 of the tag and 12 zeros.
    const std::string seed = block(20, "itch" + std::string(12, '\0')) +
            block(21, "item" + block(16, std::string(4, '\0')) + "imageA") +
            block(30, "item" + block(16, std::string(4, '\0')) + "image B is larger");
    std::mt19937 random(7112);
    for (int round = 0; round < 5000; round++) {
        std::string bytes = seed;
        int changes = 1 + (int) (random() % 4);
        for (int i = 0; i < changes; i++) {
            size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0: bytes[at] = (char) random(); break;
                case 1: bytes.erase(at, 1 + random() % 8); break;
                // Four bytes of random length with no content push everything behind them out of
                // place.
                default: bytes.insert(at, block((UInt32) random(), "")); break;
            }
            if (bytes.empty())
                bytes = "\x01";
        }
        sCheckArtwork((const uint8_t*) bytes.data(), bytes.size());
    }
}
