/*
 * Keeps the process-wide tables of media file types and finds the procedures that identify, read
 * and write them. startUp runs the registration procedures that were announced, which fill the
 * tables, then sorts them; lookups afterwards only read, and shutDown runs the terminations and
 * empties everything. Identifying a file yields a media info whose file type ID then leads to the
 * procedure that creates its reader. The tables own their records, and since sorting moves only
 * the owning pointers, a record's address stays good until shutDown.
 */
#include "CMediaFileRegistry.h"

#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaFileTypeNames.h"
#include "CSplitAudioFileRegistry.h"
#include "CURLCFImplementation.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// The two defaults point at records owned by the vectors below. Sorting the vectors does not
// disturb them, and they stay null when no codec was added as the default.
struct CMediaFileWriteInfoInternals {
    CAudioCodecEncodingSettings* mDefaultAudioCodec = nullptr;
    CMediaFileWriteVideoCodecInfo* mDefaultVideoCodec = nullptr;
    std::vector<std::unique_ptr<CAudioCodecEncodingSettings>> mAudioCodecs;
    std::vector<std::unique_ptr<CMediaFileWriteVideoCodecInfo>> mVideoCodecs;
};

namespace {

template <typename T> using TOwnedList = std::vector<std::unique_ptr<T>>;

// Each list holds pointers to separately allocated records, so a pointer returned by a
// registration call survives later additions to the same list.
struct STables {
    TOwnedList<CMFRFileTypeInfo> mFileTypes;
    TOwnedList<CMediaFileIDInfo> mIDInfos;
    TOwnedList<CMediaURLIDInfo> mURLIDInfos;
    TOwnedList<CMFRIDByExtensionInfo> mExtensions;
    TOwnedList<CMediaFileReadInfo> mReadInfos;
    TOwnedList<CMediaFileWriteInfo> mWriteInfos;
};

// Made by the first call, which may come from another unit's static initialiser.
STables& sGetTables()
{
    // Allocated and never deleted, so no static destructor takes the tables away before shutDown
    // runs at exit.
    static STables* sTables = new STables;
    return *sTables;
}

const CString& sGetUnknownName()
{
    // Static because the name lookups return references, which must outlive the call.
    static const CString sUnknown("Unknown");
    return sUnknown;
}

const CString& sGetVideoCodecNameOfAnyType(UInt32 codecID)
{
    return CMediaFileRegistry::getVideoCodecNameForID('FAny', codecID);
}

// The constant matters only for its initialisation, which hands the two name lookups to
// CMediaFileTypeNames while this unit's statics are set up, without waiting for startUp.
const bool sNamesInstalled =
        (CMediaFileTypeNames::setProcs(CMediaFileRegistry::getFileTypeNameForID, sGetVideoCodecNameOfAnyType), true);

// The constructor of the video codec record sets this and sDefaultMakeLegal, so a codec that
// registers no limits of its own accepts every format and changes none.
bool sDefaultIsLegal(const CMediaFileWriteVideoCodecInfo& info, const CVideoTrackMediaInfo& format)
{
    return true;
}

void sDefaultMakeLegal(const CMediaFileWriteVideoCodecInfo& info, CVideoTrackMediaInfo& format)
{
}

template <typename T> void sSortByOrder(TOwnedList<T>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& item1, const auto& item2) {
        return item1->mOrder < item2->mOrder;
    });
}

template <typename T> void sSortByName(std::vector<std::unique_ptr<T>>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& item1, const auto& item2) {
        return item1->mName.compareTo(item2->mName, CString::kCompareDefault) < 0;
    });
}

template <typename T> T* sGetAtIndex(const std::vector<std::unique_ptr<T>>& list, UInt32 index)
{
    // A bad index is treated as a caller's mistake and asserts; where the assertion returns, the
    // answer is null. A failed sFind, by contrast, is an ordinary result and stays silent.
    bool isInRange = index < list.size();
    AssertFailUnless(isInRange);

    return isInRange ? list[index].get() : nullptr;
}

