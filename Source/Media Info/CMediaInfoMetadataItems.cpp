/*
 * Defines the metadata items that show the duration, codec, levels, frame size, file names, sizes
 * and library of a media record, and registers them in families. An item is handed a provider,
 * tests its four-character type ID, casts it down and returns a typed value or a text; a provider
 * of a kind it does not serve gives a placeholder or an empty text. Item names and column widths
 * come from constant tables searched by item ID. The state shared by the whole unit is the default
 * column width, the default filename rule and the inclusion settings built from that rule.
 */
#include "CMediaInfoMetadataItems.h"

#include "CArrayX.h"
#include "CAudioCodecNames.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileTypeNames.h"
#include "CMetadataItemInclusionSettings.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CQFMetadataRegistry.h"
#include "CStringSpecialFormattingMetadataItem.h"
#include "CTimeInfo.h"
#include "CURLCFImplementation.h"
#include "CUniversalTimeMetadataItem.h"
#include "CVideoTrackMediaInfo.h"

#include <algorithm>
#include <iterator>

namespace {

// The usual flags: shown in lists and not editable. The duration item differs, passing the
// read-only flag alone.
constexpr UInt32 kShownFlags = CMetadataItem::kMetadataItemFlagReadOnly | CMetadataItem::kMetadataItemFlagDisplayable;
// Used for the 'FlFC' item alone, the one item registered here that can be edited.
constexpr UInt32 kEditableFlags =
        CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
// The two fork-size items and the total-size text all use this number format, so the three size
// columns read alike. Change it here and not at one of its uses.
constexpr UInt32 kByteCountFormat = 96;
// This and the other unknown values below are what getValue returns for a provider without audio
// or video. The text methods test the provider's kind before they format, so these numbers reach
// callers of getValue but are not shown as text for such a provider.
constexpr UInt8 kUnknownBitDepth = 253;
constexpr Float32 kUnknownSampleRate = -40.0f;
constexpr UInt16 kUnknownChannels = 0xFFFD;
constexpr Float32 kUnknownValue = -1.0f;
constexpr Float32 kFullScale = 1.0f;

// Stays 0 until sSetSharedDefaultColumnWidth is called, so a width look-up made before that can
// return 0.
UInt16 sSharedDefaultColumnWidth = 0;

// A width of 0 stands for the shared default.
struct SItemInfo {
    // Must be unique within its table, because the search stops at the first match.
    UInt32 mItemID;
    const char* mName;
    // For places where the family is not evident. It differs from the short name for the two
    // codecs and the file type, where "Codec" becomes "Audio Codec" or "Video Codec" and "Type"
    // becomes "File Type".
    const char* mNameWithFamily;
    UInt16 mWidth;
};

// The tables hold only numbers and literals, so they are constant-initialised and ready for an
// item that is constructed during static initialisation.
const SItemInfo sGeneralInfoItems[] = {{'Dura', "Duration", "Duration", 91}, {'BtRt', "Bitrate", "Bitrate", 103}};
const SItemInfo sAudioInfoItems[] = {{'ACdc', "Codec", "Audio Codec", 167}, {'ABts', "Bits", "Bits", 72},
        {'ARte', "Sample Rate", "Sample Rate", 97}, {'AChn', "Channels", "Channels", 72},
        {'AChm', "Channel Map", "Channel Map", 72}, {'APek', "Peak Value", "Peak Value", 80},
        {'ARMS', "RMS Value", "RMS Value", 80}};
const SItemInfo sVideoInfoItems[] = {{'VCdc', "Codec", "Video Codec", 134},
        {'VWid', "Frame Width", "Frame Width", 90}, {'VHei', "Frame Height", "Frame Height", 95},
        {'VSze', "Frame Size", "Frame Size", 83}, {'VRte', "Framerate", "Framerate", 80}};
// 'FlNX' is the one row in these tables with width 0, so its column follows the shared default.
// 'FIda' and 'FIrs' are more than labels: the total-size item reads the provider under the same
// two IDs.
const SItemInfo sFileInfoItems[] = {{'FlTy', "Type", "File Type", 132}, {'FlNm', "Filename", "Filename", 225},
        {'FlNX', "Filename (no extension)", "Filename (no extension)", 0},
        {'FIda', "Data Fork Size", "Data Fork Size", 100}, {'FIrs', "Resource Fork Size", "Resource Fork Size", 123},
        {'FlFS', "Total File Size", "Total File Size", 88}, {'FlCD', "Creation Date", "Creation Date", 158},
        {'FlMD', "Modification Date", "Modification Date", 158},
        {'FlFC', "Spotlight Comment", "Spotlight Comment", 140}};
// Registered under the 'MeAs' family, though the rows have a table and look-up functions of their
// own.
const SItemInfo sLibraryItems[] = {{'LNam', "Library Name", "Library Name", 200},
        {'LFNm', "Library Folder Name", "Library Folder Name", 225}, {'LPth', "Library Path", "Library Path", 225}};
// Names and widths only: sRegisterMediaInfoFamilies registers no item for these IDs.
const SItemInfo sDatabaseItems[] = {{'DBdi', "CD Name", "CD Name", 100},
        {'DBdt', "CD Name/Track/Index", "CD Name/Track/Index", 120}, {'DBin', "CD Index", "CD Index", 55},
        {'DBtr', "CD Track", "CD Track", 55}, {'MAAd', "Asset Added Date", "Asset Added Date", 200}};

// Taking the array by reference lets the compiler deduce the row count, so a row can be added to a
// table without touching any look-up. Null means the ID is not in this table.
template <size_t kCount> const SItemInfo* sFind(const SItemInfo (&infos)[kCount], UInt32 itemID)
{
    const SItemInfo* found = std::find_if(std::begin(infos), std::end(infos),
            [itemID](const SItemInfo& info) { return info.mItemID == itemID; });
    return (found != std::end(infos)) ? found : nullptr;
}

// An ID from another table is no error but gives an empty name: 'VCdc' asked of the audio table
// finds nothing. The caller therefore has to pick the table that belongs to the ID's family.
template <size_t kCount> CString sGetName(const SItemInfo (&infos)[kCount], UInt32 itemID, bool withFamily)
{
    const SItemInfo* info = sFind(infos, itemID);
    if (info == nullptr)
        return CString::mEmpty;

    return CString(withFamily ? info->mNameWithFamily : info->mName);
}

// An unknown ID and a row of width 0 end in the same default. 'Dura' in the general table gives
// 91, 'FlNX' in the file table gives the shared width, and so does 'Dura' asked of the file table.
template <size_t kCount> UInt16 sGetWidth(const SItemInfo (&infos)[kCount], UInt32 itemID)
{
    const SItemInfo* info = sFind(infos, itemID);
    return ((info != nullptr) && (info->mWidth != 0)) ? info->mWidth : sSharedDefaultColumnWidth;
}

// MARK: Providers by kind

const CMultiFileMediaInfo* sGetAsset(const CMetadataValueProvider& provider)
{
    // The type ID is compared exactly and decides the cast, so a subclass that reports another ID
    // is not recognised as an asset. The result is the multi-file base class, which is all the
    // value readers need.
    return (provider.getTypeID() == 'MeAs') ? static_cast<const CMediaAsset*>(&provider) : nullptr;
}

// An asset gives null here even though it holds files; callers that serve both kinds ask sGetAsset
// as well.
const CFileMediaInfo* sGetFile(const CMetadataValueProvider& provider)
{
    return (provider.getTypeID() == 'CFMI') ? static_cast<const CFileMediaInfo*>(&provider) : nullptr;
}

const CAudioTrackMediaInfo* sGetAudioTrack(const CMetadataValueProvider& provider)
{
    return (provider.getTypeID() == 'CAMI') ? static_cast<const CAudioTrackMediaInfo*>(&provider) : nullptr;
}

const CVideoTrackMediaInfo* sGetVideoTrack(const CMetadataValueProvider& provider)
{
    return (provider.getTypeID() == 'CVMI') ? static_cast<const CVideoTrackMediaInfo*>(&provider) : nullptr;
}

const CMediaInfo* sGetMediaInfo(const CMetadataValueProvider& provider)
{
    // These are the kinds known to derive from CMediaInfo, and the cast is valid for them alone. A
    // new subclass with its own type ID must be added here, or its duration reads as a default
    // time and its bit rate as 0.
    switch (provider.getTypeID()) {
        case 'MeIn': case 'CAMI': case 'CVMI': case 'CFMI': case 'MeAs':
            return static_cast<const CMediaInfo*>(&provider);
        default:
            return nullptr;
    }
}

// An asset counts as an audio provider and a video provider at once, whether or not it has such a
// track. For an asset without one, the shown text depends on what the asset itself answers.
bool sIsAudioProvider(const CMetadataValueProvider& provider)
{
    return (sGetAsset(provider) != nullptr) || (sGetAudioTrack(provider) != nullptr);
}

bool sIsVideoProvider(const CMetadataValueProvider& provider)
{
    return (sGetAsset(provider) != nullptr) || (sGetVideoTrack(provider) != nullptr);
}

// The asset's value for its only audio track, the track's own, else the value for other providers.
template <typename T, typename A, typename K>
T sGetAudioValue(const CMetadataValueProvider& provider, A assetValue, K trackValue, T otherValue)
{
    if (const CMultiFileMediaInfo* asset = sGetAsset(provider))
        return assetValue(*asset);
    if (const CAudioTrackMediaInfo* track = sGetAudioTrack(provider))
        return trackValue(*track);

    return otherValue;
}

// The video counterpart of sGetAudioValue. Callers name T explicitly, because a fallback written
// as a plain 0 would otherwise make T an int instead of the value's own type.
template <typename T, typename A, typename K>
T sGetVideoValue(const CMetadataValueProvider& provider, A assetValue, K trackValue, T otherValue)
{
    if (const CMultiFileMediaInfo* asset = sGetAsset(provider))
        return assetValue(*asset);
    if (const CVideoTrackMediaInfo* track = sGetVideoTrack(provider))
        return trackValue(*track);

    return otherValue;
}

// Serves assets and files only. A track gives an empty text here, so the filename item handles
// tracks before it calls this.
CString sGetFilenameText(const CMetadataValueProvider& provider)
{
    if (const CMultiFileMediaInfo* asset = sGetAsset(provider))
        return asset->getFilenamesAsString();
    if (const CFileMediaInfo* file = sGetFile(provider))
        return file->getFilename();

    return CString::mEmpty;
}

// Five blanks indent a track row under its file's row.
CString sGetTrackRowText(const CFileMediaInfo* parent, const char* suffix)
{
    // An audio track of "Kick.wav" reads "     Kick.wav - Audio Track". Without a parent file the
    // whole row is empty, not a bare suffix.
    return (parent != nullptr) ? (CString("     ") + parent->getFilename() + CString(suffix)) : CString::mEmpty;
}

CString sRemovingExtension(const CString& name)
{
    CString extension = CURLCFImplementation::sGetPathExtension(name);
    // "Kick.wav" has 8 characters and its extension 3, so 8 - 3 - 1 = 4 characters stay: "Kick".
    // The extra 1 is the dot, which the extension text does not count. Without the test for an
    // empty extension, a name such as "Kick" would lose its last letter.
    return extension.isEmpty() ? name : name.getSubString(0, name.getLength() - extension.getLength() - 1);
}

// Repeats the type test instead of calling sGetAsset, because the library is asked of CMediaAsset
// itself and sGetAsset hands out only its base class.
const CMediaAssetLibrary* sGetLibrary(const CMetadataValueProvider& provider)
{
    if (provider.getTypeID() != 'MeAs')
        return nullptr;

    return static_cast<const CMediaAsset&>(provider).getMediaAssetLibrary();
}

} // namespace

