/*
 * Compares a sound file built from a list of pieces with plain vectors of interleaved samples. The
 * random tests make each edit in both the CEditMediaFile and a vector, then compare durations,
 * reads, windows, min and max, and saved states kept beside copies of their vector. Tables of
 * named cases cover the edges: positions past the end, silences that touch, failed writes, zero
 * crossings and page offsets. Further tests cover names on disk, pieces written back without
 * copying, and cursors, one of them read on a second thread during edits. Positions and lengths
 * are in frames, so a vector index is the position times the channels.
 */
#include "CEditMediaFile.h"

#include "CChannelOverview.h"
#include "CFolderX.h"
#include "CString.h"
#include "CSystemInfo.h"
#include "SEditMediaFileFixtures.h"
#include "SUniversalTime.h"
#include "TestUniversalTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <ctime>

namespace {

// Start value for the folds of min and max, and one of the awkward samples in the noise further
// down.
constexpr Float32 kInfinity = std::numeric_limits<Float32>::infinity();

// Takes a count of samples, not frames, so callers multiply by the channels. Each value is
// computed from its index instead of adding the step repeatedly, so rounding does not build up and
// a test can work out one value by itself: sample 10 of a ramp from 0 by 0.01f is exactly 0.01f *
// 10.0f.
std::vector<Float32> sRamp(UInt64 samples, Float32 first, Float32 step)
{
    std::vector<Float32> values(samples);
    for (UInt64 index = 0; index < samples; index++)
        values[index] = first + (step * (Float32) index);
    return values;
}

// Leaves the file's read range set to the whole sound, so a test that depends on a narrower range
// has to set it again afterwards.
std::vector<Float32> sReadSound(CEditMediaFile& file)
{
    file.setReadRange(0, std::numeric_limits<UInt64>::max());
    return sReadAll(file);
}

// In frames: 200 stereo samples followed by 20 frames of silence give 120.
UInt64 sDuration(const CEditMediaFile& file)
{
    return file.getDuration().getSampleCount();
}

// MARK: The model

// What each block holds, learnt when its pieces first appear in the list right after a splice.
using SBlockFrames = std::map<const SEditBlock*, std::vector<Float32>>;

// Works by elimination: a block not yet in the map can only come from the write just made, and new
// blocks stand in the list in the order they were written, so each takes the next stretch of the
// written samples. It must therefore run after every write and before the next edit. 70000 stereo
// frames, for example, give a block of 65536 frames that takes 131072 samples and one of 4464 that
// takes 8928.
void sLearnNewBlocks(const CEditMediaFile& file, const std::vector<Float32>& written, UInt16 channels,
                     SBlockFrames& blocks)
{
    // Counts samples of the write already given to a block, not frames.
    UInt64 next = 0;
    // An insertion in the middle of a piece leaves two pieces on one block. The lookup in the map
    // lets only the first of them claim samples.
    for (const SEditSegment& segment : sGetSegments(file))
        if ((segment.mKind == SEditSegment::kKindData) && (blocks.count(segment.mBlock) == 0)) {
            UInt64 samples = segment.mBlock->mFrameCount * channels;
            blocks[segment.mBlock].assign(written.begin() + (long) next, written.begin() + (long) (next + samples));
            next += samples;
        }
    // Every written sample must have found its block. As this returns from the helper alone, the
    // caller has to ask for a fatal failure itself.
    ASSERT_EQ(next, written.size());
}

// Min and max over the frames of the entries that each piece's part of the request takes at its level.
void sBruteForceMinMax(const std::vector<SEditSegment>& segments, UInt16 channels, const SBlockFrames& blocks,
                       UInt64 start, UInt64 length, UInt16 channel, Float32& min, Float32& max)
{
    // Any finite sample replaces these, so an infinity still there at the end shows that nothing
    // was folded in.
    min = kInfinity;
    max = -kInfinity;
    UInt64 position = 0;
    for (const SEditSegment& segment : segments) {
        // Passes over pieces that end at or before the start, and over the rest once the request
        // is used up. For pieces of 10, 5 and 20 frames, a start of 12 and a length of 6, the
        // first is skipped, the second gives 3 frames from its offset 2, and the third gives 3
        // from its offset 0.
        if ((length == 0) || (position + segment.mLength <= start)) {
            position += segment.mLength;
            continue;
        }
        UInt64 offset = (start > position) ? start - position : 0;
        UInt64 wanted = std::min(length, segment.mLength - offset);
        // Silence has no block to look up; it counts as the value 0 on both sides, whatever the
        // channel.
        if (segment.mKind == SEditSegment::kKindSilence) {
            min = std::min(min, 0.0f);
            max = std::max(max, 0.0f);
        } else {
            const std::vector<Float32>& frames = blocks.at(segment.mBlock);
            // An entry covers 16 to the power of the level in frames: 1, 16, 256 and so on. The
            // level follows from the frames wanted of this piece, not from the length of the whole
            // request, so one request may be answered at different levels.
            UInt64 entry = UInt64(1) << (4 * CChannelOverview::sGetLevel(wanted));
            // Rounds outwards to whole entries, since a stored minimum and maximum cannot be
            // divided. With entries of 16, frames 20 to 49 of a block become frames 16 to 63, so
            // the expected result may include samples just outside the request.
            UInt64 first = (segment.mOffset + offset) / entry * entry;
            // The last entry of a block may be cut short, hence the limit at the block's frame
            // count; without it the loop would read past the block's samples.
            UInt64 end = std::min(((segment.mOffset + offset + wanted - 1) / entry + 1) * entry,
                                  segment.mBlock->mFrameCount);
            for (UInt64 frame = first; frame < end; frame++)
                for (UInt16 index = 0; index < channels; index++)
                    if ((channel == CEditMediaFile::kAllChannels) || (channel == index)) {
                        min = std::min(min, frames[(frame * channels) + index]);
                        max = std::max(max, frames[(frame * channels) + index]);
                    }
        }
        // Start and length move on together, so the next piece begins exactly at the new start and
        // its offset comes out as 0.
        length -= wanted;
        start += wanted;
        position += segment.mLength;
    }
    // An empty request answers 0 for both, which is also what the file is expected to give for a
    // length of 0.
    min = (min == kInfinity) ? 0.0f : min;
    max = (max == -kInfinity) ? 0.0f : max;
}

// Checks the shape of the piece list first, then the sound read, then min and max, since the later
// checks rely on the pieces adding up. It draws from the caller's generator, so adding or removing
// a draw here changes all the edits that follow in the test.
void sCheckAgainstModel(CEditMediaFile& file, const std::vector<Float32>& model, const SBlockFrames& blocks,
                        std::mt19937& random)
{
    UInt16 channels = file.getChannels();
    UInt64 duration = model.size() / channels;
    ASSERT_EQ(sDuration(file), duration);

    std::vector<SEditSegment> segments = sGetSegments(file);
    // Holds for each piece the position just after its last frame, counted from the start of the
    // sound.
    std::vector<UInt64> ends;
    UInt64 total = 0;
    for (size_t index = 0; index < segments.size(); index++) {
        const SEditSegment& segment = segments[index];
        // Without this rule two entries of the list of ends could be equal, and the search for the
        // piece at a position would not be clear.
        ASSERT_GT(segment.mLength, 0u);
        if (segment.mKind == SEditSegment::kKindData) {
            ASSERT_LE(segment.mOffset + segment.mLength, segment.mBlock->mFrameCount) << "a piece spans blocks";
        } else if (index > 0) {
            // Neighbouring silences have to be joined by whichever edit brings them together, be
            // it an insertion or the deletion of what lay between them.
            ASSERT_NE(segments[index - 1].mKind, SEditSegment::kKindSilence) << "two silences touch";
        }
        total += segment.mLength;
        ends.push_back(total);
    }
    ASSERT_EQ(total, duration);

    // The range is set again each time, because the edit before it may have changed the duration
    // or restored a state with another range.
    file.setReadRange(0, duration);
    std::vector<SEditRead> reads;
    ASSERT_EQ(sReadAll(file, &reads), model);
    for (const SEditRead& read : reads) {
        // Finds the first end greater than the position, which is the end of the piece holding it.
        // With ends 3, 5 and 9, a read at 3 belongs to the piece ending at 5 and may give at most
        // 2 frames.
        auto end = std::upper_bound(ends.begin(), ends.end(), read.mPosition);
        ASSERT_NE(end, ends.end());
        ASSERT_LE(read.mPosition + read.mFrames, *end) << "a read crosses a piece";
    }

    // The test for an empty sound also keeps the unsigned duration - 1 below from wrapping round.
    for (UInt32 query = 0; (query < 2) && (duration > 0); query++) {
        UInt64 start = std::uniform_int_distribution<UInt64>(0, duration - 1)(random);
        // The limit is a power of two from 1 to 262144 with an evenly drawn exponent, so short
        // requests come up as often as long ones. An even draw over the duration would hardly ever
        // give a request of a few frames.
        UInt64 longest = std::min<UInt64>(duration - start, UInt64(1) << std::uniform_int_distribution<UInt32>(0, 18)(random));
        // A length of 0 is among the possible draws and must answer 0 and 0.
        UInt64 length = std::uniform_int_distribution<UInt64>(0, longest)(random);
        // Channel 1 is asked for by number, so this helper expects a sound of at least two
        // channels.
        for (UInt16 channel : {(UInt16) 0, (UInt16) 1, (UInt16) CEditMediaFile::kAllChannels}) {
            Float32 min = 0.0f, max = 0.0f, expectedMin = 0.0f, expectedMax = 0.0f;
            ASSERT_EQ(file.getMinMaxSample(start, length, channel, min, max), kNoError);
            sBruteForceMinMax(segments, channels, blocks, start, length, channel, expectedMin, expectedMax);
            ASSERT_EQ(min, expectedMin) << start << " " << length << " " << channel;
            ASSERT_EQ(max, expectedMax) << start << " " << length << " " << channel;
        }
    }
}

// A state and the samples the sound had when it was saved; the two are only of use together. The
// state sits behind a pointer, so it keeps its address when a vector of these grows.
struct SSavedModel {
    std::unique_ptr<SEditMediaFileState> mState;
    std::vector<Float32> mModel;
};

}

