/*
 * Exercises a search session against a database library of four assets: its bins, recent searches,
 * copying, event handling and its document on disk. The fixture builds the library before each
 * test and keeps the assets, and tests pick among them by index. Documents are either saved by a
 * session or composed from a root dictionary in memory, put into a file and read by a new session.
 * Event tests attach a recorder for chosen kinds once their setup is done, so that setup events do
 * not count. Several tests clear the dirty flag between steps, so that each step shows its own
 * effect on it.
 */
#include "CSearchSession.h"

#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CMediaAssetRecentSearch.h"
#include "CWriteArchive.h"
#include "SessionTestSupport.h"
#include "XPreferences.h"
#include "../Media Info/AssetCollectionFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SessionTestSupport;

namespace {

// A search session over a database library of four assets.
class CSearchSessionTests : public SSessionTest {
protected:
    CSearchSessionTests()
    {
        CFolderX folder = AssetCollectionFixtures::sNewFolder("Search Library");
        mLibrary = CDatabase::addMediaAssetLibrary(AssetCollectionFixtures::sLibraryForm("Effects", folder.getPath()), 0);
        // Asset numbers start at 1 but indexes into mAssets at 0, so assets({0}) is the asset made
        // with number 1. All four are given the file name door.wav.
        for (UInt32 number = 1; number <= 4; number++)
            mAssets.add(new CMediaAsset(mLibrary, AssetCollectionFixtures::sAssetForm(number, "door.wav"), 0));
    }
    ~CSearchSessionTests() override
    {
        // The database and the preferences are reached through static calls and outlive the test.
        // A stored preference left behind would change the process settings that the next test's
        // new session starts with.
        CDatabase::removeAllMediaAssetLibraries();
        CPreferences::remove(CSearchSession::kLastProcessSettingsPref);
    }

    // Picks assets by their index in mAssets, each below 4, in the order given: assets({2, 0})
    // yields the third asset and then the first. The round trip test relies on that order.
    CMediaAssetArray assets(std::initializer_list<UInt32> indexes) const
    {
        CMediaAssetArray picked;
        for (UInt32 index : indexes)
            picked.add(mAssets[index]);
        return picked;
    }
    // A document of the given root, written as a session writes one.
    std::string document(const std::function<void(CDictionaryX&, const CDocumentContext&)>& fill) const
    {
        // The archive writes into this buffer. The inner block closes the archive and ends both
        // the context and the archive before the bytes are taken out.
        CData data;
        {
            CWriteArchive archive(data, 0, CSessionDocument::kReferenceWidthCode);
            archive.open();
            CDocumentContext context(archive);
            fill(*archive.getRootDictionary(), context);
            archive.close();
        }
        // The size is passed along because archive bytes may contain zeros, at which a plain C
        // string would end.
        return std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
    }
    std::unique_ptr<CSearchSession> open(const std::string& bytes)
    {
        // Each call writes over the same file, so a test can open one document after another in a
        // loop. A failed read is reported, yet the session is still returned.
        sSave(path("Search.snsf"), bytes);
        auto session = std::make_unique<CSearchSession>(sFileAt(path("Search.snsf")));
        EXPECT_EQ(session->readFromFile(), kNoError);
        return session;
    }

    CMediaAssetLibrary* mLibrary = nullptr;
    CMediaAssetArray mAssets;
};

// Lists the names in the session's own order, so comparing the result checks the order of the bins
// as well as their names.
std::vector<std::string> sBinNames(const CSearchSession& session)
{
    std::vector<std::string> names;
    for (UInt32 i = 0; i < session.getBinCount(); i++)
        names.push_back(sText(session.getBinAtIndex(i)->getName()));
    return names;
}

// Copies the pointers, so two equal results mean the very same asset objects in the same order,
// not merely assets with equal contents.
std::vector<const CMediaAsset*> sItems(const CMediaAssetArray& mediaAssets)
{
    return std::vector<const CMediaAsset*>(mediaAssets.getMediaAssets(), mediaAssets.getMediaAssets() + mediaAssets.getCount());
}

CDictionaryX sBinForm(const CMediaAssetBin& bin, const CDocumentContext& context)
{
    return bin.getAsDictionary(context);
}

} // namespace

