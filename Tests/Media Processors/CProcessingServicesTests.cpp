/*
 * Drives CProcessingServices end to end: first the negotiation of formats between two linked
 * units, then whole conversions from a source file to an output file. The link tests build a
 * pretend source and sink from lists of SFormat, connect them, and read the agreed formats back
 * from the ports and the pipeline log. The conversion tests make an input with sox or ffmpeg, run
 * it through reader, converter and writer, and compare decoded samples with what those programs
 * produce from the same data. The shared helpers bring decoded audio to signed 32-bit samples, so
 * one set of difference measures serves different depths. Tests that find their programs missing
 * skip themselves, and a completed conversion is expected to end with kEndOfDataError rather than
 * kNoError.
 */
#include "CProcessingServices.h"

#include "CAACAudioCodecEncodingSettings.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CConverterAudioMPU.h"
#include "CDVIIntelIMAADPCMAudioCodec.h"
#include "CFLACAudioCodec.h"
#include "CFileMediaInfo.h"
#include "CFileWriterFileInfo.h"
#include "CMultiFileMediaInfo.h"
#include "CPreferences.h"
#include "CSplitAudioFileRegistry.h"
#include "CStagedOutputFile.h"
#include "CTestPacketSinkMediaFile.h"
#include "CTestTracksMediaFile.h"
#include "FatalPathExpectations.h"
#include "OpenDescriptors.h"
#include "SMPUReadRequest.h"
#include "SPipelineFixtures.h"
#include "SSurroundTones.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::EndsWith;

namespace {

// A format as a test row writes it; the defaults are plain 16-bit stereo at 44100 Hz. A row may
// also leave values open: the link tests expect 255 bits, 0xFFFF channels and a rate of -10 to be
// filled in during the link, and a rate of -11 to be settled from the source's proposed rate.
struct SFormat {
    UInt32 mCodecID = 'NONE';
    UInt8 mBits = 16;
    UInt16 mChannels = 2;
    Float32 mSampleRate = 44100.0f;
    bool mInterleaved = true;
};

// Returns a heap object that the caller must take over; both format units add it straight to their
// mFormats.
CAudioTrackMediaInfo* sNewFormat(const SFormat& format)
{
    auto* info = new CAudioTrackMediaInfo(nullptr);
    info->setCodecTypeID(format.mCodecID);
    info->setBitDepth(format.mBits);
    info->setChannels(format.mChannels);
    info->setSampleRate(format.mSampleRate);
    info->setInterleaved(format.mInterleaved);
    return info;
}

// A source whose one output offers the formats and proposes a rate.
class CFormatSourceMPU : public CTestSourceMPU {
public:
    // The default proposal of -10 is the same open value that SFormat rows use for a rate, so a
    // source built without a third argument proposes no particular rate.
    CFormatSourceMPU(SMPUEvents& events, const std::vector<SFormat>& formats, Float32 proposedRate = -10.0f) :
        CTestSourceMPU("source", events, 1, 0), mProposedRate(proposedRate)
    {
        for (const SFormat& format : formats)
            mFormats.add(sNewFormat(format));
    }

    // The index is ignored because the unit is built with a single audio output. An empty list is
    // a legal setup here and stands for a source that offers nothing.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override { return mFormats; }
    Float32 getAudioTrackOutSampleRate(UInt32 output) override { return mProposedRate; }

private:
    TPtrArray<CAudioTrackMediaInfo*> mFormats{true};
    Float32 mProposedRate;
};

// An output unit whose one input accepts the formats.
class CFormatSinkMPU : public CTestOutputMPU {
public:
    CFormatSinkMPU(SMPUEvents& events, const std::vector<SFormat>& formats) : CTestOutputMPU("sink", events, 1, 0)
    {
        for (const SFormat& format : formats)
            mFormats.add(sNewFormat(format));
    }

    // Gives the list in the order of the test row. The link is tried against these formats, and an
    // empty list makes it fail with kProcessingNoFormatToConnectError.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override { return mFormats; }

private:
    TPtrArray<CAudioTrackMediaInfo*> mFormats{true};
};

// The pipeline description of the sink's input, without the sink's own line.
std::vector<std::string> sDescribe(CMPU& sink)
{
    // The recorder has to exist before the pipeline is logged. A new one starts with no messages,
    // even inside a test that already has a recorder, which is why the failing-link tests can
    // expect exactly one line from this function.
    SLogRecorder recorder;
    sink.logAudioPipeline(0, 0);
    return SLogRecorder::getMessages();
}

// Accepts integer samples of whatever depth, channel count and rate the link settles on. The codec
// is still fixed to 'NONE', so a 'fPCM' offer does not match it.
const SFormat kAnyIntegers{'NONE', 255, 0xFFFF, -10.0f};

}

// Checks both halves of a link: which format each open value resolves to, and whether a converter
// is put between the units. A converter is wanted exactly when the resolved formats of the two
// sides differ.
TEST(CProcessingServicesTests, LinksAreDirectWhenTheResolvedFormatsAgree)
{
    struct SCase {
        const char* mName;
        std::vector<SFormat> mOffered;
        // The offered and proposed values belong to the source, the accepted ones to the sink. The
        // default rate fills a rate that the sink leaves open, while a source rate other than 0
        // overrides the rate of the source's port.
        Float32 mProposedRate;
        std::vector<SFormat> mAccepted;
        Float32 mDefaultRate;
        Float32 mSourceRate;
        // True when the two units are joined without a converter. The three fields after it are
        // what the source's own port must hold after the link, whether or not a converter follows.
        bool mIsDirect;
        UInt8 mSourceBits;
        Float32 mSourcePortRate;
        UInt16 mSourceChannels;
    };
    // Some rows traced. "other default rate": the source stays at 44100, the open sink takes the
    // default 48000, so a converter is needed. "proposal capped": the source would give 96000 but
    // the sink accepts 48000, so the source's port drops to 48000 and the link is direct. "forced
    // source rate": the port is set to 22050 while the sink insists on 44100, so they differ.
    // "second offer fits": the float stereo offer fails against integer mono, and the 24-bit mono
    // one after it is taken.
    const SCase cases[] = {
            {"direct", {SFormat()}, -10.0f, {kAnyIntegers}, 44100.0f, 0.0f, true, 16, 44100.0f, 2},
            {"other default rate", {SFormat()}, -10.0f, {kAnyIntegers}, 48000.0f, 0.0f, false, 16, 44100.0f, 2},
            {"float only", {SFormat()}, -10.0f, {SFormat{'fPCM', 32, 2, 44100.0f}}, 44100.0f, 0.0f, false, 16,
             44100.0f, 2},
            {"proposal capped", {SFormat{'NONE', 24, 2, -11.0f}}, 96000.0f, {SFormat{'NONE', 24, 2, 48000.0f}},
             48000.0f, 0.0f, true, 24, 48000.0f, 2},
            {"forced source rate", {SFormat()}, -10.0f, {SFormat()}, 44100.0f, 22050.0f, false, 16, 22050.0f, 2},
            {"any bits take the default", {SFormat{'NONE', 255, 0xFFFF, -10.0f}}, -10.0f, {kAnyIntegers}, 44100.0f,
             0.0f, true, 24, 44100.0f, 6},
            {"second offer fits", {SFormat{'fPCM', 32}, SFormat{'NONE', 24, 1}}, -10.0f, {SFormat{'NONE', 255, 1}},
             44100.0f, 0.0f, true, 24, 44100.0f, 1},
    };
    for (const SCase& testCase : cases) {
        SMPUEvents events;
        // A bare new, because a link that succeeds leaves the source to the pipeline behind the
        // sink. The tests in which the link fails keep their source in a unique_ptr instead.
        auto* source = new CFormatSourceMPU(events, testCase.mOffered, testCase.mProposedRate);
        CFormatSinkMPU sink(events, testCase.mAccepted);
        // The 24 and 6 are the processing bits and channels. They matter where both sides leave
        // the value open: the row "any bits take the default" must end at 24 bits and 6 channels,
        // while "direct" keeps the 16 bits and 2 channels of its offer.
        ASSERT_EQ(CProcessingServices::connectAudioMPUs(source, 0, &sink, 0, 24, 6, testCase.mDefaultRate,
                                                        testCase.mSourceRate, 0.0f),
                  kNoError)
                << testCase.mName;
        const CAudioTrackMediaInfo& sourcePort = *source->getAudioTrackOutFormat(0);
        EXPECT_EQ(sourcePort.getBitDepth(), testCase.mSourceBits) << testCase.mName;
        EXPECT_EQ(sourcePort.getSampleRate(false), testCase.mSourcePortRate) << testCase.mName;
        EXPECT_EQ(sourcePort.getChannels(), testCase.mSourceChannels) << testCase.mName;
        std::vector<std::string> description = sDescribe(sink);
        // The converter describes itself in more than one line.
        EXPECT_EQ(description.size() == 1, testCase.mIsDirect) << testCase.mName;
        if (testCase.mIsDirect) {
            // With nothing in between to translate, the sink reads the source's samples as they
            // are, so the two ports must hold the same format in full and not just the fields
            // checked above.
            EXPECT_TRUE(*sink.getAudioTrackInFormat(0) == sourcePort) << testCase.mName;
        }
    }
}

