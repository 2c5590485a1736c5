/*
 * Builds libraries from dictionaries and checks the resulting tree: paths, folders, asset numbers,
 * merging, references and the modified flag. The form helpers describe libraries and assets, and
 * the constructor turns nested forms into child libraries. Many tests give a path that does not
 * exist, so that no disk content matters; those about folders create real ones. Numbers are
 * counted per library, while changes are reported up to the top. Where errors matter, an
 * SLogRecorder made beforehand collects what is logged.
 */
#include "CMediaAssetLibrary.h"

#include "../Platform/Document Storage/DocumentStorageTestSupport.h"
#include "AssetCollectionFixtures.h"
#include "CArray.h"
#include "CData.h"
#include "CFileMediaInfo.h"
#include "CMediaAssetArray.h"
#include "CURLCFImplementation.h"
#include "FatalPathExpectations.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace AssetCollectionFixtures;

namespace {

const CString kChildLibraries("childLibraries");
const CString kFolderName("folderName");
const CString kMediaAssets("mediaAssets");

// A child form names just its folder and has no path, because the folder of a child is found below
// that of its parent. The asset list is left out when there is nothing to put in it.
CDictionaryX sChildForm(const std::string& name, const std::string& folderName,
        std::initializer_list<CDictionaryX> assets = {})
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), sText(name));
    dictionary.setString(kFolderName, sText(folderName));
    if (assets.size() > 0)
        dictionary.setArray(kMediaAssets, sArrayOf(assets));
    return dictionary;
}

std::vector<UInt32> sNumbers(const CMediaAssetArray& assets)
{
    std::vector<UInt32> numbers;
    for (CMediaAsset* mediaAsset : assets)
        numbers.push_back(mediaAsset->getNumber());
    return numbers;
}

} // namespace

TEST(CMediaAssetLibraryTests, TreePathsByNamesAndByFolders)
{
    // Library and folder are named differently here, so a path built from the wrong kind of name
    // shows.
    CFolderX top = sNewFolder("Drum Folder");
    CDictionaryX form = sLibraryForm("Drums", top.getPath());
    form.setArray(kChildLibraries, sArrayOf({sChildForm("Kicks", "Kicks")}));
    CMediaAssetLibrary library(nullptr, form, 0);
    ASSERT_EQ(library.getChildCount(), 1u);
    CMediaAssetLibrary* kicks = library.getChildAtIndex(0);

    // The second argument chooses library names or folder names. Without a separator given, names
    // are joined by a slash and folders by a backslash.
    EXPECT_EQ(sUTF8(kicks->getTreePath(nullptr, true, CString())), "Drums/Kicks");
    EXPECT_EQ(sUTF8(kicks->getTreePath(nullptr, false, CString())), "Drum Folder\\Kicks");
    // The first argument sets where the path begins. A library asked for the path from itself
    // still gives its own name, while a parent given as the start is left out. That is why " > "
    // does not appear in the next result.
    EXPECT_EQ(sUTF8(kicks->getTreePath(kicks, true, CString())), "Kicks");
    EXPECT_EQ(sUTF8(kicks->getTreePath(&library, true, CString(" > "))), "Kicks");
    EXPECT_EQ(kicks->getRootLibrary(), &library);
    EXPECT_EQ(kicks->getFolder(), CFolderX(top, CString("Kicks")));
    // With true, the path begins with the name of the library that is asked; with false, it begins
    // with one of its children. A tab separates the parts as well as the given slash does.
    EXPECT_EQ(library.findDescendantByNamePath(CString("Drums/Kicks"), true, CString("/")), kicks);
    EXPECT_EQ(library.findDescendantByNamePath(CString("Kicks"), false, CString("/")), kicks);
    EXPECT_EQ(library.findDescendantByNamePath(CString("Drums\tKicks"), true, CString("/")), kicks);
    EXPECT_EQ(library.findDescendantByNamePath(CString("Other/Kicks"), true, CString("/")), nullptr);
    EXPECT_EQ(library.findLibraryForFolder(CFolderX(top, CString("Kicks"))), kicks);
    // With one child, index 1 is out of range, and that is a fatal error instead of a null result.
    EXPECT_FATAL_IN(library.getChildAtIndex(1), "getChildAtIndex");
}

