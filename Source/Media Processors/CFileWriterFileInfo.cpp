/*
 * Writes each output of a conversion to a staged file and moves it to its final name once it is
 * complete. One class handles a single output with its possible names, its staged file and its
 * writer; the other keeps a list of outputs in one folder and passes each step on to them,
 * stopping at the first error. Names must be added before the media files are created, since the
 * first name decides where the staged file goes. Formats and data then go to the writer, and
 * completing closes it, moves the file into place and removes older files under the output's other
 * names.
 */
#include "CFileWriterFileInfo.h"

#include "Assertions.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "COutputFileName.h"
#include "CSplitAudioFileRegistry.h"
#include "CStagedOutputFile.h"
#include "CVideoTrackMediaInfo.h"

#include <algorithm>
#include <cerrno>

namespace {

// A link counts even when it names nothing: an output never writes through one.
bool sIsPresent(const CFileX& file)
{
    // The answer rests on the status call alone, so a status that cannot be read for whatever
    // reason counts as absent.
    SFileXStatus status{};
    return file.getStatus(status) == kNoError;
}

// A link goes itself; unlocking would change what it names.
SError sRemove(CFileX& file)
{
    SFileXStatus status{};
    // A failed unlock is ignored on purpose: if the lock matters, the removal below fails and its
    // error is the one returned.
    if ((file.getStatus(status) == kNoError) && (status.mKind != SFileXStatus::kKindLink))
        (void) file.setLocked(false);
    return file.remove();
}

// Appends the name to a list joined with ", ".
void sAppendName(CString& names, const CString& name)
{
    names += (names.isEmpty() ? CString::mEmpty : CString(", ")) + name;
}

}

// The state of one output. The folder is borrowed and must outlive it; the writer belongs to it
// and is null until createMediaFile has made one.
struct CFileWriterFileInfoInternals {
    explicit CFileWriterFileInfoInternals(const CFolderX* folder) : mFolder(folder) {}
    // A writer still open removes its file itself, so the staged file goes after the media file.
    ~CFileWriterFileInfoInternals() { delete mMediaFile; }

    const CFolderX* mFolder;
    CStagedOutputFile mStagedFile;
    CMediaFile* mMediaFile = nullptr;
    // The alternative names of this one output, not several outputs. The first stands for the
    // output in lists and messages; completeWriting may choose another.
    TPtrArray<CFileX*> mFiles{true};
};

// The outputs point at mFolder, so it must stay the same object for the life of the list. It is
// declared before mInfos and is therefore destroyed after it.
struct CFileWriterFileInfosInternals {
    CFolderX mFolder = *CFolderX::getTemporaryFolder();
    TPtrArray<CFileWriterFileInfo*> mInfos{true};
};

// MARK: CFileWriterFileInfo

CFileWriterFileInfo::CFileWriterFileInfo(const CFolderX* folder) : mInternals(new CFileWriterFileInfoInternals(folder))
{
}

CFileWriterFileInfo::~CFileWriterFileInfo()
{
    delete mInternals;
}

const CString& CFileWriterFileInfo::sCouldNotCreateFileName()
{
    // Built on the first call, so it can be used whatever the order in which the program's other
    // static objects are set up.
    static const CString sName("could not create file");
    return sName;
}

void CFileWriterFileInfo::addFileName(const CString& name)
{
    mInternals->mFiles.add(new CFileX(*mInternals->mFolder, name, 0));
}

void CFileWriterFileInfo::setFileNames(const CString& baseName, const TPtrArray<CString*>& extensions)
{
    // Replaces the names given before. No period is put in, so an extension must bring its own:
    // "Song" and ".wav" give "Song.wav". An empty list leaves the output without names, and
    // createMediaFile then refuses it.
    mInternals->mFiles.removeAll();
    for (const CString* extension : extensions)
        addFileName(baseName + *extension);
}

bool CFileWriterFileInfo::anyFileExists() const
{
    for (const CFileX* file : mInternals->mFiles)
        if (sIsPresent(*file))
            return true;
    return false;
}

