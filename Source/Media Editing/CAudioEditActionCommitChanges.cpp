/*
 * Works through a format sheet, a writing step, a reimport and a finishing step, all sharing one
 * internals object. Two of the transitions come from outside the step chain: the sheet's callback
 * installs the writing step, and the importer's finished event installs the finishing step. The
 * working asset's file list, the outputs and the commit files are kept in the same order, and an
 * index into one is used for the others. The library asset is touched only after every file has
 * been swapped, and the destructor clears away written files that were not used.
 */
#include "CAudioEditActionCommitChanges.h"

#include "CAudioEditActionFileWriter.h"
#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CEditMediaFile.h"
#include "CEvent.h"
#include "CFileWriterFileInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CPreferences.h"
#include "SUniversalTime.h"

#include <memory>
#include <vector>

namespace {

// Returned when canKeepNames turns the chosen type or a file name down, before anything is
// written.
constexpr SError kRefusedError = makeError('AEAc', 1);
// Covers two cases in the finishing step: the reimport gave no asset at all, or one of the written
// names is not among its files.
constexpr SError kMissingFileInfoError = makeError('FILE', 4);
// One value shared by all commit actions; it keeps its setting until it is set again.
UInt32 sFailingSwap = 0;

// The failures share one source and function name in the log, so the activity text is what tells
// them apart.
void sLogFailure(SError error, const char* activity)
{
    logErrorCode(error, CString(activity), "CAudioEditActionCommitChanges", "sProcessFinish", __LINE__);
}

// A recorded name that is absolute or climbs out of the folder would write elsewhere.
bool sStaysInFolder(const CString& name)
{
    // The tests are on whole path parts: "sub/take.wav" and "..take.wav" pass, while
    // "../take.wav", "sub/../take.wav" and "sub/.." are refused.
    return !name.isEmpty() && !name.hasPrefix(CString("/")) && (name != CString("..")) &&
           !name.hasPrefix(CString("../")) && !name.contains(CString("/../")) && !name.hasSuffix(CString("/.."));
}

// The temporary folder serves only to form a file object that can split the name. For "take.wav"
// the stem has 4 characters and the name 8, so the part from index 5, "wav", is returned. A name
// no longer than its stem gives an empty extension.
CString sExtensionOf(const CString& name)
{
    CFileX file(*CFolderX::getTemporaryFolder(), name, 0);
    CString stem = file.getNameWithoutExtension();
    CString last = file.getName();
    return (last.getLength() > stem.getLength()) ? last.getSubString(stem.getLength() + 1) : CString::mEmpty;
}

// One file of the asset: the original, its written replacement and, while the swap runs, its backup.
struct SCommitFile {
    std::unique_ptr<CFileX> mOriginal, mWritten, mBackup;
    // The backup is a second link (the original stays in place) or the original renamed.
    bool mBackupIsLink = false;
    // Set once the written file has taken the original's place; the destructor then leaves the
    // written file alone.
    bool mIsSwapped = false;
};

} // namespace

struct CAudioEditActionCommitChangesInternals {
    CAudioEditActionCommitChangesInternals(CMediaAssetProcessSettings* settings, const CFolderX& folder,
                                           CMediaAsset* workingAsset, CMediaAsset* libraryAsset,
                                           SAudioEditActionContext* context) :
            mUIInfo(context->mUIInfo), mFolder(folder), mOriginalMediaAsset(libraryAsset),
            mMediaAsset(workingAsset), mProcessSettings(settings) {}
    ~CAudioEditActionCommitChangesInternals();

