// The outputs of a processing run. Each output names its candidate files in the run's destination folder (the
// first is the final name; the others are final names the media file may choose on completion) and, once
// writing starts, owns its writing media file. The media file writes a staged file beside the candidates (see
// CStagedOutputFile), which takes the chosen name only once complete, replacing the file there in one step, and
// is removed when the output goes, or its existing files are deleted, before that. Existing candidates are
// replaced, not deleted first: until the new file is whole the old one stays. The list owns its outputs and holds the destination folder, which
// starts as the temporary folder; a name takes the folder in force when it is added.
//
// Writing, completing or creating without a media file, without candidates or without a writer for the type
// answers 'MFil' 2; file-system errors of removal and renaming pass through unchanged. An output without
// candidates is named "could not create file" and has an empty path. An index past the list is a programming
// error.

#pragma once

#include "CArray.h"
#include "CPreferences.h"
#include "CString.h"

class CAudioData;
class CAudioDataArray;
class CAudioTrackMediaInfo;
class CFileMediaInfo;
class CFileX;
class CFolderX;
class CMediaAsset;
class CMediaFile;
class CMetadataValueProvider;
class CSplitAudioFileExtensionSet;
class CVideoTrackMediaInfo;
struct CMediaFileWriteInfo;
struct SMPUVideoData;
struct CFileWriterFileInfoInternals;
struct CFileWriterFileInfosInternals;

class CFileWriterFileInfo {
public:
    explicit CFileWriterFileInfo(const CFolderX* folder);
    CFileWriterFileInfo(const CFileWriterFileInfo&) = delete;
    CFileWriterFileInfo& operator=(const CFileWriterFileInfo&) = delete;
    ~CFileWriterFileInfo();

    void addFileName(const CString& name);
    // The base name ends with "."; the extensions have no dot.
    void setFileNames(const CString& baseName, const TPtrArray<CString*>& extensions);
    bool anyFileExists() const;
    bool getFirstLockedFile(UInt32& index) const;
    // Unlocks and removes every existing candidate, and an unfinished staged file.
    SError deleteExistingFiles();
    // Whether a written file can take the place of every existing candidate: a folder cannot be replaced.
    SError checkExistingFilesReplaceable() const;
    // Removes an unfinished staged file and leaves the candidates as they are.
    void discardStagedFile();
    bool isSameFile(const CFileX& other) const;
    CString getFileName() const;
    CString getFilePath() const;

    SError createMediaFile(CMediaFileWriteInfo* writeInfo, CFileMediaInfo* fileInfo, CMediaAsset* asset,
                           const CMetadataValueProvider& metadata, UInt32 writeOptions);
    // Null until created.
    CMediaFile* getMediaFile() const;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) const;
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format);
    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackInFormats(UInt32 track) const;
    void setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format);
    SError writeAudioData(UInt32 track, CAudioData* audioData);
    SError writeVideoData(UInt32 track, SMPUVideoData* videoData);
    // Gives the staged file the candidate's name that the media file chose, replacing what is there, and removes
    // the other existing candidates; the media file names it from then on.
    SError completeWriting();
    SError setFinderComment(const CString& comment);

    static const CString& sCouldNotCreateFileName();

private:
    CFileWriterFileInfoInternals* mInternals;
};

class CFileWriterFileInfos {
public:
    // How the callers name the files of a split output (0, 1 or 2 of addSplitFileWriterFileInfos).
    static const SUInt32Pref kSplitFileNamingModePref;

    CFileWriterFileInfos();
    CFileWriterFileInfos(const CFileWriterFileInfos&) = delete;
    CFileWriterFileInfos& operator=(const CFileWriterFileInfos&) = delete;
    ~CFileWriterFileInfos();

    void setFolder(const CFolderX& folder);
    CFileWriterFileInfo* addFileWriterFileInfo();
    UInt32 getFileWriterFileInfoCount() const;
    CFileWriterFileInfo* getFileWriterFileInfoAtIndex(UInt32 index) const;
    // Joined with ", ".
    CString getFileNames() const;
    // New strings the caller deletes.
    TPtrArray<CString*> getFilePaths() const;
    TPtrArray<CMediaFile*> getMediaFiles() const;
    UInt32 getExistingFileNames(CString& names, bool& anyLocked) const;
    // Output i against source i, for the pairs both lists have.
    UInt32 getFileNamesSameAsSources(const TPtrArray<CFileX*>& sources, CString& names) const;
    SError deleteExistingFiles(CString& failedName);
    SError checkExistingFilesReplaceable(CString& failedName) const;
    // One output per channel of the set: mode 0 "base.e", 1 "base.e.x", 2 "base_e.x" for each extension x; other
    // modes give outputs without candidates.
    void addSplitFileWriterFileInfos(const CSplitAudioFileExtensionSet& channelSet, UInt32 namingMode,
                                     const CString& baseName, const TPtrArray<CString*>& extensions);

    // For the split-file writer: every output takes the same format, output i writes buffer i.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) const;
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format);
    SError createMediaFiles(CMediaFileWriteInfo* writeInfo, CFileMediaInfo* fileInfo, CMediaAsset* asset,
                            const CMetadataValueProvider& metadata, UInt32 writeOptions);
    SError writeAudioData(UInt32 track, CAudioDataArray& buffers);
    SError completeWriting();

private:
    CFileWriterFileInfosInternals* mInternals;
};
