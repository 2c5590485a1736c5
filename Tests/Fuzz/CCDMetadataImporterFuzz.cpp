// Any bytes as a CD metadata table: every run ends, and nothing is read or written out of bounds.

#include "CCDMetadataImporter.h"

#include "CDatabase.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CQFMetadataRegistry.h"
#include "../Media Processors/CDMetadataImportFixtures.h"
#include "FuzzHarness.h"
#include "../Media Processors/ImportFixtures.h"

#include <filesystem>
#include <string>

using namespace ImportFixtures;

namespace {

// Each input is written to table.txt and imported into a library made anew, with the main loop
// stepped by hand until the listener hears the end. sFuzzFolder hands the test's folder to a
// callback that takes only bytes and a size, so it is set before the family runs and cleared
// before the folder goes.
std::string* sFuzzFolder = nullptr;

void sImportTable(const uint8_t* data, size_t size)
{
    std::string libraryPath = *sFuzzFolder + "/Library";
    std::filesystem::remove_all(libraryPath);
    std::filesystem::create_directory(libraryPath);
    sWrite(*sFuzzFolder + "/table.txt", std::string((const char*) data, size));

    // Declared first, so the loop is destroyed last, after the importer, library and table.
    SMainLoop loop;
    CFileX table(sFolder(*sFuzzFolder), CString("table.txt"), 0);
    std::unique_ptr<CMediaAssetLibrary> library = sMakeLibrary(libraryPath);
    CMediaAssetArray newAssets;
    CCDMetadataImporter importer(&table, library.get(), CDatabase::getMetadataRegistry(), &newAssets);
    const UInt32 columns[] = {'DBdi', 'DBtr', 'DBin', 'DBu1', 'IGNR', 'DBu2'};
    for (UInt32 i = 0; i < 6; i++)
        importer.setColumnMetadataID(i, columns[i]);
    CDMetadataImportFixtures::SFinishListener listener;
    importer.setEventHandler(&listener);
    importer.start();
    // One step a row: a table of n bytes has fewer than n + 2 rows.
    for (size_t pass = 0; (pass < size + 4) && !listener.mIsFinished; pass++)
        loop.get().runOnePass();
    // A run that stalls leaves the flag unset when the passes are used up, so it fails here
    // instead of hanging the test.
    EXPECT_TRUE(listener.mIsFinished);
}

} // namespace

TEST(Fuzz, CDMetadataTables)
{
    STemporaryFolder folder;
    sFuzzFolder = &folder.mPath;
    // Track 259 is 256 + 3: cut to one byte it would pass for the first row's track 3.
    sRunFuzzFamily({"CDMetadataTables", sImportTable,
                    {"\xEF\xBB\xBF" "CD\tTrack\tIndex\tCategory\nOcean\t3\t\tWaves\n../x\t1\t1\t\"a\tb\"\n"
                     "Ocean\t259\t1\tbad\n",
                     "Ocean,3,,\"Gulls, far\"\nCaf\xE9,4,2,\"say \"\"hi\"\"\"\"\nRain\t5\n\"\"\"\"\nWind,7,1,x,y,z\n"},
                    200, "\t,\"\n\r/.\\9\xE2"});
    sFuzzFolder = nullptr;
}
