/*
 * Runs a spotting job as a state machine: each doWork() pass performs the step held in mStep, and
 * the step chooses its successor. The request is turned into items and the destination's sample
 * rate and bit depth are settled once; each item then gets a pipeline and is written over several
 * passes, and at the end the regions are sent. The steps share CRegionSpotterInternals, whose
 * items keep their writers and output lists until cancel() clears them. setup() has to come before
 * start(). A step that ends the run or shows an alert returns at once, so that the mStep just set
 * is not overwritten.
 */
#include "CRegionSpotter.h"

#include "Assertions.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileWriterFileInfo.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "CMetadataObject.h"
#include "CMPU.h"
#include "CProcessingServices.h"
#include "CURLCFImplementation.h"
#include "RegionSpotterUI.h"
#include "WorkstationAppleEvents.h"

#include <algorithm>
#include <memory>
#include <vector>

const SUInt32Pref CRegionSpotter::kLogicBitsPref("regionSpotterLogicBits", 16);
// With 1, Pro Tools files are written to the temporary folder and the item destructor may delete
// them; with another value setupItemPipeline writes them to the storage folder and they stay
// there.
const SUInt32Pref CRegionSpotter::kProToolsWillCopyFilesPref("regionSpotterProToolsWillCopyFiles", 1);
const SUInt32Pref CRegionSpotter::kProToolsBitsPref("regionSpotterProToolsBits", 16);
// Logic has no counterpart, because checkDestination() asks it for its rate.
const SFloat32Pref CRegionSpotter::kProToolsSampleRatePref("regionSpotterProToolsSampleRate", 44100.0f);

namespace {

// Posted to the spotter itself: an alert nobody can answer finishes it at the next pass.
constexpr OSType kFinishOnNextPassKind = 'RSpF';

// With two items the steps run 0, 1, 2, 3, 4, 2, 3, 4, 5, where step 3 lasts as many passes as the
// writer needs. An item whose setup fails goes from 2 straight to 4. Steps 6 and 7 have no case of
// their own in doWork(), so a pass made in them only parks again.
enum : UInt32 {
    kStepBuildItems = 0,
    kStepCheckDestination = 1,
    kStepSetUpItem = 2,
    kStepWrite = 3,
    kStepNextItem = 4,
    kStepSpot = 5,
    kStepFinished = 6,
    kStepWaitingForAlert = 7,
};

// One region to be made, with its source, outputs and writer. The source is either mMediaAsset or
// mEditMediaFile, and a null mMediaAsset is what selects the edit file. It cannot be copied: the
// writer is given the addresses of members, and a copy would delete the same writer twice.
class CRegionSpotterItem {
public:
    CRegionSpotterItem() = default;
    CRegionSpotterItem(const CRegionSpotterItem&) = delete;
    CRegionSpotterItem& operator=(const CRegionSpotterItem&) = delete;
    ~CRegionSpotterItem()
    {
        // Pro Tools has copied them into its session by now; unfinished files go with their outputs.
        CString failedName;
        // mIsComplete is set only at the end of data, so a failed or cancelled item does not reach
        // the deletion here. setupItemPipeline gives a Logic item a single output, so the count
        // test keeps its file.
        if (mIsComplete && (mOutputs.getFileWriterFileInfoCount() > 1) &&
            (CPreferences::getUInt32(CRegionSpotter::kProToolsWillCopyFilesPref, CString::mEmpty) == 1))
            (void) mOutputs.deleteExistingFiles(failedName);
        // The destructor body runs before the members are destroyed, so the writer goes while the
        // format, outputs and metadata it was given still exist. For an item that was never set up
        // this is a null pointer, which delete accepts.
        delete mWriter;
    }