// Enters each family first and then its items, using as the family ID the type ID of the record
// the family describes. The items are temporaries made for the call, so nothing in this unit owns
// them afterwards. An item class that is not listed here does not reach the registry through this
// function.
void sRegisterMediaInfoFamilies()
{
    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    registry.registerFamily('MeIn', sGetGeneralInfoFamilyName(), CMetadataRegistry::kFamilyMaskGeneralInformation);
    registry.registerItem('MeIn', CMediaInfoDurationMetadataItem());
    registry.registerItem('MeIn', CMediaInfoBitrateMetadataItem());

    registry.registerFamily('CAMI', sGetAudioInfoFamilyName(), CMetadataRegistry::kFamilyMaskAudioTracks);
    registry.registerItem('CAMI', CAudioTrackMediaInfoCodecMetadataItem());
    registry.registerItem('CAMI', CAudioTrackMediaInfoBitsMetadataItem());
    registry.registerItem('CAMI', CAudioTrackMediaInfoSampleRateMetadataItem());
    registry.registerItem('CAMI', CAudioTrackMediaInfoChannelsMetadataItem());
    registry.registerItem('CAMI', CAudioTrackMediaInfoChannelMapMetadataItem());
    registry.registerItem('CAMI', CAudioTrackMediaInfoPeakValueMetadataItem());
    registry.registerItem('CAMI', CAudioTrackMediaInfoRMSValueMetadataItem());

    registry.registerFamily('CVMI', sGetVideoInfoFamilyName(), CMetadataRegistry::kFamilyMaskVideoTracks);
    registry.registerItem('CVMI', CVideoTrackMediaInfoCodecMetadataItem());
    registry.registerItem('CVMI', CVideoTrackMediaInfoFrameWidthMetadataItem());
    registry.registerItem('CVMI', CVideoTrackMediaInfoFrameHeightMetadataItem());
    registry.registerItem('CVMI', CVideoTrackMediaInfoFrameSizeMetadataItem());
    registry.registerItem('CVMI', CVideoTrackMediaInfoFramerateMetadataItem());

    registry.registerFamily('CFMI', sGetFileInfoFamilyName(), CMetadataRegistry::kFamilyMaskFiles);
    registry.registerItem('CFMI', CFileMediaInfoTypeMetadataItem());
    registry.registerItem('CFMI', CFileMediaInfoFilenameMetadataItem());
    registry.registerItem('CFMI', CFileMediaInfoFilenameNoExtensionMetadataItem());
    // The fork sizes have no class of their own in this unit. The generic formatting item is told
    // its ID, names and number format, so the names must be looked up here and not in a
    // constructor.
    for (UInt32 itemID : {'FIda', 'FIrs'})
        registry.registerItem('CFMI', CStringSpecialFormattingMetadataItem(itemID, sGetFileInfoItemName(itemID, false),
                sGetFileInfoItemName(itemID, true), kShownFlags, kByteCountFormat));
    registry.registerItem('CFMI', CFileMediaInfoTotalFileSizeMetadataItem());
    // The two dates differ in ID and names only, so one loop gives both the same settings.
    for (UInt32 itemID : {'FlCD', 'FlMD'})
        registry.registerItem('CFMI', CUniversalTimeMetadataItem(itemID, sGetFileInfoItemName(itemID, false),
                sGetFileInfoItemName(itemID, true), kShownFlags, 2, 1));
    // A generic string item too, but registered with the editable flags in place of the shown
    // ones.
    registry.registerItem('CFMI', CStringMetadataItem('FlFC', sGetFileInfoItemName('FlFC', false),
            sGetFileInfoItemName('FlFC', true), kEditableFlags));

    registry.registerFamily('MeAs', sGetAssetInfoFamilyName(), CMetadataRegistry::kFamilyMaskAssets);
    registry.registerItem('MeAs', CMediaAssetLibraryNameMetadataItem());
    registry.registerItem('MeAs', CMediaAssetLibraryFolderNameMetadataItem());
    registry.registerItem('MeAs', CMediaAssetLibraryFolderPathMetadataItem());
}

