// Any bytes as a CD metadata table: every run ends, and nothing is read or written out of bounds.

#include "CCDMetadataImporter.h"

#include "CDatabase.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CQFMetadataRegistry.h"
#include "../Media Processors/CDMetadataImportFixtures.h"
#include "../Media Processors/ImportFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

using namespace ImportFixtures;

namespace {

// Seeded edits of two small tables go one by one through a fuzzer entry point, which writes each
// to disk and imports it into an empty library. The entry finds its folder only through
// sFuzzFolder, so the test must set that before the first call and clear it when done.
std::string* sFuzzFolder = nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string libraryPath = *sFuzzFolder + "/Library";
    // Removing the folder with its contents keeps what one table left behind from affecting the
    // next.
    std::filesystem::remove_all(libraryPath);
    std::filesystem::create_directory(libraryPath);
    sWrite(*sFuzzFolder + "/table.txt", std::string((const char*) data, size));

    SMainLoop loop;
    CFileX table(sFolder(*sFuzzFolder), CString("table.txt"), 0);
    std::unique_ptr<CMediaAssetLibrary> library = sMakeLibrary(libraryPath);
    CMediaAssetArray newAssets;
    CCDMetadataImporter importer(&table, library.get(), CDatabase::getMetadataRegistry(), &newAssets);
    // The position in this list is the column number: of the seed row Wind,7,1,x,y,z the 'DBtr'
    // column gets 7 and the 'DBu2' column z.
    const UInt32 columns[] = {'DBdi', 'DBtr', 'DBin', 'DBu1', 'IGNR', 'DBu2'};
    for (UInt32 i = 0; i < 6; i++)
        importer.setColumnMetadataID(i, columns[i]);
    CDMetadataImportFixtures::SFinishListener listener;
    importer.setEventHandler(&listener);
    importer.start();
    // One step a row: a table of n bytes has fewer than n + 2 rows.
    for (size_t pass = 0; (pass < size + 4) && !listener.mIsFinished; pass++)
        loop.get().runOnePass();
    EXPECT_TRUE(listener.mIsFinished);

    // libFuzzer expects 0 from an ordinary input.
    return 0;
}

TEST(CCDMetadataImporterFuzzTests, SeededMutationsOfTables)
{
    STemporaryFolder folder;
    sFuzzFolder = &folder.mPath;
    // The first literal is split after \xBF because the C and D of CD would otherwise be read as
    // more hex digits.
    std::string seeds[] = {
        "\xEF\xBB\xBF" "CD\tTrack\tIndex\tCategory\nOcean\t3\t\tWaves\n../x\t1\t1\t\"a\tb\"\nOcean\t259\t1\tbad\n",
        "Ocean,3,,\"Gulls, far\"\nCaf\xE9,4,2,\"say \"\"hi\"\"\"\nRain\t5\n\"\"\"\"\nWind,7,1,x,y,z\n",
    };
    const char interesting[] = {'\t', ',', '"', '\n', '\r', '\0', '/', '.', '\\', '9', (char) 0xFF, (char) 0xFE,
                                (char) 0xE2};
    // A fixed seed gives the same 200 inputs on each run, so a failing round can be repeated.
    std::mt19937 random(39);
    for (int round = 0; round < 200; round++) {
        std::string bytes = seeds[round % 2];
        int edits = 1 + (int) (random() % 12);
        for (int i = 0; i < edits; i++) {
            // Edits overwrite or insert and never remove, so the size stays above zero for this
            // remainder.
            size_t at = random() % bytes.size();
            if ((random() % 2) == 0)
                bytes[at] = (char) random();
            else
                bytes.insert(at, 1, interesting[random() % sizeof(interesting)]);
        }
        // Cutting comes after the edits, as it may leave no bytes at all; the entry then still
        // allows four passes.
        if ((random() % 5) == 0)
            bytes.resize(random() % bytes.size());
        LLVMFuzzerTestOneInput((const uint8_t*) bytes.data(), bytes.size());
    }
    sFuzzFolder = nullptr;
}
