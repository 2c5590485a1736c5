/*
 * Holds the fades, loops, markers and regions of a sound, converts them to and from dictionaries,
 * and applies fades to Float32 samples. The four lists are made on first use and reached through
 * shared templates that take a pointer to the list member, so reading a sound without markup
 * allocates nothing. A fade call of any layout ends in applyToBuffers, which cuts the buffer to
 * the faded frames, copies the rest when the sources are separate, and hands over to sApplyGains.
 * Linear fades of one or two channels then take a single fused pass; other fades make their gains
 * a stretch at a time and multiply them in.
 */
#include "CMediaFileMetadata.h"

#include "Assertions.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "T2DPath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// A null pointer stands for a list that was not made yet and reads as an empty one.
template <typename T> using TOwnedList = std::unique_ptr<TPtrArray<T*>>;

namespace {

// These names are the stored form: changing one makes existing dictionaries lose that value when
// read. Fades and loops share "type", but a fade stores it in 32 bits and a loop in 8.
const CString kTypeKey("type");
const CString kNameKey("name");
const CString kStartTimeKey("startTime");
const CString kDurationKey("duration");
const CString kChannelBitmapKey("channelBitmap");
const CString kChannelCountKey("channelCount");
const CString kPlayCountKey("playCount");
const CString kTimeKey("time");
const CString kIncludeInExportKey("includeInExport");
const CString kSynchPointKey("synchPoint");
const CString kUserTimeStampKey("userTimeStamp");
const CString kOrigTimeStampKey("origTimeStamp");
const CString kFadesKey("fades");
const CString kLoopsKey("loops");
const CString kMarkersKey("markers");
const CString kRegionsKey("regions");

// Bits to be added up: 2 + 4 = 6 asks for name and times. The type bit means the loop type for a
// loop and the export note for a region.
enum : UInt32 {
    kDescriptionName = 2,
    kDescriptionTimes = 4,
    kDescriptionType = 8,
    kDescriptionPlayCount = 16,
};

// The name leaves out the direction, which sFillFadeInfo derives from the type, so a fade-in and
// its fade-out can share one.
struct SFadeInfo {
    UInt32 mType;
    const char* mName;
};

// The order matters: getFadeInfoAtIndex exposes the positions, and the first entry is the type of
// a default-constructed fade. A type missing here has no name, and applyToBuffers leaves the
// samples at their level for it.
constexpr SFadeInfo kFadeInfos[] = {
    {CFade::kTypeLogarithmic1In, "Logarithmic 1"},
    {CFade::kTypeLinearIn, "Linear"},
    {CFade::kTypeLogarithmic2In, "Logarithmic 2"},
    {CFade::kTypeLogarithmic1Out, "Logarithmic 1"},
    {CFade::kTypeLinearOut, "Linear"},
    {CFade::kTypeLogarithmic2Out, "Logarithmic 2"},
};

constexpr UInt32 kFadeInfoCount = sizeof(kFadeInfos) / sizeof(kFadeInfos[0]);

// From this length on a Float32 position no longer grows by 1.0 per frame.
constexpr SInt64 kFloat32ExactFrameLimit = 1LL << 24;

// Indexed directly by the loop type, so the order must follow the type values from kTypeNone to
// kTypeForwardBackward; CLoop::getDescription checks that range first.
const char* const kLoopTypeNames[] = {"No Loop", "Forward", "Backward", "Forward/Backward"};

const SFadeInfo* sFindFadeInfo(UInt32 type)
{
    for (const SFadeInfo& info : kFadeInfos)
        if (info.mType == type)
            return &info;

    return nullptr;
}

// Each output may be null and is then skipped. The full name puts the direction first, as in "Fade
// In - Linear".
void sFillFadeInfo(const SFadeInfo& info, bool* isFadeIn, UInt32* type, CString* name, CString* fullName)
{
    bool fadeIn = (info.mType & CFade::kTypeFadeOutBit) == 0;
    if (isFadeIn != nullptr)
        *isFadeIn = fadeIn;
    if (type != nullptr)
        *type = info.mType;
    if (name != nullptr)
        *name = CString(info.mName);
    if (fullName != nullptr)
        *fullName = CString(fadeIn ? "Fade In - " : "Fade Out - ") + CString(info.mName);
}

// The vector loops of the fades: applying one costs about what copying the samples does, so they get the wider
// vector units where the processor has them (neither clone may fuse a multiply and an add: results stay those
// of the plain form).
#define FADE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

// The frames of a stretch, counted from its first, as Float64: adding them costs less than converting them.
constexpr SInt32 kGainStretch = 256;
// Worked out at compile time, holding 0.0 to 255.0.
constexpr auto kStretchOffsets = [] {
    std::array<Float64, kGainStretch> offsets{};
    for (SInt32 i = 0; i < kGainStretch; i++)
        offsets[i] = (Float64) i;
    return offsets;
}();

// x / l, or 1 - x / l for a fade-out, for up to a stretch of frames from x = base on. The ratio is x times one
// Float64 reciprocal: below 2^24 frames that rounds to the same F as the quotient, and it vectorizes, where a
// division a frame does not.
template <typename F, bool IsFadeIn>
FADE_VECTOR_CLONES void sFillLinearGains(Float64 base, Float64 reciprocal, Float32* gains, SInt32 count)
{
    // The position is rebuilt from base for each frame, so no rounding error adds up. In a fade of
    // 4 frames a fade-in gets 0, 0.25, 0.5, 0.75 and a fade-out 1, 0.75, 0.5, 0.25: the end value
    // belongs to the frame after the fade.
    for (SInt32 i = 0; i < count; i++) {
        F ratio = (F) ((base + kStretchOffsets[i]) * reciprocal);
        gains[i] = (Float32) (IsFadeIn ? ratio : (F) 1.0 - ratio);
    }
}

// In place when from is null, else from the separate samples of from.
template <bool InPlace>
FADE_VECTOR_CLONES void sScaleSamples(const Float32* from, Float32* to, const Float32* gains, SInt32 count)
{
    // The __restrict promises that the two do not overlap, which is why the in-place form reads
    // through out and leaves from alone; passing the same samples as both from and to would break
    // the promise.
    const Float32* __restrict in = from;
    Float32* __restrict out = to;
    for (SInt32 i = 0; i < count; i++)
        out[i] = (InPlace ? out[i] : in[i]) * gains[i];
}

// The gain of each fade type at a position x of a fade of length l, in the precision F; the linear ones are
// made by fill alone.
template <typename F> class TFadeGain {
public:
    // The two constants make the logarithm run over exactly one decade. For a length of 90 mHigh
    // is 100 and mLow is 10: at x = 0 the quotient mHigh / (mLow + x) is 10, whose log10 is 1, and
    // at x = 90 it is 1, whose log10 is 0.
    explicit TFadeGain(SInt64 length) :
            mLength((F) length), mHigh((F) ((Float64) mLength / 0.9)), mLow(mLength / (F) 9.0),
            mReciprocal(1.0 / (Float64) length) {}

    F get(UInt32 type, F x) const
    {
        // With a length of 90 and x = 45 the quotient is 100 / 55 and its log10 about 0.26, so the
        // first fade-in is at 0.74 and the second at 0.26: the first rises fast at its start, the
        // second at its end. The fade-outs mirror them. Linear types fall to the default here, so
        // their gains must come from fill.
        switch (type) {
            case CFade::kTypeLogarithmic1In:    return (F) 1.0 - std::log10(mHigh / (mLow + x));
            case CFade::kTypeLogarithmic2In:    return std::log10(mHigh / (mLength - x + mLow));
            case CFade::kTypeLogarithmic1Out:   return (F) 1.0 - std::log10(mHigh / (mLength - x + mLow));
            case CFade::kTypeLogarithmic2Out:   return std::log10(mHigh / (mLow + x));
            default:                            return (F) 1.0;
        }
    }

    // The gains of count frames from frame first of the fade.
    void fill(UInt32 type, SInt64 first, Float32* gains, SInt32 count) const
    {
        // The linear cases are picked once for the stretch, outside the frame loop, to keep that
        // loop free of branches. The logarithmic ones add first and i as integers before
        // converting, so the position is rounded once.
        if (type == CFade::kTypeLinearIn)
            sFillLinearGains<F, true>((Float64) first, mReciprocal, gains, count);
        else if (type == CFade::kTypeLinearOut)
            sFillLinearGains<F, false>((Float64) first, mReciprocal, gains, count);
        else
            for (SInt32 i = 0; i < count; i++)
                gains[i] = (Float32) get(type, (F) (first + i));
    }

private:
    // Must stay declared before mHigh and mLow: members are initialized in the order of
    // declaration, and both are computed from this one.
    F mLength;
    F mHigh;
    F mLow;
    // Float64 in either precision, as the ratio is rounded to F after the multiplication and not
    // before.
    Float64 mReciprocal;
};

// A linear fade over one or two buffers of one channel, or one buffer of two interleaved channels, in one pass:
// each gain is made as the fill makes it and multiplied in at once, in place or from separate sources (which
// makes the fade the copy).
template <typename F, bool IsFadeIn, UInt32 Buffers, UInt32 Stride, bool InPlace>
FADE_VECTOR_CLONES void sScaleLinear(Float64 base, Float64 reciprocal, const Float32* const* sources,
                                     Float32* const* buffers, SInt64 count)
{
    // In place there are no sources to read, and the pointers stay null and unused.
    const Float32* __restrict firstIn = InPlace ? nullptr : sources[0];
    const Float32* __restrict secondIn = InPlace ? nullptr : sources[1];
    // Two entries are read whatever Buffers is, so the caller has to pass arrays of two; with one
    // buffer the second entry repeats the first and is not written through.
    Float32* __restrict first = buffers[0];
    Float32* __restrict second = buffers[1];
    for (SInt64 done = 0; done < count; done += kGainStretch) {
        SInt32 stretch = (SInt32) std::min<SInt64>(kGainStretch, count - done);
        // The base moves on by whole stretches, so the offset table needs no more than 256
        // entries. Frame 600 of the pass is reached as base + 512 + 88.
        Float64 stretchBase = base + (Float64) done;
        for (SInt32 i = 0; i < stretch; i++) {
            F ratio = (F) ((stretchBase + kStretchOffsets[i]) * reciprocal);
            Float32 gain = (Float32) (IsFadeIn ? ratio : (F) 1.0 - ratio);
            // Samples of one frame lie side by side and share a gain. With a stride of 2, frame
            // 259 (done 256, i 3) covers samples 518 and 519.
            for (UInt32 channel = 0; channel < Stride; channel++) {
                SInt64 at = (done + i) * Stride + channel;
                first[at] = (InPlace ? first[at] : firstIn[at]) * gain;
            }
            // Buffers is a template constant, so the test costs nothing per frame. Two buffers are
            // used with a stride of 1, which is why the index has no stride.
            if (Buffers > 1)
                second[done + i] = (InPlace ? second[done + i] : secondIn[done + i]) * gain;
        }
    }
}

// Turns the null test on sources into a template argument once for the call, so that the loops are
// compiled without it.
template <typename F, bool IsFadeIn, UInt32 Buffers, UInt32 Stride>
void sScaleLinear(Float64 base, Float64 reciprocal, const Float32* const* sources, Float32* const* buffers,
                  SInt64 count)
{
    if (sources == nullptr)
        sScaleLinear<F, IsFadeIn, Buffers, Stride, true>(base, reciprocal, sources, buffers, count);
    else
        sScaleLinear<F, IsFadeIn, Buffers, Stride, false>(base, reciprocal, sources, buffers, count);
}

// The fused pass where it serves the layout; false for any other.
template <typename F, bool IsFadeIn>
bool sTryScaleLinear(Float64 base, Float64 reciprocal, const Float32* const* sources, Float32* const* buffers,
                     UInt32 bufferCount, SInt64 frameCount, UInt16 channelCount)
{
    // The three layouts are mono, two separate channels and one interleaved pair. False is
    // returned before any sample is touched, so the caller can still run the general loop.
    if ((bufferCount == 1) && (channelCount == 1))
        sScaleLinear<F, IsFadeIn, 1, 1>(base, reciprocal, sources, buffers, frameCount);
    else if ((bufferCount == 2) && (channelCount == 1))
        sScaleLinear<F, IsFadeIn, 2, 1>(base, reciprocal, sources, buffers, frameCount);
    else if ((bufferCount == 1) && (channelCount == 2))
        sScaleLinear<F, IsFadeIn, 1, 2>(base, reciprocal, sources, buffers, frameCount);
    else
        return false;
    return true;
}

// The samples of each source before and after its faded stretch (skipped and faded samples from the first),
// as they are.
void sCopyUnfaded(const Float32* const* sources, Float32* const* buffers, UInt32 bufferCount, SInt64 skipped,
                  SInt64 faded, SInt64 total)
{
    // With 100 samples skipped, 50 faded and 200 in all, samples 0 to 99 and 150 to 199 are
    // copied. When the fade misses the buffer, skipped and faded are both 0 and the second copy
    // takes everything. The faded samples are left out because the scaling writes them from the
    // sources.
    SInt64 after = skipped + faded;
    for (UInt32 buffer = 0; buffer < bufferCount; buffer++) {
        if (skipped > 0)
            std::memcpy(buffers[buffer], sources[buffer], (size_t) skipped * sizeof(Float32));
        if (after < total)
            std::memcpy(buffers[buffer] + after, sources[buffer] + after, (size_t) (total - after) * sizeof(Float32));
    }
}

// x is the exact frame offset into the fade, converted to F for each frame. The gains of a stretch of frames
// are made once for all buffers (each of interleaved frames from the same position), so that the loops stay
// simple enough to vectorize.
template <typename F>
void sApplyGains(UInt32 type, SInt64 length, SInt64 offset, const Float32* const* sources, Float32* const* buffers,
                 UInt32 bufferCount, SInt64 skippedFrames, SInt64 frameCount, UInt16 channelCount)
{
    // Positions in the buffers count samples, not frames: 10 skipped frames of 2 interleaved
    // channels are 20 samples.
    SInt64 skippedSamples = skippedFrames * channelCount;
    if (((bufferCount == 1) || (bufferCount == 2)) &&
            ((type == CFade::kTypeLinearIn) || (type == CFade::kTypeLinearOut))) {
        // The index bufferCount - 1 names the second buffer when there are two and the first again
        // when there is one, which gives the fused pass its two entries without reading past the
        // array.
        Float32* skipped[2] = {buffers[0] + skippedSamples, buffers[bufferCount - 1] + skippedSamples};
        const Float32* skippedSources[2] = {};
        if (sources != nullptr) {
            skippedSources[0] = sources[0] + skippedSamples;
            skippedSources[1] = sources[bufferCount - 1] + skippedSamples;
        }
        const Float32* const* from = (sources != nullptr) ? skippedSources : nullptr;
        // A length of 0 makes this infinite, but applyToBuffers then passes a frame count of 0 and
        // no gain is made from it.
        Float64 reciprocal = 1.0 / (Float64) length;
        bool isDone = (type == CFade::kTypeLinearIn) ?
                sTryScaleLinear<F, true>((Float64) offset, reciprocal, from, skipped, bufferCount, frameCount,
                                         channelCount) :
                sTryScaleLinear<F, false>((Float64) offset, reciprocal, from, skipped, bufferCount, frameCount,
                                          channelCount);
        if (isDone)
            return;
    }

    // Reached by the logarithmic fades and by linear ones with more channels than the fused pass
    // serves.
    TFadeGain<F> gain(length);
    Float32 gains[kGainStretch];
    for (SInt64 done = 0; done < frameCount; done += kGainStretch) {
        // The last stretch takes what is left: 600 frames run as 256, 256 and 88.
        SInt32 count = (SInt32) std::min<SInt64>(kGainStretch, frameCount - done);
        gain.fill(type, offset + done, gains, count);
        for (UInt32 buffer = 0; buffer < bufferCount; buffer++) {
            SInt64 at = (skippedFrames + done) * channelCount;
            Float32* samples = buffers[buffer] + at;
            // Without sources the samples are their own input, so the interleaved loop below needs
            // no second form.
            const Float32* from = (sources != nullptr) ? sources[buffer] + at : samples;
            // One channel per buffer means one gain per sample, which the vectorized loop handles;
            // interleaved frames repeat a gain for each of their channels.
            if (channelCount == 1) {
                if (sources == nullptr)
                    sScaleSamples<true>(nullptr, samples, gains, count);
                else
                    sScaleSamples<false>(from, samples, gains, count);
            } else
                for (SInt32 frame = 0; frame < count; frame++)
                    for (UInt16 channel = 0; channel < channelCount; channel++) {
                        SInt64 sample = (SInt64) frame * channelCount + channel;
                        samples[sample] = from[sample] * gains[frame];
                    }
        }
    }
}

// Kept far inside SInt64 so that start + length cannot overflow.
SInt64 sSampleCount(const CTimeInfo& time)
{
    return (SInt64) std::min<UInt64>(time.getSampleCount(), 1ULL << 62);
}

CString sStartAndDuration(const CTimeInfo& start, const CTimeInfo& duration, UInt32 timeFormat)
{
    return CString("(Start: ") + start.getTimeString(timeFormat) + CString(", Dur: ") +
            duration.getTimeString(timeFormat) + CString(")");
}

// An empty part adds nothing, so no separator is left dangling.
void sAppendPart(CString& text, const CString& part)
{
    if (part.isEmpty())
        return;
    if (!text.isEmpty())
        text += CString(", ");
    text += part;
}

// The shared front part of loop and region descriptions. Both flags give the name, a comma and the
// times in brackets; an unnamed element starts with the times.
CString sDescribeNameAndTimes(UInt32 flags, const CString& name, const CTimeInfo& start, const CTimeInfo& duration,
                              UInt32 timeFormat)
{
    CString text;
    if ((flags & kDescriptionName) != 0)
        sAppendPart(text, name);
    if ((flags & kDescriptionTimes) != 0)
        sAppendPart(text, sStartAndDuration(start, duration, timeFormat));

    return text;
}

CTimeInfo sReadTime(const CDictionaryX& dictionary, const CString& key)
{
    return CTimeInfo(dictionary.getDictionary(key));
}

// The time field is a template argument, so one comparison serves start times and marker times. It
// is built on operator< alone: two times of which neither is less compare equal.
template <typename T, CTimeInfo T::*Time> SInt32 sCompareTimes(T* element1, T* element2, void* userData)
{
    const CTimeInfo& time1 = element1->*Time;
    const CTimeInfo& time2 = element2->*Time;

    return (time1 < time2) ? -1 : (time2 < time1) ? 1 : 0;
}

// A list that was not made stays unmade in the copy. The elements are new objects, so changing the
// copy leaves the original alone.
template <typename T> TOwnedList<T> sCopyList(const TOwnedList<T>& list)
{
    if (!list)
        return nullptr;

    auto copied = std::make_unique<TPtrArray<T*>>(true);
    for (T* element : *list)
        copied->add(new T(*element));

    return copied;
}

} // namespace

