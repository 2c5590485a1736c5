// The criteria of a smart set: compare-info dictionaries ({"itemID", "operation", "value"}) and the inclusion
// method (1: every criterion must hold; any other value: one suffices).

#pragma once

#include "BasicTypes.h"

class CArrayX;
struct CMetadataItemInclusionSettingsInternals;

class CMetadataItemInclusionSettings {
public:
    // Owned by the caller.
    static CMetadataItemInclusionSettings* create(UInt8 method, const CArrayX& metadataItemInfos);

    ~CMetadataItemInclusionSettings();
    CMetadataItemInclusionSettings(const CMetadataItemInclusionSettings&) = delete;
    CMetadataItemInclusionSettings& operator=(const CMetadataItemInclusionSettings&) = delete;

    UInt8 getMethod() const;
    const CArrayX& getMetadataItemInfos() const;

private:
    CMetadataItemInclusionSettings(UInt8 method, const CArrayX& metadataItemInfos);

    CMetadataItemInclusionSettingsInternals* mInternals;
};