    // Cleared when setup or writing fails. The item stays in mItems, so the indices of the others
    // do not shift, and sDoSpotRegions passes over it.
    UInt8 mValid = 1;
    bool mIsComplete = false;
    CFileMediaInfo mOutputFormat{nullptr};
    CFileWriterFileInfos mOutputs;
    // Written into no file: the writer keeps a pointer to it.
    CMetadataObject mMetadata;
    COutputUnitMPU* mWriter = nullptr;
    CString mName;
    UInt64 mDuration = 0;
    CMediaAsset* mMediaAsset = nullptr;
    TPtrArray<CFileX*> mFiles;
    CEditMediaFile* mEditMediaFile = nullptr;
    // The selection and channel fields are filled and read only for an edit-file item; an asset is
    // written whole, with its own channel count.
    UInt64 mSelectionStart = 0;
    UInt64 mSelectionLength = 0;
    UInt16 mChannelCount = 0;
    UInt64 mChannelBitmap = 0;
};

CString sValidName(const CString& name)
{
    // A name of which nothing valid is left becomes "_", so that the output still has a stem
    // before its suffix and extension.
    CString valid = CFilesystemPath::getValidName(name, false);
    return valid.isEmpty() ? CString("_") : valid;
}

// name_suffix.extension for every suffix; with a number above 1, name_suffix_number.extension (name_number when
// there is no suffix).
std::vector<CString> sMakeNames(const CString& name, const std::vector<CString>& suffixes, UInt32 number,
                                const CString& extension)
{
    // For "Take", suffixes "1" and "2" and extension "wav", number 1 gives Take_1.wav and
    // Take_2.wav, and number 2 gives Take_1_2.wav and Take_2_2.wav. With one empty suffix the
    // results are Take.wav and Take_2.wav.
    std::vector<CString> names;
    for (const CString& suffix : suffixes) {
        CString stem = suffix.isEmpty() ? name : name + CString("_") + suffix;
        if (number > 1)
            stem = stem + CString("_") + CString(std::to_string(number).c_str());
        names.push_back(stem + CString(".") + extension);
    }
    return names;
}

// The first numbering under which none of the names exists in the folder.
std::vector<CString> sMakeFreeNames(const CFolderX& folder, const CString& name, const std::vector<CString>& suffixes,
                                    const CString& extension)
{
    // All names of a set share one number: if only Take_2.wav exists, Take_1.wav is given up too
    // and both channels move on to number 2. Nothing is created or reserved here, so two items of
    // the same name stay apart because the second is set up only after the first has been written.
    for (UInt32 number = 1;; number++) {
        std::vector<CString> names = sMakeNames(name, suffixes, number, extension);
        bool anyExists = false;
        for (const CString& candidate : names)
            anyExists = anyExists || CFileX(folder, candidate, 0).doesExist();
        if (!anyExists)
            return names;
    }
}

UInt64 sGetLength(CMediaFile& mediaFile)
{
    // Needs an audio track at index 0; setupItemPipeline adds one to the format of each output.
    return mediaFile.getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
}

}  // namespace

struct CRegionSpotterInternals {
    CRegionSpotterInternals()
    {
        mProgressEvent.setMinimumInterval(0.1);
        // The address is handed over once. setUpItem() afterwards changes only the string and does
        // not set the parameter again.
        mProgressEvent.setObjectParameter(CRegionSpotter::kStatusParameter, &mStatusText);
    }

    // Valid from the setup of an item to the end of its writing. After the last item mCurrentIndex
    // equals the item count, so the spotting step must not call this.
    CRegionSpotterItem& currentItem() const { return *mItems[mCurrentIndex]; }
    // Any destination other than Logic is treated as Pro Tools. Needs mRequest to be set.
    bool isLogic() const { return mRequest->mDestination == kRegionSpotterDestinationLogic; }
    void send(CEvent& event, bool force = false)
    {
        if (mHandler != nullptr)
            event.send(mHandler, force);
    }
    // The size sent is that of T, so the C++ type of the argument must match the type code: 'magn'
    // goes with a UInt32, 'ucom' with a UInt64.
    template <typename T> void setProgress(OSType name, OSType type, T value)
    {
        mProgressEvent.setParameter(name, type, sizeof(T), &value);
    }

    SError setupItemPipeline(CRegionSpotterItem& item);

