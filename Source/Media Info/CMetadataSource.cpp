/*
 * Keeps, beside the values of the base class, a dictionary that tells for an item which other item
 * its value is read from. A typed setter stores its value through CMetadataObject and then drops
 * the item's entry, while adding an entry leaves a stored value where it is. The constructor reads
 * the map first and turns to the older list only when the map is empty; getAsDictionary writes the
 * map form alone.
 */
#include "CMetadataSource.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryX.h"
#include "CStoredValues.h"
#include "CString.h"

namespace {

// Built at the first call, so it exists even when a source is created during static
// initialization. The constructor and getAsDictionary share it, which keeps the name read equal to
// the name written.
const CString& sMapKey()
{
    static const CString sKey("sourceMetadataItemIDsMap");
    return sKey;
}

// Storing, finding and removing an entry must build the same text. The texts are also saved in
// documents, so another form would leave saved mappings unfound.
CString sGetKey(UInt32 itemID)
{
    return CString(itemID, CString::EOSTypeForm::kUnquoted);
}

} // namespace

struct CMetadataSourceInternals {
    // Item-ID text -> UInt32 source item ID.
    CDictionaryX mMap;
};

CMetadataSource::CMetadataSource() : mInternals(new CMetadataSourceInternals)
{
}

// The copy gets its own internals, because each destructor deletes the ones it points to.
CMetadataSource::CMetadataSource(const CMetadataSource& other) :
        CMetadataObject(other), mInternals(new CMetadataSourceInternals{other.mInternals->mMap})
{
}

CMetadataSource::CMetadataSource(const CDictionaryX& dictionary) :
        CMetadataObject(dictionary, CString("specified"), CString("metaData")),
        mInternals(new CMetadataSourceInternals{dictionary.getDictionary(sMapKey())})
{
    // An empty map and an absent one look the same here, so both go on to the older list; one
    // entry in the map is enough to ignore that list.
    if (mInternals->mMap.getCount() > 0)
        return;

    // Older documents: one {"item", "source"} per mapping.
    static const CString sItemKey("item");
    static const CString sSourceKey("source");
    CArrayX sources = CStoredValues::getArrayOf(dictionary, CString("sources"), CArrayX::kItemTypeDictionary);
    for (UInt32 i = 0; i < sources.getCount(); i++) {
        CDictionaryX source = sources.getDictionaryAtIndex(i);
        // An entry without a source reads as 0, which removes instead of storing. Later entries
        // win: A from B followed by A without a source leaves A unmapped.
        setSourceItemID(source.getUInt32(sItemKey, 0), source.getUInt32(sSourceKey, kSourceItemIDNone));
    }
}

CMetadataSource::~CMetadataSource()
{
    delete mInternals;
}

CMetadataSource* CMetadataSource::copy() const
{
    return new CMetadataSource(*this);
}

// Dropping the entry also lifts an exclusion: an item mapped to 1 resolves to itself again once it
// is given a value. The other setters work the same way.
void CMetadataSource::setArray(UInt32 itemID, const CArrayX& value)
{
    CMetadataObject::setArray(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setData(UInt32 itemID, const CData& value)
{
    CMetadataObject::setData(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    CMetadataObject::setDictionary(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setFloat32(UInt32 itemID, const Float32& value)
{
    CMetadataObject::setFloat32(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setFloat64(UInt32 itemID, const Float64& value)
{
    CMetadataObject::setFloat64(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setSInt8(UInt32 itemID, const SInt8& value)
{
    CMetadataObject::setSInt8(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setSInt16(UInt32 itemID, const SInt16& value)
{
    CMetadataObject::setSInt16(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setSInt32(UInt32 itemID, const SInt32& value)
{
    CMetadataObject::setSInt32(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setSInt64(UInt32 itemID, const SInt64& value)
{
    CMetadataObject::setSInt64(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setUInt8(UInt32 itemID, const UInt8& value)
{
    CMetadataObject::setUInt8(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setUInt16(UInt32 itemID, const UInt16& value)
{
    CMetadataObject::setUInt16(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setUInt32(UInt32 itemID, const UInt32& value)
{
    CMetadataObject::setUInt32(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setUInt64(UInt32 itemID, const UInt64& value)
{
    CMetadataObject::setUInt64(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

void CMetadataSource::setString(UInt32 itemID, const CString& value)
{
    CMetadataObject::setString(itemID, value);
    setSourceItemID(itemID, kSourceItemIDNone);
}

CDictionaryX CMetadataSource::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMetadataObject::getAsDictionary(documentContext);
    // A snapshot: later mappings must not reach the written form.
    dictionary.setDictionary(sMapKey(),
            CDictionaryX(CDictionaryCFImplementation::createDeepCopy(mInternals->mMap)));
    return dictionary;
}

// Assigns into the existing internals, so the pointer the destructor deletes stays this object's
// own.
CMetadataSource& CMetadataSource::operator=(const CMetadataSource& other)
{
    if (this == &other)
        return *this;

    CMetadataObject::operator=(other);
    mInternals->mMap = other.mInternals->mMap;
    return *this;
}

// An item mapped to itself resolves like an unmapped one but has an entry, so two such sources
// compare as different.
bool CMetadataSource::operator==(const CMetadataSource& other) const
{
    return CMetadataObject::operator==(other) && (mInternals->mMap == other.mInternals->mMap);
}

// With an empty map the removal ends before the key text is built, which spares that work at each
// value set in a source without mappings.
void CMetadataSource::setSourceItemID(UInt32 itemID, UInt32 sourceItemID)
{
    if (sourceItemID != kSourceItemIDNone)
        mInternals->mMap.setUInt32(sGetKey(itemID), sourceItemID);
    else if (mInternals->mMap.getCount() > 0)
        mInternals->mMap.removeKey(sGetKey(itemID));
}

UInt32 CMetadataSource::getSourceItemID(UInt32 itemID) const
{
    return (mInternals->mMap.getCount() > 0) ? mInternals->mMap.getUInt32(sGetKey(itemID), kSourceItemIDNone) :
            kSourceItemIDNone;
}

// Follows one step only: with A mapped to B and B to C, A gives B. An excluded item gives 1, which
// the caller must test for before reading.
UInt32 CMetadataSource::resolveSourceItemID(UInt32 itemID) const
{
    UInt32 sourceItemID = getSourceItemID(itemID);
    return (sourceItemID != kSourceItemIDNone) ? sourceItemID : itemID;
}

// The specified values stay, and items that were excluded resolve to themselves again.
void CMetadataSource::removeAllSourceItemIDs()
{
    mInternals->mMap.removeAllKeys();
}
