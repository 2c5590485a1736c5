/*
 * Holds the choices an encoder offers, as sorted lists of bit depths, channel maps and sample
 * rates with their display names, and checks or repairs a track format against them. Values enter
 * through the add functions, which sort but do not remove duplicates, and are found again by index
 * or by name. isLegal and makeLegal go through procedures stored in the settings, which start as
 * the defaults defined here. The initialisers at the end pick a fixed menu by codec ID, so the ID
 * must be set before they run.
 */
#include "CAudioCodecEncodingSettings.h"

#include "CAudioCodec.h"
#include "CAudioTrackMediaInfo.h"

namespace {

// Results for a name without an entry. They are ordinary values of their types, so a caller has to
// compare with them before using a result.
constexpr UInt8 kMissingBits = 253;
constexpr UInt16 kMissingChannelMap = 0xFFFD;
constexpr Float32 kMissingSampleRate = -40.0f;
constexpr Float32 kHighestStandardRate = 65536.0f;
constexpr Float32 kStandardRateCap = 48000.0f;

// One menu entry: a value and the text shown for it.
template <typename Value> struct TEncodingSettingsInfo {
    Value mValue;
    CString mName;
};

// The entries of one menu in ascending order; an entry goes behind the entries it does not sort before, so
// equal entries keep the order in which they came.
template <typename Value, bool (*SortsBefore)(Value, Value)> class TEncodingSettingsInfos {
public:
    // Walks past the entries that the value does not sort before. Adding 24 to 8, 16 and 32 stops
    // at index 2, in front of 32. A value already present is added again.
    void add(Value value, const CString& name)
    {
        UInt32 index = 0;
        while ((index < mInfos.getCount()) && !SortsBefore(value, mInfos[index]->mValue))
            index++;
        mInfos.insertAtIndex(new TEncodingSettingsInfo<Value>{value, name}, index);
    }

    UInt32 getCount() const { return mInfos.getCount(); }
    bool isEmpty() const { return mInfos.isEmpty(); }
    // The first and last entries are the lowest and highest values because add keeps the order;
    // the list must not be empty.
    Value getFirst() const { return mInfos[0]->mValue; }
    Value getLast() const { return mInfos.getLast()->mValue; }
    // Compares exactly, for sample rates too: 44100 matches its entry, 44099.5 does not.
    bool contains(Value value) const
    {
        for (const TEncodingSettingsInfo<Value>* info : mInfos)
            if (info->mValue == value)
                return true;

        return false;
    }

    Value getAt(UInt32 index, CString* name) const
    {
        const TEncodingSettingsInfo<Value>& info = *mInfos[index];
        if (name != nullptr)
            *name = info.mName;

        return info.mValue;
    }

    // The first match wins, so when several entries share a name the lowest in sort order is
    // returned.
    Value getForName(const CString& name, Value missing) const
    {
        for (const TEncodingSettingsInfo<Value>* info : mInfos)
            if (info->mName == name)
                return info->mValue;

        return missing;
    }

private:
    TPtrArray<TEncodingSettingsInfo<Value>*> mInfos{true};
};

template <typename Value> bool sIsLess(Value value1, Value value2)
{
    return value1 < value2;
}

// Channel count (the low byte) first, then the arrangement (the high byte).
bool sChannelMapSortsBefore(UInt16 channelMap1, UInt16 channelMap2)
{
    // Swaps the two bytes so that a plain comparison puts the channel count first. 0x0102 gives
    // the key 0x0201 and 0x0003 gives 0x0300, so the two-channel map comes first although its
    // number is larger.
    auto key = [](UInt16 channelMap) { return ((channelMap & 0xFF) << 8) | (channelMap >> 8); };
    return key(channelMap1) < key(channelMap2);
}

}

struct CAudioCodecEncodingSettingsInternals {
    TEncodingSettingsInfos<UInt8, sIsLess<UInt8>> mBits;
    TEncodingSettingsInfos<UInt16, sChannelMapSortsBefore> mChannelMaps;
    TEncodingSettingsInfos<Float32, sIsLess<Float32>> mSampleRates;
};

