/*
 * Reads and writes the edit-session document as two actions that run in steps. A load opens the
 * archive, checks the audio's format, the view state and the markup, then pastes the frames piece
 * by piece, and replaces the context's settings and markup only after the last frame is in the
 * working file. A save starts the write, copies the frames into the archive and adds the settings
 * behind them before it finishes the write. Each action hands its internals to its steps as user
 * data, so they have to live until the action has stopped.
 */
#include "CAudioEditActionDocument.h"

#include "CArrayX.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEditMediaFile.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaFileMetadata.h"
#include "CReadArchive.h"
#include "CRecentItemsRegistry.h"
#include "CSessionDocument.h"

#include <cstring>

namespace {

// A binary property list's first bytes: what the archive checks without reporting.
bool sStartsAsArchive(const CFileX& file)
{
    // The array also holds the terminating zero, so its size is 9 and the comparisons take 8
    // bytes.
    static constexpr char kArchiveHeader[] = "bplist00";
    CFileX reader(file);
    // A file that cannot be opened counts as no archive, and the load then logs the error itself.
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;
    SError error = kNoError;
    CData header = reader.readData(sizeof(kArchiveHeader) - 1, &error);
    reader.close();
    // The size is compared before the bytes, so a file of three bytes is turned down without
    // memcmp reading past the end of what was read.
    return (error == kNoError) && (header.getSize() == sizeof(kArchiveHeader) - 1) &&
            (std::memcmp(header.getBytePtr(), kArchiveHeader, header.getSize()) == 0);
}

// Load and save share these keys, and they are part of the file format. With a changed key,
// documents already saved would read as lacking that entry.
const CString kAudioDataKey("audioData");
const CString kAudioTrackMetaInfoKey("audioTrackMetaInfo");
const CString kDisplayMovieViewKey("displayMovieView");
const CString kDisplayWaveformOverviewKey("displayWaveformOverview");
const CString kWaveformViewSettingsKey("waveformViewSettings");

// One bit for each channel from bit 0 up: 2 channels give 3, 6 channels give 63. A shift by 64 or
// more is undefined for a 64-bit value, so 64 channels and above take the full mask directly.
UInt64 sAllChannelsBitmap(UInt16 channelCount)
{
    return (channelCount >= 64) ? ~0ULL : ((1ULL << channelCount) - 1);
}

// Absent, or of the kind the load reads.
bool sIsOfKind(const CDictionaryX& dictionary, const CString& key, UInt32 kind)
{
    UInt32 found = dictionary.getValueType(key);
    return (found == CDictionaryImplementation::kValueTypeNone) || (found == kind);
}

// Lists of dictionaries, as the markup's reader takes them.
bool sHasMarkupLists(const CDictionaryX& metaInfo)
{
    // An empty list passes whatever item type it reports, since there is no item in it to misread.
    for (const char* key : {"fades", "loops", "markers", "regions"}) {
        CString name(key);
        if (!sIsOfKind(metaInfo, name, CDictionaryImplementation::kValueTypeArray))
            return false;
        CArrayX list = metaInfo.getArray(name);
        if ((list.getCount() > 0) && (list.getItemType() != CArrayX::kItemTypeDictionary))
            return false;
    }
    return true;
}

// Whether every value that the editor writes again from what it read is stored as the kind it writes: its readers
// take a value of another kind as absent, and would load something other than the document holds.
bool sHasWrittenKinds(const CDictionaryX& stored, const CDictionaryX& written)
{
    // The walk follows the keys the editor writes, so an entry that only the stored dictionary has
    // is ignored and does not refuse the document.
    for (const CString& key : written.getKeys()) {
        UInt32 kind = stored.getValueType(key);
        // An absent value is no fault: the reader's default stands in for it.
        if (kind == CDictionaryImplementation::kValueTypeNone)
            continue;
        if (kind != written.getValueType(key))
            return false;
        if ((kind == CDictionaryImplementation::kValueTypeDictionary) &&
            !sHasWrittenKinds(stored.getDictionary(key), written.getDictionary(key)))
            return false;
        if (kind != CDictionaryImplementation::kValueTypeArray)
            continue;
        // The lists of the markup: every item is of the one kind the editor writes for them all.
        CArrayX storedList = stored.getArray(key), writtenList = written.getArray(key);
        // An empty written list offers no item to compare with, so the stored list is passed over.
        if ((writtenList.getCount() == 0) || (writtenList.getItemType() != CArrayX::kItemTypeDictionary))
            continue;
        if ((storedList.getCount() > 0) && (storedList.getItemType() != CArrayX::kItemTypeDictionary))
            return false;
        // The first written item serves as the pattern for the whole list: of three stored
        // markers, items 0, 1 and 2 are each held against written item 0.
        for (UInt32 index = 0; index < storedList.getCount(); index++)
            if (!sHasWrittenKinds(storedList.getDictionaryAtIndex(index), writtenList.getDictionaryAtIndex(0)))
                return false;
    }
    return true;
}

// Every time is rescaled to the audio's rate once loaded, so each must be one that can be converted.
bool sHasUsableTimes(const CAudioDisplaySettings& settings, const CMediaFileMetadata& metadata)
{
    return settings.mSelectionStartTime.isUsable() && settings.mSelectionDuration.isUsable() &&
            settings.mViewWindowStartTime.isUsable() && settings.mViewWindowDuration.isUsable() &&
            settings.mPlayHeadCurrentTime.isUsable() && metadata.hasUsableTimes();
}

} // namespace

