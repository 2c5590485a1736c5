/*
 * Exports the working file, either whole or one region at a time, as a chain of steps with panels
 * in between. A step that shows a panel leaves the action waiting, and the panel's callback then
 * sets the next step or ends the action as failed. Both exports first build the output names, hold
 * them against the asset's source files and ask about files that exist, and only then let a file
 * writer produce the audio. The steps and the panels reach an action's state through one user data
 * pointer, so the destructors stop the action and withdraw open requests before they free it.
 */
#include "CAudioEditActionExport.h"

#include "Assertions.h"
#include "CAudioEditActionUI.h"
#include "CAudioEditActionFileWriter.h"
#include "CEditMediaFile.h"
#include "CFileWriterFileInfo.h"
#include "CFilesystemPath.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "COutputFileName.h"
#include "CSplitAudioFileRegistry.h"

#include <memory>
#include <vector>

namespace {

// Returned where an alert has already told the user the reason.
constexpr SError kRefusedError = makeError('AEAc', 1);
const CString kWritingText("Writing audio data...");

// The outputs of one stem in the folder: one per channel of the default extension set when the settings split a
// multichannel file, else one. False (nothing added) when there is no set for the channel count.
bool sAddOutputs(CFileWriterFileInfos& outputs, const CFolderX& folder, const CString& stem,
                 const CMediaAssetProcessSettings& settings, UInt16 channels)
{
    const CFileMediaInfo& format = settings.mFileMediaInfo;
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(format.getFileTypeID());
    // A file type without write info leaves the extension list empty, so the null pointer is not
    // followed.
    TPtrArray<CString*> extensions = (writeInfo != nullptr) ?
            CMediaFileRegistry::getWriteExtensions(*writeInfo, format.getFileSettings()) : TPtrArray<CString*>();
    outputs.setFolder(folder);
    // Splitting needs both the option and at least two channels. A mono file takes the other
    // branch and gets a single output even when the option is set.
    if ((channels >= 2) && (settings.mSplitAudioFileOption == 1)) {
        const CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet(channels);
        if (set == nullptr)
            return false;
        // The naming mode comes from the preferences at the time of the call, so it is not part of
        // the process settings.
        outputs.addSplitFileWriterFileInfos(
                *set, CPreferences::getUInt32(CFileWriterFileInfos::kSplitFileNamingModePref, CString::mEmpty), stem,
                extensions);
    } else {
        // All extensions go to the same output as alternative names. With the stem "Take" and the
        // extensions "aif" and "aiff", one output gets the names "Take.aif" and "Take.aiff". The
        // fitting shortens the stem where needed and keeps the ending.
        CFileWriterFileInfo* output = outputs.addFileWriterFileInfo();
        for (const CString* extension : extensions)
            output->addFileName(COutputFileName::fit(stem, CString::mPeriod + *extension));
    }
    // The names are valid ones: each output is a direct child of the folder.
    for (UInt32 index = 0; index < outputs.getFileWriterFileInfoCount(); index++)
        AssertFailUnless(CFileX(folder, outputs.getFileWriterFileInfoAtIndex(index)->getFileName(), 0)
                                 .getParentFolder() == folder);
    return true;
}

// The asset's files that one of the outputs would replace (every output against every file, by identity, so a
// link to a file counts), joined with ", ".
UInt32 sGetSourceFileNames(const CFileWriterFileInfos& outputs, const CMediaAsset& asset, const CFolderX& folder,
                           CString& names)
{
    UInt32 count = 0;
    names = CString::mEmpty;
    for (UInt32 fileIndex = 0; fileIndex < asset.getFileMediaInfoCount(); fileIndex++) {
        // The asset gives file names only, so they are looked up in the folder the caller passes.
        CFileX source(folder, asset.getFileMediaInfoAtIndex(fileIndex)->getFilename(), 0);
        for (UInt32 index = 0; index < outputs.getFileWriterFileInfoCount(); index++) {
            if (!outputs.getFileWriterFileInfoAtIndex(index)->isSameFile(source))
                continue;
            names = names.isEmpty() ? source.getName() : names + CString(", ") + source.getName();
            count++;
            // One match is enough: a source file is counted and named once, even when several
            // outputs are that same file.
            break;
        }
    }
    return count;
}

// False (the alert shown) when an output would replace one of the asset's files.
bool sCheckSourceFiles(SAudioEditActionContext* context, const CFileWriterFileInfos& outputs,
                       const CMediaAsset* asset, const CFolderX* sourceFolder)
{
    // Without an asset or its folder there are no source files to compare with, so the export may
    // go on.
    if ((asset == nullptr) || (sourceFolder == nullptr))
        return true;
    CString names;
    UInt32 count = sGetSourceFileNames(outputs, *asset, *sourceFolder, names);
    // The count picks the wording for one file or for several. At zero no alert appears and the
    // check passes.
    if (count == 1)
        CAudioEditActionExportUI::showOverwritingSourceFileAlert(context->mUIInfo, names);
    else if (count > 1)
        CAudioEditActionExportUI::showOverwritingSourceFilesAlert(context->mUIInfo, names);
    return count == 0;
}

using FReplacePrompt = void (*)(SAudioEditActionUIInfo* info, const SAudioEditActionExportUIInfo& request);

// The prompt for outputs that exist: locked or not, one or several.
FReplacePrompt sReplacePrompt(UInt32 count, bool anyLocked)
{
    using UI = CAudioEditActionExportUI;
    // One locked file is enough for the locked wording: with three existing files of which one is
    // locked, the prompt is the one for several locked files.
    if (anyLocked)
        return (count == 1) ? UI::showFileIsLockedAlert : UI::showFilesAreLockedAlert;
    return (count == 1) ? UI::showFileAlreadyExistsAlert : UI::showFilesAlreadyExistAlert;
}

// The answer to the prompt: 2 replaces (the action's check that the outputs can be replaced next), any other ends
// the action.
template <typename TInternals> void sReplaceAnswered(void* userData, UInt32 answer)
{
    // Works for both exports, as each internals struct has an mAction and an sReplaceableStep. The
    // user data must be the same type the prompt was set up with, since the cast does not check
    // it.
    auto& internals = *static_cast<TInternals*>(userData);
    if (answer == 2)
        internals.mAction->setStepProc(TInternals::sReplaceableStep, CString::mEmpty, userData);
    else
        internals.mAction->finishWithFailure();
}

// With no existing output the next step; otherwise the prompt over the names, and the action waits.
template <typename TInternals>
void sAskToReplace(SAudioEditActionContext* context, TInternals& internals, UInt32 count, bool anyLocked,
                   AudioEditActionStepProc nextStep, const CString& nextText, UInt32& status)
{
    // Nothing stands in the way, so the action goes on without waiting.
    if (count == 0) {
        internals.mAction->setStepProc(nextStep, nextText, &internals);
        return;
    }
    // The answer comes through a callback that gets nothing but the user data. The request
    // therefore points to names kept in the internals, not to a local that is gone once the step
    // returns.
    sReplacePrompt(count, anyLocked)(context->mUIInfo,
                                     {sReplaceAnswered<TInternals>, nullptr, &internals.mExistingNames, &internals});
    status = CAudioEditAction::kStatusWaiting;
}

} // namespace

