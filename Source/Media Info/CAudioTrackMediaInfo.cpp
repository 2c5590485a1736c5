/*
 * Keeps one track's format and levels in an internals object, converts them to and from a
 * dictionary and display text, and tests whether two formats fit together. The codec settings are
 * not a field there: they live as an item of the base class, so they are read and written through
 * its data calls. The string getters pass stored values to static functions that also work without
 * a track, and the parsers turn text back into values. The numeric setters store what they are
 * given without checks, so special values stay in the fields and are interpreted where they are
 * read.
 */
#include "CAudioTrackMediaInfo.h"

#include "CArray.h"
#include "CAudioData.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CSmallBlocks.h"
#include "CString.h"
#include "SDecimalText.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The keys of the stored form, made once.
struct SKeys {
    const CString mCodecTypeID{"codecTypeID"};
    const CString mCodecSettings{"codecSettings"};
    const CString mSampleRate{"sampleRate"};
    const CString mBitDepth{"bitDepth"};
    const CString mChannels{"channels"};
    const CString mPeakValue{"peakValue"};
    const CString mRMSValue{"RMSValue"};
    const CString mAudioWaveformOverview{"audioWaveformOverview"};
    const CString mDataIsBigEndian{"dataIsBigEndian"};
    const CString mDataIsInterleaved{"dataIsInterleaved"};
    const CString mDataIsOffsetBinary{"dataIsOffsetBinary"};
};

const SKeys& sKeys()
{
    // Built at the first call, so a track created during static initialisation does not meet
    // unconstructed keys.
    static const SKeys sKeys;
    return sKeys;
}

// Separate bits of mDataFlags, which lets assignment and comparison treat the three layout
// properties as one byte.
enum : UInt8 { kFlagBigEndian = 1, kFlagInterleaved = 2, kFlagOffsetBinary = 4 };

const UInt32 kCodecSettingsItemID = 'Cdec';
const UInt32 kCodecFloatPCM = 'fPCM';
const UInt32 kCodecIntegerPCM = 'NONE';
const Float32 kDefaultSampleRate = 44100.0f;
// Levels are compared with this value by ==, which is reliable because -1 has an exact Float32
// form.
const Float32 kUnknownLevel = -1.0f;
const UInt8 kAnyBitDepth = 255;
const UInt16 kAnyChannels = 0xFFFF;
// getChannelCount() returns this code whole; reduced to its low byte it would look like 254
// channels.
const UInt16 kFurtherSpecialChannels = 0xFFFE;
// A rate equal to one of these matches every other rate in isFormatCompatible().
const Float32 kPlaceholderRates[] = {-10.0f, -11.0f};
// Written as the pull-down factor has always been written, not as 1041 2/3.
const Float64 kPullFactor = 1041.666;

// One row per channel code. Several codes can share mShortText (0x0106 and 0x0206 both show
// "5.1"), so the way back from text to a code goes through mName.
struct SChannelMap {
    UInt16 mCode;
    const char* mName;
    const char* mShortText;
    bool mUnspecified;
};

