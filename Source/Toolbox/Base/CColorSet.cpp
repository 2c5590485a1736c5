/*
 * Stores colours in a dictionary keyed by one 64-bit number per (group ID, colour ID) pair, inside
 * reference-counted internals. sGetKey() packs the pair on the way in, and getDictionary() unpacks
 * it when the set is turned into its saved form. The dictionary constructor goes the other way and
 * reads each saved value through getSavedValue(), which gives null for one that is absent or of an
 * unexpected type, with a default at hand for that case.
 */
#include "CColorSet.h"

#include "CArray.h"
#include "CColor.h"
#include "CDictionary.h"
#include "CLogServices.h"
#include "TReferenceCountable.h"

#include <cstdlib>

namespace {

const CString& sGetNameKey()
{
    static const CString sKey("name");
    return sKey;
}

const CString& sGetColorsKey()
{
    static const CString sKey("colors");
    return sKey;
}

const CString& sGetGroupIDKey()
{
    static const CString sKey("groupID");
    return sKey;
}

const CString& sGetColorIDKey()
{
    static const CString sKey("colorID");
    return sKey;
}

const CString& sGetColorKey()
{
    static const CString sKey("color");
    return sKey;
}

// One bit per type, at the position of its SDictionaryValue::EType value, as getSavedValue() tests
// them.
constexpr UInt32 kIntegerTypes = (1U << SDictionaryValue::kSInt8) | (1U << SDictionaryValue::kSInt16) |
        (1U << SDictionaryValue::kSInt32) | (1U << SDictionaryValue::kSInt64) | (1U << SDictionaryValue::kUInt8) |
        (1U << SDictionaryValue::kUInt16) | (1U << SDictionaryValue::kUInt32) | (1U << SDictionaryValue::kUInt64);
constexpr UInt32 kNumberTypes =
        kIntegerTypes | (1U << SDictionaryValue::kFloat32) | (1U << SDictionaryValue::kFloat64);

UInt64 sGetKey(UInt32 groupID, UInt32 colorID)
{
    // Group 1 and colour 2 give 4294967296 + 2 = 4294967298. The cast comes before the shift
    // because shifting a 32-bit value by 32 is undefined.
    return ((UInt64) groupID << 32) + colorID;
}

// Components of the wrong type count as absent.
CColor sReadColor(const CDictionary& dictionary)
{
    // Unfit entries are removed from a copy, so the iterator keeps walking a dictionary that does
    // not change under it.
    CDictionary numbers(dictionary);
    for (SIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance()) {
        const CString& key = static_cast<const SDictionaryItem*>(iterator.getValue())->mKey;
        if (CColorSet::getSavedValue(dictionary, key, kNumberTypes) == nullptr)
            numbers.remove(key);
    }

    return CColor(numbers);
}

} // namespace

struct CColorSetInternals : public TReferenceCountable<CColorSetInternals> {
    CColorSetInternals(const CString& name, bool isFactoryPreset, UInt32 presetID) :
            mName(name), mIsFactoryPreset(isFactoryPreset), mPresetID(presetID) {}

    CString mName;
    bool mIsFactoryPreset;
    UInt32 mPresetID;
    // Keyed by (group ID << 32) + colour ID.
    TKeyConvertibleDictionary<UInt64, CColor> mColors;
};

CColorSet::CColorSet(const CString& name) : mInternals(new CColorSetInternals(name, false, 0))
{
}

CColorSet::CColorSet(UInt32 presetID) : mInternals(new CColorSetInternals(CString::mEmpty, true, presetID))
{
}

CColorSet::CColorSet(const CDictionary& dictionary) :
        CColorSet(CDictionary::getString(
                getSavedValue(dictionary, sGetNameKey(), 1U << SDictionaryValue::kString), CString::mEmpty))
{
    TArray<CDictionary> noColors;
    const TArray<CDictionary>& colors = CDictionary::getArrayOfDictionaries(
            getSavedValue(dictionary, sGetColorsKey(), 1U << SDictionaryValue::kArrayOfDictionaries), noColors);
    // No entry is skipped: a missing ID is read as 0 and a missing colour as one made from an
    // empty dictionary. When two entries name the same pair, the later one wins.
    for (const CDictionary& entry : colors) {
        UInt32 groupID = CDictionary::getUInt32(getSavedValue(entry, sGetGroupIDKey(), kIntegerTypes), 0);
        UInt32 colorID = CDictionary::getUInt32(getSavedValue(entry, sGetColorIDKey(), kIntegerTypes), 0);
        setColor(groupID, colorID, sReadColor(CDictionary::getDictionary(
                getSavedValue(entry, sGetColorKey(), 1U << SDictionaryValue::kDictionary), CDictionary::mEmpty)));
    }
}