    static SError sFormatSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                   void* userData, UInt32& status);
    static void sFormatSheetDone(void* userData, UInt32 answer);
    static SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static SError sProcessFinish(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                 void* userData, UInt32& status);

    // The confirmed type writes every file under its own extension, and no recorded name leaves the folder.
    bool canKeepNames() const;
    SError setUp(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo);
    SError startImport();
    // All files in place, or none: on a failure every original is back and the temporaries are gone.
    SError swapFiles();
    // Takes the number of files, counted from the first, whose original has already been replaced.
    void restore(size_t swappedCount);
    void updateLibraryAsset(SAudioEditActionContext* context, const TPtrArray<CFileMediaInfo*>& fileInfos);

    SAudioEditActionUIInfo* mUIInfo;
    CAudioEditAction* mAction = nullptr;
    CFolderX mFolder;
    CFileWriterFileInfos mOutputs;
    CMediaAsset* mOriginalMediaAsset;
    CMediaAsset* mMediaAsset;
    // Private to this action, so the reimported temporaries never show up in the user's library.
    // Its assets own the file descriptions that sProcessFinish collects.
    std::unique_ptr<CMediaAssetLibrary> mReimportLibrary;
    // Supplied by the caller and not deleted here. The format sheet edits its media info in place,
    // so the object must live as long as the action.
    CMediaAssetProcessSettings* mProcessSettings;
    std::unique_ptr<CMediaAssetImporter> mImporter;
    std::unique_ptr<SAudioEditActionFileWriter> mWriter;
    std::vector<SCommitFile> mFiles;
    Float32 mSampleRate = 0.0f;
};

CAudioEditActionCommitChangesInternals::~CAudioEditActionCommitChangesInternals()
{
    // The importer was given pointers to the library and to the written files, so it goes before
    // either of them. The writer goes before its output files are removed.
    mImporter.reset();
    mWriter.reset();
    for (SCommitFile& file : mFiles) {
        SFileXStatus status{};
        // A written file may never have been created, for example when the writing stopped early,
        // so its presence is checked before the removal.
        if (!file.mIsSwapped && file.mWritten && (file.mWritten->getStatus(status) == kNoError))
            (void) file.mWritten->remove();
    }
    mReimportLibrary.reset();
}

SError CAudioEditActionCommitChangesInternals::sFormatSheetStep(SAudioEditActionContext*,
                                                                SAudioEditActionStepInfo&, void* userData,
                                                                UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionCommitChangesInternals*>(userData);
    CFileMediaInfo& format = internals.mProcessSettings->mFileMediaInfo;
    // Offers the type of the asset's first file as the starting choice; an asset without files
    // leaves the settings' type as it is.
    if (internals.mMediaAsset->getFileMediaInfoCount() > 0)
        format.setFileTypeID(internals.mMediaAsset->getFileMediaInfoAtIndex(0)->getFileTypeID());
    CAudioEditActionUI::showFileFormatSheet(internals.mUIInfo, {sFormatSheetDone, &format, userData, true});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

// Zero means the format was confirmed; any other answer ends the action before a file is created.
void CAudioEditActionCommitChangesInternals::sFormatSheetDone(void* userData, UInt32 answer)
{
    auto& internals = *static_cast<CAudioEditActionCommitChangesInternals*>(userData);
    if (answer != 0)
        internals.mAction->finishWithFailure();
    else
        internals.mAction->setStepProc(sWriteStep, CString("Writing audio data..."), userData);
}

// The originals keep their names, so the chosen type must be able to write each existing
// extension. If it writes only "aif" and "aiff", a file "take.AIF" passes because case is ignored,
// but "take.wav" makes the whole commit fail. One unsuitable file is enough to refuse all of them.
bool CAudioEditActionCommitChangesInternals::canKeepNames() const
{
    const CFileMediaInfo& format = mProcessSettings->mFileMediaInfo;
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(format.getFileTypeID());
    // A type for which the registry has no writer cannot be used at all.
    if (writeInfo == nullptr)
        return false;
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*writeInfo, format.getFileSettings());
    for (UInt32 index = 0; index < mMediaAsset->getFileMediaInfoCount(); index++) {
        const CString& name = mMediaAsset->getFileMediaInfoAtIndex(index)->getFilename();
        if (!sStaysInFolder(name))
            return false;
        CString extension = sExtensionOf(name);
        bool isWritten = false;
        for (const CString* candidate : extensions)
            isWritten = isWritten || (candidate->compareTo(extension, CString::kCompareCaseInsensitive) == 0);
        if (!isWritten)
            return false;
    }
    return true;
}

