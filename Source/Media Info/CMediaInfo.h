// The base of every record that describes media (tracks, files, assets): metadata values plus a stored duration
// and bit rate, with the bit-rate texts shared by the whole family.
//
// Two shapes of assignment and comparison live side by side: the inherited virtual ones copy and compare the
// metadata values only, and each class's own non-virtual operator= and operator== cover all of its fields.
// Dictionary form: the metadata object's plus "bitRate" (UInt32) and "duration" (a time value's form); the
// values of older documents are read under "metaData" / "metaData".

#pragma once

#include "CMetadataObject.h"
#include "CTimeInfo.h"

// In place: every track, file and asset has one.
struct CMediaInfoInternals {
    CTimeInfo mDuration;
    UInt32 mBitRate = 0;

    bool operator==(const CMediaInfoInternals&) const = default;
};

class CMediaInfo : public CMetadataObject {
public:
    CMediaInfo();
    explicit CMediaInfo(const CDictionaryX& dictionary);
    CMediaInfo(const CMediaInfo&) = delete;
    ~CMediaInfo() override;

    UInt32 getTypeID() const override { return 'MeIn'; }
    CMediaInfo* copy() const override;
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    // Files and assets compute these from their parts.
    virtual UInt32 getBitRate() const;
    // Readers of files set a track's duration through the reference.
    virtual CTimeInfo& getDuration();

    void setBitRate(UInt32 bitRate);
    CString getBitRateAsString(bool withUnits) const;

    CMediaInfo& operator=(const CMediaInfo& other);
    bool operator==(const CMediaInfo& other) const;

    // "1024 bps", "1.00 Kibps", "1.00 Mibps"; without units the digits alone.
    static CString sGetBitRateAsString(UInt32 bitRate, bool withUnits);
    // The leading number, scaled by the unit the text names (kbps, Kibps, Mbps, Mibps); 0 without a number.
    static UInt32 sParseBitRate(const CString& text);

private:
    CMediaInfoInternals mInternals;
};