// The converter must absorb the difference between the ports. If the link copied one side's format
// to the other, a unit would read 16-bit integers as 32-bit floats or the reverse.
TEST(CProcessingServicesTests, AConverterKeepsEachSideItsOwnFormat)
{
    SMPUEvents events;
    auto* source = new CFormatSourceMPU(events, {SFormat()});
    CFormatSinkMPU sink(events, {SFormat{'fPCM', 32, 2, 44100.0f}});
    ASSERT_EQ(CProcessingServices::connectAudioMPUs(source, 0, &sink, 0, 16, 2, 44100.0f, 0.0f, 0.0f), kNoError);
    // A multi-character literal has type int, so the cast keeps the comparison between two
    // unsigned values.
    EXPECT_EQ(source->getAudioTrackOutFormat(0)->getCodecTypeID(), (UInt32) 'NONE');
    EXPECT_EQ(source->getAudioTrackOutFormat(0)->getBitDepth(), 16);
    EXPECT_EQ(sink.getAudioTrackInFormat(0)->getCodecTypeID(), (UInt32) 'fPCM');
    EXPECT_EQ(sink.getAudioTrackInFormat(0)->getBitDepth(), 32);
}

// Offers 20-bit integers to a sink that takes only 32-bit float, a pair that the link cannot
// bridge. The failure must be reported once, name both formats, and leave the sink as unconnected
// as it was before.
TEST(CProcessingServicesTests, AFailedLinkLogsBothFormatsAndLeavesNoUnit)
{
    SMPUEvents events;
    // The link fails, so the source stays with the test, which also reads its port afterwards.
    auto source = std::make_unique<CFormatSourceMPU>(events, std::vector<SFormat>{SFormat{'NONE', 20}});
    CFormatSinkMPU sink(events, {SFormat{'fPCM', 32}});
    SLogRecorder recorder;
    SError error = CProcessingServices::connectAudioMPUs(source.get(), 0, &sink, 0, 16, 2, 44100.0f, 0.0f, 0.0f);
    EXPECT_NE(error, kNoError);
    EXPECT_EQ(SLogRecorder::countErrors("when connecting Audio MPUs, in connectAudioMPUs()"), 1u);
    std::vector<std::string> messages = SLogRecorder::getMessages();
    // Guards the indexes below: size() is unsigned, so with two messages size() - 3 would wrap to
    // a huge number instead of becoming negative.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_THAT(messages[messages.size() - 3], EndsWith(" \tDon't know how to connect: "));
    // The last two messages are the source's format and then the sink's. Both are read from the
    // ports, so a failed link still has to leave the formats it tried on them; the expected text
    // is built from those same objects.
    for (const auto& [line, format] : {std::pair{messages.size() - 2, source->getAudioTrackOutFormat(0)},
                                       std::pair{messages.size() - 1, sink.getAudioTrackInFormat(0)}})
        EXPECT_THAT(messages[line], EndsWith(std::string(" \t") + format->getFormatDescription(true, true, true, true,
                                                                                               true, true)
                                                                           .getCString()
                                                                           .getBytes()));
    // One line only: a converter that had been attached before the failure would add lines of its
    // own.
    EXPECT_THAT(sDescribe(sink), ElementsAre(EndsWith(" Unconnected")));
}

// A source whose file gives no format, or a writer that takes none of the track, fails the link, not the process.
TEST(CProcessingServicesTests, ASideWithoutFormatsFailsTheLinkAndIsLogged)
{
    // When both lists are empty the expected message is the source's, which fixes the order of the
    // checks: source first, then destination.
    const struct {
        std::vector<SFormat> mOffered, mAccepted;
        const char* mSide;
    } kCases[] = {{{}, {SFormat()}, "The source offers no format."},
                  {{SFormat()}, {}, "The destination accepts no format."},
                  {{}, {}, "The source offers no format."}};
    for (const auto& testCase : kCases) {
        SMPUEvents events;
        auto source = std::make_unique<CFormatSourceMPU>(events, testCase.mOffered);
        CFormatSinkMPU sink(events, testCase.mAccepted);
        SLogRecorder recorder;
        // Expects this specific code, unlike the test above, which accepts any error, because
        // having no format at all is told apart from having two that cannot be joined.
        EXPECT_EQ(CProcessingServices::connectAudioMPUs(source.get(), 0, &sink, 0, 16, 2, 44100.0f, 0.0f, 0.0f),
                  kProcessingNoFormatToConnectError)
                << testCase.mSide;
        EXPECT_EQ(SLogRecorder::countErrors("when connecting MPUs, in connectAudioMPUs()"), 1u) << testCase.mSide;
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // logged.
        ASSERT_FALSE(SLogRecorder::getMessages().empty());
        EXPECT_THAT(SLogRecorder::getMessages().back(), EndsWith(std::string("\t") + testCase.mSide));
        EXPECT_THAT(sDescribe(sink), ElementsAre(EndsWith(" Unconnected")));
    }
}

