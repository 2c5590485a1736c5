/*
 * Checks media assets together with the library that holds them: numbering, file availability,
 * reading bytes, change marking, copying, stored forms, and the arrays that carry assets to event
 * handlers. An asset made with a library adds itself to it, so the tests keep plain pointers and
 * let the library's end clean up; copies have no library and are held by unique_ptr. Tests that
 * need real files write them to a new folder first, and the others use a library whose folder was
 * never created. Stored forms are obtained through sFormOfAsset and read back by constructing
 * another asset from them.
 */
#include "CMediaAsset.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileMetadata.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "FatalPathExpectations.h"
#include "FileMediaInfoFixtures.h"
#include "MarkupExpectations.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A folder of its own in the test program's temporary folder.
CFolderX sNewFolder()
{
    // The static counter gives each call in this run another name, "Library 1", then "Library 2",
    // so files of one test are not found by the next.
    static UInt32 sCount = 0;
    CFolderX folder(*CFolderX::getTemporaryFolder(), CString(("Library " + std::to_string(++sCount)).c_str()));
    EXPECT_EQ(folder.create(), kNoError);
    return folder;
}

// Returns void because the ASSERT macros need that. A failure leaves only this helper, and the
// calling test carries on.
void sWriteFile(const CFolderX& folder, const char* name, const std::string& bytes)
{
    CFileX file(folder, CString(name), 0);
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.write(bytes.data(), bytes.size()), kNoError);
    ASSERT_EQ(file.close(), kNoError);
}

// The library is always named "Foley", whatever the folder is called, which lets a test tell the
// library's name from its folder's name.
std::unique_ptr<CMediaAssetLibrary> sNewLibrary(const CFolderX& folder)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Foley"));
    dictionary.setString(CString("locationPath"), folder.getPath());
    return std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, 0);
}

// The folder object is only a path here: create is not called, so the library finds nothing at its
// location and reports availability 0.
std::unique_ptr<CMediaAssetLibrary> sNewOfflineLibrary()
{
    CFolderX folder(*CFolderX::getTemporaryFolder(), CString("Unmounted volume"));
    return sNewLibrary(folder);
}

// Writing the form also gives the asset a number if it has none yet, so this is not a pure read.
// The numbering test with threads relies on it.
CDictionaryX sFormOfAsset(const CMediaAsset& asset)
{
    CDocumentContext context;
    return asset.getAsDictionary(context);
}

// Records the asset arrays and senders of the assets-updated events it receives.
class CUpdateRecorder : public CEventHandler {
public:
    // The class code fills the upper 32 bits and the kind code the lower 32. The cast has to come
    // before the shift, since shifting a 32-bit value by 32 is undefined.
    static constexpr UInt64 kClassAndKind = ((UInt64) 'Cust' << 32) | 'AsUp';

    // Registration lasts exactly as long as the object, so a recorder on the stack receives what
    // is posted between its declaration and the end of its scope.
    CUpdateRecorder() { CEvent::registerHandler(kClassAndKind, this); }
    ~CUpdateRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        const auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA'));
        // The pointers are copied out because the array belongs to the poster and may be gone when
        // the test looks at the record.
        std::vector<CMediaAsset*> received;
        for (CMediaAsset* mediaAsset : *assets)
            received.push_back(mediaAsset);
        mAssets.push_back(received);
        // An event without a sender is recorded as null, which keeps mSenders and mAssets in step:
        // entry i of both describes the same event.
        mSenders.push_back(event.hasParameter('SECN') ? event.getObjectParameter('SECN') : nullptr);
        return kNoError;
    }

    std::vector<std::vector<CMediaAsset*>> mAssets;
    std::vector<const void*> mSenders;
};

bool sNever(const CMediaAsset* mediaAsset, void* userData)
{
    return false;
}

bool sHasFiles(const CMediaAsset* mediaAsset, void* userData)
{
    return mediaAsset->getFileMediaInfoCount() > 0;
}

} // namespace

