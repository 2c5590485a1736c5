/*
 * Runs a real copier over small files with its prompts answered by scripted alerts and panels.
 * Each test prepares the files and the destination, scripts the answers, and only then starts the
 * copy, which is pumped until the listener has seen it finish. What counts afterwards is the
 * prompts that were asked and the bytes left on disk.
 */
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetLibrary.h"
#include "MediaAssetCopierUIHandler.h"
#include "MediaAssetCopierUIPrompts.h"
#include "SJobHarness.h"
#include "SScriptedPanels.h"
#include "../../../../Media Processors/ImportFixtures.h"
#include "../../../../Media Processors/SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <fstream>
#include <string>

using namespace JobHarness;
using ImportFixtures::sFolder;

namespace {

// Counts the sheet calls instead of showing a window, so a test can tell that the copier asked for
// its sheet to be hidden.
struct SCountingCopierHandler : MediaAssetCopierUIHandler {
    void mediaAssetCopierShowSheet(CMediaAssetCopier*) override { mShows++; }
    void mediaAssetCopierHideSheet(CMediaAssetCopier*) override { mHides++; }

    int mShows = 0;
    int mHides = 0;
};

// A copy of plain files on a window, its prompts the program's.
struct SWindowCopy {
    SWindowCopy()
    {
        MediaAssetCopierUIPrompts::install();
        mDestination = mLibrary.getPath("destination");
        std::filesystem::create_directories(mDestination);
        mSettings.mDestFolder = sFolder(mDestination);
    }
    // The prompts are installed in a static interface that outlives this object, so it is cleared
    // here and later tests do not inherit it.
    ~SWindowCopy() { CMediaAssetCopierUI::setInterface(nullptr); }

    void addFile(const std::string& name)
    {
        // Each file holds its own name as content. A copy that went through would read "a.wav" and
        // cannot be mistaken for the "old" of an existing file.
        std::ofstream(mLibrary.getPath(name), std::ios::binary) << name;
        auto* asset = new CMediaAsset(mLibrary.mLibrary.get());
        auto* info = new CFileMediaInfo(nullptr);
        info->setFilename(CString(name.c_str()));
        asset->addFileMediaInfo(info);
        mLibrary.mLibrary->addMediaAsset(asset);
        mAssets.add(asset);
    }
    bool run()
    {
        // The info is a local whose address goes to the copier. It stays valid for the whole copy
        // because this function returns only after the pumping ends.
        SMediaAssetProcessorUIInfo info{static_cast<MediaAssetCopierUIHandler*>(&mHandler), &mWindow, -INFINITY,
                                        nullptr};
        mCopier.setup(&info, &mListener, &mSettings, mAssets);
        mCopier.start();
        return mStage.pumpUntil([this] { return mListener.hasFinished(); });
    }
    std::string read(const std::string& path) const
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The stage stands before the listener because the listener is constructed from it, and
    // members are built in the order of declaration.
    SJobStage mStage;
    SCopierListener mListener{mStage};
    SPipelineLibrary mLibrary;
    std::string mDestination;
    CMediaAssetArray mAssets;
    CMediaAssetCopierSettings mSettings;
    CMediaAssetCopier mCopier;
    QWidget mWindow;
    SCountingCopierHandler mHandler;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
};

} // namespace

TEST(CopierPromptsJobTests, ExistingCopiesAreSkippedForAllWithTheFirstButtonAndTheBox)
{
    SWindowCopy copy;
    copy.addFile("a.wav");
    copy.addFile("b.wav");
    for (const char* name : {"a.wav", "b.wav"})
        std::ofstream(copy.mDestination + "/" + name) << "old";
    // One answer is scripted for two conflicts: button 0 with the box ticked. The box carries the
    // answer over to b.wav, hence the single request expected below.
    copy.mAlerts.script(0, true);
    ASSERT_TRUE(copy.run());
    ASSERT_EQ(copy.mAlerts.mRequests.size(), 1u);
    EXPECT_EQ(sText(copy.mAlerts.mRequests[0].mMessageText), "The file \"a.wav\" already exists.");
    EXPECT_EQ(copy.read(copy.mDestination + "/a.wav"), "old");
    EXPECT_EQ(copy.read(copy.mDestination + "/b.wav"), "old");
    EXPECT_GE(copy.mHandler.mHides, 1);
}

TEST(CopierPromptsJobTests, ACancelledFolderChoiceStopsTheCopy)
{
    SWindowCopy copy;
    copy.addFile("a.wav");
    // The constructor creates only the destination itself, so this subfolder does not exist and
    // the copier has to ask for another one.
    copy.mSettings.mDestFolder = sFolder(copy.mDestination + "/vanished");
    copy.mPanels.scriptCancel();
    // A cancelled copy also reports its end to the listener, so run returns true here as well.
    ASSERT_TRUE(copy.run());
    ASSERT_EQ(copy.mPanels.mRequests.size(), 1u);
    EXPECT_EQ(copy.mPanels.mRequests[0].mTitle, "Choose Destination Folder");
    // The file must be in neither place: the missing folder was not created for it, and its parent
    // was not used instead.
    EXPECT_FALSE(std::filesystem::exists(copy.mDestination + "/vanished/a.wav"));
    EXPECT_FALSE(std::filesystem::exists(copy.mDestination + "/a.wav"));
    EXPECT_TRUE(copy.mAlerts.mRequests.empty());
}
