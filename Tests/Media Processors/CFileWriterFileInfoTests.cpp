/*
 * Checks how a set of output files gets its names, deals with files already on disk and swaps
 * finished files in. A test builds a CFileWriterFileInfos, usually gives it a folder, and adds
 * outputs that hold an ordered list of candidate names. It then either asks about the disk or
 * takes an output through createMediaFile() and completeWriting(). The folder has to be set before
 * the outputs that should use it, because a later setFolder() leaves earlier ones where they were.
 * CTestTracksMediaFile keeps static state, so a test that changes it puts it back.
 */
#include "CFileWriterFileInfo.h"

#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "CSplitAudioFileRegistry.h"
#include "CTestTracksMediaFile.h"
#include "SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Collects getFileName() of the outputs in their order. Before anything is written this is an
// output's first candidate, or a fallback text when it has none.
std::vector<std::string> sNames(const CFileWriterFileInfos& infos)
{
    std::vector<std::string> names;
    for (UInt32 index = 0; index < infos.getFileWriterFileInfoCount(); index++)
        names.push_back(infos.getFileWriterFileInfoAtIndex(index)->getFileName().getCString().getBytes());
    return names;
}

// Creates an empty file by opening it for writing and closing it. The ASSERT macros return from
// this helper alone, so a failure marks the test as failed but the caller runs on.
void sTouch(const SPipelineLibrary& library, const std::string& name)
{
    CFileX file = library.getFile(name);
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.close(), kNoError);
}

// Keeps the order of texts, which the tests rely on because it becomes the order of the
// candidates.
TPtrArray<CString*> sExtensions(const std::vector<const char*>& texts)
{
    TPtrArray<CString*> extensions(true);
    for (const char* text : texts)
        extensions.add(new CString(text));
    return extensions;
}

}

// With no candidate there is nothing to create: the name is a fallback text, the path is empty,
// and creating, writing and completing all give the same error.
TEST(CFileWriterFileInfoTests, AnOutputWithoutCandidatesCannotBeCreated)
{
    CFileWriterFileInfos infos;
    CFileWriterFileInfo* info = infos.addFileWriterFileInfo();
    EXPECT_EQ(info->getFileName(), CString("could not create file"));
    EXPECT_TRUE(info->getFilePath().isEmpty());
    // Another test here writes this type with the same kind of media info without error, so the
    // failure below comes from the missing candidates.
    sStartMediaFileRegistry();
    std::unique_ptr<CFileMediaInfo> fileInfo = CTestTracksMediaFile::sMakeInfo(1);
    EXPECT_EQ(info->createMediaFile(CMediaFileRegistry::getWriteFileInfoForID(CTestTracksMediaFile::kFileTypeID),
                                    fileInfo.get(), nullptr, *fileInfo, 0),
              kMediaFileCouldNotCreateError);
    CAudioData block(16);
    EXPECT_EQ(info->writeAudioData(0, &block), kMediaFileCouldNotCreateError);
    EXPECT_EQ(info->completeWriting(), kMediaFileCouldNotCreateError);
    // Unlike the writing calls above, setting a comment without a file is accepted as no error.
    EXPECT_EQ(info->setFinderComment(CString("comment")), kNoError);
    EXPECT_TRUE(info->getAudioTrackInFormats(0).isEmpty());
}

TEST(CFileWriterFileInfoTests, SplitOutputsAreNamedByTheNamingMode)
{
    const CSplitAudioFileExtensionSet* stereo = CSplitAudioFileRegistry::getDefaultExtensionSet(2);
    ASSERT_NE(stereo, nullptr);
    struct SCase {
        UInt32 mMode;
        std::vector<std::string> mFirstCandidates;
    };
    // For the base "Take 1", mode 0 adds the channel part but no extension, 1 joins the channel
    // with a dot and 2 with an underscore. 3 is none of these: the two outputs still exist, but
    // have no candidates and show the fallback text.
    const SCase cases[] = {
            {0, {"Take 1.L", "Take 1.R"}},
            {1, {"Take 1.L.aif", "Take 1.R.aif"}},
            {2, {"Take 1_L.aif", "Take 1_R.aif"}},
            {3, {"could not create file", "could not create file"}},
    };
    for (const SCase& testCase : cases) {
        CFileWriterFileInfos infos;
        infos.addSplitFileWriterFileInfos(*stereo, testCase.mMode, CString("Take 1"), sExtensions({"aif"}));
        EXPECT_EQ(sNames(infos), testCase.mFirstCandidates) << "mode " << testCase.mMode;
    }
}