// Searches from the front and stops at the first match, so among records with the same key the
// table's order decides. No match gives null.
template <typename T, typename Predicate> T* sFind(const std::vector<std::unique_ptr<T>>& list, Predicate predicate)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& item) { return predicate(*item); });

    return (found != list.end()) ? found->get() : nullptr;
}

void sLogCount(size_t count, const char* what)
{
    CLogServices::logMessage(CString("\tThere are ") + CString((UInt64) count) + CString(what));
}

template <typename T> void sLogNames(const TOwnedList<T>& list, const char* what)
{
    sLogCount(list.size(), what);
    for (const auto& item : list)
        CLogServices::logMessage(CString("\t\t") + item->mName);
}

void sLogTables()
{
    // Called after the sorts in startUp, so the log shows the sorted tables in the order in which
    // lookups go through them.
    const STables& tables = sGetTables();
    sLogNames(tables.mIDInfos, " registered ID Media Files");
    sLogNames(tables.mURLIDInfos, " registered ID Media URLs");
    sLogCount(tables.mExtensions.size(), " registered ID by extension records:");
    for (const auto& extension : tables.mExtensions)
        CLogServices::logMessage(CString("\t\t.") + extension->mExtension);
    sLogNames(tables.mReadInfos, " registered Read Media Files");
    sLogCount(tables.mWriteInfos.size(), " registered Write Media Files:");
    for (const auto& writeInfo : tables.mWriteInfos) {
        CLogServices::logMessage(CString("\t\t") + writeInfo->mName);
        CMediaFileWriteInfoInternals& internals = *writeInfo->mInternals;
        CLogServices::logMessage(CString("\t\t\t") + CString((UInt64) internals.mAudioCodecs.size()) +
                                 CString(" Audio Codecs:"));
        for (const auto& codec : internals.mAudioCodecs)
            CLogServices::logMessage(CString("\t\t\t\t") + codec->mName);
        CLogServices::logMessage(CString("\t\t\t") + CString((UInt64) internals.mVideoCodecs.size()) +
                                 CString(" Video Codecs:"));
        for (const auto& codec : internals.mVideoCodecs)
            CLogServices::logMessage(CString("\t\t\t\t") + codec->mName);
    }
}

// Runs one identify procedure on a scratch info; the caller's info changes only on success.
bool sTryIdentify(MediaFileIDProc idProc, const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    AssertNotNil(idProc);
    if (idProc == nullptr)
        return false;
    CFileMediaInfo scratch(nullptr);
    if (!idProc(file, scratch, markup))
        return false;
    info = scratch;

    return true;
}

// Without making "." + extension for every record tried: identifying runs through them for each file.
bool sHasExtension(const CString& upperCasedName, const CString& extension)
{
    // Both texts must already be in upper case. For "TAKE.WAV" and "WAV" the lengths are 8 and 3,
    // and the character at 8 - 3 - 1 = 4 is the period. The length test comes first because that
    // subtraction would wrap for a name no longer than the extension. An empty extension matches a
    // name that ends in a period.
    UInt32 length = upperCasedName.getLength(), extensionLength = extension.getLength();
    return (length > extensionLength) && (extension.isEmpty() || upperCasedName.hasSuffix(extension)) &&
           (upperCasedName.getCharacterAtIndex(length - extensionLength - 1) == '.');
}

}

CMediaFileWriteVideoCodecInfo::CMediaFileWriteVideoCodecInfo() :
    mIsLegalProc(sDefaultIsLegal), mMakeLegalProc(sDefaultMakeLegal)
{
}

