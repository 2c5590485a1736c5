// The built-in insert-silence plug-in: delivers its source with a stretch of silence inserted at the beginning, at
// a start time, or after the end (then one empty block comes first). The silence goes out in blocks as large as
// the output buffer allows; the split source block's rest is held back and follows it. The frames it adds are
// added to the read info's delivered-frames word. Interleaved 32-bit float audio.
//
// Settings: "duration" (a time, 2.0 s), "start" (a time, 0 s), "options" (UInt32, 1: the low four bits choose 1
// the beginning, 2 the start time, 3 the end; any other value keeps the previous run's insertion point).

#pragma once

#include "CQFAudioPlugin.h"
#include "CTimeInfo.h"

struct CQFInsertSilenceAudioPluginInternals;

struct CQFInsertSilenceAudioPluginSettings {
    CQFInsertSilenceAudioPluginSettings() = default;
    explicit CQFInsertSilenceAudioPluginSettings(const CDictionaryX& dictionary);

    CDictionaryX getAsDictionary() const;

    CTimeInfo mDuration{2.0f};
    CTimeInfo mStart;
    UInt32 mOptions = 1;
};

class CQFInsertSilenceAudioPlugin :
    public TQFAudioPlugin<CQFInsertSilenceAudioPlugin, CQFInsertSilenceAudioPluginSettings> {
public:
    static constexpr const char* kName = "Insert Silence";

    explicit CQFInsertSilenceAudioPlugin(const CDictionaryX& settings);
    explicit CQFInsertSilenceAudioPlugin(const CQFInsertSilenceAudioPluginSettings& settings);
    ~CQFInsertSilenceAudioPlugin() override;

    // The next pull starts a new run.
    void reset() override;

protected:
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;

private:
    CQFInsertSilenceAudioPluginInternals* mInternals;
};