TEST(CMediaAssetTests, NumbersAreTakenOnceFromTheLibrary)
{
    auto library = sNewOfflineLibrary();
    // Uses up 1 to 40, so the asset's first request must give 41. The second request returns the
    // same number, and the library's next one is 42, which shows that only one was taken.
    for (UInt32 number = 1; number <= 40; number++)
        ASSERT_EQ(library->takeNextAssetNumber(), number);
    CMediaAsset* asset = new CMediaAsset(library.get());
    EXPECT_EQ(asset->getTypeID(), (UInt32) 'MeAs');
    EXPECT_TRUE(library->containsMediaAsset(asset));
    EXPECT_EQ(asset->getNumber(), 41u);
    EXPECT_EQ(asset->getNumber(), 41u);
    EXPECT_EQ(library->takeNextAssetNumber(), 42u);

    CDictionaryX stored = sFormOfAsset(*asset);
    EXPECT_EQ(stored.getUInt32(CString("ID"), 0), 41u);
    // A number found in the form is kept, even one below the library's counter, and does not move
    // that counter.
    stored.setUInt32(CString("ID"), 7);
    CMediaAsset* kept = new CMediaAsset(library.get(), stored, 0);
    EXPECT_EQ(kept->getNumber(), 7u);
    // Without a stored number the asset takes the next one from the library. That is 43, because
    // the check above already used 42.
    stored.removeKey(CString("ID"));
    CMediaAsset* renumbered = new CMediaAsset(library.get(), stored, 0);
    EXPECT_EQ(renumbered->getNumber(), 43u);
    EXPECT_EQ(library->takeNextAssetNumber(), 44u);
    EXPECT_EQ(CMediaAsset::sGetNumberFromDictionary(sFormOfAsset(*kept)), 7u);
    // Zero stands for "no number" and is what a form without an ID gives.
    EXPECT_EQ(CMediaAsset::sGetNumberFromDictionary(CDictionaryX()), 0u);
}

