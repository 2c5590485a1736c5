/*
 * Checks how a set of media assets is built from a stored dictionary, written back, copied,
 * searched by path and rearranged as a tree. Most cases build a form with sSetForm, add or remove
 * keys, construct a set from it, and compare the getters or the form that sFormOf writes. The
 * fixture supplies one library with three assets, which several sets may hold at once. Change
 * tracking runs through the cases: a modified flag is cleared just before a step whose effect on
 * it is checked.
 */
#include "CMediaAssetSet.h"

#include "AssetCollectionFixtures.h"
#include "CArray.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItemInclusionSettings.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <memory>

using namespace AssetCollectionFixtures;

namespace {

const CString kChildSets("childSets");
const CString kSmartItemSet("smartItemSet");
const CString kUniqueID("uniqueID");

// The ID is derived from the name, so "Kept" gets "id-Kept" and a test can tell a stored ID from a
// generated one. A form without children has no childSets key at all, rather than an empty array.
CDictionaryX sSetForm(const std::string& name, std::initializer_list<CDictionaryX> children = {})
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), sText(name));
    dictionary.setString(kUniqueID, sText("id-" + name));
    if (children.size() > 0)
        dictionary.setArray(kChildSets, sArrayOf(children));
    return dictionary;
}

CDictionaryX sCriterion(UInt32 itemID, UInt32 operation, const char* value)
{
    CDictionaryX dictionary;
    dictionary.setUInt32(CString("itemID"), itemID);
    dictionary.setUInt32(CString("operation"), operation);
    dictionary.setString(CString("value"), CString(value));
    return dictionary;
}

// Each asset joins mLibrary through its constructor, so the raw pointers in mAssets are borrowed
// and the fixture must not delete them. mLibraries exists for resolving references, which takes a
// list of libraries to search.
class CMediaAssetSetTests : public testing::Test {
protected:
    CMediaAssetSetTests() : mLibrary(nullptr, sLibraryForm("Foley", CString("/nonexistent/Foley")), 0)
    {
        mLibraries.add(&mLibrary);
        for (int i = 0; i < 3; i++)
            mAssets.push_back(new CMediaAsset(&mLibrary));
    }

    CMediaAssetLibrary mLibrary;
    CMediaAssetLibrary::Libraries mLibraries;
    std::vector<CMediaAsset*> mAssets;
};

} // namespace

TEST_F(CMediaAssetSetTests, AMissingIDIsMadeAndMarksTheSet)
{
    CMediaAssetSet kept(nullptr, false, sSetForm("Kept"));
    EXPECT_EQ(kept.getUniqueID(), CString("id-Kept"));
    EXPECT_FALSE(kept.isModified());

    CDictionaryX form = sSetForm("New");
    // Without a stored ID the set makes one and starts out modified, because its state now differs
    // from the form it was read from.
    form.removeKey(kUniqueID);
    CMediaAssetSet made(nullptr, false, form);
    EXPECT_EQ(made.getUniqueID().getLength(), 36u);
    EXPECT_TRUE(made.isModified());
}

TEST_F(CMediaAssetSetTests, AnEmptySmartItemSetGivesARegularSetUnlessSmartIsAsked)
{
    CDictionaryX form = sSetForm("Loops");
    // An empty criteria dictionary counts as none when the second argument is false. The set is
    // then regular, leaves the key out when written, and returns the shared default settings
    // object itself, hence the comparison of addresses.
    form.setDictionary(kSmartItemSet, CDictionaryX());
    CMediaAssetSet regular(nullptr, false, form);
    EXPECT_FALSE(regular.isSmartSet());
    EXPECT_FALSE(sFormOf(regular).containsKey(kSmartItemSet));
    EXPECT_EQ(&regular.getSmartSettings(), &sGetDefaultMetadataItemInclusionSettings());

    // The same form with true gives a smart set, whose empty criteria are filled with method 0 and
    // a single 'FlNm' item.
    CMediaAssetSet smart(nullptr, true, form);
    ASSERT_TRUE(smart.isSmartSet());
    EXPECT_EQ(smart.getSmartSettings().getMethod(), 0);
    ASSERT_EQ(smart.getSmartSettings().getMetadataItemInfos().getCount(), 1u);
    EXPECT_EQ(smart.getSmartSettings().getMetadataItemInfos().getDictionaryAtIndex(0).getUInt32(CString("itemID"), 0),
            (UInt32) 'FlNm');
}

