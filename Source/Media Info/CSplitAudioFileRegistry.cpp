/*
 * Keeps a list of extension sets, each pairing a channel map with one extension per channel, and
 * exchanges it with the preferences. The list is loaded on first use and falls back to built-in
 * sets when nothing is stored. It is ordered by channel count, and entries carry a flag that marks
 * the default for their count. Changes stay in memory until saveExtensionSets is called.
 */
#include "CSplitAudioFileRegistry.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CPreferences.h"
#include "XPreferences.h"

#include <algorithm>
#include <memory>
#include <vector>

// The number of extensions equals the low byte of the channel map. The constructors and
// setChannelMap keep it so, and the access by index relies on it, since it checks against the
// channel count alone.
struct CSplitAudioFileExtensionSetInternals {
    UInt16 mChannelMap;
    std::vector<CString> mExtensions;
};

namespace {

const SPref kExtensionSetsPref("splitAudioFileExtensionSets");
const CString kIsDefaultKey("isDefault");
const CString kExtensionSetKey("extensionSet");
const CString kChannelsKey("channels");
const CString kExtensionsKey("extensions");

// The set is held by pointer so that sorting or growing the list moves the entry but not the set.
// Pointers given to callers therefore last until the set is removed or the list is loaded again.
struct SSplitAudioFileExtensionSetEntry {
    bool mIsDefault;
    std::unique_ptr<CSplitAudioFileExtensionSet> mSet;
};

struct SBuiltInSet {
    UInt16 mChannelMap;
    std::vector<const char*> mExtensions;
};

// Each row has as many extensions as the low byte of its map says: 0x0608 & 0xFF is 8. Among rows
// of one count, the first becomes the effective default.
const std::vector<SBuiltInSet>& sGetBuiltInSets()
{
    static const std::vector<SBuiltInSet> sSets = {
        {0x0001, {"M"}},
        {0x0002, {"L", "R"}},
        {0x0002, {"1", "2"}},
        {0x0306, {"L", "C", "R", "Ls", "Rs", "LF"}},
        {0x0106, {"1", "2", "3", "4", "5", "6"}},
        {0x0307, {"L", "C", "R", "Ls", "Cs", "Rs", "LF"}},
        {0x0107, {"1", "2", "3", "4", "5", "6", "7"}},
        {0x0608, {"L", "Lc", "C", "Rc", "R", "Ls", "Rs", "LFE"}},
        {0x0108, {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    return sSets;
}

struct SRegistry {
    bool mIsLoaded = false;
    std::vector<SSplitAudioFileExtensionSetEntry> mEntries;
};

// Gives the state without loading it, which the load and save functions need.
SRegistry& sGetRegistry()
{
    static SRegistry sRegistry;
    return sRegistry;
}

std::vector<SSplitAudioFileExtensionSetEntry>& sGetEntries()
{
    SRegistry& registry = sGetRegistry();
    if (!registry.mIsLoaded)
        CSplitAudioFileRegistry::loadExtensionSets();

    return registry.mEntries;
}

// Stable, so sets of one channel count keep their order from one run to the next.
void sSortEntries()
{
    std::vector<SSplitAudioFileExtensionSetEntry>& entries = sGetEntries();
    std::stable_sort(entries.begin(), entries.end(), [](const auto& entry1, const auto& entry2) {
        return CSplitAudioFileRegistry::getChannelCount(*entry1.mSet) <
               CSplitAudioFileRegistry::getChannelCount(*entry2.mSet);
    });
}

// A channel count of 0 matches every set. The index counts matching entries only: with index 1 and
// count 6, the first six-channel entry lowers it to 0 and the second is returned. The result
// points into the vector, so it must not be kept across a change to the list.
SSplitAudioFileExtensionSetEntry* sGetEntry(UInt32 index, UInt16 channelCount)
{
    for (SSplitAudioFileExtensionSetEntry& entry : sGetEntries()) {
        if ((channelCount != 0) && (CSplitAudioFileRegistry::getChannelCount(*entry.mSet) != channelCount))
            continue;
        if (index-- == 0)
            return &entry;
    }

    return nullptr;
}

// Channel-number extensions up to the map's channel count, or the extensions cut to it.
void sFitExtensions(std::vector<CString>& extensions, UInt16 channelMap)
{
    // L, C, R fitted to two channels becomes L, C; fitted to five it becomes L, C, R, 4, 5. An
    // empty list gets numbers throughout, which addExtensionSet relies on.
    UInt32 channelCount = channelMap & 0xFF;
    extensions.resize(std::min<size_t>(extensions.size(), channelCount));
    while (extensions.size() < channelCount)
        extensions.push_back(CString((UInt32) extensions.size() + 1));
}

void sAddBuiltInSets(std::vector<SSplitAudioFileExtensionSetEntry>& entries)
{
    for (const SBuiltInSet& builtIn : sGetBuiltInSets()) {
        TNArray<CString> extensions;
        // The constructor keeps texts as given, so the upper-casing happens here: "Ls" becomes
        // "LS", the form setExtensionAtIndex would store.
        for (const char* extension : builtIn.mExtensions)
            extensions.add(CString(extension).uppercased());
        // Every built-in set is flagged as default, and getDefaultExtensionSet settles it by
        // taking the first: for two channels, L and R come before 1 and 2.
        entries.push_back({true, std::make_unique<CSplitAudioFileExtensionSet>(builtIn.mChannelMap, extensions)});
    }
}

} // namespace

CSplitAudioFileExtensionSet::CSplitAudioFileExtensionSet(UInt16 channelMap, const TArray<CString>& extensions) :
    mInternals(new CSplitAudioFileExtensionSetInternals{channelMap, {}})
{
    for (const CString& extension : extensions)
        mInternals->mExtensions.push_back(extension);
    sFitExtensions(mInternals->mExtensions, channelMap);
}

CSplitAudioFileExtensionSet::CSplitAudioFileExtensionSet(const CDictionaryX& dictionary, UInt16 defaultChannelMap) :
    mInternals(new CSplitAudioFileExtensionSetInternals{dictionary.getUInt16(kChannelsKey, defaultChannelMap), {}})
{
    // An item that is no text (or empty text) names no channel: the channel number stands in for it.
    CArrayX extensions = dictionary.getArray(kExtensionsKey);
    bool areTexts = extensions.getItemType() == CArrayX::kItemTypeString;
    // The map is already set by the initialiser list, so the count can be read here. Looping over
    // channels instead of stored items keeps one extension per channel whatever the stored length:
    // a count of 3 with L and R stored gives L, R, 3.
    UInt32 channelCount = CSplitAudioFileRegistry::getChannelCount(*this);
    for (UInt32 channel = 0; channel < channelCount; channel++) {
        CString extension = (areTexts && (channel < extensions.getCount())) ?
                extensions.getStringAtIndex(channel) : CString::mEmpty;
        mInternals->mExtensions.push_back(extension.isEmpty() ? CString(channel + 1) : extension);
    }
}

// Copies the contents and not the pointer, so each object still deletes its own internals.
CSplitAudioFileExtensionSet& CSplitAudioFileExtensionSet::operator=(const CSplitAudioFileExtensionSet& other)
{
    *mInternals = *other.mInternals;

    return *this;
}

CSplitAudioFileExtensionSet::~CSplitAudioFileExtensionSet()
{
    delete mInternals;
}

UInt8 CSplitAudioFileRegistry::getChannelCount(const CSplitAudioFileExtensionSet& set)
{
    return (UInt8) (set.mInternals->mChannelMap & 0xFF);
}

UInt16 CSplitAudioFileRegistry::getChannelMap(const CSplitAudioFileExtensionSet& set)
{
    return set.mInternals->mChannelMap;
}

void CSplitAudioFileRegistry::setChannelMap(CSplitAudioFileExtensionSet& set, UInt16 channelMap)
{
    // Extensions of channels that remain are kept. The channel count is the sort key, so the list
    // is sorted afterwards; the set may then have another index, while references to it stay
    // valid.
    sFitExtensions(set.mInternals->mExtensions, channelMap);
    set.mInternals->mChannelMap = channelMap;
    sSortEntries();
}

CString CSplitAudioFileRegistry::getExtensionAtIndex(const CSplitAudioFileExtensionSet& set, UInt32 index)
{
    bool isInRange = index < getChannelCount(set);
    // A bad index trips the assertion and, if execution goes on, yields an empty text.
    AssertFailUnless(isInRange);

    return isInRange ? set.mInternals->mExtensions[index] : CString::mEmpty;
}

void CSplitAudioFileRegistry::setExtensionAtIndex(CSplitAudioFileExtensionSet& set, UInt32 index,
                                                  const CString& extension)
{
    bool isInRange = index < getChannelCount(set);
    AssertFailUnless(isInRange);
    if (isInRange)
        set.mInternals->mExtensions[index] = extension.uppercased();
}

CString CSplitAudioFileRegistry::getExtensionsAsString(const CSplitAudioFileExtensionSet& set)
{
    CString text;
    for (const CString& extension : set.mInternals->mExtensions)
        text += (text.isEmpty() ? CString::mEmpty : CString::mComma) + extension;

    return text;
}

CDictionaryX CSplitAudioFileRegistry::getExtensionSetAsDictionary(const CSplitAudioFileExtensionSet& set)
{
    CArrayX extensions;
    for (const CString& extension : set.mInternals->mExtensions)
        extensions += extension;
    CDictionaryX dictionary;
    // The whole 16-bit map is stored, not just the count, as the dictionary constructor reads it
    // back whole.
    dictionary.setUInt16(kChannelsKey, set.mInternals->mChannelMap);
    dictionary.setArray(kExtensionsKey, extensions);

    return dictionary;
}

UInt32 CSplitAudioFileRegistry::getExtensionSetCount(UInt16 channelCount)
{
    UInt32 count = 0;
    // The count so far serves as the next index, so the first index without an entry is the number
    // of matches.
    while (sGetEntry(count, channelCount) != nullptr)
        count++;

    return count;
}

CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32 index, bool* isDefault,
                                                                             UInt16 channelCount)
{
    SSplitAudioFileExtensionSetEntry* entry = sGetEntry(index, channelCount);
    if (entry == nullptr)
        return nullptr;
    // This is the entry's own flag, which several sets of one count can carry;
    // isDefaultExtensionSet accepts just the first of them. Past the end of the list the variable
    // is left untouched.
    if (isDefault != nullptr)
        *isDefault = entry->mIsDefault;

    return entry->mSet.get();
}

CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::getDefaultExtensionSet(UInt16 channelCount)
{
    for (UInt32 index = 0; SSplitAudioFileExtensionSetEntry* entry = sGetEntry(index, channelCount); index++) {
        if (entry->mIsDefault)
            return entry->mSet.get();
    }

    return nullptr;
}

bool CSplitAudioFileRegistry::isDefaultExtensionSet(const CSplitAudioFileExtensionSet& set)
{
    // Compares addresses, so a copy with equal contents does not count as the default.
    return getDefaultExtensionSet(getChannelCount(set)) == &set;
}

CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::addExtensionSet(UInt16 channelMap)
{
    auto set = std::make_unique<CSplitAudioFileExtensionSet>(channelMap, TNArray<CString>());
    // Taken before the move, which leaves the unique pointer empty.
    CSplitAudioFileExtensionSet* added = set.get();
    // The new set is not a default, even as the first of its channel count. getDefaultExtensionSet
    // returns null for such a count until setDefaultExtensionSet is called.
    sGetEntries().push_back({false, std::move(set)});
    sSortEntries();

    return added;
}

void CSplitAudioFileRegistry::setDefaultExtensionSet(const CSplitAudioFileExtensionSet& set)
{
    // Sets of other channel counts keep their flags. The match is by address, so the set must be
    // one from this list; a copy would clear the flags of its count and set none.
    UInt8 channelCount = getChannelCount(set);
    for (SSplitAudioFileExtensionSetEntry& entry : sGetEntries()) {
        if (getChannelCount(*entry.mSet) == channelCount)
            entry.mIsDefault = entry.mSet.get() == &set;
    }
}

void CSplitAudioFileRegistry::removeExtensionSet(const CSplitAudioFileExtensionSet& set)
{
    std::vector<SSplitAudioFileExtensionSetEntry>& entries = sGetEntries();
    auto removed = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.mSet.get() == &set;
    });
    if (removed == entries.end())
        return;
    // The first other set of the same channel count inherits the flag: removing L and R leaves 1
    // and 2 as the default. This has to come before the erase, which destroys the set that the
    // search still reads.
    if (removed->mIsDefault) {
        auto heir = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
            return (entry.mSet.get() != &set) && (getChannelCount(*entry.mSet) == getChannelCount(set));
        });
        if (heir != entries.end())
            heir->mIsDefault = true;
    }
    // From here on the caller's reference is invalid, as the entry owned the set.
    entries.erase(removed);
}