// MARK: Names and widths

CString sGetGeneralInfoItemName(UInt32 itemID, bool withFamily)
{
    return sGetName(sGeneralInfoItems, itemID, withFamily);
}

CString sGetAudioInfoItemName(UInt32 itemID, bool withFamily)
{
    return sGetName(sAudioInfoItems, itemID, withFamily);
}

CString sGetVideoInfoItemName(UInt32 itemID, bool withFamily)
{
    return sGetName(sVideoInfoItems, itemID, withFamily);
}

// Besides the item constructors, the registration calls this for the generic fork, date and
// comment items, which do not look up their own names.
CString sGetFileInfoItemName(UInt32 itemID, bool withFamily)
{
    return sGetName(sFileInfoItems, itemID, withFamily);
}

// Library IDs are found here and not through sGetFileInfoItemName, although an asset provides both
// kinds of item.
CString sGetLibraryItemName(UInt32 itemID, bool withFamily)
{
    return sGetName(sLibraryItems, itemID, withFamily);
}

CString sGetDatabaseItemName(UInt32 itemID, bool withFamily)
{
    return sGetName(sDatabaseItems, itemID, withFamily);
}

CString sGetGeneralInfoFamilyName()
{
    return CString("General Info");
}

CString sGetAudioInfoFamilyName()
{
    return CString("Audio Info");
}

