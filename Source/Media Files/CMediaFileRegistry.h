// The process-wide catalogue of file formats. A format's source unit announces itself from its static initialiser
// (registerFileType); startUp, called once at launch, runs the announced registrations, which enter identify
// procedures with their extensions, read factories and write records with their codecs. Afterwards the tables are
// only read: lists of equal order keep their registration order, sorted once at the end of startUp.
//
// Identify procedures fill a scratch info: the caller's info changes only when one accepts, while markup they
// append stays. Unregistered type IDs answer null, and "Unknown" for names. Null procedures in records and indexes
// past a list are programming errors (fatal path); where it returns the call answers false, null or nothing.

#pragma once

#include "CArray.h"
#include "CString.h"

struct CAudioCodecEncodingSettings;
class CData;
class CFileMediaInfo;
class CFileX;
class CMediaFile;
class CMediaFileMetadata;
class CURLCFImplementation;
class CVideoTrackMediaInfo;
struct CMediaFileWriteInfoInternals;
struct SMediaFormatSettingsUIInfo;

// Identify: leaves the info untouched or fills it whole; may append loops, markers and regions to the markup.
using MediaFileIDProc = bool (*)(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
using MediaURLIDProc = bool (*)(const CURLCFImplementation& url, CFileMediaInfo& info);
// A new media file, or null when the format does not read (write) the codec of track 0.
using MediaFileCreateProc = CMediaFile* (*)(const CFileX& file, const CFileMediaInfo& info);
// Appends the extensions an output may bear, preferred first.
using MediaFileExtensionsProc = void (*)(const CData& fileSettings, TPtrArray<CString*>& extensions);
// The file type's settings window, given the file being set up; its mode says whether to show it.
using MediaFileSettingsWindowProc = void (*)(SMediaFormatSettingsUIInfo* info, SInt32 mode);
using MediaFileRegistrationProc = void (*)();

struct CMFRFileTypeInfo {
    MediaFileRegistrationProc mRegistrationProc;
    MediaFileRegistrationProc mTerminationProc;
    UInt32 mFileTypeID;
};

struct CMediaFileIDInfo {
    SInt32 mOrder;
    MediaFileIDProc mIDProc;
    CString mName;
};

struct CMediaURLIDInfo {
    SInt32 mOrder;
    MediaURLIDProc mIDProc;
    CString mName;
};

struct CMFRIDByExtensionInfo {
    MediaFileIDProc mIDProc;
    SInt32 mOrder;
    // Upper-cased, without the dot.
    CString mExtension;
};

struct CMFRIDNameInfo {
    UInt32 mCodecID;
    CString mName;
};

struct CMediaFileReadInfo {
    UInt32 mFileTypeID;
    MediaFileCreateProc mCreateProc;
    CString mName;
    TPtrArray<CMFRIDNameInfo*> mVideoCodecNames{true};
};

struct CMediaFileWriteVideoCodecInfo {
    using IsLegalProc = bool (*)(const CMediaFileWriteVideoCodecInfo& info, const CVideoTrackMediaInfo& format);
    using MakeLegalProc = void (*)(const CMediaFileWriteVideoCodecInfo& info, CVideoTrackMediaInfo& format);

    UInt32 mCodecID = 0;
    CString mName;
    UInt32 mReserved = 0;
    IsLegalProc mIsLegalProc;
    MakeLegalProc mMakeLegalProc;

    CMediaFileWriteVideoCodecInfo();
};

struct CMediaFileWriteInfo {
    UInt32 mFileTypeID;
    CString mName;
    MediaFileExtensionsProc mExtensionsProc;
    MediaFileCreateProc mCreateProc;
    MediaFileSettingsWindowProc mSettingsProc;
    // The processing settings may force an output sample rate for this type.
    bool mSupportsForcedSampleRate = false;
    CMediaFileWriteInfoInternals* mInternals;

    CMediaFileWriteInfo(UInt32 fileTypeID, const CString& name, MediaFileExtensionsProc extensionsProc,
                        MediaFileCreateProc createProc, MediaFileSettingsWindowProc settingsProc);
    CMediaFileWriteInfo(const CMediaFileWriteInfo&) = delete;
    CMediaFileWriteInfo& operator=(const CMediaFileWriteInfo&) = delete;
    ~CMediaFileWriteInfo();
};

class CMediaFileRegistry {
public:
    // Registration, from format source units.
    static void registerFileType(UInt32 fileTypeID, MediaFileRegistrationProc registrationProc,
                                 MediaFileRegistrationProc terminationProc);
    static CMediaFileIDInfo* registerIDMediaFile(const CString& name, SInt32 order, MediaFileIDProc idProc);
    static void addIDExtension(CMediaFileIDInfo* idInfo, const CString& extension);
    static CMediaURLIDInfo* registerIDMediaURL(const CString& name, SInt32 order, MediaURLIDProc idProc);
    static CMediaFileReadInfo* registerReadMediaFile(UInt32 fileTypeID, const CString& name,
                                                     MediaFileCreateProc createProc);
    static void addVideoCodecName(CMediaFileReadInfo* readInfo, UInt32 codecID, const CString& name);
    static CMediaFileWriteInfo* registerWriteMediaFile(UInt32 fileTypeID, const CString& name,
                                                       MediaFileExtensionsProc extensionsProc,
                                                       MediaFileCreateProc createProc,
                                                       MediaFileSettingsWindowProc settingsProc);
    // The codec registry's settings for the codec, appended (and made the default when asked); null when the
    // codec registry does not know the ID. The caller fills the lists.
    static CAudioCodecEncodingSettings* addAudioCodecEncodingSettings(CMediaFileWriteInfo* writeInfo, UInt32 codecID,
                                                                      bool isDefault);
    static CMediaFileWriteVideoCodecInfo* addVideoCodecInfo(CMediaFileWriteInfo* writeInfo, bool isDefault);

    // Runs the registrations in announcement order and logs the tables; once, at launch. shutDown runs at exit.
    static void startUp();
    static void shutDown();

    static bool canIDFile(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    static bool canIDURL(const CURLCFImplementation& url, CFileMediaInfo& info);
    static CMediaFile* createReadMediaFile(const CFileX& file, const CFileMediaInfo& info);
    static CMediaFile* createWriteMediaFile(const CMediaFileWriteInfo& writeInfo, const CFileX& file,
                                            const CFileMediaInfo& info);

    // Write records by display name.
    static UInt32 getWriteFileInfoCount();
    static CMediaFileWriteInfo* getWriteFileInfoAtIndex(UInt32 index);
    static CMediaFileWriteInfo* getWriteFileInfoForID(UInt32 fileTypeID);
    static CMediaFileWriteInfo* getWriteFileInfoForName(const CString& name);
    static CMediaFileReadInfo* getReadFileInfoForID(UInt32 fileTypeID);

    // A write record's codecs by display name.
    static UInt32 getAudioCodecEncodingSettingsCount(const CMediaFileWriteInfo& writeInfo);
    static CAudioCodecEncodingSettings* getAudioCodecEncodingSettingsAtIndex(const CMediaFileWriteInfo& writeInfo,
                                                                             UInt32 index);
    static CAudioCodecEncodingSettings* getAudioCodecEncodingSettingsForCodecID(const CMediaFileWriteInfo& writeInfo,
                                                                                UInt32 codecID);
    static CAudioCodecEncodingSettings* getAudioCodecEncodingSettingsForName(const CMediaFileWriteInfo& writeInfo,
                                                                             const CString& name);
    static CAudioCodecEncodingSettings* getDefaultAudioCodecEncodingSettings(const CMediaFileWriteInfo& writeInfo);
    static UInt32 getVideoCodecInfoCount(const CMediaFileWriteInfo& writeInfo);
    static CMediaFileWriteVideoCodecInfo* getVideoCodecInfoAtIndex(const CMediaFileWriteInfo& writeInfo,
                                                                   UInt32 index);
    static CMediaFileWriteVideoCodecInfo* getVideoCodecInfoForCodecID(const CMediaFileWriteInfo& writeInfo,
                                                                      UInt32 codecID);
    static CMediaFileWriteVideoCodecInfo* getVideoCodecInfoForName(const CMediaFileWriteInfo& writeInfo,
                                                                   const CString& name);
    static CMediaFileWriteVideoCodecInfo* getDefaultVideoCodecInfo(const CMediaFileWriteInfo& writeInfo);
    static bool isLegalFormat(const CMediaFileWriteVideoCodecInfo& info, const CVideoTrackMediaInfo& format);
    static void makeLegalFormat(const CMediaFileWriteVideoCodecInfo& info, CVideoTrackMediaInfo& format);

    // New texts owned by the array.
    static TPtrArray<CString*> getWriteExtensions(const CMediaFileWriteInfo& writeInfo, const CData& fileSettings);
    static const CString& getFileTypeNameForID(UInt32 fileTypeID);
    // 'FAny' searches every read record.
    static const CString& getVideoCodecNameForID(UInt32 fileTypeID, UInt32 codecID);
    static bool hasRegisteredExtension(const CFileX& file);
    // Base name, registered (else path) extension and channel suffix (of the split-audio-file sets of the channel
    // map, all for -1); outputs may be null, not all three.
    static void separateFilename(const CString& filename, CString* baseName, CString* extension,
                                 CString* channelSuffix, SInt16 channelMap);
};
