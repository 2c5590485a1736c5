/*
 * Turns the settings of one conversion into a dictionary and back, and supplies their defaults,
 * copies, comparisons and one-line summaries. Each nested record reads itself from its own
 * sub-dictionary and writes itself back under the same keys; the enclosing object only hands these
 * dictionaries down and collects them. The disk and the open-with registry are consulted while
 * reading, comparing and summarising, so those results depend on the state of the machine at that
 * moment. The open-with registry has to be filled before settings are built and has to keep its
 * entries as long as settings point at them, whereas plug-ins are duplicated with every copy.
 */
#include "CMediaAssetProcessSettings.h"

#include "CArrayX.h"
#include "CAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileX.h"
#include "CMediaFileRegistry.h"
#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "COpenWithApplicationsRegistry.h"
#include "CStoredValues.h"

namespace {

// These strings are the stored format. Changing one makes values already stored under the old name
// unreachable, and they then read as defaults without any error.
const CString kFileMediaInfoKey("fileMediaInfo");
const CString kDestinationOptionKey("destinationOption");
const CString kDestinationBookmarkDataKey("destinationBookmarkData");
// Only ever read, as the fallback for kDestinationBookmarkDataKey; getAsDictionary does not write
// it.
const CString kDestinationAliasKey("destination");
const CString kRetainStructureKey("retainStructureEnabled");
const CString kLimitFilenameLengthKey("limitFilenameLengthEnabled");
const CString kNamingOptionKey("namingOption");
const CString kOpenWithEnabledKey("openWithEnabled");
const CString kOpenWithApplicationKey("openWithApplication");
const CString kExportPortionOptionKey("exportPortionOption");
const CString kExportSpecifiedPortionSettingsKey("exportSpecifiedPortionSettings");
const CString kExportRegionsSettingsKey("exportRegionsSettings");
const CString kExportLoopsSettingsKey("exportLoopsSettings");
const CString kNormalizeEnabledKey("normalizeEnabled");
const CString kNormalizeSettingsKey("normalizeSettings");
const CString kSplitAudioFileOptionKey("splitAudioFileOption");
const CString kMetadataSourceKey("metadataSource");
// Only ever read, when a dictionary has no kMetadataSourceKey; writing uses the newer key alone.
const CString kMetadataKey("metadata");
const CString kMetadataOptionsKey("metadataOptions");
const CString kRetainVideoTracksKey("retainVideoTracks");
const CString kDitheringOptionKey("ditheringOption");
const CString kForceSampleRateEnabledKey("forceSampleRateEnabled");
const CString kForceSampleRateOptionKey("forceSampleRateOption");
const CString kForceSampleRateSampleRateKey("forceSampleRateSampleRate");
const CString kExtendAudioForTailsKey("extendAudioForTails");
const CString kExtendAudioForTailsSettingsKey("extendAudioForTailsSettings");
// Used at two levels: the settings store the chain's dictionary under this key, and that
// dictionary stores its array of plug-ins under the same key again. Both levels have to be kept
// for stored chains to load.
const CString kAudioPipelineKey("audioPipeline");
const CString kFamilyTypeKey("familyType");
const CString kPluginNameKey("pluginName");
const CString kPluginSettingsKey("pluginSettings");

const CString kDoFadeInKey("doFadeIn");
const CString kDoFadeOutKey("doFadeOut");
const CString kFadeInTypeKey("fadeInType");
const CString kFadeOutTypeKey("fadeOutType");
const CString kDurationKey("duration");
const CString kFadeInDurationKey("fadeInDuration");
const CString kFadeOutDurationKey("fadeOutDuration");
const CString kStartKey("start");
// Shared by the portion, regions and loops records, each of which gives the number its own
// meaning. They do not collide because each record has its own sub-dictionary.
const CString kOptionsKey("options");
const CString kIncludeOriginalFilenameKey("includeOriginalFilename");
const CString kAutoRegionSettingsKey("autoRegionSettings");
const CString kOriginalFilenameDelimiterKey("originalFilenameDelimiter");
const CString kTextKey("text");
const CString kMethodKey("method");
const CString kSourceKey("source");
const CString kTargetLevelKey("targetLevel");

const CString kDefaultDelimiter("_");
const CString kDefaultRegionText("Region");
const CString kDefaultLoopText("Loop");

// The default constructor and the dictionary constructor both take these values, so a portion
// record read from an empty dictionary equals a newly made one.
constexpr Float32 kDefaultPortionSeconds = 30.0f;
constexpr Float32 kDefaultFadeSeconds = 1.0f;
constexpr UInt32 kLinearFadeIn = 1;
constexpr UInt32 kLinearFadeOut = 0x10001;

// Reads a nested time. A missing entry and an empty dictionary are treated alike and give
// defaultSeconds; anything with at least one key is left to CTimeInfo to interpret.
CTimeInfo sGetTime(const CDictionaryX& dictionary, const CString& key, Float32 defaultSeconds)
{
    CDictionaryX time = dictionary.getDictionary(key);
    return (time.getCount() > 0) ? CTimeInfo(time) : CTimeInfo(defaultSeconds);
}

// The comparison is exact, with no tolerance, so times that differ by a rounding error count as
// different.
bool sAreTimesEqual(const CTimeInfo& time1, const CTimeInfo& time2)
{
    return time1.getSecondCount() == time2.getSecondCount();
}

// Compares with no option flags, unlike the application lookup below, which asks for a nonliteral
// comparison.
bool sAreTextsEqual(const CString& text1, const CString& text2)
{
    return text1.equals(text2, 0);
}

// Gives null when no application is registered, so whoever keeps the result has to allow for null.
// The pointer belongs to the registry and must not be deleted.
CFolderX* sGetFirstOpenWithApplication()
{
    return (COpenWithApplicationsRegistry::getOpenWithApplicationsCount() > 0) ?
            COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0) : nullptr;
}