TEST_F(CSearchSessionTests, ANewSessionHasOneCurrentDefaultBinAndTheLastSettingsValidated)
{
    CMediaAssetProcessSettings stored;
    // A file type the session does not accept is stored beside a naming option that it does. The
    // new session keeps the option 3 but replaces the format, which shows that validation repairs
    // only what needs it.
    stored.mFileMediaInfo.setFileTypeID('Xnot');
    stored.mNamingOption = 3;
    CDocumentContext context;
    // This has to be stored before the session is made, since a new session takes its process
    // settings from this preference.
    sSetDictionaryXPref(CSearchSession::kLastProcessSettingsPref, stored.getAsDictionary(context));

    CSearchSession session;
    EXPECT_EQ(sBinNames(session), (std::vector<std::string>{"Default Bin"}));
    EXPECT_EQ(session.getCurrentBin(), session.getBinAtIndex(0));
    EXPECT_EQ(session.getRecentSearchCount(), 0u);
    // The default bin that a new session makes for itself does not count as a modification.
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(session.getProcessSettings().mNamingOption, 3);
    const CFileMediaInfo& format = session.getProcessSettings().mFileMediaInfo;
    EXPECT_EQ(sCode(format.getFileTypeID()), "WAVE");
    const CAudioTrackMediaInfo& track = *format.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(sCode(track.getCodecTypeID()), "NONE");
    EXPECT_EQ(track.getBitDepth(), 0u);
    EXPECT_EQ(track.getSampleRate(false), 0.0f);
    EXPECT_EQ(track.getChannels(), 0u);
    EXPECT_TRUE(track.isBigEndian());
    EXPECT_EQ(sText(session.getFileExtension()), "snsf");
    EXPECT_TRUE(CSearchSession::isSessionFileExtension(CString("snsf")));
    EXPECT_TRUE(CSearchSession::isSessionFileExtension(CString("tysf")));
    // The comparison heeds case, so the upper case form is refused, as is sncf, the extension of
    // the convert session's documents.
    EXPECT_FALSE(CSearchSession::isSessionFileExtension(CString("SNSF")));
    EXPECT_FALSE(CSearchSession::isSessionFileExtension(CString("sncf")));
}

TEST_F(CSearchSessionTests, BinsAreAddedRemovedAndMadeCurrentWithTheirEvents)
{
    CSearchSession session;
    // The recorder hears only the kinds listed here and keeps the object found under the given
    // parameter in mObjects, in step with mKinds and mSenders.
    SBroadcastRecorder events({CSearchSession::kBinAddedKind, CSearchSession::kBinChangedKind},
            CSearchSession::kBinParameter);
    CMediaAssetBin* first = session.getCurrentBin();
    CMediaAssetBin* keepers = session.addBin(CString("Keepers"));
    EXPECT_TRUE(session.isDirty());
    // Adding a bin does not make it current. The steps below depend on this: the assets go to the
    // first bin, and it is the current bin that is removed first.
    EXPECT_EQ(session.getCurrentBin(), first);
    ASSERT_EQ(events.mKinds.size(), 1u);
    EXPECT_EQ(events.mKinds[0], CSearchSession::kBinAddedKind);
    EXPECT_EQ(events.mObjects[0], keepers);
    EXPECT_EQ(events.mSenders[0], &session);

    // Cleared so that the next check shows that adding assets marks the session modified by
    // itself.
    session.setDirty(false);
    session.addMediaAssetsToCurrentBin(assets({0, 1}));
    EXPECT_TRUE(session.isDirty());
    EXPECT_EQ(first->getMediaAssetCount(), 2u);
    EXPECT_EQ(events.mKinds.back(), CSearchSession::kBinChangedKind);
    session.removeMediaAssetsFromCurrentBin(assets({0}));
    EXPECT_EQ(first->getMediaAssetCount(), 1u);

    // The first bin, current, goes: the next one is current; the last one gives way to a new default bin.
    session.removeBin(first);
    EXPECT_EQ(session.getCurrentBin(), keepers);
    EXPECT_EQ(sBinNames(session), (std::vector<std::string>{"Keepers"}));
    session.setDirty(false);
    // Keepers is current already, and setting it again still marks the session modified.
    session.setCurrentBin(keepers);
    EXPECT_TRUE(session.isDirty());
    session.removeBin(keepers);
    EXPECT_EQ(sBinNames(session), (std::vector<std::string>{"Default Bin"}));
    EXPECT_EQ(session.getCurrentBin(), session.getBinAtIndex(0));
    // Removals have a kind of their own that this recorder does not listen for, so the last object
    // recorded is the new default bin.
    EXPECT_EQ(events.mObjects.back(), session.getCurrentBin());
}

