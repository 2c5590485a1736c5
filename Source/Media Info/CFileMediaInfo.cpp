/*
 * Describes one media file: its name, type, settings and the audio and video tracks it owns.
 * Tracks come from a stored dictionary, through the add methods or by assignment from another
 * file, and getAsDictionary writes the same keys the constructor reads. Both kinds of track share
 * one list template, and a small table of member pointers tells it whether to count durations in
 * samples or in frames. The duration is worked out from the tracks on each request; a file without
 * tracks keeps the value it had.
 */
#include "CFileMediaInfo.h"

#include "Assertions.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CSmallBlocks.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CVideoTrackMediaInfo.h"

#include <memory>
#include <vector>

namespace {

// The keys of the stored form, made once.
struct SKeys {
    const CString mFilename{"filename"};
    const CString mFileTypeID{"fileTypeID"};
    const CString mFileSettings{"fileSettings"};
    const CString mAudioTracks{"audioTracks"};
    const CString mVideoTracks{"videoTracks"};
};

const SKeys& sKeys()
{
    static const SKeys sKeys;
    return sKeys;
}

// A track's unit: samples for audio, frames for video.
struct SUnit {
    // Pointers to members let one routine serve both kinds of track; the two tables below fill
    // them by position, so their order must match.
    Float32 (CTimeInfo::*mGetRate)() const;
    void (CTimeInfo::*mSetRate)(Float32);
    UInt64 (CTimeInfo::*mGetCount)() const;
    void (CTimeInfo::*mSetCount)(UInt64);
};
const SUnit kSamples{&CTimeInfo::getSampleRate, &CTimeInfo::setSampleRate, &CTimeInfo::getSampleCount,
                     &CTimeInfo::setSampleCount};
const SUnit kFrames{&CTimeInfo::getFrameRate, &CTimeInfo::setFrameRate, &CTimeInfo::getFrameCount,
                    &CTimeInfo::setFrameCount};

// The kept duration takes a track's value in the track's unit and rate. A value without a rate of that unit is
// taken as it stands, since counting it would stop the program.
void sTakeDuration(CTimeInfo& kept, const CTimeInfo& track, const SUnit& unit)
{
    // An audio track of 441000 samples at a rate of 44100 gives the kept value that rate and that
    // count, which is 10 seconds.
    Float32 rate = (track.*unit.mGetRate)();
    if (rate == 0.0f) {
        kept = track;
        return;
    }
    (kept.*unit.mSetRate)(rate);
    (kept.*unit.mSetCount)((track.*unit.mGetCount)());
}

// The tracks of one kind, owned. A file holds one track or two: a vector of them takes one small block where an
// array would take three, and none for a kind the file does not have (millions of them in a database).
template <typename T> class TTrackList {
public:
    UInt32 getCount() const { return (UInt32) mTracks.size(); }
    T* getAt(UInt32 index) const
    {
        AssertFailUnless(index < getCount());
        return mTracks[index].get();
    }
    // Takes ownership. The returned pointer stays valid while the list grows, since the vector
    // moves the owners and not the tracks; removeAll and assign end its life.
    T* add(T* track)
    {
        mTracks.emplace_back(track);
        return track;
    }
    // Swapping with an empty temporary gives back the vector's storage too, which clear would
    // keep.
    void removeAll() { Tracks().swap(mTracks); }
    // Overwrites without comparing, so a duration left from an earlier call cannot outlast the
    // tracks it came from. An empty list changes nothing.
    void takeFirstDuration(CTimeInfo& duration, const SUnit& unit) const
    {
        if (getCount() > 0)
            sTakeDuration(duration, getAt(0)->getDuration(), unit);
    }
    // A later track replaces an earlier one only when strictly longer.
    void takeLongerDurations(CTimeInfo& duration, const SUnit& unit) const
    {
        for (UInt32 index = 0; index < getCount(); index++)
            if (getAt(index)->getDuration() > duration)
                sTakeDuration(duration, getAt(index)->getDuration(), unit);
    }

    // Fresh tracks of the file, assigned from the other's in order.
    void assign(const TTrackList& other, CFileMediaInfo* file)
    {
        // The old tracks go first, so the other list must not be this one: its tracks would be
        // gone before they were read. The file's assignment returns early in that case.
        removeAll();
        for (UInt32 index = 0; index < other.getCount(); index++)
            *add(new T(file)) = *other.getAt(index);
    }
    // Order counts: the same tracks in another order are unequal.
    bool operator==(const TTrackList& other) const
    {
        if (getCount() != other.getCount())
            return false;
        for (UInt32 index = 0; index < getCount(); index++)
            if (!(*getAt(index) == *other.getAt(index)))
                return false;
        return true;
    }
    UInt32 getBitRateSum() const
    {
        UInt32 sum = 0;
        for (UInt32 index = 0; index < getCount(); index++)
            sum += getAt(index)->getBitRate();
        return sum;
    }
    void write(CDictionaryX& dictionary, const CString& key, const CDocumentContext& documentContext) const
    {
        // An empty list writes no key, so a file with sound only has no entry for video.
        if (getCount() == 0)
            return;
        CArrayX forms = documentContext.createArray();
        for (UInt32 index = 0; index < getCount(); index++)
            forms += getAt(index)->getAsDictionary(documentContext);
        dictionary.setArray(key, forms);
    }
    // Each element that is a dictionary gives one track made by the procedure.
    template <typename Make> void read(const CDictionaryX& dictionary, const CString& key, Make make)
    {
        CArrayX forms = dictionary.getArray(key);
        // The type is asked of the array as a whole; anything but dictionaries adds no track and
        // reports no error.
        if (forms.getItemType() != CArrayX::kItemTypeDictionary)
            return;
        for (UInt32 index = 0; index < forms.getCount(); index++)
            add(make(forms.getDictionaryAtIndex(index)));
    }

private:
    using Tracks = std::vector<std::unique_ptr<T>, Host::TSmallBlockAllocator<std::unique_ptr<T>>>;
    Tracks mTracks;
};

} // namespace

