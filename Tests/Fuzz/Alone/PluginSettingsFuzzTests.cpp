// The plug-ins' fuzz entry, in a program of its own: the bytes become property-list values with the keys the
// plug-ins and the registry read (and others), of any type and size. The launch scan reads them as stored
// preferences, and every built-in is made from them, takes them as new settings and runs a few blocks. Nothing may
// crash; wrong types read as the defaults. Under libFuzzer it runs alone; here a seeded loop drives it.

#include "CArrayX.h"
#include "CAudioPluginRegistry.h"
#include "CAudioPluginRegistryFindPluginsThread.h"
#include "CData.h"
#include "CMacOSApplication.h"
#include "CNumber.h"
#include "CPreferences.h"
#include "CQFGainAudioPlugin.h"
#include "XPreferences.h"
#include "../../Media Files/SMediaFileRegistryStartUp.h"
#include "../../Plugins/PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

const char* const kKeys[] = {"familyType", "pluginArray", "name", "isEnabled", "isUsable", "isValidated",
                             "defaultSettings", "presetArray", "settings", "useMaster", "masterGain",
                             "masterOffset", "channelArray", "duration", "start", "options", "channelCount",
                             "channelBitmap", "channel1", "channel2", "autoTrimSettings", "beginningTrimTime",
                             "endTrimTime", "maximumTime", "threshold", "doTrimBeginning", "doTrimEnding",
                             "doFadeIn", "fadeInDuration", "fadeOutType", "preRollDuration", "isUsingBuiltIn",
                             "audioTrackMediaInfo", "audioData", "soundName", "interval", "level", "usingType",
                             "sampleRate", "secondCount", "sampleCount", "codecTypeID", "bitDepth", "channels",
                             "interleaved", "unknown"};
// sArray and sDictionary pick from these with % 7, so that number must change along with the list.
const char* const kNames[] = {"Gain", "Trim", "DC Offset", "Watermark", "", "Insert Silence", "Swap Channels"};

// Reads the input a byte at a time; past its end every byte is 0.
struct SBytes {
    UInt8 next() { return (mOffset < mSize) ? mData[mOffset++] : 0; }
    // The last byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    UInt32 next32() { return next() | (next() << 8) | (next() << 16) | ((UInt32) next() << 24); }
    bool isDone() const { return mOffset >= mSize; }

    const UInt8* mData;
    size_t mSize;
    size_t mOffset = 0;
};

// The first byte picks the kind, the next ones the value: bytes 6 and 5 give kind 0 and the number
// 1. Exhausted input gives 0.
CNumber sNumber(SBytes& bytes)
{
    switch (bytes.next() % 6) {
        case 0: return CNumber((UInt32) bytes.next() % 4);
        case 1: return CNumber(bytes.next32());
        // Going through SInt32 makes negative numbers possible: 0xFFFFFC18 is -1000 and becomes
        // -1.0.
        case 2: return CNumber((Float32) (SInt32) bytes.next32() / 1000.0f);
        case 3: return CNumber(std::numeric_limits<Float32>::quiet_NaN());
        case 4: return CNumber(std::numeric_limits<Float32>::infinity());
        default: return CNumber((UInt64) 0xFFFFFFFFFFFFFFFFULL);
    }
}

CDictionaryX sDictionary(SBytes& bytes, int depth);

// One type for all items, a count up to a few thousand.
CArrayX sArray(SBytes& bytes, int depth)
{
    CArrayX array;
    // One value of the first byte in eight draws a long count, up to 4095; the others give 0 to 3
    // items.
    UInt32 count = (bytes.next() % 8 == 0) ? (bytes.next32() % 4096) : (bytes.next() % 4);
    UInt8 type = bytes.next() % 4;
    for (UInt32 index = 0; index < count; index++) {
        // From depth 3 on an array holds only numbers, which ends the recursion whatever the input
        // says.
        if ((type == 0) || (depth > 2))
            array += sNumber(bytes);
        else if (type == 1)
            array += CString(kNames[bytes.next() % 7]);
        else if (type == 2)
            array += sDictionary(bytes, depth + 1);
        else
            array += sArray(bytes, depth + 1);
        // Once the input has run out, further items would all be built from zeros, so the array
        // stops after its tenth item instead of filling a count of thousands.
        if (bytes.isDone() && (index > 8))
            break;
    }
    return array;
}

CDictionaryX sDictionary(SBytes& bytes, int depth)
{
    CDictionaryX dictionary;
    UInt32 count = bytes.next() % 12;
    for (UInt32 index = 0; (index < count) && !bytes.isDone(); index++) {
        // Taken modulo the array's length, so keys can be added to the list freely. The same key
        // may come up twice in one dictionary.
        CString key(kKeys[bytes.next() % (sizeof(kKeys) / sizeof(kKeys[0]))]);
        switch (bytes.next() % 7) {
            case 0: dictionary.setBool(key, (bytes.next() & 1) != 0); break;
            case 1: dictionary.setUInt32(key, bytes.next32()); break;
            case 2: dictionary.setFloat32(key, (Float32) (SInt32) bytes.next32() / 100.0f); break;
            case 3: dictionary.setString(key, CString(kNames[bytes.next() % 7])); break;
            case 4: {
                // From 0 to 1020 bytes, in steps of 4; bytes past the end of the input are 0.
                std::vector<UInt8> data(bytes.next() * 4u);
                for (UInt8& byte : data)
                    byte = bytes.next();
                dictionary.setData(key, CData(data.data(), (UInt32) data.size()));
                break;
            }
            // The depth is passed on unchanged, but the array raises it for its own items, so the
            // nesting still ends.
            case 5: dictionary.setArray(key, sArray(bytes, depth)); break;
            default:
                // At depth 3 the entry is left out altogether.
                if (depth < 3)
                    dictionary.setDictionary(key, sDictionary(bytes, depth + 1));
                break;
        }
    }
    return dictionary;
}