SError CAudioEditActionCommitChangesInternals::setUp(SAudioEditActionContext* context,
                                                     SAudioEditActionStepInfo& stepInfo)
{
    // The names are checked before any file object is made, so a refusal leaves the folder
    // untouched.
    if (!canKeepNames())
        return kRefusedError;
    mReimportLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 2);
    mReimportLibrary->setLocation(mFolder);
    mOutputs.setFolder(mFolder);
    // One stamp serves all the files of this commit, which keeps the temporary names as distinct
    // as the originals. With a stamp of 123, "take.wav" is written as "take.wav123".
    CString stamp((UInt64) SUniversalTime::getCurrent());
    for (UInt32 index = 0; index < mMediaAsset->getFileMediaInfoCount(); index++) {
        const CString& name = mMediaAsset->getFileMediaInfoAtIndex(index)->getFilename();
        SCommitFile file;
        file.mOriginal = std::make_unique<CFileX>(mFolder, name, 0);
        file.mWritten = std::make_unique<CFileX>(mFolder, name + stamp, 0);
        SFileXStatus status{};
        // A file already present under the temporary name is removed first; if that fails, the
        // set-up stops before the writer is created.
        if (file.mWritten->getStatus(status) == kNoError) {
            if (SError error = file.mWritten->remove(); error != kNoError)
                return error;
        }
        // The output and the commit file are added in the same pass, so equal indexes mean the
        // same file. sProcessFinish depends on this when it looks up the written names.
        mOutputs.addFileWriterFileInfo()->addFileName(name + stamp);
        mFiles.push_back(std::move(file));
    }
    CEditMediaFile& editFile = *context->mEditMediaFile;
    mSampleRate = editFile.getSampleRate();
    UInt64 length = editFile.getDuration().getSampleCount();
    // The fades travel as markup, not in the samples.
    mWriter = std::make_unique<SAudioEditActionFileWriter>();
    // Covers the whole content, from sample 0 to the full duration, whatever is selected.
    SError error = mWriter->setUp(context, *mProcessSettings, mMediaAsset, mOutputs, 0, length, false);
    // The total is in milliseconds to match the count kept by sWriteStep: 441000 samples at 44100
    // per second make 10000.
    stepInfo.mTotalCount = (UInt64) (editFile.getDuration().getSecondCount() * 1000.0f);
    return error;
}

SError CAudioEditActionCommitChangesInternals::startImport()
{
    // Drops the writer before the importer starts reading the files it wrote.
    mWriter.reset();
    UInt32 options =
            (CPreferences::getUInt32(kImporterImportFinderCommentFlagPref, CString::mEmpty) == 1) ?
                    (UInt32) CMediaAssetImporter::kOptionReadFinderComment : 0;
    mImporter = std::make_unique<CMediaAssetImporter>();
    // The action is passed as the receiver, so the importer's finished event arrives in its
    // handleEvent.
    mImporter->setup(mAction, options);
    TPtrArray<CFileX*> files;
    // The importer gets bare pointers; the files themselves stay owned by mFiles.
    for (const SCommitFile& file : mFiles)
        files.add(file.mWritten.get());
    mImporter->addImportRecord(mReimportLibrary.get(), CMediaAssetImporter::kModeLibraryExisted, &files);
    return mImporter->start();
}

SError CAudioEditActionCommitChangesInternals::sWriteStep(SAudioEditActionContext* context,
                                                          SAudioEditActionStepInfo& stepInfo, void* userData,
                                                          UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionCommitChangesInternals*>(userData);
    // No writer means this is the first call. Later calls find it and go straight on with the
    // writing.
    if (!internals.mWriter) {
        SError error = internals.setUp(context, stepInfo);
        if (error != kNoError)
            return error;
    }
    // The progress counts milliseconds.
    UInt64 samples = stepInfo.mDoneCount;
    bool isDone = false;
    stepInfo.mDoneCount = 0;
    SError error = internals.mWriter->work(stepInfo, isDone);
    stepInfo.mDoneCount = samples + (UInt64) ((Float64) stepInfo.mDoneCount * 1000.0 / internals.mSampleRate);
    if ((error != kNoError) || !isDone)
        return error;
    // The step must not run again after this point, because startImport drops the writer and
    // another call would begin the set-up anew. Waiting leaves the next move to the importer's
    // event.
    status = CAudioEditAction::kStatusWaiting;
    return internals.startImport();
}

