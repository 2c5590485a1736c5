#include "CAudioEditAction.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CArchive.h"
#include "CArrayX.h"
#include "CClipboard.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEditMediaFile.h"
#include "CErrorRegistry.h"
#include "CEvent.h"
#include "CMediaFileMetadata.h"
#include "CReadArchive.h"
#include "CStoredValues.h"
#include "CWriteArchive.h"
#include "SUniversalTime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const CString CAudioEditAction::mEditInfoTypeIdentifier("org.sonarium.audioeditInfo");

namespace {

// A pass keeps the window's main loop responsive; the progress sheet waits for an action that outlasts a second
// and then refreshes at a rate the eye follows.
constexpr Float64 kPassLength = 0.015;
constexpr Float64 kShowProgressAfter = 1.0;
constexpr Float64 kProgressRefreshInterval = 1.0 / 12.0;
constexpr UInt32 kPasteBufferSize = 16384;
// What one call of a copy of whole frames reads at most.
constexpr UInt64 kCopyStepBytes = 4 << 20;
constexpr UInt64 kMaxEditInfoChannels = 64;
// What one write of a saved info's samples takes at most.
constexpr UInt64 kArchivePieceSize = 1 << 20;
// Large enough that the archive writes the piece out as it is, small enough to stay in the cache after the swap.
constexpr UInt64 kListPieceSize = 512 << 10;
// The nine objects of an info without markup take references of one byte, as the in-memory writer gives them.
constexpr UInt32 kEditInfoWidthCode = 0;

const CString kSampleRateKey("sampleRate");
const CString kChannelCountKey("channelCount");
const CString kChannelBitmapKey("channelBitmap");
const CString kSamplesKey("samples");
const CString kMetaInfoKey("metaInfo");
const CString kMovieKey("movie");
const CString kFadesKey("fades");
const CString kLoopsKey("loops");
const CString kMarkersKey("markers");
const CString kRegionsKey("regions");

// What this process last put on the pasteboard from a copy of every channel: the bytes (held, so that no other
// buffer can come to lie at their address), the working file and the pieces the frames were read from.
struct SPasteboardSource {
    CData mData;
    UInt64 mFileSerialNumber = 0;
    std::vector<SEditSegment> mPieces;
};

struct SPasteboardSourceRecord {
    std::mutex mLock;
    SPasteboardSource mSource;
};

SPasteboardSourceRecord& sPasteboardSourceRecord()
{
    static SPasteboardSourceRecord sRecord;
    return sRecord;
}

void sSetPasteboardSource(SPasteboardSource source)
{
    SPasteboardSourceRecord& record = sPasteboardSourceRecord();
    std::lock_guard<std::mutex> lock(record.mLock);
    std::swap(record.mSource, source);
}

struct SErrorMessagesRegistration {
    SErrorMessagesRegistration()
    {
        CErrorRegistry::registerMessage(CAudioEditAction::kCancelledError, CString("Audio edit action cancelled"));
        CErrorRegistry::registerMessage(CAudioEditAction::kNoEditInfoError, CString("No readable audio edit data"));
        CErrorRegistry::registerMessage(CAudioEditAction::kEmptyClipboardError,
                                        CString("No audio edit data on the clipboard"));
    }
} sErrorMessagesRegistration;

// The stored samples are big-endian words; the working file's are in host order.
void sSwapWords(const void* source, void* destination, UInt64 byteCount)
{
    if constexpr (std::endian::native == std::endian::big) {
        std::memmove(destination, source, byteCount);
    } else {
        const auto* in = static_cast<const UInt8*>(source);
        auto* out = static_cast<UInt8*>(destination);
        UInt64 offset = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time: the bytes of each half-word trade places, then the half-words of each word.
        for (; offset + 16 <= byteCount; offset += 16) {
            __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + offset));
            words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
            words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xB1), 0xB1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + offset), words);
        }
#endif
        for (; offset + 4 <= byteCount; offset += 4) {
            UInt32 word;
            std::memcpy(&word, in + offset, 4);
            word = __builtin_bswap32(word);
            std::memcpy(out + offset, &word, 4);
        }
    }
}

UInt64 sAllChannelsBitmap(UInt16 channelCount)
{
    return (channelCount >= 64) ? ~0ULL : ((1ULL << channelCount) - 1);
}

void sAddSamples(CTimeInfo& time, SInt64 delta, Float32 sampleRate)
{
    if (time.getSampleRate() == 0.0f)
        time.setSampleRate(sampleRate);
    time.addSampleCount(delta);
}

bool sOverlaps(const CTimeInfo& start, const CTimeInfo& duration, const CTimeInfo& itemStart,
               const CTimeInfo& itemDuration)
{
    return ((start + duration) > itemStart) && ((itemStart + itemDuration) > start);
}

// In one pass: a long range may hold thousands of items. A file without items of the kind gets no list.
template <typename T, typename FStart, typename FDuration>
void sRemoveOverlapping(CMediaFileMetadata& metadata, const TPtrArray<T*>& items,
                        TPtrArray<T*>& (CMediaFileMetadata::*editable)(), const CTimeInfo& start,
                        const CTimeInfo& duration, FStart itemStart, FDuration itemDuration)
{
    if (items.getCount() == 0)
        return;
    (metadata.*editable)().removeIf(
            [&](const T* item) { return sOverlaps(start, duration, itemStart(*item), itemDuration(*item)); });
}

template <typename T, typename FTime>
void sOffset(const TPtrArray<T*>& items, const CTimeInfo& position, bool strictlyAfter, SInt64 delta,
             Float32 sampleRate, FTime itemTime)
{
    for (T* item : items) {
        CTimeInfo& time = itemTime(*item);
        if (strictlyAfter ? (time > position) : (time >= position))
            sAddSamples(time, delta, sampleRate);
    }
}

