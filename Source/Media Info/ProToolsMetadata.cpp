/*
 * Translates between the program's regions and time stamps and the fixed-size Pro Tools records.
 * Writing turns each time into samples at the track's rate, fills a record in host order and swaps
 * it when the chunk is big-endian. Reading finds the byte order from the count, swaps the records
 * back, then stores each one as a region or, when it spans the track, as time stamps. A
 * process-wide atomic counter supplies the identifiers. Static initialization registers the family
 * and seeds that counter.
 */
#include "ProToolsMetadata.h"

#include "ByteLayout.h"
#include "CArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CBroadcastExtensionMetadataItems.h"
#include "CData.h"
#include "CMediaFileMetadata.h"
#include "CQFMetadataRegistry.h"
#include "CQFUniversalTimeIntervalMetadataItem.h"
#include "CStringMetadataItem.h"
#include "CTimeInfo.h"
#include "MetadataTextFields.h"
#include "SUniversalTime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

constexpr UInt32 kFamilyID = 'ProT';
constexpr UInt32 kShownFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
// The order is shared with the times arrays passed to sFillRecord: start, end, synch point, user
// stamp, original stamp. Changing one without the other would put times in the wrong fields.
constexpr size_t kRecordOffsets[] = {SProToolsRegionRecord::kStart, SProToolsRegionRecord::kEnd,
        SProToolsRegionRecord::kSynchPoint, SProToolsRegionRecord::kUserTimeStamp,
        SProToolsRegionRecord::kOriginalTimeStamp};

// Constant-initialized, so it is usable before the seeding in sRegistered has run.
std::atomic<UInt32> sIdentifierCounter{0};

Host::EByteOrder sGetByteOrder(bool bigEndian)
{
    return bigEndian ? Host::EByteOrder::kBigEndian : Host::EByteOrder::kLittleEndian;
}

// Negative values and NaN fail the comparison and give 0, so they never reach the conversion to
// unsigned.
UInt64 sRound(Float64 value)
{
    return (value > 0.0) ? (UInt64) std::llround(value) : 0;
}

void sSetTimeStamp(CMetadataValueStorage& storage, UInt32 secondsItemID, UInt32 samplesItemID, UInt64 samples,
        const CAudioTrackMediaInfo& track)
{
    // Without a rate the division has no meaning, so the samples are stored alone.
    Float32 sampleRate = track.getSampleRate(false);
    if (sampleRate > 0.0f)
        storage.setFloat64(secondsItemID, (Float64) samples / (Float64) sampleRate);
    storage.setUInt64(samplesItemID, samples);
}

// A stamp of the metadata at the track's rate: its samples at the source rate when present (taken as they are
// without a source rate), else its seconds.
UInt64 sGetTimeStamp(const CMetadataValueProvider& metadata, UInt32 secondsItemID, UInt32 samplesItemID,
        Float32 sourceSampleRate, Float32 sampleRate)
{
    // Samples take precedence over seconds. The product is formed in Float64: 96000 samples from a
    // 48000 Hz source become 88200 on a 44100 Hz track.
    if (metadata.hasValue(samplesItemID))
        return (sourceSampleRate > 0.0f) ?
                       sRound((Float64) metadata.getUInt64(samplesItemID) * sampleRate / sourceSampleRate) :
                       metadata.getUInt64(samplesItemID);
    Float64 seconds = metadata.getFloat64(secondsItemID);

    // An infinite value would pass the test in sRound and has no integer result, so it is caught
    // here.
    return std::isfinite(seconds) ? sRound(seconds * sampleRate) : 0;
}

UInt64 sGetTrackLength(const CAudioTrackMediaInfo& track)
{
    // The duration is only read here.
    return sGetProToolsSampleCount(const_cast<CAudioTrackMediaInfo&>(track).getDuration(), track.getSampleRate(false));
}

// Writes the whole record in little-endian form. Each call uses up a new identifier, even for a
// region that was written before.
void sFillRecord(SProToolsRegionRecord& record, const UInt64 (&times)[5], const CString& name)
{
    // Clears the bytes after a short name, which would otherwise hold whatever the record held
    // before.
    std::memset(record.mBytes, 0, SProToolsRegionRecord::kSize);
    sMakeProToolsIdentifier(record.mBytes + SProToolsRegionRecord::kIdentifier);
    for (size_t index = 0; index < 5; index++)
        Host::putLittleEndian64(record.mBytes + kRecordOffsets[index], times[index]);
    // UTF-8 cut at a character, so that a name reads back as it was written.
    std::vector<UInt8> nameBytes = sGetUTF8Field(name, SProToolsRegionRecord::kNameSize);
    // Counts UTF-8 bytes, not characters; at most 31, so it fits the byte, and the name ends at
    // offset 57 + 31 = 88.
    record.mBytes[SProToolsRegionRecord::kNameLength] = (UInt8) nameBytes.size();
    std::copy(nameBytes.begin(), nameBytes.end(), record.mBytes + SProToolsRegionRecord::kName);
}