TEST(CMediaAssetLibraryTests, NumbersContinuePastTheHighestLoaded)
{
    CDictionaryX form = sLibraryForm("Foley", CString("/nonexistent/Foley"));
    form.setArray(kMediaAssets, sArrayOf({sAssetForm(3), sAssetForm(7)}));
    CMediaAssetLibrary library(nullptr, form, 0);
    // The next number is one above the highest loaded, 7, and the gap after 3 is not filled.
    // Taking a number does not mark the library modified.
    EXPECT_EQ(library.takeNextAssetNumber(), 8u);
    EXPECT_FALSE(library.isModified());
    EXPECT_EQ(library.getAvailability(), 0u);

    CMediaAssetLibrary empty(nullptr, CDictionaryX(), 0);
    EXPECT_EQ(empty.takeNextAssetNumber(), 1u);
}

// A large library reads its assets side by side but keeps their order, and numbers them as a read in turn does:
// an asset without a number takes the one after the highest read before it, whatever comes later.
TEST(CMediaAssetLibraryTests, ALargeLibraryKeepsTheOrderAndNumbersOfAReadInTurn)
{
    constexpr UInt32 kCount = 3000;
    CArrayX forms;
    std::vector<UInt32> expected;
    for (UInt32 i = 0, next = 1; i < kCount; i++) {
        // Unnumbered, numbered upward, and now and then far ahead or back at one taken already.
        UInt32 stored = (i % 3 == 0) ? 0 : (i % 101 == 1) ? 5000 + i : (i % 97 == 2) ? 7 : i;
        std::string filename = "Sound " + std::to_string(i) + ".wav";
        forms += sAssetForm(stored, (i % 5 == 0) ? nullptr : filename.c_str());
        // Numbers may repeat, since stored ones are kept as they are. The counter moves up alone:
        // a stored number below it has no effect.
        next = ((stored >= next) && (stored != 0)) ? stored + 1 : next;
        expected.push_back((stored == 0) ? next++ : stored);
    }
    CDictionaryX form = sLibraryForm("Foley", CString("/nonexistent/Foley"));
    form.setArray(kMediaAssets, forms);
    CMediaAssetLibrary library(nullptr, form, 0);

    CMediaAssetArray assets = library.getMediaAssets();
    ASSERT_EQ(assets.getCount(), kCount);
    EXPECT_EQ(sNumbers(assets), expected);
    for (UInt32 i = 0; i < kCount; i++) {
        // Each fifth asset has no file, whereas each third has no number, so both kinds of number
        // occur with and without a file. A named file that is not there makes an asset missing,
        // which differs from having no files.
        bool hasFile = i % 5 != 0;
        ASSERT_EQ(assets[i]->getFileMediaInfoCount(), hasFile ? 1u : 0u) << i;
        if (hasFile) {
            ASSERT_EQ(assets[i]->getFileMediaInfoAtIndex(0)->getFilename(),
                    sText("Sound " + std::to_string(i) + ".wav"));
        }
        ASSERT_EQ(assets[i]->getAvailability(), hasFile ? CMediaAsset::kAvailabilityMissing :
                CMediaAsset::kAvailabilityNoFiles) << i;
    }
    EXPECT_FALSE(library.isModified());
}

TEST(CMediaAssetLibraryTests, SlashesInFolderNamesBecomeColons)
{
    CFolderX top = sNewFolder("Drums");
    CDictionaryX form = sLibraryForm("Drums", top.getPath());
    // A slash would split the path into two folders. The name means a single one, so the slash has
    // to be replaced before the path is built.
    form.setArray(kChildLibraries, sArrayOf({sChildForm("Both", "Kicks/Snares")}));
    CMediaAssetLibrary library(nullptr, form, 0);
    EXPECT_EQ(sUTF8(library.getChildAtIndex(0)->getFolder().getName()), "Kicks:Snares");
}