// Pins down which side decides each processing value. Bits take the deeper of the two: 24 against
// 16 gives 24, and 24 against 32 gives 32. Channels follow the destination, and the source's count
// is used when the destination states 0. The rate is the source's 48000 here, unless an explicit
// rate is passed, and a stored preference overrides even that.
TEST(CProcessingServicesTests, ProcessingFormatsFollowTheSourceAndTheDestination)
{
    CMultiFileMediaInfo source;
    auto* file = new CFileMediaInfo(nullptr);
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    track->setBitDepth(24);
    track->setSampleRate(48000.0f);
    track->setChannels(1);
    source.addFileMediaInfo(file);
    std::unique_ptr<CFileMediaInfo> destination = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 2, 44100.0f});
    // A stored preference wins over the other rates, so one left behind would decide the two rate
    // checks that follow.
    CPreferences::remove(CProcessingServices::kInternalProcessingSampleRatePref);

    EXPECT_EQ(CProcessingServices::calculateProcessingBits(source, 0, *destination, 0), 24);
    EXPECT_EQ(CProcessingServices::calculateProcessingSampleRate(source, 0, *destination, 0, 0.0f), 48000.0f);
    EXPECT_EQ(CProcessingServices::calculateProcessingSampleRate(source, 0, *destination, 0, 96000.0f), 96000.0f);
    EXPECT_EQ(CProcessingServices::calculateProcessingChannels(source, 0, *destination, 0), 2);
    // A count of 0 means that the destination does not state one, so the source's single channel
    // must come through in place of the 2 expected just before.
    destination->getAudioTrackMediaInfoAtIndex(0)->setChannels(0);
    EXPECT_EQ(CProcessingServices::calculateProcessingChannels(source, 0, *destination, 0), 1);
    destination->getAudioTrackMediaInfoAtIndex(0)->setBitDepth(32);
    EXPECT_EQ(CProcessingServices::calculateProcessingBits(source, 0, *destination, 0), 32);

    // The preference must beat the explicit 96000 passed in the call, which itself beat the
    // source's 48000 above.
    CPreferences::set(CProcessingServices::kInternalProcessingSampleRatePref, 88200.0f);
    EXPECT_EQ(CProcessingServices::calculateProcessingSampleRate(source, 0, *destination, 0, 96000.0f), 88200.0f);
    // Preferences outlive this test's local objects, and later conversions in the same process
    // would otherwise take 88200 as their processing rate.
    CPreferences::remove(CProcessingServices::kInternalProcessingSampleRatePref);

    // Holds no files, so there is no source depth to compare with and the destination's decides
    // alone. The destination goes back to 16 first, since it was raised to 32 above.
    CMultiFileMediaInfo unknown;
    destination->getAudioTrackMediaInfoAtIndex(0)->setBitDepth(16);
    EXPECT_EQ(CProcessingServices::calculateProcessingBits(unknown, 0, *destination, 0), 16);
    // A destination track that does not exist is treated as a programming error and ends in the
    // fatal path, unlike the missing source track just above, which is tolerated. The second
    // argument is the function in which the failure must be raised.
    EXPECT_FATAL_IN((void) CProcessingServices::calculateProcessingBits(source, 0, *destination, 1),
                    "calculateProcessingBits");
    EXPECT_FATAL_IN((void) CProcessingServices::calculateProcessingChannels(source, 0, *destination, 1),
                    "calculateProcessingChannels");
}

TEST(CProcessingServicesTests, EmptyListsAreRefused)
{
    SPipelineLibrary library;
    // An asset without files still exists as an object, so it gets past a null check; the reader
    // has to notice the empty list itself.
    CMediaAsset* asset = library.addAsset({});
    ASSERT_NE(asset, nullptr);
    SMPUEvents events;
    CFormatSinkMPU sink(events, {SFormat()});
    EXPECT_EQ(CProcessingServices::createFileReaderInputUnit(asset, 0, &sink, 0, 16, 2, 44100.0f, 0.0f, 0.0f, 0,
                                                             nullptr, 0, nullptr),
              kParameterError);
    CFileWriterFileInfos outputs;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat());
    // Starts as kNoError, so the kParameterError checked at the end can only come from the call.
    // The writer's factory returns the unit itself and therefore reports its reason through this
    // argument.
    SError error = kNoError;
    EXPECT_EQ(CProcessingServices::createFileWriterOutputUnit(info.get(), &outputs, CString(), nullptr, *info, 0,
                                                              error),
              nullptr);
    EXPECT_EQ(error, kParameterError);
}

