/*
 * Fills and reads the body of a 'bext' chunk and registers its metadata items during static
 * initialisation. Creation clears the whole chunk, then writes each field from the metadata, using
 * the program's name, the current time or a caller's default where a value is missing. Reading
 * goes the other way and stores only fields that hold something. Creation writes numbers
 * little-endian while reading expects them big-endian, so a chunk made here has to go through
 * swapNumbers before it can be read back. The originator reference draws on a counter shared by
 * the whole program, which is atomic so that concurrent writers get different values.
 */
#include "CBroadcastExtensionMetadataItems.h"

#include "ByteLayout.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMacOSApplication.h"
#include "CQFMetadataRegistry.h"
#include "CQFUniversalTimeIntervalMetadataItem.h"
#include "MetadataFamilyNames.h"
#include "MetadataTextFields.h"
#include "SGregorianDate.h"
#include "SUniversalTime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr UInt32 kFamilyID = 'bext';
constexpr UInt32 kShownFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;

std::atomic<UInt32> sReferenceCounter{0};

CString sGetApplicationNameAndVersion()
{
    // Programs without an application object (tools, tests) have no name to give.
    CMacOSApplication* application = CMacOSApplication::getApplication();

    return (application != nullptr) ? application->getApplicationNameAndVersion() : CString::mEmpty;
}

// The text's UTF-8 bytes cut to whole characters within the field, zeros after them; the last byte of the field
// stays zero when it must end the text.
void sPutText(UInt8* field, UInt32 fieldSize, UInt32 maximumByteCount, const CString& text)
{
    std::memset(field, 0, fieldSize);
    std::vector<UInt8> bytes = sGetUTF8Field(text, maximumByteCount);
    std::copy(bytes.begin(), bytes.end(), field);
}

CString sTwoDigits(UInt32 value)
{
    return CString(value, 2, true);
}

// Lays out 32 characters: "US", fifteen spaces, six digits of time at 17 to 22 and nine counter
// digits at 23 to 31. The time must come before the counter, because its call may use seven bytes
// and the loop then overwrites the seventh.
void sPutOriginatorReference(UInt8* field, const SGregorianDate& now)
{
    std::memset(field, ' ', SBroadcastExtensionChunk::kOriginatorReferenceSize);
    field[0] = 'U';
    field[1] = 'S';
    CString time = sTwoDigits(now.mHour) + sTwoDigits(now.mMinute) + sTwoDigits((UInt32) now.mSecond);
    time.get((char*) field + 17, 7, false, CString::kEncodingASCII);
    // Each call takes nine counter values, one per digit. The lowest digit comes first and digit k
    // is taken from counter + k: a counter of 129 gives 9, then 130 / 10 ends in 3, then 131 / 100
    // is 1, so the text is "931000000".
    UInt32 counter = sReferenceCounter.fetch_add(9);
    UInt32 power = 1;
    for (UInt32 k = 0; k < 9; k++, power *= 10)
        field[23 + k] = (UInt8) ('0' + ((counter + k) / power) % 10);
}

// Zero, negative values and NaN all fail the comparison and give 0, so a negative value never
// reaches the unsigned cast.
UInt64 sRound(Float64 value)
{
    return (value > 0.0) ? (UInt64) std::llround(value) : 0;
}

void sStoreText(CMetadataValueStorage& storage, UInt32 itemID, const UInt8* field, UInt32 fieldSize)
{
    CString text = sGetTextField(field, fieldSize, CString::kEncodingISOLatin1);
    // An empty field leaves the item unset instead of storing an empty text.
    if (!text.isEmpty())
        storage.setString(itemID, text);
}

// The comma expression runs both steps when the program's statics are initialised; the final true
// only gives the constant a value. Seeding from the clock makes runs started at different seconds
// begin at different counter values.
const bool sRegistered = (sRegisterBroadcastExtensionMetadata(),
        sReferenceCounter.store((UInt32) SUniversalTime::getCurrent()), true);

} // namespace

// Reversing bytes is its own inverse, so the same call converts in both directions. The other
// fields written here are text and have no byte order.
void SBroadcastExtensionChunk::swapNumbers()
{
    std::reverse(mBytes + kTimeReference, mBytes + kTimeReference + 8);
    std::swap(mBytes[kVersion], mBytes[kVersion + 1]);
}

CBroadcastExtensionStringMetadataItem::CBroadcastExtensionStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetBroadcastExtensionItemName(itemID, false),
                sGetBroadcastExtensionItemName(itemID, true), kShownFlags)
{
}

void sRegisterBroadcastExtensionMetadata()
{
    CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    registry->registerFamily(kFamilyID, sGetBroadcastExtensionFamilyName(),
            CMetadataRegistry::kFamilyMaskFileFormatTags);
    for (UInt32 itemID : {'BEDe', 'BEOr', 'BEOD', 'BEOT'})
        registry->registerItem(kFamilyID, CBroadcastExtensionStringMetadataItem(itemID));
    // One item covers both forms of the time reference, the seconds and the samples.
    registry->registerItem(kFamilyID,
            CQFUniversalTimeIntervalMetadataItem('BETS', 'BETR', sGetBroadcastExtensionItemName('BETS', false),
                    sGetBroadcastExtensionItemName('BETS', true), kShownFlags));
}

