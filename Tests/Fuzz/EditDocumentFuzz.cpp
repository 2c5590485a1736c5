// Any bytes as an edit-session document, as pasteboard audio and as a copied data block: the load, the paste and
// the new session from data open what they can and refuse the rest without harm.

#include "../Support/SEditHarness.h"
#include "CAudioEditSession.h"
#include "CClipboard.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CMediaFileMetadata.h"
#include "CURLCFImplementation.h"
#include "FuzzHarness.h"
#include "STemporaryFolder.h"

#include <fstream>
#include <iterator>

namespace {

struct SEditFuzzStage {
    STemporaryFolder mFolder{"editfuzz"};
    std::string mPath = mFolder.mPath + "/Fuzz.snef";
};

SEditFuzzStage* sStage = nullptr;

// Each run on a stage of its own, pumped until nothing runs.
void sRun(const EditHarness::SEditSessionStage::FMakeSession& make, bool load, bool paste)
{
    EditHarness::SEditSessionStage stage(make);
    if (load)
        stage.mSession->startLoad();
    if (paste && stage.settle()) {
        EXPECT_EQ(sInsertFrames(stage.file(), std::vector<Float32>(2 * 64, 0.25f), 0), kNoError);
        stage.mSession->setSelection(stage.samples(3), stage.samples(10), 1, 2);
        // Pasted audio longer than the selection asks how to fit it: the user cancels.
        stage.mUI.script({1});
        stage.mSession->startPaste();
    }
    EXPECT_TRUE(stage.settle());
}

void sOpenEveryWay(const uint8_t* data, size_t size)
{
    CData bytes(data, (UInt32) size);
    {
        std::ofstream(sStage->mPath, std::ios::binary).write((const char*) data, (std::streamsize) size);
    }
    CFileX document(CURLCFImplementation(CString(sStage->mPath.c_str()), false, 0), 0);
    sRun([&document] { return std::make_unique<CAudioEditSession>(document, true); }, true, false);
    CClipboard::putDataOnClipboard(bytes, CAudioEditAction::mEditInfoTypeIdentifier, CClipboard::mClipboardName);
    sRun([] { return std::make_unique<CAudioEditSession>(); }, false, true);
    sRun([&bytes] { return std::make_unique<CAudioEditSession>(bytes); }, false, false);
}

// The saved document and the edit info of a copy of a small stereo session, with one marker and then with more
// markers, regions and a loop: every time's rate is a Float32 one flipped exponent bit away from a rate no count
// can take.
std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    EditHarness::SEditSessionStage stage;
    EXPECT_EQ(sInsertFrames(stage.file(), std::vector<Float32>(2 * 40, -0.5f), 0), kNoError);
    CMediaFileMetadata& metadata = *stage.mSession->getMediaFileMetadata();
    auto* marker = new CMarker;
    marker->mTime = stage.samples(4);
    metadata.addMarker(marker);
    CFileX document(CURLCFImplementation(CString(sStage->mPath.c_str()), false, 0), 0);
    CDictionaryX waveformViewSettings;
    auto addSeeds = [&] {
        stage.mSession->startSave(&document, true, true, &waveformViewSettings);
        EXPECT_TRUE(stage.settle());
        std::ifstream stream(sStage->mPath, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        CData copied;
        stage.mSession->setSelection(stage.samples(2), stage.samples(6), 0xFFFF, 3);
        stage.mSession->startCopyToData(&copied);
        EXPECT_TRUE(stage.settle());
        seeds.emplace_back((const char*) copied.getBytePtr(), copied.getSize());
    };
    addSeeds();
    for (UInt64 at = 3; at < 8; at++) {
        auto* more = new CMarker;
        more->mTime = stage.samples(at);
        metadata.addMarker(more);
        auto* region = new CRegion;
        region->mStartTime = stage.samples(at);
        region->mDuration = stage.samples(2);
        metadata.addRegion(region);
    }
    auto* loop = new CLoop;
    loop->mStartTime = stage.samples(2);
    loop->mDuration = stage.samples(5);
    metadata.addLoop(loop);
    addSeeds();
    return seeds;
}

} // namespace

TEST(Fuzz, EditDocuments)
{
    SEditFuzzStage stage;
    sStage = &stage;
    std::vector<std::string> seeds = sSeeds();
    ASSERT_EQ(seeds.size(), 4u);
    ASSERT_GT(seeds[0].size(), 100u);
    sRunFuzzFamily({"EditDocuments", sOpenEveryWay, seeds, 300});
    sStage = nullptr;
}
