/*
 * Feeds streams into CEditMediaFileWriterOutputUnit and checks what the edit media file holds
 * afterwards. The unit pulls its source until the end of data and completes the writing there; the
 * written samples become part of the sound only when the test calls insertWrittenSamples() with a
 * position. One test goes the whole way from a sox recording through the edit file and its reader
 * unit to a new WAV file, and others cover a file that could not be opened and a missing one.
 */
#include "CEditMediaFileWriterOutputUnit.h"

#include "CAudioTrackMediaInfo.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "ChildProcess.h"
#include "FatalPathExpectations.h"
#include "SPipelineFixtures.h"
#include "TestMPUs.h"
#include "../Media Files/SEditMediaFileFixtures.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

// Counts the calls to completeWriting() before passing them on, to show that the end of a stream
// completes the file exactly once.
class CCompletionCountingEditMediaFile : public CEditMediaFile {
public:
    using CEditMediaFile::CEditMediaFile;

    SError completeWriting(UInt32& nameIndex) override
    {
        mCompletionCount++;
        return CEditMediaFile::completeWriting(nameIndex);
    }

    UInt32 mCompletionCount = 0;
};

// Interleaved Float32 samples of a sox command's output file, as sox reads them back.
std::vector<Float32> sSoxFloats(const std::string& path)
{
    std::string raw;
    // The last argument "-" sends raw 32-bit floats to the standard output, which sRunProgram()
    // collects in the string. EXPECT is used because an ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_EQ(sRunProgram({"sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-"}, &raw), 0);
    // The division drops a trailing partial sample, and the copy below takes only whole ones.
    std::vector<Float32> samples(raw.size() / sizeof(Float32));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(Float32));
    return samples;
}

}

TEST(CEditMediaFileWriterOutputUnitTests, ItAppendsTheStreamAndCompletesAtItsEnd)
{
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setChannels(2);
    track->setSampleRate(44100.0f);
    // Declared ahead of the writer, which holds a pointer to it, so the file outlives the unit.
    CCompletionCountingEditMediaFile file(info);
    // Ten frames are already there, so the stream has to land behind them at frame 10 and not at
    // the start.
    ASSERT_EQ(file.insertSilence(0, 10), kNoError);

    SMPUEvents events;
    std::vector<Float32> first = {0.1f, -0.1f, 0.2f, -0.2f}, second = {0.3f, -0.3f};
    {
        CEditMediaFileWriterOutputUnit writer(&file);
        TPtrArray<CAudioTrackMediaInfo*> formats = writer.getAudioTrackInFormats(0);
        ASSERT_EQ(formats.getCount(), 1u);
        EXPECT_EQ(formats[0]->getCodecTypeID(), (UInt32) 'fPCM');
        EXPECT_EQ(formats[0]->getBitDepth(), 32u);
        EXPECT_EQ(formats[0]->getChannelCount(), 2u);
        // Two stereo blocks: two frames at position 0, then one frame at position 2.
        writer.setAudioTrackInSource(
                0, new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats({first}, 0, 2),
                                                                 STestBlock::sFloats({second}, 2, 2)}), 0);
        EXPECT_EQ(sRunToEnd(writer), kEndOfDataError);
        // Checked while the writer still exists, so the completion comes from reaching the end of
        // data and not from the destructor.
        EXPECT_EQ(file.mCompletionCount, 1u);

        SLogRecorder recorder;
        writer.logInstance(CMPU::kKindAudio, 0, 0);
        EXPECT_THAT(SLogRecorder::getMessages(),
                    ElementsAre(EndsWith("Edit Media File Writer Output Unit: " +
                                         std::string(file.getName().getCString().getBytes()))));
    }
    // Puts the three written frames behind the silence; the range of 3 frames from 10 then reads
    // back just the stream.
    ASSERT_EQ(file.insertWrittenSamples(10), kNoError);
    file.setReadRange(10, 3);
    EXPECT_EQ(sReadAll(file), (std::vector<Float32>{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f}));
}

TEST(CEditMediaFileWriterOutputUnitTests, AWorkingFileWithoutItsFileAnswersNotOpenAndPullsNothing)
{
    // The child can open nothing, not even the pipes with which the sanitizers check objects they have not seen:
    // the same objects, and a refused open, pass here first.
    {
        SLogRecorder recorder;
        auto file = sMakeEditMediaFile(2);
        SMPUEvents events;
        CEditMediaFileWriterOutputUnit writer(file.get());
        writer.setAudioTrackInSource(0, new CTestSamplesSourceMPU("source", events, {std::vector<UInt8>(800)}, 8), 0);
        SMPUReadInfo info;
        ASSERT_EQ(writer.doAudioWork(info), kNoError);
        // The edit file already exists under this folder and name, so opening it once more as a
        // new file must be refused.
        CFileX again(file->getParentFolder(), file->getName(), 0);
        ASSERT_NE(again.open(CFileX::kOpenModeReadWriteNew), kNoError);
    }
    SChildResult result = sRunInChild([] {
        rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        // With a soft limit of 0 no further descriptor can be opened, while those already open,
        // such as the standard output, keep working. It is set in a child process because it would
        // break the rest of the test program.
        limit.rlim_cur = 0;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(2);
        // Made after the limit is in place, so the file's own opening fails and only leaves a log
        // line.
        auto file = sMakeEditMediaFile(2);
        SMPUEvents events;
        auto* source = new CTestSamplesSourceMPU("source", events, {std::vector<UInt8>(800)}, 8);
        CEditMediaFileWriterOutputUnit writer(file.get());
        writer.setAudioTrackInSource(0, source, 0);
        SMPUReadInfo info;
        SError first = writer.doAudioWork(info);
        // The second call shows that the error is lasting and that a retry does not start pulling
        // either.
        SError second = writer.doAudioWork(info);
        // The expected "1 1 0 0" means that both calls answered not open, the source saw no pull
        // at all, and the file is still closed.
        std::printf("%d %d %zu %d\n", first == kFileXIsNotOpenError, second == kFileXIsNotOpenError,
                    source->mModes.size(), file->isOpen() ? 1 : 0);
        // Output that does not go to a terminal is held in a buffer, so it is flushed before the
        // child ends.
        std::fflush(stdout);
    });
    ASSERT_TRUE(WIFEXITED(result.mStatus));
    // Status 2 here would mean that the child could not lower the limit, so nothing was tested.
    ASSERT_EQ(WEXITSTATUS(result.mStatus), 0) << result.mErrorOutput;
    EXPECT_THAT(result.mOutput, HasSubstr("when opening file, in CEditMediaFile()"));
    EXPECT_THAT(result.mOutput, EndsWith("\n1 1 0 0\n"));
}