// Of 100 kinds, 35 insert samples, 20 insert silence, 25 delete, 10 save and 10 restore, and the
// whole model is checked after each one. The mix changes when the sound is empty, is long, or has
// no saved state yet.
TEST(CEditMediaFileTests, TwoThousandEditsAgreeWithAPlainModel)
{
    constexpr UInt16 kChannels = 2;
    std::unique_ptr<CEditMediaFile> file = sMakeEditMediaFile(kChannels);
    // A fixed seed repeats the same edits with the same standard library, so the edit number in a
    // failure's trace can be reached again.
    std::mt19937 random(2000);
    std::uniform_real_distribution<Float32> sample(-1.0f, 1.0f);
    // Both bounds are included, so the upper bound for an existing frame is duration - 1, while
    // for an insertion it is the duration itself.
    auto pick = [&](UInt64 low, UInt64 high) { return std::uniform_int_distribution<UInt64>(low, high)(random); };
    std::vector<Float32> model;
    SBlockFrames blocks;
    std::vector<SSavedModel> saved;

    for (UInt32 edit = 0; edit < 2000; edit++) {
        UInt64 duration = model.size() / kChannels;
        // A long sound is cut down by a long deletion.
        bool isLong = duration > 25000;
        // Kind 79 falls into the branch that deletes. It keeps the sound near 25000 frames, and
        // with it the cost of comparing everything after each edit.
        UInt64 kind = isLong ? 79 : pick(0, 99);
        SCOPED_TRACE("edit " + std::to_string(edit) + " kind " + std::to_string(kind));
        if (kind < 35) {
            // About one insertion in 40 has 60000 to 70000 frames, around the 65536 that fill a
            // block, so some of these writes need a second block.
            UInt64 frames = (pick(0, 39) == 0) ? pick(60000, 70000) : pick(1, 3000);
            std::vector<Float32> written(frames * kChannels);
            for (Float32& value : written)
                value = sample(random);
            UInt64 position = pick(0, duration);
            // The size of a write is drawn too, but is at least a fiftieth of the frames: 60000
            // frames go in by writes of no fewer than 1200. Very small writes thus occur only with
            // short insertions.
            ASSERT_EQ(sInsertFrames(*file, written, position, std::max<UInt64>(pick(1, 20000), frames / 50)), kNoError);
            // Has to come before any other edit, while all the new blocks are still in the list
            // and in the order written.
            sLearnNewBlocks(*file, written, kChannels, blocks);
            model.insert(model.begin() + (long) (position * kChannels), written.begin(), written.end());
        } else if (kind < 55) {
            UInt64 frames = pick(1, 2000), position = pick(0, duration);
            ASSERT_EQ(file->insertSilence(position, frames), kNoError);
            model.insert(model.begin() + (long) (position * kChannels), frames * kChannels, 0.0f);
        } else if ((kind < 80) && (duration > 0)) {
            // The count may reach past the end. The file gets it as drawn and must stop at the end
            // by itself, while the model needs the limit worked out below.
            UInt64 start = pick(0, duration - 1), count = pick(1, isLong ? 60000 : 5000);
            ASSERT_EQ(file->deleteSamples(start, count), kNoError);
            UInt64 end = std::min(start + count, duration);
            model.erase(model.begin() + (long) (start * kChannels), model.begin() + (long) (end * kChannels));
        } else if ((kind < 90) || saved.empty()) {
            // Also reached by a deletion drawn for an empty sound, and by a restore drawn before
            // anything was saved.
            saved.push_back({std::make_unique<SEditMediaFileState>(), model});
            file->saveState(*saved.back().mState);
        } else {
            // Any saved state may come back, more than once and in any order, so restoring one
            // must not use it up or harm those saved after it.
            const SSavedModel& earlier = saved[pick(0, saved.size() - 1)];
            file->restoreState(*earlier.mState);
            model = earlier.mModel;
        }
        sCheckAgainstModel(*file, model, blocks, random);
        // An ASSERT inside the helpers leaves only the helper; without this the test would go on
        // with a file and model that no longer agree.
        if (HasFatalFailure())
            return;
    }
}

// The piece table is searched, not walked: after many edits every position must still find its own piece, for
// windows and for reads that seek, in any order.
TEST(CEditMediaFileTests, ManyEditsThenReadsAtRandomPositions)
{
    constexpr UInt16 kChannels = 2;
    std::unique_ptr<CEditMediaFile> file = sMakeEditMediaFile(kChannels);
    std::mt19937 random(36);
    auto pick = [&](UInt64 low, UInt64 high) { return std::uniform_int_distribution<UInt64>(low, high)(random); };
    std::vector<Float32> model;
    SEditMediaFileState halfway;
    std::vector<Float32> halfwayModel;
    for (UInt32 edit = 0; edit < 1500; edit++) {
        // The draws in one declaration are made from left to right, so their order, and with it
        // the sequence of edits, is fixed.
        UInt64 duration = model.size() / kChannels, kind = pick(0, 9), position = pick(0, duration);
        if (kind < 5) {
            // Starts at the edit's number and rises by less than 1 over at most 800 samples, so no
            // two writes share a value and a frame found in the wrong piece shows up at once.
            std::vector<Float32> written = sRamp(pick(1, 400) * kChannels, (Float32) edit, 0.001f);
            ASSERT_EQ(sInsertFrames(*file, written, position, 150), kNoError);
            model.insert(model.begin() + (long) (position * kChannels), written.begin(), written.end());
        } else if (kind < 7) {
            UInt64 frames = pick(1, 300);
            ASSERT_EQ(file->insertSilence(position, frames), kNoError);
            model.insert(model.begin() + (long) (position * kChannels), frames * kChannels, 0.0f);
        } else if (duration > 0) {
            // A position drawn at the very end moves back by one frame, so there is at least one
            // frame to delete.
            UInt64 start = std::min(position, duration - 1), end = std::min(start + pick(1, 500), duration);
            ASSERT_EQ(file->deleteSamples(start, end - start), kNoError);
            model.erase(model.begin() + (long) (start * kChannels), model.begin() + (long) (end * kChannels));
        }
        // Saved with 499 edits still to come, which the second round of probes has to see undone.
        if (edit == 1000) {
            file->saveState(halfway);
            halfwayModel = model;
        }
    }

    // The first round probes the sound after all the edits, the second the sound as restored from
    // the saved state.
    for (UInt32 round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        std::vector<UInt64> ends;
        for (const SEditSegment& segment : sGetSegments(*file))
            ends.push_back((ends.empty() ? 0 : ends.back()) + segment.mLength);
        UInt64 duration = model.size() / kChannels;
        // Makes sure that the edits really left a long list; with a few pieces the probes would
        // prove little about the search.
        ASSERT_GT(ends.size(), 500u);
        ASSERT_EQ(ends.back(), duration);
        for (UInt32 probe = 0; probe < 2000; probe++) {
            UInt64 position = pick(0, duration - 1);
            // The position is below the last end, so the search finds an entry each time and the
            // result can be read without a check.
            UInt64 pieceEnd = *std::upper_bound(ends.begin(), ends.end(), position);
            bool isSilence = false;
            const Float32* frames = nullptr;
            UInt64 count = 0;
            ASSERT_EQ(file->getSamplePointer(position, isSilence, frames, count), kNoError) << position;
            ASSERT_GT(count, 0u);
            // A window may end before its piece does, but may not run into the next one, whose
            // frames can lie elsewhere.
            ASSERT_LE(position + count, pieceEnd) << position;
            // For silence the pointer is not followed, since the file gives none.
            for (UInt64 sample = 0; sample < count * kChannels; sample++)
                ASSERT_EQ(isSilence ? 0.0f : frames[sample], model[(position * kChannels) + sample]) << position;

            // Seek times count from the start of the range, so the same frame is reached from a
            // different range start in each probe. For position 500 and a range from 200 the seek
            // asks for 300.
            UInt64 rangeStart = pick(0, position);
            file->setReadRange(rangeStart, duration);
            CAudioData buffer(4096);
            SMPUReadRequest seek{SMPUReadRequest::kModeSeek,
                                 CTimeInfo(CTimeInfo::kFormatSamples, position - rangeStart, file->getSampleRate())};
            ASSERT_EQ(file->readAudioData(0, buffer, seek), kNoError);
            UInt64 read = buffer.getFrameCount();
            // A read must give all it can: the rest of the piece or a full buffer, here 4096 / 8 =
            // 512 stereo frames, whichever is less.
            ASSERT_EQ(read, std::min<UInt64>(pieceEnd - position, 4096 / (kChannels * sizeof(Float32))));
            const auto* samples = static_cast<const Float32*>(buffer.getBytes());
            ASSERT_TRUE(std::equal(samples, samples + (read * kChannels), model.begin() + (long) (position * kChannels)))
                << position;
        }
        bool isSilence = false;
        const Float32* frames = nullptr;
        UInt64 count = 0;
        // The duration is the first position without a frame. An insertion may be placed there,
        // but there is nothing to point to.
        EXPECT_EQ(file->getSamplePointer(duration, isSilence, frames, count), kEndOfDataError);
        // File and model go back together; the next round compares one with the other.
        file->restoreState(halfway);
        model = halfwayModel;
    }
}

