/*
 * Holds one time as a sample count, a frame count or Float32 seconds, with a sample rate and a
 * frame rate beside it, and converts, compares, stores, prints and parses it. The type field tells
 * which of the three values counts; the count setters switch it, and the getters convert on demand
 * through sGetSeconds and sGetCountIn. Sums and differences keep the unit of the left operand. A
 * rate must be set before a nonzero value is converted with it, as a zero rate there ends in a
 * fatal error. Clock and timecode texts are made from seconds and read back into seconds.
 */
#include "CTimeInfo.h"

#include "CArray.h"
#include "CDictionary.h"
#include "CDictionaryWriterImplementation.h"
#include "CDictionaryX.h"
#include "CLogServices.h"
#include "SDecimalText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// These strings are the stored form itself: with a changed key, dictionaries written before would
// read as the default of that member.
const CString kUsingTypeKey("usingType");
const CString kSampleRateKey("sampleRate");
const CString kFrameRateKey("frameRate");
const CString kSecondCountKey("secondCount");
const CString kSampleCountKey("sampleCount");
const CString kFrameCountKey("frameCount");

constexpr SInt64 kSecondsPerMinute = 60;
constexpr SInt64 kSecondsPerHour = 3600;
constexpr SInt64 kSecondsPerDay = 86400;

// Drop-frame timecode at 30000/1001 frames per second: the labels ;00 and ;01 are skipped at the start of every
// minute except each tenth, so 17982 real frames make ten labelled minutes of 18000.
constexpr SInt64 kDropFramesPerTenMinutes = 17982;
// Real frames in each minute that skips two labels. The tenth minutes keep all 1800, so a block
// has 1800 + 9 × 1798 = 17982.
constexpr SInt64 kDropFramesPerMinute = 1798;
constexpr SInt64 kNominalFramesPerSecond = 30;

// Timecode frames from seconds: the seconds are kept as Float32, so a frame boundary may sit a hair below its
// exact value; the tolerance is far below one frame.
constexpr Float64 kFrameTolerance = 0.001;

// Declared noreturn, so logFatalError must not come back; the callers go on to divide or multiply
// by the rate without another test.
[[noreturn]] void sStopForZeroRate(const char* method)
{
    CLogServices::logFatalError(kAssertFailedError, __FILE__, method, __LINE__);
}

// Only zero is caught here, the value of a rate never set; negative or oversized rates pass and
// are the business of isUsable.
Float64 sCheckedRate(Float32 rate, const char* method)
{
    if (rate == 0.0f)
        sStopForZeroRate(method);

    return rate;
}

// Not a number counts as nothing.
UInt64 sCutToCount(Float64 value)
{
    // The upper literal rounds to 2^64 as Float64, and converting a value that large to UInt64 is
    // undefined, so it is replaced by the largest count before the cast. The test is written as a
    // negated "greater" so that not a number also lands on 0.
    return !(value > 0.0) ? 0 : (value >= 18446744073709551615.0) ? ~0ULL : (UInt64) value;
}

// Texts cannot show more than this, and a clock's fields in hundredths stay within 64 bits.
constexpr Float64 kMaximumShownSeconds = 1.0e15;

Float64 sShownSeconds(Float64 seconds)
{
    // Not a number is tested first because std::clamp would hand it through, and rounding it to an
    // integer later has no defined result.
    return std::isnan(seconds) ? 0.0 : std::clamp(seconds, -kMaximumShownSeconds, kMaximumShownSeconds);
}

// Whole rates within kMaximumRate, so that they are exact integers.
bool sIsWhole(Float32 rate)
{
    return CTimeInfo::isUsableRate(rate) && (std::floor(rate) == rate);
}

// count × newRate / oldRate, exact for whole rates, rounded to the nearest count.
UInt64 sRescale(UInt64 count, Float32 oldRate, Float32 newRate)
{
    if (sIsWhole(oldRate) && sIsWhole(newRate)) {
        // The product of a 64-bit count and a rate can exceed 64 bits, hence the 128-bit type.
        // Adding half the divisor rounds to nearest: 100 samples from 44100 to 48000 give (4800000
        // + 22050) / 44100 = 109, where the exact value is 108.84.
        unsigned __int128 oldWhole = (UInt64) oldRate, product = (unsigned __int128) count * (UInt64) newRate;
        unsigned __int128 result = (product + oldWhole / 2) / oldWhole;
        return (result > ~0ULL) ? ~0ULL : (UInt64) result;
    }

    // Fractional rates go through Float64, which is exact for counts only up to 2^53. A new rate
    // of zero gives a count of zero; the old rate must not be zero, which both callers test.
    return sCutToCount(std::round((Float64) count * newRate / oldRate));
}

