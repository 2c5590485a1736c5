/*
 * Exercises fades: the table of their types, the gains they apply to sample buffers, the path
 * drawn for them, their description text and their copies. The helpers build a fade whose times
 * are sample counts at one fixed rate, so fade times and buffer positions in the tests are plain
 * frame numbers. Several gain tests fill a buffer with 1.0, which turns each output sample into
 * the gain itself. Results are then held against formulas restated here, or against another entry
 * point of the same class that must agree. Tests share only constants and helper functions, so
 * they can run in any order.
 */
#include "CMediaFileMetadata.h"

#include "FatalPathExpectations.h"
#include "MarkupExpectations.h"
#include "T2DPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr Float32 kRate = 44100.0f;

CTimeInfo sSamples(UInt64 count)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, kRate);
}

// The type is stored unchecked, which lets tests pass values outside the table. The channel bitmap
// and count keep their default of 0, and the gain tests still expect every channel of the buffer
// to change.
CFade sFade(UInt32 type, UInt64 start, UInt64 duration)
{
    CFade fade;
    fade.mType = type;
    fade.mStartTime = sSamples(start);
    fade.mDuration = sSamples(duration);

    return fade;
}

// The gain formula as the fade types define it, in Float32 throughout.
Float32 sExpectedGain(UInt32 type, Float32 x, Float32 l)
{
    // Since h = 10k and k + l = h, the ratio h / (k + x) falls from 10 at x = 0 to 1 at x = l, so
    // its log10 runs from 1 to 0. For l = 400, h is about 444.4 and k about 44.4. Results are
    // compared for exact equality, so the place where each value is rounded to Float32 matters.
    Float32 h = (Float32) ((Float64) l / 0.9);
    Float32 k = l / 9.0f;
    switch (type) {
        case 0x00000:   return 1.0f - std::log10(h / (k + x));
        case 0x00001:   return x / l;
        case 0x00002:   return std::log10(h / (l - x + k));
        // Using l - x mirrors the curve in time: the ratio is 1 at x = 0 and 10 at x = l.
        case 0x10000:   return 1.0f - std::log10(h / (l - x + k));
        case 0x10001:   return 1.0f - x / l;
        // Meant for 0x10002, but any other value lands here too, so pass only types from the
        // table.
        default:        return std::log10(h / (k + x));
    }
}

// y = 1 - gain of a 100-sample fade at whole samples, in double precision.
Float32 sExpectedPathY(UInt32 type, UInt32 i)
{
    constexpr Float64 high = 111.11111111111111, low = 11.11111111111111;
    // Linear types have no case and would fall into the default, so callers must skip them. For
    // type 0 at i = 50, y is log10(111.11 / 61.11), about 0.26, which is a gain of about 0.74.
    switch (type) {
        case 0x00000:   return (Float32) std::log10(high / (i + low));
        case 0x00002:   return (Float32) (1.0 - std::log10(high / ((100 - i) + low)));
        case 0x10000:   return (Float32) std::log10(high / ((100 - i) + low));
        default:        return (Float32) (1.0 - std::log10(high / (i + low)));
    }
}

std::vector<TPoint<float>> sPoints(T2DPath<float>& path)
{
    std::vector<TPoint<float>> points;
    T2DPath<float>::SProcs procs;
    // The vector travels through the context pointer, so the callback needs no capture.
    procs.mMoveToProc = [](void* context, const TPoint<float>& point) {
        static_cast<std::vector<TPoint<float>>*>(context)->push_back(point);
    };
    // Moves and lines share one callback, so the result is every point in replay order, with no
    // record of which kind it was.
    procs.mLineToProc = procs.mMoveToProc;
    path.setProcs(procs, &points);
    path.replay(0);

    return points;
}

// Bit 0x10000 marks a fade out, and the low 16 bits pick the curve: 0 and 2 logarithmic, 1 linear.
const UInt32 kAllTypes[] = {0x00000, 0x00001, 0x00002, 0x10000, 0x10001, 0x10002};

} // namespace