void sCreateBroadcastExtensionChunk(SBroadcastExtensionChunk& chunk, const CMetadataValueProvider& metadata,
        const CString& defaultDescription, Float32 sourceSampleRate, Float32 outputSampleRate)
{
    using S = SBroadcastExtensionChunk;
    // Clearing everything first leaves the version and all bytes behind it zero, as nothing below
    // writes them.
    std::memset(chunk.mBytes, 0, S::kSize);
    // The clock is read once, so the reference, date and time of one chunk agree even when a
    // second passes meanwhile.
    SGregorianDate now(SUniversalTime::getCurrent());

    CString description;
    // Metadata that cannot provide a description leaves the field empty; the default is used only
    // when it can provide one but the text is empty.
    if (metadata.canProvideValue('BEDe')) {
        description = metadata.getString('BEDe');
        if (description.isEmpty())
            description = defaultDescription;
    }
    sPutText(chunk.mBytes + S::kDescription, S::kDescriptionSize, S::kDescriptionSize - 1, description);

    CString originator = metadata.getString('BEOr');
    sPutText(chunk.mBytes + S::kOriginator, S::kOriginatorSize, S::kOriginatorSize - 1,
            originator.isEmpty() ? sGetApplicationNameAndVersion() : originator);

    sPutOriginatorReference(chunk.mBytes + S::kOriginatorReference, now);

    CString date = metadata.getString('BEOD');
    if (date.isEmpty())
        date = CString(now.mYear, 4, true) + CString("-") + sTwoDigits(now.mMonth) + CString("-") +
               sTwoDigits(now.mDay);
    // A date such as "2024-03-07" fills all ten bytes, so the field has no closing zero. The same
    // holds for the eight bytes of the time.
    sPutText(chunk.mBytes + S::kOriginationDate, S::kOriginationDateSize, S::kOriginationDateSize, date);

    CString time = metadata.getString('BEOT');
    if (time.isEmpty())
        time = sTwoDigits(now.mHour) + CString(":") + sTwoDigits(now.mMinute) + CString(":") +
               sTwoDigits((UInt32) now.mSecond);
    sPutText(chunk.mBytes + S::kOriginationTime, S::kOriginationTimeSize, S::kOriginationTimeSize, time);

    Host::putLittleEndian64(chunk.mBytes + S::kTimeReference,
            sGetBroadcastExtensionTimeReference(metadata, sourceSampleRate, outputSampleRate));
}

UInt64 sGetBroadcastExtensionTimeReference(const CMetadataValueProvider& metadata, Float32 sourceSampleRate,
        Float32 outputSampleRate)
{
    // Seconds made from samples land just below the integer as often as not: round, never truncate.
    if (metadata.hasValue('BETS')) {
        // A negative or non-finite number of seconds is passed over, and the sample count below
        // gets its chance. For example, 1.5 seconds at an output rate of 48000 give 72000.
        Float64 seconds = metadata.getFloat64('BETS');
        if (std::isfinite(seconds) && (seconds >= 0.0))
            return sRound(seconds * (Float64) outputSampleRate);
    }
    // The count is converted between rates: 44100 samples at a source rate of 44100 become 48000
    // at an output rate of 48000.
    if (metadata.hasValue('BETR') && (sourceSampleRate > 0.0f))
        return sRound((Float64) metadata.getUInt64('BETR') * (Float64) outputSampleRate / (Float64) sourceSampleRate);

    return 0;
}

void sReadBroadcastExtensionChunk(CMetadataValueStorage& storage, const CAudioTrackMediaInfo& track,
        const CData& chunk)
{
    using S = SBroadcastExtensionChunk;
    // This one check covers all the fixed offsets read below.
    if (chunk.getSize() < S::kSize)
        return;

    const UInt8* bytes = static_cast<const UInt8*>(chunk.getBytePtr());
    sStoreText(storage, 'BEDe', bytes + S::kDescription, S::kDescriptionSize);
    sStoreText(storage, 'BEOr', bytes + S::kOriginator, S::kOriginatorSize);
    sStoreText(storage, 'BEOD', bytes + S::kOriginationDate, S::kOriginationDateSize);
    sStoreText(storage, 'BEOT', bytes + S::kOriginationTime, S::kOriginationTimeSize);
    UInt64 timeReference = Host::getBigEndian64(bytes + S::kTimeReference);
    // A reference of 0 is treated as none, so neither seconds nor samples are stored for it.
    if (timeReference != 0)
        sSetBroadcastExtensionTimeReference(storage, timeReference, track);
}

void sSetBroadcastExtensionTimeReference(CMetadataValueStorage& storage, UInt64 samples,
        const CAudioTrackMediaInfo& track)
{
    // Without a rate there are no seconds to give; the samples stay exact.
    Float32 sampleRate = track.getSampleRate(false);
    if (sampleRate > 0.0f)
        storage.setFloat64('BETS', (Float64) samples / (Float64) sampleRate);
    storage.setUInt64('BETR', samples);
}

// The next reference uses exactly this value and later ones follow in steps of nine: after 0 come
// "000000000" and then "910000000".
void sSetBroadcastExtensionReferenceCounter(UInt32 value)
{
    sReferenceCounter.store(value);
}