// An application is a folder or, on this desktop, an entry file.
bool sDoesApplicationExist(const CFolderX* application)
{
    // The null test has to come first, since both later tests dereference the pointer. The same
    // URL is tried as a folder and then as a file.
    return (application != nullptr) &&
            (application->doesExist() || CFileX(application->getURL(), 0).doesExist());
}

// Takes a reference, so callers rule out null first. This name is what gets stored and what the
// lookup matches; the directory is not part of it, so an application registered from another
// directory is still found by its name.
CString sGetApplicationFileName(const CFolderX& application)
{
    return application.getURL().getFilesystemLastPathComponent();
}

// The last registered application of that file name, else the first one.
CFolderX* sFindOpenWithApplication(const CString& name)
{
    // The index is unsigned, so the loop counts from count down to 1 and subtracts one at the
    // access: with 3 applications it visits 2, 1 and 0. A loop testing for index >= 0 would never
    // end.
    UInt32 count = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    if (!name.isEmpty())
        for (UInt32 index = count; index > 0; index--) {
            CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index - 1);
            if (sGetApplicationFileName(*application).equals(name, CString::kCompareNonliteral))
                return application;
        }

    return sGetFirstOpenWithApplication();
}

// The default destination unless the data resolves to an existing folder.
bool sReadFolder(const CData& data, bool isBookmark, CFolderX& folder)
{
    // The result tells whether there was any data, not whether it led to a folder. False lets the
    // caller try the older record; data that no longer resolves still returns true and leaves the
    // folder argument as the caller set it.
    if (data.getSize() == 0)
        return false;
    CURLCFImplementation url = isBookmark ? CURLCFImplementation::getFilesystemURLFromBookmarkData(data, false) :
            CURLCFImplementation::getFilesystemURLFromAliasData(data, false);
    // The URL reference is checked before a folder is built from it, and the caller's folder is
    // replaced only once the new one is known to exist.
    if ((url.getCFURLRef() != nullptr) && CFolderX(url).doesExist())
        folder = CFolderX(url);
    return true;
}

CString sGetSummaryNaming(SInt32 namingOption)
{
    switch (namingOption) {
        case 1: return CString("Original filename (change extension)");
        case 2: return CString("Original filename (add extension)");
        case 3: return CString("Original filename (no change)");
        default: break;
    }
    // The test for 4 comes before the cast, because a negative difference would become a huge
    // unsigned index. With 3 registered options, 4 to 6 map to indexes 0 to 2, while 7 gives index
    // 3, fails the count test and ends as "Unknown", as does an option since removed from the
    // registry.
    if ((namingOption >= 4) && ((UInt32) (namingOption - 4) < CNamingOptionsRegistry::getNamingOptionCount()))
        return CNamingOptionsRegistry::getNamingOptionAtIndex((UInt32) (namingOption - 4)).getName();

    return CString("Unknown");
}

CString sGetSummaryOpenWith(const CFolderX* application)
{
    // Covers null as well as an application that has gone from the disk, so the dereference below
    // is reached only with a valid pointer.
    if (!sDoesApplicationExist(application))
        return CString("No open with application");

    CString name = sGetApplicationFileName(*application);
    if (name.hasSuffix(CString(".app")))
        return name.replacingSubStrings(CString(".app"), CString::mEmpty);
    // This desktop's applications are entry files.
    if (name.hasSuffix(CString(".desktop")))
        return name.getSubString(0, name.getLength() - 8);
    return name;
}

CString sGetSummaryExportPortion(SInt32 option)
{
    switch (option) {
        case 0:  return CString("Export entire content");
        case 1:  return CString("Export specified portion");
        case 2:  return CString("Export Regions");
        case 3:  return CString("Export Loops");
        default: return CString::mEmpty;
    }
}

CString sGetSummaryDithering(UInt32 option)
{
    // The cases are multi-character constants, whose numeric value C++ leaves to the
    // implementation. The same number is written to the dictionary, so stored options rely on
    // every build packing the characters alike. An unknown number gives an empty text.
    switch (option) {
        case 0:      return CString("No Dithering");
        case 'POW1': return CString("Dithering POW-r Type 1");
        case 'POW2': return CString("Dithering POW-r Type 2");
        case 'POW3': return CString("Dithering POW-r Type 3");
        default:     return CString::mEmpty;
    }
}

} // namespace