// The row order matters: name lists come out in this order, and the display name of a row is found
// by the row's index.
const SChannelMap kChannelMaps[] = {
        {0x0001, "Mono - C", "Mono", false},
        {0x0002, "Stereo - L R", "Stereo", false},
        {0x0102, "Stereo - C LFE", "1.1", false},
        {0x0202, "Stereo - Ls Rs", "Stereo", false},
        {0x0302, "Stereo - Lt Rt (Matrix encoded stereo stream)", "Stereo", false},
        {0x0003, "3 - Unspecified Order", "3", true},
        {0x0103, "2.1 - L R LFE", "2.1", false},
        {0x0203, "3 - L R C", "3", false},
        {0x0303, "3 - C L R", "3", false},
        {0x0403, "3 - L R Cs", "3", false},
        {0x0503, "3 - L C R", "3", false},
        {0x0004, "4 - Unspecified Order", "4", true},
        {0x0104, "3.1 - L R LFE Cs", "3.1", false},
        {0x0204, "3.1 - L R C LFE", "3.1", false},
        {0x0304, "3.1 - L C R LFE", "3.1", false},
        {0x0404, "3.1 - L R Cs LFE", "3.1", false},
        {0x0504, "4 - L R Ls Rs (Quadraphonic)", "4", false},
        {0x0604, "4 - L R C Cs", "4", false},
        {0x0704, "4 - C L R Cs", "4", false},
        {0x0804, "4 - L C R Cs", "4", false},
        {0x0005, "5 - Unspecified Order", "5", true},
        {0x0105, "4.1 - L R LFE Ls Rs", "4.1", false},
        {0x0205, "4.1 - L R C LFE Cs", "4.1", false},
        {0x0305, "4.1 - L R Ls Rs LFE", "4.1", false},
        {0x0405, "4.1 - L C R Cs LFE", "4.1", false},
        {0x0505, "5 - L R C Ls Rs", "5", false},
        {0x0605, "5 - L R Ls Rs C (Pentagonal)", "5", false},
        {0x0705, "5 - L C R Ls Rs", "5", false},
        {0x0805, "5 - C L R Ls Rs", "5", false},
        {0x0006, "6 - Unspecified Order", "6", true},
        {0x0106, "5.1 - L R C LFE Ls Rs", "5.1", false},
        {0x0206, "5.1 - L R Ls Rs C LFE", "5.1", false},
        {0x0306, "5.1 - L C R Ls Rs LFE", "5.1", false},
        {0x0406, "5.1 - C L R Ls Rs LFE", "5.1", false},
        {0x0506, "6 - L R Ls Rs C Cs (Hexagonal)", "6", false},
        {0x0606, "6 - C L R Ls Rs Cs", "6", false},
        {0x0007, "7 - Unspecified Order", "7", true},
        {0x0107, "6.1 - L R C LFE Ls Rs Cs", "6.1", false},
        {0x0207, "6.1 - C L R Ls Rs Cs LFE", "6.1", false},
        {0x0307, "6.1 - L C R Ls Cs Rs LFE", "6.1", false},
        {0x0407, "7 - L R Ls Rs C Rls Rrs", "7", false},
        {0x0507, "7 - C L R Ls Rs Rls Rrs", "7", false},
        {0x0607, "7 - L R Ls Rs C Lc Rc", "7", false},
        {0x0008, "8 - Unspecified Order", "8", true},
        {0x0108, "7.1 - L R C LFE Ls Rs Lc Rc", "7.1", false},
        {0x0208, "7.1 - C Lc Rc L R Ls Rs LFE", "7.1", false},
        {0x0308, "7.1 - L R C LFE Ls Rs Rls Rrs", "7.1", false},
        {0x0408, "7.1 - L R Ls Rs C LFE Lc Rc", "7.1", false},
        {0x0508, "7.1 - L R C LFE Ls Rs Lt Rt (SMPTE DTV)", "7.1", false},
        {0x0608, "7.1 - L Lc C Rc R Ls Rs LFE", "7.1", false},
        {0x0A08, "7.1 - C L R Ls Rs LFE Lt Rt", "8", false},
        {0x0708, "8 - L R Ls Rs C Cs Lw Rw (Octagonal)", "8", false},
        {0x0808, "8 - C L R Ls Rs Rls Rrs Cs", "8", false},
        {0x0009, "9 - Unspecified Order", "9", true},
        {0x000A, "10 - Unspecified Order", "10", true},
};
// Derived from the table, so a new row needs no second change here.
const UInt32 kChannelMapCount = sizeof(kChannelMaps) / sizeof(kChannelMaps[0]);

// The display names as strings of their own, so that name lists can hand out pointers to them.
const std::vector<CString>& sChannelMapNames()
{
    // The vector is filled once and never changed afterwards, so pointers to its elements stay
    // valid after a list has been handed out.
    static const std::vector<CString> sNames = [] {
        std::vector<CString> names;
        // Keeps the table's order, so names[i] belongs to kChannelMaps[i].
        for (const SChannelMap& map : kChannelMaps)
            names.emplace_back(map.mName);
        return names;
    }();
    return sNames;
}

// Compares the whole code, not just the count: 0x0006 and 0x0106 are different rows. Codes without
// a row, such as 0 and 0xFFFF, give null, which callers must handle.
const SChannelMap* sFindChannelMap(UInt16 code)
{
    for (const SChannelMap& map : kChannelMaps)
        if (map.mCode == code)
            return &map;
    return nullptr;
}

// A value of another type than the form's counts as missing.
bool sGetBool(const CDictionaryX& dictionary, const CString& key, bool defaultValue)
{
    if (dictionary.getValueType(key) != CDictionaryImplementation::kValueTypeBool)
        return defaultValue;
    return dictionary.getBool(key, defaultValue);
}

bool sIsPlaceholderRate(Float32 rate)
{
    return (rate == kPlaceholderRates[0]) || (rate == kPlaceholderRates[1]);
}