void CSplitAudioFileRegistry::loadExtensionSets()
{
    SRegistry& registry = sGetRegistry();
    // Set before the work is done, because sSortEntries below goes through sGetEntries, which
    // would otherwise start loading again without end.
    registry.mIsLoaded = true;
    // Destroys the sets loaded before, so pointers obtained earlier become invalid.
    registry.mEntries.clear();
    CArrayX stored = sGetArrayXPref(kExtensionSetsPref, CString::mEmpty);
    // A list of anything but dictionaries holds no sets; a later item of another type reads as an empty one.
    if (stored.getItemType() == CArrayX::kItemTypeDictionary) {
        for (UInt32 index = 0; index < stored.getCount(); index++) {
            CDictionaryX dictionary = stored.getDictionaryAtIndex(index);
            // A stored set without a channel map gets map 2, which means two channels.
            registry.mEntries.push_back({dictionary.getBool(kIsDefaultKey, false),
                    std::make_unique<CSplitAudioFileExtensionSet>(dictionary.getDictionary(kExtensionSetKey), 2)});
        }
    }
    // An empty stored list counts as none, so removing every set and saving brings the built-in
    // ones back at the next load.
    if (registry.mEntries.empty())
        sAddBuiltInSets(registry.mEntries);
    sSortEntries();
}

void CSplitAudioFileRegistry::saveExtensionSets()
{
    SRegistry& registry = sGetRegistry();
    // Without a load there are no changes to keep, and going on would replace the stored sets with
    // an empty list.
    if (!registry.mIsLoaded)
        return;

    CArrayX stored;
    for (const SSplitAudioFileExtensionSetEntry& entry : registry.mEntries) {
        CDictionaryX dictionary;
        dictionary.setBool(kIsDefaultKey, entry.mIsDefault);
        dictionary.setDictionary(kExtensionSetKey, getExtensionSetAsDictionary(*entry.mSet));
        stored += dictionary;
    }
    sSetArrayXPref(kExtensionSetsPref, stored);
}