// A database from elsewhere may name any folder: no library may lead out of its parent's.
TEST(CMediaAssetLibraryTests, FolderNamesThatLeaveTheParentRefuseTheirLibrariesAlone)
{
    SLogRecorder log;
    CFolderX top = sNewFolder("Drums");
    CDictionaryX kicks = sChildForm("Kicks", "Kicks", {sAssetForm(1, "Kick.wav")});
    // ".." would lead back to the folder Drums and "." to Kicks itself. Both children carry an
    // asset, so that accepting either would also show in the total count.
    kicks.setArray(kChildLibraries, sArrayOf({sChildForm("Up", "..", {sAssetForm(2, "Up.wav")}),
            sChildForm("Here", ".", {sAssetForm(3, "Here.wav")}), sChildForm("Deep", "Deep")}));
    // Four UTF-16 units with a zero in the third place. Compared as a whole, this is not "..", but
    // anything that stops at the zero would see just the two dots.
    const UInt16 withNul[] = {'.', '.', 0, 'x'};
    CDictionaryX cut;
    cut.setString(CString("name"), CString("Cut"));
    cut.setString(kFolderName, CString(withNul, 4, CString::kEncodingUTF16Native));
    CDictionaryX form = sLibraryForm("Drums", top.getPath());
    form.setArray(kChildLibraries, sArrayOf({kicks, sChildForm("Blank", ""), cut, sChildForm("Snares", "Snares")}));
    CMediaAssetLibrary library(nullptr, form, 0);

    // A refused library does not take its siblings or its parent with it: Kicks and Snares stay,
    // and so does Deep next to two refused ones.
    ASSERT_EQ(library.getChildCount(), 2u);
    CMediaAssetLibrary* kept = library.getChildAtIndex(0);
    EXPECT_EQ(sUTF8(kept->getName()), "Kicks");
    EXPECT_EQ(sUTF8(library.getChildAtIndex(1)->getName()), "Snares");
    ASSERT_EQ(kept->getChildCount(), 1u);
    EXPECT_EQ(sUTF8(kept->getChildAtIndex(0)->getName()), "Deep");
    EXPECT_EQ(kept->getChildAtIndex(0)->getFolder(), CFolderX(CFolderX(top, CString("Kicks")), CString("Deep")));
    // Kick.wav alone is counted, as the assets of Up and Here went with their libraries.
    EXPECT_EQ(library.getTotalMediaAssetCount(), 1u);
    // Each refusal is logged once, with the library's name and the path of its parent. The total
    // of 4 below rules out messages about other libraries.
    for (const char* text : {"\"Up\" in \"Drums/Kicks\"", "\"Here\" in \"Drums/Kicks\"", "\"Blank\" in \"Drums\"",
                 "\"Cut\" in \"Drums\""})
        EXPECT_EQ(SLogRecorder::countErrors(std::string("refused the library ") + text), 1u) << text;
    EXPECT_EQ(SLogRecorder::countErrors("refused the library"), 4u);
}

TEST(CMediaAssetLibraryTests, OlderAssetsAreReadAndSavedUnderTheCurrentKey)
{
    CDictionaryX form = sLibraryForm("Foley", CString("/nonexistent/Foley"));
    // "objects" is the older key. Its assets are read like those under the current key, and saving
    // moves them there.
    form.setArray(CString("objects"), sArrayOf({sAssetForm(1, "Door.wav"), sAssetForm(2, "Slam.wav")}));
    CMediaAssetLibrary library(nullptr, form, 0);
    ASSERT_EQ(library.getMediaAssetCount(), 2u);

    CDictionaryX written = sFormOf(library);
    EXPECT_FALSE(written.containsKey(CString("objects")));
    EXPECT_EQ(written.getArray(kMediaAssets).getCount(), 2u);
    EXPECT_EQ(written.getString(CString("name"), CString()), CString("Foley"));
    EXPECT_EQ(written.getString(kFolderName, CString()), CString("Foley"));
    EXPECT_EQ(written.getString(CString("locationPath"), CString()), CString("/nonexistent/Foley"));
    // Without children the key is left out, in the way an empty asset list is.
    EXPECT_FALSE(written.containsKey(kChildLibraries));
}