// New settings allow none of the optional choices and have empty lists, so the default check
// accepts no format until entries are added.
CAudioCodecEncodingSettings::CAudioCodecEncodingSettings() :
    mCodecID(0),
    mSettingsProc(nullptr),
    mAllowsUnchangedSampleRate(false),
    mAllowsOtherSampleRate(false),
    mAllowsPullUpPullDownSampleRates(false),
    mAllowsHighSampleRates(false),
    mAllowsUnchangedBits(false),
    mAllowsUnchangedChannels(false),
    mIsLegalProc(CAudioCodec::sDefaultIsLegal),
    mMakeLegalProc(CAudioCodec::sDefaultMakeLegal),
    mInternals(new CAudioCodecEncodingSettingsInternals)
{
}

CAudioCodecEncodingSettings::~CAudioCodecEncodingSettings()
{
    delete mInternals;
}

// MARK: Lists

void CAudioCodec::addBits(CAudioCodecEncodingSettings& settings, UInt8 bits, const TOptional<CString>& name)
{
    settings.mInternals->mBits.add(bits, name.hasValue() ? *name : CString(bits));
}

void CAudioCodec::addStandardBits(CAudioCodecEncodingSettings& settings)
{
    for (UInt8 bits : {8, 16, 24, 32})
        addBits(settings, bits);
}

void CAudioCodec::addChannelMap(CAudioCodecEncodingSettings& settings, UInt16 channelMap,
                                const TOptional<CString>& name)
{
    settings.mInternals->mChannelMaps.add(channelMap,
                                          name.hasValue() ? *name : CAudioTrackMediaInfo::sGetChannelMapName(channelMap));
}

void CAudioCodec::addMonoStereoChannelMaps(CAudioCodecEncodingSettings& settings)
{
    // In these plain numbers the high byte is 0, so the value is simply the channel count.
    addChannelMap(settings, 1);
    addChannelMap(settings, 2);
}

void CAudioCodec::addMultichannelChannelMaps(CAudioCodecEncodingSettings& settings)
{
    for (UInt16 channelMap = 3; channelMap <= 10; channelMap++)
        addChannelMap(settings, channelMap);
}

void CAudioCodec::addSampleRate(CAudioCodecEncodingSettings& settings, Float32 sampleRate,
                                const TOptional<CString>& name)
{
    // Three decimals keep rates such as 11025 Hz exact in the menu: "11.025 kHz", and "44.100 kHz"
    // for 44100.
    settings.mInternals->mSampleRates.add(sampleRate,
                                          name.hasValue() ? *name : CString::make("%.3f kHz", sampleRate / 1000.0));
}

void CAudioCodec::addStandardSampleRates(CAudioCodecEncodingSettings& settings, bool high)
{
    for (Float32 sampleRate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 24000.0f, 32000.0f, 44100.0f, 48000.0f})
        addSampleRate(settings, sampleRate);
    if (high)
        for (Float32 sampleRate : {88200.0f, 96000.0f, 176400.0f, 192000.0f})
            addSampleRate(settings, sampleRate);
}

// Meant for settings whose lists are still empty: the flags are overwritten, but the values are
// added to what is there, so a second call would show each choice twice.
void CAudioCodec::addAllPCMChoices(CAudioCodecEncodingSettings& settings)
{
    settings.mAllowsUnchangedSampleRate = true;
    settings.mAllowsOtherSampleRate = true;
    settings.mAllowsPullUpPullDownSampleRates = true;
    settings.mAllowsHighSampleRates = true;
    settings.mAllowsUnchangedBits = true;
    settings.mAllowsUnchangedChannels = true;
    addStandardSampleRates(settings, true);
    addStandardBits(settings);
    addMonoStereoChannelMaps(settings);
    addMultichannelChannelMaps(settings);
}

UInt32 CAudioCodec::getBitsCount(const CAudioCodecEncodingSettings& settings)
{
    return settings.mInternals->mBits.getCount();
}

UInt32 CAudioCodec::getChannelMapCount(const CAudioCodecEncodingSettings& settings)
{
    return settings.mInternals->mChannelMaps.getCount();
}