// Thousands of pieces lie in many runs that states share: an edit anywhere, across any number of runs, must leave
// every earlier state's sound as it was.
TEST(CEditMediaFileTests, StatesKeepTheirSoundThroughThousandsOfPieces)
{
    constexpr UInt16 kChannels = 2;
    std::unique_ptr<CEditMediaFile> file = sMakeEditMediaFile(kChannels);
    std::mt19937 random(4000);
    auto pick = [&](UInt64 low, UInt64 high) { return std::uniform_int_distribution<UInt64>(low, high)(random); };
    std::vector<Float32> model;
    std::vector<SSavedModel> saved;
    size_t mostPieces = 0;
    for (UInt32 edit = 0; edit < 5000; edit++) {
        UInt64 duration = model.size() / kChannels, kind = pick(0, 99), position = pick(0, duration);
        // Insertions make up 65 of the 100 kinds, so the list grows to thousands of pieces in
        // spite of the deletions.
        if (kind < 65) {
            // At most 80 samples rising by 0.0001 stay well below the next edit's number, so the
            // values of two writes do not overlap.
            std::vector<Float32> written = sRamp(pick(1, 40) * kChannels, (Float32) edit, 0.0001f);
            ASSERT_EQ(sInsertFrames(*file, written, position), kNoError);
            model.insert(model.begin() + (long) (position * kChannels), written.begin(), written.end());
        } else if (kind < 80) {
            UInt64 frames = pick(1, 30);
            ASSERT_EQ(file->insertSilence(position, frames), kNoError);
            model.insert(model.begin() + (long) (position * kChannels), frames * kChannels, 0.0f);
        } else if ((kind < 95) && (duration > 0)) {
            // Mostly a piece or two, now and then up to a twentieth of the sound.
            UInt64 start = std::min(position, duration - 1);
            // The added 1 keeps the bounds in order for a sound of fewer than 20 frames, where a
            // twentieth rounds down to 0.
            UInt64 end = std::min(start + ((kind < 94) ? pick(1, 10) : pick(1, duration / 20 + 1)), duration);
            ASSERT_EQ(file->deleteSamples(start, end - start), kNoError);
            model.erase(model.begin() + (long) (start * kChannels), model.begin() + (long) (end * kChannels));
        } else if (kind < 98) {
            // A deletion drawn for an empty sound ends up here as well and saves the empty state.
            saved.push_back({std::make_unique<SEditMediaFileState>(), model});
            file->saveState(*saved.back().mState);
        } else if (!saved.empty()) {
            // One of the latest, as undo would.
            const SSavedModel& earlier = saved[pick(saved.size() - std::min<size_t>(saved.size(), 3), saved.size() - 1)];
            file->restoreState(*earlier.mState);
            model = earlier.mModel;
            // Asked straight after the restore, before another edit can make the file differ from
            // the state.
            ASSERT_TRUE(file->matchesState(*earlier.mState));
        }
        // Reading the whole sound is costly at this length, so it happens at edit 0 and every 50th
        // after it. An error may thus stem from any of the edits since the last check.
        if ((edit % 50) == 0) {
            SCOPED_TRACE("edit " + std::to_string(edit));
            ASSERT_EQ(sReadSound(*file), model);
            std::vector<SEditSegment> segments = sGetSegments(*file);
            mostPieces = std::max(mostPieces, segments.size());
            // Each piece is found whole from its first frame.
            UInt64 frames = 0;
            for (const SEditSegment& segment : segments) {
                // The counter stands at the first frame of the piece, so asking for exactly its
                // length must give that one piece, with no empty neighbour and not cut in two.
                std::vector<SEditSegment> found = file->getPieces(frames, segment.mLength);
                ASSERT_EQ(found.size(), 1u) << frames;
                ASSERT_EQ(found.front().mBlock, segment.mBlock);
                ASSERT_EQ(found.front().mOffset, segment.mOffset);
                frames += segment.mLength;
            }
            ASSERT_EQ(frames, model.size() / kChannels);
        }
    }
    // Guards the test itself: with fewer pieces it would not reach across many runs.
    EXPECT_GT(mostPieces, 2000u);
    // Goes through all the states once more at the end, when every edit that could have disturbed
    // what they share has been made.
    for (const SSavedModel& earlier : saved) {
        file->restoreState(*earlier.mState);
        ASSERT_EQ(sReadSound(*file), earlier.mModel);
    }
}

// MARK: Undo and redo over shared states

namespace {

// One edit of a sequence, placed by a fraction of the sound's length (so that a case reads the same whatever the
// length), made as many times as it says.
struct SSharedEdit {
    // Deletion is the case left over when the edit is applied, so a new kind needs its own branch
    // there.
    enum EKind { kInsert, kSilence, kDelete };

    EKind mKind;
    // From 0 for the start to 1 for the end, turned into a frame again each time the edit is made:
    // 0.5 of 901 frames is frame 450. As the sound grows or shrinks, repeats of one edit may land
    // in different places.
    double mWhere;
    UInt64 mFrames;
    // Applying the edit does it once; the repeats are the caller's loop, which saves a state after
    // each of them.
    UInt32 mTimes;
};

// The edit into the file and into the plain copy of its sound.
void sApplyEdit(CEditMediaFile& file, const SSharedEdit& edit, UInt16 channels, Float32 first,
                std::vector<Float32>& model)
{
    UInt64 duration = model.size() / channels;
    auto position = std::min(duration, (UInt64) (edit.mWhere * (double) duration));
    // Taken before the model changes. An insertion or erasure makes it invalid, so each branch
    // uses it for a single change.
    auto at = model.begin() + (long) (position * channels);
    if (edit.mKind == SSharedEdit::kInsert) {
        std::vector<Float32> written = sRamp(edit.mFrames * channels, first, 0.001f);
        ASSERT_EQ(sInsertFrames(file, written, position), kNoError);
        model.insert(at, written.begin(), written.end());
    } else if (edit.mKind == SSharedEdit::kSilence) {
        ASSERT_EQ(file.insertSilence(position, edit.mFrames), kNoError);
        model.insert(at, edit.mFrames * channels, 0.0f);
    } else {
        // Limited here so that the file and the copy lose the same frames; the case that deletes
        // 5000 frames meets only 1800.
        UInt64 count = std::min(edit.mFrames, duration - position);
        ASSERT_EQ(file.deleteSamples(position, count), kNoError);
        model.erase(at, at + (long) (count * channels));
    }
}

// Every state against the plain copy saved with it, last to first or first to last: the sound it reads and that
// the file holds it again.
void sExpectStates(CEditMediaFile& file, const std::vector<SSavedModel>& saved, bool isBackward,
                   const std::string& name)
{
    // Backward over three states visits 2, 1 and 0. Each is restored whole, so a state does not
    // depend on the one visited before it.
    for (size_t step = 0; step < saved.size(); step++) {
        size_t index = isBackward ? saved.size() - 1 - step : step;
        file.restoreState(*saved[index].mState);
        ASSERT_TRUE(file.matchesState(*saved[index].mState)) << name << " state " << index;
        ASSERT_EQ(sReadSound(file), saved[index].mModel) << name << " state " << index;
    }
}

}

// Edit sequences over a sound of some 900 pieces in runs that the states share, each edit's state saved with a
// plain copy of the sound: undone to the start, redone to the end, then from the middle edited again as a new
// branch, while the later states of the first branch keep their sound.
TEST(CEditMediaFileTests, UndoAndRedoOverSharedStatesAgreeWithPlainCopies)
{
    constexpr UInt16 kChannels = 2;
    struct SCase {
        const char* mName;
        // Made in this order, and run through twice: once from the full sound and once from the
        // middle state.
        std::vector<SSharedEdit> mEdits;
    };
    const SCase cases[] = {
        {"inserts at the start", {{SSharedEdit::kInsert, 0.0, 3, 20}}},
        {"inserts at the end", {{SSharedEdit::kInsert, 1.0, 2, 20}}},
        {"inserts within one run", {{SSharedEdit::kInsert, 0.5, 1, 30}}},
        {"silences that meet", {{SSharedEdit::kSilence, 0.3, 4, 10}, {SSharedEdit::kInsert, 0.3, 1, 1},
                                {SSharedEdit::kSilence, 0.3, 2, 10}}},
        {"deletes that empty a run", {{SSharedEdit::kDelete, 0.4, 2, 40}}},
        {"deletes across many runs", {{SSharedEdit::kDelete, 0.1, 300, 2}, {SSharedEdit::kInsert, 0.1, 5, 3}}},
        {"everything deleted and written again", {{SSharedEdit::kDelete, 0.0, 5000, 1},
                                                  {SSharedEdit::kInsert, 0.0, 2, 5},
                                                  {SSharedEdit::kInsert, 1.0, 2, 5}}},
        {"a mix around the middle", {{SSharedEdit::kInsert, 0.45, 1, 5}, {SSharedEdit::kDelete, 0.55, 7, 5},
                                     {SSharedEdit::kSilence, 0.5, 3, 5}, {SSharedEdit::kDelete, 0.2, 200, 1}}},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        std::unique_ptr<CEditMediaFile> file = sMakeEditMediaFile(kChannels);
        std::vector<Float32> model;
        // One piece a write, each frame its own value: a piece out of place reads otherwise.
        for (UInt32 piece = 0; piece < 900; piece++) {
            // Lengths of 1, 2 and 3 frames take turns, so 900 pieces hold 300 * 6 = 1800 frames.
            // The macro is needed because an ASSERT in the helper would otherwise end only the
            // helper.
            ASSERT_NO_FATAL_FAILURE(sApplyEdit(*file, {SSharedEdit::kInsert, 1.0, 1 + (piece % 3), 1}, kChannels,
                                               (Float32) piece, model));
        }
        std::vector<SSavedModel> saved;
        // Stores the model and the file's state at one moment; an edit between the two would make
        // a pair that cannot agree.
        auto save = [&]() {
            saved.push_back({std::make_unique<SEditMediaFileState>(), model});
            file->saveState(*saved.back().mState);
        };
        auto edit = [&](Float32 first) {
            for (const SSharedEdit& step : testCase.mEdits)
                for (UInt32 time = 0; time < step.mTimes; time++) {
                    // The number of states saved so far goes into the first value, so each edit
                    // writes samples of its own. The bases 10000 and 20000 keep both branches
                    // apart from each other and from the first 900 pieces, whose values stay below
                    // 900.
                    ASSERT_NO_FATAL_FAILURE(sApplyEdit(*file, step, kChannels, first + (Float32) saved.size(), model));
                    save();
                }
        };
        // The sound before any edit is a state too; undo has to get back to it.
        save();
        ASSERT_NO_FATAL_FAILURE(edit(10000.0f));
        ASSERT_NO_FATAL_FAILURE(sExpectStates(*file, saved, true, "undo"));
        ASSERT_NO_FATAL_FAILURE(sExpectStates(*file, saved, false, "redo"));

        // With 20 edits there are 21 states, and the branch starts from number 10.
        size_t middle = saved.size() / 2;
        // After the redo the file stands at the last state, so both it and the model must return
        // to the middle before the new edits.
        file->restoreState(*saved[middle].mState);
        model = saved[middle].mModel;
        ASSERT_NO_FATAL_FAILURE(edit(20000.0f));
        // The new states were added behind the old ones, so this run passes the second branch
        // first and then the whole first one, including the states that came after the middle.
        ASSERT_NO_FATAL_FAILURE(sExpectStates(*file, saved, true, "both branches"));
    }
}