// The database numbers assets on its write thread while others ask.
TEST(CMediaAssetTests, AssetsNumberedFromSeveralThreadsGetDistinctNumbers)
{
    auto library = sNewOfflineLibrary();
    // This call uses up one number itself, so the first asset to be numbered gets the one after
    // it.
    UInt32 start = library->takeNextAssetNumber() + 1;
    std::vector<CMediaAsset*> assets;
    for (UInt32 i = 0; i < 10000; i++)
        assets.push_back(new CMediaAsset(library.get()));

    // Each thread appends only to its own inner vector, so the results need no lock.
    std::vector<std::vector<UInt32>> numbers(4);
    std::vector<std::thread> threads;
    for (UInt32 t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (UInt32 i = 0; i < assets.size(); i++) {
                // Even threads go forwards and odd ones backwards, so threads meet on the same
                // unnumbered assets from both ends. Threads 0 and 1 ask for the number directly, 2
                // and 3 get it by writing the form.
                UInt32 index = (t % 2 == 0) ? i : (UInt32) assets.size() - 1 - i;
                numbers[t].push_back((t < 2) ? assets[index]->getNumber() :
                        sFormOfAsset(*assets[index]).getUInt32(CString("ID"), 0));
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::set<UInt32> distinct;
    for (CMediaAsset* asset : assets)
        distinct.insert(asset->getNumber());
    EXPECT_EQ(distinct.size(), 10000u);
    // 10000 distinct numbers that begin at start, with start + 10000 as the next free one, leave
    // no gap: no number was taken and then thrown away in a race.
    EXPECT_EQ(*distinct.begin(), start);
    EXPECT_EQ(library->takeNextAssetNumber(), start + 10000);
    for (UInt32 i = 0; i < assets.size(); i++) {
        EXPECT_EQ(numbers[0][i], assets[i]->getNumber());
        // Thread 3 went backwards, so its entry for asset i is at size - 1 - i; for asset 0 that
        // is entry 9999.
        EXPECT_EQ(numbers[3][assets.size() - 1 - i], assets[i]->getNumber());
    }
}

TEST(CMediaAssetTests, AvailabilityFollowsTheLibraryFolderAndEveryFile)
{
    CFolderX folder = sNewFolder();
    sWriteFile(folder, "One.wav", "0123456789");
    sWriteFile(folder, "Two.wav", "0123456789");
    auto library = sNewLibrary(folder);
    EXPECT_EQ(library->getAvailability(), 1u);

    CMediaAsset* asset = new CMediaAsset(library.get());
    EXPECT_EQ(asset->getAvailability(), CMediaAsset::kAvailabilityNoFiles);
    asset->addFileMediaInfo(newWaveFile("One.wav"));
    EXPECT_EQ(asset->getAvailability(), CMediaAsset::kAvailabilityPresent);
    // One file that cannot be found makes the whole asset missing, although One.wav is still
    // there.
    asset->addFileMediaInfo(newWaveFile("Missing.wav"));
    EXPECT_EQ(asset->getAvailability(), CMediaAsset::kAvailabilityMissing);

    CMediaAsset* present = new CMediaAsset(library.get());
    present->addFileMediaInfo(newWaveFile("One.wav"));
    present->addFileMediaInfo(newWaveFile("Two.wav"));
    EXPECT_EQ(present->getAvailability(), CMediaAsset::kAvailabilityPresent);
    TPtrArray<CFileX*> files = present->getFiles();
    ASSERT_EQ(files.getCount(), 2u);
    EXPECT_EQ(files[1]->getName(), CString("Two.wav"));
    EXPECT_TRUE(files[1]->doesExist());

    auto offline = sNewOfflineLibrary();
    EXPECT_EQ(offline->getAvailability(), 0u);
    // The same two files read into a library without a folder count as missing, so availability
    // depends on the library as well as on the file list.
    CMediaAsset* unreachable = new CMediaAsset(offline.get(), sFormOfAsset(*present), 0);
    EXPECT_EQ(unreachable->getAvailability(), CMediaAsset::kAvailabilityMissing);

    // Copies have no library: files cannot be checked.
    std::unique_ptr<CMediaAsset> copied(present->copy());
    // The copy first repeats the availability its source had. Only updateAvailability checks
    // again, and without a library it cannot find the files.
    EXPECT_EQ(copied->getAvailability(), CMediaAsset::kAvailabilityPresent);
    copied->updateAvailability();
    EXPECT_EQ(copied->getAvailability(), CMediaAsset::kAvailabilityMissing);
    EXPECT_TRUE(copied->getFiles().isEmpty());
    // An empty file list is reported as no files, not as missing, even when there is no library.
    copied->removeAllFileMediaInfos();
    copied->updateAvailability();
    EXPECT_EQ(copied->getAvailability(), CMediaAsset::kAvailabilityNoFiles);
}

TEST(CMediaAssetTests, FileBytesAreReadOnlyWhenTheyAreAllThere)
{
    CFolderX folder = sNewFolder();
    sWriteFile(folder, "Ten.wav", "0123456789");
    auto library = sNewLibrary(folder);
    CMediaAsset* asset = new CMediaAsset(library.get());
    EXPECT_EQ(asset->readFileData(0, 1).getSize(), 0u);
    asset->addFileMediaInfo(newWaveFile("Ten.wav"));

    // Four bytes from position 3 of "0123456789" are the bytes at 3 to 6.
    CData middle = asset->readFileData(3, 4);
    EXPECT_EQ(std::string((const char*) middle.getBytePtr(), middle.getSize()), "3456");
    EXPECT_EQ(asset->readFileData(0, 10).getSize(), 10u);
    // A read gives all the bytes asked for or none. With ten bytes, position 9 and count 2 gives
    // nothing although byte 9 exists. The position ~0ULL plus 2 wraps round to 1, so a check on
    // the plain sum would wrongly accept it.
    struct SCase { UInt64 mPosition; UInt32 mCount; };
    for (SCase testCase : {SCase{0, 16}, SCase{0, 0xFFFFFFFF}, SCase{11, 1}, SCase{~0ULL, 2}, SCase{9, 2}}) {
        SCOPED_TRACE(testCase.mPosition);
        EXPECT_EQ(asset->readFileData(testCase.mPosition, testCase.mCount).getSize(), 0u);
    }

    std::unique_ptr<CMediaAsset> copied(asset->copy());
    // The copy lists the same file but has no library folder to look in, so even a valid range
    // gives nothing.
    EXPECT_EQ(copied->readFileData(0, 4).getSize(), 0u);
    CMediaAsset* missing = new CMediaAsset(library.get());
    missing->addFileMediaInfo(newWaveFile("Gone.wav"));
    EXPECT_EQ(missing->readFileData(0, 0).getSize(), 0u);
}

TEST(CMediaAssetTests, EveryChangeMarksTheLibraryModified)
{
    auto library = sNewOfflineLibrary();
    EXPECT_FALSE(library->isModified());
    CMediaAsset* asset = new CMediaAsset(library.get());
    EXPECT_TRUE(library->isModified());

    using FChange = void (*)(CMediaAsset&);
    // The entries run in order on one asset, so the removal finds the 'TIT2' value that the first
    // entry set. Lambdas without captures convert to the plain function pointer type.
    const std::pair<const char*, FChange> changes[] = {
        {"string", [](CMediaAsset& a) { a.setString('TIT2', CString("Door")); }},
        {"array", [](CMediaAsset& a) { a.setArray('Arry', CArrayX()); }},
        {"number", [](CMediaAsset& a) { a.setUInt16('DBtr', 3); }},
        {"removal", [](CMediaAsset& a) { a.removeValue('TIT2'); }},
        {"all removed", [](CMediaAsset& a) { a.removeAllValues(); }},
        {"file", [](CMediaAsset& a) { a.addFileMediaInfo(newWaveFile("New.wav")); }},
        {"assignment", [](CMediaAsset& a) { a = CMediaAsset(a); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        // Cleared before each change, so that one entry cannot pass on the mark left by the one
        // before.
        library->setModified(false);
        change.second(*asset);
        EXPECT_TRUE(library->isModified());
    }

    // Asking for the number and writing the form must leave the library unmarked, even though
    // numbering can advance its counter.
    library->setModified(false);
    asset->getNumber();
    sFormOfAsset(*asset);
    EXPECT_FALSE(library->isModified());
}

TEST(CMediaAssetTests, CopiesHaveNoLibraryButTheSourcesValues)
{
    CFolderX folder = sNewFolder();
    sWriteFile(folder, "One.wav", "01");
    auto library = sNewLibrary(folder);
    CMediaAsset* asset = new CMediaAsset(library.get());
    asset->addFileMediaInfo(newWaveFile("One.wav"));
    asset->setString('TIT2', CString("Door"));
    // The source is numbered before copying, so the copy's 0 shows that the number is not carried
    // over.
    asset->getNumber();

    std::unique_ptr<CMediaAsset> copied(asset->copy());
    EXPECT_EQ(copied->getMediaAssetLibrary(), nullptr);
    EXPECT_EQ(copied->getNumber(), 0u);
    EXPECT_EQ(copied->getAvailability(), asset->getAvailability());
    EXPECT_EQ(copied->getFloat64('MAAd'), asset->getFloat64('MAAd'));
    // Guards the comparison above, which two zeros would also pass.
    EXPECT_GT(copied->getFloat64('MAAd'), 0.0);
    EXPECT_EQ(copied->getString('TIT2'), CString("Door"));
    // Equality looks at neither library nor number, since the two objects differ in both.
    EXPECT_TRUE(*copied == *asset);
    EXPECT_EQ(copied->getMediaAssetReference().getCount(), 0u);
    EXPECT_FALSE(library->containsMediaAsset(copied.get()));

    CDictionaryX reference = asset->getMediaAssetReference();
    // The reference names the library by its folder and not by its own name, "Foley".
    EXPECT_EQ(reference.getString(CString("libraryName"), CString()), folder.getName());
    EXPECT_EQ(reference.getUInt64(CString("objectID"), 0), 1u);
    EXPECT_EQ(reference.getValueType(CString("objectID")), CDictionaryImplementation::kValueTypeNumber);
}

TEST(CMediaAssetTests, FormsRoundTripWithFilesMarkupAndValues)
{
    auto library = sNewOfflineLibrary();
    CMediaAsset* asset = new CMediaAsset(library.get());
    asset->addFileMediaInfo(newWaveFile("Folder 12/Sound 012345.wav"));
    asset->addFileMediaInfo(newWaveFile("Folder 12/Sound 012346.wav"));
    asset->setString('TIT2', CString("Rain"));
    asset->setString('DBdt', CString("Disc 1, track 2"));
    asset->setBitRate(2304000);
    auto* marker = new CMarker;
    marker->mName = CString("Drop");
    asset->getMediaFileMetadata().addMarker(marker);
    asset->getMediaFileMetadata().addFade(new CFade);
    // The asset was never asked for its number. Writing the form assigns one, which is why "ID" is
    // among the keys expected below.
    CDictionaryX form = sFormOfAsset(*asset);
    for (const char* key : {"metadataMapInfo", "bitRate", "duration", "mediaFileMetadata", "fileInfos", "ID"})
        EXPECT_TRUE(form.containsKey(CString(key))) << key;

    auto second = sNewOfflineLibrary();
    CMediaAsset* readBack = new CMediaAsset(second.get(), form, 0);
    EXPECT_TRUE(*readBack == *asset);
    expectSameMarkup(readBack->getMediaFileMetadata(), asset->getMediaFileMetadata());
    EXPECT_EQ(readBack->getNumber(), asset->getNumber());
    // The static readers work on the form alone, without building an asset. File names are joined
    // with a comma and a space in file order.
    EXPECT_EQ(CMediaAsset::sGetFilenamesFromDictionary(form),
            CString("Folder 12/Sound 012345.wav, Folder 12/Sound 012346.wav"));
    EXPECT_EQ(CMediaAsset::sGetCDTrackFromDictionary(form), CString("Disc 1, track 2"));
    EXPECT_TRUE(CMediaAsset::sGetFilenamesFromDictionary(CDictionaryX()).isEmpty());
}

TEST(CMediaAssetTests, DamagedFormsReadWithoutFailing)
{
    auto library = sNewOfflineLibrary();
    CMediaAsset* asset = new CMediaAsset(library.get());
    asset->addFileMediaInfo(newWaveFile("One.wav"));
    asset->getMediaFileMetadata().addRegion(new CRegion);
    // Whatever is damaged, the asset must end up with a number other than 0 and still allow
    // writing and reading. The results of the last two calls are ignored, as it only matters that
    // they return.
    for (const SDamagedForm& damaged : sDamagedForms(sFormOfAsset(*asset))) {
        SCOPED_TRACE(damaged.mDescription);
        CMediaAsset* readBack = new CMediaAsset(library.get(), damaged.mForm, 0);
        EXPECT_NE(readBack->getNumber(), 0u);
        sFormOfAsset(*readBack);
        readBack->readFileData(0, 4);
    }
}

TEST(CMediaAssetTests, ALibraryHoldsEachAssetOnce)
{
    auto library = sNewOfflineLibrary();
    CMediaAsset* asset = new CMediaAsset(library.get());
    // The constructor has already added the asset, so this second add must change nothing.
    library->addMediaAsset(asset);
    EXPECT_EQ(library->getMediaAssets().getCount(), 1u);
    EXPECT_TRUE(library->ownsMediaAssets());
    EXPECT_EQ(library->getName(), CString("Foley"));
    EXPECT_EQ(library->getMediaAssetReference(asset).getUInt64(CString("objectID"), 0), 1u);
}

TEST(CMediaAssetTests, ALibraryCountsItsAssetsInItsDisplayNameAndDestroysRemovedOnes)
{
    auto library = sNewOfflineLibrary();
    // Moves the number counter ahead without adding assets, so the 12 in the display name has to
    // come from the asset count.
    for (UInt32 number = 1; number <= 3; number++)
        EXPECT_EQ(library->takeNextAssetNumber(), number);
    std::vector<CMediaAsset*> assets;
    for (int index = 0; index < 12; index++)
        assets.push_back(new CMediaAsset(library.get()));
    EXPECT_EQ(library->getDisplayName(true, false), CString("Foley (12)"));
    EXPECT_EQ(library->getDisplayName(true, true), CString("Foley (12)"));
    EXPECT_EQ(library->getDisplayName(false, false), CString("Foley"));

    library->setModified(false);
    // The library owns its assets, so assets[4] is a dangling pointer from here on and is not used
    // again. Later assets move down one place: assets[5] is now at index 4.
    library->removeMediaAsset(assets[4]);
    EXPECT_TRUE(library->isModified());
    EXPECT_EQ(library->getDisplayName(true, false), CString("Foley (11)"));
    EXPECT_EQ(library->getMediaAssets().getIndexOf(assets[5]).getValue(), 4u);

    // A collection that owns nothing only lets go.
    CMediaAssetCollection set(CDictionaryX(), false);
    set.addMediaAsset(assets[0]);
    set.setModified(false);
    set.removeMediaAsset(assets[0]);
    // This asset was never in the set, and removing it is allowed.
    set.removeMediaAsset(assets[1]);
    EXPECT_TRUE(set.isModified());
    EXPECT_FALSE(set.containsMediaAsset(assets[0]));
    EXPECT_TRUE(library->containsMediaAsset(assets[0]));
}

TEST(CMediaAssetArrayTests, ArraysFromStoragesKeepOnlyAssets)
{
    auto library = sNewOfflineLibrary();
    CMediaAsset* first = new CMediaAsset(library.get());
    CMediaAsset* second = new CMediaAsset(library.get());
    second->addFileMediaInfo(newWaveFile("One.wav"));
    CMultiFileMediaInfo info;
    CMetadataObject object;
    TPtrArray<CMetadataValueStorage*> storages;
    // Storages of other kinds are mixed in between the assets, which shows that they are skipped
    // and that the assets keep their order.
    storages.add(&info).add(first).add(&object).add(second);

    CMediaAssetArray assets(storages);
    ASSERT_EQ(assets.getCount(), 2u);
    EXPECT_EQ(assets[0], first);
    EXPECT_EQ(assets[1], second);
    // A null predicate matches everything here, whereas getFirstMatching treats it as a fatal
    // error.
    EXPECT_EQ(assets.getAllMatching(nullptr, nullptr).getCount(), 2u);
    CMediaAssetArray withFiles = assets.getAllMatching(sHasFiles, nullptr);
    ASSERT_EQ(withFiles.getCount(), 1u);
    EXPECT_EQ(withFiles[0], second);
    EXPECT_EQ(assets.getFirstMatching(sHasFiles, nullptr), second);
    EXPECT_EQ(assets.getFirstMatching(sNever, nullptr), nullptr);
    EXPECT_FATAL_IN(assets.getFirstMatching(nullptr, nullptr), "getFirstMatching");

    // An owning array deletes its asset with its last holder.
    CMediaAssetArray owning(new CMediaAsset(nullptr), true);
    // Both arrays now hold one asset. holder is destroyed first, being declared last, so it must
    // leave the asset to owning, or the asset would be deleted twice.
    CMediaAssetArray holder(owning);
    EXPECT_EQ(holder.getCount(), 1u);
}

TEST(CMediaAssetArrayTests, UpdatesReachEveryRegisteredHandlerOnce)
{
    auto library = sNewOfflineLibrary();
    CMediaAsset* first = new CMediaAsset(library.get());
    CMediaAsset* second = new CMediaAsset(library.get());
    CUpdateRecorder recorder1, recorder2;
    // Only the address of this variable matters, as an identity to compare with what the handlers
    // receive.
    int sender = 0;

    // An empty array posts no event at all, so handlers need not expect one from here.
    CMediaAssetArray::sPostMediaAssetsUpdated(CMediaAssetArray(), &sender);
    EXPECT_TRUE(recorder1.mAssets.empty());

    CMediaAssetArray both;
    both.add(first).add(second);
    CMediaAssetArray::sPostMediaAssetsUpdated(both, &sender);
    for (CUpdateRecorder* recorder : {&recorder1, &recorder2}) {
        ASSERT_EQ(recorder->mAssets.size(), 1u);
        EXPECT_EQ(recorder->mAssets[0], (std::vector<CMediaAsset*>{first, second}));
        EXPECT_EQ(recorder->mSenders[0], &sender);
    }

    // A single asset arrives as an array of one, so handlers deal with one form of event.
    CMediaAssetArray::sPostMediaAssetUpdated(second, nullptr);
    ASSERT_EQ(recorder1.mAssets.size(), 2u);
    EXPECT_EQ(recorder1.mAssets[1], std::vector<CMediaAsset*>{second});
}