// Kept behind a pointer that stays null until the first element is added or an editable list is
// asked for.
struct CMediaFileMetadataInternals {
    CMediaFileMetadataInternals() = default;
    // Copies by the elements' copy constructors, which keep every field (a region's included).
    CMediaFileMetadataInternals(const CMediaFileMetadataInternals& other) :
            mFades(sCopyList(other.mFades)), mLoops(sCopyList(other.mLoops)), mMarkers(sCopyList(other.mMarkers)),
            mRegions(sCopyList(other.mRegions)) {}

    TOwnedList<CFade> mFades;
    TOwnedList<CLoop> mLoops;
    TOwnedList<CMarker> mMarkers;
    TOwnedList<CRegion> mRegions;
};

namespace {

// Names one of the four lists, so that the helpers below are written once for all element types.
template <typename T> using TListMember = TOwnedList<T> CMediaFileMetadataInternals::*;

template <typename T> const TPtrArray<T*>& sGetList(const CMediaFileMetadataInternals* internals, TListMember<T> member)
{
    // Stands in for lists not made yet; nobody adds to it.
    static const TPtrArray<T*> empty;

    return ((internals != nullptr) && (internals->*member)) ? *(internals->*member) : empty;
}

// Makes the list with the same argument as sCopyList, so that first-made and copied lists treat
// their elements alike.
template <typename T> TPtrArray<T*>& sGetEditableList(CMediaFileMetadataInternals& internals, TListMember<T> member)
{
    TOwnedList<T>& list = internals.*member;
    if (!list)
        list = std::make_unique<TPtrArray<T*>>(true);
    return *list;
}

template <typename T> void sAdd(CMediaFileMetadataInternals& internals, TListMember<T> member, T* element)
{
    sGetEditableList(internals, member).add(element);
}

// Nothing is created in order to remove from it: without a list there is nothing to find.
template <typename T> void sRemove(CMediaFileMetadataInternals* internals, TListMember<T> member, T* element)
{
    if ((internals != nullptr) && (internals->*member))
        (internals->*member)->remove(element);
}

// Reorders the stored list itself, so the new order is also the one written to the dictionary.
template <typename T, CTimeInfo T::*Time> void sSort(CMediaFileMetadataInternals* internals, TListMember<T> member)
{
    if ((internals != nullptr) && (internals->*member))
        (internals->*member)->sort(sCompareTimes<T, Time>);
}

// Only arrays of dictionaries are read; any other array adds nothing. Most stored sounds have no markup: an
// absent key costs no array.
template <typename T>
void sReadList(const CDictionaryX& dictionary, const CString& key, CMediaFileMetadata& metadata,
               void (CMediaFileMetadata::*add)(T*))
{
    // The type is asked before the array is fetched, which is what spares the array for an absent
    // key.
    if (dictionary.getValueType(key) != CDictionaryImplementation::kValueTypeArray)
        return;

    CArrayX array = dictionary.getArray(key);
    if (array.getItemType() != CArrayX::kItemTypeDictionary)
        return;

    // Elements are added in stored order through the public add method, behind any that the
    // metadata already holds.
    for (UInt32 i = 0; i < array.getCount(); i++)
        (metadata.*add)(new T(array.getDictionaryAtIndex(i)));
}

template <typename T>
void sWriteList(CDictionaryX& dictionary, const CString& key, const TPtrArray<T*>& list,
                const CDocumentContext& context)
{
    // An empty list writes no key, which sReadList takes as no elements, so the round trip keeps
    // it empty.
    if (list.isEmpty())
        return;

    CArrayX array = context.createArray();
    for (T* element : list)
        array += element->getAsDictionary(context);
    dictionary.setArray(key, array);
}

} // namespace

