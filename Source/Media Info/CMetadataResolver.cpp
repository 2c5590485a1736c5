/*
 * Answers requests for an item's value by looking in the source, then in the fallback, then among
 * the registry's equivalent items, after the source has mapped the item ID. Data, 32-bit unsigned
 * numbers and texts also go through the equivalence's converter; the other getters call the same
 * getter on the provider that was found. No result is kept, so each call searches again. The
 * source, registry and fallback are borrowed and must outlive the resolver and its copies.
 */
#include "CMetadataResolver.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CMetadataItem.h"
#include "CMetadataMap.h"
#include "CMetadataRegistry.h"
#include "CMetadataSource.h"
#include "CString.h"

namespace {

// Where a value was found: the provider, the item ID to read there, and the equivalence that led to it (null when
// the item was found directly). No provider: there is no value.
struct SFoundValue {
    const CMetadataValueProvider* mProvider = nullptr;
    UInt32 mItemID = 0;
    const SEquivalentMetadataItemInfo* mEquivalent = nullptr;
};

} // namespace

struct CMetadataResolverInternals {
    // The item as the source maps it; 0 when it is excluded.
    UInt32 getSourceItemID(UInt32 itemID) const
    {
        // Turns the excluded mark into 0, so callers have one value to test; an item mapped to 0
        // is treated as excluded too.
        UInt32 sourceItemID = mSource->resolveSourceItemID(itemID);
        return (sourceItemID != CMetadataSource::kSourceItemIDExcluded) ? sourceItemID : 0;
    }

    SFoundValue find(UInt32 itemID) const
    {
        UInt32 sourceItemID = getSourceItemID(itemID);
        if (sourceItemID == 0)
            return SFoundValue();
        if (mSource->hasValue(sourceItemID))
            return {mSource, sourceItemID};
        // The fallback is asked for the mapped ID, not the requested one: when the source maps A
        // to B, a request for A reads B here as well.
        if (mFallback->hasValue(sourceItemID))
            return {mFallback, sourceItemID};

        return findEquivalent(sourceItemID);
    }

    // The first equivalence in registration order with a value, the source's before the fallback's.
    SFoundValue findEquivalent(UInt32 itemID) const
    {
        for (const SEquivalentMetadataItemInfo* equivalent : mRegistry->getEquivalentItemInfos(itemID)) {
            // Both providers are tried before the next equivalence. With X registered before Y, X
            // only in the fallback and Y in the source, X wins. The cast gives both pointers one
            // type, which the braced list needs.
            for (const CMetadataValueProvider* provider : {(const CMetadataValueProvider*) mSource, mFallback}) {
                if (equivalent->mItem->hasValue(*provider))
                    return {provider, equivalent->mItem->getItemID(), equivalent};
            }
        }

        return SFoundValue();
    }

    // The found value through the getter; the converter, when the equivalence has one, is given by the caller.
    template <typename T> T get(UInt32 itemID, T (CMetadataValueProvider::*getter)(UInt32) const) const
    {
        // Without a value the result is T(), which is zero for numbers. Converters are not applied
        // here, which is why getData, getUInt32 and getString do their own reading.
        SFoundValue found = find(itemID);
        return (found.mProvider != nullptr) ? (found.mProvider->*getter)(found.mItemID) : T();
    }

    // The data of the item through the text of the one it is mapped to; an empty result when either item does
    // not take part in texts (then equivalences are asked instead).
    bool getDataThroughText(UInt32 itemID, UInt32 sourceItemID, CData& data) const
    {
        const CMetadataItem* item = mRegistry->getItem(itemID);
        const CMetadataItem* sourceItem = mRegistry->getItem(sourceItemID);
        if ((item == nullptr) || (sourceItem == nullptr) || !item->isEditable() || !sourceItem->isDisplayable())
            return false;

        // A scratch map: the requested item parses the text into it and the data is read back
        // under the requested ID. The braces matter, as with parentheses this line would declare a
        // function.
        CMetadataMap map{CDictionaryX()};
        item->setValueFromString(sourceItem->getValueAsString(*mFallback, false), map);
        data = map.getData(itemID);
        // True even when the parsing stored nothing; the caller then returns what the map gave and
        // asks no equivalences.
        return true;
    }

    // The constructor fills these three by position, so their order must stay as it is.
    const CMetadataSource* mSource;
    const CMetadataRegistry* mRegistry;
    const CMetadataValueProvider* mFallback;
};