    SRegionSpotterRequest* mRequest = nullptr;
    UInt32 mStep = kStepFinished;
    CEvent mProgressEvent{CRegionSpotter::kProgressKind};
    CEventHandler* mHandler = nullptr;
    CString mStatusText;
    Float32 mSampleRate = 44100.0f;
    UInt8 mBits = 16;
    SRegionSpotterUIInfo* mUIInfo = nullptr;
    // Held by pointer so that an item keeps its address when the vector grows or is moved; its
    // writer has been given pointers into it.
    std::vector<std::unique_ptr<CRegionSpotterItem>> mItems;
    UInt32 mCurrentIndex = 0;
    // The counters restart at different times: mItemWritten with each item's setup, mWritten in
    // start(), and mTotal in buildItems().
    UInt64 mItemWritten = 0;
    UInt64 mWritten = 0;
    UInt64 mTotal = 0;
};

// Call once per item, since each call adds an audio track and outputs. On failure the item may be
// left with a writer but no reader; setUpItem() then marks it invalid, and its destructor deletes
// the writer.
SError CRegionSpotterInternals::setupItemPipeline(CRegionSpotterItem& item)
{
    CAudioTrackMediaInfo* track = item.mOutputFormat.addAudioTrackMediaInfo();
    item.mOutputFormat.setFileTypeID('WAVE');
    track->setCodecTypeID('NONE');
    track->setBitDepth(mBits);
    track->setSampleRate(mSampleRate);
    UInt16 channels = (item.mMediaAsset != nullptr) ? item.mMediaAsset->getAudioChannelCount(0) : item.mChannelCount;
    // An unknown count would name hundreds of files.
    if ((channels == 0) || (channels > 255))
        return kParameterError;
    track->setChannels(channels);
    // Pro Tools takes one mono file per channel: the split-file writer makes them.
    track->setInterleaved(isLogic());

    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('WAVE');
    TPtrArray<CString*> extensions =
            (writeInfo != nullptr) ? CMediaFileRegistry::getWriteExtensions(*writeInfo, CData()) : TPtrArray<CString*>();
    if (extensions.isEmpty())
        return kParameterError;
    std::vector<CString> suffixes;
    CFolderX folder = *CFolderX::getTemporaryFolder();
    if (isLogic())
        suffixes.push_back(CString());
    else {
        // A stereo item gets the suffixes "1" and "2", and so two output files, in channel order.
        for (UInt16 channel = 1; channel <= channels; channel++)
            suffixes.push_back(CString(std::to_string(channel).c_str()));
        if (CPreferences::getUInt32(CRegionSpotter::kProToolsWillCopyFilesPref, CString::mEmpty) != 1) {
            // Must come before the preference is read, because it fills in the path when none has
            // been stored yet.
            CRegionSpotter::ensureProToolsFileStorageFolder();
            folder = CFolderX(CURLCFImplementation(
                    CPreferences::getString(CRegionSpotter::getProToolsFileStorageFolderPathPref(), CString::mEmpty),
                    true, 0));
        }
    }
    item.mOutputs.setFolder(folder);
    for (const CString& name : sMakeFreeNames(folder, sValidName(item.mName), suffixes, *extensions[0]))
        item.mOutputs.addFileWriterFileInfo()->addFileName(name);

    CLogServices::logMessage((item.mMediaAsset != nullptr) ?
            CString("Region Spotter - Setting up Process Pipeline(s) for: ") + item.mMediaAsset->getFilenamesAsString() :
            CString("Region Spotter - Setting up Process Pipeline(s) for EditMediaFile: ") +
                    item.mEditMediaFile->getName());
    SError error = kNoError;
    // Takes the addresses of the item's format and outputs, so both must be complete by now and
    // must outlive the writer.
    item.mWriter = CProcessingServices::createFileWriterOutputUnit(&item.mOutputFormat, &item.mOutputs, CString(),
                                                                   nullptr, item.mMetadata, 0, error);
    if (item.mWriter == nullptr)
        return error;

    if (item.mMediaAsset == nullptr) {
        CEditMediaFile& file = *item.mEditMediaFile;
        file.setReadRange(item.mSelectionStart, item.mSelectionLength);
        file.setReadChannels(item.mChannelCount, (UInt32) item.mChannelBitmap);
        auto* reader = new CEditMediaFileReaderInputUnit(&file);
        // The connection is described in the source's own rate and channel count; the rate and bit
        // depth wanted for the file were set on mOutputFormat above.
        error = CProcessingServices::connectAudioMPUs(reader, 0, item.mWriter, 0, 32, item.mChannelCount,
                                                      file.getSampleRate(), 0.0f, 0.0f);
        if (error != kNoError) {
            // The item keeps no pointer to the reader, so one that could not be connected has to
            // be deleted here.
            delete reader;
            return error;
        }
    } else {
        CMediaAsset& asset = *item.mMediaAsset;
        error = CProcessingServices::createFileReaderInputUnit(
                &asset, 0, item.mWriter, 0,
                CProcessingServices::calculateProcessingBits(asset, 0, item.mOutputFormat, 0),
                asset.getAudioChannelCount(0), asset.getAudioSampleRate(0), 0.0f, 0.0f, 0, nullptr, 0,
                &item.mFiles);
        if (error != kNoError)
            return error;
    }

    CLogServices::logMessage(CString("Region Spotter - Process Pipeline(s):"));
    item.mWriter->logPipeline();
    return kNoError;
}