bool CFileWriterFileInfo::getFirstLockedFile(UInt32& index) const
{
    // The index is set only together with a true answer; otherwise the caller's value stays as it
    // was.
    for (UInt32 fileIndex = 0; fileIndex < mInternals->mFiles.getCount(); fileIndex++) {
        const CFileX& file = *mInternals->mFiles[fileIndex];
        if (file.doesExist() && file.isLocked()) {
            index = fileIndex;
            return true;
        }
    }
    return false;
}

SError CFileWriterFileInfo::deleteExistingFiles()
{
    // The staged file goes first, then whatever is present under the names. Absent names are
    // skipped, so they cause no error. If a removal fails, the files before it are already gone.
    mInternals->mStagedFile.discard();
    for (CFileX* file : mInternals->mFiles) {
        if (!sIsPresent(*file))
            continue;
        if (SError error = sRemove(*file); error != kNoError)
            return error;
    }
    return kNoError;
}

SError CFileWriterFileInfo::checkExistingFilesReplaceable() const
{
    for (const CFileX* file : mInternals->mFiles) {
        SFileXStatus status{};
        // A folder under any of the names is refused, not just under the first, because
        // completeWriting can pick any of them and clears the others. Nothing is changed here, so
        // this can be asked before anything is written or deleted.
        if ((file->getStatus(status) == kNoError) && (status.mKind == SFileXStatus::kKindFolder))
            return makePOSIXError(EISDIR);
    }
    return kNoError;
}

void CFileWriterFileInfo::discardStagedFile()
{
    mInternals->mStagedFile.discard();
}

bool CFileWriterFileInfo::isSameFile(const CFileX& other) const
{
    // A source that does not exist cannot be one of the output's files, so the names need not be
    // compared.
    if (!other.doesExist())
        return false;
    for (const CFileX* file : mInternals->mFiles)
        if (file->isSameItemAs(other))
            return true;
    return false;
}

CString CFileWriterFileInfo::getFileName() const
{
    // An output without names still answers with a text, so lists of names show that it failed.
    return mInternals->mFiles.isEmpty() ? sCouldNotCreateFileName() : mInternals->mFiles[0]->getName();
}

CString CFileWriterFileInfo::getFilePath() const
{
    return mInternals->mFiles.isEmpty() ? CString::mEmpty : mInternals->mFiles[0]->getURL().getFilesystemPath();
}

SError CFileWriterFileInfo::createMediaFile(CMediaFileWriteInfo* writeInfo, CFileMediaInfo* fileInfo,
                                            CMediaAsset* asset, const CMetadataValueProvider& metadata,
                                            UInt32 writeOptions)
{
    AssertNotNil(writeInfo);
    AssertNotNil(fileInfo);
    if (mInternals->mFiles.isEmpty())
        return kMediaFileCouldNotCreateError;
    // The old writer goes before its staged file is made anew. The pointer is cleared at once
    // because the returns below would otherwise leave it on a deleted object, and the other
    // methods trust a pointer that is not null.
    delete mInternals->mMediaFile;
    mInternals->mMediaFile = nullptr;
    // The writer writes a staged file: what shows under the final name is whole or absent.
    if (SError error = mInternals->mStagedFile.create(mInternals->mFiles[0]->getParentFolder()); error != kNoError)
        return error;
    mInternals->mMediaFile =
            CMediaFileRegistry::createWriteMediaFile(*writeInfo, mInternals->mStagedFile.getFile(), *fileInfo);
    if (mInternals->mMediaFile == nullptr)
        return kMediaFileCouldNotCreateError;
    // Comes before prepareForWrite, so the asset, metadata and options are already there when the
    // writer prepares its file.
    mInternals->mMediaFile->setMediaAsset(asset, &metadata, writeOptions);

    return mInternals->mMediaFile->prepareForWrite();
}

CMediaFile* CFileWriterFileInfo::getMediaFile() const
{
    return mInternals->mMediaFile;
}