CMediaFileWriteInfo::CMediaFileWriteInfo(UInt32 fileTypeID, const CString& name,
                                         MediaFileExtensionsProc extensionsProc, MediaFileCreateProc createProc,
                                         MediaFileSettingsWindowProc settingsProc) :
    mFileTypeID(fileTypeID), mName(name), mExtensionsProc(extensionsProc), mCreateProc(createProc),
    mSettingsProc(settingsProc), mInternals(new CMediaFileWriteInfoInternals)
{
}

CMediaFileWriteInfo::~CMediaFileWriteInfo()
{
    delete mInternals;
}

// MARK: Registration

void CMediaFileRegistry::registerFileType(UInt32 fileTypeID, MediaFileRegistrationProc registrationProc,
                                          MediaFileRegistrationProc terminationProc)
{
    // Only notes the two procedures: the first runs in startUp, the second in shutDown. The
    // termination may be null, but the registration is called without a test and must not be.
    sGetTables().mFileTypes.emplace_back(new CMFRFileTypeInfo{registrationProc, terminationProc, fileTypeID});
}

CMediaFileIDInfo* CMediaFileRegistry::registerIDMediaFile(const CString& name, SInt32 order, MediaFileIDProc idProc)
{
    // The table keeps the record; the returned pointer is for adding extensions to it with
    // addIDExtension.
    return sGetTables().mIDInfos.emplace_back(new CMediaFileIDInfo{order, idProc, name}).get();
}

void CMediaFileRegistry::addIDExtension(CMediaFileIDInfo* idInfo, const CString& extension)
{
    // The record copies the procedure and the order, so later changes to idInfo do not reach it.
    // The extension is stored in upper case because file names are converted to upper case before
    // they are compared with it.
    sGetTables().mExtensions.emplace_back(
            new CMFRIDByExtensionInfo{idInfo->mIDProc, idInfo->mOrder, extension.uppercased()});
}

CMediaURLIDInfo* CMediaFileRegistry::registerIDMediaURL(const CString& name, SInt32 order, MediaURLIDProc idProc)
{
    return sGetTables().mURLIDInfos.emplace_back(new CMediaURLIDInfo{order, idProc, name}).get();
}

CMediaFileReadInfo* CMediaFileRegistry::registerReadMediaFile(UInt32 fileTypeID, const CString& name,
                                                              MediaFileCreateProc createProc)
{
    return sGetTables().mReadInfos.emplace_back(new CMediaFileReadInfo{fileTypeID, createProc, name}).get();
}

void CMediaFileRegistry::addVideoCodecName(CMediaFileReadInfo* readInfo, UInt32 codecID, const CString& name)
{
    readInfo->mVideoCodecNames.add(new CMFRIDNameInfo{codecID, name});
}

CMediaFileWriteInfo* CMediaFileRegistry::registerWriteMediaFile(UInt32 fileTypeID, const CString& name,
                                                                MediaFileExtensionsProc extensionsProc,
                                                                MediaFileCreateProc createProc,
                                                                MediaFileSettingsWindowProc settingsProc)
{
    return sGetTables().mWriteInfos.emplace_back(
            new CMediaFileWriteInfo(fileTypeID, name, extensionsProc, createProc, settingsProc)).get();
}

CAudioCodecEncodingSettings* CMediaFileRegistry::addAudioCodecEncodingSettings(CMediaFileWriteInfo* writeInfo,
                                                                               UInt32 codecID, bool isDefault)
{
    CAudioCodecEncodingSettings* settings = CAudioCodecRegistry::createAudioCodecEncodingSettings(codecID);
    // A codec ID for which no settings can be made adds nothing, and callers must expect null.
    if (settings == nullptr)
        return nullptr;
    writeInfo->mInternals->mAudioCodecs.emplace_back(settings);
    // The last codec added as the default wins; earlier ones stay in the list.
    if (isDefault)
        writeInfo->mInternals->mDefaultAudioCodec = settings;

    return settings;
}

