// The table importer's fuzz entry, in a program of its own. Under libFuzzer it runs alone; here a seeded mutation
// loop drives it, since GCC has no libFuzzer.

#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CMetadataImporter.h"
#include "CQFMetadataRegistry.h"
#include "CStringMetadataItem.h"
#include "CTableRowReader.h"
#include "../Media Processors/ImportFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace ImportFixtures;

namespace {

constexpr UInt32 kCategory = 'TsCt';

// The import loop polls this between steps. The flag latches: once the end event has come, later
// events of other kinds leave it true.
struct SEndWatch : CEventHandler {
    SError handleEvent(const CEvent& event) override
    {
        mHasEnded = mHasEnded || (event.getKind() == CMetadataImporter::kImportEndedKind);
        return kNoError;
    }

    bool mHasEnded = false;
};

struct SFuzzStage {
    SFuzzStage() : mLibrary(sMakeLibrary(mFolder.make("SFX"), "SFX"))
    {
        mRegistry.registerFamily('Test', CString("Test"), 1);
        mRegistry.registerItem('Test', CStringMetadataItem(kCategory, CString("Category"), CString("Test Category"),
                CMetadataItem::kMetadataItemFlagEditable));
        // Both assets carry the same disc name, track and index, so only the filename tells them
        // apart: the keys "Ocean", 3, 1 fit both.
        for (const char* name : {"kick.wav", "door.wav"}) {
            auto* mediaAsset = new CMediaAsset(mLibrary.get());
            auto* info = new CFileMediaInfo(nullptr);
            info->setFilename(CString(name));
            mediaAsset->addFileMediaInfo(info);
            mediaAsset->setString('DBdi', CString("Ocean"));
            mediaAsset->setUInt16('DBtr', 3);
            mediaAsset->setUInt16('DBin', 1);
        }
        mLibraries.add(mLibrary.get());
    }

    // The length is passed explicitly, so zero bytes inside the input reach the file instead of
    // ending it.
    CFileX write(const uint8_t* data, size_t size)
    {
        sWrite(mFolder.mPath + "/table.txt", std::string((const char*) data, size));
        return CFileX(sFolder(mFolder.mPath), CString("table.txt"), 0);
    }
    // Every row, as a run reads them; bounded, since each row is a step.
    void import(const CFileX& table, UInt32 identification, const std::vector<UInt32>& columns)
    {
        // The importer is given pointers to these two, so they are declared before it: locals are
        // destroyed in reverse order, and both outlive it.
        CMediaAssetArray matched;
        SEndWatch watch;
        CMetadataImporter importer(&mRegistry, &watch, &matched);
        importer.setMediaAssetLibraries(mLibraries);
        importer.setIncludeChildLibraries(CMetadataImporter::kLibraryModeTreePathBelow);
        importer.setMediaAssetIdentification(identification);
        importer.setSourceFile(table, CTableRowReader::kFileTypeDetect);
        // A position in the list is a column of the table: in the import by filename, column 2
        // goes to the test category.
        for (UInt32 column = 0; column < columns.size(); column++)
            importer.setColumnMetadataID(column, columns[column]);
        // A table that needs more than 4096 steps leaves the loop with its import still unended.
        for (int step = 0; (step < 4096) && !watch.mHasEnded; step++)
            importer.doWork();
    }

    // Must stay ahead of mLibrary: members are initialised in declaration order, and the library
    // is made in a folder inside this one.
    STemporaryFolder mFolder;
    CQFMetadataRegistry mRegistry;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetLibrary::Libraries mLibraries;
};

// The test's stage; libFuzzer's runs make one of their own.
SFuzzStage* sStage = nullptr;

} // namespace

// Any bytes must be read as rows and imported without reading out of bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The stage is kept between inputs, so whatever one import changes in the assets is still
    // there for the next.
    if (sStage == nullptr)
        sStage = new SFuzzStage;
    CFileX table = sStage->write(data, size);
    // Each pass forces one file type on the same bytes, whatever they look like; the imports below
    // leave the type to detection.
    for (UInt32 fileType : {0U, 1U, 2U}) {
        if (table.open(CFileX::kOpenModeRead) != kNoError)
            return 0;
        CTableRowReader reader(table, makeError('Test', 2));
        SError error = kNoError;
        for (int row = 0; (row < 4096) && (error == kNoError); row++) {
            TArray<CString> fields = reader.readRow(fileType, error);
            // The result is dropped: the point is to run the number parser over text of any kind.
            for (const CString& field : fields)
                CTableRowReader::getUInt16(field);
        }
        table.close();
    }
    sStage->import(table, CMetadataImporter::kIdentificationFilename,
            {CMetadataImporter::kLibraryColumn, CMetadataImporter::kFilenameColumn, kCategory});
    // The same table again, now matched by disc, track and index, in the column order of the
    // second seed.
    sStage->import(table, CMetadataImporter::kIdentificationCDTrackColumns, {'DBdi', 'DBtr', 'DBin', kCategory});
    return 0;
}

TEST(MetadataImporterFuzz, SeededMutationsOfTables)
{
    std::string seeds[] = {
        "\xEF\xBB\xBF" "Library,Filename,Category\n,kick.wav,Drums\n\"\",\"door.wav\",\"Doors \"\"old\"\"\"\n",
        "CD Name\tTrack\tIndex\tCategory\r\nOcean\t3\t1\tWaves\r\nOcean\t259\t\t\n\"\"\"\"\n",
        "Caf\xE9\t\xE2\x82\xAC\xE2\x82\xAC,\"a\nb\",c\n\n\n",
    };
    SFuzzStage stage;
    sStage = &stage;
    // A fixed seed gives the same 300 inputs on every run, so a failing round can be repeated.
    std::mt19937 random(39);
    for (int round = 0; round < 300; round++) {
        std::string bytes = seeds[round % 3];
        int changes = 1 + (int) (random() % 8);
        for (int i = 0; i < changes; i++) {
            size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0: bytes[at] = (char) random(); break;
                // The literal holds eight characters and its terminator, so indexes 7 and 8 both
                // insert a zero byte.
                case 1: bytes.insert(at, 1, "\",\t\n\r\xEF\xFF\0"[random() % 9]); break;
                case 2: bytes.erase(at, 1); break;
                // Repeats up to 63 bytes from the start of the table, which can put a header or
                // byte order mark in mid-file.
                default: bytes.insert(at, bytes.substr(0, random() % 64)); break;
            }
            // Erasing can remove the last byte, and the next change would then take a remainder by
            // zero.
            if (bytes.empty())
                bytes = "x";
        }
        LLVMFuzzerTestOneInput((const uint8_t*) bytes.data(), bytes.size());
    }
    // The stage is a local of this test, so the pointer must not outlive it.
    sStage = nullptr;
}