// The value with the digits after the point, then the suffix.
CString sFixed(Float64 value, UInt32 digits, const char* suffix)
{
    return SDecimalText().addFixed(value, digits).add(suffix).getString();
}

} // namespace

// The state behind one track, created and deleted by it. The overview pointer rules out a plain
// copy of the struct, so assignment goes field by field: a new field must also be added to
// operator=, operator==, getAsDictionary() and the loading constructor.
struct CAudioTrackMediaInfoInternals : Host::CSmallBlockObject {
    explicit CAudioTrackMediaInfoInternals(CFileMediaInfo* parent) : mParent(parent) {}

    // Null in a track not loaded from a dictionary until getWaveformOverview() is first called.
    std::unique_ptr<CAudioWaveformOverview> mOverview;
    // Not owned; the track's destructor leaves it alone.
    CFileMediaInfo* mParent;
    Float32 mPeakValue = kUnknownLevel;
    Float32 mRMSValue = kUnknownLevel;
    Float32 mSampleRate = kDefaultSampleRate;
    UInt32 mCodecTypeID = kCodecFloatPCM;
    // With only this bit set, a new track is interleaved, little-endian and not offset binary.
    UInt8 mDataFlags = kFlagInterleaved;
    UInt8 mBitDepth = 32;
    UInt16 mChannels = 2;

    bool hasFlag(UInt8 flag) const { return (mDataFlags & flag) != 0; }
    // The other bits stay as they are: setting kFlagBigEndian turns 2 into 3, and clearing it
    // gives 2 again.
    void setFlag(UInt8 flag, bool set) { mDataFlags = set ? (mDataFlags | flag) : (mDataFlags & ~flag); }
};

CAudioTrackMediaInfo::CAudioTrackMediaInfo(CFileMediaInfo* parent) :
        mInternals(new CAudioTrackMediaInfoInternals(parent))
{
}

// The base class is constructed first, so setCodecSettings() can already store into it. Missing
// format keys give 0, the "unchanged" value, and not the 44100 Hz, 32 bits and stereo of the other
// constructor.
CAudioTrackMediaInfo::CAudioTrackMediaInfo(CFileMediaInfo* parent, const CDictionaryX& dictionary,
                                           UInt32 loadFlags) :
        CMediaInfo(dictionary), mInternals(new CAudioTrackMediaInfoInternals(parent))
{
    mInternals->mCodecTypeID = dictionary.getUInt32(sKeys().mCodecTypeID, 0);
    CData legacySettings = dictionary.getData(sKeys().mCodecSettings);
    // The test for empty data matters: setCodecSettings() removes the item when given nothing, so
    // a dictionary without the old key would lose any 'Cdec' item the base class has loaded.
    if (!legacySettings.isEmpty() && !(loadFlags & kLoadFlagSkipLegacyCodecSettings))
        setCodecSettings(legacySettings);
    mInternals->mSampleRate = dictionary.getFloat32(sKeys().mSampleRate, 0.0f);
    mInternals->mBitDepth = dictionary.getUInt8(sKeys().mBitDepth, 0);
    mInternals->mChannels = dictionary.getUInt16(sKeys().mChannels, 0);
    mInternals->mPeakValue = dictionary.getFloat32(sKeys().mPeakValue, kUnknownLevel);
    mInternals->mRMSValue = dictionary.getFloat32(sKeys().mRMSValue, kUnknownLevel);
    mInternals->setFlag(kFlagBigEndian, sGetBool(dictionary, sKeys().mDataIsBigEndian, false));
    // Unlike the other two flags this one is true when missing, which matches the default of a new
    // track.
    mInternals->setFlag(kFlagInterleaved, sGetBool(dictionary, sKeys().mDataIsInterleaved, true));
    mInternals->setFlag(kFlagOffsetBinary, sGetBool(dictionary, sKeys().mDataIsOffsetBinary, false));
    mInternals->mOverview = std::make_unique<CAudioWaveformOverview>(dictionary.getDictionary(sKeys().mAudioWaveformOverview),
                                                                     CAudioWaveformOverview::kDefaultSamplesPerBlock);
}

CAudioTrackMediaInfo::~CAudioTrackMediaInfo()
{
    // Also frees the overview, so pointers from getWaveformOverview() end with the track.
    delete mInternals;
}