CMediaFileWriteVideoCodecInfo* CMediaFileRegistry::addVideoCodecInfo(CMediaFileWriteInfo* writeInfo, bool isDefault)
{
    // The new record goes into the list before it is filled in. The caller must set its name while
    // registering, because startUp sorts by it, and its ID, because lookups compare it.
    CMediaFileWriteVideoCodecInfo* info =
            writeInfo->mInternals->mVideoCodecs.emplace_back(new CMediaFileWriteVideoCodecInfo).get();
    if (isDefault)
        writeInfo->mInternals->mDefaultVideoCodec = info;

    return info;
}

// MARK: Start-up and end

void CMediaFileRegistry::startUp()
{
    CLogServices::logMessage(CString("Media File Registry - Starting up..."));
    STables& tables = sGetTables();
    // A registration may announce further types; those run too.
    for (size_t index = 0; index < tables.mFileTypes.size(); index++)
        tables.mFileTypes[index]->mRegistrationProc();

    // Sorted once here, so that queries never write and equal orders keep their registration order.
    sSortByOrder(tables.mIDInfos);
    sSortByOrder(tables.mURLIDInfos);
    sSortByOrder(tables.mExtensions);
    // The lookups by index count in this name order, so an index taken before the sort may mean
    // another record afterwards. The read records are not sorted and keep their registration
    // order.
    sSortByName(tables.mWriteInfos);
    for (const auto& writeInfo : tables.mWriteInfos) {
        sSortByName(writeInfo->mInternals->mAudioCodecs);
        sSortByName(writeInfo->mInternals->mVideoCodecs);
    }
    sLogTables();
    // Registered after the file types have run, so static objects completed by then are destroyed
    // only after shutDown has called the termination procedures.
    std::atexit(shutDown);
}

void CMediaFileRegistry::shutDown()
{
    STables& tables = sGetTables();
    // Terminations run in the order of registration, and each type leaves the list only after its
    // procedure has returned. Testing for an empty list on each round also covers a type announced
    // meanwhile.
    while (!tables.mFileTypes.empty()) {
        if (tables.mFileTypes.front()->mTerminationProc != nullptr)
            tables.mFileTypes.front()->mTerminationProc();
        tables.mFileTypes.erase(tables.mFileTypes.begin());
    }
    // Frees every record, so pointers obtained earlier are no longer valid. The tables object
    // itself remains, and later lookups find it empty.
    tables = STables();
}

// MARK: Identification and creation

bool CMediaFileRegistry::canIDFile(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    const STables& tables = sGetTables();
    CString name = file.getName().uppercased();
    // Remembers the procedure chosen by the extension, so that the pass over all types does not
    // run it a second time on the same file.
    MediaFileIDProc triedProc = nullptr;
    for (const auto& extension : tables.mExtensions) {
        if (sHasExtension(name, extension->mExtension)) {
            triedProc = extension->mIDProc;
            if (sTryIdentify(triedProc, file, info, markup))
                return true;
            // Only the first record with a matching extension gets this head start, which is the
            // one of lowest order. Other types that share the extension take their turn in the
            // loop below.
            break;
        }
    }
    // Catches files whose name has no registered extension or a misleading one: every other
    // identify procedure is tried in ascending order until one accepts the file.
    for (const auto& idInfo : tables.mIDInfos) {
        if ((idInfo->mIDProc != triedProc) && sTryIdentify(idInfo->mIDProc, file, info, markup))
            return true;
    }

    return false;
}

bool CMediaFileRegistry::canIDURL(const CURLCFImplementation& url, CFileMediaInfo& info)
{
    for (const auto& idInfo : sGetTables().mURLIDInfos) {
        AssertNotNil(idInfo->mIDProc);
        // A new scratch info for each procedure keeps what a refusing one may have filled in away
        // from the next one and from the caller.
        CFileMediaInfo scratch(nullptr);
        if ((idInfo->mIDProc != nullptr) && idInfo->mIDProc(url, scratch)) {
            info = scratch;
            return true;
        }
    }

    return false;
}

