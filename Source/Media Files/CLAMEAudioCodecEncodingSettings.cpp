/*
 * Translates the MP3 encoder's settings between a record and a versioned byte blob, and adjusts
 * them to what MP3 can carry. Byte 0 of a blob picks the layout to read; writing uses layout 4, so
 * an older blob that is read and written again moves up to it. sInitLAMEAudioCodecEncodingSettings
 * fills in the format choices and hooks up sMakeLegalLAMEFormat, which takes the blob from a
 * track, corrects its rates and stores it back.
 */
#include "CLAMEAudioCodecEncodingSettings.h"

#include "ByteLayout.h"
#include "CAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMediaInfoBitrateInfo.h"
#include "MediaFormatSettingsUI.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UInt8 kLayoutVersion = 4;
constexpr UInt32 kLayoutSize = 24;

bool sIsFullRate(Float32 sampleRate)
{
    return (sampleRate == 32000.0f) || (sampleRate == 44100.0f) || (sampleRate == 48000.0f);
}

Float32 sSnapSampleRate(Float32 sampleRate)
{
    // The rates run from high to low, so the first one not above the input wins: 96000 gives 48000
    // and 44099 gives 32000. Input under 11025, even under 8000, ends at 8000.
    static const Float32 kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025};
    for (Float32 rate : kRates)
        if (sampleRate >= rate)
            return rate;
    return 8000;
}

}

void sGetLAMEAudioCodecEncodingSettings(CLAMEAudioCodecEncodingSettings& settings, const CData& data)
{
    // The defaults go in first and the fields are gathered in a second record, so an early return
    // leaves the defaults and not a half-read mixture. Bytes beyond the layout's size are ignored.
    settings = CLAMEAudioCodecEncodingSettings();
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 size = data.getSize();
    if (size == 0)
        return;

    CLAMEAudioCodecEncodingSettings read;
    switch (bytes[0]) {
        case 1:
            if (size < 12)
                return;
            // This layout has no bit-rate limits and no flag but strict ISO. The other fields keep
            // their defaults, so mAllowSampleRateAdjustment stays true.
            read.mStrictISO = bytes[1] == 1;
            read.mMethod = bytes[2];
            read.mStereoMode = bytes[3];
            read.mBitRate = Host::getBigEndian32(bytes + 4);
            read.mQuality = bytes[8];
            break;
        case 2:
            if (size < 24)
                return;
            // Here the quality follows the bit rates, at byte 20. Bytes 5 to 7 and 21 to 23 are
            // not read.
            read.mStrictISO = bytes[1] == 1;
            read.mMinimumBitRateStrictlyEnforced = bytes[2] == 1;
            read.mMethod = bytes[3];
            read.mStereoMode = bytes[4];
            read.mBitRate = Host::getBigEndian32(bytes + 8);
            read.mMinimumBitRate = Host::getBigEndian32(bytes + 12);
            read.mMaximumBitRate = Host::getBigEndian32(bytes + 16);
            read.mQuality = bytes[20];
            break;
        case 3:
            // Layout 3 is shorter than layout 2, 20 bytes against 24, so the size has to be
            // checked for each layout separately.
            if (size < 20)
                return;
            read.mAllowSampleRateAdjustment = bytes[1] == 1;
            read.mMinimumBitRateStrictlyEnforced = bytes[2] == 1;
            read.mStrictISO = bytes[3] == 1;
            read.mMethod = bytes[4];
            read.mStereoMode = bytes[5];
            read.mQuality = bytes[6];
            read.mBitRate = Host::getBigEndian32(bytes + 8);
            read.mMinimumBitRate = Host::getBigEndian32(bytes + 12);
            read.mMaximumBitRate = Host::getBigEndian32(bytes + 16);
            break;
        case kLayoutVersion:
            if (size < kLayoutSize)
                return;
            // A flag counts as set only if its byte is exactly 1. The bit rates are big-endian: 00
            // 00 01 40 from byte 12 reads as 320 kbit/s.
            read.mAllowSampleRateAdjustment = bytes[1] == 1;
            read.mMinimumBitRateStrictlyEnforced = bytes[2] == 1;
            read.mCopyrighted = bytes[3] == 1;
            read.mOriginal = bytes[4] == 1;
            read.mStrictISO = bytes[5] == 1;
            read.mMethod = bytes[6];
            read.mStereoMode = bytes[7];
            read.mQuality = bytes[8];
            read.mBitRate = Host::getBigEndian32(bytes + 12);
            read.mMinimumBitRate = Host::getBigEndian32(bytes + 16);
            read.mMaximumBitRate = Host::getBigEndian32(bytes + 20);
            break;
        default: return;
    }
    settings = read;
}

