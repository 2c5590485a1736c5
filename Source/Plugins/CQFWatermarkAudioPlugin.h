// The built-in watermark plug-in: mixes a short sound into the stream once per interval, at a level, first one
// interval after the start; a sound longer than the interval is cut where the next one starts. The position is the
// plug-in's own count of frames since its reset (a seek sets it to the request's time), so it marks ordinary
// conversions as well as extended ones. An interval of 0 samples mixes nothing. Non-interleaved 32-bit float.
//
// The sound is one of five shipped sounds or a file the user imports; its samples travel in the settings as
// 16-bit interleaved PCM at its own rate, at most 44100 Hz, and are converted to the stream's format when first
// needed. A file that is not audio gives empty data and false. mLock guards the prepared sound and the running
// count: the interface changes settings and resets on the main thread while a preview pulls on another.
//
// Settings: "isUsingBuiltIn" (false), "audioTrackMediaInfo" (the track info's form), "audioData", "soundName"
// (empty loads "WatermarkBeep.wav"), "interval" (a time, 5.0 s; 0 gives 5.0 s), "level" (1.0).

#pragma once

#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CQFAudioPlugin.h"
#include "CTimeInfo.h"

class CFileX;
struct CQFWatermarkAudioPluginInternals;

struct CQFWatermarkAudioPluginSettings {
    CQFWatermarkAudioPluginSettings();
    explicit CQFWatermarkAudioPluginSettings(const CDictionaryX& dictionary);
    CQFWatermarkAudioPluginSettings(const CQFWatermarkAudioPluginSettings& other);
    CQFWatermarkAudioPluginSettings& operator=(const CQFWatermarkAudioPluginSettings& other);

    CDictionaryX getAsDictionary() const;

    bool mIsUsingBuiltIn;
    CAudioTrackMediaInfo mAudioTrackMediaInfo;
    CData mAudioData;
    CString mSoundName;
    CTimeInfo mInterval;
    Float32 mLevel;
};

class CQFWatermarkAudioPlugin : public TQFAudioPlugin<CQFWatermarkAudioPlugin, CQFWatermarkAudioPluginSettings> {
public:
    static constexpr const char* kName = "Watermark";

    explicit CQFWatermarkAudioPlugin(const CDictionaryX& settings);
    explicit CQFWatermarkAudioPlugin(const CQFWatermarkAudioPluginSettings& settings);
    ~CQFWatermarkAudioPlugin() override;

    // Drops the prepared sound and restarts the count.
    void reset() override;

    static UInt32 getBuiltInWatermarkSoundCount();
    // The resource's file name; an index above 4 is a broken precondition.
    static CString getBuiltInWatermarkSoundNameAtIndex(UInt32 index);
    static CString getBuiltInWatermarkSoundDisplayNameAtIndex(UInt32 index);
    static bool loadBuiltInWatermarkSound(CQFWatermarkAudioPluginSettings& settings, const CString& fileName);
    static bool loadWatermarkSoundFromFile(CQFWatermarkAudioPluginSettings& settings, const CFileX& file);

protected:
    // The prepared sound goes unless the sound stays the same; intervals below 0.01 s become 0.01 s.
    void storeSettings(const CQFWatermarkAudioPluginSettings& settings) override;
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;

private:
    CQFWatermarkAudioPluginInternals* mInternals;
};