// MARK: Edge cases

TEST(CEditMediaFileTests, EdgeCases)
{
    // An ASSERT inside a case leaves only that case's function, so the cases after it still run.
    // Each one makes its own file and depends on no other.
    struct SCase {
        const char* mName;
        std::function<void()> mCheck;
    };
    const std::vector<SCase> cases = {
        {"an insert at the duration appends, one past it changes nothing", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(sInsertFrames(*file, {0.1f, 0.2f}, 0), kNoError);
            // The sound has 2 frames, so position 2 is the end and the frame is appended.
            ASSERT_EQ(sInsertFrames(*file, {0.3f}, 2), kNoError);
            EXPECT_EQ(sReadSound(*file), (std::vector<Float32>{0.1f, 0.2f, 0.3f}));
            // With 3 frames, position 3 would still append and 4 is the first that is refused.
            EXPECT_EQ(file->insertSilence(4, 10), kEndOfDataError);
            EXPECT_EQ(sInsertFrames(*file, {0.4f}, 4), kEndOfDataError);
            EXPECT_EQ(sDuration(*file), 3u);
            // The two writes lie side by side but keep a piece each; only silences are joined.
            EXPECT_EQ(sGetSegments(*file).size(), 2u);
        }},
        {"silence beside silence is one piece", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(file->insertSilence(0, 10), kNoError);
            ASSERT_EQ(file->insertSilence(10, 5), kNoError);
            // Within the 15 frames this would leave silences of 3, 2 and 12 side by side, and they
            // have to become a single one of 17.
            ASSERT_EQ(file->insertSilence(3, 2), kNoError);
            std::vector<SEditSegment> segments = sGetSegments(*file);
            ASSERT_EQ(segments.size(), 1u);
            EXPECT_EQ(segments[0].mLength, 17u);
        }},
        {"an empty write inside silence leaves one piece", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(file->insertSilence(0, 10), kNoError);
            // Making room at frame 4 would divide the silence into 4 and 6 frames. With nothing to
            // put between them, they must be one piece again.
            ASSERT_EQ(sInsertFrames(*file, {}, 4), kNoError);
            EXPECT_EQ(sGetSegments(*file).size(), 1u);
        }},
        {"deleting past the end deletes to the end", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(sInsertFrames(*file, {0.1f, 0.2f, 0.3f, 0.4f}, 0), kNoError);
            EXPECT_EQ(file->deleteSamples(1, 100), kNoError);
            EXPECT_EQ(sReadSound(*file), (std::vector<Float32>{0.1f}));
            // Only frame 0 is left, so position 1 is the end. An insertion is allowed there, but a
            // deletion has no frame to start from.
            EXPECT_EQ(file->deleteSamples(1, 1), kEndOfDataError);
        }},
        {"deleting everything leaves duration 0", [] {
            auto file = sMakeEditMediaFile(2);
            ASSERT_EQ(sInsertFrames(*file, sRamp(200, 0.0f, 0.001f), 0), kNoError);
            ASSERT_EQ(file->insertSilence(50, 20), kNoError);
            // 200 samples are 100 stereo frames, and with 20 of silence the whole sound is 120.
            EXPECT_EQ(file->deleteSamples(0, 120), kNoError);
            EXPECT_EQ(sDuration(*file), 0u);
            EXPECT_TRUE(sGetSegments(*file).empty());
        }},
        {"mode 0 beyond the range ends, empties the buffer and goes back to the range start", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(sInsertFrames(*file, sRamp(100, 0.0f, 0.01f), 0), kNoError);
            file->setReadRange(10, 20);
            CAudioData buffer(64);
            // Marks the buffer as full, so that the check below can tell whether the failed read
            // emptied it.
            buffer.setUsedByteCount(64);
            // The range holds 20 frames, so a time of 21, counted from its start, lies beyond it.
            SMPUReadRequest beyond{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 21, 44100.0f)};
            EXPECT_EQ(file->readAudioData(0, buffer, beyond), kEndOfDataError);
            EXPECT_EQ(buffer.getUsedByteCount(), 0u);
            ASSERT_EQ(file->readAudioData(0, buffer, SMPUReadRequest::getDefault()), kNoError);
            // The time put on the buffer counts from the start of the sound, not of the range, so
            // the first frame of this range reads as 10.
            EXPECT_EQ(buffer.getTimeInfo().getSampleCount(), 10u);
            EXPECT_EQ(static_cast<const Float32*>(buffer.getBytes())[0], 0.01f * 10.0f);
        }},
        {"a mode-0 time in samples lands on its frame", [] {
            auto file = sMakeEditMediaFile(1, 48000.0f);
            ASSERT_EQ(sInsertFrames(*file, sRamp(100000, 0.0f, 0.00001f), 0), kNoError);
            file->setReadRange(0, 100000);
            CAudioData buffer(16);
            // The last frame of the sound, well into the second block. The buffer has room for 4
            // frames, but only one is left to give.
            SMPUReadRequest seek{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 99999, 48000.0f)};
            ASSERT_EQ(file->readAudioData(0, buffer, seek), kNoError);
            EXPECT_EQ(buffer.getFrameCount(), 1u);
            EXPECT_EQ(buffer.getTimeInfo().getSampleCount(), 99999u);
        }},
        {"bitmap 0b101 of 3 channels gives channels 0 and 2", [] {
            auto file = sMakeEditMediaFile(3);
            ASSERT_EQ(sInsertFrames(*file, {0.0f, 0.1f, 0.2f, 1.0f, 1.1f, 1.2f}, 0), kNoError);
            file->setReadRange(0, 2);
            // The count must agree with the bits set in the map: two channels, numbers 0 and 2.
            file->setReadChannels(2, 0b101);
            CAudioData buffer(1024);
            ASSERT_EQ(file->readAudioData(0, buffer, SMPUReadRequest::getDefault()), kNoError);
            // 2 frames of 2 chosen channels at 4 bytes each.
            EXPECT_EQ(buffer.getUsedByteCount(), 16u);
            const auto* samples = static_cast<const Float32*>(buffer.getBytes());
            EXPECT_EQ(std::vector<Float32>(samples, samples + 4), (std::vector<Float32>{0.0f, 0.2f, 1.0f, 1.2f}));
            // The decoding format describes what a read gives, so it follows the chosen channels
            // and not the 3 in the file.
            EXPECT_EQ(file->getDecodingAudioTrackMediaInfos(0).getItemAt(0)->getChannelCount(), 2u);
        }},
        {"65537 frames make blocks of 65536 and 1", [] {
            auto file = sMakeEditMediaFile(2);
            // Goes in as writes of 50000 and 15537 frames. Blocks fill up regardless of where a
            // write ends, so the first takes 15536 frames of the second write.
            ASSERT_EQ(sInsertFrames(*file, std::vector<Float32>(65537 * 2, 0.25f), 0, 50000), kNoError);
            std::vector<SEditSegment> segments = sGetSegments(*file);
            ASSERT_EQ(segments.size(), 2u);
            EXPECT_EQ(segments[0].mBlock->mFrameCount, 65536u);
            EXPECT_EQ(segments[1].mBlock->mFrameCount, 1u);
            // The second block follows directly: 65536 frames of 2 channels at 4 bytes are 524288
            // bytes.
            EXPECT_EQ(segments[1].mBlock->mFileOffset, segments[0].mBlock->mFileOffset + (2 * 262144));
        }},
        {"each preparation starts at a page boundary", [] {
            auto file = sMakeEditMediaFile(1);
            UInt64 pageSize = CSystemInfo::getPageSize();
            ASSERT_EQ(sInsertFrames(*file, {0.1f, 0.2f, 0.3f}, 0), kNoError);
            ASSERT_EQ(sInsertFrames(*file, {0.4f}, 3), kNoError);
            // Prepares without writing. This must not use up a page, so the next block still
            // starts at the second page and not the third.
            ASSERT_EQ(file->prepareForWrite(), kNoError);
            ASSERT_EQ(sInsertFrames(*file, std::vector<Float32>(pageSize, 0.5f), 4), kNoError);
            std::vector<SEditSegment> segments = sGetSegments(*file);
            ASSERT_EQ(segments.size(), 3u);
            EXPECT_EQ(segments[0].mBlock->mFileOffset, 0u);
            EXPECT_EQ(segments[1].mBlock->mFileOffset, pageSize);
            EXPECT_EQ(segments[2].mBlock->mFileOffset, 2 * pageSize);
            EXPECT_EQ(sReadSound(*file)[4], 0.5f);
        }},
        {"silence with 0.5 and 0.7 gives min 0 and max 0.7", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(sInsertFrames(*file, {0.5f, 0.7f}, 0), kNoError);
            ASSERT_EQ(file->insertSilence(0, 100), kNoError);
            // Values the answer cannot have, so that a result left unset is noticed.
            Float32 min = 1.0f, max = -1.0f;
            ASSERT_EQ(file->getMinMaxSample(0, 102, 0, min, max), kNoError);
            EXPECT_EQ(min, 0.0f);
            EXPECT_EQ(max, 0.7f);
            ASSERT_EQ(file->getMinMaxSample(5, 0, CEditMediaFile::kAllChannels, min, max), kNoError);
            EXPECT_EQ(min, 0.0f);
            EXPECT_EQ(max, 0.0f);
        }},
        {"a piece takes none of the frames cut from its block", [] {
            auto file = sMakeEditMediaFile(1);
            std::vector<Float32> samples(300, 0.1f);
            // The one loud sample lies in the part deleted below. Both remaining pieces still
            // refer to the block that holds it, and although min and max may round out past a
            // piece's ends, they must not reach as far as this.
            samples[150] = 0.9f;
            ASSERT_EQ(sInsertFrames(*file, samples, 0), kNoError);
            ASSERT_EQ(file->deleteSamples(100, 100), kNoError);
            Float32 min = 0.0f, max = 0.0f;
            ASSERT_EQ(file->getMinMaxSample(0, 200, 0, min, max), kNoError);
            EXPECT_EQ(max, 0.1f);
        }},
        {"a failed write leaves the piece table as it was", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(sInsertFrames(*file, {0.1f, 0.2f}, 0), kNoError);
            ASSERT_EQ(file->prepareForWrite(), kNoError);
            // Closing between the preparation and the write is what makes the write fail.
            ASSERT_EQ(file->close(), kNoError);
            Float32 sample = 0.4f;
            CAudioData block(&sample, 4, 4, 1, 1);
            EXPECT_EQ(file->writeAudioData(0, block), kFileXIsNotOpenError);
            // Nothing was written since the preparation, so there is nothing to insert. This
            // counts as success and adds no piece.
            EXPECT_EQ(file->insertWrittenSamples(0), kNoError);
            EXPECT_EQ(file->prepareForWrite(), kFileXIsNotOpenError);
            std::vector<SEditSegment> segments = sGetSegments(*file);
            ASSERT_EQ(segments.size(), 1u);
            EXPECT_EQ(segments[0].mLength, 2u);
            EXPECT_EQ(sDuration(*file), 2u);
        }},
        {"a read stops at the end of its piece and the next goes on in the next", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(sInsertFrames(*file, {0.1f, 0.2f, 0.3f}, 0), kNoError);
            // Divides the written piece after its first frame, which gives pieces of 1, 2 and 2
            // frames and therefore three reads, although the whole sound would fit into far less
            // than a buffer.
            ASSERT_EQ(file->insertSilence(1, 2), kNoError);
            std::vector<SEditRead> reads;
            file->setReadRange(0, 5);
            EXPECT_EQ(sReadAll(*file, &reads), (std::vector<Float32>{0.1f, 0.0f, 0.0f, 0.2f, 0.3f}));
            ASSERT_EQ(reads.size(), 3u);
            EXPECT_EQ(reads[1].mPosition, 1u);
            EXPECT_EQ(reads[1].mFrames, 2u);
        }},
        {"another mode reads a full buffer past the range", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(sInsertFrames(*file, sRamp(10, 0.0f, 0.1f), 0), kNoError);
            file->setReadRange(2, 2);
            CAudioData buffer(16);
            // Mode 7 is neither the seek nor the default request. It starts at the range, at frame
            // 2, but fills the 16 bytes with 4 frames where the range has only 2.
            ASSERT_EQ(file->readAudioData(0, buffer, SMPUReadRequest{7, CTimeInfo()}), kNoError);
            EXPECT_EQ(buffer.getFrameCount(), 4u);
            EXPECT_EQ(buffer.getTimeInfo().getSampleCount(), 2u);
        }},
        {"a restored state gives back the sound, its rate and its read range", [] {
            auto file = sMakeEditMediaFile(2);
            ASSERT_EQ(sInsertFrames(*file, sRamp(2000, -1.0f, 0.001f), 0), kNoError);
            file->setReadRange(100, 300);
            SEditMediaFileState state;
            file->saveState(state);
            // Read after saving, over the range of 300 frames. The last check reads again without
            // setting a range, so it passes only if the range came back too.
            std::vector<Float32> before = sReadAll(*file);
            ASSERT_EQ(file->deleteSamples(0, 500), kNoError);
            ASSERT_EQ(file->insertSilence(10, 10), kNoError);
            file->setSampleRate(22050.0f);
            file->restoreState(state);
            UInt64 start = 0, length = 0;
            file->getReadRange(start, length);
            EXPECT_EQ(start, 100u);
            EXPECT_EQ(length, 300u);
            EXPECT_EQ(file->getSampleRate(), 44100.0f);
            EXPECT_EQ(sDuration(*file), 1000u);
            EXPECT_EQ(sReadAll(*file), before);
        }},
        {"relabelling the rate keeps the frames", [] {
            auto file = sMakeEditMediaFile(1);
            ASSERT_EQ(file->insertSilence(0, 44100), kNoError);
            // Changes only how long a frame lasts: the 44100 frames stay, although they now take
            // less than a second.
            file->setSampleRate(48000.0f);
            EXPECT_EQ(sDuration(*file), 44100u);
            EXPECT_EQ(file->getDuration().getSampleRate(), 48000.0f);
        }},
    };
    for (const SCase& edgeCase : cases) {
        SCOPED_TRACE(edgeCase.mName);
        edgeCase.mCheck();
    }
}

