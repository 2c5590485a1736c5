// The time value of the audio side: a position or duration kept as a sample count at a sample rate, a frame count
// at a frame rate, or seconds, with its texts (clock fields, compact forms with unit letters, counts, film and
// video timecode including 29.97 drop-frame) and the dictionary form in which settings and documents keep it.
//
// Only the count of the current type is the value; both rates stay whatever the type. Conversions and comparisons
// compute in Float64, and values of the same type and rate compare by their exact counts. A conversion that needs
// a rate of 0 is a programming error.

#pragma once

#include "CString.h"

class CDictionary;
class CDictionaryX;

// In place rather than behind a pointer: a library keeps several times for each of its assets.
struct CTimeInfoInternals {
    UInt64 mSampleCount = 0;
    UInt64 mFrameCount = 0;
    Float32 mSampleRate = 0;
    Float32 mFrameRate = 0;
    Float32 mSecondCount = 0;
    UInt8 mType = 0;
};

class CTimeInfo {
public:
    enum EType : UInt8 { kTypeSamples = 0, kTypeFrames = 1, kTypeSeconds = 2 };

    // The low byte of a format word is the format code; the flags ask for whole units and unit suffixes.
    enum : UInt32 {
        kFormatDays = 0,
        kFormatDaysHours = 1,
        kFormatDaysHoursMinutes = 2,
        kFormatDaysHoursMinutesSeconds = 3,
        kFormatHours = 4,
        kFormatHoursMinutes = 5,
        kFormatHoursMinutesSeconds = 6,
        kFormatMinutes = 7,
        kFormatMinutesSeconds = 8,
        kFormatSeconds = 9,
        kFormatCompactHoursMinutes = 10,
        kFormatCompactMinutes = 11,
        kFormatCompact = 12,
        kFormatSamples = 16,
        kFormatFrames = 32,
        kFormatTimecode24 = 48,
        kFormatTimecode25 = 49,
        kFormatTimecode2997DropFrame = 50,
        kFormatTimecode30 = 51,

        kFormatCodeMask = 0xFF,
        kFormatWholeUnits = 0x100,
        kFormatUnitSuffixes = 0x1000,
    };

    constexpr explicit CTimeInfo(Float32 seconds = 0.0f) :
            mInternals{.mSecondCount = seconds, .mType = kTypeSeconds} {}
    // A code with bit 0x10 makes samples at the rate, else one with bit 0x20 frames, else 0 seconds.
    CTimeInfo(UInt32 formatCode, UInt64 count, Float32 rate);
    // The dictionary form: "usingType" (absent: seconds), both rates, and the count of the type.
    explicit CTimeInfo(const CDictionary& dictionary);
    explicit CTimeInfo(const CDictionaryX& dictionary);

    EType getType() const;
    Float32 getSecondCount() const;
    UInt64 getSampleCount() const;
    UInt64 getFrameCount() const;
    // Each setter also makes its unit the type.
    void setSecondCount(Float32 seconds);
    void setSampleCount(UInt64 count);
    void setFrameCount(UInt64 count);
    // A value of another type is first converted to the unit. Counts do not go below 0.
    void addSecondCount(Float32 seconds);
    void addSampleCount(SInt64 count);
    void addFrameCount(SInt64 count);

    // The largest rate a time may have: a larger one comes only from damaged data, and whole rates up to it
    // rescale exactly.
    static constexpr Float32 kMaximumRate = 4294967296.0f;
    // Finite, above 0 and at most kMaximumRate.
    static bool isUsableRate(Float32 rate);
    // Whether a time read from outside can be converted: the rate of its unit usable, the other rates 0 (unset) or
    // usable, a finite second count. Readers refuse the others.
    bool isUsable() const;

    Float32 getSampleRate() const;
    Float32 getFrameRate() const;
    // A samples value keeps its duration: its count is rescaled exactly (rounded to the nearest sample).
    void setSampleRate(Float32 rate);
    void setFrameRate(Float32 rate);

    // The other value in this value's unit at this value's rate; the type stays.
    CTimeInfo& operator+=(const CTimeInfo& other);
    CTimeInfo& operator-=(const CTimeInfo& other);
    CTimeInfo operator+(const CTimeInfo& other) const;
    CTimeInfo operator-(const CTimeInfo& other) const;

    bool operator==(const CTimeInfo& other) const;
    bool operator!=(const CTimeInfo& other) const { return !(*this == other); }
    bool operator<(const CTimeInfo& other) const;
    bool operator<=(const CTimeInfo& other) const { return !(other < *this); }
    bool operator>(const CTimeInfo& other) const { return other < *this; }
    bool operator>=(const CTimeInfo& other) const { return !(*this < other); }

    static bool rangesOverlap(const CTimeInfo& start1, const CTimeInfo& duration1, const CTimeInfo& start2,
                              const CTimeInfo& duration2);
    // A count of samples at the rate, and a time's sample count at another rate, whatever its form.
    static CTimeInfo samples(UInt64 count, Float32 sampleRate) { return CTimeInfo(kFormatSamples, count, sampleRate); }
    static UInt64 sampleCountAt(const CTimeInfo& time, Float32 sampleRate);

    CDictionary getCDictionary() const;
    CDictionaryX getDictionary() const;
    // The same entries, written straight into the container it is set into (a write archive takes them without a
    // dictionary in between); it reads as empty and must not outlive the time.
    CDictionaryX getStoredDictionary() const;

    CString getTimeString(UInt32 format) const;
    // Codes that have no reading leave the value unchanged.
    void setTimeFromString(const CString& text, UInt32 format);

    static const CTimeInfo mZero;
    static const CTimeInfo mOneSecond;
    static const CTimeInfo mOneMinute;
    static const CTimeInfo mOneHour;

private:
    CTimeInfoInternals mInternals;
};