// MARK: CFade

CFade::CFade() : mType(kFadeInfos[0].mType), mChannelBitmap(0), mChannelCount(0)
{
}

// A fade stored without a type is a linear fade-in, not the first type of the table.
CFade::CFade(const CDictionaryX& dictionary) :
        mType(dictionary.getUInt32(kTypeKey, kTypeLinearIn)), mStartTime(sReadTime(dictionary, kStartTimeKey)),
        mDuration(sReadTime(dictionary, kDurationKey)), mChannelBitmap(dictionary.getUInt64(kChannelBitmapKey, 0)),
        mChannelCount(dictionary.getUInt16(kChannelCountKey, 0))
{
}

// The copy constructor keeps every field; the caller receives a new object that is in no list.
CFade* CFade::copy() const
{
    return new CFade(*this);
}

bool CFade::hasUsableTimes() const
{
    return mStartTime.isUsable() && mDuration.isUsable();
}

CDictionaryX CFade::getAsDictionary(const CDocumentContext& context) const
{
    CDictionaryX dictionary = context.createDictionary();
    dictionary.setUInt32(kTypeKey, mType);
    dictionary.setDictionary(kStartTimeKey, mStartTime.getDictionary());
    dictionary.setDictionary(kDurationKey, mDuration.getDictionary());
    dictionary.setUInt64(kChannelBitmapKey, mChannelBitmap);
    dictionary.setUInt16(kChannelCountKey, mChannelCount);

    return dictionary;
}