// MARK: The records

CExportSpecifiedPortionSettings::CExportSpecifiedPortionSettings()
        : mDoFadeIn(true), mDoFadeOut(true), mFadeInType(kLinearFadeIn), mFadeOutType(kLinearFadeOut),
          mDuration(kDefaultPortionSeconds), mFadeInDur(kDefaultFadeSeconds), mFadeOutDur(kDefaultFadeSeconds),
          mStart(kDefaultPortionSeconds), mOptions(kFromBeginning)
{
}

// Each member falls back on its own, so a partial dictionary mixes stored values with defaults.
// The fallbacks repeat the values of the default constructor and have to be changed together with
// them.
CExportSpecifiedPortionSettings::CExportSpecifiedPortionSettings(const CDictionaryX& dictionary)
        : mDoFadeIn(CStoredValues::getBool(dictionary, kDoFadeInKey, true)),
          mDoFadeOut(CStoredValues::getBool(dictionary, kDoFadeOutKey, true)),
          mFadeInType(dictionary.getUInt32(kFadeInTypeKey, kLinearFadeIn)),
          mFadeOutType(dictionary.getUInt32(kFadeOutTypeKey, kLinearFadeOut)),
          mDuration(sGetTime(dictionary, kDurationKey, kDefaultPortionSeconds)),
          mFadeInDur(sGetTime(dictionary, kFadeInDurationKey, kDefaultFadeSeconds)),
          mFadeOutDur(sGetTime(dictionary, kFadeOutDurationKey, kDefaultFadeSeconds)),
          mStart(sGetTime(dictionary, kStartKey, kDefaultPortionSeconds)),
          mOptions(dictionary.getUInt32(kOptionsKey, kFromBeginning))
{
}

CDictionaryX CExportSpecifiedPortionSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(kDoFadeInKey, mDoFadeIn);
    dictionary.setBool(kDoFadeOutKey, mDoFadeOut);
    dictionary.setUInt32(kFadeInTypeKey, mFadeInType);
    dictionary.setUInt32(kFadeOutTypeKey, mFadeOutType);
    // Times are stored as nested dictionaries. sGetTime recognises a stored time by its dictionary
    // having entries, which is why these must not be written empty.
    dictionary.setDictionary(kDurationKey, mDuration.getDictionary());
    dictionary.setDictionary(kFadeInDurationKey, mFadeInDur.getDictionary());
    dictionary.setDictionary(kFadeOutDurationKey, mFadeOutDur.getDictionary());
    dictionary.setDictionary(kStartKey, mStart.getDictionary());
    dictionary.setUInt32(kOptionsKey, mOptions);
    return dictionary;
}

bool CExportSpecifiedPortionSettings::operator==(const CExportSpecifiedPortionSettings& other) const
{
    return (mDoFadeIn == other.mDoFadeIn) && (mDoFadeOut == other.mDoFadeOut) &&
            (mFadeInType == other.mFadeInType) && (mFadeOutType == other.mFadeOutType) &&
            sAreTimesEqual(mDuration, other.mDuration) && sAreTimesEqual(mFadeInDur, other.mFadeInDur) &&
            sAreTimesEqual(mFadeOutDur, other.mFadeOutDur) && sAreTimesEqual(mStart, other.mStart) &&
            (mOptions == other.mOptions);
}

// The options value 0x21 splits into 1 in bits 0-3, the asset's own regions, and 2 in bits 4-7,
// which is not 1 and so names outputs by the region's name.
CExportRegionsSettings::CExportRegionsSettings()
        : mIncludeOriginalFilename(true), mOriginalFilenameDelimiter(kDefaultDelimiter), mText(kDefaultRegionText),
          mOptions(0x21)
{
}

// The automatic region settings always get a dictionary, an empty one if nothing was stored, and
// choose their own defaults from it. The fallback 0x21 has to match the default constructor.
CExportRegionsSettings::CExportRegionsSettings(const CDictionaryX& dictionary)
        : mIncludeOriginalFilename(CStoredValues::getBool(dictionary, kIncludeOriginalFilenameKey, true)),
          mAutoRegionSettings(dictionary.getDictionary(kAutoRegionSettingsKey)),
          mOriginalFilenameDelimiter(dictionary.getString(kOriginalFilenameDelimiterKey, kDefaultDelimiter)),
          mText(dictionary.getString(kTextKey, kDefaultRegionText)), mOptions(dictionary.getUInt32(kOptionsKey, 0x21))
{
}

// Only the nested automatic region settings are asked. The other members of this record have no
// say in the answer and simply fall back to their defaults.
bool CExportRegionsSettings::isReadable(const CDictionaryX& dictionary)
{
    return CAutoRegionSettings::isReadable(dictionary.getDictionary(kAutoRegionSettingsKey));
}

