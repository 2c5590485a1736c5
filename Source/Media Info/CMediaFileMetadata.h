// The markup of a sound: its fades, loops, markers and regions, the plain value elements they are made of, and
// their dictionary forms, which the database file, session documents and the pasteboard keep. Reading a stored
// form never fails: a missing key, or a value of another kind, takes the key's default; an array that does not
// begin with a dictionary adds nothing, and a later item that is no dictionary reads as a default element.
//
// The lists own their elements (added on the heap, deleted when removed or with the markup) and keep the order
// of adding; a list is made on its first add, so markup without elements costs one pointer.

#pragma once

#include "CTimeInfo.h"
#include "SError.h"

#include <vector>

class CDictionaryX;
class CDocumentContext;
template <typename T> class T2DPath;
template <typename T> class TPtrArray;
struct CMediaFileMetadataInternals;

class CFade {
public:
    enum : UInt32 {
        kTypeLogarithmic1In = 0x00000,
        kTypeLinearIn = 0x00001,
        kTypeLogarithmic2In = 0x00002,
        kTypeLogarithmic1Out = 0x10000,
        kTypeLinearOut = 0x10001,
        kTypeLogarithmic2Out = 0x10002,

        kTypeFadeOutBit = 0x10000,
    };

    CFade();
    explicit CFade(const CDictionaryX& dictionary);

    CFade* copy() const;
    CDictionaryX getAsDictionary(const CDocumentContext& context) const;
    // Whether every time can be converted to another rate: stored and pasted elements may hold any numbers.
    bool hasUsableTimes() const;

    bool isFadeIn() const { return (mType & kTypeFadeOutBit) == 0; }
    // The full name of the type, then " (Start: ..., Dur: ...)"; an unknown type has no name.
    CString getDescription(UInt32 timeFormat) const;

    // Multiplies the interleaved frames that overlap the fade by its gain; position is that of the first frame
    // in samples. An unknown type changes nothing.
    void applyToSamples(Float32* samples, SInt64 frameCount, SInt64 position, UInt16 channelCount) const;
    // The same for separate buffers of one channel each, all from the same position; the gains are made once.
    void applyToChannels(Float32* const* channels, UInt32 channelCount, SInt64 frameCount, SInt64 position) const;
    // The same, writing the frames of separate sources into the channels: those it fades scaled, the others as
    // they are.
    void applyToChannels(const Float32* const* sources, Float32* const* channels, UInt32 channelCount,
                         SInt64 frameCount, SInt64 position) const;
    // The curve in the unit square: x the position in the fade, y 1 - gain (0 is full level).
    T2DPath<float> getFadePath() const;

    UInt32 mType;
    CTimeInfo mStartTime;
    CTimeInfo mDuration;
    UInt64 mChannelBitmap;
    UInt16 mChannelCount;

private:
    // Each buffer of interleaved frames from the same position.
    // Each buffer of interleaved frames from the same position, read from the sources (the buffers themselves
    // when null).
    void applyToBuffers(const Float32* const* sources, Float32* const* buffers, UInt32 bufferCount,
                        SInt64 frameCount, SInt64 position, UInt16 channelCount) const;
};

class CLoop {
public:
    enum : SInt32 { kTypeNone = 0, kTypeForward = 1, kTypeBackward = 2, kTypeForwardBackward = 3 };

    CLoop();
    explicit CLoop(const CDictionaryX& dictionary);

    CLoop* copy() const;
    // The type is stored in 8 bits.
    CDictionaryX getAsDictionary(const CDocumentContext& context) const;
    bool hasUsableTimes() const;
    // Flags: 2 name, 4 start and duration, 8 type name, 16 play count.
    CString getDescription(UInt32 flags, UInt32 timeFormat) const;

    SInt32 mType;
    CString mName;
    CTimeInfo mStartTime;
    CTimeInfo mDuration;
    UInt32 mPlayCount;
};