namespace {

// Samples as signed 32-bit values, decoded by sox or, for names ending in ".aifc", by ffmpeg.
std::vector<SInt32> sDecode(const std::string& path)
{
    // The length test comes first because size() - 5 is unsigned: for a path of four characters it
    // would wrap, and compare() would throw for a position past the end.
    bool isAIFC = path.size() > 5 && path.compare(path.size() - 5, 5, ".aifc") == 0;
    std::string raw;
    if (isAIFC)
        sRunProgram({"ffmpeg", "-v", "error", "-i", path, "-f", "s32le", "-"}, &raw);
    else
        sRunProgram({"sox", path, "-t", "raw", "-e", "signed", "-b", "32", "-L", "-"}, &raw);
    // Both programs are asked for little-endian data, which is copied as it stands, so this relies
    // on a little-endian host. Shallower samples arrive in the high bits: a 16-bit value of 1
    // becomes 65536. If the program prints nothing the vector is empty, so callers have to check
    // the length.
    std::vector<SInt32> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

// Returns one header value as text, up to the first line break. Without a break find() gives npos
// and substr() keeps the whole text. Callers compare strings, so both sides should come from this
// function or from std::to_string.
std::string sSoxInfo(const std::string& option, const std::string& path)
{
    std::string text;
    sRunProgram({"sox", "--i", option, path}, &text);
    return text.substr(0, text.find('\n'));
}

// The largest difference in units of the depth's least significant bit; -1 when the lengths differ.
SInt64 sLargestDifference(const std::vector<SInt32>& ours, const std::vector<SInt32>& theirs, UInt32 bits)
{
    // The -1 is smaller than any tolerance, so a caller that tests only the upper bound would
    // accept files of different length. The callers that allow for 0 or more steps also test for
    // difference >= 0.
    if (ours.size() != theirs.size())
        return -1;
    SInt64 largest = 0;
    // Widened to 64 bits before subtracting, since the distance between the two ends of the 32-bit
    // range does not fit into 32 bits.
    for (size_t index = 0; index < ours.size(); index++)
        largest = std::max<SInt64>(largest, std::llabs((SInt64) ours[index] - (SInt64) theirs[index]));
    // The shift drops what is smaller than one step. At 16 bits a raw difference of 65536 gives 1
    // and 65535 gives 0, so a result of 0 means less than one step apart, not necessarily
    // identical at 32 bits.
    return largest >> (32 - bits);
}

// The RMS of the difference, in dB of full scale.
double sDifferenceDecibels(const std::vector<SInt32>& ours, const std::vector<SInt32>& theirs)
{
    double sum = 0.0;
    // Only the common part is compared and a difference in length goes unreported, so the rate
    // test checks the frame count separately.
    size_t count = std::min(ours.size(), theirs.size());
    for (size_t index = 0; index < count; index++) {
        // Dividing by 2 to the power of 31 puts full scale at 1.0, so a steady difference of
        // 0.0001 comes out at -80 dB.
        double difference = ((double) ours[index] - (double) theirs[index]) / 2147483648.0;
        sum += difference * difference;
    }
    // Both limits avoid undefined arithmetic: the count of at least 1 prevents 0 / 0, and the
    // floor of 1e-30 keeps identical data at -300 dB instead of minus infinity. Empty input also
    // gives -300.
    return 10.0 * std::log10(std::max(sum / (double) std::max<size_t>(count, 1), 1e-30));
}

// Replaces a word only when the whole of it is IN or OUT, so a recipe can be written once as a
// constant and used with different paths. A recipe that makes its input from nothing has no IN,
// and callers then pass an empty string.
std::vector<std::string> sWithPaths(const std::vector<std::string>& words, const std::string& input,
                                    const std::string& output)
{
    std::vector<std::string> argv;
    for (const std::string& word : words)
        argv.push_back((word == "IN") ? input : (word == "OUT") ? output : word);
    return argv;
}

// One input made by a witness, converted by us to the output; the reference is the witness's conversion (or
// decode) of the same input.
struct SConversion {
    // The file's name inside the library. It also serves as the key for reuse: rows with the same
    // name share one file, so they must give the same recipe.
    std::string mInput;
    std::vector<std::string> mMakeInput;
    SOutputFormat mOutput;
    // The command that makes the reference, with IN and OUT still to be filled in by sWithPaths.
    std::vector<std::string> mReference;
    // The largest accepted difference, counted in steps of the output's depth, but of 24 bits for
    // a 32-bit output.
    UInt32 mToleranceLSB;
    // sox decodes an IMA file to whole blocks, past the frame count that the file states.
    bool mReferenceIsPadded = false;
};

// Three seconds at 44100 Hz are 132300 frames, or 264600 samples over both channels; the encoding
// tests count on these numbers.
const std::vector<std::string> kStereo16 = {"sox", "-n", "-b", "16", "-r", "44100", "-c", "2", "OUT", "synth", "3",
                                            "sine", "1000", "noise", "vol", "0.5"};
const std::vector<std::string> kStereo24 = {"sox", "-n", "-b", "24", "-r", "44100", "-c", "2", "OUT", "synth", "3",
                                            "sine", "1000", "noise", "vol", "0.5"};
const std::vector<std::string> kStereoFloat = {"sox", "-n", "-e", "floating-point", "-b", "32", "-r", "44100", "-c",
                                               "2", "OUT", "synth", "3", "sine", "1000", "noise", "vol", "0.5"};

// GTEST_SKIP and the ASSERT macros return from the function they stand in, which therefore has to
// be void. They do not leave the calling test, so the tests make this call their last statement.
void sRunConversions(const std::vector<SConversion>& conversions)
{
    if (!sHasProgram("sox") || !sHasProgram("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    SPipelineLibrary library;
    for (const SConversion& conversion : conversions) {
        const SOutputFormat& format = conversion.mOutput;
        // AIFF output that is coded or 8 bits deep is named .aifc, other AIFF output .aif. The
        // ending does more than label the file: sDecode picks ffmpeg or sox by it, and the header
        // checks below are left out for .aifc.
        std::string ending = (format.mFileTypeID == 'AIFF') ? ((format.mCodecID != 'NONE') || (format.mBits == 8) ?
                                                                      ".aifc" : ".aif") : ".wav";
        // The name keeps the outputs of one run apart and identifies the row in failure messages.
        // The codec ID appears as a decimal number. The file type is not part of the name; the
        // ending separates WAVE from AIFF.
        std::string name = conversion.mInput + " to " + std::to_string(format.mCodecID) + "-" +
                std::to_string(format.mBits) + "-" + std::to_string((int) format.mSampleRate) + "-" +
                std::to_string(format.mChannels);
        std::string input = library.getPath(conversion.mInput);
        std::string output = library.getPath(name + ending);
        std::string reference = library.getPath(name + " reference" + ending);
        // Made once per library, so rows that share an input are converted from the same bytes.
        // The reference command reads that file too, which is what makes a tolerance of 0
        // possible.
        if (!library.getFile(conversion.mInput).doesExist()) {
            ASSERT_EQ(sRunProgram(sWithPaths(conversion.mMakeInput, "", input)), 0) << conversion.mInput;
        }
        ASSERT_EQ(sRunProgram(sWithPaths(conversion.mReference, input, reference)), 0) << name;

        CMediaAsset* asset = library.addAsset({conversion.mInput});
        ASSERT_NE(asset, nullptr) << conversion.mInput;
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(format);
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, name + ending);
        // Running out of data is how a complete conversion ends, so kNoError here would be a
        // failure.
        ASSERT_EQ(sConvert(*asset, *info, *outputs), kEndOfDataError) << name;
        outputs.reset();

        std::vector<SInt32> ours = sDecode(output), theirs = sDecode(reference);
        EXPECT_FALSE(ours.empty()) << name;
        // Cuts the reference down but never fills it up: a reference shorter than our output is
        // left alone and fails the size check that follows.
        if (conversion.mReferenceIsPadded && (theirs.size() > ours.size()))
            theirs.resize(ours.size());
        EXPECT_EQ(ours.size(), theirs.size()) << name;
        // Comparing 32-bit output in 24-bit steps shifts by 8 bits, so raw differences below 256
        // count as none.
        SInt64 difference = sLargestDifference(ours, theirs, std::min<UInt32>(format.mBits, 24));
        EXPECT_TRUE((difference >= 0) && (difference <= (SInt64) conversion.mToleranceLSB)) << name << ": " << difference;
        if (ending == ".aifc")
            continue;
        EXPECT_EQ(sSoxInfo("-r", output), sSoxInfo("-r", reference)) << name;
        EXPECT_EQ(sSoxInfo("-c", output), sSoxInfo("-c", reference)) << name;
        // The padding is in the reference's own header as well, so its frame count cannot be held
        // against ours.
        if (!conversion.mReferenceIsPadded) {
            EXPECT_EQ(sSoxInfo("-s", output), sSoxInfo("-s", reference)) << name;
        }
        if (format.mCodecID == 'NONE') {
            EXPECT_EQ(sSoxInfo("-b", output), sSoxInfo("-b", reference)) << name;
            EXPECT_EQ(sSoxInfo("-e", output), sSoxInfo("-e", reference)) << name;
        }
    }
}

// The words given are placed after IN, so they can carry output options, OUT and effects in the
// order sox wants: {"-b", "16", "OUT"} becomes sox -D IN -b 16 OUT. The -D turns off the dither
// that sox adds when it reduces the depth; with it on, the references would contain noise that our
// output lacks.
std::vector<std::string> sSoxTo(const std::vector<std::string>& effect)
{
    std::vector<std::string> argv = {"sox", "-D", "IN"};
    argv.insert(argv.end(), effect.begin(), effect.end());
    return argv;
}

}

// Widening only adds low bits, so there is nothing to round and the tolerance is 0. Six outputs
// are made from the one input: three depths in each of two containers.
TEST(CProcessingServicesTests, SixteenBitStereoWidensSampleExact)
{
    std::vector<SConversion> conversions;
    for (UInt32 type : {(UInt32) 'WAVE', (UInt32) 'AIFF'})
        for (UInt8 bits : {16, 24, 32})
            conversions.push_back({"stereo16.wav", kStereo16, SOutputFormat{type, 'NONE', bits},
                                   sSoxTo({"-b", std::to_string(bits), "OUT"}), 0});
    sRunConversions(conversions);
}

// Narrowing has to round, and two correct roundings may land on neighbouring values, hence the
// tolerance of one step of the output's depth.
TEST(CProcessingServicesTests, DeepAndFloatSourcesNarrowWithinOneStep)
{
    std::vector<SConversion> conversions;
    for (const auto& [input, make] : {std::pair{"stereo24.wav", kStereo24}, std::pair{"float.wav", kStereoFloat}}) {
        for (UInt8 bits : {8, 16})
            conversions.push_back({input, make, SOutputFormat{'WAVE', 'NONE', bits},
                                   sSoxTo({"-b", std::to_string(bits), "OUT"}), 1});
        for (UInt8 bits : {16, 24})
            conversions.push_back({input, make, SOutputFormat{'AIFF', 'NONE', bits},
                                   sSoxTo({"-b", std::to_string(bits), "OUT"}), 1});
        // Our 8-bit AIFF output gets the ending .aifc in sRunConversions, so the reference is
        // written as AIFC too and ffmpeg decodes both.
        conversions.push_back({input, make, SOutputFormat{'AIFF', 'NONE', 8},
                               sSoxTo({"-b", "8", "-t", "aifc", "OUT"}), 1});
    }
    sRunConversions(conversions);
}

// Going from mono to stereo repeats the one channel, and going from stereo to mono keeps the first
// and drops the second. The tolerance of 0 rules out a mix: the two channels of kStereo16 carry
// different signals, so an average would not match sox's remix of channel 1.
TEST(CProcessingServicesTests, ChannelsAreCopiedOrDroppedByIndex)
{
    const std::vector<std::string> mono = {"sox", "-n", "-b", "16", "-r", "44100", "-c", "1", "OUT", "synth", "3",
                                           "sine", "440"};
    sRunConversions({
            {"mono16.wav", mono, SOutputFormat{'WAVE', 'NONE', 16, 2}, sSoxTo({"OUT", "remix", "1", "1"}), 0},
            {"stereo16.wav", kStereo16, SOutputFormat{'WAVE', 'NONE', 16, 1}, sSoxTo({"OUT", "remix", "1"}), 0},
    });
}

TEST(CProcessingServicesTests, RatesConvertToTheScaledLengthCloseToTheWitness)
{
    // Only WAVE files are made here, which sDecode hands to sox, so ffmpeg is not required.
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    for (const char* tone : {"1000", "10000"}) {
        for (UInt8 bits : {16, 24}) {
            for (const auto& [from, to] : {std::pair{44100, 48000}, std::pair{48000, 44100}}) {
                // The target rate need not be in the name, because each source rate is paired with
                // just one target.
                std::string name = std::string("tone") + tone + "-" + std::to_string(bits) + "-" + std::to_string(from);
                std::string input = library.getPath(name + ".wav");
                ASSERT_EQ(sRunProgram({"sox", "-n", "-b", std::to_string(bits), "-r", std::to_string(from), "-c",
                                       "2", input, "synth", "3", "sine", tone, "vol", "0.5"}),
                          0);
                std::string reference = library.getPath(name + " reference.wav");
                ASSERT_EQ(sRunProgram({"sox", "-D", input, "-r", std::to_string(to), reference, "rate", "-v"}), 0);
                CMediaAsset* asset = library.addAsset({name + ".wav"});
                ASSERT_NE(asset, nullptr);
                std::unique_ptr<CFileMediaInfo> info =
                        sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', bits, 2, (Float32) to});
                std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, name + " ours.wav");
                ASSERT_EQ(sConvert(*asset, *info, *outputs), kEndOfDataError) << name;
                outputs.reset();
                std::string ours = library.getPath(name + " ours.wav");
                // Starting with 3.0 keeps the product in floating point; as int, 3 * 44100 * 48000
                // would overflow. Three seconds give 144000 frames at 48000 Hz and 132300 at 44100
                // Hz.
                UInt64 expectedFrames = (UInt64) std::llround(3.0 * from * to / from);
                EXPECT_EQ(sSoxInfo("-s", ours), std::to_string(expectedFrames)) << name;
                EXPECT_EQ(sSoxInfo("-r", ours), std::to_string(to)) << name;
                // Two resamplers use different filters, so equality is not to be expected; the
                // difference has to stay 80 dB below full scale. The comparison is made without
                // any shift, so a delay left in our output would fail it too: one frame of lag on
                // the 10000 Hz tone is far above this limit.
                EXPECT_LE(sDifferenceDecibels(sDecode(ours), sDecode(reference)), -80.0) << name;
            }
        }
    }
}

TEST(CProcessingServicesTests, CodedSourcesDecodeAsTheirMakerDecodesThem)
{
    if (!sHasProgram("sox") || !sHasProgram("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    // Builds a command that makes a three-second tone with the given codec. The -f aiff fixes the
    // container whatever the codec is, and the caller's codec words must come before it and the
    // output name, since ffmpeg applies options to the file that follows them.
    auto ffmpeg = [](const std::vector<std::string>& codec) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "sine=frequency=1000:duration=3:sample_rate=44100", "-ac", "2"};
        argv.insert(argv.end(), codec.begin(), codec.end());
        argv.insert(argv.end(), {"-f", "aiff", "-y", "OUT"});
        return argv;
    };
    // The encoding words go before OUT, where sox reads them as the format of the output file.
    auto sox = [](const std::vector<std::string>& encoding) {
        std::vector<std::string> argv = {"sox", "-n", "-r", "44100", "-c", "2"};
        argv.insert(argv.end(), encoding.begin(), encoding.end());
        argv.insert(argv.end(), {"OUT", "synth", "3", "sine", "1000", "noise", "vol", "0.5"});
        return argv;
    };
    const SOutputFormat wave24{'WAVE', 'NONE', 24};
    // ffmpeg writes 16-bit samples to WAVE unless told otherwise, and the reference has to match
    // the depth of wave24 for the header checks to pass.
    const std::vector<std::string> decodeByFFmpeg = {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "pcm_s24le", "-y",
                                                     "OUT"};
    // Each input is decoded for reference by the program that made it. Linear, u-law and A-law
    // data must match with no step of difference at 24 bits. The two IMA rows allow one step, and
    // the WAVE one also has the padded reference that mReferenceIsPadded describes.
    sRunConversions({
            {"aiff24.aif", sox({"-b", "24"}), wave24, sSoxTo({"-b", "24", "OUT"}), 0},
            {"sowt-aifc.aif", ffmpeg({"-c:a", "pcm_s16le"}), wave24, decodeByFFmpeg, 0},
            {"ulaw-aifc.aif", ffmpeg({"-c:a", "pcm_mulaw"}), wave24, decodeByFFmpeg, 0},
            {"alaw-aifc.aif", ffmpeg({"-c:a", "pcm_alaw"}), wave24, decodeByFFmpeg, 0},
            {"ima4-aifc.aif", ffmpeg({"-c:a", "adpcm_ima_qt"}), wave24, decodeByFFmpeg, 1},
            {"ulaw.wav", sox({"-e", "u-law"}), wave24, sSoxTo({"-b", "24", "-e", "signed", "OUT"}), 0},
            {"alaw.wav", sox({"-e", "a-law"}), wave24, sSoxTo({"-b", "24", "-e", "signed", "OUT"}), 0},
            {"ima.wav", sox({"-e", "ima-adpcm"}), wave24, sSoxTo({"-b", "24", "-e", "signed", "OUT"}), 1, true},
    });
}

// Checks the encoders without comparing encoded bytes. We write a coded file, then decode it once
// with our own reader and once with the witness; if both agree, the file means the same to each.
TEST(CProcessingServicesTests, SixteenBitEncodesAsTheWitnessesDecodeIt)
{
    if (!sHasProgram("sox") || !sHasProgram("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    SPipelineLibrary library;
    ASSERT_EQ(sRunProgram(sWithPaths(kStereo16, "", library.getPath("source.wav"))), 0);
    CMediaAsset* asset = library.addAsset({"source.wav"});
    ASSERT_NE(asset, nullptr);
    struct SCase {
        SOutputFormat mFormat;
        const char* mName;
        UInt32 mToleranceLSB;
    };
    const SCase cases[] = {
            {{'WAVE', 'ulaw', 16}, "ulaw.wav", 0},       {{'WAVE', 'alaw', 16}, "alaw.wav", 0},
            {{'AIFF', 'ulaw', 16}, "ulaw.aifc", 0},      {{'AIFF', 'alaw', 16}, "alaw.aifc", 0},
            {{'AIFF', 'ima4', 16}, "ima4.aifc", 1},
    };
    for (const SCase& each : cases) {
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(each.mFormat);
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, each.mName);
        ASSERT_EQ(sConvert(*asset, *info, *outputs), kEndOfDataError) << each.mName;
        outputs.reset();
        // Our own decode of what we wrote, against the witness's decode of it.
        CMediaAsset* written = library.addAsset({each.mName});
        ASSERT_NE(written, nullptr) << each.mName;
        // Ends in .wav even for an AIFC file, so sDecode reads our decoded copy with sox, while
        // the .aifc file itself goes to ffmpeg.
        std::string decodedName = std::string(each.mName) + " decoded.wav";
        std::unique_ptr<CFileMediaInfo> pcmInfo = sMakeOutputInfo(SOutputFormat());
        std::unique_ptr<CFileWriterFileInfos> decoded = sMakeOutputs(library, decodedName);
        ASSERT_EQ(sConvert(*written, *pcmInfo, *decoded), kEndOfDataError) << each.mName;
        decoded.reset();
        std::vector<SInt32> ours = sDecode(library.getPath(decodedName));
        std::vector<SInt32> theirs = sDecode(library.getPath(each.mName));
        // IMA in AIFC keeps whole packets of 64 frames.
        EXPECT_GE(ours.size(), 132300u * 2) << each.mName;
        // Both sides decode the same file, so their lengths must agree even where it holds more
        // than the source. For ima4, 132300 frames need 2068 packets, which is 132352 frames.
        SInt64 difference = sLargestDifference(ours, theirs, 16);
        EXPECT_TRUE((difference >= 0) && (difference <= (SInt64) each.mToleranceLSB)) << each.mName << ": " << difference;
    }
}

TEST(CProcessingServicesTests, AReaderWithAnUnusedTrackGoesWithItsFileWhenTheWriterIsDeleted)
{
    SPipelineLibrary library;
    CTestTracksMediaFile::sFramesPerTrack = 3000;
    // Only an empty file is needed on disk, so that there is something to find and open under this
    // name; the track layout comes from sMakeInfo and the length from sFramesPerTrack.
    CFileX file = library.getFile("two tracks.ttrk");
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.close(), kNoError);
    auto* asset = new CMediaAsset(library.mLibrary.get());
    CFileMediaInfo* fileInfo = CTestTracksMediaFile::sMakeInfo(2).release();
    fileInfo->setFilename(CString("two tracks.ttrk"));
    asset->addFileMediaInfo(fileInfo);
    // Counted after the placeholder is closed and before the conversion, so a later difference can
    // only be a descriptor that the conversion left open.
    int descriptors = sCountOpenDescriptors();

    // The output asks for one mono track while the media file has two, so the second is never
    // connected. That reader must still be released together with its file.
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 1});
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "track 0.wav");
    EXPECT_EQ(sConvert(*asset, *info, *outputs), kEndOfDataError);
    // The media file object must be gone as soon as sConvert returns, while the asset and the
    // output infos still exist.
    EXPECT_EQ(CTestTracksMediaFile::sLiveCount, 0);
    EXPECT_EQ(sCountOpenDescriptors(), descriptors);
    EXPECT_EQ(sSoxInfo("-s", library.getPath("track 0.wav")), "3000");
}