CDictionaryX CExportRegionsSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(kIncludeOriginalFilenameKey, mIncludeOriginalFilename);
    dictionary.setDictionary(kAutoRegionSettingsKey, mAutoRegionSettings.getAsDictionary());
    dictionary.setString(kOriginalFilenameDelimiterKey, mOriginalFilenameDelimiter);
    dictionary.setString(kTextKey, mText);
    dictionary.setUInt32(kOptionsKey, mOptions);
    return dictionary;
}

bool CExportRegionsSettings::operator==(const CExportRegionsSettings& other) const
{
    return (mIncludeOriginalFilename == other.mIncludeOriginalFilename) &&
            (mAutoRegionSettings == other.mAutoRegionSettings) &&
            sAreTextsEqual(mOriginalFilenameDelimiter, other.mOriginalFilenameDelimiter) &&
            sAreTextsEqual(mText, other.mText) && (mOptions == other.mOptions);
}

// Options of 1 name the outputs by the loop's number, whereas the default for regions is to use
// the name.
CExportLoopsSettings::CExportLoopsSettings()
        : mIncludeOriginalFilename(true), mOriginalFilenameDelimiter(kDefaultDelimiter), mText(kDefaultLoopText),
          mOptions(1)
{
}

CExportLoopsSettings::CExportLoopsSettings(const CDictionaryX& dictionary)
        : mIncludeOriginalFilename(CStoredValues::getBool(dictionary, kIncludeOriginalFilenameKey, true)),
          mOriginalFilenameDelimiter(dictionary.getString(kOriginalFilenameDelimiterKey, kDefaultDelimiter)),
          mText(dictionary.getString(kTextKey, kDefaultLoopText)), mOptions(dictionary.getUInt32(kOptionsKey, 1))
{
}

CDictionaryX CExportLoopsSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(kIncludeOriginalFilenameKey, mIncludeOriginalFilename);
    dictionary.setString(kOriginalFilenameDelimiterKey, mOriginalFilenameDelimiter);
    dictionary.setString(kTextKey, mText);
    dictionary.setUInt32(kOptionsKey, mOptions);
    return dictionary;
}

bool CExportLoopsSettings::operator==(const CExportLoopsSettings& other) const
{
    return (mIncludeOriginalFilename == other.mIncludeOriginalFilename) &&
            sAreTextsEqual(mOriginalFilenameDelimiter, other.mOriginalFilenameDelimiter) &&
            sAreTextsEqual(mText, other.mText) && (mOptions == other.mOptions);
}

// Defaults to peak normalizing towards the fixed target level, which starts at the value
// getMaximumTargetLevel returns.
CNormalizeSettings::CNormalizeSettings() : mMethod(1), mSource(0), mTargetLevel(1.0f) {}

CNormalizeSettings::CNormalizeSettings(const CDictionaryX& dictionary)
        : mMethod(dictionary.getUInt16(kMethodKey, 1)), mSource(dictionary.getUInt16(kSourceKey, 0)),
          mTargetLevel(dictionary.getFloat32(kTargetLevelKey, 1.0f))
{
}

CDictionaryX CNormalizeSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    // The members are 32 bits wide but stored as 16, so the cast keeps only the low half: 65537
    // would be written as 1, and -1 as 65535. Values have to stay within 0 to 65535 to survive a
    // round trip.
    dictionary.setUInt16(kMethodKey, (UInt16) mMethod);
    dictionary.setUInt16(kSourceKey, (UInt16) mSource);
    dictionary.setFloat32(kTargetLevelKey, mTargetLevel);
    return dictionary;
}

bool CNormalizeSettings::operator==(const CNormalizeSettings& other) const
{
    return (mMethod == other.mMethod) && (mSource == other.mSource) && (mTargetLevel == other.mTargetLevel);
}

// Nothing in this struct deletes a plug-in itself. It relies on the array, made with true in each
// constructor, to do so in removeAll and on destruction, so a new constructor has to pass the same
// flag.
CAudioPluginPipeline::CAudioPluginPipeline() : mArray(true) {}

CAudioPluginPipeline::CAudioPluginPipeline(const CDictionaryX& dictionary) : mArray(true)
{
    CArrayX plugins = dictionary.getArray(kAudioPipelineKey);
    // An array holding anything but dictionaries is ignored as a whole, which leaves an empty
    // chain instead of reading its items as the wrong kind.
    if (plugins.getItemType() != CArrayX::kItemTypeDictionary)
        return;
    for (UInt32 index = 0; index < plugins.getCount(); index++) {
        CDictionaryX plugin = plugins.getDictionaryAtIndex(index);
        // Plug-ins are added in stored order, which is the order of the chain. An entry without a
        // family or name still goes to the registry, with 0 and an empty name. The registry has to
        // return an instance for each entry, because copying, writing and comparing dereference
        // every element without a null test.
        mArray.add(CAudioPluginRegistry::createAudioPluginInstance(plugin.getUInt32(kFamilyTypeKey, 0),
                                                                   plugin.getString(kPluginNameKey, CString::mEmpty),
                                                                   plugin.getDictionary(kPluginSettingsKey)));
    }
}

