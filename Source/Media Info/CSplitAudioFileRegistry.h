// The sets of per-channel file-name extensions ("L", "R", "C", "LFE" or channel numbers) by which an asset stored
// as one mono file per channel tells its files apart: for a channel layout, the extension of each channel in
// channel order. The registry holds the nine built-in sets, each the default of its channel count, sorted by
// channel count and otherwise in their built-in order (so L, R comes before 1, 2). Made on first use; main thread
// only. An extension index past a set's channel count is a programming error and answers empty text.

#pragma once

#include "CArray.h"
#include "CString.h"

struct CSplitAudioFileExtensionSetInternals;

class CSplitAudioFileExtensionSet {
public:
    CSplitAudioFileExtensionSet(UInt16 channelMap, const TArray<CString>& extensions);
    CSplitAudioFileExtensionSet(const CSplitAudioFileExtensionSet&) = delete;
    CSplitAudioFileExtensionSet& operator=(const CSplitAudioFileExtensionSet&) = delete;
    ~CSplitAudioFileExtensionSet();

private:
    friend class CSplitAudioFileRegistry;

    CSplitAudioFileExtensionSetInternals* mInternals;
};

class CSplitAudioFileRegistry {
public:
    // The low byte of the set's channel map.
    static UInt8 getChannelCount(const CSplitAudioFileExtensionSet& set);
    static UInt16 getChannelMap(const CSplitAudioFileExtensionSet& set);
    static CString getExtensionAtIndex(const CSplitAudioFileExtensionSet& set, UInt32 index);
    // Joined by ",".
    static CString getExtensionsAsString(const CSplitAudioFileExtensionSet& set);

    // Channel count 0: all sets.
    static UInt32 getExtensionSetCount(UInt16 channelCount);
    // The index-th set among those of the channel count; null past the end.
    static const CSplitAudioFileExtensionSet* getExtensionSetAtIndex(UInt32 index, bool* isDefault,
                                                                     UInt16 channelCount);
    // The first set of the channel count marked default, or null.
    static const CSplitAudioFileExtensionSet* getDefaultExtensionSet(UInt16 channelCount);
    static bool isDefaultExtensionSet(const CSplitAudioFileExtensionSet& set);
};