// MARK: Export

struct CAudioEditActionExportInternals {
    // The settings and the asset stay the caller's and have to outlive the action, while the
    // source folder is copied. The UI info is kept because the panel callbacks are not given the
    // context.
    CAudioEditActionExportInternals(CMediaAssetProcessSettings* settings, CMediaAsset* asset,
                                    const CFolderX* sourceFolder, SAudioEditActionContext* context) :
            mUIInfo(context->mUIInfo), mMediaAsset(asset), mProcessSettings(settings),
            mSourceFolder((sourceFolder != nullptr) ? std::make_unique<CFolderX>(*sourceFolder) : nullptr),
            mOutputFolder(*CFolderX::getDesktopFolder()) {}

    static SError sSavePanelStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                 void* userData, UInt32& status);
    static void sSavePanelDone(void* userData, UInt32 answer);
    static void sFormatSheetDone(void* userData, UInt32 answer);
    static SError sPreflightStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                 void* userData, UInt32& status);
    static SError sReplaceableStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                   void* userData, UInt32& status);
    static SError sSetUpStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);

    SAudioEditActionUIInfo* mUIInfo;
    // Null until the action's constructor sets it. The callbacks need it to set the next step or
    // to end the action.
    CAudioEditAction* mAction = nullptr;
    // May be null, and then no source files are checked.
    CMediaAsset* mMediaAsset;
    // The format sheet is given the mFileMediaInfo in here, and the preflight and the writer read
    // the same settings afterwards.
    CMediaAssetProcessSettings* mProcessSettings;
    std::unique_ptr<CFolderX> mSourceFolder;
    // Handed to the save panel as the place for its result. The output folder and the base name
    // are taken from it once the panel is confirmed.
    CFileX mOutputFile{*CFolderX::getDesktopFolder(), CString("untitled"), 0};
    CFolderX mOutputFolder;
    CString mBaseName;
    CFileWriterFileInfos mOutputs;
    // Filled by the preflight. The replace prompt holds a pointer to it, so it must not be a local
    // of the step.
    CString mExistingNames;
    SAudioEditActionFileWriter mWriter;
};