TEST_F(CSearchSessionTests, RemovedAssetsReachEveryBinAndSearchAndModifyOnlyWhenOneWent)
{
    CSearchSession session;
    // With the default bin this makes two bins, both empty, and two recent searches, of which only
    // the first holds an asset, the one at index 2.
    session.addBin(CString("Second"));
    session.addRecentSearch(CString("door"), assets({2}));
    session.addRecentSearch(CString("wind"), CMediaAssetArray());
    session.setDirty(false);
    SBroadcastRecorder events({CSearchSession::kBinChangedKind, CSearchSession::kRecentSearchChangedKind},
            CSearchSession::kBinParameter);

    // Assets none of them holds: the events come, the session stays unmodified.
    CMediaAssetArray held = assets({3});
    // The event is given straight to the session and carries the address of the local array, which
    // must therefore live until handleEvent returns.
    CEvent removed(CDatabase::kAssetsRemovedKind);
    removed.setObjectParameter(CMediaAssetArray::kAssetsParameter, &held);
    EXPECT_EQ(session.handleEvent(removed), kNoError);
    // One bin event for each of the two bins comes first, then one search event for each of the
    // two recent searches, whether or not anything was taken out of them.
    EXPECT_EQ(events.mKinds, (std::vector<OSType>{'SS02', 'SS02', 'SS04', 'SS04'}));
    EXPECT_FALSE(session.isDirty());

    // One recent search holds one of them.
    CMediaAssetArray some = assets({2, 3});
    // The asset at index 2 is held by the first search and the one at index 3 by nothing; a single
    // hit is enough to mark the session modified.
    CEvent removedSome(CDatabase::kAssetsRemovedKind);
    removedSome.setObjectParameter(CMediaAssetArray::kAssetsParameter, &some);
    session.handleEvent(removedSome);
    EXPECT_TRUE(session.isDirty());
    // A recent search that loses its last asset stays in the list, empty. That is why the other
    // search is still found at index 1 below.
    EXPECT_EQ(session.getRecentSearchAtIndex(0)->getMediaAssetCount(), 0u);

    session.removeRecentSearch(session.getRecentSearchAtIndex(1));
    EXPECT_EQ(session.getRecentSearchCount(), 1u);
}

// Whoever shows a recent search hears of its removal while it still lives; one the session does not hold goes
// unannounced.
TEST_F(CSearchSessionTests, RemovingARecentSearchAnnouncesItBeforeItGoes)
{
    CSearchSession session;
    CMediaAssetRecentSearch* door = session.addRecentSearch(CString("door"), assets({0, 1}));
    session.addRecentSearch(CString("wind"), CMediaAssetArray());
    SBroadcastRecorder events({CSearchSession::kRecentSearchRemovedKind}, CSearchSession::kRecentSearchParameter);
    std::vector<UInt32> heldCounts;
    // Runs while the removal is being announced. It reads the search through the event's pointer
    // and then asks the session for its count, so it notes two numbers for each event.
    events.mOnEvent = [&](const CEvent& event) {
        auto* recentSearch = static_cast<const CMediaAssetRecentSearch*>(
                event.getObjectParameter(CSearchSession::kRecentSearchParameter));
        heldCounts.push_back(recentSearch->getMediaAssetCount());
        heldCounts.push_back(session.getRecentSearchCount());
    };
    // This search never belonged to the session, so removing it must neither send an event nor
    // mark the session modified.
    CMediaAssetRecentSearch stranger{CString("stranger")};
    session.setDirty(false);
    session.removeRecentSearch(&stranger);
    EXPECT_TRUE(events.mKinds.empty());
    EXPECT_FALSE(session.isDirty());

    session.removeRecentSearch(door);
    EXPECT_EQ(events.mKinds, (std::vector<OSType>{'SS05'}));
    // The search may be gone by now, so only its address is compared and nothing is read through
    // the pointer.
    EXPECT_EQ(events.mObjects, (std::vector<const void*>{door}));
    EXPECT_EQ(events.mSenders, (std::vector<const void*>{session.getEventSender()}));
    // The first 2 is the number of assets in the search being removed, and the second is the
    // session's count, which still includes that search during the event.
    EXPECT_EQ(heldCounts, (std::vector<UInt32>{2, 2}));
    EXPECT_EQ(session.getRecentSearchCount(), 1u);
    EXPECT_TRUE(session.isDirty());
}

