// Any bytes as a table of the metadata importer: read as rows in every file type and imported by filename and by
// CD track, without reading out of bounds.

#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CMetadataImporter.h"
#include "CQFMetadataRegistry.h"
#include "CStringMetadataItem.h"
#include "CTableRowReader.h"
#include "FuzzHarness.h"
#include "../Media Processors/ImportFixtures.h"

using namespace ImportFixtures;

namespace {

// Each table is first read row by row under three file types, then imported twice, matched once by
// filename and once by CD track. One stage, holding a library of two assets, serves all inputs of
// the test, so what an import writes to the assets stays for later tables. The importer is stepped
// directly through doWork, without a main loop, until SEndWatch sees the end event or the steps
// run out.
constexpr UInt32 kCategory = 'TsCt';

struct SEndWatch : CEventHandler {
    SError handleEvent(const CEvent& event) override
    {
        // Once set, the flag stays set, whatever events come after the end.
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
        // Both assets get the same disc, track and index, so the seed row Ocean, 3, 1 fits two of
        // them, while kick.wav fits one.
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

    CFileX write(const uint8_t* data, size_t size)
    {
        // Each input replaces the one before under the same name.
        sWrite(mFolder.mPath + "/table.txt", std::string((const char*) data, size));
        return CFileX(sFolder(mFolder.mPath), CString("table.txt"), 0);
    }
    // Every row, as a run reads them; bounded, since each row is a step.
    void import(const CFileX& table, UInt32 identification, const std::vector<UInt32>& columns)
    {
        CMediaAssetArray matched;
        SEndWatch watch;
        CMetadataImporter importer(&mRegistry, &watch, &matched);
        importer.setMediaAssetLibraries(mLibraries);
        importer.setIncludeChildLibraries(CMetadataImporter::kLibraryModeTreePathBelow);
        importer.setMediaAssetIdentification(identification);
        // The type is left to detection here, whereas the direct reads in sImportTable force one.
        importer.setSourceFile(table, CTableRowReader::kFileTypeDetect);
        for (UInt32 column = 0; column < columns.size(); column++)
            importer.setColumnMetadataID(column, columns[column]);
        // Using up the steps is no failure: nothing checks the flag afterwards.
        for (int step = 0; (step < 4096) && !watch.mHasEnded; step++)
            importer.doWork();
    }

    // Declared before mLibrary, whose initializer makes its folder in here; in turn the library is
    // destroyed before the folder.
    STemporaryFolder mFolder;
    CQFMetadataRegistry mRegistry;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetLibrary::Libraries mLibraries;
};

// The test's stage.
SFuzzStage* sStage = nullptr;

void sImportTable(const uint8_t* data, size_t size)
{
    CFileX table = sStage->write(data, size);
    for (UInt32 fileType : {0U, 1U, 2U}) {
        // Opening anew for each type starts again at the first row. A failure here skips the
        // imports as well.
        if (table.open(CFileX::kOpenModeRead) != kNoError)
            return;
        CTableRowReader reader(table, makeError('Test', 2));
        SError error = kNoError;
        for (int row = 0; (row < 4096) && (error == kNoError); row++) {
            TArray<CString> fields = reader.readRow(fileType, error);
            // The number is thrown away; the call only has to cope with whatever text a field
            // holds.
            for (const CString& field : fields)
                CTableRowReader::getUInt16(field);
        }
        table.close();
    }
    // The columns follow the first seed's header: in its row ,kick.wav,Drums the library is empty,
    // the filename kick.wav and the category Drums.
    sStage->import(table, CMetadataImporter::kIdentificationFilename,
            {CMetadataImporter::kLibraryColumn, CMetadataImporter::kFilenameColumn, kCategory});
    // The same table again, now laid out as the second seed is, so every input also meets a
    // mapping that was not meant for it.
    sStage->import(table, CMetadataImporter::kIdentificationCDTrackColumns, {'DBdi', 'DBtr', 'DBin', kCategory});
}

} // namespace

TEST(Fuzz, MetadataTables)
{
    SFuzzStage stage;
    sStage = &stage;
    sRunFuzzFamily({"MetadataTables", sImportTable,
                    {"\xEF\xBB\xBF" "Library,Filename,Category\n,kick.wav,Drums\n"
                     "\"\",\"door.wav\",\"Doors \"\"old\"\"\"\n",
                     "CD Name\tTrack\tIndex\tCategory\r\nOcean\t3\t1\tWaves\r\nOcean\t259\t\t\n\"\"\"\"\n",
                     "Caf\xE9\t\xE2\x82\xAC\xE2\x82\xAC,\"a\nb\",c\n\n\n"},
                    300, "\",\t\n\r\xEF"});
    // Cleared while the stage still exists, so the pointer never outlives it.
    sStage = nullptr;
}