void sRemoveMetaInfoInRange(SAudioEditActionContext& context, const CTimeInfo& start, const CTimeInfo& duration)
{
    CMediaFileMetadata& metadata = *context.mMediaFileMetadata;
    auto startOf = [](const auto& item) { return item.mStartTime; };
    auto durationOf = [](const auto& item) { return item.mDuration; };
    using M = CMediaFileMetadata;
    sRemoveOverlapping(metadata, metadata.getFades(), &M::getEditableFades, start, duration, startOf, durationOf);
    sRemoveOverlapping(metadata, metadata.getLoops(), &M::getEditableLoops, start, duration, startOf, durationOf);
    sRemoveOverlapping(metadata, metadata.getMarkers(), &M::getEditableMarkers, start, duration,
                       [](const CMarker& item) { return item.mTime; }, [](const CMarker&) { return CTimeInfo(); });
    sRemoveOverlapping(metadata, metadata.getRegions(), &M::getEditableRegions, start, duration, startOf, durationOf);
    CTimeInfo& playHead = context.mAudioDisplaySettings->mPlayHeadCurrentTime;
    if (sOverlaps(start, duration, playHead, CTimeInfo::samples(1, context.mEditMediaFile->getSampleRate())))
        playHead = start;
}

// The play head moves only when strictly after the position.
void sOffsetMetaInfo(SAudioEditActionContext& context, const CTimeInfo& position, bool strictlyAfter, SInt64 delta)
{
    CMediaFileMetadata& metadata = *context.mMediaFileMetadata;
    Float32 rate = context.mEditMediaFile->getSampleRate();
    auto startOf = [](auto& item) -> CTimeInfo& { return item.mStartTime; };
    sOffset(metadata.getFades(), position, strictlyAfter, delta, rate, startOf);
    sOffset(metadata.getLoops(), position, strictlyAfter, delta, rate, startOf);
    sOffset(metadata.getMarkers(), position, strictlyAfter, delta, rate,
            [](CMarker& item) -> CTimeInfo& { return item.mTime; });
    sOffset(metadata.getRegions(), position, strictlyAfter, delta, rate, startOf);
    CTimeInfo& playHead = context.mAudioDisplaySettings->mPlayHeadCurrentTime;
    if (playHead > position)
        sAddSamples(playHead, delta, rate);
}

// Where an element keeps its start (or time) and how long it is.
CTimeInfo& sTimeOf(CFade& item) { return item.mStartTime; }
CTimeInfo& sTimeOf(CLoop& item) { return item.mStartTime; }
CTimeInfo& sTimeOf(CMarker& item) { return item.mTime; }
CTimeInfo& sTimeOf(CRegion& item) { return item.mStartTime; }
CTimeInfo sLengthOf(const CFade& item) { return item.mDuration; }
CTimeInfo sLengthOf(const CLoop& item) { return item.mDuration; }
CTimeInfo sLengthOf(const CMarker&) { return CTimeInfo(); }
CTimeInfo sLengthOf(const CRegion& item) { return item.mDuration; }

// Copies of the elements overlapping the range, relative to its start, under the key of the markup info.
template <typename T>
void sCopyOverlapping(const TPtrArray<T*>& items, const CTimeInfo& start, const CTimeInfo& duration,
                      const CString& key, CDictionaryX*& metaInfo)
{
    CArrayX array;
    CDocumentContext documentContext;
    for (T* item : items) {
        if (!sOverlaps(start, duration, sTimeOf(*item), sLengthOf(*item)))
            continue;
        T copy(*item);
        sTimeOf(copy) -= start;
        array += copy.getAsDictionary(documentContext);
    }
    if (array.getCount() == 0)
        return;
    if (metaInfo == nullptr)
        metaInfo = new CDictionaryX;
    metaInfo->setArray(key, array);
}

// Every time of an element, each of which a paste converts to the file's rate.
template <typename T> using TElements = std::vector<std::unique_ptr<T>>;

template <typename T> bool sReadElements(const CDictionaryX& metaInfo, const CString& key, TElements<T>& elements)
{
    CArrayX array = CStoredValues::getArrayOf(metaInfo, key, CArrayX::kItemTypeDictionary);
    for (UInt32 index = 0; index < array.getCount(); index++) {
        elements.push_back(std::make_unique<T>(array.getDictionaryAtIndex(index)));
        if (!elements.back()->hasUsableTimes())
            return false;
    }
    return true;
}

template <typename T>
void sAddElements(TElements<T>& elements, const CTimeInfo& offset, CMediaFileMetadata& metadata,
                  void (CMediaFileMetadata::*add)(T*))
{
    for (std::unique_ptr<T>& item : elements) {
        sTimeOf(*item) += offset;
        (metadata.*add)(item.release());
    }
}

// The markup of a paste, read whole before any of it is added: one time that cannot be converted refuses it all.
struct SPastedMarkup {
    bool read(const CDictionaryX& metaInfo)
    {
        return sReadElements(metaInfo, kFadesKey, mFades) && sReadElements(metaInfo, kLoopsKey, mLoops) &&
                sReadElements(metaInfo, kMarkersKey, mMarkers) && sReadElements(metaInfo, kRegionsKey, mRegions);
    }
    void add(const CTimeInfo& offset, CMediaFileMetadata& metadata)
    {
        sAddElements(mFades, offset, metadata, &CMediaFileMetadata::addFade);
        sAddElements(mLoops, offset, metadata, &CMediaFileMetadata::addLoop);
        sAddElements(mMarkers, offset, metadata, &CMediaFileMetadata::addMarker);
        sAddElements(mRegions, offset, metadata, &CMediaFileMetadata::addRegion);
    }

    TElements<CFade> mFades;
    TElements<CLoop> mLoops;
    TElements<CMarker> mMarkers;
    TElements<CRegion> mRegions;
};

// Markup of other kinds than dictionaries, or with times no rate converts, comes from a writer that is not ours:
// the info is refused whole, before a paste places any sample.
bool sHasReadableMarkup(const CDictionaryX& source)
{
    if (!source.containsKey(kMetaInfoKey))
        return true;
    if (source.getValueType(kMetaInfoKey) != CDictionaryImplementation::kValueTypeDictionary)
        return false;
    CDictionaryX metaInfo = source.getDictionary(kMetaInfoKey);
    for (const CString* key : {&kFadesKey, &kLoopsKey, &kMarkersKey, &kRegionsKey})
        if (!CStoredValues::holdsArrayOf(metaInfo, *key, CArrayX::kItemTypeDictionary))
            return false;
    return SPastedMarkup().read(metaInfo);
}

