// Outside witness: the Python mutagen library reads the tags we write and writes tags we read.

#include "CMetadataMap.h"
#include "CID3MemoryRegion.h"
#include "ID3Tag.h"
#include "ID3TagTestSupport.h"
#include "ProgramRunner.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Debian's interpreter, where the package installs mutagen; it need not be the first python3 on the path.
constexpr char kPython[] = "/usr/bin/python3";

// Runs a one-line import and looks only at the exit status; a result other than 0 counts as not
// installed.
bool sHasMutagen()
{
    return sRunProgram({kPython, "-c", "import mutagen.id3"}) == 0;
}

// The name is not made unique. Each pass of the loops below writes the same file again before it
// is read, so nothing depends on what an earlier pass left there.
std::string sTemporaryPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string((folder != nullptr) ? folder : "/tmp") + "/" + name;
}

void sWriteFile(const std::string& path, const CData& data)
{
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // Python opens it. Binary mode keeps line-end bytes as they are.
    std::ofstream(path, std::ios::binary).write((const char*) data.getBytePtr(), data.getSize());
}

CData sReadFile(const std::string& path)
{
    // A file that cannot be opened gives empty data and no error here; the reading test then stops
    // at its check for an empty tag.
    std::ifstream file(path, std::ios::binary);
    return sID3Bytes(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

const char kReadOurTags[] = R"PY(
import sys, mutagen.id3 as m
path, major, image = sys.argv[1], int(sys.argv[2]), sys.argv[3]
tags = m.ID3(path, translate=False)
errors = []
def check(name, got, want):
    if got != want:
        errors.append("%s: %r != %r" % (name, got, want))
def fields(name, *names):
    # Version 2.2 frames show under their version 2.3 names; the ID3v1 tag behind ours adds its comment.
    frames = [frame for frame in tags.getall(name)
              if getattr(frame, "desc", "") != "ID3v1 Comment"]
    check(name + " count", len(frames), 1)
    return tuple(getattr(frames[0], field) for field in names) if frames else None
check("version", tags.version, (2, major, 0))
check("TIT2", fields("TIT2", "text"), (["Gr\u00fc\u00dfe \u2603"],))
check("TPE1", fields("TPE1", "text"), (["\u65e5\u672c\u8a9e"],))
check("TRCK", fields("TRCK", "text"), (["3/12"],))
check("TYER", fields("TYER", "text"), (["2004"],))
check("COMM", fields("COMM", "lang", "desc", "text"), ("deu", "Mood", ["\u65e5\u672c\u8a9e"]))
check("APIC", fields("APIC", "mime", "type", "desc", "data"),
      ("JPG" if major == 2 else "image/jpeg", 3, "Front", bytes.fromhex(image)))
check("TXXX", fields("TXXX", "desc", "text"), ("key", ["value"]))
check("WXXX", fields("WXXX", "desc", "url"), ("s\u00eete", "https://example.org/"))
check("WOAR", fields("WOAR", "url"), ("https://artist.example/",))
check("TCON", fields("TCON", "genres"), (["Rock"],))
with open(path, "rb") as file:
    file.seek(-128, 2)
    v1 = m.ParseID3v1(file.read(128))
check("v1", {key: str(value) for key, value in v1.items()},
      {"TIT2": "Gr\u00fc\u00dfe ?", "TPE1": "???", "TDRC": "2004", "TRCK": "3", "TCON": "17", "COMM": "??"})
if errors:
    errors.append("frames: %s" % sorted(tags.keys()))
print("\n".join(errors))
sys.exit(1 if errors else 0)
)PY";

class ID3TagWitnessTests : public CID3TagTestsBase {
protected:
    // Skipping in SetUp keeps the test body from running, and the test is reported as skipped, not
    // as passed.
    void SetUp() override
    {
        if (!sHasMutagen())
            GTEST_SKIP() << "not measured: mutagen does not import in " << kPython;
    }
};

TEST_F(ID3TagWitnessTests, MutagenReadsOurTags)
{
    CMetadataMap metadata{CDictionaryX()};
    // The snowman is outside Latin-1, so the title has to be written as UTF-16, while plain texts
    // such as the TXXX value can stay in Latin-1. The script must see the same characters either
    // way.
    metadata.setString('TIT2', sID3Text("Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83"));
    metadata.setString('TPE1', sID3Text("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
    // Set in the "of" form on purpose: the script expects "3/12", so this also covers the
    // rewriting of track texts.
    metadata.setString('TRCK', sID3Text("3 of 12"));
    metadata.setUInt32('TYER', 2004);
    metadata.setString('WOAR', sID3Text("https://artist.example/"));
    metadata.setString('TCON', sID3Text("(17)"));
    CID3TagComments(sID3Text("deu"), sID3Text("Mood"), sID3Text("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"))
            .setInMetadataValueStorages(&metadata);
    CID3TagUserDefinedText(sID3Text("key"), sID3Text("value")).setInMetadataValueStorages(&metadata);
    CID3TagUserDefinedURL(sID3Text("s\xC3\xAEte"), sID3Text("https://example.org/")).setInMetadataValueStorages(
            &metadata);
    CID3TagAttachedPicture picture = sMakeID3TestPicture();
    picture.setInMetadataValueStorages(&metadata);
    std::string image = sID3Hex(picture.getImageData());
    // The hex goes to the script as one argument of bare digits. std::remove only moves the kept
    // characters to the front, and erase then cuts off what is left at the end.
    image.erase(std::remove(image.begin(), image.end(), ' '), image.end());
    for (char& character : image)
        character = (char) std::tolower(character);
    // The ID3v1 comment is a text of its own: outside Latin-1 it shows "?".
    CMetadataMap v1Metadata{CDictionaryX()};
    v1Metadata.setString('TIT2', metadata.getString('TIT2'));
    v1Metadata.setString('TPE1', metadata.getString('TPE1'));
    v1Metadata.setUInt32('TYER', 2004);
    v1Metadata.setString('TRCK', sID3Text("3/12"));
    v1Metadata.setString('TCON', sID3Text("(17)"));
    CID3TagComments(sID3Text("eng"), CString::mEmpty, sID3Text("\xC4\x80\xE2\x98\x83")).setInMetadataValueStorages(
            &v1Metadata);
    for (int major : {3, 2}) {
        CData tag = (major == 3) ? sCreateID3v23TagData(metadata) : sCreateID3v22TagData(metadata);
        std::string path = sTemporaryPath("ours.mp3");
        // Laid out like a real file, with the ID3v2 tag first and the ID3v1 tag as the last 128
        // bytes, where the script seeks for it. The tag is copied before anything is appended.
        sWriteFile(path, CData(tag).appendData(sID3Bytes("not audio")).appendData(sCreateID3v1TagData(v1Metadata)));
        std::string output;
        // The script's output is added to the failure message, since the exit status alone does
        // not tell which field differed.
        EXPECT_EQ(sRunProgram({kPython, "-c", kReadOurTags, path, std::to_string(major), image}, &output), 0)
                << "version 2." << major << ": " << output;
    }
}

// The file is started afresh, so no tag from the pass before is left in it. v1=2 has mutagen write
// an ID3v1 tag even though the file has none, and the padding puts 100 bytes behind the frames
// that our reader must not take for frames. The image holds every byte value four times, 1024
// bytes in all.
const char kWriteTags[] = R"PY(
import sys, mutagen.id3 as m
path, major = sys.argv[1], int(sys.argv[2])
open(path, "wb").write(b"not audio")
tags = m.ID3()
tags.add(m.TIT2(encoding=3, text=["Gr\u00fc\u00dfe \u2603"]))
tags.add(m.TPE1(encoding=1, text=["First", "Second"]))
tags.add(m.TALB(encoding=0, text=["Album"]))
tags.add(m.TDRC(encoding=0, text=["2004-05-06"]))
tags.add(m.TRCK(encoding=0, text=["3/12"]))
tags.add(m.TCON(encoding=0, text=["(17)"]))
tags.add(m.COMM(encoding=3, lang="deu", desc="Mood", text=["\u65e5\u672c\u8a9e"]))
tags.add(m.APIC(encoding=3, mime="image/png", type=3, desc="Fr\u00f6nt \u2603", data=bytes(range(256)) * 4))
tags.add(m.TXXX(encoding=3, desc="key", text=["v\u00e4lue"]))
tags.add(m.WXXX(encoding=3, desc="s\u00eete", url="https://example.org/"))
tags.save(path, v2_version=major, v1=2, padding=lambda info: 100)
)PY";

CData sWriteMutagenFile(int major)
{
    std::string path = sTemporaryPath("theirs.mp3");
    // A failed run is recorded but does not stop the function, so the file is still read and
    // returned.
    EXPECT_EQ(sRunProgram({kPython, "-c", kWriteTags, path, std::to_string(major)}), 0);
    return sReadFile(path);
}

TEST_F(ID3TagWitnessTests, WeReadMutagensTags)
{
    for (int major : {3, 4}) {
        CData file = sWriteMutagenFile(major);
        CID3MemoryRegion region(file);
        CData tag = sReadID3v2TagData(CID3MemoryRegion::sGetSize, CID3MemoryRegion::sSeek, CID3MemoryRegion::sRead,
                &region);
        ASSERT_FALSE(tag.isEmpty());
        // Holds the whole file and not just the tag, because the picture is read through a file
        // position. The tag starts the file, so the parser gets position 0.
        CFileBackedMetadata metadata(file);
        sParseID3v2TagData(tag, metadata, 0);
        // Adds the version to each failure message from here to the end of the pass.
        SCOPED_TRACE(major);
        EXPECT_EQ(sID3UTF8(metadata.getString('TIT2')), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83");
        // mutagen joins several texts with a slash for version 2.3 and separates them with a zero
        // byte for 2.4, where our reader keeps the first one only.
        EXPECT_EQ(sID3UTF8(metadata.getString('TPE1')), (major == 3) ? "First/Second" : "First");
        EXPECT_EQ(sID3UTF8(metadata.getString('TALB')), "Album");
        EXPECT_EQ(metadata.getUInt32('TYER'), 2004U);
        EXPECT_EQ(sID3UTF8(metadata.getString('TRCK')), "3/12");
        EXPECT_EQ(sID3UTF8(metadata.getString('TCON')), "(17)");
        CID3TagComments comments(metadata.getData('COMM'));
        EXPECT_EQ(sID3UTF8(comments.getLanguage()), "deu");
        EXPECT_EQ(sID3UTF8(comments.getDescription()), "Mood");
        EXPECT_EQ(sID3UTF8(comments.getText()), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
        CID3TagAttachedPicture picture = CID3TagAttachedPicture::sGetFromMetadataValueProvider(metadata);
        // The image bytes start 00 01 02 and are no real PNG, so the format can only come from the
        // MIME type in the frame.
        EXPECT_EQ(picture.getImageFormat(), 'PNG ');
        EXPECT_EQ(picture.getPictureType(), 3U);
        EXPECT_EQ(sID3UTF8(picture.getDescription()), "Fr\xC3\xB6nt \xE2\x98\x83");
        // Stops the test on a wrong size, since the next line reads byte 255 without a check of
        // its own. That byte shows that FF came through unchanged.
        ASSERT_EQ(picture.getImageData().getSize(), 1024U);
        EXPECT_EQ(((const UInt8*) picture.getImageData().getBytePtr())[255], 255);
        CID3TagUserDefinedText text(metadata.getData('TXXX'));
        EXPECT_EQ(sID3UTF8(text.getDescription()), "key");
        EXPECT_EQ(sID3UTF8(text.getText()), "v\xC3\xA4lue");
        CID3TagUserDefinedURL url(metadata.getData('WXXX'));
        EXPECT_EQ(sID3UTF8(url.getDescription()), "s\xC3\xAEte");
        EXPECT_EQ(sID3UTF8(url.getText()), "https://example.org/");

        // A map of its own, so that values from the ID3v2 tag cannot stand in for missing ID3v1
        // ones.
        CMetadataMap v1{CDictionaryX()};
        sParseID3v1TagData(sReadID3v1TagData(CID3MemoryRegion::sGetSize, CID3MemoryRegion::sSeek,
                CID3MemoryRegion::sRead, &region), v1);
        EXPECT_EQ(sID3UTF8(v1.getString('TIT2')), "Gr\xC3\xBC\xC3\x9F" "e ?");
        EXPECT_EQ(sID3UTF8(v1.getString('TPE1')), "First");
        EXPECT_EQ(sID3UTF8(v1.getString('TALB')), "Album");
        EXPECT_EQ(v1.getUInt32('TYER'), 2004U);
        EXPECT_EQ(sID3UTF8(v1.getString('TRCK')), "3");
        EXPECT_EQ(sID3UTF8(v1.getString('TCON')), "(17)");
    }
}

TEST_F(ID3TagWitnessTests, SurvivesMutatedMutagenTags)
{
    std::vector<std::string> seeds;
    for (int major : {3, 4}) {
        std::string file = sID3String(sWriteMutagenFile(major));
        // The last 128 bytes are the ID3v1 tag. Split there, each file gives two seeds, so the
        // ID3v2 part and the short ID3v1 part are mutated separately.
        seeds.push_back(file.substr(0, file.size() - 128));
        seeds.push_back(file.substr(file.size() - 128));
    }
    sFuzzID3Parsers(seeds, 1000);
}

} // namespace