namespace {

// The Pro Tools failure that stopped the spotting, or 0; Logic's answers are not waited for.
SError sDoSpotRegions(const CRegionSpotterInternals& internals)
{
    const SRegionSpotterRequest& request = *internals.mRequest;
    if (internals.isLogic()) {
        // The number sent with each region is the item's place in the list plus 1. Skipped items
        // leave a gap: if the second of three failed, the others go out as 1 and 3.
        UInt32 mode = (request.mTrackOption == 3) ? 2 : 1;
        for (UInt32 index = 0; index < internals.mItems.size(); index++) {
            CRegionSpotterItem& item = *internals.mItems[index];
            TPtrArray<CMediaFile*> files = item.mOutputs.getMediaFiles();
            if (item.mValid && !files.isEmpty())
                (void) sSpotRegionToLogic(*files[0], 0, 0, item.mName, index + 1, mode, 0);
        }
        return kNoError;
    }

    // Take two stereo items of 1000 samples. Option 0 puts the first on track 0, streams 1 and 2,
    // at position 0, and the second on the same streams at position 1000. Option 1 puts the four
    // files on tracks 0 to 3, all on stream 1 at position 0.
    SInt16 track = 0, stream = 1;
    UInt32 position = 0;
    for (const std::unique_ptr<CRegionSpotterItem>& item : internals.mItems) {
        if (!item->mValid)
            continue;
        UInt64 length = 0;
        for (CMediaFile* file : item->mOutputs.getMediaFiles()) {
            length = sGetLength(*file);
            SError error = sSpotRegionToProTools(*file, 0, (UInt32) length, item->mName, track, position, stream);
            if (error != kNoError) {
                if (error != kProToolsNotRunningError)
                    LogErrorCode(error, CString("spotting region to Pro Tools"));
                return error;
            }
            if (request.mTrackOption == 1)
                track++;
            else if (request.mTrackOption == 0)
                stream++;
        }
        // Moves on by the length of the item's last file, so the channels of one item are expected
        // to be equally long. A skipped item takes up no room, and the next one follows directly.
        if (request.mTrackOption == 0) {
            position += (UInt32) length;
            stream = 1;
        }
    }
    return kNoError;
}

}  // namespace

CRegionSpotter::CRegionSpotter() :
    CThreadX(CString("Region Spotter"), kFlagCooperative, nullptr), mInternals(new CRegionSpotterInternals)
{
}

CRegionSpotter::~CRegionSpotter()
{
    // Has to precede the deletion, because it works on mInternals. cancel() is used and not
    // finish(), so the handler hears nothing from a spotter being destroyed.
    cancel();
    RegionSpotterUI::freeInfo(mInternals->mUIInfo);
    delete mInternals;
}