// The info list of the whole range without markup, in the in-memory writer's order (the keys, then the values,
// then the dictionary), its samples a data object of the length whose bytes the caller appends before the tail.
struct SEditInfoListWriter {
    SError writeHead(CArchive& archive, Float32 sampleRate, UInt16 channelCount, UInt64 channelBitmap,
                     UInt64 sampleByteCount)
    {
        mKeyReferences.clear();
        mValueReferences.clear();
        SError error = archive.openWriteArchive();
        UInt64 index = 0;
        for (const CString* key : {&kSampleRateKey, &kChannelCountKey, &kChannelBitmapKey, &kSamplesKey}) {
            if (error == kNoError)
                error = archive.addString(*key, index);
            archive.appendReference(mKeyReferences, index);
        }
        // After a failure the archive refuses every object with the same error.
        auto keep = [&](SError added) {
            error = (error != kNoError) ? error : added;
            archive.appendReference(mValueReferences, index);
        };
        keep(archive.addReal32(sampleRate, index));
        keep(archive.addInteger(channelCount, index));
        keep(archive.addInteger(channelBitmap, index));
        keep(archive.beginData(sampleByteCount, index));
        return error;
    }
    // The list's whole length, worked out without writing it.
    SError measure(Float32 sampleRate, UInt16 channelCount, UInt64 channelBitmap, UInt64 sampleByteCount,
                   UInt64& length)
    {
        CArchive measured(kEditInfoWidthCode);
        SError error = writeHead(measured, sampleRate, channelCount, channelBitmap, sampleByteCount);
        if (error == kNoError)
            error = writeTail(measured);
        length = measured.getWrittenLength();
        return error;
    }
    SError writeTail(CArchive& archive) const
    {
        UInt64 topObject = 0;
        SError error = archive.addDictionary(mKeyReferences, mValueReferences, topObject);
        return (error != kNoError) ? error : archive.closeWriteArchive(topObject);
    }

    std::vector<UInt8> mKeyReferences;
    std::vector<UInt8> mValueReferences;
};

} // namespace

SAudioEditInfo::~SAudioEditInfo()
{
    delete mSamples;
    delete mMovieData;
    delete mMetaInfo;
    delete mSource;
}

struct CAudioEditActionInternals {
    CAudioEditActionInternals(CAudioEditAction& owner, SAudioEditActionContext* context) : mOwner(owner),
            mContext(context)
    {
        mStepInfo.mAction = &owner;
        if ((context != nullptr) && (context->mEditMediaFile != nullptr)) {
            mStepInfo.mChannelCount = context->mEditMediaFile->getChannels();
            mStepInfo.mChannelBitmap = sAllChannelsBitmap(mStepInfo.mChannelCount);
        }
    }
    ~CAudioEditActionInternals() { delete mPasteBuffer; }

    CEditMediaFile& getFile() const { return *mContext->mEditMediaFile; }
    Float32 getRate() const { return getFile().getSampleRate(); }
    void sendFailure()
    {
        CEvent event(CAudioEditAction::kFailedKind);
        event.send(mContext->mEventHandler);
    }
    void sendFinished();
    void showProgressSheet();
    // Once a second has passed since the first pass, at most every refresh interval.
    void showProgressSheetIfDue(Float64 now);
    static void sCancelProgress(void* userData)
    {
        static_cast<CAudioEditActionInternals*>(userData)->mOwner.finishWithFailure();
    }
    SError readEditInfo(bool withSamples);
    // The range's info of every channel, streamed: its exact length first, then its head into the writer.
    SError measureList(UInt64& length);
    SError beginList(std::unique_ptr<CArchive> writer);
    // The pieces a copy of every channel of the range reads, unless one is silence.
    void noteCopiedPieces();
    // The read dictionary and the archive it lies in (none for one read into memory).
    void replaceSource(CDictionaryX* source, std::unique_ptr<CReadArchive> archive);
    UInt64 getFrameBytes() const { return 4ULL * mStepInfo.mChannelCount; }
    // The working file's window at the step's position, no longer than what the step has left.
    struct SWindow {
        bool mIsSilence = false;
        const Float32* mFrames = nullptr;
        UInt64 mCount = 0;
    };
    SError getWindow(SWindow& window)
    {
        SError error = getFile().getSamplePointer(mStepInfo.mPosition, window.mIsSilence, window.mFrames,
                                                  window.mCount);
        window.mCount = std::min(window.mCount, mStepInfo.mTotalCount - mStepInfo.mDoneCount);
        return error;
    }

    CAudioEditAction& mOwner;
    // When the first pass (again after a wait for the user) began; negative before.
    Float64 mFirstPassTime = -1.0;
    Float64 mLastProgressTime = -1.0;
    SAudioEditActionContext* mContext;
    SAudioEditActionStepInfo mStepInfo;
    // The pasteboard's bytes that the archive reads; goes after it.
    CData mClipboardData;
    // The pieces a copy of every channel reads (none when one is silence): the pasteboard's source once put there.
    std::vector<SEditSegment> mCopiedPieces;
    // Goes after the info, whose dictionaries it holds.
    std::unique_ptr<CReadArchive> mEditInfoArchive;
    SAudioEditInfo mEditInfo;
    // The read info's "samples", big-endian, where they lie: in the archive's bytes or in the copy held here.
    bool mHasStoredSamples = false;
    const UInt8* mStoredSamples = nullptr;
    UInt64 mStoredByteCount = 0;
    CData mStoredData;
    // Saving: the info list streamed into the document's data object (or into the list's bytes held here), and
    // the piece on its way.
    CData mListData;
    std::unique_ptr<CArchive> mEditInfoWriter;
    SEditInfoListWriter mEditInfoListWriter;
    std::vector<UInt8> mArchivePiece;
    AudioEditActionStepProc mStepProc = nullptr;
    CAudioData* mPasteBuffer = nullptr;
    CString mStatusText;
    UInt64 mEditInfoByteOffset = 0;
    void* mUserData = nullptr;
    // The read "channelCount" and "sampleRate" as stored, and whether its markup can be added, checked before
    // anything uses them.
    UInt64 mReadChannelCount = 0;
    Float64 mReadSampleRate = 0.0;
    bool mHasReadableMarkup = false;
    bool mSheetShown = false;
    // Inside doWork: a failure waits for the end of the pass, and a new step stops a wait.
    bool mInPass = false;
    bool mFailurePending = false;
    bool mStepSetInCall = false;
};