UInt32 CAudioCodec::getSampleRateCount(const CAudioCodecEncodingSettings& settings)
{
    return settings.mInternals->mSampleRates.getCount();
}

UInt8 CAudioCodec::getBitsAtIndex(const CAudioCodecEncodingSettings& settings, UInt32 index, CString* name)
{
    // getAt does not check the index itself, so the check has to come before it.
    AssertFailIf(index >= getBitsCount(settings));

    return settings.mInternals->mBits.getAt(index, name);
}

UInt16 CAudioCodec::getChannelMapAtIndex(const CAudioCodecEncodingSettings& settings, UInt32 index, CString* name)
{
    AssertFailIf(index >= getChannelMapCount(settings));

    return settings.mInternals->mChannelMaps.getAt(index, name);
}

Float32 CAudioCodec::getSampleRateAtIndex(const CAudioCodecEncodingSettings& settings, UInt32 index, CString* name)
{
    AssertFailIf(index >= getSampleRateCount(settings));

    return settings.mInternals->mSampleRates.getAt(index, name);
}

UInt8 CAudioCodec::getBitsForName(const CAudioCodecEncodingSettings& settings, const CString& name)
{
    return settings.mInternals->mBits.getForName(name, kMissingBits);
}

UInt16 CAudioCodec::getChannelMapForName(const CAudioCodecEncodingSettings& settings, const CString& name)
{
    return settings.mInternals->mChannelMaps.getForName(name, kMissingChannelMap);
}

Float32 CAudioCodec::getSampleRateForName(const CAudioCodecEncodingSettings& settings, const CString& name)
{
    return settings.mInternals->mSampleRates.getForName(name, kMissingSampleRate);
}

// MARK: Legality

bool CAudioCodec::isLegal(const CAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& info)
{
    // The procedure is a field, so a codec can put its own rules in place of the default without
    // callers noticing.
    AssertNotNil(settings.mIsLegalProc);

    return settings.mIsLegalProc(settings, info);
}

void CAudioCodec::makeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info)
{
    AssertNotNil(settings.mMakeLegalProc);

    settings.mMakeLegalProc(settings, info);
}

// Looks at bit depth and sample rate alone; the channels and the allow flags play no part. A depth
// or rate of 0, meaning unchanged, therefore passes only if 0 is an entry of its list.
bool CAudioCodec::sDefaultIsLegal(const CAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& info)
{
    return settings.mInternals->mBits.contains(info.getBitDepth()) &&
            settings.mInternals->mSampleRates.contains(info.getSampleRate(false));
}

void CAudioCodec::sDefaultMakeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info)
{
    const auto& bits = settings.mInternals->mBits;
    // A depth of 0 is kept as unchanged, and the empty test guards getFirst and getLast. With
    // entries 16, 24 and 32, a depth of 8 becomes 16 and 64 becomes 32, while 20 lies between the
    // ends and stays.
    if ((info.getBitDepth() != 0) && !bits.isEmpty()) {
        if (info.getBitDepth() < bits.getFirst())
            info.setBitDepth(bits.getFirst());
        else if (info.getBitDepth() > bits.getLast())
            info.setBitDepth(bits.getLast());
    }

    // Unchanged (0) and the relative codes -1 to -4 stay, as do all rates when extended ones are allowed.
    Float32 sampleRate = info.getSampleRate(false);
    // The limit and the replacement differ on purpose of range: 64000 Hz is below 65536 and stays,
    // 88200 Hz becomes 48000. The codes of 0 and below can never exceed the limit.
    if (!settings.mAllowsHighSampleRates && (sampleRate > kHighestStandardRate))
        info.setSampleRate(kStandardRateCap);
}

// MARK: Initialisers

namespace {

enum : UInt8 {
    kUnchangedSampleRate = 1,
    kOtherSampleRates = 2,
    kPullUpPullDownSampleRates = 4,
    kExtendedSampleRates = 8,
    kUnchangedBits = 16,
    kUnchangedChannels = 32,

