// What the processing-action tests share: a sox-made 10 s 44.1 kHz 16-bit source (pink noise, a 1 kHz tone and so
// on across its channels, at 0.4 of full scale so that no sample is -1.0, undithered), imported into a session in a
// scripted editor window, and sox's reading of the same file, whole or with effects, as 32-bit floats.

#pragma once

#include "CAudioEditSession.h"
#include "CAudioPluginRegistry.h"
#include "CFileX.h"
#include "CMediaStartUp.h"
#include "CPreferences.h"
#include "CQFInvertAudioPlugin.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingFixtures {

using namespace EditHarness;

constexpr OSType kBuiltInFamily = 'QuFe';

// A built-in plug-in's entry, the family listed once as the launch scan lists it.
inline CAudioPluginInfo& sBuiltIn(const char* name)
{
    for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies()) {
        if (family->mFamilyType != kBuiltInFamily)
            continue;
        if (family->mPlugins.isEmpty())
            family->mInitProc();
        for (CAudioPluginInfo* info : family->mPlugins)
            if (info->mName.equals(CString(name), 0))
                return *info;
    }
    ADD_FAILURE() << "no built-in plug-in " << name;
    static CAudioPluginInfo sNone(CString(), nullptr, nullptr);
    return sNone;
}

// Its index among the family's plug-ins, as the factory counts them.
inline UInt32 sBuiltInIndex(const char* name)
{
    CAudioPluginInfo& wanted = sBuiltIn(name);
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginCount(kBuiltInFamily); index++) {
        CString found;
        CAudioPluginRegistry::getAudioPluginInfoAtIndex(kBuiltInFamily, index, &found, nullptr);
        if (found.equals(wanted.mName, 0))
            return index;
    }
    return 0;
}

// The invert plug-in's interface, installed for the scope: with it the plug-in has an editor, and applying it
// asks its settings sheet.
struct SInstalledInvertEditor {
    SInstalledInvertEditor() { CQFInvertAudioPlugin::sOpenEditorProc = [](SPluginUIInfo&, CQFInvertAudioPlugin&) {}; }
    ~SInstalledInvertEditor() { CQFInvertAudioPlugin::sOpenEditorProc = nullptr; }
};

// The witness range: 3 s at 2 s.
constexpr UInt64 kRangeStart = 88200;
constexpr UInt64 kRangeLength = 132300;