void CAudioEditActionInternals::sendFinished()
{
    const SAudioEditActionStepInfo& info = mStepInfo;
    const std::pair<OSType, bool> flags[] = {
            {CAudioEditAction::kSamplesChangedParameter, info.mSamplesChanged},
            {CAudioEditAction::kDurationChangedParameter, info.mDurationChanged},
            {CAudioEditAction::kSampleRateChangedParameter, info.mSampleRateChanged},
            {CAudioEditAction::kMetaInfoChangedParameter, info.mMetaInfoChanged},
            {CAudioEditAction::kResetPlaybackParameter, info.mResetPlayback},
            {CAudioEditAction::kSelectionChangedParameter, info.mSelectionChanged},
            {CAudioEditAction::kContentSavedParameter, info.mContentSaved},
    };
    CEvent event(CAudioEditAction::kFinishedKind);
    for (const auto& [name, flag] : flags) {
        UInt32 value = flag ? 1 : 0;
        event.setParameter(name, 'magn', sizeof(value), &value);
    }
    event.send(mContext->mEventHandler);
}

void CAudioEditActionInternals::showProgressSheet()
{
    SAudioEditActionProgressUIInfo progress{(SInt64) mStepInfo.mDoneCount, (SInt64) mStepInfo.mTotalCount,
                                            sCancelProgress, &mStatusText, this};
    mSheetShown = true;
    CAudioEditActionUI::showProgressSheet(mContext->mUIInfo, progress);
}

void CAudioEditActionInternals::showProgressSheetIfDue(Float64 now)
{
    if ((now < mFirstPassTime + kShowProgressAfter) || (mSheetShown && (now < mLastProgressTime +
                                                                         kProgressRefreshInterval)))
        return;
    // Due by the clock, not from the pass that last showed it: refreshes seen only at the ends of passes would
    // otherwise drift to a pass longer apart each time. A pass far behind starts the count again.
    bool onTime = mSheetShown && (now < mLastProgressTime + 2.0 * kProgressRefreshInterval);
    mLastProgressTime = onTime ? mLastProgressTime + kProgressRefreshInterval : now;
    showProgressSheet();
}

// The fault checks of outside data: whole frames of 1 to 64 channels at a finite rate above 0.
SError CAudioEditActionInternals::readEditInfo(bool withSamples)
{
    SAudioEditInfo& info = mEditInfo;
    if (info.mSource == nullptr)
        return CAudioEditAction::kNoEditInfoError;
    if ((mReadChannelCount == 0) || (mReadChannelCount > kMaxEditInfoChannels) || !std::isfinite(mReadSampleRate) ||
        (mReadSampleRate <= 0.0) || !mHasReadableMarkup)
        return CAudioEditAction::kNoEditInfoError;
    if (!mHasStoredSamples) {
        if (!info.mSource->getDataInPlace(kSamplesKey, mStoredSamples, mStoredByteCount)) {
            mStoredData = info.mSource->getData(kSamplesKey);
            mStoredSamples = static_cast<const UInt8*>(mStoredData.getBytePtr());
            mStoredByteCount = mStoredData.getSize();
        }
        mHasStoredSamples = true;
    }
    if ((mStoredByteCount % (4 * mReadChannelCount)) != 0)
        return CAudioEditAction::kNoEditInfoError;
    if (!withSamples || (info.mSamples != nullptr))
        return kNoError;
    if (mStoredByteCount > std::numeric_limits<UInt32>::max())
        return kMediaFileExceedsMaximumSizeError;
    info.mSamples = new CData;
    info.mSamples->setSize((UInt32) mStoredByteCount);
    sSwapWords(mStoredSamples, info.mSamples->getMutableBytePtr(), mStoredByteCount);
    return kNoError;
}

SError CAudioEditActionInternals::measureList(UInt64& length)
{
    CEditMediaFile& file = getFile();
    SAudioEditActionStepInfo& step = mStepInfo;
    step.mChannelCount = file.getChannels();
    step.mChannelBitmap = sAllChannelsBitmap(step.mChannelCount);
    return mEditInfoListWriter.measure(file.getSampleRate(), step.mChannelCount, step.mChannelBitmap,
                                       step.mTotalCount * getFrameBytes(), length);
}

SError CAudioEditActionInternals::beginList(std::unique_ptr<CArchive> writer)
{
    mEditInfoWriter = std::move(writer);
    mArchivePiece.resize(kArchivePieceSize);
    const SAudioEditActionStepInfo& step = mStepInfo;
    return mEditInfoListWriter.writeHead(*mEditInfoWriter, getFile().getSampleRate(), step.mChannelCount,
                                         step.mChannelBitmap, step.mTotalCount * getFrameBytes());
}

void CAudioEditActionInternals::noteCopiedPieces()
{
    mCopiedPieces = getFile().getPieces(mStepInfo.mPosition, mStepInfo.mTotalCount);
    if (std::any_of(mCopiedPieces.begin(), mCopiedPieces.end(),
                    [](const SEditSegment& piece) { return piece.mKind != SEditSegment::kKindData; }))
        mCopiedPieces.clear();
}

void CAudioEditActionInternals::replaceSource(CDictionaryX* source, std::unique_ptr<CReadArchive> archive)
{
    SAudioEditInfo& info = mEditInfo;
    delete info.mSource;
    delete info.mSamples;
    delete info.mMetaInfo;
    info.mSamples = nullptr;
    info.mMetaInfo = nullptr;
    info.mSource = source;
    mEditInfoArchive = std::move(archive);
    mHasStoredSamples = false;
    mStoredSamples = nullptr;
    mStoredByteCount = 0;
    mStoredData = CData();
    if (source == nullptr) {
        mReadSampleRate = 0.0;
        mReadChannelCount = 0;
        mHasReadableMarkup = false;
        return;
    }
    // Once per source: every element is read for it, too much for each step of a paste.
    mHasReadableMarkup = sHasReadableMarkup(*source);
    // Read wide, so that no stored value wraps into a valid one.
    mReadSampleRate = source->getFloat64(kSampleRateKey, 0.0);
    mReadChannelCount = source->getUInt64(kChannelCountKey, 0);
    info.mSampleRate = (Float32) mReadSampleRate;
    info.mChannelCount = (UInt16) std::min<UInt64>(mReadChannelCount, 0xFFFF);
    info.mChannelBitmap = source->getUInt64(kChannelBitmapKey, 0);
}