CAudioTrackMediaInfo* CAudioTrackMediaInfo::copy() const
{
    // Assignment does not carry the overview over, so the copy starts with none and gets an empty
    // one on first use.
    auto* copy = new CAudioTrackMediaInfo(nullptr);
    *copy = *this;
    return copy;
}

CDictionaryX CAudioTrackMediaInfo::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaInfo::getAsDictionary(documentContext);
    // The old "codecSettings" key is read by the constructor but not written here.
    dictionary.setUInt32(sKeys().mCodecTypeID, mInternals->mCodecTypeID);
    dictionary.setFloat32(sKeys().mSampleRate, mInternals->mSampleRate);
    dictionary.setUInt8(sKeys().mBitDepth, mInternals->mBitDepth);
    dictionary.setUInt16(sKeys().mChannels, mInternals->mChannels);
    dictionary.setFloat32(sKeys().mPeakValue, mInternals->mPeakValue);
    dictionary.setFloat32(sKeys().mRMSValue, mInternals->mRMSValue);
    // Saves the stored flags, not the results of isInterleaved() and isOffsetBinary(). Those
    // report false for mono or for depths other than 8, and saving that would lose the flag for a
    // later change of channels or bit depth.
    dictionary.setBool(sKeys().mDataIsBigEndian, mInternals->hasFlag(kFlagBigEndian));
    dictionary.setBool(sKeys().mDataIsInterleaved, mInternals->hasFlag(kFlagInterleaved));
    dictionary.setBool(sKeys().mDataIsOffsetBinary, mInternals->hasFlag(kFlagOffsetBinary));
    // Saving does not create an overview; a track without one simply lacks the key.
    if (mInternals->mOverview)
        dictionary.setDictionary(sKeys().mAudioWaveformOverview, mInternals->mOverview->getDictionary(documentContext));

    return dictionary;
}

CFileMediaInfo* CAudioTrackMediaInfo::getParentFileMediaInfo() const
{
    return mInternals->mParent;
}

CAudioTrackMediaInfo& CAudioTrackMediaInfo::operator=(const CAudioTrackMediaInfo& other)
{
    if (this == &other)
        return *this;

    mInternals->mCodecTypeID = other.mInternals->mCodecTypeID;
    mInternals->mSampleRate = other.mInternals->mSampleRate;
    mInternals->mBitDepth = other.mInternals->mBitDepth;
    mInternals->mChannels = other.mInternals->mChannels;
    mInternals->mPeakValue = other.mInternals->mPeakValue;
    mInternals->mRMSValue = other.mInternals->mRMSValue;
    mInternals->mDataFlags = other.mInternals->mDataFlags;
    setCodecSettings(other.getCodecSettings());
    CMediaInfo::operator=(other);

    return *this;
}

bool CAudioTrackMediaInfo::operator==(const CAudioTrackMediaInfo& other) const
{
    // Compares the raw fields, so two mono tracks that differ only in the interleaved flag are
    // unequal although isInterleaved() is false for both. Special values get no leeway here; that
    // is the task of isFormatCompatible().
    return (mInternals->mCodecTypeID == other.mInternals->mCodecTypeID) &&
            (mInternals->mSampleRate == other.mInternals->mSampleRate) &&
            (mInternals->mBitDepth == other.mInternals->mBitDepth) &&
            (mInternals->mChannels == other.mInternals->mChannels) &&
            (mInternals->mPeakValue == other.mInternals->mPeakValue) &&
            (mInternals->mRMSValue == other.mInternals->mRMSValue) &&
            (mInternals->mDataFlags == other.mInternals->mDataFlags) &&
            (getCodecSettings() == other.getCodecSettings()) && CMediaInfo::operator==(other);
}

UInt32 CAudioTrackMediaInfo::getCodecTypeID() const
{
    return mInternals->mCodecTypeID;
}

void CAudioTrackMediaInfo::setCodecTypeID(UInt32 codecTypeID)
{
    mInternals->mCodecTypeID = codecTypeID;
}

CData CAudioTrackMediaInfo::getCodecSettings() const
{
    return getData(kCodecSettingsItemID);
}

void CAudioTrackMediaInfo::setCodecSettings(const CData& settings)
{
    // An item with empty data would still count as present for hasValue(), and
    // getFormatDescription() would then announce settings.
    if (settings.isEmpty())
        removeValue(kCodecSettingsItemID);
    else
        setData(kCodecSettingsItemID, settings);
}