// A type missing from the table leaves the name empty, and the description then holds just the
// times.
CString CFade::getDescription(UInt32 timeFormat) const
{
    CString fullName;
    const SFadeInfo* info = sFindFadeInfo(mType);
    if (info != nullptr)
        sFillFadeInfo(*info, nullptr, nullptr, nullptr, &fullName);

    return fullName + CString(" ") + sStartAndDuration(mStartTime, mDuration, timeFormat);
}

// Interleaved samples count as one buffer whose frames are channelCount samples wide.
void CFade::applyToSamples(Float32* samples, SInt64 frameCount, SInt64 position, UInt16 channelCount) const
{
    applyToBuffers(nullptr, &samples, 1, frameCount, position, channelCount);
}

// Separate channels are the opposite case: as many buffers as channels, each frame one sample
// wide. The samples are changed in place.
void CFade::applyToChannels(Float32* const* channels, UInt32 channelCount, SInt64 frameCount, SInt64 position) const
{
    applyToBuffers(nullptr, channels, channelCount, frameCount, position, 1);
}

void CFade::applyToChannels(const Float32* const* sources, Float32* const* channels, UInt32 channelCount,
                            SInt64 frameCount, SInt64 position) const
{
    applyToBuffers(sources, channels, channelCount, frameCount, position, 1);
}