CAudioEditAction::CAudioEditAction() : CThreadX(CString("Audio Edit Action"), kFlagCooperative, nullptr),
        mInternals(new CAudioEditActionInternals(*this, nullptr))
{
}

CAudioEditAction::CAudioEditAction(SAudioEditActionContext* context, AudioEditActionStepProc stepProc,
                                   const CString& statusText, void* userData) :
        CThreadX(CString("Audio Edit Action"), kFlagCooperative, nullptr),
        mInternals(new CAudioEditActionInternals(*this, context))
{
    mInternals->mStepProc = stepProc;
    mInternals->mStatusText = statusText;
    mInternals->mUserData = userData;
    CThreadX::start();
}

CAudioEditAction::~CAudioEditAction()
{
    if (mInternals->mSheetShown)
        CAudioEditActionUI::hideProgressSheet(mInternals->mContext->mUIInfo);
    CAudioEditActionUI::forgetRequests(mInternals->mUserData);
    CThreadX::stop();
    delete mInternals;
}

UInt64 CAudioEditAction::doWork()
{
    CAudioEditActionInternals& internals = *mInternals;
    Float64 now = SUniversalTime::getCurrent();
    if (internals.mFirstPassTime < 0.0)
        internals.mFirstPassTime = now;
    Float64 deadline = now + kPassLength;
    internals.mInPass = true;
    internals.mFailurePending = false;
    SError error = kNoError;
    UInt32 status = kStatusContinue;
    do {
        status = kStatusContinue;
        internals.mStepSetInCall = false;
        error = internals.mStepProc(internals.mContext, internals.mStepInfo, internals.mUserData, status);
    } while ((error == kNoError) && !internals.mFailurePending && (status == kStatusContinue) &&
             (SUniversalTime::getCurrent() < deadline));
    internals.mInPass = false;
    // Each send is the last thing: the receiver deletes the action.
    if ((error != kNoError) || internals.mFailurePending) {
        internals.sendFailure();
        return 0;
    }
    switch (status) {
        case kStatusFinished:
            sleepUntil(std::numeric_limits<Float64>::infinity());
            internals.sendFinished();
            return 0;
        case kStatusWaiting:
            if (internals.mSheetShown) {
                internals.mSheetShown = false;
                CAudioEditActionUI::hideProgressSheet(internals.mContext->mUIInfo);
            }
            internals.mFirstPassTime = -1.0;
            // A sheet answered inside its own call has set the next step already.
            if (!internals.mStepSetInCall)
                sleepUntil(std::numeric_limits<Float64>::infinity());
            return 0;
        case kStatusContinue:
        case kStatusNextPass:
            internals.showProgressSheetIfDue(SUniversalTime::getCurrent());
            return 0;
        default:
            return 0;
    }
}

void CAudioEditAction::setStepProc(AudioEditActionStepProc stepProc, const CString& statusText, void* userData)
{
    mInternals->mStepProc = stepProc;
    mInternals->mStepInfo.mDoneCount = 0;
    mInternals->mStatusText = statusText;
    mInternals->mUserData = userData;
    mInternals->mStepSetInCall = true;
    sleepFor(0.0);
}

void CAudioEditAction::finishWithFailure()
{
    if (mInternals->mInPass)
        mInternals->mFailurePending = true;
    else
        mInternals->sendFailure();
}

void CAudioEditAction::setRange(UInt32 kind)
{
    CAudioEditActionInternals& internals = *mInternals;
    const CAudioDisplaySettings& settings = *internals.mContext->mAudioDisplaySettings;
    if (kind > kRangeAllSelectionChannels)
        return;
    bool isSelection = (kind == kRangeSelection) || (kind == kRangeSelectionChannels);
    CTimeInfo duration = internals.getFile().getDuration();
    setRangeToItem(kRangeItem + (kind % 2), isSelection ? settings.mSelectionStartTime : CTimeInfo(),
                   isSelection ? settings.mSelectionDuration : duration);
}

void CAudioEditAction::setRangeToItem(UInt32 kind, const CTimeInfo& start, const CTimeInfo& duration)
{
    CAudioEditActionInternals& internals = *mInternals;
    if ((kind < kRangeSelection) || (kind > kRangeItemSelectionChannels))
        return;
    SAudioEditActionStepInfo& info = internals.mStepInfo;
    Float32 rate = internals.getRate();
    info.mPosition = CTimeInfo::sampleCountAt(start, rate);
    info.mTotalCount = CTimeInfo::sampleCountAt(duration, rate);
    if ((kind % 2) == 1) {
        info.mChannelCount = internals.mContext->mAudioDisplaySettings->mSelectionChannelCount;
        info.mChannelBitmap = internals.mContext->mAudioDisplaySettings->mSelectionChannelBitmap;
    } else {
        info.mChannelCount = internals.getFile().getChannels();
        info.mChannelBitmap = sAllChannelsBitmap(info.mChannelCount);
    }
}

bool CAudioEditAction::isRangeAllChannels() const
{
    return mInternals->mStepInfo.mChannelBitmap == sAllChannelsBitmap(mInternals->getFile().getChannels());
}

// MARK: Markup