// MARK: Zero crossings and windows

TEST(CEditMediaFileTests, ZeroCrossings)
{
    struct SCase {
        const char* mName;
        std::vector<Float32> mSamples;
        UInt64 mPosition;
        bool mBackward;
        bool mForward;
        // The frame expected as the answer, not a distance from the position.
        UInt64 mExpected;
    };
    // Where the sign changes between two samples, the one nearer zero is the crossing. In the case
    // of equal distances, the search back from 5 ends at frame 2 (0.2 beside -0.3) and the search
    // forward at frame 8 (0.1 beside -0.3). Both are 3 frames away, and the later one wins.
    const std::vector<SCase> cases = {
        {"a sample of magnitude 0.005 is its own crossing", {0.5f, 0.005f, 0.5f}, 1, true, true, 1},
        {"equal distances go to the later side",
         {-0.5f, -0.3f, 0.2f, 0.4f, 0.6f, 0.8f, 0.6f, 0.4f, 0.1f, -0.3f, -0.5f}, 5, true, true, 8},
        {"the nearer side wins", {-0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, -0.1f}, 2, true, true, 0},
        {"a crossing sample nearer zero is taken", {0.5f, -0.05f, 0.6f, 0.7f, 0.8f}, 3, true, false, 1},
        {"else its neighbour", {0.5f, -0.6f, 0.1f, 0.7f, 0.8f}, 3, true, false, 2},
        {"the search stops at frame 0", {0.3f, 0.4f, 0.5f, 0.6f}, 2, true, false, 0},
        {"the search stops at the last frame", {0.3f, 0.4f, 0.5f, 0.6f}, 1, false, true, 3},
        {"a forward search alone answers its crossing", {0.3f, 0.4f, 0.5f, -0.6f}, 0, false, true, 2},
        {"no search answers the position", {0.3f, -0.4f}, 0, false, false, 0},
    };
    for (const SCase& crossing : cases) {
        SCOPED_TRACE(crossing.mName);
        auto file = sMakeEditMediaFile(1);
        ASSERT_EQ(sInsertFrames(*file, crossing.mSamples, 0), kNoError);
        EXPECT_EQ(file->findNearestZeroCrossing(crossing.mPosition, 0, crossing.mBackward, crossing.mForward),
                  crossing.mExpected);
    }
}

TEST(CEditMediaFileTests, ZeroCrossingsMeetSilenceAndCrossWindows)
{
    auto file = sMakeEditMediaFile(2);
    ASSERT_EQ(sInsertFrames(*file, {0.5f, -0.5f, 0.6f, -0.6f, 0.7f, -0.7f, 0.8f, -0.8f}, 0), kNoError);
    // The sound is now 7 frames long: 0 and 1 as written, 2 to 4 silent, then the other two.
    ASSERT_EQ(file->insertSilence(2, 3), kNoError);
    // Channel 1 keeps its sign throughout, so only the silence can stop the search. Backward that
    // is its last frame, 4, and forward from 0 its first, 2.
    EXPECT_EQ(file->findNearestZeroCrossing(6, 1, true, false), 4u);
    EXPECT_EQ(file->findNearestZeroCrossing(0, 0, false, true), 2u);
    EXPECT_EQ(sGetSegments(*file).size(), 3u);

    // One channel falls from 0.9 to -0.9 over 200000 frames: many windows either way.
    auto ramp = sMakeEditMediaFile(2);
    // 200000 stereo frames are 1.6 million bytes, and with windows of at most 64 KiB they take at
    // least 25 of them.
    std::vector<Float32> samples(400000);
    for (UInt64 frame = 0; frame < 200000; frame++) {
        // Falls by 0.000009 a frame, so the ramp cannot jump over the narrow band around zero that
        // counts as a crossing.
        samples[frame * 2] = 0.9f - (1.8f * (Float32) frame / 200000.0f);
        samples[(frame * 2) + 1] = 0.5f;
    }
    ASSERT_EQ(sInsertFrames(*ramp, samples, 0), kNoError);
    UInt64 crossing = ramp->findNearestZeroCrossing(10, 0, false, true);
    EXPECT_LE(std::fabs(samples[crossing * 2]), 0.01f);
    // The frame before is still outside the band, so the answer is the first frame inside it and
    // not just any of them.
    EXPECT_GT(std::fabs(samples[(crossing - 1) * 2]), 0.01f);
    UInt64 back = ramp->findNearestZeroCrossing(199990, 0, true, false);
    EXPECT_LE(std::fabs(samples[back * 2]), 0.01f);
    // Coming from the other end the band is entered on its negative side, so the neighbour to
    // check is the one after.
    EXPECT_GT(std::fabs(samples[(back + 1) * 2]), 0.01f);
    // Channel 1 is a steady 0.5 with no crossing, so both searches stop at an end of the sound.
    // Frame 0 is 100 frames away and the last one far more.
    EXPECT_EQ(ramp->findNearestZeroCrossing(100, 1, true, true), 0u);
}