    // Covers the sample rate flags alone; unchanged bits and channels are added menu by menu.
    kAllRateFlags = kUnchangedSampleRate | kOtherSampleRates | kPullUpPullDownSampleRates | kExtendedSampleRates,
};

// A fixed menu: the flags, the standard rates (with the high ones or not), the bits with their shared name
// (none: each its number), and channel maps 1 to 10.
struct SFixedMenu {
    UInt32 mCodecID;
    UInt8 mFlags;
    bool mHighSampleRates;
    UInt8 mBits[3];
    // How many places of mBits are in use. The initialiser {16} fills the other two with 0, and
    // the count keeps those zeros out of the menu.
    UInt8 mBitsCount;
    const char* mBitsName;
};

constexpr SFixedMenu kIMA4Menu{'ima4', kAllRateFlags | kUnchangedChannels, true, {16}, 1, nullptr};
// Without the extended flag and the high rates, the list ends at 48000 Hz and the default repair
// caps rates above 65536 Hz.
constexpr SFixedMenu kWAVEIMAADPCMMenu{0x6D730011,
                                       kUnchangedSampleRate | kOtherSampleRates | kPullUpPullDownSampleRates |
                                               kUnchangedChannels,
                                       false, {16}, 1, nullptr};
constexpr SFixedMenu kAppleLosslessMenu{'alac', kAllRateFlags | kUnchangedBits | kUnchangedChannels, true,
                                        {16, 24, 32}, 3, nullptr};
// The entry's value is 16 but its text is "8", so getBitsForName returns 16 for "8", and the
// legality check expects a depth of 16.
constexpr SFixedMenu kALawMenu{'alaw', kAllRateFlags | kUnchangedChannels, true, {16}, 1, "8"};
constexpr SFixedMenu kMuLawMenu{'ulaw', kAllRateFlags | kUnchangedChannels, true, {16}, 1, "8"};

// Fills the settings from the first menu of their codec ID; settings of another ID stay as they are.
void sFillFromMenus(CAudioCodecEncodingSettings& settings, std::initializer_list<SFixedMenu> menus)
{
    for (const SFixedMenu& menu : menus) {
        // The constructor leaves the ID at 0, which none of the menus uses, so settings without an
        // ID pass through unfilled.
        if (menu.mCodecID != settings.mCodecID)
            continue;

        settings.mAllowsUnchangedSampleRate = (menu.mFlags & kUnchangedSampleRate) != 0;
        settings.mAllowsOtherSampleRate = (menu.mFlags & kOtherSampleRates) != 0;
        settings.mAllowsPullUpPullDownSampleRates = (menu.mFlags & kPullUpPullDownSampleRates) != 0;
        settings.mAllowsHighSampleRates = (menu.mFlags & kExtendedSampleRates) != 0;
        settings.mAllowsUnchangedBits = (menu.mFlags & kUnchangedBits) != 0;
        settings.mAllowsUnchangedChannels = (menu.mFlags & kUnchangedChannels) != 0;
        // From here on entries are added to the lists, whereas the flags above are replaced.
        // Filling the same settings twice would double the lists.
        CAudioCodec::addStandardSampleRates(settings, menu.mHighSampleRates);
        for (UInt8 index = 0; index < menu.mBitsCount; index++)
            CAudioCodec::addBits(settings, menu.mBits[index],
                                 (menu.mBitsName != nullptr) ? TOptional<CString>(CString(menu.mBitsName))
                                                              : TOptional<CString>());
        CAudioCodec::addMonoStereoChannelMaps(settings);
        CAudioCodec::addMultichannelChannelMaps(settings);
        return;
    }
}

}

// With the lists empty, the default check refuses all formats and the default repair leaves the
// bit depth alone.
void sInitializePCMEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    // The settings stay as made: each file type that writes PCM adds its own lists.
}

void sInitializeIMAADPCMEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    // Two codec IDs share this initialiser; the ID in the settings decides which menu applies, and
    // with it whether high rates are offered.
    sFillFromMenus(*settings, {kIMA4Menu, kWAVEIMAADPCMMenu});
}

void sInitializeAppleLosslessEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    sFillFromMenus(*settings, {kAppleLosslessMenu});
}

void sInitializeALawMuLawEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    sFillFromMenus(*settings, {kALawMenu, kMuLawMenu});
}