SError CAudioEditAction::deleteSamples(const CTimeInfo& start, const CTimeInfo& duration,
                                       SAudioEditActionContext* context, bool adjustMetaInfo, bool adjustViewWindow,
                                       bool updateViews)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    Float32 rate = file.getSampleRate();
    UInt64 startSamples = CTimeInfo::sampleCountAt(start, rate);
    UInt64 durationSamples = CTimeInfo::sampleCountAt(duration, rate);
    SError error = file.deleteSamples(startSamples, durationSamples);
    if (error != kNoError)
        return error;
    CTimeInfo fileDuration = file.getDuration();
    if (adjustMetaInfo) {
        sRemoveMetaInfoInRange(*context, start, duration);
        // An item exactly at the start keeps its time.
        if (startSamples < fileDuration.getSampleCount())
            sOffsetMetaInfo(*context, start, true, -(SInt64) durationSamples);
    }
    if (adjustViewWindow) {
        CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
        if (settings.mViewWindowDuration > fileDuration) {
            settings.mViewWindowStartTime = CTimeInfo::samples(0, rate);
            settings.mViewWindowDuration = fileDuration;
        } else if ((settings.mViewWindowStartTime + settings.mViewWindowDuration) > fileDuration) {
            settings.mViewWindowStartTime = fileDuration - settings.mViewWindowDuration;
        } else if ((settings.mViewWindowStartTime > start) && (settings.mViewWindowStartTime < (start + duration))) {
            settings.mViewWindowStartTime = start;
        }
    }
    if (updateViews) {
        CAudioEditActionUI::updateOverviewSamplesRemoved(context->mUIInfo, start, duration);
        CAudioEditActionUI::updateWaveformSamplesRemoved(context->mUIInfo, start, duration);
    }
    return kNoError;
}

void CAudioEditAction::removeMetaInfoInRange(const CTimeInfo& start, const CTimeInfo& duration)
{
    sRemoveMetaInfoInRange(*mInternals->mContext, start, duration);
}

void CAudioEditAction::offsetMetaInfo(const CTimeInfo& position, SInt64 delta)
{
    sOffsetMetaInfo(*mInternals->mContext, position, false, delta);
}

// MARK: Copy and paste

void CAudioEditAction::extractSelectionMetaInfo()
{
    SAudioEditActionContext& context = *mInternals->mContext;
    const CMediaFileMetadata& metadata = *context.mMediaFileMetadata;
    const CTimeInfo& start = context.mAudioDisplaySettings->mSelectionStartTime;
    const CTimeInfo& duration = context.mAudioDisplaySettings->mSelectionDuration;
    CDictionaryX*& metaInfo = mInternals->mEditInfo.mMetaInfo;
    sCopyOverlapping(metadata.getFades(), start, duration, kFadesKey, metaInfo);
    sCopyOverlapping(metadata.getLoops(), start, duration, kLoopsKey, metaInfo);
    sCopyOverlapping(metadata.getMarkers(), start, duration, kMarkersKey, metaInfo);
    sCopyOverlapping(metadata.getRegions(), start, duration, kRegionsKey, metaInfo);
}

SError CAudioEditAction::copySamplesStep(UInt32& status)
{
    CAudioEditActionInternals& internals = *mInternals;
    SAudioEditActionStepInfo& step = internals.mStepInfo;
    SAudioEditInfo& info = internals.mEditInfo;
    CEditMediaFile& file = internals.getFile();
    UInt16 fileChannels = file.getChannels();
    if (info.mSamples == nullptr) {
        // Only channels the file has are copied, whatever count the selection claims.
        UInt64 bitmap = (step.mChannelCount == fileChannels) ? sAllChannelsBitmap(fileChannels) :
                (step.mChannelBitmap & sAllChannelsBitmap(fileChannels));
        auto channels = (UInt16) std::popcount(bitmap);
        UInt64 byteCount = (UInt64) channels * step.mTotalCount * 4;
        if (byteCount > std::numeric_limits<UInt32>::max())
            return kMediaFileExceedsMaximumSizeError;
        // Not zero-filled first: every byte is written below.
        info.mSamples = new CData;
        info.mSamples->setSize((UInt32) byteCount);
        info.mSampleRate = file.getSampleRate();
        info.mChannelCount = channels;
        info.mChannelBitmap = bitmap;
        internals.mEditInfoByteOffset = 0;
        internals.mCopiedPieces.clear();
        if (channels == fileChannels)
            internals.noteCopiedPieces();
    }
    if (step.mDoneCount >= step.mTotalCount) {
        status = kStatusFinished;
        return kNoError;
    }
    auto* out = static_cast<Float32*>(info.mSamples->getMutableBytePtr()) + internals.mEditInfoByteOffset / 4;
    UInt64 count = 0, written = 0;
    if (step.mChannelCount == fileChannels) {
        // Whole frames come straight from the file, without a window mapped for each stretch.
        count = std::min<UInt64>(step.mTotalCount - step.mDoneCount, kCopyStepBytes / (fileChannels * 4ULL));
        SError error = file.copyFrames(step.mPosition, count, out);
        if (error != kNoError)
            return error;
        written = count * fileChannels;
    } else {
        CAudioEditActionInternals::SWindow window;
        SError error = internals.getWindow(window);
        if (error != kNoError)
            return error;
        count = window.mCount;
        for (UInt64 frame = 0; frame < count; frame++)
            for (UInt16 channel = 0; channel < fileChannels; channel++)
                if ((channel < 64) && ((step.mChannelBitmap >> channel) & 1))
                    out[written++] = window.mIsSilence ? 0.0f : window.mFrames[frame * fileChannels + channel];
    }
    step.mPosition += count;
    step.mDoneCount += count;
    internals.mEditInfoByteOffset += written * 4;
    if (step.mDoneCount >= step.mTotalCount)
        status = kStatusFinished;
    return kNoError;
}

namespace {

// The info without markup, as a document's list: the samples go in swapped a piece at a time, so they are never
// held twice whole.
SError sCopyListToCData(const SAudioEditInfo& info, CData& data)
{
    SEditInfoListWriter writer;
    UInt64 size = info.mSamples->getSize();
    UInt64 length = 0;
    SError error = writer.measure(info.mSampleRate, info.mChannelCount, info.mChannelBitmap, size, length);
    if (error != kNoError)
        return error;
    if (length > std::numeric_limits<UInt32>::max())
        return kMediaFileExceedsMaximumSizeError;
    // Room for the whole list at once: grown piece by piece, it would be moved over and over.
    CData written;
    written.reserve((UInt32) length);
    CArchive archive(written, 0, kEditInfoWidthCode);
    error = writer.writeHead(archive, info.mSampleRate, info.mChannelCount, info.mChannelBitmap, size);
    std::vector<UInt8> piece(std::min<UInt64>(size, kListPieceSize));
    const auto* samples = static_cast<const UInt8*>(info.mSamples->getBytePtr());
    for (UInt64 done = 0; (error == kNoError) && (done < size); done += piece.size()) {
        piece.resize(std::min<UInt64>(size - done, kListPieceSize));
        sSwapWords(samples + done, piece.data(), piece.size());
        error = archive.appendDataBytes(piece.data(), piece.size());
    }
    if (error == kNoError)
        error = writer.writeTail(archive);
    if (error == kNoError)
        data = written;
    return error;
}

} // namespace

