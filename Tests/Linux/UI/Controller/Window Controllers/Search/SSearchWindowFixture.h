// The search window's tests: a database made in the test (two libraries over folders of their own, a set, a smart
// set, 30 assets whose files exist but for one offline asset, one asset of a protected codec and one file of two
// audio tracks), scripted alerts and panels, two screens, a delegate that records what it hears, and the window's
// preferences cleared around each test.

#pragma once

#include "../../../../../Media Info/AssetCollectionFixtures.h"

#include "CAudioTrackMediaInfo.h"
#include "CDatabase.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CPreferences.h"
#include "CSearchSession.h"
#include "CURLCFImplementation.h"
#include "DatabaseInterface.h"
#include "MediaAssetsColumnSettings.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFSearchMasterOutlineView.h"
#include "QFWindow.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "ScreenList.h"
#include "Search/SearchWindowController.h"
#include "Search/SearchWindowControllerDelegate.h"
#include "SessionWindowControllerDelegate.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SearchWindowFixtures {

using namespace AssetCollectionFixtures;

// Reads only the first file info, which is enough here: addAsset gives each asset exactly one,
// even the asset of two audio tracks.
inline std::string sName(const CMediaAsset* asset)
{
    return sUTF8(asset->getFileMediaInfoAtIndex(0)->getFilename());
}

// Keeps the order of the array, so comparing the result with a written-out list checks the order
// as well as the members.
inline std::vector<std::string> sNames(const CMediaAssetArray& assets)
{
    std::vector<std::string> names;
    for (const CMediaAsset* asset : assets)
        names.push_back(sName(asset));
    return names;
}

// The path goes in twice, as the URL and as the plain string. The false flag differs from the true
// that is passed for folders elsewhere in these tests.
inline CFileX sFileAtPath(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// A file that does not exist reads as an empty string, not as an error, so a test can call this in
// a loop until another program has written the file. Binary mode keeps line breaks as they are on
// disk.
inline std::string sReadFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// One object plays both delegate roles of the window and turns what it hears into strings, so a
// test can compare plain values after the call has returned.
class SRecordingSearchDelegate : public SearchWindowControllerDelegate, public SessionWindowControllerDelegate {
public:
    void searchWindowControllerReceivedURLs(SearchWindowController&, const QList<QUrl>& urls) override
    {
        std::vector<std::string> texts;
        for (const QUrl& url : urls)
            texts.push_back(url.toString().toStdString());
        // One entry for each call: the outer size counts the drops, the inner size the files of a
        // drop.
        mReceivedURLs.push_back(texts);
    }
    bool searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController&,
                                                              const CMediaAssetArray& mediaAssets) override
    {
        mOpenedInEditor.push_back(sNames(mediaAssets));
        // The answer the window gets is the test's choice; it is yes unless the test clears
        // mOpensEditor.
        return mOpensEditor;
    }
    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController&) override {}
    void sessionWindowControllerClose(SessionWindowController&) override { mClosed++; }
    void sessionWindowControllerCancelledClose(SessionWindowController&) override {}

    std::vector<std::vector<std::string>> mReceivedURLs;
    std::vector<std::vector<std::string>> mOpenedInEditor;
    bool mOpensEditor = true;
    int mClosed = 0;
};

// The constructor prepares screens, preferences and database but no window: a test calls make()
// first, and the helpers below it that use mController need that call to have been made. One
// controller is held at a time.
class SSearchWindowFixture : public testing::Test {
protected:
    static constexpr int kAssetCount = 30;
    // The three special assets have numbers below 20, so they belong to the first library:
    // rain_1.wav is offline, wind_2.wav protected and glass_3.wav has two tracks.
    static constexpr int kOfflineAsset = 1;
    static constexpr int kProtectedAsset = 2;
    static constexpr int kTwoTrackAsset = 3;
    // Asset i is named after word i mod 6: "door" names assets 0, 6, 12, 18 and 24.
    static constexpr const char* kWords[] = {"door", "rain", "wind", "glass", "steps", "water"};

    static void SetUpTestSuite() { sSetupMetadata(); }

