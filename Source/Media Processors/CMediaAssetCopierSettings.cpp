/*
 * Converts the asset copier's settings to and from the dictionary a document stores. Loading
 * starts from defaults and replaces what the dictionary supplies; the destination is resolved from
 * stored file-system data, and the application is looked up again by file name in the open-with
 * registry. Saving writes the same keys, except that the destination goes out only as a bookmark,
 * never as an alias record.
 */
#include "CMediaAssetCopierSettings.h"

#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "COpenWithApplicationsRegistry.h"
#include "CString.h"

namespace {

// These strings are the stored format: after a change to one, values saved under the old key are
// no longer found and loading falls back.
const CString kDestinationBookmarkDataKey("destinationBookmarkData");
const CString kDestinationAliasKey("destination");
const CString kRetainStructureKey("retainStructureEnabled");
const CString kLimitFilenameLengthKey("limitFilenameLengthEnabled");
const CString kNamingOptionKey("namingOption");
const CString kOpenWithEnabledKey("openWithEnabled");
const CString kOpenWithApplicationKey("openWithApplication");

CString sGetApplicationFileName(const CFolderX& application)
{
    return application.getURL().getFilesystemLastPathComponent();
}

// The last registered application of that file name, else the first one, else none.
CFolderX* sFindOpenWithApplication(const CString& name)
{
    UInt32 count = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    if (count == 0)
        return nullptr;
    // The index is unsigned, so it runs one above the real position: with 3 applications it goes
    // 3, 2, 1 and reads entries 2, 1, 0, ending before it could wrap.
    if (!name.isEmpty())
        for (UInt32 index = count; index > 0; index--) {
            CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(index - 1);
            if (sGetApplicationFileName(*application).equals(name, CString::kCompareNonliteral))
                return application;
        }
    return COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0);
}

// True when the data resolves to an existing folder, which is then taken.
bool sTakeFolder(const CData& data, bool isBookmark, CFolderX& folder)
{
    if (data.getSize() == 0)
        return false;
    CURLCFImplementation url = isBookmark ? CURLCFImplementation::getFilesystemURLFromBookmarkData(data, false) :
            CURLCFImplementation::getFilesystemURLFromAliasData(data, false);
    // The folder argument is assigned only after both tests pass, so a failed attempt leaves the
    // caller's earlier choice in place.
    if ((url.getCFURLRef() == nullptr) || !CFolderX(url).doesExist())
        return false;
    folder = CFolderX(url);
    return true;
}

} // namespace

CMediaAssetCopierSettings::CMediaAssetCopierSettings() :
        mDestFolder(CFolderX::getDefaultDestinationFolder()), mRetainStructure(false), mLimitFilenameLength(false),
        mNamingOption(1), mOpenWithEnabled(false),
        mOpenWithApp(sFindOpenWithApplication(CString::mEmpty))
{
}

// The default destination is set first and stays if neither record resolves. Opening is enabled
// only when the registry has entries, whatever the dictionary says.
CMediaAssetCopierSettings::CMediaAssetCopierSettings(const CDictionaryX& dictionary) :
        mDestFolder(CFolderX::getDefaultDestinationFolder()),
        mRetainStructure(dictionary.getBool(kRetainStructureKey, false)),
        mLimitFilenameLength(dictionary.getBool(kLimitFilenameLengthKey, false)),
        mNamingOption(dictionary.getUInt16(kNamingOptionKey, 1)),
        mOpenWithEnabled(dictionary.getBool(kOpenWithEnabledKey, false) &&
                         (COpenWithApplicationsRegistry::getOpenWithApplicationsCount() > 0)),
        mOpenWithApp(sFindOpenWithApplication(dictionary.getString(kOpenWithApplicationKey, CString::mEmpty)))
{
    // A bookmark that leads nowhere still leaves the older alias record to try.
    if (!sTakeFolder(dictionary.getData(kDestinationBookmarkDataKey), true, mDestFolder))
        sTakeFolder(dictionary.getData(kDestinationAliasKey), false, mDestFolder);
}

CMediaAssetCopierSettings::~CMediaAssetCopierSettings() = default;

CDictionaryX CMediaAssetCopierSettings::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = documentContext.createDictionary();
    // Without this key, loading the saved dictionary gives the default destination.
    if (mDestFolder.doesExist())
        dictionary.setData(kDestinationBookmarkDataKey, mDestFolder.getURL().getFilesystemBookmarkData());
    dictionary.setBool(kRetainStructureKey, mRetainStructure);
    dictionary.setBool(kLimitFilenameLengthKey, mLimitFilenameLength);
    // Stored as 16 bits, so only 0 to 65535 come back unchanged; registry option 2 is stored as 6.
    dictionary.setUInt16(kNamingOptionKey, (UInt16) mNamingOption);
    dictionary.setBool(kOpenWithEnabledKey, mOpenWithEnabled);
    // Only the file name is kept, so a later load can pick a different application if that name is
    // no longer registered.
    if (mOpenWithApp != nullptr)
        dictionary.setString(kOpenWithApplicationKey, sGetApplicationFileName(*mOpenWithApp));
    return dictionary;
}