// Written on another computer: the path names no folder here, and is kept as it was.
TEST(CMediaAssetLibraryTests, AnHFSPathLeavesTheLibraryWithoutAFolder)
{
    CDictionaryX form = sLibraryForm("Foley", CString("Macintosh HD:Sounds:Foley"));
    form.setString(kFolderName, CString("Foley"));
    form.setArray(kChildLibraries, sArrayOf({sChildForm("Steps", "Steps", {sAssetForm(1, "Step.wav")})}));
    CMediaAssetLibrary library(nullptr, form, CMediaAssetLibrary::kModeFromDatabase);
    EXPECT_EQ(library.getAvailability(), 0u);
    // The child has no folder either, as its own would lie below its parent's. Its asset still
    // exists but is missing, because it names a file.
    EXPECT_EQ(library.getChildAtIndex(0)->getAvailability(), 0u);
    EXPECT_EQ(library.getChildAtIndex(0)->getMediaAssets()[0]->getAvailability(),
            (UInt32) CMediaAsset::kAvailabilityMissing);

    CDictionaryX written = sFormOf(library);
    EXPECT_EQ(sUTF8(written.getString(CString("locationPath"), CString())), "Macintosh HD:Sounds:Foley");
    EXPECT_EQ(sUTF8(written.getString(kFolderName, CString())), "Foley");
    // The folder path is built from stored folder names, so it works although neither library has
    // a folder.
    EXPECT_EQ(sUTF8(library.getChildAtIndex(0)->getTreePath(nullptr, false, CString())), "Foley\\Steps");
}

// An import makes its library first and gives it its folder after: nothing is wrong in between.
TEST(CMediaAssetLibraryTests, ALibraryMadeWithoutALocationReportsNoErrorUntilItGetsOne)
{
    // Made before the library, so that errors logged by its constructor are caught as well.
    SLogRecorder log;
    CMediaAssetLibrary library(nullptr, CDictionaryX(), 2);
    EXPECT_TRUE(SLogRecorder::getErrors().empty());
    CFolderX folder = sNewFolder("Imported");
    library.setLocation(folder);
    EXPECT_EQ(library.getFolderPath(), folder.getPath());
    EXPECT_TRUE(SLogRecorder::getErrors().empty());
}

TEST(CMediaAssetLibraryTests, ABookmarkToAMissingFolderFallsBackToThePath)
{
    CFolderX gone = sNewFolder("Gone");
    CFolderX here = sNewFolder("Here");
    CDictionaryX form = sLibraryForm("Foley", here.getPath());
    // The bookmark has to be taken while its folder still exists. It names another folder than the
    // path does, so the result tells which of the two was used.
    form.setData(CString("locationBookmarkData"), gone.getURL().getFilesystemBookmarkData());
    // As long as the folder exists, the bookmark wins over the path.
    EXPECT_EQ(CMediaAssetLibrary::sGetLocationFromDictionary(form, true), gone);
    ASSERT_EQ(gone.remove(), kNoError);
    CMediaAssetLibrary library(nullptr, form, CMediaAssetLibrary::kModeResolveBookmark);
    // The bookmark can no longer be resolved, so the library takes the folder from the path and
    // counts as available.
    EXPECT_EQ(library.getFolder(), here);
    EXPECT_EQ(library.getAvailability(), 1u);
}