const SStringPref& CRegionSpotter::getProToolsFileStorageFolderPathPref()
{
    static const SStringPref sPref("regionSpotterProToolsFileStorageFolderPath", CString());
    return sPref;
}

// Does not stop a run. The steps read mRequest and mUIInfo afresh, so call this only between runs,
// and keep the request and the handler alive until the run has ended.
void CRegionSpotter::setup(const SRegionSpotterUIInfo& info, CEventHandler* handler, SRegionSpotterRequest* request)
{
    RegionSpotterUI::freeInfo(mInternals->mUIInfo);
    mInternals->mUIInfo = RegionSpotterUI::copyInfo(info);
    mInternals->mHandler = handler;
    mInternals->mRequest = request;
}

SError CRegionSpotter::start()
{
    AssertNotNil(mInternals->mRequest);
    mInternals->mStep = kStepBuildItems;
    mInternals->mCurrentIndex = 0;
    mInternals->mWritten = 0;
    // The thread stays started but parked after a run, so a later run only has to wake it. Called
    // during a run, this abandons the run: buildItems() drops the old items first.
    if (CThreadX::isRunning()) {
        runNow();
        return kNoError;
    }
    return CThreadX::start();
}

bool CRegionSpotter::isRunning() const
{
    // The thread alone does not tell, as it also exists while parked between runs. The items do,
    // but they appear only in the first pass, so this is still false directly after start().
    return CThreadX::isRunning() && !mInternals->mItems.empty();
}

void CRegionSpotter::pause()
{
    // Step and items are kept, so runNow() continues exactly where the run stopped.
    park();
}

void CRegionSpotter::cancel()
{
    // Should something wake the thread later, this step makes it park again and not touch items
    // that are gone.
    mInternals->mStep = kStepFinished;
    park();
    mInternals->mItems.clear();
}

void CRegionSpotter::finish(bool notify)
{
    // The items go before the event is sent, so a handler that asks isRunning() gets false.
    // Nothing here changes the state after the event, so a start() from the handler is not undone.
    cancel();
    if (notify) {
        CEvent finished(kFinishedKind);
        mInternals->send(finished);
    }
}

void CRegionSpotter::finishOnNextPass()
{
    // Posted and not called directly, so that a step that is just showing its alert can return
    // before its items are cleared.
    CEvent(kFinishOnNextPassKind).post(this);
}

SError CRegionSpotter::handleEvent(const CEvent& event)
{
    // The class fills the upper 32 bits and the kind the lower. The cast must come before the
    // shift, since a 32-bit value cannot be shifted by 32.
    if (event.getClassAndKind() != (((UInt64) CEvent::kClassCustom << 32) | kFinishOnNextPassKind))
        return CThreadX::handleEvent(event);
    finish(true);
    return kNoError;
}

UInt64 CRegionSpotter::doWork()
{
    switch (mInternals->mStep) {
        case kStepBuildItems:
            buildItems();
            break;
        case kStepCheckDestination:
            checkDestination();
            break;
        case kStepSetUpItem:
            setUpItem();
            break;
        case kStepWrite:
            writeItem();
            break;
        case kStepNextItem:
            mInternals->mCurrentIndex++;
            // With two items, index 0 becomes 1 and the second is set up; then 1 becomes 2, which
            // equals the count, and spotting follows.
            mInternals->mStep = (mInternals->mCurrentIndex >= mInternals->mItems.size()) ? kStepSpot : kStepSetUpItem;
            break;
        case kStepSpot:
            spotRegions();
            break;
        default:
            park();
            break;
    }
    return 0;
}

bool CRegionSpotter::isApplicationAvailable(UInt32 destination)
{
    switch (destination) {
        case kRegionSpotterDestinationProTools:
            return sIsProToolsInstalled();
        case kRegionSpotterDestinationLogic:
            return sIsLogicInstalled();
        default:
            return false;
    }
}

