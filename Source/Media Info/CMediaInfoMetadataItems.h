// The items of facts about media rather than stored tags: a media info's duration and bit rate ('MeIn'), an audio
// track's format and levels ('CAMI'), a video track's format ('CVMI'), a file's name, type, sizes and dates
// ('CFMI') and an asset's library ('MeAs'), with the display names and default column widths of these families
// and of the database items, and the widths of the Pro Tools items. Each item reads its value from the media info
// object the provider is: an asset answers for the only audio (or video) track of its first file. Other providers
// give the empty text and fixed values (bits 253, sample rate -40, channels and channel map 0xFFFD, levels and
// video sizes and rates -1, duration and bit rate 0). Only 'FlFC' may be edited; the others are read-only and
// never copied.

#pragma once

#include "CStringMetadataItem.h"
#include "CTimeInfoMetadataItem.h"
#include "TNumericMetadataItem.h"

class CMetadataItemInclusionSettings;
class CMetadataItemValueCompareInfo;

// Registers the five families and their items with the shared registry, in their order.
void sRegisterMediaInfoFamilies();

// The empty text for an ID that the family does not know.
CString sGetGeneralInfoItemName(UInt32 itemID, bool withFamily);
CString sGetAudioInfoItemName(UInt32 itemID, bool withFamily);
CString sGetVideoInfoItemName(UInt32 itemID, bool withFamily);
CString sGetFileInfoItemName(UInt32 itemID, bool withFamily);
CString sGetLibraryItemName(UInt32 itemID, bool withFamily);
CString sGetDatabaseItemName(UInt32 itemID, bool withFamily);
CString sGetGeneralInfoFamilyName();
CString sGetAudioInfoFamilyName();
CString sGetVideoInfoFamilyName();
CString sGetFileInfoFamilyName();
CString sGetAssetInfoFamilyName();

// The shared default width for an ID that the family does not know, and for items without a width of their own.
UInt16 sGetGeneralInfoColumnWidth(UInt32 itemID);
UInt16 sGetAudioInfoColumnWidth(UInt32 itemID);
UInt16 sGetVideoInfoColumnWidth(UInt32 itemID);
UInt16 sGetFileInfoColumnWidth(UInt32 itemID);
UInt16 sGetLibraryItemColumnWidth(UInt32 itemID);
UInt16 sGetDatabaseItemColumnWidth(UInt32 itemID);
UInt16 sGetProToolsColumnWidth(UInt32 itemID);
// 0 until the default column settings set it at launch, before any width is asked for.
UInt16 sGetSharedDefaultColumnWidth();
void sSetSharedDefaultColumnWidth(UInt16 width);

// The criterion that the file name is the empty text, which the smart-set editor offers first.
const CMetadataItemValueCompareInfo& sGetDefaultFilenameCompareInfo();
// The criteria of a smart set without stored ones: method 0 and that one criterion.
const CMetadataItemInclusionSettings& sGetDefaultMetadataItemInclusionSettings();

// Values made from the media info, never stored: an item has a value for a provider exactly when it has a text for
// it, so that a search sees what the columns show.
template <typename TItem> class TMediaInfoMetadataItem : public TItem {
public:
    using TItem::TItem;

    bool hasValue(const CMetadataValueProvider& provider) const override
            { return !this->getValueAsString(provider, false).isEmpty(); }
};

// MARK: General info

class CMediaInfoDurationMetadataItem : public TMediaInfoMetadataItem<CTimeInfoMetadataItem> {
public:
    CMediaInfoDurationMetadataItem();

    CMetadataItem* copy() const override { return new CMediaInfoDurationMetadataItem(); }
    CTimeInfo getValue(const CMetadataValueProvider& provider) const override;
    // The program-wide time unit.
    UInt32 getTimeFormat() const override;
};

class CMediaInfoBitrateMetadataItem : public TMediaInfoMetadataItem<TIntegerMetadataItem<UInt32>> {
public:
    CMediaInfoBitrateMetadataItem();

    CMetadataItem* copy() const override { return new CMediaInfoBitrateMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    UInt32 getValue(const CMetadataValueProvider& provider) const override;
};

// MARK: Audio info

class CAudioTrackMediaInfoCodecMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CAudioTrackMediaInfoCodecMetadataItem();

