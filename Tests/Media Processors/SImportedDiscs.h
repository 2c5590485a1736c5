// The tracks of two discs, "Ocean Recordings" (disc A) and "Birds", imported into the database from a table as
// the user does it: the unripped CD assets are the database's, each disc's folder is made inside the library's.

#pragma once

#include "CDatabase.h"
#include "CDMetadataImportFixtures.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CPreferences.h"
#include "SJobHarness.h"
#include "STemporaryFolder.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The test's main loop is its own.
struct SImportedDiscs {
    // CD name, track, index and 'DBu1' per line.
    static constexpr const char* kFieldTrips = "Ocean Recordings\t1\t1\tSurf\nOcean Recordings\t2\t1\tGulls\n"
                                               "Ocean Recordings\t3\t1\tStorm\nBirds\t1\t1\tLarks\nBirds\t2\t\tOwls\n";

    explicit SImportedDiscs(const std::string& rows = kFieldTrips)
    {
        sStartMediaFileRegistry();
        CDatabase::removeAllMediaAssetLibraries();
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
        CDMetadataImportFixtures::SCDScript::sInstall(mStage);
        CDMetadataImportFixtures::SCDScript::sGet().mFolder = CFolderX(CURLCFImplementation(
                CString(mFolder.make("Sounds").c_str()), true, 0));
        CDMetadataImportFixtures::SCDScript::sGet().mNameAnswers = {SDatabaseInterface::kLibraryNameNew};
        std::ofstream(mFolder.mPath + "/Field Trips.txt", std::ios::binary) << rows;
        CFileX table(CFolderX(CURLCFImplementation(CString(mFolder.mPath.c_str()), true, 0)),
                     CString("Field Trips.txt"), 0);
        mImported = CDatabase::importCDMetadataFile(table);
    }
    ~SImportedDiscs()
    {
        CDatabase::removeAllMediaAssetLibraries();
        SDatabaseInterface::sGet() = SDatabaseInterface();
        CPreferences::remove(CDatabase::kAnalyzeInBackgroundPref);
    }
    std::string discPath(const std::string& disc, const std::string& name = "") const
    {
        return mFolder.mPath + "/Sounds/" + disc + (name.empty() ? "" : "/" + name);
    }
    std::vector<std::string> names(const std::string& disc) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(discPath(disc)))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // The unripped assets of the disc that the database still lists.
    std::vector<std::string> unripped() const
    {
        std::vector<std::string> keys;
        for (CMediaAsset* asset : CDatabase::getMediaAssets())
            keys.push_back(JobHarness::sText(asset->getString('DBdt')));
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // A ripped asset's update wakes the database's analyzer, which lives as long as the program: made before the
    // test's loop, it waits on the program's own and not on one that ends with the test.
    bool mHasAnalyzer = (CDatabase::getBackgroundAnalyzer() != nullptr);
    JobHarness::SJobStage mStage;
    STemporaryFolder mFolder;
    bool mImported = false;
};