CString sGetVideoInfoFamilyName()
{
    return CString("Video Info");
}

CString sGetFileInfoFamilyName()
{
    return CString("File Info");
}

CString sGetAssetInfoFamilyName()
{
    return CString("Asset Info");
}

UInt16 sGetGeneralInfoColumnWidth(UInt32 itemID)
{
    return sGetWidth(sGeneralInfoItems, itemID);
}

UInt16 sGetAudioInfoColumnWidth(UInt32 itemID)
{
    return sGetWidth(sAudioInfoItems, itemID);
}

UInt16 sGetVideoInfoColumnWidth(UInt32 itemID)
{
    return sGetWidth(sVideoInfoItems, itemID);
}

UInt16 sGetFileInfoColumnWidth(UInt32 itemID)
{
    return sGetWidth(sFileInfoItems, itemID);
}

UInt16 sGetLibraryItemColumnWidth(UInt32 itemID)
{
    return sGetWidth(sLibraryItems, itemID);
}

UInt16 sGetDatabaseItemColumnWidth(UInt32 itemID)
{
    return sGetWidth(sDatabaseItems, itemID);
}

// Needs no table, since a single ID has a width of its own.
UInt16 sGetProToolsColumnWidth(UInt32 itemID)
{
    // The stamps take the shared default width.
    return (itemID == 'FlPT') ? 140 : sSharedDefaultColumnWidth;
}

UInt16 sGetSharedDefaultColumnWidth()
{
    return sSharedDefaultColumnWidth;
}

// Widths are looked up on each call, so the new value holds from the next query on. Rows with a
// width of their own are unaffected.
void sSetSharedDefaultColumnWidth(UInt16 width)
{
    sSharedDefaultColumnWidth = width;
}

// MARK: Shared defaults