Float32 CAudioTrackMediaInfo::getSampleRate(bool defaultWhenUnset) const
{
    // The negated comparison also catches NaN, which a test for <= 0 would let through. Without
    // the flag the caller gets special values such as 0 or -1 as stored.
    return (defaultWhenUnset && !(mInternals->mSampleRate > 0.0f)) ? kDefaultSampleRate : mInternals->mSampleRate;
}

void CAudioTrackMediaInfo::setSampleRate(Float32 sampleRate)
{
    mInternals->mSampleRate = sampleRate;
}

UInt8 CAudioTrackMediaInfo::getBitDepth() const
{
    return mInternals->mBitDepth;
}

void CAudioTrackMediaInfo::setBitDepth(UInt8 bitDepth)
{
    mInternals->mBitDepth = bitDepth;
}

UInt16 CAudioTrackMediaInfo::getChannels() const
{
    return mInternals->mChannels;
}

void CAudioTrackMediaInfo::setChannels(UInt16 channels)
{
    mInternals->mChannels = channels;
}

UInt16 CAudioTrackMediaInfo::getChannelCount() const
{
    UInt16 channels = mInternals->mChannels;
    // These two must skip the masking, or 0xFFFF would read as 255 channels. An ordinary code such
    // as 0x0106 goes on and gives 6.
    if ((channels == kAnyChannels) || (channels == kFurtherSpecialChannels))
        return channels;

    return sGetChannelCount(channels);
}

Float32 CAudioTrackMediaInfo::getPeakValue() const
{
    return mInternals->mPeakValue;
}

void CAudioTrackMediaInfo::setPeakValue(Float32 peakValue)
{
    mInternals->mPeakValue = peakValue;
}

Float32 CAudioTrackMediaInfo::getRMSValue() const
{
    return mInternals->mRMSValue;
}

void CAudioTrackMediaInfo::setRMSValue(Float32 rmsValue)
{
    mInternals->mRMSValue = rmsValue;
}

bool CAudioTrackMediaInfo::isBigEndian() const
{
    return mInternals->hasFlag(kFlagBigEndian);
}

void CAudioTrackMediaInfo::setBigEndian(bool bigEndian)
{
    mInternals->setFlag(kFlagBigEndian, bigEndian);
}

bool CAudioTrackMediaInfo::isInterleaved() const
{
    // The stored flag survives while the track is mono: going from 2 channels to 1 and back
    // restores the earlier answer.
    return (mInternals->mChannels != 1) && mInternals->hasFlag(kFlagInterleaved);
}

void CAudioTrackMediaInfo::setInterleaved(bool interleaved)
{
    mInternals->setFlag(kFlagInterleaved, interleaved);
}

bool CAudioTrackMediaInfo::isOffsetBinary() const
{
    // The flag is kept at other depths too and counts again once the depth returns to 8.
    return (mInternals->mBitDepth == 8) && mInternals->hasFlag(kFlagOffsetBinary);
}

void CAudioTrackMediaInfo::setOffsetBinary(bool offsetBinary)
{
    mInternals->setFlag(kFlagOffsetBinary, offsetBinary);
}

CAudioWaveformOverview* CAudioTrackMediaInfo::getWaveformOverview()
{
    // The object is made once and then kept; setWaveformOverview() assigns into it instead of
    // replacing it, so a pointer returned earlier stays valid. The track keeps ownership.
    if (!mInternals->mOverview)
        mInternals->mOverview = std::make_unique<CAudioWaveformOverview>(
                CDictionaryX::mEmpty, CAudioWaveformOverview::kDefaultSamplesPerBlock);

    return mInternals->mOverview.get();
}

void CAudioTrackMediaInfo::setWaveformOverview(const CAudioWaveformOverview& overview)
{
    *getWaveformOverview() = overview;
}

void CAudioTrackMediaInfo::updateWaveformOverview(const CAudioData& block)
{
    // Fetched before the codec is tested, so even a codec that adds no samples leaves the track
    // with an empty overview.
    CAudioWaveformOverview& overview = *getWaveformOverview();
    if (mInternals->mCodecTypeID == kCodecFloatPCM)
        overview.addFloatSamples(block, getChannelCount());
    else if (mInternals->mCodecTypeID == kCodecIntegerPCM)
        overview.addIntegerSamples(block, mInternals->mBitDepth, getChannelCount(), isBigEndian());
}

CString CAudioTrackMediaInfo::getBitDepthAsString(bool withUnit) const
{
    return sGetBitDepthAsString(mInternals->mBitDepth, withUnit);
}