// The array has to be constructed before the assignment, which clears and refills it. A plain
// member-wise copy would risk two chains holding the same plug-ins.
CAudioPluginPipeline::CAudioPluginPipeline(const CAudioPluginPipeline& other) : mArray(true)
{
    *this = other;
}

CAudioPluginPipeline& CAudioPluginPipeline::operator=(const CAudioPluginPipeline& other)
{
    // Without this test, assigning a chain to itself would remove its plug-ins before they could
    // be duplicated.
    if (this == &other)
        return *this;

    mArray.removeAll();
    // The cast is unchecked and relies on duplicate returning a CAudioPlugin for a plug-in. The
    // new chain holds its own instances, so pointers taken from the old one must not be used after
    // an assignment.
    for (CAudioPlugin* plugin : other.mArray)
        mArray.add(static_cast<CAudioPlugin*>(plugin->duplicate()));
    return *this;
}

// Defined here because the header only forward declares CAudioPlugin, and destroying the owned
// elements needs the complete type.
CAudioPluginPipeline::~CAudioPluginPipeline() = default;

CDictionaryX CAudioPluginPipeline::getAsDictionary() const
{
    // Builds one dictionary per plug-in with exactly the three keys the dictionary constructor
    // reads, then wraps the array in a dictionary so that the chain is stored like the other
    // nested records.
    CArrayX plugins;
    for (CAudioPlugin* plugin : mArray) {
        CDictionaryX entry;
        entry.setUInt32(kFamilyTypeKey, plugin->getFamilyID());
        entry.setString(kPluginNameKey, plugin->getName());
        entry.setDictionary(kPluginSettingsKey, plugin->getSettings());
        plugins += entry;
    }
    CDictionaryX dictionary;
    dictionary.setArray(kAudioPipelineKey, plugins);
    return dictionary;
}

bool CAudioPluginPipeline::operator==(const CAudioPluginPipeline& other) const
{
    // Equal counts make each index below valid for both arrays. Order matters: a chain of A then B
    // differs from B then A at index 0. A change to a plug-in's own settings also goes unnoticed
    // when whole settings are compared through this operator.
    if (mArray.getCount() != other.mArray.getCount())
        return false;
    for (UInt32 index = 0; index < mArray.getCount(); index++)
        if ((mArray[index]->getFamilyID() != other.mArray[index]->getFamilyID()) ||
                !sAreTextsEqual(mArray[index]->getName(), other.mArray[index]->getName()))
            return false;
    return true;
}

// MARK: The settings

CMediaAssetProcessSettings::CMediaAssetProcessSettings()
        : mFileMediaInfo(nullptr), mDestFolderOption(1), mDestFolder(CFolderX::getDefaultDestinationFolder()),
          mRetainStructure(false), mLimitFilenameLength(false),
          mNamingOption(1), mOpenWithEnabled(false), mOpenWithApp(sGetFirstOpenWithApplication()),
          mExportPortionOption(0), mNormalizeEnabled(false), mSplitAudioFileOption(2), mMetadataOptions(3),
          mRetainVideoTracks(false), mDitheringOption(0), mForceSampleRateEnabled(false), mForceSampleRateOption(0),
          mForceSampleRateSampleRate(44100.0f), mExtendAudioForTails(true)
{
}