CColorSet::CColorSet(const CColorSet& other) : mInternals(other.mInternals->addReference())
{
}

CColorSet::~CColorSet()
{
    mInternals->removeReference();
}

CColorSet& CColorSet::operator=(const CColorSet& other)
{
    // Taken before the old reference is given up: on self-assignment a count of 1 goes to 2 and
    // back to 1 instead of dropping to 0.
    other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = other.mInternals;

    return *this;
}

// The preset kind and ID are not written, so a factory preset read back from this form would be a
// user set with an empty name.
CDictionary CColorSet::getDictionary() const
{
    TNArray<CDictionary> colors;
    for (SIterator iterator = mInternals->mColors.getIterator(); iterator.hasValue(); iterator.advance()) {
        const auto& item = *static_cast<const SDictionaryItem*>(iterator.getValue());
        // The dictionary holds its keys as decimal text: "4294967298" becomes the number again,
        // whose upper half is group 1 and lower half colour 2.
        UInt64 key = std::strtoull(item.mKey.getCString(), nullptr, 10);
        CDictionary entry;
        entry.set(sGetGroupIDKey(), (UInt32) (key >> 32));
        entry.set(sGetColorIDKey(), (UInt32) key);
        entry.set(sGetColorKey(), static_cast<const CColor*>(item.mValue.mValue.mItemRef)->getDictionary());
        colors.add(entry);
    }

    CDictionary dictionary;
    dictionary.set(sGetNameKey(), mInternals->mName);
    dictionary.set(sGetColorsKey(), colors);

    return dictionary;
}

// The result refers to the stored colour or to defaultColor itself, so with a temporary default it
// must not be kept beyond the calling expression.
const CColor& CColorSet::getColor(UInt32 groupID, UInt32 colorID, const CColor& defaultColor) const
{
    TOptional<CColor*> color = mInternals->mColors.get(sGetKey(groupID, colorID));

    return color.hasValue() ? **color : defaultColor;
}

void CColorSet::setColor(UInt32 groupID, UInt32 colorID, const CColor& color)
{
    mInternals->mColors.set(sGetKey(groupID, colorID), color);
}

void CColorSet::setColors(const CColorSet& other)
{
    // Replaces the whole dictionary: pairs that the other set lacks are gone afterwards, while
    // name, kind and preset ID stay.
    mInternals->mColors = other.mInternals->mColors;
}

bool CColorSet::hasSameColors(const CColorSet& other) const
{
    return mInternals->mColors == other.mInternals->mColors;
}

bool CColorSet::operator==(const CColorSet& other) const
{
    return mInternals->mName.equals(other.mInternals->mName, CString::kCompareDefault) &&
            (mInternals->mIsFactoryPreset == other.mInternals->mIsFactoryPreset) &&
            (!mInternals->mIsFactoryPreset || (mInternals->mPresetID == other.mInternals->mPresetID)) &&
            hasSameColors(other);
}

SColorSetInfo CColorSet::getInfo() const
{
    return {mInternals->mIsFactoryPreset, mInternals->mPresetID};
}

const CString& CColorSet::getName() const
{
    return mInternals->mName;
}

const SDictionaryValue* CColorSet::getSavedValue(const CDictionary& dictionary, const CString& key,
        UInt32 acceptedTypes)
{
    if (!dictionary.contains(key))
        return nullptr;

    // Held by reference because its address is returned: callers must keep the dictionary alive
    // and unchanged while they use the result.
    const SDictionaryValue& value = dictionary.getValue(key);
    if ((acceptedTypes & (1U << value.mType)) == 0) {
        CLogServices::logWarning(CString::make("Ignoring the value of type %u under \"%s\"", (unsigned) value.mType,
                (const char*) key.getCString()), CString("reading colour settings"), __FILE__, __func__, __LINE__);
        return nullptr;
    }

    return &value;
}