// A bin's removal is told while the bin still lives, the bin that takes its place already current; the last one's
// default successor is current when it is announced.
TEST_F(CSearchSessionTests, RemovingABinAnnouncesItBeforeItGoes)
{
    CSearchSession session;
    CMediaAssetBin* first = session.getCurrentBin();
    // Two assets let the callback recognise this bin by its contents while its removal is
    // announced.
    first->addMediaAssets(assets({0, 1}));
    CMediaAssetBin* keepers = session.addBin(CString("Keepers"));
    SBroadcastRecorder events({CSearchSession::kBinAddedKind, CSearchSession::kBinRemovedKind},
            CSearchSession::kBinParameter);
    std::vector<const void*> currentBins;
    std::vector<UInt32> heldCounts;
    // Adds one entry to each vector for every event heard, so an index into currentBins or
    // heldCounts matches the same index into events.mKinds.
    events.mOnEvent = [&](const CEvent& event) {
        currentBins.push_back(session.getCurrentBin());
        heldCounts.push_back(static_cast<const CMediaAssetBin*>(
                event.getObjectParameter(CSearchSession::kBinParameter))->getMediaAssetCount());
    };
    CMediaAssetBin stranger{CString("stranger")};
    session.setDirty(false);
    session.removeBin(&stranger);
    EXPECT_TRUE(events.mKinds.empty());
    EXPECT_FALSE(session.isDirty());

    session.removeBin(first);
    EXPECT_EQ(events.mKinds, (std::vector<OSType>{'SS06'}));
    EXPECT_EQ(events.mObjects, (std::vector<const void*>{first}));
    // The successor was current before the removal of the first bin was announced, so a listener
    // that asks for the current bin never gets the one that is leaving.
    EXPECT_EQ(currentBins, (std::vector<const void*>{keepers}));
    EXPECT_EQ(heldCounts, (std::vector<UInt32>{2}));
    EXPECT_TRUE(session.isDirty());

    session.removeBin(keepers);
    // Removing the last bin yields two more events, its removal and then the addition of the
    // default bin. This is an ASSERT because the lines below index up to the third event.
    ASSERT_EQ(events.mKinds, (std::vector<OSType>{'SS06', 'SS06', 'SS01'}));
    EXPECT_EQ(events.mObjects[1], keepers);
    // While the last bin's removal is announced there is no current bin at all, so a listener to
    // this event must be ready for null.
    EXPECT_EQ(currentBins[1], nullptr);
    EXPECT_EQ(events.mObjects[2], session.getCurrentBin());
    EXPECT_EQ(currentBins[2], session.getCurrentBin());
    EXPECT_EQ(sBinNames(session), (std::vector<std::string>{"Default Bin"}));
}

TEST_F(CSearchSessionTests, ProcessorEventsAreHandedOnAndTheRestRefused)
{
    CSearchSession session;
    SSessionListener listener;
    // No event handler has been set yet, and these four kinds still count as handled.
    for (OSType kind : {'Pro1', 'Pro3', 'Pro4', 'Pro5'})
        EXPECT_EQ(session.handleEvent(CEvent(kind)), kNoError) << sCode(kind);
    session.setEventHandler(&listener);
    // With the listener set, its own result comes back through the session for the four kinds
    // handed on. Other kinds are refused, even Pro2 and the session's own SS02.
    struct SCase {
        OSType mKind;
        SError mResult;
    } cases[] = {{'Pro1', SSessionListener::kMark}, {'Pro3', SSessionListener::kMark},
                 {'Pro4', SSessionListener::kMark}, {'Pro5', SSessionListener::kMark},
                 {'Pro2', CEvent::kNotHandledError}, {'Imp1', CEvent::kNotHandledError},
                 {'SS02', CEvent::kNotHandledError}};
    for (const SCase& testCase : cases)
        EXPECT_EQ(session.handleEvent(CEvent(testCase.mKind)), testCase.mResult) << sCode(testCase.mKind);
    // Seven events were sent and four arrived, so a refused kind does not reach the listener
    // either.
    EXPECT_EQ(listener.mEvents.size(), 4u);
}

