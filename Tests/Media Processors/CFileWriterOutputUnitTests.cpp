/*
 * Drives the units at the end of a pipeline, which pull audio from a source and write it to one
 * file or to one file per channel. A test calls setup() first, then wires a source to the writer's
 * inputs and calls doWork() until it returns something other than kNoError; kEndOfDataError means
 * that the file is complete. The writer works on a file info that the outputs set owns, so the set
 * has to outlive the writer. Results are read from the event lists of the test sources and files,
 * from the log, or from the written files by way of sox.
 */
#include "CFileWriterOutputUnit.h"

#include "CAudioTrackMediaInfo.h"
#include "CFileReaderInputUnit.h"
#include "CFileWriterFileInfo.h"
#include "CSplitAudioFileRegistry.h"
#include "CStagedOutputFile.h"
#include "CTestTracksMediaFile.h"
#include "SPipelineFixtures.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::EndsWith;

namespace {

// Feeds the writer's input from the source at the writer's first offered format.
void sWire(CMPU& writer, UInt32 input, CMPU* source, UInt32 output)
{
    TPtrArray<CAudioTrackMediaInfo*> formats = writer.getAudioTrackInFormats(input);
    // The formats are empty when setup() failed, so this stops the helper before formats[0] is
    // read.
    ASSERT_FALSE(formats.isEmpty());
    writer.setAudioTrackInFormat(input, *formats[0]);
    // The writer takes the source over: the test with an empty source sees it released and deleted
    // when the writer is destroyed. One source may feed several inputs, as the two-track test
    // does.
    writer.setAudioTrackInSource(input, source, output);
}

// Runs sox --i with one option, such as -s for the sample count or -c for the channel count, and
// cuts the answer at its first line end. If there is no line end, find() gives npos and the whole
// text is returned.
std::string sSoxInfo(const std::string& option, const std::string& path)
{
    std::string text;
    sRunProgram({"sox", "--i", option, path}, &text);
    return text.substr(0, text.find('\n'));
}

}

TEST(CFileWriterOutputUnitTests, AnUnknownTypeHasNoWriteInfo)
{
    SPipelineLibrary library;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'none'});
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "none.wav");
    // Must exist before setup() runs, because the error message it counts is logged there.
    SLogRecorder recorder;
    CFileWriterOutputUnit writer(info.get(), outputs->getFileWriterFileInfoAtIndex(0));
    EXPECT_EQ(writer.setup(CString(), nullptr, *info, 0), kParameterError);
    EXPECT_EQ(SLogRecorder::countErrors("when getting write info, in setup()"), 1u);
    SMPUReadInfo audioInfo, videoInfo;
    // After the failed setup() there is no media file, so work ends with an error and no input
    // format is offered, instead of data being pulled for nothing.
    EXPECT_EQ(writer.doWork(audioInfo, videoInfo), kMediaFileCouldNotCreateError);
    EXPECT_TRUE(writer.getAudioTrackInFormats(0).isEmpty());
}

TEST(CFileWriterOutputUnitTests, ASourceThatEndsAtOnceGivesACompleteEmptyFile)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    SMPUEvents events;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat());
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "empty.wav");
    auto writer = std::make_unique<CFileWriterOutputUnit>(info.get(), outputs->getFileWriterFileInfoAtIndex(0));
    ASSERT_EQ(writer->setup(CString(), nullptr, *info, 0), kNoError);
    // The last argument is the number of blocks the source gives; with 0 the first request already
    // meets the end.
    sWire(*writer, 0, new CTestSourceMPU("source", events, 1, 0, 0), 0);
    SMPUReadInfo audioInfo, videoInfo;
    EXPECT_EQ(writer->doWork(audioInfo, videoInfo), kEndOfDataError);
    writer.reset();
    // Destroying the writer lets go of the source: it is first released fully and then deleted.
    EXPECT_EQ(events, (SMPUEvents{"release source fully", "delete source"}));
    // The file still has a valid header with its two channels, though it holds no samples.
    EXPECT_EQ(sSoxInfo("-s", library.getPath("empty.wav")), "0");
    EXPECT_EQ(sSoxInfo("-c", library.getPath("empty.wav")), "2");
}