CData sMakeLAMEAudioCodecSettingsData(const CLAMEAudioCodecEncodingSettings& settings)
{
    // The nine values fill bytes 0 to 8 in the order in which layout 4 is read. The initializer
    // leaves bytes 9 to 11 zero, ahead of the bit rates at 12, 16 and 20. A field moved here must
    // move in the reader too.
    UInt8 bytes[kLayoutSize] = {kLayoutVersion,
                                settings.mAllowSampleRateAdjustment,
                                settings.mMinimumBitRateStrictlyEnforced,
                                settings.mCopyrighted,
                                settings.mOriginal,
                                settings.mStrictISO,
                                (UInt8) settings.mMethod,
                                (UInt8) settings.mStereoMode,
                                settings.mQuality};
    Host::putBigEndian32(bytes + 12, settings.mBitRate);
    Host::putBigEndian32(bytes + 16, settings.mMinimumBitRate);
    Host::putBigEndian32(bytes + 20, settings.mMaximumBitRate);
    return CData(bytes, kLayoutSize);
}

TPtrArray<CMediaInfoBitrateInfo*>& sGetLAMEBitrateInfos(TPtrArray<CMediaInfoBitrateInfo*>& infos,
                                                        const CAudioTrackMediaInfo& info)
{
    static const std::vector<UInt32> kUnchanged = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192,
                                                   224, 256, 320};
    static const std::vector<UInt32> kFullRate = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const std::vector<UInt32> kLowRate = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    Float32 sampleRate = info.getSampleRate(false);
    // A sample rate of 0 means that the rate is left unchanged, so the list then holds the values
    // of both groups.
    const std::vector<UInt32>& rates = (sampleRate == 0.0f) ? kUnchanged : sIsFullRate(sampleRate) ? kFullRate
                                                                                                   : kLowRate;
    // The entries are in bits per second, so 128000 is looked up as 128. They are appended in the
    // order of the shared list, and what infos held before stays.
    for (CMediaInfoBitrateInfo* entry : CMediaInfoBitrateInfo::sGetConstantBitRateInfos())
        if (std::find(rates.begin(), rates.end(), entry->mBitRate / 1000) != rates.end())
            infos.add(entry);
    return infos;
}

void sInitLAMEAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    settings->mSettingsProc = sLAMEAudioCodecSettingsProc;
    settings->mAllowsUnchangedSampleRate = true;
    settings->mAllowsOtherSampleRate = false;
    settings->mAllowsPullUpPullDownSampleRates = false;
    settings->mAllowsHighSampleRates = false;
    settings->mAllowsUnchangedBits = false;
    settings->mAllowsUnchangedChannels = true;
    for (Float32 sampleRate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
        CAudioCodec::addSampleRate(*settings, sampleRate);
    CAudioCodec::addBits(*settings, 32, CString("n/a"));
    CAudioCodec::addMonoStereoChannelMaps(*settings);
    settings->mMakeLegalProc = sMakeLegalLAMEFormat;
}

void sMakeLegalLAMEFormat(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info)
{
    // The encoder takes one or two channels: more are mixed down to stereo on the way.
    if (info.getChannelCount() > 2)
        info.setChannels(2);
    CLAMEAudioCodecEncodingSettings record;
    sGetLAMEAudioCodecEncodingSettings(record, info.getCodecSettings());
    // With the rate left unchanged there is nothing to check the bit rates against, so the stored
    // settings stay as they are. The cut to two channels has already been made by then.
    if (info.getSampleRate(false) == 0.0f)
        return;

    Float32 sampleRate = sSnapSampleRate(info.getSampleRate(false));
    info.setSampleRate(sampleRate);
    // Below 32000 Hz the limit is 160 kbit/s, so 320 becomes 160 while 144 stays. From 32000 Hz up
    // the lowest value is 32, so 24 becomes 32, and 144, which MP3 lacks at these rates, turns
    // into from144.
    auto legal = [&](UInt32 bitRate, UInt32 from144) -> UInt32 {
        if (!sIsFullRate(sampleRate))
            return std::min<UInt32>(bitRate, 160);
        return (bitRate < 32) ? 32 : (bitRate == 144) ? from144 : bitRate;
    };
    // 144 goes up to 160 for the rate and the maximum but down to 128 for the minimum, so the
    // correction does not narrow the range. A limit of 0 means none and must not be lifted to 32.
    record.mBitRate = legal(record.mBitRate, 160);
    if (record.mMinimumBitRate != 0)
        record.mMinimumBitRate = legal(record.mMinimumBitRate, 128);
    if (record.mMaximumBitRate != 0)
        record.mMaximumBitRate = legal(record.mMaximumBitRate, 160);
    info.setCodecSettings(sMakeLAMEAudioCodecSettingsData(record));
}