TEST(CFadeTests, ANewFadeIsTheFirstTableEntryAtZero)
{
    CFade fade;
    EXPECT_EQ(fade.mType, 0u);
    EXPECT_TRUE(fade.isFadeIn());
    EXPECT_EQ(fade.mStartTime, CTimeInfo());
    EXPECT_EQ(fade.mDuration, CTimeInfo());
    EXPECT_EQ(fade.mChannelBitmap, 0u);
    EXPECT_EQ(fade.mChannelCount, 0u);
}

TEST(CFadeTests, TheTableListsSixTypesInMenuOrder)
{
    struct SCase { bool mIsFadeIn; UInt32 mType; const char* mName; const char* mFullName; };
    const SCase cases[] = {
        {true, 0x00000, "Logarithmic 1", "Fade In - Logarithmic 1"},
        {true, 0x00001, "Linear", "Fade In - Linear"},
        {true, 0x00002, "Logarithmic 2", "Fade In - Logarithmic 2"},
        {false, 0x10000, "Logarithmic 1", "Fade Out - Logarithmic 1"},
        {false, 0x10001, "Linear", "Fade Out - Linear"},
        {false, 0x10002, "Logarithmic 2", "Fade Out - Logarithmic 2"},
    };
    // Stops the test on a wrong count, because reading an index past the table is fatal rather
    // than a failed expectation.
    ASSERT_EQ(CMediaFileMetadata::sGetFadeInfoCount(), 6u);

    for (UInt32 index = 0; index < 6; index++) {
        SCOPED_TRACE(index);
        // Starting from the opposite value proves that the call writes the output.
        bool isFadeIn = !cases[index].mIsFadeIn;
        UInt32 type = 0xFFFFFFFF;
        CString name, fullName;
        EXPECT_EQ(CMediaFileMetadata::getFadeInfoAtIndex(index, &isFadeIn, &type, &name, &fullName), kNoError);
        EXPECT_EQ(isFadeIn, cases[index].mIsFadeIn);
        EXPECT_EQ(type, cases[index].mType);
        EXPECT_EQ(name, CString(cases[index].mName));
        EXPECT_EQ(fullName, CString(cases[index].mFullName));

        // Without this reset the lookup by type could pass on what the lookup by index left
        // behind.
        isFadeIn = !cases[index].mIsFadeIn;
        name = fullName = CString();
        EXPECT_EQ(CMediaFileMetadata::getFadeInfoForType(cases[index].mType, &isFadeIn, &name, &fullName), kNoError);
        EXPECT_EQ(isFadeIn, cases[index].mIsFadeIn);
        EXPECT_EQ(fullName, CString(cases[index].mFullName));
        // Every output is optional.
        EXPECT_EQ(CMediaFileMetadata::getFadeInfoAtIndex(index, nullptr, nullptr, nullptr, nullptr), kNoError);
    }
}

TEST(CFadeTests, AnUnknownTypeIsAParameterErrorAndLeavesTheOutputs)
{
    bool isFadeIn = false;
    CString name("kept"), fullName("kept too");
    // 3 and 0x10003 lie one past the last curve of each direction, and 0x20000 belongs to neither
    // direction.
    for (UInt32 type : {3u, 0x10003u, 0x20000u}) {
        EXPECT_EQ(CMediaFileMetadata::getFadeInfoForType(type, &isFadeIn, &name, &fullName), makeError('Core', 'Parm'));
        EXPECT_FALSE(isFadeIn);
        EXPECT_EQ(name, CString("kept"));
        EXPECT_EQ(fullName, CString("kept too"));
    }
}

TEST(CFadeTests, AnIndexPastTheTableIsFatal)
{
    // Index 6 is the first one past the six entries. Unlike an unknown type, which returns an
    // error, a bad index is fatal, so callers must keep it below sGetFadeInfoCount().
    EXPECT_FATAL_IN(CMediaFileMetadata::getFadeInfoAtIndex(6, nullptr, nullptr, nullptr, nullptr),
            "getFadeInfoAtIndex");
}

TEST(CFadeTests, EachTypeGivesItsFloat32Gains)
{
    for (UInt32 type : kAllTypes) {
        SCOPED_TRACE(type);
        std::vector<Float32> samples(400, 1.0f);
        // After the buffer come the frame count, the position of its first frame and the number of
        // interleaved channels.
        sFade(type, 0, 400).applyToSamples(samples.data(), 400, 0, 1);
        for (UInt32 frame = 0; frame < 400; frame++)
            ASSERT_EQ(samples[frame], sExpectedGain(type, (Float32) frame, 400.0f)) << "frame " << frame;
    }
}