// Undoes a partial swap. A file whose original was replaced, or whose original was renamed to make
// the backup, gets its contents back from the backup. Where the original is still in place and the
// backup is only a link, the link is removed. With three linked files and a failure at the second,
// the count is 1: the first is put back and the other two just lose their links. Files without a
// backup are passed over.
void CAudioEditActionCommitChangesInternals::restore(size_t swappedCount)
{
    for (size_t index = 0; index < mFiles.size(); index++) {
        SCommitFile& file = mFiles[index];
        if (file.mBackup && ((index < swappedCount) || !file.mBackupIsLink))
            (void) file.mOriginal->replaceContentsWith(*file.mBackup);
        else if (file.mBackup)
            (void) file.mBackup->remove();
        file.mBackup.reset();
        // Cleared so that the destructor checks again whether a written file is left to remove.
        file.mIsSwapped = false;
    }
}

// Works in three passes: a backup for every file, then the replacements, then the removal of the
// backups. No original is replaced before all the backups exist, so restore can always go back to
// the start.
SError CAudioEditActionCommitChangesInternals::swapFiles()
{
    CString stamp((UInt64) SUniversalTime::getCurrent());
    for (SCommitFile& file : mFiles) {
        CString name = file.mOriginal->getName();
        // Tries numbered names until one is free: with a stamp of 123, "take.wav.backup1230", then
        // "take.wav.backup1231". The loop ends when a backup has been made and stored.
        for (UInt64 attempt = 0; !file.mBackup; attempt++) {
            auto backup = std::make_unique<CFileX>(file.mOriginal->getParentFolder(),
                                                   name + CString(".backup") + stamp + CString(attempt), 0);
            SFileXStatus status{};
            if (backup->getStatus(status) == kNoError)
                continue;
            file.mBackupIsLink = file.mOriginal->linkAs(*backup) == kNoError;
            if (!file.mBackupIsLink) {
                // Links refused here: the original itself takes the backup name.
                if (SError error = file.mOriginal->rename(backup->getName()); error != kNoError) {
                    // No file has been swapped yet, so the count is zero. The current file has no
                    // backup stored and is skipped; earlier ones are unlinked or put back.
                    restore(0);
                    return error;
                }
            }
            file.mBackup = std::move(backup);
        }
    }
    for (size_t index = 0; index < mFiles.size(); index++) {
        SCommitFile& file = mFiles[index];
        // The test setting counts from 1, so its value 0 matches no file and leaves the real
        // replacement in force.
        SError error = (sFailingSwap == index + 1) ? makeError('FILE', 7) :
                file.mOriginal->replaceContentsWith(*file.mWritten);
        if (error != kNoError) {
            file.mWritten->logDescription();
            // The index equals the number of files already replaced, since the failing one is not
            // counted.
            restore(index);
            return error;
        }
        file.mIsSwapped = true;
    }
    // From here on there is no way back, so this pass starts only when every replacement has
    // succeeded. A backup that cannot be removed does not fail the commit.
    for (SCommitFile& file : mFiles) {
        (void) file.mBackup->remove();
        file.mBackup.reset();
    }
    return kNoError;
}

void CAudioEditActionCommitChangesInternals::updateLibraryAsset(SAudioEditActionContext* context,
                                                                const TPtrArray<CFileMediaInfo*>& fileInfos)
{
    // A session on a plain file has no library asset; its files are already in place, so there is
    // nothing more to do.
    if (mOriginalMediaAsset == nullptr)
        return;
    CMediaAsset& asset = *mOriginalMediaAsset;
    asset.removeAllFileMediaInfos();
    for (const CFileMediaInfo* fileInfo : fileInfos) {
        // The source descriptions belong to the private reimport library, which goes away with
        // this action, so the asset is given copies of its own.
        auto* copy = new CFileMediaInfo(&asset);
        *copy = *fileInfo;
        for (UInt32 track = 0; track < copy->getAudioTrackMediaInfoCount(); track++) {
            copy->getAudioTrackMediaInfoAtIndex(track)->setPeakValue(-1.0f);
            copy->getAudioTrackMediaInfoAtIndex(track)->setRMSValue(-1.0f);
        }
        asset.addFileMediaInfo(copy);
    }
    asset.getMediaFileMetadata() = *context->mMediaFileMetadata;
    // Posted last, so that those who receive it find the new files and the new markup together.
    CMediaAssetArray::sPostMediaAssetUpdated(&asset, mAction);
}