// All public forms end here. The position is that of the buffer's first frame, counted on the same
// scale as the start time, so a sound can be processed in consecutive blocks: each finds its own
// place in the fade and no state is kept between calls.
void CFade::applyToBuffers(const Float32* const* sources, Float32* const* buffers, UInt32 bufferCount,
                           SInt64 frameCount, SInt64 position, UInt16 channelCount) const
{
    SInt64 start = sSampleCount(mStartTime), length = sSampleCount(mDuration), end = start + length;
    // A type missing from the table counts as no overlap. A buffer that ends exactly where the
    // fade starts passes the test, but its count comes out as 0.
    bool overlaps = (sFindFadeInfo(mType) != nullptr) && (position + frameCount >= start) && (position < end);
    // For a fade from 1000 of length 500 and a buffer of 200 frames at 900, first is 1000 and
    // count 100: 100 frames are skipped and the rest fade from offset 0. The next buffer, at 1100,
    // is faded whole from offset 100.
    SInt64 first = overlaps ? std::max(position, start) : position;
    SInt64 count = overlaps ? std::min(position + frameCount, end) - first : 0;
    // Must come before the early return: with separate sources the output has to be filled even
    // when the fade does not touch this buffer.
    if (sources != nullptr)
        sCopyUnfaded(sources, buffers, bufferCount, (first - position) * channelCount, count * channelCount,
                     frameCount * channelCount);
    if (!overlaps)
        return;

    // Short fades keep the Float32 gains; a Float32 position would stop growing in longer ones.
    if (length < kFloat32ExactFrameLimit)
        sApplyGains<Float32>(mType, length, first - start, sources, buffers, bufferCount, first - position, count,
                             channelCount);
    else
        sApplyGains<Float64>(mType, length, first - start, sources, buffers, bufferCount, first - position, count,
                             channelCount);
}

