// The built-in trim plug-in, in one of three modes (the low four bits of "options"): 1 cuts fixed lengths from the
// beginning and the end, 3 keeps the first maximum time, any other value trims automatically by its auto-trim
// settings (pre-roll before the first loud frame, post-roll after the last, fades at the new edges). It holds
// blocks back in a queue until it knows where the cut goes: up to the end-trim length in fixed mode, and the
// trailing quiet audio in automatic mode, whose memory grows with that silence. Errors of the source return at
// once; after the end it keeps answering the end until reset. Interleaved 32-bit float audio.
//
// Settings: "autoTrimSettings" (a dictionary), "beginningTrimTime" and "endTrimTime" (times, 2.0 s),
// "maximumTime" (a time, 60.0 s), "options" (UInt32, 1). New settings reset the running state.

#pragma once

#include "CAutoTrimSettings.h"
#include "CQFAudioPlugin.h"

struct CQFTrimAudioPluginInternals;

struct CQFTrimAudioPluginSettings {
    CQFTrimAudioPluginSettings() = default;
    explicit CQFTrimAudioPluginSettings(const CDictionaryX& dictionary);

    CDictionaryX getAsDictionary() const;

    CAutoTrimSettings mAutoTrimSettings;
    CTimeInfo mBeginningTrimTime{2.0f};
    CTimeInfo mEndTrimTime{2.0f};
    CTimeInfo mMaximumTime{60.0f};
    UInt32 mOptions = 1;
};

class CQFTrimAudioPlugin : public TQFAudioPlugin<CQFTrimAudioPlugin, CQFTrimAudioPluginSettings> {
public:
    static constexpr const char* kName = "Trim";

    explicit CQFTrimAudioPlugin(const CDictionaryX& settings);
    explicit CQFTrimAudioPlugin(const CQFTrimAudioPluginSettings& settings);
    ~CQFTrimAudioPlugin() override;

    void reset() override;
    void setAudioTrackOutFormat(const CAudioTrackMediaInfo& format) override;

protected:
    void storeSettings(const CQFTrimAudioPluginSettings& settings) override;
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;

private:
    CQFTrimAudioPluginInternals* mInternals;
};