TEST(CMediaAssetLibraryTests, ChildrenOfTheSameFolderNameMerge)
{
    CDictionaryX form = sLibraryForm("Foley", CString("/nonexistent/Foley"));
    // Both forms name the folder "Doors", so the second adds its assets to the first library. Its
    // number 2 is taken and Open.wav is held already, so neither adds an asset. Creak.wav is new
    // and unnumbered and gets 3, and Slam.wav keeps its 5.
    form.setArray(kChildLibraries, sArrayOf({
        sChildForm("Doors", "Doors", {sAssetForm(1, "Open.wav"), sAssetForm(2, "Shut.wav")}),
        sChildForm("Doors again", "Doors", {sAssetForm(2, "Other.wav"), sAssetForm(0, "Open.wav"),
                sAssetForm(0, "Creak.wav"), sAssetForm(5, "Slam.wav")}),
    }));
    CMediaAssetLibrary library(nullptr, form, 0);
    ASSERT_EQ(library.getChildCount(), 1u);
    CMediaAssetLibrary* doors = library.getChildAtIndex(0);
    // Creak takes the next number when it is made, before Slam raises it.
    EXPECT_EQ(sNumbers(doors->getMediaAssets()), (std::vector<UInt32>{1, 2, 3, 5}));
    EXPECT_EQ(doors->takeNextAssetNumber(), 6u);
    EXPECT_FALSE(library.isModified());
}

TEST(CMediaAssetLibraryTests, ChangesMarkEveryAncestor)
{
    CDictionaryX form = sLibraryForm("Foley", CString("/nonexistent/Foley"));
    form.setArray(kChildLibraries, sArrayOf({sChildForm("A", "A")}));
    CMediaAssetLibrary library(nullptr, form, 0);
    CMediaAssetLibrary* child = library.getChildAtIndex(0);
    CMediaAssetLibrary* grandchild = child->addChildLibrary(sChildForm("B", "B"), 0);
    // Cleared so that the next check sees the new asset alone and not what setting up the tree has
    // done.
    library.setModified(false);
    // The result may be dropped, because the constructor hands the asset to the library. The
    // change has to climb two levels to reach the top.
    new CMediaAsset(grandchild);
    EXPECT_TRUE(library.isModified());
    // Clearing goes upwards too: done on the grandchild, it also clears the flag of the top
    // library.
    grandchild->setModified(false);
    EXPECT_FALSE(library.isModified());
    child->setName(CString("Renamed"));
    EXPECT_TRUE(library.isModified());

    library.setModified(false);
    // A library takes itself out of its parent when it is deleted, so the parent keeps no dangling
    // pointer. This counts as a change up to the top.
    delete grandchild;
    EXPECT_EQ(child->getChildCount(), 0u);
    EXPECT_TRUE(library.isModified());
}

TEST(CMediaAssetLibraryTests, AllAssetsDepthFirstAndCounts)
{
    CDictionaryX form = sLibraryForm("Foley", CString("/nonexistent/Foley"));
    CDictionaryX a = sChildForm("A", "A", {sAssetForm(1, "a1.wav")});
    a.setArray(kChildLibraries, sArrayOf({sChildForm("AA", "AA", {sAssetForm(1, "aa1.wav")})}));
    form.setArray(kChildLibraries, sArrayOf({a, sChildForm("B", "B", {sAssetForm(4, "b4.wav")})}));
    form.setArray(kMediaAssets, sArrayOf({sAssetForm(9, "top.wav")}));
    CMediaAssetLibrary library(nullptr, form, 0);

    std::vector<std::string> names;
    for (CMediaAsset* mediaAsset : library.getAllMediaAssets())
        names.push_back(sUTF8(mediaAsset->getFileMediaInfoAtIndex(0)->getFilename()));
    // A library's own assets come first, then each child with everything below it before the next
    // child: "aa1.wav" precedes "b4.wav".
    EXPECT_EQ(names, (std::vector<std::string>{"top.wav", "a1.wav", "aa1.wav", "b4.wav"}));
    EXPECT_EQ(library.getTotalMediaAssetCount(), 4u);
    // The second argument decides whether the count covers the libraries below: 4 in the whole
    // tree, 1 directly in Foley.
    EXPECT_EQ(library.getDisplayName(true, true), CString("Foley (4)"));
    EXPECT_EQ(library.getDisplayName(true, false), CString("Foley (1)"));
    CString name("b4.wav");
    // The check is called with the address of the name as its second argument, so the name has to
    // live until the call returns.
    EXPECT_EQ(library.getAllMediaAssets(CMediaAssetLibrary::sCheckMediaAssetFilename, &name).getCount(), 1u);
}