TEST_F(CSearchSessionTests, CopyingRunsTheSessionsCopierWithItsSettings)
{
    // The asset's file has to exist in the library's folder under the name the asset was given,
    // because it is the source of the copy.
    sSave(sText(mLibrary->getFolderPath()) + "/door.wav", "RIFF take");
    std::string destination = path("Copies");
    ASSERT_EQ(CFolderX(CURLCFImplementation(CString(destination.c_str()), true, 0)).create(), kNoError);
    CSearchSession session;
    session.getCopySettings().mDestFolder = CFolderX(CURLCFImplementation(CString(destination.c_str()), true, 0));
    SSessionListener listener;
    ASSERT_EQ(session.startCopying(nullptr, &listener, assets({0})), kNoError);
    // startCopying returns while the copy is still under way, so the loop has to run until the
    // finishing event arrives before any result can be checked.
    EXPECT_TRUE(session.isCopying());
    ASSERT_TRUE(mLoop.runUntil([&] { return listener.count(CMediaAssetCopier::kKindFinished) == 1; }));

    EXPECT_FALSE(session.isCopying());
    EXPECT_EQ(sLoad(destination + "/door.wav"), "RIFF take");
    EXPECT_EQ(listener.count(CMediaAssetCopier::kKindProgress), 1u);
    // Neither changing the copy settings directly nor the copying itself marks the session
    // modified.
    EXPECT_FALSE(session.isDirty());
}

TEST_F(CSearchSessionTests, SavedBinsSearchesSettingsAndWindowKeysReadBackEqual)
{
    CSearchSession session(sFileAt(path("Search.snsf")));
    session.addMediaAssetsToCurrentBin(assets({0, 1}));
    CMediaAssetBin* keepers = session.addBin(CString("Keepers"));
    keepers->setComment(CString("best takes"));
    // Making Keepers current sends the next asset there, so the two bins end up with different
    // contents: indexes 0 and 1 in the first, 3 in the second.
    session.setCurrentBin(keepers);
    session.addMediaAssetsToCurrentBin(assets({3}));
    session.addRecentSearch(CString("door"), assets({2, 0}));
    // The naming options differ, 4 for copying and 2 for processing, so mixing up the two groups
    // of settings would show.
    session.getCopySettings().mNamingOption = 4;
    session.getCopySettings().mRetainStructure = true;
    session.getProcessSettings().mNamingOption = 2;
    session.getProcessSettings().mRetainStructure = true;
    CDictionaryX window;
    window.setString(CString("windowFrame"), CString("{{10, 20}, {800, 600}}"));
    window.setUInt32(CString("splitPosition"), 240);
    session.setSettings(window);
    ASSERT_EQ(session.writeToFile(), kNoError);
    EXPECT_FALSE(session.isDirty());
    // The two window keys lie at the root beside the session's own keys, not under a key of their
    // own.
    EXPECT_EQ(sWitnessRootKeys(path("Search.snsf")),
              "DBMediaObjectCopySettings DBMediaObjectProcessSettings currentMediaAssetBinUniqueKey mediaAssetBins "
              "mediaAssetRecentSearches splitPosition windowFrame");

    CSearchSession read(sFileAt(path("Search.snsf")));
    ASSERT_EQ(read.readFromFile(), kNoError);
    EXPECT_FALSE(read.isDirty());
    EXPECT_EQ(sBinNames(read), (std::vector<std::string>{"Default Bin", "Keepers"}));
    for (UInt32 i = 0; i < 2; i++) {
        CMediaAssetBin* original = session.getBinAtIndex(i);
        CMediaAssetBin* copy = read.getBinAtIndex(i);
        // The unique ID has to survive the round trip, since the document names its current bin by
        // that ID.
        EXPECT_EQ(copy->getUniqueID(), original->getUniqueID());
        EXPECT_EQ(copy->getComment(), original->getComment());
        EXPECT_EQ(sItems(copy->getMediaAssets()), sItems(original->getMediaAssets()));
    }
    EXPECT_EQ(read.getCurrentBin(), read.getBinAtIndex(1));
    ASSERT_EQ(read.getRecentSearchCount(), 1u);
    EXPECT_EQ(sText(read.getRecentSearchAtIndex(0)->getSearchString()), "door");
    EXPECT_EQ(sItems(read.getRecentSearchAtIndex(0)->getMediaAssets()), sItems(assets({2, 0})));
    EXPECT_EQ(read.getCopySettings().mNamingOption, 4);
    EXPECT_TRUE(read.getCopySettings().mRetainStructure);
    EXPECT_TRUE(read.getProcessSettings() == session.getProcessSettings());
    // Only the two window keys come back as settings; the session's own root keys are kept out of
    // them.
    EXPECT_EQ(read.getSettings().getCount(), 2u);
    EXPECT_EQ(sText(read.getSettings().getString(CString("windowFrame"), CString())), "{{10, 20}, {800, 600}}");
    EXPECT_EQ(read.getSettings().getUInt32(CString("splitPosition"), 0), 240u);
    EXPECT_EQ(sFirstRecentDocument(), "Search.snsf");
}