TEST(CEditMediaFileTests, SamplePointersArePageAlignedWindowsOfAtMost64KiB)
{
    auto file = sMakeEditMediaFile(2);
    std::vector<Float32> samples = sRamp(200000, -1.0f, 0.00001f);
    ASSERT_EQ(sInsertFrames(*file, samples, 0), kNoError);
    ASSERT_EQ(file->insertSilence(5000, 77), kNoError);
    UInt64 pageSize = CSystemInfo::getPageSize();
    // Taken from both sides of the silence at 5000 to 5076, from the second block, and at the very
    // last frame.
    for (UInt64 position : {0u, 1u, 1000u, 4999u, 5077u, 70000u, 100076u}) {
        SCOPED_TRACE(position);
        bool isSilence = true;
        const Float32* frames = nullptr;
        UInt64 count = 0;
        ASSERT_EQ(file->getSamplePointer(position, isSilence, frames, count), kNoError);
        EXPECT_FALSE(isSilence);
        // Frames behind the silence lie 77 places earlier in what was written: position 100076 is
        // written frame 99999.
        UInt64 frame = (position < 5000) ? position : position - 77;
        UInt64 inPage = (frame * 8) % pageSize;
        // A file is mapped in whole pages, so the pointer has the same offset within its page as
        // the frame has in the file, which is the frame number times 8 bytes.
        EXPECT_EQ((uintptr_t) frames % pageSize, inPage);
        // The limit counts from the start of the page, so a window that begins late in a page
        // holds fewer frames.
        EXPECT_LE(inPage + (count * 8), 65536u);
        EXPECT_EQ(frames[0], samples[frame * 2]);
        EXPECT_EQ(frames[(count * 2) - 1], samples[((frame + count) * 2) - 1]);
    }
    bool isSilence = false;
    // Starts as a real address, so the check for a null pointer proves that the call set it.
    const Float32* frames = &samples[0];
    UInt64 count = 0;
    ASSERT_EQ(file->getSamplePointer(5010, isSilence, frames, count), kNoError);
    EXPECT_TRUE(isSilence);
    EXPECT_EQ(frames, nullptr);
    // From 5010 up to the end of the silence at 5077.
    EXPECT_EQ(count, 67u);
    EXPECT_EQ(file->getSamplePointer(200077, isSilence, frames, count), kEndOfDataError);
}

// MARK: The file and the formats