TEST(CFadeTests, LogarithmicCurvesRunFromSilenceToFullLevel)
{
    std::vector<Float32> first(400, 1.0f), second(400, 1.0f);
    sFade(CFade::kTypeLogarithmic1In, 0, 400).applyToSamples(first.data(), 400, 0, 1);
    sFade(CFade::kTypeLogarithmic2In, 0, 400).applyToSamples(second.data(), 400, 0, 1);

    // A tolerance is needed because the rounded h / k need not be exactly 10, so its logarithm may
    // miss 1 slightly.
    EXPECT_NEAR(first[0], 0.0f, 1e-6f);
    EXPECT_NEAR(second[0], 0.0f, 1e-6f);
    // Type 0 rises fastest at the start, type 2 slowest.
    EXPECT_GT(first[1] - first[0], first[399] - first[398]);
    // Over 400 frames type 2 climbs by about 0.001 on its first step and 0.009 on its last.
    EXPECT_LT(second[1] - second[0], second[399] - second[398]);
}

TEST(CFadeTests, OnlyFramesInsideTheFadeChange)
{
    std::vector<Float32> samples(2000, 1.0f);
    // The fade covers frames 200 to 599. Frame f sits at samples 2f and 2f + 1, so sample 798 is
    // frame 399, which is 199 frames into the fade.
    sFade(CFade::kTypeLinearIn, 200, 400).applyToSamples(samples.data(), 1000, 0, 2);

    for (UInt32 frame : {0u, 199u, 600u, 999u}) {
        EXPECT_EQ(samples[2 * frame], 1.0f) << frame;
        EXPECT_EQ(samples[2 * frame + 1], 1.0f) << frame;
    }
    EXPECT_EQ(samples[400], 0.0f);
    EXPECT_EQ(samples[401], 0.0f);
    EXPECT_EQ(samples[798], 199.0f / 400.0f);
    EXPECT_EQ(samples[799], 199.0f / 400.0f);
}

TEST(CFadeTests, ABufferStartingInsideTheFadeTakesItsPositionIntoIt)
{
    std::vector<Float32> samples(100, 1.0f);
    // Position 550 is 350 frames into the fade. Sample 49 is its last frame, 599, and sample 50
    // lies past it and keeps full level: a fade out does not silence what follows.
    sFade(CFade::kTypeLinearOut, 200, 400).applyToSamples(samples.data(), 100, 550, 1);

    EXPECT_EQ(samples[0], 1.0f - 350.0f / 400.0f);
    EXPECT_EQ(samples[49], 1.0f - 399.0f / 400.0f);
    EXPECT_EQ(samples[50], 1.0f);
}

TEST(CFadeTests, BuffersOutsideTheFadeOrOfUnknownTypeStayAlone)
{
    struct SCase { const char* mName; UInt32 mType; SInt64 mPosition; };
    // The first two cases touch the fade without sharing a frame with it. The last one overlaps it
    // fully, so only the unknown type can keep the samples unchanged.
    const SCase cases[] = {
        {"ends where the fade starts", CFade::kTypeLinearIn, 0},
        {"starts where the fade ends", CFade::kTypeLinearIn, 600},
        {"starts after the fade", CFade::kTypeLinearIn, 1000},
        {"unknown type", 5, 200},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        std::vector<Float32> samples(400, 0.5f);
        sFade(testCase.mType, 200, 400).applyToSamples(samples.data(), 200, testCase.mPosition, 2);
        EXPECT_EQ(samples, std::vector<Float32>(400, 0.5f));
    }
}