CString CAudioTrackMediaInfo::getSampleRateAsString(bool withUnit) const
{
    return sGetSampleRateAsString(withUnit, mInternals->mSampleRate);
}

CString CAudioTrackMediaInfo::getChannelsAsString(bool descriptive) const
{
    return sGetChannelsAsString(mInternals->mChannels, descriptive);
}

CString CAudioTrackMediaInfo::getChannelMapName() const
{
    return sGetChannelMapName(mInternals->mChannels);
}

CString CAudioTrackMediaInfo::getPeakValueAsPercentString() const
{
    return sGetLevelAsPercentString(mInternals->mPeakValue, 1.0f);
}

CString CAudioTrackMediaInfo::getPeakValueAsDecibelString() const
{
    return sGetLevelAsDecibelString(mInternals->mPeakValue, 1.0f);
}

CString CAudioTrackMediaInfo::getRMSValueAsPercentString() const
{
    return sGetLevelAsPercentString(mInternals->mRMSValue, 1.0f);
}

CString CAudioTrackMediaInfo::getRMSValueAsDecibelString() const
{
    return sGetLevelAsDecibelString(mInternals->mRMSValue, 1.0f);
}

CString CAudioTrackMediaInfo::getFormatDescription(bool bitsUnit, bool sampleRateUnit, bool endianness,
                                                   bool nonInterleaved, bool offsetBinary, bool settings) const
{
    // These four parts are present whatever the flags. A new track with every flag set gives
    // "'fPCM', 32 bits, 44.100 kHz, Stereo, little-endian".
    CString description = CString(mInternals->mCodecTypeID, CString::EOSTypeForm::kQuoted) + CString(", ") +
            getBitDepthAsString(bitsUnit) + CString(", ") + getSampleRateAsString(sampleRateUnit) + CString(", ") +
            getChannelsAsString(true);
    bool eightBits = mInternals->mBitDepth == 8;
    // A sample of one byte has no byte order to report.
    if (endianness && !eightBits)
        description += CString(isBigEndian() ? ", big-endian" : ", little-endian");
    // The count test is needed because isInterleaved() is false for mono, which would otherwise be
    // described as non-interleaved.
    if (nonInterleaved && (getChannelCount() >= 2) && !isInterleaved())
        description += CString(", non-interleaved");
    if (offsetBinary && isOffsetBinary())
        description += CString(", offset binary");
    if (settings && hasValue(kCodecSettingsItemID))
        description += CString(", settings");

    return description;
}

// Rules out one mismatch after another, with special values standing for "any". The relation does
// not carry over: 16 bits fits 255 and 255 fits 24 bits, yet 16 does not fit 24. Codecs other than
// the two PCM ones are not compatible even with themselves.
bool CAudioTrackMediaInfo::isFormatCompatible(const CAudioTrackMediaInfo& other) const
{
    const CAudioTrackMediaInfoInternals& a = *mInternals;
    const CAudioTrackMediaInfoInternals& b = *other.mInternals;
    bool isPCM = (a.mCodecTypeID == kCodecFloatPCM) || (a.mCodecTypeID == kCodecIntegerPCM);
    // Testing only this track's codec for PCM is enough, since the other track's must be the same.
    if (!isPCM || (a.mCodecTypeID != b.mCodecTypeID) || !(getCodecSettings() == other.getCodecSettings()))
        return false;
    if ((a.mBitDepth != kAnyBitDepth) && (b.mBitDepth != kAnyBitDepth) && (a.mBitDepth != b.mBitDepth))
        return false;
    // One placeholder on either side is enough. The value 0 is no wildcard here: 0 against 44100
    // fails.
    if ((a.mSampleRate != b.mSampleRate) && !sIsPlaceholderRate(a.mSampleRate) && !sIsPlaceholderRate(b.mSampleRate))
        return false;

    bool anyLayout = (a.mChannels == kAnyChannels) || (b.mChannels == kAnyChannels);
    // Only the counts must agree, so 0x0106 fits 0x0206 although their speaker orders differ.
    if (!anyLayout && (sGetChannelCount(a.mChannels) != sGetChannelCount(b.mChannels)))
        return false;

    // Byte order is ignored when each side is 8 or "any". With 16 bits against "any" it still has
    // to match, because the samples may span several bytes.
    auto isByteSized = [](UInt8 bitDepth) { return (bitDepth == 8) || (bitDepth == kAnyBitDepth); };
    bool byteSized = isByteSized(a.mBitDepth) && isByteSized(b.mBitDepth);
    if (!byteSized && (a.hasFlag(kFlagBigEndian) != b.hasFlag(kFlagBigEndian)))
        return false;
    // Interleaving has a meaning only from two channels up, so mono tracks pass whatever their
    // flags say.
    if (!anyLayout && (getChannelCount() >= 2) && (other.getChannelCount() >= 2) &&
        (isInterleaved() != other.isInterleaved()))
        return false;

    // Offset binary is compared only when both depths are exactly 8; 8 against "any" passes with
    // different flags.
    bool eightBits = (a.mBitDepth == 8) && (b.mBitDepth == 8);
    return !eightBits || (a.hasFlag(kFlagOffsetBinary) == b.hasFlag(kFlagOffsetBinary));
}

