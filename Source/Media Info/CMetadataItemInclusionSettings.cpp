#include "CMetadataItemInclusionSettings.h"

#include "CArrayX.h"

struct CMetadataItemInclusionSettingsInternals {
    UInt8 mMethod;
    CArrayX mMetadataItemInfos;
};

CMetadataItemInclusionSettings* CMetadataItemInclusionSettings::create(UInt8 method, const CArrayX& metadataItemInfos)
{
    return new CMetadataItemInclusionSettings(method, metadataItemInfos);
}

CMetadataItemInclusionSettings::CMetadataItemInclusionSettings(UInt8 method, const CArrayX& metadataItemInfos) :
        mInternals(new CMetadataItemInclusionSettingsInternals{method, metadataItemInfos})
{
}

CMetadataItemInclusionSettings::~CMetadataItemInclusionSettings()
{
    delete mInternals;
}

UInt8 CMetadataItemInclusionSettings::getMethod() const
{
    return mInternals->mMethod;
}

const CArrayX& CMetadataItemInclusionSettings::getMetadataItemInfos() const
{
    return mInternals->mMetadataItemInfos;
}
