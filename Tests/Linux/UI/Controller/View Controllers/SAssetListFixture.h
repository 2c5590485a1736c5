// What the asset list's tests share: a library in a folder of its own whose assets have real (empty) files, the
// search window's default columns on keys of the test, a recording listener and a window holding the list.

#pragma once

#include "CAudioTrackMediaInfo.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CMetadataItemViewInfo.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CVideoTrackMediaInfo.h"
#include "MediaAssetsColumnSettings.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFMediaAssetsOutlineViewListener.h"
#include "QFWindow.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Stands in for the list's owner. Each notification appends a short word to mCalls, so a test can
// check which callbacks came, how often and in what order; the bin question is answered from
// mInBin.
class SRecordingAssetListListener : public QFMediaAssetsOutlineViewListener {
public:
    void qfMediaAssetsOutlineViewSortingChanged(QFMediaAssetsOutlineView&) override { mCalls.push_back("sorting"); }
    void qfMediaAssetsOutlineViewContainerOpenedOrClosed(QFMediaAssetsOutlineView&) override
    {
        mCalls.push_back("container");
    }
    void qfMediaAssetsOutlineViewSelectionChanged(QFMediaAssetsOutlineView&) override { mCalls.push_back("selection"); }
    void qfMediaAssetsOutlineViewMetadataUpdated(QFMediaAssetsOutlineView&) override { mCalls.push_back("metadata"); }
    void qfMediaAssetsOutlineViewPlaySelectedMediaAssets(QFMediaAssetsOutlineView&) override { mCalls.push_back("play"); }
    void qfMediaAssetsOutlineViewWillBeginEditing(QFMediaAssetsOutlineView&) override { mCalls.push_back("editing"); }
    // Leaves mCalls alone, so queries made by the list don't show up among the recorded
    // notifications. The match is by address: an asset counts as binned only if that very object
    // was put in mInBin.
    bool qfMediaAssetsOutlineViewIsMediaAssetInBin(QFMediaAssetsOutlineView&, const CMediaAsset& mediaAsset) override
    {
        return mInBin.contains(&mediaAsset);
    }

    std::vector<std::string> mCalls;
    std::set<const CMediaAsset*> mInBin;
};

struct SAssetListKeys {
    static constexpr SPref kColumnSettings{"testAssetListColumnSettings"};
    static constexpr SPref kDisplayedColumns{"testAssetListDisplayedColumns"};
    static constexpr SUInt32Pref kSortType{"testAssetListSortType", 0};
    static constexpr SUInt32Pref kSortOrder{"testAssetListSortOrder", 1};

    static void clear()
    {
        // The casts give the braced list one element type, without which the loop would not
        // compile. A key added to this struct has to be added here too, or its value carries over
        // from one test to the next.
        for (const SPref* pref : {&kColumnSettings, &kDisplayedColumns, (const SPref*) &kSortType,
                                  (const SPref*) &kSortOrder})
            CPreferences::remove(*pref);
    }
};

class SAssetListFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    SAssetListFixture()
    {
        // Runs before the view infos and the list exist, so they start without stored settings
        // even if an earlier run ended before its destructor could clear the keys.
        SAssetListKeys::clear();
        sSetSharedDefaultColumnWidth(100);
        // Counts the fixtures built in this process, so two tests never share a folder name: the
        // first gets "Asset list 1", the second "Asset list 2".
        static UInt32 sCount = 0;
        mFolder = std::make_unique<CFolderX>(*CFolderX::getPrivateTemporaryFolder(),
                                             CString(("Asset list " + std::to_string(++sCount)).c_str()));
        EXPECT_EQ(mFolder->create(), kNoError);
        CDictionaryX form;
        form.setString(CString("name"), CString("Foley"));
        form.setString(CString("locationPath"), mFolder->getPath());
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, form, 0);
        mViewInfos = std::make_unique<CMetadataItemViewInfos>(SAssetListKeys::kColumnSettings);
        sAddSearchColumnSettings(*mViewInfos, *CDatabase::getMetadataRegistry());
        mWindow.resize(900, 500);
        auto* layout = new QVBoxLayout(&mWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; adding it to the layout makes it a child of mWindow, which
        // then deletes it.
        mList = new QFMediaAssetsOutlineView();
        mList->setObjectName("assetList");
        layout->addWidget(mList);
    }
    ~SAssetListFixture() override { SAssetListKeys::clear(); }

    // An asset of files with so many audio and video tracks each; the files exist when present is set.
    CMediaAsset* addAsset(const std::vector<std::string>& filenames, UInt32 audioTracks = 1, UInt32 videoTracks = 0,
                          bool present = true)
    {
        auto* asset = new CMediaAsset(mLibrary.get());
        for (const std::string& filename : filenames) {
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(filename.c_str()));
            // The type is the same whatever tracks are asked for, so a file with video tracks
            // carries it too.
            file->setFileTypeID('WAVE');
            // Channel counts rise with the track: three audio tracks get 1, 2 and 3 channels.
            for (UInt32 i = 0; i < audioTracks; i++)
                file->addAudioTrackMediaInfo()->setChannels((UInt16) (i + 1));
            for (UInt32 i = 0; i < videoTracks; i++)
                file->addVideoTrackMediaInfo();
            asset->addFileMediaInfo(file);
            if (present) {
                // Opening for writing and closing at once leaves an empty file in the folder that
                // the library has as its location. With present false nothing is removed, so a
                // name used by an earlier call with present set still exists.
                CFileX real(*mFolder, CString(filename.c_str()), 0);
                EXPECT_EQ(real.open(CFileX::kOpenModeWrite), kNoError);
                EXPECT_EQ(real.close(), kNoError);
            }
        }
        // Has to follow the loop, when the asset has its file infos and the files are on disk.
        asset->updateAvailability();
        mAssets.add(asset);
        return asset;
    }

    // The listener is set before the list is set up, so notifications sent during setup land in
    // mCalls as well. Columns that setup is meant to find must be stored before this call. The
    // default sort arguments equal the defaults of the two sort keys.
    void setUp(UInt64 options, UInt32 sortType = 0, UInt32 sortOrder = 1)
    {
        mList->setOptions(options);
        mList->setSortTypePref(SAssetListKeys::kSortType);
        mList->setSortOrderPref(SAssetListKeys::kSortOrder);
        mList->setListener(&mListener);
        mList->setupWithMetadataItemViewInfos(mViewInfos.get(), CDatabase::getMetadataRegistry(),
                                              SAssetListKeys::kDisplayedColumns, sortType, sortOrder);
    }

    // The column identifiers after the outline column, in display order.
    std::vector<std::string> displayedColumns() const
    {
        std::vector<std::string> identifiers;
        // Position 0 is the outline column and is skipped. The header maps each visual position to
        // a logical one, which indexes the columns: with column 3 moved to position 1, the first
        // identifier comes from getColumns()[3]. Hidden sections are counted too.
        for (int visual = 1; visual < mList->header()->count(); visual++)
            identifiers.push_back(
                    mList->getTableColumns().getColumns()[(size_t) mList->header()->logicalIndex(visual)].mIdentifier);
        return identifiers;
    }

    // Reads the preference rather than the list, so it shows what was saved, as item IDs and not
    // as identifiers.
    std::vector<UInt32> storedDisplayedColumns() const
    {
        std::vector<UInt32> itemIDs;
        for (UInt32 itemID : CPreferences::getUInt32Array(SAssetListKeys::kDisplayedColumns, CString::mEmpty))
            itemIDs.push_back(itemID);
        return itemIDs;
    }

    void storeDisplayedColumns(const std::vector<UInt32>& itemIDs) const
    {
        TNumericArray<UInt32> array;
        for (UInt32 itemID : itemIDs)
            array.add(itemID);
        CPreferences::set(SAssetListKeys::kDisplayedColumns, array);
    }

    // The first file names of the top-level rows, in display order.
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        // Without a parent index the model counts top-level rows only, so children of an opened
        // container are left out. Every such row must yield an asset, since the pointer is used
        // unchecked.
        for (int row = 0; row < mList->model()->rowCount(); row++) {
            CMediaAsset* asset = mList->mediaAssetForIndex(mList->model()->index(row, 0));
            // An asset without files gives an empty string, which keeps one entry for each row.
            names.push_back((asset->getFileMediaInfoCount() > 0) ?
                                    std::string(asset->getFileMediaInfoAtIndex(0)->getFilename().getCString().getBytes()) :
                                    std::string());
        }
        return names;
    }

    // The selected rows' numbers, in ascending order.
    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        // Row numbers are relative to the parent, so a selected child can give the same number as
        // a top-level row.
        for (const QModelIndex& index : mList->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // Qt doesn't promise an order for the selected rows.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Gives the logical column, for use in model indexes; it doesn't follow columns moved in the
    // header.
    int modelColumnOf(UInt32 itemID) const
    {
        return mList->getTableColumns().getIndexOfColumn(QFMediaAssetsOutlineViewTableColumn::identifierForItemID(itemID));
    }

    // Members are destroyed in reverse order, so the order here matters: mWindow goes first and
    // takes the list with it, while the listener, assets, view infos and library that the list was
    // given or works with still exist.
    SInstalledColorRegistry mColors;
    std::unique_ptr<CFolderX> mFolder;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    std::unique_ptr<CMetadataItemViewInfos> mViewInfos;
    CMediaAssetArray mAssets;
    SRecordingAssetListListener mListener;
    QFWindow mWindow{nullptr, Qt::Window};
    // Not owned here; valid as long as mWindow lives.
    QFMediaAssetsOutlineView* mList;
};