TPtrArray<CAudioTrackMediaInfo*> CFileWriterFileInfo::getAudioTrackInFormats(UInt32 track) const
{
    // Without a writer there are no formats to offer, so the answer is an empty list and not an
    // error.
    return (mInternals->mMediaFile != nullptr) ? mInternals->mMediaFile->getEncodingAudioTrackMediaInfos(track) :
            TPtrArray<CAudioTrackMediaInfo*>();
}

void CFileWriterFileInfo::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // Ignored without a writer; the missing file shows up as an error at the first write.
    if (mInternals->mMediaFile != nullptr)
        mInternals->mMediaFile->setEncodingAudioTrackMediaInfo(track, format);
}

TPtrArray<CVideoTrackMediaInfo*> CFileWriterFileInfo::getVideoTrackInFormats(UInt32 track) const
{
    return (mInternals->mMediaFile != nullptr) ? mInternals->mMediaFile->getEncodingVideoTrackMediaInfos(track) :
            TPtrArray<CVideoTrackMediaInfo*>();
}

void CFileWriterFileInfo::setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format)
{
    if (mInternals->mMediaFile != nullptr)
        mInternals->mMediaFile->setEncodingVideoTrackMediaInfo(track, format);
}

SError CFileWriterFileInfo::writeAudioData(UInt32 track, CAudioData* audioData)
{
    AssertNotNil(audioData);

    return (mInternals->mMediaFile != nullptr) ? mInternals->mMediaFile->writeAudioData(track, *audioData) :
            kMediaFileCouldNotCreateError;
}

SError CFileWriterFileInfo::writeVideoData(UInt32 track, SMPUVideoData* videoData)
{
    AssertNotNil(videoData);

    return (mInternals->mMediaFile != nullptr) ? mInternals->mMediaFile->writeVideoData() :
            kMediaFileCouldNotCreateError;
}

// The order matters: the writer finishes, closes, and only then does the staged file take its
// final name. An error up to that point leaves the old files under the other names untouched. An
// error from removing those old files is returned too, although the new output is already in
// place.
SError CFileWriterFileInfo::completeWriting()
{
    if (mInternals->mMediaFile == nullptr)
        return kMediaFileCouldNotCreateError;
    // The writer may change this to choose among the names; if it does not, the first is taken.
    UInt32 nameIndex = 0;
    if (SError error = mInternals->mMediaFile->completeWriting(nameIndex); error != kNoError)
        return error;
    // With two names, index 1 takes the second, and an index of 2 or more falls back to the first.
    // This must stay a reference into the list: the clean-up below knows the new output by its
    // address, and a copy would match none of the entries, so the new file would be removed as
    // well.
    const CFileX& finalFile = *mInternals->mFiles[(nameIndex < mInternals->mFiles.getCount()) ? nameIndex : 0];
    // Its last buffered bytes belong in the file before it takes its name.
    if (SError error = mInternals->mMediaFile->close(); error != kNoError)
        return error;
    if (SError error = mInternals->mStagedFile.complete(finalFile); error != kNoError)
        return error;
    // The media file stands for its output from now on.
    static_cast<CFileX&>(*mInternals->mMediaFile) = finalFile;
    // The old output under another of its names goes only now that the new one is whole.
    for (CFileX* file : mInternals->mFiles)
        if ((file != &finalFile) && sIsPresent(*file))
            if (SError error = sRemove(*file); error != kNoError)
                return error;

    return kNoError;
}

SError CFileWriterFileInfo::setFinderComment(const CString& comment)
{
    // Unlike a write, a comment without a media file counts as success.
    return (mInternals->mMediaFile != nullptr) ? mInternals->mMediaFile->setFinderComment(comment) : kNoError;
}

// MARK: CFileWriterFileInfos

const SUInt32Pref CFileWriterFileInfos::kSplitFileNamingModePref("converterMakeFIlenamesConformToProtools", 0);

CFileWriterFileInfos::CFileWriterFileInfos() : mInternals(new CFileWriterFileInfosInternals)
{
}

CFileWriterFileInfos::~CFileWriterFileInfos()
{
    delete mInternals;
}