// Adds a signed amount to an unsigned count and stops at 0 and at the largest UInt64 instead of
// wrapping round.
UInt64 sAddClamped(UInt64 count, SInt64 amount)
{
    if (amount >= 0)
        return (count > ~0ULL - (UInt64) amount) ? ~0ULL : count + (UInt64) amount;

    // The magnitude is taken as -(amount + 1), with the missing 1 subtracted at the end, because
    // negating the smallest SInt64 would overflow. For count 5 and amount -5 this is 5 - 4 - 1 =
    // 0; for amount -6 the test 5 >= 5 holds and gives 0.
    return ((UInt64) -(amount + 1) >= count) ? 0 : count - (UInt64) -(amount + 1) - 1;
}

// The common path from any unit to seconds, in Float64 so that large counts lose less than in the
// Float32 of getSecondCount.
Float64 sGetSeconds(const CTimeInfoInternals& internals)
{
    switch (internals.mType) {
        case CTimeInfo::kTypeSamples:
            // A zero count is zero seconds at any rate, so it is answered before the rate is
            // checked; a time with no rate set yet can still be read and compared while it is
            // zero.
            return (internals.mSampleCount == 0) ? 0.0 :
                    (Float64) internals.mSampleCount / sCheckedRate(internals.mSampleRate, "getSecondCount");
        case CTimeInfo::kTypeFrames:
            return (internals.mFrameCount == 0) ? 0.0 :
                    (Float64) internals.mFrameCount / sCheckedRate(internals.mFrameRate, "getSecondCount");
        default:
            return internals.mSecondCount;
    }
}

// The value in samples (kTypeSamples) or frames (kTypeFrames) at the given rate, cut toward zero: the same unit
// at the same rate gives the count itself, samples at another rate are rescaled exactly, anything else goes
// through its seconds.
UInt64 sGetCountIn(const CTimeInfoInternals& internals, UInt8 type, Float32 rate, const char* method)
{
    bool isSamples = type == CTimeInfo::kTypeSamples;
    UInt64 ownCount = isSamples ? internals.mSampleCount : internals.mFrameCount;
    Float32 ownRate = isSamples ? internals.mSampleRate : internals.mFrameRate;
    // Returning the own count here avoids a round trip through seconds, which could lose one to
    // the cut, and lets a count be read back even if its rate is still zero.
    if ((internals.mType == type) && ((ownRate == rate) || (ownCount == 0)))
        return ownCount;
    // Only samples are rescaled directly. With a zero rate on either side the code falls through
    // to the seconds path, where the rate check stops it.
    if ((internals.mType == type) && isSamples && (ownRate != 0.0f) && (rate != 0.0f))
        return sRescale(ownCount, ownRate, rate);

    Float64 seconds = sGetSeconds(internals);

    // Zero seconds need no rate. Otherwise the fraction is cut: 0.99 of a sample or frame counts
    // as 0.
    return (seconds == 0.0) ? 0 : sCutToCount(sCheckedRate(rate, method) * seconds);
}

// MARK: Texts

void sAddTwoDigits(SDecimalText& text, SInt64 value)
{
    text.addZeroFilled(value, 2);
}

// The leading field is written without filling and may have any length, later ones get two digits,
// as in 1:05.
void sAddField(SDecimalText& text, SInt64 value, bool isFirst)
{
    if (isFirst)
        text.addInteger(value);
    else
        sAddTwoDigits(text, value);
}

// Hundredths as "SS.hh" (at least five characters), or whole seconds as "SS".
void sAddSecondsField(SDecimalText& text, SInt64 hundredths, bool whole)
{
    sAddTwoDigits(text, hundredths / 100);
    if (!whole) {
        text.add('.');
        sAddTwoDigits(text, hundredths % 100);
    }
}

// The total in hundredths, rounded to what is shown (whole seconds or hundredths) before it is split.
SInt64 sGetShownHundredths(Float64 seconds, bool whole)
{
    // Rounding the total first lets the carry reach the larger fields: 59.996 seconds become 6000
    // hundredths and print as 1:00.00, where rounding only the seconds field would print 0:60.00.
    seconds = sShownSeconds(seconds);
    return whole ? std::llround(seconds) * 100 : std::llround(seconds * 100.0);
}

// The span of fields one clock format shows, both ends included, as indexes into the unit tables
// of sGetFieldsText.
struct SFieldLayout {
    UInt8 mFirstField;      // 0 days, 1 hours, 2 minutes, 3 seconds
    UInt8 mLastField;
};