    CMetadataItem* copy() const override { return new CAudioTrackMediaInfoCodecMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

class CAudioTrackMediaInfoBitsMetadataItem : public TMediaInfoMetadataItem<TIntegerMetadataItem<UInt8>> {
public:
    CAudioTrackMediaInfoBitsMetadataItem();

    CMetadataItem* copy() const override { return new CAudioTrackMediaInfoBitsMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    UInt8 getValue(const CMetadataValueProvider& provider) const override;
};

class CAudioTrackMediaInfoSampleRateMetadataItem : public TMediaInfoMetadataItem<TFloatMetadataItem<Float32>> {
public:
    CAudioTrackMediaInfoSampleRateMetadataItem();

    CMetadataItem* copy() const override { return new CAudioTrackMediaInfoSampleRateMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    Float32 getValue(const CMetadataValueProvider& provider) const override;
};

class CAudioTrackMediaInfoChannelsMetadataItem : public TMediaInfoMetadataItem<TIntegerMetadataItem<UInt16>> {
public:
    CAudioTrackMediaInfoChannelsMetadataItem();

    CMetadataItem* copy() const override { return new CAudioTrackMediaInfoChannelsMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    UInt16 getValue(const CMetadataValueProvider& provider) const override;
};

class CAudioTrackMediaInfoChannelMapMetadataItem : public TMediaInfoMetadataItem<TIntegerMetadataItem<UInt16>> {
public:
    CAudioTrackMediaInfoChannelMapMetadataItem();

    CMetadataItem* copy() const override { return new CAudioTrackMediaInfoChannelMapMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    UInt16 getValue(const CMetadataValueProvider& provider) const override;
};

class CAudioTrackMediaInfoPeakValueMetadataItem : public TMediaInfoMetadataItem<TFloatMetadataItem<Float32>> {
public:
    CAudioTrackMediaInfoPeakValueMetadataItem();

    CMetadataItem* copy() const override { return new CAudioTrackMediaInfoPeakValueMetadataItem(); }
    // In decibels.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    Float32 getValue(const CMetadataValueProvider& provider) const override;
};

class CAudioTrackMediaInfoRMSValueMetadataItem : public TMediaInfoMetadataItem<TFloatMetadataItem<Float32>> {
public:
    CAudioTrackMediaInfoRMSValueMetadataItem();

    CMetadataItem* copy() const override { return new CAudioTrackMediaInfoRMSValueMetadataItem(); }
    // In decibels.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    Float32 getValue(const CMetadataValueProvider& provider) const override;
};

// MARK: Video info

class CVideoTrackMediaInfoCodecMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CVideoTrackMediaInfoCodecMetadataItem();

    CMetadataItem* copy() const override { return new CVideoTrackMediaInfoCodecMetadataItem(); }
    // Empty for codec 0.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

class CVideoTrackMediaInfoFrameWidthMetadataItem : public TMediaInfoMetadataItem<TFloatMetadataItem<Float32>> {
public:
    CVideoTrackMediaInfoFrameWidthMetadataItem();

    CMetadataItem* copy() const override { return new CVideoTrackMediaInfoFrameWidthMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    Float32 getValue(const CMetadataValueProvider& provider) const override;
};

class CVideoTrackMediaInfoFrameHeightMetadataItem : public TMediaInfoMetadataItem<TFloatMetadataItem<Float32>> {
public:
    CVideoTrackMediaInfoFrameHeightMetadataItem();

    CMetadataItem* copy() const override { return new CVideoTrackMediaInfoFrameHeightMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    Float32 getValue(const CMetadataValueProvider& provider) const override;
};

class CVideoTrackMediaInfoFrameSizeMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CVideoTrackMediaInfoFrameSizeMetadataItem();

    CMetadataItem* copy() const override { return new CVideoTrackMediaInfoFrameSizeMetadataItem(); }
    // Without " pixels".
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

class CVideoTrackMediaInfoFramerateMetadataItem : public TMediaInfoMetadataItem<TFloatMetadataItem<Float32>> {
public:
    CVideoTrackMediaInfoFramerateMetadataItem();

    CMetadataItem* copy() const override { return new CVideoTrackMediaInfoFramerateMetadataItem(); }
    // Without unit.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    Float32 getValue(const CMetadataValueProvider& provider) const override;
};

// MARK: File info

class CFileMediaInfoTypeMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CFileMediaInfoTypeMetadataItem();

    CMetadataItem* copy() const override { return new CFileMediaInfoTypeMetadataItem(); }
    // "Unknown" for a type that no file type registers.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

// A track row shows five blanks, its file's name and " - Audio Track" or " - Video Track".
class CFileMediaInfoFilenameMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CFileMediaInfoFilenameMetadataItem();

    CMetadataItem* copy() const override { return new CFileMediaInfoFilenameMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;

protected:
    // The names are read from the files alone.
    bool readsValueTextFromAnyThread() const override { return true; }
};

// The name of a file or the file names of an asset without the last extension.
class CFileMediaInfoFilenameNoExtensionMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CFileMediaInfoFilenameNoExtensionMetadataItem();

    CMetadataItem* copy() const override { return new CFileMediaInfoFilenameNoExtensionMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

// The stored data and resource fork sizes added; shown for files and assets only.
class CFileMediaInfoTotalFileSizeMetadataItem : public TMediaInfoMetadataItem<TIntegerMetadataItem<UInt64>> {
public:
    CFileMediaInfoTotalFileSizeMetadataItem();

    CMetadataItem* copy() const override { return new CFileMediaInfoTotalFileSizeMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    UInt64 getValue(const CMetadataValueProvider& provider) const override;
};

// MARK: Asset info

class CMediaAssetLibraryNameMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CMediaAssetLibraryNameMetadataItem();

    CMetadataItem* copy() const override { return new CMediaAssetLibraryNameMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

class CMediaAssetLibraryFolderNameMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CMediaAssetLibraryFolderNameMetadataItem();

    CMetadataItem* copy() const override { return new CMediaAssetLibraryFolderNameMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};

class CMediaAssetLibraryFolderPathMetadataItem : public TMediaInfoMetadataItem<CStringMetadataItem> {
public:
    CMediaAssetLibraryFolderPathMetadataItem();

    CMetadataItem* copy() const override { return new CMediaAssetLibraryFolderPathMetadataItem(); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};