struct CFileMediaInfoInternals : Host::CSmallBlockObject {
    explicit CFileMediaInfoInternals(CMultiFileMediaInfo* parent) : mParent(parent) {}

    // The longest track, audio first among equals; a file without tracks keeps what the value held.
    void computeDuration(CTimeInfo& duration) const
    {
        // The first video and then the first audio duration replace the old value outright; only
        // then do the comparisons start. With one audio track of 10 seconds and one video track of
        // 12, the value goes 12, 10, 10, 12. With both at 10, the last step finds nothing longer
        // and the audio value stays.
        mVideoTracks.takeFirstDuration(duration, kFrames);
        mAudioTracks.takeFirstDuration(duration, kSamples);
        mAudioTracks.takeLongerDurations(duration, kSamples);
        mVideoTracks.takeLongerDurations(duration, kFrames);
    }

    // Null stands for empty settings, which are then left out of the stored form.
    std::unique_ptr<CData> mFileSettings;
    // Not owned, and left as it is by assignment.
    CMultiFileMediaInfo* mParent;
    CString mFilename;
    // Renewed by getDuration; between calls it may lag behind the tracks.
    CTimeInfo mDuration;
    UInt32 mFileTypeID = 0;
    TTrackList<CAudioTrackMediaInfo> mAudioTracks;
    TTrackList<CVideoTrackMediaInfo> mVideoTracks;
};

CFileMediaInfo::CFileMediaInfo(CMultiFileMediaInfo* parent) : mInternals(new CFileMediaInfoInternals(parent))
{
}

CFileMediaInfo::CFileMediaInfo(CMultiFileMediaInfo* parent, const CDictionaryX& dictionary, UInt32 loadFlags) :
        CMediaInfo(dictionary), mInternals(new CFileMediaInfoInternals(parent))
{
    mInternals->mFilename = dictionary.getString(sKeys().mFilename, CString::mEmpty);
    mInternals->mFileTypeID = dictionary.getUInt32(sKeys().mFileTypeID, 0);
    setFileSettings(dictionary.getData(sKeys().mFileSettings));
    // The tracks are handed this file while it is still being built, but mInternals is already
    // set. The load flags go to the audio tracks only.
    mInternals->mAudioTracks.read(dictionary, sKeys().mAudioTracks, [&](const CDictionaryX& form) {
        return new CAudioTrackMediaInfo(this, form, loadFlags);
    });
    mInternals->mVideoTracks.read(dictionary, sKeys().mVideoTracks, [&](const CDictionaryX& form) {
        return new CVideoTrackMediaInfo(this, form);
    });
}

CFileMediaInfo::~CFileMediaInfo()
{
    delete mInternals;
}

CFileMediaInfo* CFileMediaInfo::copy() const
{
    // The copy belongs to the caller and has no parent until setParent gives it one.
    auto* copy = new CFileMediaInfo(nullptr);
    *copy = *this;
    return copy;
}

CDictionaryX CFileMediaInfo::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaInfo::getAsDictionary(documentContext);
    dictionary.setString(sKeys().mFilename, mInternals->mFilename);
    dictionary.setUInt32(sKeys().mFileTypeID, mInternals->mFileTypeID);
    if (mInternals->mFileSettings)
        dictionary.setData(sKeys().mFileSettings, *mInternals->mFileSettings);
    mInternals->mAudioTracks.write(dictionary, sKeys().mAudioTracks, documentContext);
    mInternals->mVideoTracks.write(dictionary, sKeys().mVideoTracks, documentContext);

    return dictionary;
}