void CRegionSpotter::ensureProToolsFileStorageFolder()
{
    // A path already stored is kept, even if its folder no longer exists.
    if (!CPreferences::getString(getProToolsFileStorageFolderPathPref(), CString::mEmpty).isEmpty())
        return;
    const CFolderX* library = CFolderX::getUserLibraryFolder();
    CFolderX folder = ((library != nullptr) && library->doesExist()) ? *library : *CFolderX::getDesktopFolder();
    // Each folder is the parent of the next, so the outer one has to be made first.
    for (const char* name : {"Quillfen", "Pro Tools Session Files"}) {
        folder = CFolderX(folder, CString(name));
        if (!folder.doesExist())
            (void) folder.create();
    }
    CPreferences::set(getProToolsFileStorageFolderPathPref(), folder.getPath());
}

void CRegionSpotter::buildItems()
{
    CRegionSpotterInternals& internals = *mInternals;
    const SRegionSpotterRequest& request = *internals.mRequest;
    internals.mItems.clear();
    internals.mTotal = 0;
    // Assets win when the request has both; the edit file is used only with an empty asset list.
    if (request.mMediaAssets.isEmpty() && (request.mEditMediaFile != nullptr)) {
        auto item = std::make_unique<CRegionSpotterItem>();
        item->mName = request.mName;
        item->mDuration = request.mEditMediaFile->getDuration().getSampleCount();
        item->mEditMediaFile = request.mEditMediaFile;
        item->mSelectionStart = request.mSelectionStart;
        item->mSelectionLength = request.mSelectionLength;
        item->mChannelCount = request.mSelectionChannelCount;
        item->mChannelBitmap = request.mSelectionChannelBitmap;
        internals.mTotal = request.mSelectionLength;
        internals.mItems.push_back(std::move(item));
    }
    // All assets are checked before anything is written, so a missing file in the last one stops
    // the run without leaving output from the earlier ones.
    for (CMediaAsset* asset : request.mMediaAssets) {
        CMediaAssetLibrary* library = asset->getMediaAssetLibrary();
        if ((library == nullptr) || !library->getFolder().doesExist()) {
            waitForAlert();
            RegionSpotterUI::showRegionSpotterMissingFileAlert(
                    *internals.mUIInfo, *this,
                    (asset->getFileMediaInfoCount() > 0) ? asset->getFileMediaInfoAtIndex(0)->getFilename() :
                                                           CString("<unknown>"));
            return;
        }
        auto item = std::make_unique<CRegionSpotterItem>();
        item->mMediaAsset = asset;
        item->mFiles = asset->getFiles();
        for (CFileX* file : item->mFiles)
            if (!file->doesExist()) {
                waitForAlert();
                RegionSpotterUI::showRegionSpotterMissingFileAlert(*internals.mUIInfo, *this, file->getName());
                return;
            }
        if (!item->mFiles.isEmpty())
            CMediaFileRegistry::separateFilename(item->mFiles[0]->getName(), &item->mName, nullptr, nullptr, -1);
        item->mDuration = asset->getDuration().getSampleCount();
        internals.mTotal += item->mDuration;
        internals.mItems.push_back(std::move(item));
    }

    if (internals.mItems.empty()) {
        finish(true);
        return;
    }
    auto count = (UInt32) internals.mItems.size();
    CEvent started(kStartedKind);
    started.setStringParameter(kStartTextParameter, (count == 1) ? CString("Processing 1 file") :
            CString("Processing ") + CString(std::to_string(count).c_str()) + CString(" files"));
    started.setParameter(kItemCountParameter, 'magn', sizeof(count), &count);
    started.setParameter(kTotalParameter, 'ucom', sizeof(internals.mTotal), &internals.mTotal);
    internals.send(started);
    // Set once here, these two values go along with every later progress event of the run.
    internals.setProgress(kItemCountParameter, 'magn', count);
    internals.setProgress(kTotalParameter, 'ucom', internals.mTotal);
    internals.mStep = kStepCheckDestination;
}