TEST_F(CMediaAssetSetTests, OlderCriteriaAreWrittenWithTheCurrentKeys)
{
    // The form uses selectionMethod and itemArray. The set reads both, yet writes them only as
    // metadataItemInclusionMethod and metadataItemInfos. Criteria with content also make the set
    // smart although the constructor is passed false.
    CDictionaryX criteria;
    criteria.setUInt8(CString("selectionMethod"), 1);
    criteria.setArray(CString("itemArray"), sArrayOf({sCriterion('FlNm', 2, "door"), sCriterion('DBtr', 0, "3")}));
    CDictionaryX form = sSetForm("Doors");
    form.setDictionary(kSmartItemSet, criteria);
    CMediaAssetSet set(nullptr, false, form);
    ASSERT_TRUE(set.isSmartSet());
    EXPECT_EQ(set.getSmartSettings().getMethod(), 1);

    CDictionaryX written = sFormOf(set).getDictionary(kSmartItemSet);
    EXPECT_EQ(written.getUInt8(CString("metadataItemInclusionMethod"), 0), 1);
    EXPECT_EQ(written.getArray(CString("metadataItemInfos")).getCount(), 2u);
    EXPECT_FALSE(written.containsKey(CString("selectionMethod")));
    EXPECT_FALSE(written.containsKey(CString("itemArray")));
}

TEST_F(CMediaAssetSetTests, UnresolvableReferencesAreDropped)
{
    CDictionaryX form = sSetForm("Picks");
    CDictionaryX gone = mAssets[1]->getMediaAssetReference();
    // The library holds only three assets, so object ID 99 matches none of them. The bad reference
    // sits in the middle to show that the later one still resolves and moves up to index 1.
    gone.setUInt64(CString("objectID"), 99);
    form.setArray(CString("mediaAssets"), sArrayOf({mAssets[0]->getMediaAssetReference(), gone,
            mAssets[2]->getMediaAssetReference()}));
    CMediaAssetSet set(nullptr, false, form, CMediaAssetLibrary::sResolveMediaAssetReference, &mLibraries);
    ASSERT_EQ(set.getMediaAssetCount(), 2u);
    EXPECT_EQ(set.getMediaAssets()[1], mAssets[2]);
    EXPECT_EQ(sFormOf(set).getArray(CString("mediaAssets")).getCount(), 2u);
}

TEST_F(CMediaAssetSetTests, PathsByBackslashOrTab)
{
    CMediaAssetSet::Sets sets;
    CMediaAssetSet other(nullptr, false, sSetForm("Other"));
    CMediaAssetSet music(nullptr, false, sSetForm("Music", {sSetForm("Drums"), sSetForm("Bass")}));
    // The set that does not match comes first, so the search has to go on past it to reach Music.
    sets.add(&other).add(&music);
    CMediaAssetSet* drums = music.getChildAtIndex(0);
    EXPECT_EQ(drums->getParent(), &music);
    EXPECT_EQ(CMediaAssetSet::findSetByPath(CString("Music\\Drums"), sets), drums);
    EXPECT_EQ(CMediaAssetSet::findSetByPath(CString("Music\tDrums"), sets), drums);
    EXPECT_EQ(CMediaAssetSet::findSetByPath(CString("Music"), sets), &music);
    // A path that matches only in part gives null, not the deepest set reached. Music exists here,
    // but has no child named Keys.
    EXPECT_EQ(CMediaAssetSet::findSetByPath(CString("Music\\Keys"), sets), nullptr);
    EXPECT_EQ(CMediaAssetSet::findSetByPath(CString("Keys"), sets), nullptr);
    // Two children have indexes 0 and 1, so 2 is the first index out of range and takes the fatal
    // path instead of returning null.
    EXPECT_FATAL_IN(music.getChildAtIndex(2), "getChildAtIndex");
}

