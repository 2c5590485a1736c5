/*
 * Keeps a duration and a bit rate beside the inherited metadata values and carries both through
 * storing, copying and comparing, leaving the remaining fields to CMetadataObject. It also writes
 * bit rates as text and reads typed text back.
 */
#include "CMediaInfo.h"

#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "SDecimalText.h"

#include <cmath>

namespace {

// The keys of the stored form, made once.
struct SKeys {
    const CString mBitRate{"bitRate"};
    const CString mDuration{"duration"};
};

// Built on first use, so the keys are ready even for a record read during static initialisation.
const SKeys& sKeys()
{
    static const SKeys sKeys;
    return sKeys;
}

const UInt32 kKibi = 1024;
const UInt32 kMebi = 1024 * 1024;

const CString& sLegacyKey()
{
    static const CString sKey("metaData");
    return sKey;
}

} // namespace

CMediaInfo::CMediaInfo() = default;

CMediaInfo::CMediaInfo(const CDictionaryX& dictionary) :
        CMetadataObject(dictionary, sLegacyKey(), sLegacyKey()),
        mInternals{CTimeInfo(dictionary.getDictionary(sKeys().mDuration)), dictionary.getUInt32(sKeys().mBitRate, 0)}
{
}

CMediaInfo::~CMediaInfo() = default;

// The copy constructor is deleted, so a copy is a fresh object assigned from this one; the caller
// owns it.
CMediaInfo* CMediaInfo::copy() const
{
    auto* copy = new CMediaInfo;
    *copy = *this;
    return copy;
}

CDictionaryX CMediaInfo::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMetadataObject::getAsDictionary(documentContext);
    dictionary.setUInt32(sKeys().mBitRate, mInternals.mBitRate);
    dictionary.setDictionary(sKeys().mDuration, mInternals.mDuration.getStoredDictionary());

    return dictionary;
}

UInt32 CMediaInfo::getBitRate() const
{
    return mInternals.mBitRate;
}

CTimeInfo& CMediaInfo::getDuration()
{
    return mInternals.mDuration;
}

void CMediaInfo::setBitRate(UInt32 bitRate)
{
    mInternals.mBitRate = bitRate;
}

CString CMediaInfo::getBitRateAsString(bool withUnits) const
{
    // Goes through the virtual getter, so a class that computes its rate shows the computed one,
    // not the stored field.
    return sGetBitRateAsString(getBitRate(), withUnits);
}

CMediaInfo& CMediaInfo::operator=(const CMediaInfo& other)
{
    if (this == &other)
        return *this;

    mInternals = other.mInternals;
    CMetadataObject::operator=(other);

    return *this;
}

bool CMediaInfo::operator==(const CMediaInfo& other) const
{
    return (mInternals == other.mInternals) && CMetadataObject::operator==(other);
}

CString CMediaInfo::sGetBitRateAsString(UInt32 bitRate, bool withUnits)
{
    SDecimalText text;
    if (!withUnits)
        return text.addInteger(bitRate).getString();
    // Both bounds are inclusive: 1024 stays in bps, 1536 reads "1.50 Kibps" and 1048576 is still
    // given in Kibps.
    if (bitRate <= kKibi)
        return text.addInteger(bitRate).add(" bps").getString();
    if (bitRate <= kMebi)
        return text.addFixed(bitRate / (Float64) kKibi, 2).add(" Kibps").getString();

    return text.addFixed(bitRate / (Float64) kMebi, 2).add(" Mibps").getString();
}

UInt32 CMediaInfo::sParseBitRate(const CString& text)
{
    // "kbps" and "Mbps" are the thousands of the choice menus; only the binary units are 1024-based.
    CString upper = text.uppercased();
    // Text that names none of the units below counts as plain bits per second.
    Float64 scale = 1.0;
    if (upper.contains(CString("MIBPS")))
        scale = kMebi;
    else if (upper.contains(CString("MBPS")))
        scale = 1000000.0;
    else if (upper.contains(CString("KIBPS")))
        scale = kKibi;
    else if (upper.contains(CString("KBPS")))
        scale = 1000.0;

    // Outside the unsigned range the conversion would be undefined.
    Float64 bitRate = text.getFloat64() * scale;
    // Written as a negation so that a NaN also ends here; a test for <= 0.0 would let it through.
    if (!(bitRate > 0.0))
        return 0;

    // "1.5 Mbps" gives 1500000; "5000 Mbps" would be 5000000000 and is held at UINT32_MAX.
    return (bitRate < 4294967295.0) ? (UInt32) bitRate : UINT32_MAX;
}
