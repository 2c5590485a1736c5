/*
 * Keeps a method and a list of criteria, and converts them to and from the dictionary form that is
 * stored. Reading accepts current and older keys, copies the data deeply and filters the list;
 * writing builds fresh containers from the document context under the current keys only. Both
 * factories and copy end in the same private constructor.
 */
#include "CMetadataItemInclusionSettings.h"

#include "CArrayX.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CString.h"

namespace {

const CString kMethodKey("metadataItemInclusionMethod");
const CString kInfosKey("metadataItemInfos");
const CString kLegacyMethodKey("selectionMethod");
const CString kLegacyInfosKey("itemArray");

} // namespace

struct CMetadataItemInclusionSettingsInternals {
    UInt8 mMethod;
    CArrayX mMetadataItemInfos;
};

CMetadataItemInclusionSettings* CMetadataItemInclusionSettings::create(UInt8 method, const CArrayX& metadataItemInfos)
{
    return new CMetadataItemInclusionSettings(method, metadataItemInfos);
}

CMetadataItemInclusionSettings* CMetadataItemInclusionSettings::createFromDictionary(const CDictionaryX& dictionary)
{
    // Each key falls back separately, so a dictionary with the current method key but only the
    // older list key is still read in full. With neither method key, the method is 0.
    const CString& methodKey = dictionary.containsKey(kMethodKey) ? kMethodKey : kLegacyMethodKey;
    const CString& infosKey = dictionary.containsKey(kInfosKey) ? kInfosKey : kLegacyInfosKey;
    // A copy to any depth: what an archive holds lives only as long as the archive.
    CDictionaryX copied(CDictionaryCFImplementation::createDeepCopy(dictionary));
    CArrayX infos = copied.getArray(infosKey);
    // A damaged file may hold anything there; only dictionaries are criteria.
    return create(copied.getUInt8(methodKey, 0),
            (infos.getItemType() == CArrayX::kItemTypeDictionary) ? infos : CArrayX());
}

CMetadataItemInclusionSettings::CMetadataItemInclusionSettings(UInt8 method, const CArrayX& metadataItemInfos) :
        mInternals(new CMetadataItemInclusionSettingsInternals{method, metadataItemInfos})
{
}

CMetadataItemInclusionSettings::~CMetadataItemInclusionSettings()
{
    delete mInternals;
}

CMetadataItemInclusionSettings* CMetadataItemInclusionSettings::copy() const
{
    return create(mInternals->mMethod, mInternals->mMetadataItemInfos);
}

// The fields are replaced inside the existing internals, so a reference from getMetadataItemInfos
// stays valid and then shows the new criteria.
void CMetadataItemInclusionSettings::assign(const CMetadataItemInclusionSettings& other)
{
    mInternals->mMethod = other.mInternals->mMethod;
    mInternals->mMetadataItemInfos = other.mInternals->mMetadataItemInfos;
}

CDictionaryX CMetadataItemInclusionSettings::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = documentContext.createDictionary();
    dictionary.setUInt8(kMethodKey, mInternals->mMethod);
    CArrayX infos = documentContext.createArray();
    // create takes an array of any item type, so the type is tested before entries are read as
    // dictionaries; other types are written as an empty list.
    for (UInt32 i = 0; (mInternals->mMetadataItemInfos.getItemType() == CArrayX::kItemTypeDictionary) &&
            (i < mInternals->mMetadataItemInfos.getCount()); i++)
        infos += mInternals->mMetadataItemInfos.getDictionaryAtIndex(i);
    dictionary.setArray(kInfosKey, infos);
    return dictionary;
}

UInt8 CMetadataItemInclusionSettings::getMethod() const
{
    return mInternals->mMethod;
}

const CArrayX& CMetadataItemInclusionSettings::getMetadataItemInfos() const
{
    return mInternals->mMetadataItemInfos;
}