SError CAudioEditActionExportInternals::sSavePanelStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&,
                                                       void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionExportInternals*>(userData);
    // Static, because the request passes its address and the panel may still use it after this
    // step has returned.
    static const CString sDefaultName("untitled");
    CAudioEditActionExportUI::showSavePanel(context->mUIInfo,
                                            {sSavePanelDone, &internals.mOutputFile, &sDefaultName, userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

// Here 0 means go on and any other answer ends the action. The replace prompt differs: there only
// 2 goes on.
void CAudioEditActionExportInternals::sSavePanelDone(void* userData, UInt32 answer)
{
    auto& internals = *static_cast<CAudioEditActionExportInternals*>(userData);
    if (answer != 0) {
        internals.mAction->finishWithFailure();
        return;
    }
    // The extension typed in the panel is dropped, because the format picked next supplies its
    // own: "Mix.wav" leaves the stem "Mix".
    internals.mBaseName = internals.mOutputFile.getNameWithoutExtension();
    internals.mOutputFolder = internals.mOutputFile.getParentFolder();
    CAudioEditActionUI::showFileFormatSheet(
            internals.mUIInfo, {sFormatSheetDone, &internals.mProcessSettings->mFileMediaInfo, userData, false});
}

void CAudioEditActionExportInternals::sFormatSheetDone(void* userData, UInt32 answer)
{
    auto& internals = *static_cast<CAudioEditActionExportInternals*>(userData);
    // The preflight is set as the next step and not called from here, so its errors reach the
    // action as those of any other step do.
    if (answer != 0)
        internals.mAction->finishWithFailure();
    else
        internals.mAction->setStepProc(sPreflightStep, CString("Preflighting..."), userData);
}

// Settles the output names and looks for conflicts while nothing has been written yet, so a
// refusal here leaves the folder as it was. The order matters: the names are needed for both
// checks, and an output that would hit a source file is refused outright before the user is asked
// about replacing anything.
SError CAudioEditActionExportInternals::sPreflightStep(SAudioEditActionContext* context,
                                                       SAudioEditActionStepInfo&, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionExportInternals*>(userData);
    // The channels of the working file decide the split, not those named in the format settings.
    UInt16 channels = context->mEditMediaFile->getChannels();
    if (!sAddOutputs(internals.mOutputs, internals.mOutputFolder, internals.mBaseName, *internals.mProcessSettings,
                     channels)) {
        CAudioEditActionExportUI::showNoExtensionSetDefinedAlert(context->mUIInfo, channels);
        return kRefusedError;
    }
    if (!sCheckSourceFiles(context, internals.mOutputs, internals.mMediaAsset, internals.mSourceFolder.get()))
        return kRefusedError;
    bool anyLocked = false;
    // Collects the names for the prompt and whether one of the files is locked. A count of zero
    // leads straight to the setup.
    UInt32 count = internals.mOutputs.getExistingFileNames(internals.mExistingNames, anyLocked);
    sAskToReplace(context, internals, count, anyLocked, sSetUpStep, CString("Setting up..."), status);
    return kNoError;
}

// The existing files stay until the written ones take their places whole, so a failed or stopped export leaves
// them; only what no file can replace (a folder) ends the export here.
SError CAudioEditActionExportInternals::sReplaceableStep(SAudioEditActionContext* context,
                                                         SAudioEditActionStepInfo&, void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionExportInternals*>(userData);
    CString failedName;
    // Only checks. On failure the alert names the output that is in the way, and the error found
    // is passed on as it is.
    SError error = internals.mOutputs.checkExistingFilesReplaceable(failedName);
    if (error != kNoError) {
        CAudioEditActionExportUI::showCantDeleteFileAlert(context->mUIInfo, failedName);
        return error;
    }
    internals.mAction->setStepProc(sSetUpStep, CString("Setting up..."), userData);
    return kNoError;
}

// Prepares the writer for the whole file, from frame 0 over its full length. The writing itself
// starts with the next step.
SError CAudioEditActionExportInternals::sSetUpStep(SAudioEditActionContext* context,
                                                   SAudioEditActionStepInfo& stepInfo, void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionExportInternals*>(userData);
    UInt64 length = context->mEditMediaFile->getDuration().getSampleCount();
    SError error = internals.mWriter.setUp(context, *internals.mProcessSettings, internals.mMediaAsset,
                                           internals.mOutputs, 0, length, true);
    if (error != kNoError)
        return error;
    internals.mAction->setStepProc(sWriteStep, kWritingText, userData);
    // Set after the change of step, in the same order as the region export puts its counts back.
    stepInfo.mTotalCount = length;
    return kNoError;
}

// Each call lets the writer do one piece of work. The status stays untouched until the writer
// reports that it is done, so the action keeps calling this step.
SError CAudioEditActionExportInternals::sWriteStep(SAudioEditActionContext*, SAudioEditActionStepInfo& stepInfo,
                                                   void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionExportInternals*>(userData);
    bool isDone = false;
    SError error = internals.mWriter.work(stepInfo, isDone);
    if (isDone)
        status = CAudioEditAction::kStatusFinished;
    return error;
}

CAudioEditActionExport::CAudioEditActionExport(CMediaAssetProcessSettings* settings, CMediaAsset* asset,
                                               const CFolderX* sourceFolder, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionExportInternals::sSavePanelStep, CString::mEmpty,
                         new CAudioEditActionExportInternals(settings, asset, sourceFolder, context)),
        mInternals(static_cast<CAudioEditActionExportInternals*>(getUserData()))
{
    // The internals are made before the action itself is complete, so they get their pointer to it
    // only here.
    mInternals->mAction = this;
}

CAudioEditActionExport::~CAudioEditActionExport()
{
    // The order counts. The steps have to end first, and then an open panel must let go of its
    // request, since its callback would otherwise reach the internals after they were deleted.
    stop();
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}

// MARK: Export regions

namespace {

// One region to export, with its outputs and, in its turn, its writer.
struct SRegionExport {
    explicit SRegionExport(CRegion* region) : mRegion(region) {}

    // Points into the context's markup and is not owned, so the region has to stay there until it
    // has been written.
    CRegion* mRegion;
    // Made again when its names move on.
    std::unique_ptr<CFileWriterFileInfos> mOutputs = std::make_unique<CFileWriterFileInfos>();
    // Its mOutputUnit is null until the setup, which is how the write step tells a region not yet
    // begun from one under way.
    SAudioEditActionFileWriter mWriter;
};

// Makes a region's name usable as a file name. An empty result, "." and ".." become "_", because
// the first is no name and the other two denote folders.
CString sRegionStem(const CString& name)
{
    CString stem = CFilesystemPath::getValidName(name, false);
    return (stem.isEmpty() || (stem == CString(".")) || (stem == CString(".."))) ? CString("_") : stem;
}

// The stem with "_<number>", room kept for the endings so that fitting the names never cuts the number off.
CString sNumberedStem(const CString& stem, UInt32 number)
{
    static const CString sRoom("________________________");
    CString suffix = CString("_") + CString(number);
    // The fitting shortens the stem and keeps what is passed as the ending, here the number plus
    // the reserve. For the stem "Verse" and the number 2 it gives "Verse_2" followed by the
    // reserve, and the next line cuts the reserve off again.
    CString fitted = COutputFileName::fit(stem, suffix + sRoom);
    return fitted.getSubString(0, fitted.getLength() - sRoom.getLength());
}

// One taken name is enough to reject the whole set, so the files of a split region move on to the
// next number together. Names alone are compared, as all regions go to the same folder.
bool sSharesName(const CFileWriterFileInfos& outputs, const std::vector<CString>& names)
{
    for (UInt32 index = 0; index < outputs.getFileWriterFileInfoCount(); index++)
        for (const CString& name : names)
            if (outputs.getFileWriterFileInfoAtIndex(index)->getFileName() == name)
                return true;
    return false;
}

} // namespace

struct CAudioEditActionExportRegionsInternals {
    // As in the whole-file export, the settings and the asset are borrowed and the source folder
    // is copied.
    CAudioEditActionExportRegionsInternals(CMediaAssetProcessSettings* settings, SAudioEditActionContext* context,
                                           CMediaAsset* asset, const CFolderX* sourceFolder) :
            mMediaAsset(asset), mProcessSettings(settings), mOutputFolder(*CFolderX::getDesktopFolder()),
            mUIInfo(context->mUIInfo),
            mSourceFolder((sourceFolder != nullptr) ? std::make_unique<CFolderX>(*sourceFolder) : nullptr) {}

    static SError sRegionsSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                    void* userData, UInt32& status);
    static void sRegionsSheetDone(void* userData, UInt32 answer);
    static SError sCollectStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                               void* userData, UInt32& status);
    static void sFolderChosen(void* userData, UInt32 answer);
    static void sFormatSheetDone(void* userData, UInt32 answer);
    static SError sPreflightStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                 void* userData, UInt32& status);
    static SError sReplaceableStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                   void* userData, UInt32& status);
    static SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);

    CAudioEditAction* mAction = nullptr;
    CMediaAsset* mMediaAsset;
    CMediaAssetProcessSettings* mProcessSettings;
    // Starts as the desktop. The folder panel gets its address, and the preflight builds every
    // output in it.
    CFolderX mOutputFolder;
    SAudioEditActionUIInfo* mUIInfo;
    std::unique_ptr<CFolderX> mSourceFolder;
    // The work still to be done, in the order of the markup. The write step works on the front
    // entry and removes it once it is written, so an empty list means the export is complete.
    std::vector<std::unique_ptr<SRegionExport>> mRegionInfos;
    CString mExistingNames;
};