TEST(CEditMediaFileWriterOutputUnitTests, WithoutAWorkingFileWorkIsFatal)
{
    CEditMediaFileWriterOutputUnit writer(nullptr);
    SMPUReadInfo info;
    EXPECT_FATAL_IN(writer.doAudioWork(info), "doAudioWork");
}

TEST(CEditMediaFileWriterOutputUnitTests, ASoxRecordingCutAndPaddedComesOutAsTheModelSays)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";

    SPipelineLibrary library;
    // -D turns dithering off, which would add noise to the samples. The two sines give each
    // channel a tone of its own, so swapped channels would show.
    ASSERT_EQ(sRunProgram({"sox", "-D", "-n", "-b", "24", "-r", "48000", "-c", "2", library.getPath("in.wav"),
                           "synth", "20", "sine", "440", "sine", "1250", "vol", "0.9"}), 0);
    // 24-bit samples fit Float32 without rounding, so the model can be compared exactly at the
    // end, after a trip through floats and back to 24 bits.
    std::vector<Float32> model = sSoxFloats(library.getPath("in.wav"));
    ASSERT_EQ(model.size(), 20u * 48000 * 2);
    CMediaAsset* asset = library.addAsset({"in.wav"});
    ASSERT_NE(asset, nullptr);

    auto file = sMakeEditMediaFile(2, 48000.0f);
    {
        CEditMediaFileWriterOutputUnit writer(file.get());
        // Connects a reader for the asset to input 0 of the writer, which then pulls it at 32
        // bits, 2 channels and 48000 Hz.
        ASSERT_EQ(CProcessingServices::createFileReaderInputUnit(asset, 0, &writer, 0, 32, 2, 48000.0f, 0.0f,
                                                                 0.0f, 0, nullptr, 0, nullptr),
                  kNoError);
        ASSERT_EQ(sStepToEnd(writer), kEndOfDataError);
    }
    ASSERT_EQ(file->insertWrittenSamples(0), kNoError);
    ASSERT_EQ(file->getDuration().getSampleCount(), 960000u);

    // The cut comes before the silence, so the offset of 5 seconds still counts from the unedited
    // start. The model goes through the same two edits in the same order, with its offsets doubled
    // because it holds two samples per frame.
    ASSERT_EQ(file->deleteSamples(5 * 48000, 48000), kNoError);
    ASSERT_EQ(file->insertSilence(2 * 48000, 24000), kNoError);
    model.erase(model.begin() + (5 * 48000 * 2), model.begin() + (6 * 48000 * 2));
    model.insert(model.begin() + (2 * 48000 * 2), 24000 * 2, 0.0f);

    // Set after the edits, so that it covers the final length of 936000 frames.
    file->setReadRange(0, file->getDuration().getSampleCount());
    std::unique_ptr<CFileMediaInfo> outputInfo = sMakeOutputInfo({'WAVE', 'NONE', 24, 2, 48000.0f});
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "out.wav");
    SError error = kNoError;
    std::unique_ptr<COutputUnitMPU> writer(CProcessingServices::createFileWriterOutputUnit(
            outputInfo.get(), outputs.get(), CString(), asset, *asset, 0, error));
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_EQ(CProcessingServices::connectAudioMPUs(new CEditMediaFileReaderInputUnit(file.get()), 0, writer.get(),
                                                    0, 32, 2, 48000.0f, 48000.0f, 48000.0f),
              kNoError);
    ASSERT_EQ(sStepToEnd(*writer), kEndOfDataError);
    // The writing unit is destroyed before sox, a separate process, opens its output.
    writer.reset();

    std::string seconds;
    ASSERT_EQ(sRunProgram({"sox", "--i", "-D", library.getPath("out.wav")}, &seconds), 0);
    // 20 seconds less 1 cut and plus 0.5 of silence. sox ends the number with a line break, which
    // is taken off.
    EXPECT_EQ(seconds.substr(0, seconds.find('\n')), "19.500000");
    // An exact comparison of 1872000 samples, with no tolerance.
    EXPECT_TRUE(sSoxFloats(library.getPath("out.wav")) == model);
}
