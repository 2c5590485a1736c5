/*
 * Checks how bins and recent searches name themselves and what survives writing them to a
 * dictionary and reading them back. The written form holds references to assets, which the
 * resolver looks up in the libraries passed along with it. Each asset made here joins the library
 * given to its constructor.
 */
#include "CMediaAssetBin.h"

#include "AssetCollectionFixtures.h"
#include "CArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetRecentSearch.h"

#include <gtest/gtest.h>

using namespace AssetCollectionFixtures;

TEST(CMediaAssetBinTests, NamesCountsAndIDs)
{
    CMediaAssetLibrary library(nullptr, sLibraryForm("Foley", CString("/nonexistent/Foley")), 0);
    CMediaAssetBin keepers(CString("Keepers"));
    for (int i = 0; i < 3; i++)
        keepers.addMediaAsset(new CMediaAsset(&library));
    EXPECT_EQ(keepers.getDisplayName(true), CString("Keepers (3)"));
    EXPECT_EQ(keepers.getDisplayName(false), CString("Keepers"));
    EXPECT_EQ(keepers.getUniqueID().getLength(), 36u);

    keepers.setModified(false);
    // A bin's comment does not count as a change, so the flag cleared just before must stay clear.
    keepers.setComment(CString("Best takes"));
    EXPECT_FALSE(keepers.isModified());

    CMediaAssetLibrary::Libraries libraries;
    libraries.add(&library);
    CDictionaryX form = sFormOf(keepers);
    // A form without an ID is read as a bin with an empty one. Writing that bin stores the empty
    // text under the key: with the key absent, getString() would return the default "x".
    form.removeKey(CString("uniqueID"));
    CMediaAssetBin read(form, CMediaAssetLibrary::sResolveMediaAssetReference, &libraries);
    EXPECT_EQ(read.getMediaAssetCount(), 3u);
    EXPECT_EQ(read.getComment(), CString("Best takes"));
    EXPECT_EQ(read.getName(), CString("Keepers"));
    CDictionaryX written = sFormOf(read);
    EXPECT_TRUE(written.containsKey(CString("uniqueID")));
    EXPECT_EQ(written.getString(CString("uniqueID"), CString("x")), CString());
}

TEST(CMediaAssetRecentSearchTests, ReferencesThatNoLongerResolveAreDropped)
{
    CMediaAssetLibrary::Libraries libraries;
    CDictionaryX form;
    {
        // The library is gone after this block and never enters the list, so the reference finds
        // nothing. The count drops from 1 to 0, while search text and comment remain.
        CMediaAssetLibrary library(nullptr, sLibraryForm("Foley", CString("/nonexistent/Foley")), 0);
        CMediaAssetRecentSearch search(CString("door slam"));
        search.addMediaAsset(new CMediaAsset(&library));
        search.setComment(CString("Scene 4"));
        form = sFormOf(search);
        EXPECT_EQ(search.getDisplayName(true), CString("door slam (1)"));
    }
    CMediaAssetRecentSearch read(form, CMediaAssetLibrary::sResolveMediaAssetReference, &libraries);
    EXPECT_EQ(read.getSearchString(), CString("door slam"));
    EXPECT_EQ(read.getComment(), CString("Scene 4"));
    EXPECT_EQ(read.getDisplayName(true), CString("door slam (0)"));
    EXPECT_EQ(read.getDisplayName(false), CString("door slam"));
}