SError CAudioEditActionExportRegionsInternals::sRegionsSheetStep(SAudioEditActionContext* context,
                                                                 SAudioEditActionStepInfo&, void* userData,
                                                                 UInt32& status)
{
    // The sheet is given the markup itself. Which regions take part is read from their
    // mIncludeInExport only after the sheet is confirmed.
    CAudioEditActionExportRegionsUI::showRegionsSheet(
            context->mUIInfo,
            {context->mAudioDisplaySettings, sRegionsSheetDone, nullptr, context->mMediaFileMetadata, userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

void CAudioEditActionExportRegionsInternals::sRegionsSheetDone(void* userData, UInt32 answer)
{
    auto& internals = *static_cast<CAudioEditActionExportRegionsInternals*>(userData);
    if (answer != 0)
        internals.mAction->finishWithFailure();
    else
        internals.mAction->setStepProc(sCollectStep, CString::mEmpty, userData);
}

SError CAudioEditActionExportRegionsInternals::sCollectStep(SAudioEditActionContext* context,
                                                            SAudioEditActionStepInfo&, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionExportRegionsInternals*>(userData);
    // Emptied first, so the list holds just the regions marked now. Their order also decides which
    // of two regions with the same name keeps it without a number.
    internals.mRegionInfos.clear();
    for (CRegion* region : context->mMediaFileMetadata->getRegions())
        if (region->mIncludeInExport)
            internals.mRegionInfos.push_back(std::make_unique<SRegionExport>(region));
    CAudioEditActionExportRegionsUI::showChooseFolderPanel(
            context->mUIInfo, {context->mAudioDisplaySettings, sFolderChosen, &internals.mOutputFolder, nullptr,
                               userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

void CAudioEditActionExportRegionsInternals::sFolderChosen(void* userData, UInt32 answer)
{
    auto& internals = *static_cast<CAudioEditActionExportRegionsInternals*>(userData);
    // A cancelled panel ends the action. The format sheet comes only once a folder is chosen.
    if (answer != 0) {
        internals.mAction->finishWithFailure();
        return;
    }
    CAudioEditActionUI::showFileFormatSheet(
            internals.mUIInfo, {sFormatSheetDone, &internals.mProcessSettings->mFileMediaInfo, userData, false});
}

void CAudioEditActionExportRegionsInternals::sFormatSheetDone(void* userData, UInt32 answer)
{
    auto& internals = *static_cast<CAudioEditActionExportRegionsInternals*>(userData);
    if (answer != 0)
        internals.mAction->finishWithFailure();
    else
        internals.mAction->setStepProc(sPreflightStep, CString::mEmpty, userData);
}

// Goes through all regions before the first is written, so a missing extension set or a clash with
// a source file in the last region stops the export with no file produced. The existing files of
// all regions are gathered into a single prompt.
SError CAudioEditActionExportRegionsInternals::sPreflightStep(SAudioEditActionContext* context,
                                                              SAudioEditActionStepInfo& stepInfo, void* userData,
                                                              UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionExportRegionsInternals*>(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    UInt16 channels = file.getChannels();
    UInt32 existingCount = 0;
    bool anyLocked = false;
    internals.mExistingNames = CString::mEmpty;
    std::vector<CString> earlierNames;
    for (const std::unique_ptr<SRegionExport>& regionInfo : internals.mRegionInfos) {
        // A later region whose outputs would be those of an earlier one takes "_2", "_3", ... until they are new.
        for (UInt32 number = 1;; number++) {
            // Adding to the previous attempt would keep the rejected names, so each number starts
            // with new outputs. Number 1 stands for the plain name. Regions named "Verse", "Verse"
            // and "Verse_2" get the stems "Verse", "Verse_2" and "Verse_2_2", since the third
            // finds its own name taken by the second.
            regionInfo->mOutputs = std::make_unique<CFileWriterFileInfos>();
            if (!CAudioEditActionExportRegions::addRegionOutputs(*regionInfo->mOutputs, internals.mOutputFolder,
                                                                 regionInfo->mRegion->mName, number,
                                                                 *internals.mProcessSettings, channels)) {
                CAudioEditActionExportUI::showNoExtensionSetDefinedAlert(context->mUIInfo, channels);
                return kRefusedError;
            }
            if (!sSharesName(*regionInfo->mOutputs, earlierNames))
                break;
        }
        // Recorded only after the number is settled, so the names of rejected attempts do not
        // block later regions.
        for (UInt32 index = 0; index < regionInfo->mOutputs->getFileWriterFileInfoCount(); index++)
            earlierNames.push_back(regionInfo->mOutputs->getFileWriterFileInfoAtIndex(index)->getFileName());
        if (!sCheckSourceFiles(context, *regionInfo->mOutputs, internals.mMediaAsset, internals.mSourceFolder.get()))
            return kRefusedError;
        CString names;
        bool isLocked = false;
        // The counts add up over the regions: one existing file for the first and two for the
        // second make 3, which brings up the prompt for several files. One locked file anywhere
        // makes it the locked one.
        if (UInt32 count = regionInfo->mOutputs->getExistingFileNames(names, isLocked)) {
            existingCount += count;
            anyLocked = anyLocked || isLocked;
            internals.mExistingNames = internals.mExistingNames.isEmpty() ? names :
                    internals.mExistingNames + CString(", ") + names;
        }
        // The total is the sum of the regions' frames at the file's rate. Regions of 2 and 3
        // seconds at 44100 give 88200 + 132300 = 220500, and frames that two regions share count
        // twice.
        stepInfo.mTotalCount += CTimeInfo::sampleCountAt(regionInfo->mRegion->mDuration, file.getSampleRate());
    }
    sAskToReplace(context, internals, existingCount, anyLocked, sWriteStep, kWritingText, status);
    return kNoError;
}

// Checks the outputs of every region before the first is written, so an obstacle for the last one
// does not leave half of the regions exported.
SError CAudioEditActionExportRegionsInternals::sReplaceableStep(SAudioEditActionContext* context,
                                                                SAudioEditActionStepInfo& stepInfo, void* userData,
                                                                UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionExportRegionsInternals*>(userData);
    for (const std::unique_ptr<SRegionExport>& regionInfo : internals.mRegionInfos) {
        CString failedName;
        if (regionInfo->mOutputs->checkExistingFilesReplaceable(failedName) != kNoError) {
            CAudioEditActionExportUI::showCantDeleteFileAlert(context->mUIInfo, failedName);
            return kRefusedError;
        }
    }
    // The total from the preflight covers all regions, so it is carried over the change of step
    // and put back.
    UInt64 totalCount = stepInfo.mTotalCount;
    internals.mAction->setStepProc(sWriteStep, kWritingText, userData);
    stepInfo.mTotalCount = totalCount;
    return kNoError;
}

// Works on the front region. The first pass for a region sets up its writer and shows its text,
// further passes continue the writing, and the pass that completes it removes it, so that the next
// call finds the following region at the front.
SError CAudioEditActionExportRegionsInternals::sWriteStep(SAudioEditActionContext* context,
                                                          SAudioEditActionStepInfo& stepInfo, void* userData,
                                                          UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionExportRegionsInternals*>(userData);
    // Met when no region was marked: the action ends as finished without writing a file.
    if (internals.mRegionInfos.empty()) {
        stepInfo.mMetaInfoChanged = true;
        status = CAudioEditAction::kStatusFinished;
        return kNoError;
    }
    SRegionExport& regionInfo = *internals.mRegionInfos.front();
    if (regionInfo.mWriter.mOutputUnit == nullptr) {
        const CRegion& region = *regionInfo.mRegion;
        Float32 sampleRate = context->mEditMediaFile->getSampleRate();
        // Start and length are each converted to frames at the file's rate. A region at 1 second
        // lasting 2 seconds gives start 48000 and count 96000 at a rate of 48000.
        SError error = regionInfo.mWriter.setUp(context, *internals.mProcessSettings, internals.mMediaAsset,
                                                *regionInfo.mOutputs, CTimeInfo::sampleCountAt(region.mStartTime, sampleRate),
                                                CTimeInfo::sampleCountAt(region.mDuration, sampleRate), true);
        if (error != kNoError)
            return error;
        CTimeInfo end = region.mStartTime + region.mDuration;
        // The text names the region by its start and end time and lists its files, so it has to be
        // set anew for each region.
        CString text = CString("Exporting Region ") +
                region.mStartTime.getTimeString(CTimeInfo::kFormatHoursMinutesSeconds) + CString(" to ") +
                end.getTimeString(CTimeInfo::kFormatHoursMinutesSeconds) + CString(" (") +
                regionInfo.mOutputs->getFileNames() + CString(")");
        // The counts cover all regions together. They are saved and put back around the change of
        // step, so progress runs on and does not begin again with each region.
        UInt64 doneCount = stepInfo.mDoneCount, totalCount = stepInfo.mTotalCount;
        internals.mAction->setStepProc(sWriteStep, text, userData);
        stepInfo.mDoneCount = doneCount;
        stepInfo.mTotalCount = totalCount;
    }
    bool isDone = false;
    SError error = regionInfo.mWriter.work(stepInfo, isDone);
    // Removing the entry frees the region's outputs and writer, so regionInfo must not be used
    // from here on.
    if (isDone)
        internals.mRegionInfos.erase(internals.mRegionInfos.begin());
    // The last region ends the action in the same pass, without another call that finds the list
    // empty.
    if (isDone && internals.mRegionInfos.empty()) {
        stepInfo.mMetaInfoChanged = true;
        status = CAudioEditAction::kStatusFinished;
    }
    return error;
}

CAudioEditActionExportRegions::CAudioEditActionExportRegions(CMediaAssetProcessSettings* settings,
                                                             SAudioEditActionContext* context, CMediaAsset* asset,
                                                             const CFolderX* sourceFolder) :
        CAudioEditAction(context, CAudioEditActionExportRegionsInternals::sRegionsSheetStep, CString::mEmpty,
                         new CAudioEditActionExportRegionsInternals(settings, context, asset, sourceFolder)),
        mInternals(static_cast<CAudioEditActionExportRegionsInternals*>(getUserData()))
{
    // The sheet and panel callbacks reach the action only through this pointer.
    mInternals->mAction = this;
}

// Gives one region's output names without needing an action. A number of 0 or 1 leaves the name
// plain, and from 2 on it is appended, as in "Verse_2". The result is false when the split has no
// extension set for the channel count.
bool CAudioEditActionExportRegions::addRegionOutputs(CFileWriterFileInfos& outputs, const CFolderX& folder,
                                                     const CString& regionName, UInt32 number,
                                                     const CMediaAssetProcessSettings& settings, UInt16 channels)
{
    CString stem = sRegionStem(regionName);
    return sAddOutputs(outputs, folder, (number >= 2) ? sNumberedStem(stem, number) : stem, settings, channels);
}

CAudioEditActionExportRegions::~CAudioEditActionExportRegions()
{
    // Stop, withdraw the requests, then delete: a sheet or panel that is still open holds the
    // internals as its user data.
    stop();
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}
