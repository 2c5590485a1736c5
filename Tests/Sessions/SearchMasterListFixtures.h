// The master list's tests: a database of libraries and sets made in the test, a session, and the outline's side
// as a listener that records every event it hears (and may call back into the list while it hears one).

#pragma once

#include "../Media Info/AssetCollectionFixtures.h"
#include "CDatabase.h"
#include "CMasterListTestSession.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CMediaInfoMetadataItems.h"
#include "CSearchMasterListCore.h"
#include "DatabaseInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SearchMasterListFixtures {

using namespace AssetCollectionFixtures;

// One event as the outline heard it, its arrays copied.
struct SHeard {
    OSType mKind;
    // Null when the event carried no single item, just as the vectors stay empty without their
    // parameters. The pointers are not owned, so after the item or asset is gone they are good
    // only for comparing.
    CSMLItem* mItem;
    std::vector<CSMLItem*> mItems;
    std::vector<CMediaAsset*> mAssets;
};

class COutlineRecorder : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        // Each parameter is looked for on its own, so one event may fill any combination of the
        // fields. The arrays are copied because the event only points to them and they need not
        // outlive it.
        SHeard heard{event.getKind(), nullptr, {}, {}};
        if (event.hasParameter(CSearchMasterListCore::kItemParameter))
            heard.mItem = static_cast<CSMLItem*>(event.getObjectParameter(CSearchMasterListCore::kItemParameter));
        if (event.hasParameter(CSearchMasterListCore::kItemsParameter))
            for (CSMLItem* item :
                    *static_cast<CSMLItem::Items*>(event.getObjectParameter(CSearchMasterListCore::kItemsParameter)))
                heard.mItems.push_back(item);
        if (event.hasParameter(CMediaAssetArray::kAssetsParameter))
            for (CMediaAsset* asset :
                    *static_cast<CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter)))
                heard.mAssets.push_back(asset);
        // Recorded before the callback runs, so the callback finds the current event last in
        // mHeard, and events it sets off by calling into the list line up behind it.
        mHeard.push_back(heard);
        if (mOnEvent)
            mOnEvent(event);
        return kNoError;
    }

    std::vector<OSType> kinds() const
    {
        std::vector<OSType> kinds;
        for (const SHeard& heard : mHeard)
            kinds.push_back(heard.mKind);
        return kinds;
    }
    // The assets of the last 'SMC6'.
    std::vector<CMediaAsset*> shownAssets() const
    {
        // Searches from the newest event backwards. An empty result means either that no such
        // event came or that the last one carried no assets.
        for (auto heard = mHeard.rbegin(); heard != mHeard.rend(); ++heard)
            if (heard->mKind == CSearchMasterListCore::kShowAssetsKind)
                return heard->mAssets;
        return {};
    }

    std::vector<SHeard> mHeard;
    std::function<void(const CEvent&)> mOnEvent;
};

inline std::vector<CMediaAsset*> sAssets(const CMediaAssetArray& array)
{
    return std::vector<CMediaAsset*>(array.getMediaAssets(), array.getMediaAssets() + array.getCount());
}

