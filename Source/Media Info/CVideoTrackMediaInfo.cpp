/*
 * Keeps a video track's picture format in a heap structure that the track owns, and converts it to
 * and from dictionaries and display text. The dictionary constructor and getAsDictionary are the
 * two ends of the stored form. Copying goes through operator=, and full equality adds the base
 * class's comparison to isSameFormat. The text getters pass their field to static formatters, so a
 * value without a track gets the same text.
 */
#include "CVideoTrackMediaInfo.h"

#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CString.h"

#include <cmath>
#include <memory>

namespace {

// The keys of the stored form, made once.
struct SKeys {
    const CString mCodecTypeID{"codecTypeID"};
    const CString mCodecSettings{"codecSettings"};
    const CString mFramerate{"framerate"};
    const CString mFrameWidth{"frameWidth"};
    const CString mFrameHeight{"frameHeight"};
};

// A function-local static is built at the first call, so the keys do not depend on the order in
// which globals of different sources are initialized.
const SKeys& sKeys()
{
    static const SKeys sKeys;
    return sKeys;
}

// Tested with == below, which is reliable because -1 is exact in Float32.
const Float32 kUnknown = -1.0f;

// Sizes of older documents are 16.16 fixed-point numbers: whole numbers whose low 16 bits are empty.
Float32 sReadFrameDimension(const CDictionaryX& dictionary, const char* key)
{
    // The fraction is dropped for plain sizes too: 640.5 reads as 640. An absent size reads as 0,
    // not as unknown.
    Float32 value = std::trunc(dictionary.getFloat32(key, 0.0f));
    // Beyond this the value cannot be a stored 16.16 size, and the conversion would not be defined.
    if (!(std::fabs(value) < 9.0e18f))
        return value;

    // NaN fails every comparison, so the negated test above has already returned it, along with
    // infinities, and the value fits SInt64 here.
    SInt64 whole = (SInt64) value;
    // 41943040 is 640 * 65536, so its low 16 bits are empty and it becomes 640. A plain 640 has
    // bits set there and stays, as does -1, whose low bits are all set; 0 passes the test but
    // scales to 0. This relies on plain sizes staying below 65536.
    return ((whole & 0xFFFF) == 0) ? value * (1.0f / 65536.0f) : value;
}

CString sFrameDimensionText(bool withUnit, Float32 value)
{
    if (value == kUnknown)
        return CString();
    // The format rounds rather than cuts: 639.6 gives "640".
    if (!withUnit)
        return CString::make("%.0f", value);

    return CString::make((value == 1.0f) ? "%.0f pixel" : "%.0f pixels", value);
}

// The counterpart of sFrameDimensionText: unknown shows as empty text, so empty text must read as
// unknown and not as 0.
Float32 sParseFrameDimension(const CString& text)
{
    return text.isEmpty() ? kUnknown : text.getFloat32();
}

} // namespace

struct CVideoTrackMediaInfoInternals {
    explicit CVideoTrackMediaInfoInternals(CFileMediaInfo* parent) : mParent(parent) {}

    // Missing settings read as empty data.
    CData getCodecSettings() const { return mCodecSettings ? *mCodecSettings : CData(); }

    // Either null or non-empty data; setCodecSettings keeps this rule, and getAsDictionary relies
    // on it to leave the key out.
    std::unique_ptr<CData> mCodecSettings;
    // Not owned, and set only at construction: neither the destructor nor operator= touches it.
    CFileMediaInfo* mParent;
    // A new track's size is 0, not unknown, so it shows as "0 pixels", while its unknown rate
    // shows as empty text.
    Float32 mFrameWidth = 0.0f;
    Float32 mFrameHeight = 0.0f;
    Float32 mFrameRate = kUnknown;
    UInt32 mCodecTypeID = 0;
};

CVideoTrackMediaInfo::CVideoTrackMediaInfo(CFileMediaInfo* parent) :
        mInternals(new CVideoTrackMediaInfoInternals(parent))
{
}

CVideoTrackMediaInfo::CVideoTrackMediaInfo(CFileMediaInfo* parent, const CDictionaryX& dictionary) :
        CMediaInfo(dictionary), mInternals(new CVideoTrackMediaInfoInternals(parent))
{
    mInternals->mCodecTypeID = dictionary.getUInt32(sKeys().mCodecTypeID, 0);
    // Goes through the setter so that empty data leaves the pointer null.
    setCodecSettings(dictionary.getData(sKeys().mCodecSettings));
    mInternals->mFrameRate = dictionary.getFloat32(sKeys().mFramerate, kUnknown);
    mInternals->mFrameWidth = sReadFrameDimension(dictionary, "frameWidth");
    mInternals->mFrameHeight = sReadFrameDimension(dictionary, "frameHeight");
}

CVideoTrackMediaInfo::~CVideoTrackMediaInfo()
{
    delete mInternals;
}

CVideoTrackMediaInfo* CVideoTrackMediaInfo::copy() const
{
    // Assignment leaves the parent alone, so the null given here is what the copy keeps. The
    // caller owns the result.
    auto* copy = new CVideoTrackMediaInfo(nullptr);
    *copy = *this;
    return copy;
}

CDictionaryX CVideoTrackMediaInfo::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaInfo::getAsDictionary(documentContext);
    dictionary.setUInt32(sKeys().mCodecTypeID, mInternals->mCodecTypeID);
    if (mInternals->mCodecSettings)
        dictionary.setData(sKeys().mCodecSettings, *mInternals->mCodecSettings);
    dictionary.setFloat32(sKeys().mFramerate, mInternals->mFrameRate);
    // Sizes are written as plain pixels, never as fixed point; sReadFrameDimension recognises them
    // by their low bits and does not scale them again.
    dictionary.setFloat32(sKeys().mFrameWidth, mInternals->mFrameWidth);
    dictionary.setFloat32(sKeys().mFrameHeight, mInternals->mFrameHeight);

    return dictionary;
}

