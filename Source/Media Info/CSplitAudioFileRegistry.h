// The sets of per-channel file-name extensions ("L", "R", "C", "LFE" or channel numbers) by which an asset stored
// as one mono file per channel tells its files apart: for a channel layout, the extension of each channel in
// channel order, one set per channel count marked as its default. The registry is read from the preference
// "splitAudioFileExtensionSets" on first use (the nine built-in sets, each marked default, when that is absent or
// empty), kept sorted by channel count with a stable sort (so L, R comes before 1, 2 on every run), and written
// back only by saveExtensionSets. Extensions set through setExtensionAtIndex are upper-cased; stored ones keep
// their case. Stored values of the wrong type take their defaults. Main thread only. An extension index past a
// set's channel count is a programming error (an empty answer, no change, should the fatal path return).

#pragma once

#include "CArray.h"
#include "CString.h"

class CDictionaryX;
struct CSplitAudioFileExtensionSetInternals;

class CSplitAudioFileExtensionSet {
public:
    CSplitAudioFileExtensionSet(UInt16 channelMap, const TArray<CString>& extensions);
    // The map is "channels" (the default map when absent); channel i's extension is the i-th string of
    // "extensions", or the channel number i + 1 as text when there is none.
    CSplitAudioFileExtensionSet(const CDictionaryX& dictionary, UInt16 defaultChannelMap);
    CSplitAudioFileExtensionSet(const CSplitAudioFileExtensionSet&) = delete;
    CSplitAudioFileExtensionSet& operator=(const CSplitAudioFileExtensionSet& other);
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
    // Adds channel-number extensions up to the new channel count or drops them from the end; re-sorts.
    static void setChannelMap(CSplitAudioFileExtensionSet& set, UInt16 channelMap);
    static CString getExtensionAtIndex(const CSplitAudioFileExtensionSet& set, UInt32 index);
    static void setExtensionAtIndex(CSplitAudioFileExtensionSet& set, UInt32 index, const CString& extension);
    // Joined by ",".
    static CString getExtensionsAsString(const CSplitAudioFileExtensionSet& set);
    // {"channels", "extensions"}.
    static CDictionaryX getExtensionSetAsDictionary(const CSplitAudioFileExtensionSet& set);

    // Channel count 0: all sets.
    static UInt32 getExtensionSetCount(UInt16 channelCount);
    // The index-th set among those of the channel count; null past the end.
    static CSplitAudioFileExtensionSet* getExtensionSetAtIndex(UInt32 index, bool* isDefault, UInt16 channelCount);
    // The first set of the channel count marked default, or null.
    static CSplitAudioFileExtensionSet* getDefaultExtensionSet(UInt16 channelCount);
    static bool isDefaultExtensionSet(const CSplitAudioFileExtensionSet& set);

    // A new set, not default, with channel-number extensions.
    static CSplitAudioFileExtensionSet* addExtensionSet(UInt16 channelMap);
    // Marks the set the only default of its channel count.
    static void setDefaultExtensionSet(const CSplitAudioFileExtensionSet& set);
    // A removed default passes its mark to the first other set of its channel count; a set not in the registry
    // changes nothing.
    static void removeExtensionSet(const CSplitAudioFileExtensionSet& set);

    // Discards the registry's contents and reads it again.
    static void loadExtensionSets();
    static void saveExtensionSets();
};