SError CAudioEditAction::copyToCData(CData& data)
{
    const SAudioEditInfo& info = mInternals->mEditInfo;
    AssertNotNil(info.mSamples);
    if (info.mMetaInfo == nullptr)
        return sCopyListToCData(info, data);
    CDictionaryX dictionary;
    dictionary.setFloat32(kSampleRateKey, info.mSampleRate);
    dictionary.setUInt16(kChannelCountKey, info.mChannelCount);
    dictionary.setUInt64(kChannelBitmapKey, info.mChannelBitmap);
    if (info.mMetaInfo != nullptr)
        dictionary.setDictionary(kMetaInfoKey, *info.mMetaInfo);
    // Swapped into a copy: the samples stay in host order, so the info may be written again.
    CData stored(info.mSamples->getSize());
    sSwapWords(info.mSamples->getBytePtr(), stored.getMutableBytePtr(), info.mSamples->getSize());
    dictionary.setData(kSamplesKey, stored);
    data = dictionary.getBinaryPropertyListData();
    return kNoError;
}

SError CAudioEditAction::copyToClipboard()
{
    CData data;
    SError error = copyToCData(data);
    if (error != kNoError)
        return error;
    return putOnClipboard(data);
}

SError CAudioEditAction::putOnClipboard(const CData& data)
{
    // Whatever was there before is gone from the pasteboard, or about to be.
    sSetPasteboardSource(SPasteboardSource());
    SError error = CClipboard::putDataOnClipboard(data, mEditInfoTypeIdentifier, CClipboard::mClipboardName);
    if ((error == kNoError) && !mInternals->mCopiedPieces.empty())
        sSetPasteboardSource({data, mInternals->getFile().getSerialNumber(), mInternals->mCopiedPieces});
    return error;
}

bool CAudioEditAction::getPastedPieces(std::vector<SEditSegment>& pieces) const
{
    const CData& pasted = mInternals->mClipboardData;
    SPasteboardSourceRecord& record = sPasteboardSourceRecord();
    std::lock_guard<std::mutex> lock(record.mLock);
    const SPasteboardSource& source = record.mSource;
    if (source.mPieces.empty() || pasted.isEmpty() || (pasted.getBytePtr() != source.mData.getBytePtr()) ||
        (pasted.getSize() != source.mData.getSize()) ||
        (source.mFileSerialNumber != mInternals->getFile().getSerialNumber()))
        return false;
    pieces = source.mPieces;
    return true;
}

SError CAudioEditAction::pasteFromClipboard()
{
    CData data = CClipboard::getClipboardDataForUTI(mEditInfoTypeIdentifier, CClipboard::mClipboardName);
    if (data.isEmpty())
        return kEmptyClipboardError;
    // Read where the bytes lie, as a document is: the samples are never copied out whole. The old archive goes
    // before the bytes it reads.
    CAudioEditActionInternals& internals = *mInternals;
    internals.replaceSource(nullptr, nullptr);
    internals.mClipboardData = data;
    return setEditInfoFromBytes(static_cast<const UInt8*>(data.getBytePtr()), data.getSize());
}

SError CAudioEditAction::setEditInfoFromCData(const CData& data)
{
    mInternals->replaceSource(new CDictionaryX(data), nullptr);
    return kNoError;
}

SError CAudioEditAction::setEditInfoFromBytes(const UInt8* bytes, UInt64 size)
{
    auto archive = std::make_unique<CReadArchive>(bytes, size);
    if (archive->open() != kNoError) {
        mInternals->replaceSource(nullptr, nullptr);
        return kNoError;
    }
    auto* source = new CDictionaryX(*archive->getRootDictionary());
    mInternals->replaceSource(source, std::move(archive));
    return kNoError;
}

SError CAudioEditAction::beginCopyToArchive(CWriteArchive& archive, const CString& key)
{
    UInt64 length = 0;
    SError error = mInternals->measureList(length);
    if (error == kNoError)
        error = archive.beginRootData(key, length);
    if (error != kNoError)
        return error;
    return mInternals->beginList(std::make_unique<CArchive>(archive.getArchive(), kEditInfoWidthCode));
}

SError CAudioEditAction::beginCopyToCData()
{
    CAudioEditActionInternals& internals = *mInternals;
    UInt64 length = 0;
    SError error = internals.measureList(length);
    if ((error == kNoError) && (length > std::numeric_limits<UInt32>::max()))
        error = kMediaFileExceedsMaximumSizeError;
    if (error != kNoError)
        return error;
    internals.noteCopiedPieces();
    // Room for the whole list at once: grown piece by piece, it would be moved over and over.
    internals.mListData = CData();
    internals.mListData.reserve((UInt32) length);
    return internals.beginList(std::make_unique<CArchive>(internals.mListData, 0, kEditInfoWidthCode));
}

CData CAudioEditAction::takeCopiedCData()
{
    CData data = mInternals->mListData;
    mInternals->mListData = CData();
    return data;
}

SError CAudioEditAction::copySamplesToArchiveStep(UInt32& status)
{
    CAudioEditActionInternals& internals = *mInternals;
    SAudioEditActionStepInfo& step = internals.mStepInfo;
    UInt64 frameBytes = internals.getFrameBytes();
    UInt8* piece = internals.mArchivePiece.data();
    UInt64 used = 0;
    while ((step.mDoneCount < step.mTotalCount) && (used + frameBytes <= kArchivePieceSize)) {
        CAudioEditActionInternals::SWindow window;
        SError error = internals.getWindow(window);
        if (error != kNoError)
            return error;
        UInt64 count = std::min(window.mCount, (kArchivePieceSize - used) / frameBytes);
        if (window.mIsSilence)
            std::memset(piece + used, 0, count * frameBytes);
        else
            sSwapWords(window.mFrames, piece + used, count * frameBytes);
        used += count * frameBytes;
        step.mPosition += count;
        step.mDoneCount += count;
    }
    SError error = internals.mEditInfoWriter->appendDataBytes(piece, used);
    if ((error != kNoError) || (step.mDoneCount < step.mTotalCount))
        return error;
    error = internals.mEditInfoListWriter.writeTail(*internals.mEditInfoWriter);
    internals.mEditInfoWriter.reset();
    internals.mArchivePiece = std::vector<UInt8>();
    status = kStatusFinished;
    return error;
}