TEST_F(CMediaAssetSetTests, ACopyOfASmartSetHasNewIDsAndCopiedChildren)
{
    CDictionaryX criteria;
    criteria.setUInt8(CString("metadataItemInclusionMethod"), 1);
    criteria.setArray(CString("metadataItemInfos"), sArrayOf({sCriterion('FlNm', 2, "loop")}));
    CDictionaryX form = sSetForm("Loops", {sSetForm("Short"), sSetForm("Long")});
    form.setDictionary(kSmartItemSet, criteria);
    CMediaAssetSet loops(nullptr, false, form);
    loops.addMediaAsset(mAssets[0]);
    loops.setString('DBde', CString("Mine"));

    // Only the name comes from the argument. Criteria, assets and values are taken from the
    // source, while the copy and its children get IDs of their own.
    CMediaAssetSet copy(loops, CString("Loops copy"));
    EXPECT_TRUE(copy.isSmartSet());
    EXPECT_EQ(copy.getSmartSettings().getMethod(), 1);
    EXPECT_EQ(copy.getSmartSettings().getMetadataItemInfos().getCount(), 1u);
    EXPECT_NE(copy.getUniqueID(), loops.getUniqueID());
    EXPECT_EQ(copy.getName(), CString("Loops copy"));
    ASSERT_EQ(copy.getChildCount(), 2u);
    EXPECT_EQ(copy.getChildAtIndex(0)->getName(), CString("Short"));
    EXPECT_NE(copy.getChildAtIndex(0)->getUniqueID(), CString("id-Short"));
    EXPECT_EQ(copy.getChildAtIndex(1)->getParent(), &copy);
    EXPECT_TRUE(copy.containsMediaAsset(mAssets[0]));
    EXPECT_EQ(copy.getString('DBde'), CString("Mine"));
    EXPECT_TRUE(copy.isModified());
    // The source still has both children, so they were duplicated and not moved to the copy.
    EXPECT_EQ(loops.getChildCount(), 2u);
}

TEST_F(CMediaAssetSetTests, TreesMarkAncestorsAndDeleteTheirChildren)
{
    CMediaAssetSet music(nullptr, false, sSetForm("Music", {sSetForm("Drums", {sSetForm("Kicks")})}));
    CMediaAssetSet* drums = music.getChildAtIndex(0);
    CMediaAssetSet* kicks = drums->getChildAtIndex(0);
    EXPECT_FALSE(music.isModified());
    kicks->setName(CString("Kick drums"));
    EXPECT_TRUE(music.isModified());

    CMediaAssetSet other(nullptr, false, sSetForm("Other"));
    // Cleared after the rename, so that the next check can only succeed through the move.
    music.setModified(false);
    // Changing the parent takes the set out of its old parent's children and adds it to the new
    // one. The subtree moves along: kicks stays under drums.
    drums->setParent(&other);
    EXPECT_TRUE(music.isModified());
    EXPECT_EQ(music.getChildCount(), 0u);
    EXPECT_EQ(other.getChildAtIndex(0), drums);
    EXPECT_EQ(drums->getChildAtIndex(0), kicks);

    other.setModified(false);
    // Removal ends the child's life in the tree, so neither drums nor kicks is used after this
    // call.
    other.removeChildSet(drums);
    EXPECT_EQ(other.getChildCount(), 0u);
    EXPECT_TRUE(other.isModified());
}

TEST_F(CMediaAssetSetTests, AllAssetsVisitDirectChildrenOnly)
{
    CMediaAssetSet music(nullptr, false, sSetForm("Music", {sSetForm("Drums", {sSetForm("Kicks")})}));
    CMediaAssetSet* drums = music.getChildAtIndex(0);
    music.addMediaAsset(mAssets[0]);
    drums->addMediaAsset(mAssets[0]);
    drums->addMediaAsset(mAssets[1]);
    drums->getChildAtIndex(0)->addMediaAsset(mAssets[2]);

    // Music and its direct child give assets 0, 0 and 1, which is 3, or 2 with duplicates left
    // out. Kicks is a grandchild and is not visited, but the total count does include it and
    // counts duplicates: 1 + 2 + 1 = 4.
    EXPECT_EQ(music.getAllMediaAssets(false).getCount(), 3u);
    EXPECT_EQ(music.getAllMediaAssets(true).getCount(), 2u);
    EXPECT_EQ(music.getTotalMediaAssetCount(), 4u);
    EXPECT_EQ(music.getDisplayName(true, true), CString("Music (4)"));
    EXPECT_EQ(music.getDisplayName(true, false), CString("Music (1)"));

    // Asset 0 is removed from both Music and Drums, which leaves asset 1 in Drums and asset 2 in
    // Kicks.
    music.removeMediaAssetsFromTree(CMediaAssetArray(mAssets[0], false));
    EXPECT_EQ(music.getTotalMediaAssetCount(), 2u);
}