CMediaFile* CMediaFileRegistry::createReadMediaFile(const CFileX& file, const CFileMediaInfo& info)
{
    CMediaFileReadInfo* readInfo = getReadFileInfoForID(info.getFileTypeID());
    // A file type without a reader is an expected case and quietly gives null, whereas a record
    // without a creation procedure asserts.
    if (readInfo == nullptr)
        return nullptr;
    AssertNotNil(readInfo->mCreateProc);

    return (readInfo->mCreateProc != nullptr) ? readInfo->mCreateProc(file, info) : nullptr;
}

CMediaFile* CMediaFileRegistry::createWriteMediaFile(const CMediaFileWriteInfo& writeInfo, const CFileX& file,
                                                     const CFileMediaInfo& info)
{
    AssertNotNil(writeInfo.mCreateProc);

    return (writeInfo.mCreateProc != nullptr) ? writeInfo.mCreateProc(file, info) : nullptr;
}

// MARK: Records

UInt32 CMediaFileRegistry::getWriteFileInfoCount()
{
    return (UInt32) sGetTables().mWriteInfos.size();
}

CMediaFileWriteInfo* CMediaFileRegistry::getWriteFileInfoAtIndex(UInt32 index)
{
    return sGetAtIndex(sGetTables().mWriteInfos, index);
}

CMediaFileWriteInfo* CMediaFileRegistry::getWriteFileInfoForID(UInt32 fileTypeID)
{
    // The table is sorted by name, so if several write records share a file type ID, the first by
    // name is returned.
    return sFind(sGetTables().mWriteInfos, [&](const CMediaFileWriteInfo& info) {
        return info.mFileTypeID == fileTypeID;
    });
}

CMediaFileWriteInfo* CMediaFileRegistry::getWriteFileInfoForName(const CString& name)
{
    return sFind(sGetTables().mWriteInfos, [&](const CMediaFileWriteInfo& info) { return info.mName == name; });
}

CMediaFileReadInfo* CMediaFileRegistry::getReadFileInfoForID(UInt32 fileTypeID)
{
    return sFind(sGetTables().mReadInfos, [&](const CMediaFileReadInfo& info) {
        return info.mFileTypeID == fileTypeID;
    });
}

UInt32 CMediaFileRegistry::getAudioCodecEncodingSettingsCount(const CMediaFileWriteInfo& writeInfo)
{
    return (UInt32) writeInfo.mInternals->mAudioCodecs.size();
}

CAudioCodecEncodingSettings* CMediaFileRegistry::getAudioCodecEncodingSettingsAtIndex(
        const CMediaFileWriteInfo& writeInfo, UInt32 index)
{
    return sGetAtIndex(writeInfo.mInternals->mAudioCodecs, index);
}

CAudioCodecEncodingSettings* CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(
        const CMediaFileWriteInfo& writeInfo, UInt32 codecID)
{
    return sFind(writeInfo.mInternals->mAudioCodecs, [&](const CAudioCodecEncodingSettings& settings) {
        return settings.mCodecID == codecID;
    });
}

CAudioCodecEncodingSettings* CMediaFileRegistry::getAudioCodecEncodingSettingsForName(
        const CMediaFileWriteInfo& writeInfo, const CString& name)
{
    return sFind(writeInfo.mInternals->mAudioCodecs, [&](const CAudioCodecEncodingSettings& settings) {
        return settings.mName == name;
    });
}

CAudioCodecEncodingSettings* CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(
        const CMediaFileWriteInfo& writeInfo)
{
    // Null when no codec was added as the default; the first codec in the list does not take its
    // place.
    return writeInfo.mInternals->mDefaultAudioCodec;
}

UInt32 CMediaFileRegistry::getVideoCodecInfoCount(const CMediaFileWriteInfo& writeInfo)
{
    return (UInt32) writeInfo.mInternals->mVideoCodecs.size();
}