TEST(CProcessingServicesTests, ASourceErrorPassesTheConverterAndTearingDownLeavesNoFile)
{
    SPipelineLibrary library;
    SMPUEvents events;
    // One second of silence: 44100 frames of 4 bytes, two 16-bit samples each.
    std::vector<UInt8> samples(44100 * 4, 0);
    auto* source = new CTestSamplesSourceMPU("source", events, {samples}, 4);
    source->mBlockFrames = 4096;
    // With blocks of 4096 frames the third pull lies well before the 44100 frames run out, so the
    // failure strikes in the middle of the stream, not at its start or end.
    source->mFailingPull = 3;
    source->mFailure = kMediaFileCouldNotReadAudioTrackError;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 24, 2, 48000.0f});
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "failed.wav");
    SError error = kNoError;
    std::unique_ptr<COutputUnitMPU> writer(CProcessingServices::createFileWriterOutputUnit(
            info.get(), outputs.get(), CString(), nullptr, *info, 0, error));
    ASSERT_NE(writer, nullptr);
    // The test source offers no formats: the converter goes in as a link would put it, from 16-bit stereo.
    CAudioTrackMediaInfo sourceFormat(nullptr);
    sourceFormat.setCodecTypeID('NONE');
    sourceFormat.setBitDepth(16);
    source->setAudioTrackOutFormat(0, sourceFormat);
    // The pipeline is pulled from its end: the writer asks the converter, which asks the source.
    // The converter is set up with the formats of both sides before it is attached, and its output
    // format is the same first entry that the writer's port receives below.
    auto* converter = new CConverterAudioMPU;
    ASSERT_EQ(converter->setup(sourceFormat, *writer->getAudioTrackInFormats(0)[0]), kNoError);
    converter->setAudioTrackInSource(0, source, 0);
    writer->setAudioTrackInFormat(0, *writer->getAudioTrackInFormats(0)[0]);
    writer->setAudioTrackInSource(0, converter, 0);
    // The source's own code must arrive unchanged. If a unit on the way turned it into
    // kEndOfDataError, a broken read would look like a finished conversion.
    EXPECT_EQ(sStepToEnd(*writer), kMediaFileCouldNotReadAudioTrackError);
    // The unfinished output is a staged file only.
    std::vector<std::string> names = library.getNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(CStagedOutputFile::isStagedFileName(CString(names[0].c_str()))) << names[0];
    // The writer was created with a pointer to the outputs, so it goes first. After both are gone
    // the staged file must have disappeared as well.
    writer.reset();
    outputs.reset();
    EXPECT_TRUE(library.getNames().empty());
}