UInt32 CFileMediaInfo::getBitRate() const
{
    return mInternals->mAudioTracks.getBitRateSum() + mInternals->mVideoTracks.getBitRateSum();
}

// Returns the kept value itself: what a caller writes to it lasts only until the next call if the
// file has tracks.
CTimeInfo& CFileMediaInfo::getDuration()
{
    mInternals->computeDuration(mInternals->mDuration);

    return mInternals->mDuration;
}

CFileMediaInfo& CFileMediaInfo::operator=(const CFileMediaInfo& other)
{
    if (this == &other)
        return *this;

    mInternals->mFilename = other.mInternals->mFilename;
    mInternals->mFileTypeID = other.mInternals->mFileTypeID;
    setFileSettings(other.getFileSettings());
    // The tracks are made anew with this file as theirs, so pointers to the old ones are invalid
    // from here on.
    mInternals->mAudioTracks.assign(other.mInternals->mAudioTracks, this);
    mInternals->mVideoTracks.assign(other.mInternals->mVideoTracks, this);
    CMediaInfo::operator=(other);

    return *this;
}

bool CFileMediaInfo::operator==(const CFileMediaInfo& other) const
{
    // Both durations as getDuration would give them now, without renewing the kept values.
    CTimeInfo duration(mInternals->mDuration);
    CTimeInfo otherDuration(other.mInternals->mDuration);
    // For files without tracks this changes nothing, and the kept values are compared as they
    // stand.
    mInternals->computeDuration(duration);
    other.mInternals->computeDuration(otherDuration);

    return (mInternals->mFileTypeID == other.mInternals->mFileTypeID) &&
            (getFileSettings() == other.getFileSettings()) &&
            mInternals->mFilename.equals(other.mInternals->mFilename, CString::kCompareDefault) &&
            (duration == otherDuration) && (mInternals->mAudioTracks == other.mInternals->mAudioTracks) &&
            (mInternals->mVideoTracks == other.mInternals->mVideoTracks) && CMediaInfo::operator==(other);
}

const CString& CFileMediaInfo::getFilename() const
{
    return mInternals->mFilename;
}

void CFileMediaInfo::setFilename(const CString& filename)
{
    mInternals->mFilename = filename;
}

UInt32 CFileMediaInfo::getFileTypeID() const
{
    return mInternals->mFileTypeID;
}

void CFileMediaInfo::setFileTypeID(UInt32 fileTypeID)
{
    mInternals->mFileTypeID = fileTypeID;
}

const CData& CFileMediaInfo::getFileSettings() const
{
    return mInternals->mFileSettings ? *mInternals->mFileSettings : CData::mEmpty;
}

void CFileMediaInfo::setFileSettings(const CData& settings)
{
    // The new block is made before the old one is released, so settings taken from this same
    // file's getFileSettings are still copied intact.
    if (settings.isEmpty())
        mInternals->mFileSettings.reset();
    else
        mInternals->mFileSettings = std::make_unique<CData>(settings);
}

void CFileMediaInfo::setParent(CMultiFileMediaInfo* parent)
{
    mInternals->mParent = parent;
}

// The file owns the track; the caller fills it through the returned pointer, and the next
// getDuration takes it into account.
CAudioTrackMediaInfo* CFileMediaInfo::addAudioTrackMediaInfo()
{
    return mInternals->mAudioTracks.add(new CAudioTrackMediaInfo(this));
}

CVideoTrackMediaInfo* CFileMediaInfo::addVideoTrackMediaInfo()
{
    return mInternals->mVideoTracks.add(new CVideoTrackMediaInfo(this));
}

UInt32 CFileMediaInfo::getAudioTrackMediaInfoCount() const
{
    return mInternals->mAudioTracks.getCount();
}

UInt32 CFileMediaInfo::getVideoTrackMediaInfoCount() const
{
    return mInternals->mVideoTracks.getCount();
}

CAudioTrackMediaInfo* CFileMediaInfo::getAudioTrackMediaInfoAtIndex(UInt32 index) const
{
    return mInternals->mAudioTracks.getAt(index);
}

CVideoTrackMediaInfo* CFileMediaInfo::getVideoTrackMediaInfoAtIndex(UInt32 index) const
{
    return mInternals->mVideoTracks.getAt(index);
}

void CFileMediaInfo::removeAllAudioTrackMediaInfos()
{
    mInternals->mAudioTracks.removeAll();
}

void CFileMediaInfo::removeAllVideoTrackMediaInfos()
{
    mInternals->mVideoTracks.removeAll();
}

// With both lists empty, getDuration goes on returning the value it last held, not zero.
void CFileMediaInfo::removeAllTrackMediaInfos()
{
    removeAllAudioTrackMediaInfos();
    removeAllVideoTrackMediaInfos();
}
