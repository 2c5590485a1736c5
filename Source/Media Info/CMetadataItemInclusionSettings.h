// The criteria of a smart set: compare-info dictionaries ({"itemID", "operation", "value"}) and the inclusion
// method (1: every criterion must hold; any other value: one suffices).
//
// Dictionary form: "metadataItemInclusionMethod" (UInt8) and "metadataItemInfos"; older files: "selectionMethod"
// and "itemArray", read when the current keys are absent.

#pragma once

#include "BasicTypes.h"

class CArrayX;
class CDictionaryX;
class CDocumentContext;
struct CMetadataItemInclusionSettingsInternals;

class CMetadataItemInclusionSettings {
public:
    // Owned by the caller.
    static CMetadataItemInclusionSettings* create(UInt8 method, const CArrayX& metadataItemInfos);
    static CMetadataItemInclusionSettings* createFromDictionary(const CDictionaryX& dictionary);

    ~CMetadataItemInclusionSettings();
    CMetadataItemInclusionSettings(const CMetadataItemInclusionSettings&) = delete;
    CMetadataItemInclusionSettings& operator=(const CMetadataItemInclusionSettings&) = delete;

    CMetadataItemInclusionSettings* copy() const;
    void assign(const CMetadataItemInclusionSettings& other);
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const;

    UInt8 getMethod() const;
    const CArrayX& getMetadataItemInfos() const;

private:
    CMetadataItemInclusionSettings(UInt8 method, const CArrayX& metadataItemInfos);

    CMetadataItemInclusionSettingsInternals* mInternals;
};