// Each mono file holds the speaker its name gives; read back in the set's order, they make the source again.
TEST(CProcessingServicesTests, SurroundSplitsIntoMonoFilesAndReadsBackThroughTheSplitReader)
{
    if (!SurroundTones::sHasSurroundWitnesses())
        GTEST_SKIP() << "sox or ffmpeg is not installed";
    SPipelineLibrary library;
    ASSERT_TRUE(SurroundTones::sMakeSixTones(library.getPath("surround.wav")));
    CMediaAsset* asset = library.addAsset({"surround.wav"});
    ASSERT_NE(asset, nullptr);
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 6, 48000.0f});
    CFileWriterFileInfos outputs;
    outputs.setFolder(library.mFolder);
    TPtrArray<CString*> extensions(new CString("wav"), true);
    const CSplitAudioFileExtensionSet& set = *CSplitAudioFileRegistry::getDefaultExtensionSet(6);
    // Sets up the outputs of the one six-channel track as a series of mono files named after the
    // set's extensions.
    outputs.addSplitFileWriterFileInfos(set, 1, CString("Surround"), extensions);
    ASSERT_EQ(sConvert(*asset, *info, outputs), kEndOfDataError);

    std::vector<std::string> names;
    // The names are collected in the set's order, and the asset built from them below relies on
    // it: a different order would put speakers into the wrong channels of the joined file.
    for (UInt32 channel = 0; channel < 6; channel++) {
        CString extension = CSplitAudioFileRegistry::getExtensionAtIndex(set, channel);
        names.push_back("Surround." + std::string(extension.getCString().getBytes()) + ".wav");
        SurroundTones::sExpectSplitFileHoldsItsTone(library.getPath(""), names.back());
    }
    CMediaAsset* split = library.addAsset(names);
    ASSERT_NE(split, nullptr);
    // As the importer labels a split asset.
    split->setAudioChannelMap(0, CSplitAudioFileRegistry::getChannelMap(set));
    std::unique_ptr<CFileMediaInfo> joinedInfo = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 6, 48000.0f});
    std::unique_ptr<CFileWriterFileInfos> joined = sMakeOutputs(library, "joined.wav");
    ASSERT_EQ(sConvert(*split, *joinedInfo, *joined), kEndOfDataError);
    joined.reset();
    // Splitting and joining move 16-bit samples without changing them, so the result has to be
    // identical, not just close.
    EXPECT_TRUE(sDecode(library.getPath("joined.wav")) == sDecode(library.getPath("surround.wav")));
}