void CFileWriterFileInfos::setFolder(const CFolderX& folder)
{
    // Assigned in place, so the outputs already in the list see the new folder through their
    // pointers.
    mInternals->mFolder = folder;
}

CFileWriterFileInfo* CFileWriterFileInfos::addFileWriterFileInfo()
{
    // Names added to the output later take the list's folder of that moment.
    auto* info = new CFileWriterFileInfo(&mInternals->mFolder);
    mInternals->mInfos.add(info);
    return info;
}

UInt32 CFileWriterFileInfos::getFileWriterFileInfoCount() const
{
    return mInternals->mInfos.getCount();
}

CFileWriterFileInfo* CFileWriterFileInfos::getFileWriterFileInfoAtIndex(UInt32 index) const
{
    // The index must be below the count; anything else takes the fatal path.
    if (index >= mInternals->mInfos.getCount())
        CLogServices::logFatalError(kAssertFailedError, __FILE__, __func__, __LINE__);

    return mInternals->mInfos[index];
}

CString CFileWriterFileInfos::getFileNames() const
{
    // An output without names adds its placeholder text, for example "Song.L, could not create
    // file".
    CString names;
    for (const CFileWriterFileInfo* info : mInternals->mInfos)
        sAppendName(names, info->getFileName());
    return names;
}

TPtrArray<CString*> CFileWriterFileInfos::getFilePaths() const
{
    // There is one entry per output, in order, with an empty path for an output without names, so
    // indexes match those of the outputs.
    TPtrArray<CString*> paths;
    for (const CFileWriterFileInfo* info : mInternals->mInfos)
        paths.add(new CString(info->getFilePath()));
    return paths;
}

TPtrArray<CMediaFile*> CFileWriterFileInfos::getMediaFiles() const
{
    // The media files still belong to their outputs. Outputs without one are left out, so an index
    // here need not match the output's index.
    TPtrArray<CMediaFile*> mediaFiles;
    for (const CFileWriterFileInfo* info : mInternals->mInfos)
        if (info->getMediaFile() != nullptr)
            mediaFiles.add(info->getMediaFile());
    return mediaFiles;
}

UInt32 CFileWriterFileInfos::getExistingFileNames(CString& names, bool& anyLocked) const
{
    // Counts outputs, not files: an output with two names that both exist adds 1. It is listed
    // under its first name, even if only the second exists.
    UInt32 count = 0;
    names = CString::mEmpty;
    anyLocked = false;
    for (const CFileWriterFileInfo* info : mInternals->mInfos) {
        if (!info->anyFileExists())
            continue;
        // Needed for the call alone; which of the names is locked does not matter here.
        UInt32 lockedIndex = 0;
        anyLocked = info->getFirstLockedFile(lockedIndex) || anyLocked;
        sAppendName(names, info->getFileName());
        count++;
    }
    return count;
}

UInt32 CFileWriterFileInfos::getFileNamesSameAsSources(const TPtrArray<CFileX*>& sources, CString& names) const
{
    UInt32 count = 0;
    // Output and source are compared pair by pair at the same index, not each with all. With 3
    // outputs and 2 sources, two pairs are checked and the third output is passed over.
    UInt32 pairCount = std::min(mInternals->mInfos.getCount(), sources.getCount());
    names = CString::mEmpty;
    for (UInt32 index = 0; index < pairCount; index++) {
        if (!mInternals->mInfos[index]->isSameFile(*sources[index]))
            continue;
        sAppendName(names, sources[index]->getName());
        count++;
    }
    return count;
}

SError CFileWriterFileInfos::deleteExistingFiles(CString& failedName)
{
    // Stops at the first failure, with the outputs before it already deleted. The name reported is
    // the output's first one, which need not be the file that could not be removed.
    for (CFileWriterFileInfo* info : mInternals->mInfos) {
        if (SError error = info->deleteExistingFiles(); error != kNoError) {
            failedName = info->getFileName();
            return error;
        }
    }
    return kNoError;
}