// Three members need more than a lookup. The open-with flag is dropped when no application is
// registered, whatever was stored. The metadata source takes the older key only if the newer one
// is absent, so a newer entry wins even when it is empty. The destination starts as the default
// folder, because the body replaces it only when stored data resolves.
CMediaAssetProcessSettings::CMediaAssetProcessSettings(const CDictionaryX& dictionary)
        : mFileMediaInfo(nullptr, dictionary.getDictionary(kFileMediaInfoKey), 0),
          mDestFolderOption(dictionary.getUInt16(kDestinationOptionKey, 1)),
          mDestFolder(CFolderX::getDefaultDestinationFolder()),
          mRetainStructure(CStoredValues::getBool(dictionary, kRetainStructureKey, false)),
          mLimitFilenameLength(CStoredValues::getBool(dictionary, kLimitFilenameLengthKey, false)),
          mNamingOption(dictionary.getUInt16(kNamingOptionKey, 1)),
          mOpenWithEnabled(CStoredValues::getBool(dictionary, kOpenWithEnabledKey, false) &&
                           (COpenWithApplicationsRegistry::getOpenWithApplicationsCount() > 0)),
          mOpenWithApp(sFindOpenWithApplication(dictionary.getString(kOpenWithApplicationKey, CString::mEmpty))),
          mExportPortionOption(dictionary.getUInt16(kExportPortionOptionKey, 0)),
          mExportSpecifiedPortionSettings(dictionary.getDictionary(kExportSpecifiedPortionSettingsKey)),
          mExportRegionsSettings(dictionary.getDictionary(kExportRegionsSettingsKey)),
          mExportLoopsSettings(dictionary.getDictionary(kExportLoopsSettingsKey)),
          mNormalizeEnabled(CStoredValues::getBool(dictionary, kNormalizeEnabledKey, false)),
          mNormalizeSettings(dictionary.getDictionary(kNormalizeSettingsKey)),
          mSplitAudioFileOption(dictionary.getUInt16(kSplitAudioFileOptionKey, 2)),
          mMetadataSource(dictionary.getDictionary(
                  dictionary.containsKey(kMetadataSourceKey) ? kMetadataSourceKey : kMetadataKey)),
          mMetadataOptions(dictionary.getUInt32(kMetadataOptionsKey, 3)),
          mRetainVideoTracks(CStoredValues::getBool(dictionary, kRetainVideoTracksKey, false)),
          mDitheringOption(dictionary.getUInt32(kDitheringOptionKey, 0)),
          mForceSampleRateEnabled(CStoredValues::getBool(dictionary, kForceSampleRateEnabledKey, false)),
          mForceSampleRateOption(dictionary.getUInt16(kForceSampleRateOptionKey, 0)),
          mForceSampleRateSampleRate(dictionary.getFloat32(kForceSampleRateSampleRateKey, 44100.0f)),
          mExtendAudioForTails(CStoredValues::getBool(dictionary, kExtendAudioForTailsKey, true)),
          mExtendAudioForTailsSettings(dictionary.getDictionary(kExtendAudioForTailsSettingsKey)),
          mAudioPipeline(dictionary.getDictionary(kAudioPipelineKey))
{
    // Overrides whatever interleaving the dictionary held for the first track; further tracks are
    // left as read. The count test is needed because a format without audio has no track 0.
    if (mFileMediaInfo.getAudioTrackMediaInfoCount() > 0)
        mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setInterleaved(true);
    // Older documents kept an alias record, read only without bookmark data.
    if (!sReadFolder(dictionary.getData(kDestinationBookmarkDataKey), true, mDestFolder))
        sReadFolder(dictionary.getData(kDestinationAliasKey), false, mDestFolder);
}

bool CMediaAssetProcessSettings::isReadable(const CDictionaryX& dictionary)
{
    // Goes down through the regions record to its automatic region settings, which alone decide.
    // Call this on the dictionary before constructing settings from it, since the constructor
    // reports nothing.
    return CExportRegionsSettings::isReadable(dictionary.getDictionary(kExportRegionsSettingsKey));
}

// Builds a default object first and then assigns, so the list of members to copy exists once, in
// operator=. The price is that the default folder and the registry are looked up for every copy
// and then overwritten.
CMediaAssetProcessSettings::CMediaAssetProcessSettings(const CMediaAssetProcessSettings& other)
        : CMediaAssetProcessSettings()
{
    *this = other;
}

// The open-with application is not released here, as it belongs to the registry; the plug-in chain
// frees its own elements.
CMediaAssetProcessSettings::~CMediaAssetProcessSettings() = default;

CMediaAssetProcessSettings& CMediaAssetProcessSettings::operator=(const CMediaAssetProcessSettings& other)
{
    if (this == &other)
        return *this;

    // This list is written by hand and the compiler does not notice a gap. A member left out keeps
    // its default in every copy, since the copy constructor comes through here. A new member also
    // has to be added to operator==, to getAsDictionary and to the dictionary constructor.
    mFileMediaInfo = other.mFileMediaInfo;
    mDestFolderOption = other.mDestFolderOption;
    mDestFolder = other.mDestFolder;
    mRetainStructure = other.mRetainStructure;
    mLimitFilenameLength = other.mLimitFilenameLength;
    mNamingOption = other.mNamingOption;
    mOpenWithEnabled = other.mOpenWithEnabled;
    // Copies the pointer only, so both objects refer to the same registry entry.
    mOpenWithApp = other.mOpenWithApp;
    mExportPortionOption = other.mExportPortionOption;
    mExportSpecifiedPortionSettings = other.mExportSpecifiedPortionSettings;
    mExportRegionsSettings = other.mExportRegionsSettings;
    mExportLoopsSettings = other.mExportLoopsSettings;
    mNormalizeEnabled = other.mNormalizeEnabled;
    mNormalizeSettings = other.mNormalizeSettings;
    mSplitAudioFileOption = other.mSplitAudioFileOption;
    mMetadataSource = other.mMetadataSource;
    mMetadataOptions = other.mMetadataOptions;
    mRetainVideoTracks = other.mRetainVideoTracks;
    mDitheringOption = other.mDitheringOption;
    mForceSampleRateEnabled = other.mForceSampleRateEnabled;
    mForceSampleRateOption = other.mForceSampleRateOption;
    mForceSampleRateSampleRate = other.mForceSampleRateSampleRate;
    mExtendAudioForTails = other.mExtendAudioForTails;
    mExtendAudioForTailsSettings = other.mExtendAudioForTailsSettings;
    // Duplicates each plug-in of the other chain, which makes this the step that keeps the two
    // objects independent.
    mAudioPipeline = other.mAudioPipeline;
    return *this;
}