CMediaFileWriteVideoCodecInfo* CMediaFileRegistry::getVideoCodecInfoAtIndex(const CMediaFileWriteInfo& writeInfo,
                                                                            UInt32 index)
{
    return sGetAtIndex(writeInfo.mInternals->mVideoCodecs, index);
}

CMediaFileWriteVideoCodecInfo* CMediaFileRegistry::getVideoCodecInfoForCodecID(const CMediaFileWriteInfo& writeInfo,
                                                                               UInt32 codecID)
{
    return sFind(writeInfo.mInternals->mVideoCodecs, [&](const CMediaFileWriteVideoCodecInfo& info) {
        return info.mCodecID == codecID;
    });
}

CMediaFileWriteVideoCodecInfo* CMediaFileRegistry::getVideoCodecInfoForName(const CMediaFileWriteInfo& writeInfo,
                                                                            const CString& name)
{
    return sFind(writeInfo.mInternals->mVideoCodecs, [&](const CMediaFileWriteVideoCodecInfo& info) {
        return info.mName == name;
    });
}

CMediaFileWriteVideoCodecInfo* CMediaFileRegistry::getDefaultVideoCodecInfo(const CMediaFileWriteInfo& writeInfo)
{
    return writeInfo.mInternals->mDefaultVideoCodec;
}

bool CMediaFileRegistry::isLegalFormat(const CMediaFileWriteVideoCodecInfo& info, const CVideoTrackMediaInfo& format)
{
    AssertNotNil(info.mIsLegalProc);

    // A record whose procedure was set to null rejects every format, unlike the default procedure,
    // which accepts all; makeLegalFormat then leaves the format unchanged.
    return (info.mIsLegalProc != nullptr) && info.mIsLegalProc(info, format);
}

void CMediaFileRegistry::makeLegalFormat(const CMediaFileWriteVideoCodecInfo& info, CVideoTrackMediaInfo& format)
{
    AssertNotNil(info.mMakeLegalProc);
    if (info.mMakeLegalProc != nullptr)
        info.mMakeLegalProc(info, format);
}

// MARK: Names

TPtrArray<CString*> CMediaFileRegistry::getWriteExtensions(const CMediaFileWriteInfo& writeInfo,
                                                          const CData& fileSettings)
{
    TPtrArray<CString*> extensions(true);
    AssertNotNil(writeInfo.mExtensionsProc);
    // The procedure receives the file settings, so the extensions are asked for on each call and
    // can differ between settings of one file type. Without a procedure the list stays empty.
    if (writeInfo.mExtensionsProc != nullptr)
        writeInfo.mExtensionsProc(fileSettings, extensions);

    return extensions;
}

const CString& CMediaFileRegistry::getFileTypeNameForID(UInt32 fileTypeID)
{
    // A type no format registers (one stored by an older database) is named, not fatal.
    const CMediaFileReadInfo* readInfo = getReadFileInfoForID(fileTypeID);

    return (readInfo != nullptr) ? readInfo->mName : sGetUnknownName();
}

const CString& CMediaFileRegistry::getVideoCodecNameForID(UInt32 fileTypeID, UInt32 codecID)
{
    for (const auto& readInfo : sGetTables().mReadInfos) {
        // 'FAny' searches the names of all read types. For any other ID the search still goes on
        // past the first matching record, so names spread over several records of one type are all
        // found.
        if ((fileTypeID != 'FAny') && (readInfo->mFileTypeID != fileTypeID))
            continue;
        for (UInt32 index = 0; index < readInfo->mVideoCodecNames.getCount(); index++) {
            const CMFRIDNameInfo* nameInfo = readInfo->mVideoCodecNames.getItemAt(index);
            if (nameInfo->mCodecID == codecID)
                return nameInfo->mName;
        }
    }

    return sGetUnknownName();
}