void CRegionSpotter::checkDestination()
{
    CRegionSpotterInternals& internals = *mInternals;
    // Logic is asked now because its rate decides the output format. Pro Tools is not contacted
    // until spotting, so one that is not running is noticed only after the files have been
    // written.
    if (internals.isLogic()) {
        Float64 rate = 0.0;
        // A rate of 0 from the reply would make every time value of the run fail.
        if ((sQueryLogicSampleRate(rate) != kNoError) || (rate <= 0.0)) {
            waitForAlert();
            RegionSpotterUI::showRegionSpotterApplicationNotRunningAlert(*internals.mUIInfo, *this, CString("Logic"));
            return;
        }
        internals.mSampleRate = (Float32) rate;
        internals.mBits = (UInt8) CPreferences::getUInt32(kLogicBitsPref, CString::mEmpty);
    } else {
        internals.mSampleRate = CPreferences::getFloat32(kProToolsSampleRatePref, CString::mEmpty);
        internals.mBits = (UInt8) CPreferences::getUInt32(kProToolsBitsPref, CString::mEmpty);
    }
    internals.mStep = kStepSetUpItem;
}

void CRegionSpotter::setUpItem()
{
    CRegionSpotterInternals& internals = *mInternals;
    CRegionSpotterItem& item = internals.currentItem();
    if (internals.setupItemPipeline(item) != kNoError) {
        // The rest of the run goes on without this item. Its duration stays in mTotal, so the
        // samples written in all may end below the total.
        item.mValid = 0;
        internals.mStep = kStepNextItem;
        return;
    }
    if (item.mMediaAsset != nullptr)
        internals.mStatusText = item.mMediaAsset->getFilenamesAsString();
    internals.mItemWritten = 0;
    internals.setProgress(kItemIndexParameter, 'magn', internals.mCurrentIndex);
    internals.setProgress(kWrittenParameter, 'ucom', internals.mWritten);
    // The cast matters: a plain 0 would be sent as a 4-byte int under the 8-byte type 'ucom'.
    internals.setProgress(kItemWrittenParameter, 'ucom', (UInt64) 0);
    internals.setProgress(kItemDurationParameter, 'ucom', item.mDuration);
    internals.send(internals.mProgressEvent);
    internals.mStep = kStepWrite;
}

void CRegionSpotter::writeItem()
{
    CRegionSpotterInternals& internals = *mInternals;
    CRegionSpotterItem& item = internals.currentItem();
    // Made anew in each pass, so the count read below is that of this pass alone.
    SMPUReadInfo audioInfo, videoInfo;
    SError error = item.mWriter->doWork(audioInfo, videoInfo);
    UInt64 pulled = audioInfo.mTime.getSampleCount();
    // Counted before the error is examined, so samples pulled in the pass that reports the end of
    // data are included.
    internals.mItemWritten += pulled;
    internals.mWritten += pulled;
    internals.setProgress(kItemWrittenParameter, 'ucom', internals.mItemWritten);
    internals.setProgress(kWrittenParameter, 'ucom', internals.mWritten);
    if (error == kNoError) {
        internals.send(internals.mProgressEvent);
        return;
    }
    if (error == kEndOfDataError) {
        item.mIsComplete = true;
        // Forced past the 0.1 s minimum interval, so the handler sees the item's final count even
        // when the last event has only just gone out.
        internals.send(internals.mProgressEvent, true);
    } else
        item.mValid = 0;
    internals.mStep = kStepNextItem;
}

void CRegionSpotter::spotRegions()
{
    SError error = sDoSpotRegions(*mInternals);
    if (error == kNoError) {
        finish(true);
        return;
    }
    // Another failure has no alert to wait for: the run ends, so that the sheet does not wait for ever.
    if (error != kProToolsNotRunningError) {
        finish(true);
        return;
    }
    // The items and their files are kept while the alert is open; the finish() that follows its
    // dismissal removes the items.
    waitForAlert();
    RegionSpotterUI::showRegionSpotterApplicationNotRunningAlert(*mInternals->mUIInfo, *this, CString("Pro Tools"));
}

void CRegionSpotter::waitForAlert()
{
    // Set before the alert is shown, so that a pass made while it is open finds no work and parks
    // again.
    mInternals->mStep = kStepWaitingForAlert;
    park();
}