// MARK: Load

struct CAudioEditActionLoadInternals {
    // The document's CFileX is copied, but the output format is kept as a pointer and has to stay
    // valid until the format step has run. The file pointer must not be null.
    CAudioEditActionLoadInternals(const CFileX* file, CFileMediaInfo* outputFormat) :
            mDocumentFile(*file), mOutputFormat(outputFormat) {}

    static SError sFormatStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                              UInt32& status);
    static SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    // The view state and the markup, read before any audio is; a value of another kind or a time that cannot be
    // converted refuses the document as its unreadable audio does.
    SError readSettings(const CDictionaryX& root);
    // Runs once, after the last frame has been inserted, and needs the archive still open for the
    // view flags and the waveform settings.
    void restore(SAudioEditActionContext* context, CAudioEditAction& action);

    // The mapped document: its values and the audio's bytes, read where they lie while the action runs.
    std::unique_ptr<CReadArchive> mArchive;
    // Filled by the format step and held here until restore, so a load that fails in between
    // leaves the context's own settings and markup as they were.
    CAudioDisplaySettings mDisplaySettings;
    CMediaFileMetadata mMetadata;
    CFileX mDocumentFile;
    // Not owned. The format step writes the document's rate and channel count into its first audio
    // track.
    CFileMediaInfo* mOutputFormat;
};