bool CMediaFileRegistry::hasRegisteredExtension(const CFileX& file)
{
    // Judges by the name alone and runs no identify procedure, so a true answer does not mean that
    // canIDFile will accept the file.
    CString name = file.getName().uppercased();

    return sFind(sGetTables().mExtensions, [&](const CMFRIDByExtensionInfo& info) {
        return sHasExtension(name, info.mExtension);
    }) != nullptr;
}

void CMediaFileRegistry::separateFilename(const CString& filename, CString* baseName, CString* extension,
                                          CString* channelSuffix, SInt16 channelMap)
{
    // Each output may be null when it is not wanted, but at least one must be given.
    AssertFailIf((baseName == nullptr) && (extension == nullptr) && (channelSuffix == nullptr));
    CString base = filename;
    CString foundExtension;
    CString upperCased = filename.uppercased();
    const CMFRIDByExtensionInfo* registered = sFind(sGetTables().mExtensions, [&](const CMFRIDByExtensionInfo& info) {
        return sHasExtension(upperCased, info.mExtension);
    });
    if (registered != nullptr) {
        // A registered extension is returned in the record's upper case, so "take.wav" gives
        // "WAV", while the base is cut from the original text and keeps its case: 8 - 3 - 1 leaves
        // the four characters "take".
        foundExtension = registered->mExtension;
        base = filename.getSubString(0, filename.getLength() - foundExtension.getLength() - 1);
    } else {
        CString pathExtension = CURLCFImplementation::sGetPathExtension(filename);
        // The extension must be shorter than the whole name, or the subtraction for the base would
        // wrap below zero. An unregistered extension found this way keeps the case it has in the
        // file name.
        if (!pathExtension.isEmpty() && (pathExtension.getLength() < filename.getLength())) {
            foundExtension = pathExtension;
            base = filename.getSubString(0, filename.getLength() - pathExtension.getLength() - 1);
        }
    }
    // Made again from the shortened base, since a channel suffix stands before the extension and
    // can be seen at the end only once that is gone.
    upperCased = base.uppercased();

    CString suffix;
    // The sets are walked by index until the registry returns null.
    for (UInt32 index = 0; const CSplitAudioFileExtensionSet* set =
                                   CSplitAudioFileRegistry::getExtensionSetAtIndex(index, nullptr, 0);
         index++) {
        // When the caller does not ask for the suffix, none is looked for and the base keeps it.
        // Otherwise the first set with a match ends the search.
        if ((channelSuffix == nullptr) || !suffix.isEmpty())
            break;
        // A map of -1 admits every set. Other values are compared as unsigned 16-bit patterns, so
        // a map with its top bit set still matches: -32768 stands for 0x8000.
        if ((channelMap != -1) && (CSplitAudioFileRegistry::getChannelMap(*set) != (UInt16) channelMap))
            continue;
        for (UInt32 channel = 0; channel < CSplitAudioFileRegistry::getChannelCount(*set); channel++) {
            CString channelExtension = CSplitAudioFileRegistry::getExtensionAtIndex(*set, channel);
            // The suffix counts only after a period or an underscore, so a name that merely ends
            // in the same letters is left whole.
            if (upperCased.hasSuffix(CString::mPeriod + channelExtension) ||
                upperCased.hasSuffix(CString("_") + channelExtension)) {
                suffix = channelExtension;
                // One more character goes for the separator: with a channel extension "L",
                // "Take_L" has 6 - 1 - 1 = 4 characters left, "Take".
                base = base.getSubString(0, base.getLength() - channelExtension.getLength() - 1);
                // Leaves only the channel loop; the test at the top of the set loop then ends the
                // search. It must not go on, because upperCased no longer matches the shortened
                // base.
                break;
            }
        }
    }

    // The outputs are assigned only after the last use of filename, so a caller may pass the same
    // string as filename and as one of the outputs.
    if (baseName != nullptr)
        *baseName = base;
    if (extension != nullptr)
        *extension = foundExtension;
    if (channelSuffix != nullptr)
        *channelSuffix = suffix;
}