TEST(CProcessingServicesTests, SixteenBitEncodesToIMAOfExactlyItsFrames)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    ASSERT_EQ(sRunProgram(sWithPaths(kStereo16, "", library.getPath("source.wav"))), 0);
    CMediaAsset* asset = library.addAsset({"source.wav"});
    ASSERT_NE(asset, nullptr);
    std::unique_ptr<CFileMediaInfo> info =
            sMakeOutputInfo(SOutputFormat{'WAVE', CDVIIntelIMAADPCMAudioCodec::kCodecID, 16});
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "ima.wav");
    ASSERT_EQ(sConvert(*asset, *info, *outputs), kEndOfDataError);
    outputs.reset();
    // Our own decode of what we wrote, against sox's decode of it.
    CMediaAsset* written = library.addAsset({"ima.wav"});
    ASSERT_NE(written, nullptr);
    // The coded data comes in whole blocks, so the exact length has to be stated by the file and
    // read back by us; otherwise padding would show up as extra sound.
    EXPECT_EQ(written->getFileMediaInfoAtIndex(0)->getDuration().getSampleCount(), 132300u);
    std::unique_ptr<CFileMediaInfo> pcmInfo = sMakeOutputInfo(SOutputFormat());
    std::unique_ptr<CFileWriterFileInfos> decoded = sMakeOutputs(library, "ima decoded.wav");
    ASSERT_EQ(sConvert(*written, *pcmInfo, *decoded), kEndOfDataError);
    decoded.reset();
    std::vector<SInt32> ours = sDecode(library.getPath("ima decoded.wav"));
    std::vector<SInt32> theirs = sDecode(library.getPath("ima.wav"));
    ASSERT_EQ(ours.size(), 132300u * 2);
    // sox decodes to the end of the last block, past the stated frames, so the surplus is cut off.
    // If its decode were shorter, resize would add zeros and the comparison below would show them.
    theirs.resize(ours.size());
    EXPECT_LE(sLargestDifference(ours, theirs, 16), 1);
}

namespace {

// The packets of the last completed sink decoded to interleaved float.
std::vector<float> sDecodeCompletedPackets(UInt32 codecID, UInt16 channels)
{
    // Dereferenced without a check, so the caller has to make sure that a completed sink exists.
    SPacketStream& stream = *CTestPacketSinkMediaFile::sCompleted;
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder(codecID));
    codec->setDecodeCallbacks(stream.getDecodeCallbacks());
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'TPKT', codecID, 16, channels});
    // Takes the first format the decoder offers, and the loop below reads the bytes as float, so
    // it depends on that first offer being 32-bit float.
    codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(
            *info->getAudioTrackMediaInfoAtIndex(0))[0]);
    std::vector<float> samples;
    CAudioData block(16384);
    // The block is reused for each call, so its samples are copied out before the next one. Any
    // result other than kNoError ends the loop, so an error looks like the end of the data; the
    // caller's length check tells them apart.
    while (codec->decode(block, SMPUReadRequest::getDefault()) == kNoError) {
        const float* decoded = static_cast<const float*>(block.getBytes());
        samples.insert(samples.end(), decoded, decoded + (block.getUsedByteCount() / sizeof(float)));
    }
    return samples;
}

}

TEST(CProcessingServicesTests, LosslessAndAACRunThroughTheSameUnitsIntoAPacketSink)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    // Without dither, the same tones every run.
    const std::vector<std::string> tones = {"sox", "-D", "-n", "-b", "16", "-r", "44100", "-c", "2", "OUT", "synth",
                                            "3", "sine", "1000", "sine", "3000", "vol", "0.5"};
    ASSERT_EQ(sRunProgram(sWithPaths(tones, "", library.getPath("tones.wav"))), 0);
    std::vector<SInt32> source = sDecode(library.getPath("tones.wav"));
    ASSERT_EQ(source.size(), 132300u * 2);
    CMediaAsset* asset = library.addAsset({"tones.wav"});
    ASSERT_NE(asset, nullptr);
    for (UInt32 codecID : {(UInt32) 'alac', (UInt32) 'mp4a'}) {
        // Cleared for each codec, so that packets left by the previous round cannot pass for the
        // result of this one.
        CTestPacketSinkMediaFile::sCompleted.reset();
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'TPKT', codecID, 16});
        CAACLCAudioCodecEncodingSettings settings;
        settings.mBitRateControlMode = 0;
        settings.mBitRate = 256000;
        if (codecID == 'mp4a')
            info->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(sMakeAACLCAudioCodecSettingsData(settings));
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "sink.tpkt");
        ASSERT_EQ(sConvert(*asset, *info, *outputs), kEndOfDataError) << codecID;
        ASSERT_NE(CTestPacketSinkMediaFile::sCompleted, nullptr);
        std::vector<float> decoded = sDecodeCompletedPackets(codecID, 2);
        // The length must match exactly for the lossy codec too. AAC encoders put extra samples
        // before the sound, and these have to be removed for the comparison by index below to line
        // up.
        ASSERT_EQ(decoded.size(), source.size()) << codecID;
        double signal = 0.0, noise = 0.0;
        bool isExact = true;
        for (size_t index = 0; index < source.size(); index++) {
            // A 16-bit sample divided by full scale fits a float without rounding, so the test for
            // equality is fair for the lossless codec.
            double expected = source[index] / 2147483648.0;
            isExact = isExact && (decoded[index] == (float) expected);
            signal += expected * expected;
            noise += (decoded[index] - expected) * (decoded[index] - expected);
        }
        if (codecID == 'alac') {
            EXPECT_TRUE(isExact);
        } else {
            // 30 dB means that the power of the error is at most a thousandth of the signal's. The
            // floor under the noise avoids a division by zero.
            EXPECT_GE(10.0 * std::log10(signal / std::max(noise, 1e-30)), 30.0);
        }
    }
    // The stream is held by a static member and would otherwise stay alive for the tests that
    // follow.
    CTestPacketSinkMediaFile::sCompleted.reset();
}