TEST(CFileWriterFileInfoTests, EveryExtensionIsACandidateInOrder)
{
    SPipelineLibrary library;
    CFileWriterFileInfos infos;
    infos.setFolder(library.mFolder);
    infos.addSplitFileWriterFileInfos(*CSplitAudioFileRegistry::getDefaultExtensionSet(2), 1, CString("Take 1"),
                                      sExtensions({"aif", "aiff"}));
    // Just the second candidate of the second output is on disk. One output is therefore counted,
    // and it is listed by its first candidate, Take 1.R.aif, not by the .aiff file that was found.
    sTouch(library, "Take 1.R.aiff");
    CString names;
    // Starts as the opposite of the expected value, so the check proves that the call writes it.
    bool anyLocked = true;
    EXPECT_EQ(infos.getExistingFileNames(names, anyLocked), 1u);
    EXPECT_EQ(names, CString("Take 1.R.aif"));
    EXPECT_FALSE(anyLocked);
}

TEST(CFileWriterFileInfoTests, NoExistingCandidateGivesNoNames)
{
    SPipelineLibrary library;
    CFileWriterFileInfos infos;
    infos.setFolder(library.mFolder);
    infos.addFileWriterFileInfo()->addFileName(CString("new.wav"));
    // Old text must be cleared even when nothing is found, or a caller would show names left from
    // an earlier call.
    CString names("stale");
    bool anyLocked = true;
    EXPECT_EQ(infos.getExistingFileNames(names, anyLocked), 0u);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(anyLocked);
    EXPECT_FALSE(infos.getFileWriterFileInfoAtIndex(0)->anyFileExists());
}

TEST(CFileWriterFileInfoTests, LockedFilesAreFoundAndStillDeleted)
{
    SPipelineLibrary library;
    CFileWriterFileInfos infos;
    infos.setFolder(library.mFolder);
    CFileWriterFileInfo* info = infos.addFileWriterFileInfo();
    info->addFileName(CString("a.wav"));
    info->addFileName(CString("b.wav"));
    // a.wav is not created, so what is found below can only be the second candidate.
    sTouch(library, "b.wav");
    ASSERT_EQ(library.getFile("b.wav").setLocked(true), kNoError);
    UInt32 index = 0;
    EXPECT_TRUE(info->getFirstLockedFile(index));
    // The index counts candidates within this output, so b.wav is 1.
    EXPECT_EQ(index, 1u);
    CString names;
    bool anyLocked = false;
    EXPECT_EQ(infos.getExistingFileNames(names, anyLocked), 1u);
    EXPECT_EQ(names, CString("a.wav"));
    EXPECT_TRUE(anyLocked);
    CString failedName;
    // The lock is reported above but does not stop the deletion.
    EXPECT_EQ(infos.deleteExistingFiles(failedName), kNoError);
    EXPECT_FALSE(library.getFile("b.wav").doesExist());
    EXPECT_FALSE(info->anyFileExists());
}

TEST(CFileWriterFileInfoTests, OnlyPairsOfBothListsAreComparedWithTheSources)
{
    SPipelineLibrary library;
    CFileWriterFileInfos infos;
    infos.setFolder(library.mFolder);
    // Outputs and sources are compared pairwise by index: one with one matches, two with three
    // does not, and the third output has no partner. three.wav is therefore not reported although
    // it is among the sources.
    TPtrArray<CFileX*> sources(true);
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        infos.addFileWriterFileInfo()->addFileName(CString(name));
        sTouch(library, name);
    }
    sources.add(new CFileX(library.getFile("one.wav")));
    sources.add(new CFileX(library.getFile("three.wav")));
    CString names;
    EXPECT_EQ(infos.getFileNamesSameAsSources(sources, names), 1u);
    EXPECT_EQ(names, CString("one.wav"));
    EXPECT_TRUE(infos.getFileWriterFileInfoAtIndex(0)->isSameFile(*sources[0]));
    // Comparing with a file that does not exist gives false.
    EXPECT_FALSE(infos.getFileWriterFileInfoAtIndex(0)->isSameFile(library.getFile("missing.wav")));
}