TEST_F(CSearchSessionTests, TheCurrentBinIsTheOneNamedOrElseTheFirst)
{
    // These bins belong to no session. Their dictionaries are put into the document by hand, so
    // the key for the current bin can be chosen freely.
    CMediaAssetBin first(CString("First")), second(CString("Second"));
    // A key equal to the second bin's ID selects that bin, while a key that matches neither falls
    // back to the first. Second is expected just once, so always taking the first bin would fail.
    struct SCase {
        std::string mKey;
        const char* mCurrent;
    } cases[] = {{sText(second.getUniqueID()), "Second"}, {"no such bin", "First"}, {"", "First"}};
    for (const SCase& testCase : cases) {
        std::unique_ptr<CSearchSession> session = open(document([&](CDictionaryX& root, const CDocumentContext& context) {
            CArrayX bins = context.createArray();
            bins += sBinForm(first, context);
            bins += sBinForm(second, context);
            root.setArray(CString("mediaAssetBins"), bins);
            root.setString(CString("currentMediaAssetBinUniqueKey"), CString(testCase.mKey.c_str()));
        }));
        EXPECT_EQ(sText(session->getCurrentBin()->getName()), testCase.mCurrent) << testCase.mKey;
    }
}

TEST_F(CSearchSessionTests, ADocumentWithoutBinsOpensWithOneCurrentDefaultBin)
{
    // The bin array is present but empty and the key names a bin that does not exist, so reading
    // has to supply the default bin itself.
    std::unique_ptr<CSearchSession> session = open(document([](CDictionaryX& root, const CDocumentContext& context) {
        root.setArray(CString("mediaAssetBins"), context.createArray());
        root.setString(CString("currentMediaAssetBinUniqueKey"), CString("gone"));
    }));
    EXPECT_EQ(sBinNames(*session), (std::vector<std::string>{"Default Bin"}));
    EXPECT_EQ(session->getCurrentBin(), session->getBinAtIndex(0));
    // Supplying the default bin while reading does not mark the session modified.
    EXPECT_FALSE(session->isDirty());
    // The supplied bin is a full one: it takes an asset, is saved and comes back as the current
    // bin with that asset.
    session->addMediaAssetsToCurrentBin(assets({1}));
    EXPECT_EQ(session->writeToFile(), kNoError);
    CSearchSession read(sFileAt(path("Search.snsf")));
    ASSERT_EQ(read.readFromFile(), kNoError);
    EXPECT_EQ(sItems(read.getCurrentBin()->getMediaAssets()), sItems(assets({1})));
}