SError CAudioEditAction::extractMetaInfo(CMediaFileMetadata& metadata, const CTimeInfo& offset)
{
    SAudioEditInfo& info = mInternals->mEditInfo;
    AssertNotNil(info.mSource);
    if (info.mMetaInfo == nullptr) {
        if (!info.mSource->containsKey(kMetaInfoKey))
            return kNoError;
        info.mMetaInfo = new CDictionaryX(info.mSource->getDictionary(kMetaInfoKey));
    }
    SPastedMarkup markup;
    if (!markup.read(*info.mMetaInfo))
        return kNoEditInfoError;
    markup.add(offset, metadata);
    return kNoError;
}

CQuickTimeMovie* CAudioEditAction::extractQuickTimeMovie()
{
    AssertNotNil(mInternals->mEditInfo.mSource);
    return nullptr;
}

SError CAudioEditAction::clearEditInfoMovie()
{
    delete mInternals->mEditInfo.mMovieData;
    mInternals->mEditInfo.mMovieData = nullptr;
    return kNoError;
}

SError CAudioEditAction::getEditInfoFormat(Float32* sampleRate, UInt16* channelCount, UInt64* channelBitmap,
                                           UInt64* frameCount)
{
    SError error = mInternals->readEditInfo(false);
    if (error != kNoError)
        return error;
    const SAudioEditInfo& info = mInternals->mEditInfo;
    if (sampleRate != nullptr)
        *sampleRate = info.mSampleRate;
    if (channelCount != nullptr)
        *channelCount = info.mChannelCount;
    if (channelBitmap != nullptr)
        *channelBitmap = info.mChannelBitmap;
    if (frameCount != nullptr)
        *frameCount = mInternals->mStoredByteCount / info.mChannelCount / 4;
    return kNoError;
}

SError CAudioEditAction::getEditInfoSamples(const Float32** samples, UInt64* byteCount, Float32* sampleRate,
                                            UInt16* channelCount, UInt64* channelBitmap)
{
    bool withSamples = (samples != nullptr) || (byteCount != nullptr);
    SError error = getEditInfoFormat(sampleRate, channelCount, channelBitmap, nullptr);
    if ((error == kNoError) && withSamples)
        error = mInternals->readEditInfo(true);
    if (error != kNoError)
        return error;
    const CData& stored = *mInternals->mEditInfo.mSamples;
    if (samples != nullptr)
        *samples = static_cast<const Float32*>(stored.getBytePtr());
    if (byteCount != nullptr)
        *byteCount = stored.getSize();
    return kNoError;
}

SError CAudioEditAction::pasteSamplesStep(UInt32& status)
{
    CAudioEditActionInternals& internals = *mInternals;
    SAudioEditActionStepInfo& step = internals.mStepInfo;
    CEditMediaFile& file = internals.getFile();
    UInt16 fileChannels = file.getChannels();
    if (internals.mPasteBuffer == nullptr)
        internals.mPasteBuffer = new CAudioData(kPasteBufferSize);
    SError error = internals.readEditInfo(false);
    if (error != kNoError)
        return error;
    UInt64 byteCount = internals.mStoredByteCount;
    CAudioData& buffer = *internals.mPasteBuffer;
    UInt64 remaining = byteCount - internals.mEditInfoByteOffset;
    const UInt8* in = internals.mStoredSamples + internals.mEditInfoByteOffset;
    auto* out = static_cast<Float32*>(buffer.getBytes());
    UInt64 frames = 0;
    if (step.mChannelCount == fileChannels) {
        UInt64 frameBytes = (UInt64) fileChannels * 4;
        frames = std::min<UInt64>(remaining, kPasteBufferSize) / frameBytes;
        sSwapWords(in, out, frames * frameBytes);
        internals.mEditInfoByteOffset += frames * frameBytes;
    } else {
        frames = std::min<UInt64>(kPasteBufferSize / (fileChannels * 4ULL), remaining / step.mChannelCount / 4);
        UInt64 taken = 0;
        for (UInt64 frame = 0; frame < frames; frame++, out += fileChannels) {
            std::fill_n(out, fileChannels, 0.0f);
            for (UInt16 channel = 0; channel < fileChannels; channel++)
                if ((channel < 64) && ((step.mChannelBitmap >> channel) & 1))
                    sSwapWords(in + 4 * taken++, out + channel, 4);
        }
        internals.mEditInfoByteOffset += taken * 4;
    }
    step.mDoneCount += frames;
    buffer.setUsedByteCount((UInt32) (frames * fileChannels * 4));
    buffer.setFrameCount((UInt32) frames);
    buffer.setPacketCount((UInt32) frames);
    if (frames > 0) {
        error = file.writeAudioData(0, buffer);
        if (error != kNoError)
            return error;
    }
    // A remainder shorter than one frame of the pasted channels cannot be placed.
    if ((frames > 0) && (byteCount - internals.mEditInfoByteOffset >= (UInt64) step.mChannelCount * 4))
        return kNoError;
    UInt32 nameIndex = 0;
    error = file.completeWriting(nameIndex);
    if (error != kNoError)
        return error;
    step.mSamplesChanged = true;
    step.mDurationChanged = true;
    step.mResetPlayback = true;
    step.mSelectionChanged = true;
    status = kStatusFinished;
    return kNoError;
}

void* CAudioEditAction::getUserData() const
{
    return mInternals->mUserData;
}

SAudioEditActionStepInfo& CAudioEditAction::getStepInfo()
{
    return mInternals->mStepInfo;
}

SAudioEditActionContext* CAudioEditAction::getContext() const
{
    return mInternals->mContext;
}

const SAudioEditInfo& CAudioEditAction::getEditInfo() const
{
    return mInternals->mEditInfo;
}