CFileMediaInfo* CVideoTrackMediaInfo::getParentFileMediaInfo() const
{
    return mInternals->mParent;
}

CVideoTrackMediaInfo& CVideoTrackMediaInfo::operator=(const CVideoTrackMediaInfo& other)
{
    if (this == &other)
        return *this;

    mInternals->mCodecTypeID = other.mInternals->mCodecTypeID;
    mInternals->mFrameRate = other.mInternals->mFrameRate;
    mInternals->mFrameWidth = other.mInternals->mFrameWidth;
    mInternals->mFrameHeight = other.mInternals->mFrameHeight;
    // Each track holds its own CData: the setter makes a new one from the other's settings, or
    // drops the old one when the other has none.
    setCodecSettings(other.mInternals->getCodecSettings());
    CMediaInfo::operator=(other);

    return *this;
}

bool CVideoTrackMediaInfo::operator==(const CVideoTrackMediaInfo& other) const
{
    return isSameFormat(other) && CMediaInfo::operator==(other);
}

// Settings are compared by content, and two tracks without any match because both read as empty
// data. Rates are compared exactly: 29.97 and 30000/1001 (about 29.97003) differ although both
// show as "29.97".
bool CVideoTrackMediaInfo::isSameFormat(const CVideoTrackMediaInfo& other) const
{
    return (mInternals->mCodecTypeID == other.mInternals->mCodecTypeID) &&
            (mInternals->getCodecSettings() == other.mInternals->getCodecSettings()) &&
            (mInternals->mFrameRate == other.mInternals->mFrameRate) &&
            (mInternals->mFrameWidth == other.mInternals->mFrameWidth) &&
            (mInternals->mFrameHeight == other.mInternals->mFrameHeight);
}

UInt32 CVideoTrackMediaInfo::getCodecTypeID() const
{
    return mInternals->mCodecTypeID;
}

void CVideoTrackMediaInfo::setCodecTypeID(UInt32 codecTypeID)
{
    mInternals->mCodecTypeID = codecTypeID;
}

void CVideoTrackMediaInfo::setCodecSettings(const CData& settings)
{
    if (settings.isEmpty())
        mInternals->mCodecSettings.reset();
    else
        mInternals->mCodecSettings = std::make_unique<CData>(settings);
}

Float32 CVideoTrackMediaInfo::getFrameWidth() const
{
    return mInternals->mFrameWidth;
}

Float32 CVideoTrackMediaInfo::getFrameHeight() const
{
    return mInternals->mFrameHeight;
}

void CVideoTrackMediaInfo::setFrameWidth(Float32 width)
{
    mInternals->mFrameWidth = width;
}

void CVideoTrackMediaInfo::setFrameHeight(Float32 height)
{
    mInternals->mFrameHeight = height;
}

void CVideoTrackMediaInfo::setFrameSize(Float32 width, Float32 height)
{
    mInternals->mFrameWidth = width;
    mInternals->mFrameHeight = height;
}

Float32 CVideoTrackMediaInfo::getFrameRate() const
{
    return mInternals->mFrameRate;
}

void CVideoTrackMediaInfo::setFrameRate(Float32 frameRate)
{
    mInternals->mFrameRate = frameRate;
}

CString CVideoTrackMediaInfo::getFrameWidthAsString(bool withUnit) const
{
    return sGetFrameWidthAsString(withUnit, mInternals->mFrameWidth);
}

CString CVideoTrackMediaInfo::getFrameHeightAsString(bool withUnit) const
{
    return sGetFrameHeightAsString(withUnit, mInternals->mFrameHeight);
}

CString CVideoTrackMediaInfo::getFrameSizeAsString(bool withUnit) const
{
    return sGetFrameSizeAsString(withUnit, mInternals->mFrameWidth, mInternals->mFrameHeight);
}

CString CVideoTrackMediaInfo::getFrameRateAsString(bool withUnit) const
{
    return sGetFrameRateAsString(withUnit, mInternals->mFrameRate);
}

CString CVideoTrackMediaInfo::sGetFrameWidthAsString(bool withUnit, Float32 width)
{
    return sFrameDimensionText(withUnit, width);
}

CString CVideoTrackMediaInfo::sGetFrameHeightAsString(bool withUnit, Float32 height)
{
    return sFrameDimensionText(withUnit, height);
}

CString CVideoTrackMediaInfo::sGetFrameSizeAsString(bool withUnit, Float32 width, Float32 height)
{
    if ((width == kUnknown) || (height == kUnknown))
        return CString();

    return CString::make(withUnit ? "%.0f x %.0f pixels" : "%.0f x %.0f", width, height);
}

CString CVideoTrackMediaInfo::sGetFrameRateAsString(bool withUnit, Float32 frameRate)
{
    if (frameRate == kUnknown)
        return CString();

    // The test uses the unrounded rate: 25 gives "25" and 23.976 gives "23.98", but 29.999 is not
    // whole and gives "30.00".
    bool whole = frameRate == std::trunc(frameRate);
    CString text = CString::make(whole ? "%.0f" : "%.2f", frameRate);
    return withUnit ? text + CString(" fps") : text;
}

// Text shown with its unit can be read back, since the leading number is taken: "640 pixels" gives
// 640.
Float32 CVideoTrackMediaInfo::sParseFrameWidth(const CString& text)
{
    return sParseFrameDimension(text);
}

Float32 CVideoTrackMediaInfo::sParseFrameHeight(const CString& text)
{
    return sParseFrameDimension(text);
}

Float32 CVideoTrackMediaInfo::sParseFrameRate(const CString& text)
{
    return text.getFloat32();
}