class CMarker {
public:
    CMarker();
    explicit CMarker(const CDictionaryX& dictionary);

    CMarker* copy() const;
    CDictionaryX getAsDictionary(const CDocumentContext& context) const;
    bool hasUsableTimes() const;
    // "name (time)".
    CString getDescription(UInt32 timeFormat) const;

    CString mName;
    CTimeInfo mTime;
};

class CRegion {
public:
    CRegion();
    explicit CRegion(const CDictionaryX& dictionary);
    // Every field.
    CRegion(const CRegion& other) = default;
    // Name, start time and duration only; the other fields stay as they were.
    CRegion& operator=(const CRegion& other);

    // Name, start time and duration; the other fields those of a new region.
    CRegion* copy() const;
    CDictionaryX getAsDictionary(const CDocumentContext& context) const;
    bool hasUsableTimes() const;
    // Flags: 2 name, 4 start and duration, 8 "include in export" when included.
    CString getDescription(UInt32 flags, UInt32 timeFormat) const;

    bool mIncludeInExport;
    CString mName;
    CTimeInfo mStartTime;
    CTimeInfo mDuration;
    CTimeInfo mSynchPoint;
    CTimeInfo mUserTimeStamp;
    CTimeInfo mOriginalTimeStamp;
};

class CMediaFileMetadata {
public:
    CMediaFileMetadata();
    // Appends one element per dictionary of the arrays "fades", "loops", "markers" and "regions".
    explicit CMediaFileMetadata(const CDictionaryX& dictionary);
    CMediaFileMetadata(const CMediaFileMetadata& other);
    ~CMediaFileMetadata();

    // The target gets its own elements, equal to the source's in every field.
    CMediaFileMetadata& operator=(const CMediaFileMetadata& other);

    CDictionaryX getAsDictionary(const CDocumentContext& context) const;
    // Appends the elements of a dictionary of the stored form, as the constructor reads them.
    void addElementsFromDictionary(const CDictionaryX& dictionary);
    // Whether every element's times can be converted to another rate.
    bool hasUsableTimes() const;

    const TPtrArray<CFade*>& getFades() const;
    const TPtrArray<CLoop*>& getLoops() const;
    const TPtrArray<CMarker*>& getMarkers() const;
    const TPtrArray<CRegion*>& getRegions() const;
    // The markers by time, markers of one time in the order of adding; the list itself keeps its order.
    std::vector<CMarker*> getMarkersInTimeOrder() const;
    // The lists themselves, made when missing, for a unit that adds, removes and reorders their elements in place
    // (the lists own what it moves in).
    TPtrArray<CFade*>& getEditableFades();
    TPtrArray<CLoop*>& getEditableLoops();
    TPtrArray<CMarker*>& getEditableMarkers();
    TPtrArray<CRegion*>& getEditableRegions();
    // Each takes ownership of the element.
    void addFade(CFade* fade);
    void addLoop(CLoop* loop);
    void addMarker(CMarker* marker);
    void addRegion(CRegion* region);
    // Each deletes the element.
    void removeFade(CFade* fade);
    void removeLoop(CLoop* loop);
    void removeMarker(CMarker* marker);
    void removeRegion(CRegion* region);

    // By start time (markers by time); equal elements may end in either order.
    void sortFades();
    void sortLoops();
    void sortMarkers();
    void sortRegions();

    // The fade table, in the order the fade menus list it. An index above 5 is a programming error; an unknown
    // type gives 'Core' 'Parm' and leaves the outputs alone. Null outputs are skipped.
    static UInt32 sGetFadeInfoCount();
    static SError getFadeInfoAtIndex(UInt32 index, bool* isFadeIn, UInt32* type, CString* name, CString* fullName);
    static SError getFadeInfoForType(UInt32 type, bool* isFadeIn, CString* name, CString* fullName);

private:
    CMediaFileMetadataInternals& getInternals();

    CMediaFileMetadataInternals* mInternals;
};