const CMetadataItemValueCompareInfo& sGetDefaultFilenameCompareInfo()
{
    // Kept as a static next to the rule and initialised before it, because the initialiser below
    // uses it to make the rule. Both are built on the first call.
    static const CFileMediaInfoFilenameMetadataItem sItem;
    // Held by pointer and not deleted, so the returned reference stays valid until the program
    // ends, even for code that runs during static destruction.
    static const CMetadataItemValueCompareInfo* sCompareInfo = [] {
        CDictionaryX dictionary = CMetadataItemValueCompareInfo::newDictionary('FlNm',
                CMetadataItemValueCompareInfo::kOperationIs);
        dictionary.setString(CMetadataItemValueCompareInfo::getValueKey(), CString::mEmpty);
        return sItem.newValueCompareInfo(dictionary);
    }();
    return *sCompareInfo;
}

// Wraps the default filename rule in a list of one and builds the settings from it, once. The
// initialiser calls sGetDefaultFilenameCompareInfo, which must therefore not call back here:
// entering a local static again while it is being initialised is undefined.
const CMetadataItemInclusionSettings& sGetDefaultMetadataItemInclusionSettings()
{
    static const CMetadataItemInclusionSettings* sSettings = [] {
        CArrayX infos;
        infos += CDictionaryX(sGetDefaultFilenameCompareInfo().getCompareInfoDictionary());
        return CMetadataItemInclusionSettings::create(0, infos);
    }();
    return *sSettings;
}

// MARK: General info

CMediaInfoDurationMetadataItem::CMediaInfoDurationMetadataItem() :
        TMediaInfoMetadataItem('Dura', sGetGeneralInfoItemName('Dura', false), sGetGeneralInfoItemName('Dura', true),
                kMetadataItemFlagReadOnly)
{
}

CTimeInfo CMediaInfoDurationMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    // Files and assets renew their kept duration from their parts when asked.
    const CMediaInfo* mediaInfo = sGetMediaInfo(provider);
    // The const is cast away because getDuration is not const: it returns a reference through
    // which a duration can be set. The value is copied into the result, so the caller cannot
    // change the provider through it.
    return (mediaInfo != nullptr) ? const_cast<CMediaInfo*>(mediaInfo)->getDuration() : CTimeInfo();
}

UInt32 CMediaInfoDurationMetadataItem::getTimeFormat() const
{
    // Asks for the default units on each call and keeps nothing in the item, so a changed setting
    // holds for the next text without making the item anew.
    return CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
}

CMediaInfoBitrateMetadataItem::CMediaInfoBitrateMetadataItem() :
        TMediaInfoMetadataItem('BtRt', sGetGeneralInfoItemName('BtRt', false),
                sGetGeneralInfoItemName('BtRt', true), kShownFlags)
{
}

// Has no test of the provider's kind, unlike the audio and video texts: a provider that is no
// media info has the value 0 and reads "0 bps", not an empty text.
CString CMediaInfoBitrateMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return CMediaInfo::sGetBitRateAsString(getValue(provider), true);
}

UInt32 CMediaInfoBitrateMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    const CMediaInfo* mediaInfo = sGetMediaInfo(provider);
    // The getter is virtual, so a file or an asset answers with the rate computed from its parts.
    return (mediaInfo != nullptr) ? mediaInfo->getBitRate() : 0;
}

// MARK: Audio info

CAudioTrackMediaInfoCodecMetadataItem::CAudioTrackMediaInfoCodecMetadataItem() :
        TMediaInfoMetadataItem('ACdc', sGetAudioInfoItemName('ACdc', false), sGetAudioInfoItemName('ACdc', true),
                kShownFlags)
{
}

CString CAudioTrackMediaInfoCodecMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    // Tested first, because the fallback ID 0 used below would otherwise still be looked up as a
    // decoder.
    if (!sIsAudioProvider(provider))
        return CString::mEmpty;

    // An asset is asked with index -1, here and in the items below, instead of the index of a
    // particular track. The codec ID is fetched in place, since the text needs the decoder's name
    // and not a formatted number.
    return CAudioCodecNames::getDecoderName(sGetAudioValue<UInt32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getAudioCodecTypeID(-1); },
            [](const CAudioTrackMediaInfo& track) { return track.getCodecTypeID(); }, 0));
}

CAudioTrackMediaInfoBitsMetadataItem::CAudioTrackMediaInfoBitsMetadataItem() :
        TMediaInfoMetadataItem('ABts', sGetAudioInfoItemName('ABts', false), sGetAudioInfoItemName('ABts', true),
                kShownFlags)
{
}

// The pattern of the audio items from here to the RMS value: test the kind, fetch through the
// item's own getValue, then format with a static function of CAudioTrackMediaInfo. An asset and a
// track with the same value therefore read the same.
CString CAudioTrackMediaInfoBitsMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return sIsAudioProvider(provider) ? CAudioTrackMediaInfo::sGetBitDepthAsString(getValue(provider), false) :
            CString::mEmpty;
}

// A result of 253 means the provider has no audio and is not a bit depth; compare against it
// before calculating with the value.
UInt8 CAudioTrackMediaInfoBitsMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetAudioValue<UInt8>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getAudioBitDepth(-1); },
            [](const CAudioTrackMediaInfo& track) { return track.getBitDepth(); }, kUnknownBitDepth);
}