// Keeps the order of the parts and any duplicates, so an expected list can be put together library
// by library.
inline std::vector<CMediaAsset*> sJoined(std::initializer_list<std::vector<CMediaAsset*>> parts)
{
    std::vector<CMediaAsset*> joined;
    for (const std::vector<CMediaAsset*>& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

class SearchMasterListTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A local static is initialised once per process, so the families are registered a single
        // time although every suite built on this fixture calls this method. The comma expression
        // only supplies a value to initialise it with.
        static bool sIsRegistered = (sRegisterMediaInfoFamilies(), true);
        (void) sIsRegistered;
    }

    void SetUp() override
    {
        sEmptyDatabase();
        // The interface is a shared object, so each test starts from a new one and cannot inherit
        // functions set by an earlier test. Only the smart set function is then filled in, and it
        // answers true at once.
        SDatabaseInterface::sGet() = SDatabaseInterface();
        SDatabaseInterface::sGet().mEditSmartSet = [](CMediaAssetSet*) { return true; };
    }

    void TearDown() override
    {
        // The list goes before the database is emptied, so it neither hears of those removals nor
        // outlives the libraries and sets that it shows.
        mList.reset();
        sEmptyDatabase();
        SDatabaseInterface::sGet() = SDatabaseInterface();
    }

    static void sEmptyDatabase()
    {
        // Sets can hold assets of the libraries, so they are removed first.
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
    }

    // A top-level library over a new folder, or over a missing one when offline.
    static CMediaAssetLibrary* sAddLibrary(const std::string& name, bool available = true)
    {
        CString path = available ? sNewFolder(name).getPath() : sText("/nonexistent/" + name);
        return CDatabase::addMediaAssetLibrary(sLibraryForm(name, path), 0);
    }

    // Its folder is made below the parent's when that one exists.
    static CMediaAssetLibrary* sAddChild(CMediaAssetLibrary* parent, const std::string& name)
    {
        if (parent->getFolder().doesExist()) {
            EXPECT_EQ(CFolderX(parent->getFolder(), sText(name)).create(), kNoError);
        }
        // The path is left empty and the folder is given by name alone, so the child's place
        // follows from its parent's folder.
        CDictionaryX form = sLibraryForm(name, CString());
        form.setString(CString("folderName"), sText(name));
        return parent->addChildLibrary(form, 0);
    }

    static std::vector<CMediaAsset*> sAddAssets(CMediaAssetLibrary* library, int count)
    {
        std::vector<CMediaAsset*> assets;
        // Each asset is tied to its library by the constructor and is not deleted here.
        for (int i = 0; i < count; i++)
            assets.push_back(new CMediaAsset(library));
        return assets;
    }

    static CMediaAssetArray sArray(const std::vector<CMediaAsset*>& assets)
    {
        CMediaAssetArray array;
        for (CMediaAsset* asset : assets)
            array.add(asset);
        return array;
    }

    static CMediaAssetSet* sAddSet(const std::string& name, CMediaAssetSet* parent = nullptr,
            const std::vector<CMediaAsset*>& assets = {})
    {
        return CDatabase::createMediaAssetSet(sText(name), parent, sArray(assets));
    }

    static CMediaAssetSet* sAddSmartSet(const std::string& name)
    {
        CMediaAssetSet* set = CDatabase::createMediaAssetSmartSet();
        set->setName(sText(name));
        return set;
    }

    // Sends a database event without changing the database. The three library kinds carry the
    // collection as the library parameter and every other kind as the set parameter, so a further
    // library kind has to be added to the test below.
    static void sSendCollectionEvent(OSType kind, const void* collection)
    {
        CEvent event(kind);
        bool isLibraryEvent = (kind == 'LiAD') || (kind == 'LiRm') || (kind == 'LiUp');
        event.setObjectParameter(isLibraryEvent ? CDatabase::kLibraryParameter : CDatabase::kSetParameter, collection);
        event.sendToRegisteredHandlers(nullptr);
    }

    // Builds the list on first use, so a test can fill the database beforehand and have the list
    // start from it. The helpers below all come through here, and the first of them to be called
    // creates the list.
    CSearchMasterListCore& list()
    {
        if (!mList)
            mList = std::make_unique<CSearchMasterListCore>(mOutline, mSession);
        return *mList;
    }

    // Heading kinds are two apart while the top-level items are adjacent: kind 0 gives item 0,
    // kind 2 item 1 and kind 4 item 2.
    CSMLItem& heading(UInt32 kind) { return *list().getTopLevelItems()[kind / 2]; }
    // The row at a path of child indexes below a heading.
    CSMLItem& row(UInt32 headingKind, std::initializer_list<UInt32> path)
    {
        // An empty path gives the heading itself, and {1, 0} gives the first child of its second
        // child.
        CSMLItem* item = &heading(headingKind);
        for (UInt32 index : path) {
            EXPECT_LT(index, item->getChildren().getCount());
            item = item->getChildren()[index];
        }
        return *item;
    }

    std::string displayText(const CSMLItem& item, UInt32 flags)
    {
        // The call also fills in an icon and two buttons; they are dropped here, since only the
        // text is wanted.
        const CImageX* icon = nullptr;
        UInt32 button1 = 99;
        UInt32 button2 = 99;
        return sUTF8(list().getItemDisplayValue(item, flags, icon, button1, button2));
    }

    void select(std::initializer_list<CSMLItem*> items)
    {
        CSMLItem::Items selection;
        for (CSMLItem* item : items)
            selection.add(item);
        list().setSelectedItems(selection);
    }

    COutlineRecorder mOutline;
    CMasterListTestSession mSession;
    // Declared after the outline and the session that it is built with, so it is also destroyed
    // before them.
    std::unique_ptr<CSearchMasterListCore> mList;
};

} // namespace SearchMasterListFixtures