UInt16 CAudioTrackMediaInfo::sGetChannelCount(UInt16 channels)
{
    // Masks every code alike, including the special ones that the member getChannelCount() returns
    // whole.
    return channels & 0xFF;
}

CString CAudioTrackMediaInfo::sGetBitDepthAsString(UInt8 bitDepth, bool withUnit)
{
    CString text = (bitDepth == 0) ? CString("unchanged") : CString(bitDepth);
    return withUnit ? text + CString(" bits") : text;
}

CString CAudioTrackMediaInfo::sGetSampleRateAsString(bool withUnit, Float32 sampleRate)
{
    // Only an exact 0 gets the text; every other value is formatted as a number.
    if (sampleRate == 0.0f)
        return CString(withUnit ? "unchanged sample rate" : "unchanged");

    // Dividing by a Float64 constant keeps the precision for the three digits: 44100 becomes
    // "44.100 kHz".
    return sFixed(sampleRate / 1000.0, 3, withUnit ? " kHz" : "");
}

CString CAudioTrackMediaInfo::sGetChannelsAsString(UInt16 channels, bool descriptive)
{
    if (descriptive && (channels == 0))
        return CString("unchanged channels");

    // 0x0106 gives "5.1" when descriptive and "6" otherwise. A code without a row, such as 0x0906,
    // falls back to its count, "6", in both cases.
    const SChannelMap* map = descriptive ? sFindChannelMap(channels) : nullptr;
    return (map != nullptr) ? CString(map->mShortText) : CString(sGetChannelCount(channels));
}

CString CAudioTrackMediaInfo::sGetChannelMapName(UInt16 channels)
{
    const SChannelMap* map = sFindChannelMap(channels);
    // The pointer difference is the row index, and the names share that order: 0x0002 is row 1,
    // "Stereo - L R". The index may be formed only when a row was found.
    return (map != nullptr) ? sChannelMapNames()[map - kChannelMaps] : CString();
}

TPtrArray<CString const*> CAudioTrackMediaInfo::sGetChannelMapNames(UInt16 channelCount, bool withUnspecified)
{
    TPtrArray<CString const*> names;
    for (UInt32 index = 0; index < kChannelMapCount; index++) {
        const SChannelMap& map = kChannelMaps[index];
        // For 3 channels this adds six names, or five without the unspecified one. For 9 channels,
        // whose only row is unspecified, the list is then empty. The entries point to shared
        // strings that the caller must not free.
        if ((sGetChannelCount(map.mCode) == channelCount) && (withUnspecified || !map.mUnspecified))
            names.add(&sChannelMapNames()[index]);
    }

    return names;
}

UInt16 CAudioTrackMediaInfo::sGetChannelMapFromName(const CString& name)
{
    const std::vector<CString>& names = sChannelMapNames();
    // The full display name has to match; a short text such as "5.1" finds nothing. The failure
    // value 0 is also the "unchanged" code, so a caller has to tell the two apart itself.
    for (UInt32 index = 0; index < kChannelMapCount; index++)
        if (names[index] == name)
            return kChannelMaps[index].mCode;

    return 0;
}

CString CAudioTrackMediaInfo::sGetLevelAsPercentString(Float32 level, Float32 reference)
{
    if (level == kUnknownLevel)
        return CString("Unknown");

    // With a reference of 1, a level of 0.5 gives "50.0%".
    return sFixed(sLevelToPercent(level, reference), 1, "%");
}

CString CAudioTrackMediaInfo::sGetLevelAsDecibelString(Float32 level, Float32 reference)
{
    if (level == kUnknownLevel)
        return CString("Unknown");
    // The logarithm of 0 is minus infinity, so silence has a fixed text. sParseLevel() looks for
    // the same characters, so both places must change together.
    if (level == 0.0f)
        return CString("-∞dB");

    // With a reference of 1, a level of 0.5 gives "-6.0dB".
    return sFixed(sLevelToDecibels(level, reference), 1, "dB");
}