CAudioTrackMediaInfoSampleRateMetadataItem::CAudioTrackMediaInfoSampleRateMetadataItem() :
        TMediaInfoMetadataItem('ARte', sGetAudioInfoItemName('ARte', false),
                sGetAudioInfoItemName('ARte', true), kShownFlags, 0, 0)
{
}

CString CAudioTrackMediaInfoSampleRateMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    return sIsAudioProvider(provider) ? CAudioTrackMediaInfo::sGetSampleRateAsString(true, getValue(provider)) :
            CString::mEmpty;
}

// The placeholder is negative, so it cannot be mistaken for a real rate.
Float32 CAudioTrackMediaInfoSampleRateMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetAudioValue<Float32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getAudioSampleRate(-1); },
            [](const CAudioTrackMediaInfo& track) { return track.getSampleRate(false); }, kUnknownSampleRate);
}

CAudioTrackMediaInfoChannelsMetadataItem::CAudioTrackMediaInfoChannelsMetadataItem() :
        TMediaInfoMetadataItem('AChn', sGetAudioInfoItemName('AChn', false),
                sGetAudioInfoItemName('AChn', true), kShownFlags)
{
}

CString CAudioTrackMediaInfoChannelsMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    return sIsAudioProvider(provider) ? CAudioTrackMediaInfo::sGetChannelsAsString(getValue(provider), true) :
            CString::mEmpty;
}

// The placeholder 0xFFFD is 65533 in this type. Code that adds up channel counts has to leave it
// out.
UInt16 CAudioTrackMediaInfoChannelsMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetAudioValue<UInt16>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getAudioChannelCount(-1); },
            [](const CAudioTrackMediaInfo& track) { return track.getChannelCount(); }, kUnknownChannels);
}

CAudioTrackMediaInfoChannelMapMetadataItem::CAudioTrackMediaInfoChannelMapMetadataItem() :
        TMediaInfoMetadataItem('AChm', sGetAudioInfoItemName('AChm', false),
                sGetAudioInfoItemName('AChm', true), kShownFlags)
{
}

CString CAudioTrackMediaInfoChannelMapMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    return sIsAudioProvider(provider) ? CAudioTrackMediaInfo::sGetChannelMapName(getValue(provider)) :
            CString::mEmpty;
}

// Gives which channels the track uses, not how many; the 'AChn' item gives the number. Both return
// the same placeholder for a provider without audio, where it is a marker and not a map.
UInt16 CAudioTrackMediaInfoChannelMapMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetAudioValue<UInt16>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getAudioChannelMap(-1); },
            [](const CAudioTrackMediaInfo& track) { return track.getChannels(); }, kUnknownChannels);
}

CAudioTrackMediaInfoPeakValueMetadataItem::CAudioTrackMediaInfoPeakValueMetadataItem() :
        TMediaInfoMetadataItem('APek', sGetAudioInfoItemName('APek', false),
                sGetAudioInfoItemName('APek', true), kShownFlags, 0, 0)
{
}

CString CAudioTrackMediaInfoPeakValueMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    // Decibels are made for the text only; getValue keeps returning the level as the track or
    // asset gives it.
    return sIsAudioProvider(provider) ? CAudioTrackMediaInfo::sGetLevelAsDecibelString(getValue(provider), kFullScale) :
            CString::mEmpty;
}

// The placeholder -1 lies below silence at 0.0, so a provider without audio can be told from a
// silent track.
Float32 CAudioTrackMediaInfoPeakValueMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetAudioValue<Float32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getAudioPeakValue(-1); },
            [](const CAudioTrackMediaInfo& track) { return track.getPeakValue(); }, kUnknownValue);
}

CAudioTrackMediaInfoRMSValueMetadataItem::CAudioTrackMediaInfoRMSValueMetadataItem() :
        TMediaInfoMetadataItem('ARMS', sGetAudioInfoItemName('ARMS', false),
                sGetAudioInfoItemName('ARMS', true), kShownFlags, 0, 0)
{
}

// Takes the same path as the peak text and differs only in the value it reads. A change to how
// levels are shown belongs in both, or the two columns will disagree.
CString CAudioTrackMediaInfoRMSValueMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    return sIsAudioProvider(provider) ? CAudioTrackMediaInfo::sGetLevelAsDecibelString(getValue(provider), kFullScale) :
            CString::mEmpty;
}

Float32 CAudioTrackMediaInfoRMSValueMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetAudioValue<Float32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getAudioRMSValue(-1); },
            [](const CAudioTrackMediaInfo& track) { return track.getRMSValue(); }, kUnknownValue);
}

// MARK: Video info