TEST(CFileWriterOutputUnitTests, TheTrackFurthestBehindIsServedAndTheFileCompletedOnce)
{
    SPipelineLibrary library;
    sStartMediaFileRegistry();
    CTestTracksMediaFile::sFramesPerTrack = 10000;
    // The event list is static and may hold entries from earlier tests, which would break the
    // exact comparison below.
    CTestTracksMediaFile::sEvents.clear();
    std::unique_ptr<CFileMediaInfo> sourceInfo = CTestTracksMediaFile::sMakeInfo(2);
    // An empty file is enough as the source, since the test type takes its frame counts from
    // sFramesPerTrack and not from the disk.
    CFileX sourceFile = library.getFile("source.ttrk");
    ASSERT_EQ(sourceFile.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(sourceFile.close(), kNoError);
    auto* reader = new CFileReaderInputUnit(sourceInfo.get());
    ASSERT_EQ(reader->setup(sourceFile), kNoError);
    for (UInt32 track = 0; track < 2; track++)
        reader->setAudioTrackOutFormat(track, *reader->getAudioTrackOutFormats(track)[0]);

    std::unique_ptr<CFileMediaInfo> info = CTestTracksMediaFile::sMakeInfo(2);
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "out.ttrk");
    auto writer = std::make_unique<CFileWriterOutputUnit>(info.get(), outputs->getFileWriterFileInfoAtIndex(0));
    ASSERT_EQ(writer->setup(CString(), nullptr, *info, 0), kNoError);
    sWire(*writer, 0, reader, 0);
    sWire(*writer, 1, reader, 1);
    std::vector<SError> results;
    SMPUReadInfo audioInfo, videoInfo;
    // The limit of 20 steps turns a writer that never ends into a failed comparison instead of a
    // hang.
    do
        results.push_back(writer->doWork(audioInfo, videoInfo));
    while ((results.back() == kNoError) && (results.size() < 20));
    // Positions after the writes are 8192/0, 8192/8192, 10000/8192, 10000/16384 and 10000/20000;
    // on a tie the lower track goes first. Five writes but six kNoError results means that one
    // step writes nothing, which fits track 0 being asked again at 10000 against 16384 and
    // reporting its end.
    EXPECT_EQ(results, (std::vector<SError>{kNoError, kNoError, kNoError, kNoError, kNoError, kNoError, kEndOfDataError}));
    // Blocks of 8192 mono frames: track 0 holds 10000 frames, track 1 20000.
    EXPECT_EQ(CTestTracksMediaFile::sEvents,
              (std::vector<std::string>{"write 0", "write 1", "write 0", "write 1", "write 1", "complete"}));
    auto* written = static_cast<CTestTracksMediaFile*>(outputs->getMediaFiles()[0]);
    EXPECT_EQ(written->getPosition(0), 10000u);
    EXPECT_EQ(written->getPosition(1), 20000u);
}

TEST(CFileWriterOutputUnitTests, TheFinderCommentComesOnlyAfterCompletion)
{
    SPipelineLibrary library;
    sStartMediaFileRegistry();
    // A scratch file finds out whether this file system can store a comment at all; the last check
    // expects the text or an empty string accordingly.
    CFileX probe = library.getFile("probe");
    ASSERT_EQ(probe.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(probe.close(), kNoError);
    bool hasComments = (probe.setFinderComment(CString("probe")) == kNoError);
    SMPUEvents events;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat());
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "comment.wav");
    auto writer = std::make_unique<CFileWriterOutputUnit>(info.get(), outputs->getFileWriterFileInfoAtIndex(0));
    ASSERT_EQ(writer->setup(CString("Take notes"), nullptr, *info, 0), kNoError);
    // Three blocks give three steps with kNoError, and the fourth step meets the end and completes
    // the file.
    sWire(*writer, 0, new CTestSourceMPU("source", events, 1, 0, 3), 0);
    SMPUReadInfo audioInfo, videoInfo;
    for (int step = 0; step < 3; step++) {
        ASSERT_EQ(writer->doWork(audioInfo, videoInfo), kNoError);
        // While writing goes on nothing is visible under this name, so a comment here would mean
        // that the file appeared too early.
        EXPECT_TRUE(library.getFile("comment.wav").getFinderComment().isEmpty());
    }
    EXPECT_EQ(writer->doWork(audioInfo, videoInfo), kEndOfDataError);
    // A file system without user attributes refuses the comment; the file is complete all the same.
    EXPECT_EQ(library.getFile("comment.wav").getFinderComment(), hasComments ? CString("Take notes") : CString());
}

TEST(CFileWriterOutputUnitTests, ASourceErrorStopsTheWriterAndTearingDownLeavesNoFile)
{
    SPipelineLibrary library;
    sStartMediaFileRegistry();
    SMPUEvents events;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat());
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "failed.wav");
    auto writer = std::make_unique<CFileWriterOutputUnit>(info.get(), outputs->getFileWriterFileInfoAtIndex(0));
    ASSERT_EQ(writer->setup(CString(), nullptr, *info, 0), kNoError);
    // Gives two blocks and then this error in place of the normal end, so the third step must hand
    // the same error on and must not complete the file.
    sWire(*writer, 0, new CTestSourceMPU("source", events, 1, 0, 2, kMediaFileCouldNotReadAudioTrackError), 0);
    SMPUReadInfo audioInfo, videoInfo;
    EXPECT_EQ(writer->doWork(audioInfo, videoInfo), kNoError);
    EXPECT_EQ(writer->doWork(audioInfo, videoInfo), kNoError);
    EXPECT_EQ(writer->doWork(audioInfo, videoInfo), kMediaFileCouldNotReadAudioTrackError);
    // The unfinished output is a staged file only.
    std::vector<std::string> names = library.getNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(CStagedOutputFile::isStagedFileName(CString(names[0].c_str()))) << names[0];
    // The writer holds a raw pointer into outputs and therefore goes first. Once both are gone the
    // staged file has been removed as well.
    writer.reset();
    outputs.reset();
    EXPECT_TRUE(library.getNames().empty());
}