    SSearchWindowFixture()
    {
        // The second screen continues where the first ends: it starts at x 1920 and reaches to
        // 3200.
        ScreenList::setScreenFramesForTesting({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
        sClearPreferences();
        sEmptyDatabase();
        // A newly made interface replaces the callbacks an earlier test may have set.
        SDatabaseInterface::sGet() = SDatabaseInterface();
        // The smart-set editor, confirmed at once.
        SDatabaseInterface::sGet().mEditSmartSet = [](CMediaAssetSet*) { return true; };
        // The libraries must exist before the loop below, as addAsset picks one of them and makes
        // its file in that library's folder.
        mLibraries[0] = CDatabase::addMediaAssetLibrary(sLibraryForm("Foley", sNewFolder("Foley").getPath()), 0);
        mLibraries[1] = CDatabase::addMediaAssetLibrary(sLibraryForm("Ambience", sNewFolder("Ambience").getPath()), 0);
        // Added in order, so asset number i is also index i of mAssets; show() and select() rely
        // on this.
        for (int i = 0; i < kAssetCount; i++)
            mAssets.add(addAsset(i));
        CMediaAssetArray favourites;
        // These are steps_4.wav, water_5.wav and door_6.wav.
        for (int i : {4, 5, 6})
            favourites.add(mAssets[(UInt32) i]);
        mSet = CDatabase::createMediaAssetSet(CString("Favourites"), nullptr, favourites);
        mSmartSet = CDatabase::createMediaAssetSmartSet();
        mSmartSet->setName(CString("Loud"));
    }
    ~SSearchWindowFixture() override
    {
        // The window goes first, and one pass of the event loop handles what it left queued while
        // the database still has its contents. The preferences are cleared after that, so a value
        // stored while the window closes does not reach the next test.
        mController.reset();
        QTest::qWait(0);
        sEmptyDatabase();
        SDatabaseInterface::sGet() = SDatabaseInterface();
        sClearPreferences();
        ScreenList::restorePlatformScreens();
    }

    static void sEmptyDatabase()
    {
        // Sets go before the libraries whose assets they list.
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
    }

    static void sClearPreferences()
    {
        using C = SearchWindowController;
        // The casts bring preferences of several types to one pointer type, which the braced list
        // needs to be looped over. A preference added to the window and not listed here would
        // carry over from test to test.
        for (const SPref* pref : {(const SPref*) &C::kWindowXPref, (const SPref*) &C::kWindowYPref,
                                  (const SPref*) &C::kWindowWidthPref, (const SPref*) &C::kWindowHeightPref,
                                  (const SPref*) &C::kHBarPosPref, (const SPref*) &C::kVBarPosPref,
                                  (const SPref*) &C::kVBarOpenedPosPref, &C::kDisplayedColumnsPref,
                                  (const SPref*) &C::kSortTypePref, (const SPref*) &C::kSortOrderPref,
                                  &C::kLastCopyDestinationBookmarkDataPref, &C::kLastCopyDestinationPref})
            CPreferences::remove(*pref);
    }

    CMediaAsset* addAsset(int i)
    {
        // Assets 0 to 19 go to Foley and 20 to 29 to Ambience. Asset 20, for example, is word 20
        // mod 6 = 2, so it becomes wind_20.wav in Ambience.
        CMediaAssetLibrary* library = mLibraries[(i < 20) ? 0 : 1];
        std::string name = std::string(kWords[i % 6]) + "_" + std::to_string(i) + ".wav";
        auto* asset = new CMediaAsset(library);
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(sText(name));
        file->setFileTypeID('WAVE');
        for (int track = 0; track < ((i == kTwoTrackAsset) ? 2 : 1); track++) {
            CAudioTrackMediaInfo* audio = file->addAudioTrackMediaInfo();
            audio->setChannels(2);
            audio->setCodecTypeID((i == kProtectedAsset) ? 'drms' : 'NONE');
        }
        asset->addFileMediaInfo(file);
        // Opening for writing and closing at once leaves an empty file, which is enough for the
        // asset to count as present. The offline asset gets its file info but no file.
        if (i != kOfflineAsset) {
            CFileX real(library->getFolder(), sText(name), 0);
            EXPECT_EQ(real.open(CFileX::kOpenModeWrite), kNoError);
            EXPECT_EQ(real.close(), kNoError);
        }
        // Has to come after the file is made, or the asset would be judged by a folder that does
        // not hold it yet.
        asset->updateAvailability();
        return asset;
    }

    // Untitled for an empty path; the read error comes back through the pointer.
    SearchWindowController& make(const std::string& path = std::string(), SError* error = nullptr)
    {
        auto* session = path.empty() ? new CSearchSession() : new CSearchSession(sFileAtPath(path));
        SError readError = kNoError;
        // A read error does not fail the test here; a test that expects one passes a pointer and
        // checks it.
        mController = SearchWindowController::searchWindowControllerWithWindowNibName("SearchWindow", session,
                                                                                     &readError);
        if (error != nullptr)
            *error = readError;
        // Set only once the controller exists, so the recorder hears nothing from its making.
        // mDelegate is declared before mController and so outlives it.
        mController->setDelegate(&mDelegate);
        return *mController;
    }

    // A session document holding these settings.
    std::string makeDocument(const CDictionaryX& settings, const char* name = "Search.sonarium-search")
    {
        // The session is written out and dropped; the returned path is meant for make(), which
        // reads the document anew.
        std::string path = mFolder.mPath + "/" + name;
        CSearchSession session(sFileAtPath(path));
        session.setSettings(settings);
        EXPECT_EQ(session.writeToFile(), kNoError);
        return path;
    }

    QFMediaAssetsOutlineView& list() { return mController->getMediaAssetsOutlineView(); }
    CSearchSession& session() { return mController->getSearchSession(); }

    // The asset list shows these assets (of the fixture's numbers), these selected.
    void show(std::initializer_list<int> shown, std::initializer_list<int> selected = {})
    {
        CMediaAssetArray assets;
        for (int i : shown)
            assets.add(mAssets[(UInt32) i]);
        // Fills the list through the callback the master list uses, so the window reacts as it
        // does to a choice made there. The selection follows, since rows can be selected only once
        // they are shown.
        mController->qfSearchMasterOutlineViewShowMediaAssets(mController->getSearchMasterOutlineView(), assets);
        select(selected);
    }
    void select(std::initializer_list<int> selected)
    {
        // The new selection replaces the old one. An empty list just clears it.
        list().selectionModel()->clearSelection();
        for (int i : selected) {
            for (int row = 0; row < list().model()->rowCount(); row++) {
                QModelIndex index = list().model()->index(row, 0);
                // Rows are found by their asset, not by number, so the list's sort order does not
                // matter. An asset that is not shown is passed over without an error.
                if (list().mediaAssetForIndex(index) == mAssets[(UInt32) i])
                    list().selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    SInstalledColorRegistry mColors;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
    STemporaryFolder mFolder{"SearchWindow"};
    CMediaAssetLibrary* mLibraries[2] = {nullptr, nullptr};
    CMediaAssetArray mAssets;
    CMediaAssetSet* mSet = nullptr;
    CMediaAssetSet* mSmartSet = nullptr;
    SRecordingSearchDelegate mDelegate;
    std::shared_ptr<SearchWindowController> mController;
};

} // namespace SearchWindowFixtures