Float32 CAudioTrackMediaInfo::sLevelToPercent(Float32 level, Float32 reference)
{
    // The reference is the level that counts as 100 percent and must not be 0: 0.25 against 0.5
    // gives 50.
    return level / reference * 100.0f;
}

Float32 CAudioTrackMediaInfo::sLevelToDecibels(Float32 level, Float32 reference)
{
    // The factor is 20 because levels are amplitudes, not powers: half the reference is about
    // -6.02 dB. A negative ratio gives NaN, so callers sort out the unknown level first.
    return 20.0f * std::log10(level / reference);
}

Float32 CAudioTrackMediaInfo::sDecibelsToLevel(Float32 decibels, Float32 reference)
{
    // Inverse of sLevelToDecibels(): -20 gives a tenth of the reference, and 0 gives the reference
    // itself.
    return std::pow(10.0f, decibels / 20.0f) * reference;
}

Float32 CAudioTrackMediaInfo::sPercentToLevel(Float32 percent, Float32 reference)
{
    return reference * (percent / 100.0f);
}

Float32 CAudioTrackMediaInfo::sParseLevel(const CString& text, Float32 reference)
{
    // The upper-case copy serves only the searches; the number is read from the original text. The
    // tests run from special to general, and a text with no mark at all counts as decibels, so
    // "-20" gives 0.1 for a reference of 1.
    CString upper = text.uppercased();
    if (upper.contains(CString("UNKNOWN")))
        return kUnknownLevel;
    if (upper.contains(CString("%")))
        return sPercentToLevel(text.getFloat32(), reference);
    // The decibel text of silence has no number to read.
    if (upper.contains(CString("-∞")))
        return 0.0f;

    return sDecibelsToLevel(text.getFloat32(), reference);
}

UInt8 CAudioTrackMediaInfo::sParseBitDepth(const CString& text)
{
    return text.getUInt8();
}

Float32 CAudioTrackMediaInfo::sParseSampleRate(const CString& text)
{
    Float64 number = text.getFloat64();
    // Both "44.1 kHz" and "44100" give 44100. Text from sGetSampleRateAsString() must therefore
    // carry its unit to be read back, as a bare "44.100" stays 44.1.
    return (Float32) (text.uppercased().contains(CString("KHZ")) ? number * 1000.0 : number);
}

UInt16 CAudioTrackMediaInfo::sParseChannels(const CString& text)
{
    struct SForm {
        const char* mText;
        UInt16 mChannelCount;
    };
    // The dotted forms come before the plain digits, so "5.1" is 6 channels, not 5.
    static const SForm kForms[] = {
            {"MONO", 1}, {"STEREO", 2}, {"1.1", 2}, {"2.1", 3}, {"3.1", 4},
            {"4.1", 5}, {"5.1", 6}, {"6.1", 7}, {"7.1", 8},
    };
    CString upper = text.uppercased();
    // The search is for a part of the text, so a full name such as "5.1 - L R C LFE Ls Rs" works
    // too and gives 6. The result is only a count: the speaker arrangement is not kept, and 6 used
    // as a code means the unspecified order.
    for (const SForm& form : kForms)
        if (upper.contains(CString(form.mText)))
            return form.mChannelCount;

    // A lone digit reads as itself, like every other count.
    return text.getUInt16();
}

Float32 CAudioTrackMediaInfo::sResolveSampleRate(Float32 setting, Float32 sourceRate)
{
    // The arithmetic runs in Float64, so rounding to Float32 happens once, at the end.
    Float64 rate = sourceRate;
    if (setting == 0.0f)
        return sourceRate;
    // Slows the rate by the pull factor: 48000 becomes about 46080. Code -3 is the opposite step,
    // giving about 50000.
    if (setting == -1.0f)
        return (Float32) (rate * 1000.0 / kPullFactor);
    // 48000 becomes about 47952.05; code -4 goes the other way and gives 48048.
    if (setting == -2.0f)
        return (Float32) (rate * 1000.0 / 1001.0);
    if (setting == -3.0f)
        return (Float32) (rate * kPullFactor / 1000.0);
    if (setting == -4.0f)
        return (Float32) (rate * 1001.0 / 1000.0);

    // Ordinary rates end up here, and so do other special values such as -10, which callers get
    // back unresolved.
    return setting;
}