// Runs first and does all the checking, so that a document is refused before the working file is
// given a new format or prepared for writing. On success it hands over to sWriteStep.
SError CAudioEditActionLoadInternals::sFormatStep(SAudioEditActionContext* context,
                                                  SAudioEditActionStepInfo& stepInfo, void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionLoadInternals*>(userData);
    CAudioEditAction& action = *stepInfo.mAction;
    // A missing document gets its own error code here and is not logged.
    if (!internals.mDocumentFile.doesExist())
        return kSessionFileDoesNotExistError;
    // Unlocked: other windows may open the same document meanwhile.
    internals.mArchive = std::make_unique<CReadArchive>(internals.mDocumentFile, false);
    SError error = internals.mArchive->open();
    if (error != kNoError) {
        // The archive reports every fault but a foreign header, which it leaves to callers that try formats.
        if (!sStartsAsArchive(internals.mDocumentFile))
            LogErrorCode(error, CString("reading edit document"));
        return error;
    }
    const CDictionaryX& root = *internals.mArchive->getRootDictionary();
    // A foreign document reads as one without audio: no edit info.
    const UInt8* audioData = nullptr;
    UInt64 audioDataSize = 0;
    // The bytes are not copied out of the archive, which is why mArchive stays open until the
    // pasting is over.
    root.getDataInPlace(kAudioDataKey, audioData, audioDataSize);
    action.setEditInfoFromBytes(audioData, audioDataSize);
    Float32 rate = 0.0f;
    UInt16 channels = 0;
    error = action.getEditInfoFormat(&rate, &channels, nullptr, &stepInfo.mTotalCount);
    // The settings are read only when the audio's format could be, so the error logged below is
    // the first one met.
    if (error == kNoError)
        error = internals.readSettings(root);
    if (error != kNoError) {
        LogErrorCode(error, CString("reading edit document"));
        return error;
    }
    // The document holds the whole file: every channel in its place, whatever bitmap it claims.
    stepInfo.mChannelCount = channels;
    stepInfo.mChannelBitmap = sAllChannelsBitmap(channels);
    CEditMediaFile& file = *context->mEditMediaFile;
    file.setSampleRate(rate);
    file.setChannels(channels);
    // An output format without an audio track is left as it is.
    if (internals.mOutputFormat->getAudioTrackMediaInfoCount() > 0) {
        CAudioTrackMediaInfo& track = *internals.mOutputFormat->getAudioTrackMediaInfoAtIndex(0);
        track.setSampleRate(rate);
        track.setChannels(channels);
    }
    action.setStepProc(sWriteStep, CString("Loading audio data..."), userData);
    return file.prepareForWrite();
}

// Runs again and again until the paste reports that it has finished. Only that last pass goes on
// to the insertion and the restore.
SError CAudioEditActionLoadInternals::sWriteStep(SAudioEditActionContext* context,
                                                 SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionLoadInternals*>(userData);
    CAudioEditAction& action = *stepInfo.mAction;
    SError error = action.pasteSamplesStep(status);
    // Set on every pass, even one that fails, because the format step has already given the
    // working file the document's rate.
    stepInfo.mSampleRateChanged = true;
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    // The pasted frames enter the file here, in one insertion at frame 0. The restore has to come
    // after it, since it tells the views the file's duration.
    error = context->mEditMediaFile->insertWrittenSamples(0);
    if (error != kNoError)
        return error;
    internals.restore(context, action);
    return kNoError;
}

// Checks in layers. First come the kinds of the four root entries, then the markup lists, and then
// the settings are parsed, turned back into a dictionary and compared with what was stored. A
// value the parsers dropped because of its kind shows up in that last comparison.
SError CAudioEditActionLoadInternals::readSettings(const CDictionaryX& root)
{
    using SKind = std::pair<const CString*, UInt32>;
    for (const auto& [key, kind] : {SKind{&kAudioTrackMetaInfoKey, CDictionaryImplementation::kValueTypeDictionary},
                                    SKind{&kWaveformViewSettingsKey, CDictionaryImplementation::kValueTypeDictionary},
                                    SKind{&kDisplayMovieViewKey, CDictionaryImplementation::kValueTypeNumber},
                                    SKind{&kDisplayWaveformOverviewKey, CDictionaryImplementation::kValueTypeNumber}})
        if (!sIsOfKind(root, *key, kind))
            return CAudioEditAction::kNoEditInfoError;
    CDictionaryX metaInfo = root.getDictionary(kAudioTrackMetaInfoKey);
    // Checked before the markup is parsed, as the parser expects lists of dictionaries.
    if (!sHasMarkupLists(metaInfo))
        return CAudioEditAction::kNoEditInfoError;
    mDisplaySettings = CAudioDisplaySettings(metaInfo);
    mMetadata = CMediaFileMetadata(metaInfo);
    // Merges view state and markup in the same way as the save's storeSettings. The two have to
    // change together, or the comparison no longer matches what a save writes.
    CDictionaryX written = mDisplaySettings.getDictionary();
    written.addFrom(mMetadata.getAsDictionary(CDocumentContext()));
    bool isReadable = sHasWrittenKinds(metaInfo, written) && sHasUsableTimes(mDisplaySettings, mMetadata);
    return isReadable ? kNoError : CAudioEditAction::kNoEditInfoError;
}