SError CFileWriterFileInfos::checkExistingFilesReplaceable(CString& failedName) const
{
    // Asks without changing anything, so a folder in the way can be found before
    // deleteExistingFiles removes the first file. The failed name is set only on an error.
    for (const CFileWriterFileInfo* info : mInternals->mInfos) {
        if (SError error = info->checkExistingFilesReplaceable(); error != kNoError) {
            failedName = info->getFileName();
            return error;
        }
    }
    return kNoError;
}

void CFileWriterFileInfos::addSplitFileWriterFileInfos(const CSplitAudioFileExtensionSet& channelSet,
                                                       UInt32 namingMode, const CString& baseName,
                                                       const TPtrArray<CString*>& extensions)
{
    // For base name "Song", channel extension "L" and extension "wav", mode 0 gives "Song" with
    // ".L", mode 1 "Song.L" with ".wav", and mode 2 "Song_L" with ".wav", each pair handed to fit
    // as stem and ending.
    UInt32 channelCount = CSplitAudioFileRegistry::getChannelCount(channelSet);
    for (UInt32 channel = 0; channel < channelCount; channel++) {
        // Added before the mode is looked at, so there is one output per channel in any case. An
        // unknown mode leaves it without names, and creating its media file then fails.
        CFileWriterFileInfo* info = addFileWriterFileInfo();
        CString channelExtension = CSplitAudioFileRegistry::getExtensionAtIndex(channelSet, channel);
        if (namingMode == 0) {
            info->addFileName(COutputFileName::fit(baseName, CString::mPeriod + channelExtension));
            continue;
        }
        if ((namingMode != 1) && (namingMode != 2))
            continue;
        // The channel part belongs to the stem here, so fit gets it as part of the name and just
        // the file type as the ending.
        CString stem = baseName + ((namingMode == 1) ? CString::mPeriod : CString("_")) + channelExtension;
        // Each extension becomes a further name of the same output, from which completeWriting
        // picks one.
        for (const CString* extension : extensions)
            info->addFileName(COutputFileName::fit(stem, CString::mPeriod + *extension));
    }
}

TPtrArray<CAudioTrackMediaInfo*> CFileWriterFileInfos::getAudioTrackInFormats(UInt32 track) const
{
    // The first output speaks for all, since createMediaFiles gives them the same write info and
    // file info.
    return mInternals->mInfos.isEmpty() ? TPtrArray<CAudioTrackMediaInfo*>() :
            mInternals->mInfos[0]->getAudioTrackInFormats(track);
}

void CFileWriterFileInfos::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // The format goes to all outputs, so they stay alike and the answer taken from the first
    // remains true for the rest.
    for (CFileWriterFileInfo* info : mInternals->mInfos)
        info->setAudioTrackInFormat(track, format);
}

SError CFileWriterFileInfos::createMediaFiles(CMediaFileWriteInfo* writeInfo, CFileMediaInfo* fileInfo,
                                              CMediaAsset* asset, const CMetadataValueProvider& metadata,
                                              UInt32 writeOptions)
{
    // When one output fails, those before it keep their open writers and staged files, and those
    // after it are not started.
    for (CFileWriterFileInfo* info : mInternals->mInfos)
        if (SError error = info->createMediaFile(writeInfo, fileInfo, asset, metadata, writeOptions);
                error != kNoError)
            return error;
    return kNoError;
}

SError CFileWriterFileInfos::writeAudioData(UInt32 track, CAudioDataArray& buffers)
{
    // Output and buffer share the index, so split files get one channel each and a single output
    // gets the first buffer. There must be at least as many buffers as outputs. After an error the
    // outputs before the failing one already hold this block.
    for (UInt32 index = 0; index < mInternals->mInfos.getCount(); index++)
        if (SError error = mInternals->mInfos[index]->writeAudioData(track, buffers.getAudioData(index));
                error != kNoError)
            return error;
    return kNoError;
}

SError CFileWriterFileInfos::completeWriting()
{
    // Outputs are completed one by one, not as a group: if the second fails, the first already has
    // its final name and the third is still staged.
    for (CFileWriterFileInfo* info : mInternals->mInfos)
        if (SError error = info->completeWriting(); error != kNoError)
            return error;
    return kNoError;
}