CString sGetFieldsText(Float64 seconds, UInt32 code, UInt32 format)
{
    // Indexed directly by the format code, so the codes up to kFormatSeconds must keep this order;
    // a new code among them needs its row here.
    static const SFieldLayout sLayouts[] = {
            {0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3},
    };
    static const SInt64 sUnitSeconds[] = {kSecondsPerDay, kSecondsPerHour, kSecondsPerMinute, 1};
    static const char* sUnitLetters[] = {"d", "h", "m", "s"};
    const SFieldLayout& layout = sLayouts[code];
    bool whole = (format & CTimeInfo::kFormatWholeUnits) != 0;

    SInt64 hundredths;
    if (layout.mLastField == 3)
        hundredths = sGetShownHundredths(seconds, whole);
    else {
        // Whole units of the last field, with half of it added first when asked to round.
        Float64 unit = (Float64) sUnitSeconds[layout.mLastField];
        // Without a seconds field the time is cut down to the last unit shown. For 5400 seconds in
        // hours alone, 1.5 gives 1, and with kFormatWholeUnits the added half gives 2. The result
        // is turned back into hundredths so that the loop below can split it like the others.
        hundredths = (SInt64) std::floor((sShownSeconds(seconds) + (whole ? unit / 2.0 : 0.0)) / unit) *
                sUnitSeconds[layout.mLastField] * 100;
    }

    SDecimalText text;
    for (UInt8 field = layout.mFirstField; field <= layout.mLastField; field++) {
        bool isFirst = field == layout.mFirstField;
        if (!isFirst)
            text.add(':');
        if (field == 3)
            sAddSecondsField(text, hundredths, whole);
        else {
            SInt64 unitHundredths = sUnitSeconds[field] * 100;
            // The first field takes all that is left and is not wrapped: 90000 seconds shown from
            // hours on start with 25, not with 1.
            sAddField(text, hundredths / unitHundredths, isFirst);
            hundredths %= unitHundredths;
        }
    }
    // One letter at the end names the last field only; the separators between the fields stay
    // colons.
    if ((format & CTimeInfo::kFormatUnitSuffixes) != 0)
        text.add(sUnitLetters[layout.mLastField]);

    return text.getString();
}

// Writes fields with their letters and leaves out leading zero ones as far as the code allows.
// 3725.5 seconds in kFormatCompact give 1h02m05.50s, and 45 seconds give 45.00s, or 0m45.00s in
// kFormatCompactMinutes.
CString sGetCompactText(Float64 seconds, UInt32 code, UInt32 format)
{
    bool whole = (format & CTimeInfo::kFormatWholeUnits) != 0;
    SInt64 hundredths = sGetShownHundredths(seconds, whole);
    SInt64 wholeSeconds = hundredths / 100;
    SDecimalText text;
    bool wroteLarger = false;
    if (wholeSeconds >= kSecondsPerDay) {
        text.addInteger(wholeSeconds / kSecondsPerDay).add('d');
        wroteLarger = true;
    }
    SInt64 rest = wholeSeconds % kSecondsPerDay;
    // Once days are written the hours must follow even when zero, and likewise the minutes after
    // hours, so that sSplitFields later finds each number at its place counted from the end.
    if ((code == CTimeInfo::kFormatCompactHoursMinutes) || (rest >= kSecondsPerHour) || wroteLarger) {
        sAddField(text, rest / kSecondsPerHour, !wroteLarger);
        text.add('h');
        wroteLarger = true;
    }
    rest %= kSecondsPerHour;
    if ((code != CTimeInfo::kFormatCompact) || (rest >= kSecondsPerMinute) || wroteLarger) {
        sAddField(text, rest / kSecondsPerMinute, !wroteLarger);
        text.add('m');
    }
    sAddSecondsField(text, hundredths % (kSecondsPerMinute * 100), whole);

    return text.add('s').getString();
}

SInt64 sGetTimecodeRate(UInt32 code)
{
    return (code == CTimeInfo::kFormatTimecode24) ? 24 : (code == CTimeInfo::kFormatTimecode25) ? 25 : 30;
}

// Splits a frame number that must not be negative; both uses in getTimeString cut negative times
// to zero first. Hours are not wrapped at 24. At 25 frames per second, 1560 is 62 seconds and 10
// frames: 00:01:02:10.
CString sGetTimecodeText(SInt64 frames, SInt64 framesPerSecond, const char* lastSeparator)
{
    SInt64 wholeSeconds = frames / framesPerSecond;
    SDecimalText text;
    sAddTwoDigits(text, wholeSeconds / kSecondsPerHour);
    sAddTwoDigits(text.add(':'), (wholeSeconds / kSecondsPerMinute) % 60);
    sAddTwoDigits(text.add(':'), wholeSeconds % 60);
    sAddTwoDigits(text.add(lastSeparator), frames % framesPerSecond);

    return text.getString();
}