bool CMediaAssetProcessSettings::operator==(const CMediaAssetProcessSettings& other) const
{
    // The open-with application is the one member missing from this chain of tests. Its pointer
    // may be null and it is judged by what exists on disk, so it is handled separately below.
    if (!((mFileMediaInfo == other.mFileMediaInfo) && (mDestFolderOption == other.mDestFolderOption) &&
          (mDestFolder == other.mDestFolder) && (mRetainStructure == other.mRetainStructure) &&
          (mLimitFilenameLength == other.mLimitFilenameLength) && (mNamingOption == other.mNamingOption) &&
          (mOpenWithEnabled == other.mOpenWithEnabled) && (mExportPortionOption == other.mExportPortionOption) &&
          (mExportSpecifiedPortionSettings == other.mExportSpecifiedPortionSettings) &&
          (mExportRegionsSettings == other.mExportRegionsSettings) &&
          (mExportLoopsSettings == other.mExportLoopsSettings) && (mNormalizeEnabled == other.mNormalizeEnabled) &&
          (mNormalizeSettings == other.mNormalizeSettings) &&
          (mSplitAudioFileOption == other.mSplitAudioFileOption) && (mMetadataSource == other.mMetadataSource) &&
          (mMetadataOptions == other.mMetadataOptions) && (mRetainVideoTracks == other.mRetainVideoTracks) &&
          (mDitheringOption == other.mDitheringOption) &&
          (mForceSampleRateEnabled == other.mForceSampleRateEnabled) &&
          (mForceSampleRateOption == other.mForceSampleRateOption) &&
          (mForceSampleRateSampleRate == other.mForceSampleRateSampleRate) &&
          (mExtendAudioForTails == other.mExtendAudioForTails) &&
          (mExtendAudioForTailsSettings == other.mExtendAudioForTailsSettings) &&
          (mAudioPipeline == other.mAudioPipeline)))
        return false;

    // Two applications that do not exist count as equal, even if one pointer is null and the other
    // names something since removed. Two that exist are compared as folders, not as pointers. The
    // answer can change when an application is installed or removed, without either object being
    // touched.
    bool exists = sDoesApplicationExist(mOpenWithApp);
    bool otherExists = sDoesApplicationExist(other.mOpenWithApp);
    if (exists && otherExists)
        return *mOpenWithApp == *other.mOpenWithApp;
    // Reached only when at least one application is missing, so this is true exactly when both
    // are.
    return exists == otherExists;
}

CDictionaryX CMediaAssetProcessSettings::getAsDictionary(const CDocumentContext& documentContext) const
{
    // Starts from a dictionary made by the document context and adds to it, and the same context
    // is passed to the media info and the metadata source.
    CDictionaryX dictionary = documentContext.createDictionary();
    dictionary.setDictionary(kFileMediaInfoKey, mFileMediaInfo.getAsDictionary(documentContext));
    // As in the normalize record, options held in 32 bits are stored as 16, here and for naming,
    // export portion, splitting and forced rate. The constructor reads them back as unsigned
    // 16-bit numbers.
    dictionary.setUInt16(kDestinationOptionKey, (UInt16) mDestFolderOption);
    // A folder that has gone has no bookmark: the empty data reads back as the default destination.
    if (mDestFolder.doesExist())
        dictionary.setData(kDestinationBookmarkDataKey, mDestFolder.getURL().getFilesystemBookmarkData());
    dictionary.setBool(kRetainStructureKey, mRetainStructure);
    dictionary.setBool(kLimitFilenameLengthKey, mLimitFilenameLength);
    dictionary.setUInt16(kNamingOptionKey, (UInt16) mNamingOption);
    dictionary.setBool(kOpenWithEnabledKey, mOpenWithEnabled);
    // The pointer is null if nothing was registered when the settings were made. The key is then
    // left out, and reading falls back to the first registered application, if there is one by
    // then.
    if (mOpenWithApp != nullptr)
        dictionary.setString(kOpenWithApplicationKey, sGetApplicationFileName(*mOpenWithApp));
    dictionary.setUInt16(kExportPortionOptionKey, (UInt16) mExportPortionOption);
    dictionary.setDictionary(kExportSpecifiedPortionSettingsKey, mExportSpecifiedPortionSettings.getAsDictionary());
    dictionary.setDictionary(kExportRegionsSettingsKey, mExportRegionsSettings.getAsDictionary());
    dictionary.setDictionary(kExportLoopsSettingsKey, mExportLoopsSettings.getAsDictionary());
    dictionary.setBool(kNormalizeEnabledKey, mNormalizeEnabled);
    dictionary.setDictionary(kNormalizeSettingsKey, mNormalizeSettings.getAsDictionary());
    dictionary.setUInt16(kSplitAudioFileOptionKey, (UInt16) mSplitAudioFileOption);
    // Written under the newer key only, so settings read from the older one move to the new form
    // the next time they are stored.
    dictionary.setDictionary(kMetadataSourceKey, mMetadataSource.getAsDictionary(documentContext));
    dictionary.setUInt32(kMetadataOptionsKey, mMetadataOptions);
    dictionary.setBool(kRetainVideoTracksKey, mRetainVideoTracks);
    dictionary.setUInt32(kDitheringOptionKey, mDitheringOption);
    dictionary.setBool(kForceSampleRateEnabledKey, mForceSampleRateEnabled);
    dictionary.setUInt16(kForceSampleRateOptionKey, (UInt16) mForceSampleRateOption);
    dictionary.setFloat32(kForceSampleRateSampleRateKey, mForceSampleRateSampleRate);
    dictionary.setBool(kExtendAudioForTailsKey, mExtendAudioForTails);
    dictionary.setDictionary(kExtendAudioForTailsSettingsKey, mExtendAudioForTailsSettings.getAsDictionary());
    // Leaving out the key loses nothing: a missing entry reads as an empty dictionary, whose array
    // holds no plug-ins, so the chain comes back empty.
    if (mAudioPipeline.mArray.getCount() > 0)
        dictionary.setDictionary(kAudioPipelineKey, mAudioPipeline.getAsDictionary());
    return dictionary;
}