TEST(CFileWriterFileInfoTests, NamesJoinAndPathsFollowTheFolderOfTheirTime)
{
    SPipelineLibrary first, second;
    CFileWriterFileInfos infos;
    infos.setFolder(first.mFolder);
    infos.addFileWriterFileInfo()->addFileName(CString("a.wav"));
    // The new folder counts for outputs added from here on; a.wav keeps the first folder, as its
    // path below shows.
    infos.setFolder(second.mFolder);
    infos.addFileWriterFileInfo()->addFileName(CString("b.wav"));
    // An output without a candidate still takes its place in both lists, with the fallback text as
    // its name and an empty path, so the indexes stay aligned.
    infos.addFileWriterFileInfo();
    EXPECT_EQ(infos.getFileNames(), CString("a.wav, b.wav, could not create file"));
    TPtrArray<CString*> paths = infos.getFilePaths();
    ASSERT_EQ(paths.getCount(), 3u);
    EXPECT_EQ(*paths[0], CString(first.getPath("a.wav").c_str()));
    EXPECT_EQ(*paths[1], CString(second.getPath("b.wav").c_str()));
    EXPECT_TRUE(paths[2]->isEmpty());
    // The strings from getFilePaths() are the caller's to delete.
    for (CString* path : paths)
        delete path;
    EXPECT_TRUE(infos.getMediaFiles().isEmpty());
}

TEST(CFileWriterFileInfoTests, CompletionRenamesToTheChosenCandidate)
{
    sStartMediaFileRegistry();
    struct SCase {
        UInt32 mNameIndex;
        const char* mFinalName;
    };
    // sNameIndex picks the candidate. With two candidates 0 and 1 are valid, while 2, just past
    // the end, and 7 fall back to the first.
    const SCase cases[] = {{0, "take.first"}, {1, "take.second"}, {2, "take.first"}, {7, "take.first"}};
    for (const SCase& testCase : cases) {
        SPipelineLibrary library;
        CFileWriterFileInfos infos;
        infos.setFolder(library.mFolder);
        CFileWriterFileInfo* info = infos.addFileWriterFileInfo();
        info->setFileNames(CString("take."), sExtensions({"first", "second"}));
        std::unique_ptr<CFileMediaInfo> fileInfo = CTestTracksMediaFile::sMakeInfo(1);
        ASSERT_EQ(info->createMediaFile(CMediaFileRegistry::getWriteFileInfoForID(CTestTracksMediaFile::kFileTypeID),
                                        fileInfo.get(), nullptr, *fileInfo, 0),
                  kNoError);
        EXPECT_EQ(infos.getMediaFiles().getCount(), 1u);
        // Set after the file was created, which shows that the name is still open until
        // completion. The value is static and goes back to 0 below, or later tests would finish
        // under another name.
        CTestTracksMediaFile::sNameIndex = testCase.mNameIndex;
        EXPECT_EQ(infos.completeWriting(), kNoError);
        CTestTracksMediaFile::sNameIndex = 0;
        EXPECT_TRUE(library.getFile(testCase.mFinalName).doesExist()) << testCase.mNameIndex;
        // Adding the two results counts the files: one of the names exists and the other candidate
        // leaves nothing behind.
        EXPECT_EQ(library.getFile("take.first").doesExist() + library.getFile("take.second").doesExist(), 1);
    }
}