TEST(CMediaAssetLibraryTests, MovingALibraryReRootsTheChildrenFoundThere)
{
    CFolderX old = sNewFolder("Old");
    sNewFolder("Kept", &old);
    CDictionaryX form = sLibraryForm("Foley", old.getPath());
    // Three cases for the move: Kept has a folder of the same name in the new place, Named will be
    // found there by its library name instead of "Folder", and Lost has no folder in either place.
    form.setArray(kChildLibraries, sArrayOf({sChildForm("Kept", "Kept"), sChildForm("Named", "Folder"),
            sChildForm("Lost", "Lost")}));
    CMediaAssetLibrary library(nullptr, form, 0);

    CFolderX moved = sNewFolder("Moved");
    CFolderX kept = sNewFolder("Kept", &moved);
    CFolderX named = sNewFolder("Named", &moved);
    // The new folder is searched for the children, by folder name or library name. A child not
    // found keeps its former folder: Lost stays below Old, where no such folder was made, and so
    // has availability 0.
    library.setLocation(moved);
    EXPECT_EQ(library.getChildAtIndex(0)->getFolder(), kept);
    EXPECT_EQ(library.getChildAtIndex(1)->getFolder(), named);
    EXPECT_EQ(library.getChildAtIndex(2)->getFolder(), CFolderX(old, CString("Lost")));
    EXPECT_EQ(library.getChildAtIndex(0)->getAvailability(), 1u);
    EXPECT_EQ(library.getChildAtIndex(2)->getAvailability(), 0u);
    EXPECT_TRUE(library.isModified());
}

TEST(CMediaAssetLibraryTests, UniqueKeysNeedTwoFields)
{
    CDictionaryX form = sLibraryForm("Foley", CString("/nonexistent/Foley"));
    form.setArray(kChildLibraries, sArrayOf({sChildForm("Doors", "Doors", {sAssetForm(1, "Open.wav")})}));
    CMediaAssetLibrary library(nullptr, form, 0);
    CMediaAssetLibrary::Libraries libraries;
    libraries.add(&library);

    CMediaAsset* open = library.getChildAtIndex(0)->getMediaAssets()[0];
    // A key is the folder path of a library and a file name, separated by a tab. One that is well
    // formed but names no asset gives null.
    EXPECT_EQ(CMediaAssetLibrary::getMediaAssetByUniqueKey(CString("Foley\\Doors\tOpen.wav"), libraries), open);
    EXPECT_EQ(CMediaAssetLibrary::getMediaAssetByUniqueKey(CString("Foley\\Doors\tShut.wav"), libraries), nullptr);
    // No tab makes one field and two tabs make three. Either is logged as an error that quotes the
    // key, besides giving null.
    for (const char* key : {"Foley\\Doors Open.wav", "Foley\tDoors\tOpen.wav"}) {
        // A new recorder for each key, so that the expected single error belongs to that key.
        SLogRecorder log;
        EXPECT_EQ(CMediaAssetLibrary::getMediaAssetByUniqueKey(CString(key), libraries), nullptr);
        std::vector<std::string> errors = SLogRecorder::getErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.back().find(std::string("Key '") + key + "' does not have 2 fields"), std::string::npos);
        EXPECT_NE(errors.back().find("getMediaAssetByUniqueKey"), std::string::npos);
    }
}