TEST(CEditMediaFileTests, WorkingFilesMadeInOneTickGetTheirOwnNames)
{
    // Far ahead the clock's steps are microseconds long, so a second file soon meets the first one's name.
    bool hasMet = false;
    for (UInt32 attempt = 0; (attempt < 200) && !hasMet; attempt++) {
        // The clock is set back before each of the two files, so both take their name at nearly
        // the same moment. The names must differ in every attempt, while the loop ends at the
        // first in which the second file had to add "-1".
        TestClock::setUniversalTime(1.7e10);
        auto first = sMakeEditMediaFile(1);
        TestClock::setUniversalTime(1.7e10);
        auto second = sMakeEditMediaFile(1);
        ASSERT_TRUE(first->isOpen());
        ASSERT_TRUE(second->isOpen());
        std::string firstName = first->getName().getCString().getBytes();
        std::string secondName = second->getName().getCString().getBytes();
        ASSERT_NE(firstName, secondName);
        hasMet = secondName == firstName + "-1";
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Puts the clock back to real time before the result is judged, as the checks below and the
    // tests after this one use it too.
    TestClock::setUniversalTime(SUniversalTime::getFromUTCDateTime(now));
    EXPECT_TRUE(hasMet);

    struct stat status;
    ASSERT_EQ(stat(CFolderX::getPrivateTemporaryFolder()->getPath().getCString().getBytes(), &status), 0);
    // The mask removes the bits for the kind of file. What is left must give the owner full access
    // and everyone else none.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    auto file = sMakeEditMediaFile(1);
    EXPECT_EQ(file->getParentFolder(), *CFolderX::getPrivateTemporaryFolder());
}

TEST(CEditMediaFileTests, EachFileKeepsItsOwnDecodingFormat)
{
    auto a = sMakeEditMediaFile(2, 44100.0f);
    auto b = sMakeEditMediaFile(1, 96000.0f);
    // Both lists are fetched before either is looked at; if the files shared one format, the first
    // would now show the second file's rate and channel.
    TPtrArray<CAudioTrackMediaInfo*> first = a->getDecodingAudioTrackMediaInfos(0);
    TPtrArray<CAudioTrackMediaInfo*> second = b->getDecodingAudioTrackMediaInfos(0);
    EXPECT_EQ(first.getItemAt(0)->getSampleRate(false), 44100.0f);
    EXPECT_EQ(first.getItemAt(0)->getChannelCount(), 2u);
    EXPECT_EQ(second.getItemAt(0)->getSampleRate(false), 96000.0f);

    const CAudioTrackMediaInfo& encoding = *a->getEncodingAudioTrackMediaInfos(0).getItemAt(0);
    // A literal of several characters is an int, hence the cast to the unsigned type returned.
    EXPECT_EQ(encoding.getCodecTypeID(), (UInt32) 'fPCM');
    EXPECT_EQ(encoding.getBitDepth(), 32u);
    EXPECT_TRUE(encoding.isInterleaved());
    EXPECT_EQ(a->getBits(), 32u);
}

TEST(CEditMediaFileTests, TheFileGoesWithTheObject)
{
    std::string path;
    {
        auto file = sMakeEditMediaFile(1);
        ASSERT_EQ(sInsertFrames(*file, {0.5f}, 0), kNoError);
        // Kept outside the block, because the object that knows the name is gone when the path is
        // checked again.
        path = std::string(file->getParentFolder().getPath().getCString().getBytes()) + "/" +
               file->getName().getCString().getBytes();
        struct stat status;
        EXPECT_EQ(stat(path.c_str(), &status), 0);
    }
    struct stat status;
    // Anything but 0 means that the path can no longer be found.
    EXPECT_NE(stat(path.c_str(), &status), 0);
}

namespace {

// Gives names without their folder and does not go into subfolders. A set makes the comparison
// independent of the order in which the folder is listed.
std::set<std::string> sNamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}

// The overviews' records lie in a file that is unlinked once made: while a whole block's records are in use the
// folder gains the working file alone, and nothing is left once the object goes.
TEST(CEditMediaFileTests, TheOverviewsLeaveNoFileInTheFolder)
{
    std::string folder = CFolderX::getPrivateTemporaryFolder()->getPath().getCString().getBytes();
    // The folder may already hold files of others, so the test compares with this list instead of
    // expecting an empty folder.
    std::set<std::string> before = sNamesIn(folder);
    {
        auto file = sMakeEditMediaFile(2);
        // 70000 frames fill one block of 65536 and start another.
        ASSERT_EQ(sInsertFrames(*file, sRamp(2 * 70000, -0.5f, 0.000007f), 0), kNoError);
        std::set<std::string> expected = before;
        expected.insert(file->getName().getCString().getBytes());
        EXPECT_EQ(sNamesIn(folder), expected);
        Float32 min = 0.0f, max = 0.0f;
        ASSERT_EQ(file->getMinMaxSample(0, 70000, CEditMediaFile::kAllChannels, min, max), kNoError);
        EXPECT_EQ(min, -0.5f);
        // The last of the 140000 samples is about 0.48, so the maximum has to come from the second
        // block.
        EXPECT_GT(max, 0.47f);
    }
    EXPECT_EQ(sNamesIn(folder), before);
}

// MARK: Pieces put back

namespace {

// Comparing bits is stricter than comparing floats: a NaN equals itself, and 0.0 differs from
// -0.0. Copying the bytes is the permitted way to look at a float as an integer.
std::vector<UInt32> sBits(const std::vector<Float32>& samples)
{
    std::vector<UInt32> words(samples.size());
    std::memcpy(words.data(), samples.data(), samples.size() * sizeof(Float32));
    return words;
}

std::vector<UInt32> sBits(Float32 min, Float32 max)
{
    return sBits(std::vector<Float32>{min, max});
}

// Noise with NaNs, both zeros and infinities among it: the values whose order a level's fold depends on.
std::vector<Float32> sAwkwardNoise(UInt64 samples, std::mt19937& random)
{
    std::uniform_real_distribution<Float32> value(-1.0f, 1.0f);
    std::vector<Float32> noise(samples);
    const Float32 specials[] = {std::numeric_limits<Float32>::quiet_NaN(), -0.0f, 0.0f, kInfinity, -kInfinity};
    for (Float32& sample : noise) {
        // Five of 25 draws pick a special value, so about one sample in five is awkward and each
        // kind makes up about a twenty-fifth.
        UInt32 pick = std::uniform_int_distribution<UInt32>(0, 24)(random);
        sample = (pick < 5) ? specials[pick] : value(random);
    }
    return noise;
}

// The frames from the position on through the file's windows.
std::vector<Float32> sWindowFrames(CEditMediaFile& file, UInt64 position, UInt64 count)
{
    UInt16 channels = file.getChannels();
    std::vector<Float32> frames;
    while (frames.size() < count * channels) {
        bool isSilence = false;
        const Float32* window = nullptr;
        UInt64 run = 0;
        // An EXPECT, because an ASSERT needs a function that returns nothing. After an error the
        // run is still 0 and the loop ends, so the caller sees too few frames instead of an
        // endless loop.
        EXPECT_EQ(file.getSamplePointer(position, isSilence, window, run), kNoError);
        if ((run == 0) || isSilence)
            break;
        // A window may hold more than is still wanted, so the last one is cut to the rest.
        run = std::min(run, count - (frames.size() / channels));
        frames.insert(frames.end(), window, window + (run * channels));
        position += run;
    }
    return frames;
}

}

// Two files with one sound made by the same writes and edits; a range of pieces from three runs goes back into
// one as its pieces and into the other as its frames written again, in the same writes: they then read, map,
// split into pieces and measure alike, to the bit, and the first file did not grow.
TEST(CEditMediaFileTests, PiecesPutBackReadAndMeasureAsTheirFramesWrittenAgain)
{
    struct SCase {
        UInt16 mChannels;
        // Frames in one write, chosen so that each write comes to 16384 bytes or the most whole
        // frames that fit: 682 frames of 6 channels are 16368 bytes.
        UInt64 mWriteFrames;
    };
    for (const SCase& testCase : {SCase{1, 4096}, SCase{2, 2048}, SCase{6, 682}}) {
        UInt16 channels = testCase.mChannels;
        std::mt19937 random(75 + channels);
        std::vector<Float32> runs[3] = {sAwkwardNoise(150000 * channels, random),
                                        sAwkwardNoise(70000 * channels, random),
                                        sAwkwardNoise(3000 * channels, random)};
        std::unique_ptr<CEditMediaFile> files[2] = {sMakeEditMediaFile(channels), sMakeEditMediaFile(channels)};
        // The same steps in the same order, so both lists of pieces are alike before the files are
        // treated differently.
        for (auto& file : files) {
            ASSERT_EQ(sInsertFrames(*file, runs[0], 0), kNoError);
            ASSERT_EQ(sInsertFrames(*file, runs[1], 65000), kNoError);
            ASSERT_EQ(sInsertFrames(*file, runs[2], 140000), kNoError);
            ASSERT_EQ(file->deleteSamples(10, 1000), kNoError);
        }
        // From the first run through the second, the first, the third and the first again.
        const UInt64 start = 60000, count = 90000, position = 5000;
        // After the deletion, the 90000 frames from 60000 on come from the first run up to 64000,
        // the second up to 134000, the first up to 139000, the third up to 142000, and the first
        // again. That makes at least 5 pieces, more where a block ends.
        std::vector<SEditSegment> pieces = files[0]->getPieces(start, count);
        ASSERT_GE(pieces.size(), 5u) << channels;
        std::vector<Float32> frames(count * channels);
        ASSERT_EQ(files[1]->copyFrames(start, count, frames.data()), kNoError);
        std::vector<Float32> sound = sReadSound(*files[1]);
        // Compared as bits, since the noise contains NaNs, which are unequal even to themselves.
        EXPECT_EQ(sBits(frames), sBits(std::vector<Float32>(sound.begin() + (long) (start * channels),
                                                            sound.begin() + (long) ((start + count) * channels))));

        UInt64 size = files[0]->getSize();
        // Prepare, write, insert is the order for any new samples. Here the pieces themselves take
        // the place of the sample data.
        ASSERT_EQ(files[0]->prepareForWrite(), kNoError);
        ASSERT_EQ(files[0]->writePieces(pieces, testCase.mWriteFrames), kNoError);
        ASSERT_EQ(files[0]->insertWrittenSamples(position), kNoError);
        ASSERT_EQ(sInsertFrames(*files[1], frames, position, testCase.mWriteFrames), kNoError);
        // The pieces must be used where they already lie in the file, without a second copy of
        // their bytes.
        EXPECT_EQ(files[0]->getSize(), size) << channels;

        EXPECT_EQ(sBits(sReadSound(*files[0])), sBits(sReadSound(*files[1]))) << channels;
        EXPECT_EQ(sBits(sWindowFrames(*files[0], position, count)), sBits(frames)) << channels;
        std::vector<SEditSegment> put = sGetSegments(*files[0]), written = sGetSegments(*files[1]);
        // The frames put back must be divided just as a fresh write would be. The place in the
        // file is not compared, since the first file refers to old bytes while the second has new
        // ones.
        ASSERT_EQ(put.size(), written.size()) << channels;
        for (size_t index = 0; index < put.size(); index++) {
            EXPECT_EQ(put[index].mLength, written[index].mLength) << channels << " piece " << index;
            EXPECT_EQ(put[index].mOffset, written[index].mOffset) << channels << " piece " << index;
        }
        // Every entry of every level over the frames put back, one channel and all, and stretches across them.
        for (UInt64 length : {16, 256, 4096, 65536, 1000, 70000})
            for (UInt64 from = position; from + length <= position + count; from += length)
                for (UInt16 channel : {(UInt16) (channels - 1), (UInt16) CEditMediaFile::kAllChannels}) {
                    // One result for each file, asked with the same arguments. The lengths 16,
                    // 256, 4096 and 65536 are widths of entries; 1000 and 70000 cut across them.
                    Float32 min[2] = {}, max[2] = {};
                    for (int file = 0; file < 2; file++)
                        ASSERT_EQ(files[file]->getMinMaxSample(from, length, channel, min[file], max[file]),
                                  kNoError);
                    // The order in which values are folded decides what becomes of a NaN or a
                    // signed zero, so equal bits show that both files folded in the same way.
                    ASSERT_EQ(sBits(min[0], max[0]), sBits(min[1], max[1]))
                            << channels << ": " << from << " " << length << " " << channel;
                }
    }
}

TEST(CEditMediaFileTests, SilenceIsNeverPutBackAndCopiesAsZeros)
{
    auto file = sMakeEditMediaFile(2);
    ASSERT_EQ(sInsertFrames(*file, sRamp(2 * 100, 1.0f, 1.0f), 0), kNoError);
    ASSERT_EQ(file->insertSilence(50, 20), kNoError);
    std::vector<Float32> frames(2 * 30);
    ASSERT_EQ(file->copyFrames(40, 30, frames.data()), kNoError);
    // The samples count from 1, so stereo frame 40 begins with 81. Ten frames come before the
    // silence at 50, and the other 20 must be written as zeros.
    std::vector<Float32> expected = sRamp(2 * 10, 81.0f, 1.0f);
    expected.resize(2 * 30, 0.0f);
    EXPECT_EQ(frames, expected);
    // 100 + 21 is one frame more than the 120 there are, and this is an error, not a shorter copy.
    EXPECT_EQ(file->copyFrames(100, 21, frames.data()), kEndOfDataError);
    EXPECT_TRUE(file->getPieces(120, 5).empty());

    std::vector<SEditSegment> pieces = file->getPieces(40, 30);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1].mKind, SEditSegment::kKindSilence);
    UInt64 size = file->getSize();
    ASSERT_EQ(file->prepareForWrite(), kNoError);
    // The first piece alone could be put back, but one silence makes the whole call fail, and
    // nothing may have been added to the file or the sound.
    EXPECT_EQ(file->writePieces(pieces, 2048), kParameterError);
    EXPECT_EQ(file->getSize(), size);
    EXPECT_EQ(sDuration(*file), 120u);
}

namespace {

// Reads through the cursor from its start to the end of data, mode 0 and then mode 1.
std::vector<Float32> sReadCursor(CEditMediaFile& file, SEditMediaFileCursor& cursor, UInt32 byteCapacity = 4096)
{
    CAudioData buffer(byteCapacity);
    std::vector<Float32> samples;
    // The time counts from the start of the cursor's own range, so 0 is its first frame wherever
    // the range lies.
    SMPUReadRequest request{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 0, cursor.mSampleRate)};
    // Any error ends the loop, the end of the data being the usual one. The cursor is then at its
    // end and needs another seek to be read again.
    while (file.readWithCursor(cursor, buffer, request) == kNoError) {
        const auto* from = static_cast<const Float32*>(buffer.getBytes());
        samples.insert(samples.end(), from, from + (buffer.getUsedByteCount() / sizeof(Float32)));
        request = SMPUReadRequest::getDefault();
    }
    return samples;
}

// Frame f of channel c of the sound written holds 2f + c: any run of frames read whole from one piece counts up.
std::vector<Float32> sCountingFrames(UInt64 firstFrame, UInt64 frames)
{
    // A Float32 holds whole numbers exactly up to 16777216, so the frame numbers must stay below
    // half of that. The test with threads reaches at most 40000 + 300 * 3000 = 940000.
    return sRamp(frames * 2, (Float32) (firstFrame * 2), 1.0f);
}

// A block passes if it is all zeros or if it counts up by one from an even number. An odd first
// value would mean that the read began in the middle of a frame, and a step in the count that two
// pieces were mixed. An empty block passes as silence.
bool sIsWholeRun(const Float32* samples, UInt64 count)
{
    bool isSilence = std::all_of(samples, samples + count, [](Float32 sample) { return sample == 0.0f; });
    bool isCounting = true;
    for (UInt64 index = 0; isCounting && (index < count); index++)
        isCounting = (samples[index] == samples[0] + (Float32) index) && (((UInt64) samples[0] % 2) == 0);
    return isSilence || isCounting;
}

}