CVideoTrackMediaInfoCodecMetadataItem::CVideoTrackMediaInfoCodecMetadataItem() :
        TMediaInfoMetadataItem('VCdc', sGetVideoInfoItemName('VCdc', false), sGetVideoInfoItemName('VCdc', true),
                kShownFlags)
{
}

CString CVideoTrackMediaInfoCodecMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    UInt32 codecID = sGetVideoValue<UInt32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getVideoCodecTypeID(-1); },
            [](const CVideoTrackMediaInfo& track) { return track.getCodecTypeID(); }, 0);

    // An ID of 0 covers a provider that is no video as well as a track or asset that reports no
    // codec, so one test replaces the kind test of the audio codec item. The name comes from the
    // installed look-up and is empty while none is set.
    return (codecID != 0) ? CMediaFileTypeNames::getVideoCodecName(codecID) : CString::mEmpty;
}

CVideoTrackMediaInfoFrameWidthMetadataItem::CVideoTrackMediaInfoFrameWidthMetadataItem() :
        TMediaInfoMetadataItem('VWid', sGetVideoInfoItemName('VWid', false),
                sGetVideoInfoItemName('VWid', true), kShownFlags, 0, 0)
{
}

CString CVideoTrackMediaInfoFrameWidthMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    // The kind test keeps the placeholder -1 from being formatted as a width. Height and frame
    // rate below are guarded in the same way.
    return sIsVideoProvider(provider) ? CVideoTrackMediaInfo::sGetFrameWidthAsString(true, getValue(provider)) :
            CString::mEmpty;
}

// Callers must treat -1 as no width, for instance before they work out an aspect ratio with the
// height item, which uses the same placeholder.
Float32 CVideoTrackMediaInfoFrameWidthMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetVideoValue<Float32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getVideoFrameWidth(-1); },
            [](const CVideoTrackMediaInfo& track) { return track.getFrameWidth(); }, kUnknownValue);
}

CVideoTrackMediaInfoFrameHeightMetadataItem::CVideoTrackMediaInfoFrameHeightMetadataItem() :
        TMediaInfoMetadataItem('VHei', sGetVideoInfoItemName('VHei', false),
                sGetVideoInfoItemName('VHei', true), kShownFlags, 0, 0)
{
}

CString CVideoTrackMediaInfoFrameHeightMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    return sIsVideoProvider(provider) ? CVideoTrackMediaInfo::sGetFrameHeightAsString(true, getValue(provider)) :
            CString::mEmpty;
}

Float32 CVideoTrackMediaInfoFrameHeightMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetVideoValue<Float32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getVideoFrameHeight(-1); },
            [](const CVideoTrackMediaInfo& track) { return track.getFrameHeight(); }, kUnknownValue);
}

CVideoTrackMediaInfoFrameSizeMetadataItem::CVideoTrackMediaInfoFrameSizeMetadataItem() :
        TMediaInfoMetadataItem('VSze', sGetVideoInfoItemName('VSze', false), sGetVideoInfoItemName('VSze', true),
                kShownFlags)
{
}

CString CVideoTrackMediaInfoFrameSizeMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    // The track or asset makes the finished text itself, so no number passes through this item.
    // With the empty text as the fallback value, a provider of another kind needs no separate
    // test.
    return sGetVideoValue<CString>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getVideoFrameSizeAsString(-1); },
            [](const CVideoTrackMediaInfo& track) { return track.getFrameSizeAsString(false); }, CString::mEmpty);
}

CVideoTrackMediaInfoFramerateMetadataItem::CVideoTrackMediaInfoFramerateMetadataItem() :
        TMediaInfoMetadataItem('VRte', sGetVideoInfoItemName('VRte', false),
                sGetVideoInfoItemName('VRte', true), kShownFlags, 0, 0)
{
}

CString CVideoTrackMediaInfoFramerateMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    return sIsVideoProvider(provider) ? CVideoTrackMediaInfo::sGetFrameRateAsString(false, getValue(provider)) :
            CString::mEmpty;
}

// A provider without video gives -1, so a caller must not divide by the result or derive a frame
// duration from it before testing it.
Float32 CVideoTrackMediaInfoFramerateMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    return sGetVideoValue<Float32>(provider,
            [](const CMultiFileMediaInfo& asset) { return asset.getVideoFrameRate(-1); },
            [](const CVideoTrackMediaInfo& track) { return track.getFrameRate(); }, kUnknownValue);
}

// MARK: File info

CFileMediaInfoTypeMetadataItem::CFileMediaInfoTypeMetadataItem() :
        TMediaInfoMetadataItem('FlTy', sGetFileInfoItemName('FlTy', false), sGetFileInfoItemName('FlTy', true),
                kShownFlags)
{
}