// The logarithmic curves are those of a fade 100 samples long, at whole samples.
T2DPath<float> CFade::getFadePath() const
{
    // The y axis points down, so a point lies at 1 - gain: a fade-in starts at the bottom, y = 1,
    // and ends at the top, y = 0. A type outside the cases below leaves the start point alone.
    T2DPath<float> path(TPoint<float>(0.0f, isFadeIn() ? 1.0f : 0.0f));
    switch (mType) {
        case kTypeLinearIn:
            path.lineTo(TPoint<float>(1.0f, 0.0f));
            break;
        case kTypeLinearOut:
            path.lineTo(TPoint<float>(1.0f, 1.0f));
            break;
        case kTypeLogarithmic1In:
        case kTypeLogarithmic2In:
        case kTypeLogarithmic1Out:
        case kTypeLogarithmic2Out: {
            TFadeGain<Float64> gain(100);
            // Starts at 1 because the path already begins at x = 0. For the first logarithmic
            // fade-in, i = 50 has a gain of about 0.74 and gives the point (0.5, 0.26).
            for (UInt32 i = 1; i <= 100; i++)
                path.lineTo(TPoint<float>((Float32) i / 100.0f, (Float32) (1.0 - gain.get(mType, (Float64) i))));
            break;
        }
        default:
            break;
    }

    return path;
}

// MARK: CLoop

CLoop::CLoop() : mType(kTypeNone), mPlayCount(0)
{
}

CLoop::CLoop(const CDictionaryX& dictionary) :
        mType(dictionary.getUInt8(kTypeKey, 0)), mName(dictionary.getString(kNameKey, CString())),
        mStartTime(sReadTime(dictionary, kStartTimeKey)), mDuration(sReadTime(dictionary, kDurationKey)),
        mPlayCount(dictionary.getUInt32(kPlayCountKey, 0))
{
}

CLoop* CLoop::copy() const
{
    return new CLoop(*this);
}

bool CLoop::hasUsableTimes() const
{
    return mStartTime.isUsable() && mDuration.isUsable();
}

CDictionaryX CLoop::getAsDictionary(const CDocumentContext& context) const
{
    CDictionaryX dictionary = context.createDictionary();
    // The reader takes 8 bits, so the type is narrowed to the same width here.
    dictionary.setUInt8(kTypeKey, (UInt8) mType);
    dictionary.setString(kNameKey, mName);
    dictionary.setDictionary(kStartTimeKey, mStartTime.getDictionary());
    dictionary.setDictionary(kDurationKey, mDuration.getDictionary());
    dictionary.setUInt32(kPlayCountKey, mPlayCount);

    return dictionary;
}

// The parts follow in fixed order whatever the flags: name, times, type, play count. With 2 + 8 +
// 16 = 26, a forward loop named A played 3 times reads "A, Forward, Play count: 3".
CString CLoop::getDescription(UInt32 flags, UInt32 timeFormat) const
{
    CString text = sDescribeNameAndTimes(flags, mName, mStartTime, mDuration, timeFormat);
    // The range test guards the table lookup: a stored type can be any 8-bit value, and one
    // outside the table adds no part.
    if (((flags & kDescriptionType) != 0) && (mType >= kTypeNone) && (mType <= kTypeForwardBackward))
        sAppendPart(text, CString(kLoopTypeNames[mType]));
    if ((flags & kDescriptionPlayCount) != 0)
        sAppendPart(text, CString("Play count: ") + CString(mPlayCount));

    return text;
}

// MARK: CMarker

CMarker::CMarker()
{
}

CMarker::CMarker(const CDictionaryX& dictionary) :
        mName(dictionary.getString(kNameKey, CString())), mTime(sReadTime(dictionary, kTimeKey))
{
}

CMarker* CMarker::copy() const
{
    return new CMarker(*this);
}

// A marker is a point, so one time decides; loops and fades need both start and duration.
bool CMarker::hasUsableTimes() const
{
    return mTime.isUsable();
}

CDictionaryX CMarker::getAsDictionary(const CDocumentContext& context) const
{
    CDictionaryX dictionary = context.createDictionary();
    dictionary.setString(kNameKey, mName);
    dictionary.setDictionary(kTimeKey, mTime.getDictionary());

    return dictionary;
}

CString CMarker::getDescription(UInt32 timeFormat) const
{
    return mName + CString(" (") + mTime.getTimeString(timeFormat) + CString(")");
}

// MARK: CRegion

CRegion::CRegion() : mIncludeInExport(true)
{
}

// The key alone marks the region included, whatever its value.
CRegion::CRegion(const CDictionaryX& dictionary) :
        mIncludeInExport(dictionary.containsKey(kIncludeInExportKey)), mName(dictionary.getString(kNameKey, CString())),
        mStartTime(sReadTime(dictionary, kStartTimeKey)), mDuration(sReadTime(dictionary, kDurationKey)),
        mSynchPoint(sReadTime(dictionary, kSynchPointKey)), mUserTimeStamp(sReadTime(dictionary, kUserTimeStampKey)),
        mOriginalTimeStamp(sReadTime(dictionary, kOrigTimeStampKey))
{
}

// Takes over the name, start and duration and leaves the synch point, both time stamps and the
// export flag of the target as they were. Code that needs the whole region has to use the copy
// constructor, as sCopyList does.
CRegion& CRegion::operator=(const CRegion& other)
{
    mName = other.mName;
    mStartTime = other.mStartTime;
    mDuration = other.mDuration;

    return *this;
}