// The view state, the markup and the editor's options as saved.
void CAudioEditActionLoadInternals::restore(SAudioEditActionContext* context, CAudioEditAction& action)
{
    const CDictionaryX& root = *mArchive->getRootDictionary();
    *context->mAudioDisplaySettings = mDisplaySettings;
    *context->mMediaFileMetadata = mMetadata;
    context->mEditMovie = action.extractQuickTimeMovie();
    CEditMediaFile& file = *context->mEditMediaFile;
    // In memory: the editor keeps it after the document's archive is gone.
    CDictionaryX waveformViewSettings(root.getDictionary(kWaveformViewSettingsKey).getBinaryPropertyListData());
    // A view flag is on only when the stored number is exactly 1. An absent flag reads as 0 and is
    // off, and so is a stored 2.
    CAudioEditActionLoadUI::updateUIFromLoad(context->mUIInfo, &file, context->mAudioDisplaySettings,
                                             root.getUInt32(kDisplayMovieViewKey, 0) == 1,
                                             root.getUInt32(kDisplayWaveformOverviewKey, 0) == 1,
                                             &waveformViewSettings);
    // Both views are told that everything from sample 0 to the file's full duration was added,
    // since the whole content is new to them.
    CTimeInfo start(CTimeInfo::kFormatSamples, 0, file.getSampleRate());
    CAudioEditActionUI::updateOverviewSamplesAdded(context->mUIInfo, start, file.getDuration());
    CAudioEditActionUI::updateWaveformSamplesAdded(context->mUIInfo, start, file.getDuration());
    // Reached only after a complete load, so a document that fails to load is not added here.
    CRecentItemsRegistry::addItem(CSessionDocument::kRecentItemsCategory, mDocumentFile);
}

// The internals are made in the call to the base constructor, which takes them as user data, and
// are fetched back from it afterwards. This class owns them.
CAudioEditActionLoad::CAudioEditActionLoad(const CFileX* documentFile, CFileMediaInfo* outputFormat,
                                           SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionLoadInternals::sFormatStep, CString("Loading audio data..."),
                         new CAudioEditActionLoadInternals(documentFile, outputFormat)),
        mInternals(static_cast<CAudioEditActionLoadInternals*>(getUserData()))
{
}

CAudioEditActionLoad::~CAudioEditActionLoad()
{
    // The steps use the internals through the user data pointer, so the action must have stopped
    // before they are deleted. Leaving the stop to the base destructor would be too late, because
    // that runs after this body.
    stop();
    delete mInternals;
}

// MARK: Save

struct CAudioEditActionSaveInternals {
    explicit CAudioEditActionSaveInternals(const SAudioEditActionSaveInfo& info) :
            mDisplayMovieView(info.mDisplayMovieView), mDisplayWaveformOverview(info.mDisplayWaveformOverview),
            mFile(*info.mFile)
    {
        // Without waveform settings the dictionary stays empty, and the document gets an empty
        // entry.
        if (info.mWaveformViewSettings != nullptr)
            mWaveformViewSettings = *info.mWaveformViewSettings;
    }

    static SError sBeginStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    // The entries after the audio, which the root holds in this order.
    void storeSettings(SAudioEditActionContext& context, CDictionaryX& root) const;
    // Logs the step as this action names it; the temporary file goes with the write.
    SError fail(SError error, CString failedStep);

    UInt8 mDisplayMovieView;
    UInt8 mDisplayWaveformOverview;
    CDictionaryX mWaveformViewSettings;
    CFileX mFile;
    // Null until the begin step, and null again once the write has finished or failed.
    std::unique_ptr<SSessionWrite> mWrite;
};