CString CFileMediaInfoTypeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    const CFileMediaInfo* file = sGetFile(provider);
    // An asset is no file, so the line above left null for it and its first file answers instead:
    // an asset of several files shows the type of the first one only. The count is tested because
    // an asset without files has no index 0.
    if (const CMultiFileMediaInfo* asset = sGetAsset(provider))
        file = (asset->getFileMediaInfoCount() > 0) ? asset->getFileMediaInfoAtIndex(0) : nullptr;

    // No file at all gives an empty text, whereas a file reads "Unknown" while no type look-up is
    // installed.
    return (file != nullptr) ? CMediaFileTypeNames::getFileTypeName(file->getFileTypeID()) : CString::mEmpty;
}

// Also constructed outside the registration, as the static item that makes the default filename
// rule.
CFileMediaInfoFilenameMetadataItem::CFileMediaInfoFilenameMetadataItem() :
        TMediaInfoMetadataItem('FlNm', sGetFileInfoItemName('FlNm', false), sGetFileInfoItemName('FlNm', true),
                kShownFlags)
{
}

CString CFileMediaInfoFilenameMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    // Tracks are answered here with their parent file's name, because sGetFilenameText would give
    // an empty text for them. Assets and files fall through to it.
    if (const CAudioTrackMediaInfo* track = sGetAudioTrack(provider))
        return sGetTrackRowText(track->getParentFileMediaInfo(), " - Audio Track");
    if (const CVideoTrackMediaInfo* track = sGetVideoTrack(provider))
        return sGetTrackRowText(track->getParentFileMediaInfo(), " - Video Track");

    return sGetFilenameText(provider);
}

CFileMediaInfoFilenameNoExtensionMetadataItem::CFileMediaInfoFilenameNoExtensionMetadataItem() :
        TMediaInfoMetadataItem('FlNX', sGetFileInfoItemName('FlNX', false), sGetFileInfoItemName('FlNX', true),
                kShownFlags)
{
}

CString CFileMediaInfoFilenameNoExtensionMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    // Does not name the parent file as the filename item does, so a track row stays empty in this
    // column.
    return sRemovingExtension(sGetFilenameText(provider));
}

CFileMediaInfoTotalFileSizeMetadataItem::CFileMediaInfoTotalFileSizeMetadataItem() :
        TMediaInfoMetadataItem('FlFS', sGetFileInfoItemName('FlFS', false), sGetFileInfoItemName('FlFS', true),
                kShownFlags)
{
}

CString CFileMediaInfoTotalFileSizeMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    // getValue asks any provider for its fork sizes without testing its kind, so this test is what
    // keeps a size out of the track rows.
    if ((sGetAsset(provider) == nullptr) && (sGetFile(provider) == nullptr))
        return CString::mEmpty;

    return CString(getValue(provider), SNumberTextOptions{kByteCountFormat});
}

UInt64 CFileMediaInfoTotalFileSizeMetadataItem::getValue(const CMetadataValueProvider& provider) const
{
    // A data fork of 4000 bytes and a resource fork of 286 give 4286. The IDs must stay those
    // under which the fork items are registered, or the total no longer matches the two columns
    // beside it.
    return provider.getUInt64('FIda') + provider.getUInt64('FIrs');
}

// MARK: Asset info

CMediaAssetLibraryNameMetadataItem::CMediaAssetLibraryNameMetadataItem() :
        TMediaInfoMetadataItem('LNam', sGetLibraryItemName('LNam', false), sGetLibraryItemName('LNam', true),
                kShownFlags)
{
}

// Shows the library's display name, which need not be the name of its folder; the next item gives
// that. For a provider other than an asset, sGetLibrary returns null and the text is empty.
CString CMediaAssetLibraryNameMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    const CMediaAssetLibrary* library = sGetLibrary(provider);
    return (library != nullptr) ? library->getDisplayName(false, false) : CString::mEmpty;
}

CMediaAssetLibraryFolderNameMetadataItem::CMediaAssetLibraryFolderNameMetadataItem() :
        TMediaInfoMetadataItem('LFNm', sGetLibraryItemName('LFNm', false), sGetLibraryItemName('LFNm', true),
                kShownFlags)
{
}

CString CMediaAssetLibraryFolderNameMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    const CMediaAssetLibrary* library = sGetLibrary(provider);
    // The folder is asked on each call and nothing is kept in the item.
    return (library != nullptr) ? library->getFolder().getName() : CString::mEmpty;
}

CMediaAssetLibraryFolderPathMetadataItem::CMediaAssetLibraryFolderPathMetadataItem() :
        TMediaInfoMetadataItem('LPth', sGetLibraryItemName('LPth', false), sGetLibraryItemName('LPth', true),
                kShownFlags)
{
}

// Differs from the folder name item only in asking the same folder for its path, so two libraries
// whose folders share a name can be told apart by this column.
CString CMediaAssetLibraryFolderPathMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool) const
{
    const CMediaAssetLibrary* library = sGetLibrary(provider);
    return (library != nullptr) ? library->getFolder().getPath() : CString::mEmpty;
}
