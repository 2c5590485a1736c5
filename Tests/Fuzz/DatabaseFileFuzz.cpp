// Any bytes as the database file in memory: the read thread's body loads what it can or refuses the bytes,
// without harm, and the database is emptied again after each input.

#include "../Media Info/AssetCollectionFixtures.h"
#include "CData.h"
#include "CDatabase.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaAssetLibrary.h"
#include "CReadArchive.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

void sEmptyDatabase()
{
    CDatabase::removeAllMediaAssetSets();
    CDatabase::removeAllMediaAssetLibraries();
    CDatabase::getSourceInfos().removeAll();
}

void sReadDatabase(const uint8_t* data, size_t size)
{
    CData bytes(data, (UInt32) size);
    CReadArchive archive(bytes);
    CDatabase::readDatabase(archive, CString("fuzz"), false);
    sEmptyDatabase();
}

// A database of a library with assets and values, and a set of them, as its writer saves it.
std::string sSavedDatabase(const SFuzzSeedFolder& seeds)
{
    CFolderX folder = AssetCollectionFixtures::sNewFolder("Fuzz Library");
    CMediaAssetLibrary* library =
            CDatabase::addMediaAssetLibrary(AssetCollectionFixtures::sLibraryForm("Effects", folder.getPath()), 0);
    for (UInt32 number = 0; number < 3; number++)
        new CMediaAsset(library, AssetCollectionFixtures::sAssetForm(number, "door.wav"), 0);
    CDatabase::createMediaAssetSet(CString("Set"), nullptr, library->getMediaAssets());
    CFileX file(ImportFixtures::sFolder(seeds.mFolder.mPath), CString("database"), 0);
    SError error = CDatabase::writeDatabase(file, false);
    sEmptyDatabase();
    std::ifstream stream(seeds.path("database"), std::ios::binary);
    return (error == kNoError) ? std::string(std::istreambuf_iterator<char>(stream), {}) : std::string();
}

} // namespace

TEST(Fuzz, DatabaseFile)
{
    // The program registers the shared items at start-up; the stored sets' criteria need them.
    static bool sIsRegistered = (sRegisterMediaInfoFamilies(), true);
    (void) sIsRegistered;
    SFuzzSeedFolder seeds;
    sRunFuzzFamily({"DatabaseFile", sReadDatabase, SFuzzSeedFolder::sMade({sSavedDatabase(seeds)}), 500});
}
