// One video track of a movie: codec, codec settings (kept in the record, not as metadata), frame size and rate.
// A size or rate of -1 is unknown.
//
// Dictionary form: the media info's plus "codecTypeID", "codecSettings" (only when there are settings),
// "framerate", "frameWidth" and "frameHeight" (Float32). Older documents kept the size as 16.16 fixed-point
// numbers, which are recognised by their empty low 16 bits.

#pragma once

#include "CMediaInfo.h"

class CData;
class CFileMediaInfo;
struct CVideoTrackMediaInfoInternals;

class CVideoTrackMediaInfo : public CMediaInfo {
public:
    // Size 0 by 0, rate unknown, codec 0.
    explicit CVideoTrackMediaInfo(CFileMediaInfo* parent);
    CVideoTrackMediaInfo(CFileMediaInfo* parent, const CDictionaryX& dictionary);
    ~CVideoTrackMediaInfo() override;

    UInt32 getTypeID() const override { return 'CVMI'; }
    // Without a parent.
    CVideoTrackMediaInfo* copy() const override;
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    virtual CFileMediaInfo* getParentFileMediaInfo() const;

    // The parent stays.
    CVideoTrackMediaInfo& operator=(const CVideoTrackMediaInfo& other);
    bool operator==(const CVideoTrackMediaInfo& other) const;
    // The same picture format, whatever the media-info part.
    bool isSameFormat(const CVideoTrackMediaInfo& other) const;

    UInt32 getCodecTypeID() const;
    void setCodecTypeID(UInt32 codecTypeID);
    // Empty data removes them.
    void setCodecSettings(const CData& settings);
    Float32 getFrameWidth() const;
    Float32 getFrameHeight() const;
    void setFrameWidth(Float32 width);
    void setFrameHeight(Float32 height);
    void setFrameSize(Float32 width, Float32 height);
    Float32 getFrameRate() const;
    void setFrameRate(Float32 frameRate);

    CString getFrameWidthAsString(bool withUnit) const;
    CString getFrameHeightAsString(bool withUnit) const;
    CString getFrameSizeAsString(bool withUnit) const;
    CString getFrameRateAsString(bool withUnit) const;

    // "640 pixels", "1 pixel"; empty for -1.
    static CString sGetFrameWidthAsString(bool withUnit, Float32 width);
    static CString sGetFrameHeightAsString(bool withUnit, Float32 height);
    // "640 x 480 pixels"; empty when either is -1.
    static CString sGetFrameSizeAsString(bool withUnit, Float32 width, Float32 height);
    // "25", "29.97"; empty for -1.
    static CString sGetFrameRateAsString(bool withUnit, Float32 frameRate);
    // -1 for empty text, else the leading number.
    static Float32 sParseFrameWidth(const CString& text);
    static Float32 sParseFrameHeight(const CString& text);
    static Float32 sParseFrameRate(const CString& text);

private:
    CVideoTrackMediaInfoInternals* mInternals;
};
