// Any bytes as a convert or a search session document: each reader opens what it can and refuses the rest without
// harm, and what it opened saves again.

#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "../Media Info/AssetCollectionFixtures.h"
#include "../Media Processors/ImportFixtures.h"
#include "CAudioConvertSession.h"
#include "CData.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetRecentSearch.h"
#include "CSearchSession.h"
#include "FuzzHarness.h"
#include "STemporaryFolder.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Shared surroundings for the sessions under test: a temporary folder, one document path in it
// that is written over again and again, and a database library of three assets for the search
// session to hold. Members are built in declaration order, so mFolder has to stand before
// mDocument, whose initializer reads mFolder.mPath.
struct SSessionFuzzStage {
    SSessionFuzzStage() : mDocument(ImportFixtures::sFolder(mFolder.mPath), CString("Fuzz.session"), 0)
    {
        sStartMediaFileRegistry();
        CFolderX folder = AssetCollectionFixtures::sNewFolder("Fuzz Session Library");
        mLibrary = CDatabase::addMediaAssetLibrary(AssetCollectionFixtures::sLibraryForm("Effects", folder.getPath()), 0);
        // The pointers are not kept: the constructor ties each asset to mLibrary, whose
        // getMediaAssets later hands back all three.
        for (UInt32 number = 1; number <= 3; number++)
            new CMediaAsset(mLibrary, AssetCollectionFixtures::sAssetForm(number, "door.wav"), 0);
    }
    // Runs before the members are destroyed, so the libraries leave the database while the main
    // loop and the folder still exist.
    ~SSessionFuzzStage() { CDatabase::removeAllMediaAssetLibraries(); }

    // Gives the document's current bytes, read in binary so that nothing is translated. A file
    // that cannot be opened gives an empty string.
    std::string load() const
    {
        std::ifstream stream(mFolder.mPath + "/Fuzz.session", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    ImportFixtures::SMainLoop mLoop;
    STemporaryFolder mFolder;
    CFileX mDocument;
    CMediaAssetLibrary* mLibrary = nullptr;
};

// The harness calls a plain function of bytes and size, so the stage reaches it through this
// pointer. It must be set before sSavedSessions or the readers run.
SSessionFuzzStage* sStage = nullptr;

// Writes the input over the document and opens it as T. A document that reads without error is
// saved again, which puts the session's output in place of the input.
template <typename T> void sReadAndSave(const uint8_t* data, size_t size)
{
    ImportFixtures::sWrite(sStage->mFolder.mPath + "/Fuzz.session", std::string((const char*) data, size));
    T session(sStage->mDocument);
    if (session.readFromFile() == kNoError)
        session.writeToFile();
}

void sReadBoth(const uint8_t* data, size_t size)
{
    // Each call writes the input afresh, because a successful first pass leaves a saved convert
    // session in the file, not the bytes the search reader is to see.
    sReadAndSave<CAudioConvertSession>(data, size);
    sReadAndSave<CSearchSession>(data, size);
}

// Named regions in the settings: each name is a type byte away from a value of another kind.
void sNameRegions(CMediaAssetProcessSettings& settings)
{
    settings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Intro"));
    settings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Verse"));
}

// A convert session of one library with assets, and a search session with bins and a recent search of the
// database's assets, each with a window key and named regions, as they save.
std::vector<std::string> sSavedSessions()
{
    std::vector<std::string> seeds;
    CDictionaryX window;
    window.setString(CString("windowFrame"), CString("{{0, 0}, {640, 480}}"));
    {
        CDictionaryX library = AssetCollectionFixtures::sLibraryForm("Takes", sStage->mLibrary->getFolderPath());
        library.setArray(CString("mediaAssets"), AssetCollectionFixtures::sArrayOf(
                {AssetCollectionFixtures::sAssetForm(1, "a.wav"), AssetCollectionFixtures::sAssetForm(2, "b.wav")}));
        CDictionaryX root;
        root.setArray(CString("libraries"), AssetCollectionFixtures::sArrayOf({library}));
        root.addFrom(window);
        // The dictionary built by hand goes through the reader and the writer once, so the seed is
        // the document as the session saves it.
        ImportFixtures::sWrite(sStage->mFolder.mPath + "/Fuzz.session",
                std::string((const char*) root.getBinaryPropertyListData().getBytePtr(),
                        root.getBinaryPropertyListData().getSize()));
        CAudioConvertSession session(sStage->mDocument);
        session.readFromFile();
        sNameRegions(session.getProcessSettings());
        session.writeToFile();
        seeds.push_back(sStage->load());
    }
    {
        // Keeps the convert document of the block above from lying at the path when the search
        // session is made.
        std::remove((sStage->mFolder.mPath + "/Fuzz.session").c_str());
        CSearchSession session(sStage->mDocument);
        CMediaAssetArray assets = sStage->mLibrary->getMediaAssets();
        session.addMediaAssetsToCurrentBin(assets);
        // The session already has a current bin, so this one makes the two bins the test expects.
        session.addBin(CString("Second"));
        session.addRecentSearch(CString("door"), assets);
        session.setSettings(window);
        sNameRegions(session.getProcessSettings());
        session.writeToFile();
        seeds.push_back(sStage->load());
    }
    return seeds;
}

} // namespace

TEST(Fuzz, SessionDocuments)
{
    SSessionFuzzStage stage;
    sStage = &stage;
    std::vector<std::string> seeds = sSavedSessions();
    ASSERT_EQ(seeds.size(), 2u);
    // The seeds are whole documents of their kinds.
    ImportFixtures::sWrite(stage.mFolder.mPath + "/Fuzz.session", seeds[0]);
    CAudioConvertSession convert(stage.mDocument);
    ASSERT_EQ(convert.readFromFile(), kNoError);
    // These are a.wav and b.wav from the document, not the three assets of the stage's library.
    EXPECT_EQ(convert.getMediaAssets().getCount(), 2u);
    ImportFixtures::sWrite(stage.mFolder.mPath + "/Fuzz.session", seeds[1]);
    CSearchSession search(stage.mDocument);
    ASSERT_EQ(search.readFromFile(), kNoError);
    EXPECT_EQ(search.getBinCount(), 2u);
    EXPECT_EQ(search.getRecentSearchAtIndex(0)->getMediaAssetCount(), 3u);
    sRunFuzzFamily({"SessionDocuments", sReadBoth, seeds, 500});
    sStage = nullptr;
}