// Every linear gain of a fade below 2^24 frames is the Float32 quotient itself, across many stretches of frames
// and from a position inside the fade.
TEST(CFadeTests, LinearGainsAreTheQuotientsOfEveryFrame)
{
    constexpr SInt64 length = 100003;
    for (UInt32 type : {(UInt32) CFade::kTypeLinearIn, (UInt32) CFade::kTypeLinearOut}) {
        std::vector<Float32> samples(length, 1.0f);
        sFade(type, 7, length).applyToSamples(samples.data(), length, 20, 1);
        // The buffer starts at 20 and the fade at 7, hence the offset of 13. The last 13 samples
        // lie past the fade and are not compared.
        for (SInt64 frame = 0; frame + 13 < length; frame++) {
            Float32 ratio = (Float32) (frame + 13) / (Float32) length;
            ASSERT_EQ(samples[frame], (type == CFade::kTypeLinearIn) ? ratio : 1.0f - ratio) << type << " " << frame;
        }
    }
}

TEST(CFadeTests, SeparateChannelBuffersGetTheGainsOfOneChannelEach)
{
    for (UInt32 type : {(UInt32) CFade::kTypeLinearIn, (UInt32) CFade::kTypeLogarithmic2Out}) {
        CFade fade = sFade(type, 300, 1500);
        std::vector<Float32> left(2000), right(2000);
        for (size_t frame = 0; frame < left.size(); frame++) {
            // A ramp on the left and a constant on the right make swapped or shared buffers show
            // up.
            left[frame] = 0.25f + (Float32) frame / 4000.0f;
            right[frame] = -0.5f;
        }
        std::vector<Float32> expectedLeft = left, expectedRight = right;
        fade.applyToSamples(expectedLeft.data(), 2000, 100, 1);
        fade.applyToSamples(expectedRight.data(), 2000, 100, 1);
        Float32* channels[] = {left.data(), right.data()};
        fade.applyToChannels(channels, 2, 2000, 100);
        EXPECT_EQ(left, expectedLeft) << type;
        EXPECT_EQ(right, expectedRight) << type;
        // Frame 1000 is 800 frames into the fade, so an unchanged value would mean that nothing
        // was applied.
        EXPECT_NE(right[1000], -0.5f) << type;
    }
}

// Read from separate sources, every frame of every buffer is what copying the sources and fading in place gives,
// bit for bit, and the sources stay as they were: for each type, short and long fades, one to three buffers and
// blocks before, across the start of, inside, across the end of and after the fade.
TEST(CFadeTests, FadingFromSourcesEqualsCopyingThenFadingInPlace)
{
    constexpr SInt64 kFrames = 700;
    // 0x7777 is not in the table: the samples keep their level, yet the call with sources must
    // still fill the destination.
    const UInt32 types[] = {CFade::kTypeLogarithmic1In, CFade::kTypeLinearIn, CFade::kTypeLogarithmic2In,
                            CFade::kTypeLogarithmic1Out, CFade::kTypeLinearOut, CFade::kTypeLogarithmic2Out, 0x7777};
    // The second length exceeds 2^24 frames, where Float32 can no longer hold every whole
    // position.
    for (SInt64 length : {(SInt64) 1000, (SInt64) (1LL << 24) + 1001})
        for (UInt32 type : types)
            for (SInt64 position : {(SInt64) 0, (SInt64) 2000, (SInt64) 2500, (SInt64) 2600, length + 1700,
                                    length + 2200, length + 5000})
                for (UInt32 bufferCount = 1; bufferCount <= 3; bufferCount++) {
                    CFade fade = sFade(type, 2300, (UInt64) length);
                    // The destinations start as NAN, so a frame that is never written cannot match
                    // the finite expected value.
                    std::vector<std::vector<Float32>> sources(bufferCount), expected(bufferCount),
                            faded(bufferCount, std::vector<Float32>(kFrames, NAN));
                    const Float32* from[3];
                    Float32 *inPlace[3], *to[3];
                    for (UInt32 buffer = 0; buffer < bufferCount; buffer++) {
                        for (SInt64 frame = 0; frame < kFrames; frame++)
                            sources[buffer].push_back(std::sin(0.01f * (Float32) (frame + 97 * buffer)));
                        expected[buffer] = sources[buffer];
                        from[buffer] = sources[buffer].data();
                        inPlace[buffer] = expected[buffer].data();
                        to[buffer] = faded[buffer].data();
                    }
                    std::vector<std::vector<Float32>> unchanged = sources;
                    fade.applyToChannels(inPlace, bufferCount, kFrames, position);
                    fade.applyToChannels(from, to, bufferCount, kFrames, position);
                    for (UInt32 buffer = 0; buffer < bufferCount; buffer++) {
                        // Comparing bytes is stricter than comparing floats, which would accept
                        // 0.0 for -0.0.
                        ASSERT_EQ(std::memcmp(faded[buffer].data(), expected[buffer].data(), kFrames * 4), 0)
                                << length << " " << type << " " << position << " " << bufferCount;
                        ASSERT_EQ(sources[buffer], unchanged[buffer]);
                    }
                }
}