// Goes through the assignment above, so the new region has this one's name, start and duration and
// a default region's values for the rest; its export flag is true whatever this region's is.
CRegion* CRegion::copy() const
{
    CRegion* region = new CRegion;
    *region = *this;

    return region;
}

// All five times count, so one unusable time stamp is enough to make the region fail.
bool CRegion::hasUsableTimes() const
{
    return mStartTime.isUsable() && mDuration.isUsable() && mSynchPoint.isUsable() && mUserTimeStamp.isUsable() &&
            mOriginalTimeStamp.isUsable();
}

CDictionaryX CRegion::getAsDictionary(const CDocumentContext& context) const
{
    CDictionaryX dictionary = context.createDictionary();
    // Written just when true: the reader looks for the key and not its value, so a stored false
    // would come back as included.
    if (mIncludeInExport)
        dictionary.setBool(kIncludeInExportKey, true);
    dictionary.setString(kNameKey, mName);
    dictionary.setDictionary(kStartTimeKey, mStartTime.getDictionary());
    dictionary.setDictionary(kDurationKey, mDuration.getDictionary());
    dictionary.setDictionary(kSynchPointKey, mSynchPoint.getDictionary());
    dictionary.setDictionary(kUserTimeStampKey, mUserTimeStamp.getDictionary());
    dictionary.setDictionary(kOrigTimeStampKey, mOriginalTimeStamp.getDictionary());

    return dictionary;
}

// The type flag adds the export note here, and an excluded region adds nothing for it.
CString CRegion::getDescription(UInt32 flags, UInt32 timeFormat) const
{
    CString text = sDescribeNameAndTimes(flags, mName, mStartTime, mDuration, timeFormat);
    if (((flags & kDescriptionType) != 0) && mIncludeInExport)
        sAppendPart(text, CString("include in export"));

    return text;
}

// MARK: CMediaFileMetadata

CMediaFileMetadata::CMediaFileMetadata() : mInternals(nullptr)
{
}

// The delegated constructor sets mInternals to null first, which the add methods rely on to know
// that the lists are still to be made.
CMediaFileMetadata::CMediaFileMetadata(const CDictionaryX& dictionary) : CMediaFileMetadata()
{
    addElementsFromDictionary(dictionary);
}

CMediaFileMetadata::CMediaFileMetadata(const CMediaFileMetadata& other) : CMediaFileMetadata()
{
    *this = other;
}

CMediaFileMetadata::~CMediaFileMetadata()
{
    delete mInternals;
}

// Undo snapshots and copies of assets must keep every field, so the elements are copied whole: a region's
// partial assignment would lose its synch point, time stamps and export flag.
CMediaFileMetadata& CMediaFileMetadata::operator=(const CMediaFileMetadata& other)
{
    // Without this test, assigning an object to itself would copy all its elements for nothing and
    // invalidate every pointer to them that a caller holds.
    if (this == &other)
        return *this;

    // The copy is complete before the old lists go, so an exception while copying leaves this
    // object as it was. References and element pointers taken from the old lists end with the
    // delete.
    CMediaFileMetadataInternals* copied =
            (other.mInternals != nullptr) ? new CMediaFileMetadataInternals(*other.mInternals) : nullptr;
    delete mInternals;
    mInternals = copied;

    return *this;
}

// The getters answer with empty lists when there are none, so a sound without markup gives a
// dictionary without any of the four keys.
CDictionaryX CMediaFileMetadata::getAsDictionary(const CDocumentContext& context) const
{
    CDictionaryX dictionary = context.createDictionary();
    sWriteList(dictionary, kFadesKey, getFades(), context);
    sWriteList(dictionary, kLoopsKey, getLoops(), context);
    sWriteList(dictionary, kMarkersKey, getMarkers(), context);
    sWriteList(dictionary, kRegionsKey, getRegions(), context);

    return dictionary;
}

namespace {

// An empty list passes, so metadata without elements counts as having usable times.
template <typename T> bool sHaveUsableTimes(const TPtrArray<T*>& elements)
{
    for (const T* element : elements)
        if (!element->hasUsableTimes())
            return false;
    return true;
}

} // namespace

bool CMediaFileMetadata::hasUsableTimes() const
{
    return sHaveUsableTimes(getFades()) && sHaveUsableTimes(getLoops()) && sHaveUsableTimes(getMarkers()) &&
            sHaveUsableTimes(getRegions());
}

// Appends to what is there: reading the same dictionary twice doubles the elements. To replace the
// contents, assign a newly constructed object.
void CMediaFileMetadata::addElementsFromDictionary(const CDictionaryX& dictionary)
{
    sReadList(dictionary, kFadesKey, *this, &CMediaFileMetadata::addFade);
    sReadList(dictionary, kLoopsKey, *this, &CMediaFileMetadata::addLoop);
    sReadList(dictionary, kMarkersKey, *this, &CMediaFileMetadata::addMarker);
    sReadList(dictionary, kRegionsKey, *this, &CMediaFileMetadata::addRegion);
}

const TPtrArray<CFade*>& CMediaFileMetadata::getFades() const
{
    return sGetList(mInternals, &CMediaFileMetadataInternals::mFades);
}

const TPtrArray<CLoop*>& CMediaFileMetadata::getLoops() const
{
    return sGetList(mInternals, &CMediaFileMetadataInternals::mLoops);
}