// Compares the raw unsigned values, before the limits of sReadProToolsRegionRecord apply. A start
// stored as a negative number is therefore not 0 here, and such a record stays a region.
bool sIsWholeFileRegion(const SProToolsRegionRecord& record, UInt64 trackLength)
{
    // As read, an end past the track lasts to the track's end.
    return (Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kStart) == 0) &&
           (Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kEnd) >= trackLength);
}

void sStoreWholeFileStamps(const SProToolsRegionRecord& record, const CAudioTrackMediaInfo& track,
        CMetadataValueStorage& storage)
{
    UInt64 user = Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kUserTimeStamp);
    // A time reference that is already stored wins over the one derived from the user stamp.
    if (!storage.hasValue('BETS'))
        sSetBroadcastExtensionTimeReference(storage, user, track);
    sSetProToolsOriginalTimeStamp(storage,
            Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kOriginalTimeStamp), track);
    sSetProToolsUserTimeStamp(storage, user, track);
}

// A variable whose initializer is run for its effects: the comma expression registers the family,
// then seeds the counter from the clock, so that runs begin at different identifiers.
const bool sRegistered = (sRegisterProToolsMetadata(),
        sIdentifierCounter.store((UInt32) SUniversalTime::getCurrent()), true);

} // namespace

// Reverses the eight bytes of each count. The identifier, the name length and the name are byte
// sequences and stay as they are. A second call restores the first form, so reading and writing
// share it.
void SProToolsRegionRecord::swapNumbers()
{
    for (size_t offset : kRecordOffsets)
        std::reverse(mBytes + offset, mBytes + offset + 8);
}

// Only the number at offset 16 is reversed; the 16 identifier bytes before it have no byte order.
void SProToolsUMIDRecord::swapNumbers()
{
    std::reverse(mBytes + kValue, mBytes + kValue + 8);
}

void sRegisterProToolsMetadata()
{
    CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    registry->registerFamily(kFamilyID, sGetProToolsFamilyName(), CMetadataRegistry::kFamilyMaskFileFormatTags);
    registry->registerItem(kFamilyID,
            CStringMetadataItem('FlPT', sGetProToolsItemName('FlPT', false), sGetProToolsItemName('FlPT', true),
                    kShownFlags));
    // One item covers both IDs of a stamp, the seconds 'PTOT' and the samples 'PTOt', so a single
    // name is registered for the pair.
    registry->registerItem(kFamilyID,
            CQFUniversalTimeIntervalMetadataItem('PTOT', 'PTOt', sGetProToolsItemName('PTOT', false),
                    sGetProToolsItemName('PTOT', true), kShownFlags));
    registry->registerItem(kFamilyID,
            CQFUniversalTimeIntervalMetadataItem('PTUT', 'PTUt', sGetProToolsItemName('PTUT', false),
                    sGetProToolsItemName('PTUT', true), kShownFlags));
}

CString sGetProToolsFamilyName()
{
    return CString("Pro Tools");
}

CString sGetProToolsItemName(UInt32 itemID, bool withFamily)
{
    const char* name = (itemID == 'FlPT') ? "File Comment" :
                       (itemID == 'PTUT') ? "User Time Stamp" :
                       (itemID == 'PTOT') ? "Original Time Stamp" : nullptr;
    if (name == nullptr)
        return CString::mEmpty;

    return withFamily ? CString(name) + CString(" (ProTools)") : CString(name);
}

void sSetProToolsOriginalTimeStamp(CMetadataValueStorage& storage, UInt64 samples, const CAudioTrackMediaInfo& track)
{
    sSetTimeStamp(storage, 'PTOT', 'PTOt', samples, track);
}

void sSetProToolsUserTimeStamp(CMetadataValueStorage& storage, UInt64 samples, const CAudioTrackMediaInfo& track)
{
    sSetTimeStamp(storage, 'PTUT', 'PTUt', samples, track);
}

