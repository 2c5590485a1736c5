/*
 * Exports an asset list as CSV and checks the resulting file byte by byte. A test adds its assets,
 * then showColumns stores the column choice, sets the list up and hands the assets over, and
 * exported() writes list.csv and reads it back; assets have to be added before showColumns, which
 * passes them on once. Expected headers come from the metadata registry, so the tests don't depend
 * on the wording of the names. Other tests run the export in a child process with a file size
 * limit, or let Python's csv module write and read the same cells as a second opinion.
 */
#include "SAssetListFixture.h"

#include "ChildProcess.h"
#include "ProgramRunner.h"

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>

namespace {

constexpr UInt64 kSearchOptions = 15;
// The twelve text columns of the thousand-asset test. Their order is also the order of the fields
// in each record, and back() marks where a record ends.
const std::vector<UInt32> kTextItems = {'TIT2', 'TPE1', 'TALB', 'TCOM', 'TIT1', 'TIT3',
                                        'TPE2', 'TPE3', 'TPE4', 'TEXT', 'TPUB', 'TCOP'};

std::string sText(const CString& text)
{
    // The std::string is built before the temporary from getCString() goes away, so no pointer
    // into it is left behind.
    return text.getCString().getBytes();
}

class QFMediaAssetsOutlineViewCSVTests : public SAssetListFixture {
protected:
    // The registry's answer is dereferenced at once, so itemID has to be a registered item.
    const CMetadataItem& item(UInt32 itemID) const { return *CDatabase::getMetadataRegistry()->getItem(itemID); }
    std::string header(UInt32 itemID) const { return sText(item(itemID).getName(CMetadataItem::kNameStyleWithFamily)); }

    // An asset of one file whose items get the texts (an empty text sets nothing).
    CMediaAsset* addTaggedAsset(const std::string& filename, const std::vector<std::pair<UInt32, std::string>>& tags)
    {
        CMediaAsset* asset = addAsset({filename});
        for (const auto& [itemID, text] : tags) {
            if (!text.empty())
                item(itemID).setValueFromString(CString(text.c_str()), *asset);
        }
        return asset;
    }

    void showColumns(const std::vector<UInt32>& itemIDs, UInt32 sortType = 0, UInt32 sortOrder = 1)
    {
        // Stored before setUp, so that the list finds this column choice when it is set up.
        storeDisplayedColumns(itemIDs);
        setUp(kSearchOptions, sortType, sortOrder);
        mList->setMediaAssets(mAssets);
    }

    CFileX target() const { return CFileX(*mFolder, CString("list.csv"), 0); }
    // The export writes under this name first and then replaces the target. The suffix has to
    // match the exporter's, or the checks that no temporary file remains would look for the wrong
    // file.
    CFileX temporary() const { return CFileX(*mFolder, CString("list.csv.tempSave"), 0); }
    std::string path(const CFileX& file) const { return sText(file.getURL().getFilesystemPath(0)); }

    std::string read(const CFileX& file) const
    {
        // Binary mode, like the writing below, so that line breaks and zero bytes are compared
        // exactly as they are on disk.
        std::ifstream stream(path(file), std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    void write(const CFileX& file, const std::string& bytes) const
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file when write() returns.
        std::ofstream(path(file), std::ios::binary) << bytes;
    }

    std::string exported()
    {
        // Expectations and not assertions, because gtest's ASSERT macros can't be used in a
        // function that returns a value. After a failed export the text is still read and
        // compared.
        EXPECT_EQ(mList->exportAllMediaAssetsAsCSVToFile(target()), kNoError);
        EXPECT_FALSE(temporary().doesExist());
        return read(target());
    }
};

} // namespace

TEST_F(QFMediaAssetsOutlineViewCSVTests, FieldsAreQuotedOnlyWhenTheyHoldACommaAQuoteOrALineBreak)
{
    struct SCase {
        const char* mValue;
        const char* mField;
    };
    // Each value is paired with its expected field. Inner quotes are doubled, so say "hi" becomes
    // "say ""hi""" with its outer quotes. Text beyond ASCII doesn't ask for quotes by itself; the
    // last value gets them for its comma.
    const SCase cases[] = {
        {"abc,def", "\"abc,def\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"plain text", "plain text"},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"a\r\nb", "\"a\r\nb\""},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\x8A", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\x8A"},
        {"\xE6\x97\xA5\xDF\xBF\xE0\xA0\x80, \xEF\xBF\xBD", "\"\xE6\x97\xA5\xDF\xBF\xE0\xA0\x80, \xEF\xBF\xBD\""},
    };
    for (const SCase& test : cases)
        addTaggedAsset("x.wav", {{'TIT2', test.mValue}});
    showColumns({'TIT2'});

