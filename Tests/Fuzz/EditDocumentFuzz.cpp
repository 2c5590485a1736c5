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

// A saved document of a small stereo session with a marker, and the edit info of a copy.
std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    EditHarness::SEditSessionStage stage;
    EXPECT_EQ(sInsertFrames(stage.file(), std::vector<Float32>(2 * 40, -0.5f), 0), kNoError);
    auto* marker = new CMarker;
    marker->mTime = stage.samples(4);
    stage.mSession->getMediaFileMetadata()->addMarker(marker);
    CFileX document(CURLCFImplementation(CString(sStage->mPath.c_str()), false, 0), 0);
    CDictionaryX waveformViewSettings;
    stage.mSession->startSave(&document, true, true, &waveformViewSettings);
    EXPECT_TRUE(stage.settle());
    std::ifstream stream(sStage->mPath, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    CData copied;
    stage.mSession->setSelection(stage.samples(2), stage.samples(6), 0xFFFF, 3);
    stage.mSession->startCopyToData(&copied);
    EXPECT_TRUE(stage.settle());
    seeds.emplace_back((const char*) copied.getBytePtr(), copied.getSize());
    return seeds;
}

} // namespace

TEST(Fuzz, EditDocuments)
{
    SEditFuzzStage stage;
    sStage = &stage;
    std::vector<std::string> seeds = sSeeds();
    ASSERT_EQ(seeds.size(), 2u);
    ASSERT_GT(seeds[0].size(), 100u);
    sRunFuzzFamily({"EditDocuments", sOpenEveryWay, seeds, 300});
    sStage = nullptr;
}
