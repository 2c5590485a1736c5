/*
 * Checks that property lists survive writing and reading in both the binary and the XML form,
 * against the code's own reader and against Python's plistlib. Trees built by the support helpers
 * go through sWrite and sRead and are compared with equals, or travel through a file in the
 * temporary directory to a Python script and back. A further test hands the writer graphs that
 * have no valid written form and expects a refusal.
 */
#include "ProgramRunner.h"
#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace PropertyListTestSupport;

namespace {

const CPropertyList::EFormat kFormats[] = {CPropertyList::kFormatBinary, CPropertyList::kFormatXML};

// The word serves as message text, as file extension and as the argument that the Python writer
// compares with 'binary', so changing it here would make that script write XML.
const char* sFormatName(CPropertyList::EFormat format)
{
    return (format == CPropertyList::kFormatBinary) ? "binary" : "xml";
}

std::filesystem::path sSave(const SBytes& data, const std::string& name)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a Python process opens the path.
    std::ofstream(path, std::ios::binary).write((const char*) data.data(), (std::streamsize) data.size());

    return path;
}

SBytes sLoad(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return SBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(CPropertyListTests, RoundTripsEveryKindThroughBothFormats)
{
    TOwned<CPropertyListDictionary> sample = sRichSample();
    for (CPropertyList::EFormat format : kFormats) {
        SBytes data = sWrite(*sample, format);
        ASSERT_FALSE(data.empty()) << sFormatName(format);
        CPropertyList::EFormat readFormat;
        TOwned<CPropertyListObject> readBack = sRead(data, nullptr, &readFormat);
        ASSERT_NE(readBack, nullptr) << sFormatName(format);
        EXPECT_EQ(readFormat, format);
        EXPECT_TRUE(readBack->equals(*sample)) << sFormatName(format);

        // Both forms keep the order of the entries, and a second pass gives the same bytes.
        const CPropertyListDictionary& dictionary = *readBack->getAs<CPropertyListDictionary>();
        for (uint32_t i = 0; i < sample->getCount(); i++)
            EXPECT_EQ(sUnits(dictionary.getKeyAtIndex(i)), sUnits(sample->getKeyAtIndex(i)));
        EXPECT_EQ(sWrite(*readBack, format), data) << sFormatName(format);
    }

    // Only the binary form tells a 4-byte real from an 8-byte one.
    TOwned<CPropertyListObject> binary = sRead(sWrite(*sample, CPropertyList::kFormatBinary));
    const CPropertyListObject* single = binary->getAs<CPropertyListDictionary>()->getObject(*sText("float32"));
    EXPECT_EQ(single->getAs<CPropertyListNumber>()->getNumberType(), CPropertyListNumber::kNumberTypeFloat32);
}

TEST(CPropertyListTests, RefusesToWriteWhatIsNoTreeOfObjects)
{
    TOwned<CPropertyListDictionary> pointers(CPropertyListDictionary::create(CPropertyListDictionary::kStoragePointers));
    // This dictionary stores plain pointers, and an int is nothing that the writer could treat as
    // an object.
    int plain = 0;
    pointers->setValue(*sText("raw"), &plain);
    TOwned<CPropertyListArray> holder = sArray({sNewString("a")});
    TOwned<CPropertyListArray> loop = sArray({});
    loop->appendObject(*holder);
    holder->appendObject(*loop);
    TOwned<CPropertyListArray> deep = sArray({});
    // Wraps an empty array kMaximumDepth times, which gives kMaximumDepth + 1 levels of arrays,
    // one more than the constant.
    for (uint32_t i = 0; i < CPropertyList::kMaximumDepth; i++) {
        TOwned<CPropertyListArray> outer = sArray({});
        outer->appendObject(*deep);
        deep = std::move(outer);
    }

    for (CPropertyList::EFormat format : kFormats) {
        // Filled beforehand, so that the check for empty shows that a refused write clears the
        // output.
        SBytes data = {1, 2, 3};
        EXPECT_FALSE(CPropertyList::createData(*pointers, format, data));
        EXPECT_TRUE(data.empty());
        EXPECT_FALSE(CPropertyList::createData(*loop, format, data));
        EXPECT_FALSE(CPropertyList::createData(*deep, format, data));
    }
    // The two arrays hold a reference to each other; emptying one breaks the cycle, so that both
    // can be freed when their owners go.
    holder->removeAllValues();
}

TEST(CPropertyListTests, OutsideReaderReadsWhatWeWrite)
{
    // The exit status tells which check failed: 10 plus its index, so 12 means the 'unicode' text.
    // Starting at 10 keeps clear of 1, which Python returns for an uncaught exception. The last
    // check counts the entries of sRichSample and must change with it.
    static const char sScript[] = R"(
import datetime, plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
checks = [
    d['ascii'] == 'Untitled', d['empty'] == '', d['unicode'] == 'caf\u00e9 \u20ac \U0001F3B5',
    d['escapes'] == '<&> "quoted" \'single\' tab\tline\nreturn\r',
    d['sint8'] == -5, d['sint16'] == -30000, d['sint64 min'] == -2**63, d['sint64 max'] == 2**63 - 1,
    d['uint64 max'] == -1, d['byte'] == 255, abs(d['float32'] - 1.100000023841858) < 1e-15,
    d['float64'] == 3.141592653589793, d['tiny'] == 5e-324, d['true'] is True, d['false'] is False,
    d['data'] == b'\x00\x01\xfe\xff bytes', d['empty data'] == b'', d['date'] == datetime.datetime(1970, 1, 1),
    d['empty array'] == [], d['empty dictionary'] == {},
    d['mixed array'] == ['a', 1, False, ['nested'], {'ascii': 'b'}],
    d['nested'] == {'ascii': 'reused key', 'deeper': {'ascii': b'x'}},
    list(d.keys())[0] == 'ascii', len(d) == 24,
]
sys.exit(0 if all(checks) else 10 + checks.index(False))
)";
    for (CPropertyList::EFormat format : kFormats) {
        std::filesystem::path path = sSave(sWrite(*sRichSample(), format), std::string("ours.") + sFormatName(format));
        EXPECT_EQ(sRunPython(sScript, {path.string()}), 0) << sFormatName(format);
    }
}