// Turns real time into the frame number that a plain 30 frame clock would have to show, by adding
// the labels skipped so far.
SInt64 sGetDropFrameLabel(Float64 seconds)
{
    SInt64 frames = std::llround(sShownSeconds(seconds) * 30000.0 / 1001.0);
    SInt64 tens = frames / kDropFramesPerTenMinutes, rest = frames % kDropFramesPerTenMinutes;

    // Each full ten minutes skip 18 labels. Inside a block the first minute has 1800 frames and
    // the others 1798, and taking 2 off first evens this out: frame 1799 adds nothing and shows
    // 00:00:59;29, frame 1800 gives 1798 / 1798 = 1, adds 2 and shows 00:01:00;02.
    return frames + 18 * tens + ((rest >= 2) ? 2 * ((rest - 2) / kDropFramesPerMinute) : 0);
}

// MARK: Reading

// The fields between the separators, empty ones kept; more than four or none is a failure.
bool sSplitFields(const CString& text, const CString& separator, TArray<CString>& fields)
{
    fields = text.components(separator, true);
    return (fields.getCount() >= 1) && (fields.getCount() <= 4);
}

// Days, hours, minutes and seconds from the last field backwards.
Float64 sGetClockSeconds(const TArray<CString>& fields)
{
    // Four entries match the limit in sSplitFields, which has to run first. Fields are not held
    // below 60, so 90:00 reads as 5400 seconds.
    static const Float64 sUnitSeconds[] = {1, kSecondsPerMinute, kSecondsPerHour, kSecondsPerDay};
    Float64 seconds = 0.0;
    for (UInt32 i = 0; i < fields.getCount(); i++)
        seconds += fields[fields.getCount() - 1 - i].getFloat64() * sUnitSeconds[i];

    return seconds;
}

SInt64 sGetInteger(const CString& text)
{
    // strtoll skips leading blanks, stops at the first character that is no digit, gives 0 for a
    // text without a number and the nearest 64-bit limit for one too large.
    return std::strtoll(text.getCString(), nullptr, 10);
}

// No field of a shown time is larger; the sum of four at 30 frames per second stays within 64 bits.
constexpr SInt64 kMaximumTimecodeField = 1000000000000;

// Frames, seconds, minutes and hours from the last field backwards, as a frame count at the rate.
SInt64 sGetTimecodeFrames(const TArray<CString>& fields, SInt64 framesPerSecond)
{
    // The first entry is only a placeholder, as the last field is already in frames and is added
    // unscaled below.
    static const SInt64 sUnitSeconds[] = {0, 1, kSecondsPerMinute, kSecondsPerHour};
    SInt64 frames = 0;
    for (UInt32 i = 0; i < fields.getCount(); i++) {
        // Clamped before it is multiplied, since strtoll may return the 64-bit limits and the
        // product would overflow.
        SInt64 value = std::clamp(sGetInteger(fields[fields.getCount() - 1 - i]), -kMaximumTimecodeField,
                                  kMaximumTimecodeField);
        frames += (i == 0) ? value : value * sUnitSeconds[i] * framesPerSecond;
    }

    return frames;
}

// The real frame count of a drop-frame label; a dropped label counts as ;02 of its minute.
SInt64 sGetDropFrameCount(const TArray<CString>& fields)
{
    SInt64 label = sGetTimecodeFrames(fields, kNominalFramesPerSecond);
    SInt64 minutes = label / (kSecondsPerMinute * kNominalFramesPerSecond);
    SInt64 inMinute = label % (kSecondsPerMinute * kNominalFramesPerSecond);
    // The labels ;00 and ;01 do not exist in these minutes, so they are moved up to the first one
    // that does.
    if (((minutes % 10) != 0) && (inMinute < 2))
        label += 2 - inMinute;

    // Takes off two labels for each minute begun except every tenth, the reverse of
    // sGetDropFrameLabel. 00:01:00;02 is label 1802 and gives 1800; 00:10:00;00 is 18000 and gives
    // 18000 - 2 × 9 = 17982.
    return label - 2 * (minutes - minutes / 10);
}

// MARK: Dictionary forms