// A cursor keeps its own range, channels and position: the file's read state and other cursors' reads, interleaved
// with its own, change nothing of what it gives.
TEST(CEditMediaFileTests, CursorsReadTheirOwnRangesAndChannels)
{
    std::unique_ptr<CEditMediaFile> file = sMakeEditMediaFile(3);
    // Starts at 1, so no written sample is 0 and silence cannot be taken for data.
    std::vector<Float32> samples = sRamp(5000 * 3, 1.0f, 1.0f);
    ASSERT_EQ(sInsertFrames(*file, samples, 0, 700), kNoError);
    ASSERT_EQ(file->insertSilence(2000, 100), kNoError);
    // Works out the frames from the written samples alone: position 2100 is the first behind the
    // silence and maps to written frame 2000. Start plus length must not overflow, so the
    // unlimited length is used only with a start of 0.
    auto expected = [&](UInt64 start, UInt64 length, UInt32 bitmap) {
        std::vector<Float32> frames;
        for (UInt64 frame = start; frame < std::min<UInt64>(start + length, 5100); frame++)
            for (UInt32 channel = 0; channel < 3; channel++)
                if ((bitmap & (1u << channel)) != 0)
                    frames.push_back((frame < 2000) ? samples[(frame * 3) + channel] :
                                     (frame < 2100) ? 0.0f : samples[((frame - 100) * 3) + channel]);
        return frames;
    };
    struct SCase {
        UInt64 mStart, mLength;
        UInt16 mCount;
        UInt32 mBitmap;
    };
    // The whole sound; a range across the silence with two channels; a single channel; and a range
    // that starts past the end and must give nothing.
    const SCase cases[] = {{0, UINT64_MAX, 3, 0b111}, {1990, 300, 2, 0b101}, {4000, 50, 1, 0b010}, {6000, 10, 3, 0b111}};
    std::vector<SEditMediaFileCursor> cursors;
    for (const SCase& each : cases)
        cursors.push_back(file->makeCursor(each.mStart, each.mLength, each.mCount, each.mBitmap));
    std::vector<std::vector<Float32>> read(cursors.size());
    std::vector<bool> isFinished(cursors.size(), false);
    // Set after the cursors were made, so that a cursor that still followed the file's range or
    // channels would give the wrong frames.
    file->setReadRange(10, 20);
    file->setReadChannels(1, 0b100);
    CAudioData buffer(512);
    SMPUReadRequest request{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100.0f)};
    // The first pass over the cursors seeks to the start of each range, and every later pass
    // continues from where that cursor stopped.
    for (; std::count(isFinished.begin(), isFinished.end(), false) > 0; request = SMPUReadRequest::getDefault())
        for (size_t index = 0; index < cursors.size(); index++) {
            // A finished cursor is not read again, as the first half of the condition already
            // decides.
            if (isFinished[index] || (file->readWithCursor(cursors[index], buffer, request) != kNoError)) {
                isFinished[index] = true;
                continue;
            }
            const auto* from = static_cast<const Float32*>(buffer.getBytes());
            read[index].insert(read[index].end(), from, from + (buffer.getUsedByteCount() / sizeof(Float32)));
            // The file's own read comes between any two cursor reads, so each would disturb the
            // other if they shared a position.
            ASSERT_EQ(sReadAll(*file), expected(10, 20, 0b100));
        }
    for (size_t index = 0; index < std::size(cases); index++)
        EXPECT_EQ(read[index], expected(cases[index].mStart, cases[index].mLength, cases[index].mBitmap)) << index;

    // Without arguments, the file's own read state as it stands.
    file->setReadRange(100, 5);
    SEditMediaFileCursor own = file->makeCursor();
    EXPECT_EQ(own.mRangeStart, 100u);
    EXPECT_EQ(own.mRangeLength, 5u);
    // The channel chosen earlier, number 2, is still set on the file and is taken over along with
    // the range.
    EXPECT_EQ(sReadCursor(*file, own), expected(100, 5, 0b100));
}

// The player's reader pulls the working file on its own thread while the editor reads and edits it: every block
// the other thread gets is one whole run of what some state of the sound held, and the owner's reads stay exact.
TEST(CEditMediaFileThreadsTests, ACursorReadsOnAnotherThreadWhileTheOwnerReadsAndEdits)
{
    constexpr UInt16 kChannels = 2;
    std::unique_ptr<CEditMediaFile> file = sMakeEditMediaFile(kChannels);
    std::vector<Float32> model = sCountingFrames(0, 40000);
    ASSERT_EQ(sInsertFrames(*file, model, 0, 4096), kNoError);
    // The next frame number not yet used. It only goes up, so each written frame has a number of
    // its own.
    UInt64 nextFrame = 40000;

    // Made before the thread starts and from then on used by the reader alone; the owner works
    // through the file itself.
    SEditMediaFileCursor cursor = file->makeCursor(0, UINT64_MAX, kChannels, 0b11);
    std::atomic<UInt64> blocks{0}, wrongBlocks{0};
    std::atomic<bool> isDone{false};
    std::thread reader([&]() {
        CAudioData buffer(8192);
        SMPUReadRequest seek{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100.0f)};
        for (SMPUReadRequest request = seek; !isDone.load(); ) {
            SError error = file->readWithCursor(cursor, buffer, request);
            // Any error, the end of the sound included, sends the reader back to the start, so it
            // keeps reading until it is told to stop.
            request = (error == kNoError) ? SMPUReadRequest::getDefault() : seek;
            if (error != kNoError)
                continue;
            if (!sIsWholeRun(static_cast<const Float32*>(buffer.getBytes()), buffer.getUsedByteCount() / 4))
                wrongBlocks++;
            blocks++;
        }
    });
    // Waits for the first block, so that the edits really run beside a working reader and do not
    // finish before it starts.
    while (blocks.load() == 0)
        std::this_thread::yield();

    std::mt19937 random(97);
    auto pick = [&](UInt64 low, UInt64 high) { return std::uniform_int_distribution<UInt64>(low, high)(random); };
    SEditMediaFileState saved;
    std::vector<Float32> savedModel;
    // A failure still stops and joins the reader.
    auto edit = [&](UInt32 edit) {
        UInt64 duration = model.size() / kChannels, position = pick(0, duration);
        auto at = [&](UInt64 frame) { return model.begin() + (long) (frame * kChannels); };
        // Draw 5 makes no edit, but the reads below are still checked.
        switch (pick(0, 5)) {
        case 0: {
            std::vector<Float32> written = sCountingFrames(nextFrame, pick(1, 3000));
            nextFrame += written.size() / kChannels;
            ASSERT_EQ(sInsertFrames(*file, written, position, 1024), kNoError);
            model.insert(at(position), written.begin(), written.end());
            break;
        }
        case 1: {
            UInt64 start = pick(0, duration - 1), count = std::min(pick(1, 2000), duration - start);
            std::vector<SEditSegment> pieces = file->getPieces(start, count);
            // Silence is never put back.
            if (std::any_of(pieces.begin(), pieces.end(), [](const SEditSegment& piece) {
                    return piece.mKind == SEditSegment::kKindSilence; }))
                break;
            ASSERT_EQ(file->prepareForWrite(), kNoError);
            ASSERT_EQ(file->writePieces(pieces, 512), kNoError);
            ASSERT_EQ(file->insertWrittenSamples(position), kNoError);
            // Copied out first, because a vector must not be given a part of itself to insert.
            std::vector<Float32> copied(at(start), at(start + count));
            model.insert(at(position), copied.begin(), copied.end());
            break;
        }
        case 2: {
            UInt64 count = pick(1, 500);
            ASSERT_EQ(file->insertSilence(position, count), kNoError);
            model.insert(at(position), count * kChannels, 0.0f);
            break;
        }
        case 3: {
            UInt64 start = pick(0, duration - 1), count = std::min(pick(1, 2500), duration - start);
            ASSERT_EQ(file->deleteSamples(start, count), kNoError);
            model.erase(at(start), at(start + count));
            break;
        }
        case 4:
            // Saving and restoring take turns, and an empty copy means that no state is waiting to
            // be restored.
            if (savedModel.empty()) {
                file->saveState(saved);
                savedModel = model;
            } else {
                // The model goes back too, but the next frame number does not, so frames written
                // after the restore cannot be confused with the ones just undone.
                file->restoreState(saved);
                model = savedModel;
                savedModel.clear();
            }
            break;
        default:
            break;
        }

        // The edit changed the length, so the value from the top is out of date and could lead
        // past the end.
        duration = model.size() / kChannels;
        UInt64 start = pick(0, duration - 1), count = std::min<UInt64>(pick(1, 3000), duration - start);
        std::vector<Float32> copied(count * kChannels);
        // The same frames are fetched in three ways, as a copy, through a window and by reading a
        // range, and each must agree with the model while the other thread reads.
        ASSERT_EQ(file->copyFrames(start, count, copied.data()), kNoError);
        ASSERT_TRUE(std::equal(copied.begin(), copied.end(), at(start))) << edit;
        bool isSilence = false;
        const Float32* frames = nullptr;
        UInt64 windowFrames = 0;
        ASSERT_EQ(file->getSamplePointer(start, isSilence, frames, windowFrames), kNoError);
        // The window may be shorter or longer than the stretch drawn, so only the frames in both
        // are compared.
        for (UInt64 sample = 0; sample < std::min(windowFrames, count) * kChannels; sample++)
            ASSERT_EQ(isSilence ? 0.0f : frames[sample], *(at(start) + (long) sample)) << edit;
        // Moves the file's own range about; the cursor on the other thread must not follow it.
        file->setReadRange(start, count);
        ASSERT_EQ(sReadAll(*file), copied) << edit;
    };
    // A failed ASSERT leaves only the function for one edit. The loop then ends and the thread is
    // still joined, where leaving the test with a running thread would end the whole program.
    for (UInt32 index = 0; (index < 300) && !HasFailure(); index++)
        edit(index);
    // Must be set before the join, which would otherwise wait for a loop that does not end.
    isDone = true;
    reader.join();
    EXPECT_GT(blocks.load(), 0u);
    // Judged after the join, when the reader can no longer change the count.
    EXPECT_EQ(wrongBlocks.load(), 0u);
}
