#include "CSplitAudioFileRegistry.h"

#include <algorithm>
#include <memory>
#include <vector>

struct CSplitAudioFileExtensionSetInternals {
    UInt16 mChannelMap;
    TNArray<CString> mExtensions;
};

namespace {

struct SSplitAudioFileExtensionSetEntry {
    bool mIsDefault;
    std::unique_ptr<CSplitAudioFileExtensionSet> mSet;
};

struct SBuiltInSet {
    UInt16 mChannelMap;
    std::vector<const char*> mExtensions;
};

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

// Stored upper-cased, sorted by channel count; sets of one count keep their built-in order.
std::vector<SSplitAudioFileExtensionSetEntry>& sGetEntries()
{
    static std::vector<SSplitAudioFileExtensionSetEntry>* sEntries = [] {
        auto* entries = new std::vector<SSplitAudioFileExtensionSetEntry>;
        for (const SBuiltInSet& builtIn : sGetBuiltInSets()) {
            TNArray<CString> extensions;
            for (const char* extension : builtIn.mExtensions)
                extensions.add(CString(extension).uppercased());
            entries->push_back({true, std::make_unique<CSplitAudioFileExtensionSet>(builtIn.mChannelMap, extensions)});
        }
        std::stable_sort(entries->begin(), entries->end(), [](const auto& entry1, const auto& entry2) {
            return CSplitAudioFileRegistry::getChannelCount(*entry1.mSet) <
                   CSplitAudioFileRegistry::getChannelCount(*entry2.mSet);
        });
        return entries;
    }();
    return *sEntries;
}

const SSplitAudioFileExtensionSetEntry* sGetEntry(UInt32 index, UInt16 channelCount)
{
    for (const SSplitAudioFileExtensionSetEntry& entry : sGetEntries()) {
        if ((channelCount != 0) && (CSplitAudioFileRegistry::getChannelCount(*entry.mSet) != channelCount))
            continue;
        if (index-- == 0)
            return &entry;
    }

    return nullptr;
}

}

CSplitAudioFileExtensionSet::CSplitAudioFileExtensionSet(UInt16 channelMap, const TArray<CString>& extensions) :
    mInternals(new CSplitAudioFileExtensionSetInternals{channelMap, extensions})
{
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

CString CSplitAudioFileRegistry::getExtensionAtIndex(const CSplitAudioFileExtensionSet& set, UInt32 index)
{
    bool isInRange = index < getChannelCount(set);
    AssertFailUnless(isInRange);

    return isInRange ? set.mInternals->mExtensions[index] : CString::mEmpty;
}

CString CSplitAudioFileRegistry::getExtensionsAsString(const CSplitAudioFileExtensionSet& set)
{
    CString text;
    for (UInt32 index = 0; index < set.mInternals->mExtensions.getCount(); index++)
        text += ((index == 0) ? CString::mEmpty : CString::mComma) + set.mInternals->mExtensions[index];

    return text;
}

UInt32 CSplitAudioFileRegistry::getExtensionSetCount(UInt16 channelCount)
{
    UInt32 count = 0;
    while (sGetEntry(count, channelCount) != nullptr)
        count++;

    return count;
}

const CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32 index, bool* isDefault,
                                                                                   UInt16 channelCount)
{
    const SSplitAudioFileExtensionSetEntry* entry = sGetEntry(index, channelCount);
    if (entry == nullptr)
        return nullptr;
    if (isDefault != nullptr)
        *isDefault = entry->mIsDefault;

    return entry->mSet.get();
}

const CSplitAudioFileExtensionSet* CSplitAudioFileRegistry::getDefaultExtensionSet(UInt16 channelCount)
{
    for (UInt32 index = 0; const SSplitAudioFileExtensionSetEntry* entry = sGetEntry(index, channelCount); index++) {
        if (entry->mIsDefault)
            return entry->mSet.get();
    }

    return nullptr;
}

bool CSplitAudioFileRegistry::isDefaultExtensionSet(const CSplitAudioFileExtensionSet& set)
{
    return getDefaultExtensionSet(getChannelCount(set)) == &set;
}