// Both dictionary kinds read alike; they differ in how values are set.
template <typename Dictionary> void sReadDictionary(const Dictionary& dictionary, CTimeInfoInternals& internals)
{
    // Values are taken as they stand, without a check of type or rates; isUsable is there to ask
    // afterwards. An unknown type matches no case below, so the zero from the constructor stays
    // and is treated as seconds elsewhere.
    internals.mType = dictionary.getUInt8(kUsingTypeKey, CTimeInfo::kTypeSeconds);
    internals.mSampleRate = dictionary.getFloat32(kSampleRateKey, 0);
    internals.mFrameRate = dictionary.getFloat32(kFrameRateKey, 0);
    switch (internals.mType) {
        case CTimeInfo::kTypeSamples:
            // Counts are stored as signed 64-bit values; the casts here and in sWriteDictionary
            // keep the bits, so the full unsigned range survives.
            internals.mSampleCount = (UInt64) dictionary.getSInt64(kSampleCountKey, 0);
            break;
        case CTimeInfo::kTypeFrames:
            internals.mFrameCount = (UInt64) dictionary.getSInt64(kFrameCountKey, 0);
            break;
        case CTimeInfo::kTypeSeconds:
            internals.mSecondCount = dictionary.getFloat32(kSecondCountKey, 0);
            break;
    }
}

// For a CDictionary these plain overloads win over the templates below. All of them must stand
// before sWriteDictionary, because a lookup by argument type does not search this unnamed
// namespace when the template is instantiated.
void sSet(CDictionary& dictionary, const CString& key, UInt8 value)     { dictionary.set(key, value); }
void sSet(CDictionary& dictionary, const CString& key, Float32 value)   { dictionary.set(key, value); }
void sSet(CDictionary& dictionary, const CString& key, SInt64 value)    { dictionary.set(key, value); }
// A CDictionaryX or any dictionary implementation.
template <typename D> void sSet(D& dictionary, const CString& key, UInt8 value) { dictionary.setUInt8(key, value); }
template <typename D> void sSet(D& dictionary, const CString& key, Float32 value) { dictionary.setFloat32(key, value); }
template <typename D> void sSet(D& dictionary, const CString& key, SInt64 value) { dictionary.setSInt64(key, value); }

// Writes both rates but only the count of the current type, the counterpart of sReadDictionary.
// The casts to SInt64 are needed to choose an overload, as a UInt64 would fit several equally
// well.
template <typename Dictionary> void sWriteDictionary(const CTimeInfoInternals& internals, Dictionary& dictionary)
{
    sSet(dictionary, kUsingTypeKey, internals.mType);
    sSet(dictionary, kSampleRateKey, internals.mSampleRate);
    sSet(dictionary, kFrameRateKey, internals.mFrameRate);
    switch (internals.mType) {
        case CTimeInfo::kTypeSamples:   sSet(dictionary, kSampleCountKey, (SInt64) internals.mSampleCount); break;
        case CTimeInfo::kTypeFrames:    sSet(dictionary, kFrameCountKey, (SInt64) internals.mFrameCount); break;
        case CTimeInfo::kTypeSeconds:   sSet(dictionary, kSecondCountKey, internals.mSecondCount); break;
    }
}

} // namespace

// constinit makes the compiler set these up before any dynamic initialization, so static objects
// in other sources may use them in their constructors.
constinit const CTimeInfo CTimeInfo::mZero(0.0f);
constinit const CTimeInfo CTimeInfo::mOneSecond(1.0f);
constinit const CTimeInfo CTimeInfo::mOneMinute(60.0f);
constinit const CTimeInfo CTimeInfo::mOneHour(3600.0f);

// MARK: Construction

CTimeInfo::CTimeInfo(UInt32 formatCode, UInt64 count, Float32 rate) : CTimeInfo(0.0f)
{
    // The code is tested by bits, samples first. With neither bit set the count and rate are
    // ignored and the zero seconds of the delegated constructor remain.
    if ((formatCode & kFormatSamples) != 0)
        mInternals = CTimeInfoInternals{.mSampleCount = count, .mSampleRate = rate, .mType = kTypeSamples};
    else if ((formatCode & kFormatFrames) != 0)
        mInternals = CTimeInfoInternals{.mFrameCount = count, .mFrameRate = rate, .mType = kTypeFrames};
}

CTimeInfo::CTimeInfo(const CDictionary& dictionary) : CTimeInfo(0.0f)
{
    sReadDictionary(dictionary, mInternals);
}

CTimeInfo::CTimeInfo(const CDictionaryX& dictionary) : CTimeInfo(0.0f)
{
    sReadDictionary(dictionary, mInternals);
}