const TPtrArray<CMarker*>& CMediaFileMetadata::getMarkers() const
{
    return sGetList(mInternals, &CMediaFileMetadataInternals::mMarkers);
}

// Gives the markers sorted without touching the stored order, unlike sortMarkers. The vector holds
// the list's own markers, not copies, so they must not be used after the list has dropped them.
std::vector<CMarker*> CMediaFileMetadata::getMarkersInTimeOrder() const
{
    const TPtrArray<CMarker*>& list = getMarkers();
    std::vector<CMarker*> markers;
    markers.reserve(list.getCount());
    for (CMarker* marker : list)
        markers.push_back(marker);
    // The stable sort keeps markers at the same time in their list order, so repeated calls agree.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const CMarker* first, const CMarker* second) { return first->mTime < second->mTime; });
    return markers;
}

const TPtrArray<CRegion*>& CMediaFileMetadata::getRegions() const
{
    return sGetList(mInternals, &CMediaFileMetadataInternals::mRegions);
}

// Creates the internals and the list when missing, so callers that just read should use getFades;
// the same goes for the other three editable getters.
TPtrArray<CFade*>& CMediaFileMetadata::getEditableFades()
{
    return sGetEditableList(getInternals(), &CMediaFileMetadataInternals::mFades);
}

TPtrArray<CLoop*>& CMediaFileMetadata::getEditableLoops()
{
    return sGetEditableList(getInternals(), &CMediaFileMetadataInternals::mLoops);
}

TPtrArray<CMarker*>& CMediaFileMetadata::getEditableMarkers()
{
    return sGetEditableList(getInternals(), &CMediaFileMetadataInternals::mMarkers);
}

TPtrArray<CRegion*>& CMediaFileMetadata::getEditableRegions()
{
    return sGetEditableList(getInternals(), &CMediaFileMetadataInternals::mRegions);
}

// Stores the pointer itself and no copy, so a caller hands over an element made with new, as
// sReadList does.
void CMediaFileMetadata::addFade(CFade* fade)
{
    sAdd(getInternals(), &CMediaFileMetadataInternals::mFades, fade);
}

void CMediaFileMetadata::addLoop(CLoop* loop)
{
    sAdd(getInternals(), &CMediaFileMetadataInternals::mLoops, loop);
}

void CMediaFileMetadata::addMarker(CMarker* marker)
{
    sAdd(getInternals(), &CMediaFileMetadataInternals::mMarkers, marker);
}

void CMediaFileMetadata::addRegion(CRegion* region)
{
    sAdd(getInternals(), &CMediaFileMetadataInternals::mRegions, region);
}

// Passes mInternals as it is, null included, instead of calling getInternals, which would allocate
// the internals for nothing. The other remove and sort methods do the same.
void CMediaFileMetadata::removeFade(CFade* fade)
{
    sRemove(mInternals, &CMediaFileMetadataInternals::mFades, fade);
}

void CMediaFileMetadata::removeLoop(CLoop* loop)
{
    sRemove(mInternals, &CMediaFileMetadataInternals::mLoops, loop);
}

void CMediaFileMetadata::removeMarker(CMarker* marker)
{
    sRemove(mInternals, &CMediaFileMetadataInternals::mMarkers, marker);
}

void CMediaFileMetadata::removeRegion(CRegion* region)
{
    sRemove(mInternals, &CMediaFileMetadataInternals::mRegions, region);
}

void CMediaFileMetadata::sortFades()
{
    sSort<CFade, &CFade::mStartTime>(mInternals, &CMediaFileMetadataInternals::mFades);
}

void CMediaFileMetadata::sortLoops()
{
    sSort<CLoop, &CLoop::mStartTime>(mInternals, &CMediaFileMetadataInternals::mLoops);
}

// Markers sort by their single time, the other three kinds by their start time.
void CMediaFileMetadata::sortMarkers()
{
    sSort<CMarker, &CMarker::mTime>(mInternals, &CMediaFileMetadataInternals::mMarkers);
}

void CMediaFileMetadata::sortRegions()
{
    sSort<CRegion, &CRegion::mStartTime>(mInternals, &CMediaFileMetadataInternals::mRegions);
}

UInt32 CMediaFileMetadata::sGetFadeInfoCount()
{
    return kFadeInfoCount;
}

// Valid indexes run from 0 to 5, in table order; the outputs the caller does not want may be null.
SError CMediaFileMetadata::getFadeInfoAtIndex(UInt32 index, bool* isFadeIn, UInt32* type, CString* name,
                                              CString* fullName)
{
    AssertFailIf(index >= kFadeInfoCount);

    sFillFadeInfo(kFadeInfos[index], isFadeIn, type, name, fullName);

    return kNoError;
}

// An unknown type is an ordinary outcome here, unlike a bad index above: it returns
// kParameterError and leaves the outputs untouched.
SError CMediaFileMetadata::getFadeInfoForType(UInt32 type, bool* isFadeIn, CString* name, CString* fullName)
{
    const SFadeInfo* info = sFindFadeInfo(type);
    if (info == nullptr)
        return kParameterError;

    sFillFadeInfo(*info, isFadeIn, nullptr, name, fullName);

    return kNoError;
}

// Called by the add methods and the editable getters, which are about to need a list. The const
// getters test the pointer themselves and leave it null.
CMediaFileMetadataInternals& CMediaFileMetadata::getInternals()
{
    if (mInternals == nullptr)
        mInternals = new CMediaFileMetadataInternals;

    return *mInternals;
}