inline std::vector<Float32> sFloats(const std::string& raw)
{
    std::vector<Float32> samples(raw.size() / 4);
    if (!samples.empty())
        std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

// sox's samples of the file after the effects, as 32-bit floats.
inline std::vector<Float32> sSoxFloats(const std::string& path, const std::vector<std::string>& effects = {})
{
    std::vector<std::string> arguments{"sox", path, "-t", "f32", "-"};
    arguments.insert(arguments.end(), effects.begin(), effects.end());
    std::string raw;
    EXPECT_EQ(sRunProgram(arguments, &raw), 0);
    return sFloats(raw);
}

// The generator of each channel, in order.
inline std::vector<std::string> sSources(int channels)
{
    const std::vector<std::string> all{"pinknoise", "sine", "1000", "brownnoise", "sine", "440"};
    switch (channels) {
        case 1: return {"pinknoise"};
        case 2: return {"pinknoise", "sine", "1000"};
        default: return all;
    }
}

const SPref kProcessingPrefs[] = {SPref("applyGainSettings"), SPref("normalizeSettings"),
                                  SPref("removeDCOffsetSettings")};

// A session over the imported source, its events and requests cleared; the processing preferences are removed
// before and after.
struct SProcessingStage {
    explicit SProcessingStage(int channels = 2, const std::vector<std::string>& generator = {},
                              const char* volume = "0.4") :
            mFolder("processing"), mPath(mFolder.mPath + "/x.wav")
    {
        for (const SPref& pref : kProcessingPrefs)
            CPreferences::remove(pref);
        std::vector<std::string> arguments{"sox", "-R", "-D", "-n", "-r", "44100", "-c", std::to_string(channels), "-b",
                                           "16", mPath, "synth", "10"};
        std::vector<std::string> sources = generator.empty() ? sSources(channels) : generator;
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        arguments.insert(arguments.end(), {"vol", volume});
        EXPECT_EQ(sRunProgram(arguments), 0);
        CMediaStartUp::run();
        mSession = std::make_unique<CAudioEditSession>(
                CFileX(ImportFixtures::sFolder(mFolder.mPath), CString("x.wav"), 0), false);
        mWindow = std::make_unique<SEditWindow>(mStage, *mSession);
        settle();
        mWindow->mEvents.clear();
        mUI.mRequests.clear();
    }
    ~SProcessingStage()
    {
        mSession.reset();
        for (const SPref& pref : kProcessingPrefs)
            CPreferences::remove(pref);
    }

    void settle() { ASSERT_TRUE(mStage.pumpUntil([this] { return !mSession->hasRunningAction(); }, 400000)); }
    CEditMediaFile& file() const { return *mSession->getAudioEditActionContext()->mEditMediaFile; }
    CTimeInfo samples(UInt64 count) const { return CTimeInfo(CTimeInfo::kFormatSamples, count, 44100.0f); }
    UInt16 channels() const { return file().getChannels(); }
    // The witness range on the channels of the bitmap.
    void selectRange(UInt16 channelCount, UInt64 channelBitmap)
    {
        mSession->setSelection(samples(kRangeStart), samples(kRangeLength), channelCount, channelBitmap);
    }
    std::vector<Float32> frames() const { return sFrames(file()); }
    // Confirms (0) or cancels (1) the sheets to come.
    void answer(const std::vector<UInt32>& answers)
    {
        for (UInt32 value : answers)
            mUI.script({value});
    }
    bool failed() const { return (mWindow->of('AEA2').size() == 1) && mWindow->of('AEA1').empty(); }
    std::vector<std::string> flags() const
    {
        std::vector<SEditEvent> finished = mWindow->of('AEA1');
        return (finished.size() == 1) ? finished[0].mFlags : std::vector<std::string>{"(not finished)"};
    }
    std::vector<std::string> asked() const
    {
        std::vector<std::string> keys;
        for (const SEditRequest& request : mUI.of("ask"))
            keys.push_back(request.mKey);
        return keys;
    }
    // Pumps until the session's analysis has measured both levels.
    void measure()
    {
        mSession->startPeakAndRMSAnalysis(false);
        ASSERT_TRUE(mStage.pumpUntil([this] {
            Float32 peak = -1.0f, rms = -1.0f;
            mSession->getPeakAndRMS(&peak, &rms);
            return (peak != -1.0f) && (rms != -1.0f);
        }, 400000));
    }

    STemporaryFolder mFolder;
    std::string mPath;
    SJobStage mStage;
    SScriptedEditUI mUI{mStage};
    std::unique_ptr<CAudioEditSession> mSession;
    std::unique_ptr<SEditWindow> mWindow;
};

// The frames outside the range equal the original's; inside, a float comparison within the tolerance (0: equal,
// so -0.0 equals 0.0). The first difference is reported.
inline void sExpectRange(const std::vector<Float32>& ours, const std::vector<Float32>& original,
                         const std::vector<Float32>& witness, UInt16 channels, UInt64 start, UInt64 length,
                         double tolerance)
{
    ASSERT_EQ(ours.size(), original.size());
    ASSERT_EQ(witness.size(), (size_t) (length * channels));
    size_t first = start * channels, end = (start + length) * channels;
    for (size_t index = 0; index < ours.size(); index++) {
        bool inside = (index >= first) && (index < end);
        Float32 expected = inside ? witness[index - first] : original[index];
        bool equal = (tolerance == 0.0) ? (ours[index] == expected) :
                                          (std::abs((double) ours[index] - expected) <= tolerance);
        if (!equal) {
            ADD_FAILURE() << "frame " << index / channels << " channel " << index % channels << ": ours "
                          << ours[index] << ", expected " << expected << (inside ? " (range)" : " (outside)");
            return;
        }
    }
}

} // namespace ProcessingFixtures