void CAudioEditActionSaveInternals::storeSettings(SAudioEditActionContext& context, CDictionaryX& root) const
{
    CDictionaryX metaInfo = context.mAudioDisplaySettings->getDictionary();
    metaInfo.addFrom(context.mMediaFileMetadata->getAsDictionary(CDocumentContext()));
    // View state and markup share one dictionary, and the load parses both out of it.
    root.setDictionary(kAudioTrackMetaInfoKey, metaInfo);
    root.setUInt32(kDisplayMovieViewKey, mDisplayMovieView ? 1 : 0);
    root.setUInt32(kDisplayWaveformOverviewKey, mDisplayWaveformOverview ? 1 : 0);
    root.setDictionary(kWaveformViewSettingsKey, mWaveformViewSettings);
}

// Turns the step names of CSessionDocument into this action's wording. An empty name comes from
// the copying of the samples and becomes "writing data to temporary file", as does "closing
// archive"; a name not listed is logged unchanged. The error is handed back so that a step can
// return the call's result directly.
SError CAudioEditActionSaveInternals::fail(SError error, CString failedStep)
{
    if (failedStep == CString("opening write archive"))
        failedStep = CString("opening temporary file for write");
    else if ((failedStep == CString("closing archive")) || failedStep.isEmpty())
        failedStep = CString("writing data to temporary file");
    logErrorCode(error, failedStep, "CAudioEditActionSave", "sProcess", __LINE__);
    mWrite.reset();
    return error;
}

// The document is written as it goes: the audio straight from the working file, a megabyte at a time.
SError CAudioEditActionSaveInternals::sBeginStep(SAudioEditActionContext* context,
                                                 SAudioEditActionStepInfo& stepInfo, void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionSaveInternals*>(userData);
    CAudioEditAction& action = *stepInfo.mAction;
    if (context->mEditMovie != nullptr)
        action.clearEditInfoMovie();
    CString failedStep;
    SError error = CSessionDocument::beginWrite(internals.mFile, internals.mWrite, failedStep);
    if (error != kNoError)
        return internals.fail(error, failedStep);
    // The audio is the first entry begun in the archive; the settings follow once the last sample
    // is copied.
    error = action.beginCopyToArchive(internals.mWrite->mArchive, kAudioDataKey);
    if (error != kNoError)
        return internals.fail(error, CString());
    action.setStepProc(sWriteStep, CString("Saving audio data..."), userData);
    return kNoError;
}

SError CAudioEditActionSaveInternals::sWriteStep(SAudioEditActionContext* context,
                                                 SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionSaveInternals*>(userData);
    SError error = stepInfo.mAction->copySamplesToArchiveStep(status);
    if (error != kNoError)
        return internals.fail(error, CString());
    if (status != CAudioEditAction::kStatusFinished)
        return kNoError;
    // View state and markup are taken from the context as it stands at this moment, whereas the
    // view flags and the waveform settings date from the action's construction.
    internals.storeSettings(*context, *internals.mWrite->mArchive.getRootDictionary());
    CString failedStep;
    error = CSessionDocument::finishWrite(*internals.mWrite, failedStep);
    if (error != kNoError)
        return internals.fail(error, failedStep);
    internals.mWrite.reset();
    CRecentItemsRegistry::addItem(CSessionDocument::kRecentItemsCategory, internals.mFile);
    // Set only once the write has finished without error, so after a failed save the content does
    // not count as saved.
    stepInfo.mContentSaved = true;
    return kNoError;
}

CAudioEditActionSave::CAudioEditActionSave(const SAudioEditActionSaveInfo& info, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionSaveInternals::sBeginStep, CString("Saving audio data..."),
                         new CAudioEditActionSaveInternals(info)),
        mInternals(static_cast<CAudioEditActionSaveInternals*>(getUserData()))
{
    // The document holds the whole working file, whatever is selected.
    setRange(kRangeAll);
}

CAudioEditActionSave::~CAudioEditActionSave()
{
    // Stopped first, as the steps work on the internals. Deleting them also drops a write that was
    // still under way.
    stop();
    delete mInternals;
}