// Two top-level folders of one name: references carry the top-level folder's path to tell them apart.
TEST(CMediaAssetLibraryTests, ReferencesResolveIntoTheirOwnLibrary)
{
    CFolderX a = sNewFolder("SFX");
    CFolderX b = sNewFolder("SFX");
    CDictionaryX formA = sLibraryForm("SFX", a.getPath());
    formA.setArray(kMediaAssets, sArrayOf({sAssetForm(1, "a.wav")}));
    CDictionaryX formB = sLibraryForm("SFX", b.getPath());
    formB.setArray(kChildLibraries, sArrayOf({sChildForm("Sub", "Sub", {sAssetForm(1, "bsub.wav")})}));
    formB.setArray(kMediaAssets, sArrayOf({sAssetForm(1, "b.wav")}));
    CMediaAssetLibrary libraryA(nullptr, formA, 0);
    CMediaAssetLibrary libraryB(nullptr, formB, 0);
    CMediaAssetLibrary::Libraries libraries;
    libraries.add(&libraryA).add(&libraryB);

    CMediaAsset* inB = libraryB.getMediaAssets()[0];
    // Both libraries are called SFX and hold an asset numbered 1, so name and number fit either of
    // them. The path in the reference alone leads to the second.
    CDictionaryX reference = inB->getMediaAssetReference();
    EXPECT_EQ(reference.getString(CString("libraryName"), CString()), CString("SFX"));
    EXPECT_EQ(reference.getString(CString("libraryLocationPath"), CString()), b.getPath());
    EXPECT_EQ(CMediaAssetLibrary::resolveMediaAssetReference(reference, libraries), inB);

    // Without the location, the first library below which the walk succeeds.
    CMediaAsset* inSub = libraryB.getChildAtIndex(0)->getMediaAssets()[0];
    CDictionaryX subReference = inSub->getMediaAssetReference();
    EXPECT_EQ(subReference.getString(CString("libraryName"), CString()), CString("SFX\\Sub"));
    // Without the path, the search tries libraryA first. It bears the name SFX but has no child
    // Sub, so the search has to go on to libraryB and not give up there.
    subReference.removeKey(CString("libraryLocationPath"));
    EXPECT_EQ(CMediaAssetLibrary::resolveMediaAssetReference(subReference, libraries), inSub);
    EXPECT_EQ(CMediaAssetLibrary::findLibraryByTreePath(CString("SFX\\Sub"), libraries, CString()),
            libraryB.getChildAtIndex(0));
    EXPECT_EQ(CMediaAssetLibrary::findLibraryByTreePath(CString("SFX"), libraries, b.getPath()), &libraryB);
    // By name alone, the first library in the list wins, whereas the path in the line before picks
    // the second.
    EXPECT_EQ(CMediaAssetLibrary::findLibraryByName(CString("SFX"), libraries), &libraryA);

    // 0 is not the number of an asset, so the reference finds nothing even though its library is
    // found.
    reference.setUInt64(CString("objectID"), 0);
    EXPECT_EQ(CMediaAssetLibrary::resolveMediaAssetReference(reference, libraries), nullptr);
}

TEST(CMediaAssetLibraryTests, MatchingAssetsByNumberNameOrCDTrack)
{
    CMediaAssetLibrary library(nullptr, sLibraryForm("CD", CString("/nonexistent/CD")), 0);
    CMediaAsset* numbered = new CMediaAsset(&library, sAssetForm(4, "Four.wav"), 0);
    CMediaAsset* track = new CMediaAsset(&library);
    track->setString('DBdt', CString("CD 1 - 3"));
    CDictionaryX byTrack = sAssetForm(0);
    // The form takes the values of the track but has neither file nor number, so the text under
    // 'DBdt' is left as the means to find it.
    byTrack.setDictionary(CString("metadataMapInfo"), sFormOf(*track).getDictionary(CString("metadataMapInfo")));
    byTrack.removeKey(CString("ID"));

    EXPECT_EQ(library.findMatchingMediaAsset(sAssetForm(4)), numbered);
    // Number 0 means unnumbered, so the file name decides here. With neither name nor values, as
    // in the last lookup, nothing matches.
    EXPECT_EQ(library.findMatchingMediaAsset(sAssetForm(0, "Four.wav")), numbered);
    EXPECT_EQ(library.findMatchingMediaAsset(byTrack), track);
    EXPECT_EQ(library.findMatchingMediaAsset(sAssetForm(0)), nullptr);
    // The filter needs a name to compare with, and calling it without one is a fatal error, not a
    // mismatch.
    EXPECT_FATAL_IN(CMediaAssetLibrary::sCheckMediaAssetFilename(numbered, nullptr), "sCheckMediaAssetFilename");
}