    std::string expected = header('TIT2') + "\n";
    for (const SCase& test : cases)
        expected += std::string(test.mField) + "\n";
    EXPECT_EQ(exported(), expected);
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, ALoneSurrogateIsWrittenAsTheTextsOwnConversionHasIt)
{
    // A high surrogate followed by an ordinary letter and a low one with nothing before it:
    // neither forms a pair, so neither has a proper UTF-8 form.
    const UInt16 units[] = {'a', 0xD800, 'b', ',', 0xDC00};
    CString text(units, 5, CString::kEncodingUTF16);
    CMediaAsset* asset = addTaggedAsset("x.wav", {});
    item('TIT2').setValueFromString(text, *asset);
    showColumns({'TIT2'});
    CString stored = item('TIT2').getValueAsString(*asset, false);
    // Makes sure that storing the text kept all five units. Otherwise the export would be tested
    // on a text already repaired.
    ASSERT_EQ(stored.getLength(), 5U);
    // One UTF-16 unit takes at most three bytes in UTF-8, so 15 bytes are enough for five units.
    // The count returned by get() then cuts the buffer to the bytes written.
    std::string converted(3 * 5, '\0');
    converted.resize(stored.get(converted.data(), 3 * 5, false));

    // The expected field comes from CString's own conversion, so the test demands agreement with
    // it and doesn't fix particular bytes for the surrogates.
    std::string field = (converted.find(',') != std::string::npos) ? "\"" + converted + "\"" : converted;
    EXPECT_EQ(exported(), header('TIT2') + "\n" + field + "\n");
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, AMissingValueIsAnEmptyFieldBetweenCommas)
{
    // The empty text for 'TPE1' makes addTaggedAsset skip the item, so the value is missing and
    // not stored as an empty string.
    addTaggedAsset("a.wav", {{'TIT2', "a"}, {'TPE1', ""}, {'TALB', "b"}});
    showColumns({'TIT2', 'TPE1', 'TALB'});

    EXPECT_EQ(exported(), header('TIT2') + "," + header('TPE1') + "," + header('TALB') + "\na,,b\n");
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, AssetsGoInTheGivenOrderNotTheDisplayedOne)
{
    for (const char* name : {"b.wav", "c.wav", "a.wav"})
        addTaggedAsset(name, {});
    showColumns({'FlNm'}, 'FlNm', QFMediaAssetsOutlineView::kSortOrderDescending);
    // Confirms that the list displays c, b, a. Only then does an export in the order b, c, a show
    // that sorting has no influence.
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"c.wav", "b.wav", "a.wav"}));

    EXPECT_EQ(exported(), header('FlNm') + "\nb.wav\nc.wav\na.wav\n");
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, TheBinColumnIsNeverExported)
{
    addTaggedAsset("a.wav", {{'TIT2', "Rain"}});
    showColumns({'TIT2', 'FlNm'});
    ASSERT_EQ(displayedColumns().front(), "Bin ");
    // Puts the asset in the bin, so the column has something to show and could not go unnoticed in
    // the export.
    mListener.mInBin.insert(mAssets[0]);

    EXPECT_EQ(exported(), header('TIT2') + "," + header('FlNm') + "\nRain,a.wav\n");
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, WithoutMetadataColumnsEveryLineIsEmpty)
{
    addTaggedAsset("a.wav", {});
    addTaggedAsset("b.wav", {});
    // A stored list naming no known item leaves the bin column alone.
    showColumns({'zzzz'});
    ASSERT_EQ(displayedColumns(), (std::vector<std::string>{"Bin "}));

    // One line feed for the header and one for each of the two assets: lines are still written
    // when they have no fields.
    EXPECT_EQ(exported(), "\n\n\n");
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, AnExistingFileIsReplacedNotAppendedTo)
{
    addTaggedAsset("a.wav", {});
    showColumns({'FlNm'});
    // A thousand bytes, far longer than the new list, so anything left of the old file would show
    // up after the new text.
    write(target(), std::string(1000, 'o'));
    // The new content arrives as a different file that takes the old one's place, so the
    // permissions have to be carried over. 0640 is asked for because it differs from the usual
    // default.
    ASSERT_EQ(target().setPermissions(0640), kNoError);

    EXPECT_EQ(exported(), header('FlNm') + "\na.wav\n");
    EXPECT_EQ(target().getPermissions() & 0777, 0640);
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    // Each write carries a little more than 64 KiB: the child's file size limit makes the third one fail as a
    // full disk would.
    for (int index = 0; index < 300; index++)
        addTaggedAsset("a" + std::to_string(index) + ".wav", {{'TIT2', std::string(1000, 'x')}});
    showColumns({'TIT2'});
    const std::string old = "the old list\n";
    write(target(), old);

    // Run in a child because the lowered limit and the ignored signal would otherwise stay in
    // force for the tests that follow.
    SChildResult result = sRunInChild([this] {
        // By default SIGXFSZ kills a process that writes past its limit. Ignored, it lets the
        // write fail with an error that the export can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 300 records of 1001 bytes come to about 300 kB. Two writes of some 64 KiB, about 131
        // kB, fit below 150000 bytes; the third passes it, when a good part of the temporary file
        // already exists.
        struct rlimit limit = {150000, 150000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SError error = mList->exportAllMediaAssetsAsCSVToFile(target());
        std::printf("\nSUMMARY\n%s", (error != kNoError) ? "failed" : "written");
        // _Exit flushes no streams and runs no exit handlers, so the summary has to be flushed by
        // hand. In return the child skips the test program's own clean-up.
        std::fflush(stdout);
        std::_Exit(0);
    });
    ASSERT_TRUE(WIFEXITED(result.mStatus)) << result.mErrorOutput;
    // The log says which file failed.
    EXPECT_NE(result.mOutput.find("when writing data file \"list.csv.tempSave\""), std::string::npos) << result.mOutput;
    ASSERT_NE(result.mOutput.find("\nSUMMARY\n"), std::string::npos) << result.mOutput;
    // The marker "\nSUMMARY\n" is 9 characters long, so the text after it is the verdict alone,
    // whatever the log printed before.
    EXPECT_EQ(result.mOutput.substr(result.mOutput.find("\nSUMMARY\n") + 9), "failed");
    EXPECT_EQ(read(target()), old);
    EXPECT_FALSE(temporary().doesExist());
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, AThousandAssetsMatchPythonsWriterAndReadBackAsRecords)
{
    // Commas, quotes, line feeds, CRLF, non-ASCII and empty values; no lone CR (python leaves it unquoted).
    const char* pieces[] = {"plain", ",", "\"", "\n", "\r\n", "\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                            "\xF0\x9F\x94\x8A", " ", "x"};
    // The seed is fixed and the standard defines the generator's sequence, so each run builds the
    // same thousand assets and a mismatch can be repeated.
    std::mt19937 random(1000);
    for (int index = 0; index < 1000; index++) {
        std::vector<std::pair<UInt32, std::string>> tags;
        for (UInt32 itemID : kTextItems) {
            std::string text;
            // Zero to four pieces are joined, so about a fifth of the values are empty, and
            // special characters also meet side by side or at the ends of a field.
            for (int count = (int) (random() % 5); count > 0; count--)
                text += pieces[random() % 10];
            tags.emplace_back(itemID, text);
        }
        addTaggedAsset("f" + std::to_string(index) + ".wav", tags);
    }
    showColumns(kTextItems);
    // One more than the text items, for the bin column that the list always shows and the export
    // leaves out.
    ASSERT_EQ(mList->getMediaAssetsTableColumns().size(), kTextItems.size() + 1);

    // The cells as the list shows them, fields apart by 0x1F and records by 0x1E.
    std::string cells;
    // None of the pieces contains 0x1F or 0x1E, so Python can split the cells file at them without
    // any quoting, independently of the CSV rules under test.
    for (UInt32 itemID : kTextItems)
        cells += header(itemID) + ((itemID == kTextItems.back()) ? "" : "\x1F");
    for (CMediaAsset* asset : mAssets) {
        cells += "\x1E";
        for (UInt32 itemID : kTextItems)
            cells += sText(item(itemID).getValueAsString(*asset, false)) + ((itemID == kTextItems.back()) ? "" : "\x1F");
    }
    CFileX cellsFile(*mFolder, CString("cells.txt"), 0), pythonFile(*mFolder, CString("python.csv"), 0);
    write(cellsFile, cells);
    std::string ours = exported();

    // newline='' stops Python from translating line breaks on either side, and the line terminator
    // is set because the csv module would otherwise end records with CRLF.
    const char* writer = "import csv, sys\n"
                         "text = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                         "rows = [record.split('\\x1f') for record in text.split('\\x1e')]\n"
                         "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:\n"
                         "    csv.writer(out, lineterminator='\\n').writerows(rows)\n";
    ASSERT_EQ(sRunPython(writer, {path(cellsFile), path(pythonFile)}), 0);
    EXPECT_EQ(ours, read(pythonFile));

    // Read back, every record has its twelve fields and the cells' texts.
    const char* reader = "import csv, sys\n"
                         "text = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                         "cells = [record.split('\\x1f') for record in text.split('\\x1e')]\n"
                         "rows = list(csv.reader(open(sys.argv[2], encoding='utf-8', newline='')))\n"
                         "sys.exit(0 if rows == cells else 1)\n";
    // The exported file itself is parsed here. Matching the writer's bytes shows the same format;
    // this shows that the format loses nothing, header record included.
    EXPECT_EQ(sRunPython(reader, {path(cellsFile), path(target())}), 0);
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, ALineFeedValueReadsBackAsOneField)
{
    addTaggedAsset("a.wav", {{'TIT2', "a\nb"}, {'TPE1', "next"}});
    showColumns({'TIT2', 'TPE1'});
    // Called for the file it leaves behind; the Python script reads that instead of the returned
    // text.
    exported();

    // rows[0] is the header. Exactly two rows means that the line feed inside the quotes did not
    // start a third record.
    const char* reader = "import csv, sys\n"
                         "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
                         "sys.exit(0 if rows[1] == ['a\\nb', 'next'] and len(rows) == 2 else 1)\n";
    EXPECT_EQ(sRunPython(reader, {path(target())}), 0);
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, ARecordOfOneEmptyFieldIsAnEmptyLine)
{
    // Python writes "" here; an empty line is what the rows of an empty list look like too.
    addTaggedAsset("a.wav", {});
    showColumns({'TIT2'});

    EXPECT_EQ(exported(), header('TIT2') + "\n\n");
}

TEST_F(QFMediaAssetsOutlineViewCSVTests, NumbersTimesAndOddTextsKeepTheirBytes)
{
    // Nothing set; then everyday values with a name and texts to quote and a zero unit; then extremes.
    addTaggedAsset("zero.wav", {});
    CMediaAsset* everyday = addTaggedAsset("odd \"one\", 2.wav", {{'TIT2', "line\nbreak \"q\""}});
    const UInt16 withZero[] = {'a', 0, 'b'};
    // The length is given as 3, so the zero unit counts as part of the text and doesn't end it.
    item('TPE1').setValueFromString(CString(withZero, 3, CString::kEncodingUTF16), *everyday);
    CMediaAsset* extreme = addTaggedAsset("huge.wav", {{'TIT2', "-1"}, {'TPE1', "\xC3\xA9t\xC3\xA9"}});
    struct STrack {
        CMediaAsset* mAsset;
        Float32 mSampleRate;
        UInt8 mBitDepth;
        UInt16 mChannels;
        UInt32 mBitRate;
        UInt64 mSampleCount;
        Float32 mPeak;
        Float32 mRMS;
        UInt64 mFileSize;
    };
    // The peak and RMS levels are linear and are shown in decibels: 0.5 gives -6.0 dB, 2.0 gives
    // 6.0 dB and 1e-12 gives -240.0 dB. An RMS of exactly 0 has no finite logarithm and shows as
    // minus infinity, unlike a value never set, which reads Unknown.
    const STrack tracks[] = {
        {everyday, 44100.0f, 16, 2, 1411200, 44100ULL * 3723 + 22050, 0.5f, 0.0f, 1234567},
        {extreme, -1.0f, 255, 0xFFFF, 0xFFFFFFFF, 1000000000000000ULL, 2.0f, 1e-12f, ~0ULL},
    };
    for (const STrack& values : tracks) {
        CFileMediaInfo* file = values.mAsset->getFileMediaInfoAtIndex(0);
        CAudioTrackMediaInfo* track = file->getAudioTrackMediaInfoAtIndex(0);
        track->setSampleRate(values.mSampleRate);
        track->setBitDepth(values.mBitDepth);
        track->setChannels(values.mChannels);
        track->setBitRate(values.mBitRate);
        // The duration has a rate of its own, which need not be the track's. The first count,
        // 164206350 samples, is 3420.97 seconds at 48000 Hz and is shown rounded as 0:57:01.
        track->getDuration().setSampleRate(48000.0f);
        track->getDuration().setSampleCount(values.mSampleCount);
        track->setPeakValue(values.mPeak);
        track->setRMSValue(values.mRMS);
        file->setUInt64('FIda', values.mFileSize);
    }
    const std::vector<UInt32> columns = {'FlNm', 'Dura', 'BtRt', 'FlFS', 'ABts', 'ARte', 'AChn', 'APek', 'ARMS',
                                         'TIT2', 'TPE1'};
    showColumns(columns);

    std::string expected;
    for (UInt32 itemID : columns)
        expected += header(itemID) + ((itemID == columns.back()) ? "\n" : ",");
    expected += "zero.wav,0:00:00,0 bps,0 bytes,32,44.100 kHz,Mono,Unknown,Unknown,,\n";
    // The literal is split before "dB" because d and B are hexadecimal digits and would be taken
    // into the escape \x9E. The zero byte is added as a std::string of length one, since a literal
    // appended as a C string would end there; it doesn't cause the field to be quoted.
    expected += "\"odd \"\"one\"\", 2.wav\",0:57:01,1.35 Mibps,1.18MiB,16,44.100 kHz,Stereo,-6.0dB,-\xE2\x88\x9E" "dB,"
                "\"line\nbreak \"\"q\"\"\",a" + std::string(1, '\0') + "b\n";
    // 10^15 samples at 48000 Hz are 20833333333 seconds, or 5787037 hours, 2 minutes and 13
    // seconds. The largest 64-bit size rounds to 2^64 bytes, which is 2^34 = 17179869184 GiB.
    expected += "huge.wav,5787037:02:13,4096.00 Mibps,17179869184.00GiB,255,-0.001 kHz,255,6.0dB,-240.0dB,-1,"
                "\xC3\xA9t\xC3\xA9\n";
    EXPECT_EQ(exported(), expected);
}