namespace {

struct SStreamRoundTrip {
    UInt32 mFileTypeID;
    UInt32 mCodecID;
    // Used for FLAC only. The Vorbis rows leave it at 0, and there it appears in the name alone.
    SInt32 mLevel;
    UInt8 mBits;
    UInt16 mChannels;
    Float32 mSampleRate;
};

std::string sDescribe(const SStreamRoundTrip& entry)
{
    // Vorbis is tested first because its rows also have the file type 'OGG '. A row of FLAC in Ogg
    // at level 5 with 24 bits, 2 channels and 44100 Hz becomes "oggflac-5-24-2-44100".
    std::string kind = (entry.mCodecID == 'Vorb') ? "vorbis" : (entry.mFileTypeID == 'OGG ') ? "oggflac" : "flac";
    return kind + "-" + std::to_string(entry.mLevel) + "-" + std::to_string(entry.mBits) + "-" +
           std::to_string(entry.mChannels) + "-" + std::to_string((int) entry.mSampleRate);
}

CData sCodecSettings(const SStreamRoundTrip& entry)
{
    // Other codecs get empty settings data, so Vorbis runs without settings of its own.
    if (entry.mCodecID != 'FLAC')
        return CData();
    CFLACAudioCodecEncodingSettings settings;
    settings.applyCompressionLevel(entry.mLevel);
    settings.mCompressionLevel = entry.mLevel;
    return sMakeFLACAudioCodecSettingsData(settings);
}

// The ratio of signal to difference in dB, comparing sample by sample at lag 0.
double sSignalToNoise(const std::vector<SInt32>& source, const std::vector<SInt32>& decoded)
{
    double signal = 0.0, noise = 0.0;
    for (size_t index = 0; index < std::min(source.size(), decoded.size()); index++) {
        double expected = source[index], difference = (double) decoded[index] - expected;
        signal += expected * expected;
        noise += difference * difference;
    }
    // The samples stay in raw 32-bit units because the scale cancels out in the ratio. Noise is
    // taken as at least 1.0, so identical data gives a finite number.
    return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

}

TEST(CProcessingServicesTests, FLACAndVorbisFilesRoundTripThroughThePipeline)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    const SStreamRoundTrip kCases[] = {
        {'FLAC', 'FLAC', 0, 16, 2, 44100.0f}, {'FLAC', 'FLAC', 5, 24, 2, 96000.0f}, {'FLAC', 'FLAC', 8, 8, 1, 44100.0f},
        {'FLAC', 'FLAC', 5, 16, 6, 44100.0f}, {'OGG ', 'FLAC', 5, 24, 2, 44100.0f}, {'OGG ', 'FLAC', 8, 16, 1, 96000.0f},
        {'OGG ', 'Vorb', 0, 16, 2, 44100.0f}, {'OGG ', 'Vorb', 0, 16, 1, 96000.0f},
    };
    // The flac program is an extra witness: without it the round trips still run and only the last
    // comparison is left out.
    bool hasFLAC = sHasProgram("flac");
    SPipelineLibrary library;
    for (const SStreamRoundTrip& entry : kCases) {
        std::string name = sDescribe(entry);
        SCOPED_TRACE(name);
        bool isVorbis = entry.mCodecID == 'Vorb';
        std::string encoded = name + ((entry.mFileTypeID == 'OGG ') ? ".ogg" : ".flac");
        std::vector<std::string> make = {"sox", "-n", "-b", std::to_string(entry.mBits), "-r",
                                         std::to_string((int) entry.mSampleRate), "-c",
                                         std::to_string(entry.mChannels), library.getPath(name + ".wav"), "synth",
                                         "1", "sine", "1000", "sine", "3000"};
        // Noise is the harder test for a lossless codec. A lossy one does not reproduce it sample
        // by sample, so the Vorbis rows use tones alone, where a ratio in dB says something.
        if (!isVorbis)
            make.insert(make.end(), {"noise", "vol", "0.5"});
        ASSERT_EQ(sRunProgram(make), 0);
        std::vector<SInt32> source = sDecode(library.getPath(name + ".wav"));
        // One second of sound, so the sample count is the rate times the channels: 44100 * 6 =
        // 264600 for the six-channel row.
        ASSERT_EQ(source.size(), (size_t) entry.mSampleRate * entry.mChannels);

        CMediaAsset* input = library.addAsset({name + ".wav"});
        ASSERT_NE(input, nullptr);
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(
                SOutputFormat{entry.mFileTypeID, entry.mCodecID, entry.mBits, entry.mChannels, entry.mSampleRate});
        info->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(sCodecSettings(entry));
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, encoded);
        ASSERT_EQ(sConvert(*input, *info, *outputs), kEndOfDataError);
        outputs.reset();

        // And back to WAVE through the same road.
        CMediaAsset* written = library.addAsset({encoded});
        ASSERT_NE(written, nullptr);
        std::unique_ptr<CFileMediaInfo> backInfo = sMakeOutputInfo(
                SOutputFormat{'WAVE', 'NONE', entry.mBits, entry.mChannels, entry.mSampleRate});
        outputs = sMakeOutputs(library, name + " back.wav");
        ASSERT_EQ(sConvert(*written, *backInfo, *outputs), kEndOfDataError);
        outputs.reset();
        std::vector<SInt32> back = sDecode(library.getPath(name + " back.wav"));
        ASSERT_EQ(back.size(), source.size());
        if (isVorbis) {
            // Asks for an error power of at most a hundredth of the signal's. The comparison also
            // depends on alignment: one frame of lag on a 3000 Hz tone at 44100 Hz would already
            // bring it down to about 7 dB.
            EXPECT_GE(sSignalToNoise(source, back), 20.0);
            continue;
        }
        EXPECT_TRUE(back == source);
        if (!hasFLAC)
            continue;
        // The -f lets flac overwrite an existing file and -s keeps it quiet. Ogg input has to be
        // announced with --ogg before the file name.
        std::vector<std::string> decode = {"flac", "-d", "-f", "-s", "-o", library.getPath(name + " flac.wav")};
        if (entry.mFileTypeID == 'OGG ')
            decode.push_back("--ogg");
        decode.push_back(library.getPath(encoded));
        ASSERT_EQ(sRunProgram(decode), 0);
        // The round trip above could hide an encoder and a decoder that make matching mistakes. An
        // independent decoder shows that the encoded file itself is right.
        EXPECT_TRUE(sDecode(library.getPath(name + " flac.wav")) == source);
    }
}