CAudioPlugin* sGain(const CString&, const CDictionaryX& settings)
{
    return new CQFGainAudioPlugin(settings);
}

bool sPass(const CString& name)
{
    return !name.equals(CString("Trim"), 0);
}

void sRegisterTwo()
{
    CAudioPluginRegistry::registerAudioPluginInfo('Fuzz', CString("Gain"), sPass, sGain);
    CAudioPluginRegistry::registerAudioPluginInfo('Fuzz', CString("Trim"), sPass, sGain);
}

// The built-ins' factories, kept before the scan stand-ins replace the family.
std::vector<std::pair<CString, CAudioPluginInfo::FactoryProc>>& sFactories()
{
    static std::vector<std::pair<CString, CAudioPluginInfo::FactoryProc>> sList;
    return sList;
}

void sRun(CAudioPlugin& plugin, bool interleaved)
{
    // Both layouts hold 300 frames of two channels: 600 samples in one buffer, or 300 in each of
    // two.
    std::vector<std::vector<Float32>> buffers(interleaved ? 1 : 2, std::vector<Float32>(interleaved ? 600 : 300,
                                                                                           0.5f));
    SPluginRun run(plugin, buffers, 2, interleaved);
    run.mSource->mBlockFrames = 100;
    // The input is three blocks of 100 frames. The larger bound leaves room for a plug-in that
    // puts out more, and ends the loop for one that keeps returning kNoError.
    for (int pull = 0; (pull < 12) && (run.pull() == kNoError); pull++) {}
}

struct SFuzzStage {
    SFuzzStage()
    {
        sStartMediaFileRegistry();
        for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies())
            if (family->mFamilyType == 'QuFe') {
                // Must run before the loop, which copies the family's plug-ins from the list as it
                // stands afterwards.
                family->mInitProc();
                for (CAudioPluginInfo* info : family->mPlugins)
                    sFactories().emplace_back(info->mName, info->mFactoryProc);
            }
    }

    // As a member it is constructed before the constructor's body runs, so the application object
    // exists when the registries are started.
    CMacOSApplication mApplication;
};

SFuzzStage* sStage = nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Under libFuzzer the first input makes the stage, which then lasts for the whole process; the
    // test below supplies its own beforehand.
    if (sStage == nullptr)
        sStage = new SFuzzStage;
    // One reader serves the whole call, so the preferences take their bytes first. When the input
    // runs out, the remaining plug-ins get empty dictionaries.
    SBytes bytes{data, size};

    // Stored before the scan further down, which is what reads them.
    sSetArrayXPref(SPref("audioPluginFactorySettings64"), sArray(bytes, 0));
    CPreferences::set(SUInt32Pref("audioPluginFactoryValidationKey", 0), bytes.next() % 4);
    CAudioPluginRegistry::getAudioPluginFamilies()->removeAll();
    CAudioPluginRegistry::registerAudioPluginFamily('Fuzz', CString("Fuzz"), nullptr, sRegisterTwo);
    // On the main thread, so validation runs at once.
    CAudioPluginRegistryFindPluginsThread(0, nullptr).doWork();
    CAudioPluginRegistry::saveAudioPluginInfos();
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginCount('Fuzz'); index++)
        delete CAudioPluginRegistry::createAudioPluginInstanceByIndex('Fuzz', index);

    for (const auto& factory : sFactories()) {
        CAudioPlugin* plugin = factory.second(factory.first, sDictionary(bytes, 0));
        TPtrArray<CAudioTrackMediaInfo*> formats;
        plugin->getAudioTrackOutFormats(formats);
        // The first output format decides the buffer layout for both runs, so a plug-in must offer
        // at least one.
        bool interleaved = formats[0]->isInterleaved();
        sRun(*plugin, interleaved);
        // The same instance gets new settings after it has already run, so state left from the
        // first run meets the second.
        plugin->installSettings(sDictionary(bytes, 0));
        (void) plugin->retrieveSettings();
        sRun(*plugin, interleaved);
        delete plugin;
    }
    return 0;
}

TEST(PluginSettingsFuzz, SeededPreferencesAndSettings)
{
    SFuzzStage stage;
    sStage = &stage;
    // The fixed seed makes the 200 inputs the same in every run, so a failure can be repeated.
    // Their lengths go from 64 to 575 bytes.
    std::mt19937 random(53);
    for (int round = 0; round < 200; round++) {
        std::vector<UInt8> bytes(64 + random() % 512);
        for (UInt8& byte : bytes)
            byte = (UInt8) random();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    // The stage is a local of this test, so the global must not keep pointing at it.
    sStage = nullptr;
}