// Existing candidates stay until the new file is whole; it then takes its name's place, old files under the other
// names go, and a folder under a name is refused from the start.
TEST(CFileWriterFileInfoTests, ExistingFilesAreReplacedOnlyOnCompletion)
{
    sStartMediaFileRegistry();
    SPipelineLibrary library;
    CFileWriterFileInfos infos;
    infos.setFolder(library.mFolder);
    CFileWriterFileInfo* info = infos.addFileWriterFileInfo();
    info->setFileNames(CString("take."), sExtensions({"first", "second"}));
    sTouch(library, "take.first");
    sTouch(library, "take.second");
    // A lock on an old file does not count as a refusal: the check below passes, and completion
    // removes the file.
    ASSERT_EQ(library.getFile("take.second").setLocked(true), kNoError);
    CString failedName;
    EXPECT_EQ(infos.checkExistingFilesReplaceable(failedName), kNoError);
    std::unique_ptr<CFileMediaInfo> fileInfo = CTestTracksMediaFile::sMakeInfo(1);
    ASSERT_EQ(info->createMediaFile(CMediaFileRegistry::getWriteFileInfoForID(CTestTracksMediaFile::kFileTypeID),
                                    fileInfo.get(), nullptr, *fileInfo, 0),
              kNoError);
    EXPECT_TRUE(library.getFile("take.first").doesExist());
    EXPECT_TRUE(library.getFile("take.second").doesExist());
    // Read before completion and copied, because afterwards the staged path no longer exists and
    // the media file goes by its final name.
    std::string staged = info->getMediaFile()->getURL().getFilesystemPath(0).getCString().getBytes();
    EXPECT_EQ(infos.completeWriting(), kNoError);
    EXPECT_FALSE(std::filesystem::exists(staged));
    // This is the whole folder: the new file has the first name, and the locked take.second is
    // gone too.
    EXPECT_EQ(library.getNames(), std::vector<std::string>{"take.first"});

    // A folder cannot give way to a file, so the check fails before anything is written, and
    // failedName tells which output is concerned. The first output is still in the set and passes.
    ASSERT_EQ(CFolderX(library.mFolder, CString("dir.wav")).create(), kNoError);
    infos.addFileWriterFileInfo()->addFileName(CString("dir.wav"));
    EXPECT_EQ(infos.checkExistingFilesReplaceable(failedName), makePOSIXError(EISDIR));
    EXPECT_EQ(failedName, CString("dir.wav"));
}

// Each writer writes a staged file: the folder shows the output under its name, whole, and nothing else.
TEST(CFileWriterFileInfoTests, EveryWriterShowsItsOutputOnlyWholeAndUnderItsName)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    struct SCase {
        SOutputFormat mFormat;
        const char* mName;
        const char* mCompanion;
    };
    // The last column names a second file that belongs to the output; Sd2f is the one row that has
    // it.
    const SCase cases[] = {
            {{'WAVE', 'NONE', 16, 2}, "out.wav", nullptr},  {{'AIFF', 'NONE', 24, 2}, "out.aif", nullptr},
            {{'FLAC', 'FLAC', 16, 2}, "out.flac", nullptr}, {{'MP3 ', 'LAME', 16, 2}, "out.mp3", nullptr},
            {{'MP4 ', 'mp4a', 16, 2}, "out.m4a", nullptr},  {{'MP4 ', 'alac', 16, 2}, "out.m4a", nullptr},
            {{'Sd2f', 'NONE', 16, 2}, "out.sd2", "._out.sd2"},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.mName);
        SPipelineLibrary library;
        // One second of a stereo sine without dither; the duration check at the end relies on this
        // length.
        ASSERT_EQ(sRunProgram({"sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "2", library.getPath("in.wav"),
                               "synth", "1", "sine", "440"}), 0);
        CMediaAsset* asset = library.addAsset({"in.wav"});
        ASSERT_NE(asset, nullptr);
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(each.mFormat);
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, each.mName);
        // kEndOfDataError is the normal end of a conversion, not a failure.
        ASSERT_EQ(sConvert(*asset, *info, *outputs), kEndOfDataError);
        ASSERT_EQ(outputs->getMediaFiles().getCount(), 1u);
        EXPECT_EQ(std::string(outputs->getMediaFiles()[0]->getName().getCString().getBytes()), each.mName);
        // Destroying the outputs before the folder is listed means that a staged file left by then
        // would show up as an extra name.
        outputs.reset();

        std::vector<std::string> expected{"in.wav", each.mName};
        if (each.mCompanion != nullptr)
            expected.push_back(each.mCompanion);
        // The lists are compared as a whole, so the order counts: ._out.sd2 is added last but
        // sorts before in.wav.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(library.getNames(), expected);
        CMediaAsset* written = library.addAsset({each.mName});
        ASSERT_NE(written, nullptr);
        // A tenth of a second of slack allows for the padding that MP3 and AAC encoders add.
        EXPECT_NEAR(written->getDuration().getSecondCount(), 1.0, 0.1);
    }
}