// MARK: Counts and rates

CTimeInfo::EType CTimeInfo::getType() const
{
    return (EType) mInternals.mType;
}

Float32 CTimeInfo::getSecondCount() const
{
    // Float32 holds whole numbers exactly only up to 16777216, so the code here that compares or
    // converts calls sGetSeconds instead.
    return (Float32) sGetSeconds(mInternals);
}

UInt64 CTimeInfo::getSampleCount() const
{
    // A time kept in samples gives its count unchanged; frames or seconds are converted at the
    // sample rate of this object, which must then be set unless the time is zero.
    return sGetCountIn(mInternals, kTypeSamples, mInternals.mSampleRate, "getSampleCount");
}

UInt64 CTimeInfo::getFrameCount() const
{
    return sGetCountIn(mInternals, kTypeFrames, mInternals.mFrameRate, "getFrameCount");
}

void CTimeInfo::setSecondCount(Float32 seconds)
{
    mInternals.mType = kTypeSeconds;
    mInternals.mSecondCount = seconds;
}

// Switches the unit without converting the old value, and leaves both rates alone; the count is
// understood at the sample rate already set or set later.
void CTimeInfo::setSampleCount(UInt64 count)
{
    mInternals.mType = kTypeSamples;
    mInternals.mSampleCount = count;
}

void CTimeInfo::setFrameCount(UInt64 count)
{
    mInternals.mType = kTypeFrames;
    mInternals.mFrameCount = count;
}

void CTimeInfo::addSecondCount(Float32 seconds)
{
    setSecondCount((Float32) (sGetSeconds(mInternals) + seconds));
}

void CTimeInfo::addSampleCount(SInt64 count)
{
    // The current value is converted to samples first, so the unit changes to samples whatever it
    // was: 2 seconds at 48000 plus 100 become 96100 samples.
    setSampleCount(sAddClamped(getSampleCount(), count));
}

void CTimeInfo::addFrameCount(SInt64 count)
{
    setFrameCount(sAddClamped(getFrameCount(), count));
}

Float32 CTimeInfo::getSampleRate() const
{
    return mInternals.mSampleRate;
}

Float32 CTimeInfo::getFrameRate() const
{
    return mInternals.mFrameRate;
}

bool CTimeInfo::isUsableRate(Float32 rate)
{
    return (rate > 0.0f) && (rate <= kMaximumRate);
}

// The rate of the unit in use must be usable, even for a zero count, while the other may still be
// unset. Seconds need no rate but must be finite.
bool CTimeInfo::isUsable() const
{
    auto isUnsetOrUsable = [](Float32 rate) { return (rate == 0.0f) || isUsableRate(rate); };
    switch (mInternals.mType) {
        case kTypeSamples:
            return isUsableRate(mInternals.mSampleRate) && isUnsetOrUsable(mInternals.mFrameRate);
        case kTypeFrames:
            return isUsableRate(mInternals.mFrameRate) && isUnsetOrUsable(mInternals.mSampleRate);
        default:
            return std::isfinite(mInternals.mSecondCount) && isUnsetOrUsable(mInternals.mSampleRate) &&
                    isUnsetOrUsable(mInternals.mFrameRate);
    }
}

void CTimeInfo::setSampleRate(Float32 rate)
{
    // Rescales the count so that the time stays the same, 48000 samples at 48000 becoming 44100 at
    // 44100. This has to happen before the old rate is overwritten. If no rate was set, the count
    // is kept and simply gets its first rate.
    if ((mInternals.mType == kTypeSamples) && (mInternals.mSampleRate != rate) && (mInternals.mSampleRate != 0.0f))
        mInternals.mSampleCount = sRescale(mInternals.mSampleCount, mInternals.mSampleRate, rate);
    mInternals.mSampleRate = rate;
}

void CTimeInfo::setFrameRate(Float32 rate)
{
    // Unlike setSampleRate this keeps the count, so the time changes: 100 frames are 4 seconds at
    // 25 and 2 seconds at 50.
    mInternals.mFrameRate = rate;
}

// MARK: Arithmetic and comparison

CTimeInfo& CTimeInfo::operator+=(const CTimeInfo& other)
{
    switch (mInternals.mType) {
        case kTypeSamples:
            // The other time is converted to samples at the rate of this one, whatever its own
            // unit: 48000 samples at 48000 plus 0.5 seconds give 72000.
            mInternals.mSampleCount = sAddClamped(mInternals.mSampleCount,
                    (SInt64) sGetCountIn(other.mInternals, kTypeSamples, mInternals.mSampleRate, "operator+="));
            break;
        case kTypeFrames:
            mInternals.mFrameCount = sAddClamped(mInternals.mFrameCount,
                    (SInt64) sGetCountIn(other.mInternals, kTypeFrames, mInternals.mFrameRate, "operator+="));
            break;
        default:
            mInternals.mSecondCount = (Float32) (mInternals.mSecondCount + sGetSeconds(other.mInternals));
            break;
    }

    return *this;
}