TEST(CPropertyListTests, ReadsWhatAnOutsideWriterWrites)
{
    static const char sScript[] = R"(
import datetime, plistlib, sys
value = {
    'text': 'Gr\u00fc\u00dfe \U0001F3B5', 'big': 2**64 - 1, 'negative': -5, 'count': 300, 'real': 0.1,
    'when': datetime.datetime(2001, 1, 2, 0, 0, 1), 'blob': b'\x00\xff', 'flag': False,
    'list': [1, 'two', [3.5]], 'nested': {'k': 'v'}, 'shared': ['same', 'same'],
}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(value, f, fmt=plistlib.FMT_BINARY if sys.argv[2] == 'binary' else plistlib.FMT_XML)
)";
    // Some values look different from the script's. 2**64 - 1 has the bits of -1 in a signed
    // 64-bit number, and the date lies 86400 + 1 seconds after the start of 2001. The literal is
    // split before "e" because that letter would otherwise extend the hex escape. plistlib sorts
    // the keys when it writes, so equals has to hold whatever the order of the entries.
    TOwned<CPropertyListDictionary> expected = sDictionary({
            {"text", sNewString("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5")},
            {"big", CPropertyListNumber::createSInt64(-1)},
            {"negative", CPropertyListNumber::createSInt64(-5)},
            {"count", CPropertyListNumber::createSInt64(300)},
            {"real", CPropertyListNumber::createFloat64(0.1)},
            {"when", CPropertyListDate::create(86401.0)},
            {"blob", sNewData(std::string("\x00\xFF", 2))},
            {"flag", sNewBoolean(false)},
            {"list", sArray({CPropertyListNumber::createSInt64(1), sNewString("two"),
                    sArray({CPropertyListNumber::createFloat64(3.5)}).release()}).release()},
            {"nested", sDictionary({{"k", sNewString("v")}}).release()},
            {"shared", sArray({sNewString("same"), sNewString("same")}).release()},
    });
    for (CPropertyList::EFormat format : kFormats) {
        std::filesystem::path path = std::filesystem::temp_directory_path() / (std::string("theirs.") +
                sFormatName(format));
        // An assertion and not an expectation, because after a failed script the path may hold
        // nothing, or the file of an earlier run.
        ASSERT_EQ(sRunPython(sScript, {path.string(), sFormatName(format)}), 0);
        CPropertyList::EFormat readFormat;
        TOwned<CPropertyListObject> object = sRead(sLoad(path), nullptr, &readFormat);
        ASSERT_NE(object, nullptr) << sFormatName(format);
        EXPECT_EQ(readFormat, format);
        EXPECT_TRUE(object->equals(*expected)) << sFormatName(format);
    }
}
