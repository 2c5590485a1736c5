/*
 * Turns AAC settings records into blobs and back, fills the encoders' format menus, and builds the
 * list of bit rates a settings window can offer. The Low Delay functions run the same code as the
 * Low Complexity ones and differ in the table rows, sample rates and channel maps they pick. The
 * init function installs the settings procedure, which in turn hands the reader, the writer and
 * the window call to MediaFormatSettingsUI. The bit-rate lists hold pointers to shared entries
 * looked up by rate, behind a static "Recommended" entry.
 */
#include "CAACAudioCodecEncodingSettings.h"

#include "ByteLayout.h"
#include "CAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMediaInfoBitrateInfo.h"
#include "MediaFormatSettingsUI.h"

namespace {

// The layout written today: byte 0 is the version, 2, bytes 1 to 3 are zero, and mode, bit rate
// and quality follow as 32-bit numbers at offsets 4, 8 and 12.
constexpr UInt32 kBlobSize = 16;
// A version 1 blob counts only from 20 bytes up, though the last field read from it ends at byte
// 16.
constexpr UInt32 kVersion1Size = 20;

// One row of a bit-rate table: modes 0 and 1 (constant) or 2 (ranges), the sample rates it serves (none: every
// rate the rows before it do not name), the choices in kbps.
struct SBitRateRow {
    bool mRanges;
    std::initializer_list<UInt32> mSampleRates;
    std::initializer_list<UInt32> mKbps;
};

// Order matters: the search stops at the first row that serves the rate, so a row without rates
// has to come after the others of its kind.
const SBitRateRow kLCRows[] = {
        {false, {}, {64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256, 288, 320}},
        {true, {8000}, {16, 20, 24, 28, 32, 40, 48}},
        {true, {11025}, {16, 20, 24, 28, 32, 40, 48, 56, 64}},
        {true, {12000}, {24, 28, 32, 40, 48, 56, 64}},
        {true, {16000}, {24, 28, 32, 40, 48, 56, 64, 72, 80, 96}},
        {true, {22050, 24000}, {32, 40, 48, 56, 64, 72, 80, 96, 112, 128}},
        {true, {32000}, {48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192}},
        {true, {}, {64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256, 288, 320}},
};

// Low Delay narrows the constant rates by sample rate too, so both kinds have four rows here.
const SBitRateRow kLDRows[] = {
        {false, {16000}, {24, 32, 48, 64, 80, 96}},
        {false, {22050, 24000}, {32, 48, 64, 80, 96, 112, 128, 144}},
        {false, {32000}, {48, 64, 80, 96, 112, 128, 144, 160, 192}},
        {false, {}, {64, 80, 96, 112, 128, 144, 160, 192, 224, 320}},
        {true, {16000}, {24, 32, 48, 64, 80, 96}},
        {true, {22050, 24000}, {32, 48, 64, 80, 96, 112, 128, 144}},
        {true, {32000}, {48, 64, 80, 96, 112, 128, 144, 160, 192}},
        {true, {}, {64, 80, 96, 112, 128, 144, 160, 192, 224, 320}},
};

void sReadSettings(CAACLCAudioCodecEncodingSettings& settings, const CData& data)
{
    // Starting from the defaults keeps a reused record from holding old values when neither layout
    // matches.
    settings = CAACLCAudioCodecEncodingSettings();
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 size = data.getSize();
    // The size is tested first, so that byte 0 is not read from an empty blob.
    if ((size >= kBlobSize) && (bytes[0] == 2)) {
        settings.mBitRateControlMode = (SInt32) Host::getBigEndian32(bytes + 4);
        settings.mBitRate = (SInt32) Host::getBigEndian32(bytes + 8);
        settings.mQuality = Host::getBigEndian32(bytes + 12);
    } else if ((size >= kVersion1Size) && (bytes[0] == 1)) {
        // The first layout kept the quality before the bit rate.
        settings.mBitRateControlMode = (SInt32) Host::getBigEndian32(bytes + 4);
        settings.mQuality = Host::getBigEndian32(bytes + 8);
        settings.mBitRate = (SInt32) Host::getBigEndian32(bytes + 12);
    }
}

CData sWriteSettings(const CAACLCAudioCodecEncodingSettings& settings)
{
    // The initializer also zeroes the other 15 bytes. The default record (3, -1, 127) comes out as
    // 02 00 00 00, 00 00 00 03, FF FF FF FF, 00 00 00 7F.
    UInt8 bytes[kBlobSize] = {2};
    Host::putBigEndian32(bytes + 4, (UInt32) settings.mBitRateControlMode);
    Host::putBigEndian32(bytes + 8, (UInt32) settings.mBitRate);
    Host::putBigEndian32(bytes + 12, settings.mQuality);
    return CData(bytes, kBlobSize);
}

const CMediaInfoBitrateInfo* sFindEntry(const TPtrArray<CMediaInfoBitrateInfo*>& entries, UInt32 bitRate)
{
    for (const CMediaInfoBitrateInfo* entry : entries)
        if (entry->mBitRate == bitRate)
            return entry;

    return nullptr;
}

// Appends to infos without clearing it. For a Low Complexity track at 44100 in mode 2, the
// constant row is skipped, no row names 44100, and the last row serves it: "Recommended" plus 13
// ranges from 64 to 320 kbps.
template <size_t Count>
TPtrArray<CMediaInfoBitrateInfo*>& sGetBitrateInfos(TPtrArray<CMediaInfoBitrateInfo*>& infos, Float32 sampleRate,
                                                    UInt32 mode, const SBitRateRow (&rows)[Count],
                                                    CMediaInfoBitrateInfo& recommended)
{
    if (mode > 3)
        return infos;

    infos.add(&recommended);
    // Mode 3 has no rate to choose, so "Recommended" stands alone.
    if (mode == 3)
        return infos;

    bool ranges = mode == 2;
    for (const SBitRateRow& row : rows) {
        if (row.mRanges != ranges)
            continue;
        bool serves = row.mSampleRates.size() == 0;
        // An exact comparison works because the table's rates are whole numbers that Float32 holds
        // exactly.
        for (UInt32 rate : row.mSampleRates)
            serves = serves || (sampleRate == (Float32) rate);
        if (!serves)
            continue;

        const auto& entries = ranges ? CMediaInfoBitrateInfo::sGetBitRateRangeInfos()
                                     : CMediaInfoBitrateInfo::sGetConstantBitRateInfos();
        // The tables are in kbps and the entries in bits per second, so 64 looks for 64000. A rate
        // added to a table also needs an entry in the shared list of its kind, as a miss yields a
        // null pointer.
        for (UInt32 kbps : row.mKbps)
            infos.add(const_cast<CMediaInfoBitrateInfo*>(sFindEntry(entries, kbps * 1000)));
        break;
    }
    return infos;
}

}

void sInitAACAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings)
{
    bool lowDelay = settings->mCodecID == 'aacl';
    // Settings of any other codec are left exactly as they came.
    if (!lowDelay && (settings->mCodecID != 'mp4a'))
        return;

    settings->mSettingsProc = sAACAudioCodecSettingsProc;
    settings->mAllowsUnchangedSampleRate = true;
    settings->mAllowsOtherSampleRate = false;
    settings->mAllowsPullUpPullDownSampleRates = false;
    settings->mAllowsHighSampleRates = false;
    settings->mAllowsUnchangedBits = false;
    settings->mAllowsUnchangedChannels = true;
    CAudioCodec::addBits(*settings, 16, CString("n/a"));
    std::initializer_list<Float32> lowComplexityRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    // The Low Complexity rates without the three below 16000.
    std::initializer_list<Float32> lowDelayRates = {16000, 22050, 24000, 32000, 44100, 48000};
    for (Float32 sampleRate : lowDelay ? lowDelayRates : lowComplexityRates)
        CAudioCodec::addSampleRate(*settings, sampleRate);
    std::initializer_list<UInt16> lowComplexityMaps = {0x0001, 0x0002, 0x0303, 0x0504, 0x0704, 0x0805,
                                                       0x0406, 0x0606, 0x0207, 0x0507, 0x0208, 0x0708};
    // Each of these four maps is in the Low Complexity list as well.
    std::initializer_list<UInt16> lowDelayMaps = {0x0001, 0x0002, 0x0406, 0x0208};
    for (UInt16 channelMap : lowDelay ? lowDelayMaps : lowComplexityMaps)
        CAudioCodec::addChannelMap(*settings, channelMap);
}

void sGetAACLCAudioCodecEncodingSettings(CAACLCAudioCodecEncodingSettings& settings, const CData& data)
{
    sReadSettings(settings, data);
}

void sGetAACLDAudioCodecEncodingSettings(CAACLDAudioCodecEncodingSettings& settings, const CData& data)
{
    // The Low Delay record adds no fields, so filling its base part fills all of it.
    sReadSettings(settings, data);
}

CData sMakeAACLCAudioCodecSettingsData(const CAACLCAudioCodecEncodingSettings& settings)
{
    return sWriteSettings(settings);
}

CData sMakeAACLDAudioCodecSettingsData(const CAACLDAudioCodecEncodingSettings& settings)
{
    return sWriteSettings(settings);
}

TPtrArray<CMediaInfoBitrateInfo*>& sGetAACLCBitrateInfos(TPtrArray<CMediaInfoBitrateInfo*>& infos,
                                                         const CAudioTrackMediaInfo& info, UInt32 bitRateControlMode)
{
    // Static because the array stores this entry's address and outlives the call. 0xFFFFFFFF has
    // the same bits as the record's -1, so choosing it stores "Recommended".
    static CMediaInfoBitrateInfo sRecommended(0xFFFFFFFF, CString("Recommended"));
    return sGetBitrateInfos(infos, info.getSampleRate(false), bitRateControlMode, kLCRows, sRecommended);
}

TPtrArray<CMediaInfoBitrateInfo*>& sGetAACLDBitrateInfos(TPtrArray<CMediaInfoBitrateInfo*>& infos,
                                                         const CAudioTrackMediaInfo& info, UInt32 bitRateControlMode)
{
    static CMediaInfoBitrateInfo sRecommended(0xFFFFFFFF, CString("Recommended"));
    return sGetBitrateInfos(infos, info.getSampleRate(false), bitRateControlMode, kLDRows, sRecommended);
}

// Both encoders keep one layout; the window shows the list of the track's own codec.
void sAACAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode)
{
    UInt32 codecID = info->mAudioTrackMediaInfo->getCodecTypeID();
    if ((codecID != 'mp4a') && (codecID != 'aacl'))
        return;
    bool isLowDelay = codecID == 'aacl';
    // The Low Complexity record serves both codecs; only the captured flag tells the window which
    // one it is for.
    MediaFormatSettingsUI::storeCodecSettings<CAACLCAudioCodecEncodingSettings>(
            info, mode,
            [](const CData& data) {
                CAACLCAudioCodecEncodingSettings record;
                sGetAACLCAudioCodecEncodingSettings(record, data);
                return record;
            },
            sMakeAACLCAudioCodecSettingsData,
            [isLowDelay](CMediaFormatSettingsUIInterface& ui, CAACLCAudioCodecEncodingSettings& record,
                         const CAudioTrackMediaInfo& track) { return ui.runAACSettings(record, track, isLowDelay); });
}