CTimeInfo& CTimeInfo::operator-=(const CTimeInfo& other)
{
    switch (mInternals.mType) {
        case kTypeSamples:
            // A sample or frame count stops at zero, so 1000 samples minus 2000 are 0, while a
            // time kept in seconds can become negative.
            mInternals.mSampleCount = sAddClamped(mInternals.mSampleCount,
                    -(SInt64) sGetCountIn(other.mInternals, kTypeSamples, mInternals.mSampleRate, "operator-="));
            break;
        case kTypeFrames:
            mInternals.mFrameCount = sAddClamped(mInternals.mFrameCount,
                    -(SInt64) sGetCountIn(other.mInternals, kTypeFrames, mInternals.mFrameRate, "operator-="));
            break;
        default:
            mInternals.mSecondCount = (Float32) (mInternals.mSecondCount - sGetSeconds(other.mInternals));
            break;
    }

    return *this;
}

CTimeInfo CTimeInfo::operator+(const CTimeInfo& other) const
{
    // Works on a copy, so the result has the unit and rates of the left operand; swapping the
    // operands can change the unit and the rounding.
    return CTimeInfo(*this) += other;
}

CTimeInfo CTimeInfo::operator-(const CTimeInfo& other) const
{
    return CTimeInfo(*this) -= other;
}

namespace {

// Exact counts where both values count the same unit at the same rate; otherwise Float64 seconds.
SInt32 sCompare(const CTimeInfoInternals& internals1, const CTimeInfoInternals& internals2)
{
    // Equal rates are compared as counts without any conversion, which keeps large counts exact
    // and also works while both rates are zero.
    if ((internals1.mType == internals2.mType) && (internals1.mType == CTimeInfo::kTypeSamples) &&
            (internals1.mSampleRate == internals2.mSampleRate))
        return (internals1.mSampleCount < internals2.mSampleCount) ? -1 :
                (internals1.mSampleCount > internals2.mSampleCount) ? 1 : 0;
    if ((internals1.mType == internals2.mType) && (internals1.mType == CTimeInfo::kTypeFrames) &&
            (internals1.mFrameRate == internals2.mFrameRate))
        return (internals1.mFrameCount < internals2.mFrameCount) ? -1 :
                (internals1.mFrameCount > internals2.mFrameCount) ? 1 : 0;
    Float64 seconds1 = sGetSeconds(internals1), seconds2 = sGetSeconds(internals2);

    return (seconds1 < seconds2) ? -1 : (seconds1 > seconds2) ? 1 : 0;
}

} // namespace

bool CTimeInfo::operator==(const CTimeInfo& other) const
{
    // Equality is of time, not of form: 24000 samples at 48000 equal 0.5 seconds.
    return sCompare(mInternals, other.mInternals) == 0;
}

bool CTimeInfo::operator<(const CTimeInfo& other) const
{
    return sCompare(mInternals, other.mInternals) < 0;
}

UInt64 CTimeInfo::sampleCountAt(const CTimeInfo& time, Float32 sampleRate)
{
    // Works on a copy because setSampleRate would change the caller's time. Samples are rescaled
    // to the nearest count there, while frames and seconds are converted and cut by
    // getSampleCount.
    CTimeInfo copy = time;
    copy.setSampleRate(sampleRate);
    return copy.getSampleCount();
}

bool CTimeInfo::rangesOverlap(const CTimeInfo& start1, const CTimeInfo& duration1, const CTimeInfo& start2,
        const CTimeInfo& duration2)
{
    // Both tests are strict, so ranges that only touch do not overlap: one from 0 to 1 second and
    // one starting at 1 second give false.
    return ((start2 + duration2) > start1) && ((start1 + duration1) > start2);
}

// MARK: Dictionary form

CDictionary CTimeInfo::getCDictionary() const
{
    CDictionary dictionary;
    sWriteDictionary(mInternals, dictionary);

    return dictionary;
}

CDictionaryX CTimeInfo::getDictionary() const
{
    CDictionaryX dictionary;
    sWriteDictionary(mInternals, dictionary);

    return dictionary;
}