UInt64 sGetProToolsSampleCount(const CTimeInfo& time, Float32 sampleRate)
{
    switch (time.getType()) {
        case CTimeInfo::kTypeSamples:
            // At an equal or unknown rate the count is returned unchanged, which keeps large
            // counts exact by avoiding floating point.
            if ((time.getSampleRate() == sampleRate) || (time.getSampleRate() <= 0.0f))
                return time.getSampleCount();
            return sRound((Float64) time.getSampleCount() * sampleRate / time.getSampleRate());
        case CTimeInfo::kTypeFrames:
            if (time.getFrameRate() <= 0.0f)
                return 0;
            // For example, 10 frames at 25 frames per second and 48000 Hz give 10 * 48000 / 25 =
            // 19200 samples.
            return sRound((Float64) time.getFrameCount() * sampleRate / time.getFrameRate());
        default:
            return sRound((Float64) time.getSecondCount() * sampleRate);
    }
}

void sMakeProToolsRegionRecord(const CRegion& region, SProToolsRegionRecord& record, const CAudioTrackMediaInfo& track)
{
    Float32 sampleRate = track.getSampleRate(false);
    UInt64 start = sGetProToolsSampleCount(region.mStartTime, sampleRate);
    // The record holds an end, not a duration: a start of 100 and a duration of 50 give 150. Start
    // and duration are rounded separately, so the duration read back is the rounded one.
    const UInt64 times[5] = {start, start + sGetProToolsSampleCount(region.mDuration, sampleRate),
            sGetProToolsSampleCount(region.mSynchPoint, sampleRate),
            sGetProToolsSampleCount(region.mUserTimeStamp, sampleRate),
            sGetProToolsSampleCount(region.mOriginalTimeStamp, sampleRate)};
    sFillRecord(record, times, region.mName);
}

void sReadProToolsRegionRecord(const SProToolsRegionRecord& record, CRegion& region, const CAudioTrackMediaInfo& track)
{
    Float32 sampleRate = track.getSampleRate(false);
    UInt64 length = sGetTrackLength(track);
    // The length byte can say up to 255; without this limit the name would be read past the end of
    // the record.
    UInt32 nameLength = std::min<UInt32>(record.mBytes[SProToolsRegionRecord::kNameLength],
            SProToolsRegionRecord::kNameSize);
    region.mName = sGetTextField(record.mBytes + SProToolsRegionRecord::kName, nameLength, CString::kEncodingMacRoman);

    // Read as signed so that a negative start becomes 0 rather than a huge count, then limited to
    // the track's length.
    SInt64 signedStart = (SInt64) Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kStart);
    UInt64 start = std::min<UInt64>((signedStart < 0) ? 0 : (UInt64) signedStart, length);
    UInt64 end = Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kEnd);
    // Since start is at most both end and length here, the subtraction cannot wrap. On a track of
    // 1000 samples, 900 to 1200 gives a duration of 100, and 1500 to 1600 gives an empty region at
    // 1000.
    UInt64 duration = (end < start) ? 0 : (std::min(end, length) - start);
    auto samples = [sampleRate](UInt64 count) { return CTimeInfo(CTimeInfo::kFormatSamples, count, sampleRate); };
    region.mStartTime = samples(start);
    region.mDuration = samples(duration);
    // The synch point and the two stamps are taken as stored, without being limited to the track.
    region.mSynchPoint = samples(Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kSynchPoint));
    region.mUserTimeStamp = samples(Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kUserTimeStamp));
    region.mOriginalTimeStamp =
            samples(Host::getLittleEndian64(record.mBytes + SProToolsRegionRecord::kOriginalTimeStamp));
}

void sMakeProToolsUMIDRecord(SProToolsUMIDRecord& record, const CMetadataValueProvider& metadata)
{
    CData stored = metadata.getData('umid');
    // A shorter stored value has no UInt64 to give.
    if (stored.getSize() < SProToolsUMIDRecord::kSize) {
        sMakeProToolsIdentifier(record.mBytes);
        Host::putLittleEndian64(record.mBytes + SProToolsUMIDRecord::kValue, 0);
        return;
    }
    std::memcpy(record.mBytes, stored.getBytePtr(), SProToolsUMIDRecord::kSize);
    // Stored big-endian; the record is in host order.
    record.swapNumbers();
}