CMetadataResolver::CMetadataResolver(const CMetadataSource* source, const CMetadataRegistry* registry,
        const CMetadataValueProvider* fallback) : mInternals(new CMetadataResolverInternals{source, registry, fallback})
{
}

CMetadataResolver::~CMetadataResolver()
{
    delete mInternals;
}

bool CMetadataResolver::hasValue(UInt32 itemID) const
{
    return mInternals->find(itemID).mProvider != nullptr;
}

CArrayX CMetadataResolver::getArray(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getArray);
}

// Follows the order of find but not its code, because a mapped item found in the fallback needs a
// step of its own.
CData CMetadataResolver::getData(UInt32 itemID) const
{
    UInt32 sourceItemID = mInternals->getSourceItemID(itemID);
    if (sourceItemID == 0)
        return CData();
    if (mInternals->mSource->hasValue(sourceItemID))
        return mInternals->mSource->getData(sourceItemID);

    if (mInternals->mFallback->hasValue(sourceItemID)) {
        // With an unchanged ID the bytes are already the requested item's. When A is mapped to B
        // they are B's, so they go through B's text and A's parsing instead.
        if (sourceItemID == itemID)
            return mInternals->mFallback->getData(itemID);

        CData data;
        if (mInternals->getDataThroughText(itemID, sourceItemID, data))
            return data;
    }

    // Reached when neither provider has the mapped item, or when the fallback has it but the way
    // through text was refused.
    SFoundValue found = mInternals->findEquivalent(sourceItemID);
    if (found.mProvider == nullptr)
        return CData();
    if (found.mEquivalent->mDataConverterProc == nullptr)
        return found.mProvider->getData(found.mItemID);

    CData data;
    found.mEquivalent->mDataConverterProc(data, found.mItemID, *found.mProvider);
    return data;
}

CDictionaryX CMetadataResolver::getDictionary(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getDictionary);
}

Float32 CMetadataResolver::getFloat32(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getFloat32);
}

Float64 CMetadataResolver::getFloat64(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getFloat64);
}

SInt8 CMetadataResolver::getSInt8(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getSInt8);
}

SInt16 CMetadataResolver::getSInt16(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getSInt16);
}

SInt32 CMetadataResolver::getSInt32(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getSInt32);
}

SInt64 CMetadataResolver::getSInt64(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getSInt64);
}

UInt8 CMetadataResolver::getUInt8(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getUInt8);
}

UInt16 CMetadataResolver::getUInt16(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getUInt16);
}

UInt32 CMetadataResolver::getUInt32(UInt32 itemID) const
{
    SFoundValue found = mInternals->find(itemID);
    if (found.mProvider == nullptr)
        return 0;

    // The converter gets the equivalent item's ID and the provider, and does the reading itself. A
    // value found directly has no equivalence and is read as it stands.
    return ((found.mEquivalent != nullptr) && (found.mEquivalent->mUInt32ConverterProc != nullptr)) ?
            found.mEquivalent->mUInt32ConverterProc(found.mItemID, *found.mProvider) :
            found.mProvider->getUInt32(found.mItemID);
}

UInt64 CMetadataResolver::getUInt64(UInt32 itemID) const
{
    return mInternals->get(itemID, &CMetadataValueProvider::getUInt64);
}

CString CMetadataResolver::getString(UInt32 itemID) const
{
    SFoundValue found = mInternals->find(itemID);
    if (found.mProvider == nullptr)
        return CString::mEmpty;
    // Only a string converter counts here; an equivalence that carries just a data or number
    // converter is read through getString.
    if ((found.mEquivalent == nullptr) || (found.mEquivalent->mStringConverterProc == nullptr))
        return found.mProvider->getString(found.mItemID);

    CString text;
    found.mEquivalent->mStringConverterProc(text, found.mItemID, *found.mProvider);
    return text;
}

bool CMetadataResolver::canProvideValue(UInt32 itemID) const
{
    // Tells only whether the source excludes the item; true does not mean that a value exists,
    // which is what hasValue finds out.
    return mInternals->mSource->getSourceItemID(itemID) != CMetadataSource::kSourceItemIDExcluded;
}

CMetadataResolver* CMetadataResolver::copy() const
{
    // The copy works on the same source, registry and fallback; none of them is duplicated.
    return new CMetadataResolver(mInternals->mSource, mInternals->mRegistry, mInternals->mFallback);
}

CData CMetadataResolver::readFileData(UInt64 position, UInt32 byteCount) const
{
    // Goes straight to the fallback; the source and its mapping play no part.
    return mInternals->mFallback->readFileData(position, byteCount);
}