// Runs after the importer's event. It matches every written file to its reimported description
// before touching any original, so a missing one ends the action with the asset's files unchanged.
SError CAudioEditActionCommitChangesInternals::sProcessFinish(SAudioEditActionContext* context,
                                                              SAudioEditActionStepInfo&, void* userData,
                                                              UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionCommitChangesInternals*>(userData);
    // The written files may come back as one asset or several: each is found by its name.
    TPtrArray<CFileMediaInfo*> fileInfos;
    CMediaAssetArray assets = internals.mReimportLibrary->getMediaAssets();
    if (assets.isEmpty()) {
        sLogFailure(kMissingFileInfoError, "reimporting asset");
        return kMissingFileInfoError;
    }
    for (size_t index = 0; index < internals.mFiles.size(); index++) {
        // The index pairs this output with the commit file and the working asset's entry,
        // following the order set up in setUp.
        CString writtenName = internals.mOutputs.getFileWriterFileInfoAtIndex((UInt32) index)->getFileName();
        CFileMediaInfo* found = nullptr;
        for (CMediaAsset* asset : assets)
            for (UInt32 fileIndex = 0; fileIndex < asset->getFileMediaInfoCount(); fileIndex++)
                if (asset->getFileMediaInfoAtIndex(fileIndex)->getFilename() == writtenName)
                    found = asset->getFileMediaInfoAtIndex(fileIndex);
        if (found == nullptr) {
            sLogFailure(kMissingFileInfoError, "getting file media info");
            return kMissingFileInfoError;
        }
        // The description was read from a file with the temporary name. After the swap the same
        // contents are found under the original name, so the description takes that name.
        found->setFilename(internals.mMediaAsset->getFileMediaInfoAtIndex((UInt32) index)->getFilename());
        fileInfos.add(found);
    }
    if (internals.mMediaAsset->hasValue('FlFC')) {
        CString comment = internals.mMediaAsset->getString('FlFC');
        // The comment goes on the written files ahead of the swap. A failure to set it is ignored
        // and does not stop the commit.
        for (SCommitFile& file : internals.mFiles)
            (void) file.mWritten->setFinderComment(comment);
    }
    // The library asset is updated only if this succeeds; on an error it keeps its old
    // descriptions and markup.
    SError error = internals.swapFiles();
    if (error != kNoError) {
        sLogFailure(error, "replacing contents of file");
        return error;
    }
    internals.updateLibraryAsset(context, fileInfos);
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionCommitChanges::CAudioEditActionCommitChanges(CMediaAssetProcessSettings* settings,
                                                             const CFolderX& folder, CMediaAsset* workingAsset,
                                                             CMediaAsset* libraryAsset,
                                                             SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionCommitChangesInternals::sFormatSheetStep, CString::mEmpty,
                         new CAudioEditActionCommitChangesInternals(settings, folder, workingAsset, libraryAsset,
                                                                    context)),
        mInternals(static_cast<CAudioEditActionCommitChangesInternals*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionCommitChanges::~CAudioEditActionCommitChanges()
{
    stop();
    // The format sheet's request carries the internals as user data, so it is dropped before they
    // are deleted; a late answer would otherwise reach freed memory.
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}

// The importer does not run as a step of this action, so its end comes in as an event. Installing
// the finishing step here resumes the action that sWriteStep left waiting.
SError CAudioEditActionCommitChanges::handleEvent(const CEvent& event)
{
    if (event.getKind() != CMediaAssetImporter::kFinishedKind)
        return CEvent::kNotHandledError;
    setStepProc(CAudioEditActionCommitChangesInternals::sProcessFinish, CString::mEmpty, mInternals);
    return kNoError;
}

void CAudioEditActionCommitChanges::setFailingSwapForTesting(UInt32 swap)
{
    sFailingSwap = swap;
}
