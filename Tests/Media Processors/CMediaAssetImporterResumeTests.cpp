// Resuming a paused folder import: the reader's wake, which a pause ignores, is taken again.

#include "CMediaAssetImporter.h"

#include "CFileX.h"
#include "ImportFixtures.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

using namespace ImportFixtures;

namespace {

std::atomic<bool> sIsReaderHeld(false);
std::atomic<bool> sHasReaderStarted(false);

void sHoldReader()
{
    sHasReaderStarted = true;
    while (sIsReaderHeld.load())
        usleep(1000);
}

} // namespace

// The file is read only after the resume, so the resumed job parks until the reader wakes it.
TEST(CMediaAssetImporterResumeTests, AResumedImportTakesTheReadersWake)
{
    sStartMediaFileRegistry();
    STemporaryFolder folder;
    SMainLoop loop;
    sWrite(folder.mPath + "/One.wav", sMakeWAVE(1, 44100, 16, 441));
    auto library = sMakeLibrary(folder.mPath);
    CFileX file(sFolder(folder.mPath), CString("One.wav"), 0);
    TPtrArray<CFileX*> files(&file);
    CImportRecorder recorder;
    CMediaAssetImporter importer;
    importer.setup(&recorder, 0);
    importer.addImportRecord(library.get(), CMediaAssetImporter::kModeRemoveWhenEmpty, &files);
    sIsReaderHeld = true;
    sHasReaderStarted = false;
    setMediaAssetImporterReaderHook(sHoldReader);
    importer.start();
    EXPECT_TRUE(loop.runUntil([] { return sHasReaderStarted.load(); }, 30.0));
    importer.pause();
    for (int pass = 0; pass < 20; pass++)
        loop.get().runOnePass();
    importer.resume();
    for (int pass = 0; pass < 20; pass++)
        loop.get().runOnePass();
    sIsReaderHeld = false;
    EXPECT_TRUE(loop.runUntil([&recorder] { return recorder.mIsFinished; }, 30.0));
    setMediaAssetImporterReaderHook(nullptr);

    EXPECT_EQ(recorder.getAssetNames(), std::vector<std::string>{"One.wav"});
}