CString CMediaAssetProcessSettings::getSummaryText(UInt32 item) const
{
    switch (item) {
        case kSummaryDestination:
            // With option 0 the chosen folder plays no part, so a missing one is not reported. For
            // other options the disk is checked on each call.
            if (mDestFolderOption == 0)
                return CString("Destination same as source file(s) location");
            return mDestFolder.doesExist() ? mDestFolder.getURL().getFilesystemPath(0) :
                    CString("Destination not valid");
        case kSummaryFolderStructure:
            return CString(mRetainStructure ? "Retain original folder structure" :
                    "Place all files in the same folder");
        case kSummaryNaming:
            return sGetSummaryNaming(mNamingOption);
        case kSummaryNameLength:
            // At least one operand has to be a CString, since C++ cannot add two string literals.
            return CString("Limit filenames to ") + CString(mLimitFilenameLength ? "31" : "255") +
                    CString(" characters");
        case kSummaryOpenWith:
            return sGetSummaryOpenWith(mOpenWithApp);
        case kSummaryExportPortion:
            return sGetSummaryExportPortion(mExportPortionOption);
        // The braces give the local text its own scope; without them the later case labels would
        // jump past its initialization, which C++ rejects.
        case kSummaryAudioFormat: {
            // Protects the access to track 0 below.
            if (mFileMediaInfo.getAudioTrackMediaInfoCount() == 0)
                return CString("No audio settings");
            CString text = CMediaFileRegistry::getFileTypeNameForID(mFileMediaInfo.getFileTypeID()) +
                    CString(", ") + mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getFormatDescription(
                            true, true, false, false, false, false);
            // Option 2, which follows the source, adds nothing to the text, and neither does any
            // unknown value.
            if (mSplitAudioFileOption == 0)
                text += CString(", create interleaved files");
            else if (mSplitAudioFileOption == 1)
                text += CString(", create split files");
            return text;
        }
        case kSummaryNormalize:
            return CString(mNormalizeEnabled ? "Normalizing Active" : "Normalizing Off");
        case kSummaryVideo:
            return CString(mRetainVideoTracks ? "Retain video tracks" : "No video settings");
        case kSummaryDithering:
            return sGetSummaryDithering(mDitheringOption);
        case kSummaryForcedSampleRate:
            if (!mForceSampleRateEnabled)
                return CString("Force Sample Rate Off");
            // Option 0 shows as "pre-SRC", matching a source that is read as if it had the rate;
            // every other value shows as "post-SRC".
            return CString("Force Sample Rate ") + CString((mForceSampleRateOption == 0) ? "pre-SRC" : "post-SRC") +
                    CString(" to ") + CAudioTrackMediaInfo::sGetSampleRateAsString(true, mForceSampleRateSampleRate);
        case kSummaryPlugins: {
            // Two plug-ins A and B give "A, B", and with tails extended "A, B, Extend for Tails".
            // An empty chain starts from "No plugins" and skips the loop, so it can read "No
            // plugins, Extend for Tails".
            CString text((mAudioPipeline.mArray.getCount() == 0) ? "No plugins" : "");
            // The separator goes before every name but the first, so none is left at the end.
            for (UInt32 index = 0; index < mAudioPipeline.mArray.getCount(); index++)
                text += ((index > 0) ? CString(", ") : CString::mEmpty) + mAudioPipeline.mArray[index]->getName();
            return mExtendAudioForTails ? text + CString(", Extend for Tails") : text;
        }
        case kSummaryMetadata:
            return CString((mMetadataOptions != 0) ? "Produce metadata" : "No metadata");
        default:
            return CString::mEmpty;
    }
}

bool CMediaAssetProcessSettings::hasUsableDestination() const
{
    // Option 0 is accepted without looking at the disk. Option 1 needs the folder to exist at this
    // moment, so ask again right before a job rather than keeping the answer; whether the folder
    // can be written to is not tested. Any other option gives false.
    return (mDestFolderOption == 0) || ((mDestFolderOption == 1) && mDestFolder.doesExist());
}