// Far past 2^24 frames a Float32 position stops growing; the gain must not freeze.
TEST(CFadeTests, ALongFadeKeepsRisingToItsLastFrame)
{
    constexpr SInt64 length = 1LL << 25;
    std::vector<Float32> samples(length, 1.0f);
    sFade(CFade::kTypeLinearIn, 0, length).applyToSamples(samples.data(), length, 0, 1);

    // (2^24 + 2^20) / 2^25 is 17/32, exactly 0.53125. A position stuck at 2^24 would give 0.5.
    EXPECT_EQ(samples[(1 << 24) + (1 << 20)], 0.53125f);
    // length - 1 is not representable in Float32, so the expected quotient is taken in Float64
    // first.
    EXPECT_FLOAT_EQ(samples[length - 1], (Float32) ((Float64) (length - 1) / (Float64) length));
    EXPECT_GT(samples[length - 1], 0.99f);
}

TEST(CFadeTests, PathsFollowTheCurveInTheUnitSquare)
{
    for (UInt32 type : kAllTypes) {
        SCOPED_TRACE(type);
        // The duration of 1000 does not show in the path, which has 100 equal steps across a width
        // of 1.
        CFade fade = sFade(type, 0, 1000);
        T2DPath<float> path = fade.getFadePath();
        std::vector<TPoint<float>> points = sPoints(path);
        bool isLinear = (type & 0xFFFF) == 1;
        ASSERT_EQ(points.size(), isLinear ? 2u : 101u);

        EXPECT_EQ(points.front().mX, 0.0f);
        // y is 1 - gain, so silence is at 1 and full level at 0.
        EXPECT_EQ(points.front().mY, fade.isFadeIn() ? 1.0f : 0.0f);
        EXPECT_EQ(points.back().mX, 1.0f);
        EXPECT_NEAR(points.back().mY, fade.isFadeIn() ? 0.0f : 1.0f, 1e-6f);
        for (UInt32 i = 1; !isLinear && (i <= 100); i++) {
            EXPECT_EQ(points[i].mX, (Float32) i / 100.0f);
            EXPECT_FLOAT_EQ(points[i].mY, sExpectedPathY(type, i)) << "point " << i;
        }
    }

    T2DPath<float> unknown = sFade(7, 0, 1000).getFadePath();
    // A single point forms no segment, so an unknown type has no curve to draw.
    EXPECT_EQ(sPoints(unknown).size(), 1u);
}

TEST(CFadeTests, DescriptionsNameTheTypeAndTimes)
{
    EXPECT_EQ(sFade(CFade::kTypeLinearOut, 44100, 88200).getDescription(CTimeInfo::kFormatSamples),
            CString("Fade Out - Linear (Start: 44100, Dur: 88200)"));
    // An unknown type has no name, which leaves the text starting with the separating space.
    EXPECT_EQ(sFade(9, 0, 10).getDescription(CTimeInfo::kFormatSamples), CString(" (Start: 0, Dur: 10)"));
}

TEST(CFadeTests, CopiesKeepEveryField)
{
    CFade fade = sFade(CFade::kTypeLogarithmic2Out, 5, 6);
    // Bits 63 and 0 are both set, so a copy narrowed to 32 bits would be noticed.
    fade.mChannelBitmap = 0x8000000000000001ULL;
    fade.mChannelCount = 64;
    // The caller owns the copy and deletes it below.
    CFade* copied = fade.copy();
    // Declared first and assigned afterwards, so that the assignment operator runs instead of the
    // copy constructor.
    CFade assigned;
    assigned = fade;

    expectSameFade(*copied, fade);
    expectSameFade(assigned, fade);
    delete copied;
}