std::vector<UInt8> sMakeProToolsRegionChunk(const CMediaFileMetadata& markup, const CMetadataValueProvider& metadata,
        bool withWholeFileEntry, Float32 sourceSampleRate, const CAudioTrackMediaInfo& track, bool bigEndian)
{
    const TPtrArray<CRegion*>& regions = markup.getRegions();
    UInt32 count = regions.getCount() + (withWholeFileEntry ? 1 : 0);
    // Two regions with the whole-file entry make 3 records, so the body has 4 + 3 * 88 = 268
    // bytes.
    std::vector<UInt8> body(4 + (size_t) count * SProToolsRegionRecord::kSize);
    Host::putUnsigned(body.data(), count, 4, sGetByteOrder(bigEndian));
    UInt8* next = body.data() + 4;
    // Swaps the caller's record in place, so the record must be filled anew before the next
    // append. sFillRecord does that by rewriting all 88 bytes.
    auto append = [&next, bigEndian](SProToolsRegionRecord& record) {
        if (bigEndian)
            record.swapNumbers();
        std::memcpy(next, record.mBytes, SProToolsRegionRecord::kSize);
        next += SProToolsRegionRecord::kSize;
    };
    SProToolsRegionRecord record;
    if (withWholeFileEntry) {
        Float32 sampleRate = track.getSampleRate(false);
        // Starts at 0 and ends at the track's length, which is what sIsWholeFileRegion looks for
        // when the chunk is read again.
        const UInt64 times[5] = {0, sGetTrackLength(track), 0,
                sGetTimeStamp(metadata, 'PTUT', 'PTUt', sourceSampleRate, sampleRate),
                sGetTimeStamp(metadata, 'PTOT', 'PTOt', sourceSampleRate, sampleRate)};
        sFillRecord(record, times, CString::mSpace);
        append(record);
    }
    for (const CRegion* region : regions) {
        sMakeProToolsRegionRecord(*region, record, track);
        append(record);
    }

    return body;
}

void sReadProToolsRegionChunk(const UInt8* body, size_t size, const CAudioTrackMediaInfo& track,
        CMetadataValueStorage& storage, CMediaFileMetadata& markup)
{
    if (size < 4)
        return;
    // Counts whole records; up to 87 bytes left over at the end are ignored.
    size_t fitting = (size - 4) / SProToolsRegionRecord::kSize;
    // The count is tried as little-endian first. With 180 bytes 2 records fit, so 02 00 00 00 is
    // little-endian, while 00 00 00 02 fails that test and is then confirmed as big-endian below.
    bool bigEndian = Host::getLittleEndian32(body) != fitting;
    if (Host::getUnsigned(body, 4, sGetByteOrder(bigEndian)) != fitting)
        return;

    // Sized by the records that fit, which the count must equal, so a wrong count cannot cause a
    // large allocation or a read past the body.
    std::vector<SProToolsRegionRecord> records(fitting);
    for (size_t index = 0; index < fitting; index++) {
        SProToolsRegionRecord& record = records[index];
        std::memcpy(record.mBytes, body + 4 + index * SProToolsRegionRecord::kSize, SProToolsRegionRecord::kSize);
        if (bigEndian)
            record.swapNumbers();
    }
    sStoreProToolsRegionRecords(records, track, storage, markup);
}

void sStoreProToolsRegionRecords(const std::vector<SProToolsRegionRecord>& records, const CAudioTrackMediaInfo& track,
        CMetadataValueStorage& storage, CMediaFileMetadata& markup)
{
    UInt64 trackLength = sGetTrackLength(track);
    for (const SProToolsRegionRecord& record : records) {
        if (sIsWholeFileRegion(record, trackLength)) {
            // Only the two stamps are used from such a record; its name and synch point are not
            // stored.
            sStoreWholeFileStamps(record, track, storage);
            continue;
        }
        CRegion* region = new CRegion();
        sReadProToolsRegionRecord(record, *region, track);
        // The new region is passed on to the markup and is not deleted here.
        markup.addRegion(region);
    }
}

// Reserves 16 counter values in one atomic step, so calls on several threads get separate ranges.
// Byte k is byte k % 4 of counter + k, lowest first: a counter of 0x100 gives 00 01 00 00, then 04
// 01 00 00, 08 01 00 00 and 0C 01 00 00.
void sMakeProToolsIdentifier(UInt8* bytes)
{
    UInt32 counter = sIdentifierCounter.fetch_add(16);
    for (UInt32 k = 0; k < 16; k++)
        bytes[k] = (UInt8) ((counter + k) >> (8 * (k % 4)));
}

// Replaces the start-up seed; setting the same value again makes the same identifiers again.
void sSetProToolsIdentifierCounter(UInt32 value)
{
    sIdentifierCounter.store(value);
}