TEST(CFileWriterOutputUnitTests, ASplitWriterWritesEachChannelToItsOwnFile)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    std::vector<std::string> names;
    // The six mono files carry different tones, from 200 to 1200 Hz in steps of 200, so two
    // swapped channels would show in the sample comparison. Half a second at 48000 Hz is 24000
    // samples.
    for (UInt32 channel = 0; channel < 6; channel++) {
        names.push_back("in." + std::to_string(channel + 1) + ".wav");
        ASSERT_EQ(sRunProgram({"sox", "-n", "-b", "16", "-r", "48000", "-c", "1", library.getPath(names.back()),
                               "synth", "0.5", "sine", std::to_string(200 * (channel + 1))}),
                  0);
    }
    CMediaAsset* asset = library.addAsset(names);
    ASSERT_NE(asset, nullptr);
    auto* reader = new CSplitFileReaderInputUnit(asset);
    ASSERT_EQ(reader->setup(asset->getFiles()), kNoError);
    reader->setAudioTrackOutFormat(0, *reader->getAudioTrackOutFormats(0)[0]);

    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 0x0306, 48000.0f});
    CFileWriterFileInfos outputs;
    outputs.setFolder(library.mFolder);
    TPtrArray<CString*> extensions(new CString("wav"), true);
    // Mode 1 joins base, channel and extension with dots, which gives Out.L.wav and its siblings.
    outputs.addSplitFileWriterFileInfos(*CSplitAudioFileRegistry::getDefaultExtensionSet(6), 1, CString("Out"),
                                        extensions);
    auto writer = std::make_unique<CSplitFileWriterOutputUnit>(info.get(), &outputs);
    // The caller's info keeps its channels, by which a pipeline is planned; the writer takes the set's order.
    EXPECT_EQ(info->getAudioTrackMediaInfoAtIndex(0)->getChannels(), 0x0306);
    ASSERT_EQ(writer->setup(CString(), nullptr, *info, 0), kNoError);
    TPtrArray<CAudioTrackMediaInfo*> formats = writer->getAudioTrackInFormats(0);
    ASSERT_EQ(formats.getCount(), 1u);
    EXPECT_EQ(formats[0]->getChannels(), 0x0306);
    // Each channel goes to its own file, so the writer asks for samples that are kept apart by
    // channel.
    EXPECT_FALSE(formats[0]->isInterleaved());
    sWire(*writer, 0, reader, 0);
    // Created after setup(), so it holds just what logPipeline() writes.
    SLogRecorder recorder;
    writer->logPipeline();
    // EndsWith leaves out whatever the log puts before the tabs. The reader is listed before the
    // writer, so the log follows the flow of the data.
    EXPECT_THAT(SLogRecorder::getMessages(),
              ElementsAre(EndsWith(" \tAudio Pipeline 1:"),
                                        EndsWith(" \t\tSplit File Reader Input Unit (6 files): \"in.1.wav, in.2.wav, in.3.wav, "
                                        "in.4.wav, in.5.wav, in.6.wav\", 24000 samples"),
                                        EndsWith(" \t\tSplit File Writer Output Unit (6 files): \"Out.L.wav, Out.C.wav, "
                                        "Out.R.wav, Out.LS.wav, Out.RS.wav, Out.LF.wav\"")));
    EXPECT_EQ(sStepToEnd(*writer), kEndOfDataError);
    writer.reset();
    // The order of the set's files, not an alphabetical one: in.1.wav must end up in Out.L.wav,
    // in.2.wav in Out.C.wav, and so on to in.6.wav in Out.LF.wav.
    const char* channels[] = {"L", "C", "R", "LS", "RS", "LF"};
    for (UInt32 channel = 0; channel < 6; channel++) {
        std::string out = library.getPath(std::string("Out.") + channels[channel] + ".wav");
        EXPECT_EQ(sSoxInfo("-c", out), "1");
        EXPECT_EQ(sSoxInfo("-s", out), "24000");
        std::string ours, theirs;
        // Both files are turned into raw samples, so differences in their headers do not count.
        sRunProgram({"sox", out, "-t", "raw", "-"}, &ours);
        sRunProgram({"sox", library.getPath(names[channel]), "-t", "raw", "-"}, &theirs);
        // Compared with EXPECT_TRUE, because EXPECT_EQ would print both strings of raw audio on a
        // failure.
        EXPECT_TRUE(ours == theirs) << channels[channel];
    }
}