CDictionaryX CTimeInfo::getStoredDictionary() const
{
    // The lambda captures this object by pointer, not by value, so the time must stay alive and
    // unmoved until the writer has run it for the last time.
    return CDictionaryX(new CDictionaryWriterImplementation(
            [this](CDictionaryImplementation& target) { sWriteDictionary(mInternals, target); }));
}

// MARK: Texts

CString CTimeInfo::getTimeString(UInt32 format) const
{
    UInt32 code = format & kFormatCodeMask;
    // The order of the codes matters: the clock formats come first, then the compact ones, and
    // whatever lies above kFormatCompact goes to the switch.
    if (code <= kFormatSeconds)
        return sGetFieldsText(sGetSeconds(mInternals), code, format);
    if (code <= kFormatCompact)
        return sGetCompactText(sGetSeconds(mInternals), code, format);

    bool withSuffix = (format & kFormatUnitSuffixes) != 0;
    switch (code) {
        case kFormatSamples:
            return CString((SInt64) getSampleCount()) + CString(withSuffix ? " samples" : "");
        case kFormatFrames:
            return CString((SInt64) getFrameCount()) + CString(withSuffix ? " frames" : "");
        case kFormatTimecode24:
        case kFormatTimecode25:
        case kFormatTimecode30: {
            SInt64 framesPerSecond = sGetTimecodeRate(code);
            // The tolerance makes up for the Float32 seconds: 0.7 is kept as 0.69999999, which at
            // 30 frames per second gives 20.9999996 and would be cut to frame 20 instead of 21.
            Float64 frames = std::floor(sShownSeconds(sGetSeconds(mInternals)) * (Float64) framesPerSecond +
                                        kFrameTolerance);
            return sGetTimecodeText((frames > 0.0) ? (SInt64) frames : 0, framesPerSecond, ":");
        }
        case kFormatTimecode2997DropFrame:
            return sGetTimecodeText(sGetDropFrameLabel(std::max(sGetSeconds(mInternals), 0.0)),
                    kNominalFramesPerSecond, ";");
        default:
            return CString();
    }
}

// Clock and timecode texts leave the time in seconds, sample and frame texts in their own unit at
// the rate this object already has. Any other code leaves the value untouched.
void CTimeInfo::setTimeFromString(const CString& text, UInt32 format)
{
    UInt32 code = format & kFormatCodeMask;
    TNArray<CString> fields;
    bool read = true;
    switch (code) {
        case kFormatDaysHoursMinutesSeconds:
        case kFormatHoursMinutesSeconds:
        case kFormatMinutesSeconds:
        case kFormatSeconds:
        case kFormatCompactHoursMinutes:
        case kFormatCompactMinutes:
        case kFormatCompact: {
            // The unit letters become colons, so compact and colon texts share one path:
            // 1h02m05.50s splits at the same places as 1:02:05.50.
            CString clock = text.replacingSubStrings(CString("d"), CString(":"))
                    .replacingSubStrings(CString("h"), CString(":")).replacingSubStrings(CString("m"), CString(":"));
            read = sSplitFields(clock, CString(":"), fields);
            if (read)
                setSecondCount((Float32) sGetClockSeconds(fields));
            break;
        }
        case kFormatSamples:
            // Negative input is raised to zero before the cast, which would otherwise turn it into
            // a huge unsigned count.
            setSampleCount((UInt64) std::max(sGetInteger(text), (SInt64) 0));
            break;
        case kFormatFrames:
            setFrameCount((UInt64) std::max(sGetInteger(text), (SInt64) 0));
            break;
        case kFormatTimecode24:
        case kFormatTimecode25:
        case kFormatTimecode30:
            read = sSplitFields(text, CString(":"), fields);
            if (read)
                setSecondCount((Float32) ((Float64) sGetTimecodeFrames(fields, sGetTimecodeRate(code)) /
                        (Float64) sGetTimecodeRate(code)));
            break;
        case kFormatTimecode2997DropFrame:
            // Semicolons and colons are both accepted at each place, so a drop-frame text typed
            // with colons alone reads the same.
            read = sSplitFields(text.replacingSubStrings(CString(";"), CString(":")), CString(":"), fields);
            if (read)
                setSecondCount((Float32) ((Float64) sGetDropFrameCount(fields) * 1001.0 / 30000.0));
            break;
        default:
            break;
    }
    // Reached with true only for a split that gave none or more than four fields; the old value is
    // then not kept but replaced by zero seconds.
    if (!read) {
        logErrorCode(kParameterError, CString("converting to seconds"), __FILE__, "setTimeFromString", __LINE__);
        setSecondCount(0.0f);
    }
}
